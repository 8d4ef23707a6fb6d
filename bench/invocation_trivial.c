/* The peer of the invocation timing: a Win32 GUI program that does nothing
   and exits, so that its run time under Wine is the cost of starting and
   ending a process there. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    (void)instance;
    (void)previous;
    (void)line;
    (void)show;
    return 0;
}
