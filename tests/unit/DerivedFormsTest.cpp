// The forms the fast routes hold of the character rules, swept against the
// rules themselves: the character sets (CharSets.h) against their
// predicates, the gap scan's byte table and the block finder's masks
// (BlockMasks.h) against the character classes, the blank, line-break,
// bracket and sentence rules asked at every character of a text that holds
// every single byte and every two-byte sequence from a byte 0x80 on, each
// in both orders beside a letter, a blank and a line break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertTestSupport.h"
#include "convert/BlockMasks.h"
#include "convert/Pass.h"

namespace {

using namespace convert_test;

#if defined(__SSE2__)
// Every byte in every lane of a load, and every pair of bytes through the
// lane boundaries: the set's form against the predicate it was built from.
template <CodeRule Rule>
void SweepSet(const char* name) {
    SCOPED_TRACE(name);
    for (unsigned b = 0; b < 256; ++b) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(b));
        EXPECT_EQ(_mm_movemask_epi8(BytesIn<Rule>(v)), Rule(b) ? 0xFFFF : 0) << "byte " << b;
    }
    for (unsigned lead = 0; lead < 256; ++lead) {
        alignas(16) unsigned char leads[16], trails[16];
        for (unsigned t0 = 0; t0 < 256; t0 += 16) {
            for (unsigned i = 0; i < 16; ++i) {
                leads[i] = static_cast<unsigned char>(lead);
                trails[i] = static_cast<unsigned char>(t0 + i);
            }
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(leads));
            const __m128i next = _mm_load_si128(reinterpret_cast<const __m128i*>(trails));
            const int bits = _mm_movemask_epi8(PairsIn<Rule>(v, next));
            for (unsigned i = 0; i < 16; ++i) {
                const bool pair = IsShiftJisPair(leads[i], trails[i]);
                EXPECT_EQ((bits >> i) & 1, pair && Rule(lead << 8 | trails[i]) ? 1 : 0)
                    << std::hex << "pair " << lead << " " << unsigned{trails[i]};
            }
        }
    }
}

TEST(DerivedForms, CharacterSetsHoldTheirRules) {
    using namespace blockchars;
    SweepSet<AsciiLetter>("ascii letters");
    SweepSet<Nul>("nul");
    SweepSet<Apostrophe>("apostrophe");
    SweepSet<WideApostrophe>("full-width apostrophe");
    SweepSet<AsciiUpper>("ASCII upper case");
    SweepSet<AddressMark>("address marks");
    SweepSet<WideLetter>("full-width letters");
    SweepSet<LineBreak>("line breaks");
    SweepSet<Blank>("blanks");
    SweepSet<Opening>("opening brackets");
    SweepSet<EndsPlain>("sentence ends");
    SweepSet<EndsEnglish>("English sentence ends");
    SweepSet<Lead>("lead bytes");
    SweepSet<Trail>("trail bytes");
}
#endif

// Every single byte and every two bytes from a lead-range byte on, each
// behind and in front of a letter, a blank and a line break, separated by
// '-' (no trail byte, so nothing joins across it).
std::string EveryCharacterInContext() {
    std::vector<std::string> items;
    for (unsigned b = 0; b < 256; ++b) items.push_back(std::string(1, static_cast<char>(b)));
    for (unsigned lead = 0x80; lead < 256; ++lead)
        for (unsigned t = 0; t < 256; ++t) items.push_back({static_cast<char>(lead), static_cast<char>(t)});
    std::string text;
    size_t n = 0;
    for (const std::string& item : items)
        for (const char* context : {"a", " ", "\n"}) {
            text += std::string(1 + n++ % 3, '-');
            text += context + item;
            text += std::string(1 + n++ % 2, '-');
            text += item + context;
        }
    return text + std::string(80, '-');
}

// The characters' starts of `text`, as the character walk finds them.
std::vector<bool> CharacterStarts(const std::string& text) {
    std::vector<bool> starts(text.size(), false);
    for (size_t i = 0; i < text.size(); i += IsDoubleBytePair(text.c_str() + i) ? 2 : 1) starts[i] = true;
    return starts;
}

// The gap scan's table: every byte's kind as the rules give it.
TEST(DerivedForms, GapTableHoldsTheRules) {
    for (const char* switches : {"/M:S", "/M:S/N"}) {
        const ToolOptions o = Options(switches);
        const gap::ByteTable& table = o.EnglishSentences ? gap::kEnglishBytes : gap::kBytes;
        for (unsigned c = 0; c < 256; ++c) {
            SCOPED_TRACE(testing::Message() << switches << " byte " << c);
            const unsigned kind = table.Kind[c];
            const CharClass cls = ClassOfByte(c);
            const bool lead = IsLeadByte(static_cast<unsigned char>(c));
            if (lead) {
                bool plain = true;
                for (unsigned t = 0; t < 256; ++t) {
                    const unsigned code = c << 8 | t;
                    if (!IsTrailByte(static_cast<unsigned char>(t))) continue;
                    if (IsWideLetterClass(ClassOfPair(code)) || rules::EndsSentence(code, Options("/M:S")) ||
                        rules::EndsSentence(code, Options("/M:S/N")) || sentence::IsOpeningBracketCode(code))
                        plain = false;
                }
                EXPECT_EQ(kind, plain ? gap::kLead | gap::kPlainLead : gap::kLead);
                continue;
            }
            EXPECT_EQ((kind & gap::kStop) != 0, cls == CharClass::End || IsLetterClass(cls));
            EXPECT_EQ((kind & gap::kLineBreak) != 0, c == '\r' || c == '\n');
            if (c == '\r' || c == '\n') continue;
            EXPECT_EQ((kind & gap::kPunct) != 0, rules::EndsSentence(c, o));
            EXPECT_EQ((kind & gap::kOpening) != 0, o.EnglishSentences && sentence::IsOpeningBracket(
                                                                              std::string(1, static_cast<char>(c)).c_str()));
        }
    }
}

#if defined(__SSE2__)
struct ExpectedBits {
    std::vector<bool> Letters, Ends, Breaks, Blanks, Stop, Joins, WideLetters, Upper, AddressMarks;
};

// What each mask should hold at each byte of `text`, from the rules asked at
// each character's start.
ExpectedBits AskTheRules(const std::string& text, const std::vector<bool>& starts, const ToolOptions& o) {
    const size_t n = text.size();
    ExpectedBits e{std::vector<bool>(n), std::vector<bool>(n), std::vector<bool>(n), std::vector<bool>(n),
                   std::vector<bool>(n), std::vector<bool>(n), std::vector<bool>(n), std::vector<bool>(n),
                   std::vector<bool>(n)};
    for (size_t i = 0; i < n; ++i) {
        if (!starts[i]) continue;
        const char* p = text.c_str() + i;
        const CharClass cls = ClassifyChar(p);
        e.Letters[i] = cls == CharClass::Upper || cls == CharClass::Lower;
        e.Upper[i] = cls == CharClass::Upper;
        e.AddressMarks[i] = !o.ProcessURLString && CharWidth(cls) == 1 && rules::IsAddressMark(static_cast<unsigned char>(*p));
        e.Breaks[i] = sentence::IsLineBreakByte(*p);
        e.Ends[i] = e.Breaks[i] ? rules::EndsSentence('\n', o) : rules::EndsSentence(rules::CodeAt(p), o);
        for (uint32_t w = 0; w < sentence::BlankWidth(p); ++w) e.Blanks[i + w] = true;
        e.Stop[i] = cls == CharClass::End || (o.EnglishSentences && sentence::IsOpeningBracket(p));
        e.Joins[i] = IsWideLetterClass(cls) || cls == CharClass::WideApostrophe ||
                     (o.ConsiderQuotationAsEnglishWord && cls == CharClass::Apostrophe);
        e.WideLetters[i] = IsWideLetterClass(cls);
    }
    return e;
}

// True when the 64 bits of `mask` are the expected bits from `at` on.
bool ExpectBits(uint64_t mask, const std::vector<bool>& expected, size_t at, const char* name,
                const std::string& text, size_t block) {
    for (uint32_t i = 0; i < 64; ++i)
        if (((mask >> i) & 1) != expected[at + i]) {
            ADD_FAILURE() << name << " at byte " << block + i << std::hex << " (0x"
                          << unsigned{static_cast<unsigned char>(text[block + i])} << " 0x"
                          << unsigned{static_cast<unsigned char>(text[block + i + 1])} << ")";
            return false;
        }
    return true;
}

// The block finder's masks, block by block at character starts that move
// through every offset of the block, against the rules asked at every
// character.
TEST(DerivedForms, BlockMasksHoldTheRules) {
    const std::string text = EveryCharacterInContext();
    const std::vector<bool> starts = CharacterStarts(text);
    for (const char* switches : {"/M:S", "/M:S/EFU", "/M:S/NE", "/M:S/N"}) {
        SCOPED_TRACE(switches);
        const ToolOptions o = NormaliseOptions(Options(switches));
        const ExpectedBits e = AskTheRules(text, starts, o);
        int failures = 0;
        for (size_t at = 0; at + 65 < text.size() && failures < 5; at += 37) {
            while (!starts[at]) ++at;
            const BlockMasks m =
                o.EnglishSentences ? ScanBlock<true>(text.c_str() + at, o) : ScanBlock<false>(text.c_str() + at, o);
            // A pair that begins at the block's last byte reaches past it.
            const bool pastTheEnd = starts[at + 63] && IsDoubleBytePair(text.c_str() + at + 63);
            EXPECT_EQ(m.End, pastTheEnd ? 63u : 64u) << "block at " << at;
            const bool fields[] = {
                ExpectBits(m.Letters, e.Letters, at, "Letters", text, at),
                ExpectBits(m.Ends, e.Ends, at, "Ends", text, at),
                ExpectBits(m.Breaks, e.Breaks, at, "Breaks", text, at),
                ExpectBits(m.Blanks, e.Blanks, at, "Blanks", text, at),
                ExpectBits(m.Stop, e.Stop, at, "Stop", text, at),
                ExpectBits(m.Joins, e.Joins, at, "Joins", text, at),
                ExpectBits(m.WideLetters, e.WideLetters, at, "WideLetters", text, at),
                ExpectBits(m.Upper, e.Upper, at, "Upper", text, at),
                ExpectBits(m.AddressMarks, e.AddressMarks, at, "AddressMarks", text, at),
            };
            bool held = true;
            for (bool field : fields) held = held && field;
            failures += held ? 0 : 1;
        }
    }
}
#endif

}  // namespace

#include "convert/Abbreviations.h"
#include "convert/MaskPlan.h"

namespace {

using namespace convert_test;

// The plan the blocks decide plain ASCII words by, against the rule book:
// every word of one to three letters from a, b, z in either case, at a
// sentence start and elsewhere, in every mode with the options that change
// eligibility, eligible and mapped by the plan exactly as IsEligible,
// CaseMapFor and ApplyCaseMap decide.
TEST(DerivedForms, MaskPlanHoldsTheRules) {
    const std::string letters = "abzABZ";
    for (const char* mode : {"/M:U", "/M:L", "/M:C", "/M:S", "/M:T"}) {
        for (const char* options : {"", "/I", "/X", "/IX", "/IZXEF", "/NE"}) {
            const ToolOptions o = NormaliseOptions(Options((std::string(mode) + options).c_str()));
            ConvertEngine engine = TestEngine();
            const MaskPlan plan = MakeMaskPlan(o, engine);
            engine.Release();
            ASSERT_TRUE(plan.On) << mode << options;
            // The plan passes words of full-width letters exactly when the
            // rule book makes none of them eligible, also as the pronoun.
            bool wideEligible = false;
            const std::vector<std::string> wideLetters = {"\x82\x60", "\x82\x81", "\x82\x79",
                                                          "\x82\x9a", "\x82\x68", "\x82\x89"};
            for (const std::string& a : wideLetters)
                for (const std::string& b : {std::string(), wideLetters[1], wideLetters[2]})
                    for (bool pronoun : {false, true}) {
                        const std::string word = a + b + std::string(16, '\0');
                        const auto bytes = static_cast<uint32_t>(a.size() + b.size());
                        wideEligible = wideEligible || rules::IsEligible(word.c_str(), {bytes, false}, o, pronoun);
                    }
            EXPECT_EQ(plan.WideWords, !wideEligible) << mode << options;
            std::vector<std::string> words;
            for (char a : letters) {
                words.push_back(std::string(1, a));
                for (char b : letters) {
                    words.push_back(std::string{a, b});
                    for (char c : letters) words.push_back(std::string{a, b, c});
                }
            }
            for (const std::string& word : words) {
                for (int start = 0; start < 2; ++start) {
                    SCOPED_TRACE(testing::Message() << mode << options << " " << word << " start " << start);
                    const auto length = static_cast<uint32_t>(word.size());
                    std::string rule = word + std::string(16, '\0');
                    if (rules::IsEligible(rule.c_str(), {length, true}, o))
                        rules::ApplyCaseMap(&rule[0], length, true, rules::CaseMapFor(o.Mode, start != 0, false));
                    bool mixed = false;
                    for (char c : word) mixed = mixed || ((c ^ word[0]) & 0x20);
                    const bool eligible = (length > 1 || plan.OneLetter) && (!mixed || plan.Mixed);
                    std::string planned = word;
                    for (size_t i = 0; i < word.size() && eligible; ++i) {
                        const Bit5Op& op = i == 0 ? plan.Head[start] : plan.Rest[start];
                        planned[i] = static_cast<char>(((planned[i] & ~(op.Clear & 0x20)) | (op.Set & 0x20)) ^ (op.Flip & 0x20));
                    }
                    EXPECT_EQ(planned, rule.substr(0, word.size()));
                }
            }
        }
    }
}

// The characters that may follow an abbreviation's letters, as the loaded
// list gives them, against the list's own lookup: every single byte and
// every pair put behind each entry's letters (the rest of the entry behind
// it) makes FindAbbreviationAt match exactly when the list names it; for
// the built-in list and for a file that names the full-width full stop and
// the ideographic one.
TEST(DerivedForms, AbbreviationFollowersHoldTheList) {
    const auto sweep = [](const AbbreviationList& list, const std::vector<std::string>& entries) {
        const AbbreviationFollowers* follows = list.FollowChars();
        ASSERT_NE(follows, nullptr);
        std::vector<std::string> characters;
        for (unsigned b = 1; b < 256; ++b) characters.push_back(std::string(1, static_cast<char>(b)));
        for (unsigned lead = 0x81; lead < 256; ++lead)
            for (unsigned t = 0x40; t < 256; ++t)
                if (IsShiftJisPair(static_cast<unsigned char>(lead), static_cast<unsigned char>(t)))
                    characters.push_back({static_cast<char>(lead), static_cast<char>(t)});
        for (const std::string& ch : characters) {
            bool matches = false;
            for (const std::string& entry : entries) {
                size_t run = 0;
                while (run < entry.size() && IsLetterClass(ClassifyChar(entry.c_str() + run))) ++run;
                const size_t behind = run + CharWidth(ClassifyChar(entry.c_str() + run));
                const std::string text = entry.substr(0, run) + ch + entry.substr(behind) + " x" + std::string(8, '\0');
                const char* listed;
                uint32_t bytes, matched;
                matches = matches || list.Find(text.c_str(), &listed, &bytes, &matched);
            }
            EXPECT_EQ(follows->At((ch + std::string(2, '\0')).c_str()), matches)
                << std::hex << unsigned{static_cast<unsigned char>(ch[0])} << " "
                << (ch.size() > 1 ? unsigned{static_cast<unsigned char>(ch[1])} : 0u);
        }
    };
    {
        const std::string missing = TempFile("qv_missing.abr");
        std::remove(missing.c_str());
        AbbreviationList list{};
        list.Load(missing.c_str());
        sweep(list, {"e.g.", "i.e.", "cf.", "vs.", "Mr.", "Mrs.", "Ms.", "Dr.", "Prof.", "St.", "Jr.", "Sr.", "Fig.",
                     "Vol.", "pp.", "approx.", "ca."});
        list.Release();
    }
    {
        AbbreviationFile file("No\x81\x44\r\nTel\x81\x42\r\ne.g.\r\n", "qv_follow.abr");
        AbbreviationList list{};
        list.Load(file.Path.c_str());
        sweep(list, {"No\x81\x44", "Tel\x81\x42", "e.g."});
        list.Release();
    }
}

}  // namespace

#include "convert/QuoteMarks.h"

namespace {

using namespace convert_test;

// The quote marks' first-byte table against the marks' own lookup: every
// single byte and every pair, for the default marks and for a list of
// single bytes, a pair whose lead byte is also a single mark, and a pair
// whose lead byte begins nothing else.
TEST(DerivedForms, QuoteMarkFirstBytesHoldTheList) {
    const std::string path = TempFile("qv_marks_sweep.ini");
    for (const char* list : {static_cast<const char*>(nullptr), "% #\x81\x94\x88\x9f\x88"}) {
        SCOPED_TRACE(list ? "listed" : "default");
        if (list) WriteFile(path, std::string("[Option]\r\nInyouhu=") + list + "\r\n");
        QuoteMarks marks{};
        marks.Load(list ? path.c_str() : nullptr);
        for (unsigned lead = 1; lead < 256; ++lead)
            for (unsigned t = 0; t < 256; ++t) {
                const char text[4] = {static_cast<char>(lead), static_cast<char>(t), '\0', '\0'};
                ASSERT_EQ(marks.Contains(text), marks.ContainsCharacter(text)) << std::hex << lead << " " << t;
            }
    }
}

}  // namespace
