// The general steps of the conversion, written out plainly: the reference
// that the engine's pass is tested against (see ReferencePass.h).
#include "ReferencePass.h"

#include <cstring>

#include "convert/CharClass.h"
#include "convert/Headline.h"
#include "convert/Pass.h"
#include "convert/ScanState.h"
#include "convert/SentenceRules.h"
#include "convert/WorkBuffer.h"

namespace reference {

int32_t WalkEntries(const KeywordTable& table, const char* text) {
    int32_t candidate = -1;
    for (uint32_t i = 0; i < table.EntryCount; ++i) {
        const int r = CompareTextWithKeyword(text, table.Entries[i]);
        if (r < 0) break;
        if (r == 0) candidate = static_cast<int32_t>(i);
    }
    return candidate;
}

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

void Emit(char* buffer, ScanState& s, uint32_t from, uint32_t n) {
    MoveBytes(buffer + s.WritePos, buffer + from, n);
    s.WritePos += n;
    buffer[s.WritePos] = '\0';
}

// The keyword written at `text`: the walk's entry, unless a letter follows
// its cut of the text or it takes more than twice the bytes it replaces.
bool KeywordAt(const KeywordTable& table, const char* text, const char** written, uint32_t* bytes,
               uint32_t* matched) {
    const int32_t entry = WalkEntries(table, text);
    if (entry < 0) return false;
    const char* keyword = table.Entries[entry];
    const uint32_t cut = CharsToBytes(text, CountChars(keyword));
    const auto length = static_cast<uint32_t>(std::strlen(keyword));
    if (IsLetterClass(ClassifyChar(text + cut)) || length > 2 * static_cast<uint64_t>(cut)) return false;
    *written = keyword;
    *bytes = length;
    *matched = cut;
    return true;
}

// Copies the gap in front of the next word; . : and their full-width forms
// start a sentence, or with EnglishSentences the sentence marks that the
// sentence rules let end one and the line breaks that begin a blank line.
// True when the gap's last character is an opening bracket (EnglishSentences).
bool ScanGap(char* buffer, ScanState& s, const ToolOptions& o) {
    const uint32_t start = s.ReadPos;
    bool opening = false;
    for (;;) {
        const char* p = buffer + s.ReadPos;
        const CharClass c = ClassifyChar(p);
        if (c == CharClass::End || IsLetterClass(c)) break;
        if (IsLineBreak(*p) && !o.ProcessQuotedLine) break;
        if (o.EnglishSentences) {
            if (IsLineBreak(*p) ? sentence::BeginsBlankLine(p) : sentence::EndsSentenceAt(p)) s.SentenceStart = 1;
            opening = sentence::IsOpeningBracket(p);
        } else {
            if (c == CharClass::Other && (*p == '.' || *p == ':')) s.SentenceStart = 1;
            if (c == CharClass::WideOther && static_cast<unsigned char>(p[0]) == 0x81 &&
                (static_cast<unsigned char>(p[1]) == 0x44 || static_cast<unsigned char>(p[1]) == 0x46))
                s.SentenceStart = 1;
        }
        s.ReadPos += CharWidth(c);
    }
    if (s.ReadPos != start) Emit(buffer, s, start, s.ReadPos - start);
    return opening;
}

// Line breaks, leading blanks and whole quoted lines; false at the end.
bool SkipQuotedLines(char* buffer, ScanState& s, const ToolOptions& o, const QuoteMarks& quotes) {
    const uint32_t start = s.ReadPos;
    if (IsLineBreak(buffer[s.ReadPos])) {
        s.LineStartDone = 0;
        if (o.ConsiderLfAsPunct) s.SentenceStart = 1;
    }
    while (!s.LineStartDone) {
        const char* p = buffer + s.ReadPos;
        if (IsLineBreak(*p)) {
            if (o.EnglishSentences && sentence::BeginsBlankLine(p)) s.SentenceStart = 1;
            while (IsLineBreak(buffer[s.ReadPos])) ++s.ReadPos;
            if (o.ConsiderLfAsPunct) s.SentenceStart = 1;
        } else if (*p == ' ' || *p == '\t') {
            ++s.ReadPos;
        } else if (static_cast<unsigned char>(p[0]) == 0x81 && static_cast<unsigned char>(p[1]) == 0x40) {
            s.ReadPos += 2;
        } else if (quotes.Contains(p)) {
            while (buffer[s.ReadPos] != '\0' && !IsLineBreak(buffer[s.ReadPos])) ++s.ReadPos;
            if (o.EnglishSentences && sentence::BeginsBlankLine(buffer + s.ReadPos)) s.SentenceStart = 1;
            while (IsLineBreak(buffer[s.ReadPos])) ++s.ReadPos;
            if (o.ConsiderLfAsPunct) s.SentenceStart = 1;
            if (buffer[s.ReadPos] == '\0') break;
        } else {
            s.LineStartDone = 1;
        }
    }
    if (s.ReadPos != start) Emit(buffer, s, start, s.ReadPos - start);
    return buffer[s.ReadPos] != '\0';
}

// The word's length from a letter, one character at a time.
uint32_t MeasureWord(const char* word, const ToolOptions& o) {
    const CharClass first = ClassifyChar(word);
    if (!IsLetterClass(first)) return 0;
    const bool wide = IsWideLetterClass(first);
    uint32_t pos = 0;
    CharClass prev = first;
    for (;;) {
        const CharClass c = ClassifyChar(word + pos);
        const bool cWide = c == CharClass::WideUpper || c == CharClass::WideLower || c == CharClass::WideApostrophe;
        const bool cNarrow = c == CharClass::Upper || c == CharClass::Lower || c == CharClass::Apostrophe;
        const bool prevWide = prev >= CharClass::WideApostrophe;
        bool ends = !(cWide || cNarrow);
        if (!o.ProcessZenChar && (cWide != wide)) ends = true;
        if (o.DistinguishingCharWidth && cWide != prevWide) ends = true;
        if ((c == CharClass::Apostrophe || c == CharClass::WideApostrophe) &&
            (!o.ConsiderQuotationAsEnglishWord || prev == CharClass::Apostrophe || prev == CharClass::WideApostrophe))
            ends = true;
        if (ends) return pos;
        pos += CharWidth(c);
        prev = c;
    }
}

bool StartsWith(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

// The length of the URL or mail address that the word begins, or 0.
uint32_t AddressLength(const char* word, uint32_t length) {
    const bool url = (length == 4 && (StartsWith(word, "http://") || StartsWith(word, "file://"))) ||
                     (length == 5 && StartsWith(word, "https://")) || (length == 3 && StartsWith(word, "ftp://"));
    if (url) {
        uint32_t i = length + 3;
        for (;;) {
            if (IsDoubleBytePair(word + i)) {
                i += 2;
                continue;
            }
            if (std::strchr("\t\n\r \"'", word[i]) != nullptr) return i;   // the NUL too
            ++i;
        }
    }
    if (length == 6 && StartsWith(word, "mailto:")) {
        uint32_t i = length + 1;
        while (word[i] != '\0' && std::strchr("@.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", word[i]))
            ++i;
        return i;
    }
    return 0;
}

bool IsEligible(const char* word, uint32_t length, const ToolOptions& o) {
    const CharClass first = ClassifyChar(word);
    if (!o.ProcessIndependentLetter && length == CharWidth(first)) return false;
    if (!o.ProcessZenChar && IsWideLetterClass(first)) return false;
    if (o.ProcessCaseMixedWord) return true;
    const bool upper = first == CharClass::Upper || first == CharClass::WideUpper;
    for (uint32_t i = CharWidth(first); i < length;) {
        const CharClass c = ClassifyChar(word + i);
        if (!IsLetterClass(c)) break;
        if ((c == CharClass::Upper || c == CharClass::WideUpper) != upper) return false;
        i += CharWidth(c);
    }
    return true;
}

// One character to upper (up) or lower case.
void MapChar(char* p, bool up) {
    const CharClass c = ClassifyChar(p);
    if (c == CharClass::Lower && up) p[0] = static_cast<char>(p[0] - 0x20);
    if (c == CharClass::Upper && !up) p[0] = static_cast<char>(p[0] + 0x20);
    if (c == CharClass::WideLower && up) p[1] = static_cast<char>(p[1] - 0x21);
    if (c == CharClass::WideUpper && !up) p[1] = static_cast<char>(p[1] + 0x21);
}

void MapCase(char* word, uint32_t length, EditMode mode, bool sentenceStart) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(word + i);
        const bool upper = c == CharClass::Upper || c == CharClass::WideUpper;
        switch (mode) {
            case Upper: MapChar(word + i, true); break;
            case Lower: MapChar(word + i, false); break;
            case WordCaps: MapChar(word + i, i == 0); break;
            case SentenceCaps: MapChar(word + i, i == 0 && sentenceStart); break;
            case Toggle: MapChar(word + i, !upper); break;
            default: break;
        }
        i += CharWidth(c);
    }
}

// Headline style: whether a line break stands in the output between the
// last word's end and `writePos` (or no word has been written yet).
bool FirstOfLine(const char* buffer, int64_t lastWordEnd, uint32_t writePos) {
    if (lastWordEnd < 0) return true;
    for (int64_t i = lastWordEnd; i < writePos; ++i)
        if (IsLineBreak(buffer[i])) return true;
    return false;
}

bool LastOfLine(const char* p) {
    for (;;) {
        const CharClass c = ClassifyChar(p);
        if (c == CharClass::End || IsLineBreak(*p)) return true;
        if (IsLetterClass(c)) return false;
        p += CharWidth(c);
    }
}

}  // namespace

bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& given, ConvertEngine& engine) {
    const ToolOptions o = NormaliseOptions(given);
    if (!engine.LoadFor(o)) return false;
    uint32_t length = 0;
    if (!PrepareWorkBuffer(heap, text, length)) return false;
    char* buffer = text;
    ScanState s{length + 2, 0, 0, 1, 0, 1, 0};
    int64_t lastWordEnd = -1;
    for (;;) {
        if (!o.ProcessQuotedLine && !SkipQuotedLines(buffer, s, o, engine.Quotes)) break;
        const bool opening = ScanGap(buffer, s, o);
        const char c = buffer[s.ReadPos];
        if (c == '\0') break;
        if (IsLineBreak(c)) {
            if (o.ConsiderLfAsPunct) s.SentenceStart = 1;
            continue;
        }
        // A keyword or an abbreviation: the one that matches more, the
        // keyword when both match as much.
        const char* written = nullptr;
        uint32_t bytes = 0, matched = 0;
        if (o.ProcessKeywordFile) KeywordAt(engine.Keywords, buffer + s.ReadPos, &written, &bytes, &matched);
        const char* listed;
        uint32_t listedBytes, listedMatched;
        if (o.Abbreviations && engine.Abbreviations.Find(buffer + s.ReadPos, &listed, &listedBytes, &listedMatched) &&
            listedMatched > matched) {
            written = listed;
            bytes = listedBytes;
            matched = listedMatched;
        }
        if (written) {
            std::memcpy(buffer + s.WritePos, written, bytes);
            s.WritePos += bytes;
            buffer[s.WritePos] = '\0';
            s.ReadPos += matched;
        } else {
            const char* word = buffer + s.ReadPos;
            uint32_t n = MeasureWord(word, o);
            const uint32_t address = o.ProcessURLString ? 0 : AddressLength(word, n);
            // The pronoun I: capitalised, one letter enough.
            const bool pronoun = o.EnglishSentences && o.Mode == SentenceCaps && address == 0 &&
                                 sentence::IsPronounI(word, n, opening);
            ToolOptions judged = o;
            if (pronoun) judged.ProcessIndependentLetter = 1;
            const bool eligible = address == 0 && IsEligible(word, n, judged);
            EditMode mode = o.Mode;
            if (o.HeadlineStyle && !s.SentenceStart && headline::IsListedWord(word, n) && !LastOfLine(word + n) &&
                !FirstOfLine(buffer, lastWordEnd, s.WritePos))
                mode = Lower;
            if (address != 0) n = address;
            char* out = buffer + s.WritePos;
            MoveBytes(out, word, n);
            if (eligible) MapCase(out, n, mode, s.SentenceStart || pronoun);
            s.ReadPos += n;
            s.WritePos += n;
            buffer[s.WritePos] = '\0';
        }
        lastWordEnd = s.WritePos;
        s.SentenceStart = 0;
    }
    return true;
}

}  // namespace reference
