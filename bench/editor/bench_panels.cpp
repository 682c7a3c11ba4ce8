// Context panels over the large benchmark document (Qt canvas, no window):
// building the floating selection tool bar (its items' HTML, the panel
// document parsed, styled and laid out 600 px wide, the button states
// read from the caret), and what the docked tool bar costs per caret move
// (the HTML built again and compared; the document kept when it is the
// same, its button states refreshed).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/canvas/qt_application.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "editor/htmledit_panelitems.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"

namespace {

using namespace ht;

class TPanelHost : public IHtEditorHost {
 public:
  bool HasFocus() override { return false; }
};

struct TPanelPage {
  TPanelHost Host;
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtmlEditorCore> Editor;
  TTextElement* Text = nullptr;
};

TPanelPage& Page() {
  static TPanelPage& page = *[] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    auto* p = new TPanelPage;
    p->Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    p->Doc->Parse(Utf8ToWide(htbench::CorpusBytes()));
    p->Doc->UpdateStyles();
    p->Doc->LayoutSize(1280, 800);
    p->Editor = std::make_unique<THtmlEditorCore>(p->Host);
    p->Editor->CreateDocument(p->Doc.get());
    p->Editor->ClientWidth = 1280;
    // A long text half-way through the document.
    std::vector<TTextElement*> texts;
    for (TElement* e = p->Doc->NextElement(); e; e = e->NextElement())
      if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->IsLineBreak() && t->Content.size() > 200 &&
                                                    !t->LineBlocks.empty())
        texts.push_back(t);
    if (texts.empty()) std::abort();
    p->Text = texts[texts.size() / 2];
    p->Editor->SetCaret(p->Text, 1, true, false);
    return p;
  }();
  return page;
}

void AddSelectionItems(THtEditContextPanel& P) {
  P.AddItem(THtEditContexBold::Class())
      .AddItem(THtEditContextItalic::Class())
      .AddItem(THtEditContextUnderline::Class())
      .AddItem(THtEditContexStrike::Class())
      .AddItem(THtEditContextTextColor::Class())
      .AddItem(THtEditContextBGColor::Class())
      .AddItem(THtEditContextClearFormat::Class())
      .AddItem(THtEditContextLineBreak::Class())
      .AddItem(THtEditContexAlignLeft::Class())
      .AddItem(THtEditContexAlignCenter::Class())
      .AddItem(THtEditContexAlignRight::Class())
      .AddItem(THtEditContexAlignFull::Class())
      .AddItem(THtEditContextSpace::Class())
      .AddItem(THtEditContexSup::Class())
      .AddItem(THtEditContexSub::Class());
}

// A new selection tool bar made and shown (in its document) per iteration.
void BM_SelectionToolbarShow(benchmark::State& state) {
  TPanelPage& p = Page();
  p.Doc->Selection.SetStart(p.Text, 3);
  p.Doc->Selection.SetEnd(p.Text, 40);
  for (auto _ : state) {
    THtEditContextPanel panel(p.Editor.get(), nullptr);
    AddSelectionItems(panel);
    panel.ShowAt(100, 100, nullptr);
    benchmark::DoNotOptimize(panel.GetDocument());
  }
  p.Doc->Selection.Clear();
  state.SetItemsProcessed(state.iterations());
}

// One caret move to the right and the docked bar's refresh after it.
void BM_DockedToolbarPerCaretMove(benchmark::State& state) {
  TPanelPage& p = Page();
  THtEditContextPanel bar(p.Editor.get(), nullptr);
  bar.Compact = true;
  bar.Width = 0;
  AddSelectionItems(bar);
  bar.EmbedIn();
  int32_t moves = 0, replaced = 0;
  for (auto _ : state) {
    if (++moves % 150 == 0) {
      state.PauseTiming();
      p.Editor->SetCaret(p.Text, 1, true, false);
      state.ResumeTiming();
    }
    p.Editor->MoveCaretRight();
    THtDocument* before = bar.GetDocument();
    bar.EmbedIn();
    bar.UpdateStates();
    replaced += bar.GetDocument() != before;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["replaced"] = double(replaced) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// The caret move alone, for comparison.
void BM_CaretMoveAlone(benchmark::State& state) {
  TPanelPage& p = Page();
  int32_t moves = 0;
  for (auto _ : state) {
    if (++moves % 150 == 0) {
      state.PauseTiming();
      p.Editor->SetCaret(p.Text, 1, true, false);
      state.ResumeTiming();
    }
    p.Editor->MoveCaretRight();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SelectionToolbarShow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DockedToolbarPerCaretMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaretMoveAlone)->Unit(benchmark::kMicrosecond);
