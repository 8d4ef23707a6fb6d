// Shows the preview of the conversion without a host, for the screenshot
// script: the real switch parser, engine and preview window, owned by no
// window. The text is the file beside the executable named like it but
// ending in "txt" (QuorvalePreviewShow.txt); the command line holds the
// tool's switches. Exit code: 1 when the preview was confirmed, 2 when it
// was cancelled, 3 when the text could not be read or converted or the
// preview not shown.
#include <windows.h>

#include <cstring>

#include "app/ParseSwitches.h"
#include "convert/Convert.h"
#include "ui/PreviewWindow.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HeapHandle heap = PlatformCreateHeap();
    ArgList args{};
    args.Split();
    ToolOptions options{};
    ParseSwitches(args, options, nullptr, nullptr);
    args.Free();
    char path[kPathBufferSize];
    uint32_t length = PlatformExecutablePath(path, sizeof path);
    char* text = nullptr;
    if (length > 3 && heap) {
        std::memcpy(path + length - 3, "txt", 3);
        text = PlatformReadWholeFile(heap, path, nullptr);
    }
    const uint32_t size = text ? static_cast<uint32_t>(std::strlen(text)) + 1 : 0;
    char* original = text ? static_cast<char*>(PlatformAlloc(heap, size)) : nullptr;
    if (!original) ExitProcess(3);
    std::memcpy(original, text, size);
    ConvertEngine engine{};
    if (!ConvertTextBlock(heap, text, options, engine)) ExitProcess(3);
    engine.Release();
    const UserAnswer answer = RunPreview(heap, original, text, nullptr, instance);
    ExitProcess(answer == kAnswerConfirmed ? 1 : answer == kAnswerCancelled ? 2 : 3);
}
