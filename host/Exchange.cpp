// The text exchange with the host's editor pane: through the host's
// shared-memory section when the host offers it, else by edit-control
// messages in pieces. Portable: the host is reached through the link's
// PanePort, so that the decisions here (what was read, whether the pane
// still holds it, how to write, what the read-back says, when to undo) run
// against the real host under Win32 and against a fake pane natively.
#include <cstring>

#include "host/HostContract.h"
#include "host/HostLink.h"
#include "platform/ShiftJis.h"

namespace {

// The most bytes asked for by one WM_GETTEXT, its NUL not counted.
constexpr uint32_t kPieceLimit = 32760;
// The most bytes offered by one EM_REPLACESEL. Under Wine the text of a
// message from another process reaches the window's thread as UTF-16 on its
// stack, at most two bytes for each byte here: the stand-in editor (2 MiB of
// stack) ends with a stack overflow from a text of 1,043,844 characters on
// and takes 1,043,840. 256 KiB needs at most 512 KiB of the receiver's
// stack, half of the usual 1 MiB.
constexpr uint32_t kWritePieceLimit = 256u * 1024u;
// The section holds the text, its NUL and room to spare.
constexpr uint32_t kSectionSlack = 257;
// Texts and sections stay below 2 GB: every size below fits in 32 bits.
constexpr uint32_t kLargestText = 0x7FFFFFFFu - kSectionSlack;

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

// One WM_GETTEXT of at most `size` bytes (NUL included) into `out`. The
// pane's count is believed only within what was asked for.
uint32_t GetTextPiece(HostLink& link, char* out, uint32_t size) {
    intptr_t got = link.Send(kPaneGetText, size, reinterpret_cast<intptr_t>(out));
    if (got <= 0) return 0;
    return Min(static_cast<uint32_t>(got), size - 1);
}

// The end of the last whole character of `text` (n bytes) that ends at or
// before `limit`, walking from `from`, a character start. A lead byte
// without its trail byte counts as a character of its own.
uint32_t CharEnd(const char* text, uint32_t n, uint32_t from, uint32_t limit) {
    uint32_t at = from;
    while (at < limit) {
        uint32_t next = at + (at + 1 < n && IsDoubleBytePair(text + at) ? 2 : 1);
        if (next > limit) break;
        at = next;
    }
    return at;
}

uint32_t TextLength(const char* text) {
    size_t n = std::strlen(text);
    return n > kLargestText ? kLargestText + 1 : static_cast<uint32_t>(n);
}

}  // namespace

intptr_t HostLink::Send(PaneMessage message, uintptr_t wParam, intptr_t lParam) {
    if (Unanswered || !Port.Send) return 0;
    intptr_t answer = 0;
    if (Port.Send(Port.Context, message, wParam, lParam, kAnswerLimitMs, &answer)) return answer;
    // A host that does not answer is given up; the tool's box must not be
    // owned by it either, since showing the box waits for the owner.
    Unanswered = 1;
    HostWindow = nullptr;
    return 0;
}

// Both positions start as a value no pane can give: a pane that answers
// without writing them (a window that does not handle the message) has
// told nothing, and an empty selection at 0 must not be read from that.
bool HostLink::PaneSelection(uint32_t& start, uint32_t& length) {
    constexpr uint32_t kUnwritten = ~0u;
    uint32_t from = kUnwritten;
    uint32_t to = kUnwritten;
    Send(kPaneGetSel, reinterpret_cast<uintptr_t>(&from), reinterpret_cast<intptr_t>(&to));
    if (Unanswered || from == kUnwritten || to == kUnwritten) {
        if (!Unanswered) Contradicted = 1;
        start = 0;
        length = 0;
        return false;
    }
    start = from;
    length = to > from ? to - from : 0;
    return true;
}

uint32_t HostLink::PaneTextLength() {
    intptr_t length = Send(kPaneGetTextLength, 0, 0);
    return length > 0 ? static_cast<uint32_t>(length) : 0;
}

int HostLink::QuerySelectionState() {
    if (HostVersion < HostContract::kVersionSelState) {
        uint32_t start = 0;
        uint32_t length = 0;
        PaneSelection(start, length);
        return length != 0 ? 0 : -1;
    }
    intptr_t answer = Send(kHostGetSelState, 0, 0);
    if (answer >= -1 && answer <= 1) return static_cast<int>(answer);
    return -99999;
}

// A host that has stopped working may still answer every message, with 0:
// its text then reads as empty and "0" is "text is selected". So the answers
// are held against each other: "selected" needs a selection in the pane (a
// host whose two answers disagree cannot tell what the user meant, and
// reading either would convert the wrong text or nothing), and the selection
// state asked again after the read must be the one it was.
char* HostLink::ReadSource(uint8_t& selection) {
    int state = QuerySelectionState();
    // Every answer but "nothing selected" counts as a selection, an answer
    // out of range included.
    selection = state != -1 ? 1 : 0;
    char* text = selection ? ReadSelectedText() : ReadWholeText();
    if (!text || HostVersion < HostContract::kVersionSelState) return text;
    intptr_t again = Send(kHostGetSelState, 0, 0);
    if (Unanswered || (again != -1) != (selection != 0)) {
        if (!Unanswered) Contradicted = 1;
        return nullptr;
    }
    return text;
}

// The section is made for this one exchange (the port declines a name that
// exists already: its contents would not be the host's answer). `measured`,
// when given, receives the n of a read, kNotMeasured when none was measured.
bool HostLink::MapExchange(bool write, char*& text, bool selectionOnly, uint32_t* measured) {
    if (measured) *measured = kNotMeasured;
    if (!write) text = nullptr;
    if (Attaching || Unanswered || HostVersion < HostContract::kVersionTextMap ||
        !Port.BeginSection)
        return false;
    if (write && !text) return false;

    uint32_t n = 0;
    if (write) {
        n = TextLength(text);
    } else if (selectionOnly) {
        uint32_t start = 0;
        if (!PaneSelection(start, n)) return false;
    } else {
        n = PaneTextLength();
    }
    if (Unanswered || n > kLargestText) return false;
    if (measured && !write) *measured = n;

    char* base = Port.BeginSection(Port.Context, n + kSectionSlack);
    if (!base) return false;
    if (write) std::memcpy(base, text, n + 1);
    intptr_t answer = Send(write ? kHostSetTextMap : kHostGetTextMap, selectionOnly ? 1 : 0,
                           write ? static_cast<intptr_t>(n) : 0);
    bool done = answer != 0;
    if (done && !write) {
        // A NUL within the n bytes means the host wrote less than it
        // measured, or a text that holds a NUL. Either way these bytes would
        // stand for the whole text or selection and the write-back would cut
        // the rest, so the exchange is declined and the pane's own route
        // decides. The same when byte n is not the NUL: the host wrote more
        // than the tool measured (its text grew, or its length answer was
        // low), and these n bytes are only the start of its text. The copy
        // is checked, not the section, which the host could still change.
        auto* buffer = static_cast<char*>(PlatformAlloc(Heap, n + 1));
        if (buffer) std::memcpy(buffer, base, n);
        if (!buffer || std::memchr(buffer, 0, n) || base[n] != '\0') {
            if (buffer) PlatformFree(Heap, buffer);
            done = false;
        } else {
            text = buffer;
        }
    }
    Port.EndSection(Port.Context);
    return done;
}

// Sends `count` EM_UNDO, for the edits this tool made, the last first; then
// puts back the selection noted before them. True when the pane's length is
// `length` again, the length it had before the edits.
bool HostLink::UndoEdits(uint32_t count, uint32_t length, uint32_t selStart, uint32_t selLength) {
    for (uint32_t i = 0; i < count; ++i) Send(kPaneUndo, 0, 0);
    bool restored = !Unanswered && PaneTextLength() == length;
    Send(kPaneSetSel, selStart, static_cast<intptr_t>(selStart + selLength));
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
// The platform drops a lead byte that ends a piece without its trail byte,
// so a piece may come one byte short: each request asks for as much as the
// largest piece so far, so that a short piece never shrinks the next one.
// Each deletion is checked by the length it took off; one that took off
// nothing is not undone, since undoing it would undo an edit of the user's.
// Null when no memory could be had, the host stopped answering, or the pane
// kept part of its text back, held more than it measured, or did not delete
// a piece; PaneChanged tells when the deletions could not be undone either.
// Every answer is held against what the pane said before: its selection
// lies within its text, a text that measured n > 0 bytes for the section
// does not measure 0 a moment later, and a piece of 0 bytes before the
// measured end is a pane that stopped giving its text, not the text's end.
// The first request asks for at most `firstRequest` bytes: kPieceLimit for
// the text to convert; the checks of a write ask for the whole text at once,
// which a pane that gives it so answers in one message.
char* HostLink::FetchWholeText(uint32_t firstRequest) {
    char* text = nullptr;
    uint32_t said = kNotMeasured;   // the length measured for the section
    if (Contradicted) return nullptr;
    if (MapExchange(false, text, false, &said)) return text;
    if (Unanswered || Contradicted) return nullptr;

    uint32_t start = 0;
    uint32_t length = 0;
    if (!PaneSelection(start, length)) return nullptr;
    uint32_t measured = PaneTextLength();
    if (Unanswered) return nullptr;
    if ((said != kNotMeasured && said > 0 && measured == 0) || start > measured ||
        length > measured - start) {
        Contradicted = 1;
        return nullptr;
    }
    uint32_t total = Min(measured, kLargestText);
    // Room for the one byte past the measured end and the NUL.
    auto* buffer = static_cast<char*>(PlatformAlloc(Heap, total + 2));
    if (!buffer) return nullptr;

    uint32_t asked = Min(total + 1, firstRequest);
    uint32_t got = GetTextPiece(*this, buffer, asked + 1);
    uint32_t piece = got;   // the largest piece the pane gave
    uint32_t pos = got;
    uint32_t paneLength = measured;
    uint32_t deletions = 0;
    bool deletionFailed = false;
    while (got > 0 && pos <= total && (pos < total || got == asked)) {
        Send(kPaneSetSel, 0, static_cast<intptr_t>(got));
        Send(kPaneClear, 0, 0);
        uint32_t now = PaneTextLength();
        if (now != paneLength) ++deletions;   // it changed the text: it is undone below
        if (now + got != paneLength) {
            deletionFailed = true;
            break;
        }
        paneLength = now;
        asked = Min(Min(piece, kPieceLimit), total - pos + 1);
        got = GetTextPiece(*this, buffer + pos, asked + 1);
        if (got > piece) piece = got;
        pos += got;
    }
    buffer[pos] = '\0';
    // The pane stopped giving text before the end it measured, gave more
    // than it measured, or its text holds a NUL: what was read is not its
    // text (the conversion and the write-back end at the first NUL), and
    // writing it back would delete the unread rest.
    bool incomplete = deletionFailed || pos != total || std::memchr(buffer, 0, pos) || Unanswered;
    if (pos < total && !deletionFailed) Contradicted = 1;

    if (deletions > 0 && !UndoEdits(deletions, measured, start, length)) {
        // The pane kept the deletions (PaneChanged says so, and stays set:
        // the deletions stay in its undo history). When the whole text is in
        // hand it is put back as a whole; else it is lost to this tool.
        uint32_t edits = 0;
        uint32_t left = PaneTextLength();
        Send(kPaneSetSel, 0, -1);
        if (incomplete || Unanswered ||
            PutText(buffer, pos, false, 0, left, 0, edits) != pos || PaneTextLength() != pos) {
            PlatformFree(Heap, buffer);
            return nullptr;
        }
        Send(kPaneSetSel, start, static_cast<intptr_t>(start + length));
    }
    if (incomplete || Unanswered) {
        PlatformFree(Heap, buffer);
        return nullptr;
    }
    return buffer;
}

// The selection, through the section or cut out of the whole text at the
// pane's offsets; `start` and `length` receive the selection it is. Null
// when the selection moved while it was read (the text would then go back
// somewhere else than it came from) or the whole text does not reach the
// selection's end.
char* HostLink::FetchSelectedText(uint32_t& start, uint32_t& length, uint32_t firstRequest) {
    if (Contradicted || !PaneSelection(start, length)) return nullptr;
    char* text = nullptr;
    if (!MapExchange(false, text, true)) {
        if (Unanswered || !PaneSelection(start, length)) return nullptr;
        char* whole = FetchWholeText(firstRequest);
        if (!whole) return nullptr;
        // A whole text that ends before the selection does cannot give the
        // selection: taking what there is would write a shorter text in place
        // of the whole selection and lose its unread end, so the read fails.
        uint32_t have = TextLength(whole);
        if (start > have || length > have - start) return nullptr;
        std::memmove(whole, whole + start, length);
        whole[length] = '\0';
        void* shrunk = PlatformReAlloc(Heap, whole, length + 1);
        text = shrunk ? static_cast<char*>(shrunk) : whole;
    }
    uint32_t at = 0;
    uint32_t selected = 0;
    if (TextLength(text) != length || !PaneSelection(at, selected) || at != start ||
        selected != length || Unanswered)
        return nullptr;
    return text;
}

// A copy of what was read, kept for the checks of the write.
bool HostLink::KeepSource(const char* text, bool selection, uint32_t start, uint32_t length) {
    uint32_t n = TextLength(text);
    auto* copy = static_cast<char*>(PlatformAlloc(Heap, n + 1));
    if (!copy) return false;
    std::memcpy(copy, text, n + 1);
    SourceCopy = copy;
    SourceLength = n;
    SourceIsSelection = selection ? 1 : 0;
    SourceStart = start;
    SourceSelLength = length;
    SourcePaneLength = PaneTextLength();
    return !Unanswered;
}

char* HostLink::ReadWholeText() {
    char* text = FetchWholeText(kPieceLimit);
    return text && KeepSource(text, false, 0, 0) ? text : nullptr;
}

// Called when the host says text is selected: an empty selection in the
// pane contradicts it, and the read fails before anything is sent for it.
char* HostLink::ReadSelectedText() {
    uint32_t start = 0;
    uint32_t length = 0;
    if (!PaneSelection(start, length)) return nullptr;
    if (length == 0) {
        Contradicted = 1;
        return nullptr;
    }
    char* text = FetchSelectedText(start, length, kPieceLimit);
    if (text && length == 0) {   // the selection went while it was read
        Contradicted = 1;
        return nullptr;
    }
    return text && KeepSource(text, true, start, length) ? text : nullptr;
}

// True when the pane holds the n bytes of `text` as its whole text, or
// (selection) from `start` on, read back through the same route as a read.
// With `selection` the pane's selection is left on those bytes.
bool HostLink::PaneHolds(const char* text, uint32_t n, bool selection, uint32_t start) {
    char* now = nullptr;
    bool same = false;
    if (selection) {
        Send(kPaneSetSel, start, static_cast<intptr_t>(start + n));
        uint32_t at = 0;
        uint32_t length = 0;
        now = FetchSelectedText(at, length, kLargestText);
        same = now && at == start && length == n;
    } else {
        now = FetchWholeText(kLargestText);
        same = now && TextLength(now) == n;
    }
    same = same && std::memcmp(now, text, n) == 0 && !Unanswered;
    if (now) PlatformFree(Heap, now);
    return same;
}

// The pane still holds what the last read gave, where it gave it. Its
// selection and length are asked every time; after the preview, while which
// the user may have edited the text, the text itself is read again.
bool HostLink::PaneHoldsSource() {
    if (!SourceCopy || PaneTextLength() != SourcePaneLength) return false;
    uint32_t start = 0;
    uint32_t length = 0;
    if (SourceIsSelection &&
        (!PaneSelection(start, length) || start != SourceStart || length != SourceSelLength))
        return false;
    if (!SourceShown) return !Unanswered;
    if (!SourceIsSelection) return PaneHolds(SourceCopy, SourceLength, false, 0);
    return PaneHolds(SourceCopy, SourceLength, true, SourceStart);
}

WriteResult HostLink::ReplaceWholeText(const char* text) { return Replace(text, false); }

WriteResult HostLink::ReplaceSelectedText(const char* text) { return Replace(text, true); }

// A write is done only when the pane holds exactly what it should: the
// host's answer (on the section route) or the pane's length (in pieces) says
// that it took a text, not that it took this one where it was meant, so the
// pane is read back. A write not taken as meant is undone, one undo per edit
// it made, unless the pane's text is as it was already (the host took
// nothing); then the text read back tells whether the host's text is back.
WriteResult HostLink::Replace(const char* text, bool selection) {
    if (!SourceCopy || SourceIsSelection != (selection ? 1 : 0) || !PaneHoldsSource())
        return PaneChanged ? kWriteNotUndone : kWriteUndone;   // nothing written

    uint32_t n = TextLength(text);
    uint32_t start = SourceStart;
    uint32_t length = SourceSelLength;
    if (!selection && !PaneSelection(start, length))   // nothing written
        return PaneChanged ? kWriteNotUndone : kWriteUndone;
    uint32_t before = PaneTextLength();
    uint32_t selected = selection ? SourceSelLength : before;
    uint32_t rest = before > selected ? before - selected : 0;   // bytes outside what is replaced
    uint32_t at = selection ? SourceStart : 0;

    uint32_t edits = 0;
    uint32_t taken = PutText(text, n, selection, at, selected, rest, edits);
    if (!Unanswered && taken == n && PaneTextLength() == rest + n && PaneHolds(text, n, selection, at)) {
        if (selection) Send(kPaneSetSel, at, static_cast<intptr_t>(at + n));
        if (!Unanswered) return kWriteDone;
    }
    if (Unanswered) {
        // The host may have taken the text, or part of it, before it stopped
        // answering: its text is unknown.
        PaneChanged = 1;
        return kWriteNotUndone;
    }
    bool restored = PaneTextLength() == before && PaneHolds(SourceCopy, SourceLength, selection, at);
    if (!restored && edits > 0) {
        UndoEdits(edits, before, start, length);
        restored = PaneTextLength() == before && PaneHolds(SourceCopy, SourceLength, selection, at);
    }
    Send(kPaneSetSel, start, static_cast<intptr_t>(start + length));
    if (!restored || Unanswered) PaneChanged = 1;
    return PaneChanged ? kWriteNotUndone : kWriteUndone;
}

// The n bytes of `text` in place of the whole text or of the selection of
// `selected` bytes from `start` (`rest` bytes outside it): through the
// section when the host takes it there, else in pieces. Gives the bytes the
// pane took; `edits` receives the edits made, the undo steps that take them
// back.
uint32_t HostLink::PutText(const char* text, uint32_t n, bool selection, uint32_t start,
                           uint32_t selected, uint32_t rest, uint32_t& edits) {
    edits = 0;
    char* slot = const_cast<char*>(text);
    if (MapExchange(true, slot, selection)) {
        edits = 1;
        uint32_t now = PaneTextLength();
        return now > rest ? now - rest : 0;
    }
    if (Unanswered) return 0;
    if (selection)
        Send(kPaneSetSel, start, static_cast<intptr_t>(start + selected));
    else
        Send(kPaneSetSel, 0, -1);
    return ReplaceInPieces(text, n, start, selected, rest, edits);
}

// The first EM_REPLACESEL offers the text whole when it is at most
// kWritePieceLimit bytes long, so that the conversion is one undo step in
// the pane; a longer text is offered kWritePieceLimit bytes at a time. A pane
// that takes less shows how much it takes per message. The rest goes in
// pieces of whole characters no longer than that, each from a copy that ends
// with a NUL: a piece may never begin with a trail byte, since the platform
// carries the text of these messages as characters and would turn a lone
// byte into another character. When a piece the pane took ends inside a
// character, that character's first byte is replaced again by the next piece.
uint32_t HostLink::ReplaceInPieces(const char* text, uint32_t n, uint32_t start, uint32_t selected,
                                   uint32_t rest, uint32_t& edits) {
    edits = 0;
    uint32_t first = n <= kWritePieceLimit ? n : CharEnd(text, n, 0, kWritePieceLimit);
    char* piece = nullptr;
    if (first < n) {
        piece = static_cast<char*>(PlatformAlloc(Heap, kWritePieceLimit + 1));
        if (!piece) return 0;
        std::memcpy(piece, text, first);
        piece[first] = '\0';
    }
    Send(kPaneReplaceSel, 0, reinterpret_cast<intptr_t>(piece ? piece : text));
    uint32_t now = PaneTextLength();
    uint32_t taken = now > rest ? now - rest : 0;
    edits = selected > 0 || taken > 0 ? 1 : 0;
    uint32_t capacity = taken;   // the most bytes the pane took from one message
    uint32_t mark = 0;           // a character start at or before `taken`
    while (taken < n && capacity > 0 && !Unanswered) {
        mark = CharEnd(text, n, mark, taken);
        uint32_t end = CharEnd(text, n, mark, Min(n, mark + capacity));
        if (end <= taken) break;   // not one whole character more fits
        if (!piece) piece = static_cast<char*>(PlatformAlloc(Heap, capacity + 1));
        if (!piece) break;
        std::memcpy(piece, text + mark, end - mark);
        piece[end - mark] = '\0';
        Send(kPaneSetSel, start + mark, static_cast<intptr_t>(start + taken));
        Send(kPaneReplaceSel, 0, reinterpret_cast<intptr_t>(piece));
        now = PaneTextLength();
        uint32_t got = now > rest + mark ? now - rest - mark : 0;
        if (got > 0 || taken > mark) ++edits;
        if (got < end - mark) capacity = got;
        bool progressed = mark + got > taken;
        taken = mark + got;
        if (!progressed) break;
    }
    if (piece) PlatformFree(Heap, piece);
    return taken;
}

void HostLink::SetCaret(uint32_t position) {
    Send(kPaneSetSel, position, static_cast<intptr_t>(position));
}
