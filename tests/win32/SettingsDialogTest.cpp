// Unit tests of the settings dialog's procedure, cross-built and run under
// Wine with the test build of the platform layer (message boxes recorded,
// not shown) and the program's own resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/CaseTool.h"
#include "app/Texts.h"
#include "platform/TestHooks.h"
#include "ui/SettingsDialog.h"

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

// Messages that would act on a CaseTool: OK would look for the selected
// mode (there is none in a plain window) and show its information box.
void ExpectNoCaseToolReached(HWND window) {
    TestHooks::Reset();
    EXPECT_EQ(SettingsDialogProc(window, WM_SETFONT, 0, FALSE), FALSE);
    EXPECT_EQ(SettingsDialogProc(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0), FALSE);
    EXPECT_EQ(SettingsDialogProc(window, WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), 0), FALSE);
    EXPECT_TRUE(TestHooks::Boxes().empty());
    EXPECT_TRUE(IsWindow(window));
}

TEST(SettingsDialogProc, MessagesBeforeInitDialogReachNoCaseTool) {
    PlainWindow window;
    ASSERT_TRUE(window.Handle);
    ExpectNoCaseToolReached(window.Handle);
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Cancels the dialog of this thread once it is there, as the Cancel button would.
VOID CALLBACK CancelWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || !IsWindowVisible(dialog)) return;
    KillTimer(nullptr, timer);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

TEST(RunSettingsDialog, CancelGivesTwoAndForgetsTheCaseTool) {
    TestHooks::Reset();
    static CaseTool tool{};
    tool.Options.Mode = Lower;
    tool.Options.ShowDialog = 1;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, CancelWhenShown);
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(tool.RunSettingsDialog(GetModuleHandleA(nullptr)), 2);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(TestHooks::Boxes().empty());

    // A message that comes after the dialog has ended finds no CaseTool either.
    PlainWindow window;
    ASSERT_TRUE(window.Handle);
    ExpectNoCaseToolReached(window.Handle);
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
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || !IsWindowVisible(dialog)) return;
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
        static CaseTool tool;
        tool = CaseTool{};
        tool.Link.HostWindow = host;
        g_Seen = Seen{};
        UINT_PTR timer = SetTimer(nullptr, 0, 50, RecordAndCancel);
        EXPECT_EQ(tool.RunSettingsDialog(GetModuleHandleA(nullptr)), 2);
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
// never runs, so the user confirmed nothing and nothing is converted.
TEST(RunSettingsDialog, OwnerThatIsNoWindowFailsLikeACreationFailure) {
    TestHooks::Reset();
    HWND host = CreateWindowA("STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host);
    DestroyWindow(host);
    static CaseTool tool;
    tool = CaseTool{};
    tool.Link.HostWindow = host;
    EXPECT_EQ(tool.RunSettingsDialog(GetModuleHandleA(nullptr)), 2);
    ASSERT_EQ(TestHooks::Boxes().size(), 1u);
    EXPECT_EQ(TestHooks::Boxes()[0].Text, kTextDialogFailed);
    EXPECT_EQ(TestHooks::Boxes()[0].Style, kBoxInformation);
}

}  // namespace
