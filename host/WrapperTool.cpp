// A test program, started by the stand-in host in the tool's place: it
// creates the host's exchange section first, small and holding a text of its
// own, as another process might, then runs the real tool with the rest of
// its command line and ends with the tool's exit code. The tool must leave
// such a section alone.
//
//   SectionHolderTool.exe TOOL [SWITCHES...]
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host/HostContract.h"

namespace {

char* SkipArgument(char* p) {
    bool quoted = false;
    while (*p == ' ' || *p == '\t') ++p;
    for (; *p != '\0'; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (!quoted && (*p == ' ' || *p == '\t')) break;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HWND host = nullptr;
    for (int i = 0; i < 100 && !host; ++i) {
        host = FindWindowA(HostContract::kMainWindowClass, nullptr);
        if (!host) Sleep(50);
    }
    if (!host) return 3;
    char name[64];
    std::snprintf(name, sizeof name, "%s%u", HostContract::kMapPrefix,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(host)));
    const char stale[] = "STALE TEXT OF ANOTHER PROCESS";
    HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof stale, name);
    if (!section) return 4;
    if (void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) {
        std::memcpy(view, stale, sizeof stale);
        UnmapViewOfFile(view);
    }

    char* tool = SkipArgument(GetCommandLineA());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD code = 5;
    if (CreateProcessA(nullptr, tool, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(section);
    return static_cast<int>(code);
}
