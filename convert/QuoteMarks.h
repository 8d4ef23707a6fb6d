// The host's quote marks: a line whose first character behind its blanks is
// one of them is a quoted line, copied unchanged.
#pragma once

#include <cstdint>

// The marks as the lookup wants them: single bytes as a set, double-byte
// characters as a list. Zeroed it holds no marks and is not loaded.
struct QuoteMarks {
    static constexpr uint32_t kListSize = 1024;   // the ini value's room, its NUL included

    bool IsLoaded;
    bool SingleMark[256];
    uint16_t WideMarks[kListSize / 2];
    uint32_t WideMarkCount;
    bool MayBegin[256];   // a mark begins with the byte: a single-byte mark or a double-byte mark's lead byte

    // Reads the marks from the key kQuoteMarksKey of section kIniSection in
    // the host's ini file `iniPath` (the default > ＞ | ｜ : ： when the file or
    // the key is missing; an empty value gives no marks); null gives the
    // default marks. Cannot fail.
    void Load(const char* iniPath);
    // True when the character at `position` is one of the marks; most
    // characters are refused by their first byte, inline.
    bool Contains(const char* position) const {
        return MayBegin[static_cast<unsigned char>(position[0])] && ContainsCharacter(position);
    }
    bool ContainsCharacter(const char* position) const;
};
