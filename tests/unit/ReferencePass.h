// The conversion by its general steps, one at a time, for the tests: the
// source moved up behind the output as the work buffer's layout describes,
// every character classified on its own, each keyword found by comparing
// the text with the table's entries one by one, each word measured, judged
// and mapped character by character. Every rule is written out here from its written form (the
// classes, the sentence ends, the quote marks, the abbreviations, headline
// style, the pronoun I, the fold of the keyword comparison), apart from the
// engine's, so that a fault in one of the engine's rules shows as a
// difference. It shares only the Shift_JIS pair test, the platform's
// services and the loaded keyword table with the engine. The engine's pass
// must give exactly what this gives.
#pragma once

#include <cstdint>

#include "convert/Engine.h"
#include "convert/Keywords.h"
#include "convert/ToolOptions.h"
#include "platform/Platform.h"

namespace reference {

// ConvertTextBlock's contract, by the general steps: the engine's keyword
// table is loaded and used; the abbreviation list and the quote marks are
// read here from the engine's paths at every conversion.
bool ConvertTextBlock(HeapHandle heap, char*& text, const ToolOptions& options, ConvertEngine& engine);

// The entry that the walk over the whole table, in order, gives for the text
// at `text`: the last one equal to the text (cut to the entry's
// characters) before the first that sorts after it; -1 for none.
int32_t WalkEntries(const KeywordTable& table, const char* text);

}  // namespace reference
