// What the user answered one of the tool's windows, or why there was no
// answer. The windows show no box for a window that could not be shown:
// the caller does, in its own words.
#pragma once

enum UserAnswer : int {
    kAnswerConfirmed = 1,   // OK (the dialog), 変換 (the preview)
    kAnswerCancelled = 2,   // Cancel, Escape, the close box
    kAnswerNotShown = 3,    // the window could not be created, or its owner was no window
    kAnswerNoMemory = 4,    // what the window needed could not be allocated
};
