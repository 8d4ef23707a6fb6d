// Shows the settings dialog without a host, for the screenshot script: the
// real dialog code and resources, owned by no window, with the options that
// the command line /D would give. It reads and writes the ini file beside
// itself (QuorvaleDialogPreview.ini). Exit code: the dialog's answer (1 OK,
// 2 cancelled, 3 not shown).
#include <windows.h>

#include "ui/SettingsDialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    ToolOptions options{};
    options.Mode = WordCaps;
    options.ShowDialog = 1;
    ExitProcess(static_cast<UINT>(RunSettingsDialog(options, nullptr, instance)));
}
