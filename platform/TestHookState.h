// The state behind TestHooks.h, shared by the portable layer and the test
// build of the Win32 layer (TestHooks.cpp). Not for use outside platform/.
#pragma once

#include <cstdint>
#include <string>

namespace TestHooks {

// True when the allocation about to be made is the one asked to fail.
bool AllocationFailsNow();
void RecordBox(void* owner, const char* text, const char* caption, unsigned style);
// The replacement command line or executable path, or null for the real one.
const char* CommandLineOverride();
const char* ExecutablePathOverride();
// Copies `text` into `out` of `size` bytes (size > 0), cut and NUL-terminated;
// gives the bytes copied.
uint32_t CopyCut(const char* text, char* out, uint32_t size);
// The bytes SetFile holds for `path`, or null for the disk.
const std::string* FileOverride(const char* path);

}  // namespace TestHooks
