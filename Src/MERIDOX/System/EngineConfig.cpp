/*
 * Turns the engine's configuration text into global settings, and checks that a text is
 * well-formed XML. Each item is read through ItemValue, a thin wrapper over GetXMLItemValue.
 * ApplyLogItem sets the log switch and log folder, and ApplyEngineItems sets the tag set, the
 * result-text separators and the analysis switches. IsWellFormedXml runs CXmlScan, a single
 * forward pass over the bytes that builds no tree, stops at the first error and reports its reason
 * and line.
 */
#include "MERIDOX/System/EngineConfig.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "MERIDOX/System/EngineGlobals.h"
#include "Utility/LogFile.h"
#include "Utility/TagValue.h"
#include "Utility/TextScan.h"

namespace {

// The value of an item, or false when the item is absent. A value without its closing tag runs
// to the end of the text.
bool ItemValue(const char* sConfig, const char* sItem, tstring& sValue) {
    sValue.clear();
    if (!sConfig) return false;
    // The buffer holds the whole configuration text plus its terminator, so no item value can be
    // cut short.
    std::vector<char> buf(strlen(sConfig) + 1);
    if (!GetXMLItemValue(sConfig, sItem, buf.data(), buf.size())) return false;
    sValue = buf.data();
    return true;
}

// True only when the item is present and its value matches sWanted under
// textscan::AsciiCaseCompare; an absent item is never equal to anything.
bool ItemEquals(const char* sConfig, const char* sItem, const char* sWanted) {
    tstring v;
    return ItemValue(sConfig, sItem, v) && textscan::AsciiCaseCompare(v.c_str(), sWanted) == 0;
}

}  // namespace

void ApplyLogItem(const char* sConfig, const tstring& sDataPath) {
    // Logging is reset to on at every call, so only an item that is present and reads "off" leaves
    // it off.
    g_bLog = true;
    if (ItemEquals(sConfig, "Log", "off")) g_bLog = false;
    tstring sDir;
    ItemValue(sConfig, "LogPath", sDir);
    // A relative folder is taken under the data path: "logs" with data path "D" becomes "D/logs".
    // An absolute folder, or an empty data path, keeps the folder as written.
    if (!sDir.empty() && sDir[0] != '/' && !sDataPath.empty()) sDir = sDataPath + "/" + sDir;
    if (!SetConfiguredLogPath(sDir.c_str())) {
        // When the folder is refused, the configured path is reset with null, and the refused
        // folder is then named in the log.
        SetConfiguredLogPath(nullptr);
        WriteLog("Cannot write log files in " + sDir);
    }
}

void ApplyEngineItems(const char* sConfig) {
    tstring v;
    // Any value that is present replaces the tag set, even an empty one.
    if (ItemValue(sConfig, "TagSet", v)) g_sTagset = v;
    // An empty delimiter or boundary would put a NUL into every result text: keep the default.
    if (ItemValue(sConfig, "POSDelimiter", v) && !v.empty()) g_sPOSDelimiter = v;
    if (ItemValue(sConfig, "WordBoundary", v) && !v.empty()) g_sWordBoundary = v;
    // These two items can only switch their feature off; any value other than "off" leaves the
    // current setting as it was.
    if (ItemEquals(sConfig, "Person", "off")) g_bNERPerson = false;
    if (ItemEquals(sConfig, "Tagger", "off")) g_bPOSTagger = false;
    // Unlike Person and Tagger, these two are set on every call. An absent item gives false and
    // granularity 0, and only "small" gives granularity 1.
    g_bUserDictPrior = ItemEquals(sConfig, "UserDictPrior", "on");
    g_nGranularity = ItemEquals(sConfig, "Granularity", "small") ? 1 : 0;
    // Only the first letter counts: "True" or "t" turns this on, while "false" or "yes" leave it
    // off.
    g_bFinerSegCombined = ItemValue(sConfig, "FinerSegCombined", v) && (v[0] == 't' || v[0] == 'T');
}

bool IsConfigItemOn(const char* sConfig, const char* sItem) { return ItemEquals(sConfig, sItem, "on"); }

void AppendFirstChar(tstring& sOut, const tstring& sText) {
    if (sText.empty()) return;
    // Two bytes are taken when the first is 0x80 or above and a non-NUL byte follows, so a
    // double-byte character is never split. For example, "/x" appends "/", and a high byte
    // standing alone appends just itself.
    size_t n = ((unsigned char)sText[0] >= 0x80 && sText.size() > 1 && sText[1] != 0) ? 2 : 1;
    sOut.append(sText, 0, n);
}

namespace {

// The well-formedness scan of IsWellFormedXml: one pass over the bytes, open elements on an
// explicit stack so that a deeply nested text cannot exhaust the call stack.
class CXmlScan {
public:
    // A null text is scanned as empty, so it fails with "no root element".
    CXmlScan(const char* p, size_t n) : m_p(p), m_n(p ? n : 0) {}

    bool Run(tstring& sWhy) {
        const bool bOk = Document();
        if (!bOk) {
            size_t nLine = 1;
            for (size_t i = 0; i < m_nFailAt && i < m_n; ++i) nLine += m_p[i] == '\n';
            sWhy = m_sWhy + ", line " + std::to_string(nLine);
        }
        return bOk;
    }

private:
    const char* m_p;
    size_t m_n;
    size_t m_i = 0;
    bool m_bDoctype = false;
    tstring m_sWhy;
    size_t m_nFailAt = 0;

    // Only the first reason and its position are kept. Callers that return through Fail after an
    // inner failure do not overwrite them, so the innermost cause is the one reported.
    bool Fail(const char* sWhy) {
        if (m_sWhy.empty()) {
            m_sWhy = sWhy;
            m_nFailAt = m_i;
        }
        return false;
    }
    bool AtEnd() const { return m_i >= m_n; }
    unsigned char Cur() const { return (unsigned char)m_p[m_i]; }
    bool StartsWith(const char* s) const {
        const size_t k = strlen(s);
        // Every advance of m_i follows a check of the bytes it passes, so m_i never exceeds m_n
        // and this subtraction cannot wrap.
        return m_n - m_i >= k && memcmp(m_p + m_i, s, k) == 0;
    }
    static bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool SkipBlanks() {
        const size_t nStart = m_i;
        while (!AtEnd() && IsBlank(Cur())) ++m_i;
        return m_i > nStart;
    }
    static bool IsNameStart(unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    }
    static bool IsNameChar(unsigned char c) {
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    // A control character other than tab, CR and LF is never XML.
    bool CheckChar() { return Cur() >= 0x20 || IsBlank(Cur()) || Fail("control character"); }
    // Moves past the first sEnd from here, checking the bytes on the way; false when there is none.
    bool SkipTo(const char* sEnd, const char* sWhyOpen) {
        const size_t nStart = m_i;
        while (!AtEnd() && !StartsWith(sEnd)) {
            if (!CheckChar()) return false;
            ++m_i;
        }
        // When the terminator is missing, the position goes back to where the scan began, so the
        // reported line is the one where the unclosed construct starts.
        if (AtEnd()) {
            m_i = nStart;
            return Fail(sWhyOpen);
        }
        m_i += strlen(sEnd);
        return true;
    }
    bool Name(tstring& sName) {
        if (AtEnd() || !IsNameStart(Cur())) return Fail("name expected");
        const size_t nStart = m_i;
        while (!AtEnd() && IsNameChar(Cur())) ++m_i;
        sName.assign(m_p + nStart, m_i - nStart);
        return true;
    }

    // At "<!--": the comment, which holds no "--" before its end.
    bool Comment() {
        const size_t nStart = m_i;
        m_i += 4;
        while (!AtEnd()) {
            if (StartsWith("--")) {
                // A "--" must be followed by '>' to end the comment: "<!-- a -- b -->" fails at
                // the first "--", while "<!---->" is an empty comment.
                if (m_n - m_i >= 3 && m_p[m_i + 2] == '>') {
                    m_i += 3;
                    return true;
                }
                return Fail("\"--\" inside a comment");
            }
            if (!CheckChar()) return false;
            ++m_i;
        }
        m_i = nStart;
        return Fail("comment not closed");
    }
    // At "<?": a processing instruction; the XML declaration only at the very start.
    bool Instruction(bool bAtStart) {
        const size_t nStart = m_i;
        m_i += 2;
        tstring sTarget;
        if (!Name(sTarget)) return false;
        // Only a target of exactly three letters matching "xml" is reserved; "xml-stylesheet" is
        // an ordinary instruction anywhere.
        if (sTarget.size() == 3 && textscan::AsciiCaseCompare(sTarget.c_str(), "xml") == 0 && !bAtStart) {
            m_i = nStart;
            return Fail("XML declaration not at the start");
        }
        // The target must be followed by a blank or by the closing "?>": "<?a?>" passes, "<?a!?>"
        // fails here.
        if (!StartsWith("?>") && !SkipBlanks()) return Fail("blank expected after the instruction's name");
        return SkipTo("?>", "processing instruction not closed");
    }
    // At "<!DOCTYPE": up to its closing ">", past quoted literals, comments and an internal subset.
    bool Doctype() {
        const size_t nStart = m_i;
        // Skips the nine bytes of "<!DOCTYPE"; at least one blank and then a name must follow.
        m_i += 9;
        tstring sName;
        if (!SkipBlanks() || !Name(sName)) return Fail("document type without a name");
        int nDepth = 0;
        while (!AtEnd()) {
            const unsigned char c = Cur();
            // Quoted literals and comments are skipped whole, so a '>' or a bracket inside them
            // neither closes the declaration nor changes the subset depth.
            if (c == '"' || c == '\'') {
                const char sQuote[2] = {char(c), 0};
                ++m_i;
                if (!SkipTo(sQuote, "literal not closed")) return false;
                continue;
            }
            if (StartsWith("<!--")) {
                if (!Comment()) return false;
                continue;
            }
            if (!CheckChar()) return false;
            ++m_i;
            if (c == '[') ++nDepth;
            if (c == ']') --nDepth;
            // A '>' inside the "[...]" internal subset is passed over; only a '>' at depth zero or
            // below ends the declaration.
            if (c == '>' && nDepth <= 0) {
                // From here on any named entity reference is accepted, since the document type may
                // declare it.
                m_bDoctype = true;
                return true;
            }
        }
        m_i = nStart;
        return Fail("document type declaration not closed");
    }
    // At "&": a character number, or a name that is predefined (or may be declared in a document
    // type).
    bool Reference() {
        ++m_i;
        if (StartsWith("#x")) {
            m_i += 2;
            const size_t nStart = m_i;
            while (!AtEnd() && isxdigit(Cur())) ++m_i;
            if (m_i == nStart) return Fail("bad character reference");
        } else if (StartsWith("#")) {
            ++m_i;
            const size_t nStart = m_i;
            while (!AtEnd() && Cur() >= '0' && Cur() <= '9') ++m_i;
            if (m_i == nStart) return Fail("bad character reference");
        } else {
            tstring sName;
            if (AtEnd() || !IsNameStart(Cur())) return Fail("\"&\" that starts no reference");
            // The start byte was checked just above, so this Name call cannot fail.
            Name(sName);
            static const char* const kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
            // Without a document type only the five predefined names pass: "&amp;" is accepted,
            // while "&nbsp;" fails as an undeclared entity.
            bool bKnown = m_bDoctype;
            for (const char* s : kPredefined) bKnown |= sName == s;
            if (!bKnown) return Fail("undeclared entity");
        }
        if (AtEnd() || Cur() != ';') return Fail("reference without \";\"");
        ++m_i;
        return true;
    }
    // At "<" and a name: the start tag with its attributes. bEmpty tells "/>" from ">".
    bool StartTag(tstring& sName, bool& bEmpty) {
        ++m_i;
        if (!Name(sName)) return false;
        std::vector<tstring> vecAttributes;
        for (;;) {
            const bool bBlank = SkipBlanks();
            if (AtEnd()) return Fail("start tag not closed");
            if (StartsWith("/>")) {
                m_i += 2;
                bEmpty = true;
                return true;
            }
            if (Cur() == '>') {
                ++m_i;
                bEmpty = false;
                return true;
            }
            // An attribute must be separated by a blank from the tag name or from the previous
            // value: <a x="1"y="2"> fails here.
            if (!bBlank) return Fail("blank expected between attributes");
            tstring sAttribute;
            if (!Name(sAttribute)) return false;
            // Each new attribute name is compared with every earlier attribute of the same tag.
            for (const tstring& s : vecAttributes)
                if (s == sAttribute) return Fail("attribute repeated");
            vecAttributes.push_back(sAttribute);
            SkipBlanks();
            if (AtEnd() || Cur() != '=') return Fail("\"=\" expected after an attribute name");
            ++m_i;
            SkipBlanks();
            if (AtEnd() || (Cur() != '"' && Cur() != '\'')) return Fail("attribute value not quoted");
            const char cQuote = char(Cur());
            ++m_i;
            while (!AtEnd() && Cur() != (unsigned char)cQuote) {
                if (Cur() == '<') return Fail("\"<\" in an attribute value");
                if (Cur() == '&') {
                    if (!Reference()) return false;
                    continue;
                }
                if (!CheckChar()) return false;
                ++m_i;
            }
            if (AtEnd()) return Fail("attribute value not closed");
            ++m_i;
        }
    }
    // Blanks, comments and processing instructions, as allowed around the root element.
    bool Misc(bool bAfterRoot) {
        // Returns true at the first byte that starts none of these constructs, leaving that byte
        // unread for the caller.
        for (;;) {
            SkipBlanks();
            if (StartsWith("<!--")) {
                if (!Comment()) return false;
            } else if (StartsWith("<?")) {
                if (!Instruction(false)) return false;
            } else if (!bAfterRoot && StartsWith("<!DOCTYPE")) {
                if (m_bDoctype) return Fail("second document type declaration");
                if (!Doctype()) return false;
            } else {
                return true;
            }
        }
    }
    // The root element and everything inside it.
    bool Element() {
        // Open element names, innermost at the back. Document has already checked that the first
        // byte starts a start tag, so the first pass pushes or returns, and every later pass finds
        // vecOpen non-empty when it reads back().
        std::vector<tstring> vecOpen;
        for (;;) {
            if (AtEnd() && vecOpen.empty()) return Fail("no root element");
            if (AtEnd()) return Fail(("element <" + vecOpen.back() + "> not closed").c_str());
            if (StartsWith("</")) {
                m_i += 2;
                tstring sName;
                if (!Name(sName)) return false;
                SkipBlanks();
                if (AtEnd() || Cur() != '>') return Fail("end tag not closed");
                if (sName != vecOpen.back()) return Fail(("end tag </" + sName + "> closes <" + vecOpen.back() + ">").c_str());
                ++m_i;
                vecOpen.pop_back();
                if (vecOpen.empty()) return true;
            } else if (StartsWith("<!--")) {
                if (!Comment()) return false;
            } else if (StartsWith("<![CDATA[")) {
                m_i += 9;
                if (!SkipTo("]]>", "CDATA section not closed")) return false;
            } else if (StartsWith("<?")) {
                if (!Instruction(false)) return false;
            } else if (StartsWith("<")) {
                tstring sName;
                bool bEmpty = false;
                // A '<' followed by '!' or another byte that cannot start a name is rejected here.
                // A '<' that is the last byte reaches StartTag instead and fails there with "name
                // expected".
                if (m_n - m_i > 1 && !IsNameStart((unsigned char)m_p[m_i + 1])) return Fail("\"<\" that starts no tag");
                if (!StartTag(sName, bEmpty)) return false;
                if (!bEmpty) vecOpen.push_back(sName);
                // A root written as an empty element, such as "<root/>", ends the element scan at
                // once.
                if (vecOpen.empty()) return true;
            } else if (Cur() == '&') {
                if (!Reference()) return false;
            } else if (StartsWith("]]>")) {
                return Fail("\"]]>\" in text");
            } else {
                if (vecOpen.empty()) return Fail("text outside the root element");
                if (!CheckChar()) return false;
                ++m_i;
            }
        }
    }
    bool Document() {
        if (StartsWith("\xEF\xBB\xBF")) m_i += 3;  // a UTF-8 byte-order mark
        // The declaration is recognised only as "<?xml" followed by a blank or '?', so
        // "<?xml-stylesheet" is left to Misc as an ordinary instruction.
        if (StartsWith("<?xml") && m_n - m_i > 5 && (IsBlank((unsigned char)m_p[m_i + 5]) || m_p[m_i + 5] == '?')) {
            if (!Instruction(true)) return false;
        }
        if (!Misc(false)) return false;
        if (AtEnd()) return Fail("no root element");
        // The root must start right after the prolog. A '<' not followed by a name-start byte, or
        // any other byte, fails with a reason that tells which case it was.
        if (Cur() != '<' || m_n - m_i < 2 || !IsNameStart((unsigned char)m_p[m_i + 1]))
            return Fail(Cur() == '<' ? "\"<\" that starts no tag" : "text outside the root element");
        if (!Element()) return false;
        if (!Misc(true)) return false;
        // Anything left after the root and its trailing comments and instructions is an error:
        // another '<' is taken as a second root, and other bytes as stray text.
        if (!AtEnd()) return Fail(Cur() == '<' ? "second root element" : "text outside the root element");
        return true;
    }
};

}  // namespace

bool IsWellFormedXml(const char* sText, size_t nLen, tstring& sWhy) {
    sWhy.clear();
    return CXmlScan(sText, nLen).Run(sWhy);
}
