// The link's decisions (read, check, write, read-back, undo, the box that
// follows) against a host in memory with fault switches: each row runs the
// driver's steps over a fresh FakeHost and checks the exit code, the box,
// the host's final text byte for byte and its undo depth. The same faults
// run under Wine in tests/e2e (test_exchange_faults.py, knob_table.py,
// test_host_answers.py); here they take milliseconds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/HostLink.h"
#include "platform/Platform.h"
#include "platform/ShiftJis.h"
#include "tests/host/FakeHost.h"

namespace {

constexpr uint32_t v0_72_0_5 = 0x00480005;
constexpr uint32_t v0_72_0_6 = 0x00480006;
constexpr uint32_t v0_73_0_1 = 0x00490001;

enum Box { kNoBox, kReadFailed, kWriteFailed, kNotRestored };
const char* BoxName(Box box) {
    switch (box) {
    case kNoBox: return "none";
    case kReadFailed: return "read failed";
    case kWriteFailed: return "write failed";
    case kNotRestored: return "not restored";
    }
    return "?";
}

std::string Upper(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i + 1 < out.size() && IsDoubleBytePair(out.data() + i)) {
            ++i;
            continue;
        }
        if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    }
    return out;
}

// /M:L with a keyword file that holds ＩＢＭ: "ibm" grows by three bytes.
const std::string kWideIbm = "\x82\x68\x82\x61\x82\x6C";
std::string LowerWithKeyword(const std::string& text) {
    std::string out;
    for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    size_t at = out.find("ibm");
    if (at != std::string::npos) out.replace(at, 3, kWideIbm);
    return out;
}

// An edit of the user's while the preview is open (HostRun's "change" and
// "type").
enum UserEdit { kNoEdit, kChangeFirstByte, kTypeOverSelection };

struct ToolRun {
    std::string (*Convert)(const std::string&) = Upper;
    bool Preview = false;
    UserEdit Edit = kNoEdit;
};

struct Outcome {
    int Exit = -1;
    Box Shown = kNoBox;
    bool BoxOwned = false;
    std::string Text;
    uint32_t Undo = 0;
    bool Wrote = false;   // an EM_REPLACESEL or HM_SETTEXTMAP was sent
};

// The driver's steps (app/ToolMain.cpp) over the fake host.
Outcome RunTool(FakeHost& host, const ToolRun& run) {
    HostLink link{};
    link.Heap = PlatformCreateHeap();
    link.HostWindow = &host;
    link.EditorPane = &host;
    link.HostVersion = host.Version;
    link.Port = host.Port();
    Outcome out;
    uint8_t selection = 0;
    char* text = link.ReadSource(selection);
    if (!text) {
        out.Shown = link.PaneChanged ? kNotRestored : kReadFailed;
    } else {
        std::string converted = run.Convert(text);
        if (run.Edit == kChangeFirstByte && !host.Text.empty()) {
            uint32_t anchor = host.Anchor, caret = host.Caret;
            host.Anchor = 0;
            host.Caret = 1;
            host.DoEdit(0, 1, "#");
            host.Anchor = anchor;
            host.Caret = caret;
        } else if (run.Edit == kTypeOverSelection) {
            host.DoEdit(host.SelStart(), host.SelEnd() - host.SelStart(), "Z");
        }
        link.SourceShown = run.Preview ? 1 : 0;
        WriteResult written = selection ? link.ReplaceSelectedText(converted.c_str())
                                        : link.ReplaceWholeText(converted.c_str());
        if (written == kWriteDone && !selection) link.SetCaret(0);
        if (written == kWriteDone)
            out.Exit = 0;
        else
            out.Shown = written == kWriteUndone ? kWriteFailed : kNotRestored;
    }
    out.BoxOwned = link.HostWindow != nullptr;
    out.Text = host.Text;
    out.Undo = static_cast<uint32_t>(host.Undo.size());
    out.Wrote = host.Count(kPaneReplaceSel) + host.Count(kHostSetTextMap) > 0;
    PlatformDestroyHeap(link.Heap);   // what HostLink::Release does, without the windows
    return out;
}

struct Row {
    const char* Name;
    std::string Text;
    uint32_t SelStart, SelLength;
    void (*Faults)(FakeHost&);
    ToolRun How;
    int Exit;
    Box Shown;
    std::string Final;
    int Undo;   // -1: not checked
};

FakeHost MakeHost(const Row& row) {
    FakeHost host;
    host.Text = row.Text;
    host.Anchor = row.SelStart;
    host.Caret = row.SelStart + row.SelLength;
    if (row.Faults) row.Faults(host);
    return host;
}

// One row over `host`, which holds the row's text and faults.
void CheckRow(const Row& row, FakeHost& host) {
    {
        SCOPED_TRACE(row.Name);
        Outcome out = RunTool(host, row.How);
        EXPECT_EQ(out.Exit, row.Exit);
        EXPECT_STREQ(BoxName(out.Shown), BoxName(row.Shown));
        EXPECT_TRUE(out.Text == row.Final) << "final text: " << out.Text.substr(0, 80);
        if (row.Undo >= 0) {
            EXPECT_EQ(out.Undo, static_cast<uint32_t>(row.Undo));
        }
        // A host that stopped answering owns no box (showing it would wait
        // for the host); every other box is owned by the host's window.
        if (out.Shown != kNoBox) {
            EXPECT_EQ(out.BoxOwned, !host.Hung || host.HangMs <= kAnswerLimitMs);
        }
        if (row.Shown == kReadFailed) {
            EXPECT_FALSE(out.Wrote) << "a failed read wrote";
        }
    }
}

void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        FakeHost host = MakeHost(row);
        CheckRow(row, host);
    }
}

const std::string kText = "hello world, this is the test.";
std::string Pieces() {
    std::string s;
    for (int i = 0; i < 250; ++i) s += i % 10 == 0 ? ' ' : static_cast<char>('a' + i % 26);
    return s;
}
// "hello 日本語のテキスト world テスト mail ｔｅｓｔ あいう tea\r\n" × 60 in Shift_JIS.
std::string Mixed(int lines) {
    const std::string line =
        "hello \x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67 world "
        "\x83\x65\x83\x58\x83\x67 mail \x82\x94\x82\x85\x82\x93\x82\x94 \x82\xa0\x82\xa2\x82\xa4 "
        "tea\r\n";
    std::string s;
    for (int i = 0; i < lines; ++i) s += line;
    return s;
}

void Pane(FakeHost& h, uint32_t version, uint32_t piece = ~0u) {
    h.Version = version;
    h.GetPiece = piece;
    h.PutPiece = piece;
}

// The rows of the end-to-end exchange faults, as they run under Wine.
TEST(ExchangeTable, HostFaults) {
    const std::string p = Pieces();
    const std::string split = "ab\x8c\xea cd";
    const std::string mixed = Mixed(60);
    ToolRun preview;
    preview.Preview = true;
    ToolRun change = preview;
    change.Edit = kChangeFirstByte;
    ToolRun type = preview;
    type.Edit = kTypeOverSelection;
    ToolRun keyword;
    keyword.Convert = LowerWithKeyword;
    std::vector<Row> rows = {
        {"section longer, whole", kText, 0, 0, [](FakeHost& h) { h.LongMap = 4; }, {}, 0, kNoBox,
         Upper(kText + "xxxx"), 2},
        {"section longer, selection", kText, 6, 5, [](FakeHost& h) { h.LongMap = 3; }, {}, 0,
         kNoBox,
         kText.substr(0, 6) + "WORLDXXX" + kText.substr(11), 2},
        // "Selected" while the pane's selection is empty: the two answers
        // disagree, and nothing is read.
        {"selected over empty selection", kText, 6, 0,
         [](FakeHost& h) { h.ForceSelState = true; h.SelState = 1; h.LongMap = 3; }, {}, -1,
         kReadFailed, kText, 0},
        {"selection state 2 over empty selection", "ABC DEF", 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6); h.ForceSelState = true; h.SelState = 2; }, {}, -1,
         kReadFailed, "ABC DEF", 0},
        {"selection state 2 over a selection", "abc def", 4, 3,
         [](FakeHost& h) { Pane(h, v0_72_0_6); h.ForceSelState = true; h.SelState = 2; }, {}, 0,
         kNoBox, "abc DEF", 1},
        {"length low, section", kText, 0, 0, [](FakeHost& h) { h.UnderReport = 5; }, {}, -1,
         kReadFailed, kText, 0},
        {"length low, pane", kText, 0, 0, [](FakeHost& h) { Pane(h,
         v0_72_0_6); h.UnderReport = 5; },
         {}, -1, kReadFailed, kText, 0},
        {"length 0, pane", kText, 0, 0, [](FakeHost& h) { Pane(h,
         v0_72_0_6); h.UnderReport = 1000; },
         {}, -1, kReadFailed, kText, 0},
        {"length low, pieces", p, 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 100); h.UnderReport = 50; }, {}, -1, kReadFailed, p,
             0},
        {"length low, pieces, selection", p, 10, 20,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 100); h.UnderReport = 50; }, {}, -1, kReadFailed, p,
             0},
        {"clear ignored", p, 0, 0, [](FakeHost& h) { Pane(h, v0_72_0_6,
         100); h.IgnoreClear = true; },
         {}, -1, kReadFailed, p, 0},
        {"undo refused, read", p, 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 100); h.RefuseUndo = true; }, {}, 0, kNoBox,
             Upper(p), -1},
        {"undo refused, read, selection", p, 10, 20,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 100); h.RefuseUndo = true; }, {}, 0, kNoBox,
         p.substr(0, 10) + Upper(p.substr(10, 20)) + p.substr(30), -1},
        {"undo refused, read, put back in part", p, 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 100); h.RefuseUndo = true; h.TakeLimit = 200; }, {},
             -1,
         kNotRestored, p.substr(0, 200), -1},
        {"write in part, section", kText, 0, 0, [](FakeHost& h) { h.TakeLimit = 10; }, {}, -1,
         kWriteFailed, kText, 0},
        {"write in part, section, selection", kText, 6, 5, [](FakeHost& h) { h.TakeLimit = 27; },
         {},
         -1, kWriteFailed, kText, -1},
        {"write in part, pieces", p, 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 100); h.TakeLimit = 150; }, {}, -1, kWriteFailed, p,
             0},
        {"write in part, pieces, selection", p, 5, 240,
         [](FakeHost& h) { Pane(h, v0_72_0_5, 100); h.TakeLimit = 200; }, {}, -1, kWriteFailed, p,
             -1},
        {"keyword grows past the limit", "I use ibm pcs.", 0, 0,
         [](FakeHost& h) { h.TakeLimit = 14; },
         keyword, -1, kWriteFailed, "I use ibm pcs.", -1},
        {"keyword grows, no limit", "I use IBM PCS.", 0, 0, nullptr, keyword, 0, kNoBox,
         "i use " + kWideIbm + " pcs.", 1},
        {"write in part, undo refused", kText, 0, 0,
         [](FakeHost& h) { h.TakeLimit = 10; h.RefuseUndo = true; }, {}, -1, kNotRestored,
         Upper(kText.substr(0, 10)), -1},
        {"write in part, pieces, undo refused", p, 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6); h.TakeLimit = 100; h.RefuseUndo = true; }, {}, -1,
         kNotRestored, Upper(p.substr(0, 100)), -1},
        {"selection moves during the read", kText, 6, 5,
         [](FakeHost& h) { h.RefuseSelectionMap = true; h.LongMap = 3; }, {}, -1, kReadFailed,
         kText + "xxx", 1},
        {"pieces end inside a character", split, 0, 0, [](FakeHost& h) { Pane(h, v0_72_0_6, 3); },
         {},
         0, kNoBox, "AB\x8c\xea CD", 3},
        {"mixed text, pieces of 37", mixed, 0, 0, [](FakeHost& h) { Pane(h, v0_72_0_6, 37); }, {},
         0,
         kNoBox, Upper(mixed), -1},
        {"mixed text, pieces of 256, selection", mixed, 6, 2480,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 256); }, {}, 0, kNoBox,
         mixed.substr(0, 6) + Upper(mixed.substr(6, 2480)) + mixed.substr(2486), -1},
        {"write ignored, section", kText, 0, 0, [](FakeHost& h) { h.WriteIgnored = true; }, {}, -1,
         kWriteFailed, kText, 0},
        {"write ignored, pieces, selection", kText, 6, 5,
         [](FakeHost& h) { Pane(h, v0_72_0_6); h.WriteIgnored = true; }, {}, -1, kWriteFailed,
             kText, 0},
        {"write leaves no undo step", kText, 0, 0, [](FakeHost& h) { h.WriteNoUndo = true; }, {}, 0,
         kNoBox, Upper(kText), 0},
        {"preview, text changed, same length", kText, 0, 0, nullptr, change, -1, kWriteFailed,
         "#" + kText.substr(1), 1},
        {"preview, selection typed over, pieces", kText, 6, 5, [](FakeHost& h) { Pane(h,
         v0_72_0_6); },
         type, -1, kWriteFailed, kText.substr(0, 6) + "Z" + kText.substr(11), -1},
        {"preview, nothing changed", kText, 6, 5, nullptr, preview, 0, kNoBox,
         kText.substr(0, 6) + "WORLD" + kText.substr(11), 1},
        {"undo refused, read, text changed in the preview", p, 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6, 100); h.RefuseUndo = true; }, change, -1,
             kNotRestored,
         "#" + p.substr(1), -1},
        {"host hangs in the read, pieces", kText, 0, 0,
         [](FakeHost& h) { Pane(h, v0_72_0_6); h.HangOn = kPaneGetText; }, {}, -1, kReadFailed,
             kText, 0},
        {"host hangs in the read, section", kText, 0, 0,
         [](FakeHost& h) { h.HangOn = kHostGetTextMap; },
         {}, -1, kReadFailed, kText, 0},
        {"host hangs in the check before the write", kText, 0, 0,
         [](FakeHost& h) { h.HangOn = kHostGetTextMap; h.HangAt = 2; }, preview, -1, kWriteFailed,
             kText,
         0},
        {"host hangs in the write", kText, 0, 0, [](FakeHost& h) { h.HangOn = kHostSetTextMap; },
         {}, -1,
         kNotRestored, kText, 0},
        {"host hangs in the read-back", kText, 0, 0,
         [](FakeHost& h) { h.HangOn = kHostGetTextMap; h.HangAt = 2; }, {}, -1, kNotRestored,
         Upper(kText), 1},
        {"section name taken by another process", kText, 0, 0,
         [](FakeHost& h) { h.SectionNameTaken = true; }, {}, 0, kNoBox, Upper(kText), 1},
        {"empty pane", "", 0, 0, [](FakeHost& h) { Pane(h, v0_72_0_6); }, {}, 0, kNoBox, "", 0},
        // A pane that answers EM_GETSEL without writing the positions: no
        // empty selection at 0 may be read from that (the whole text would
        // be converted in place of the selection).
        {"EM_GETSEL unanswered in its positions, selection", kText, 6, 5,
         [](FakeHost& h) { Pane(h, v0_72_0_5); h.GetSelUnwritten = true; }, {}, -1, kReadFailed,
             kText,
         0},
        // The pane alone stops working (answers 0) while the main window
        // still answers: a text that measured n bytes for the section is
        // not an empty text when the section is refused.
        {"pane answers 0 after the section was refused", kText, 0, 0,
         [](FakeHost& h) {
             h.RefuseAllMaps = true;
             h.HangOn = kPaneGetTextLength;
             h.HangAt = 2;
             h.HangMs = 1000;
             h.PaneOnly = true;
         },
         {}, -1, kReadFailed, kText, 0},
        {"pane answers 0 to WM_GETTEXT, main window alive", kText, 0, 0,
         [](FakeHost& h) {
             Pane(h, v0_72_0_6);
             h.HangOn = kPaneGetText;
             h.HangMs = 1000;
             h.PaneOnly = true;
         },
         {}, -1, kReadFailed, kText, 0},
    };
    CheckRows(rows);
}

// The knob pairs of tests/e2e/knob_table.py, every pair with every text
// shape and run: each ends converted (exit 0, the host holds exactly the
// converted text, or with the host's own growth the conversion of what it
// then held), refused (exit -1, the read or write box, the text as the tool
// found it) or not restored (exit -1 with that box); anything else is wrong.
TEST(ExchangeTable, KnobPairs) {
    struct Knob {
        const char* Name;
        void (*Set)(FakeHost&);
        bool Version;
    };
    const Knob knobs[] = {
        {"piece 3", [](FakeHost& h) { Pane(h, v0_72_0_6, 3); }, true},
        {"piece 37", [](FakeHost& h) { Pane(h, v0_72_0_6, 37); }, true},
        {"0.72.0.5", [](FakeHost& h) { h.Version = v0_72_0_5; }, true},
        {"refuse sel", [](FakeHost& h) { h.RefuseSelectionMap = true; }, false},
        {"refuse all", [](FakeHost& h) { h.RefuseAllMaps = true; }, false},
        {"long-map 3", [](FakeHost& h) { h.LongMap = 3; }, false},
        {"under-report 5", [](FakeHost& h) { h.UnderReport = 5; }, false},
        {"take-limit 20", [](FakeHost& h) { h.TakeLimit = 20; }, false},
        {"refuse-undo", [](FakeHost& h) { h.RefuseUndo = true; }, false},
        {"write-ignored", [](FakeHost& h) { h.WriteIgnored = true; }, false},
    };
    struct Shape {
        const char* Name;
        std::string Text;
        uint32_t SelStart, SelLength;
    };
    const Shape shapes[] = {
        {"plain", kText, 0, 0},          {"plain sel", kText, 6, 5},
        {"mixed", Mixed(8), 0, 0},       {"mixed sel", Mixed(8), 6, 38},
        {"empty", "", 0, 0},             {"one-piece", "hi yo", 0, 0},
    };
    ToolRun preview;
    preview.Preview = true;
    ToolRun change = preview;
    change.Edit = kChangeFirstByte;
    const ToolRun runs[] = {ToolRun{}, preview, change};
    const char* runNames[] = {"/M:U", "/P ok", "/P edit"};
    uint32_t combinations = 0;
    for (size_t a = 0; a < sizeof knobs / sizeof knobs[0]; ++a) {
        for (size_t b = a + 1; b < sizeof knobs / sizeof knobs[0]; ++b) {
            if (knobs[a].Version && knobs[b].Version) continue;
            for (const Shape& shape : shapes) {
                for (size_t r = 0; r < 3; ++r) {
                    std::string name = std::string(knobs[a].Name) + " + " + knobs[b].Name + " | " +
                                       runNames[r] + " | " + shape.Name;
                    SCOPED_TRACE(name);
                    FakeHost host;
                    host.Text = shape.Text;
                    host.Anchor = shape.SelStart;
                    host.Caret = shape.SelStart + shape.SelLength;
                    knobs[a].Set(host);
                    knobs[b].Set(host);
                    bool grown = host.LongMap > 0;
                    bool edited = runs[r].Edit != kNoEdit;
                    std::string expected = Upper(shape.Text);
                    if (shape.SelLength > 0) {
                        expected = shape.Text;
                        expected.replace(shape.SelStart, shape.SelLength,
                                         Upper(shape.Text.substr(shape.SelStart, shape.SelLength)));
                    }
                    // The user's edit of the first byte changes what was read, unless
                    // nothing was there or the selection starts after it.
                    std::string found = shape.Text;   // what the tool finds at the write
                    if (edited && !found.empty()) found[0] = '#';
                    if (edited && (shape.Text.empty() || shape.SelLength > 0)) {
                        edited = false;
                        if (!shape.Text.empty()) expected[0] = '#';
                    }
                    Outcome out = RunTool(host, runs[r]);
                    ++combinations;
                    bool converted = out.Exit == 0 && out.Shown == kNoBox && !edited &&
                                     (out.Text == expected || grown);
                    bool refused = out.Exit == -1 &&
                                   (out.Shown == kReadFailed || out.Shown == kWriteFailed) &&
                                   (out.Text == shape.Text || out.Text == found || grown);
                    bool notRestored = out.Exit == -1 && out.Shown == kNotRestored;
                    EXPECT_TRUE(converted || refused || notRestored)
                        << "exit " << out.Exit << ", box " << BoxName(out.Shown) << ", text "
                        << out.Text.substr(0, 60);
                    if (out.Shown == kReadFailed) {
                        EXPECT_FALSE(out.Wrote);
                    }
                    // Knobs that take nothing away from a whole, honest
                    // exchange convert.
                    bool harmless = std::string(knobs[a].Name).find("piece") == 0 ||
                                    std::string(knobs[a].Name) == "0.72.0.5" ||
                                    std::string(knobs[a].Name) == "refuse sel" ||
                                    std::string(knobs[a].Name) == "refuse all";
                    bool harmlessToo = std::string(knobs[b].Name) == "refuse sel" ||
                                       std::string(knobs[b].Name) == "refuse all" ||
                                       std::string(knobs[b].Name) == "refuse-undo";
                    if (harmless && harmlessToo && !edited) {
                        EXPECT_TRUE(converted);
                    }
                }
            }
        }
    }
    EXPECT_EQ(combinations, 42u * 6u * 3u);   // 45 pairs, less the three of two versions
}

// A host that stops working but still answers, after a wait within the
// limit: from the message named on, every answer is 0. Each row reads a
// text that is there; the read fails and nothing is written. The rows of
// test_host_answers.py under Wine, where a pane hands back EM_GETSEL's
// positions as 0 when it wrote none.
TEST(ExchangeTable, ZeroAnswers) {
    struct ZeroRow {
        const char* Name;
        uint32_t Version;
        PaneMessage Message;
        uint32_t At;
        uint32_t SelStart, SelLength;
        uint32_t Piece;
        bool RefuseAll;
        bool RefuseSelection;
        Box Shown;   // a read in pieces cut by the host cannot be put back
    };
    const uint32_t n = static_cast<uint32_t>(kText.size());
    const ZeroRow zero[] = {
        {"HM_GETTEXTMAP, whole", v0_73_0_1, kHostGetTextMap, 1, 0, 0, ~0u, false, false,
         kReadFailed},
        {"HM_GETTEXTMAP, whole, caret inside", v0_73_0_1, kHostGetTextMap, 1, 5, 0, ~0u, false,
         false, kReadFailed},
        {"HM_GETTEXTMAP, selection", v0_73_0_1, kHostGetTextMap, 1, 6, 5, ~0u, false, false,
         kReadFailed},
        {"HM_GETTEXTMAP, selection refused, the whole-text read", v0_73_0_1, kHostGetTextMap, 2, 6,
         5,
         ~0u, false, true, kReadFailed},
        {"WM_GETTEXT, whole", v0_72_0_6, kPaneGetText, 1, 0, 0, ~0u, false, false, kReadFailed},
        {"WM_GETTEXT, selection", v0_72_0_6, kPaneGetText, 1, 6, 5, ~0u, false, false, kReadFailed},
        {"WM_GETTEXT, second piece", v0_72_0_5, kPaneGetText, 2, n, 0, 10, false, false,
         kNotRestored},
        {"WM_GETTEXT, section refused", v0_73_0_1, kPaneGetText, 1, 0, 0, ~0u, true, false,
         kReadFailed},
        {"EM_GETSEL, selection, 0.72.0.6", v0_72_0_6, kPaneGetSel, 1, 6, 5, ~0u, false, false,
         kReadFailed},
        {"EM_GETSEL, selection, 0.73.0.1", v0_73_0_1, kPaneGetSel, 1, 6, 5, ~0u, false, false,
         kReadFailed},
        {"EM_GETSEL, whole, 0.72.0.6", v0_72_0_6, kPaneGetSel, 1, 5, 0, ~0u, false, false,
         kReadFailed},
        {"EM_GETSEL, selection, 0.72.0.5, second", v0_72_0_5, kPaneGetSel, 2, 6, 5, ~0u, false,
         false, kReadFailed},
        {"WM_GETTEXTLENGTH, whole, 0.72.0.5", v0_72_0_5, kPaneGetTextLength, 1, n, 0, ~0u, false,
         false, kReadFailed},
        {"WM_GETTEXTLENGTH, whole, 0.72.0.6", v0_72_0_6, kPaneGetTextLength, 1, 0, 0, ~0u, false,
         false, kReadFailed},
        {"WM_GETTEXTLENGTH, whole, 0.73.0.1", v0_73_0_1, kPaneGetTextLength, 1, 0, 0, ~0u, false,
         false, kReadFailed},
        {"WM_GETTEXTLENGTH, selection, 0.73.0.1", v0_73_0_1, kPaneGetTextLength, 1, 6, 5, ~0u,
         true, false, kReadFailed},
    };
    for (bool asWine : {true, false}) {
        SCOPED_TRACE(asWine ? "positions handed back as 0" : "positions left unwritten");
        for (const ZeroRow& z : zero) {
            // The cut read keeps its first deletion: the host undoes nothing.
            bool cut = z.Shown == kNotRestored;
            Row row{z.Name, kText, z.SelStart, z.SelLength, nullptr, {}, -1, z.Shown,
                    cut ? kText.substr(z.Piece) : kText, cut ? 1 : 0};
            FakeHost host = MakeHost(row);
            Pane(host, z.Version, z.Piece);
            host.RefuseAllMaps = z.RefuseAll;
            host.RefuseSelectionMap = z.RefuseSelection;
            host.HangOn = z.Message;
            host.HangAt = z.At;
            host.HangMs = 1000;
            host.UnwrittenAsZero = asWine;
            CheckRow(row, host);
        }
    }
}

// What the limit means: a host that answers within it is waited for, one
// that does not is given up (and owns no box).
TEST(ExchangeTable, AnswerLimit) {
    std::vector<Row> rows = {
        {"every answer takes 4.9 s", kText, 6, 5,
         [](FakeHost& h) { Pane(h, v0_72_0_6); h.AnswerMs = 4900; }, {}, 0, kNoBox,
         kText.substr(0, 6) + "WORLD" + kText.substr(11), 1},
        {"every answer takes 4.9 s, section", kText, 0, 0, [](FakeHost& h) { h.AnswerMs = 4900; },
         {},
         0, kNoBox, Upper(kText), 1},
        {"one answer takes 5.1 s", kText, 0, 0,
         [](FakeHost& h) { h.HangOn = kPaneGetTextLength; h.HangMs = 5100; }, {}, -1, kReadFailed,
         kText, 0},
    };
    CheckRows(rows);
    FakeHost host;
    host.Text = kText;
    host.HangOn = kHostGetTextMap;
    RunTool(host, ToolRun{});
    // One message waited for up to the limit, and nothing sent after it.
    EXPECT_EQ(host.ClockMs, kAnswerLimitMs);
    EXPECT_EQ(host.Messages.back(), kHostGetTextMap);
}

// Long texts on the edit-control route: Wine carries a message's text on
// the receiving thread's stack, and the stand-in editor dies from an
// EM_REPLACESEL of more than 1,043,840 characters. The tool offers at most
// 256 KiB per message, so a text up to that goes in one message (one undo
// step) and a longer one in pieces, one step each.
TEST(ExchangeTable, LongTexts) {
    struct Long {
        const char* Name;
        uint32_t Version;
        bool RefuseAll;
        uint32_t Size;
        uint32_t Steps;
    };
    const Long rows[] = {
        {"1,043,840, 0.72.0.6", v0_72_0_6, false, 1043840, 4},
        {"1,043,844, 0.72.0.6", v0_72_0_6, false, 1043844, 4},
        {"1,043,844, 0.72.0.5", v0_72_0_5, false, 1043844, 4},
        {"1,043,844, section refused", v0_73_0_1, true, 1043844, 4},
        {"2 MB, 0.72.0.5", v0_72_0_5, false, 2u << 20, 8},
        {"16 MB, 0.72.0.6", v0_72_0_6, false, 16u << 20, 64},
        {"16 MB, section", v0_73_0_1, false, 16u << 20, 1},
        {"256 KiB, 0.72.0.6: one message", v0_72_0_6, false, 256u << 10, 1},
        {"256 KiB + 1, 0.72.0.6", v0_72_0_6, false, (256u << 10) + 1, 2},
    };
    for (const Long& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string text;
        text.reserve(row.Size);
        for (uint32_t i = 0; text.size() < row.Size; ++i) text += (i % 7 == 6) ? ' ' : 'a';
        FakeHost host;
        host.Text = text;
        host.Version = row.Version;
        host.RefuseAllMaps = row.RefuseAll;
        host.LongestReplace = 1043840;
        Outcome out = RunTool(host, ToolRun{});
        EXPECT_FALSE(host.Died);
        EXPECT_EQ(out.Exit, 0);
        EXPECT_STREQ(BoxName(out.Shown), "none");
        EXPECT_TRUE(out.Text == Upper(text));
        EXPECT_EQ(out.Undo, row.Steps);
        EXPECT_LE(host.LongestOffered, 256u << 10);
    }
}

}  // namespace
