// Paged output of a document of about 1,000 A4 pages (paragraphs, headed
// sections and a long table whose head repeats on every page), with text
// measured by the Qt canvas: paging alone (layout for the page and the cut
// into pages), recording the pages, and exporting them to PDF. A second
// size of twice the content shows that paging grows linearly.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/canvas/qt_application.h"
#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "document/htmldraw_pages.h"
#include "platform/htcanvas_qt.h"
#include "tables/httables.h"

namespace {

using namespace ht;

void EnsurePagedEngine() {
  static const bool ready = [] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    return true;
  }();
  (void)ready;
}

// Parts sections of prose, each followed by a table of 30 rows: about
// one A4 page per part. Boxed: each part stands in a box with borders,
// padding and a background, with a float in its prose, so that nearly
// every page closes a box at its end and opens it again at its top.
std::string PagedDocument(int64_t Parts, bool Boxed = false) {
  std::string html =
      "<html><head><style>@page{size:A4;margin:40px}body{margin:0;font:14px 'Liberation Sans'}"
      "#head{position:running(heading);font-size:11px;border-bottom:1px solid #888}"
      "#foot{position:running(footer);font-size:11px;text-align:right}"
      "#foot span::after{content:'Page ' counter(page) ' of ' counter(pagecount)}"
      "table{border-collapse:collapse}td,th{border:1px solid #aaa;padding:1px 4px}</style></head><body>"
      "<div id=head>Benchmark document</div><div id=foot><span></span></div>";
  for (int64_t i = 0; i < Parts; ++i) {
    const std::string n = std::to_string(i);
    if (Boxed) html += "<div style='border:2px solid #468;padding:8px;background:#f4f6fa'>";
    html += "<h2>Part " + n + "</h2><p>";
    for (int w = 0; w < 60; ++w) {
      html += "word" + std::to_string(w) + " ";
      if (Boxed && w == 30) html += "<span style='float:right;width:80px;height:40px;background:#ddd'></span>";
    }
    html += "</p><table><thead><tr><th>Row</th><th>Name</th><th>Value</th></tr></thead><tbody>";
    for (int r = 0; r < 30; ++r)
      html += "<tr><td>" + std::to_string(r) + "</td><td>item " + n + "." + std::to_string(r) + "</td><td>" +
              std::to_string((i * 31 + r) % 997) + "</td></tr>";
    html += "</tbody></table>";
    if (Boxed) html += "</div>";
  }
  return html + "</body></html>";
}

std::unique_ptr<THtDocument> LoadPaged(int64_t Parts, bool Boxed = false) {
  auto doc = std::make_unique<THtDocument>(&HtMetaCanvasClass(), true);
  doc->Parse(Utf8ToWide(PagedDocument(Parts, Boxed)));
  doc->UpdateStyles();
  return doc;
}

void BM_PagedLayout(benchmark::State& State) {
  EnsurePagedEngine();
  std::unique_ptr<THtDocument> doc = LoadPaged(State.range(0));
  size_t pages = 0;
  for (auto _ : State) {
    THtPager pager(*doc);
    pager.Paginate();
    pages = pager.Pages.size();
  }
  State.counters["pages"] = double(pages);
}
BENCHMARK(BM_PagedLayout)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PagedRecord(benchmark::State& State) {
  EnsurePagedEngine();
  std::unique_ptr<THtDocument> doc = LoadPaged(State.range(0));
  size_t pages = 0;
  for (auto _ : State) {
    THtMetaCanvas recorder;
    pages = size_t(doc->RecordPages(recorder));
  }
  State.counters["pages"] = double(pages);
}
BENCHMARK(BM_PagedRecord)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PagedExportPdf(benchmark::State& State) {
  EnsurePagedEngine();
  std::unique_ptr<THtDocument> doc = LoadPaged(State.range(0));
  THtMetaCanvas recorder;
  const int32_t pages = doc->RecordPages(recorder);
  size_t bytes = 0;
  for (auto _ : State) {
    TMemoryStream stream;
    recorder.SaveToStream(stream);
    bytes = size_t(stream.GetSize());
  }
  State.counters["pages"] = double(pages);
  State.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PagedExportPdf)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Parts that make about 200 A4 pages.
constexpr int64_t kParts200Pages = 267;

// Against one screen layout: about 200 pages (plain and boxed) laid out
// once at the page's content width on screen, paged (layout and cut), and
// recorded (paging included) and exported.
void BM_ScreenLayout200Pages(benchmark::State& State) {
  EnsurePagedEngine();
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->Parse(Utf8ToWide(PagedDocument(kParts200Pages, State.range(0) != 0)));
  doc->UpdateStyles();
  doc->LayoutSize(714, 1000);
  bool wide = false;
  for (auto _ : State) {
    wide = !wide;
    doc->LayoutSize(wide ? 714 : 713, 1000);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  State.counters["height"] = double(doc->ExtentHeight);
}
BENCHMARK(BM_ScreenLayout200Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PagedLayout200Pages(benchmark::State& State) {
  EnsurePagedEngine();
  std::unique_ptr<THtDocument> doc = LoadPaged(kParts200Pages, State.range(0) != 0);
  size_t pages = 0;
  for (auto _ : State) {
    THtPager pager(*doc);
    pager.Paginate();
    pages = pager.Pages.size();
  }
  State.counters["pages"] = double(pages);
}
BENCHMARK(BM_PagedLayout200Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PagedRecordAndExport200Pages(benchmark::State& State) {
  EnsurePagedEngine();
  std::unique_ptr<THtDocument> doc = LoadPaged(kParts200Pages, State.range(0) != 0);
  size_t pages = 0;
  for (auto _ : State) {
    THtMetaCanvas recorder;
    pages = size_t(doc->RecordPages(recorder));
    TMemoryStream stream;
    recorder.SaveToStream(stream);
    benchmark::DoNotOptimize(stream.GetSize());
  }
  State.counters["pages"] = double(pages);
}
BENCHMARK(BM_PagedRecordAndExport200Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
