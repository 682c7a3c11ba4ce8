/*
 * Times TStringParser as it reads numbers, integers and words. Each benchmark builds its text
 * once, before the timed loop, and every iteration then scans the whole of it with a new parser.
 * The item counters keep growing over all iterations, so they go to SetItemsProcessed as they are,
 * while the byte count is the size of one pass times the iterations.
 */
#include <benchmark/benchmark.h>

#include "base/htutils_parser.h"

namespace {

// SVG-path-like number soup: "12.5,-3.25e1 0.125 ..."
ht::WString NumberText() {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += std::to_string(i % 977);
    // The first pieces are "0.125,", "1e-1 " and "2.5 -"; the minus that ends the third becomes
    // the sign of the fourth, giving "-3.125,".
    text += (i % 3 == 0) ? ".125," : (i % 3 == 1 ? "e-1 " : ".5 -");
  }
  return ht::Utf8ToWide(text);
}

// Running prose with hyphens, slashes and some CJK, as the line breaker sees it.
ht::WString WordText() {
  std::u16string text;
  for (int i = 0; i < 8000; ++i)
    text += u"The quick brown fox jumps over the well-known lazy dog and/or cat, \u4E2D\u6587\u3002 ";
  return text;
}

void BM_ReadNumber(benchmark::State& state) {
  const ht::WString text = NumberText();
  int64_t numbers = 0;
  for (auto _ : state) {
    ht::TStringParser p(text);
    double sum = 0;
    // Blanks are skipped before the end test because the text ends in one (19999 % 3 is 1, so the
    // last piece is "e-1 "); tested first, Eof would miss it and one read too many would be
    // counted.
    while (!p.SkipBlanks().Eof()) {
      sum += p.ReadNumber();
      ++numbers;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
  state.SetItemsProcessed(numbers);
}
BENCHMARK(BM_ReadNumber);

void BM_ReadInteger(benchmark::State& state) {
  std::u16string text;
  // Scatters the values over 0 to 99999 so that their lengths vary: 0, 7919, 15838, and at i = 13
  // 102947 wraps to 2947.
  for (int i = 0; i < 50000; ++i) text += ht::Utf8ToWide(std::to_string(i * 7919 % 100000) + ", ");
  int64_t numbers = 0;
  for (auto _ : state) {
    ht::TStringParser p(text);
    int64_t sum = 0;
    while (!p.SkipBlanks().Eof()) {
      sum += p.ReadInteger();
      ++numbers;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
  state.SetItemsProcessed(numbers);
}
BENCHMARK(BM_ReadInteger);

void BM_ReadWord(benchmark::State& state) {
  const ht::WString text = WordText();
  int64_t words = 0;
  ht::WString word;
  for (auto _ : state) {
    ht::TStringParser p(text);
    while (!p.Eof()) {
      p.ReadWord(word);
      ++words;
    }
    benchmark::DoNotOptimize(word);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
  state.SetItemsProcessed(words);
}
BENCHMARK(BM_ReadWord);

}  // namespace
