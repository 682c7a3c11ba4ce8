// Byte-level services: byte buffers, 32-bit word fill and compare for pixel
// buffers, a processor feature test, and a stream over a caller's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_stream.h"

namespace ht {

// Picture and file contents, zip entry data.
using THtBytes = std::vector<uint8_t>;
using TCardinalArray = std::vector<uint32_t>;

// ---------------------------------------------------------------------------
// 32-bit words
// ---------------------------------------------------------------------------

// Stores value into count consecutive words at dest (nothing for count < 1);
// returns value.
uint32_t FillDWords(uint32_t value, uint32_t* dest, ptrdiff_t count);

// True when one of the count words at p differs from value; false for a null
// p or count < 1. Lets blurs skip uniform rows.
bool AnyDWordDiffers(const uint32_t* p, uint32_t value, ptrdiff_t count);

// True when the processor has SSE4.2 (identification leaf 1, ECX bit 20);
// always false off x86.
bool CPUSupportsSSE42();

// ---------------------------------------------------------------------------
// A stream over a caller's memory block, which it never owns, frees or
// resizes. Writes stay inside the block.
// ---------------------------------------------------------------------------

class TPointerStream : public TCustomMemoryStream {
 public:
  TPointerStream(void* memory, int64_t size) { SetPointer(memory, size); }
  // 0 for count < 1 or a negative position. Raises EStreamError
  // "Memory Stream Error" (leaving the block unchanged) when the bytes would
  // pass the end of the block; otherwise copies them and advances.
  int64_t Write(const void* buffer, int64_t count) override;
};

}  // namespace ht
