// Opening a large page: the time and the peak heap from the page's UTF-8
// bytes to its first layout at 800 px, for the engine and for litehtml on
// the same page in the same run. Each page is a real page of the benchmark
// corpus with its own style sheet (when the corpus has it) in its head and
// its body repeated until the page holds HT_LARGE_PAGE_MB megabytes (20 by
// default), so that the per-element costs of many page shapes show, not
// those of one page.
//
// Every allocation of the program goes through the counting operator new
// of bench/memory/counting_new.cpp, so "peak_MB" is the most heap in use at
// once while the page opens, less what was in use before (for both
// engines; Qt's font caches are warmed before). Each page opens in a child
// process of its own, as in a program that has just started: the engine's
// pool keeps its chunks for the next document, so a second page opened in
// the same process would find them taken already and count less than a
// first one (and the pages touched for the first time would be missing from
// the time). Each benchmark runs one iteration per repetition; run with
// --benchmark_repetitions=3 and report the range. The engine's counters also split what the document keeps after
// each step ("tree_MB" after parsing, "style_MB" after styling,
// "layout_MB" after layout) and give it per element ("B/elem").
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>

#include "bench/document/litehtml_qt_container.h"
#include "bench/markup/bench_corpus.h"
#include "bench/memory/counting_new.h"
#include "bench/render/bench_corpus_layout.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"

namespace {

using namespace ht;
using htbench::EnsureEngine;
using TClock = std::chrono::steady_clock;

// A page of the corpus and the sheet of the site it comes from (in
// bench/data/sheets/, empty when the corpus has none).
struct TShape {
  int Page;
  const char* Sheet;
};
// Pages the engine was not tuned to: an API reference with many attributes,
// another generator's reference, a hand-written reference, a reference
// made of tables, a news page of inlined posts; the sample page last.
constexpr TShape kShapes[] = {
    {1, "rustdoc.css"}, {4, "nodejs_api.css"}, {7, "expat_ok.min.css"},
    {5, ""},            {10, "ikiwiki_style.css"}, {0, ""},
};

int64_t TargetBytes() {
  const char* mb = std::getenv("HT_LARGE_PAGE_MB");
  return int64_t((mb ? std::atof(mb) : 20.0) * 1e6);
}

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page's head with its sheet added, then its body's content repeated
// to the target size.
const std::string& LargePage(int Shape) {
  static std::string pages[std::size(kShapes)];
  std::string& out = pages[Shape];
  if (!out.empty()) return out;
  const std::string& page = htbench::RealPageBytes(kShapes[Shape].Page);
  size_t bodyTag = page.find("<body");
  const size_t bodyStart = bodyTag == std::string::npos ? 0 : page.find('>', bodyTag) + 1;
  size_t bodyEnd = page.rfind("</body>");
  if (bodyEnd == std::string::npos || bodyEnd < bodyStart) bodyEnd = page.size();
  std::string head = page.substr(0, bodyStart);
  if (*kShapes[Shape].Sheet) {
    const std::string sheet = ReadFile(std::string(HT_BENCH_DATA_DIR "/sheets/") + kShapes[Shape].Sheet);
    const size_t at = bodyTag == std::string::npos ? 0 : bodyTag;
    head.insert(at, "<style>" + sheet + "</style>");
  }
  const std::string body = page.substr(bodyStart, bodyEnd - bodyStart);
  const int64_t target = TargetBytes();
  out = head;
  while (int64_t(out.size()) < target) out += body;
  out += "</body></html>";
  return out;
}

void Warm() {
  static const bool warm = [] {
    EnsureEngine();
    auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    doc->Parse(Utf8ToWide("<html><body><p>alpha bravo <b>gamma</b> <i>delta</i><pre>x</pre></p></body></html>"));
    doc->LayoutSize(800, 600);
    return true;
  }();
  (void)warm;
}

double Seconds(TClock::time_point From) { return std::chrono::duration<double>(TClock::now() - From).count(); }

// What one opening of a page measured.
struct TOpen {
  double Seconds = 0, ParseS = 0, StyleS = 0, LayoutS = 0;
  int64_t Peak = 0, Tree = 0, Style = 0, Layout = 0, Elements = 0;
  // Line blocks made and room reserved for them; style objects (one per
  // element that does not share one).
  int64_t Blocks = 0, BlockRoom = 0, Styles = 0;
};

// Runs Open in a child process and returns what it measured (all zero
// when the child failed). With HT_LARGE_PAGE_NOFORK set, runs it in this
// process, for a heap profiler that does not follow children.
template <class F>
TOpen Forked(const F& Open) {
  if (std::getenv("HT_LARGE_PAGE_NOFORK")) return Open();
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const TOpen result = Open();
    ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == ssize_t(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  TOpen result;
  if (child < 0 || read(fds[0], &result, sizeof result) != ssize_t(sizeof result)) result = {};
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return result;
}

// What both engines report of an opening: the page, its size and the peak
// heap, in all and per byte of the page.
void SetOpenCounters(benchmark::State& state, int shape, const std::string& text, const TOpen& r) {
  state.SetLabel(htbench::kRealPages[kShapes[shape].Page]);
  state.counters["page_MB"] = double(text.size()) / 1e6;
  state.counters["peak_MB"] = double(r.Peak) / 1e6;
  state.counters["x_text"] = double(r.Peak) / double(text.size());
}

// The engine: the UTF-8 bytes decoded, parsed, styled and laid out at
// 800 px, as a window opening the page does before its first paint.
void BM_LargePage_Engine(benchmark::State& state) {
  Warm();
  const int shape = int(state.range(0));
  const std::string& text = LargePage(shape);
  TOpen r;
  for (auto _ : state) {
    r = Forked([&] {
      TOpen o;
      const int64_t before = htbench::StartHeapPeak();
      auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
      const auto t0 = TClock::now();
      doc->Parse(Utf8ToWide(text));
      o.ParseS = Seconds(t0);
      o.Tree = htbench::HeapInUse() - before;
      const auto t1 = TClock::now();
      doc->UpdateStyles();
      o.StyleS = Seconds(t1);
      o.Style = htbench::HeapInUse() - before;
      const auto t2 = TClock::now();
      doc->LayoutSize(800, 600);
      o.LayoutS = Seconds(t2);
      o.Seconds = Seconds(t0);
      o.Layout = htbench::HeapInUse() - before;
      o.Peak = htbench::HeapPeak() - before;
      std::unordered_set<const void*> styles;
      for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
        ++o.Elements;
        o.Blocks += int64_t(e->LineBlocks.size());
        o.BlockRoom += int64_t(e->LineBlocks.capacity());
        if (e->Style) styles.insert(e->Style.get());
      }
      o.Styles = int64_t(styles.size());
      benchmark::DoNotOptimize(doc->ExtentHeight);
      return o;
    });
    state.SetIterationTime(r.Seconds);
  }
  SetOpenCounters(state, shape, text, r);
  state.counters["tree_MB"] = double(r.Tree) / 1e6;
  state.counters["style_MB"] = double(r.Style) / 1e6;
  state.counters["layout_MB"] = double(r.Layout) / 1e6;
  state.counters["elements"] = double(r.Elements);
  state.counters["B/elem"] = r.Elements ? double(r.Layout) / double(r.Elements) : 0;
  state.counters["blocks"] = double(r.Blocks);
  state.counters["block_room"] = double(r.BlockRoom);
  state.counters["styles"] = double(r.Styles);
  state.counters["parse_s"] = r.ParseS;
  state.counters["style_s"] = r.StyleS;
  state.counters["layout_s"] = r.LayoutS;
}
BENCHMARK(BM_LargePage_Engine)
    ->DenseRange(0, int(std::size(kShapes)) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#ifdef HT_HAVE_LITEHTML

// Both engines start from the same user-agent rules.
const std::string& MasterSheet() {
  static const std::string sheet = std::string(UserAgentCSSText()) + "\n" + std::string(TableDefaultsCSSText());
  return sheet;
}

// litehtml: the UTF-8 bytes parsed and styled, then rendered at 800 px.
void BM_LargePage_Litehtml(benchmark::State& state) {
  Warm();
  const int shape = int(state.range(0));
  const std::string& text = LargePage(shape);
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  htbench::TQtContainer container;
  TOpen r;
  for (auto _ : state) {
    r = Forked([&] {
      TOpen o;
      const int64_t before = htbench::StartHeapPeak();
      const auto t0 = TClock::now();
      auto doc = litehtml::document::createFromUTF8(text.c_str(), &container, &context);
      doc->render(800);
      o.Seconds = Seconds(t0);
      o.Layout = htbench::HeapInUse() - before;
      o.Peak = htbench::HeapPeak() - before;
      benchmark::DoNotOptimize(doc->height());
      return o;
    });
    state.SetIterationTime(r.Seconds);
  }
  SetOpenCounters(state, shape, text, r);
  state.counters["layout_MB"] = double(r.Layout) / 1e6;
}
BENCHMARK(BM_LargePage_Litehtml)
    ->DenseRange(0, int(std::size(kShapes)) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#endif

}  // namespace
