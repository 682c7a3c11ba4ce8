// The Qt canvas painting the test scene of its golden-image test (shapes,
// gradients, text, an image, shadows, clips) into an offscreen image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "tests/platform/test_scene.h"

using namespace ht;

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "canvas_bench";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
}

void BM_QtScene(benchmark::State& state) {
  EnsureApplication();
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
