// Table editing of spans and column order: merging cells into one and
// splitting them again (colspan, rowspan), moving a column, and copying
// inline border declarations from a merged cell.
#include <algorithm>

#include "css/htmlcss_rules.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_values.h"
#include "document/htmldraw_document.h"
#include "tables/httables_edit.h"

namespace ht {

using namespace tableedit;

namespace {

// The row's own cell that ends left of Col (the last one), or null.
TTableCell* OwnCellLeftOf(TElement& Row, int32_t Col) {
  TTableCell* left = nullptr;
  for (int32_t m = 0, n = Row.GetCount(); m < n; ++m)
    if (auto* x = dynamic_cast<TTableCell*>(Row.GetChildElement(m)); x && x->Column < Col) left = x;
  return left;
}

// A "br" child at the end of Cell, then the children of From.
void MoveContentInto(TTableCell& Cell, TTableCell& From) {
  PutLast(Cell, NewElement(Cell, u"br"));
  From.MoveChildrenTo(&Cell, -1);
}

}  // namespace

void CopyInlineProperties(TElement* Source, TElement* Target, std::initializer_list<std::string_view> Names) {
  if (!Source || !Target) return;
  // The source's inline declarations: its sheet when built, else its style
  // attribute read the same way.
  TCSSStyleSheet parsed;
  TCSSStyleSheet* sheet = Source->GetInlineSheet();
  if (!sheet || sheet->Sections.empty()) {
    if (Source->GetStyleAttr().empty()) return;
    parsed.AddCSS(u"*{" + WString(Source->GetStyleAttr()) + u"}", 0);
    sheet = &parsed;
  }
  if (sheet->Sections.empty()) return;
  for (std::string_view name : Names) {
    const TCSSValue* v = sheet->Sections[0]->FindValue(name);
    if (!v) continue;
    WString text;
    v->GetAsText(text);
    Target->AddInlineStyle(WideToUtf8(text), true, 0);
  }
}

// ---- Column span --------------------------------------------------------------------

void TTableCell::SetColSpan(int32_t Span) {
  TTableElement* t = GetTable();
  if (!t) return;
  Span = std::min(Span, int32_t(t->ColCount) - int32_t(Column));
  if (Span < 1 || Span == ColSpan) return;
  const int32_t first = GetRowIndex(), rows = GetRowSpan();
  if (Span > ColSpan) {
    // Merging to the right, row by row over the rows the cell covers.
    for (int32_t r = first; r < first + rows && r < t->RowCount; ++r) {
      TTableRow* row = t->GetRow(r);
      int32_t d = Span - ColSpan;
      TTableCell* right = row ? row->GetCellAtColumn(Column + ColSpan) : nullptr;
      if (!right || right == this) continue;
      if (HasInlineStyle(*right))
        CopyInlineProperties(right, this, {"border-right", "border-right-width", "border-right-color", "border-right-style"});
      std::vector<TTableCell*> absorb;
      TTableCell* shorten = nullptr;
      for (TElement* e = right; e && d > 0; e = e->NextSiblingElement()) {
        auto* c = dynamic_cast<TTableCell*>(e);
        if (!c) continue;
        if (c->ColSpan > d) {
          shorten = c;
          break;
        }
        d -= c->ColSpan;
        absorb.push_back(c);
      }
      for (TTableCell* c : absorb) {
        if (THtNode* leaf = GetLastLeaf(); leaf != this && leaf->Tag.empty()) leaf->SetContent(leaf->Content + u" ");
        MoveContentInto(*this, *c);
        c->Parent->RemoveChild(c);
      }
      if (shorten) WriteColSpan(*shorten, shorten->ColSpan - d, false);
    }
  } else {
    // Splitting: the freed columns get cells of their own in every row.
    const bool styled = HasInlineStyle(*this) && !GetStyleAttr().empty();
    for (int32_t k = 0; k < ColSpan - Span; ++k)
      for (int32_t r = first; r < first + rows && r < t->RowCount; ++r) {
        TTableRow* row = t->GetRow(r);
        std::unique_ptr<TElement> cell = NewCell(*t, Tag, &NoBreakSpace());
        if (styled) cell->SetAttribute(u"style", GetStyleAttr());
        static_cast<TTableCell*>(cell.get())->Column = uint16_t(Column + Span);
        if (r == first)
          PutAfter(*row, this, std::move(cell));
        else
          PutAfter(*row, OwnCellLeftOf(*row, Column), std::move(cell));
      }
  }
  WriteColSpan(*this, Span, true);
  Refresh(*t, true);
}

// ---- Row span -----------------------------------------------------------------------

void TTableCell::SetRowSpan(int32_t Span) {
  TTableElement* t = GetTable();
  if (!t) return;
  const int32_t first = GetRowIndex(), old = GetRowSpan();
  Span = std::min(Span, t->RowCount - first);
  if (Span < 1 || Span == old) return;
  if (Span > old) {
    // Every row to absorb must hold a cell of the same width at the column.
    std::vector<TTableCell*> below;
    for (int32_t r = first + old; r < first + Span; ++r) {
      TTableRow* row = t->GetRow(r);
      TTableCell* c = row ? row->GetCellAtColumn(Column) : nullptr;
      if (!c) continue;
      if (c->ColSpan != ColSpan || c->Column != Column) return;
      below.push_back(c);
    }
    if (!below.empty() && below.back()->GetRowIndex() == first + Span - 1 && HasInlineStyle(*below.back()))
      CopyInlineProperties(below.back(), this,
                           {"border-bottom", "border-bottom-width", "border-bottom-color", "border-bottom-style"});
    int32_t d = Span - old;
    for (TTableCell* c : below) {
      if (d <= 0) break;
      const int32_t span = c->GetRowSpan();
      if (span > d) {
        // It reaches past the new end: it keeps its rest, in its own row.
        WriteRowSpan(*c, span - d, true);
        break;
      }
      d -= span;
      if (c->GetCount() > 0) MoveContentInto(*this, *c);
      c->Parent->RemoveChild(c);
    }
  } else {
    // Splitting: the freed rows get an empty cell each, bottom row first.
    const bool styled = HasInlineStyle(*this) && !GetStyleAttr().empty();
    for (int32_t r = first + old - 1; r >= first + Span; --r) {
      TTableRow* row = t->GetRow(r);
      std::unique_ptr<TElement> cell = NewCell(*t, u"td", nullptr);
      if (styled) cell->SetAttribute(u"style", GetStyleAttr());
      if (ColSpan > 1) WriteColSpan(*static_cast<TTableCell*>(cell.get()), ColSpan, false);
      PutAfter(*row, Column == 0 ? nullptr : OwnCellLeftOf(*row, Column), std::move(cell));
    }
  }
  WriteRowSpan(*this, Span, true);
  t->BuildGrid();
  // A cell spanning whole rows makes them one: the rows it covered go.
  // (Deleting a row shortens the row spans reaching over it, this one's
  // too.)
  if (Column == 0 && ColSpan >= t->ColCount) {
    const int32_t row = GetRowIndex();
    for (int32_t guard = RowSpanAttr; RowSpanAttr > 1 && row + 1 < t->RowCount && guard > 0; --guard)
      t->DeleteRow(row + 1);
    WriteRowSpan(*this, RowSpanAttr, true);
  }
  Refresh(*t, true);
}

// ---- Moving columns -----------------------------------------------------------------

void TTableRow::MoveCell(int32_t From, int32_t To) {
  TTableCell* a = GetCellAtColumn(From);
  TTableCell* b = GetCellAtColumn(To);
  if (!a || !b || a == b) return;
  const int32_t ia = a->GetIndex(), ib = b->GetIndex();
  const uint16_t target = b->Column;
  if (ib < ia) {
    for (int32_t i = ib; i < ia; ++i)
      if (auto* c = dynamic_cast<TTableCell*>(GetChildElement(i))) ++c->Column;
    a->Column = target;
    InsertBefore(b, a);
  } else {
    for (int32_t i = ia + 1; i <= ib; ++i)
      if (auto* c = dynamic_cast<TTableCell*>(GetChildElement(i))) --c->Column;
    a->Column = target;
    InsertAfter(b, a);
  }
}

void TTableElement::MoveColumn(int32_t From, int32_t To) {
  auto* doc = dynamic_cast<THtDocument*>(Document);
  if (From == To) {
    if (doc) doc->NeedRepaint = true;
    return;
  }
  if (From < 0 || To < 0 || From >= ColCount || To >= ColCount) return;
  TTableCell* sortHeader = SortColumn >= 0 ? GetHeaderCell(SortColumn) : nullptr;
  for (TTableRow* row : HeaderRows)
    if (row) row->MoveCell(From, To);
  if (sortHeader) SortColumn = int16_t(sortHeader->Column);
  for (TTableRow* row : BodyRows)
    if (row && !row->HasClass(u"group")) row->MoveCell(From, To);
  if (From < ColElementCount && To < ColElementCount) {
    TElement* c = ColElements[size_t(From)];
    TElement* at = ColElements[size_t(To)];
    if (c != at) {
      if (From < To)
        at->GetParentElement()->InsertAfter(at, c);
      else
        at->GetParentElement()->InsertBefore(at, c);
    }
  }
  BuildGrid();
  MeasureColumns();
  if (doc) {
    if (doc->AfterTableColumnMoved) doc->AfterTableColumnMoved(this, From, To);
    doc->RenumberNodes();
    doc->NeedRestyle = doc->NeedRelayout = doc->NeedRepaint = true;
  }
}

}  // namespace ht
