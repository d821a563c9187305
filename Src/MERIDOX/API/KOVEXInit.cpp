// Engine start-up and shut-down: the configuration, the encoding, every shared lexicon in its
// fixed order, the main instance and the instance table.

#include <errno.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/CodeTran.h"
#include "CodeTrans/STLCodeTrans.h"
#include "MERIDOX/API/KOVEXInternal.h"
#include "MERIDOX/API/KOVEXPool.h"
#include "MERIDOX/API/KOVEX_API.h"
#include "MERIDOX/System/EngineConfig.h"
#include "MERIDOX/System/EngineGlobals.h"
#include "MERIDOX/System/MainSystem.h"
#include "Utility/Bigram.h"
#include "Utility/BufferManager.h"
#include "Utility/Charset.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"
#include "Utility/IDMaps.h"
#include "Utility/LogFile.h"
#include "Utility/MutexLock.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/ReadFile.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

const char kCannotOpenFile[] = "Cannot open file ";

tstring DataFile(const char* sName) { return g_sDataPath + "/" + sName; }

// The data folder as the caller named it (g_sDataPath may hold its GBK form); set by start-up.
tstring g_sGivenDataPath;

// A path for a message: a path below the data folder names the folder as the caller gave it, so
// that the caller gets it back intact whatever the message is converted to.
CErrorText PathText(const tstring& sPath) {
    if (sPath.compare(0, g_sDataPath.size(), g_sDataPath) == 0)
        return CErrorText::Given(g_sGivenDataPath + sPath.substr(g_sDataPath.size()));
    return CErrorText::Given(sPath);
}

}  // namespace

CErrorText kovex::DataPathText(const tstring& sPath) { return PathText(sPath); }

namespace {

bool IsRegularFile(const tstring& sPath) {
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Loads a store whose Load returns bool (or an int that is 0 on failure) into a new object; null
// when it does not load.
template <typename T, typename... Args>
T* LoadStore(const tstring& sPath, Args... args) {
    std::unique_ptr<T> p(new T(args...));
    if (!p->Load(sPath.c_str())) return nullptr;
    return p.release();
}

// Loads a mandatory store: false (last error and error line "Cannot open file " + path) when it
// does not load.
template <typename T, typename... Args>
bool LoadMandatory(T*& pTarget, const tstring& sPath, Args... args) {
    pTarget = LoadStore<T>(sPath, args...);
    if (pTarget) return true;
    return ReportError(kCannotOpenFile + PathText(sPath), false);
}

// The two error lines "Cannot open file " and the path; the last error is the two joined.
bool FailTwoLines(const tstring& sPath) {
    WriteError(kCannotOpenFile, nullptr);
    WriteError(PathText(sPath).Text(), nullptr);
    SetLastErrorMessage(kCannotOpenFile + PathText(sPath));
    return false;
}

// Releases everything a start-up (or the engine's run) created, except the buffer manager: the
// pool handles, every instance of the table and the table, the lexicons and the converter, the
// detection model. Leaves the settings to the next start-up's reset.
void ReleaseEngineObjects() {
    ClearPoolHandles();
    {
        CMutexLock lock(&g_mutex);
        for (int i = 0; g_vecKOVEX && i < g_nCopyMemSize; ++i) {
            if (g_vecKOVEX[i] == g_pKOVEX) g_vecKOVEX[i] = nullptr;
            delete g_vecKOVEX[i];
            g_vecKOVEX[i] = nullptr;
        }
        delete[] g_vecKOVEX;
        g_vecKOVEX = nullptr;
        g_nCopyMemSize = 0;
        delete g_pKOVEX;
        g_pKOVEX = nullptr;
    }
    ReleaseEngineLexicons();
    if (g_nEncodeType == -1) CodeTrans_Destroy();
}

// Special words of the core dictionary: GBK text and the id they fill. The first nine must exist.
struct SpecialWord {
    const char* sWord;
    int* pId;
};

bool LoadSpecialWords() {
    const SpecialWord words[] = {
        {"\xCA\xBC##\xCA\xBC", &gSent_StartID},    // 始##始
        {"\xC4\xA9##\xC4\xA9", &gSent_EndID},      // 末##末
        {"\xCE\xB4##\xB4\xAE", &gUnknown_x_ID},    // 未##串
        {"\xCE\xB4##\xC8\xCB", &gUnknown_nr_ID},   // 未##人
        {"\xCE\xB4##\xB5\xD8", &gUnknown_ns_ID},   // 未##地
        {"\xCE\xB4##\xCD\xC5", &gUnknown_nt_ID},   // 未##团
        {"\xCE\xB4##\xCA\xB1", &gUnknown_t_ID},    // 未##时
        {"\xCE\xB4##\xCA\xFD", &gUnknown_m_ID},    // 未##数
        {"\xCE\xB4##\xD7\xA8", &gUnknown_nz_ID},   // 未##专
        {"\xA1\xB0", &gQuatation_LD_ID},           // “
        {"\xA1\xB1", &gQuatation_RD_ID},           // ”
        {"\xA1\xAE", &gQuatation_LS_ID},           // ‘
        {"\xA1\xAF", &gQuatation_RS_ID},           // ’
        {"\xA1\xAA\xA1\xAA\xA1\xAA", &gPunctation_WP_ID},  // ———
        {"\xD2\xBB", &gOneID},                     // 一
    };
    bool bComplete = true;
    for (size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i) {
        *words[i].pId = g_pCoreDict->Find(words[i].sWord);
        if (i < 9 && *words[i].pId == -1) bComplete = false;
    }
    return bComplete;
}

// True when something lies at sPath: a store that is there must load. A path that cannot be
// looked at for another reason than its absence (no permission, say) counts as there.
bool IsPresent(const tstring& sPath) {
    struct stat st;
    if (stat(sPath.c_str(), &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

// An optional store of the data folder: null and no message when its file is absent (the caller
// says so as it likes); false, with the last error and error line sMessage + path, when the file is
// there but does not load (truncated, cut short of its counts, or not a file at all), which stops
// start-up: a damaged store must not start as if the folder held none.
template <typename T, typename... Args>
bool LoadOptional(std::unique_ptr<T>& pStore, const tstring& sPath, const char* sMessage, Args... args) {
    pStore.reset();
    if (!IsPresent(sPath)) return true;
    pStore.reset(LoadStore<T>(sPath, args...));
    if (pStore) return true;
    return ReportError(sMessage + PathText(sPath), false);
}

// Steps 10-13: the optional dictionaries. An absent one never stops start-up; one whose file is
// there but does not load does (false, message written).
bool LoadOptionalStores(const char* sConfig) {
    if (IsConfigItemOn(sConfig, "UserDict")) {
        const tstring sPath = DataFile("UserDict.pdat");
        const char kMessage[] = "Cannot open user dictionary ";
        std::unique_ptr<CTrie> pTrie;
        if (!LoadOptional(pTrie, sPath, kMessage)) return false;
        if (!pTrie) ReportTolerated(kMessage + PathText(sPath));
        CUserDictWriteLock lock;
        g_pUserDict = pTrie.release();
    }
    if (IsConfigItemOn(sConfig, "FieldDict")) {
        const tstring sDictPath = DataFile("FieldDict.pdat");
        const tstring sPOSPath = DataFile("FieldDict.pos");
        const char kMessage[] = "Cannot open field dictionary ";
        const char kPOSMessage[] = "Cannot open field dictionary POS data ";
        std::unique_ptr<CPDAT> pDict;
        std::unique_ptr<CWordList> pPOS;
        if (!LoadOptional(pDict, sDictPath, kMessage, 0)) return false;
        if (g_bPOSTagger) {
            if (!LoadOptional(pPOS, sPOSPath, kPOSMessage, false, nullptr)) return false;
            // A dictionary without its tag list, or with one shorter than itself (an interrupted
            // copy), would give its words no tag or the wrong one.
            if (pDict && (!pPOS || unsigned(pPOS->GetBound()) < pDict->GetItemCount()))
                return ReportError(kPOSMessage + PathText(sPOSPath), false);
        }
        // Absent: the engine starts without field words until an import brings them.
        if (!pDict) ReportTolerated(kMessage + PathText(sDictPath));
        CUserDictWriteLock lock;
        g_pFieldDict = pDict.release();
        g_pFieldPOS = pPOS.release();
    }
    if (IsConfigItemOn(sConfig, "GranularityContorl")) {
        const tstring sPath = DataFile("GranDict.pdat");
        const char kMessage[] = "Cannot open Granularity dictionary ";
        std::unique_ptr<CPDAT> pDict;
        if (!LoadOptional(pDict, sPath, kMessage, 0)) return false;
        if (!pDict) ReportError(kMessage + PathText(sPath), 0);
        g_pGranDict = pDict.release();
        if (g_bPOSTagger) {
            const tstring sPOSPath = DataFile("GranDict.pos");
            const char kPOSMessage[] = "Cannot open Granularity dictionary POS data ";
            std::unique_ptr<CPOS> pPOS;
            if (!LoadOptional(pPOS, sPOSPath, kPOSMessage)) return false;
            if (!pPOS) ReportError(kPOSMessage + PathText(sPOSPath), 0);
            g_pGranPOS = pPOS.release();
        }
    }
    if (IsConfigItemOn(sConfig, "Sentiment")) {
        const tstring sPath = DataFile("sentiment.pdat");
        const tstring sScorePath = DataFile("sentiment.ung");
        std::unique_ptr<CPDAT> pDict;
        std::unique_ptr<CUnigram> pScore;
        if (!LoadOptional(pDict, sPath, kCannotOpenFile, 0)) return false;
        if (!LoadOptional(pScore, sScorePath, kCannotOpenFile, -1)) return false;
        if (!pDict) ReportError(kCannotOpenFile + PathText(sPath), 0);
        if (!pScore) {
            ReportError(kCannotOpenFile + PathText(sScorePath), 0);
            pDict.reset();  // words without their scores are of no use
        }
        g_pSentiDict = pDict.release();
        g_pSentiScore = pScore.release();
    }
    return true;
}

// Map 0 is the configured tag set; without one (or with a path that is no regular file) it is
// an empty set, whose every name reads "n".
bool LoadTagSetMaps() {
    g_ppPOSmap = new CPOSmap*[kPOSmapCount]();
    if (g_sTagset.empty()) {
        g_ppPOSmap[0] = new CPOSmap();
        WriteLog("No TagSet configured: tag-set map 0 is empty and every tag reads n");
    } else {
        const tstring sPath = DataFile(g_sTagset.c_str());
        if (!IsRegularFile(sPath)) return ReportError(kCannotOpenFile + PathText(sPath), false);
        if (!LoadMandatory(g_ppPOSmap[0], sPath)) return false;
    }
    const tstring sPKUFirst = DataFile("PKU_First.map");
    g_ppPOSmap[3] = LoadStore<CPOSmap>(sPKUFirst);
    if (!g_ppPOSmap[3]) return FailTwoLines(sPKUFirst);
    if (!LoadMandatory(g_ppPOSmap[1], DataFile("KOVEX_First.map"))) return false;
    if (!LoadMandatory(g_ppPOSmap[2], DataFile("PKU.map"))) return false;
    // A map is a text of one name a line, without a count of its own: one cut short loads as a
    // smaller set and would name every tag past its end "n". Each must name every tag of the tag
    // context (loaded before the maps).
    const struct {
        int nMap;
        tstring sPath;
    } maps[] = {{0, g_sTagset.empty() ? tstring() : DataFile(g_sTagset.c_str())},
                {1, DataFile("KOVEX_First.map")},
                {2, DataFile("PKU.map")},
                {3, sPKUFirst}};
    for (const auto& m : maps) {
        if (m.sPath.empty() || g_ppPOSmap[m.nMap]->GetItemCount() >= g_pPOSContext->GetTableLen()) continue;
        return ReportError("Tag-set map names fewer tags than KOVEX.ctx holds " + PathText(m.sPath), false);
    }
    return true;
}

// Step 15: the mandatory stores. False (message written) on the first failure.
bool LoadMandatoryStores() {
    if (!LoadMandatory(g_pCharset, DataFile("charset.type"))) return false;
    if (!LoadMandatory(g_pCoreDict, DataFile("CoreDict.pdat"), 0)) return false;
    if (!LoadSpecialWords()) return ReportError(tstring("The Core Dictionary has been destroyed! "), false);
    const tstring sUnigram = DataFile("CoreDict.unig");
    g_pUnigram = LoadStore<CUnigram>(sUnigram, -1);
    if (!g_pUnigram) return FailTwoLines(sUnigram);
    if (!LoadMandatory(g_pBiDict, DataFile("BiWord.big"), true, 0)) return false;
    if (g_bPOSTagger) {
        if (!LoadMandatory(g_pCorePOS, DataFile("CoreDict.pos"))) return false;
        if (!LoadMandatory(g_pPOSContext, DataFile("KOVEX.ctx"))) return false;
        if (!LoadTagSetMaps()) return false;
    }
    if (g_bNERPerson) {
        if (!LoadMandatory(g_pPersonRole, DataFile("nr.role"))) return false;
        if (!LoadMandatory(g_pPersonContext, DataFile("nr.ctx"))) return false;
        if (!LoadMandatory(g_pPersonFSA, DataFile("nr.fsa"))) return false;
    }
    return true;
}

bool LoadEnglishStores() {
    const tstring sDir = g_sDataPath + "/English/";
    if (!LoadMandatory(g_pEnglishDict, sDir + "English.pdat", 0)) return false;
    if (!LoadMandatory(g_pEnglishWordList, sDir + "English.wordlist", false, nullptr)) return false;
    if (!LoadMandatory(g_pEnglishUnigram, sDir + "English.ung", -1)) return false;
    if (!LoadMandatory(g_pEnglishPOS, sDir + "English.pos")) return false;
    if (!LoadMandatory(g_pEnglishIrre2Reg, sDir + "Irrel2regular.map")) return false;
    if (!LoadMandatory(g_pEngNEDict, sDir + "ne.pdat", 0)) return false;
    return LoadMandatory(g_pEngNEPOS, sDir + "ne.pos");
}

// Steps 2 and 5-19 of a start-up that holds the start claim. 1, or 0 with everything released.
int StartEngine(const char* sInitDirPath, int encode) {
    ResetEngineGlobals();
    g_nEncodeType = encode;
    GetDefaultPath(sInitDirPath);
    g_sDataPath = g_sDefaultDir + "/" + "Data";
    g_sGivenDataPath = (sInitDirPath && *sInitDirPath ? tstring(sInitDirPath) : g_sDefaultDir) + "/" + "Data";

    const tstring sConfigPath = DataFile("Configure.xml");
    char* pConfig = nullptr;
    const unsigned long nConfigLen = ReadFile(sConfigPath.c_str(), &pConfig, 0, 0, true);
    std::unique_ptr<char[]> config(pConfig);
    ApplyLogItem(pConfig, g_sDataPath);
    if (!pConfig || !pConfig[0]) return ReportError("Cannot Open Configure file " + PathText(sConfigPath), 0);
    // The items are found by plain search, which would read a text cut off half way (inside a
    // comment, say) as a configuration without them and start on defaults.
    tstring sWhy;
    if (!IsWellFormedXml(pConfig, nConfigLen, sWhy)) {
        ApplyLogItem(nullptr, g_sDataPath);  // a damaged text chooses no log folder either
        return ReportError("Configure file is not well-formed XML (" + sWhy + ") " + PathText(sConfigPath), 0);
    }
    ApplyEngineItems(pConfig);

    if (encode == -1) {
        const tstring sModel = DataFile("CodeTrans.model");
        if (CodeTrans_Initialize(sModel.c_str()) < 0)
            return ReportError("Fail read encoding recognition file " + PathText(sModel), 0);
    } else if (encode >= 1 && encode <= 4) {
        std::unique_ptr<CCodeTran> pTran(new CCodeTran(g_sDataPath.c_str(), encode));
        if (pTran->GetStatus() != 1) {
            // The converter has written its error line; name the file as the last error too.
            SetLastErrorMessage(PathText(pTran->GetFailedPath()) + " cannot load!");
            return 0;
        }
        g_pCodeTranslator = pTran.release();
    }

    if (!LoadOptionalStores(pConfig)) return 0;
    config.reset();

    if (!LoadMandatoryStores()) return 0;
    {
        // No file, no blacklist; a file that is there must load.
        std::unique_ptr<CPDAT> pBlack;
        if (!LoadOptional(pBlack, DataFile("KeyBlackList.pdat"), kCannotOpenFile, 0)) return 0;
        CUserDictWriteLock lock;
        g_pKeyBlackList = pBlack.release();
    }
    if (!LoadEnglishStores()) return 0;

    std::unique_ptr<CMainSystem> pMain(new CMainSystem());
    if (!pMain->IsReady()) return 0;  // the constructor has written its message
    {
        CMutexLock lock(&g_mutex);
        g_vecKOVEX = new CMainSystem*[5]();
        g_nCopyMemSize = 5;
        g_pKOVEX = pMain.release();
        g_vecKOVEX[0] = g_pKOVEX;
    }
    if (!g_pBufManager) g_pBufManager = new CBufferManager();
    return 1;
}

}  // namespace

int KOVEX_Init(const char* sInitDirPath, int encode, const char* third) {
    (void)third;
    bool bOtherStart = false;
    {
        CMutexLock lock(&g_mutex);
        if (g_bActive) return 1;
        if (g_bInitStart)
            bOtherStart = true;
        else
            g_bInitStart = true;
    }
    if (bOtherStart) {
        ReportTolerated("Other thread is under initialization ");
        return 0;
    }
    int nResult = 0;
    try {
        nResult = StartEngine(sInitDirPath, encode);
    } catch (const std::exception& e) {
        ReportError(tstring("KOVEX_Init failed: ") + e.what(), 0);
        nResult = 0;
    } catch (...) {
        nResult = 0;
    }
    if (nResult == 1) {
        CMutexLock lock(&g_mutex);
        g_bActive = true;
        return 1;
    }
    ReleaseEngineObjects();
    CMutexLock lock(&g_mutex);
    g_bInitStart = false;
    return 0;
}

int KOVEX_Exit() {
    {
        CMutexLock lock(&g_mutex);
        if (!g_bActive) return 0;
        g_bActive = false;
    }
    ReleaseEngineObjects();
    {
        CMutexLock lock(&g_mutex);
        g_bInitStart = false;
    }
    delete g_pBufManager;
    g_pBufManager = nullptr;
    return 1;
}
