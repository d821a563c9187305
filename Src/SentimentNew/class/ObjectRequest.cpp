// Object requests and the result documents they return, written as text (no document tree).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "SentimentNew/class/SentiEngine.h"
#include "SentimentNew/class/SentiString.h"
#include "SentimentNew/class/SentiText.h"
#include "SentimentNew/class/Sentiment.h"
#include "SentimentNew/class/UserWordLedger.h"

namespace {

const char* DeclaredEncoding(SentiEncoding enc) {
    switch (enc) {
        case SentiEncoding::UTF8: return "utf-8";
        case SentiEncoding::BIG5: return "big5";
        default: return "gbk";
    }
}

// The XML declaration line that opens every result document.
tstring DeclarationLine(SentiEncoding enc) {
    return tstring("<?xml version=\"1.0\" encoding=\"") + DeclaredEncoding(enc) + "\" standalone=\"yes\"?>\n";
}

// A text as the character data of an element, escaped as the tree's writer escapes it: "&", "<"
// and ">" as entities, a C0 control byte other than TAB, LF and CR as a decimal character
// reference ("&#1;"). Sanitized texts hold no such control byte; the rule is kept all the same.
tstring ElementText(const tstring& s) {
    tstring out;
    out.reserve(s.size());
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += "&#" + std::to_string(u) + ";";
        } else {
            out += c;
        }
    }
    return out;
}

// The object-list document, written as the tree would save it (one element a line, TAB indents,
// texts and CDATA sections on their element's line, each clue one CDATA section split at "]]>"),
// without the tree: the marked-up sentences that name an object are kept once each, already in
// their CDATA form, in one chunked text; each result holds the numbers of its sentences; and the
// document is written into one array of its exact length. A sentence's CDATA form is that of the
// whole clue cut at the line feeds around it, which stand alone in every encoding and split no
// "]]>". Not shared between threads.
class ObjectDocumentText {
public:
    static constexpr size_t kNone = size_t(-1);

    ObjectDocumentText(SentiEncoding enc, const CCodeTran* pBig5) : m_enc(enc), m_pBig5(pBig5) {}

    // Keeps a scored sentence's marked-up text and points; returns the sentence's number.
    size_t Keep(const ProcSentResult& r) {
        Clue clue;
        clue.nFrom = m_pool.size();
        clue.bEmpty = r.str.empty();
        clue.pos = r.posPoint;
        clue.neg = r.negPoint;
        const CdataTextWriter::Sink toPool = [this](const char* p, size_t n) { m_pool.Append(p, n); };
        CdataTextWriter writer(m_enc, m_pBig5, toPool);
        writer.Feed(r.str);
        writer.Finish();
        clue.nLen = m_pool.size() - clue.nFrom;
        m_clues.push_back(clue);
        return m_clues.size() - 1;
    }

    // Adds the "result" of an object word that the title (nTitle, a kept sentence, or kNone)
    // or kept sentences (pSentences, in order; may be null) hold; raises nHitCount once for each.
    void AddResult(const tstring& sWord, size_t nTitle, const std::vector<size_t>* pSentences, int& nHitCount) {
        Result result;
        result.nTitle = nTitle;
        result.pSentences = pSentences;
        double dPos = 0.0, dNeg = 0.0;
        if (nTitle != kNone) {
            dPos = SumPoints(dPos, m_clues[nTitle].pos);
            dNeg = SumPoints(dNeg, m_clues[nTitle].neg);
            ++nHitCount;
        }
        if (pSentences) {
            for (size_t n : *pSentences) {
                dPos = SumPoints(dPos, m_clues[n].pos);
                dNeg = SumPoints(dNeg, m_clues[n].neg);
            }
            ++nHitCount;
        }
        result.sHead = "\t<result>\n\t\t<object>" + ElementText(SanitizeDocumentText(sWord, m_enc, m_pBig5)) +
                       "</object>\n\t\t<polarity>" + FormatPoint(dNeg + dPos) + "</polarity>\n\t\t<positivepoint>" +
                       FormatPoint(dPos) + "</positivepoint>\n\t\t<negativepoint>" + FormatPoint(dNeg) +
                       "</negativepoint>\n\t\t<sentenceclue>\n";
        m_results.push_back(std::move(result));
    }

    // The document in the working encoding, as one new[] array with its NUL.
    std::unique_ptr<char[]> Write() const {
        // One walk measures the document, a second writes it: the two cannot disagree.
        size_t nTotal = 0;
        Emit([&nTotal](const char*, size_t n) { nTotal += n; }, [&nTotal](const Clue& c) { nTotal += c.nLen; });
        std::unique_ptr<char[]> doc(new char[nTotal + 1]);
        char* p = doc.get();
        Emit(
            [&p](const char* s, size_t n) {
                memcpy(p, s, n);
                p += n;
            },
            [this, &p](const Clue& c) {
                m_pool.CopyOut(c.nFrom, c.nLen, p);
                p += c.nLen;
            });
        *p = '\0';
        return doc;
    }

private:
    static constexpr char kEmptyRoot[] = "<QVSentiment-Result />\n";
    static constexpr char kRootOpen[] = "<QVSentiment-Result>\n";
    static constexpr char kRootClose[] = "</QVSentiment-Result>\n";
    static constexpr char kTitleOpen[] = "\t\t\t<titlesentenceclue><![CDATA[";
    static constexpr char kTitleClose[] = "]]></titlesentenceclue>\n";
    static constexpr char kContentOpen[] = "\t\t\t<contentsentenceclue><![CDATA[\n";
    static constexpr char kContentClose[] = "]]></contentsentenceclue>\n";
    static constexpr char kResultClose[] = "\t\t</sentenceclue>\n\t</result>\n";

    // Hands the document to put (bytes) and putClue (a kept sentence's CDATA form), in order.
    template <typename Put, typename PutClue>
    void Emit(const Put& put, const PutClue& putClue) const {
        const auto putText = [&put](const auto& sLiteral) { put(sLiteral, sizeof(sLiteral) - 1); };
        const tstring sDecl = DeclarationLine(m_enc);
        put(sDecl.data(), sDecl.size());
        if (m_results.empty()) {
            putText(kEmptyRoot);
            return;
        }
        putText(kRootOpen);
        for (const Result& r : m_results) {
            put(r.sHead.data(), r.sHead.size());
            if (r.nTitle != kNone) {
                const Clue& c = m_clues[r.nTitle];
                putText(kTitleOpen);
                if (!c.bEmpty) {
                    putText("\n");
                    putClue(c);
                    putText("\n");
                }
                putText(kTitleClose);
            }
            if (r.pSentences) {
                putText(kContentOpen);
                for (size_t n : *r.pSentences) {
                    putClue(m_clues[n]);
                    putText("\n");
                }
                putText(kContentClose);
            }
            putText(kResultClose);
        }
        putText(kRootClose);
    }

    struct Clue {
        size_t nFrom = 0, nLen = 0;  // its CDATA form in m_pool
        bool bEmpty = true;          // the marked-up text is empty (a title clue is then empty)
        double pos = 0.0, neg = 0.0;
    };
    struct Result {
        tstring sHead;  // from "<result>" to "<sentenceclue>"
        size_t nTitle = kNone;
        const std::vector<size_t>* pSentences = nullptr;
    };

    const SentiEncoding m_enc;
    const CCodeTran* const m_pBig5;
    ChunkedText m_pool;
    std::vector<Clue> m_clues;
    std::vector<Result> m_results;
};

std::unique_ptr<char[]> EmptyText() {
    std::unique_ptr<char[]> text(new char[1]);
    text[0] = '\0';
    return text;
}

}  // namespace

tstring Sentiment::GetMultiObjectResult(const tstring& sTitle, const tstring& sContent,
                                        const std::vector<tstring>& sObjects, int& nHitCount) {
    return tstring(ObjectDocument(sTitle, sContent, sObjects, nHitCount).get());
}

std::unique_ptr<char[]> Sentiment::ObjectDocument(const tstring& sTitle, std::string_view sContent,
                                                  const std::vector<tstring>& sObjects, int& nHitCount) {
    UserWordLedger ledger(*m_engine);
    return ObjectListResult(ledger, sTitle, sContent, sObjects, nHitCount);
}

std::unique_ptr<char[]> Sentiment::ObjectListResult(UserWordLedger& ledger, const tstring& sTitle,
                                                    std::string_view sContent, const std::vector<tstring>& sObjects,
                                                    int& nHitCount) {
    nHitCount = 0;
    const SentiEncoding enc = SentiWorkingEncoding(m_encode);

    std::vector<tstring> objects;
    for (const tstring& raw : sObjects) {
        tstring word;
        if (CleanRequestWord(raw, word)) objects.push_back(std::move(word));
    }
    for (const tstring& word : objects) ledger.Add(word, m_objectName);

    // Objects are keyed by the ASCII-folded word, as the user dictionary matches it. Only the
    // sentences that hold an object are kept, once each, however many objects they hold.
    ObjectDocumentText text(enc, m_big5Converter);
    std::set<tstring> titleKeys;
    size_t nTitle = ObjectDocumentText::kNone;
    std::map<tstring, std::vector<size_t>> objectWithSentences;
    // An object word inside a word or phrase of the lexicon is met there too.
    const RequestObjects inUnits(objects, enc);
    {
        const ProcSentResult title = ProcessSentence(sTitle, false, &inUnits);
        for (const tstring& object : title.objects) titleKeys.insert(FoldAscii(object, enc));
        if (!titleKeys.empty()) nTitle = text.Keep(title);
    }
    // Sentence by sentence as the content is cut.
    ForEachContentSentence(sContent, [&](const tstring& sentence) {
        const ProcSentResult result = ProcessSentence(sentence, false, &inUnits);
        // Once per object, however many spellings of it ("Apple", "apple") the sentence holds.
        std::set<tstring> keys;
        for (const tstring& object : result.objects) keys.insert(FoldAscii(object, enc));
        if (keys.empty()) return;
        const size_t n = text.Keep(result);
        for (const tstring& key : keys) objectWithSentences[key].push_back(n);
    });

    for (const tstring& word : objects) {
        ledger.PutBack(word);
        const tstring key = FoldAscii(word, enc);
        const bool bTitle = titleKeys.count(key) != 0;
        const auto contentHit = objectWithSentences.find(key);
        if (!bTitle && contentHit == objectWithSentences.end()) continue;
        text.AddResult(word, bTitle ? nTitle : ObjectDocumentText::kNone,
                       contentHit == objectWithSentences.end() ? nullptr : &contentHit->second, nHitCount);
    }
    return text.Write();
}

tstring Sentiment::GetMultiObjectResult(const tstring& sTitle, const tstring& sContent, const tstring& sObjectRuleFile,
                                        bool* pbRead, size_t* pnObjects) {
    return tstring(ObjectDocument(sTitle, sContent, sObjectRuleFile, pbRead, pnObjects).get());
}

std::unique_ptr<char[]> Sentiment::ObjectDocument(const tstring& sTitle, std::string_view sContent,
                                                  const tstring& sObjectRuleFile, bool* pbRead, size_t* pnObjects) {
    Config config = ReadConfig(sObjectRuleFile, pbRead);
    if (m_encode == -1) {
        // Under automatic detection the analyser works in UTF-8: the document's words are too.
        config.wordset.value = DetectedToUtf8(config.wordset.value);
        config.remove.removeSentence = DetectedToUtf8(config.remove.removeSentence);
        config.remove.removeWord = DetectedToUtf8(config.remove.removeWord);
        for (auto& category : config.eventcategory) category.second.brandword = DetectedToUtf8(category.second.brandword);
    }
    UserWordLedger ledger(*m_engine);

    const std::vector<tstring> negations = CleanWordList(config.wordset.value);
    for (const tstring& word : negations) ledger.Add(word, m_negationName);
    const std::vector<tstring> removeSentences = CleanWordList(config.remove.removeSentence);
    for (const tstring& word : removeSentences) ledger.Add(word, m_removeSentenceName);
    const std::vector<tstring> removeWords = CleanWordList(config.remove.removeWord);
    for (const tstring& word : removeWords) ledger.Add(word, "");

    std::vector<tstring> objects;
    for (const auto& category : config.eventcategory) {
        for (tstring& word : CleanWordList(category.second.brandword)) objects.push_back(std::move(word));
    }
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    if (pnObjects) *pnObjects = objects.size();

    int nHitCount = 0;
    std::unique_ptr<char[]> result = ObjectListResult(ledger, sTitle, sContent, objects, nHitCount);
    if (nHitCount == 0) result = EmptyText();

    // Every list is put back before the one save: a save between two lists would write the
    // dictionary with the other lists' words still in it, so every request would rewrite the file
    // (and fail on a read-only data folder). Saved after all of them, a dictionary the request
    // found unchanged is not written at all.
    DelUsrWord(ledger, negations, false);
    DelUsrWord(ledger, removeSentences, false);
    DelUsrWord(ledger, removeWords, true);
    return result;
}

// The single-text document is written as text, not built as a tree: its clue can be as long as
// the caller's text, and a tree and its saved copy would hold it twice more. The bytes are those
// the tree would save to (declaration, indents of one TAB, the clue as one CDATA section split at
// each "]]>").
const char kSentenceDocumentTail[] = "]]></contentsentenceclue>\n\t</result>\n</QVSentiment-Result>\n";

tstring SentenceDocumentHead(SentiEncoding enc, double pos, double neg) {
    return DeclarationLine(enc) + "<QVSentiment-Result>\n\t<result>\n\t\t<polarity>" + FormatPoint(neg + pos) +
           "</polarity>\n\t\t<positivepoint>" + FormatPoint(pos) + "</positivepoint>\n\t\t<negativepoint>" +
           FormatPoint(neg) + "</negativepoint>\n\t\t<contentsentenceclue><![CDATA[";
}

ProcSentResult Sentiment::ScoreToDocumentText(const char* sSentence, ChunkedText& content) const {
    const CdataTextWriter::Sink toContent = [&content](const char* p, size_t n) { content.Append(p, n); };
    CdataTextWriter writer(SentiWorkingEncoding(m_encode), m_big5Converter, toContent);
    const ProcSentResult r = ScoreSentenceToSink(sSentence, [&writer](const char* p, size_t n) { writer.Feed(p, n); });
    writer.Finish();
    return r;
}

std::unique_ptr<char[]> Sentiment::SentenceDocument(const char* sSentence) const {
    ChunkedText content;
    const ProcSentResult r = ScoreToDocumentText(sSentence, content);
    const tstring head = SentenceDocumentHead(SentiWorkingEncoding(m_encode), r.posPoint, r.negPoint);
    const size_t nTail = sizeof(kSentenceDocumentTail) - 1;
    const size_t nContent = content.size();
    std::unique_ptr<char[]> doc(new char[head.size() + nContent + nTail + 1]);
    char* p = doc.get();
    memcpy(p, head.data(), head.size());
    p += head.size();
    content.MoveTo(p);
    p += nContent;
    memcpy(p, kSentenceDocumentTail, nTail + 1);
    return doc;
}

tstring Sentiment::GetSentenceResult(const tstring& sSentence) const {
    return tstring(SentenceDocument(sSentence.c_str()).get());
}

int Sentiment::DelUsrWord(UserWordLedger& ledger, const std::vector<tstring>& sWords, bool bSaveDict) {
    bool bFailed = false;
    for (const tstring& word : sWords) {
        if (ledger.PutBack(word) < 0) bFailed = true;
    }
    if (bSaveDict && m_engine->SaveUserDict() != 1) bFailed = true;
    return bFailed ? -1 : int(sWords.size());
}

int Sentiment::DelUsrWord(const tstring& sWord, bool bSaveDict) {
    // Deleted, not taken back: the word keeps its count and tag, as a deletion leaves them.
    SentiUserWordState state;
    if (m_engine->GetUserWordState(sWord, state) < 0) return -1;
    state.bPresent = false;
    const int nResult = m_engine->RestoreUserWord(sWord, state);
    if (nResult >= 0 && bSaveDict && m_engine->SaveUserDict() != 1) return -1;
    return nResult;
}
