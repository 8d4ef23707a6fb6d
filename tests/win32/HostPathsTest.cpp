// Unit tests of the host link's portable-by-nature helpers, cross-built and
// run under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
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

// The path of a file beside this test program.
std::string Beside(const char* name) {
    char own[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
    std::string path(own, n);
    return path.substr(0, path.rfind('\\') + 1) + name;
}

// The string `name` as the version library gives it when asked for the
// block's size and then for the block: from the first translation that has
// it, "(none)" when none has.
std::string LibraryString(const std::string& path, const char* name) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return "(none)";
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(path.c_str(), 0, size, &block[0])) return "(none)";
    void* table = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &table, &bytes)) return "(none)";
    const WORD* entries = static_cast<const WORD*>(table);
    for (UINT i = 0; i < bytes / 4; ++i) {
        char key[128];
        wsprintfA(key, "\\StringFileInfo\\%04x%04x\\%s", entries[2 * i], entries[2 * i + 1], name);
        void* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(block.data(), key, &value, &length) && value)
            return std::string(static_cast<const char*>(value),
                               strnlen(static_cast<const char*>(value), length));
    }
    return "(none)";
}

// The reader reads a small block in one call and a large one by its size
// first; both give every string as the library's size-then-read route does.
TEST(VersionInfoReader, SmallAndLargeResourcesGiveTheLibrarysStrings) {
    const char* names[12] = {"Comments",       "CompanyName",     "FileDescription",
                             "FileVersion",    "InternalName",    "LegalCopyright",
                             "LegalTrademarks", "OriginalFilename", "PrivateBuild",
                             "ProductName",    "ProductVersion",  "SpecialBuild"};
    const struct {
        const char* File;
        const char* FileVersion;
        const char* CompanyName;
    } cases[] = {
        {"version_small.exe", "7.8.9.10", "First translation"},   // the second translation's
        {"version_large.exe", "0.73.0.1", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        std::string path = Beside(c.File);
        VersionInfoReader reader(path.c_str());
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(names[i]);
            const char* got = reader.QueryStandardString(i);
            EXPECT_EQ(got ? std::string(got) : "(none)", LibraryString(path, names[i]));
        }
        const char* version = reader.QueryStandardString(3);
        EXPECT_STREQ(version ? version : "(none)", c.FileVersion);
        const char* company = reader.QueryStandardString(1);
        EXPECT_STREQ(company ? company : "(none)", c.CompanyName);
    }
    // The large block does not fit the reader's first read of 16 KB, not even
    // in its Unicode half: its own length, its first 16 bits, is above 8 KB.
    std::string large = Beside("version_large.exe");
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(large.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(large.c_str(), 0, size, &block[0]));
    WORD length = 0;
    std::memcpy(&length, block.data(), sizeof length);
    EXPECT_GT(length, 16384 / 2);
    VersionInfoReader reader(large.c_str());
    const char* comments = reader.QueryStandardString(0);
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(std::strlen(comments), 720u);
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
