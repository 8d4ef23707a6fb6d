/*
 * Resets the options, then walks the split arguments once from left to right, taking each as a
 * mode switch or a run of option letters. Whatever is not recognised passes through one counter,
 * which also calls the caller back, and the walk goes on. That count finally helps decide whether
 * the dialog opens.
 */
#include "app/ParseSwitches.h"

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

// One report of argument `index`.
struct Reports {
    BadArgumentFunction Bad;
    void* Context;
    int32_t Count;

    void Add(int32_t index, int32_t at = -1) {
        ++Count;
        if (Bad) Bad(Context, index, at);
    }
};

}  // namespace

int32_t ParseSwitches(const ArgList& args, ToolOptions& options, BadArgumentFunction bad,
                      void* context) {
    // Saved because the reset below would clear it.
    const uint8_t selection = options.Selection;
    options = ToolOptions{};
    options.Mode = WordCaps;
    options.Selection = selection;

    Reports reports{bad, context, 0};
    bool given = false;
    for (int32_t i = 1; i < args.Count; ++i) {
        const char* arg = args.Items[i];
        if (arg[0] == '\0') continue;
        given = true;
        if (arg[0] != '/' || arg[1] == '\0') {
            reports.Add(i);
            continue;
        }
        // Reading arg[2] stays inside the string, since arg[1] was found not to be the terminator.
        if (arg[2] == ':') {
            if (arg[1] != 'M' && arg[1] != 'm') {
                reports.Add(i);
                continue;
            }
            // "/M:UxL" sets Upper, reports x at offset 4 and ends at Lower; a bare "/M:" changes
            // and reports nothing.
            for (const char* p = arg + 3; *p != '\0'; ++p) {
                const int mode = ModeForLetter(*p);
                if (mode >= 0) options.Mode = static_cast<EditMode>(mode);
                else reports.Add(i, static_cast<int32_t>(p - arg));
            }
            continue;
        }
        for (const char* p = arg + 1; *p != '\0'; ++p) {
            if (const OptionRow* row = FindOptionRow(*p))
                options.*row->Member = (*p >= 'A' && *p <= 'Z') ? 1 : 0;
            else
                reports.Add(i, static_cast<int32_t>(p - arg));
        }
    }
    // Comes after the loop so that no option letter can undo it.
    if (!given || reports.Count != 0) options.ShowDialog = 1;
    return reports.Count;
}
