// The insert marks an editor shows at a table's row and column boundaries
// (RowMark, ColMark): a filled circle in the highlight colour with a white
// plus sign, and a line along the boundary across the table.
#include <cmath>

#include "base/htutils_colors.h"
#include "canvas/htcanvas_contract.h"
#include "document/htmldraw_document.h"
#include "render/htmldraw_mouse.h"
#include "tables/httables.h"

namespace ht {

namespace {

// The circle is centred on the line's starting point (X, Y). The line goes first, so the circle
// covers its end, and the plus last, reaching 5 to each side within the circle's radius of 8.
// Antialiasing is off for the straight strokes and is left on at return.
void DrawMark(THtCanvas& Canvas, uint32_t Colour, float X, float Y, float X2, float Y2) {
  Canvas.SetAntialias(false);
  THtPen& line = Canvas.GetPen(Colour, 3.0f);
  line.SetWidth(3.0f);
  line.SetDashStyle(THtDashStyle::kDashSolid);
  Canvas.DrawLine(line, X, Y, X2, Y2);
  Canvas.SetAntialias(true);
  Canvas.FillEllipse(Canvas.GetSolidBrush(Colour), X - 8, Y - 8, 16, 16);
  Canvas.SetAntialias(false);
  THtPen& plus = Canvas.GetPen(0xFFFFFFFF, 3.0f);
  plus.SetWidth(3.0f);
  Canvas.DrawLine(plus, X - 5, Y, X + 5, Y);
  Canvas.DrawLine(plus, X, Y - 5, X, Y + 5);
  Canvas.SetAntialias(true);
}

}  // namespace

void TTableElement::PaintInsertMarks(const TPaintContext& Rows) {
  THtCanvas* canvas = Rows.Canvas;
  if (!canvas || (RowMark < 0 && ColMark < 0)) return;
  uint32_t colour = Document ? Document->Mouse.HighlightColor : 0;
  // A highlight colour with zero alpha counts as unset: the system colour stands in, forced
  // opaque.
  if ((colour >> 24) == 0) colour = LookupSystemColorName("highlight") | 0xFF000000;
  TRectF border;
  GetBorderBoxRect(border);
  const float width = border.Right - border.Left, height = border.Bottom - border.Top;
  // RowMark numbers boundaries, not rows: 0 is the top of the first row, k the bottom of row k -
  // 1, so three rows have marks 0 to 3.
  if (RowMark >= 0 && ColMark < 0 && RowCount > 0 && RowMark <= RowCount) {
    TTableRow* row = GetRow(RowMark == 0 ? 0 : RowMark - 1);
    if (!row) return;
    const float x = Rows.OffsetX + row->BoxRect.Left;
    const float y = Rows.OffsetY + (RowMark == 0 ? row->BoxRect.Top : row->BoxRect.Bottom);
    DrawMark(*canvas, colour, x, y, x + width, y);
  } else if (ColMark >= 0 && ColMark <= ColCount && Columns) {
    // The same position as FindInsertMarks tests, so the mark appears where the pointer found it;
    // the two must change together.
    const float x = Rows.OffsetX + Columns->ColumnOffset(ColMark, 1) - (ColMark == ColCount ? float(HSpacing) : 0);
    const float y = Rows.OffsetY - 8;
    DrawMark(*canvas, colour, x, y, x, y + 8 + height);
  }
}

// ---- Where the pointer shows a mark --------------------------------------------

bool TTableElement::FindInsertMarks(float X, float Y, float OriginX, float OriginY, uint8_t Options) {
  // The old marks are kept to report a change, so that the caller repaints only when a mark
  // appears, moves or goes.
  const int32_t oldRow = RowMark, oldCol = ColMark;
  RowMark = ColMark = -1;
  TTableRow* first = RowCount > 0 ? GetRow(0) : nullptr;
  if (first) {
    // Rows start at the table's content origin; their boxes say where.
    const float left = OriginX + first->BoxRect.Left, top = OriginY + first->BoxRect.Top;
    if ((Options & 2) && X >= left - 20 && X <= left + 8) {
      // This band overlaps the column band between top - 2 and top; there the row mark wins, as
      // columns are tried only while RowMark is negative.
      if (Y >= top - 2 && Y <= top + 10) {
        RowMark = 0;
      } else {
        // The first boundary within reach wins, not the nearest: with row bottoms at 30 and 45, a
        // pointer at 38 gives mark 1.
        for (int32_t i = 1; i <= RowCount; ++i)
          if (std::fabs(Y - (OriginY + GetRow(i - 1)->BoxRect.Bottom)) <= 10) {
            RowMark = i;
            break;
          }
      }
    }
    if ((Options & 1) && RowMark < 0 && Columns && Y >= top - 10 && Y <= top) {
      for (int32_t i = 0; i <= ColCount; ++i) {
        const float x = OriginX + Columns->ColumnOffset(i, 1) - (i == ColCount && i > 0 ? float(HSpacing) : 0);
        if (std::fabs(X - x) <= 8) {
          ColMark = i;
          break;
        }
      }
    }
  }
  return RowMark != oldRow || ColMark != oldCol;
}

void TTableElement::HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) {
  TElement::HitTest(X, Y, Shift, NoCursor, Layer);
  auto* doc = dynamic_cast<THtDocument*>(Document);
  TBaseElementStyle* s = GetStyle();
  if (!doc || !s || !doc->Editing || !GridBuilt || !Columns || s->ZIndex != Layer.Layer) return;
  // With a mouse button held the marks stay as they were, so a press keeps the mark it started on.
  if (!(Shift & (HtShift::ssLeft | HtShift::ssRight | HtShift::ssMiddle))) {
    // The offsets are built as for painting the rows, since the row boxes are relative to that
    // origin.
    TPaintContext rows = Layer;
    GetPaintOrigin(rows);
    rows = RowContext(rows);
    if (FindInsertMarks(X, Y, rows.OffsetX, rows.OffsetY, doc->TableMarkOptions)) doc->NeedRepaint = true;
  }
  if (RowMark < 0 && ColMark < 0) return;
  // The click belongs to the table: the editor inserts at the mark.
  doc->MarkedTable = this;
  doc->Mouse.Event.Target = this;
}

void TTableElement::DoMouseLeave() {
  TElement::DoMouseLeave();
  if (RowMark < 0 && ColMark < 0) return;
  RowMark = ColMark = -1;
  if (auto* doc = dynamic_cast<THtDocument*>(Document)) {
    // Another table may have claimed the document's mark by now, so only this table's own claim is
    // dropped.
    if (doc->MarkedTable == this) doc->MarkedTable = nullptr;
    doc->NeedRepaint = true;
  }
}

}  // namespace ht
