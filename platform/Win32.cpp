// The platform layer on Win32: each service is the ANSI Win32 call the tool
// is specified against. Compiled twice: plainly for the shipped programs, and
// with QUORVALE_TEST_HOOKS for the unit-test binary, which then records
// message boxes and can fail allocations instead of only calling through.
#include "platform/Platform.h"
#include "platform/MessageSink.h"

#include <windows.h>

#include <cstring>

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

bool PlatformKeywordCharIsDistinct(const char*) { return false; }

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
