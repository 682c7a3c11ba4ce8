/*
 * Supplies size queries and all-or-nothing transfers on top of the virtual Read, Write and Seek,
 * then implements those for memory. Reads copy from memory_ up to size_, while the growable stream
 * keeps its bytes in data_. Each resize of data_ must be followed by SetPointer, or reads would
 * use a stale block and size.
 */
#include "base/htutils_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ht {

int64_t TStream::Read(void*, int64_t) { HtRaiseAbstract(); }
int64_t TStream::Write(const void*, int64_t) { HtRaiseAbstract(); }
int64_t TStream::Seek(int64_t, TSeekOrigin) { HtRaiseAbstract(); }

// Measures by seeking to the end and back, so the position moves during the call.
int64_t TStream::GetSize() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

// Calls Read once without retrying; a short read raises with the position already advanced past
// the bytes obtained.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) HtRaise<EReadError>("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) HtRaise<EWriteError>("Stream write error");
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
  if (count < 1 || position_ < 0 || position_ >= size_) return 0;
  int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, static_cast<const uint8_t*>(memory_) + position_, size_t(n));
  position_ += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? position_
                                                    : size_;
  // Saturate instead of overflowing on absurd offsets.
  if (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)
    position_ = std::numeric_limits<int64_t>::max();
  else if (offset < 0 && base < std::numeric_limits<int64_t>::min() - offset)
    position_ = std::numeric_limits<int64_t>::min();
  else
    position_ = base + offset;
  return position_;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count < 1 || position_ < 0) return 0;
  // Tested by subtraction so that the sum below cannot overflow.
  if (position_ > std::numeric_limits<int64_t>::max() - count)
    HtRaise<EWriteError>("Stream write error");
  int64_t end = position_ + count;
  if (end > size_) {
    if (uint64_t(end) > data_.max_size()) HtRaise<EOutOfMemory>("Out of memory");
    // A position past the end leaves a zeroed gap: size 4, position 10 and count 2 give size 12,
    // with bytes 4 to 9 zero.
    data_.resize(size_t(end));
    SetPointer(data_.data(), end);
  }
  std::memcpy(data_.data() + position_, buffer, size_t(count));
  position_ = end;
  return count;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  if (uint64_t(size) > data_.max_size()) HtRaise<EOutOfMemory>("Out of memory");
  data_.resize(size_t(size));
  SetPointer(data_.data(), size);
  if (position_ > size) position_ = size;
}

}  // namespace ht
