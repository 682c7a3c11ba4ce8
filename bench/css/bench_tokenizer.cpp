// CSS tokenizer throughput over real style sheets (see css_corpus.h).
#include <benchmark/benchmark.h>

#include "bench/css/css_corpus.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_tokenizer.h"

namespace {

using ht::bench::CSSSheets;
using ht::bench::CSSSourceBytes;

void BM_CSSTokenize(benchmark::State& state) {
  const ht::WString& text = CSSSheets();
  // Sheets that can't be opened add only their newline to the corpus, so with all four missing the
  // text is 4 characters long and falls under this bound.
  if (text.size() < 100000) state.SkipWithError("benchmark style sheets not found");
  int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The tokenizer is handed its string by move, so each pass needs a fresh copy of the shared
    // text; the copying stays outside the timed part.
    ht::WString copy = text;
    state.ResumeTiming();
    ht::TCSSTokenizer t(std::move(copy));
    while (t.NextToken()) ++tokens;
    benchmark::DoNotOptimize(t.Token);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(CSSSourceBytes().size()));
  // The count runs on over all passes, so dividing by the iterations gives the tokens of one pass.
  state.counters["tokens"] = double(tokens) / double(state.iterations());
}
BENCHMARK(BM_CSSTokenize)->Unit(benchmark::kMillisecond);

// Lengths as the style readers meet them: every number, percentage and
// dimension token of the sheets read into a measure and converted.
void BM_CSSMeasures(benchmark::State& state) {
  ht::TCSSTokens tokens;
  ht::TCSSTokenizer t(CSSSheets());
  // Collected before the timed loop, so tokenizing doesn't count towards the measure time.
  while (t.NextToken())
    if (t.Token.TokenType == ht::TCSSTokenType::ctNumber || t.Token.TokenType == ht::TCSSTokenType::ctPercentage ||
        t.Token.TokenType == ht::TCSSTokenType::ctDimension)
      tokens.push_back(t.Token);
  const float base = 640;
  // Carried across passes and handed to DoNotOptimize, which keeps the conversions from being
  // optimized away.
  float sum = 0;
  for (auto _ : state) {
    ht::TCSSTokenSequence cursor(tokens);
    ht::TMeasure m;
    m.Init(nullptr);
    m.Base = &base;
    do {
      m.SetFromTokens(cursor);
      sum += m.ToPixels();
    } while (cursor.Advance(1));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tokens.size()));
}
BENCHMARK(BM_CSSMeasures)->Unit(benchmark::kMicrosecond);

}  // namespace
