// A report laid out in A4 landscape pages with margins: running heading
// and footer with "page X of Y", a footnote, forced breaks, a kept box, a
// document section with its own heading and footer, and a 200-row table
// whose head repeats on every page it runs on to. The recorded pages are
// played back and compared with golden pictures; the PDF export has the
// page count and size, and its pages render like the played-back ones.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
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

std::string ReportHtml() {
  std::string rows;
  for (int i = 1; i <= 200; ++i)
    rows += "<tr><td>" + std::to_string(i) + "</td><td>Item number " + std::to_string(i) + "</td><td>" +
            std::to_string(i * 37 % 1000) + ".00</td></tr>";
  return "<html><head><style>"
         "@page{size:A4 landscape;margin:40px 48px}"
         "body{margin:0;font:14px 'Liberation Sans';color:#202020}"
         "#head{position:running(heading);border-bottom:1px solid #888;padding:6px 0;font-size:12px;color:#555}"
         "#foot{position:running(footer);border-top:1px solid #888;padding:6px 0;font-size:12px;text-align:right}"
         "#foot .n::after{content:'Page ' counter(page) ' of ' counter(pagecount)}"
         "#sechead{position:running(heading);padding:6px 0;font-size:12px;color:#fff;background:#468}"
         "#secfoot{position:running(footer);padding:6px 0;font-size:12px;background:#eee}"
         "#secfoot .n::after{content:'Appendix page ' counter(page)}"
         ".note{float:footnote;font-size:11px;color:#333;border-top:1px solid #aaa}"
         "h1{font-size:22px;margin:0 0 10px}"
         ".keep{page-break-inside:avoid;background:#e6f2e6;border:1px solid #8a8;margin:8px 0}"
         "table{border-collapse:collapse;width:100%}"
         "td,th{border:1px solid #999;padding:2px 6px;text-align:left}"
         "thead th{background:#dde4f0}"
         "</style></head><body>"
         "<div id=head>Quarterly report</div><div id=foot><span class=n></span></div>"
         "<div id=sechead>Appendix</div><div id=secfoot><span class=n></span></div>"
         "<h1>Introduction</h1>"
         "<p style='height:420px'>This report is laid out in pages. The call of a footnote stands here"
         "<span class=note>The footnote text stands at the bottom of the page of its call.</span> and the text "
         "goes on.</p>"
         "<div class=keep>A box that is kept together moves whole to the next page when its lines cross the page "
         "end.<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9<br>10<br>11<br>12</div>"
         "<p style='page-break-after:always'>The next part starts on a new page.</p>"
         "<h1>Figures</h1>"
         "<table><thead><tr><th>No.</th><th>Item</th><th>Amount</th></tr></thead><tbody>" +
         rows +
         "</tbody></table>"
         "<doc-section><header ref=sechead></header><footer ref=secfoot></footer></doc-section>"
         "<h1 style='page-break-before:always'>Appendix</h1><p>The last section has a heading and footer of its "
         "own.</p>"
         "</body></html>";
}

class PagedReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

QImage PlayPage(THtMetaCanvas& Canvas, int32_t Index) {
  THtPage& page = Canvas.GetPage(Index);
  QImage target(page.WidthPx, page.HeightPx, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
  THtCanvasScene scene;
  scene.Init({0, 0, page.WidthPx, page.HeightPx}, test::TargetOf(target));
  canvas->BeginDraw(scene);
  static_cast<THtPageMeta&>(page).MetaList->Play(*canvas, 1);
  canvas->EndDraw();
  return target.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(PagedReport, PagesMatchGoldenPicturesAndExportAsPdf) {
  std::unique_ptr<THtDocument> doc = test::LoadPage(ReportHtml(), true);
  THtMetaCanvas recorder;
  const int32_t count = doc->RecordPages(recorder);
  ASSERT_EQ(recorder.GetPageCount(), count);
  ASSERT_GE(count, 8);
  const int32_t pages[] = {0, 1, 2, 3, count - 1};
  for (int32_t i : pages) {
    THtPage& page = recorder.GetPage(i);
    EXPECT_EQ(page.WidthPx, 1123);
    EXPECT_EQ(page.HeightPx, 794);
    test::ExpectGolden(PlayPage(recorder, i), "paged_report_" + std::to_string(i + 1) + ".png");
  }

  if (test::RunCommand("command -v pdfinfo pdftoppm").empty()) GTEST_SKIP() << "pdfinfo and pdftoppm are not installed";
  const std::string file = HT_OUTPUT_DIR "/paged_report.pdf";
  std::remove(file.c_str());
  recorder.SaveToFile(file);
  const std::string info = test::RunCommand("pdfinfo '" + file + "' 2>&1");
  int pdfPages = 0;
  double width = 0, height = 0;
  const char* p = std::strstr(info.c_str(), "Pages:");
  ASSERT_TRUE(p && std::sscanf(p, "Pages: %d", &pdfPages) == 1) << info;
  EXPECT_EQ(pdfPages, count);
  p = std::strstr(info.c_str(), "Page size:");
  ASSERT_TRUE(p && std::sscanf(p, "Page size: %lf x %lf", &width, &height) == 2) << info;
  EXPECT_NEAR(width, 842.25, 0.5);  // 1123 x 794 pixels at 96 per inch
  EXPECT_NEAR(height, 595.5, 0.5);
  // Pages rendered from the PDF at 96 per inch look like the played-back
  // ones: compared at an eighth of the size (text rasterises a little
  // differently in the PDF renderer), nearly all pixels agree.
  const std::string prefix = HT_OUTPUT_DIR "/paged_report_pdf";
  for (int32_t i : {0, 2}) {
    const std::string n = std::to_string(i + 1);
    test::RunCommand("pdftoppm -r 96 -f " + n + " -l " + n + " -png -singlefile '" + file + "' '" + prefix + n + "' 2>&1");
    QImage pdf(QString::fromStdString(prefix + n + ".png"));
    ASSERT_FALSE(pdf.isNull()) << "page " << n << " did not render";
    const QImage played = PlayPage(recorder, i);
    const QSize small = played.size() / 8;
    const QImage a = pdf.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = played.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<std::string> where;
    const int different = test::CountDifferentPixels(a, b, where, 40);
    EXPECT_LT(different, small.width() * small.height() / 50) << "page " << n;
  }
}

}  // namespace
}  // namespace ht
