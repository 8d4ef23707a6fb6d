// quorvale-convert [SWITCH]... [--keywords FILE] [--abbreviations FILE] [--host-ini FILE]
//                  [--in-place] [FILE]...
//
// Converts Shift_JIS text with the tool's own engine and switches: each FILE
// in turn to stdout, or stdin (no FILE, or "-") to stdout, or with
// --in-place each FILE back into itself. Each switch argument goes through
// the tool's splitter and switch parser, so that the switches mean what they
// mean to the tool; /D and /P (the dialog and the preview) are accepted and
// ignored. An argument that begins with "-", or with "/" and names no
// existing file or folder, is a switch; any other, or any behind "--", is a
// FILE. Without --keywords and --abbreviations the tool's own files beside
// this program are used (Quorvale.kwd, Quorvale.abr).
// Exit codes: 0 done, 1 a failure while reading, converting or writing (a
// FILE's failure names it, and the other files go on), 2 a usage error (an
// unrecognised switch, a missing keyword, abbreviation or ini file, a NUL
// byte on stdin), before anything was converted. A text that fails puts
// nothing on stdout, and a FILE converted in place is either wholly
// converted or left as it is.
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
#endif

#include "app/ArgList.h"
#include "app/ParseSwitches.h"
#include "Files.h"
#include "convert/Convert.h"
#include "platform/Platform.h"
#include "platform/ShiftJis.h"
#include "platform/ToolFile.h"

namespace {

constexpr const char kUsageHead[] =
    "usage: quorvale-convert [SWITCH]... [--keywords FILE] [--abbreviations FILE]\n"
    "                        [--host-ini FILE] [--in-place] [FILE]...\n"
    "  SWITCH           the tool's switches: the mode /M:U (upper case), /M:L (lower\n"
    "                   case), /M:C (each word), /M:S (each sentence), /M:T (toggle\n"
    "                   case), and option letters, upper case to set, lower case to\n"
    "                   clear (the tool's own letters are accepted and ignored):\n";

constexpr const char kUsageTail[] =
    "  --keywords FILE  the keyword file used with /K (default: Quorvale.kwd beside\n"
    "                   this program, the tool's own)\n"
    "  --abbreviations FILE\n"
    "                   the abbreviation list used with /M:S /A (default: Quorvale.abr\n"
    "                   beside this program, else the built-in list)\n"
    "  --host-ini FILE  the host's ini file with the quote marks (default: > | : and their\n"
    "                   full-width forms)\n"
    "  --in-place       write each FILE back converted (through a new file beside it,\n"
    "                   which replaces the file only if nothing else changed it\n"
    "                   meanwhile, so that a file is either wholly converted or left\n"
    "                   as it is)\n"
    "Converts each Shift_JIS FILE in turn to stdout; without FILE, or for \"-\",\n"
    "stdin. An argument that begins with / is a FILE when a file or folder of that\n"
    "name exists (/tmp/a.txt), else switches (/M:S/IZ); a FILE that begins with -,\n"
    "or with / and does not exist, goes behind \"--\", where \"-\" is stdin too.\n"
    "A file that fails is named and the rest go on; the exit code is then 1.\n";

// The usage text, one line for each row of the option table.
void PrintUsage(FILE* out) {
    std::fputs(kUsageHead, out);
    for (int i = 0; i < kOptionRowCount; ++i)
        std::fprintf(out, "    /%c             %s\n", kOptionRows[i].Letter, kOptionRows[i].Summary);
    std::fputs(kUsageTail, out);
    std::fprintf(out, "One conversion holds a text of up to %s.\n", kLargestTextName);
}

// After a usage error: where to look, instead of the whole usage text.
int UsageError() {
    std::fprintf(stderr,
                 "%s: see '%s --help' for the switches; a FILE that begins with - (or with / "
                 "and does not exist) goes behind '--'\n",
                 kProgram, kProgram);
    return 2;
}

// One switch argument of the command line: what it says, split as the tool
// splits its command line, and what the parser did not recognise in it.
struct SwitchArgument {
    std::string Text;
    ArgList Items;
    std::string Letters;                // each unrecognised byte once, in order
    std::vector<std::string> Wholes;    // the items not recognised as a whole
};

// The parser's reports, by the item of the joined list.
struct Reports {
    std::vector<SwitchArgument>* Arguments;
    std::vector<std::pair<size_t, const char*>> Origin;   // item: argument and item text
};

void NoteBadSwitch(void* context, int32_t index, int32_t at) {
    auto& reports = *static_cast<Reports*>(context);
    const auto& origin = reports.Origin[static_cast<size_t>(index)];
    SwitchArgument& argument = (*reports.Arguments)[origin.first];
    if (at < 0) {
        argument.Wholes.push_back(origin.second);
        return;
    }
    const char letter = origin.second[at];
    if (argument.Letters.find(letter) == std::string::npos) argument.Letters += letter;
}

// A byte as a message shows it: 'Q', or \x82 when it is not printable ASCII.
std::string Quoted(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b < 0x7F) return std::string("'") + c + "'";
    char hex[8];
    std::snprintf(hex, sizeof hex, "'\\x%02X'", b);
    return hex;
}

// One line for an argument with reports: the letters it does not know by
// name, or the items it does not know as a whole.
void PrintBadArgument(const SwitchArgument& argument) {
    std::string line = std::string(kProgram) + ": ";
    if (!argument.Wholes.empty()) {
        const bool option = argument.Text[0] == '-' && argument.Wholes.size() == 1;
        line += option ? "unrecognised option" : "unrecognised switch";
        for (size_t i = 0; i < argument.Wholes.size(); ++i)
            line += (i ? ", '" : " '") + argument.Wholes[i] + "'";
        if (argument.Wholes.size() != 1 || argument.Wholes[0] != argument.Text)
            line += " in '" + argument.Text + "'";
        if (!argument.Letters.empty()) line += ", and ";
    }
    if (!argument.Letters.empty()) {
        line += argument.Letters.size() == 1 ? "unrecognised letter " : "unrecognised letters ";
        for (size_t i = 0; i < argument.Letters.size(); ++i)
            line += (i ? ", " : "") + Quoted(argument.Letters[i]);
        line += " in '" + argument.Text + "'";
    }
    // A name with a dot looks like a FILE that was meant.
    if (argument.Text.find('.') != std::string::npos)
        line += ", which names no file or folder either";
    std::fprintf(stderr, "%s\n", line.c_str());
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

// One FILE: converted to stdout, or with `inPlace` back into itself.
Outcome ConvertFile(const PathChar* name, const Conversion& how, bool inPlace) {
    const std::string shown = ShownName(name);
    InputFile file;
    if (!OpenInput(name, shown.c_str(), inPlace, file)) return kFailed;
    HeapHandle heap = PlatformCreateHeap();
    if (!heap) {
        std::fclose(file.Stream);
        std::fprintf(stderr, "%s: not enough memory to read '%s'\n", kProgram, shown.c_str());
        return kFailed;
    }
    uint64_t length = 0;
    char* text = ReadInput(heap, file.Stream, shown.c_str(), length);
    std::fclose(file.Stream);
    Outcome outcome = text ? ConvertRead(heap, text, length, how, shown.c_str()) : kFailed;
    if (outcome == kDone) {
        const bool written = inPlace ? WriteBack(file, shown.c_str(), text) : WriteToStdout(text);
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

// The tool's file of `extension` beside this program: the folder of this
// program and the tool's name, Quorvale.exe, as the tool names its files.
std::string DefaultToolFile(const char* extension) {
    const std::string program = ProgramPath();
    const auto n = static_cast<uint32_t>(program.size());
    uint32_t folder = 0;   // behind the last separator
    for (uint32_t i = 0; i < n; i += i + 1 < n && IsDoubleBytePair(program.c_str() + i) ? 2 : 1) {
#ifdef _WIN32
        if (program[i] == '\\' || program[i] == '/' || program[i] == ':') folder = i + 1;
#else
        if (program[i] == '/') folder = i + 1;
#endif
    }
    // No folder (the path could not be had): no file, rather than one in
    // the current folder.
    if (folder == 0) return std::string();
    const std::string tool = program.substr(0, folder) + "Quorvale.exe";
    char path[kPathBufferSize];
    ToolFilePathOf(tool.c_str(), extension, path);
    return path;
}

// A file the engine opens, named by its option.
struct EngineFile {
    const char* Option;
    bool Given;
    std::string Name;   // as EngineName gives it
};

bool Is(const PathChar* arg, const char* text) {
    for (; *text; ++arg, ++text)
        if (*arg != static_cast<PathChar>(*text)) return false;
    return *arg == 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#else
int main(int argc, char** argv) {
#endif
    EngineFile keywords{"--keywords", false, {}};
    EngineFile abbreviations{"--abbreviations", false, {}};
    EngineFile hostIni{"--host-ini", false, {}};
    EngineFile* const engineFiles[] = {&keywords, &abbreviations, &hostIni};
    bool inPlace = false;
    std::vector<const PathChar*> files;   // null: stdin
    std::vector<SwitchArgument> switches;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const PathChar* arg = argv[i];
        if (Is(arg, "-")) {
            files.push_back(nullptr);
            continue;
        }
        if (onlyFiles || (arg[0] != '/' && arg[0] != '-') || (arg[0] == '/' && PathExists(arg))) {
            files.push_back(arg);
            continue;
        }
        if (Is(arg, "--")) {
            onlyFiles = true;
            continue;
        }
        if (Is(arg, "--help") || Is(arg, "-h")) {
            PrintUsage(stdout);
            return 0;
        }
        if (Is(arg, "--in-place")) {
            inPlace = true;
            continue;
        }
        EngineFile* file = nullptr;
        for (EngineFile* f : engineFiles)
            if (Is(arg, f->Option)) file = f;
        if (file) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a file\n", kProgram, file->Option);
                return UsageError();
            }
            const PathChar* given = argv[++i];
            file->Given = true;
            if (!EngineName(given, file->Name)) {
                std::fprintf(stderr,
                             "%s: the file of %s '%s' has a name that the ANSI code page cannot "
                             "spell, and the engine opens it by that; give it another name\n",
                             kProgram, file->Option, ShownName(given).c_str());
                return 2;
            }
            continue;
        }
        switches.push_back(SwitchArgument{ShownName(arg), ArgList{}, {}, {}});
    }

    PlatformSetMessageSink(PrintMessage);
    // Each switch argument is split by the tool's rules on its own (a slash
    // begins a new item: /M:S/IZ is /M:S and /IZ), and the parser takes the
    // items of all of them in order, behind a program path.
    Reports reports{&switches, {{0, nullptr}}};
    std::vector<char*> items{const_cast<char*>(kProgram)};
    for (size_t k = 0; k < switches.size(); ++k) {
        SwitchArgument& argument = switches[k];
        argument.Items.SplitLine((std::string(kProgram) + " " + argument.Text).c_str());
        for (int32_t j = 1; j < argument.Items.Count; ++j) {
            items.push_back(argument.Items.Items[j]);
            reports.Origin.emplace_back(k, argument.Items.Items[j]);
        }
    }
    items.push_back(nullptr);
    ArgList args{static_cast<int32_t>(items.size() - 1), items.data(), nullptr, nullptr};
    ConvertEngine engine{};
    Conversion how{};
    how.Engine = &engine;
    const int32_t reported = ParseSwitches(args, how.Options, NoteBadSwitch, &reports);
    for (const SwitchArgument& argument : switches)
        if (!argument.Letters.empty() || !argument.Wholes.empty()) PrintBadArgument(argument);
    for (SwitchArgument& argument : switches) argument.Items.Free();
    if (reported != 0) return UsageError();
    how.Options.ShowDialog = 0;   // there is no dialog
    if (files.empty()) files.push_back(nullptr);
    if (inPlace) {
        for (const PathChar* file : files) {
            if (file) continue;
            std::fprintf(stderr, "%s: --in-place needs files, not stdin\n", kProgram);
            return UsageError();
        }
        PrepareWriteBack();
    }

    std::string iniPath;
    if (hostIni.Given) {
        if (const char* problem = FileProblem(hostIni.Name.c_str(), true)) {
            std::fprintf(stderr, "%s: the host ini file '%s' %s\n", kProgram, hostIni.Name.c_str(),
                         problem);
            return 2;
        }
        iniPath = hostIni.Name;
#ifdef _WIN32
        // The profile functions look for a relative name in the Windows folder.
        char full[kPathBufferSize];
        if (_fullpath(full, hostIni.Name.c_str(), sizeof full)) iniPath = full;
#endif
        engine.IniPath = iniPath.c_str();
    }
    // The keyword and abbreviation files: as given, else the tool's beside
    // this program.
    const struct {
        EngineFile& File;
        const char* Kind;
        const char* Extension;
        const char** Path;
    } lists[] = {{keywords, "keyword", "kwd", &engine.KeywordPath},
                 {abbreviations, "abbreviation", "abr", &engine.AbbreviationPath}};
    for (const auto& list : lists) {
        if (!list.File.Given) {
            list.File.Name = DefaultToolFile(list.Extension);
        } else if (const char* problem = FileProblem(list.File.Name.c_str(), false)) {
            std::fprintf(stderr, "%s: the %s file '%s' %s\n", kProgram, list.Kind,
                         list.File.Name.c_str(), problem);
            return 2;
        }
        *list.Path = list.File.Name.c_str();
    }

    // stdin alone keeps its usage error for a NUL byte; among files, every
    // failure is the file's own and the others go on.
    if (files.size() == 1 && !files[0]) {
        const Outcome outcome = ConvertStdin(how);
        engine.Release();
        return outcome == kDone ? 0 : outcome == kUsage ? 2 : 1;
    }
    bool failed = false;
    for (const PathChar* file : files) {
        const Outcome outcome = file ? ConvertFile(file, how, inPlace) : ConvertStdin(how);
        if (outcome != kDone) failed = true;
    }
    engine.Release();
    return failed ? 1 : 0;
}
