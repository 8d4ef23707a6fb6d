// The keyword table and its lookup.
//
// The table is sorted by the platform's comparison C (case- and width-blind,
// in the user's locale). For a text T at a word start, let T(n) be T cut to
// n characters and r(i) = C(T(n_i), K_i) for the entry K_i of n_i characters.
// The answer is the last i with r(i) == 0 before the first i with r(i) < 0.
// Walking the entries costs one comparison each. The lookup below gives the
// same answer with a few comparisons:
//
// 1. Candidates. Every entry that can compare equal to its cut of T is found
//    through a trie over the entries' "plain prefixes": the leading characters
//    of printable ASCII (0x20-0x7E) and full-width Latin letters, folded to
//    ASCII lower case. Two such characters compare equal exactly when their
//    folds are equal, and each stands for one unit of the comparison, so an
//    entry whose plain prefix differs from T's at a position where both have a
//    plain character cannot be equal. Neither can one whose next character is
//    a kana or kanji where T has a plain one (or the other way round), nor one
//    that goes on where T ends. Every other entry is a candidate (an entry
//    that reaches any other character, where the comparison might ignore or
//    combine characters, always is). Each candidate is then compared for real,
//    so the candidates give exactly the set Z of entries with r(i) == 0.
// 2. The stop. Let z be the largest index in Z. The walk reaches z unless some
//    entry before z has r < 0. The entries with the same character count n
//    all compare against the same string T(n), and they lie in C order, so
//    their signs run from positive through zero to negative: it is enough to
//    compare, for each character count, its last entry before z. When none of
//    these is negative, z is the answer. When every entry consists of plain
//    characters, none can be: z is equal to T cut to n_z plain characters,
//    and an entry K before z is not above it; either K is equal to T cut to
//    its own length, or it first differs from T at a plain character where it
//    is the smaller, so that T cut to K's length sorts after K or equal to it
//    (plain characters compare one by one, as their folds say). The test is
//    then skipped.
// 3. Otherwise (only where the locale's order is not a plain character-by-
//    character order), a binary search per character count finds the first
//    negative entry F exactly, and the answer is the largest index in Z
//    below F.
//
// The walk itself (WalkEntries) stays as the reference and as the fallback
// when the index could not be allocated.
//
// Most word starts never get here: for a table of plain keywords the word
// index (WordIndex.h) settles a word by its folded letters and the character
// behind them, and the answers of this lookup are remembered by the
// characters that decide them (LookUpKeywordAt).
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

char* ReadWholeFile(const char* path) {
    uint32_t size = 0;
    char* text = PlatformReadWholeFile(PlatformProcessHeap(), path, &size);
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

// What follows a plain prefix.
enum NextKind : uint8_t {
    kNextEnd = 0,       // the end of the string
    kNextInert = 1,     // a kana or kanji: never equal to a plain character
    kNextOther = 2,     // anything else: the comparison may do anything with it
};

// The fold of a plain character at `p` (0x20-0x7E, letters in lower case), or
// 0 when the character is not plain. `width` receives its bytes.
inline unsigned FoldPlain(const unsigned char* p, uint32_t* width) {
    unsigned c = p[0];
    if (c - 0x20u <= 0x7Eu - 0x20u) {
        *width = 1;
        return c - 'A' < 26u ? c + 0x20 : c;
    }
    if (c == 0x82) {
        unsigned t = p[1];
        *width = 2;
        if (t - 0x60u <= 0x79u - 0x60u) return 'a' + (t - 0x60);
        if (t - 0x81u <= 0x9Au - 0x81u) return 'a' + (t - 0x81);
    }
    return 0;
}

inline NextKind KindAt(const unsigned char* p) {
    if (p[0] == 0) return kNextEnd;
    if (!IsDoubleBytePair(reinterpret_cast<const char*>(p))) return kNextOther;
    return IsKanaOrKanjiCode(static_cast<unsigned>(p[0]) << 8 | p[1]) ? kNextInert : kNextOther;
}

// One trie node: the entries (by position in PlainOrder) whose plain prefix
// begins with the node's path, [Lo, Hi); first those whose prefix ends here,
// by what follows it: [Lo, EndEnd) the end, [EndEnd, InertEnd) a kana or
// kanji, [InertEnd, AttachedEnd) anything else.
struct TrieNode {
    uint32_t Lo, EndEnd, InertEnd, AttachedEnd, Hi;
    uint32_t FirstChild, ChildCount;
    uint32_t Dense;   // 1 + the node's row of 128 children in DenseChild, or 0
};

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

struct KeywordIndex {
    uint32_t* Chars;          // characters of each entry
    uint32_t* Bytes;          // bytes of each entry
    uint32_t* PlainOrder;     // entries in the trie's order
    uint32_t GroupCount;
    uint32_t* GroupStart;     // GroupCount + 1 offsets into GroupMembers
    uint32_t* GroupMembers;   // entries by character count, ascending within a count
    TrieNode* Nodes;
    uint8_t* ChildChar;       // children of a node: [FirstChild, FirstChild + ChildCount)
    uint32_t* ChildNode;
    uint32_t RootChild[128];  // node of each first character; 0: none
    uint32_t* DenseChild;     // rows of 128 child nodes for nodes with many children
    // Every edge of the trie below the root in one open-addressed table:
    // key 1 + node * 128 + character, then the child; null when it could not
    // be allocated. One probe finds a child in the common case.
    uint32_t* Edges;
    uint32_t EdgeMask;        // capacity - 1 (a power of two)

    static uint32_t EdgeSlot(uint32_t key, uint32_t mask) {
        return (key * 0x9E3779B1u >> 7) & mask;
    }
    bool AllPlain;            // every entry consists of plain characters only
    // The first filter: bit (a, b) clear when no entry can be a candidate
    // for a text that begins with the plain character a followed by the
    // plain character b, or, for b = 0, 1, 2, by the end, a kana or kanji, or
    // any other character. Not used when entries without any plain prefix
    // would be candidates everywhere.
    bool HasFilter;
    uint64_t Filter[128][2];

    static unsigned SecondKey(const unsigned char* p) {
        uint32_t width;
        unsigned c = FoldPlain(p, &width);
        return c != 0 ? c : static_cast<unsigned>(KindAt(p));
    }
    // The second filter, for a text whose first two characters are the
    // plain a and b: 0 when the first filter's answer stands, else 1 + the
    // row in ThirdRows whose bit c is clear when no entry can be a candidate
    // for a text that goes on with c (a plain character, or the end, a kana
    // or kanji, or any other character, as for b).
    uint16_t ThirdRow[128][128];
    uint64_t (*ThirdRows)[2];

    bool MayHaveCandidates(const char* text) const {
        if (!HasFilter) return true;
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        uint32_t width;
        unsigned a = FoldPlain(p, &width);
        if (a == 0) return true;
        p += width;
        unsigned b = FoldPlain(p, &width);
        if (b == 0) {
            b = KindAt(p);
            return (Filter[a][b >> 6] >> (b & 63)) & 1;
        }
        if (!((Filter[a][b >> 6] >> (b & 63)) & 1)) return false;
        const uint32_t row = ThirdRow[a][b];
        if (row == 0) return true;
        // b is not the NUL, so the third character may be read.
        const unsigned c = SecondKey(p + width);
        return (ThirdRows[row - 1][c >> 6] >> (c & 63)) & 1;
    }
    void Mark(unsigned a, unsigned b) { Filter[a][b >> 6] |= uint64_t{1} << (b & 63); }

    // True when, at node `n` of the trie and with `c` the text's next key (a
    // plain character, or a kind of what ends its plain prefix there),
    // ForEachCandidate may visit an entry: the entries attached with the end
    // or any other character always, those attached with a kana or kanji
    // when the text's plain prefix ends there, all deeper ones when it ends
    // with any other character, and (taken as possible) those below the
    // child for a plain c.
    bool MayVisit(const TrieNode& n, uint32_t node, unsigned c) const {
        if (n.EndEnd != n.Lo || n.AttachedEnd != n.InertEnd) return true;
        if (c <= kNextOther) return n.InertEnd != n.EndEnd || (c == kNextOther && n.Hi != n.AttachedEnd);
        return Child(node, c) != 0;
    }

    // The whole-word filter (tables of plain entries only; null otherwise
    // or when it could not be allocated): a bit set, by a hash of the path
    // of folded characters from the root, of the nodes where an entry ends
    // and of the nodes reached by a character that is not a letter.
    uint64_t* WordBits;
    uint32_t WordShift;       // 64 - log2 of the set's bits

    static uint64_t PathStep(uint64_t hash, unsigned c) {
        return (hash + c + 1) * 0x9E3779B97F4A7C15ull;
    }
    bool WordBit(uint64_t hash) const {
        const uint64_t bit = hash >> WordShift;
        return (WordBits[bit >> 6] >> (bit & 63)) & 1;
    }

    const char* const* Entries;

    int Compare(const char* text, uint32_t entry) const {
        uint32_t bytes = CharsToBytes(text, Chars[entry]);
        int keywordBytes = Bytes[entry] <= INT_MAX ? static_cast<int>(Bytes[entry]) : -1;
        return PlatformCompareKeywordText(text, static_cast<int>(bytes), Entries[entry],
                                          keywordBytes);
    }

    uint32_t Child(uint32_t node, unsigned c) const {
        if (node == 0) return RootChild[c];
        if (Edges) {
            const uint32_t key = 1 + node * 128 + c;
            for (uint32_t slot = EdgeSlot(key, EdgeMask);; slot = (slot + 1) & EdgeMask) {
                const uint32_t k = Edges[2 * slot];
                if (k == key) return Edges[2 * slot + 1];
                if (k == 0) return 0;
            }
        }
        const TrieNode& n = Nodes[node];
        if (n.Dense != 0) return DenseChild[(n.Dense - 1) * 128 + c];
        const uint8_t* chars = ChildChar + n.FirstChild;
        if (n.ChildCount <= 4) {
            for (uint32_t k = 0; k < n.ChildCount; ++k)
                if (chars[k] == c) return ChildNode[n.FirstChild + k];
            return 0;
        }
        uint32_t lo = 0, hi = n.ChildCount;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (chars[mid] < c) lo = mid + 1;
            else hi = mid;
        }
        return lo < n.ChildCount && chars[lo] == c ? ChildNode[n.FirstChild + lo] : 0;
    }

    // Calls visit(entry, equal) for every entry that may compare equal to its
    // cut of the text (see the top of this file). `equal` is true for an
    // entry that ends at a node on the text's path: it consists of plain
    // characters alone, the very folds of the text's first characters, and is
    // therefore equal to its cut of the text without a comparison.
    template <typename Visit>
    void ForEachCandidate(const char* text, Visit visit) const {
        auto range = [&](uint32_t lo, uint32_t hi, bool equal) {
            for (uint32_t j = lo; j < hi; ++j) visit(PlainOrder[j], equal);
        };
        auto attached = [&](const TrieNode& n, bool textEndsHere) {
            range(n.Lo, n.EndEnd, true);
            if (textEndsHere) range(n.EndEnd, n.InertEnd, false);
            range(n.InertEnd, n.AttachedEnd, false);
        };
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        uint32_t node = 0;
        for (uint32_t depth = 0;; ++depth) {
            uint32_t width = 1;
            unsigned c = FoldPlain(p, &width);
            if (c == 0) {
                // The text's plain prefix ends here.
                const TrieNode& n = Nodes[node];
                attached(n, true);
                if (KindAt(p) == kNextOther) range(n.AttachedEnd, n.Hi, false);
                return;
            }
            uint32_t child = depth < kMaxPlain ? Child(node, c) : 0;
            attached(Nodes[node], false);
            if (child == 0) return;
            node = child;
            p += width;
        }
    }

    // True when an entry before `limit` sorts after its cut of the text.
    bool AnyAfterTextBefore(const char* text, uint32_t limit) const {
        for (uint32_t g = 0; g < GroupCount; ++g) {
            const uint32_t* first = GroupMembers + GroupStart[g];
            const uint32_t* last = GroupMembers + GroupStart[g + 1];
            const uint32_t* pos = std::lower_bound(first, last, limit);
            if (pos != first && Compare(text, pos[-1]) < 0) return true;
        }
        return false;
    }

    // The first entry before `limit` that sorts after its cut of the text, or
    // `limit`.
    uint32_t FirstAfterText(const char* text, uint32_t limit) const {
        uint32_t found = limit;
        for (uint32_t g = 0; g < GroupCount; ++g) {
            const uint32_t* first = GroupMembers + GroupStart[g];
            const uint32_t* end = GroupMembers + GroupStart[g + 1];
            const uint32_t* last = std::lower_bound(first, end, limit);
            uint32_t lo = 0, hi = static_cast<uint32_t>(last - first);
            while (lo < hi) {
                uint32_t mid = lo + (hi - lo) / 2;
                if (Compare(text, first[mid]) < 0) hi = mid;
                else lo = mid + 1;
            }
            if (first + lo != last && first[lo] < found) found = first[lo];
        }
        return found;
    }
};

namespace {

// Builds the index of the sorted entries; null when it cannot be allocated
// (lookups then walk the table).
KeywordIndex* BuildIndex(char** entries, uint32_t count, void** blockOut) {
    HeapHandle heap = PlatformProcessHeap();
    *blockOut = nullptr;
    // The plain prefix of every entry, its length and what follows it.
    uint64_t plainTotal = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(entries[i]);
        uint32_t width, n = 0;
        while (n < kMaxPlain && FoldPlain(p, &width) != 0) {
            p += width;
            ++n;
        }
        plainTotal += n;
    }
    uint64_t scratchSize = Rounded(plainTotal) + Rounded(uint64_t{count} * 4) * 2 +
                           Rounded(count);
    uint64_t nodeBound = plainTotal + 1;
    uint64_t indexSize = Rounded(sizeof(KeywordIndex)) + Rounded(uint64_t{count} * 16) +
                         Rounded(uint64_t{count} * 4) * 4 +
                         Rounded((uint64_t{count} + 1) * 4) + Rounded(nodeBound * sizeof(TrieNode)) +
                         Rounded(nodeBound) + Rounded(nodeBound * 4);
    if (scratchSize > 0xFFFFFFF0u || indexSize > 0xFFFFFFF0u) return nullptr;
    char* scratch = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(scratchSize)));
    if (!scratch) return nullptr;
    char* block = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(indexSize)));
    if (!block) {
        PlatformFree(heap, scratch);
        return nullptr;
    }

    Carver s{scratch};
    auto* plain = s.Take<uint8_t>(plainTotal);
    auto* plainOffset = s.Take<uint32_t>(count);
    auto* plainLength = s.Take<uint32_t>(count);
    auto* next = s.Take<uint8_t>(count);

    Carver c{block};
    auto* x = c.Take<KeywordIndex>(1);
    x->ThirdRows = reinterpret_cast<uint64_t(*)[2]>(c.Take<uint64_t>(uint64_t{count} * 2));
    x->Entries = entries;
    x->Chars = c.Take<uint32_t>(count);
    x->Bytes = c.Take<uint32_t>(count);
    x->PlainOrder = c.Take<uint32_t>(count);
    x->GroupMembers = c.Take<uint32_t>(count);
    x->GroupStart = c.Take<uint32_t>(uint64_t{count} + 1);
    x->Nodes = c.Take<TrieNode>(nodeBound);
    x->ChildChar = c.Take<uint8_t>(nodeBound);
    x->ChildNode = c.Take<uint32_t>(nodeBound);

    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(entries[i]);
        uint32_t width, n = 0;
        unsigned folded;
        plainOffset[i] = offset;
        while (n < kMaxPlain && (folded = FoldPlain(p, &width)) != 0) {
            plain[offset++] = static_cast<uint8_t>(folded);
            p += width;
            ++n;
        }
        plainLength[i] = n;
        uint32_t dummy;
        next[i] = (n == kMaxPlain && FoldPlain(p, &dummy) != 0) ? kNextOther : KindAt(p);
        x->Chars[i] = CountChars(entries[i]);
        x->Bytes[i] = static_cast<uint32_t>(std::strlen(entries[i]));
        x->PlainOrder[i] = i;
        x->GroupMembers[i] = i;
    }
    x->AllPlain = true;
    for (uint32_t i = 0; i < count; ++i)
        if (next[i] != kNextEnd) x->AllPlain = false;

    // Entries by character count, ascending within each count.
    uint32_t* members = x->GroupMembers;
    std::sort(members, members + count, [x](uint32_t a, uint32_t b) {
        return x->Chars[a] != x->Chars[b] ? x->Chars[a] < x->Chars[b] : a < b;
    });
    x->GroupCount = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (i == 0 || x->Chars[members[i]] != x->Chars[members[i - 1]])
            x->GroupStart[x->GroupCount++] = i;
    x->GroupStart[x->GroupCount] = count;

    // Trie order: by plain prefix (a prefix before its extensions), then by
    // what follows it.
    std::sort(x->PlainOrder, x->PlainOrder + count, [&](uint32_t a, uint32_t b) {
        uint32_t la = plainLength[a], lb = plainLength[b];
        int d = std::memcmp(plain + plainOffset[a], plain + plainOffset[b], std::min(la, lb));
        if (d != 0) return d < 0;
        if (la != lb) return la < lb;
        if (next[a] != next[b]) return next[a] < next[b];
        return a < b;
    });

    // The trie, depth first; node 0 is the root.
    uint32_t nodeCount = 0, childCount = 0;
    const uint32_t* order = x->PlainOrder;
    auto charAt = [&](uint32_t pos, uint32_t depth) {
        return plain[plainOffset[order[pos]] + depth];
    };
    struct Builder {
        KeywordIndex* X;
        uint32_t& NodeCount;
        uint32_t& ChildCount;
        const uint32_t* PlainLength;
        const uint8_t* Next;
        const uint32_t* Order;
        decltype(charAt)& CharAt;

        uint32_t Build(uint32_t lo, uint32_t hi, uint32_t depth) {
            uint32_t id = NodeCount++;
            TrieNode& n = X->Nodes[id];
            n.Lo = lo;
            n.Hi = hi;
            uint32_t i = lo;
            auto attachedWith = [&](uint8_t kind) {
                while (i < hi && PlainLength[Order[i]] == depth && Next[Order[i]] == kind) ++i;
                return i;
            };
            n.EndEnd = attachedWith(kNextEnd);
            n.InertEnd = attachedWith(kNextInert);
            n.AttachedEnd = attachedWith(kNextOther);
            uint32_t children = 0;
            for (uint32_t j = n.AttachedEnd; j < hi; ++j)
                if (j == n.AttachedEnd || CharAt(j, depth) != CharAt(j - 1, depth)) ++children;
            n.FirstChild = ChildCount;
            n.ChildCount = children;
            ChildCount += children;
            uint32_t slot = n.FirstChild;
            for (uint32_t j = n.AttachedEnd; j < hi;) {
                uint8_t c = CharAt(j, depth);
                uint32_t k = j;
                while (k < hi && CharAt(k, depth) == c) ++k;
                X->ChildChar[slot] = c;
                X->ChildNode[slot] = Build(j, k, depth + 1);   // depth is at most kMaxPlain
                ++slot;
                j = k;
            }
            return id;
        }
    } builder{x, nodeCount, childCount, plainLength, next, order, charAt};
    builder.Build(0, count, 0);
    const TrieNode& root = x->Nodes[0];
    for (uint32_t k = 0; k < root.ChildCount; ++k)
        x->RootChild[x->ChildChar[root.FirstChild + k]] = x->ChildNode[root.FirstChild + k];

    PlatformFree(heap, scratch);

    // The first filter, from the root's children: what ForEachCandidate
    // would visit for a text's first two characters.
    const TrieNode& top = x->Nodes[0];
    x->HasFilter = top.InertEnd == top.AttachedEnd;   // no entry without a plain prefix
    for (unsigned a = 0; a < 128 && x->HasFilter; ++a) {
        uint32_t id = x->RootChild[a];
        if (id == 0) continue;
        const TrieNode& n = x->Nodes[id];
        if (n.EndEnd != n.Lo || n.AttachedEnd != n.InertEnd) {
            for (unsigned b = 0; b < 128; ++b) x->Mark(a, b);   // candidates for any text
            continue;
        }
        if (n.InertEnd != n.EndEnd)
            for (unsigned b = kNextEnd; b <= kNextOther; ++b) x->Mark(a, b);
        if (n.Hi != n.AttachedEnd) x->Mark(a, kNextOther);
        for (uint32_t k = 0; k < n.ChildCount; ++k) x->Mark(a, x->ChildChar[n.FirstChild + k]);
    }

    // Rows of 128 children for the nodes with many (near the root), as far as
    // 16 MB allow; the others search their sorted children.
    constexpr uint32_t kDenseFrom = 8;
    constexpr uint64_t kDenseLimit = 16u << 20;
    uint64_t rows = 0;
    for (uint32_t i = 1; i < nodeCount; ++i)
        if (x->Nodes[i].ChildCount >= kDenseFrom) ++rows;
    x->DenseChild = nullptr;
    uint64_t denseBytes = rows * 128 * 4;
    if (rows != 0 && denseBytes <= kDenseLimit) {
        auto* dense = static_cast<uint32_t*>(PlatformAlloc(heap, static_cast<uint32_t>(denseBytes)));
        if (dense) {
            x->DenseChild = dense;
            uint32_t row = 0;
            for (uint32_t i = 1; i < nodeCount; ++i) {
                TrieNode& n = x->Nodes[i];
                if (n.ChildCount < kDenseFrom) continue;
                n.Dense = ++row;
                for (uint32_t k = 0; k < n.ChildCount; ++k)
                    x->DenseChild[(row - 1) * 128 + x->ChildChar[n.FirstChild + k]] =
                        x->ChildNode[n.FirstChild + k];
            }
        }
    }
    // The edge table, at most half full.
    x->Edges = nullptr;
    uint64_t capacity = 16;
    while (capacity < 2 * uint64_t{nodeCount}) capacity *= 2;
    if (uint64_t{nodeCount} * 128 + 128 < 0xFFFFFFFFu && capacity * 8 <= 0xFFFFFFF0u) {
        auto* edges = static_cast<uint32_t*>(PlatformAlloc(heap, static_cast<uint32_t>(capacity * 8)));
        if (edges) {
            x->Edges = edges;
            x->EdgeMask = static_cast<uint32_t>(capacity - 1);
            for (uint32_t i = 1; i < nodeCount; ++i) {
                const TrieNode& n = x->Nodes[i];
                for (uint32_t k = 0; k < n.ChildCount; ++k) {
                    const uint32_t key = 1 + i * 128 + x->ChildChar[n.FirstChild + k];
                    uint32_t slot = KeywordIndex::EdgeSlot(key, x->EdgeMask);
                    while (edges[2 * slot] != 0) slot = (slot + 1) & x->EdgeMask;
                    edges[2 * slot] = key;
                    edges[2 * slot + 1] = x->ChildNode[n.FirstChild + k];
                }
            }
        }
    }
    // The second filter (see ThirdRow), from the nodes two plain characters
    // deep: at most one per entry, so the rows fit. A pair keeps row 0 (the
    // first filter's answer) when the node of a or of a, b has entries
    // attached with the end or any other character, visited whatever
    // follows.
    if (x->HasFilter) {
        uint32_t used = 0;
        for (unsigned a = 0; a < 128; ++a) {
            const uint32_t idA = x->RootChild[a];
            if (idA == 0) continue;
            const TrieNode& na = x->Nodes[idA];
            if (na.EndEnd != na.Lo || na.AttachedEnd != na.InertEnd) continue;
            for (uint32_t k = 0; k < na.ChildCount; ++k) {
                const unsigned b = x->ChildChar[na.FirstChild + k];
                const uint32_t idB = x->ChildNode[na.FirstChild + k];
                const TrieNode& nb = x->Nodes[idB];
                if (nb.EndEnd != nb.Lo || nb.AttachedEnd != nb.InertEnd) continue;
                if (used >= count || used >= 0xFFFF) break;
                uint64_t* row = x->ThirdRows[used];
                for (unsigned key = 0; key < 128; ++key)
                    if (x->MayVisit(nb, idB, key)) row[key >> 6] |= uint64_t{1} << (key & 63);
                x->ThirdRow[a][b] = static_cast<uint16_t>(++used);
            }
        }
    }
    // The whole-word filter: bits for at least sixteen times as many as
    // there are nodes.
    x->WordBits = nullptr;
    if (x->AllPlain) {
        uint32_t log2 = 12;
        while (log2 < 31 && (uint64_t{1} << log2) < 16 * uint64_t{nodeCount}) ++log2;
        auto* bits = static_cast<uint64_t*>(PlatformAlloc(heap, (uint32_t{1} << log2) / 8));
        if (bits) {
            x->WordBits = bits;
            x->WordShift = 64 - log2;
            struct Marker {
                KeywordIndex* X;
                void Mark(uint32_t id, uint64_t hash) {
                    const TrieNode& n = X->Nodes[id];
                    if (id != 0 && n.EndEnd != n.Lo) Set(hash);
                    for (uint32_t k = 0; k < n.ChildCount; ++k) {
                        const unsigned c = X->ChildChar[n.FirstChild + k];
                        const uint64_t next = KeywordIndex::PathStep(hash, c);
                        if (c - 'a' >= 26u) Set(next);   // folded letters are a-z
                        Mark(X->ChildNode[n.FirstChild + k], next);   // depth at most kMaxPlain
                    }
                }
                void Set(uint64_t hash) {
                    const uint64_t bit = hash >> X->WordShift;
                    X->WordBits[bit >> 6] |= uint64_t{1} << (bit & 63);
                }
            } marker{x};
            marker.Mark(0, 0);
        }
    }
    *blockOut = block;
    return x;
}

// The characters that are not letters with which entries go on from node
// `n` (NonLetterBit; folds are 0x20-0x7E).
uint64_t NonLetterChildren(const KeywordIndex* x, const TrieNode& n) {
    uint64_t bits = 0;
    for (uint32_t k = 0; k < n.ChildCount; ++k) {
        const unsigned child = x->ChildChar[n.FirstChild + k];
        if (child - 'a' >= 26u) bits |= NonLetterBit(child);
    }
    return bits;
}

// Visits the nodes of the trie reached from the root by folded letters, up
// to WordIndex::kMaxLetters deep, with the path in Path.
struct WordPathWalker {
    const KeywordIndex* X;
    char Path[WordIndex::kMaxLetters];

    template <typename Visit>
    void Walk(uint32_t id, uint32_t depth, Visit& visit) {
        const TrieNode& n = X->Nodes[id];
        if (depth > 0) visit(n, depth);
        if (depth == WordIndex::kMaxLetters) return;
        for (uint32_t k = 0; k < n.ChildCount; ++k) {
            const unsigned c = X->ChildChar[n.FirstChild + k];
            if (c - 'a' >= 26u) continue;
            Path[depth] = static_cast<char>(c);
            Walk(X->ChildNode[n.FirstChild + k], depth + 1, visit);   // at most kMaxLetters deep
        }
    }
};

// Builds the word index of a table of plain entries from its trie (see
// WordIndex.h); null when it cannot be allocated (words then take the full
// lookup).
WordIndex* BuildWordIndex(const KeywordIndex* x) {
    WordPathWalker walker{x, {}};
    uint64_t nodes = 0, keyBytes = 0, filtered = 0;
    // The filter holds the nodes where an entry ends or that go on with a
    // character that is not a letter.
    auto filtersNode = [x](const TrieNode& n) { return n.EndEnd != n.Lo || NonLetterChildren(x, n) != 0; };
    auto count = [&](const TrieNode& n, uint32_t depth) {
        ++nodes;
        keyBytes += depth;
        if (filtersNode(n)) ++filtered;
    };
    walker.Walk(0, 0, count);

    // The filter has two bits per node in one 64-bit word, four nodes per
    // word (at least two words, so that the shift stays below 64); the table
    // is at most half full.
    uint32_t filterLog2 = 1;
    while (filterLog2 < 26 && (uint64_t{4} << filterLog2) < filtered) ++filterLog2;
    uint64_t slots = 16;
    while (slots < 2 * nodes) slots *= 2;
    const uint64_t size = Rounded(sizeof(WordIndex)) + Rounded(nodes * sizeof(WordRecord)) +
                          Rounded(keyBytes) + slots * 8 + (uint64_t{8} << filterLog2);
    if (size > 0xFFFFFFF0u) return nullptr;
    char* block = static_cast<char*>(PlatformAlloc(PlatformProcessHeap(), static_cast<uint32_t>(size)));
    if (!block) return nullptr;
    Carver c{block};
    auto* w = c.Take<WordIndex>(1);
    auto* records = c.Take<WordRecord>(nodes);
    auto* keys = c.Take<char>(keyBytes);
    auto* table = c.Take<uint32_t>(slots * 2);
    auto* filter = c.Take<uint64_t>(uint64_t{1} << filterLog2);
    w->Records = records;
    w->Keys = keys;
    w->Slots = table;
    w->SlotMask = static_cast<uint32_t>(slots - 1);
    w->Filter = filter;
    w->FilterShift = 64 - filterLog2;

    uint32_t used = 0, offset = 0;
    auto fill = [&](const TrieNode& n, uint32_t depth) {
        const uint64_t steps = WordIndex::Steps(walker.Path, depth);
        const uint64_t h = WordIndex::Finish(steps, depth);
        WordRecord& r = records[used];
        r.KeyOffset = offset;
        r.KeyLength = static_cast<uint16_t>(depth);
        r.GoesOn = n.ChildCount != 0;
        r.NonLetters = NonLetterChildren(x, n);
        std::memcpy(keys + offset, walker.Path, depth);
        offset += depth;
        // With plain entries only, the entries that end at the node come
        // first in its range and those that go on from it after them.
        r.Best = -1;
        for (uint32_t j = n.Lo; j < n.EndEnd; ++j)
            r.Best = std::max(r.Best, static_cast<int32_t>(x->PlainOrder[j]));
        r.FirstLonger = -1;
        for (uint32_t j = n.EndEnd; j < n.Hi; ++j) {
            const auto e = static_cast<int32_t>(x->PlainOrder[j]);
            if (r.FirstLonger < 0 || e < r.FirstLonger) r.FirstLonger = e;
        }
        if (filtersNode(n)) {
            const uint64_t key = WordIndex::FilterKey(steps, depth);
            filter[key >> w->FilterShift] |= WordIndex::FilterBits(key);
        }
        uint32_t slot = WordIndex::FirstSlot(h, w->SlotMask);
        while (table[2 * slot] != 0) slot = (slot + 1) & w->SlotMask;
        table[2 * slot] = WordIndex::Tag(h);
        table[2 * slot + 1] = ++used;
    };
    walker.Walk(0, 0, fill);
    return w;
}

}  // namespace

KeywordTable g_Keywords;

void SetKeywordFilePath(const char* path) { g_KeywordPath = path; }

void KeywordFilePath(char* out) {
    uint32_t n = PlatformExecutablePath(out, kPathBufferSize);
    // Replace the last three characters (not bytes: the path is Shift_JIS).
    uint32_t starts[3] = {0, 0, 0};
    uint32_t chars = 0;
    for (uint32_t i = 0; i < n; i += IsDoubleBytePair(out + i) ? 2 : 1) starts[chars++ % 3] = i;
    uint32_t at = chars >= 3 ? starts[chars % 3] : 0;
    if (at + 4 > kPathBufferSize) at = kPathBufferSize - 4;
    std::memcpy(out + at, "kwd", 4);
}

namespace {

// The answers of the full lookup, remembered by the text that decides them.
// Every entry compares with the text cut to its own number of characters,
// and the letter test looks at the character behind that cut, so the answer
// at a text depends on its first MaxChars + 1 characters alone (MaxChars:
// the most characters an entry has): texts that agree there get the same
// answer. Words that the word index cannot settle (phrases, above all) come
// back again and again.
struct RememberedAnswer {
    uint64_t Hash;
    uint32_t Bytes;    // of the text that decides; 0: the slot is free
    int32_t Entry;     // -1: no keyword is taken
    uint32_t Matched;
    char Text[48];
};
constexpr uint32_t kRememberedAnswers = 512;
RememberedAnswer g_Answers[kRememberedAnswers];
uint32_t g_DecidingChars = 0;   // MaxChars + 1; 0: nothing is remembered

void ForgetAnswers() {
    std::memset(g_Answers, 0, sizeof g_Answers);
    g_DecidingChars = 0;
}

void LearnDecidingChars(const KeywordTable& table) {
    uint32_t most = 0;
    for (uint32_t i = 0; i < table.EntryCount; ++i) {
        const uint32_t chars = table.EntryChars(static_cast<int32_t>(i));
        if (chars > most) most = chars;
    }
    g_DecidingChars = most < sizeof(RememberedAnswer::Text) ? most + 1 : 0;
}

// The full lookup at `text`: false when no keyword is taken there.
bool LookUpKeyword(const KeywordTable& table, const char* text, int32_t* entry, uint32_t* matched) {
    if (!table.MayTakeWord(text)) return false;
    *entry = table.FindEntry(text);
    if (*entry < 0) return false;
    *matched = CharsToBytes(text, table.EntryChars(*entry));
    return !IsLetterClass(ClassifyChar(text + *matched));
}

// LookUpKeyword, answered from memory when the same deciding text came before.
bool LookUpKeywordRemembered(const KeywordTable& table, const char* text, int32_t* entry,
                             uint32_t* matched) {
    const uint32_t bytes = g_DecidingChars ? CharsToBytes(text, g_DecidingChars) : 0;
    if (bytes == 0 || bytes > sizeof(RememberedAnswer::Text)) return LookUpKeyword(table, text, entry, matched);
    const uint64_t h = WordIndex::Hash(text, bytes);
    RememberedAnswer& a = g_Answers[(h >> 40) & (kRememberedAnswers - 1)];
    if (a.Bytes == bytes && a.Hash == h && std::memcmp(a.Text, text, bytes) == 0) {
        *entry = a.Entry;
        *matched = a.Matched;
        return a.Entry >= 0;
    }
    const bool taken = LookUpKeyword(table, text, entry, matched);
    a.Hash = h;
    a.Bytes = bytes;
    a.Entry = taken ? *entry : -1;
    a.Matched = taken ? *matched : 0;
    std::memcpy(a.Text, text, bytes);
    return taken;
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
    char* text = ReadWholeFile(path);
    if (!text) return;
    HeapHandle heap = PlatformProcessHeap();

    uint64_t breaks = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == '\r' || *p == '\n') ++breaks;
    uint64_t arrayBytes = (breaks + 1) * sizeof(char*);
    char** entries = arrayBytes <= 0xFFFFFFF0u
                         ? static_cast<char**>(PlatformAlloc(heap, static_cast<uint32_t>(arrayBytes)))
                         : nullptr;
    if (!entries) {
        PlatformFree(heap, text);
        return;
    }

    // One scan: every CR or LF ends a line and becomes its NUL.
    uint32_t count = 0;
    char* line = text;
    for (char* p = text;; ++p) {
        char c = *p;
        if (c != '\0' && c != '\r' && c != '\n') continue;
        *p = '\0';
        if (!IsBlankLine(line)) entries[count++] = line;
        if (c == '\0') break;
        line = p + 1;
    }
    if (count == 0) {
        PlatformFree(heap, entries);
        PlatformFree(heap, text);
        return;
    }
    std::sort(entries, entries + count,
              [](const char* a, const char* b) { return CompareKeywords(a, b) < 0; });
    TextBlock = text;
    Entries = entries;
    EntryCount = count;
    void* block = nullptr;
    Index = BuildIndex(entries, count, &block);
    if (Index && Index->AllPlain) Words = BuildWordIndex(Index);
    LearnDecidingChars(*this);
}

void KeywordTable::Release() {
    HeapHandle heap = PlatformProcessHeap();
    if (Index) {
        if (Index->DenseChild) PlatformFree(heap, Index->DenseChild);
        if (Index->Edges) PlatformFree(heap, Index->Edges);
        if (Index->WordBits) PlatformFree(heap, Index->WordBits);
        PlatformFree(heap, Index);   // the index is the start of its block
    }
    if (Words) PlatformFree(heap, Words);   // the index is the start of its block
    if (Entries) PlatformFree(heap, Entries);
    if (TextBlock) PlatformFree(heap, TextBlock);
    *this = KeywordTable{};
    ForgetAnswers();
}

int32_t KeywordTable::WalkEntries(const char* text) const {
    int32_t candidate = -1;
    for (uint32_t i = 0; i < EntryCount; ++i) {
        int r = CompareTextWithKeyword(text, Entries[i]);
        if (r < 0) break;
        if (r == 0) candidate = static_cast<int32_t>(i);
    }
    return candidate;
}

int32_t KeywordTable::FindEntry(const char* text) const {
    if (EntryCount == 0) return -1;
    if (!Index) return WalkEntries(text);
    const KeywordIndex& x = *Index;
    if (!x.MayHaveCandidates(text)) return -1;
    int64_t best = -1;
    x.ForEachCandidate(text, [&](uint32_t e, bool equal) {
        if (e > best && (equal || x.Compare(text, e) == 0)) best = e;
    });
    if (best < 0) return -1;
    uint32_t last = static_cast<uint32_t>(best);
    // With plain entries only, no entry before an equal one can sort after
    // the text (see the top of this file), and the stop needs no test.
    if (x.AllPlain || !x.AnyAfterTextBefore(text, last)) return static_cast<int32_t>(last);
    return FindEntryBefore(text, x.FirstAfterText(text, last));
}

int32_t KeywordTable::FindEntryBySearch(const char* text) const {
    if (EntryCount == 0) return -1;
    if (!Index) return WalkEntries(text);
    return FindEntryBefore(text, Index->FirstAfterText(text, EntryCount));
}

// The last candidate equal to its cut of the text below `stop`.
int32_t KeywordTable::FindEntryBefore(const char* text, uint32_t stop) const {
    const KeywordIndex& x = *Index;
    int64_t best = -1;
    x.ForEachCandidate(text, [&](uint32_t e, bool equal) {
        if (e < stop && e > best && (equal || x.Compare(text, e) == 0)) best = e;
    });
    return static_cast<int32_t>(best);
}

// With plain entries only, every entry that FindEntry can give lies on the
// text's path through the trie and ends at the node of its last character.
// Let the text begin with n letters (the run W). An entry of fewer than n
// characters is followed by a letter and is not taken. One of exactly n
// characters ends at the node of W; a longer one passes through the node of
// W followed by the text's next character c, a plain character that is not a
// letter (W ends before it). When the bits of neither node are set, no entry
// can be taken, whichever FindEntry would give. A kana or kanji behind W
// equals no plain character, so it is refused like a plain one that no entry
// continues with. Of any other character that is not plain nothing is known:
// the locale's comparison may weigh it like a letter (the long vowel mark,
// 0x815B, repeats the letter before it, so "bー" equals "bb"), and the word
// is left to FindEntry.
bool KeywordTable::MayTakeWord(const char* text) const {
    if (!Index || !Index->WordBits) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint64_t hash = 0;
    uint32_t letters = 0;
    // ASCII letters first: their fold is their lower case.
    while (static_cast<unsigned>((*p | 0x20) - 'a') < 26u) {
        hash = KeywordIndex::PathStep(hash, *p | 0x20u);
        ++p;
        ++letters;
    }
    while (IsLetterClass(ClassifyChar(reinterpret_cast<const char*>(p)))) {
        uint32_t width;
        hash = KeywordIndex::PathStep(hash, FoldPlain(p, &width));   // letters are plain
        p += width;
        ++letters;
    }
    if (letters == 0 || Index->WordBit(hash)) return true;
    uint32_t width;
    const unsigned c = FoldPlain(p, &width);   // not a letter; 0 when not plain
    if (c != 0) return Index->WordBit(KeywordIndex::PathStep(hash, c));
    return KindAt(p) == kNextOther;   // the end of the text and kana or kanji refuse
}

namespace {

bool g_WalkForTests = false;

// The word index's verdict for the text at `text` (a letter): the run of
// letters folded into a buffer, and the kind of the character behind it.
WordVerdict JudgeWord(const WordIndex& w, const char* text, int32_t* entry, uint32_t* runBytes) {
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
    return w.Judge(folded, letters, WordIndex::Steps(folded, letters), WordNextAt(p), *p, entry, compare);
}

}  // namespace

void UseWalkForTests(bool on) { g_WalkForTests = on; }

bool LookUpKeywordAt(const char* text, int32_t* entry, uint32_t* matched) {
    return LookUpKeywordRemembered(g_Keywords, text, entry, matched);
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

bool FindKeywordAt(const char* text, int32_t* entryOut, uint32_t* matchedOut) {
    if (*text == '\0') return false;
    KeywordTable& table = g_Keywords;
    if (!table.IsLoaded) table.Load();
    if (table.EntryCount == 0) return false;
    int32_t entry = -1;
    uint32_t matched = 0;
    WordVerdict verdict = WordVerdict::Unsure;
    if (table.Words && !g_WalkForTests) verdict = JudgeWord(*table.Words, text, &entry, &matched);
    if (verdict == WordVerdict::None) return false;
    if (verdict == WordVerdict::Unsure) {
        if (g_WalkForTests) {
            entry = table.WalkEntries(text);
            if (entry < 0) return false;
            matched = CharsToBytes(text, CountChars(table.Entries[entry]));
            if (IsLetterClass(ClassifyChar(text + matched))) return false;
        } else if (!LookUpKeywordAt(text, &entry, &matched)) {
            return false;
        }
    }
    // The output must stay inside the work buffer: a keyword longer than twice
    // what it replaces (possible where the comparison ignores characters)
    // counts as no match.
    if (table.EntryBytes(entry) > 2 * static_cast<uint64_t>(matched)) return false;
    *entryOut = entry;
    *matchedOut = matched;
    return true;
}

bool MatchKeyword(char* buffer, ScanState& state) {
    int32_t entry;
    uint32_t matched;
    if (!FindKeywordAt(buffer + state.ReadPos, &entry, &matched)) return false;
    const KeywordTable& table = g_Keywords;
    const uint32_t length = table.EntryBytes(entry);
    std::memcpy(buffer + state.WritePos, table.Entries[entry], length);
    state.WritePos += length;
    buffer[state.WritePos] = '\0';
    state.ReadPos += matched;
    return true;
}
