#include "Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <process.h>

#include "platform/LookUpFunction.h"
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
using FileInfo = struct _stat64;
int InfoOf(int fd, FileInfo* info) { return _fstat64(fd, info); }
#else
using FileInfo = struct stat;
int InfoOf(int fd, FileInfo* info) { return fstat(fd, info); }
#endif

void ReportTooLarge(const char* shown) {
    if (shown)
        std::fprintf(stderr, "%s: '%s' is larger than the %s that one conversion can hold\n",
                     kProgram, shown, kLargestTextName);
    else
        std::fprintf(stderr, "%s: the input is larger than the %s that one conversion can hold\n",
                     kProgram, kLargestTextName);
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
        ssize_t n = pread(part->Fd, part->To + part->Got,
                          static_cast<size_t>(part->Size - part->Got),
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
        if (i != 0)
            started[i] = pthread_create(&threads[i], nullptr, ReadPartThread, &parts[i]) == 0;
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

}  // namespace

char* ReadInput(HeapHandle heap, FILE* in, const char* shown, uint64_t& length) {
    length = 0;
    const int fd = fileno(in);
    // The block holds the text and its NUL; it never grows beyond the
    // largest text and one byte, so that an endless device stops there.
    constexpr uint64_t kMost = kLargestText + 1;
    uint64_t capacity = uint64_t{1} << 16;
    FileInfo info;
    const bool regular = InfoOf(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    if (regular) {
        if (static_cast<uint64_t>(info.st_size) > kLargestText) {
            ReportTooLarge(shown);
            return nullptr;
        }
        capacity = static_cast<uint64_t>(info.st_size) + 1;
    }
    auto* block = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(capacity)));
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
            if (capacity >= kMost) {
                ReportTooLarge(shown);
                return nullptr;
            }
            uint64_t grown = capacity * 2 < kMost ? capacity * 2 : kMost;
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
        if (shown) std::fprintf(stderr, "%s: not enough memory to read '%s'\n", kProgram, shown);
        else std::fprintf(stderr, "%s: not enough memory to read the input\n", kProgram);
        return nullptr;
    }
    if (std::ferror(in)) {
        if (shown)
            std::fprintf(stderr, "%s: cannot read '%s': %s\n", kProgram, shown,
                         std::strerror(errno));
        else
            std::fprintf(stderr, "%s: cannot read the input: %s\n", kProgram, std::strerror(errno));
        return nullptr;
    }
    block[length] = '\0';
    return block;
}

namespace {

void ReportChanged(const char* shown) {
    std::fprintf(stderr,
                 "%s: '%s' changed while it was converted; it was not replaced and holds what "
                 "it holds now\n",
                 kProgram, shown);
}

}  // namespace

#ifndef _WIN32

std::string ShownName(const PathChar* name) { return name; }

bool EngineName(const PathChar* name, std::string& narrow) {
    narrow = name;
    return true;
}

std::string ProgramPath() {
    char path[kPathBufferSize + 1];
    return PlatformExecutablePath(path, sizeof path) != 0 ? path : std::string();
}

bool PathExists(const PathChar* name) {
    struct stat info;
    return stat(name, &info) == 0;
}

namespace {

FileState StateOf(const struct stat& info) {
    FileState state{};
    state.Device = static_cast<uint64_t>(info.st_dev);
    state.Index = static_cast<uint64_t>(info.st_ino);
    state.Size = static_cast<uint64_t>(info.st_size);
    state.Modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.Mode = static_cast<uint32_t>(info.st_mode);
    state.Owner = static_cast<uint32_t>(info.st_uid);
    state.Group = static_cast<uint32_t>(info.st_gid);
    return state;
}

// Writes `size` bytes of `text` to `fd` in pieces; false on a failure.
bool WriteAll(int fd, const char* text, size_t size) {
    size_t done = 0;
    while (done < size) {
        const size_t chunk = size - done < (size_t{1} << 30) ? size - done : size_t{1} << 30;
        const ssize_t n = write(fd, text + done, chunk);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The new file being written, for the signal handler: g_TempSet is set only
// while that file exists and is ours (the signals are blocked while it is
// created and while it takes the file's name).
char g_Temp[4096 + 64];
volatile sig_atomic_t g_TempSet = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: unlink and raise. SA_RESETHAND has restored the default
// action, so the signal raised again ends the program as it would have.
void RemoveTempAndEnd(int number) {
    if (g_TempSet) unlink(g_Temp);
    raise(number);
}

sigset_t CleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : kCleanupSignals) sigaddset(&set, number);
    return set;
}

}  // namespace

bool OpenInput(const PathChar* name, const char* shown, bool inPlace, InputFile& file) {
    file = InputFile{nullptr, name, {}};
    // In place through a symbolic link: the file it names is replaced.
    if (inPlace) {
        if (char* real = realpath(name, nullptr)) {
            file.Path = real;
            std::free(real);
        }
    }
    const int fd = open(file.Path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::fprintf(stderr, "%s: cannot open '%s': %s\n", kProgram, shown, std::strerror(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    const char* problem = nullptr;
    if (S_ISDIR(info.st_mode)) problem = "is a directory";
    else if (inPlace && !S_ISREG(info.st_mode)) problem = "is not a regular file; left as it was";
    else if (inPlace && ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                         access(file.Path.c_str(), W_OK) != 0))
        problem = "is read-only; left as it was";
    if (!problem && !(file.Stream = fdopen(fd, "rb"))) problem = "cannot be opened";
    if (problem) {
        std::fprintf(stderr, "%s: '%s' %s\n", kProgram, shown, problem);
        close(fd);
        return false;
    }
    file.State = StateOf(info);
    return true;
}

void PrepareWriteBack() {
    struct sigaction action {};
    action.sa_handler = RemoveTempAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int number : kCleanupSignals) {
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

bool WriteBack(const InputFile& file, const char* shown, const char* text) {
    const std::string temp = file.Path + ".quorvale-" + std::to_string(static_cast<long>(getpid()));
    if (temp.size() >= sizeof g_Temp) {
        std::fprintf(stderr, "%s: cannot write '%s' (its name is too long); left as it was\n",
                     kProgram, shown);
        return false;
    }
    const sigset_t signals = CleanupSignalSet();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::memcpy(g_Temp, temp.c_str(), temp.size() + 1);
        g_TempSet = 1;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot write '%s' (cannot create '%s': %s); left as it was\n",
                     kProgram, shown, temp.c_str(), std::strerror(errno));
        return false;
    }
    const FileState& was = file.State;
    const char* failure = nullptr;
    int error = 0;
    if (!WriteAll(fd, text, std::strlen(text))) failure = "", error = errno;
    // The owner and group first: a change of either clears the set-user-ID
    // and set-group-ID bits, which the permissions then set again. Either is
    // kept or the file is not replaced, and the system may not silently drop
    // a bit (set-group-ID for a group that is not the user's).
    struct stat made;
    if (!failure && fstat(fd, &made) != 0) failure = "", error = errno;
    if (!failure && (made.st_uid != was.Owner || made.st_gid != was.Group) &&
        fchown(fd, was.Owner, was.Group) != 0)
        failure = "cannot keep its owner and group: ", error = errno;
    if (!failure && fchmod(fd, was.Mode & 07777) != 0)
        failure = "cannot keep its permissions: ", error = errno;
    if (!failure && (fstat(fd, &made) != 0 || (made.st_mode & 07777) != (was.Mode & 07777)))
        failure = "cannot keep its permissions: ", error = EPERM;
    if (!failure && fsync(fd) != 0) failure = "", error = errno;
    if (close(fd) != 0 && !failure) failure = "", error = errno;
    // The file is replaced only if it is still the one read: another
    // program may have written it meanwhile. The rename follows right behind
    // the check; the signals wait until the new file has its name or is gone.
    bool changed = false;
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    if (!failure) {
        struct stat now;
        changed = stat(file.Path.c_str(), &now) != 0 || !StateOf(now).Same(was);
        if (!changed && std::rename(temp.c_str(), file.Path.c_str()) != 0)
            failure = "", error = errno;
    }
    if (failure || changed) unlink(temp.c_str());
    g_TempSet = 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (changed) {
        ReportChanged(shown);
        return false;
    }
    if (!failure) return true;
    std::fprintf(stderr, "%s: cannot write '%s': %s%s; left as it was\n", kProgram, shown, failure,
                 std::strerror(error));
    return false;
}

#else  // _WIN32

namespace {

// `text` in the ANSI code page, "?" for each character it has not (never a
// best-fit look-alike); `exact` (when not null) tells whether it had all.
std::string Narrow(const wchar_t* text, bool* exact) {
    BOOL inexact = FALSE;
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(CP_ACP, flags, text, -1, nullptr, 0, nullptr, &inexact);
    std::string narrow(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    if (n <= 0 ||
        WideCharToMultiByte(CP_ACP, flags, text, -1, &narrow[0], n, nullptr, &inexact) != n)
        narrow = "?", inexact = TRUE;
    narrow.resize(std::strlen(narrow.c_str()));
    if (exact) *exact = !inexact;
    return narrow;
}

}  // namespace

std::string ShownName(const PathChar* name) { return Narrow(name, nullptr); }

bool EngineName(const PathChar* name, std::string& narrow) {
    bool exact;
    narrow = Narrow(name, &exact);
    return exact;
}

std::string ProgramPath() {
    wchar_t path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return std::string();
    path[n] = L'\0';
    std::string narrow;
    return EngineName(path, narrow) ? narrow : std::string();
}

bool PathExists(const PathChar* name) {
    return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The handle of an open stream.
HANDLE HandleOf(FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

bool StateOf(HANDLE handle, FileState& state) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    state = FileState{};
    state.Device = info.dwVolumeSerialNumber;
    state.Index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    state.Size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    state.Modified = static_cast<int64_t>(uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                          info.ftLastWriteTime.dwLowDateTime);
    state.Mode = info.dwFileAttributes;
    return true;
}

// The path of the file that the open `handle` finally names (behind a
// symbolic link, its target), or empty where the system cannot say
// (Windows XP has no GetFinalPathNameByHandleW, and no such links).
PathText FinalPath(HANDLE handle) {
    using Function = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    static const auto final =
        LookUpFunction<Function>(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW");
    if (!final) return PathText();
    PathText path(MAX_PATH, L'\0');
    DWORD n = final(handle, &path[0], static_cast<DWORD>(path.size()), 0);
    if (n >= path.size()) {
        path.assign(n + 1, L'\0');
        n = final(handle, &path[0], static_cast<DWORD>(path.size()), 0);
    }
    if (n == 0 || n >= path.size()) return PathText();
    path.resize(n);
    return path;
}

// The error text of the last Win32 failure.
std::string LastErrorText() {
    char text[256];
    const DWORD code = GetLastError();
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) --n;
    if (n == 0) return "error " + std::to_string(code);
    return std::string(text, n);
}

}  // namespace

bool OpenInput(const PathChar* name, const char* shown, bool inPlace, InputFile& file) {
    file = InputFile{nullptr, name, {}};
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::fprintf(stderr, "%s: '%s' is a directory\n", kProgram, shown);
        return false;
    }
    FILE* stream = _wfopen(name, L"rb");
    if (!stream) {
        std::fprintf(stderr, "%s: cannot open '%s': %s\n", kProgram, shown, std::strerror(errno));
        return false;
    }
    const HANDLE handle = HandleOf(stream);
    const char* problem = nullptr;
    if (inPlace) {
        if (GetFileType(handle) != FILE_TYPE_DISK || !StateOf(handle, file.State))
            problem = "is not a regular file; left as it was";
        else if ((file.State.Mode & FILE_ATTRIBUTE_READONLY) || _waccess(name, 2) != 0)
            problem = "is read-only; left as it was";
        // In place through a symbolic link: the file it names is replaced.
        const PathText final = FinalPath(handle);
        if (!final.empty()) file.Path = final;
    }
    if (problem) {
        std::fprintf(stderr, "%s: '%s' %s\n", kProgram, shown, problem);
        std::fclose(stream);
        return false;
    }
    file.Stream = stream;
    return true;
}

namespace {

// The new file being written, for the console's control handler, which runs
// on a thread of its own: g_TempSet is set only while that file exists and
// is ours. The file is open with FILE_SHARE_DELETE, so that the handler can
// delete it while it is being written.
wchar_t g_Temp[32768 + 64];
volatile LONG g_TempSet = 0;

// Ctrl+C, Ctrl+Break or the console closed: the new file goes, and the
// program ends as the system's handler ends it on Windows, with
// STATUS_CONTROL_C_EXIT (Wine's ends it with 0, which would read as done).
BOOL WINAPI RemoveTempAndEnd(DWORD) {
    if (InterlockedCompareExchange(&g_TempSet, 0, 0)) DeleteFileW(g_Temp);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void PrepareWriteBack() { SetConsoleCtrlHandler(RemoveTempAndEnd, TRUE); }

bool WriteBack(const InputFile& file, const char* shown, const char* text) {
    const PathText temp = file.Path + L".quorvale-" + std::to_wstring(_getpid());
    const HANDLE out =
        temp.size() < sizeof g_Temp / sizeof g_Temp[0]
            ? CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr)
            : INVALID_HANDLE_VALUE;
    if (out == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr,
                     "%s: cannot write '%s' (cannot create its new file: %s); left as it was\n",
                     kProgram, shown, LastErrorText().c_str());
        return false;
    }
    std::memcpy(g_Temp, temp.c_str(), (temp.size() + 1) * sizeof(wchar_t));
    InterlockedExchange(&g_TempSet, 1);
    const size_t size = std::strlen(text);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const DWORD chunk =
            size - done < (size_t{1} << 30) ? static_cast<DWORD>(size - done) : DWORD{1} << 30;
        DWORD wrote = 0;
        ok = WriteFile(out, text + done, chunk, &wrote, nullptr) && wrote != 0;
        done += wrote;
    }
    if (ok) ok = FlushFileBuffers(out) != 0;
    std::string error = ok ? std::string() : LastErrorText();
    CloseHandle(out);
    // The attributes that a file's text does not change (hidden, system,
    // archive, not indexed) go to the new file.
    const DWORD kept =
        file.State.Mode & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (ok && kept && !SetFileAttributesW(temp.c_str(), kept)) ok = false, error = LastErrorText();
    // The file is replaced only if it is still the one read.
    bool changed = false;
    if (ok) {
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const HANDLE now = CreateFileW(file.Path.c_str(), FILE_READ_ATTRIBUTES, share, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        FileState state;
        changed = now == INVALID_HANDLE_VALUE || !StateOf(now, state) || !state.Same(file.State);
        if (now != INVALID_HANDLE_VALUE) CloseHandle(now);
        if (!changed && !MoveFileExW(temp.c_str(), file.Path.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ok = false, error = LastErrorText();
    }
    if (!ok || changed) {
        SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temp.c_str());
    }
    InterlockedExchange(&g_TempSet, 0);
    if (changed) {
        ReportChanged(shown);
        return false;
    }
    if (ok) return true;
    std::fprintf(stderr, "%s: cannot write '%s': %s; left as it was\n", kProgram, shown,
                 error.c_str());
    return false;
}

#endif
