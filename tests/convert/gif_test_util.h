// Helpers of the GIF tests: GIF bytes built by hand and round trips
// through the image object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "convert/htgif.h"

namespace ht::giftest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& b, std::initializer_list<int> values) {
  for (int v : values) b.push_back(uint8_t(v));
}
inline void Append(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
}

// "GIF89a", a screen of W x H with a global table of 2^(Size+1) grey entries.
inline Bytes Header(int w, int h, int size = 1, const char* sig = "GIF89a") {
  Bytes b;
  Append(b, sig);
  Append(b, {w & 255, w >> 8, h & 255, h >> 8, 0x80 | size << 4 | size, 0, 0});
  for (int i = 0; i < (2 << size); ++i) Append(b, {i * 16, i * 16, i * 16});
  return b;
}

// An image descriptor without a local table.
inline void Descriptor(Bytes& b, int left, int top, int w, int h, int flags = 0) {
  Append(b, {',', left & 255, left >> 8, top & 255, top >> 8, w & 255, w >> 8, h & 255, h >> 8, flags});
}

// Packs codes of the given sizes least significant bit first into
// sub-blocks after MinCodeSize, with the zero-length terminator.
inline void CodeData(Bytes& b, int minCodeSize, std::initializer_list<std::pair<int, int>> codes, bool terminate = true) {
  Bytes data;
  uint32_t acc = 0;
  int bits = 0;
  for (auto [code, size] : codes) {
    acc |= uint32_t(code) << bits;
    bits += size;
    while (bits >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) data.push_back(uint8_t(acc));
  b.push_back(uint8_t(minCodeSize));
  for (size_t at = 0; at < data.size(); at += 255) {
    size_t n = std::min<size_t>(255, data.size() - at);
    b.push_back(uint8_t(n));
    b.insert(b.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + n));
  }
  if (terminate) b.push_back(0);
}

inline Bytes Save(THtGifImage& image) {
  TMemoryStream s;
  image.SaveToStream(s);
  return s.Bytes();
}

inline void Load(THtGifImage& image, const Bytes& bytes) {
  image.LoadFromBytes(bytes.data(), bytes.size());
}

// Frame Index of Image alone on its screen, as RGBA bytes rows top to
// bottom: the frame's colours where it lies (index beyond its table: opaque
// black), all 0 where it is transparent or does not reach.
inline Bytes FrameOnScreen(THtGifImage& image, int32_t index) {
  const int32_t w = image.ScreenWidth(), h = image.ScreenHeight();
  Bytes out(size_t(w) * size_t(h) * 4, 0);
  THtGIFFrame& f = image.Frame(index);
  const TGIFPalette& table = f.ActiveColorMap().Colors;
  const int32_t transparent = f.TransparentIndex();
  for (int32_t y = 0; y < f.Height(); ++y)
    for (int32_t x = 0; x < f.Width(); ++x) {
      const int32_t sx = f.Left() + x, sy = f.Top() + y;
      if (sx >= w || sy >= h) continue;
      const uint8_t c = f.Pixels[size_t(y) * size_t(f.Width()) + size_t(x)];
      if (c == transparent) continue;
      uint8_t* d = out.data() + (size_t(sy) * size_t(w) + size_t(sx)) * 4;
      if (c < table.size()) {
        d[0] = table[c].R;
        d[1] = table[c].G;
        d[2] = table[c].B;
      }
      d[3] = 255;
    }
  return out;
}

}  // namespace ht::giftest
