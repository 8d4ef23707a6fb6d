// The filter's FILEs: their names as the system takes them, reading within
// what one conversion holds, and the replacement of a file converted in
// place. Natively POSIX; in the exe the wide-character Win32 calls, so that a
// name the ANSI code page cannot spell still opens that file and no other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Platform.h"

constexpr const char kProgram[] = "quorvale-convert";

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
using PathText = std::basic_string<PathChar>;

// The largest text one conversion holds. Natively the engine's own bound: its
// work buffer of 4L+10 bytes has a 32-bit size. The exe is a 32-bit process
// of 2 GB whose heap must hold that buffer in one piece; texts of 140 MB
// convert under Wine and 150 MB do not, so it takes 128 MiB.
#ifdef _WIN32
constexpr uint64_t kLargestText = uint64_t{128} << 20;
constexpr const char kLargestTextName[] = "128 MiB";
#else
constexpr uint64_t kLargestText = (0xFFFFFFFFull - 10) / 4;
constexpr const char kLargestTextName[] = "1 GiB";
#endif

// `name` as messages show it: natively as given; in the exe in the ANSI code
// page, with "?" for a character it has not.
std::string ShownName(const PathChar* name);

// `name` as the engine's file functions take it (the keyword, abbreviation
// and ini files): natively as given; in the exe in the ANSI code page, and
// false when that cannot spell it exactly (a best-fit character would name
// some other file).
bool EngineName(const PathChar* name, std::string& narrow);

// The path of this program as EngineName gives it; empty when it cannot.
std::string ProgramPath();

// True when `name` names an existing file or folder.
bool PathExists(const PathChar* name);

// What a file was when it was opened, and must still be when it is
// replaced: the same file (device and index), size and modification time.
struct FileState {
    uint64_t Device;
    uint64_t Index;
    uint64_t Size;
    int64_t Modified;    // natively nanoseconds, in the exe the FILETIME's 100 ns
    uint32_t Mode;       // natively the permission bits; in the exe the attributes
    uint32_t Owner;
    uint32_t Group;

    bool Same(const FileState& other) const {
        return Device == other.Device && Index == other.Index && Size == other.Size &&
               Modified == other.Modified;
    }
};

// A FILE open for reading.
struct InputFile {
    FILE* Stream;
    PathText Path;       // the file itself: behind a symbolic link, the file it names
    FileState State;     // as it was opened
};

// Opens the FILE `name` for reading; with `inPlace` the file it finally
// names, which must be a regular file that may be written. False after a
// message naming `shown`.
bool OpenInput(const PathChar* name, const char* shown, bool inPlace, InputFile& file);

// Reads all of `in` into a block of `heap`, NUL-terminated, no further than
// kLargestText bytes. Null on failure (reported, naming `shown`, or the
// input when it is null). `length` receives the bytes read.
char* ReadInput(HeapHandle heap, FILE* in, const char* shown, uint64_t& length);

// Makes ready for WriteBack: SIGINT, SIGTERM and SIGHUP natively, and Ctrl+C,
// Ctrl+Break and the console closed in the exe, then remove a new file that
// is being written before the program ends (a signal or Ctrl+C that is
// ignored stays so).
void PrepareWriteBack();

// Puts `text` in place of `file`: written whole into a new file beside it,
// with the file's permissions, owner and group (natively) or attributes (in
// the exe), which then takes the file's name, if the file is still the one
// that was read. So the file is either wholly converted or left as it is
// (then with what it holds now, when it changed meanwhile). False after a
// message naming `shown`.
bool WriteBack(const InputFile& file, const char* shown, const char* text);
