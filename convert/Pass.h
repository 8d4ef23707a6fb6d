// The pieces of the conversion pass besides words: the copy of what it
// passes, and the gaps.
#pragma once

#include <cstdint>

#include "convert/BlockMasks.h"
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

struct ByteTable {
    uint8_t Kind[256];
    constexpr explicit ByteTable(const ToolOptions& o) : Kind() {
        using namespace blockchars;
        for (unsigned c = 0; c < 256; ++c) {
            uint8_t k = 0;
            if (AsciiLetter(c) || Nul(c)) k = kStop;
            if (LineBreak(c)) k = kLineBreak;
            else if (rules::EndsSentence(c, o)) k = kPunct;
            else if (o.EnglishSentences && Opening(c)) k = kOpening;
            if (Lead(c))
                k = NoPairOf<WideLetter, EndsPlain, EndsEnglish, Opening>(c) ? kLead | kPlainLead : kLead;
            Kind[c] = k;
        }
    }
};
constexpr ByteTable kBytes{ToolOptions{}};
constexpr ByteTable kEnglishBytes{blockchars::WithEnglishSentences()};
}  // namespace gap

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
            if (IsWideLetterCode(code)) break;   // a full-width letter
            state.SentenceStart = static_cast<uint8_t>(state.SentenceStart | rules::EndsSentence(code, o, buffer + pos));
            if (o.EnglishSentences && blockchars::Opening(code)) state.BracketEnd = pos + 2;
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
