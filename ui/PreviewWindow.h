// The preview of a conversion: a modal window that shows the converted text
// with every changed word marked, for the user to confirm before it goes
// back. Its text view is a window class of its own, named in the dialog
// template (Quorvale.rc) too. The view answers EM_GETSEL with the byte range
// of the change it stands on in the converted text (an empty range at 0
// without changes) and EM_GETFIRSTVISIBLELINE with the line at its top,
// counted from 0.
#pragma once

#include <windows.h>

#include "platform/Platform.h"
#include "ui/Answer.h"

constexpr char kPreviewViewClass[] = "QuorvalePreviewText";

// Runs the preview of template IDD_PREVIEW in `module` over `converted`, the
// words that differ from `original` marked (both NUL-terminated), owned by
// `owner` (null: no owner), which takes no input meanwhile. The marks and
// the line starts live on `heap` while it runs. kAnswerConfirmed after 変換
// (OK, Enter); kAnswerCancelled after ｷｬﾝｾﾙ, Escape or the close box;
// kAnswerNoMemory when the line starts could not be allocated and
// kAnswerNotShown when the window could not be created (no box either way).
UserAnswer RunPreview(HeapHandle heap, const char* original, const char* converted, HWND owner,
                      HINSTANCE module);
