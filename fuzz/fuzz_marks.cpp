// Random pairs of texts through the change ranges: the input is the text
// before and the text after, split at its first NUL (without one, the
// second text is the first with every ASCII letter's case flipped). Each
// text lies in a block of its exact size, its NUL included, so that ASan sees
// any read past it. The ranges lie in order, apart, inside the second text,
// begin and end on its characters, and no more are kept than counted.
#include "convert/ChangeMarks.h"
#include "convert/CharClass.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char* Block(const std::string& text) {
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string before = input.substr(0, nul), after;
    if (nul == std::string::npos) {
        after = before;
        for (char& c : after)
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') c = static_cast<char>(c ^ 0x20);
    } else {
        after = input.substr(nul + 1);
        after.resize(std::strlen(after.c_str()));
    }
    char* a = Block(before);
    char* b = Block(after);
    ChangeMarks marks{};
    marks.Heap = PlatformProcessHeap();
    marks.Find(a, static_cast<uint32_t>(before.size()), b, static_cast<uint32_t>(after.size()));

    std::string starts(after.size() + 1, '0');   // 1 where a character of b starts
    for (size_t i = 0; i < after.size(); i += IsDoubleBytePair(b + i) ? 2 : 1) starts[i] = '1';
    starts[after.size()] = '1';
    if (marks.Count > marks.Total) std::abort();
    uint32_t last = 0;
    for (uint32_t k = 0; k < marks.Count; ++k) {
        const ChangeMark m = marks.Items[k];
        if (m.Start >= m.End || m.End > after.size()) std::abort();
        if (k > 0 && m.Start <= last) std::abort();
        if (starts[m.Start] != '1' || starts[m.End] != '1') std::abort();
        last = m.End;
    }
    if (before == after && marks.Total != 0) std::abort();
    marks.Free();
    std::free(a);
    std::free(b);
    return 0;
}
