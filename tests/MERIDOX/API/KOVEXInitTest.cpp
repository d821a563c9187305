// Engine start-up and shut-down: the state machine, failed start-ups and their messages, and the
// optional stores.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "MERIDOX/API/EngineDir.h"
#include "MERIDOX/System/EngineGlobals.h"
#include "Utility/LogCapture.h"
#include "Utility/LogFile.h"
#include "Utility/PDAT.h"
#include "Utility/POSmap.h"
#include "Utility/WordList.h"

using namespace apitest;

namespace {

// The fixture's configuration with further items inside its root element.
std::string ConfigWith(const std::string& items) {
    std::string config = DefaultConfig();
    return config.insert(config.find("</Configure>"), items + "\n");
}

}  // namespace

TEST(KOVEXInitTest, MissingConfigurationFailsAndARetryStarts) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir(nullptr, {"Configure.xml"});
    g_bLog = false;
    EXPECT_EQ(dir.Start(), 0);
    EXPECT_TRUE(g_bLog.load());
    EXPECT_EQ(CopyLastErrorMessage(), "Cannot Open Configure file " + dir.Data("Configure.xml"));
    EXPECT_FALSE(g_bActive.load());
    EXPECT_FALSE(g_bInitStart.load());

    dir.Put("Configure.xml", "");  // empty counts as missing
    EXPECT_EQ(dir.Start(), 0);

    dir.Put("Configure.xml", DefaultConfig());
    EXPECT_EQ(dir.Start(), 1);
    for (const auto& l : logs.Logs()) EXPECT_EQ(l.find("Other thread"), std::string::npos) << l;
    EXPECT_TRUE(g_bActive.load());
}

TEST(KOVEXInitTest, SecondStartKeepsTheFirstCodeAndExitRunsOnce) {
    LogCapture logs;
    EngineDir dir;
    ASSERT_EQ(dir.Start(7), 1);
    EXPECT_EQ(dir.Start(1), 1);
    EXPECT_EQ(g_nEncodeType, 7);
    EXPECT_EQ(g_pCodeTranslator, nullptr);
    EXPECT_EQ(KOVEX_Exit(), 1);
    EXPECT_EQ(KOVEX_Exit(), 0);
    EXPECT_EQ(g_pCoreDict, nullptr);
    EXPECT_EQ(g_vecKOVEX, nullptr);
}

TEST(KOVEXInitTest, RestartWithoutTagSetHasAnEmptyMapZero) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir;
    ASSERT_EQ(dir.Start(), 1);
    ASSERT_GT(g_ppPOSmap[0]->GetItemCount(), 0);
    EXPECT_STRNE(KOVEX_ParagraphProcess(Gbk("我们喜欢电脑").c_str(), 1), "");
    ASSERT_EQ(KOVEX_Exit(), 1);

    dir.Put("Configure.xml", "<Configure><Tagger>on</Tagger><POSDelimiter></POSDelimiter></Configure>");
    ASSERT_EQ(dir.Start(), 1);
    EXPECT_EQ(g_sTagset, "");
    EXPECT_EQ(g_ppPOSmap[0]->GetItemCount(), 0);
    EXPECT_EQ(g_sPOSDelimiter, "/");
    bool bLogged = false;
    for (const auto& l : logs.Logs()) bLogged |= l.find("No TagSet configured") != std::string::npos;
    EXPECT_TRUE(bLogged);
    // Every tag of map 0 reads "n", and the delimiter is still "/".
    const std::string out = KOVEX_ParagraphProcess(Gbk("我们喜欢电脑").c_str(), 1);
    EXPECT_NE(out.find("/n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\0'), std::string::npos);
}

TEST(KOVEXInitTest, DamagedCoreDictionaryFailsWithItsMessage) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir;
    CPDAT dict(0);
    dict.AddWordInit();
    for (const char* w : {"始##始", "末##末", "未##串", "未##地", "未##团", "未##时", "未##数", "未##专", "我们"})
        dict.AddWord(Gbk(w).c_str());
    dict.AddWordComplete();
    unlink(dir.Data("CoreDict.pdat").c_str());
    ASSERT_TRUE(dict.Save(dir.Data("CoreDict.pdat").c_str()));
    SetLastErrorMessage("Cannot open user dictionary earlier");
    EXPECT_EQ(dir.Start(), 0);
    EXPECT_EQ(CopyLastErrorMessage(), "The Core Dictionary has been destroyed! ");
    EXPECT_TRUE(Contains(logs.Errors(), "The Core Dictionary has been destroyed! "));
    EXPECT_EQ(g_pCoreDict, nullptr);  // released; LSan checks the rest
    EXPECT_EQ(g_pCharset, nullptr);
}

TEST(KOVEXInitTest, MissingUnigramWritesTwoLinesAndNamesTheFile) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir(nullptr, {"CoreDict.unig"});
    EXPECT_EQ(dir.Start(), 0);
    const std::string path = dir.Data("CoreDict.unig");
    EXPECT_EQ(CopyLastErrorMessage(), "Cannot open file " + path);
    auto errors = logs.Errors();
    EXPECT_TRUE(Contains(errors, "Cannot open file "));
    EXPECT_TRUE(Contains(errors, path));
    EXPECT_FALSE(g_bInitStart.load());
}

TEST(KOVEXInitTest, MissingEnglishFileFailsWithItsPath) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir(nullptr, {"English/ne.pos"});
    EXPECT_EQ(dir.Start(), 0);
    EXPECT_EQ(CopyLastErrorMessage(), "Cannot open file " + dir.Data("English/ne.pos"));
    EXPECT_EQ(g_pEnglishDict, nullptr);
}

// Optional stores whose files are absent never stop start-up: the engine starts without them,
// saying so in the log file.
TEST(KOVEXInitTest, AbsentOptionalStoresNeverStopStartUp) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir(nullptr, {"KeyBlackList.pdat"});
    dir.Put("Configure.xml", ConfigWith("<GranularityContorl>on</GranularityContorl><Sentiment>on</Sentiment>"));
    ASSERT_EQ(dir.Start(), 1);
    EXPECT_EQ(g_pFieldDict, nullptr);
    EXPECT_EQ(g_pFieldPOS, nullptr);
    EXPECT_EQ(g_pUserDict, nullptr);
    EXPECT_EQ(g_pGranDict, nullptr);
    EXPECT_EQ(g_pSentiDict, nullptr);
    EXPECT_EQ(g_pKeyBlackList, nullptr);
    auto lines = logs.Logs();
    EXPECT_TRUE(Contains(lines, "Cannot open user dictionary " + dir.Data("UserDict.pdat")));
    EXPECT_TRUE(Contains(lines, "Cannot open field dictionary " + dir.Data("FieldDict.pdat")));
    EXPECT_TRUE(Contains(logs.Errors(), "Cannot open Granularity dictionary " + dir.Data("GranDict.pdat")));
    // The first added word creates an empty user dictionary, even for an empty text.
    EXPECT_EQ(KOVEX_AddUserWord(""), -1);
    EXPECT_NE(g_pUserDict, nullptr);
}

// An optional store whose file is there but does not load (cut short, a tag list shorter than
// its dictionary or missing beside it, not a file at all) stops start-up with the reason naming
// the file: a damaged data folder must not start as if it held no such store.
TEST(KOVEXInitTest, DamagedOptionalStoresStopStartUp) {
    LogCapture logs;
    CPDAT field(0);
    field.AddWordInit();
    for (const char* w : {"甲乙", "丙丁", "戊己"}) field.AddWord(Gbk(w).c_str());
    field.AddWordComplete();
    const std::vector<unsigned char> pdat = field.Serialize();
    auto tagList = [](int n) {
        CWordList tags(false, nullptr);
        tags.AddWordInit();
        for (int i = 0; i < n; ++i) tags.AddWord("5", i);
        tags.AddWordComplete();
        return tags.Serialize();
    };
    const std::vector<unsigned char> pos = tagList(3), shortPos = tagList(1);
    auto text = [](const std::vector<unsigned char>& b, size_t cut = 0) { return std::string(b.begin(), b.end() - cut); };
    const std::string blacklist = kxtest::ReadAll(FixtureData() + "/KeyBlackList.pdat");
    const std::string extra = "<GranularityContorl>on</GranularityContorl><Sentiment>on</Sentiment>";
    const struct {
        std::vector<std::pair<std::string, std::string>> files;  // written; "-" removes the file
        std::string failing;
        const char* message;
    } cases[] = {
        {{{"FieldDict.pdat", text(pdat, 4)}, {"FieldDict.pos", text(pos)}}, "FieldDict.pdat", "Cannot open field dictionary "},
        {{{"FieldDict.pdat", text(pdat)}, {"FieldDict.pos", text(pos, 1)}}, "FieldDict.pos", "Cannot open field dictionary POS data "},
        {{{"FieldDict.pdat", text(pdat)}, {"FieldDict.pos", text(shortPos)}}, "FieldDict.pos", "Cannot open field dictionary POS data "},
        {{{"FieldDict.pdat", text(pdat)}, {"FieldDict.pos", "-"}}, "FieldDict.pos", "Cannot open field dictionary POS data "},
        {{{"FieldDict.pos", text(pos, 1)}}, "FieldDict.pos", "Cannot open field dictionary POS data "},
        {{{"UserDict.pdat", "x"}}, "UserDict.pdat", "Cannot open user dictionary "},
        {{{"UserDict.pdat", ""}}, "UserDict.pdat", "Cannot open user dictionary "},
        {{{"KeyBlackList.pdat", blacklist.substr(0, blacklist.size() - 1)}}, "KeyBlackList.pdat", "Cannot open file "},
        {{{"GranDict.pdat", text(pdat, 8)}}, "GranDict.pdat", "Cannot open Granularity dictionary "},
        {{{"sentiment.ung", "\x01"}}, "sentiment.ung", "Cannot open file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        EngineStop stop;
        EngineDir dir;
        dir.Put("Configure.xml", ConfigWith(extra));
        for (const auto& f : c.files) {
            if (f.second == "-")
                unlink(dir.Data(f.first).c_str());
            else
                dir.Put(f.first, f.second);
        }
        EXPECT_EQ(dir.Start(), 0);
        EXPECT_EQ(CopyLastErrorMessage(), c.message + dir.Data(c.failing));
        EXPECT_TRUE(Contains(logs.Errors(), c.message + dir.Data(c.failing)));
        EXPECT_FALSE(g_bActive.load());
        EXPECT_EQ(g_pFieldDict, nullptr);  // released; LSan checks the rest
    }
    // A folder where the field dictionary should be is there and does not load either.
    EngineStop stop;
    EngineDir dir;
    std::filesystem::create_directories(dir.Data("FieldDict.pdat"));
    EXPECT_EQ(dir.Start(), 0);
    EXPECT_EQ(CopyLastErrorMessage(), "Cannot open field dictionary " + dir.Data("FieldDict.pdat"));
    // Whole again, it starts with the three words.
    std::filesystem::remove(dir.Data("FieldDict.pdat"));
    dir.Put("FieldDict.pdat", text(pdat));
    dir.Put("FieldDict.pos", text(pos));
    ASSERT_EQ(dir.Start(), 1);
    ASSERT_NE(g_pFieldDict, nullptr);
    EXPECT_EQ(g_pFieldDict->GetItemCount(), 3u);
}

// A tag-set map is text without a count of its own: one that names fewer tags than the tag
// context (cut short) stops start-up naming it.
TEST(KOVEXInitTest, TagSetMapCutShortStopsStartUp) {
    LogCapture logs;
    for (const char* name : {"KOVEX.map", "KOVEX_First.map", "PKU.map", "PKU_First.map"}) {
        SCOPED_TRACE(name);
        EngineStop stop;
        EngineDir dir;
        const std::string map = kxtest::ReadAll(FixtureData() + "/" + name);
        dir.Put(name, map.substr(0, map.rfind('\n', map.size() - 2) + 1));
        EXPECT_EQ(dir.Start(), 0);
        EXPECT_EQ(CopyLastErrorMessage(), "Tag-set map names fewer tags than KOVEX.ctx holds " + dir.Data(name));
        dir.Put(name, map.substr(0, map.size() - 1));  // the last line feed holds no tag
        EXPECT_EQ(dir.Start(), 1);
        KOVEX_Exit();
    }
}

// A Configure.xml that is not well-formed XML (cut off inside its comment, say) stops start-up
// naming it, whatever items the plain search would still find; the log switch stays on.
TEST(KOVEXInitTest, ConfigurationThatIsNotXmlStopsStartUp) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir;
    const std::string config = "<?xml version=\"1.0\"?>\n<Configure>\n<!-- a comment -->\n<Log>off</Log>\n"
                               "<TagSet>KOVEX.map</TagSet>\n</Configure>\n";
    dir.Put("Configure.xml", config.substr(0, config.find("comment")));
    g_bLog = false;
    EXPECT_EQ(dir.Start(), 0);
    EXPECT_TRUE(g_bLog.load());
    const std::string message =
        "Configure file is not well-formed XML (comment not closed, line 3) " + dir.Data("Configure.xml");
    EXPECT_EQ(CopyLastErrorMessage(), message);
    EXPECT_TRUE(Contains(logs.Errors(), message));
    EXPECT_FALSE(g_bActive.load());
    dir.Put("Configure.xml", config);
    EXPECT_EQ(dir.Start(), 1);
    g_bLog = true;
}

TEST(KOVEXInitTest, ConverterThatDoesNotLoadNamesItsFile) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir(nullptr, {"UTF8.wordlist"});
    EXPECT_EQ(dir.Start(1), 0);
    EXPECT_EQ(CopyLastErrorMessage(), dir.Data("UTF8.wordlist") + " cannot load!");
    EXPECT_EQ(g_pCodeTranslator, nullptr);
}

// A data folder named in UTF-8 comes back intact in the last error under every code, before and
// after a start-up that succeeded, and so does a folder that exists only under its GBK name: the
// message names it as the caller gave it.
TEST(KOVEXInitTest, LastErrorNamesTheDataFolderAsGiven) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir;
    const std::string missing = dir.Root() + "/无此";
    const std::string gbkOnly = dir.Root() + "/国";
    ASSERT_EQ(mkdir((dir.Root() + "/\xB9\xFA").c_str(), 0755), 0);  // 国 in GBK, holding no Data
    for (int round = 0; round < 2; ++round) {
        for (int code : {0, 1, -1}) {
            for (const std::string& path : {missing, gbkOnly}) {
                EXPECT_EQ(KOVEX_Init(path.c_str(), code, nullptr), 0);
                EXPECT_EQ("Cannot Open Configure file " + path + "/Data/Configure.xml", std::string(KOVEX_GetLastErrorMsg()))
                    << "code " << code << " round " << round;
            }
        }
        ASSERT_EQ(dir.Start(1), 1);
        EXPECT_EQ(KOVEX_Exit(), 1);
    }
    // A start that succeeds without the optional field dictionary keeps its message.
    EngineDir plain;
    const std::string named = dir.Root() + "/数据";
    ASSERT_EQ(symlink(plain.Root().c_str(), named.c_str()), 0);
    ASSERT_EQ(KOVEX_Init(named.c_str(), 1, nullptr), 1);
    EXPECT_EQ("Cannot open field dictionary " + named + "/Data/FieldDict.pdat", std::string(KOVEX_GetLastErrorMsg()));
    EXPECT_EQ(KOVEX_Exit(), 1);
}

TEST(KOVEXInitTest, ConcurrentStartUpsLoadOnce) {
    LogCapture logs;
    EngineStop stop;
    EngineDir dir;
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> ready{0};
        int results[2] = {-1, -1};
        const int codes[2] = {0, 7};
        std::thread threads[2];
        for (int t = 0; t < 2; ++t) {
            threads[t] = std::thread([&, t] {
                ++ready;
                while (ready < 2) {
                }
                results[t] = dir.Start(codes[t]);
            });
        }
        for (auto& t : threads) t.join();
        ASSERT_TRUE(g_bActive.load());
        ASSERT_TRUE(results[0] == 1 || results[1] == 1);
        if (results[0] == 0) {
            EXPECT_EQ(g_nEncodeType, codes[1]);
        }
        if (results[1] == 0) {
            EXPECT_EQ(g_nEncodeType, codes[0]);
        }
        if (results[0] == 0 || results[1] == 0) {
            EXPECT_TRUE(Contains(logs.Logs(), "Other thread is under initialization "));
        }
        ASSERT_EQ(KOVEX_Exit(), 1);
    }
}

// The configuration item LogPath sends the engine's day files into its folder (a relative one
// below the data folder) instead of the working directory; without it, or when it names no folder
// that takes files (which is logged in the working directory), they stay in the working directory;
// with Log off nothing is written anywhere.
TEST(KOVEXInitTest, LogPathChoosesTheFolderOfTheDayFiles) {
    LogCapture logs;
    EngineStop stop;
    kxtest::TempDir elsewhere;
    EngineDir dir;
    ASSERT_EQ(mkdir(dir.Data("logs").c_str(), 0755), 0);
    const std::string missing = dir.Root() + "/missing.txt";
    auto configWith = [](const std::string& items) {
        std::string config = DefaultConfig();
        config.insert(config.find("<TagSet>"), items);
        return config;
    };
    auto failAnImport = [&] {
        EXPECT_EQ(KOVEX_ImportUserDict(missing.c_str(), true), 0);
        ASSERT_EQ(KOVEX_Exit(), 1);
    };
    auto errorsIn = [](const std::string& folder) {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(folder)) n += e.path().extension() == ".err";
        return n;
    };
    const struct {
        std::string items;
        std::string folder;
    } cases[] = {{"<LogPath>logs</LogPath>\n", dir.Data("logs")},
                 {"<LogPath>" + elsewhere.path() + "</LogPath>\n", elsewhere.path()},
                 {"<LogPath></LogPath>\n", logs.Dir()},
                 {"", logs.Dir()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        for (const std::string& folder : {dir.Data("logs"), elsewhere.path(), logs.Dir()})
            for (auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path());
        dir.Put("Configure.xml", configWith(c.items));
        ASSERT_EQ(dir.Start(), 1);
        failAnImport();
        EXPECT_EQ(errorsIn(c.folder), 1);
        for (const std::string& folder : {dir.Data("logs"), elsewhere.path(), logs.Dir()}) {
            if (folder != c.folder) {
                EXPECT_EQ(errorsIn(folder), 0) << folder;
            }
        }
    }

    // A folder that takes no file: said in the working directory, which keeps the files.
    dir.Put("Configure.xml", configWith("<LogPath>" + dir.Root() + "/none</LogPath>\n"));
    ASSERT_EQ(dir.Start(), 1);
    failAnImport();
    EXPECT_TRUE(Contains(logs.Logs(), "Cannot write log files in " + dir.Root() + "/none"));
    EXPECT_TRUE(Contains(logs.Errors(), "Failed Open file " + missing));

    // Log off: nothing anywhere.
    for (auto& e : std::filesystem::directory_iterator(logs.Dir())) std::filesystem::remove(e.path());
    std::string quiet = configWith("<LogPath>logs</LogPath>\n");
    quiet.replace(quiet.find("<Log>on</Log>"), 13, "<Log>off</Log>");
    dir.Put("Configure.xml", quiet);
    ASSERT_EQ(dir.Start(), 1);
    failAnImport();
    EXPECT_EQ(errorsIn(dir.Data("logs")) + errorsIn(logs.Dir()), 0);
    g_bLog = true;
}
