// Style and layout of the sample page (the largest page of the benchmark
// corpus) at 800 px with text measured by the Qt canvas, beside litehtml
// laying out the same page with text measured by the same Qt fonts, and
// the relayout after one style change. The page is parsed once; each
// iteration restyles and lays it out again (for litehtml: renders it again
// from a freshly parsed document, since it has no separate restyle).
// The relayout benchmarks change only the width (800 and 799 px in turn,
// as a window being resized), on the sample page and on pages with a
// floated sidebar of fixed width beside it, for both engines. The sidebar
// holds the body of one real page of the corpus per argument (the index in
// htbench::kRealPages), the main column the sample page's body: the main
// column follows the width, the sidebar keeps its layout, so the relayout
// should cost about the same whatever the sidebar holds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/document/litehtml_qt_container.h"
#include "bench/render/bench_corpus_layout.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"

namespace {

using namespace ht;

using htbench::EnsureEngine;

const WString& PageText() {
  static const WString page = Utf8ToWide(htbench::PageBytes());
  return page;
}

std::unique_ptr<THtDocument> ParsedPage() {
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->Parse(PageText());
  return doc;
}

int64_t CountElements(THtDocument& Doc) {
  int64_t n = 0;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) ++n;
  return n;
}

// Full restyle and layout of the parsed page at 800 px per iteration.
void BM_PageLayout_Engine800(benchmark::State& state) {
  EnsureEngine();
  auto doc = ParsedPage();
  const int64_t elements = CountElements(*doc);
  for (auto _ : state) {
    doc->UpdateStyles();
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["elements"] = double(elements);
  state.counters["height"] = double(doc->ExtentHeight);
}
BENCHMARK(BM_PageLayout_Engine800)->Unit(benchmark::kMillisecond);

// One inline style changes (a width flips) and the page is laid out again
// (restyling only what the change marked).
void BM_PageLayout_EngineRelayoutAfterStyleChange(benchmark::State& state) {
  EnsureEngine();
  auto doc = ParsedPage();
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  auto* target = static_cast<TElement*>(doc->FindElement(u"section"));
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    if (target) target->SetStyleAttr(wide ? u"width:400px" : u"width:300px");
    // The layout pass restyles what the change marked, then lays out.
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  // Shows that the change took effect: 400 or 300 plus the box's extras.
  if (target) state.counters["target width"] = double(target->GetBoxWidth());
}
BENCHMARK(BM_PageLayout_EngineRelayoutAfterStyleChange)->Unit(benchmark::kMillisecond);

// The content of a page's body element.
std::string BodyOf(const std::string& Page) {
  size_t start = Page.find("<body");
  start = start == std::string::npos ? 0 : Page.find('>', start) + 1;
  const size_t end = Page.rfind("</body>");
  return Page.substr(start, (end == std::string::npos || end < start ? Page.size() : end) - start);
}

// The body of real page Index in a floated sidebar 300 px wide, beside
// the sample page's body.
const std::string& SidebarPageBytes(int Index) {
  static std::string pages[htbench::kRealPageCount];
  std::string& page = pages[Index];
  if (page.empty())
    page = "<!DOCTYPE html><html><head><style>body{margin:8px} #side{float:left;width:300px;padding:0 8px}"
           " #main{margin-left:330px}</style></head><body><div id=side>" +
           BodyOf(htbench::RealPageBytes(Index)) + "</div><div id=main>" + BodyOf(htbench::PageBytes()) +
           "</div></body></html>";
  return page;
}

// The page laid out at 800 and 799 px in turn: styles stay, only the width
// changes.
void EngineRelayoutWidths(benchmark::State& state, const std::string& Html) {
  EnsureEngine();
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->Parse(Utf8ToWide(Html));
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    doc->LayoutSize(wide ? 800 : 799, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["elements"] = double(CountElements(*doc));
  // Whether the sidebar (when there is one) kept its layout in the last pass,
  // and whether the extent walk took its inside from its record.
  if (TElement* side = doc->GetElementById(nullptr, u"side")) {
    state.counters["side kept"] =
        side->GetLayoutMemo() && side->GetLayoutMemo()->KeptPass == side->GetLayoutContext().LayoutPass;
    state.counters["side recorded"] = side->InsideIdle();
    // The elements inside whose step after layout runs (controls).
    state.counters["side steps"] = side->GetLayoutMemo() ? double(side->GetLayoutMemo()->InsideSteps.size()) : 0;
  }
}

void BM_PageLayout_EngineRelayoutWidth(benchmark::State& state) { EngineRelayoutWidths(state, htbench::PageBytes()); }
BENCHMARK(BM_PageLayout_EngineRelayoutWidth)->Unit(benchmark::kMillisecond);

void BM_SidebarLayout_EngineRelayoutWidth(benchmark::State& state) {
  const int index = int(state.range(0));
  EngineRelayoutWidths(state, SidebarPageBytes(index));
  state.SetLabel(htbench::kRealPages[index]);
}
BENCHMARK(BM_SidebarLayout_EngineRelayoutWidth)
    ->DenseRange(0, htbench::kRealPageCount - 1)
    ->Unit(benchmark::kMillisecond);

#ifdef HT_HAVE_LITEHTML

// Both engines start from the same user-agent rules.
const std::string& MasterSheet() {
  static const std::string sheet = std::string(UserAgentCSSText()) + "\n" + std::string(TableDefaultsCSSText());
  return sheet;
}

// litehtml has no restyle of a parsed document: each iteration parses,
// styles and renders the page (parsing alone is timed below, so the
// difference is its style and layout).
void BM_PageLayout_Litehtml800(benchmark::State& state) {
  EnsureEngine();
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  htbench::TQtContainer container;
  int height = 0;
  for (auto _ : state) {
    auto doc = litehtml::document::createFromUTF8(htbench::PageBytes().c_str(), &container, &context);
    doc->render(800);
    height = doc->height();
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["height"] = double(height);
}
BENCHMARK(BM_PageLayout_Litehtml800)->Unit(benchmark::kMillisecond);

// litehtml laying out an already styled page again at 800 px (its render
// pass alone, after a first render at another width).
void BM_PageLayout_LitehtmlRender800(benchmark::State& state) {
  EnsureEngine();
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  htbench::TQtContainer container;
  auto doc = litehtml::document::createFromUTF8(htbench::PageBytes().c_str(), &container, &context);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    doc->render(wide ? 800 : 799);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageLayout_LitehtmlRender800)->Unit(benchmark::kMillisecond);

// The sidebar pages rendered by litehtml at 800 and 799 px in turn.
void BM_SidebarLayout_LitehtmlRenderWidth(benchmark::State& state) {
  EnsureEngine();
  const int index = int(state.range(0));
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  htbench::TQtContainer container;
  auto doc = litehtml::document::createFromUTF8(SidebarPageBytes(index).c_str(), &container, &context);
  doc->render(800);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    doc->render(wide ? 800 : 799);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(htbench::kRealPages[index]);
}
BENCHMARK(BM_SidebarLayout_LitehtmlRenderWidth)
    ->DenseRange(0, htbench::kRealPageCount - 1)
    ->Unit(benchmark::kMillisecond);

// The engine's counterpart of the line above: parse, style and layout.
void BM_PageLayout_EngineParseStyleLayout800(benchmark::State& state) {
  EnsureEngine();
  for (auto _ : state) {
    auto doc = ParsedPage();
    doc->UpdateStyles();
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageLayout_EngineParseStyleLayout800)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
