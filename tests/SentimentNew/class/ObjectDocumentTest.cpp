// The object-list document is written as text: byte for byte the document the same request builds
// as a pugixml tree, on ordinary, long and hostile texts in every working encoding.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FakeSentiEngine.h"
#include "SentimentNew/class/Sentiment.h"
#include "common/SentiTreeDocument.h"

using kxtest::FakeSentiEngine;

namespace {

// Compares the written document with the tree-built one, hit counts included.
void ExpectTreeDocument(const Sentiment& senti, FakeSentiEngine& engine, const std::string& title,
                        const std::string& content, const std::vector<std::string>& objects,
                        const std::string& what) {
    int nTreeHits = 0;
    const std::string tree = kxtest::TreeObjectDocument(senti, engine, title, content, objects, nTreeHits);
    int nHits = -1;
    const std::string doc =
        const_cast<Sentiment&>(senti).GetMultiObjectResult(title, content, objects, nHits);
    EXPECT_EQ(nTreeHits, nHits) << what;
    ASSERT_EQ(tree.size(), doc.size()) << what;
    EXPECT_TRUE(tree == doc) << what;
}

struct Coding {
    int code;
    SentiEncoding enc;
};

TEST(ObjectDocumentTest, WrittenDocumentIsTheTreeBuiltOne) {
    for (const Coding s :
         {Coding{0, SentiEncoding::GBK}, Coding{1, SentiEncoding::UTF8}, Coding{2, SentiEncoding::BIG5},
          Coding{3, SentiEncoding::GBK}, Coding{-1, SentiEncoding::UTF8}}) {
        FakeSentiEngine engine(s.enc);
        engine.Preset("good", "2");
        engine.Preset("bad", "-1.5");
        engine.Preset("not", "Neg");
        engine.Preset("advert", "RemSent");
        Sentiment senti("", s.code, engine);
        const std::string what = "code " + std::to_string(s.code);
        // No object anywhere: the empty root element.
        ExpectTreeDocument(senti, engine, "t", "nothing here. at all", {"phone"}, what + " no hit");
        // Title only, content only, both; an object found twice in one sentence, in two
        // spellings; a sentence whose marked-up text is dropped (a removal word after the object);
        // a title whose marked-up text is empty; duplicate and refused words in the list.
        ExpectTreeDocument(senti, engine, "phone good", "x", {"phone"}, what + " title");
        ExpectTreeDocument(senti, engine, "", "phone bad. Phone and PHONE good", {"phone", "PHONE"},
                           what + " content");
        ExpectTreeDocument(senti, engine, "phone advert", "phone advert. not good phone. tablet bad",
                           {"phone", "tablet", "watch", " ", "a b", "phone"}, what + " removal");
        // Hostile: markup, "]]>", control bytes, broken characters and bytes of no encoding, in
        // the text and in the object word.
        const std::string hostile =
            "a]]>b ]]]>> <&> \x01\x1F \x80\xFF \xA2\xAB \xE4\xB8 \xED\xA0\x80 \xEF\xBF\xBE \xA4";
        ExpectTreeDocument(
            senti, engine, "a&b<c>\"' good " + hostile,
            hostile + " a&b<c>\"' bad. ]]> a&b<c>\"' ]]. >" + hostile + " not good a&b<c>\"'\x80",
            {"a&b<c>\"'", "good"}, what + " hostile");
        int nHits = 0;
        const std::string doc = senti.GetMultiObjectResult("a&b<c>\"' ]]>", "x", {"a&b<c>\"'"}, nHits);
        EXPECT_NE(std::string::npos, doc.find("<object>a&amp;b&lt;c&gt;\"'</object>")) << what;
        EXPECT_NE(std::string::npos, doc.find("]]]]><![CDATA[>")) << what;
    }
}

TEST(ObjectDocumentTest, LongAndRandomTextsGiveTheTreeBuiltDocument) {
    std::mt19937 rng(4242);
    for (const Coding s :
         {Coding{0, SentiEncoding::GBK}, Coding{1, SentiEncoding::UTF8}, Coding{2, SentiEncoding::BIG5}}) {
        FakeSentiEngine engine(s.enc);
        engine.Preset("good", "2");
        engine.Preset("bad", "-1");
        Sentiment senti("", s.code, engine);
        // About 600 KB: the sentences that name an object span several chunks of the kept text.
        std::string content;
        for (int i = 0; content.size() < 600000; ++i) {
            content += i % 3 ? "the phone is good ]]> and the case" : "the screen is bad\n";
            content += i % 7 ? ". " : "; tablet bad! ";
            if (i % 101 == 0) content += std::string(5000, 'z') + " phone.";
        }
        ExpectTreeDocument(senti, engine, "phone", content, {"tablet", "phone", "screen"},
                           "long, code " + std::to_string(s.code));
        for (int round = 0; round < 40; ++round) {
            std::string text;
            std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
            for (int k = 0; k < 400; ++k) {
                const int p = pick(rng);
                text += p == 0   ? " phone "
                        : p == 1 ? " good. "
                        : p == 2 ? "]]>"
                                 : std::string(1, char(byte(rng)));
            }
            ExpectTreeDocument(senti, engine, text.substr(0, 60), text, {"phone", "good"},
                               "random round " + std::to_string(round) + ", code " + std::to_string(s.code));
        }
    }
}

}  // namespace
