// Small Win32 helpers of the host link: guards that close handles on every
// path, the window text length, and (from the platform layer) the typed
// look-up of optional functions.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/LookUpFunction.h"

// Closes a kernel handle (null and INVALID_HANDLE_VALUE are no handle).
struct ScopedHandle {
    HANDLE Value;
    explicit ScopedHandle(HANDLE value) : Value(value) {}
    ~ScopedHandle() {
        if (Valid()) CloseHandle(Value);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    bool Valid() const { return Value != nullptr && Value != INVALID_HANDLE_VALUE; }
};

// Unmaps a view of a file mapping.
struct ScopedView {
    void* Base;
    explicit ScopedView(void* base) : Base(base) {}
    ~ScopedView() {
        if (Base) UnmapViewOfFile(Base);
    }
    ScopedView(const ScopedView&) = delete;
    ScopedView& operator=(const ScopedView&) = delete;
};

// One message sent to a window of the host, waiting at most `limitMs` for
// the answer. False when no answer came; *result is then 0.
inline bool SendWithLimit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT limitMs,
                          LRESULT* result, bool unicode = false) {
    DWORD_PTR answer = 0;
    LRESULT sent = unicode ? SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                                 limitMs, &answer)
                           : SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                                 limitMs, &answer);
    *result = sent ? static_cast<LRESULT>(answer) : 0;
    return sent != 0;
}

// The text length a window reports for itself (WM_GETTEXTLENGTH), 0 for an
// answer below 0 or no answer (then *answered is false). The query goes
// through the character set the window does not use: Wine answers an ANSI
// query from another process to an ANSI window with the byte size of one
// further WM_GETTEXT, which for an editor that moves its text in pieces is
// the size of one piece, while a query through the other character set comes
// back as the window's own answer.
inline uint32_t WindowTextLength(void* window, UINT limitMs, bool* answered = nullptr) {
    HWND hwnd = static_cast<HWND>(window);
    LRESULT length = 0;
    bool ok = SendWithLimit(hwnd, WM_GETTEXTLENGTH, 0, 0, limitMs, &length, !IsWindowUnicode(hwnd));
    if (answered) *answered = ok;
    return length > 0 ? static_cast<uint32_t>(length) : 0;
}
