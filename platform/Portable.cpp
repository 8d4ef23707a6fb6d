// Native stand-in for the Win32 platform layer: standard-library equivalents
// of the services in Platform.h, plus the test hooks of TestHooks.h.
#include "platform/Platform.h"
#include "platform/MessageSink.h"
#include "platform/ShiftJis.h"
#include "platform/TestHookState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A heap is a list of its live blocks, so that destroying it frees them all
// (the engine's text blocks are never freed one by one).
struct BlockHeader;
struct PortableHeap {
    BlockHeader* First = nullptr;
};

// Every block starts with this header. Small blocks come from calloc, so
// that the sanitizers see their exact ends; large blocks (outside sanitizer
// builds) are mappings of their own, grown by remapping: the pages move
// without being copied, the added pages come zeroed from the system, and
// huge pages keep the page faults of a text of many megabytes few.
struct alignas(16) BlockHeader {
    PortableHeap* Owner;
    BlockHeader* Prev;
    BlockHeader* Next;
    uint32_t Size;
    size_t MapBytes;   // 0: from calloc; else the mapping's length
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVALE_PORTABLE_NO_MAPPING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORVALE_PORTABLE_NO_MAPPING 1
#endif

#ifdef QUORVALE_PORTABLE_NO_MAPPING
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
constexpr size_t kMapThreshold = size_t{1} << 20;

PortableHeap g_ProcessHeap;

using TestHooks::AllocationFailsNow;

void Link(PortableHeap* heap, BlockHeader* block) {
    block->Owner = heap;
    block->Prev = nullptr;
    block->Next = heap->First;
    if (heap->First) heap->First->Prev = block;
    heap->First = block;
}

void Unlink(BlockHeader* block) {
    if (block->Prev) block->Prev->Next = block->Next;
    else block->Owner->First = block->Next;
    if (block->Next) block->Next->Prev = block->Prev;
}

BlockHeader* HeaderOf(void* block) {
    return static_cast<BlockHeader*>(block) - 1;
}

size_t MappingBytes(uint32_t size) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (sizeof(BlockHeader) + size + page - 1) / page * page;
}

void AdviseHugePages(void* start, size_t bytes) {
#ifdef MADV_HUGEPAGE
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

// A zeroed block of `size` bytes behind its header, or null.
BlockHeader* NewBlock(uint32_t size) {
    BlockHeader* block;
    size_t mapBytes = 0;
    if (kMapLargeBlocks && size >= kMapThreshold) {
        mapBytes = MappingBytes(size);
        void* map = mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
        if (map == MAP_FAILED) return nullptr;
        AdviseHugePages(map, mapBytes);
        block = static_cast<BlockHeader*>(map);
    } else {
        block = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
        if (!block) return nullptr;
    }
    block->Size = size;
    block->MapBytes = mapBytes;
    return block;
}

void DeleteBlock(BlockHeader* block) {
    if (block->MapBytes) munmap(block, block->MapBytes);
    else std::free(block);
}

}  // namespace

HeapHandle PlatformProcessHeap() { return &g_ProcessHeap; }

HeapHandle PlatformCreateHeap() {
    if (AllocationFailsNow()) return nullptr;
    return new (std::nothrow) PortableHeap;
}

void PlatformDestroyHeap(HeapHandle handle) {
    auto* heap = static_cast<PortableHeap*>(handle);
    if (!heap) return;
    while (heap->First) {
        BlockHeader* block = heap->First;
        Unlink(block);
        DeleteBlock(block);
    }
    if (heap != &g_ProcessHeap) delete heap;
}

void* PlatformAlloc(HeapHandle handle, uint32_t size) {
    auto* heap = static_cast<PortableHeap*>(handle);
    if (!heap || AllocationFailsNow()) return nullptr;
    BlockHeader* block = NewBlock(size);
    if (!block) return nullptr;
    Link(heap, block);
    return block + 1;
}

void* PlatformReAlloc(HeapHandle handle, void* old, uint32_t size) {
    auto* heap = static_cast<PortableHeap*>(handle);
    if (!heap || !old || AllocationFailsNow()) return nullptr;
    BlockHeader* header = HeaderOf(old);
    uint32_t oldSize = header->Size;
    if (header->MapBytes) {
        // Bytes behind the old end that an earlier shrink left are zeroed
        // before the mapping grows; the pages it gains are zero already.
        size_t mapBytes = MappingBytes(size);
        size_t oldEnd = sizeof(BlockHeader) + oldSize;
        if (size > oldSize) {
            size_t zeroEnd = header->MapBytes < mapBytes ? header->MapBytes : mapBytes;
            if (zeroEnd > oldEnd)
                std::memset(reinterpret_cast<char*>(header) + oldEnd, 0, zeroEnd - oldEnd);
        }
        if (mapBytes != header->MapBytes) {
            Unlink(header);
            void* map = mremap(header, header->MapBytes, mapBytes, MREMAP_MAYMOVE);
            if (map == MAP_FAILED) {
                Link(heap, header);
                return nullptr;
            }
            header = static_cast<BlockHeader*>(map);
            header->MapBytes = mapBytes;
            AdviseHugePages(map, mapBytes);
            Link(heap, header);
        }
        header->Size = size;
        return header + 1;
    }
    // A fresh block, so that the sanitizers see every use of a stale pointer
    // after a reallocation.
    BlockHeader* block = NewBlock(size);
    if (!block) return nullptr;
    uint32_t kept = oldSize < size ? oldSize : size;
    std::memcpy(block + 1, old, kept);
    Unlink(header);
    std::free(header);
    Link(heap, block);
    return block + 1;
}

void PlatformFree(HeapHandle, void* block) {
    if (!block) return;
    BlockHeader* header = HeaderOf(block);
    Unlink(header);
    DeleteBlock(header);
}

// Without a sink there is no display to show a box on: the box is recorded
// for the tests.
void PlatformMessageBox(WindowHandle owner, const char* text, const char* caption,
                        unsigned style) {
    if (SendToMessageSink(owner, text, caption, style)) return;
    TestHooks::RecordBox(owner, text, caption, style);
}

int PlatformFormat(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, kFormatLimit, format, args);
    va_end(args);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return n < static_cast<int>(kFormatLimit) ? n : static_cast<int>(kFormatLimit) - 1;
}

const char* PlatformCommandLine() {
    const char* line = TestHooks::CommandLineOverride();
    return line ? line : "";
}

uint32_t PlatformExecutablePath(char* out, uint32_t size) {
    if (size == 0) return 0;
    if (const char* path = TestHooks::ExecutablePathOverride())
        return TestHooks::CopyCut(path, out, size);
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    buffer[n > 0 ? n : 0] = '\0';
    return TestHooks::CopyCut(buffer, out, size);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EqualNoCase(const char* a, size_t aLength, const char* b) {
    size_t bLength = std::strlen(b);
    if (aLength != bLength) return false;
    for (size_t i = 0; i < aLength; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Trims blanks (and a CR) from both ends of [begin, end).
void Trim(const char*& begin, const char*& end) {
    while (begin < end && (IsBlank(*begin) || *begin == '\r')) ++begin;
    while (end > begin && (IsBlank(end[-1]) || end[-1] == '\r')) --end;
}

}  // namespace

uint32_t PlatformProfileString(const char* section, const char* key, const char* fallback,
                               char* out, uint32_t size, const char* path) {
    if (size == 0) return 0;
    std::string value = fallback ? fallback : "";
    const std::string* held = TestHooks::FileOverride(path);
    FILE* file = held || !path ? nullptr : std::fopen(path, "rb");
    if (held || file) {
        std::string text;
        if (held) {
            text = *held;
        } else {
            // Bounded, so that a huge file or an endless device costs no more
            // than this; a pipe is read as far as the bound too.
            char chunk[4096];
            size_t n;
            while (text.size() < kLargestProfileFile &&
                   (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                text.append(chunk, n);
            std::fclose(file);
            if (text.size() > kLargestProfileFile) text.resize(kLargestProfileFile);
        }
        // A UTF-8 byte-order mark is no part of the first line, as the
        // profile functions read it.
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        bool inSection = false;
        bool sectionSeen = false;
        size_t pos = 0;
        while (pos < text.size()) {
            // A line ends at CR, LF or CR LF, as the profile functions read it.
            size_t eol = text.find_first_of("\r\n", pos);
            if (eol == std::string::npos) eol = text.size();
            const char* begin = text.data() + pos;
            const char* end = text.data() + eol;
            pos = eol + (text.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
            Trim(begin, end);
            if (begin == end) continue;
            if (*begin == '[') {
                const char* close = static_cast<const char*>(std::memchr(begin, ']', end - begin));
                if (!close) continue;
                const char* nameBegin = begin + 1;
                const char* nameEnd = close;
                Trim(nameBegin, nameEnd);
                // Only the first section of the name counts: the key is not
                // looked for in a later one.
                if (sectionSeen) break;
                inSection = EqualNoCase(nameBegin, nameEnd - nameBegin, section);
                sectionSeen = inSection;
                continue;
            }
            if (!inSection) continue;
            const char* equals = static_cast<const char*>(std::memchr(begin, '=', end - begin));
            if (!equals) continue;
            const char* nameBegin = begin;
            const char* nameEnd = equals;
            Trim(nameBegin, nameEnd);
            if (!EqualNoCase(nameBegin, nameEnd - nameBegin, key)) continue;
            const char* valueBegin = equals + 1;
            const char* valueEnd = end;
            Trim(valueBegin, valueEnd);
            if (valueEnd - valueBegin >= 2 && (*valueBegin == '"' || *valueBegin == '\'') &&
                valueEnd[-1] == *valueBegin) {
                ++valueBegin;
                --valueEnd;
            }
            value.assign(valueBegin, valueEnd);
            break;
        }
    }
    size_t length = value.find('\0');
    if (length == std::string::npos) length = value.size();
    uint32_t n = length < size - 1 ? static_cast<uint32_t>(length) : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

namespace {

// All of `file`, which cannot seek, into a NUL-terminated block of `heap`;
// null when memory runs out (then `noMemory`, when not null, is set), when
// reading fails or when it holds 2 GB or more.
char* ReadStream(HeapHandle heap, FILE* file, uint32_t* size, bool* noMemory) {
    uint32_t capacity = 1u << 16;
    uint32_t used = 0;
    auto* block = static_cast<char*>(PlatformAlloc(heap, capacity + 1));
    if (!block) {
        if (noMemory) *noMemory = true;
        return nullptr;
    }
    for (;;) {
        size_t got = std::fread(block + used, 1, capacity - used, file);
        used += static_cast<uint32_t>(got);
        if (used < capacity) {
            if (std::ferror(file)) break;
            block[used] = '\0';
            if (size) *size = used;
            return block;
        }
        if (capacity >= 0x7FFFFFFFu) break;
        capacity *= 2;
        auto* grown = static_cast<char*>(PlatformReAlloc(heap, block, capacity + 1));
        if (!grown) {
            if (noMemory) *noMemory = true;
            break;
        }
        block = grown;
    }
    PlatformFree(heap, block);
    return nullptr;
}

}  // namespace

char* PlatformReadWholeFile(HeapHandle heap, const char* path, uint32_t* size, bool* noMemory) {
    if (size) *size = 0;
    if (noMemory) *noMemory = false;
    if (const std::string* held = TestHooks::FileOverride(path)) {
        if (held->size() >= 0xFFFFFFFFul) return nullptr;
        const auto length = static_cast<uint32_t>(held->size());
        auto* block = static_cast<char*>(PlatformAlloc(heap, length + 1));
        if (!block) {
            if (noMemory) *noMemory = true;
            return nullptr;
        }
        std::memcpy(block, held->data(), length);
        if (size) *size = length;
        return block;
    }
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0) {
        // A pipe cannot be measured: it is read to its end in growing steps.
        char* block = ReadStream(heap, file, size, noMemory);
        std::fclose(file);
        return block;
    }
    if (static_cast<unsigned long>(length) >= 0xFFFFFFFFul || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    auto* block = static_cast<char*>(PlatformAlloc(heap, static_cast<uint32_t>(length) + 1));
    if (!block) {
        if (noMemory) *noMemory = true;
        std::fclose(file);
        return nullptr;
    }
    size_t got = std::fread(block, 1, static_cast<size_t>(length), file);
    (void)got;  // a short read leaves zeros, as the Win32 layer does
    std::fclose(file);
    if (size) *size = static_cast<uint32_t>(length);
    return block;
}

namespace {

// Folds one character at `p` (of `left` bytes) by FoldLatin: ASCII letters
// to lower case; the full-width digits, Latin letters and space to their
// ASCII lower-case forms. Gives the bytes consumed and the folded code (a
// double-byte character not folded keeps its 16-bit code, above 0xFF).
size_t FoldChar(const unsigned char* p, size_t left, unsigned* code) {
    const unsigned c = p[0];
    if (left >= 2 && IsShiftJisPair(static_cast<unsigned char>(c), p[1])) {
        *code = FoldLatin(c << 8 | p[1]);
        return 2;
    }
    *code = FoldLatin(c);
    return 1;
}

}  // namespace

// The comparison below folds each character to one code: the full-width
// digits and space to ASCII, and every other character that is not printable
// ASCII or a full-width letter to a code of its own outside 0x20-0x7E.
KeywordChar PlatformKeywordChar(const char* p, unsigned* fold) {
    unsigned code;
    FoldChar(reinterpret_cast<const unsigned char*>(p), p[0] != '\0' ? 2 : 1, &code);
    if (code < 0x20 || code > 0x7E) return KeywordChar::Distinct;
    *fold = code;
    return KeywordChar::Plain;
}

// Each folded code in turn: below 0x80 as its byte, 0x80-0xFF as 0x80 and
// its byte, a double-byte code as its two bytes (lead byte 0x81 or more).
// The first byte of a code orders codes of different sizes and the bytes
// order codes of one size, so memcmp compares the codes in turn, and a key
// that another begins sorts first, exactly as the comparison below does.
uint32_t PlatformKeywordSortKey(const char* s, int length, unsigned char* out, uint32_t size) {
    size_t left = length < 0 ? std::strlen(s) : static_cast<size_t>(length);
    auto* p = reinterpret_cast<const unsigned char*>(s);
    uint32_t n = 0;
    while (left > 0) {
        if (size - n < 2) return 0;
        if (p[0] < 0x80) {   // ASCII, most of a keyword file: its fold is its one byte
            out[n++] = static_cast<unsigned char>(FoldLatin(p[0]));
            ++p;
            --left;
            continue;
        }
        unsigned code;
        const size_t used = FoldChar(p, left, &code);
        if (code >= 0x100) out[n++] = static_cast<unsigned char>(code >> 8);
        else if (code >= 0x80) out[n++] = 0x80;
        out[n++] = static_cast<unsigned char>(code);
        p += used;
        left -= used;
    }
    return n;
}

int PlatformCompareKeywordText(const char* a, int aLength, const char* b, int bLength) {
    size_t aLeft = aLength < 0 ? std::strlen(a) : static_cast<size_t>(aLength);
    size_t bLeft = bLength < 0 ? std::strlen(b) : static_cast<size_t>(bLength);
    auto* p = reinterpret_cast<const unsigned char*>(a);
    auto* q = reinterpret_cast<const unsigned char*>(b);
    while (aLeft > 0 && bLeft > 0) {
        unsigned x, y;
        size_t n = FoldChar(p, aLeft, &x);
        size_t m = FoldChar(q, bLeft, &y);
        if (x != y) return x < y ? -1 : 1;
        p += n;
        aLeft -= n;
        q += m;
        bLeft -= m;
    }
    if (aLeft == bLeft) return 0;
    return aLeft == 0 ? -1 : 1;
}
