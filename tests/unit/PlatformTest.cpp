// The platform services as both layers give them: natively the portable
// stand-ins, cross-built the real Win32 calls under code page 932.
#include "platform/Platform.h"
#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string TempPath(const char* name) {
    std::string dir = testing::TempDir();
    return dir + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(Platform, KeywordComparisonIgnoresCaseAndWidth) {
    struct Case {
        const char* A;
        const char* B;
        int Sign;
    } cases[] = {
        {"data", "DATA", 0},
        {"data", "\x82\x84\x82\x81\x82\x94\x82\x81", 0},   // ｄａｔａ
        {"DataFlow", "\x82\x63\x82\x81\x82\x94\x82\x81\x82\x65\x82\x8C\x82\x8F\x82\x97", 0},
        {"data", "dataflow", -1},
        {"datb", "dataflow", 1},
        {"New York", "new york", 0},
        {"abc", "abd", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " / " + c.B);
        int r = PlatformCompareKeywordText(c.A, -1, c.B, -1);
        EXPECT_EQ((r > 0) - (r < 0), c.Sign);
    }
    EXPECT_EQ(PlatformCompareKeywordText("database", 4, "DATA", -1), 0);
}

TEST(Platform, ProfileStringFollowsTheIniRules) {
    std::string path = TempPath("qv_platform_test.ini");
    WriteFile(path,
              "[other]\r\nInyouhu=no\r\n"
              "[ option ]\r\n  inYOUhu  =  \"> |\"  \r\nPlain= a b \r\nEmpty=\r\n");
    char out[1024];
    struct Case {
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"Option", "Inyouhu", "> |"},
        {"OPTION", "plain", "a b"},
        {"Option", "Empty", ""},
        {"Option", "Missing", "fallback"},
        {"Nowhere", "Inyouhu", "fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        uint32_t n = PlatformProfileString(c.Section, c.Key, "fallback", out, sizeof out,
                                           path.c_str());
        EXPECT_STREQ(out, c.Expected);
        EXPECT_EQ(n, std::strlen(c.Expected));
    }
    PlatformProfileString("Option", "Inyouhu", "fallback", out, sizeof out,
                          TempPath("qv_missing.ini").c_str());
    EXPECT_STREQ(out, "fallback");
    std::remove(path.c_str());
}

TEST(Platform, ReadWholeFileAddsANul) {
    std::string path = TempPath("qv_platform_read.bin");
    WriteFile(path, std::string("a\0b", 3));
    uint32_t size = 99;
    char* block = PlatformReadWholeFile(PlatformProcessHeap(), path.c_str(), &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(block, "a\0b\0", 4), 0);
    PlatformFree(PlatformProcessHeap(), block);
    EXPECT_EQ(PlatformReadWholeFile(PlatformProcessHeap(), TempPath("qv_none.bin").c_str(), &size),
              nullptr);
    EXPECT_EQ(size, 0u);
    std::remove(path.c_str());
}

TEST(Platform, ReallocationZeroesTheAddedBytesAndFailsOnRequest) {
    HeapHandle heap = PlatformCreateHeap();
    ASSERT_NE(heap, nullptr);
    auto* block = static_cast<char*>(PlatformAlloc(heap, 4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abc", 4);
    block = static_cast<char*>(PlatformReAlloc(heap, block, 4000));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    for (int i = 4; i < 4000; ++i) ASSERT_EQ(block[i], 0) << i;
    ASSERT_TRUE(TestHooks::FailAllocation(1));
    EXPECT_EQ(PlatformReAlloc(heap, block, 8000), nullptr);
    TestHooks::Reset();
    EXPECT_STREQ(block, "abc");   // the old block stands
    PlatformDestroyHeap(heap);
}

TEST(Platform, FormatCutsAt1024Bytes) {
    char out[kFormatLimit];
    std::string longText(5000, 'x');
    int n = PlatformFormat(out, "%d:%s", 42, longText.c_str());
    EXPECT_EQ(n, static_cast<int>(kFormatLimit) - 1);
    EXPECT_EQ(std::strlen(out), kFormatLimit - 1);
    EXPECT_EQ(std::string(out, 3), "42:");
}

}  // namespace
