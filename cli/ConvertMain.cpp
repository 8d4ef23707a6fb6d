// quorvale-convert [SWITCH]... [--keywords FILE] [--abbreviations FILE] [--host-ini FILE]
//                  [--in-place] [FILE]...
//
// Converts Shift_JIS text with the tool's own engine and switches: each FILE
// in turn to stdout, or stdin (no FILE, or "-") to stdout, or with
// --in-place each FILE back into itself. The switches are joined behind a
// program path and go through the tool's splitter and switch parser, so that
// they mean what they mean to the tool; /D and /P (the dialog and the
// preview) are accepted and ignored. An argument that begins with "/" or "-"
// is a switch; one that does not, or any behind "--", is a FILE.
// Exit codes: 0 done, 1 a failure while reading, converting or writing (a
// FILE's failure names it, and the other files go on), 2 a usage error (an
// unrecognised switch, a missing keyword, abbreviation or ini file, a NUL
// byte on stdin), before anything was converted. A text that fails puts
// nothing on stdout, and a FILE converted in place is either wholly
// converted or left as it was.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <fcntl.h>
#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <process.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include "app/ArgList.h"
#include "app/ParseSwitches.h"
#include "convert/Convert.h"
#include "platform/Platform.h"

namespace {

constexpr const char kProgram[] = "quorvale-convert";

constexpr const char kUsageHead[] =
    "usage: quorvale-convert [SWITCH]... [--keywords FILE] [--abbreviations FILE]\n"
    "                        [--host-ini FILE] [--in-place] [FILE]...\n"
    "  SWITCH           the tool's switches: the mode /M:U (upper case), /M:L (lower\n"
    "                   case), /M:C (each word), /M:S (each sentence), /M:T (toggle\n"
    "                   case), and option letters, upper case to set, lower case to\n"
    "                   clear (the tool's own letters are accepted and ignored):\n";

constexpr const char kUsageTail[] =
    "  --keywords FILE  the keyword file used with /K (default: beside this program)\n"
    "  --abbreviations FILE\n"
    "                   the abbreviation list used with /M:S /A (default: beside this\n"
    "                   program, else the built-in list)\n"
    "  --host-ini FILE  the host's ini file with the quote marks (default: > | : and their\n"
    "                   full-width forms)\n"
    "  --in-place       write each FILE back converted (through a new file beside it,\n"
    "                   so that a file is either wholly converted or left as it was)\n"
    "Converts each Shift_JIS FILE in turn to stdout; without FILE, or for \"-\",\n"
    "stdin. A FILE that begins with / or - (an absolute path) goes behind \"--\",\n"
    "where \"-\" is stdin too. A file that fails is named and the rest go on; the\n"
    "exit code is then 1.\n";

// The usage text, one line for each row of the option table.
void PrintUsage(FILE* out) {
    std::fputs(kUsageHead, out);
    for (int i = 0; i < kOptionRowCount; ++i)
        std::fprintf(out, "    /%c             %s\n", kOptionRows[i].Letter, kOptionRows[i].Summary);
    std::fputs(kUsageTail, out);
}

// The switch parser's reports: one line on stderr per argument, however many
// of its letters are unrecognised (they come in a row).
struct BadSwitches {
    const ArgList* Args;
    int32_t LastReported;
};

void PrintBadSwitch(void* context, int32_t index) {
    auto& bad = *static_cast<BadSwitches*>(context);
    if (index == bad.LastReported) return;
    bad.LastReported = index;
    std::fprintf(stderr, "%s: unrecognised switch or letter in '%s'\n", kProgram,
                 bad.Args->Items[index]);
}

// A box of the engine or the platform layer (the engine reports by its
// result, so none is expected) goes to stderr as it is.
void PrintMessage(WindowHandle, const char* text, const char*, unsigned) {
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
// A large regular file is read by a few threads at once, each its
// own part with pread: the kernel's copy and the zeroing of the block's fresh
// pages then run side by side instead of one after the other. Gives the
// bytes read without a gap from the file's current offset `base` (at most
// `size`) and leaves the file's offset behind them; whatever is left, the
// sequential loop reads as before.
struct ReadPart {
    int Fd;
    char* To;
    uint64_t Offset, Size, Got;
};

void* ReadPartThread(void* arg) {
    auto* part = static_cast<ReadPart*>(arg);
    while (part->Got < part->Size) {
        ssize_t n = pread(part->Fd, part->To + part->Got, static_cast<size_t>(part->Size - part->Got),
                          static_cast<off_t>(part->Offset + part->Got));
        if (n <= 0) break;
        part->Got += static_cast<uint64_t>(n);
    }
    return nullptr;
}

uint64_t ReadInParallel(int fd, char* block, uint64_t base, uint64_t size) {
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
        parts[i] = ReadPart{fd, block + from, base + from, to - from, 0};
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
    if (lseek(fd, static_cast<off_t>(base + got), SEEK_SET) < 0) return 0;
    return got;
}
#endif

// Reads all of `in` into a block of `heap`, NUL-terminated. Null on failure
// (reported, naming `name`, or the input for stdin). `length` receives the
// bytes read.
char* ReadInput(HeapHandle heap, FILE* in, const char* name, uint64_t& length) {
    const int fd = fileno(in);
    constexpr uint64_t kLimit = 0xFFFFFF00u;
    uint64_t capacity = uint64_t{1} << 16;
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    if (regular) capacity = static_cast<uint64_t>(info.st_size) + 1;
    if (capacity > kLimit) capacity = kLimit;
    auto* block = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(capacity)));
    length = 0;
#ifndef _WIN32
    if (block && regular) {
        const off_t base = lseek(fd, 0, SEEK_CUR);
        if (base >= 0 && info.st_size > base) {
            uint64_t rest = static_cast<uint64_t>(info.st_size) - static_cast<uint64_t>(base);
            if (rest > capacity - 1) rest = capacity - 1;
            length = ReadInParallel(fd, block, static_cast<uint64_t>(base), rest);
        }
    }
#endif
    while (block) {
        if (length + 1 >= capacity) {
            int c = std::fgetc(in);
            if (c == EOF) break;
            if (capacity >= kLimit) {
                if (name) std::fprintf(stderr, "%s: '%s' is too large\n", kProgram, name);
                else std::fprintf(stderr, "%s: the input is too large\n", kProgram);
                return nullptr;
            }
            uint64_t grown = capacity * 2 < kLimit ? capacity * 2 : kLimit;
            block = static_cast<char*>(PlatformReAlloc(heap, block, static_cast<uint32_t>(grown)));
            if (!block) break;
            capacity = grown;
            block[length++] = static_cast<char>(c);
            continue;
        }
        size_t got = std::fread(block + length, 1, static_cast<size_t>(capacity - 1 - length), in);
        length += got;
        if (got == 0) break;
    }
    if (!block) {
        if (name) std::fprintf(stderr, "%s: not enough memory to read '%s'\n", kProgram, name);
        else std::fprintf(stderr, "%s: not enough memory to read the input\n", kProgram);
        return nullptr;
    }
    if (std::ferror(in)) {
        if (name)
            std::fprintf(stderr, "%s: cannot read '%s': %s\n", kProgram, name, std::strerror(errno));
        else
            std::fprintf(stderr, "%s: cannot read the input: %s\n", kProgram, std::strerror(errno));
        return nullptr;
    }
    block[length] = '\0';
    return block;
}


#ifdef _WIN32
constexpr int kBinary = _O_BINARY;
#else
constexpr int kBinary = 0;
#endif

// How a text or a FILE ended.
enum Outcome { kDone, kFailed, kUsage };

// What every text is converted with: the options and the engine, whose lists
// are loaded at the first text that needs them and kept for the others.
struct Conversion {
    ToolOptions Options;
    ConvertEngine* Engine;
};

// Converts the text of `heap` (`length` bytes read) in place; false after a
// message naming `name` (null: stdin, whose NUL byte is a usage error).
Outcome ConvertRead(HeapHandle heap, char*& text, uint64_t length, const Conversion& how,
                    const char* name) {
    if (const void* nul = std::memchr(text, 0, static_cast<size_t>(length))) {
        const auto offset =
            static_cast<unsigned long long>(static_cast<const char*>(nul) - text);
        if (!name) {
            std::fprintf(stderr,
                         "%s: the input holds a NUL byte at offset %llu; the text cannot hold "
                         "NUL bytes, nothing was converted\n",
                         kProgram, offset);
            return kUsage;
        }
        std::fprintf(stderr,
                     "%s: '%s' holds a NUL byte at offset %llu; the text cannot hold NUL bytes, "
                     "the file was not converted\n",
                     kProgram, name, offset);
        return kFailed;
    }
    if (!ConvertTextBlock(heap, text, how.Options, *how.Engine)) {
        if (name) std::fprintf(stderr, "%s: not enough memory to convert '%s'\n", kProgram, name);
        else std::fprintf(stderr, "%s: not enough memory to convert the text\n", kProgram);
        return kFailed;
    }
    return kDone;
}

bool WriteToStdout(const char* text) {
    const size_t out = std::strlen(text);
    if (std::fwrite(text, 1, out, stdout) == out && std::fflush(stdout) == 0) return true;
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram, std::strerror(errno));
    return false;
}

// True when the user may write `name` and has not marked it read-only.
bool IsWritable(const char* name, const struct stat& info) {
#ifdef _WIN32
    return (info.st_mode & _S_IWRITE) != 0 && _access(name, 2) == 0;
#else
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(name, W_OK) == 0;
#endif
}

// Puts `text` in place of the file `path` (as `info` describes it): written
// whole into a new file beside it, which then takes the file's name, so that
// the file is either wholly replaced or left as it was. The new file keeps
// the file's permissions. False after a message naming `name`.
bool WriteBack(const char* name, const std::string& path, const char* text,
               const struct stat& info) {
    const std::string temp = path + ".quorvale-" + std::to_string(static_cast<long>(getpid()));
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | kBinary, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot write '%s' (cannot create '%s': %s); left as it was\n",
                     kProgram, name, temp.c_str(), std::strerror(errno));
        return false;
    }
    const size_t size = std::strlen(text);
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const size_t chunk = size - done < (size_t{1} << 30) ? size - done : size_t{1} << 30;
#ifdef _WIN32
        const int n = _write(fd, text + done, static_cast<unsigned>(chunk));
#else
        const ssize_t n = write(fd, text + done, chunk);
#endif
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    int error = ok ? 0 : errno;
#ifdef _WIN32
    if (ok && _commit(fd) != 0) ok = false, error = errno;
#else
    if (ok && fchmod(fd, info.st_mode & 07777) != 0) ok = false, error = errno;
    if (ok && fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Only the owner's group may differ; the permissions still hold.
    }
    if (ok && fsync(fd) != 0) ok = false, error = errno;
#endif
    if (close(fd) != 0 && ok) ok = false, error = errno;
#ifdef _WIN32
    if (ok && _chmod(temp.c_str(), info.st_mode & (_S_IREAD | _S_IWRITE)) != 0) ok = false, error = errno;
    if (ok && !MoveFileExA(temp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = false, error = EACCES;
#else
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
#endif
    if (ok) return true;
    std::remove(temp.c_str());
    std::fprintf(stderr, "%s: cannot write '%s': %s; left as it was\n", kProgram, name,
                 std::strerror(error));
    return false;
}

// One FILE: converted to stdout, or with `inPlace` back into itself.
Outcome ConvertFile(const char* name, const Conversion& how, bool inPlace) {
    std::string path = name;
#ifndef _WIN32
    // In place through a symbolic link: the file it names is replaced.
    if (inPlace) {
        if (char* real = realpath(name, nullptr)) {
            path = real;
            std::free(real);
        }
    }
#endif
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "%s: cannot open '%s': %s\n", kProgram, name, std::strerror(errno));
        return kFailed;
    }
    if (S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "%s: '%s' is a directory\n", kProgram, name);
        return kFailed;
    }
    if (inPlace && !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "%s: '%s' is not a regular file; left as it was\n", kProgram, name);
        return kFailed;
    }
    if (inPlace && !IsWritable(path.c_str(), info)) {
        std::fprintf(stderr, "%s: '%s' is read-only; left as it was\n", kProgram, name);
        return kFailed;
    }
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "%s: cannot open '%s': %s\n", kProgram, name, std::strerror(errno));
        return kFailed;
    }
    HeapHandle heap = PlatformCreateHeap();
    if (!heap) {
        std::fclose(in);
        std::fprintf(stderr, "%s: not enough memory to read '%s'\n", kProgram, name);
        return kFailed;
    }
    uint64_t length = 0;
    char* text = ReadInput(heap, in, name, length);
    std::fclose(in);
    Outcome outcome = text ? ConvertRead(heap, text, length, how, name) : kFailed;
    if (outcome == kDone) {
        const bool written = inPlace ? WriteBack(name, path, text, info) : WriteToStdout(text);
        if (!written) outcome = kFailed;
    }
    PlatformDestroyHeap(heap);
    return outcome;
}

// stdin to stdout.
Outcome ConvertStdin(const Conversion& how) {
    HeapHandle heap = PlatformCreateHeap();
    if (!heap) {
        std::fprintf(stderr, "%s: not enough memory\n", kProgram);
        return kFailed;
    }
    uint64_t length = 0;
    char* text = ReadInput(heap, stdin, nullptr, length);
    Outcome outcome = text ? ConvertRead(heap, text, length, how, nullptr) : kFailed;
    if (outcome == kDone && !WriteToStdout(text)) outcome = kFailed;
    PlatformDestroyHeap(heap);
    return outcome;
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
    bool inPlace = false;
    std::vector<const char*> files;   // null: stdin
    std::string line = kProgram;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-") {
            files.push_back(nullptr);
            continue;
        }
        if (onlyFiles || arg.empty() || (arg[0] != '/' && arg[0] != '-')) {
            files.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--in-place") {
            inPlace = true;
            continue;
        }
        if (arg == "--keywords" || arg == "--host-ini" || arg == "--abbreviations") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a file\n", kProgram, argv[i]);
                PrintUsage(stderr);
                return 2;
            }
            (arg == "--keywords" ? keywords : arg == "--host-ini" ? hostIni : abbreviations) = argv[++i];
            continue;
        }
        line += ' ';
        line += arg;
    }

    PlatformSetMessageSink(PrintMessage);
    ArgList args{};
    args.SplitLine(line.c_str());
    ConvertEngine engine{};
    Conversion how{};
    how.Engine = &engine;
    BadSwitches bad{&args, -1};
    const int32_t reports = ParseSwitches(args, how.Options, PrintBadSwitch, &bad);
    args.Free();
    if (reports != 0) {
        PrintUsage(stderr);
        return 2;
    }
    how.Options.ShowDialog = 0;   // there is no dialog
    if (files.empty()) files.push_back(nullptr);
    if (inPlace) {
        for (const char* file : files) {
            if (file) continue;
            std::fprintf(stderr, "%s: --in-place needs files, not stdin\n", kProgram);
            PrintUsage(stderr);
            return 2;
        }
    }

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
        engine.IniPath = iniPath.c_str();
    }
    if (keywords) {
        if (const char* problem = FileProblem(keywords, false)) {
            std::fprintf(stderr, "%s: the keyword file '%s' %s\n", kProgram, keywords, problem);
            return 2;
        }
        engine.KeywordPath = keywords;
    }
    if (abbreviations) {
        if (const char* problem = FileProblem(abbreviations, false)) {
            std::fprintf(stderr, "%s: the abbreviation file '%s' %s\n", kProgram, abbreviations,
                         problem);
            return 2;
        }
        engine.AbbreviationPath = abbreviations;
    }

    // stdin alone keeps its usage error for a NUL byte; among files, every
    // failure is the file's own and the others go on.
    if (files.size() == 1 && !files[0]) {
        const Outcome outcome = ConvertStdin(how);
        engine.Release();
        return outcome == kDone ? 0 : outcome == kUsage ? 2 : 1;
    }
    bool failed = false;
    for (const char* file : files) {
        const Outcome outcome = file ? ConvertFile(file, how, inPlace) : ConvertStdin(how);
        if (outcome != kDone) failed = true;
    }
    engine.Release();
    return failed ? 1 : 0;
}
