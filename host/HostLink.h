// The link to the host editor for one invocation. The record itself is plain
// and portable (the engine reads its heap, window and ini path); its
// operations talk to the host's windows and exist in the Win32 build only.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

struct HostLink {
    HeapHandle Heap;            // private heap: owns every path and text handed out
    WindowHandle HostWindow;    // the host's main window; owner of the tool's boxes; may be null
    uint32_t HostVersion;       // a << 24 | b << 16 | c << 8 | d; 0 when unknown
    WindowHandle EditorPane;    // the host's editor window
    char* ExePath;              // the host's executable path (Shift_JIS, NUL-terminated)
    char* IniPath;              // the host's ini file path
    uint8_t Attaching;          // 1 while the link is set up

    void Attach();
    bool IsAttached() const;
    void Release();
};
