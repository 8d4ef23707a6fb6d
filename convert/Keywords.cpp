// The keyword file and its table: reading and cutting the file, the table's
// load, and the lookup at a word's start, which asks the word index and
// takes the lookup by folds where the index is not sure (see Keywords.h).
#include "convert/Keywords.h"

#include <cstring>

#include "convert/CharClass.h"
#include "convert/Convert.h"
#include "convert/KeywordIndex.h"
#include "convert/SentenceRules.h"
#include "convert/WordIndex.h"
#include "platform/Platform.h"
#include "platform/ToolFile.h"

uint32_t CountChars(const char* s) {
    uint32_t n = 0;
    while (*s != '\0') {
        s += IsDoubleBytePair(s) ? 2 : 1;
        ++n;
    }
    return n;
}

uint32_t CharsToBytes(const char* s, uint32_t n) {
    const char* p = s;
    for (; n != 0 && *p != '\0'; --n) p += IsDoubleBytePair(p) ? 2 : 1;
    return static_cast<uint32_t>(p - s);
}

bool IsBlankLine(const char* line) {
    for (const char* p = line;;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) return true;
        if (sentence::IsLineBreakCode(c)) {
            ++p;
        } else if (const uint32_t blank = sentence::BlankWidth(p)) {
            p += blank;
        } else {
            return false;
        }
    }
}

int CompareKeywords(const char* a, const char* b) {
    return PlatformCompareKeywordText(a, -1, b, -1);
}

int CompareTextWithKeyword(const char* text, const char* keyword) {
    uint32_t bytes = CharsToBytes(text, CountChars(keyword));
    return PlatformCompareKeywordText(text, static_cast<int>(bytes), keyword, -1);
}

// A new process-heap block holding the file's bytes but its NUL bytes, and a
// NUL behind them; null when the file cannot be read or its block cannot be
// allocated, and then `noMemory` tells which. `bytes` receives the bytes
// kept.
static char* ReadWholeFile(const char* path, bool* noMemory, uint32_t* bytes) {
    uint32_t size = 0;
    char* text = PlatformReadWholeFile(PlatformProcessHeap(), path, &size, noMemory);
    if (!text) return nullptr;
    // A NUL byte is dropped: it ends neither the file nor a line, so every
    // line after it is still read and no line is cut in two.
    if (char* out = static_cast<char*>(std::memchr(text, 0, size))) {
        for (const char* p = out; p != text + size; ++p)
            if (*p != '\0') *out++ = *p;
        *out = '\0';
        size = static_cast<uint32_t>(out - text);
    }
    *bytes = size;
    return text;
}

void KeywordFilePath(char* out) { ToolFilePath("kwd", out); }

// Cuts a text of `bytes` bytes read by ReadWholeFile into lines in place
// (every CR and LF becomes a NUL) and gives a new process-heap array of its
// lines that are not blank, `count` of them; null, with the text untouched,
// when the array cannot be allocated.
static char** SplitLines(char* text, uint32_t bytes, uint32_t* count) {
    uint64_t breaks = 0;
    for (uint32_t i = 0; i < bytes; ++i) breaks += text[i] == '\r' || text[i] == '\n';
    const uint64_t arrayBytes = (breaks + 1) * sizeof(char*);
    char** lines = arrayBytes <= 0xFFFFFFF0u
                       ? static_cast<char**>(PlatformAlloc(PlatformProcessHeap(), static_cast<uint32_t>(arrayBytes)))
                       : nullptr;
    if (!lines) return nullptr;
    // One scan: every CR or LF ends a line and becomes its NUL.
    uint32_t n = 0;
    char* line = text;
    for (char* p = text;; ++p) {
        const char c = *p;
        if (c != '\0' && c != '\r' && c != '\n') continue;
        *p = '\0';
        if (!IsBlankLine(line)) lines[n++] = line;
        if (c == '\0') break;
        line = p + 1;
    }
    *count = n;
    return lines;
}

ListFile ReadListFile(const char* path) {
    ListFile file{nullptr, nullptr, 0, 0, false};
    bool noMemory = false;
    uint32_t bytes = 0;
    char* text = ReadWholeFile(path, &noMemory, &bytes);
    if (!text) {
        file.OutOfMemory = noMemory;
        return file;
    }
    char** lines = SplitLines(text, bytes, &file.Count);
    if (!lines) {
        PlatformFree(PlatformProcessHeap(), text);
        file.Count = 0;
        file.OutOfMemory = true;
        return file;
    }
    file.Text = text;
    file.Lines = lines;
    file.Bytes = bytes;
    return file;
}

void KeywordTable::Load(const char* path) {
    *this = KeywordTable{};
    IsLoaded = true;
    char defaultPath[kPathBufferSize];
    if (!path) {
        KeywordFilePath(defaultPath);
        path = defaultPath;
    }
    const ListFile file = ReadListFile(path);
    if (!file.Text) {
        OutOfMemory = file.OutOfMemory;
        return;
    }
    HeapHandle heap = PlatformProcessHeap();
    char* text = file.Text;
    char** entries = file.Lines;
    const uint32_t count = file.Count;
    if (count == 0) {
        PlatformFree(heap, entries);
        PlatformFree(heap, text);
        return;
    }
    SortEntries(entries, count, file.Bytes);
    TextBlock = text;
    Entries = entries;
    EntryCount = count;
    Index = BuildIndex(entries, count, file.Bytes);
    if (Index) {
        Words = &Index->Words;
    } else {
        OutOfMemory = true;
    }
}

void KeywordTable::Release() {
    HeapHandle heap = PlatformProcessHeap();
    if (Index) {
        PlatformFree(heap, const_cast<uint64_t*>(Index->Words.Prefixes));
        PlatformFree(heap, Index);   // the index is the start of its block
    }
    if (Entries) PlatformFree(heap, Entries);
    if (TextBlock) PlatformFree(heap, TextBlock);
    *this = KeywordTable{};
}

int32_t KeywordTable::FindEntry(const char* text) const {
    if (EntryCount == 0 || !Index) return -1;
    return Index->FindByFold(text);
}

int KeywordTable::CompareTextWithEntry(const char* text, int32_t entry) const {
    if (!Index) return CompareTextWithKeyword(text, Entries[entry]);
    return Index->Compare(text, static_cast<uint32_t>(entry));
}

uint32_t KeywordTable::EntryBytes(int32_t entry) const {
    return Index ? Index->Bytes[entry] : static_cast<uint32_t>(std::strlen(Entries[entry]));
}

uint32_t KeywordTable::EntryChars(int32_t entry) const {
    return Index ? Index->Chars[entry] : CountChars(Entries[entry]);
}

namespace {

// What FindAt takes once the word index of `table` has given `verdict` for
// the text at `text` (Entry: `entry`, for its run of `matched` bytes).
bool TakeVerdict(const KeywordTable& table, WordVerdict verdict, const char* text, int32_t entry, uint32_t matched,
                 int32_t* entryOut, uint32_t* matchedOut) {
    if (verdict == WordVerdict::None) return false;
    // Where the index is unsure, the entry found for the text is taken
    // unless a letter follows its cut of the text.
    if (verdict == WordVerdict::Unsure) {
        entry = table.FindEntry(text);
        if (entry < 0) return false;
        matched = CharsToBytes(text, table.EntryChars(entry));
        if (IsLetterClass(ClassifyChar(text + matched))) return false;
    }
    // The output must stay inside the work buffer: a keyword longer than twice
    // what it replaces (possible where the comparison ignores characters)
    // counts as no match.
    if (table.EntryBytes(entry) > 2 * static_cast<uint64_t>(matched)) return false;
    *entryOut = entry;
    *matchedOut = matched;
    return true;
}

}  // namespace

bool KeywordTable::FindAt(const char* text, int32_t* entryOut, uint32_t* matchedOut) const {
    if (*text == '\0' || EntryCount == 0 || !Words) return false;
    // The word index settles most words without a comparison; where it is
    // unsure, the lookup by folds decides.
    int32_t entry = -1;
    uint32_t matched = 0;
    const WordVerdict verdict = JudgeWordAt(text, &entry, &matched);
    return TakeVerdict(*this, verdict, text, entry, matched, entryOut, matchedOut);
}

bool KeywordTable::FindAtWord(const char* word, uint32_t letters, int32_t* entryOut, uint32_t* matchedOut) const {
    // A full-width letter behind the ASCII letters goes on with the word, and
    // a run longer than the index knows is left to the lookup by folds: both
    // take FindAt's way, as does a table without its index.
    if (!Words || letters > WordIndex::kMaxLetters || IsLetterClass(ClassifyChar(word + letters)))
        return FindAt(word, entryOut, matchedOut);
    // JudgeAscii reads up to seven bytes behind the word.
    int32_t entry = -1;
    const WordVerdict verdict =
        Words->JudgeAscii(word, letters, &entry, [this, word](int32_t e) { return CompareTextWithEntry(word, e); });
    return TakeVerdict(*this, verdict, word, entry, letters, entryOut, matchedOut);
}
