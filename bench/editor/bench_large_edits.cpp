// Edits in a large document (about 1 MB of HTML: the head of the large
// benchmark document, laid out at 1,280 px with text measured by the Qt
// canvas), each through the calls the window makes for a key (KeyDown, then
// CharKey for a typed character) and with the repaint of the region the
// editor asked for: a character typed, Enter, a short paragraph pasted,
// Ctrl+B on a word, Ctrl+Z; Enter in a heading and in a list item, three
// paragraphs pasted, the undo of a Backspace over a selection that reaches
// into the paragraph before; and, for reference, a full layout of the same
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

constexpr const char16_t* kOneParagraph = u"<p>A short pasted paragraph with a few words in it.</p>";

// Focused, with a short paragraph on the clipboard (or what Html is set
// to), the Shift key as Shift says.
class TEditHost : public ht::bench::TRepaintHost {
 public:
  TEditHost() : TRepaintHost(true) {}
  WString GetClipboardHTML() override { return Html; }
  WString GetClipboardText() override { return u"A short pasted paragraph with a few words in it."; }
  uint32_t GetShiftState() override { return Shift; }
  WString Html = kOneParagraph;
  uint32_t Shift = 0;
};

// The texts an edit goes into: a long one of a paragraph, of a heading, of
// a list item, and the first text of a paragraph that follows another.
enum TTarget { tgParagraph, tgHeading, tgItem, tgAfterParagraph, tgCount };

struct TEditPage {
  TEditHost Host;
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtmlEditorCore> Editor;
  int Ordinal[tgCount] = {};  // of the text edited among the document's candidates
  QImage Target{1280, 800, QImage::Format_ARGB32_Premultiplied};
};

// About 1 MB of the large document, cut before a paragraph.
std::string MegabyteOfHtml() {
  const std::string& all = htbench::CorpusBytes();
  size_t cut = all.find("<p", std::min(all.size(), size_t(1) << 20));
  if (cut == std::string::npos) cut = all.size();
  return all.substr(0, cut);
}

bool Candidate(TElement* e, TTarget T) {
  auto* t = dynamic_cast<TTextElement*>(e);
  TElement* p = t ? t->GetParentElement() : nullptr;
  if (!t || t->IsLineBreak() || !p || t->LineBlocks.empty()) return false;
  switch (T) {
    case tgParagraph: return t->Content.size() > 60 && p->Tag == u"p";
    case tgHeading: return t->Content.size() > 16 && p->Tag == u"h2";
    case tgItem: return t->Content.size() > 30 && p->Tag == u"li" && p->GetParentElement()->Tag == u"ul";
    case tgAfterParagraph: {
      TElement* before = p->Tag == u"p" && p->GetChildElement(0) == t ? p->PreviousSiblingElement() : nullptr;
      while (before && before->IsTextNode()) before = before->PreviousSiblingElement();
      return t->Content.size() > 60 && before && before->Tag == u"p";
    }
    case tgCount: break;
  }
  return false;
}

// The text edited, found again (undo may have rebuilt it).
TTextElement* EditedText(TEditPage& P, TTarget T) {
  int n = 0;
  for (TElement* e = P.Doc->NextElement(); e; e = e->NextElement())
    if (Candidate(e, T) && n++ == P.Ordinal[T]) return static_cast<TTextElement*>(e);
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
    for (int t = 0; t < tgCount; ++t) {
      int n = 0;
      for (TElement* e = p->Doc->NextElement(); e; e = e->NextElement()) n += Candidate(e, TTarget(t));
      if (n == 0) std::abort();
      p->Ordinal[t] = n / 2;
    }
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

// Caret in the middle of the text (at a word's start; in its first word
// after the paragraph before), the view scrolled to it, any pending layout
// done and painted.
void Place(TEditPage& P, TTarget T = tgParagraph) {
  if (P.Doc->NeedRelayout) P.Editor->RelayoutDocument();
  TTextElement* t = EditedText(P, T);
  int32_t at = T == tgAfterParagraph ? 3 : int32_t(t->Content.size() / 2);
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

enum TEdit {
  edType,
  edEnter,
  edPaste,
  edBold,
  edUndo,
  edRedo,
  edEnterHeading,
  edEnterItem,
  edPasteParagraphs,
  edDeleteAcrossUndo,
  edPasteParagraphsItem
};

void Edit(TEditPage& P, TEdit E) {
  switch (E) {
    case edType: Char(P, u'a'); break;
    case edEnter:
    case edEnterHeading:
    case edEnterItem: Char(P, 13); break;
    case edPaste: Key(P, 'V', HtShift::ssCtrl); break;
    case edPasteParagraphs:
    case edPasteParagraphsItem:
      P.Host.Html = u"<p>One pasted paragraph.</p><p>Two <b>pasted</b> paragraphs.</p><p>Three of them.</p>";
      Key(P, 'V', HtShift::ssCtrl);
      P.Host.Html = kOneParagraph;
      break;
    case edBold: Key(P, 'B', HtShift::ssCtrl); break;
    case edUndo:
    case edDeleteAcrossUndo: Key(P, 'Z', HtShift::ssCtrl); break;
    case edRedo: P.Editor->Redo(); break;  // the window's Redo action
  }
}

TTarget TargetOf(TEdit E) {
  return E == edEnterHeading                              ? tgHeading
         : E == edEnterItem || E == edPasteParagraphsItem ? tgItem
         : E == edDeleteAcrossUndo                        ? tgAfterParagraph
                                                          : tgParagraph;
}

// Arg: the edit. Undo and redo time the undoing/redoing of Enter.
void BM_LargeEdit(benchmark::State& state) {
  TEditPage& p = Page();
  const auto e = TEdit(state.range(0));
  const TTarget target = TargetOf(e);
  p.Editor->GetUndoStack().Clear();
  Place(p, target);
  int64_t pending = 0, edited = 0, whole = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (e == edUndo || e == edRedo) {
      Edit(p, edEnter);
      if (p.Doc->NeedRelayout) p.Editor->RelayoutDocument();
      if (e == edRedo) Edit(p, edUndo);
      if (p.Doc->NeedRelayout) p.Editor->RelayoutDocument();
      RepaintDamage(p);
    } else if (e == edDeleteAcrossUndo) {
      // From the caret's first word up into the paragraph before, as
      // Shift+Up selects, and Backspace.
      p.Host.Shift = HtShift::ssShift;
      Key(p, ekUp, HtShift::ssShift);
      p.Host.Shift = 0;
      if (!p.Editor->HasSelection()) std::abort();
      Char(p, 8);
      if (p.Doc->NeedRelayout) p.Editor->RelayoutDocument();
      RepaintDamage(p);
    }
    const int32_t wholeBefore = p.Editor->GetWholeLayoutCount();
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
    whole += p.Editor->GetWholeLayoutCount() - wholeBefore;
    edited += e == edUndo || e == edDeleteAcrossUndo ? p.Editor->CanRedo() : p.Editor->CanUndo();
    Edit(p, edUndo);  // after Undo itself: nothing left to undo
    p.Editor->GetUndoStack().Clear();
    p.Editor->GetRedoStack().Clear();
    Place(p, target);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pending"] = double(pending) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  // Share of the timed edits that changed the document (an undo step; a
  // redo step for Undo).
  state.counters["edited"] = double(edited) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  // Whole layouts per timed edit.
  state.counters["whole"] = double(whole) / double(std::max<int64_t>(1, int64_t(state.iterations())));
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
    ->Arg(edEnterHeading)
    ->Arg(edEnterItem)
    ->Arg(edPasteParagraphs)
    ->Arg(edDeleteAcrossUndo)
    ->Arg(edPasteParagraphsItem)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeEditFullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeEditVerticalPass)->Unit(benchmark::kMillisecond);

}  // namespace
