// The lookup by folds: the choice rule's entry (Keywords.h) for a text,
// found by narrowing the entries sorted by their folds to those on the
// text's path, with a comparison only for the few entries that the folds
// cannot settle; the texts it cannot settle go on to the lookup by character
// count (KeywordByCount.cpp). The pass asks it for the words that the word
// index (WordIndex.h) is not sure of.
//
// An entry's plain prefix is its leading characters of printable ASCII
// (0x20-0x7E), full-width Latin letters and full-width digits, folded to
// ASCII lower case (FoldPlain). Two such characters compare equal exactly
// when their folds are equal, and each is one unit of the comparison. An
// entry of plain characters alone is then equal to its cut of the text T
// exactly when its fold begins T's. An entry whose plain prefix leaves T's
// path at a plain character is not equal; nor is one that goes on with a kana
// or kanji where T has a plain character. The entries sorted by fold are
// narrowed character by character to those on T's path; the plain ones that
// end there are equal without a comparison, the few others that may be equal
// are compared, at most kMaxCompared of them. When no entry was compared,
// the largest equal index is the answer: no entry before it sorts after its
// own cut of T (it first differs from T at a plain character where it is the
// smaller, or at a kana or kanji standing against a plain character, which
// the comparison weighs before anything behind it). Otherwise one comparison
// per character count checks that the walk does not stop before it; when it
// may, or when too many entries would have to be compared, the lookup by
// character count decides.
//
// Measured (the pass alone, /M:C/K with the 10,000 plain, full-width and
// mixed keywords of bench/run, 8 MB of the clean and the mail corpus,
// quorvale-passtime, 5 paired turns each): with the lookup by character
// count in its place the pass takes 1.47 to 1.90 times as long (medians);
// without the word index in front of it too, 57 to 72 times as long, where
// without the word index alone it takes 2.43 to 3.08 times as long.
#include <algorithm>

#include "convert/KeywordIndex.h"

namespace {

// The first position in [lo, hi) where `past` holds (it holds from
// there on).
template <typename Past>
uint32_t FirstWhere(uint32_t lo, uint32_t hi, Past past) {
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (past(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// More entries that may be equal than this are left to the lookup by
// character count.
constexpr uint32_t kMaxCompared = 32;

}  // namespace

int32_t KeywordIndex::FindByFold(const char* text) const {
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
