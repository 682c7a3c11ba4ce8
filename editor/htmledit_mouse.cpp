// The editor's mouse: a press puts the caret at the clicked character (or
// selects a clicked picture as an object), a drag extends the document's
// selection with the caret following its end (an element the document
// drags shows the drop marker instead), a double click selects a word and
// a triple click a paragraph, and the release finishes the selection (a
// resize recorded for undo, a footnote's text edited from its call, table
// insert marks, the format painter) and asks the control to open the
// selection tool bar or the spelling panel. Points are device pixels of the
// control's document area.
#include <algorithm>
#include <chrono>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htresource.h"
#include "editor/htmledit.h"
#include "editor/htmledit_items_misc.h"
#include "editor/htmledit_util.h"
#include "markup/htmlpars_entities.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"
#include "tables/httables.h"

namespace ht {

namespace {

using namespace HtShift;

constexpr int32_t kLeftButton = 1;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint32_t ButtonShift(int32_t Button) {
  switch (Button) {
    case 1: return ssLeft;
    case 2: return ssMiddle;
    case 3: return ssRight;
    default: return 0;
  }
}

bool IsPictureTag(WStringView Tag) { return Tag == u"img" || Tag == u"svg" || Tag == u"image"; }

}  // namespace

void THtmlEditorCore::ViewerMouseStep(int32_t Kind, int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
  if (ViewerMouse) {
    ViewerMouse(Kind, Button, Shift, X, Y);
    return;
  }
  if (!Document) return;
  switch (Kind) {
    case 0: Document->MouseButton(X, Y, true, Shift | ButtonShift(Button)); break;
    case 1: Document->MouseMove(X, Y, Shift); break;
    default: Document->MouseButton(X, Y, false, Shift | ButtonShift(Button)); break;
  }
}

void THtmlEditorCore::MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
  MouseShift = Shift;
  ResizeDragged = false;
  if (OnHidePanels) OnHidePanels();
  if (MathEditor) CloseMathEditor();
  ViewerMouseStep(0, Button, Shift, X, Y);
  if (!Document) return;
  const bool dbl = Shift & ssDouble;
  if (dbl && Button == kLeftButton) {
    // A double click on a formula opens the equation editor.
    auto mathOf = [](TElement* E) -> TElement* {
      for (; E; E = E->GetParentElement())
        if (E->Tag == u"math") return E;
      return nullptr;
    };
    TElement* math = mathOf(Document->Selection.StartElement);
    if (!math) math = mathOf(Document->PressedElement);
    if (!math) math = Document->ElementAtPoint(X, Y, u"math", u"");
    if (math) {
      EditMath(math);
      return;
    }
  }
  // A press on the edge of a cell or a row starts no resize before the
  // mouse moves: as a click it puts the caret into the cell.
  TElement* active = Document->ActiveElement;
  const bool cellEdge = active && (active->Tag == u"td" || active->Tag == u"th" || active->Tag == u"tr");
  if (Button == kLeftButton && (!active || cellEdge) && !dbl) {
    // A press without Shift starts a new selection at the point; with Shift
    // the selection runs from the old anchor to the point.
    SetCaretFromPoint(X, Y);
  }
}

void THtmlEditorCore::MouseMove(uint32_t Shift, int32_t X, int32_t Y) {
  MouseShift = (Shift & ~ssDouble) | (MouseShift & ssDouble & ((Shift & ssLeft) ? ssDouble : 0));
  if (Document && Document->ActiveElement && (Shift & ssLeft)) ResizeDragged = true;
  ViewerMouseStep(1, 0, Shift, X, Y);
  if (!Document || !(Shift & ssLeft) || (MouseShift & ssDouble)) return;
  // While the document drags an element, the drop marker shows the caret
  // place under the point, where the element would go.
  if (TElement* dragged = Document->Mouse.DragElement) {
    if (dragged->HasFlag(nfDragging)) DragOver({X, Y});
    return;
  }
  if (Document->ActiveElement) return;
  const TPointF p = Document->ScreenToDocument({X, Y});
  SelectionEndOutOfGap(p.X, p.Y);
  CaretFollowsSelectionEnd(p.X, p.Y);
}

void THtmlEditorCore::SelectionEndOutOfGap(float DocX, float DocY) {
  // In the gap between two lines (the margins between paragraphs) the
  // document ends the selection on the line below at the point's x, which
  // takes a line of the next paragraph along. The gap belongs to neither
  // line: the selection stops at the gap's edge on its own side, after the
  // line above it or before the line below it.
  TDocSelection& sel = Document->Selection;
  auto* text = dynamic_cast<TTextElement*>(sel.EndElement);
  if (!text || text->IsLineBreak() || text->LineBlocks.empty() || !sel.StartElement) return;
  const int32_t i = text->GetBlockIndexAt(sel.EndOffset);
  THtLineBlock* below = i >= 0 ? text->LineBlocks.GetItem(i) : nullptr;
  if (!below || DocY >= below->GetRect().Top) return;
  // On a box (a paragraph's padding) but on none of its lines: still a gap.
  if (const THtLineBlock* at = Document->LineBlockAtPoint(u"", u"", DocX, DocY); at && at->IsCaretStop()) return;
  THtLineBlock* above = below->PreviousCaretBlock();
  while (above && above->OnSameLine(below)) above = above->PreviousCaretBlock();
  if (!above || DocY < above->GetRect().Bottom) return;
  // The two edges: the last caret block of the line above, the first of
  // the line below.
  for (THtLineBlock* n = above->NextCaretBlock(); n && n != below && n->OnSameLine(above); n = n->NextCaretBlock())
    above = n;
  for (THtLineBlock* p = below->PreviousCaretBlock(); p && p != above && p->OnSameLine(below);
       p = p->PreviousCaretBlock())
    below = p;
  auto* upper = dynamic_cast<TTextElement*>(above->Element);
  auto* lower = dynamic_cast<TTextElement*>(below->Element);
  if (!upper || !lower || !above->IsText() || !below->IsText()) return;
  const int32_t upperEnd = IsEmptyParagraph(upper) ? upper->GetFirstCaretIndex() : above->GetTextEnd();
  const int32_t lowerStart = IsEmptyParagraph(lower) ? lower->GetFirstCaretIndex() : below->Start;
  const bool fromBelow = TDocSelection::PositionOf(sel.StartElement, sel.StartOffset) >=
                         TDocSelection::PositionOf(lower, lowerStart);
  TTextElement* end = fromBelow ? lower : upper;
  const int32_t offset = fromBelow ? lowerStart : upperEnd;
  if (end == sel.EndElement && offset == sel.EndOffset) return;
  sel.SetEnd(end, offset);
  Document->Invalidate(TInvalidateKind::ikRepaint);
}

bool THtmlEditorCore::CaretFollowsSelectionEnd(float DocX, float DocY) {
  TDocSelection& sel = Document->Selection;
  TElement* end = sel.EndElement;
  if (!end) return false;
  const int32_t lock = CaretLock;
  LockCaretUpdates();
  bool moved = false;
  try {
    if (auto* t = dynamic_cast<TTextElement*>(end)) {
      if (!t->IsLineBreak() && !t->LineBlocks.empty()) {
        if (IsEmptyParagraph(t))
          moved = SetCaret(t, t->GetFirstCaretIndex(), true, false);
        else
          moved = SetCaret(t, std::clamp(sel.EndOffset, 1, int32_t(t->Content.size()) + 1), true, false);
      }
    } else {
      // The line block of the end element under the point.
      THtLineBlock* chosen = nullptr;
      for (const auto& b : end->LineBlocks) {
        const TRectF r = b->GetRect();
        if (DocY >= r.Top && DocY < r.Bottom) chosen = b.get();
        if (!chosen && DocY >= r.Top) chosen = b.get();
      }
      if (chosen) {
        SetCaretAtBlockX(end, chosen, true, DocX);
        moved = true;
      }
    }
  } catch (...) {
    CaretLock = lock;
    throw;
  }
  CaretLock = lock;
  if (moved) Host.Invalidate();
  return moved;
}

void THtmlEditorCore::MouseUp(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
  MouseShift = (Shift & ~ssDouble) | (MouseShift & ssDouble);
  if (!Document) {
    ViewerMouseStep(2, Button, Shift, X, Y);
    return;
  }
  if (TElement* active = Document->ActiveElement; active && !ResizeDragged) {
    // Pressed on a resize edge and let go without a move: a click, which
    // resizes nothing.
    active->EndResize();
    Document->ActiveElement = nullptr;
    Document->Mouse.ResizeHandle = 0;
  }
  ResizeDragged = false;
  // A resize is recorded before the viewer commits it (tables record their
  // own column resizes).
  if (TElement* active = Document->ActiveElement; active && active->Tag != u"table" && CanEdit())
    SaveUndoState(active, THtUndoKind::ukGeneral);
  const bool dbl = MouseShift & ssDouble;
  // The drag of an element ends with the release.
  DragLeave();
  ViewerMouseStep(2, Button, Shift | (dbl ? ssDouble : 0), X, Y);
  if (!Document) return;
  // A release over a footnote's call opens its text for editing.
  EditFootnoteAtSelection();
  if (!Document) return;
  if (Button == kLeftButton) {
    // Double click: the word; a single click soon after a double click: the
    // paragraph.
    TDocSelection& sel = Document->Selection;
    const int64_t now = MouseClock ? MouseClock() : SteadyMs();
    TElement* start = sel.StartElement;
    if (dbl) {
      LastDoubleClick = now;
      if (start && start->IsTextNode() && sel.IsEmpty()) SelectWordAt(*start, sel.StartOffset);
    } else if (now - LastDoubleClick <= DoubleClickTime && start && start->IsTextNode()) {
      SelectParagraph(*start);
      LastDoubleClick = -1000000;
    }
    if (dbl || !sel.IsEmpty()) {
      const TPointF p = Document->ScreenToDocument({X, Y});
      CaretFollowsSelectionEnd(p.X, p.Y);
      Document->Invalidate(TInvalidateKind::ikRepaint);
      Host.Invalidate();
    }
  }
  MouseShift &= ~ssDouble;
  FixSelectionEndAtBreak();
  ApplyTableMarks();
  if (CaretElement) DoCaretMoved();
  // Whichever button was let go: a right click with the caret in a flagged
  // word opens the spelling panel as a left click does.
  AfterMouseSelection(X, Y);
}

TElement* THtmlEditorCore::FootnoteOfCall(TElement* Element) {
  if (Element && Element->IsTextNode()) Element = Element->GetParentElement();
  TElement* note = Element ? Element->GetPseudoOwner() : nullptr;
  if (!note || note->AfterElement() != Element) return nullptr;
  const TBaseElementStyle* s = note->GetStyle();
  return s && s->GetFloat() == TFloat::fFootNote ? note : nullptr;
}

bool THtmlEditorCore::EditFootnoteAtSelection() {
  TElement* note = FootnoteOfCall(Document->Selection.StartElement);
  if (!note || !CanEdit() || !IsEditable(note)) return false;
  auto& ask = ContextDialogs().InputQuery;
  if (!ask) return false;
  const WString before = note->GetPlainText();
  WString text = before;
  if (!ask(TSysTranslate::Translate(u"Edit footnote"), TSysTranslate::Translate(u"Footnote text:"), text))
    return false;
  // The dialog may have outlived the document or the note.
  if (!Document || FootnoteOfCall(Document->Selection.StartElement) != note || text == before) return false;
  TElement* parent = note->GetParentElement();
  SaveUndoState(parent ? parent : note, THtUndoKind::ukGeneral);
  // The text as typed, as a new footnote takes it: nothing in it is markup.
  note->SetInnerHTML(HTMLEncode(text));
  // Its call shows the new text as its hint.
  note->SetFootnoteTitle();
  Document->Selection.Clear();
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return true;
}

void THtmlEditorCore::FixSelectionEndAtBreak() {
  TDocSelection& sel = Document->Selection;
  if (sel.IsEmpty()) return;
  const bool backward = sel.IsBackward();
  TElement* later = backward ? sel.StartElement : sel.EndElement;
  auto* br = dynamic_cast<TTextElement*>(later);
  if (!br || !br->IsLineBreak()) return;
  auto* before = dynamic_cast<TTextElement*>(br->PreviousCaretElement());
  if (!before || before->IsLineBreak()) return;
  const int32_t offset = before->GetLastCaretIndex() + 1;
  if (backward)
    sel.SetStart(before, offset);
  else
    sel.SetEnd(before, offset);
}

void THtmlEditorCore::ApplyTableMarks() {
  auto* table = dynamic_cast<TTableElement*>(Document->MarkedTable);
  if (!table || !CanEdit() || !IsEditable(table)) return;
  const int32_t row = table->RowMark, col = table->ColMark;
  Document->MarkedTable = nullptr;
  if (row < 0 && col < 0) return;
  TElement* parent = table->GetParentElement();
  SaveUndoState(parent ? parent : table, THtUndoKind::ukGeneral);
  if (row >= 0)
    table->InsertRow(row, u"\u00A0");
  else
    table->InsertColumn(col, u"\u00A0", u"100");
  table->RowMark = table->ColMark = -1;
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
}

void THtmlEditorCore::AfterMouseSelection(int32_t X, int32_t Y) {
  const bool toolbar = HasOption(THtEditorOption::eoSelectionToolbar) && !GetReadOnly();
  if (Document->Selection.IsEmpty()) {
    TElement* e = CaretElement;
    if (e && !e->IsTextNode() && e->IsReplaced() && e->Tag != u"math") {
      if (OnHidePanels) OnHidePanels();
      if (!toolbar || !OnShowSelectionToolbar) return;
      // Beside the picture: right of it, or above it near the right edge.
      const THtLineBlock* b = e->LineBlocks.empty() ? nullptr : e->LineBlocks.front().get();
      const TRectF r = b ? b->GetRect() : e->BoxRect;
      const float zoom = Document->Zoom > 0 ? Document->Zoom : 1;
      int32_t x = ToDevicePixels(r.Left - ScrollX());
      int32_t y = ToDevicePixels(r.Top - ScrollY());
      const int32_t w = int32_t(RoundEven(double(r.Right - r.Left) * zoom));
      x += w + 5;
      if (ClientWidth > 0 && ClientWidth - x < 100) {
        y -= 50;
        if (y < 0) y = ToDevicePixels(r.Bottom - ScrollY()) + 5;
        x -= w;
      }
      OnShowSelectionToolbar(x, y, 1.0f, IsPictureTag(e->Tag));
      return;
    }
    if (OnShowSpellingPanel && CaretWordMisspelled()) {
      const THtLineBlock* b = CaretLineBlock(true);
      const TRectF r = b ? b->GetRect() : TRectF{};
      OnShowSpellingPanel(ToDevicePixels(r.Left - ScrollX()), std::max(0, ToDevicePixels(r.Bottom - ScrollY()) + 3),
                          1.0f);
    } else if (OnHidePanels) {
      OnHidePanels();
    }
    return;
  }
  if (!FormatPainterStyle.empty()) ApplyFormatPainter();
  if (OnHidePanels) OnHidePanels();
  if (toolbar && OnShowSelectionToolbar) OnShowSelectionToolbar(X, Y, 1.0f, false);
}

bool THtmlEditorCore::CaretWordMisspelled() const {
  const THtLineBlock* b = CaretLineBlock(true);
  return b && (b->Flags & lbMisspelled);
}

void THtmlEditorCore::ApplyFormatPainter() {
  const WString style = std::move(FormatPainterStyle);
  FormatPainterStyle.clear();
  if (!CanEdit()) return;
  PanelWrapSelection(u"span", style);
}

// ---- An element dropped or resized with the mouse ----------------------------------------------

void THtmlEditorCore::ElementDropped(TElement* Element, TPointF Point) {
  if (!Document || GetReadOnly() || !Element || !Element->GetParentElement() || !IsEditable(Element)) return;
  const TBaseElementStyle* s = Element->GetStyle();
  if (!s) return;
  const float w = Document->GetBoxWidth(), x = Point.X;
  const TFloat f = Element->Style->GetFloat();
  const char* floats = nullptr;
  if ((f == TFloat::fLeft && x > 0.7f * w) || x > w - 20)
    floats = "float: right";
  else if ((f == TFloat::fRight && x < w / 3) || x < 20)
    floats = "float: left";
  if (floats) {
    SaveUndoState(Element->GetParentElement(), THtUndoKind::ukGeneral);
    Element->AddInlineStyle(floats, true, 0);
    SetModified(true);
    DocumentChanged(true);
    FinishUndoStep();
    if (AfterChange) AfterChange();
  }
  if (s->Position == TElementPosition::epRelative || s->Position == TElementPosition::epAbsolute) return;
  int32_t offset = 0;
  TElement* target = nullptr;
  Document->CaretPosAtPoint(Point.X, Point.Y, offset, target);
  if (!target || target == Element || target == Document->Body || target->IsDescendantOf(Element)) return;
  bool moved = false;
  MoveElementTo(Element, target, offset, moved);
}

void THtmlEditorCore::ElementResized(TElement* Element, bool WidthChanged, bool HeightChanged) {
  if (!Document || !Element || (Element->Tag != u"img" && Element->Tag != u"svg")) return;
  if (!Element->Attributes) return;
  if (WidthChanged) Element->Attributes->Remove(u"width");
  if (HeightChanged) Element->Attributes->Remove(u"height");
}

}  // namespace ht
