// Reading a file's version resource, and the packed form of its FileVersion.
#include <windows.h>

#include <cstring>

#include "host/HostPaths.h"
#include "host/Win32Helpers.h"

namespace {

using GetFileVersionInfoSizeAFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using GetFileVersionInfoAFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueAFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// The version library, loaded at the first query and kept for the process.
struct VersionFunctions {
    HMODULE Library;
    GetFileVersionInfoSizeAFn GetFileVersionInfoSizeA;
    GetFileVersionInfoAFn GetFileVersionInfoA;
    VerQueryValueAFn VerQueryValueA;

    bool Prepare() {
        if (!Library) {
            Library = LoadLibraryA("Version");
            if (!Library) return false;
            GetFileVersionInfoSizeA =
                LookUpFunction<GetFileVersionInfoSizeAFn>(Library, "GetFileVersionInfoSizeA");
            GetFileVersionInfoA =
                LookUpFunction<GetFileVersionInfoAFn>(Library, "GetFileVersionInfoA");
            VerQueryValueA = LookUpFunction<VerQueryValueAFn>(Library, "VerQueryValueA");
        }
        return GetFileVersionInfoSizeA && GetFileVersionInfoA && VerQueryValueA;
    }
};

VersionFunctions g_Version;

// The first read of a version block goes into this many bytes, without asking
// the library for the size: under Wine each of the two calls parses the whole
// file, and the size query costs as much as the read.
constexpr DWORD kFirstReadSize = 16384;

// True when `block`, read into `size` bytes, holds the whole resource with
// the room the library wants beside it: the block's first 16 bits are the
// resource's own length, and the size the library asks for is at most four
// times that and a 4-byte signature (Wine asks for twice that and the
// signature: a Unicode block and room for its ANSI copies). A cut block fails
// this, since its length field still counts the whole resource.
bool HoldsWholeResource(const char* block, DWORD size) {
    WORD length = 0;
    std::memcpy(&length, block, sizeof length);
    return length > 0 && 4 * DWORD{length} + 4 <= size;
}

constexpr const char* kStandardNames[12] = {
    "Comments",       "CompanyName",     "FileDescription", "FileVersion",
    "InternalName",   "LegalCopyright",  "LegalTrademarks", "OriginalFilename",
    "PrivateBuild",   "ProductName",     "ProductVersion",  "SpecialBuild",
};

// The decimal number at the start of `s` as strtol reads it (blanks, a
// sign, digits), cut to its low 8 bits; no digits give 0.
uint32_t LeadingNumberLowByte(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    uint32_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) value = value * 10 + static_cast<uint32_t>(*s - '0');
    if (negative) value = 0u - value;
    return value & 0xFF;
}

}  // namespace

uint32_t ParseFileVersion(const char* text) {
    const char* part[4] = {text, nullptr, nullptr, nullptr};
    for (int k = 0; k < 3 && part[k] && part[k][0] != '\0'; ++k)
        part[k + 1] = std::strchr(part[k] + 1, '.') ? std::strchr(part[k] + 1, '.') + 1 : nullptr;
    uint32_t packed = 0;
    for (int k = 0; k < 4; ++k) {
        packed <<= 8;
        if (part[k]) packed |= LeadingNumberLowByte(part[k]);
    }
    return packed;
}

VersionInfoReader::VersionInfoReader(const char* path)
    : Heap(PlatformCreateHeap()), Path(nullptr), Block(nullptr), BlockSize(0) {
    if (!Heap) return;
    char own[MAX_PATH];
    if (!path) {
        uint32_t n = PlatformExecutablePath(own, sizeof own);
        // A cut name would be some other file's: read none.
        if (n == 0 || n >= sizeof own - 1) return;
        path = own;
    }
    size_t length = std::strlen(path);
    if (length >= 0x7FFFFFFFu) return;
    Path = static_cast<char*>(PlatformAlloc(Heap, static_cast<uint32_t>(length + 1)));
    if (Path) std::memcpy(Path, path, length + 1);
}

VersionInfoReader::~VersionInfoReader() {
    if (Heap) PlatformDestroyHeap(Heap);
}

char* VersionInfoReader::QueryString(const char* name) {
    if (!name || !Path) return nullptr;
    if (!g_Version.Prepare()) return nullptr;
    if (!Block) {
        // A resource too large for the first read, or a file the first read
        // failed on, is read the long way: its size first, then the block.
        Block = static_cast<char*>(PlatformAlloc(Heap, kFirstReadSize));
        if (Block && g_Version.GetFileVersionInfoA(Path, 0, kFirstReadSize, Block) &&
            HoldsWholeResource(Block, kFirstReadSize)) {
            BlockSize = kFirstReadSize;
        } else {
            if (Block) PlatformFree(Heap, Block);
            Block = nullptr;
            DWORD handle = 0;
            DWORD size = g_Version.GetFileVersionInfoSizeA(Path, &handle);
            if (size == 0) return nullptr;
            Block = static_cast<char*>(PlatformAlloc(Heap, size));
            if (!Block) return nullptr;
            if (!g_Version.GetFileVersionInfoA(Path, 0, size, Block)) {
                PlatformFree(Heap, Block);
                Block = nullptr;
                return nullptr;
            }
            BlockSize = size;
        }
    }

    void* translations = nullptr;
    UINT translationBytes = 0;
    if (!g_Version.VerQueryValueA(Block, "\\VarFileInfo\\Translation", &translations,
                                  &translationBytes) ||
        !translations)
        return nullptr;
    const char* blockEnd = Block + BlockSize;
    auto* table = static_cast<const char*>(translations);
    if (table < Block || table > blockEnd ||
        translationBytes > static_cast<UINT>(blockEnd - table))
        return nullptr;

    size_t nameLength = std::strlen(name);
    // wsprintfA writes at most 1024 bytes.
    if (nameLength + 26 > kFormatLimit) return nullptr;
    auto* key = static_cast<char*>(PlatformAlloc(Heap, static_cast<uint32_t>(nameLength + 26)));
    if (!key) return nullptr;

    char* found = nullptr;
    auto* entries = static_cast<const WORD*>(translations);
    for (UINT i = 0; i < translationBytes / 4 && !found; ++i) {
        wsprintfA(key, "\\StringFileInfo\\%04x%04x\\%s", entries[2 * i], entries[2 * i + 1], name);
        void* value = nullptr;
        UINT valueLength = 0;
        if (!g_Version.VerQueryValueA(Block, key, &value, &valueLength) || !value) continue;
        // The value must lie inside the block that was read from the file.
        const char* begin = static_cast<const char*>(value);
        if (begin < Block || begin > blockEnd ||
            valueLength > static_cast<UINT>(blockEnd - begin))
            continue;
        found = static_cast<char*>(PlatformAlloc(Heap, valueLength + 1));
        if (found) std::memcpy(found, begin, valueLength);
    }
    PlatformFree(Heap, key);
    return found;
}

char* VersionInfoReader::QueryStandardString(int index) {
    if (index < 0 || index >= 12) return nullptr;
    return QueryString(kStandardNames[index]);
}
