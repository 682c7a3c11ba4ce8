// Shared helpers of the Direct2D tests: a canvas drawing into a DIB through
// the device-context mode, and pixel reading.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "backends/htcanvasdx.h"
#include "backends/htcanvasgdip_bitmap.h"

namespace ht::test {

inline uint32_t PixelAt(const THtBitmapGP& b, int x, int y) { return b.Pixels().Row(y)[x]; }

// One pass of Canvas over the whole bitmap (UpdateRect = bounds unless given).
inline void PaintInto(THtCanvasDX& canvas, THtBitmapGP& bitmap, const std::function<void(THtCanvasDX&)>& draw,
                      const TRect* update = nullptr) {
  THtCanvasScene scene;
  scene.Init({0, 0, bitmap.GetWidth(), bitmap.GetHeight()}, bitmap.GetCanvas());
  if (update) scene.UpdateRect = *update;
  canvas.BeginDraw(scene);
  draw(canvas);
  canvas.EndDraw();
}

// Skips the test when Direct2D cannot be used on this machine.
#define HT_REQUIRE_DIRECT2D()                                                      \
  if (!THtCanvasDX::IsAvailable()) GTEST_SKIP() << "Direct2D is not available here"

}  // namespace ht::test

namespace ht::test {

// Known Wine gaps, found by trying them once: a real Windows run takes the
// checks these stand before.

// Wine's DC render target does not start from the device context's pixels.
inline bool DCTargetKeepsContent() {
  static const bool keeps = [] {
    THtCanvasDX canvas;
    THtBitmapGP b(4, 4, true);
    b.FillRect({0, 0, 4, 4}, 0xFF00FF00);
    PaintInto(canvas, b, [](THtCanvasDX&) {});
    return PixelAt(b, 1, 1) == 0xFF00FF00u;
  }();
  return keeps;
}

// Wine ignores the geometric mask of a layer.
inline bool LayerMasksWork() {
  static const bool work = [] {
    THtCanvasDX canvas;
    THtBitmapGP b(8, 8, true);
    PaintInto(canvas, b, [](THtCanvasDX& c) {
      c.Clear(0xFFFFFFFF);
      THtPathDX triangle(0);
      triangle.MoveTo(0, 0);
      triangle.LineTo(8, 0);
      triangle.LineTo(0, 8);
      triangle.CloseFigure();
      c.SaveState();
      c.ClipPath(triangle);
      std::unique_ptr<THtBrush> black = THtBrush::NewSolid(c.ClassType().BrushClass(), 0xFF000000);
      c.FillRect(*black, 0, 0, 8, 8);
      c.RestoreState();
    });
    return PixelAt(b, 7, 7) == 0xFFFFFFFFu && PixelAt(b, 1, 1) == 0xFF000000u;
  }();
  return work;
}

}  // namespace ht::test
