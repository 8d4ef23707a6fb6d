// The conversion pass with keywords against the general steps.
//
// The pass converts the text where it stands until a keyword changes a
// length, then writes the output behind the unread source in the same region,
// moves the source up once when a keyword would grow into it, and finds
// stretches of ASCII words 64 bytes at a time, each keyword found through the
// word index. The general steps (ReferencePass.h) move the source up first,
// take one step at a time and walk the whole table for every keyword. Both
// must give the same text for every table, text and set of switches; a few
// hand-made cases pin the results down where the pass changes its form.
#include "ConvertTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace convert_test;

// A C string literal of `s`: printable ASCII as it is, every other byte as a
// hex escape (split from a following hex digit, so that it can be pasted).
std::string Literal(const std::string& s) {
    std::string out = "\"";
    bool afterHex = false;
    for (unsigned char c : s) {
        const bool hexDigit = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
        if (afterHex && hexDigit) out += "\"\"";
        afterHex = false;
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            afterHex = true;
        }
    }
    return out + "\"";
}

std::string KeywordFileText(const std::vector<std::string>& keywords) {
    std::string file;
    for (const std::string& k : keywords) file += k + "\r\n";
    return file;
}

// What the rounds did, so that the test cannot pass on texts that keywords
// never change.
struct Tally {
    long Cases = 0;
    long Shrunk = 0;     // the result is shorter than the text
    long Grown = 0;      // the result is longer than the text
    long ByKeyword = 0;  // the result differs from the one without keywords
};

// Converts `text` with the pass and the general steps and compares the two.
testing::AssertionResult SamePasses(const std::string& text, const std::string& switches,
                                    const std::vector<std::string>& keywords, Tally& tally) {
    const ToolOptions options = Options(switches);
    const Converted fast = Convert(text, options);
    const std::string plain = ConvertByReference(text, options);
    auto failure = [&]() {
        std::string table;
        for (const std::string& k : keywords) table += "\n    " + Literal(k);
        return testing::AssertionFailure()
               << "switches " << switches << "\n  keywords (" << keywords.size() << "):" << table
               << "\n  text (" << text.size() << " bytes): " << Literal(text);
    };
    if (!fast.Ok) return failure() << "\n  the fast pass failed";
    if (fast.Text != plain)
        return failure() << "\n  fast:  " << Literal(fast.Text) << "\n  plain: " << Literal(plain);
    if (plain.size() > 2 * text.size())
        return failure() << "\n  the result (" << plain.size() << " bytes) exceeds twice the text";
    ToolOptions without = options;
    without.ProcessKeywordFile = 0;
    ++tally.Cases;
    tally.Shrunk += plain.size() < text.size();
    tally.Grown += plain.size() > text.size();
    tally.ByKeyword += Convert(text, without).Text != plain;
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Letters and words.

// `s` with the case of every letter drawn at random and the width of up to
// `flips` of its letters changed: half-width ones made full-width (`toWide`)
// or full-width ones made half-width. Gives the number changed.
std::string FlipWidths(std::mt19937& rng, const std::string& s, size_t flips, bool toWide,
                       size_t* changed) {
    std::vector<Piece> pieces = Split(s);
    std::vector<size_t> can;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].Letter && pieces[i].Wide != toWide) can.push_back(i);
    std::shuffle(can.begin(), can.end(), rng);
    if (can.size() > flips) can.resize(flips);
    for (size_t i : can) pieces[i].Wide = toWide;
    *changed = can.size();
    std::string out;
    for (const Piece& p : pieces)
        out += p.Letter ? Spell(p.Letter, (rng() & 1) != 0, p.Wide) : p.Bytes;
    return out;
}

const char* const kVocabulary[] = {
    "data", "flow", "new", "york", "the", "quick", "brown", "fox", "jumps", "over", "lazy",
    "dog", "hello", "world", "phone", "mail", "window", "apple", "net", "web", "page", "code",
    "table", "index", "block", "word", "text", "line", "case", "upper", "lower", "key", "base",
    "a", "i", "x", "go", "to", "be", "of", "in", "on", "at", "by", "it", "is", "an", "and",
    "run", "runs", "running", "ab", "abc", "about", "station", "international", "microscope",
};
constexpr size_t kVocabularySize = sizeof kVocabulary / sizeof kVocabulary[0];

std::string RandomLetters(std::mt19937& rng, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + rng() % 26);
    return s;
}

// A word of `s` in a random case pattern: as it is, capitalised, all upper,
// or with random letters raised.
std::string Cased(std::mt19937& rng, std::string s) {
    switch (rng() % 4) {
        case 0: break;
        case 1: s[0] = static_cast<char>(s[0] & 0xDF); break;
        case 2: for (char& c : s) c = static_cast<char>(c & 0xDF); break;
        default:
            for (char& c : s)
                if (rng() % 3 == 0) c = static_cast<char>(c & 0xDF);
            break;
    }
    return s;
}

std::string VocabularyWord(std::mt19937& rng) { return kVocabulary[rng() % kVocabularySize]; }

// Word lengths at the edges of the word index's eight-byte chunks, of its
// limit of 64 letters and of a 64-byte block.
constexpr size_t kEdgeLengths[] = {7, 8, 9, 15, 16, 17, 31, 32, 62, 63, 64, 65, 70};

// ---------------------------------------------------------------------------
// Keyword tables.

enum class TableKind {
    Plain,       // ASCII letters: words, phrases, prefixes of others, case variants
    FullWidth,   // plain, some keywords partly or wholly full-width
    Punctuated,  // plain with spaces, digits, hyphens and apostrophes
    NotPlain,    // some keywords with kana, kanji, the long vowel mark, full-width digits
};

std::string PlainKeyword(std::mt19937& rng) {
    switch (rng() % 10) {
        case 0: return Cased(rng, VocabularyWord(rng)) + " " + Cased(rng, VocabularyWord(rng));
        case 1: return Cased(rng, RandomLetters(rng, 1 + rng() % 12));
        case 2: return Cased(rng, RandomLetters(rng, kEdgeLengths[rng() % 11]));   // up to 64
        case 3: return Cased(rng, VocabularyWord(rng)) + Cased(rng, VocabularyWord(rng));
        default: return Cased(rng, VocabularyWord(rng));
    }
}

std::string PunctuatedKeyword(std::mt19937& rng) {
    static const char* const kFixed[] = {"rock'n'roll", "X-Ray", "Win 95", "C3PO", "e-mail",
                                         "o'clock", "Data 2", "New York", "U.S.A.", "don't",
                                         "Foo ", "A-B-C", "x86", "mp3", "it's", "DataFlow 2000", "R2D9"};
    static const char* const kJoins[] = {" ", "-", "'", "1", "42", ".", " - ", "_", "&"};
    if (rng() % 3 == 0) return kFixed[rng() % (sizeof kFixed / sizeof kFixed[0])];
    std::string k = Cased(rng, VocabularyWord(rng));
    const size_t parts = 1 + rng() % 2;
    for (size_t i = 0; i < parts; ++i) {
        k += kJoins[rng() % (sizeof kJoins / sizeof kJoins[0])];
        if (rng() % 4 != 0) k += Cased(rng, VocabularyWord(rng));
    }
    return k;
}

std::string NotPlainKeyword(std::mt19937& rng) {
    static const char* const kOdd[] = {"\x82\xA0", "\x81\x5B", "\x8A\xBF", "\x82\x50",
                                       "\x83\x41", "\x81\x40"};
    std::string k = Cased(rng, VocabularyWord(rng));
    const std::string odd = kOdd[rng() % (sizeof kOdd / sizeof kOdd[0])];
    switch (rng() % 3) {
        case 0: return k + odd;
        case 1: return k + odd + Cased(rng, VocabularyWord(rng));
        default: return k.substr(0, 1 + rng() % k.size()) + odd + k;
    }
}

std::vector<std::string> RandomTable(std::mt19937& rng, TableKind kind) {
    const unsigned band = rng() % 10;
    const size_t count = band < 4 ? 1 + rng() % 10 : band < 8 ? 11 + rng() % 50 : 61 + rng() % 240;
    std::vector<std::string> keywords;
    while (keywords.size() < count) {
        std::string k;
        const unsigned what = rng() % 10;
        if (what == 0 && !keywords.empty()) {
            // A case variant, a prefix or an extension of a keyword already in.
            const std::string& old = keywords[rng() % keywords.size()];
            switch (rng() % 3) {
                case 0: k = Disguise(rng, old, -1); break;
                case 1: k = old.substr(0, CharsToBytes(old.c_str(), 1 + rng() % CountChars(old.c_str()))); break;
                default: k = old + Cased(rng, VocabularyWord(rng)); break;
            }
        } else if (kind == TableKind::Punctuated && what < 5) {
            k = PunctuatedKeyword(rng);
        } else if (kind == TableKind::NotPlain && what < 3) {
            k = NotPlainKeyword(rng);
        } else {
            k = PlainKeyword(rng);
        }
        if (kind == TableKind::FullWidth && rng() % 2 == 0)
            k = Disguise(rng, k, rng() % 3 == 0 ? 1.0 : 0.5);
        if (IsBlankLine(k.c_str())) continue;
        keywords.push_back(k);
    }
    if (kind == TableKind::FullWidth) {
        // Keywords of each width for sure: half-width ones that full-width
        // text shrinks to, full-width ones that half-width text grows to.
        keywords.push_back(Wide(Cased(rng, VocabularyWord(rng))));
        keywords.push_back(Cased(rng, VocabularyWord(rng)));
    }
    return keywords;
}

// ---------------------------------------------------------------------------
// Texts.

struct TextMaker {
    std::mt19937& Rng;
    const std::vector<std::string>& Keywords;
    double PWide;   // the width of disguised keywords, as for Disguise

    const std::string& AnyKeyword() { return Keywords[Rng() % Keywords.size()]; }

    // A keyword with at least one letter, when the table has one.
    std::string KeywordWithLetters() {
        for (int tries = 0; tries < 20; ++tries) {
            const std::string& k = AnyKeyword();
            if (Split(k)[0].Letter) return k;
        }
        return Cased(Rng, VocabularyWord(Rng));
    }

    std::string LongWord() {
        std::string w = RandomLetters(Rng, kEdgeLengths[Rng() % (sizeof kEdgeLengths / sizeof kEdgeLengths[0])]);
        return Rng() % 4 == 0 ? Cased(Rng, w) : Rng() % 2 ? w : Disguise(Rng, w, -1);
    }

    // A word or something in a word's place.
    std::string WordPiece() {
        const unsigned r = Rng() % 100;
        if (r < 30) return Disguise(Rng, KeywordWithLetters(), PWide);
        if (r < 37) {   // a keyword cut short
            const std::string k = KeywordWithLetters();
            const uint32_t chars = CountChars(k.c_str());
            return Disguise(Rng, k.substr(0, CharsToBytes(k.c_str(), 1 + Rng() % chars)), PWide);
        }
        if (r < 44) {   // a keyword followed by letters, which refuse it
            std::string tail = Cased(Rng, RandomLetters(Rng, 1 + Rng() % 3));
            return Disguise(Rng, KeywordWithLetters(), PWide) + (Rng() % 3 == 0 ? Wide(tail) : tail);
        }
        if (r < 66) return Cased(Rng, VocabularyWord(Rng));
        if (r < 71) return Wide(Cased(Rng, VocabularyWord(Rng)));
        if (r < 76) return LongWord();
        if (r < 79) return Rng() % 2 ? "http://A.b/C" : "mailto:Ann@Ex.com";
        if (r < 84) return std::string(kHiraganaA) + kKanji + (Rng() % 2 ? "\x83\x41" : "");
        if (r < 88) return Disguise(Rng, KeywordWithLetters(), PWide) + kKanji;
        if (r < 91) return Disguise(Rng, KeywordWithLetters(), PWide) + "\x81\x5B";
        if (r < 94) return Disguise(Rng, KeywordWithLetters(), PWide) + (Rng() % 2 ? "'s" : "\x81\x66s");
        return Disguise(Rng, AnyKeyword(), PWide);
    }

    std::string GapPiece() {
        static const char* const kGaps[] = {
            " ", " ", " ", " ", " ", " ", "  ", ". ", ": ", "? ", "! ", ", ", "'", "' ", "\r\n",
            "\n", "\x81\x42", "\x81\x41", "\x82 ", "-", "", "\x81\x40", " 1 ", "\t", ".", ":",
            "\x81\x44", "\r\n\r\n",
        };
        const unsigned r = Rng() % 40;
        if (r == 0) {
            std::string quoted = "\r\n> ";
            for (int i = 0; i < 3; ++i) quoted += Disguise(Rng, KeywordWithLetters(), PWide) + " ";
            return quoted + "\r\n";
        }
        if (r == 1) return std::string("\r\n") + kWideGreater + Cased(Rng, VocabularyWord(Rng)) + "\r\n";
        return kGaps[Rng() % (sizeof kGaps / sizeof kGaps[0])];
    }

    std::string Mixed(size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += WordPiece() + GapPiece();
        return text;
    }

    // ASCII words with blanks and stops only: the stuff of 64-byte blocks.
    // Keywords in it keep their width and get random case.
    std::string AsciiStretch(size_t bytes) {
        static const char* const kGaps[] = {" ", " ", " ", " ", "  ", ", ", ". ", "! ", " - ", "? "};
        std::string text;
        while (text.size() < bytes) {
            const unsigned r = Rng() % 10;
            std::string w;
            if (r < 3) {
                w = Disguise(Rng, AnyKeyword(), -1);
            } else if (r < 4) {
                w = Disguise(Rng, AnyKeyword(), -1) + RandomLetters(Rng, 1 + Rng() % 2);
            } else if (r < 5) {
                w = LongWord();
            } else {
                w = Cased(Rng, VocabularyWord(Rng));
            }
            text += w + kGaps[Rng() % (sizeof kGaps / sizeof kGaps[0])];
        }
        return text;
    }

    // A keyword written with its letters changed in width: full-width text
    // for half-width letters (the text shrinks to the keyword) or half-width
    // text for full-width letters (it grows); `flips` letters at most. When
    // no keyword has such letters, a keyword of its own length.
    std::string Resized(bool shrink, size_t flips, size_t* changed) {
        std::string best;
        size_t most = 0;
        for (int tries = 0; tries < 30; ++tries) {
            const std::string& k = AnyKeyword();
            if (!Split(k)[0].Letter) continue;
            size_t n = 0;
            std::string text = FlipWidths(Rng, k, flips, shrink, &n);
            if (n > most) {
                most = n;
                best = text;
            }
            if (n == flips) break;
        }
        *changed = most;
        return most ? best : Disguise(Rng, KeywordWithLetters(), -1);
    }
};

// ---------------------------------------------------------------------------

const char* const kSwitchSets[] = {
    "/M:U/K", "/M:L/K", "/M:C/K", "/M:S/K", "/M:S/IZXEFK", "/M:C/IZWXULEFK", "/M:U/ZK",
    "/M:S/FK", "/M:L/ZWK", "/M:C/EK", "/M:U/ZEK", "/M:L/LK", "/M:C/XUK", "/M:S/IZWK",
    "/M:T/K", "/M:T/IZEK", "/M:C/HK", "/M:C/HIZEK", "/M:S/AK", "/M:S/AIZEK",
};

// Switches with K on: a mode and a random set of the other options.
std::string RandomSwitches(std::mt19937& rng) {
    if (rng() % 3 == 0) return kSwitchSets[rng() % (sizeof kSwitchSets / sizeof kSwitchSets[0])];
    static const char kModes[] = "ULCST";
    static const char kFlags[] = "IZWXULEF";
    std::string s = "/M:";
    s += kModes[rng() % 5];
    s += "/";
    for (const char* f = kFlags; *f; ++f)
        if (rng() % 5 < 2) s += *f;
    return s + "K";
}

// Random tables of every kind against texts of a few shapes: a random mix;
// many full-width keywords shrunk to half-width ones early (the output falls
// far behind the source) and then half-width text grown to full-width
// keywords (the source must move up once); a single small change of length,
// 1 to 9 bytes, right before a long stretch of ASCII words; a keyword that
// grows the text at its very start; changes of both signs one after the
// other between stretches of ASCII words; and text that keywords grow
// nearly all through.
TEST(KeywordPass, FastPassEqualsThePlainPass) {
    std::mt19937 rng(20270311);
    const TableKind kinds[] = {TableKind::Plain, TableKind::FullWidth, TableKind::Punctuated,
                               TableKind::NotPlain, TableKind::FullWidth, TableKind::Plain};
    Tally tally;
    long movedUpCases = 0, nearBlockCases = 0;
    const int tables = 100;
    for (int round = 0; round < tables; ++round) {
        const TableKind kind = kinds[round % (sizeof kinds / sizeof kinds[0])];
        const std::vector<std::string> keywords = RandomTable(rng, kind);
        KeywordFile file(KeywordFileText(keywords), "qv_kwpass.kwd");
        for (int shape = 0; shape < 12; ++shape) {
            const double widths[] = {-1, 0, 0.2, 0.5, 1.0};
            TextMaker make{rng, keywords, widths[rng() % 5]};
            const size_t target = 200 + rng() % 1800;
            std::string text;
            switch (shape % 6) {
                case 0:
                    text = make.Mixed(target);
                    break;
                case 1: {
                    // Shrink early and far, then grow, then go on.
                    const size_t shrinks = 5 + rng() % 60;
                    for (size_t i = 0; i < shrinks; ++i) {
                        size_t n;
                        text += make.Resized(true, 64, &n) + (rng() % 4 ? " " : ", ");
                    }
                    text += make.AsciiStretch(64 + rng() % 200);
                    const size_t grows = 1 + rng() % 40;
                    size_t grown = 0;
                    for (size_t i = 0; i < grows; ++i) {
                        size_t n;
                        text += make.Resized(false, 64, &n) + " ";
                        grown += n;
                    }
                    movedUpCases += grown > 0;
                    text += make.AsciiStretch(64 + rng() % 300) + make.Mixed(target / 2);
                    break;
                }
                case 2: {
                    // One change of 1 to 9 bytes right in front of a block.
                    text = rng() % 2 ? make.AsciiStretch(rng() % 150)
                                     : Cased(rng, VocabularyWord(rng)) + kKanji + " ";
                    size_t n;
                    text += make.Resized(rng() % 4 != 0, 1 + rng() % 9, &n);
                    text += rng() % 2 ? " " : ". ";
                    nearBlockCases += n > 0;
                    text += make.AsciiStretch(100 + rng() % 600) + make.Mixed(rng() % 300);
                    break;
                }
                case 3: {
                    // Growth while the text is still converted in place.
                    size_t n;
                    text = make.Resized(false, 64, &n) + " " + make.AsciiStretch(100 + rng() % 400) +
                           make.Mixed(target / 2);
                    break;
                }
                case 4: {
                    // Mostly growth: half-width text of full-width keywords
                    // (or, in tables without any, keywords of equal length
                    // crowding the blocks).
                    size_t grown = 0;
                    while (text.size() < target) {
                        size_t n;
                        text += make.Resized(false, 64, &n) + (rng() % 8 ? " " : ". ");
                        grown += n;
                        if (rng() % 10 == 0) text += make.AsciiStretch(rng() % 80);
                    }
                    movedUpCases += grown > 0;
                    break;
                }
                default: {
                    // Changes of both signs, each followed by ASCII words.
                    while (text.size() < target) {
                        size_t n;
                        text += make.Resized(rng() % 2 != 0, 1 + rng() % 6, &n) + " ";
                        text += make.AsciiStretch(rng() % 3 ? 8 + rng() % 60 : 64 + rng() % 100);
                        if (rng() % 4 == 0) text += make.GapPiece();
                    }
                    break;
                }
            }
            const std::string switches = RandomSwitches(rng);
            ASSERT_TRUE(SamePasses(text, switches, keywords, tally)) << "table " << round << " shape " << shape;
        }
    }
    // The rounds must have changed lengths both ways, and keywords must have
    // decided the result of most texts.
    EXPECT_GT(tally.Shrunk, tally.Cases / 5);
    EXPECT_GT(tally.Grown, tally.Cases / 10);
    EXPECT_GT(tally.ByKeyword, tally.Cases * 3 / 4);
    EXPECT_GT(movedUpCases, tables / 2);
    EXPECT_GT(nearBlockCases, tables);
}

std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string AsciiLowerCopy(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A change of length slid over every distance from the start of a 64-byte
// block of ASCII words: the output ends up 0 to 10 bytes behind the source
// (or the source is moved up) exactly where a block may begin, with a
// keyword, a refused extension and an edge-length word inside the block.
TEST(KeywordPass, LengthChangesInFrontOfBlocks) {
    const std::string longKeyword = "NetWorkStationIndexBlockBaseCodeTableWindowLineCaseUpperLowerTo";   // 63 letters
    ASSERT_EQ(longKeyword.size(), 63u);
    const std::vector<std::string> keywords = {
        "QuickFox", "Ab", Wide("CD"), "DataFlow", "Data", "New York", longKeyword,
        "Abcdefg" + Wide("HI"), "WebPage", "X",
    };
    KeywordFile file(KeywordFileText(keywords), "qv_kwpass_edges.kwd");
    const std::string blocks[] = {
        "the quick brown fox jumps over datafl data the lazy dog, webpage and new york runs. ",
        "go " + std::string(64, 'q') + " data " + std::string(63, 'r') + " webpage the end of it all ",
        "and " + longKeyword + " or " + longKeyword + "s, " + longKeyword.substr(0, 62) +
            " data and words to fill a block of sixty four bytes ",
        // More keywords than words fit in a block of other words.
        Repeat("x ", 40) + "x. x, x",
    };
    const char* const switches[] = {"/M:U/K", "/M:S/K", "/M:C/IZXK", "/M:L/ZWK"};
    // Shrinks of 0 to 8 bytes (quickfox with that many full-width letters)
    // and of 10, growths of 2 (cd, abcdefghi) and of 8, and both in turn.
    std::vector<std::string> fronts;
    for (size_t wide = 0; wide <= 8; ++wide)
        fronts.push_back(Wide(std::string("quickfox").substr(0, wide)) + std::string("quickfox").substr(wide));
    fronts.push_back(Wide("ab") + " " + Wide("quickfox"));
    fronts.push_back("cd");
    fronts.push_back("abcdefghi");
    fronts.push_back("cd cd cd cd");
    fronts.push_back(Wide("ab") + " cd");
    fronts.push_back(Wide("quickfox") + " cd cd cd cd abcdefghi");
    Tally tally;
    for (const std::string& block : blocks) {
        for (size_t lead = 0; lead < 12; ++lead) {
            for (const std::string& front : fronts) {
                const std::string text = std::string(lead, ' ') + front + " " + block + block + "data";
                for (const char* s : switches) ASSERT_TRUE(SamePasses(text, s, keywords, tally)) << lead;
            }
        }
    }
    EXPECT_GT(tally.Shrunk, tally.Cases / 3);
    EXPECT_GT(tally.Grown, tally.Cases / 8);
}

// Heads slid over every offset of a 64-byte block: phrases, a keyword with a
// full stop inside, abbreviations (sentence mode), keywords that keep,
// shrink or grow the text, each ending in front of, at and behind the
// block's end, in front of its stops (a full-width letter, a quoted line, an
// apostrophe that joins a word) and in front of a sentence end; words that
// run over the block's end; in place and apart.
TEST(KeywordPass, HeadsAtEveryOffsetOfABlock) {
    const std::vector<std::string> keywords = {"New York", "Data", "St.Louis", "Ab", Wide("CD"), "QuickFox",
                                               "e.g. Data", "X"};
    KeywordFile file(KeywordFileText(keywords), "qv_kwpass_offsets.kwd");
    const std::string body = "the data. is new york and data. so e.g. data or st.louis we see x. then data ab data " +
                             std::string("go new york. data, e.g. data dr. st.louis x ab ") + Wide("ab") + " cd data. " +
                             Wide("quick") + "fox new yorks " + "data" + Wide("x") + " data's new york\r\n" +
                             "> data ab\r\nnew york: x x x ab data.";
    const char* const switches[] = {"/M:U/K", "/M:S/AK", "/M:S/ANK", "/M:C/EK", "/M:L/ZWK", "/M:T/IK"};
    Tally tally;
    for (size_t lead = 0; lead < 72; ++lead) {
        // Kept, grown by 24 bytes (the source moves up first), shrunk by two.
        for (const std::string& front : {std::string(), Repeat("cd ", 12), Wide("ab") + " "}) {
            const std::string text = front + std::string(lead, lead % 3 == 0 ? 'w' : ' ') + " " + body + " " + body;
            for (const char* s : switches) ASSERT_TRUE(SamePasses(text, s, keywords, tally)) << lead;
        }
    }
    EXPECT_EQ(tally.ByKeyword, tally.Cases);
    EXPECT_GT(tally.Shrunk, tally.Cases / 4);
    EXPECT_GT(tally.Grown, tally.Cases / 4);
}

// Results worked out by hand where the fast pass changes its form: in place,
// apart after a shrink, the source moved up for a growth, blocks of ASCII
// words with keywords and words at the edges of the word index. Both forms
// of the pass must give them.
TEST(KeywordPass, HandMadeCases) {
    std::string k63, k64;
    for (int i = 0; i < 63; ++i) k63 += static_cast<char>((i % 5 == 0 ? 'A' : 'a') + (i * 7) % 26);
    k64 = k63 + "Z";
    const std::string k16 = "AbcdEfghIjklMnop";
    KeywordFile file(KeywordFileText({"Ab", Wide("CD"), "Data", "DataFlow", "New York", "QuickFox",
                                      k16, k63, k64, "X"}),
                     "qv_kwpass_hand.kwd");
    const std::string lower63 = AsciiLowerCopy(k63), lower64 = AsciiLowerCopy(k64);
    // Seventy-three bytes of ASCII words that no keyword takes.
    const std::string filler = "the quick brown fox jumps over the lazy dog and runs far away from home ";
    const std::string FILLER = AsciiUpper(filler);
    const std::string wideCD = Wide("CD");
    struct Case {
        std::string Input;
        const char* Switches;
        std::string Expected;
    } cases[] = {
        // Equal lengths: converted in place throughout.
        {"ab data " + filler + "ab", "/M:U/K", "Ab Data " + FILLER + "Ab"},
        // Twenty shrinks of two bytes, then growths that fit behind them.
        {Repeat(Wide("ab") + " ", 20) + "cd " + filler + "cd", "/M:U/K",
         Repeat("Ab ", 20) + wideCD + " " + FILLER + wideCD},
        // A growth at once: the source moves up before anything is written.
        {"cd " + filler + Wide("ab") + " cd", "/M:U/K", wideCD + " " + FILLER + "Ab " + wideCD},
        // A shrink of two, then a growth of two that does not fit in front
        // of the source (its NUL needs a byte more), then many more growths.
        {Wide("ab") + " cd " + Repeat("cd ", 30) + filler, "/M:L/K",
         "Ab " + wideCD + " " + Repeat(wideCD + " ", 30) + filler},
        // A shrink of one byte right in front of a block.
        {Wide("a") + "b " + filler + filler, "/M:U/K", "Ab " + FILLER + FILLER},
        {Wide("quick") + "fox " + filler + "quickfox " + filler, "/M:U/K",
         "QuickFox " + FILLER + "QuickFox " + FILLER},
        // Growth nearly all through: the output takes five bytes for three.
        {Repeat("cd ", 100) + filler, "/M:U/K", Repeat(wideCD + " ", 100) + FILLER},
        // Keywords of one letter, more of them than a block has words.
        {Repeat("x ", 40) + filler + "x", "/M:L/K", Repeat("X ", 40) + filler + "X"},
        // Keywords at the very end of the text, and cut or extended there.
        {filler + "data", "/M:U/K", FILLER + "Data"},
        {filler + "DATAFLOW.", "/M:L/K", filler + "DataFlow."},
        {filler + "datafl", "/M:U/K", FILLER + "DATAFL"},
        {filler + "datas", "/M:U/K", FILLER + "DATAS"},
        // Phrases: the space belongs to the keyword, a letter behind refuses it.
        {"new york " + filler + Wide("new") + " " + Wide("york") + ". new yorker", "/M:U/K",
         "New York " + FILLER + "New York. NEW YORKER"},
        // Words of 8, 16, 63 and 64 letters, the keywords among them, in
        // blocks and at the edges of the word index's chunks.
        {filler + "quickfox quickfoxes quickfo " + AsciiLowerCopy(k16) + " " + filler, "/M:U/K",
         FILLER + "QuickFox QUICKFOXES QUICKFO " + k16 + " " + FILLER},
        {"go " + lower63 + " " + lower64 + " " + lower64 + "q " + lower63.substr(0, 62) + " " + filler,
         "/M:U/K",
         "GO " + k63 + " " + k64 + " " + AsciiUpper(lower64) + "Q " + AsciiUpper(lower63.substr(0, 62)) +
             " " + FILLER},
        {"DATA " + std::string(64, 'W') + " " + filler + "data " + std::string(65, 'W'), "/M:L/K",
         "Data " + std::string(64, 'w') + " " + filler + "Data " + std::string(65, 'w')},
        // A keyword ends a sentence start like a word does.
        {"end. data is here. " + filler, "/M:S/K", "End. Data is here. " + AsciiUpper(filler.substr(0, 1)) +
                                                     filler.substr(1)},
        // Quoted lines stay as they are, keywords in them too.
        {"> data " + filler + "\r\n" + Wide("ab") + " data", "/M:U/K",
         "> data " + filler + "\r\nAb Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Switches + std::string(" | ") + Literal(c.Input));
        EXPECT_EQ(Convert(c.Input, c.Switches), c.Expected);
        ToolOptions o = Options(c.Switches);
        EXPECT_EQ(ConvertByReference(c.Input, o), c.Expected);
    }
}

// Every character the comparison folds meets its ASCII form, in both passes:
// a keyword "x?x" for each digit, letter and the space, and the text in
// full-width capitals, in full-width small letters and in ASCII capitals
// (ｒ２ｄ９ meets R2D9). The keyword is written whatever the mode would do.
TEST(KeywordPass, EveryFoldedCharacterMeetsItsAsciiForm) {
    const std::string folded = "0123456789abcdefghijklmnopqrstuvwxyz ";
    std::vector<std::string> keywords = {"R2D9"};
    for (char c : folded) keywords.push_back(std::string("x") + c + "x");
    KeywordFile file(KeywordFileText(keywords), "qv_kwpass_fold.kwd");
    std::vector<std::pair<std::string, std::string>> rows = {{Wide("r2d9"), "R2D9"}, {Wide("R2D9"), "R2D9"}};
    for (char c : folded) {
        const std::string keyword = std::string("x") + c + "x";
        rows.push_back({Wide(AsciiUpper(keyword)), keyword});
        rows.push_back({Wide(keyword), keyword});
        rows.push_back({AsciiUpper(keyword), keyword});
    }
    for (const char* switches : {"/M:U/K", "/M:L/ZK"}) {
        for (const auto& [text, expected] : rows) {
            SCOPED_TRACE(switches + std::string(" | ") + Literal(text));
            const std::string input = "go " + text + ", " + text + kKanji;
            const std::string go = Options(switches).Mode == Upper ? "GO " : "go ";
            const std::string output = go + expected + ", " + expected + kKanji;
            EXPECT_EQ(Convert(input, switches), output);
            EXPECT_EQ(ConvertByReference(input, Options(switches)), output);
        }
    }
}

// Keywords win over the toggle mode and over the headline list, in blocks
// (the long lines) and out of them (the short ones).
TEST(KeywordPass, KeywordsWinOverToggleAndHeadline) {
    KeywordFile file(KeywordFileText({"AND", "Of", "tO", "New York", "Data"}), "qv_kwpass_new.kwd");
    const std::string filler = "the quick brown fox jumps over the lazy dog and runs far away from home ";
    struct Case {
        std::string Input;
        const char* Switches;
        std::string Expected;
    } cases[] = {
        {"dATA nEW yORK and of iT", "/M:T/K", "Data New York AND Of It"},
        {filler + "dATA nEW yORK and of iT " + filler, "/M:T/K",
         "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND RUNS FAR AWAY FROM HOME Data New York AND Of It "
         "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND RUNS FAR AWAY FROM HOME "},
        {"war and peace of the world to", "/M:C/HK", "War AND Peace Of the World tO"},
        {filler + "war and peace of the world to " + filler, "/M:C/HK",
         "The Quick Brown Fox Jumps Over the Lazy Dog AND Runs Far Away from Home War AND Peace Of the "
         "World tO the Quick Brown Fox Jumps Over the Lazy Dog AND Runs Far Away from Home "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Switches + std::string(" | ") + c.Input);
        EXPECT_EQ(Convert(c.Input, c.Switches), c.Expected);
        EXPECT_EQ(ConvertByReference(c.Input, Options(c.Switches)), c.Expected);
    }
}

}  // namespace
