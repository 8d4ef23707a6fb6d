// The application object of one invocation.
#pragma once

#include "app/ArgList.h"
#include "convert/Engine.h"
#include "convert/ToolOptions.h"
#include "host/HostLink.h"

// The driver's record: the host link, the split command line, the options and
// the engine's lists, and the steps of the invocation that ToolMain runs in
// order. The switch parser, the settings dialog and the preview are free
// functions of their own (ParseSwitches.h, ui/); the members here hand them
// what they need and turn their answers into the tool's boxes.
struct CaseTool {
    char MessageBuffer[4096];   // the switch parser's report while its box is shown
    HostLink Link;
    ArgList Args;
    ToolOptions Options;
    // The keyword table, abbreviation list and quote marks, loaded when the
    // conversion needs them (ToolMain reads them from beside the executable
    // and from the host's ini file).
    ConvertEngine Engine;

    // Sets Options from Args (ParseSwitches.h), with one box for each report
    // of the parser, in order.
    void ParseSwitches();
    // Formats the report for argument `index` into MessageBuffer and shows it.
    void ReportBadArgument(int index);

    // Runs the settings dialog over Options, owned by the host's window: 1
    // after OK, with the user's choice in Options; 2 when it was cancelled,
    // closed or could not be created (then after a box that says so).
    intptr_t RunSettingsDialog(void* instance);

    // The text to convert (a block of Link.Heap), or null; sets Options.Selection.
    char* ReadSourceText();
    // Converts the text block in place (ConvertTextBlock with the link's heap
    // and Engine); the reference follows the block when it moves. False only
    // when memory ran out, after a box that says so.
    bool ConvertText(char*& text);
    // A copy of the text block in Link.Heap, for the preview to compare
    // with; null when no memory could be had.
    char* CopySourceText(const char* text);
    // Shows the converted text with every changed word marked, owned by the
    // host's window; true when the user confirmed it (変換); false when the
    // user cancelled or closed the window, or when it could not be shown
    // (then after a box that says why).
    bool RunPreview(void* instance, const char* original, const char* converted);
    // Hands the converted text to the host in place of what was read.
    WriteResult WriteResultText(char* text);
};

// The driver: one invocation, returns the exit code 0 or -1.
int ToolMain(void* instance);
