// Paged output: page sizes from paper names and lengths, the break rules
// (rows moved or cut, floats and kept boxes, forced breaks, boxes taller
// than a page), footnotes, running headings and footers, document
// sections; and a whole report recorded page by page, played back against
// golden pictures and exported as PDF.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>
#include <memory>
#include <string>

#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "document/htmldraw_pages.h"
#include "tables/httables.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

class Paged : public ::testing::Test {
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
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtPager> Pager;
};

TEST(PageSize, PaperNamesLengthsOrientationAndFit) {
  struct TCase {
    const char16_t* Text;
    bool Applied;
    float Width, Height;  // as laid out
    bool Landscape, Fit;
  };
  const TCase cases[] = {
      {u"A4", true, 210, 297, false, false},
      {u"A4 landscape", true, 297, 210, true, false},
      {u"letter portrait", true, 216, 279, false, false},
      {u"executive fit", true, 184, 267, false, true},
      {u"A3 landscape fit", true, 420, 297, true, true},
      {u"100mm 50mm", true, 100, 50, false, false},
      {u"2in", true, 50.8f, 50.8f, false, false},
      {u"a4", false, 0, 0, false, false},  // names are case-sensitive; not a length either
      {u"", false, 0, 0, false, false},
      {u"huge", false, 0, 0, false, false},
  };
  for (const TCase& c : cases) {
    THtPageSetup setup;
    setup.WidthMM = 1, setup.HeightMM = 2;
    EXPECT_EQ(HtApplyPageSizeText(c.Text, setup, 96, 1, false), c.Applied) << WideToUtf8(c.Text);
    if (!c.Applied) {
      EXPECT_EQ(setup.WidthMM, 1);  // unchanged
      continue;
    }
    EXPECT_NEAR(setup.UsedWidthMM(), c.Width, 0.01) << WideToUtf8(c.Text);
    EXPECT_NEAR(setup.UsedHeightMM(), c.Height, 0.01) << WideToUtf8(c.Text);
    EXPECT_EQ(setup.Landscape, c.Landscape) << WideToUtf8(c.Text);
    EXPECT_EQ(setup.FitToPage, c.Fit) << WideToUtf8(c.Text);
  }
  float w = 0, h = 0;
  EXPECT_TRUE(HtPaperSize("10x11", w, h));
  EXPECT_EQ(w, 254);
  EXPECT_EQ(h, 279);
  // A canvas at 192 dots per inch: 192 pixels are an inch.
  THtPageSetup setup;
  EXPECT_TRUE(HtApplyPageSizeText(u"192px 96px", setup, 192, 1, true));
  EXPECT_EQ(setup.WidthMM, 25);
  EXPECT_EQ(setup.HeightMM, 13);
}

TEST_F(Paged, PageRuleGivesSizeMarginsAndPageBottom) {
  Doc = test::LoadPage("<html><head><style>@page{size:A5 landscape;margin:20px 30px}body{margin:0}</style></head>"
                       "<body><p>text</p></body></html>",
                       true);
  THtPager pager(*Doc);
  pager.Paginate();
  EXPECT_NEAR(Doc->PageSetup.UsedWidthMM(), 210, 0.01);
  EXPECT_NEAR(Doc->PageSetup.UsedHeightMM(), 148, 0.01);
  EXPECT_EQ(Doc->PageSetup.MarginTop, 20);
  EXPECT_EQ(Doc->PageSetup.MarginLeft, 30);
  EXPECT_NEAR(pager.AreaWidth, 210 * 96 / 25.4 - 60, 0.01);
  EXPECT_NEAR(pager.AreaHeight, 148 * 96 / 25.4 - 40, 0.01);
  ASSERT_EQ(pager.Pages.size(), 1u);
  // The usable bottom: the page content height less the furniture and the
  // document's own bottom edge.
  TLayoutContext& L = Doc->LayoutContext;
  L.Paged = true;
  L.PageContentHeight = 500, L.PageTopReserve = 30, L.PageBottomReserve = 20, L.ScrollY = 0;
  EXPECT_NEAR(Doc->GetPageBottom(), 450, 0.01);
  L.ScrollY = -100;
  EXPECT_NEAR(Doc->GetPageBottom(), 550, 0.01);
}

// A table row crossing the page bottom: moved when it is short (below a
// tenth of the page) or kept together, else cut at the bottom.
TEST_F(Paged, RowsMovedOrCut) {
  struct TCase {
    const char* Row;
    float FirstBottom;
  };
  const TCase cases[] = {
      {"<tr style='height:40px'><td>short</td></tr>", 470},
      {"<tr style='height:60px'><td>tall</td></tr>", 500},
      {"<tr style='height:60px;page-break-inside:avoid'><td>kept</td></tr>", 470},
  };
  for (const TCase& c : cases) {
    Load(std::string("<div style='height:470px'></div><table cellspacing=0 cellpadding=0 style='border:0'>") + c.Row +
             c.Row + "</table>",
         "td{padding:0;vertical-align:top}");
    ASSERT_GE(Pager->Pages.size(), 2u) << c.Row;
    EXPECT_NEAR(Pager->Pages[0].Bottom, c.FirstBottom, 0.5) << c.Row;
    EXPECT_EQ(Pager->Pages[1].Top, Pager->Pages[0].Bottom);
  }
}

TEST_F(Paged, FloatsKeptBoxesAndForcedBreaks) {
  // A float shorter than half a page moves whole; a taller one is cut.
  Load("<div style='height:400px'>text</div><div style='float:left;width:50px;height:200px'></div>");
  EXPECT_NEAR(Pager->Pages[0].Bottom, 400, 0.5);
  Load("<div style='height:200px'>text</div><div style='float:left;width:50px;height:400px'></div>");
  EXPECT_NEAR(Pager->Pages[0].Bottom, 500, 0.5);
  // A kept box whose lines cross the page end moves whole.
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += "kept<br>";
  Load("<div style='height:350px'>text</div><div style='page-break-inside:avoid'>" + lines + "</div>");
  EXPECT_NEAR(Pager->Pages[0].Bottom, 350, 0.5);
  // Forced breaks; a break before the first box and breaks in a row make
  // no empty pages.
  Load("<div style='page-break-before:always;height:10px'>a</div><div style='page-break-before:always'>b</div>"
       "<div style='page-break-after:always'>c</div><div style='page-break-before:always'>d</div>");
  ASSERT_EQ(Pager->Pages.size(), 3u);
  EXPECT_NEAR(Pager->Pages[0].Bottom, 10, 0.5);
}

// Boxes kept together that are taller than the short-box rule allows: a
// block box with page-break-inside: avoid whose lines cross the page end,
// and such a table, move whole when content stands above them on the
// page, and are cut where they start a page; a kept row group moves whole
// while its part on the page is below 0.8 of the page.
TEST_F(Paged, TallKeptBoxesTablesAndRowGroups) {
  std::string lines, rows, groupRows;
  for (int i = 0; i < 20; ++i) lines += "<p style='margin:0'>line " + std::to_string(i) + "</p>";
  for (int i = 0; i < 12; ++i) rows += "<tr style='height:60px'><td>row</td></tr>";
  for (int i = 0; i < 10; ++i) groupRows += "<tr style='height:90px'><td>row</td></tr>";
  const std::string keptDiv = "<div style='page-break-inside:avoid'>" + lines + "</div>";
  const std::string keptTable = "<table cellspacing=0 cellpadding=0 style='page-break-inside:avoid'>" + rows + "</table>";
  auto group = [&](int Above) {
    return "<div style='height:" + std::to_string(Above) +
           "px'></div><table cellspacing=0 cellpadding=0><tbody style='page-break-inside:avoid'>" + groupRows +
           "</tbody></table>";
  };
  struct TCase {
    std::string Body;
    float FirstBottom;
  };
  const TCase cases[] = {
      // 20 lines of 16 px from y 216: they cross the end of the page.
      {"<p style='margin:0;height:216px'>intro</p>" + keptDiv, 216},
      // No content above it: the box stays and is cut between its lines.
      {"<div style='height:216px'></div>" + keptDiv, 488},
      {"<p style='margin:0;height:100px'>intro</p>" + keptTable, 100},
      // At the top of the page the table stays; its rows, which inherit
      // avoid, are kept whole.
      {keptTable, 480},
      // 200 px of the group on the first page: it moves; 450 px: it stays.
      {group(300), 300},
      {group(50), 500},
  };
  for (const TCase& c : cases) {
    Load(c.Body, "td{padding:0;vertical-align:top}table{border:0}");
    ASSERT_GE(Pager->Pages.size(), 2u) << c.Body.substr(0, 80);
    EXPECT_NEAR(Pager->Pages[0].Bottom, c.FirstBottom, 1) << c.Body.substr(0, 80);
    EXPECT_EQ(Pager->Pages[1].Top, Pager->Pages[0].Bottom);
  }
}

// A clipped box of height 0 shows its content on its page (the screen
// shows none of it).
TEST_F(Paged, ClippedBoxOfHeightZeroShowsItsContentOnThePage) {
  Load("<p>before</p><div style='overflow-x:hidden;height:0'>clipped text</div><p>after</p>");
  THtMetaCanvas recorder;
  ASSERT_EQ(Doc->RecordPages(recorder), 1);
  THtMetaList& list = *static_cast<THtPageMeta&>(recorder.GetPage(0)).MetaList;
  bool shown = false;
  for (int32_t k = 0; k < list.GetCount(); ++k)
    if (auto* t = dynamic_cast<THtMetaTextRec*>(&list.GetItem(k))) shown = shown || t->Text == u"clipped text";
  EXPECT_TRUE(shown);
}

// A page walks the lines it shows, not those of earlier pages: a box
// running over many pages holds short flows whose lines all stand on its
// first page, and lines laid out in columns are narrowed too.
TEST_F(Paged, PagesWalkOnlyTheLinesTheyShow) {
  constexpr int kLines = 20;
  std::string lines;
  for (int i = 0; i < kLines; ++i) lines += "<b>w" + std::to_string(i) + "</b><br>";
  const std::string cases[] = {
      "<p style='height:4000px'>" + lines + "</p>",
      "<div style='height:4000px;columns:3;column-fill:auto'>" + lines + "</div>",
  };
  for (const std::string& body : cases) {
    Load(body);
    int64_t visits = 0;
    Doc->OnPaintElement = [&](TElement* E) { visits += E->Tag == u"b"; };
    THtMetaCanvas recorder;
    ASSERT_GE(Doc->RecordPages(recorder), 8) << body.substr(0, 60);
    EXPECT_GE(visits, kLines) << body.substr(0, 60);
    EXPECT_LE(visits, 2 * kLines) << body.substr(0, 60);
  }
}

TEST_F(Paged, TallBoxesAreCutAndPagingEnds) {
  // A box taller than a page and a line taller than a page are cut.
  Load("<div style='height:1800px;background:#ccc'></div><p style='line-height:900px'>x</p>"
       "<div style='height:1px'></div>");
  EXPECT_GE(Pager->Pages.size(), 6u);
  EXPECT_LE(Pager->Pages.size(), 8u);
  for (const THtPageSlice& p : Pager->Pages) EXPECT_GT(p.Bottom, p.Top);
  Load("");
  EXPECT_EQ(Pager->Pages.size(), 1u);
}

TEST_F(Paged, FootnotesGoToThePageOfTheirCall) {
  std::string body = "<div style='height:300px'></div><p>first<span class=note>Note one</span></p>"
                     "<div style='height:300px'></div><p>second<span class=note>Note two</span></p>";
  Load(body, ".note{float:footnote;font-size:10px}");
  ASSERT_EQ(Pager->Pages.size(), 2u);
  ASSERT_EQ(Pager->Pages[0].Footnotes.size(), 1u);
  ASSERT_EQ(Pager->Pages[1].Footnotes.size(), 1u);
  EXPECT_GT(Pager->Pages[0].FootnoteHeight, 5);
  EXPECT_NE(Pager->Pages[0].Footnotes[0], Pager->Pages[1].Footnotes[0]);
  // The page's slice leaves room for its footnotes.
  EXPECT_LE(Pager->Pages[0].Bottom - Pager->Pages[0].Top, 500 - Pager->Pages[0].FootnoteHeight + 0.5);
}

// Each page shows its own number in the running footer; a table that runs
// on to later pages shows its head at their top.
TEST_F(Paged, RunningFooterNumbersPagesAndTableHeadRepeats) {
  std::string rows;
  for (int i = 0; i < 60; ++i) rows += "<tr><td>row" + std::to_string(i) + "</td></tr>";
  Load("<div id=foot style='position:running(footer)'><span class=n></span></div><div style='height:700px'></div>"
       "<table><thead><tr><th>Head</th></tr></thead><tbody>" + rows + "</tbody></table>",
       ".n::after{content:'Page ' counter(page) ' of ' counter(pagecount)}");
  THtMetaCanvas recorder;
  const int32_t count = Doc->RecordPages(recorder);
  ASSERT_GE(count, 4);
  for (int32_t i = 0; i < count; ++i) {
    THtMetaList& list = *static_cast<THtPageMeta&>(recorder.GetPage(i)).MetaList;
    std::vector<std::string> texts;
    for (int32_t k = 0; k < list.GetCount(); ++k)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(&list.GetItem(k))) texts.push_back(WideToUtf8(t->Text));
    const std::string footer = "Page " + std::to_string(i + 1) + " of " + std::to_string(count);
    EXPECT_NE(std::find(texts.begin(), texts.end(), footer), texts.end()) << "page " << i + 1;
    // The head once where the table starts (page 2) and on every page after.
    const bool head = std::find(texts.begin(), texts.end(), "Head") != texts.end();
    EXPECT_EQ(head, i >= 1) << "page " << i + 1;
    if (i >= 2) {
      const auto row = std::find_if(texts.begin(), texts.end(), [](const std::string& T) { return T.starts_with("row"); });
      EXPECT_LT(std::find(texts.begin(), texts.end(), "Head"), row) << "page " << i + 1;
    }
  }
}

// Running headings and footers chosen by their page selector: odd and even
// pages count from the first page (which is odd), "first" and "last" name
// those pages.
TEST_F(Paged, RunningElementsFollowTheirPageSelectors) {
  Load("<div style='position:running(heading);page:first'>First</div>"
       "<div style='position:running(heading);page:last'>Last</div>"
       "<div style='position:running(footer);page:odd'>Odd</div>"
       "<div style='position:running(footer);page:even'>Even</div>"
       "<div style='height:1400px'></div>");
  THtMetaCanvas recorder;
  ASSERT_EQ(Doc->RecordPages(recorder), 3);
  const std::vector<std::string> expected[] = {{"First", "Odd"}, {"Even"}, {"Last", "Odd"}};
  for (int32_t i = 0; i < 3; ++i) {
    THtMetaList& list = *static_cast<THtPageMeta&>(recorder.GetPage(i)).MetaList;
    std::vector<std::string> texts;
    for (int32_t k = 0; k < list.GetCount(); ++k)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(&list.GetItem(k))) texts.push_back(WideToUtf8(t->Text));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, expected[i]) << "page " << i + 1;
  }
}

// Every line of a long document is recorded on its page (a line touching
// the break also on the next one, clipped away there), and each page's
// walk visits only the part of the document near its slice.
TEST_F(Paged, EachLineOnItsPageAndPagesWalkTheirSliceOnly) {
  std::string body;
  constexpr int kLines = 400;
  for (int i = 0; i < kLines; ++i) body += "<p style='margin:0'>line " + std::to_string(i) + "</p>";
  Load(body);
  int64_t visits = 0;
  Doc->OnPaintElement = [&](TElement* E) { visits += E->Tag == u"p"; };
  THtMetaCanvas recorder;
  const int32_t count = Doc->RecordPages(recorder);
  ASSERT_GE(count, 10);
  std::vector<int> seen(kLines, 0);
  for (int32_t i = 0; i < count; ++i) {
    THtMetaList& list = *static_cast<THtPageMeta&>(recorder.GetPage(i)).MetaList;
    for (int32_t k = 0; k < list.GetCount(); ++k)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(&list.GetItem(k)); t && t->Text.starts_with(u"line "))
        ++seen[size_t(std::stoi(WideToUtf8(t->Text.substr(5))))];
  }
  for (int i = 0; i < kLines; ++i) {
    EXPECT_GE(seen[size_t(i)], 1) << "line " << i;
    EXPECT_LE(seen[size_t(i)], 2) << "line " << i;
  }
  EXPECT_LT(visits, 4 * kLines);
}

// "fit": content wider than the page is scaled down to the page width, and
// a page then holds as much more of the document.
TEST_F(Paged, FitScalesWideContentToThePage) {
  Doc = test::LoadPage("<html><head><style>@page{size:500px 500px fit;margin:0}body{margin:0}</style></head>"
                       "<body><div style='width:2000px;height:5000px'></div></body></html>",
                       true);
  THtPager pager(*Doc);
  pager.Paginate();
  EXPECT_TRUE(Doc->PageSetup.FitToPage);
  EXPECT_NEAR(pager.Scale, 0.25, 0.01);
  EXPECT_NEAR(pager.SliceHeight(), 2000, 20);
  EXPECT_NEAR(double(pager.Pages.size()), 3, 0.5);
}

}  // namespace
}  // namespace ht
