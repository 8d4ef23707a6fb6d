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

}  // namespace

bool CaseTool::ParseSwitches() {
    uint8_t selection = Options.Selection;
    Options = ToolOptions{};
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
            const OptionRow* row = FindOptionRow(*p);
            if (row) {
                Options.*row->Member = (*p >= 'A' && *p <= 'Z') ? 1 : 0;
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
