// The viewer control on Qt's offscreen platform: frames per second of
// smooth scrolling through the large corpus page in a 1,280 x 800 panel
// (each frame is one 16 ms animation step and the viewport's repaint, the
// blitted strip or the whole view). The program's start-up is measured by
// app_bench.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "base/htinit.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "tables/httables.h"
#include "viewer/htmlpanel.h"

namespace ht {
namespace {

// The panel of the scrolling benchmark; freed before the application.
std::unique_ptr<THtPanel>& PanelHolder() {
  static std::unique_ptr<THtPanel> panel;
  return panel;
}

// A shown 1,280 x 800 panel with the corpus page, built once.
THtPanel& CorpusPanel() {
  std::unique_ptr<THtPanel>& p = PanelHolder();
  if (!p) {
    p = std::make_unique<THtPanel>();
    p->SetVerticalScrollBar(THtScrollbar::hsbAuto);
    p->resize(1280, 800);
    p->show();
    p->LoadFromString(Utf8ToWide(htbench::CorpusBytes()));
    QApplication::processEvents();
  }
  return *p;
}

void BM_Viewer_SmoothScrollFrames(benchmark::State& state) {
  THtPanel& panel = CorpusPanel();
  int64_t now = 0;
  panel.Clock = [&now] { return now; };
  const int32_t bottom = panel.GetDocumentHeight() - panel.viewport()->height();
  int64_t frames = 0;
  for (auto _ : state) {
    if (!panel.ScrollAnimating) {
      // A wheel turn of 3 notches; back to the top at the end.
      if (panel.ScrollPosY + 360 > bottom) panel.ScrollVertically(-panel.ScrollPosY);
      panel.SmoothScrollTo(0, panel.ScrollPosY + 360);
    }
    now += 16;
    panel.AnimationTick();
    panel.viewport()->repaint();
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["page_px"] = double(panel.GetDocumentHeight());
}
BENCHMARK(BM_Viewer_SmoothScrollFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ht

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ht::HtInitialize(nullptr, {&ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit()});
  {
    QApplication app(argc, argv);
    ht::HtInitializePlatformCanvas();
    ht::HtInstallQtMainThreadDispatcher();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ht::PanelHolder().reset();
    ht::HtSetMainThreadDispatcher(nullptr);
    ht::HtFinalize();
    ht::HtFinalizePlatformCanvas();
  }
  return 0;
}
