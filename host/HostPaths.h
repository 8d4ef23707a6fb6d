// The host's executable, its version resource and file tests: the helpers
// behind HostLink::ResolveExePath, ResolveIniPath and ResolveVersion.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// Writes the image path of the process that owns `window` into `buffer`
// (`size` bytes, NUL-terminated) and gives 1, else 0. A path that does not
// fit whole gives 0, never a cut path.
int GetWindowProcessImagePath(WindowHandle window, char* buffer, uint32_t size);

// 1 when `path` names an existing file system object that is not a
// directory, else 0.
int FileExists(const char* path);

// The packed version a << 24 | b << 16 | c << 8 | d of a FileVersion text
// such as "0.72.0.6"; each part is cut to its low 8 bits, missing parts are 0.
uint32_t ParseFileVersion(const char* text);

// A reader of one file's version-information resource. Every string it
// gives lives in its own heap and goes with the reader.
struct VersionInfoReader {
    HeapHandle Heap;
    char* Path;        // copy of the file path; null when none could be had
    char* Block;       // the version-information block, loaded at the first query
    uint32_t BlockSize;

    // On `path`; a null path reads the tool's own executable.
    explicit VersionInfoReader(const char* path);
    ~VersionInfoReader();
    VersionInfoReader(const VersionInfoReader&) = delete;
    VersionInfoReader& operator=(const VersionInfoReader&) = delete;

    // The value of the string `name` of the first translation that has it,
    // or null.
    char* QueryString(const char* name);
    // QueryString of the predefined string names, 0 "Comments" to
    // 11 "SpecialBuild" in alphabetical order; null for other indexes.
    char* QueryStandardString(int index);
};
