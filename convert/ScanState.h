// The cursors and flags of one conversion pass over the work buffer.
#pragma once

#include <cstdint>

struct ScanState {
    uint32_t ReadPos;        // offset of the next source byte not yet read
    uint32_t WritePos;       // offset where the next output byte goes
    uint32_t WordLen;        // length in bytes of the word being handled
    uint8_t SentenceStart;   // 1 while the next word begins a sentence
    int32_t LineStartDone;   // 1 once the current line's start proved not to be quoted
    uint8_t FirstOfLine;     // 1 while the next word is the first of the text or of its line
    uint32_t BracketEnd;     // offset behind the last opening bracket passed (EnglishSentences)
    uint8_t LineHoldsLowerCase;   // AsWritten: the current line holds a word in lower case
    uint8_t AfterHyphen;          // HeadlineStyle: the next word goes on from a compound's hyphen
};
