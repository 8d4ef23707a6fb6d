// The block finder of the pass: sixty-four bytes of text as bit masks of the
// characters the rules name, every mask built from a character set of
// CharSets.h, which is built from the rule's own predicate.
#pragma once

#include <cstdint>

#include "convert/CharClass.h"
#include "convert/CharSets.h"
#include "convert/Rules.h"
#include "convert/SentenceRules.h"
#include "convert/ToolOptions.h"

// The characters the block finder looks for, each as its rule names it.
namespace blockchars {

constexpr ToolOptions WithEnglishSentences() {
    ToolOptions o{};
    o.EnglishSentences = 1;
    return o;
}

constexpr bool AsciiLetter(unsigned c) { return c < 0x100 && IsLetterClass(ClassOfByte(c)); }
constexpr bool AsciiUpper(unsigned c) { return c < 0x100 && ClassOfByte(c) == CharClass::Upper; }
constexpr bool AddressMark(unsigned c) { return c < 0x100 && rules::IsAddressMark(c); }
constexpr bool Nul(unsigned c) { return c < 0x100 && ClassOfByte(c) == CharClass::End; }
constexpr bool Apostrophe(unsigned c) { return c < 0x100 && ClassOfByte(c) == CharClass::Apostrophe; }
constexpr bool WideLetter(unsigned c) { return c > 0xFF && IsWideLetterClass(ClassOfPair(c)); }
constexpr bool WideApostrophe(unsigned c) { return c > 0xFF && ClassOfPair(c) == CharClass::WideApostrophe; }
constexpr bool LineBreak(unsigned c) { return sentence::IsLineBreakCode(c); }
constexpr bool Blank(unsigned c) { return sentence::IsBlankCode(c); }
constexpr bool Opening(unsigned c) { return sentence::IsOpeningBracketCode(c); }
// The characters other than line breaks that may end a sentence wherever
// they stand (rules::EndsSentence without a place), without and with
// EnglishSentences.
constexpr bool EndsPlain(unsigned c) { return !LineBreak(c) && rules::EndsSentence(c, ToolOptions{}); }
constexpr bool EndsEnglish(unsigned c) { return !LineBreak(c) && rules::EndsSentence(c, WithEnglishSentences()); }
constexpr bool Lead(unsigned c) { return c < 0x100 && IsLeadByte(static_cast<unsigned char>(c)); }
constexpr bool Trail(unsigned c) { return c < 0x100 && IsTrailByte(static_cast<unsigned char>(c)); }

constexpr bool LeadsAreHigh() {
    for (const ByteSpan& s : ByteSet<Lead>::Spans)
        if (s.Lo < 0x80) return false;
    return true;
}
static_assert(LeadsAreHigh(), "the block finder looks for pairs only where a byte from 0x80 on stands");

}  // namespace blockchars

// Sixty-four bytes of text at a character's start as bit masks, bit i for
// byte i.
struct BlockMasks {
    uint64_t Letters;   // ASCII letters where a character begins
    uint64_t Ends;      // characters other than line breaks that may end a sentence
    uint64_t Breaks;    // CR and LF
    uint64_t Blanks;    // blanks, both bytes of a double-byte one
    uint64_t Stop;      // what the character walk must take: see ScanBlock
    uint64_t Joins;     // characters that may join a word: see ScanBlock
    uint64_t WideLetters;   // full-width letters (their lead bytes)
    uint64_t Upper;     // the upper-case ones of Letters
    uint64_t AddressMarks;  // while ProcessURLString is off: what follows a word that may begin an address
    uint32_t End;       // 63 when a pair begins at the last byte (it reaches past the block), else 64
};

#if defined(__SSE2__)

inline uint64_t Mask16(__m128i v, int k) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * k);
}

// Which masks a pass needs beside those every pass needs, from its
// options (ScanKindOf); the block finder is built for each kind.
constexpr unsigned kScanEnglish = 1;       // EnglishSentences: its sentence ends and opening brackets
constexpr unsigned kScanMarks = 2;         // ProcessURLString off: the address marks
constexpr unsigned kScanApostrophes = 4;   // ConsiderQuotationAsEnglishWord: the apostrophe joins words

inline unsigned ScanKindOf(const ToolOptions& o) {
    return (o.EnglishSentences ? kScanEnglish : 0) | (o.ProcessURLString ? 0 : kScanMarks) |
           (o.ConsiderQuotationAsEnglishWord ? kScanApostrophes : 0);
}

namespace blockchars {
// True when no byte the rule names as a single byte is a lead byte: where
// the byte test holds, a character of one byte begins or a trail byte
// stands, never a pair, so the byte test and the pair test of one rule can
// share one mask, cut to the characters' starts.
template <CodeRule Rule>
constexpr bool NoLeadByteIn() {
    for (unsigned c = 0; c < 256; ++c)
        if (Rule(c) && Lead(c)) return false;
    return true;
}
}  // namespace blockchars

// 0xFF in every byte of `v` (and `next`, the bytes behind them) that begins
// a character of the rule, supposing a character begins there: the byte
// test and the pair test in one vector (see NoLeadByteIn).
template <CodeRule Rule>
inline __m128i CharsIn(__m128i v, __m128i next) {
    static_assert(blockchars::NoLeadByteIn<Rule>(), "a single byte of the rule is a lead byte");
    if (PairSet<Rule>::Spans.size() == 0) return BytesIn<Rule>(v);
    if (ByteSet<Rule>::Spans.size() == 0) return PairsIn<Rule>(v, next);
    return _mm_or_si128(BytesIn<Rule>(v), PairsIn<Rule>(v, next));
}

// The masks of the 64 bytes at `p`, reading also the byte behind them, for
// a pass of the kind `Kind` (the masks it does not need are 0).
//
// Where characters begin: a lead byte followed by a trail byte is a pair;
// every other byte is a character of its own. With P the positions where a
// pair could begin, the byte behind any position outside P begins a
// character, so every run of P begins with a character, and within the run
// pairs begin at every other position. Adding the heads of the runs that
// begin at even bits to P carries through exactly those runs and clears them.
//
// The block stops at what the character walk must take: the NUL and, with
// EnglishSentences, an opening bracket, whose end the walk notes for the
// pronoun rule. A word that touches a character that may join it (a
// full-width letter or apostrophe, or with ConsiderQuotationAsEnglishWord
// an apostrophe) is measured by the rule book. Kana, kanji, the other pairs
// and single bytes from 0x80 on lie in the gaps.
template <unsigned Kind>
inline BlockMasks ScanBlockOf(const char* p, const ToolOptions& o) {
    using namespace blockchars;
    constexpr bool English = (Kind & kScanEnglish) != 0;
    constexpr CodeRule kEnds = English ? EndsEnglish : EndsPlain;
    static_assert(NoLeadByteIn<Nul>() && NoLeadByteIn<Opening>() && NoLeadByteIn<Apostrophe>(),
                  "the stops and the joining characters share a mask with pairs");
    uint64_t letters = 0, upper = 0, marks = 0, ends = 0, breaks = 0, blanks = 0, stops = 0, joins = 0;
    uint64_t pairable = 0, wideLetters = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
        letters |= Mask16(BytesIn<AsciiLetter>(v), k);
        upper |= Mask16(BytesIn<AsciiUpper>(v), k);
        if (Kind & kScanMarks) marks |= Mask16(BytesIn<AddressMark>(v), k);
        breaks |= Mask16(BytesIn<LineBreak>(v), k);
        __m128i stop = BytesIn<Nul>(v);
        if (English) stop = _mm_or_si128(stop, BytesIn<Opening>(v));
        __m128i join = _mm_setzero_si128();
        if (Kind & kScanApostrophes) join = BytesIn<Apostrophe>(v);
        if (_mm_movemask_epi8(v) == 0) {
            // No byte from 0x80 on: no pair begins here.
            ends |= Mask16(BytesIn<kEnds>(v), k);
            blanks |= Mask16(BytesIn<Blank>(v), k);
            stops |= Mask16(stop, k);
            joins |= Mask16(join, k);
            continue;
        }
        pairable |= Mask16(_mm_and_si128(BytesIn<Lead>(v), BytesIn<Trail>(next)), k);
        const __m128i wide = PairsIn<WideLetter>(v, next);
        wideLetters |= Mask16(wide, k);
        joins |= Mask16(_mm_or_si128(join, _mm_or_si128(wide, PairsIn<WideApostrophe>(v, next))), k);
        ends |= Mask16(CharsIn<kEnds>(v, next), k);
        blanks |= Mask16(CharsIn<Blank>(v, next), k);
        if (English) stop = _mm_or_si128(stop, PairsIn<Opening>(v, next));
        stops |= Mask16(stop, k);
    }
    constexpr uint64_t kEvenBits = 0x5555555555555555ull;
    const uint64_t heads = pairable & ~(pairable << 1);
    const uint64_t oddRuns = pairable & (pairable + (heads & kEvenBits));
    const uint64_t evenRuns = pairable & ~oddRuns;
    const uint64_t pairs = (evenRuns & kEvenBits) | (oddRuns & ~kEvenBits);
    const uint64_t starts = ~(pairs << 1);   // where characters begin
    const uint64_t singles = starts & ~pairs;   // characters of one byte
    BlockMasks m;
    m.Letters = letters & singles;
    m.Upper = upper & singles;
    m.AddressMarks = marks & singles;
    m.Ends = ends & starts;
    m.Breaks = breaks & singles;
    if (rules::EndsSentence('\n', o)) m.Ends |= m.Breaks;
    const uint64_t blankStarts = blanks & starts;
    m.Blanks = blankStarts | (blankStarts & pairs) << 1;
    m.Stop = stops & starts;
    m.Joins = joins & starts;
    m.WideLetters = wideLetters & pairs;
    m.End = 64 - static_cast<uint32_t>(pairs >> 63);
    return m;
}

// The masks for a pass with the options `o` and EnglishSentences as
// `English` says.
template <bool English>
inline BlockMasks ScanBlock(const char* p, const ToolOptions& o) {
    switch (ScanKindOf(o) & ~kScanEnglish) {
        case kScanMarks: return ScanBlockOf<kScanMarks | (English ? kScanEnglish : 0)>(p, o);
        case kScanApostrophes: return ScanBlockOf<kScanApostrophes | (English ? kScanEnglish : 0)>(p, o);
        case kScanMarks | kScanApostrophes:
            return ScanBlockOf<kScanMarks | kScanApostrophes | (English ? kScanEnglish : 0)>(p, o);
        default: return ScanBlockOf<English ? kScanEnglish : 0>(p, o);
    }
}

#endif
