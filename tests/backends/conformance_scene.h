// The conformance scene shared by the back-end tests: the shapes of the Qt
// canvas's test scene (tests/platform/test_scene.h), its picture, and PNG
// reading and writing through the imaging component.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/htcanvasgdip_bitmap.h"
#include "tests/backends/dx_test_util.h"

namespace ht::test {

// Paints a fixed scene of shapes through the abstract canvas and counts, region by region, the
// pixels that disagree with a reference picture. PaintSceneShapes takes the picture it draws as an
// image, whose PNG bytes ScenePng produces; LoadPng turns a reference file into the pixel array
// that CountDifferent reads beside the painted bitmap, and SavePng writes such a bitmap out. The
// two sizes here bound the scene and also serve as the row stride of the reference, so a reference
// of another size would be indexed wrongly. COM must be running on the thread before any PNG
// helper is called, which InitCom takes care of.
constexpr int kWidth = 520, kHeight = 440;

// Widens byte by byte without decoding, so only ASCII paths come through intact. "/tmp/a.png"
// becomes "Z:/tmp/a.png"; an empty path or one with a drive letter stays as it is.
inline std::wstring WinePath(const char* path) {
  std::wstring w(path, path + std::char_traits<char>::length(path));
  if (!w.empty() && w[0] == L'/') w = L"Z:" + w;  // a Unix path under Wine
  return w;
}

inline TComPtr<IWICImagingFactory> Wic() {
  TComPtr<IWICImagingFactory> f;
  HtOleCheck(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              f.PutVoid()));
  return f;
}

// The PNG's pixels as premultiplied BGRA, row 0 at the top.
inline std::vector<uint32_t> LoadPng(const std::wstring& file, int& w, int& h) {
  TComPtr<IWICImagingFactory> wic = Wic();
  TComPtr<IWICBitmapDecoder> decoder;
  HtOleCheck(wic->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            decoder.Put()));
  TComPtr<IWICBitmapFrameDecode> frame;
  HtOleCheck(decoder->GetFrame(0, frame.Put()));
  TComPtr<IWICFormatConverter> converter;
  HtOleCheck(wic->CreateFormatConverter(converter.Put()));
  // Converting here frees callers from the file's own pixel format: palette, grey or 24-bit files
  // all arrive as 32-bit pixels.
  HtOleCheck(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom));
  UINT uw = 0, uh = 0;
  HtOleCheck(converter->GetSize(&uw, &uh));
  w = int(uw);
  h = int(uh);
  std::vector<uint32_t> px(size_t(uw) * uh);
  HtOleCheck(converter->CopyPixels(nullptr, uw * 4, UINT(px.size() * 4), reinterpret_cast<BYTE*>(px.data())));
  return px;
}

inline void SavePng(const THtBitmapGP& b, const std::wstring& file) {
  TComPtr<IWICImagingFactory> wic = Wic();
  // Gathers the pixels into tightly packed rows, top row first, because WritePixels below is given
  // a stride of exactly width * 4 bytes.
  std::vector<uint32_t> rows(size_t(b.GetWidth()) * b.GetHeight());
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) rows[size_t(y) * b.GetWidth() + x] = PixelAt(b, x, y);
  TComPtr<IWICStream> stream;
  HtOleCheck(wic->CreateStream(stream.Put()));
  HtOleCheck(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE));
  TComPtr<IWICBitmapEncoder> encoder;
  HtOleCheck(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put()));
  HtOleCheck(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
  TComPtr<IWICBitmapFrameEncode> frame;
  HtOleCheck(encoder->CreateNewFrame(frame.Put(), nullptr));
  HtOleCheck(frame->Initialize(nullptr));
  HtOleCheck(frame->SetSize(UINT(b.GetWidth()), UINT(b.GetHeight())));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  HtOleCheck(frame->SetPixelFormat(&format));
  HtOleCheck(frame->WritePixels(UINT(b.GetHeight()), UINT(b.GetWidth()) * 4, UINT(rows.size() * 4),
                                reinterpret_cast<BYTE*>(rows.data())));
  // The frame has to be committed before its encoder; without both commits the PNG is left
  // incomplete.
  HtOleCheck(frame->Commit());
  HtOleCheck(encoder->Commit());
}

// The scene's 40 x 40 picture (tests/platform/test_scene.h): a red-to-blue
// gradient with a white diagonal, encoded as PNG.
inline std::vector<uint8_t> ScenePng() {
  // Both ramps stay within a byte, so no channel spills into its neighbour: red runs from 255 down
  // to 255 - 39 * 6 = 21, blue from 60 up to 60 + 39 * 4 = 216. The pixel at x = 10, y = 0 is
  // 0xFFC3283C.
  std::vector<uint32_t> px(40 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      px[size_t(y) * 40 + x] = std::abs(x - y) < 3 ? 0xFFFFFFFF : 0xFF000000u | uint32_t(255 - x * 6) << 16 | 40u << 8 | uint32_t(60 + y * 4);
  return test::EncodeImage(GUID_ContainerFormatPng, 40, 40, std::move(px));
}

// The scene without its text.
inline void PaintSceneShapes(THtCanvas& canvas, THtImage& picture) {
  // Brushes, pens and paths are made through the canvas's own classes, so the same scene runs on
  // any back end. One brush and one pen are recoloured as the scene proceeds, so moving a step
  // also changes the colours and widths that later steps inherit.
  const THtCanvasClass& cls = canvas.ClassType();
  canvas.Clear(0xFFFFFFFF);
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(cls.BrushClass(), 0xFF3A7BD5);
  std::unique_ptr<THtPen> pen = cls.PenClass().Create(0xFF102040, 2);
  canvas.FillRect(*brush, 10, 10, 80, 60);
  canvas.StrokeRect(*pen, 10, 10, 80, 60);
  brush->SetColor(0xFF5CB85C);
  canvas.FillRoundRect(*brush, {110, 10, 190, 70}, 14, 14);
  canvas.StrokeRoundRect(*pen, {110, 10, 190, 70}, 14, 14);
  // Partly transparent, and the ellipse starts at x = 175 while the green box ends at 190, so the
  // overlap shows blending.
  brush->SetColor(0xC0F0AD4E);
  canvas.FillEllipse(*brush, 175, 10, 110, 60);
  canvas.StrokeEllipse(*pen, 175, 10, 110, 60);

  std::unique_ptr<THtPath> path = cls.PathClass().Create(0);
  path->MoveTo(310, 70);
  path->LineTo(310, 40);
  // Two control points and the end point: the curve runs from the current point (310, 40) to (360,
  // 40).
  const TPointF curve[] = {{320, 5}, {350, 5}, {360, 40}};
  path->AddBeziers(curve);
  path->AddArc(350, 30, 40, 40, 180, -180, 1);
  path->CloseFigure();
  brush->SetColor(0xFFD9534F);
  canvas.FillPath(*brush, *path);
  pen->SetColor(0xFF000000);
  pen->SetWidth(1);
  canvas.StrokePath(*pen, *path);

  std::unique_ptr<THtBrush> linear = THtBrush::NewLinear(cls.BrushClass(), {410, 10, 510, 70}, 90, {410, 10, 510, 70});
  const float positions[] = {0, 0.5f, 1};
  const uint32_t colors[] = {0xFFFF0000, 0xFFFFFF00, 0xFF0000FF};
  linear->SetGradientStops(positions, colors);
  canvas.FillRect(*linear, 410, 10, 100, 60);

  // (60, 140) is the centre of the ellipse filled below: 10 + 100 / 2 and 100 + 80 / 2.
  std::unique_ptr<THtBrush> radial = THtBrush::NewRadial(cls.BrushClass(), THtCanvasState(), 0, 0, 60, 140, 45, 125, 50);
  const uint32_t radialColors[] = {0xFFFFFFFF, 0xFF2E8B57};
  const float radialPositions[] = {0, 1};
  radial->SetGradientStops(radialPositions, radialColors);
  canvas.FillEllipse(*radial, 10, 100, 100, 80);

  brush->SetColor(0xFF000000);
  // Black bars at y = 100, 116, 132, 148 and 164 lie under the half-opaque picture, which is
  // stretched from 40 to 70 pixels a side; they show through only if the opacity is applied.
  for (int i = 0; i < 5; ++i) canvas.FillRect(*brush, 340, 100 + float(i) * 16, 90, 8);
  canvas.DrawImage(picture, {350, 100, 420, 170}, 0.5f);
  pen->SetColor(0xFF6A0DAD);
  pen->SetWidth(3);
  pen->SetDashStyle(THtPen::kDashDash);
  canvas.DrawArc(*pen, 440, 100, 70, 70, 0, 270);

  THtShadowParams small;
  small.Rect = {20, 220, 120, 280};
  small.Radius = 8;
  small.Kind = 1;
  small.OffsetX = 6;
  small.OffsetY = 6;
  small.Blur = 6;
  small.Color = 0xFF000000;
  small.Alpha = 160;
  // The shadow comes before its box, which then covers the part beneath it.
  canvas.DrawShadow(nullptr, small);
  brush->SetColor(0xFFFFFFFF);
  canvas.FillRoundRect(*brush, small.Rect, 8, 8);
  // The pen still carries the dashes and width 3 of the arc above.
  pen->SetDashStyle(THtPen::kDashSolid);
  pen->SetWidth(1);
  pen->SetColor(0xFF888888);
  canvas.StrokeRoundRect(*pen, small.Rect, 8, 8);

  // The copy keeps Kind and Alpha from the small shadow; the background colour equals the fill of
  // the box drawn over it.
  THtShadowParams large = small;
  large.Rect = {170, 220, 390, 420};
  large.Radius = 16;
  large.OffsetX = 8;
  large.OffsetY = 10;
  large.Blur = 10;
  large.Color = 0xFF203080;
  large.BackgroundColor = 0xFFF4F4FF;
  large.OpaqueBackground = true;
  canvas.DrawShadow(nullptr, large);
  brush->SetColor(0xFFF4F4FF);
  canvas.FillRoundRect(*brush, large.Rect, 16, 16);

  canvas.SaveState();
  canvas.IntersectClipRect({410, 220, 500, 330});
  brush->SetColor(0xFFEEEEEE);
  canvas.FillRect(*brush, 400, 200, 200, 200);
  // The inner clip intersects the outer one, leaving {440, 250, 500, 330} for the red ellipse.
  // After the first restore the outer clip holds again, so the blue ellipse shows only from x =
  // 410 to 460 and y = 300 to 330.
  canvas.SaveState();
  canvas.IntersectClipRect({440, 250, 560, 420});
  brush->SetColor(0xFFCC0000);
  canvas.FillEllipse(*brush, 400, 200, 200, 200);
  canvas.RestoreState();
  brush->SetColor(0x800000FF);
  canvas.FillEllipse(*brush, 380, 300, 80, 80);
  canvas.RestoreState();
}

// How a region is compared: colour by colour, or only where a shadow
// shades the paper. The Qt canvas's large shadows ignore the shadow's
// strength (the scene asks for 160 of 255, the Qt picture shows 255), which
// this canvas honours; their extent must still agree.
enum class TCompare { kColour, kShading };

// Right and Bottom are exclusive. The rectangle must lie inside the painted bitmap, since only the
// reference's coordinates are clamped.
struct Region {
  const char* name;
  TRect r;
  TCompare compare = TCompare::kColour;
  bool dashed = false;  // needs dashed strokes
};


// Pixels of Region in B that no pixel of the Qt picture within one pixel
// matches (each channel within 40, or the same shading).
inline int64_t CountDifferent(const THtBitmapGP& b, const std::vector<uint32_t>& golden, const Region& region) {
  // Alpha counts as a channel too; a difference of 40 still passes, 41 does not.
  auto alikeColour = [](uint32_t a, uint32_t g) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((g >> shift) & 0xFF)) > 40) return false;
    return true;
  };
  // Judges by red alone: white paper (0xFF) and the large box's fill (0xF4) are unshaded, while
  // the large shadow's colour, with red 0x20, pulls the paper below the limit.
  auto shaded = [](uint32_t p) { return (p >> 16 & 0xFF) < 0xE8; };
  int64_t different = 0;
  for (int y = region.r.Top; y < region.r.Bottom; ++y)
    for (int x = region.r.Left; x < region.r.Right; ++x) {
      const uint32_t a = PixelAt(b, x, y);
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          // Clamping repeats the border pixels, so at x = 0 the left neighbour is column 0 itself.
          const uint32_t g = golden[size_t(std::clamp(y + dy, 0, kHeight - 1)) * kWidth + size_t(std::clamp(x + dx, 0, kWidth - 1))];
          matched = region.compare == TCompare::kColour ? alikeColour(a, g) : shaded(a) == shaded(g);
        }
      different += !matched;
    }
  return different;
}

}  // namespace ht::test
