// The engine's loaded state: the keyword table, the abbreviation list and the
// host's quote marks, with where each comes from. One value that the caller
// creates, hands to every conversion (ConvertTextBlock) and frees; nothing of
// it is process-wide. Each list is loaded at the first conversion whose
// options need it and kept until Release, so a caller that keeps one engine
// reads each file at most once.
#pragma once

#include "convert/Abbreviations.h"
#include "convert/Keywords.h"
#include "convert/QuoteMarks.h"
#include "convert/ToolOptions.h"

struct ConvertEngine {
    // Where the lists come from: the caller's strings, which must outlive
    // the engine's use. Null: the keyword file and the abbreviation list
    // beside the executable (the built-in list without that file), the
    // default quote marks.
    const char* KeywordPath;
    const char* AbbreviationPath;
    const char* IniPath;   // the host's ini file, whose key kQuoteMarksKey gives the quote marks
    KeywordTable Keywords;
    AbbreviationList Abbreviations;
    QuoteMarks Quotes;

    // An engine with nothing loaded that reads its lists from these paths
    // (each may be null); a zeroed engine is Init(nullptr, nullptr, nullptr).
    void Init(const char* keywordPath, const char* abbreviationPath, const char* iniPath);
    // Loads what a conversion by `options` (normalised) needs and is not
    // loaded yet: the keyword table with ProcessKeywordFile, the abbreviation
    // list with Abbreviations, the quote marks unless ProcessQuotedLine. False
    // when memory ran out for the keyword table or the abbreviation list.
    bool LoadFor(const ToolOptions& options);
    // Frees the lists; the engine keeps its paths and loads anew when next
    // asked.
    void Release();
};
