// Win32 only: the typed look-up of functions that a system DLL may lack
// (AnimateWindow, the version library, psapi, tool-help), for the host link
// and the tool's windows alike.
#pragma once

#include <windows.h>

// A function of `module` by name as the given pointer type, or null. The
// detour through void (*)() keeps the cast from FARPROC free of warnings.
template <typename Function>
Function LookUpFunction(HMODULE module, const char* name) {
    if (!module) return nullptr;
    FARPROC proc = GetProcAddress(module, name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}
