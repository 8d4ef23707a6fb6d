// The host's executable path, ini path and version.
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

#include "host/HostContract.h"
#include "host/HostLink.h"
#include "host/HostPaths.h"
#include "host/Win32Helpers.h"
#include "platform/ShiftJis.h"

namespace {

constexpr const char kFallbackExe[] = "Wrenlow.exe";
constexpr const char kFallbackIni[] = "Wrenlow.ini";
constexpr uint32_t kProcessPathBufferSize = 262;
constexpr uint32_t kUserNameBufferSize = 257;
constexpr int kFileVersionIndex = 3;

uint32_t Length(const char* s) { return static_cast<uint32_t>(std::strlen(s)); }

// A new string in `heap` joining up to three parts; null when it can't be
// allocated. Sized to fit, so no path is ever cut.
char* Join(HeapHandle heap, const char* a, const char* b, const char* c = "") {
    uint64_t total = uint64_t{Length(a)} + Length(b) + Length(c) + 1;
    if (total > 0x7FFFFFFFu) return nullptr;
    auto* out = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(total)));
    if (!out) return nullptr;
    std::strcpy(out, a);
    std::strcat(out, b);
    std::strcat(out, c);
    return out;
}

// Where the name part of a Shift_JIS path begins: behind the last "\" that is
// a character of its own. A trail byte 0x5C of a double-byte character (as in
// the katakana so, 0x83 0x5C) is no separator.
uint32_t NameOffset(const char* path) {
    uint32_t name = 0;
    for (uint32_t i = 0; path[i] != '\0';) {
        auto lead = static_cast<unsigned char>(path[i]);
        auto trail = static_cast<unsigned char>(path[i + 1]);
        if (IsShiftJisPair(lead, trail)) {
            i += 2;
            continue;
        }
        if (lead == '\\') name = i + 1;
        ++i;
    }
    return name;
}

// The process-status functions (NT family) or the tool-help functions
// (others), looked up until they were once all found.
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
using GetModuleFileNameExAFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
using CreateToolhelp32SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using Process32Fn = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32);

struct ProcessFunctions {
    bool Ready;
    bool NtFamily;
    EnumProcessModulesFn EnumProcessModules;
    GetModuleFileNameExAFn GetModuleFileNameExA;
    CreateToolhelp32SnapshotFn CreateToolhelp32Snapshot;
    Process32Fn Process32First;
    Process32Fn Process32Next;

    bool Prepare() {
        if (Ready) return true;
        OSVERSIONINFOA info;
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof info;
        if (!GetVersionExA(&info)) return false;
        NtFamily = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
        if (NtFamily) {
            HMODULE psapi = GetModuleHandleA("psapi");
            if (!psapi) psapi = LoadLibraryA("psapi");
            EnumProcessModules = LookUpFunction<EnumProcessModulesFn>(psapi, "EnumProcessModules");
            GetModuleFileNameExA =
                LookUpFunction<GetModuleFileNameExAFn>(psapi, "GetModuleFileNameExA");
            Ready = EnumProcessModules && GetModuleFileNameExA;
        } else {
            HMODULE kernel = GetModuleHandleA("kernel32");
            CreateToolhelp32Snapshot =
                LookUpFunction<CreateToolhelp32SnapshotFn>(kernel, "CreateToolhelp32Snapshot");
            Process32First = LookUpFunction<Process32Fn>(kernel, "Process32First");
            Process32Next = LookUpFunction<Process32Fn>(kernel, "Process32Next");
            Ready = CreateToolhelp32Snapshot && Process32First && Process32Next;
        }
        return Ready;
    }
};

ProcessFunctions g_Process;

}  // namespace

int GetWindowProcessImagePath(WindowHandle window, char* buffer, uint32_t size) {
    HWND hwnd = static_cast<HWND>(window);
    if (!IsWindow(hwnd) || !buffer || size == 0) return 0;
    if (!g_Process.Prepare()) return 0;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);

    if (g_Process.NtFamily) {
        ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
        if (!process.Valid()) return 0;
        HMODULE first = nullptr;
        DWORD needed = 0;
        if (!g_Process.EnumProcessModules(process.Value, &first, sizeof first, &needed)) return 0;
        DWORD n = g_Process.GetModuleFileNameExA(process.Value, first, buffer, size);
        buffer[size - 1] = '\0';
        // A name that fills the buffer may have been cut: refuse it rather
        // than hand out the path of some other file.
        if (n == 0 || n >= size - 1) {
            buffer[0] = '\0';
            return 0;
        }
        return 1;
    }

    ScopedHandle snapshot(g_Process.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return 0;
    PROCESSENTRY32 entry;
    std::memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    for (BOOL more = g_Process.Process32First(snapshot.Value, &entry); more;
         more = g_Process.Process32Next(snapshot.Value, &entry)) {
        if (entry.th32ProcessID == pid) {
            uint32_t n = static_cast<uint32_t>(strnlen(entry.szExeFile, sizeof entry.szExeFile));
            if (n >= size) return 0;
            std::memset(buffer, 0, size);
            std::memcpy(buffer, entry.szExeFile, n);
            return 1;
        }
        entry.dwSize = sizeof entry;
    }
    return 0;
}

int FileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
}

char* HostLink::ReadChildText(const char* className) {
    HWND child = FindWindowExA(static_cast<HWND>(HostWindow), nullptr, className, nullptr);
    uint32_t length = child ? WindowTextLength(child, kAnswerLimitMs) : 0;
    if (length >= 0x7FFFFFFFu) return nullptr;
    uint32_t size = length + 1;
    auto* text = static_cast<char*>(PlatformAlloc(Heap, size));
    if (!text) return nullptr;
    LRESULT copied = 0;
    if (child)
        SendWithLimit(child, WM_GETTEXT, size, reinterpret_cast<LPARAM>(text), kAnswerLimitMs,
                      &copied);
    text[size - 1] = '\0';
    return text;
}

void HostLink::ResolveExePath() {
    HWND host = static_cast<HWND>(HostWindow);
    if (FindWindowExA(host, nullptr, HostContract::kExeNameClass, nullptr)) {
        ExePath = ReadChildText(HostContract::kExeNameClass);
        // No memory for the child's text: go on from the plain name.
        if (!ExePath) ExePath = const_cast<char*>(kFallbackExe);
        return;
    }
    auto* buffer = static_cast<char*>(PlatformAlloc(Heap, kProcessPathBufferSize));
    if (!buffer) {
        ExePath = const_cast<char*>(kFallbackExe);
        return;
    }
    if (!GetWindowProcessImagePath(HostWindow, buffer, kProcessPathBufferSize))
        std::strcpy(buffer, kFallbackExe);
    ExePath = buffer;
}

// The ini path: the host's own child text, else the per-user file under
// "usr\<user>\" beside the executable, else the executable's ini beside it.
// The work strings are sized to the paths, so a long executable path gives a
// long ini path and never a cut one.
void HostLink::ResolveIniPath() {
    char* published = ReadChildText(HostContract::kIniPathClass);
    if (published && published[0] != '\0') {
        IniPath = published;
        return;
    }
    const char* exe = ExePath ? ExePath : kFallbackExe;
    char* directory = Join(Heap, exe, "");
    if (!directory) {
        IniPath = const_cast<char*>(kFallbackIni);
        return;
    }
    uint32_t nameAt = NameOffset(directory);
    const char* name = exe + nameAt;
    directory[nameAt] = '\0';

    // The name with its last four bytes replaced: "Wrenlow.exe" -> "Wrenlow.ini".
    uint32_t nameLength = Length(name);
    char* iniName = Join(Heap, name, ".ini");
    if (!iniName) {
        IniPath = const_cast<char*>(kFallbackIni);
        return;
    }
    uint32_t stem = nameLength > 4 ? nameLength - 4 : 0;
    std::strcpy(iniName + stem, ".ini");

    char* usrIni = Join(Heap, directory, "usr.ini");
    UINT perUser = usrIni ? GetPrivateProfileIntA("INI", "UserIni", 1, usrIni) : 1;
    if (perUser == 1) {
        char user[kUserNameBufferSize];
        std::memset(user, 0, sizeof user);
        DWORD userSize = sizeof user;
        if (!GetUserNameA(user, &userSize)) user[0] = '\0';
        user[sizeof user - 1] = '\0';
        if (user[0] != '\0') {
            char* userDir = Join(Heap, directory, "usr\\", user);
            char* candidate = userDir ? Join(Heap, userDir, "\\", iniName) : nullptr;
            if (candidate) {
                if (FileExists(candidate)) {
                    IniPath = candidate;
                    return;
                }
                char* marker = Join(Heap, directory, "usr.txt");
                if (marker && FileExists(marker)) {
                    IniPath = candidate;
                    return;
                }
                PlatformFree(Heap, candidate);
            }
        }
    }
    IniPath = Join(Heap, directory, iniName);
    if (!IniPath) IniPath = const_cast<char*>(kFallbackIni);
}

void HostLink::ResolveVersion() {
    VersionInfoReader reader(ExePath ? ExePath : kFallbackExe);
    const char* version = reader.QueryStandardString(kFileVersionIndex);
    HostVersion = version ? ParseFileVersion(version) : 0;
}
