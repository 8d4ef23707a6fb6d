// The Shift_JIS (code page 932) double-byte pair: a lead byte 0x81-0x9F or
// 0xE0-0xFC followed by a trail byte 0x40-0xFC other than 0x7F. Every part of
// the system that walks Shift_JIS text (the engine, the host link, the
// platform layer, the stand-in host) uses this one definition.
#pragma once

// Flipping bit 5 maps both lead ranges onto the one range 0xA1-0xDC.
inline bool IsLeadByte(unsigned char c) {
    return static_cast<unsigned char>((c ^ 0x20) - 0xA1) <= 0xDC - 0xA1;
}

// Never 0x00, so a pair never hides a NUL.
inline bool IsTrailByte(unsigned char c) {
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
