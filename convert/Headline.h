// The short words that headline style keeps in lower case (articles, short
// conjunctions and short prepositions) and the characters beside a word that
// change its place in a headline: the hyphen of a compound, the colon that
// ends a part of a title, the full stop of "v." and "vs.". Inline: the pass
// asks at every word while HeadlineStyle is on.
#pragma once

#include <cstdint>

#include "convert/CharClass.h"
#include "convert/SentenceRules.h"

namespace headline {

// Up to four lower-case ASCII letters packed into one number, the first
// letter in the lowest byte; a shorter word leaves the high bytes zero.
constexpr uint32_t Pack(const char* word) {
    uint32_t code = 0;
    for (int i = 0; i < 4 && word[i] != '\0'; ++i)
        code |= static_cast<uint32_t>(static_cast<unsigned char>(word[i])) << (8 * i);
    return code;
}

constexpr const char* kListed[] = {
    "a",  "an",   "the", "and", "but", "or",  "nor", "for", "so",   "yet", "as",   "at",  "by", "from",
    "in", "into", "of",  "off", "on",  "onto", "per", "to", "up",  "upon", "via", "vs", "with",
    "en", "if",   "v",
};

// A perfect hash of the listed codes: the top six bits of the code times
// kMultiplier differ for every listed word, so one slot holds at most one.
constexpr uint32_t kMultiplier = 0x168239CDu;
constexpr uint32_t Slot(uint32_t code) { return (code * kMultiplier) >> 26; }

struct ListedTable {
    uint32_t Code[64];
    constexpr ListedTable() : Code() {
        for (const char* word : kListed) Code[Slot(Pack(word))] = Pack(word);
    }
};
constexpr ListedTable kTable{};

constexpr bool AllSlotsDiffer() {
    int filled = 0;
    for (uint32_t code : kTable.Code) filled += code != 0;
    return filled == sizeof kListed / sizeof kListed[0];
}
static_assert(AllSlotsDiffer(), "two listed words share a slot: choose another multiplier");

// True when `code` (Pack of lower-case letters, never 0) is a listed word.
inline bool IsListedCode(uint32_t code) { return kTable.Code[Slot(code)] == code; }

// True when the word of `length` bytes at `word` is a listed word, each
// letter in either case and either width; a word with anything but letters
// (an apostrophe) is none.
inline bool IsListedWord(const char* word, uint32_t length) {
    uint32_t code = 0;
    uint32_t letters = 0;
    for (uint32_t i = 0; i < length; ++letters) {
        if (letters == 4) return false;
        const CharClass c = ClassifyChar(word + i);
        if (!IsLetterClass(c)) return false;
        const auto lead = static_cast<unsigned char>(word[i]);
        const unsigned letter =
            FoldLatin(c == CharClass::Upper || c == CharClass::Lower ? lead
                                                                     : lead << 8 | static_cast<unsigned char>(word[i + 1]));
        code |= letter << (8 * letters);
        i += CharWidth(c);
    }
    return letters != 0 && IsListedCode(code);
}

// The full stop that the listed "v" and "vs" take with them as "v." and
// "vs." (Roe v. Wade): 1 when the word of `length` bytes at `word` is one of
// them (ASCII letters, either case) and a full stop follows it, else 0. The
// stop taken ends no sentence.
inline uint32_t FullStopTaken(const char* word, uint32_t length) {
    if (word[length] != '.' || length > 2 || (word[0] | 0x20) != 'v') return 0;
    return length == 1 || (word[1] | 0x20) == 's' ? 1 : 0;
}

// True when the text behind a word (`behind`) joins the next part of a
// hyphenated compound: a hyphen and a letter of either width.
inline bool JoinsCompound(const char* behind) {
    return behind[0] == '-' && IsLetterClass(ClassifyChar(behind + 1));
}

// True when a colon (: or the full-width ：) stands behind a word
// (`behind`), directly or behind closing marks: the word ends a part of the
// title as a line's last word does, and the next word begins one as after a
// sentence end ("One On: An End").
inline bool BeforeColon(const char* behind) {
    while (uint32_t w = sentence::ClosingMarkWidth(behind)) behind += w;
    return behind[0] == ':' || sentence::WideCode(behind) == sentence::kWideColon;
}

}  // namespace headline
