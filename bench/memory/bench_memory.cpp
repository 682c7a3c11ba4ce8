// Peak memory of a document: the most heap in use at once while a page is
// parsed, styled and laid out at 800 px, less what was in use before, per
// element, per byte of text and per style rule, and for each real page of the
// benchmark corpus per byte of the page. Every allocation of the program
// goes through the counting operator new of counting_new.cpp, so the figures
// hold every structure the engine keeps (pools count by their chunks).
//
// Each benchmark runs one iteration per size; the counters are bytes, not
// times. The steps split the cost: "tree" parses only, "style" also styles,
// "layout" also lays out. Text is measured by the Qt canvas, which the first
// document warms up, so its caches are not counted in the figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench/markup/bench_corpus.h"
#include "bench/memory/counting_new.h"
#include "bench/render/bench_corpus_layout.h"
#include "document/htmldraw_document.h"

namespace {

using namespace ht;
using htbench::EnsureEngine;

std::string Divs(int64_t N) {
  std::string s;
  for (int64_t i = 0; i < N; ++i) s += "<div>a</div>";
  return s;
}
std::string StyledDivs(int64_t N) {
  std::string s;
  for (int64_t i = 0; i < N; ++i) s += "<div style='margin-left:" + std::to_string(i) + "px'>a</div>";
  return s;
}
// N bytes of words of five letters in one paragraph.
std::string Words(int64_t N) {
  std::string s = "<p>";
  const char* words[] = {"alpha ", "bravo ", "delta ", "gamma ", "omega "};
  for (int64_t i = 0; int64_t(s.size()) < N + 3; ++i) s += words[i % 5];
  return s + "</p>";
}
std::string PreLine(int64_t N) { return "<pre>" + std::string(size_t(N), 'a') + "</pre>"; }
// N rules, half by class and half by id, over a few elements.
std::string Rules(int64_t N) {
  std::string s = "<style>";
  for (int64_t i = 0; i < N; ++i)
    s += (i % 2 ? "#i" : ".c") + std::to_string(i) + "{color:red;margin:" + std::to_string(i % 50) + "px}\n";
  s += "</style>";
  for (int i = 0; i < 100; ++i) s += "<p class=c" + std::to_string(2 * i) + ">a</p>";
  return s;
}

// A real style sheet (Bootstrap, 200 KB) over a few elements; the unit is
// a byte of the sheet.
std::string Bootstrap(int64_t N) {
  static const std::string sheet = [] {
    std::ifstream in(HT_BENCH_DATA_DIR "/bootstrap/bootstrap.css", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  std::string s = "<style>" + sheet.substr(0, size_t(N)) + "</style>";
  for (int i = 0; i < 100; ++i) s += "<p class='container row col-md-6 btn btn-primary'>a</p>";
  return s;
}

// The real style sheets of the benchmark corpus (bench/data/sheets/), each
// in a style element over the same few elements; the unit is a byte of the
// sheet.
constexpr const char* kSheets[] = {
    "rustdoc.css",        "mdbook_chrome.css",       "nodejs_api.css",          "sphinx_basic.css",
    "docutils_responsive.css", "expat_ok.min.css",   "ikiwiki_style.css",       "mediawiki_ooui_core.css",
    "roundcube_elastic.css",   "horde_imp_screen.css", "wordpress_twentytwentyone.css",
};
int gSheet = 0;  // the sheet RealSheet reads
std::string RealSheet(int64_t) {
  std::ifstream in(std::string(HT_BENCH_DATA_DIR "/sheets/") + kSheets[gSheet], std::ios::binary);
  const std::string sheet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string s = "<style>" + sheet + "</style>";
  for (int i = 0; i < 100; ++i) s += "<p class='container row col-md-6 btn btn-primary'>a</p>";
  return s;
}

enum class TStep { Tree, Style, Layout };

void Warm() {
  static const bool warm = [] {
    EnsureEngine();
    auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    doc->Parse(Utf8ToWide("<html><body><p>alpha bravo <b>gamma</b> <pre>x</pre></p></body></html>"));
    doc->LayoutSize(800, 600);
    return true;
  }();
  (void)warm;
}

// The most heap in use at once above what was in use before, while the
// page is taken through the steps up to Step, on each iteration.
int64_t PeakOf(benchmark::State& state, const std::string& Text, TStep Step) {
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t before = htbench::StartHeapPeak();
    {
      auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
      doc->Parse(Utf8ToWide(Text));
      if (Step == TStep::Style) doc->UpdateStyles();
      if (Step == TStep::Layout) doc->LayoutSize(800, 600);
      benchmark::DoNotOptimize(doc->ExtentHeight);
    }
    peak = htbench::HeapPeak() - before;
  }
  return peak;
}

// Counters: the peak above the heap in use before ("peak_MB"), per unit
// of the shape ("B/unit": per element, byte of text or rule) and per byte
// of the page's text ("x_text").
void RunShape(benchmark::State& state, std::string (*Page)(int64_t), TStep Step) {
  Warm();
  const int64_t n = state.range(0);
  const std::string text = "<html><body>" + Page(n) + "</body></html>";
  const int64_t peak = PeakOf(state, text, Step);
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["B/unit"] = double(peak) / double(n);
  state.counters["x_text"] = double(peak) / double(text.size());
}

// A real page of the benchmark corpus as it is (htbench::kRealPages; its
// linked sheets and images are not loaded). Argument: the page's index.
// Counters: the peak ("peak_MB") and the peak per byte of the page's UTF-8
// text ("x_text").
void RunRealPage(benchmark::State& state, TStep Step) {
  Warm();
  const int page = int(state.range(0));
  const std::string& text = htbench::RealPageBytes(page);
  const int64_t peak = PeakOf(state, text, Step);
  state.SetLabel(htbench::kRealPages[page]);
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["x_text"] = double(peak) / double(text.size());
}
void BM_Memory_Page_Tree(benchmark::State& s) { RunRealPage(s, TStep::Tree); }
void BM_Memory_Page_Style(benchmark::State& s) { RunRealPage(s, TStep::Style); }
void BM_Memory_Page_Layout(benchmark::State& s) { RunRealPage(s, TStep::Layout); }
BENCHMARK(BM_Memory_Page_Tree)->DenseRange(0, htbench::kRealPageCount - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory_Page_Style)->DenseRange(0, htbench::kRealPageCount - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory_Page_Layout)->DenseRange(0, htbench::kRealPageCount - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

#define HT_STEPS(Name, Page, Base)                                                                        \
  void BM_Memory_##Name##_Tree(benchmark::State& s) { RunShape(s, Page, TStep::Tree); }                   \
  void BM_Memory_##Name##_Style(benchmark::State& s) { RunShape(s, Page, TStep::Style); }                 \
  void BM_Memory_##Name##_Layout(benchmark::State& s) { RunShape(s, Page, TStep::Layout); }               \
  BENCHMARK(BM_Memory_##Name##_Tree)->Arg(Base)->Arg(10 * (Base))->Iterations(1)->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_Memory_##Name##_Style)->Arg(Base)->Arg(10 * (Base))->Iterations(1)->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_Memory_##Name##_Layout)->Arg(Base)->Arg(10 * (Base))->Iterations(1)->Unit(benchmark::kMillisecond);

// Per element; per element with a distinct style attribute; per byte of
// words; per byte of one unbroken line; per rule.
HT_STEPS(Divs, Divs, 10000)
HT_STEPS(StyledDivs, StyledDivs, 10000)
HT_STEPS(Words, Words, 1000000)
HT_STEPS(PreLine, PreLine, 1000000)
HT_STEPS(Rules, Rules, 26000)
void BM_Memory_Bootstrap_Layout(benchmark::State& s) { RunShape(s, Bootstrap, TStep::Layout); }
BENCHMARK(BM_Memory_Bootstrap_Layout)->Arg(202200)->Iterations(1)->Unit(benchmark::kMillisecond);

// Argument: the sheet's index in kSheets. Counters as for the shapes, per
// byte of the sheet ("B/unit") and of the page ("x_text").
void BM_Memory_Sheet_Layout(benchmark::State& s) {
  gSheet = int(s.range(0));
  std::ifstream in(std::string(HT_BENCH_DATA_DIR "/sheets/") + kSheets[gSheet], std::ios::binary | std::ios::ate);
  const int64_t bytes = int64_t(in.tellg());
  Warm();
  const std::string text = "<html><body>" + RealSheet(0) + "</body></html>";
  const int64_t peak = PeakOf(s, text, TStep::Layout);
  s.SetLabel(kSheets[gSheet]);
  s.counters["peak_MB"] = double(peak) / 1e6;
  s.counters["B/unit"] = double(peak) / double(bytes);
  s.counters["x_text"] = double(peak) / double(text.size());
}
BENCHMARK(BM_Memory_Sheet_Layout)
    ->DenseRange(0, int(std::size(kSheets)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
