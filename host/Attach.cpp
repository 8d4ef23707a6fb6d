// Finding the host's main window and its editor pane.
#include <windows.h>

#include <cstring>

#include "host/HostContract.h"
#include "host/HostLink.h"

namespace {

constexpr int kPollCount = 50;
constexpr DWORD kPollInterval = 50;   // ms

// Sleeps until `count` intervals have passed since `start`. Sleeping to a
// deadline keeps the whole wait at count * interval even when each Sleep
// overshoots (timer granularity, a slow window query).
void SleepUntil(DWORD start, int count) {
    DWORD due = static_cast<DWORD>(count) * kPollInterval;
    DWORD passed = GetTickCount() - start;
    if (passed < due) Sleep(due - passed);
}

// The host's main window: the foreground window when it is of the host's
// class, the first top-level window of that class when "oniwnd0" stands in
// front, else null after kPollCount polls.
HWND FindHostWindow() {
    DWORD start = GetTickCount();
    for (int i = 0; i < kPollCount; ++i) {
        char name[kPathBufferSize];
        std::memset(name, 0, sizeof name);
        HWND front = GetForegroundWindow();
        if (front) GetClassNameA(front, name, sizeof name);
        name[sizeof name - 1] = '\0';
        if (std::strcmp(name, HostContract::kMainWindowClass) == 0) return front;
        if (std::strcmp(name, HostContract::kFrontWindowClass) == 0)
            return FindWindowA(HostContract::kMainWindowClass, nullptr);
        SleepUntil(start, i + 1);
    }
    return nullptr;
}

HWND FindEditor(HWND host) {
    return FindWindowExA(host, nullptr, HostContract::kEditorClass, nullptr);
}

}  // namespace

void HostLink::Attach() {
    HWND host = FindHostWindow();
    *this = HostLink{};
    Attaching = 1;
    if (!host) return;
    Heap = PlatformCreateHeap();
    if (!Heap) return;

    DWORD start = GetTickCount();
    for (int i = 0;; ++i) {
        if (FindEditor(host)) break;
        if (i + 1 == kPollCount) {
            Release();
            return;
        }
        SleepUntil(start, i + 1);
    }

    HostWindow = host;
    ResolveExePath();
    ResolveIniPath();
    ResolveVersion();
    EditorPane = FindEditor(host);
    UseWindowPort();
    Attaching = 0;
}

bool HostLink::IsAttached() const { return EditorPane != nullptr; }

void HostLink::Release() {
    if (Heap) PlatformDestroyHeap(Heap);
    *this = HostLink{};
}
