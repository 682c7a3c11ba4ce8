// The tables' side of cell selections: the table query the document
// selection asks about cells, rows and grids, and the highlight of a
// selected cell.
#include "base/htutils_colors.h"
#include "canvas/htcanvas_contract.h"
#include "render/htmldraw_docbase.h"
#include "render/htmldraw_selection.h"
#include "render/htmldraw_tablequery.h"
#include "tables/httables.h"

namespace ht {

namespace {

// Lets the document selection ask about tables through the TTableQuery interface alone. It keeps
// no state: each call finds the element's real type by dynamic_cast, and an element of another
// type gives false, null or a size of zero.
class TTablesQuery final : public TTableQuery {
 public:
  bool IsCell(const TElement* E) const override { return dynamic_cast<const TTableCell*>(E) != nullptr; }

  bool IsTable(const TElement* E) const override { return dynamic_cast<const TTableElement*>(E) != nullptr; }

  bool GetCellInfo(const TElement* E, TTableCellInfo& Info) const override {
    auto* c = dynamic_cast<const TTableCell*>(E);
    if (!c) return false;
    // Written before the test, so after a false result Info.Table may have been set to null while
    // the other fields are as the caller left them.
    Info.Table = c->GetTable();
    if (!Info.Table) return false;
    Info.Row = c->GetRowIndex();
    Info.Column = c->Column;
    Info.ColSpan = c->ColSpan;
    Info.RowSpan = c->GetRowSpan();
    return true;
  }

  bool GetRowInfo(const TElement* E, TElement*& Table, int32_t& RowIndex) const override {
    auto* r = dynamic_cast<const TTableRow*>(E);
    // A row without a valid table is refused like an element that is no row, and both outputs stay
    // untouched.
    TTableElement* t = r ? r->ValidTable() : nullptr;
    if (!t) return false;
    Table = t;
    RowIndex = r->RowIndex;
    return true;
  }

  void GetTableSize(const TElement* Table, int32_t& Rows, int32_t& Cols) const override {
    auto* t = dynamic_cast<const TTableElement*>(Table);
    Rows = t ? t->RowCount : 0;
    Cols = t ? t->ColCount : 0;
  }

  TElement* GetNextCell(const TElement* Cell) const override {
    auto* c = dynamic_cast<const TTableCell*>(Cell);
    return c ? c->GetNextCell() : nullptr;
  }

  TElement* GetPreviousCell(const TElement* Cell) const override {
    auto* c = dynamic_cast<const TTableCell*>(Cell);
    return c ? c->GetPreviousCell() : nullptr;
  }

  TElement* GetLastCell(const TElement* Table) const override {
    auto* t = dynamic_cast<const TTableElement*>(Table);
    return t ? t->GetLastCell() : nullptr;
  }

  bool DropGroupTag(TElement* Tag, int32_t X, int32_t Y) const override { return DropTagOnHeader(Tag, X, Y); }
};

}  // namespace

void RegisterTableQuery() {
  // A function static, so the registered pointer stays good after this returns, and a repeated
  // call registers the same object.
  static const TTablesQuery query;
  SetTableQuery(&query);
}

void TTableCell::PaintBackground(const TPaintContext& P) {
  // The normal background comes first, since the tint is laid over it.
  TElement::PaintBackground(P);
  // A cell of a cell selection is tinted whole with the highlight colour.
  if (!Document || Document->HideSelection || !P.Canvas || !IntersectsPaintRect(P)) return;
  const TDocSelection* sel = Document->GetSelection();
  // A text selection, or a cell only partly selected, gets no tint.
  if (!sel || !sel->CellMode || !sel->IsFullySelected(this)) return;
  TRectF a;
  GetBorderBoxRect(a);
  RectFOffset(a, P.OffsetX, P.OffsetY);
  // The mask keeps the three colour bytes and cuts a top byte of 0xFF to 0x40, so that the
  // background shows through the tint.
  P.Canvas->FillRectF(P.Canvas->GetSolidBrush(StrToHTMLColor("highlight") & 0x40FFFFFF), a);
  // The rectangle is passed on with the paint offset already added, exactly as it was filled.
  Document->AddHighlightRect(a);
}

}  // namespace ht
