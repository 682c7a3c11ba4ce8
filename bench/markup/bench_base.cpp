/*
 * Times the conversion of 77,824 bytes of UTF-8, ASCII mixed with two-byte letters, to a wide
 * string.
 */
#include <benchmark/benchmark.h>

#include "base/htutils_base.h"

static void BM_Utf8ToWide(benchmark::State& state) {
  std::string text;
  // The literal is split after \x9F because the e would otherwise be read as another hex digit.
  for (int i = 0; i < 4096; ++i) text += "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, ";
  for (auto _ : state) benchmark::DoNotOptimize(ht::Utf8ToWide(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToWide);
