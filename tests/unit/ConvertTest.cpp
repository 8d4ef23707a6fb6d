// The conversion pass end to end through ConvertTextBlock: modes,
// sentence starts, quoted lines, word extent, eligibility, and the work buffer.
#include "ConvertTestSupport.h"

#include "app/Texts.h"
#include "convert/Rules.h"
#include "convert/WorkBuffer.h"

#include <memory>
#include <random>

namespace {

using namespace convert_test;

TEST(ConvertModes, Table) {
    RunTable({
        {"hello world", "/M:U", "HELLO WORLD"},
        {"HELLO World", "/M:L", "hello World"},
        {"hello a Hello HELLO", "/M:C", "Hello a Hello Hello"},
        {"hELLO hELLO", "/M:C/X", "Hello Hello"},
        {"don't", "/M:U/E", "DON'T"},
        {Wide("IBM"), "/M:L/Z", Wide("ibm")},
        {Wide("wORLD"), "/M:C/ZX", Wide("W") + Wide("orld")},
        {"o'NEIL", "/M:C/XE", "O'neil"},
        {"a" + Wide("B") + "c", "/M:U/ZX", "A" + Wide("B") + "C"},
        {"a" + Wide("B") + "c", "/M:C/ZX", "A" + Wide("b") + "c"},
        {Wide("h") + Wide("i"), "/M:C/Z", Wide("H") + Wide("i")},
        {"x y z", "/M:U/I", "X Y Z"},
        {"THE END. new START", "/M:S", "The end. New start"},
        {"", "/M:U", ""},
        {"123 !? \x81\x40", "/M:U", "123 !? \x81\x40"},
    });
}

// Toggle case flips every letter of each word the conversion takes; words
// that mix cases are taken whatever X says, every other option keeps its
// meaning.
TEST(ConvertModes, ToggleTable) {
    RunTable({
        {"tHIS IS MY ADDRESS", "/M:T", "This is my address"},
        {"iPHONE Hello", "/M:T", "Iphone hELLO"},
        {"iPHONE Hello", "/M:T/X", "Iphone hELLO"},
        // Caps Lock turned every letter: one-letter words too, whatever I says.
        {"a I x", "/M:T", "A i X"},
        {"i AM HERE", "/M:T", "I am here"},
        {"a I x", "/M:T/i", "A i X"},
        {Wide("tEST") + " aBC", "/M:T", Wide("tEST") + " Abc"},
        {Wide("i") + " aM", "/M:T/Z", Wide("I") + " Am"},
        {Wide("tEST") + " aBC", "/M:T/Z", Wide("Test") + " Abc"},
        {"a" + Wide("B") + "c", "/M:T/Z", "A" + Wide("b") + "C"},
        {"a" + Wide("B") + "c", "/M:T/ZW", "A" + Wide("b") + "C"},
        {"dON'T", "/M:T", "Don't"},
        {"dON'T", "/M:T/E", "Don't"},
        {"http://X.org/A mAIL", "/M:T", "http://X.org/A Mail"},
        {"http://X.org/A mAIL", "/M:T/U", "HTTP://x.ORG/a Mail"},
        {"> qUOTE\nhELLO", "/M:T", "> qUOTE\nHello"},
        {"> qUOTE\nhELLO", "/M:T/L", "> Quote\nHello"},
        {"eND. nEXT\nlINE", "/M:T/F", "End. Next\nLine"},
        {std::string("\x93\xFA\x96\x7B") + "tOKYO" + kIdeographicStop, "/M:T",
         std::string("\x93\xFA\x96\x7B") + "Tokyo" + kIdeographicStop},
    });
}

// Headline style keeps the listed short words lower case in each-word mode,
// but not at the start of the text, of a line or of a sentence, nor as the
// last word before a line break or the end; it means nothing in the other
// modes.
TEST(ConvertModes, HeadlineTable) {
    RunTable({
        {"THE LORD OF THE RINGS", "/M:C/H", "The Lord of the Rings"},
        {"THE LORD OF THE RINGS", "/M:C", "The Lord Of The Rings"},
        {"a war and peace vs. the world", "/M:C/HI", "A War and Peace vs. the World"},
        {"war and a peace", "/M:C/H", "War and a Peace"},
        {"war and a peace", "/M:C/HI", "War and a Peace"},
        {"what it is for\nthe end is near to.", "/M:C/H", "What It Is For\nThe End Is Near To."},
        {"WHAT IT IS FOR\nTHE END IS NEAR TO.", "/M:C/H", "What It Is For\nThe End Is Near To."},
        {"go: up the hill\r\n> the quote\r\nback into town", "/M:C/H",
         "Go: Up the Hill\r\n> the quote\r\nBack into Town"},
        {"in and out", "/M:C/HL", "In and Out"},
        {"theory and onto ontology", "/M:C/H", "Theory and onto Ontology"},
        {"rock'n and roll", "/M:C/HE", "Rock'n and Roll"},
        {"rock 'n' roll", "/M:C/HE", "Rock 'N' Roll"},
        {"fun AnD games", "/M:C/H", "Fun AnD Games"},
        {"fun AnD games", "/M:C/HX", "Fun and Games"},
        {"one " + Wide("AND") + " two", "/M:C/H", "One " + Wide("AND") + " Two"},
        {"ONE " + Wide("AND") + " TWO", "/M:C/HZ", "One " + Wide("and") + " Two"},
        {"ONE " + Wide("AN") + "D TWO", "/M:C/HZ", "One " + Wide("an") + "d Two"},
        {std::string("\x93\xFA\x96\x7B") + "THE BEST OF TOKYO" + kIdeographicStop, "/M:C/H",
         std::string("\x93\xFA\x96\x7B") + "The Best of Tokyo" + kIdeographicStop},
        {"THE LORD OF THE RINGS", "/M:U/H", "THE LORD OF THE RINGS"},
        {"THE LORD OF THE RINGS", "/M:S/H", "The lord of the rings"},
    });
}

// Every short word that headline style keeps in lower case, one row each
// (any case and width of the text, one-letter words converted), and words beside them that it
// capitalises; the list is data, so each word is pinned here.
TEST(ConvertModes, HeadlineListedWords) {
    const char* const listed[] = {
        "a",  "an",   "the", "and", "but", "or",  "nor",  "for", "so",  "yet", "as",   "at",  "by", "from",
        "in", "into", "of",  "off", "on",  "onto", "per", "to",  "up",  "upon", "via", "vs", "with",
        "en", "if",   "v",
    };
    for (const char* word : listed) {
        std::string upper = word;
        for (char& c : upper) c = static_cast<char>(c - 0x20);
        SCOPED_TRACE(word);
        EXPECT_EQ(Convert("WAR " + upper + " PEACE", "/M:C/HI"), "War " + std::string(word) + " Peace");
        EXPECT_EQ(Convert("WAR " + Wide(upper) + " PEACE", "/M:C/HIZ"), "War " + Wide(word) + " Peace");
    }
    const char* const capitalised[] = {"is", "be", "it", "its", "not", "tho", "ann", "th", "onto's", "vs'"};
    for (const char* word : capitalised) {
        std::string expected = word;
        for (char& c : expected) c = static_cast<char>(c | 0x20);
        expected[0] = static_cast<char>(expected[0] - 0x20);
        SCOPED_TRACE(word);
        EXPECT_EQ(Convert(std::string("war ") + word + " peace", "/M:C/HXE"), "War " + expected + " Peace");
    }
}

// Every built-in abbreviation, one row each: taken in any case, written as
// listed, and its full stop begins no sentence; without /A it does.
TEST(ConvertModes, AbbreviationsBuiltIn) {
    const char* const builtIn[] = {"e.g.", "i.e.", "cf.", "vs.", "Mr.", "Mrs.", "Ms.", "Dr.", "Prof.",
                                   "St.", "Jr.", "Sr.", "Fig.", "Vol.", "pp.", "approx.", "ca."};
    for (const char* entry : builtIn) {
        std::string upper = entry;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        SCOPED_TRACE(entry);
        EXPECT_EQ(Convert("SEE " + upper + " NEXT", "/M:S/A"), "See " + std::string(entry) + " next");
        const std::string plain = Convert("SEE " + upper + " NEXT", "/M:S");
        EXPECT_EQ(plain.substr(plain.size() - 5), " Next") << plain;
    }
    // Not on the list: their full stops end sentences.
    RunTable({
        {"SEE ETC. NEXT", "/M:S/A", "See etc. Next"},
        {"SEE INC. NEXT", "/M:S/A", "See inc. Next"},
        {"SEE NO. NEXT", "/M:S/A", "See no. Next"},
        {"SEE EG. NEXT", "/M:S/A", "See eg. Next"},
    });
}

// Abbreviations in sentence mode: the full stops of a listed abbreviation
// begin no sentence, and it is written as the list writes it; the longest
// entry wins, a letter behind refuses it. No effect in the other modes.
TEST(ConvertModes, AbbreviationsTable) {
    const std::string wideEg = Wide("E") + kWideStop + Wide("G") + kWideStop;
    RunTable({
        {"DR. SMITH SAW MR. JONES.", "/M:S/A", "Dr. smith saw Mr. jones."},
        {"DR. SMITH SAW MR. JONES.", "/M:S", "Dr. Smith saw mr. Jones."},
        {"see fig. 3. e.g. this, i.e. that. VS. them", "/M:S/A",
         "See Fig. 3. e.g. this, i.e. that. vs. them"},
        {"mrs. brown and ms. green, approx. ten", "/M:S/A", "Mrs. brown and Ms. green, approx. ten"},
        {wideEg + " then", "/M:S/AZ", "e.g. then"},
        {"e.g.x end", "/M:S/AI", "E.G.X end"},
        {"etc. and so on", "/M:S/A", "Etc. And so on"},
        {std::string("\x93\xFA\x96\x7B") + "prof. tanaka" + kIdeographicStop + "ok", "/M:S/A",
         std::string("\x93\xFA\x96\x7B") + "Prof. tanaka" + kIdeographicStop + "ok"},
        {"> dr. who\ndr. who", "/M:S/A", "> dr. who\nDr. who"},
        {"DR. SMITH", "/M:C/A", "Dr. Smith"},
        {"DR. SMITH", "/M:U/A", "DR. SMITH"},
        {"war vs. peace", "/M:C/HA", "War vs. Peace"},
        {"war vs. peace", "/M:S/HA", "War vs. peace"},
    });
}

TEST(ConvertModes, AbbreviationsFromTheFile) {
    AbbreviationFile file("U.S.A.\r\n\r\nNo.\n \nA.M.\nDr\n");
    RunTable({
        {"in the u.s.a. today. no. 5 at 9 a.m. sharp", "/M:S/A",
         "In the U.S.A. today. No. 5 at 9 A.M. sharp"},
        // The file replaces the built-in list; an entry without a full stop
        // is written as listed too.
        {"e.g. this. mr. x dr who", "/M:S/AI", "E.G. This. Mr. X Dr who"},
    });
}

// Entries that begin longer ones, listed first: the longest entry that
// matches wins wherever it stands in the list.
TEST(ConvertModes, AbbreviationsLongestEntryWins) {
    AbbreviationFile file("Op\nOp. cit.\nOp.\ne.g\nE.G.\n");
    RunTable({
        {"see op. cit. here and op. 5. e.g. this", "/M:S/A", "See Op. cit. here and Op. 5. E.G. this"},
        {"OP. CIT", "/M:S/A", "Op. cit"},
    });
}

// A list that is readable but whose block or entries cannot be allocated
// stops the conversion as out of memory, text untouched, as the keyword table
// does; a list that cannot be read at all leaves the built-in one.
TEST(ConvertModes, AbbreviationListThatCannotBeAllocatedReportsOutOfMemory) {
    AbbreviationFile file("GmbH.\nDr.\n");
    const char* const input = "acme gmbh. and dr. smith";
    struct FailureCase {
        int FailingAllocation;   // 1: the text's growth, 2: the file's block, 3: its entries
        const char* Expected;    // null: not converted
    } cases[] = {{1, nullptr}, {2, nullptr}, {3, nullptr}, {0, "Acme GmbH. and Dr. smith"}};
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.FailingAllocation);
        TestHooks::Reset();
        CaseTool& tool = FreshTool("/M:S/A");
        auto* text = static_cast<char*>(PlatformAlloc(tool.Link.Heap, 25));
        std::memcpy(text, input, 25);
        if (c.FailingAllocation) {
            ASSERT_TRUE(TestHooks::FailAllocation(c.FailingAllocation));
        }
        EXPECT_EQ(tool.ConvertText(text), c.Expected != nullptr);
        EXPECT_STREQ(text, c.Expected ? c.Expected : input);
        if (c.Expected) {
            EXPECT_TRUE(TestHooks::Boxes().empty());
        } else {
            ASSERT_EQ(TestHooks::Boxes().size(), 1u);
            EXPECT_EQ(TestHooks::Boxes()[0].Text, kTextNoMemory);
        }
        PlatformDestroyHeap(tool.Link.Heap);
        TestHooks::Reset();
    }
}

// A keyword and an abbreviation at the same word: the one that matches more
// of the text wins, the keyword on a tie.
TEST(ConvertModes, AbbreviationsAgainstKeywords) {
    KeywordFile keywords("DR\nDr. No\nVS.\n", "qv_abr_keywords.kwd");
    RunTable({
        {"dr. x saw dr. no. vs. him", "/M:S/AKI", "Dr. x saw Dr. No. VS. him"},
        {"dr. x", "/M:S/K", "DR. x"},
    });
}

// Keywords and abbreviations neither.
TEST(ConvertModes, ModeOutsideTheRangeChangesNothing) {
    KeywordFile keywords("World\nDr.\n", "qv_range_keywords.kwd");
    for (const char* switches : {"/IX", "/IXKA", "/ZKLUEFHAN"}) {
        SCOPED_TRACE(switches);
        ToolOptions o = Options(switches);
        o.Mode = static_cast<EditMode>(7);
        const std::string text = "Hello WORLD e.g. dr. x\n> QUOTED " + Wide("world");
        Converted c = Convert(text, o);
        EXPECT_TRUE(c.Ok);
        EXPECT_EQ(c.Text, text);
        EXPECT_EQ(ConvertByReference(text, o), text);
    }
}

TEST(ConvertModes, CaseMapRuns) {
    using rules::CaseMap;
    char word[] = "aBc";
    rules::ApplyCaseMap(word, 0, false, CaseMap::Upper);
    EXPECT_STREQ(word, "aBc");
    std::string wide = Wide("h");   // a run of one byte still covers the pair
    rules::ApplyCaseMap(&wide[0], 1, false, CaseMap::Capital);
    EXPECT_EQ(wide, Wide("H"));
    std::string apostrophe = "a\x81\x66" "b";
    rules::ApplyCaseMap(&apostrophe[0], 4, false, CaseMap::Upper);
    EXPECT_EQ(apostrophe, "A\x81\x66" "B");
    std::string toggled = "aB" + Wide("c") + "'" + Wide("D") + "\x82\xA0";
    rules::ApplyCaseMap(&toggled[0], static_cast<uint32_t>(toggled.size()), false, CaseMap::Toggled);
    EXPECT_EQ(toggled, "Ab" + Wide("C") + "'" + Wide("d") + "\x82\xA0");
}

// The maps and the mixed-case test of a word of ASCII letters, taken eight
// letters at a time, against the same taken a character at a time, for
// words of 1 to 24 letters; the bytes behind the word stay as they were.
TEST(ConvertModes, AsciiWordsEightAtATimeAgreeWithTheCharacterWalk) {
    using rules::CaseMap;
    std::mt19937 rng(20261220);
    for (int round = 0; round < 2000; ++round) {
        const uint32_t length = 1 + round % 24;
        std::string word;
        const bool oneCase = rng() % 3 == 0;
        const char base = rng() % 2 ? 'a' : 'A';
        for (uint32_t i = 0; i < length; ++i)
            word += static_cast<char>((oneCase ? base : (rng() % 2 ? 'a' : 'A')) + rng() % 26);
        word += "1x'\x82\x60.....";   // what follows, and room for the reads
        SCOPED_TRACE(word);
        EXPECT_EQ(rules::IsMixedCaseWord(word.c_str(), length, true), rules::IsMixedCaseWord(word.c_str(), length, false));
        for (CaseMap map : {CaseMap::None, CaseMap::Upper, CaseMap::Lower, CaseMap::Capital, CaseMap::Toggled}) {
            std::string chunked = word, walked = word;
            rules::ApplyCaseMap(&chunked[0], length, true, map);
            rules::ApplyCaseMap(&walked[0], length, false, map);
            EXPECT_EQ(chunked, walked) << static_cast<int>(map);
        }
    }
}

TEST(ConvertSentences, Table) {
    RunTable({
        {"ok? yes", "/M:S", "Ok? yes"},
        {"ok! yes", "/M:S", "Ok! yes"},
        {std::string("ok") + kIdeographicStop + "yes", "/M:S", std::string("Ok") + kIdeographicStop + "yes"},
        {"note: this", "/M:S", "Note: This"},
        {std::string("end") + kWideStop + "new", "/M:S", std::string("End") + kWideStop + "New"},
        {std::string("end") + kWideColon + "new", "/M:S", std::string("End") + kWideColon + "New"},
        // A refused word (a single letter) still uses up the sentence start.
        {"x. a dog", "/M:S", "x. a dog"},
        {"x. a dog", "/M:S/I", "X. A dog"},
        {"HELLO WORLD. THIS IS A TEST.", "/M:S", "Hello world. This is A test."},
        // Line breaks start a sentence only with ConsiderLfAsPunct.
        {"one\ntwo\r\nthree", "/M:S", "One\ntwo\r\nthree"},
        {"one\ntwo\r\nthree", "/M:S/F", "One\nTwo\r\nThree"},
        {"one.\ntwo", "/M:S", "One.\nTwo"},
        {"\n\n  one", "/M:S", "\n\n  One"},
        // With quoted lines converted, a line break never starts a sentence.
        {"one\ntwo", "/M:S/L/F", "One\ntwo"},
        {"> quoted\nhello", "/M:S/F", "> quoted\nHello"},
        {"> quoted\nhello", "/M:S", "> quoted\nHello"},
        {"said: > x\nhello", "/M:S", "Said: > x\nhello"},
    });
}

// EnglishSentences (N): . ? ! and their full-width forms end a sentence
// before a blank, a line break, the end or a double-byte character that is
// no full-width letter or digit (behind closing marks too), 。 always, the
// colon never; a blank line ends one without F; the pronoun I is capitalised
// whatever I says, but not the list mark (i). Abbreviations and keywords
// win as without N. Sentence mode, and headline style's sentence ends.
TEST(ConvertSentences, EnglishSentencesTable) {
    const std::string kanji = "\x93\xFA\x96\x7B";   // 日本
    RunTable({
        {"OK? THE END! NEXT: ITEM.", "/M:S/N", "Ok? The end! Next: item."},
        {"SEE FILE.TXT AND WWW.GNU.ORG. THEN GO.", "/M:S/N", "See file.txt and www.gnu.org. Then go."},
        {"TITLE\r\n\r\nTHE TEXT", "/M:S/N", "Title\r\n\r\nThe text"},
        {"SO I SAID I'M FINE.", "/M:S/IEN", "So I said I'm fine."},
        // Without N the same texts as before.
        {"OK? THE END! NEXT: ITEM.", "/M:S", "Ok? the end! next: Item."},
        {"TITLE\r\n\r\nTHE TEXT", "/M:S", "Title\r\n\r\nthe text"},
        // Numbers, versions and closing marks.
        {"VERSION 2.1 OF THE GPL. IT IS 3.14 OK", "/M:S/N", "Version 2.1 of the gpl. It is 3.14 ok"},
        {"HE SAID \"NO.\" THEN (SEE THIS.) WE GO", "/M:S/N", "He said \"no.\" Then (see this.) We go"},
        {"WAIT... WHAT?! REALLY", "/M:S/N", "Wait... What?! Really"},
        {"ONE.TWO .THREE. FOUR", "/M:S/N", "One.two .three. Four"},
        // Full-width marks and Japanese behind them.
        {"END" + kanji + ". NEXT", "/M:S/N", "End" + kanji + ". Next"},
        {"END." + kanji + "NEXT", "/M:S/N", "End." + kanji + "Next"},
        {"END" + std::string(kIdeographicStop) + "NEXT", "/M:S/N", "End" + std::string(kIdeographicStop) + "Next"},
        {"END\x81\x48 NEXT\x81\x49" + kanji + "GO", "/M:S/N", "End\x81\x48 Next\x81\x49" + kanji + "Go"},
        {Wide("END") + kWideStop + Wide("XY") + " NEXT", "/M:S/ZN", Wide("End") + kWideStop + Wide("xy") + " next"},
        {"END" + std::string(kWideColon) + "NEXT", "/M:S/N", "End" + std::string(kWideColon) + "next"},
        // Blank lines: with or without F; a single line break only with F.
        {"ONE\nTWO\n\nTHREE\n \t\x81\x40\nFOUR", "/M:S/N", "One\ntwo\n\nThree\n \t\x81\x40\nFour"},
        {"ONE\nTWO\n\nTHREE", "/M:S/NF", "One\nTwo\n\nThree"},
        {"ONE\r\rTWO\n\rTHREE", "/M:S/N", "One\r\rTwo\n\rThree"},
        {"ONE\nTWO\n\nTHREE", "/M:S/NL", "One\ntwo\n\nThree"},
        {"ONE\n> QUOTED\n\nTWO\n> QUOTED\nTHREE", "/M:S/N", "One\n> QUOTED\n\nTwo\n> QUOTED\nthree"},
        // The pronoun I, whatever I says; not the list mark (i).
        {"SO I THINK I'M RIGHT, I'VE SEEN I'LL AND I'D.", "/M:S/EN", "So I think I'm right, I've seen I'll and I'd."},
        // Without E the m of I'M is a word of its own.
        {"SO I THINK I'M RIGHT", "/M:S/N", "So I think I'M right"},
        {"SO I THINK", "/M:S/iN", "So I think"},
        {"SEE (I) AND (II), [I] OR I)", "/M:S/N", "See (I) and (ii), [I] or I)"},
        {"SEE (I) AND (I AM)", "/M:S/IN", "See (i) and (I am)"},
        {"A B I", "/M:S/N", "A B I"},
        {Wide("I AM"), "/M:S/ZN", Wide("I am")},
        {Wide("I AM"), "/M:S/N", Wide("I AM")},
        {"ITS I.E. A", "/M:S/IN", "Its I.e. A"},
        // Abbreviations and keywords win as they do without N.
        {"DR. SMITH SAW I.E. HIM. THEN", "/M:S/IAN", "Dr. smith saw i.e. him. Then"},
        {"i said I.", "/M:S/N", "I said I."},
        // The other modes: N changes nothing there, but for headline style's
        // word after a sentence end.
        {"OK? the END: of file.txt", "/M:C/N", "Ok? The End: Of File.Txt"},
        {"OK? THE END: OF IT", "/M:C/HN", "Ok? The End: Of It"},
        {"OK? THE END: OF IT", "/M:C/H", "Ok? the End: Of It"},
        {"OK? I AM", "/M:U/N", "OK? I AM"},
        {"ok? i am", "/M:T/N", "OK? I AM"},
    });
}

// Under N the block finder and the character walk ask the sentence rules
// and the pronoun rule where the reference steps ask them character by
// character: both give the same, texts longer than a block, brackets in
// front of words and quoted lines included.
TEST(ConvertSentences, EnglishSentencesAgreeWithTheReference) {
    const char* const pieces[] = {"i", "I", "i'm", "I'VE", "i'll", "I'LX", "i'd", "i've", "it", "the", "END", "x", " ", " ", "  ",
                                  ". ", ".", "? ", "!", ": ", "...", "(", ")", "[i]", "(i)", "\"",
                                  "'", "file.txt", "3.14", "\x81\x42", "\x81\x44", "\x81\x48",
                                  "\x82\xA0", "\x82\x60", "\x82\x89", "\x82\x4F", "\x81\x40",
                                  "\x81\x76", "\r\n", "\n", "\n\n", "\r\n \r\n", "\r",
                                  "\n> quoted. line\n", "e.g.", "http://a.B/c. "};
    const size_t count = sizeof pieces / sizeof pieces[0];
    const char* const switches[] = {"/M:S/N", "/M:S/NE", "/M:S/NIF", "/M:S/NL", "/M:S/NLF",
                                    "/M:S/NAE", "/M:S/NZE", "/M:C/HN", "/M:C/HNF", "/M:C/HNL"};
    std::mt19937 rng(2121);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const size_t n = rng() % 120;
        for (size_t k = 0; k < n; ++k) text += pieces[rng() % count];
        const char* sw = switches[rng() % (sizeof switches / sizeof switches[0])];
        const ToolOptions o = Options(sw);
        ASSERT_EQ(Convert(text, o).Text, ConvertByReference(text, o)) << sw << " | " << text;
    }
}

TEST(ConvertQuotedLines, DefaultMarks) {
    std::string text = std::string("> HELLO WORLD\n") + "  " + kWideGreater + " HELLO\n|HELLO\n" +
                       kWideBar + "HELLO\n:HELLO\n" + kWideColon + "HELLO\n" + kWideSpace +
                       "\t>HELLO\nHELLO > WORLD";
    std::string expected = text.substr(0, text.size() - 13) + "hello > world";
    EXPECT_EQ(Convert(text, "/M:L"), expected);
    EXPECT_EQ(Convert(text, "/M:L/L"), "> hello world\n  " + std::string(kWideGreater) +
                                           " hello\n|hello\n" + kWideBar + "hello\n:hello\n" +
                                           kWideColon + "hello\n" + kWideSpace +
                                           "\t>hello\nhello > world");
    RunTable({
        {"> A\n\n  \n> B\r\nHELLO", "/M:L", "> A\n\n  \n> B\r\nhello"},
        {"HI\n> HELLO", "/M:L", "hi\n> HELLO"},
        {"HI\r\n\r\n", "/M:L", "hi\r\n\r\n"},
        {">", "/M:L", ">"},
        {"\n", "/M:L", "\n"},
    });
}

TEST(ConvertQuotedLines, MarksFromTheHostIni) {
    struct IniCase {
        const char* Ini;
        std::string Input;
        std::string Expected;
    } cases[] = {
        {"[Option]\r\nInyouhu=#\r\n", "# HELLO\n> HELLO", "# HELLO\n> hello"},
        {"[Option]\r\nInyouhu=\r\n", "> HELLO\n# HELLO", "> hello\n# hello"},
        {"[Option]\r\nInyouhu=% \x81\x94\r\n", "\x81\x94HELLO\n%HELLO\n HELLO",
         "\x81\x94HELLO\n%HELLO\n hello"},
        {"[Other]\r\nInyouhu=#\r\n", "# HELLO\n> HELLO", "# hello\n> HELLO"},
        // The full-width space listed as a mark is still a blank in front of
        // a line's first character, in a text long enough for the blocks.
        {"[Option]\r\nInyouhu=>\x81\x40\r\n",
         "ONE TWO\n\x81\x40HELLO WORLD\n> HELLO\nAND SO ON AND SO ON AND SO ON AND SO ON AND SO ON",
         "one two\n\x81\x40hello world\n> HELLO\nand so on and so on and so on and so on and so on"},
    };
    std::string path = TempFile("qv_host.ini");
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.Ini);
        WriteFile(path, c.Ini);
        EXPECT_EQ(Convert(c.Input, "/M:L", path.c_str()), c.Expected);
    }
    std::remove(path.c_str());
    // A missing file gives the default marks.
    EXPECT_EQ(Convert("> HELLO\n# HELLO", "/M:L", path.c_str()), "> HELLO\n# hello");
}

// An engine reads the ini file at its first conversion that keeps quoted
// lines and keeps those marks; a conversion that converts quoted lines reads
// nothing. Another engine reads the file as it is then.
TEST(ConvertQuotedLines, ListIsReadOncePerEngine) {
    std::string path = TempFile("qv_host_once.ini");
    const std::string text = "# HELLO\n> HELLO";
    ConvertEngine engine = TestEngine(path.c_str());
    WriteFile(path, "[Option]\r\nInyouhu=%\r\n");
    EXPECT_EQ(ConvertWith(engine, text, Options("/M:L /L")).Text, "# hello\n> hello");
    EXPECT_FALSE(engine.Quotes.IsLoaded);
    WriteFile(path, "[Option]\r\nInyouhu=#\r\n");
    EXPECT_EQ(ConvertWith(engine, text, Options("/M:L")).Text, "# HELLO\n> hello");
    WriteFile(path, "[Option]\r\nInyouhu=>\r\n");
    EXPECT_EQ(ConvertWith(engine, text, Options("/M:L")).Text, "# HELLO\n> hello");
    ConvertEngine other = TestEngine(path.c_str());
    EXPECT_EQ(ConvertWith(other, text, Options("/M:L")).Text, "# hello\n> HELLO");
    EXPECT_EQ(ConvertWith(engine, text, Options("/M:L")).Text, "# HELLO\n> hello");
    other.Release();
    engine.Release();
    std::remove(path.c_str());
}

TEST(ConvertWords, Apostrophes) {
    RunTable({
        {"don't", "/M:U", "DON't"},
        {"rock''n roll", "/M:U/E", "ROCK''n ROLL"},
        {"'tis", "/M:U/E", "'TIS"},
        {"dogs' home", "/M:U/E", "DOGS' HOME"},
        // The width rule holds for apostrophes too.
        {"don\x81\x66t", "/M:U/E", "DON\x81\x66t"},
        {"don\x81\x66t", "/M:U/ZE", "DON\x81\x66T"},
        {"don\x81\x66t", "/M:U/ZWE", "DON\x81\x66t"},
        {"don\x81\x66t", "/M:U/Z", "DON\x81\x66t"},
        {"a' b", "/M:U/E", "A' b"},
        {"O'Neil", "/M:U/E", "O'NEIL"},
        {"O'Neil", "/M:U", "O'Neil"},
        {"it\x81\x66\x81\x66s", "/M:U/E", "IT\x81\x66\x81\x66s"},
        {Wide("don't"), "/M:U/ZE", Wide("DON'T")},
        {Wide("don") + "'t", "/M:U/ZWE", Wide("DON") + "'t"},
    });
}

TEST(ConvertWords, WidthChanges) {
    std::string mixed = Wide("ABC") + "def";
    RunTable({
        {mixed, "/M:C/ZX", Wide("A") + Wide("bc") + "def"},       // one word of 9 bytes
        {mixed, "/M:C/ZWX", Wide("A") + Wide("bc") + "Def"},      // two words
        {mixed, "/M:C/X", Wide("ABC") + "Def"},                   // two, the wide one refused
        {"abc" + Wide("DEF"), "/M:U/ZX", "ABC" + Wide("DEF")},
        {"abc" + Wide("def"), "/M:U/Z", "ABC" + Wide("DEF")},
        {"abc" + Wide("def"), "/M:U", "ABC" + Wide("def")},
        {Wide("a"), "/M:U/Z", Wide("a")},
        {Wide("a"), "/M:U/ZI", Wide("A")},
        {Wide("ab"), "/M:U/Z", Wide("AB")},
        {"a", "/M:U", "a"},
    });
}

// The character behind an ASCII word decides whether it may continue the
// word: only a full-width letter or apostrophe may; other characters with the
// same lead bytes 0x81 and 0x82, and those lead bytes alone, end it.
TEST(ConvertWords, CharacterBehindAnAsciiWord) {
    RunTable({
        {"abc\x82\x60", "/M:U/Z", "abc\x82\x60"},   // one mixed word
        {"abc\x82\x60", "/M:U", "ABC\x82\x60"},
        {"abc\x82\x81", "/M:U/Z", "ABC\x82\x60"},
        {"Abc\x81\x66s", "/M:U/ZE", "Abc\x81\x66s"},   // one mixed word
        {"abc\x81\x66s", "/M:U/E", "ABC\x81\x66s"},
        {"ab\x81\x41", "/M:U", "AB\x81\x41"},
        {"ab\x81\x41", "/M:U/ZE", "AB\x81\x41"},
        {"ab\x82\xA0", "/M:C/ZE", "Ab\x82\xA0"},
        {"ab\x81 x", "/M:U/ZE", "AB\x81 x"},
        {"ab\x82", "/M:C/Z", "Ab\x82"},
        {"ab\x81\x44 cd", "/M:S/Z", "Ab\x81\x44 Cd"},
    });
}

TEST(ConvertWords, AddressesPassWhole) {
    RunTable({
        {"see http://Example.com/Path x", "/M:U", "SEE http://Example.com/Path x"},
        {"HTTP://example", "/M:U", "HTTP://EXAMPLE"},
        {"http example", "/M:U", "HTTP EXAMPLE"},
        {"https://A.b/C\tnext", "/M:U", "https://A.b/C\tNEXT"},
        {"ftp://A.b/C\nnext", "/M:U", "ftp://A.b/C\nNEXT"},
        {"file://C:/Dir\"next", "/M:U", "file://C:/Dir\"NEXT"},
        {"http://a.b'next", "/M:U", "http://a.b'NEXT"},
        {std::string("http://a.b/") + kHiraganaA + kWideSpace + "Ab next", "/M:U",
         std::string("http://a.b/") + kHiraganaA + kWideSpace + "Ab NEXT"},
        {"go http://x.y/z. next", "/M:S", "Go http://x.y/z. next"},
        {"mailto:Ann.B@Ex.com-next", "/M:U", "mailto:Ann.B@Ex.com-NEXT"},
        {"mailto:Ann_next", "/M:U", "mailto:Ann_NEXT"},
        {"http://example.com", "/M:U/U", "HTTP://EXAMPLE.COM"},
        {"http:/", "/M:U", "HTTP:/"},
        {"http://", "/M:U", "http://"},
    });
}

TEST(ConvertWords, MixedCase) {
    RunTable({
        {"Hello HELLO hello", "/M:U", "Hello HELLO HELLO"},
        {"Hello HELLO hello", "/M:U/X", "HELLO HELLO HELLO"},
        {"hELLO", "/M:L", "hELLO"},
        {"heLLo", "/M:L", "heLLo"},
        {Wide("H") + "ello", "/M:U/Z", Wide("H") + "ello"},
        {"H" + Wide("ELLO"), "/M:L/Z", "h" + Wide("ello")},
        {Wide("HELLO"), "/M:L/Z", Wide("hello")},
    });
}

TEST(ConvertWorkBuffer, Layout) {
    HeapHandle heap = PlatformCreateHeap();
    const char source[] = "ab\x82";
    auto* text = static_cast<char*>(PlatformAlloc(heap, sizeof source));
    std::memcpy(text, source, sizeof source);
    uint32_t length = 99;
    ASSERT_TRUE(PrepareWorkBuffer(heap, text, length));
    ASSERT_EQ(length, 3u);
    for (uint32_t i = 0; i <= length; ++i) EXPECT_EQ(text[i], 0) << i;
    EXPECT_EQ(std::memcmp(text + length + 2, source, sizeof source), 0);
    PlatformDestroyHeap(heap);

    uint32_t size = 0;
    EXPECT_TRUE(WorkBufferSize(0, &size));
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(WorkBufferSize(1073741821u, &size));
    EXPECT_EQ(size, 0xFFFFFFFEu);
    EXPECT_FALSE(WorkBufferSize(1073741822u, &size));
    EXPECT_FALSE(WorkBufferSize(uint64_t{1} << 33, &size));
}

// A block that cannot be grown: the text stays as it was in both routes;
// the engine only says so, the tool's conversion step shows the box.
TEST(ConvertWorkBuffer, FailedGrowthLeavesTheTextAndTheToolReportsIt) {
    for (bool throughTool : {false, true}) {
        SCOPED_TRACE(throughTool ? "CaseTool::ConvertText" : "ConvertTextBlock");
        TestHooks::Reset();
        CaseTool& tool = FreshTool("/M:U");
        auto* text = static_cast<char*>(PlatformAlloc(tool.Link.Heap, 6));
        std::memcpy(text, "hello", 6);
        char* before = text;
        ASSERT_TRUE(TestHooks::FailAllocation(1));
        EXPECT_FALSE(throughTool ? tool.ConvertText(text)
                                 : ConvertTextBlock(tool.Link.Heap, text, tool.Options, tool.Engine));
        EXPECT_EQ(text, before);
        EXPECT_STREQ(text, "hello");
        if (throughTool) {
            ASSERT_EQ(TestHooks::Boxes().size(), 1u);
            EXPECT_EQ(TestHooks::Boxes()[0].Text, kTextNoMemory);
            EXPECT_EQ(TestHooks::Boxes()[0].Caption, kAppName);
            EXPECT_EQ(TestHooks::Boxes()[0].Style, kBoxError);
            EXPECT_EQ(TestHooks::Boxes()[0].Owner, TestWindow());
        } else {
            EXPECT_TRUE(TestHooks::Boxes().empty());
        }
        PlatformDestroyHeap(tool.Link.Heap);
        TestHooks::Reset();
    }
}

// Invalid and truncated Shift_JIS passes byte for byte.
TEST(ConvertWorkBuffer, InvalidShiftJisPassesUnchanged) {
    RunTable({
        {"ab\x82", "/M:U", "AB\x82"},
        {"ab\x82\nCD", "/M:L", "ab\x82\ncd"},
        {"\xFF\xFD\x80\xA0 ok", "/M:U", "\xFF\xFD\x80\xA0 OK"},
        {"\xB1\xB2 ok", "/M:U", "\xB1\xB2 OK"},
        {"\x82\x60\x82", "/M:L/ZI", "\x82\x81\x82"},
    });
}

}  // namespace

namespace {

using namespace convert_test;

// The pass converts the text where it stands, finding words and gaps 64
// bytes at a time where it can; it must give what the general steps give
// (ReferencePass.h). So must the pass with a
// keyword table whose one keyword never matches (it begins with a control
// character, so the table has no word index and every word takes the
// keyword step, one at a time), whatever the options and the text.
void ExpectPassesAgree(const std::string& text, const char* switches) {
    ToolOptions o = Options(switches);
    const std::string inPlace = Convert(text, o).Text;
    ASSERT_EQ(inPlace, ConvertByReference(text, o)) << switches << " | " << text;
    o.ProcessKeywordFile = 1;
    ASSERT_EQ(inPlace, Convert(text, o).Text) << switches << " K | " << text;
    ASSERT_EQ(inPlace.size(), text.size()) << switches << " | " << text;
}

TEST(ConvertWorkBuffer, InPlacePassAgreesWithTheGeneralSteps) {
    const char* const pieces[] = {
        "a", "b", "Z", "Q", "hello", "WORLD", "Mixed", "don't", "''", " ", "  ", ".", ":", "?",
        "\r\n", "\n", "\r", "> ", "\x81\x84", "|", "\t", "http://X.y/Z", "https://", "mailto:A@b.C",
        "ftp://", "file://", "\x82\x60", "\x82\x81", "\x82\x9A", "\x81\x66", "\x81\x44", "\x81\x46",
        "\x81\x40", "\x82\xA0", "\x8A\xBF", "\xB1", "\x82", "\xFF", "1", "-", "_", "@",
        "!", "(", "[", ")", "i", "\x81\x42", "\x81\x48", "\x81\x69", "\x81\x6A", "\x81\x5B",
    };
    const size_t count = sizeof pieces / sizeof pieces[0];
    const char* const switches[] = {"/M:U", "/M:L", "/M:C", "/M:S", "/M:S/F", "/M:C/IZXEF",
                                    "/M:U/ZW", "/M:L/LU", "/M:S/IZWXULEF", "/M:C/E/I",
                                    "/M:T", "/M:T/IZE", "/M:T/ZWUL", "/M:S/N", "/M:S/NIE",
                                    "/M:S/NLF", "/M:S/NZW", "/M:C/HN", "/M:C/HNL"};
    std::mt19937 rng(932);
    KeywordFile file("\x01never\n", "qv_never.kwd");
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        size_t n = rng() % 40;
        for (size_t k = 0; k < n; ++k) text += pieces[rng() % count];
        ExpectPassesAgree(text, switches[rng() % (sizeof switches / sizeof switches[0])]);
        if (HasFatalFailure()) return;
    }
    // Long stretches of plain ASCII, which the in-place pass takes in blocks.
    const char* const ascii[] = {"a", "I", "the", "THE", "Hello", "wORLD", "x", " ", " ", "  ",
                                 ". ", ": ", "'", "don't", "1", "-", "http://A.b/C ", "\r\n",
                                 "> quoted\n", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ", "!", ",", "? ",
                                 "(i) ", "(", "[", "i.", "I'M", ".)", "\r\n\r\n"};
    const size_t asciiCount = sizeof ascii / sizeof ascii[0];
    for (int i = 0; i < 1500; ++i) {
        std::string text;
        size_t n = 20 + rng() % 200;
        for (size_t k = 0; k < n; ++k) text += ascii[rng() % (k % 50 == 49 ? asciiCount : asciiCount - 3)];
        ExpectPassesAgree(text, switches[rng() % (sizeof switches / sizeof switches[0])]);
        if (HasFatalFailure()) return;
    }
    // Long lines of English words among Japanese text, which the in-place
    // pass also takes in blocks: kana, kanji, a katakana whose trail byte is
    // an ASCII letter (0x8341), the full-width letters, digits, stops,
    // colons and apostrophe, lead bytes without their trail bytes, words in
    // front of colons and addresses.
    const char* const mixed[] = {"a", "I", "the", "THE", "Hello", "wORLD", "iPhone", " ", " ",
                                 "\x82\xA0", "\x82\xF1", "\x8A\xBF", "\x83\x41", "\x83\x61z",
                                 "\xE0\x40", "\x81\x42", "\x81\x41", "\x81\x44", "\x81\x46",
                                 "\x82\x60", "\x82\x9A", "\x82\x4F", "\x81\x66", "\x81\x66s",
                                 "\x82 ", "\x81\x7F", "\xB1", "\xFD", ". ", ": ", "'", "don't",
                                 "Re:", "http:", "https://A.b/C ", "mailto:X@y.Z ", "ftp", "1", "!",
                                 "\r\n", "> quoted\n"};
    const size_t mixedCount = sizeof mixed / sizeof mixed[0];
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        size_t n = 20 + rng() % 200;
        for (size_t k = 0; k < n; ++k) text += mixed[rng() % (k % 40 == 39 ? mixedCount : mixedCount - 2)];
        ExpectPassesAgree(text, switches[rng() % (sizeof switches / sizeof switches[0])]);
        if (HasFatalFailure()) return;
    }
}

// Headline style in long lines: the same result as the general steps,
// listed words in every place of a line included.
TEST(ConvertWorkBuffer, HeadlineAgreesWithTheGeneralSteps) {
    const char* const pieces[] = {"the", "THE", "a", "an", "of", "OF", "and", "from", "into", "vs",
                                  "off", "with", "upon", "Via", "tHe", "theme", "on", "one",
                                  "Lord", "rings", "x", " ", " ", "  ", ", ", ". ", ": ", "'",
                                  "don't", "\x82\xA0", "\x8A\xBF", "\x83\x41", "\x82\x60",
                                  "\x81\x44", "http://A.b/C ", "1", "\r\n", "\n", "> of the\n"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    const char* const switches[] = {"/M:C/H", "/M:C/HI", "/M:C/HIZEF", "/M:C/HXL", "/M:C/HUW"};
    std::mt19937 rng(1313);
    KeywordFile file("\x01never\n", "qv_never.kwd");
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        size_t n = 20 + rng() % 200;
        for (size_t k = 0; k < n; ++k) text += pieces[rng() % (k % 50 == 49 ? count : count - 3)];
        ExpectPassesAgree(text, switches[rng() % (sizeof switches / sizeof switches[0])]);
        if (HasFatalFailure()) return;
    }
}

// Abbreviations end the stretches of ASCII words in front of the words that
// may begin one: the same result as the general steps.
TEST(ConvertWorkBuffer, AbbreviationsAgreeWithTheGeneralSteps) {
    const char* const pieces[] = {"e.g.", "E.G. ", "i.e.", "dr.", "Dr", "mrs.", "MR.", "vs.",
                                  "approx.", "ca", "cf.x", "the", "end", "a", "x", " ", " ", ". ",
                                  ": ", ", ", "'", "don't", "\x82\xA0", "\x8A\xBF", "\x81\x44",
                                  "\x82\x85\x81\x44", "1", "op. cit.", "OP.", "cit", "\r\n", "> dr. x\n"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    const char* const switches[] = {"/M:S/A", "/M:S/AI", "/M:S/AIZEF", "/M:S/AXLU"};
    std::mt19937 rng(1314);
    for (int i = 0; i < 3000; ++i) {
        // The built-in list (every entry needs a full stop behind its
        // letters), then lists with entries that do not.
        std::unique_ptr<AbbreviationFile> file;
        // The last five hundred: entries that begin longer ones, listed first.
        if (i >= 2500) file = std::make_unique<AbbreviationFile>("Dr\ndr.\ne.g\nE.G.\nop.\nOp. Cit.\n");
        else if (i >= 2000) file = std::make_unique<AbbreviationFile>("dr\nE.G.\nca,\nthe end\n");
        std::string text;
        size_t n = 20 + rng() % 200;
        for (size_t k = 0; k < n; ++k) text += pieces[rng() % (k % 50 == 49 ? count : count - 1)];
        const char* sw = switches[rng() % (sizeof switches / sizeof switches[0])];
        ToolOptions o = Options(sw);
        const std::string fast = Convert(text, o).Text;
        ASSERT_EQ(fast, ConvertByReference(text, o)) << sw << " | " << text;
    }
}

// Mail-shaped text: lines of English among Japanese, ended by CR LF, many
// quoted or indented, with addresses (some longer than a block, some
// inside another), apostrophes in words of every case, full-width words
// touching ASCII ones and full-width apostrophes. The blocks take most of it
// in; with the default marks and with marks of the host's (a letter among
// them), whatever the options, the result is the general steps'.
TEST(ConvertWorkBuffer, MailShapedTextAgreesWithTheGeneralSteps) {
    const char* const pieces[] = {
        "the", "Re", "THE", "a", "of", "Hello", "iPhone", "don't", "DON'T", "Don'T", "dOn't",
        "rock'n'roll", "dogs'", "it''s", "o'clock", "e.g.", "Dr. ", "\x82\x85\x81\x44\x82\x87\x81\x44", "'", " ", " ", "  ", ". ", ": ", ", ",
        "\x82\xA0", "\x8A\xBF", "\x83\x41", "\x81\x42", "\x81\x44", "\x82\x4F\x82\x50",
        "\x82\x60\x82\x61", "\x82\x81\x82\x9A", "ab\x82\x60", "\x82\x60" "ab", "\x82\x60\x81\x66\x82\x61",
        "ab\x81\x66s", "\x81\x66", "x", "\x82\x60" "b", "A\x82\x81", "\x82\x60\x81\x66s", "Don\x81\x66t",
        "\x82\x60'\x82\x81", "\x82\x81\x82\x60\x82\x81", "\x82\x61\x82\x81\x82\x82", "\x82\x79", "\x82\x9A",
        "https://example.co.jp/a/b?id=42 ", "http://A.b/C", "http://x/http://y ", "ftp://f.g/H\x82\xA0i ",
        "mailto:Taro.Y@Mail.example.ORG ", "mailto:a_b", "info@docs.example.org", "http:",
        "https://example.com/a-very-long-path/that/goes/on/and/on/past/one/block/index.html ",
        "\r\n", "\r\n", "\n", "\r", "\r\n> quoted Line\r\n", "\r\n>> A. b\r\n", "\r\n|x\r\n",
        "\r\n#hash\r\n", "\r\n  indented\r\n", "\r\n\t tab\r\n", "\r\n\x81\x40wide space\r\n",
        "\r\n\x81\x84wide quote\r\n", "\r\n\x81\x9A" "star\r\n", "\r\nxylophone\r\n", "\r\n:\r\n",
    };
    const size_t count = sizeof pieces / sizeof pieces[0];
    const char* const switches[] = {"/M:U", "/M:L", "/M:C", "/M:S", "/M:T", "/M:S/F", "/M:S/EF",
                                    "/M:C/E", "/M:U/E", "/M:T/E", "/M:S/LF", "/M:C/L", "/M:S/U",
                                    "/M:C/EU", "/M:S/IZXEF", "/M:C/IZXEF", "/M:U/IZWXULEF",
                                    "/M:L/XE", "/M:C/IE", "/M:C/H", "/M:C/HF", "/M:C/HE", "/M:C/HL",
                                    "/M:S/A", "/M:S/AEF", "/M:S/AL", "/M:C/Z", "/M:S/ZE", "/M:T/ZE",
                                    "/M:C/ZW", "/M:S/ZWE", "/M:U/ZE", "/M:L/Z", "/M:C/ZIE",
                                    "/M:S/ZXF", "/M:T/ZWX", "/M:C/ZWXE", "/M:S/AZE", "/M:S/AZWE",
                                    "/M:C/HE", "/M:S/N", "/M:S/NAEF", "/M:S/NIEL", "/M:C/HN",
                                    "/M:C/HNF", "/M:S/NZWE"};
    const size_t switchCount = sizeof switches / sizeof switches[0];
    std::mt19937 rng(2026);
    // Keywords that the pieces meet: at an address, in front of and behind
    // an apostrophe, in full width and across words.
    const std::string keywords =
        "http\nDon\nDON'T\nrock\nroll\n\x82\x97\x82\x8F\x82\x92\x82\x8C\x82\x84\nAB\nab\x82\x60\n"
        "the end\nre: x\nquoted\niPhone\nexample.co.jp\nHello x\n\x82\x81\x82\x9A\n";
    const std::string ini = TempFile("qv_mail_marks.ini");
    WriteFile(ini, "[Option]\r\nInyouhu=#x\x81\x9A\r\n");
    for (int i = 0; i < 4000; ++i) {
        // The built-in abbreviations, then a list with entries that need no
        // full stop, a full-width one, one with an apostrophe and one that
        // begins an address.
        std::unique_ptr<AbbreviationFile> abbreviations;
        if (i % 4 == 3)
            abbreviations = std::make_unique<AbbreviationFile>("dr\nE.G.\nca,\no'clock\n\x82\x85\x82\x87\x81\x44\nhttp\ndon\n");
        std::string text;
        const size_t n = 20 + rng() % 160;
        for (size_t k = 0; k < n; ++k) text += pieces[rng() % count];
        const char* sw = switches[rng() % switchCount];
        const char* iniPath = i % 3 == 0 ? ini.c_str() : nullptr;
        ToolOptions o = Options(sw);
        if (i % 5 == 4) {
            // Keywords that match: the fast pass against the plain one, both with them.
            KeywordFile file(keywords, "qv_mail.kwd");
            o.ProcessKeywordFile = 1;
            ASSERT_EQ(Convert(text, o, iniPath).Text, ConvertByReference(text, o, iniPath))
                << sw << "K" << (iniPath ? " (marks #x)" : "") << " | " << text;
            continue;
        }
        KeywordFile file("\x01never\n", "qv_never_mail.kwd");
        const std::string fast = Convert(text, o, iniPath).Text;
        ASSERT_EQ(fast, ConvertByReference(text, o, iniPath)) << sw << (iniPath ? " (marks #x)" : "") << " | " << text;
        o.ProcessKeywordFile = 1;
        ASSERT_EQ(fast, Convert(text, o, iniPath).Text) << sw << " K | " << text;
    }
    std::remove(ini.c_str());
}

// Keywords that grow the text move the unread source up, in long texts
// too: with the growth early, late and in bursts between shrinking, the
// result is what the general steps give.
TEST(ConvertWorkBuffer, GrowthInLongTextsAgreesWithTheGeneralSteps) {
    KeywordFile file("\x82\x97\x82\x8F\x82\x92\x82\x84\nShrunk\n", "qv_growth.kwd");   // ｗｏｒｄ, Shrunk
    const std::string shrink = Wide("shrunk") + " ";
    struct Shape {
        const char* Name;
        size_t Plain;    // bytes of text without keywords in front
        size_t Words;    // "word"s that grow, each among other words
        size_t Every;    // a shrinking word after every that many
    } shapes[] = {{"early", 0, 60000, 0}, {"late", 200000, 30000, 0}, {"mixed", 1000, 50000, 3}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        std::string text;
        while (text.size() < shape.Plain) text += "plain text \x82\xA0 ";
        for (size_t i = 0; i < shape.Words; ++i) {
            text += i % 7 ? "word " : "Word, other. ";
            if (shape.Every && i % shape.Every == 0) text += shrink;
        }
        for (const char* sw : {"/M:C/K", "/M:S/KE"}) {
            const ToolOptions o = Options(sw);
            const std::string fast = Convert(text, o).Text;
            ASSERT_EQ(fast, ConvertByReference(text, o)) << sw;
            ASSERT_GT(fast.size(), text.size()) << sw;
        }
    }
}

// The in-place pass scans 64 bytes at a time from where a step left off. A
// word, a pair whose trail byte looks like a letter, a full-width letter, an
// address and a lead byte without its trail byte, each slid over every offset
// across two block edges and up to the end of the text, give what the
// general steps give.
TEST(ConvertWorkBuffer, BlockEdgesAgreeWithTheGeneralSteps) {
    const char* const probes[] = {"word", "Mixed", "\x83\x41\x62\x63", "\x82\x60\x82\x81", "http://a.B/c",
                                  "\x8A\xBFx", "\x82", "ab\x81\x66s", "end. Next", "x\x81\x44y",
                                  "end? (i) i) [i]", "\x81\x69i\x81\x6A", "\x81\x5B[i]", "a.b! i'm",
                                  "\r\n \r\nx"};
    const char* const switches[] = {"/M:U", "/M:L/ZE", "/M:C/IZXEF", "/M:S", "/M:S/ZWU",
                                    "/M:T/IZE", "/M:S/NE", "/M:S/NLZ"};
    const std::string filler = "\x82\xA0\x8A\xBF ab CD ef\x81\x42 ";
    KeywordFile file("\x01never\n", "qv_never.kwd");
    for (const char* probe : probes) {
        for (size_t offset = 0; offset < 140; ++offset) {
            std::string text;
            while (text.size() < offset) text += offset % 2 ? "\x82\xA0" : " ";
            text += probe;
            text += " ";
            while (text.size() < 160 - offset / 2) text += filler;
            for (const char* s : switches) {
                ExpectPassesAgree(text, s);
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
