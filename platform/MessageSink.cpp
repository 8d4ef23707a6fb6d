// The message sink, common to both builds of the platform layer: a program
// without a display (the filter) turns the tool's boxes into its own output.
#include "platform/MessageSink.h"

namespace {
MessageSink g_Sink = nullptr;
}  // namespace

void PlatformSetMessageSink(MessageSink sink) { g_Sink = sink; }

bool SendToMessageSink(WindowHandle owner, const char* text, const char* caption, unsigned style) {
    if (!g_Sink) return false;
    g_Sink(owner, text, caption, style);
    return true;
}
