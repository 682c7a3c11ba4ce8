// Style-sheet parsing over the Bootstrap corpus: rules, selectors compiled,
// declarations prepared and shorthands expanded, every section kept as a
// style sheet keeps them. When litehtml is installed, its style-sheet parser
// (which also expands shorthands) runs on the same bytes in the same
// program. Argument 0 leaves freeing the parsed sheet out of the timing,
// argument 1 counts it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/css/css_corpus.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_props.h"

#ifdef HT_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace {

using ht::bench::CSSSheets;
using ht::bench::CSSSourceBytes;

void BM_CSSParseSheets(benchmark::State& state) {
  if (!ht::CSSProperties()) ht::RegisterCSSProperties();
  const ht::WString& text = CSSSheets();
  if (text.size() < 100000) state.SkipWithError("benchmark style sheets not found");
  const bool timeFreeing = state.range(0) != 0;
  size_t rules = 0, declarations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ht::WString copy = text;
    std::vector<std::unique_ptr<ht::TCSSSection>> sections;
    sections.reserve(8192);
    state.ResumeTiming();
    {
      ht::TCSSParser parser(std::move(copy));
      while (parser.ParseRule()) sections.push_back(std::move(parser.Section));
    }
    state.PauseTiming();
    rules = sections.size();
    declarations = 0;
    for (const auto& s : sections) declarations += s->ExpandedDeclarations.size();
    if (timeFreeing) state.ResumeTiming();
    sections.clear();
    if (!timeFreeing) state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(CSSSourceBytes().size()));
  state.counters["rules"] = double(rules);
  state.counters["declarations"] = double(declarations);
}
BENCHMARK(BM_CSSParseSheets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef HT_HAVE_LITEHTML
void BM_LitehtmlParseSheets(benchmark::State& state) {
  const std::string& bytes = CSSSourceBytes();
  const bool timeFreeing = state.range(0) != 0;
  size_t selectors = 0;
  for (auto _ : state) {
    auto sheet = std::make_unique<litehtml::css>();
    sheet->parse_stylesheet(bytes.c_str(), "", nullptr, nullptr);
    state.PauseTiming();
    selectors = sheet->selectors().size();
    if (timeFreeing) state.ResumeTiming();
    sheet.reset();
    if (!timeFreeing) state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["selectors"] = double(selectors);
}
BENCHMARK(BM_LitehtmlParseSheets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
