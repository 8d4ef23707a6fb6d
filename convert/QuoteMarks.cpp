// The host's quote marks: the list from the host's ini file and the test of a
// character against it.
#include "convert/QuoteMarks.h"

#include <cstring>

#include "convert/CharClass.h"
#include "convert/Convert.h"
#include "platform/Platform.h"

namespace {

// > ＞ | ｜ : ：
constexpr const char kDefaultQuoteMarks[] = ">\x81\x84|\x81\x62:\x81\x46";

}  // namespace

void QuoteMarks::Load(const char* iniPath) {
    *this = QuoteMarks{};
    IsLoaded = true;
    char list[kListSize] = {};
    if (iniPath) {
        PlatformProfileString(kIniSection, kQuoteMarksKey, kDefaultQuoteMarks, list, kListSize, iniPath);
    } else {
        std::memcpy(list, kDefaultQuoteMarks, sizeof kDefaultQuoteMarks);
    }
    list[kListSize - 1] = '\0';
    // The list's characters: a pair is one double-byte mark, any other byte
    // one single-byte mark; blanks and line breaks in the list mean nothing.
    for (const char* p = list; *p != '\0';) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsDoubleBytePair(p)) {
            WideMarks[WideMarkCount++] = static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(p[1]));
            MayBegin[c] = true;
            p += 2;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') SingleMark[c] = MayBegin[c] = true;
        ++p;
    }
}

bool QuoteMarks::ContainsCharacter(const char* position) const {
    if (!IsDoubleBytePair(position)) return SingleMark[static_cast<unsigned char>(position[0])];
    const auto code = static_cast<uint16_t>(static_cast<unsigned char>(position[0]) << 8 |
                                            static_cast<unsigned char>(position[1]));
    for (uint32_t i = 0; i < WideMarkCount; ++i)
        if (WideMarks[i] == code) return true;
    return false;
}
