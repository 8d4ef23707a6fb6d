// Moving text between the tool and the host's editor pane: through the
// host's shared-memory section when the host offers it, else by edit-control
// messages in pieces.
#include <windows.h>

#include <cstring>

#include "host/HostContract.h"
#include "host/HostLink.h"
#include "host/Win32Helpers.h"

namespace {

// The most bytes asked for by one WM_GETTEXT, its NUL not counted.
constexpr uint32_t kPieceLimit = 32760;
// The section holds the text, its NUL and room to spare.
constexpr uint32_t kSectionSlack = 257;
// Texts and sections stay below 2 GB: every size below fits in 32 bits.
constexpr uint32_t kLargestText = 0x7FFFFFFFu - kSectionSlack;

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

LRESULT Send(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(static_cast<HWND>(window), message, wParam, lParam);
}

// One WM_GETTEXT of at most `size` bytes (NUL included) into `out`. The
// pane's count is believed only within what was asked for.
uint32_t GetTextPiece(WindowHandle pane, char* out, uint32_t size) {
    LRESULT got = Send(pane, WM_GETTEXT, size, reinterpret_cast<LPARAM>(out));
    if (got <= 0) return 0;
    return Min(static_cast<uint32_t>(got), size - 1);
}

uint32_t TextLength(const char* text) {
    size_t n = std::strlen(text);
    return n > kLargestText ? kLargestText + 1 : static_cast<uint32_t>(n);
}

}  // namespace

uint32_t HostLink::PaneSelectionStart() const {
    DWORD start = 0;
    Send(EditorPane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return start;
}

uint32_t HostLink::PaneSelectionLength() const {
    DWORD start = 0;
    DWORD end = 0;
    Send(EditorPane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end > start ? end - start : 0;
}

uint32_t HostLink::PaneTextLength() const { return WindowTextLength(EditorPane); }

int HostLink::QuerySelectionState() {
    if (HostVersion < HostContract::kVersionSelState) return PaneSelectionLength() != 0 ? 0 : -1;
    LRESULT answer = Send(HostWindow, HostContract::HM_GETSELSTATE, 0, 0);
    if (answer >= -1 && answer <= 1) return static_cast<int>(answer);
    return -99999;
}

// The section is created for this one exchange. When a section of that name
// exists already, some other process made it: its contents are not the
// host's answer and its size may be smaller than ours, so it is left alone
// and the exchange declined.
bool HostLink::MapExchange(bool write, char*& text, bool selectionOnly) {
    if (!write) text = nullptr;
    if (Attaching || HostVersion < HostContract::kVersionTextMap) return false;
    if (write && !text) return false;

    uint32_t n = write ? TextLength(text)
                       : (selectionOnly ? PaneSelectionLength() : PaneTextLength());
    if (n > kLargestText) return false;

    char name[HostContract::kMapNameSize];
    HostContract::FormatMapName(name, HostWindow);
    SetLastError(ERROR_SUCCESS);
    ScopedHandle section(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            n + kSectionSlack, name));
    if (!section.Valid() || GetLastError() == ERROR_ALREADY_EXISTS) return false;

    if (write) {
        ScopedView view(MapViewOfFile(section.Value, FILE_MAP_WRITE, 0, 0, 0));
        if (!view.Base) return false;
        std::memcpy(view.Base, text, n + 1);
    }

    LRESULT answer = Send(HostWindow, write ? HostContract::HM_SETTEXTMAP : HostContract::HM_GETTEXTMAP,
                          selectionOnly ? 1 : 0, write ? static_cast<LPARAM>(n) : 0);
    if (answer == 0) return false;
    if (write) return true;

    auto* buffer = static_cast<char*>(PlatformAlloc(Heap, n + 1));
    if (!buffer) return false;
    ScopedView view(MapViewOfFile(section.Value, FILE_MAP_READ, 0, 0, 0));
    if (!view.Base) {
        PlatformFree(Heap, buffer);
        return false;
    }
    // A NUL within the n bytes means the host wrote less than it measured,
    // or a text that holds a NUL. Either way these bytes would stand for the
    // whole text or selection and the write-back would cut the rest, so the
    // exchange is declined and the pane's own route decides.
    // The same when byte n is not the NUL: the host wrote more than the
    // tool measured (its text grew, or its length answer was low), and these
    // n bytes are only the start of its text.
    std::memcpy(buffer, view.Base, n);
    if (std::memchr(buffer, 0, n) || static_cast<const char*>(view.Base)[n] != '\0') {
        PlatformFree(Heap, buffer);
        return false;
    }
    text = buffer;
    return true;
}

// Sends `count` EM_UNDO, for the edits this tool made, the last first; then
// puts back the selection noted before them. True when the pane's length is
// `length` again, the length it had before the edits.
bool HostLink::UndoEdits(uint32_t count, uint32_t length, uint32_t selStart, uint32_t selLength) {
    for (uint32_t i = 0; i < count; ++i) Send(EditorPane, EM_UNDO, 0, 0);
    bool restored = PaneTextLength() == length;
    Send(EditorPane, EM_SETSEL, selStart, static_cast<LPARAM>(selStart + selLength));
    if (!restored) PaneChanged = 1;
    return restored;
}

// Reads in pieces when the pane gives less per request than it holds: the
// piece just read is deleted so that the rest moves to the front, and every
// deletion is undone afterwards, which leaves the host's text as it was.
//
// The text read must be all the pane holds, whatever its length answer said:
// the request that should reach the end asks for one byte more, so a pane
// that holds more than it measured shows it (a full piece that ends exactly
// at the measured end is deleted as well and followed by one more request).
// Each deletion is checked by the length it took off; one that took off
// nothing is not undone, since undoing it would undo an edit of the user's.
// Null when no memory could be had, or the pane kept part of its text back,
// held more than it measured, or did not delete a piece; PaneChanged tells
// when the deletions could not be undone either.
char* HostLink::ReadWholeText() {
    char* text = nullptr;
    if (MapExchange(false, text, false)) return text;

    uint32_t start = PaneSelectionStart();
    uint32_t length = PaneSelectionLength();
    uint32_t measured = PaneTextLength();
    uint32_t total = Min(measured, kLargestText);
    // Room for the one byte past the measured end and the NUL.
    auto* buffer = static_cast<char*>(PlatformAlloc(Heap, total + 2));
    if (!buffer) return nullptr;

    uint32_t asked = Min(total + 1, kPieceLimit);
    uint32_t got = GetTextPiece(EditorPane, buffer, asked + 1);
    uint32_t pos = got;
    uint32_t paneLength = measured;
    uint32_t deletions = 0;
    bool deletionFailed = false;
    while (got > 0 && pos <= total && (pos < total || got == asked)) {
        Send(EditorPane, EM_SETSEL, 0, static_cast<LPARAM>(got));
        Send(EditorPane, WM_CLEAR, 0, 0);
        uint32_t now = PaneTextLength();
        if (now != paneLength) ++deletions;   // it changed the text: it is undone below
        if (now + got != paneLength) {
            deletionFailed = true;
            break;
        }
        paneLength = now;
        asked = Min(got, total - pos + 1);
        got = GetTextPiece(EditorPane, buffer + pos, asked + 1);
        pos += got;
    }
    buffer[pos] = '\0';
    // The pane stopped giving text while it still holds some, gave more than
    // it measured, or its text holds a NUL: what was read is not its text
    // (the conversion and the write-back end at the first NUL), and writing
    // it back would delete the unread rest. A pane that measured more than
    // it holds has nothing left at this point and is read as it is.
    bool incomplete = deletionFailed || pos > total || (pos < total && PaneTextLength() > 0) ||
                      std::memchr(buffer, 0, pos);

    if (deletions > 0 && !UndoEdits(deletions, measured, start, length)) {
        // The pane kept the deletions (PaneChanged says so). When the whole
        // text is in hand it is put back as a whole; else it is lost to this
        // tool.
        if (incomplete || ReplaceWholeText(buffer) != kWriteDone) {
            PlatformFree(Heap, buffer);
            return nullptr;
        }
        PaneChanged = 0;
        Send(EditorPane, EM_SETSEL, start, static_cast<LPARAM>(start + length));
    }
    if (incomplete) {
        PlatformFree(Heap, buffer);
        return nullptr;
    }
    return buffer;
}

// The selection cut out of the whole text at the pane's offsets; a whole
// text that does not reach the selection's end fails the read.
char* HostLink::ReadSelectedText() {
    char* text = nullptr;
    if (MapExchange(false, text, true)) return text;

    uint32_t start = PaneSelectionStart();
    uint32_t length = PaneSelectionLength();
    char* whole = ReadWholeText();
    if (!whole) return nullptr;

    // A whole text that ends before the selection does cannot give the
    // selection: taking what there is would write a shorter text in place of
    // the whole selection and lose its unread end, so the read fails.
    uint32_t have = TextLength(whole);
    if (start > have || length > have - start) return nullptr;
    std::memmove(whole, whole + start, length);
    whole[length] = '\0';
    void* shrunk = PlatformReAlloc(Heap, whole, length + 1);
    return shrunk ? static_cast<char*>(shrunk) : whole;
}

// A write is done only when the pane holds exactly what it should: on the
// section route the host's answer says it took the text, not that it took
// all of it, so the pane's length decides on both routes. A write taken in
// part is undone, one undo per edit it made, and the pane's length then
// tells whether the host's text is back.
WriteResult HostLink::ReplaceWholeText(const char* text) {
    uint32_t n = TextLength(text);
    uint32_t start = PaneSelectionStart();
    uint32_t length = PaneSelectionLength();
    uint32_t before = PaneTextLength();

    char* slot = const_cast<char*>(text);
    uint32_t edits = 1;
    uint32_t taken = 0;
    if (MapExchange(true, slot, false)) {
        taken = PaneTextLength();
    } else {
        Send(EditorPane, EM_SETSEL, 0, -1);
        taken = ReplaceInPieces(text, n, before, 0, edits);
    }
    if (taken == n) return kWriteDone;
    return UndoEdits(edits, before, start, length) ? kWriteUndone : kWriteNotUndone;
}

WriteResult HostLink::ReplaceSelectedText(const char* text) {
    uint32_t start = PaneSelectionStart();
    uint32_t length = PaneSelectionLength();
    uint32_t n = TextLength(text);
    uint32_t before = PaneTextLength();
    uint32_t rest = before > length ? before - length : 0;   // bytes outside the selection

    char* slot = const_cast<char*>(text);
    uint32_t edits = 1;
    uint32_t taken = 0;
    if (MapExchange(true, slot, true)) {
        uint32_t now = PaneTextLength();
        taken = now > rest ? now - rest : 0;
    } else {
        taken = ReplaceInPieces(text, n, length, rest, edits);
    }
    if (taken != n)
        return UndoEdits(edits, before, start, length) ? kWriteUndone : kWriteNotUndone;
    Send(EditorPane, EM_SETSEL, start, static_cast<LPARAM>(start + n));
    return kWriteDone;
}

// The pane's selection (`selected` bytes, `rest` bytes outside it) replaced
// by the n bytes of `text`, one EM_REPLACESEL per piece the pane takes, until
// it has taken all or stops taking. Gives the bytes taken; `edits` receives
// the number of edits made, the undo steps that take them back.
uint32_t HostLink::ReplaceInPieces(const char* text, uint32_t n, uint32_t selected, uint32_t rest,
                                   uint32_t& edits) {
    Send(EditorPane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    uint32_t now = PaneTextLength();
    uint32_t taken = now > rest ? now - rest : 0;
    edits = selected > 0 || taken > 0 ? 1 : 0;
    uint32_t step = taken;
    while (taken < n && step > 0) {
        Send(EditorPane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text + taken));
        now = PaneTextLength();
        step = now > rest + taken ? now - rest - taken : 0;
        taken += step;
        if (step > 0) ++edits;
    }
    return taken;
}

void HostLink::SetCaret(uint32_t position) {
    Send(EditorPane, EM_SETSEL, position, static_cast<LPARAM>(position));
}
