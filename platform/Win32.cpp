// The platform layer on Win32: each service is the ANSI Win32 call the tool
// is specified against. Compiled twice: plainly for the shipped programs, and
// with QUORVALE_TEST_HOOKS for the unit-test binary, which then records
// message boxes and can fail allocations instead of only calling through.
#include "platform/Platform.h"
#include "platform/MessageSink.h"

#include <windows.h>

#include <cstring>

#include "platform/ShiftJis.h"

#ifdef QUORVALE_TEST_HOOKS
#include "platform/TestHookState.h"
using TestHooks::AllocationFailsNow;
#else
namespace {
constexpr bool AllocationFailsNow() { return false; }
}  // namespace
#endif

HeapHandle PlatformProcessHeap() { return GetProcessHeap(); }

HeapHandle PlatformCreateHeap() {
    if (AllocationFailsNow()) return nullptr;
    return HeapCreate(HEAP_NO_SERIALIZE, 0, 0);
}

void PlatformDestroyHeap(HeapHandle heap) {
    if (heap && heap != GetProcessHeap()) HeapDestroy(heap);
}

void* PlatformAlloc(HeapHandle heap, uint32_t size) {
    if (!heap || AllocationFailsNow()) return nullptr;
    return HeapAlloc(heap, HEAP_ZERO_MEMORY | HEAP_NO_SERIALIZE, size);
}

void* PlatformReAlloc(HeapHandle heap, void* block, uint32_t size) {
    if (!heap || !block || AllocationFailsNow()) return nullptr;
    return HeapReAlloc(heap, HEAP_ZERO_MEMORY | HEAP_NO_SERIALIZE, block, size);
}

void PlatformFree(HeapHandle heap, void* block) {
    if (heap && block) HeapFree(heap, HEAP_NO_SERIALIZE, block);
}

void PlatformMessageBox(WindowHandle owner, const char* text, const char* caption,
                        unsigned style) {
    if (SendToMessageSink(owner, text, caption, style)) return;
#ifdef QUORVALE_TEST_HOOKS
    TestHooks::RecordBox(owner, text, caption, style);
#else
    MessageBoxA(static_cast<HWND>(owner), text, caption, MB_OK | style);
#endif
}

int PlatformFormat(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // wvsprintfA writes at most 1024 bytes, its NUL included.
    int n = wvsprintfA(out, format, args);
    va_end(args);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // A cut text is 1023 bytes and its NUL; Wine then reports 1024.
    if (n >= static_cast<int>(kFormatLimit)) {
        n = static_cast<int>(kFormatLimit) - 1;
        out[n] = '\0';
    }
    return n;
}

const char* PlatformCommandLine() {
#ifdef QUORVALE_TEST_HOOKS
    if (const char* line = TestHooks::CommandLineOverride()) return line;
#endif
    return GetCommandLineA();
}

uint32_t PlatformExecutablePath(char* out, uint32_t size) {
    if (size == 0) return 0;
#ifdef QUORVALE_TEST_HOOKS
    if (const char* path = TestHooks::ExecutablePathOverride())
        return TestHooks::CopyCut(path, out, size);
#endif
    DWORD n = GetModuleFileNameA(GetModuleHandleA(nullptr), out, size);
    // On a cut path Windows XP leaves the buffer unterminated.
    if (n >= size) n = size - 1;
    out[n] = '\0';
    return n;
}

uint32_t PlatformProfileString(const char* section, const char* key, const char* fallback,
                               char* out, uint32_t size, const char* path) {
    if (size == 0) return 0;
    return GetPrivateProfileStringA(section, key, fallback, out, size, path);
}

char* PlatformReadWholeFile(HeapHandle heap, const char* path, uint32_t* size, bool* noMemory) {
    if (size) *size = 0;
    if (noMemory) *noMemory = false;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD length = GetFileSize(file, nullptr);
    if (length == INVALID_FILE_SIZE) {
        CloseHandle(file);
        return nullptr;
    }
    auto* block = static_cast<char*>(PlatformAlloc(heap, length + 1));
    if (!block) {
        if (noMemory) *noMemory = true;
        CloseHandle(file);
        return nullptr;
    }
    // A failed or short read is not detected: the block keeps zeros there.
    DWORD got = 0;
    ReadFile(file, block, length, &got, nullptr);
    CloseHandle(file);
    if (size) *size = length;
    return block;
}

namespace {

constexpr DWORD kKeywordFlags = NORM_IGNORECASE | NORM_IGNOREWIDTH | SORT_STRINGSORT;

// The comparison's sort key of `length` bytes at `s` into `out` (its levels
// apart by bytes 1, a 0 behind): its length, or -1 when it cannot be made.
// `first` receives the length of its first level.
int SortKey(const char* s, int length, unsigned char* out, int size, int* first) {
    const int n = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | kKeywordFlags, s, length,
                               reinterpret_cast<char*>(out), size);
    if (n <= 0) return -1;
    int m = 0;
    while (m < n && out[m] != 1) ++m;
    *first = m;
    return n;
}

// What the comparison does with each character, learned from its sort keys
// the first time the character is asked about: by code (a byte, or a pair's
// lead byte << 8 | its trail byte), not yet asked, distinct, unknown, or the
// plain character it is weighed as.
constexpr uint8_t kNotAsked = 0, kDistinct = 1, kUnknown = 2;

struct CharTable {
    bool Ready;
    bool Usable;                     // every plain character has a short key of its own
    uint8_t PlainCount;
    char PlainChar[69];
    uint8_t PlainLength[69];         // of the whole key
    uint8_t PlainFirst[69];          // of its first level
    unsigned char Plain[69][16];     // the sort key of each plain character
    uint8_t Letter, Hyphen;          // where "a" and "-" are in Plain
    uint8_t Known[0x10000];

    // The plain characters by their ASCII forms (the full-width letters and
    // digits compare as these): letters in one case.
    void MakeReady() {
        Ready = true;
        Usable = true;
        PlainCount = 0;
        for (int c = 0x20; c <= 0x7E; ++c) {
            if (c >= 'A' && c <= 'Z') continue;
            const char ch = static_cast<char>(c);
            int first;
            const int n = SortKey(&ch, 1, Plain[PlainCount], sizeof Plain[0], &first);
            if (n <= 0 || first == 0) {
                Usable = false;
                return;
            }
            if (c == 'a') Letter = PlainCount;
            if (c == '-') Hyphen = PlainCount;
            PlainChar[PlainCount] = ch;
            PlainLength[PlainCount] = static_cast<uint8_t>(n);
            PlainFirst[PlainCount++] = static_cast<uint8_t>(first);
        }
    }

    // Distinct when the character's first-level weights are not empty, stay
    // the same beside a letter and behind a hyphen (no weight that repeats
    // or joins its neighbour's, as the long vowel mark does), and no plain
    // character's weights begin with them or they with those: a text with it
    // at some place then never equals one with a plain character there.
    // Plain when its whole key is a plain character's, and stays so beside a
    // letter and behind a hyphen.
    uint8_t Learn(const char* p, int length) const {
        unsigned char alone[64];
        int n;
        const int whole = SortKey(p, length, alone, sizeof alone, &n);
        if (whole <= 0 || n == 0) return kUnknown;
        for (uint32_t i = 0; i < PlainCount; ++i) {
            if (std::memcmp(Plain[i], alone, static_cast<size_t>(n < PlainFirst[i] ? n : PlainFirst[i])) != 0)
                continue;
            const char c = PlainChar[i];
            return whole == PlainLength[i] && std::memcmp(Plain[i], alone, PlainLength[i]) == 0 && SameKey('a', p, length, 'a', c) &&
                           SameKey('-', p, length, '\0', c)
                       ? static_cast<uint8_t>(c)
                       : kUnknown;
        }
        return Keeps('a', p, length, true, alone, n) && Keeps('-', p, length, false, alone, n) ? kDistinct
                                                                                                : kUnknown;
    }

    // True when the plain character `before`, the character at `p`, and
    // `before` again when `twice`, have as first-level weights those of each
    // in turn (the character's own are `alone`, `n` bytes).
    bool Keeps(char before, const char* p, int length, bool twice, const unsigned char* alone, int n) const {
        const uint32_t i = before == 'a' ? Letter : Hyphen;
        const int w = PlainFirst[i];
        const char text[4] = {before, p[0], length == 2 ? p[1] : before, before};
        unsigned char whole[128];
        int m;
        return SortKey(text, length + (twice ? 2 : 1), whole, sizeof whole, &m) > 0 &&
               m == n + (twice ? 2 : 1) * w && std::memcmp(whole, Plain[i], static_cast<size_t>(w)) == 0 &&
               std::memcmp(whole + w, alone, static_cast<size_t>(n)) == 0 &&
               (!twice || std::memcmp(whole + w + n, Plain[i], static_cast<size_t>(w)) == 0);
    }

    // True when `before` + the character at `p` + `after` (none when NUL)
    // has the whole key of `before` + `plain` + `after`.
    static bool SameKey(char before, const char* p, int length, char after, char plain) {
        const int tail = after != '\0' ? 1 : 0;
        const char text[4] = {before, p[0], length == 2 ? p[1] : after, after};
        const char same[3] = {before, plain, after};
        unsigned char a[128], b[128];
        int first;
        const int n = SortKey(text, length + 1 + tail, a, sizeof a, &first);
        return n > 0 && SortKey(same, 2 + tail, b, sizeof b, &first) == n && std::memcmp(a, b, static_cast<size_t>(n)) == 0;
    }
};

CharTable g_CharTable;

}  // namespace

KeywordChar PlatformKeywordChar(const char* p, unsigned* fold) {
    const auto lead = static_cast<unsigned char>(p[0]);
    // A lead byte without its trail byte is made into some character of the
    // locale's choosing: never known.
    const bool pair = IsDoubleBytePair(p);
    if (IsLeadByte(lead) && !pair) return KeywordChar::Unknown;
    CharTable& t = g_CharTable;
    const unsigned code = pair ? lead << 8 | static_cast<unsigned char>(p[1]) : lead;
    if (t.Known[code] == kNotAsked) {
        if (!t.Ready) t.MakeReady();
        t.Known[code] = t.Usable ? t.Learn(p, pair ? 2 : 1) : kUnknown;
    }
    const uint8_t known = t.Known[code];
    if (known == kDistinct) return KeywordChar::Distinct;
    if (known == kUnknown) return KeywordChar::Unknown;
    *fold = known;
    return KeywordChar::Plain;
}

uint32_t PlatformKeywordSortKey(const char* s, int length, unsigned char* out, uint32_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    // LCMapStringA's sort keys under the comparison's flags compare by memcmp
    // as CompareStringA does (Windows documents it; the unit tests hold it
    // under Wine). The key ends in a 0 byte, counted in the answer.
    const int n = LCMapStringA(LOCALE_USER_DEFAULT,
                               LCMAP_SORTKEY | NORM_IGNORECASE | NORM_IGNOREWIDTH | SORT_STRINGSORT, s,
                               length, reinterpret_cast<char*>(out), static_cast<int>(size));
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

int PlatformCompareKeywordText(const char* a, int aLength, const char* b, int bLength) {
    int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | NORM_IGNOREWIDTH | SORT_STRINGSORT,
                           a, aLength, b, bLength);
    if (r == CSTR_LESS_THAN) return -1;
    if (r == CSTR_GREATER_THAN) return 1;
    return 0;
}
