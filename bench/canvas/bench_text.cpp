// Text runs and font width lookups over a multilingual corpus (Latin,
// Cyrillic, Greek, CJK, Hangul, Hebrew, Arabic, emoji, numbers and
// punctuation), repeated to about 1 MB of UTF-16 text. Throughput counts
// UTF-16 bytes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "canvas/htcanvas_contract.h"

using namespace ht;

namespace {

const WString& Corpus() {
  static const WString corpus = [] {
    std::ifstream in(HT_BENCH_DATA_DIR "/multilingual.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const WString sample = Utf8ToWide(s.str());
    WString text;
    while (!sample.empty() && text.size() < (size_t(1) << 19)) text += sample;
    return text;
  }();
  return corpus;
}

void BM_SplitText(benchmark::State& state) {
  const WString& text = Corpus();
  THtTextRuns runs;
  for (auto _ : state) {
    runs.Clear();
    THtCanvasClass::Base().SplitText(text, runs, THtTextRun::ClassRef);
    benchmark::DoNotOptimize(runs.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(WChar)));
  state.counters["runs"] = double(runs.Count());
}
BENCHMARK(BM_SplitText)->Unit(benchmark::kMillisecond);

// Layout asks the font for the width of every run it measures; after the
// first pass every distinct word is in the cache.
void BM_CachedTextWidth(benchmark::State& state) {
  const WString& text = Corpus();
  THtTextRuns runs;
  HtSplitText(text, runs, THtTextRun::ClassRef);
  auto fonts = THtCanvasClass::Base().CreateFontCollection();
  THtFont& font = fonts->GetFont(u"Arial", 0, 16);
  for (const auto& r : runs) font.AddCachedWidthPart(text, r->Start, r->Len, float(r->Len) * 7);
  int64_t lookups = 0;
  for (auto _ : state) {
    float total = 0;
    for (const auto& r : runs) {
      float w = 0;
      font.FindCachedWidth(text, r->Start, r->Len, w);
      total += w;
    }
    benchmark::DoNotOptimize(total);
    lookups += runs.Count();
  }
  state.SetItemsProcessed(lookups);
  state.counters["distinct"] = double(font.CachedWidthCount());
}
BENCHMARK(BM_CachedTextWidth)->Unit(benchmark::kMillisecond);

}  // namespace
