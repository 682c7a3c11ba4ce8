// Styling the benchmark corpus's documents: elements styled per second, from
// scratch (every element computed afresh) and after one class change on the
// root (which restyles every element through the incremental path), beside
// parsing the same pages into documents. The page's linked sheet is served
// as Bootstrap's style sheet, so the cascade meets a real framework's rules.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "bench_corpus.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"

namespace {

// Argument 0: the corpus of a few MB; 1: the sample page alone (80 KB).
const ht::WString& PageText(const benchmark::State& state) {
  static const ht::WString corpus = ht::Utf8ToWide(htbench::CorpusBytes());
  static const ht::WString page = ht::Utf8ToWide(htbench::PageBytes());
  return state.range(0) == 0 ? corpus : page;
}

const ht::WString& LinkedSheet() {
  static const ht::WString css = [] {
    std::ifstream in(std::string(HT_BENCH_DATA_DIR) + "/bootstrap/bootstrap.css", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ht::Utf8ToWide(text.str());
  }();
  return css;
}

// The property table and the caches the cascade needs, once.
void StartEngine() {
  static const bool started = [] {
    ht::HtInitialize(nullptr, {&ht::HtCssUnit(), &ht::HtDocumentUnit()});
    return true;
  }();
  (void)started;
}

std::unique_ptr<ht::THtDocument> ParsedDocument(const benchmark::State& state) {
  auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasClass::Base());
  doc->OnGetURL = [](ht::THtDocument*, const std::string&, ht::WString& Text, ht::TElement*) {
    Text = LinkedSheet();
    return true;
  };
  doc->Parse(PageText(state));
  return doc;
}

// Every element loses its computed values and inline declarations, as
// before its first styling.
void Unstyle(ht::THtDocument& Doc) {
  for (ht::THtNode* n = &Doc; n; n = n->GetNextNode()) {
    auto* e = dynamic_cast<ht::TElement*>(n);
    if (!e) continue;
    e->Flags &= ~(ht::NodeFlagMask(ht::nfStyleCalculated) | ht::NodeFlagMask(ht::nfInlineSheetReady));
    if (e->Style && !e->IsTextNode()) e->Style->ClearValues();
  }
}

void SetRates(benchmark::State& state, int64_t Elements) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PageText(state).size() * 2));
  state.counters["elements/s"] = benchmark::Counter(double(Elements), benchmark::Counter::kIsRate);
  state.counters["elements"] = benchmark::Counter(double(Elements) / double(std::max<int64_t>(state.iterations(), 1)));
}

// Parsing into a document, its first styling included.
void BM_Styling_ParseDocument(benchmark::State& state) {
  StartEngine();
  int64_t elements = 0;
  for (auto _ : state) {
    auto doc = ParsedDocument(state);
    elements += doc->StyledElements;
    benchmark::DoNotOptimize(doc.get());
  }
  SetRates(state, elements);
}
BENCHMARK(BM_Styling_ParseDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Styling alone, every element afresh.
void BM_Styling_FromScratch(benchmark::State& state) {
  StartEngine();
  auto doc = ParsedDocument(state);
  int64_t elements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Unstyle(*doc);
    doc->StyledElements = 0;
    state.ResumeTiming();
    doc->UpdateStyles();
    elements += doc->StyledElements;
  }
  SetRates(state, elements);
}
BENCHMARK(BM_Styling_FromScratch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One class toggled on the root element, then the document's restyle.
void BM_Styling_RootClassChange(benchmark::State& state) {
  StartEngine();
  auto doc = ParsedDocument(state);
  int64_t elements = 0;
  bool on = false;
  for (auto _ : state) {
    doc->StyledElements = 0;
    on = !on;
    if (on)
      doc->AddClass(u"theme-dark");
    else
      doc->RemoveClass(u"theme-dark");
    doc->UpdateStyles();
    elements += doc->StyledElements;
  }
  SetRates(state, elements);
}
BENCHMARK(BM_Styling_RootClassChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Long sibling lists, parsed and styled: a numbered list of 5,000 items
// (list-item counters) and a paragraph of 100,000 inline elements. Their
// structural pseudo-classes once cost a walk over all siblings per element.
void BM_Styling_WideList(benchmark::State& state) {
  StartEngine();
  const int64_t items = state.range(0);
  const bool list = items <= 10000;
  ht::WString text = list ? u"<ol>" : u"<p>";
  for (int64_t i = 0; i < items; ++i) text += list ? u"<li>item</li>" : u"<span>w</span> ";
  text += list ? u"</ol>" : u"</p>";
  int64_t elements = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasClass::Base());
    doc->Parse(text);
    elements += doc->StyledElements;
  }
  state.counters["elements/s"] = benchmark::Counter(double(elements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Styling_WideList)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
