// A host editor in memory behind the exchange's PanePort: a pane of
// Shift_JIS bytes with a selection and an undo stack, the host's private
// messages and its section, and the fault switches of the stand-in host's
// knobs (testhost/Wrenlow.cpp), so that the link's decisions run natively
// against every misbehaviour the end-to-end rows try under Wine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/PanePort.h"

struct FakeHost {
    struct Edit {
        uint32_t Pos;
        std::string Removed;
        std::string Inserted;
        uint32_t Anchor;
        uint32_t Caret;
    };

    std::string Text;
    uint32_t Anchor = 0;
    uint32_t Caret = 0;
    std::vector<Edit> Undo;
    uint32_t Version = 0x00490001;

    // Fault switches, as the stand-in host's knobs of the same names.
    uint32_t GetPiece = ~0u;   // --get-piece
    uint32_t PutPiece = ~0u;   // --put-piece
    uint32_t TakeLimit = ~0u;  // --take-limit
    uint32_t UnderReport = 0;  // --under-report
    bool RefuseSelectionMap = false;
    bool RefuseAllMaps = false;
    long ShortMap = -1;    // --short-map
    uint32_t LongMap = 0;  // --long-map
    bool IgnoreClear = false;
    bool RefuseUndo = false;
    bool WriteIgnored = false;
    bool WriteNoUndo = false;
    bool ForceSelState = false;
    long SelState = 0;
    // --hang-on and --hang-ms: at the HangAt-th message HangOn the host
    // waits HangMs and from then on answers every message 0 at once, doing
    // nothing. A wait beyond the tool's limit is no answer at all.
    int HangOn = -1;
    uint32_t HangAt = 1;
    uint32_t HangMs = 12000;
    // The hang reaches the editor pane only: the main window still answers
    // its private messages as before.
    bool PaneOnly = false;
    // EM_GETSEL is answered without writing the positions.
    bool GetSelUnwritten = false;
    // Every answer takes this long (a slow host that still answers).
    uint32_t AnswerMs = 0;
    // Across processes Wine hands back EM_GETSEL's positions as 0 when the
    // window did not write them; a window of the tool's own process leaves
    // them as they were.
    bool UnwrittenAsZero = false;
    // The most bytes one EM_REPLACESEL may carry before the editor dies
    // (Wine puts the message's text on the receiving thread's stack): it then
    // answers nothing more and its text is lost.
    uint32_t LongestReplace = ~0u;

    // What happened.
    bool Hung = false;
    bool Died = false;
    uint32_t HangSeen = 0;
    uint64_t ClockMs = 0;               // time the tool spent waiting
    std::vector<PaneMessage> Messages;  // every message, in order
    uint32_t LongestOffered = 0;        // the longest EM_REPLACESEL text

    std::vector<char> Section;
    bool SectionOpen = false;
    bool SectionNameTaken = false;  // someone else made a section of its name

    // The port whose context is this host.
    PanePort Port();
    uint32_t Count(PaneMessage message) const;
    uint32_t SelStart() const { return Anchor < Caret ? Anchor : Caret; }
    uint32_t SelEnd() const { return Anchor < Caret ? Caret : Anchor; }
    // Replaces the whole text or the selection by `bytes` as one edit, as the
    // host does for its section and for its own growth.
    void Replace(bool whole, const std::string& bytes, bool selectNew);

    bool Answer(PaneMessage message, uintptr_t wParam, intptr_t lParam, intptr_t* answer);
    void DoEdit(uint32_t pos, uint32_t len, const std::string& bytes);
    bool UndoOne();
    uint32_t Room(uint32_t kept) const;
};
