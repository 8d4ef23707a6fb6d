// Wrenlow.exe, the stand-in host editor: a main window with one editor pane
// (or two), the host's private messages, optional path windows, a "tools"
// menu that starts Quorvale.exe as an external tool, and a log of every
// message that reached it from another thread. Built once per host version;
// the knobs on its command line make it behave like the hosts the tool must
// cope with.
//
// Knobs (each --name=value or --name):
//   --text=FILE          starting text, the file's bytes
//   --select=START:LEN   starting selection in bytes (the caret at its end)
//   --get-piece=N        most bytes one WM_GETTEXT copies
//   --put-piece=N        most bytes one EM_REPLACESEL takes
//   --refuse-map=selection|all   refuse HM_GETTEXTMAP for the selection,
//                        or refuse every section exchange
//   --short-map=N        write at most N bytes of text into the section
//   --long-map=N         at the first HM_GETTEXTMAP the text grows by N bytes
//                        "x" (at the end, or at the end of the selection,
//                        which grows with it) before it is written: the
//                        section then holds N bytes more than the tool measured
//   --under-report=N     the pane's WM_GETTEXTLENGTH answers N bytes short
//   --take-limit=N       the pane stops taking text once it holds N bytes
//                        (EM_REPLACESEL and HM_SETTEXTMAP alike)
//   --ignore-clear       WM_CLEAR deletes nothing
//   --refuse-undo        EM_UNDO undoes nothing
//   --write-ignored      EM_REPLACESEL and HM_SETTEXTMAP are answered as taken
//                        but leave the text as it is
//   --write-no-undo      EM_REPLACESEL and HM_SETTEXTMAP change the text but
//                        leave no undo step
//   --hang-on=NAME[:N]   the host stops answering at the Nth (default first)
//                        message NAME (WM_GETTEXT, HM_SETTEXTMAP, ...) from
//                        another process: it waits --hang-ms and leaves that
//                        message and every later one from outside undone,
//                        answered 0
//   --hang-ms=MS         how long the host waits there (default 12000)
//   --selstate=N         answer HM_GETSELSTATE with N
//   --pane-delay=MS      create the editor pane MS ms after the main window
//   --second-pane        a second editor pane after the first
//   --front-window       put a top-level window of class "oniwnd0" in front
//   --exe-name=TEXT | --no-exe-name      the executable path window
//   --ini-path=TEXT | --no-ini-path      the ini path window
//                        (both default to the real paths)
//   --tool=PATH          the program the tools menu starts (default:
//                        Quorvale.exe beside this program)
//   --run=FILE           once up and in front, start the command line held in
//                        FILE as an external tool, wait for it, show its exit code
//   --close-after-run    close the host when that tool has ended
//   --out=DIR            write host.log while running; text, text2 and state
//                        when closing
// An unknown knob is logged as "bad-knob" and ends the host with exit code 2
// before any window exists.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/HostContract.h"
#include "testhost/EditorPane.h"
#include "testhost/TestOutput.h"

#ifndef WRENLOW_VERSION
#error "WRENLOW_VERSION (the packed host version) must be defined"
#endif

namespace {

constexpr uint32_t kHostVersion = WRENLOW_VERSION;
constexpr UINT kToolDone = WM_APP + 1;   // wParam: the tool's exit code
constexpr UINT kStartRun = WM_APP + 2;
constexpr UINT kPaneTimer = 1;
constexpr int kStatusHeight = 20;
constexpr UINT kMenuFirst = 100;

struct Knobs {
    std::string TextFile;
    uint32_t SelStart = 0;
    uint32_t SelLength = 0;
    PaneSettings Pane;
    bool RefuseSelectionMap = false;
    bool RefuseAllMaps = false;
    long ShortMap = -1;
    uint32_t LongMap = 0;
    std::string HangOn;
    uint32_t HangAt = 1;
    uint32_t HangMs = 12000;
    bool ForceSelState = false;
    long SelState = 0;
    unsigned PaneDelay = 0;
    bool SecondPane = false;
    bool FrontWindow = false;
    bool HasExeName = true;
    bool ExeNameGiven = false;
    std::string ExeName;
    bool HasIniPath = true;
    bool IniPathGiven = false;
    std::string IniPath;
    std::string Tool;
    std::string RunFile;
    bool CloseAfterRun = false;
    std::string OutDir;
};

Knobs g_Knobs;
HINSTANCE g_Instance;
HWND g_Main, g_Pane, g_Pane2, g_ExeName, g_IniPath, g_Status, g_Front;
HANDLE g_Log = INVALID_HANDLE_VALUE;
unsigned g_LogSeq = 0;
std::string g_StartText;
bool g_Grown = false;  // the --long-map growth has happened
uint32_t g_HangSeen = 0;  // messages named by --hang-on seen so far
bool g_Hung = false;      // the host has stopped answering
HANDLE g_ToolProcess = nullptr;
bool g_HasToolExit = false;
long g_ToolExit = 0;
DWORD g_ToolStarted = 0;  // tick count at the tool's start
DWORD g_ToolMs = 0;       // how long the tool ran

// The tools menu: label and switches.
struct ToolEntry {
    const char* Label;
    const char* Switches;
};
constexpr ToolEntry kToolEntries[] = {
    {"Quorvale /M:U  (upper case)", "/M:U"},
    {"Quorvale /M:L  (lower case)", "/M:L"},
    {"Quorvale /M:C  (word caps)", "/M:C"},
    {"Quorvale /M:S  (sentence caps)", "/M:S"},
    {"Quorvale /D  (settings)", "/D"},
};

std::string ModuleDir() {
    char path[MAX_PATH + 1] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    size_t slash = p.find_last_of('\\');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string ModulePath() {
    char path[MAX_PATH + 1] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

bool ReadWholeFile(const std::string& path, std::string* out) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    out->clear();
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (out->size() + got > kLargestPaneText) {
            ok = false;
            break;
        }
        out->append(buffer, got);
    }
    CloseHandle(f);
    return ok;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(f);
}

std::string OutPath(const char* name) { return PathIn(g_Knobs.OutDir, name); }

void LogLine(const std::string& line) { WriteRecord(g_Log, line); }

const char* MessageName(UINT message, char* buffer, size_t size) {
    switch (message) {
    case WM_GETTEXTLENGTH: return "WM_GETTEXTLENGTH";
    case WM_GETTEXT: return "WM_GETTEXT";
    case WM_SETTEXT: return "WM_SETTEXT";
    case EM_GETSEL: return "EM_GETSEL";
    case EM_SETSEL: return "EM_SETSEL";
    case WM_CLEAR: return "WM_CLEAR";
    case WM_CUT: return "WM_CUT";
    case EM_REPLACESEL: return "EM_REPLACESEL";
    case EM_UNDO: return "EM_UNDO";
    case WM_UNDO: return "WM_UNDO";
    case EM_CANUNDO: return "EM_CANUNDO";
    case EM_EMPTYUNDOBUFFER: return "EM_EMPTYUNDOBUFFER";
    case EM_GETMODIFY: return "EM_GETMODIFY";
    case HostContract::HM_GETACTIVEEDITOR: return "HM_GETACTIVEEDITOR";
    case HostContract::HM_GETSELSTATE: return "HM_GETSELSTATE";
    case HostContract::HM_GETTEXTMAP: return "HM_GETTEXTMAP";
    case HostContract::HM_SETTEXTMAP: return "HM_SETTEXTMAP";
    default:
        std::snprintf(buffer, size, "0x%04X", message);
        return buffer;
    }
}

const char* WindowName(HWND window) {
    if (window == g_Main) return "main";
    if (window == g_Pane) return "pane";
    if (window == g_Pane2) return "pane2";
    if (window == g_ExeName) return "exename";
    if (window == g_IniPath) return "inipath";
    return "other";
}

}  // namespace

bool HostHangs(UINT message) {
    if (g_Hung) return true;
    if (g_Knobs.HangOn.empty()) return false;
    char buffer[16];
    if (g_Knobs.HangOn != MessageName(message, buffer, sizeof buffer)) return false;
    if (++g_HangSeen < g_Knobs.HangAt) return false;
    g_Hung = true;
    LogLine("hang\t" + g_Knobs.HangOn);
    Sleep(g_Knobs.HangMs);
    return true;
}

void HostLogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result,
                    const char* detail) {
    char name[16];
    char line[400];
    std::snprintf(line, sizeof line, "msg\t%u\t%s\t%s\t%lu\t%ld\t%ld\t%s", ++g_LogSeq,
                  WindowName(window), MessageName(message, name, sizeof name),
                  static_cast<unsigned long>(wParam), static_cast<long>(lParam),
                  static_cast<long>(result), detail ? detail : "");
    LogLine(line);
}

namespace {

// The section of this exchange, opened by its name; null when it is not there.
struct SectionView {
    HANDLE Mapping = nullptr;
    char* Base = nullptr;
    uint32_t Size = 0;  // bytes of the view that may be touched
    SectionView(const SectionView&) = delete;
    SectionView& operator=(const SectionView&) = delete;
    explicit SectionView(bool write) {
        char name[HostContract::kMapNameSize];
        HostContract::FormatMapName(name, g_Main);
        DWORD access = write ? FILE_MAP_WRITE : FILE_MAP_READ;
        Mapping = OpenFileMappingA(access, FALSE, name);
        if (!Mapping) return;
        Base = static_cast<char*>(MapViewOfFile(Mapping, access, 0, 0, 0));
        if (!Base) return;
        // The creator's size is not told; the view's region is what exists.
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(Base, &info, sizeof info) == sizeof info && info.RegionSize < 0x7FFFFFFF)
            Size = static_cast<uint32_t>(info.RegionSize);
    }
    ~SectionView() {
        if (Base) UnmapViewOfFile(Base);
        if (Mapping) CloseHandle(Mapping);
    }
};

LRESULT GetTextMap(WPARAM wParam, char* detail, size_t detailSize) {
    bool selection = wParam == 1;
    if (g_Knobs.RefuseAllMaps || (selection && g_Knobs.RefuseSelectionMap)) {
        std::snprintf(detail, detailSize, "refused");
        return 0;
    }
    const std::string* text = PaneText(g_Pane);
    if (!text) {
        std::snprintf(detail, detailSize, "no pane");
        return 0;
    }
    uint32_t start = 0, length = static_cast<uint32_t>(text->size());
    if (selection) PaneSelection(g_Pane, &start, &length);
    if (g_Knobs.LongMap > 0 && !g_Grown) {
        // The text grows while the tool waits for its answer, as if typed.
        g_Grown = true;
        std::string grown = text->substr(start, length) + std::string(g_Knobs.LongMap, 'x');
        PaneReplace(g_Pane, !selection, grown, true);
        if (selection) PaneSelection(g_Pane, &start, &length);
        else length = static_cast<uint32_t>(text->size());
    }
    if (g_Knobs.ShortMap >= 0 && static_cast<uint32_t>(g_Knobs.ShortMap) < length)
        length = static_cast<uint32_t>(g_Knobs.ShortMap);
    SectionView view(true);
    if (!view.Base || view.Size == 0) {
        std::snprintf(detail, detailSize, "no section");
        return 0;
    }
    // A text that does not fit with its NUL is refused rather than cut, so
    // that the tool never works on part of it believing it is the whole.
    if (length > view.Size - 1) {
        std::snprintf(detail, detailSize, "too small view=%u need=%u", view.Size, length + 1);
        return 0;
    }
    std::memcpy(view.Base, text->data() + start, length);
    view.Base[length] = '\0';
    std::snprintf(detail, detailSize, "wrote=%u view=%u", length, view.Size);
    return 1;
}

LRESULT SetTextMap(WPARAM wParam, LPARAM lParam, char* detail, size_t detailSize) {
    if (g_Knobs.RefuseAllMaps) {
        std::snprintf(detail, detailSize, "refused");
        return 0;
    }
    if (!PaneText(g_Pane)) {
        std::snprintf(detail, detailSize, "no pane");
        return 0;
    }
    SectionView view(false);
    if (!view.Base || view.Size == 0) {
        std::snprintf(detail, detailSize, "no section");
        return 0;
    }
    // lParam comes from another process: it must name bytes inside the view.
    if (lParam < 0 || static_cast<uint32_t>(lParam) > view.Size ||
        static_cast<uint32_t>(lParam) > kLargestPaneText) {
        std::snprintf(detail, detailSize, "bad length view=%u", view.Size);
        return 0;
    }
    uint32_t n = static_cast<uint32_t>(lParam);
    // The text is a string: it ends at a NUL within the n bytes.
    const void* nul = std::memchr(view.Base, 0, n);
    if (nul) n = static_cast<uint32_t>(static_cast<const char*>(nul) - view.Base);
    if (g_Knobs.Pane.WriteIgnored) {
        std::snprintf(detail, detailSize, "ignored=%u view=%u", n, view.Size);
        return 1;
    }
    uint32_t depth = PaneUndoDepth(g_Pane);
    PaneReplace(g_Pane, wParam != 1, std::string(view.Base, n), true);
    if (g_Knobs.Pane.WriteNoUndo && PaneUndoDepth(g_Pane) > depth) PaneForgetLastEdit(g_Pane);
    std::snprintf(detail, detailSize, "took=%u view=%u", n, view.Size);
    return 1;
}

void SetStatus(const std::string& text) {
    if (g_Status) SetWindowTextA(g_Status, text.c_str());
}

void Layout() {
    RECT rc;
    GetClientRect(g_Main, &rc);
    int height = rc.bottom - kStatusHeight;
    if (height < 0) height = 0;
    if (g_Pane2) {
        if (g_Pane) MoveWindow(g_Pane, 0, 0, rc.right, height / 2, TRUE);
        MoveWindow(g_Pane2, 0, height / 2, rc.right, height - height / 2, TRUE);
    } else if (g_Pane) {
        MoveWindow(g_Pane, 0, 0, rc.right, height, TRUE);
    }
    if (g_Status) MoveWindow(g_Status, 0, height, rc.right, kStatusHeight, TRUE);
}

HWND CreatePane() {
    return CreateWindowExA(WS_EX_CLIENTEDGE, HostContract::kEditorClass, "",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, g_Main, nullptr,
                           g_Instance, nullptr);
}

void CreatePanes() {
    g_Pane = CreatePane();
    uint32_t start = g_Knobs.SelStart, length = g_Knobs.SelLength;
    PaneSetInitialText(g_Pane, g_StartText, start, start + length);
    if (g_Knobs.SecondPane) {
        g_Pane2 = CreatePane();
        PaneSetInitialText(g_Pane2, g_StartText, start, start + length);
    }
    Layout();
    SetFocus(g_Pane);
}

struct ToolWait {
    HANDLE Process;
    HWND Main;
};

DWORD WINAPI WaitForTool(void* parameter) {
    ToolWait* wait = static_cast<ToolWait*>(parameter);
    WaitForSingleObject(wait->Process, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(wait->Process, &code)) code = 0xFFFFFFFFu;
    PostMessageA(wait->Main, kToolDone, code, static_cast<LPARAM>(GetTickCount()));
    delete wait;
    return 0;
}

// Starts a command line as an external tool: a process of its own, while the
// main window is in front; its end is reported by kToolDone.
void StartTool(const std::string& commandLine) {
    if (g_ToolProcess) return;  // one tool at a time
    std::string line = commandLine;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        char status[64];
        std::snprintf(status, sizeof status, "tool-failed\t%lu",
                      static_cast<unsigned long>(GetLastError()));
        LogLine(status);
        SetStatus("Quorvale: could not be started");
        g_HasToolExit = true;
        g_ToolExit = -1;
        if (g_Knobs.CloseAfterRun) PostMessageA(g_Main, WM_CLOSE, 0, 0);
        return;
    }
    CloseHandle(pi.hThread);
    g_ToolProcess = pi.hProcess;
    g_ToolStarted = GetTickCount();
    char text[64];
    std::snprintf(text, sizeof text, "tool-start\t%lu", static_cast<unsigned long>(pi.dwProcessId));
    LogLine(text);
    if (!g_Knobs.OutDir.empty()) {
        std::snprintf(text, sizeof text, "%lu\n", static_cast<unsigned long>(pi.dwProcessId));
        WriteWholeFile(OutPath("toolpid"), text);
    }
    HANDLE mine = nullptr;
    DuplicateHandle(GetCurrentProcess(), pi.hProcess, GetCurrentProcess(), &mine, SYNCHRONIZE |
                    PROCESS_QUERY_INFORMATION, FALSE, 0);
    HANDLE thread = CreateThread(nullptr, 0, WaitForTool, new ToolWait{mine, g_Main}, 0, nullptr);
    if (thread) CloseHandle(thread);
    SetStatus("Quorvale: running");
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void WriteFinalState() {
    if (g_Knobs.OutDir.empty()) return;
    const std::string* text = g_Pane ? PaneText(g_Pane) : nullptr;
    WriteWholeFile(OutPath("text"), text ? *text : std::string());
    if (g_Pane2 && PaneText(g_Pane2)) WriteWholeFile(OutPath("text2"), *PaneText(g_Pane2));
    uint32_t start = 0, length = 0;
    if (g_Pane) PaneSelection(g_Pane, &start, &length);
    char state[200];
    int n = std::snprintf(state, sizeof state, "pane %d\nselection %u %u\nundo %u\n",
                          g_Pane ? 1 : 0, start, length, g_Pane ? PaneUndoDepth(g_Pane) : 0);
    std::string all(state, n > 0 ? static_cast<size_t>(n) : 0);
    if (g_HasToolExit) {
        std::snprintf(state, sizeof state, "tool-exit %ld\ntool-ms %lu\n", g_ToolExit,
                      static_cast<unsigned long>(g_ToolMs));
        all += state;
    }
    WriteWholeFile(OutPath("state"), all);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER && message < 0xC000 && message != kToolDone && message != kStartRun) {
        if (InSendMessageEx(nullptr) != ISMEX_NOSEND && HostHangs(message)) return 0;
        char detail[160] = "";
        LRESULT result = 0;
        bool answered = true;
        switch (message) {
        case HostContract::HM_GETSELSTATE:
            if (kHostVersion < HostContract::kVersionSelState) {
                answered = false;
                break;
            }
            if (g_Knobs.ForceSelState) {
                result = g_Knobs.SelState;
            } else {
                uint32_t start = 0, length = 0;
                if (g_Pane) PaneSelection(g_Pane, &start, &length);
                result = length ? 0 : -1;
            }
            break;
        case HostContract::HM_GETTEXTMAP:
            if (kHostVersion < HostContract::kVersionTextMap) {
                answered = false;
                break;
            }
            result = GetTextMap(wParam, detail, sizeof detail);
            break;
        case HostContract::HM_SETTEXTMAP:
            if (kHostVersion < HostContract::kVersionTextMap) {
                answered = false;
                break;
            }
            result = SetTextMap(wParam, lParam, detail, sizeof detail);
            break;
        case HostContract::HM_GETACTIVEEDITOR:
            result = reinterpret_cast<LRESULT>(g_Pane);
            break;
        default:
            answered = false;
        }
        if (!answered) {
            result = DefWindowProcA(window, message, wParam, lParam);
            std::snprintf(detail, sizeof detail, "unanswered");
        }
        if (InSendMessageEx(nullptr) != ISMEX_NOSEND)
            HostLogMessage(window, message, wParam, lParam, result, detail);
        return result;
    }

    switch (message) {
    case WM_CREATE: {
        HMENU bar = CreateMenu();
        HMENU tools = CreatePopupMenu();
        for (UINT i = 0; i < sizeof kToolEntries / sizeof kToolEntries[0]; ++i)
            AppendMenuA(tools, MF_STRING, kMenuFirst + i, kToolEntries[i].Label);
        // ツール
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "\x83\x63\x81\x5B\x83\x8B");
        SetMenu(window, bar);
        return 0;
    }
    case WM_SIZE:
        Layout();
        return 0;
    case WM_SETFOCUS:
        if (g_Pane) SetFocus(g_Pane);
        return 0;
    case WM_TIMER:
        if (wParam == kPaneTimer) {
            KillTimer(window, kPaneTimer);
            if (!g_Pane) CreatePanes();
        }
        return 0;
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        if (id >= kMenuFirst && id < kMenuFirst + sizeof kToolEntries / sizeof kToolEntries[0]) {
            std::string tool = g_Knobs.Tool.empty() ? ModuleDir() + "Quorvale.exe" : g_Knobs.Tool;
            StartTool(Quoted(tool) + " " + kToolEntries[id - kMenuFirst].Switches);
        }
        return 0;
    }
    case kStartRun: {
        std::string line;
        if (!ReadWholeFile(g_Knobs.RunFile, &line)) {
            LogLine("tool-failed\tno command line");
            g_HasToolExit = true;
            g_ToolExit = -1;
            if (g_Knobs.CloseAfterRun) PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        StartTool(line);
        return 0;
    }
    case kToolDone: {
        if (g_ToolProcess) CloseHandle(g_ToolProcess);
        g_ToolProcess = nullptr;
        g_HasToolExit = true;
        g_ToolExit = static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(wParam)));
        g_ToolMs = static_cast<DWORD>(lParam) - g_ToolStarted;
        char text[64];
        std::snprintf(text, sizeof text, "tool-exit\t%ld", g_ToolExit);
        LogLine(text);
        std::snprintf(text, sizeof text, "Quorvale: exit code %ld", g_ToolExit);
        SetStatus(text);
        if (g_Knobs.CloseAfterRun) PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    case WM_DESTROY:
        WriteFinalState();
        LogLine("closed");
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The path windows answer their texts through the default handling; what
// reaches them from outside is logged like the pane's messages.
LRESULT CALLBACK PathProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = DefWindowProcA(window, message, wParam, lParam);
    if ((message == WM_GETTEXT || message == WM_GETTEXTLENGTH) &&
        InSendMessageEx(nullptr) != ISMEX_NOSEND)
        HostLogMessage(window, message, wParam, lParam, result, "");
    return result;
}

LRESULT CALLBACK FrontProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

bool Register(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = g_Instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

bool StartsWith(const char* arg, const char* prefix, const char** value) {
    size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) return false;
    *value = arg + n;
    return true;
}

std::string g_BadKnob;  // the first knob not understood

uint32_t Number(const char* text) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    return v > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

void ParseKnobs(int argc, char** argv) {
    Knobs& k = g_Knobs;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = nullptr;
        if (StartsWith(a, "--text=", &v)) k.TextFile = v;
        else if (StartsWith(a, "--select=", &v)) {
            k.SelStart = Number(v);
            const char* colon = std::strchr(v, ':');
            k.SelLength = colon ? Number(colon + 1) : 0;
        } else if (StartsWith(a, "--get-piece=", &v)) k.Pane.GetPiece = Number(v);
        else if (StartsWith(a, "--put-piece=", &v)) k.Pane.PutPiece = Number(v);
        else if (StartsWith(a, "--refuse-map=", &v)) {
            if (std::strcmp(v, "all") == 0) k.RefuseAllMaps = true;
            else k.RefuseSelectionMap = true;
        } else if (StartsWith(a, "--short-map=", &v)) k.ShortMap = static_cast<long>(Number(v));
        else if (StartsWith(a, "--selstate=", &v)) {
            k.ForceSelState = true;
            k.SelState = std::strtol(v, nullptr, 10);
        } else if (StartsWith(a, "--pane-delay=", &v)) k.PaneDelay = Number(v);
        else if (std::strcmp(a, "--second-pane") == 0) k.SecondPane = true;
        else if (std::strcmp(a, "--front-window") == 0) k.FrontWindow = true;
        else if (StartsWith(a, "--exe-name=", &v)) {
            k.ExeNameGiven = true;
            k.ExeName = v;
        } else if (std::strcmp(a, "--no-exe-name") == 0) k.HasExeName = false;
        else if (StartsWith(a, "--ini-path=", &v)) {
            k.IniPathGiven = true;
            k.IniPath = v;
        } else if (std::strcmp(a, "--no-ini-path") == 0) k.HasIniPath = false;
        else if (StartsWith(a, "--tool=", &v)) k.Tool = v;
        else if (StartsWith(a, "--run=", &v)) k.RunFile = v;
        else if (std::strcmp(a, "--close-after-run") == 0) k.CloseAfterRun = true;
        else if (StartsWith(a, "--out=", &v)) k.OutDir = v;
        else if (StartsWith(a, "--long-map=", &v)) k.LongMap = Number(v);
        else if (StartsWith(a, "--under-report=", &v)) k.Pane.UnderReport = Number(v);
        else if (StartsWith(a, "--take-limit=", &v)) k.Pane.TakeLimit = Number(v);
        else if (std::strcmp(a, "--ignore-clear") == 0) k.Pane.IgnoreClear = true;
        else if (std::strcmp(a, "--refuse-undo") == 0) k.Pane.RefuseUndo = true;
        else if (std::strcmp(a, "--write-ignored") == 0) k.Pane.WriteIgnored = true;
        else if (std::strcmp(a, "--write-no-undo") == 0) k.Pane.WriteNoUndo = true;
        else if (StartsWith(a, "--hang-on=", &v)) {
            k.HangOn = v;
            const char* colon = std::strchr(v, ':');
            if (colon) {
                k.HangOn.resize(static_cast<size_t>(colon - v));
                k.HangAt = Number(colon + 1);
            }
        } else if (StartsWith(a, "--hang-ms=", &v)) k.HangMs = Number(v);
        else if (g_BadKnob.empty()) g_BadKnob = a;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    g_Instance = instance;
    ParseKnobs(__argc, __argv);
    if (!g_Knobs.OutDir.empty()) {
        CreateDirectoryA(g_Knobs.OutDir.c_str(), nullptr);
        g_Log = CreateFileA(OutPath("host.log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
    }
    char version[64];
    std::snprintf(version, sizeof version, "version\t0x%08X", kHostVersion);
    LogLine(version);
    if (!g_BadKnob.empty()) {
        LogLine("bad-knob\t" + g_BadKnob);
        if (g_Log != INVALID_HANDLE_VALUE) CloseHandle(g_Log);
        return 2;
    }
    if (!g_Knobs.TextFile.empty() && !ReadWholeFile(g_Knobs.TextFile, &g_StartText))
        LogLine("text-unreadable");

    if (!RegisterEditorPane(instance, g_Knobs.Pane) ||
        !Register(HostContract::kMainWindowClass, MainProc) ||
        !Register(HostContract::kExeNameClass, PathProc) ||
        !Register(HostContract::kIniPathClass, PathProc) ||
        !Register(HostContract::kFrontWindowClass, FrontProc))
        return 1;

    char title[64];
    std::snprintf(title, sizeof title, "Wrenlow %u.%u.%u.%u", kHostVersion >> 24,
                  (kHostVersion >> 16) & 0xFF, (kHostVersion >> 8) & 0xFF, kHostVersion & 0xFF);
    g_Main = CreateWindowExA(0, HostContract::kMainWindowClass, title, WS_OVERLAPPEDWINDOW,
                             40, 40, 720, 480, nullptr, nullptr, instance, nullptr);
    if (!g_Main) return 1;
    g_Status = CreateWindowExA(0, "STATIC", title, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 10, 10,
                               g_Main, nullptr, instance, nullptr);
    if (g_Knobs.PaneDelay > 0)
        SetTimer(g_Main, kPaneTimer, g_Knobs.PaneDelay, nullptr);
    else
        CreatePanes();
    if (g_Knobs.HasExeName) {
        std::string text = g_Knobs.ExeNameGiven ? g_Knobs.ExeName : ModulePath();
        g_ExeName = CreateWindowExA(0, HostContract::kExeNameClass, text.c_str(), WS_CHILD, 0, 0,
                                    0, 0, g_Main, nullptr, instance, nullptr);
    }
    if (g_Knobs.HasIniPath) {
        std::string text = g_Knobs.IniPathGiven ? g_Knobs.IniPath : ModuleDir() + "Wrenlow.ini";
        g_IniPath = CreateWindowExA(0, HostContract::kIniPathClass, text.c_str(), WS_CHILD, 0, 0,
                                    0, 0, g_Main, nullptr, instance, nullptr);
    }
    Layout();
    ShowWindow(g_Main, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(g_Main);
    SetForegroundWindow(g_Main);
    if (g_Knobs.FrontWindow) {
        g_Front = CreateWindowExA(0, HostContract::kFrontWindowClass, "front",
                                  WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 200, 80, nullptr,
                                  nullptr, instance, nullptr);
        if (g_Front) SetForegroundWindow(g_Front);
    }
    if (!g_Knobs.RunFile.empty()) PostMessageA(g_Main, kStartRun, 0, 0);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (g_Log != INVALID_HANDLE_VALUE) CloseHandle(g_Log);
    return 0;
}
