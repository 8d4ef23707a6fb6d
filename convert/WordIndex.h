// What a table of plain keywords (printable ASCII and full-width letters
// only) says of a word start, mostly without comparing any keyword: the text
// there begins with a run W of letters, followed by a character X that is
// not a letter.
//
// For such a table the keyword written at W is decided by the folds of the
// keywords (see the top of Keywords.cpp): the entry taken is the last in the
// table's order of those whose fold equals the fold of W, unless a longer
// keyword could also compare equal to the text, which needs a keyword that
// goes on behind W: with X's own fold when X is plain, and with anything when
// X is a character the locale's comparison may weigh in other ways. Keywords
// shorter than W end inside it and are never taken (a letter follows them),
// and no longer one is equal where X is the end of the text, a kana, a kanji
// or a character the platform knows to be distinct.
//
// Where a longer keyword may be equal, one comparison often settles it all
// the same: when the text sorts before the first keyword that goes on from
// W, the walk over the table stops there, and only the keywords that end at
// W are left. Otherwise the full lookup decides.
//
// The index is a map of the nodes of the keywords' trie reached by letters
// from the root, with a bit filter in front of it for the nodes where a
// keyword ends or that go on with a character that is not a letter (the
// only ones that matter behind a plain or inert character). A word the map
// does not know is taken by no keyword.
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/CharClass.h"
#include "platform/Platform.h"

// What follows W.
enum WordNext : uint8_t {
    kWordNextPlain,   // printable ASCII (0x20-0x7E) that is not a letter
    kWordNextInert,   // the end of the text, a kana, a kanji or a character the platform
                      // knows to be distinct: equal to no plain character
    kWordNextOther,   // anything else: the comparison may ignore it or weigh it like a letter
};

enum class WordVerdict : uint8_t {
    None,     // no keyword is written here
    Entry,    // this entry is written in place of W
    Unsure,   // the index cannot tell: the full lookup decides
};

// Hiragana, katakana and the kanji of levels 1 and 2, by their double-byte
// codes: equal to no printable ASCII character or full-width letter under
// any comparison that ignores only case and width.
inline bool IsKanaOrKanjiCode(unsigned code) {
    return (code >= 0x829F && code <= 0x82F1) ||   // hiragana
           (code >= 0x8340 && code <= 0x8396) ||   // katakana
           (code >= 0x889F && code <= 0x9FFC) ||   // kanji, level 1 and 2
           (code >= 0xE040 && code <= 0xEAA4);
}

// The kind of the character at `p`, which is not a letter.
inline WordNext WordNextAt(const unsigned char* p) {
    const unsigned c = p[0];
    if (c - 0x20u <= 0x7Eu - 0x20u) return kWordNextPlain;
    if (c == 0) return kWordNextInert;
    if (IsDoubleBytePair(reinterpret_cast<const char*>(p)) && IsKanaOrKanjiCode(c << 8 | p[1]))
        return kWordNextInert;
    return PlatformKeywordCharIsDistinct(reinterpret_cast<const char*>(p)) ? kWordNextInert
                                                                           : kWordNextOther;
}

// The plain characters that are not letters (0x20-0x40, 0x5B-0x60, 0x7B-0x7E)
// as bits 0 to 42.
inline uint64_t NonLetterBit(unsigned c) {
    const unsigned index = c <= 0x40 ? c - 0x20 : c <= 0x60 ? 33 + (c - 0x5B) : 39 + (c - 0x7B);
    return uint64_t{1} << index;
}

struct WordRecord {
    uint32_t KeyOffset;   // the node's path of folded letters, in Keys
    uint16_t KeyLength;
    uint16_t GoesOn;      // 1 when some entry goes on from the key
    int32_t Best;         // the last entry whose fold is the key, or -1
    int32_t FirstLonger;  // the first entry in the table's order that goes on from the key, or -1
    uint64_t NonLetters;  // the characters that are not letters with which entries go on (NonLetterBit)
};

struct WordIndex {
    static constexpr uint32_t kMaxLetters = 64;   // longer words are left to the full lookup

    // Every node on a path of letters, up to kMaxLetters deep, in an open-
    // addressed table of pairs {tag, 1 + record} (0 is free).
    const uint32_t* Slots;
    uint32_t SlotMask;
    const WordRecord* Records;
    const char* Keys;
    // Two bits per node where an entry ends or that goes on with a character
    // that is not a letter, in one 64-bit word chosen by the hash: the only
    // nodes whose verdict can differ from None behind a plain character, the
    // end, a kana or a kanji.
    const uint64_t* Filter;
    uint32_t FilterShift;   // 64 - log2 of its words

    // The hash of a run of folded letters, fed eight bytes at a time (little-
    // endian, the last chunk padded with zeros): the same for the index's
    // keys and for a word taken straight from the text. The filter takes the
    // chained steps and the number of letters as they come (one
    // multiplication for most words); the map, their finished mix.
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

    // Where a word goes: the filter's word (the key's top bits) and its two
    // bits there, and its tag and first slot in the map (by the finished
    // hash). The index's builder puts every node there.
    static uint64_t FilterKey(uint64_t steps, uint32_t letters) { return steps ^ uint64_t{letters} << 58; }
    static uint64_t FilterBits(uint64_t key) {
        return uint64_t{1} << ((key >> 20) & 63) | uint64_t{1} << ((key >> 26) & 63);
    }
    static uint32_t Tag(uint64_t h) { return static_cast<uint32_t>(h) | 1; }
    static uint32_t FirstSlot(uint64_t h, uint32_t mask) { return static_cast<uint32_t>(h >> 20) & mask; }

    bool InFilter(uint64_t key) const {
        const uint64_t bits = FilterBits(key);
        return (Filter[key >> FilterShift] & bits) == bits;
    }
    const WordRecord* Find(const char* folded, uint32_t letters, uint64_t h) const {
        const uint32_t tag = Tag(h);
        for (uint32_t slot = FirstSlot(h, SlotMask);; slot = (slot + 1) & SlotMask) {
            const uint32_t t = Slots[2 * slot];
            if (t == 0) return nullptr;
            if (t != tag) continue;
            const WordRecord& r = Records[Slots[2 * slot + 1] - 1];
            if (r.KeyLength == letters && std::memcmp(Keys + r.KeyOffset, folded, letters) == 0) return &r;
        }
    }

    // The verdict for W (its `letters` folded letters at `folded`, 1 to
    // kMaxLetters, with the hash's chained `steps`) followed by a character
    // of kind `next` (`nextChar`, the byte there, for a plain one).
    // For Entry, `entry` receives the entry. `firstAfter` is how the text
    // sorts against an entry (negative, 0 or positive), asked only where a
    // longer entry may be equal: when the first entry that goes on from W
    // sorts after the text, the walk over the table stops there, before any
    // entry that goes on from W, and only the entries that end at W are left.
    template <typename CompareText>
    WordVerdict Judge(const char* folded, uint32_t letters, uint64_t steps, WordNext next, unsigned nextChar,
                      int32_t* entry, CompareText compareText) const {
        if (next != kWordNextOther && !InFilter(FilterKey(steps, letters))) return WordVerdict::None;
        const WordRecord* r = Find(folded, letters, Finish(steps, letters));
        // W is on no entry's path: only entries ending inside it could be
        // equal, and a letter follows them.
        if (!r) return WordVerdict::None;
        const bool longerMayBeEqual =
            next == kWordNextOther   ? r->GoesOn != 0
            : next == kWordNextPlain ? (r->NonLetters & NonLetterBit(nextChar)) != 0
                                     : false;
        if (longerMayBeEqual && compareText(r->FirstLonger) >= 0) return WordVerdict::Unsure;
        if (r->Best < 0) return WordVerdict::None;
        *entry = r->Best;
        return WordVerdict::Entry;
    }

    // Judge for a word of `letters` ASCII letters (1 to kMaxLetters) at
    // `word`, taken as it stands in the text: hashed eight letters at a time
    // (bit 5 set makes them lower case, the chunk behind the word is masked
    // off), and behind most words stands a plain character, for which the
    // filter answers before anything else is looked at. Reads up to seven
    // bytes behind the word.
    template <typename CompareText>
    WordVerdict JudgeAscii(const char* word, uint32_t letters, int32_t* entry, CompareText compareText) const {
        auto chunkAt = [word, letters](uint32_t at) {
            uint64_t chunk;
            std::memcpy(&chunk, word + at, 8);
            chunk |= 0x2020202020202020ull;
            return letters - at >= 8 ? chunk : chunk & (~uint64_t{0} >> (64 - 8 * (letters - at)));
        };
        uint64_t steps = Step(0, chunkAt(0));
        for (uint32_t at = 8; at < letters; at += 8) steps = Step(steps, chunkAt(at));
        const auto* next = reinterpret_cast<const unsigned char*>(word) + letters;
        if (*next - 0x20u <= 0x7Eu - 0x20u && !InFilter(FilterKey(steps, letters))) return WordVerdict::None;
        char folded[kMaxLetters];
        for (uint32_t at = 0; at < letters; at += 8) {
            const uint64_t chunk = chunkAt(at);
            std::memcpy(folded + at, &chunk, 8);
        }
        return Judge(folded, letters, steps, WordNextAt(next), *next, entry, compareText);
    }
};
