// The keyword file: loading, matching in the pass, and the indexed lookup
// against the plain walk over random keyword sets. Natively against the
// portable comparison; cross-built under Wine against CompareStringA.
#include "ConvertTestSupport.h"

#include "app/Texts.h"
#include "convert/WordIndex.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace convert_test;

std::vector<std::string> LoadedEntries(KeywordFile& file) {
    const KeywordTable& table = file.Table();
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < table.EntryCount; ++i) entries.push_back(table.Entries[i]);
    return entries;
}

TEST(KeywordFile, LineEndsAndBlankLines) {
    std::vector<std::string> expected;
    {
        KeywordFile file("Beta\r\nalpha\r\n\r\n  \t\r\n\x81\x40 \r\nGamma Ray\r\n");
        expected = LoadedEntries(file);
    }
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(expected[0], "alpha");
    EXPECT_EQ(expected[1], "Beta");
    EXPECT_EQ(expected[2], "Gamma Ray");
    const char* variants[] = {
        "Beta\nalpha\n\n  \t\n\x81\x40 \nGamma Ray",
        "Beta\ralpha\r\r  \t\r\x81\x40 \rGamma Ray\r\r",
        "\n\nGamma Ray\nalpha\r\n\n\rBeta\n",
    };
    for (const char* v : variants) {
        SCOPED_TRACE(v);
        KeywordFile file(v);
        EXPECT_EQ(LoadedEntries(file), expected);
    }
}

// A NUL byte is dropped wherever it stands: the file goes on behind it, and
// the line it stands in stays one line (a file saved as UTF-16 gives its
// ASCII keywords, not one keyword per letter).
TEST(KeywordFile, NulBytesAreDropped) {
    using namespace std::string_literals;
    struct Case {
        std::string File;
        std::vector<std::string> Entries;
    } cases[] = {
        {"Beta\nalpha\n\0Gamma Ray\n"s, {"alpha", "Beta", "Gamma Ray"}},
        {"Da\0ta\r\n\0\r\nFlow\0"s, {"Data", "Flow"}},
        {"N\0e\0w\0 \0Y\0o\0r\0k\0\r\0\n\0i\0P\0h\0o\0n\0e\0"s, {"iPhone", "New York"}},
        {"\0\0\r\n\0"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.File));
        KeywordFile file(c.File);
        EXPECT_EQ(LoadedEntries(file), c.Entries);
    }
    KeywordFile file("Word\n\0New York\0\n"s);
    EXPECT_EQ(Convert("word new york", "/M:U/K"), "Word New York");
}

TEST(KeywordFile, NoKeywords) {
    const char* contents[] = {"", "\r\n\r\n", "  \n\t\n\x81\x40\n"};
    for (const char* c : contents) {
        KeywordFile file(c);
        EXPECT_TRUE(LoadedEntries(file).empty());
        EXPECT_EQ(file.Table().Entries, nullptr);
        EXPECT_EQ(file.Table().TextBlock, nullptr);
        EXPECT_EQ(Convert("data", "/M:U/K"), "DATA");
    }
    {
        KeywordFile file("Data");
        std::remove(file.Path.c_str());
        ConvertEngine engine = TestEngine();
        Converted c = ConvertWith(engine, "data", Options("/M:U/K"));
        EXPECT_EQ(c.Text, "DATA");
        EXPECT_TRUE(c.Boxes.empty());
        EXPECT_TRUE(engine.Keywords.IsLoaded);
        engine.Release();
    }
}

// An engine reads its keyword file at its first conversion with keywords and
// keeps that table until it is released; a conversion without keywords reads
// nothing. Two engines hold tables of their own, side by side.
TEST(KeywordFile, EachEngineReadsItsFileOnce) {
    KeywordFile first("Data\n", "qv_engine_a.kwd");
    KeywordFile second("DaTa\nNew York\n", "qv_engine_b.kwd");
    ConvertEngine a{}, b{};
    a.Init(first.Path.c_str(), nullptr, nullptr);
    b.Init(second.Path.c_str(), nullptr, nullptr);
    EXPECT_EQ(ConvertWith(a, "data new york", Options("/M:U")).Text, "DATA NEW YORK");
    EXPECT_FALSE(a.Keywords.IsLoaded);
    EXPECT_EQ(ConvertWith(a, "data new york", Options("/M:U/K")).Text, "Data NEW YORK");
    WriteFile(first.Path, "NEW york\n");
    EXPECT_EQ(ConvertWith(b, "data new york", Options("/M:L/K")).Text, "DaTa New York");
    EXPECT_EQ(ConvertWith(a, "data new york", Options("/M:L/K")).Text, "Data new york");
    a.Release();
    EXPECT_FALSE(a.Keywords.IsLoaded);
    EXPECT_EQ(ConvertWith(a, "data new york", Options("/M:L/K")).Text, "data NEW york");
    EXPECT_EQ(ConvertWith(b, "data new york", Options("/M:U/K")).Text, "DaTa New York");
    a.Release();
    b.Release();
}

// An engine whose keyword table could not be allocated stays without it:
// every later conversion with keywords fails as out of memory, without
// reading the file again, while one without keywords goes on.
TEST(KeywordFile, EngineOutOfMemoryStaysSo) {
    KeywordFile file("Data\n");
    ConvertEngine engine = TestEngine();
    const ToolOptions keywords = Options("/M:U/K");
    TestHooks::Reset();
    HeapHandle heap = PlatformCreateHeap();
    auto* text = static_cast<char*>(PlatformAlloc(heap, 5));
    std::memcpy(text, "data", 5);
    ASSERT_TRUE(TestHooks::FailAllocation(2));   // 1: the text's growth, 2: the file's block
    EXPECT_FALSE(ConvertTextBlock(heap, text, keywords, engine));
    EXPECT_STREQ(text, "data");
    PlatformDestroyHeap(heap);
    TestHooks::Reset();
    EXPECT_TRUE(engine.Keywords.IsLoaded);
    EXPECT_FALSE(ConvertWith(engine, "data", keywords).Ok);
    EXPECT_EQ(ConvertWith(engine, "data", Options("/M:U")).Text, "DATA");
    engine.Release();
    EXPECT_EQ(ConvertWith(engine, "data", keywords).Text, "Data");
    engine.Release();
}

TEST(KeywordFile, PathBesideTheExecutable) {
    TestHooks::SetExecutablePath("C:\\Tools\\Quorvale.exe");
    char path[kPathBufferSize];
    KeywordFilePath(path);
    EXPECT_STREQ(path, "C:\\Tools\\Quorvale.kwd");
    TestHooks::SetExecutablePath("C:\\\x83\x5C\x83\x74\x83\x67\\a\x83\x5C");   // ends in a pair
    KeywordFilePath(path);
    EXPECT_STREQ(path, "C:\\\x83\x5C\x83\x74\x83\x67kwd");
    TestHooks::Reset();
}

TEST(KeywordMatch, InThePass) {
    KeywordFile file("DataFlow\nData\nNew York\nhttp\niPhone\nFoo \n Bar\nX\n"
                     "\x82\x6D\x82\x60\x82\x72\x82\x60\n");   // ＮＡＳＡ
    struct Case {
        std::string Input;
        const char* Switches;
        std::string Expected;
    } cases[] = {
        {"dataflow DATAFLOW " + Wide("DATAFLOW"), "/M:L/K", "DataFlow DataFlow DataFlow"},
        {"DATABASE data2 data's data" + std::string(kHiraganaA), "/M:L/K",
         "database Data2 Data's Data" + std::string(kHiraganaA)},
        {"data alone", "/M:U/K", "Data ALONE"},
        {"new york, NEW YORKER", "/M:L/K", "New York, new yorker"},
        {Wide("AB") + "data", "/M:L/ZWK", Wide("ab") + "Data"},
        {"x y", "/M:L/K", "X y"},
        {"x", "/M:L/K", "X"},
        {"http://EXAMPLE.COM", "/M:L/K", "http://example.com"},
        {"iphone is good. iphone rocks", "/M:S/K", "iPhone is good. iPhone rocks"},
        {"end. iphone rocks", "/M:S/K", "End. iPhone rocks"},
        {"nasa", "/M:L/K", "\x82\x6D\x82\x60\x82\x72\x82\x60"},
        // The trailing space belongs to the match; a letter behind it refuses it.
        {"foo 1 foo bar foo", "/M:U/K", "Foo 1 FOO BAR FOO"},
        {"bar", "/M:U/K", "BAR"},
        {"Hello data", "/M:U/K", "Hello Data"},
        {"data", "/M:U", "DATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Switches + std::string(" | ") + c.Input);
        EXPECT_EQ(Convert(c.Input, c.Switches), c.Expected);
    }
}

// A shrinking replacement narrows the distance between the output and the
// unread source; later copies must still move correctly.
TEST(KeywordMatch, OverlappingCopiesAfterShrinking) {
    KeywordFile file("Ab\n");
    std::string text, expected;
    for (int i = 0; i < 200; ++i) {
        text += Wide("ab") + " some words here, " + kKanji + " ";
        expected += "Ab SOME WORDS HERE, " + std::string(kKanji) + " ";
    }
    EXPECT_EQ(Convert(text, "/M:U/ZK"), expected);
}

// A keyword file that is readable but whose block, lines or index cannot be
// allocated stops the conversion as out of memory, text untouched; one that
// cannot be read at all is no keyword file.
TEST(KeywordFile, TableThatCannotBeAllocatedReportsOutOfMemory) {
    KeywordFile file("Data\nNew York\n");
    struct Case {
        int FailingAllocation;   // 1: the text's growth, 2: the file's block, 3: the lines,
                                 // 4: the sort keys (the comparison sorts), 5: the index,
                                 // 6: the index's prefix filter
        bool Converted;
    } cases[] = {{2, false}, {3, false}, {4, true}, {5, false}, {6, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FailingAllocation);
        TestHooks::Reset();
        CaseTool& tool = FreshTool("/M:U/K");
        auto* text = static_cast<char*>(PlatformAlloc(tool.Link.Heap, 14));
        std::memcpy(text, "data new york", 14);
        if (c.FailingAllocation) {
            ASSERT_TRUE(TestHooks::FailAllocation(c.FailingAllocation));
        }
        EXPECT_EQ(tool.ConvertText(text), c.Converted);
        if (c.Converted) {
            EXPECT_STREQ(text, "Data New York");
            EXPECT_TRUE(TestHooks::Boxes().empty());
        } else {
            EXPECT_STREQ(text, "data new york");
            ASSERT_EQ(TestHooks::Boxes().size(), 1u);
            EXPECT_EQ(TestHooks::Boxes()[0].Text, kTextNoMemory);
            EXPECT_EQ(TestHooks::Boxes()[0].Owner, TestWindow());
        }
        PlatformDestroyHeap(tool.Link.Heap);
        TestHooks::Reset();
    }
}

// The pieces random keywords and texts are built from: letters of both
// widths and cases, and characters the comparison may treat specially.
const char* const kPieces[] = {
    "a", "b", "c", "A", "B", "C", "\x82\x81", "\x82\x61", "\x82\x62",   // ａ Ｂ Ｃ
    "a", "b", "B", " ", "-", "'", "1", "\x82\x50",                      // １
    "\x82\xA0", "\x83\x41", "\xB1", "\xDE", "\x81\x5B", "\x8A\xBF",     // あ ア ｱ ﾞ ー 漢
    "\x82\xA9", "\x82\xAA", "\x81\x4A",                                 // か が ゛
    "\x81\x66", "\x81\x44", "\x81\x40", "\x01", "\t", "\x7F", "\x80", ".", "_",
    "\x81\x49", "!",                                                   // ！ is "!" where width is ignored
};
constexpr size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];
constexpr size_t kLetterPieces = 12;   // the first pieces are letters

constexpr size_t kPlainPieces = 16;    // then the pieces of printable ASCII and full-width letters

std::string RandomString(std::mt19937& rng, size_t minPieces, size_t maxPieces, bool letterFirst,
                         bool plainOnly = false) {
    std::uniform_int_distribution<size_t> count(minPieces, maxPieces);
    std::uniform_int_distribution<size_t> any(0, plainOnly ? kPlainPieces - 1 : kPieceCount - 1),
        letter(0, kLetterPieces - 1);
    std::uniform_int_distribution<int> coin(0, 2);
    std::string s;
    size_t n = count(rng);
    for (size_t i = 0; i < n; ++i)
        s += kPieces[(i == 0 && letterFirst) || coin(rng) != 0 ? letter(rng) : any(rng)];
    return s;
}

// The sign of the keys' order by memcmp, a key before every longer key it
// begins.
int KeyOrder(const std::string& a, const std::string& b) {
    unsigned char ka[512], kb[512];
    const uint32_t na = PlatformKeywordSortKey(a.c_str(), -1, ka, sizeof ka);
    const uint32_t nb = PlatformKeywordSortKey(b.c_str(), -1, kb, sizeof kb);
    EXPECT_NE(na, 0u) << a;
    EXPECT_NE(nb, 0u) << b;
    const int d = std::memcmp(ka, kb, std::min(na, nb));
    if (d != 0) return d < 0 ? -1 : 1;
    return na == nb ? 0 : na < nb ? -1 : 1;
}

int ComparisonOrder(const std::string& a, const std::string& b) {
    const int r = PlatformCompareKeywordText(a.c_str(), -1, b.c_str(), -1);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// The table is sorted by sort keys made once per entry: their order must be
// the comparison's, on every pair of entries that the platform's comparison
// treats specially (the long vowel mark repeating the letter before it,
// full-width digits and letters, kana of both widths, symbols and spaces)
// and on random ones. Under Wine this holds the locale's LCMapStringA keys
// against its CompareStringA.
TEST(KeywordOrder, SortKeysOrderAsTheComparison) {
    const std::vector<std::string> tricky = {
        "data", "\x82\x84\x82\x81\x82\x94\x82\x81", "DATA", "b\x81\x5B", "bb", "b", "ab", "a-b",
        "a'b", "ab'", "\x82\xA0", "\x83\x41", "\xB1", "1", "\x82\x50", "a b", "a\x81\x40" "b",
        "ab\x81\x5B", "abb", "\x81\x45", "x", "X1", "x\x82\x50", "\x82\xA9", "\x82\xAA", "\xB6\xDE",
        "\x8A\xBF", "a\x81\x5B\x81\x5B", "\x83\x66\x81\x5B\x83\x5E", "_", ".", "a.b", "a_b", "\x81\x66",
        "Data2", "data\x82\x51",
    };
    for (const std::string& a : tricky)
        for (const std::string& b : tricky) ASSERT_EQ(KeyOrder(a, b), ComparisonOrder(a, b)) << a << " / " << b;
    std::mt19937 rng(932);
    for (int i = 0; i < 20000; ++i) {
        const std::string a = RandomString(rng, 1, 6, i % 2 == 0);
        const std::string b = i % 3 == 0 ? a.substr(0, a.size() / 2) + RandomString(rng, 1, 3, false)
                                         : RandomString(rng, 1, 6, i % 2 == 0);
        ASSERT_EQ(KeyOrder(a, b), ComparisonOrder(a, b)) << a << " / " << b;
    }
}

// The load sorts by keys where they agree with the comparison and by the
// comparison otherwise: either way the entries lie in the comparison's order.
TEST(KeywordOrder, LoadedTableIsInTheComparisonsOrder) {
    std::mt19937 rng(20261220);
    std::string file;
    for (int i = 0; i < 3000; ++i) file += RandomString(rng, 1, 6, i % 4 != 0) + "\n";
    KeywordFile table(file, "qv_order.kwd");
    const KeywordTable& t = table.Table();
    ASSERT_FALSE(t.OutOfMemory);
    ASSERT_GT(t.EntryCount, 2000u);
    for (uint32_t i = 1; i < t.EntryCount; ++i)
        ASSERT_LE(CompareKeywords(t.Entries[i - 1], t.Entries[i]), 0) << t.Entries[i - 1] << " / " << t.Entries[i];
}

// Entries that compare equal (other case, other width, the same line twice)
// keep the places the comparison's own std::sort gives them, since the
// lookup takes the last of equal entries: the load's order is that sort of
// the file's lines, whichever way the load gets there (by keys or by the
// comparison, when the sort keys' block cannot be had).
TEST(KeywordOrder, EqualEntriesLieAsTheComparisonsSortPutsThem) {
    std::mt19937 rng(20261221);
    for (int set = 0; set < 12; ++set) {
        std::vector<std::string> lines;
        for (int i = 0; i < 400; ++i) {
            std::string k = RandomString(rng, 1, 4, true, set % 2 == 0);
            lines.push_back(i % 3 == 0 && !lines.empty() ? Disguise(rng, lines[rng() % lines.size()], 0.5) : k);
        }
        std::string file;
        for (const std::string& k : lines) file += k + "\n";
        std::vector<std::string> kept;
        for (const std::string& k : lines)
            if (!IsBlankLine(k.c_str())) kept.push_back(k);
        std::vector<const char*> expected;
        for (const std::string& k : kept) expected.push_back(k.c_str());
        std::sort(expected.begin(), expected.end(), [](const char* a, const char* b) { return CompareKeywords(a, b) < 0; });
        for (bool keysFail : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "set " << set << (keysFail ? ", sorted by the comparison" : ""));
            KeywordFile table(file, "qv_equal.kwd");
            if (keysFail) {
                ASSERT_TRUE(TestHooks::FailAllocation(3));   // 1: the file's block, 2: the lines, 3: the keys
            }
            const KeywordTable& t = table.Table();
            ASSERT_FALSE(t.OutOfMemory);
            ASSERT_EQ(t.EntryCount, expected.size());
            for (uint32_t i = 0; i < t.EntryCount; ++i) ASSERT_STREQ(t.Entries[i], expected[i]) << i;
            TestHooks::Reset();
        }
    }
}

// The hashes of a run's first letters made one letter at a time are the
// hashes of those letters made whole.
TEST(KeywordOrder, PrefixHashesAreTheHashesOfThePrefixes) {
    const char run[] = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
    WordIndex::PrefixHasher prefix;
    for (uint32_t d = 1; d < sizeof run; ++d) ASSERT_EQ(prefix.Add(run[d - 1]), WordIndex::Hash(run, d)) << d;
}

TEST(KeywordLookup, IndexGivesTheWalksAnswer) {
    std::mt19937 rng(20260102);
    const int sets = 400;
    long matches = 0, total = 0;
    for (int set = 0; set < sets; ++set) {
        std::vector<std::string> keywords;
        size_t count = 1 + rng() % (set % 4 == 0 ? 200 : 30);
        const bool plain = set % 3 == 1;   // tables of plain keywords skip the stop test
        for (size_t i = 0; i < count; ++i)
            keywords.push_back(RandomString(rng, 1, 5, rng() % 8 != 0, plain));
        std::string file;
        for (const std::string& k : keywords) file += k + "\n";
        KeywordFile table(file, "qv_random.kwd");
        const KeywordTable& t = table.Table();
        ASSERT_NE(t.Index, nullptr);
        for (int i = 0; i < 150; ++i) {
            std::string text;
            switch (i % 3) {
                case 0: text = RandomString(rng, 1, 8, true); break;
                case 1: text = Disguise(rng, keywords[rng() % keywords.size()], 0.5) + RandomString(rng, 0, 3, false); break;
                default: {
                    const std::string& k = keywords[rng() % keywords.size()];
                    text = Disguise(rng, k.substr(0, 1 + rng() % k.size()), 0.5);
                    break;
                }
            }
            int32_t walked = reference::WalkEntries(t, text.c_str());
            ASSERT_EQ(t.FindEntry(text.c_str()), walked) << "set " << set << " text " << text;
            matches += walked >= 0;
            ++total;
        }
    }
    // The sets must exercise matches, not only misses.
    EXPECT_GT(matches, total / 5);
}

// Many entries on one path: more than the lookups compare one by one (a kana,
// a long vowel mark or a full-width space behind a shared word, or anything
// at all), so that every way out to the search by character count is taken.
TEST(KeywordLookup, ManyEntriesOnOnePathGiveTheWalksAnswer) {
    std::mt19937 rng(20261221);
    const char* const shared[] = {"Word", "Word\x82\xA0", "Word\x81\x5B", "Word\x81\x40", "Wo", "Word "};
    long matches = 0;
    for (const char* prefix : shared) {
        for (int set = 0; set < 4; ++set) {
            std::vector<std::string> keywords;
            for (int i = 0; i < 300; ++i)
                keywords.push_back(prefix + RandomString(rng, set == 0 ? 0 : 1, 4, false, set % 2 == 1));
            std::string file;
            for (const std::string& k : keywords) file += k + "\n";
            KeywordFile table(file, "qv_onepath.kwd");
            const KeywordTable& t = table.Table();
            ASSERT_NE(t.Words, nullptr);
            for (int i = 0; i < 200; ++i) {
                const std::string& k = keywords[rng() % keywords.size()];
                std::string text = Disguise(rng, k.substr(0, 1 + rng() % k.size()), 0.5) + RandomString(rng, 0, 3, false);
                const int32_t walked = reference::WalkEntries(t, text.c_str());
                ASSERT_EQ(t.FindEntry(text.c_str()), walked) << prefix << " | " << text;
                int32_t judged = -1;
                uint32_t run = 0;
                const WordVerdict verdict = t.JudgeWordAt(text.c_str(), &judged, &run);
                const bool taken = walked >= 0 && !IsLetterClass(ClassifyChar(
                                                      text.c_str() + CharsToBytes(text.c_str(), t.EntryChars(walked))));
                if (verdict == WordVerdict::None) {
                    ASSERT_FALSE(taken) << prefix << " | " << text;
                } else if (verdict == WordVerdict::Entry) {
                    ASSERT_EQ(judged, walked) << prefix << " | " << text;
                }
                matches += taken;
            }
        }
    }
    EXPECT_GT(matches, 100);
}

// The word index may refuse a word only on what it knows: behind a word
// followed by a character that is not plain, the entries that go on from it
// are compared, since the locale's comparison can weigh that character like
// a letter (under the real one the long vowel mark repeats the letter before
// it: "b" + 0x815B equals "bb"); one that is equal leaves the word to the
// exact lookup.
TEST(KeywordMatch, WordIndexLeavesAnUnknownNextCharacterToTheLookup) {
    KeywordFile table("bB\n", "qv_longvowel.kwd");
    const KeywordTable& t = table.Table();
    ASSERT_NE(t.Words, nullptr);
    auto equalToBb = [](const char* text) {
        return CompareTextWithKeyword(text, "bB") == 0 ? WordVerdict::Unsure : WordVerdict::None;
    };
    struct Case {
        const char* Text;
        WordVerdict Verdict;
    } cases[] = {
        {"b\x81\x5B\x82\x50", equalToBb("b\x81\x5B")},   // bー１
        {"b\x81\x40", equalToBb("b\x81\x40")},             // b and a full-width space
        {"b\x88\x9F", WordVerdict::None},                  // a kanji equals no letter
        {"b 1", WordVerdict::None},                         // plain: refused at once
        {"b\x82\x50", WordVerdict::None},                  // b１: a full-width digit is plain
        {"b", WordVerdict::None},
        {"bb.", WordVerdict::Entry},
        {"\x82\x82\x82\x61\x81\x42", WordVerdict::Entry},   // ｂＢ、
    };
    for (const Case& c : cases) {
        int32_t entry = -1;
        uint32_t run = 0;
        EXPECT_EQ(t.JudgeWordAt(c.Text, &entry, &run), c.Verdict) << c.Text;
    }
}

// A keyword that reaches a character the comparison may do anything with
// leaves every word on its path to the exact lookup, whether the word's own
// letters are a key or not.
TEST(KeywordMatch, WordIndexLeavesWordsBehindAnUnknownCharacterToTheLookup) {
    KeywordFile table("ab\x81\x40x\nabcd\n\x82\xA0z\n", "qv_otherpath.kwd");   // ab, full-width space, x; あz
    const KeywordTable& t = table.Table();
    struct Case {
        const char* Text;
        WordVerdict Verdict;
    } cases[] = {
        {"abcd ", WordVerdict::Unsure}, {"abc ", WordVerdict::Unsure}, {"ab ", WordVerdict::Unsure},
        {"a ", WordVerdict::None},      {"ax ", WordVerdict::None},    {"zz ", WordVerdict::None},
    };
    for (const Case& c : cases) {
        int32_t entry = -1;
        uint32_t run = 0;
        EXPECT_EQ(t.JudgeWordAt(c.Text, &entry, &run), c.Verdict) << c.Text;
    }
}

// FindAt against its definition: the walk's entry, taken unless a
// letter follows its cut of the text or it is more than twice as long. The
// word index may refuse only what the definition refuses, and an entry it
// names must be the one taken. Texts begin with a keyword's letters, cut or not, and
// go on with letters, blanks or other characters.
TEST(KeywordMatch, AgreesWithTheWalk) {
    std::mt19937 rng(20261220);
    long taken = 0, refusedEarly = 0, total = 0, byWord = 0;
    for (int set = 0; set < 300; ++set) {
        std::vector<std::string> keywords;
        size_t count = 1 + rng() % (set % 4 == 0 ? 200 : 30);
        const bool plain = set % 4 != 3;
        for (size_t i = 0; i < count; ++i)
            keywords.push_back(RandomString(rng, 1, 6, true, plain));
        std::string file;
        for (const std::string& k : keywords) file += k + "\n";
        KeywordFile table(file, "qv_match.kwd");
        const KeywordTable& t = table.Table();
        for (int i = 0; i < 100; ++i) {
            const std::string& k = keywords[rng() % keywords.size()];
            std::string text = i % 4 == 0 ? RandomString(rng, 1, 6, true)
                                          : Disguise(rng, k.substr(0, 1 + rng() % k.size()), 0.5);
            text += RandomString(rng, 0, 3, false, rng() % 2 != 0);
            const int32_t walked = reference::WalkEntries(t, text.c_str());
            bool expected = false;
            if (walked >= 0) {
                const char* entry = t.Entries[walked];
                const uint32_t matched = CharsToBytes(text.c_str(), CountChars(entry));
                expected = !IsLetterClass(ClassifyChar(text.c_str() + matched)) &&
                           std::strlen(entry) <= 2 * static_cast<size_t>(matched);
            }
            int32_t judged = -1;
            uint32_t run = 0;
            const WordVerdict verdict = t.JudgeWordAt(text.c_str(), &judged, &run);
            if (verdict == WordVerdict::None) {
                ASSERT_FALSE(expected) << "set " << set << " text " << text;
                ++refusedEarly;
            } else if (verdict == WordVerdict::Entry) {
                ASSERT_EQ(judged, walked) << "set " << set << " text " << text;
            }
            int32_t found = -1;
            uint32_t matched = 0;
            ASSERT_EQ(t.FindAt(text.c_str(), &found, &matched), expected) << "set " << set << " text " << text;
            if (expected) {
                ASSERT_EQ(found, walked) << "set " << set << " text " << text;
                ASSERT_EQ(matched, CharsToBytes(text.c_str(), CountChars(t.Entries[walked])));
            }
            // The pass's form, told the ASCII letters the text begins with
            // and given readable bytes behind them, answers the same.
            uint32_t letters = 0;
            while (letters < text.size() && static_cast<unsigned>((text[letters] | 0x20) - 'a') < 26u) ++letters;
            if (letters != 0) {
                std::vector<char> padded(text.begin(), text.end());
                padded.resize(text.size() + 9, '\0');
                int32_t foundByWord = -1;
                uint32_t matchedByWord = 0;
                ASSERT_EQ(t.FindAtWord(padded.data(), letters, &foundByWord, &matchedByWord), expected)
                    << "set " << set << " text " << text;
                if (expected) {
                    ASSERT_EQ(foundByWord, found) << "set " << set << " text " << text;
                    ASSERT_EQ(matchedByWord, matched) << "set " << set << " text " << text;
                }
                ++byWord;
            }
            taken += expected;
            ++total;
        }
    }
    // Both the filter's refusals and real matches must be exercised.
    EXPECT_GT(taken, total / 10);
    EXPECT_GT(refusedEarly, total / 10);
    EXPECT_GT(byWord, total / 2);
}

}  // namespace
