// Lines broken and placed per second: every block of the benchmark corpus
// with inline text is broken into lines at a fixed width (300, 800 and
// 1,600 px) after one horizontal pass; then the extremes of paragraph size,
// a 1 MB paragraph without a space (one overflowing line, and cut by
// characters under word-break: break-word) and one line of 100,000 inline
// elements, whose cost must grow in proportion to their size.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench_corpus.h"
#include "bench_corpus_layout.h"

namespace {

using namespace ht;
using htbench::TCorpusLayout;

TCorpusLayout& Corpus() {
  htbench::EnsureEngine();
  // Kept to the end of the process, as the paragraphs below are.
  static TCorpusLayout& corpus = *new TCorpusLayout(htbench::CorpusBytes());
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

// One paragraph of Body inside a document of its own, made once per style
// and body and kept to the end of the process: freed by the static
// destructors, documents would outlive the engine's own statics.
TCorpusLayout& Paragraph(const std::string& Style, const std::string& Body) {
  static auto& made = *new std::map<std::string, std::unique_ptr<TCorpusLayout>>;
  std::unique_ptr<TCorpusLayout>& p = made[Style + '\n' + Body];
  if (!p) {
    htbench::EnsureEngine();
    p = std::make_unique<TCorpusLayout>("<html><body><p style='" + Style + "'>" + Body + "</p></body></html>");
  }
  return *p;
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
  RunParagraph(state, Paragraph("", std::string(size_t(state.range(0)), 'x')), 800);
}
BENCHMARK(BM_LineBreak_Unbreakable)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LineBreak_UnbreakableBrokenByCharacters(benchmark::State& state) {
  RunParagraph(state, Paragraph("word-break:break-word", std::string(size_t(state.range(0)), 'x')), 800);
}
BENCHMARK(BM_LineBreak_UnbreakableBrokenByCharacters)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One line of N inline elements (white-space: nowrap).
TCorpusLayout& InlineElements(int64_t N) {
  std::string body;
  for (int64_t i = 0; i < N; ++i) body += "<b>x</b>";
  return Paragraph("white-space:nowrap", body);
}

// Argument: inline elements on the one line.
void BM_LineBreak_InlineElementsOnOneLine(benchmark::State& state) {
  RunParagraph(state, InlineElements(state.range(0)), 800);
}
BENCHMARK(BM_LineBreak_InlineElementsOnOneLine)->Arg(10000)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor under the benchmark above: one walk along the same chain that
// reads, per block, only what breaking must read (its width, flags and its
// element's style), after the same horizontal pass. Its time per block
// grows with the element count as the breaking's does: the growth is the
// memory the elements and their styles take, not work per block.
void BM_LineBreak_InlineElementsChainWalk(benchmark::State& state) {
  TCorpusLayout& c = InlineElements(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    c.Pass();
    state.ResumeTiming();
    float sum = 0;
    for (auto& block : c.Blocks)
      for (THtLineBlock* b = block.first->EnsureFlow().FirstBlock; b; b = b->Next) {
        TBaseElementStyle* s = b->Element ? b->Element->GetStyle() : nullptr;
        sum += b->Width + float(b->Flags & 7) + (s ? s->FontSize + float(s->WhiteSpace) : 0);
      }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_LineBreak_InlineElementsChainWalk)->Arg(10000)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
