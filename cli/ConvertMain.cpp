// quorvale-convert [SWITCH]... [--keywords FILE] [--abbreviations FILE] [--host-ini FILE]
//                  < in.txt > out.txt
//
// Converts Shift_JIS text from stdin to stdout with the tool's own engine and
// switches. The switches are joined behind a program path and go through the
// tool's splitter and switch parser, so that they mean what they mean to the
// tool; /D and /P (the dialog and the preview) are accepted and ignored.
// Exit codes: 0 done, 1 a failure while reading, converting or writing, 2 a
// usage error (an unrecognised switch, a missing file, a NUL byte in the
// input). On any error nothing is written to stdout.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include "app/CaseTool.h"
#include "convert/Abbreviations.h"
#include "convert/Convert.h"
#include "platform/Platform.h"

namespace {

constexpr const char kProgram[] = "quorvale-convert";

constexpr const char kUsage[] =
    "usage: quorvale-convert [SWITCH]... [--keywords FILE] [--abbreviations FILE]\n"
    "                        [--host-ini FILE] < in.txt > out.txt\n"
    "  SWITCH           the tool's switches: /M:U /M:L /M:C /M:S /M:T (toggle case), and\n"
    "                   /I /Z /W /X /U /L /K /E /F, /H (headline style), /A (abbreviations)\n"
    "                   (upper case sets an option, lower case clears it; /D and /P are\n"
    "                   ignored)\n"
    "  --keywords FILE  the keyword file used with /K (default: beside this program)\n"
    "  --abbreviations FILE\n"
    "                   the abbreviation list used with /M:S /A (default: beside this\n"
    "                   program, else the built-in list)\n"
    "  --host-ini FILE  the host's ini file with the quote marks (default: > | : and their\n"
    "                   full-width forms)\n"
    "Reads Shift_JIS text on stdin and writes the converted text to stdout.\n";

CaseTool g_Tool;
bool g_Parsing = false;
int g_BadArguments = 0;
int g_LastReported = -1;

// Message boxes become lines on stderr. While the switches are parsed, a box
// reports an unrecognised argument; its text begins with the argument's index.
// Any other box (none is shown: the engine reports by its result) goes to
// stderr as it is.
void PrintMessage(WindowHandle, const char* text, const char*, unsigned) {
    if (g_Parsing) {
        int index = std::atoi(text);
        ++g_BadArguments;
        if (index == g_LastReported) return;   // one line per argument, not per letter
        g_LastReported = index;
        const char* argument =
            index > 0 && index < g_Tool.Args.Count ? g_Tool.Args.Items[index] : text;
        std::fprintf(stderr, "%s: unrecognised switch or letter in '%s'\n", kProgram, argument);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", kProgram, text);
}

// Why the file at `path` cannot be read to its end, or null when it can: a
// regular file or a pipe. A directory would read as an empty file and a
// device such as /dev/zero never ends. A host ini file larger than the
// profile reader reads is refused too, rather than read in part.
const char* FileProblem(const char* path, bool hostIni) {
    struct stat info;
    if (stat(path, &info) != 0) return "cannot be opened";
    if (S_ISDIR(info.st_mode)) return "is a directory";
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) return "is not a file or a pipe";
    if (hostIni && S_ISREG(info.st_mode) && info.st_size > static_cast<off_t>(kLargestProfileFile))
        return "is larger than 1 MB";
    FILE* f = std::fopen(path, "rb");
    if (!f) return "cannot be opened";
    std::fclose(f);
    return nullptr;
}

#ifndef _WIN32
// A large regular file on stdin is read by a few threads at once, each its
// own part with pread: the kernel's copy and the zeroing of the block's fresh
// pages then run side by side instead of one after the other. Gives the
// bytes read without a gap from the file's current offset `base` (at most
// `size`) and leaves the file's offset behind them; whatever is left, the
// sequential loop reads as before.
struct ReadPart {
    char* To;
    uint64_t Offset, Size, Got;
};

void* ReadPartThread(void* arg) {
    auto* part = static_cast<ReadPart*>(arg);
    while (part->Got < part->Size) {
        ssize_t n = pread(0, part->To + part->Got, static_cast<size_t>(part->Size - part->Got),
                          static_cast<off_t>(part->Offset + part->Got));
        if (n <= 0) break;
        part->Got += static_cast<uint64_t>(n);
    }
    return nullptr;
}

uint64_t ReadInParallel(char* block, uint64_t base, uint64_t size) {
    constexpr int kParts = 4;
    constexpr uint64_t kFrom = uint64_t{8} << 20;   // below this, one read is as fast
    if (size < kFrom) return 0;
    ReadPart parts[kParts];
    pthread_t threads[kParts];
    bool started[kParts] = {};
    const uint64_t each = (size / kParts + 4095) & ~uint64_t{4095};
    for (int i = 0; i < kParts; ++i) {
        const uint64_t from = each * i < size ? each * i : size;
        const uint64_t to = from + each < size ? from + each : size;
        parts[i] = ReadPart{block + from, base + from, to - from, 0};
        // The first part is read here; a thread that cannot be started
        // leaves its part to the sequential loop.
        if (i != 0) started[i] = pthread_create(&threads[i], nullptr, ReadPartThread, &parts[i]) == 0;
    }
    ReadPartThread(&parts[0]);
    uint64_t got = 0;
    bool whole = true;
    for (int i = 0; i < kParts; ++i) {
        if (i != 0 && started[i]) pthread_join(threads[i], nullptr);
        if (i != 0 && !started[i]) whole = false;
        if (whole) got += parts[i].Got;
        if (parts[i].Got != parts[i].Size) whole = false;
    }
    if (lseek(0, static_cast<off_t>(base + got), SEEK_SET) < 0) return 0;
    return got;
}
#endif

// Reads all of stdin into a block of `heap`, NUL-terminated. Null on failure
// (reported). `length` receives the bytes read.
char* ReadInput(HeapHandle heap, uint64_t& length) {
    constexpr uint64_t kLimit = 0xFFFFFF00u;
    uint64_t capacity = uint64_t{1} << 16;
    struct stat info;
    const bool regular = fstat(0, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    if (regular) capacity = static_cast<uint64_t>(info.st_size) + 1;
    if (capacity > kLimit) capacity = kLimit;
    auto* block = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(capacity)));
    length = 0;
#ifndef _WIN32
    if (block && regular) {
        const off_t base = lseek(0, 0, SEEK_CUR);
        if (base >= 0 && info.st_size > base) {
            uint64_t rest = static_cast<uint64_t>(info.st_size) - static_cast<uint64_t>(base);
            if (rest > capacity - 1) rest = capacity - 1;
            length = ReadInParallel(block, static_cast<uint64_t>(base), rest);
        }
    }
#endif
    while (block) {
        if (length + 1 >= capacity) {
            int c = std::fgetc(stdin);
            if (c == EOF) break;
            if (capacity >= kLimit) {
                std::fprintf(stderr, "%s: the input is too large\n", kProgram);
                return nullptr;
            }
            uint64_t grown = capacity * 2 < kLimit ? capacity * 2 : kLimit;
            block = static_cast<char*>(PlatformReAlloc(heap, block, static_cast<uint32_t>(grown)));
            if (!block) break;
            capacity = grown;
            block[length++] = static_cast<char>(c);
            continue;
        }
        size_t got = std::fread(block + length, 1, static_cast<size_t>(capacity - 1 - length), stdin);
        length += got;
        if (got == 0) break;
    }
    if (!block) {
        std::fprintf(stderr, "%s: not enough memory to read the input\n", kProgram);
        return nullptr;
    }
    if (std::ferror(stdin)) {
        std::fprintf(stderr, "%s: cannot read the input: %s\n", kProgram, std::strerror(errno));
        return nullptr;
    }
    block[length] = '\0';
    return block;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const char* keywords = nullptr;
    const char* abbreviations = nullptr;
    const char* hostIni = nullptr;
    std::string line = kProgram;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--keywords" || arg == "--host-ini" || arg == "--abbreviations") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a file\n%s", kProgram, argv[i], kUsage);
                return 2;
            }
            (arg == "--keywords" ? keywords : arg == "--host-ini" ? hostIni : abbreviations) = argv[++i];
            continue;
        }
        line += ' ';
        line += arg;
    }

    PlatformSetMessageSink(PrintMessage);
    g_Tool.Args.SplitLine(line.c_str());
    g_Parsing = true;
    g_Tool.ParseSwitches();
    g_Parsing = false;
    if (g_BadArguments != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    g_Tool.Options.ShowDialog = 0;   // there is no dialog

    std::string iniPath;
    if (hostIni) {
        if (const char* problem = FileProblem(hostIni, true)) {
            std::fprintf(stderr, "%s: the host ini file '%s' %s\n", kProgram, hostIni, problem);
            return 2;
        }
        iniPath = hostIni;
#ifdef _WIN32
        // The profile functions look for a relative name in the Windows folder.
        char full[kPathBufferSize];
        if (_fullpath(full, hostIni, sizeof full)) iniPath = full;
#endif
    }
    if (keywords) {
        if (const char* problem = FileProblem(keywords, false)) {
            std::fprintf(stderr, "%s: the keyword file '%s' %s\n", kProgram, keywords, problem);
            return 2;
        }
        SetKeywordFilePath(keywords);
    }
    if (abbreviations) {
        if (const char* problem = FileProblem(abbreviations, false)) {
            std::fprintf(stderr, "%s: the abbreviation file '%s' %s\n", kProgram, abbreviations,
                         problem);
            return 2;
        }
        SetAbbreviationFilePath(abbreviations);
    }

    HeapHandle heap = PlatformCreateHeap();
    if (!heap) {
        std::fprintf(stderr, "%s: not enough memory\n", kProgram);
        return 1;
    }

    uint64_t length = 0;
    char* text = ReadInput(heap, length);
    if (!text) return 1;
    if (const void* nul = std::memchr(text, 0, static_cast<size_t>(length))) {
        std::fprintf(stderr,
                     "%s: the input holds a NUL byte at offset %llu; the text cannot hold NUL "
                     "bytes, nothing was converted\n",
                     kProgram,
                     static_cast<unsigned long long>(static_cast<const char*>(nul) - text));
        return 2;
    }
    if (!ConvertTextBlock(heap, text, g_Tool.Options, hostIni ? iniPath.c_str() : nullptr)) {
        std::fprintf(stderr, "%s: not enough memory to convert the text\n", kProgram);
        return 1;
    }

    size_t out = std::strlen(text);
    if (std::fwrite(text, 1, out, stdout) != out || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram, std::strerror(errno));
        return 1;
    }
    g_Tool.Args.Free();
    PlatformDestroyHeap(heap);
    return 0;
}
