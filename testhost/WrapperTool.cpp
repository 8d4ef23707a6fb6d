// A test program, started by the stand-in host in the tool's place. It runs
// the real tool with the rest of its command line, the way the host would,
// and ends with the tool's exit code. It opens no window, so the host stays
// in front for the tool.
//
//   WrapperTool.exe [--hold-section] [--elapsed=FILE] TOOL [SWITCHES...]
//
//   --hold-section   first create the host's exchange section, small and
//                    holding a text of its own, as another process might;
//                    the tool must leave such a section alone
//   --elapsed=FILE   write the tool's run time in milliseconds to FILE
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host/HostContract.h"

namespace {

char* SkipBlanks(char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The end of the argument at p (quoted or not).
char* ArgumentEnd(char* p) {
    bool quoted = false;
    for (; *p != '\0'; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (!quoted && (*p == ' ' || *p == '\t')) break;
    }
    return p;
}

HANDLE HoldSection() {
    HWND host = nullptr;
    for (int i = 0; i < 100 && !host; ++i) {
        host = FindWindowA(HostContract::kMainWindowClass, nullptr);
        if (!host) Sleep(50);
    }
    if (!host) return nullptr;
    char name[HostContract::kMapNameSize];
    HostContract::FormatMapName(name, host);
    const char stale[] = "STALE TEXT OF ANOTHER PROCESS";
    HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof stale, name);
    if (!section) return nullptr;
    if (void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) {
        std::memcpy(view, stale, sizeof stale);
        UnmapViewOfFile(view);
    }
    return section;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char* p = SkipBlanks(ArgumentEnd(SkipBlanks(GetCommandLineA())));
    bool hold = false;
    char elapsedFile[MAX_PATH] = "";
    while (std::strncmp(p, "--", 2) == 0) {
        char* end = ArgumentEnd(p);
        size_t n = static_cast<size_t>(end - p);
        if (n == 14 && std::strncmp(p, "--hold-section", n) == 0) {
            hold = true;
        } else if (n > 10 && std::strncmp(p, "--elapsed=", 10) == 0 && n - 10 < sizeof elapsedFile) {
            std::memcpy(elapsedFile, p + 10, n - 10);
            elapsedFile[n - 10] = '\0';
        } else {
            return 2;
        }
        p = SkipBlanks(end);
    }
    if (*p == '\0') return 2;

    HANDLE section = nullptr;
    if (hold && !(section = HoldSection())) return 3;

    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD code = 4;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (CreateProcessA(nullptr, p, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    QueryPerformanceCounter(&end);
    if (section) CloseHandle(section);
    if (elapsedFile[0] != '\0') {
        if (FILE* out = std::fopen(elapsedFile, "w")) {
            std::fprintf(out, "%.3f\n", static_cast<double>(end.QuadPart - start.QuadPart) *
                                            1000.0 / static_cast<double>(frequency.QuadPart));
            std::fclose(out);
        }
    }
    return static_cast<int>(code);
}
