// Growth with document size: page shapes that once cost quadratic time,
// each at 1x, 2x, 4x and 10x its element count. A linear pass shows about
// the same time per element (the "ns/elem" counter) at every size.
// Each shape and size first runs one untimed pass (see RunShape).
// Parse, style and layout at 800 px run once per iteration with text
// measured by the Qt canvas; the paint shape paints on the recording canvas.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <sys/resource.h>

#include "bench/render/bench_corpus_layout.h"
#include "canvas/htcanvas_metacanvas.h"
#include "document/htmldraw_document.h"

namespace {

using namespace ht;
using htbench::EnsureEngine;

// The page of each shape with N repeated elements.
std::string NestedSpans(int64_t N) {
  std::string s;
  for (int64_t i = 0; i < N; ++i) s += "<span>a ";
  return s;
}
std::string SideBySideFloats(int64_t N) {
  std::string s;
  for (int64_t i = 0; i < N; ++i) s += "<div style='float:left;width:10px;height:10px'>a</div>";
  return s;
}
// Left and right floats of many sizes: each searches between both sides.
std::string MixedFloats(int64_t N) {
  std::string s;
  for (int64_t i = 0; i < N; ++i)
    s += std::string("<div style='float:") + (i % 3 == 0 ? "right" : "left") + ";width:" + std::to_string(5 + i % 17) +
         "px;height:" + std::to_string(3 + (i * 7) % 23) + "px'>a</div>";
  return s;
}
std::string AbsoluteSiblings(int64_t N) {
  std::string s = "<div style='position:relative'>";
  for (int64_t i = 0; i < N; ++i)
    s += "<div style='position:absolute;left:" + std::to_string(i % 700) + "px;top:" + std::to_string(i) + "px'>a</div>";
  return s + "</div>";
}
std::string NestedFloats(int64_t N) {
  std::string s = "<div style='text-shadow:1px 1px red'>";
  for (int64_t i = 0; i < N; ++i) s += "<div style='float:left'>a ";
  return s;
}
// Text-align set at the top of N nested blocks with text: every line of
// every block reads the alignment it inherits.
std::string NestedAligned(int64_t N) {
  std::string s = "<div style='text-align:center'>";
  for (int64_t i = 0; i < N; ++i) s += "<div>a ";
  return s;
}
// N nested blocks with text under a text shadow, every other one fully
// transparent (its text shows the shadow of the block above it).
std::string NestedShadowed(int64_t N) {
  std::string s = "<div style='text-shadow:1px 1px red'>";
  for (int64_t i = 0; i < N; ++i) s += i % 2 ? "<div style='opacity:0'>a " : "<div>a ";
  return s;
}
std::string LongWord(int64_t N) {
  return "<p style='word-break:break-all'>" + std::string(size_t(N), 'a') + "</p>";
}
std::string LongRun(int64_t N) { return "<pre>" + std::string(size_t(N), 'a') + "</pre>"; }

// Rules of one specificity that all match each of 2,000 elements.
std::string ManyRules(int64_t N) {
  std::string s = "<style>";
  for (int64_t i = 0; i < N; ++i) s += ".c{margin-left:" + std::to_string(i) + "px}";
  s += "</style>";
  for (int i = 0; i < 2000; ++i) s += "<p class=c></p>";
  return s;
}

enum class TStep { Style, Layout, Paint };

// Parses, styles and lays out (and paints) the page per iteration. The
// counters split the time per iteration into its phases (ms): parse,
// style, layout (or layout and paint) and freeing the document, so that a
// phase that grows faster than the others shows at once; "faults" counts
// the page faults per iteration.
void RunShape(benchmark::State& state, std::string (*Page)(int64_t), TStep Step) {
  EnsureEngine();
  const int64_t n = state.range(0);
  const WString html = Utf8ToWide("<html><body>" + Page(n) + "</body></html>");
  using TClock = std::chrono::steady_clock;
  double phase[4] = {};
  auto lap = [](TClock::time_point& Since, double& Sum) {
    const TClock::time_point now = TClock::now();
    Sum += std::chrono::duration<double, std::milli>(now - Since).count();
    Since = now;
  };
  auto pass = [&] {
    TClock::time_point t = TClock::now();
    auto doc = std::make_unique<THtDocument>(
        Step == TStep::Paint ? static_cast<const THtCanvasClass*>(&HtMetaCanvasClass()) : &HtCanvasLazarusClass(),
        true);
    doc->Parse(html);
    lap(t, phase[0]);
    doc->UpdateStyles();
    lap(t, phase[1]);
    if (Step == TStep::Paint) {
      THtCanvasScene scene;
      scene.Init({0, 0, 800, 600}, 0);
      doc->Canvas->BeginDraw(scene);
      doc->Paint(1, {0, 0, 800, 600}, 0, 0, 0, {0, 0, 800, 600});
    } else if (Step == TStep::Layout) {
      doc->LayoutSize(800, 600);
    }
    lap(t, phase[2]);
    benchmark::DoNotOptimize(doc->ExtentHeight);
    doc.reset();
    lap(t, phase[3]);
  };
  // The first pass of a shape at a size takes its memory fresh from the
  // system; on a virtual machine a page fault can cost tens of
  // microseconds. The largest sizes are timed over a single pass, the
  // smaller ones over many, so without an untimed first pass the largest
  // would be measured with that cost and the others mostly without.
  static std::set<std::pair<std::string (*)(int64_t), int64_t>> warmed;
  if (warmed.emplace(Page, n).second) {
    pass();
    std::fill(std::begin(phase), std::end(phase), 0.0);
  }
  auto faults = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
  };
  const double faultsBefore = faults();
  for (auto _ : state) pass();
  state.counters["elems"] = double(n);
  state.counters["ns/elem"] =
      benchmark::Counter(double(n) * double(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  const char* names[4] = {"parse", "style", Step == TStep::Paint ? "paint" : "layout", "free"};
  for (int i = 0; i < 4; ++i) state.counters[names[i]] = benchmark::Counter(phase[i], benchmark::Counter::kAvgIterations);
  state.counters["faults"] = benchmark::Counter(faults() - faultsBefore, benchmark::Counter::kAvgIterations);
}

void BM_Scale_NestedSpans(benchmark::State& s) { RunShape(s, NestedSpans, TStep::Layout); }
void BM_Scale_SideBySideFloats(benchmark::State& s) { RunShape(s, SideBySideFloats, TStep::Layout); }
void BM_Scale_MixedFloats(benchmark::State& s) { RunShape(s, MixedFloats, TStep::Layout); }
void BM_Scale_AbsoluteSiblings(benchmark::State& s) { RunShape(s, AbsoluteSiblings, TStep::Layout); }
void BM_Scale_PaintNestedFloats(benchmark::State& s) { RunShape(s, NestedFloats, TStep::Paint); }
void BM_Scale_StyleNestedAligned(benchmark::State& s) { RunShape(s, NestedAligned, TStep::Style); }
void BM_Scale_NestedAligned(benchmark::State& s) { RunShape(s, NestedAligned, TStep::Layout); }
void BM_Scale_PaintNestedAligned(benchmark::State& s) { RunShape(s, NestedAligned, TStep::Paint); }
void BM_Scale_PaintNestedShadowed(benchmark::State& s) { RunShape(s, NestedShadowed, TStep::Paint); }
void BM_Scale_BreakAllWord(benchmark::State& s) { RunShape(s, LongWord, TStep::Layout); }
void BM_Scale_LongPreRun(benchmark::State& s) { RunShape(s, LongRun, TStep::Layout); }
// Here the count is of rules, not elements.
void BM_Scale_CascadeRules(benchmark::State& s) { RunShape(s, ManyRules, TStep::Style); }

// 1x, 2x, 4x and 10x the elements (characters for the long words).
#define HT_SCALES(Base) Arg(Base)->Arg(2 * (Base))->Arg(4 * (Base))->Arg(10 * (Base))->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Scale_NestedSpans)->HT_SCALES(5000);
BENCHMARK(BM_Scale_SideBySideFloats)->HT_SCALES(5000);
BENCHMARK(BM_Scale_MixedFloats)->HT_SCALES(5000);
BENCHMARK(BM_Scale_AbsoluteSiblings)->HT_SCALES(5000);
BENCHMARK(BM_Scale_PaintNestedFloats)->HT_SCALES(2000);
BENCHMARK(BM_Scale_StyleNestedAligned)->HT_SCALES(5000);
BENCHMARK(BM_Scale_NestedAligned)->HT_SCALES(5000);
BENCHMARK(BM_Scale_PaintNestedAligned)->HT_SCALES(5000);
BENCHMARK(BM_Scale_PaintNestedShadowed)->HT_SCALES(5000);
BENCHMARK(BM_Scale_BreakAllWord)->HT_SCALES(100000);
BENCHMARK(BM_Scale_LongPreRun)->HT_SCALES(100000);
BENCHMARK(BM_Scale_CascadeRules)->HT_SCALES(50);

}  // namespace
