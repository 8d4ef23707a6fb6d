// The word index: what the keyword table's choice rule (Keywords.h) gives at
// a word start, mostly without comparing any keyword. The text there begins
// with a run W of letters, followed by a character X that is not a letter.
//
// Every keyword is seen through its plain prefix P (see KeywordByFold.cpp):
// its leading characters of printable ASCII, full-width Latin letters and
// full-width digits, folded to ASCII lower case. Two plain characters compare
// equal exactly when their folds do, and each is one unit of the comparison.
// The run of letters that P begins with is the keyword's key. A keyword can
// be equal to its cut of the text, and be taken at W, only when
// - P is W and the keyword ends there,
// - P goes on from W with X's own fold, where X is plain,
// - the keyword goes on from W (with letters or anything else) where X is a
//   character the locale's comparison may ignore or weigh like a letter, or
//   with a character that is not plain where X is not plain either,
// - or a keyword reaches such a character of its own on W's path (or before
//   its first character): the comparison may do anything with it.
// A keyword whose key is shorter than W and that ends there or goes on with
// a kana or kanji is never equal (a letter follows it, or the kana stands
// against a letter), and no longer one that goes on with a plain character
// is equal where X is the end of the text, a kana, a kanji or a character
// the platform knows to be distinct.
//
// Where a longer keyword may be equal, a few comparisons often settle it all
// the same: behind the end, a kana or a kanji, and behind a character the
// comparison may weigh like a letter, the few keywords that go on from W are
// compared, and when none is equal only the keyword that ends at W is left
// (each of them sorts after it, and no keyword before it sorts after its cut
// of the text). Otherwise, and wherever the index is not sure, the lookup by
// folds decides.
//
// The index is one open-addressed map from each key to its record, with a
// bit filter of the keys in front of it and one of the keys' shorter
// prefixes beside it (asked only behind a character that may be weighed
// like a letter). A word the map does not know is taken by no keyword,
// unless the comparison may do anything on its path.
//
// Measured (the pass alone, /M:C/K with the 10,000 plain, full-width and
// mixed keywords of bench/run, 8 MB of the clean and the mail corpus,
// quorvale-passtime, 5 paired turns each; medians): without the word index,
// every word taking the lookup by folds, the pass takes 2.43 to 3.08 times as
// long; without the key filter, the map itself asked for every word, 1.07 to
// 1.14 times as long.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "convert/Bits.h"
#include "convert/CharClass.h"
#include "platform/Platform.h"

// What follows a run of characters: a word's letters in the text, or an
// entry's plain prefix.
enum NextKind : uint8_t {
    kNextPlain,   // printable ASCII (0x20-0x7E), a full-width digit or a character weighed
                  // exactly as one of these: behind a word, not a letter
    kNextEnd,     // the end of the string
    kNextInert,   // a kana, a kanji or a character the platform knows to be distinct:
                  // equal to no plain character
    kNextOther,   // anything else: the comparison may ignore it or weigh it like a letter
};

enum class WordVerdict : uint8_t {
    None,     // no keyword is written here
    Entry,    // this entry is written in place of W
    Unsure,   // the index cannot tell: the exact lookup decides
};

// Hiragana, katakana and the kanji of levels 1 and 2, by their double-byte
// codes: equal to no printable ASCII character, full-width letter or digit
// under any comparison that ignores only case and width.
inline bool IsKanaOrKanjiCode(unsigned code) {
    return (code >= 0x829F && code <= 0x82F1) ||   // hiragana
           (code >= 0x8340 && code <= 0x8396) ||   // katakana
           (code >= 0x889F && code <= 0x9FFC) ||   // kanji, level 1 and 2
           (code >= 0xE040 && code <= 0xEAA4);
}

// The fold of a plain character at `p` (0x20-0x7E with letters in lower
// case; full-width letters and digits as their ASCII forms), or 0 when the
// character is not plain. `width` receives its bytes.
// The lead byte of every full-width letter and digit (ShiftJis.h).
constexpr unsigned kWideLatinLead = kWideDigit0 >> 8;
static_assert(kWideDigit9 >> 8 == kWideLatinLead && kWideUpperA >> 8 == kWideLatinLead &&
                  kWideLowerZ >> 8 == kWideLatinLead,
              "the full-width letters and digits share one lead byte");

inline unsigned FoldPlain(const unsigned char* p, uint32_t* width) {
    const unsigned c = p[0];
    if (c - 0x20u <= 0x7Eu - 0x20u) {
        *width = 1;
        return FoldLatin(c);
    }
    if (c == kWideLatinLead) {
        *width = 2;
        const unsigned folded = FoldLatin(kWideLatinLead << 8 | p[1]);
        if (folded < 0x80) return folded;   // a full-width letter or digit
    }
    return 0;
}

// The kind of the character at `p`; `fold` receives the fold of a plain one,
// or of a character the comparison weighs exactly as a plain one that is not
// a letter (which FoldPlain does not fold).
inline NextKind NextKindAt(const unsigned char* p, unsigned* fold) {
    uint32_t width;
    *fold = FoldPlain(p, &width);
    if (*fold != 0) return kNextPlain;
    if (p[0] == 0) return kNextEnd;
    if (IsDoubleBytePair(reinterpret_cast<const char*>(p)) && IsKanaOrKanjiCode(p[0] << 8 | p[1]))
        return kNextInert;
    switch (PlatformKeywordChar(reinterpret_cast<const char*>(p), fold)) {
    case KeywordChar::Plain: return *fold - 'a' < 26u ? kNextOther : kNextPlain;   // a letter goes on with the word
    case KeywordChar::Distinct: return kNextInert;
    case KeywordChar::Unknown: break;
    }
    return kNextOther;
}

// The plain characters that are not letters (0x20-0x40, 0x5B-0x60, 0x7B-0x7E)
// as bits 0 to 42.
inline uint64_t NonLetterBit(unsigned c) {
    const unsigned index = c <= 0x40 ? c - 0x20 : c <= 0x60 ? 33 + (c - 0x5B) : 39 + (c - 0x7B);
    return uint64_t{1} << index;
}

struct WordRecord {
    int32_t Best;          // the last entry whose P is the key and that ends there, or -1
    uint64_t NonLetters;   // the characters that are not letters with which an entry's P goes on
                           // from the key (NonLetterBit)
    uint32_t KeyEntry;     // an entry whose key this is (its fold holds the key's letters)
    uint32_t InertAt;      // the entries whose P is the key with a kana or kanji behind it:
    uint16_t InertCount;   // InertCount of them from Order[InertAt] (at most 0xFFFF counted)
    int32_t BestBefore;    // the largest Best of the keys that begin this one, or -1
    uint32_t RangeAt;      // the entries whose fold begins with the key:
    uint32_t RangeEnd;     // Order[RangeAt, RangeEnd)
    uint8_t KeyLength;
    uint8_t Flags;         // kOtherHere, kOtherOnPath

    static constexpr uint8_t kOtherHere = 1;     // an entry's P is the key, another character follows
    static constexpr uint8_t kOtherOnPath = 2;   // kOtherHere here or at a key that begins this one
};

struct WordIndex {
    static constexpr uint32_t kMaxLetters = 64;   // longer words are left to the exact lookup
    static constexpr uint32_t kInertCompares = 8;  // more entries with a kana behind a key: unsure
    static constexpr uint32_t kLongerCompares = 16; // more entries that go on from a word: unsure

    // The keys in an open-addressed table of pairs {tag, 1 + record} (0 is
    // free), at most half full, with a bit filter in front of it: two bits
    // per key in one 64-bit word.
    const uint32_t* Slots;
    uint32_t SlotMask;
    const WordRecord* Records;
    const uint64_t* KeyFilter;
    uint32_t KeyShift;      // 64 - log2 of its words
    // The entries by fold and their folds (see KeywordIndex): to check a
    // key, and to find the few entries that go on from a word.
    uint32_t Count;
    const uint32_t* Order;
    const uint8_t* Folds;
    const uint32_t* FoldAt;
    const uint8_t* FoldLength;
    const uint64_t* Head;   // by position in Order: the first eight folds, as KeywordIndex::Head
    // Two bits, in one 64-bit word, per run of letters that a longer key
    // begins with.
    const uint64_t* Prefixes;
    uint32_t PrefixShift;   // 64 - log2 of its words
    // Bit d - 1 for each length d of a key with kOtherHere; OtherAtStart:
    // an entry begins with a character that is not plain and not a kana or
    // kanji (every word is then unsure).
    uint64_t OtherLengths;
    bool OtherAtStart;

    // The hash of a run of folded letters, fed eight bytes at a time (little-
    // endian, the last chunk padded with zeros): the same for the index's
    // keys and for a word taken straight from the text.
    static uint64_t Step(uint64_t h, uint64_t chunk) { return (h ^ chunk) * 0x9E3779B97F4A7C15ull; }
    static uint64_t Steps(const char* folded, uint32_t letters) {
        uint64_t h = 0;
        for (uint32_t at = 0; at < letters; at += 8) {
            uint64_t chunk = 0;
            const uint32_t n = letters - at < 8 ? letters - at : 8;
            std::memcpy(&chunk, folded + at, n);
            h = Step(h, chunk);
        }
        return h;
    }
    static uint64_t Finish(uint64_t steps, uint32_t letters) {
        uint64_t h = steps ^ letters;
        h ^= h >> 31;
        h *= 0xD6E8FEB86659FD93ull;
        return h ^ (h >> 29);
    }
    static uint64_t Hash(const char* folded, uint32_t letters) { return Finish(Steps(folded, letters), letters); }
    // Hash of each first d letters of one run in turn, d = 1, 2, ..., at
    // one step each: Add gives Hash(folded, d) for the d-th letter.
    struct PrefixHasher {
        uint64_t Full = 0;    // the steps of the whole chunks so far
        uint64_t Chunk = 0;   // the letters of the chunk being filled
        uint32_t Letters = 0;
        uint64_t Add(char letter) {
            Chunk |= uint64_t{static_cast<unsigned char>(letter)} << (8 * (Letters & 7));
            ++Letters;
            const uint64_t steps = Step(Full, Chunk);
            if ((Letters & 7) == 0) {
                Full = steps;
                Chunk = 0;
            }
            return Finish(steps, Letters);
        }
    };

    static uint32_t Tag(uint64_t h) { return static_cast<uint32_t>(h) | 1; }
    static uint32_t FirstSlot(uint64_t h, uint32_t mask) { return static_cast<uint32_t>(h >> 20) & mask; }
    static uint64_t FilterBits(uint64_t h) { return uint64_t{1} << (h & 63) | uint64_t{1} << ((h >> 6) & 63); }
    static bool InFilter(const uint64_t* filter, uint32_t shift, uint64_t h) {
        const uint64_t bits = FilterBits(h);
        return (filter[h >> shift] & bits) == bits;
    }

    bool IsPrefix(uint64_t h) const { return InFilter(Prefixes, PrefixShift, h); }
    const WordRecord* Find(const char* folded, uint32_t letters, uint64_t h) const {
        if (!InFilter(KeyFilter, KeyShift, h)) return nullptr;
        const uint32_t tag = Tag(h);
        for (uint32_t slot = FirstSlot(h, SlotMask);; slot = (slot + 1) & SlotMask) {
            const uint32_t t = Slots[2 * slot];
            if (t == 0) return nullptr;
            if (t != tag) continue;
            const WordRecord& r = Records[Slots[2 * slot + 1] - 1];
            if (r.KeyLength == letters && std::memcmp(Folds + FoldAt[r.KeyEntry], folded, letters) == 0)
                return &r;
        }
    }
    // The positions in Order of the entries whose fold begins with the
    // word's: [*lo, *hi).
    void FoldRange(const char* folded, uint32_t letters, uint32_t* lo, uint32_t* hi) const {
        // The heads hold the first eight folds, zeros behind shorter ones,
        // and letters are not zero: the folds that begin with the word's
        // first eight letters are those whose head, cut to as many, is
        // theirs; a longer word narrows that range by its folds.
        const uint32_t headLetters = letters < 8 ? letters : 8;
        uint64_t word = 0;
        for (uint32_t k = 0; k < headLetters; ++k)
            word |= uint64_t{static_cast<unsigned char>(folded[k])} << (56 - 8 * k);
        const uint64_t mask = headLetters == 0 ? 0 : ~uint64_t{0} << (64 - 8 * headLetters);
        uint32_t a = static_cast<uint32_t>(
            std::partition_point(Head, Head + Count, [&](uint64_t h) { return (h & mask) < word; }) - Head);
        const uint32_t end = static_cast<uint32_t>(
            std::partition_point(Head + a, Head + Count, [&](uint64_t h) { return (h & mask) <= word; }) - Head);
        if (letters <= 8) {
            *lo = a;
            *hi = end;
            return;
        }
        auto before = [&](uint32_t pos, bool orEqual) {   // the fold at pos sorts before the word's
            const uint32_t e = Order[pos], n = FoldLength[e] < letters ? FoldLength[e] : letters;
            const int d = std::memcmp(Folds + FoldAt[e], folded, n);
            return d != 0 ? d < 0 : orEqual || n < letters;
        };
        uint32_t b = end;
        while (a < b) {
            const uint32_t mid = a + (b - a) / 2;
            if (before(mid, false)) a = mid + 1;
            else b = mid;
        }
        *lo = a;
        b = end;
        while (a < b) {
            const uint32_t mid = a + (b - a) / 2;
            if (before(mid, true)) a = mid + 1;
            else b = mid;
        }
        *hi = a;
    }

    // True when a key shorter than the word (its first letters) has
    // kOtherHere.
    bool OtherBefore(const char* folded, uint32_t letters) const {
        for (uint64_t lengths = OtherLengths & ((uint64_t{1} << (letters - 1)) - 1); lengths != 0;
             lengths &= lengths - 1) {
            const uint32_t d = TrailingZeros64(lengths) + 1;
            const WordRecord* r = Find(folded, d, Hash(folded, d));
            if (r && (r->Flags & WordRecord::kOtherHere)) return true;
        }
        return false;
    }

    // The verdict for W (its `letters` folded letters at `folded`, 1 to
    // kMaxLetters, with the hash's chained `steps`) followed by a character
    // of kind `next` (`nextFold`, its fold, for a plain one). For Entry,
    // `entry` receives the entry. `compareText` is how the text sorts
    // against an entry (negative, 0 or positive), asked only where a longer
    // entry may be equal.
    template <typename CompareText>
    WordVerdict Judge(const char* folded, uint32_t letters, uint64_t steps, NextKind next, unsigned nextFold,
                      int32_t* entry, CompareText compareText) const {
        if (OtherAtStart) return WordVerdict::Unsure;
        const uint64_t h = Finish(steps, letters);
        if (FilterSaysNone(h, next)) return WordVerdict::None;
        return JudgeKey(folded, letters, h, next, nextFold, entry, compareText);
    }

    // True when the filters settle W (hash `h`, with OtherAtStart clear)
    // followed by a character of kind `next` as None, which is so for most
    // words: W is no key, no key shorter than W reaches a character the
    // comparison may do anything with, and no longer key is asked for. Asked
    // first, before the map.
    bool FilterSaysNone(uint64_t h, NextKind next) const {
        return !InFilter(KeyFilter, KeyShift, h) && OtherLengths == 0 && (next != kNextOther || !IsPrefix(h));
    }

    // The hash's chained steps of a word of `letters` ASCII letters at
    // `word` as it stands in the text, eight letters at a time (bit 5 set
    // makes them lower case, the chunk behind the word is masked off). Reads
    // up to seven bytes behind the word.
    static uint64_t AsciiSteps(const char* word, uint32_t letters) {
        uint64_t steps = 0;
        for (uint32_t at = 0; at < letters; at += 8) steps = Step(steps, AsciiChunk(word, letters, at));
        return steps;
    }
    // The folded letters of that word into `folded`, in whole chunks.
    static void FoldAscii(const char* word, uint32_t letters, char* folded) {
        for (uint32_t at = 0; at < letters; at += 8) {
            const uint64_t chunk = AsciiChunk(word, letters, at);
            std::memcpy(folded + at, &chunk, 8);
        }
    }
    static uint64_t AsciiChunk(const char* word, uint32_t letters, uint32_t at) {
        const uint64_t chunk = Load8(word + at) | 0x2020202020202020ull;
        return letters - at < 8 ? chunk & LowBytes(letters - at) : chunk;
    }

    // Judge for a word the filter may know (`h`: its hash).
    template <typename CompareText>
    WordVerdict JudgeKey(const char* folded, uint32_t letters, uint64_t h, NextKind next, unsigned nextFold,
                         int32_t* entry, CompareText compareText) const {
        const WordRecord* r = Find(folded, letters, h);
        if (r ? (r->Flags & WordRecord::kOtherOnPath) != 0 : OtherLengths != 0 && OtherBefore(folded, letters))
            return WordVerdict::Unsure;
        if (next == kNextOther) {
            // Any entry that goes on from W may be equal: a few are compared.
            // An equal one sorts after the entry that ends at W; when none
            // is equal, that entry is the answer all the same.
            if ((r && (r->NonLetters != 0 || r->InertCount != 0)) || IsPrefix(h)) {
                uint32_t lo, hi;
                FoldRange(folded, letters, &lo, &hi);
                if (hi - lo > kLongerCompares) return WordVerdict::Unsure;
                for (uint32_t pos = lo; pos < hi; ++pos) {
                    const uint32_t e = Order[pos];
                    // The entries of W's fold that end there are equal, the last of them Best.
                    if (r && r->Best >= 0 && FoldLength[e] == letters && e <= static_cast<uint32_t>(r->Best))
                        continue;
                    if (compareText(static_cast<int32_t>(e)) == 0) return WordVerdict::Unsure;
                }
            }
        } else if (next != kNextPlain) {
            // Behind the end, a kana or a kanji only the entries that go on
            // from W with a kana or kanji may be equal. Each sorts after the
            // entry that ends at W; when none is equal, the entry that ends
            // at W is the answer all the same.
            if (r && r->InertCount != 0) {
                if (r->InertCount > kInertCompares) return WordVerdict::Unsure;
                for (uint32_t k = 0; k < r->InertCount; ++k)
                    if (compareText(static_cast<int32_t>(Order[r->InertAt + k])) == 0) return WordVerdict::Unsure;
            }
        } else if (r && (r->NonLetters & NonLetterBit(nextFold)) != 0) {
            // An entry goes on from W with the character behind it: the
            // lookup by folds follows the text there.
            return WordVerdict::Unsure;
        }
        if (!r || r->Best < 0) return WordVerdict::None;
        *entry = r->Best;
        return WordVerdict::Entry;
    }

    // Judge for a word of `letters` ASCII letters (1 to kMaxLetters) at
    // `word`, taken as it stands in the text (AsciiSteps). Reads up to seven
    // bytes behind the word.
    // The filters settle most words before their letters are folded.
    template <typename CompareText>
    WordVerdict JudgeAscii(const char* word, uint32_t letters, int32_t* entry, CompareText compareText) const {
        if (OtherAtStart) return WordVerdict::Unsure;
        unsigned fold;
        const NextKind next = NextKindAt(reinterpret_cast<const unsigned char*>(word) + letters, &fold);
        const uint64_t h = Finish(AsciiSteps(word, letters), letters);
        if (FilterSaysNone(h, next)) return WordVerdict::None;
        char folded[kMaxLetters];
        FoldAscii(word, letters, folded);
        return JudgeKey(folded, letters, h, next, fold, entry, compareText);
    }
};
