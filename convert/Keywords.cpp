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
// allocated, and then `noMemory` tells which.
static char* ReadWholeFile(const char* path, bool* noMemory) {
    uint32_t size = 0;
    char* text = PlatformReadWholeFile(PlatformProcessHeap(), path, &size, noMemory);
    if (!text) return nullptr;
    // A NUL byte is dropped: it ends neither the file nor a line, so every
    // line after it is still read and no line is cut in two.
    if (char* out = static_cast<char*>(std::memchr(text, 0, size))) {
        for (const char* p = out; p != text + size; ++p)
            if (*p != '\0') *out++ = *p;
        *out = '\0';
    }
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
    // narrowing compare these alone. EntryHead: the same by entry, for the
    // sort that makes Order.
    uint64_t* Head;
    uint64_t* EntryHead;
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

// The letters that an entry's fold begins with.
uint32_t KeyLengthOf(const KeywordIndex* x, uint32_t e) {
    const uint8_t* fold = x->Folds + x->FoldAt[e];
    uint32_t n = 0;
    while (n < x->FoldLength[e] && static_cast<unsigned>(fold[n] - 'a') < 26u) ++n;
    return n;
}

// Fills the word index of the entries (see WordIndex.h) into the arrays
// carved for it: records for at most one key per entry.
void BuildWordIndex(KeywordIndex* x, uint32_t* slots, WordRecord* records, uint64_t* keyFilter,
                    uint64_t* prefixes) {
    WordIndex& w = x->Words;
    uint32_t used = 0;
    for (uint32_t pos = 0; pos < x->Count; ++pos) {
        const uint32_t e = x->Order[pos];
        const uint32_t length = KeyLengthOf(x, e);
        const char* fold = reinterpret_cast<const char*>(x->Folds + x->FoldAt[e]);
        WordIndex::PrefixHasher prefix;
        for (uint32_t d = 1; d < length && d <= WordIndex::kMaxLetters; ++d) {
            const uint64_t h = prefix.Add(fold[d - 1]);
            prefixes[h >> w.PrefixShift] |= WordIndex::FilterBits(h);
        }
        if (length == 0) {
            if (x->FoldLength[e] == 0 && x->Next[e] == kNextOther) w.OtherAtStart = true;
            continue;
        }
        if (length > WordIndex::kMaxLetters) continue;
        const uint64_t h = WordIndex::Hash(fold, length);
        const WordRecord* found = w.Find(fold, length, h);
        WordRecord* r = found ? records + (found - records) : nullptr;
        if (!r) {
            uint32_t slot = WordIndex::FirstSlot(h, w.SlotMask);
            while (slots[2 * slot] != 0) slot = (slot + 1) & w.SlotMask;
            r = &records[used];
            *r = WordRecord{-1, 0, e, 0, 0, -1, 0, 0, static_cast<uint8_t>(length), 0};
            slots[2 * slot] = WordIndex::Tag(h);
            slots[2 * slot + 1] = ++used;
            keyFilter[h >> w.KeyShift] |= WordIndex::FilterBits(h);
        }
        const auto entry = static_cast<int32_t>(e);
        if (x->FoldLength[e] > length) {
            r->NonLetters |= NonLetterBit(static_cast<unsigned char>(fold[length]));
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
    for (uint32_t i = 0; i < used; ++i) {
        WordRecord& r = records[i];
        const char* key = reinterpret_cast<const char*>(x->Folds + x->FoldAt[r.KeyEntry]);
        if (w.OtherLengths != 0 && w.OtherBefore(key, r.KeyLength)) r.Flags |= WordRecord::kOtherOnPath;
        w.FoldRange(key, r.KeyLength, &r.RangeAt, &r.RangeEnd);
        WordIndex::PrefixHasher prefix;
        for (uint32_t d = 1; d < r.KeyLength; ++d) {
            const WordRecord* shorter = w.Find(key, d, prefix.Add(key[d - 1]));
            if (shorter && shorter->Best > r.BestBefore) r.BestBefore = shorter->Best;
        }
    }
}

// The entries by character count, ascending within each count: the groups
// the search per count walks.
void GroupByCharCount(KeywordIndex* x, uint32_t count) {
    uint32_t* members = x->GroupMembers;
    std::sort(members, members + count, [x](uint32_t a, uint32_t b) {
        return x->Chars[a] != x->Chars[b] ? x->Chars[a] < x->Chars[b] : a < b;
    });
    x->GroupCount = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (i == 0 || x->Chars[members[i]] != x->Chars[members[i - 1]]) x->GroupStart[x->GroupCount++] = i;
    x->GroupStart[x->GroupCount] = count;
}

// The entries by fold, then by what follows it, then by place, with each
// entry's first eight folded bytes as one number and the last entry of each
// run of equal folds.
void OrderByFold(KeywordIndex* x, uint32_t count) {
    auto compareFolds = [x](uint32_t a, uint32_t b) {
        const uint32_t la = x->FoldLength[a], lb = x->FoldLength[b];
        const int d = std::memcmp(x->Folds + x->FoldAt[a], x->Folds + x->FoldAt[b], std::min(la, lb));
        return d != 0 ? d : static_cast<int>(la) - static_cast<int>(lb);
    };
    for (uint32_t e = 0; e < count; ++e) {
        uint64_t head = 0;
        for (uint32_t k = 0; k < 8 && k < x->FoldLength[e]; ++k)
            head |= uint64_t{x->Folds[x->FoldAt[e] + k]} << (56 - 8 * k);
        x->EntryHead[e] = head;
    }
    // Folds hold no zero byte, so two heads that differ order their folds
    // as the folds themselves do.
    std::sort(x->Order, x->Order + count, [&](uint32_t a, uint32_t b) {
        if (x->EntryHead[a] != x->EntryHead[b]) return x->EntryHead[a] < x->EntryHead[b];
        const int d = compareFolds(a, b);
        if (d != 0) return d < 0;
        if (x->Next[a] != x->Next[b]) return x->Next[a] < x->Next[b];
        return a < b;
    });
    for (uint32_t i = 0; i < count; ++i) x->Head[i] = x->EntryHead[x->Order[i]];
    for (uint32_t i = count; i-- > 0;) {
        const bool sameAsNext = i + 1 < count && compareFolds(x->Order[i], x->Order[i + 1]) == 0 &&
                                x->Next[x->Order[i]] == x->Next[x->Order[i + 1]];
        x->RunLast[i] = sameAsNext ? x->RunLast[i + 1] : x->Order[i];
    }
}

// Builds the index of the sorted entries in one block; null when it cannot
// be allocated.
KeywordIndex* BuildIndex(char** entries, uint32_t count) {
    // The plain prefix of every entry and the runs of letters that keys
    // begin with.
    uint64_t plainTotal = 0, prefixes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(entries[i]);
        uint32_t width, n = 0, letters = 0;
        unsigned c;
        while (n < kMaxPlain && (c = FoldPlain(p, &width)) != 0) {
            if (letters == n && c - 'a' < 26u) ++letters;
            p += width;
            ++n;
        }
        plainTotal += n;
        prefixes += letters > WordIndex::kMaxLetters ? WordIndex::kMaxLetters : letters;
    }
    uint64_t slots = 16;
    while (slots < 2 * uint64_t{count}) slots *= 2;
    // The filters: at least eight bits per key and per prefix, at least two
    // words each.
    uint32_t keyLog2 = 1, prefixLog2 = 1;
    while (keyLog2 < 31 && (uint64_t{64} << keyLog2) < 8 * uint64_t{count}) ++keyLog2;
    while (prefixLog2 < 31 && (uint64_t{64} << prefixLog2) < 8 * prefixes) ++prefixLog2;
    const uint64_t size = Rounded(sizeof(KeywordIndex)) + Rounded(uint64_t{count} * 4) * 6 + uint64_t{count} * 16 +
                          Rounded((uint64_t{count} + 1) * 4) + Rounded(count) * 2 + Rounded(plainTotal) +
                          Rounded(uint64_t{count} * sizeof(WordRecord)) + slots * 8 +
                          (uint64_t{8} << keyLog2) + (uint64_t{8} << prefixLog2);
    if (size > 0xFFFFFFF0u) return nullptr;
    char* block = static_cast<char*>(PlatformAlloc(PlatformProcessHeap(), static_cast<uint32_t>(size)));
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
    x->EntryHead = c.Take<uint64_t>(count);
    x->GroupMembers = c.Take<uint32_t>(count);
    x->GroupStart = c.Take<uint32_t>(uint64_t{count} + 1);
    x->FoldLength = c.Take<uint8_t>(count);
    x->Next = c.Take<uint8_t>(count);
    x->Folds = c.Take<uint8_t>(plainTotal);
    auto* records = c.Take<WordRecord>(count);
    auto* slotArray = c.Take<uint32_t>(slots * 2);
    auto* keyFilter = c.Take<uint64_t>(uint64_t{1} << keyLog2);
    auto* prefixArray = c.Take<uint64_t>(uint64_t{1} << prefixLog2);

    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(entries[i]);
        uint32_t width, n = 0;
        unsigned folded;
        x->FoldAt[i] = offset;
        while (n < kMaxPlain && (folded = FoldPlain(p, &width)) != 0) {
            x->Folds[offset++] = static_cast<uint8_t>(folded);
            p += width;
            ++n;
        }
        x->FoldLength[i] = static_cast<uint8_t>(n);
        unsigned next;
        const NextKind kind = NextKindAt(p, &next);
        x->Next[i] = kind == kNextPlain ? kNextOther : kind;   // plain only behind the cut
        x->Chars[i] = CountChars(entries[i]);
        x->Bytes[i] = static_cast<uint32_t>(std::strlen(entries[i]));
        x->Order[i] = i;
        x->GroupMembers[i] = i;
    }

    GroupByCharCount(x, count);
    OrderByFold(x, count);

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

void KeywordFilePath(char* out) {
    uint32_t n = PlatformExecutablePath(out, kPathBufferSize);
    uint32_t at = LastThreeCharsStart(out, n);
    if (at + 4 > kPathBufferSize) at = kPathBufferSize - 4;
    std::memcpy(out + at, "kwd", 4);
}

// Cuts a text read by ReadWholeFile into lines in place (every CR and LF
// becomes a NUL) and gives a new process-heap array of its lines that are not
// blank, `count` of them; null, with the text untouched, when the array
// cannot be allocated.
static char** SplitLines(char* text, uint32_t* count) {
    uint64_t breaks = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == '\r' || *p == '\n') ++breaks;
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
    ListFile file{nullptr, nullptr, 0, false};
    bool noMemory = false;
    char* text = ReadWholeFile(path, &noMemory);
    if (!text) {
        file.OutOfMemory = noMemory;
        return file;
    }
    char** lines = SplitLines(text, &file.Count);
    if (!lines) {
        PlatformFree(PlatformProcessHeap(), text);
        file.Count = 0;
        file.OutOfMemory = true;
        return file;
    }
    file.Text = text;
    file.Lines = lines;
    return file;
}

namespace {

// An entry with its sort key, as the sort moves it.
struct KeyedEntry {
    uint64_t Head;   // the key's first eight bytes, the first in the top byte, zeros behind
    const unsigned char* Key;
    uint32_t KeyLength;
    char* Entry;
};

// Room for the keys of `bytes` bytes of entries: the Win32 sort keys take
// two bytes per character for the first level and some more for the further
// levels of kana and symbols; a key that does not fit leaves the sort to
// the comparison.
constexpr uint64_t kKeyBytesPerByte = 6;
constexpr uint64_t kKeyBytesPerEntry = 16;

// Sorts the entries by CompareKeywords. The sort keys are made once per
// entry and sorted by memcmp, which gives the order of the comparison at a
// fraction of its cost (10,000 entries: the comparison's sort takes most of
// the load); one comparison per neighbour checks the result, and where keys
// and comparison could disagree, or no room is left for the keys, the
// comparison sorts. Where the keys agree with the comparison, std::sort
// sees the same answers on the same array either way, so the two give the
// same order, equal entries included.
void SortEntries(char** entries, uint32_t count) {
    auto byComparison = [](const char* a, const char* b) { return CompareKeywords(a, b) < 0; };
    HeapHandle heap = PlatformProcessHeap();
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) bytes += std::strlen(entries[i]);
    const uint64_t keyRoom = bytes * kKeyBytesPerByte + uint64_t{count} * kKeyBytesPerEntry;
    const uint64_t size = Rounded(uint64_t{count} * sizeof(KeyedEntry)) + keyRoom;
    char* block = size <= 0xFFFFFFF0u ? static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(size))) : nullptr;
    if (!block) {
        std::sort(entries, entries + count, byComparison);
        return;
    }
    auto* keyed = reinterpret_cast<KeyedEntry*>(block);
    auto* keys = reinterpret_cast<unsigned char*>(block + Rounded(uint64_t{count} * sizeof(KeyedEntry)));
    uint64_t used = 0;
    bool made = true;
    for (uint32_t i = 0; i < count && made; ++i) {
        const uint64_t room = std::min<uint64_t>(keyRoom - used, 0x7FFFFFFF);
        const uint32_t n = PlatformKeywordSortKey(entries[i], -1, keys + used, static_cast<uint32_t>(room));
        uint64_t head = 0;
        for (uint32_t k = 0; k < 8 && k < n; ++k) head |= uint64_t{keys[used + k]} << (56 - 8 * k);
        keyed[i] = KeyedEntry{head, keys + used, n, entries[i]};
        used += n;
        made = n != 0;
    }
    // Heads that differ order their keys as the keys do (a zero behind a
    // shorter key stands where the longer one has a byte at least as large).
    auto byKey = [](const KeyedEntry& a, const KeyedEntry& b) {
        if (a.Head != b.Head) return a.Head < b.Head;
        const int d = std::memcmp(a.Key, b.Key, std::min(a.KeyLength, b.KeyLength));
        return d != 0 ? d < 0 : a.KeyLength < b.KeyLength;
    };
    if (made) std::sort(keyed, keyed + count, byKey);
    for (uint32_t i = 1; i < count && made; ++i) {
        const int r = CompareKeywords(keyed[i - 1].Entry, keyed[i].Entry);
        made = r <= 0 && byKey(keyed[i - 1], keyed[i]) == (r < 0);
    }
    if (made) {
        for (uint32_t i = 0; i < count; ++i) entries[i] = keyed[i].Entry;
    } else {
        std::sort(entries, entries + count, byComparison);
    }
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
    SortEntries(entries, count);
    TextBlock = text;
    Entries = entries;
    EntryCount = count;
    Index = BuildIndex(entries, count);
    if (Index) {
        Words = &Index->Words;
    } else {
        OutOfMemory = true;
    }
}

void KeywordTable::Release() {
    HeapHandle heap = PlatformProcessHeap();
    if (Index) PlatformFree(heap, Index);   // the index is the start of its block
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
