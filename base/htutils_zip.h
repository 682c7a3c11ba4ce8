// The pluggable compression service (zlib streams and raw deflate).
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "base/htutils_base.h"
#include "base/htutils_binary.h"

namespace ht {

// ---------------------------------------------------------------------------
// Compression service
// ---------------------------------------------------------------------------

// Corrupt, truncated or oversized compressed data, or a compressor failure.
HT_DECLARE_EXCEPTION(EHtZipException, EHtException)

class IHtZipImplementation {
 public:
  virtual ~IHtZipImplementation() = default;
  // A zlib stream (RFC 1950) of data; fast trades ratio for speed.
  virtual THtBytes Compress(std::span<const uint8_t> data, bool fast) = 0;
  // The bytes of a zlib stream; raises EHtZipException for bad data.
  virtual THtBytes Decompress(std::span<const uint8_t> data) = 0;
  // Raw deflate (RFC 1951, as inside zip archives); empty unless overridden.
  virtual THtBytes CompressRaw(std::span<const uint8_t> data, bool fast);
  virtual THtBytes DecompressRaw(std::span<const uint8_t> data);
};

// The default service over zlib: level 1 when Fast, else level 9.
// Decompression output is bounded by MaxOutput (256 MiB by default): data
// that expands beyond it raises EHtZipException instead of exhausting memory.
class TDefZipImplementation : public IHtZipImplementation {
 public:
  static constexpr size_t DefaultMaxOutput = size_t(256) << 20;

  explicit TDefZipImplementation(size_t maxOutput = DefaultMaxOutput) : maxOutput_(maxOutput) {}

  THtBytes Compress(std::span<const uint8_t> data, bool fast) override;
  THtBytes Decompress(std::span<const uint8_t> data) override;
  THtBytes CompressRaw(std::span<const uint8_t> data, bool fast) override;
  THtBytes DecompressRaw(std::span<const uint8_t> data) override;

  size_t MaxOutput() const { return maxOutput_; }

 private:
  size_t maxOutput_;
};

// The process-wide compression service.
class THtZIP {
 public:
  // Replaces the registered implementation; null restores the default one.
  static void RegisterImplementation(std::shared_ptr<IHtZipImplementation> impl);
  // The registered implementation (a TDefZipImplementation until another is
  // registered); never null.
  static std::shared_ptr<IHtZipImplementation> Implementation();
};

}  // namespace ht
