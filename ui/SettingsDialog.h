// The settings dialog: the mode and the nine stored options, loaded from the
// tool's ini file over the given options and stored there on OK.
#pragma once

#include <windows.h>

#include "convert/ToolOptions.h"
#include "ui/Answer.h"

// Runs the modal dialog of template IDD_SETTINGS in `instance`, owned by
// `owner` (null: no owner) and placed over it, starting from `options`.
// kAnswerConfirmed after OK: `options` then hold the user's choice, and the
// ini file holds its stored part. kAnswerCancelled after Cancel, Escape or
// the close box; kAnswerNotShown when the dialog could not be created or
// `owner` is no window. Its only box is its own notice that no mode is chosen.
UserAnswer RunSettingsDialog(ToolOptions& options, HWND owner, HINSTANCE instance);

// The dialog's procedure, declared for the dialog's tests: hands each
// message to the options of the running dialog and ends the dialog when
// they ask. Messages that come before WM_INITDIALOG, or after the dialog has
// ended, reach no options. Always FALSE.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
