// Sorting and grouping of a table's body rows. A sort reads every row's
// key once (group membership, cell text, number or date), orders the rows
// of each row group with a stable merge sort over those keys, and puts the
// element tree in the same order, so that painting, selection and the
// serialised HTML all follow it; the footer's rows and each later row
// group keep their place. Grouping sorts by the column, inserts a group
// row before each run of equal values and hides the column's cells;
// ungrouping removes the group rows and shows the cells again.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/htutils_dates.h"
#include "base/htutils_text.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_sheet.h"
#include "document/htmldraw_collate.h"
#include "document/htmldraw_document.h"
#include "markup/htmlpars_nodelist.h"
#include "tables/httables_edit.h"

namespace ht {

using namespace tableedit;

namespace {

bool ClassIs(const TElement& E, WStringView Value) { return E.GetClassAttr() == Value; }

bool ClassContains(const TElement& E, WStringView Part) {
  return WStringView(E.GetClassAttr()).find(Part) != WStringView::npos;
}

WString CellText(TTableCell* C) { return C ? C->GetInnerText() : WString(); }

// What the comparison of two rows reads, taken once before the sort.
struct TRowKey {
  int32_t Position = 0;    // in BodyRows before the sort
  int32_t GroupIndex = 0;  // position of the row's group row
  bool Total = false, Group = false;
  bool HasCell = false;
  bool IsFloat = false, IsDate = false;
  bool DateValid = false;
  double Number = 0, Date = 0;
  std::string Text;  // UTF-8, read as a number or a date
  std::string Key;   // the collation key of the text: bytes compare as the texts sort
  TTableCell* Cell = nullptr;
  WString Wide;  // the cell's text as read
};

// A body row's cell of the sorted column and its text, in the order of the
// rows after the sort: what grouping reads next, handed over by the sort
// that read it already.
struct TColumnCell {
  TTableCell* Cell = nullptr;
  WString Text;
};

int Sign(double A, double B) { return A > B ? 1 : (A < B ? -1 : 0); }

// The rules in order; only the comparison of the cells themselves is
// turned round for a descending sort.
int CompareKeys(const TRowKey& A, const TRowKey& B, bool Ascending) {
  if (A.Total && B.Total) return 0;
  if (A.Group || B.Group) return A.Position > B.Position ? 1 : -1;
  if (A.GroupIndex != B.GroupIndex) return A.GroupIndex > B.GroupIndex ? 1 : -1;
  if (A.Total) return 1;
  if (B.Total) return -1;
  if (!A.HasCell || !B.HasCell) return A.HasCell == B.HasCell ? 0 : (A.HasCell ? 1 : -1);
  int r = A.Key.compare(B.Key);
  r = r < 0 ? -1 : (r > 0 ? 1 : 0);
  if (A.IsFloat)
    r = Sign(A.Number, B.Number);
  else if (A.IsDate && A.DateValid && B.DateValid)
    r = Sign(A.Date, B.Date);
  return Ascending ? r : -r;
}

// A stable bottom-up merge sort of Order by Less. It asks only Less and
// stays within its buffers whatever Less answers.
template <class TLess>
void MergeSort(std::vector<int32_t>& Order, TLess Less) {
  const size_t n = Order.size();
  std::vector<int32_t> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = Less(Order[j], Order[i]) ? Order[j++] : Order[i++];
      while (i < mid) buffer[k++] = Order[i++];
      while (j < hi) buffer[k++] = Order[j++];
    }
    Order.swap(buffer);
  }
}

// Rebuilds Parent's child list in one pass: the slots holding the rows of
// Old (in their child order) receive the rows of New in turn. Other
// children keep their places.
void ReorderChildren(TElement& Parent, const std::vector<TTableRow*>& Old, const std::vector<TTableRow*>& New) {
  THtNodeList* list = Parent.GetNodes();
  std::vector<std::unique_ptr<THtNode>> children = list->ExtractAll();
  std::vector<size_t> slots;
  slots.reserve(Old.size());
  for (size_t i = 0, j = 0; i < children.size(); ++i)
    if (j < Old.size() && children[i].get() == Old[j]) slots.push_back(i), ++j;
  // Which slot each row came from.
  std::vector<std::unique_ptr<THtNode>> rows(slots.size());
  for (size_t k = 0; k < slots.size(); ++k) rows[k] = std::move(children[slots[k]]);
  std::vector<size_t> from;
  from.reserve(New.size());
  {
    std::vector<std::pair<const THtNode*, size_t>> index;
    index.reserve(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) index.emplace_back(rows[k].get(), k);
    std::sort(index.begin(), index.end());
    for (TTableRow* r : New) {
      auto it = std::lower_bound(index.begin(), index.end(), std::pair<const THtNode*, size_t>(r, 0));
      from.push_back(it->second);
    }
  }
  size_t next = 0;
  for (size_t i = 0, k = 0; i < children.size(); ++i) {
    if (k < slots.size() && slots[k] == i) {
      list->Add(std::move(rows[from[next++]]));
      ++k;
    } else {
      list->Add(std::move(children[i]));
    }
  }
}

// The rows moved: the document gives the tree new order keys at its next
// pass (renumbering the whole document here would cost more than the sort).
void AfterTreeChange(TTableElement& T) {
  if (T.Document) T.Document->Invalidate(TInvalidateKind::ikTree);
}

}  // namespace

int32_t TTableElement::GroupIndexOf(const TTableRow* Row) const {
  int32_t i = Row ? Row->RowIndex - HeaderCount() : 0;
  if (i < 0 || size_t(i) >= BodyRows.size() || BodyRows[size_t(i)] != Row) {
    auto it = std::find(BodyRows.begin(), BodyRows.end(), Row);
    i = it == BodyRows.end() ? 0 : int32_t(it - BodyRows.begin());
  }
  while (i > 0 && !(BodyRows[size_t(i)] && ClassIs(*BodyRows[size_t(i)], u"group"))) --i;
  return i;
}

namespace {
void SortRows(TTableElement& T, int32_t Col, std::vector<TColumnCell>* Cells);
}  // namespace

void TTableElement::SortByColumn(int32_t Col) { SortRows(*this, Col, nullptr); }

namespace {

// The sort; with Cells, also the rows' cells of the column and their texts
// in the new order (left empty when the grid was placed again, which may
// move cells to other columns).
void SortRows(TTableElement& T, int32_t Col, std::vector<TColumnCell>* Cells) {
  std::vector<TTableRow*>& BodyRows = T.BodyRows;
  std::vector<TTableRow*>& HeaderRows = T.HeaderRows;
  if (Cells) Cells->clear();
  if (Col < -1 || Col >= kMaxTableColumns) Col = -1;
  if (!T.GridBuilt || std::find(BodyRows.begin(), BodyRows.end(), nullptr) != BodyRows.end()) T.BuildGrid();
  T.SortAscending = Col != T.SortColumn ? true : !T.SortAscending;
  if (!HeaderRows.empty()) {
    if (T.SortColumn >= 0)
      if (TTableCell* h = T.GetHeaderCell(T.SortColumn))
        if (auto* a = dynamic_cast<THtmlNode*>(h->FindChild(u"a"))) {
          a->RemoveClass(u"sort-up");
          a->RemoveClass(u"sort-down");
        }
    if (Col >= 0)
      if (TTableCell* h = T.GetHeaderCell(Col))
        if (auto* a = dynamic_cast<THtmlNode*>(h->FindChild(u"a"))) a->AddClass(T.SortAscending ? u"sort-up" : u"sort-down");
  }
  T.SortColumn = int16_t(Col);
  if (Col >= 0 && !BodyRows.empty()) {
    // The keys, read once in the order before the sort.
    const size_t n = BodyRows.size();
    std::vector<TRowKey> keys(n);
    int32_t group = 0;
    bool anyDate = false, anyFloat = false;
    // Texts sort as the user's language orders them ("Äpfel" beside
    // "Apfel" in German, after "Zucker" in Swedish).
    const THtCollator collator;
    for (size_t i = 0; i < n; ++i) {
      PrefetchRowsAhead(BodyRows, i);
      TTableRow* row = BodyRows[i];
      TRowKey& k = keys[i];
      k.Position = int32_t(i);
      k.Group = ClassIs(*row, u"group");
      k.Total = ClassIs(*row, u"total");
      if (k.Group) group = int32_t(i);
      k.GroupIndex = group;
      TTableCell* c = row->GetCellAtColumn(Col);
      k.HasCell = c != nullptr;
      k.Cell = c;
      if (!c) continue;
      // The wide text is kept only for a caller that takes it.
      if (Cells) {
        k.Wide = CellText(c);
        k.Text = WideToUtf8(k.Wide);
        k.Key = collator.SortKey(k.Wide);
      } else {
        const WString text = CellText(c);
        k.Text = WideToUtf8(text);
        k.Key = collator.SortKey(text);
      }
      k.IsFloat = ClassContains(*c, u"float");
      k.IsDate = !k.IsFloat && ClassContains(*c, u"date");
      if (k.IsFloat) anyFloat = true;
      if (ClassContains(*c, u"date")) anyDate = true;
    }
    // Numbers and dates are read only where a pair may compare them: a
    // row's own class decides how it compares with the rows after it, and
    // the other row of such a pair is read the same way.
    if (anyFloat)
      for (TRowKey& k : keys) {
        if (!k.HasCell) continue;
        std::string number;
        for (char ch : k.Text)
          if (ch != ' ') number += ch;
        k.Number = iStrToFloat(number);
      }
    if (anyDate) {
      // Each distinct text is read once: columns of dates repeat their
      // values, and a text that is no date costs an exception.
      std::unordered_map<std::string_view, std::pair<bool, double>> dates;
      for (TRowKey& k : keys) {
        if (!k.HasCell) continue;
        auto [it, fresh] = dates.try_emplace(k.Text, false, 0.0);
        if (fresh) try {
            it->second = {true, StrToDateFmt(k.Text, "")};
          } catch (const EHtException&) {
            it->second = {false, 0.0};
          }
        k.DateValid = it->second.first;
        if (k.DateValid) k.Date = it->second.second;
      }
    }
    const bool ascending = T.SortAscending;
    bool moved = false;
    // Each row group's rows are sorted among themselves; the footer's stay.
    std::vector<TTableRow*> sorted(BodyRows);
    std::vector<int32_t> from(n);  // the old position of each new one
    for (size_t i = 0; i < n; ++i) from[i] = int32_t(i);
    for (size_t a = 0; a < n;) {
      size_t b = a + 1;
      while (b < n && BodyRows[b]->Parent == BodyRows[a]->Parent) ++b;
      TElement* parent = BodyRows[a]->GetParentElement();
      if (parent && parent != T.TFoot && b - a > 1) {
        std::vector<int32_t> order;
        order.reserve(b - a);
        for (size_t i = a; i < b; ++i) order.push_back(int32_t(i));
        MergeSort(order, [&](int32_t x, int32_t y) { return CompareKeys(keys[size_t(x)], keys[size_t(y)], ascending) < 0; });
        std::vector<TTableRow*> run(BodyRows.begin() + std::ptrdiff_t(a), BodyRows.begin() + std::ptrdiff_t(b));
        std::vector<TTableRow*> now;
        now.reserve(b - a);
        for (int32_t i : order) now.push_back(BodyRows[size_t(i)]);
        if (now != run) {
          ReorderChildren(*parent, run, now);
          moved = true;
        }
        std::copy(now.begin(), now.end(), sorted.begin() + std::ptrdiff_t(a));
        std::copy(order.begin(), order.end(), from.begin() + std::ptrdiff_t(a));
      }
      a = b;
    }
    BodyRows.swap(sorted);
    // Rows already in order keep their keys.
    if (moved) AfterTreeChange(T);
    if (Cells && !(T.GridFlags & (gfHasRowSpan | gfGridDirty)) && T.GridError.empty()) {
      Cells->reserve(n);
      for (int32_t i : from) Cells->push_back({keys[size_t(i)].Cell, std::move(keys[size_t(i)].Wide)});
    }
  }
  if (!(T.GridFlags & (gfHasRowSpan | gfGridDirty)) && T.GridError.empty()) {
    // No cell reaches into another row: each row keeps its columns, and
    // only the rows' grid indexes follow the new order.
    for (size_t i = 0; i < HeaderRows.size(); ++i) HeaderRows[i]->RowIndex = int32_t(i);
    for (size_t i = 0; i < BodyRows.size(); ++i) BodyRows[i]->RowIndex = int32_t(HeaderRows.size() + i);
  } else {
    try {
      T.PlaceCells();
    } catch (const EHtException& e) {
      T.GridError = e.what();
    }
  }
  T.SortApplied = true;
  if (auto* doc = dynamic_cast<THtDocument*>(T.Document)) doc->NeedRestyle = doc->NeedRelayout = true;
}

}  // namespace

// ---- Grouping -----------------------------------------------------------------------

namespace {

// A cell of the grouping column: a "desc" element, not displayed from now
// on (the default sheet hides "desc" at its next restyle too, so that the
// cells need no restyle now). True when the cell's style was current and
// displayed it as a table cell: then it is the cell's shown style still,
// but for the display.
bool HideCell(TTableCell& C) {
  C.SetTag(u"desc");
  TBaseElementStyle* s = C.GetStyle();
  const bool kept =
      s && s->Display == TDisplayStyle::dsTableCell && C.GetStyleCalculated() && !C.HasFlag(nfHasCounters);
  if (s) s->Display = TDisplayStyle::dsNone;
  return kept;
}

// Whether the row's element children are all cells and none but Except
// is hidden ("desc").
bool OnlyCellsShownBut(const TTableRow& Row, const TElement* Except) {
  for (int32_t k = 0, n = Row.GetCount(); k < n; ++k)
    if (TElement* c = Row.GetChildElement(k); c && c != Except && (!TTableCell::From(c) || c->Tag == u"desc"))
      return false;
  return true;
}

// Whether a rule of the document's sheets (or of the default sheet) reads
// an element's siblings past the first/last-child questions: then a cell
// shown again may change its siblings' styles, and it is styled as usual.
bool SiblingRules(const TTableElement& T) {
  const TCSSStyleSheet* defaults = GetDefaultStyleSheet();
  const TCSSStyleSheet* sheet = T.Document ? T.Document->GetStyleSheet() : nullptr;
  for (const TCSSStyleSheet* s : {defaults, sheet})
    if (s && (s->HasSiblingRules || s->HasAdjacentRules)) return true;
  return false;
}

// A cell that grouping hid keeping its shown style, in a row none of whose
// cells was styled since: shown again by giving its display back. Any
// restyle since (of the cell, its row or a sibling) or an element inside
// it (styled below a hidden cell) leaves it to the usual restyle.
bool ShowKeptCell(TElement& C) {
  TBaseElementStyle* s = C.GetStyle();
  if (C.Tag != u"desc" || !s || s->Display != TDisplayStyle::dsNone || !C.GetStyleCalculated() ||
      !TTableCell::From(&C))
    return false;
  for (int32_t k = 0, n = C.GetCount(); k < n; ++k)
    if (C.GetChildElement(k) && !C.GetChildElement(k)->IsTextNode()) return false;
  C.SetTag(u"td");
  s->Display = TDisplayStyle::dsTableCell;
  return true;
}

// What every group row of one grouping shares, looked up once: the node
// classes of the row, its cell and the label text, and the cell's span.
struct TGroupRowParts {
  const THtNodeClass* Row = nullptr;
  const THtNodeClass* Cell = nullptr;
  const THtNodeClass* Text = nullptr;
  WString SpanText;
  uint16_t Span = 1;

  TGroupRowParts(TTableElement& T, int32_t Columns)
      : Row(T.GetNodeClass(u"tr", nullptr)),
        Cell(T.GetNodeClass(u"td", nullptr)),
        Text(T.GetNodeClass(u"", nullptr)),
        SpanText(Utf8ToWide(std::to_string(std::max(Columns, 1)))),
        Span(uint16_t(std::clamp(Columns, 1, int32_t(kMaxColSpan)))) {}
};

// A group row: one cell spanning the columns, holding a label. The row is
// new and unstyled, so that its attributes go in without the hooks that
// keep a styled element current (its restyle reads them all afresh); the
// class list and the cell's span are set as those hooks would set them.
std::unique_ptr<TElement> NewGroupRow(TTableElement& T, const TGroupRowParts& Parts) {
  std::unique_ptr<THtNode> node = THtNode::CreateTag(Parts.Row, u"tr");
  if (!TElement::From(node.get())) node = THtNode::CreateTag(&TElement::ClassInfo(), u"tr");
  std::unique_ptr<TElement> row(TElement::From(node.release()));
  row->SetAttributeValue(u"class", u"group");
  row->UpdateClassList();
  row->InvalidateStyle(true);
  if (auto* r = dynamic_cast<TTableRow*>(row.get())) r->Table = &T;
  return row;
}

// The row's one cell and its text ("-" for a blank label), made in place
// (constant time, however many rows the row group holds).
void FillGroupRow(TElement& Row, const TGroupRowParts& Parts, const WString& Label) {
  TElement* cell = TElement::From(Row.AddChild(Parts.Cell));
  if (!cell) return;
  cell->SetTag(u"td");
  cell->NodeType = THtmlTokenKind::tkName;
  cell->SetAttributeValue(u"colspan", Parts.SpanText);
  if (auto* c = dynamic_cast<TTableCell*>(cell)) c->ColSpan = Parts.Span;
  THtNode* text = cell->AddChild(Parts.Text);
  bool blank = true;
  for (WChar ch : Label)
    if (ch > u' ') blank = false;
  if (text) text->Content = blank ? WString(u"-") : Label;
}

// The order key of the last element of Node's subtree (Node's own when it
// has no children); false when that last node is no element.
bool LastKeyOf(THtNode* Node, int64_t& Key) {
  TElement* last = TElement::From(Node->GetLastLeaf());
  if (!last) return false;
  Key = last->OrderKey;
  return true;
}

// Gives the elements of Row's subtree (a new group row: a few nodes) keys
// spread evenly between Low and High, the keys of the elements before and
// after it in document order; false when they leave no room.
bool PlaceKeys(TElement& Row, int64_t Low, int64_t High) {
  std::vector<TElement*> nodes;
  THtNode* last = Row.GetLastLeaf();
  for (THtNode* n = &Row; n; n = n->GetNextNode()) {
    if (auto* e = TElement::From(n)) nodes.push_back(e);
    if (n == last) break;
  }
  const int64_t step = (High - Low) / int64_t(nodes.size() + 1);
  if (step < 1) return false;
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->OrderKey = Low + step * int64_t(i + 1);
  return true;
}

}  // namespace

void TTableElement::AddGroupRow(int32_t Index, const WString& Text) {
  if (Index < 0 || size_t(Index) >= BodyRows.size() || !BodyRows[size_t(Index)]) return;
  TTableRow* before = BodyRows[size_t(Index)];
  TElement* parent = before->GetParentElement();
  const TGroupRowParts parts(*this, ColCount);
  TElement* row = PutBefore(*parent, before, NewGroupRow(*this, parts));
  FillGroupRow(*row, parts, Text);
  BodyRows.insert(BodyRows.begin() + Index, static_cast<TTableRow*>(row));
}

void TTableElement::GroupByColumn(int32_t Col) {
  if (BodyRows.empty() || Col < 0 || Col >= ColCount) return;
  if (std::find(BodyRows.begin(), BodyRows.end(), nullptr) != BodyRows.end()) BuildGrid();
  // The sort hands over the cells of the column it read.
  std::vector<TColumnCell> cells;
  if (SortColumn != Col) SortRows(*this, Col, &cells);
  if (cells.size() != BodyRows.size()) {
    cells.clear();
    cells.reserve(BodyRows.size());
    for (TTableRow* row : BodyRows) {
      TTableCell* c = row->GetCellAtColumn(Col);
      cells.push_back({c, CellText(c)});
    }
  }
  std::vector<TTableCell*> headers;
  for (TTableRow* row : HeaderRows)
    if (TTableCell* c = row ? row->GetCellAtColumn(Col) : nullptr) headers.push_back(c);
  // Where the groups start, read in one pass over the sorted rows.
  const TGroupRowParts parts(*this, ColCount);
  std::vector<std::pair<size_t, WString>> starts;
  std::vector<TTableCell*> hide;
  hide.reserve(BodyRows.size());
  starts.emplace_back(0, cells.front().Text);
  for (size_t i = 0, current = 0; i < BodyRows.size(); ++i) {
    if (i > 0 && !ClassIs(*BodyRows[i], u"total") && cells[i].Text != cells[current].Text) {
      starts.emplace_back(i, cells[i].Text);
      current = i;
    }
    if (cells[i].Cell) hide.push_back(cells[i].Cell);
  }
  // The group rows are made first, each with its cell and label, so that
  // nothing of the table has changed should making one fail.
  std::vector<std::unique_ptr<TElement>> made;
  std::vector<TTableRow*> groupRows;
  made.reserve(starts.size());
  groupRows.reserve(starts.size());
  for (const auto& [at, label] : starts) {
    std::unique_ptr<TElement> g = NewGroupRow(*this, parts);
    // Its parent to be (the row it goes before has it), so that the cell
    // and the label are made in the document.
    g->SetParentElement(BodyRows[at]->GetParentElement());
    FillGroupRow(*g, parts, label);
    groupRows.push_back(static_cast<TTableRow*>(g.get()));
    made.push_back(std::move(g));
  }
  for (TTableCell* c : headers) {
    HideCell(*c);
    c->SetClassAttr(u"");
  }
  for (TTableCell* c : hide) {
    const bool kept = HideCell(*c);
    if (auto* row = dynamic_cast<TTableRow*>(c->Parent))
      row->HiddenCellsStyled = kept && OnlyCellsShownBut(*row, c);
  }
  // Then each parent's child list is rebuilt once: a group row before each
  // row that starts a group. The sorted rows of a parent stand in its list
  // in their BodyRows order, so one walk along both finds the places.
  // Keys current before (the sort moved nothing): the group rows get keys
  // between their neighbours' on the way, and the document is not
  // renumbered.
  auto* doc = dynamic_cast<THtDocument*>(Document);
  bool keysPlaced = doc && !doc->TreeChanged;
  std::vector<TTableRow*> rows;
  rows.reserve(BodyRows.size() + starts.size());
  for (size_t a = 0, s = 0; a < BodyRows.size();) {
    TElement* parent = BodyRows[a]->GetParentElement();
    size_t b = a + 1;
    while (b < BodyRows.size() && BodyRows[b]->Parent == parent) ++b;
    const size_t first = s;
    while (s < starts.size() && starts[s].first < b) ++s;
    if (first < s) {
      THtNodeList* list = parent->GetNodes();
      std::vector<std::unique_ptr<THtNode>> children = list->ExtractAll();
      size_t next = first;
      int64_t low = parent->OrderKey;
      for (std::unique_ptr<THtNode>& c : children) {
        if (next < s && c.get() == BodyRows[starts[next].first]) {
          if (keysPlaced) keysPlaced = PlaceKeys(*made[next], low, BodyRows[starts[next].first]->OrderKey);
          list->Add(std::unique_ptr<THtNode>(made[next++].release()));
        }
        if (keysPlaced) keysPlaced = LastKeyOf(c.get(), low);
        list->Add(std::move(c));
      }
      // Rows out of that order (never after a sort) get theirs one by one.
      for (; next < s; ++next) PutBefore(*parent, BodyRows[starts[next].first], std::move(made[next]));
    }
    for (size_t i = a, k = first; i < b; ++i) {
      if (k < s && starts[k].first == i) rows.push_back(groupRows[k++]);
      rows.push_back(BodyRows[i]);
    }
    a = b;
  }
  BodyRows.swap(rows);
  RowCount = HeaderCount() + int32_t(BodyRows.size());
  if (!keysPlaced) AfterTreeChange(*this);
  Refresh(*this, true, true, keysPlaced);
}

void TTableElement::UngroupColumn(const WString& Field, int32_t TargetCol) {
  // Taking rows out leaves the keys of the others in order: when they were
  // current before, the document is not renumbered.
  auto* doc = dynamic_cast<THtDocument*>(Document);
  const bool keysCurrent = doc && !doc->TreeChanged;
  TTableCell* target = GetHeaderCell(TargetCol);
  TTableCell* found = nullptr;
  for (TTableRow* row : HeaderRows)
    if (THtNode* c = row && !Field.empty() ? row->FindChildByAttr(u"field", Field) : nullptr) {
      c->SetTag(u"th");
      if (auto* e = TElement::From(c)) e->InvalidateStyle(true);
      if (auto* cell = dynamic_cast<TTableCell*>(c)) found = cell;
    }
  // The group rows go, each parent's list rebuilt once.
  std::vector<TTableRow*> kept;
  kept.reserve(BodyRows.size());
  std::unordered_set<THtNode*> groupRows;
  for (TTableRow* row : BodyRows)
    if (row && ClassIs(*row, u"group"))
      groupRows.insert(row);
    else if (row)
      kept.push_back(row);
  std::unordered_set<THtNode*> parents;
  for (THtNode* g : groupRows) parents.insert(g->Parent);
  for (THtNode* p : parents) {
    THtNodeList* list = p->GetNodes();
    std::vector<std::unique_ptr<THtNode>> children = list->ExtractAll();
    std::vector<std::unique_ptr<THtNode>> dropped;
    for (std::unique_ptr<THtNode>& c : children)
      if (groupRows.count(c.get()))
        dropped.push_back(std::move(c));
      else
        list->Add(std::move(c));
    for (std::unique_ptr<THtNode>& d : dropped) {
      if (auto* r = dynamic_cast<TTableRow*>(d.get())) r->Table = nullptr;
      d.reset();
    }
  }
  BodyRows.swap(kept);
  // The cells shown again: those hidden with their shown styles kept get
  // their display back; the others are styled again.
  const bool siblingRules = SiblingRules(*this);
  bool shownKept = false;
  for (TTableRow* row : BodyRows) {
    const bool keptStyles = row->HiddenCellsStyled && !siblingRules;
    row->HiddenCellsStyled = false;
    for (int32_t k = 0, n = row->GetCount(); k < n; ++k)
      // (A td of the field is shown already: naming it "td" again and
      // styling it would change nothing.)
      if (TElement* c = row->GetChildElement(k);
          c && !Field.empty() && c->Tag != u"td" && c->AttributeIs(u"field", Field)) {
        if (keptStyles && OnlyCellsShownBut(*row, c) && ShowKeptCell(*c)) {
          shownKept = true;
          continue;
        }
        c->SetTag(u"td");
        c->InvalidateStyle(true);
      }
  }
  if (shownKept && doc) doc->Invalidate(TInvalidateKind::ikDisplay);
  RowCount = HeaderCount() + int32_t(BodyRows.size());
  // The row lists are right already: the grid is placed once, by the
  // table's restyle after the cells shown again have their styles.
  Refresh(*this, true, true, keysCurrent);
  if (target && found) {
    // Target may have moved in the rebuilt grid: its column now.
    MoveColumn(found->Column, target->Column);
  }
}

}  // namespace ht
