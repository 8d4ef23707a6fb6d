// The pieces of the conversion pass besides words: gaps, the quote-mark list
// and the process-wide state of the engine.
#pragma once

#include <cstdint>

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

// The characters that end a sentence wherever they stand, as the pass's
// block finder looks for them: found from rules::EndsSentence, which must name two
// single bytes below 0x40 (never a trail byte, so always a character of
// their own) and two pairs with one lead byte.
struct SentenceEnds {
    unsigned char Single[2];
    unsigned char Leads[2];
    unsigned char Trail[2];
    unsigned char Lead;
    int SingleCount, PairCount;
    constexpr SentenceEnds() : Single(), Leads(), Trail(), Lead(), SingleCount(0), PairCount(0) {
        for (unsigned c = 1; c < 0x80; ++c)
            if (c != '\r' && c != '\n' && rules::EndsSentence(c, ToolOptions{}) && SingleCount++ < 2)
                Single[SingleCount - 1] = static_cast<unsigned char>(c);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
            for (unsigned t = 0x40; t <= 0xFC; ++t)
                if (IsLeadByte(static_cast<unsigned char>(lead)) && IsTrailByte(static_cast<unsigned char>(t)) &&
                    rules::EndsSentence(lead << 8 | t, ToolOptions{}) && PairCount++ < 2) {
                    Leads[PairCount - 1] = static_cast<unsigned char>(lead);
                    Trail[PairCount - 1] = static_cast<unsigned char>(t);
                }
        Lead = Leads[0];
    }
};
constexpr SentenceEnds kSentenceEnds{};
static_assert(kSentenceEnds.SingleCount == 2 && kSentenceEnds.Single[0] < 0x40 && kSentenceEnds.Single[1] < 0x40 &&
                  kSentenceEnds.PairCount == 2 && kSentenceEnds.Leads[0] == kSentenceEnds.Leads[1],
              "the block finder knows two single bytes and two pairs of one lead byte that end a sentence");

// Copies the gap in front of the next word: everything up to the next letter,
// the NUL, or (while ProcessQuotedLine is clear) a CR or LF. Sets
// SentenceStart behind a character that ends a sentence, FirstOfLine behind
// a line break.
template <bool InPlace>
inline void ScanGapIn(char* buffer, ScanState& state, const ToolOptions& o) {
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
