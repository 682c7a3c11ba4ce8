// Documents built per second from the benchmark page corpus (parse, element
// classes and order keys, structure pass), beside the plain tree build of
// the same text, so the cost of the element layer is read off one run.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_corpus.h"
#include "canvas/htcanvas_contract.h"
#include "document/htmldraw_document.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tree.h"

namespace {

// Argument 0: the corpus of a few MB; 1: the sample page alone (80 KB).
const ht::WString& InputText(const benchmark::State& state) {
  static const ht::WString corpus = ht::Utf8ToWide(htbench::CorpusBytes());
  static const ht::WString page = ht::Utf8ToWide(htbench::PageBytes());
  return state.range(0) == 0 ? corpus : page;
}

void SetRates(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(InputText(state).size() * 2));
  state.counters["documents/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Document_Parse(benchmark::State& state) {
  for (auto _ : state) {
    auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasClass::Base());
    doc->Parse(InputText(state));
    benchmark::DoNotOptimize(doc.get());
  }
  SetRates(state);
}
BENCHMARK(BM_Document_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Document_PlainTree(benchmark::State& state) {
  for (auto _ : state) {
    auto root = ht::THtNode::CreateTag(&ht::THtmlNode::ClassInfo(), u"");
    ht::THtmlParser parser(InputText(state), false);
    ht::SetParserRoot(parser, root.get(), root.get());
    static_cast<ht::THtmlNode*>(root.get())->ReadChildren(parser);
    benchmark::DoNotOptimize(root.get());
  }
  SetRates(state);
}
BENCHMARK(BM_Document_PlainTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new document with a one-line page, styled and laid out: what a small
// document costs apart from its content (the whole-pipeline fuzz target
// makes one per input).
void BM_Document_SmallPage(benchmark::State& state) {
  const ht::WString page = u"<p>Hello <b>world</b></p>";
  for (auto _ : state) {
    auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasClass::Base());
    doc->Parse(page);
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc.get());
  }
  state.counters["documents/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Document_SmallPage)->Unit(benchmark::kMicrosecond);

}  // namespace
