// The rule book against the forms the pass's finders hold of it: the byte
// table and the masks of the gap scans, the ASCII word finder's view of where
// a word ends. Every character of either width, in each route of the pass.
#include "ConvertTestSupport.h"

#include "convert/Rules.h"

namespace {

using namespace convert_test;

// The text behind the next word: a character that may end a sentence
// between two words, in a short ASCII gap, in a long gap of kanji (passed 64
// bytes at a time) and in a stretch of ASCII words (found from masks).
TEST(Rules, EveryCharacterEndsASentenceWhereTheRuleSays) {
    const std::string kanji = [] {
        std::string k;
        for (int i = 0; i < 40; ++i) k += kKanji;
        return k;
    }();
    std::vector<std::string> characters;
    for (int b = 1; b < 0x80; ++b) characters.push_back(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (IsTrailByte(static_cast<unsigned char>(trail)))
                characters.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
    const ToolOptions options = Options("/M:S");
    for (const std::string& ch : characters) {
        if (IsLetterClass(ClassifyChar(ch.c_str())) || ch == "\r" || ch == "\n") continue;
        const bool ends = rules::EndsSentence(rules::CodeAt(ch.c_str()), options);
        const std::string next = ends ? "Next" : "next";
        SCOPED_TRACE(ch);
        ASSERT_EQ(Convert("END" + ch + " NEXT", options).Text, "End" + ch + " " + next);
        ASSERT_EQ(Convert("END " + kanji + ch + kanji + " NEXT", options).Text, "End " + kanji + ch + kanji + " " + next);
        ASSERT_EQ(Convert("ONE TWO END" + ch + " NEXT THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN", options).Text,
                  "One two end" + ch + " " + next + " three four five six seven eight nine ten eleven");
    }
}

// A line break ends a sentence with ConsiderLfAsPunct while quoted lines
// are kept, and with ProcessQuotedLine set it is a blank like any other.
TEST(Rules, LineBreaksEndSentencesWithF) {
    const char* const cases[][3] = {
        {"ONE\nTWO\r\nTHREE\rFOUR", "/M:S/F", "One\nTwo\r\nThree\rFour"},
        {"ONE\nTWO\r\nTHREE\rFOUR", "/M:S", "One\ntwo\r\nthree\rfour"},
        {"ONE\nTWO\r\nTHREE\rFOUR", "/M:S/FL", "One\ntwo\r\nthree\rfour"},
        {"> quoted\nTWO", "/M:S/F", "> quoted\nTwo"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c[0], c[1]), c[2]) << c[1] << " | " << c[0];
}

// The ASCII word finder takes a run of ASCII letters followed by an ASCII
// byte that is no letter for a whole word, unless the byte is an apostrophe
// that may join it: what rules::MeasureWord says for every such byte.
TEST(Rules, AsciiRunsEndWhereTheWordRuleEndsThem) {
    for (const char* switches : {"/M:U", "/M:U/E", "/M:U/ZW", "/M:U/ZE"}) {
        const ToolOptions o = Options(switches);
        for (int b = 1; b < 0x80; ++b) {
            if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') continue;
            std::string text = "abcdefghij";
            text += static_cast<char>(b);
            text += "xyz";
            text += std::string(8, '\0');   // room for the eight-byte reads behind the NUL
            const bool joins = b == '\'' && o.ConsiderQuotationAsEnglishWord;
            const rules::WordExtent extent = rules::MeasureWord(text.c_str(), o);
            EXPECT_EQ(extent.Length, joins ? 14u : 10u) << switches << " byte " << b;
            EXPECT_EQ(extent.AsciiLetters, !joins) << switches << " byte " << b;
        }
    }
}

// Where the sentence rule is read at compile time: the byte table of the gap
// scan marks as a sentence end exactly the single bytes the rule names.
TEST(Rules, GapTableHoldsTheSentenceRule) {
    for (unsigned b = 0; b < 0x80; ++b) {
        if (b == '\r' || b == '\n') continue;
        EXPECT_EQ((gap::kBytes.Kind[b] & gap::kPunct) != 0, rules::EndsSentence(b, ToolOptions{})) << b;
    }
}

}  // namespace
