// BoxProbe.dll: a message hook that HostRun places on the thread of a message
// box in the tool's process. The icon of a message box is a handle that only
// means something inside the process that loaded it, so the question "which
// system icon is this" is answered there: on the probe message the hook
// compares the box's icon with the shared system icons of that process and
// leaves the answer as a window property of the box, which HostRun reads.
#include <windows.h>

#include "testhost/BoxProbe.h"

namespace {

HWND g_IconControl;

BOOL CALLBACK FindIconControl(HWND child, LPARAM) {
    char name[16] = "";
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Static") == 0 &&
        (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        g_IconControl = child;
        return FALSE;
    }
    return TRUE;
}

int IconKind(HWND box) {
    g_IconControl = nullptr;
    EnumChildWindows(box, FindIconControl, 0);
    if (!g_IconControl || !IsWindowVisible(g_IconControl)) return kBoxIconNone;
    HICON icon = reinterpret_cast<HICON>(SendMessageA(g_IconControl, STM_GETICON, 0, 0));
    if (!icon) return kBoxIconNone;
    struct Known {
        LPCSTR Id;
        int Kind;
    };
    const Known known[] = {
        {reinterpret_cast<LPCSTR>(IDI_HAND), kBoxIconError},
        {reinterpret_cast<LPCSTR>(IDI_ASTERISK), kBoxIconInformation},
        {reinterpret_cast<LPCSTR>(IDI_EXCLAMATION), kBoxIconWarning},
        {reinterpret_cast<LPCSTR>(IDI_QUESTION), kBoxIconQuestion},
    };
    for (const Known& k : known)
        if (LoadIconA(nullptr, k.Id) == icon) return k.Kind;
    return kBoxIconOther;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK BoxProbeHook(int code, WPARAM wParam,
                                                               LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        if (msg && msg->message == RegisterWindowMessageA(kBoxProbeMessage) && msg->hwnd) {
            int kind = IconKind(msg->hwnd);
            SetPropA(msg->hwnd, kBoxProbeProperty,
                     reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kind)));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
