// What the tool and the host editor agree on: window classes, private
// messages and the exchange section. The stand-in host of the tests includes
// this header too, so that both sides speak from one definition.
#pragma once

#include <cstdint>

namespace HostContract {

// Window classes.
constexpr const char kMainWindowClass[] = "TWrenlowMainForm";
constexpr const char kFrontWindowClass[] = "oniwnd0";     // may stand in front of the host
constexpr const char kEditorClass[] = "TEditor";           // direct child: the editor pane
constexpr const char kExeNameClass[] = "TWrenlowExeName";  // optional child: executable path
constexpr const char kIniPathClass[] = "TWrenlowIniFilePath";  // optional child: ini path

// Private messages, sent to the main window.
constexpr unsigned HM_GETACTIVEEDITOR = 0x8192;  // answers the active editor pane
constexpr unsigned HM_GETSELSTATE = 0x8195;      // -1: nothing selected; 0 or 1: selected
constexpr unsigned HM_GETTEXTMAP = 0x819A;       // wParam 1: selection, 0: whole text
constexpr unsigned HM_SETTEXTMAP = 0x819B;       // wParam as above; lParam: bytes

// The exchange section: this prefix and the main window's handle in decimal.
constexpr const char kMapPrefix[] = "Wrenlow_Map_";
// Room for the prefix, the ten digits of a 32-bit handle and the NUL.
constexpr unsigned kMapNameSize = sizeof kMapPrefix + 10;

// The section's name for the host's main window `window`: the prefix, then
// the handle's low 32 bits as an unsigned decimal number ("%s%u").
inline void FormatMapName(char (&out)[kMapNameSize], const void* window) {
    unsigned value = static_cast<unsigned>(reinterpret_cast<uintptr_t>(window));
    char digits[10];
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    unsigned at = 0;
    for (; kMapPrefix[at] != '\0'; ++at) out[at] = kMapPrefix[at];
    while (count > 0) out[at++] = digits[--count];
    out[at] = '\0';
}

// Host versions (a << 24 | b << 16 | c << 8 | d) from which the features exist.
constexpr uint32_t kVersionSelState = 0x00480006;   // 0.72.0.6
constexpr uint32_t kVersionTextMap = 0x00490001;    // 0.73.0.1

// The host's ini file gives the quote marks; the engine alone reads it, and
// convert/Convert.h names its section and key.

}  // namespace HostContract
