#include "app/ArgList.h"
#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Splits `line` and checks the list's invariants: every item lies inside
// Data, in order, and Items[Count] is null.
std::vector<std::string> SplitItems(const std::string& line) {
    ArgList list;
    list.SplitLine(line.c_str());
    std::vector<std::string> items;
    const char* dataEnd = list.Data + 2 * line.size() + 1;
    const char* previous = list.Data;
    for (int i = 0; i < list.Count; ++i) {
        EXPECT_GE(list.Items[i], previous);
        EXPECT_LT(list.Items[i], dataEnd);
        items.emplace_back(list.Items[i]);
        previous = list.Items[i] + items.back().size() + 1;
        EXPECT_LE(previous, dataEnd);
    }
    if (list.Items) {
        EXPECT_EQ(list.Items[list.Count], nullptr);
    }
    list.Free();
    EXPECT_EQ(list.Items, nullptr);
    EXPECT_EQ(list.Data, nullptr);
    return items;
}

struct SplitCase {
    const char* Line;
    std::vector<std::string> Items;
};

TEST(ArgListSplit, WorkedExamples) {
    const SplitCase cases[] = {
        {"Quorvale.exe /M:C /IZ", {"Quorvale.exe", "/M:C", "/IZ"}},
        {"\"C:\\Program Files\\Quorvale.exe\" /M:L/IZk",
         {"C:\\Program Files\\Quorvale.exe", "/M:L", "/IZk"}},
        {"Quorvale.exe /iZ/M:u", {"Quorvale.exe", "/iZ", "/M:u"}},
        {"Quorvale.exe //M", {"Quorvale.exe", "/", "/M"}},
        {"Quorvale.exe /M:C//", {"Quorvale.exe", "/M:C", "/", "/"}},
        {"C:/tools/Quorvale.exe /D", {"C:", "/tools", "/Quorvale.exe", "/D"}},
        {"Quorvale.exe \"x/y\"", {"Quorvale.exe", "x", "/y"}},
        {"Quorvale.exe \"a b/c d\"", {"Quorvale.exe", "a b", "/c d"}},
        {"Quorvale.exe /D", {"Quorvale.exe", "/D"}},
        {"Quorvale.exe /D   ", {"Quorvale.exe", "/D"}},
        {"Quorvale.exe \"\"", {"Quorvale.exe", ""}},
        {"Quorvale.exe \"\"    ", {"Quorvale.exe", ""}},
        {"Quorvale.exe a\"\"/x", {"Quorvale.exe", "a", "/x"}},
        {"Quorvale.exe a\\\\b", {"Quorvale.exe", "a\\\\b"}},
        {"Quorvale.exe \"a\\\\b\"", {"Quorvale.exe", "a\\b"}},
        {"Quorvale.exe \"a\\b\"", {"Quorvale.exe", "a\\b"}},
        {"Quorvale.exe \"a\\", {"Quorvale.exe", "a\\"}},
        {"Quorvale.exe  \t/D", {"Quorvale.exe", "/D"}},
        {"", {}},
        {"   \t  ", {}},
        // The escaped quotes: \" inside quotes gives a quote that does not close.
        {"Quorvale.exe \"a\\\"b\" c", {"Quorvale.exe", "a\"b", "c"}},
        {"\"C:\\dir\\\" /D", {"C:\\dir\" ", "/D"}},
        // More from the rules in words.
        {"Quorvale.exe a\"b c\"d", {"Quorvale.exe", "ab cd"}},
        {"Quorvale.exe \"/x", {"Quorvale.exe", "/x"}},
        {"Quorvale.exe \"open a/b", {"Quorvale.exe", "open a", "/b"}},
        {"Quorvale.exe \"", {"Quorvale.exe", ""}},
        {"Quorvale.exe \"a\\/b\"", {"Quorvale.exe", "a\\", "/b"}},
        {"Quorvale.exe \"\\/b\"", {"Quorvale.exe", "\\/b"}},
        // A Shift_JIS trail byte 0x5C is a backslash to the splitter.
        {"Quorvale.exe \"\x95\\\"x\"", {"Quorvale.exe", "\x95\"x"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(SplitItems(c.Line), c.Items);
    }
}

// Items grows by 32 pointers and keeps room for the null pointer behind the
// last item, also at exactly 32, 64 and 96 items and with a trailing blank
// (which registers an item that is then dropped).
TEST(ArgListSplit, GrowsItemsAtEveryStep) {
    for (int n : {31, 32, 33, 63, 64, 65, 96, 97, 10000}) {
        for (const char* tail : {"", " "}) {
            SCOPED_TRACE(testing::Message() << n << " items, tail '" << tail << "'");
            std::string line = "Quorvale.exe";
            for (int i = 1; i < n; ++i) line += " a" + std::to_string(i);
            line += tail;
            std::vector<std::string> items = SplitItems(line);
            ASSERT_EQ(static_cast<int>(items.size()), n);
            EXPECT_EQ(items.back(), n > 1 ? "a" + std::to_string(n - 1) : "Quorvale.exe");
        }
    }
}

TEST(ArgListSplit, LongLinesAndSlashRuns) {
    std::string line = "Q " + std::string(100000, 'x');
    std::vector<std::string> items = SplitItems(line);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].size(), 100000u);

    // The worst case for Data: every byte a slash, each its own item.
    std::string slashes = "Q" + std::string(50000, '/');
    items = SplitItems(slashes);
    ASSERT_EQ(items.size(), 50001u);
    EXPECT_EQ(items[50000], "/");

    // Quoted backslash-slash pairs: three output bytes for two input bytes.
    std::string pairs = "\"Q";
    for (int i = 0; i < 20000; ++i) pairs += "\\/";
    items = SplitItems(pairs);
    ASSERT_EQ(items.size(), 20001u);
    EXPECT_EQ(items[0], "Q\\");
    EXPECT_EQ(items[1], "/\\");
}

TEST(ArgListSplit, ReadsTheProcessCommandLine) {
    TestHooks::SetCommandLine("Quorvale.exe /M:S");
    ArgList list;
    list.Split();
    TestHooks::Reset();
    ASSERT_EQ(list.Count, 2);
    EXPECT_STREQ(list.Items[1], "/M:S");
    list.Free();
}

TEST(ArgListSplit, AllocationFailuresLeaveAConsistentList) {
    // Data cannot be allocated: an empty list without buffers.
    TestHooks::FailAllocation(1);
    ArgList list;
    list.SplitLine("Quorvale.exe /D");
    TestHooks::Reset();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Items, nullptr);
    EXPECT_EQ(list.Data, nullptr);
    list.Free();

    // Items cannot be allocated: empty, Data kept for Free.
    TestHooks::FailAllocation(2);
    list.SplitLine("Quorvale.exe /D");
    TestHooks::Reset();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Items, nullptr);
    EXPECT_NE(list.Data, nullptr);
    list.Free();

    // Items cannot grow past 32: the 31 items split so far stand, null behind.
    std::string line = "Q";
    for (int i = 1; i < 40; ++i) line += " /" + std::to_string(i);
    TestHooks::FailAllocation(3);
    list.SplitLine(line.c_str());
    TestHooks::Reset();
    ASSERT_EQ(list.Count, 31);
    EXPECT_STREQ(list.Items[30], "/30");
    EXPECT_EQ(list.Items[31], nullptr);
    list.Free();
}

}  // namespace
