// The word path: the common word (ASCII letters only, ended by a character
// that cannot continue it) converted in one scan and one copy, eight bytes at
// a time. Part of the pass (Pass.cpp), which inlines it at every word.
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/CharClass.h"
#include "convert/ScanState.h"
#include "convert/ToolOptions.h"
#include "convert/Word.h"

// For Pass.cpp alone. Internal linkage lets the compiler take these steps as
// the pass's own and inline them into it; with external linkage it keeps the
// blocks out of line.
namespace {

inline bool IsAsciiLetter(unsigned char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// Eight bytes at a time (little-endian byte order: byte i is bits 8i..8i+7).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word path reads bytes as little-endian words");
inline uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store8(char* p, uint64_t v) { std::memcpy(p, &v, 8); }
constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr uint64_t kOnes = 0x0101010101010101ull;

// Bit 7 set in every byte of `v` that is an ASCII letter. Bytes are first cut
// to 7 bits, so no addition carries into the next byte.
inline uint64_t AsciiLetterBits(uint64_t v) {
    const uint64_t folded = (v | 0x20 * kOnes) & 0x7F * kOnes;
    const uint64_t atLeastA = folded + (0x80 - 'a') * kOnes;
    const uint64_t aboveZ = folded + (0x80 - 'z' - 1) * kOnes;
    return atLeastA & ~aboveZ & ~v & kHigh;
}

inline uint32_t LowestByte(uint64_t bits) { return static_cast<uint32_t>(__builtin_ctzll(bits)) / 8; }

// The common word, handled in one scan and one copy: ASCII letters only,
// followed by a character that no option lets continue the word (not an
// apostrophe of either width, not a full-width letter) and that does not
// make it an address (not the colon behind "http" and the like while
// addresses are recognised). Gives false, with nothing changed, for any
// other word; the general steps then take it. For the words
// it takes it does exactly what MeasureWord, IsWordEligible and MapCase do.
//
// It reads and writes eight bytes at a time. Reads stop at the chunk that
// holds the first byte behind the word, at most the source's NUL, so they
// stay within the grown block (the NUL lies at least eight bytes before its
// end). Whole chunks are written only where they cannot reach an unread
// source byte: in place, where every byte outside the word is written back as
// it was, or when the output lies at least eight bytes below the word (the
// bytes written behind the word's copy are output space that later steps
// overwrite).
template <bool InPlace>
inline bool ConvertPlainWord(char* buffer, ScanState& s, const ToolOptions& o) {
    const uint32_t start = s.ReadPos;
    const char* in = buffer + start;
    uint32_t length = 0;
    for (;;) {
        const uint64_t stops = ~AsciiLetterBits(Load8(in + length)) & kHigh;
        if (stops) {
            length += LowestByte(stops);
            break;
        }
        length += 8;
    }
    // Behind the word: 0x81 and 0x82 lead the full-width apostrophe (0x8166)
    // and letters (0x8260-0x8279, 0x8281-0x829A); any other character that
    // begins with them (a lead byte without its trail byte, Japanese
    // punctuation) ends every word, as in MeasureWord. in[length + 1] is read
    // only behind a byte that is not the NUL.
    const unsigned char next = static_cast<unsigned char>(in[length]);
    if (next == '\'' || (next == ':' && !o.ProcessURLString && BeginsAddress(in, length)))
        return false;
    if (next == 0x81 || next == 0x82) {
        const CharClass c = ClassifyChar(in + length);
        if (c == CharClass::WideApostrophe || IsWideLetterClass(c)) return false;
    }
    const unsigned char first = static_cast<unsigned char>(in[0]);
    bool eligible = length >= 2 || o.ProcessIndependentLetter;
    // Every letter's bit 5 is cleared (upper case), set (lower case) or
    // flipped (toggle); the first letter may then get its own case.
    bool toUpper = false, firstUpper = false, flip = false;
    switch (o.Mode) {
        case Upper: toUpper = true; break;
        case Lower: break;
        case WordCaps: firstUpper = true; break;
        case SentenceCaps: firstUpper = s.SentenceStart != 0; break;
        case Toggle: flip = true; break;
        default: eligible = false; break;
    }
    // Mixed: a letter after the first differs from it in case (bit 5).
    const uint64_t firstCase = (first & 0x20) ? kHigh : 0;
    char* out = buffer + s.WritePos;
    if (length < 8) {
        // The common case: the word and the byte behind it in one chunk.
        const uint64_t word = kHigh & ((uint64_t{1} << (8 * length)) - 1);
        uint64_t v = Load8(in);
        if (eligible && !o.ProcessCaseMixedWord)
            eligible = (((v << 2) ^ firstCase) & word & ~uint64_t{0x80}) == 0;
        if (eligible) {
            const uint64_t bit5 = word >> 2;
            v = flip ? v ^ bit5 : toUpper ? v & ~bit5 : v | bit5;
            if (firstUpper) v &= ~uint64_t{0x20};
        }
        if (InPlace) {
            if (eligible) Store8(out, v);
        } else if (start - s.WritePos >= 8) {
            Store8(out, v);
        } else {
            for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<char>(v >> (8 * i));
        }
        s.ReadPos = start + length;
        s.WordLen = length;
        return true;
    }
    if (eligible && !o.ProcessCaseMixedWord) {
        uint64_t differs = 0;
        for (uint32_t k = 0; k < length; k += 8) {
            const uint32_t left = length - k;
            uint64_t word = left >= 8 ? kHigh : kHigh & ((uint64_t{1} << (8 * left)) - 1);
            if (k == 0) word &= ~uint64_t{0x80};
            differs |= ((Load8(in + k) << 2) ^ firstCase) & word;
        }
        eligible = differs == 0;
    }
    if (eligible || !InPlace) {
        const bool chunks = InPlace || start - s.WritePos >= 8;
        for (uint32_t k = 0; k < length; k += 8) {
            const uint32_t left = length - k;
            const uint64_t word = left >= 8 ? kHigh : kHigh & ((uint64_t{1} << (8 * left)) - 1);
            uint64_t v = Load8(in + k);
            if (eligible) {
                const uint64_t bit5 = word >> 2;
                v = flip ? v ^ bit5 : toUpper ? v & ~bit5 : v | bit5;
            }
            if (chunks) {
                Store8(out + k, v);
            } else {
                for (uint32_t i = 0; i < 8 && i < left; ++i)
                    out[k + i] = static_cast<char>(v >> (8 * i));
            }
        }
        if (eligible && firstUpper) out[0] = static_cast<char>(out[0] & 0xDF);
    }
    s.ReadPos = start + length;
    s.WordLen = length;
    return true;
}

}  // namespace
