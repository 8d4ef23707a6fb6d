/*
 * Ties each option letter to its flag in ToolOptions and to the modes it acts in, through one
 * constant table of rows. A lookup finds a row by its letter, and the normalising step walks the
 * same rows to clear the flags that the chosen mode has no use for. Both go through the member
 * pointer or letter in the row, so a new option needs its row here and a matching kOptionRowCount.
 * Nothing here changes after start-up.
 */
#include "convert/ToolOptions.h"

namespace {

// Bits 4 and 8, together 12: a row with this mask is cleared in Upper (bit 1), since 12 & 1 is 0.
constexpr uint8_t kSentenceRules = ModeBit(WordCaps) | ModeBit(SentenceCaps);

}  // namespace

// The ini keys are the members' names ("ProcessZenChar"); the check boxes
// are 1007 to 1015 in the same order.
const OptionRow kOptionRows[kOptionRowCount] = {
    {'I', &ToolOptions::ProcessIndependentLetter, "ProcessIndependentLetter", 1007, kEveryMode,
     "convert one-letter words too"},
    {'Z', &ToolOptions::ProcessZenChar, "ProcessZenChar", 1008, kEveryMode,
     "convert full-width letters too"},
    {'W', &ToolOptions::DistinguishingCharWidth, "DistinguishingCharWidth", 1009, kEveryMode,
     "a change of character width ends a word"},
    {'X', &ToolOptions::ProcessCaseMixedWord, "ProcessCaseMixedWord", 1010, kEveryMode,
     "convert words already in mixed case too"},
    {'U', &ToolOptions::ProcessURLString, "ProcessURLString", 1011, kEveryMode,
     "convert URLs and mail addresses too"},
    {'L', &ToolOptions::ProcessQuotedLine, "ProcessQuotedLine", 1012, kEveryMode,
     "convert quoted lines too"},
    {'K', &ToolOptions::ProcessKeywordFile, "ProcessKeywordFile", 1013, kEveryMode,
     "words of the keyword file keep its case"},
    {'E', &ToolOptions::ConsiderQuotationAsEnglishWord, "ConsiderQuotationAsEnglishWord", 1014,
     kEveryMode, "an apostrophe behind a letter belongs to the word"},
    // A line break that ends a sentence matters where sentences do: sentence
    // mode, and headline style's word after a sentence end.
    {'F', &ToolOptions::ConsiderLfAsPunct, "ConsiderLfAsPunct", 1015, kSentenceRules,
     "a line break also ends a sentence"},
    {'D', &ToolOptions::ShowDialog, nullptr, 0, 0, "show the settings dialog (tool only)"},
    {'P', &ToolOptions::Preview, nullptr, 0, 0, "show the converted text first (tool only)"},
    {'H', &ToolOptions::HeadlineStyle, nullptr, 0, ModeBit(WordCaps),
     "headline style (with /M:C)"},
    {'A', &ToolOptions::Abbreviations, nullptr, 0, ModeBit(SentenceCaps),
     "abbreviations end no sentence (with /M:S)"},
    {'N', &ToolOptions::EnglishSentences, nullptr, 0, kSentenceRules,
     "sentences as English writes them (with /M:S, or /M:C with /H)"},
    {'R', &ToolOptions::AsWritten, nullptr, 0, kSentenceRules,
     "acronyms and addresses as written (with /M:C or /M:S)"},
};

// The row doesn't tell which case was given, so a caller that sets or clears the flag must look at
// the letter itself.
const OptionRow* FindOptionRow(char letter) {
    // Only ASCII a to z is folded; any other character is compared as it is and, matching no row,
    // gives null.
    const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A')
                                                        : letter;
    for (const OptionRow& row : kOptionRows)
        if (row.Letter == upper) return &row;
    return nullptr;
}

// Works on a copy, so the caller's record keeps the options as given.
ToolOptions NormaliseOptions(const ToolOptions& given) {
    ToolOptions options = given;
    // The range check comes before the shift in ModeBit, which a negative or large Mode would make
    // undefined. Such a mode gets no bit, so every row with a mode mask is cleared.
    const uint8_t mode = (options.Mode >= Upper && options.Mode <= Toggle) ? ModeBit(options.Mode)
                                                                          : 0;
    // Rows with Modes 0 (ShowDialog, Preview) are passed over and keep their values. This loop
    // must run before the lines below: it clears HeadlineStyle outside WordCaps, so a stray H in
    // sentence mode can't turn AsWritten on.
    for (const OptionRow& row : kOptionRows)
        if (row.Modes != 0 && (row.Modes & mode) == 0) options.*row.Member = 0;
    if (options.Mode == WordCaps && !options.HeadlineStyle) options.EnglishSentences = 0;
    if (options.HeadlineStyle) options.AsWritten = 1;
    // These two override a given 0, and the loop above leaves them alone because their rows act in
    // every mode.
    if (options.Mode == Toggle) {
        options.ProcessCaseMixedWord = 1;
        options.ProcessIndependentLetter = 1;
    }
    return options;
}
