// The settings dialog's procedure, given to the dialog manager by
// CaseTool::RunSettingsDialog; declared here for the dialog's tests.
#pragma once

#include <windows.h>

// Hands each message to the CaseTool of the running dialog and ends the
// dialog when it asks. Messages that come before WM_INITDIALOG, or after the
// dialog has ended, reach no CaseTool. Always FALSE.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
