// Caret navigation by lines up and down (keeping the remembered column),
// paragraphs, the document's ends, table rows and cells, and pages.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"

namespace ht {

// The walk begins with E itself, so in nested tables the innermost cell wins. Null comes back for
// a null E, outside a table, or when there is no table query; a non-null result therefore also
// tells a caller that GetTableQuery() is non-null.
TElement* EditorCellOf(TElement* E) {
  const TTableQuery* tq = GetTableQuery();
  if (!tq) return nullptr;
  for (; E; E = E->GetParentElement())
    if (tq->IsCell(E)) return E;
  return nullptr;
}

// Searches the table's descendants in document order for the cell whose span covers the zero-based
// position. A cell at Row 1 with RowSpan 2 answers for rows 1 and 2. Comparing info.Table keeps
// out cells of tables nested inside this one. Null means no cell covers the position.
TElement* EditorCellAt(TElement* Table, int32_t Row, int32_t Col) {
  const TTableQuery* tq = GetTableQuery();
  if (!tq || !Table) return nullptr;
  TTableCellInfo info;
  for (TElement* e = Table->NextElement(); e && e->IsDescendantOf(Table); e = e->NextElement())
    if (tq->IsCell(e) && tq->GetCellInfo(e, info) && info.Table == Table && info.Row <= Row &&
        Row < info.Row + info.RowSpan && info.Column <= Col && Col < info.Column + info.ColSpan)
      return e;
  return nullptr;
}

namespace {

// The first (last) line block of the caret stops inside E.
THtLineBlock* FirstCaretBlockIn(TElement* E) {
  // Stops without line blocks are passed over, and the walk ends once it leaves E, so a cell with
  // nothing laid out gives null.
  for (TElement* s = E->NextCaretElement(); s && s->IsDescendantOf(E); s = s->NextCaretElement())
    if (!s->LineBlocks.empty()) return s->LineBlocks.front().get();
  return nullptr;
}

bool IsPositionedOrFloated(TElement* E) {
  if (E->IsTextNode()) return false;
  TBaseElementStyle* s = E->GetStyle();
  if (!s) return false;
  using enum TElementPosition;
  return s->Position == epAbsolute || s->Position == epFixed || s->Position == epRunning ||
         s->GetFloat() != TFloat::fNone;
}

}  // namespace

void THtmlEditorCore::AddTextAfterTable(TElement* Table) {
  // A null table, a table without a parent and a parent that may not be edited all end here,
  // before an undo state is saved.
  TElement* parent = Table ? Table->GetParentElement() : nullptr;
  if (!parent || !IsEditableElement(parent)) return;
  SaveUndoState(parent, THtUndoKind::ukGeneral);
  auto node = Document->CreateTextNode(u"\u00A0");
  TTextElement* t = node.get();
  parent->InsertAfter(Table, node.release());
  // The new text has to be laid out before its first caret index is read and the caret is put into
  // it.
  RelayoutDocument();
  SetCaret(t, std::max(1, t->GetFirstCaretIndex()), true, false);
  FinishUndoStep();
}

// Steps to the nearest block on another line, corrects that choice for tables, then picks the
// block under CaretColumn. True means the caret moved or the view scrolled; false covers the cases
// with no line to go to and those where the caret was placed in another way.
bool THtmlEditorCore::MoveCaretLine(bool Down) {
  if (!HasOption(THtEditorOption::eoCaretVisible) && GetReadOnly()) {
    Host.ScrollBy(0, Down ? 12 : -12);
    return true;
  }
  if (!CaretElement) {
    MoveCaretToDocumentStart();
    return false;
  }
  // The index at a wrap belongs to two lines. With blocks starting at 1 and 11 and the caret at
  // 11, AtLineEnd selects the first block, so the step is counted from the line where the caret is
  // shown.
  THtLineBlock* q = CaretLineBlock(true);
  if (!q) return false;
  auto step = [Down](THtLineBlock* B) { return Down ? B->NextCaretBlock() : B->PreviousCaretBlock(); };
  THtLineBlock* s = step(q);
  while (s && s->OnSameLine(q)) s = step(s);

  // Tables: from a cell to the cell of the same column in the next
  // (previous) row, or out of the table.
  if (TElement* cell = EditorCellOf(CaretElement)) {
    const TTableQuery* tq = GetTableQuery();
    TTableCellInfo info, other;
    TElement* scell = s ? EditorCellOf(s->Element) : nullptr;
    // Another line within the same cell also has the same table and column, so the plain step
    // stands and the caret goes through a cell's own lines before leaving it.
    const bool sameColumn = scell && tq->GetCellInfo(scell, other) && tq->GetCellInfo(cell, info) &&
                            other.Table == info.Table && other.Column == info.Column;
    // The cell is queried again because the test above may have stopped before filling info.
    if (!sameColumn && tq->GetCellInfo(cell, info) && info.Table) {
      int32_t rows = 0, cols = 0;
      tq->GetTableSize(info.Table, rows, cols);
      if (Down) {
        // A spanning cell counts by its last row: in a table of 3 rows, a cell at Row 1 with
        // RowSpan 2 gives 3 >= 3 and leaves the table.
        if (info.Row + info.RowSpan >= rows) {
          s = nullptr;
          for (TElement* e = TElement::From(info.Table->GetLastLeaf()); e && !s; e = e->NextCaretElement())
            if (!e->IsDescendantOf(info.Table) && e->IsCaretStop() && !e->LineBlocks.empty())
              s = e->LineBlocks.front().get();
          if (!s) {
            AddTextAfterTable(info.Table);
            return false;
          }
        } else if (TElement* below = EditorCellAt(info.Table, info.Row + info.RowSpan, info.Column)) {
          // Replaces the document-order step, which would go to the neighbouring cell of the row.
          // A cell below without line blocks leaves s null, and the move ends with false.
          s = FirstCaretBlockIn(below);
        }
      } else if (info.Row > 0) {
        // Moving up enters the cell above from its bottom, hence its last nested block. If there
        // is no such cell, the block found by stepping is kept.
        if (TElement* above = EditorCellAt(info.Table, info.Row - 1, info.Column))
          if (THtLineBlock* first = above->GetFirstBlock()) s = first->LastNestedBlock();
      } else {
        s = nullptr;
        if (TElement* before = info.Table->PreviousCaretElement()) s = before->GetLastVisibleBlock();
      }
    }
  }
  if (!s) return false;

  // The block of s's line under the remembered column.
  const float x = CaretColumn;
  // Used when no block contains x and x does not lie beyond the far end of the line, for instance
  // left of the first block when moving down.
  THtLineBlock* chosen = s;
  THtLineBlock* last = s;
  bool found = false;
  for (THtLineBlock* b = s; b && b->OnSameLine(s); b = step(b)) {
    last = b;
    const TRectF r = b->GetRect();
    // The range is half open, so a border shared by two blocks belongs to the right one: with
    // blocks 0 to 50 and 50 to 90, x = 50 picks the second.
    if (r.Left <= x && x < r.Right) {
      chosen = b;
      found = true;
      break;
    }
  }
  if (!found) {
    // Stepping down runs from the line's first block on, stepping up from its last block back, so
    // the far end is on the right or the left accordingly. Moving down with x = 120 over blocks
    // ending at 90 takes the last one.
    const TRectF r = last->GetRect();
    if (Down ? x >= r.Right : x < r.Left) chosen = last;
  }
  // The column is not updated, so passing through a short line does not lose it.
  SetCaretAtBlockX(chosen->Element, chosen, false, CaretColumn);
  return true;
}

// ---- Paragraphs ------------------------------------------------------------------------

void THtmlEditorCore::MoveCaretToParagraphEnd() {
  // Goes by tag and starts at the parent, returning the nearest match; text outside these tags has
  // no paragraph and the command does nothing.
  auto paragraphOf = [](TElement* E) -> TElement* {
    static constexpr const char16_t* kTags[] = {u"td", u"th", u"p", u"li", u"h1", u"h2",
                                                u"h3", u"h4", u"h5", u"pre", u"dd", u"dt"};
    for (TElement* a = E ? E->GetParentElement() : nullptr; a; a = a->GetParentElement())
      for (const char16_t* t : kTags)
        if (a->Tag == t) return a;
    return nullptr;
  };
  auto toEnd = [this](TElement* Para) {
    THtNode* leaf = Para->GetLastLeaf();
    // The node after the last leaf is the first one beyond the paragraph, so the caret stop before
    // it is the paragraph's last. At the document's end there is no such node and the leaf itself
    // is tried.
    TElement* after = TElement::From(leaf->GetNextNode());
    TElement* stop = nullptr;
    if (after)
      stop = after->PreviousCaretElement();
    else if (auto* l = TElement::From(leaf))
      stop = l->IsCaretStop() ? l : l->PreviousCaretElement();
    if (stop) SetCaretToEnd(stop);
  };
  TElement* para = paragraphOf(CaretElement);
  if (!para) return;
  TElement* element = CaretElement;
  const int32_t index = CaretIndex;
  toEnd(para);
  // An unchanged position means the caret was already at the end, so a repeated command goes on to
  // the end of the following paragraph.
  if (CaretElement == element && CaretIndex == index) {
    if (TElement* next = CaretElement ? CaretElement->NextCaretElement() : nullptr) {
      SetCaretElement(next);
      // This position remains if the next stop lies in no paragraph.
      CaretIndex = next->IsTextNode() ? std::max(1, next->GetFirstCaretIndex()) : 1;
      if (TElement* p2 = paragraphOf(next)) toEnd(p2);
    }
  }
  AtLineEnd = false;
  RefreshCaret();
}

void THtmlEditorCore::MoveCaretToParagraphStart() {
  // Unlike the search for a paragraph's end, this goes by computed display, so a plain block or a
  // table cell counts whatever its tag.
  auto blockOf = [](TElement* E) -> TElement* {
    using enum TDisplayStyle;
    for (TElement* a = E ? E->GetParentElement() : nullptr; a; a = a->GetParentElement()) {
      TBaseElementStyle* s = a->GetStyle();
      if (!s) continue;
      const TDisplayStyle d = s->Display;
      if (d == dsBlock || d == dsInlineBlock || d == dsTableCell || d == dsListItem || d == dsFlex) return a;
    }
    return nullptr;
  };
  TElement* block = blockOf(CaretElement);
  if (!block) return;
  TElement* element = CaretElement;
  const int32_t index = CaretIndex;
  if (TElement* first = block->NextCaretElement()) SetCaretToStart(first);
  // Already at the start of the block: continue from the last stop before it, to the start of that
  // stop's block.
  if (CaretElement == element && CaretIndex == index) {
    if (TElement* prev = block->PreviousCaretElement()) {
      SetCaretElement(prev);
      const THtLineBlock* b = prev->GetLastVisibleBlock();
      CaretIndex = prev->IsTextNode() && b ? b->GetEndIndex() : 1;
      if (TElement* b2 = blockOf(prev))
        if (TElement* first = b2->NextCaretElement()) SetCaretToStart(first);
    }
  }
  AtLineEnd = false;
  RefreshCaret();
}

// ---- The document's ends -------------------------------------------------------------------

void THtmlEditorCore::MoveCaretToDocumentStart() {
  if (!Document) return;
  Host.ScrollToOrigin();
  TElement* root = Document->Body ? Document->Body : Document;
  TElement* target = nullptr;
  for (TElement* e = root->NextElement(); e && !target;) {
    if (IsPositionedOrFloated(e)) {
      // Skip the positioned or floated subtree whole.
      TElement* leaf = TElement::From(e->GetLastLeaf());
      e = leaf ? leaf->NextElement() : e->NextElement();
      continue;
    }
    // Text without line blocks has no laid-out place for a caret and is passed over; other caret
    // stops are accepted as they are.
    if (e->IsCaretStop() && (!e->IsTextNode() || !e->LineBlocks.empty())) target = e;
    e = e->NextElement();
  }
  if (!target) return;
  SetCaret(target, target->IsTextNode() ? std::max(1, target->GetFirstCaretIndex()) : 1, true, false);
}

void THtmlEditorCore::MoveCaretToDocumentEnd() {
  if (!Document) return;
  // The last visible text from the caret on, found from the end backwards.
  TElement* target = nullptr;
  for (TElement* e = TElement::From(Document->GetLastLeaf()); e && e != Document; e = e->PreviousElement()) {
    if (e->IsTextNode() && !e->HasFlag(nfLineBreak) && e->IsCaretStop() && !e->LineBlocks.empty()) {
      target = e;
      break;
    }
    // Tested after the element itself, so the caret's own text can still be the target but nothing
    // before it can. If no text qualifies, the caret stays where it is.
    if (e == CaretElement) break;
  }
  if (!target) return;
  auto* t = static_cast<TTextElement*>(target);
  // One past the last index stands after the final character. In an empty paragraph the caret
  // stays before the no-break space.
  const int32_t index = IsEmptyParagraph(t) ? t->GetLastCaretIndex() : t->GetLastCaretIndex() + 1;
  SetCaret(target, index, true, false);
  for (TElement* a = target->GetParentElement(); a; a = a->GetParentElement())
    if (IsPositionedOrFloated(a)) {
      // Inside a positioned or floated box: an empty paragraph after
      // everything takes the caret.
      TElement* body = Document->Body ? Document->Body : Document;
      // The caret is already set inside the box by now, and it remains there when the body cannot
      // be edited.
      if (!IsEditableElement(body)) break;
      SaveUndoState(body, THtUndoKind::ukGeneral);
      auto p = Document->CreateElement(Utf8ToWide(DefaultParaTag));
      TElement* para = p.get();
      body->Append(p.release());
      para->Append(Document->CreateTextNode(u"\u00A0").release());
      RelayoutDocument();
      SetModified(true);
      SetCaretToStart(para);
      RefreshCaret();
      break;
    }
}

// ---- Table rows and cells ---------------------------------------------------------------------

void THtmlEditorCore::MoveCaretToRowEdge(bool End) {
  TElement* cell = EditorCellOf(CaretElement);
  const TTableQuery* tq = GetTableQuery();
  TTableCellInfo info;
  // A non-null cell implies a table query, so the cell must be tested before tq is used.
  if (!cell || !tq->GetCellInfo(cell, info) || !info.Table) return;
  int32_t rows = 0, cols = 0;
  tq->GetTableSize(info.Table, rows, cols);
  // A spanning cell at the edge is found too: with 4 columns, End looks up column 3, which a cell
  // covering columns 2 and 3 satisfies.
  TElement* target = EditorCellAt(info.Table, info.Row, End ? cols - 1 : 0);
  if (!target) return;
  TElement* stop = target->NextCaretElement();
  if (!stop) return;
  SetCaret(stop, stop->IsTextNode() ? std::max(1, stop->GetFirstCaretIndex()) : 1, true, false);
}

void THtmlEditorCore::MoveCaretToNextCell() {
  TElement* cell = EditorCellOf(CaretElement);
  if (!cell) return;
  const TTableQuery* tq = GetTableQuery();
  TTableCellInfo info;
  TElement* table = tq->GetCellInfo(cell, info) ? info.Table : nullptr;
  // The next cell of the same table in document order (the cells of a
  // table inside this one are not its cells).
  TElement* next = nullptr;
  if (table)
    for (THtNode* n = cell->GetLastLeaf()->GetNextNode(); n && !next; n = n->GetNextNode()) {
      TElement* e = TElement::From(n);
      if (!e) continue;
      if (!e->IsDescendantOf(table)) break;
      // This overwrites info, which is why the table was copied out of it beforehand.
      if (tq->IsCell(e) && tq->GetCellInfo(e, info) && info.Table == table) next = e;
    }
  // From the last cell the caret leaves the table for the first caret stop
  // after it.
  TElement* stop = nullptr;
  if (next) {
    stop = next->NextCaretElement();
    // A stop outside the cell shows that the cell itself holds none.
    if (stop && !stop->IsDescendantOf(next)) stop = nullptr;
    // A cell with nothing to stand on gets a text for the caret.
    if (!stop) {
      PlaceCaretInEmptyCell(next);
      return;
    }
  } else if (auto* leaf = TElement::From(cell->GetLastLeaf())) {
    stop = leaf->NextCaretElement();
  }
  if (!stop) return;
  const THtLineBlock* b = stop->LineBlocks.empty() ? nullptr : stop->LineBlocks.front().get();
  SetCaret(stop, stop->IsTextNode() && b ? b->Start : 1, true, false);
}

void THtmlEditorCore::MoveCaretToPreviousCell() {
  TElement* cell = EditorCellOf(CaretElement);
  if (!cell) return;
  // Takes the nearest caret stop before the cell in document order, at its end, so from a table's
  // first cell the caret goes to the content preceding the table.
  TElement* stop = cell->PreviousCaretElement();
  if (!stop) return;
  const THtLineBlock* b = stop->GetLastVisibleBlock();
  SetCaret(stop, stop->IsTextNode() && b ? b->GetEndIndex() : 1, true, false);
}

// ---- Pages ----------------------------------------------------------------------------------

void THtmlEditorCore::PageMove(bool Down) {
  if (!Document || !CaretElement) return;
  LockCaretUpdates();
  try {
    // Where the caret stands in the view, read before the scroll: a host
    // may recompute the caret point as the view moves.
    const float viewY = CaretPoint.Y;
    const int32_t h = Host.GetClientHeight();
    Host.ScrollBy(0, Down ? h : -h);
    Host.Invalidate();
    // That place of the view, in the document scrolled by a page.
    const float x = CaretColumn, y = viewY + ScrollY() + 1;
    int32_t offset = 0;
    TElement* e = nullptr;
    Document->CaretPosAtPoint(x, y, offset, e);
    // With no element at that point the view has still scrolled, but the caret keeps its place.
    // Both calls below leave the column alone, so repeated page moves stay under it.
    if (e) {
      if (e->IsTextNode())
        SetCaret(e, std::max(offset, e->GetFirstCaretIndex()), false, false);
      else
        SetCaret(e, 1, false, false);
    }
  } catch (...) {
    // The lock must be released on this path as well, or caret updates would stay locked after an
    // exception.
    UnlockCaretUpdates();
    throw;
  }
  UnlockCaretUpdates();
  DoCaretMoved();
}

}  // namespace ht
