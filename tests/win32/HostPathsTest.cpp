// Unit tests of the host link's portable-by-nature helpers, cross-built and
// run under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/HostContract.h"
#include "host/HostPaths.h"

namespace {

struct VersionCase {
    const char* Text;
    uint32_t Packed;
};

TEST(ParseFileVersion, PartsAndCuts) {
    const VersionCase cases[] = {
        {"0.72.0.6", 0x00480006},
        {"0.73.0.1", 0x00490001},
        {"1.2", 0x01020000},
        {"5", 0x05000000},
        {"1.300.0.0", 0x012C0000},     // 300 keeps its low 8 bits
        {"1..3.4", 0x01000400},        // the empty part swallows the next dot
        {".5.6.7.8", 0x00060708},
        {"1.2.3.4.5", 0x01020304},
        {"0, 72, 0, 6", 0},
        {"", 0},
        {" 2. +3.-1.x", 0x0203FF00},   // blanks, signs; -1 is 0xFF; no digits give 0
        {"99999999999.1", 0xFF010000}, // no overflow trap, the low byte of the wrapped value
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseFileVersion(c.Text), c.Packed);
    }
}

TEST(FileExists, FilesButNotDirectories) {
    char dir[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof dir, dir), 0u);
    std::string folder = std::string(dir) + "qv_fileexists";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string file = folder + "\\a.ini";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    EXPECT_EQ(FileExists(file.c_str()), 1);
    EXPECT_EQ(FileExists(folder.c_str()), 0);
    EXPECT_EQ(FileExists((folder + "\\missing.ini").c_str()), 0);
    EXPECT_EQ(FileExists(""), 0);

    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(VersionInfoReader, NoResourceAndBadIndexGiveNull) {
    VersionInfoReader own(nullptr);   // the test program has no version resource
    EXPECT_EQ(own.QueryStandardString(3), nullptr);
    EXPECT_EQ(own.QueryStandardString(12), nullptr);
    EXPECT_EQ(own.QueryStandardString(-1), nullptr);
    VersionInfoReader missing("C:\\no\\such\\Wrenlow.exe");
    EXPECT_EQ(missing.QueryString("FileVersion"), nullptr);
    EXPECT_EQ(missing.QueryString(nullptr), nullptr);
}

TEST(FormatMapName, PrefixAndHandleInDecimal) {
    const struct {
        uintptr_t Handle;
        const char* Name;
    } cases[] = {{0x1F4, "Wrenlow_Map_500"}, {0, "Wrenlow_Map_0"},
                 {0xFFFFFFFFu, "Wrenlow_Map_4294967295"}, {7, "Wrenlow_Map_7"}};
    for (const auto& c : cases) {
        char name[HostContract::kMapNameSize];
        HostContract::FormatMapName(name, reinterpret_cast<void*>(c.Handle));
        char expected[64];
        wsprintfA(expected, "%s%u", HostContract::kMapPrefix, static_cast<unsigned>(c.Handle));
        EXPECT_STREQ(name, c.Name);
        EXPECT_STREQ(name, expected);
    }
}

}  // namespace
