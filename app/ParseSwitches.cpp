#include "app/CaseTool.h"
#include "app/Texts.h"

namespace {

// The mode behind /M: for a letter, or -1 when the letter is not a mode.
int ModeForLetter(char c) {
    switch (c) {
        case 'C': case 'c': return WordCaps;
        case 'L': case 'l': return Lower;
        case 'S': case 's': return SentenceCaps;
        case 'U': case 'u': return Upper;
        case 'T': case 't': return Toggle;
        default: return -1;
    }
}

// The field an option letter sets (upper case) or clears (lower case), or
// null when the letter is not an option.
uint8_t* FlagForLetter(ToolOptions& o, ToolExtras& x, char c) {
    switch (c) {
        case 'D': case 'd': return &o.ShowDialog;
        case 'I': case 'i': return &o.ProcessIndependentLetter;
        case 'Z': case 'z': return &o.ProcessZenChar;
        case 'W': case 'w': return &o.DistinguishingCharWidth;
        case 'X': case 'x': return &o.ProcessCaseMixedWord;
        case 'U': case 'u': return &o.ProcessURLString;
        case 'L': case 'l': return &o.ProcessQuotedLine;
        case 'K': case 'k': return &o.ProcessKeywordFile;
        case 'E': case 'e': return &o.ConsiderQuotationAsEnglishWord;
        case 'F': case 'f': return &o.ConsiderLfAsPunct;
        case 'P': case 'p': return &x.Preview;
        case 'H': case 'h': return &o.HeadlineStyle;
        case 'A': case 'a': return &o.Abbreviations;
        default: return nullptr;
    }
}

}  // namespace

bool CaseTool::ParseSwitches() {
    uint8_t selection = Options.Selection;
    Options = ToolOptions{};
    Extras = ToolExtras{};
    Options.Mode = WordCaps;
    Options.Selection = selection;

    if (Args.Count <= 1) {
        Options.ShowDialog = 1;
        return true;
    }

    bool given = false;
    bool error = false;
    for (int i = 1; i < Args.Count; ++i) {
        const char* arg = Args.Items[i];
        if (arg[0] == '\0') continue;
        given = true;
        if (arg[0] != '/' || arg[1] == '\0') {
            ReportBadArgument(i);
            error = true;
            continue;
        }
        if (arg[2] == ':') {
            if (arg[1] != 'M' && arg[1] != 'm') {
                ReportBadArgument(i);
                error = true;
                continue;
            }
            for (const char* p = arg + 3; *p != '\0'; ++p) {
                int mode = ModeForLetter(*p);
                if (mode >= 0) {
                    Options.Mode = static_cast<EditMode>(mode);
                } else {
                    ReportBadArgument(i);
                    error = true;
                }
            }
            continue;
        }
        for (const char* p = arg + 1; *p != '\0'; ++p) {
            uint8_t* flag = FlagForLetter(Options, Extras, *p);
            if (flag) {
                *flag = (*p >= 'A' && *p <= 'Z') ? 1 : 0;
            } else {
                ReportBadArgument(i);
                error = true;
            }
        }
    }
    if (!given || error) Options.ShowDialog = 1;
    return true;
}

void CaseTool::ReportBadArgument(int index) {
    PlatformFormat(MessageBuffer, kTextBadArgument, index, Args.Items[index]);
    PlatformMessageBox(Link.HostWindow, MessageBuffer, kAppName, kBoxError);
}
