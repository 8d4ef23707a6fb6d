#include "app/CaseTool.h"
#include "app/ParseSwitches.h"
#include "app/Texts.h"
#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The report the parser shows for argument `index`.
std::string Report(int index, const std::string& argument) {
    char buffer[kFormatLimit];
    PlatformFormat(buffer, kTextBadArgument, index, argument.c_str());
    return buffer;
}

struct Parsed {
    ToolOptions Options;
    std::vector<TestHooks::BoxRecord> Boxes;
    std::vector<int32_t> Indexes;   // the free parser's reports
    std::vector<int32_t> Offsets;   // the byte of each report, -1 for a whole argument
};

void AddReport(void* parsed, int32_t index, int32_t at) {
    static_cast<Parsed*>(parsed)->Indexes.push_back(index);
    static_cast<Parsed*>(parsed)->Offsets.push_back(at);
}

// The line through the tool's parse (its boxes) and through the free parser
// (its reports): the same options, and box k is report k's text.
Parsed Parse(const std::string& line) {
    TestHooks::Reset();
    static CaseTool tool;   // 4 KB of message buffer: not on the test's stack
    std::memset(&tool, 0, sizeof tool);
    tool.Link.HostWindow = reinterpret_cast<WindowHandle>(0x1234);
    tool.Args.SplitLine(line.c_str());
    tool.ParseSwitches();
    Parsed result{tool.Options, TestHooks::Boxes(), {}, {}};

    ToolOptions options{};
    const int32_t count = ParseSwitches(tool.Args, options, AddReport, &result);
    EXPECT_EQ(count, static_cast<int32_t>(result.Indexes.size()));
    EXPECT_EQ(std::memcmp(&options, &result.Options, sizeof options), 0);
    EXPECT_EQ(result.Indexes.size(), result.Boxes.size());
    for (size_t k = 0; k < result.Indexes.size() && k < result.Boxes.size(); ++k) {
        const int32_t index = result.Indexes[k];
        EXPECT_TRUE(index >= 1 && index < tool.Args.Count) << index;
        if (index >= 1 && index < tool.Args.Count) {
            EXPECT_EQ(result.Boxes[k].Text, Report(index, tool.Args.Items[index]));
        }
    }
    tool.Args.Free();
    TestHooks::Reset();
    return result;
}

// The flags in their fixed order as a string of digits, ShowDialog first:
// "D IZWXULKEF".
std::string Flags(const ToolOptions& o) {
    std::string s(1, static_cast<char>('0' + o.ShowDialog));
    s += ' ';
    for (int i = 0; i < kStoredOptionCount; ++i)
        s += static_cast<char>('0' + o.*kOptionRows[i].Member);
    if (o.HeadlineStyle) s += " H";
    if (o.Abbreviations) s += " A";
    if (o.EnglishSentences) s += " N";
    if (o.AsWritten) s += " R";
    return s;
}

struct SwitchCase {
    const char* Arguments;   // behind the program path
    EditMode Mode;
    const char* Flags;       // as Flags() writes them
    int Reports;
    int ReportedIndex;       // of every report; 0 when there is none
};

TEST(ParseSwitches, Table) {
    const SwitchCase cases[] = {
        {"", WordCaps, "1 000000000", 0, 0},
        {"\"\" \"\"", WordCaps, "1 000000000", 0, 0},
        {"/M:S /IZ", SentenceCaps, "0 110000000", 0, 0},
        {"/m:l", Lower, "0 000000000", 0, 0},
        {"/M:CU", Upper, "0 000000000", 0, 0},
        {"/M:u/M:s", SentenceCaps, "0 000000000", 0, 0},
        {"/M:Cx", WordCaps, "1 000000000", 1, 1},
        {"/M:", WordCaps, "0 000000000", 0, 0},
        {"/M", WordCaps, "1 000000000", 1, 1},
        {"/Q:x", WordCaps, "1 000000000", 1, 1},
        {"/ABC", WordCaps, "1 000000000 A", 2, 1},    // A is an option letter, B and C are not
        {"/QBC", WordCaps, "1 000000000", 3, 1},
        {"-D", WordCaps, "1 000000000", 1, 1},
        {"D", WordCaps, "1 000000000", 1, 1},
        {"/", WordCaps, "1 000000000", 1, 1},
        {"/D/d", WordCaps, "0 000000000", 0, 0},
        {"/d/Q", WordCaps, "1 000000000", 1, 2},
        {"/dQ", WordCaps, "1 000000000", 1, 1},
        {"/IiI", WordCaps, "0 100000000", 0, 0},
        {"/D", WordCaps, "1 000000000", 0, 0},
        {"/IZWXULKEF", WordCaps, "0 111111111", 0, 0},
        {"/IZWXULKEF/izwxulkef", WordCaps, "0 000000000", 0, 0},
        {"/M:C/Q", WordCaps, "1 000000000", 1, 2},
        {"/M:L/IZk /K", Lower, "0 110000100", 0, 0},
        {"\"\" /E", WordCaps, "0 000000010", 0, 0},
        {"/: /M:x", WordCaps, "1 000000000", 2, 0},   // indexes 1 and 2, checked below
        {"/m:SX", SentenceCaps, "1 000000000", 1, 1},
        {"/M;S", WordCaps, "1 000000000", 3, 1},     // M, ; and S are not option letters
        {"/M:T /X", Toggle, "0 000100000", 0, 0},
        {"/m:t", Toggle, "0 000000000", 0, 0},
        {"/M:TC", WordCaps, "0 000000000", 0, 0},
        {"/M:Tq", Toggle, "1 000000000", 1, 1},
        {"/T", WordCaps, "1 000000000", 1, 1},        // T is a mode, not an option letter
        {"/M:C/HI", WordCaps, "0 100000000 H", 0, 0},
        {"/Hh", WordCaps, "0 000000000", 0, 0},
        {"/hQ", WordCaps, "1 000000000", 1, 1},
        {"/M:S/AH", SentenceCaps, "0 000000000 H A", 0, 0},
        {"/Aa", WordCaps, "0 000000000", 0, 0},
        // R, command line only like H, A and N; the parser does not apply
        // that H takes R with it (the engine does, NormaliseOptions).
        {"/M:S/IEANR", SentenceCaps, "0 100000010 A N R", 0, 0},
        {"/M:C /HR", WordCaps, "0 000000000 H R", 0, 0},
        {"/M:C /H", WordCaps, "0 000000000 H", 0, 0},
        {"/Rr", WordCaps, "0 000000000", 0, 0},
        {"/rQ", WordCaps, "1 000000000", 1, 1},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.Arguments);
        Parsed p = Parse(std::string("Quorvale.exe ") + c.Arguments);
        EXPECT_EQ(p.Options.Mode, c.Mode);
        EXPECT_EQ(Flags(p.Options), c.Flags);
        ASSERT_EQ(static_cast<int>(p.Boxes.size()), c.Reports);
        for (int32_t index : p.Indexes) {
            if (c.ReportedIndex) {
                EXPECT_EQ(index, c.ReportedIndex);
            }
        }
        for (const TestHooks::BoxRecord& box : p.Boxes) {
            if (c.ReportedIndex) {
                EXPECT_EQ(box.Text.substr(0, 2), std::to_string(c.ReportedIndex) + " ");
            }
            EXPECT_EQ(box.Caption, "Quorvale");
            EXPECT_EQ(box.Style, kBoxError);
            EXPECT_EQ(box.Owner, reinterpret_cast<void*>(0x1234));
        }
    }
}

// The preview letter: off unless given, the last letter wins, beside the
// other letters and the dialog; never a report.
TEST(ParseSwitches, PreviewLetter) {
    struct Row {
        const char* Arguments;
        int Preview;
        const char* Flags;
    };
    const Row rows[] = {
        {"", 0, "1 000000000"},
        {"/M:S", 0, "0 000000000"},
        {"/P", 1, "0 000000000"},
        {"/p", 0, "0 000000000"},
        {"/Pp", 0, "0 000000000"},
        {"/pP", 1, "0 000000000"},
        {"/M:L /IPK", 1, "0 100000100"},
        {"/D /P", 1, "1 000000000"},
        {"/P /Q", 1, "1 000000000"},   // Q is still reported and brings the dialog
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Arguments);
        Parsed p = Parse(std::string("Quorvale.exe ") + r.Arguments);
        EXPECT_EQ(p.Options.Preview, r.Preview);
        EXPECT_EQ(Flags(p.Options), r.Flags);
        EXPECT_EQ(p.Boxes.size(), std::strchr(r.Arguments, 'Q') ? 1u : 0u);
    }
}

TEST(ParseSwitches, LeavesSelectionAlone) {
    ArgList args{};
    args.SplitLine("Quorvale.exe /M:U /Q");
    ToolOptions options{};
    options.Selection = 1;
    EXPECT_EQ(ParseSwitches(args, options, nullptr, nullptr), 1);   // no function to tell: counted
    EXPECT_EQ(options.Selection, 1);
    EXPECT_EQ(options.Mode, Upper);
    EXPECT_EQ(options.ShowDialog, 1);
    args.Free();
}

TEST(ParseSwitches, ReportTextNamesIndexAndWholeArgument) {
    Parsed p = Parse("Quorvale.exe /M:S /IZQ \"/j b\"");
    ASSERT_EQ(p.Boxes.size(), 4u);   // Q, then j, the space and b
    // "2 番目の引数が認識できません： '/IZQ'" in Shift_JIS.
    EXPECT_EQ(p.Boxes[0].Text,
              "2 \x94\xD4\x96\xDA\x82\xCC\x88\xF8\x90\x94\x82\xAA\x94" "F\x8E\xAF\x82\xC5\x82\xAB"
              "\x82\xDC\x82\xB9\x82\xF1\x81" "F '/IZQ'");
    EXPECT_EQ(p.Boxes[1].Text, Report(3, "/j b"));
    EXPECT_EQ(p.Boxes[2].Text, Report(3, "/j b"));
    EXPECT_EQ(p.Boxes[3].Text, Report(3, "/j b"));

    EXPECT_EQ(p.Indexes, (std::vector<int32_t>{2, 3, 3, 3}));
    EXPECT_EQ(p.Offsets, (std::vector<int32_t>{3, 1, 2, 3}));   // each byte where it stands

    Parsed two = Parse("Quorvale.exe /: /M:x");
    ASSERT_EQ(two.Boxes.size(), 2u);
    EXPECT_EQ(two.Indexes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(two.Offsets, (std::vector<int32_t>{1, 3}));       // the colon, then x

    Parsed wholes = Parse("Quorvale.exe -D /Q:x / D");   // each argument as a whole
    EXPECT_EQ(wholes.Indexes, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(wholes.Offsets, (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(two.Boxes[0].Text, Report(1, "/:"));
    EXPECT_EQ(two.Boxes[1].Text, Report(2, "/M:x"));
}

TEST(ParseSwitches, ReportIsCutAt1024Bytes) {
    std::string argument = "/" + std::string(3000, 'Q');
    Parsed p = Parse("Quorvale.exe " + argument);
    ASSERT_EQ(p.Boxes.size(), 3000u);
    const std::string& text = p.Boxes[0].Text;
    EXPECT_EQ(text.size(), kFormatLimit - 1);
    std::string expectedStart = Report(1, "");
    expectedStart.resize(expectedStart.size() - 1);   // without the closing quote
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(text.back(), 'Q');
}

}  // namespace
