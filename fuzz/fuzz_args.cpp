// Random command lines through the splitter and the switch parser: every item
// lies inside Data, Items[Count] is null, and no byte is written past the
// 2*L+1 bytes of Data (ASan sees any write past the block). The parser's
// reports name arguments of the list, in order, as many as it counts, and
// any report brings the dialog.
#include "app/ArgList.h"
#include "app/ParseSwitches.h"
#include "platform/TestHooks.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Seen {
    const ArgList* Args;
    int32_t Count;
    int32_t Last;
};

void CheckReport(void* context, int32_t index, int32_t at) {
    auto& seen = *static_cast<Seen*>(context);
    if (index < 1 || index >= seen.Args->Count || index < seen.Last) std::abort();
    // A byte's report names a byte of the argument behind its slash.
    if (at < -1 || at == 0 || (at > 0 && at >= static_cast<int32_t>(std::strlen(seen.Args->Items[index]))))
        std::abort();
    seen.Last = index;
    ++seen.Count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(std::strlen(line.c_str()));   // the command line ends at its NUL
    ArgList args{};
    args.SplitLine(line.c_str());
    if (args.Data) {
        const char* end = args.Data + 2 * line.size() + 1;
        const char* next = args.Data;
        for (int i = 0; i < args.Count; ++i) {
            if (args.Items[i] < next || args.Items[i] >= end) std::abort();
            next = args.Items[i] + std::strlen(args.Items[i]) + 1;
            if (next > end) std::abort();
        }
        if (args.Items && args.Items[args.Count] != nullptr) std::abort();
    } else if (args.Count != 0) {
        std::abort();
    }
    ToolOptions options{};
    Seen seen{&args, 0, 1};
    const int32_t reports = ParseSwitches(args, options, CheckReport, &seen);
    if (reports != seen.Count) std::abort();
    if (reports != 0 && options.ShowDialog != 1) std::abort();
    if (options.Mode < Upper || options.Mode > Toggle) std::abort();
    args.Free();
    TestHooks::Reset();
    return 0;
}
