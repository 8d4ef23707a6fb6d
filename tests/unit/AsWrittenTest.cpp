// English as it is written: the acronyms, addresses and typographic
// apostrophes of R, headline style's compounds, colons, brackets and small
// words, and the full-width sentence marks and the pronoun of N, one table
// per rule; the complaints the rules answer, before and after.
#include "ConvertTestSupport.h"

#include "convert/Rules.h"

namespace {

using namespace convert_test;

constexpr const char kTypographic[] = "\x81\x66";   // ’

std::string T(const char* a, const char* b) { return std::string(a) + kTypographic + b; }

// Two or more capitals are kept on a line that holds a word in lower case;
// a line in capitals changes as without R. Q&A and AT&T are one word.
// Keywords and abbreviations still win.
TEST(AsWritten, Acronyms) {
    RunTable({
        {"we keep NASA capitalized", "/M:S/R", "We keep NASA capitalized"},
        {"we keep NASA capitalized", "/M:C/R", "We Keep NASA Capitalized"},
        {"WE KEEP NASA CAPITALIZED", "/M:S/R", "We keep nasa capitalized"},
        {"WE KEEP NASA\nthe agency", "/M:S/R", "We keep nasa\nthe agency"},
        {"the agency\nNASA IS HERE", "/M:S/R", "The agency\nnasa is here"},
        {"NASA is here", "/M:S/R", "NASA is here"},
        {"an FAQ. THE END", "/M:S/R", "An FAQ. THE END"},
        {"a Q&A with AT&T", "/M:S/RI", "A Q&A with AT&T"},
        {"A Q&A WITH AT&T", "/M:S/RI", "A q&a with at&t"},
        {"a Q&a with AT&t", "/M:S/RI", "A q&a with AT&t"},
        {"NASA's view", "/M:S/RE", "NASA's view"},
        {"I'M here", "/M:S/RE", "I'm here"},
        {"a I here", "/M:S/RI", "A i here"},
        {Wide("NASA") + " is here", "/M:S/RZ", Wide("NASA") + " is here"},
        {Wide("NASA") + " IS HERE", "/M:S/RZ", Wide("Nasa") + " is here"},
        {Wide("nasa") + " is here", "/M:S/R", Wide("nasa") + " is here"},
        {"DR. NO is here", "/M:S/RA", "Dr. NO is here"},
        // R acts in each-word and sentence mode only.
        {"we keep NASA", "/M:L/R", "we keep nasa"},
        {"we keep NASA", "/M:T/R", "WE KEEP nasa"},
    });
    KeywordFile keywords("Ibm\n", "qv_acronyms.kwd");
    RunTable({{"use IBM and NASA here", "/M:S/RK", "Use Ibm and NASA here"}});
}

// Mail addresses, dotted names and URLs with capital schemes are one unit:
// kept when they hold a lower-case letter, lowered whole when written in
// capitals; none starts a capital. Under U there are no units.
TEST(AsWritten, Addresses) {
    RunTable({
        {"email email@example.com address", "/M:C/R", "Email email@example.com Address"},
        {"mail JOHN.DOE@EXAMPLE.COM now", "/M:S/R", "Mail john.doe@example.com now"},
        {"MAIL JOHN.DOE@EXAMPLE.COM NOW", "/M:S/R", "Mail john.doe@example.com now"},
        {"x first_last+tag@mail-host.example.org.", "/M:S/R", "x first_last+tag@mail-host.example.org."},
        {"TheStreet.com", "/M:C/R", "TheStreet.com"},
        {"see www.gnu.org. next", "/M:S/R", "See www.gnu.org. Next"},
        {"SEE WWW.GNU.ORG. NEXT", "/M:S/R", "See www.gnu.org. Next"},
        {"edit package.json now", "/M:C/R", "Edit package.json Now"},
        {"WWW.GNU.ORG IS IT", "/M:S/R", "www.gnu.org is it"},
        {"<HTTPS://FSF.ORG/>", "/M:S/IEANR", "<https://fsf.org/>"},
        {"GO TO HTTP://EXAMPLE.COM/A?B=C NOW", "/M:S/R", "Go to http://example.com/a?b=c now"},
        {"go to http://Example.com/A now", "/M:C/R", "Go To http://Example.com/A Now"},
        {"MAILTO:A@B.CO", "/M:C/R", "mailto:a@b.co"},
        // Names that are none: one run, a last run of one letter or with a
        // digit, no dot; e.g. and i.e. stay words.
        {"the end.Then x", "/M:S/R", "The end.Then x"},
        {"E.G. U.S.A. V1.2 SONG.MP3 X", "/M:S/RI", "E.G. U.S.A. V1.2 Song.Mp3 x"},
        {"SONG.MP3.OGG", "/M:S/R", "song.mp3.ogg"},
        {"AB@CD NO", "/M:S/R", "Ab@cd no"},
        // Under U every address is converted word by word.
        {"MAIL JOHN@EXAMPLE.COM NOW", "/M:S/RU", "Mail john@example.Com now"},
        {"mail JOHN@EXAMPLE.COM now", "/M:S/RU", "Mail JOHN@EXAMPLE.COM now"},
        {"mail John@Example.com now", "/M:C/RU", "Mail John@Example.Com Now"},
        {"TheStreet.com", "/M:C/RUX", "Thestreet.Com"},
        // Without R as before: only lower-case schemes and mailto: are known.
        {"email email@example.com address", "/M:C", "Email Email@Example.Com Address"},
        {"<HTTPS://FSF.ORG/>", "/M:S/IEAN", "<Https://fsf.org/>"},
    });
}

// The typographic apostrophe between two letters joins them under R as '
// does under E, whatever E says and whatever its width.
TEST(AsWritten, TypographicApostrophe) {
    RunTable({
        {T("Apple", "s"), "/M:C/EI", T("Apple", "S")},
        {T("Apple", "s"), "/M:C/EIR", T("Apple", "s")},
        {T("apple", "s"), "/M:C/R", T("Apple", "s")},
        {T("APPLE", "S") + " PIE", "/M:S/R", T("Apple", "s") + " pie"},
        {T("don", "t") + " go", "/M:U/R", T("DON", "t") + " GO"},
        {T("don", "t") + " go", "/M:S/R", T("Don", "t") + " go"},
        {T("dogs", " run"), "/M:C/R", T("Dogs", " Run")},
        {T("dogs", " run"), "/M:C/RE", T("Dogs", " Run")},
        {Wide("DON") + kTypographic + Wide("T"), "/M:C/RZ", Wide("Don") + kTypographic + Wide("t")},
        {T("don", "") + Wide("T"), "/M:C/RZW", T("Don", "") + Wide("T")},
        {T("I", "M HERE"), "/M:S/RN", T("I", "m here")},
    });
}

// Headline style's small words, the full stop of v. and vs., compounds,
// colons and brackets; H takes R with it.
TEST(Headline, AsTheStyleGuidesWriteIt) {
    RunTable({
        {"SEE IF IT WORKS", "/M:C/H", "See if It Works"},
        {"COQ EN PATE", "/M:C/H", "Coq en Pate"},
        {"ROE V. WADE", "/M:C/HI", "Roe v. Wade"},
        {"KRAMER VS. THE WORLD", "/M:C/H", "Kramer vs. the World"},
        {"KRAMER VS. THE WORLD", "/M:C/HN", "Kramer vs. the World"},
        {"THIS V.", "/M:C/HI", "This V."},
        {"roe v wade", "/M:C/HI", "Roe v Wade"},
        {"start on-demand end", "/M:C/H", "Start On-Demand End"},
        {"start in-or-out end", "/M:C/H", "Start In-or-Out End"},
        {"the sign-in sheet", "/M:C/H", "The Sign-In Sheet"},
        {"the built-in-to-it part", "/M:C/H", "The Built-in-to-It Part"},
        {"one on: an end", "/M:C/H", "One On: An End"},
        {"one on: an end", "/M:C/HN", "One On: An End"},
        {"one on\x81\x46 an end", "/M:C/HN", "One On\x81\x46 An End"},
        {"star wars (the saga): a new hope", "/M:C/HI", "Star Wars (the Saga): A New Hope"},
        {"meet at 12:30 in it", "/M:C/HN", "Meet at 12:30 in It"},
        {"your hair[cut] looks", "/M:C/H", "Your Hair[cut] Looks"},
        {"keep that colo(u)r", "/M:C/H", "Keep That Colo(u)r"},
        {"f(x) of (a) thing", "/M:C/HI", "F(x) of (a) Thing"},
        {"we keep NASA capitalized", "/M:C/HE", "We Keep NASA Capitalized"},
        {T("apple", "s pie"), "/M:C/H", T("Apple", "s Pie")},
        // Without H the compound, colon and bracket rules do not apply.
        {"start on-demand: colo(u)r", "/M:C/I", "Start On-Demand: Colo(U)R"},
    });
}

// N: ？ and ！ end a sentence wherever they stand, ． unless a full-width
// letter or digit follows; the pronoun behind a closing quote and with
// full-width letters.
TEST(EnglishSentences, FullWidthMarksAndThePronoun) {
    const std::string question = "\x81\x48", bang = "\x81\x49", stop = "\x81\x44";
    const std::string desu = "\x82\xC5\x82\xB7";   // です
    RunTable({
        {"OK \x96\x7B\x93\x96\x82\xC5\x82\xB7\x82\xA9" + question + "THE ANSWER IS YES.", "/M:S/N",
         "Ok \x96\x7B\x93\x96\x82\xC5\x82\xB7\x82\xA9" + question + "The answer is yes."},
        {"OK \x96\x7B\x93\x96\x82\xC5\x82\xB7\x82\xA9" + question + "THE ANSWER IS YES.", "/M:S",
         "Ok \x96\x7B\x93\x96\x82\xC5\x82\xB7\x82\xA9" + question + "the answer is yes."},
        {"OK " + desu + bang + "THE END", "/M:S/N", "Ok " + desu + bang + "The end"},
        {"OK " + desu + stop + "THE END", "/M:S/N", "Ok " + desu + stop + "The end"},
        {Wide("www") + stop + Wide("gnu") + stop + Wide("org") + " AND " + Wide("1") + stop + Wide("5") + " X", "/M:S/NZI",
         Wide("Www") + stop + Wide("gnu") + stop + Wide("org") + " and " + Wide("1") + stop + Wide("5") + " x"},
        {"GO" + stop + "\x81\x76" + Wide("a") + " X", "/M:S/NZI", "Go" + stop + "\x81\x76" + Wide("a") + " x"},
        {"GO. THEN?NOT", "/M:S/N", "Go. Then?not"},
        {"HE SAID 'I'", "/M:S/EN", "He said 'I'"},
        {"HE SAID 'I'", "/M:S/N", "He said 'I'"},
        {"SO " + std::string("\x82\x89'\x82\x8D") + " HERE, I'" + Wide("VE"), "/M:S/ENZ",
         "So " + std::string("\x82\x68'\x82\x8D") + " here, I'" + Wide("ve")},
        {"SO I'S", "/M:S/ENI", "So i's"},
        // A URL that holds an opening bracket (a stop of the blocks under
        // N) and a quoted line behind it in the same block.
        {"ab http://x/(a) y\n> quoted. line\n", "/M:S/N", "Ab http://x/(a) y\n> quoted. line\n"},
        {"ab colo(u)r y\n> quoted. line\n", "/M:C/HN", "Ab Colo(u)r y\n> quoted. line\n"},
    });
}

// The complaints behind the rules: what the switches gave, and what the same
// text gives with the rule. `Before` is checked where switches without the
// new letter still give it; headline style changed with its rules, so its
// old outputs are those of the build before them.
TEST(AsWritten, ComplaintsBeforeAndAfter) {
    struct Row {
        std::string Input;
        const char* OldSwitches;   // null: headline style's old output, no longer given
        std::string Before;
        const char* Switches;
        std::string After;
    };
    const std::string desu = "\x82\xC5\x82\xB7";
    const Row rows[] = {
        {"we keep NASA capitalized", nullptr, "We Keep Nasa Capitalized", "/M:C /HE", "We Keep NASA Capitalized"},
        {"we keep NASA capitalized", "/M:S", "We keep nasa capitalized", "/M:S /R", "We keep NASA capitalized"},
        {"email email@example.com address", nullptr, "Email Email@Example.Com Address", "/M:C /H",
         "Email email@example.com Address"},
        {"TheStreet.com", "/M:C /X", "Thestreet.Com", "/M:C /H", "TheStreet.com"},
        {"<HTTPS://FSF.ORG/>", "/M:S/IEAN", "<Https://fsf.org/>", "/M:S/IEANR", "<https://fsf.org/>"},
        {"start on-demand end", nullptr, "Start on-Demand End", "/M:C /H", "Start On-Demand End"},
        {"start in-or-out end", nullptr, "Start in-or-Out End", "/M:C /H", "Start In-or-Out End"},
        {"one on: an end", nullptr, "One on: An End", "/M:C /H", "One On: An End"},
        {"your hair[cut] looks", nullptr, "Your Hair[Cut] Looks", "/M:C /H", "Your Hair[cut] Looks"},
        {"keep that colo(u)r", nullptr, "Keep That Colo(U)R", "/M:C /HI", "Keep That Colo(u)r"},
        {"this v. that", nullptr, "This V. That", "/M:C /HI", "This v. That"},
        {T("Apple", "s"), "/M:C /E /I", T("Apple", "S"), "/M:C /E /I /R", T("Apple", "s")},
        // The text in front of the mark: at the start of a text the first
        // word is capitalised in any case.
        {"OK \x96\x7B\x93\x96\x82\xC5\x82\xB7\x82\xA9\x81\x48THE ANSWER IS YES.", "/M:S/IEAN",
         "Ok \x96\x7B\x93\x96\x82\xC5\x82\xB7\x82\xA9\x81\x48the answer is yes.", "/M:S/IEAN",
         "Ok \x96\x7B\x93\x96\x82\xC5\x82\xB7\x82\xA9\x81\x48The answer is yes."},
        {"OK " + desu + "\x81\x44THE END", "/M:S/N", "Ok " + desu + "\x81\x44the end", "/M:S/N",
         "Ok " + desu + "\x81\x44The end"},
        {"HE SAID 'I'", "/M:S/EN", "He said 'i'", "/M:S/EN", "He said 'I'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Input + " | " + r.Switches);
        EXPECT_EQ(Convert(r.Input, r.Switches), r.After);
        // The N rows changed N itself: their old outputs are the build's before.
        if (r.OldSwitches && std::string(r.OldSwitches) != r.Switches) {
            EXPECT_EQ(Convert(r.Input, r.OldSwitches), r.Before);
        }
    }
}

// R acts in each-word and sentence mode only, and H takes it with it.
TEST(AsWritten, OptionsAsTheEngineTakesThem) {
    struct Row {
        const char* Switches;
        int AsWritten;
    } rows[] = {
        {"/M:C/R", 1}, {"/M:S/R", 1}, {"/M:U/R", 0}, {"/M:L/R", 0}, {"/M:T/R", 0},
        {"/M:C/H", 1}, {"/M:C/Hr", 1}, {"/M:S/H", 0}, {"/M:C", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Switches);
        EXPECT_EQ(NormaliseOptions(Options(r.Switches)).AsWritten, r.AsWritten);
    }
}

// The bytes that decide a word by themselves (rules::IsPlainBehind): behind
// none of them does any rule take more than the word or begin a headline
// context, whatever follows.
TEST(AsWritten, PlainBytesBehindAWordBeginNoRule) {
    const ToolOptions o = NormaliseOptions(Options("/M:C/HRZE"));
    for (int b = 0; b < 256; ++b) {
        if (!rules::IsPlainBehind(static_cast<unsigned char>(b))) continue;
        for (int f = 0; f < 256; ++f) {
            std::string text = "v";
            text += static_cast<char>(b);
            text += static_cast<char>(f);
            text += "x.com:y@z.org-(w)";
            text += std::string(8, '\0');
            SCOPED_TRACE(testing::Message() << "byte " << b << " then " << f);
            const char* word = text.c_str();
            ASSERT_EQ(rules::UnitLength(word, 1, o), 0u);
            ASSERT_EQ(rules::AmpersandUnitLength(word, 1, o), 0u);
            ASSERT_EQ(rules::BracketedLength(word, 1, o), 1u);
            ASSERT_EQ(headline::FullStopTaken(word, 1), 0u);
            ASSERT_FALSE(headline::BeforeColon(word + 1));
            ASSERT_FALSE(headline::JoinsCompound(word + 1));
        }
    }
}

// The short way of DecideWord (rules::IsDecidedByLetters) against the full
// one: every byte behind a word, before a few characters that rules look
// for, in the modes with R, headline style, N and none of them.
TEST(AsWritten, TheShortWayDecidesAsTheFullOne) {
    const char* const followers[] = {"", " ", "a", "A", "1", ".", ":", "@", "-", "&", "(", ")", "x.com", "b@c.de",
                                     "\x81\x66", "\x82\x81", "\x82\x60", "//x"};
    for (const char* switches : {"/M:S/R", "/M:C/R", "/M:C/H", "/M:S/N", "/M:S/IAN", "/M:C/RU", "/M:C"}) {
        const ToolOptions o = NormaliseOptions(Options(switches));
        for (int b = 0; b < 256; ++b) {
            for (const char* f : followers) {
                for (const char* word : {"ab", "AB", "v", "i"}) {
                    std::string text = std::string(word) + static_cast<char>(b) + f + std::string(16, '\0');
                    const auto length = static_cast<uint32_t>(std::strlen(word));
                    const rules::WordExtent extent{length, true};
                    for (const bool start : {false, true}) {
                        const rules::WordPlace place{start, start, false, !start, false};
                        const rules::WordFate shortWay = rules::DecideWord(text.c_str(), extent, o, place);
                        const rules::WordFate full = rules::DecideWordFully(text.c_str(), extent, o, place);
                        SCOPED_TRACE(testing::Message() << switches << " " << word << " byte " << b << " then " << f);
                        ASSERT_EQ(shortWay.Length, full.Length);
                        ASSERT_EQ(shortWay.Map, full.Map);
                        ASSERT_EQ(shortWay.AsciiLetters, full.AsciiLetters);
                        ASSERT_EQ(shortWay.SentenceStartBehind, full.SentenceStartBehind);
                        ASSERT_EQ(shortWay.CompoundBehind, full.CompoundBehind);
                    }
                }
            }
        }
    }
}

// Under R the block route hands the words whose rules reach past their
// letters to the character walk; long texts of them give what the general
// steps give, line by line in capitals and in mixed case.
TEST(AsWritten, AgreesWithTheGeneralSteps) {
    const char* const pieces[] = {"NASA", "nasa", "Nasa", "the", "THE", "a", "I", "Q&A", "AT&T", "AT&t", "&",
                                  "x@y.com", "JOHN.DOE@EXAMPLE.COM", "john_doe+x@mail-1.example.org",
                                  "www.gnu.org", "WWW.GNU.ORG", "TheStreet.com", "e.g.", "v1.2", "song.mp3",
                                  "HTTPS://FSF.ORG/", "http://A.b/C", "MAILTO:A@B.C", "Apple\x81\x66s",
                                  "DON\x81\x66T", "\x81\x66", "on-demand", "in-or-out", "sign-in", "-", "on:",
                                  ": ", "hair[cut]", "colo(u)r", "(", ")", "[", "v.", "vs.", "V", "if", "en",
                                  " ", " ", "  ", ". ", ".", "? ", "'", "I'", "\x82\x60\x82\x61", "\x82\x81",
                                  "\x81\x44", "\x81\x48", "\x81\x49", "\x8A\xBF", "\x83\x41", "1", "\r\n",
                                  "\n", "> quoted NASA line\n"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    const char* const switches[] = {"/M:S/R", "/M:C/R", "/M:S/IEANR", "/M:C/HEIR", "/M:C/H", "/M:C/HN",
                                    "/M:S/RZ", "/M:C/RZW", "/M:S/RU", "/M:C/HXL", "/M:S/RKE", "/M:C/HIZEF"};
    std::mt19937 rng(2929);
    KeywordFile file("\x01never\nNasa\n", "qv_written.kwd");
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const size_t n = 10 + rng() % 160;
        const bool capitals = rng() % 3 == 0;
        for (size_t k = 0; k < n; ++k) {
            std::string piece = pieces[rng() % (k % 40 == 39 ? count : count - 3)];
            if (capitals)
                for (char& c : piece) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
            text += piece;
        }
        const char* sw = switches[rng() % (sizeof switches / sizeof switches[0])];
        const ToolOptions o = Options(sw);
        ASSERT_EQ(Convert(text, o).Text, ConvertByReference(text, o)) << sw << " | " << text;
    }
}

}  // namespace
