// Table editing: inserting and deleting rows and columns, the row and
// column counts, the body-cell look-up and the shared helpers of the
// editing files. Every operation decides what it will do, and checks its
// limits and the numbers it reads, before it changes the tree; then it
// edits the elements and their "colspan", "rowspan", "width" and "span"
// attributes, rebuilds the grid and lets the document restyle.
#include <algorithm>
#include <set>

#include "document/htmldraw_document.h"
#include "markup/htmlpars_attributes.h"
#include "tables/httables_edit.h"

namespace ht {

namespace tableedit {

std::unique_ptr<TElement> NewElement(TElement& Near, WStringView Tag) {
  std::unique_ptr<THtNode> node = THtNode::CreateTag(Near.GetNodeClass(Tag, nullptr), Tag);
  if (!TElement::From(node.get())) node = THtNode::CreateTag(&TElement::ClassInfo(), Tag);
  return std::unique_ptr<TElement>(TElement::From(node.release()));
}

namespace {
// Children made before their parent was placed take its document.
TElement* Adopted(TElement* Node) {
  for (int32_t i = 0, n = Node->GetCount(); i < n; ++i)
    if (TElement* c = Node->GetChildElement(i)) {
      c->Document = Node->Document;
      Adopted(c);
    }
  return Node;
}
}  // namespace

TElement* PutAfter(TElement& Parent, THtNode* Ref, std::unique_ptr<TElement> Node) {
  Parent.InsertAfter(Ref, Node.get());
  return Adopted(Node.release());  // the parent owns it now
}

TElement* PutBefore(TElement& Parent, THtNode* Ref, std::unique_ptr<TElement> Node) {
  Parent.InsertBefore(Ref, Node.get());
  return Adopted(Node.release());
}

TElement* PutLast(TElement& Parent, std::unique_ptr<TElement> Node) {
  Parent.Append(Node.get());
  return Adopted(Node.release());
}

std::unique_ptr<TElement> NewCell(TElement& Near, WStringView Tag, const WString* Text) {
  std::unique_ptr<TElement> cell = NewElement(Near, Tag);
  if (Text) {
    std::unique_ptr<THtNode> text = THtNode::CreateTag(Near.GetNodeClass(u"", nullptr), u"");
    text->Content = *Text;
    cell->AppendChild(std::move(text));
  }
  return cell;
}

TTableCell* CoveringCell(const TTableElement& Table, int32_t Col, int32_t Row) {
  for (int32_t r = std::min(Row, Table.RowCount - 1); r >= 0; --r) {
    TTableRow* row = Table.GetRow(r);
    TTableCell* c = row ? row->GetCellAtColumn(Col) : nullptr;
    if (c) return r + c->GetRowSpan() > Row ? c : nullptr;
  }
  return nullptr;
}

void Refresh(TTableElement& Table, bool Layout, bool GridByRestyle, bool KeysCurrent) {
  auto* doc = dynamic_cast<THtDocument*>(Table.Document);
  if (!GridByRestyle || !doc) Table.BuildGrid();
  if (!doc) return;
  // A grid marked dirty is built by the table's own restyle, after its
  // rows; should the pass not reach the table, it is built here.
  if (GridByRestyle) Table.GridFlags |= gfGridDirty;
  doc->Invalidate(KeysCurrent ? TInvalidateKind::ikContent : TInvalidateKind::ikTree);
  doc->UpdateStyles();
  if (GridByRestyle && (Table.GridFlags & gfGridDirty)) Table.BuildGrid();
  doc->NeedRestyle = true;
  doc->NeedRelayout = true;
  if (Layout && doc->ViewportWidth > 0) doc->Layout();
}

namespace {
void RemoveAttr(TElement& E, WStringView Name) {
  if (!E.Attributes || !E.HasAttribute(Name)) return;
  E.Attributes->Remove(Name);
  E.InvalidateStyle(false);
}
}  // namespace

void WriteColSpan(TTableCell& Cell, int32_t Span, bool RemoveAtOne) {
  Span = std::clamp(Span, 1, kMaxColSpan);
  if (Span == 1 && RemoveAtOne)
    RemoveAttr(Cell, u"colspan");
  else
    Cell.SetAttribute(u"colspan", Utf8ToWide(std::to_string(Span)));
  Cell.ColSpan = uint16_t(Span);
}

void WriteRowSpan(TTableCell& Cell, int32_t Span, bool RemoveAtOne) {
  Span = std::max(Span, 1);
  if (Span == 1 && RemoveAtOne)
    RemoveAttr(Cell, u"rowspan");
  else
    Cell.SetAttribute(u"rowspan", Utf8ToWide(std::to_string(Span)));
  Cell.RowSpanAttr = Span;
}

bool HasInlineStyle(TElement& E) { return E.GetInlineSheet() != nullptr || !E.GetStyleAttr().empty(); }

}  // namespace tableedit

using namespace tableedit;

namespace {

void CheckRowIndex(const TTableElement& T, int32_t Index, int32_t Limit) {
  if (Index < 0 || Index > Limit) HtRaise<ERangeError>("Table row index out of range");
  (void)T;
}

void CheckColumnIndex(int32_t Index, int32_t Limit) {
  if (Index < 0 || Index > Limit) HtRaise<ERangeError>("Table column index out of range");
}

}  // namespace

// ---- Row and column counts ----------------------------------------------------------

void TTableElement::SetColCount(int32_t Count) {
  Count = std::max(Count, 0);
  if (Count >= kMaxTableColumns) HtRaise<EHtException>("Too many table columns");
  while (ColCount < Count) InsertColumn(ColCount, NoBreakSpace(), u"100");
  while (ColCount > Count) DeleteColumn(ColCount - 1);
}

void TTableElement::SetRowCount(int32_t Count) {
  Count = std::max(Count, 0);
  while (RowCount < Count) InsertRow(RowCount, NoBreakSpace());
  while (RowCount > Count && !PendingRemoval) DeleteRow(RowCount - 1);
}

bool TTableElement::RemoveIfEmpty(TTableElement* Table) {
  if (!Table || !Table->PendingRemoval || Table->RowCount != 0) return false;
  THtNode* parent = Table->Parent;
  if (!parent) return false;
  THtDocumentBase* doc = Table->Document;
  parent->RemoveChild(Table);
  if (auto* d = dynamic_cast<THtDocument*>(doc)) {
    d->UpdateStyles();
    d->NeedRestyle = d->NeedRelayout = true;
  }
  return true;
}

// ---- Columns ------------------------------------------------------------------------

TElement* TTableElement::InsertColumn(int32_t Index, const WString& Content, const WString& Width) {
  CheckColumnIndex(Index, ColCount);
  if (ColCount + 1 >= kMaxTableColumns) HtRaise<EHtException>("Too many table columns");
  // The plan per row, decided on the grid as it stands.
  struct TStep {
    TTableRow* Row;
    TTableCell* Widen = nullptr;   // a spanning cell that takes the column
    TTableCell* After = nullptr;   // the new cell goes after it (null: first)
    TTableCell* Before = nullptr;  // or before it
    TTableCell* Model = nullptr;   // tag and style come from it
  };
  std::vector<TStep> steps;
  std::set<TTableCell*> widened;
  for (int32_t i = 0; i < RowCount; ++i) {
    TStep s{GetRow(i)};
    if (!s.Row) continue;
    if (Index > 0) {
      TTableCell* left = CoveringCell(*this, Index - 1, i);
      if (left && left->ColSpan > 1) {
        // A column inserted inside or right after a spanning cell widens it
        // (once, in the row it starts in).
        if (widened.insert(left).second) s.Widen = left;
        steps.push_back(s);
        continue;
      }
      if (left && left->Parent == s.Row) {
        s.After = s.Model = left;
      } else {
        // Covered from above, or a short row: after the row's last own cell
        // left of the new column.
        for (int32_t k = 0, n = s.Row->GetCount(); k < n; ++k)
          if (auto* c = dynamic_cast<TTableCell*>(s.Row->GetChildElement(k)); c && c->Column < Index) s.After = c;
        s.Model = left ? left : s.After;
      }
    } else {
      s.Before = s.Row->GetCellAtColumn(0);
      s.Model = s.Before;
    }
    steps.push_back(s);
  }
  for (TStep& s : steps) {
    if (s.Widen) {
      WriteColSpan(*s.Widen, s.Widen->ColSpan + 1, false);
      continue;
    }
    std::unique_ptr<TElement> cell = NewElement(*this, s.Model ? WStringView(s.Model->Tag) : WStringView(u"td"));
    if (s.Model && !s.Model->GetStyleAttr().empty()) cell->SetAttribute(u"style", s.Model->GetStyleAttr());
    TElement* placed = s.Before ? PutBefore(*s.Row, s.Before, std::move(cell))
                                : PutAfter(*s.Row, s.After, std::move(cell));
    placed->SetText(Content);
  }
  // The col element of the new column.
  if (Index < ColElementCount) {
    TElement* next = ColElements[size_t(Index)];
    std::unique_ptr<TElement> col = NewElement(*this, u"col");
    if (!Width.empty()) col->SetAttribute(u"width", Width);
    PutBefore(*next->GetParentElement(), next, std::move(col));
  } else {
    TElement* last = ColElementCount > 0 ? ColElements[size_t(ColElementCount - 1)] : nullptr;
    TElement* target = nullptr;
    for (int32_t i = ColElementCount; i <= Index; ++i) {
      std::unique_ptr<TElement> col = NewElement(*this, u"col");
      if (i == Index && !Width.empty()) col->SetAttribute(u"width", Width);
      if (last) {
        last = PutAfter(*last->GetParentElement(), last, std::move(col));
      } else {
        // The first col element goes before the rows (after a caption),
        // where it is valid markup.
        THtNode* ref = nullptr;
        for (int32_t k = 0, n = GetCount(); k < n; ++k) {
          TElement* c = GetChildElement(k);
          if (c && (c->Tag == u"caption" || c->IsTextNode())) ref = c;
          else break;
        }
        last = PutAfter(*this, ref, std::move(col));
      }
      target = last;
    }
    (void)target;
  }
  Refresh(*this, true);
  NotifyParent(this, 3, Index);
  return Index < ColElementCount ? ColElements[size_t(Index)] : nullptr;
}

void TTableElement::DeleteColumn(int32_t Index) {
  CheckColumnIndex(Index, ColCount - 1);
  // The col element's span is read before anything changes.
  TElement* col = Index < ColElementCount ? ColElements[size_t(Index)] : nullptr;
  int32_t span = 0;
  const bool hasSpan = col && col->HasAttribute(u"span");
  if (hasSpan) span = col->GetAttributeInt(u"span");  // raises for a value that is no integer
  struct TStep {
    std::vector<TTableCell*> Narrow;
    TTableCell* Remove = nullptr;
  };
  std::vector<TStep> steps(static_cast<size_t>(RowCount));
  for (int32_t i = 0; i < RowCount; ++i) {
    TTableRow* row = GetRow(i);
    if (!row) continue;
    for (int32_t k = 0, n = row->GetCount(); k < n; ++k)
      if (auto* c = dynamic_cast<TTableCell*>(row->GetChildElement(k));
          c && c->Column < Index && Index < c->Column + c->ColSpan)
        steps[size_t(i)].Narrow.push_back(c);
    if (TTableCell* c = row->GetCellAtColumn(Index); c && c->Column == Index) steps[size_t(i)].Remove = c;
  }
  for (TStep& s : steps) {
    for (TTableCell* c : s.Narrow) WriteColSpan(*c, c->ColSpan - 1, false);
    if (TTableCell* c = s.Remove) {
      // The columns right of the deleted one keep cells of their own.
      if (c->ColSpan > 1) {
        const int32_t rows = c->GetRowSpan(), first = c->GetRowIndex();
        for (int32_t r = first; r < first + rows && r < RowCount; ++r) {
          TTableRow* row = GetRow(r);
          for (int32_t k = 1; k < c->ColSpan; ++k) {
            std::unique_ptr<TElement> cell = NewCell(*this, c->Tag, &NoBreakSpace());
            if (HasInlineStyle(*c) && !c->GetStyleAttr().empty()) cell->SetAttribute(u"style", c->GetStyleAttr());
            auto* tc = static_cast<TTableCell*>(cell.get());
            tc->Column = uint16_t(Index + 1);
            if (r == first) {
              PutAfter(*row, c, std::move(cell));
            } else {
              TTableCell* left = nullptr;
              for (int32_t m = 0, n = row->GetCount(); m < n; ++m)
                if (auto* x = dynamic_cast<TTableCell*>(row->GetChildElement(m)); x && x->Column < Index) left = x;
              PutAfter(*row, left, std::move(cell));
            }
          }
        }
      }
      c->Parent->RemoveChild(c);
    }
  }
  if (col) {
    if (!hasSpan)
      col->Parent->RemoveChild(col);
    else if (span == 2)
      col->Attributes->Remove(u"span");
    else
      col->SetAttribute(u"span", Utf8ToWide(std::to_string(span - 1)));
  }
  Refresh(*this, false);
  NotifyParent(this, 4, Index);
}

// ---- Rows ---------------------------------------------------------------------------

void TTableElement::InsertRow(int32_t Index, const WString& Content) {
  CheckRowIndex(*this, std::max(Index, 0), RowCount);
  // Which columns the new row gets cells for: a cell that spans across the
  // new row's place grows by one row instead.
  std::vector<bool> cellFor(size_t(ColCount), true);
  std::set<TTableCell*> extended;
  if (Index > 0 && Index < RowCount)
    for (int32_t c = 0; c < ColCount; ++c) {
      TTableCell* above = CoveringCell(*this, c, Index - 1);
      if (!above || above->GetRowIndex() + above->GetRowSpan() - 1 < Index) continue;
      cellFor[size_t(c)] = false;
      extended.insert(above);
    }
  std::unique_ptr<TElement> row = NewElement(*this, u"tr");
  auto* tr = dynamic_cast<TTableRow*>(row.get());
  if (tr) tr->Table = this;
  TElement* placed = nullptr;
  if (Index > 0) {
    TTableRow* prev = GetRow(Index - 1);
    placed = PutAfter(*prev->GetParentElement(), prev, std::move(row));
  } else if (RowCount == 0) {
    TElement* group = RowGroups.empty() ? this : RowGroups.front();
    placed = PutLast(*group, std::move(row));
  } else {
    TTableRow* first = GetRow(0);
    placed = PutBefore(*first->GetParentElement(), first, std::move(row));
  }
  for (TTableCell* c : extended) WriteRowSpan(*c, c->GetRowSpan() + 1, false);
  for (int32_t c = 0; c < ColCount; ++c)
    if (cellFor[size_t(c)]) PutLast(*placed, NewCell(*this, u"td", &Content));
  Refresh(*this, true);
  if (auto* d = dynamic_cast<THtDocument*>(Document)) d->NeedRepaint = true;
  NotifyParent(this, 5, Index);
}

void TTableElement::DeleteRow(int32_t Index) {
  CheckRowIndex(*this, Index, RowCount - 1);
  TTableRow* row = GetRow(Index);
  if (!row) HtRaise<ERangeError>("Table row index out of range");
  // The row spans above are read before anything changes.
  std::vector<std::pair<TTableCell*, int32_t>> shorten;
  for (int32_t r = Index - 1; r >= 0; --r)
    if (TTableRow* above = GetRow(r))
      for (int32_t k = 0, n = above->GetCount(); k < n; ++k)
        if (auto* c = dynamic_cast<TTableCell*>(above->GetChildElement(k)); c && !c->GetAttribute(u"rowspan").empty()) {
          const int32_t span = c->GetAttributeInt(u"rowspan");  // raises for a value that is no integer
          if (span >= Index - r + 1) shorten.emplace_back(c, span - 1);
        }
  // Cells of the row that reach further down leave a cell in each row
  // below, so those rows keep their columns.
  for (int32_t k = 0, n = row->GetCount(); k < n; ++k)
    if (auto* c = dynamic_cast<TTableCell*>(row->GetChildElement(k)); c && c->GetRowSpan() > 1) {
      for (int32_t r = Index + c->GetRowSpan() - 1; r > Index; --r) {
        TTableRow* below = GetRow(r);
        TTableCell* left = nullptr;
        for (int32_t m = 0, cnt = below->GetCount(); m < cnt; ++m)
          if (auto* x = dynamic_cast<TTableCell*>(below->GetChildElement(m)); x && x->Column < c->Column) left = x;
        std::unique_ptr<TElement> cell = NewCell(*this, u"td", nullptr);
        if (c->ColSpan > 1) WriteColSpan(*static_cast<TTableCell*>(cell.get()), c->ColSpan, false);
        if (!c->GetStyleAttr().empty()) cell->SetAttribute(u"style", c->GetStyleAttr());
        PutAfter(*below, left, std::move(cell));
      }
    }
  for (auto& [c, span] : shorten) WriteRowSpan(*c, span, false);
  ForgetRow(row);
  row->Parent->RemoveChild(row);
  if (RowCount - 1 == 0) {
    // The last row went: the table is removed by the caller (RemoveIfEmpty),
    // once no operation of the table runs any more.
    ClearGrid();
    GridBuilt = true;
    PendingRemoval = true;
    NotifyParent(this, 6, Index);
    if (auto* d = dynamic_cast<THtDocument*>(Document)) d->NeedRestyle = d->NeedRelayout = true;
    return;
  }
  Refresh(*this, false);
  NotifyParent(this, 6, Index);
}

TTableCell* TTableElement::GetBodyCell(int32_t Col) const {
  if (BodyRows.empty()) return nullptr;
  if (BodyRows.size() == 1) return BodyRows.front() ? BodyRows.front()->GetCellAtColumn(Col) : nullptr;
  for (size_t r = BodyRows.size(); r-- > 0;)
    if (BodyRows[r])
      if (TTableCell* c = BodyRows[r]->GetCellAtColumn(Col)) return c;
  return nullptr;
}

void TTableElement::ClearCellWidths() {
  for (std::vector<TTableRow*>* list : {&HeaderRows, &BodyRows})
    for (TTableRow* row : *list)
      for (int32_t k = 0, n = row ? row->GetCount() : 0; k < n; ++k) {
        TElement* c = row->GetChildElement(k);
        if (!c || c->IsTextNode()) continue;
        if (dynamic_cast<TTableCell*>(c) && c->Attributes && c->HasAttribute(u"width")) {
          c->Attributes->Remove(u"width");
          c->InvalidateStyle(false);
        }
        c->RemoveInlineStyle("width", true);
      }
}

}  // namespace ht
