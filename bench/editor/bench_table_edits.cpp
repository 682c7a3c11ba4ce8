// Edits in a cell of a large table: a page of about 1 MB that is one table
// of 2,128 rows of 4 cells (text of words drawn from a fixed pseudo-random
// sequence, so that cells wrap onto one to three lines at 1,280 px), each
// edit through the calls the window makes for a key (KeyDown, then CharKey
// for a typed character) and with the repaint of the region the editor
// asked for: a character typed, Backspace (on a word's first letter, and
// at a word's start, where it joins two words into one that may be the
// longest of its column, which widens it), Enter, a few words pasted; and,
// for reference, a full layout of the same document. Each edit is undone
// untimed afterwards, so that the document does not drift.
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/canvas/qt_application.h"
#include "bench/editor/repaint_host.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "editor/htmledit_keys.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"

namespace {

using namespace ht;

constexpr int kRows = 2128, kCols = 4;

class TTableHost : public ht::bench::TRepaintHost {
 public:
  TTableHost() : TRepaintHost(true) {}
  WString GetClipboardHTML() override { return u"a few <b>pasted</b> words"; }
  WString GetClipboardText() override { return u"a few pasted words"; }
  uint32_t GetShiftState() override { return 0; }
};

struct TTablePage {
  TTableHost Host;
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<THtmlEditorCore> Editor;
  QImage Target{1280, 800, QImage::Format_ARGB32_Premultiplied};
};

// The table: each cell holds 8 to 24 words of 2 to 9 letters.
std::string TableHtml() {
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t N) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % N;
  };
  std::string html = "<html><body><table border=\"1\" cellpadding=\"3\">\n";
  for (int r = 0; r < kRows; ++r) {
    html += "<tr>";
    for (int c = 0; c < kCols; ++c) {
      html += "<td>";
      const uint32_t words = 8 + next(17);
      for (uint32_t w = 0; w < words; ++w) {
        if (w) html += ' ';
        const uint32_t letters = 2 + next(8);
        for (uint32_t l = 0; l < letters; ++l) html += char('a' + next(26));
      }
      html += "</td>";
    }
    html += "</tr>\n";
  }
  html += "</table></body></html>\n";
  return html;
}

TTablePage& Page() {
  static TTablePage& page = *[] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()});
    HtInitializePlatformCanvas();
    auto* p = new TTablePage;
    p->Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    p->Doc->Parse(Utf8ToWide(TableHtml()));
    p->Doc->UpdateStyles();
    p->Doc->LayoutSize(1280, 800);
    p->Editor = std::make_unique<THtmlEditorCore>(p->Host);
    p->Editor->CreateDocument(p->Doc.get());
    return p;
  }();
  return page;
}

// The text of the cell in the middle of the table (the second column of
// its middle row; found again, since undo may have rebuilt it).
TTextElement* EditedText(TTablePage& P) {
  TTableElement* table = nullptr;
  for (TElement* e = P.Doc->NextElement(); e && !table; e = e->NextElement()) table = dynamic_cast<TTableElement*>(e);
  if (!table) std::abort();
  TTableCell* cell = table->GetCell(1, kRows / 2);
  for (int32_t i = 0, n = cell ? cell->GetCount() : 0; i < n; ++i)
    if (auto* t = dynamic_cast<TTextElement*>(cell->GetChildElement(i)); t && !t->IsLineBreak()) return t;
  std::abort();
}

void RepaintDamage(TTablePage& P) {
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

// Caret in the middle of the cell's text, at a word's start (after its
// first letter when After), the view scrolled to it, any pending layout
// done and painted.
void Place(TTablePage& P, bool After) {
  if (P.Doc->NeedRelayout) P.Editor->RelayoutDocument();
  TTextElement* t = EditedText(P);
  int32_t at = int32_t(t->Content.size() / 2);
  while (at > 0 && t->Content[size_t(at) - 1] != u' ') --at;
  at += After ? 2 : 1;
  P.Editor->SetCaret(t, at, true, false);
  TRectF r{};
  t->GetCaretRect(at, r, false);
  P.Doc->LayoutContext.ScrollY = -std::max(0.0f, r.Top - 300);
  P.Host.Full = true;
  RepaintDamage(P);
}

enum TEdit { edType, edBackspace, edBackspaceJoin, edEnter, edPaste };

void Edit(TTablePage& P, TEdit E) {
  switch (E) {
    case edType:
      if (!P.Editor->KeyDown('A', 0, false)) P.Editor->CharKey(u'a', 0, false);
      break;
    case edBackspace:
    case edBackspaceJoin:
      if (!P.Editor->KeyDown(ekBackspace, 0, false)) P.Editor->CharKey(8, 0, false);
      break;
    case edEnter:
      if (!P.Editor->KeyDown(ekEnter, 0, false)) P.Editor->CharKey(13, 0, false);
      break;
    case edPaste: P.Editor->KeyDown('V', HtShift::ssCtrl, false); break;
  }
}

// Arg: the edit, in the cell in the middle of the table.
void BM_TableCellEdit(benchmark::State& state) {
  TTablePage& p = Page();
  const auto e = TEdit(state.range(0));
  p.Editor->GetUndoStack().Clear();
  Place(p, e == edBackspace);
  int64_t whole = 0, edited = 0;
  for (auto _ : state) {
    const int32_t wholeBefore = p.Editor->GetWholeLayoutCount();
    Edit(p, e);
    RepaintDamage(p);
    state.PauseTiming();
    whole += p.Editor->GetWholeLayoutCount() - wholeBefore;
    edited += p.Editor->CanUndo();
    p.Editor->KeyDown('Z', HtShift::ssCtrl, false);
    p.Editor->GetUndoStack().Clear();
    p.Editor->GetRedoStack().Clear();
    Place(p, e == edBackspace);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  // Share of the timed edits that changed the document, and whole layouts
  // per timed edit.
  state.counters["edited"] = double(edited) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["whole"] = double(whole) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// A full layout of the same document, for reference.
void BM_TableFullLayout(benchmark::State& state) {
  TTablePage& p = Page();
  for (auto _ : state) {
    p.Doc->Invalidate(TInvalidateKind::ikLayout);
    p.Doc->Layout();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = double(TableHtml().size());
}

BENCHMARK(BM_TableCellEdit)
    ->ArgName("edit")
    ->Arg(edType)
    ->Arg(edBackspace)
    ->Arg(edBackspaceJoin)
    ->Arg(edEnter)
    ->Arg(edPaste)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFullLayout)->Unit(benchmark::kMillisecond);

}  // namespace
