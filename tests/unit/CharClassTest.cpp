// Character classes and the double-byte pair test, swept over every byte and
// every lead/trail pair against an independent statement of the bounds.
#include "convert/CharClass.h"
#include "platform/TestHooks.h"
#include "platform/ToolFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool ReferenceLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool ReferenceTrail(int b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

CharClass ReferenceClass(int first, int second) {
    if (ReferenceLead(first) && ReferenceTrail(second)) {
        int code = first << 8 | second;
        if (code == 0x8166) return CharClass::WideApostrophe;
        if (code >= 0x8260 && code <= 0x8279) return CharClass::WideUpper;
        if (code >= 0x8281 && code <= 0x829A) return CharClass::WideLower;
        return CharClass::WideOther;
    }
    if (first >= 'A' && first <= 'Z') return CharClass::Upper;
    if (first >= 'a' && first <= 'z') return CharClass::Lower;
    if (first == 0) return CharClass::End;
    if (first == 0x27) return CharClass::Apostrophe;
    return CharClass::Other;
}

TEST(CharClass, EveryPairOfBytes) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(IsDoubleBytePair(bytes), ReferenceLead(first) && ReferenceTrail(second))
                << std::hex << first << ' ' << second;
            ASSERT_EQ(ClassifyChar(bytes), ReferenceClass(first, second))
                << std::hex << first << ' ' << second;
        }
    }
}

// A lone byte in an exact-size buffer: a lead byte reads its NUL and no further
// (the sanitizer sees any read past the two bytes).
TEST(CharClass, NeverReadsPastTheNul) {
    for (int b = 0; b < 256; ++b) {
        char* text = new char[2]{static_cast<char>(b), '\0'};
        CharClass c = ClassifyChar(text);
        EXPECT_EQ(CharWidth(c), 1u) << b;
        EXPECT_FALSE(IsDoubleBytePair(text)) << b;
        delete[] text;
    }
    char end = '\0';
    EXPECT_EQ(ClassifyChar(&end), CharClass::End);
}

TEST(CharClass, Boundaries) {
    struct Case {
        const char* Bytes;
        CharClass Class;
    } cases[] = {
        {"\x82\x60", CharClass::WideUpper},     {"\x82\x5F", CharClass::WideOther},
        {"\x82\x79", CharClass::WideUpper},     {"\x82\x80", CharClass::WideOther},
        {"\x82\x81", CharClass::WideLower},     {"\x82\x9A", CharClass::WideLower},
        {"\x82\x9B", CharClass::WideOther},     {"\x81\x66", CharClass::WideApostrophe},
        {"\x81\x65", CharClass::WideOther},     {"'", CharClass::Apostrophe},
        {"`", CharClass::Other},                {"\x82\x0A", CharClass::Other},
        {"\xB1\x82", CharClass::Other},         {"\x82\x7F", CharClass::Other},
        {"\xFD\x40", CharClass::Other},         {"\xFC\xFC", CharClass::WideOther},
        {"@", CharClass::Other},                {"[", CharClass::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyChar(c.Bytes), c.Class) << c.Bytes;
}

// The tool names its keyword and ini files by replacing the last three
// characters of its path; a name ending in double-byte characters must not be
// cut inside one (表 is 0x95 0x5C, whose trail byte is a backslash).
TEST(LastThreeCharsStart, CountsCharactersNotBytes) {
    const struct {
        const char* Path;
        unsigned Start;
    } cases[] = {
        {"C:\\Tools\\Quorvale.exe", 18},
        {"abc", 0},
        {"ab", 0},
        {"", 0},
        {"x\x95\x5C", 0},                       // two characters
        {"Q\x95\x5C\x95\x5C\x95\x5C", 1},       // Q表表表: the three 表
        {"Qa\x95\x5C" "bc", 2},                 // Qa表bc: 表bc
        {"Qab\x82", 1},                         // a lone lead byte at the end is one character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(LastThreeCharsStart(c.Path, static_cast<unsigned>(std::strlen(c.Path))), c.Start);
    }
}

// Every file of the tool beside its executable is named by the one rule; a
// path too long for the buffer names no file rather than a cut one.
TEST(ToolFilePathOf, ReplacesTheLastThreeCharactersOfAWholePath) {
    const std::string longest(kPathBufferSize - 1, 'a');
    const struct {
        std::string Program;
        const char* Extension;
        std::string Expected;
    } cases[] = {
        {"C:\\Tools\\Quorvale.exe", "kwd", "C:\\Tools\\Quorvale.kwd"},
        {"/opt/quorvale/Quorvale.exe", "abr", "/opt/quorvale/Quorvale.abr"},
        {"C:\\a\\Quorvale.exe", "ini", "C:\\a\\Quorvale.ini"},
        {"Q\x95\x5C\x95\x5C\x95\x5C", "kwd", "Qkwd"},   // Q表表表
        {"abc", "kwd", "kwd"},
        {"x\x95\x5C", "kwd", ""},                    // two characters
        {"", "kwd", ""},
        {longest, "kwd", longest.substr(0, longest.size() - 3) + "kwd"},
        {longest + "a", "kwd", ""},                    // does not fit: no file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program.size() > 40 ? std::to_string(c.Program.size()) + " bytes" : c.Program);
        char out[kPathBufferSize];
        const uint32_t n = ToolFilePathOf(c.Program.c_str(), c.Extension, out);
        EXPECT_EQ(out, c.Expected);
        EXPECT_EQ(n, c.Expected.size());
    }
}

// The running executable's files: the keyword file, the abbreviation list
// and the ini file by the one rule; an executable's path that the buffer
// cuts gives no file.
TEST(ToolFilePath, BesideTheRunningExecutable) {
    char out[kPathBufferSize];
    TestHooks::SetExecutablePath("C:\\Tools\\Quorvale.exe");
    for (const char* extension : {"kwd", "abr", "ini"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(ToolFilePath(extension, out), 21u);
        EXPECT_EQ(std::string(out), std::string("C:\\Tools\\Quorvale.") + extension);
    }
    const std::string cut = "C:\\" + std::string(kPathBufferSize, 'a') + ".exe";
    TestHooks::SetExecutablePath(cut.c_str());
    EXPECT_EQ(ToolFilePath("kwd", out), 0u);
    EXPECT_STREQ(out, "");
    TestHooks::Reset();
}

}  // namespace
