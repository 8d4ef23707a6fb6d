// Character classes of Shift_JIS (code page 932) text. Inline: the pass
// classifies every character once or twice, so this must cost a handful of
// byte comparisons and no call.
#pragma once

#include <cstdint>

#include "platform/ShiftJis.h"

enum class CharClass : uint8_t {
    End = 0,              // the byte 0x00
    Apostrophe = 1,       // 0x27
    Upper = 2,            // A-Z
    Lower = 3,            // a-z
    Other = 4,            // any other single byte, and a lead byte without its trail byte
    WideApostrophe = 5,   // 0x8166 (full-width right single quotation mark)
    WideUpper = 6,        // 0x8260-0x8279 (full-width A-Z)
    WideLower = 7,        // 0x8281-0x829A (full-width a-z)
    WideOther = 8,        // any other double-byte character
};

// Width in bytes of a character of class `c`.
inline uint32_t CharWidth(CharClass c) { return c >= CharClass::WideApostrophe ? 2 : 1; }

inline bool IsLetterClass(CharClass c) {
    return c == CharClass::Upper || c == CharClass::Lower || c == CharClass::WideUpper ||
           c == CharClass::WideLower;
}

inline bool IsWideLetterClass(CharClass c) {
    return c == CharClass::WideUpper || c == CharClass::WideLower;
}

// The class of the character that begins at `p`. Reads at most two bytes and
// never the byte after a NUL.
inline CharClass ClassifyChar(const char* p) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    if (c < 0x80) {
        if (static_cast<unsigned char>(c - 'A') < 26) return CharClass::Upper;
        if (static_cast<unsigned char>(c - 'a') < 26) return CharClass::Lower;
        if (c == 0) return CharClass::End;
        if (c == 0x27) return CharClass::Apostrophe;
        return CharClass::Other;
    }
    if (!IsDoubleBytePair(p)) return CharClass::Other;
    unsigned code = static_cast<unsigned>(c) << 8 | static_cast<unsigned char>(p[1]);
    if (code - 0x8260u <= 0x8279u - 0x8260u) return CharClass::WideUpper;
    if (code - 0x8281u <= 0x829Au - 0x8281u) return CharClass::WideLower;
    if (code == 0x8166) return CharClass::WideApostrophe;
    return CharClass::WideOther;
}
