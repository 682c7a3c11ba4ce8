// Painting through the Qt canvas: a viewport repaint of the large corpus
// document at several scroll positions (frames per second), and the whole
// road from HTML to pixels for the sample page and the corpus (pages per
// second).
#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>

#include "bench/render/bench_corpus_layout.h"
#include "bench_corpus.h"

namespace {

using namespace ht;

constexpr int kViewWidth = 1280, kViewHeight = 800;

uintptr_t TargetOf(QImage& Image) { return reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&Image)); }

std::unique_ptr<THtDocument> LoadDocument(const std::string& Html) {
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->BackgroundColor = 0xFFFFFFFF;
  doc->Parse(Utf8ToWide(Html));
  doc->UpdateStyles();
  return doc;
}

// The large document laid out once at 1,280 px.
THtDocument& LargePage() {
  static std::unique_ptr<THtDocument> doc = [] {
    htbench::EnsureEngine();
    auto d = LoadDocument(htbench::CorpusBytes());
    d->LayoutSize(kViewWidth, kViewHeight);
    return d;
  }();
  return *doc;
}

// Arg: the scroll position in percent of the scrollable height.
void BM_Paint_LargePageViewport(benchmark::State& state) {
  THtDocument& doc = LargePage();
  QImage target(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  const TRect view{0, 0, kViewWidth, kViewHeight};
  const float scroll = float(std::max(0, doc.ExtentHeight - kViewHeight)) * float(state.range(0)) / 100.0f;
  doc.Paint(TargetOf(target), view, 0, 0, -scroll, view);
  for (auto _ : state) {
    doc.Paint(TargetOf(target), view, 0, 0, -scroll, view);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["page_px"] = double(doc.ExtentHeight);
}
BENCHMARK(BM_Paint_LargePageViewport)->Arg(0)->Arg(10)->Arg(50)->Arg(90)->Arg(100)->Unit(benchmark::kMillisecond);

// A repaint per step of a scroll through the middle of the document, 40 px
// a step.
void BM_Paint_LargePageScrolling(benchmark::State& state) {
  THtDocument& doc = LargePage();
  QImage target(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  const TRect view{0, 0, kViewWidth, kViewHeight};
  const float start = float(doc.ExtentHeight) / 2;
  float scroll = start;
  for (auto _ : state) {
    scroll = scroll > start + 40000 ? start : scroll + 40;
    doc.Paint(TargetOf(target), view, 0, 0, -scroll, view);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Paint_LargePageScrolling)->Unit(benchmark::kMillisecond);

// Parse, style, layout and paint of a whole page into a 1,280 x 800 view.
// Arg 0: the sample page; 1: the large corpus document.
void BM_Paint_ParseStyleLayoutPaint(benchmark::State& state) {
  htbench::EnsureEngine();
  const std::string& html = state.range(0) == 0 ? htbench::PageBytes() : htbench::CorpusBytes();
  QImage target(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  const TRect view{0, 0, kViewWidth, kViewHeight};
  for (auto _ : state) {
    std::unique_ptr<THtDocument> doc = LoadDocument(html);
    doc->Paint(TargetOf(target), view, 0, 0, 0, view);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Paint_ParseStyleLayoutPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
