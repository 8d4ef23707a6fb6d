// The paths of the tool's own files: the keyword file, the abbreviation
// list and the tool's ini file lie beside its executable, named as it is
// with the last three characters replaced ("Quorvale.exe": "Quorvale.kwd",
// "Quorvale.abr", "Quorvale.ini").
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/Platform.h"
#include "platform/ShiftJis.h"

// `program` (the NUL-terminated path of the tool's executable) with its last
// three characters replaced by `extension` (three ASCII letters) into `out`
// of kPathBufferSize bytes. Characters, not bytes, so that a name ending in
// a double-byte character is never cut inside it; the three characters are
// replaced whatever they are. Gives the path's length, or 0 with `out` empty
// when `program` has fewer than three characters or does not fit in the
// buffer (a path cut to the buffer would name some other file).
inline uint32_t ToolFilePathOf(const char* program, const char* extension, char* out) {
    out[0] = '\0';
    const size_t length = std::strlen(program);
    if (length >= kPathBufferSize) return 0;
    unsigned chars = 0;
    for (size_t i = 0; i < length && chars < 3;
         i += i + 1 < length && IsDoubleBytePair(program + i) ? 2 : 1)
        ++chars;
    if (chars < 3) return 0;
    const unsigned at = LastThreeCharsStart(program, static_cast<unsigned>(length));
    std::memcpy(out, program, at);
    std::memcpy(out + at, extension, 3);
    out[at + 3] = '\0';
    return at + 3;
}

// The tool's file of `extension` beside the running executable, as
// ToolFilePathOf forms it; 0 and an empty `out` also when the executable's
// path cannot be read.
inline uint32_t ToolFilePath(const char* extension, char* out) {
    // One byte more than a path may have, so that a cut path is seen.
    char program[kPathBufferSize + 1];
    if (PlatformExecutablePath(program, sizeof program) == 0) {
        out[0] = '\0';
        return 0;
    }
    return ToolFilePathOf(program, extension, out);
}
