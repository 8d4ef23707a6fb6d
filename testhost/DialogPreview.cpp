// Shows the settings dialog without a host, for the screenshot script: the
// real dialog code and resources, owned by no window, with the options that
// the command line /D would give. It reads and writes the ini file beside
// itself (QuorvaleDialogPreview.ini). Exit code: the dialog's result.
#include <windows.h>

#include "app/CaseTool.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    static CaseTool tool{};
    tool.Options.Mode = WordCaps;
    tool.Options.ShowDialog = 1;
    ExitProcess(static_cast<UINT>(tool.RunSettingsDialog(instance)));
}
