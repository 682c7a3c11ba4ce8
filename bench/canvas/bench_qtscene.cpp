// The Qt canvas painting the test scene of its golden-image test (shapes,
// gradients, text, an image, shadows, clips) into an offscreen image.
#include <benchmark/benchmark.h>

#include "bench/canvas/qt_application.h"
#include "tests/platform/test_scene.h"

using namespace ht;

namespace {

void BM_QtScene(benchmark::State& state) {
  bench::EnsureApplication();
  QImage target(test::kSceneWidth, test::kSceneHeight, QImage::Format_ARGB32_Premultiplied);
  std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
  test::TTestScene scene;
  for (auto _ : state) {
    scene.Paint(*canvas, target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["scenes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QtScene)->Unit(benchmark::kMillisecond);

}  // namespace
