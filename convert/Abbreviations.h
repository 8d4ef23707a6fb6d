// The abbreviation list of sentence mode's option Abbreviations: entries such
// as "e.g." or "Dr." whose full stops end no sentence, written as the list
// writes them. Read once per process from the file beside the executable
// named like the keyword file but ending in "abr", with the keyword file's
// rules (one entry a line, blank lines ignored); without that file a
// built-in list serves.
#pragma once

#include <cstdint>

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

// Frees the list, so that the next lookup reads the file again (for
// ResetEngineStateForTests).
void ForgetAbbreviations();
