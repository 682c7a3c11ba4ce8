// A large SVG picture: a generated map of 10,000 paths (regions of cubic,
// quadratic, arc and line segments, filled and stroked, in groups with
// transforms, some with gradients and dashes), parsed from an HTML page
// with the picture inline, styled, laid out and painted into a 1,000 x 700
// image by the Qt canvas; rsvg-convert renders the same picture from a file
// in the same run (started as a child process per iteration, so its figure
// includes starting the program). rsvg-convert is optional: its benchmark
// is skipped when it is not installed.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/canvas/qt_application.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "svg/htsvg.h"

extern char** environ;

namespace {

using namespace ht;

constexpr int kWidth = 1000, kHeight = 700, kPaths = 10000;

void EnsureEngine() {
  static const bool ready = [] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtSVGUnit()});
    HtInitializePlatformCanvas();
    return true;
  }();
  (void)ready;
}

// A small deterministic generator (the map is the same in every run).
struct TRandom {
  uint32_t State = 12345;
  uint32_t Next() {
    State = State * 1664525u + 1013904223u;
    return State >> 8;
  }
  int Range(int N) { return int(Next() % uint32_t(N)); }
};

const std::string& MapSVG() {
  static const std::string svg = [] {
    TRandom r;
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"700\" viewBox=\"0 0 2000 1400\">"
                    "<defs><linearGradient id=\"sea\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" "
                    "stop-color=\"#a0c8f0\"/><stop offset=\"1\" stop-color=\"#5080c0\"/></linearGradient></defs>"
                    "<rect width=\"2000\" height=\"1400\" fill=\"url(#sea)\"/>";
    char buf[512];
    for (int g = 0; g < kPaths / 100; ++g) {
      std::snprintf(buf, sizeof buf, "<g transform=\"translate(%d %d)\" stroke=\"#404040\" stroke-width=\"0.8\">",
                    (g % 10) * 200, (g / 10) * 140);
      s += buf;
      for (int i = 0; i < 100; ++i) {
        const int x = r.Range(180), y = r.Range(120);
        std::snprintf(buf, sizeof buf,
                      "<path d=\"M%d %d c %d %d %d %d %d %d q %d %d %d %d a 6 4 %d 0 1 %d %d l %d %d z\" "
                      "fill=\"#%06x\"%s/>",
                      x, y, r.Range(20), -r.Range(15), r.Range(30), r.Range(10), r.Range(25), r.Range(20),
                      -r.Range(10), r.Range(12), -r.Range(20), r.Range(8), r.Range(90), -r.Range(8), -r.Range(8),
                      -r.Range(10), -r.Range(10), 0x406020 + r.Range(0x80) * 0x10101,
                      i % 10 == 0 ? " stroke-dasharray=\"3 2\" fill-opacity=\"0.7\"" : "");
        s += buf;
      }
      s += "</g>";
    }
    s += "</svg>";
    return s;
  }();
  return svg;
}

uintptr_t TargetOf(QImage& Image) { return reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&Image)); }

void BM_SVG_ParsePaintMap(benchmark::State& state) {
  EnsureEngine();
  const WString html = Utf8ToWide("<html><head><style>body{margin:0} svg{display:block}</style></head><body>" +
                                  MapSVG() + "</body></html>");
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const TRect view{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    THtDocument doc(&HtCanvasLazarusClass(), true);
    doc.BackgroundColor = 0xFFFFFFFF;
    doc.Parse(html);
    doc.UpdateStyles();
    doc.Paint(TargetOf(target), view, 0, 0, 0, view);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["paths/s"] = benchmark::Counter(double(kPaths) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(MapSVG().size()) * state.iterations());
}
BENCHMARK(BM_SVG_ParsePaintMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The painting alone: the parsed and laid-out page painted again.
void BM_SVG_RepaintMap(benchmark::State& state) {
  EnsureEngine();
  THtDocument doc(&HtCanvasLazarusClass(), true);
  doc.BackgroundColor = 0xFFFFFFFF;
  doc.Parse(Utf8ToWide("<html><head><style>body{margin:0} svg{display:block}</style></head><body>" + MapSVG() +
                       "</body></html>"));
  doc.UpdateStyles();
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const TRect view{0, 0, kWidth, kHeight};
  doc.Paint(TargetOf(target), view, 0, 0, 0, view);
  for (auto _ : state) {
    doc.Paint(TargetOf(target), view, 0, 0, 0, view);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["paths/s"] = benchmark::Counter(double(kPaths) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SVG_RepaintMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs Program with Args (no shell); true when it exited with 0.
bool Run(const std::string& Program, std::vector<std::string> Args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(Program.c_str()));
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, Program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_SVG_RsvgConvertMap(benchmark::State& state) {
  const std::string program = "/usr/bin/rsvg-convert";
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("rsvg-convert is not installed (Debian package librsvg2-bin)");
    return;
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("htsvg-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "map.svg", out = dir / "map.png";
  std::ofstream(in, std::ios::binary) << MapSVG();
  for (auto _ : state) {
    if (!Run(program, {"--background-color=white", "--format=png", "--output=" + out.string(), in.string()})) {
      state.SkipWithError("rsvg-convert failed");
      break;
    }
  }
  fs::remove_all(dir);
  state.counters["paths/s"] = benchmark::Counter(double(kPaths) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SVG_RsvgConvertMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
