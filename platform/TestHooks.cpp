#include "platform/TestHooks.h"

#include <cstring>

#include "platform/TestHookState.h"

namespace TestHooks {

namespace {
std::vector<BoxRecord> g_Boxes;
int g_FailCountdown = 0;
std::string g_CommandLine;
bool g_HasCommandLine = false;
std::string g_ExecutablePath;
bool g_HasExecutablePath = false;
}  // namespace

void Reset() {
    g_Boxes.clear();
    g_FailCountdown = 0;
    SetCommandLine(nullptr);
    SetExecutablePath(nullptr);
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

uint32_t CopyCut(const char* text, char* out, uint32_t size) {
    size_t length = std::strlen(text);
    uint32_t n = length < size - 1 ? static_cast<uint32_t>(length) : size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

}  // namespace TestHooks
