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

// The engine reads this record as a whole; ShowDialog, Selection and Preview
// belong to the tool and mean nothing to it. The nine option flags keep this
// order everywhere: here, in the dialog's check boxes and in the ini keys.
struct ToolOptions {
    EditMode Mode;
    uint8_t ShowDialog;
    uint8_t Selection;                       // set by the tool when it reads the text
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
    // knows them, and they stay as given when the dialog is OK'd.
    uint8_t HeadlineStyle;   // each-word mode: short function words stay lower case
    uint8_t Abbreviations;   // sentence mode: the abbreviation list's "." starts no sentence
    uint8_t Preview;         // the tool shows the converted text before it goes back
    uint8_t EnglishSentences;   // sentence ends and the pronoun I as English writes them
    uint8_t AsWritten;          // acronyms and addresses kept as written (convert/WrittenRules.h)
};

// The section of both ini files the system reads: the tool's own beside its
// executable (the mode under kIniModeKey, the stored options under their
// rows' IniKey, written by the settings dialog) and the host's (the quote
// marks, kQuoteMarksKey in Convert.h).
constexpr const char kIniSection[] = "Option";
constexpr const char kIniModeKey[] = "Editmode";

// The modes an option letter acts in, one bit per EditMode.
constexpr uint8_t ModeBit(EditMode mode) { return static_cast<uint8_t>(1u << mode); }
constexpr uint8_t kEveryMode = ModeBit(Upper) | ModeBit(Lower) | ModeBit(WordCaps) |
                               ModeBit(SentenceCaps) | ModeBit(Toggle);

// One option letter: the one place that names it. The switch parser, the
// filter's usage text, the settings dialog's load and store, the ini file and
// the fuzzer's option bits all read these rows.
struct OptionRow {
    char Letter;                      // upper case sets the option, lower case clears it
    uint8_t ToolOptions::*Member;
    const char* IniKey;               // the key the dialog stores it under; null: command line only
    int DialogControl;                // the dialog's check box; 0: not in the dialog
    uint8_t Modes;                    // the modes it changes the conversion in; 0: the tool's own
    const char* Summary;              // what it does, for the filter's usage text
};

// Every option letter; the rows with an ini key come first, in the fixed
// order of the nine flags (the record's, the check boxes', the ini keys').
extern const OptionRow kOptionRows[];
constexpr int kOptionRowCount = 15;
constexpr int kStoredOptionCount = 9;

// The row of a switch letter (either case), or null.
const OptionRow* FindOptionRow(char letter);

// The options as the engine acts on them: a letter outside the modes it acts
// in is cleared, EnglishSentences in each-word mode too unless HeadlineStyle
// asks where sentences end, and the toggle mode takes words in mixed case
// and words of one letter whatever ProcessCaseMixedWord and
// ProcessIndependentLetter say (Caps Lock turned every letter: "tHIS",
// "i"); HeadlineStyle takes AsWritten with it (a title keeps "NASA" and
// "example.com"). The engine calls it once at its entry.
ToolOptions NormaliseOptions(const ToolOptions& given);
