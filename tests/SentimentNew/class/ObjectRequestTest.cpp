#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "FakeSentiEngine.h"
#include "SentimentNew/class/Sentiment.h"
#include "SentimentNew/class/SentiText.h"
#include "SentimentNew/class/UserWordLedger.h"
#include "common/TestUtil.h"

using kxtest::FakeSentiEngine;

namespace {

const char kApple[] = "\xC6\xBB\xB9\xFB";  // 苹果
const char kNot[] = "\xB2\xBB";            // 不
const char kNone[] = "\xC3\xBB\xD3\xD0";   // 没有

class ObjectRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_engine.Preset("good", "2");
        m_engine.Preset("bad", "-1.5");
        m_engine.Preset("meh", "-0.5");
    }

    std::string Multi(const std::string& title, const std::string& content, const std::vector<std::string>& objects,
                      int* hits = nullptr) {
        int n = -7;
        const std::string doc = m_senti.GetMultiObjectResult(title, content, objects, n);
        if (hits) *hits = n;
        return doc;
    }

    std::string WriteConfig(const std::string& negations, const std::string& removeSentence,
                            const std::string& removeWord, const std::vector<std::string>& brandwords) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<QVSentiment-Config>\n<eventcategory>\n";
        int id = int(brandwords.size());
        for (const std::string& b : brandwords) {
            xml += "<category id=\"" + std::to_string(id--) + "\"><brandword>" + b + "</brandword></category>\n";
        }
        xml += "</eventcategory>\n<wordset><set tag=\"neg\">" + negations + "</set></wordset>\n";
        xml += "<remove><remove tag=\"sentence\"><removeSentence>" + removeSentence + "</removeSentence></remove>";
        xml += "<remove tag=\"word\"><removeWord>" + removeWord + "</removeWord></remove></remove>\n";
        xml += "</QVSentiment-Config>\n";
        const std::string path = m_dir.file("config.xml");
        kxtest::WriteAll(path, xml);
        return path;
    }

    kxtest::TempDir m_dir;
    FakeSentiEngine m_engine;
    Sentiment m_senti{"", 0, m_engine};
};

}  // namespace

TEST_F(ObjectRequestTest, ObjectInTitleAndTwoSentencesGivesTheEighteenLineDocument) {
    int hits = 0;
    const std::string doc =
        Multi("phone good", "the phone is bad. nothing here! phone not good", {"phone"}, &hits);
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(doc,
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n"
              "<QVSentiment-Result>\n"
              "\t<result>\n"
              "\t\t<object>phone</object>\n"
              "\t\t<polarity>2.50</polarity>\n"
              "\t\t<positivepoint>4.00</positivepoint>\n"
              "\t\t<negativepoint>-1.50</negativepoint>\n"
              "\t\t<sentenceclue>\n"
              "\t\t\t<titlesentenceclue><![CDATA[\n"
              "<object>phone</object><pos value=\"2\">good</pos>\n"
              "]]></titlesentenceclue>\n"
              "\t\t\t<contentsentenceclue><![CDATA[\n"
              "the<object>phone</object>is<neg value=\"-1.5\">bad</neg>\n"
              "<object>phone</object>not<pos value=\"2\">good</pos>\n"
              "]]></contentsentenceclue>\n"
              "\t\t</sentenceclue>\n"
              "\t</result>\n"
              "</QVSentiment-Result>\n");
}

TEST_F(ObjectRequestTest, ResultsFollowTheListAndOnlyObjectsThatOccur) {
    int hits = 0;
    // Title only: only the title clue.
    std::string doc = Multi("phone meh", "nothing here", {"phone"}, &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_NE(doc.find("<titlesentenceclue>"), std::string::npos);
    EXPECT_EQ(doc.find("<contentsentenceclue>"), std::string::npos);
    EXPECT_NE(doc.find("<polarity>-0.50</polarity>"), std::string::npos);

    // No hit: a document without any result.
    doc = Multi("", "nothing here", {"phone"}, &hits);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(doc, "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n<QVSentiment-Result />\n");

    // Two objects in list order, not byte order; an object whose sentence loses its text to a
    // removal word still adds its points and an empty line.
    m_engine.Preset("promo", "RemSent");
    doc = Multi("", "zebra good. apple bad promo", {"zebra", "absent", "apple"}, &hits);
    EXPECT_EQ(hits, 2);
    const size_t z = doc.find("<object>zebra</object>");
    const size_t a = doc.find("<object>apple</object>");
    ASSERT_NE(z, std::string::npos);
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(z, a);
    EXPECT_EQ(doc.find("absent"), std::string::npos);
    EXPECT_NE(doc.find("<contentsentenceclue><![CDATA[\n\n]]></contentsentenceclue>"), std::string::npos);
    EXPECT_NE(doc.find("<negativepoint>-1.50</negativepoint>"), std::string::npos);
}

TEST_F(ObjectRequestTest, SingleTextDocument) {
    Sentiment senti("", 0, m_engine);
    EXPECT_EQ(senti.GetSentenceResult(""),
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n"
              "<QVSentiment-Result>\n"
              "\t<result>\n"
              "\t\t<polarity>0.00</polarity>\n"
              "\t\t<positivepoint>0.00</positivepoint>\n"
              "\t\t<negativepoint>0.00</negativepoint>\n"
              "\t\t<contentsentenceclue><![CDATA[]]></contentsentenceclue>\n"
              "\t</result>\n"
              "</QVSentiment-Result>\n");
    // The whole text is kept, without a line feed around it; the dictionary is not touched.
    const auto before = m_engine.Present();
    const std::string doc = senti.GetSentenceResult("so good but meh");
    EXPECT_NE(doc.find("<polarity>1.50</polarity>"), std::string::npos);
    EXPECT_NE(doc.find("<negativepoint>-0.50</negativepoint>"), std::string::npos);
    EXPECT_NE(doc.find("<![CDATA[so<pos value=\"2\">good</pos>but<neg value=\"-0.5\">meh</neg>]]>"),
              std::string::npos);
    EXPECT_EQ(m_engine.Present(), before);
    EXPECT_TRUE(m_engine.m_adds.empty());
}

TEST_F(ObjectRequestTest, DeclarationNamesTheWorkingEncoding) {
    const std::pair<int, const char*> cases[] = {
        {1, "utf-8"}, {4, "utf-8"}, {-1, "utf-8"}, {2, "big5"}, {0, "gbk"}, {3, "gbk"}, {5, "gbk"}};
    for (const auto& c : cases) {
        Sentiment senti("", c.first, m_engine);
        const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"") + c.second + "\" standalone=\"yes\"?>\n";
        EXPECT_EQ(senti.GetSentenceResult("x").substr(0, expected.size()), expected) << "code " << c.first;
    }
}

TEST_F(ObjectRequestTest, PointsAreTwoDecimalsInTheClassicLocale) {
    EXPECT_EQ(FormatPoint(1), "1.00");
    EXPECT_EQ(FormatPoint(-0.5), "-0.50");
    EXPECT_EQ(FormatPoint(-0.001), "-0.00");
    EXPECT_EQ(FormatPoint(2.675), "2.67");  // the double below 2.675, as printf rounds it
    kxtest::CommaLocale comma;
    EXPECT_EQ(FormatPoint(1234.5), "1234.50");
    m_engine.Preset("great", "1234.5");
    const std::string doc = Multi("", "phone great", {"phone"});
    EXPECT_NE(doc.find("<positivepoint>1234.50</positivepoint>"), std::string::npos);
    EXPECT_NE(doc.find("<pos value=\"1234.5\">great</pos>"), std::string::npos);
}

TEST_F(ObjectRequestTest, LedgerPutsBackPreExistingAndNewWords) {
    m_engine.Preset(kApple, "nz", 7);
    const auto before = m_engine.Present();
    int hits = 0;
    const std::string doc = Multi("", std::string(kApple) + " good. phone bad", {kApple, "phone"}, &hits);
    EXPECT_EQ(hits, 2);
    EXPECT_NE(doc.find(std::string("<object>") + kApple + "</object>"), std::string::npos);
    // 苹果 keeps tag nz, count 7 and its handle; phone is gone again.
    EXPECT_EQ(m_engine.Present(), before);
    EXPECT_EQ(m_engine.m_adds, (std::vector<std::string>{std::string(kApple) + " Object", "phone Object"}));
    EXPECT_EQ(m_engine.m_nSaves, 0);
}

TEST_F(ObjectRequestTest, LedgerPutsBackOnEveryExitPath) {
    m_engine.Preset(kApple, "nz", 7);
    m_engine.Preset(kNot, "d", 3);
    const auto before = m_engine.Present();

    // An exception in the middle of the object-list request.
    m_engine.m_nThrowOnTag = 2;
    EXPECT_THROW(Multi("phone", "a. b. c", {kApple, "phone", "Phone"}), std::runtime_error);
    EXPECT_EQ(m_engine.Present(), before);

    // And in the configuration form, whose configuration words are put back too (without a save:
    // nothing of the request reached the disk).
    m_engine.m_nTagCalls = 0;
    const std::string config = WriteConfig(std::string(kNot) + "|" + kNone, "promo", "junk", {"phone|" + std::string(kApple)});
    EXPECT_THROW(m_senti.GetMultiObjectResult("t", "a. b", config), std::runtime_error);
    EXPECT_EQ(m_engine.Present(), before);
    EXPECT_EQ(m_engine.m_nSaves, 0);

    // A ledger dropped without a put-back restores on destruction; an early put-back is not
    // repeated, and a word is recorded once however often it is added.
    m_engine.m_nThrowOnTag = 0;
    {
        UserWordLedger ledger(m_engine);
        EXPECT_EQ(ledger.Add(kApple, "Object"), 2);
        EXPECT_EQ(ledger.Add(kApple, "Neg"), 2);
        EXPECT_EQ(ledger.Add("New", "Object"), 1);
        EXPECT_EQ(ledger.Add("new", "RemSent"), 2);
        EXPECT_EQ(ledger.PutBack(kApple), 0);
        EXPECT_EQ(ledger.PutBack(kApple), 0);
        EXPECT_EQ(ledger.PutBack("never added"), 0);
        m_engine.m_nRestores = 0;
    }
    EXPECT_EQ(m_engine.m_nRestores, 1);  // only "New" was left
    EXPECT_EQ(m_engine.Present(), before);

    // A word whose state cannot be read is not added.
    m_engine.m_bStopped = true;
    {
        UserWordLedger ledger(m_engine);
        m_engine.m_adds.clear();
        EXPECT_EQ(ledger.Add("w", "Object"), -1);
        EXPECT_TRUE(m_engine.m_adds.empty());
    }
}

TEST_F(ObjectRequestTest, ConfigurationRequestHandlesEveryWordThenSaves) {
    m_engine.Preset(kNot, "d", 3);
    const auto before = m_engine.Present();
    // Pretty-printed pieces, a word listed twice and in two lists, duplicate and empty brand words.
    const std::string config = WriteConfig(std::string("\n  ") + kNot + " |" + kNot + "|" + kNone + "\n", kNot + std::string("|promo"),
                                           " junk ", {"phone| |zebra", "phone||"});
    const std::string doc = m_senti.GetMultiObjectResult("", "phone " + std::string(kNot) + " good. zebra " + kNone + " bad",
                                                         config);
    // Brand words once each, byte-sorted. 不 ends up with the removal tag added after its
    // negation tag, so its sentence loses its text; 没有 flips the weight after it.
    EXPECT_EQ(m_engine.m_adds,
              (std::vector<std::string>{std::string(kNot) + " Neg", std::string(kNot) + " Neg", std::string(kNone) + " Neg",
                                        std::string(kNot) + " RemSent", "promo RemSent", "junk ", "phone Object",
                                        "zebra Object"}));
    const size_t p = doc.find("<object>phone</object>");
    const size_t z = doc.find("<object>zebra</object>");
    ASSERT_NE(p, std::string::npos);
    ASSERT_LT(p, z);
    EXPECT_NE(doc.find("<neg_word>" + std::string(kNone) + "</neg_word><pos value=\"1.5\">bad</pos>"), std::string::npos);
    // One save, once every word is back: the dictionary saved is the one the request found.
    EXPECT_EQ(m_engine.m_nSaves, 1);
    EXPECT_EQ(m_engine.m_savedSnapshots, std::vector<FakeSentiEngine::Snapshot>{before});
    EXPECT_EQ(m_engine.Present(), before);

    // No hit: "" and still the one save; an unreadable configuration likewise, and it says so.
    m_engine.m_nSaves = 0;
    EXPECT_EQ(m_senti.GetMultiObjectResult("", "nothing", config), "");
    EXPECT_EQ(m_engine.m_nSaves, 1);
    bool bRead = true;
    EXPECT_EQ(m_senti.GetMultiObjectResult("phone", "phone", m_dir.file("missing.xml"), &bRead), "");
    EXPECT_FALSE(bRead);
    EXPECT_EQ(m_engine.m_nSaves, 2);
    EXPECT_EQ(m_engine.Present(), before);
    m_senti.GetMultiObjectResult("", "nothing", config, &bRead);
    EXPECT_TRUE(bRead);
}

TEST_F(ObjectRequestTest, DelUsrWordHandlesEveryWordAndReportsFailures) {
    UserWordLedger ledger(m_engine);
    for (const char* w : {"a1", "b2", "c3"}) ledger.Add(w, "Neg");
    EXPECT_EQ(m_senti.DelUsrWord(ledger, {"a1", "a1", "b2"}, false), 3);
    EXPECT_EQ(m_engine.m_nSaves, 0);
    m_engine.m_nSaveResult = 0;
    EXPECT_EQ(m_senti.DelUsrWord(ledger, {"c3"}, true), -1);  // the save failed, the word is back
    EXPECT_EQ(m_engine.m_nSaves, 1);
    EXPECT_TRUE(m_engine.Present().count("c3") == 0);

    // A failed put-back does not stop the others, and the save still runs.
    m_engine.m_nSaveResult = 1;
    for (const char* w : {"d4", "e5"}) ledger.Add(w, "Neg");
    m_engine.m_bFailRestore = true;
    m_engine.m_nRestores = 0;
    EXPECT_EQ(m_senti.DelUsrWord(ledger, {"d4", "e5"}, true), -1);
    EXPECT_EQ(m_engine.m_nRestores, 2);
    EXPECT_EQ(m_engine.m_nSaves, 2);
    m_engine.m_bFailRestore = false;
}

TEST_F(ObjectRequestTest, RefusedWordsAreNeverAdded) {
    const auto before = m_engine.Present();
    int hits = -1;
    EXPECT_EQ(Multi("good", "good Neg. x\ty", {"good Neg", "x\ty", "", " \r\n", "v\vw", "f\fg"}, &hits),
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n<QVSentiment-Result />\n");
    EXPECT_EQ(hits, 0);
    EXPECT_TRUE(m_engine.m_adds.empty());
    EXPECT_EQ(m_engine.Present(), before);

    // Trimmed words are used everywhere: the add, the lookup, the "object" text.
    Multi("", "phone good", {" \tphone\r\n"}, &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(m_engine.m_adds, std::vector<std::string>{"phone Object"});
    EXPECT_EQ(m_engine.Present(), before);

    tstring word;
    EXPECT_TRUE(CleanRequestWord("\n  " + std::string(kNot) + " \t", word));
    EXPECT_EQ(word, kNot);
    EXPECT_FALSE(CleanRequestWord("a b", word));
    EXPECT_EQ(word, "");
    // A "/" is kept: the engine's rows, not its "word/tag" text, tell a word from its tag.
    EXPECT_EQ(CleanWordList("|a| b |c d|e/f||"), (std::vector<std::string>{"a", "b", "e/f"}));
}

TEST_F(ObjectRequestTest, ObjectsMatchWithoutAsciiCase) {
    int hits = 0;
    const std::string doc = Multi("", "Apple good", {"apple"}, &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_NE(doc.find("<object>apple</object>"), std::string::npos);
    EXPECT_NE(doc.find("<object>Apple</object><pos value=\"2\">good</pos>"), std::string::npos);

    // Folding walks whole characters: GBK and BIG5 trail bytes in 0x41-0x5A stay.
    EXPECT_EQ(FoldAscii("\x81\x41XY\xB0\x5A", SentiEncoding::GBK), "\x81\x41xy\xB0\x5A");
    EXPECT_EQ(FoldAscii("\xA4\x41Q", SentiEncoding::BIG5), "\xA4\x41q");
    // In UTF-8 those bytes are not lead bytes, so the letters after them fold.
    EXPECT_EQ(FoldAscii("\x81\x41\xE4\xB8\xADZ", SentiEncoding::UTF8), "\x81\x61\xE4\xB8\xADz");
    // A GBK object whose trail byte is a capital is found, and not merged with its folded twin.
    const std::string gbk = Multi("", "\x81\x41\x81\x41 good", {"\x81\x41\x81\x41"}, &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_NE(gbk.find("<object>\x81\x41\x81\x41</object>"), std::string::npos);
}

// An object word inside a weighted or negation unit (a phrase of the lexicon, which the engine
// cuts before the request's words) is met there: the sentence holds it, the unit's weight counts
// once, and the object mark stands inside the unit's mark.
TEST_F(ObjectRequestTest, ObjectsInsideLexiconUnitsAreMet) {
    m_engine.Preset("qualitygood", "2");
    m_engine.Preset("notquality", "Neg");
    m_engine.Preset("pricequalitygood", "3");
    int hits = 0;
    std::string doc = Multi("QUALITYgood", "qualitygood. pricequalitygood. notqualitygood", {"Quality", "price"}, &hits);
    EXPECT_EQ(hits, 3);  // Quality: title and content; price: content
    EXPECT_EQ(doc,
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n"
              "<QVSentiment-Result>\n"
              "\t<result>\n"
              "\t\t<object>Quality</object>\n"
              "\t\t<polarity>5.00</polarity>\n"
              "\t\t<positivepoint>7.00</positivepoint>\n"
              "\t\t<negativepoint>-2.00</negativepoint>\n"
              "\t\t<sentenceclue>\n"
              "\t\t\t<titlesentenceclue><![CDATA[\n"
              "<pos value=\"2\"><object>QUALITY</object>good</pos>\n"
              "]]></titlesentenceclue>\n"
              "\t\t\t<contentsentenceclue><![CDATA[\n"
              "<pos value=\"2\"><object>quality</object>good</pos>\n"
              "<pos value=\"3\"><object>price</object><object>quality</object>good</pos>\n"
              "<neg_word>not<object>quality</object></neg_word><neg value=\"-2\">good</neg>\n"
              "]]></contentsentenceclue>\n"
              "\t\t</sentenceclue>\n"
              "\t</result>\n"
              "\t<result>\n"
              "\t\t<object>price</object>\n"
              "\t\t<polarity>3.00</polarity>\n"
              "\t\t<positivepoint>3.00</positivepoint>\n"
              "\t\t<negativepoint>0.00</negativepoint>\n"
              "\t\t<sentenceclue>\n"
              "\t\t\t<contentsentenceclue><![CDATA[\n"
              "<pos value=\"3\"><object>price</object><object>quality</object>good</pos>\n"
              "]]></contentsentenceclue>\n"
              "\t\t</sentenceclue>\n"
              "\t</result>\n"
              "</QVSentiment-Result>\n");
    // Point scoring looks for no object: the same phrase is marked as it always was.
    const ProcSentResult r = m_senti.ProcessSentence("qualitygood", true);
    EXPECT_EQ(r.str, "<pos value=\"2\">qualitygood</pos>");
    EXPECT_TRUE(r.objects.empty());
    // A word of the engine's own dictionaries holding the object is a place too, but a Latin word
    // is matched whole: "quality" is no object of "qualitycheck", "Check" is of "check2".
    m_engine.Preset("qualitycheck", "n");
    EXPECT_EQ(Multi("", "qualitycheck", {"quality"}, &hits).find("<result>"), std::string::npos);
    EXPECT_EQ(hits, 0);
    m_engine.Preset("check2", "n");
    doc = Multi("", "check2 qualitygood", {"Check"}, &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_NE(doc.find("<object>check</object>2<pos value=\"2\">qualitygood</pos>"), std::string::npos) << doc;
}

// Places are found on whole characters of the working encoding, longest word first, without
// overlap, ASCII capitals folded as the object matching folds them.
TEST(RequestObjectsTest, FindsWholeCharactersLongestFirst) {
    using Hits = std::vector<std::pair<size_t, size_t>>;
    auto find = [](const std::vector<std::string>& words, SentiEncoding enc, const std::string& text) {
        Hits hits;
        for (const RequestObjects::Hit& h : RequestObjects(words, enc).Find(text)) hits.emplace_back(h.pos, h.len);
        return hits;
    };
    EXPECT_EQ(find({"ab", "abc", ""}, SentiEncoding::GBK, "xabcab"), (Hits{{1, 3}, {4, 2}}));
    EXPECT_EQ(find({"IPHONE"}, SentiEncoding::GBK, "buy iPhone"), (Hits{{4, 6}}));
    EXPECT_TRUE(RequestObjects({""}, SentiEncoding::GBK).empty());
    EXPECT_FALSE(RequestObjects({""}, SentiEncoding::GBK).FoundIn("x"));
    EXPECT_TRUE(RequestObjects({"Bc"}, SentiEncoding::GBK).FoundIn("abcd"));
    EXPECT_FALSE(RequestObjects({"bd"}, SentiEncoding::GBK).FoundIn("abcd"));
    // Thousands of words (a configuration document's brands), of many lengths and one first
    // letter: still the longest word at each place, and only whole words.
    std::vector<std::string> brands;
    for (int i = 0; i < 5000; ++i) brands.push_back("w" + std::to_string(i));
    EXPECT_EQ(find(brands, SentiEncoding::UTF8, "xW1234y w12.w99999 w"),
              (Hits{{1, 5}, {8, 3}, {12, 4}}));  // w1234 (as W1234), w12, w999 of w99999
    // 啊阿 holds the bytes of “ across its two characters: not a place.
    EXPECT_EQ(find({"\xA1\xB0"}, SentiEncoding::GBK, "\xB0\xA1\xB0\xA2"), Hits{});  // “ in 啊阿
    EXPECT_EQ(find({"\xB0\xA2"}, SentiEncoding::GBK, "\xB0\xA1\xB0\xA2"), (Hits{{2, 2}}));  // 阿 in 啊阿
    // A trail byte that is a capital is neither folded nor a letter of its own.
    EXPECT_EQ(find({"a"}, SentiEncoding::GBK, "\x81\x41"), Hits{});
    EXPECT_EQ(find({"a"}, SentiEncoding::BIG5, "\xA4\x41" "A"), (Hits{{2, 1}}));
    // UTF-8: 质量 in 高质量产品.
    EXPECT_EQ(find({"\xE8\xB4\xA8\xE9\x87\x8F"}, SentiEncoding::UTF8,
                   "\xE9\xAB\x98\xE8\xB4\xA8\xE9\x87\x8F\xE4\xBA\xA7\xE5\x93\x81"),
              (Hits{{3, 6}}));
}

// One sentence that spells an object two ways counts once for it, in the title and the content.
TEST_F(ObjectRequestTest, ASentenceCountsOnceForAnObjectSpelledTwoWays) {
    int hits = 0;
    const std::string doc = Multi("Apple good apple", "Apple good apple", {"apple"}, &hits);
    EXPECT_EQ(hits, 2);
    EXPECT_NE(doc.find("<positivepoint>4.00</positivepoint>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<contentsentenceclue><![CDATA[\n<object>Apple</object><pos value=\"2\">good</pos>"
                       "<object>apple</object>\n]]>"),
              std::string::npos)
        << doc;
}
