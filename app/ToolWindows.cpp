// The driver's calls of the tool's windows: the settings dialog and the
// preview, owned by the host's window, and the boxes for a window that could
// not be shown.
#include "app/CaseTool.h"
#include "app/Texts.h"
#include "ui/PreviewWindow.h"
#include "ui/SettingsDialog.h"

intptr_t CaseTool::RunSettingsDialog(void* instance) {
    const UserAnswer answer = ::RunSettingsDialog(Options, static_cast<HWND>(Link.HostWindow),
                                                  static_cast<HINSTANCE>(instance));
    if (answer == kAnswerConfirmed) return 1;
    // Not created, or the owner window was no window (the host has gone):
    // the user confirmed nothing, so nothing may be converted.
    if (answer != kAnswerCancelled) {
        // ダイアログの起動に失敗しました。
        PlatformMessageBox(Link.HostWindow, kTextDialogFailed, kAppName, kBoxInformation);
    }
    return 2;
}

bool CaseTool::RunPreview(void* instance, const char* original, const char* converted) {
    const UserAnswer answer = ::RunPreview(Link.Heap, original, converted,
                                           static_cast<HWND>(Link.HostWindow),
                                           static_cast<HINSTANCE>(instance));
    if (answer == kAnswerNoMemory) {
        PlatformMessageBox(Link.HostWindow, kTextNoMemory, kAppName, kBoxError);
    } else if (answer == kAnswerNotShown) {
        // ダイアログの起動に失敗しました。
        PlatformMessageBox(Link.HostWindow, kTextDialogFailed, kAppName, kBoxInformation);
    }
    return answer == kAnswerConfirmed;
}
