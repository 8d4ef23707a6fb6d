// The Shift_JIS (code page 932) double-byte pair: a lead byte 0x81-0x9F or
// 0xE0-0xFC followed by a trail byte 0x40-0xFC other than 0x7F. Every part of
// the system that walks Shift_JIS text (the engine, the host link, the
// platform layer, the stand-in host) uses this one definition.
#pragma once

// Flipping bit 5 maps both lead ranges onto the one range 0xA1-0xDC.
constexpr bool IsLeadByte(unsigned char c) {
    return static_cast<unsigned char>((c ^ 0x20) - 0xA1) <= 0xDC - 0xA1;
}

// Never 0x00, so a pair never hides a NUL.
constexpr bool IsTrailByte(unsigned char c) {
    return static_cast<unsigned char>(c - 0x40) <= 0xFC - 0x40 && c != 0x7F;
}

inline bool IsShiftJisPair(unsigned char lead, unsigned char trail) {
    return IsLeadByte(lead) && IsTrailByte(trail);
}

// True when the byte at `p` is a lead byte and the next one a trail byte. The
// second byte is read only after the first proved to be a lead byte.
inline bool IsDoubleBytePair(const char* p) {
    return IsLeadByte(static_cast<unsigned char>(p[0])) &&
           IsTrailByte(static_cast<unsigned char>(p[1]));
}

// The byte offset at which the last three characters of the Shift_JIS text
// `text` (`length` bytes) begin; 0 when it has fewer. The tool's own files
// are named by this rule: its executable's path with the last three
// characters replaced ("kwd", "ini"). Characters, not bytes, so that a name
// ending in a double-byte character is never cut inside it.
inline unsigned LastThreeCharsStart(const char* text, unsigned length) {
    unsigned starts[3] = {0, 0, 0};
    unsigned chars = 0;
    for (unsigned i = 0; i < length; i += i + 1 < length && IsDoubleBytePair(text + i) ? 2 : 1)
        starts[chars++ % 3] = i;
    return chars >= 3 ? starts[chars % 3] : 0;
}

// The full-width forms of ASCII in code page 932, by their 16-bit codes
// (lead byte high): the letters A-Z and a-z, the digits 0-9 and the space.
// Every rule that names one of them asks these; the fast routes' masks are
// built from them (convert/CharSets.h).
constexpr unsigned kWideUpperA = 0x8260, kWideUpperZ = 0x8279;
constexpr unsigned kWideLowerA = 0x8281, kWideLowerZ = 0x829A;
constexpr unsigned kWideDigit0 = 0x824F, kWideDigit9 = 0x8258;
constexpr unsigned kWideSpaceCode = 0x8140;

constexpr bool IsWideUpperCode(unsigned code) { return code - kWideUpperA <= kWideUpperZ - kWideUpperA; }
constexpr bool IsWideLowerCode(unsigned code) { return code - kWideLowerA <= kWideLowerZ - kWideLowerA; }
constexpr bool IsWideLetterCode(unsigned code) { return IsWideUpperCode(code) || IsWideLowerCode(code); }
constexpr bool IsWideDigitCode(unsigned code) { return code - kWideDigit0 <= kWideDigit9 - kWideDigit0; }

// The fold that every comparison blind to letter case and character width
// starts from: an ASCII letter to lower case, and the full-width digits,
// Latin letters and space to their ASCII forms, letters in lower case.
// `code` is a byte value or a pair's 16-bit code (lead byte high); any other
// code is given back as it is. A comparison that folds more (the full-width
// full stop, apostrophes) does so on top of this one.
inline unsigned FoldLatin(unsigned code) {
    if (code - 'A' < 26u) return code + 0x20u;
    if (IsWideDigitCode(code)) return '0' + (code - kWideDigit0);
    if (IsWideUpperCode(code)) return 'a' + (code - kWideUpperA);
    if (IsWideLowerCode(code)) return 'a' + (code - kWideLowerA);
    if (code == kWideSpaceCode) return ' ';
    return code;
}
