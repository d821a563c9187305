// The driver's long lines (tools/kovex_long.h) against the engine's whole line: arbitrary bytes,
// repeated into a line of some 20 KB, read in small parts, converted, cut into small pieces and
// processed piece by piece must give the bytes CMainSystem::Process gives for the line whole,
// under every encoding code (GBK, the four converters, detection), when the build's data
// directory is found (the folder holding Data is $KX_DATA_DIR/.., .. or .). Byte 0 chooses the
// code (0, 1, 2, 3, 4, -1), byte 1 the piece and part sizes and the result held in memory; the
// rest, up to its first zero byte and without line feeds, is the unit repeated. Under -1 the
// line is compared only where its fixed sample gets the verdict the whole line gets (and the
// carets of an all-ASCII sample are not in question). Traps on a difference or a failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDataRoot.h"
#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/CodeTran.h"
#include "MERIDOX/API/KOVEX_API.h"
#include "MERIDOX/System/EngineGlobals.h"
#include "MERIDOX/System/MainSystem.h"
#include "Utility/LogFile.h"
#include "kovex_long.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

const int kCodes[6] = {0, 1, 2, 3, 4, -1};
const int kPieces[4] = {150, 300, 700, 2000};
const size_t kParts[4] = {64, 997, 4096, 333};
const size_t kLineBytes = 20000;
const size_t kDetect = 4096;

struct Engine {
    bool bStarted = false;
    std::unique_ptr<CCodeTran> tran[5];
    std::unique_ptr<CMainSystem> whole, pieces;

    Engine() {
        g_bLog = false;
        const std::string r = FuzzDataRoot();
        if (r.empty() || KOVEX_Init(r.c_str(), 0, nullptr) != 1) return;
        const std::string sData = r + "/Data/";
        for (int code = 1; code <= 4; ++code) {
            tran[code].reset(new CCodeTran(sData.c_str(), code));
            if (tran[code]->GetStatus() != 1) return;
        }
        if (CodeTrans_Initialize((sData + "CodeTrans.model").c_str()) != 0) return;
        whole.reset(new CMainSystem);
        pieces.reset(new CMainSystem);
        bStarted = whole->IsReady() && pieces->IsReady();
    }
};

// Sets the encoding code for the time of one input.
struct CodeScope {
    CodeScope(Engine& e, int code) {
        g_nEncodeType = code;
        g_pCodeTranslator = code >= 1 && code <= 4 ? e.tran[code].get() : nullptr;
    }
    ~CodeScope() {
        g_nEncodeType = 0;
        g_pCodeTranslator = nullptr;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine e;
    if (!e.bStarted || size < 3) return 0;
    const int code = kCodes[data[0] % 6];
    const int nPiece = kPieces[data[1] & 3];
    const size_t nPart = kParts[(data[1] >> 2) & 3];
    const size_t nHold = (data[1] & 0x10) ? 1000 : kovexlong::kHoldBytes;

    std::string unit(reinterpret_cast<const char*>(data + 2), size - 2);
    unit.resize(std::strlen(unit.c_str()));
    for (char& c : unit) {
        if (c == '\n') c = ' ';  // the driver's lines hold no line feed
    }
    if (unit.empty()) return 0;
    std::string line;
    while (line.size() < kLineBytes) line += unit;

    CodeScope scope(e, code);
    if (code == -1) {
        const std::string sample = line.substr(0, kDetect);
        bool bAscii = true;
        for (unsigned char c : sample) bAscii = bAscii && c < 0x80;
        if (bAscii && line.find('^') != std::string::npos) return 0;
        size_t nHigh = 0;
        while (nHigh < line.size() && static_cast<unsigned char>(line[nHigh]) < 0x80) ++nHigh;
        const size_t nFrom = bAscii && nHigh < line.size() ? nHigh : 0;
        const int nSample = CodeTrans_CodeDetect(line.data() + nFrom, int(std::min(kDetect, line.size() - nFrom)));
        if (nSample != CodeTrans_CodeDetect(line.data(), int(line.size()))) return 0;
    }

    const char* p = e.whole->Process(line.c_str(), 1, true);
    Check(p != nullptr);
    const std::string want = p;

    size_t nAt = std::min(nPart, line.size());
    kovexlong::GBKStream gbk(
        line.substr(0, nAt),
        [&](std::string& part) {
            part = line.substr(nAt, nPart);
            nAt += part.size();
            return !part.empty();
        },
        64, kDetect);
    std::string got;
    kovexlong::LongLine longLine(*e.pieces, 1, gbk,
                                 [&](const char* s, size_t n) {
                                     got.append(s, n);
                                     return true;
                                 },
                                 nPiece, kovexlong::kMaxPieceBytes, nHold);
    Check(longLine.Run() == kovexlong::LongLine::kOk);
    Check(got == want);
    return 0;
}
