// The driver's portable steps: the switches with their boxes, the conversion
// with its box, the copy the preview compares with.
#include "app/CaseTool.h"

#include <cstring>

#include "app/ParseSwitches.h"
#include "app/Texts.h"
#include "convert/Convert.h"

void CaseTool::ParseSwitches() {
    ::ParseSwitches(
        Args, Options,
        [](void* tool, int32_t index, int32_t) { static_cast<CaseTool*>(tool)->ReportBadArgument(index); },
        this);
}

void CaseTool::ReportBadArgument(int index) {
    PlatformFormat(MessageBuffer, kTextBadArgument, index, Args.Items[index]);
    PlatformMessageBox(Link.HostWindow, MessageBuffer, kAppName, kBoxError);
}

bool CaseTool::ConvertText(char*& text) {
    if (ConvertTextBlock(Link.Heap, text, Options, Engine)) return true;
    PlatformMessageBox(Link.HostWindow, kTextNoMemory, kAppName, kBoxError);
    return false;
}

char* CaseTool::CopySourceText(const char* text) {
    const uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
    char* copy = static_cast<char*>(PlatformAlloc(Link.Heap, size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}
