// The work buffer: the text block grown in place so that one pass reads the
// source from its upper part and writes the result from its start, with no
// other allocation. With L the text's length (up to its NUL):
//
//   offsets 0 .. L          zero; the output is written from 0, NUL-terminated after every step
//   offset  L+1             gap byte (never read)
//   offsets L+2 .. 2L+1     the source: the text as it was
//   offset  2L+2            the source's NUL
//   offsets 2L+3 .. 4L+9    spare (never read)
//
// The block is exactly 4L+10 bytes. The output never writes more than twice
// the bytes consumed, so it never reaches an unread source byte and ends, NUL
// included, inside the first 2L+1 bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/Platform.h"

// The size of the grown block for a text of `length` bytes, or false when
// 4*length+10 does not fit in 32 bits.
inline bool WorkBufferSize(uint64_t length, uint32_t* size) {
    if (length > (0xFFFFFFFFull - 10) / 4) return false;
    *size = static_cast<uint32_t>(4 * length + 10);
    return true;
}

// Grows the NUL-terminated text block on `heap` into the work buffer; `text`
// follows the block when it moves and `length` receives L. On failure leaves
// the block as it was and gives false (the caller reports it).
bool PrepareWorkBuffer(HeapHandle heap, char*& text, uint32_t& length);

// The first half of PrepareWorkBuffer: grows the block to 4L+10 bytes (with
// the same failure handling) and leaves the text at its start, followed by
// zeros. For the pass that converts the text where it stands.
bool GrowWorkBuffer(HeapHandle heap, char*& text, uint32_t& length);

// Copies `n` bytes from `from` down to `to` (to <= from), correct when the
// two ranges overlap. Short runs (words, blanks) go byte by byte, forward,
// which is an overlapping move for a copy towards lower offsets.
inline void MoveBytes(char* to, const char* from, uint32_t n) {
    if (n <= 16) {
        for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
        return;
    }
    std::memmove(to, from, n);
}
