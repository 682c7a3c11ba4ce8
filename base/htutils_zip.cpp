#include "base/htutils_zip.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include <zlib.h>

namespace ht {

// ---------------------------------------------------------------------------
// Compression service
// ---------------------------------------------------------------------------

THtBytes IHtZipImplementation::CompressRaw(std::span<const uint8_t>, bool) { return {}; }
THtBytes IHtZipImplementation::DecompressRaw(std::span<const uint8_t>) { return {}; }

namespace {

// zlib counts in 32-bit units: hands a buffer of any size to a stream in
// slices, the next one once the stream has taken the previous one.
class TZlibInput {
 public:
  explicit TZlibInput(std::span<const uint8_t> data) : next_(data.data()), left_(data.size()) {}

  void Feed(z_stream& zs) {
    if (zs.avail_in != 0 || left_ == 0) return;
    uInt n = uInt(std::min<size_t>(left_, UINT_MAX));
    zs.next_in = const_cast<Bytef*>(next_);
    zs.avail_in = n;
    next_ += n;
    left_ -= n;
  }

  // True once every slice has been handed over.
  bool AllFed() const { return left_ == 0; }

 private:
  const uint8_t* next_;
  size_t left_;
};

// A deflate or inflate stream that is ended on every way out of its scope
// (ending a stream whose set-up failed is harmless).
template <int (*EndStream)(z_streamp)>
struct TZlibStream {
  z_stream zs{};
  TZlibStream() = default;
  TZlibStream(const TZlibStream&) = delete;
  TZlibStream& operator=(const TZlibStream&) = delete;
  ~TZlibStream() { EndStream(&zs); }
};

// Deflates Data into a raw deflate stream.
THtBytes DeflateRaw(std::span<const uint8_t> data, bool fast) {
  TZlibStream<deflateEnd> stream;
  z_stream& zs = stream.zs;
  if (deflateInit2(&zs, fast ? 1 : 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    HtRaise<EHtZipException>("Compression failed");
  THtBytes out(deflateBound(&zs, uLong(data.size())));
  zs.next_out = out.data();
  TZlibInput input(data);
  int rc;
  do {
    input.Feed(zs);
    size_t used = size_t(zs.next_out - out.data());
    zs.avail_out = uInt(std::min<size_t>(out.size() - used, UINT_MAX));
    rc = deflate(&zs, input.AllFed() ? Z_FINISH : Z_NO_FLUSH);
  } while (rc == Z_OK || (rc == Z_BUF_ERROR && zs.avail_out > 0));
  if (rc != Z_STREAM_END) HtRaise<EHtZipException>("Compression failed");
  out.resize(size_t(zs.next_out - out.data()));
  return out;
}

// Inflated bytes kept in blocks, so that growing never copies what was
// already written: a stream that runs past the limit is refused holding no
// more than the limit, and a result is assembled once, block by block.
class TInflateOutput {
 public:
  TInflateOutput(size_t firstBlock, size_t maxOutput) : next_(firstBlock), maxOutput_(maxOutput) {}

  // Room for more output; raises EHtZipException when the limit is reached.
  std::span<uint8_t> Room() {
    if (!blocks_.empty() && used_ < blocks_.back().size()) return std::span<uint8_t>(blocks_.back()).subspan(used_);
    if (capacity_ >= maxOutput_)
      HtRaise<EHtZipException>("Decompressed data exceeds the limit of {} bytes", maxOutput_);
    size_t size = std::min(next_, maxOutput_ - capacity_);
    blocks_.emplace_back(size);
    capacity_ += size;
    used_ = 0;
    next_ = std::min(next_ * 2, kMaxBlock);
    return blocks_.back();
  }

  void Commit(size_t n) { used_ += n; }

  THtBytes Take() {
    if (blocks_.empty()) return {};
    if (blocks_.size() == 1) {
      THtBytes out = std::move(blocks_.back());
      out.resize(used_);
      out.shrink_to_fit();
      return out;
    }
    size_t total = capacity_ - blocks_.back().size() + used_;
    THtBytes out;
    out.reserve(total);
    for (THtBytes& block : blocks_) {
      out.insert(out.end(), block.begin(), block.begin() + ptrdiff_t(std::min(block.size(), total - out.size())));
      THtBytes().swap(block);  // handed back at once, so the copy adds little
    }
    return out;
  }

 private:
  // Large outputs grow in blocks of this size.
  static constexpr size_t kMaxBlock = size_t(4) << 20;

  std::vector<THtBytes> blocks_;
  size_t used_ = 0;
  size_t capacity_ = 0;
  size_t next_;
  size_t maxOutput_;
};

// Inflates a zlib (15) or raw (-15) stream, growing the output up to MaxOutput.
// Bytes after the end of the compressed stream are ignored.
THtBytes Inflate(std::span<const uint8_t> data, int windowBits, size_t maxOutput) {
  TZlibStream<inflateEnd> stream;
  z_stream& zs = stream.zs;
  if (inflateInit2(&zs, windowBits) != Z_OK) HtRaise<EHtZipException>("Decompression failed");
  // The first block expects a few times the input; later ones double.
  TInflateOutput out(std::min(maxOutput, std::max<size_t>(data.size() * 4, 4096)), maxOutput);
  TZlibInput input(data);
  for (;;) {
    input.Feed(zs);
    std::span<uint8_t> room = out.Room();
    zs.next_out = room.data();
    zs.avail_out = uInt(std::min<size_t>(room.size(), UINT_MAX));
    uInt before = zs.avail_out;
    int rc = inflate(&zs, Z_NO_FLUSH);
    out.Commit(before - zs.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR) HtRaise<EHtZipException>("Corrupt compressed data");
    if (rc == Z_MEM_ERROR) HtRaise<EOutOfMemory>("Out of memory");
    if (rc == Z_BUF_ERROR || rc == Z_OK) {
      // No progress possible: out of input before the end of the stream.
      if (zs.avail_in == 0 && input.AllFed() && zs.avail_out > 0)
        HtRaise<EHtZipException>("Truncated compressed data");
      continue;
    }
    HtRaise<EHtZipException>("Decompression failed");
  }
  return out.Take();
}

}  // namespace

THtBytes TDefZipImplementation::Compress(std::span<const uint8_t> data, bool fast) {
  THtBytes out(compressBound(uLong(data.size())));
  uLongf length = uLongf(out.size());
  int rc = compress2(out.data(), &length, data.data(), uLong(data.size()), fast ? 1 : 9);
  if (rc == Z_MEM_ERROR) HtRaise<EOutOfMemory>("Out of memory");
  if (rc != Z_OK) HtRaise<EHtZipException>("Compression failed");
  out.resize(length);
  return out;
}

THtBytes TDefZipImplementation::Decompress(std::span<const uint8_t> data) {
  return Inflate(data, 15, maxOutput_);
}

THtBytes TDefZipImplementation::CompressRaw(std::span<const uint8_t> data, bool fast) {
  return DeflateRaw(data, fast);
}

THtBytes TDefZipImplementation::DecompressRaw(std::span<const uint8_t> data) {
  return Inflate(data, -15, maxOutput_);
}

namespace {

struct ZipRegistry {
  std::mutex lock;
  std::shared_ptr<IHtZipImplementation> impl;
};

ZipRegistry& Registry() {
  static ZipRegistry registry;
  return registry;
}

}  // namespace

void THtZIP::RegisterImplementation(std::shared_ptr<IHtZipImplementation> impl) {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.impl = std::move(impl);
}

std::shared_ptr<IHtZipImplementation> THtZIP::Implementation() {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.impl) r.impl = std::make_shared<TDefZipImplementation>();
  return r.impl;
}
}  // namespace ht
