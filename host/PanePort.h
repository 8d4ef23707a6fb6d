// The few things the text exchange asks of the host: messages to its editor
// pane and main window, each with a time limit, and the shared-memory
// section of one exchange. A plain record of functions and their context:
// the tool's Win32 link fills it with window messages (TextExchange.cpp),
// the native tests with a pane of their own that can be made to misbehave.
#pragma once

#include <cstdint>

// The messages of the exchange. Arguments as the edit-control and private
// messages they stand for take them:
//   kPaneGetTextLength  the pane's text length in bytes
//   kPaneGetText        wParam: buffer size, NUL included; lParam: char*; answers bytes copied
//   kPaneGetSel         wParam, lParam: uint32_t* for the start and the end (either may be null)
//   kPaneSetSel         wParam: start; lParam: end (-1: the text's end)
//   kPaneClear          deletes the selection
//   kPaneReplaceSel     lParam: const char*, NUL-terminated
//   kPaneUndo           undoes one edit
//   kHostGetSelState    to the main window: -1 nothing selected; 0 or 1 selected
//   kHostGetTextMap     to the main window: wParam 1 selection, 0 whole text
//   kHostSetTextMap     to the main window: wParam as above, lParam the bytes
enum PaneMessage : uint8_t {
    kPaneGetTextLength,
    kPaneGetText,
    kPaneGetSel,
    kPaneSetSel,
    kPaneClear,
    kPaneReplaceSel,
    kPaneUndo,
    kHostGetSelState,
    kHostGetTextMap,
    kHostSetTextMap,
};

// The longest the tool waits for the host to answer one message. An editor
// answers an edit-control message or a section exchange of the largest text
// it keeps well within this; one that takes longer has stopped answering.
constexpr uint32_t kAnswerLimitMs = 5000;

struct PanePort {
    void* Context;
    // One message, waiting at most `limitMs` for the answer: false when no
    // answer came in time (*answer is then 0).
    bool (*Send)(void* context, PaneMessage message, uintptr_t wParam, intptr_t lParam,
                 uint32_t limitMs, intptr_t* answer);
    // The exchange section of `size` bytes, made for one exchange before
    // its message and mapped for reading and writing: its base, zeroed, or
    // null when it cannot be made (or a section of its name exists already,
    // made by someone else). EndSection unmaps and closes it.
    char* (*BeginSection)(void* context, uint32_t size);
    void (*EndSection)(void* context);
};
