// The state behind the test hooks, compiled two ways. With
// QUORVALE_TEST_HOOKS (the unit tests' and the fuzzers' build of the layer)
// it holds the hooks of TestHooks.h. Without it (the portable layer of the
// shipped native programs: the filter, the bench) it gives the portable
// layer its real behaviour and defines none of TestHooks.h, so a product
// program that calls a hook does not link.
#include "platform/TestHookState.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#ifdef QUORVALE_TEST_HOOKS

#include "platform/TestHooks.h"

namespace TestHooks {

namespace {
std::vector<BoxRecord> g_Boxes;
int g_FailCountdown = 0;
std::string g_CommandLine;
bool g_HasCommandLine = false;
std::string g_ExecutablePath;
bool g_HasExecutablePath = false;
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

const std::string* FileOverride(const char* path) {
    if (!path) return nullptr;
    for (const HeldFile& file : g_Files)
        if (file.Path == path) return &file.Bytes;
    return nullptr;
}

bool AllocationFailsNow() {
    if (g_FailCountdown <= 0) return false;
    return --g_FailCountdown == 0;
}

void RecordBox(void* owner, const char* text, const char* caption, unsigned style) {
    g_Boxes.push_back({owner, text ? text : "", caption ? caption : "", style});
}

const char* CommandLineOverride() { return g_HasCommandLine ? g_CommandLine.c_str() : nullptr; }

const char* ExecutablePathOverride() {
    return g_HasExecutablePath ? g_ExecutablePath.c_str() : nullptr;
}

}  // namespace TestHooks

#else

namespace TestHooks {

bool AllocationFailsNow() { return false; }

// A program without a message sink has no display to show a box on: the
// box goes to stderr.
void RecordBox(void*, const char* text, const char* caption, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

const char* CommandLineOverride() { return nullptr; }
const char* ExecutablePathOverride() { return nullptr; }
const std::string* FileOverride(const char*) { return nullptr; }

}  // namespace TestHooks

#endif

namespace TestHooks {

uint32_t CopyCut(const char* text, char* out, uint32_t size) {
    size_t length = std::strlen(text);
    uint32_t n = length < size - 1 ? static_cast<uint32_t>(length) : size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

}  // namespace TestHooks
