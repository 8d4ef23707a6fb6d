// The case mapping of the modes, in place. Inline: called at every
// converted word.
#pragma once

#include <cstdint>

#include "convert/ToolOptions.h"
#include "convert/CharClass.h"

// Upper case for the letters of a run of `length` bytes of whole characters:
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

// Flips the case of every letter: a-z and A-Z by 0x20, the full-width
// letters by 0x21 in their trail byte.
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

// Maps the word of `length` bytes at `word` by `mode`; `sentenceStart` is
// read by SentenceCaps only. Any other mode value changes nothing. A run of
// length 1 still covers a whole double-byte first character.
inline void MapCase(char* word, uint32_t length, EditMode mode, uint8_t sentenceStart) {
    switch (mode) {
        case Upper:
            MapRunToUpper(word, length);
            break;
        case Lower:
            MapRunToLower(word, length);
            break;
        case WordCaps:
            MapRunToLower(word, length);
            if (length != 0) MapRunToUpper(word, 1);
            break;
        case SentenceCaps:
            MapRunToLower(word, length);
            if (sentenceStart && length != 0) MapRunToUpper(word, 1);
            break;
        case Toggle:
            MapRunToggled(word, length);
            break;
        default:
            break;
    }
}
