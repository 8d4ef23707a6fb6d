// Unit tests of the settings dialog, cross-built and run under Wine with the
// test build of the platform layer (message boxes recorded, not shown) and
// the program's own resources: the dialog's procedure and run as ui/ gives
// them, and the driver's box for a dialog that could not be shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CaseTool.h"
#include "app/ParseSwitches.h"
#include "app/Texts.h"
#include "platform/TestHooks.h"
#include "ui/SettingsDialog.h"
#include "ui/resource.h"

namespace {

// A window that is no dialog, to hand to the procedure as one.
struct PlainWindow {
    HWND Handle = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ~PlainWindow() {
        if (Handle) DestroyWindow(Handle);
    }
    PlainWindow() = default;
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;
};

// Messages that would act on the options of a running dialog: OK would look
// for the selected mode (there is none in a plain window) and show its
// information box.
void ExpectNoOptionsReached(HWND window) {
    TestHooks::Reset();
    EXPECT_EQ(SettingsDialogProc(window, WM_SETFONT, 0, FALSE), FALSE);
    EXPECT_EQ(SettingsDialogProc(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0), FALSE);
    EXPECT_EQ(SettingsDialogProc(window, WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), 0), FALSE);
    EXPECT_TRUE(TestHooks::Boxes().empty());
    EXPECT_TRUE(IsWindow(window));
}

TEST(SettingsDialogProc, MessagesBeforeInitDialogReachNoOptions) {
    PlainWindow window;
    ASSERT_TRUE(window.Handle);
    ExpectNoOptionsReached(window.Handle);
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The dialog of this thread once it is shown, else null: what a timer that
// answers the dialog waits for.
HWND ShownDialog() {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// Cancels the dialog of this thread once it is there, as the Cancel button would.
VOID CALLBACK CancelWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = ShownDialog();
    if (!dialog) return;
    KillTimer(nullptr, timer);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

TEST(RunSettingsDialog, CancelIsTheAnswerAndTheOptionsAreForgotten) {
    TestHooks::Reset();
    ToolOptions options{};
    options.Mode = Lower;
    options.ShowDialog = 1;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, CancelWhenShown);
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(RunSettingsDialog(options, nullptr, GetModuleHandleA(nullptr)), kAnswerCancelled);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(TestHooks::Boxes().empty());

    // A message that comes after the dialog has ended finds no options either.
    PlainWindow window;
    ASSERT_TRUE(window.Handle);
    ExpectNoOptionsReached(window.Handle);
}

// What the dialog looked like from outside once it was shown, recorded by
// the timer before it cancels the dialog.
struct Seen {
    HWND Owner = nullptr;
    bool OwnerEnabled = true;
    RECT Placed{};
};
Seen g_Seen;

VOID CALLBACK RecordAndCancel(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = ShownDialog();
    if (!dialog) return;
    KillTimer(nullptr, timer);
    g_Seen.Owner = GetWindow(dialog, GW_OWNER);
    g_Seen.OwnerEnabled = IsWindowEnabled(g_Seen.Owner) != FALSE;
    GetWindowRect(dialog, &g_Seen.Placed);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// The dialog belongs to the host's window, which is disabled while it runs,
// and stands centred across it with a third of the free height above it,
// also when the host's window is smaller than the dialog.
TEST(RunSettingsDialog, OwnedByTheHostAndPlacedOverIt) {
    struct Case {
        int X, Y, Width, Height;
    };
    const Case cases[] = {{100, 50, 700, 600}, {300, 200, 120, 60}, {-50, -40, 400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " " << c.Width << "x" << c.Height);
        TestHooks::Reset();
        HWND host = CreateWindowA("STATIC", "host", WS_POPUP | WS_VISIBLE, c.X, c.Y, c.Width,
                                  c.Height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(host);
        ToolOptions options{};
        g_Seen = Seen{};
        UINT_PTR timer = SetTimer(nullptr, 0, 50, RecordAndCancel);
        EXPECT_EQ(RunSettingsDialog(options, host, GetModuleHandleA(nullptr)), kAnswerCancelled);
        KillTimer(nullptr, timer);

        EXPECT_EQ(g_Seen.Owner, host);
        EXPECT_FALSE(g_Seen.OwnerEnabled);
        EXPECT_TRUE(IsWindowEnabled(host));   // enabled again afterwards
        RECT hostRect{};
        GetWindowRect(host, &hostRect);
        int width = g_Seen.Placed.right - g_Seen.Placed.left;
        int height = g_Seen.Placed.bottom - g_Seen.Placed.top;
        EXPECT_GT(width, 0);
        EXPECT_EQ(g_Seen.Placed.left, hostRect.left + (c.Width - width) / 2);
        EXPECT_EQ(g_Seen.Placed.top, hostRect.top + (c.Height - height) / 3);
        EXPECT_TRUE(TestHooks::Boxes().empty());
        DestroyWindow(host);
    }
}

// A host window that is gone by the time the dialog should open: the dialog
// never runs, so the user confirmed nothing and nothing is converted. The
// dialog says so by its answer alone; the driver shows the box and treats
// it as Cancel.
TEST(RunSettingsDialog, OwnerThatIsNoWindowFailsLikeACreationFailure) {
    TestHooks::Reset();
    HWND host = CreateWindowA("STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host);
    DestroyWindow(host);
    ToolOptions options{};
    EXPECT_EQ(RunSettingsDialog(options, host, GetModuleHandleA(nullptr)), kAnswerNotShown);
    EXPECT_TRUE(TestHooks::Boxes().empty());

    static CaseTool tool;
    tool = CaseTool{};
    tool.Link.HostWindow = host;
    EXPECT_EQ(tool.RunSettingsDialog(GetModuleHandleA(nullptr)), 2);
    ASSERT_EQ(TestHooks::Boxes().size(), 1u);
    EXPECT_EQ(TestHooks::Boxes()[0].Text, kTextDialogFailed);
    EXPECT_EQ(TestHooks::Boxes()[0].Caption, kAppName);
    EXPECT_EQ(TestHooks::Boxes()[0].Style, kBoxInformation);
    EXPECT_EQ(TestHooks::Boxes()[0].Owner, host);
}

// The dialog's ini file, which it forms from this program's path: removed
// before and after a test, so that no other test sees what one stored.
struct ToolIniFile {
    char Path[MAX_PATH] = {};

    ToolIniFile() {
        DWORD length = GetModuleFileNameA(nullptr, Path, sizeof Path);
        if (length >= 3 && length < sizeof Path) lstrcpyA(Path + length - 3, "ini");
        Remove();
    }
    ~ToolIniFile() { Remove(); }
    ToolIniFile(const ToolIniFile&) = delete;
    ToolIniFile& operator=(const ToolIniFile&) = delete;

    void Remove() {
        DeleteFileA(Path);
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, Path);   // drop the cached copy
    }
    // The file's "key=value" entries, each "[section]" heading among them.
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        char names[256] = {};
        GetPrivateProfileSectionNamesA(names, sizeof names, Path);
        for (const char* name = names; *name; name += lstrlenA(name) + 1) {
            entries.push_back(std::string("[") + name + "]");
            char section[2048] = {};
            GetPrivateProfileSectionA(name, section, sizeof section, Path);
            for (const char* entry = section; *entry; entry += lstrlenA(entry) + 1)
                entries.push_back(entry);
        }
        return entries;
    }
};

// The mode buttons checked when the dialog was shown, recorded before OK.
std::vector<int> g_CheckedModes;

VOID CALLBACK RecordModeAndConfirm(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = ShownDialog();
    if (!dialog) return;
    KillTimer(nullptr, timer);
    for (int id = IDC_MODE_FIRST; id <= IDC_MODE_LAST; ++id) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) g_CheckedModes.push_back(id);
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// The toggle mode (/M:T), headline style (/H) and abbreviations (/A) come
// from the command line alone. The dialog shows a mode it does not know, given
// or stored, as each word capitalised and stores what it shows; on OK the
// letters of the command line are in effect again, and none of them reaches
// the ini file: a stored 4 never brings the toggle mode back.
TEST(RunSettingsDialog, CommandLineOnlyLettersOutlastOk) {
    struct Case {
        const char* Line;
        const char* StoredMode;   // Editmode in the ini file beforehand; null: no file
        int ShownMode;            // the one radio button checked when the dialog opens
        char StoredAfter;         // Editmode written on OK
        EditMode Mode;            // in effect after OK
        int HeadlineStyle, Abbreviations;
    };
    const Case cases[] = {
        {"Quorvale.exe /M:T /D", nullptr, IDC_MODE_WORDCAPS, '2', Toggle, 0, 0},
        {"Quorvale.exe /D /M:T /HA", "4", IDC_MODE_WORDCAPS, '2', Toggle, 1, 1},
        {"Quorvale.exe /M:U /D", "4", IDC_MODE_WORDCAPS, '2', WordCaps, 0, 0},
        {"Quorvale.exe /M:S /H /A /D", nullptr, IDC_MODE_SENTENCECAPS, '3', SentenceCaps, 1, 1},
    };
    ToolIniFile ini;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Line << ", stored "
                                        << (c.StoredMode ? c.StoredMode : "nothing"));
        TestHooks::Reset();
        ini.Remove();
        if (c.StoredMode) {
            ASSERT_TRUE(WritePrivateProfileStringA(kIniSection, kIniModeKey, c.StoredMode, ini.Path));
        }
        ArgList args{};
        args.SplitLine(c.Line);
        ToolOptions options{};
        ASSERT_EQ(ParseSwitches(args, options, nullptr, nullptr), 0);
        args.Free();
        ASSERT_EQ(options.ShowDialog, 1);

        g_CheckedModes.clear();
        UINT_PTR timer = SetTimer(nullptr, 0, 50, RecordModeAndConfirm);
        ASSERT_NE(timer, 0u);
        EXPECT_EQ(RunSettingsDialog(options, nullptr, GetModuleHandleA(nullptr)), kAnswerConfirmed);
        KillTimer(nullptr, timer);

        EXPECT_EQ(g_CheckedModes, std::vector<int>{c.ShownMode});
        EXPECT_EQ(options.Mode, c.Mode);
        EXPECT_EQ(static_cast<int>(options.HeadlineStyle), c.HeadlineStyle);
        EXPECT_EQ(static_cast<int>(options.Abbreviations), c.Abbreviations);
        EXPECT_EQ(ini.Entries(),
                  (std::vector<std::string>{
                      "[Option]", std::string("Editmode=") + c.StoredAfter,
                      "ProcessIndependentLetter=0", "ProcessZenChar=0",
                      "DistinguishingCharWidth=0", "ProcessCaseMixedWord=0",
                      "ProcessURLString=0", "ProcessQuotedLine=0", "ProcessKeywordFile=0",
                      "ConsiderQuotationAsEnglishWord=0", "ConsiderLfAsPunct=0"}));
        EXPECT_TRUE(TestHooks::Boxes().empty());
    }
}

}  // namespace
