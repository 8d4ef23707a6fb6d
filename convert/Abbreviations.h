// The abbreviation list of sentence mode's option Abbreviations: entries such
// as "e.g." or "Dr." whose full stops end no sentence, written as the list
// writes them. Read once per process from the file beside the executable
// named like the keyword file but ending in "abr", with the keyword file's
// rules (one entry a line, blank lines ignored); without that file a
// built-in list serves.
#pragma once

#include <cstdint>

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
// first call. The text must have eight readable bytes behind its NUL (the
// work buffer has them).
bool FindAbbreviationAt(const char* text, const char** entry, uint32_t* entryBytes,
                        uint32_t* matched);

// Loads the list if it is not loaded yet. False when the file was read but
// its entries could not be allocated: the conversion then stops as out of
// memory, as it does for the keyword table. A file that cannot be read
// leaves the built-in list.
bool LoadAbbreviations();

// Of the loaded list: the characters that may stand behind the leading
// letters of a text that an entry matches, so that a word followed by none
// of them matches no entry.
struct AbbreviationFollowers {
    static constexpr uint32_t kMostPairs = 16;
    bool Bytes[256];            // characters of one byte
    uint32_t Pairs[kMostPairs];   // double-byte characters, by their codes
    uint32_t PairCount;

    // True when the character at `p` is one of them.
    bool At(const char* p) const {
        if (!IsDoubleBytePair(p)) return Bytes[static_cast<unsigned char>(p[0])];
        const uint32_t code = static_cast<uint32_t>(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
        for (uint32_t i = 0; i < PairCount; ++i)
            if (Pairs[i] == code) return true;
        return false;
    }
};
// Null when any character may (an entry is letters alone, or the entries
// name more double-byte characters than are listed).
const AbbreviationFollowers* AbbreviationFollowChars();

// Frees the list, so that the next lookup reads the file again (for
// ResetEngineStateForTests).
void ForgetAbbreviations();
