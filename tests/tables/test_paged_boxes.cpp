// Paged output as each page lays its part of the document out: a forced
// break at an element on a line, or a float that goes to the next page,
// ends the line there; a forced break is
// taken, and a short float or a kept box moves, only once the page holds
// content (a kept box when its lines cross the page end); a box that runs on to the next
// page is closed at the page end and opened again at the next page's top
// (its borders and padding on both pages, its top margin not repeated);
// a table row cut at the page end is stretched to it and laid out again,
// with its cells' borders and padding, at the next page's top; a
// multi-column box fills the columns of each page to the page end and
// balances only its last page.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "document/htmldraw_pages.h"
#include "render/htmldraw_flow.h"
#include "tables/httables.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

class PagedBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
  // A document of Body with Sheet on 500 x 500 px pages without margins.
  void Load(const std::string& Body, const std::string& Sheet = "") {
    Doc = test::LoadPage("<html><head><style>@page{size:500px 500px;margin:0}"
                         "body{margin:0;font:14px 'Liberation Sans'}" +
                             Sheet + "</style></head><body>" + Body + "</body></html>",
                         true);
    Pager = std::make_unique<THtPager>(*Doc);
    Pager->Paginate();
  }
  // The pages recorded and played back into pictures.
  std::vector<QImage> Pictures() {
    THtMetaCanvas recorder;
    const int32_t count = Doc->RecordPages(recorder);
    std::vector<QImage> result;
    for (int32_t i = 0; i < count; ++i) {
      THtPage& page = recorder.GetPage(i);
      QImage target(page.WidthPx, page.HeightPx, QImage::Format_ARGB32_Premultiplied);
      target.fill(Qt::white);
      std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
      THtCanvasScene scene;
      scene.Init({0, 0, page.WidthPx, page.HeightPx}, test::TargetOf(target));
      canvas->BeginDraw(scene);
      static_cast<THtPageMeta&>(page).MetaList->Play(*canvas, 1);
      canvas->EndDraw();
      result.push_back(target.convertToFormat(QImage::Format_ARGB32));
    }
    return result;
  }
  TElement* ById(const char16_t* Id) { return Doc->GetElementById(Doc.get(), Id); }
  const THtPageBox* BoxOn(size_t Page, TElement* E) {
    for (const THtPageBox& b : Pager->Pages[Page].Boxes)
      if (b.Element == E) return &b;
    return nullptr;
  }
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtPager> Pager;
};

// A box of a hostile height prints a bounded number of pages.
TEST_F(PagedBoxes, AHostileHeightPrintsABoundedNumberOfPages) {
  Load("<p>first</p><div style='height:1e30px'></div><p>last</p>");
  EXPECT_EQ(Pager->Pages.size(), 10'000u);
  EXPECT_EQ(Pager->Pages[0].Top, 0);
  // Inside a nest of bordered boxes every page paints each of them: the
  // boxes all pages run through are bounded too.
  std::string nest;
  for (int i = 0; i < 100; ++i) nest += "<div style='border:1px solid;padding:1px'>";
  Load("<p>first</p>" + nest + "<div style='height:1e30px'></div>");
  EXPECT_GE(Pager->Pages.size(), 500u);
  EXPECT_LE(Pager->Pages.size(), 700u);
  size_t running = 0;
  for (const THtPageSlice& p : Pager->Pages) running += p.Boxes.size();
  EXPECT_LE(running, 70'000u);
}

// The colour of a pixel as 0xRRGGBB.
uint32_t Rgb(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }

// A forced break at an inline element or an image ends the line at the
// element: the text before it stays on the page, the element starts the
// next one (before), or the text after it does (after).
TEST_F(PagedBoxes, ForcedBreakAtAnElementOnALineEndsTheLineThere) {
  const char* cases[] = {
      "aaa <span style='page-break-before:always'>bbb</span> ccc",
      "aaa <span style='page-break-after:always'>bbb</span> ccc",
      "<span style='font-size:40px'>Aaa</span> <img style='page-break-before:always;width:10px;height:10px'> c",
      "aaa <b>bbb <i style='page-break-before:always'>ccc</i></b> ddd",
  };
  for (const char* c : cases) {
    Load(std::string("<div style='height:200px'></div><p id=p style='margin:0'>") + c + "</p>");
    ASSERT_EQ(Pager->Pages.size(), 2u) << c;
    TElement* p = ById(u"p");
    ASSERT_TRUE(p && p->Flow) << c;
    ASSERT_EQ(p->Flow->GetLineCount(), 2) << c;
    // The page ends below the first line, above the second.
    EXPECT_NEAR(Pager->Pages[0].Bottom, 200 + p->Flow->Lines[0].Height, 0.5) << c;
    EXPECT_NEAR(Pager->Pages[1].Top, 200 + p->Flow->Lines[1].Top, 0.5) << c;
  }
}

// A forced break ends a page only after lines were placed on it: empty
// boxes alone never make a page of their own.
TEST_F(PagedBoxes, ForcedBreakNeedsContentOnThePage) {
  struct TCase {
    const char* Body;
    size_t Pages;
  };
  const TCase cases[] = {
      {"<div style='height:50px;border:1px solid'></div><div style='page-break-before:always'>b</div>", 1},
      {"<div style='height:30px;page-break-after:always'></div><p>b</p>", 1},
      {"<p>a</p><div style='page-break-before:always'>b</div>", 2},
      {"<p style='page-break-after:always'>a</p><p style='page-break-before:always'>b</p><p>c</p>", 2},
      {"<div style='height:40px'><span style='page-break-before:always'>b</span></div>", 1},
  };
  for (const TCase& c : cases) {
    Load(c.Body);
    EXPECT_EQ(Pager->Pages.size(), c.Pages) << c.Body;
  }
}

// A float shorter than half a page, or a box with page-break-inside:
// avoid, moves to the next page only once lines were placed on the page;
// a kept box moves when its lines cross the page end, not when only its
// box (a declared height, padding) does.
TEST_F(PagedBoxes, FloatsAndKeptBoxesMoveOnlyBelowContent) {
  struct TCase {
    const char* Body;
    float FirstBottom;
  };
  const TCase cases[] = {
      {"<div style='height:400px;background:#eee'></div><div style='float:left;width:50px;height:200px'></div>", 500},
      {"<div style='height:400px'>text</div><div style='float:left;width:50px;height:200px'></div>", 400},
      {"<div style='height:350px'>text</div><div style='page-break-inside:avoid;height:200px'>kept</div>", 500},
      {"<div style='height:350px'>text</div><div style='page-break-inside:avoid;padding-bottom:180px'>kept</div>",
       500},
      {"<div style='height:350px'>text</div><div style='page-break-inside:avoid'>a<br>b<br>c<br>d<br>e<br>f<br>g<br>"
       "h<br>i<br>j</div>",
       350},
      {"<div style='height:350px'></div><div style='page-break-inside:avoid'>a<br>b<br>c<br>d<br>e<br>f<br>g<br>"
       "h<br>i<br>j</div>",
       496},
  };
  for (const TCase& c : cases) {
    Load(c.Body);
    ASSERT_EQ(Pager->Pages.size(), 2u) << c.Body;
    EXPECT_NEAR(Pager->Pages[0].Bottom, c.FirstBottom, 5) << c.Body;
  }
}

// A float that goes to the next page ends its line before it: the text
// before it on the line stays on the page, the float and the rest of the
// line start the next page.
TEST_F(PagedBoxes, FloatMovingToTheNextPageEndsItsLine) {
  Load("<div style='height:400px'>text</div><p id=p style='margin:0'>aaa bbb <span id=f "
       "style='float:left;width:50px;height:200px;background:#888'></span>ccc ddd</p>");
  ASSERT_EQ(Pager->Pages.size(), 2u);
  TElement* p = ById(u"p");
  ASSERT_TRUE(p && p->Flow);
  ASSERT_EQ(p->Flow->GetLineCount(), 2);
  EXPECT_NEAR(Pager->Pages[0].Bottom, 400 + p->Flow->Lines[0].Height, 0.5);
  TElement* f = ById(u"f");
  EXPECT_NEAR(f->GetRealTop() + f->BoxRect.Top, Pager->Pages[1].Top, 0.5);
  // A float that starts its line takes the line with it as before.
  Load("<div style='height:400px'>text</div><p id=p style='margin:0'><span "
       "style='float:left;width:50px;height:200px'></span>aaa bbb</p>");
  EXPECT_NEAR(Pager->Pages[0].Bottom, 400, 0.5);
}

// A box with borders and padding that runs on to the next page: the page
// end closes it (its bottom padding and border stretched to the end of the
// page's room) and the next page opens it again at its top, without its
// top margin, as a browser prints it.
TEST_F(PagedBoxes, BoxRunningOnIsClosedAtThePageEndAndOpenedAgain) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "<p style='margin:0'>line " + std::to_string(i) + "</p>";
  for (const char* margin : {"0", "40px 0"}) {
    Load("<div id=box style='margin:" + std::string(margin) +
         ";border:10px solid rgb(200,0,0);padding:20px;background:rgb(220,220,255)'>" + lines + "</div>");
    ASSERT_EQ(Pager->Pages.size(), 2u) << margin;
    TElement* box = ById(u"box");
    const THtPageBox* first = BoxOn(0, box);
    const THtPageBox* second = BoxOn(1, box);
    ASSERT_TRUE(first && second) << margin;
    EXPECT_NEAR(first->Bottom, 500, 0.5);
    EXPECT_NEAR(second->Top, 0, 0.01);
    // The first page's slice leaves room for the closing edge; the next
    // page's slice starts below the opening one.
    EXPECT_LE(Pager->Pages[0].Bottom - Pager->Pages[0].Top + Pager->Pages[0].SliceY, 470) << margin;
    EXPECT_NEAR(Pager->Pages[1].SliceY, 30, 0.01) << margin;
    const std::vector<QImage> pages = Pictures();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Rgb(pages[0], 250, 495), 0xC80000u) << margin;  // bottom border at the page end
    EXPECT_EQ(Rgb(pages[0], 250, 475), 0xDCDCFFu) << margin;  // bottom padding
    EXPECT_EQ(Rgb(pages[1], 250, 5), 0xC80000u) << margin;    // top border again
    EXPECT_EQ(Rgb(pages[1], 250, 20), 0xDCDCFFu) << margin;   // top padding
    EXPECT_EQ(Rgb(pages[1], 5, 100), 0xC80000u) << margin;    // the left side goes on
  }
}

// Boxes nested deeper than a quarter of the page in edges are cut through
// instead: every page still advances by most of a page.
TEST_F(PagedBoxes, DeepNestsOfBoxesAreCutThrough) {
  std::string open, close, lines;
  for (int i = 0; i < 40; ++i) open += "<div style='border:2px solid;padding:3px'>", close += "</div>";
  for (int i = 0; i < 200; ++i) lines += "line<br>";
  Load(open + lines + close);
  ASSERT_GE(Pager->Pages.size(), 8u);
  for (size_t i = 0; i + 1 < Pager->Pages.size(); ++i) {
    EXPECT_GE(Pager->Pages[i].Bottom - Pager->Pages[i].Top, 250) << i;
    EXPECT_LE(Pager->Pages[i].SliceY, 125) << i;
  }
}

// A row cut at the page end is stretched to it: every cell of the row,
// the short one too, ends at the page end with its bottom padding and
// border, and the row is laid out again at the next page's top with its
// cells' top borders and padding.
TEST_F(PagedBoxes, CutRowIsStretchedToThePageEndAndOpenedAgain) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "<br>";
  Load("<div style='height:300px'></div><table cellspacing=0 cellpadding=0 style='border:0;width:100%'><tr>"
       "<td id=long>" + lines + "</td><td id=short>short</td></tr></table>",
       "td{width:50%;vertical-align:top;border:2px solid rgb(0,0,200);padding:10px;background:rgb(255,240,200)}");
  ASSERT_EQ(Pager->Pages.size(), 2u);
  for (const char16_t* id : {u"long", u"short"}) {
    const THtPageBox* first = BoxOn(0, ById(id));
    const THtPageBox* second = BoxOn(1, ById(id));
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->Bottom, 500, 0.5);
    EXPECT_NEAR(second->Top, 0, 0.01);
  }
  EXPECT_NEAR(Pager->Pages[1].SliceY, 12, 0.01);
  const std::vector<QImage> pages = Pictures();
  ASSERT_EQ(pages.size(), 2u);
  for (int x : {100, 400}) {
    EXPECT_EQ(Rgb(pages[0], x, 499), 0x0000C8u) << x;  // bottom borders at the page end
    EXPECT_EQ(Rgb(pages[0], x, 490), 0xFFF0C8u) << x;  // stretched background
    EXPECT_EQ(Rgb(pages[1], x, 1), 0x0000C8u) << x;    // top borders again
    EXPECT_EQ(Rgb(pages[1], x, 8), 0xFFF0C8u) << x;
  }
}

// A multi-column box that runs over pages fills the columns of each page
// in turn: the first column to the page end, then the next; what is left
// continues in the columns at the next page's top, and only the last page
// balances its lines over the columns.
TEST_F(PagedBoxes, ColumnsOfEachPageFillToThePageEnd) {
  std::string lines;
  for (int i = 0; i < 140; ++i) lines += "column line " + std::to_string(i) + "<br>";
  Load("<div style='height:300px'>above</div><div id=cols style='column-count:2;column-gap:20px'>" + lines +
       "</div>");
  ASSERT_EQ(Pager->Pages.size(), 3u);
  TElement* cols = ById(u"cols");
  ASSERT_TRUE(cols && cols->Flow);
  const TFlow& f = *cols->Flow;
  TRectF content;
  cols->GetContentRect(content);
  const float origin = cols->GetRealTop() + content.Top + cols->VertContentOffset;
  // Per page and column: the lines in it (first and last index) and the
  // rows they take.
  struct TColumn {
    int32_t First = -1, Last = -1;
    float Top = 0, Bottom = 0;
  };
  std::vector<std::array<TColumn, 2>> seen(Pager->Pages.size());
  float lineHeight = 0;
  for (int32_t i = 0; i < f.GetLineCount(); ++i) {
    const THtLineInfo& line = f.Lines[size_t(i)];
    if (!line.FirstBlock) continue;
    const float top = origin + line.Top, bottom = top + line.Height;
    lineHeight = std::max(lineHeight, line.Height);
    size_t page = 0;
    while (page + 1 < Pager->Pages.size() && Pager->Pages[page + 1].Top <= top + 0.5f) ++page;
    // No line crosses a page end.
    EXPECT_LE(bottom, Pager->Pages[page].Bottom + 0.5f) << i;
    TColumn& c = seen[page][line.LeftOffset > 200 ? 1 : 0];
    if (c.First < 0) c.First = i, c.Top = top;
    EXPECT_EQ(c.Last < 0 ? i : c.Last + 1, i) << "line " << i << " on page " << page;
    c.Last = i;
    c.Bottom = bottom;
  }
  ASSERT_GT(lineHeight, 0);
  for (size_t page = 0; page < seen.size(); ++page) {
    const TColumn &a = seen[page][0], &b = seen[page][1];
    ASSERT_GE(a.First, 0) << page;
    ASSERT_GE(b.First, 0) << page;
    // The second column continues the first; the next page continues the
    // second column of the page before.
    EXPECT_EQ(b.First, a.Last + 1) << page;
    if (page > 0) {
      EXPECT_EQ(a.First, seen[page - 1][1].Last + 1) << page;
    }
    EXPECT_NEAR(b.Top, a.Top, 0.5) << page;
    if (page + 1 < seen.size()) {
      // Filled to the page end: the next line would not fit.
      EXPECT_GT(a.Bottom + lineHeight, Pager->Pages[page].Bottom) << page;
      EXPECT_GT(b.Bottom + lineHeight, Pager->Pages[page].Bottom) << page;
    } else {
      // The last page balances its lines.
      EXPECT_LE(std::abs((a.Last - a.First) - (b.Last - b.First)), 1) << page;
      EXPECT_EQ(b.Last, f.GetLineCount() - 1);
    }
  }
  EXPECT_NEAR(seen[0][0].Top, 300, 0.5);
  EXPECT_NEAR(seen[1][0].Top, Pager->Pages[1].Top, 0.5);
  // Printed to PDF, the second column of the first two pages holds text
  // down to the page end, and the last page's columns end together.
  if (test::RunCommand("command -v pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  THtMetaCanvas recorder;
  ASSERT_EQ(Doc->RecordPages(recorder), 3);
  const std::string file = HT_OUTPUT_DIR "/paged_columns.pdf";
  std::remove(file.c_str());
  recorder.SaveToFile(file);
  auto inked = [](const QImage& Image, int Left, int Right, int Top, int Bottom) {
    for (int y = std::max(0, Top); y < std::min(Bottom, Image.height()); ++y)
      for (int x = std::max(0, Left); x < std::min(Right, Image.width()); ++x)
        if ((Image.pixel(x, y) & 0xFF) < 128) return true;
    return false;
  };
  for (int n = 1; n <= 3; ++n) {
    const std::string png = HT_OUTPUT_DIR "/paged_columns_pdf" + std::to_string(n);
    test::RunCommand("pdftoppm -r 96 -f " + std::to_string(n) + " -l " + std::to_string(n) + " -png -singlefile '" +
                     file + "' '" + png + "' 2>&1");
    const QImage page = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(page.isNull()) << n;
    const TColumn &a = seen[size_t(n - 1)][0], &b = seen[size_t(n - 1)][1];
    const int top = int(a.Top - Pager->Pages[size_t(n - 1)].Top);
    // Text at the top of both columns and in the last line of each.
    EXPECT_TRUE(inked(page, 0, 240, top, top + 16)) << n;
    EXPECT_TRUE(inked(page, 260, 500, top, top + 16)) << n;
    const int aEnd = int(a.Bottom - Pager->Pages[size_t(n - 1)].Top), bEnd = int(b.Bottom - Pager->Pages[size_t(n - 1)].Top);
    EXPECT_TRUE(inked(page, 260, 500, bEnd - 16, bEnd)) << n;
    EXPECT_FALSE(inked(page, 0, 500, std::max(aEnd, bEnd) + 2, 500)) << n;
    if (n < 3) {
      EXPECT_GT(bEnd, 480) << n;
    }
  }
}

// Printed to PDF as the print command does (the pages recorded and
// exported), a document shows on each page what the page lays out: the
// box cut at the first page's end closed there and opened again at the
// next page's top, the row cut at the second page's end stretched to it,
// and the page after a forced break at an inline element starting with it.
TEST_F(PagedBoxes, PrintedPdfShowsBoxesClosedAndOpenedAndRowsStretched) {
  if (test::RunCommand("command -v pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  std::string lines, cellLines;
  for (int i = 0; i < 30; ++i) lines += "<p style='margin:0'>boxed line " + std::to_string(i) + "</p>";
  for (int i = 0; i < 30; ++i) cellLines += "cell line " + std::to_string(i) + "<br>";
  Load("<div style='border:6px solid rgb(200,0,0);padding:12px;background:rgb(220,220,255)'>" + lines +
           "</div><table cellspacing=0 style='width:100%;border:0'><tr><td>" + cellLines +
           "</td><td>short cell</td></tr></table><p>Text before <span style='page-break-before:always'>the "
           "break</span> and after.</p>",
       "td{width:50%;vertical-align:top;border:3px solid rgb(0,0,200);padding:6px;background:rgb(255,240,200)}");
  THtMetaCanvas recorder;
  const int32_t count = Doc->RecordPages(recorder);
  ASSERT_GE(count, 3);
  const std::string file = HT_OUTPUT_DIR "/paged_boxes.pdf";
  std::remove(file.c_str());
  recorder.SaveToFile(file);
  std::vector<QImage> pages;
  for (int32_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1), png = HT_OUTPUT_DIR "/paged_boxes_pdf" + n;
    test::RunCommand("pdftoppm -r 96 -f " + n + " -l " + n + " -png -singlefile '" + file + "' '" + png + "' 2>&1");
    pages.push_back(QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_ARGB32));
    ASSERT_FALSE(pages.back().isNull()) << "page " << n;
  }
  auto near = [](uint32_t A, uint32_t B) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  // The first page closes the box at its end, the second opens it again.
  EXPECT_TRUE(near(Rgb(pages[0], 250, 497), 0xC80000)) << std::hex << Rgb(pages[0], 250, 497);
  EXPECT_TRUE(near(Rgb(pages[0], 250, 485), 0xDCDCFF)) << std::hex << Rgb(pages[0], 250, 485);
  EXPECT_TRUE(near(Rgb(pages[1], 250, 3), 0xC80000)) << std::hex << Rgb(pages[1], 250, 3);
  EXPECT_TRUE(near(Rgb(pages[1], 250, 12), 0xDCDCFF)) << std::hex << Rgb(pages[1], 250, 12);
  // The row that runs on from the second page: both cells end at the page
  // end and start again at the third page's top.
  for (int x : {125, 375}) {
    EXPECT_TRUE(near(Rgb(pages[1], x, 498), 0x0000C8)) << x << " " << std::hex << Rgb(pages[1], x, 498);
    EXPECT_TRUE(near(Rgb(pages[1], x, 490), 0xFFF0C8)) << x << " " << std::hex << Rgb(pages[1], x, 490);
    EXPECT_TRUE(near(Rgb(pages[2], x, 1), 0x0000C8)) << x << " " << std::hex << Rgb(pages[2], x, 1);
  }
}

}  // namespace
}  // namespace ht
