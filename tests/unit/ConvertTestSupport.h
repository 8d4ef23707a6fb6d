// Helpers for the engine's tests: options from the tool's own switches, a
// conversion through ConvertTextBlock on a heap of its own with an engine of
// its own, Shift_JIS text builders, and temporary keyword and ini files.
#pragma once

#include "app/CaseTool.h"
#include "app/ParseSwitches.h"
#include "convert/CharClass.h"
#include "convert/Convert.h"
#include "convert/Engine.h"
#include "convert/Keywords.h"
#include "convert/Pass.h"
#include "platform/TestHooks.h"
#include "ReferencePass.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace convert_test {

// The options that the tool's switch parser gives for `switches`.
inline ToolOptions Options(const std::string& switches) {
    ArgList args{};
    args.SplitLine(("quorvale " + switches).c_str());
    ToolOptions options{};
    EXPECT_EQ(ParseSwitches(args, options, nullptr, nullptr), 0) << switches;
    args.Free();
    return options;
}

struct Converted {
    bool Ok;
    std::string Text;
    std::vector<TestHooks::BoxRecord> Boxes;
};

inline WindowHandle TestWindow() { return reinterpret_cast<WindowHandle>(0x4321); }

// The files that the tests' engines read: set while a KeywordFile or an
// AbbreviationFile lives (null: beside the test program, where there are
// none).
struct EnginePaths {
    const char* Keywords;
    const char* Abbreviations;
};
inline EnginePaths& TestPaths() {
    static EnginePaths paths{};
    return paths;
}
inline void SetTestKeywordPath(const char* path) { TestPaths().Keywords = path; }
inline void SetTestAbbreviationPath(const char* path) { TestPaths().Abbreviations = path; }

// A new engine that reads the tests' files (TestPaths) and the ini file
// `iniPath` (may be null).
inline ConvertEngine TestEngine(const char* iniPath = nullptr) {
    ConvertEngine engine;
    engine.Init(TestPaths().Keywords, TestPaths().Abbreviations, iniPath);
    return engine;
}

// The tool's conversion step needs a CaseTool (4 KB of message buffer, kept
// off the test's stack): this one, zeroed (the lists of the one before
// freed), with the options of `switches`, a new heap, the test window as the
// host's and an engine that reads the tests' files.
inline CaseTool& FreshTool(const char* switches) {
    static CaseTool tool;
    tool.Engine.Release();
    std::memset(&tool, 0, sizeof tool);
    tool.Engine = TestEngine();
    tool.Options = Options(switches);
    tool.Link.Heap = PlatformCreateHeap();
    tool.Link.HostWindow = TestWindow();
    return tool;
}

using ConvertFunction = bool (*)(HeapHandle, char*&, const ToolOptions&, ConvertEngine&);

// Converts `input` with `options` and `engine` by `convert` (the engine, or
// the general steps of ReferencePass.h), on a heap of its own. Checks that
// the result ends inside the block's first 2L+1 bytes.
inline Converted ConvertWith(ConvertEngine& engine, const std::string& input, const ToolOptions& options,
                             ConvertFunction convert = ConvertTextBlock) {
    TestHooks::Reset();
    HeapHandle heap = PlatformCreateHeap();
    auto* text = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(input.size() + 1)));
    std::memcpy(text, input.c_str(), input.size() + 1);
    Converted result;
    result.Ok = convert(heap, text, options, engine);
    result.Text = text;
    if (result.Ok) {
        EXPECT_LE(result.Text.size(), 2 * input.size());
    }
    result.Boxes = TestHooks::Boxes();
    PlatformDestroyHeap(heap);
    TestHooks::Reset();
    return result;
}

// ConvertWith a new engine (TestEngine) that reads the host's ini file
// `iniPath` (may be null), freed behind it: the quote marks and the lists
// are read anew.
inline Converted Convert(const std::string& input, const ToolOptions& options, const char* iniPath = nullptr,
                         ConvertFunction convert = ConvertTextBlock) {
    ConvertEngine engine = TestEngine(iniPath);
    Converted result = ConvertWith(engine, input, options, convert);
    engine.Release();
    return result;
}

inline std::string Convert(const std::string& input, const std::string& switches,
                           const char* iniPath = nullptr) {
    Converted c = Convert(input, Options(switches), iniPath);
    EXPECT_TRUE(c.Ok);
    return c.Text;
}

// ASCII letters and digits to their full-width Shift_JIS forms; the
// apostrophe to the full-width right single quotation mark, a space to the
// full-width space; everything else unchanged.
inline std::string Wide(const std::string& ascii) {
    std::string out;
    for (unsigned char c : ascii) {
        if (c >= 'A' && c <= 'Z') out += {'\x82', static_cast<char>(0x60 + (c - 'A'))};
        else if (c >= 'a' && c <= 'z') out += {'\x82', static_cast<char>(0x81 + (c - 'a'))};
        else if (c >= '0' && c <= '9') out += {'\x82', static_cast<char>(0x4F + (c - '0'))};
        else if (c == '\'') out += "\x81\x66";
        else if (c == ' ') out += "\x81\x40";
        else out += static_cast<char>(c);
    }
    return out;
}

// Some Shift_JIS characters by name.
constexpr const char kHiraganaA[] = "\x82\xA0";        // あ
constexpr const char kIdeographicStop[] = "\x81\x42";  // 。
constexpr const char kWideStop[] = "\x81\x44";         // ．
constexpr const char kWideColon[] = "\x81\x46";        // ：
constexpr const char kWideGreater[] = "\x81\x84";      // ＞
constexpr const char kWideBar[] = "\x81\x62";          // ｜
constexpr const char kWideSpace[] = "\x81\x40";        // full-width space
constexpr const char kKanji[] = "\x8A\xBF";            // 漢

inline void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Points the tests' engines, through `SetPath`, at a fresh file holding
// `bytes` while it lives.
template <void (*SetPath)(const char*)>
class EngineFile {
public:
    EngineFile(const std::string& bytes, const char* name) : Path(TempFile(name)) {
        WriteFile(Path, bytes);
        SetPath(Path.c_str());
    }
    ~EngineFile() {
        SetPath(nullptr);
        std::remove(Path.c_str());
    }
    EngineFile(const EngineFile&) = delete;
    EngineFile& operator=(const EngineFile&) = delete;
    std::string Path;
};

// A keyword file, and its table as an engine loads it.
struct KeywordFile : EngineFile<SetTestKeywordPath> {
    explicit KeywordFile(const std::string& bytes, const char* name = "qv_keywords.kwd")
        : EngineFile(bytes, name) {}
    ~KeywordFile() { Loaded.Release(); }
    // The file's table, loaded at the first call.
    KeywordTable& Table() {
        if (!Loaded.IsLoaded) Loaded.Load(Path.c_str());
        return Loaded;
    }
    KeywordTable Loaded{};
};

// An abbreviation file; without one the built-in list serves (no such file
// lies beside the test program).
struct AbbreviationFile : EngineFile<SetTestAbbreviationPath> {
    explicit AbbreviationFile(const std::string& bytes, const char* name = "qv_list.abr")
        : EngineFile(bytes, name) {}
};

// `text` converted by the general steps (ReferencePass.h), which the
// engine's pass must equal.
inline std::string ConvertByReference(const std::string& text, const ToolOptions& options,
                                      const char* iniPath = nullptr) {
    Converted c = Convert(text, options, iniPath, reference::ConvertTextBlock);
    EXPECT_TRUE(c.Ok);
    return c.Text;
}

// One character of a Shift_JIS string: its bytes and, for an ASCII or
// full-width Latin letter, the letter in lower case (0 for anything else).
struct Piece {
    std::string Bytes;
    char Letter;
    bool Wide;
};

inline std::vector<Piece> Split(const std::string& s) {
    std::vector<Piece> out;
    for (size_t i = 0; i < s.size();) {
        const CharClass c = ClassifyChar(s.c_str() + i);
        const size_t width = CharWidth(c);
        Piece p{s.substr(i, width), 0, width == 2};
        const auto t = static_cast<unsigned char>(width == 2 ? s[i + 1] : s[i]);
        if (c == CharClass::Upper || c == CharClass::Lower) p.Letter = static_cast<char>(t | 0x20);
        if (c == CharClass::WideUpper) p.Letter = static_cast<char>('a' + (t - 0x60));
        if (c == CharClass::WideLower) p.Letter = static_cast<char>('a' + (t - 0x81));
        out.push_back(p);
        i += width;
    }
    return out;
}

inline std::string Spell(char lower, bool upper, bool wide) {
    const std::string narrow(1, upper ? static_cast<char>(lower - 32) : lower);
    return wide ? Wide(narrow) : narrow;
}

// `s` with the case of every letter drawn at random and its width kept
// (pWide < 0) or made full-width with probability pWide, and so its digits
// and spaces.
inline std::string Disguise(std::mt19937& rng, const std::string& s, double pWide) {
    std::bernoulli_distribution wide(pWide < 0 ? 0 : pWide);
    std::string out;
    for (const Piece& p : Split(s)) {
        if (!p.Letter) {
            // Digits and spaces compare equal to their full-width forms too.
            const bool widens = pWide >= 0 && (p.Bytes == " " || (p.Bytes[0] >= '0' && p.Bytes[0] <= '9'));
            out += widens && wide(rng) ? Wide(p.Bytes) : p.Bytes;
            continue;
        }
        out += Spell(p.Letter, (rng() & 1) != 0, pWide < 0 ? p.Wide : wide(rng));
    }
    return out;
}

// One row of a conversion table: the input, the switches, what comes out.
struct Case {
    std::string Input;
    const char* Switches;
    std::string Expected;
};

// Converts every row and checks its result, each failure traced to its row.
inline void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Switches + std::string(" | ") + c.Input);
        EXPECT_EQ(Convert(c.Input, c.Switches), c.Expected);
    }
}

}  // namespace convert_test
