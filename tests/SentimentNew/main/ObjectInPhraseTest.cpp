// Object requests through the real engine, whose field dictionary is cut before the request's own
// words: an object word inside a word or phrase of the lexicon ("质量" in "质量很好") is met there,
// under the GBK, UTF-8 and BIG5 codes and automatic detection. And every object request that finds
// nothing says why.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "SentimentNew/main/STTestDir.h"
#include "Utility/LogFile.h"
#include "common/IconvRef.h"

namespace {

using sttest::STDataDir;

std::string Convert(const char* to, const char* from, const std::string& text) {
    kxtest::Iconv cd(to, from);
    std::string out;
    EXPECT_TRUE(cd.Convert(text, out)) << to;
    return out;
}

// The content clue of a document's first result: the lines between its CDATA marks.
std::string ContentClue(const std::string& doc) {
    const std::string open = "<contentsentenceclue><![CDATA[";
    const size_t begin = doc.find(open);
    if (begin == std::string::npos) return "";
    const size_t end = doc.find("]]></contentsentenceclue>", begin);
    return doc.substr(begin + open.size(), end - begin - open.size());
}

std::string Element(const std::string& doc, const std::string& name) {
    const size_t begin = doc.find("<" + name + ">");
    if (begin == std::string::npos) return "";
    const size_t end = doc.find("</" + name + ">", begin);
    return doc.substr(begin + name.size() + 2, end - begin - name.size() - 2);
}

// A hand-made lexicon on a data folder without the shipped one, so every point is known. Each case
// is written in UTF-8 (simplified, and traditional for BIG5) and handed over in the code's own
// encoding; the documents are read back in UTF-8.
class ObjectInPhraseTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_EQ(1, ST_Init(m_dir.Root().c_str(), Code(), nullptr));
        const std::string lexicon =
            In("质量很好 2\n价格便宜 1\n性价比很高 3\n物流快 1\n很好 1\n不是 Neg\n高质量 1\n高质量产品 "
               "2\n质量和价格都很好 4\n",
               "質量很好 2\n價格便宜 1\n性價比很高 3\n物流快 1\n很好 1\n不是 Neg\n高質量 1\n高質量產品 "
               "2\n質量和價格都很好 4\n");
        ASSERT_EQ(9, ST_ImportUserDict(m_dir.Put("lex.txt", lexicon).c_str(), 1)) << ST_GetLastErrorMsg();
    }
    void TearDown() override { ST_Exit(); }

    int Code() const { return GetParam(); }
    const char* Name() const { return Code() == 0 ? "GBK" : Code() == 2 ? "BIG5" : "UTF-8"; }
    // A text in the code's encoding: the simplified form, or for BIG5 the traditional one.
    std::string In(const std::string& simplified, const std::string& traditional = "") const {
        if (Code() == 1) return simplified;
        return Convert(Name(), "UTF-8", Code() == 2 && !traditional.empty() ? traditional : simplified);
    }
    std::string Out(const std::string& text) const {
        return Code() == 1 ? text : Convert("UTF-8", Name(), text);
    }

    // The request's document in UTF-8 ("" when it found nothing).
    std::string One(const std::string& content, const std::string& object,
                    const std::string& title = "") const {
        return Out(ST_GetOneObjectResult(title.c_str(), content.c_str(), object.c_str()));
    }

    STDataDir m_dir;
};

TEST_P(ObjectInPhraseTest, AnObjectInsideAPhraseIsMetWithBothMarks) {
    // 质量 and 价格 each inside a phrase of one sentence.
    const std::string content = In("这件衣服质量很好，价格便宜。", "這件衣服質量很好，價格便宜。");
    std::string doc = One(content, In("质量", "質量"));
    EXPECT_EQ(Element(doc, "positivepoint"), "3.00") << doc;  // the sentence: 2 and 1
    const std::string clueQuality = ContentClue(doc);
    doc = One(content, In("价格", "價格"));
    EXPECT_EQ(Element(doc, "polarity"), "3.00") << doc;
    const std::string cluePrice = ContentClue(doc);
    if (Code() != 2) {
        EXPECT_EQ(
            clueQuality,
            "\n这件衣服<pos value=\"2\"><object>质量</object>很好</pos>，<pos value=\"1\">价格便宜</pos>\n");
        EXPECT_EQ(
            cluePrice,
            "\n这件衣服<pos value=\"2\">质量很好</pos>，<pos value=\"1\"><object>价格</object>便宜</pos>\n");
    } else {
        EXPECT_NE(clueQuality.find("<object>"), std::string::npos) << clueQuality;
        EXPECT_NE(cluePrice.find("<pos value=\"1\"><object>"), std::string::npos) << cluePrice;
    }

    // 性价比 at the start of its phrase, in the title and the content: one hit each, the
    // phrase's weight once per sentence.
    doc = One(In("这款手机性价比很高。", "這款手機性價比很高。"), In("性价比", "性價比"),
              In("性价比很高", "性價比很高"));
    EXPECT_EQ(Element(doc, "positivepoint"), "6.00") << doc;
    EXPECT_NE(doc.find("<titlesentenceclue>"), std::string::npos) << doc;
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n这款手机<pos value=\"3\"><object>性价比</object>很高</pos>\n");
    }

    // An object word that is a unit of its own is met as before.
    doc = One(In("酒店服务很好。", "酒店服務很好。"), In("服务", "服務"));
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n酒店<object>服务</object><pos value=\"1\">很好</pos>\n");
    }
    EXPECT_EQ(Element(doc, "positivepoint"), "1.00") << doc;
}

TEST_P(ObjectInPhraseTest, TheObjectsPlaceInThePhraseAndNegation) {
    const std::string quality = In("质量", "質量");
    struct Case {
        const char* simplified;
        const char* traditional;
        const char* clue;  // simplified, checked under codes 0 and 1
        const char* polarity;
    };
    const Case cases[] = {
        // At the end, in the middle, at the start of a phrase.
        {"高质量。", "高質量。", "\n<pos value=\"1\">高<object>质量</object></pos>\n", "1.00"},
        {"高质量产品。", "高質量產品。", "\n<pos value=\"2\">高<object>质量</object>产品</pos>\n", "2.00"},
        {"质量很好。", "質量很好。", "\n<pos value=\"2\"><object>质量</object>很好</pos>\n", "2.00"},
        // A negation before the phrase turns its weight; the object is met all the same.
        {"不是质量很好。", "不是質量很好。",
         "\n<neg_word>不是</neg_word><neg value=\"-2\"><object>质量</object>很好</neg>\n", "-2.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simplified);
        const std::string doc = One(In(c.simplified, c.traditional), quality);
        EXPECT_EQ(Element(doc, "polarity"), c.polarity) << doc;
        if (Code() != 2) {
            EXPECT_EQ(ContentClue(doc), c.clue);
        }
    }

    // Two objects in one phrase, asked one at a time: each is met in it with the phrase's weight.
    const std::string both = In("质量和价格都很好。", "質量和價格都很好。");
    std::string doc = One(both, quality);
    EXPECT_EQ(Element(doc, "positivepoint"), "4.00") << doc;
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n<pos value=\"4\"><object>质量</object>和价格都很好</pos>\n");
    }
    doc = One(both, In("价格", "價格"));
    EXPECT_EQ(Element(doc, "positivepoint"), "4.00") << doc;
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n<pos value=\"4\">质量和<object>价格</object>都很好</pos>\n");
    }

    // An object longer than a phrase is cut as a unit of its own (the engine's longest match),
    // and the phrase inside it is part of its name, not a weight.
    doc = One(In("物流快递很好。", "物流快遞很好。"), In("物流快递", "物流快遞"));
    EXPECT_EQ(Element(doc, "positivepoint"), "1.00") << doc;
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n<object>物流快递</object><pos value=\"1\">很好</pos>\n");
    }
    // One that is a whole phrase is the object there, not a weight.
    doc = One(In("价格便宜。", "價格便宜。"), In("价格便宜", "價格便宜"));
    EXPECT_EQ(Element(doc, "polarity"), "0.00") << doc;
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n<object>价格便宜</object>\n");
    }
    // Inside a word of the engine's own dictionaries (务员 is never cut out of 服务员) it is met too,
    // and the sentence's weights count for it; a Latin word is matched whole.
    doc = One(In("服务员很好。", "服務員很好。"), In("务员", "務員"));
    EXPECT_EQ(Element(doc, "polarity"), "1.00") << doc;
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n服<object>务员</object><pos value=\"1\">很好</pos>\n");
    }
    EXPECT_EQ(One(In("这本book很好。", "這本book很好。"), "ok"), "");
    EXPECT_NE(One(In("这本book很好。", "這本book很好。"), "BOOK"), "");
    // One reaching into a phrase is cut the same way: found, the phrase's rest read as plain words.
    doc = One(In("这款手机性价比很高。", "這款手機性價比很高。"), In("手机性价比", "手機性價比"));
    EXPECT_EQ(Element(doc, "polarity"), "0.00") << doc;
    if (Code() != 2) {
        EXPECT_EQ(ContentClue(doc), "\n这款<object>手机性价比</object>很高\n");
    }
}

// Two objects of one request in one phrase: both marks stand in it, and each object counts the
// phrase's weight once.
TEST_P(ObjectInPhraseTest, TheConfigurationFormMeetsTwoObjectsInOnePhrase) {
    const std::string config = m_dir.Put(
        "c.xml",
        "<?xml version=\"1.0\"?>\n<QVSentiment-Config><eventcategory><category id=\"1\"><brandword>" +
            In("质量|价格", "質量|價格") + "</brandword></category></eventcategory></QVSentiment-Config>\n");
    const std::string content = In("质量和价格都很好。", "質量和價格都很好。");
    const std::string doc = Out(ST_GetMultiObjectResult("", content.c_str(), config.c_str()));
    const size_t second = doc.find("<result>", doc.find("<result>") + 1);
    ASSERT_NE(second, std::string::npos) << doc;
    for (const std::string& result : {doc.substr(0, second), doc.substr(second)}) {
        EXPECT_EQ(Element(result, "positivepoint"), "4.00") << result;
        if (Code() != 2) {
            EXPECT_EQ(ContentClue(result),
                      "\n<pos value=\"4\"><object>质量</object>和<object>价格</object>都很好</pos>\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ObjectInPhraseTest, ::testing::Values(0, 1, 2, -1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? std::string("detected") : "code" + std::to_string(info.param);
                         });

// Point requests do not look for objects: a phrase is scored and marked as it always was.
TEST(ObjectInPhrasePointsTest, PointRequestsAreUnchanged) {
    STDataDir dir;
    ASSERT_EQ(1, ST_Init(dir.Root().c_str(), 1, nullptr));
    ASSERT_EQ(1, ST_ImportUserDict(dir.Put("lex.txt", "质量很好 2\n").c_str(), 1));
    EXPECT_EQ(1.0, ST_GetSentimentPoint("质量很好"));
    EXPECT_EQ(ContentClue(ST_GetSentencePoint("质量很好")), "<pos value=\"2\">质量很好</pos>");
    ST_Exit();
}

// The shipped lexicon: every phrase of the field dictionary that begins with an aspect users ask
// about is a place where that aspect is met, and so are the everyday review sentences below.
TEST(ObjectInPhraseShippedTest, EveryAspectPhraseOfTheLexiconIsFound) {
    STDataDir dir(true);
    ASSERT_EQ(1, ST_Init(dir.Root().c_str(), 1, nullptr));
    const std::vector<std::string> aspects = {"质量", "价格", "性价比", "服务", "态度",
                                              "物流", "包装", "效果",   "做工", "东西"};
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/data/FieldDict.txt", std::ios::binary);
    std::string line;
    int nPhrases = 0;
    while (std::getline(in, line)) {
        const std::string entry = Convert("UTF-8", "GBK", line);
        const std::string word = entry.substr(0, entry.find(' '));
        const std::string tag = entry.substr(entry.find(' ') + 1);
        if (tag == "Neg") continue;
        for (const std::string& aspect : aspects) {
            if (word.size() <= aspect.size() || word.compare(0, aspect.size(), aspect) != 0) continue;
            ++nPhrases;
            const std::string doc = ST_GetOneObjectResult("", ("这次" + word + "。").c_str(), aspect.c_str());
            EXPECT_NE(doc.find("<object>" + aspect + "</object>"), std::string::npos) << word << ": " << doc;
        }
    }
    EXPECT_GE(nPhrases, 20);
    const std::pair<const char*, const char*> reviews[] = {{"这件衣服质量很好，价格便宜。", "质量"},
                                                         {"这件衣服质量很好，价格便宜。", "价格"},
                                                         {"质量好，价格也便宜。", "质量"},
                                                         {"这款手机性价比很高。", "性价比"},
                                                         {"酒店服务很好。", "服务"}};
    for (const auto& c : reviews) {
        const std::string doc = ST_GetOneObjectResult("", c.first, c.second);
        EXPECT_NE(doc.find("<object>" + std::string(c.second) + "</object>"), std::string::npos) << c.first;
        EXPECT_GT(std::stod(Element(doc, "positivepoint")), 0.0) << c.first << ": " << doc;
    }
    ST_Exit();
}

// Every object request that returns "" leaves its own reason, whatever an earlier call left; a
// request that finds its object leaves the last error as it was, as every successful call does.
TEST(ObjectRequestReasonTest, EveryEmptyResultSaysWhy) {
    STDataDir dir;
    ASSERT_EQ(1, ST_Init(dir.Root().c_str(), 1, nullptr));
    ASSERT_EQ(2, ST_ImportUserDict(dir.Put("lex.txt", "质量很好 2\n好用 1\n").c_str(), 1));
    const std::string content = "服务员很热情，质量很好。Galaxy S24很好用，a/b也好用。";
    const std::pair<const char*, std::string> cases[] = {
        {"", "The object word is empty"},
        {" \t", "The object word is empty"},
        {"Galaxy S24", "An object word cannot hold a blank or other white space: Galaxy S24"},
        {"Model\t3", "An object word cannot hold a blank or other white space: Model\t3"},
        {"苹果", "The object 苹果 occurs nowhere in the title or content"},
        {"alax", "The object alax occurs in the title or content but never as a word of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        SetLastErrorMessage("an earlier call's message");
        EXPECT_STREQ("", ST_GetOneObjectResult("标题", content.c_str(), c.first));
        EXPECT_EQ(c.second, ST_GetLastErrorMsg());
    }
    // A slash is no obstacle: the engine's rows keep "a/b" one unit.
    SetLastErrorMessage("an earlier call's message");
    const std::string slash = ST_GetOneObjectResult("", content.c_str(), "a/b");
    EXPECT_NE(slash.find("<object>a/b</object>"), std::string::npos) << slash;
    EXPECT_STREQ("an earlier call's message", ST_GetLastErrorMsg());
    // Without its blank the brand is a word again.
    EXPECT_NE(std::string(ST_GetOneObjectResult("", "GalaxyS24很好用。", "GalaxyS24")).find("<object>"),
              std::string::npos);

    const std::string none =
        dir.Put("none.xml",
                "<?xml version=\"1.0\"?><QVSentiment-Config><eventcategory><category id=\"1\">"
                "<brandword>苹果|香蕉</brandword></category></eventcategory></QVSentiment-Config>");
    const std::string empty =
        dir.Put("empty.xml",
                "<?xml version=\"1.0\"?><QVSentiment-Config><eventcategory><category id=\"1\">"
                "<brandword> | </brandword></category></eventcategory></QVSentiment-Config>");
    // In a configuration document too: the word with a blank is skipped, the one with "/" kept.
    const std::string slashes =
        dir.Put("slash.xml",
                "<?xml version=\"1.0\"?><QVSentiment-Config><eventcategory><category id=\"1\">"
                "<brandword>Galaxy S24|a/b</brandword></category></eventcategory></QVSentiment-Config>");
    const std::string found = ST_GetMultiObjectResult("", content.c_str(), slashes.c_str());
    EXPECT_NE(found.find("<object>a/b</object>"), std::string::npos) << found;
    EXPECT_EQ(found.find("<object>Galaxy"), std::string::npos) << found;
    SetLastErrorMessage("an earlier call's message");
    EXPECT_STREQ("", ST_GetMultiObjectResult("", content.c_str(), none.c_str()));
    EXPECT_EQ(
        "No object word of the sentiment configuration file " + none + " occurs in the title or content",
        std::string(ST_GetLastErrorMsg()));
    SetLastErrorMessage("an earlier call's message");
    EXPECT_STREQ("", ST_GetMultiObjectResult("", content.c_str(), empty.c_str()));
    EXPECT_EQ("The sentiment configuration file " + empty + " names no object word",
              std::string(ST_GetLastErrorMsg()));
    ST_Exit();
}

}  // namespace
