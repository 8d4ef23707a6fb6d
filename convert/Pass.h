// The pieces of the conversion pass besides words: the copy of what it
// passes, and the gaps.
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
// from the character classes and the sentence rule (rules::EndsSentence), one
// table for the sentence rule without EnglishSentences and one with it.
namespace gap {
constexpr uint8_t kStop = 1;        // an ASCII letter or the NUL: the gap ends
constexpr uint8_t kLineBreak = 2;   // CR or LF: the gap ends unless quoted lines are converted
constexpr uint8_t kPunct = 4;       // a single byte that may end a sentence (rules::EndsSentence)
constexpr uint8_t kLead = 8;        // a lead byte (a pair when a trail byte follows)
constexpr uint8_t kPlainLead = 16;  // with kLead: its pairs are no letters and end no sentence (kana, kanji)
constexpr uint8_t kOpening = 32;    // with EnglishSentences: a single byte that is an opening bracket

constexpr ToolOptions WithEnglishSentences() {
    ToolOptions o{};
    o.EnglishSentences = 1;
    return o;
}

// True when no pair with the lead byte `lead` is a full-width letter, ends a
// sentence by either form of the rule or is an opening bracket.
constexpr bool PairsArePlain(unsigned lead) {
    for (unsigned t = 0x40; t <= 0xFC; ++t) {
        const unsigned code = lead << 8 | t;
        if (code - 0x8260u <= 0x8279u - 0x8260u || code - 0x8281u <= 0x829Au - 0x8281u ||
            rules::EndsSentence(code, ToolOptions{}) || rules::EndsSentence(code, WithEnglishSentences()) ||
            sentence::IsOpeningBracketCode(code))
            return false;
    }
    return true;
}

struct ByteTable {
    uint8_t Kind[256];
    constexpr explicit ByteTable(const ToolOptions& o) : Kind() {
        for (int c = 0; c < 256; ++c) {
            uint8_t k = 0;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0) k = kStop;
            if (c == '\r' || c == '\n') k = kLineBreak;
            else if (rules::EndsSentence(static_cast<unsigned>(c), o)) k = kPunct;
            else if (o.EnglishSentences && c < 0x80 && sentence::IsOpeningBracketCode(static_cast<unsigned>(c)))
                k = kOpening;
            if (IsLeadByte(static_cast<unsigned char>(c)))
                k = PairsArePlain(static_cast<unsigned>(c)) ? kLead | kPlainLead : kLead;
            Kind[c] = k;
        }
    }
};
constexpr ByteTable kBytes{ToolOptions{}};
constexpr ByteTable kEnglishBytes{WithEnglishSentences()};
}  // namespace gap

// The characters that may end a sentence wherever they stand, as the pass's
// block finder looks for them: found from rules::EndsSentence, which must
// name at most four single bytes below 0x40 (never a trail byte, so always a
// character of their own) and at most four pairs with one lead byte.
struct SentenceEnds {
    unsigned char Single[4];
    unsigned char Leads[4];
    unsigned char Trail[4];
    unsigned char Lead;
    int SingleCount, PairCount;
    bool FitsTheFinder;
    constexpr explicit SentenceEnds(const ToolOptions& o)
        : Single(), Leads(), Trail(), Lead(), SingleCount(0), PairCount(0), FitsTheFinder(true) {
        for (unsigned c = 1; c < 0x80; ++c)
            if (c != '\r' && c != '\n' && rules::EndsSentence(c, o)) {
                if (SingleCount == 4 || c >= 0x40) FitsTheFinder = false;
                else Single[SingleCount++] = static_cast<unsigned char>(c);
            }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
            for (unsigned t = 0x40; t <= 0xFC; ++t)
                if (IsLeadByte(static_cast<unsigned char>(lead)) && IsTrailByte(static_cast<unsigned char>(t)) &&
                    rules::EndsSentence(lead << 8 | t, o)) {
                    if (PairCount == 4) {
                        FitsTheFinder = false;
                    } else {
                        Leads[PairCount] = static_cast<unsigned char>(lead);
                        Trail[PairCount++] = static_cast<unsigned char>(t);
                    }
                }
        Lead = Leads[0];
        for (int i = 0; i < PairCount; ++i)
            if (Leads[i] != Lead) FitsTheFinder = false;
    }
};
constexpr SentenceEnds kSentenceEnds{ToolOptions{}};
constexpr SentenceEnds kEnglishSentenceEnds{gap::WithEnglishSentences()};
static_assert(kSentenceEnds.FitsTheFinder && kEnglishSentenceEnds.FitsTheFinder,
              "the block finder knows up to four single bytes below 0x40 and up to four pairs of one lead byte "
              "that may end a sentence");

// Copies the gap in front of the next word: everything up to the next letter,
// the NUL, or (while ProcessQuotedLine is clear) a CR or LF. Sets
// SentenceStart behind a character that ends a sentence, FirstOfLine behind
// a line break, and with EnglishSentences BracketEnd behind an opening
// bracket.
template <bool InPlace>
inline void ScanGapIn(char* buffer, ScanState& state, const ToolOptions& o) {
    const uint32_t start = state.ReadPos;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer);
    const uint8_t* kinds = o.EnglishSentences ? gap::kEnglishBytes.Kind : gap::kBytes.Kind;
    uint32_t pos = start;
    for (;;) {
        const unsigned kind = kinds[p[pos]];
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
            state.SentenceStart = static_cast<uint8_t>(state.SentenceStart | rules::EndsSentence(code, o, buffer + pos));
            if (o.EnglishSentences && sentence::IsOpeningBracketCode(code)) state.BracketEnd = pos + 2;
            pos += 2;
            continue;
        }
        if (kind & gap::kStop) break;
        if (kind & gap::kLineBreak) {
            if (!o.ProcessQuotedLine) break;
            state.FirstOfLine = 1;
            state.SentenceStart = static_cast<uint8_t>(state.SentenceStart | rules::EndsSentence(p[pos], o, buffer + pos));
        } else if (kind & gap::kOpening) {
            state.BracketEnd = pos + 1;
        } else {
            state.SentenceStart = static_cast<uint8_t>(state.SentenceStart | rules::EndsSentence(p[pos], o, buffer + pos));
        }
        ++pos;
    }
    if (pos != start) {
        EmitSource<InPlace>(buffer, state, start, pos - start);
        state.ReadPos = pos;
    }
}
