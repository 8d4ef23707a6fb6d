// The word index's build: records, map and filters made in one walk down the
// entries by fold (see WordIndex.h), and the index's verdict for a text.
#include "convert/WordIndex.h"

#include <algorithm>
#include <cstring>

#include "convert/KeywordIndex.h"

namespace {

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

}  // namespace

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

WordVerdict KeywordTable::JudgeWordAt(const char* text, int32_t* entry, uint32_t* runBytes) const {
    const WordIndex& w = *Words;
    auto compare = [this, text](int32_t e) { return CompareTextWithEntry(text, e); };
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
