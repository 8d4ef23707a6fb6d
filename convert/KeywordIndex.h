// The keyword table's index and the pieces of its load, inside the keyword
// code: the arrays, in one block, that the lookups read (the lookup by
// character count, KeywordByCount.cpp; by folds, KeywordByFold.cpp; the word
// index, WordIndex.h), their build (KeywordIndex.cpp) and the sort of the
// table's entries (KeywordOrder.cpp).
#pragma once

#include <climits>
#include <cstdint>

#include "convert/Keywords.h"
#include "convert/WordIndex.h"
#include "platform/Platform.h"

constexpr uint32_t kMaxPlain = 255;   // plain prefixes are cut here (the cut counts as "other")

// Carves typed arrays out of one zero-filled block.
struct Carver {
    char* Next;
    template <typename T>
    T* Take(uint64_t count) {
        auto* p = reinterpret_cast<T*>(Next);
        Next += (count * sizeof(T) + 7) & ~uint64_t{7};
        return p;
    }
};

inline uint64_t Rounded(uint64_t bytes) { return (bytes + 7) & ~uint64_t{7}; }

// A 64-bit key and an entry, as the radix sort moves them.
struct SortPair {
    uint64_t Key;
    uint32_t Index;
};

// Sorts `count` pairs by Key, keeping the order of pairs with equal keys,
// with room for as many pairs at `scratch`; gives the array that holds the
// sorted pairs (`pairs` or `scratch`). One pass per byte of the key in which
// the keys differ, each a counting sort: linear, where a sort by comparisons
// takes about twenty comparisons per entry at 10,000 entries.
SortPair* RadixSort(SortPair* pairs, SortPair* scratch, uint32_t count);

// The index of a loaded table, in one block. Entries are numbered by their
// place in the table.
struct KeywordIndex {
    const char* const* Entries;
    uint32_t Count;
    uint32_t* Chars;          // characters of each entry
    uint32_t* Bytes;          // bytes of each entry
    // The fold of each entry's plain prefix: FoldLength[e] bytes at
    // Folds + FoldAt[e], and what follows the prefix in the entry.
    uint8_t* Folds;
    uint32_t* FoldAt;
    uint8_t* FoldLength;
    uint8_t* Next;
    // The entries by fold (a fold before its extensions), then by what
    // follows it, then by place; RunLast at a position: the last entry with
    // the same fold and the same kind behind it.
    uint32_t* Order;
    uint32_t* RunLast;
    // At each position of Order, the entry's first eight folds, the first in
    // the top byte, zeros behind a shorter fold: the first depths of the
    // narrowing compare these alone.
    uint64_t* Head;
    // The entries by character count, ascending within a count: count g
    // holds GroupMembers[GroupStart[g], GroupStart[g + 1]).
    uint32_t GroupCount;
    uint32_t* GroupStart;
    uint32_t* GroupMembers;
    WordIndex Words;

    int Compare(const char* text, uint32_t entry) const {
        uint32_t bytes = CharsToBytes(text, Chars[entry]);
        int keywordBytes = Bytes[entry] <= INT_MAX ? static_cast<int>(Bytes[entry]) : -1;
        return PlatformCompareKeywordText(text, static_cast<int>(bytes), Entries[entry], keywordBytes);
    }
    unsigned FoldOf(uint32_t pos, uint32_t depth) const { return Folds[FoldAt[Order[pos]] + depth]; }

    // The lookups: each gives the entry the choice rule picks (Keywords.h)
    // for the text at `text`, or -1.
    int32_t FindByCount(const char* text) const;   // KeywordByCount.cpp
    int32_t FindByFold(const char* text) const;    // KeywordByFold.cpp
    // True when an entry before `limit` sorts after its cut of the text.
    bool AnyAfterTextBefore(const char* text, uint32_t limit) const;
};

// Builds the index of the sorted entries in two blocks, the prefix filter
// the second (sized once the entries are folded); null when either cannot
// be allocated. `textBytes` bounds the bytes of all entries together.
KeywordIndex* BuildIndex(char** entries, uint32_t count, uint64_t textBytes);

// Fills the word index of the entries into the arrays carved for it
// (WordIndex.cpp).
void BuildWordIndex(KeywordIndex* x, uint32_t* slots, WordRecord* records, uint64_t* keyFilter,
                    uint64_t* prefixes);

// Sorts the entries (`textBytes` bytes together at most) by CompareKeywords
// (KeywordOrder.cpp).
void SortEntries(char** entries, uint32_t count, uint64_t textBytes);
