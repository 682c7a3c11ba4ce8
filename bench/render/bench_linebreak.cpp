// Lines broken and placed per second: every block of the benchmark corpus
// with inline text is broken into lines at a fixed width (300, 800 and
// 1,600 px) after one horizontal pass; then the extremes of paragraph size,
// a 1 MB paragraph without a space (one overflowing line, and cut by
// characters under word-break: break-word) and one line of 100,000 inline
// elements, whose cost must grow in proportion to their size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_corpus.h"
#include "bench_corpus_layout.h"

namespace {

using namespace ht;
using htbench::TCorpusLayout;

TCorpusLayout& Corpus() {
  htbench::EnsureEngine();
  static TCorpusLayout corpus(htbench::CorpusBytes());
  return corpus;
}

// Breaks every block of C at Width; the number of lines made.
int64_t BreakAll(TCorpusLayout& C, float Width) {
  int64_t lines = 0;
  for (auto& block : C.Blocks) {
    TElement* owner = block.first;
    owner->ContentWidth = Width;
    TFlow& flow = owner->EnsureFlow();
    flow.StartBlock = flow.FirstBlock;
    flow.StartY = 0;
    flow.BreakLines();
    lines += flow.GetLineCount();
  }
  return lines;
}

void BM_LineBreak_Corpus(benchmark::State& state) {
  TCorpusLayout& c = Corpus();
  const float width = float(state.range(0));
  int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Pass();  // blocks split at an earlier width are whole again
    state.ResumeTiming();
    lines += BreakAll(c, width);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * c.Units * 2);
  state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
  state.counters["lines"] = double(lines) / double(state.iterations());
}
BENCHMARK(BM_LineBreak_Corpus)->Arg(300)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);

// One paragraph of Body inside a document of its own.
std::unique_ptr<TCorpusLayout> Paragraph(const std::string& Style, const std::string& Body) {
  htbench::EnsureEngine();
  return std::make_unique<TCorpusLayout>("<html><body><p style='" + Style + "'>" + Body + "</p></body></html>");
}

void RunParagraph(benchmark::State& state, TCorpusLayout& C, float Width) {
  int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    C.Pass();
    state.ResumeTiming();
    lines += BreakAll(C, Width);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * C.Units * 2);
  state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
  state.counters["lines"] = double(lines) / double(state.iterations());
}

// Argument: the paragraph's length in characters (1 MB at the largest).
void BM_LineBreak_Unbreakable(benchmark::State& state) {
  static std::unique_ptr<TCorpusLayout> p;
  static int64_t made = 0;
  if (made != state.range(0)) p = Paragraph("", std::string(size_t(state.range(0)), 'x')), made = state.range(0);
  RunParagraph(state, *p, 800);
}
BENCHMARK(BM_LineBreak_Unbreakable)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LineBreak_UnbreakableBrokenByCharacters(benchmark::State& state) {
  static std::unique_ptr<TCorpusLayout> p;
  static int64_t made = 0;
  if (made != state.range(0))
    p = Paragraph("word-break:break-word", std::string(size_t(state.range(0)), 'x')), made = state.range(0);
  RunParagraph(state, *p, 800);
}
BENCHMARK(BM_LineBreak_UnbreakableBrokenByCharacters)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Argument: inline elements on the one line (white-space: nowrap).
void BM_LineBreak_InlineElementsOnOneLine(benchmark::State& state) {
  static std::unique_ptr<TCorpusLayout> p;
  static int64_t made = 0;
  if (made != state.range(0)) {
    std::string body;
    for (int64_t i = 0; i < state.range(0); ++i) body += "<b>x</b>";
    p = Paragraph("white-space:nowrap", body), made = state.range(0);
  }
  RunParagraph(state, *p, 800);
}
BENCHMARK(BM_LineBreak_InlineElementsOnOneLine)->Arg(10000)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
