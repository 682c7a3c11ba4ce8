/*
 * Times the two colour readers of the ht library: StrToHTMLColor on narrow strings in many
 * notations, and LookupColorName on UTF-16 names alone. Each iteration goes through its whole list
 * and the item count is iterations times list length, so the reported rate is per text, averaged
 * over forms that cost different amounts.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/htutils_colors.h"

namespace {

// A mix of the forms style sheets use: names, hex, system colours, rgba().
const std::vector<std::string>& ColorTexts() {
  static const std::vector<std::string> texts = {
      "red",          "AliceBlue",  "lightgoldenrodyellow", "#f80",   "#ff8800", "#ff880080",
      "btnface",      "Highlight",  "rgba(255, 0, 0, 0.5)", "ff8800", "nonsense", "transparent",
      "darkseagreen", "WhiteSmoke", "rgba(#00ff00, 1)",     "#abc",
  };
  return texts;
}

void BM_StrToHTMLColor(benchmark::State& state) {
  const auto& texts = ColorTexts();
  for (auto _ : state)
    for (const auto& t : texts) benchmark::DoNotOptimize(ht::StrToHTMLColor(t));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}
BENCHMARK(BM_StrToHTMLColor);

void BM_LookupColorName(benchmark::State& state) {
  // Mixed-case spellings and a word that is no colour are timed along with the plain lower-case
  // names.
  const std::u16string names[] = {u"red", u"AliceBlue", u"lightgoldenrodyellow", u"DarkSeaGreen", u"nothing"};
  for (auto _ : state)
    for (const auto& n : names) benchmark::DoNotOptimize(ht::LookupColorName(n));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::size(names)));
}
BENCHMARK(BM_LookupColorName);

}  // namespace
