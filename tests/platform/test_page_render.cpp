// Whole pages through the pipeline on the Qt canvas: the benchmark page and
// the html5lib documents render at 1,280 px; a recorded page replays to the
// same picture; the view's scroll moves the page but not fixed boxes; a
// transparent document leaves the target's pixels alone.
#include <gtest/gtest.h>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/document/html5lib_corpus.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

using test::ReadFile;

// Pixels that are not white.
int InkPixels(const QImage& Image) {
  int ink = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) ink += (Image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return ink;
}

class PageRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_F(PageRender, BenchmarkPageAtSeveralScrollPositions) {
  std::unique_ptr<THtDocument> doc = test::LoadPage(ReadFile(HT_BENCH_DATA_DIR "/page.html"));
  const QImage top = test::PaintPage(*doc, 1280, 800);
  top.save(HT_OUTPUT_DIR "/page_1280.png");
  EXPECT_EQ(doc->ViewportWidth, 1280);
  EXPECT_GT(doc->ExtentHeight, 800);
  EXPECT_GT(InkPixels(top), 1280 * 800 / 50);
  for (float scroll : {float(doc->ExtentHeight) / 3, float(doc->ExtentHeight) - 800}) {
    const QImage view = test::PaintPage(*doc, 1280, 800, scroll);
    EXPECT_GT(InkPixels(view), 1280 * 800 / 100) << scroll;
  }
  // The whole page in one picture, to look at.
  const int height = std::min(doc->ExtentHeight, 16000);
  doc->NeedRelayout = true;
  test::PaintPage(*doc, 1280, height).save(HT_OUTPUT_DIR "/page_1280_full.png");
}

TEST_F(PageRender, Html5libDocumentsRender) {
  QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
  const int documents =
      test::ForEachHtml5libDocument(HT_TEST_DATA_DIR "/html5lib", [&](const std::string& Text, const std::string& Where) {
        SCOPED_TRACE(Where);
        std::unique_ptr<THtDocument> doc = test::LoadPage(Text);
        doc->Paint(test::TargetOf(target), {0, 0, 1280, 800}, 0, 0, 0, {0, 0, 1280, 800});
      });
  EXPECT_GT(documents, 1000);
}

TEST_F(PageRender, RecordedPageReplaysAlike) {
  const std::string page = ReadFile(HT_BENCH_DATA_DIR "/page.html");
  for (float scroll : {0.0f, 1500.0f}) {
    const QImage direct = test::RenderPage(page, 1280, 800, scroll);
    const QImage replayed = test::RenderPage(page, 1280, 800, scroll, true);
    test::ExpectSamePicture(replayed, direct, "page_replayed_" + std::to_string(int(scroll)) + ".png");
  }
}

TEST_F(PageRender, ScrollMovesThePageButNotFixedBoxes) {
  const std::string html =
      "<body style='margin:0'><div style='height:100px;background:#f00'></div>"
      "<div style='height:100px;background:#00f'></div>"
      "<div style='position:fixed;left:150px;top:10px;width:20px;height:20px;background:#0a0'></div>"
      "<div style='height:400px'></div></body>";
  std::unique_ptr<THtDocument> doc = test::LoadPage(html);
  const QImage at0 = test::PaintPage(*doc, 200, 150);
  const QImage at60 = test::PaintPage(*doc, 200, 150, 60);
  EXPECT_EQ(at0.pixel(5, 30), 0xFFFF0000u);
  EXPECT_EQ(at0.pixel(5, 110), 0xFF0000FFu);
  EXPECT_EQ(at60.pixel(5, 30), 0xFFFF0000u);
  EXPECT_EQ(at60.pixel(5, 50), 0xFF0000FFu);  // the blue box's top row 100 is now at 40
  EXPECT_EQ(at60.pixel(5, 38), 0xFFFF0000u);
  for (const QImage* view : {&at0, &at60}) EXPECT_EQ(view->pixel(160, 20), 0xFF00AA00u);
  // A fixed box placed from the viewport's bottom, laid out while the view
  // is scrolled, with content of its own: neither it nor its content moves.
  std::unique_ptr<THtDocument> bottom = test::LoadPage(
      "<body style='margin:0'><div style='height:600px'></div>"
      "<div style='position:fixed;left:20px;bottom:10px;width:60px;height:30px;background:#0a0'>"
      "<div style='height:20px;margin:5px;background:#00f'></div></div></body>");
  for (float scroll : {60.0f, 0.0f, 100.0f}) {
    SCOPED_TRACE(scroll);
    const QImage view = test::PaintPage(*bottom, 200, 150, scroll);
    EXPECT_EQ(view.pixel(22, 112), 0xFF00AA00u);
    EXPECT_EQ(view.pixel(30, 120), 0xFF0000FFu);
    EXPECT_EQ(view.pixel(30, 105), 0xFFFFFFFFu);
    EXPECT_EQ(view.pixel(30, 145), 0xFFFFFFFFu);
  }
}

TEST_F(PageRender, UnblurredShadowsHaveSharpEdges) {
  // Small boxes draw their shadow whole, large ones in pieces around the
  // box; the shadow shows only outside the box, whether or not the box has
  // a background. The shadow colour may be one step off.
  const auto red = [](QRgb c) { return qRed(c) > 0xF0 && qGreen(c) < 0x10 && qBlue(c) < 0x10; };
  for (int size : {100, 300}) {
    for (const char* background : {"#fff", "none"}) {
      SCOPED_TRACE(std::to_string(size) + background);
      const std::string side = std::to_string(size) + "px";
      const QImage view =
          test::RenderPage("<body style='margin:0'><div style='width:" + side + ";height:" + side + ";background:" +
                               background + ";box-shadow:10px 10px red'></div></body>",
                           400, 400);
      const int end = size + 10;
      for (const auto& [x, y] : {std::pair{size + 5, size / 2}, {size / 2, size + 5}, {end - 1, end - 1},
                                 {size + 1, 10}, {size + 8, 11}, {10, size + 1}, {11, size + 8}})
        EXPECT_TRUE(red(view.pixel(x, y))) << x << "," << y;
      for (const auto& [x, y] : {std::pair{size + 5, 5}, {5, size + 5}, {end, end - 1}, {end - 1, end},
                                 {size / 2, size / 2}, {size - 2, size - 2}})
        EXPECT_EQ(view.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
  }
}

// A run with a glyph no face of its list has (drawn from a face Qt falls
// back to, with a taller ascent) keeps its baseline: its words sit where
// the same words without that glyph sit, inside their line box.
TEST_F(PageRender, FallbackGlyphsKeepTheRunOnItsLine) {
  const auto page = [](const std::string& Text) {
    return test::RenderPage("<body style='margin:0;font:16px/20px Liberation Serif'><p style='margin:0'>" + Text +
                                "</p><p style='margin:0'>second line</p></body>",
                            300, 60);
  };
  const auto inkRows = [](const QImage& Image, int FromX, int ToX, int FromY, int ToY) {
    std::pair<int, int> rows{-1, -1};
    for (int y = FromY; y < ToY; ++y)
      for (int x = FromX; x < ToX; ++x)
        if ((Image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          if (rows.first < 0) rows.first = y;
          rows.second = y;
        }
    return rows;
  };
  const QImage plain = page("Words here"), mixed = page("Words \u306e\u30c6 here"),
               bold = page("<b>Words \u306e</b> here");
  const std::pair<int, int> words = inkRows(plain, 0, 40, 0, 20);
  ASSERT_GE(words.first, 0);
  for (const QImage* image : {&mixed, &bold}) {
    EXPECT_EQ(inkRows(*image, 0, 40, 0, 20), words);
    // Nothing of the first line reaches into the second one's words.
    EXPECT_EQ(inkRows(*image, 0, 300, 20, 60), inkRows(plain, 0, 300, 20, 60));
  }
}

TEST_F(PageRender, TransparentDocumentKeepsTheTarget) {
  std::unique_ptr<THtDocument> doc =
      test::LoadPage("<body style='margin:0'><div style='width:50px;height:50px;background:#00f'></div></body>");
  doc->Transparent = true;
  ASSERT_TRUE(doc->DoubleBuffered);
  QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
  target.fill(QColor(0xFF, 0xEE, 0x00));
  doc->Paint(test::TargetOf(target), {0, 0, 100, 100}, 0, 0, 0, {0, 0, 100, 100});
  EXPECT_EQ(target.pixel(10, 10), 0xFF0000FFu);
  EXPECT_EQ(target.pixel(80, 80), 0xFFFFEE00u);
}

// Opacity on inline boxes: 0 hides their text, background and border (a
// heading's link mark shows on hover only), a value between fades them as
// on a block.
TEST_F(PageRender, InlineOpacityFadesItsContent) {
  const auto page = [](const std::string& Inline) {
    return test::RenderPage("<body style='margin:0;font:20px/24px Liberation Sans;color:#000'><h1 "
                            "style='margin:0;font-size:20px'>Title" + Inline + "</h1></body>",
                            200, 30);
  };
  // The darkest grey level of the pixels right of the title.
  const auto darkest = [](const QImage& Image) {
    int least = 255;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 60; x < Image.width(); ++x) least = std::min(least, qGray(Image.pixel(x, y)));
    return least;
  };
  const QImage bare = page("");
  EXPECT_EQ(darkest(bare), 255);
  EXPECT_EQ(darkest(page("<a style='opacity:0' href='#x'>\u00b6\u00b6</a>")), 255);
  EXPECT_EQ(darkest(page("<span style='opacity:0;background:#f00;border:2px solid #00f'>MMM</span>")), 255);
  EXPECT_LT(darkest(page("<span>MMM</span>")), 40);
  const int half = darkest(page("<span style='opacity:0.5'>MMM</span>"));
  EXPECT_GT(half, 100);
  EXPECT_LT(half, 160);
  // Nested inline boxes multiply their opacities.
  const int quarter = darkest(page("<span style='opacity:0.5'><b style='opacity:0.5'>MMM</b></span>"));
  EXPECT_GT(quarter, 170);
  EXPECT_LT(quarter, 220);
}

}  // namespace
}  // namespace ht
