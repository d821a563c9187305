// The driver's long lines (tools/kovex_long.h): a line read in parts, converted, cut into pieces
// and processed piece by piece gives the bytes that Process gives for the whole line, under GBK,
// the UTF-8 converter and detection, for lines of Chinese, English, a run without sentence end,
// sentence ends before blanks, carriage returns inside the line and lines whose first bytes leave
// the English verdict open.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/CodeTran.h"
#include "MERIDOX/System/MainSystemFixture.h"
#include "kovex_long.h"

namespace {

using enginetest::DataDir;
using kxtest::Gbk;

using enginetest::CorpusParagraphs;

class KovexLongLineTest : public enginetest::EngineTestBase {
protected:
    void TearDown() override {
        g_pCodeTranslator = nullptr;
        enginetest::EngineTestBase::TearDown();
    }

    // One GBK line of several lines joined by carriage returns: Chinese text whose sentence ends
    // are followed by text or blanks, an English text, one that starts with ASCII (its verdict
    // needs the whole line), a run of one character without sentence end, and a short one.
    static std::string MixedLine(const std::vector<std::string>& paras) {
        std::string chinese, dated = "2024-01-01 12:00 ";
        for (size_t i = 0; i < paras.size() && chinese.size() < 40000; ++i) {
            chinese += paras[i];
            if (i % 3 == 1) chinese += "  ";
        }
        for (size_t i = paras.size() / 2; i < paras.size() && dated.size() < 30000; ++i) dated += paras[i] + " ";
        std::string english;
        while (english.size() < 20000)
            english += "The engine cuts English text into tokens, and New York is a place. It has 2 numbers: 1,000 and 3.5. ";
        std::string run;
        for (int i = 0; i < 6000; ++i) run += Gbk("中");
        return "  " + chinese + "\r" + english + "\r\r  " + dated + "\r" + run + "\r" + Gbk("短行。") + "ab  ";
    }

    // How a line goes through LongLine: the caller's text handed over in parts of nPart bytes,
    // cut into pieces of at most nPiece GBK bytes (nMaxPiece where a line has no cut), the
    // encoding detected under -1 on nDetect bytes and the result held in nHold bytes of memory.
    struct Run {
        size_t nPart = 997;
        int nPiece = 2000;
        int nMaxPiece = kovexlong::kMaxPieceBytes;
        size_t nDetect = kovexlong::kDetectBytes;
        size_t nHold = kovexlong::kHoldBytes;
        size_t nFailAfter = SIZE_MAX;  // the read fails once this many bytes were handed over
        kovexlong::LongLine::Status status = kovexlong::LongLine::kOk;
        bool bThrew = false;
        int nDetected = 0;

        std::string Of(const std::string& sText) {
            CMainSystem sys;
            size_t nAt = std::min(nPart, sText.size());
            kovexlong::GBKStream gbk(
                sText.substr(0, nAt),
                [&](std::string& part) {
                    if (nAt >= nFailAfter) throw std::runtime_error("read failed");
                    part = sText.substr(nAt, nPart);
                    nAt += part.size();
                    return !part.empty();
                },
                64, nDetect);
            std::string out;
            kovexlong::LongLine line(sys, 1, gbk,
                                     [&](const char* p, size_t n) {
                                         out.append(p, n);
                                         return true;
                                     },
                                     nPiece, nMaxPiece, nHold);
            try {
                status = line.Run();
            } catch (const std::runtime_error&) {
                bThrew = true;
            }
            nDetected = gbk.Detected();
            return out;
        }
    };

    // The line's result through LongLine, the caller's text handed over in parts of nPart bytes
    // and cut into pieces of at most nPiece GBK bytes.
    static std::string Pieces(const std::string& sText, size_t nPart, int nPiece) {
        Run run;
        run.nPart = nPart;
        run.nPiece = nPiece;
        const std::string out = run.Of(sText);
        EXPECT_EQ(run.status, kovexlong::LongLine::kOk);
        EXPECT_FALSE(run.bThrew);
        return out;
    }

    // Process's result of the whole text, by an instance with the sentence bound and the output
    // runs (bUnlimited: without them, as the engine was before them).
    static std::string Whole(const std::string& sText, bool bUnlimited = false) {
        CMainSystem sys;
        if (bUnlimited) sys.SetLineLimits(INT_MAX, SIZE_MAX);
        const char* p = sys.Process(sText.c_str(), 1, true);
        return p ? p : "<null>";
    }

    static void ExpectSame(const std::string& got, const std::string& want, const std::string& sWhat) {
        if (got == want) return;
        size_t k = 0;
        while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
        ADD_FAILURE() << sWhat << ": the results differ at byte " << k << " of " << want.size() << " (" << got.size()
                      << " in pieces): ..." << want.substr(k > 60 ? k - 60 : 0, 120) << "... became ..."
                      << got.substr(k > 60 ? k - 60 : 0, 120);
    }

    // Pieces of 300, 2000 and 1 MB bytes give the whole line's result; the smallest with the
    // result held in a few kilobytes of memory, the rest in a temporary file.
    void ExpectSameInPieces(const std::string& sText, const std::string& sWhat) {
        const std::string want = Whole(sText);
        ASSERT_GT(want.size(), sText.size() / 2) << sWhat;
        for (int nPiece : {300, 2000, 1 << 20}) {
            Run run;
            run.nPiece = nPiece;
            if (nPiece == 300) run.nHold = 4096;
            const std::string got = run.Of(sText);
            EXPECT_EQ(run.status, kovexlong::LongLine::kOk) << sWhat;
            EXPECT_FALSE(run.bThrew) << sWhat;
            ExpectSame(got, want, sWhat + ", pieces of " + std::to_string(nPiece) + " bytes");
        }
    }
};

TEST_F(KovexLongLineTest, PiecesGiveTheWholeLinesResultUnderEachEncoding) {
    const std::vector<std::string> paras = CorpusParagraphs("1");
    if (paras.empty()) GTEST_SKIP() << "corpus not available";
    const std::string sGBK = MixedLine(paras);

    g_nEncodeType = 0;
    ExpectSameInPieces(sGBK, "GBK");

    std::unique_ptr<CCodeTran> tran(new CCodeTran((DataDir() + "/").c_str(), 1));
    ASSERT_EQ(tran->GetStatus(), 1);
    tstring sUTF8;
    tran->GBKToCode(sGBK.c_str(), sUTF8);
    g_pCodeTranslator = tran.get();
    g_nEncodeType = 1;
    ExpectSameInPieces(sUTF8, "UTF-8 through the converter");
    // A byte-order mark at the line's start only.
    ExpectSameInPieces("\xEF\xBB\xBF" + sUTF8, "UTF-8 after a byte-order mark");

    g_pCodeTranslator = nullptr;
    g_nEncodeType = -1;
    CodeTrans_Initialize((DataDir() + "/CodeTrans.model").c_str());
    ExpectSameInPieces(sUTF8, "UTF-8 detected");
}

// A caller's "^^" is text and a character without a GBK form keeps its place as blanks in the
// pieces as in the whole line, under the UTF-8 converter and under detection: single emoji, runs
// of them cut anywhere by the parts, and a run longer than one mark span holds.
TEST_F(KovexLongLineTest, CallerCaretsAndCharactersWithoutGbkFormInPieces) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // 😀
    std::string s;
    for (int i = 0; i < 300; ++i) {
        s += "\xE6\x88\x91\xE4\xBB\xAC^^\xE4\xBB\x8A\xE5\xA4\xA9^^\xE5\x8E\xBB";  // 我们^^今天^^去
        for (int k = 0; k < i % 4; ++k) s += emoji;
        s += "\xE5\x8C\x97\xE4\xBA\xAC\xE3\x80\x82";  // 北京。
        if (i % 50 == 7) s += "^^ a/-9 ^";
    }
    for (int k = 0; k < 2500; ++k) s += emoji;
    s += "\xE5\xA5\xBD\xE3\x80\x82";  // 好。

    std::unique_ptr<CCodeTran> tran(new CCodeTran((DataDir() + "/").c_str(), 1));
    ASSERT_EQ(tran->GetStatus(), 1);
    g_pCodeTranslator = tran.get();
    g_nEncodeType = 1;
    const std::string whole = Whole(s);
    EXPECT_EQ(whole.find("^^ "), std::string::npos) << "a mark of the conversion reached the result";
    ExpectSameInPieces(s, "carets and emoji through the converter");

    g_pCodeTranslator = nullptr;
    g_nEncodeType = -1;
    CodeTrans_Initialize((DataDir() + "/CodeTrans.model").c_str());
    EXPECT_EQ(Whole(s), whole);
    ExpectSameInPieces(s, "carets and emoji detected");
}

TEST_F(KovexLongLineTest, LinesWithoutCutsAndSentenceEndsBeforeBlanksStayWhole) {
    g_nEncodeType = 0;
    // Sentence ends followed by blanks, by a second sentence end and by nothing else for long:
    // whatever the pieces, the result is the line's.
    std::string s;
    for (int i = 0; i < 400; ++i) s += Gbk(i % 5 == 0 ? "一。。" : "今天天气很好。 ") + (i % 7 == 0 ? "\t" : "");
    ExpectSameInPieces(s, "sentence ends before blanks");
    // An English line of one token is never cut: it is processed whole.
    ExpectSameInPieces(std::string(30000, 'a') + " b", "one English token");
}

// A caller's "^^ ^^" (the shape of a conversion's mark span) is text, and "^^ 😀" (a caret pair,
// a blank, a character without a GBK form) keeps the emoji's place as blanks, in pieces as in the
// whole line, under every converter and under detection.
TEST_F(KovexLongLineTest, CaretPairsShapedLikeMarksUnderEveryCode) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // 😀
    std::string carets, caretEmoji;
    for (int i = 0; i < 1500; ++i) {
        carets += (i % 40 == 39) ? "\xE5\xA5\xBD\xE3\x80\x82" : "^^ ^^";  // 好。
        caretEmoji += (i % 40 == 39) ? "\xE5\xA5\xBD\xE3\x80\x82" : "^^ " + emoji;
    }
    for (int code : {1, 2, 3, 4}) {
        std::unique_ptr<CCodeTran> tran(new CCodeTran((DataDir() + "/").c_str(), code));
        ASSERT_EQ(tran->GetStatus(), 1);
        g_pCodeTranslator = tran.get();
        g_nEncodeType = code;
        ExpectSameInPieces(carets, "\"^^ ^^\" under -e " + std::to_string(code));
        ExpectSameInPieces(caretEmoji, "\"^^ emoji\" under -e " + std::to_string(code));
        g_pCodeTranslator = nullptr;
    }
    g_nEncodeType = -1;
    CodeTrans_Initialize((DataDir() + "/CodeTrans.model").c_str());
    ExpectSameInPieces(carets, "\"^^ ^^\" detected");
    ExpectSameInPieces(caretEmoji, "\"^^ emoji\" detected");
}

// Under -1 a long line is detected on its first nDetect bytes, whatever the parts it is read in;
// when those are all ASCII, on the bytes from its first other byte: ASCII followed by UTF-8
// Chinese reads as UTF-8, as the whole line does.
TEST_F(KovexLongLineTest, DetectionSampleIsFixedAndAsciiDefersIt) {
    g_nEncodeType = -1;
    CodeTrans_Initialize((DataDir() + "/CodeTrans.model").c_str());
    std::string ascii;
    while (ascii.size() < 30000) ascii += "The engine reads ASCII text first, 42 times. ";
    std::string chinese;
    for (int i = 0; i < 4000; ++i) chinese += "\xE4\xBB\x8A\xE5\xA4\xA9\xE5\xBE\x88\xE5\xA5\xBD\xE3\x80\x82";  // 今天很好。
    const std::string line = ascii + chinese;
    const std::string want = Whole(line);
    EXPECT_NE(want.find("\xE4\xBB\x8A\xE5\xA4\xA9/t"), std::string::npos) << "今天 is not read as UTF-8";
    for (size_t nPart : {size_t(997), size_t(4096)}) {
        Run run;
        run.nPart = nPart;
        run.nDetect = 5000;
        ExpectSame(run.Of(line), want, "ASCII then UTF-8 in parts of " + std::to_string(nPart));
        EXPECT_EQ(run.nDetected, CODETRANS_UTF8);
    }
    // An all-ASCII line keeps the ASCII sample's verdict.
    Run run;
    run.nDetect = 5000;
    ExpectSame(run.Of(ascii), Whole(ascii), "an all-ASCII line");
    EXPECT_EQ(run.nDetected, CODETRANS_GBK);
    // A sample that holds GBK decides at once, whatever follows it.
    std::string gbk;
    for (int i = 0; i < 600; ++i) gbk += Gbk("今天很好。");
    Run first;
    first.nDetect = 5000;
    first.Of(gbk + line);
    EXPECT_EQ(first.nDetected, CODETRANS_GBK);
}

// A line with no place to cut it within the largest piece fails, having written nothing, instead
// of growing its piece for ever: Chinese whose every sentence ends in ASCII punctuation, and an
// English line of one token. Within the largest piece they go through whole.
TEST_F(KovexLongLineTest, ALineWithoutACutWithinTheLargestPieceFails) {
    g_nEncodeType = 0;
    std::string chinese;
    while (chinese.size() < 60000) chinese += Gbk("今天天气很好!");
    for (const std::string& line : {chinese, std::string(60000, 'a')}) {
        Run run;
        run.nPiece = 300;
        run.nMaxPiece = 4096;
        EXPECT_EQ(run.Of(line), "");
        EXPECT_EQ(run.status, kovexlong::LongLine::kUncuttable);
        Run wide;
        wide.nPiece = 300;
        wide.nMaxPiece = 80000;
        ExpectSame(wide.Of(line), Whole(line), "an uncuttable line within the largest piece");
        EXPECT_EQ(wide.status, kovexlong::LongLine::kOk);
    }
}

// A read that fails inside a long line leaves nothing of its result written, though pieces of
// it were processed, held in memory or in a temporary file.
TEST_F(KovexLongLineTest, AReadFailingHalfWayWritesNothingOfTheLine) {
    g_nEncodeType = 0;
    std::string line;
    while (line.size() < 200000) line += Gbk("北京今天天气很好。我们去公园散步。");
    for (size_t nHold : {size_t(1000), kovexlong::kHoldBytes}) {
        Run run;
        run.nPiece = 2000;
        run.nHold = nHold;
        run.nFailAfter = 150000;
        EXPECT_EQ(run.Of(line), "");
        EXPECT_TRUE(run.bThrew);
    }
}

TEST_F(KovexLongLineTest, HeldOutDayAsOneLineGivesTheUnlimitedEnginesResult) {
    const std::vector<std::string> paras = CorpusParagraphs("27");
    if (paras.empty()) GTEST_SKIP() << "corpus not available";
    std::string sLine;
    for (const std::string& p : paras) sLine += p;
    g_nEncodeType = 0;
    const std::string want = Whole(sLine, true);
    ASSERT_GT(want.size(), sLine.size());
    EXPECT_TRUE(Pieces(sLine, 65536, 20000) == want);
}

}  // namespace
