// The rule book of the conversion: what happens to a word, each rule written
// once. The pass finds where words, gaps and line starts are and asks these
// functions for every decision: what the word's head is (a keyword, an
// abbreviation, an address), where the word ends, whether the mode applies
// to it, and which case map its context gives it (sentence start, headline
// position, toggle). Inline: asked at every word.
//
// Functions that read eight bytes at a time say so: the text they look at
// must have eight readable bytes behind its NUL (the work buffer has them).
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/Bits.h"
#include "convert/CharClass.h"
#include "convert/Engine.h"
#include "convert/Headline.h"
#include "convert/SentenceRules.h"
#include "convert/ToolOptions.h"
#include "convert/WrittenRules.h"

namespace rules {

// ---- Sentences -------------------------------------------------------------

// Whether the character `code` (a byte, or a pair's 16-bit code with the lead
// byte high) ends a sentence where it stands at `at` between two words, so
// that the next word starts one. The one place of the sentence rule:
// - the full stop and the colon of either width always (not ?, ! or the
//   ideographic full stop);
// - with EnglishSentences instead the sentence marks (. ? ! ． ？ ！ 。) as
//   what follows them lets them, never the colon (sentence::EndsSentenceAt);
// - a line break with ConsiderLfAsPunct while quoted lines are kept (with
//   ProcessQuotedLine set a line break is a blank like any other), and with
//   EnglishSentences a line break that begins a blank line in any case.
// With `at` null: whether the character ends a sentence anywhere it may
// stand, which is what the finders' forms of the rule are built from (the
// pass then asks again with `at` where what follows decides).
constexpr bool EndsSentence(unsigned code, const ToolOptions& o, const char* at = nullptr) {
    if (code == '\r' || code == '\n')
        return (o.ConsiderLfAsPunct && !o.ProcessQuotedLine) ||
               (o.EnglishSentences && (at == nullptr || sentence::BeginsBlankLine(at)));
    if (o.EnglishSentences) return sentence::IsSentenceMark(code) && (at == nullptr || sentence::EndsSentenceAt(at));
    return (code == '.') | (code == ':') | (code == sentence::kWideFullStop) | (code == sentence::kWideColon);
}

// The code of the character at `p` for EndsSentence.
inline unsigned CodeAt(const char* p) { return sentence::CodeAt(p); }

// ---- Word extent -----------------------------------------------------------

// The ASCII letters at `p`, counted eight bytes at a time.
inline uint32_t AsciiLetterRun(const char* p) {
    for (uint32_t pos = 0;; pos += 8) {
        const uint64_t stops = ~AsciiLetterBits(Load8(p + pos)) & kHighBits;
        if (stops) return pos + TrailingZeros64(stops) / 8;
    }
}

struct WordExtent {
    uint32_t Length;      // bytes; 0 when no letter is at the start
    bool AsciiLetters;    // the word is ASCII letters alone
};

// Where the word at `word` ends. A word is a run of letters (and, with
// ConsiderQuotationAsEnglishWord, single apostrophes of either width behind a
// letter) that keeps the width of its first character unless ProcessZenChar
// is on and DistinguishingCharWidth off. With AsWritten the typographic
// apostrophe ’ between two letters joins them as well, whatever its width:
// it is no character for the width rule (Apple’s). Reads eight bytes at a
// time over runs of ASCII letters.
inline WordExtent MeasureWord(const char* word, const ToolOptions& o) {
    const CharClass first = ClassifyChar(word);
    if (!IsLetterClass(first)) return {0, false};
    const bool startsWide = IsWideLetterClass(first);
    // A change of width ends the word when these hold.
    const bool narrowAfterWide = o.DistinguishingCharWidth != 0;
    const bool narrowRefused = !o.ProcessZenChar && startsWide;
    const bool wideRefused = !o.ProcessZenChar && !startsWide;
    const bool apostrophes = o.ConsiderQuotationAsEnglishWord != 0;
    // Whether a letter of class `c` goes on behind the letter or apostrophe
    // of class `prev` by the width rule.
    const auto letterGoesOn = [&](CharClass c, CharClass prev) {
        if (c == CharClass::Upper || c == CharClass::Lower)
            return !(narrowRefused || (narrowAfterWide && prev >= CharClass::WideApostrophe));
        return IsWideLetterClass(c) &&
               !(wideRefused || (narrowAfterWide && (prev == CharClass::Apostrophe || prev == CharClass::Upper ||
                                                     prev == CharClass::Lower)));
    };

    uint32_t pos = 0;
    CharClass prev = first;
    bool asciiOnly = true;
    for (;;) {
        const CharClass c = ClassifyChar(word + pos);
        bool ends;
        switch (c) {
            case CharClass::Upper:
            case CharClass::Lower:
                ends = narrowRefused || (narrowAfterWide && prev >= CharClass::WideApostrophe);
                if (!ends) {
                    // Every ASCII letter behind an ASCII letter is taken by
                    // the test above (prev is then narrow): the whole run at once.
                    pos += AsciiLetterRun(word + pos);
                    prev = CharClass::Lower;
                    continue;
                }
                break;
            case CharClass::Apostrophe:
                ends = narrowRefused || (narrowAfterWide && prev >= CharClass::WideApostrophe) ||
                       !apostrophes || prev == CharClass::Apostrophe || prev == CharClass::WideApostrophe;
                break;
            case CharClass::WideUpper:
            case CharClass::WideLower:
            case CharClass::WideApostrophe:
                ends = wideRefused ||
                       (narrowAfterWide && (prev == CharClass::Apostrophe || prev == CharClass::Upper ||
                                            prev == CharClass::Lower)) ||
                       (c == CharClass::WideApostrophe &&
                        (!apostrophes || prev == CharClass::Apostrophe || prev == CharClass::WideApostrophe));
                if (ends && c == CharClass::WideApostrophe && o.AsWritten && IsLetterClass(prev) &&
                    letterGoesOn(ClassifyChar(word + pos + 2), prev)) {
                    asciiOnly = false;
                    pos += 2;   // prev stays the letter in front of it
                    continue;
                }
                break;
            default:
                ends = true;
                break;
        }
        if (ends) break;
        asciiOnly = false;
        pos += CharWidth(c);
        prev = c;
    }
    return {pos, asciiOnly};
}

// ---- The word's head: keyword, abbreviation, address ------------------------

// What is written in place of the text at a word's start, as listed.
struct WordHead {
    const char* Written;
    uint32_t Bytes;     // of Written
    uint32_t Matched;   // of the text it replaces
};

// A keyword (ProcessKeywordFile) or, in sentence mode with Abbreviations, an
// entry of the abbreviation list that matches the text at `text`, from the
// lists of `engine`: the one that matches more of the text, the keyword when
// both match as much. The full stops taken with an abbreviation begin no
// sentence. False when neither matches. `asciiLetters`: the ASCII letters
// the text begins with, when the caller knows them (0: counted here). Reads
// eight bytes at a time.
inline bool FindWordHead(const ConvertEngine& engine, const char* text, const ToolOptions& o, WordHead* head,
                         uint32_t asciiLetters = 0) {
    bool found = false;
    if (o.ProcessKeywordFile) {
        const KeywordTable& keywords = engine.Keywords;
        int32_t entry;
        uint32_t matched;
        const uint32_t letters = asciiLetters != 0 ? asciiLetters : AsciiLetterRun(text);
        if (letters != 0 ? keywords.FindAtWord(text, letters, &entry, &matched)
                         : keywords.FindAt(text, &entry, &matched)) {
            *head = {keywords.Entries[entry], keywords.EntryBytes(entry), matched};
            found = true;
        }
    }
    if (o.Abbreviations) {
        const char* listed;
        uint32_t bytes, matched;
        if (engine.Abbreviations.Find(text, &listed, &bytes, &matched) && matched > (found ? head->Matched : 0)) {
            *head = {listed, bytes, matched};
            found = true;
        }
    }
    return found;
}

// Compares the bytes at `p` with the NUL-terminated `prefix`, case-sensitive;
// stops at the first difference, so nothing behind the text's NUL is read.
inline bool StartsWithBytes(const char* p, const char* prefix) {
    for (; *prefix != '\0'; ++p, ++prefix)
        if (*p != *prefix) return false;
    return true;
}

// The schemes in lower case, and with `capitals` (AsWritten) also in
// capitals: an upper-cased text has lost the case of its URLs.
inline bool BeginsUrl(const char* word, uint32_t length, bool capitals = false) {
    return (length == 4 && StartsWithBytes(word, "http://")) ||
           (length == 5 && StartsWithBytes(word, "https://")) ||
           (length == 3 && StartsWithBytes(word, "ftp://")) ||
           (length == 4 && StartsWithBytes(word, "file://")) ||
           (capitals && ((length == 4 && StartsWithBytes(word, "HTTP://")) ||
                         (length == 5 && StartsWithBytes(word, "HTTPS://")) ||
                         (length == 3 && StartsWithBytes(word, "FTP://")) ||
                         (length == 4 && StartsWithBytes(word, "FILE://"))));
}

inline bool BeginsMailAddress(const char* word, uint32_t length, bool capitals = false) {
    return length == 6 && (StartsWithBytes(word, "mailto:") || (capitals && StartsWithBytes(word, "MAILTO:")));
}

// When the word of `length` bytes at `word` begins a URL ("http://",
// "https://", "ftp://", "file://") or a mail address ("mailto:"), with
// `capitals` also in capitals ("HTTPS://"), the length of the whole address;
// otherwise 0. A URL ends at a blank, a line break, a quote or the end; a
// mail address at anything but an ASCII letter, a digit, @ and ".".
//
// Every address begins with a word followed by a colon: the character
// behind a word that may begin one (IsAddressMark); with AsWritten the
// characters that go on into a mail address or a dotted name as well
// (IsWrittenAddressMark).
constexpr bool IsAddressMark(unsigned code) { return code == ':'; }

inline uint32_t AddressLength(const char* word, uint32_t length, bool capitals = false) {
    if (!IsAddressMark(static_cast<unsigned char>(word[length]))) return 0;
    uint32_t i;
    if (BeginsUrl(word, length, capitals)) {
        // None of the bytes that end it is a trail byte, so the first of them
        // is a character of its own: the pairs need no stepping over.
        i = length + 3;
        return i + static_cast<uint32_t>(std::strcspn(word + i, "\t\n\r \"'"));
    }
    if (BeginsMailAddress(word, length, capitals)) {
        i = length + 1;
        for (;;) {
            const auto c = static_cast<unsigned char>(word[i]);
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' ||
                c == '.') {
                ++i;
                continue;
            }
            break;
        }
        return i;
    }
    return 0;
}

// The address that begins with the word of `length` bytes at `word`, one
// unit of the pass while ProcessURLString is off: a URL or a mail address
// behind its scheme and, with AsWritten, behind a scheme in capitals, a mail
// address without one and a dotted name (written::NameLength). Its length,
// 0 when the word begins none. `asciiLetters`: the word is ASCII letters
// alone.
inline uint32_t UnitLength(const char* word, uint32_t length, const ToolOptions& o, bool asciiLetters = false) {
    if (o.ProcessURLString) return 0;
    const char behind = word[length];
    if (behind == ':') return AddressLength(word, length, o.AsWritten != 0);
    return o.AsWritten ? written::NameLength(word, behind, asciiLetters ? length : 0) : 0;
}

// With AsWritten, words joined by & with no blank (Q&A, AT&T): the length
// of them all from the word of `length` bytes at `word`, 0 when no & and
// letter follow it.
inline uint32_t AmpersandUnitLength(const char* word, uint32_t length, const ToolOptions& o) {
    uint32_t end = length;
    while (word[end] == '&' && IsLetterClass(ClassifyChar(word + end + 1)))
        end += 1 + MeasureWord(word + end + 1, o).Length;
    return end != length ? end : 0;
}

// ---- Eligibility -------------------------------------------------------------

// True when a word mixes cases: some letter before the first apostrophe
// differs in case from the first letter, whatever the widths. A word of
// ASCII letters alone (`asciiLetters`) is compared eight letters at a time
// by bit 5, which is the case of an ASCII letter.
inline bool IsMixedCaseWord(const char* word, uint32_t length, bool asciiLetters) {
    if (asciiLetters) {
        const uint64_t firstCase = (word[0] & 0x20) ? ~uint64_t{0} : 0;
        // The first letter against itself differs in nothing.
        uint64_t differs = 0;
        for (uint32_t k = 0; k < length; k += 8)
            differs |= (Load8(word + k) ^ firstCase) & (0x20 * kOneBytes) & LowBytes(length - k);
        return differs != 0;
    }
    const CharClass first = ClassifyChar(word);
    const bool firstUpper = first == CharClass::Upper || first == CharClass::WideUpper;
    for (uint32_t i = CharWidth(first); i < length;) {
        const CharClass c = ClassifyChar(word + i);
        if (c == CharClass::Upper || c == CharClass::WideUpper) {
            if (!firstUpper) return true;
        } else if (c == CharClass::Lower || c == CharClass::WideLower) {
            if (firstUpper) return true;
        } else {
            return false;
        }
        i += CharWidth(c);
    }
    return false;
}

// The pronoun I of EnglishSentences in sentence mode: a lone i or i'm, i've,
// i'll, i'd, not a list mark such as "(i)" (`afterOpeningBracket`: an opening
// bracket stands directly in front of the word). It takes a capital wherever
// it stands, and one letter is enough for it whatever
// ProcessIndependentLetter says. Reads the character behind the word.
inline bool IsPronoun(const char* word, const WordExtent& extent, bool afterOpeningBracket, const ToolOptions& o) {
    return o.EnglishSentences && o.Mode == SentenceCaps &&
           sentence::IsPronounI(word, extent.Length, afterOpeningBracket);
}

// The acronym rule of AsWritten: a word of two or more capitals is kept as
// written on a line that holds a word in lower case (`lineHoldsLowerCase`,
// written::LineHoldsLowerCaseWord). A word of ASCII letters alone
// (`asciiLetters`) is read eight letters at a time: no letter has bit 5.
inline bool IsKeptAcronym(const char* word, const WordExtent& extent, bool lineHoldsLowerCase) {
    if (!lineHoldsLowerCase) return false;
    if (extent.AsciiLetters) {
        // Most words fail at their first two letters.
        if (extent.Length < 2 || ((word[0] | word[1]) & 0x20) != 0) return false;
        uint64_t lower = 0;
        for (uint32_t k = 0; k < extent.Length; k += 8)
            lower |= Load8(word + k) & (0x20 * kOneBytes) & LowBytes(extent.Length - k);
        return lower == 0;
    }
    return written::IsAcronym(word, extent.Length);
}

// Whether the mode applies to the word of `length` bytes at `word` (not an
// address): not to a word of one letter without ProcessIndependentLetter
// (unless it is the pronoun), not to a full-width word without
// ProcessZenChar, not to an acronym that AsWritten keeps, not to a word that
// mixes cases without ProcessCaseMixedWord.
inline bool IsEligible(const char* word, const WordExtent& extent, const ToolOptions& o, bool pronoun = false,
                       bool lineHoldsLowerCase = false) {
    const CharClass first = ClassifyChar(word);
    if (!o.ProcessIndependentLetter && !pronoun && extent.Length <= CharWidth(first)) return false;
    if (!o.ProcessZenChar && IsWideLetterClass(first)) return false;
    if (o.AsWritten && IsKeptAcronym(word, extent, lineHoldsLowerCase)) return false;
    return o.ProcessCaseMixedWord || !IsMixedCaseWord(word, extent.Length, extent.AsciiLetters);
}

// ---- Headline style ----------------------------------------------------------

// True when the word behind whose end `behind` points is the last of its
// line: no letter of either width up to the next line break or the end.
inline bool IsLastOfLine(const char* behind) {
    for (const char* p = behind;;) {
        const CharClass c = ClassifyChar(p);
        if (c == CharClass::End || *p == '\r' || *p == '\n') return true;
        if (IsLetterClass(c)) return false;
        p += CharWidth(c);
    }
}

// Headline style (each-word mode): a listed short word keeps lower case
// unless it starts a sentence, is the first word of the text or of its line,
// or is the last word of its line or in front of a colon. In a hyphenated
// compound (`afterHyphen`: the word goes on from one) only a part inside
// keeps lower case: the first part and the last are capitalised
// (On-Demand, In-or-Out, Sign-In).
inline bool StaysLowerInHeadline(const char* word, uint32_t length, bool sentenceStart, bool firstOfLine,
                                 bool afterHyphen = false) {
    if (sentenceStart || !headline::IsListedWord(word, length)) return false;
    const bool beforeHyphen = headline::JoinsCompound(word + length);
    if (beforeHyphen || afterHyphen) return beforeHyphen && afterHyphen;
    return !firstOfLine && !IsLastOfLine(word + length) && !headline::BeforeColon(word + length);
}

// Headline style: letters directly behind an opening bracket that follows a
// letter go on the word, and so do letters directly behind its closing
// bracket (Hair[cut], Colo(u)r): the length of the word of `length` bytes at
// `word` with them, `length` when no bracket goes on.
inline uint32_t BracketedLength(const char* word, uint32_t length, const ToolOptions& o) {
    uint32_t end = length;
    for (;;) {
        const char* bracket = word + end;
        if (!sentence::IsOpeningBracket(bracket)) return end;
        // The character in front of the bracket must be a letter (a word may
        // end in an apostrophe).
        CharClass last = CharClass::End;
        for (uint32_t i = 0; i < end; i += CharWidth(last)) last = ClassifyChar(word + i);
        if (!IsLetterClass(last)) return end;
        const uint32_t open = CharWidth(ClassifyChar(bracket));
        if (!IsLetterClass(ClassifyChar(bracket + open))) return end;
        end += open + MeasureWord(bracket + open, o).Length;
        if (!sentence::IsClosingBracket(word + end)) return end;
        end += CharWidth(ClassifyChar(word + end));
        if (!IsLetterClass(ClassifyChar(word + end))) return end;
        end += MeasureWord(word + end, o).Length;
    }
}

// ---- Case maps ------------------------------------------------------------------

enum class CaseMap : uint8_t {
    None,      // the word stays as it is
    Upper,
    Lower,
    Capital,   // the first character upper case, the rest lower case
    Toggled,   // every letter's case flipped
};

// The map that the mode gives an eligible word in its context; the pronoun
// (IsPronoun) is capitalised as a sentence's first word is.
constexpr CaseMap CaseMapFor(EditMode mode, bool sentenceStart, bool staysLower, bool pronoun = false) {
    sentenceStart = sentenceStart || pronoun;
    switch (mode) {
        case Upper: return CaseMap::Upper;
        case Lower: return CaseMap::Lower;
        case WordCaps: return staysLower ? CaseMap::Lower : CaseMap::Capital;
        case SentenceCaps: return sentenceStart ? CaseMap::Capital : CaseMap::Lower;
        case Toggle: return CaseMap::Toggled;
        default: return CaseMap::None;
    }
}

// The letters of a run of `length` bytes of whole characters to upper case:
// a-z lose 0x20, full-width a-z lose 0x21 from their trail byte.
inline void MapRunToUpper(char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (c == CharClass::Lower) p[i] = static_cast<char>(p[i] - 0x20);
        else if (c == CharClass::WideLower) p[i + 1] = static_cast<char>(p[i + 1] - 0x21);
        i += CharWidth(c);
    }
}

// Lower case likewise: A-Z gain 0x20, full-width A-Z gain 0x21.
inline void MapRunToLower(char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (c == CharClass::Upper) p[i] = static_cast<char>(p[i] + 0x20);
        else if (c == CharClass::WideUpper) p[i + 1] = static_cast<char>(p[i + 1] + 0x21);
        i += CharWidth(c);
    }
}

// Every letter's case flipped: ASCII by 0x20, full-width by 0x21 in the
// trail byte.
inline void MapRunToggled(char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (c == CharClass::Upper) p[i] = static_cast<char>(p[i] + 0x20);
        else if (c == CharClass::Lower) p[i] = static_cast<char>(p[i] - 0x20);
        else if (c == CharClass::WideUpper) p[i + 1] = static_cast<char>(p[i + 1] + 0x21);
        else if (c == CharClass::WideLower) p[i + 1] = static_cast<char>(p[i + 1] - 0x21);
        i += CharWidth(c);
    }
}

// ---- A word's fate ----------------------------------------------------------------

// What the pass knows of the place of the word it asks about.
struct WordPlace {
    bool SentenceStart;
    bool FirstOfLine;
    bool AfterOpeningBracket;   // an opening bracket stands directly in front (the pronoun rule)
    bool LineHoldsLowerCase;    // AsWritten: the word's line holds a word in lower case
    bool AfterHyphen;           // HeadlineStyle: the word goes on from a compound's hyphen
};

// What becomes of a word: the bytes the pass takes for it from its start,
// the map over them, and what it leaves for the next word.
struct WordFate {
    uint32_t Length;
    CaseMap Map;
    bool AsciiLetters;          // the Length bytes are ASCII letters alone
    bool SentenceStartBehind;   // the next word is taken as after a sentence end
    bool CompoundBehind;        // the next word goes on from a compound's hyphen
};

// AsWritten, at the first word of a line (`firstOfLine`): whether the line
// holds a word in lower case, which the rest of the line's words are
// judged by; elsewhere what is known of the line (`known`).
inline bool LineHoldsLowerCase(const char* word, bool firstOfLine, bool known, const ToolOptions& o) {
    return o.AsWritten && firstOfLine ? written::LineHoldsLowerCaseWord(word) : known;
}

// The bytes behind a word's letters behind which no rule takes more than
// the word (UnitLength, AmpersandUnitLength, BracketedLength,
// headline::FullStopTaken) and no headline context begins
// (headline::BeforeColon, headline::JoinsCompound): each of those rules asks
// the byte behind the word first. So the common word is decided by that
// byte alone.
constexpr bool IsPlainBehind(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == ',' || c == ';' || c == '!' ||
           c == '?';
}

// The fate of the word measured at `word` (`extent`), not a head: the one
// decision of the pass for every word (DecideWord below takes the common
// word the short way), in this order.
// - An address (UnitLength) is one unit and takes no capital: with
//   AsWritten it is written in lower case when all its letters are
//   capitals, and kept as written otherwise; without it, kept.
// - With AsWritten, words joined by & that make an acronym on a line with
//   a word in lower case are kept whole (Q&A).
// - With HeadlineStyle, letters behind a bracket go on the word
//   (BracketedLength), the word takes the full stop of "v." and "vs."
//   with it, a colon behind it starts the next part of the title, and a
//   compound's hyphen behind it is noted for the next word.
// - The word is judged (IsEligible, the pronoun) and mapped by the mode in
//   its place (CaseMapFor, StaysLowerInHeadline).
// Out of line: the pass meets these words seldom (see DecideWord).
inline __attribute__((noinline)) WordFate DecideWordFully(const char* word, WordExtent extent, const ToolOptions& o,
                                                          const WordPlace& at) {
    WordFate fate{extent.Length, CaseMap::None, extent.AsciiLetters, false, false};
    const bool plainBehind = IsPlainBehind(static_cast<unsigned char>(word[extent.Length]));
    if (const uint32_t unit = plainBehind ? 0 : UnitLength(word, extent.Length, o, extent.AsciiLetters)) {
        fate.Length = unit;
        fate.AsciiLetters = false;
        if (o.AsWritten && !written::HoldsLowerCase(word, unit)) fate.Map = CaseMap::Lower;
        return fate;
    }
    if (o.AsWritten && at.LineHoldsLowerCase && !plainBehind) {
        const uint32_t joined = AmpersandUnitLength(word, extent.Length, o);
        if (joined != 0 && written::IsAcronym(word, joined)) {
            fate.Length = joined;
            fate.AsciiLetters = false;
            return fate;
        }
    }
    if (o.HeadlineStyle && !plainBehind) {
        const uint32_t bracketed = BracketedLength(word, extent.Length, o);
        if (bracketed != extent.Length) extent = {bracketed, false};
    }
    const bool pronoun = IsPronoun(word, extent, at.AfterOpeningBracket, o);
    fate.Length = extent.Length;
    fate.AsciiLetters = extent.AsciiLetters;
    if (IsEligible(word, extent, o, pronoun, at.LineHoldsLowerCase)) {
        const bool staysLower = o.HeadlineStyle && StaysLowerInHeadline(word, extent.Length, at.SentenceStart,
                                                                         at.FirstOfLine, at.AfterHyphen);
        fate.Map = CaseMapFor(o.Mode, at.SentenceStart, staysLower, pronoun);
    }
    if (o.HeadlineStyle && !IsPlainBehind(static_cast<unsigned char>(word[extent.Length]))) {
        if (headline::FullStopTaken(word, extent.Length)) {
            fate.Length += 1;
            fate.AsciiLetters = false;
        }
        fate.SentenceStartBehind = headline::BeforeColon(word + fate.Length);
        fate.CompoundBehind = headline::JoinsCompound(word + fate.Length);
    }
    return fate;
}

// True when the character at `behind` (behind a word's letters) begins no
// rule of the options: with HeadlineStyle a plain byte (IsPlainBehind);
// otherwise anything but an address mark and, with AsWritten, a character
// that goes on into a name, & and the typographic apostrophe.
inline bool IsDecidedByLetters(const char* behind, const ToolOptions& o) {
    const auto c = static_cast<unsigned char>(behind[0]);
    if (o.HeadlineStyle) return IsPlainBehind(c);
    if (IsAddressMark(c)) return false;
    return !o.AsWritten || (!written::GoesOnIntoName(static_cast<char>(c)) && c != '&' &&
                            ClassifyChar(behind) != CharClass::WideApostrophe);
}

// DecideWord for the common word, behind which stands a character that
// begins no rule (IsDecidedByLetters): no unit, no & or bracket, no full
// stop taken, no colon or compound behind; any other word is
// DecideWordFully's.
inline WordFate DecideWord(const char* word, const WordExtent& extent, const ToolOptions& o, const WordPlace& at) {
    if (!IsDecidedByLetters(word + extent.Length, o)) return DecideWordFully(word, extent, o, at);
    const bool pronoun = IsPronoun(word, extent, at.AfterOpeningBracket, o);
    CaseMap map = CaseMap::None;
    if (IsEligible(word, extent, o, pronoun, at.LineHoldsLowerCase)) {
        const bool staysLower = o.HeadlineStyle && StaysLowerInHeadline(word, extent.Length, at.SentenceStart,
                                                                         at.FirstOfLine, at.AfterHyphen);
        map = CaseMapFor(o.Mode, at.SentenceStart, staysLower, pronoun);
    }
    return {extent.Length, map, extent.AsciiLetters, false, false};
}

// Applies `map` to the word of `length` bytes at `word`, in place. A word of
// ASCII letters alone (`asciiLetters`) is mapped eight bytes at a time by
// bit 5 (the bytes behind the word are written back as they were, so they
// must be readable and writable: see the top of this file).
inline void ApplyCaseMap(char* word, uint32_t length, bool asciiLetters, CaseMap map) {
    if (map == CaseMap::None || length == 0) return;
    if (asciiLetters) {
        for (uint32_t k = 0; k < length; k += 8) {
            const uint64_t bit5 = 0x20 * kOneBytes & LowBytes(length - k);
            const uint64_t v = Load8(word + k);
            Store8(word + k, map == CaseMap::Upper     ? v & ~bit5
                             : map == CaseMap::Toggled ? v ^ bit5
                                                       : v | bit5);
        }
        if (map == CaseMap::Capital) word[0] = static_cast<char>(word[0] & ~0x20);
        return;
    }
    switch (map) {
        case CaseMap::Upper: MapRunToUpper(word, length); break;
        case CaseMap::Lower: MapRunToLower(word, length); break;
        case CaseMap::Capital:
            MapRunToLower(word, length);
            MapRunToUpper(word, 1);
            break;
        case CaseMap::Toggled: MapRunToggled(word, length); break;
        case CaseMap::None: break;
    }
}

}  // namespace rules
