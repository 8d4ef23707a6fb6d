// Random command lines through the splitter and the switch parser: every item
// lies inside Data, Items[Count] is null, and no byte is written past the
// 2*L+1 bytes of Data (ASan sees any write past the block).
#include "app/CaseTool.h"
#include "platform/TestHooks.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(std::strlen(line.c_str()));   // the command line ends at its NUL
    static CaseTool tool;
    std::memset(&tool, 0, sizeof tool);
    tool.Args.SplitLine(line.c_str());
    const ArgList& args = tool.Args;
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
    tool.ParseSwitches();
    if (tool.Options.Mode < Upper || tool.Options.Mode > Toggle) std::abort();
    tool.Args.Free();
    TestHooks::Reset();
    return 0;
}
