// The preview of the conversion (CaseTool::RunPreview): the window class of
// its text view, named in the dialog template (Quorvale.rc) too. The view
// answers EM_GETSEL with the byte range of the change it stands on in the
// converted text (an empty range at 0 without changes) and
// EM_GETFIRSTVISIBLELINE with the line at its top, counted from 0.
#pragma once

constexpr char kPreviewViewClass[] = "QuorvalePreviewText";
