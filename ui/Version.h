// The tool's version: the one place the number is kept. Included by the
// resource script (the version resource) and by C++ code; scripts/package
// reads QUORVALE_VERSION_TEXT from here to name the release archive.
#ifndef QUORVALE_UI_VERSION_H
#define QUORVALE_UI_VERSION_H

#define QUORVALE_VERSION_MAJOR 0
#define QUORVALE_VERSION_MINOR 14
#define QUORVALE_VERSION_TEXT "0.14"

#endif
