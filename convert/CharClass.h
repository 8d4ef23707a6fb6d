// Character classes of Shift_JIS (code page 932) text. Inline: the pass
// classifies every character once or twice, so this must cost a handful of
// byte comparisons and no call.
#pragma once

#include <cstdint>

#include "platform/ShiftJis.h"

enum class CharClass : uint8_t {
    End = 0,              // the byte 0x00
    Apostrophe = 1,       // kApostrophe
    Upper = 2,            // A-Z
    Lower = 3,            // a-z
    Other = 4,            // any other single byte, and a lead byte without its trail byte
    WideApostrophe = 5,   // kWideApostrophe (full-width right single quotation mark)
    WideUpper = 6,        // full-width A-Z (IsWideUpperCode)
    WideLower = 7,        // full-width a-z (IsWideLowerCode)
    WideOther = 8,        // any other double-byte character
};

// The apostrophes that may join a word (ConsiderQuotationAsEnglishWord).
constexpr unsigned kApostrophe = 0x27;
constexpr unsigned kWideApostrophe = 0x8166;

// Width in bytes of a character of class `c`.
constexpr uint32_t CharWidth(CharClass c) { return c >= CharClass::WideApostrophe ? 2 : 1; }

constexpr bool IsLetterClass(CharClass c) {
    return c == CharClass::Upper || c == CharClass::Lower || c == CharClass::WideUpper ||
           c == CharClass::WideLower;
}

constexpr bool IsWideLetterClass(CharClass c) {
    return c == CharClass::WideUpper || c == CharClass::WideLower;
}

// The class of the byte `c` as a character of its own.
constexpr CharClass ClassOfByte(unsigned c) {
    if (c - 'A' < 26u) return CharClass::Upper;
    if (c - 'a' < 26u) return CharClass::Lower;
    if (c == 0) return CharClass::End;
    if (c == kApostrophe) return CharClass::Apostrophe;
    return CharClass::Other;
}

// The class of the double-byte character `code` (lead byte high).
constexpr CharClass ClassOfPair(unsigned code) {
    if (IsWideUpperCode(code)) return CharClass::WideUpper;
    if (IsWideLowerCode(code)) return CharClass::WideLower;
    if (code == kWideApostrophe) return CharClass::WideApostrophe;
    return CharClass::WideOther;
}

// The class of the character that begins at `p`. Reads at most two bytes and
// never the byte after a NUL.
inline CharClass ClassifyChar(const char* p) {
    const unsigned char c = static_cast<unsigned char>(p[0]);
    if (c < 0x80) return ClassOfByte(c);
    if (!IsDoubleBytePair(p)) return CharClass::Other;
    return ClassOfPair(static_cast<unsigned>(c) << 8 | static_cast<unsigned char>(p[1]));
}
