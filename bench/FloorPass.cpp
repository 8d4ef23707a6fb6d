// quorvale-floor: the least a case filter for Shift_JIS must do, as the
// filter's speed bound. It is built from the filter's own main
// (cli/ConvertMain.cpp: the same whole-input read, NUL check and write) with
// this file's ConvertTextBlock in place of the engine's: a link-time swap
// (the engine's pass is an object of the qv_convert archive that nothing
// else pulls in; see bench/CMakeLists.txt). Its pass capitalises every run
// of ASCII letters (the first letter upper case, the rest lower case) with
// the Shift_JIS pairs passed over, 64 bytes at a time from bit masks of four
// aligned SSE2 loads, and ignores the switches. Run it as the filter:
// quorvale-floor /M:C < in > out.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "convert/Convert.h"
#include "platform/ShiftJis.h"

namespace {

// 0x20 in the byte positions of the set bits of a 4-bit mask.
struct NibbleRows {
    uint32_t Row[16];
    constexpr NibbleRows() : Row() {
        for (uint32_t b = 0; b < 16; ++b)
            for (uint32_t i = 0; i < 4; ++i)
                if (b & (1u << i)) Row[b] |= 0x20u << (8 * i);
    }
};
constexpr NibbleRows kNibble{};

// 0x20 in the byte positions of the set bits of an 8-bit mask.
inline uint64_t Bit5Bytes(uint32_t mask) {
    return kNibble.Row[mask & 15] | static_cast<uint64_t>(kNibble.Row[mask >> 4]) << 32;
}

inline uint64_t Mask16(__m128i v, int k) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * k);
}

inline __m128i InRange(__m128i v, int lo, int hi) {   // unsigned lo..hi, hi - lo < 255
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi - lo - 0x80 + 1)), moved);
}

struct Bits {
    uint64_t Letters, Leads, Trails, Nul;
};

inline Bits BlockBits(const char* p) {
    Bits b{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        b.Letters |= Mask16(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), k);
        b.Nul |= Mask16(_mm_cmpeq_epi8(v, _mm_setzero_si128()), k);
        // A trail byte may follow the last lead byte of the load before.
        b.Trails |= Mask16(_mm_or_si128(InRange(v, 0x40, 0x7E), InRange(v, 0x80, 0xFC)), k);
        if (_mm_movemask_epi8(v) == 0) continue;   // no lead byte
        b.Leads |= Mask16(_mm_or_si128(InRange(v, 0x81, 0x9F), InRange(v, 0xE0, 0xFC)), k);
    }
    return b;
}

// Capitalises the runs of ASCII letters of the NUL-terminated text at `text`
// (16-byte aligned, as the heap gives it).
void CapitaliseRuns(char* text) {
    char* p = text;
    bool trailFirst = false;    // byte 0 of the block is the trail byte of a pair
    bool letterBefore = false;  // the character in front of the block is an ASCII letter
    for (;;) {
        const Bits b = BlockBits(p);
        const uint64_t live = b.Nul ? (uint64_t{1} << __builtin_ctzll(b.Nul)) - 1 : ~uint64_t{0};
        // No NUL in the block: the next byte exists (at most the NUL).
        const uint64_t trailNext = b.Nul ? 0 : uint64_t{IsTrailByte(static_cast<unsigned char>(p[64]))} << 63;
        const uint64_t first = trailFirst ? 1 : 0;
        const uint64_t pairable = b.Leads & ((b.Trails >> 1) | trailNext) & ~first & live;
        // As the engine's block finder: adding the heads of the runs of
        // possible pair starts that begin at even bits clears those runs.
        constexpr uint64_t kEven = 0x5555555555555555ull;
        const uint64_t heads = pairable & ~(pairable << 1);
        const uint64_t oddRuns = pairable & (pairable + (heads & kEven));
        const uint64_t pairs = ((pairable & ~oddRuns) & kEven) | (oddRuns & ~kEven);
        const uint64_t letters = b.Letters & ~pairs & ~(pairs << 1) & ~first & live;
        const uint64_t runHeads = letters & ~((letters << 1) | (letterBefore ? 1 : 0));
        const uint64_t rest = letters & ~runHeads;
        for (int k = 0; k < 8; ++k) {
            const uint32_t up = (runHeads >> (8 * k)) & 0xFF, down = (rest >> (8 * k)) & 0xFF;
            if ((up | down) == 0) continue;
            uint64_t v;
            std::memcpy(&v, p + 8 * k, 8);
            v = (v | Bit5Bytes(down)) & ~Bit5Bytes(up);
            std::memcpy(p + 8 * k, &v, 8);
        }
        if (b.Nul) return;
        trailFirst = (pairs >> 63) & 1;
        letterBefore = (letters >> 63) & 1;
        p += 64;
    }
}

}  // namespace

bool ConvertTextBlock(HeapHandle, char*& text, const ToolOptions&, ConvertEngine&) {
    // The heap's blocks are 16-byte aligned; a text that is not is taken
    // from its first aligned byte, the bytes in front of it left as they are.
    char* aligned = text + ((16 - reinterpret_cast<uintptr_t>(text) % 16) % 16);
    for (char* q = text; q < aligned; ++q)
        if (*q == '\0') return true;
    CapitaliseRuns(aligned);
    return true;
}
