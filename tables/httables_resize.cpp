// Column resizing: while a cell's right edge is dragged its column takes
// the new width (and tables sharing the table's id follow); when the drag
// ends, or the whole table was resized, the column widths are stored in
// col elements, as whole pixels or as percentages with one decimal.
#include <algorithm>
#include <cmath>
#include <string>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_flow.h"
#include "tables/httables_edit.h"

namespace ht {

using namespace tableedit;

namespace {

// A width can sit in the inline style or in the width attribute, so both are taken away. The style
// is invalidated here only when the attribute was present.
void RemoveTableWidth(TTableElement& T) {
  T.RemoveInlineStyle("width", true);
  if (T.Attributes && T.HasAttribute(u"width")) {
    T.Attributes->Remove(u"width");
    T.InvalidateStyle(false);
  }
}

// Stores a column's current width in its col element, if it has one: a percent column as its share
// of SumWidths, others as whole pixels. Widths of 50 and 100 make the first 50 * 100 / 150 =
// 33.33, written as 33.3%. For pixels the attribute takes the bare number, while the style needs
// the unit.
void WriteColWidth(TTableColumns& Cols, int32_t I) {
  TTableColumn& c = Cols.Items[size_t(I)];
  if (!c.ColElement) return;
  std::string value;
  if (c.IsPercent && !c.AutoWidth) {
    const float sum = Cols.SumWidths();
    value = TTableColumns::FormatPercent(sum > 0 ? Cols.GetWidth(I) * 100 / sum : 0) + "%";
    c.ColElement->SetAttributeValue(u"width", Utf8ToWide(value));
    c.ColElement->SetPresentationalStyle("width", value);
  } else {
    value = std::to_string(RoundEven(double(Cols.GetWidth(I))));
    c.ColElement->SetAttributeValue(u"width", Utf8ToWide(value));
    c.ColElement->SetPresentationalStyle("width", value + "px");
  }
  // The col element now states a width, so the column no longer counts as automatic.
  c.AutoWidth = false;
}

}  // namespace

// Rounds to one decimal and drops it when it is zero; negative input counts as 0. For 12.96 the
// tenths round to 10 and carry, giving 13; for 12.04 they round to 0, giving 12.
std::string TTableColumns::FormatPercent(float X) {
  const double x = std::max(0.0, double(X));
  const int64_t whole = Trunc(x);
  const int64_t d = RoundEven((x - double(whole)) * 10);
  if (d >= 10) return std::to_string(whole + 1);
  if (d <= 0) return std::to_string(whole);
  return std::to_string(whole) + "." + std::to_string(d);
}

void TTableColumns::UpdateColElements() {
  for (int32_t i = 0; i < Count(); ++i) WriteColWidth(*this, i);
}

void TTableColumns::RewriteColElements() {
  TTableElement& t = *Table;
  // The list holds plain pointers to the elements removed below, so it is emptied first.
  t.ColElements.clear();
  t.ColElementCount = 0;
  // Backwards, so that a removal does not shift the children still to be visited.
  for (int32_t i = t.GetCount() - 1; i >= 0; --i)
    if (TElement* c = t.GetChildElement(i); c && (c->Tag == u"col" || c->Tag == u"colgroup")) t.RemoveChild(c);
  t.ClearCellWidths();
  if (TFlow* f = t.GetFlow()) f->Reset();
  // The col elements go before the rows (after a caption), where they are
  // valid markup.
  THtNode* ref = nullptr;
  for (int32_t k = 0, n = t.GetCount(); k < n; ++k) {
    TElement* c = t.GetChildElement(k);
    if (c && (c->Tag == u"caption" || c->IsTextNode()))
      ref = c;
    else
      break;
  }
  for (int32_t i = 0; i < Count(); ++i) {
    TElement* col = PutAfter(t, ref, NewElement(t, u"col"));
    ref = col;
    Items[size_t(i)].ColElement = col;
    t.ColElements.push_back(col);
    WriteColWidth(*this, i);
  }
  Classify();
  t.ColElementCount = Count();
  if (t.Document) t.Document->Invalidate(TInvalidateKind::ikLayout);
}

void TTableColumns::ResizeColumn(int32_t Col, float W) {
  if (Col < 0 || Col >= Count()) return;
  TTableColumn& c = Items[size_t(Col)];
  // The content width plus what the column gains, taken before SetPx changes the column. A
  // narrowed column does not reduce it.
  const float avail = Table->ContentWidth + std::max(0.0f, W - GetWidth(Col));
  const float old = Px(Col);
  W = std::max(W, c.MinWidth);
  if (std::fabs(old - W) < 1) return;
  SetPx(Col, W);
  c.IsPercent = false;
  c.AutoWidth = false;
  TMeasure tw;
  if (TBaseElementStyle* s = Table->GetStyle()) s->GetWidthMeasure(tw);
  // In a table with a width of its own the next column makes up the difference, down to its
  // minimum: when this one goes from 100 to 130, a next column of 80 drops to 50, or to 60 if that
  // is its minimum.
  if (!tw.IsAuto() && Col + 1 < Count()) {
    TTableColumn& next = Items[size_t(Col + 1)];
    SetPx(Col + 1, std::max(next.MinWidth, Px(Col + 1) + old - W));
    next.AutoWidth = false;
  }
  // The widths are computed before they are written, because WriteColWidth reads them back through
  // GetWidth.
  Classify();
  Table->ComputeColumnWidths(avail);
  UpdateColElements();
}

// ---- Cells --------------------------------------------------------------------------

void TTableCell::ApplyColumnResize(int32_t W) {
  TTableElement* t = GetTable();
  if (!t || !t->Columns || Column >= t->Columns->Count()) return;
  TTableColumns& cols = *t->Columns;
  if (!cols.Items[Column].ColElement) cols.RewriteColElements();
  if (Column == t->ColCount - 1) {
    // The last column: every column is frozen to whole pixels and the
    // table's own width goes, so that the table follows its columns.
    for (int32_t i = 0; i < cols.Count(); ++i) {
      cols.Items[size_t(i)].IsPercent = false;
      cols.SetPx(i, float(RoundEven(double(cols.Px(i)))));
    }
    cols.UpdateColElements();
    RemoveTableWidth(*t);
  }
  // Only the last column under a spanning cell changes. With W 200, paddings of 5 and 5 and a
  // first column of 80, the second gets 10 + 200 - 80 = 130.
  const int32_t last = std::min<int32_t>(Column + ColSpan - 1, cols.Count() - 1);
  float before = 0;
  for (int32_t i = Column; i < last; ++i) before += cols.GetWidth(i);
  cols.ResizeColumn(last, PaddingLeft + PaddingRight + float(W) - before);
}

void TTableCell::SetResizeWidth(int32_t W) {
  ApplyColumnResize(W);
  TTableElement* t = GetTable();
  // Without a table doc is null too, so the test below returns before it reads the id through t.
  auto* doc = t ? dynamic_cast<THtDocument*>(t->Document) : nullptr;
  if (!doc || t->GetId().empty() || ColSpan != 1) return;
  // Tables sharing the id keep equal column widths.
  std::vector<TElement*> same;
  doc->GetElementsById(nullptr, t->GetId(), same);
  for (TElement* e : same) {
    auto* other = dynamic_cast<TTableElement*>(e);
    if (!other || other == t) continue;
    TTableCell* c = other->HeaderCount() > 0 ? other->GetHeaderCell(Column) : other->GetBodyCell(Column);
    // Calling SetResizeWidth here instead would look up the tables of this id again and recurse
    // without end.
    if (c) c->ApplyColumnResize(W);
  }
}

void TTableCell::CommitResize() {
  if (TTableElement* t = GetTable(); t && Column == t->ColCount - 1) RemoveTableWidth(*t);
  NotifyParent(this, 1, 0);
  EndResize();
}

void TTableElement::CommitResize() {
  // Read before the base class commits, so that nothing done there can change it.
  const int32_t resizeWidth = GetResizeWidth();
  TElement::CommitResize();
  if (!Columns || Columns->Count() == 0) return;
  TTableColumns& cols = *Columns;
  cols.RewriteColElements();
  if (cols.AutoCount == 0 && cols.PercentCount == 0 && resizeWidth > 0) {
    const int32_t last = cols.Count() - 1;
    // With pixel columns only, the last one absorbs the difference: dragged to 500 with a sum of
    // 460, a last column of 100 becomes 140. It does not go below its minimum.
    const float d = float(resizeWidth) - cols.SumWidths();
    cols.ResizeColumn(last, std::max(cols.Items[size_t(last)].MinWidth, cols.GetWidth(last) + d));
  }
  RemoveInlineStyle("width", false);
  RemoveInlineStyle("resize", false);
}

}  // namespace ht
