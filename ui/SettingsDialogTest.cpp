// Unit tests of the settings dialog's procedure, cross-built and run under
// Wine with the test build of the platform layer (message boxes recorded,
// not shown) and the program's own resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/CaseTool.h"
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

}  // namespace
