// Peak memory of pasting a large HTML fragment into the editor: the most
// heap in use at once while the editor cleans the clipboard's HTML, puts it
// into a laid-out page of one paragraph, lays it out and paints the view,
// less what was in use before the paste; per pasted paragraph and per byte
// of the fragment. Every allocation goes through the counting operator new
// of bench/memory/counting_new.cpp (pools count by their chunks). Text is
// measured by the Qt canvas.
//
// The fragment is N paragraphs of words, every fourth with a bold run and
// every tenth with a link (as scripts/gen_memory_inputs.py writes
// paste.html); PASTE_FILE=path pastes that file instead (Arg 0).
// BM_OpenPeak opens the same page as a file instead of pasting it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "bench/canvas/qt_application.h"
#include "bench/editor/repaint_host.h"
#include "bench/memory/counting_new.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "platform/htcanvas_qt.h"
#include "tables/httables.h"

namespace {

using namespace ht;

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu"};

// N paragraphs of 14 to 30 words; every fourth has a bold run of three
// words, every tenth a link over two.
std::string Paragraphs(int64_t N) {
  std::mt19937 rng(11);
  std::string s;
  for (int64_t i = 0; i < N; ++i) {
    const int n = 14 + int(rng() % 17);
    const int bold = i % 4 == 1 ? int(rng() % unsigned(n - 2)) : -1;
    const int link = i % 10 == 3 ? int(rng() % unsigned(n - 1)) : -1;
    s += "<p>";
    for (int w = 0; w < n; ++w) {
      if (w) s += ' ';
      if (w == bold) s += "<b>";
      if (w == link) s += "<a href=\"https://example.com/p" + std::to_string(i) + "\">";
      s += kWords[rng() % 12];
      if (w == link + 1) s += "</a>";
      if (w == bold + 2) s += "</b>";
    }
    s += "</p>\n";
  }
  return s;
}

std::string PasteFile() {
  const char* path = std::getenv("PASTE_FILE");
  if (!path) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TPasteHost : public ht::bench::TRepaintHost {
 public:
  TPasteHost() : TRepaintHost(true) {}
  WString Html;
  WString GetClipboardHTML() override { return Html; }
};

void EnsureEngine() {
  static const bool done = [] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    return true;
  }();
  (void)done;
}

// One paste of Html into a fresh page of one paragraph, painted after; the
// peak above the heap before the paste, and the paste's time in seconds.
int64_t PastePeak(const std::string& Html, double& Seconds) {
  TPasteHost host;
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->Parse(u"<html><body><p>x</p></body></html>");
  doc->UpdateStyles();
  doc->LayoutSize(1280, 800);
  QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
  auto paint = [&] {
    doc->Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)), TRect{0, 0, 1280, 800}, 0, 0,
               doc->LayoutContext.ScrollY, TRect{0, 0, 1280, 800});
  };
  paint();
  THtmlEditorCore editor(host);
  editor.CreateDocument(doc.get());
  editor.MoveCaretToDocumentEnd();
  // The clipboard's text as the window hands it over: an envelope.
  host.Html = Utf8ToWide("Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000000\r\nEndFragment:000000\r\n"
                         "SourceURL:\r\n<!--StartFragment-->\r\n" + Html + "\r\n<!--EndFragment-->");
  const int64_t before = htbench::StartHeapPeak();
  const auto t0 = std::chrono::steady_clock::now();
  editor.Paste();
  if (doc->NeedRelayout) editor.RelayoutDocument();
  paint();
  Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return htbench::HeapPeak() - before;
}

// The page of a case (Arg: paragraphs; 0: the file named by PASTE_FILE),
// empty when there is none (the case is skipped, saying why).
std::string CasePage(benchmark::State& state, const std::string& Before, const std::string& After) {
  const int64_t n = state.range(0);
  std::string html = n ? Before + Paragraphs(n) + After : PasteFile();
  if (html.empty()) state.SkipWithError("PASTE_FILE is not set");
  return html;
}

// Runs Measure(Html, Seconds), which returns a peak, and reports it.
template <class F>
int64_t ReportPeak(benchmark::State& state, const std::string& Html, F&& Measure) {
  int64_t peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    peak = Measure(Html, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["input_MB"] = double(Html.size()) / 1e6;
  state.counters["bytes_per_input_byte"] = double(peak) / double(Html.size());
  return peak;
}

void BM_PastePeak(benchmark::State& state) {
  EnsureEngine();
  const std::string html = CasePage(state, "", "");
  if (html.empty()) return;
  const int64_t peak = ReportPeak(state, html, PastePeak);
  int64_t paragraphs = 0;
  for (size_t p = html.find("<p"); p != std::string::npos; p = html.find("<p", p + 2)) ++paragraphs;
  state.counters["bytes_per_para"] = double(peak) / double(std::max<int64_t>(paragraphs, 1));
}
BENCHMARK(BM_PastePeak)->Arg(2000)->Arg(16000)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening the same page as a file: the most heap in use at once while its
// text is parsed into a new page the editor holds, styled, laid out and
// painted, above the heap before the text was decoded. The page keeps
// the blank text between the blocks of the markup, which pasting drops.
int64_t OpenPeak(const std::string& Html, double& Seconds) {
  TPasteHost host;
  const int64_t before = htbench::StartHeapPeak();
  const auto t0 = std::chrono::steady_clock::now();
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  THtmlEditorCore editor(host);
  editor.CreateDocument(doc.get());
  {
    const WString text = Utf8ToWide(Html);
    doc->Parse(text);
  }
  doc->UpdateStyles();
  doc->LayoutSize(1280, 800);
  editor.DocumentRebuilt();
  QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
  doc->Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)), TRect{0, 0, 1280, 800}, 0, 0,
             doc->LayoutContext.ScrollY, TRect{0, 0, 1280, 800});
  Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return htbench::HeapPeak() - before;
}

void BM_OpenPeak(benchmark::State& state) {
  EnsureEngine();
  const std::string html = CasePage(state, "<html><body>\n", "</body></html>\n");
  if (!html.empty()) ReportPeak(state, html, OpenPeak);
}
BENCHMARK(BM_OpenPeak)->Arg(16000)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
