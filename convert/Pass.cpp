// The conversion pass: one forward walk over the text that finds its line
// starts, gaps and words, copies the gaps and asks the rule book (Rules.h)
// what becomes of every word.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/Convert.h"
#include "convert/Pass.h"
#include "convert/Rules.h"

namespace {

inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The offset of the first CR, LF or NUL at or after `pos` (none of them occurs
// inside a double-byte character); `end` is the offset of the source's NUL.
// Sixteen bytes at a time while they lie before the NUL.
inline uint32_t LineEnd(const char* buffer, uint32_t pos, uint32_t end) {
#if defined(__SSE2__)
    while (pos + 16 <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + pos));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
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
            } else if (c == ' ' || c == '\t') {
                ++pos;
            } else if (static_cast<unsigned char>(c) == 0x81 && static_cast<unsigned char>(buffer[pos + 1]) == 0x40) {
                pos += 2;   // full-width space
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
    if (!InPlace || head.Bytes != head.Matched) buffer[s.WritePos] = '\0';
    *step = InPlace && head.Bytes != head.Matched ? HeadStep::LeavesInPlace : HeadStep::Written;
    return true;
}

// The word at ReadPos, a letter: its extent, an address that begins with it,
// its eligibility and case map, all as the rule book decides; copied to
// WritePos (apart) and mapped there.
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
    uint32_t length = extent.Length;
    rules::CaseMap map = rules::CaseMap::None;
    const uint32_t address = o.ProcessURLString ? 0 : rules::AddressLength(word, length);
    if (address != 0) {
        length = address;
    } else {
        const bool pronoun = rules::IsPronoun(word, extent, s.BracketEnd == s.ReadPos, o);
        if (rules::IsEligible(word, extent, o, pronoun)) {
            const bool staysLower =
                o.HeadlineStyle && rules::StaysLowerInHeadline(word, length, s.SentenceStart, s.FirstOfLine);
            map = rules::CaseMapFor(o.Mode, s.SentenceStart, staysLower, pronoun);
        }
    }
    char* out = buffer + s.WritePos;
    if (!InPlace) MoveBytes(out, word, length);
    rules::ApplyCaseMap(out, length, extent.AsciiLetters && address == 0, map);
    s.ReadPos += length;
    s.WritePos += length;
    s.WordLen = length;
    if (!InPlace) buffer[s.WritePos] = '\0';
    s.SentenceStart = 0;
    s.FirstOfLine = 0;
}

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

inline __m128i Equals(__m128i v, unsigned char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c))); }

// Sixty-four bytes of text at a character's start as bit masks, bit i for
// byte i.
struct BlockMasks {
    uint64_t Letters;   // ASCII letters where a character begins
    uint64_t Ends;      // characters that may end a sentence (kSentenceEnds)
    uint64_t Breaks;    // CR and LF
    uint64_t Blanks;    // space, tab and both bytes of the full-width space
    uint64_t Stop;      // where the block ends: see ScanBlock
};

// The masks of the 64 bytes at `p`, reading also the byte behind them.
//
// Where characters begin: a lead byte followed by a trail byte is a pair;
// every other byte is a character of its own. With P the positions where a
// pair could begin, the byte behind any position outside P begins a
// character, so every run of P begins with a character, and within the run
// pairs begin at every other position. Adding the heads of the runs that
// begin at even bits to P carries through exactly those runs and clears them.
//
// The block stops at what the character walk must take: the NUL, a line
// break while quoted lines are kept (a line start), a full-width letter or
// apostrophe (a word of its own or part of one), an apostrophe that may join
// a word, a pair that reaches past the block and, with EnglishSentences
// (`English`), an opening bracket, whose end the walk notes for the pronoun
// rule. Kana, kanji, the other pairs and single bytes from 0x80 on lie in
// the gaps.
template <bool English>
inline BlockMasks ScanBlock(const char* p, const ToolOptions& o) {
    constexpr const SentenceEnds& kEnds = English ? kEnglishSentenceEnds : kSentenceEnds;
    BlockMasks m{0, 0, 0, 0, 0};
    uint64_t pairable = 0, widePairs = 0, pairEnds = 0, other = 0, openings = 0, pairOpenings = 0, wideSpaces = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
        // Bytes from 0x80 on are negative and never letters.
        m.Letters |= Mask16(InSignedRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), k);
        __m128i ends = Equals(v, kEnds.Single[0]);
        for (int i = 1; i < kEnds.SingleCount; ++i) ends = _mm_or_si128(ends, Equals(v, kEnds.Single[i]));
        m.Ends |= Mask16(ends, k);
        m.Breaks |= Mask16(_mm_or_si128(Equals(v, '\r'), Equals(v, '\n')), k);
        m.Blanks |= Mask16(_mm_or_si128(Equals(v, ' '), Equals(v, '\t')), k);
        __m128i single = _mm_cmpeq_epi8(v, _mm_setzero_si128());
        if (o.ConsiderQuotationAsEnglishWord) single = _mm_or_si128(single, Equals(v, '\''));
        other |= Mask16(single, k);
        // '[' may be a trail byte: taken where a character begins, below.
        if (English) openings |= Mask16(_mm_or_si128(Equals(v, '('), Equals(v, '[')), k);
        if (_mm_movemask_epi8(v) == 0) continue;   // no byte from 0x80 on: no pair begins here
        // Lead bytes 0x81-0x9F and 0xE0-0xFC (bit 5 flipped: 0xA1-0xDC, as in
        // IsLeadByte); trail bytes 0x40-0x7E and 0x80-0xFC.
        const __m128i lead = InSignedRange(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1 - 256, 0xDC - 256);
        const __m128i trail =
            _mm_or_si128(InSignedRange(next, 0x40, 0x7E), _mm_cmpgt_epi8(_mm_set1_epi8(0xFD - 256), next));
        pairable |= Mask16(_mm_and_si128(lead, trail), k);
        // The full-width letters 0x8260-0x8279, 0x8281-0x829A and the
        // full-width apostrophe 0x8166.
        const __m128i wide = _mm_or_si128(
            _mm_and_si128(Equals(v, 0x82), _mm_or_si128(InSignedRange(next, 0x60, 0x79),
                                                        InSignedRange(next, 0x81 - 256, 0x9A - 256))),
            _mm_and_si128(Equals(v, 0x81), Equals(next, 0x66)));
        widePairs |= Mask16(wide, k);
        __m128i trails = Equals(next, kEnds.Trail[0]);
        for (int i = 1; i < kEnds.PairCount; ++i) trails = _mm_or_si128(trails, Equals(next, kEnds.Trail[i]));
        pairEnds |= Mask16(_mm_and_si128(Equals(v, kEnds.Lead), trails), k);
        wideSpaces |= Mask16(_mm_and_si128(Equals(v, 0x81), Equals(next, 0x40)), k);
        // The full-width brackets （ ［ (0x8169, 0x816D).
        if (English)
            pairOpenings |=
                Mask16(_mm_and_si128(Equals(v, 0x81), _mm_or_si128(Equals(next, 0x69), Equals(next, 0x6D))), k);
    }
    constexpr uint64_t kEvenBits = 0x5555555555555555ull;
    const uint64_t heads = pairable & ~(pairable << 1);
    const uint64_t oddRuns = pairable & (pairable + (heads & kEvenBits));
    const uint64_t evenRuns = pairable & ~oddRuns;
    const uint64_t pairs = (evenRuns & kEvenBits) | (oddRuns & ~kEvenBits);
    const uint64_t starts = ~(pairs << 1);
    m.Letters &= starts;
    m.Blanks |= (wideSpaces & pairs) | (wideSpaces & pairs) << 1;
    m.Ends |= pairEnds & pairs;
    if (rules::EndsSentence('\n', o)) m.Ends |= m.Breaks;
    m.Stop = other | (widePairs & pairs) | (pairs & (uint64_t{1} << 63));
    if (English) m.Stop |= (openings & starts & ~pairs) | (pairOpenings & pairs);
    return m;
}

inline uint64_t BitsBetween(uint32_t from, uint32_t to) {
    const uint64_t below = to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
    return below & ~((uint64_t{1} << from) - 1);
}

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

// The text at ReadPos, 64 bytes at a time from bit masks (ScanBlock): gaps
// of any characters and words of ASCII letters. A run of ASCII letters that
// ends in front of a character that does not stop the block is a whole word
// (rules::MeasureWord), and its fate is asked of the rule book as the
// character walk asks it. The stretch ends at the first stop (a line start
// that the walk must examine is one, LineStartStops), or in front of a word
// that has a head (keyword, abbreviation) or begins an address: the
// character walk takes it from there. The words are mapped where they stand
// in the source, and what was passed is then moved down to the output. Needs
// 72 readable bytes at ReadPos (the 65 the masks read and the eight that a
// word's map may write behind it, which also cover the seven that the
// keyword lookup reads behind a word). True when the stretch ended in front
// of a word whose head it found: `found` holds it, for the walk to write.
template <bool InPlace, bool English>
inline bool PassBlocks(char* buffer, ScanState& s, const ToolOptions& o, bool heads, uint32_t fastEnd,
                       const ConvertEngine& engine, rules::WordHead* found) {
    for (;;) {
        char* p = buffer + s.ReadPos;
        const BlockMasks m = ScanBlock<English>(p, o);
        uint32_t usable = m.Stop ? TrailingZeros64(m.Stop) : 64;
        if (!o.ProcessQuotedLine && (m.Breaks & BitsBetween(0, usable))) {
            const uint64_t lineStops = LineStartStops(p, m, usable, engine.Quotes);
            if (lineStops) usable = TrailingZeros64(lineStops);
        }
        const uint64_t runs = m.Letters & BitsBetween(0, usable);
        const uint64_t ends = runs & ~(runs >> 1);
        uint32_t taken = 0;        // behind the last word taken
        uint32_t reach = usable;   // where the character walk goes on
        bool hasHead = false;
        for (uint64_t starts = runs & ~(runs << 1); starts != 0; starts &= starts - 1) {
            const uint32_t head = TrailingZeros64(starts);
            const uint32_t behind = head + TrailingZeros64(ends >> head) + 1;
            char* word = p + head;
            const uint32_t length = behind - head;
            if (behind >= usable || (heads && (hasHead = rules::FindWordHead(engine, word, o, found, length))) ||
                (!o.ProcessURLString && rules::AddressLength(word, length) != 0)) {
                reach = head;   // the word may go on behind the block, or is not for the block
                break;
            }
            PassBlockGap<English>(p, m, taken, head, s, o);
            const rules::WordExtent extent{length, true};
            const bool pronoun = English && rules::IsPronoun(word, extent, s.BracketEnd == s.ReadPos + head, o);
            if (rules::IsEligible(word, extent, o, pronoun)) {
                const bool staysLower =
                    o.HeadlineStyle && rules::StaysLowerInHeadline(word, length, s.SentenceStart, s.FirstOfLine);
                rules::ApplyCaseMap(word, length, true,
                                    rules::CaseMapFor(o.Mode, s.SentenceStart, staysLower, pronoun));
            }
            s.SentenceStart = 0;
            s.FirstOfLine = 0;
            taken = behind;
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
        if (hasHead) return true;
        if (reach < 64 || s.ReadPos >= fastEnd) return false;
    }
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
            hasHead = o.EnglishSentences
                          ? PassBlocks<InPlace, true>(buffer, s, o, heads, place.FastEnd, engine, &head)
                          : PassBlocks<InPlace, false>(buffer, s, o, heads, place.FastEnd, engine, &head);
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
    ScanState s{0, 0, 0, 1, 0, 1, ~uint32_t{0}};
    const uint64_t size = 4 * uint64_t{length} + 10;
    PassPlace place{length, length, false, size >= 72 ? static_cast<uint32_t>(size - 71) : 0};
    if (!RunPass<true>(text, s, options, engine, place)) RunPass<false>(text, s, options, engine, place);
    return true;
}

