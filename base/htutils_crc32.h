// The CRC-32 checksum, also the string hash of CSS and document code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ht {

// ---------------------------------------------------------------------------
// CRC-32 (reflected polynomial $EDB88320, register starts at $FFFFFFFF,
// no final inversion: the result is the bitwise NOT of the common CRC-32).
// ---------------------------------------------------------------------------

// CRC of the bytes before the terminating NUL; $FFFFFFFF for null or "".
// Used as a string hash by CSS and document code.
uint32_t CalcStrCrc32(const char* s);

// CRC of size bytes at data, continuing from the register crc, so that
// CalcCrc32(b, nb, CalcCrc32(a, na)) is the CRC of a followed by b.
uint32_t CalcCrc32(const void* data, size_t size, uint32_t crc = 0xFFFFFFFFu);

}  // namespace ht
