// Shared helpers of the Direct2D tests: a canvas drawing into a DIB through
// the device-context mode, and pixel reading.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "backends/htcanvasdx.h"
#include "backends/htcanvasgdip_bitmap.h"
#include "backends/htwinerrors.h"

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

namespace ht::test {

// Wine's Direct2D strokes every line solid, whatever its dash style.
inline bool DashesWork() {
  static const bool work = [] {
    THtCanvasDX canvas;
    THtBitmapGP b(64, 8, true);
    PaintInto(canvas, b, [](THtCanvasDX& c) {
      c.Clear(0xFFFFFFFF);
      THtPen& pen = c.GetPen(0xFF000000, 4);
      pen.SetDashStyle(THtDashStyle::kDashDash);  // dashes and gaps of 2 widths
      c.DrawLine(pen, 0, 4, 64, 4);
    });
    return PixelAt(b, 14, 4) == 0xFFFFFFFFu;
  }();
  return work;
}

// The file's bytes (a Unix path is read through Wine's Z: drive).
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  const std::string name = !path.empty() && path[0] == '/' ? "Z:" + path : path;
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace ht::test

namespace ht::test {

// COM for the test thread, initialised once and kept for the whole run:
// the device helper keeps the imaging factory it creates.
inline void InitCom() {
  static const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)hr;
}

// Straight BGRA pixels (row 0 at the top) encoded by the imaging component
// in Container's format (PNG, JPEG, BMP, ...), as Frames equal frames.
inline std::vector<uint8_t> EncodeImage(const GUID& container, int w, int h, std::vector<uint32_t> pixels,
                                        int frames = 1) {
  TComPtr<IWICImagingFactory> wic;
  HtOleCheck(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              wic.PutVoid()));
  TComPtr<IStream> stream;
  HtOleCheck(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  TComPtr<IWICBitmapEncoder> encoder;
  HtOleCheck(wic->CreateEncoder(container, nullptr, encoder.Put()));
  HtOleCheck(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
  TComPtr<IWICBitmap> source;
  HtOleCheck(wic->CreateBitmapFromMemory(UINT(w), UINT(h), GUID_WICPixelFormat32bppBGRA, UINT(w) * 4,
                                         UINT(pixels.size() * 4), reinterpret_cast<BYTE*>(pixels.data()),
                                         source.Put()));
  for (int i = 0; i < frames; ++i) {
    TComPtr<IWICBitmapFrameEncode> frame;
    HtOleCheck(encoder->CreateNewFrame(frame.Put(), nullptr));
    HtOleCheck(frame->Initialize(nullptr));
    HtOleCheck(frame->SetSize(UINT(w), UINT(h)));
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    HtOleCheck(frame->SetPixelFormat(&format));
    // WriteSource converts to whatever the encoder's frame accepts.
    HtOleCheck(frame->WriteSource(source.Get(), nullptr));
    HtOleCheck(frame->Commit());
  }
  HtOleCheck(encoder->Commit());
  STATSTG stat{};
  HtOleCheck(stream->Stat(&stat, STATFLAG_NONAME));
  std::vector<uint8_t> bytes(size_t(stat.cbSize.QuadPart));
  const LARGE_INTEGER zero{};
  HtOleCheck(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
  ULONG read = 0;
  HtOleCheck(stream->Read(bytes.data(), ULONG(bytes.size()), &read));
  return bytes;
}

}  // namespace ht::test
