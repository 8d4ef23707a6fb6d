// The conversion pass: one forward walk over the source in the work buffer,
// writing the result from the buffer's start.
#include <cstring>

#include "app/CaseTool.h"
#include "convert/CaseMap.h"
#include "convert/Keywords.h"
#include "convert/Pass.h"
#include "convert/Word.h"

namespace {

// The host's quote marks, read once per process (see IsQuoteMark).
constexpr uint32_t kQuoteListSize = 1024;
char g_QuoteList[kQuoteListSize];
bool g_QuoteListLoaded = false;

// > ＞ | ｜ : ：
constexpr const char kDefaultQuoteMarks[] = ">\x81\x84|\x81\x62:\x81\x46";

inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// The first call fills the list and fixes it for the process: a later call with another `iniPath`
// still gets the first list. A double-byte character matches only a whole pair in the list, a
// single byte only a single-byte entry, so "＞" (0x81 0x84) never matches through one of its
// halves.
bool IsQuoteMark(const char* position, const char* iniPath) {
    if (!g_QuoteListLoaded) {
        g_QuoteListLoaded = true;
        std::memset(g_QuoteList, 0, sizeof g_QuoteList);
        if (iniPath) {
            PlatformProfileString("Option", "Inyouhu", kDefaultQuoteMarks, g_QuoteList,
                                  kQuoteListSize, iniPath);
        } else {
            // The size includes the terminating NUL, which ends the walk below.
            std::memcpy(g_QuoteList, kDefaultQuoteMarks, sizeof kDefaultQuoteMarks);
        }
    }
    const bool wide = IsDoubleBytePair(position);
    for (const char* p = g_QuoteList; *p != '\0';) {
        if (IsDoubleBytePair(p)) {
            if (wide && p[0] == position[0] && p[1] == position[1]) return true;
            // Steps over the whole pair, so that a trail byte such as 0x7C is not taken for the
            // mark "|".
            p += 2;
            continue;
        }
        char c = *p++;
        // Blanks and line breaks in the list are separators, never marks.
        if (wide || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == position[0]) return true;
    }
    return false;
}

// Works only at a line start: blanks, empty lines and quoted lines are passed over in `pos`, then
// moved to the output unchanged in one piece. In mid-line nothing moves. False means that the
// source has ended.
bool SkipQuotedLines(char* buffer, ScanState& state, uint8_t considerLfAsPunct,
                     const char* iniPath) {
    const uint32_t start = state.ReadPos;
    uint32_t pos = start;
    if (IsLineBreak(buffer[pos])) {
        state.LineStartDone = 0;
        if (considerLfAsPunct) state.SentenceStart = 1;
    }
    // LineStartDone stays set until the next line break, so a ">" behind the first word of a line
    // does not make it a quoted line.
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
                while (buffer[pos] != '\0' && !IsLineBreak(buffer[pos])) ++pos;
                while (IsLineBreak(buffer[pos])) ++pos;
                if (considerLfAsPunct) state.SentenceStart = 1;
                if (buffer[pos] == '\0') break;
            } else {
                // Ordinary text, or the terminating NUL, which matches no mark: the line's indent
                // is still copied below.
                state.LineStartDone = 1;
                break;
            }
        }
    }
    if (pos != start) {
        MoveBytes(buffer + state.WritePos, buffer + start, pos - start);
        state.WritePos += pos - start;
        buffer[state.WritePos] = '\0';
        state.ReadPos = pos;
    }
    return buffer[pos] != '\0';
}

bool CaseTool::ConvertText(char*& text) {
    uint32_t length = 0;
    if (!PrepareWorkBuffer(Link.Heap, text, Link.HostWindow, length)) return false;
    // Taken only now, because preparing the buffer may move the block and change `text`.
    char* const buffer = text;
    const ToolOptions& o = Options;
    // Reading starts at length + 2 and writing at 0. The first word counts as a sentence start.
    ScanState s{length + 2, 0, 0, 1, 0};
    for (;;) {
        if (!o.ProcessQuotedLine &&
            !SkipQuotedLines(buffer, s, o.ConsiderLfAsPunct, Link.IniPath))
            return true;
        ScanGap(buffer, s, o.ProcessQuotedLine);
        const char c = buffer[s.ReadPos];
        if (c == '\0') return true;
        if (IsLineBreak(c)) {
            // SkipQuotedLines takes the line break on the next round.
            if (o.ConsiderLfAsPunct) s.SentenceStart = 1;
            continue;
        }
        // Keywords come before the word rules; a match goes straight to the next round, without
        // MeasureWord or MapCase.
        if (o.ProcessKeywordFile && MatchKeyword(buffer, s)) {
            s.SentenceStart = 0;
            continue;
        }
        s.WordLen = MeasureWord(buffer, s, o);
        if (s.WordLen == 0) {
            // Cannot happen (the gap stops only at a letter here), but the
            // pass must never go round without consuming a byte: the
            // character passes unchanged.
            s.WordLen = CharWidth(ClassifyChar(buffer + s.ReadPos));
            s.ReadPos += s.WordLen;
            MoveBytes(buffer + s.WritePos, buffer + s.ReadPos - s.WordLen, s.WordLen);
        } else {
            // MeasureWord has already moved ReadPos behind the word, hence ReadPos - WordLen for
            // its start. Eligibility is asked before the move writes to the buffer.
            const bool eligible = IsWordEligible(buffer, s, o);
            char* out = buffer + s.WritePos;
            MoveBytes(out, buffer + s.ReadPos - s.WordLen, s.WordLen);
            // Changes case in the copy just written; an ineligible word stays as copied but still
            // ends the sentence start.
            if (eligible) MapCase(out, s.WordLen, o.Mode, s.SentenceStart);
        }
        s.WritePos += s.WordLen;
        buffer[s.WritePos] = '\0';
        s.SentenceStart = 0;
    }
}

void ResetEngineStateForTests() {
    // With the flag down, the next IsQuoteMark reads the list anew, from the path it is given.
    g_QuoteListLoaded = false;
    std::memset(g_QuoteList, 0, sizeof g_QuoteList);
    Keywords().Release();
}
