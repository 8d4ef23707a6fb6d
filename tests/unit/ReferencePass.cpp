// The general steps of the conversion, written out plainly: the reference
// that the engine's pass is tested against (see ReferencePass.h).
#include "ReferencePass.h"

#include <cstring>
#include <string>
#include <vector>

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
        // As written: the typographic apostrophe between two letters joins
        // them, and the letter behind it is judged as if it stood directly
        // behind the letter in front.
        if (ends && o.AsWritten && c == CharClass::WideApostrophe && IsLetterClass(prev)) {
            const CharClass next = ClassifyChar(word + pos + 2);
            const bool nextWide = IsWideLetterClass(next);
            if (IsLetterClass(next) && !(!o.ProcessZenChar && nextWide != wide) &&
                !(o.DistinguishingCharWidth && nextWide != prevWide)) {
                pos += 2;
                continue;
            }
        }
        if (ends) return pos;
        pos += CharWidth(c);
        prev = c;
    }
}

bool StartsWith(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

// The word's letters in upper case, when they are all ASCII letters.
std::string UpperAscii(const char* word, uint32_t length) {
    std::string upper(word, length);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return upper;
}

// The length of the URL or mail address that the word begins, or 0; as
// written (`capitals`), the schemes in capitals too.
uint32_t AddressLength(const char* word, uint32_t length, bool capitals) {
    const std::string scheme(word, length);
    const bool capital = capitals && scheme == UpperAscii(word, length);
    const char* w = word;
    std::string lowered;
    if (capital) {
        // Compare as if the scheme were written in lower case.
        lowered = std::string(word, strnlen(word, length + 3));
        for (uint32_t i = 0; i < length; ++i) lowered[i] = static_cast<char>(lowered[i] + 32);
        w = lowered.c_str();
    }
    const bool url = (length == 4 && (StartsWith(w, "http://") || StartsWith(w, "file://"))) ||
                     (length == 5 && StartsWith(w, "https://")) || (length == 3 && StartsWith(w, "ftp://"));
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
    if (length == 6 && StartsWith(w, "mailto:")) {
        uint32_t i = length + 1;
        while (word[i] != '\0' && std::strchr("@.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", word[i]))
            ++i;
        return i;
    }
    return 0;
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The runs of ASCII letters and digits joined by single dots from `p`: each
// run's end and whether it is of letters alone, two or more of them.
struct Run {
    uint32_t End;
    bool TwoOrMoreLetters;
};
std::vector<Run> DottedRuns(const char* p) {
    std::vector<Run> runs;
    uint32_t i = 0;
    while (true) {
        const uint32_t start = i;
        bool letters = true;
        while (IsAsciiAlnum(p[i])) {
            if (p[i] >= '0' && p[i] <= '9') letters = false;
            ++i;
        }
        if (i == start) break;
        runs.push_back({i, letters && i - start >= 2});
        if (p[i] != '.') break;
        ++i;
    }
    return runs;
}

// As written: the mail address without a scheme or the dotted name that
// begins with the word, its length, or 0.
uint32_t NameLength(const char* word) {
    uint32_t at = 0;
    while (IsAsciiAlnum(word[at]) || (word[at] != '\0' && std::strchr("._%+-", word[at]) != nullptr)) ++at;
    if (word[at] == '@') {
        const std::vector<Run> domain = DottedRuns(word + at + 1);
        if (domain.size() >= 2) return at + 1 + domain.back().End;
    }
    const std::vector<Run> runs = DottedRuns(word);
    for (size_t k = runs.size(); k-- > 1;)
        if (runs[k].TwoOrMoreLetters) return runs[k].End;
    return 0;
}

bool HasLowerCase(const char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (c == CharClass::Lower || c == CharClass::WideLower) return true;
        i += CharWidth(c);
    }
    return false;
}

// Two or more capitals and no small letter before the first character that
// is neither a letter nor &.
bool IsAcronym(const char* word, uint32_t length) {
    int capitals = 0;
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(word + i);
        if (c == CharClass::Lower || c == CharClass::WideLower) return false;
        if (c == CharClass::Upper || c == CharClass::WideUpper) ++capitals;
        else if (word[i] != '&') break;
        i += CharWidth(c);
    }
    return capitals >= 2;
}

// For every byte of the text, whether its line holds two letters in a row
// (either width) of which one is lower case.
std::vector<bool> LinesWithLowerCase(const std::string& text) {
    std::vector<bool> mixed(text.size() + 1, false);
    size_t lineStart = 0;
    bool found = false;
    CharClass prev = CharClass::Other;
    bool prevLower = false;
    for (size_t i = 0; i <= text.size();) {
        if (i == text.size() || IsLineBreak(text[i])) {
            for (size_t k = lineStart; k < i; ++k) mixed[k] = found;
            found = false;
            prev = CharClass::Other;
            prevLower = false;
            lineStart = i + 1;
            ++i;
            continue;
        }
        const CharClass c = ClassifyChar(text.c_str() + i);
        const bool lower = c == CharClass::Lower || c == CharClass::WideLower;
        if (IsLetterClass(c) && IsLetterClass(prev) && (lower || prevLower)) found = true;
        prev = c;
        prevLower = lower;
        i += CharWidth(c);
    }
    return mixed;
}

bool IsEligible(const char* word, uint32_t length, const ToolOptions& o, bool keepsAcronyms = false) {
    const CharClass first = ClassifyChar(word);
    if (!o.ProcessIndependentLetter && length == CharWidth(first)) return false;
    if (!o.ProcessZenChar && IsWideLetterClass(first)) return false;
    if (keepsAcronyms && IsAcronym(word, length)) return false;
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

// Headline style's short words, in lower case.
bool IsSmallWord(const char* word, uint32_t length) {
    static const char* const kSmall[] = {"a",   "an",  "the",  "and", "but", "or",   "nor", "for", "so",   "yet",
                                         "as",  "at",  "by",   "from", "in", "into", "of",  "off", "on",   "onto",
                                         "per", "to",  "up",   "upon", "via", "vs",  "with", "en", "if",  "v"};
    std::string folded;
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(word + i);
        if (c == CharClass::Upper || c == CharClass::Lower) folded += static_cast<char>(word[i] | 0x20);
        else if (c == CharClass::WideUpper) folded += static_cast<char>('a' + (static_cast<unsigned char>(word[i + 1]) - 0x60));
        else if (c == CharClass::WideLower) folded += static_cast<char>('a' + (static_cast<unsigned char>(word[i + 1]) - 0x81));
        else return false;
        i += CharWidth(c);
    }
    for (const char* small : kSmall)
        if (folded == small) return true;
    return false;
}

bool IsPair(const char* p, unsigned code) {
    return static_cast<unsigned char>(p[0]) == (code >> 8) && static_cast<unsigned char>(p[1]) == (code & 0xFF);
}

// The closing marks passed over in front of a colon: ) ] " ' 」 』 ） ” ’.
uint32_t ClosingWidth(const char* p) {
    for (unsigned code : {0x8176u, 0x8178u, 0x816Au, 0x8168u, 0x8166u})
        if (IsPair(p, code)) return 2;
    return std::strchr(")]\"'", p[0]) != nullptr && p[0] != '\0' ? 1 : 0;
}

// A colon of either width behind the word's end, closing marks between.
bool ColonBehind(const char* p) {
    while (uint32_t w = ClosingWidth(p)) p += w;
    return p[0] == ':' || IsPair(p, 0x8146);
}

bool HyphenThenLetter(const char* p) { return p[0] == '-' && IsLetterClass(ClassifyChar(p + 1)); }

uint32_t OpeningWidth(const char* p) {
    if (IsPair(p, 0x8169) || IsPair(p, 0x816D)) return 2;
    return p[0] == '(' || p[0] == '[' ? 1 : 0;
}

uint32_t ClosingBracketWidth(const char* p) {
    if (IsPair(p, 0x816A) || IsPair(p, 0x816E)) return 2;
    return p[0] == ')' || p[0] == ']' ? 1 : 0;
}

bool LastOfLine(const char* p) {
    for (;;) {
        const CharClass c = ClassifyChar(p);
        if (c == CharClass::End || IsLineBreak(*p)) return true;
        if (IsLetterClass(c)) return false;
        p += CharWidth(c);
    }
}

// Headline style: the word with the letters behind a bracket that follows
// its last letter, and behind the closing bracket.
uint32_t WithBrackets(const char* word, uint32_t n, const ToolOptions& o) {
    for (;;) {
        uint32_t last = 0;
        for (uint32_t i = 0; i < n; i += CharWidth(ClassifyChar(word + i))) last = i;
        if (!IsLetterClass(ClassifyChar(word + last))) return n;
        const uint32_t open = OpeningWidth(word + n);
        if (open == 0 || !IsLetterClass(ClassifyChar(word + n + open))) return n;
        n += open + MeasureWord(word + n + open, o);
        const uint32_t close = ClosingBracketWidth(word + n);
        if (close == 0) return n;
        n += close;
        if (!IsLetterClass(ClassifyChar(word + n))) return n;
        n += MeasureWord(word + n, o);
    }
}

}  // namespace

bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& given, ConvertEngine& engine) {
    const ToolOptions o = NormaliseOptions(given);
    if (!engine.LoadFor(o)) return false;
    uint32_t length = 0;
    if (!PrepareWorkBuffer(heap, text, length)) return false;
    char* buffer = text;
    const uint32_t sourceStart = length + 2;
    const std::vector<bool> lineHasLower = LinesWithLowerCase(std::string(buffer + sourceStart, length));
    ScanState s{length + 2, 0, 0, 1, 0, 1, 0, 0, 0};
    int64_t lastWordEnd = -1;
    bool afterHyphen = false;   // the last word was followed by a hyphen and a letter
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
            afterHyphen = false;
            s.SentenceStart = 0;
        } else {
            const char* word = buffer + s.ReadPos;
            const bool lineLower = o.AsWritten && lineHasLower[s.ReadPos - sourceStart];
            uint32_t n = MeasureWord(word, o);
            uint32_t address = 0;
            if (!o.ProcessURLString) {
                address = AddressLength(word, n, o.AsWritten);
                if (address == 0 && o.AsWritten) address = NameLength(word);
            }
            uint32_t joined = n;   // as written: words joined by &
            if (address == 0 && lineLower)
                while (word[joined] == '&' && IsLetterClass(ClassifyChar(word + joined + 1)))
                    joined += 1 + MeasureWord(word + joined + 1, o);
            bool nextStartsSentence = false, nextAfterHyphen = false;
            char* out = buffer + s.WritePos;
            if (address != 0) {
                // One unit: kept, or as written in lower case when all its
                // letters are capitals.
                MoveBytes(out, word, address);
                if (o.AsWritten && !HasLowerCase(out, address)) MapCase(out, address, Lower, false);
                n = address;
            } else if (joined != n && IsAcronym(word, joined)) {
                MoveBytes(out, word, joined);
                n = joined;
            } else {
                if (o.HeadlineStyle) n = WithBrackets(word, n, o);
                // The pronoun I: capitalised, one letter enough.
                const bool pronoun =
                    o.EnglishSentences && o.Mode == SentenceCaps && sentence::IsPronounI(word, n, opening);
                ToolOptions judged = o;
                if (pronoun) judged.ProcessIndependentLetter = 1;
                const bool eligible = IsEligible(word, n, judged, lineLower);
                EditMode mode = o.Mode;
                if (o.HeadlineStyle && !s.SentenceStart && IsSmallWord(word, n)) {
                    // In a compound only a part between two hyphens stays small.
                    const bool beforeHyphen = HyphenThenLetter(word + n);
                    if (beforeHyphen || afterHyphen) {
                        if (beforeHyphen && afterHyphen) mode = Lower;
                    } else if (!LastOfLine(word + n) && !ColonBehind(word + n) &&
                               !FirstOfLine(buffer, lastWordEnd, s.WritePos)) {
                        mode = Lower;
                    }
                }
                const std::string letters(word, n);
                const bool vStop = o.HeadlineStyle && word[n] == '.' &&
                                   (letters == "v" || letters == "V" || letters == "vs" || letters == "VS" ||
                                    letters == "Vs" || letters == "vS");
                MoveBytes(out, word, n);
                if (eligible) MapCase(out, n, mode, s.SentenceStart || pronoun);
                if (vStop) {
                    out[n] = '.';   // "v." and "vs." take their full stop: it ends no sentence
                    ++n;
                }
                if (o.HeadlineStyle) {
                    nextStartsSentence = ColonBehind(word + n);
                    nextAfterHyphen = HyphenThenLetter(word + n);
                }
            }
            s.ReadPos += n;
            s.WritePos += n;
            buffer[s.WritePos] = '\0';
            afterHyphen = nextAfterHyphen;
            s.SentenceStart = nextStartsSentence;
        }
        lastWordEnd = s.WritePos;
    }
    return true;
}

}  // namespace reference
