/*
 * Keeps an off-screen 32-bit DIB section with the memory device context it is selected into, and
 * moves pixels between it and other device contexts. Construction and later resizing both go
 * through SetSize, which completes a new pair before Release drops the old one. DC, DIB and Bits
 * are set and cleared together, so a bitmap of zero area has all three null, and copying and
 * drawing check for that. Pixels turns the memory order given by RowOrder into image rows for
 * direct access.
 */
#include "backends/htcanvasgdip_bitmap.h"

#include <algorithm>

#include "backends/htwinerrors.h"
#include "canvas/htcanvas_contract.h"

namespace ht {

namespace {

// A positive height describes rows stored bottom-up, a negative one top-down; DrawToRect relies on
// this when it passes Height * RowOrder.
BITMAPINFO DibHeader(int32_t width, int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

int32_t Round(float v) { return int32_t(RoundEven(v)); }

}  // namespace

const THtBitmapClass THtBitmapGP::ClassRef{"THtBitmapGP", &THtBitmap::ClassRef,
                                           &HtFactory<THtBitmap, THtBitmapGP, int32_t, int32_t, bool>};

THtBitmapGP::THtBitmapGP(int32_t width, int32_t height, bool option) : THtBitmap(width, height, option) {
  SetSize(width, height);
}

THtBitmapGP::~THtBitmapGP() { Release(); }

void THtBitmapGP::Release() {
  // The device context goes first, because GDI does not delete a bitmap that is still selected
  // into one.
  if (DC) DeleteDC(DC);
  if (DIB) DeleteObject(DIB);
  DC = nullptr;
  DIB = nullptr;
  Bits = nullptr;
}

void THtBitmapGP::SetSize(int32_t width, int32_t height) {
  if (width == Width && height == Height && DIB) return;
  HBITMAP dib = nullptr;
  HDC dc = nullptr;
  void* bits = nullptr;
  // The product is taken in 64 bits, since 70000 x 70000 would overflow 32.
  if (int64_t(width) * height != 0) {
    if (width < 0 || height < 0) HtRaise<ERangeError>("Invalid bitmap size {} x {}", width, height);
    BITMAPINFO info = DibHeader(width, height);
    dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) HtRaiseLastOSError();
    dc = CreateCompatibleDC(nullptr);
    if (!dc) {
      // No member owns the new DIB yet, so it is freed here before the error is raised.
      DeleteObject(dib);
      HtRaiseLastOSError();
    }
    SelectObject(dc, dib);
    if (DIB) {
      const int32_t w = std::min(Width, width);
      if (RowOrder < 0) {
        BitBlt(dc, 0, std::min(height - Height, 0), w, std::max(Height, height), DC, 0, 0, SRCCOPY);
      } else {
        BitBlt(dc, 0, 0, w, std::min(Height, height), DC, 0, 0, SRCCOPY);
      }
    }
    SetGraphicsMode(dc, GM_ADVANCED);
  }
  // Everything that can raise lies above, so a failed resize leaves the old bitmap and its size
  // untouched.
  Release();
  DIB = dib;
  DC = dc;
  Bits = bits;
  Width = width;
  Height = height;
}

THtPixels32 THtBitmapGP::Pixels() const {
  THtPixels32 px;
  if (!Bits) return px;
  const ptrdiff_t stride = ptrdiff_t(Width) * 4;
  px.Width = Width;
  px.Height = Height;
  // Bottom-up memory holds image row 0 last. With Width 10 and Height 4 the stride is 40, so Bits
  // moves on by 120 bytes and the stride becomes -40.
  if (RowOrder > 0) {
    px.Bits = static_cast<uint8_t*>(Bits) + stride * (Height - 1);
    px.Stride = -stride;
  } else {
    px.Bits = static_cast<uint8_t*>(Bits);
    px.Stride = stride;
  }
  return px;
}

void THtBitmapGP::FillRect(const TRect& rect, uint32_t color) { FillPixelRect(Pixels(), color, rect); }

void THtBitmapGP::CopyFromCanvas(THtCanvas& canvas, const TRect& source) {
  HDC from = reinterpret_cast<HDC>(canvas.Scene.Target);
  if (!from) HtRaise<EInvalidCast>("Invalid class typecast");
  if (!DC) return;
  BitBlt(DC, 0, 0, RectWidth(source), RectHeight(source), from, source.Left, source.Top, SRCCOPY);
}

void THtBitmapGP::DrawTo(uintptr_t target, int32_t x, int32_t y) {
  DrawToRect(reinterpret_cast<HDC>(target), MakeRectF(float(x), float(y), float(x + Width), float(y + Height)),
             true, 255);
}

void THtBitmapGP::DrawToRect(HDC target, const TRectF& dest, bool blend, uint8_t alpha) {
  if (!DC) return;
  if (blend) {
    BLENDFUNCTION fn{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    AlphaBlend(target, Round(dest.Left), Round(dest.Top), Round(RectFWidth(dest)), Round(RectFHeight(dest)), DC, 0,
               0, Width, Height, fn);
    return;
  }
  BITMAPINFO info = DibHeader(Width, Height * RowOrder);
  if (SetDIBitsToDevice(target, Round(dest.Left), Round(dest.Top), DWORD(Width), DWORD(Height), 0, 0, 0,
                        UINT(Height), Bits, &info, DIB_RGB_COLORS) == 0)
    HtRaiseLastOSError();
}

}  // namespace ht
