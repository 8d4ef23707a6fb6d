// The process entry: one invocation, its result as the exit code.
#include <windows.h>

#include "app/CaseTool.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ExitProcess(static_cast<UINT>(ToolMain(GetModuleHandleA(nullptr))));
}
