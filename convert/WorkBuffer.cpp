#include "convert/WorkBuffer.h"

bool GrowWorkBuffer(HeapHandle heap, char*& text, uint32_t& length) {
    length = 0;
    size_t n = std::strlen(text);
    uint32_t size = 0;
    void* grown = nullptr;
    // A text whose buffer would not fit in 32 bits is refused like a failed
    // reallocation, before anything is touched.
    if (WorkBufferSize(n, &size)) grown = PlatformReAlloc(heap, text, size);
    if (!grown) return false;
    text = static_cast<char*>(grown);
    length = static_cast<uint32_t>(n);
    return true;
}

bool PrepareWorkBuffer(HeapHandle heap, char*& text, uint32_t& length) {
    if (!GrowWorkBuffer(heap, text, length)) return false;
    std::memmove(text + length + 2, text, length + 1);
    std::memset(text, 0, length + 1);
    return true;
}
