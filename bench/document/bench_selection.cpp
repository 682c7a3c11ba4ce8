// The selection on laid-out documents: select-all, the selected text and
// the selected HTML of the sample page (the largest page of the benchmark
// corpus, laid out at 800 px with text measured by the Qt canvas); and
// document character position <-> caret position round trips on a
// document of 50,000 elements, through the text-offset index, beside the
// walk from the document start that the index replaces, and after an edit
// (each edit rebuilds the index once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/render/bench_corpus_layout.h"
#include "bench_corpus.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_selection.h"
#include "render/htmldraw_textcontent.h"

namespace {

using namespace ht;

THtDocument& SamplePage() {
  static std::unique_ptr<THtDocument> doc = [] {
    htbench::EnsureEngine();
    auto d = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    d->Parse(Utf8ToWide(htbench::PageBytes()));
    d->LayoutSize(800, 600);
    return d;
  }();
  return *doc;
}

void BM_Selection_SelectAll(benchmark::State& state) {
  THtDocument& doc = SamplePage();
  for (auto _ : state) {
    doc.Selection.Clear();
    doc.Selection.SelectAll();
    benchmark::DoNotOptimize(doc.Selection.EndElement);
  }
  state.counters["selections/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Selection_SelectAll)->Unit(benchmark::kMicrosecond);

void BM_Selection_SelectedText(benchmark::State& state) {
  THtDocument& doc = SamplePage();
  doc.Selection.SelectAll();
  size_t size = 0;
  for (auto _ : state) size = doc.GetSelectedText().size();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size * 2));
  state.counters["chars"] = double(size);
}
BENCHMARK(BM_Selection_SelectedText)->Unit(benchmark::kMillisecond);

void BM_Selection_SelectedHTML(benchmark::State& state) {
  THtDocument& doc = SamplePage();
  doc.Selection.SelectAll();
  size_t size = 0;
  for (auto _ : state) size = doc.GetSelectedHTML().size();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size * 2));
  state.counters["chars"] = double(size);
}
BENCHMARK(BM_Selection_SelectedHTML)->Unit(benchmark::kMillisecond);

// 10,000 paragraphs of five elements each (p, three texts, b), laid out.
struct TLargeDocument {
  std::unique_ptr<THtDocument> Doc;
  std::vector<TTextElement*> Texts;
  TLargeDocument() {
    htbench::EnsureEngine();
    std::string html = "<html><body>";
    for (int i = 0; i < 10000; ++i) html += "<p>Paragraph " + std::to_string(i) + " <b>bold</b> words</p>";
    html += "</body></html>";
    Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    Doc->Parse(Utf8ToWide(html));
    Doc->LayoutSize(800, 600);
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n); t && !t->LineBlocks.empty()) Texts.push_back(t);
  }
  int64_t Elements() const {
    int64_t n = 0;
    for (TElement* e = Doc.get(); e; e = e->NextElement()) ++n;
    return n;
  }
};

TLargeDocument& Large() {
  static TLargeDocument doc;
  return doc;
}

// A round trip: the position of a caret (element and offset) and the caret
// set back from the position.
void RoundTrip(TDocSelection& Sel, TTextElement* T, int32_t Offset) {
  const int32_t pos = TDocSelection::PositionOf(T, Offset);
  Sel.SetStartPos(pos);
  if (Sel.StartElement != T || Sel.StartOffset != Offset) std::abort();
}

void BM_Offsets_RoundTrip50k(benchmark::State& state) {
  TLargeDocument& d = Large();
  TDocSelection& sel = d.Doc->Selection;
  uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1664525u + 1013904223u;
    TTextElement* t = d.Texts[(seed >> 8) % d.Texts.size()];
    RoundTrip(sel, t, t->GetFirstCaretIndex() + 1);
  }
  state.counters["round trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["elements"] = double(d.Elements());
}
BENCHMARK(BM_Offsets_RoundTrip50k);

// What every query cost before the index: the walk from the document start
// to the element (half the document on average).
void BM_Offsets_WalkFromStart50k(benchmark::State& state) {
  TLargeDocument& d = Large();
  uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1664525u + 1013904223u;
    TTextElement* t = d.Texts[(seed >> 8) % d.Texts.size()];
    int32_t offset = 0;
    for (TElement* e = d.Doc.get(); e && e != t; e = e->NextElement()) offset += e->GetTextLength();
    benchmark::DoNotOptimize(offset);
  }
  state.counters["walks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Offsets_WalkFromStart50k);

// An editor's keystroke: one text changes, then its caret position is
// saved and restored; the index is rebuilt once per edit.
void BM_Offsets_EditThenRoundTrip50k(benchmark::State& state) {
  TLargeDocument& d = Large();
  TDocSelection& sel = d.Doc->Selection;
  TTextElement* edited = d.Texts[d.Texts.size() / 2];
  const WString original = edited->Content;
  uint32_t seed = 1;
  for (auto _ : state) {
    edited->SetContent(edited->Content.size() == original.size() ? original + u"x" : original);
    seed = seed * 1664525u + 1013904223u;
    TTextElement* t = d.Texts[(seed >> 8) % d.Texts.size()];
    const int32_t pos = TDocSelection::PositionOf(t, t->GetFirstCaretIndex());
    sel.SetStartPos(pos);
    benchmark::DoNotOptimize(sel.StartElement);
  }
  edited->SetContent(original);
  state.counters["edits/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Offsets_EditThenRoundTrip50k)->Unit(benchmark::kMicrosecond);

// The other per-keystroke questions: is a node selected, which element
// holds a position.
void BM_Offsets_IsSelectedAndElementAt50k(benchmark::State& state) {
  TLargeDocument& d = Large();
  TDocSelection& sel = d.Doc->Selection;
  sel.SetStart(d.Texts[100], 1);
  sel.SetEnd(d.Texts[d.Texts.size() - 100], 1);
  const int32_t total = d.Doc->TextOffsets.GetTotal();
  uint32_t seed = 1;
  int64_t selected = 0;
  for (auto _ : state) {
    seed = seed * 1664525u + 1013904223u;
    TTextElement* t = d.Texts[(seed >> 8) % d.Texts.size()];
    selected += sel.IsSelected(t);
    benchmark::DoNotOptimize(d.Doc->ElementAtTextPos(d.Doc.get(), int32_t(seed % uint32_t(total)), false));
  }
  benchmark::DoNotOptimize(selected);
  state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Offsets_IsSelectedAndElementAt50k);

}  // namespace
