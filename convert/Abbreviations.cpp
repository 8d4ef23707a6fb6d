// The abbreviation list: loaded into one block cut into lines in place
// (as the keyword file is), with each entry's characters folded for the
// comparison and a filter of the letter runs that entries begin with.
#include "convert/Abbreviations.h"

#include <cstring>

#include "convert/Bits.h"
#include "convert/CharClass.h"
#include "convert/Keywords.h"
#include "convert/SentenceRules.h"
#include "platform/Platform.h"
#include "platform/ToolFile.h"

namespace {

// Used when there is no abbreviation file. Entries that often end a
// sentence ("etc.", "Inc.", "No.") are left out on purpose.
const char* const kBuiltIn[] = {
    "e.g.", "i.e.", "cf.", "vs.", "Mr.", "Mrs.", "Ms.", "Dr.", "Prof.",
    "St.", "Jr.", "Sr.", "Fig.", "Vol.", "pp.", "approx.", "ca.",
};
constexpr uint32_t kBuiltInCount = sizeof kBuiltIn / sizeof kBuiltIn[0];

// The comparison's fold of the character at `p`: the Latin fold (letters
// to a-z, full-width digits and space to their ASCII forms) and the
// full-width full stop to "."; `width` receives its bytes.
uint32_t FoldChar(const char* p, uint32_t* width) {
    const uint32_t code = sentence::CodeAt(p);
    *width = sentence::CodeWidth(code);
    return code == sentence::kWideFullStop ? uint32_t{'.'} : FoldLatin(code);
}

uint32_t AbbreviationSlot(uint64_t firstEight, uint32_t length, uint32_t behind) {
    const uint64_t key = firstEight ^ (uint64_t{length} << 58) ^ (uint64_t{behind} * 0x100000001B3ull);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 52);
}

bool IsLetterAt(const char* p) { return IsLetterClass(ClassifyChar(p)); }

// The folded letters of the run of letters at `p`: its first eight, its
// length and the bytes it takes.
struct LetterRun {
    uint64_t FirstEight;
    uint32_t Length;
    uint32_t Bytes;
};

// The ASCII letters at its start are taken eight at a time when the text has
// eight readable bytes behind its NUL (`eightReadable`, as a conversion's
// text has): an ASCII letter folds to its lower case.
LetterRun RunAt(const char* p, bool eightReadable) {
    LetterRun run{0, 0, 0};
    while (eightReadable) {
        const uint64_t v = Load8(p + run.Bytes);
        const uint64_t stops = ~AsciiLetterBits(v) & kHighBits;
        const uint32_t n = stops ? TrailingZeros64(stops) / 8 : 8;
        if (run.Length == 0) run.FirstEight = (v | 0x20 * kOneBytes) & LowBytes(n);
        run.Length += n;
        run.Bytes += n;
        if (n < 8) break;
    }
    while (IsLetterAt(p + run.Bytes)) {
        uint32_t width;
        const uint32_t folded = FoldChar(p + run.Bytes, &width);
        if (run.Length < 8) run.FirstEight |= uint64_t{folded} << (8 * run.Length);
        ++run.Length;
        run.Bytes += width;
    }
    return run;
}

}  // namespace

// Sets the filter's bit of the entry's leading run of letters and the
// character behind it, and notes the character.
void AbbreviationList::AddRun(const char* entry) {
    const LetterRun run = RunAt(entry, false);
    uint32_t width;
    const uint32_t behind = entry[run.Bytes] == '\0' ? 0 : FoldChar(entry + run.Bytes, &width);
    const uint32_t slot = AbbreviationSlot(run.FirstEight, run.Length, behind);
    RunFilter[slot / 64] |= uint64_t{1} << (slot % 64);
    if (behind == 0) {
        AnyFollows = true;
    } else if (!AnyFollows) {
        uint32_t i = 0;
        while (i < BehindCount && Behind[i] != behind) ++i;
        if (i == BehindCount && BehindCount == kMostBehind) AnyFollows = true;   // too many to list
        else if (i == BehindCount) Behind[BehindCount++] = behind;
    }
}

namespace {

// True when an entry may match the text whose leading run of letters is
// `run`, followed by the character at `behind` (no letter).
bool PassesFilter(const uint64_t* filter, const LetterRun& run, const char* behind) {
    uint32_t width;
    const uint32_t a = AbbreviationSlot(run.FirstEight, run.Length, FoldChar(behind, &width));
    const uint32_t b = AbbreviationSlot(run.FirstEight, run.Length, 0);
    return ((filter[a / 64] >> (a % 64)) | (filter[b / 64] >> (b % 64))) & 1;
}

// The number of text bytes that `entry` matches at `text`, 0 when it does
// not. Stops at the text's NUL, which equals no entry character.
uint32_t MatchEntry(const char* text, const char* entry) {
    uint32_t t = 0;
    for (uint32_t e = 0; entry[e] != '\0';) {
        if (text[t] == '\0') return 0;
        uint32_t tw, ew;
        if (FoldChar(text + t, &tw) != FoldChar(entry + e, &ew)) return 0;
        t += tw;
        e += ew;
    }
    return t;
}

}  // namespace

void AbbreviationList::Load(const char* listPath) {
    *this = AbbreviationList{};
    IsLoaded = true;
    char path[kPathBufferSize];
    if (listPath) {
        std::strncpy(path, listPath, sizeof path - 1);
        path[sizeof path - 1] = '\0';
    } else {
        ToolFilePath("abr", path);
    }
    const ListFile file = ReadListFile(path);
    if (file.OutOfMemory) {
        OutOfMemory = true;
        return;
    }
    if (!file.Text) {
        Entries = const_cast<const char**>(kBuiltIn);
        Count = kBuiltInCount;
    } else {
        TextBlock = file.Text;
        Entries = const_cast<const char**>(file.Lines);
        Count = file.Count;
    }
    for (uint32_t i = 0; i < Count; ++i) AddRun(Entries[i]);
    FindFollowBytes();
}

// Lists every character that folds as one of Behind.
void AbbreviationList::FindFollowBytes() {
    if (AnyFollows) return;
    char ch[3] = {0, 0, 0};
    uint32_t width;
    const auto listed = [this](uint32_t fold) {
        for (uint32_t i = 0; i < BehindCount; ++i)
            if (fold == Behind[i]) return true;
        return false;
    };
    for (unsigned first = 1; first < 256; ++first) {
        ch[0] = static_cast<char>(first);
        ch[1] = 0;
        Follow.Bytes[first] = listed(FoldChar(ch, &width));
        if (!IsLeadByte(static_cast<unsigned char>(first))) continue;
        for (unsigned t = 0x40; t < 0x100; ++t) {
            ch[1] = static_cast<char>(t);
            if (!IsDoubleBytePair(ch) || !listed(FoldChar(ch, &width))) continue;
            if (Follow.PairCount == AbbreviationFollowers::kMostPairs) {
                AnyFollows = true;   // too many to list
                return;
            }
            Follow.Pairs[Follow.PairCount++] = first << 8 | t;
        }
    }
}

void AbbreviationList::Release() {
    HeapHandle heap = PlatformProcessHeap();
    if (TextBlock) {
        PlatformFree(heap, TextBlock);
        PlatformFree(heap, const_cast<char**>(Entries));
    }
    *this = AbbreviationList{};
}

bool AbbreviationList::Find(const char* text, const char** entry, uint32_t* entryBytes, uint32_t* matched) const {
    const LetterRun run = RunAt(text, true);
    if (!PassesFilter(RunFilter, run, text + run.Bytes)) return false;
    uint32_t best = 0;
    uint32_t bestChars = 0;
    for (uint32_t i = 0; i < Count; ++i) {
        const uint32_t n = MatchEntry(text, Entries[i]);
        if (n == 0 || IsLetterAt(text + n)) continue;
        const uint32_t chars = CountChars(Entries[i]);
        if (chars > bestChars) {
            bestChars = chars;
            best = n;
            *entry = Entries[i];
        }
    }
    if (bestChars == 0) return false;
    *entryBytes = static_cast<uint32_t>(std::strlen(*entry));
    *matched = best;
    return true;
}

