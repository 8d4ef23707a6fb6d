// The link to the host editor for one invocation. The record itself is plain
// and portable (the driver hands its heap and ini path to the engine and its
// window to the tool's boxes and windows). Finding the host and its paths
// talk to its windows and exist in the Win32 build only; the text exchange
// (Exchange.cpp) is portable and reaches the host through Port alone.
#pragma once

#include <cstdint>

#include "host/PanePort.h"
#include "platform/Platform.h"

// What became of a write-back: taken whole; taken in part and undone, so
// that the host's text is as it was; or taken in part and not undone.
enum WriteResult { kWriteDone, kWriteUndone, kWriteNotUndone };

struct HostLink {
    HeapHandle Heap;            // private heap: owns every path and text handed out
    WindowHandle HostWindow;    // the host's main window; owner of the tool's boxes; may be null
    uint32_t HostVersion;       // a << 24 | b << 16 | c << 8 | d; 0 when unknown
    WindowHandle EditorPane;    // the host's editor window
    char* ExePath;              // the host's executable path (Shift_JIS, NUL-terminated)
    char* IniPath;              // the host's ini file path
    uint8_t Attaching;          // 1 while the link is set up
    uint8_t PaneChanged;        // 1 when an exchange changed the pane's text or its undo
                                // history and could not take the change back
    uint8_t Unanswered;         // 1 once the host left a message unanswered: nothing more is
                                // sent, and HostWindow is null so that no box waits for it
    uint8_t Contradicted;       // 1 once the host answered what it cannot mean beside what it
                                // said before (an answer left unwritten, a text shorter than
                                // measured, "selected" over an empty selection): no read
                                // succeeds after it
    PanePort Port;              // how messages reach the host (Attach sets the Win32 one)
    // What the last read gave, for the checks before and after the write: a
    // copy of the text (NUL-terminated, in Heap), its length, whether it was
    // the selection, and the selection it was (start, length) in the pane.
    char* SourceCopy;
    uint32_t SourceLength;
    uint8_t SourceIsSelection;
    uint32_t SourceStart;
    uint32_t SourceSelLength;
    uint32_t SourcePaneLength;  // the pane's length when it was read
    uint8_t SourceShown;        // 1 when the text was shown in the preview before the write:
                                // the user may have edited it meanwhile

    // Finds the host's main window in front (up to 50 polls, 50 ms apart),
    // waits for its editor pane (up to 50 lookups, 50 ms apart) and learns the
    // host's paths and version. Reports nothing; see IsAttached.
    void Attach();
    bool IsAttached() const;
    // Destroys the heap with every path and text in it and zeroes the record.
    // A released link may be released again.
    void Release();

    // The text of the first direct child of HostWindow of class `className`,
    // a new string in Heap; an empty string when there is no such child, null
    // only when the string could not be allocated.
    char* ReadChildText(const char* className);
    // Set ExePath, IniPath and HostVersion; run once, in this order, while
    // Attaching is 1. None of them fails: each ends in a fixed fallback.
    void ResolveExePath();
    void ResolveIniPath();
    void ResolveVersion();

    // -1: nothing selected; 0 or 1: text selected; -99999: the host's answer
    // was out of range.
    int QuerySelectionState();
    // The text to convert: the selection when QuerySelectionState says one
    // (`selection` 1), else the whole text; null as for the reads below, and
    // also when the host says text is selected while its pane's selection is
    // empty, or its selection state after the read is not what it was.
    char* ReadSource(uint8_t& selection);
    // One exchange of text through the host's shared-memory section. For a
    // read (`write` false) `text` receives a new string in Heap; for a write
    // it holds the text to hand over. False when the exchange did not go
    // through (not offered by this host, refused, no section, no memory);
    // then nothing has changed in the host.
    // `measured`, when given, receives the length a read measured for the
    // section, or kNotMeasured.
    bool MapExchange(bool write, char*& text, bool selectionOnly, uint32_t* measured = nullptr);
    static constexpr uint32_t kNotMeasured = ~0u;
    // The pane's whole text or its selection as a new string in Heap; null
    // when no memory could be had, the host stopped answering, or the pane did
    // not give exactly the text it holds (it stopped before the end, held more
    // than it measured, did not delete a piece of a read in pieces, or its
    // selection moved during the read), or its answers contradict what it
    // said before (Contradicted). The pane's text is then as it was,
    // unless PaneChanged is 1. A text read is kept (SourceCopy) for the write.
    char* ReadWholeText();
    char* ReadSelectedText();
    // Replace what the last read gave (the whole text, or the selection,
    // which is then selected anew) by `text`. Written only while the pane
    // still holds what was read, where it was read (its length and
    // selection; its text too after the preview); done only when
    // the pane holds exactly `text` there afterwards, read back byte for
    // byte. Anything else is undone: kWriteUndone when the pane's text is
    // as it was, kWriteNotUndone (and PaneChanged) when it is not, or when
    // its undo history keeps edits of this tool that could not be undone.
    WriteResult ReplaceWholeText(const char* text);
    WriteResult ReplaceSelectedText(const char* text);

    // The steps behind the operations above.
    char* FetchWholeText(uint32_t firstRequest);
    char* FetchSelectedText(uint32_t& start, uint32_t& length, uint32_t firstRequest);
    bool KeepSource(const char* text, bool selection, uint32_t start, uint32_t length);
    bool PaneHoldsSource();
    bool PaneHolds(const char* text, uint32_t n, bool selection, uint32_t start);
    WriteResult Replace(const char* text, bool selection);
    uint32_t PutText(const char* text, uint32_t n, bool selection, uint32_t start,
                     uint32_t selected, uint32_t rest, uint32_t& edits);
    // The pane's selection (from `start`, `selected` bytes, `rest` outside
    // it) replaced by `text` of n bytes in as many EM_REPLACESEL as the pane
    // needs, each a run of whole characters; gives the bytes it took and the
    // edits made.
    uint32_t ReplaceInPieces(const char* text, uint32_t n, uint32_t start, uint32_t selected,
                             uint32_t rest, uint32_t& edits);
    // `count` undo steps for this tool's own edits, then the selection from
    // selStart, selLength long; true when the pane's length is `length` again.
    bool UndoEdits(uint32_t count, uint32_t length, uint32_t selStart, uint32_t selLength);
    // One message to the host with the time limit; 0 without an answer, and
    // nothing at all once the host has left one unanswered.
    intptr_t Send(PaneMessage message, uintptr_t wParam, intptr_t lParam);
    // An empty selection at byte `position`.
    void SetCaret(uint32_t position);

    // Pane queries, all sent to EditorPane. Lengths the host reports below 0
    // count as 0; a selection end before its start as an empty selection.
    // PaneSelection is false (and sets Contradicted) when the pane left
    // either position unwritten.
    bool PaneSelection(uint32_t& start, uint32_t& length);
    uint32_t PaneTextLength();
    // Puts the Win32 port into Port (TextExchange.cpp).
    void UseWindowPort();
};
