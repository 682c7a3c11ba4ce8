// Edits in a large document (about 1 MB of HTML: the head of the large
// benchmark document, laid out at 1,280 px with text measured by the Qt
// canvas), each through the calls the window makes for a key (KeyDown, then
// CharKey for a typed character) and with the repaint of the region the
// editor asked for: a character typed, Enter, a short paragraph pasted,
// Ctrl+B on a word, Ctrl+Z; and, for reference, a full layout of the same
// document. Each edit is undone untimed afterwards (Undo itself: the edit is
// made untimed), so that the document does not drift.
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bench/canvas/qt_application.h"
#include "bench/editor/repaint_host.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "editor/htmledit_keys.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_mouse.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"

namespace {

using namespace ht;

// Focused, with a short paragraph on the clipboard.
class TEditHost : public ht::bench::TRepaintHost {
 public:
  TEditHost() : TRepaintHost(true) {}
  WString GetClipboardHTML() override { return u"<p>A short pasted paragraph with a few words in it.</p>"; }
  WString GetClipboardText() override { return u"A short pasted paragraph with a few words in it."; }
};

struct TEditPage {
  TEditHost Host;
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtmlEditorCore> Editor;
  int Ordinal = 0;  // of the paragraph edited among the document's texts
  QImage Target{1280, 800, QImage::Format_ARGB32_Premultiplied};
};

// About 1 MB of the large document, cut before a paragraph.
std::string MegabyteOfHtml() {
  const std::string& all = htbench::CorpusBytes();
  size_t cut = all.find("<p", std::min(all.size(), size_t(1) << 20));
  if (cut == std::string::npos) cut = all.size();
  return all.substr(0, cut);
}

bool Candidate(TElement* e) {
  auto* t = dynamic_cast<TTextElement*>(e);
  return t && !t->IsLineBreak() && t->Content.size() > 60 && t->GetParentElement() &&
         t->GetParentElement()->Tag == u"p" && !t->LineBlocks.empty();
}

// The paragraph's text, found again (undo may have rebuilt it).
TTextElement* EditedText(TEditPage& P) {
  int n = 0;
  for (TElement* e = P.Doc->NextElement(); e; e = e->NextElement())
    if (Candidate(e) && n++ == P.Ordinal) return static_cast<TTextElement*>(e);
  std::abort();
}

TEditPage& Page() {
  static TEditPage& page = *[] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    auto* p = new TEditPage;
    p->Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    p->Doc->Parse(Utf8ToWide(MegabyteOfHtml()));
    p->Doc->UpdateStyles();
    p->Doc->LayoutSize(1280, 800);
    p->Editor = std::make_unique<THtmlEditorCore>(p->Host);
    p->Editor->CreateDocument(p->Doc.get());
    int n = 0;
    for (TElement* e = p->Doc->NextElement(); e; e = e->NextElement()) n += Candidate(e);
    if (n == 0) std::abort();
    p->Ordinal = n / 2;
    return p;
  }();
  return page;
}

// Repaints what the editor asked for since the last call, as the control does.
void RepaintDamage(TEditPage& P) {
  const TRect rect{0, 0, P.Target.width(), P.Target.height()};
  TRect clip = P.Host.Full ? rect : P.Host.Damage;
  clip = {std::max(clip.Left, 0), std::max(clip.Top, 0), std::min(clip.Right, rect.Right),
          std::min(clip.Bottom, rect.Bottom)};
  P.Host.Full = false;
  P.Host.Damage = {};
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
  P.Doc->Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&P.Target)), rect, 0, 0,
               P.Doc->LayoutContext.ScrollY, clip);
}

// Caret in the middle of the paragraph (at a word's start), the view
// scrolled to it, any pending layout done and painted.
void Place(TEditPage& P) {
  if (P.Doc->NeedRelayout) P.Editor->RelayoutDocument();
  TTextElement* t = EditedText(P);
  int32_t at = int32_t(t->Content.size() / 2);
  while (at > 0 && t->Content[size_t(at) - 1] != u' ') --at;
  P.Editor->SetCaret(t, at, true, false);
  TRectF r{};
  t->GetCaretRect(at, r, false);
  P.Doc->LayoutContext.ScrollY = -std::max(0.0f, r.Top - 300);
  P.Host.Full = true;
  RepaintDamage(P);
}

void Key(TEditPage& P, int32_t Key, uint32_t Shift) { P.Editor->KeyDown(Key, Shift, false); }
void Char(TEditPage& P, char16_t Ch) {
  if (!P.Editor->KeyDown(Ch == 13 ? ekEnter : int32_t(Ch >= u'a' && Ch <= u'z' ? Ch - 32 : Ch), 0, false))
    P.Editor->CharKey(Ch, 0, false);
}

enum TEdit { edType, edEnter, edPaste, edBold, edUndo, edRedo };

void Edit(TEditPage& P, TEdit E) {
  switch (E) {
    case edType: Char(P, u'a'); break;
    case edEnter: Char(P, 13); break;
    case edPaste: Key(P, 'V', HtShift::ssCtrl); break;
    case edBold: Key(P, 'B', HtShift::ssCtrl); break;
    case edUndo: Key(P, 'Z', HtShift::ssCtrl); break;
    case edRedo: P.Editor->Redo(); break;  // the window's Redo action
  }
}

// Arg: the edit. Undo and redo time the undoing/redoing of Enter.
void BM_LargeEdit(benchmark::State& state) {
  TEditPage& p = Page();
  const auto e = TEdit(state.range(0));
  p.Editor->GetUndoStack().Clear();
  Place(p);
  int64_t pending = 0, edited = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (e == edUndo || e == edRedo) {
      Edit(p, edEnter);
      if (p.Doc->NeedRelayout) p.Editor->RelayoutDocument();
      if (e == edRedo) Edit(p, edUndo);
      if (p.Doc->NeedRelayout) p.Editor->RelayoutDocument();
      RepaintDamage(p);
    }
    state.ResumeTiming();
    if (e == edBold) {
      // the word selected untimed (the caret inside it: at its start it
      // stands after the blank before it)
      state.PauseTiming();
      p.Editor->MoveCaretRight();
      p.Editor->MoveCaretRight();
      p.Editor->SelectWordAtCaret();
      RepaintDamage(p);
      state.ResumeTiming();
      Key(p, 'B', HtShift::ssCtrl);
    } else {
      Edit(p, e);
    }
    RepaintDamage(p);
    state.PauseTiming();
    pending += p.Doc->NeedRelayout;
    edited += e == edUndo ? p.Editor->CanRedo() : p.Editor->CanUndo();
    Edit(p, edUndo);  // after Undo itself: nothing left to undo
    p.Editor->GetUndoStack().Clear();
    p.Editor->GetRedoStack().Clear();
    Place(p);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pending"] = double(pending) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  // Share of the timed edits that changed the document (an undo step; a
  // redo step for Undo).
  state.counters["edited"] = double(edited) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// A full layout of the same document, for reference.
void BM_LargeEditFullLayout(benchmark::State& state) {
  TEditPage& p = Page();
  for (auto _ : state) {
    p.Doc->Invalidate(TInvalidateKind::ikLayout);
    p.Doc->Layout();
  }
  state.SetItemsProcessed(state.iterations());
}

// The vertical pass alone over the same document (lines kept, every box
// placed again), for reference.
void BM_LargeEditVerticalPass(benchmark::State& state) {
  TEditPage& p = Page();
  for (auto _ : state) p.Doc->RelayoutRoot();
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LargeEdit)
    ->ArgName("edit")
    ->Arg(edType)
    ->Arg(edEnter)
    ->Arg(edPaste)
    ->Arg(edBold)
    ->Arg(edUndo)
    ->Arg(edRedo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeEditFullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeEditVerticalPass)->Unit(benchmark::kMillisecond);

}  // namespace
