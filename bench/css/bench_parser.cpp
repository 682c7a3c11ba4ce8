// Style-sheet parsing over the Bootstrap corpus: rules, selectors compiled,
// declarations prepared and shorthands expanded, every section kept until
// the sheet is done (as a style sheet keeps them) and then freed. When
// litehtml is installed, its style-sheet parser (which also expands
// shorthands) runs on the same bytes in the same program.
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
  size_t rules = 0, declarations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ht::WString copy = text;
    state.ResumeTiming();
    ht::TCSSParser parser(std::move(copy));
    std::vector<std::unique_ptr<ht::TCSSSection>> sections;
    while (parser.ParseRule()) sections.push_back(std::move(parser.Section));
    rules = sections.size();
    declarations = 0;
    for (const auto& s : sections) declarations += s->ExpandedDeclarations.size();
    benchmark::DoNotOptimize(sections.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(CSSSourceBytes().size()));
  state.counters["rules"] = double(rules);
  state.counters["declarations"] = double(declarations);
}
BENCHMARK(BM_CSSParseSheets)->Unit(benchmark::kMillisecond);

#ifdef HT_HAVE_LITEHTML
void BM_LitehtmlParseSheets(benchmark::State& state) {
  const std::string& bytes = CSSSourceBytes();
  size_t selectors = 0;
  for (auto _ : state) {
    litehtml::css sheet;
    sheet.parse_stylesheet(bytes.c_str(), "", nullptr, nullptr);
    selectors = sheet.selectors().size();
    benchmark::DoNotOptimize(selectors);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["selectors"] = double(selectors);
}
BENCHMARK(BM_LitehtmlParseSheets)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
