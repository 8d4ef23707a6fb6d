// quorvale-passtime FILE ROUNDS [SWITCH]... [--keywords FILE]
//
// Times the conversion pass alone: the file is read once, and each round
// copies it into a fresh block of a private heap and converts it with
// ConvertTextBlock, timing only that call (the block's growth included, the
// reading and writing of the filter not). Prints the fastest and the median
// round in ms and the median's speed in MB/s, so that the pass on two texts
// or in two builds can be compared without the process start and the I/O.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ParseSwitches.h"
#include "convert/Convert.h"
#include "platform/Platform.h"

namespace {

void PrintMessage(WindowHandle, const char* text, const char*, unsigned) {
    std::fprintf(stderr, "quorvale-passtime: %s\n", text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: quorvale-passtime FILE ROUNDS [SWITCH]... [--keywords FILE]\n", stderr);
        return 2;
    }
    std::string line = "quorvale-passtime";
    // One engine for every round, as a program that converts many texts
    // keeps it: the first round with keywords loads the table.
    ConvertEngine engine{};
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keywords") == 0 && i + 1 < argc) {
            engine.KeywordPath = argv[++i];
            continue;
        }
        line += ' ';
        line += argv[i];
    }
    PlatformSetMessageSink(PrintMessage);
    ArgList args{};
    args.SplitLine(line.c_str());
    ToolOptions options{};
    const int32_t reports = ParseSwitches(args, options, nullptr, nullptr);
    args.Free();
    if (reports != 0) {
        std::fputs("quorvale-passtime: unrecognised switch or letter\n", stderr);
        return 2;
    }

    HeapHandle heap = PlatformCreateHeap();
    uint32_t size = 0;
    char* source = heap ? PlatformReadWholeFile(heap, argv[1], &size) : nullptr;
    if (!source) {
        std::fprintf(stderr, "quorvale-passtime: cannot read '%s'\n", argv[1]);
        return 1;
    }
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        auto* text = static_cast<char*>(PlatformAlloc(heap, size + 1));
        if (!text) return 1;
        std::memcpy(text, source, size);
        text[size] = '\0';
        const auto start = std::chrono::steady_clock::now();
        const bool done = ConvertTextBlock(heap, text, options, engine);
        const auto stop = std::chrono::steady_clock::now();
        if (!done) return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        PlatformFree(heap, text);
    }
    engine.Release();
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("min %.1f ms  median %.1f ms  %.0f MB/s\n", ms.front(), median,
                size / 1e6 / (median / 1e3));
    return 0;
}
