// The sentence rules of EnglishSentences, one table per rule: each row a
// text, the position the rule is asked at, and its answer.
#include "convert/SentenceRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct AtCase {
    std::string Text;   // the rule is asked at the first character
    bool Expected;
};

template <typename Rule>
void RunAt(const AtCase* cases, size_t count, Rule rule) {
    for (size_t i = 0; i < count; ++i) {
        const std::string& text = cases[i].Text;
        SCOPED_TRACE(testing::PrintToString(text));
        // An exact-size copy: a read past the NUL shows under ASan.
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        EXPECT_EQ(rule(copy.get()), cases[i].Expected);
    }
}

TEST(SentenceRules, WhichMarkEndsASentence) {
    const AtCase cases[] = {
        // . ? ! end one before a blank, a line break or the end of the text.
        {". next", true}, {"? next", true}, {"! next", true}, {".\tnext", true},
        {".\r\nnext", true}, {".\nnext", true}, {".", true}, {"?", true},
        {".\x81\x40next", true},          // the full-width space
        // A letter, a digit or other ASCII punctuation behind them: none.
        {".txt", false}, {".14", false}, {".org", false}, {"?x", false}, {"!=", false},
        {"..", false}, {".,", false}, {".-", false}, {".:", false},
        // Behind closing marks (see ClosingMarks below), the character after them decides.
        {".\")", true}, {".)\" x", true}, {".)'x", false}, {".\x81\x76\x81\x6A", true},
        // A double-byte character behind: anything but a full-width letter or digit.
        {".\x82\xA0", true},              // あ
        {".\x8A\xBF", true},              // 漢
        {".\x82\x60", false}, {".\x82\x9A", false},   // Ａ ｚ
        {".\x82\x4F", false}, {".\x82\x58", false},   // ０ ９
        {".\x82\x5F", true}, {".\x82\x59", true},     // just outside the digits and letters
        // A lead byte without its trail byte, a half-width katakana: no end.
        {".\x82", false}, {".\xB1", false},
        // 。 ？ ！ end one wherever they stand (Japanese puts no blank behind
        // them); ． unless a full-width letter or digit follows, directly or
        // behind closing marks.
        {"\x81\x42x", true}, {"\x81\x42\x82\x60", true}, {"\x81\x48 x", true}, {"\x81\x49", true},
        {"\x81\x48x", true}, {"\x81\x49x", true}, {"\x81\x48\x82\x60", true}, {"\x81\x49\x82\x4F", true},
        {"\x81\x44 x", true}, {"\x81\x44x", true}, {"\x81\x44" "1", true}, {"\x81\x44\x82\xA0", true},
        {"\x81\x44", true},
        {"\x81\x44\x82\x60", false}, {"\x81\x44\x82\x9A", false}, {"\x81\x44\x82\x4F", false},
        {"\x81\x44)\x82\x60", false}, {"\x81\x44\x81\x76\x82\x81", false}, {"\x81\x44)x", true},
        // The colon and other marks end none.
        {": next", false}, {"\x81\x46 next", false}, {", next", false}, {"; x", false},
        {"\x81\x41 x", false},            // 、
        {"x. y", false},                  // asked at the letter
    };
    RunAt(cases, sizeof cases / sizeof cases[0], sentence::EndsSentenceAt);
}

// Every closing mark is passed over: behind it a blank or the end lets the
// mark end a sentence, a letter of either width does not. Each row needs the
// mark to be a closing one: an ASCII mark that is none stops the end, a
// double-byte one that is none would end the sentence itself.
TEST(SentenceRules, ClosingMarks) {
    const char* const closing[] = {")", "]", "\"", "'", "\x81\x76", "\x81\x78", "\x81\x6A", "\x81\x68",
                                   "\x81\x66"};   // ) ] " ' 」 』 ） ” ’
    std::vector<AtCase> cases;
    for (const char* mark : closing) {
        for (const char* stop : {".", "?", "\x81\x44"}) {
            const std::string m = std::string(stop) + mark;
            cases.push_back({m + " next", true});
            cases.push_back({m + "\r\n", true});
            // An ASCII letter goes on an ASCII token; the full-width stop
            // still ends the sentence in front of it.
            cases.push_back({m + "x", std::string(stop) == "\x81\x44"});
            cases.push_back({m + "\x82\x60", false});   // Ａ
            cases.push_back({m + "\x82\x50", false});   // １
        }
    }
    RunAt(cases.data(), cases.size(), sentence::EndsSentenceAt);
    // Marks that are none: an ASCII one stops the end, a double-byte one (「)
    // is itself what lets the stop end a sentence, the letter behind it aside.
    const AtCase none[] = {{".} x", false}, {".> x", false}, {".\x81\x75x", true}};
    RunAt(none, sizeof none / sizeof none[0], sentence::EndsSentenceAt);
}

TEST(SentenceRules, BlankLines) {
    const AtCase cases[] = {
        {"\n\nx", true}, {"\r\n\r\nx", true}, {"\r\rx", true}, {"\n\r\nx", true},
        {"\r\n  \t\r\nx", true}, {"\n\x81\x40\nx", true},
        {"\r\nx", false}, {"\nx", false}, {"\n  x\n", false}, {"\n", false}, {"\r\n", false},
        {"\n \x81\x41\n", false},        // 、 is no blank
        {"\n\x81", false},                // a lead byte at the end
        {"x\n\n", false},                 // asked at a letter
    };
    RunAt(cases, sizeof cases / sizeof cases[0], sentence::BeginsBlankLine);
}

TEST(SentenceRules, Brackets) {
    const AtCase opening[] = {{"(", true}, {"[", true}, {"\x81\x69", true}, {"\x81\x6D", true},
                              {"{", false}, {"<", false}, {"\x81\x75", false}, {")", false}};
    RunAt(opening, sizeof opening / sizeof opening[0], sentence::IsOpeningBracket);
    const AtCase closing[] = {{")", true}, {"]", true}, {"\x81\x6A", true}, {"\x81\x6E", true},
                              {"}", false}, {"(", false}, {"\x81\x76", false}, {"\"", false}};
    RunAt(closing, sizeof closing / sizeof closing[0], sentence::IsClosingBracket);
}

TEST(SentenceRules, PronounI) {
    struct PronounCase {
        std::string Text;     // the word and what follows it
        uint32_t Length;      // the word's length as measured
        bool AfterOpening;    // an opening bracket in front of the word
        bool Expected;
    } cases[] = {
        {"i am", 1, false, true},
        {"I am", 1, false, true},
        {"\x82\x89 am", 2, false, true},          // ｉ
        {"\x82\x68", 2, false, true},             // Ｉ
        {"i'm fine", 3, false, true},
        {"I'M", 3, false, true},
        {"i've", 4, false, true},
        {"i'LL", 4, false, true},
        {"i'd", 3, false, true},
        {"i\x81\x66m", 4, false, true},           // the full-width apostrophe
        // List marks: a lone i between brackets.
        {"i)", 1, true, false},
        {"i]", 1, true, false},
        {"i\x81\x6A", 1, true, false},
        {"i)", 1, false, true},                   // no bracket in front
        {"i x)", 1, true, true},                  // not directly behind
        {"i'm)", 3, true, true},                  // only a lone i is a list mark
        // Other words.
        {"it", 2, false, false},
        {"is", 2, false, false},
        {"a", 1, false, false},
        // An apostrophe that ends the word (a closing quote) leaves the pronoun.
        {"i'", 2, false, true},
        {"I' x", 2, false, true},
        {"i\x81\x66", 3, false, true},
        {"i')", 2, true, true},
        // The letters behind the apostrophe in either width.
        {"i'\x82\x8D", 4, false, true},             // i'ｍ
        {"\x82\x89'\x82\x8D", 5, false, true},     // ｉ'ｍ
        {"i'\x82\x96\x82\x85", 6, false, true},    // i'ｖｅ
        {"I'\x82k\x82k", 6, false, true},           // I'ＬＬ
        {"i'\x82\x93", 4, false, false},            // i'ｓ
        {"i'\x82\xA0", 4, false, false},            // i'あ
        {"i's", 3, false, false},
        {"i'mm", 4, false, false},
        {"i'ves", 5, false, false},
        {"i'l", 3, false, false},
        {"i'lx", 4, false, false},
        {"i'xl", 4, false, false},
        {"i'vl", 4, false, false},
        {"i'dd", 4, false, false},
        {"ii", 2, false, false},
        {"", 0, false, false},
    };
    for (const PronounCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Text));
        std::unique_ptr<char[]> copy(new char[c.Text.size() + 1]);
        std::memcpy(copy.get(), c.Text.c_str(), c.Text.size() + 1);
        EXPECT_EQ(sentence::IsPronounI(copy.get(), c.Length, c.AfterOpening), c.Expected);
    }
}

}  // namespace
