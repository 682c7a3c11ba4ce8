// Rows under the mouse: a row answers for the whole height of the cells
// that span from it into the rows below, and its bottom edge cannot be
// dragged where such a cell covers it (the edge lies inside the cell).
#include <algorithm>
#include <cmath>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_mouse.h"
#include "tables/httables.h"

namespace ht {

namespace {

using enum TDisplayStyle;

// The distance from the bottom edge within which a press resizes a row.
constexpr float kEdgeReach = 5;

bool ResizesRowHeight(TBaseElementStyle* S) {
  const TElementResize r = S ? S->GetResize() : TElementResize::erNone;
  return r == TElementResize::erBoth || r == TElementResize::erVertical;
}

}  // namespace

float TTableRow::GetSpannedBottom() const {
  const float bottom = BoxRect.Bottom;
  TTableElement* t = ValidTable();
  const int32_t span = GetSpanCount();
  if (!t || span < 2 || RowIndex < 0 || RowIndex >= t->RowCount) return bottom;
  return std::max(bottom, BoxRect.Top + t->GetRowsHeight(RowIndex, span));
}

bool TTableRow::CanResizeAt(float X, float Y) {
  TTableElement* t = ValidTable();
  if (!t || !(t->GridFlags & gfHasRowSpan) || RowIndex < 0 || RowIndex >= t->RowCount) return true;
  if (std::fabs(GetRealTop() + BoxRect.Bottom - Y) >= kEdgeReach) return true;
  // The cell under X nearest above the edge: of this row, or spanning into
  // it from a row above. The edge is free unless that cell goes on below.
  for (int32_t r = RowIndex; r >= 0; --r) {
    TTableRow* row = t->GetRow(r);
    if (!row) continue;
    for (int32_t i = 0, n = row->GetCount(); i < n; ++i) {
      TTableCell* cell = TTableCell::From(row->GetChildElement(i));
      if (!cell || !cell->GetStyle() || cell->GetStyle()->Display == dsNone) continue;
      const float left = cell->GetRealLeft();
      if (X < left + cell->BoxRect.Left || X > left + cell->BoxRect.Right) continue;
      return r + cell->GetRowSpan() - 1 <= RowIndex;
    }
  }
  return true;
}

void TTableRow::HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) {
  const int16_t cursor = Document ? Document->Mouse.Cursor : HtCursor::crDefault;
  TElement::HitTest(X, Y, Shift, NoCursor, Layer);
  if (!Document || !ResizesRowHeight(GetStyle()) || !Document->Mouse.ResizeEnabled || CanResizeAt(X, Y)) return;
  // Over a cell that spans the edge: no handle, and no resize cursor.
  if (Document->ActiveElement == this) Document->ActiveElement = nullptr;
  if (Document->Mouse.Cursor == HtCursor::crVSplit) Document->Mouse.Cursor = cursor;
}

void TTableRow::BeginResize(bool Width, bool Height, float X, float Y) {
  if (CanResizeAt(X, Y)) TElement::BeginResize(Width, Height, X, Y);
}

bool TTableRow::IntersectsRect(bool ElementOnly, bool ChildrenOnly, float X, float Y, float OX, float OY) {
  if (HasFlag(nfResizingWidth) || HasFlag(nfResizingHeight)) return true;
  if (!Style || Style->Display == dsNone || !IsVisible() || !HasFlag(nfPainted) || HasFlag(nfDragging)) return false;
  if (!ChildrenOnly) {
    TRectF r;
    GetBorderBoxRect(r);
    r.Bottom = std::max(r.Bottom, r.Bottom - BoxRect.Bottom + GetSpannedBottom());
    const float x = X - OX, y = Y - OY;
    if (!(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)) return false;
    if (ElementOnly) return true;
  } else if (ElementOnly) {
    return false;
  }
  // Within the box only its cells count, not the spacing between them.
  TPointF p{X, Y};
  UntransformPoint(p);
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (c && !c->IsTextNode() && c->ContainsPoint(false, ChildrenOnly, p.X, p.Y)) return true;
  }
  return false;
}

bool TTableRow::IntersectsPaintRect(const TPaintContext& P) {
  const float bottom = GetSpannedBottom();
  if (bottom == BoxRect.Bottom) return TElement::IntersectsPaintRect(P);
  // The box as far down as its spanning cells reach, for the test only.
  const float kept = BoxRect.Bottom;
  BoxRect.Bottom = bottom;
  const bool result = TElement::IntersectsPaintRect(P);
  BoxRect.Bottom = kept;
  return result;
}

}  // namespace ht
