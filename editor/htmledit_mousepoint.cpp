// The caret from a clicked point: pictures (svg, resizable replaced
// elements) are selected as objects; a click in an empty table cell gives
// the cell a text, one on its padding or border the nearest place in it; a
// click below a table that ends the document appends a paragraph;
// otherwise the caret goes to the character under the point, or to the
// nearest text of the box around it. Also the merge of selected table
// cells.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_pointsearch.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"

namespace ht {

namespace {

TElement* Ancestor(TElement* E, WStringView Tag) {
  for (TElement* a = E; a; a = a->GetParentElement())
    if (a->Tag == Tag) return a;
  return nullptr;
}

// The nearest svg around E that E is not inside a foreign object of.
TElement* SvgOutside(TElement* E) {
  for (TElement* a = E; a; a = a->GetParentElement()) {
    if (a->Tag == u"foreignobject") return nullptr;
    if (a->Tag == u"svg") return a;
  }
  return nullptr;
}

// Whether the last thing of the body (past trailing blank texts) is Table.
bool EndsDocument(TElement* Body, TElement* Table) {
  for (TElement* c = TElement::From(Body->GetLastChild()); c; c = c->PreviousSiblingElement()) {
    if (c == Table || Table->IsDescendantOf(c)) return true;
    if (auto* t = dynamic_cast<TTextElement*>(c); t && !t->IsLineBreak()) {
      bool blank = true;
      for (char16_t ch : t->Content) blank = blank && (ch == u' ' || ch == u'\n' || ch == u'\r' || ch == u'\t');
      if (blank) continue;
    }
    return false;
  }
  return false;
}

// The caret stop on the line of On nearest to X: the one under X, else the
// last one left of X, else the line's first; a line break after text on
// its line gives way to that text.
THtLineBlock* CaretBlockNearX(THtLineBlock* On, float X) {
  THtLineBlock* first = On->GetLineStart();
  THtLineBlock* last = On->GetLineEnd();
  THtLineBlock *left = nullptr, *firstStop = nullptr, *under = nullptr;
  for (THtLineBlock* b = first; b && !under; b = b == last ? nullptr : b->NextBlock()) {
    if (!b->IsCaretStop() || !b->Element) continue;
    if (!firstStop) firstStop = b;
    const TRectF r = b->GetRect();
    if (X >= r.Left && X < r.Right) under = b;
    if (r.Left <= X) left = b;
  }
  THtLineBlock* b = under ? under : left ? left : firstStop ? firstStop : On;
  if (b->IsBreak())
    if (THtLineBlock* prev = b->PreviousBlock(); prev && prev->IsText() && !prev->IsBreak() && prev->OnSameLine(b))
      b = prev;
  return b;
}

// The caret stop nearest to the point on a line of Text: the line at Y (a
// point above the text takes its first line, one below it the last).
THtLineBlock* CaretBlockOnLine(TTextElement* Text, float X, float Y) {
  THtLineBlock* on = nullptr;
  for (const auto& b : Text->LineBlocks) {
    on = b.get();
    if (Y < b->GetRect().Bottom) break;
  }
  return on ? CaretBlockNearX(on, X) : nullptr;
}

// The caret stop nearest to the point among the lines inside Box (a cell
// clicked on its padding or border): on the first line reaching below Y,
// or the last line for a point below them all.
THtLineBlock* NearestCaretBlockIn(TElement* Box, float X, float Y) {
  THtLineBlock* on = nullptr;
  for (TElement* s = Box->NextCaretElement(); s && s->IsDescendantOf(Box); s = s->NextCaretElement()) {
    for (const auto& b : s->LineBlocks) {
      if (!b->IsCaretStop()) continue;
      on = b.get();
      if (Y < b->GetRect().Bottom) return CaretBlockNearX(on, X);
    }
  }
  return on ? CaretBlockNearX(on, X) : nullptr;
}

}  // namespace

void THtmlEditorCore::SetCaretFromPoint(int32_t X, int32_t Y) {
  if (!Document) return;
  const TPointF p = Document->ScreenToDocument({X, Y});
  // A picture drawn with svg is selected whole (text inside a foreign
  // object is ordinary text).
  const std::vector<TElement*> under = Document->GetElementsAtPoint(X, Y);
  if (!under.empty())
    if (TElement* svg = SvgOutside(under.front())) {
      SelectObject(svg, false);
      return;
    }
  SetCaretAtDocumentPoint(p.X, p.Y);
}

void THtmlEditorCore::SelectObject(TElement* Element, bool SpanSelection) {
  if (SelectedObject && SelectedObject != Element) SelectedObject->SetFlag(nfEditFrame, false);
  HighlightedBlock = nullptr;
  SelectedObject = Element;
  Document->CacheValid = false;
  SetCaretElement(Element);
  CaretIndex = 1;
  AtLineEnd = false;
  CaretShown = false;
  Host.CaretRectChanged({}, false);
  if (HasOption(THtEditorOption::eoCaretVisible)) {
    Element->SetFlag(nfEditFrame, true);
    if (SpanSelection) {
      Document->Selection.SetStart(Element, 1);
      Document->Selection.SetEnd(Element, 1);
    }
  }
  Document->Invalidate(TInvalidateKind::ikRepaint);
  Host.Invalidate();
}

bool THtmlEditorCore::PlaceCaretInEmptyCell(TElement* Cell) {
  if (HasVisibleText(Cell) || !IsEditable(Cell)) return false;
  for (TElement* e = Cell->NextElement(); e && e->IsDescendantOf(Cell); e = e->NextElement())
    if (e->IsReplaced()) return false;
  // A new cell's no-break space takes the caret: a second one would stay
  // in front of what is typed.
  if (TElement* only = Cell->GetCount() == 1 ? Cell->GetChildElement(0) : nullptr; IsPlaceholderText(only)) {
    SetCaret(only, 1, true, false);
    return true;
  }
  SaveUndoState(Cell, THtUndoKind::ukGeneral);
  auto node = Document->CreateTextNode(u"\u00A0");
  TTextElement* t = node.get();
  Cell->Append(node.release());
  t->SetTextKeepSpaces(u"\u00A0");
  SetModified(true);
  RelayoutDocument();
  SetCaret(t, 1, true, false);
  FinishUndoStep();
  return true;
}

void THtmlEditorCore::SetCaretAtDocumentPoint(float X, float Y) {
  if (!Document) return;
  if (SelectedObject) {
    SelectedObject->SetFlag(nfEditFrame, false);
    SelectedObject = nullptr;
    Document->CacheValid = false;
  }
  THtLineBlock* block = Document->LineBlockAtPoint(u"", u"", X, Y);
  TElement* body = Document->Body;
  // Below a table that ends the document (or beside it in the body): a new
  // paragraph after it takes the caret.
  auto belowLastTable = [&](TElement* Near) -> bool {
    TElement* table = Near ? Ancestor(Near, u"table") : nullptr;
    if (!table || !body || !CanEdit() || !EndsDocument(body, table)) return false;
    if (Y < table->BoxRect.Bottom) return false;
    if (TTextElement* t = AppendEmptyParagraph()) {
      RelayoutDocument();
      SetCaret(t, t->GetFirstCaretIndex(), true, false);
      return true;
    }
    return false;
  };
  auto lastTable = [&]() -> TElement* {
    TElement* last = nullptr;
    for (TElement* e = Document->NextElement(); e; e = e->NextElement())
      if (e->Tag == u"table" && !e->LineBlocks.empty()) last = e;
    return last;
  };
  // Below every line of the document its end takes the caret (a point
  // beside a line takes that line's nearest end).
  auto pastAllLines = [&]() -> bool {
    const TNearestCaretBlock n = FindNearestCaretBlock(*Document, X, Y);
    if (!n.AfterAll) return false;
    SetCaretAtBlockX(n.Block->Element, n.Block, true, n.Block->GetRect().Right + 1);
    return true;
  };
  if (!block) {
    // Off every line: the box under the point gives its nearest text.
    if (TElement* last = lastTable(); last && belowLastTable(last)) return;
    if (pastAllLines()) return;
    int32_t offset = 0;
    TElement* e = nullptr;
    Document->CaretPosAtPoint(X, Y, offset, e);
    if (!e) {
      if (THtLineBlock* first = Document->GetFirstBlock()) block = first;
      if (!block || !block->IsCaretStop()) {
        if (TElement* stop = Document->NextCaretElement()) {
          SetCaretToStart(stop);
          RefreshCaret();
        } else if (TTextElement* t = CanEdit() ? AppendEmptyParagraph() : nullptr) {
          RelayoutDocument();
          SetCaret(t, t->GetFirstCaretIndex(), true, false);
        }
        return;
      }
    } else {
      if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->IsLineBreak()) {
        if (THtLineBlock* b = CaretBlockOnLine(t, X, Y)) {
          SetCaretAtBlockX(b->Element, b, true, X);
          return;
        }
        SetCaret(t, std::clamp(offset, 1, int32_t(t->Content.size()) + 1), true, false);
      } else if (auto* c = e; c->Tag == u"td" || c->Tag == u"th") {
        PlaceCaretInEmptyCell(c);
      } else {
        SetCaret(e, e->IsTextNode() ? 1 : std::max(1, offset + 1), true, false);
      }
      return;
    }
  }
  TElement* e = block->Element;
  if (!e) return;
  // A resizable picture is selected as an object.
  if (!e->IsTextNode() && e->IsReplaced() && e->GetStyle() && e->GetStyle()->GetResize() != TElementResize::erNone) {
    SelectObject(e, true);
    return;
  }
  if (!block->IsCaretStop()) {
    if (e->Tag == u"td" || e->Tag == u"th") {
      if (PlaceCaretInEmptyCell(e)) return;
      // The cell's padding or border: the nearest place in the cell.
      if (THtLineBlock* b = NearestCaretBlockIn(e, X, Y)) {
        SetCaretAtBlockX(b->Element, b, true, X);
        return;
      }
    }
    if (belowLastTable(e)) return;
    // The body's own box (it reaches the viewport's bottom in quirks mode).
    if (e == body || e->Tag == u"html" || e == Document) {
      if (TElement* last = lastTable(); last && belowLastTable(last)) return;
      if (pastAllLines()) return;
    }
    int32_t offset = 0;
    TElement* stop = nullptr;
    Document->CaretPosAtPoint(X, Y, offset, stop);
    if (stop) {
      if (auto* t = dynamic_cast<TTextElement*>(stop); t && !t->IsLineBreak()) {
        if (THtLineBlock* b = CaretBlockOnLine(t, X, Y)) {
          SetCaretAtBlockX(b->Element, b, true, X);
          return;
        }
        SetCaretToEnd(t);
        RefreshCaret();
        return;
      }
      SetCaret(stop, stop->IsTextNode() ? 1 : std::max(1, offset + 1), true, false);
    }
    return;
  }
  // A line break after text on its line: the caret goes after that text.
  if (block->IsBreak()) {
    THtLineBlock* prev = block->PreviousBlock();
    if (prev && prev->IsText() && !prev->IsBreak() && prev->OnSameLine(block)) block = prev;
  }
  SetCaretAtBlockX(block->Element, block, true, X);
}

// ---- Merging cells ------------------------------------------------------------------------

bool THtmlEditorCore::MergeCells() {
  if (!Document || !CanEdit()) return false;
  TDocSelection& sel = Document->Selection;
  if (!sel.CellMode || sel.IsEmpty()) return false;
  auto cellOf = [](TElement* E) -> TTableCell* {
    for (TElement* a = E; a; a = a->GetParentElement())
      if (auto* c = dynamic_cast<TTableCell*>(a)) return c;
    return nullptr;
  };
  TTableCell* first = cellOf(sel.GetFirstElement());
  TTableCell* last = cellOf(sel.GetLastElement());
  if (!first || !last || first == last) return false;
  TTableElement* table = first->GetTable();
  if (!table || last->GetTable() != table || !IsEditable(table)) return false;
  const int32_t top = first->GetRowIndex(), left = first->Column;
  const int32_t bottom = last->GetRowIndex() + last->GetRowSpan() - 1;
  const int32_t right = last->Column + last->ColSpan - 1;
  if (bottom < top || right < left) return false;
  // A cell reaching out of the rectangle would be cut: no merge.
  for (int32_t r = top; r <= bottom; ++r)
    for (int32_t c = left; c <= right; ++c) {
      TTableCell* cell = table->GetCell(c, r);
      if (!cell) continue;
      const int32_t cr = cell->GetRowIndex(), cc = cell->Column;
      if (cc < left || cr < top || cc + cell->ColSpan - 1 > right || cr + cell->GetRowSpan() - 1 > bottom) return false;
    }
  TElement* parent = table->GetParentElement();
  SaveUndoState(parent ? parent : table, THtUndoKind::ukGeneral);
  sel.Clear();
  if (top == bottom) {
    first->SetColSpan(right - left + 1);
  } else if (left == right) {
    first->SetRowSpan(bottom - top + 1);
  } else {
    // Every row of the rectangle first becomes one cell, then the first
    // spans the rows.
    std::vector<TTableCell*> rowCells;
    for (int32_t r = top; r <= bottom; ++r)
      if (TTableCell* cell = table->GetCell(left, r); cell && cell->GetRowIndex() == r) rowCells.push_back(cell);
    for (TTableCell* cell : rowCells) cell->SetColSpan(right - left + 1);
    first->SetRowSpan(bottom - top + 1);
  }
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
  return true;
}

}  // namespace ht
