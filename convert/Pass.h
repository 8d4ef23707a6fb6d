// The pieces of the conversion pass besides words: gaps, the quote-mark list
// and the process-wide state of the engine.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/CharClass.h"
#include "convert/Rules.h"
#include "convert/ScanState.h"
#include "convert/ToolOptions.h"
#include "convert/WorkBuffer.h"

// Ends a step of the pass that consumed the `n` source bytes at `from`:
// copies them to WritePos (an overlapping move towards lower offsets) and
// NUL-terminates the output. When the pass converts the text where it stands
// (InPlace: no keyword has changed a length, so the output and the source are
// the same bytes), there is nothing to copy, and no NUL may be written over
// the source.
template <bool InPlace>
inline void EmitSource(char* buffer, ScanState& state, uint32_t from, uint32_t n) {
    if (!InPlace) MoveBytes(buffer + state.WritePos, buffer + from, n);
    state.WritePos += n;
    if (!InPlace) buffer[state.WritePos] = '\0';
}

// What the gap scan needs to know of a byte where a character begins, built
// from the character classes and the sentence rule (rules::EndsSentence).
namespace gap {
constexpr uint8_t kStop = 1;        // an ASCII letter or the NUL: the gap ends
constexpr uint8_t kLineBreak = 2;   // CR or LF: the gap ends unless quoted lines are converted
constexpr uint8_t kPunct = 4;       // a single byte that ends a sentence (. :)
constexpr uint8_t kLead = 8;        // a lead byte (a pair when a trail byte follows)
constexpr uint8_t kPlainLead = 16;  // with kLead: its pairs are no letters and end no sentence (kana, kanji)

// True when no pair with the lead byte `lead` is a full-width letter or
// ends a sentence.
constexpr bool PairsArePlain(unsigned lead) {
    for (unsigned t = 0x40; t <= 0xFC; ++t) {
        const unsigned code = lead << 8 | t;
        if (code - 0x8260u <= 0x8279u - 0x8260u || code - 0x8281u <= 0x829Au - 0x8281u ||
            rules::EndsSentence(code, ToolOptions{}))
            return false;
    }
    return true;
}

struct ByteTable {
    uint8_t Kind[256];
    constexpr ByteTable() : Kind() {
        for (int c = 0; c < 256; ++c) {
            uint8_t k = 0;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0) k = kStop;
            if (c == '\r' || c == '\n') k = kLineBreak;
            else if (rules::EndsSentence(static_cast<unsigned>(c), ToolOptions{})) k = kPunct;
            if (IsLeadByte(static_cast<unsigned char>(c)))
                k = PairsArePlain(static_cast<unsigned>(c)) ? kLead | kPlainLead : kLead;
            Kind[c] = k;
        }
    }
};
constexpr ByteTable kBytes{};
}  // namespace gap

// The characters that end a sentence wherever they stand, as the gap finder
// below looks for them: found from rules::EndsSentence, which must name two
// single bytes below 0x40 (never a trail byte, so always a character of
// their own) and two pairs with one lead byte.
struct SentenceEnds {
    unsigned char Single[2];
    unsigned char Lead;
    unsigned char Trail[2];
    int SingleCount, PairCount;
    constexpr SentenceEnds() : Single(), Lead(), Trail(), SingleCount(0), PairCount(0) {
        for (unsigned c = 1; c < 0x80; ++c)
            if (c != '\r' && c != '\n' && rules::EndsSentence(c, ToolOptions{}) && SingleCount++ < 2)
                Single[SingleCount - 1] = static_cast<unsigned char>(c);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
            for (unsigned t = 0x40; t <= 0xFC; ++t)
                if (IsLeadByte(static_cast<unsigned char>(lead)) && IsTrailByte(static_cast<unsigned char>(t)) &&
                    rules::EndsSentence(lead << 8 | t, ToolOptions{}) && PairCount++ < 2) {
                    Lead = static_cast<unsigned char>(lead);
                    Trail[PairCount - 1] = static_cast<unsigned char>(t);
                }
    }
};
constexpr SentenceEnds kSentenceEnds{};
static_assert(kSentenceEnds.SingleCount == 2 && kSentenceEnds.Single[0] < 0x40 && kSentenceEnds.Single[1] < 0x40 &&
                  kSentenceEnds.PairCount == 2 && (kSentenceEnds.Lead << 8 | kSentenceEnds.Trail[0]) >> 8 ==
                                                      (kSentenceEnds.Lead << 8 | kSentenceEnds.Trail[1]) >> 8,
              "the gap finder knows two single bytes and two pairs of one lead byte that end a sentence");

#if defined(__SSE2__)
// lo <= v <= hi, byte by byte, for a range on one side of 0x80 given as
// signed values (SSE2 compares signed bytes only).
inline __m128i InSignedRange(__m128i v, int lo, int hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi + 1)), v));
}

inline uint64_t Mask16(__m128i v, int k) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * k);
}

// Passes the gap at `pos`, a character's start, 64 bytes at a time while
// the block lies before `limit`: up to the first ASCII letter, full-width
// letter, NUL or (ProcessQuotedLine clear) line break, setting the flags as
// the character walk does for what it passes. Gives the position reached,
// a character's start.
//
// Where characters begin: a lead byte followed by a trail byte is a pair;
// every other byte is a character of its own. With P the positions where a
// pair could begin, the byte behind any position outside P begins a
// character, so every run of P begins with a character, and within the run
// pairs begin at every other position. Adding the heads of the runs that
// begin at even bits to P carries through exactly those runs and clears them.
inline uint32_t PassLongGap(const char* buffer, uint32_t pos, uint32_t limit, ScanState& state, const ToolOptions& o) {
    while (pos <= limit) {
        const char* p = buffer + pos;
        uint64_t pairable = 0, letters = 0, wideLetters = 0, breaks = 0, nul = 0, ends = 0, pairEnds = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
            const __m128i lead = InSignedRange(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1 - 256, 0xDC - 256);
            // Trail bytes 0x40-0x7E and 0x80-0xFC (IsTrailByte).
            const __m128i trail =
                _mm_or_si128(InSignedRange(next, 0x40, 0x7E), _mm_cmpgt_epi8(_mm_set1_epi8(0xFD - 256), next));
            pairable |= Mask16(_mm_and_si128(lead, trail), k);
            letters |= Mask16(InSignedRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), k);
            const __m128i lead82 = _mm_cmpeq_epi8(v, _mm_set1_epi8('\x82'));
            wideLetters |= Mask16(_mm_and_si128(lead82, _mm_or_si128(InSignedRange(next, 0x60, 0x79),
                                                                     InSignedRange(next, 0x81 - 256, 0x9A - 256))), k);
            breaks |= Mask16(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))), k);
            nul |= Mask16(_mm_cmpeq_epi8(v, _mm_setzero_si128()), k);
            ends |= Mask16(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kSentenceEnds.Single[0]))),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kSentenceEnds.Single[1])))), k);
            pairEnds |= Mask16(
                _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kSentenceEnds.Lead))),
                              _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(kSentenceEnds.Trail[0]))),
                                           _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(kSentenceEnds.Trail[1]))))),
                k);
        }
        constexpr uint64_t kEvenBits = 0x5555555555555555ull;
        const uint64_t heads = pairable & ~(pairable << 1);
        const uint64_t oddRuns = pairable & (pairable + (heads & kEvenBits));
        const uint64_t evenRuns = pairable & ~oddRuns;
        const uint64_t pairs = (evenRuns & kEvenBits) | (oddRuns & ~kEvenBits);
        const uint64_t starts = ~(pairs << 1);
        // A pair that reaches past the block is left to the character walk.
        uint64_t stop = (letters & starts) | (wideLetters & pairs) | nul | (pairs & (uint64_t{1} << 63));
        if (!o.ProcessQuotedLine) stop |= breaks;
        const uint32_t reach = stop ? TrailingZeros64(stop) : 64;
        const uint64_t passed = reach >= 64 ? ~uint64_t{0} : (uint64_t{1} << reach) - 1;
        uint64_t sentence = (ends | (pairEnds & pairs)) & passed;
        if (rules::EndsSentence('\n', o)) sentence |= breaks & passed;
        if (sentence) state.SentenceStart = 1;
        if (breaks & passed) state.FirstOfLine = 1;
        pos += reach;
        if (reach < 64) break;
    }
    return pos;
}
#endif

// Copies the gap in front of the next word: everything up to the next letter,
// the NUL, or (while ProcessQuotedLine is clear) a CR or LF. Sets
// SentenceStart behind a character that ends a sentence, FirstOfLine behind
// a line break. From a kana or kanji on, the gap is passed 64 bytes at a
// time while they lie before `fastLimit` (PassLongGap).
template <bool InPlace>
inline void ScanGapIn(char* buffer, ScanState& state, const ToolOptions& o, uint32_t fastLimit) {
    const uint32_t start = state.ReadPos;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer);
    uint32_t pos = start;
    for (;;) {
        const unsigned kind = gap::kBytes.Kind[p[pos]];
        if (kind == 0) {
            ++pos;
            continue;
        }
        if (kind & gap::kLead) {
            const unsigned char t = p[pos + 1];
            if (!IsTrailByte(t)) {
                ++pos;   // a lead byte without its trail byte is a byte of its own
                continue;
            }
            if (kind & gap::kPlainLead) {
                pos += 2;
#if defined(__SSE2__)
                // Kana and kanji come in long runs.
                if (pos <= fastLimit) pos = PassLongGap(buffer, pos, fastLimit, state, o);
#endif
                continue;
            }
            const unsigned code = static_cast<unsigned>(p[pos]) << 8 | t;
            if (code - 0x8260u <= 0x829Au - 0x8260u && IsWideLetterClass(ClassifyChar(buffer + pos)))
                break;   // a full-width letter
            state.SentenceStart = static_cast<uint8_t>(state.SentenceStart | rules::EndsSentence(code, o));
            pos += 2;
            continue;
        }
        if (kind & gap::kStop) break;
        if (kind & gap::kLineBreak) {
            if (!o.ProcessQuotedLine) break;
            state.FirstOfLine = 1;
        } else {
            state.SentenceStart = 1;
        }
        ++pos;
    }
    if (pos != start) {
        EmitSource<InPlace>(buffer, state, start, pos - start);
        state.ReadPos = pos;
    }
}

// True when the character at `position` is one of the host's quote marks
// (key "Inyouhu" of section "Option" in the ini file `iniPath`, read once per
// process; without a path, the default marks).
bool IsQuoteMark(const char* position, const char* iniPath);
// Forgets the list, so that the next IsQuoteMark reads the ini file again
// (for ResetEngineStateForTests).
void ForgetQuoteMarks();

// For tests only: forgets the quote-mark list and the keyword table (and frees
// the table), so that the next conversion reads the host's ini file and the
// keyword file again. The tool itself loads each at most once per process.
void ResetEngineStateForTests();
