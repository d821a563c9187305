// Object documents through the exported interface on the library's engine: a long text and a
// hostile one give byte for byte the document the same request builds as a pugixml tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SentimentNew/class/SentiEngine.h"
#include "SentimentNew/class/Sentiment.h"
#include "SentimentNew/main/STTestDir.h"
#include "common/SentiTreeDocument.h"

namespace {

using sttest::STStarted;

// The library's engine behind an analyser of the test's own, which leaves the engine running.
struct LibraryEngine : SentiEngine {
    KovexSentiEngine& e = KovexSentiEngine::Instance();
    tstring TagSentence(const tstring& s) override { return e.TagSentence(s); }
    void TagSentenceUnits(const char* s, const SentiUnitSink& sink) override { e.TagSentenceUnits(s, sink); }
    int AddUserWord(const tstring& s) override { return e.AddUserWord(s); }
    int GetUserWordState(const tstring& w, SentiUserWordState& st) override {
        return e.GetUserWordState(w, st);
    }
    int RestoreUserWord(const tstring& w, const SentiUserWordState& st) override {
        return e.RestoreUserWord(w, st);
    }
    int SaveUserDict() override { return e.SaveUserDict(); }
    tstring UserWordKey(const tstring& w) override { return e.UserWordKey(w); }
};

class ObjectDocumentStreamTest : public STStarted {
protected:
    void SetUp() override {
        STStarted::SetUp();
        ASSERT_EQ(3, ST_ImportUserDict(m_dir.Put("senti.txt", "满意 2\n失望 -1\n不 Neg\n").c_str(), 1));
    }
    // ST_GetOneObjectResult compared with the tree-built document of the same request.
    void ExpectTreeDocument(const std::string& title, const std::string& content, const std::string& object) {
        LibraryEngine engine;
        const Sentiment senti("", 1, engine);
        int nHits = 0;
        const std::string tree = kxtest::TreeObjectDocument(senti, engine, title, content, {object}, nHits);
        ASSERT_GE(nHits, 1);
        const std::string doc = ST_GetOneObjectResult(title.c_str(), content.c_str(), object.c_str());
        ASSERT_EQ(tree.size(), doc.size());
        EXPECT_TRUE(tree == doc);
    }
};

// About 400 KB in which nearly every sentence names the object, and runs without a sentence end
// that the engine cuts at its bound.
TEST_F(ObjectDocumentStreamTest, LongTextWithACommonObject) {
    std::string text;
    for (int i = 0; text.size() < 400000; ++i) {
        text += i % 3 ? "我很满意这款手机，屏幕]]>清晰。" : "手机价格不满意\n";
        if (i % 500 == 0) {
            for (int j = 0; j < 2000; ++j) text += "手机失望";
        }
    }
    ExpectTreeDocument("新手机很满意", text, "手机");
}

TEST_F(ObjectDocumentStreamTest, HostileText) {
    const std::string hostile = "手机]]>好 <&> \x01\x1F \xFF\xFE \xE4\xB8 \xED\xA0\x80 \xEF\xBF\xBE 失望。";
    ExpectTreeDocument(hostile, hostile + "手机不满意！" + hostile + "\r\n手机 ]]]> 满意", "手机");
}

}  // namespace
