// The rule book of the conversion: what happens to a word, each rule written
// once. The pass finds where words, gaps and line starts are and asks these
// functions for every decision: what the word's head is (a keyword, an
// abbreviation, an address), where the word ends, whether the mode applies
// to it, and which case map its context gives it (sentence start, headline
// position, toggle). Inline: asked at every word.
//
// Functions that read eight bytes at a time say so: the text they look at
// must have eight readable bytes behind its NUL (the work buffer has them).
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/Bits.h"
#include "convert/CharClass.h"
#include "convert/Engine.h"
#include "convert/Headline.h"
#include "convert/SentenceRules.h"
#include "convert/ToolOptions.h"

namespace rules {

// ---- Sentences -------------------------------------------------------------

// Whether the character `code` (a byte, or a pair's 16-bit code with the lead
// byte high) ends a sentence where it stands at `at` between two words, so
// that the next word starts one. The one place of the sentence rule:
// - the full stop and the colon of either width always (not ?, ! or the
//   ideographic full stop);
// - with EnglishSentences instead the sentence marks (. ? ! ． ？ ！ 。) as
//   what follows them lets them, never the colon (sentence::EndsSentenceAt);
// - a line break with ConsiderLfAsPunct while quoted lines are kept (with
//   ProcessQuotedLine set a line break is a blank like any other), and with
//   EnglishSentences a line break that begins a blank line in any case.
// With `at` null: whether the character ends a sentence anywhere it may
// stand, which is what the finders' forms of the rule are built from (the
// pass then asks again with `at` where what follows decides).
constexpr bool EndsSentence(unsigned code, const ToolOptions& o, const char* at = nullptr) {
    if (code == '\r' || code == '\n')
        return (o.ConsiderLfAsPunct && !o.ProcessQuotedLine) ||
               (o.EnglishSentences && (at == nullptr || sentence::BeginsBlankLine(at)));
    if (o.EnglishSentences) return sentence::IsSentenceMark(code) && (at == nullptr || sentence::EndsSentenceAt(at));
    return (code == '.') | (code == ':') | (code == 0x8144u) | (code == 0x8146u);
}

// The code of the character at `p` for EndsSentence.
inline unsigned CodeAt(const char* p) {
    const auto lead = static_cast<unsigned char>(p[0]);
    return IsDoubleBytePair(p) ? lead << 8 | static_cast<unsigned char>(p[1]) : lead;
}

// ---- Word extent -----------------------------------------------------------

// The ASCII letters at `p`, counted eight bytes at a time.
inline uint32_t AsciiLetterRun(const char* p) {
    for (uint32_t pos = 0;; pos += 8) {
        const uint64_t stops = ~AsciiLetterBits(Load8(p + pos)) & kHighBits;
        if (stops) return pos + TrailingZeros64(stops) / 8;
    }
}

struct WordExtent {
    uint32_t Length;      // bytes; 0 when no letter is at the start
    bool AsciiLetters;    // the word is ASCII letters alone
};

// Where the word at `word` ends. A word is a run of letters (and, with
// ConsiderQuotationAsEnglishWord, single apostrophes of either width behind a
// letter) that keeps the width of its first character unless ProcessZenChar
// is on and DistinguishingCharWidth off. Reads eight bytes at a time over
// runs of ASCII letters.
inline WordExtent MeasureWord(const char* word, const ToolOptions& o) {
    const CharClass first = ClassifyChar(word);
    if (!IsLetterClass(first)) return {0, false};
    const bool startsWide = IsWideLetterClass(first);
    // A change of width ends the word when these hold.
    const bool narrowAfterWide = o.DistinguishingCharWidth != 0;
    const bool narrowRefused = !o.ProcessZenChar && startsWide;
    const bool wideRefused = !o.ProcessZenChar && !startsWide;
    const bool apostrophes = o.ConsiderQuotationAsEnglishWord != 0;

    uint32_t pos = 0;
    CharClass prev = first;
    bool asciiOnly = true;
    for (;;) {
        const CharClass c = ClassifyChar(word + pos);
        bool ends;
        switch (c) {
            case CharClass::Upper:
            case CharClass::Lower:
                ends = narrowRefused || (narrowAfterWide && prev >= CharClass::WideApostrophe);
                if (!ends) {
                    // Every ASCII letter behind an ASCII letter is taken by
                    // the test above (prev is then narrow): the whole run at once.
                    pos += AsciiLetterRun(word + pos);
                    prev = CharClass::Lower;
                    continue;
                }
                break;
            case CharClass::Apostrophe:
                ends = narrowRefused || (narrowAfterWide && prev >= CharClass::WideApostrophe) ||
                       !apostrophes || prev == CharClass::Apostrophe || prev == CharClass::WideApostrophe;
                break;
            case CharClass::WideUpper:
            case CharClass::WideLower:
            case CharClass::WideApostrophe:
                ends = wideRefused ||
                       (narrowAfterWide && (prev == CharClass::Apostrophe || prev == CharClass::Upper ||
                                            prev == CharClass::Lower)) ||
                       (c == CharClass::WideApostrophe &&
                        (!apostrophes || prev == CharClass::Apostrophe || prev == CharClass::WideApostrophe));
                break;
            default:
                ends = true;
                break;
        }
        if (ends) break;
        asciiOnly = false;
        pos += CharWidth(c);
        prev = c;
    }
    return {pos, asciiOnly};
}

// ---- The word's head: keyword, abbreviation, address ------------------------

// What is written in place of the text at a word's start, as listed.
struct WordHead {
    const char* Written;
    uint32_t Bytes;     // of Written
    uint32_t Matched;   // of the text it replaces
};

// A keyword (ProcessKeywordFile) or, in sentence mode with Abbreviations, an
// entry of the abbreviation list that matches the text at `text`, from the
// lists of `engine`: the one that matches more of the text, the keyword when
// both match as much. The full stops taken with an abbreviation begin no
// sentence. False when neither matches. `asciiLetters`: the ASCII letters
// the text begins with, when the caller knows them (0: counted here). Reads
// eight bytes at a time.
inline bool FindWordHead(const ConvertEngine& engine, const char* text, const ToolOptions& o, WordHead* head,
                         uint32_t asciiLetters = 0) {
    bool found = false;
    if (o.ProcessKeywordFile) {
        const KeywordTable& keywords = engine.Keywords;
        int32_t entry;
        uint32_t matched;
        const uint32_t letters = asciiLetters != 0 ? asciiLetters : AsciiLetterRun(text);
        if (letters != 0 ? keywords.FindAtWord(text, letters, &entry, &matched)
                         : keywords.FindAt(text, &entry, &matched)) {
            *head = {keywords.Entries[entry], keywords.EntryBytes(entry), matched};
            found = true;
        }
    }
    if (o.Abbreviations) {
        const char* listed;
        uint32_t bytes, matched;
        if (engine.Abbreviations.Find(text, &listed, &bytes, &matched) && matched > (found ? head->Matched : 0)) {
            *head = {listed, bytes, matched};
            found = true;
        }
    }
    return found;
}

// Compares the bytes at `p` with the NUL-terminated `prefix`, case-sensitive;
// stops at the first difference, so nothing behind the text's NUL is read.
inline bool StartsWithBytes(const char* p, const char* prefix) {
    for (; *prefix != '\0'; ++p, ++prefix)
        if (*p != *prefix) return false;
    return true;
}

inline bool BeginsUrl(const char* word, uint32_t length) {
    return (length == 4 && StartsWithBytes(word, "http://")) ||
           (length == 5 && StartsWithBytes(word, "https://")) ||
           (length == 3 && StartsWithBytes(word, "ftp://")) ||
           (length == 4 && StartsWithBytes(word, "file://"));
}

inline bool BeginsMailAddress(const char* word, uint32_t length) {
    return length == 6 && StartsWithBytes(word, "mailto:");
}

// When the word of `length` bytes at `word` begins a URL ("http://",
// "https://", "ftp://", "file://") or a mail address ("mailto:"), the length
// of the whole address, which passes unchanged while ProcessURLString is off;
// otherwise 0. A URL ends at a blank, a line break, a quote or the end; a
// mail address at anything but an ASCII letter, a digit, @ and ".".
inline uint32_t AddressLength(const char* word, uint32_t length) {
    if (word[length] != ':') return 0;   // each of them is followed by a colon
    uint32_t i;
    if (BeginsUrl(word, length)) {
        // None of the bytes that end it is a trail byte, so the first of them
        // is a character of its own: the pairs need no stepping over.
        i = length + 3;
        return i + static_cast<uint32_t>(std::strcspn(word + i, "\t\n\r \"'"));
    }
    if (BeginsMailAddress(word, length)) {
        i = length + 1;
        for (;;) {
            const auto c = static_cast<unsigned char>(word[i]);
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' ||
                c == '.') {
                ++i;
                continue;
            }
            break;
        }
        return i;
    }
    return 0;
}

// ---- Eligibility -------------------------------------------------------------

// True when a word mixes cases: some letter before the first apostrophe
// differs in case from the first letter, whatever the widths. A word of
// ASCII letters alone (`asciiLetters`) is compared eight letters at a time
// by bit 5, which is the case of an ASCII letter.
inline bool IsMixedCaseWord(const char* word, uint32_t length, bool asciiLetters) {
    if (asciiLetters) {
        const uint64_t firstCase = (word[0] & 0x20) ? ~uint64_t{0} : 0;
        // The first letter against itself differs in nothing.
        uint64_t differs = 0;
        for (uint32_t k = 0; k < length; k += 8)
            differs |= (Load8(word + k) ^ firstCase) & (0x20 * kOneBytes) & LowBytes(length - k);
        return differs != 0;
    }
    const CharClass first = ClassifyChar(word);
    const bool firstUpper = first == CharClass::Upper || first == CharClass::WideUpper;
    for (uint32_t i = CharWidth(first); i < length;) {
        const CharClass c = ClassifyChar(word + i);
        if (c == CharClass::Upper || c == CharClass::WideUpper) {
            if (!firstUpper) return true;
        } else if (c == CharClass::Lower || c == CharClass::WideLower) {
            if (firstUpper) return true;
        } else {
            return false;
        }
        i += CharWidth(c);
    }
    return false;
}

// The pronoun I of EnglishSentences in sentence mode: a lone i or i'm, i've,
// i'll, i'd, not a list mark such as "(i)" (`afterOpeningBracket`: an opening
// bracket stands directly in front of the word). It takes a capital wherever
// it stands, and one letter is enough for it whatever
// ProcessIndependentLetter says. Reads the character behind the word.
inline bool IsPronoun(const char* word, const WordExtent& extent, bool afterOpeningBracket, const ToolOptions& o) {
    return o.EnglishSentences && o.Mode == SentenceCaps &&
           sentence::IsPronounI(word, extent.Length, afterOpeningBracket);
}

// Whether the mode applies to the word of `length` bytes at `word` (not an
// address): not to a word of one letter without ProcessIndependentLetter
// (unless it is the pronoun), not to a full-width word without
// ProcessZenChar, not to a word that mixes cases without
// ProcessCaseMixedWord.
inline bool IsEligible(const char* word, const WordExtent& extent, const ToolOptions& o, bool pronoun = false) {
    const CharClass first = ClassifyChar(word);
    if (!o.ProcessIndependentLetter && !pronoun && extent.Length <= CharWidth(first)) return false;
    if (!o.ProcessZenChar && IsWideLetterClass(first)) return false;
    return o.ProcessCaseMixedWord || !IsMixedCaseWord(word, extent.Length, extent.AsciiLetters);
}

// ---- Headline style ----------------------------------------------------------

// True when the word behind whose end `behind` points is the last of its
// line: no letter of either width up to the next line break or the end.
inline bool IsLastOfLine(const char* behind) {
    for (const char* p = behind;;) {
        const CharClass c = ClassifyChar(p);
        if (c == CharClass::End || *p == '\r' || *p == '\n') return true;
        if (IsLetterClass(c)) return false;
        p += CharWidth(c);
    }
}

// Headline style (each-word mode): a listed short word keeps lower case
// unless it starts a sentence, is the first word of the text or of its line,
// or is the last word of its line.
inline bool StaysLowerInHeadline(const char* word, uint32_t length, bool sentenceStart, bool firstOfLine) {
    return !sentenceStart && headline::IsListedWord(word, length) && !firstOfLine &&
           !IsLastOfLine(word + length);
}

// ---- Case maps ------------------------------------------------------------------

enum class CaseMap : uint8_t {
    None,      // the word stays as it is
    Upper,
    Lower,
    Capital,   // the first character upper case, the rest lower case
    Toggled,   // every letter's case flipped
};

// The map that the mode gives an eligible word in its context; the pronoun
// (IsPronoun) is capitalised as a sentence's first word is.
constexpr CaseMap CaseMapFor(EditMode mode, bool sentenceStart, bool staysLower, bool pronoun = false) {
    sentenceStart = sentenceStart || pronoun;
    switch (mode) {
        case Upper: return CaseMap::Upper;
        case Lower: return CaseMap::Lower;
        case WordCaps: return staysLower ? CaseMap::Lower : CaseMap::Capital;
        case SentenceCaps: return sentenceStart ? CaseMap::Capital : CaseMap::Lower;
        case Toggle: return CaseMap::Toggled;
        default: return CaseMap::None;
    }
}

// The letters of a run of `length` bytes of whole characters to upper case:
// a-z lose 0x20, full-width a-z lose 0x21 from their trail byte.
inline void MapRunToUpper(char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (c == CharClass::Lower) p[i] = static_cast<char>(p[i] - 0x20);
        else if (c == CharClass::WideLower) p[i + 1] = static_cast<char>(p[i + 1] - 0x21);
        i += CharWidth(c);
    }
}

// Lower case likewise: A-Z gain 0x20, full-width A-Z gain 0x21.
inline void MapRunToLower(char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (c == CharClass::Upper) p[i] = static_cast<char>(p[i] + 0x20);
        else if (c == CharClass::WideUpper) p[i + 1] = static_cast<char>(p[i + 1] + 0x21);
        i += CharWidth(c);
    }
}

// Every letter's case flipped: ASCII by 0x20, full-width by 0x21 in the
// trail byte.
inline void MapRunToggled(char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (c == CharClass::Upper) p[i] = static_cast<char>(p[i] + 0x20);
        else if (c == CharClass::Lower) p[i] = static_cast<char>(p[i] - 0x20);
        else if (c == CharClass::WideUpper) p[i + 1] = static_cast<char>(p[i + 1] + 0x21);
        else if (c == CharClass::WideLower) p[i + 1] = static_cast<char>(p[i + 1] - 0x21);
        i += CharWidth(c);
    }
}

// Applies `map` to the word of `length` bytes at `word`, in place. A word of
// ASCII letters alone (`asciiLetters`) is mapped eight bytes at a time by
// bit 5 (the bytes behind the word are written back as they were, so they
// must be readable and writable: see the top of this file).
inline void ApplyCaseMap(char* word, uint32_t length, bool asciiLetters, CaseMap map) {
    if (map == CaseMap::None || length == 0) return;
    if (asciiLetters) {
        for (uint32_t k = 0; k < length; k += 8) {
            const uint64_t bit5 = 0x20 * kOneBytes & LowBytes(length - k);
            const uint64_t v = Load8(word + k);
            Store8(word + k, map == CaseMap::Upper     ? v & ~bit5
                             : map == CaseMap::Toggled ? v ^ bit5
                                                       : v | bit5);
        }
        if (map == CaseMap::Capital) word[0] = static_cast<char>(word[0] & ~0x20);
        return;
    }
    switch (map) {
        case CaseMap::Upper: MapRunToUpper(word, length); break;
        case CaseMap::Lower: MapRunToLower(word, length); break;
        case CaseMap::Capital:
            MapRunToLower(word, length);
            MapRunToUpper(word, 1);
            break;
        case CaseMap::Toggled: MapRunToggled(word, length); break;
        case CaseMap::None: break;
    }
}

}  // namespace rules
