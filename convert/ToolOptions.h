// The conversion mode and the options of one invocation: what the engine
// converts by, filled by the tool's switch parser and settings dialog.
#pragma once

#include <cstdint>

// The conversion mode, a signed 32-bit integer as stored in the ini file.
enum EditMode : int32_t {
    Upper = 0,
    Lower = 1,
    WordCaps = 2,       // each word: first letter upper, the rest lower
    SentenceCaps = 3,   // each sentence: first letter upper, all other letters lower
    Toggle = 4,         // every letter's case flipped (text typed under Caps Lock);
                        // from the command line only: the dialog does not show it
};

// The engine reads this record as a whole; ShowDialog and Selection belong to
// the tool and mean nothing to it. The nine option flags keep this order
// everywhere: here, in the dialog's check boxes and in the ini keys.
struct ToolOptions {
    EditMode Mode;
    uint8_t ShowDialog;
    uint8_t Selection;                       // set by CaseTool::ReadSourceText
    uint8_t ProcessIndependentLetter;
    uint8_t ProcessZenChar;
    uint8_t DistinguishingCharWidth;
    uint8_t ProcessCaseMixedWord;
    uint8_t ProcessURLString;
    uint8_t ProcessQuotedLine;
    uint8_t ProcessKeywordFile;
    uint8_t ConsiderQuotationAsEnglishWord;
    uint8_t ConsiderLfAsPunct;
    // Read from the command line only: neither the dialog nor the ini file
    // knows them, and they stay as given when the dialog is OK'd. Kept
    // behind the nine flags so that OptionFlag and the ini keys are as they
    // were.
    uint8_t HeadlineStyle;   // each-word mode: short function words stay lower case
    uint8_t Abbreviations;   // sentence mode: the abbreviation list's "." starts no sentence
};

constexpr int kOptionFlagCount = 9;

// The nine option flags by their index in the fixed order (0 to 8).
inline uint8_t& OptionFlag(ToolOptions& options, int index) {
    return (&options.ProcessIndependentLetter)[index];
}
