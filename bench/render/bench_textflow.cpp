// Text runs appended to flows and measured per second, over the text of the
// benchmark page corpus laid out by the Qt canvas: every text element
// rebuilds its runs, measures them and appends its blocks to the flow of its
// block, once with the fonts' width caches warm (every word measured before)
// and once with a new font collection per pass (every word measured afresh;
// the corpus repeats its page, so there the page's sample alone shows the
// cost of words never measured before).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/canvas/qt_application.h"
#include "bench_corpus.h"
#include "bench_corpus_layout.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"

namespace {

using namespace ht;

using htbench::TCorpusLayout;

// Argument 0: the corpus of a few MB; 1: the sample page alone (80 KB).
TCorpusLayout& Corpus(const benchmark::State& state) {
  htbench::EnsureEngine();
  static TCorpusLayout corpus(htbench::CorpusBytes());
  static TCorpusLayout page(htbench::PageBytes());
  return state.range(0) == 0 ? corpus : page;
}

void Report(benchmark::State& state, int64_t Runs) {
  TCorpusLayout& c = Corpus(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * c.Units * 2);
  state.counters["runs/s"] = benchmark::Counter(double(Runs), benchmark::Counter::kIsRate);
  state.counters["texts"] = double(c.Texts);
}

void BM_TextFlow_WarmWidthCache(benchmark::State& state) {
  TCorpusLayout& c = Corpus(state);
  c.Pass();  // every word is in the cache from here on
  int64_t runs = 0;
  for (auto _ : state) runs += c.Pass();
  Report(state, runs);
}
BENCHMARK(BM_TextFlow_WarmWidthCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextFlow_ColdWidthCache(benchmark::State& state) {
  TCorpusLayout& c = Corpus(state);
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // New fonts: their width caches start empty.
    c.Doc->OwnedFonts = c.Doc->CanvasClass->CreateFontCollection();
    c.Doc->FontCollection = c.Doc->OwnedFonts.get();
    for (auto& block : c.Blocks)
      for (TTextElement* t : block.second) t->ClearCache();
    state.ResumeTiming();
    runs += c.Pass();
  }
  Report(state, runs);
}
BENCHMARK(BM_TextFlow_ColdWidthCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
