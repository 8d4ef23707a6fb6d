// The keyword table's order: the entries sorted by the platform's comparison,
// by sort keys made once per entry where the keys agree with it.
//
// Measured (the load alone of the 10,000 plain, full-width and mixed keywords
// of bench/run, natively, quorvale-loadtime, 7 paired turns of 9-round
// medians): sorted by the comparison instead, the load takes 1.46 to 1.77
// times as long.
#include "convert/KeywordIndex.h"

#include <algorithm>
#include <cstring>

namespace {

// An entry with its sort key.
struct KeyedEntry {
    const unsigned char* Key;
    uint32_t KeyLength;
    uint32_t Bytes;   // the entry's
    uint64_t Head;    // the key's first eight bytes, the first in the top byte, zeros behind
    char* Entry;
};

// Room for the keys of `bytes` bytes of entries: the Win32 sort keys take
// two bytes per character for the first level and some more for the further
// levels of kana and symbols; a key that does not fit leaves the sort to
// the comparison.
constexpr uint64_t kKeyBytesPerByte = 6;
constexpr uint64_t kKeyBytesPerEntry = 16;

// Heads that differ order their keys as the keys do (a zero behind a
// shorter key stands where the longer one has a byte at least as large).
bool KeyBefore(const KeyedEntry& a, const KeyedEntry& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    const int d = std::memcmp(a.Key, b.Key, std::min(a.KeyLength, b.KeyLength));
    return d != 0 ? d < 0 : a.KeyLength < b.KeyLength;
}

// True when the entries, with their bytes, lie in the comparison's order
// with no two equal.
bool StrictlyAscending(char* const* entries, const uint32_t* bytes, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i)
        if (PlatformCompareKeywordText(entries[i - 1], static_cast<int>(bytes[i - 1]), entries[i],
                                       static_cast<int>(bytes[i])) >= 0)
            return false;
    return true;
}

}  // namespace

// Sorts the entries (`textBytes` bytes together at most) by CompareKeywords.
// The sort keys are made once per entry and sorted by their first eight
// bytes, then by memcmp where those are equal, which gives the order of the
// comparison at a fraction of its cost; one comparison per neighbour checks
// the result. Where keys and comparison could disagree, or no room is left
// for the keys, the comparison sorts. Where no two keys are equal and the
// check finds no two entries equal, the sorted order is the one order there
// is; where two keys are equal, std::sort sorts the keys, which gives the
// comparison's own std::sort order, equal entries included: it sees the
// same answers on the same array.
void SortEntries(char** entries, uint32_t count, uint64_t textBytes) {
    auto byComparison = [](const char* a, const char* b) { return CompareKeywords(a, b) < 0; };
    HeapHandle heap = PlatformProcessHeap();
    const uint64_t keyRoom = textBytes * kKeyBytesPerByte + uint64_t{count} * kKeyBytesPerEntry;
    const uint64_t size = Rounded(uint64_t{count} * sizeof(KeyedEntry)) +
                          2 * Rounded(uint64_t{count} * sizeof(SortPair)) + Rounded(uint64_t{count} * 4) + keyRoom;
    char* block = size <= 0xFFFFFFF0u ? static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(size))) : nullptr;
    if (!block) {
        std::sort(entries, entries + count, byComparison);
        return;
    }
    Carver c{block};
    auto* keyed = c.Take<KeyedEntry>(count);
    auto* pairs = c.Take<SortPair>(count);
    auto* scratch = c.Take<SortPair>(count);
    auto* bytes = c.Take<uint32_t>(count);
    auto* keys = c.Take<unsigned char>(keyRoom);
    uint64_t used = 0;
    bool made = true;
    for (uint32_t i = 0; i < count && made; ++i) {
        const uint64_t room = std::min<uint64_t>(keyRoom - used, 0x7FFFFFFF);
        const auto length = static_cast<uint32_t>(std::strlen(entries[i]));
        const uint32_t n = length <= 0x7FFFFFFF ? PlatformKeywordSortKey(entries[i], static_cast<int>(length),
                                                                         keys + used, static_cast<uint32_t>(room))
                                                : 0;
        uint64_t head = 0;
        for (uint32_t k = 0; k < 8 && k < n; ++k) head |= uint64_t{keys[used + k]} << (56 - 8 * k);
        keyed[i] = KeyedEntry{keys + used, n, length, head, entries[i]};
        pairs[i] = SortPair{head, i};
        used += n;
        made = n != 0;
    }
    bool agree = made;
    if (made) {
        SortPair* sorted = RadixSort(pairs, scratch, count);
        bool distinct = true;
        for (uint32_t a = 0, b; a < count; a = b) {
            for (b = a + 1; b < count && sorted[b].Key == sorted[a].Key;) ++b;
            if (b - a < 2) continue;
            std::sort(sorted + a, sorted + b,
                      [keyed](const SortPair& p, const SortPair& q) { return KeyBefore(keyed[p.Index], keyed[q.Index]); });
            for (uint32_t i = a + 1; i < b && distinct; ++i)
                distinct = KeyBefore(keyed[sorted[i - 1].Index], keyed[sorted[i].Index]);
        }
        if (distinct) {
            for (uint32_t i = 0; i < count; ++i) {
                entries[i] = keyed[sorted[i].Index].Entry;
                bytes[i] = keyed[sorted[i].Index].Bytes;
            }
            agree = StrictlyAscending(entries, bytes, count);
            if (!agree)
                for (uint32_t i = 0; i < count; ++i) entries[i] = keyed[i].Entry;
        } else {
            std::sort(keyed, keyed + count, KeyBefore);
            for (uint32_t i = 1; i < count && agree; ++i) {
                const int r = CompareKeywords(keyed[i - 1].Entry, keyed[i].Entry);
                agree = r <= 0 && KeyBefore(keyed[i - 1], keyed[i]) == (r < 0);
            }
            if (agree)
                for (uint32_t i = 0; i < count; ++i) entries[i] = keyed[i].Entry;
        }
    }
    if (!agree) std::sort(entries, entries + count, byComparison);
    PlatformFree(heap, block);
}
