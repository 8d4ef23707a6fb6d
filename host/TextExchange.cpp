// The Win32 port of the text exchange (PanePort.h): the exchange's messages
// as window messages to the host's editor pane and main window, each with
// the time limit, and the exchange section as a named file mapping.
#include <windows.h>

#include "host/HostContract.h"
#include "host/HostLink.h"
#include "host/Win32Helpers.h"

namespace {

struct MessageRoute {
    UINT Number;
    bool ToMainWindow;
};

MessageRoute RouteOf(PaneMessage message) {
    switch (message) {
    case kPaneGetTextLength: return {WM_GETTEXTLENGTH, false};
    case kPaneGetText: return {WM_GETTEXT, false};
    case kPaneGetSel: return {EM_GETSEL, false};
    case kPaneSetSel: return {EM_SETSEL, false};
    case kPaneClear: return {WM_CLEAR, false};
    case kPaneReplaceSel: return {EM_REPLACESEL, false};
    case kPaneUndo: return {EM_UNDO, false};
    case kHostGetSelState: return {HostContract::HM_GETSELSTATE, true};
    case kHostGetTextMap: return {HostContract::HM_GETTEXTMAP, true};
    case kHostSetTextMap: return {HostContract::HM_SETTEXTMAP, true};
    }
    return {0, false};
}

bool SendToHost(void* context, PaneMessage message, uintptr_t wParam, intptr_t lParam,
                uint32_t limitMs, intptr_t* answer) {
    auto* link = static_cast<HostLink*>(context);
    *answer = 0;
    if (message == kPaneGetTextLength) {
        bool answered = false;
        *answer = static_cast<intptr_t>(WindowTextLength(link->EditorPane, limitMs, &answered));
        return answered;
    }
    MessageRoute route = RouteOf(message);
    HWND window = static_cast<HWND>(route.ToMainWindow ? link->HostWindow : link->EditorPane);
    LRESULT result = 0;
    bool answered = SendWithLimit(window, route.Number, wParam, lParam, limitMs, &result);
    *answer = result;
    return answered;
}

// The section of the exchange under way: one at a time.
struct OpenSection {
    HANDLE Mapping;
    void* Base;
};
OpenSection g_Section;

char* BeginSection(void* context, uint32_t size) {
    auto* link = static_cast<HostLink*>(context);
    char name[HostContract::kMapNameSize];
    HostContract::FormatMapName(name, link->HostWindow);
    SetLastError(ERROR_SUCCESS);
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!mapping) return nullptr;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        return nullptr;
    }
    void* base = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (!base) {
        CloseHandle(mapping);
        return nullptr;
    }
    g_Section = {mapping, base};
    return static_cast<char*>(base);
}

void EndSection(void*) {
    if (g_Section.Base) UnmapViewOfFile(g_Section.Base);
    if (g_Section.Mapping) CloseHandle(g_Section.Mapping);
    g_Section = {nullptr, nullptr};
}

}  // namespace

void HostLink::UseWindowPort() { Port = PanePort{this, SendToHost, BeginSection, EndSection}; }
