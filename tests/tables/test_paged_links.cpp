// Paged output of links and positioned boxes: link sources and targets
// become link areas of the pages that show them, boxes placed away from
// where they stand in the text are painted on their page while each page
// walks only its slice, and recorded pages impose several to a sheet.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "canvas/htcanvas_metacanvas.h"
#include "canvas/htcanvas_metarec.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "document/htmldraw_pages.h"
#include "platform/htcanvas_pdf_links.h"
#include "tables/httables.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

class PagedLinks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
  // Body on 500 x 500 px pages with 20 px margins, recorded.
  int32_t Record(const std::string& Body, const std::string& Sheet = "") {
    Doc = test::LoadPage("<html><head><style>@page{size:500px 500px;margin:20px}"
                         "body{margin:0;font:14px/20px 'Liberation Sans'}p{margin:0}" +
                             Sheet + "</style></head><body>" + Body + "</body></html>",
                         true);
    return Doc->RecordPages(Recorder);
  }
  template <class T>
  std::vector<T*> Records(int32_t Page) {
    std::vector<T*> found;
    THtMetaList& list = *static_cast<THtPageMeta&>(Recorder.GetPage(Page)).MetaList;
    for (int32_t k = 0; k < list.GetCount(); ++k)
      if (auto* r = dynamic_cast<T*>(&list.GetItem(k))) found.push_back(r);
    return found;
  }
  std::vector<std::string> Texts(int32_t Page) {
    std::vector<std::string> texts;
    for (THtMetaTextRec* t : Records<THtMetaTextRec>(Page)) texts.push_back(WideToUtf8(t->Text));
    return texts;
  }
  std::unique_ptr<THtDocument> Doc;
  THtMetaCanvas Recorder;
};

size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

constexpr const char* kLinkedBody =
    "<p><a href='https://example.org/a(1)' title='First'>first link</a></p>";

std::string Lines(int From, int To) {
  std::string html;
  for (int i = From; i < To; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  return html;
}

// A link on the first page, a link whose two lines fall on either side of
// a page break, and a target on the third page that a link points to.
TEST_F(PagedLinks, SourcesAndTargetsOnTheirPages) {
  const int32_t count =
      Record(kLinkedBody + Lines(1, 22) + "<p><a href='#t'>first half<br>second half</a></p>" + Lines(23, 60) +
                 "<h3 id=t style='margin:0'>Target</h3>",
             "");
  ASSERT_EQ(count, 3);
  const float area = 460;  // the page less its margins
  struct TSeen {
    std::string Url;
    uint8_t Kind;
    int32_t Page;
    TRectF Rect;
  };
  std::vector<TSeen> seen;
  for (int32_t page = 0; page < count; ++page)
    for (THtMetaLinkRec* l : Records<THtMetaLinkRec>(page)) {
      seen.push_back({l->URL, l->Kind, page, l->Rect});
      EXPECT_GE(l->Rect.Top, 20 - 0.01f) << l->URL;
      EXPECT_LE(l->Rect.Bottom, 20 + area + 0.01f) << l->URL;
      EXPECT_GE(l->Rect.Left, 20 - 0.01f) << l->URL;
      EXPECT_GT(l->Rect.Right, l->Rect.Left) << l->URL;
      EXPECT_GT(l->Rect.Bottom, l->Rect.Top) << l->URL;
    }
  const auto on = [&](const std::string& Url, uint8_t Kind) {
    std::vector<int32_t> pages;
    for (const TSeen& s : seen)
      if (s.Url == Url && s.Kind == Kind) pages.push_back(s.Page);
    return pages;
  };
  EXPECT_EQ(on("https://example.org/a(1)", 0), std::vector<int32_t>{0});
  // The first line of the link ends page 1, its second starts page 2.
  EXPECT_EQ(on("#t", 0), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(on("t", 1), std::vector<int32_t>{2});
  for (const TSeen& s : seen)
    if (s.Url == "https://example.org/a(1)" || (s.Url == "#t" && s.Page == 1)) {
      // The text of the first line box of the page (20 to 40 px down).
      EXPECT_GE(s.Rect.Top, 20 - 0.01f) << s.Url;
      EXPECT_LE(s.Rect.Bottom, 40 + 0.01f) << s.Url;
      EXPECT_GT(s.Rect.Bottom - s.Rect.Top, 10) << s.Url;
    }
}

// The PDF export turns link sources into link annotations: web links open
// their address, "#name" links go to their target's page; the document
// stays readable (an incremental update of the writer's file).
TEST_F(PagedLinks, PdfExportHasClickableLinks) {
  const int32_t count = Record(kLinkedBody + Lines(1, 30) + "<p><a href='#t'>to the target</a> <a href='#none'>lost</a></p>" +
                               Lines(31, 60) + "<h3 id=t style='margin:0'>Target</h3>");
  ASSERT_EQ(count, 3);
  TMemoryStream stream;
  Recorder.SaveToStream(stream);
  const std::string pdf(static_cast<const char*>(stream.Memory()), size_t(stream.GetSize()));
  EXPECT_EQ(Occurrences(pdf, "/Subtype /Link"), 2u);  // "#none" has no target
  EXPECT_EQ(Occurrences(pdf, "/URI (https://example.org/a\\(1\\))"), 1u);
  EXPECT_EQ(Occurrences(pdf, "/Dest ["), 1u);

  if (test::RunCommand("command -v pdfinfo").empty()) GTEST_SKIP() << "pdfinfo is not installed";
  const std::string file = HT_OUTPUT_DIR "/paged_links.pdf";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
  }
  const std::string info = test::RunCommand("pdfinfo '" + file + "' 2>&1");
  int pages = 0;
  const char* p = std::strstr(info.c_str(), "Pages:");
  ASSERT_TRUE(p && std::sscanf(p, "Pages: %d", &pages) == 1) << info;
  EXPECT_EQ(pages, 3);
  const std::string urls = test::RunCommand("pdfinfo -url '" + file + "' 2>&1");
  EXPECT_NE(urls.find("https://example.org/a(1)"), std::string::npos) << urls;
}

// What is not a PDF as the writer lays it out is left as it is.
TEST(PdfLinks, UnreadableDocumentsStayUnchanged) {
  std::vector<THtPdfPageLinks> pages(1);
  pages[0].WidthPx = pages[0].HeightPx = 100;
  pages[0].Areas.push_back({{1, 1, 50, 20}, "https://example.org", 0});
  for (const char* text : {"", "not a pdf", "%PDF-1.4\nstartxref\n999999\n%%EOF", "xref\nstartxref\n0\n%%EOF"}) {
    const QByteArray in(text);
    EXPECT_EQ(HtAddPdfLinks(in, pages), in) << text;
  }
}

// A body with running furniture and positioned boxes (out-of-flow content)
// still walks only each page's slice, and a box placed far from where it
// stands in the text is painted on the page of its place.
TEST_F(PagedLinks, PositionedBoxesPaintOnTheirPageAndWalksStayNarrow) {
  constexpr int kLines = 400;
  std::string body = "<div style='position:running(footer)'>Footer</div>"
                     "<div style='position:absolute;top:1000px;left:10px'>placed box</div>" +
                     Lines(0, kLines);
  int64_t visits = 0;
  Doc = nullptr;
  Doc = test::LoadPage("<html><head><style>@page{size:500px 500px;margin:20px}"
                       "body{margin:0;font:14px/20px 'Liberation Sans'}p{margin:0}</style></head><body>" +
                           body + "</body></html>",
                       true);
  Doc->OnPaintElement = [&](TElement* E) { visits += E->Tag == u"p"; };
  const int32_t count = Doc->RecordPages(Recorder);
  ASSERT_GE(count, 15);
  // The footer takes one line of each page: 22 lines of 20 px a page.
  int32_t placed = -1;
  for (int32_t page = 0; page < count; ++page)
    for (const std::string& t : Texts(page))
      if (t == "placed box") placed = page;
  EXPECT_EQ(placed, 2);  // y 1000 on pages of 440 px of content
  EXPECT_LT(visits, 4 * kLines);
}

// Recorded pages impose two by two on a sheet: 7 pages make 2 sheets.
TEST_F(PagedLinks, RecordedPagesImposeSeveralToASheet) {
  const int32_t count = Record(Lines(0, 7 * 23 - 2));
  ASSERT_EQ(count, 7);
  Recorder.Orientation = 0;
  Recorder.PagesAcross = 2;
  Recorder.PagesDown = 2;
  Recorder.Impose();
  EXPECT_EQ(Recorder.Sheets.size(), 2u);
}

}  // namespace
}  // namespace ht
