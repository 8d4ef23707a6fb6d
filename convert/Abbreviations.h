// The abbreviation list of sentence mode's option Abbreviations: entries such
// as "e.g." or "Dr." whose full stops end no sentence, written as the list
// writes them. Read once per process from the file beside the executable
// named like the keyword file but ending in "abr", with the keyword file's
// rules (one entry a line, blank lines ignored); without that file a
// built-in list serves.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/ShiftJis.h"

// The abbreviation file the engine loads (null: beside the executable). For
// programs that name the file themselves, such as the filter; call it before
// the first conversion.
void SetAbbreviationFilePath(const char* path);

// At the start of a word: true when an entry matches the text at `text`,
// each character compared without regard to letter case and width (the
// full-width full stop counts as "."), and no letter of either width
// follows the match; the longest entry wins. Gives the entry's bytes, their
// number and the number of text bytes it replaces. Loads the list on its
// first call.
bool FindAbbreviationAt(const char* text, const char** entry, uint32_t* entryBytes,
                        uint32_t* matched);

// True when the character behind every entry's leading run of letters is a
// full stop of either width: then only a word followed by one may begin an
// entry. Loads the list on its first call.
// Loads the list if it is not loaded yet. False when the file was read but
// its entries could not be allocated: the conversion then stops as out of
// memory, as it does for the keyword table. A file that cannot be read
// leaves the built-in list.
bool LoadAbbreviations();

bool AbbreviationsNeedAStop();

// The list's filter of where an entry may begin: a bit per slot (see
// AbbreviationSlot) of each entry's leading run of letters, folded, and the
// folded character behind it (0 when the entry ends with the run, which
// anything but a letter may follow). Loads the list on its first call.
const uint64_t* AbbreviationFilter();

// 4096 slots: with a few dozen entries a word that begins none passes the
// filter about once in a hundred times.
constexpr uint32_t kAbbreviationFilterWords = 64;

inline uint32_t AbbreviationSlot(uint64_t firstEight, uint32_t length, uint32_t behind) {
    const uint64_t key = firstEight ^ (uint64_t{length} << 58) ^ (uint64_t{behind} * 0x100000001B3ull);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 52);
}

// For the blocks: false when no entry can match at a word of `length` ASCII
// letters at `word` followed by a character that is no ASCII letter (read at
// word[length]). The character behind is folded as the lookup folds it (a
// full-width digit, space or full stop as its ASCII form); conservative: true
// when a full-width letter follows, which the lookup's run takes in. Reads
// the eight bytes at `word`.
inline bool MayBeginAbbreviation(const uint64_t* filter, const char* word, uint32_t length) {
    const unsigned char next = static_cast<unsigned char>(word[length]);
    uint32_t behind = next;
    if (next >= 0x80 && IsDoubleBytePair(word + length)) {
        const uint32_t code = static_cast<uint32_t>(next) << 8 | static_cast<unsigned char>(word[length + 1]);
        if (code - 0x8260u <= 0x8279u - 0x8260u || code - 0x8281u <= 0x829Au - 0x8281u) return true;
        behind = code - 0x824Fu <= 9u ? '0' + (code - 0x824Fu)
                 : code == 0x8140u    ? uint32_t{' '}
                 : code == 0x8144u    ? uint32_t{'.'}
                                      : code;
    }
    uint64_t v;
    std::memcpy(&v, word, 8);
    const uint64_t inWord = length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    v = (v | 0x2020202020202020ull) & inWord;
    const uint32_t a = AbbreviationSlot(v, length, behind);
    if ((filter[a / 64] >> (a % 64)) & 1) return true;
    const uint32_t b = AbbreviationSlot(v, length, 0);
    return (filter[b / 64] >> (b % 64)) & 1;
}

// Frees the list, so that the next lookup reads the file again (for
// ResetEngineStateForTests).
void ForgetAbbreviations();
