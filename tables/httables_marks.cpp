// The insert marks an editor shows at a table's row and column boundaries
// (RowMark, ColMark): a filled circle in the highlight colour with a white
// plus sign, and a line along the boundary across the table.
#include "base/htutils_colors.h"
#include "canvas/htcanvas_contract.h"
#include "tables/httables.h"

namespace ht {

namespace {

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
  if ((colour >> 24) == 0) colour = LookupSystemColorName("highlight") | 0xFF000000;
  TRectF border;
  GetBorderBoxRect(border);
  const float width = border.Right - border.Left, height = border.Bottom - border.Top;
  if (RowMark >= 0 && ColMark < 0 && RowCount > 0 && RowMark <= RowCount) {
    TTableRow* row = GetRow(RowMark == 0 ? 0 : RowMark - 1);
    if (!row) return;
    const float x = Rows.OffsetX + row->BoxRect.Left;
    const float y = Rows.OffsetY + (RowMark == 0 ? row->BoxRect.Top : row->BoxRect.Bottom);
    DrawMark(*canvas, colour, x, y, x + width, y);
  } else if (ColMark >= 0 && ColMark <= ColCount && Columns) {
    const float x = Rows.OffsetX + Columns->ColumnOffset(ColMark, 1) - (ColMark == ColCount ? float(HSpacing) : 0);
    const float y = Rows.OffsetY - 8;
    DrawMark(*canvas, colour, x, y, x, y + 8 + height);
  }
}

}  // namespace ht
