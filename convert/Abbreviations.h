// The abbreviation list of sentence mode's option Abbreviations: entries such
// as "e.g." or "Dr." whose full stops end no sentence, written as the list
// writes them. Read from the file beside the executable named like the
// keyword file but ending in "abr", with the keyword file's rules (one entry
// a line, blank lines ignored); without that file a built-in list serves.
#pragma once

#include <cstdint>

#include "platform/ShiftJis.h"

// Of a loaded list: the characters that may stand behind the leading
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

struct AbbreviationList {
    // 4096 slots: with a few dozen entries a word that begins none passes the
    // filter about once in a hundred times.
    static constexpr uint32_t kFilterWords = 64;

    bool IsLoaded;
    bool OutOfMemory;          // the file was read but its entries could not be allocated
    char* TextBlock;           // the file's text, line ends overwritten by NULs (null: built in)
    const char** Entries;      // the kept lines; null when there are none
    uint32_t Count;
    // A bit per slot of each entry's leading run of letters and the
    // character behind it: a text can match an entry only where its own run
    // and the character behind it have a bit set.
    uint64_t RunFilter[kFilterWords];
    // The characters that may stand behind the leading run of letters of a
    // text that an entry matches; any character when an entry is letters
    // alone (AnyFollows).
    AbbreviationFollowers Follow;
    bool AnyFollows;
    static constexpr uint32_t kMostBehind = 16;
    uint32_t Behind[kMostBehind];   // the folds of the characters behind the entries' runs
    uint32_t BehindCount;

    // Reads the list from the file at `path` (null: beside the executable);
    // a file that cannot be read leaves the built-in list. Sets IsLoaded,
    // and OutOfMemory when the file was read but its entries could not be
    // allocated.
    void Load(const char* path);
    // Frees the list; it is then as zeroed, not loaded.
    void Release();

    // At the start of a word: true when an entry matches the text at `text`,
    // each character compared without regard to letter case and width (the
    // full-width full stop counts as "."), and no letter of either width
    // follows the match; the longest entry wins. Gives the entry's bytes,
    // their number and the number of text bytes it replaces. The text must
    // have eight readable bytes behind its NUL (the work buffer has them).
    // A list not loaded matches nothing.
    bool Find(const char* text, const char** entry, uint32_t* entryBytes, uint32_t* matched) const;

    // Null when any character may follow (an entry is letters alone, or the
    // entries name more double-byte characters than are listed).
    const AbbreviationFollowers* FollowChars() const { return AnyFollows ? nullptr : &Follow; }

private:
    void AddRun(const char* entry);
    void FindFollowBytes();
};
