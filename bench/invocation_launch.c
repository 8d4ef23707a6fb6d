/* The stopwatch of the invocation timing: started by the host in the tool's
   place, it starts the command line behind its first argument as the host
   would, waits for it and writes the elapsed time in milliseconds to the
   file named by that first argument. Its exit code is the program's.

     invocation_launch.exe RESULTFILE PROGRAM [ARGS...]

   It opens no window, so the host stays the foreground window for the
   program it starts. */
#include <windows.h>
#include <stdio.h>

/* Behind the next argument of a command line (quoted or not) and its blanks. */
static char* SkipArgument(char* p) {
    int quoted = 0;
    while (*p == ' ' || *p == '\t') ++p;
    for (; *p != '\0'; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (!quoted && (*p == ' ' || *p == '\t')) break;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    char* args = SkipArgument(GetCommandLineA());
    char* program = SkipArgument(args);
    char result[MAX_PATH];
    size_t n = (size_t)(program - args);
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    LARGE_INTEGER frequency, start, end;
    DWORD code = 0xFFFFFFFFu;
    FILE* out;
    (void)instance;
    (void)previous;
    (void)line;
    (void)show;
    while (n > 0 && (args[n - 1] == ' ' || args[n - 1] == '\t')) --n;
    if (n == 0 || n >= sizeof result || *program == '\0') return 2;
    memcpy(result, args, n);
    result[n] = '\0';

    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(NULL, program, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 3;
    WaitForSingleObject(pi.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    out = fopen(result, "w");
    if (out) {
        fprintf(out, "%.3f\n", (double)(end.QuadPart - start.QuadPart) * 1000.0 /
                                   (double)frequency.QuadPart);
        fclose(out);
    }
    return (int)code;
}
