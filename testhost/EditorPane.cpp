// The editor pane of the stand-in host. Offsets, lengths and counts are bytes
// of the Shift_JIS text throughout; positions from other processes are only
// clamped to the text, never moved to a character boundary, so that the host
// answers exactly what it was asked. Keyboard and mouse move by characters.
#include "testhost/EditorPane.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/HostContract.h"
#include "platform/ShiftJis.h"

namespace {

// One edit: at Pos, Removed was replaced by Inserted; the selection before it.
struct PaneEdit {
    // Byte offset into the text as it stood when the edit was made; UndoOne puts Removed back here
    // over as many bytes as Inserted has.
    uint32_t Pos;
    std::string Removed;
    std::string Inserted;
    // Both ends are kept unsorted, so undoing restores the direction of the selection as well as
    // its range.
    uint32_t Anchor;
    uint32_t Caret;
};

// One per pane window: allocated at WM_NCCREATE, reached through the window's user data, deleted
// at WM_NCDESTROY.
struct PaneState {
    std::string Text;
    // May lie after Caret when the selection was extended backwards; SelStart and SelEnd sort the
    // two. Equal values mean nothing is selected.
    uint32_t Anchor = 0;  // where the selection began
    uint32_t Caret = 0;   // where it ends; the caret is drawn here
    // Newest edit at the back. EM_CANUNDO and EM_GETMODIFY are both answered from whether this is
    // empty.
    std::vector<PaneEdit> Undo;
    // Zero-based index of the first line drawn, counting lines by LF as LineIndex and StartOfLine
    // do.
    uint32_t TopLine = 0;
    int PendingLead = -1;  // a lead byte typed, waiting for its trail byte
    bool Dragging = false;
};

// Shared by all panes and filled by RegisterEditorPane, so that has to run before the first pane
// is created.
PaneSettings g_Settings;
HFONT g_Font = nullptr;

// Null before WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it, which
// is why the public functions below test the result.
PaneState* StateOf(HWND pane) {
    return reinterpret_cast<PaneState*>(GetWindowLongPtrA(pane, GWLP_USERDATA));
}

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }
uint32_t Size(const std::string& s) { return static_cast<uint32_t>(s.size()); }


// Bytes of the character at pos: 2 for a double-byte pair, 2 for CR LF, else 1.
uint32_t CharLength(const std::string& t, uint32_t pos) {
    // At or past the end the length is 0, so a loop that advances by it needs its own bound.
    if (pos >= t.size()) return 0;
    unsigned char b = static_cast<unsigned char>(t[pos]);
    if (pos + 1 < t.size()) {
        unsigned char n = static_cast<unsigned char>(t[pos + 1]);
        if (IsShiftJisPair(b, n)) return 2;
        if (b == '\r' && n == '\n') return 2;
    }
    return 1;
}

// A position on an LF belongs to the line that this LF ends. A CR alone does not start a new line.
uint32_t LineStart(const std::string& t, uint32_t pos) {
    while (pos > 0 && t[pos - 1] != '\n') --pos;
    return pos;
}

// The end of a line's text, before its CR LF or LF.
uint32_t LineEnd(const std::string& t, uint32_t pos) {
    uint32_t start = LineStart(t, pos);
    uint32_t p = pos;
    while (p < t.size() && t[p] != '\n') ++p;
    // A CR is left out only when an LF follows it. The test against start keeps t[p - 1] inside
    // this line, and off the front of the text when p is 0.
    if (p < t.size() && p > start && t[p - 1] == '\r') --p;
    return p;
}

// The start of the character before pos, walking from the line's start
// (LF is never a trail byte, so a line start is always a character start).
uint32_t PrevChar(const std::string& t, uint32_t pos) {
    if (pos == 0) return 0;
    // Starting from pos - 1 lets a position just behind an LF step back into the line before. For
    // "ab\r\n" and pos 4 the walk visits 0, 1 and 2, and gives 2, the start of the CR LF.
    uint32_t p = LineStart(t, pos - 1);
    if (p == pos) return pos - 1;
    uint32_t last = p;
    while (p < pos) {
        last = p;
        uint32_t n = CharLength(t, p);
        // pos lies inside a two-byte character, which a position set from outside can do: the
        // answer is that character's start.
        if (p + n > pos) break;
        p += n;
    }
    return last;
}

uint32_t NextChar(const std::string& t, uint32_t pos) {
    if (pos >= t.size()) return Size(t);
    return pos + CharLength(t, pos);
}

uint32_t LineIndex(const std::string& t, uint32_t pos) {
    uint32_t line = 0;
    for (uint32_t i = 0; i < pos && i < t.size(); ++i)
        if (t[i] == '\n') ++line;
    return line;
}

uint32_t StartOfLine(const std::string& t, uint32_t line) {
    uint32_t pos = 0;
    while (line > 0 && pos < t.size()) {
        if (t[pos] == '\n') --line;
        ++pos;
    }
    return line > 0 ? Size(t) : pos;
}

// The bytes an edit from outside may insert beside `kept` bytes that stay.
uint32_t Room(uint32_t kept) {
    uint32_t limit = Min(kLargestPaneText, g_Settings.TakeLimit);
    // The comparison comes first because the unsigned subtraction would wrap: with a limit of 100,
    // 90 kept bytes leave room for 10, and 120 leave 0.
    return kept < limit ? limit - kept : 0;
}

// The pane draws and measures at most this many bytes of a line: the rest
// lies beyond the window's right edge. Without the cut, a text of one long
// line (megabytes without a line break) made every message from outside
// measure the whole line with GDI to place the caret, seconds per message.
constexpr uint32_t kLongestDrawnLine = 4096;

// A position beyond the cut is treated as lying at the cut: on a line starting at 0, a caret at
// 5000 is measured and shown as at 4096.
uint32_t DrawnEnd(uint32_t lineStart, uint32_t pos) {
    return Min(pos, lineStart + kLongestDrawnLine);
}

uint32_t SelStart(const PaneState& s) { return Min(s.Anchor, s.Caret); }
uint32_t SelEnd(const PaneState& s) { return Max(s.Anchor, s.Caret); }

// Replaces [pos, pos + len) by bytes as one undoable edit; the caret goes to
// the end of the new bytes.
void Edit(PaneState& s, uint32_t pos, uint32_t len, const std::string& bytes) {
    // pos is clamped first because the clamp of len subtracts it from the size.
    pos = Min(pos, Size(s.Text));
    len = Min(len, Size(s.Text) - pos);
    // An edit that changes nothing leaves no undo entry and does not touch the selection.
    if (len == 0 && bytes.empty()) return;
    // Built before the replacement, while the old bytes and the old selection are still there to
    // be copied.
    PaneEdit e{pos, s.Text.substr(pos, len), bytes, s.Anchor, s.Caret};
    s.Text.replace(pos, len, bytes);
    s.Undo.push_back(std::move(e));
    s.Anchor = s.Caret = pos + Size(bytes);
}

// Takes back the newest edit, text and selection. If "b" in "abc" was replaced by "XY", the two
// bytes at 1 in "aXYc" become "b" again. The undone edit is dropped, so there is no redo.
bool UndoOne(PaneState& s) {
    if (s.Undo.empty()) return false;
    PaneEdit& e = s.Undo.back();
    s.Text.replace(e.Pos, e.Inserted.size(), e.Removed);
    s.Anchor = Min(e.Anchor, Size(s.Text));
    s.Caret = Min(e.Caret, Size(s.Text));
    // Comes last because e refers to the element being removed.
    s.Undo.pop_back();
    return true;
}

int LineHeight(HWND pane) {
    HDC dc = GetDC(pane);
    HGDIOBJ old = SelectObject(dc, g_Font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(pane, dc);
    // Must not be 0: KeepCaretVisible and HitTest divide by it.
    return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

// Measures with whatever font is selected into dc, so callers select g_Font first.
int TextWidth(HDC dc, const char* text, uint32_t length) {
    if (length == 0) return 0;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text, static_cast<int>(length), &size);
    return size.cx;
}

void KeepCaretVisible(HWND pane, PaneState& s) {
    RECT rc;
    GetClientRect(pane, &rc);
    int lines = (rc.bottom - rc.top) / LineHeight(pane);
    // A window lower than one line still counts as showing one, so the caret's line becomes the
    // top line.
    if (lines < 1) lines = 1;
    uint32_t line = LineIndex(s.Text, s.Caret);
    if (line < s.TopLine) s.TopLine = line;
    if (line >= s.TopLine + static_cast<uint32_t>(lines)) s.TopLine = line - lines + 1;
}

void PlaceCaret(HWND pane, PaneState& s) {
    // The system caret is shared by the thread's windows, so a pane without the focus must not
    // move it.
    if (GetFocus() != pane) return;
    int height = LineHeight(pane);
    uint32_t start = LineStart(s.Text, s.Caret);
    HDC dc = GetDC(pane);
    HGDIOBJ old = SelectObject(dc, g_Font);
    // The 2 is the left margin that Paint and HitTest use too; the three have to agree for the
    // caret to stand between the drawn characters.
    int x = 2 + TextWidth(dc, s.Text.data() + start, DrawnEnd(start, s.Caret) - start);
    SelectObject(dc, old);
    ReleaseDC(pane, dc);
    // Signed, because after scrolling with the wheel the caret's line can lie above the top line;
    // the caret then goes to a negative y, out of view.
    int line = static_cast<int>(LineIndex(s.Text, s.Caret)) - static_cast<int>(s.TopLine);
    SetCaretPos(x, line * height);
}

// To be called after a change of text or selection. Scrolling comes first because PlaceCaret works
// from TopLine.
void Changed(HWND pane, PaneState& s) {
    KeepCaretVisible(pane, s);
    InvalidateRect(pane, nullptr, TRUE);
    PlaceCaret(pane, s);
}

void Paint(HWND pane, PaneState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(pane, &ps);
    HGDIOBJ old = SelectObject(dc, g_Font);
    RECT rc;
    GetClientRect(pane, &rc);
    int height = LineHeight(pane);
    uint32_t selStart = SelStart(s), selEnd = SelEnd(s);
    uint32_t pos = StartOfLine(s.Text, s.TopLine);
    // pos may equal the text's size, which is an empty text or the empty line behind a final LF;
    // such a line draws nothing and ends the loop.
    for (int y = 0; y < rc.bottom && pos <= s.Text.size(); y += height) {
        uint32_t end = LineEnd(s.Text, pos);
        uint32_t drawn = DrawnEnd(pos, end);
        int x = 2;
        // Three runs: before, inside and after the selection.
        uint32_t cuts[4] = {pos, Min(Max(selStart, pos), drawn), Min(Max(selEnd, pos), drawn),
                            drawn};
        // The cuts are clamped to the line, so runs outside the selection come out empty. A line
        // at 10 to 20 with 15 to 40 selected gives 10, 15, 20, 20: plain, highlighted, nothing.
        for (int run = 0; run < 3; ++run) {
            uint32_t a = cuts[run], b = cuts[run + 1];
            if (b <= a) continue;
            bool selected = run == 1;
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            TextOutA(dc, x, y, s.Text.data() + a, static_cast<int>(b - a));
            x += TextWidth(dc, s.Text.data() + a, b - a);
        }
        if (end >= s.Text.size()) break;
        // LineEnd stopped before a CR, so the LF itself is looked for and stepped over.
        pos = end;
        while (pos < s.Text.size() && s.Text[pos] != '\n') ++pos;
        ++pos;
    }
    SelectObject(dc, old);
    EndPaint(pane, &ps);
}

uint32_t HitTest(HWND pane, PaneState& s, int x, int y) {
    int height = LineHeight(pane);
    // While the mouse is captured, y can be negative; the top visible line is used then.
    int row = y < 0 ? 0 : y / height;
    uint32_t pos = StartOfLine(s.Text, s.TopLine + static_cast<uint32_t>(row));
    uint32_t end = DrawnEnd(pos, LineEnd(s.Text, pos));
    HDC dc = GetDC(pane);
    HGDIOBJ old = SelectObject(dc, g_Font);
    uint32_t p = pos;
    while (p < end) {
        uint32_t n = CharLength(s.Text, p);
        // Both edges are measured from the line's start, as PlaceCaret does, rather than by adding
        // up single widths.
        int left = 2 + TextWidth(dc, s.Text.data() + pos, p - pos);
        int right = 2 + TextWidth(dc, s.Text.data() + pos, p + n - pos);
        // The nearer edge wins: for a character from 10 to 24 the middle is 17, so x 16 gives the
        // place before it and x 17 the place behind it.
        if (x < (left + right) / 2) break;
        p += n;
    }
    SelectObject(dc, old);
    ReleaseDC(pane, dc);
    // A two-byte character across the drawing cut can carry p one byte past end.
    return Min(p, end);
}

void MoveCaret(PaneState& s, uint32_t pos, bool extend) {
    s.Caret = pos;
    if (!extend) s.Anchor = pos;
}

void KeyDown(HWND pane, PaneState& s, WPARAM key) {
    // GetKeyState sets the high bit while the key is down, which makes the short negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    const std::string& t = s.Text;
    switch (key) {
    case VK_LEFT:
        MoveCaret(s, PrevChar(t, s.Caret), shift);
        break;
    case VK_RIGHT:
        MoveCaret(s, NextChar(t, s.Caret), shift);
        break;
    case VK_HOME:
        MoveCaret(s, LineStart(t, s.Caret), shift);
        break;
    case VK_END:
        MoveCaret(s, LineEnd(t, s.Caret), shift);
        break;
    case VK_UP:
    case VK_DOWN: {
        uint32_t line = LineIndex(t, s.Caret);
        // A column is counted in bytes, so it matches what is seen only as far as the font gives a
        // pair twice the width of a single byte.
        uint32_t column = s.Caret - LineStart(t, s.Caret);
        if (key == VK_UP && line == 0) break;
        uint32_t target = key == VK_UP ? line - 1 : line + 1;
        uint32_t start = StartOfLine(t, target);
        // Without a line below, StartOfLine gives the text's end, still on an earlier line: from
        // "ab" the caret stays, while from "ab\n" it moves to the empty line at 3.
        if (key == VK_DOWN && LineIndex(t, start) != target) break;
        uint32_t end = LineEnd(t, start), p = start;
        while (p < end && p - start < column) p = NextChar(t, p);
        // The walk goes by whole characters and may pass the column by a byte: column 3 in a line
        // of pairs lands at 4.
        MoveCaret(s, Min(p, end), shift);
        break;
    }
    case VK_DELETE:
        if (s.Anchor != s.Caret)
            Edit(s, SelStart(s), SelEnd(s) - SelStart(s), std::string());
        else
            Edit(s, s.Caret, NextChar(t, s.Caret) - s.Caret, std::string());
        break;
    default:
        // Keys not handled here return without the repaint; those with a character arrive as
        // WM_CHAR.
        return;
    }
    Changed(pane, s);
}

void Char(HWND pane, PaneState& s, WPARAM wParam) {
    unsigned char c = static_cast<unsigned char>(wParam & 0xFF);
    std::string bytes;
    // Tested before everything else, because a trail byte can itself have a lead byte's value and
    // would otherwise start a new pair. The two bytes come in separate WM_CHAR messages and go in
    // as one edit.
    if (s.PendingLead >= 0) {
        bytes.push_back(static_cast<char>(s.PendingLead));
        s.PendingLead = -1;
        bytes.push_back(static_cast<char>(c));
    } else if (IsLeadByte(c)) {
        s.PendingLead = c;
        return;
    } else if (c == 1) {  // Ctrl+A
        s.Anchor = 0;
        s.Caret = Size(s.Text);
        Changed(pane, s);
        return;
    } else if (c == 26) {  // Ctrl+Z
        UndoOne(s);
        Changed(pane, s);
        return;
    } else if (c == '\b') {
        if (s.Anchor != s.Caret)
            Edit(s, SelStart(s), SelEnd(s) - SelStart(s), std::string());
        else {
            // At the start of the text PrevChar gives 0, the length is 0 and Edit does nothing.
            uint32_t p = PrevChar(s.Text, s.Caret);
            Edit(s, p, s.Caret - p, std::string());
        }
        Changed(pane, s);
        return;
    } else if (c == '\r') {
        bytes = "\r\n";
    } else if (c < 0x20 && c != '\t') {
        return;
    } else {
        bytes.push_back(static_cast<char>(c));
    }
    // Typing is held to kLargestPaneText alone; TakeLimit applies to the edits that go through
    // Room.
    if (Size(s.Text) + Size(bytes) > kLargestPaneText) return;
    Edit(s, SelStart(s), SelEnd(s) - SelStart(s), bytes);
    Changed(pane, s);
}

// Answers one message from outside; detail receives what the log should show.
bool EditMessage(HWND pane, PaneState& s, UINT message, WPARAM wParam, LPARAM lParam,
                 LRESULT* result, char* detail, size_t detailSize) {
    // The length before any change; the cases below clamp and compute with it.
    uint32_t length = Size(s.Text);
    switch (message) {
    // With UnderReport 5 a text of 12 bytes is reported as 7 and one of 3 as 0. WM_GETTEXT still
    // works from the true length.
    case WM_GETTEXTLENGTH:
        *result = static_cast<LRESULT>(length > g_Settings.UnderReport ? length - g_Settings.UnderReport : 0);
        return true;
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        // A size of 0 leaves no place even for the NUL, and subtracting 1 from it below would
        // wrap.
        if (wParam == 0 || !out) {
            *result = 0;
            return true;
        }
        // The size given counts the NUL: a buffer of 11 gets at most 10 bytes of text, fewer if
        // GetPiece is smaller.
        uint32_t n = Min(Min(static_cast<uint32_t>(wParam) - 1, length), g_Settings.GetPiece);
        std::memcpy(out, s.Text.data(), n);
        out[n] = '\0';
        *result = static_cast<LRESULT>(n);
        std::snprintf(detail, detailSize, "size=%u copied=%u", static_cast<unsigned>(wParam), n);
        return true;
    }
    case WM_SETTEXT: {
        const char* in = reinterpret_cast<const char*>(lParam);
        std::string text = in ? std::string(in, strnlen(in, kLargestPaneText)) : std::string();
        s.Text = text;
        s.Anchor = s.Caret = 0;
        // The recorded edits hold offsets into the text just replaced, so they cannot be kept.
        s.Undo.clear();
        s.TopLine = 0;
        Changed(pane, s);
        *result = TRUE;
        std::snprintf(detail, detailSize, "length=%u", Size(text));
        return true;
    }
    case EM_GETSEL: {
        uint32_t start = SelStart(s), end = SelEnd(s);
        // Either pointer may be null. They carry the full offsets, while the packed result has 16
        // bits for each and becomes -1 when one does not fit.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
        *result = (start > 0xFFFF || end > 0xFFFF) ? -1 : static_cast<LRESULT>(MAKELONG(start, end));
        std::snprintf(detail, detailSize, "start=%u end=%u", start, end);
        return true;
    }
    case EM_SETSEL: {
        LONG a = static_cast<LONG>(wParam), b = static_cast<LONG>(lParam);
        if (a == -1) {
            s.Anchor = s.Caret;  // -1 as the start drops the selection
        } else {
            // A negative value means the text's end, so 0 and -1 select everything. The order is
            // kept: 8 and 3 put the caret at 3.
            uint32_t anchor = a < 0 ? length : Min(static_cast<uint32_t>(a), length);
            uint32_t caret = b < 0 ? length : Min(static_cast<uint32_t>(b), length);
            s.Anchor = anchor;
            s.Caret = caret;
        }
        Changed(pane, s);
        *result = 0;
        std::snprintf(detail, detailSize, "start=%u end=%u", SelStart(s), SelEnd(s));
        return true;
    }
    // Both remove the selection as an undoable edit; the clipboard is not touched for WM_CUT.
    case WM_CLEAR:
    case WM_CUT: {
        uint32_t start = SelStart(s), n = SelEnd(s) - start;
        if (g_Settings.IgnoreClear) n = 0;
        if (n > 0) Edit(s, start, n, std::string());
        Changed(pane, s);
        *result = 0;
        std::snprintf(detail, detailSize, "removed=%u", n);
        return true;
    }
    case EM_REPLACESEL: {
        const char* in = reinterpret_cast<const char*>(lParam);
        uint32_t offered = in ? static_cast<uint32_t>(strnlen(in, kLargestPaneText)) : 0;
        uint32_t start = SelStart(s), n = SelEnd(s) - start;
        // The smallest of three limits. For 100 bytes with 20 selected, 50 offered, PutPiece 30
        // and TakeLimit 90, the 80 bytes that stay leave room for 10, so 10 are taken.
        uint32_t take = Min(Min(offered, g_Settings.PutPiece), Room(length - n));
        if (g_Settings.WriteIgnored) {
            take = 0;
        } else {
            size_t depth = s.Undo.size();
            Edit(s, start, n, std::string(in ? in : "", take));
            // The depth is compared because an edit that changed nothing pushed no entry, and
            // popping then would drop an earlier edit.
            if (g_Settings.WriteNoUndo && s.Undo.size() > depth) s.Undo.pop_back();
        }
        Changed(pane, s);
        *result = 0;
        std::snprintf(detail, detailSize, "offered=%u took=%u replaced=%u", offered, take, n);
        return true;
    }
    case EM_UNDO:
    case WM_UNDO: {
        // With RefuseUndo the undo is not tried, so the entries stay and EM_CANUNDO still answers
        // TRUE.
        bool done = !g_Settings.RefuseUndo && UndoOne(s);
        Changed(pane, s);
        *result = done ? TRUE : FALSE;
        std::snprintf(detail, detailSize, "left=%u", static_cast<unsigned>(s.Undo.size()));
        return true;
    }
    case EM_CANUNDO:
        *result = s.Undo.empty() ? FALSE : TRUE;
        return true;
    case EM_EMPTYUNDOBUFFER:
        s.Undo.clear();
        *result = 0;
        return true;
    // There is no separate modified flag: EM_EMPTYUNDOBUFFER or undoing everything makes the text
    // count as unmodified.
    case EM_GETMODIFY:
        *result = s.Undo.empty() ? FALSE : TRUE;
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK PaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
    PaneState* s = StateOf(pane);
    if (message == WM_NCCREATE) {
        s = new PaneState();
        SetWindowLongPtrA(pane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
        return DefWindowProcA(pane, message, wParam, lParam);
    }
    // Windows can send messages before WM_NCCREATE, when there is no state yet.
    if (!s) return DefWindowProcA(pane, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so a later message or StateOf call finds null instead of a
        // freed state.
        SetWindowLongPtrA(pane, GWLP_USERDATA, 0);
        delete s;
        return DefWindowProcA(pane, message, wParam, lParam);
    }

    // True when the message was sent by another thread or process. Only such messages are logged
    // or can meet HostHangs.
    bool fromOutside = InSendMessageEx(nullptr) != ISMEX_NOSEND;
    if (fromOutside && HostHangs(message)) return 0;
    char detail[160] = "";
    LRESULT result = 0;
    if (EditMessage(pane, *s, message, wParam, lParam, &result, detail, sizeof detail)) {
        // Logged after the handling, so the entry has the result and the detail.
        if (fromOutside) HostLogMessage(pane, message, wParam, lParam, result, detail);
        return result;
    }
    if (fromOutside && message >= WM_USER)
        HostLogMessage(pane, message, wParam, lParam, 0, "");

    switch (message) {
    case WM_PAINT:
        Paint(pane, *s);
        return 0;
    case WM_SETFOCUS:
        // The caret exists only while the pane has the focus, and a new one is hidden until
        // ShowCaret.
        CreateCaret(pane, nullptr, 2, LineHeight(pane));
        PlaceCaret(pane, *s);
        ShowCaret(pane);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
        KeyDown(pane, *s, wParam);
        return 0;
    case WM_CHAR:
        Char(pane, *s, wParam);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(pane);
        // With the capture held, moves and the button's release reach the pane outside its window
        // too, with coordinates that may be negative; hence the casts to short.
        SetCapture(pane);
        s->Dragging = true;
        uint32_t pos = HitTest(pane, *s, static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam)));
        MoveCaret(*s, pos, (wParam & MK_SHIFT) != 0);
        Changed(pane, *s);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->Dragging) {
            // Only the caret end moves; the anchor stays where the button went down.
            s->Caret = HitTest(pane, *s, static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam)));
            Changed(pane, *s);
        }
        return 0;
    case WM_LBUTTONUP:
        s->Dragging = false;
        ReleaseCapture();
        return 0;
    // Does not go through Changed, whose KeepCaretVisible would scroll straight back to the caret.
    case WM_MOUSEWHEEL: {
        short delta = static_cast<short>(HIWORD(wParam));
        if (delta > 0 && s->TopLine > 0) s->TopLine -= Min(s->TopLine, 3);
        if (delta < 0) s->TopLine += 3;
        InvalidateRect(pane, nullptr, TRUE);
        PlaceCaret(pane, *s);
        return 0;
    }
    default:
        return DefWindowProcA(pane, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterEditorPane(HINSTANCE instance, const PaneSettings& settings) {
    g_Settings = settings;
    // 0 stands for no limit on the bytes one EM_REPLACESEL takes.
    if (g_Settings.PutPiece == 0) g_Settings.PutPiece = 0xFFFFFFFFu;
    // A fixed-pitch font with the Japanese character set draws Shift_JIS bytes.
    g_Font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, nullptr);
    if (!g_Font) g_Font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = PaneProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = HostContract::kEditorClass;
    return RegisterClassA(&wc) != 0;
}

// Like WM_SETTEXT but with a selection of the caller's choice. The undo list is emptied, so
// undoing cannot go back behind this text.
void PaneSetInitialText(HWND pane, const std::string& text, uint32_t anchor, uint32_t caret) {
    PaneState* s = StateOf(pane);
    if (!s) return;
    s->Text = text.substr(0, kLargestPaneText);
    s->Anchor = Min(anchor, Size(s->Text));
    s->Caret = Min(caret, Size(s->Text));
    s->Undo.clear();
    Changed(pane, *s);
}

// Points at the pane's own string, not a copy: later edits show through it, and it is gone once
// the window is destroyed.
const std::string* PaneText(HWND pane) {
    PaneState* s = StateOf(pane);
    return s ? &s->Text : nullptr;
}

void PaneSelection(HWND pane, uint32_t* start, uint32_t* length) {
    PaneState* s = StateOf(pane);
    *start = s ? SelStart(*s) : 0;
    *length = s ? SelEnd(*s) - SelStart(*s) : 0;
}

uint32_t PaneUndoDepth(HWND pane) {
    PaneState* s = StateOf(pane);
    return s ? static_cast<uint32_t>(s->Undo.size()) : 0;
}

// Drops only the record; the text keeps the change, which can then no longer be undone.
void PaneForgetLastEdit(HWND pane) {
    PaneState* s = StateOf(pane);
    if (s && !s->Undo.empty()) s->Undo.pop_back();
}

void PaneReplace(HWND pane, bool whole, const std::string& bytes, bool selectNew) {
    PaneState* s = StateOf(pane);
    if (!s) return;
    uint32_t start = whole ? 0 : SelStart(*s);
    uint32_t n = whole ? Size(s->Text) : SelEnd(*s) - start;
    // Only the bytes that stay count against the limit, none when the whole text is replaced.
    // PutPiece does not apply here.
    std::string taken = bytes.substr(0, Room(Size(s->Text) - n));
    Edit(*s, start, n, taken);
    // The caret goes to the start as after WM_SETTEXT, but the replacement remains undoable.
    if (whole) {
        s->Anchor = s->Caret = 0;
    } else if (selectNew) {
        // Without selectNew, the caret stays where Edit put it, behind the new bytes.
        s->Anchor = start;
        s->Caret = start + Size(taken);
    }
    Changed(pane, *s);
}
