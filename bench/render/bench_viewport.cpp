// A viewport repaint of 1,280 x 800 in the middle of real pages (bench/data/
// pages/, the sample page and the large corpus document), on the Qt canvas
// (what the viewer paints with) and on the recording canvas, beside a paint
// of the whole page on the same canvas. What a repaint costs should follow
// the window, not the page.
//
// Arguments: the page's index in htbench::kRealPages (the corpus document
// last), the canvas (0: Qt, 1: recording), then what is painted (0: the
// window in the middle of the page, 1: the whole page). Run with
// repetitions on a loaded machine and report ranges.
#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>
#include <string>

#include "bench/render/bench_corpus_layout.h"
#include "bench_corpus.h"
#include "canvas/htcanvas_metacanvas.h"

namespace {

using namespace ht;

constexpr int kViewWidth = 1280, kViewHeight = 800;

// The real pages, then the large corpus document.
constexpr int kPageCount = htbench::kRealPageCount + 1;
bool IsCorpus(int Index) { return Index == htbench::kRealPageCount; }

const std::string& PageText(int Index) {
  return IsCorpus(Index) ? htbench::CorpusBytes() : htbench::RealPageBytes(Index);
}

uintptr_t TargetOf(QImage& Image) { return reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&Image)); }

// Each page and canvas laid out once at 1,280 x 800, kept for the program
// and never freed (freeing documents after the engine's shared styles at
// exit would wait on a lock that is gone).
THtDocument& Page(int Index, bool Recorded) {
  static auto* docs = new std::unique_ptr<THtDocument>[kPageCount * 2];
  std::unique_ptr<THtDocument>& doc = docs[Index * 2 + int(Recorded)];
  if (!doc) {
    htbench::EnsureEngine();
    const THtCanvasClass* cls =
        Recorded ? static_cast<const THtCanvasClass*>(&HtMetaCanvasClass()) : &HtCanvasLazarusClass();
    doc = std::make_unique<THtDocument>(cls, true);
    doc->BackgroundColor = 0xFFFFFFFF;
    doc->Parse(Utf8ToWide(PageText(Index)));
    doc->UpdateStyles();
    doc->LayoutSize(kViewWidth, kViewHeight);
  }
  return *doc;
}

void BM_Paint_PageViewport(benchmark::State& state) {
  const int index = int(state.range(0));
  const bool recorded = state.range(1) == 1, whole = state.range(2) == 1;
  THtDocument& doc = Page(index, recorded);
  QImage target(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  const TRect view{0, 0, kViewWidth, kViewHeight};
  const float scroll = float(std::max(0, doc.ExtentHeight - kViewHeight) / 2);
  // The whole page: the update area covers every row of the document at
  // this scroll; the Qt canvas still clips its pixels to the target.
  const TRect clip = whole ? TRect{0, -int32_t(scroll), kViewWidth, doc.ExtentHeight - int32_t(scroll)} : view;
  doc.DoubleBuffered = false;
  auto* meta = dynamic_cast<THtMetaCanvas*>(doc.Canvas.get());
  int64_t records = 0;
  const auto paint = [&] {
    doc.Paint(TargetOf(target), view, 0, 0, -scroll, clip);
    if (meta) {
      std::unique_ptr<THtMetaList> list = meta->TakeMetaList();
      records = list ? list->GetCount() : 0;
    }
  };
  paint();
  for (auto _ : state) {
    paint();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetLabel(IsCorpus(index) ? "corpus" : htbench::kRealPages[index]);
  state.counters["page_px"] = double(doc.ExtentHeight);
  if (meta) state.counters["records"] = double(records);
}
BENCHMARK(BM_Paint_PageViewport)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kPageCount - 1, 1), {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
