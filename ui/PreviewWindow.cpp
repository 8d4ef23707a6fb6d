// The preview: a modal window, owned by the window it is given (the host's
// main window, for the tool), that shows the converted text with every
// changed word marked before it goes back.
// 変換 (OK, Enter) confirms; ｷｬﾝｾﾙ, Escape and the close box cancel. F3 and
// Shift+F3 (or the buttons) move to the next and the previous change.
//
// The text is shown by a view of the program's own, a window class that
// paints only the lines in sight: opening it costs one walk over the text
// for the line starts, whatever the text's size and however many words are
// marked. Lines are not wrapped; the view scrolls both ways. Offsets are
// bytes of the converted text throughout. The view answers EM_GETSEL with
// the change it stands on (the current mark) and EM_GETFIRSTVISIBLELINE
// with its top line, as an edit control answers them.
#include <windows.h>

#include <cstring>

#include "convert/ChangeMarks.h"
#include "convert/CharClass.h"
#include "platform/Platform.h"
#include "ui/PreviewWindow.h"
#include "ui/Texts.h"
#include "ui/WindowPlacement.h"
#include "ui/resource.h"

namespace {

constexpr int kMargin = 4;              // pixels left of the text
constexpr int kTabColumns = 8;          // a tab stop every eight average characters
constexpr int kWheelLines = 3;
constexpr uint32_t kLongestRun = 256;   // bytes measured and drawn in one call
// The mark's colours: black on a light yellow, which reads on the classic
// and the visual-style themes alike; the current mark in the selection's.
constexpr COLORREF kMarkText = RGB(0, 0, 0);
constexpr COLORREF kMarkBack = RGB(255, 232, 120);

struct Preview {
    const char* Text;
    uint32_t Length;
    uint32_t* LineStarts;   // LineCount + 1 offsets; the last is Length + 1
    uint32_t LineCount;
    uint32_t LongestLine;   // in bytes
    ChangeMarks Marks;
    int32_t Current;        // the mark the view stands on; -1 without marks

    HWND Dialog;
    HWND View;
    HFONT Font;
    int LineHeight;
    int AverageWidth;
    uint32_t TopLine;
    int Left;               // pixels scrolled to the right

    // The layout the template gave, in client pixels, for resizing.
    SIZE Client;
    RECT Placed[6];
    SIZE Smallest;          // the window's smallest size

    int Result;             // 0 while open; 1 confirmed; 2 cancelled
};

// The one preview while it runs, from before its window exists until after
// it is gone.
Preview* g_Preview = nullptr;

constexpr int kControls[6] = {IDC_PREVIEW_TEXT, IDC_PREVIEW_COUNT, IDC_PREVIEW_PREVIOUS,
                              IDC_PREVIEW_NEXT, IDOK, IDCANCEL};

// The end of line `line` without its line break.
uint32_t LineEnd(const Preview& p, uint32_t line) {
    uint32_t end = p.LineStarts[line + 1] - 1;
    if (end > p.Length) end = p.Length;
    uint32_t start = p.LineStarts[line];
    while (end > start && (p.Text[end - 1] == '\n' || p.Text[end - 1] == '\r')) --end;
    return end;
}

// Line starts: after every CR LF, lone CR and lone LF. False without memory.
bool FindLines(Preview& p, HeapHandle heap) {
    uint32_t count = 1;
    for (uint32_t i = 0; i < p.Length; ++i) {
        if (p.Text[i] == '\n' || (p.Text[i] == '\r' && p.Text[i + 1] != '\n')) ++count;
    }
    p.LineStarts = static_cast<uint32_t*>(PlatformAlloc(heap, (count + 1) * sizeof(uint32_t)));
    if (!p.LineStarts) return false;
    uint32_t n = 0, start = 0;
    p.LineStarts[n++] = 0;
    p.LongestLine = 0;
    for (uint32_t i = 0; i < p.Length; ++i) {
        if (p.Text[i] == '\n' || (p.Text[i] == '\r' && p.Text[i + 1] != '\n')) {
            if (i + 1 - start > p.LongestLine) p.LongestLine = i + 1 - start;
            start = i + 1;
            p.LineStarts[n++] = start;
        }
    }
    if (p.Length - start > p.LongestLine) p.LongestLine = p.Length - start;
    p.LineCount = n;
    p.LineStarts[n] = p.Length + 1;
    return true;
}

// The line that holds byte `offset`.
uint32_t LineOf(const Preview& p, uint32_t offset) {
    uint32_t low = 0, high = p.LineCount - 1;
    while (low < high) {
        uint32_t mid = low + (high - low + 1) / 2;
        if (p.LineStarts[mid] <= offset) low = mid;
        else high = mid - 1;
    }
    return low;
}

// The first mark that ends behind `offset`.
uint32_t FirstMarkAfter(const Preview& p, uint32_t offset) {
    uint32_t low = 0, high = p.Marks.Count;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        if (p.Marks.Items[mid].End <= offset) low = mid + 1;
        else high = mid;
    }
    return low;
}

int ClientWidth(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r.right;
}

uint32_t VisibleLines(const Preview& p) {
    RECT r{};
    GetClientRect(p.View, &r);
    int lines = p.LineHeight > 0 ? r.bottom / p.LineHeight : 1;
    return lines > 0 ? static_cast<uint32_t>(lines) : 1;
}

// The widest the text may be: its longest line in average characters, a
// byte each (a double-byte character is about two wide), and the margins.
int TextWidth(const Preview& p) {
    return static_cast<int>(p.LongestLine) * p.AverageWidth + 2 * kMargin + p.AverageWidth;
}

void UpdateScrollBars(Preview& p) {
    uint32_t visible = VisibleLines(p);
    uint32_t lastTop = p.LineCount > visible ? p.LineCount - visible : 0;
    if (p.TopLine > lastTop) p.TopLine = lastTop;
    int width = ClientWidth(p.View);
    int lastLeft = TextWidth(p) > width ? TextWidth(p) - width : 0;
    if (p.Left > lastLeft) p.Left = lastLeft;
    if (p.Left < 0) p.Left = 0;

    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = static_cast<int>(p.LineCount) - 1;
    si.nPage = visible;
    si.nPos = static_cast<int>(p.TopLine);
    SetScrollInfo(p.View, SB_VERT, &si, TRUE);
    si.nMax = TextWidth(p) - 1;
    si.nPage = static_cast<UINT>(width > 0 ? width : 0);
    si.nPos = p.Left;
    SetScrollInfo(p.View, SB_HORZ, &si, TRUE);
}

// The length of the piece to measure or draw from `pos` before `end`: up to
// the next tab, at most kLongestRun bytes, never half a character.
uint32_t RunLength(const char* text, uint32_t pos, uint32_t end) {
    uint32_t i = pos;
    while (i < end && text[i] != '\t' && i - pos < kLongestRun) {
        uint32_t step = IsDoubleBytePair(text + i) ? 2 : 1;
        if (i + step > end) break;
        i += step;
    }
    return i > pos ? i - pos : (end > pos ? end - pos : 0);
}

int NextTabStop(int x, int origin, int tab) {
    return origin + ((x - origin) / tab + 1) * tab;
}

// The x of byte `offset` of line `line`, in text coordinates (before
// scrolling).
int XOf(const Preview& p, HDC dc, uint32_t line, uint32_t offset) {
    const int tab = kTabColumns * p.AverageWidth;
    uint32_t pos = p.LineStarts[line];
    uint32_t end = LineEnd(p, line);
    if (offset < end) end = offset;
    int x = kMargin;
    while (pos < end) {
        if (p.Text[pos] == '\t') {
            x = NextTabStop(x, kMargin, tab);
            ++pos;
            continue;
        }
        uint32_t n = RunLength(p.Text, pos, end);
        SIZE size{};
        GetTextExtentPoint32A(dc, p.Text + pos, static_cast<int>(n), &size);
        x += size.cx;
        pos += n;
    }
    return x;
}

// Draws line `line` with its top at `y`, from x = origin.
void PaintLine(const Preview& p, HDC dc, uint32_t line, int y, int origin, int width) {
    const int tab = kTabColumns * p.AverageWidth;
    const COLORREF plainText = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF currentText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF currentBack = GetSysColor(COLOR_HIGHLIGHT);
    uint32_t pos = p.LineStarts[line];
    const uint32_t end = LineEnd(p, line);
    uint32_t k = FirstMarkAfter(p, pos);
    int x = origin;
    while (pos < end && x < width) {
        bool marked = k < p.Marks.Count && p.Marks.Items[k].Start <= pos;
        uint32_t pieceEnd = end;
        if (marked && p.Marks.Items[k].End < pieceEnd) pieceEnd = p.Marks.Items[k].End;
        if (!marked && k < p.Marks.Count && p.Marks.Items[k].Start < pieceEnd)
            pieceEnd = p.Marks.Items[k].Start;
        const bool current = marked && static_cast<int32_t>(k) == p.Current;
        int next;
        uint32_t n;
        if (p.Text[pos] == '\t') {
            n = 1;
            next = NextTabStop(x, origin, tab);
        } else {
            n = RunLength(p.Text, pos, pieceEnd);
            SIZE size{};
            GetTextExtentPoint32A(dc, p.Text + pos, static_cast<int>(n), &size);
            next = x + size.cx;
        }
        if (next > 0) {
            RECT box{x, y, next, y + p.LineHeight};
            if (marked) {
                SetBkColor(dc, current ? currentBack : kMarkBack);
                SetTextColor(dc, current ? currentText : kMarkText);
            } else {
                SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                SetTextColor(dc, plainText);
            }
            if (p.Text[pos] == '\t')
                ExtTextOutA(dc, x, y, ETO_OPAQUE, &box, "", 0, nullptr);
            else
                ExtTextOutA(dc, x, y, ETO_OPAQUE, &box, p.Text + pos, static_cast<UINT>(n), nullptr);
        }
        x = next;
        pos += n;
        if (marked && pos >= p.Marks.Items[k].End) ++k;
    }
}

void Paint(Preview& p) {
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(p.View, &ps);
    RECT client{};
    GetClientRect(p.View, &client);
    // Drawn off screen first, so that scrolling does not flicker.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right > 0 ? client.right : 1,
                                            client.bottom > 0 ? client.bottom : 1);
    HDC target = dc && bitmap ? dc : screen;
    HGDIOBJ oldBitmap = dc && bitmap ? SelectObject(dc, bitmap) : nullptr;
    FillRect(target, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = p.Font ? SelectObject(target, p.Font) : nullptr;
    uint32_t visible = VisibleLines(p) + 1;
    for (uint32_t k = 0; k < visible && p.TopLine + k < p.LineCount; ++k)
        PaintLine(p, target, p.TopLine + k, static_cast<int>(k) * p.LineHeight, kMargin - p.Left,
                  client.right);
    if (oldFont) SelectObject(target, oldFont);
    if (target == dc) {
        BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        SelectObject(dc, oldBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    EndPaint(p.View, &ps);
}

void ScrollTo(Preview& p, int64_t top, int left) {
    p.TopLine = top < 0 ? 0 : static_cast<uint32_t>(top > 0xFFFFFFFF ? 0xFFFFFFFF : top);
    p.Left = left;
    UpdateScrollBars(p);
    InvalidateRect(p.View, nullptr, FALSE);
}

// Makes mark `k` the current one and scrolls it into sight: a line out of
// sight comes to a third of the view's height, a word out of sight to a
// third of its width.
void ShowMark(Preview& p, int32_t k) {
    if (k < 0 || static_cast<uint32_t>(k) >= p.Marks.Count) return;
    p.Current = k;
    const ChangeMark m = p.Marks.Items[k];
    uint32_t line = LineOf(p, m.Start);
    uint32_t visible = VisibleLines(p);
    int64_t top = p.TopLine;
    if (line < p.TopLine || line >= p.TopLine + visible)
        top = static_cast<int64_t>(line) - static_cast<int64_t>(visible / 3);
    int left = p.Left;
    HDC dc = GetDC(p.View);
    if (dc) {
        HGDIOBJ old = p.Font ? SelectObject(dc, p.Font) : nullptr;
        int x0 = XOf(p, dc, line, m.Start), x1 = XOf(p, dc, line, m.End);
        int width = ClientWidth(p.View);
        if (x0 - kMargin < left || x1 + kMargin > left + width)
            left = x1 - x0 > width * 2 / 3 ? x0 - kMargin : x0 - width / 3;
        if (old) SelectObject(dc, old);
        ReleaseDC(p.View, dc);
    }
    ScrollTo(p, top, left < 0 ? 0 : left);
}

void Move(Preview& p, int step) {
    if (p.Marks.Count == 0) return;
    int32_t k = p.Current + step;
    if (k < 0 || static_cast<uint32_t>(k) >= p.Marks.Count) {
        MessageBeep(MB_OK);
        return;
    }
    ShowMark(p, k);
}

void SetFont(Preview& p, HFONT font) {
    p.Font = font;
    HDC dc = GetDC(p.View);
    if (!dc) return;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(p.View, dc);
    p.LineHeight = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 12;
    p.AverageWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 6;
    UpdateScrollBars(p);
}

int ScrollPosition(HWND window, int bar, int code, int position, int line, int page, int last) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    switch (code) {
    case SB_LINEUP: return position - line;
    case SB_LINEDOWN: return position + line;
    case SB_PAGEUP: return position - page;
    case SB_PAGEDOWN: return position + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return last;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The 32-bit position: the message's own has 16 bits.
        GetScrollInfo(window, bar, &si);
        return si.nTrackPos;
    default: return position;
    }
}

LRESULT CALLBACK ViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    Preview* p = g_Preview;
    if (!p || (p->View && p->View != view)) return DefWindowProcA(view, message, wParam, lParam);
    if (!p->View) p->View = view;
    switch (message) {
    case WM_SETFONT:
        SetFont(*p, reinterpret_cast<HFONT>(wParam));
        if (LOWORD(lParam)) InvalidateRect(view, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(p->Font);
    case WM_SIZE:
        UpdateScrollBars(*p);
        InvalidateRect(view, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(*p);
        return 0;
    case WM_VSCROLL: {
        int page = static_cast<int>(VisibleLines(*p));
        int top = ScrollPosition(view, SB_VERT, LOWORD(wParam), static_cast<int>(p->TopLine), 1,
                                 page, static_cast<int>(p->LineCount));
        ScrollTo(*p, top, p->Left);
        return 0;
    }
    case WM_HSCROLL: {
        int width = ClientWidth(view);
        int left = ScrollPosition(view, SB_HORZ, LOWORD(wParam), p->Left, 4 * p->AverageWidth,
                                  width, TextWidth(*p));
        ScrollTo(*p, p->TopLine, left);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        ScrollTo(*p, static_cast<int64_t>(p->TopLine) - notches * kWheelLines, p->Left);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(view);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        bool control = GetKeyState(VK_CONTROL) < 0;
        int64_t top = p->TopLine;
        int64_t page = VisibleLines(*p);
        switch (wParam) {
        case VK_UP: ScrollTo(*p, top - 1, p->Left); return 0;
        case VK_DOWN: ScrollTo(*p, top + 1, p->Left); return 0;
        case VK_PRIOR: ScrollTo(*p, top - page, p->Left); return 0;
        case VK_NEXT: ScrollTo(*p, top + page, p->Left); return 0;
        case VK_LEFT: ScrollTo(*p, top, p->Left - 4 * p->AverageWidth); return 0;
        case VK_RIGHT: ScrollTo(*p, top, p->Left + 4 * p->AverageWidth); return 0;
        case VK_HOME: ScrollTo(*p, control ? 0 : top, 0); return 0;
        case VK_END: ScrollTo(*p, control ? static_cast<int64_t>(p->LineCount) : top, p->Left); return 0;
        default: break;
        }
        break;
    }
    case EM_GETSEL: {
        DWORD start = 0, end = 0;
        if (p->Current >= 0) {
            start = p->Marks.Items[p->Current].Start;
            end = p->Marks.Items[p->Current].End;
        }
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
        return start > 0xFFFF || end > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(start, end));
    }
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(p->TopLine);
    default:
        break;
    }
    return DefWindowProcA(view, message, wParam, lParam);
}

bool RegisterView(HINSTANCE instance) {
    WNDCLASSA existing{};
    if (GetClassInfoA(instance, kPreviewViewClass, &existing)) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kPreviewViewClass;
    return RegisterClassA(&wc) != 0;
}

void ShowCount(const Preview& p) {
    char line[kFormatLimit];
    if (p.Marks.Total == 0)
        std::strcpy(line, kTextPreviewNone);
    else if (p.Marks.Count < p.Marks.Total)
        PlatformFormat(line, kTextPreviewCountPart, static_cast<int>(p.Marks.Total),
                       static_cast<int>(p.Marks.Count));
    else
        PlatformFormat(line, kTextPreviewCount, static_cast<int>(p.Marks.Total));
    SetDlgItemTextA(p.Dialog, IDC_PREVIEW_COUNT, line);
}

// Keeps the view's edges at their distances from the window's, the count
// line at the bottom and the buttons at the bottom right.
void Layout(Preview& p, int width, int height) {
    const int dx = width - p.Client.cx, dy = height - p.Client.cy;
    HDWP defer = BeginDeferWindowPos(6);
    for (int k = 0; k < 6; ++k) {
        HWND control = GetDlgItem(p.Dialog, kControls[k]);
        if (!control) continue;
        RECT r = p.Placed[k];
        if (k == 0) {
            r.right += dx;
            r.bottom += dy;
        } else if (k == 1) {
            r.top += dy;
            r.bottom += dy;
            r.right += dx;
        } else {
            OffsetRect(&r, dx, dy);
        }
        if (defer)
            defer = DeferWindowPos(defer, control, nullptr, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        else
            MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    if (defer) EndDeferWindowPos(defer);
    InvalidateRect(p.Dialog, nullptr, TRUE);
}

INT_PTR CALLBACK PreviewDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Preview* p = g_Preview;
    if (!p) return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        p->Dialog = dialog;
        HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
        HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_QUORVALE));
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        RECT client{};
        GetClientRect(dialog, &client);
        p->Client = SIZE{client.right, client.bottom};
        for (int k = 0; k < 6; ++k) {
            HWND control = GetDlgItem(dialog, kControls[k]);
            RECT r{};
            if (control) {
                GetWindowRect(control, &r);
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            }
            p->Placed[k] = r;
        }
        RECT frame{};
        GetWindowRect(dialog, &frame);
        p->Smallest = SIZE{(frame.right - frame.left) * 3 / 4, (frame.bottom - frame.top) / 2};

        // Over the host's window like the settings dialog, but kept on
        // the work area.
        CenterWindowOver(dialog, reinterpret_cast<HWND>(lParam), true);
        RECT placed{}, area{};
        GetWindowRect(dialog, &placed);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        int x = placed.left, y = placed.top;
        if (x + (placed.right - placed.left) > area.right) x = area.right - (placed.right - placed.left);
        if (y + (placed.bottom - placed.top) > area.bottom) y = area.bottom - (placed.bottom - placed.top);
        if (x < area.left) x = area.left;
        if (y < area.top) y = area.top;
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

        ShowCount(*p);
        EnableWindow(GetDlgItem(dialog, IDC_PREVIEW_PREVIOUS), p->Marks.Count > 1);
        EnableWindow(GetDlgItem(dialog, IDC_PREVIEW_NEXT), p->Marks.Count > 1);
        UpdateScrollBars(*p);
        ShowMark(*p, 0);
        SetFocus(p->View);
        return FALSE;   // the focus is set
    }
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (p->Smallest.cx > 0) {
            info->ptMinTrackSize.x = p->Smallest.cx;
            info->ptMinTrackSize.y = p->Smallest.cy;
        }
        return TRUE;
    }
    case WM_SIZE:
        if (p->Client.cx > 0 && wParam != SIZE_MINIMIZED) Layout(*p, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: p->Result = 1; return TRUE;
        case IDCANCEL: p->Result = 2; return TRUE;
        case IDC_PREVIEW_NEXT: Move(*p, 1); return TRUE;
        case IDC_PREVIEW_PREVIOUS: Move(*p, -1); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        p->Result = 2;
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

UserAnswer RunPreview(HeapHandle heap, const char* original, const char* converted, HWND owner,
                      HINSTANCE module) {
    static Preview preview;
    preview = Preview{};
    Preview& p = preview;
    p.Text = converted;
    p.Length = static_cast<uint32_t>(std::strlen(converted));
    p.Current = -1;
    p.Marks.Heap = heap;
    p.Marks.Find(original, static_cast<uint32_t>(std::strlen(original)), converted, p.Length);
    if (!FindLines(p, heap)) {
        p.Marks.Free();
        return kAnswerNoMemory;
    }

    g_Preview = &p;
    HWND dialog = nullptr;
    if (RegisterView(module))
        dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_PREVIEW), owner, PreviewDialogProc,
                                    reinterpret_cast<LPARAM>(owner));
    if (!dialog) {
        g_Preview = nullptr;
        p.Marks.Free();
        PlatformFree(heap, p.LineStarts);
        return kAnswerNotShown;
    }

    // Modal: the owner takes no input while the preview is open. The loop
    // is the program's own so that F3 reaches the window wherever the focus
    // is; the dialog manager does the rest (Tab, Enter, Escape).
    bool ownerWasEnabled = owner && IsWindow(owner) && !EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG msg;
    while (p.Result == 0 && IsWindow(dialog)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F3 &&
            (msg.hwnd == dialog || IsChild(dialog, msg.hwnd))) {
            Move(p, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
            continue;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The owner is enabled before the window goes, so that it becomes the
    // active window again.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    g_Preview = nullptr;
    const UserAnswer answer = p.Result == 1 ? kAnswerConfirmed : kAnswerCancelled;
    p.Marks.Free();
    PlatformFree(heap, p.LineStarts);
    return answer;
}
