#include "convert/htgif_lzw.h"

#include <algorithm>
#include <cstring>

#include "convert/htgif.h"

namespace ht {

void ReadGifSubBlocks(TStream& stream, TGifDataSpans& out) {
  out.Spans.clear();
  out.Owned.clear();
  out.Size = 0;
  if (auto* mem = dynamic_cast<TCustomMemoryStream*>(&stream)) {
    // In place: the spans point into the stream's memory.
    const uint8_t* base = static_cast<const uint8_t*>(mem->Memory());
    const int64_t size = mem->GetSize();
    int64_t pos = mem->GetPosition();
    while (pos >= 0 && pos < size) {
      const uint32_t len = base[pos++];
      if (len == 0) break;
      const uint32_t n = uint32_t(std::min<int64_t>(len, size - pos));
      out.Spans.emplace_back(base + pos, n);
      out.Size += n;
      pos += n;
    }
    if (pos >= 0) mem->SetPosition(std::min(pos, size));
    return;
  }
  uint8_t block[255];
  for (;;) {
    uint8_t len = 0;
    if (stream.Read(&len, 1) != 1 || len == 0) break;
    const int64_t got = stream.Read(block, len);
    if (got > 0) out.Owned.insert(out.Owned.end(), block, block + got);
    if (got < len) break;  // the stream ended inside the block
  }
  out.Size = out.Owned.size();
  if (out.Size > 0) out.Spans.emplace_back(out.Owned.data(), uint32_t(out.Size));
}

// ---------------------------------------------------------------------------
// Sub-block writer
// ---------------------------------------------------------------------------

TGIFWriter::~TGIFWriter() {
  try {
    Flush();
  } catch (...) {
    // A destructor never throws; Flush is called explicitly where errors matter.
  }
}

void TGIFWriter::EmitBlock() {
  block_[0] = uint8_t(fill_ - 1);
  stream_.WriteBuffer(block_, int64_t(fill_));
  fill_ = 1;
}

void TGIFWriter::Flush() {
  if (fill_ > 1) EmitBlock();
}

void TGIFWriter::Write(const uint8_t* data, size_t count) {
  while (count > 0) {
    size_t n = std::min(count, size_t(256) - fill_);
    std::memcpy(block_ + fill_, data, n);
    fill_ += n;
    data += n;
    count -= n;
    if (fill_ == 256) EmitBlock();
  }
}

// ---------------------------------------------------------------------------
// Decoder
// ---------------------------------------------------------------------------

namespace {

// The most pixels N codes can yield: the k-th code after a clear stands for
// at most k + 1 pixels, and no string is longer than 4096.
int64_t MaxLzwYield(size_t dataSize, int32_t minCodeSize) {
  int64_t codes = int64_t(dataSize) * 8 / (minCodeSize + 1);
  if (codes <= 4096) return codes * (codes + 1) / 2 + 1;
  return 4096 * 4097 / 2 + (codes - 4096) * 4096 + 1;
}

}  // namespace

int64_t GifLzwDecode(const uint8_t* data, size_t size, int32_t minCodeSize, int64_t pixelCount,
                     std::vector<uint8_t>& out) {
  TGifDataSpans spans;
  if (size > 0) spans.Spans.emplace_back(data, uint32_t(size));
  spans.Size = size;
  return GifLzwDecode(spans, minCodeSize, pixelCount, out);
}

int64_t GifLzwDecode(const TGifDataSpans& data, int32_t minCodeSize, int64_t pixelCount, std::vector<uint8_t>& out) {
  const size_t size = data.Size;
  out.clear();
  if (minCodeSize >= 12) HtRaise<EHtGIFException>(gifmsg::sclearcodetoolarge);
  if (minCodeSize < 1 || pixelCount <= 0 || size == 0) return 0;
  pixelCount = std::min<int64_t>(pixelCount, 0xFFFF0000);  // output positions fit 32 bits

  // The output holds what the data can yield and a string's worth of room,
  // so strings are written without checks.
  int64_t room = std::min(pixelCount, MaxLzwYield(size, minCodeSize)) + 4097;
  out.resize(size_t(room));
  uint8_t* const dst = out.data();

  // Every table entry's string already stands in the output: the string of
  // the code it extends, followed by the first pixel of the next code. An
  // entry keeps where that is, so a code is one copy from earlier output.
  struct Entry {
    uint32_t Pos;
    uint16_t Length;
    uint8_t First;
  };
  Entry table[4096];
  const int32_t clearCode = 1 << minCodeSize;
  const int32_t endCode = clearCode + 1;
  for (int32_t i = 0; i < 4096; ++i) table[i] = Entry{0, uint16_t(i < clearCode ? 1 : 0), uint8_t(i)};

  int32_t codeSize = minCodeSize + 1;
  uint32_t codeMask = (1u << codeSize) - 1;
  int32_t nextFree = clearCode + 2;
  int32_t threshold = 1 << codeSize;
  int32_t oldCode = -1;
  int64_t oldPos = 0;

  size_t span = 0;
  const uint8_t* p = data.Spans[0].first;
  const uint8_t* e = p + data.Spans[0].second;
  uint64_t acc = 0;
  int32_t accBits = 0;
  int64_t pos = 0;

  // Copies Len bytes from earlier output (Src + Len <= Dst); short strings
  // move 16 bytes at once, loaded before stored (the room after the output
  // takes the excess).
  auto copy = [](uint8_t* dst, const uint8_t* src, int32_t len) {
    if (len <= 16) {
      uint64_t a, b;
      std::memcpy(&a, src, 8);
      std::memcpy(&b, src + 8, 8);
      std::memcpy(dst, &a, 8);
      std::memcpy(dst + 8, &b, 8);
    } else {
      std::memcpy(dst, src, size_t(len));
    }
  };

  for (;;) {
    if (accBits < codeSize) {
      if (e - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        acc |= v << accBits;
        p += (63 - accBits) >> 3;
        accBits |= 56;
      } else {
        while (accBits <= 56) {
          if (p == e) {
            if (++span >= data.Spans.size()) break;
            p = data.Spans[span].first;
            e = p + data.Spans[span].second;
            continue;
          }
          acc |= uint64_t(*p++) << accBits;
          accBits += 8;
        }
        if (accBits < codeSize) break;  // the data ends
      }
    }
    const int32_t code = int32_t(acc & codeMask);
    acc >>= codeSize;
    accBits -= codeSize;

    if (code == clearCode) {
      codeSize = minCodeSize + 1;
      codeMask = (1u << codeSize) - 1;
      nextFree = clearCode + 2;
      threshold = 1 << codeSize;
      oldCode = -1;
      continue;
    }
    if (code == endCode) break;
    if (oldCode < 0) {
      // The first code after a clear (or at the start) must be a pixel.
      if (code >= clearCode) break;
      oldPos = pos;
      dst[pos++] = uint8_t(code);
      oldCode = code;
      if (pos >= pixelCount) break;
      continue;
    }

    const Entry& prev = table[oldCode];
    int32_t len;
    if (code < clearCode) {
      len = 1;
      dst[pos] = uint8_t(code);
    } else if (code < nextFree) {
      const Entry& en = table[code];
      len = en.Length;
      copy(dst + pos, dst + en.Pos, len);
    } else if (code == nextFree) {
      // The string of the previous code followed by its own first pixel.
      len = prev.Length + 1;
      copy(dst + pos, dst + oldPos, prev.Length);
      dst[pos + prev.Length] = prev.First;
    } else {
      break;  // a code beyond the table: the data is damaged
    }

    if (nextFree < 4096) {
      table[nextFree] = Entry{uint32_t(oldPos), uint16_t(prev.Length + 1), prev.First};
      ++nextFree;
      if (nextFree >= threshold && codeSize < 12) {
        ++codeSize;
        codeMask = (1u << codeSize) - 1;
        threshold = 1 << codeSize;
      }
    }
    oldCode = code;
    oldPos = pos;
    pos += len;
    if (pos >= pixelCount) break;
  }
  pos = std::min(pos, pixelCount);
  out.resize(size_t(pos));
  return pos;
}

void GifDeinterlace(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  static constexpr int32_t kStart[4] = {0, 4, 2, 1};
  static constexpr int32_t kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int32_t row = kStart[pass]; row < height; row += kStep[pass]) {
      std::memcpy(dst + size_t(row) * size_t(width), src, size_t(width));
      src += width;
    }
  }
}

// ---------------------------------------------------------------------------
// Encoder
// ---------------------------------------------------------------------------

void TLZWEncoder::Output(int32_t code) {
  bucket_ |= uint64_t(code) << bucketBits_;
  bucketBits_ += codeSize_;
  while (bucketBits_ >= 8) {
    writer_->WriteByte(uint8_t(bucket_ & 0xFF));
    bucket_ >>= 8;
    bucketBits_ -= 8;
  }
  if (code == endCode_ && bucketBits_ > 0) {
    writer_->WriteByte(uint8_t(bucket_ & 0xFF));
    bucket_ = 0;
    bucketBits_ = 0;
  }
  if (clearFlag_) {
    codeSize_ = initCodeSize_;
    limit_ = (1 << codeSize_) - 1;
    clearFlag_ = false;
  } else if (nextCode_ > limit_) {
    ++codeSize_;
    limit_ = codeSize_ == 12 ? 4096 : (1 << codeSize_) - 1;
  }
}

void TLZWEncoder::ClearDictionary() {
  dict_.assign(8192, 0);
}

void TLZWEncoder::Clear() {
  clearFlag_ = true;
  Output(clearCode_);
  ClearDictionary();
  nextCode_ = clearCode_ + 2;
}

void TLZWEncoder::Compress(TStream& stream, int32_t bitsPerPixel, int32_t width, int32_t height, const uint8_t* data,
                           int32_t colorCount) {
  bitsPerPixel = std::clamp(bitsPerPixel, 2, 8);
  GifWriteByte(stream, uint8_t(bitsPerPixel));
  initCodeSize_ = bitsPerPixel + 1;
  codeSize_ = initCodeSize_;
  limit_ = (1 << codeSize_) - 1;
  clearCode_ = 1 << bitsPerPixel;
  endCode_ = clearCode_ + 1;
  nextCode_ = clearCode_ + 2;
  bucket_ = 0;
  bucketBits_ = 0;
  clearFlag_ = false;

  TGIFWriter writer(stream);
  writer_ = &writer;
  if (data && width > 0 && height > 0) {
    Clear();
    const int64_t count = int64_t(width) * height;
    auto check = [&](uint8_t c) {
      if (c >= colorCount) HtRaise<EHtGIFException>(gifmsg::sinvalidcolor);
    };
    int32_t prefix = data[0];
    check(data[0]);
    uint32_t* dict = dict_.data();
    for (int64_t i = 1; i < count; ++i) {
      const uint8_t c = data[i];
      check(c);
      const uint32_t key = uint32_t(prefix) << 8 | c;
      const uint32_t tagged = (key + 1) << 12;
      uint32_t slot = (key * 2654435761u) >> 19;  // 13 bits
      for (;;) {
        const uint32_t v = dict[slot];
        if (v == 0) break;
        if ((v & ~0xFFFu) == tagged) break;
        slot = (slot + 1) & 8191;
      }
      if (dict[slot] != 0) {
        prefix = int32_t(dict[slot] & 0xFFF);
        continue;
      }
      Output(prefix);
      prefix = c;
      if (nextCode_ < 4095) {
        dict[slot] = tagged | uint32_t(nextCode_);
        ++nextCode_;
      } else {
        Clear();
        dict = dict_.data();
      }
    }
    Output(prefix);
  }
  Output(endCode_);
  writer.Flush();
  writer_ = nullptr;
  GifWriteByte(stream, 0);
}

}  // namespace ht
