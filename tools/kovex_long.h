// The driver's long lines: a line of any length read in parts, converted to GBK, cut into
// pieces and processed through one engine instance, its result equal to the result of the line
// processed whole (CMainSystem::Process) and written once the line is done.
//
// Used by one thread at a time, with an instance that thread has claimed; memory follows a piece,
// not the line.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/CodeTran.h"
#include "MERIDOX/System/EngineGlobals.h"
#include "MERIDOX/System/MainSystem.h"
#include "Utility/GBKChar.h"
#include "Utility/LexiconGlobals.h"

namespace kovexlong {

// The largest piece of a long line handed to the engine (GBK bytes), unless no cut lies within it.
const int kPieceBytes = 1 << 20;
// The largest piece a line without a cut may grow to (1 GiB); a line with no cut within it fails.
const int kMaxPieceBytes = INT_MAX / 2;
// How far before the end of the text read a conversion to GBK is taken as final: more than the
// longest unit of the converter's dictionaries.
const size_t kConvertMargin = 4096;
// Under -1, the bytes a long line's encoding is detected on: its first 1 MiB, or, when all of that
// is ASCII, the 1 MiB from its first byte of 0x80 or more (the line's end may come first).
const size_t kDetectBytes = size_t(1) << 20;
// The result of a long line held in memory; a longer one is held in a temporary file.
const size_t kHoldBytes = size_t(1) << 20;

inline bool IsBreakOrBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A failure of a temporary file ("make", "write", "read"), thrown with errno's reason.
[[noreturn]] inline void TempFileFailure(const char* sWhat) {
    throw std::runtime_error(std::string("cannot ") + sWhat + " a temporary file: " + std::strerror(errno));
}

// A temporary file that is gone once closed.
using TempFile = std::unique_ptr<FILE, int (*)(FILE*)>;

// A new temporary file; throws (TempFileFailure) when none can be made.
inline TempFile NewTempFile() {
    TempFile file(std::tmpfile(), &std::fclose);
    if (!file) TempFileFailure("make");
    return file;
}

// The GBK text of one line given in parts, converted part by part as Process converts the line
// whole (g_nEncodeType and g_pCodeTranslator): a part is converted up to a point where the
// conversion of the whole line would give the same bytes on both sides, and the offsets where the
// conversion opened its mark spans come with it. Under -1 the encoding is detected on a fixed
// sample (kDetectBytes): the line's first bytes, or, when those are all ASCII, the bytes from its
// first non-ASCII byte on; until then the verdict of the ASCII sample stands and only ASCII,
// which every detected encoding but 16-bit Unicode reads as it is, is given on.
class GBKStream {
public:
    // more(part) replaces part with the next bytes of the line; false at the line's end. It may
    // throw; Next passes that on.
    // nMargin: how far before the end of what was read a conversion is taken as final;
    // nDetectBytes: the size of the sample detected under -1.
    GBKStream(std::string sFirst, std::function<bool(std::string&)> more, size_t nMargin = kConvertMargin,
              size_t nDetectBytes = kDetectBytes)
        : m_src(std::move(sFirst)),
          m_more(std::move(more)),
          m_nMargin(nMargin),
          m_nDetectBytes(std::max<size_t>(nDetectBytes, 1)),
          m_bDecided(g_nEncodeType != -1) {}
    // Appends more of the GBK text to sOut (possibly nothing), and to vecMarks the offsets of the
    // conversion's opening marks in it, counted from the start of the line's GBK text; false once
    // all of it was given. Passes on what more throws, and std::bad_alloc.
    bool Next(std::string& sOut, std::deque<uint64_t>& vecMarks) {
        if (m_bDone) return false;
        if (!m_bSrcEnded) {
            if (m_more(m_part)) {
                m_src += m_part;
            } else {
                m_bSrcEnded = true;
            }
        }
        const size_t nBefore = sOut.size();
        if (!m_bDecided) {
            Detect();
            if (!m_bDecided) {
                if (m_bSampled) {
                    // After an all-ASCII sample: the ASCII met since is given on as it is, all
                    // but its last byte, so that the rest never starts with a byte-order mark;
                    // nor is a caller's "^^" split.
                    size_t e = m_nScanned > 0 ? m_nScanned - 1 : 0;
                    while (e > 0 && (m_src[e] == '^' || m_src[e - 1] == '^')) --e;
                    sOut.append(m_src, 0, e);
                    m_src.erase(0, e);
                    m_nScanned -= e;
                    m_nOut += sOut.size() - nBefore;
                }
                return true;
            }
        }
        const size_t nTake = m_bSrcEnded ? m_src.size() : SafeEnd();
        if (nTake > 0) {
            Convert(nTake, sOut, vecMarks);
            m_src.erase(0, nTake);
        }
        m_nOut += sOut.size() - nBefore;
        if (m_bSrcEnded && m_src.empty()) m_bDone = true;
        return true;
    }

    // Whether the text is a conversion in which a caller's "^^" is text, as Process converts
    // it: through a converter of the data folder, or detected as other than GBK.
    bool Converted() const {
        return g_nEncodeType == -1 ? m_nDetected != CODETRANS_GBK : g_pCodeTranslator != nullptr;
    }
    // Under -1 the code detected (that of the ASCII sample while no other byte was met).
    int Detected() const { return m_nDetected; }

private:
    // Under -1: detects the encoding once the sample is read. An all-ASCII sample gives a verdict
    // that stands until a byte of 0x80 or more is met; the sample then starts at that byte.
    void Detect() {
        if (!m_bSampled) {
            if (m_src.size() < m_nDetectBytes && !m_bSrcEnded) return;
            const size_t n = std::min(m_src.size(), m_nDetectBytes);
            m_nDetected = CodeTrans_CodeDetect(m_src.data(), int(n));
            m_bSampled = true;
            if (FirstHigh(n) != std::string::npos) {
                m_bDecided = true;
                return;
            }
        }
        const size_t nHigh = FirstHigh(m_src.size());
        if (nHigh == std::string::npos) {
            if (m_bSrcEnded) m_bDecided = true;  // all of the line is ASCII
            return;
        }
        if (m_src.size() - nHigh < m_nDetectBytes && !m_bSrcEnded) return;
        m_nDetected = CodeTrans_CodeDetect(m_src.data() + nHigh, int(std::min(m_src.size() - nHigh, m_nDetectBytes)));
        m_bDecided = true;
    }
    // The offset of the first byte of 0x80 or more in the first nLimit bytes of m_src (npos:
    // none); m_nScanned bytes are known to be ASCII.
    size_t FirstHigh(size_t nLimit) {
        for (; m_nScanned < nLimit; ++m_nScanned) {
            if (static_cast<unsigned char>(m_src[m_nScanned]) >= 0x80) return m_nScanned;
        }
        return std::string::npos;
    }
    // How many leading bytes of m_src may be converted now.
    size_t SafeEnd() {
        const size_t n = m_src.size();
        if (n <= m_nMargin) return 0;
        if (!MarksUnits()) {
            if (g_nEncodeType != -1) return n;
            if (m_nDetected == CODETRANS_UNICODE) return (n - m_nMargin) & ~size_t(1);
            size_t e = n - m_nMargin;  // a UTF-8 character is never cut
            while (e > 0 && (static_cast<unsigned char>(m_src[e]) & 0xC0) == 0x80) --e;
            return e;
        }
        // The conversion cuts its units by maximum matching (character by character for detected
        // UTF-8): a unit boundary well before the end of what was read is one of the whole line
        // too. It is taken outside the conversion's mark spans (a run of characters without a GBK
        // form is one span, or several of kMarkSpanBlanks, which the line's conversion would
        // write alike), and where no byte-order mark follows (the converter skips one only at
        // the start of a text).
        TrialConversion(true);
        for (size_t g = m_spans.size(); g-- > 1;) {
            const size_t e = size_t(m_spans[g].nFrom);
            if (e + m_nMargin > n || size_t(m_spans[g - 1].nTo) > e || e == 0) continue;
            if (m_src[e] == '^' || m_src[e - 1] == '^') continue;
            if (m_src.compare(e, 3, "\xEF\xBB\xBF") == 0) continue;
            const auto after = std::lower_bound(m_marks.begin(), m_marks.end(), int(g));
            if (after != m_marks.begin() && g < CCodeTran::MarkedSpanEnd(m_trial.c_str(), size_t(*(after - 1))))
                continue;
            m_nTrialGBK = g;
            return e;
        }
        return 0;
    }
    // Whether the conversion goes unit by unit and marks the units without a GBK form, as
    // Process converts the text: through a converter of the data folder, or detected UTF-8.
    bool MarksUnits() const {
        return g_nEncodeType == -1 ? m_nDetected == CODETRANS_UTF8 : g_pCodeTranslator != nullptr;
    }
    // m_src converted into m_trial (MarksUnits), with the offsets of the conversion's opening
    // marks and, with bSpans, the source span of each byte.
    void TrialConversion(bool bSpans) {
        std::vector<CCodeTran::SourceSpan>* pSpans = bSpans ? &m_spans : nullptr;
        if (g_nEncodeType == -1)
            CCodeTran::UTF8ToGBKMarked(m_src.c_str(), m_trial, pSpans, &m_marks);
        else
            g_pCodeTranslator->CodeToGBK(m_src.c_str(), m_trial, pSpans, &m_marks);
    }
    void Convert(size_t nTake, std::string& sOut, std::deque<uint64_t>& vecMarks) {
        if (MarksUnits()) {
            size_t nGBK = m_nTrialGBK;
            if (nTake == m_src.size()) {
                TrialConversion(false);
                nGBK = m_trial.size();
            }
            for (const int nAt : m_marks) {
                if (size_t(nAt) < nGBK) vecMarks.push_back(m_nOut + uint64_t(nAt));
            }
            sOut.append(m_trial, 0, nGBK);  // SafeEnd's conversion up to its cut, or all of it
        } else if (g_nEncodeType == -1) {
            if (m_nDetected != CODETRANS_GBK && m_nDetected != CODETRANS_BIG5 && m_nDetected != CODETRANS_UNICODE)
                return;  // a text not detected is converted to nothing
            std::vector<char> buf(nTake + 2);
            int nDest = 0;
            CodeTrans_ToAnsi(m_nDetected, m_src.data(), int(nTake), buf.data(), nDest);
            sOut.append(buf.data());
        } else {
            sOut.append(m_src, 0, nTake);
        }
    }

    std::string m_src;   // the part of the line read and not yet converted
    std::string m_part;
    std::function<bool(std::string&)> m_more;
    const size_t m_nMargin;
    const size_t m_nDetectBytes;
    bool m_bSrcEnded = false, m_bDone = false;
    bool m_bDecided;           // the encoding is known (always, unless under -1)
    bool m_bSampled = false;   // under -1 the first sample was all ASCII: m_nDetected is its verdict
    size_t m_nScanned = 0;     // the leading bytes of m_src known to be ASCII (under -1, undecided)
    int m_nDetected = CODETRANS_GBK;
    uint64_t m_nOut = 0;       // GBK bytes given so far
    tstring m_trial;  // the conversion SafeEnd made, m_nTrialGBK bytes of it before its cut
    size_t m_nTrialGBK = 0;
    std::vector<CCodeTran::SourceSpan> m_spans;
    std::vector<int> m_marks;  // offsets in m_trial of the converter's opening marks
};

// One line of any length through a claimed engine instance, its result written once all of it
// is done (write(text) false: a write error, errno set), so that a failure half way writes
// nothing of it: until then the result is held, in memory up to kHoldBytes, else in a
// temporary file. Process's long-text loop is followed: lines between CR or LF bytes (white space
// between them skipped), each cut into pieces where the engine says the pieces' results joined
// are the line's (CMainSystem::PieceEnd, or EnglishPieceEnd for a line judged English), with the
// marks the conversion recorded, each line break written as Process writes it. Whether a line is
// English is judged on the whole of it: when its first two bytes do not decide, a line that goes
// past the first piece is first copied into a temporary file (the offsets of its conversion's
// marks, if any, are held in memory). Memory follows a piece (kPieceBytes, more only where a line
// has no cut within it, up to nMaxPieceBytes), not the line.
class LongLine {
public:
    enum Status { kOk, kEngine, kWrite, kUncuttable };
    // nPieceBytes: the largest piece handed to the engine (GBK bytes); nMaxPieceBytes: the
    // largest piece a line without a cut may grow to; nHoldBytes: the result held in memory.
    LongLine(CMainSystem& sys, int nTag, GBKStream& gbk, std::function<bool(const char*, size_t)> write,
             int nPieceBytes = kPieceBytes, int nMaxPieceBytes = kMaxPieceBytes, size_t nHoldBytes = kHoldBytes)
        : m_sys(sys),
          m_nTag(nTag),
          m_gbk(gbk),
          m_write(std::move(write)),
          m_nPieceBytes(nPieceBytes),
          m_nMaxPieceBytes(std::max(nMaxPieceBytes, nPieceBytes)),
          m_nHoldBytes(nHoldBytes) {}

    // kEngine when the engine failed on a piece, kUncuttable when a line holds nMaxPieceBytes
    // without a place to cut it, kWrite on a write error; nothing is written unless kOk or kWrite.
    // May throw (a read of the text, a temporary file, std::bad_alloc); nothing is written then.
    Status Run() {
        for (;;) {
            // White space before a line is skipped.
            for (;;) {
                size_t k = 0;
                while (k < m_pending.size() && IsBreakOrBlank(m_pending[k])) ++k;
                m_pending.erase(0, k);
                m_nPendingAt += k;
                while (!m_pendingMarks.empty() && m_pendingMarks.front() < m_nPendingAt) m_pendingMarks.pop_front();
                if (!m_pending.empty() || !Fill()) break;
            }
            if (m_pending.empty()) return Flush();
            const Status st = RunLine();
            if (st != kOk) return st;
        }
    }

private:
    using Marks = std::deque<uint64_t>;

    // More of the GBK text into m_pending; false at its end.
    bool Fill() {
        while (!m_bEnded) {
            const size_t n = m_pending.size();
            if (!m_gbk.Next(m_pending, m_pendingMarks)) m_bEnded = true;
            if (m_pending.size() > n) return true;
        }
        return false;
    }
    // Moves up to nMax bytes of the current line from m_pending into sOut, and the offsets of
    // the marks among them into marks; false (nothing moved) once the line has ended. m_chBreak
    // is then its line break (0 at the text's end).
    bool PullLine(std::string& sOut, Marks& marks, size_t nMax) {
        if (m_bLineEnded) return false;
        while (m_pending.empty()) {
            if (!Fill()) {
                m_bLineEnded = true;
                m_chBreak = 0;
                return false;
            }
        }
        const size_t n = std::min(nMax, m_pending.size());
        size_t k = 0;
        while (k < n && m_pending[k] != '\r' && m_pending[k] != '\n') ++k;
        sOut.append(m_pending, 0, k);
        if (k < n) {
            m_bLineEnded = true;
            m_chBreak = m_pending[k];
        }
        m_pending.erase(0, k);
        m_nPendingAt += k;
        // A mark before the text still pending is in the text moved, or in white space skipped
        // (which holds none).
        while (!m_pendingMarks.empty() && m_pendingMarks.front() < m_nPendingAt) {
            marks.push_back(m_pendingMarks.front());
            m_pendingMarks.pop_front();
        }
        return k > 0;
    }
    // Holds a piece of the result: in memory while all of it fits in m_nHoldBytes, else in the
    // temporary file, where what memory held goes first.
    void Put(const char* p, size_t n) {
        if (m_held.size() + n <= m_nHoldBytes) {
            m_held.append(p, n);
            return;
        }
        if (!m_spill) {
            m_spill = NewTempFile();
        }
        if (std::fwrite(m_held.data(), 1, m_held.size(), m_spill.get()) != m_held.size() ||
            std::fwrite(p, 1, n, m_spill.get()) != n)
            TempFileFailure("write");
        m_held.clear();
    }
    // Writes the result held.
    Status Flush() {
        if (m_spill) {
            if (std::fflush(m_spill.get()) != 0)
                TempFileFailure("write");
            std::rewind(m_spill.get());
            std::vector<char> buf(64 * 1024);
            size_t got;
            while ((got = std::fread(buf.data(), 1, buf.size(), m_spill.get())) > 0) {
                if (!m_write(buf.data(), got)) return kWrite;
            }
            if (std::ferror(m_spill.get()))
                TempFileFailure("read");
            m_spill.reset();
        }
        if (!m_held.empty() && !m_write(m_held.data(), m_held.size())) return kWrite;
        m_held.clear();
        return kOk;
    }

    // The line at the start of m_pending (no white space before it).
    Status RunLine() {
        m_bLineEnded = false;
        m_chBreak = 0;
        std::string piece;
        Marks marks;  // offsets of the conversion's marks from the piece's on, counted as m_nPendingAt
        uint64_t nPieceAt = m_nPendingAt;
        const size_t nWant = size_t(m_nPieceBytes) + CMainSystem::kPieceLookahead;
        while (piece.size() < nWant && PullLine(piece, marks, nWant - piece.size())) {}
        bool bEnglish;
        TempFile spool(nullptr, &std::fclose);
        if (m_bLineEnded) {
            bEnglish = ::IsEnglishText(piece.c_str());
        } else if (!MayBeEnglishText(static_cast<unsigned char>(piece[0]), static_cast<unsigned char>(piece[1]))) {
            bEnglish = false;
        } else {
            // The verdict samples the whole line: it is copied to a temporary file first.
            spool = NewTempFile();
            size_t nLen = 0;
            do {
                if (std::fwrite(piece.data(), 1, piece.size(), spool.get()) != piece.size())
                    TempFileFailure("write");
                nLen += piece.size();
                piece.clear();
            } while (PullLine(piece, marks, nWant));
            if (std::fflush(spool.get()) != 0)
                TempFileFailure("write");
            const int fd = fileno(spool.get());
            bEnglish = IsEnglishTextOf(nLen, [fd](size_t i) {
                unsigned char c = 0;
                return pread(fd, &c, 1, off_t(i)) == 1 ? c : static_cast<unsigned char>(0);
            });
            std::rewind(spool.get());
        }
        // The pieces: more of the line is taken while the piece is short of a piece and the
        // lookahead PieceEnd needs.
        bool bMore = true;
        auto pull = [&](std::string& s, size_t n) {
            if (!spool) return PullLine(s, marks, n);
            const size_t nOld = s.size();
            s.resize(nOld + n);
            const size_t got = std::fread(&s[nOld], 1, n, spool.get());
            s.resize(nOld + got);
            if (got == 0 && std::ferror(spool.get()))
                TempFileFailure("read");
            return got > 0;
        };
        std::vector<int> vecMarks;  // the marks in the piece, from its start
        int nMax = m_nPieceBytes;
        for (;;) {
            const size_t nFill = size_t(nMax) + CMainSystem::kPieceLookahead;
            while (bMore && piece.size() < nFill) bMore = pull(piece, nFill - piece.size());
            if (piece.empty()) break;
            const std::vector<int>* pMarks = nullptr;
            if (m_gbk.Converted()) {
                vecMarks.clear();
                for (const uint64_t m : marks) {
                    if (m - nPieceAt >= piece.size()) break;
                    vecMarks.push_back(int(m - nPieceAt));
                }
                pMarks = &vecMarks;
            }
            const int nLen = int(piece.size());
            int c = nLen;
            if (bMore || nLen > nMax) {
                c = bEnglish ? CMainSystem::EnglishPieceEnd(piece.c_str(), nLen, nMax, !bMore)
                             : m_sys.PieceEnd(piece.c_str(), nLen, nMax, !bMore, true, pMarks);
                if (c <= 0) {
                    if (bMore) {  // no cut within the piece: a longer one, up to the largest
                        if (nMax >= m_nMaxPieceBytes) return kUncuttable;
                        nMax = int(std::min<int64_t>(2 * int64_t(nMax), m_nMaxPieceBytes));
                        continue;
                    }
                    c = nLen;
                }
            }
            const char chAfter = piece[size_t(c)];
            piece[size_t(c)] = '\0';
            const char* sResult = m_sys.ProcessLinePiece(piece.c_str(), m_nTag, true, bEnglish, pMarks);
            piece[size_t(c)] = chAfter;
            if (!sResult) return kEngine;
            Put(sResult, std::strlen(sResult));
            piece.erase(0, size_t(c));
            nPieceAt += uint64_t(c);
            while (!marks.empty() && marks.front() < nPieceAt) marks.pop_front();
            nMax = m_nPieceBytes;
        }
        if (m_chBreak) {
            const char* sBreak = m_sys.LineBreakText(m_chBreak);
            if (!sBreak) return kEngine;
            Put(sBreak, std::strlen(sBreak));
        }
        return kOk;
    }

    CMainSystem& m_sys;
    const int m_nTag;
    GBKStream& m_gbk;
    std::function<bool(const char*, size_t)> m_write;
    const int m_nPieceBytes;
    const int m_nMaxPieceBytes;
    const size_t m_nHoldBytes;
    std::string m_pending;     // GBK text not yet taken by a line
    uint64_t m_nPendingAt = 0;  // the offset of m_pending in the GBK text
    Marks m_pendingMarks;      // offsets of the conversion's marks in the text not yet taken
    bool m_bEnded = false;     // the GBK text was all given
    bool m_bLineEnded = false;
    char m_chBreak = 0;
    std::string m_held;        // the result held in memory, after the part in m_spill
    TempFile m_spill{nullptr, &std::fclose};
};


}  // namespace kovexlong
