// The 64-byte blocks: the ASCII words of a stretch of text converted a block
// at a time from bit masks of its bytes (SSE2 builds only). Part of the pass
// (Pass.cpp), which inlines them.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "convert/Abbreviations.h"
#include "convert/Headline.h"
#include "convert/Keywords.h"
#include "convert/Pass.h"
#include "convert/ScanState.h"
#include "convert/ToolOptions.h"
#include "convert/Word.h"
#include "convert/WordIndex.h"
#include "convert/WordPath.h"

// For Pass.cpp alone. Internal linkage lets the compiler take these steps as
// the pass's own and inline them into it; with external linkage it keeps the
// blocks out of line.
namespace {

// The byte `Byte` in the byte positions of the set bits of an 8-bit mask.
template <uint8_t Byte>
struct ByteRowTable {
    uint64_t Row[256];
    constexpr ByteRowTable() : Row() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) Row[b] |= uint64_t{Byte} << (8 * i);
    }
};
// Bit 5 of ASCII letters: cleared for upper case, set for lower case.
constexpr ByteRowTable<0x20> kBit5{};
// 0x21 in the trail byte of a full-width letter: added, upper case goes to
// lower (0x60-0x79 to 0x81-0x9A), and taken away, back, never carrying into
// the next byte.
constexpr ByteRowTable<0x21> kBit21{};

// Adds 0x21 to the bytes of the 64 at `p` where `up` has a bit and takes it
// from those where `down` has one (the trail bytes of full-width letters).
inline void ShiftWideLetters(char* p, uint64_t up, uint64_t down) {
    for (int k = 0; k < 8; ++k) {
        const uint32_t u = (up >> (8 * k)) & 0xFF, d = (down >> (8 * k)) & 0xFF;
        if ((u | d) == 0) continue;
        Store8(p + 8 * k, Load8(p + 8 * k) + kBit21.Row[u] - kBit21.Row[d]);
    }
}


inline uint64_t Mask16(__m128i v, int k) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * k);
}

// Signed byte compares (SSE2 has no unsigned ones): lo <= v <= hi for a
// range on one side of 0x80 given as signed values, lo > -128 and hi < 127.
inline __m128i InSignedRange(__m128i v, int lo, int hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi + 1)), v));
}

// What the blocks take in beside the ASCII words, fixed for a pass by its
// options (MakeBlockPlan). With headline style, whose list is checked by
// ASCII letters, no converted full-width letters; the block stops at them
// as it always did, and the general steps take them.
struct BlockPlan {
    bool LineStarts;       // quoted lines are passed: a line that may begin with a quote mark or a blank ends the block
    bool LfEndsSentence;   // ConsiderLfAsPunct (without ProcessQuotedLine): a line break ends a sentence
    bool WideWords;        // full-width letters are words that are never converted (ProcessZenChar off)
    bool WideLetters;      // full-width letters and apostrophes are converted in words (ProcessZenChar on)
    bool WidthsJoin;       // with WideLetters: letters of both widths make one word (DistinguishingCharWidth off)
    bool Apostrophes;      // ConsiderQuotationAsEnglishWord: an apostrophe behind a letter joins the word
    bool Addresses;        // ProcessURLString off: a URL or mail address is passed inside the block
    bool Keywords;         // keywords are in use (a keyword at an address's first word wins over it)
    const bool* LineStartStops;   // with LineStarts: the first bytes of such lines
    const char* IniPath;          // the host's ini file, for the quote marks
};

// The apostrophe still ends a block where it may join a word and the blocks
// do not take it in.
inline bool ApostropheStops(const ToolOptions& o, const BlockPlan& plan) {
    return o.ConsiderQuotationAsEnglishWord && !plan.Apostrophes;
}

// The bytes that end a block wherever they stand: NUL, and the apostrophe
// while it may join a word outside the plan. Neither is a trail byte, so
// each is a character of its own.
inline __m128i EndBytes(__m128i v, const ToolOptions& o, const BlockPlan& plan) {
    __m128i stop = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    if (ApostropheStops(o, plan)) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    return stop;
}

// The full-width letters and apostrophe, and a few more: where `v` and the
// bytes behind it (`next`, the same load one byte on) hold 0x82 followed by
// a byte below 0x9F (the letters 0x8260-0x8279 and 0x8281-0x829A among
// them, but not the hiragana 0x829F-0x82F1) or 0x81 followed by 0x66,
// supposing a character begins there. `lead81` marks the bytes 0x81 of `v`.
inline __m128i WideWordPairs(__m128i v, __m128i next, __m128i lead81) {
    const __m128i below9F = _mm_cmpeq_epi8(_mm_min_epu8(next, _mm_set1_epi8('\x9E')), next);
    return _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\x82')), below9F),
                        _mm_and_si128(lead81, _mm_cmpeq_epi8(next, _mm_set1_epi8(0x66))));
}

// Whether a stop is common enough in the plan's text to look at the first
// sixteen bytes before the whole block: the apostrophe outside the plan, the
// full-width letters where they are not taken in.
inline bool LooksEarly(const ToolOptions& o, const BlockPlan& plan) {
    return ApostropheStops(o, plan) || !(plan.WideWords || plan.WideLetters);
}

// A cheap look at the first sixteen bytes of a block: nonzero when any may
// stop it for those two reasons (the pairs are taken wherever they stand,
// whether a character begins there or not).
inline int MayStopEarly(const char* p, const ToolOptions& o, const BlockPlan& plan) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stop = EndBytes(v, o, plan);
    if (!(plan.WideWords || plan.WideLetters)) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i lead81 = _mm_cmpeq_epi8(v, _mm_set1_epi8('\x81'));
        stop = _mm_or_si128(stop, WideWordPairs(v, next, lead81));
    }
    return _mm_movemask_epi8(stop);
}

// Sixty-four bytes of the text as bit masks, bit i for byte i.
struct BlockMasks {
    uint64_t Letter;   // ASCII letters where a character begins (also those inside an address)
    uint64_t Upper;    // A-Z where a character begins
    uint64_t Stop;     // where the block must end (see ScanBlock)
    uint64_t Punct;    // . and : of either width where a character begins
    uint64_t Break;    // CR and LF
    uint64_t Apos;     // the apostrophe 0x27
    uint64_t Wide;     // the lead bytes of full-width letters (with WideWords or WideLetters)
    uint64_t WideUpper;   // the lead bytes of full-width A-Z (with WideLetters)
    uint64_t WideApos;    // the lead bytes of full-width apostrophes (with WideWords or WideLetters)
    uint64_t Addr;     // the bytes of the addresses passed inside the block
};

inline uint64_t BitsBelow(uint32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// The offset (up to 64) of the first byte at or after `from` in the block
// at `p` that ends an address of the kind that `url` names, as AddressLength
// walks it: for a URL a blank, a line break, a quote or the NUL (none of
// them is a trail byte, so the pairs it skips never hide one); for a mail
// address anything but an ASCII letter, a digit, @ and ".".
inline uint32_t AddressEndIn(const char* p, uint32_t from, bool url) {
    uint32_t i = from;
    for (; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (url) {
            if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'') break;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                     c == '@' || c == '.')) {
            break;
        }
    }
    return i;
}

// The masks of the 64 bytes at `p`, a character's start, reading also the
// byte behind them (p[64]).
//
// Where characters begin: a lead byte followed by a trail byte is a pair
// (IsDoubleBytePair); every other byte is a character of its own. With P the
// positions where a pair could begin, the byte behind any position outside P
// begins a character, so every run of P begins with a character, and within
// the run pairs begin at every other position: the pairs of a run that
// begins at an even bit are its even bits, those of a run that begins at an
// odd bit its odd bits. Adding the heads of the runs that begin at even bits
// to P carries through exactly those runs and clears them.
//
// A block stops at the end bytes (EndBytes), at a pair that reaches past the
// block, and at what the plan does not take in: a full-width letter or
// apostrophe (the general steps take the words with those), or, where
// full-width words are taken in, one that touches an ASCII letter (the two
// may be one word or two); a line start that may be quoted (at the head of
// the line breaks in front of it, and at the last line breaks of the block);
// a colon behind a word that begins an address, unless the address ends
// inside the block. Kana, kanji, other double-byte characters and single
// bytes from 0x80 on lie in the gaps between words, as for ScanGap.
inline BlockMasks ScanBlock(const char* p, const ToolOptions& o, const BlockPlan& plan) {
    BlockMasks m{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint64_t colons = 0, lowerBit = 0, high = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
        // Bytes from 0x80 on are negative and never letters. Bit 5 of a
        // letter is clear in upper case; shifted to bit 7 (the shift within
        // 16-bit lanes moves no bit 5 into another byte's bit 7), the mask
        // takes it.
        m.Letter |= Mask16(InSignedRange(folded, 'a', 'z'), k);
        lowerBit |= Mask16(_mm_slli_epi16(v, 2), k);
        high |= Mask16(v, k);
        m.Stop |= Mask16(EndBytes(v, o, plan), k);
        m.Break |= Mask16(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))), k);
        m.Apos |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), k);
        const __m128i colon = _mm_cmpeq_epi8(v, _mm_set1_epi8(':'));
        colons |= Mask16(colon, k);
        m.Punct |= Mask16(_mm_or_si128(colon, _mm_cmpeq_epi8(v, _mm_set1_epi8('.'))), k);
    }
    // Without a byte from 0x80 on there is no lead byte, so no pair, and
    // every byte begins a character (English text).
    uint64_t pairable = 0, widePairs = 0, widePunct = 0, wideUpper = 0, wideApos = 0;
    for (int k = 0; k < 4 && high != 0; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
        // Lead bytes 0x81-0x9F and 0xE0-0xFC (with bit 5 flipped, 0xA1-0xDC,
        // as in IsLeadByte); trail bytes 0x40-0x7E and 0x80-0xFC.
        const __m128i lead = InSignedRange(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1 - 256, 0xDC - 256);
        const __m128i trail =
            _mm_or_si128(InSignedRange(next, 0x40, 0x7E), _mm_cmpgt_epi8(_mm_set1_epi8(0xFD - 256), next));
        pairable |= Mask16(_mm_and_si128(lead, trail), k);
        const __m128i lead81 = _mm_cmpeq_epi8(v, _mm_set1_epi8('\x81'));
        if (plan.WideWords || plan.WideLetters) {
            // The full-width letters exactly: 0x82 with 0x60-0x79 or 0x81-0x9A.
            const __m128i lead82 = _mm_cmpeq_epi8(v, _mm_set1_epi8('\x82'));
            const __m128i upper = _mm_and_si128(lead82, InSignedRange(next, 0x60, 0x79));
            const __m128i lower = _mm_and_si128(lead82, InSignedRange(next, 0x81 - 256, 0x9A - 256));
            widePairs |= Mask16(_mm_or_si128(upper, lower), k);
            if (plan.WideLetters) wideUpper |= Mask16(upper, k);
            wideApos |= Mask16(_mm_and_si128(lead81, _mm_cmpeq_epi8(next, _mm_set1_epi8(0x66))), k);
        } else {
            widePairs |= Mask16(WideWordPairs(v, next, lead81), k);
        }
        // 0x44 and 0x46 (full-width . and :) are the bytes that 0x02 turns into 0x46.
        const __m128i stopOrColon = _mm_cmpeq_epi8(_mm_or_si128(next, _mm_set1_epi8(2)), _mm_set1_epi8(0x46));
        widePunct |= Mask16(_mm_and_si128(lead81, stopOrColon), k);
    }
    constexpr uint64_t kEvenBits = 0x5555555555555555ull;
    const uint64_t heads = pairable & ~(pairable << 1);
    const uint64_t oddRuns = pairable & (pairable + (heads & kEvenBits));
    const uint64_t evenRuns = pairable & ~oddRuns;
    const uint64_t pairs = (evenRuns & kEvenBits) | (oddRuns & ~kEvenBits);
    const uint64_t starts = ~(pairs << 1);
    m.Letter &= starts;
    m.Upper = m.Letter & ~lowerBit;
    m.Stop |= pairs & (uint64_t{1} << 63);
    if (plan.WideWords) {
        // Full-width words pass whole; one that touches an ASCII letter
        // (directly in front of it or behind it, also behind an apostrophe
        // that may join the full-width word) or follows an apostrophe that
        // may join an ASCII word stops the block.
        m.Wide = pairs & widePairs;
        m.WideApos = pairs & wideApos;
        m.Stop |= (m.Wide & ((m.Letter << 1) | (m.Apos << 1) | (m.Letter >> 2))) | (m.WideApos & (m.Letter >> 2));
    } else if (plan.WideLetters) {
        m.Wide = pairs & widePairs;
        m.WideUpper = pairs & wideUpper;
        m.WideApos = pairs & wideApos;
        // Where a change of width ends a word, a full-width letter or
        // apostrophe that touches an ASCII letter or apostrophe stops the
        // block: the two may be one word or two.
        if (!plan.WidthsJoin) {
            const uint64_t ascii = m.Letter | m.Apos;
            m.Stop |= (m.Wide | m.WideApos) & ((ascii << 1) | (ascii >> 2));
        }
    } else {
        m.Stop |= pairs & widePairs;
    }
    m.Punct |= pairs & widePunct;
    // A line that may be quoted (one beginning with a byte that may begin a
    // quote mark or a blank) is for the general steps: the block ends at the
    // head of the line breaks in front of it, and at the head of the line
    // breaks that reach the block's end, whose line start it cannot see.
    //
    // A line that begins with a quote mark and ends inside the block is
    // passed whole, as the general steps pass it: its bytes hold no word,
    // no sentence end and no stop; the line breaks behind it are line
    // breaks as any other.
    if (plan.LineStarts && m.Break) {
        const uint64_t breakHeads = m.Break & ~(m.Break << 1);
        uint64_t lineStarts = (m.Break << 1) & ~m.Break;
        if (m.Break >> 63) m.Stop |= uint64_t{1} << (63 - __builtin_clzll(breakHeads));
        uint64_t quoted = 0;
        for (; lineStarts != 0; lineStarts &= lineStarts - 1) {
            const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(lineStarts));
            if (!plan.LineStartStops[static_cast<unsigned char>(p[at])]) continue;
            const uint64_t breaksBehind = m.Break & ~BitsBelow(at);
            if (breaksBehind != 0 && IsQuoteMark(p + at, plan.IniPath)) {
                quoted |= BitsBelow(static_cast<uint32_t>(__builtin_ctzll(breaksBehind))) & ~BitsBelow(at);
                continue;
            }
            m.Stop |= uint64_t{1} << (63 - __builtin_clzll(breakHeads & BitsBelow(at)));
            break;   // the block ends there
        }
        if (quoted) {
            m.Letter &= ~quoted;
            m.Upper &= ~quoted;
            m.Stop &= ~quoted;
            m.Punct &= ~quoted;
            m.Apos &= ~quoted;
            m.Wide &= ~quoted;
            m.WideUpper &= ~quoted;
            m.WideApos &= ~quoted;
            colons &= ~quoted;
        }
    }
    // While addresses are recognised, a colon behind a word that begins an
    // address: the address is passed inside the block when it ends there
    // (its bytes then stop nothing), else the colon stops the block and the
    // general steps take the address. A word is its letters and, with the
    // plan's apostrophes, the apostrophes behind them.
    if (!o.ProcessURLString) {
        uint64_t word = m.Letter | (plan.Apostrophes ? m.Apos & (m.Letter << 1) : 0);
        if (plan.WideLetters && plan.WidthsJoin) {
            // Letters of both widths, and apostrophes of both widths behind
            // a letter of either, make one word.
            const uint64_t letterEnds = m.Letter | (m.Wide << 1);
            const uint64_t wideJoined = plan.Apostrophes ? m.WideApos & (letterEnds << 1) : 0;
            word = m.Letter | m.Wide | (m.Wide << 1) | wideJoined | (wideJoined << 1) |
                   (plan.Apostrophes ? m.Apos & (letterEnds << 1) : 0);
        }
        uint32_t passed = 0;   // behind the last address found
        for (uint64_t c = colons & (word << 1); c != 0; c &= c - 1) {
            const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(c));
            if (at < passed) continue;
            const uint64_t notWord = ~word & BitsBelow(at);
            uint32_t from = notWord ? 64 - static_cast<uint32_t>(__builtin_clzll(notWord)) : 0;
            // A word does not begin inside the address in front of it, nor at
            // the apostrophe that ended that address (the gap passes it).
            if (from < passed) from = passed + (p[passed] == '\'' ? 1 : 0);
            if (from >= at) continue;
            if (!BeginsAddress(p + from, at - from)) continue;
            // A keyword that takes the address's first word leaves no
            // address: the rest is text as any other.
            if (plan.Keywords) {
                int32_t entry;
                uint32_t matched;
                if (FindKeywordAt(p + from, &entry, &matched)) continue;
            }
            const uint32_t end = plan.Addresses ? AddressEndIn(p, BeginsUrl(p + from, at - from) ? at : at + 1,
                                                               BeginsUrl(p + from, at - from))
                                                : 64;
            if (end >= 64) {
                m.Stop |= uint64_t{1} << at;
                break;
            }
            m.Addr |= BitsBelow(end) & ~BitsBelow(from);
            passed = end;
            // A mail address may end at a full-width letter, which begins a
            // word of its own: the block ends there, behind the address.
            if ((m.Wide >> end) & 1) {
                m.Stop |= uint64_t{1} << end;
                break;
            }
        }
        m.Stop &= ~m.Addr;
    }
    return m;
}

// The case changes of a block applied where it stands: bit 5 cleared and
// set by the masks, full-width trail bytes shifted.
inline void ConvertInBlock(char* p, uint64_t clear5, uint64_t set5, uint64_t up21, uint64_t down21) {
    if (clear5 | set5) {
        for (int k = 0; k < 8; ++k) {
            uint64_t v = Load8(p + 8 * k);
            v &= ~kBit5.Row[(clear5 >> (8 * k)) & 0xFF];
            v |= kBit5.Row[(set5 >> (8 * k)) & 0xFF];
            Store8(p + 8 * k, v);
        }
    }
    if (up21 | down21) ShiftWideLetters(p, up21, down21);
}

inline uint64_t BitsBetween(uint32_t from, uint32_t to) {   // bits from..to-1, to <= 64
    const uint64_t below = to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
    return below & ~((uint64_t{1} << from) - 1);
}

// The block's words end in front of byte `reach`: the word masks keep only
// the bits below it.
inline void EndWordsAt(uint32_t reach, uint64_t& runs, uint64_t& heads, uint64_t& tails) {
    const uint64_t keep = BitsBetween(0, reach);
    runs &= keep;
    heads &= keep;
    tails &= keep;
}

// Copies the first `n` bytes (1 to 64) of the block at `from` to `to`, at
// least eight bytes below it, clearing bit 5 where `clear5` has a bit and
// setting it where `set5` has one. Eight bytes at a time, each chunk loaded
// before the one below it is stored; up to seven bytes behind the n are
// written too.
inline void CopyChunks(char* to, const char* from, uint32_t n, uint64_t clear5, uint64_t set5) {
    for (uint32_t k = 0; 8 * k < n; ++k) {
        uint64_t v = Load8(from + 8 * k);
        v &= ~kBit5.Row[(clear5 >> (8 * k)) & 0xFF];
        v |= kBit5.Row[(set5 >> (8 * k)) & 0xFF];
        Store8(to + 8 * k, v);
    }
}

// The plan of the blocks for a pass by `o`, with the word index `words` of
// the keywords in use (null without) and headline style as the pass applies
// it; `iniPath` gives the quote marks for the line starts.
inline BlockPlan MakeBlockPlan(const ToolOptions& o, const WordIndex* words, bool headline,
                               const char* iniPath) {
    BlockPlan plan{};
    plan.LineStarts = !o.ProcessQuotedLine;
    plan.LfEndsSentence = o.ConsiderLfAsPunct && !o.ProcessQuotedLine;
    plan.WideWords = !o.ProcessZenChar;
    plan.WideLetters = o.ProcessZenChar && !headline;
    plan.WidthsJoin = !o.DistinguishingCharWidth;
    plan.Apostrophes = o.ConsiderQuotationAsEnglishWord != 0;
    plan.Addresses = !o.ProcessURLString;
    plan.Keywords = words != nullptr;
    plan.LineStartStops = plan.LineStarts ? QuotedLineStarts(iniPath) : nullptr;
    plan.IniPath = iniPath;
    return plan;
}

// Converts, sixty-four bytes at a time, the ASCII words of a stretch of text
// (kana, kanji and other characters in the gaps are passed over), finding the
// words as runs in bit masks instead of walking them byte by byte. What the
// plan takes in stays in the block: line breaks followed by a line that
// cannot be quoted, full-width words that are not converted, apostrophes
// inside words, addresses that end inside the block. Takes only the words
// that end inside the block, followed by a byte that cannot continue them,
// and leaves ReadPos behind the last one: the state is then exactly what the
// steps of the pass leave behind that word. Needs the line's start already
// examined and 64 source bytes before the NUL.
//
// In place (not Apart), the text is converted where it stands. Apart (the
// output lies below the unread source): the blocks are read at ReadPos and
// written at WritePos, in chunks of eight bytes each loaded before the chunk
// that may overlap it is stored; the last chunk may write up to seven bytes
// behind the output, which must then land on source bytes already read, so
// this needs the two at least eight bytes apart. Nearer, the block is
// converted where it stands and moved down.
//
// With keywords (`words`, the word index of the table), every word is first
// judged by the index; the block ends in front of the first word that a
// keyword may take, which the general steps then handle.
//
// With `lastWordEnd` (HeadlineStyle in each-word mode: where the last word
// ends in the output, kept up to date here), a listed short word keeps lower
// case unless it begins a sentence or a line or is the last before a line
// break or the end; the block ends in front of a listed word where the bytes
// behind the block would decide that.
//
// With `abbreviations` (Abbreviations in sentence mode), the block ends in
// front of the first word that may begin an entry of the abbreviation list.
template <bool Apart>
inline void ConvertAsciiBlocks(char* buffer, ScanState& s, const ToolOptions& o, uint32_t end,
                               const BlockPlan& plan, const WordIndex* words, uint32_t* lastWordEnd,
                               bool abbreviations) {
    const bool looksEarly = LooksEarly(o, plan);
    const uint64_t* filter = abbreviations ? AbbreviationFilter() : nullptr;
    const bool needStop = abbreviations && AbbreviationsNeedAStop();
    while (s.ReadPos + 64 <= end) {
        // Apart, the chunked copy needs the output at least eight bytes
        // below the source; nearer, the block is converted where it stands
        // and then moved down.
        const bool chunked = Apart && s.ReadPos - s.WritePos >= 8;
        char* p = buffer + s.ReadPos;
        // Where stops are common, the first sixteen bytes show many of them
        // (usable < 16) before the whole block is scanned. Leaving early is
        // always safe: the general steps then take the text.
        if (looksEarly && MayStopEarly(p, o, plan) != 0) return;
        const BlockMasks m = ScanBlock(p, o, plan);
        const uint32_t usable = m.Stop ? static_cast<uint32_t>(__builtin_ctzll(m.Stop)) : 64;
        if (usable == 0) return;
        const uint64_t inside = BitsBetween(0, usable);
        // The words: runs of ASCII letters with the apostrophes that join
        // them, addresses, and full-width words, which no stop lets touch
        // an ASCII one. Only the ASCII letters outside addresses change.
        const uint64_t letters = m.Letter & ~m.Addr & inside;
        const uint64_t wideLeads = m.Wide & ~m.Addr & inside;
        const uint64_t wideTrails = wideLeads << 1;
        // The apostrophes that join a word (their lead bytes for the
        // full-width ones): behind a letter, of its own width where a change
        // of width ends a word.
        uint64_t joined = 0, wideJoined = 0;
        if (plan.Apostrophes) {
            const uint64_t before = plan.WideLetters && plan.WidthsJoin ? letters | wideTrails : letters;
            joined = m.Apos & (before << 1) & inside;
            if (plan.WideLetters || plan.WideWords)
                wideJoined = m.WideApos & ((plan.WideLetters && plan.WidthsJoin ? before : wideTrails) << 1) & inside;
        }
        const uint64_t wide = wideLeads | wideTrails | wideJoined | (wideJoined << 1);
        const uint64_t all = letters | joined | (m.Addr & inside) | wide;
        const uint64_t starts = all & ~(all << 1);
        const uint64_t ends = all & ~(all >> 1);   // the last byte of each run
        uint64_t clear5 = 0, set5 = 0, up21 = 0, down21 = 0;

        // The words that end inside the block, followed by a byte known to
        // end them: a run that reaches the last usable byte is left out
        // (an address there ended at its terminator). The block passes the
        // bytes up to the stop or up to that run's head (both begin
        // characters).
        uint64_t runs = all, heads = starts, tails = ends;
        uint32_t reach = usable;
        if (((all & ~m.Addr) >> (usable - 1)) & 1) {
            reach = 63 - static_cast<uint32_t>(__builtin_clzll(starts));
            EndWordsAt(reach, runs, heads, tails);
        }
        // Abbreviations: the block ends in front of the first word that may
        // begin one; the general steps weigh it against the keywords.
        // When every entry needs a full stop behind its first letters, only
        // the words followed by a . or : of either width are looked at, and
        // the words whose first letters end otherwise: at the colon of an
        // address, at an apostrophe. Those are looked up by their first
        // letters; a word with full-width letters may begin an entry
        // whenever it is looked at.
        if (abbreviations) {
            const uint64_t looked = needStop ? tails & (m.Punct >> 1) : tails;
            // With every entry needing a full stop behind its first letters,
            // neither an address (a colon there) nor a word with an
            // apostrophe behind them begins one.
            const uint64_t special = needStop ? 0 : ((m.Addr & heads) | joined | wideJoined) & runs;
            for (uint64_t t = looked | special; t != 0;) {
                const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(t));
                const uint32_t head = 63 - static_cast<uint32_t>(__builtin_clzll(heads & BitsBetween(0, at + 1)));
                const uint32_t tail = head + static_cast<uint32_t>(__builtin_ctzll(tails >> head));
                const uint64_t run = BitsBetween(head, tail + 1);
                t &= ~run;
                bool may;
                if (run & m.Addr) {
                    may = MayBeginAbbreviation(filter, p + head, static_cast<uint32_t>(__builtin_ctzll(~(m.Letter >> head))));
                } else if (run & wide) {
                    may = !needStop || ((looked >> tail) & 1);
                } else if (run & joined) {
                    may = MayBeginAbbreviation(filter, p + head,
                                               static_cast<uint32_t>(__builtin_ctzll(joined >> head)));
                } else {
                    may = MayBeginAbbreviation(filter, p + head, tail - head + 1);
                }
                if (!may) continue;
                reach = head;
                EndWordsAt(reach, runs, heads, tails);
                break;
            }
        }
        // Keywords: a word that a keyword takes stays in the block and gets
        // the keyword's bytes at the end, over whatever the mode made of it;
        // so does a phrase that the full lookup finds (a keyword with a
        // blank, say), which then passes as one word: a . or : inside it
        // starts no sentence. A keyword of another length than the text it
        // takes is written so only apart from the source, and only where the
        // output stays below the unread source (as the general steps have
        // it); the block ends in front of any other word a keyword takes.
        uint64_t punct = m.Punct & ~m.Addr;
        uint64_t keywordBits = 0;   // the bytes that keywords take
        uint32_t keywordCount = 0;
        bool resized = false;       // some keyword has another length than its text
        struct {
            uint32_t At;
            uint32_t Span;
            int32_t Entry;
        } keywords[32];
        const KeywordTable& table = Keywords();
        if (words) {
            // The words that are not ASCII letters alone (an address, a word
            // with full-width letters or an apostrophe) are looked up at
            // their heads as the general steps look them up.
            const uint64_t otherBytes = (m.Addr & inside) | wide | joined;
            // How far the output lies below the unread source, keywords so
            // far included.
            int64_t room = static_cast<int64_t>(s.ReadPos) - s.WritePos;
            for (uint64_t h = heads; h != 0;) {
                const uint32_t head = static_cast<uint32_t>(__builtin_ctzll(h));
                const uint32_t length =
                    static_cast<uint32_t>(__builtin_ctzll(tails & ~((uint64_t{1} << head) - 1))) - head + 1;
                int32_t entry = -1;
                const char* word = p + head;
                uint32_t span = length;
                if (otherBytes & BitsBetween(head, head + length)) {
                    if (!FindKeywordAt(word, &entry, &span)) {
                        h &= h - 1;
                        continue;
                    }
                } else {
                    const WordVerdict verdict = words->JudgeAscii(
                        word, length, &entry, [word](int32_t e) { return CompareTextWithEntry(word, e); });
                    // A keyword longer than twice the text is no match (see
                    // FindKeywordAt).
                    if (verdict == WordVerdict::None ||
                        (verdict == WordVerdict::Unsure && !LookUpKeywordAt(word, &entry, &span)) ||
                        table.EntryBytes(entry) > 2 * span) {
                        h &= h - 1;
                        continue;
                    }
                }
                // A phrase that ends inside a word (in front of an apostrophe
                // that joins it, say) is left to the general steps, which take
                // what follows it as new text.
                const uint32_t bytes = table.EntryBytes(entry);
                const int64_t roomBehind = room + span - bytes;
                if (head + span <= reach && keywordCount < 32 &&
                    (head + span >= 64 || ((runs >> (head + span)) & 1) == 0) &&
                    (bytes == span || (Apart && roomBehind > 0))) {
                    keywords[keywordCount++] = {head, span, entry};
                    resized |= bytes != span;
                    room = roomBehind;
                    const uint64_t taken = BitsBetween(head, head + span);
                    keywordBits |= taken;
                    punct &= ~taken;
                    h &= ~taken;
                    continue;
                }
                // This word and the rest are left to the general steps.
                reach = head;
                EndWordsAt(reach, runs, heads, tails);
                break;
            }
        }
        // A line break in a gap ends a sentence as a . or : does, with
        // ConsiderLfAsPunct.
        const uint64_t sentenceEnds = plan.LfEndsSentence ? punct | m.Break : punct;
        // Headline style: the listed words that keep lower case. A keyword
        // wins over the list.
        uint64_t keepLower = 0;
        if (lastWordEnd) {
            // The heads of the listed words (of up to four letters: a run of
            // five letters from a head makes a word longer), found without a
            // branch per word. Each word's first four bytes are read; they
            // lie within the 64 + 8 bytes that the block may read.
            const uint64_t five = runs & (runs >> 1) & (runs >> 2) & (runs >> 3) & (runs >> 4);
            uint64_t listed = 0;
            for (uint64_t h = heads & letters & ~keywordBits & ~five; h != 0; h &= h - 1) {
                const uint32_t head = static_cast<uint32_t>(__builtin_ctzll(h));
                const uint32_t length = static_cast<uint32_t>(__builtin_ctzll(tails >> head)) + 1;
                uint32_t code;
                std::memcpy(&code, p + head, 4);
                code = (code | 0x20202020u) & (0xFFFFFFFFu >> (32 - 8 * length));
                listed |= uint64_t{headline::IsListedCode(code)} << head;
            }
            // The last word of its line is capitalised: the first letter of
            // either width or line break behind it is a line break. The
            // masks show the full-width letters only where the plan takes
            // them in; else only the usable bytes are looked at, and the
            // stop behind them when it is a line break. Where the block
            // shows neither, the general steps look further: the block ends
            // in front of the word.
            const uint64_t marks = (m.Letter | m.Wide | m.Break) & (plan.WideWords ? ~uint64_t{0} : inside);
            const bool breakAtStop = usable < 64 && (p[usable] == '\r' || p[usable] == '\n');
            for (uint64_t l = listed; l != 0; l &= l - 1) {
                const uint32_t head = static_cast<uint32_t>(__builtin_ctzll(l));
                const uint32_t behind = head + static_cast<uint32_t>(__builtin_ctzll(tails >> head)) + 1;
                const uint64_t after = marks & ~BitsBetween(0, behind);
                if (after == 0 && !plan.WideWords && breakAtStop) {
                    listed &= ~(uint64_t{1} << head);
                    continue;
                }
                if (after == 0) {
                    reach = head;
                    EndWordsAt(reach, runs, heads, tails);
                    while (keywordCount != 0 && keywords[keywordCount - 1].At >= reach) --keywordCount;
                    listed &= BitsBetween(0, head);
                    break;
                }
                if ((after & (~after + 1)) & m.Break) listed &= ~(uint64_t{1} << head);
            }
            if (listed) {
                // A word behind a . or : (in its gap, or in front of the
                // block for the first) begins a sentence, as in sentence
                // mode; a word behind a line break begins its line.
                const uint32_t behindRuns = runs ? 64 - static_cast<uint32_t>(__builtin_clzll(runs)) : 0;
                const uint64_t gaps = ~runs & BitsBetween(0, behindRuns);
                const uint64_t gapHeads = gaps & ~(gaps << 1);
                const uint64_t reached = ((gaps & ~(sentenceEnds | m.Break)) + gapHeads) & heads;
                const uint64_t firstHead = heads & (~heads + 1);
                uint64_t sentence = heads & ~reached & ~uint64_t{1};
                if (s.SentenceStart) sentence |= firstHead;
                listed &= heads & ~sentence;
                if ((listed & firstHead) && headline::AtLineStart(buffer, *lastWordEnd, s.WritePos))
                    listed &= ~firstHead;
                // The whole runs of those heads: adding a head carries
                // through its run.
                keepLower = runs & ~(runs + listed);
            }
        }
        if (reach == 0) return;
        if (runs == 0) {
            // A gap only, passed as ScanGap passes it: nothing in it stops
            // that scan, and a . or : in it begins a sentence.
            if (sentenceEnds & BitsBetween(0, reach)) s.SentenceStart = 1;
            if (chunked) CopyChunks(buffer + s.WritePos, p, reach, 0, 0);
            else if (Apart) std::memmove(buffer + s.WritePos, p, reach);
            s.ReadPos += reach;
            s.WritePos = Apart ? s.WritePos + reach : s.ReadPos;
            continue;
        }
        // Every word is eligible but, without ProcessIndependentLetter, those
        // of one letter, and, without ProcessCaseMixedWord, those that mix
        // cases; of the eligible words, only the ASCII letters change.
        uint64_t eligible = o.ProcessIndependentLetter
                                ? runs
                                : runs & ~(heads & (tails | (plan.WideLetters ? wideLeads & (tails >> 1) : 0)));
        if (!o.ProcessCaseMixedWord) {
            // Adding a run's head bit carries through the run: the sum clears
            // the runs whose heads were added and sets the bit behind each
            // (their last bit is at most 62, so nothing carries out). In the
            // runs with upper-case heads, then in the others, the letters
            // that differ in case from the head stop the carry, which then
            // never reaches the bit behind the run. Only the letters in
            // front of a word's first apostrophe count.
            uint64_t afterApostrophe = 0;
            for (uint64_t a = (joined | wideJoined) & runs; a != 0;) {
                const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(a));
                const uint32_t last = at + static_cast<uint32_t>(__builtin_ctzll(tails >> at));
                afterApostrophe |= BitsBetween(at, last + 1);
                a &= ~BitsBetween(0, last + 1);
            }
            // A full-width letter counts at its lead byte; its trail byte
            // never differs.
            const uint64_t upper = m.Upper | (plan.WideLetters ? m.WideUpper & wideLeads : 0);
            const uint64_t letterStarts = letters | (plan.WideLetters ? wideLeads : 0);
            const uint64_t upperRuns = runs & ~(runs + (heads & upper));
            const uint64_t differs =
                ((upperRuns & letterStarts & ~upper) | (runs & ~upperRuns & upper)) & ~afterApostrophe;
            const uint64_t reachedBehind = ((runs & ~differs) + heads) >> 1;
            for (uint64_t mixed = tails & ~reachedBehind; mixed != 0; mixed &= mixed - 1) {
                const uint32_t last = static_cast<uint32_t>(__builtin_ctzll(mixed));
                const uint32_t first =
                    63 - static_cast<uint32_t>(__builtin_clzll(heads & BitsBetween(0, last + 1)));
                eligible &= ~BitsBetween(first, last + 1);
            }
        }
        // Full-width letters change in their trail bytes, by 0x21.
        const uint64_t wideEligible = plan.WideLetters ? (eligible & wideLeads) << 1 : 0;
        const uint64_t wideUpperTrails = (m.WideUpper & wideLeads) << 1;
        const uint64_t wideLowerTrails = wideTrails & ~wideUpperTrails;
        eligible &= letters;
        const uint32_t done = 64 - static_cast<uint32_t>(__builtin_clzll(runs));   // behind the last word
        switch (o.Mode) {
            case Upper:
                clear5 = eligible;
                down21 = wideEligible & wideLowerTrails;
                break;
            case Lower:
                set5 = eligible;
                up21 = wideEligible & wideUpperTrails;
                break;
            case WordCaps:
                clear5 = eligible & heads & ~keepLower;
                set5 = eligible & ~(heads & ~keepLower);
                up21 = wideEligible & wideUpperTrails & ~(heads << 1);
                down21 = wideEligible & wideLowerTrails & (heads << 1);
                break;
            case SentenceCaps: {
                // A word starts a sentence when a . or : stands in the gap in
                // front of it (a carry from the gap's head reaches the word
                // only through a gap without one), and the first word also
                // when the flag came in set.
                const uint64_t gaps = ~runs & BitsBetween(0, done);
                const uint64_t gapHeads = gaps & ~(gaps << 1);
                const uint64_t reached = ((gaps & ~sentenceEnds) + gapHeads) & heads;
                uint64_t sentence = heads & ~reached & ~uint64_t{1};
                if (s.SentenceStart) sentence |= heads & (~heads + 1);
                clear5 = eligible & sentence;
                set5 = eligible & ~sentence;
                up21 = wideEligible & wideUpperTrails & ~(sentence << 1);
                down21 = wideEligible & wideLowerTrails & (sentence << 1);
                break;
            }
            case Toggle:
                clear5 = eligible & ~m.Upper;
                set5 = eligible & m.Upper;
                up21 = wideEligible & wideUpperTrails;
                down21 = wideEligible & wideLowerTrails;
                break;
            default: break;
        }
        if (resized) {
            // Apart, with keywords of other lengths: the block is converted
            // where it stands, then moved down piece by piece between the
            // keywords (each piece lands below the source still to move).
            ConvertInBlock(p, clear5, set5, up21, down21);
            char* out = buffer + s.WritePos;
            uint32_t from = 0;
            // The output offset behind the last word: `done` moved by the
            // keywords in front of it, or the end of a keyword that reaches
            // past it (a phrase ending with a full stop).
            int64_t wordEnd = static_cast<int64_t>(s.WritePos) + done;
            for (uint32_t k = 0; k < keywordCount; ++k) {
                const uint32_t at = keywords[k].At;
                std::memmove(out, p + from, at - from);
                out += at - from;
                const uint32_t bytes = table.EntryBytes(keywords[k].Entry);
                std::memcpy(out, table.Entries[keywords[k].Entry], bytes);
                out += bytes;
                from = at + keywords[k].Span;
                if (from <= done) wordEnd += static_cast<int64_t>(bytes) - keywords[k].Span;
                else if (at < done) wordEnd = out - buffer;
            }
            std::memmove(out, p + from, reach - from);
            out += reach - from;
            if (lastWordEnd) *lastWordEnd = static_cast<uint32_t>(wordEnd);
            s.ReadPos += reach;
            s.WritePos = static_cast<uint32_t>(out - buffer);
            s.SentenceStart = (sentenceEnds & BitsBetween(done, reach)) != 0;
            continue;
        }
        if (chunked) {
            CopyChunks(buffer + s.WritePos, p, reach, clear5, set5);
            if (up21 | down21) ShiftWideLetters(buffer + s.WritePos, up21, down21);
        } else {
            ConvertInBlock(p, clear5, set5, up21, down21);
            // Read bytes only: the block's source is converted, so it may be
            // moved down over itself.
            if (Apart) std::memmove(buffer + s.WritePos, p, reach);
        }
        char* out = Apart ? buffer + s.WritePos : p;
        for (uint32_t k = 0; k < keywordCount; ++k) {
            std::memcpy(out + keywords[k].At, table.Entries[keywords[k].Entry],
                        table.EntryBytes(keywords[k].Entry));
        }
        // The output offset of a block byte is WritePos plus its offset in
        // the block, so the last word ends at WritePos + done.
        if (lastWordEnd) *lastWordEnd = s.WritePos + done;
        // Behind the last word, the gap up to `reach`, as ScanGap passes it.
        s.ReadPos += reach;
        s.WritePos = Apart ? s.WritePos + reach : s.ReadPos;
        s.SentenceStart = (sentenceEnds & BitsBetween(done, reach)) != 0;
    }
}

}  // namespace

#endif
