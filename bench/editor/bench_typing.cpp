// Keystroke latency on the large benchmark document (the sample page's body
// repeated to a few MB, laid out at 1,280 px with text measured by the Qt
// canvas): one character typed into a paragraph half-way through (the text
// changed, the paragraph laid out again, the caret placed; the undo
// snapshot of the first key after a caret move included), with and
// without the repaint of the 1,280 x 800 view around the caret; Backspace
// likewise; and, for comparison, the full layout a keystroke would cost
// without the one-block relayout. The repaint is of the whole view or, as
// the control does it, of the region the editor asked for. Every 16 keys the paragraph's text is put
// back untimed, so that it does not grow.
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
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"

namespace {

using namespace ht;

struct TTypingPage {
  ht::bench::TRepaintHost Host;
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtmlEditorCore> Editor;
  TTextElement* Text = nullptr;  // the paragraph's text typed into
  WString Original;
  QImage Target{1280, 800, QImage::Format_ARGB32_Premultiplied};
};

// Characters of the text on its last line.
int32_t LastLineLength(TTextElement& T) {
  int32_t n = 0;
  for (const auto& b : T.LineBlocks)
    if (b->Y == T.LineBlocks.back()->Y) n += b->Len;
  return n;
}

TTypingPage& Page() {
  static TTypingPage& page = *[] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    auto* p = new TTypingPage;
    p->Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    p->Doc->Parse(Utf8ToWide(htbench::CorpusBytes()));
    p->Doc->UpdateStyles();
    p->Doc->LayoutSize(1280, 800);
    p->Editor = std::make_unique<THtmlEditorCore>(p->Host);
    p->Editor->CreateDocument(p->Doc.get());
    // A paragraph half-way through with a text of some length whose last
    // line has room for the keys typed (a key that wraps the paragraph to
    // one more line lays the document out: BM_KeystrokeFullLayout).
    std::vector<TTextElement*> texts;
    for (TElement* e = p->Doc->NextElement(); e; e = e->NextElement())
      if (auto* t = dynamic_cast<TTextElement*>(e);
          t && !t->IsLineBreak() && t->Content.size() > 40 && t->GetParentElement() &&
          t->GetParentElement()->Tag == u"p" && !t->LineBlocks.empty() && t->GetParentElement()->GetLastChild() == t &&
          t->LineBlocks.back()->X + t->LineBlocks.back()->Width < 0.5f * t->GetParentElement()->ContentWidth &&
          LastLineLength(*t) > 24 && t->LineBlocks.front()->Y != t->LineBlocks.back()->Y)
        texts.push_back(t);
    if (texts.empty()) std::abort();
    p->Text = texts[texts.size() / 2];
    p->Original = p->Text->Content;
    return p;
  }();
  return page;
}

// Caret in the paragraph's last line, 12 characters before its end (keys
// there neither wrap nor unwrap the paragraph), the view scrolled to it.
void Reset(TTypingPage& P) {
  P.Text->SetTextKeepSpaces(P.Original);
  P.Editor->RelayoutDocument();
  const int32_t at = int32_t(P.Original.size()) - 11;
  P.Editor->SetCaret(P.Text, at, true, false);
  P.Editor->GetUndoStack().Clear();
  TRectF r{};
  P.Text->GetCaretRect(at, r, false);
  P.Doc->LayoutContext.ScrollY = -std::max(0.0f, r.Top - 300);
}

void Repaint(TTypingPage& P) {
  const TRect rect{0, 0, P.Target.width(), P.Target.height()};
  P.Doc->Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&P.Target)), rect, 0, 0,
               P.Doc->LayoutContext.ScrollY, rect);
}

// Repaints only what the editor asked for since the last call (the whole
// view after a full invalidation), as the control does.
int64_t RepaintDamage(TTypingPage& P) {
  const TRect rect{0, 0, P.Target.width(), P.Target.height()};
  TRect clip = P.Host.Full ? rect : P.Host.Damage;
  clip = {std::max(clip.Left, 0), std::max(clip.Top, 0), std::min(clip.Right, rect.Right),
          std::min(clip.Bottom, rect.Bottom)};
  P.Host.Full = false;
  P.Host.Damage = {};
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return 0;
  P.Doc->Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&P.Target)), rect, 0, 0,
               P.Doc->LayoutContext.ScrollY, clip);
  return int64_t(clip.Right - clip.Left) * (clip.Bottom - clip.Top);
}

// Arg: 0 the key alone, 1 with the repaint of the whole view, 2 with the
// repaint of the region the editor asked for ("area": its mean share of
// the view).
void BM_KeystrokeType(benchmark::State& state) {
  TTypingPage& p = Page();
  Reset(p);
  int keys = 0;
  int64_t full = 0, area = 0;
  Repaint(p);
  p.Host.Full = false;
  p.Host.Damage = {};
  for (auto _ : state) {
    const bool relaid = p.Doc->NeedRelayout;
    p.Editor->AddChar(keys % 5 == 4 ? u' ' : u'a');
    if (state.range(0) == 1) Repaint(p);
    if (state.range(0) == 2) area += RepaintDamage(p);
    if (++keys % 16 == 0) {
      state.PauseTiming();
      Reset(p);
      Repaint(p);
      p.Host.Full = false;
      p.Host.Damage = {};
      state.ResumeTiming();
    }
    full += relaid;
  }
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.SetItemsProcessed(state.iterations());
  state.counters["pending"] = double(full) / n;
  if (state.range(0) == 2) state.counters["area"] = double(area) / n / (p.Target.width() * p.Target.height());
}

void BM_KeystrokeBackspace(benchmark::State& state) {
  TTypingPage& p = Page();
  Reset(p);
  int keys = 0;
  Repaint(p);
  p.Host.Full = false;
  p.Host.Damage = {};
  for (auto _ : state) {
    p.Editor->CharKey(8, 0, false);
    if (state.range(0) == 1) Repaint(p);
    if (state.range(0) == 2) RepaintDamage(p);
    if (++keys % 8 == 0) {
      state.PauseTiming();
      Reset(p);
      Repaint(p);
      p.Host.Full = false;
      p.Host.Damage = {};
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The paragraph's relayout alone after its text changed; "alone" counts the
// keys that needed no full layout.
void BM_KeystrokeRelayoutBlock(benchmark::State& state) {
  TTypingPage& p = Page();
  Reset(p);
  auto* block = dynamic_cast<TElement*>(p.Text->ContainingBlock);
  int64_t alone = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    p.Text->SetTextKeepSpaces(flip ? p.Original + u"a" : p.Original);
    if (p.Doc->RelayoutBlock(block)) {
      ++alone;
    } else {
      p.Editor->RelayoutDocument();
    }
  }
  state.counters["alone"] = double(alone) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// What each key would cost if it laid the whole document out.
void BM_KeystrokeFullLayout(benchmark::State& state) {
  TTypingPage& p = Page();
  Reset(p);
  for (auto _ : state) {
    p.Doc->Invalidate(TInvalidateKind::ikLayout);
    p.Doc->Layout();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_KeystrokeType)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeBackspace)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeRelayoutBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeFullLayout)->Unit(benchmark::kMillisecond);

}  // namespace
