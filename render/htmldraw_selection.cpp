// The document selection: ends, order, positions through the text-offset
// index, selected-node tests, saving and restoring by positions.
#include "render/htmldraw_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <unordered_set>

#include "base/htutils_case.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_tablequery.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

namespace {

// A null node matches nothing, so callers may pass a parent without testing it first.
bool TagIn(const THtNode* N, std::initializer_list<WStringView> Tags) {
  if (!N) return false;
  for (WStringView t : Tags)
    if (N->Tag == t) return true;
  return false;
}

bool IsCellTag(const THtNode* N) { return TagIn(N, {u"td", u"th"}); }

TElement* LastLeafOf(TElement* E) { return TElement::From(E->GetLastLeaf()); }

// The search starts with the element itself and then goes up, so a cell is its own cell;
// OuterCellOf starts above it.
TElement* CellOf(TElement* E) {
  if (!E) return nullptr;
  return IsCellTag(E) ? E : TElement::From(E->FindAncestorIn({u"td", u"th"}));
}

// The td or th around a cell (the cell of the table one level out).
TElement* OuterCellOf(TElement* Cell) {
  return Cell ? TElement::From(Cell->FindAncestorIn({u"td", u"th"})) : nullptr;
}

bool IsTableCell(const TTableQuery* Q, TElement* E) { return Q && E && Q->IsCell(E); }

// Null stands for a missing query, a null element and a non-cell alike. Two such nulls compare
// equal, so callers test for null before they compare tables.
TElement* TableOfCell(const TTableQuery* Q, TElement* E) {
  TTableCellInfo info;
  return Q && E && Q->GetCellInfo(E, info) ? info.Table : nullptr;
}

// One pointer shared by the getter and the setter through the returned reference. While it is null
// no element passes IsTableCell, so UpdateCellMode starts no cell selection.
const TTableQuery*& TableQuerySlot() {
  static const TTableQuery* query = nullptr;
  return query;
}

int64_t KeyOf(const TElement* E) { return E ? E->OrderKey : 0; }

// The element's last caret index + 1 for a text, else 1.
int32_t EndOffsetOf(TElement* E) { return E->IsTextNode() ? E->GetLastCaretIndex() + 1 : 1; }

}  // namespace

const TTableQuery* GetTableQuery() { return TableQuerySlot(); }

// Only the pointer is stored, so the query object must stay alive for as long as it is set here.
void SetTableQuery(const TTableQuery* Query) { TableQuerySlot() = Query; }

// ---- State ---------------------------------------------------------------------

void TDocSelection::Changed() {
  if (Document) Document->Invalidate(TInvalidateKind::ikRepaint);
}

// The repaint is requested while the ends are still set, because IsEmpty reads them. The saved
// positions are left alone, so RestoreRange still works afterwards.
void TDocSelection::Clear() {
  if (!IsEmpty()) Changed();
  StartElement = EndElement = nullptr;
  StartOffset = EndOffset = 0;
  CellMode = SameTable = false;
}

// UpdateCellMode may move both ends to their cells and overwrite both offsets, so callers store
// StartOffset after this call, not before.
void TDocSelection::SetStartElement(TElement* Element) {
  StartElement = Element;
  UpdateCellMode();
  Changed();
}

void TDocSelection::SetEndElement(TElement* Element) {
  EndElement = Element;
  UpdateCellMode();
  Changed();
}

// Runs after an end has changed and decides between a text and a cell selection. Ends in two
// different cells switch cell mode on and replace both ends with the cells themselves.
void TDocSelection::UpdateCellMode() {
  if (!StartElement || !EndElement) {
    // A missing start ends cell mode, while a missing end keeps it.
    if (!StartElement) CellMode = false;
    SameTable = false;
    return;
  }
  const TTableQuery* q = GetTableQuery();
  TElement* a = CellOf(StartElement);
  TElement* b = CellOf(EndElement);
  if (a && b && a != b && IsTableCell(q, a) && IsTableCell(q, b)) {
    // Ends in a nested table and in its outer table select cells of the
    // outer one.
    TElement* ta = TableOfCell(q, a);
    TElement* tb = TableOfCell(q, b);
    if (ta && tb && ta != tb) {
      if (ta->IsDescendantOf(tb)) {
        // Goes out one level only. With the start in a table nested in cell A and the end in cell
        // B of the outer table, the start becomes A. Two levels down, the tables still differ
        // after the step and SameTable stays false.
        if (TElement* up = OuterCellOf(a)) a = up;
      } else if (tb->IsDescendantOf(ta)) {
        if (TElement* up = OuterCellOf(b)) b = up;
      }
    }
    CellMode = true;
    StartElement = a;
    EndElement = b;
    // The first test keeps two cells without a table from counting as cells of the same table.
    SameTable = TableOfCell(q, a) && TableOfCell(q, a) == TableOfCell(q, b);
    StartOffset = 0;
    EndOffset = 1;
  } else if (a && a == b && CellMode) {
    // Coming back into the starting cell keeps that cell selected as a whole. SameTable must be
    // true here, since IsEmpty uses it to recognise a selection of one cell.
    StartElement = EndElement = a;
    SameTable = true;
    StartOffset = 0;
    EndOffset = 1;
  } else {
    // With just one end in a cell the mode stays as it was; only when both ends are outside cells
    // is it dropped.
    if (!a && !b) CellMode = false;
    SameTable = false;
  }
  // A selection running from outside into a cell whose neighbour cell is
  // already wholly selected selects cells.
  if (b && !a && IsTableCell(q, b)) {
    TElement* next = q->GetNextCell(b);
    TElement* prev = q->GetPreviousCell(b);
    if ((next && IsFullySelected(next)) || (prev && IsFullySelected(prev))) CellMode = true;
  }
}

void TDocSelection::SwapEnds() {
  std::swap(StartElement, EndElement);
  std::swap(StartOffset, EndOffset);
}

// The ends are raw pointers and would dangle once their element is gone. Only the two ends are
// compared; destroying another node within the range changes nothing.
void TDocSelection::ElementDestroyed(TElement* Element) {
  if (Element && (StartElement == Element || EndElement == Element)) Clear();
}

void TDocSelection::SelectAll() {
  TElement* body = Document ? Document->GetBodyElement() : nullptr;
  if (!body) return;
  TElement* first = body->NextVisibleElement();
  TElement* last = LastLeafOf(body);
  if (!first || !last) return;
  SetStartElement(first);
  // In a text an offset is a caret index, and the end lies one past the last. Other elements use 0
  // for before and 1 for after. Both offsets are written after their setters, which may reset
  // them.
  StartOffset = first->IsTextNode() ? first->GetFirstCaretIndex() : 0;
  SetEndElement(last);
  EndOffset = last->IsTextNode() ? last->GetLastCaretIndex() + 1 : 1;
}

bool TDocSelection::IsAllSelected() const {
  if (IsEmpty() || !Document) return false;
  TElement* body = Document->GetBodyElement();
  if (!body) return false;
  return GetFirstElement() == body->NextVisibleElement() && GetFirstOffset() <= 1 &&
         GetLastElement() == LastLeafOf(body) && GetLastOffset() >= EndElement->GetLastCaretIndex();
}

// Puts the ends in document order and moves them onto caret stops, without letting them pass each
// other. Cell selections are left alone because their ends are whole cells.
void TDocSelection::Normalize() {
  if (IsEmpty() || CellMode) return;
  if (IsBackward()) SwapEnds();
  TElement* body = Document ? Document->GetBodyElement() : nullptr;
  if (body && StartElement == body && EndElement == body) {
    EndElement = LastLeafOf(body);
    EndOffset = EndElement->GetLastCaretIndex() + 1;
  }
  // A start behind the last character covers nothing of that text: with a last caret index of 3,
  // offset 4 moves on to offset 1 of the next caret element. It moves only within the same block,
  // so a start at the end of a paragraph stays in that paragraph.
  if (StartElement != EndElement && StartElement->IsTextNode() && StartOffset > StartElement->GetLastCaretIndex()) {
    TElement* next = StartElement->NextCaretElement();
    if (next && next->GetBlockAncestor() == StartElement->GetBlockAncestor()) {
      StartElement = next;
      StartOffset = 1;
    }
  }
  // Stops at EndElement at the latest, so the start cannot run past the end.
  while (!StartElement->IsCaretStop() && StartElement != EndElement) {
    TElement* next = StartElement->NextElement();
    if (!next) break;
    StartElement = next;
    StartOffset = 1;
  }
  if (!EndElement->IsCaretStop()) {
    while (!EndElement->IsCaretStop() && EndElement != StartElement) {
      TElement* prev = EndElement->PreviousElement();
      if (!prev) break;
      EndElement = prev;
    }
    // The end was moved backwards onto another element, so its old offset means nothing there; it
    // now covers that element to its end.
    EndOffset = EndElement->GetLastCaretIndex() + 1;
  }
  // The moved ends may now lie in different cells, which turns this into a cell selection.
  UpdateCellMode();
}

// ---- Positions -------------------------------------------------------------------

int32_t TDocSelection::PositionOf(TElement* Element, int32_t Offset) {
  if (!Element) return 0;
  // A text's caret index must first be converted to a visible offset; for other elements the
  // offset is added unchanged.
  return Element->GetDocumentTextOffset() + (Element->IsTextNode() ? TextIndexToVisibleOffset(*Element, Offset) : Offset);
}

// Measured from the earlier end, so a backward selection gives the same result as a forward one. A
// bare caret counts as empty and gives 0, not its position.
int32_t TDocSelection::GetStartPos() const { return IsEmpty() ? 0 : PositionOf(GetFirstElement(), GetFirstOffset()); }

int32_t TDocSelection::GetEndPos() const { return IsEmpty() ? 0 : PositionOf(GetLastElement(), GetLastOffset()); }

void TDocSelection::SetStartPos(int32_t A) {
  if (!Document) return;
  TTextOffsetIndex& index = Document->TextOffsets;
  // Ensure has to come before Count and the lookups, which read the index.
  index.Ensure();
  if (index.Count() == 0) return;
  // The first node where A - L < 0, or A = L outside cell mode: the first
  // whose end reaches A.
  int32_t i = index.FirstEndingAt(A, 0, CellMode);
  // A position beyond the last node selects the end of that node instead of failing.
  if (i < 0) {
    TElement* last = index.ElementAt(index.Count() - 1);
    SetStartElement(last);
    StartOffset = EndOffsetOf(last);
    return;
  }
  TElement* e = index.ElementAt(i);
  const int32_t rest = A - index.StartOf(i);
  SetStartElement(e);
  if (e->IsTextNode())
    StartOffset = std::max(VisibleOffsetToTextIndex(*e, rest), e->GetFirstCaretIndex());
  else
    StartOffset = std::abs(rest);
}

// Prefers the earlier node at a boundary, unlike SetStartPos. With nodes covering 0 to 5 and 5 to
// 9, position 6 outside cell mode looks for the first end reaching 5 and takes the first node;
// SetStartPos takes the second.
void TDocSelection::SetEndPos(int32_t A) {
  if (!Document) return;
  TTextOffsetIndex& index = Document->TextOffsets;
  index.Ensure();
  if (index.Count() == 0) return;
  // Taken when A - L < 0, or A - L <= 1 outside cell mode.
  int32_t i = CellMode ? index.FirstEndingAt(A, 0, true) : index.FirstEndingAt(A - 1, 0, false);
  if (i < 0) {
    TElement* last = index.ElementAt(index.Count() - 1);
    SetEndElement(last);
    EndOffset = last->GetLastCaretIndex();
    return;
  }
  TElement* e = index.ElementAt(i);
  const int32_t rest = A - index.StartOf(i);
  // Used for non-text nodes, whose EndOffset is the distance between A and the node's end: with a
  // length of 1, a rest of 1 gives 0 and a rest of 2 gives 1.
  const int32_t len = index.EndOf(i) - index.StartOf(i);
  SetEndElement(e);
  if (e->IsTextNode())
    EndOffset = VisibleOffsetToTextIndex(*e, rest);
  else
    EndOffset = rest < len ? len - rest : rest - len;
}

// Keeps numbers instead of element pointers, so the range can be found again after elements have
// been replaced. Outside cell mode the direction is lost: a backward selection comes back forward.
void TDocSelection::SaveRange() {
  SavedCellMode = CellMode;
  if (IsEmpty()) {
    // -1 marks an empty selection, because 0 is a valid position.
    SavedStart = SavedEnd = -1;
    return;
  }
  if (CellMode) {
    // A cell end is kept as the position of its first caret element.
    auto inner = [](TElement* e) {
      // In a cell without caret elements the next one lies outside it; the descendant test then
      // falls back to the cell itself.
      TElement* n = e->NextCaretElement();
      return n && n->IsDescendantOf(e) ? n : e;
    };
    SavedStart = inner(GetFirstElement())->GetDocumentTextOffset();
    SavedEnd = inner(GetLastElement())->GetDocumentTextOffset();
    return;
  }
  SavedStart = GetStartPos();
  SavedEnd = GetEndPos();
}

void TDocSelection::RestoreRange() {
  if (SavedStart < 0) {
    Clear();
    return;
  }
  // Cleared before the lookups, since SetStartPos and SetEndPos read CellMode to decide how a
  // position on a node boundary is resolved.
  CellMode = SameTable = false;
  if (!SavedCellMode) {
    SetStartPos(SavedStart);
    SetEndPos(SavedEnd);
    return;
  }
  // A saved cell end is the position of the cell's first caret element,
  // which the start's lookup finds in that cell (the end's lookup would
  // stop at the end of the cell before).
  StartElement = EndElement = nullptr;
  SetStartPos(SavedEnd);
  TElement* end = StartElement;
  // If the second lookup finds no node, the start stays null and the selection counts as empty
  // below.
  StartElement = nullptr;
  SetStartPos(SavedStart);
  // Assigned directly rather than through SetEndElement, so UpdateCellMode does not step in before
  // both ends are known.
  EndElement = end;
  if (IsEmpty()) return;
  // Each end goes back to its cell; the selection is a cell selection when
  // both ends found one.
  if (TElement* c = CellOf(StartElement)) StartElement = c;
  if (TElement* c = CellOf(EndElement)) EndElement = c;
  CellMode = false;
  const TTableQuery* q = GetTableQuery();
  if (IsTableCell(q, StartElement) && IsTableCell(q, EndElement)) {
    CellMode = true;
    StartOffset = 0;
    EndOffset = 1;
    TElement* t = TableOfCell(q, StartElement);
    SameTable = t && t == TableOfCell(q, EndElement);
  }
}

// Works inside a single text element only; a selection that spans several elements, or whose
// element is not a text, is left unchanged.
void TDocSelection::ReplaceText(const WString& Text) {
  if (IsEmpty() || CellMode) return;
  if (IsBackward()) SwapEnds();
  // An end at offset 0 of the following element covers nothing of it, so it is pulled back to the
  // end of the start element. Without this the test below would refuse the replacement.
  if (EndOffset == 0 && EndElement->PreviousCaretElement() == StartElement) {
    EndElement = StartElement;
    EndOffset = StartElement->GetLastCaretIndex() + 1;
  }
  if (StartElement != EndElement) return;
  auto* t = dynamic_cast<TTextElement*>(StartElement);
  if (!t) return;
  WString text = t->Content;
  // Offsets count from 1. In "hello" with offsets 2 to 4, from is 2 and count is 2, so "el" is
  // removed, and inserting "XY" gives "hXYlo". The clamps keep both values inside the string, so
  // erase and insert cannot go out of range.
  const int32_t from = std::clamp(StartOffset, 1, int32_t(text.size()) + 1);
  const int32_t count = std::clamp(EndOffset - StartOffset, 0, int32_t(text.size()) + 1 - from);
  text.erase(size_t(from - 1), size_t(count));
  text.insert(size_t(from - 1), Text);
  t->SetTextKeepSpaces(text);
}

// ---- Queries ---------------------------------------------------------------------

bool TDocSelection::IsEmpty() const {
  if (!StartElement || !EndElement) return true;
  // One selected cell has the same element at both ends and is not empty, whatever the offsets
  // are.
  if (StartElement == EndElement && SameTable) return false;
  return StartElement == EndElement && StartOffset == EndOffset;
}

bool TDocSelection::IsBackward() const {
  if (IsEmpty()) return false;
  // Within one element the offsets decide; between elements it is their document order.
  if (StartElement == EndElement) return EndOffset < StartOffset;
  return StartElement->OrderKey > EndElement->OrderKey;
}

TElement* TDocSelection::GetLastSelectedElement() const {
  if (IsEmpty()) return nullptr;
  TElement* last = GetLastElement();
  // An end at or before the first caret index covers no character of the last text, so the caret
  // element before it is reported.
  if (last->IsTextNode() && last->GetFirstCaretIndex() >= GetLastOffset()) {
    if (TElement* prev = last->PreviousCaretElement()) return prev;
  }
  return last;
}

bool TDocSelection::GetCellRect(TCellRect& R) const {
  // Row and column numbers of two different tables cannot be compared, so no rectangle exists
  // unless both ends share a table.
  if (!CellMode || !SameTable || IsEmpty()) return false;
  const TTableQuery* q = GetTableQuery();
  TTableCellInfo f, l;
  if (!q || !q->GetCellInfo(GetFirstElement(), f) || !q->GetCellInfo(GetLastElement(), l) || !l.Table)
    return false;
  // The rectangle spanned by the two corner cells, whichever corners they
  // are.
  R.Table = l.Table;
  R.Row0 = std::min(f.Row, l.Row);
  R.Row1 = std::max(f.Row, l.Row);
  R.Col0 = std::min(f.Column, l.Column);
  // Column plus ColSpan is one past a cell's last column, hence the final minus 1. A cell at
  // column 1 spanning 3 and one at column 2 spanning 1 give max(4, 3) - 1 = 3.
  R.Col1 = std::max(f.Column + f.ColSpan, l.Column + l.ColSpan) - 1;
  return true;
}

// Called only after GetCellRect has succeeded, which guarantees the query and both ends, so none
// of them is tested for null here.
bool TDocSelection::IsSelectedCell(TElement* N, const TCellRect& R) const {
  const TTableQuery* q = GetTableQuery();
  TElement* first = GetFirstElement();
  TElement* last = GetLastElement();
  if (N->Tag == u"col" && N->Parent == R.Table) {
    const int32_t i = N->GetTypeIndex();
    if (i >= R.Col0 && i <= R.Col1) return true;
  }
  TElement* table = nullptr;
  int32_t row = 0;
  const bool isRow = q->GetRowInfo(N, table, row);
  // The content of the last cell has higher order keys than the cell but still belongs to the
  // selection, hence the descendant test.
  if (N->OrderKey < first->OrderKey || (N->OrderKey > last->OrderKey && !N->IsDescendantOf(last))) {
    // Outside the ends in document order only the table itself can still
    // be selected, and no row; cells and their content are tested against
    // the rectangle, which corners other than top left and bottom right
    // also span.
    if (N != R.Table && (isRow || !N->IsDescendantOf(R.Table))) return false;
    TTableCellInfo f, l;
    int32_t rows = 0, cols = 0;
    q->GetTableSize(R.Table, rows, cols);
    // True when the ends span the whole table. In a table of 3 rows and 4 columns, a last cell at
    // row 2, column 2 with a ColSpan of 2 qualifies: 2 + 1 = 3 and 2 + 2 = 4. Otherwise the
    // rectangle tests below decide.
    if (q->GetCellInfo(first, f) && q->GetCellInfo(last, l) && f.Row == 0 && f.Column == 0 &&
        l.Row + l.RowSpan == rows && l.Column + l.ColSpan == cols)
      return true;
  }
  // A row counts as selected as soon as the rectangle crosses it, even if not all its columns are
  // included.
  if (isRow && table == R.Table && row >= R.Row0 && row <= R.Row1) return true;
  // Cells of nested tables are skipped on the way up, so their content is judged by the cell of
  // the selected table that holds it.
  for (TElement* e = N; e; e = e->GetParentElement()) {
    TTableCellInfo c;
    if (!q->IsCell(e) || !q->GetCellInfo(e, c) || c.Table != R.Table) continue;
    return c.Row >= R.Row0 && c.Row <= R.Row1 && c.Column >= R.Col0 && c.Column <= R.Col1;
  }
  return false;
}

// A text that is only partly covered counts as selected too; IsFullySelected is the stricter test.
bool TDocSelection::IsSelected(TElement* N) const {
  if (!N || IsEmpty()) return false;
  if (TCellRect r; GetCellRect(r)) return IsSelectedCell(N, r);
  TElement* first = GetFirstElement();
  TElement* last = GetLastElement();
  bool s = first->OrderKey <= N->OrderKey && N->OrderKey <= last->OrderKey;
  // Offset 1 on a replaced element means the selection starts behind it.
  if (s && N == first && N->IsReplaced() && GetFirstOffset() == 1) s = false;
  if (s && N == last && N->IsTextNode() && GetLastOffset() < N->GetFirstCaretIndex()) s = false;
  // Content of the last cell comes after the cell in document order and would otherwise be missed.
  if (!s && CellMode && N->OrderKey > last->OrderKey && N->IsDescendantOf(last)) s = true;
  return s;
}

bool TDocSelection::IsFullySelected(TElement* E) const {
  if (!E || IsEmpty()) return false;
  TElement* first = GetFirstElement();
  TElement* last = GetLastElement();
  if (E == last && E->IsReplaced() && E->Tag == u"img") return true;
  if (CellMode) {
    if (SameTable) return IsSelected(E);
    // Cells of different tables.
    if (const TTableQuery* q = GetTableQuery(); q && q->IsTable(E)) {
      // The table is wholly selected when the selection starts in its top left cell and either
      // ends outside it or in its last cell.
      TTableCellInfo f;
      if (q->GetCellInfo(first, f) && f.Table == E && f.Row == 0 && f.Column == 0 &&
          (!last->IsDescendantOf(E) || last == q->GetLastCell(E)))
        return true;
    }
    return (first->OrderKey <= E->OrderKey && E->OrderKey <= last->OrderKey) ||
           (E->OrderKey > last->OrderKey && E->IsDescendantOf(last));
  }
  // The order key from which elements count as covered. A wrapper precedes its text in document
  // order and so would fail against the text's key; the block below lowers k to the wrapper's own
  // key where that is justified.
  int64_t k = first->OrderKey;
  // A selection that starts at the very beginning of a wrapper's only text
  // selects the wrapper from its start.
  if (first->IsDescendantOf(E) && first->IsTextNode() && GetFirstOffset() <= first->GetFirstCaretIndex()) {
    auto* p = static_cast<TStyledHTMLNode*>(first->GetParentElement());
    if (p && p->GetFirstContentChild() == first) {
      // Climbs through wrappers that have a single child. For a text in i in b in p, the climb
      // goes from i to b and stops there, as p is not in the list; when E is that p, the branch
      // below accepts it because b is its first content child.
      while (p != E && p->Parent && TagIn(p->Parent, {u"b", u"i", u"u", u"s", u"span", u"li", u"a"}) &&
             p->Parent->GetCount() == 1)
        p = static_cast<TStyledHTMLNode*>(TElement::From(p->Parent));
      if (p == E) {
        if (TagIn(E, {u"b", u"i", u"u", u"s", u"a", u"span", u"li", u"p", u"blockquote", u"div"})) k = E->OrderKey;
      } else if (p && p->Parent == E && E->GetFirstContentChild() == p &&
                 (CellMode || !TagIn(p, {u"td", u"tr"}))) {
        k = E->OrderKey;
      }
    }
  }
  TElement* leaf = LastLeafOf(E);
  // The end of E is covered when its last leaf lies before the last end, or is that end and the
  // offset is past its last caret index.
  const bool tailIn = leaf && (leaf->OrderKey < last->OrderKey ||
                               (leaf == last && GetLastOffset() > last->GetLastCaretIndex()));
  const bool r = k <= E->OrderKey && tailIn;
  if (!E->IsTextNode()) return r;
  // A text before the first end is not covered, and the first text itself only if the selection
  // starts at or before its first caret index.
  if (E->OrderKey <= first->OrderKey) {
    if (E != first || GetFirstOffset() > E->GetFirstCaretIndex()) return false;
  }
  return E->OrderKey < last->OrderKey || (E == last && GetLastOffset() > E->GetLastCaretIndex());
}

bool TDocSelection::Intersects(TElement* E) const {
  if (!E || IsEmpty()) return false;
  const bool selected = IsSelected(E);
  // A text has no descendants that could hold an end, so IsSelected settles it.
  if (selected || E->IsTextNode()) return selected;
  if (CellMode) {
    // A table whose cell is an end; a col asks for its table.
    TElement* t = E->Tag == u"col" ? TElement::From(E->FindAncestorIn({u"table"})) : E;
    const TTableQuery* q = GetTableQuery();
    if (t && t->Tag == u"table" && (TableOfCell(q, StartElement) == t || TableOfCell(q, EndElement) == t))
      return true;
  }
  // The element spans the keys from its own to its last leaf's, and an end inside that span is
  // enough. With a span of 10 to 20, a selection from 15 to 40 intersects because 15 lies within
  // it.
  TElement* leaf = LastLeafOf(E);
  const int64_t lo = E->OrderKey, hi = KeyOf(leaf);
  const int64_t f = GetFirstElement()->OrderKey, l = GetLastElement()->OrderKey;
  return (lo <= f && f <= hi) || (lo < l && l <= hi);
}

bool TDocSelection::HandleAtPoint(int32_t X, int32_t Y, bool& IsStart) const {
  float scale = 1;
  if (Document)
    if (THtCanvas* c = Document->GetCanvas(); c && c->Scene.Zoom > 0) scale = c->Scene.Zoom;
  // The reach shrinks with the square root of the zoom: 30 at zoom 1, 15 at zoom 4.
  const int32_t r = RoundCoordDouble(30 / std::sqrt(scale));
  const int32_t sx = RoundCoordDouble(StartHandle.X), sy = RoundCoordDouble(StartHandle.Y);
  const int32_t ex = RoundCoordDouble(EndHandle.X), ey = RoundCoordDouble(EndHandle.Y);
  // With both handles at the same height, each point between them takes the nearer handle, and a
  // tie goes to the end handle.
  if (X >= std::min(sx, ex) && X <= std::max(sx, ex) && sy == ey) {
    if (std::abs(Y - sy) > r) return false;
    IsStart = std::abs(X - sx) < std::abs(X - ex);
    return true;
  }
  // The end handle is tested first, so it wins where the reach of both handles overlaps.
  if (std::abs(X - ex) <= r && std::abs(Y - ey) <= r) {
    IsStart = false;
    return true;
  }
  if (std::abs(X - sx) <= r && std::abs(Y - sy) <= r) {
    IsStart = true;
    return true;
  }
  return false;
}

bool TDocSelection::IsCellOfSelectedTable(TElement* Cell) const {
  const TTableQuery* q = GetTableQuery();
  if (!CellMode || !IsTableCell(q, Cell)) return false;
  TElement* p = TableOfCell(q, StartElement);
  TElement* r = TableOfCell(q, EndElement);
  TElement* t = TableOfCell(q, Cell);
  if (t && (t == p || t == r)) return true;
  // A missing table contains every node.
  const bool inP = !p || Cell->IsDescendantOf(p);
  const bool inR = !r || Cell->IsDescendantOf(r);
  // Reached for cells of neither end's table: one nested inside either table gives false, one
  // outside both gives true.
  return !inP && !inR;
}

TElement* TDocSelection::GetTable() const {
  if (!CellMode || !SameTable || IsEmpty()) return nullptr;
  return TableOfCell(GetTableQuery(), StartElement);
}

int32_t TDocSelection::GetRowCount() const {
  TCellRect r;
  return GetCellRect(r) ? r.Row1 - r.Row0 + 1 : 0;
}

int32_t TDocSelection::GetColCount() const {
  TCellRect r;
  if (!GetCellRect(r)) return 0;
  // A single selected cell counts as one column even if it spans several.
  return StartElement == EndElement ? 1 : r.Col1 - r.Col0 + 1;
}

// Names are compared without regard to case, so two spellings of one font count once.
int32_t TDocSelection::GetFontCount() const {
  if (IsEmpty()) return 0;
  TElement* last = GetLastElement();
  std::unordered_set<WString> names;
  for (TElement* e = GetFirstElement(); e; e = e->NextElement()) {
    if (auto* t = dynamic_cast<TTextElement*>(e); t && t->Font) names.insert(HtWideLower(t->Font->Name));
    // Tested after the element has been counted, so the last one is included.
    if (e == last) break;
  }
  return int32_t(names.size());
}

TElement* TDocSelection::GetCommonCell() const {
  if (!StartElement || !EndElement) return nullptr;
  auto cellOf = [](TElement* e) -> THtNode* { return IsCellTag(e) ? e : e->FindAncestorIn({u"td", u"th"}); };
  THtNode* a = cellOf(StartElement);
  // The null test matters: with both ends outside any cell the two results would be equal as well.
  return a && a == cellOf(EndElement) ? TElement::From(a) : nullptr;
}

TElement* TDocSelection::GetCommonAncestor() const {
  TElement* n = GetFirstElement();
  // Raises instead of returning null, so callers must make sure there is a selection.
  if (IsEmpty() || !n) HtRaise<EHtException>("The selection is empty");
  TElement* last = GetLastElement();
  if (n->IsTextNode()) n = n->GetParentElement();
  while (n && last != n && !last->IsDescendantOf(n)) n = n->GetParentElement();
  // An element without a style counts as a block, which ends both climbs below.
  auto display = [](TElement* e) { return e->GetStyle() ? e->GetStyle()->Display : TDisplayStyle::dsBlock; };
  using enum TDisplayStyle;
  // Leaves inline wrappers around a single child: for a selection inside the only b of a
  // paragraph, the result is the paragraph.
  while (n && (display(n) == dsInline || display(n) == dsInlineBlock) && n->GetCount() == 1 && n->GetParentElement())
    n = n->GetParentElement();
  // Rows and row groups are never the answer while they have a parent; the climb goes on to the
  // element around them.
  while (n && (display(n) == dsTableRow || display(n) == dsTableRowGroup) && n->GetParentElement())
    n = n->GetParentElement();
  if (!n && Document) n = Document->DocumentElement();
  return n;
}

}  // namespace ht
