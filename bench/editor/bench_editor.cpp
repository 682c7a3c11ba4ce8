// The editing core on the large benchmark document (the sample page's body
// repeated to a few MB, laid out at 1,280 px with text measured by the Qt
// canvas): caret moves per second by character, word and line, and the
// time to take an undo snapshot (of a paragraph, of a table, of the whole
// document) and to restore one (tree replaced, document laid out again,
// caret placed by its offset), beside the relayout alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/canvas/qt_application.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "platform/htcanvas_qt.h"
#include "tables/httables.h"

namespace {

using namespace ht;

// A control without focus: nothing scrolls, no caret blinks.
class TBenchHost : public IHtEditorHost {
 public:
  bool HasFocus() override { return false; }
};

struct TLargePage {
  TBenchHost Host;
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtmlEditorCore> Editor;
};

TLargePage& Page() {
  static TLargePage& page = *[] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    auto* p = new TLargePage;
    p->Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    p->Doc->Parse(Utf8ToWide(htbench::CorpusBytes()));
    p->Doc->UpdateStyles();
    p->Doc->LayoutSize(1280, 800);
    p->Editor = std::make_unique<THtmlEditorCore>(p->Host);
    p->Editor->CreateDocument(p->Doc.get());
    p->Editor->MoveCaretToDocumentStart();
    return p;
  }();
  return page;
}

template <bool (THtmlEditorCore::*Move)()>
void CaretMoves(benchmark::State& state) {
  TLargePage& p = Page();
  p.Editor->MoveCaretToDocumentStart();
  for (auto _ : state)
    if (!(p.Editor.get()->*Move)()) p.Editor->MoveCaretToDocumentStart();
  state.SetItemsProcessed(state.iterations());
}

void BM_CaretRight(benchmark::State& state) { CaretMoves<&THtmlEditorCore::MoveCaretRight>(state); }
void BM_CaretLineDown(benchmark::State& state) { CaretMoves<&THtmlEditorCore::MoveCaretLineDown>(state); }

void BM_CaretNextWord(benchmark::State& state) {
  TLargePage& p = Page();
  p.Editor->MoveCaretToDocumentStart();
  for (auto _ : state) {
    const int32_t before = p.Editor->GetCaretTextOffset();
    p.Editor->MoveCaretToNextWord();
    if (p.Editor->GetCaretTextOffset() == before) p.Editor->MoveCaretToDocumentStart();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CaretDocumentEnds(benchmark::State& state) {
  TLargePage& p = Page();
  for (auto _ : state) {
    p.Editor->MoveCaretToDocumentEnd();
    p.Editor->MoveCaretToDocumentStart();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// The node a snapshot takes: Arg 0 a paragraph half-way through, 1 a table
// half-way through, 2 the whole document.
TElement* SnapshotNode(TLargePage& p, int64_t Kind) {
  if (Kind == 2) return p.Doc.get();
  const WStringView tag = Kind == 0 ? u"p" : u"table";
  std::vector<TElement*> found;
  for (TElement* e = p.Doc->NextElement(); e; e = e->NextElement())
    if (e->Tag == tag) found.push_back(e);
  return found.empty() ? p.Doc.get() : found[found.size() / 2];
}

void BM_UndoSnapshot(benchmark::State& state) {
  TLargePage& p = Page();
  TElement* node = SnapshotNode(p, state.range(0));
  p.Editor->SetCaretToStart(node);
  p.Editor->RefreshCaret();
  int64_t bytes = 0;
  for (auto _ : state) {
    p.Editor->SaveUndoState(node, THtUndoKind::ukGeneral);
    bytes += int64_t(p.Editor->GetUndoStack().GetState(p.Editor->GetUndoStack().GetCount() - 1).HTML.size()) * 2;
    p.Editor->GetUndoStack().DiscardTop();
  }
  state.SetBytesProcessed(bytes);
}

void BM_UndoRestore(benchmark::State& state) {
  TLargePage& p = Page();
  for (auto _ : state) {
    state.PauseTiming();
    TElement* node = SnapshotNode(p, state.range(0));
    p.Editor->SetCaretToStart(node);
    p.Editor->RefreshCaret();
    p.Editor->SaveUndoState(node, THtUndoKind::ukGeneral);
    state.ResumeTiming();
    p.Editor->Undo();
    state.PauseTiming();
    p.Editor->GetRedoStack().Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

// What a restore costs beyond the tree replacement: the document laid out
// again after a change of its tree.
void BM_RelayoutAfterTreeChange(benchmark::State& state) {
  TLargePage& p = Page();
  for (auto _ : state) p.Editor->RelayoutDocument();
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CaretRight);
BENCHMARK(BM_CaretLineDown);
BENCHMARK(BM_CaretNextWord);
BENCHMARK(BM_CaretDocumentEnds);
BENCHMARK(BM_UndoSnapshot)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRestore)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAfterTreeChange)->Unit(benchmark::kMillisecond);

}  // namespace
