// The general steps of the conversion, written out plainly: the reference
// that the engine's pass is tested against (see ReferencePass.h). Slow on
// purpose: every rule is asked character by character, in the words of its
// written form, and nothing here comes from the engine's rule book. Under
// Win32 the keyword comparison is the system's (see EntryFor).
#include "ReferencePass.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/ShiftJis.h"

namespace reference {

// Needs entries in the order of CompareTextWithKeyword: the walk stops at the first entry that the
// text sorts before. A later equal entry replaces an earlier one, so the last match wins, and -1
// means none.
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

// ---- Characters ---------------------------------------------------------------

// The classes of a character, in the order of their written table.
enum class Kind : uint8_t {
    End,              // the byte 0x00
    Apostrophe,       // 0x27
    Upper,            // A-Z
    Lower,            // a-z
    Other,            // any other byte, and a lead byte without its trail byte
    WideApostrophe,   // 0x8166
    WideUpper,        // 0x8260-0x8279
    WideLower,        // 0x8281-0x829A
    WideOther,        // any other pair
};

// The 16-bit code of the pair at `p` (lead byte high), 0 when none begins there.
unsigned PairCode(const char* p) {
    if (!IsDoubleBytePair(p)) return 0;
    return static_cast<unsigned>(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
}

// The character at `p` as one number: a pair's code, or the byte.
unsigned CodeAt(const char* p) {
    const unsigned pair = PairCode(p);
    return pair != 0 ? pair : static_cast<unsigned char>(p[0]);
}

Kind KindAt(const char* p) {
    const unsigned pair = PairCode(p);
    if (pair != 0) {
        if (pair == 0x8166) return Kind::WideApostrophe;
        if (pair >= 0x8260 && pair <= 0x8279) return Kind::WideUpper;
        if (pair >= 0x8281 && pair <= 0x829A) return Kind::WideLower;
        return Kind::WideOther;
    }
    const unsigned char c = static_cast<unsigned char>(p[0]);
    if (c == 0) return Kind::End;
    if (c == '\'') return Kind::Apostrophe;
    if (c >= 'A' && c <= 'Z') return Kind::Upper;
    if (c >= 'a' && c <= 'z') return Kind::Lower;
    return Kind::Other;
}

uint32_t Width(Kind k) { return k >= Kind::WideApostrophe ? 2 : 1; }
uint32_t WidthAt(const char* p) { return Width(KindAt(p)); }
bool IsLetter(Kind k) { return k == Kind::Upper || k == Kind::Lower || k == Kind::WideUpper || k == Kind::WideLower; }
bool IsUpperLetter(Kind k) { return k == Kind::Upper || k == Kind::WideUpper; }
bool IsWideKind(Kind k) { return k >= Kind::WideApostrophe; }
bool IsApostrophe(Kind k) { return k == Kind::Apostrophe || k == Kind::WideApostrophe; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// A Latin letter of either width and case as its lower-case ASCII letter;
// 0 for anything else.
char LetterOf(const char* p) {
    const Kind k = KindAt(p);
    if (k == Kind::Upper) return static_cast<char>(p[0] + 0x20);
    if (k == Kind::Lower) return p[0];
    if (k == Kind::WideUpper) return static_cast<char>('a' + (PairCode(p) - 0x8260));
    if (k == Kind::WideLower) return static_cast<char>('a' + (PairCode(p) - 0x8281));
    return 0;
}

// The characters of `s` up to its NUL, a pair counting as one.
uint32_t CharCount(const char* s) {
    uint32_t n = 0;
    for (; *s != '\0'; s += WidthAt(s)) ++n;
    return n;
}

// The bytes of the first `n` characters of `s`, fewer when its NUL comes first.
uint32_t BytesOfChars(const char* s, uint32_t n) {
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < n && s[bytes] != '\0'; ++i) bytes += WidthAt(s + bytes);
    return bytes;
}

// ---- The comparison blind to letter case and width ---------------------------

// The fold of the portable layer's comparison: ASCII letters to lower case;
// the full-width Latin letters to ASCII lower case, the full-width digits
// ０-９ to 0-9 and the full-width space to the space. Every other character
// stays itself.
unsigned Fold(const char* p) {
    const char letter = LetterOf(p);
    if (letter != 0) return static_cast<unsigned char>(letter);
    const unsigned code = CodeAt(p);
    if (code >= 0x824F && code <= 0x8258) return '0' + (code - 0x824F);
    if (code == 0x8140) return ' ';
    return code;
}

#ifndef _WIN32
// True when the `bytes` bytes at `text` equal the NUL-terminated `entry` in
// the fold above, character by character: the portable layer's comparison.
bool EqualInFold(const char* text, uint32_t bytes, const char* entry) {
    const std::string cut(text, bytes);
    const char* a = cut.c_str();
    const char* b = entry;
    while (*a != '\0' && *b != '\0') {
        if (Fold(a) != Fold(b)) return false;
        a += WidthAt(a);
        b += WidthAt(b);
    }
    return *a == '\0' && *b == '\0';
}
#endif

// ---- Keywords and abbreviations ------------------------------------------------

// What is written in place of the text at a word's start.
struct Head {
    const char* Written = nullptr;
    uint32_t Bytes = 0;     // of Written
    uint32_t Matched = 0;   // of the text it replaces
};

// The entry for the text at `text`. Natively: of the entries equal to the
// text cut to their characters, the longest (of two equally long, the later
// in the table), by the portable layer's comparison. Under Win32 the
// comparison is the system's own (CompareStringA), which no rule of ours
// restates, and the entry is the one that the walk over the sorted table
// gives.
int32_t EntryFor(const KeywordTable& table, const char* text) {
#ifdef _WIN32
    return WalkEntries(table, text);
#else
    int32_t best = -1;
    uint32_t bestChars = 0;
    for (uint32_t i = 0; i < table.EntryCount; ++i) {
        const char* entry = table.Entries[i];
        const uint32_t chars = CharCount(entry);
        if (chars >= bestChars && EqualInFold(text, BytesOfChars(text, chars), entry)) {
            best = static_cast<int32_t>(i);
            bestChars = chars;
        }
    }
    return best;
#endif
}

// The keyword for the text at `text`: its entry, unless a letter follows its
// cut of the text or it takes more than twice the bytes it replaces.
Head KeywordAt(const KeywordTable& table, const char* text) {
    Head head;
    const int32_t entry = EntryFor(table, text);
    if (entry < 0) return head;
    const char* keyword = table.Entries[entry];
    const uint32_t cut = BytesOfChars(text, CharCount(keyword));
    const auto length = static_cast<uint32_t>(std::strlen(keyword));
    if (IsLetter(KindAt(text + cut)) || length > 2 * static_cast<uint64_t>(cut)) return head;
    head.Written = keyword;
    head.Bytes = length;
    head.Matched = cut;
    return head;
}

const char* const kBuiltInAbbreviations[] = {
    "e.g.", "i.e.", "cf.", "vs.", "Mr.", "Mrs.", "Ms.", "Dr.", "Prof.",
    "St.", "Jr.", "Sr.", "Fig.", "Vol.", "pp.", "approx.", "ca.",
};

// A list file's entries: its lines (ended by CR or LF, NUL bytes skipped)
// that hold anything but spaces, tabs and full-width spaces.
std::vector<std::string> ListLines(const char* text, uint32_t size) {
    std::vector<std::string> lines(1);
    for (uint32_t i = 0; i < size; ++i) {
        if (text[i] == '\0') continue;
        if (IsLineBreak(text[i])) {
            lines.emplace_back();
            continue;
        }
        lines.back() += text[i];
    }
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t' || PairCode(p) == 0x8140) p += *p == ' ' || *p == '\t' ? 1 : 2;
        if (*p != '\0') kept.push_back(line);
    }
    return kept;
}

// The abbreviation list: the entries of the file at `path`, or the built-in
// list when there is none or it cannot be read. False when the file was read
// but its block could not be had.
bool ReadAbbreviations(const char* path, std::vector<std::string>* list) {
    if (path != nullptr) {
        HeapHandle heap = PlatformProcessHeap();
        uint32_t size = 0;
        bool noMemory = false;
        char* text = PlatformReadWholeFile(heap, path, &size, &noMemory);
        if (noMemory) return false;
        if (text) {
            *list = ListLines(text, size);
            PlatformFree(heap, text);
            return true;
        }
    }
    list->assign(std::begin(kBuiltInAbbreviations), std::end(kBuiltInAbbreviations));
    return true;
}

// The abbreviation's fold: that of the comparison, and the full-width full
// stop as ".".
unsigned AbbreviationFold(const char* p) { return PairCode(p) == 0x8144 ? '.' : Fold(p); }

// The text bytes that `entry` matches at `text`, character by character in
// the abbreviation's fold; 0 when it does not.
uint32_t AbbreviationMatch(const char* text, const std::string& entry) {
    uint32_t t = 0;
    for (const char* e = entry.c_str(); *e != '\0'; e += WidthAt(e)) {
        if (text[t] == '\0' || AbbreviationFold(text + t) != AbbreviationFold(e)) return 0;
        t += WidthAt(text + t);
    }
    return t;
}

// The abbreviation at `text`: of the entries that match it and have no
// letter behind the match, the one of most characters (the first listed of
// equally long ones).
Head AbbreviationAt(const std::vector<std::string>& list, const char* text) {
    Head head;
    uint32_t bestChars = 0;
    for (const std::string& entry : list) {
        const uint32_t matched = AbbreviationMatch(text, entry);
        if (matched == 0 || IsLetter(KindAt(text + matched))) continue;
        const uint32_t chars = CharCount(entry.c_str());
        if (chars <= bestChars) continue;
        bestChars = chars;
        head.Written = entry.c_str();
        head.Bytes = static_cast<uint32_t>(entry.size());
        head.Matched = matched;
    }
    return head;
}

// ---- Quote marks -----------------------------------------------------------------

// The quote-mark list: the value of Inyouhu in the section Option of the
// host's ini file, ">＞|｜:：" when there is none (and without an ini file).
std::string ReadQuoteMarks(const char* iniPath) {
    const char* const fallback = ">\x81\x84|\x81\x62:\x81\x46";
    if (!iniPath) return fallback;
    std::vector<char> value(1024, '\0');
    PlatformProfileString("Option", "Inyouhu", fallback, value.data(), 1024, iniPath);
    return value.data();
}

// True when the character at `p` is one of the list's: a pair of the list
// for a pair of the text, a single byte of the list for any other byte;
// blanks and line breaks in the list mark nothing.
bool IsQuoteMarkAt(const std::string& marks, const char* p) {
    const bool pair = IsDoubleBytePair(p);
    for (const char* m = marks.c_str(); *m != '\0';) {
        if (IsDoubleBytePair(m)) {
            if (pair && m[0] == p[0] && m[1] == p[1]) return true;
            m += 2;
            continue;
        }
        const char c = *m;
        if (!pair && c == p[0] && c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
        ++m;
    }
    return false;
}

// ---- Sentences -----------------------------------------------------------------

// The blank characters: space, tab and the full-width space; their width, 0
// for none.
uint32_t BlankAt(const char* p) {
    if (p[0] == ' ' || p[0] == '\t') return 1;
    return PairCode(p) == 0x8140 ? 2 : 0;
}

// The closing marks a sentence mark may stand in front of: ) ] " ' and
// 」 』 ） ” ’; their width, 0 for none.
uint32_t ClosingMarkAt(const char* p) {
    switch (CodeAt(p)) {
        case ')': case ']': case '"': case '\'': return 1;
        case 0x8176: case 0x8178: case 0x816A: case 0x8168: case 0x8166: return 2;
        default: return 0;
    }
}

// With EnglishSentences: . ? ! end a sentence before a blank, a line break,
// the end of the text or a pair that is no full-width letter or digit,
// closing marks between them passed over; 。 ？ ！ always; ． unless a
// full-width letter or digit follows it (behind closing marks too).
bool EndsEnglishSentence(const char* p) {
    const unsigned code = CodeAt(p);
    if (code == 0x8142 || code == 0x8148 || code == 0x8149) return true;
    const bool mark = code == '.' || code == '?' || code == '!' || code == 0x8144;
    if (!mark) return false;
    const char* behind = p + WidthAt(p);
    while (uint32_t w = ClosingMarkAt(behind)) behind += w;
    if (code == 0x8144) {
        const unsigned pair = PairCode(behind);
        return !((pair >= 0x8260 && pair <= 0x8279) || (pair >= 0x8281 && pair <= 0x829A) ||
                 (pair >= 0x824F && pair <= 0x8258));
    }
    if (behind[0] == '\0' || IsLineBreak(behind[0]) || BlankAt(behind) != 0) return true;
    const unsigned pair = PairCode(behind);
    if (pair == 0) return false;
    const bool fullWidthLetter = (pair >= 0x8260 && pair <= 0x8279) || (pair >= 0x8281 && pair <= 0x829A);
    const bool fullWidthDigit = pair >= 0x824F && pair <= 0x8258;
    return !fullWidthLetter && !fullWidthDigit;
}

// With EnglishSentences: the line break at `p` (CR LF counting as one) is
// followed by nothing but blanks up to the next line break.
bool BeginsBlankLine(const char* p) {
    if (!IsLineBreak(p[0])) return false;
    p += p[0] == '\r' && p[1] == '\n' ? 2 : 1;
    while (uint32_t w = BlankAt(p)) p += w;
    return IsLineBreak(p[0]);
}

bool IsOpeningBracketAt(const char* p) {
    const unsigned code = CodeAt(p);
    return code == '(' || code == '[' || code == 0x8169 || code == 0x816D;
}

bool IsClosingBracketAt(const char* p) {
    const unsigned code = CodeAt(p);
    return code == ')' || code == ']' || code == 0x816A || code == 0x816E;
}

// The pronoun I of EnglishSentences: the word (as measured, `length` bytes)
// is a lone i of either case and width, but not between an opening bracket
// directly in front (`afterOpening`) and a closing one directly behind; or
// i and an apostrophe of either width, alone (a closing quote) or followed
// by m, ve, ll or d in letters of either case and width.
bool IsPronounI(const char* word, uint32_t length, bool afterOpening) {
    if (length == 0 || LetterOf(word) != 'i') return false;
    const uint32_t first = WidthAt(word);
    if (length == first) return !(afterOpening && IsClosingBracketAt(word + length));
    if (!IsApostrophe(KindAt(word + first))) return false;
    const uint32_t restStart = first + WidthAt(word + first);
    std::string rest;
    for (uint32_t i = restStart; i < length; i += WidthAt(word + i)) {
        const char letter = LetterOf(word + i);
        if (letter == 0) return false;
        rest += letter;
    }
    return rest.empty() || rest == "m" || rest == "ve" || rest == "ll" || rest == "d";
}

// ---- Headline style ------------------------------------------------------------

const char* const kHeadlineWords[] = {
    "a",  "an",   "the", "and", "but", "or",   "nor", "for", "so",  "yet", "as", "at",   "by", "from",
    "in", "into", "of",  "off", "on",  "onto", "per", "to",  "up",  "upon", "via", "vs", "with",
    "en", "if",   "v",
};

// The word of `length` bytes is one of the list: letters alone, of either
// case and width.
bool IsHeadlineWord(const char* word, uint32_t length) {
    std::string letters;
    for (uint32_t i = 0; i < length; i += WidthAt(word + i)) {
        const char letter = LetterOf(word + i);
        if (letter == 0) return false;
        letters += letter;
    }
    for (const char* listed : kHeadlineWords)
        if (letters == listed) return true;
    return false;
}

// ---- The pass's steps ------------------------------------------------------------

// The cursors of the pass (ScanState's fields).
struct Cursors {
    uint32_t ReadPos;
    uint32_t WritePos;
    bool SentenceStart;
    bool LineStartDone;
};

void Emit(char* buffer, Cursors& s, uint32_t from, uint32_t n) {
    std::memmove(buffer + s.WritePos, buffer + from, n);
    s.WritePos += n;
    buffer[s.WritePos] = '\0';
}

// Copies the gap in front of the next word; . : and their full-width forms
// start a sentence, or with EnglishSentences the sentence marks that the
// English rule lets end one and the line breaks that begin a blank line.
// True when the gap's last character is an opening bracket (EnglishSentences).
bool ScanGap(char* buffer, Cursors& s, const ToolOptions& o) {
    const uint32_t start = s.ReadPos;
    bool opening = false;
    for (;;) {
        const char* p = buffer + s.ReadPos;
        const Kind k = KindAt(p);
        if (k == Kind::End || IsLetter(k)) break;
        if (IsLineBreak(*p) && !o.ProcessQuotedLine) break;
        if (o.EnglishSentences) {
            if (IsLineBreak(*p) ? BeginsBlankLine(p) : EndsEnglishSentence(p)) s.SentenceStart = true;
            opening = IsOpeningBracketAt(p);
        } else {
            const unsigned code = CodeAt(p);
            if (code == '.' || code == ':' || code == 0x8144 || code == 0x8146) s.SentenceStart = true;
        }
        s.ReadPos += Width(k);
    }
    if (s.ReadPos != start) Emit(buffer, s, start, s.ReadPos - start);
    return opening;
}

// Line breaks, leading blanks and whole quoted lines; false at the end.
bool SkipQuotedLines(char* buffer, Cursors& s, const ToolOptions& o, const std::string& marks) {
    const uint32_t start = s.ReadPos;
    if (IsLineBreak(buffer[s.ReadPos])) {
        s.LineStartDone = false;
        if (o.ConsiderLfAsPunct) s.SentenceStart = true;
    }
    while (!s.LineStartDone) {
        const char* p = buffer + s.ReadPos;
        if (IsLineBreak(*p)) {
            if (o.EnglishSentences && BeginsBlankLine(p)) s.SentenceStart = true;
            while (IsLineBreak(buffer[s.ReadPos])) ++s.ReadPos;
            if (o.ConsiderLfAsPunct) s.SentenceStart = true;
        } else if (*p == ' ' || *p == '\t') {
            ++s.ReadPos;
        } else if (PairCode(p) == 0x8140) {
            s.ReadPos += 2;
        } else if (*p != '\0' && IsQuoteMarkAt(marks, p)) {
            while (buffer[s.ReadPos] != '\0' && !IsLineBreak(buffer[s.ReadPos])) ++s.ReadPos;
            if (o.EnglishSentences && BeginsBlankLine(buffer + s.ReadPos)) s.SentenceStart = true;
            while (IsLineBreak(buffer[s.ReadPos])) ++s.ReadPos;
            if (o.ConsiderLfAsPunct) s.SentenceStart = true;
            if (buffer[s.ReadPos] == '\0') break;
        } else {
            s.LineStartDone = true;
        }
    }
    if (s.ReadPos != start) Emit(buffer, s, start, s.ReadPos - start);
    return buffer[s.ReadPos] != '\0';
}

// The word's length from a letter, one character at a time.
uint32_t MeasureWord(const char* word, const ToolOptions& o) {
    const Kind first = KindAt(word);
    if (!IsLetter(first)) return 0;
    const bool wide = IsWideKind(first);
    uint32_t pos = 0;
    Kind prev = first;
    for (;;) {
        const Kind c = KindAt(word + pos);
        const bool cWide = c == Kind::WideUpper || c == Kind::WideLower || c == Kind::WideApostrophe;
        const bool cNarrow = c == Kind::Upper || c == Kind::Lower || c == Kind::Apostrophe;
        bool ends = !(cWide || cNarrow);
        if (!o.ProcessZenChar && (cWide != wide)) ends = true;
        if (o.DistinguishingCharWidth && cWide != IsWideKind(prev)) ends = true;
        if (IsApostrophe(c) && (!o.ConsiderQuotationAsEnglishWord || IsApostrophe(prev))) ends = true;
        // As written: the typographic apostrophe between two letters joins
        // them, and the letter behind it is judged as if it stood directly
        // behind the letter in front.
        if (ends && o.AsWritten && c == Kind::WideApostrophe && IsLetter(prev)) {
            const Kind next = KindAt(word + pos + 2);
            const bool nextWide = IsWideKind(next);
            if (IsLetter(next) && !(!o.ProcessZenChar && nextWide != wide) &&
                !(o.DistinguishingCharWidth && nextWide != IsWideKind(prev))) {
                pos += 2;
                continue;
            }
        }
        if (ends) return pos;
        pos += Width(c);
        prev = c;
    }
}

bool StartsWith(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

// The length of the URL or mail address that the word begins, or 0; as
// written (`capitals`), the schemes in capitals too.
uint32_t AddressLength(const char* word, uint32_t length, bool capitals) {
    std::string lowered(word, strnlen(word, length + 3));
    bool capital = capitals && lowered.size() == length + 3;
    for (uint32_t i = 0; capital && i < length; ++i) capital = KindAt(word + i) == Kind::Upper;
    // A scheme in capitals is compared as if written in lower case.
    if (capital)
        for (uint32_t i = 0; i < length; ++i) lowered[i] = static_cast<char>(lowered[i] + 0x20);
    const char* w = capital ? lowered.c_str() : word;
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
// run's end and whether it is of two or more letters alone.
struct Run {
    uint32_t End;
    bool TwoOrMoreLetters;
};
std::vector<Run> DottedRuns(const char* p) {
    std::vector<Run> runs;
    uint32_t i = 0;
    for (;;) {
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

// As written: the mail address without a scheme (a local part of letters,
// digits and . _ % + -, an @, two or more dotted runs) or the dotted name
// (two or more runs, the last of two or more letters) that begins with the
// word; its length, or 0.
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
    for (uint32_t i = 0; i < length; i += WidthAt(p + i)) {
        const Kind k = KindAt(p + i);
        if (k == Kind::Lower || k == Kind::WideLower) return true;
    }
    return false;
}

// As written: two or more capitals and no small letter before the first
// character that is neither a letter nor &.
bool IsAcronym(const char* word, uint32_t length) {
    int capitals = 0;
    for (uint32_t i = 0; i < length; i += WidthAt(word + i)) {
        const Kind k = KindAt(word + i);
        if (k == Kind::Lower || k == Kind::WideLower) return false;
        if (IsUpperLetter(k)) ++capitals;
        else if (word[i] != '&') break;
    }
    return capitals >= 2;
}

// As written: for every byte of the text, whether its line holds two
// letters in a row (either width) of which one is lower case.
std::vector<bool> LinesWithLowerCase(const std::string& text) {
    std::vector<bool> mixed(text.size() + 1, false);
    size_t lineStart = 0;
    bool found = false;
    Kind prev = Kind::Other;
    for (size_t i = 0; i <= text.size();) {
        if (i == text.size() || IsLineBreak(text[i])) {
            for (size_t k = lineStart; k < i; ++k) mixed[k] = found;
            found = false;
            prev = Kind::Other;
            lineStart = ++i;
            continue;
        }
        const Kind k = KindAt(text.c_str() + i);
        const bool lower = k == Kind::Lower || k == Kind::WideLower;
        const bool prevLower = prev == Kind::Lower || prev == Kind::WideLower;
        if (IsLetter(k) && IsLetter(prev) && (lower || prevLower)) found = true;
        prev = k;
        i += Width(k);
    }
    return mixed;
}

bool IsEligible(const char* word, uint32_t length, const ToolOptions& o, bool keepsAcronyms) {
    const Kind first = KindAt(word);
    if (!o.ProcessIndependentLetter && length == Width(first)) return false;
    if (!o.ProcessZenChar && (first == Kind::WideUpper || first == Kind::WideLower)) return false;
    if (keepsAcronyms && IsAcronym(word, length)) return false;
    if (o.ProcessCaseMixedWord) return true;
    for (uint32_t i = Width(first); i < length;) {
        const Kind c = KindAt(word + i);
        if (!IsLetter(c)) break;
        if (IsUpperLetter(c) != IsUpperLetter(first)) return false;
        i += Width(c);
    }
    return true;
}

// One character to upper (up) or lower case.
void MapChar(char* p, bool up) {
    const Kind c = KindAt(p);
    if (c == Kind::Lower && up) p[0] = static_cast<char>(p[0] - 0x20);
    if (c == Kind::Upper && !up) p[0] = static_cast<char>(p[0] + 0x20);
    if (c == Kind::WideLower && up) p[1] = static_cast<char>(p[1] - 0x21);
    if (c == Kind::WideUpper && !up) p[1] = static_cast<char>(p[1] + 0x21);
}

void MapCase(char* word, uint32_t length, EditMode mode, bool sentenceStart) {
    for (uint32_t i = 0; i < length;) {
        const Kind c = KindAt(word + i);
        switch (mode) {
            case Upper: MapChar(word + i, true); break;
            case Lower: MapChar(word + i, false); break;
            case WordCaps: MapChar(word + i, i == 0); break;
            case SentenceCaps: MapChar(word + i, i == 0 && sentenceStart); break;
            case Toggle: MapChar(word + i, !IsUpperLetter(c)); break;
            default: break;
        }
        i += Width(c);
    }
}

// Headline style: whether a line break stands in the output between the
// last word's end and `writePos` (or no word has been written yet).
bool FirstOfLine(const char* buffer, int64_t lastWordEnd, uint32_t writePos) {
    // A negative end means no word yet, which is why the position is a signed 64-bit value.
    if (lastWordEnd < 0) return true;
    for (int64_t i = lastWordEnd; i < writePos; ++i)
        if (IsLineBreak(buffer[i])) return true;
    return false;
}

bool LastOfLine(const char* p) {
    for (;;) {
        const Kind c = KindAt(p);
        if (c == Kind::End || IsLineBreak(*p)) return true;
        if (IsLetter(c)) return false;
        p += Width(c);
    }
}

// Headline style: a colon of either width behind the word's end, closing
// marks between.
bool ColonBehind(const char* p) {
    while (uint32_t w = ClosingMarkAt(p)) p += w;
    return CodeAt(p) == ':' || CodeAt(p) == 0x8146;
}

bool HyphenThenLetter(const char* p) { return p[0] == '-' && IsLetter(KindAt(p + 1)); }

// Headline style: the word with the letters behind a bracket that follows
// its last letter, and behind the closing bracket.
uint32_t WithBrackets(const char* word, uint32_t n, const ToolOptions& o) {
    for (;;) {
        uint32_t last = 0;
        for (uint32_t i = 0; i < n; i += WidthAt(word + i)) last = i;
        if (!IsLetter(KindAt(word + last)) || !IsOpeningBracketAt(word + n)) return n;
        const uint32_t open = WidthAt(word + n);
        if (!IsLetter(KindAt(word + n + open))) return n;
        n += open + MeasureWord(word + n + open, o);
        if (!IsClosingBracketAt(word + n)) return n;
        n += WidthAt(word + n);
        if (!IsLetter(KindAt(word + n))) return n;
        n += MeasureWord(word + n, o);
    }
}

// The options as the modes take them: headline style in each-word mode
// only, abbreviations in sentence mode only, English sentences in sentence
// mode and for headline style; toggle case converts one-letter and
// mixed-case words whatever I and X say. A mode outside the range changes
// nothing, so no option acts in it (keywords neither).
ToolOptions ModeOptions(const ToolOptions& given) {
    if (given.Mode < Upper || given.Mode > Toggle) {
        ToolOptions none{};
        none.Mode = given.Mode;
        return none;
    }
    ToolOptions o = given;
    if (o.Mode != WordCaps) o.HeadlineStyle = 0;
    if (o.Mode != SentenceCaps) o.Abbreviations = 0;
    if (o.Mode != SentenceCaps && !o.HeadlineStyle) o.EnglishSentences = 0;
    if (o.Mode != WordCaps && o.Mode != SentenceCaps) o.AsWritten = 0;
    if (o.HeadlineStyle) o.AsWritten = 1;
    if (o.Mode == Toggle) {
        o.ProcessIndependentLetter = 1;
        o.ProcessCaseMixedWord = 1;
    }
    return o;
}

// The work buffer: 4L+10 bytes, the output area zeroed, the source at L+2.
bool PrepareBuffer(HeapHandle heap, char*& text, uint32_t* length) {
    const size_t n = std::strlen(text);
    if (4 * static_cast<uint64_t>(n) + 10 > 0xFFFFFFFFu) return false;
    void* grown = PlatformReAlloc(heap, text, static_cast<uint32_t>(4 * n + 10));
    if (!grown) return false;
    text = static_cast<char*>(grown);
    std::memmove(text + n + 2, text, n + 1);
    std::memset(text, 0, n + 1);
    *length = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& given, ConvertEngine& engine) {
    const ToolOptions o = ModeOptions(given);
    ToolOptions keywordsOnly{};
    keywordsOnly.ProcessKeywordFile = 1;
    keywordsOnly.ProcessQuotedLine = 1;
    if (o.ProcessKeywordFile && !engine.LoadFor(keywordsOnly)) return false;
    std::vector<std::string> abbreviations;
    if (o.Abbreviations && !ReadAbbreviations(engine.AbbreviationPath, &abbreviations)) return false;
    const std::string marks = o.ProcessQuotedLine ? std::string() : ReadQuoteMarks(engine.IniPath);
    uint32_t length = 0;
    if (!PrepareBuffer(heap, text, &length)) return false;
    char* buffer = text;
    const uint32_t sourceStart = length + 2;
    const std::vector<bool> lineHasLower = LinesWithLowerCase(std::string(buffer + sourceStart, length));
    Cursors s{length + 2, 0, true, false};
    int64_t lastWordEnd = -1;
    bool afterHyphen = false;   // the last word was followed by a hyphen and a letter
    for (;;) {
        if (!o.ProcessQuotedLine && !SkipQuotedLines(buffer, s, o, marks)) break;
        const bool opening = ScanGap(buffer, s, o);
        const char c = buffer[s.ReadPos];
        if (c == '\0') break;
        if (IsLineBreak(c)) {
            if (o.ConsiderLfAsPunct) s.SentenceStart = true;
            continue;
        }
        // A keyword or an abbreviation: the one that matches more, the
        // keyword when both match as much.
        Head head;
        if (o.ProcessKeywordFile) head = KeywordAt(engine.Keywords, buffer + s.ReadPos);
        if (o.Abbreviations) {
            const Head listed = AbbreviationAt(abbreviations, buffer + s.ReadPos);
            if (listed.Written && listed.Matched > head.Matched) head = listed;
        }
        if (head.Written) {
            std::memcpy(buffer + s.WritePos, head.Written, head.Bytes);
            s.WritePos += head.Bytes;
            buffer[s.WritePos] = '\0';
            s.ReadPos += head.Matched;
            afterHyphen = false;
            s.SentenceStart = false;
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
                while (word[joined] == '&' && IsLetter(KindAt(word + joined + 1)))
                    joined += 1 + MeasureWord(word + joined + 1, o);
            bool nextStartsSentence = false, nextAfterHyphen = false;
            char* out = buffer + s.WritePos;
            if (address != 0) {
                // One unit: kept, or as written in lower case when all its
                // letters are capitals.
                std::memmove(out, word, address);
                if (o.AsWritten && !HasLowerCase(out, address)) MapCase(out, address, Lower, false);
                n = address;
            } else if (joined != n && IsAcronym(word, joined)) {
                std::memmove(out, word, joined);
                n = joined;
            } else {
                if (o.HeadlineStyle) n = WithBrackets(word, n, o);
                // The pronoun I: capitalised, one letter enough.
                const bool pronoun = o.EnglishSentences && o.Mode == SentenceCaps && IsPronounI(word, n, opening);
                ToolOptions judged = o;
                if (pronoun) judged.ProcessIndependentLetter = 1;
                const bool eligible = IsEligible(word, n, judged, lineLower);
                EditMode mode = o.Mode;
                if (o.HeadlineStyle && !s.SentenceStart && IsHeadlineWord(word, n)) {
                    // In a compound only a part between two hyphens stays small.
                    const bool beforeHyphen = HyphenThenLetter(word + n);
                    if (beforeHyphen || afterHyphen) {
                        if (beforeHyphen && afterHyphen) mode = Lower;
                    } else if (!LastOfLine(word + n) && !ColonBehind(word + n) &&
                               !FirstOfLine(buffer, lastWordEnd, s.WritePos)) {
                        mode = Lower;
                    }
                }
                std::string letters(word, n);
                for (char& l : letters) l = static_cast<char>(l | 0x20);
                const bool vStop = o.HeadlineStyle && word[n] == '.' && (letters == "v" || letters == "vs");
                std::memmove(out, word, n);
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
