// Test hooks of the platform layer: only in its test build
// (qv_platform_testable, natively and for Win32), never in a shipped program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestHooks {

struct BoxRecord {
    void* Owner;
    std::string Text;
    std::string Caption;
    unsigned Style;
};

// Back to the real behaviour: no recorded boxes, no forced failure, the real
// command line and executable path.
void Reset();

// Message boxes are recorded instead of shown while the hooks are in use.
const std::vector<BoxRecord>& Boxes();

// The n-th allocation or reallocation from now on fails (1 = the next one);
// 0 turns this off. Gives false when the build cannot fail allocations.
bool FailAllocation(int n);

// Replace the process command line and the executable path (null: the real ones).
void SetCommandLine(const char* line);
void SetExecutablePath(const char* path);

// A file held in memory: the portable layer's file and profile reads of
// `path` see `bytes` instead of the disk (null bytes: the disk again). Lets a
// fuzzer hand the engine a new ini and keyword file at every input without
// writing them. Gives false when the build does not read through it (the
// Win32 layer reads the disk always).
bool SetFile(const char* path, const std::string* bytes);

}  // namespace TestHooks
