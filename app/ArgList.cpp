#include "app/ArgList.h"

namespace {

constexpr uint32_t kItemsStep = 32;   // Items grows by this many pointers

enum class SplitState { Between, Plain, Quoted, QuotedBackslash };

// The writer of one split: the output cursor in Data and the item registry.
struct Splitter {
    ArgList& List;
    char* Out;
    uint32_t Capacity;   // pointers Items has room for
    bool Full;           // Items could not grow: nothing more is registered

    bool ItemHoldsByte() const { return Out > List.Items[List.Count - 1]; }

    // Closes the current item and registers the next one at the following
    // byte of Data. Items keeps room for the terminating null pointer; when it
    // cannot grow, the split ends here (see ArgList::SplitLine).
    bool EndArgument() {
        *Out++ = '\0';
        if (static_cast<uint32_t>(List.Count) + 2 > Capacity) {
            uint32_t grown = Capacity + kItemsStep;
            void* items = PlatformReAlloc(List.Heap, List.Items,
                                          static_cast<uint32_t>(grown * sizeof(char*)));
            if (!items) {
                Full = true;
                return false;
            }
            List.Items = static_cast<char**>(items);
            Capacity = grown;
        }
        List.Items[List.Count++] = Out;
        return true;
    }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void ArgList::Split() { SplitLine(PlatformCommandLine()); }

// One pass over the line by the four states. When Items cannot grow, the
// items closed so far stand and the rest of the line is dropped: the argument
// that could not be registered and everything behind it belong to no item.
void ArgList::SplitLine(const char* line) {
    Count = 0;
    Items = nullptr;
    Data = nullptr;
    Heap = PlatformProcessHeap();

    uint32_t length = 0;
    while (line[length] != '\0') {
        if (length == 0x7FFFFFFEu) return;   // 2*L+1 must fit in 32 bits
        ++length;
    }
    Data = static_cast<char*>(PlatformAlloc(Heap, 2 * length + 1));
    if (!Data) return;
    Items = static_cast<char**>(PlatformAlloc(Heap, kItemsStep * sizeof(char*)));
    if (!Items) return;

    Splitter out{*this, Data, kItemsStep, false};
    Items[Count++] = Data;
    SplitState state = SplitState::Between;

    for (const char* p = line; *p != '\0' && !out.Full; ++p) {
        char c = *p;
        if (state == SplitState::Between) {
            if (IsBlank(c)) continue;
            state = SplitState::Plain;
        }
        switch (state) {
            case SplitState::Plain:
                if (IsBlank(c)) {
                    if (out.EndArgument()) state = SplitState::Between;
                } else if (c == '/') {
                    if (out.ItemHoldsByte() && !out.EndArgument()) break;
                    *out.Out++ = c;
                } else if (c == '"') {
                    state = SplitState::Quoted;
                } else {
                    *out.Out++ = c;
                }
                break;
            case SplitState::Quoted:
                if (c == '/') {
                    if (out.ItemHoldsByte() && !out.EndArgument()) break;
                    *out.Out++ = c;
                } else if (c == '"') {
                    state = SplitState::Plain;
                } else if (c == '\\') {
                    state = SplitState::QuotedBackslash;
                } else {
                    *out.Out++ = c;
                }
                break;
            case SplitState::QuotedBackslash:
                state = SplitState::Quoted;
                if (c == '/') {
                    bool split = out.ItemHoldsByte();
                    *out.Out++ = '\\';
                    if (split && !out.EndArgument()) break;
                    *out.Out++ = c;
                } else if (c == '"') {
                    *out.Out++ = c;
                } else if (c == '\\') {
                    *out.Out++ = c;
                } else {
                    *out.Out++ = '\\';
                    *out.Out++ = c;
                }
                break;
            case SplitState::Between:
                break;
        }
    }

    if (!out.Full) {
        if (state == SplitState::QuotedBackslash) *out.Out++ = '\\';
        *out.Out = '\0';
        if (state == SplitState::Between) --Count;
    }
    Items[Count] = nullptr;
}

void ArgList::Free() {
    if (Items) PlatformFree(Heap, Items);
    Items = nullptr;
    if (Data) PlatformFree(Heap, Data);
    Data = nullptr;
}
