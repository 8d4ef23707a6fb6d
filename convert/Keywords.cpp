// The keyword table and its lookup.
//
// The table is sorted by the platform's comparison C (case- and width-blind,
// in the user's locale). For a text T at a word start, let T(n) be T cut to
// n characters and r(i) = C(T(n_i), K_i) for the entry K_i of n_i characters.
// The answer is the last i with r(i) == 0 before the first i with r(i) < 0.
// Walking the entries costs one comparison each. The lookups below give the
// same answer at a cost that grows with the logarithm of the entries:
//
// - By character count. The entries with the same character count n all
//   compare against the same string T(n), and they lie in C order, so their
//   signs run from positive through zero to negative. A binary search per
//   count finds its first negative entry; the first of these over all counts
//   is where the walk stops, F. The answer is the largest index below F of
//   the entries equal to their cut, and in each count only the last entry
//   below F can be that one. This holds for any comparison that orders the
//   entries; it costs a few comparisons per character count.
// - By folds. An entry's plain prefix is its leading characters of
//   printable ASCII (0x20-0x7E), full-width Latin letters and full-width
//   digits, folded to ASCII lower case (FoldPlain). Two such characters
//   compare equal exactly when their folds are equal, and each is one unit
//   of the comparison. An entry of plain characters alone is then equal to
//   its cut of T exactly when its fold begins T's. An entry whose plain
//   prefix leaves T's path at a plain character is not equal; nor is one that
//   goes on with a kana or kanji where T has a plain character. The entries
//   sorted by fold are narrowed character by character to those on T's
//   path; the plain ones that end there are equal without a comparison, the
//   few others that may be equal are compared. When no entry was compared,
//   the largest equal index is the answer: no entry before it sorts after
//   its own cut of T (it first differs from T at a plain character where it
//   is the smaller, or at a kana or kanji standing against a plain
//   character, which the comparison weighs before anything behind it).
//   Otherwise one comparison per character count checks that the walk does
//   not stop before it; when it may, or when too many entries would have to
//   be compared, the lookup by character count decides.
//
// Most word starts never get here: the word index (WordIndex.h) settles a
// word by its folded letters and the character behind them.
#include "convert/Keywords.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "convert/CharClass.h"
#include "convert/Convert.h"
#include "convert/WordIndex.h"
#include "platform/Platform.h"
#include "platform/ToolFile.h"

uint32_t CountChars(const char* s) {
    uint32_t n = 0;
    while (*s != '\0') {
        s += IsDoubleBytePair(s) ? 2 : 1;
        ++n;
    }
    return n;
}

uint32_t CharsToBytes(const char* s, uint32_t n) {
    const char* p = s;
    for (; n != 0 && *p != '\0'; --n) p += IsDoubleBytePair(p) ? 2 : 1;
    return static_cast<uint32_t>(p - s);
}

bool IsBlankLine(const char* line) {
    for (const char* p = line;;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) return true;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
        } else if (c == 0x81 && static_cast<unsigned char>(p[1]) == 0x40) {
            p += 2;
        } else {
            return false;
        }
    }
}

int CompareKeywords(const char* a, const char* b) {
    return PlatformCompareKeywordText(a, -1, b, -1);
}

int CompareTextWithKeyword(const char* text, const char* keyword) {
    uint32_t bytes = CharsToBytes(text, CountChars(keyword));
    return PlatformCompareKeywordText(text, static_cast<int>(bytes), keyword, -1);
}

// A new process-heap block holding the file's bytes but its NUL bytes, and a
// NUL behind them; null when the file cannot be read or its block cannot be
// allocated, and then `noMemory` tells which. `bytes` receives the bytes
// kept.
static char* ReadWholeFile(const char* path, bool* noMemory, uint32_t* bytes) {
    uint32_t size = 0;
    char* text = PlatformReadWholeFile(PlatformProcessHeap(), path, &size, noMemory);
    if (!text) return nullptr;
    // A NUL byte is dropped: it ends neither the file nor a line, so every
    // line after it is still read and no line is cut in two.
    if (char* out = static_cast<char*>(std::memchr(text, 0, size))) {
        for (const char* p = out; p != text + size; ++p)
            if (*p != '\0') *out++ = *p;
        *out = '\0';
        size = static_cast<uint32_t>(out - text);
    }
    *bytes = size;
    return text;
}

namespace {

const char* g_KeywordPath = nullptr;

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

}  // namespace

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

    // The walk's answer by character count (see the top of this file).
    int32_t FindByCount(const char* text) const {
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

    // True when an entry before `limit` sorts after its cut of the text:
    // in each character count, the last entry before `limit` tells.
    bool AnyAfterTextBefore(const char* text, uint32_t limit) const {
        for (uint32_t g = 0; g < GroupCount; ++g) {
            const uint32_t* first = GroupMembers + GroupStart[g];
            const uint32_t* below = std::lower_bound(first, static_cast<const uint32_t*>(GroupMembers + GroupStart[g + 1]), limit);
            if (below != first && Compare(text, below[-1]) < 0) return true;
        }
        return false;
    }

    // The first position in [lo, hi) where `past` holds (it holds from
    // there on).
    template <typename Past>
    static uint32_t FirstWhere(uint32_t lo, uint32_t hi, Past past) {
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (past(mid)) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    }

    // The walk's answer by folds (see the top of this file): the entries
    // sorted by fold are narrowed to those whose fold begins T's. Those of
    // plain characters alone that end on T's path are equal; the others
    // that may be equal are compared, at most kMaxCompared of them (else the
    // lookup by character count decides). With any of them compared, an
    // entry that sorts after its cut of the text may stand before the
    // answer, which is then checked.
    static constexpr uint32_t kMaxCompared = 32;
    int32_t FindByFold(const char* text) const {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        uint32_t lo = 0, hi = Count, compared = 0;
        int32_t best = -1;
        auto compare = [&](uint32_t from, uint32_t to) {
            for (uint32_t pos = from; pos < to; ++pos) {
                const uint32_t e = Order[pos];
                if (static_cast<int32_t>(e) > best && Compare(text, e) == 0) best = static_cast<int32_t>(e);
            }
        };
        uint64_t head = 0;   // T's folds so far, as in Head
        uint32_t depth = 0;
        // T's first run of letters: where the comparison may do anything on
        // no key of it, the entries that end inside it are the keys it
        // begins with, and the narrowing starts behind it.
        char folded[WordIndex::kMaxLetters];
        uint32_t letters = 0;
        const unsigned char* q = p;
        for (uint32_t width; letters < WordIndex::kMaxLetters; q += width) {
            const unsigned f = FoldPlain(q, &width);
            if (f - 'a' >= 26u) break;
            folded[letters++] = static_cast<char>(f);
        }
        if (letters >= 2 && letters < WordIndex::kMaxLetters && !Words.OtherAtStart &&
            (Words.OtherLengths & ((uint64_t{1} << (letters - 1)) - 1)) == 0) {
            if (const WordRecord* r = Words.Find(folded, letters, WordIndex::Hash(folded, letters))) {
                best = r->BestBefore;
                lo = r->RangeAt;
                hi = r->RangeEnd;
            } else {
                for (uint32_t d = 1; d < letters; ++d) {
                    const WordRecord* shorter = Words.Find(folded, d, WordIndex::Hash(folded, d));
                    if (shorter && shorter->Best > best) best = shorter->Best;
                }
                Words.FoldRange(folded, letters, &lo, &hi);
            }
            if (lo == hi) return best;
            for (uint32_t k = 0; k < letters && k < 8; ++k)
                head |= uint64_t{static_cast<unsigned char>(folded[k])} << (56 - 8 * k);
            depth = letters;
            p = q;
        }
        for (;; ++depth) {
            // The range holds the entries whose fold begins with T's first
            // `depth` folds; those of exactly that many come first, by what
            // follows the fold: [lo, inert) the end, [inert, other) a kana or
            // kanji, [other, longer) anything else.
            uint32_t longer = lo, inert = lo, other = lo;
            if (depth < 8 ? Head[lo] == head : FoldLength[Order[lo]] == depth) {
                longer = FirstWhere(lo, hi, [&](uint32_t pos) { return FoldLength[Order[pos]] != depth; });
                inert = FirstWhere(lo, longer, [&](uint32_t pos) { return Next[Order[pos]] != kNextEnd; });
                other = FirstWhere(inert, longer, [&](uint32_t pos) { return Next[Order[pos]] == kNextOther; });
                if (inert != lo) best = std::max(best, static_cast<int32_t>(RunLast[lo]));
            }
            uint32_t width;
            unsigned c = FoldPlain(p, &width);
            unsigned fold;
            const NextKind next = c != 0 ? kNextPlain : NextKindAt(p, &fold);
            if (c == 0 && next == kNextPlain) {
                // Weighed exactly as the plain character `fold`: the text goes on as if it held that.
                c = fold;
                width = IsDoubleBytePair(reinterpret_cast<const char*>(p)) ? 2 : 1;
            }
            // A kana or kanji behind the fold equals no plain character of
            // the text; the deeper entries are plain there, and may equal
            // only a character that is not plain and not distinct.
            uint32_t from = c != 0 ? other : inert, to = longer;
            if (next == kNextOther) to = hi;
            if (from != to) {
                compared += to - from;
                if (compared > kMaxCompared) return FindByCount(text);
                compare(from, to);
            }
            if (c == 0 || longer == hi) break;
            if (depth < 8) {
                const uint32_t shift = 56 - 8 * depth;
                head |= uint64_t{c} << shift;
                const uint64_t last = head | ((uint64_t{1} << shift) - 1);
                lo = FirstWhere(longer, hi, [&](uint32_t pos) { return Head[pos] >= head; });
                hi = FirstWhere(lo, hi, [&](uint32_t pos) { return Head[pos] > last; });
            } else {
                lo = FirstWhere(longer, hi, [&](uint32_t pos) { return FoldOf(pos, depth) >= c; });
                hi = FirstWhere(lo, hi, [&](uint32_t pos) { return FoldOf(pos, depth) > c; });
            }
            if (lo == hi) break;
            p += width;
        }
        if (compared != 0 && best >= 0 && AnyAfterTextBefore(text, static_cast<uint32_t>(best)))
            return FindByCount(text);
        return best;
    }
};

namespace {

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

// One step down the path of letters that the entries' keys share, as the
// word index's build walks the entries by fold: a run of letters that the
// current entry's key begins with.
struct PathStep {
    WordIndex::PrefixHasher Hasher;   // fed with the run's letters
    uint64_t Hash;                    // the run's hash (WordIndex::Hash)
    uint32_t Start;                   // the first position in Order whose fold begins with the run
    int32_t Record;                   // the run's record when it is a key, else -1
    int32_t BestAbove;                // the largest Best of the keys that begin the run, or -1
    bool OtherAbove;                  // one of those keys has kOtherHere
};

// Fills the word index of the entries (see WordIndex.h) into the arrays
// carved for it: records for at most one key per entry.
//
// The entries are walked in Order, where the folds that begin with a run of
// letters lie side by side, so each run is a step of the walk's path from
// the first such position to the first that leaves it: that is the range of
// the run's record. The folds equal to a run sort before the folds that go
// on from it, so the Best and the kOtherHere of a key are complete before
// any longer key on its path is reached, and pass on down the path as it
// grows. Each run is hashed once, from the step before it, and each key's
// record is made once, when its first entry is reached.
void BuildWordIndex(KeywordIndex* x, uint32_t* slots, WordRecord* records, uint64_t* keyFilter,
                    uint64_t* prefixes) {
    WordIndex& w = x->Words;
    constexpr uint32_t kMax = WordIndex::kMaxLetters;
    PathStep path[kMax + 1];
    path[0] = PathStep{{}, 0, 0, -1, -1, false};
    uint32_t depth = 0;         // steps on the path
    uint32_t asPrefix = 0;      // the steps, from the first, already in the prefix filter
    const uint8_t* pathFold = nullptr;
    uint32_t used = 0;
    auto leave = [&](uint32_t to, uint32_t pos) {   // the steps below `to` end before pos
        for (; depth > to; --depth)
            if (path[depth].Record >= 0) records[path[depth].Record].RangeEnd = pos;
        asPrefix = std::min(asPrefix, to);
    };
    for (uint32_t pos = 0; pos < x->Count; ++pos) {
        const uint32_t e = x->Order[pos];
        const uint8_t* fold = x->Folds + x->FoldAt[e];
        const uint32_t foldLength = x->FoldLength[e];
        // The letters the fold begins with, counted up to one past kMax,
        // and those it shares with the path.
        uint32_t length = 0;
        while (length < foldLength && length <= kMax && static_cast<unsigned>(fold[length] - 'a') < 26u) ++length;
        const uint32_t steps = std::min(length, kMax);
        uint32_t shared = 0;
        for (const uint32_t common = std::min(steps, depth); shared < common && fold[shared] == pathFold[shared];)
            ++shared;
        leave(shared, pos);
        for (; depth < steps; ++depth) {
            const PathStep& above = path[depth];
            PathStep& step = path[depth + 1];
            step.Hasher = above.Hasher;
            step.Hash = step.Hasher.Add(static_cast<char>(fold[depth]));
            step.Start = pos;
            step.Record = -1;
            step.BestAbove = above.BestAbove;
            step.OtherAbove = above.OtherAbove;
            if (above.Record >= 0) {
                const WordRecord& r = records[above.Record];
                step.BestAbove = std::max(step.BestAbove, r.Best);
                step.OtherAbove = step.OtherAbove || (r.Flags & WordRecord::kOtherHere) != 0;
            }
        }
        pathFold = fold;
        // The runs of letters that a longer key begins with.
        for (const uint32_t end = length == 0 ? 0 : std::min(length - 1, kMax); asPrefix < end; ++asPrefix) {
            const uint64_t h = path[asPrefix + 1].Hash;
            prefixes[h >> w.PrefixShift] |= WordIndex::FilterBits(h);
        }
        if (length == 0) {
            if (foldLength == 0 && x->Next[e] == kNextOther) w.OtherAtStart = true;
            continue;
        }
        if (length > kMax) continue;
        PathStep& key = path[length];
        if (key.Record < 0) {
            const uint64_t h = key.Hash;
            uint32_t slot = WordIndex::FirstSlot(h, w.SlotMask);
            while (slots[2 * slot] != 0) slot = (slot + 1) & w.SlotMask;
            key.Record = static_cast<int32_t>(used);
            records[used] = WordRecord{-1, 0, e, 0, 0, key.BestAbove, key.Start, 0, static_cast<uint8_t>(length),
                                       key.OtherAbove ? WordRecord::kOtherOnPath : uint8_t{0}};
            slots[2 * slot] = WordIndex::Tag(h);
            slots[2 * slot + 1] = ++used;
            keyFilter[h >> w.KeyShift] |= WordIndex::FilterBits(h);
        }
        WordRecord* r = &records[key.Record];
        const auto entry = static_cast<int32_t>(e);
        if (foldLength > length) {
            r->NonLetters |= NonLetterBit(fold[length]);
        } else if (x->Next[e] == kNextEnd) {
            r->Best = std::max(r->Best, entry);
        } else if (x->Next[e] == kNextInert) {
            // They lie side by side in Order.
            if (r->InertCount == 0) r->InertAt = pos;
            if (r->InertCount != 0xFFFF) ++r->InertCount;
        } else {
            r->Flags |= WordRecord::kOtherHere | WordRecord::kOtherOnPath;
            w.OtherLengths |= uint64_t{1} << (length - 1);
        }
    }
    leave(0, x->Count);
}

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

// Builds the index of the sorted entries in two blocks, the prefix filter
// the second (sized once the entries are folded); null when either cannot
// be allocated. `textBytes` bounds the bytes of all entries together.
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

}  // namespace

KeywordTable g_Keywords;

void SetKeywordFilePath(const char* path) { g_KeywordPath = path; }

void KeywordFilePath(char* out) { ToolFilePath("kwd", out); }

// Cuts a text of `bytes` bytes read by ReadWholeFile into lines in place
// (every CR and LF becomes a NUL) and gives a new process-heap array of its
// lines that are not blank, `count` of them; null, with the text untouched,
// when the array cannot be allocated.
static char** SplitLines(char* text, uint32_t bytes, uint32_t* count) {
    uint64_t breaks = 0;
    for (uint32_t i = 0; i < bytes; ++i) breaks += text[i] == '\r' || text[i] == '\n';
    const uint64_t arrayBytes = (breaks + 1) * sizeof(char*);
    char** lines = arrayBytes <= 0xFFFFFFF0u
                       ? static_cast<char**>(PlatformAlloc(PlatformProcessHeap(), static_cast<uint32_t>(arrayBytes)))
                       : nullptr;
    if (!lines) return nullptr;
    // One scan: every CR or LF ends a line and becomes its NUL.
    uint32_t n = 0;
    char* line = text;
    for (char* p = text;; ++p) {
        const char c = *p;
        if (c != '\0' && c != '\r' && c != '\n') continue;
        *p = '\0';
        if (!IsBlankLine(line)) lines[n++] = line;
        if (c == '\0') break;
        line = p + 1;
    }
    *count = n;
    return lines;
}

ListFile ReadListFile(const char* path) {
    ListFile file{nullptr, nullptr, 0, 0, false};
    bool noMemory = false;
    uint32_t bytes = 0;
    char* text = ReadWholeFile(path, &noMemory, &bytes);
    if (!text) {
        file.OutOfMemory = noMemory;
        return file;
    }
    char** lines = SplitLines(text, bytes, &file.Count);
    if (!lines) {
        PlatformFree(PlatformProcessHeap(), text);
        file.Count = 0;
        file.OutOfMemory = true;
        return file;
    }
    file.Text = text;
    file.Lines = lines;
    file.Bytes = bytes;
    return file;
}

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

}  // namespace

void KeywordTable::Load() {
    IsLoaded = true;
    char defaultPath[kPathBufferSize];
    const char* path = g_KeywordPath;
    if (!path) {
        KeywordFilePath(defaultPath);
        path = defaultPath;
    }
    const ListFile file = ReadListFile(path);
    if (!file.Text) {
        OutOfMemory = file.OutOfMemory;
        return;
    }
    HeapHandle heap = PlatformProcessHeap();
    char* text = file.Text;
    char** entries = file.Lines;
    const uint32_t count = file.Count;
    if (count == 0) {
        PlatformFree(heap, entries);
        PlatformFree(heap, text);
        return;
    }
    SortEntries(entries, count, file.Bytes);
    TextBlock = text;
    Entries = entries;
    EntryCount = count;
    Index = BuildIndex(entries, count, file.Bytes);
    if (Index) {
        Words = &Index->Words;
    } else {
        OutOfMemory = true;
    }
}

void KeywordTable::Release() {
    HeapHandle heap = PlatformProcessHeap();
    if (Index) {
        PlatformFree(heap, const_cast<uint64_t*>(Index->Words.Prefixes));
        PlatformFree(heap, Index);   // the index is the start of its block
    }
    if (Entries) PlatformFree(heap, Entries);
    if (TextBlock) PlatformFree(heap, TextBlock);
    *this = KeywordTable{};
}

bool LoadKeywords() {
    KeywordTable& table = g_Keywords;
    if (!table.IsLoaded) table.Load();
    return !table.OutOfMemory;
}

int32_t KeywordTable::FindEntry(const char* text) const {
    if (EntryCount == 0 || !Index) return -1;
    return Index->FindByFold(text);
}

WordVerdict JudgeWordAt(const WordIndex& w, const char* text, int32_t* entry, uint32_t* runBytes) {
    auto compare = [text](int32_t e) { return CompareTextWithEntry(text, e); };
    // A word of ASCII letters alone, the common case, as the blocks take it.
    uint32_t ascii = 0;
    while (ascii < WordIndex::kMaxLetters && static_cast<unsigned>((text[ascii] | 0x20) - 'a') < 26u) ++ascii;
    if (ascii != 0 && !IsLetterClass(ClassifyChar(text + ascii))) {
        *runBytes = ascii;
        // JudgeAscii reads whole chunks: it gets a copy of the word and the
        // character behind it with zeros after them, since nothing is known
        // of the bytes behind this text's NUL.
        char copy[WordIndex::kMaxLetters + 8] = {};
        std::memcpy(copy, text, ascii + 1);
        if (text[ascii] != '\0') copy[ascii + 1] = text[ascii + 1];
        return w.JudgeAscii(copy, ascii, entry, compare);
    }
    char folded[WordIndex::kMaxLetters];
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint32_t letters = 0;
    for (;;) {
        uint32_t width;
        const unsigned c = FoldPlain(p, &width);
        if (c - 'a' >= 26u) break;   // not a letter (0 for what is not plain)
        if (letters == WordIndex::kMaxLetters) return WordVerdict::Unsure;
        folded[letters++] = static_cast<char>(c);
        p += width;
    }
    *runBytes = static_cast<uint32_t>(reinterpret_cast<const char*>(p) - text);
    if (letters == 0) return WordVerdict::Unsure;
    unsigned fold;
    const NextKind next = NextKindAt(p, &fold);
    return w.Judge(folded, letters, WordIndex::Steps(folded, letters), next, fold, entry, compare);
}

int CompareTextWithEntry(const char* text, int32_t entry) {
    const KeywordTable& table = g_Keywords;
    if (!table.Index) return CompareTextWithKeyword(text, table.Entries[entry]);
    return table.Index->Compare(text, static_cast<uint32_t>(entry));
}

uint32_t KeywordTable::EntryBytes(int32_t entry) const {
    return Index ? Index->Bytes[entry] : static_cast<uint32_t>(std::strlen(Entries[entry]));
}

uint32_t KeywordTable::EntryChars(int32_t entry) const {
    return Index ? Index->Chars[entry] : CountChars(Entries[entry]);
}

namespace {

// What FindKeywordAt takes once the word index has given `verdict` for the
// text at `text` (Entry: `entry`, for its run of `matched` bytes).
bool TakeVerdict(WordVerdict verdict, const char* text, int32_t entry, uint32_t matched, int32_t* entryOut,
                 uint32_t* matchedOut) {
    if (verdict == WordVerdict::None) return false;
    const KeywordTable& table = g_Keywords;
    // Where the index is unsure, the entry found for the text is taken
    // unless a letter follows its cut of the text.
    if (verdict == WordVerdict::Unsure) {
        entry = table.FindEntry(text);
        if (entry < 0) return false;
        matched = CharsToBytes(text, table.EntryChars(entry));
        if (IsLetterClass(ClassifyChar(text + matched))) return false;
    }
    // The output must stay inside the work buffer: a keyword longer than twice
    // what it replaces (possible where the comparison ignores characters)
    // counts as no match.
    if (table.EntryBytes(entry) > 2 * static_cast<uint64_t>(matched)) return false;
    *entryOut = entry;
    *matchedOut = matched;
    return true;
}

}  // namespace

bool FindKeywordAt(const char* text, int32_t* entryOut, uint32_t* matchedOut) {
    if (*text == '\0') return false;
    KeywordTable& table = g_Keywords;
    if (!table.IsLoaded) table.Load();
    if (table.EntryCount == 0 || !table.Words) return false;
    // The one lookup: the word index settles most words without a comparison
    // (without it the pass with 10,000 keywords takes about three times as
    // long); where it is unsure, the exact lookup decides.
    int32_t entry = -1;
    uint32_t matched = 0;
    const WordVerdict verdict = JudgeWordAt(*table.Words, text, &entry, &matched);
    return TakeVerdict(verdict, text, entry, matched, entryOut, matchedOut);
}

bool FindKeywordAtWordInIndex(const char* word, uint32_t letters, int32_t* entryOut, uint32_t* matchedOut) {
    const KeywordTable& table = g_Keywords;
    // A full-width letter behind the ASCII letters goes on with the word, and
    // a run longer than the index knows is left to the exact lookup: both
    // take FindKeywordAt's way, as does a table not yet loaded.
    if (!table.Words || letters > WordIndex::kMaxLetters || IsLetterClass(ClassifyChar(word + letters)))
        return FindKeywordAt(word, entryOut, matchedOut);
    // JudgeAscii reads up to seven bytes behind the word.
    int32_t entry = -1;
    const WordVerdict verdict =
        table.Words->JudgeAscii(word, letters, &entry, [word](int32_t e) { return CompareTextWithEntry(word, e); });
    return TakeVerdict(verdict, word, entry, letters, entryOut, matchedOut);
}
