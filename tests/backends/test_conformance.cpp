// The conformance scene: the test scene of the Qt canvas painted through the
// Direct2D canvas, compared with the Qt canvas's golden picture. This covers
// the scene's rectangles, round rectangles, ellipses, the path of curves and
// arcs, the nested clips and (by the extent of their ink) the text lines;
// the picture of this run is written beside the
// test program (dx_scene.png) to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/htdirect2d.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

using test::PixelAt;

constexpr int kWidth = 520, kHeight = 440;

std::wstring WinePath(const char* path) {
  std::wstring w(path, path + std::char_traits<char>::length(path));
  if (!w.empty() && w[0] == L'/') w = L"Z:" + w;  // a Unix path under Wine
  return w;
}

TComPtr<IWICImagingFactory> Wic() {
  TComPtr<IWICImagingFactory> f;
  HtOleCheck(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              f.PutVoid()));
  return f;
}

// The PNG's pixels as premultiplied BGRA, row 0 at the top.
std::vector<uint32_t> LoadPng(const std::wstring& file, int& w, int& h) {
  TComPtr<IWICImagingFactory> wic = Wic();
  TComPtr<IWICBitmapDecoder> decoder;
  HtOleCheck(wic->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            decoder.Put()));
  TComPtr<IWICBitmapFrameDecode> frame;
  HtOleCheck(decoder->GetFrame(0, frame.Put()));
  TComPtr<IWICFormatConverter> converter;
  HtOleCheck(wic->CreateFormatConverter(converter.Put()));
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

void SavePng(const THtBitmapGP& b, const std::wstring& file) {
  TComPtr<IWICImagingFactory> wic = Wic();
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
  HtOleCheck(frame->Commit());
  HtOleCheck(encoder->Commit());
}

// The scene's 40 x 40 picture (tests/platform/test_scene.h): a red-to-blue
// gradient with a white diagonal, encoded as PNG.
std::vector<uint8_t> ScenePng() {
  std::vector<uint32_t> px(40 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      px[size_t(y) * 40 + x] = std::abs(x - y) < 3 ? 0xFFFFFFFF : 0xFF000000u | uint32_t(255 - x * 6) << 16 | 40u << 8 | uint32_t(60 + y * 4);
  return test::EncodeImage(GUID_ContainerFormatPng, 40, 40, std::move(px));
}

// The scene without its text.
void PaintSceneShapes(THtCanvas& canvas, THtImage& picture) {
  const THtCanvasClass& cls = canvas.ClassType();
  canvas.Clear(0xFFFFFFFF);
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(cls.BrushClass(), 0xFF3A7BD5);
  std::unique_ptr<THtPen> pen = cls.PenClass().Create(0xFF102040, 2);
  canvas.FillRect(*brush, 10, 10, 80, 60);
  canvas.StrokeRect(*pen, 10, 10, 80, 60);
  brush->SetColor(0xFF5CB85C);
  canvas.FillRoundRect(*brush, {110, 10, 190, 70}, 14, 14);
  canvas.StrokeRoundRect(*pen, {110, 10, 190, 70}, 14, 14);
  brush->SetColor(0xC0F0AD4E);
  canvas.FillEllipse(*brush, 175, 10, 110, 60);
  canvas.StrokeEllipse(*pen, 175, 10, 110, 60);

  std::unique_ptr<THtPath> path = cls.PathClass().Create(0);
  path->MoveTo(310, 70);
  path->LineTo(310, 40);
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

  std::unique_ptr<THtBrush> radial = THtBrush::NewRadial(cls.BrushClass(), THtCanvasState(), 0, 0, 60, 140, 45, 125, 50);
  const uint32_t radialColors[] = {0xFFFFFFFF, 0xFF2E8B57};
  const float radialPositions[] = {0, 1};
  radial->SetGradientStops(radialPositions, radialColors);
  canvas.FillEllipse(*radial, 10, 100, 100, 80);

  brush->SetColor(0xFF000000);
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
  canvas.DrawShadow(nullptr, small);
  brush->SetColor(0xFFFFFFFF);
  canvas.FillRoundRect(*brush, small.Rect, 8, 8);
  pen->SetDashStyle(THtPen::kDashSolid);
  pen->SetWidth(1);
  pen->SetColor(0xFF888888);
  canvas.StrokeRoundRect(*pen, small.Rect, 8, 8);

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

struct Region {
  const char* name;
  TRect r;
  TCompare compare = TCompare::kColour;
  bool dashed = false;  // needs dashed strokes
};

TEST(Conformance, SceneMatchesTheQtPicture) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  int gw = 0, gh = 0;
  std::vector<uint32_t> golden;
  try {
    golden = LoadPng(WinePath(HT_GOLDEN_DIR "/qtcanvas_scene.png"), gw, gh);
  } catch (const EOleSysError& e) {
    GTEST_SKIP() << "the Qt picture cannot be read here: " << e.what();
  }
  ASSERT_EQ(gw, kWidth);
  ASSERT_EQ(gh, kHeight);

  THtCanvasDX canvas;
  std::unique_ptr<THtImage> picture = THtImage::CreateFromBytes(canvas.ClassType().ImageClass(), ScenePng());
  ASSERT_TRUE(picture->GetLoaded());
  THtBitmapGP b(kWidth, kHeight, true);
  test::PaintInto(canvas, b, [&](THtCanvasDX& c) { PaintSceneShapes(c, *picture); });
  SavePng(b, WinePath(HT_OUTPUT_DIR "/dx_scene.png"));

  // Edges are antialiased differently by the two renderers (and not at all
  // by Wine's Direct2D): a pixel counts as different only when no pixel of
  // the Qt picture within one pixel of it comes within 40 on every channel.
  // At most 1 % of a region may differ.
  auto alikeColour = [](uint32_t a, uint32_t g) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((g >> shift) & 0xFF)) > 40) return false;
    return true;
  };
  // Shaded: clearly darker than the white paper and the box's own colour.
  auto shaded = [](uint32_t p) { return (p >> 16 & 0xFF) < 0xE8; };
  auto alikeShading = [&](uint32_t a, uint32_t g) { return shaded(a) == shaded(g); };
  const Region regions[] = {{"row 1 shapes and path", {0, 0, 400, 90}},
                            {"linear gradient", {400, 0, 520, 90}},
                            {"radial gradient", {0, 92, 120, 190}},
                            {"picture over stripes", {335, 92, 435, 180}},
                            {"dashed arc", {435, 92, 520, 180}, TCompare::kColour, true},
                            {"small shadow", {0, 200, 150, 310}},
                            {"large shadow", {150, 200, 402, 440}, TCompare::kShading},
                            {"nested clips", {402, 200, 520, 340}}};
  for (const Region& region : regions) {
    SCOPED_TRACE(region.name);
    if (region.dashed && !test::DashesWork()) {
      std::printf("conformance, %s: not compared, Wine's Direct2D strokes dashed lines solid\n", region.name);
      continue;
    }
    const auto alike = [&](uint32_t a, uint32_t g) {
      return region.compare == TCompare::kColour ? alikeColour(a, g) : alikeShading(a, g);
    };
    int64_t different = 0, total = 0;
    for (int y = region.r.Top; y < region.r.Bottom; ++y) {
      for (int x = region.r.Left; x < region.r.Right; ++x) {
        const uint32_t a = PixelAt(b, x, y);
        bool matched = false;
        for (int dy = -1; dy <= 1 && !matched; ++dy)
          for (int dx = -1; dx <= 1 && !matched; ++dx) {
            const int gx = std::clamp(x + dx, 0, kWidth - 1), gy = std::clamp(y + dy, 0, kHeight - 1);
            matched = alike(a, golden[size_t(gy) * kWidth + gx]);
          }
        different += !matched;
        ++total;
      }
    }
    std::printf("conformance, %s: %lld of %lld pixels differ\n", region.name, (long long)different, (long long)total);
    EXPECT_LE(different * 100, total) << different << " of " << total << " pixels differ";
  }
}


// The scene's text lines, compared with the Qt picture by the box of their
// ink: glyphs are rasterised differently, but position, height and length
// must agree (length within a pixel per 100 and two pixels of edge).
TEST(Conformance, SceneTextMatchesTheQtPictureByExtent) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  int gw = 0, gh = 0;
  std::vector<uint32_t> golden;
  try {
    golden = LoadPng(WinePath(HT_GOLDEN_DIR "/qtcanvas_scene.png"), gw, gh);
  } catch (const EOleSysError& e) {
    GTEST_SKIP() << "the Qt picture cannot be read here: " << e.what();
  }
  ASSERT_EQ(gw, kWidth);
  THtCanvasDX canvas;
  std::unique_ptr<THtFontCollection> fonts = canvas.ClassType().CreateFontCollection();
  THtBitmapGP b(kWidth, kHeight, true);
  test::PaintInto(canvas, b, [&](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    THtTextStyle style;
    style.Init();
    style.Color = 0xFF000000;
    c.DrawText(u"Quillmark sans 18px", {125, 100, 330, 124}, fonts->GetFont(u"Liberation Sans", 0, 18), style);
    style.Color = 0xFF8B0000;
    c.DrawText(u"Serif italic, 22px", {125, 128, 330, 156}, fonts->GetFont(u"Liberation Serif", THtFont::fsItalic, 22),
               style);
    style.Color = 0x80000080;
    c.DrawText(u"Bold, half transparent", {125, 162, 330, 182}, fonts->GetFont(u"Liberation Sans", THtFont::fsBold, 14),
               style);
  });
  // The box of the pixels clearly darker than the paper.
  auto ink = [](auto pixel, TRect r) {
    TRect box{r.Right, r.Bottom, r.Left - 1, r.Top - 1};
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if ((pixel(x, y) >> 8 & 0xFF) < 0xB0)
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x), std::max(box.Bottom, y)};
    return box;
  };
  const TRect lines[] = {{122, 98, 335, 126}, {122, 126, 335, 160}, {122, 160, 335, 186}};
  for (const TRect& line : lines) {
    const TRect mine = ink([&](int x, int y) { return PixelAt(b, x, y); }, line);
    const TRect qt = ink([&](int x, int y) { return golden[size_t(y) * kWidth + x]; }, line);
    std::printf("conformance, text at y %d: ink %d..%d x %d..%d (Qt %d..%d x %d..%d)\n", line.Top, mine.Left,
                mine.Right, mine.Top, mine.Bottom, qt.Left, qt.Right, qt.Top, qt.Bottom);
    EXPECT_NEAR(mine.Left, qt.Left, 2);
    EXPECT_NEAR(mine.Right, qt.Right, 2 + (qt.Right - qt.Left) / 100.0);
    EXPECT_NEAR(mine.Top, qt.Top, 2);
    EXPECT_NEAR(mine.Bottom, qt.Bottom, 2);
  }
}

}  // namespace
}  // namespace ht
