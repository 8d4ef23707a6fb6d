// The conversion step of an invocation: the engine on the link's text block,
// and the box when the block could not be grown.
#include "app/CaseTool.h"
#include "app/Texts.h"
#include "convert/Convert.h"

bool CaseTool::ConvertText(char*& text) {
    if (ConvertTextBlock(Link.Heap, text, Options, Link.IniPath)) return true;
    PlatformMessageBox(Link.HostWindow, kTextNoMemory, kAppName, kBoxError);
    return false;
}
