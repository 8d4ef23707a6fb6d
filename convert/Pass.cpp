// The conversion pass: one forward walk over the text that finds its line
// starts, gaps and words, copies the gaps and asks the rule book (Rules.h)
// what becomes of every word.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/Abbreviations.h"
#include "convert/BlockMasks.h"
#include "convert/Convert.h"
#include "convert/MaskPlan.h"
#include "convert/Pass.h"
#include "convert/Rules.h"

namespace {

inline bool IsLineBreak(char c) { return sentence::IsLineBreakByte(c); }

// The offset of the first CR, LF or NUL at or after `pos` (none of them occurs
// inside a double-byte character); `end` is the offset of the source's NUL.
// Sixteen bytes at a time while they lie before the NUL.
inline uint32_t LineEnd(const char* buffer, uint32_t pos, uint32_t end) {
#if defined(__SSE2__)
    while (pos + 16 <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + pos));
        const __m128i hit = _mm_or_si128(BytesIn<blockchars::Nul>(v), BytesIn<blockchars::LineBreak>(v));
        const int bits = _mm_movemask_epi8(hit);
        if (bits != 0) return pos + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        pos += 16;
    }
#else
    (void)end;
#endif
    while (buffer[pos] != '\0' && !IsLineBreak(buffer[pos])) ++pos;
    return pos;
}

// Passes the run of line breaks at `pos` (there may be none): what a line
// break does to the context is decided here for every route of the pass.
inline uint32_t PassLineBreaks(const char* buffer, uint32_t pos, ScanState& s, const ToolOptions& o) {
    if (!IsLineBreak(buffer[pos])) return pos;
    if (rules::EndsSentence(static_cast<unsigned char>(buffer[pos]), o, buffer + pos)) s.SentenceStart = 1;
    s.FirstOfLine = 1;
    while (IsLineBreak(buffer[pos])) ++pos;
    return pos;
}

// At a line break, or while the current line's start has not been examined
// (ProcessQuotedLine clear): copies the line breaks, the leading blanks and
// whole quoted lines (a line whose first character after its blanks is a
// quote mark), with the line breaks behind them. False when the end of the
// text has been reached.
template <bool InPlace>
inline bool SkipQuotedLines(char* buffer, ScanState& s, const ToolOptions& o, const QuoteMarks& quotes,
                            uint32_t end) {
    const uint32_t start = s.ReadPos;
    uint32_t pos = start;
    if (IsLineBreak(buffer[pos])) s.LineStartDone = 0;
    if (!s.LineStartDone) {
        for (;;) {
            const char c = buffer[pos];
            if (IsLineBreak(c)) {
                pos = PassLineBreaks(buffer, pos, s, o);
            } else if (const uint32_t blank = sentence::BlankWidth(buffer + pos)) {
                pos += blank;
            } else if (quotes.Contains(buffer + pos)) {
                // A quoted line: through its end and the line breaks behind it.
                pos = PassLineBreaks(buffer, LineEnd(buffer, pos, end), s, o);
                if (buffer[pos] == '\0') break;
            } else {
                s.LineStartDone = 1;
                break;
            }
        }
    }
    if (pos != start) {
        EmitSource<InPlace>(buffer, s, start, pos - start);
        s.ReadPos = pos;
    }
    return buffer[pos] != '\0';
}

// Where the pass stands in the block: the text's length and the offset of
// the source's NUL, which moves once when the source is moved up.
struct PassPlace {
    uint32_t Length;
    uint32_t End;
    bool Moved;
    uint32_t FastEnd;   // below it, 72 bytes from an offset lie inside the block (4L+10 bytes)
};

// Moves the unread source, its NUL included, up to where it lies in the
// block's layout (behind the L+2 bytes of the output's room), once per pass.
// Every step writes at most twice what it consumes, so from there on the
// output can never reach it: when c bytes have been consumed, WritePos is at
// most 2c and the source begins at L+2+c.
void MoveSourceUp(char* buffer, ScanState& s, PassPlace& place) {
    const uint32_t by = place.Length + 2;
    std::memmove(buffer + s.ReadPos + by, buffer + s.ReadPos, place.End - s.ReadPos + 1);
    s.ReadPos += by;
    s.BracketEnd += by;
    place.End += by;
    place.Moved = true;
}

enum class HeadStep {
    Written,        // the head is written and the pass goes on
    Again,          // the source was moved up: the pass takes this word again
    LeavesInPlace,  // in place, the output and the source now stand apart
};

// Writes a word's head (rules::FindWordHead) in place of the text it
// replaces. A head that grows the text needs room in front of the unread
// source for its bytes and the NUL behind them. The source moves up at most
// once; from there on the room always suffices (see MoveSourceUp), and a
// head that would not fit all the same is not written (false: the word goes
// on as a word).
template <bool InPlace>
inline bool WriteHead(char* buffer, ScanState& s, const rules::WordHead& head, PassPlace& place, HeadStep* step) {
    const bool fits = head.Bytes <= head.Matched || s.ReadPos - s.WritePos > head.Bytes - head.Matched;
    if (!fits && !place.Moved) {
        MoveSourceUp(buffer, s, place);
        *step = InPlace ? HeadStep::LeavesInPlace : HeadStep::Again;
        return true;
    }
    if (!fits) return false;
    std::memcpy(buffer + s.WritePos, head.Written, head.Bytes);
    s.WritePos += head.Bytes;
    s.ReadPos += head.Matched;
    s.SentenceStart = 0;
    s.FirstOfLine = 0;
    s.AfterHyphen = 0;
    if (!InPlace || head.Bytes != head.Matched) buffer[s.WritePos] = '\0';
    *step = InPlace && head.Bytes != head.Matched ? HeadStep::LeavesInPlace : HeadStep::Written;
    return true;
}

// The place of the word at ReadPos + `offset` as the rule book reads it
// (rules::WordPlace); at the first word of a line the line is looked at
// for AsWritten.
inline rules::WordPlace PlaceOf(const char* word, ScanState& s, uint32_t offset, const ToolOptions& o) {
    s.LineHoldsLowerCase =
        static_cast<uint8_t>(rules::LineHoldsLowerCase(word, s.FirstOfLine, s.LineHoldsLowerCase, o));
    return {s.SentenceStart != 0, s.FirstOfLine != 0, s.BracketEnd == s.ReadPos + offset,
            s.LineHoldsLowerCase != 0, s.AfterHyphen != 0};
}

// What a word's fate leaves for the next word.
inline void PassedWord(ScanState& s, const rules::WordFate& fate) {
    s.SentenceStart = fate.SentenceStartBehind;
    s.FirstOfLine = 0;
    s.AfterHyphen = fate.CompoundBehind;
}

// The word at ReadPos, a letter: its extent and its fate (an address that
// begins with it, its eligibility and case map), all as the rule book
// decides; copied to WritePos (apart) and mapped there.
template <bool InPlace>
inline void ConvertWord(char* buffer, ScanState& s, const ToolOptions& o) {
    const char* word = buffer + s.ReadPos;
    rules::WordExtent extent = rules::MeasureWord(word, o);
    if (extent.Length == 0) {
        // Cannot happen (the gap stops only at a letter here), but the pass
        // must never go round without consuming a byte: the character passes
        // unchanged.
        extent = {CharWidth(ClassifyChar(word)), false};
    }
    const rules::WordFate fate = rules::DecideWord(word, extent, o, PlaceOf(word, s, 0, o));
    const uint32_t length = fate.Length;
    char* out = buffer + s.WritePos;
    if (!InPlace) MoveBytes(out, word, length);
    rules::ApplyCaseMap(out, length, fate.AsciiLetters, fate.Map);
    s.ReadPos += length;
    s.WritePos += length;
    s.WordLen = length;
    if (!InPlace) buffer[s.WritePos] = '\0';
    PassedWord(s, fate);
}

#if defined(__SSE2__)
// The bits from `from` up to `to` (exclusive); each of them may be 64.
// Without a branch: n >> 6 is 1 for 64 alone.
inline uint64_t BitsBelow(uint32_t n) { return ((uint64_t{1} << (n & 63)) - 1) | (uint64_t{0} - (n >> 6)); }
inline uint64_t BitsBetween(uint32_t from, uint32_t to) { return BitsBelow(to) & ~BitsBelow(from); }

// While quoted lines are kept: the line breaks in front of a line start that
// the character walk must examine (SkipQuotedLines), as block stops. A line
// whose first character behind its blanks lies in the block and is neither a
// quote mark nor the NUL is no quoted line: its line breaks are passed in the
// block like any gap character. Only the breaks in front of `limit` (the
// block's first other stop) are looked at.
inline uint64_t LineStartStops(const char* p, const BlockMasks& m, uint32_t limit, const QuoteMarks& quotes) {
    const uint64_t breaks = m.Breaks & BitsBetween(0, limit);
    uint64_t stops = 0;
    uint32_t after = 0;   // behind the previous run of line breaks
    for (uint64_t ends = breaks & ~(breaks >> 1); ends != 0; ends &= ends - 1) {
        const uint32_t last = TrailingZeros64(ends);
        uint32_t first = 64;
        if (last < 63) first = last + 1 + TrailingZeros64(~(m.Blanks >> (last + 1)));
        const char c = first < 64 ? p[first] : '\0';
        if (c == '\0' || (!IsLineBreak(c) && quotes.Contains(p + first)))
            stops |= breaks & BitsBetween(after, last + 1);
        after = last + 1;
    }
    return stops;
}


// Takes the gap in front of the word at `at` (or of the stretch's end) from
// `from` on: a character in it that ends a sentence starts one, a line break
// starts a line. Where the rule depends on what follows (`English`), each
// character found is asked with its place `p + bit`.
template <bool English>
inline void PassBlockGap(const char* p, const BlockMasks& m, uint32_t from, uint32_t at, ScanState& s,
                         const ToolOptions& o) {
    const uint64_t gap = BitsBetween(from, at);
    if (English) {
        for (uint64_t ends = m.Ends & gap; ends != 0 && !s.SentenceStart; ends &= ends - 1) {
            const char* c = p + TrailingZeros64(ends);
            if (rules::EndsSentence(rules::CodeAt(c), o, c)) s.SentenceStart = 1;
        }
    } else if (m.Ends & gap) {
        s.SentenceStart = 1;
    }
    if (m.Breaks & gap) s.FirstOfLine = 1;
}

// What became of a word that a block met.
enum class BlockWord {
    Taken,    // converted (or passed, an address) in the block
    Behind,   // it reaches past the block: the block ends in front of it
    Head,     // it has a head (keyword, abbreviation) for the walk to write
};

// The word whose first letter is at `head` of the block at `p` (the block
// begins at the text's offset `at`), up to a stop at `usable` at most. A
// run of letters of one width that ends in front of a character that cannot
// join it (for a full-width run, neither an ASCII letter nor a joining
// character) is the word, measured from the masks; any other is measured by
// the rule book (rules::MeasureWord). Its head, address, eligibility and
// case map are the rule book's, as in ConvertWord; it is mapped where it
// stands. `behind` receives the offset behind what was taken.
template <bool English>
inline __attribute__((always_inline)) BlockWord TakeBlockWord(char* p, uint32_t at, uint32_t head,
                                                              const BlockMasks& m, uint64_t runEnds,
                                                              uint32_t usable, ScanState& s, const ToolOptions& o,
                                                              bool heads, const ConvertEngine& engine,
                                                              rules::WordHead* found, uint32_t* behind) {
    char* word = p + head;
    const bool ascii = (m.Letters >> head) & 1;
    // A run of full-width letters: both bytes of each, up to the first byte
    // that is neither (64 when the run fills the block).
    const uint64_t notWide = ~(m.WideLetters | m.WideLetters << 1) & ~BitsBelow(head);
    const uint32_t runBehind = ascii ? head + TrailingZeros64(runEnds >> head) + 1
                               : notWide ? TrailingZeros64(notWide)
                                         : 64;
    rules::WordExtent extent{runBehind - head, ascii};
    const uint64_t joinsBehind = ascii ? m.Joins : m.Joins | m.Letters;
    if (runBehind >= usable || ((joinsBehind >> runBehind) & 1)) {
        extent = rules::MeasureWord(word, o);
        if (head + extent.Length > m.End) return BlockWord::Behind;
    }
    if (heads && rules::FindWordHead(engine, word, o, found, ascii && runBehind < m.End ? runBehind - head : 0))
        return BlockWord::Head;
    // Noting the line again when the walk takes the word sets nothing new.
    // What a rule takes beyond the word (an address, a bracket, Q&A) may
    // hold a stop, and the line starts behind the block's first stop are not
    // examined (LineStartStops): the walk takes such a word.
    const rules::WordFate fate = rules::DecideWord(word, extent, o, PlaceOf(word, s, at + head - s.ReadPos, o));
    if (head + fate.Length > (fate.Length == extent.Length ? m.End : usable)) return BlockWord::Behind;
    rules::ApplyCaseMap(word, fate.Length, fate.AsciiLetters, fate.Map);
    PassedWord(s, fate);
    *behind = head + fate.Length;
    return BlockWord::Taken;
}

// Flips bit 5 of the bytes of the 64 at `p` whose bits `toggle` has, sixteen
// at a time: each 16-bit piece of the mask spread over the bytes (the low
// byte over the first eight, the high byte over the others) and each byte's
// own bit picked.
inline void ToggleBit5(char* p, uint64_t toggle) {
    const __m128i select = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i bit5 = _mm_set1_epi8(0x20);
    for (int k = 0; k < 4; ++k) {
        __m128i spread = _mm_cvtsi32_si128(static_cast<int>((toggle >> (16 * k)) & 0xFFFF));
        spread = _mm_unpacklo_epi8(spread, spread);
        spread = _mm_unpacklo_epi16(spread, spread);
        spread = _mm_unpacklo_epi32(spread, spread);
        const __m128i flips = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(spread, select), select), bit5);
        auto* at = reinterpret_cast<__m128i*>(p + 16 * k);
        _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), flips));
    }
}

// The bits of the runs of `runs` whose heads are among `heads`: adding a
// run's head carries through the run.
inline uint64_t RunsOf(uint64_t runs, uint64_t heads) { return runs & ~(runs + heads); }

// Of the runs `runs` (heads `heads`, tails `tails`), the heads of those that
// mix cases: some letter differs in case from the run's first.
inline uint64_t MixedHeads(uint64_t runs, uint64_t heads, uint64_t tails, uint64_t upper) {
    const uint64_t upperRuns = RunsOf(runs, heads & upper);
    const uint64_t differs = (upperRuns & ~upper) | (runs & ~upperRuns & upper);
    // The carry from a head reaches the bit behind its run only through a
    // run in which nothing differs.
    uint64_t mixedTails = tails & ~(((runs & ~differs) + heads) >> 1);
    uint64_t mixed = 0;
    for (; mixedTails != 0; mixedTails &= mixedTails - 1) {
        const uint32_t tail = TrailingZeros64(mixedTails);
        const uint64_t before = heads & BitsBetween(0, tail + 1);
        mixed |= uint64_t{1} << (63 - static_cast<uint32_t>(__builtin_clzll(before)));
    }
    return mixed;
}

inline uint64_t OpBits(const Bit5Op* ops, uint64_t Bit5Op::*which, uint64_t sentenceBits, uint64_t otherBits) {
    return (ops[1].*which & sentenceBits) | (ops[0].*which & otherBits);
}

// The words of the block at `p` from `from` up to `cut`, all of them words
// the plan decides, decided and mapped at once: the runs of ASCII letters
// (`letters`) and, where the plan passes them, of full-width letters (both
// bytes of each in `wide`), which no run of the other width touches. A word
// starts a sentence when a character of its gap ends one (`ends`), the
// first also when the pass says so. Gives the offset behind the last word
// (`from` when there is none).
inline __attribute__((always_inline)) uint32_t MapPlannedWords(char* p, uint64_t ends, uint64_t upper,
                                                               uint64_t letters, uint64_t wide, uint32_t from,
                                                               uint32_t cut, ScanState& s, const MaskPlan& plan) {
    const uint64_t within = BitsBetween(from, cut);
    const uint64_t words = (letters | wide) & within;
    if (words == 0) return from;
    const uint64_t runs = letters & within;
    const uint64_t wordHeads = words & ~(words << 1);
    const uint32_t behind = 64 - static_cast<uint32_t>(__builtin_clzll(words));
    const uint64_t gaps = ~words & BitsBetween(from, behind);
    const uint64_t reached = ((gaps & ~ends) + (gaps & ~(gaps << 1))) & wordHeads;
    const uint64_t first = wordHeads & (~wordHeads + 1);
    uint64_t sentence = wordHeads & ~reached & ~(uint64_t{1} << from);
    if (s.SentenceStart) sentence |= first;
    const uint64_t heads = runs & ~(runs << 1), tails = runs & ~(runs >> 1);
    uint64_t eligible = heads;
    if (!plan.OneLetter) eligible &= ~tails;
    if (!plan.Mixed) eligible &= ~MixedHeads(runs, heads, tails, upper);
    const uint64_t sentenceRuns = RunsOf(runs, eligible & sentence);
    const uint64_t otherRuns = RunsOf(runs, eligible & ~sentence);
    const uint64_t sh = sentenceRuns & heads, oh = otherRuns & heads;
    const uint64_t sr = sentenceRuns & ~heads, orr = otherRuns & ~heads;
    const uint64_t clear = OpBits(plan.Head, &Bit5Op::Clear, sh, oh) | OpBits(plan.Rest, &Bit5Op::Clear, sr, orr);
    const uint64_t set = OpBits(plan.Head, &Bit5Op::Set, sh, oh) | OpBits(plan.Rest, &Bit5Op::Set, sr, orr);
    const uint64_t flip = OpBits(plan.Head, &Bit5Op::Flip, sh, oh) | OpBits(plan.Rest, &Bit5Op::Flip, sr, orr);
    // The letters whose bit 5 changes: clearing changes the lower-case ones
    // (bit 5 set), setting the upper-case ones, flipping all.
    const uint64_t toggle = (clear & ~upper) | (set & upper) | flip;
    if (toggle != 0) ToggleBit5(p, toggle);
    s.SentenceStart = 0;
    s.FirstOfLine = 0;
    return behind;
}

// With the plan on: the characters behind a word of the block at `p` (its
// runs end at `runEnds`) that keep it from the plan: one that may join it,
// an address mark, and with Abbreviations one that may follow an entry's
// letters.
inline uint64_t UnplannedMarks(const char* p, const BlockMasks& m, uint64_t runs, uint64_t runEnds,
                               const MaskPlan& plan) {
    uint64_t marks = m.Joins | m.AddressMarks;
    if (plan.Follows)
        for (uint64_t t = runEnds & (m.End == 64 ? ~(uint64_t{1} << 63) : ~uint64_t{0}); t != 0; t &= t - 1) {
            const uint32_t behind = TrailingZeros64(t) + 1;
            marks |= uint64_t{plan.Follows->At(p + behind)} << behind;
        }
    if (plan.English) {
        // A lone i may be the pronoun, which the rule book decides.
        const uint64_t lone = runs & ~(runs << 1) & runEnds;
        for (uint64_t l = lone & BitsBetween(0, m.End - 1); l != 0; l &= l - 1) {
            uint32_t width;
            const uint32_t at = TrailingZeros64(l);
            if (sentence::IsLetterI(p + at, &width)) marks |= uint64_t{1} << (at + 1);
        }
    }
    return marks;
}

// With the plan on: where the words the plan decides end, from `from` on:
// at the first full-width letter the plan does not pass (`wideStops`), or
// at the first word (its heads `runHeads`, its last bytes `runEnds`) that is
// followed by one of `marks` (a run of full-width letters also by an ASCII
// letter) or that reaches the block's end; at `usable` at most.
inline uint32_t PlannedCut(const BlockMasks& m, uint64_t marks, uint64_t runHeads, uint64_t runEnds,
                           uint64_t wideEnds, uint64_t wideStops, uint32_t from, uint32_t usable) {
    const uint64_t lastByte = uint64_t{1} << (m.End - 1);
    const uint64_t ahead = ~BitsBetween(0, from);
    const uint64_t tails = ((runEnds & ((marks >> 1) | lastByte)) |
                            (wideEnds & (((marks | m.Letters) >> 1) | lastByte))) & ahead;
    uint32_t cut = usable;
    if (tails) {
        const uint64_t before = runHeads & BitsBetween(0, TrailingZeros64(tails) + 1);
        cut = 63 - static_cast<uint32_t>(__builtin_clzll(before));
    }
    const uint64_t wide = wideStops & ahead;
    if (wide && TrailingZeros64(wide) < cut) cut = TrailingZeros64(wide);
    return cut < usable ? cut : usable;
}

// With EnglishSentences: the characters of the block at `p` that end a
// sentence where they stand, each of those that may (m.Ends) asked of the
// rule book at its place.
inline uint64_t ConfirmedEnds(const char* p, const BlockMasks& m, const ToolOptions& o) {
    uint64_t ends = 0;
    for (uint64_t e = m.Ends & BitsBetween(0, m.End); e != 0; e &= e - 1) {
        const char* c = p + TrailingZeros64(e);
        if (rules::EndsSentence(rules::CodeAt(c), o, c)) ends |= e & (~e + 1);
    }
    return ends;
}

// The first of `stops` at or behind `from`, or `end`.
inline uint32_t NextStop(uint64_t stops, uint32_t from, uint32_t end) {
    const uint64_t ahead = stops & ~BitsBetween(0, from);
    const uint32_t stop = ahead ? TrailingZeros64(ahead) : 64;
    return stop < end ? stop : end;
}

// The text at ReadPos, 64 bytes at a time from bit masks (ScanBlock): gaps
// of any characters and words of either width (TakeBlockWord). The words
// are mapped where they stand in the source, and what was passed is then
// moved down to the output. A word that reaches past the block begins the
// next block. The stretch ends at the first stop (a line start that the walk
// must examine is one, LineStartStops), in front of a word that has a head
// (keyword, abbreviation) or that begins a block and reaches past it: the
// character walk takes it from there. Needs 72 readable bytes at ReadPos
// (the 65 the masks read and the eight that a word's map may write behind
// it, which also cover the seven that the keyword lookup reads behind a
// word). True when the stretch ended in front of a word whose head it
// found: `found` holds it, for the walk to write.
template <bool InPlace, unsigned Kind>
__attribute__((flatten)) bool PassBlocks(char* buffer, ScanState& s, const ToolOptions& o, bool heads,
                                         const MaskPlan& plan, uint32_t fastEnd, const ConvertEngine& engine,
                                         rules::WordHead* found) {
    constexpr bool English = (Kind & kScanEnglish) != 0;
    for (;;) {
        char* p = buffer + s.ReadPos;
        const BlockMasks m = ScanBlockOf<Kind>(p, o);
        uint64_t stops = m.Stop;
        if (!o.ProcessQuotedLine && m.Breaks) {
            const uint32_t limit = NextStop(stops, 0, m.End);
            if (m.Breaks & BitsBetween(0, limit)) stops |= LineStartStops(p, m, limit, engine.Quotes);
        }
        const uint64_t inBlock = ~uint64_t{0} >> (64 - m.End);   // the bits below End
        const uint64_t runs = m.Letters & inBlock;
        const uint64_t runEnds = runs & ~(runs >> 1);
        uint64_t words = (runs & ~(runs << 1)) | m.WideLetters;
        const uint64_t marks = plan.On ? UnplannedMarks(p, m, runs, runEnds, plan) : 0;
        const uint64_t ends = plan.On && English ? ConfirmedEnds(p, m, o) : m.Ends;
        // The runs of full-width letters the plan passes: both bytes of each
        // pair that lies in the block.
        const uint64_t wide = plan.WideWords ? (m.WideLetters | m.WideLetters << 1) & inBlock : 0;
        const uint64_t wideEnds = wide & ~(wide >> 1);
        const uint64_t planHeads = (runs & ~(runs << 1)) | (wide & ~(wide << 1));
        uint32_t taken = 0;   // behind the last word taken
        uint32_t reach;       // where the block's stretch ends
        BlockWord last = BlockWord::Taken;
        for (;;) {
            const uint32_t usable = NextStop(stops, taken, m.End);
            if (plan.On) {
                const uint32_t cut = PlannedCut(m, marks, planHeads, runEnds, wideEnds,
                                                plan.WideWords ? 0 : m.WideLetters, taken, usable);
                taken = MapPlannedWords(p, ends, m.Upper, runs, wide, taken, cut, s, plan);
            }
            words &= ~BitsBetween(0, taken);
            const uint32_t head = words ? TrailingZeros64(words) : 64;
            if (head >= usable) {
                reach = usable;
                break;
            }
            PassBlockGap<English>(p, m, taken, head, s, o);
            taken = head;
            last = TakeBlockWord<English>(p, s.ReadPos, head, m, runEnds, usable, s, o, heads, engine, found, &taken);
            if (last != BlockWord::Taken) {
                reach = head;
                break;
            }
        }
        PassBlockGap<English>(p, m, taken, reach, s, o);
        if (reach != 0) {
            if (!InPlace) {
                std::memmove(buffer + s.WritePos, p, reach);
                buffer[s.WritePos + reach] = '\0';
            }
            s.ReadPos += reach;
            s.WritePos += reach;
        }
        if (last == BlockWord::Head) return true;
        const bool goesOn = last == BlockWord::Behind ? reach != 0 : reach == m.End;
        if (!goesOn || s.ReadPos >= fastEnd) return false;
    }
}

// PassBlocks built for the masks of the pass's kind (ScanKindOf, below 8).
template <bool InPlace, unsigned Kind = 0>
inline bool PassBlocksFor(unsigned kind, char* buffer, ScanState& s, const ToolOptions& o, bool heads,
                          const MaskPlan& plan, uint32_t fastEnd, const ConvertEngine& engine, rules::WordHead* found) {
    if constexpr (Kind < 7) {
        if (kind != Kind)
            return PassBlocksFor<InPlace, Kind + 1>(kind, buffer, s, o, heads, plan, fastEnd, engine, found);
    }
    return PassBlocks<InPlace, Kind>(buffer, s, o, heads, plan, fastEnd, engine, found);
}
#endif

// The pass over the source at `s.ReadPos`. In place (InPlace true): the
// source is the output, as long as every head written has the length of
// the text it replaces; the first that changes a length ends this form of
// the pass (the result is false) and the rest runs apart. Apart: the output
// lies below the unread source, in the same region while heads shorten
// the text, and the source is moved up when a head would grow into it.
//
// The options and the cursors are kept in locals that nothing else can see,
// so that the compiler may hold them in registers across the byte stores into
// the buffer (a char store may otherwise alias them).
template <bool InPlace>
bool RunPass(char* buffer, ScanState& state, const ToolOptions& options, const ConvertEngine& engine,
             PassPlace& place) {
    const ToolOptions o = options;
    const bool heads = o.ProcessKeywordFile || o.Abbreviations;
#if defined(__SSE2__)
    const MaskPlan plan = MakeMaskPlan(o, engine);
    const unsigned scanKind = ScanKindOf(o);
#endif
    ScanState s = state;
    for (;;) {
        // SkipQuotedLines does nothing unless at a line break or at a line
        // start not yet examined; the test is made here to spare the call.
        if (!o.ProcessQuotedLine && (!s.LineStartDone || IsLineBreak(buffer[s.ReadPos])) &&
            !SkipQuotedLines<InPlace>(buffer, s, o, engine.Quotes, place.End))
            break;
        rules::WordHead head{nullptr, 0, 0};
        bool hasHead = false;   // the blocks stopped in front of a word with this head
#if defined(__SSE2__)
        if (s.ReadPos < place.FastEnd) {
            hasHead = PassBlocksFor<InPlace>(scanKind, buffer, s, o, heads, plan, place.FastEnd, engine, &head);
        }
#endif
        if (!hasHead) {
            ScanGapIn<InPlace>(buffer, s, o);
            const char c = buffer[s.ReadPos];
            if (c == '\0') break;
            if (IsLineBreak(c)) continue;   // SkipQuotedLines takes it on the next round
            hasHead = heads && rules::FindWordHead(engine, buffer + s.ReadPos, o, &head);
        }
        HeadStep step;
        if (hasHead) PlaceOf(buffer + s.ReadPos, s, 0, o);   // a head may be a line's first word
        if (hasHead && WriteHead<InPlace>(buffer, s, head, place, &step)) {
            if (InPlace && step == HeadStep::LeavesInPlace) {
                state = s;
                return false;
            }
            continue;
        }
        ConvertWord<InPlace>(buffer, s, o);
    }
    if (!InPlace) buffer[s.WritePos] = '\0';
    state = s;
    return true;
}

}  // namespace

bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& given, ConvertEngine& engine) {
    const ToolOptions options = NormaliseOptions(given);
    uint32_t length = 0;
    // The block is grown to its full size (the caller gets the one block of
    // 4L+10 bytes), but the text is converted where it stands, at the
    // block's start, until a head changes a length. A keyword table or an
    // abbreviation list that cannot be allocated stops the conversion as a
    // block that cannot be grown does; the engine's lists are loaded once the
    // block is grown, so that the text has its memory first.
    if (!GrowWorkBuffer(heap, text, length)) return false;
    if (!engine.LoadFor(options)) return false;
    ScanState s{0, 0, 0, 1, 0, 1, ~uint32_t{0}, 0, 0};
    const uint64_t size = 4 * uint64_t{length} + 10;
    PassPlace place{length, length, false, size >= 72 ? static_cast<uint32_t>(size - 71) : 0};
    if (!RunPass<true>(text, s, options, engine, place)) RunPass<false>(text, s, options, engine, place);
    return true;
}
