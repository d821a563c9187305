/*
 * Tests for engine configuration: each start-up resets the settings to their defaults, applies the
 * log item, then the engine items from the configuration text, and the tests then read the global
 * settings. They cover defaults for empty, null or item-less text, values compared without case
 * but untrimmed, items found by their first occurrence and exact tag name, first-character
 * handling of FinerSegCombined and the delimiters, and the XML well-formedness check with its
 * messages. TearDown turns logging back on and resets the settings, so no test's values reach the
 * next.
 */
#include "MERIDOX/System/EngineConfig.h"

#include <gtest/gtest.h>

#include "MERIDOX/System/EngineGlobals.h"
#include "Utility/LogFile.h"

namespace {

// One start-up's handling of the configuration text.
void StartWith(const char* sConfig) {
    // The reset comes first so nothing from an earlier start-up survives;
    // RestartDoesNotKeepTheOldTagSet depends on this order.
    ResetEngineSettings();
    ApplyLogItem(sConfig);
    ApplyEngineItems(sConfig);
}

class EngineConfigTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Logging is set back on explicitly as well as reset, so a test that turned it off does
        // not leave it off for the next test.
        g_bLog = true;
        ResetEngineSettings();
    }
};

}  // namespace

TEST_F(EngineConfigTest, NoItemsGiveTheDefaults) {
    // Logging starts off here, so the check below shows that a text without <Log> turns it on
    // rather than finding it already on.
    g_bLog = false;
    StartWith("<Configure><Other>x</Other></Configure>");
    EXPECT_TRUE(g_bLog);
    EXPECT_TRUE(g_bPOSTagger);
    EXPECT_TRUE(g_bNERPerson);
    EXPECT_FALSE(g_bUserDictPrior);
    EXPECT_EQ(g_nGranularity, 0);
    EXPECT_FALSE(g_bFinerSegCombined);
    EXPECT_EQ(g_sPOSDelimiter, "/");
    EXPECT_EQ(g_sWordBoundary, "  ");
    EXPECT_EQ(g_sTagset, "");
    // Each item that is absent reads as off; "GranularityContorl" is the spelling the engine looks
    // for.
    for (const char* item : {"UserDict", "FieldDict", "GranularityContorl", "Sentiment"})
        EXPECT_FALSE(IsConfigItemOn("<Configure/>", item)) << item;
    StartWith("");  // an empty or missing file still leaves logging on
    EXPECT_TRUE(g_bLog);
    // A null text leaves the defaults just as an empty one does.
    StartWith(nullptr);
    EXPECT_TRUE(g_bPOSTagger);
}

TEST_F(EngineConfigTest, ValuesCompareWithoutCaseAndUntrimmed) {
    StartWith("<Log>OFF</Log><Tagger>OFF</Tagger><Person>Off</Person><UserDictPrior>ON</UserDictPrior>"
              "<Granularity>Small</Granularity><TagSet>KOVEX.map</TagSet><WordBoundary> </WordBoundary>");
    EXPECT_FALSE(g_bLog);
    EXPECT_FALSE(g_bPOSTagger);
    EXPECT_FALSE(g_bNERPerson);
    EXPECT_TRUE(g_bUserDictPrior);
    // "Small" matches without case and gives granularity 1; further down, "small " with a trailing
    // blank matches nothing and the granularity stays 0.
    EXPECT_EQ(g_nGranularity, 1);
    EXPECT_EQ(g_sTagset, "KOVEX.map");
    // The boundary is taken as written, a single blank, with no trimming.
    EXPECT_EQ(g_sWordBoundary, " ");
    g_bLog = true;

    StartWith("<Tagger> off</Tagger><Person>no</Person><Granularity>small </Granularity>");
    EXPECT_TRUE(g_bPOSTagger);  // " off" is not "off"
    EXPECT_TRUE(g_bNERPerson);
    EXPECT_EQ(g_nGranularity, 0);

    // The first occurrence counts, commented out or not; <UserDict> is not <UserDictPrior>.
    const char* text = "<!-- <UserDict>on</UserDict> --><UserDict>off</UserDict><UserDictPrior>on</UserDictPrior>"
                       "<FieldDict>On</FieldDict><GranularityControl>on</GranularityControl>";
    // The "on" inside the XML comment is found first, so the later "off" is never read.
    EXPECT_TRUE(IsConfigItemOn(text, "UserDict"));
    EXPECT_TRUE(IsConfigItemOn(text, "FieldDict"));
    EXPECT_FALSE(IsConfigItemOn(text, "GranularityContorl"));  // spelled as the engine reads it
    // A name matches only as the whole tag, so <UserDictPrior> is never read as <UserDict>.
    EXPECT_FALSE(IsConfigItemOn("<UserDictPrior>on</UserDictPrior>", "UserDict"));
}

TEST_F(EngineConfigTest, FinerSegCombinedTestsTheFirstCharacter) {
    // Only the first character decides: "true" and "T" switch it on, "on" starts with 'o' and
    // stays off, and an empty value is off.
    StartWith("<FinerSegCombined>true</FinerSegCombined>");
    EXPECT_TRUE(g_bFinerSegCombined);
    StartWith("<FinerSegCombined>T</FinerSegCombined>");
    EXPECT_TRUE(g_bFinerSegCombined);
    StartWith("<FinerSegCombined>on</FinerSegCombined>");
    EXPECT_FALSE(g_bFinerSegCombined);
    StartWith("<FinerSegCombined></FinerSegCombined>");
    EXPECT_FALSE(g_bFinerSegCombined);
}

TEST_F(EngineConfigTest, RestartDoesNotKeepTheOldTagSet) {
    StartWith("<TagSet>first.map</TagSet><POSDelimiter>#</POSDelimiter><Tagger>off</Tagger>");
    EXPECT_EQ(g_sTagset, "first.map");
    EXPECT_EQ(g_sPOSDelimiter, "#");
    StartWith("<Person>on</Person>");
    EXPECT_EQ(g_sTagset, "");
    EXPECT_EQ(g_sPOSDelimiter, "/");
    EXPECT_TRUE(g_bPOSTagger);
}

TEST_F(EngineConfigTest, DelimitersWriteTheirFirstCharacter) {
    // The boundary holds a two-byte character followed by 'x'; only that first character is
    // written out.
    StartWith("<POSDelimiter></POSDelimiter><WordBoundary>\xA1\xA1x</WordBoundary>");
    EXPECT_EQ(g_sPOSDelimiter, "/");  // an empty delimiter keeps the default, never a NUL
    tstring out = "word";
    AppendFirstChar(out, "");  // an empty text writes nothing
    EXPECT_EQ(out, "word");
    AppendFirstChar(out, g_sWordBoundary);  // a whole GBK character
    EXPECT_EQ(out, "word\xA1\xA1");
    // A lead byte with nothing after it is written as a single byte, with no read past the end of
    // the text.
    AppendFirstChar(out, "\xA1");           // a lone lead byte is one character
    EXPECT_EQ(out, "word\xA1\xA1\xA1");
    AppendFirstChar(out, "/n");
    EXPECT_EQ(out, "word\xA1\xA1\xA1/");
}

// The well-formedness check refuses texts that are not XML, naming the first fault and its line,
// and takes every form a hand-written configuration may use.
TEST_F(EngineConfigTest, WellFormedXmlCheck) {
    const std::string shipped =
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Configure>\n<!-- day files:\n errors and logs -->\n"
        "<Log>on</Log>\n<TagSet>KOVEX.map</TagSet>\n</Configure>\n";
    const std::string good[] = {
        shipped,
        "\xEF\xBB\xBF<Configure/>",
        "<!-- first --><?pi data?>\n<!DOCTYPE Configure [ <!ENTITY x \"y>\"> ]>\n<Configure a='1' b = \"&amp;&#65;&#x41;\">"
        "<![CDATA[ < & ]]>&x;<Log>on</Log><Empty /></Configure>\n<!-- after -->\n",
        "<Configure><WordBoundary>  </WordBoundary><Tag>\xB2\xE2\xCA\xD4</Tag></Configure>",  // 测试 in GBK
    };
    for (const std::string& text : good) {
        // why starts out non-empty to show that a successful check clears it.
        std::string why = "x";
        EXPECT_TRUE(IsWellFormedXml(text.data(), text.size(), why)) << text << ": " << why;
        EXPECT_EQ(why, "");
    }
    const struct {
        std::string text;
        const char* why;
    } bad[] = {
        {shipped.substr(0, shipped.find("errors")), "comment not closed, line 3"},
        {shipped.substr(0, shipped.find("</Configure>")), "element <Configure> not closed, line 7"},
        {"<Configure><Log>on</Tagger></Configure>", "end tag </Tagger> closes <Log>, line 1"},
        {"<Log>on</Log>\n<Tagger>on</Tagger>", "second root element, line 2"},
        {"<Configure>a & b</Configure>", "\"&\" that starts no reference, line 1"},
        {"<Configure>&nbsp;</Configure>", "undeclared entity, line 1"},
        {"<Configure a=1/>", "attribute value not quoted, line 1"},
        {"<Configure a='1' a='2'/>", "attribute repeated, line 1"},
        {"<Configure><!-- a -- b --></Configure>", "\"--\" inside a comment, line 1"},
        {"\n\n<?xml version=\"1.0\"?><Configure/>", "XML declaration not at the start, line 3"},
        {"", "no root element, line 1"},
        {"text <Configure/>", "text outside the root element, line 1"},
        {"<Configure/> tail", "text outside the root element, line 1"},
        {std::string("<Configure>\0</Configure>", 24), "control character, line 1"},
        {"<Configure><![CDATA[ x </Configure>", "CDATA section not closed, line 1"},
        {"<Configure>< Log/></Configure>", "\"<\" that starts no tag, line 1"},
    };
    for (const auto& c : bad) {
        std::string why;
        // Each bad text must fail with exactly the expected message, naming its first fault and
        // the line it is on.
        EXPECT_FALSE(IsWellFormedXml(c.text.data(), c.text.size(), why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
    // Deep nesting is checked without recursion.
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += "<a>";
    for (int i = 0; i < 100000; ++i) nested += "</a>";
    std::string why;
    EXPECT_TRUE(IsWellFormedXml(nested.data(), nested.size(), why)) << why;
}
