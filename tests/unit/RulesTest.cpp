// The rule book against the forms the pass's finders hold of it: the byte
// table and the masks of the gap scans, the ASCII word finder's view of where
// a word ends. Every character of either width, in each route of the pass.
#include "ConvertTestSupport.h"

#include "convert/Rules.h"

namespace {

using namespace convert_test;

// The text behind the next word: a character that may end a sentence
// between two words, in a short ASCII gap, in a long gap of kanji (passed 64
// bytes at a time) and in a stretch of ASCII words (found from masks), with
// the sentence rule of EnglishSentences and without it. Where the rule asks
// what follows, it is asked at the character's place in each text; the
// general steps, which state the rule by themselves, give the same.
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
    // The case of NEXT when `ch` stands in `text` at `at`.
    const auto next = [](const std::string& text, size_t at, const ToolOptions& o) {
        const std::string copy = text + std::string(8, '\0');
        return rules::EndsSentence(rules::CodeAt(copy.c_str() + at), o, copy.c_str() + at) ? std::string("Next")
                                                                                           : std::string("next");
    };
    for (const char* switches : {"/M:S", "/M:S/N"}) {
        const ToolOptions options = Options(switches);
        for (const std::string& ch : characters) {
            if (IsLetterClass(ClassifyChar(ch.c_str())) || ch == "\r" || ch == "\n") continue;
            SCOPED_TRACE(std::string(switches) + " " + ch);
            const std::string shortGap = "END" + ch + " NEXT";
            ASSERT_EQ(Convert(shortGap, options).Text, "End" + ch + " " + next(shortGap, 3, options));
            ASSERT_EQ(ConvertByReference(shortGap, options), Convert(shortGap, options).Text);
            const std::string longGap = "END " + kanji + ch + kanji + " NEXT";
            ASSERT_EQ(Convert(longGap, options).Text,
                      "End " + kanji + ch + kanji + " " + next(longGap, 4 + kanji.size(), options));
            const std::string words = "ONE TWO END" + ch + " NEXT THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN";
            ASSERT_EQ(Convert(words, options).Text,
                      "One two end" + ch + " " + next(words, 11, options) +
                          " three four five six seven eight nine ten eleven");
            // Directly in front of a word: with EnglishSentences no mark ends
            // one there but the ideographic full stop.
            const std::string touching = "ONE TWO END" + ch + "NEXT THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN";
            const std::string out = Convert(touching, options).Text;
            ASSERT_EQ(out.substr(11 + ch.size(), 4), next(touching, 11, options)) << out;
            ASSERT_EQ(ConvertByReference(touching, options), out);
        }
    }
}

// A line break ends a sentence with ConsiderLfAsPunct while quoted lines
// are kept, and with ProcessQuotedLine set it is a blank like any other;
// with EnglishSentences a blank line ends one in any case, in a line start
// of its own, behind a quoted line and among the words of a long line.
TEST(Rules, LineBreaksEndSentencesWithF) {
    const std::string words = " ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE";
    const std::string lower = " one two three four five six seven eight nine ten eleven twelve";
    RunTable({
        {"ONE\nTWO\r\nTHREE\rFOUR", "/M:S/F", "One\nTwo\r\nThree\rFour"},
        {"ONE\nTWO\r\nTHREE\rFOUR", "/M:S", "One\ntwo\r\nthree\rfour"},
        {"ONE\nTWO\r\nTHREE\rFOUR", "/M:S/FL", "One\ntwo\r\nthree\rfour"},
        {"> quoted\nTWO", "/M:S/F", "> quoted\nTwo"},
        {"ONE\nTWO\r\n\r\nTHREE\n \t\x81\x40\nFOUR\r\rFIVE", "/M:S/N",
         "One\ntwo\r\n\r\nThree\n \t\x81\x40\nFour\r\rFive"},
        {"ONE\nTWO\n\nTHREE", "/M:S/NL", "One\ntwo\n\nThree"},
        {"ONE\nTWO\n\nTHREE", "/M:S/NLF", "One\ntwo\n\nThree"},
        {"ONE\n> quoted\n\nTWO\n> q\nTHREE", "/M:S/N", "One\n> quoted\n\nTwo\n> q\nthree"},
        {"ONE" + words + "\n\n" + "TWO" + words, "/M:S/NL", "One" + lower + "\n\n" + "Two" + lower},
        {"ONE" + words + "\n" + "TWO" + words, "/M:S/NL", "One" + lower + "\n" + "two" + lower},
    });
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

// Where the sentence rule is read at compile time: the byte tables of the
// gap scan mark as a sentence end exactly the single bytes the rule names,
// without EnglishSentences and with it (the block finder's forms are swept
// in DerivedFormsTest).
TEST(Rules, GapTableHoldsTheSentenceRule) {
    ToolOptions english{};
    english.EnglishSentences = 1;
    for (unsigned b = 0; b < 0x80; ++b) {
        if (b == '\r' || b == '\n') continue;
        EXPECT_EQ((gap::kBytes.Kind[b] & gap::kPunct) != 0, rules::EndsSentence(b, ToolOptions{})) << b;
        EXPECT_EQ((gap::kEnglishBytes.Kind[b] & gap::kPunct) != 0, rules::EndsSentence(b, english)) << b;
    }
}

}  // namespace
