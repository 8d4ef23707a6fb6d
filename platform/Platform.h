// The few operating-system services the portable code needs. Two builds link
// against this header, never both: Win32.cpp (the real program, calling the
// ANSI Win32 API) and Portable.cpp (native builds: unit tests, sanitizers,
// fuzzing and the Linux filter).
//
// Every function here is safe to call with any input the caller can give it;
// none throws. Handles are opaque pointers so that no caller needs <windows.h>.
#pragma once

#include <cstdarg>
#include <cstdint>

using HeapHandle = void*;
using WindowHandle = void*;

// Message box styles: the OK button alone with the error or information icon
// (the values of MB_OK | MB_ICONERROR and MB_OK | MB_ICONINFORMATION).
constexpr unsigned kBoxError = 0x10;
constexpr unsigned kBoxInformation = 0x40;

// The largest text the platform's formatter produces, its NUL included.
constexpr uint32_t kFormatLimit = 1024;

// The longest path the fixed path buffers hold, NUL included (MAX_PATH).
constexpr uint32_t kPathBufferSize = 260;

// Heaps. Every call passes no-serialisation (one thread uses each heap).
// Allocations are zero-filled; a reallocation zero-fills the bytes it adds and
// may move the block. Null on failure; a failed reallocation leaves the old
// block as it was.
HeapHandle PlatformProcessHeap();
HeapHandle PlatformCreateHeap();          // a private growable heap; null on failure
void PlatformDestroyHeap(HeapHandle heap);
void* PlatformAlloc(HeapHandle heap, uint32_t size);
void* PlatformReAlloc(HeapHandle heap, void* block, uint32_t size);
void PlatformFree(HeapHandle heap, void* block);   // null block: nothing

// Shows a modal message box with the OK button alone and waits for it, or,
// when a sink is set, hands the box to the sink instead (console programs
// such as the filter report on stderr).
void PlatformMessageBox(WindowHandle owner, const char* text, const char* caption,
                        unsigned style);
using MessageSink = void (*)(WindowHandle owner, const char* text, const char* caption,
                             unsigned style);
void PlatformSetMessageSink(MessageSink sink);   // null: boxes again

// wsprintfA-style formatting of %d and %s: writes at most kFormatLimit bytes,
// the NUL included, and cuts the text there. Gives the bytes written without
// the NUL. `out` must hold kFormatLimit bytes.
int PlatformFormat(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The process command line as the process received it.
const char* PlatformCommandLine();

// The full path of the running executable into `out` (size bytes); gives its
// length, or 0 on failure (then `out` holds an empty string). A path that
// does not fit is cut and NUL-terminated, as GetModuleFileNameA does.
uint32_t PlatformExecutablePath(char* out, uint32_t size);

// The value of `key` in `section` of the ini file `path`, with GetPrivate-
// ProfileStringA's rules: names without regard to ASCII case, blanks around
// the value dropped, a value in one matching pair of quotes loses them, and
// `fallback` when the file, section or key is missing. Lines end at CR, LF
// or CR LF; of two sections of one name only the first counts; a UTF-8
// byte-order mark at the start is skipped. Writes at most
// size - 1 bytes and a NUL; gives the bytes written. Of a file larger than
// kLargestProfileFile only that much is read.
constexpr uint32_t kLargestProfileFile = 1u << 20;
uint32_t PlatformProfileString(const char* section, const char* key, const char* fallback,
                               char* out, uint32_t size, const char* path);

// Reads a whole existing file into a new zero-filled block of `heap`, of the
// file's size plus one byte, so that the bytes are NUL-terminated. Null when
// the file cannot be opened, its size read or the block allocated. `size`
// (when not null) receives the file's size; `noMemory` (when not null) is
// set true when the file could be read but its block not allocated, false
// otherwise.
char* PlatformReadWholeFile(HeapHandle heap, const char* path, uint32_t* size,
                            bool* noMemory = nullptr);

// The keyword comparison: the two byte strings (length -1: up to the NUL)
// compared without regard to letter case and character width, in the user's
// locale. Negative, 0 or positive.
int PlatformCompareKeywordText(const char* a, int aLength, const char* b, int bLength);

// The keyword comparison's sort key of the byte string (length -1: up to the
// NUL) into `out` of `size` bytes: byte strings whose order by memcmp, a key
// before every longer key it begins, is meant to be the comparison's order of
// the strings, so that a table is sorted by keys made once per entry instead
// of comparisons. Gives the key's length, or 0 when it does not fit or cannot
// be made. Natively the key is exact; the Win32 layer gives the locale's sort
// key, which its caller checks against the comparison.
uint32_t PlatformKeywordSortKey(const char* s, int length, unsigned char* out, uint32_t size);

// What the keyword comparison is known to do with a character that is not a
// printable ASCII character or a full-width letter or digit.
enum class KeywordChar : uint8_t {
    Unknown,    // it may be ignored, weighed like a letter or repeat the character before it
    Distinct,   // one unit, equal to no printable ASCII character and no full-width letter,
                // whatever stands around it
    Plain,      // weighed exactly as one printable ASCII character, wherever it stands
};
// The character at `p` (a pair when IsDoubleBytePair holds there, else one
// byte; not NUL): for Plain, `fold` receives that ASCII character, letters in
// lower case. The portable comparison folds each character to one code, so
// it knows every character. The locale's comparison is learned: the Win32
// layer asks each character's sort keys the first time it is asked about (a
// few LCMapStringA calls) and keeps the answer for the process.
KeywordChar PlatformKeywordChar(const char* p, unsigned* fold);
