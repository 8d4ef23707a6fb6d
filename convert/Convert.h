// The conversion engine as its users see it: one entry point that converts a
// text block in place with the lists of an engine value. The engine is
// portable, reaches the OS only through the platform layer and shows nothing
// itself.
#pragma once

#include "convert/Engine.h"
#include "convert/ToolOptions.h"
#include "platform/Platform.h"

// The key of section kIniSection in the host's ini file that holds the quote
// marks (see ConvertEngine::IniPath).
constexpr const char kQuoteMarksKey[] = "Inyouhu";

// Converts the NUL-terminated text `text`, a block of `heap`, in place by
// `options`, with the lists of `engine` (loaded there when the options first
// need them: ConvertEngine::LoadFor). The block is grown to 4L+10 bytes for a
// text of L bytes (see WorkBuffer.h); `text` follows it when it moves, and
// the result stands NUL-terminated at its start. False only when memory ran
// out: the block could not be grown, or, with ProcessKeywordFile, the keyword
// table could not be allocated, or, with Abbreviations in sentence mode, the
// abbreviation list. The text is then unconverted (the block may have grown),
// and nothing has been reported.
bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& options, ConvertEngine& engine);
