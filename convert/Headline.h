// The short words that headline style keeps in lower case: articles, short
// conjunctions and short prepositions. Inline: the pass asks at every word
// while HeadlineStyle is on.
#pragma once

#include <cstdint>

#include "convert/CharClass.h"

namespace headline {

// Up to four lower-case ASCII letters packed into one number, the first
// letter in the lowest byte; a shorter word leaves the high bytes zero.
constexpr uint32_t Pack(const char* word) {
    uint32_t code = 0;
    for (int i = 0; i < 4 && word[i] != '\0'; ++i)
        code |= static_cast<uint32_t>(static_cast<unsigned char>(word[i])) << (8 * i);
    return code;
}

inline bool IsListedCode(uint32_t code) {
    switch (code) {
        case Pack("a"): case Pack("an"): case Pack("the"):
        case Pack("and"): case Pack("but"): case Pack("or"): case Pack("nor"):
        case Pack("for"): case Pack("so"): case Pack("yet"):
        case Pack("as"): case Pack("at"): case Pack("by"): case Pack("from"):
        case Pack("in"): case Pack("into"): case Pack("of"): case Pack("off"):
        case Pack("on"): case Pack("onto"): case Pack("per"): case Pack("to"):
        case Pack("up"): case Pack("upon"): case Pack("via"): case Pack("vs"):
        case Pack("with"):
            return true;
        default:
            return false;
    }
}

// True when the `length` bytes at `word`, ASCII letters only, are a listed
// word in either case.
inline bool IsListedAscii(const char* word, uint32_t length) {
    if (length > 4) return false;
    uint32_t code = 0;
    for (uint32_t i = 0; i < length; ++i)
        code |= static_cast<uint32_t>(static_cast<unsigned char>(word[i]) | 0x20) << (8 * i);
    return IsListedCode(code);
}

// True when the word of `length` bytes at `word` is a listed word, each
// letter in either case and either width; a word with anything but letters
// (an apostrophe) is none.
inline bool IsListedWord(const char* word, uint32_t length) {
    uint32_t code = 0;
    uint32_t letters = 0;
    for (uint32_t i = 0; i < length; ++letters) {
        if (letters == 4) return false;
        const CharClass c = ClassifyChar(word + i);
        const unsigned char b = static_cast<unsigned char>(word[i]);
        uint32_t letter;
        switch (c) {
            case CharClass::Upper: case CharClass::Lower: letter = b | 0x20u; break;
            case CharClass::WideUpper:
                letter = 'a' + (static_cast<unsigned char>(word[i + 1]) - 0x60u);
                break;
            case CharClass::WideLower:
                letter = 'a' + (static_cast<unsigned char>(word[i + 1]) - 0x81u);
                break;
            default: return false;
        }
        code |= letter << (8 * letters);
        i += CharWidth(c);
    }
    return IsListedCode(code);
}

}  // namespace headline
