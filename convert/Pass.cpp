// The conversion pass: one forward walk over the source in the work buffer,
// writing the result from the buffer's start.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/Abbreviations.h"
#include "convert/Blocks.h"
#include "convert/CaseMap.h"
#include "convert/Convert.h"
#include "convert/Headline.h"
#include "convert/Keywords.h"
#include "convert/Pass.h"
#include "convert/Word.h"
#include "convert/WordIndex.h"
#include "convert/WordPath.h"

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

template <bool InPlace>
__attribute__((always_inline)) inline bool SkipQuotedLinesIn(char* buffer, ScanState& state,
                                                            uint8_t considerLfAsPunct,
                                                            const char* iniPath, uint32_t end) {
    const uint32_t start = state.ReadPos;
    uint32_t pos = start;
    if (IsLineBreak(buffer[pos])) {
        state.LineStartDone = 0;
        if (considerLfAsPunct) state.SentenceStart = 1;
    }
    if (!state.LineStartDone) {
        for (;;) {
            const char c = buffer[pos];
            if (IsLineBreak(c)) {
                while (IsLineBreak(buffer[pos])) ++pos;
                if (considerLfAsPunct) state.SentenceStart = 1;
            } else if (c == ' ' || c == '\t') {
                ++pos;
            } else if (static_cast<unsigned char>(c) == 0x81 &&
                       static_cast<unsigned char>(buffer[pos + 1]) == 0x40) {
                pos += 2;   // full-width space
            } else if (IsQuoteMark(buffer + pos, iniPath)) {
                // A quoted line: through its end and the line breaks behind it.
                pos = LineEnd(buffer, pos, end);
                while (IsLineBreak(buffer[pos])) ++pos;
                if (considerLfAsPunct) state.SentenceStart = 1;
                if (buffer[pos] == '\0') break;
            } else {
                state.LineStartDone = 1;
                break;
            }
        }
    }
    if (pos != start) {
        EmitSource<InPlace>(buffer, state, start, pos - start);
        state.ReadPos = pos;
    }
    return buffer[pos] != '\0';
}

}  // namespace

bool SkipQuotedLines(char* buffer, ScanState& state, uint8_t considerLfAsPunct,
                     const char* iniPath) {
    const uint32_t end = state.ReadPos + static_cast<uint32_t>(std::strlen(buffer + state.ReadPos));
    return SkipQuotedLinesIn<false>(buffer, state, considerLfAsPunct, iniPath, end);
}

namespace {

// Where the pass stands in the block: the text's length and the offset of
// the source's NUL, which moves once when the source is moved up.
struct PassPlace {
    uint32_t Length;
    uint32_t End;
    bool Moved;
    bool Plain;   // the plain form of the pass (tests): one step at a time
    // Headline style: where the last word ends in the output (kNoWord
    // before the first), kept only while HeadlineStyle applies.
    uint32_t LastWordEnd;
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

// The word index when the blocks may take words with keywords on: only once
// the table is loaded (the first word loads it) and only for a table of plain
// keywords. `allowed` is false when the blocks may not run at all.
inline const WordIndex* BlockWords(const ToolOptions& o, const PassPlace& place, bool* allowed) {
    *allowed = !place.Plain;
    if (!o.ProcessKeywordFile || place.Plain) return nullptr;
    const KeywordTable& table = Keywords();
    if (table.IsLoaded && table.EntryCount == 0) return nullptr;
    *allowed = table.Words != nullptr;
    return table.Words;
}

// The word at ReadPos through the general steps, converted by `o`. A word
// that the word path does not take is measured, judged and mapped.
template <bool InPlace>
__attribute__((always_inline)) inline void ConvertWordStep(char* buffer, ScanState& s,
                                                          const ToolOptions& o, char c) {
    if (!IsAsciiLetter(static_cast<unsigned char>(c)) || !ConvertPlainWord<InPlace>(buffer, s, o)) {
        s.WordLen = MeasureWord(buffer, s, o);
        if (s.WordLen == 0) {
            // Cannot happen (the gap stops only at a letter here), but the
            // pass must never go round without consuming a byte: the
            // character passes unchanged.
            s.WordLen = CharWidth(ClassifyChar(buffer + s.ReadPos));
            s.ReadPos += s.WordLen;
            if (!InPlace) MoveBytes(buffer + s.WritePos, buffer + s.ReadPos - s.WordLen, s.WordLen);
        } else {
            const bool eligible = IsWordEligible(buffer, s, o);
            char* out = buffer + s.WritePos;
            if (!InPlace) MoveBytes(out, buffer + s.ReadPos - s.WordLen, s.WordLen);
            if (eligible) MapCase(out, s.WordLen, o.Mode, s.SentenceStart);
        }
    }
}

// The abbreviation filter's answer for the text at a word's start: a run of
// ASCII letters is looked up with the character behind it; anything else
// (a full-width letter, a run longer than a block) is left to the full
// lookup.
inline bool MayBeginAbbreviationAt(const uint64_t* filter, const char* text) {
    uint32_t n = 0;
    while (n < 64 && IsAsciiLetter(static_cast<unsigned char>(text[n]))) ++n;
    return n == 0 || n == 64 || MayBeginAbbreviation(filter, text, n);
}

// Headline style in each-word mode: true when the word at ReadPos is one of
// the listed short words and stands where it keeps lower case: not the first
// word after a sentence's end, of the text or of a line, and not the last
// word before a line break or the text's end.
bool StaysLowerInHeadline(const char* buffer, const ScanState& s, const ToolOptions& o,
                          const PassPlace& place) {
    if (s.SentenceStart) return false;
    ScanState probe = s;
    const uint32_t length = MeasureWord(buffer, probe, o);
    if (length == 0 || !headline::IsListedWord(buffer + s.ReadPos, length)) return false;
    // The last word of its line: no letter of either width up to the next
    // line break or the end.
    for (uint32_t pos = probe.ReadPos;;) {
        const CharClass c = ClassifyChar(buffer + pos);
        if (c == CharClass::End || buffer[pos] == '\r' || buffer[pos] == '\n') return false;
        if (IsLetterClass(c)) break;
        pos += CharWidth(c);
    }
    return !headline::AtLineStart(buffer, place.LastWordEnd, s.WritePos);
}

// The pass over the source at `s.ReadPos`. In place (InPlace true): the
// source is the output, as long as every keyword written has the length of
// the text it replaces; the first that changes a length ends this form of
// the pass (the result is false) and the rest runs apart. Apart: the output
// lies below the unread source, in the same region while keywords shorten
// the text, and the source is moved up when a keyword would grow into it.
//
// The options and the cursors are kept in locals that nothing else can see,
// so that the compiler may hold them in registers across the byte stores into
// the buffer (a char store may otherwise alias them).
template <bool InPlace>
bool RunPass(char* buffer, ScanState& state, const ToolOptions& options, const char* iniPath,
             PassPlace& place) {
    const ToolOptions o = options;
    const bool headline = o.HeadlineStyle && o.Mode == WordCaps;
    const bool abbreviations = o.Abbreviations && o.Mode == SentenceCaps;
    const uint64_t* abbreviationFilter = abbreviations ? AbbreviationFilter() : nullptr;
    ToolOptions lowered = o;
    lowered.Mode = Lower;
    ScanState s = state;
#if defined(__SSE2__)
    bool blocksAllowed;
    const WordIndex* blockWords = BlockWords(o, place, &blocksAllowed);
    const BlockPlan plan = blocksAllowed ? MakeBlockPlan(o, blockWords, headline, iniPath)
                                         : BlockPlan{};
#endif
    for (;;) {
        // SkipQuotedLines does nothing unless at a line break or at a line
        // start not yet examined; the test is made here to spare the call.
        if (!o.ProcessQuotedLine && (!s.LineStartDone || IsLineBreak(buffer[s.ReadPos])) &&
            !SkipQuotedLinesIn<InPlace>(buffer, s, o.ConsiderLfAsPunct, iniPath, place.End))
            break;
#if defined(__SSE2__)
        if (blocksAllowed && (o.ProcessQuotedLine || s.LineStartDone))
            ConvertAsciiBlocks<!InPlace>(buffer, s, o, place.End, plan, blockWords,
                                         headline ? &place.LastWordEnd : nullptr, abbreviations);
#endif
        ScanGapIn<InPlace>(buffer, s, o.ProcessQuotedLine);
        const char c = buffer[s.ReadPos];
        if (c == '\0') break;
        if (IsLineBreak(c)) {
            // SkipQuotedLines takes the line break on the next round.
            if (o.ConsiderLfAsPunct) s.SentenceStart = 1;
            continue;
        }
        // A keyword, or in sentence mode with Abbreviations an entry of the
        // abbreviation list, written as listed in place of the text it
        // matches: the one that matches more of the text, the keyword when
        // both match as much. The full stops taken with an abbreviation
        // begin no sentence.
        int32_t entry;
        uint32_t matched = 0;
        const char* written = nullptr;
        uint32_t length = 0;
        if (o.ProcessKeywordFile && FindKeywordAt(buffer + s.ReadPos, &entry, &matched)) {
            written = Keywords().Entries[entry];
            length = Keywords().EntryBytes(entry);
        }
        if (abbreviations && MayBeginAbbreviationAt(abbreviationFilter, buffer + s.ReadPos)) {
            const char* listed;
            uint32_t listedBytes, listedMatched;
            if (FindAbbreviationAt(buffer + s.ReadPos, &listed, &listedBytes, &listedMatched) &&
                listedMatched > (written ? matched : 0)) {
                written = listed;
                length = listedBytes;
                matched = listedMatched;
            }
        }
        if (written) {
            // A keyword that grows the text needs room in front of the unread
            // source for its bytes and the NUL behind them. The source moves
            // up at most once; from there on the room always suffices (see
            // MoveSourceUp), and a keyword that would not fit all the same is
            // not written. Moved from in place, the pass goes on apart and
            // takes this word again there.
            const bool fits = length <= matched || s.ReadPos - s.WritePos > length - matched;
            if (!fits && !place.Moved) {
                MoveSourceUp(buffer, s, place);
                if (InPlace) {
                    state = s;
                    return false;
                }
                continue;
            }
            if (fits) {
                std::memcpy(buffer + s.WritePos, written, length);
                s.WritePos += length;
                s.ReadPos += matched;
                s.SentenceStart = 0;
                if (headline) place.LastWordEnd = s.WritePos;
                if (!InPlace || length != matched) buffer[s.WritePos] = '\0';
                if (InPlace && length != matched) {
                    state = s;
                    return false;   // the output and the source now stand apart
                }
                continue;
            }
        }
        // Five ASCII letters make a word too long for the list.
        if (headline && !s.SentenceStart &&
            (AsciiLetterBits(Load8(buffer + s.ReadPos)) & 0x8080808080ull) != 0x8080808080ull &&
            StaysLowerInHeadline(buffer, s, o, place))
            ConvertWordStep<InPlace>(buffer, s, lowered, c);
        else
            ConvertWordStep<InPlace>(buffer, s, o, c);
        s.WritePos += s.WordLen;
        if (headline) place.LastWordEnd = s.WritePos;
        if (!InPlace) buffer[s.WritePos] = '\0';
        s.SentenceStart = 0;
    }
    // The blocks write no NUL behind the output.
    if (!InPlace) buffer[s.WritePos] = '\0';
    state = s;
    return true;
}

bool g_PlainPass = false;

}  // namespace

void SetPlainPassForTests(bool on) {
    g_PlainPass = on;
    UseWalkForTests(on);
}

bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& given,
                      const char* iniPath) {
    const ToolOptions options = NormaliseOptions(given);
    uint32_t length = 0;
    // A keyword table or an abbreviation list that cannot be allocated
    // stops the conversion as a block that cannot be grown does; each is
    // loaded once the block is grown, so that the text has its memory first.
    const bool needKeywords = options.ProcessKeywordFile != 0;
    const bool needAbbreviations = options.Abbreviations && options.Mode == SentenceCaps;
    if (g_PlainPass) {
        if (needKeywords && !LoadKeywords()) return false;
        if (needAbbreviations && !LoadAbbreviations()) return false;
        if (!PrepareWorkBuffer(heap, text, length)) return false;
        ScanState s{length + 2, 0, 0, 1, 0};
        PassPlace place{length, 2 * length + 2, true, true, headline::kNoWord};
        RunPass<false>(text, s, options, iniPath, place);
        return true;
    }
    // The block is grown to its full size (the caller gets the one block of
    // 4L+10 bytes), but the text is converted where it stands, at the
    // block's start, until a keyword changes a length.
    if (!GrowWorkBuffer(heap, text, length)) return false;
    if (needKeywords && !LoadKeywords()) return false;
    if (needAbbreviations && !LoadAbbreviations()) return false;
    ScanState s{0, 0, 0, 1, 0};
    PassPlace place{length, length, false, false, headline::kNoWord};
    if (!RunPass<true>(text, s, options, iniPath, place))
        RunPass<false>(text, s, options, iniPath, place);
    return true;
}

void ResetEngineStateForTests() {
    ForgetQuoteMarks();
    ForgetAbbreviations();
    Keywords().Release();
}
