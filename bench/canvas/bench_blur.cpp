// Box blur of a 1024 x 1024 32-bit image at radii 2, 10 and 50, through the
// pass the processor selects and through the plain pass. Throughput counts
// the image's bytes; it should not depend on the radius.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "canvas/htcanvas_boxblur.h"

using namespace ht;

namespace {

constexpr int32_t kSide = 1024;

std::vector<uint8_t> NoiseImage() {
  std::vector<uint8_t> bytes(size_t(kSide) * kSide * 4);
  std::mt19937 rnd(5);
  for (uint8_t& v : bytes) v = uint8_t(rnd());
  return bytes;
}

void BM_BoxBlur(benchmark::State& state) {
  std::vector<uint8_t> image = NoiseImage();
  const int32_t radius = int32_t(state.range(0));
  for (auto _ : state) {
    BoxBlur(image.data(), kSide, kSide, kSide * 4, {0, 0, kSide, kSide}, radius);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_BoxBlur)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_BoxBlurPlain(benchmark::State& state) {
  std::vector<uint8_t> image = NoiseImage();
  const int32_t radius = int32_t(state.range(0));
  for (auto _ : state) {
    BoxBlurPassPlain(image.data(), kSide, kSide, kSide * 4, {0, 0, kSide, kSide}, radius);
    BoxBlurPassPlain(image.data(), kSide, kSide, kSide * 4, {0, 0, kSide, kSide}, radius);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_BoxBlurPlain)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
