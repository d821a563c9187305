// Allocation failures injected into the exported calls: this test program replaces the global
// operator new, and an armed countdown makes one chosen allocation of a call throw
// std::bad_alloc (every allocation before and after it succeeds). Swept over the allocations of a
// call, whether the engine, the scoring or the document writer meets the failure, a call gives its
// whole result or its refusal with its own reason, never a part of a result.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "FailingNew.h"
#include "SentimentNew/main/STTestDir.h"
#include "Utility/LogCapture.h"
#include "common/TestUtil.h"

namespace {

using sttest::STStarted;

// The number of allocations fn makes.
long CountAllocations(const std::function<void()>& fn) {
    failnew::StartCounting();
    fn();
    return failnew::StopCounting();
}

// The allocations to fail: the first 40 and the last 60 of nTotal (where a result is written and
// handed out), and about 160 spread over the rest.
std::vector<long> Sample(long nTotal) {
    std::vector<long> v;
    for (long k = 1; k <= nTotal; k += k <= 40 || k >= nTotal - 60 ? 1 : std::max(1L, nTotal / 160))
        v.push_back(k);
    return v;
}

size_t OpenDescriptors() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A call's text result, read once no allocation is to fail any more (the call's own failure
// must not fall on the test's copy).
std::string Text(const char* p) {
    failnew::FailAllocation(0);
    return p ? p : "";
}

// Where two texts part: the offset and a few bytes of each from there.
std::string Difference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t from = i > 40 ? i - 40 : 0;
    return "at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" +
           std::to_string(b.size()) + ": [" + a.substr(from, 80) + "] / [" + b.substr(from, 80) + "]";
}

class AllocationFailureTest : public STStarted {
protected:
    void SetUp() override {
        STStarted::SetUp();
        ASSERT_EQ(4,
                  ST_ImportUserDict(m_dir.Put("senti.txt", "满意 2\n失望 -1\n清晰 1\n不 Neg\n").c_str(), 1));
        // Several lines and a run longer than the engine's flush bound: the engine hands the
        // text out in many pieces.
        for (int i = 0; i < 40; ++i) {
            m_text += i % 3 ? "我很满意这款手机，屏幕清晰。" : "价格不满意\n";
            if (i % 13 == 0) {
                for (int j = 0; j < 30; ++j) m_text += "失望的";
            }
        }
    }

    // Sweeps a failure over the allocations of call, which returns its result as text (disarming
    // the failure before it copies anything, see Text); each run
    // must give `whole` or "" with a last error naming sCall. Returns the reasons met.
    std::set<std::string> Sweep(const char* sCall, const std::function<std::string()>& call,
                                const std::function<void()>& afterEach = nullptr) {
        const std::string whole = call();
        EXPECT_FALSE(whole.empty());
        const long nTotal = CountAllocations([&] { call(); });
        std::set<std::string> reasons;
        for (long k : Sample(nTotal)) {
            ST_GetLastErrorMsg();  // registered before the countdown starts
            failnew::FailAllocation(k);
            const std::string got = call();
            failnew::FailAllocation(0);
            const std::string why = ST_GetLastErrorMsg();
            if (got != whole) {
                EXPECT_TRUE(got.empty())
                    << sCall << ": a wrong result at allocation " << k << ": " << Difference(whole, got);
                EXPECT_EQ(0u, why.rfind(std::string(sCall) + " failed: ", 0))
                    << "allocation " << k << ": " << why;
                reasons.insert(why);
            }
            if (afterEach) {
                SCOPED_TRACE("after allocation " + std::to_string(k) + " failed");
                afterEach();
            }
            SetLastErrorMessage("");
        }
        EXPECT_EQ(whole, call()) << sCall << ": the library no longer works after the failures";
        return reasons;
    }

    std::string m_text;
};

// The engine's own buffers and the document writer both meet a failure on the way: the call
// refuses with the reason, and no engine buffer is blamed for what the writer could not get.
TEST_F(AllocationFailureTest, SentencePointRefusesWholeOnAnyFailure) {
    LogCapture logs;
    const std::set<std::string> reasons =
        Sweep("ST_GetSentencePoint", [&] { return Text(ST_GetSentencePoint(m_text.c_str())); });
    EXPECT_TRUE(reasons.count("ST_GetSentencePoint failed: out of memory")) << reasons.size();
    bool bEngineReason = false;
    for (const std::string& r : reasons)
        bEngineReason |= r.find("Out of memory while processing a text") != r.npos;
    EXPECT_TRUE(bEngineReason);
    for (const std::string& line : logs.Errors()) EXPECT_EQ(std::string::npos, line.find("realloc(")) << line;
}

TEST_F(AllocationFailureTest, PointAndObjectRequestsRefuseOnAnyFailure) {
    Sweep("ST_GetSentimentPoint", [&] {
        const double d = ST_GetSentimentPoint(m_text.c_str());
        failnew::FailAllocation(0);
        return d == 0.0 ? std::string() : std::to_string(d);
    });
    Sweep("ST_GetOneObjectResult",
          [&] { return Text(ST_GetOneObjectResult("手机好", m_text.c_str(), "屏幕")); });
    const std::string config = m_dir.Put(
        "c.xml",
        "<QVSentiment-Config><eventcategory><category id=\"1\"><brandword>屏幕|价格</brandword></category>"
        "</eventcategory><wordset><set tag=\"Neg\">没有</set></wordset></QVSentiment-Config>");
    Sweep("ST_GetMultiObjectResult",
          [&] { return Text(ST_GetMultiObjectResult("", m_text.c_str(), config.c_str())); });
}

// A failure anywhere in a ranking, the table's writing included, leaves the folder as it was (no
// temporary file), no descriptor open, and the previous table in place.
TEST_F(AllocationFailureTest, RankingCleansUpOnAnyFailure) {
    const std::string folder = m_dir.Root() + "/rank";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    m_dir.Put("rank/a.txt", m_text);
    m_dir.Put("rank/b.txt", "我很失望");
    m_dir.Put("rank/c.txt", "今天星期三");
    const std::string table = folder + "/SentimentRankResult.xls";
    ASSERT_NE(nullptr, ST_ProcesDir(folder.c_str()));
    const std::string before = kxtest::ReadAll(table);
    const std::vector<std::string> entries = FolderEntries(folder);
    const size_t nDescriptors = OpenDescriptors();
    Sweep(
        "ST_ProcesDir",
        [&] {
            const char* p = ST_ProcesDir(folder.c_str());
            failnew::FailAllocation(0);
            return p ? kxtest::ReadAll(p) : std::string();
        },
        [&] {
            EXPECT_EQ(entries, FolderEntries(folder));
            EXPECT_EQ(nDescriptors, OpenDescriptors());
            EXPECT_EQ(before, kxtest::ReadAll(table));
        });
}

}  // namespace
