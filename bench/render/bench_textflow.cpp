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
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"

namespace {

using namespace ht;

// The corpus as one document, and its visible text grouped by the block
// whose flow it joins.
struct TCorpusLayout {
  std::unique_ptr<THtDocument> Doc;
  std::vector<std::pair<TElement*, std::vector<TTextElement*>>> Blocks;
  int64_t Texts = 0;
  int64_t Units = 0;

  explicit TCorpusLayout(const std::string& Html) {
    Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    Doc->Parse(Utf8ToWide(Html));
    std::vector<TElement*> order;
    std::unordered_map<TElement*, size_t> index;
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode()) {
      auto* t = dynamic_cast<TTextElement*>(n);
      auto* owner = t ? dynamic_cast<TElement*>(t->ContainingBlock) : nullptr;
      if (!owner || !owner->IsVisible() || !t->GetParentElement()->IsVisible()) continue;
      auto [it, added] = index.emplace(owner, Blocks.size());
      if (added) Blocks.emplace_back(owner, std::vector<TTextElement*>{});
      Blocks[it->second].second.push_back(t);
      ++Texts;
      Units += int64_t(t->Content.size());
    }
  }
  // One horizontal pass over every block, its runs built and measured again.
  int64_t Pass() {
    int64_t runs = 0;
    for (auto& [owner, texts] : Blocks) {
      TFlow& flow = owner->EnsureFlow();
      flow.Reset();
      for (TTextElement* t : texts) {
        t->TextFlags &= ~TTextElement::tfDisplayText;
        t->LayoutElement();
        runs += t->Runs.Count();
      }
      flow.Finish();
      benchmark::DoNotOptimize(flow.MaxContentWidth);
    }
    return runs;
  }
};

// Argument 0: the corpus of a few MB; 1: the sample page alone (80 KB).
TCorpusLayout& Corpus(const benchmark::State& state) {
  static const bool ready = [] {
    bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()});
    HtInitializePlatformCanvas();
    return true;
  }();
  (void)ready;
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
