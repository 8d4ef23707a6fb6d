// quorvale-loadtime KEYWORDS ROUNDS
//
// Times the keyword table's load alone: each round loads the table from the
// file (reading, cutting into lines, sorting and indexing) and releases it.
// Prints the fastest and the median round in ms. Built natively and for
// Win32, so that the load can be timed in the platform's own comparison.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "convert/Keywords.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: quorvale-loadtime KEYWORDS ROUNDS\n", stderr);
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::vector<double> ms;
    uint32_t entries = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        KeywordTable table{};
        table.Load(argv[1]);
        const auto stop = std::chrono::steady_clock::now();
        const bool loaded = !table.OutOfMemory;
        entries = table.EntryCount;
        table.Release();
        if (!loaded) {
            std::fputs("quorvale-loadtime: out of memory\n", stderr);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("min %.2f ms  median %.2f ms  %u entries\n", ms.front(), ms[ms.size() / 2], entries);
    return 0;
}
