// The conversion by its general steps, one at a time, for the tests: the
// source moved up behind the output as the work buffer's layout describes,
// every character classified on its own, each keyword found by walking the
// whole table, each word measured, judged and mapped character by
// character. The engine's pass must give exactly what this gives.
#pragma once

#include <cstdint>

#include "convert/Engine.h"
#include "convert/Keywords.h"
#include "convert/ToolOptions.h"
#include "platform/Platform.h"

namespace reference {

// ConvertTextBlock's contract, by the general steps.
bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& options, ConvertEngine& engine);

// The entry that the walk over the whole table, in order, gives for the text
// at `text`: the last one equal to the text (cut to the entry's
// characters) before the first that sorts after it; -1 for none.
int32_t WalkEntries(const KeywordTable& table, const char* text);

}  // namespace reference
