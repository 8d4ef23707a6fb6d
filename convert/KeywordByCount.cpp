// The lookup by character count: the choice rule's entry (Keywords.h) for
// any comparison that orders the table, at a few comparisons per character
// count of the entries, where the walk that states the rule makes one per
// entry up to the first that sorts after the text. The lookup by folds
// (KeywordByFold.cpp) hands it the texts it cannot settle.
//
// The entries with the same character count n all compare against the same
// cut T(n) of the text, and they lie in the table's order, so their signs run
// from positive through zero to negative. A binary search per count finds
// its first negative entry; the first of these over all counts is where the
// walk stops, F. The answer is the largest index below F of the entries
// equal to their cut, and in each count only the last entry below F can be
// that one.
//
// Measured (the pass alone, /M:C/K with the 10,000 keywords of bench/run,
// 256 KB of the clean and the mail corpus, quorvale-passtime, 3 paired
// turns, the word index and the lookup by folds both left out): the walk in
// its place takes about 28 times as long.
#include <algorithm>

#include "convert/KeywordIndex.h"

int32_t KeywordIndex::FindByCount(const char* text) const {
    uint32_t stop = Count;
    for (uint32_t g = 0; g < GroupCount; ++g) {
        const uint32_t* first = GroupMembers + GroupStart[g];
        uint32_t lo = 0, hi = GroupStart[g + 1] - GroupStart[g];
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (first[mid] >= stop || Compare(text, first[mid]) < 0) hi = mid;
            else lo = mid + 1;
        }
        if (lo != GroupStart[g + 1] - GroupStart[g] && first[lo] < stop) stop = first[lo];
    }
    int32_t best = -1;
    for (uint32_t g = 0; g < GroupCount; ++g) {
        const uint32_t* first = GroupMembers + GroupStart[g];
        const uint32_t* end = GroupMembers + GroupStart[g + 1];
        const uint32_t* below = std::lower_bound(first, end, stop);
        if (below == first || static_cast<int32_t>(below[-1]) <= best) continue;
        if (Compare(text, below[-1]) == 0) best = static_cast<int32_t>(below[-1]);
    }
    return best;
}

// In each character count, the last entry before `limit` tells.
bool KeywordIndex::AnyAfterTextBefore(const char* text, uint32_t limit) const {
    for (uint32_t g = 0; g < GroupCount; ++g) {
        const uint32_t* first = GroupMembers + GroupStart[g];
        const uint32_t* end = GroupMembers + GroupStart[g + 1];
        const uint32_t* below = std::lower_bound(first, end, limit);
        if (below != first && Compare(text, below[-1]) < 0) return true;
    }
    return false;
}

