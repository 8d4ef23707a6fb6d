// The state behind TestHooks.h as the platform layer asks it: the portable
// layer always, the Win32 layer in its test build. TestHooks.cpp answers it
// with the hooks' state, or, built without QUORVALE_TEST_HOOKS, with the real
// behaviour. Not for use outside platform/.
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
