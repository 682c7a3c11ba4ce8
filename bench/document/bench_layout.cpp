// Style and layout of the sample page at 800 px: a whole document built,
// styled and laid out per iteration (read beside BM_Document_Parse for the
// parse share), and the relayout after one inline style change.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_corpus.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"

namespace {

const ht::WString& PageText() {
  static const ht::WString page = ht::Utf8ToWide(htbench::PageBytes());
  return page;
}

// The cascade needs the CSS engine's tables and the user-agent sheet.
void Initialize() {
  static bool done = false;
  if (!done) ht::HtInitialize(nullptr, {&ht::HtCssUnit(), &ht::HtDocumentUnit()});
  done = true;
}

void BM_Document_ParseStyleLayout800(benchmark::State& state) {
  Initialize();
  for (auto _ : state) {
    auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasClass::Base());
    doc->Parse(PageText());
    doc->UpdateStyles();
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PageText().size() * 2));
  state.counters["documents/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Document_ParseStyleLayout800)->Unit(benchmark::kMillisecond);

void BM_Document_RelayoutAfterStyleChange(benchmark::State& state) {
  Initialize();
  auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasClass::Base());
  doc->Parse(PageText());
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  auto* target = static_cast<ht::TElement*>(doc->FindElement(u"div"));
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    if (target) target->SetStyleAttr(wide ? u"width:400px" : u"width:300px");
    doc->UpdateStyles();
    doc->LayoutSize(800, 600);
  }
}
BENCHMARK(BM_Document_RelayoutAfterStyleChange)->Unit(benchmark::kMillisecond);

}  // namespace
