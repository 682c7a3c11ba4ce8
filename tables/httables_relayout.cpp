// A cell laid out again after an edit of its content, without the rest of
// the table: the cell's content at the width its column has, when the
// column's measures come out as they were (so that no column width moves);
// its row placed again, and when the row's height changed the rows after
// it moved and the table's height taken again. The document asks for it
// through the hook registered here (HtSetCellRelayout) and moves what
// follows the table.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_relayout.h"
#include "render/htmldraw_flow.h"
#include "tables/httables.h"

namespace ht {

namespace {

using enum TDisplayStyle;

bool Displayed(const TElement* E) { return E->Style && E->Style->Display != dsNone; }

// The horizontal pass of a cell alone, as the pass of its row gives it,
// its box kept where its row's flow holds it.
void LayoutCellHorizontally(TTableCell& Cell) {
  // What earlier passes recorded of its inside does not hold any more.
  if (TElement::TLayoutMemo* m = Cell.GetLayoutMemo()) m->HorzEpoch = m->Epoch = m->KeptPass = m->InsideEpoch = 0;
  Cell.UpdateSizeDependencies(true);
  Cell.ContentExtentWidth = Cell.ContentExtentHeight = 0;
  ++Cell.LayoutPasses;
  Cell.LayoutBlock(nullptr);
  Cell.UpdateSubtreeSealed();
  Cell.SetFlag(nfSpellChecked, false);
}

}  // namespace

bool TTableElement::ColumnMeasureHolds(int32_t Col) const {
  const TTableColumn& c = Columns->Items[size_t(Col)];
  float low = 0, high = 0;
  const auto visit = [&](const std::vector<TTableRow*>& Rows) {
    for (TTableRow* r : Rows) {
      if (!Displayed(r)) continue;
      TTableCell* cell = r->GetCellAtColumn(Col);
      if (!cell || cell->Column != Col || !Displayed(cell)) continue;
      // As the columns are measured (separated borders).
      const float p = cell->PaddingLeft + cell->PaddingRight, b = (cell->BorderLeft + cell->BorderRight) * 1.0f;
      low = std::max(low, cell->GetMinContentWidth() + p + b);
      high = std::max(high, cell->GetMaxContentWidth() + p + b);
    }
  };
  visit(HeaderRows);
  visit(BodyRows);
  return low == TTableColumn::Entry(c.SpanMin, 1) && high == TTableColumn::Entry(c.SpanMax, 1);
}

bool TTableElement::RelayoutCell(TTableCell& Cell) {
  auto* row = dynamic_cast<TTableRow*>(Cell.GetParentElement());
  TBaseElementStyle* s = Style.get();
  if (!row || row->ValidTable() != this || Cell.GetTable() != this || !s || !Displayed(row) || !Displayed(&Cell))
    return false;
  // A table whose rows follow from their cells alone: no spanning cells,
  // no caption, no collapsed borders (a cell's borders meet its
  // neighbours'), no height of its own to share over the rows, widths
  // from the content (not the first row's).
  if (!Columns || !GridBuilt || !GridError.empty() || (GridFlags & (gfHasColSpan | gfHasRowSpan | gfGridDirty)) ||
      CollapsedBorders || IsFixedLayout() || HasFlag(nfHeightDefinite) || s->Display != dsTable ||
      s->GetOverflowY() != TElementOverflow::eoVisible || LineBlocks.empty() || Columns->Count() != ColCount)
    return false;
  if (Caption && Displayed(Caption)) return false;
  if (Cell.Column >= ColCount || Cell.ColSpan != 1 || Cell.GetRowSpan() != 1 || row->RowIndex < 0 ||
      row->RowIndex >= RowCount || GetRow(row->RowIndex) != row)
    return false;
  // A table in a cell: the outer cell's measures would change with it.
  for (TElement* a = GetParentElement(); a; a = a->GetParentElement())
    if (TTableCell::From(a)) return false;
  for (int32_t i = 0, n = row->GetCount(); i < n; ++i) {
    TTableCell* c = TTableCell::From(row->GetChildElement(i));
    if (c && Displayed(c) && (!c->GetFlow() || c->LineBlocks.empty() || c->GetRowSpan() != 1)) return false;
  }

  // The horizontal pass of the row's cells (the others give what they
  // gave; their lines are broken again from a chain as a pass builds it).
  const float oldMin = Cell.GetMinContentWidth(), oldMax = Cell.GetMaxContentWidth();
  for (int32_t i = 0, n = row->GetCount(); i < n; ++i)
    if (TTableCell* c = TTableCell::From(row->GetChildElement(i)); c && Displayed(c)) LayoutCellHorizontally(*c);
  // The column widths stay where the column's measures do.
  if ((Cell.GetMinContentWidth() != oldMin || Cell.GetMaxContentWidth() != oldMax) && !ColumnMeasureHolds(Cell.Column))
    return false;

  // The vertical pass of the row, placed where it stood.
  const float top = row->BoxRect.Top, height = row->GetBoxHeight();
  THtLineBlock* rb = row->LineBlocks.empty() ? nullptr : row->LineBlocks.GetItem(0);
  const uint32_t placed = rb ? rb->Flags & lbPlaced : 0;
  row->ResetLayout();
  if (rb) rb->Flags |= placed;
  // The row's bounds grow from none with its cells, as after the
  // horizontal pass of a whole layout.
  if (TFlow* rf = row->GetFlow()) rf->Bounds = {};
  Columns->FreezeOffsets();
  row->LayoutVertical();
  const float h = row->GetBoxHeight();
  row->OffsetBoxRect(RowInset() - GridShiftX() - row->BoxRect.Left, top - row->BoxRect.Top);
  row->SetRowHeight(h);
  if (h == height) return true;

  // The rows after it move; the table takes its new height.
  float y = top;
  y += h + float(VSpacing);
  for (int32_t m = row->RowIndex + 1; m < RowCount; ++m) {
    TTableRow* r = GetRow(m);
    const float rh = r->GetBoxHeight();
    r->OffsetBoxRect(0, y - r->BoxRect.Top);
    r->BoxRect.Bottom = r->BoxRect.Top + rh;
    r->UpdateContentSize();
    y += rh + float(VSpacing);
  }
  for (TElement* g : RowGroups) UniteSectionBox(g);
  UniteSectionBox(THead);
  UniteSectionBox(TFoot);
  ContentHeight = y;
  BoxRect.Bottom = BoxRect.Top + ContentHeight + GetVertPadding() + GetVertMarginBorder();
  LineBlocks.GetItem(0)->Width = GetBoxWidth();
  LineBlocks.GetItem(0)->Height = GetBoxHeight();
  UpdateContentSize();
  FitBoundsToMarks();
  ContentExtentWidth = ContentWidth;
  ContentExtentHeight = ContentHeight;
  return true;
}

void HtRegisterCellRelayout() {
  HtSetCellRelayout([](TElement* E) -> TElement* {
    TTableCell* cell = TTableCell::From(E);
    TTableElement* table = cell ? cell->GetTable() : nullptr;
    return table && table->RelayoutCell(*cell) ? table : nullptr;
  });
}

}  // namespace ht
