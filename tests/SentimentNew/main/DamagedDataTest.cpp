// Start-up on damaged copies of the built data directory: every store the library loads refuses a
// copy of itself cut short, and ST_Init then fails naming that file; a Configure.xml that is not
// XML fails too. A field dictionary that is absent still starts, and the last error says why every
// point is 0 until an import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SentimentNew/main/STTestDir.h"
#include "Utility/LogCapture.h"
#include "Utility/LogFile.h"
#include "common/TestUtil.h"

namespace {

namespace fs = std::filesystem;
using sttest::STDataDir;

// The encoding code under which start-up loads a file of the data directory: the code sets are
// loaded by their codes' converters (code 5 by ST_Init's own), the detection model under -1,
// every other store under any code.
int CodeLoading(const std::string& rel) {
    auto starts = [&](const char* prefix) { return rel.rfind(prefix, 0) == 0; };
    if (rel == "CodeTrans.model") return -1;
    if (starts("GBKA.") || starts("UTF8.") || rel == "UTF2GBKA.map" || rel == "GBKA2UTF.map") return 1;
    if (starts("GBK.") || starts("BIG5.") || rel == "BIG2GBK.map" || rel == "GBK2BIG.map") return 2;
    if (rel == "GBKA2GBK.map" || rel == "GBK2GBKA.map") return 3;
    if (rel == "UTF2GBK.map" || rel == "GBK2UTF.map") return 5;
    return 0;
}

// Replaces a linked file of the scratch data directory with the first n bytes of the original.
void CutShort(const STDataDir& dir, const std::string& rel, size_t n) {
    const std::string bytes = kxtest::ReadAll(dir.Data(rel));
    ASSERT_LT(n, bytes.size()) << rel;
    ASSERT_EQ(0, unlink(dir.Data(rel).c_str()));
    kxtest::WriteAll(dir.Data(rel), bytes.substr(0, n));
}

}  // namespace

// Each store of the shipped data directory (the sentiment lexicon included), cut to half its
// length or short of its last byte (a map of its last line), stops start-up with a last error naming it. Only the
// field dictionary's word list, which start-up does not read (imports do), and Configure.xml
// (below) are left out.
TEST(STDamagedDataTest, EveryStoreCutShortFailsStartUpNamingIt) {
    LogCapture logs;
    const std::string built = std::string(KX_BUILD_DIR) + "/Data";
    std::vector<std::string> stores;
    for (auto& e : fs::recursive_directory_iterator(built)) {
        if (!fs::is_regular_file(e.path())) continue;
        const std::string rel = fs::relative(e.path(), built).string();
        if (rel == "Configure.xml" || rel == "FieldDict.wordlist") continue;
        stores.push_back(rel);
    }
    ASSERT_GE(stores.size(), 40u);
    for (const std::string& rel : stores) {
        const std::string bytes = kxtest::ReadAll(built + "/" + rel);
        // A tag-set map is text, one name a line and free text after it: cut its last line off.
        // Any other store is binary: cut its last byte off.
        const bool bTagSet = rel == "KOVEX.map" || rel == "KOVEX_First.map" || rel == "PKU.map" || rel == "PKU_First.map";
        const size_t last = bTagSet ? bytes.rfind('\n', bytes.size() - 2) + 1 : bytes.size() - 1;
        for (size_t n : {bytes.size() / 2, last}) {
            SCOPED_TRACE(rel + " cut to " + std::to_string(n) + " bytes");
            STDataDir dir(true);
            CutShort(dir, rel, n);
            EXPECT_EQ(0, ST_Init(dir.Root().c_str(), CodeLoading(rel), nullptr));
            const std::string why = ST_GetLastErrorMsg();
            EXPECT_NE(why.find(dir.Data(rel)), std::string::npos) << why;
            ST_Exit();
        }
    }
}

// A Configure.xml cut off inside its comment, or otherwise not XML, fails start-up naming it
// (before, the plain item search read it as a configuration without items and started).
TEST(STDamagedDataTest, ConfigurationThatIsNotXmlFailsStartUp) {
    LogCapture logs;
    STDataDir dir(true);
    const std::string shipped = kxtest::ReadAll(dir.Data("Configure.xml"));
    const size_t comment = shipped.find("<!--");
    ASSERT_NE(comment, std::string::npos);
    const std::string texts[] = {shipped.substr(0, comment + 10), shipped.substr(0, shipped.rfind("</")),
                                 shipped + "<Log>on</Log>\n"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(0, unlink(dir.Data("Configure.xml").c_str()));
        kxtest::WriteAll(dir.Data("Configure.xml"), text);
        EXPECT_EQ(0, ST_Init(dir.Root().c_str(), 1, nullptr));
        const std::string why = ST_GetLastErrorMsg();
        EXPECT_EQ(0u, why.find("Configure file is not well-formed XML (")) << why;
        EXPECT_NE(why.find(dir.Data("Configure.xml")), std::string::npos) << why;
        EXPECT_EQ(0.0, ST_GetSentimentPoint("质量很好"));
        ST_Exit();
    }
    ASSERT_EQ(0, unlink(dir.Data("Configure.xml").c_str()));
    kxtest::WriteAll(dir.Data("Configure.xml"), shipped);
    ASSERT_EQ(1, ST_Init(dir.Root().c_str(), 1, nullptr));
    EXPECT_GT(ST_GetSentimentPoint("质量很好"), 0.0);
    ST_Exit();
}

// Without the field dictionary (its files absent) the library starts; the last error says that
// every point is 0 until an import, and an import brings the points.
TEST(STDamagedDataTest, AbsentFieldDictionaryStartsAndSaysWhy) {
    LogCapture logs;
    STDataDir dir(false);
    ASSERT_EQ(1, ST_Init(dir.Root().c_str(), 1, nullptr));
    EXPECT_EQ("No sentiment lexicon: every point is 0 until ST_ImportUserDict or ST_SentiDictIO imports one into the "
              "field dictionary " +
                  dir.Data("FieldDict.pdat"),
              std::string(ST_GetLastErrorMsg()));
    EXPECT_EQ(0.0, ST_GetSentimentPoint("很满意"));
    ASSERT_EQ(1, ST_ImportUserDict(dir.Put("l.txt", "满意 2\n").c_str(), 1));
    EXPECT_DOUBLE_EQ(1.0, ST_GetSentimentPoint("很满意"));
    ST_Exit();
    // With the shipped lexicon nothing is said.
    STDataDir shipped(true);
    SetLastErrorMessage("");
    ASSERT_EQ(1, ST_Init(shipped.Root().c_str(), 1, nullptr));
    EXPECT_STREQ("", ST_GetLastErrorMsg());
    ST_Exit();
}
