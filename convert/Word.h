// Where a word ends and whether the mode applies to it. Inline: called at
// every word of the pass.
#pragma once

#include <cstdint>

#include "convert/ToolOptions.h"
#include "convert/CharClass.h"
#include "convert/ScanState.h"

// The length in bytes of the word at ReadPos, 0 when no letter is there;
// ReadPos moves behind the word. A word is a run of letters (and, with
// ConsiderQuotationAsEnglishWord, single apostrophes of either width behind a
// letter) that keeps the width of its first character unless ProcessZenChar
// is on and DistinguishingCharWidth off.
inline uint32_t MeasureWord(const char* buffer, ScanState& state, const ToolOptions& options) {
    const uint32_t start = state.ReadPos;
    const CharClass first = ClassifyChar(buffer + start);
    if (!IsLetterClass(first)) return 0;
    const bool startsWide = IsWideLetterClass(first);
    // A change of width ends the word when these hold.
    const bool narrowAfterWide = options.DistinguishingCharWidth != 0;
    const bool narrowRefused = !options.ProcessZenChar && startsWide;
    const bool wideRefused = !options.ProcessZenChar && !startsWide;
    const bool apostrophes = options.ConsiderQuotationAsEnglishWord != 0;

    uint32_t pos = start;
    CharClass prev = first;
    for (;;) {
        const CharClass c = ClassifyChar(buffer + pos);
        bool ends;
        switch (c) {
            case CharClass::Upper:
            case CharClass::Lower:
            case CharClass::Apostrophe:
                ends = narrowRefused ||
                       (narrowAfterWide && prev >= CharClass::WideApostrophe) ||
                       (c == CharClass::Apostrophe &&
                        (!apostrophes || prev == CharClass::Apostrophe ||
                         prev == CharClass::WideApostrophe));
                break;
            case CharClass::WideUpper:
            case CharClass::WideLower:
            case CharClass::WideApostrophe:
                ends = wideRefused ||
                       (narrowAfterWide && (prev == CharClass::Apostrophe ||
                                            prev == CharClass::Upper ||
                                            prev == CharClass::Lower)) ||
                       (c == CharClass::WideApostrophe &&
                        (!apostrophes || prev == CharClass::Apostrophe ||
                         prev == CharClass::WideApostrophe));
                break;
            default:
                ends = true;
                break;
        }
        if (ends) break;
        pos += CharWidth(c);
        prev = c;
    }
    state.ReadPos = pos;
    return pos - start;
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

// True when the word of `length` bytes at `word` begins a URL or a mail
// address ("http://", "https://", "ftp://", "file://", "mailto:"); every such
// word is followed by a colon.
inline bool BeginsAddress(const char* word, uint32_t length) {
    return BeginsUrl(word, length) || BeginsMailAddress(word, length);
}

// When the word of `length` bytes at `word` begins a URL or a mail address,
// the length of the whole address; otherwise 0.
inline uint32_t AddressLength(const char* word, uint32_t length) {
    uint32_t i;
    if (BeginsUrl(word, length)) {
        i = length + 3;
        for (;;) {
            if (IsDoubleBytePair(word + i)) {
                i += 2;
                continue;
            }
            unsigned char c = static_cast<unsigned char>(word[i]);
            if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' ||
                c == '\'')
                break;
            ++i;
        }
        return i;
    }
    if (BeginsMailAddress(word, length)) {
        i = length + 1;
        for (;;) {
            unsigned char c = static_cast<unsigned char>(word[i]);
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                c == '@' || c == '.') {
                ++i;
                continue;
            }
            break;
        }
        return i;
    }
    return 0;
}

// True when a word mixes cases: some letter before the first apostrophe
// differs in case from the first letter, whatever the widths.
inline bool IsMixedCaseWord(const char* word, uint32_t length) {
    const CharClass first = ClassifyChar(word);
    const bool firstUpper = first == CharClass::Upper || first == CharClass::WideUpper;
    uint32_t i = IsDoubleBytePair(word) ? 2 : 1;
    while (i < length) {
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

// Whether the mode applies to the word of WordLen bytes that ends at ReadPos.
// For a URL or mail address (ProcessURLString off) ReadPos and WordLen grow
// over the whole address and the answer is false.
inline bool IsWordEligible(const char* buffer, ScanState& state, const ToolOptions& options) {
    const uint32_t length = state.WordLen;
    if (length == 0) return false;
    const char* word = buffer + state.ReadPos - length;
    const bool pair = IsDoubleBytePair(word);
    if (!options.ProcessIndependentLetter && length < (pair ? 3u : 2u)) return false;
    if (!options.ProcessZenChar && IsWideLetterClass(ClassifyChar(word))) return false;
    if (!options.ProcessURLString) {
        uint32_t address = AddressLength(word, length);
        if (address != 0) {
            state.ReadPos += address - length;
            state.WordLen = address;
            return false;
        }
    }
    if (options.ProcessCaseMixedWord) return true;
    return !IsMixedCaseWord(word, length);
}
