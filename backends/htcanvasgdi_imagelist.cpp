// The icon of an image-list entry as icon-file bytes, for the GDI and GDI+
// canvas classes.
#include "backends/htcanvasgdi.h"

#include <commctrl.h>

#include <cstring>

namespace ht {

namespace {

template <class T>
void Put(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

// The 32-bit pixels (bottom row first) of Bitmap; empty when they cannot be read.
std::vector<uint32_t> Pixels32(HBITMAP bitmap, int32_t w, int32_t h) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, UINT(h), px.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != h) px.clear();
  return px;
}

}  // namespace

std::vector<uint8_t> HtImageListIconToBytes(const void* imageList, int32_t index) {
  auto list = static_cast<HIMAGELIST>(const_cast<void*>(imageList));
  if (!list || index < 0 || index >= ImageList_GetImageCount(list)) return {};
  // The icon keeps its alpha channel when the list's pictures are 32-bit.
  IMAGEINFO first{};
  BITMAP bm{};
  const bool alpha = ImageList_GetImageInfo(list, 0, &first) && first.hbmImage &&
                     GetObjectW(first.hbmImage, sizeof bm, &bm) && bm.bmBitsPixel == 32;
  HICON icon = ImageList_GetIcon(list, index, ILD_TRANSPARENT);
  if (!icon) return {};
  ICONINFO info{};
  const bool got = GetIconInfo(icon, &info);
  DestroyIcon(icon);
  if (!got) return {};
  BITMAP colour{};
  std::vector<uint32_t> px, mask;
  int32_t w = 0, h = 0;
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof colour, &colour)) {
    w = colour.bmWidth;
    h = colour.bmHeight;
    if (w > 0 && h > 0 && w <= 256 && h <= 256) {
      px = Pixels32(info.hbmColor, w, h);
      if (info.hbmMask) mask = Pixels32(info.hbmMask, w, h);
    }
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (px.empty()) return {};
  // Without an alpha channel of its own, the mask decides what is opaque.
  for (size_t i = 0; i < px.size(); ++i) {
    const bool transparent = !mask.empty() && (mask[i] & 0xFFFFFF) != 0;
    if (!alpha) px[i] = transparent ? 0 : (px[i] | 0xFF000000u);
  }
  // The icon file: header, one entry, a bitmap header of double height, the
  // colour pixels and the 1-bit AND mask (rows padded to 4 bytes).
  const int32_t maskStride = ((w + 31) / 32) * 4;
  const uint32_t imageSize = uint32_t(sizeof(BITMAPINFOHEADER) + px.size() * 4 + size_t(maskStride) * size_t(h));
  std::vector<uint8_t> out;
  Put(out, uint16_t(0));
  Put(out, uint16_t(1));
  Put(out, uint16_t(1));
  Put(out, uint8_t(w == 256 ? 0 : w));
  Put(out, uint8_t(h == 256 ? 0 : h));
  Put(out, uint8_t(0));
  Put(out, uint8_t(0));
  Put(out, uint16_t(1));
  Put(out, uint16_t(32));
  Put(out, imageSize);
  Put(out, uint32_t(6 + 16));
  const BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), w, h * 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  Put(out, header);
  const size_t at = out.size();
  out.resize(at + px.size() * 4);
  std::memcpy(out.data() + at, px.data(), px.size() * 4);
  std::vector<uint8_t> andMask(size_t(maskStride) * size_t(h), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if ((px[size_t(y) * size_t(w) + size_t(x)] >> 24) == 0) andMask[size_t(y) * size_t(maskStride) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  out.insert(out.end(), andMask.begin(), andMask.end());
  return out;
}

}  // namespace ht
