// The GDI canvas against the Qt picture of the conformance scene, and
// recorded documents printed page by page onto a page sink that stands in
// for a printer.
#include <gtest/gtest.h>

#include <string_view>

#include "backends/htcanvasdx_print.h"
#include "backends/htcanvasgdi.h"
#include "tests/backends/conformance_scene.h"
#include "tests/backends/page_sink.h"

namespace ht {
namespace {

// GDI leaves the alpha bytes of what it draws at 0: the paper is opaque.
void MakeOpaque(THtBitmapGP& b) {
  // Only the alpha byte is set; the colour bytes stay as GDI left them.
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) b.Pixels().Row(y)[x] |= 0xFF000000u;
}

TEST(CanvasGDIConformance, SceneMatchesTheQtPicture) {
  test::InitCom();
  int gw = 0, gh = 0;
  std::vector<uint32_t> golden;
  try {
    // LoadPng reports the picture's size through gw and gh. A file that cannot be read throws
    // EOleSysError, which skips the test, while a picture of the wrong size fails it below.
    golden = test::LoadPng(test::WinePath(HT_GOLDEN_DIR "/qtcanvas_scene.png"), gw, gh);
  } catch (const EOleSysError& e) {
    GTEST_SKIP() << "the Qt picture cannot be read here: " << e.what();
  }
  ASSERT_EQ(gw, test::kWidth);
  ASSERT_EQ(gh, test::kHeight);
  THtCanvasGDI canvas;
  std::unique_ptr<THtImage> picture = THtImage::CreateFromBytes(canvas.ClassType().ImageClass(), test::ScenePng());
  ASSERT_TRUE(picture->GetLoaded());
  THtBitmapGP b(test::kWidth, test::kHeight, true);
  THtCanvasScene scene;
  scene.Init({0, 0, test::kWidth, test::kHeight}, b.GetCanvas());
  canvas.BeginDraw(scene);
  test::PaintSceneShapes(canvas, *picture);
  canvas.EndDraw();
  // This comes before both the saved PNG and the comparison, so each of them sees opaque pixels.
  MakeOpaque(b);
  test::SavePng(b, test::WinePath(HT_OUTPUT_DIR "/gdi_scene.png"));
  // The dashed arc is measured and printed but not asserted: its dashes have
  // the lengths of the Qt picture's, but GDI starts their pattern at another
  // point of the arc (about 2 % of the region differs).
  auto open = [](const char* name) { return std::string_view(name) == "dashed arc"; };
  const test::Region regions[] = {{"row 1 shapes and path", {0, 0, 400, 90}},
                                  {"linear gradient", {400, 0, 520, 90}},
                                  {"radial gradient", {0, 92, 120, 190}},
                                  {"picture over stripes", {335, 92, 435, 180}},
                                  {"dashed arc", {435, 92, 520, 180}},
                                  {"small shadow", {0, 200, 150, 310}},
                                  {"large shadow", {150, 200, 402, 440}, test::TCompare::kShading},
                                  {"nested clips", {402, 200, 520, 340}}};
  for (const test::Region& region : regions) {
    SCOPED_TRACE(region.name);
    const int64_t total = int64_t(RectWidth(region.r)) * RectHeight(region.r);
    const int64_t different = test::CountDifferent(b, golden, region);
    std::printf("GDI conformance, %s: %lld of %lld pixels differ\n", region.name, (long long)different,
                (long long)total);
    if (!open(region.name)) {
      // At most one pixel in a hundred may differ, kept in integers: the first region has 400 x 90
      // = 36,000 pixels, so up to 360 may differ.
      EXPECT_LE(different * 100, total) << different << " of " << total << " pixels differ";
    }
  }
}

using test::TPageSink;

// Page I of the document: a coloured band at a place of its own.
void DrawPage(THtCanvas& c, int i) {
  // The shift binds tighter than the OR, so the page index goes into the red byte: i = 2 gives 80,
  // the colour 0xFF500000. An index above 6 would overflow that byte.
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(c.ClassType().BrushClass(), 0xFF000000u | uint32_t(40 * i) << 16);
  c.FillRect(*brush, 10 + 10 * float(i), 20, 30, 40);
  std::unique_ptr<THtPen> pen = c.ClassType().PenClass().Create(0xFF0000FF, 2);
  c.StrokeRect(*pen, 5, 5, 80, 100);
}

TEST(CanvasGDIPrint, RecordedPagesPrintLikeDirectPainting) {
  THtMetaCanvasGDI meta;
  meta.SetPageSize(96, 25.4f, 31.75f);  // 96 x 120 px
  THtCanvasScene scene;
  scene.Init({0, 0, 96, 120}, 0);
  meta.BeginDraw(scene);
  // BeginDraw already provides the first page, so AddPage is called four times for five pages.
  for (int i = 0; i < 5; ++i) {
    if (i > 0) meta.AddPage(2);
    DrawPage(meta, i);
  }
  meta.EndDraw();
  meta.FinishDocument();
  ASSERT_EQ(meta.GetPageCount(), 5);

  TPageSink sink(96, 120);
  THtGDIPrintDialog dialog;
  dialog.Printer = &sink;
  // Execute plays the user at the dialog: Print has filled in MaxPage before calling it, and reads
  // the chosen range and copies after it returns true.
  dialog.Execute = [](THtGDIPrintDialog& d) {
    EXPECT_EQ(d.MaxPage, 5);
    d.PageRange = true;
    d.FromPage = 2;
    d.ToPage = 3;
    d.Copies = 2;
    return true;
  };
  EXPECT_TRUE(meta.Print(&dialog, u""));
  // An empty title is replaced by this one.
  EXPECT_EQ(sink.Title, u"Unnamed");
  EXPECT_EQ(sink.Copies, 1);  // the loop prints the copies
  // Each copy is a document of its own, and two copies of two pages make the four sink pages
  // below.
  EXPECT_EQ(sink.Documents, 2);
  ASSERT_EQ(sink.Pages.size(), 4u);
  for (size_t p = 0; p < sink.Pages.size(); ++p) {
    SCOPED_TRACE(p);
    // Copies arrive collated as pages 2, 3, 2, 3, while DrawPage counts from 0: p = 0 gives i = 1
    // and p = 3 gives i = 2.
    const int i = 1 + int(p % 2);
    THtCanvasGDI direct;
    // The comparison below allows no differing pixel, so the direct picture is painted without
    // GDI+ as well.
    direct.UseGDIPlus = false;
    THtBitmapGP expected(96, 120, true);
    expected.FillRect({0, 0, 96, 120}, 0xFFFFFFFF);
    THtCanvasScene s;
    s.Init({0, 0, 96, 120}, expected.GetCanvas());
    direct.BeginDraw(s);
    DrawPage(direct, i);
    direct.EndDraw();
    // The alpha byte is masked off on both sides because GDI does not maintain it.
    int differ = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 96; ++x)
        differ += (test::PixelAt(*sink.Pages[p], x, y) & 0xFFFFFF) != (test::PixelAt(expected, x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
  }

  // A cancelled dialog prints nothing.
  TPageSink cancelled(96, 120);
  THtGDIPrintDialog no;
  no.Printer = &cancelled;
  no.Execute = [](THtGDIPrintDialog&) { return false; };
  EXPECT_FALSE(meta.Print(&no, u"x"));
  EXPECT_EQ(cancelled.Documents, 0);
  // A range without pages starts no document.
  TPageSink empty(96, 120);
  THtGDIPrintDialog beyond;
  beyond.Printer = &empty;
  // The dialog is confirmed, but pages 7 to 9 lie beyond the five recorded, so Print still returns
  // false.
  beyond.Execute = [](THtGDIPrintDialog& d) {
    d.PageRange = true;
    d.FromPage = 7;
    d.ToPage = 9;
    return true;
  };
  EXPECT_FALSE(meta.Print(&beyond, u"x"));
  EXPECT_EQ(empty.Documents, 0);
}

TEST(CanvasGDIPrint, OrientationChangesBeginNewDocuments) {
  THtMetaCanvasGDI meta;
  meta.SetPageSize(96, 25.4f, 31.75f);
  THtCanvasScene scene;
  scene.Init({0, 0, 96, 120}, 0);
  meta.BeginDraw(scene);
  DrawPage(meta, 0);
  meta.AddPage(1);  // landscape
  DrawPage(meta, 1);
  meta.EndDraw();
  meta.FinishDocument();
  ASSERT_EQ(meta.GetPageCount(), 2);
  ASSERT_TRUE(meta.Pages[1]->Landscape);
  TPageSink sink(96, 120);
  THtGDIPrintDialog dialog;
  // No Execute handler is set here, and Print goes ahead with the whole document.
  dialog.Printer = &sink;
  EXPECT_TRUE(meta.Print(&dialog, u"Doc"));
  // Two pages of one orientation shared a document in the test above; here the change to landscape
  // closes the first and starts another.
  EXPECT_EQ(sink.Documents, 2);
  ASSERT_EQ(sink.Pages.size(), 2u);
  EXPECT_FALSE(sink.Landscape[0]);
  EXPECT_TRUE(sink.Landscape[1]);
  // The 96 x 120 paper is turned, so its height becomes the width.
  EXPECT_EQ(sink.Pages[1]->GetWidth(), 120);
}

// A page recorded for the Direct2D canvas (its pen, image and font classes)
// prints through GDI with its picture and text, as GDI paints them directly.
TEST(CanvasGDIPrint, Direct2DPagesPrintThroughGDI) {
  HT_REQUIRE_DIRECT2D();
  test::InitCom();
  std::vector<uint32_t> px(8 * 8, 0xFF00C000u);
  const std::vector<uint8_t> png = test::EncodeImage(GUID_ContainerFormatPng, 8, 8, px);
  EXPECT_EQ(&HtCanvasDXClass().PrintCanvasClass(), &HtMetaCanvasDXClass());
  // The parameters are base classes, so the same drawing runs on the recorder with Direct2D
  // resources and on the GDI canvas with GDI ones.
  auto paint = [](THtCanvas& c, THtImage& picture, THtFont& font) {
    std::unique_ptr<THtPen> pen = c.ClassType().PenClass().Create(0xFF0000FF, 3);
    c.StrokeRect(*pen, 5, 5, 80, 100);
    c.DrawImage(picture, {20, 20, 36, 36}, 1);
    THtTextStyle style;
    style.Init();
    style.Color = 0xFF000000;
    c.DrawText(u"Hi", {20, 50, 90, 90}, font, style);
  };
  std::unique_ptr<THtCanvas> recorder = HtCanvasDXClass().PrintCanvasClass().Create();
  auto& meta = static_cast<THtMetaCanvasDX&>(*recorder);
  std::unique_ptr<THtImage> dxPicture = THtImage::CreateFromBytes(meta.ClassType().ImageClass(), png);
  ASSERT_TRUE(dxPicture->GetLoaded());
  // The size comes before the style here, whereas GetFont below takes the style first and the size
  // last.
  THtFont dxFont(nullptr, u"Arial", 24, 0);
  meta.SetPageSize(96, 25.4f, 31.75f);
  THtCanvasScene scene;
  scene.Init({0, 0, 96, 120}, 0);
  meta.BeginDraw(scene);
  paint(meta, *dxPicture, dxFont);
  meta.EndDraw();
  meta.FinishDocument();
  TPageSink sink(96, 120);
  THtGDIPrintDialog dialog;
  dialog.Printer = &sink;
  ASSERT_TRUE(meta.Print(&dialog, u"Direct2D"));
  ASSERT_EQ(sink.Pages.size(), 1u);

  THtCanvasGDI direct;
  direct.UseGDIPlus = false;
  // Both settings are made before BeginDraw so that direct painting matches what a printed page
  // gets; the check below demands identical pixels.
  direct.Printer = true;
  std::unique_ptr<THtImage> gdiPicture = THtImage::CreateFromBytes(direct.ClassType().ImageClass(), png);
  THtFont& gdiFont = HtCanvasGDIClass().FontCollection()->GetFont(u"Arial", 0, 24);
  THtBitmapGP expected(96, 120, true);
  expected.FillRect({0, 0, 96, 120}, 0xFFFFFFFF);
  THtCanvasScene s;
  s.Init({0, 0, 96, 120}, expected.GetCanvas());
  direct.BeginDraw(s);
  paint(direct, *gdiPicture, gdiFont);
  direct.EndDraw();
  int differ = 0, text = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 96; ++x) {
      const uint32_t got = test::PixelAt(*sink.Pages[0], x, y) & 0xFFFFFF;
      differ += got != (test::PixelAt(expected, x, y) & 0xFFFFFF);
      // From y = 50 down the only other drawing is the blue outline, and the picture ends at y =
      // 36, so a pure black pixel there belongs to the text.
      text += y >= 50 && got == 0;
    }
  EXPECT_EQ(differ, 0);
  // The picture covers 20 to 36 on both axes, and (28, 28) is its centre.
  EXPECT_EQ(test::PixelAt(*sink.Pages[0], 28, 28) & 0xFFFFFF, 0x00C000u);  // the picture
  EXPECT_GT(text, 20);                                                     // the text
}

}  // namespace
}  // namespace ht
