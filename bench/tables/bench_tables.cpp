// Table layout: a generated table of 10,000 rows x 8 columns (and 100,000
// rows, which must cost ten times as much, not a hundred), and the tables
// of the benchmark page, laid out at 800 px with text measured by the Qt
// canvas; litehtml lays out the same pages with the same Qt fonts in the
// same run. Each iteration lays the already styled page out again at
// alternating widths (799 and 800 px), for both engines.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <regex>
#include <string>

#include "bench/canvas/qt_application.h"
#include "bench/document/litehtml_qt_container.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "tables/httables.h"

namespace {

using namespace ht;

void EnsureEngine() {
  static const bool ready = [] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    return true;
  }();
  (void)ready;
}

// Rows x 8 cells of short text, in a bordered table.
std::string GeneratedTable(int64_t Rows) {
  std::string html = "<html><head><style>body{font:14px 'Liberation Sans'}td{border:1px solid #ccc}</style></head>"
                     "<body><table><thead><tr><th>Id</th><th>Name</th><th>Kind</th><th>Size</th><th>Owner</th>"
                     "<th>Date</th><th>State</th><th>Note</th></tr></thead><tbody>";
  for (int64_t i = 0; i < Rows; ++i) {
    const std::string n = std::to_string(i);
    html += "<tr><td>" + n + "</td><td>item " + n + "</td><td>kind " + std::to_string(i % 7) + "</td><td>" +
            std::to_string(i * 37 % 10000) + "</td><td>owner</td><td>2026-12-13</td><td>open</td><td>a short note " +
            n + "</td></tr>";
  }
  return html + "</tbody></table></body></html>";
}

// Rows x 20 cells of mixed content: numbers, words, sentences that wrap,
// links, bold and code, a line break, a block, and a cell spanning two
// columns every third row; wider than the page, so the columns share the
// width and cells wrap.
std::string MixedTable(int64_t Rows) {
  std::string html = "<html><head><style>body{font:13px 'Liberation Sans'}td,th{border:1px solid #ddd;padding:2px 4px}"
                     "code{font-family:'Liberation Mono'}</style></head><body><table><thead><tr>";
  for (int c = 0; c < 20; ++c) html += "<th>Column " + std::to_string(c) + "</th>";
  html += "</tr></thead><tbody>";
  for (int64_t i = 0; i < Rows; ++i) {
    const std::string n = std::to_string(i);
    html += "<tr>";
    for (int c = 0; c < 20; ++c) {
      switch ((i + c) % 9) {
        case 0: html += "<td>" + std::to_string(i * 31 + c) + "</td>"; break;
        case 1: html += "<td><a href='#r" + n + "'>entry " + n + "</a></td>"; break;
        case 2: html += "<td>a longer sentence of several words that has to wrap in " + n + "</td>"; break;
        case 3: html += "<td><b>bold</b> and plain</td>"; break;
        case 4: html += "<td><code>f(" + n + ")</code></td>"; break;
        case 5: html += "<td>first<br>second</td>"; break;
        case 6: html += "<td><div>block " + n + "</div></td>"; break;
        default: html += "<td>x" + std::to_string(c) + "</td>"; break;
      }
      if (c == 10 && i % 3 == 0) {
        html += "<td colspan=2>spanning two columns " + n + "</td>";
        ++c;
      }
    }
    html += "</tr>";
  }
  return html + "</tbody></table></body></html>";
}

// The benchmark page's tables, one after the other, with the page's head.
const std::string& PageTables() {
  static const std::string page = [] {
    const std::string& bytes = htbench::PageBytes();
    const size_t body = bytes.find("<body");
    std::string out = bytes.substr(0, body == std::string::npos ? 0 : body) + "<body>";
    const std::regex table("<table[\\s\\S]*?</table>", std::regex::icase);
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), table); it != std::sregex_iterator(); ++it)
      out += it->str() + "\n";
    return out + "</body></html>";
  }();
  return page;
}

std::unique_ptr<THtDocument> StyledDocument(const std::string& Html) {
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->Parse(Utf8ToWide(Html));
  doc->UpdateStyles();
  return doc;
}

void EngineRelayout(benchmark::State& state, const std::string& Html) {
  EnsureEngine();
  auto doc = StyledDocument(Html);
  doc->LayoutSize(800, 600);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    doc->LayoutSize(wide ? 800 : 799, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["height"] = double(doc->ExtentHeight);
}

void BM_Table8Columns_Engine(benchmark::State& state) {
  EngineRelayout(state, GeneratedTable(state.range(0)));
  state.counters["rows/s"] = benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Table8Columns_Engine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PageTables_Engine(benchmark::State& state) { EngineRelayout(state, PageTables()); }
BENCHMARK(BM_PageTables_Engine)->Unit(benchmark::kMillisecond);

// Parse, style and layout once per iteration (what litehtml's render of a
// fresh document costs is timed likewise below).
void BM_Table8Columns_EngineParseStyleLayout(benchmark::State& state) {
  EnsureEngine();
  const std::string html = GeneratedTable(state.range(0));
  for (auto _ : state) {
    auto doc = StyledDocument(html);
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
}
BENCHMARK(BM_Table8Columns_EngineParseStyleLayout)->Arg(10000)->Unit(benchmark::kMillisecond);

// Rows directly under the table (the parser makes no row group): the
// table wraps them in an implied one; 10,000 and 40,000 rows.
void BM_RowsWithoutGroup_EngineParseStyleLayout(benchmark::State& state) {
  EnsureEngine();
  std::string html = "<table>";
  for (int64_t i = 0; i < state.range(0); ++i) html += "<tr><td>" + std::to_string(i) + "</td><td>x</td></tr>";
  html += "</table>";
  for (auto _ : state) {
    auto doc = StyledDocument(html);
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
}
BENCHMARK(BM_RowsWithoutGroup_EngineParseStyleLayout)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

#ifdef HT_HAVE_LITEHTML

const std::string& MasterSheet() {
  static const std::string sheet = std::string(UserAgentCSSText()) + "\n" + std::string(TableDefaultsCSSText());
  return sheet;
}

void LitehtmlRender(benchmark::State& state, const std::string& Html) {
  EnsureEngine();
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  htbench::TQtContainer container;
  auto doc = litehtml::document::createFromUTF8(Html.c_str(), &container, &context);
  doc->render(800);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    doc->render(wide ? 800 : 799);
  }
  state.counters["height"] = double(doc->height());
}

void BM_Table8Columns_Litehtml(benchmark::State& state) {
  LitehtmlRender(state, GeneratedTable(state.range(0)));
  state.counters["rows/s"] = benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Table8Columns_Litehtml)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PageTables_Litehtml(benchmark::State& state) { LitehtmlRender(state, PageTables()); }
BENCHMARK(BM_PageTables_Litehtml)->Unit(benchmark::kMillisecond);

void BM_Table8Columns_LitehtmlParseStyleLayout(benchmark::State& state) {
  EnsureEngine();
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  htbench::TQtContainer container;
  const std::string html = GeneratedTable(state.range(0));
  for (auto _ : state) {
    auto doc = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
    doc->render(800);
    benchmark::DoNotOptimize(doc->height());
  }
}
BENCHMARK(BM_Table8Columns_LitehtmlParseStyleLayout)->Arg(10000)->Unit(benchmark::kMillisecond);

// The engine and litehtml in turns within each iteration, each timed by
// the thread's processor clock, so that both see the same machine load.
// Argument: 0 the 10,000-row table laid out again (at 799 and 800 px in
// turns), 1 the page's tables likewise, 2 the 10,000-row table parsed,
// styled and laid out, 3 a table of 3,000 rows x 20 columns of mixed
// content (MixedTable) laid out again. Counters: each one's milliseconds
// per layout and the ratio (the engine's speed over litehtml's).
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_TablesPaired(benchmark::State& state) {
  EnsureEngine();
  const int64_t kind = state.range(0);
  const std::string html = kind == 1 ? PageTables() : kind == 3 ? MixedTable(3000) : GeneratedTable(10000);
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  htbench::TQtContainer container;
  std::unique_ptr<THtDocument> doc;
  litehtml::document::ptr peer;
  if (kind != 2) {
    doc = StyledDocument(html);
    doc->LayoutSize(800, 600);
    peer = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
    peer->render(800);
  }
  double ours = 0, theirs = 0;
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    const int width = wide ? 800 : 799;
    const double t0 = ThreadSeconds();
    if (kind == 2) {
      auto fresh = StyledDocument(html);
      fresh->LayoutSize(800, 600);
      benchmark::DoNotOptimize(fresh->ExtentHeight);
    } else {
      doc->LayoutSize(width, 600);
      benchmark::DoNotOptimize(doc->ExtentHeight);
    }
    const double t1 = ThreadSeconds();
    if (kind == 2) {
      auto fresh = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
      fresh->render(800);
      benchmark::DoNotOptimize(fresh->height());
    } else {
      peer->render(width);
    }
    const double t2 = ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const char* names[] = {"10000x8 layout", "page tables layout", "10000x8 parse+style+layout", "3000x20 mixed layout"};
  state.SetLabel(names[kind]);
  state.counters["engine_ms"] = ours * 1e3 / double(state.iterations());
  state.counters["peer_ms"] = theirs * 1e3 / double(state.iterations());
  state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_TablesPaired)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
