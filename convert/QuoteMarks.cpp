// The host's quote marks: the list from the host's ini file, read once per
// process, and the test of a character against it.
#include <cstring>

#include "convert/CharClass.h"
#include "convert/Convert.h"
#include "convert/Pass.h"
#include "platform/Platform.h"

namespace {

// The host's quote marks, read once per process (see IsQuoteMark), and the
// same marks by kind for the lookup: single bytes as a set, double-byte
// characters as a list.
constexpr uint32_t kQuoteListSize = 1024;
char g_QuoteList[kQuoteListSize];
bool g_QuoteListLoaded = false;
bool g_SingleMark[256];
uint16_t g_WideMarks[kQuoteListSize / 2];
uint32_t g_WideMarkCount = 0;

// > ＞ | ｜ : ：
constexpr const char kDefaultQuoteMarks[] = ">\x81\x84|\x81\x62:\x81\x46";

void LoadQuoteMarks(const char* iniPath) {
    g_QuoteListLoaded = true;
    std::memset(g_QuoteList, 0, sizeof g_QuoteList);
    if (iniPath) {
        PlatformProfileString(kIniSection, kQuoteMarksKey, kDefaultQuoteMarks, g_QuoteList,
                              kQuoteListSize, iniPath);
    } else {
        std::memcpy(g_QuoteList, kDefaultQuoteMarks, sizeof kDefaultQuoteMarks);
    }
    // The list's characters: a pair is one double-byte mark, any other byte
    // one single-byte mark; blanks and line breaks in the list mean nothing.
    std::memset(g_SingleMark, 0, sizeof g_SingleMark);
    g_WideMarkCount = 0;
    for (const char* p = g_QuoteList; *p != '\0';) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsDoubleBytePair(p)) {
            g_WideMarks[g_WideMarkCount++] =
                static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(p[1]));
            p += 2;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') g_SingleMark[c] = true;
        ++p;
    }
}
}  // namespace

bool IsQuoteMark(const char* position, const char* iniPath) {
    if (!g_QuoteListLoaded) LoadQuoteMarks(iniPath);
    if (!IsDoubleBytePair(position)) return g_SingleMark[static_cast<unsigned char>(position[0])];
    const auto code = static_cast<uint16_t>(static_cast<unsigned char>(position[0]) << 8 |
                                            static_cast<unsigned char>(position[1]));
    for (uint32_t i = 0; i < g_WideMarkCount; ++i)
        if (g_WideMarks[i] == code) return true;
    return false;
}

void ForgetQuoteMarks() {
    g_QuoteListLoaded = false;
    std::memset(g_QuoteList, 0, sizeof g_QuoteList);
    std::memset(g_SingleMark, 0, sizeof g_SingleMark);
    g_WideMarkCount = 0;
}
