// The platform services as both layers give them: natively the portable
// stand-ins, cross-built the real Win32 calls under code page 932.
#include "platform/Platform.h"
#include "platform/TestHooks.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

// What the platform says it knows of a character must hold under its own
// comparison. A distinct one, behind a letter, is neither ignored nor equal
// to any printable ASCII character or full-width letter, before other text
// too; a plain one is equal to its ASCII character and to no other, beside a
// letter and behind a hyphen. The keyword lookup relies on both to settle
// words without comparing. Every single byte and every double-byte pair is
// asked; under Win32 the answers are learned from the locale's sort keys and
// held here against CompareStringA itself.
TEST(Platform, WhatIsKnownOfACharacterHoldsUnderTheComparison) {
    std::vector<std::string> plain;
    for (int c = 0x20; c <= 0x7E; ++c) plain.emplace_back(1, static_cast<char>(c));
    for (int t = 0x60; t <= 0x79; ++t) plain.push_back(std::string("\x82") + static_cast<char>(t));
    for (int t = 0x81; t <= 0x9A; ++t) plain.push_back(std::string("\x82") + static_cast<char>(t));
    std::vector<std::string> others;
    for (int c = 0x01; c <= 0xFF; ++c)
        if (c < 0x20 || c > 0x7E) others.emplace_back(1, static_cast<char>(c));
    for (int lead = 0x81; lead <= 0xFC; lead = lead == 0x9F ? 0xE0 : lead + 1)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F && !(lead == 0x82 && ((trail >= 0x60 && trail <= 0x79) || (trail >= 0x81 && trail <= 0x9A))))
                others.push_back(std::string(1, static_cast<char>(lead)) + static_cast<char>(trail));
    auto equal = [](const std::string& a, const std::string& b) {
        return PlatformCompareKeywordText(a.c_str(), -1, b.c_str(), -1) == 0;
    };
    int distinct = 0, asPlain = 0;
    for (const std::string& x : others) {
        unsigned fold = 0;
        const KeywordChar known = PlatformKeywordChar(x.c_str(), &fold);
        if (known == KeywordChar::Unknown) continue;
        const std::string text = "a" + x;
        if (known == KeywordChar::Distinct) {
            ++distinct;
            ASSERT_FALSE(equal(text, "a")) << text;
        } else {
            ++asPlain;
            ASSERT_TRUE(fold >= 0x20 && fold <= 0x7E && !(fold >= 'A' && fold <= 'Z')) << text;
            const std::string f(1, static_cast<char>(fold));
            ASSERT_TRUE(equal(text, "a" + f) && equal(text + "b", "a" + f + "b") && equal("-" + x, "-" + f)) << text;
        }
        for (const std::string& p : plain) {
            if (known == KeywordChar::Plain && equal(p, std::string(1, static_cast<char>(fold)))) continue;
            ASSERT_FALSE(equal(text, "a" + p)) << text << " / " << p;
            ASSERT_FALSE(equal(text + "b", "a" + p + "b")) << text << " / " << p;
            ASSERT_FALSE(equal("-" + x, "-" + p)) << text << " / " << p;
        }
    }
    struct Known {
        const char* Char;
        KeywordChar Is;
        unsigned Fold;
    } known[] = {
        {"\x81\x40", KeywordChar::Plain, ' '},   // the full-width space
        {"\x81\x42", KeywordChar::Distinct, 0},  // the ideographic full stop
        {"\x81\x41", KeywordChar::Distinct, 0},  // the ideographic comma
        {"\r", KeywordChar::Distinct, 0},
        {"\xB1", KeywordChar::Distinct, 0},       // a half-width katakana
#if defined(_WIN32)
        {"\x81", KeywordChar::Unknown, 0},        // a lead byte alone is made into some character
        {"\x81\x5B", KeywordChar::Unknown, 0},   // the long vowel mark repeats the character before it
        {"\x81\x4A", KeywordChar::Unknown, 0},   // the voiced sound mark is ignored
        {"\x87\x6F", KeywordChar::Unknown, 0},   // the squared "mm" is two letters
        {"\x81\x49", KeywordChar::Plain, '!'},   // width is ignored
        {"\x81\x48", KeywordChar::Plain, '?'},
#else
        {"\x81", KeywordChar::Distinct, 0},       // a code of its own
        {"\x81\x49", KeywordChar::Distinct, 0},  // only digits, letters and the space are folded
#endif
    };
    for (const Known& k : known) {
        unsigned fold = 0;
        EXPECT_EQ(PlatformKeywordChar(k.Char, &fold), k.Is) << k.Char;
        if (k.Is == KeywordChar::Plain) {
            EXPECT_EQ(fold, k.Fold) << k.Char;
        }
    }
    EXPECT_GT(distinct, 1000);
    EXPECT_GE(asPlain, 1);
}

TEST(Platform, ProfileStringFollowsTheIniRules) {
    std::string path = TempFile("qv_platform_test.ini");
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
                          TempFile("qv_missing.ini").c_str());
    EXPECT_STREQ(out, "fallback");
    std::remove(path.c_str());
}

// Lines end at CR, LF or CR LF, of two sections of one name (in any letter
// case) only the first is searched, and a UTF-8 byte-order mark is no part of
// the first line: the filter and the tool must read the host's quote marks
// alike.
TEST(Platform, ProfileStringReadsLinesAndSectionsAsTheProfileFunctions) {
    struct Case {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"[Option]\rInyouhu=#\rOther=1\r", "#"},
        {"[Option]\r\nOther=1\r\n[option]\r\nInyouhu=x\r\n", "fallback"},
        {"[Option]\nInyouhu=a\n[OPTION]\nInyouhu=b\n", "a"},
        {"[Other]\rInyouhu=no\r[Option]\rInyouhu=yes", "yes"},
        {"\xEF\xBB\xBF[Option]\r\nInyouhu=#\r\n", "#"},   // a UTF-8 byte-order mark
    };
    std::string path = TempFile("qv_platform_lines.ini");
    char out[64];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteFile(path, c.Text);
        PlatformProfileString("Option", "Inyouhu", "fallback", out, sizeof out, path.c_str());
        EXPECT_STREQ(out, c.Expected);
    }
    std::remove(path.c_str());
}

TEST(Platform, ReadWholeFileAddsANul) {
    std::string path = TempFile("qv_platform_read.bin");
    WriteFile(path, std::string("a\0b", 3));
    uint32_t size = 99;
    char* block = PlatformReadWholeFile(PlatformProcessHeap(), path.c_str(), &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(block, "a\0b\0", 4), 0);
    PlatformFree(PlatformProcessHeap(), block);
    EXPECT_EQ(PlatformReadWholeFile(PlatformProcessHeap(), TempFile("qv_none.bin").c_str(), &size),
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
