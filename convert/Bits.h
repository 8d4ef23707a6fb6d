// Eight bytes of text as one number, for the scans that look at several
// bytes at a time (little-endian byte order: byte i is bits 8i..8i+7).
#pragma once

#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the scans read bytes as little-endian words");

inline uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store8(char* p, uint64_t v) { std::memcpy(p, &v, 8); }

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kOneBytes = 0x0101010101010101ull;

// The number of trailing zero bits of a nonzero `bits`. On a 32-bit target
// the 64-bit builtin is a call into the compiler's runtime (__ctzdi2); the
// two halves are counted with the 32-bit instruction instead.
inline uint32_t TrailingZeros64(uint64_t bits) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return static_cast<uint32_t>(__builtin_ctzll(bits));
#else
    const auto low = static_cast<uint32_t>(bits);
    return low != 0 ? static_cast<uint32_t>(__builtin_ctz(low))
                    : 32 + static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(bits >> 32)));
#endif
}

// Bit 7 set in every byte of `v` that is an ASCII letter. Bytes are first cut
// to 7 bits, so no addition carries into the next byte.
inline uint64_t AsciiLetterBits(uint64_t v) {
    const uint64_t folded = (v | 0x20 * kOneBytes) & 0x7F * kOneBytes;
    const uint64_t atLeastA = folded + (0x80 - 'a') * kOneBytes;
    const uint64_t aboveZ = folded + (0x80 - 'z' - 1) * kOneBytes;
    return atLeastA & ~aboveZ & ~v & kHighBits;
}

// The low `n` bytes of a number (n at most 8).
inline uint64_t LowBytes(uint32_t n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1; }
