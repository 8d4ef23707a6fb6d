// The engine's loaded state: its lists, loaded when a conversion needs them.
#include "convert/Engine.h"

void ConvertEngine::Init(const char* keywordPath, const char* abbreviationPath, const char* iniPath) {
    *this = ConvertEngine{};
    KeywordPath = keywordPath;
    AbbreviationPath = abbreviationPath;
    IniPath = iniPath;
}

// Stops at the first list that runs out of memory, so the later ones are not tried in that call.
bool ConvertEngine::LoadFor(const ToolOptions& options) {
    if (options.ProcessKeywordFile) {
        if (!Keywords.IsLoaded) Keywords.Load(KeywordPath);
        // Tested outside the load, so a failure recorded by an earlier call counts too.
        if (Keywords.OutOfMemory) return false;
    }
    if (options.Abbreviations) {
        if (!Abbreviations.IsLoaded) Abbreviations.Load(AbbreviationPath);
        if (Abbreviations.OutOfMemory) return false;
    }
    if (!options.ProcessQuotedLine && !Quotes.IsLoaded) Quotes.Load(IniPath);
    return true;
}

void ConvertEngine::Release() {
    Keywords.Release();
    Abbreviations.Release();
    // Replaced by a fresh value, where the other two lists have a Release of their own.
    Quotes = QuoteMarks{};
}
