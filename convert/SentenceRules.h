// The sentence rules of EnglishSentences (the option letter N): where an
// English sentence ends, and which word is the pronoun I. Pure functions over
// NUL-terminated Shift_JIS text: each looks at the character that begins at
// the position it is given and at what follows it, reads forward only, never
// past the text's NUL, and keeps no state. The rule book (Rules.h) asks them
// for its sentence rule and its pronoun rule while the option applies.
#pragma once

#include <cstdint>

#include "convert/CharClass.h"
#include "platform/ShiftJis.h"

namespace sentence {

// The 16-bit code of the double-byte character at `p` (lead byte high), or
// 0 when none begins there.
inline uint32_t WideCode(const char* p) {
    if (!IsDoubleBytePair(p)) return 0;
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) << 8 |
           static_cast<unsigned char>(p[1]);
}

// The full-width marks that the rules below name, each written once here
// (the full-width space and apostrophe are named with the character classes).
constexpr uint32_t kIdeographicFullStop = 0x8142;     // 。
constexpr uint32_t kWideFullStop = 0x8144;            // ．
constexpr uint32_t kWideColon = 0x8146;               // ：
constexpr uint32_t kWideQuestionMark = 0x8148;        // ？
constexpr uint32_t kWideExclamationMark = 0x8149;     // ！
constexpr uint32_t kWideRightDoubleQuote = 0x8168;    // ”
constexpr uint32_t kWideLeftParenthesis = 0x8169;     // （
constexpr uint32_t kWideRightParenthesis = 0x816A;    // ）
constexpr uint32_t kWideLeftBracket = 0x816D;         // ［
constexpr uint32_t kWideRightBracket = 0x816E;        // ］
constexpr uint32_t kRightCornerBracket = 0x8176;      // 」
constexpr uint32_t kRightWhiteCornerBracket = 0x8178; // 』

// True when the character `code` (a byte, or a pair's code with the lead
// byte high) is a closing mark: ) ] " ' and 」 』 ） ” ’.
constexpr bool IsClosingMarkCode(uint32_t code) {
    return code == ')' || code == ']' || code == '"' || code == '\'' || code == kRightCornerBracket ||
           code == kRightWhiteCornerBracket || code == kWideRightParenthesis || code == kWideRightDoubleQuote ||
           code == kWideApostrophe;
}

// True when the character `code` is an opening bracket: ( [ （ ［.
constexpr bool IsOpeningBracketCode(uint32_t code) {
    return code == '(' || code == '[' || code == kWideLeftParenthesis || code == kWideLeftBracket;
}

// True when the character `code` is a closing bracket: ) ] ） ］.
constexpr bool IsClosingBracketCode(uint32_t code) {
    return code == ')' || code == ']' || code == kWideRightParenthesis || code == kWideRightBracket;
}

constexpr bool IsLineBreakCode(uint32_t code) { return code == '\r' || code == '\n'; }

// True when the character `code` is a blank: space, tab, the full-width space.
constexpr bool IsBlankCode(uint32_t code) { return code == ' ' || code == '\t' || code == kWideSpaceCode; }

// The code of the character at `p` for the predicates above: a pair's code,
// else the byte.
inline uint32_t CodeAt(const char* p) {
    const uint32_t wide = WideCode(p);
    return wide != 0 ? wide : static_cast<unsigned char>(p[0]);
}

inline uint32_t CodeWidth(uint32_t code) { return code > 0xFF ? 2 : 1; }

// The width in bytes of the closing mark at `p`, 0 when none is there.
inline uint32_t ClosingMarkWidth(const char* p) {
    const uint32_t code = CodeAt(p);
    return IsClosingMarkCode(code) ? CodeWidth(code) : 0;
}

// True when the character at `p` is an opening bracket.
inline bool IsOpeningBracket(const char* p) { return IsOpeningBracketCode(CodeAt(p)); }

// True when the character at `p` is a closing bracket.
inline bool IsClosingBracket(const char* p) { return IsClosingBracketCode(CodeAt(p)); }

inline bool IsLineBreakByte(char c) { return IsLineBreakCode(static_cast<unsigned char>(c)); }

// The width in bytes of the blank at `p`, 0 when none is there.
inline uint32_t BlankWidth(const char* p) {
    const uint32_t code = CodeAt(p);
    return IsBlankCode(code) ? CodeWidth(code) : 0;
}

// True when the text behind a sentence mark lets it end a sentence: a blank,
// a line break, the end of the text, or a double-byte character that is not
// a full-width letter or digit; a closing mark in between is passed over.
// So "file.txt", "3.14", "www.gnu.org" and "v1.2" end none, nor does the
// first stop of "...".
inline bool LetsASentenceEnd(const char* behind) {
    while (uint32_t w = ClosingMarkWidth(behind)) behind += w;
    if (behind[0] == '\0' || IsLineBreakByte(behind[0]) || BlankWidth(behind) != 0) return true;
    const uint32_t code = WideCode(behind);
    return code != 0 && !IsWideLetterCode(code) && !IsWideDigitCode(code);
}

// True when the character `code` is a full-width mark that ends a sentence
// wherever it stands: 。 ？ ！ (Japanese writing puts no blank behind them).
constexpr bool EndsWhereverItStands(uint32_t code) {
    return code == kIdeographicFullStop || code == kWideQuestionMark || code == kWideExclamationMark;
}

// True when the character `code` (as for IsOpeningBracketCode) is a
// sentence mark: . ? ! and their full-width forms ． ？ ！, and the
// ideographic full stop 。. The colon is none.
constexpr bool IsSentenceMark(uint32_t code) {
    return code == '.' || code == '?' || code == '!' || code == kWideFullStop || EndsWhereverItStands(code);
}

// True when a full-width letter or digit follows `behind`, directly or
// behind closing marks: a full-width full stop there is inside a full-width
// token (ｗｗｗ．ｇｎｕ．ｏｒｇ, １．５).
inline bool FullWidthTokenGoesOn(const char* behind) {
    while (uint32_t w = ClosingMarkWidth(behind)) behind += w;
    const uint32_t code = WideCode(behind);
    return IsWideLetterCode(code) || IsWideDigitCode(code);
}

// True when the sentence mark at `p` ends a sentence. Japanese writing puts
// no blank behind its full-width marks: 。 ？ ！ end one wherever they stand,
// ． unless a full-width token goes on behind it. The ASCII marks end one
// when what follows lets them (LetsASentenceEnd).
inline bool EndsSentenceAt(const char* p) {
    const uint32_t wide = WideCode(p);
    const uint32_t code = wide != 0 ? wide : static_cast<unsigned char>(p[0]);
    if (!IsSentenceMark(code)) return false;
    if (EndsWhereverItStands(code)) return true;
    if (code == kWideFullStop) return !FullWidthTokenGoesOn(p + 2);
    return LetsASentenceEnd(p + 1);
}

// The blank-line rule: true when the line break at `p` (CR LF, or a CR or an
// LF alone) is followed by nothing but blanks up to another line break. A
// blank line ends a sentence whatever ConsiderLfAsPunct says; a single line
// break ends one only with it.
inline bool BeginsBlankLine(const char* p) {
    if (!IsLineBreakByte(p[0])) return false;
    p += p[0] == '\r' && p[1] == '\n' ? 2 : 1;
    while (uint32_t w = BlankWidth(p)) p += w;
    return IsLineBreakByte(p[0]);
}

// True when the letter at `p` is i or I, of either width; gives its width.
inline bool IsLetterI(const char* p, uint32_t* width) {
    const uint32_t code = CodeAt(p);
    *width = CodeWidth(code);
    return FoldLatin(code) == 'i';
}

// The pronoun I: the word of `length` bytes at `word`, as the pass measured
// it, is a lone i (either case, either width), the i with the apostrophe
// that closes a quote behind it ('I'), or, when an apostrophe joins the
// word, i'm, i've, i'll or i'd (the apostrophe of either width, the letters
// in either case and either width). A lone i in brackets, such as "(i)", is
// a list mark, not the pronoun: `afterOpeningBracket` says whether an
// opening bracket stands directly in front of the word, and the character
// behind the word (at word + length, not yet read by the pass) is looked at.
inline bool IsPronounI(const char* word, uint32_t length, bool afterOpeningBracket) {
    uint32_t width;
    if (length == 0 || !IsLetterI(word, &width)) return false;
    if (length == width) return !(afterOpeningBracket && IsClosingBracket(word + length));
    const char* p = word + width;
    const CharClass joint = ClassifyChar(p);
    if (joint != CharClass::Apostrophe && joint != CharClass::WideApostrophe) return false;
    p += CharWidth(joint);
    // The rest of the word: nothing (the apostrophe ends it), or m, ve, ll
    // or d, letters of either case and width.
    const char* end = word + length;
    unsigned tail[3] = {0, 0, 0};
    uint32_t letters = 0;
    while (p < end) {
        const CharClass c = ClassifyChar(p);
        if (letters == 3 || !IsLetterClass(c)) return false;
        tail[letters++] = FoldLatin(CodeAt(p));
        p += CharWidth(c);
    }
    if (letters == 0) return true;
    if (letters == 1) return tail[0] == 'm' || tail[0] == 'd';
    if (letters == 2) return (tail[0] == 'v' && tail[1] == 'e') || (tail[0] == 'l' && tail[1] == 'l');
    return false;
}

}  // namespace sentence
