// The driver of one invocation: attach to the host, read the switches, read
// the text, convert it, show the preview when asked for, write it back, tear
// down.
#include "app/CaseTool.h"
#include "app/Texts.h"

namespace {

constexpr intptr_t kDialogCancelled = 2;

}  // namespace

char* CaseTool::ReadSourceText() { return Link.ReadSource(Options.Selection); }

WriteResult CaseTool::WriteResultText(char* text) {
    if (Options.Selection) return Link.ReplaceSelectedText(text);
    WriteResult result = Link.ReplaceWholeText(text);
    if (result == kWriteDone) Link.SetCaret(0);
    return result;
}

int ToolMain(void* instance) {
    // Zeroed: the link starts in its released state.
    CaseTool tool{};
    tool.Link.Attach();
    tool.Args.Split();
    // The lists beside the executable, the quote marks of the host's ini file.
    tool.Engine.Init(nullptr, nullptr, tool.Link.IniPath);

    int exitCode = -1;
    if (!tool.Link.IsAttached()) {
        PlatformMessageBox(tool.Link.HostWindow, kTextAttachFailed, kAppName, kBoxError);
    } else {
        tool.ParseSwitches();
        if (!tool.Options.ShowDialog || tool.RunSettingsDialog(instance) != kDialogCancelled) {
            char* text = tool.ReadSourceText();
            if (!text) {
                PlatformMessageBox(tool.Link.HostWindow,
                                   tool.Link.PaneChanged ? kTextNotRestored : kTextReadFailed,
                                   kAppName, kBoxError);
            } else {
                // Only the preview needs the text as it was read.
                char* original = tool.Options.Preview ? tool.CopySourceText(text) : nullptr;
                if (tool.Options.Preview && !original) {
                    PlatformMessageBox(tool.Link.HostWindow, kTextNoMemory, kAppName, kBoxError);
                } else if (tool.ConvertText(text) &&
                           (!tool.Options.Preview || tool.RunPreview(instance, original, text))) {
                    // 0 only when the pane took the text whole.
                    tool.Link.SourceShown = tool.Options.Preview;
                    WriteResult written = tool.WriteResultText(text);
                    if (written == kWriteDone)
                        exitCode = 0;
                    else
                        PlatformMessageBox(
                            tool.Link.HostWindow,
                            written == kWriteUndone ? kTextWriteFailed : kTextNotRestored,
                            kAppName, kBoxError);
                }
            }
        }
    }

    tool.Engine.Release();
    tool.Args.Free();
    tool.Link.Release();
    return exitCode;
}
