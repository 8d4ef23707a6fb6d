// The conversion pass: one forward walk over the text that finds its line
// starts, gaps and words, copies the gaps and asks the rule book (Rules.h)
// what becomes of every word.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/Abbreviations.h"
#include "convert/Convert.h"
#include "convert/Keywords.h"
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
    if (rules::EndsSentence(static_cast<unsigned char>(buffer[pos]), o)) s.SentenceStart = 1;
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
inline bool SkipQuotedLines(char* buffer, ScanState& s, const ToolOptions& o, const char* iniPath,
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
            } else if (IsQuoteMark(buffer + pos, iniPath)) {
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
    uint64_t Size;        // of the block, 4L+10
    uint32_t FastLimit;   // the last offset from which 72 bytes lie inside the block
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
    } else if (rules::IsEligible(word, extent, o)) {
        const bool staysLower =
            o.HeadlineStyle && rules::StaysLowerInHeadline(word, length, s.SentenceStart, s.FirstOfLine);
        map = rules::CaseMapFor(o.Mode, s.SentenceStart, staysLower);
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
// Sixty-four bytes of text as bit masks, bit i for byte i: where the ASCII
// letters are, where the bytes that end a sentence (kSentenceEnds), and
// the bytes from which on the block is not ASCII words and plain gaps: a
// byte from 0x80 on (a pair, whose words and gaps the character walk finds),
// the NUL, a line break (a line start), and the apostrophe where it may join
// a word.
struct AsciiMasks {
    uint64_t Letters;
    uint64_t Ends;
    uint64_t Other;
};

inline AsciiMasks MasksAt(const char* p, const ToolOptions& o) {
    AsciiMasks m{0, 0, 0};
    const __m128i apostrophe = _mm_set1_epi8(o.ConsiderQuotationAsEnglishWord ? '\'' : 0);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // Bytes from 0x80 on are negative and never letters.
        const __m128i letter = InSignedRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kSentenceEnds.Single[0]))),
                         _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kSentenceEnds.Single[1]))));
        const __m128i other = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, apostrophe)),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        m.Letters |= Mask16(letter, k);
        m.Ends |= Mask16(ends, k);
        m.Other |= Mask16(_mm_or_si128(other, v), k);
    }
    return m;
}

// The words of a stretch of ASCII text at ReadPos, a word's start, found 64
// bytes at a time from bit masks. A run of ASCII letters followed by an
// ASCII byte that is neither a letter nor an apostrophe that may join it is
// a whole word (rules::MeasureWord); its fate is asked of the rule book as
// the character walk asks it. The stretch ends in front of the first word
// that is not such a run, that has a head (keyword, abbreviation) or begins
// an address: the character walk takes it from there, and the gap in front
// of it. The words are mapped where they stand in the source, and what was
// passed is then moved down to the output. Needs 72 readable bytes at
// ReadPos (the 64 and the eight that a word's map may read behind it).
// Gives false when it took nothing.
template <bool InPlace>
inline bool ConvertAsciiWords(char* buffer, ScanState& s, const ToolOptions& o, bool heads) {
    bool took = false;
    for (;;) {
        char* p = buffer + s.ReadPos;
        const AsciiMasks m = MasksAt(p, o);
        const uint32_t usable = m.Other ? TrailingZeros64(m.Other) : 64;
        const uint64_t runs = m.Letters & (usable >= 64 ? ~uint64_t{0} : (uint64_t{1} << usable) - 1);
        const uint64_t ends = runs & ~(runs >> 1);
        uint32_t taken = 0;   // behind the last word taken
        bool whole = usable == 64;   // every word that ends in the block was taken
        for (uint64_t starts = runs & ~(runs << 1); starts != 0; starts &= starts - 1) {
            const uint32_t head = TrailingZeros64(starts);
            const uint32_t behind = head + TrailingZeros64(ends >> head) + 1;
            if (behind >= usable) break;   // the word may go on behind the block
            char* word = p + head;
            const uint32_t length = behind - head;
            rules::WordHead found;
            if ((heads && rules::FindWordHead(word, o, &found)) ||
                (!o.ProcessURLString && rules::AddressLength(word, length) != 0)) {
                whole = false;
                break;
            }
            if (m.Ends & (((uint64_t{1} << head) - 1) & ~((uint64_t{1} << taken) - 1))) s.SentenceStart = 1;
            if (rules::IsEligible(word, rules::WordExtent{length, true}, o)) {
                const bool staysLower =
                    o.HeadlineStyle && rules::StaysLowerInHeadline(word, length, s.SentenceStart, s.FirstOfLine);
                rules::ApplyCaseMap(word, length, true, rules::CaseMapFor(o.Mode, s.SentenceStart, staysLower));
            }
            s.SentenceStart = 0;
            s.FirstOfLine = 0;
            taken = behind;
        }
        if (taken == 0) return took;
        if (!InPlace) {
            std::memmove(buffer + s.WritePos, p, taken);
            buffer[s.WritePos + taken] = '\0';
        }
        s.ReadPos += taken;
        s.WritePos += taken;
        took = true;
        if (!whole) return took;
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
bool RunPass(char* buffer, ScanState& state, const ToolOptions& options, const char* iniPath,
             PassPlace& place) {
    const ToolOptions o = options;
    const bool heads = o.ProcessKeywordFile || o.Abbreviations;
    ScanState s = state;
    for (;;) {
        // SkipQuotedLines does nothing unless at a line break or at a line
        // start not yet examined; the test is made here to spare the call.
        if (!o.ProcessQuotedLine && (!s.LineStartDone || IsLineBreak(buffer[s.ReadPos])) &&
            !SkipQuotedLines<InPlace>(buffer, s, o, iniPath, place.End))
            break;
        ScanGapIn<InPlace>(buffer, s, o, place.FastLimit);
        const char c = buffer[s.ReadPos];
        if (c == '\0') break;
        if (IsLineBreak(c)) continue;   // SkipQuotedLines takes it on the next round
#if defined(__SSE2__)
        if (static_cast<unsigned char>(c) < 0x80 && s.ReadPos <= place.FastLimit && place.Size >= 72 &&
            ConvertAsciiWords<InPlace>(buffer, s, o, heads))
            continue;
#endif
        rules::WordHead head;
        HeadStep step;
        if (heads && rules::FindWordHead(buffer + s.ReadPos, o, &head) &&
            WriteHead<InPlace>(buffer, s, head, place, &step)) {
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

bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& given, const char* iniPath) {
    const ToolOptions options = NormaliseOptions(given);
    uint32_t length = 0;
    // The block is grown to its full size (the caller gets the one block of
    // 4L+10 bytes), but the text is converted where it stands, at the
    // block's start, until a head changes a length. A keyword table or an
    // abbreviation list that cannot be allocated stops the conversion as a
    // block that cannot be grown does; each is loaded once the block is
    // grown, so that the text has its memory first.
    if (!GrowWorkBuffer(heap, text, length)) return false;
    if (options.ProcessKeywordFile && !LoadKeywords()) return false;
    if (options.Abbreviations && !LoadAbbreviations()) return false;
    ScanState s{0, 0, 0, 1, 0, 1};
    const uint64_t size = 4 * uint64_t{length} + 10;
    PassPlace place{length, length, false, size, size >= 72 ? static_cast<uint32_t>(size - 72) : 0};
    if (!RunPass<true>(text, s, options, iniPath, place)) RunPass<false>(text, s, options, iniPath, place);
    return true;
}

void ResetEngineStateForTests() {
    ForgetQuoteMarks();
    ForgetAbbreviations();
    Keywords().Release();
}
