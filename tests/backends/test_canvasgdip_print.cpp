// The GDI+ canvas against the Qt picture of the conformance scene, and
// recorded documents printed in page order, without hidden pages, onto the
// page sink that stands in for a printer.
#include <gtest/gtest.h>

#include <string_view>

#include "backends/htcanvasgdip.h"
#include "tests/backends/conformance_scene.h"
#include "tests/backends/page_sink.h"

namespace ht {
namespace {

TEST(CanvasGPConformance, SceneMatchesTheQtPicture) {
  test::InitCom();
  int gw = 0, gh = 0;
  std::vector<uint32_t> golden;
  try {
    golden = test::LoadPng(test::WinePath(HT_GOLDEN_DIR "/qtcanvas_scene.png"), gw, gh);
  } catch (const EOleSysError& e) {
    GTEST_SKIP() << "the Qt picture cannot be read here: " << e.what();
  }
  ASSERT_EQ(gw, test::kWidth);
  ASSERT_EQ(gh, test::kHeight);
  THtCanvasGP canvas;
  std::unique_ptr<THtImage> picture = THtImage::CreateFromBytes(canvas.ClassType().ImageClass(), test::ScenePng());
  ASSERT_TRUE(picture->GetLoaded());
  THtBitmapGP b(test::kWidth, test::kHeight, true);
  THtCanvasScene scene;
  scene.Init({0, 0, test::kWidth, test::kHeight}, b.GetCanvas());
  canvas.BeginDraw(scene);
  test::PaintSceneShapes(canvas, *picture);
  canvas.EndDraw();
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) b.Pixels().Row(y)[x] |= 0xFF000000u;
  test::SavePng(b, test::WinePath(HT_OUTPUT_DIR "/gdiplus_scene.png"));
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
    std::printf("GDI+ conformance, %s: %lld of %lld pixels differ\n", region.name, (long long)different,
                (long long)total);
    EXPECT_LE(different * 100, total) << different << " of " << total << " pixels differ";
  }
}

// Page I of a document: a coloured band at a place of its own, in a frame.
void DrawGpPage(THtCanvas& c, int i) {
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(c.ClassType().BrushClass(), 0xFF000000u | uint32_t(40 * i) << 16);
  c.FillRect(*brush, 10 + 10 * float(i), 20, 30, 40);
  std::unique_ptr<THtPen> pen = c.ClassType().PenClass().Create(0xFF0000FF, 2);
  c.StrokeRect(*pen, 5, 5, 80, 100);
}

// The differing pixels between a printed page and page I painted directly.
int DifferFromDirect(const THtBitmapGP& printed, int i) {
  THtCanvasGP direct;
  THtBitmapGP expected(96, 120, true);
  expected.FillRect({0, 0, 96, 120}, 0xFFFFFFFF);
  THtCanvasScene s;
  s.Init({0, 0, 96, 120}, expected.GetCanvas());
  direct.BeginDraw(s);
  DrawGpPage(direct, i);
  direct.EndDraw();
  int differ = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 96; ++x)
      differ += (test::PixelAt(printed, x, y) & 0xFFFFFF) != (test::PixelAt(expected, x, y) & 0xFFFFFF);
  return differ;
}

TEST(CanvasGPPrint, PagesPrintInPageOrderWithoutHiddenPages) {
  std::unique_ptr<THtCanvas> recorder = HtCanvasGPClass().PrintCanvasClass().Create();
  auto& meta = dynamic_cast<THtMetaCanvasGP&>(*recorder);
  meta.SetPageSize(96, 25.4f, 31.75f);  // 96 x 120 px
  THtCanvasScene scene;
  scene.Init({0, 0, 96, 120}, 0);
  meta.BeginDraw(scene);
  for (int i = 0; i < 5; ++i) {
    if (i > 0) meta.AddPage(2);
    DrawGpPage(meta, i);
  }
  meta.EndDraw();
  meta.FinishDocument();
  ASSERT_EQ(meta.GetPageCount(), 5);
  EXPECT_EQ(&meta.Pages[0]->ClassType(), &THtPageGP::ClassRef);
  meta.PageSelection = {4, 3, 2, 1, 0};  // printed back to front
  meta.Pages[2]->Skip = true;           // hidden

  test::TPageSink sink(96, 120);
  THtGDIPrintDialog dialog;
  dialog.Printer = &sink;
  dialog.Execute = [](THtGDIPrintDialog& d) {
    EXPECT_EQ(d.MaxPage, 5);
    d.PageRange = true;
    d.FromPage = 2;  // positions 2 to 4 of the order: pages 3, 2 (hidden) and 1
    d.ToPage = 4;
    return true;
  };
  EXPECT_TRUE(meta.Print(&dialog, u""));
  EXPECT_EQ(sink.Title, u"Unnamed");
  EXPECT_EQ(sink.Documents, 1);
  ASSERT_EQ(sink.Pages.size(), 2u);
  EXPECT_EQ(DifferFromDirect(*sink.Pages[0], 3), 0);
  EXPECT_EQ(DifferFromDirect(*sink.Pages[1], 1), 0);

  // Everything, two copies: four visible pages each time.
  test::TPageSink all(96, 120);
  THtGDIPrintDialog twice;
  twice.Printer = &all;
  twice.Copies = 2;
  EXPECT_TRUE(meta.Print(&twice, u"Doc"));
  EXPECT_EQ(all.Copies, 1);
  EXPECT_EQ(all.Documents, 2);
  ASSERT_EQ(all.Pages.size(), 8u);
  EXPECT_EQ(DifferFromDirect(*all.Pages[0], 4), 0);
  EXPECT_EQ(DifferFromDirect(*all.Pages[7], 0), 0);

  // A cancelled dialog, and a range of hidden pages only, start no document.
  test::TPageSink none(96, 120);
  THtGDIPrintDialog cancel;
  cancel.Printer = &none;
  cancel.Execute = [](THtGDIPrintDialog&) { return false; };
  EXPECT_FALSE(meta.Print(&cancel, u"x"));
  THtGDIPrintDialog hidden;
  hidden.Printer = &none;
  hidden.Execute = [](THtGDIPrintDialog& d) {
    d.PageRange = true;
    d.FromPage = d.ToPage = 3;
    return true;
  };
  EXPECT_FALSE(meta.Print(&hidden, u"x"));
  EXPECT_EQ(none.Documents, 0);
}

TEST(CanvasGPPrint, OrientationChangesAndPagedCanvases) {
  THtMetaCanvasGP meta;
  meta.SetPageSize(96, 25.4f, 31.75f);
  THtCanvasScene scene;
  scene.Init({0, 0, 96, 120}, 0);
  meta.BeginDraw(scene);
  DrawGpPage(meta, 0);
  meta.AddPage(1);  // landscape
  DrawGpPage(meta, 1);
  meta.EndDraw();
  meta.FinishDocument();
  test::TPageSink sink(96, 120);
  THtGDIPrintDialog dialog;
  dialog.Printer = &sink;
  EXPECT_TRUE(meta.Print(&dialog, u"Doc"));
  EXPECT_EQ(sink.Documents, 2);
  ASSERT_EQ(sink.Pages.size(), 2u);
  EXPECT_TRUE(sink.Landscape[1]);

  // A paged GDI+ canvas prints the recorded lists its pages hold, and keeps them.
  THtCanvasGP paged;
  paged.Pages = std::move(meta.Pages);
  test::TPageSink again(96, 120);
  THtGDIPrintDialog d2;
  d2.Printer = &again;
  EXPECT_TRUE(paged.Print(&d2, u"Doc"));
  EXPECT_EQ(again.Pages.size(), 2u);
  EXPECT_EQ(paged.GetPageCount(), 2);
  // Renderings kept by paging code go with FinishDocument.
  auto& page = dynamic_cast<THtPageGP&>(*paged.Pages[0]);
  page.Rendering = std::make_unique<THtBitmapGP>(4, 4, true);
  paged.FinishDocument();
  EXPECT_EQ(page.Rendering, nullptr);
  // Pages without recordings print nothing.
  THtCanvasGP empty;
  EXPECT_FALSE(empty.Print(&d2, u"Doc"));
}

}  // namespace
}  // namespace ht
