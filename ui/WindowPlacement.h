// Placing the tool's windows over the host's.
#pragma once

#include <windows.h>

// Moves `window` across the middle of `reference` (the primary display's work
// area when null), a third (`oneThird`) or a half of the free height below the
// top. No clamping: a window larger than the reference reaches past it.
inline void CenterWindowOver(HWND window, HWND reference, bool oneThird) {
    RECT placed{};
    GetWindowRect(window, &placed);
    int width = placed.right - placed.left;
    int height = placed.bottom - placed.top;

    RECT area{};
    if (!reference || !GetWindowRect(reference, &area)) {
        area = RECT{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    int divisor = oneThird ? 3 : 2;
    int x = area.left + ((area.right - area.left) - width) / 2;
    int y = area.top + ((area.bottom - area.top) - height) / divisor;
    MoveWindow(window, x, y, width, height, FALSE);
}
