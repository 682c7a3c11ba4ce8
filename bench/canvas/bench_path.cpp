// Building recorded paths piece by piece: many rectangles in one path (a clip
// or fill of many boxes), and path data appended call by call. The time per
// added piece must not grow with the size of the path.
#include <benchmark/benchmark.h>

#include "canvas/htcanvas_path.h"

using namespace ht;

namespace {

void BM_AddRectMany(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    THtCustomPath path;
    for (int i = 0; i < n; ++i) path.AddRect(float(i % 100) * 10, float(i / 100) * 10, 8, 8);
    benchmark::DoNotOptimize(path.Count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_AddRectMany)->Arg(1000)->Arg(16000);

void BM_ParseSVGPathAppend(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    THtCustomPath path;
    path.MoveTo(0, 0);
    for (int i = 0; i < n; ++i) path.ParseSVGPath(u"A10 10 0 0 1 20 0");
    benchmark::DoNotOptimize(path.Count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ParseSVGPathAppend)->Arg(1000)->Arg(16000);

}  // namespace
