// The keyword table's index: its arrays built in one block from the sorted
// entries, for the lookups by character count and by folds and for the word
// index (KeywordIndex.h).
#include "convert/KeywordIndex.h"

#include <algorithm>
#include <cstring>

SortPair* RadixSort(SortPair* pairs, SortPair* scratch, uint32_t count) {
    uint32_t counts[8][256] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const auto low = static_cast<uint32_t>(pairs[i].Key), high = static_cast<uint32_t>(pairs[i].Key >> 32);
        ++counts[0][low & 0xFF];
        ++counts[1][(low >> 8) & 0xFF];
        ++counts[2][(low >> 16) & 0xFF];
        ++counts[3][low >> 24];
        ++counts[4][high & 0xFF];
        ++counts[5][(high >> 8) & 0xFF];
        ++counts[6][(high >> 16) & 0xFF];
        ++counts[7][high >> 24];
    }
    SortPair* from = pairs;
    SortPair* to = scratch;
    for (uint32_t b = 0; b < 8 && count != 0; ++b) {
        uint32_t* at = counts[b];
        if (at[(from[0].Key >> (8 * b)) & 0xFF] == count) continue;   // one value: the order stands
        uint32_t sum = 0;
        for (uint32_t v = 0; v < 256; ++v) {
            const uint32_t n = at[v];
            at[v] = sum;
            sum += n;
        }
        for (uint32_t i = 0; i < count; ++i) to[at[(from[i].Key >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

namespace {

// The entries by character count, ascending within each count: the groups
// the search per count walks.
void GroupByCharCount(KeywordIndex* x, SortPair* pairs, SortPair* scratch) {
    const uint32_t count = x->Count;
    for (uint32_t e = 0; e < count; ++e) pairs[e] = SortPair{x->Chars[e], e};
    const SortPair* sorted = RadixSort(pairs, scratch, count);
    x->GroupCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        x->GroupMembers[i] = sorted[i].Index;
        if (i == 0 || sorted[i].Key != sorted[i - 1].Key) x->GroupStart[x->GroupCount++] = i;
    }
    x->GroupStart[x->GroupCount] = count;
}

// The entries by fold, then by what follows it, then by place, with each
// position's first eight folded bytes as one number and the last entry of
// each run of equal folds. The table's own order often is that order
// already (natively wherever the entries are of plain characters alone):
// then nothing is sorted. Otherwise a radix sort orders by place, then by
// what follows, then by those eight bytes, and folds that share their first
// eight bytes are ordered by the rest of the fold where they are that long.
void OrderByFold(KeywordIndex* x, SortPair* pairs, SortPair* scratch) {
    const uint32_t count = x->Count;
    auto compareFolds = [x](uint32_t a, uint32_t b) {
        const uint32_t la = x->FoldLength[a], lb = x->FoldLength[b];
        const int d = std::memcmp(x->Folds + x->FoldAt[a], x->Folds + x->FoldAt[b], std::min(la, lb));
        return d != 0 ? d : static_cast<int>(la) - static_cast<int>(lb);
    };
    // Folds hold no zero byte, so two heads that differ order their folds
    // as the folds themselves do, and equal heads of folds shorter than
    // eight bytes are equal folds.
    auto before = [&](const SortPair& p, const SortPair& q) {
        if (p.Key != q.Key) return p.Key < q.Key;
        if (x->FoldLength[p.Index] >= 8) {
            const int d = compareFolds(p.Index, q.Index);
            if (d != 0) return d < 0;
        }
        if (x->Next[p.Index] != x->Next[q.Index]) return x->Next[p.Index] < x->Next[q.Index];
        return p.Index < q.Index;
    };
    uint64_t* heads = x->Head;   // by entry until the entries are in order
    bool inOrder = true;
    for (uint32_t e = 0; e < count; ++e) {
        uint64_t head = 0;
        for (uint32_t k = 0; k < 8 && k < x->FoldLength[e]; ++k)
            head |= uint64_t{x->Folds[x->FoldAt[e] + k]} << (56 - 8 * k);
        heads[e] = head;
        pairs[e] = SortPair{head, e};
        inOrder = inOrder && (e == 0 || before(pairs[e - 1], pairs[e]));
    }
    SortPair* sorted = pairs;
    if (!inOrder) {
        for (uint32_t e = 0; e < count; ++e) pairs[e].Key = x->Next[e];
        SortPair* byNext = RadixSort(pairs, scratch, count);
        for (uint32_t i = 0; i < count; ++i) byNext[i].Key = heads[byNext[i].Index];
        sorted = RadixSort(byNext, byNext == pairs ? scratch : pairs, count);
        for (uint32_t a = 0, b; a < count; a = b) {
            for (b = a + 1; b < count && sorted[b].Key == sorted[a].Key;) ++b;
            if (b - a > 1 && x->FoldLength[sorted[a].Index] >= 8) std::sort(sorted + a, sorted + b, before);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        x->Order[i] = sorted[i].Index;
        x->Head[i] = sorted[i].Key;
    }
    for (uint32_t i = count; i-- > 0;) {
        const uint32_t e = x->Order[i];
        bool sameAsNext = false;
        if (i + 1 < count && x->Head[i] == x->Head[i + 1] && x->Next[e] == x->Next[x->Order[i + 1]])
            sameAsNext = x->FoldLength[e] < 8 || compareFolds(e, x->Order[i + 1]) == 0;
        x->RunLast[i] = sameAsNext ? x->RunLast[i + 1] : e;
    }
}

// The log2 of the 64-bit words of a filter with at least eight bits per
// member and at least two words.
uint32_t FilterLog2(uint64_t members) {
    uint32_t log2 = 1;
    while (log2 < 31 && (uint64_t{64} << log2) < 8 * members) ++log2;
    return log2;
}

}  // namespace

KeywordIndex* BuildIndex(char** entries, uint32_t count, uint64_t textBytes) {
    // Room for the plain prefixes: no more than the entries' bytes.
    const uint64_t foldRoom = std::min<uint64_t>(textBytes, uint64_t{kMaxPlain} * count);
    uint64_t slots = 16;
    while (slots < 2 * uint64_t{count}) slots *= 2;
    const uint32_t keyLog2 = FilterLog2(count);
    // The records' room serves the sorts as scratch before the records are
    // made.
    static_assert(sizeof(WordRecord) >= 2 * sizeof(SortPair), "the sorts' pairs fit in the records' room");
    const uint64_t size = Rounded(sizeof(KeywordIndex)) + Rounded(uint64_t{count} * 4) * 6 + uint64_t{count} * 8 +
                          Rounded((uint64_t{count} + 1) * 4) + Rounded(count) * 2 + Rounded(foldRoom) +
                          Rounded(uint64_t{count} * sizeof(WordRecord)) + slots * 8 + (uint64_t{8} << keyLog2);
    HeapHandle heap = PlatformProcessHeap();
    if (size > 0xFFFFFFF0u) return nullptr;
    char* block = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(size)));
    if (!block) return nullptr;

    Carver c{block};
    auto* x = c.Take<KeywordIndex>(1);
    x->Entries = entries;
    x->Count = count;
    x->Chars = c.Take<uint32_t>(count);
    x->Bytes = c.Take<uint32_t>(count);
    x->FoldAt = c.Take<uint32_t>(count);
    x->Order = c.Take<uint32_t>(count);
    x->RunLast = c.Take<uint32_t>(count);
    x->Head = c.Take<uint64_t>(count);
    x->GroupMembers = c.Take<uint32_t>(count);
    x->GroupStart = c.Take<uint32_t>(uint64_t{count} + 1);
    x->FoldLength = c.Take<uint8_t>(count);
    x->Next = c.Take<uint8_t>(count);
    x->Folds = c.Take<uint8_t>(foldRoom);
    auto* records = c.Take<WordRecord>(count);
    auto* slotArray = c.Take<uint32_t>(slots * 2);
    auto* keyFilter = c.Take<uint64_t>(uint64_t{1} << keyLog2);

    // One walk over each entry: its plain prefix folded, the kind of what
    // follows it, its characters and its bytes; and the runs of letters
    // that keys begin with, for the prefix filter's size.
    uint32_t offset = 0;
    uint64_t prefixes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* start = reinterpret_cast<const unsigned char*>(entries[i]);
        const unsigned char* p = start;
        uint32_t width, n = 0, letters = 0;
        unsigned folded;
        x->FoldAt[i] = offset;
        while (n < kMaxPlain && (folded = FoldPlain(p, &width)) != 0) {
            x->Folds[offset++] = static_cast<uint8_t>(folded);
            if (letters == n && folded - 'a' < 26u) ++letters;
            p += width;
            ++n;
        }
        prefixes += std::min(letters, WordIndex::kMaxLetters);
        x->FoldLength[i] = static_cast<uint8_t>(n);
        unsigned next;
        const NextKind kind = NextKindAt(p, &next);
        x->Next[i] = kind == kNextPlain ? kNextOther : kind;   // plain only behind the cut
        for (; *p != 0; ++n) p += IsDoubleBytePair(reinterpret_cast<const char*>(p)) ? 2 : 1;
        x->Chars[i] = n;
        x->Bytes[i] = static_cast<uint32_t>(p - start);
    }

    auto* pairs = reinterpret_cast<SortPair*>(records);
    GroupByCharCount(x, pairs, pairs + count);
    OrderByFold(x, pairs, pairs + count);

    const uint32_t prefixLog2 = FilterLog2(prefixes);
    const uint64_t prefixBytes = uint64_t{8} << prefixLog2;
    auto* prefixArray = prefixBytes <= 0xFFFFFFF0u
                            ? static_cast<uint64_t*>(PlatformAlloc(heap, static_cast<uint32_t>(prefixBytes)))
                            : nullptr;
    if (!prefixArray) {
        PlatformFree(heap, block);
        return nullptr;
    }

    WordIndex& w = x->Words;
    w.Slots = slotArray;
    w.SlotMask = static_cast<uint32_t>(slots - 1);
    w.Records = records;
    w.KeyFilter = keyFilter;
    w.KeyShift = 64 - keyLog2;
    w.Count = count;
    w.Order = x->Order;
    w.Folds = x->Folds;
    w.FoldAt = x->FoldAt;
    w.FoldLength = x->FoldLength;
    w.Head = x->Head;
    w.Prefixes = prefixArray;
    w.PrefixShift = 64 - prefixLog2;
    w.OtherLengths = 0;
    w.OtherAtStart = false;
    BuildWordIndex(x, slotArray, records, keyFilter, prefixArray);
    return x;
}
