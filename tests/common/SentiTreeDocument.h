// The single-text result document built as a pugixml tree from a text's whole marked-up text, the
// form the library's documents are compared with.
#pragma once

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SentimentNew/class/SentiText.h"
#include "SentimentNew/class/Sentiment.h"
#include "SentimentNew/class/UserWordLedger.h"

namespace kxtest {

// Gathers everything pugixml's save writes into the string s, so the document can be returned as
// text; each write appends, so one writer should serve one save.
struct StringXmlWriter : pugi::xml_writer {
    std::string s;
    void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
};

// The document of `text` scored by `senti` (ProcessSentence with the whole text kept), its clue
// sanitized for `enc` into one CDATA node, saved with TAB indents; `declared` names the encoding.
inline std::string TreeDocument(const Sentiment& senti, const std::string& text, SentiEncoding enc,
                                const char* declared) {
    // Passing true keeps the whole marked-up text in r.str, which becomes the single CDATA clue
    // below.
    const ProcSentResult r = senti.ProcessSentence(text, true);
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = declared;
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node result = doc.append_child("QVSentiment-Result").append_child("result");
    // Polarity is the plain sum of negPoint and posPoint as they come, each formatted separately
    // from the other two elements.
    result.append_child("polarity").text().set(FormatPoint(r.negPoint + r.posPoint).c_str());
    result.append_child("positivepoint").text().set(FormatPoint(r.posPoint).c_str());
    result.append_child("negativepoint").text().set(FormatPoint(r.negPoint).c_str());
    result.append_child("contentsentenceclue").append_child(pugi::node_cdata).set_value(
        SanitizeDocumentText(r.str, enc, senti.m_big5Converter).c_str());
    StringXmlWriter w;
    doc.save(w, "\t", pugi::format_indent, pugi::encoding_auto);
    return w.s;
}

// The object-list document (Sentiment::GetMultiObjectResult) built as a pugixml tree: every
// sentence result kept, each clue sanitized as one text into one CDATA node, the tree saved with
// TAB indents. The object words are added to `engine`'s user dictionary for the time of the call.
inline std::string TreeObjectDocument(const Sentiment& senti, SentiEngine& engine, const std::string& sTitle,
                                      const std::string& sContent, const std::vector<std::string>& sObjects,
                                      int& nHitCount) {
    // Reset first so the count covers only this call: one hit for a title match and one for a
    // content match per object, so at most two per result.
    nHitCount = 0;
    const SentiEncoding enc = SentiWorkingEncoding(senti.m_encode);
    std::vector<std::string> objects;
    for (const std::string& raw : sObjects) {
        std::string word;
        // Words that CleanRequestWord rejects never reach the ledger, the units or the document;
        // accepted words keep their request order.
        if (CleanRequestWord(raw, word)) objects.push_back(word);
    }
    // The ledger must hold the words before any ProcessSentence call below, so they are in the
    // user dictionary while the title and content are cut.
    UserWordLedger ledger(engine);
    for (const std::string& word : objects) ledger.Add(word, senti.m_objectName);
    std::map<std::string, ProcSentResult> objectWithTitle;
    std::map<std::string, std::vector<ProcSentResult>> objectWithSentences;
    const RequestObjects inUnits(objects, enc);
    const ProcSentResult title = senti.ProcessSentence(sTitle, false, &inUnits);
    // Keys are ASCII-folded, so "BOOK" and "book" share one entry; the one title result is stored
    // under every object it holds.
    for (const std::string& object : title.objects) objectWithTitle[FoldAscii(object, enc)] = title;
    senti.ForEachContentSentence(sContent, [&](const std::string& sentence) {
        const ProcSentResult result = senti.ProcessSentence(sentence, false, &inUnits);
        // The set keeps a sentence from being stored twice under one key when its object occurs
        // twice or in two spellings that fold alike, so each sentence's points count once per
        // object.
        std::set<std::string> keys;
        for (const std::string& object : result.objects) keys.insert(FoldAscii(object, enc));
        for (const std::string& key : keys) objectWithSentences[key].push_back(result);
    });
    // Any working encoding other than UTF8 or BIG5 is declared as gbk.
    const char* declared = enc == SentiEncoding::UTF8 ? "utf-8" : enc == SentiEncoding::BIG5 ? "big5" : "gbk";
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = declared;
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node root = doc.append_child("QVSentiment-Result");
    // Walks the cleaned request words, not the found keys, so results follow request order, and a
    // repeated request word yields a repeated result.
    for (const std::string& word : objects) {
        const std::string key = FoldAscii(word, enc);
        const auto titleHit = objectWithTitle.find(key);
        const auto contentHit = objectWithSentences.find(key);
        // An object met in neither title nor content gets no result element at all.
        if (titleHit == objectWithTitle.end() && contentHit == objectWithSentences.end()) continue;
        pugi::xml_node result = root.append_child("result");
        result.append_child("object").text().set(SanitizeDocumentText(word, enc, senti.m_big5Converter).c_str());
        // The point nodes are appended now but filled only after both clues are summed, so they
        // stay ahead of sentenceclue in the element order.
        pugi::xml_node polarity = result.append_child("polarity");
        pugi::xml_node positive = result.append_child("positivepoint");
        pugi::xml_node negative = result.append_child("negativepoint");
        pugi::xml_node clue = result.append_child("sentenceclue");
        double dPos = 0.0, dNeg = 0.0;
        if (titleHit != objectWithTitle.end()) {
            const ProcSentResult& r = titleHit->second;
            // An empty title clue stays empty rather than becoming two newlines.
            const std::string text = r.str.empty() ? std::string() : "\n" + r.str + "\n";
            clue.append_child("titlesentenceclue").append_child(pugi::node_cdata).set_value(
                SanitizeDocumentText(text, enc, senti.m_big5Converter).c_str());
            dPos = SumPoints(dPos, r.posPoint);
            dNeg = SumPoints(dNeg, r.negPoint);
            ++nHitCount;
        }
        if (contentHit != objectWithSentences.end()) {
            // Each sentence is followed by a newline after a leading one: sentences "A" and "B"
            // give "\nA\nB\n".
            std::string text = "\n";
            for (const ProcSentResult& r : contentHit->second) {
                text += r.str + "\n";
                dPos = SumPoints(dPos, r.posPoint);
                dNeg = SumPoints(dNeg, r.negPoint);
            }
            clue.append_child("contentsentenceclue").append_child(pugi::node_cdata).set_value(
                SanitizeDocumentText(text, enc, senti.m_big5Converter).c_str());
            ++nHitCount;
        }
        // Title and content points are summed together, so a title worth 2 and content sentences
        // worth 1 and 3 give one positivepoint built from all three.
        polarity.text().set(FormatPoint(dNeg + dPos).c_str());
        positive.text().set(FormatPoint(dPos).c_str());
        negative.text().set(FormatPoint(dNeg).c_str());
    }
    StringXmlWriter w;
    doc.save(w, "\t", pugi::format_indent, pugi::encoding_auto);
    return w.s;
}

}  // namespace kxtest
