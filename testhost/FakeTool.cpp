// FakeTool.exe: a stand-in for the tool that drives the host from another
// process the way the tool does, one command per argument, and writes what
// each command got back. It serves the host's own tests and the trials of
// HostRun and run-in-host before (and beside) the real tool.
//
// Commands, fields separated by ':' (texts as hexadecimal bytes):
//   out:PATH                 write the results to PATH (one line per command)
//   @PATH                    run the commands in PATH, one per line
//   find                     find the host as the tool does: the foreground
//                            window (or "oniwnd0" in front), then its pane
//   send:WIN:MSG:WP:LP       any message; WIN main|pane|pane2|exename|inipath,
//                            MSG a name (WM_CLEAR, EM_UNDO, HM_...) or number
//   gettext:SIZE[:WIN]       WM_GETTEXT into a buffer of SIZE bytes
//   getsel                   EM_GETSEL with both out-values and the packed answer
//   setsel:START:END         EM_SETSEL
//   replace:HEX              EM_REPLACESEL with the bytes
//   settext:HEX              WM_SETTEXT with the bytes
//   mapget:WP[:SIZE]         HM_GETTEXTMAP through a section of SIZE bytes
//                            (default: the measured length + 257, measured as
//                            the tool does: the selection by EM_GETSEL, the
//                            whole text by a Unicode WM_GETTEXTLENGTH)
//   mapset:WP:HEX[:LP[:SIZE]]  HM_SETTEXTMAP of the bytes (LP default: their
//                            length; SIZE default: length + 257)
//   box:error|info:host|none:HEX   a message box with caption "Quorvale"
//   dialog[:nomode]          the settings dialog; ok or cancel is written
//   upper                    the whole text read, its ASCII letters made upper
//                            case and written back with EM_REPLACESEL
//   length[:WIN]             WM_GETTEXTLENGTH sent as a Unicode message, which
//                            Wine hands to the window as it is (an ANSI send
//                            across processes makes Wine also send WM_GETTEXT
//                            and answer with what that copied)
//   foreground               the class of the foreground window
//   handles                  the handles of main, pane, pane2, exename, inipath
//   fileversion              the FileVersion string of the host's executable,
//                            as its path window names it
//   crash                    an access violation
//   sleep:MS
//   exit:N                   end with exit code N (default at the end: 0)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/ToolOptions.h"
#include "host/HostContract.h"
#include "platform/ShiftJis.h"
#include "testhost/TestOutput.h"

namespace {

HINSTANCE g_Instance;
HANDLE g_Out = INVALID_HANDLE_VALUE;
HWND g_Main, g_Pane;
bool g_Searched = false;

void Write(const std::string& line) { WriteRecord(g_Out, line); }

std::string Hex(const char* bytes, size_t n) { return HexBytes(bytes, n); }

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        out += static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    return out;
}

std::vector<std::string> Fields(const std::string& command) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t colon = command.find(':', start);
        fields.push_back(command.substr(start, colon == std::string::npos ? std::string::npos
                                                                          : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return fields;
}

long Number(const std::vector<std::string>& f, size_t i, long fallback) {
    if (i >= f.size() || f[i].empty()) return fallback;
    return static_cast<long>(std::strtoul(f[i].c_str(), nullptr, 0));
}

std::string ClassOf(HWND window) {
    char name[260] = "";
    if (window) GetClassNameA(window, name, sizeof name);
    return name;
}

// The host as the tool finds it: 50 looks at the foreground window.
void Find() {
    g_Searched = true;
    g_Main = nullptr;
    for (int i = 0; i < 50 && !g_Main; ++i) {
        std::string name = ClassOf(GetForegroundWindow());
        if (name == HostContract::kMainWindowClass) {
            g_Main = GetForegroundWindow();
        } else if (name == HostContract::kFrontWindowClass) {
            g_Main = FindWindowA(HostContract::kMainWindowClass, nullptr);
            break;
        } else {
            Sleep(50);
        }
    }
    g_Pane = nullptr;
    for (int i = 0; i < 50 && g_Main && !g_Pane; ++i) {
        g_Pane = FindWindowExA(g_Main, nullptr, HostContract::kEditorClass, nullptr);
        if (!g_Pane) Sleep(50);
    }
}

HWND Window(const std::string& name) {
    if (!g_Searched) Find();
    if (name == "main") return g_Main;
    if (name == "pane") return g_Pane;
    if (name == "pane2")
        return g_Pane ? FindWindowExA(g_Main, g_Pane, HostContract::kEditorClass, nullptr) : nullptr;
    if (name == "exename") return FindWindowExA(g_Main, nullptr, HostContract::kExeNameClass, nullptr);
    if (name == "inipath") return FindWindowExA(g_Main, nullptr, HostContract::kIniPathClass, nullptr);
    return nullptr;
}

UINT MessageNumber(const std::string& name) {
    struct Named {
        const char* Name;
        UINT Number;
    };
    static const Named names[] = {
        {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH}, {"WM_GETTEXT", WM_GETTEXT},
        {"WM_SETTEXT", WM_SETTEXT},             {"EM_GETSEL", EM_GETSEL},
        {"EM_SETSEL", EM_SETSEL},               {"WM_CLEAR", WM_CLEAR},
        {"EM_REPLACESEL", EM_REPLACESEL},       {"EM_UNDO", EM_UNDO},
        {"EM_CANUNDO", EM_CANUNDO},
        {"HM_GETACTIVEEDITOR", HostContract::HM_GETACTIVEEDITOR},
        {"HM_GETSELSTATE", HostContract::HM_GETSELSTATE},
        {"HM_GETTEXTMAP", HostContract::HM_GETTEXTMAP},
        {"HM_SETTEXTMAP", HostContract::HM_SETTEXTMAP},
    };
    for (const Named& n : names)
        if (name == n.Name) return n.Number;
    return static_cast<UINT>(std::strtoul(name.c_str(), nullptr, 0));
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

// A section of the exchange's name, created for one exchange.
struct Section {
    HANDLE Mapping = nullptr;
    char* Base = nullptr;
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    explicit Section(uint32_t size) {
        char name[HostContract::kMapNameSize];
        HostContract::FormatMapName(name, g_Main);
        Mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
        if (Mapping) Base = static_cast<char*>(MapViewOfFile(Mapping, FILE_MAP_WRITE, 0, 0, 0));
    }
    ~Section() {
        if (Base) UnmapViewOfFile(Base);
        if (Mapping) CloseHandle(Mapping);
    }
};

// The fake settings dialog: the tool's ini file (beside the program, its
// last three characters made "ini"), the radio buttons and check boxes.
constexpr int kRadioFirst = 1003;
constexpr int kCheckFirst = 1007;
constexpr const char* kFlagKeys[9] = {
    "ProcessIndependentLetter", "ProcessZenChar", "DistinguishingCharWidth",
    "ProcessCaseMixedWord", "ProcessURLString", "ProcessQuotedLine",
    "ProcessKeywordFile", "ConsiderQuotationAsEnglishWord", "ConsiderLfAsPunct"};
bool g_NoMode = false;
char g_IniPath[MAX_PATH + 1];

void UpdateControls(HWND dialog) {
    // 1009, 1010, 1014, 1015 enabled per mode: upper and lower none.
    static const bool table[4][4] = {
        {false, false, false, false},
        {false, false, false, false},
        {true, true, true, false},
        {false, true, true, true},
    };
    static const int ids[4] = {1009, 1010, 1014, 1015};
    for (int mode = 0; mode < 4; ++mode) {
        if (IsDlgButtonChecked(dialog, kRadioFirst + mode) != BST_CHECKED) continue;
        for (int i = 0; i < 4; ++i) EnableWindow(GetDlgItem(dialog, ids[i]), table[mode][i]);
        return;
    }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        DWORD n = GetModuleFileNameA(nullptr, g_IniPath, MAX_PATH);
        if (n >= 3) std::memcpy(g_IniPath + n - 3, "ini", 3);
        int mode = static_cast<int>(GetPrivateProfileIntA(kIniSection, kIniModeKey, 2, g_IniPath));
        if (mode < 0 || mode > 3) mode = 2;
        if (!g_NoMode) CheckDlgButton(dialog, kRadioFirst + mode, BST_CHECKED);
        for (int k = 0; k < 9; ++k)
            CheckDlgButton(dialog, kCheckFirst + k,
                           GetPrivateProfileIntA(kIniSection, kFlagKeys[k], 0, g_IniPath) ? BST_CHECKED
                                                                                      : BST_UNCHECKED);
        UpdateControls(dialog);
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDOK) {
            int mode = -1;
            for (int i = 0; i < 4 && mode < 0; ++i)
                if (IsDlgButtonChecked(dialog, kRadioFirst + i) == BST_CHECKED) mode = i;
            if (mode < 0) {
                MessageBoxA(dialog, "choose a mode", "Quorvale", MB_OK | MB_ICONINFORMATION);
                return TRUE;
            }
            char value[8];
            std::snprintf(value, sizeof value, "%d", mode);
            WritePrivateProfileStringA(kIniSection, kIniModeKey, value, g_IniPath);
            for (int k = 0; k < 9; ++k)
                WritePrivateProfileStringA(
                    kIniSection, kFlagKeys[k],
                    IsDlgButtonChecked(dialog, kCheckFirst + k) == BST_CHECKED ? "1" : "0", g_IniPath);
            EndDialog(dialog, 1);
        } else if (id == IDCANCEL) {
            SendMessageA(dialog, WM_CLOSE, 0, 0);
        } else if (id >= kRadioFirst && id < kRadioFirst + 4) {
            UpdateControls(dialog);
        }
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(dialog, 2);
        return TRUE;
    default:
        return FALSE;
    }
}

std::string FileVersion(const char* path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return "-";
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path, 0, size, block.data())) return "-";
    struct Translation {
        WORD Language;
        WORD CodePage;
    };
    Translation* list = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&list),
                        &bytes) || bytes < sizeof(Translation))
        return "-";
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileVersion", list[0].Language,
                  list[0].CodePage);
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), query, reinterpret_cast<void**>(&value), &length) || !value)
        return "-";
    return std::string(value, strnlen(value, length));
}

void Run(const std::string& command);

void RunFile(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        Write("error\tno script");
        return;
    }
    std::string all;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) all.append(buffer, got);
    CloseHandle(f);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') Run(line);
        start = end + 1;
    }
}

void Run(const std::string& command) {
    if (command.empty()) return;
    if (command[0] == '@') {
        RunFile(command.substr(1));
        return;
    }
    std::vector<std::string> f = Fields(command);
    const std::string& verb = f[0];
    if (verb == "out") {
        std::string path = command.substr(4);
        if (g_Out != INVALID_HANDLE_VALUE) CloseHandle(g_Out);
        g_Out = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                            nullptr);
    } else if (verb == "find") {
        Find();
        Write(std::string("find\t") + (g_Main ? "main" : "-") + "\t" + (g_Pane ? "pane" : "-"));
    } else if (verb == "send") {
        HWND w = Window(f.size() > 1 ? f[1] : "");
        LRESULT r = Send(w, MessageNumber(f.size() > 2 ? f[2] : ""), Number(f, 3, 0), Number(f, 4, 0));
        Write("send\t" + std::to_string(static_cast<long>(r)));
    } else if (verb == "gettext") {
        long size = Number(f, 1, 0);
        if (size < 0 || size > 16 * 1024 * 1024) size = 0;
        std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
        LRESULT r = Send(Window(f.size() > 2 ? f[2] : "pane"), WM_GETTEXT, static_cast<WPARAM>(size),
                         reinterpret_cast<LPARAM>(buffer.data()));
        size_t n = r > 0 && r <= size ? static_cast<size_t>(r) : 0;
        Write("gettext\t" + std::to_string(static_cast<long>(r)) + "\t" + Hex(buffer.data(), n));
    } else if (verb == "getsel") {
        DWORD start = 0xDEAD, end = 0xBEEF;
        LRESULT packed = Send(Window("pane"), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                              reinterpret_cast<LPARAM>(&end));
        Write("getsel\t" + std::to_string(start) + "\t" + std::to_string(end) + "\t" +
              std::to_string(static_cast<long>(packed)));
    } else if (verb == "setsel") {
        Send(Window("pane"), EM_SETSEL, static_cast<WPARAM>(Number(f, 1, 0)), Number(f, 2, 0));
        Write("setsel");
    } else if (verb == "replace" || verb == "settext") {
        std::string bytes = Unhex(f.size() > 1 ? f[1] : "");
        LRESULT r = Send(Window("pane"), verb == "replace" ? EM_REPLACESEL : WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(bytes.c_str()));
        Write(verb + "\t" + std::to_string(static_cast<long>(r)));
    } else if (verb == "mapget") {
        WPARAM which = static_cast<WPARAM>(Number(f, 1, 0));
        uint32_t n = 0;
        if (which == 1) {
            DWORD s = 0, e = 0;
            Send(Window("pane"), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
            n = e > s ? e - s : 0;
        } else {
            n = static_cast<uint32_t>(SendMessageW(Window("pane"), WM_GETTEXTLENGTH, 0, 0));
        }
        uint32_t size = static_cast<uint32_t>(Number(f, 2, static_cast<long>(n + 257)));
        Section section(size);
        if (!section.Base) {
            Write("mapget\terror");
            return;
        }
        LRESULT r = Send(Window("main"), HostContract::HM_GETTEXTMAP, which, 0);
        Write("mapget\t" + std::to_string(static_cast<long>(r)) + "\t" +
              Hex(section.Base, strnlen(section.Base, size)));
    } else if (verb == "mapset") {
        std::string bytes = Unhex(f.size() > 2 ? f[2] : "");
        long length = Number(f, 3, static_cast<long>(bytes.size()));
        uint32_t size = static_cast<uint32_t>(Number(f, 4, static_cast<long>(bytes.size() + 257)));
        Section section(size);
        if (!section.Base) {
            Write("mapset\terror");
            return;
        }
        std::memcpy(section.Base, bytes.data(), bytes.size() < size ? bytes.size() : size);
        LRESULT r = Send(Window("main"), HostContract::HM_SETTEXTMAP,
                         static_cast<WPARAM>(Number(f, 1, 0)), length);
        Write("mapset\t" + std::to_string(static_cast<long>(r)));
    } else if (verb == "box") {
        std::string kind = f.size() > 1 ? f[1] : "info";
        HWND owner = (f.size() > 2 && f[2] == "none") ? nullptr : Window("main");
        std::string text = Unhex(f.size() > 3 ? f[3] : "");
        UINT icon = kind == "error" ? MB_ICONERROR : MB_ICONINFORMATION;
        int r = MessageBoxA(owner, text.c_str(), "Quorvale", MB_OK | icon);
        Write("box\t" + std::to_string(r));
    } else if (verb == "dialog") {
        g_NoMode = f.size() > 1 && f[1] == "nomode";
        INT_PTR r = DialogBoxParamA(g_Instance, MAKEINTRESOURCEA(102), Window("main"), DialogProc, 0);
        Write(std::string("dialog\t") + (r == 1 ? "ok" : "cancel"));
    } else if (verb == "upper") {
        HWND pane = Window("pane");
        LRESULT length = Send(pane, WM_GETTEXTLENGTH, 0, 0);
        if (length < 0 || length > 16 * 1024 * 1024) length = 0;
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        Send(pane, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        for (size_t i = 0; text[i]; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (IsLeadByte(c) && text[i + 1]) ++i;
            else if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 32);
        }
        Send(pane, EM_SETSEL, 0, -1);
        Send(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.data()));
        Write("upper");
    } else if (verb == "length") {
        LRESULT r = SendMessageW(Window(f.size() > 1 ? f[1] : "pane"), WM_GETTEXTLENGTH, 0, 0);
        Write("length\t" + std::to_string(static_cast<long>(r)));
    } else if (verb == "foreground") {
        Write("foreground\t" + ClassOf(GetForegroundWindow()));
    } else if (verb == "handles") {
        std::string line = "handles";
        for (const char* name : {"main", "pane", "pane2", "exename", "inipath"})
            line += "\t" + std::to_string(reinterpret_cast<uintptr_t>(Window(name)));
        Write(line);
    } else if (verb == "fileversion") {
        char path[MAX_PATH + 1] = "";
        HWND name = Window("exename");
        if (name) GetWindowTextA(name, path, sizeof path);
        Write("fileversion\t" + FileVersion(path));
    } else if (verb == "crash") {
        volatile int* nowhere = reinterpret_cast<int*>(std::strtoul("0", nullptr, 10));
        *nowhere = 1;
    } else if (verb == "sleep") {
        Sleep(static_cast<DWORD>(Number(f, 1, 0)));
    } else if (verb == "exit") {
        if (g_Out != INVALID_HANDLE_VALUE) CloseHandle(g_Out);
        ExitProcess(static_cast<UINT>(Number(f, 1, 0)));
    } else {
        Write("error\tunknown command " + verb);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_Instance = instance;
    for (int i = 1; i < __argc; ++i) Run(__argv[i]);
    if (g_Out != INVALID_HANDLE_VALUE) CloseHandle(g_Out);
    return 0;
}
