// Byte streams: the small stream layer the engine's binary services read
// from and write to (Base64, pictures, recorded drawings).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

// Failures of stream operations: short reads and writes, writes past the end
// of a fixed block.
HT_DECLARE_EXCEPTION(EStreamError, EHtException)
HT_DECLARE_EXCEPTION(EReadError, EStreamError)
HT_DECLARE_EXCEPTION(EWriteError, EStreamError)

#define HT_SEEK_ORIGIN(X) X(soBeginning) X(soCurrent) X(soEnd)
HT_DEFINE_ENUM(TSeekOrigin, uint8_t, HT_SEEK_ORIGIN)

// A sequence of bytes with a position (0-based byte offset).
// Read, Write and Seek are abstract: the base raises EAbstractError.
class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Copies up to count bytes from the position into buffer and advances the
  // position; returns the number of bytes read (0 at the end or for count < 1).
  virtual int64_t Read(void* buffer, int64_t count);
  // Writes count bytes at the position and advances it; returns the number
  // of bytes written.
  virtual int64_t Write(const void* buffer, int64_t count);
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin);

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  virtual int64_t GetSize();

  // Read/Write that must transfer all count bytes; raise EReadError
  // ("Stream read error") / EWriteError ("Stream write error") otherwise.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
};

// Reads from a memory block with a position and a size; writing is left to
// descendants. The block belongs to whoever set it.
class TCustomMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  // The position may be moved past the end (reads there return 0); a
  // negative position is kept and makes reads and writes transfer nothing.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return size_; }
  void* Memory() const { return memory_; }

 protected:
  void SetPointer(void* memory, int64_t size) {
    memory_ = memory;
    size_ = size;
  }
  void* memory_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// A growable stream over bytes it owns.
class TMemoryStream : public TCustomMemoryStream {
 public:
  int64_t Write(const void* buffer, int64_t count) override;
  // Resizes the data (new bytes are zero); the position is kept unless it
  // lies past the new end, where it moves to the end.
  void SetSize(int64_t size);
  void Clear() { SetSize(0); }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace ht
