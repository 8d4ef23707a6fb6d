// The split process command line.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// All items share the one buffer Data of 2*L+1 bytes (L = length of the
// command line), allocated once; Items holds Count pointers into it and a null
// pointer behind them, and grows by 32 pointers at a time. Both live on Heap,
// the process heap, used without serialisation.
struct ArgList {
    int32_t Count;
    char** Items;
    char* Data;
    HeapHandle Heap;

    // Splits the process command line.
    void Split();
    // Splits the given command line; Split() is SplitLine(PlatformCommandLine()).
    void SplitLine(const char* line);
    // Releases Items and then Data and sets both to null.
    void Free();
};
