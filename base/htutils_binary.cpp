/*
 * Fills and compares runs of 32-bit words, tests for a processor feature, and writes into a fixed
 * memory block at the position kept by the stream's base class. Only the stream write carries
 * state from call to call.
 */
#include "base/htutils_binary.h"

#include <algorithm>
#include <cstring>

namespace ht {

// ---------------------------------------------------------------------------
// 32-bit words
// ---------------------------------------------------------------------------

uint32_t FillDWords(uint32_t value, uint32_t* dest, ptrdiff_t count) {
  if (dest && count > 0) std::fill_n(dest, count, value);
  return value;
}

bool AnyDWordDiffers(const uint32_t* p, uint32_t value, ptrdiff_t count) {
  if (!p || count < 1) return false;
  // Blocks of 16 words folded with OR, so the compiler vectorises the test.
  while (count >= 16) {
    uint32_t diff = 0;
    // XOR gives zero only for equal words, and OR keeps any set bit, so one test covers the block.
    // With count 37, two blocks run here and the last 5 words go to the loop below.
    for (int i = 0; i < 16; ++i) diff |= p[i] ^ value;
    if (diff) return true;
    p += 16;
    count -= 16;
  }
  for (ptrdiff_t i = 0; i < count; ++i)
    if (p[i] != value) return true;
  return false;
}

bool CPUSupportsSSE42() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("sse4.2");
#else
  return false;
#endif
}
// ---------------------------------------------------------------------------
// TPointerStream
// ---------------------------------------------------------------------------

int64_t TPointerStream::Write(const void* buffer, int64_t count) {
  if (count < 1 || position_ < 0) return 0;
  // Comparing count with the room left avoids overflow in position_ + count. With size_ 10 and
  // position_ 8, a count of 3 exceeds 2 and raises before any byte is copied.
  if (position_ > size_ || count > size_ - position_) HtRaise<EStreamError>("Memory Stream Error");
  std::memcpy(static_cast<uint8_t*>(memory_) + position_, buffer, size_t(count));
  position_ += count;
  return count;
}

}  // namespace ht
