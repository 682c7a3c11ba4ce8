// The vertical layout of a table: every cell of a row is placed in its
// columns and laid out, the rows take their heights, cells spanning rows
// share their height over the rows they cover, a declared table height
// grows or shrinks the rows, and caption and rows are stacked.
#include <algorithm>
#include <cmath>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "tables/httables.h"

namespace ht {

namespace {

using enum TDisplayStyle;
using enum TElementOverflow;

TTableCell* AsCell(TElement* E) {
  return E && &E->ClassType() == &TTableCell::ClassInfo() && E->GetStyle() && E->GetStyle()->Display != dsNone
             ? static_cast<TTableCell*>(E)
             : nullptr;
}

}  // namespace

// Row heights (box height + vertical spacing) with sums over ranges and
// growth of single rows, both in log n.
class TRowSums {
 public:
  explicit TRowSums(size_t N) : Tree(N + 1, 0) {}
  void Add(size_t I, float By) {
    for (size_t k = I + 1; k < Tree.size(); k += k & (~k + 1)) Tree[k] += By;
  }
  // Sum over rows 0 .. I - 1.
  float Prefix(size_t I) const {
    float s = 0;
    for (size_t k = I; k > 0; k -= k & (~k + 1)) s += Tree[k];
    return s;
  }

 private:
  std::vector<float> Tree;
};

// ---- Rows -------------------------------------------------------------------------

float TTableRow::GetSpanHeight(int32_t N) const {
  return N >= 2 && size_t(N - 2) < SpanHeights.size() ? SpanHeights[size_t(N - 2)] : 0;
}

void TTableRow::SetSpanHeight(int32_t N, float H) {
  if (N < 2) return;
  if (SpanHeights.size() < size_t(N - 1)) SpanHeights.resize(size_t(N - 1), 0);
  SpanHeights[size_t(N - 2)] = H;
}

float TTableRow::GetRequiredHeight() const {
  float h = RowMinHeight;
  for (float v : SpanHeights) h = std::max(h, v);
  return h;
}

bool TTableRow::LayoutVertical() {
  if (!Table || !Table->Columns) return TElement::LayoutVertical();
  SetFlag(nfLinePlaced, false);
  SpanHeights.clear();
  TBaseElementStyle* s = Style.get();
  if (!s) return true;
  if (s->Display == dsNone) {
    ContentHeight = 0;
    return true;
  }
  TTableElement& t = *Table;
  TTableColumns& cols = *t.Columns;
  TMeasure h;
  s->GetHeightMeasure(h);
  const bool percent = !h.IsAuto() && h.Unit == TMeasureUnit::muPercent;
  const float declared = h.IsAuto() || (percent && !t.HasFlag(nfHeightDefinite)) ? 0 : std::max(0.0f, h.ToPixels());
  RowMinHeight = declared;
  RowTopBorder = RowBottomBorder = 0;
  RowHeightFlexible = h.IsAuto() || percent;
  RowHeightFixed = !h.IsAuto() && !(percent && !t.HasFlag(nfHeightDefinite));
  const float half = t.CollapsedBorders ? 0.5f : 1.0f;
  // The row reaches from its first cell to its last: the spacing around
  // the cells lies outside it.
  const float inset = t.RowInset();
  SetFlag(nfWidthDefinite, true);
  ContentWidth = std::max(0.0f, t.ContentWidth - 2 * inset);
  bool result = false, any = false;
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TTableCell* cell = AsCell(GetChildElement(i));
    if (!cell) continue;
    any = true;
    // Collapsed borders: the cell's box runs between the grid lines and
    // holds half of each border (its border fields are those halves).
    const TRectF declared = cell->WholeBorders(t.CollapsedBorders);
    const float bl = declared.Left * half, br = declared.Right * half;
    const int32_t span = std::max<int32_t>(1, std::min<int32_t>(cell->ColSpan, t.ColCount - cell->Column));
    const float left = cols.ColumnOffset(cell->Column, span) - inset;
    const float right = left + cols.SpanWidth(cell->Column, span);
    const float top = 0;
    RowTopBorder = std::max(RowTopBorder, declared.Top);
    // The cell lays its content out with its whole borders (as the style
    // gives them to its layout); they are halved again after it.
    cell->BorderLeft = declared.Left;
    cell->BorderTop = declared.Top;
    cell->BorderRight = declared.Right;
    cell->BorderBottom = declared.Bottom;
    cell->SetFlag(nfWidthDefinite, true);
    // While it lays out, its box holds the whole borders around the content.
    const float outL = declared.Left - bl, outR = declared.Right - br;
    cell->BoxRect = {left - outL, top, right + outR, top + cell->GetVertPadding() + cell->BorderTop + cell->BorderBottom};
    cell->ContentWidth = std::max(0.0f, right - left - cell->GetHorzPadding() - bl - br);
    cell->ContentHeight = 0;
    if (!cell->LineBlocks.empty()) {
      THtLineBlock* b = cell->LineBlocks.GetItem(0);
      b->X = left - outL;
      b->Y = top;
    }
    if (cell->LayoutVertical()) result = true;
    // The cell's layout took its border widths from the style again.
    if (t.CollapsedBorders) cell->FitBordersToGrid();
    cell->BoxRect.Bottom -= declared.Top + declared.Bottom - cell->BorderTop - cell->BorderBottom;
    // The line box of the cell keeps its place in the row.
    cell->BoxRect.Left = left;
    cell->BoxRect.Right = right;
    cell->UpdateContentSize();
    const float need = cell->GetVertPadding() + cell->ContentHeight + (declared.Top + declared.Bottom) * half;
    const int32_t rows = cell->GetRowSpan();
    if (rows > 1) {
      SetSpanHeight(rows, std::max(GetSpanHeight(rows), need));
    } else {
      RowMinHeight = std::max(RowMinHeight, need);
      RowBottomBorder = std::max(RowBottomBorder, declared.Bottom);
      if (cell->HasFlag(nfHeightDefinite)) {
        RowHeightFixed = true;
        RowHeightFlexible = !cell->HasFlag(nfHeightFromContent);
      }
    }
  }
  float height = h.IsAuto() ? RowMinHeight : std::max(RowMinHeight, declared);
  height = std::max(GetMinHeight(), std::min(height, std::max(RowMinHeight, GetMaxHeight())));
  height = std::max(height, float(GetResizeHeight()));
  ContentHeight = height;
  BoxRect = {inset - t.GridShiftX(), 0, inset - t.GridShiftX() + ContentWidth + GetHorzPadding() + GetHorzMarginBorder(),
             height + GetVertPadding() + GetVertMarginBorder()};
  UpdateContentSize();
  return !any || result;
}

void TTableRow::SetRowHeight(float H) {
  BoxRect.Bottom = BoxRect.Top + H;
  UpdateContentSize();
  if (!Table) return;
  TTableElement& t = *Table;
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TTableCell* cell = AsCell(GetChildElement(i));
    if (!cell) continue;
    const int32_t rows = cell->GetRowSpan();
    // Collapsed borders too: the cell reaches from its row's top grid line
    // to the bottom one of its last row.
    cell->BoxRect.Bottom = t.GetRowsHeight(RowIndex, rows);
    cell->BoxRect.Top = 0;
    cell->AlignContentVertically();
    if (Flow) {
      Flow->IncludeRect(cell->BoxRect);
      if (TFlow* cf = cell->GetFlow()) cf->IncludeRect({0, 0, cell->GetBoxWidth(), cell->GetBoxHeight()});
    }
  }
}

// ---- The table ----------------------------------------------------------------------

float TTableElement::GetRowsHeight(int32_t From, int32_t Count) const {
  const int32_t last = std::min(From + Count, RowCount);
  if (From >= last) return 0;
  if (RowBottoms.size() == size_t(RowCount) + 1)
    return RowBottoms[size_t(last)] - RowBottoms[size_t(From)] - float(VSpacing);
  float sum = 0;
  for (int32_t i = From; i < last; ++i) sum += GetRow(i)->GetBoxHeight() + float(VSpacing);
  return sum - float(VSpacing);
}

void TTableElement::DistributeRowSpanHeight(int32_t RowIndex) {
  TTableRow* row = GetRow(RowIndex);
  if (row->GetSpanCount() < 2 || row->GetRequiredHeight() <= row->GetBoxHeight()) return;
  for (size_t k = 0; k < row->SpanHeights.size(); ++k) {
    const float want = row->SpanHeights[k];
    if (want == 0) continue;
    const int32_t last = std::min(RowIndex + int32_t(k) + 1, RowCount - 1);
    float sum;
    if (RowSums)
      sum = RowSums->Prefix(size_t(last) + 1) - RowSums->Prefix(size_t(RowIndex));
    else
      sum = GetRowsHeight(RowIndex, last - RowIndex + 1) + float(VSpacing);
    // The cell covers the spacing between its rows, not the one below.
    float extra = want - (sum - float(VSpacing));
    if (extra <= 0) continue;
    // Whole pixels: the rows down to each one together take the rounded
    // part of the extra height that is theirs, so no pixel is lost to
    // rounding, and the last row closes on the whole extra rounded up so
    // that the cell fits.
    const int32_t count = last - RowIndex + 1;
    const double whole = std::ceil(double(extra) - 0.01);
    double given = 0;
    for (int32_t j = RowIndex; j <= last; ++j) {
      const double exact = double(extra) * double(j - RowIndex + 1) / double(count);
      const double upto = j == last ? whole : std::min(whole, double(RoundEven(exact)));
      const float by = float(upto - given);
      given = upto;
      if (by <= 0) continue;
      TTableRow* r = GetRow(j);
      r->BoxRect.Bottom += by;
      r->ContentHeight += by;
      if (RowSums) RowSums->Add(size_t(j), by);
    }
  }
}

void TTableElement::GrowRows(int32_t From, int32_t To, float Extra) {
  int32_t free = 0;
  for (int32_t i = From; i <= To; ++i) free += GetRow(i)->RowHeightFixed ? 0 : 1;
  const auto grow = [&](TTableRow* R, float By) {
    R->BoxRect.Bottom += By;
    R->ContentHeight += By;
  };
  if (free == 0) {
    const float share = Extra / float(To - From + 1);
    float remaining = Extra;
    for (int32_t i = From; i <= To; ++i) {
      grow(GetRow(i), std::min(share, remaining));
      remaining -= share;
    }
    return;
  }
  float remaining = Extra;
  for (int32_t i = From; i <= To && remaining > 0; ++i) {
    TTableRow* r = GetRow(i);
    if (r->RowHeightFixed) continue;
    const float by = std::min(remaining, Extra / float(free));
    grow(r, by);
    remaining -= by;
  }
}

void TTableElement::ShrinkRows(int32_t From, int32_t To, float Excess) {
  float s = 0;
  for (int32_t i = From; i <= To; ++i)
    if (TTableRow* r = GetRow(i); r->RowHeightFixed && r->RowHeightFlexible) s += r->GetBoxHeight();
  if (s == 0) return;
  Excess = std::min(Excess, s);
  const float keep = (s - Excess) / std::max(s, 1.0f);
  for (int32_t i = From; i <= To; ++i)
    if (TTableRow* r = GetRow(i); r->RowHeightFixed && r->RowHeightFlexible) {
      const float h = r->GetBoxHeight() * keep;
      r->ContentHeight -= r->GetBoxHeight() - h;
      r->BoxRect.Bottom = r->BoxRect.Top + h;
    }
}

void TTableElement::UniteSectionBox(TElement* Group) {
  if (!Group) return;
  TElement* first = nullptr;
  TElement* last = nullptr;
  for (int32_t i = 0, n = Group->GetCount(); i < n; ++i)
    if (TElement* r = Group->GetChildElement(i); r && r->Tag == u"tr" && r->GetStyle() &&
                                                 r->GetStyle()->Display != dsNone) {
      if (!first) first = r;
      last = r;
    }
  TRectF box{};
  if (first) {
    box = {first->BoxRect.Left, first->BoxRect.Top, first->BoxRect.Right, last->BoxRect.Bottom};
  } else {
    // Without rows: an empty box where the next row would start.
    const float x = RowInset(), y = CollapsedBorders ? 0 : float(VSpacing);
    box = {x, y, x, y};
  }
  if (TFlow* f = Group->GetFlow()) f->Bounds = box;
  // The group's border box is its rows' box; its rows keep their places in
  // the table's content box (TTableSection maps them as they are).
  Group->BoxRect = {box.Left - Group->MarginLeft, box.Top - Group->MarginTop, box.Right + Group->MarginRight,
                    box.Bottom + Group->MarginBottom};
  Group->ContentWidth = std::max(0.0f, box.Right - box.Left - Group->GetHorzPadding() - Group->BorderLeft -
                                          Group->BorderRight);
  Group->ContentHeight = std::max(0.0f, box.Bottom - box.Top - Group->GetVertPadding() - Group->BorderTop -
                                            Group->BorderBottom);
}

void TTableElement::ResetLayout() {
  TElement::ResetLayout();
  PageFirstBodyRow = 0;
  PrevPageLastBodyRow = -1;
  PageFirstHeaderRow = 0;
  PrevPageLastHeaderRow = -1;
  PageLastHeaderRow = 0;
  HeaderPending = true;
}

bool TTableElement::LayoutVertical() {
  SetFlag(nfLinePlaced, false);
  PageFirstBodyRow = std::max(0, PageFirstBodyRow);
  TBaseElementStyle* s = Style.get();
  if (!s || s->Display == dsNone) return true;
  // The grid lost a row since the horizontal pass: built again.
  if (!GridBuilt || !Columns) FinishLayout(GetMaxWidth(), GetMinWidth());
  UpdateSizeDependencies(false);
  const float horz = GetHorzPadding() + GetHorzMarginBorder();
  const float vert = GetVertPadding() + GetVertMarginBorder();
  // An absolutely positioned table starts from its place in the flow,
  // which its offsets then replace (or keep where none is given).
  if ((s->Position == TElementPosition::epAbsolute || s->Position == TElementPosition::epFixed) &&
      !LineBlocks.empty()) {
    const THtLineBlock* b = LineBlocks.GetItem(0);
    OffsetBoxRect(b->X - BoxRect.Left, b->Y - BoxRect.Top);
  }
  ResolveWidth(GetMaxWidth(), GetMinWidth(), horz);
  DistributeWidth();
  BoxRect.Right = BoxRect.Left + ContentWidth + horz;
  BoxRect.Bottom = BoxRect.Top + ContentHeight + vert;

  float y = 0;
  if (Caption && Caption->GetStyle() && Caption->GetStyle()->Display != dsNone) {
    if (!Caption->LineBlocks.empty()) {
      Caption->LineBlocks.GetItem(0)->X = 0;
      Caption->LineBlocks.GetItem(0)->Y = 0;
    }
    // The caption stands outside the table's border box, as wide as it:
    // it lays out against that width, and its box goes to the border
    // box's corner (the rows still start below it).
    Caption->OffsetBoxRect(-Caption->BoxRect.Left, -Caption->BoxRect.Top);
    const float contentWidth = ContentWidth;
    ContentWidth += PaddingLeft + PaddingRight + BorderLeft + BorderRight;
    try {
      Caption->LayoutVertical();
    } catch (...) {
      ContentWidth = contentWidth;
      throw;
    }
    ContentWidth = contentWidth;
    Caption->OffsetBoxRect(-Caption->BoxRect.Left - BorderLeft - PaddingLeft,
                           -Caption->BoxRect.Top - BorderTop - PaddingTop);
    y = Caption->GetBoxHeight();
  }
  PageLastBodyRow = RowCount - 1;
  RowBottoms.clear();
  if (Columns) Columns->FreezeOffsets();
  for (TTableRow* r : HeaderRows) r->LayoutVertical();
  for (TTableRow* r : BodyRows) r->LayoutVertical();
  if (GridFlags & gfHasRowSpan) {
    TRowSums sums{size_t(RowCount)};
    for (int32_t i = 0; i < RowCount; ++i) sums.Add(size_t(i), GetRow(i)->GetBoxHeight() + float(VSpacing));
    RowSums = &sums;
    for (int32_t i = 0; i < RowCount; ++i) DistributeRowSpanHeight(i);
    RowSums = nullptr;
  }

  TMeasure hm;
  s->GetHeightMeasure(hm);
  if (HasFlag(nfHeightDefinite) && s->GetOverflowY() == eoVisible && RowCount > 0 && !hm.IsAuto()) {
    float rows = GetRowsHeight(0, PageLastBodyRow + 1);
    if (!CollapsedBorders) rows += 2 * float(VSpacing);
    const float caption = y;
    ResolveHeight();
    const float want = ContentHeight - caption;
    if (want > rows)
      GrowRows(0, PageLastBodyRow, want - rows);
    else
      ShrinkRows(0, PageLastBodyRow, rows - want);
  }

  // Stacking, with the row bottoms kept for the spanning cells.
  y += CollapsedBorders ? -GridShiftY() : float(VSpacing);
  RowBottoms.assign(size_t(RowCount) + 1, 0);
  {
    float acc = 0;
    for (int32_t m = 0; m < RowCount; ++m) {
      acc += GetRow(m)->GetBoxHeight() + float(VSpacing);
      RowBottoms[size_t(m) + 1] = acc;
    }
  }
  for (int32_t m = 0; m < RowCount; ++m) {
    TTableRow* r = GetRow(m);
    const float h = r->GetBoxHeight();
    r->OffsetBoxRect(RowInset() - GridShiftX() - r->BoxRect.Left, y - r->BoxRect.Top);
    r->SetRowHeight(h);
    y += h + float(VSpacing);
  }
  RowBottoms.clear();
  for (TElement* g : RowGroups) UniteSectionBox(g);
  UniteSectionBox(THead);
  UniteSectionBox(TFoot);

  // Collapsed borders: the last grid line runs through the middle of the
  // table's bottom border.
  ContentHeight = CollapsedBorders && HasTableBorders() ? std::max(0.0f, y - BorderBottom / 2) : y;
  TMeasure h;
  s->GetHeightMeasure(h);
  if (s->GetOverflowY() != eoVisible && !h.IsAuto() && s->Display == dsBlock) {
    const float declared = ContentHeight;
    ResolveHeight();
    ContentHeight = std::min(ContentHeight, declared);
  }
  BoxRect.Bottom = BoxRect.Top + ContentHeight + vert;
  if (!LineBlocks.empty()) {
    LineBlocks.GetItem(0)->Width = GetBoxWidth();
    LineBlocks.GetItem(0)->Height = GetBoxHeight();
  }
  UpdateContentSize();
  if (CollapsedBorders && HasTableBorders()) BoxRect.Right -= (BorderLeft + BorderRight) / 2;
  PageLastBodyRow -= HeaderCount();
  FitBoundsToMarks();
  ContentExtentWidth = ContentWidth;
  ContentExtentHeight = ContentHeight;
  return true;
}

// The editor's insert marks lie just outside the table: its bounds reach
// them, so that the pointer over a mark still finds the table.
void TTableElement::FitBoundsToMarks() {
  if (TFlow* f = Flow.get()) {
    auto* doc = dynamic_cast<THtDocument*>(Document);
    const float reach = doc && HtShowsTableMarks(*doc) ? 10 : 0;
    f->Bounds = {-reach, -reach, GetBoxWidth() + reach, GetBoxHeight() + reach};
  }
}

bool HtShowsTableMarks(const THtDocument& D) { return D.Editing && D.TableMarkOptions; }

void HtFitTableBoundsToMarks(THtDocument& D) {
  for (TElement* e = D.NextElement(); e; e = e->NextElement())
    if (auto* t = dynamic_cast<TTableElement*>(e); t && !t->LineBlocks.empty()) t->FitBoundsToMarks();
}

}  // namespace ht
