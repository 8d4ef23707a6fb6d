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
#include "convert/ScanState.h"
#include "convert/ToolOptions.h"
#include "convert/Word.h"
#include "convert/WordIndex.h"
#include "convert/WordPath.h"

// For Pass.cpp alone. Internal linkage lets the compiler take these steps as
// the pass's own and inline them into it; with external linkage it keeps the
// blocks out of line.
namespace {

// The bytes of 0x20 in the byte positions of the set bits of an 8-bit mask.
struct Bit5Table {
    uint64_t Row[256];
    constexpr Bit5Table() : Row() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) Row[b] |= uint64_t{0x20} << (8 * i);
    }
};
constexpr Bit5Table kBit5{};

// Sixty-four bytes of the text as bit masks, bit i for byte i.
struct BlockMasks {
    uint64_t Letter;   // ASCII letters where a character begins
    uint64_t Upper;    // A-Z where a character begins
    uint64_t Stop;     // where the block must end (see ScanBlock)
    uint64_t Punct;    // . and : of either width where a character begins
};

inline uint64_t Mask16(__m128i v, int k) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * k);
}

// Signed byte compares (SSE2 has no unsigned ones): lo <= v <= hi for a
// range on one side of 0x80 given as signed values, lo > -128 and hi < 127.
inline __m128i InSignedRange(__m128i v, int lo, int hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi + 1)), v));
}

// The bytes that end a block wherever they stand: NUL, CR and LF, and the
// apostrophe while it may belong to a word. None of them is a trail byte, so
// each is a character of its own.
inline __m128i EndBytes(__m128i v, const ToolOptions& o) {
    __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    if (o.ConsiderQuotationAsEnglishWord) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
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

// A cheap look at the first sixteen bytes of a block: nonzero when any may
// stop it. Every stop of ScanBlock there is among them (the pairs are taken
// wherever they stand, whether a character begins there or not).
inline int MayStopEarly(const char* p, const ToolOptions& o) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i lead81 = _mm_cmpeq_epi8(v, _mm_set1_epi8('\x81'));
    return _mm_movemask_epi8(_mm_or_si128(EndBytes(v, o), WideWordPairs(v, next, lead81)));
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
// A block stops at the end bytes (EndBytes), at a full-width letter or
// apostrophe (WideWordPairs; the general steps take the words with those)
// and at a pair that reaches past the block. Kana, kanji, other double-byte characters and
// single bytes from 0x80 on lie in the gaps between words, as for ScanGap.
inline BlockMasks ScanBlock(const char* p, const ToolOptions& o) {
    BlockMasks m{0, 0, 0, 0};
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
        m.Stop |= Mask16(EndBytes(v, o), k);
        const __m128i colon = _mm_cmpeq_epi8(v, _mm_set1_epi8(':'));
        colons |= Mask16(colon, k);
        m.Punct |= Mask16(_mm_or_si128(colon, _mm_cmpeq_epi8(v, _mm_set1_epi8('.'))), k);
    }
    // Without a byte from 0x80 on there is no lead byte, so no pair, and
    // every byte begins a character (English text).
    uint64_t pairable = 0, widePairs = 0, widePunct = 0;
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
        widePairs |= Mask16(WideWordPairs(v, next, lead81), k);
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
    m.Stop |= (pairs & widePairs) | (pairs & (uint64_t{1} << 63));
    m.Punct |= pairs & widePunct;
    // While addresses are recognised, a colon behind a word that begins an
    // address stops the block (the general steps take the address).
    if (!o.ProcessURLString) {
        for (uint64_t c = colons & (m.Letter << 1); c != 0; c &= c - 1) {
            const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(c));
            const uint64_t notLetters = ~m.Letter & ((uint64_t{1} << at) - 1);
            const uint32_t from = notLetters ? 64 - static_cast<uint32_t>(__builtin_clzll(notLetters)) : 0;
            if (BeginsAddress(p + from, at - from)) m.Stop |= uint64_t{1} << at;
        }
    }
    return m;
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

// In place only: converts, sixty-four bytes at a time, the ASCII words of a
// stretch of text without line breaks, full-width letters and apostrophes,
// and without apostrophes or colons where those may join a word or begin an
// address (kana, kanji and other characters in the gaps are passed over),
// finding the words as runs in bit masks instead of walking them byte by
// byte. Takes only the words that end inside the block, followed by a byte
// that cannot continue them, and leaves ReadPos behind the last one: the
// state is then exactly what the steps of the pass leave behind that word.
// Needs the line's start already examined and 64 source bytes before the NUL.
//
// Apart (the output lies below the unread source): the blocks are read at
// ReadPos and written at WritePos, in chunks of eight bytes each loaded
// before the chunk that may overlap it is stored, which needs the two at
// least eight bytes apart; the last chunk may write up to seven bytes behind
// the output, over source bytes already read.
//
// With keywords (`words`, the word index of a table of plain keywords), every
// word is first judged by the index; the block ends in front of the first
// word that a keyword may take, which the general steps then handle.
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
                               const WordIndex* words, uint32_t* lastWordEnd, bool abbreviations) {
    while (s.ReadPos + 64 <= end) {
        if (Apart && s.ReadPos - s.WritePos < 8) return;
        char* p = buffer + s.ReadPos;
        // Many calls come within a few bytes of a line break: the first
        // sixteen bytes show most such stops (usable < 16) before the whole
        // block is scanned. Leaving early is always safe: the general steps
        // then take the text.
        if (MayStopEarly(p, o) != 0) return;
        const BlockMasks m = ScanBlock(p, o);
        const uint32_t usable = m.Stop ? static_cast<uint32_t>(__builtin_ctzll(m.Stop)) : 64;
        if (usable == 0) return;
        const uint64_t inside = BitsBetween(0, usable);
        const uint64_t letters = m.Letter & inside;
        const uint64_t starts = letters & ~(letters << 1);
        const uint64_t ends = letters & ~(letters >> 1);   // the last letter of each run
        uint64_t clear5 = 0, set5 = 0;

        // The words that end inside the block, followed by a byte known to
        // end them: a run that reaches the last usable byte is left out. The
        // block passes the bytes up to the stop or up to that run's head
        // (both begin characters).
        uint64_t runs = letters, heads = starts, tails = ends;
        uint32_t reach = usable;
        if ((letters >> (usable - 1)) & 1) {
            reach = 63 - static_cast<uint32_t>(__builtin_clzll(starts));
            EndWordsAt(reach, runs, heads, tails);
        }
        // Abbreviations: the block ends in front of the first word that may
        // begin one; the general steps weigh it against the keywords.
        // When every entry needs a full stop behind its first letters, only
        // the words followed by a . or : of either width are looked at.
        if (abbreviations) {
            const uint64_t* filter = AbbreviationFilter();
            const uint64_t looked = AbbreviationsNeedAStop() ? tails & (m.Punct >> 1) : tails;
            for (uint64_t t = looked; t != 0; t &= t - 1) {
                const uint32_t tail = static_cast<uint32_t>(__builtin_ctzll(t));
                const uint32_t head = 63 - static_cast<uint32_t>(__builtin_clzll(heads & BitsBetween(0, tail + 1)));
                if (!MayBeginAbbreviation(filter, p + head, tail - head + 1)) continue;
                reach = head;
                EndWordsAt(reach, runs, heads, tails);
                break;
            }
        }
        // Keywords: a word that a keyword of its very length takes stays in
        // the block and gets the keyword's bytes at the end, over whatever the
        // mode made of it; so does a phrase that the full lookup finds (a
        // keyword with a blank, say), which then passes as one word: a . or :
        // inside it starts no sentence. The block ends in front of any other
        // word a keyword may take.
        uint64_t punct = m.Punct;
        uint64_t keywordBits = 0;   // the bytes that keywords take
        uint32_t keywordCount = 0;
        struct {
            uint32_t At;
            int32_t Entry;
        } keywords[32];
        const KeywordTable& table = Keywords();
        if (words) {
            for (uint64_t h = heads; h != 0;) {
                const uint32_t head = static_cast<uint32_t>(__builtin_ctzll(h));
                const uint32_t length =
                    static_cast<uint32_t>(__builtin_ctzll(tails & ~((uint64_t{1} << head) - 1))) - head + 1;
                int32_t entry = -1;
                const char* word = p + head;
                const WordVerdict verdict = words->JudgeAscii(
                    word, length, &entry, [word](int32_t e) { return CompareTextWithEntry(word, e); });
                uint32_t span = length;
                if (verdict == WordVerdict::None ||
                    (verdict == WordVerdict::Unsure && !LookUpKeywordAt(word, &entry, &span))) {
                    h &= h - 1;
                    continue;
                }
                if (table.EntryBytes(entry) == span && head + span <= reach && keywordCount < 32) {
                    keywords[keywordCount++] = {head, entry};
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
            for (uint64_t h = heads & ~keywordBits & ~five; h != 0; h &= h - 1) {
                const uint32_t head = static_cast<uint32_t>(__builtin_ctzll(h));
                const uint32_t length = static_cast<uint32_t>(__builtin_ctzll(tails >> head)) + 1;
                uint32_t code;
                std::memcpy(&code, p + head, 4);
                code = (code | 0x20202020u) & (0xFFFFFFFFu >> (32 - 8 * length));
                listed |= uint64_t{headline::IsListedCode(code)} << head;
            }
            if (listed) {
                // The block's last word is the last of its line when a line
                // break or the end stops the block; when nothing behind it
                // in the block shows another word, the general steps look
                // further.
                const uint32_t lastHead = 63 - static_cast<uint32_t>(__builtin_clzll(heads));
                if ((listed >> lastHead) & 1) {
                    const uint32_t behind =
                        lastHead + static_cast<uint32_t>(__builtin_ctzll(tails >> lastHead)) + 1;
                    if ((letters & ~BitsBetween(0, behind)) == 0) {
                        const char stop = usable < 64 ? p[usable] : 'x';
                        listed &= ~(uint64_t{1} << lastHead);
                        if (stop != '\r' && stop != '\n' && stop != '\0') {
                            reach = lastHead;
                            EndWordsAt(reach, runs, heads, tails);
                            while (keywordCount != 0 && keywords[keywordCount - 1].At >= reach)
                                --keywordCount;
                        }
                    }
                }
                // A word behind a . or : (in its gap, or in front of the
                // block for the first) begins a sentence, as in sentence
                // mode; so does the first word of a line.
                const uint32_t behindRuns = runs ? 64 - static_cast<uint32_t>(__builtin_clzll(runs)) : 0;
                const uint64_t gaps = ~runs & BitsBetween(0, behindRuns);
                const uint64_t gapHeads = gaps & ~(gaps << 1);
                const uint64_t reached = ((gaps & ~punct) + gapHeads) & heads;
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
            if (punct & BitsBetween(0, reach)) s.SentenceStart = 1;
            if (Apart) CopyChunks(buffer + s.WritePos, p, reach, 0, 0);
            s.ReadPos += reach;
            s.WritePos = Apart ? s.WritePos + reach : s.ReadPos;
            continue;
        }
        // Every word is eligible but, without ProcessIndependentLetter, those
        // of one letter, and, without ProcessCaseMixedWord, those that mix
        // cases.
        uint64_t eligible = o.ProcessIndependentLetter ? runs : runs & ~(heads & tails);
        if (!o.ProcessCaseMixedWord) {
            // Adding a run's head bit carries through the run: the sum clears
            // the runs whose heads were added and sets the bit behind each
            // (their last bit is at most 62, so nothing carries out). In the
            // runs with upper-case heads, then in the others, the letters
            // that differ in case from the head stop the carry, which then
            // never reaches the bit behind the run.
            const uint64_t upperRuns = runs & ~(runs + (heads & m.Upper));
            const uint64_t differs = (upperRuns & ~m.Upper) | (runs & ~upperRuns & m.Upper);
            const uint64_t reachedBehind = ((runs & ~differs) + heads) >> 1;
            for (uint64_t mixed = tails & ~reachedBehind; mixed != 0; mixed &= mixed - 1) {
                const uint32_t last = static_cast<uint32_t>(__builtin_ctzll(mixed));
                const uint32_t first =
                    63 - static_cast<uint32_t>(__builtin_clzll(heads & BitsBetween(0, last + 1)));
                eligible &= ~BitsBetween(first, last + 1);
            }
        }
        const uint32_t done = 64 - static_cast<uint32_t>(__builtin_clzll(runs));   // behind the last word
        switch (o.Mode) {
            case Upper: clear5 = eligible; break;
            case Lower: set5 = eligible; break;
            case WordCaps:
                clear5 = eligible & heads & ~keepLower;
                set5 = eligible & ~(heads & ~keepLower);
                break;
            case SentenceCaps: {
                // A word starts a sentence when a . or : stands in the gap in
                // front of it (a carry from the gap's head reaches the word
                // only through a gap without one), and the first word also
                // when the flag came in set.
                const uint64_t gaps = ~runs & BitsBetween(0, done);
                const uint64_t gapHeads = gaps & ~(gaps << 1);
                const uint64_t reached = ((gaps & ~punct) + gapHeads) & heads;
                uint64_t sentence = heads & ~reached & ~uint64_t{1};
                if (s.SentenceStart) sentence |= heads & (~heads + 1);
                clear5 = eligible & sentence;
                set5 = eligible & ~sentence;
                break;
            }
            case Toggle:
                clear5 = eligible & ~m.Upper;
                set5 = eligible & m.Upper;
                break;
            default: break;
        }
        if (Apart) {
            CopyChunks(buffer + s.WritePos, p, reach, clear5, set5);
        } else if (clear5 | set5) {
            for (int k = 0; k < 8; ++k) {
                uint64_t v = Load8(p + 8 * k);
                v &= ~kBit5.Row[(clear5 >> (8 * k)) & 0xFF];
                v |= kBit5.Row[(set5 >> (8 * k)) & 0xFF];
                Store8(p + 8 * k, v);
            }
        }
        char* out = Apart ? buffer + s.WritePos : p;
        for (uint32_t k = 0; k < keywordCount; ++k) {
            std::memcpy(out + keywords[k].At, table.Entries[keywords[k].Entry],
                        table.EntryBytes(keywords[k].Entry));
        }
        // Behind the last word, the gap up to `reach`, as ScanGap passes it.
        s.ReadPos += reach;
        s.WritePos = Apart ? s.WritePos + reach : s.ReadPos;
        // The block holds no line break, so its end stands for the end of
        // its last word.
        if (lastWordEnd) *lastWordEnd = s.WritePos;
        s.SentenceStart = (punct & BitsBetween(done, reach)) != 0;
    }
}

}  // namespace

#endif
