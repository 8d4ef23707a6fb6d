// The words a conversion changed, found by comparing the text before and
// after it: byte ranges of the converted text, for the preview to mark.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// [Start, End) in bytes of the converted text.
struct ChangeMark {
    uint32_t Start;
    uint32_t End;
};

// The most ranges kept; words changed beyond them are counted, not kept.
constexpr uint32_t kMostChangeMarks = 1u << 20;

struct ChangeMarks {
    HeapHandle Heap;      // where Items lives
    ChangeMark* Items;    // in text order, apart from each other
    uint32_t Count;       // ranges in Items
    uint32_t Capacity;
    uint32_t Total;       // every changed word, those not kept included

    // Fills the record from the two NUL-terminated texts (lengths without the
    // NUL). A range is a changed word of the converted text: a run of letters
    // of either width (with the apostrophes behind a letter) in which any
    // byte changed, or a run of other changed characters, joined with the
    // word it touches. When memory for more ranges cannot be had, the
    // following ones are only counted. Never fails.
    void Find(const char* original, uint32_t originalLength, const char* converted,
              uint32_t convertedLength);
    // Frees Items; the record is empty again.
    void Free();
};
