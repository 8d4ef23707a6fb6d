// Finding the changed words. Both texts are walked forward together, one
// Shift_JIS character at a time (the engine's double-byte pair test decides
// a character's width in both). Outside the words it changes the conversion
// copies the text byte for byte, so equal characters move both walks on. A
// changed letter is the same letter in another case, and a keyword is
// written only over text that equals it without regard to case and width
// ("ibm" becomes "ＩＢＭ"): such a pair, equal once letters of both widths
// are folded to lower-case ASCII, also moves both walks on by one character
// each, whatever its width in bytes, so the walks stay aligned when a
// keyword changes the text's length. Any other difference (a keyword that
// equals the text only under the locale's wider comparison, such as
// half-width kana for full-width ones) is passed over by looking ahead for
// the nearest pair of places, at most kLookAhead characters on, from where
// kAgreement characters agree again under that folding; the converted
// characters passed over that way count as changed.
#include "convert/ChangeMarks.h"

#include "convert/CharClass.h"
#include "platform/ShiftJis.h"

namespace {

constexpr uint32_t kLookAhead = 32;   // characters on each side
constexpr uint32_t kAgreement = 4;    // characters that must agree to resume
constexpr uint32_t kNoRun = 0xFFFFFFFFu;

inline uint32_t CharLength(const char* p) { return IsDoubleBytePair(p) ? 2 : 1; }

// A letter of either width folded to lower-case ASCII by the Latin fold, an
// apostrophe of either width to '\''; 0 for every other character.
inline unsigned Folded(const char* p) {
    const auto lead = static_cast<unsigned char>(p[0]);
    switch (ClassifyChar(p)) {
        case CharClass::Upper:
        case CharClass::Lower: return FoldLatin(lead);
        case CharClass::WideUpper:
        case CharClass::WideLower:
            return FoldLatin(lead << 8 | static_cast<unsigned char>(p[1]));
        case CharClass::Apostrophe:
        case CharClass::WideApostrophe: return '\'';
        default: return 0;
    }
}

inline bool SameChar(const char* a, uint32_t aLength, const char* b, uint32_t bLength) {
    return aLength == bLength && a[0] == b[0] && (aLength == 1 || a[1] == b[1]);
}

inline bool FoldEqual(const char* a, uint32_t aLength, const char* b, uint32_t bLength) {
    if (SameChar(a, aLength, b, bLength)) return true;
    const unsigned f = Folded(a);
    return f != 0 && f == Folded(b);
}

struct Text {
    const char* Bytes;
    uint32_t Length;
};

// True when kAgreement characters from `p` in `a` and `q` in `b` are equal
// under folding, or both texts end before that at the same character.
bool Agree(Text a, uint32_t p, Text b, uint32_t q) {
    for (uint32_t r = 0; r < kAgreement; ++r) {
        if (p >= a.Length || q >= b.Length) return p >= a.Length && q >= b.Length;
        const uint32_t pl = CharLength(a.Bytes + p), ql = CharLength(b.Bytes + q);
        if (!FoldEqual(a.Bytes + p, pl, b.Bytes + q, ql)) return false;
        p += pl;
        q += ql;
    }
    return true;
}

// The character offsets from `at` in `t`: offsets[k] is where the k-th
// character on begins, up to kLookAhead characters or the text's end (which
// is the last offset). Gives the number of offsets.
uint32_t Offsets(Text t, uint32_t at, uint32_t* offsets) {
    uint32_t n = 0;
    for (;;) {
        offsets[n++] = at;
        if (at >= t.Length || n > kLookAhead) return n;
        at += CharLength(t.Bytes + at);
    }
}

// Where both walks go on after a difference at `i` (original) and `j`
// (converted): the nearest pair of places, by the characters passed over on
// both sides together, from where the texts agree again. When none is near,
// both sides pass over all they looked at.
void Resync(Text original, uint32_t& i, Text converted, uint32_t& j) {
    uint32_t a[kLookAhead + 1], b[kLookAhead + 1];
    const uint32_t na = Offsets(original, i, a), nb = Offsets(converted, j, b);
    for (uint32_t d = 1; d <= (na - 1) + (nb - 1); ++d) {
        const uint32_t kFirst = d > nb - 1 ? d - (nb - 1) : 0;
        for (uint32_t k = kFirst; k <= d && k < na; ++k) {
            if (Agree(original, a[k], converted, b[d - k])) {
                i = a[k];
                j = b[d - k];
                return;
            }
        }
    }
    i = a[na - 1];
    j = b[nb - 1];
}

}  // namespace

void ChangeMarks::Free() {
    PlatformFree(Heap, Items);
    Items = nullptr;
    Count = Capacity = Total = 0;
}

void ChangeMarks::Find(const char* original, uint32_t originalLength, const char* converted,
                       uint32_t convertedLength) {
    Count = Total = 0;
    const Text o{original, originalLength}, c{converted, convertedLength};

    // A range joins the one before it when they touch.
    auto add = [this](uint32_t start, uint32_t end) {
        if (Count > 0 && Items[Count - 1].End == start) {
            Items[Count - 1].End = end;
            return;
        }
        ++Total;
        if (Count == Capacity && Total == Count + 1 && Capacity < kMostChangeMarks) {
            uint32_t more = Capacity ? 2 * Capacity : 256;
            if (more > kMostChangeMarks) more = kMostChangeMarks;
            void* grown = Items ? PlatformReAlloc(Heap, Items, more * sizeof(ChangeMark))
                                : PlatformAlloc(Heap, more * sizeof(ChangeMark));
            if (grown) {
                Items = static_cast<ChangeMark*>(grown);
                Capacity = more;
            }
        }
        // Once one range could not be kept, none after it is: the kept ones
        // stay the first ones.
        if (Count < Capacity && Total == Count + 1) Items[Count++] = ChangeMark{start, end};
    };

    uint32_t i = 0, j = 0;
    uint32_t changedUntil = 0;    // converted bytes before this were passed over by Resync
    bool pending = false;         // original text vanished before converted[j]
    uint32_t runStart = kNoRun;   // the word being walked in the converted text
    bool runChanged = false;
    bool afterLetter = false;
    while (j < c.Length) {
        const uint32_t cl = CharLength(c.Bytes + j);
        bool changed;
        if (j < changedUntil) {
            changed = true;
        } else if (i < o.Length && SameChar(o.Bytes + i, CharLength(o.Bytes + i), c.Bytes + j, cl)) {
            changed = false;
            i += cl;
        } else if (i < o.Length && FoldEqual(o.Bytes + i, CharLength(o.Bytes + i), c.Bytes + j, cl)) {
            changed = true;
            i += CharLength(o.Bytes + i);
        } else {
            uint32_t to = j;
            Resync(o, i, c, to);
            if (to == j) {
                // Only original text was passed over: the word it ended, or
                // else the character behind it, is what changed.
                if (runStart != kNoRun) runChanged = true;
                else pending = true;
                continue;
            }
            changedUntil = to;
            changed = true;
        }
        if (pending) {
            changed = true;
            pending = false;
        }
        const CharClass cls = ClassifyChar(c.Bytes + j);
        const bool letter = IsLetterClass(cls);
        const bool word = letter || (afterLetter && (cls == CharClass::Apostrophe ||
                                                     cls == CharClass::WideApostrophe));
        if (word) {
            if (runStart == kNoRun) {
                runStart = j;
                runChanged = false;
            }
            runChanged = runChanged || changed;
        } else {
            if (runStart != kNoRun && runChanged) add(runStart, j);
            runStart = kNoRun;
            if (changed) add(j, j + cl);
        }
        afterLetter = letter;
        j += cl;
    }
    // Original text left over vanished at the end.
    if (runStart != kNoRun && (runChanged || i < o.Length)) add(runStart, c.Length);
}
