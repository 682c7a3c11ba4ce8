// Tokenizer and pull-parser throughput over a large page.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_corpus.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tokenizer.h"

namespace {

// Converted once, on the first call, and then shared by the benchmarks that follow. They must not
// change it, so each iteration works on its own copy.
const ht::WString& Corpus() {
  static const ht::WString corpus = ht::Utf8ToWide(htbench::CorpusBytes());
  return corpus;
}

void BM_Tokenize(benchmark::State& state) {
  const ht::WString& text = Corpus();
  int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The tokenizer consumes its text by move, so every iteration needs a new copy; it is made
    // with the clock stopped to keep the copying out of the result.
    ht::WString copy = text;
    state.ResumeTiming();
    ht::THTMLTokenizer t(std::move(copy), false);
    for (;;) {
      // Has to be worked out before Next replaces the current token: in class="x" the call made
      // after the equals sign passes true, the others false.
      bool valueExpected = t.Token().Kind == ht::THtmlTokenKind::tkEquals;
      // A false result alone does not end the loop: away from the end of the text it is counted as
      // a token and reading goes on.
      if (!t.Next(valueExpected) && t.Eof()) break;
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(ht::WChar)));
  // The counter grew over all iterations; the division gives the tokens of one pass.
  state.counters["tokens"] = double(tokens) / double(state.iterations());
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_ParseEvents(benchmark::State& state) {
  const ht::WString& text = Corpus();
  int64_t events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ht::WString copy = text;
    state.ResumeTiming();
    ht::THtmlParser p(std::move(copy));
    while (p.Next()) ++events;
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(ht::WChar)));
  state.counters["events"] = double(events) / double(state.iterations());
}
BENCHMARK(BM_ParseEvents)->Unit(benchmark::kMillisecond);

// Hostile input: one tag with many attributes in reverse name order, and a
// style element full of comment openers. Both must stay linear-ish.
void BM_ParseManyAttributes(benchmark::State& state) {
  // For an argument of 3 the text is <a a3=x a2=x a1=x><style><!--<!--<!--</style>. No comment is
  // ever closed, so a search for the end started anew at each opener would take quadratic time.
  ht::WString text = u"<a";
  for (int i = int(state.range(0)); i > 0; --i) text += ht::Utf8ToWide(" a" + std::to_string(i) + "=x");
  text += u"><style>";
  for (int i = 0; i < state.range(0); ++i) text += u"<!--";
  text += u"</style>";
  for (auto _ : state) {
    // The text is needed again in the next iteration, so it is not moved, and any copying counts
    // as parsing time.
    ht::THtmlParser p(text);
    while (p.Next()) {
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(ht::WChar)));
}
BENCHMARK(BM_ParseManyAttributes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HTMLEncode(benchmark::State& state) {
  // Text of mixed scripts with a few characters that need escaping.
  ht::WString text;
  // Each phrase holds one &, one < and one >, 6,000 in all, thinly spread among characters of one
  // to three UTF-8 bytes.
  for (int i = 0; i < 2000; ++i) text += u"Gr\u00FC\u00DFe & <Welt> \u2014 \u041F\u0440\u0438\u0432\u0435\u0442 \u4E2D\u6587 \u20AC5. ";
  for (auto _ : state) benchmark::DoNotOptimize(ht::HTMLEncode(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(ht::WChar)));
}
BENCHMARK(BM_HTMLEncode);

}  // namespace
