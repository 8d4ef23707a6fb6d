// Output helpers shared by the stand-in host and the programs that drive it:
// their records are lines of tab-separated fields, with bytes as hex.
#pragma once

#include <windows.h>

#include <string>

// Appends `line` and a line break to `file` and flushes it, so that a reader
// in another process sees every record at once. Nothing when no file is open.
inline void WriteRecord(HANDLE file, const std::string& line) {
    if (file == INVALID_HANDLE_VALUE) return;
    std::string l = line + "\n";
    DWORD put = 0;
    WriteFile(file, l.data(), static_cast<DWORD>(l.size()), &put, nullptr);
    FlushFileBuffers(file);
}

// `n` bytes as lower-case hex, "-" for none.
inline std::string HexBytes(const char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

// `name` in the folder `dir` (a Windows path; empty: the current folder).
inline std::string PathIn(std::string dir, const char* name) {
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    return dir + name;
}
