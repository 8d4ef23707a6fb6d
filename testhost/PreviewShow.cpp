// Shows the preview of the conversion without a host, for the screenshot
// script: the real switch parser, engine and preview window, owned by no
// window. The text is the file beside the executable named like it but
// ending in "txt" (QuorvalePreviewShow.txt); the command line holds the
// tool's switches. Exit code: 1 when the preview was confirmed, 2 when it
// was cancelled, 3 when the text could not be read or converted.
#include <windows.h>

#include <cstring>

#include "app/CaseTool.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    static CaseTool tool{};
    tool.Link.Heap = PlatformCreateHeap();
    tool.Args.Split();
    tool.ParseSwitches();
    char path[kPathBufferSize];
    uint32_t length = PlatformExecutablePath(path, sizeof path);
    char* text = nullptr;
    if (length > 3 && tool.Link.Heap) {
        std::memcpy(path + length - 3, "txt", 3);
        text = PlatformReadWholeFile(tool.Link.Heap, path, nullptr);
    }
    char* original = text ? tool.CopySourceText(text) : nullptr;
    if (!original || !tool.ConvertText(text)) ExitProcess(3);
    ExitProcess(tool.RunPreview(instance, original, text) ? 1 : 2);
}
