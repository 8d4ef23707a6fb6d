// The conversion engine as its users see it: one entry point that converts a
// text block in place, and the keyword file it reads. The engine is portable,
// reaches the OS only through the platform layer and shows nothing itself.
#pragma once

#include "convert/ToolOptions.h"
#include "platform/Platform.h"

// Converts the NUL-terminated text `text`, a block of `heap`, in place by
// `options`. The block is grown to 4L+10 bytes for a text of L bytes (see
// WorkBuffer.h); `text` follows it when it moves, and the result stands
// NUL-terminated at its start. `iniPath` is the host's ini file: its key
// kQuoteMarksKey in section kIniSection gives the quote marks, read at the first line
// start that needs them and kept for the rest of the process (a later path
// is not read); null gives the default marks > ＞ | ｜ : ：. False only when
// memory ran out: the block could not be grown, or, with ProcessKeywordFile,
// the keyword table could not be allocated, or, with Abbreviations in
// sentence mode, the abbreviation list. The text is then unconverted
// (the block may have grown), and nothing has been reported.
constexpr const char kQuoteMarksKey[] = "Inyouhu";

bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& options,
                      const char* iniPath);

// The keyword file the engine loads (null: the executable's path with its
// last three characters replaced by "kwd", as the tool finds its own). For
// programs that name the file themselves, such as the filter; call it before
// the first conversion.
void SetKeywordFilePath(const char* path);
