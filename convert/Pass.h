// The pieces of the conversion pass besides words: gaps, quoted lines and
// the quote-mark list, and the process-wide state of the engine.
#pragma once

#include <cstdint>

#include "convert/CharClass.h"
#include "convert/ScanState.h"
#include "convert/WorkBuffer.h"

// Ends a step of the pass that consumed the `n` source bytes at `from`:
// copies them to WritePos (an overlapping move towards lower offsets) and
// NUL-terminates the output. When the pass converts the text where it stands
// (InPlace: no keyword can change a length, so the output and the source are
// the same bytes), there is nothing to copy, and no NUL may be written over
// the source.
template <bool InPlace>
inline void EmitSource(char* buffer, ScanState& state, uint32_t from, uint32_t n) {
    if (!InPlace) MoveBytes(buffer + state.WritePos, buffer + from, n);
    state.WritePos += n;
    if (!InPlace) buffer[state.WritePos] = '\0';
}

// What the gap scan needs to know of a byte where a character begins.
namespace gap {
constexpr uint8_t kStop = 1;        // an ASCII letter or the NUL: the gap ends
constexpr uint8_t kLineBreak = 2;   // CR or LF: the gap ends unless quoted lines are converted
constexpr uint8_t kPunct = 4;       // . or :, which start a sentence
constexpr uint8_t kLead = 8;        // a lead byte (a pair when a trail byte follows)
constexpr uint8_t kLead81 = 16;     // the lead byte of full-width . : and the apostrophe
constexpr uint8_t kLead82 = 32;     // the lead byte of the full-width letters

struct ByteTable {
    uint8_t Kind[256];
    constexpr ByteTable() : Kind() {
        for (int c = 0; c < 256; ++c) {
            uint8_t k = 0;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0) k = kStop;
            if (c == '\r' || c == '\n') k = kLineBreak;
            if (c == '.' || c == ':') k = kPunct;
            if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) k = kLead;
            if (c == 0x81) k |= kLead81;
            if (c == 0x82) k |= kLead82;
            Kind[c] = k;
        }
    }
};
constexpr ByteTable kBytes{};
}  // namespace gap

// Copies the gap in front of the next word: everything up to the next letter,
// the NUL, or (while ProcessQuotedLine is clear) a CR or LF. Sets
// SentenceStart at . : and their full-width forms.
template <bool InPlace>
inline void ScanGapIn(char* buffer, ScanState& state, uint8_t processQuotedLine) {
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
            // Kana and kanji alternate at random, so the two tests for the
            // lead bytes 0x82 and 0x81 are computed without branches.
            const unsigned lead82 = (kind & gap::kLead82) != 0;
            const unsigned lead81 = (kind & gap::kLead81) != 0;
            const unsigned wideLetter =
                lead82 & ((static_cast<unsigned char>(t - 0x60) <= 0x79 - 0x60) |
                          (static_cast<unsigned char>(t - 0x81) <= 0x9A - 0x81));
            if (wideLetter) break;   // a full-width letter
            state.SentenceStart = static_cast<uint8_t>(
                state.SentenceStart | (lead81 & ((t == 0x44) | (t == 0x46))));   // full-width . :
            pos += 2;
            continue;
        }
        if (kind & gap::kStop) break;
        if (kind & gap::kLineBreak) {
            if (!processQuotedLine) break;
        } else {
            state.SentenceStart = 1;   // . or :
        }
        ++pos;
    }
    if (pos != start) {
        EmitSource<InPlace>(buffer, state, start, pos - start);
        state.ReadPos = pos;
    }
}

inline void ScanGap(char* buffer, ScanState& state, uint8_t processQuotedLine) {
    ScanGapIn<false>(buffer, state, processQuotedLine);
}

// At a line break, or while the current line's start has not been examined:
// copies leading blanks and whole quoted lines (a line whose first character
// after its blanks is a quote mark), with the line breaks behind them. False
// when the end of the text has been reached.
bool SkipQuotedLines(char* buffer, ScanState& state, uint8_t considerLfAsPunct,
                     const char* iniPath);

// True when the character at `position` is one of the host's quote marks
// (key "Inyouhu" of section "Option" in the ini file `iniPath`, read once per
// process; without a path, the default marks).
bool IsQuoteMark(const char* position, const char* iniPath);
// The bytes that may begin a quoted line or a blank in front of one: every
// single-byte mark, the lead byte of every double-byte mark, the space, the
// tab and 0x81 (the full-width space). A line that begins with any other
// byte is not quoted. Reads the list as IsQuoteMark does.
const bool* QuotedLineStarts(const char* iniPath);
// Forgets the list, so that the next IsQuoteMark reads the ini file again
// (for ResetEngineStateForTests).
void ForgetQuoteMarks();

// For tests only: forgets the quote-mark list and the keyword table (and frees
// the table), so that the next conversion reads the host's ini file and the
// keyword file again. The tool itself loads each at most once per process.
void ResetEngineStateForTests();

// For tests only: while on, ConvertTextBlock runs the plain form of the pass
// that the fast one must equal: the source moved up behind the output as the
// block's layout describes, every step taken one at a time (no blocks, no
// in-place conversion), and each keyword found by walking the whole table
// (KeywordTable::WalkEntries) with the letter test behind it. Off by default;
// ResetEngineStateForTests does not change it.
void SetPlainPassForTests(bool on);
