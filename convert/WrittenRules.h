// The rules of AsWritten (the option letter R): English as it is written
// keeps its acronyms and its addresses. Pure functions over NUL-terminated
// Shift_JIS text: each looks at the text from the position it is given on,
// reads forward only, never past the text's NUL, and keeps no state. The
// rule book (Rules.h) asks them while the option applies.
#pragma once

#include <cstdint>

#include "convert/CharClass.h"

namespace written {

inline bool IsAsciiLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
inline bool IsAsciiDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

inline bool IsLowerClass(CharClass c) { return c == CharClass::Lower || c == CharClass::WideLower; }
inline bool IsUpperClass(CharClass c) { return c == CharClass::Upper || c == CharClass::WideUpper; }

// The line rule: true when the text from `p` to the end of its line (a CR,
// an LF or the end of the text) holds a word written in lower case, that is
// a run of two or more letters (either width, nothing between them) of which
// one is lower case. A line without one is written all in capitals, and
// there is nothing to tell an acronym by. Mixed text answers within its
// first word; a line in capitals is walked once.
inline bool LineHoldsLowerCaseWord(const char* p) {
    uint32_t run = 0;
    bool lower = false;
    for (;;) {
        const CharClass c = ClassifyChar(p);
        if (IsLetterClass(c)) {
            ++run;
            lower = lower || IsLowerClass(c);
            if (run >= 2 && lower) return true;
        } else {
            if (c == CharClass::End || *p == '\r' || *p == '\n') return false;
            run = 0;
            lower = false;
        }
        p += CharWidth(c);
    }
}

// The acronym rule: the `length` bytes at `word` (a word, or words joined by
// &) hold two or more letters before the first character that is neither a
// letter nor &, and all of them are capitals: NASA, ＮＡＳＡ, Q&A, AT&T,
// NASA's.
inline bool IsAcronym(const char* word, uint32_t length) {
    uint32_t capitals = 0;
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(word + i);
        if (IsUpperClass(c)) {
            ++capitals;
        } else if (IsLowerClass(c)) {
            return false;
        } else if (word[i] != '&') {
            break;
        }
        i += CharWidth(c);
    }
    return capitals >= 2;
}

// True when a lower-case letter of either width is among the `length` bytes
// of whole characters at `p`.
inline bool HoldsLowerCase(const char* p, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const CharClass c = ClassifyChar(p + i);
        if (IsLowerClass(c)) return true;
        i += CharWidth(c);
    }
    return false;
}

// Runs of ASCII letters or digits joined by single full stops from `p` on,
// two runs or more: the length up to the end of the last run that may end
// the name (with `lastLetters`, a run of two or more letters; otherwise any
// run), 0 when there is none. The first `lettersAhead` bytes are known to
// be ASCII letters.
inline uint32_t DottedRunsLength(const char* p, bool lastLetters, uint32_t lettersAhead = 0) {
    uint32_t i = 0, runs = 0, best = 0;
    for (;;) {
        const uint32_t start = i;
        bool letters = true;
        if (runs == 0) i = lettersAhead;
        while (IsAsciiLetterOrDigit(p[i])) {
            letters = letters && IsAsciiLetter(p[i]);
            ++i;
        }
        if (i == start) break;
        ++runs;
        if (runs >= 2 && (!lastLetters || (letters && i - start >= 2))) best = i;
        if (p[i] != '.') break;
        ++i;
    }
    return best;
}

inline bool IsLocalPartByte(char c) {
    return IsAsciiLetterOrDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

// The bytes that may stand behind a word's letters in a mail address or a
// dotted name that begins with the word (NameLength): only these go on into
// one.
inline bool GoesOnIntoName(char behind) {
    return behind == '.' || behind == '@' || behind == '_' || behind == '%' || behind == '+' || behind == '-' ||
           IsAsciiDigit(behind);
}

// The address that begins with the word at `word` without a scheme: a mail
// address (a local part of letters, digits and . _ % + -, an @, a domain of
// two or more letter-or-digit runs joined by single dots) or a dotted name
// (two or more such runs, the last of two or more letters: example.com,
// TheStreet.com, www.gnu.org, package.json). Its length, 0 for none.
// `behind` is the byte behind the word's letters: only a few bytes can go
// on into an address, and every other word is answered by that byte alone.
// `lettersAhead`: the bytes at `word` known to be ASCII letters (a word of
// ASCII letters alone: all of it), which are not read again.
inline uint32_t NameLength(const char* word, char behind, uint32_t lettersAhead = 0) {
    if (!GoesOnIntoName(behind)) return 0;
    // A mark behind the letters that neither goes on into a local part nor
    // reaches an @ or a letter or digit ends both kinds at once ("end. ").
    if (!IsAsciiDigit(behind) && lettersAhead != 0 && !IsLocalPartByte(word[lettersAhead + 1]) &&
        word[lettersAhead + 1] != '@')
        return 0;
    uint32_t local = lettersAhead;
    while (IsLocalPartByte(word[local])) ++local;
    if (word[local] == '@') {
        const uint32_t domain = DottedRunsLength(word + local + 1, false);
        if (domain != 0) return local + 1 + domain;
    }
    return DottedRunsLength(word, true, lettersAhead);
}

}  // namespace written
