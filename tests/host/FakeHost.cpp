/*
 * Plays the host editor in memory, so a test can run the tool's exchange against it through a
 * PanePort. SendToFake takes each message, charges a simulated clock instead of sleeping, applies
 * death and hang, and passes what is left to Answer. Answer works on Text, Anchor and Caret; edits
 * go through DoEdit, which records what UndoOne needs. Map messages carry their text in Section,
 * so they work only between BeginFakeSection and EndFakeSection.
 */
#include "tests/host/FakeHost.h"

#include <cstring>

namespace {

constexpr uint32_t kVersionSelState = 0x00480006;
constexpr uint32_t kVersionTextMap = 0x00490001;

uint32_t Min(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}
uint32_t Size(const std::string& s) {
    return static_cast<uint32_t>(s.size());
}

// Returns false when no answer came within limitMs. *answer is zeroed first, so each path that
// returns true without setting it answers 0.
bool SendToFake(void* context, PaneMessage message, uintptr_t wParam, intptr_t lParam,
                uint32_t limitMs, intptr_t* answer) {
    auto* host = static_cast<FakeHost*>(context);
    *answer = 0;
    // A dead host costs the caller the full limit, and the message is not logged in Messages.
    if (host->Died) {
        host->ClockMs += limitMs;
        return false;
    }
    host->Messages.push_back(message);
    uint32_t wait = host->AnswerMs;
    // HangSeen counts only messages equal to HangOn: with HangAt 2 the first is answered normally
    // and the second hangs. Later messages wait AnswerMs again, not HangMs.
    if (!host->Hung && host->HangOn == static_cast<int>(message) &&
        ++host->HangSeen >= host->HangAt) {
        host->Hung = true;
        wait = host->HangMs;
    }
    host->ClockMs += Min(wait, limitMs);
    // A message that times out has been logged but never reaches Answer, so it changes no text.
    // With AnswerMs 300 and a limit of 200 the clock gains 200.
    if (wait > limitMs) return false;
    // Relies on the pane's messages being numbered below kHostGetSelState.
    bool toPane = message < kHostGetSelState;
    if (host->Hung && (toPane || !host->PaneOnly)) {
        // A window that no longer handles the message: the default answer,
        // its out-values untouched (or zero, as Wine hands them back).
        if (message == kPaneGetSel && host->UnwrittenAsZero) {
            if (wParam) *reinterpret_cast<uint32_t*>(wParam) = 0;
            if (lParam) *reinterpret_cast<uint32_t*>(lParam) = 0;
        }
        return true;
    }
    return host->Answer(message, wParam, lParam, answer);
}

char* BeginFakeSection(void* context, uint32_t size) {
    auto* host = static_cast<FakeHost*>(context);
    if (host->SectionNameTaken || host->Died) return nullptr;
    // The returned pointer is into this vector, so it holds only until EndFakeSection or the next
    // begin.
    host->Section.assign(size, '\0');
    host->SectionOpen = true;
    return host->Section.data();
}

void EndFakeSection(void* context) {
    auto* host = static_cast<FakeHost*>(context);
    host->SectionOpen = false;
    host->Section.clear();
    host->Section.shrink_to_fit();
}

}  // namespace

PanePort FakeHost::Port() {
    return PanePort{this, SendToFake, BeginFakeSection, EndFakeSection};
}

uint32_t FakeHost::Count(PaneMessage message) const {
    uint32_t n = 0;
    for (PaneMessage m : Messages) n += m == message ? 1 : 0;
    return n;
}

uint32_t FakeHost::Room(uint32_t kept) const {
    return kept < TakeLimit ? TakeLimit - kept : 0;
}

// Out-of-range positions are clamped. An edit that neither removes nor inserts leaves no undo
// entry, which is why callers compare the stack's depth before popping.
void FakeHost::DoEdit(uint32_t pos, uint32_t len, const std::string& bytes) {
    pos = Min(pos, Size(Text));
    len = Min(len, Size(Text) - pos);
    if (len == 0 && bytes.empty()) return;
    // Recorded before the replacement, while the removed bytes and the old selection still exist.
    Undo.push_back(Edit{pos, Text.substr(pos, len), bytes, Anchor, Caret});
    Text.replace(pos, len, bytes);
    Anchor = Caret = pos + Size(bytes);
}

bool FakeHost::UndoOne() {
    if (Undo.empty()) return false;
    Edit& e = Undo.back();
    Text.replace(e.Pos, e.Inserted.size(), e.Removed);
    Anchor = Min(e.Anchor, Size(Text));
    Caret = Min(e.Caret, Size(Text));
    // Popped last, because e refers to this entry.
    Undo.pop_back();
    return true;
}

void FakeHost::Replace(bool whole, const std::string& bytes, bool selectNew) {
    uint32_t start = whole ? 0 : SelStart();
    uint32_t n = whole ? Size(Text) : SelEnd() - start;
    // Room is counted from what stays: 10 bytes with 4 selected and a TakeLimit of 8 keep 6, so
    // only 2 new bytes are taken.
    std::string taken = bytes.substr(0, Room(Size(Text) - n));
    DoEdit(start, n, taken);
    if (whole) {
        Anchor = Caret = 0;
    } else if (selectNew) {
        Anchor = start;
        Caret = start + Size(taken);
    }
}

bool FakeHost::Answer(PaneMessage message, uintptr_t wParam, intptr_t lParam, intptr_t* answer) {
    uint32_t length = Size(Text);
    switch (message) {
        case kPaneGetTextLength:
            *answer = length > UnderReport ? length - UnderReport : 0;
            return true;
        case kPaneGetText: {
            char* out = reinterpret_cast<char*>(lParam);
            // A size of 0 must leave here, or the subtraction below would wrap. wParam counts the
            // terminator: 5 yields at most 4 bytes.
            if (wParam == 0 || !out) return true;
            uint32_t n = Min(Min(static_cast<uint32_t>(wParam) - 1, length), GetPiece);
            std::memcpy(out, Text.data(), n);
            out[n] = '\0';
            *answer = n;
            return true;
        }
        case kPaneGetSel:
            if (GetSelUnwritten) return true;
            // The full positions go out through the pointers; the answer packs them in 16 bits
            // each, so 3 to 5 gives 0x00050003.
            if (wParam) *reinterpret_cast<uint32_t*>(wParam) = SelStart();
            if (lParam) *reinterpret_cast<uint32_t*>(lParam) = SelEnd();
            *answer = SelStart() > 0xFFFF || SelEnd() > 0xFFFF ? -1 : (SelEnd() << 16 | SelStart());
            return true;
        case kPaneSetSel: {
            auto a = static_cast<int32_t>(wParam);
            auto b = static_cast<int32_t>(lParam);
            // A start of -1 drops the selection at the caret. An end of -1 means the end of the
            // text, so 0 and -1 select everything.
            if (a == -1) {
                Anchor = Caret;
            } else {
                Anchor = a < 0 ? length : Min(static_cast<uint32_t>(a), length);
                Caret = b < 0 ? length : Min(static_cast<uint32_t>(b), length);
            }
            return true;
        }
        case kPaneClear: {
            uint32_t start = SelStart();
            uint32_t n = IgnoreClear ? 0 : SelEnd() - start;
            if (n > 0) DoEdit(start, n, std::string());
            return true;
        }
        case kPaneReplaceSel: {
            const char* in = reinterpret_cast<const char*>(lParam);
            uint32_t offered = in ? Size(std::string(in)) : 0;
            // Noted before the length check, so the text that kills the editor counts too.
            if (offered > LongestOffered) LongestOffered = offered;
            if (offered > LongestReplace) {
                Died = true;
                Text.clear();
                return false;
            }
            uint32_t start = SelStart();
            uint32_t n = SelEnd() - start;
            uint32_t take = Min(Min(offered, PutPiece), Room(length - n));
            if (WriteIgnored) return true;
            size_t depth = Undo.size();
            DoEdit(start, n, std::string(in ? in : "", take));
            // Pops only an entry this edit pushed; an empty edit would otherwise cost an older
            // one.
            if (WriteNoUndo && Undo.size() > depth) Undo.pop_back();
            return true;
        }
        case kPaneUndo:
            *answer = !RefuseUndo && UndoOne() ? 1 : 0;
            return true;
        case kHostGetSelState:
            // An older version leaves 0, the same answer as an existing selection.
            if (Version < kVersionSelState) return true;
            *answer = ForceSelState ? SelState : (SelEnd() > SelStart() ? 0 : -1);
            return true;
        case kHostGetTextMap: {
            bool selection = wParam == 1;
            if (Version < kVersionTextMap || RefuseAllMaps || (selection && RefuseSelectionMap) ||
                !SectionOpen)
                return true;
            uint32_t start = selection ? SelStart() : 0;
            uint32_t n = selection ? SelEnd() - start : length;
            if (LongMap > 0) {
                // The text grows while the tool waits for the answer, as if typed.
                std::string grown = Text.substr(start, n) + std::string(LongMap, 'x');
                // Cleared so the text grows once; a second request finds it stable.
                LongMap = 0;
                Replace(!selection, grown, true);
                // Measured again because TakeLimit may have cut the growth. Replace selected the
                // new text, so the selection covers it.
                start = selection ? SelStart() : 0;
                n = selection ? SelEnd() - start : Size(Text);
            }
            if (ShortMap >= 0 && static_cast<uint32_t>(ShortMap) < n)
                n = static_cast<uint32_t>(ShortMap);
            // One byte is kept for the terminator: a section of 8 takes 7 bytes of text.
            if (n > Section.size() - 1) return true;  // refused rather than cut
            std::memcpy(Section.data(), Text.data() + start, n);
            Section[n] = '\0';
            *answer = 1;
            return true;
        }
        case kHostSetTextMap: {
            if (Version < kVersionTextMap || RefuseAllMaps || !SectionOpen) return true;
            // Here the length may fill the whole section, as no terminator is required; a null
            // byte within it ends the text earlier.
            if (lParam < 0 || static_cast<size_t>(lParam) > Section.size()) return true;
            auto n = static_cast<uint32_t>(lParam);
            const void* nul = std::memchr(Section.data(), 0, n);
            if (nul) n = static_cast<uint32_t>(static_cast<const char*>(nul) - Section.data());
            *answer = 1;
            // The answer is already 1, so the host reports success although its text stays
            // unchanged.
            if (WriteIgnored) return true;
            size_t depth = Undo.size();
            Replace(wParam != 1, std::string(Section.data(), n), true);
            if (WriteNoUndo && Undo.size() > depth) Undo.pop_back();
            return true;
        }
    }
    return true;
}
