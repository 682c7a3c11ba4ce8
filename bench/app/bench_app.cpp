// The Quillmark application on Qt's offscreen platform: the time from the
// start of the program to its first painted frame (the editor with the start
// document, the tool bar and the navigator), and the time the main window
// takes to open a file and paint it: the sample page (about 80 KB) and the
// large corpus page (a few MB), each through the Open command's path
// (read, parse, style, lay out, the caret placed, the view painted).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "app/unit1.h"
#include "base/htinit.h"
#include "canvas/htcanvas_contract.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "editor/qt/htmleditor_qt.h"
#include "platform/htcanvas_qt.h"
#include "reports/htreports_unit.h"
#include "script/htscriptparse.h"
#include "svg/htmathml.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "viewer/hticonsources.h"
#include "viewer/htscript_inet.h"

namespace ht {
namespace {

// The window of the open benchmarks; freed before the application.
std::unique_ptr<TForm1>& FormHolder() {
  static std::unique_ptr<TForm1> form;
  return form;
}

TForm1& Form() {
  std::unique_ptr<TForm1>& f = FormHolder();
  if (!f) {
    f = std::make_unique<TForm1>(HT_BENCH_DATA_DIR "/page.html");
    f->Editor->BackgroundImageLoading = true;
    f->resize(1280, 800);
    f->show();
    QApplication::processEvents();
  }
  return *f;
}

// The corpus page as a file.
const std::string& CorpusFile() {
  static QTemporaryDir dir;
  static const std::string name = [] {
    const std::string n = (dir.path() + "/corpus.htm").toStdString();
    std::ofstream(n, std::ios::binary) << htbench::CorpusBytes();
    return n;
  }();
  return name;
}

void OpenAndPaint(benchmark::State& state, const std::string& File) {
  TForm1& form = Form();
  for (auto _ : state) {
    if (!form.OpenFile(File)) {
      state.SkipWithError("cannot open the page");
      return;
    }
    form.Editor->viewport()->repaint();
  }
  state.counters["bytes"] = double(std::ifstream(File, std::ios::binary | std::ios::ate).tellg());
}

void BM_App_OpenSamplePage(benchmark::State& state) { OpenAndPaint(state, HT_BENCH_DATA_DIR "/page.html"); }
BENCHMARK(BM_App_OpenSamplePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_App_OpenLargePage(benchmark::State& state) { OpenAndPaint(state, CorpusFile()); }
BENCHMARK(BM_App_OpenLargePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The program, started and run to its first painted frame: the wall time
// from the start of the process to the printed line ("first-paint N ms"
// gives the time from main on).
void BM_App_StartToFirstPaint(benchmark::State& state) {
  double fromMain = 0;
  for (auto _ : state) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    QElapsedTimer wall;
    wall.start();
    process.start(HT_APP_PATH, {"--first-paint-time"});
    if (!process.waitForStarted(10000)) {
      state.SkipWithError("cannot start the application");
      return;
    }
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(30000)) out += process.readAllStandardOutput();
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    process.waitForFinished(10000);
    if (!out.startsWith("first-paint ")) {
      state.SkipWithError("the application printed no first paint");
      return;
    }
    fromMain += out.mid(12).split(' ').first().toDouble();
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["main_to_paint_ms"] = fromMain / double(state.iterations());
}
BENCHMARK(BM_App_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace ht

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ht::HtInitialize(nullptr, {&ht::HtCanvasUnit(), &ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit(),
                             &ht::HtMathMLUnit(), &ht::HtSVGUnit(), &ht::HtScriptUnit(), &ht::HtReportsUnit(),
                             &ht::HtViewerUnit(), &ht::HtViewerScriptUnit()});
  {
    QApplication app(argc, argv);
    ht::HtInitializePlatformCanvas();
    ht::HtInstallQtMainThreadDispatcher();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ht::FormHolder().reset();
    ht::HtSetMainThreadDispatcher(nullptr);
    ht::HtFinalize();
    ht::HtFinalizePlatformCanvas();
  }
  return 0;
}
