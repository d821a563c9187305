#include <algorithm>
#include <charconv>
#include <cstring>

#include "SentimentNew/class/SentiEngine.h"
#include "SentimentNew/class/SentiString.h"
#include "SentimentNew/class/SentiText.h"
#include "SentimentNew/class/Sentiment.h"

void TaggedTextReader::Feed(const char* p, size_t n) {
    const char* const pEnd = p + n;
    while (p < pEnd) {
        const char* pBlank = static_cast<const char*>(memchr(p, ' ', size_t(pEnd - p)));
        if (!pBlank) {
            m_sToken.append(p, size_t(pEnd - p));  // goes on in the next piece
            return;
        }
        m_sToken.append(p, size_t(pBlank - p));
        Unit();
        p = pBlank + 1;
    }
}

void TaggedTextReader::Unit() {
    if (m_sToken.empty()) return;
    std::vector<tstring> parts = Split(m_sToken, "/", false);
    m_unit.bTagged = parts.size() == 2;
    if (m_unit.bTagged) {
        m_unit.word.swap(parts[0]);
        m_unit.tag.swap(parts[1]);
    } else {
        m_unit.word.swap(m_sToken);  // not "word/tag": kept as it is
        m_unit.tag.clear();
    }
    m_sink(m_unit);
    m_sToken.clear();
}

RequestObjects::RequestObjects(const std::vector<tstring>& words, SentiEncoding enc) : m_enc(enc) {
    for (const tstring& word : words) {
        if (word.empty()) continue;
        tstring folded = FoldAscii(word, enc);
        m_firstByte[static_cast<unsigned char>(folded[0])] = true;
        if (folded.size() >= m_isLength.size()) m_isLength.resize(folded.size() + 1, false);
        m_isLength[folded.size()] = true;
        m_folded.insert(std::move(folded));
    }
}

size_t RequestObjects::MatchAt(std::string_view text, size_t i) const {
    // Most places start no word: a folded byte that begins none ends the search at once.
    const char first = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] + 32) : text[i];
    if (!m_firstByte[static_cast<unsigned char>(first)]) return 0;
    // The text from i folded character by character (only single-byte characters are folded), as
    // far as the longest word reaches. At each character end that is a word's length the prefix
    // is looked up, so a word matches only if it ends on a boundary; the last hit is the longest.
    const size_t longest = m_isLength.size() - 1;
    tstring folded;
    size_t best = 0;
    for (size_t j = i; j < text.size() && folded.size() < longest;) {
        const size_t len = SentiCharLength(m_enc, text, j);
        if (len > text.size() - j) break;  // a character cut off by the end of the text
        if (len == 1) {
            folded += text[j] >= 'A' && text[j] <= 'Z' ? char(text[j] + 32) : text[j];
        } else {
            folded.append(text, j, len);
        }
        j += len;
        if (folded.size() <= longest && m_isLength[folded.size()] && m_folded.count(folded)) best = folded.size();
    }
    return best;
}

bool RequestObjects::FoundIn(std::string_view text) const {
    if (m_folded.empty()) return false;
    for (size_t i = 0; i < text.size(); i += SentiCharLength(m_enc, text, i)) {
        if (MatchAt(text, i)) return true;
    }
    return false;
}

namespace {

// 1 for an ASCII letter, 2 for an ASCII digit, 0 for any other byte.
int AsciiWordClass(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 1;
    return c >= '0' && c <= '9' ? 2 : 0;
}

// Whether the place cuts a run of Latin letters or of digits: "ok" in "book", "15" in "2015"
// ("iPhone" in "iPhone15" and 中国 in 中国队 cut none).
bool CutsAsciiRun(std::string_view text, size_t pos, size_t len) {
    const int first = AsciiWordClass(text[pos]), last = AsciiWordClass(text[pos + len - 1]);
    if (first && pos > 0 && AsciiWordClass(text[pos - 1]) == first) return true;
    return last && pos + len < text.size() && AsciiWordClass(text[pos + len]) == last;
}

}  // namespace

std::vector<RequestObjects::Hit> RequestObjects::Find(std::string_view text, bool bWholeAsciiRuns) const {
    std::vector<Hit> hits;
    if (m_folded.empty()) return hits;
    for (size_t i = 0; i < text.size();) {
        const size_t len = MatchAt(text, i);
        if (len && !(bWholeAsciiRuns && CutsAsciiRun(text, i, len))) {
            hits.push_back(Hit{i, len});
            i += len;
        } else {
            i += SentiCharLength(m_enc, text, i);
        }
    }
    return hits;
}

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A numeric tag starts with a digit, or with "-" and a digit ("+2", ".5" and "-.5" are not).
bool IsNumericTag(const tstring& tag) {
    if (tag.empty()) return false;
    if (IsDigit(tag[0])) return true;
    return tag[0] == '-' && tag.size() > 1 && IsDigit(tag[1]);
}

// A weight as a classic-locale stream writes a double with default flags: at most six significant
// digits, "%g"-style ("2", "-1.5", "0.333333", "-0").
tstring WeightText(double weight) {
    // std::to_chars rather than a stream: a stream would turn a failed allocation into a short text.
    char s[64];
    const std::to_chars_result r = std::to_chars(s, s + sizeof s, weight, std::chars_format::general, 6);
    return tstring(s, r.ptr);
}

// Scores the units of one sentence as they come. Only a unit's tag is read as a weight or a role.
class UnitScorer {
public:
    // With bKeepText the marked-up text goes to pText piece by piece when given, else into the
    // result's `str`.
    // pObjects: the request's object words to meet inside the units of the text, or null.
    UnitScorer(const Sentiment& senti, bool bKeepText, const Sentiment::TextSink* pText = nullptr,
               const RequestObjects* pObjects = nullptr)
        : m_senti(senti), m_enc(SentiWorkingEncoding(senti.m_encode)), m_bKeepText(bKeepText), m_pText(pText),
          m_pObjects(pObjects && !pObjects->empty() ? pObjects : nullptr) {}

    void Unit(const SentiUnit& unit) {
        const tstring& word = unit.word;
        // A negation reaches no further than its clause. Clause punctuation is known by its text:
        // the sentence-end marks and line breaks come without a tag.
        if (m_bNegative && IsClauseMark(word, m_enc)) m_bNegative = false;
        if (!unit.bTagged) {
            Keep(word);
            return;
        }
        const tstring& tag = unit.tag;
        if (IsNumericTag(tag)) {
            double weight = ConvertFromString<double>(tag);
            if (m_bNegative) {
                weight = -weight;
                m_bNegative = false;
            }
            const tstring inner = MeetObjects(word);
            if (weight > 0.0) {
                m_dPosPoint = SumPoints(m_dPosPoint, weight);
                if (m_bKeepText) Keep("<pos value=\"" + WeightText(weight) + "\">" + inner + "</pos>");
            } else {
                m_dNegPoint = SumPoints(m_dNegPoint, weight);
                if (m_bKeepText) Keep("<neg value=\"" + WeightText(weight) + "\">" + inner + "</neg>");
            }
        } else if (tag == m_senti.m_negationName) {
            m_bNegative = true;  // pending until the next weight or the end of the clause
            const tstring inner = MeetObjects(word);
            if (m_bKeepText) Keep("<neg_word>" + inner + "</neg_word>");
        } else if (tag == m_senti.m_removeSentenceName) {
            m_bContainThisSentence = false;  // the unit stays "word/RemSent"
            if (m_bKeepText) Keep(word + "/" + tag);
        } else if (tag == m_senti.m_objectName) {
            m_bContainThisSentence = true;
            m_result.objects.insert(word);
            if (m_bKeepText) Keep("<object>" + word + "</object>");
        } else {
            // A word of the engine's own dictionaries holding an object (中国 in 中国队, 服务 in
            // 服务员) is met too, so that a request finds its object wherever the text holds it.
            // A Latin word is matched whole: "ok" is no object of "book".
            Keep(MeetObjects(word, true));
        }
    }

    ProcSentResult Finish(bool bContainAllSentence) {
        if (!(bContainAllSentence || m_bContainThisSentence)) m_result.str.clear();
        m_result.posPoint = m_dPosPoint;
        m_result.negPoint = m_dNegPoint;
        return std::move(m_result);
    }

private:
    // The request's object words inside a unit: each place found is met (the object
    // joins the result as the text spells it, and the sentence holds an object). Returns the
    // unit's word with the object marks in place, to stand inside the unit's own mark.
    // bWholeAsciiRuns: see RequestObjects::Find.
    tstring MeetObjects(const tstring& word, bool bWholeAsciiRuns = false) {
        if (!m_pObjects) return word;
        const std::vector<RequestObjects::Hit> hits = m_pObjects->Find(word, bWholeAsciiRuns);
        if (hits.empty()) return word;
        m_bContainThisSentence = true;
        tstring marked;
        size_t done = 0;
        for (const RequestObjects::Hit& hit : hits) {
            const tstring object = word.substr(hit.pos, hit.len);
            m_result.objects.insert(object);
            if (!m_bKeepText) continue;
            marked.append(word, done, hit.pos - done);
            marked += "<object>" + object + "</object>";
            done = hit.pos + hit.len;
        }
        marked.append(word, done, tstring::npos);
        return marked;
    }

    void Keep(const tstring& token) {
        if (!m_bKeepText) return;
        if (m_pText) (*m_pText)(token.data(), token.size());
        else m_result.str += token;
    }

    const Sentiment& m_senti;
    const SentiEncoding m_enc;
    const bool m_bKeepText;
    const Sentiment::TextSink* const m_pText;
    const RequestObjects* const m_pObjects;
    ProcSentResult m_result;
    double m_dPosPoint = 0.0, m_dNegPoint = 0.0;
    bool m_bContainThisSentence = false;
    bool m_bNegative = false;
};

}  // namespace

ProcSentResult Sentiment::ProcessSentence(const tstring& sentence, bool bContainAllSentence,
                                          const RequestObjects* pObjects) const {
    if (sentence.empty()) return ProcSentResult();
    UnitScorer scorer(*this, true, nullptr, pObjects);
    m_engine->TagSentenceUnits(sentence.c_str(), [&scorer](const SentiUnit& unit) { scorer.Unit(unit); });
    return scorer.Finish(bContainAllSentence);
}

ProcSentResult Sentiment::SentencePoints(const char* sentence) const {
    if (!sentence || !*sentence) return ProcSentResult();
    UnitScorer scorer(*this, false);
    m_engine->TagSentenceUnits(sentence, [&scorer](const SentiUnit& unit) { scorer.Unit(unit); });
    return scorer.Finish(false);
}

ProcSentResult Sentiment::ScoreSentenceToSink(const char* sentence, const TextSink& text) const {
    if (!sentence || !*sentence) return ProcSentResult();
    UnitScorer scorer(*this, true, &text);
    m_engine->TagSentenceUnits(sentence, [&scorer](const SentiUnit& unit) { scorer.Unit(unit); });
    return scorer.Finish(true);
}

ProcSentResult Sentiment::ScoreTaggedSentence(const tstring& sTagged, bool bContainAllSentence) const {
    UnitScorer scorer(*this, true);
    const SentiUnitSink sink = [&scorer](const SentiUnit& unit) { scorer.Unit(unit); };
    TaggedTextReader reader(sink);
    reader.Feed(sTagged.data(), sTagged.size());
    reader.Finish();
    return scorer.Finish(bContainAllSentence);
}
