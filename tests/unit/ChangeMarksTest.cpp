#include "convert/ChangeMarks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// The marked ranges as "start-end" items, comma-separated.
std::string MarksOf(const std::string& original, const std::string& converted,
                    uint32_t* total = nullptr) {
    ChangeMarks marks{};
    marks.Heap = PlatformProcessHeap();
    marks.Find(original.c_str(), static_cast<uint32_t>(original.size()), converted.c_str(),
               static_cast<uint32_t>(converted.size()));
    std::string out;
    for (uint32_t k = 0; k < marks.Count; ++k) {
        if (!out.empty()) out += ',';
        out += std::to_string(marks.Items[k].Start) + "-" + std::to_string(marks.Items[k].End);
    }
    if (total) *total = marks.Total;
    EXPECT_EQ(marks.Total, marks.Count);
    marks.Free();
    return out;
}

struct MarkCase {
    const char* Original;
    const char* Converted;
    const char* Marks;
};

TEST(ChangeMarks, Table) {
    const MarkCase cases[] = {
        {"", "", ""},
        {"no change here", "no change here", ""},
        {"hello world", "Hello World", "0-5,6-11"},
        {"hello world", "Hello world", "0-5"},
        {"HELLO.", "hello.", "0-5"},
        // A keyword of another width: the text grows, the walks stay aligned.
        {"see ibm now", "see \x82\x68\x82\x61\x82\x6C now", "4-10"},
        {"ibm and ibm", "\x82\x68\x82\x61\x82\x6C And \x82\x68\x82\x61\x82\x6C", "0-6,7-10,11-17"},
        {"\x82\x68\x82\x61\x82\x6C x", "IBM X", "0-3,4-5"},
        // An apostrophe behind a letter belongs to the word.
        {"don't stop", "Don't Stop", "0-5,6-10"},
        {"don't", "don'T", "0-5"},
        // A changed character that is no letter joins the word it touches.
        {"c++ rocks", "\x82\x62\x81\x7B\x81\x7B rocks", "0-6"},
        // Japanese around the English; a trail byte that looks like a
        // letter ("A" in ア 0x8341) is no letter.
        {"\x93\xFA\x96\x7B" "abc" "\x93\xFA", "\x93\xFA\x96\x7B" "ABC" "\x93\xFA", "4-7"},
        {"\x83\x41x", "\x83\x41X", "2-3"},
        {"\x83\x41" "ab", "\x83\x41" "Ab", "2-4"},
        // Full-width letters change case in two bytes.
        {"\x82\x81\x82\x82 c", "\x82\x60\x82\x82 c", "0-4"},
        // Half-width kana written as full-width ones: other character
        // counts; the difference is passed over, the next word still found.
        {"\xC3\xDE\xB0\xC0 base", "\x83\x66\x81\x5B\x83\x5E Base", "0-6,7-11"},
        // A lead byte without its trail byte at the end.
        {"abc\x82", "ABC\x82", "0-3"},
        // Text that vanished at the end marks the word it ended.
        {"abcd", "ABC", "0-3"},
        {"ab cd", "ab c", "3-4"},
        // Text only in the converted version.
        {"ab", "ab cd", "2-5"},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(std::string(c.Original) + " -> " + c.Converted);
        EXPECT_EQ(MarksOf(c.Original, c.Converted), c.Marks);
    }
}

// A keyword written over half-width kana (ﾃﾞｰﾀ as データ) with more of the
// same kana behind it: the first two of those agree at once with the
// original's start, so a walk that resumed on two agreeing characters would
// resume inside the keyword and mark the unchanged word behind it as well.
TEST(ChangeMarks, ResumesOnlyWhereFourCharactersAgree) {
    const MarkCase cases[] = {
        {"\xC3\xDE\xB0\xC0\xC3\xDE" "ab", "\x83\x66\x81\x5B\x83\x5E\xC3\xDE" "ab", "0-6"},
        {"\xC3\xDE\xB0\xC0\xC3\xDE\xB0 ab", "\x83\x66\x81\x5B\x83\x5E\xC3\xDE\xB0 ab", "0-6"},
        {"\xC3\xDE\xB0\xC0 \xC3\xDE xyz", "\x83\x66\x81\x5B\x83\x5E \xC3\xDE xyz", "0-6"},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.Marks);
        EXPECT_EQ(MarksOf(c.Original, c.Converted), c.Marks);
    }
}

// Random texts of letters, blanks, Japanese and punctuation with random
// letters in the other case: every range lies on character boundaries, in
// order, holds a changed byte, and every changed byte lies in a range that
// spans its whole run of letters.
TEST(ChangeMarks, RandomCaseChanges) {
    std::srand(14);
    const char* const pieces[] = {"a", "B", "c", "Z", " ", "'", ".", "\x93\xFA", "\x83\x41",
                                  "\x82\x60", "\x82\x81", "\r\n", "1"};
    for (int round = 0; round < 300; ++round) {
        std::string original, converted;
        std::string starts;   // 1 where a character starts
        int n = std::rand() % 60;
        for (int k = 0; k < n; ++k) {
            std::string piece = pieces[std::rand() % (sizeof pieces / sizeof pieces[0])];
            std::string other = piece;
            if (std::rand() % 3 == 0) {
                if (piece.size() == 1 && std::isalpha(static_cast<unsigned char>(piece[0])))
                    other[0] = static_cast<char>(piece[0] ^ 0x20);
                else if (piece == "\x82\x60") other = "\x82\x81";
                else if (piece == "\x82\x81") other = "\x82\x60";
            }
            original += piece;
            converted += other;
            starts += '1';
            starts += std::string(piece.size() - 1, '0');
        }
        SCOPED_TRACE(original + " -> " + converted);
        ChangeMarks marks{};
        marks.Heap = PlatformProcessHeap();
        marks.Find(original.c_str(), static_cast<uint32_t>(original.size()), converted.c_str(),
                   static_cast<uint32_t>(converted.size()));
        std::string covered(converted.size(), '0');
        uint32_t last = 0;
        for (uint32_t k = 0; k < marks.Count; ++k) {
            const ChangeMark m = marks.Items[k];
            ASSERT_LT(m.Start, m.End);
            ASSERT_LE(m.End, converted.size());
            EXPECT_TRUE(k == 0 || m.Start > last);
            EXPECT_EQ(starts[m.Start], '1');
            EXPECT_TRUE(m.End == converted.size() || starts[m.End] == '1');
            EXPECT_NE(original.substr(m.Start, m.End - m.Start),
                      converted.substr(m.Start, m.End - m.Start));
            for (uint32_t b = m.Start; b < m.End; ++b) covered[b] = '1';
            // A range ends where a run of letters ends.
            if (m.End < converted.size()) {
                unsigned char behind = static_cast<unsigned char>(converted[m.End]);
                EXPECT_FALSE(std::isalpha(behind) && starts[m.End] == '1');
            }
            last = m.End;
        }
        for (size_t b = 0; b < converted.size(); ++b) {
            if (original[b] != converted[b]) {
                EXPECT_EQ(covered[b], '1') << "byte " << b;
            }
        }
        marks.Free();
    }
}

// Random texts of words between separators, where a word stays, changes
// case, or is written in full-width letters (as a keyword of the other width
// would write it, so that the text's length changes): exactly the changed
// words are marked, at their places in the converted text.
TEST(ChangeMarks, RandomWordsOfAnotherWidth) {
    std::srand(1414);
    const char* const separators[] = {" ", ", ", "\r\n", "\x81\x41", "\x93\xFA\x96\x7B", ". "};
    for (int round = 0; round < 300; ++round) {
        std::string original, converted, expected;
        int words = std::rand() % 12;
        for (int k = 0; k < words; ++k) {
            if (k > 0 || std::rand() % 2) {
                const char* separator = separators[std::rand() % 6];
                original += separator;
                converted += separator;
            }
            std::string word;
            for (int n = 1 + std::rand() % 6; n > 0; --n)
                word += static_cast<char>((std::rand() % 2 ? 'a' : 'A') + std::rand() % 26);
            std::string written = word;
            int kind = std::rand() % 3;
            if (kind == 1) {
                written[0] = static_cast<char>(written[0] ^ 0x20);
            } else if (kind == 2) {
                written.clear();
                for (char c : word) {
                    bool upper = c <= 'Z';
                    written += '\x82';
                    written += static_cast<char>(upper ? 0x60 + (c - 'A') : 0x81 + (c - 'a'));
                }
            }
            if (kind != 0) {
                if (!expected.empty()) expected += ',';
                expected += std::to_string(converted.size()) + "-" +
                            std::to_string(converted.size() + written.size());
            }
            original += word;
            converted += written;
        }
        SCOPED_TRACE(original + " -> " + converted);
        EXPECT_EQ(MarksOf(original, converted), expected);
    }
}

TEST(ChangeMarks, KeepsTheFirstRangesAndCountsTheRest) {
    std::string original, converted;
    const uint32_t words = kMostChangeMarks + 3;
    original.reserve(2 * words);
    converted.reserve(2 * words);
    for (uint32_t k = 0; k < words; ++k) {
        original += "a ";
        converted += "A ";
    }
    ChangeMarks marks{};
    marks.Heap = PlatformProcessHeap();
    marks.Find(original.c_str(), static_cast<uint32_t>(original.size()), converted.c_str(),
               static_cast<uint32_t>(converted.size()));
    EXPECT_EQ(marks.Total, words);
    ASSERT_EQ(marks.Count, kMostChangeMarks);
    EXPECT_EQ(marks.Items[kMostChangeMarks - 1].Start, 2 * (kMostChangeMarks - 1));
    marks.Free();
}

}  // namespace
