// The stand-in host's editor pane: a window class of its own ("TEditor") that
// keeps its text as Shift_JIS bytes, answers the edit-control messages in
// byte offsets and keeps an undo stack with one step per edit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The pane's limits and its link to the host's log, set before panes exist.
struct PaneSettings {
    uint32_t GetPiece = 0xFFFFFFFFu;  // most bytes one WM_GETTEXT copies
    uint32_t PutPiece = 0xFFFFFFFFu;  // most bytes one EM_REPLACESEL takes
    uint32_t UnderReport = 0;         // WM_GETTEXTLENGTH answers this many bytes short
    uint32_t TakeLimit = 0xFFFFFFFFu; // no edit from outside grows the text past this size
    bool IgnoreClear = false;         // WM_CLEAR and WM_CUT delete nothing
    bool RefuseUndo = false;          // EM_UNDO and WM_UNDO undo nothing
    bool WriteIgnored = false;        // EM_REPLACESEL is answered but changes nothing
    bool WriteNoUndo = false;         // EM_REPLACESEL changes the text but leaves no undo step
};

// Texts are kept below this size: a request that would grow past it is cut.
constexpr uint32_t kLargestPaneText = 64u * 1024u * 1024u;

bool RegisterEditorPane(HINSTANCE instance, const PaneSettings& settings);

// Direct access from the host's own code (not through messages, so that
// nothing of it reaches the log).
void PaneSetInitialText(HWND pane, const std::string& text, uint32_t anchor, uint32_t caret);
const std::string* PaneText(HWND pane);
void PaneSelection(HWND pane, uint32_t* start, uint32_t* length);
uint32_t PaneUndoDepth(HWND pane);
// Replaces the selection (or, with whole set, the whole text) as one edit,
// taking no more than the take limit leaves room for. With selectNew the new text is selected afterwards, else the caret goes to
// its end (whole text: to 0).
void PaneReplace(HWND pane, bool whole, const std::string& bytes, bool selectNew);

// Drops the pane's last undo step (an edit that is to leave no trace in the
// history).
void PaneForgetLastEdit(HWND pane);

// Provided by the host: true when the message from another thread is to go
// unanswered (the host has stopped answering); it has then waited as long as
// the knob says.
bool HostHangs(UINT message);
// Provided by the host: records one message that came from another thread.
void HostLogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result,
                    const char* detail);
