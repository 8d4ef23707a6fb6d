// The pieces of the conversion pass besides words: gaps, quoted lines and
// the quote-mark list, and the process-wide settings and state of the engine.
#pragma once

#include <cstdint>

#include "convert/CharClass.h"
#include "convert/ScanState.h"
#include "convert/WorkBuffer.h"

// Copies the gap in front of the next word: everything up to the next letter,
// the NUL, or (while ProcessQuotedLine is clear) a CR or LF. Sets
// SentenceStart at . : and their full-width forms.
inline void ScanGap(char* buffer, ScanState& state, uint8_t processQuotedLine) {
    const uint32_t start = state.ReadPos;
    uint32_t pos = start;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(buffer[pos]);
        if (c < 0x80) {
            if (static_cast<unsigned char>((c | 0x20) - 'a') < 26 || c == 0) break;
            if ((c == '\r' || c == '\n') && !processQuotedLine) break;
            if (c == '.' || c == ':') state.SentenceStart = 1;
            ++pos;
            continue;
        }
        if (IsDoubleBytePair(buffer + pos)) {
            const unsigned code = static_cast<unsigned>(c) << 8 |
                                  static_cast<unsigned char>(buffer[pos + 1]);
            if (code - 0x8260u <= 0x8279u - 0x8260u || code - 0x8281u <= 0x829Au - 0x8281u)
                break;
            if (code == 0x8144 || code == 0x8146) state.SentenceStart = 1;   // full-width . :
            pos += 2;
            continue;
        }
        ++pos;
    }
    if (pos != start) {
        MoveBytes(buffer + state.WritePos, buffer + start, pos - start);
        state.WritePos += pos - start;
        buffer[state.WritePos] = '\0';
        state.ReadPos = pos;
    }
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

// The keyword file the engine loads (null: the executable's path with its
// last three characters replaced by "kwd", as the tool finds its own). For
// programs that name the file themselves, such as the filter; call it before
// the first conversion.
void SetKeywordFilePath(const char* path);

// For tests only: forgets the quote-mark list and the keyword table (and frees
// the table), so that the next conversion reads the host's ini file and the
// keyword file again. The tool itself loads each at most once per process.
void ResetEngineStateForTests();
