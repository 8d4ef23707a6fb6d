// Inside the platform layer: the message sink of PlatformSetMessageSink.
#pragma once

#include "platform/Platform.h"

// Hands a box to the sink; false when none is set (the box is then shown).
bool SendToMessageSink(WindowHandle owner, const char* text, const char* caption, unsigned style);
