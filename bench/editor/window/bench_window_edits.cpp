// Edits through the editor control's window path, from the key to the
// painted pixels: the control (THtmlEditor) 1,280 x 800 on Qt's offscreen
// platform, each edit sent to it as the key events a keyboard gives (the
// clipboard filled beforehand for a paste), then the event loop run until
// the viewport's paint event for it has finished. Documents of about 1 MB:
// the head of the large benchmark document (typed key, Backspace, Enter in
// a paragraph, a heading and a list item, a paste of one and of three
// paragraphs, Ctrl+B on a word, Ctrl+Z and the window's Redo of an Enter),
// a page that is one table of 2,128 rows of 4 cells (a key typed,
// Backspace and Enter in a cell half-way down) and pages that are one list
// of short items, unordered and ordered (Enter in an item half-way down);
// on the head of the large document also Ctrl+A then Ctrl+B (the whole
// document bolded), its Ctrl+Z and the window's Redo of it, and Backspace at the start of a paragraph
// (joining it to the one before); and a page of short paragraphs with
// bold words and links (a paragraph pasted, a key typed, Enter, Backspace
// joining two paragraphs); and pages of other shapes: paragraphs inside
// sections and divs three deep, each section opened by a heading (a key,
// Enter and a paste of a paragraph in a paragraph half-way down), a list
// whose items each hold a list of their own (Enter in an inner item), a
// block of lines parted by line breaks, as pasted plain text gives (a key
// typed, Enter), and paragraphs that are each a box of their own, with a
// shadow, an outline or a relative place (a key typed, a paste of a
// paragraph).
// Every edit is undone untimed afterwards and the caret put back, so that
// the document does not drift. The counter "per_layout" gives the edit's
// time as a share of a full layout of the same document, "painted_rows"
// the height of the region repainted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/htinit.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/qt/htmleditor_qt.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "script/htscriptparse.h"
#include "svg/htmathml.h"
#include "svg/htsvg.h"
#include "tables/httables.h"
#include "viewer/hticonsources.h"
#include "viewer/htmlpanel.h"
#include "viewer/htscript_inet.h"

namespace ht {
namespace {

// Counts the viewport's paint events and the rows they cover.
class TPaintCounter : public QObject {
 public:
  int Events = 0;
  int64_t Rows = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      ++Events;
      Rows += static_cast<QPaintEvent*>(Event)->region().boundingRect().height();
    }
    return QObject::eventFilter(Watched, Event);
  }
};

enum TPageKind { pkCorpus, pkTable, pkList, pkOrderedList, pkRich, pkSections, pkNestedList, pkLines, pkBoxes, pkCount };

// About 1 MB of the large document, cut before a paragraph.
std::string MegabyteOfCorpus() {
  const std::string& all = htbench::CorpusBytes();
  size_t cut = all.find("<p", std::min(all.size(), size_t(1) << 20));
  if (cut == std::string::npos) cut = all.size();
  return all.substr(0, cut);
}

std::string TablePage() {
  std::string s = "<html><body><table border=\"1\">";
  for (int r = 0; r < 2128; ++r) {
    s += "<tr>";
    // The first row's cells are their columns' widest, so that a key typed
    // further down leaves the column widths as they are (as in a table of
    // texts of many lengths).
    for (int c = 0; c < 4; ++c)
      s += "<td>Row " + std::to_string(r + 1) + ", cell " + std::to_string(c + 1) +
           ": a few words of text in a table cell" + (r == 0 ? ", the widest of its column" : "") + "</td>";
    s += "</tr>";
  }
  return s + "</table></body></html>";
}

std::string ListPage(bool Ordered) {
  std::string s = Ordered ? "<html><body><ol>" : "<html><body><ul>";
  for (int i = 0; s.size() < (size_t(1) << 20); ++i)
    s += "<li>Item " + std::to_string(i + 1) + " of the long list</li>";
  return s + (Ordered ? "</ol></body></html>" : "</ul></body></html>");
}

// About 1 MB of short paragraphs, each with a bold word and a link.
std::string RichPage() {
  std::string s = "<html><body>";
  for (int i = 0; s.size() < (size_t(1) << 20); ++i)
    s += "<p>Paragraph " + std::to_string(i + 1) + " has a <b>bold</b> word, a <a href=\"#p" + std::to_string(i) +
         "\">link to another place</a> and some more words after them to fill a line.</p>";
  return s + "</body></html>";
}

// About 1 MB of sections, each a heading and a div of short paragraphs
// with a bold word and a link in a div of its own.
std::string SectionsPage() {
  std::string s = "<html><body><main>";
  for (int i = 0; s.size() < (size_t(1) << 20); ++i) {
    s += "<section><h2>Section " + std::to_string(i + 1) + "</h2><div class=\"part\">";
    for (int k = 0; k < 4; ++k)
      s += "<div><p>Paragraph " + std::to_string(k + 1) + " of section " + std::to_string(i + 1) +
           " has a <b>bold</b> word, a <a href=\"#s" + std::to_string(i) + "\">link</a> and more words after them.</p></div>";
    s += "</div></section>";
  }
  return s + "</main></body></html>";
}

// About 1 MB of a list whose items each hold a list of three items.
std::string NestedListPage() {
  std::string s = "<html><body><ul>";
  for (int i = 0; s.size() < (size_t(1) << 20); ++i) {
    s += "<li>Item " + std::to_string(i + 1) + " of the outer list<ul>";
    for (int k = 0; k < 3; ++k) s += "<li>Inner item " + std::to_string(k + 1) + " of the item</li>";
    s += "</ul></li>";
  }
  return s + "</ul></body></html>";
}

// About 1 MB of lines in one block, parted by line breaks.
std::string LinesPage() {
  std::string s = "<html><body><div>";
  for (int i = 0; s.size() < (size_t(1) << 20); ++i)
    s += "Line " + std::to_string(i + 1) + " of a text pasted as it was, with words enough for a line<br>";
  return s + "</div></body></html>";
}

// About 1 MB of paragraphs that paint away from their line: every third
// with a shadow, an outline or a relative place.
std::string BoxesPage() {
  static const char* const kStyles[] = {"box-shadow: 2px 2px 4px #888", "outline: 1px solid #48c",
                                        "position: relative; left: 4px"};
  std::string s = "<html><body>";
  for (int i = 0; s.size() < (size_t(1) << 20); ++i)
    s += "<p style=\"" + std::string(kStyles[i % 3]) + "\">Paragraph " + std::to_string(i + 1) +
         " is a box with a <b>bold</b> word and words after it to fill a line.</p>";
  return s + "</body></html>";
}

// The texts an edit goes into; tgJoin: the first text of a paragraph that
// follows another, the caret at its start.
enum TTarget { tgParagraph, tgHeading, tgItem, tgCell, tgListItem, tgJoin, tgRichParagraph, tgRichJoin, tgInnerItem, tgLine };

bool Candidate(TElement* e, TTarget T) {
  auto* t = dynamic_cast<TTextElement*>(e);
  TElement* p = t ? t->GetParentElement() : nullptr;
  if (!t || t->IsLineBreak() || !p || t->LineBlocks.empty()) return false;
  switch (T) {
    case tgParagraph: return t->Content.size() > 60 && p->Tag == u"p";
    case tgHeading: return t->Content.size() > 16 && p->Tag == u"h2";
    case tgItem: return t->Content.size() > 30 && p->Tag == u"li" && p->GetParentElement()->Tag == u"ul";
    case tgCell: return p->Tag == u"td";
    case tgListItem: return p->Tag == u"li";
    case tgRichParagraph: return t->Content.size() > 30 && p->Tag == u"p";
    case tgInnerItem: return p->Tag == u"li" && p->GetParentElement()->GetParentElement()->Tag == u"li";
    case tgLine: return t->Content.size() > 30 && p->Tag == u"div";
    case tgJoin:
    case tgRichJoin: {
      if (p->Tag != u"p" || p->GetChildElement(0) != t || t->Content.size() < 8) return false;
      TElement* before = p->PreviousSiblingElement();
      while (before && before->IsTextNode()) before = before->PreviousSiblingElement();
      return before && before->Tag == u"p";
    }
  }
  return false;
}

struct TWindowPage {
  std::unique_ptr<THtmlEditor> Editor;
  TPaintCounter Counter;
  double FullLayoutMs = 0;
  std::map<int, int> Ordinal;  // of the text edited among the candidates, by target
};

// The pages, freed before the application.
std::unique_ptr<TWindowPage>* Pages() {
  static std::unique_ptr<TWindowPage> pages[pkCount];
  return pages;
}

TWindowPage& Page(TPageKind Kind) {
  std::unique_ptr<TWindowPage>& p = Pages()[Kind];
  if (p) return *p;
  p = std::make_unique<TWindowPage>();
  p->Editor = std::make_unique<THtmlEditor>();
  THtmlEditor& e = *p->Editor;
  e.resize(1280, 800);
  const std::string html = Kind == pkCorpus ? MegabyteOfCorpus()
                           : Kind == pkTable ? TablePage()
                           : Kind == pkRich  ? RichPage()
                           : Kind == pkSections ? SectionsPage()
                           : Kind == pkNestedList ? NestedListPage()
                           : Kind == pkLines ? LinesPage()
                           : Kind == pkBoxes ? BoxesPage()
                                             : ListPage(Kind == pkOrderedList);
  e.LoadFromString(Utf8ToWide(html));
  e.show();
  e.activateWindow();
  e.setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  if (!e.hasFocus()) std::abort();
  e.viewport()->installEventFilter(&p->Counter);
  // A full layout of the same document, the best of three.
  THtDocument& d = *e.Document;
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer t;
    t.start();
    d.Invalidate(TInvalidateKind::ikLayout);
    d.Layout();
    best = std::min(best, double(t.nsecsElapsed()) / 1e6);
  }
  p->FullLayoutMs = best;
  e.viewport()->update();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  return *p;
}

TTextElement* EditedText(TWindowPage& P, TTarget T) {
  THtDocument& d = *P.Editor->Document;
  auto it = P.Ordinal.find(T);
  if (it == P.Ordinal.end()) {
    int n = 0;
    for (TElement* e = d.NextElement(); e; e = e->NextElement()) n += Candidate(e, T);
    if (n == 0) std::abort();
    it = P.Ordinal.emplace(T, n / 2).first;
  }
  int n = 0;
  for (TElement* e = d.NextElement(); e; e = e->NextElement())
    if (Candidate(e, T) && n++ == it->second) return static_cast<TTextElement*>(e);
  std::abort();
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The caret in the middle of the text at a word's start, the view scrolled
// so that it stands 300 px from the top, all painted.
void Place(TWindowPage& P, TTarget T) {
  THtmlEditor& e = *P.Editor;
  TTextElement* t = EditedText(P, T);
  int32_t at = int32_t(t->Content.size() / 2);
  while (at > 0 && t->Content[size_t(at) - 1] != u' ') --at;
  if (T == tgJoin || T == tgRichJoin) at = std::max(1, t->GetFirstCaretIndex());
  e.Core().SetCaret(t, at, true, false);
  TRectF r{};
  t->GetCaretRect(at, r, false);
  const float z = e.Document->Zoom > 0 ? e.Document->Zoom : 1;
  e.verticalScrollBar()->setValue(std::max(0, int(r.Top * z) - 300));
  e.viewport()->update();
  Settle();
}

void SendKey(THtmlEditor& E, int Key, Qt::KeyboardModifiers Mods, const QString& Text = {}) {
  QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(&E, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
  QApplication::sendEvent(&E, &release);
}

void SetClipboard(const char* Html) {
  auto* data = new QMimeData;
  data->setHtml(Html);
  data->setText(QString::fromUtf8(Html).remove(QRegularExpression("<[^>]*>")));
  QGuiApplication::clipboard()->setMimeData(data);
}

enum TEdit {
  edType,
  edBackspace,
  edEnter,
  edEnterHeading,
  edEnterItem,
  edPaste,
  edPasteParagraphs,
  edBold,
  edUndo,
  edRedo,
  edCellType,
  edCellBackspace,
  edCellEnter,
  edListEnter,
  edOrderedListEnter,
  edBoldAll,
  edBoldAllUndo,
  edJoin,
  edRichPaste,
  edRichType,
  edRichEnter,
  edRichJoin,
  edRichPasteWords,
  edSectionsType,
  edSectionsEnter,
  edSectionsPaste,
  edNestedListEnter,
  edLinesType,
  edLinesEnter,
  edBoxesType,
  edBoxesPaste,
  edBoldAllRedo,
};

TPageKind PageOf(TEdit E) {
  switch (E) {
    case edCellType:
    case edCellBackspace:
    case edCellEnter: return pkTable;
    case edListEnter: return pkList;
    case edOrderedListEnter: return pkOrderedList;
    case edRichPaste:
    case edRichType:
    case edRichEnter:
    case edRichJoin:
    case edRichPasteWords: return pkRich;
    case edSectionsType:
    case edSectionsEnter:
    case edSectionsPaste: return pkSections;
    case edNestedListEnter: return pkNestedList;
    case edLinesType:
    case edLinesEnter: return pkLines;
    case edBoxesType:
    case edBoxesPaste: return pkBoxes;
    default: return pkCorpus;
  }
}

TTarget TargetOf(TEdit E) {
  switch (E) {
    case edEnterHeading: return tgHeading;
    case edEnterItem: return tgItem;
    case edCellType:
    case edCellBackspace:
    case edCellEnter: return tgCell;
    case edListEnter:
    case edOrderedListEnter: return tgListItem;
    case edJoin: return tgJoin;
    case edRichPaste:
    case edRichType:
    case edRichEnter:
    case edRichPasteWords:
    case edSectionsType:
    case edSectionsEnter:
    case edSectionsPaste:
    case edBoxesType:
    case edBoxesPaste: return tgRichParagraph;
    case edRichJoin: return tgRichJoin;
    case edNestedListEnter: return tgInnerItem;
    case edLinesType:
    case edLinesEnter: return tgLine;
    default: return tgParagraph;
  }
}

void Redo(THtmlEditor& E) {
  // The window's Redo command.
  const auto mark = E.MarkRepaint();
  E.Core().Redo();
  E.RepaintEdit(mark);
}

void Edit(THtmlEditor& E, TEdit Kind) {
  switch (Kind) {
    case edType:
    case edRichType:
    case edSectionsType:
    case edLinesType:
    case edBoxesType:
    case edCellType: SendKey(E, Qt::Key_A, Qt::NoModifier, "a"); break;
    case edBackspace:
    case edJoin:
    case edRichJoin:
    case edCellBackspace: SendKey(E, Qt::Key_Backspace, Qt::NoModifier); break;
    case edEnter:
    case edEnterHeading:
    case edEnterItem:
    case edCellEnter:
    case edListEnter:
    case edRichEnter:
    case edSectionsEnter:
    case edNestedListEnter:
    case edLinesEnter:
    case edOrderedListEnter: SendKey(E, Qt::Key_Return, Qt::NoModifier, "\r"); break;
    case edRichPaste:
    case edPaste:
    case edPasteParagraphs:
    case edSectionsPaste:
    case edBoxesPaste:
    case edRichPasteWords: SendKey(E, Qt::Key_V, Qt::ControlModifier); break;
    case edBold: SendKey(E, Qt::Key_B, Qt::ControlModifier); break;
    case edBoldAll:
      SendKey(E, Qt::Key_A, Qt::ControlModifier);
      SendKey(E, Qt::Key_B, Qt::ControlModifier);
      break;
    case edBoldAllUndo:
    case edUndo: SendKey(E, Qt::Key_Z, Qt::ControlModifier); break;
    case edBoldAllRedo:
    case edRedo: Redo(E); break;
  }
}

// Runs the event loop until a paint event came (the update the edit asked
// for is painted within the loop's pass that delivers it).
bool WaitForPaint(TWindowPage& P, int Before) {
  for (int i = 0; i < 20 && P.Counter.Events == Before; ++i) QApplication::processEvents();
  return P.Counter.Events != Before;
}

// The timed part: the edit and its paint (a function of its own, so that a
// profile tells it from the untimed work around it).
[[gnu::noinline]] bool TimedEdit(TWindowPage& P, TEdit Kind) {
  const int before = P.Counter.Events;
  Edit(*P.Editor, Kind);
  return WaitForPaint(P, before);
}

void BM_WindowEdit(benchmark::State& state) {
  const auto kind = TEdit(state.range(0));
  TWindowPage& p = Page(PageOf(kind));
  THtmlEditor& e = *p.Editor;
  const TTarget target = TargetOf(kind);
  e.Core().GetUndoStack().Clear();
  e.Core().GetRedoStack().Clear();
  if (kind == edPaste || kind == edRichPaste || kind == edSectionsPaste || kind == edBoxesPaste)
    SetClipboard("<p>A short pasted paragraph with a few words in it.</p>");
  if (kind == edRichPasteWords) SetClipboard("a few <b>bold</b> words and <a href=\"#q\">a link</a>");
  if (kind == edPasteParagraphs)
    SetClipboard("<p>One pasted paragraph.</p><p>Two <b>pasted</b> paragraphs.</p><p>Three of them.</p>");
  Place(p, target);
  double total = 0;
  int64_t rows = 0, whole = 0, missed = 0;
  for (auto _ : state) {
    // Untimed: what the edit needs before it (an Enter to undo or redo,
    // the word under the caret selected).
    if (kind == edUndo || kind == edRedo) {
      Edit(e, edEnter);
      Settle();
      if (kind == edRedo) {
        Edit(e, edUndo);
        Settle();
      }
    } else if (kind == edBoldAllUndo || kind == edBoldAllRedo) {
      Edit(e, edBoldAll);
      Settle();
      if (kind == edBoldAllRedo) {
        Edit(e, edBoldAllUndo);
        Settle();
      }
    } else if (kind == edBold) {
      e.Core().MoveCaretRight();
      e.Core().MoveCaretRight();
      e.Core().SelectWordAtCaret();
      e.viewport()->update();
      Settle();
    }
    const int32_t wholeBefore = e.Core().GetWholeLayoutCount();
    const int64_t rowsBefore = p.Counter.Rows;
    QElapsedTimer timer;
    timer.start();
    missed += !TimedEdit(p, kind);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    total += ms;
    rows += p.Counter.Rows - rowsBefore;
    whole += e.Core().GetWholeLayoutCount() - wholeBefore;
    // Untimed: the edit taken back, the caret put back.
    Settle();
    if (kind != edUndo && kind != edBoldAllUndo) {
      e.Core().Undo();
      Settle();
    }
    e.Core().GetUndoStack().Clear();
    e.Core().GetRedoStack().Clear();
    Place(p, target);
  }
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["per_layout"] = total / n / p.FullLayoutMs;
  state.counters["layout_ms"] = p.FullLayoutMs;
  state.counters["painted_rows"] = double(rows) / n;
  state.counters["whole"] = double(whole) / n;
  if (missed) state.counters["unpainted"] = double(missed);
}

BENCHMARK(BM_WindowEdit)
    ->ArgName("edit")
    ->DenseRange(edType, edBoldAllRedo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A full layout of each document, for reference.
void BM_WindowFullLayout(benchmark::State& state) {
  TWindowPage& p = Page(TPageKind(state.range(0)));
  THtDocument& d = *p.Editor->Document;
  for (auto _ : state) {
    d.Invalidate(TInvalidateKind::ikLayout);
    d.Layout();
  }
  p.Editor->viewport()->update();
  Settle();
}
BENCHMARK(BM_WindowFullLayout)->ArgName("page")->DenseRange(pkCorpus, pkBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ht::HtInitialize(nullptr, {&ht::HtCssUnit(), &ht::HtDocumentUnit(), &ht::HtTablesUnit(), &ht::HtSVGUnit(),
                             &ht::HtMathMLUnit(), &ht::HtScriptUnit(), &ht::HtViewerUnit(),
                             &ht::HtViewerScriptUnit()});
  {
    QApplication app(argc, argv);
    // No blinking caret: no paint comes but the edit's.
    QApplication::setCursorFlashTime(0);
    ht::HtInitializePlatformCanvas();
    ht::HtInstallQtMainThreadDispatcher();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int i = 0; i < ht::pkCount; ++i) ht::Pages()[i].reset();
    ht::HtSetMainThreadDispatcher(nullptr);
    ht::HtFinalize();
    ht::HtFinalizePlatformCanvas();
  }
  return 0;
}
