// The abbreviation list of sentence mode's option Abbreviations: entries such
// as "e.g." or "Dr." whose full stops end no sentence, written as the list
// writes them. Read from the file beside the executable named like the
// keyword file but ending in "abr", with the keyword file's rules (one entry
// a line, blank lines ignored); without that file a built-in list serves.
#pragma once

#include <cstdint>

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
};
