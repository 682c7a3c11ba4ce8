// THtBitmapGP: the off-screen bitmap of the GDI and GDI+ back-ends and the
// base of the Direct2D bitmap. A 32-bit DIB section (premultiplied BGRA,
// bottom row first) selected into a memory device context of its own, so
// GDI, Direct2D's DC render target and direct pixel access all reach the
// same memory without copies.
#pragma once

#include "backends/htwindows.h"

#include <cstdint>

#include "canvas/htcanvas_bitmap32.h"
#include "canvas/htcanvas_images.h"

namespace ht {

class THtCanvas;

class THtBitmapGP : public THtBitmap {
 public:
  static const THtBitmapClass ClassRef;
  const THtBitmapClass& ClassType() const override { return ClassRef; }

  // Option has no effect.
  THtBitmapGP(int32_t width, int32_t height, bool option);
  ~THtBitmapGP() override;

  int32_t GetHeight() const override { return Height; }
  int32_t GetWidth() const override { return Width; }
  // The bitmap's device context (an HDC; 0 for an empty bitmap): a scene
  // with it as Target makes a device-context canvas draw into the bitmap.
  uintptr_t GetCanvas() override { return reinterpret_cast<uintptr_t>(DC); }
  // Rect, clipped to the bitmap, becomes Color premultiplied.
  void FillRect(const TRect& rect, uint32_t color) override;
  // Copies Source of the canvas's target device context (its scene's
  // Target) to (0, 0). A canvas without a target raises EInvalidCast.
  void CopyFromCanvas(THtCanvas& canvas, const TRect& source) override;
  // Blends the bitmap at (X, Y) onto the device context Target.
  void DrawTo(uintptr_t target, int32_t x, int32_t y) override;
  // Blend: AlphaBlend (source-over, per-pixel alpha, constant Alpha) scaled
  // to Dest; otherwise the pixels are copied unscaled, alpha bytes included,
  // to Dest's top-left.
  void DrawToRect(HDC target, const TRectF& dest, bool blend, uint8_t alpha);
  // A new DIB keeping the overlapping old pixels; W x H = 0 leaves no DIB and
  // no device context.
  void SetSize(int32_t width, int32_t height) override;

  // The pixels by image row (row 0 at the top), whatever the memory order.
  THtPixels32 Pixels() const;

  int32_t RowOrder = 1;  // 1: rows bottom-up in memory; negative: top-down
  int32_t Width = 0, Height = 0;
  HBITMAP DIB = nullptr;
  HDC DC = nullptr;
  void* Bits = nullptr;  // premultiplied BGRA, stride Width x 4

 private:
  void Release();
};

}  // namespace ht
