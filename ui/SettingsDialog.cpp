// The settings dialog: shows the mode and the nine options, loads them from
// the tool's ini file over the command-line values, and stores the choice on
// OK. The dialog is the only reader and writer of that ini file. What only
// the command line gives (the toggle mode, HeadlineStyle, Abbreviations) it
// neither shows nor stores, and leaves in effect.
#include <windows.h>

#include <cstring>

#include "platform/LookUpFunction.h"
#include "platform/Platform.h"
#include "platform/ToolFile.h"
#include "ui/SettingsDialog.h"
#include "ui/Texts.h"
#include "ui/WindowPlacement.h"
#include "ui/resource.h"

namespace {

// The stored options are the first rows of the option table, with their ini
// keys and check boxes.
static_assert(IDC_OPTION_FIRST == 1007, "the check boxes are 1007-1015");

constexpr DWORD kAnimationMilliseconds = 120;
constexpr DWORD kOpenAnimation = AW_ACTIVATE | AW_CENTER;   // grow from the centre
constexpr DWORD kCloseAnimation = AW_HIDE | AW_CENTER;      // shrink into the centre

// The tool's ini file: the executable's path with its last three characters
// replaced by "ini". Formed anew each time the dialog initialises; empty when
// the executable's path could not be had whole, and then nothing is read or
// written.
char ToolIniPath[kPathBufferSize];

// What a running dialog works on: the options it shows and sets, and the
// window it is placed over.
struct SettingsRun {
    ToolOptions* Options;
    HWND Owner;
    // True when the dialog was opened with the toggle mode from the command
    // line. The dialog does not show that mode: it shows and stores one of
    // its own four, and the toggle mode applies again once it is OK'd.
    bool KeepsToggle;
};

// The run of the dialog on screen, from WM_INITDIALOG until the dialog has
// ended. Only one settings dialog exists at a time.
SettingsRun* DialogRun = nullptr;

// Fills ToolIniPath; a path that the executable's path cannot give whole is
// refused (left empty) rather than turned into the name of some other file.
void FormToolIniPath() { ToolFilePath("ini", ToolIniPath); }

bool IsChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The mode of the first selected radio button, tested in id order; -1 when
// none is selected.
int SelectedMode(HWND dialog) {
    for (int mode = 0; mode <= IDC_MODE_LAST - IDC_MODE_FIRST; ++mode) {
        if (IsChecked(dialog, IDC_MODE_FIRST + mode)) return mode;
    }
    return -1;
}

// Enables or disables the four check boxes whose options do not apply to
// every mode, after the first selected radio button. Their check marks stay.
void UpdateOptionControls(HWND dialog) {
    struct Row {
        bool CharWidth, CaseMixedWord, Quotation, LfAsPunct;
    };
    static constexpr Row kRows[] = {
        {false, false, false, false},   // Upper
        {false, false, false, false},   // Lower
        {true, true, true, false},      // WordCaps
        {false, true, true, true},      // SentenceCaps
    };
    int mode = SelectedMode(dialog);
    if (mode < 0) return;
    const Row& row = kRows[mode];
    EnableWindow(GetDlgItem(dialog, IDC_DISTINGUISHING_CHAR_WIDTH), row.CharWidth);
    EnableWindow(GetDlgItem(dialog, IDC_PROCESS_CASE_MIXED_WORD), row.CaseMixedWord);
    EnableWindow(GetDlgItem(dialog, IDC_CONSIDER_QUOTATION), row.Quotation);
    EnableWindow(GetDlgItem(dialog, IDC_CONSIDER_LF_AS_PUNCT), row.LfAsPunct);
}

// Plays AnimateWindow when user32 has it, looked up at each call; without
// it the dialog manager simply shows and hides the window. Showing or hiding
// the window sends WM_SHOWWINDOW again, which comes back here while the
// animation plays (Wine's AnimateWindow shows the window with ShowWindow):
// a call made while one is playing does nothing, or the nested animation
// leaves the dialog shown without its frame and background painted.
void AnimateDialog(HWND window, DWORD milliseconds, DWORD flags) {
    using AnimateWindowFunction = BOOL(WINAPI*)(HWND, DWORD, DWORD);
    static bool playing = false;
    if (playing) return;
    AnimateWindowFunction animate =
        LookUpFunction<AnimateWindowFunction>(GetModuleHandleA("user32"), "AnimateWindow");
    if (!animate) return;
    playing = true;
    animate(window, milliseconds, flags);
    playing = false;
}

// One message of the running dialog: 0 to go on, 1 to end it with OK, 2 to
// end it with Cancel.
intptr_t HandleSettingsMessage(SettingsRun& run, HWND dialog, UINT message, WPARAM wParam) {
    ToolOptions& options = *run.Options;
    switch (message) {
    case WM_INITDIALOG: {
        HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
        HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_QUORVALE));
        SetClassLongA(dialog, GCL_HICON, static_cast<LONG>(reinterpret_cast<LONG_PTR>(icon)));
        CenterWindowOver(dialog, run.Owner, true);

        FormToolIniPath();
        run.KeepsToggle = options.Mode == Toggle;
        // A stored or given mode that the dialog does not show opens as
        // each-word capitals, so a radio button is always selected.
        int shown = options.Mode;
        if (ToolIniPath[0])
            shown = static_cast<int>(
                GetPrivateProfileIntA(kIniSection, kIniModeKey, options.Mode, ToolIniPath));
        switch (shown) {
        case Upper: options.Mode = Upper; break;
        case Lower: options.Mode = Lower; break;
        case SentenceCaps: options.Mode = SentenceCaps; break;
        default: options.Mode = WordCaps; break;
        }
        if (ToolIniPath[0]) {
            for (int k = 0; k < kStoredOptionCount; ++k) {
                uint8_t& flag = options.*kOptionRows[k].Member;
                flag = GetPrivateProfileIntA(kIniSection, kOptionRows[k].IniKey, flag,
                                             ToolIniPath) != 0;
            }
        }

        CheckRadioButton(dialog, IDC_MODE_FIRST, IDC_MODE_LAST, IDC_MODE_FIRST + options.Mode);
        for (int k = 0; k < kStoredOptionCount; ++k) {
            CheckDlgButton(dialog, kOptionRows[k].DialogControl,
                           options.*kOptionRows[k].Member ? BST_CHECKED : BST_UNCHECKED);
        }
        UpdateOptionControls(dialog);
        return 0;
    }
    case WM_SHOWWINDOW:
        AnimateDialog(dialog, kAnimationMilliseconds, kOpenAnimation);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            int mode = SelectedMode(dialog);
            if (mode < 0) {
                // 「変換種別」 を指定してください。
                PlatformMessageBox(dialog, kTextChooseMode, kAppName, kBoxInformation);
                return 0;
            }
            options.Mode = static_cast<EditMode>(mode);
            // Disabled boxes count too: their marks are kept and applied.
            for (int k = 0; k < kStoredOptionCount; ++k) {
                options.*kOptionRows[k].Member = IsChecked(dialog, kOptionRows[k].DialogControl)
                                                     ? 1 : 0;
            }
            if (ToolIniPath[0]) {
                // Failed writes are not reported: the conversion still runs
                // with the chosen values.
                const char modeText[2] = {static_cast<char>('0' + mode), '\0'};
                WritePrivateProfileStringA(kIniSection, kIniModeKey, modeText, ToolIniPath);
                for (int k = 0; k < kStoredOptionCount; ++k) {
                    WritePrivateProfileStringA(kIniSection, kOptionRows[k].IniKey,
                                               options.*kOptionRows[k].Member ? "1" : "0",
                                               ToolIniPath);
                }
            }
            if (run.KeepsToggle) options.Mode = Toggle;
            AnimateDialog(dialog, kAnimationMilliseconds, kCloseAnimation);
            return 1;
        }
        case IDCANCEL:
            SendMessageA(dialog, WM_CLOSE, 0, 0);
            return 0;
        case IDC_MODE_UPPER:
        case IDC_MODE_LOWER:
        case IDC_MODE_WORDCAPS:
        case IDC_MODE_SENTENCECAPS:
            UpdateOptionControls(dialog);
            return 0;
        default:
            return 0;
        }
    case WM_CLOSE:
        // The Cancel button, Escape, the close box and the system menu.
        AnimateDialog(dialog, kAnimationMilliseconds, kCloseAnimation);
        return 2;
    default:
        return 0;
    }
}

}  // namespace

// Hands every message to the run kept on WM_INITDIALOG and ends the dialog
// when it asks. The dialog manager sends some messages (WM_SETFONT among
// them) before WM_INITDIALOG; they find no run yet and go to the default
// handling. Always FALSE, WM_INITDIALOG included, so the dialog manager
// does its default work for every message.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) DialogRun = reinterpret_cast<SettingsRun*>(lParam);
    if (!DialogRun) return FALSE;
    intptr_t result = HandleSettingsMessage(*DialogRun, dialog, message, wParam);
    if (result == 1 || result == 2) EndDialog(dialog, result);
    return FALSE;
}

UserAnswer RunSettingsDialog(ToolOptions& options, HWND owner, HINSTANCE instance) {
    SettingsRun run{&options, owner, false};
    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETTINGS), owner,
                                     SettingsDialogProc, reinterpret_cast<LPARAM>(&run));
    DialogRun = nullptr;
    // -1: the dialog could not be created; 0: the owner window was no
    // window (the host has gone).
    if (result == 1) return kAnswerConfirmed;
    if (result == 2) return kAnswerCancelled;
    return kAnswerNotShown;
}
