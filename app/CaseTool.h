// The application object of one invocation.
#pragma once

#include "app/ArgList.h"
#include "convert/ToolOptions.h"
#include "host/HostLink.h"

constexpr const char* kAppName = "Quorvale";

struct CaseTool {
    char MessageBuffer[4096];   // the switch parser's report while its box is shown
    HostLink Link;
    ArgList Args;
    ToolOptions Options;

    // Sets Options from Args; reports each unrecognised argument or letter.
    // Always true.
    bool ParseSwitches();
    // Formats the report for argument `index` into MessageBuffer and shows it.
    void ReportBadArgument(int index);

    // Runs the settings dialog; 2 when it was cancelled, closed or could not
    // be created.
    intptr_t RunSettingsDialog(void* instance);
    // One message of the settings dialog: 0 to go on, 1 to end it with OK,
    // 2 to end it with Cancel.
    intptr_t HandleSettingsMessage(void* dialog, unsigned message, uintptr_t wParam,
                                   intptr_t lParam);

    // The text to convert (a block of Link.Heap), or null; sets Options.Selection.
    char* ReadSourceText();
    // Converts the text block in place (ConvertTextBlock with the link's heap
    // and ini path); the reference follows the block when it moves. False
    // only when the work buffer could not be grown, after a box that says so.
    bool ConvertText(char*& text);
    // A copy of the text block in Link.Heap, for the preview to compare
    // with; null when no memory could be had.
    char* CopySourceText(const char* text);
    // Shows the converted text with every changed word marked; true when the
    // user confirmed it (変換); false when the user cancelled or closed the
    // window, or when it could not be shown (then after a box).
    bool RunPreview(void* instance, const char* original, const char* converted);
    // Hands the converted text to the host in place of what was read.
    WriteResult WriteResultText(char* text);
};

// The driver: one invocation, returns the exit code 0 or -1.
int ToolMain(void* instance);
