// The abbreviation list: loaded once into one block cut into lines in place
// (as the keyword file is), with each entry's characters folded for the
// comparison and a filter of the letter runs that entries begin with.
#include "convert/Abbreviations.h"

#include <cstring>

#include "convert/CharClass.h"
#include "convert/Keywords.h"
#include "platform/Platform.h"

namespace {

// Used when there is no abbreviation file. Entries that often end a
// sentence ("etc.", "Inc.", "No.") are left out on purpose.
const char* const kBuiltIn[] = {
    "e.g.", "i.e.", "cf.", "vs.", "Mr.", "Mrs.", "Ms.", "Dr.", "Prof.",
    "St.", "Jr.", "Sr.", "Fig.", "Vol.", "pp.", "approx.", "ca.",
};
constexpr uint32_t kBuiltInCount = sizeof kBuiltIn / sizeof kBuiltIn[0];

// The comparison's fold of the character at `p` (of `width` bytes): ASCII
// and full-width letters to a-z, full-width digits to 0-9, the full-width
// space to a space and the full-width full stop to "."; any other pair keeps
// its 16-bit code, any other byte its value.
uint32_t FoldChar(const char* p, uint32_t* width) {
    const CharClass c = ClassifyChar(p);
    *width = CharWidth(c);
    const unsigned char b = static_cast<unsigned char>(p[0]);
    if (c == CharClass::Upper) return b + 0x20u;
    if (*width == 1) return b;
    const uint32_t code = static_cast<uint32_t>(b) << 8 | static_cast<unsigned char>(p[1]);
    if (c == CharClass::WideUpper) return 'a' + (code - 0x8260u);
    if (c == CharClass::WideLower) return 'a' + (code - 0x8281u);
    if (code - 0x824Fu <= 9u) return '0' + (code - 0x824Fu);
    if (code == 0x8140u) return ' ';
    if (code == 0x8144u) return '.';
    return code;
}

bool IsLetterAt(const char* p) { return IsLetterClass(ClassifyChar(p)); }

// The filter's slot of a run of lower-case letters: its first eight letters
// and its length.
uint32_t RunSlot(uint64_t firstEight, uint32_t length) {
    return static_cast<uint32_t>(((firstEight ^ (uint64_t{length} << 58)) * 0x9E3779B97F4A7C15ull) >> 56);
}

struct AbbreviationList {
    bool IsLoaded;
    char* TextBlock;           // the file's text, line ends overwritten by NULs (null: built in)
    const char** Entries;      // the kept lines; null when there are none
    uint32_t Count;
    uint64_t RunFilter[4];     // a bit per slot of the letter runs that entries begin with

    void Load();
    void Release();
    void AddRun(const char* entry);
};

AbbreviationList g_List;
const char* g_Path = nullptr;

void AbbreviationList::AddRun(const char* entry) {
    uint64_t firstEight = 0;
    uint32_t length = 0;
    for (const char* p = entry; IsLetterAt(p);) {
        uint32_t width;
        const uint32_t folded = FoldChar(p, &width);
        if (length < 8) firstEight |= uint64_t{folded} << (8 * length);
        ++length;
        p += width;
    }
    const uint32_t slot = RunSlot(firstEight, length);
    RunFilter[slot / 64] |= uint64_t{1} << (slot % 64);
}

void AbbreviationList::Load() {
    IsLoaded = true;
    char path[kPathBufferSize];
    if (g_Path) {
        std::strncpy(path, g_Path, sizeof path - 1);
        path[sizeof path - 1] = '\0';
    } else {
        // The keyword file's name with "abr" for its last three letters
        // ("kwd", which KeywordFilePath always ends with).
        KeywordFilePath(path);
        const size_t n = std::strlen(path);
        if (n >= 3) std::memcpy(path + n - 3, "abr", 3);
    }
    char* text = ReadWholeFile(path);
    HeapHandle heap = PlatformProcessHeap();
    if (!text) {
        Entries = const_cast<const char**>(kBuiltIn);
        Count = kBuiltInCount;
    } else {
        uint64_t breaks = 0;
        for (const char* p = text; *p != '\0'; ++p)
            if (*p == '\r' || *p == '\n') ++breaks;
        const uint64_t arrayBytes = (breaks + 1) * sizeof(char*);
        auto** entries = arrayBytes <= 0xFFFFFFF0u
                             ? static_cast<const char**>(PlatformAlloc(heap, static_cast<uint32_t>(arrayBytes)))
                             : nullptr;
        if (!entries) {
            PlatformFree(heap, text);
            return;
        }
        uint32_t count = 0;
        char* line = text;
        for (char* p = text;; ++p) {
            const char c = *p;
            if (c != '\0' && c != '\r' && c != '\n') continue;
            *p = '\0';
            if (!IsBlankLine(line)) entries[count++] = line;
            if (c == '\0') break;
            line = p + 1;
        }
        TextBlock = text;
        Entries = entries;
        Count = count;
    }
    for (uint32_t i = 0; i < Count; ++i) AddRun(Entries[i]);
}

void AbbreviationList::Release() {
    HeapHandle heap = PlatformProcessHeap();
    if (TextBlock) {
        PlatformFree(heap, TextBlock);
        PlatformFree(heap, const_cast<char**>(Entries));
    }
    *this = AbbreviationList{};
}

AbbreviationList& List() {
    if (!g_List.IsLoaded) g_List.Load();
    return g_List;
}

// The number of text bytes that `entry` matches at `text`, 0 when it does
// not. Stops at the text's NUL, which equals no entry character.
uint32_t MatchEntry(const char* text, const char* entry) {
    uint32_t t = 0;
    for (uint32_t e = 0; entry[e] != '\0';) {
        if (text[t] == '\0') return 0;
        uint32_t tw, ew;
        if (FoldChar(text + t, &tw) != FoldChar(entry + e, &ew)) return 0;
        t += tw;
        e += ew;
    }
    return t;
}

}  // namespace

void SetAbbreviationFilePath(const char* path) { g_Path = path; }

bool FindAbbreviationAt(const char* text, const char** entry, uint32_t* entryBytes,
                        uint32_t* matched) {
    const AbbreviationList& list = List();
    uint32_t best = 0;
    uint32_t bestChars = 0;
    for (uint32_t i = 0; i < list.Count; ++i) {
        const uint32_t n = MatchEntry(text, list.Entries[i]);
        if (n == 0 || IsLetterAt(text + n)) continue;
        const uint32_t chars = CountChars(list.Entries[i]);
        if (chars > bestChars) {
            bestChars = chars;
            best = n;
            *entry = list.Entries[i];
        }
    }
    if (bestChars == 0) return false;
    *entryBytes = static_cast<uint32_t>(std::strlen(*entry));
    *matched = best;
    return true;
}

bool MayBeginAbbreviation(const char* word, uint32_t length) {
    const AbbreviationList& list = List();
    uint64_t firstEight = 0;
    for (uint32_t i = 0; i < length && i < 8; ++i)
        firstEight |= uint64_t{static_cast<unsigned char>(word[i]) | 0x20u} << (8 * i);
    const uint32_t slot = RunSlot(firstEight, length);
    return (list.RunFilter[slot / 64] >> (slot % 64)) & 1;
}

void ForgetAbbreviations() { g_List.Release(); }
