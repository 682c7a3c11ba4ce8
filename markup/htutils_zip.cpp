/*
 * Compresses and expands byte buffers with zlib, either with the zlib header and checksum or as a
 * bare deflate stream, and hands out the shared object that does it. Callers get that object from
 * THtZIP::Implementation(), which creates a TDefZipImplementation when none is registered. Its two
 * decompress methods run the same Inflate loop, differing only in the window bits, and both stop
 * at maxOutput_. Errors reported by zlib are raised as exceptions.
 */
#include "markup/htutils_zip.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include <zlib.h>

namespace ht {

// ---------------------------------------------------------------------------
// Compression service
// ---------------------------------------------------------------------------

THtBytes IHtZipImplementation::CompressRaw(std::span<const uint8_t>, bool) { return {}; }
// An implementation that overrides neither raw method returns an empty buffer from both, without
// raising.
THtBytes IHtZipImplementation::DecompressRaw(std::span<const uint8_t>) { return {}; }

namespace {

// Deflates Data into a raw deflate stream.
THtBytes DeflateRaw(std::span<const uint8_t> data, bool fast) {
  z_stream zs{};
  if (deflateInit2(&zs, fast ? 1 : 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    HtRaise<EHtZipException>("Compression failed");
  // deflateBound reads the settings made by deflateInit2, so it has to come after it.
  THtBytes out(deflateBound(&zs, uLong(data.size())));
  zs.next_out = out.data();
  const uint8_t* in = data.data();
  size_t left = data.size();
  int rc;
  do {
    // zlib counts in 32-bit units: feed huge inputs in slices.
    if (zs.avail_in == 0 && left > 0) {
      uInt n = uInt(std::min<size_t>(left, UINT_MAX));
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = n;
      in += n;
      left -= n;
    }
    size_t used = size_t(zs.next_out - out.data());
    zs.avail_out = uInt(std::min<size_t>(out.size() - used, UINT_MAX));
    // left is already 0 once the last slice is handed over, so that slice goes in with Z_FINISH.
    // Empty input finishes on the first pass.
    rc = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
  } while (rc == Z_OK || (rc == Z_BUF_ERROR && zs.avail_out > 0));
  size_t produced = size_t(zs.next_out - out.data());
  // Freed before rc is tested, so the raise below leaks no zlib state.
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) HtRaise<EHtZipException>("Compression failed");
  out.resize(produced);
  return out;
}

// Inflates a zlib (15) or raw (-15) stream, growing the output up to MaxOutput.
// Bytes after the end of the compressed stream are ignored.
THtBytes Inflate(std::span<const uint8_t> data, int windowBits, size_t maxOutput) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) HtRaise<EHtZipException>("Decompression failed");
  // Ends the stream on every exit, including raises and a failed resize.
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&zs};

  // Expect a few times the input and grow by doubling; never beyond the cap.
  size_t cap = std::min(maxOutput, std::max<size_t>(data.size() * 4, 4096));
  // With a large limit, 100 input bytes start at 4096, and 10000 start at 40000 and grow to 80000;
  // a limit of 50000 cuts that second step to 50000.
  THtBytes out(cap);
  size_t produced = 0;
  const uint8_t* in = data.data();
  size_t left = data.size();
  for (;;) {
    if (zs.avail_in == 0 && left > 0) {
      uInt n = uInt(std::min<size_t>(left, UINT_MAX));
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = n;
      in += n;
      left -= n;
    }
    if (produced == out.size()) {
      // Data of exactly maxOutput bytes can still pass, because Z_STREAM_END leaves the loop
      // before this test is reached again.
      if (out.size() >= maxOutput)
        HtRaise<EHtZipException>("Decompressed data exceeds the limit of {} bytes", maxOutput);
      out.resize(std::min(maxOutput, std::max<size_t>(out.size() * 2, 4096)));
    }
    // resize may have moved the buffer, so next_out is rebuilt from produced on each pass.
    zs.next_out = out.data() + produced;
    zs.avail_out = uInt(std::min<size_t>(out.size() - produced, UINT_MAX));
    uInt before = zs.avail_out;
    int rc = inflate(&zs, Z_NO_FLUSH);
    produced += before - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR) HtRaise<EHtZipException>("Corrupt compressed data");
    if (rc == Z_MEM_ERROR) HtRaise<EOutOfMemory>("Out of memory");
    if (rc == Z_BUF_ERROR || rc == Z_OK) {
      // No progress possible: out of input before the end of the stream.
      if (zs.avail_in == 0 && left == 0 && zs.avail_out > 0)
        HtRaise<EHtZipException>("Truncated compressed data");
      // A full output window is not truncation: the next pass offers more room.
      continue;
    }
    HtRaise<EHtZipException>("Decompression failed");
  }
  out.resize(produced);
  out.shrink_to_fit();
  return out;
}

}  // namespace

THtBytes TDefZipImplementation::Compress(std::span<const uint8_t> data, bool fast) {
  THtBytes out(compressBound(uLong(data.size())));
  uLongf length = uLongf(out.size());
  // length goes in as the capacity and comes out as the bytes written.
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

// Callers already holding the previous object keep it alive through their shared_ptr. Passing null
// makes the next Implementation() call install the default.
void THtZIP::RegisterImplementation(std::shared_ptr<IHtZipImplementation> impl) {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.impl = std::move(impl);
}

std::shared_ptr<IHtZipImplementation> THtZIP::Implementation() {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Tested and set under the lock, so racing first callers share one object.
  if (!r.impl) r.impl = std::make_shared<TDefZipImplementation>();
  return r.impl;
}
}  // namespace ht
