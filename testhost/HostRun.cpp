// HostRun.exe: runs one invocation inside Wine and plays the user. It starts
// the host (which starts the tool) or, without a host, the tool itself;
// answers every message box with OK and the settings dialog by a list of
// actions; and ends when the started process has ended or the time is up,
// in which case it ends the tool and then the host.
//
//   HostRun.exe --out=DIR --timeout=MS [--dialog=ACTIONS] [--preview=ACTION]
//               [--preview-marks=N] [--front-window] (--host=FILE | --tool=FILE)
//
// FILE holds the command line to start. DIR receives "watch": one line per
// event, tab-separated, texts as hexadecimal bytes:
//   box OWNER ICON CAPTIONHEX TEXTHEX BUTTONS
//   dialog CAPTIONHEX MODE 1007:CHECKED:ENABLED ... 1015:...
//   action ACTION ok|error REASON
//   preview CAPTIONHEX COUNTHEX TOP MARKS KEY BACK
//   preview-action ACTION ok|error REASON WAITMS
//   timeout
//   end EXITCODE MS       (of the started process, signed; how long it ran)
// ACTIONS: comma-separated steps, done in order: mode=N (click radio button
// 1003 + N), mode=none (clear all four radio buttons, a state no user can
// reach, which leads to the dialog's check for a missing mode), ID=0|1 (click check box ID when its state differs), ok, cancel,
// close (the close box), escape (the Escape key). After ok, cancel, close and
// escape the next step waits until the dialog has gone or 1.5 s have passed.
// Without --dialog a dialog is cancelled.
//
// The preview of the conversion is read, then answered by ACTION: ok (the
// 変換 button), enter (the Enter key), cancel, close or escape; without
// --preview it is cancelled. ACTION may begin with edits of the host's text
// the user makes meanwhile, each followed by a comma: change (the first byte
// becomes "#", the same length) or type ("Z" typed over the selection).
// Read are its caption, its count line, the
// view's top line (TOP) and the changes it marks: the view stands on the
// first one when it opens; when the next-change button is enabled, F3 is
// pressed once and then the button clicked until the view stays where it
// is (at most N changes, default 1000), and the previous-change button once.
// MARKS: START-END,... (byte offsets into the converted text, "-" for none);
// KEY: where F3 went; BACK: where the previous-change button went ("-" when
// not tried). WAITMS: from the view's first answer to the answer's step, the
// time the user took.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/HostContract.h"
#include "testhost/BoxProbe.h"
#include "ui/PreviewWindow.h"
#include "ui/resource.h"
#include "testhost/TestOutput.h"

namespace {

// The controls of the tool's windows, by the ids its resources give them.
constexpr int kDialogRadioFirst = IDC_MODE_FIRST;
constexpr int kDialogCheckFirst = IDC_OPTION_FIRST;
constexpr int kDialogCheckLast = IDC_CONSIDER_LF_AS_PUNCT;
constexpr DWORD kSettleMs = 1500;
constexpr int kPreviewText = IDC_PREVIEW_TEXT;
constexpr int kPreviewCount = IDC_PREVIEW_COUNT;
constexpr int kPreviewPrevious = IDC_PREVIEW_PREVIOUS;
constexpr int kPreviewNext = IDC_PREVIEW_NEXT;

struct Options {
    std::string OutDir;
    DWORD Timeout = 30000;
    std::string Actions = "cancel";
    std::string PreviewAction = "cancel";
    unsigned PreviewMarks = 1000;
    bool FrontWindow = false;
    std::string HostFile;
    std::string ToolFile;
};

Options g_Options;
HANDLE g_Watch = INVALID_HANDLE_VALUE;
HMODULE g_Probe;
HOOKPROC g_ProbeHook;

std::string OutPath(const char* name) { return PathIn(g_Options.OutDir, name); }

void Record(const std::string& line) { WriteRecord(g_Watch, line); }

std::string Hex(const std::string& bytes) { return HexBytes(bytes.data(), bytes.size()); }

bool ReadFileText(const std::string& path, std::string* out) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buffer[8192];
    DWORD got = 0;
    out->clear();
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0 && out->size() < 1000000)
        out->append(buffer, got);
    CloseHandle(f);
    while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
    return true;
}

// A window's text, asked with a time limit so that a hung window can't hang us.
std::string TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return std::string();
    if (length > 65536) length = 65536;
    std::vector<char> buffer(length + 2, '\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_ABORTIFHUNG, 2000, &got))
        return std::string();
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool IsSettingsDialog(HWND window) {
    return window && ClassOf(window) == "#32770" && GetDlgItem(window, kDialogRadioFirst) &&
           GetDlgItem(window, kDialogCheckLast);
}

struct Found {
    std::vector<HWND> Windows;
};

BOOL CALLBACK CollectDialogs(HWND window, LPARAM parameter) {
    if (IsWindowVisible(window) && ClassOf(window) == "#32770")
        reinterpret_cast<Found*>(parameter)->Windows.push_back(window);
    return TRUE;
}

struct Children {
    std::vector<HWND> Windows;
};

BOOL CALLBACK CollectChildren(HWND window, LPARAM parameter) {
    reinterpret_cast<Children*>(parameter)->Windows.push_back(window);
    return TRUE;
}

const char* IconName(int kind) {
    switch (kind) {
    case kBoxIconNone: return "none";
    case kBoxIconError: return "error";
    case kBoxIconInformation: return "information";
    case kBoxIconWarning: return "warning";
    case kBoxIconQuestion: return "question";
    case kBoxIconOther: return "other";
    default: return "unknown";
    }
}

// Asks the hook in the box's own process which system icon the box shows.
int ProbeIcon(HWND box) {
    if (!g_ProbeHook) return 0;
    DWORD thread = GetWindowThreadProcessId(box, nullptr);
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, g_ProbeHook, g_Probe, thread);
    if (!hook) return 0;
    UINT probe = RegisterWindowMessageA(kBoxProbeMessage);
    int kind = 0;
    for (int attempt = 0; attempt < 3 && kind == 0; ++attempt) {
        PostMessageA(box, probe, 0, 0);
        for (int i = 0; i < 50 && kind == 0; ++i) {
            Sleep(10);
            kind = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(box, kBoxProbeProperty)));
        }
    }
    UnhookWindowsHookEx(hook);
    return kind;
}

bool IsPreviewWindow(HWND window) {
    HWND view = window ? GetDlgItem(window, kPreviewText) : nullptr;
    return view && ClassOf(window) == "#32770" && ClassOf(view) == kPreviewViewClass;
}

std::string OwnerName(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    if (!owner) return "none";
    std::string name = ClassOf(owner);
    if (name == HostContract::kMainWindowClass) return "host";
    if (IsSettingsDialog(owner)) return "dialog";
    if (IsPreviewWindow(owner)) return "preview";
    return "other:" + name;
}

void AnswerBox(HWND box) {
    Children children;
    EnumChildWindows(box, CollectChildren, reinterpret_cast<LPARAM>(&children));
    std::string text, buttons;
    HWND textControl = GetDlgItem(box, 0xFFFF);
    // A box can be visible before its text is set (Wine sets it late when
    // the window that was active belongs to a process that does not answer).
    for (DWORD began = GetTickCount(); textControl; Sleep(50)) {
        text = TextOf(textControl);
        if (!text.empty() || GetTickCount() - began > 3000) break;
    }
    HWND press = GetDlgItem(box, IDOK);
    for (HWND child : children.Windows) {
        std::string name = ClassOf(child);
        if (lstrcmpiA(name.c_str(), "Button") == 0) {
            if (!buttons.empty()) buttons += ',';
            buttons += std::to_string(GetDlgCtrlID(child));
            if (!press) press = child;
        } else if (!textControl && lstrcmpiA(name.c_str(), "Static") == 0) {
            std::string t = TextOf(child);
            if (!t.empty()) text += (text.empty() ? "" : "\n") + t;
        }
    }
    int icon = ProbeIcon(box);
    Record("box\t" + OwnerName(box) + "\t" + IconName(icon) + "\t" + Hex(TextOf(box)) + "\t" +
           Hex(text) + "\t" + (buttons.empty() ? "-" : buttons));
    if (press)
        PostMessageA(press, BM_CLICK, 0, 0);
    else
        PostMessageA(box, WM_CLOSE, 0, 0);
}

bool Checked(HWND control) {
    DWORD_PTR state = 0;
    SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
    return state == BST_CHECKED;
}

void RecordDialog(HWND dialog) {
    std::string line = "dialog\t" + Hex(TextOf(dialog)) + "\t";
    int mode = -1;
    for (int i = 0; i < 4 && mode < 0; ++i) {
        HWND radio = GetDlgItem(dialog, kDialogRadioFirst + i);
        if (radio && Checked(radio)) mode = i;
    }
    line += std::to_string(mode);
    for (int id = kDialogCheckFirst; id <= kDialogCheckLast; ++id) {
        HWND box = GetDlgItem(dialog, id);
        line += "\t" + std::to_string(id) + ":" + (box && Checked(box) ? "1" : "0") + ":" +
                (box && IsWindowEnabled(box) ? "1" : "0");
    }
    Record(line);
}

bool Click(HWND control) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored) != 0;
}

// One step of the action list; returns true when the step ends the dialog
// (so that the next step waits for it to go).
bool DoAction(HWND dialog, const std::string& action) {
    std::string verdict = "ok";
    bool final = false;
    size_t eq = action.find('=');
    if (action == "ok" || action == "cancel") {
        HWND button = GetDlgItem(dialog, action == "ok" ? IDOK : IDCANCEL);
        if (button)
            PostMessageA(button, BM_CLICK, 0, 0);
        else
            verdict = "error\tno button";
        final = true;
    } else if (action == "close") {
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        final = true;
    } else if (action == "escape") {
        // The key goes where the keyboard focus is, as a real key press
        // would; the dialog's message loop turns it into IDCANCEL.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        HWND target = dialog;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus &&
            (info.hwndFocus == dialog || IsChild(dialog, info.hwndFocus)))
            target = info.hwndFocus;
        PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(target, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
        final = true;
    } else if (eq != std::string::npos) {
        std::string key = action.substr(0, eq), value = action.substr(eq + 1);
        int id = 0;
        bool want = true;
        if (key == "mode" && value == "none") {
            for (int i = 0; i < 4; ++i) {
                HWND radio = GetDlgItem(dialog, kDialogRadioFirst + i);
                DWORD_PTR ignored = 0;
                if (radio)
                    SendMessageTimeoutA(radio, BM_SETCHECK, BST_UNCHECKED, 0, SMTO_ABORTIFHUNG, 2000,
                                        &ignored);
            }
            Record("action\t" + action + "\tok");
            return false;
        }
        if (key == "mode") {
            int mode = std::atoi(value.c_str());
            id = (mode >= 0 && mode <= 3) ? kDialogRadioFirst + mode : 0;
        } else {
            id = std::atoi(key.c_str());
            want = value != "0";
            if (id < kDialogCheckFirst || id > kDialogCheckLast) id = 0;
        }
        HWND control = id ? GetDlgItem(dialog, id) : nullptr;
        if (!control)
            verdict = "error\tno such control";
        else if (!IsWindowEnabled(control))
            verdict = "error\tdisabled";  // a user can't click it either
        else if (key == "mode" || Checked(control) != want) {
            if (!Click(control)) verdict = "error\tno answer";
        }
    } else {
        verdict = "error\tunknown action";
    }
    Record("action\t" + action + "\t" + verdict);
    return final;
}

// The window that has the keyboard focus in `window`'s thread, when it is
// `window` or one of its children; else `window`.
HWND FocusIn(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus &&
        (info.hwndFocus == window || IsChild(window, info.hwndFocus)))
        return info.hwndFocus;
    return window;
}

// A key press and release posted where the focus is, as a real key would go.
void PressKey(HWND window, WPARAM key, unsigned scanCode) {
    HWND target = FocusIn(window);
    PostMessageA(target, WM_KEYDOWN, key, static_cast<LPARAM>(0x00000001u | scanCode << 16));
    PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u | scanCode << 16));
}

struct Range {
    DWORD Start = 0, End = 0;
    bool Known = false;
    bool operator==(const Range& o) const { return Start == o.Start && End == o.End && Known == o.Known; }
    bool operator!=(const Range& o) const { return !(*this == o); }
    std::string Text() const {
        return Known ? std::to_string(Start) + "-" + std::to_string(End) : std::string("-");
    }
};

// The change the preview's view stands on.
Range CurrentChange(HWND view) {
    Range r;
    DWORD_PTR ignored = 0;
    r.Known = SendMessageTimeoutA(view, EM_GETSEL, reinterpret_cast<WPARAM>(&r.Start),
                                  reinterpret_cast<LPARAM>(&r.End), SMTO_ABORTIFHUNG, 2000,
                                  &ignored) != 0;
    return r;
}

// An edit of the user's in the host's pane while the preview is open:
// "change" puts "#" in place of the text's first byte (the same length, the
// selection kept), "type" types "Z" over the selection (or at the caret).
bool EditHost(const std::string& step) {
    HWND main = FindWindowA(HostContract::kMainWindowClass, nullptr);
    HWND pane = main ? FindWindowExA(main, nullptr, HostContract::kEditorClass, nullptr) : nullptr;
    if (!pane) return false;
    DWORD_PTR ignored = 0;
    if (step == "type")
        return SendMessageTimeoutA(pane, WM_CHAR, 'Z', 0, SMTO_ABORTIFHUNG, 2000, &ignored) != 0;
    if (step != "change") return false;
    DWORD start = 0, end = 0;
    SendMessageTimeoutA(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end), SMTO_ABORTIFHUNG, 2000, &ignored);
    SendMessageTimeoutA(pane, EM_SETSEL, 0, 1, SMTO_ABORTIFHUNG, 2000, &ignored);
    SendMessageTimeoutA(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("#"), SMTO_ABORTIFHUNG,
                        2000, &ignored);
    return SendMessageTimeoutA(pane, EM_SETSEL, start, end, SMTO_ABORTIFHUNG, 2000, &ignored) != 0;
}

void AnswerPreview(HWND window) {
    HWND view = GetDlgItem(window, kPreviewText);
    Range first = CurrentChange(view);
    DWORD ready = GetTickCount();
    DWORD_PTR top = 0;
    SendMessageTimeoutA(view, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_ABORTIFHUNG, 2000, &top);
    std::vector<Range> marks;
    if (first.Known && first.Start < first.End) marks.push_back(first);
    Range key, back;
    HWND next = GetDlgItem(window, kPreviewNext);
    HWND previous = GetDlgItem(window, kPreviewPrevious);
    if (next && IsWindowEnabled(next) && !marks.empty()) {
        PressKey(window, VK_F3, 0x3D);
        key = first;
        for (int i = 0; i < 100 && key == first; ++i) {
            Sleep(10);
            key = CurrentChange(view);
        }
        Range last = key;
        if (key != first) marks.push_back(key);
        while (marks.size() < g_Options.PreviewMarks && Click(next)) {
            Range now = CurrentChange(view);
            if (now == last) break;
            marks.push_back(now);
            last = now;
        }
        if (previous && Click(previous)) back = CurrentChange(view);
    }
    std::string list;
    for (const Range& m : marks) list += (list.empty() ? "" : ",") + m.Text();
    Record("preview\t" + Hex(TextOf(window)) + "\t" + Hex(TextOf(GetDlgItem(window, kPreviewCount))) +
           "\t" + std::to_string(top) + "\t" + (list.empty() ? "-" : list) + "\t" + key.Text() +
           "\t" + back.Text());

    // Steps before the answer: the user edits the host's text meanwhile.
    std::string action = g_Options.PreviewAction;
    std::string verdict = "ok";
    for (size_t comma; (comma = action.find(',')) != std::string::npos;) {
        if (!EditHost(action.substr(0, comma))) verdict = "error\tunknown edit or no host";
        action.erase(0, comma + 1);
    }
    if (verdict != "ok") {
    } else if (action == "ok" || action == "cancel") {
        HWND button = GetDlgItem(window, action == "ok" ? IDOK : IDCANCEL);
        if (button)
            PostMessageA(button, BM_CLICK, 0, 0);
        else
            verdict = "error\tno button";
    } else if (action == "close") {
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (action == "escape") {
        PressKey(window, VK_ESCAPE, 0x01);
    } else if (action == "enter") {
        PressKey(window, VK_RETURN, 0x1C);
    } else {
        verdict = "error\tunknown action";
    }
    Record("preview-action\t" + action + "\t" + verdict + "\t" + std::to_string(GetTickCount() - ready));
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

struct Run {
    std::vector<HWND> Answered;  // boxes answered and still there
    HWND Dialog = nullptr;       // the settings dialog being answered
    bool DialogSeen = false;
    std::vector<std::string> Actions;
    size_t NextAction = 0;
    DWORD WaitUntil = 0;
    bool Waiting = false;
};

bool Contains(const std::vector<HWND>& list, HWND window) {
    for (HWND w : list)
        if (w == window) return true;
    return false;
}

void Scan(Run& run) {
    Found found;
    EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&found));
    std::vector<HWND> still;
    for (HWND w : run.Answered)
        if (IsWindow(w) && Contains(found.Windows, w)) still.push_back(w);
    run.Answered = still;

    for (HWND w : found.Windows) {
        if (Contains(run.Answered, w)) continue;
        if (IsSettingsDialog(w)) {
            if (w != run.Dialog) {
                run.Dialog = w;
                run.Waiting = false;
                if (!run.DialogSeen) {
                    run.DialogSeen = true;
                    Sleep(100);  // let the opening finish before reading it
                    RecordDialog(w);
                    run.Actions = Split(g_Options.Actions, ',');
                } else {
                    run.Actions = {"cancel"};  // a second dialog is never expected
                }
                run.NextAction = 0;
            }
            continue;
        }
        if (!IsWindowEnabled(w)) continue;
        run.Answered.push_back(w);
        if (IsPreviewWindow(w))
            AnswerPreview(w);
        else
            AnswerBox(w);
    }

    if (run.Dialog && !IsWindow(run.Dialog)) run.Dialog = nullptr;
    if (!run.Dialog) return;
    if (!IsWindowEnabled(run.Dialog)) return;  // a box of its own is open
    if (run.Waiting && GetTickCount() - run.WaitUntil > 0x80000000u) return;
    run.Waiting = false;
    if (run.NextAction >= run.Actions.size()) return;
    if (DoAction(run.Dialog, run.Actions[run.NextAction++])) {
        run.Waiting = true;
        run.WaitUntil = GetTickCount() + kSettleMs;
    }
}

bool StartsWith(const char* arg, const char* prefix, const char** value) {
    size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) return false;
    *value = arg + n;
    return true;
}

HANDLE Start(const std::string& commandLine) {
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Terminate(DWORD pid) {
    HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!p) return;
    TerminateProcess(p, 0xC000013Au);
    WaitForSingleObject(p, 2000);
    CloseHandle(p);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::string badArgument;  // the first argument not understood
    for (int i = 1; i < __argc; ++i) {
        const char* a = __argv[i];
        const char* v = nullptr;
        if (StartsWith(a, "--out=", &v)) g_Options.OutDir = v;
        else if (StartsWith(a, "--timeout=", &v)) g_Options.Timeout = std::strtoul(v, nullptr, 10);
        else if (StartsWith(a, "--dialog=", &v)) g_Options.Actions = v;
        else if (StartsWith(a, "--preview=", &v)) g_Options.PreviewAction = v;
        else if (StartsWith(a, "--preview-marks=", &v)) g_Options.PreviewMarks = std::strtoul(v, nullptr, 10);
        else if (std::strcmp(a, "--front-window") == 0) g_Options.FrontWindow = true;
        else if (StartsWith(a, "--host=", &v)) g_Options.HostFile = v;
        else if (StartsWith(a, "--tool=", &v)) g_Options.ToolFile = v;
        else if (badArgument.empty()) badArgument = a;
    }
    bool hostMode = !g_Options.HostFile.empty();
    if (g_Options.OutDir.empty()) return 2;
    CreateDirectoryA(g_Options.OutDir.c_str(), nullptr);
    g_Watch = CreateFileA(OutPath("watch").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_ALWAYS, 0, nullptr);
    if (!badArgument.empty() || hostMode == !g_Options.ToolFile.empty()) {
        Record(badArgument.empty() ? std::string("error\tgive --host or --tool")
                                   : "error\tunknown argument " + badArgument);
        if (g_Watch != INVALID_HANDLE_VALUE) CloseHandle(g_Watch);
        return 2;
    }

    char self[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string probe(self);
    probe = probe.substr(0, probe.find_last_of('\\') + 1) + "BoxProbe.dll";
    g_Probe = LoadLibraryA(probe.c_str());
    if (g_Probe)
        g_ProbeHook = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void (*)()>(GetProcAddress(g_Probe, "BoxProbeHook")));
    if (!g_ProbeHook) Record("note\tno icon probe");

    // Without a host, a window of class "oniwnd0" may be asked to stand in front.
    HWND front = nullptr;
    if (g_Options.FrontWindow) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.lpszClassName = HostContract::kFrontWindowClass;
        RegisterClassA(&wc);
        front = CreateWindowExA(0, HostContract::kFrontWindowClass, "front",
                                WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 200, 80, nullptr,
                                nullptr, instance, nullptr);
        if (front) SetForegroundWindow(front);
        Pump();
    }

    std::string commandLine;
    if (!ReadFileText(hostMode ? g_Options.HostFile : g_Options.ToolFile, &commandLine)) {
        Record("error\tno command line");
        return 2;
    }
    HANDLE process = Start(commandLine);
    if (!process) {
        Record("error\tstart failed " + std::to_string(GetLastError()));
        return 2;
    }

    Run run;
    DWORD started = GetTickCount();
    bool timedOut = false;
    for (;;) {
        DWORD waited = MsgWaitForMultipleObjects(1, &process, FALSE, 25, QS_ALLINPUT);
        if (waited == WAIT_OBJECT_0) break;
        Pump();
        if (GetTickCount() - started > g_Options.Timeout) {
            timedOut = true;
            break;
        }
        Scan(run);
    }

    if (timedOut) {
        Record("timeout");
        // The tool first, so that the host notices its end and closes in order.
        if (hostMode) {
            std::string pid;
            if (ReadFileText(OutPath("toolpid"), &pid) && !pid.empty())
                Terminate(static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10)));
            for (int i = 0; i < 300 && WaitForSingleObject(process, 10) == WAIT_TIMEOUT; ++i) {
                Pump();
                Scan(run);
            }
        }
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, 0xC000013Au);
            WaitForSingleObject(process, 3000);
        }
    }
    DWORD ran = GetTickCount() - started;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    Record("end\t" + std::to_string(static_cast<long>(static_cast<int32_t>(code))) + "\t" +
           std::to_string(ran));
    if (front) DestroyWindow(front);
    if (g_Watch != INVALID_HANDLE_VALUE) CloseHandle(g_Watch);
    return 0;
}
