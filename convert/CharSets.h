// Sets of characters in the forms the fast routes look for them, each built
// at compile time from the predicate of the rule that names the characters
// (a CodeRule: true for a byte value, or for a pair's 16-bit code with the
// lead byte high). A set has no room of its own to run out of: it holds as
// many spans as the rule's characters make, so a character added to a rule
// is in its sets at the next build.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ShiftJis.h"

using CodeRule = bool (*)(unsigned code);

// The bytes Lo..Hi.
struct ByteSpan {
    uint8_t Lo, Hi;
};

// The pairs of the lead byte Lead with the trail bytes Lo..Hi.
struct PairSpan {
    uint8_t Lead, Lo, Hi;
};

namespace charsets {

// Calls `take(lo, hi)` for every maximal run of bytes lo..hi for which
// `rule` holds, as characters of their own.
template <typename Take>
constexpr void ForEachByteSpan(CodeRule rule, Take take) {
    for (unsigned c = 0; c < 256;) {
        if (!rule(c)) {
            ++c;
            continue;
        }
        const unsigned lo = c;
        while (c + 1 < 256 && rule(c + 1)) ++c;
        take(lo, c);
        ++c;
    }
}

// Likewise for every maximal run of pairs lead lo..lead hi (lead and trail
// bytes of code page 932 only) for which `rule` holds.
template <typename Take>
constexpr void ForEachPairSpan(CodeRule rule, Take take) {
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned t = 0x40; t < 0x100;) {
            if (!IsTrailByte(static_cast<unsigned char>(t)) || !rule(lead << 8 | t)) {
                ++t;
                continue;
            }
            const unsigned lo = t;
            while (t + 1 < 0x100 && IsTrailByte(static_cast<unsigned char>(t + 1)) && rule(lead << 8 | (t + 1))) ++t;
            take(lead, lo, t);
            ++t;
        }
    }
}

template <CodeRule Rule>
constexpr uint32_t CountByteSpans() {
    uint32_t n = 0;
    ForEachByteSpan(Rule, [&n](unsigned, unsigned) { ++n; });
    return n;
}

template <CodeRule Rule>
constexpr uint32_t CountPairSpans() {
    uint32_t n = 0;
    ForEachPairSpan(Rule, [&n](unsigned, unsigned, unsigned) { ++n; });
    return n;
}

template <CodeRule Rule>
constexpr std::array<ByteSpan, CountByteSpans<Rule>()> MakeByteSpans() {
    std::array<ByteSpan, CountByteSpans<Rule>()> spans{};
    uint32_t n = 0;
    ForEachByteSpan(Rule, [&spans, &n](unsigned lo, unsigned hi) {
        spans[n++] = {static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)};
    });
    return spans;
}

template <CodeRule Rule>
constexpr std::array<PairSpan, CountPairSpans<Rule>()> MakePairSpans() {
    std::array<PairSpan, CountPairSpans<Rule>()> spans{};
    uint32_t n = 0;
    ForEachPairSpan(Rule, [&spans, &n](unsigned lead, unsigned lo, unsigned hi) {
        spans[n++] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)};
    });
    return spans;
}

}  // namespace charsets

// The single bytes of a rule.
template <CodeRule Rule>
struct ByteSet {
    static constexpr auto Spans = charsets::MakeByteSpans<Rule>();
};

// The pairs of a rule.
template <CodeRule Rule>
struct PairSet {
    static constexpr auto Spans = charsets::MakePairSpans<Rule>();
};

// True when every pair with the lead byte `lead` is outside all the rules given.
template <CodeRule... Rules>
constexpr bool NoPairOf(unsigned lead) {
    for (unsigned t = 0x40; t < 0x100; ++t)
        if (IsTrailByte(static_cast<unsigned char>(t)) && (Rules(lead << 8 | t) || ...)) return false;
    return true;
}

#if defined(__SSE2__)
namespace charsets {

// 0xFF in every byte of `v` from lo to hi, 0 elsewhere: (v - lo) mod 256 is
// at most hi - lo, compared as signed bytes after moving 0 to -128.
inline __m128i InSpan(__m128i v, unsigned lo, unsigned hi) {
    if (lo == hi) return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    if (hi - lo == 0xFF) return _mm_cmpeq_epi8(v, v);
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(static_cast<int>(hi - lo) - 0x80 + 1)), moved);
}

}  // namespace charsets

// 0xFF in every byte of `v` that the rule names as a single byte.
template <CodeRule Rule>
inline __m128i BytesIn(__m128i v) {
    __m128i hit = _mm_setzero_si128();
    for (const ByteSpan& s : ByteSet<Rule>::Spans) hit = _mm_or_si128(hit, charsets::InSpan(v, s.Lo, s.Hi));
    return hit;
}

// 0xFF in every byte of `v` that with the byte behind it (the same byte of
// `next`) is a pair the rule names.
template <CodeRule Rule>
inline __m128i PairsIn(__m128i v, __m128i next) {
    __m128i hit = _mm_setzero_si128();
    for (const PairSpan& s : PairSet<Rule>::Spans)
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(s.Lead))),
                                              charsets::InSpan(next, s.Lo, s.Hi)));
    return hit;
}
#endif
