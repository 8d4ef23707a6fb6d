// The state behind TestHooks.h as the platform layer asks it. In the test
// build of the layer (QUORVALE_TEST_HOOKS) TestHooks.cpp answers it; in the
// shipped build these are the real behaviour, inline, and no hook is linked.
// Not for use outside platform/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace TestHooks {

// Copies `text` into `out` of `size` bytes (size > 0), cut and NUL-terminated;
// gives the bytes copied.
inline uint32_t CopyCut(const char* text, char* out, uint32_t size) {
    const size_t length = std::strlen(text);
    const uint32_t n = length < size - 1 ? static_cast<uint32_t>(length) : size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

#ifdef QUORVALE_TEST_HOOKS

// True when the allocation about to be made is the one asked to fail.
bool AllocationFailsNow();
// Records a box that no message sink took.
void RecordBox(void* owner, const char* text, const char* caption, unsigned style);
// The replacement command line or executable path, or null for the real one.
const char* CommandLineOverride();
const char* ExecutablePathOverride();
// The bytes SetFile holds for `path`, or null for the disk.
const std::string* FileOverride(const char* path);

#else

inline bool AllocationFailsNow() { return false; }
// A native program without a message sink has no display to show a box on:
// the box goes to stderr.
inline void RecordBox(void*, const char* text, const char* caption, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}
inline const char* CommandLineOverride() { return nullptr; }
inline const char* ExecutablePathOverride() { return nullptr; }
inline const std::string* FileOverride(const char*) { return nullptr; }

#endif

}  // namespace TestHooks
