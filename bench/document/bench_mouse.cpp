// The mouse over laid-out documents: hit tests at random points of the
// sample page (the largest page of the benchmark corpus, laid out at 800 px
// with text measured by the Qt canvas), beside the walk over every element
// that the per-layer search replaces (GetElementsAtPoint); and mouse moves
// over a document of 50,000 elements whose paragraphs restyle on :hover,
// each move with its hit test, hover leave and enter, partial restyle and
// event drain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/render/bench_corpus_layout.h"
#include "bench_corpus.h"
#include "document/htmldraw_document.h"

namespace {

using namespace ht;

// Every element counts as painted, as after paint passes over the whole
// page (the views of a scrolled host), so every point can find its element.
void MarkPainted(THtDocument& Doc) {
  for (TElement* e = &Doc; e; e = e->NextElement()) e->SetFlag(nfPainted, true);
}

struct TPage {
  std::unique_ptr<THtDocument> Doc;
  int64_t Elements = 0;
  explicit TPage(const std::string& Html) {
    htbench::EnsureEngine();
    Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    Doc->Parse(Utf8ToWide(Html));
    Doc->UpdateStyles();
    Doc->LayoutSize(800, 600);
    MarkPainted(*Doc);
    for (TElement* e = Doc.get(); e; e = e->NextElement()) ++Elements;
  }
};

TPage& SamplePage() {
  static TPage page(htbench::PageBytes());
  return page;
}

// 10,000 paragraphs of five elements each (p, three texts, b); a paragraph
// under the mouse changes colour.
TPage& HoverPage() {
  static TPage page([] {
    std::string html = "<html><head><style>p{margin:2px 0} p:hover{color:#c00000}</style></head><body>";
    for (int i = 0; i < 10000; ++i) html += "<p>Paragraph " + std::to_string(i) + " <b>bold</b> words</p>";
    return html + "</body></html>";
  }());
  return page;
}

struct TRandomPoint {
  uint32_t Seed = 1;
  int32_t Next(int32_t Range) {
    Seed = Seed * 1664525u + 1013904223u;
    return int32_t((Seed >> 8) % uint32_t(Range > 0 ? Range : 1));
  }
};

void BM_Mouse_HitTestSamplePage(benchmark::State& state) {
  TPage& page = SamplePage();
  THtDocument& doc = *page.Doc;
  TRandomPoint r;
  int64_t found = 0;
  for (auto _ : state) {
    const float x = float(r.Next(800)), y = float(r.Next(doc.ExtentHeight));
    doc.Mouse.Event.Target = nullptr;
    TPaintContext layer;
    layer.Layout = &doc.LayoutContext;
    doc.HitTest(x, y, 0, true, layer);
    found += doc.Mouse.Event.Target != nullptr;
  }
  state.counters["hit tests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["elements"] = double(page.Elements);
}
BENCHMARK(BM_Mouse_HitTestSamplePage);

// The walk over every element that a point query costs without the
// per-layer search.
void BM_Mouse_ElementsAtPointSamplePage(benchmark::State& state) {
  TPage& page = SamplePage();
  THtDocument& doc = *page.Doc;
  TRandomPoint r;
  for (auto _ : state) {
    const int32_t x = r.Next(800), y = r.Next(doc.ExtentHeight);
    benchmark::DoNotOptimize(doc.GetElementsAtPoint(x, y).size());
  }
  state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mouse_ElementsAtPointSamplePage)->Unit(benchmark::kMicrosecond);

// Moves over the 50,000-element page: each lands on a random paragraph, so
// the previous one loses :hover and the new one gains it (two partial
// restyles per move).
void BM_Mouse_MoveHover50k(benchmark::State& state) {
  TPage& page = HoverPage();
  THtDocument& doc = *page.Doc;
  TRandomPoint r;
  for (auto _ : state) doc.MouseMove(r.Next(400), r.Next(doc.ExtentHeight), 0);
  state.counters["moves/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["elements"] = double(page.Elements);
}
BENCHMARK(BM_Mouse_MoveHover50k)->Unit(benchmark::kMicrosecond);

}  // namespace
