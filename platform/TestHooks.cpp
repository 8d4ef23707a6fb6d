// The hooks' state: linked into the test build of the platform layer only
// (qv_platform_testable), whose sources are compiled with QUORVALE_TEST_HOOKS.
#include "platform/TestHooks.h"

#include <cstddef>

#include "platform/TestHookState.h"

namespace TestHooks {

namespace {
std::vector<BoxRecord> g_Boxes;
// Calls left up to and including the one that fails; zero or below means no failure is pending.
int g_FailCountdown = 0;
std::string g_CommandLine;
// Kept apart from the text so that an empty command line still counts as a replacement.
bool g_HasCommandLine = false;
std::string g_ExecutablePath;
bool g_HasExecutablePath = false;
// SetFile looks a path up before adding it, so each path has one entry at most.
struct HeldFile {
    std::string Path;
    std::string Bytes;
};
std::vector<HeldFile> g_Files;
}  // namespace

void Reset() {
    g_Boxes.clear();
    g_FailCountdown = 0;
    SetCommandLine(nullptr);
    SetExecutablePath(nullptr);
    g_Files.clear();
}

const std::vector<BoxRecord>& Boxes() { return g_Boxes; }

bool FailAllocation(int n) {
    g_FailCountdown = n;
    return true;
}

void SetCommandLine(const char* line) {
    g_HasCommandLine = line != nullptr;
    g_CommandLine = line ? line : "";
}

void SetExecutablePath(const char* path) {
    g_HasExecutablePath = path != nullptr;
    g_ExecutablePath = path ? path : "";
}

bool SetFile(const char* path, const std::string* bytes) {
#if defined(_WIN32)
    (void)path;
    (void)bytes;
    return false;
#else
    if (!path) return true;
    for (size_t i = 0; i < g_Files.size(); ++i) {
        if (g_Files[i].Path != path) continue;
        if (bytes) g_Files[i].Bytes = *bytes;
        else g_Files.erase(g_Files.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    if (bytes) g_Files.push_back({path, *bytes});
    return true;
#endif
}

// Paths match byte for byte, with no folding of case or separators. The pointer leads into
// g_Files, so a later SetFile or Reset can invalidate it.
const std::string* FileOverride(const char* path) {
    if (!path) return nullptr;
    for (const HeldFile& file : g_Files)
        if (file.Path == path) return &file.Bytes;
    return nullptr;
}

bool AllocationFailsNow() {
    if (g_FailCountdown <= 0) return false;
    // Fires once: from 3, two calls give false, the third reaches 0 and gives true, and the guard
    // above then keeps it off.
    return --g_FailCountdown == 0;
}

void RecordBox(void* owner, const char* text, const char* caption, unsigned style) {
    // A null must become "" here, since a std::string cannot be built from a null pointer.
    g_Boxes.push_back({owner, text ? text : "", caption ? caption : "", style});
}

const char* CommandLineOverride() { return g_HasCommandLine ? g_CommandLine.c_str() : nullptr; }

const char* ExecutablePathOverride() {
    return g_HasExecutablePath ? g_ExecutablePath.c_str() : nullptr;
}

}  // namespace TestHooks
