// The table grid: the row lists, row groups, caption and col elements a
// table reads from its subtree, the placement of cells in rows and columns
// with their spans, the cell look-ups, and the styling of the table parts
// (attributes, cell padding and borders from the table, display fix-ups).
#include <algorithm>
#include <bitset>
#include <charconv>
#include <string>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_published.h"
#include "markup/htmlpars_nodelist.h"
#include "tables/htclasses.h"
#include "tables/httables.h"
#include "tables/httables_edit.h"

namespace ht {

// Turns a table's subtree into a grid of numbered rows and columns, answers cell look-ups on it,
// and adjusts the styles of rows and cells to fit. BuildGrid reads the children into the row lists
// and then PlaceCells gives every shown cell its column. Restyling the table repeats the
// placement, or the whole build when a row was lost or changed its display. Rows and cells reach
// the grid through the row's Table and RowIndex, so look-ups are meaningful only after a build.
// Table attributes such as cellpadding reach cells later, when each cell's style is fixed up.
HT_DEFINE_NODE_CLASS(TTableElement, TElement)
HT_DEFINE_NODE_CLASS(TTableRow, TElement)
HT_DEFINE_NODE_CLASS(TTableCell, TElement)
HT_DEFINE_NODE_CLASS(TTableSection, TElement)

namespace {

using enum TDisplayStyle;

// An element without a style counts as inline, so it is neither hidden nor a table row. Cells not
// styled yet therefore still get a place in the grid, while tests for table-row or table-cell fail
// for them.
TDisplayStyle DisplayOf(const TElement* E) {
  const TBaseElementStyle* s = E ? E->GetStyle() : nullptr;
  return s ? s->Display : dsInline;
}

// The cell defaults a table gives its cells (cellpadding, border): one
// universal rule per table, whose declarations undeclared cell sides take.
std::unique_ptr<TCSSStyleSheet> BuildCellSheet(int32_t Padding, int32_t Border) {
  // A padding of 4 and a border of 1 give
  // "padding-top:4px;border-top-style:solid;border-top-width:1px;" and the same for the other
  // sides. A zero amount writes no declaration at all, so it cannot count as a default of 0px.
  std::string css = "*{";
  static constexpr const char* kSides[] = {"top", "right", "bottom", "left"};
  for (const char* side : kSides) {
    if (Padding != 0) css += std::string("padding-") + side + ":" + std::to_string(Padding) + "px;";
    if (Border != 0) {
      css += std::string("border-") + side + "-style:solid;";
      css += std::string("border-") + side + "-width:" + std::to_string(Border) + "px;";
    }
  }
  css += "}";
  auto sheet = std::make_unique<TCSSStyleSheet>();
  sheet->AddCSS(Utf8ToWide(css), int32_t(0xFF000000u));
  return sheet;
}

}  // namespace

// Accepts surrounding blanks and a leading plus, but the number must fill the rest: " +7 " gives
// 7, while "50%" and "" fail. A failed call may still have changed Value ("3x" leaves 3 in it), so
// callers must not use it after false.
bool ParseTableInteger(WStringView Text, int64_t& Value) {
  std::string s = WideToUtf8(WString(Text));
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return false;
  const size_t b = s.find_last_not_of(" \t\r\n");
  s = s.substr(a, b - a + 1);
  const char* first = s.data();
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, s.data() + s.size(), Value);
  return error == std::errc() && end == s.data() + s.size();
}

// ---- TTableElement: construction ----------------------------------------------------

TTableElement::TTableElement() = default;

TTableElement::~TTableElement() {
  // The rows going with the table need not leave its lists one by one.
  for (std::vector<TTableRow*>* list : {&HeaderRows, &BodyRows})
    for (TTableRow* row : *list)
      if (row) row->Table = nullptr;
  // The lists hold plain pointers to rows, so they are emptied before the subtree that owns those
  // rows is freed.
  ClearGrid();
  // The cells refer to the table's cell defaults: they go first.
  FreeSubtree();
}

void TTableElement::ForgetRow(TTableRow* Row) {
  // Constant time, so that a row group of many rows can go: the slot is
  // emptied and the grid is built again from the tree before it is used.
  const int32_t h = HeaderCount();
  // RowIndex counts header rows first. With 2 header rows, index 5 is slot 3 of BodyRows. The slot
  // is compared with Row before it is emptied, because the index may be stale or the lists already
  // cleared. Until the next build, readers of the lists must expect null entries.
  std::vector<TTableRow*>& list = Row->RowIndex < h ? HeaderRows : BodyRows;
  const int32_t at = Row->RowIndex < h ? Row->RowIndex : Row->RowIndex - h;
  if (at >= 0 && size_t(at) < list.size() && list[size_t(at)] == Row) list[size_t(at)] = nullptr;
  GridBuilt = false;
  if (Document) Document->Invalidate(TInvalidateKind::ikLayout);
}

// Drops what was read from the tree but leaves GridBuilt alone, so each caller decides whether an
// empty grid counts as built. The rows' own Table and RowIndex also stay as they were.
void TTableElement::ClearGrid() {
  HeaderRows.clear();
  BodyRows.clear();
  RowGroups.clear();
  THead = TFoot = Caption = nullptr;
  GridFlags = 0;
  RowCount = 0;
  ColCount = 0;
  ColElementCount = 0;
  ColElements.clear();
}

void TTableElement::SetInnerHTML(const WString& HTML) {
  // Cleared before the base replaces the children: a row destroyed there may call ForgetRow, which
  // then finds empty lists and touches nothing.
  ClearGrid();
  GridBuilt = false;
  TElement::SetInnerHTML(HTML);
  BuildGrid();
}

void TTableElement::SetOuterHTML(const WString& HTML) {
  TElement::SetOuterHTML(HTML);
  BuildGrid();
}

// ---- Building the grid --------------------------------------------------------------

void TTableElement::AppendRow(std::vector<TTableRow*>& List, TElement* Row) {
  // An element that only has the display of a table row is not a TTableRow and is left out. The
  // index given here follows source order and is provisional; BuildGrid numbers the rows again
  // once both lists are complete.
  auto* row = dynamic_cast<TTableRow*>(Row);
  if (!row) return;
  row->RowIndex = RowCount++;
  row->Table = this;
  List.push_back(row);
}

void TTableElement::AddColElement(TElement* Col) {
  int64_t span = 1;
  // The span is set back to 1 on failure because the parser may have left a partial number in it.
  if (!ParseTableInteger(Col->GetAttribute(u"span"), span)) span = 1;
  // A span of 0 or less declares nothing; the count never goes backwards.
  span = std::clamp<int64_t>(span, 0, kMaxColSpan);
  // ColElements has one slot per column, so a col with a span repeats. With 2 columns declared, a
  // col of span 3 fills slots 2, 3 and 4 and the count becomes 5. The span is cut so that the
  // count stays within kMaxTableColumns.
  if (ColElementCount + span > kMaxTableColumns) span = std::max<int64_t>(0, kMaxTableColumns - ColElementCount);
  if (ColElements.size() < size_t(ColElementCount + span)) ColElements.resize(size_t(ColElementCount + span));
  for (int64_t i = 0; i < span; ++i) ColElements[size_t(ColElementCount + i)] = Col;
  ColElementCount += int32_t(span);
}

void TTableElement::BuildGrid() {
  ClearGrid();
  // Set before the work, and it stays set when placing fails. A table with too many columns is
  // thus not built again on every restyle, only after something resets the flag or marks the grid
  // dirty.
  GridBuilt = true;
  GridError.clear();
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    TElement* c = GetChildElement(i);
    if (!c || c->IsTextNode()) continue;
    if (!Caption && c->Tag == u"caption") {
      Caption = c;
      continue;
    }
    if (DisplayOf(c) == dsTableRow || dynamic_cast<TTableRow*>(c)) {
      AppendRow(BodyRows, c);
      continue;
    }
    // Hidden rows of a group are skipped and take no grid index, so a row that is shown or hidden
    // later needs a fresh build. TTableRow::CalculateStyle asks for one through gfGridDirty.
    const auto rowsOf = [&](TElement* Group, std::vector<TTableRow*>& List) {
      for (int32_t k = 0, m = Group->GetCount(); k < m; ++k)
        if (TElement* r = Group->GetChildElement(k); r && dynamic_cast<TTableRow*>(r) && DisplayOf(r) != dsNone)
          AppendRow(List, r);
    };
    if (c->Tag == u"thead") {
      THead = c;
      rowsOf(c, HeaderRows);
    } else if (c->Tag == u"tbody") {
      RowGroups.push_back(c);
      rowsOf(c, BodyRows);
    } else if (c->Tag == u"tfoot") {
      // Foot rows join BodyRows at the place where the foot stands in the source; they are not
      // moved to the end.
      TFoot = c;
      rowsOf(c, BodyRows);
    } else if (c->Tag == u"col") {
      AddColElement(c);
    } else if (c->Tag == u"colgroup") {
      for (int32_t k = 0, m = c->GetCount(); k < m; ++k)
        if (TElement* col = c->GetChildElement(k); col && col->Tag == u"col") AddColElement(col);
    }
  }
  // Grid indexes: header rows first, whatever their place in the source.
  for (size_t i = 0; i < HeaderRows.size(); ++i) HeaderRows[i]->RowIndex = int32_t(i);
  // Two body rows followed by a thead with one row were numbered 0, 1 and 2 in source order; now
  // the header row is 0 and the body rows are 1 and 2. This must precede PlaceCells, where row
  // spans are limited by RowIndex.
  for (size_t i = 0; i < BodyRows.size(); ++i) BodyRows[i]->RowIndex = int32_t(HeaderRows.size() + i);
  // A caption directly under the table wins. Otherwise one inside the head, or inside the first
  // row group when there is no head, is taken.
  if (!Caption) {
    TElement* holder = THead ? THead : (RowGroups.empty() ? nullptr : RowGroups.front());
    for (int32_t k = 0, m = holder ? holder->GetCount() : 0; k < m; ++k)
      if (TElement* c = holder->GetChildElement(k); c && c->Tag == u"caption") {
        Caption = c;
        break;
      }
  }
  if (RowGroups.empty() && !BodyRows.empty()) WrapRowsInGroup();
  try {
    PlaceCells();
  } catch (const EHtException& e) {
    // Never half placed: the table then lays out as an empty one.
    GridError = e.what();
    for (std::vector<TTableRow*>* list : {&HeaderRows, &BodyRows})
      for (TTableRow* row : *list)
        if (row) row->Table = nullptr;
    ClearGrid();
    HtHost().DebugOutput("table: " + GridError);
  }
}

void TTableElement::WrapRowsInGroup() {
  // Rows directly under the table go into an implied row group, which
  // takes the place of the first of them. The child list is rebuilt in one
  // pass, so that this stays linear in the rows.
  std::unique_ptr<THtNode> owned = TTableSection::ClassInfo().Create();
  auto* group = TElement::From(owned.get());
  if (!group) return;
  group->SetTag(u"tbody");
  group->Document = Document;
  if (HasFlag(nfHasOutOfFlow)) group->SetFlag(nfHasOutOfFlow, true);
  if (HasFlag(nfHasFloats)) group->SetFlag(nfHasFloats, true);
  THtNodeList* list = GetNodes();
  // The children are taken out and put back in order, with the group inserted where the first row
  // stood: caption, tr, tr becomes caption, tbody holding both rows. Children that are not rows
  // keep their order, and those after the first row end up behind the group.
  std::vector<std::unique_ptr<THtNode>> children = list->ExtractAll();
  int64_t firstKey = 0;
  for (std::unique_ptr<THtNode>& child : children) {
    auto* row = dynamic_cast<TTableRow*>(child.get());
    if (!row) {
      list->Add(std::move(child));
      continue;
    }
    if (owned) {
      firstKey = row->OrderKey;
      list->Add(std::move(owned));
      group->SetParentElement(this);
    }
    group->GetNodes()->Add(std::move(child));
    row->SetParentElement(group);
  }
  RowGroups.push_back(group);
  group->OrderKey = firstKey - 1;
  if (Document) {
    // The group needs a key of its own before its rows.
    Document->Invalidate(TInvalidateKind::ikTreeOrder);
    group->UpdateContainingBlock();
    group->CalculateStyle(Document->GetStyleSheet());
  }
}

void TTableElement::SetGridColumnCount(int32_t Count) {
  // Count equal to kMaxTableColumns is refused too. The exception leaves PlaceCells midway, and
  // both of its callers catch it and clear the grid.
  if (Count >= kMaxTableColumns) HtRaise<EHtException>("Too many table columns");
  ColCount = uint16_t(Count);
}

// Walks the rows from top to bottom, giving each shown cell the next column not covered from
// above. It needs complete row lists and RowCount, because GetRowSpan cuts a span at the table's
// last row. One occupied array serves header and body rows, so a header cell's span can reach into
// the body.
void TTableElement::PlaceCells() {
  // Per column, the further rows a row span from above still covers.
  std::vector<int32_t> occupied(size_t(kMaxTableColumns), 0);
  int32_t count = 0;
  ColCount = 0;
  // The span flags are worked out afresh, but a pending gfGridDirty survives, since placing the
  // cells again does not read the row lists from the tree.
  GridFlags &= gfGridDirty;
  const auto placeRow = [&](TTableRow& Row, int32_t Index) {
    Row.RowIndex = Index;
    int32_t c = -1;
    for (int32_t i = 0, n = Row.GetCount(); i < n; ++i) {
      auto* cell = TTableCell::From(Row.GetChildElement(i));
      // A hidden cell takes no column and keeps its old Column value, which is why look-ups by
      // column must test the display as well.
      if (!cell || DisplayOf(cell) == dsNone) continue;
      ++c;
      while (c < count && occupied[size_t(c)] > 0) --occupied[size_t(c)], ++c;
      if (c >= count) SetGridColumnCount(c + 1), count = c + 1;
      // Each covered column passed on the way here used up one row of its span. If the first cell
      // of row 0 has rowspan 2, occupied[0] is 1; in row 1 it drops to 0 and the first cell lands
      // in column 1.
      cell->Column = uint16_t(c);
      const int32_t span = cell->ColSpan, rows = cell->GetRowSpan();
      // The columns are capped at the end of the array, as a colspan may reach beyond the largest
      // table.
      for (int32_t k = c, last = std::min(kMaxTableColumns - 1, c + span - 1); k <= last; ++k)
        occupied[size_t(k)] = rows - 1;
      if (count <= c + 1) SetGridColumnCount(c + 1), count = c + 1;
      c += span - 1;
      // Trailing columns of a spanning cell count only when col elements
      // declare them.
      if (count <= c && ColElementCount > c) SetGridColumnCount(c + 1), count = c + 1;
      if (span > 1) GridFlags |= gfHasColSpan;
      if (rows > 1) GridFlags |= gfHasRowSpan;
    }
    // Covered columns right after the row's last cell are used up as well. If row 0 is A, B with B
    // of rowspan 2, and row 1 holds only C, column 1 is released here; otherwise row 2 would push
    // its second cell to column 2.
    if (c < count - 1) {
      ++c;
      while (c < count && occupied[size_t(c)] > 0) --occupied[size_t(c)], ++c;
    }
  };
  for (size_t i = 0; i < HeaderRows.size(); ++i) placeRow(*HeaderRows[i], int32_t(i));
  for (size_t i = 0; i < BodyRows.size(); ++i) {
    tableedit::PrefetchRowsAhead(BodyRows, i);
    placeRow(*BodyRows[i], int32_t(HeaderRows.size() + i));
  }
  // Declared columns exist even when no row has cells for them.
  if (count < ColElementCount) SetGridColumnCount(ColElementCount), count = ColElementCount;
}

// ---- Look-ups -----------------------------------------------------------------------

TTableRow* TTableElement::GetRow(int32_t Index) const {
  // An index outside the lists, negative ones included, throws from at(). The answer can be null
  // for a row that was destroyed since the last build.
  const int32_t h = HeaderCount();
  if (Index < h) return HeaderRows.at(size_t(Index));
  return BodyRows.at(size_t(Index - h));
}

// Matches any column the cell spans: Column 1 with ColSpan 3 answers for 1, 2 and 3. Only this
// row's own cells are searched, so a column covered by a row span from above gives null.
TTableCell* TTableRow::GetCellAtColumn(int32_t Col) const {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (auto* cell = TTableCell::From(GetChildElement(i));
        cell && Col >= cell->Column && Col <= cell->Column + cell->ColSpan - 1 && DisplayOf(cell) != dsNone)
      return cell;  // (a hidden cell has no place in the grid)
  return nullptr;
}

TTableCell* TTableElement::GetCell(int32_t Col, int32_t Row) const {
  if (Row >= RowCount) HtRaise<ERangeError>("Table row index out of range");
  TTableRow* row = GetRow(Row);
  return row ? row->GetCellAtColumn(Col) : nullptr;
}

TTableCell* TTableElement::GetLastCell() const {
  if (RowCount == 0 || ColCount == 0) return nullptr;
  TTableRow* row = GetRow(RowCount - 1);
  return row ? row->GetCellAtColumn(ColCount - 1) : nullptr;
}

// With several header rows the lowest one is asked first, and the cell must start at Col. For a
// top cell over columns 0 and 1 with two cells below it, column 1 gives the second lower cell. A
// single header row also matches columns inside a span.
TTableCell* TTableElement::GetHeaderCell(int32_t Col) const {
  if (HeaderRows.empty()) return nullptr;
  if (HeaderRows.size() == 1) return HeaderRows.front() ? HeaderRows.front()->GetCellAtColumn(Col) : nullptr;
  for (size_t r = HeaderRows.size(); r-- > 0;)
    if (HeaderRows[r])
      for (int32_t i = 0, n = HeaderRows[r]->GetCount(); i < n; ++i)
      if (auto* cell = dynamic_cast<TTableCell*>(HeaderRows[r]->GetChildElement(i));
          cell && DisplayOf(cell) == dsTableCell && cell->Column == Col)
        return cell;
  return nullptr;
}

TTableElement* TTableCell::GetTable() const {
  auto* row = dynamic_cast<TTableRow*>(GetParentElement());
  // The row's link is the short way. Cells whose row is not linked or not yet styled as a row look
  // for the nearest ancestor tagged table instead.
  if (row && DisplayOf(row) == dsTableRow && row->ValidTable()) return row->Table;
  for (TElement* p = GetParentElement(); p; p = p->GetParentElement())
    if (p->Tag == u"table") return dynamic_cast<TTableElement*>(p);
  return nullptr;
}

int32_t TTableCell::GetRowIndex() const {
  auto* row = dynamic_cast<TTableRow*>(GetParentElement());
  return row ? row->RowIndex : 0;
}

// RowSpanAttr keeps the declared span, since the row count is unknown while attributes are read;
// the limit is applied on each call. A rowspan of 10 in row 3 of 5 gives 2, and the result is
// never below 1.
int32_t TTableCell::GetRowSpan() const {
  int64_t span = RowSpanAttr;
  if (span <= 1) return 1;
  auto* row = dynamic_cast<TTableRow*>(GetParentElement());
  if (row && DisplayOf(row) == dsTableRow && row->ValidTable())
    span = std::min<int64_t>(span, row->Table->RowCount - row->RowIndex);
  return int32_t(std::clamp<int64_t>(span, 1, 1 << 30));
}

TTableCell* TTableCell::NextSiblingCell() const {
  for (TElement* e = NextSiblingElement(); e; e = e->NextSiblingElement())
    if (auto* cell = dynamic_cast<TTableCell*>(e)) return cell;
  return nullptr;
}

TTableCell* TTableCell::PreviousSiblingCell() const {
  for (TElement* e = PreviousSiblingElement(); e; e = e->PreviousSiblingElement())
    if (auto* cell = dynamic_cast<TTableCell*>(e)) return cell;
  return nullptr;
}

TTableCell* TTableCell::GetNextCell() const {
  if (TTableCell* c = NextSiblingCell()) return c;
  TTableElement* t = GetTable();
  const int32_t r = GetRowIndex();
  // Null when the next row has no cell of its own at column 0, for example because a row span
  // covers it.
  if (t && r + 1 < t->RowCount) return t->GetCell(0, r + 1);
  return nullptr;
}

TTableCell* TTableCell::GetPreviousCell() const {
  if (TTableCell* c = PreviousSiblingCell()) return c;
  TTableElement* t = GetTable();
  const int32_t r = GetRowIndex();
  // The test against RowCount keeps GetCell from raising when the grid was cleared and the row
  // still has its old index. A previous row that ends before the last column gives null.
  if (t && r > 0 && r - 1 < t->RowCount) return t->GetCell(std::max(0, t->ColCount - 1), r - 1);
  return nullptr;
}

// ---- Styling of the table parts -----------------------------------------------------

void TTableElement::AttributeChanged(std::string_view Name, const WString& Value) {
  TElement::AttributeChanged(Name, Value);
  const std::string value = WideToUtf8(Value);
  int64_t n = 0;
  if (Name == "cellspacing") {
    SetPresentationalStyle("border-spacing", value + "px");
  } else if (Name == "cellpadding") {
    if (ParseTableInteger(Value, n)) CellPadding = int32_t(std::clamp<int64_t>(n, 0, 10000));
  } else if (Name == "border") {
    if (value == "0") return;
    // A border attribute without a value counts as 1; text that is no integer changes nothing.
    if (value.empty())
      n = 1;
    else if (!ParseTableInteger(Value, n))
      return;
    BorderAttr = int32_t(std::clamp<int64_t>(n, 0, 10000));
    SetPresentationalStyle("border-width", std::to_string(BorderAttr) + "px");
    SetPresentationalStyle("border-style", "solid");
  } else if (Name == "bordercolor") {
    SetPresentationalStyle("border-color", value);
  }
}

void TTableCell::AttributeChanged(std::string_view Name, const WString& Value) {
  TElement::AttributeChanged(Name, Value);
  int64_t n = 0;
  if (Name == "colspan" && ParseTableInteger(Value, n)) ColSpan = uint16_t(std::clamp<int64_t>(n, 1, kMaxColSpan));
  if (Name == "rowspan") RowSpanAttr = ParseTableInteger(Value, n) && n > 1 ? int32_t(std::min<int64_t>(n, 1 << 30)) : 1;
}

bool TTableElement::CalculateStyle(TCSSStyleSheet* Sheet) {
  const bool result = TElement::CalculateStyle(Sheet);
  TBaseElementStyle* s = Style.get();
  if (!s) return result;
  CollapsedBorders = s->GetBorderCollapse() == TBorderCollapse::bcCollapse;
  // A width of exactly 0 ("width=0" of old pages) counts as no width.
  if (s->Present.test(cssprop::Width)) {
    TMeasure w;
    s->GetWidthMeasure(w);
    if (!w.IsAuto() && w.Value == 0) {
      std::bitset<256> width;
      width.set(cssprop::Width);
      s->RemoveProperties(width);
    }
  }
  if (s->Display != dsTable && s->Display != dsInlineTable) SetFlag(nfHasBackground, true);
  // Empty page ranges, with the last row before the first.
  PageFirstHeaderRow = PageFirstBodyRow = 0;
  PageLastBodyRow = PageLastHeaderRow = -1;
  // Rows styled before this point may have set gfGridDirty; then the tree is read again. Otherwise
  // the lists are still right and only the cells are placed anew, since their display may have
  // changed.
  if (!GridBuilt || (GridFlags & gfGridDirty)) {
    BuildGrid();
    GridFlags &= uint8_t(~gfGridDirty);
  } else if (RowCount > 0) {
    try {
      PlaceCells();
    } catch (const EHtException& e) {
      GridError = e.what();
      ClearGrid();
    }
  }
  // Done after the build, which fills these members. It overrides whatever display the style
  // sheets gave.
  for (TElement* g : RowGroups)
    if (g->GetStyle()) g->GetStyle()->Display = dsTableRowGroup;
  for (TElement* g : {THead, TFoot})
    if (g && g->GetStyle()) g->GetStyle()->Display = dsTableRowGroup;
  return result;
}

TTableRow::TTableRow() = default;

// A row whose containing block is its own section answers the section's position, without adding
// an offset of its own; GetRealTop does the same.
float TTableRow::GetRealLeft() {
  if (auto* g = dynamic_cast<TTableSection*>(ContainingBlock); g && g == Parent) return g->GetRealLeft();
  return TElement::GetRealLeft();
}

float TTableRow::GetRealTop() {
  if (auto* g = dynamic_cast<TTableSection*>(ContainingBlock); g && g == Parent) return g->GetRealTop();
  return TElement::GetRealTop();
}

TTableRow::~TTableRow() {
  if (TTableElement* t = ValidTable()) t->ForgetRow(this);
}

bool TTableRow::CalculateStyle(TCSSStyleSheet* Sheet) {
  // Read before the base call, which changes the style. A row styled for the first time counts as
  // inline, so becoming a table row marks the grid dirty.
  const TDisplayStyle before = Style ? Style->Display : dsInline;
  const bool result = TElement::CalculateStyle(Sheet);
  TBaseElementStyle* s = Style.get();
  if (!s) return result;
  // A row moved out of its table forgets it.
  if (Table && !ValidTable()) {
    Table->ForgetRow(this);
    Table = nullptr;
  }
  if (!Table && ContainingBlock) {
    // The containing block, or the one above it (the row group's table).
    Table = dynamic_cast<TTableElement*>(ContainingBlock);
    if (!Table && ContainingBlock->ContainingBlock != ContainingBlock)
      Table = dynamic_cast<TTableElement*>(ContainingBlock->ContainingBlock);
  }
  if (!Table) {
    if (s->Display != dsNone) s->Display = dsBlock;
    return result;
  }
  if (s->Display != dsNone) s->Display = dsTableRow;
  if (before != s->Display) Table->GridFlags |= gfGridDirty;
  return result;
}

TTableCell::TTableCell() = default;

void TTableCell::FixupStyle() {
  TElement::FixupStyle();
  // A hidden cell styled again has the style of its hidden state.
  if (auto* row = dynamic_cast<TTableRow*>(Parent)) row->HiddenCellsStyled = false;
  TBaseElementStyle* s = Style.get();
  if (!s) return;
  TTableElement* table = GetTable();
  std::bitset<256> margins;
  for (uint8_t id : {cssprop::Margin, cssprop::MarginTop, cssprop::MarginRight, cssprop::MarginBottom,
                     cssprop::MarginLeft})
    margins.set(id);
  // Cells have no margins. The declarations go, and so do the box values already computed from
  // them.
  s->RemoveProperties(margins);
  MarginTop = MarginRight = MarginBottom = MarginLeft = 0;
  if (!table) {
    if (s->Display != dsNone) s->Display = dsBlock;
    return;
  }
  if (s->Display != dsNone) s->Display = dsTableCell;
  if (table->CellPadding != 0 || table->BorderAttr != 0) {
    TCSSStyleSheet* defaults = table->CellDefaults();
    TCSSWeightList weights;
    defaults->AddUniversalValues(weights);
    // Sides run top, right, bottom, left. The width test below adds the side number to
    // BorderTopWidth, so the four width ids must be consecutive in this same order.
    static constexpr uint8_t kStyleOf[4][2] = {{cssprop::BorderTopStyle, cssprop::BorderTop},
                                               {cssprop::BorderRightStyle, cssprop::BorderRight},
                                               {cssprop::BorderBottomStyle, cssprop::BorderBottom},
                                               {cssprop::BorderLeftStyle, cssprop::BorderLeft}};
    // Only a style or a border shorthand makes a side declared. A cell with just a border width
    // still takes the solid style from the table.
    const auto borderDeclared = [&](int Side) {
      return s->Present.test(cssprop::Border) || s->Present.test(cssprop::BorderStyle) ||
             s->Present.test(kStyleOf[Side][0]) || s->Present.test(kStyleOf[Side][1]);
    };
    // Decided before any default is added (a side's style default would
    // otherwise hide its width default).
    bool sideFree[4];
    for (int side = 0; side < 4; ++side) sideFree[side] = !borderDeclared(side);
    const bool paddingDeclared = s->Present.test(cssprop::Padding);
    const auto wanted = [&](const TCSSValue* Decl) {
      if (!Decl || !Decl->Prop) return false;
      const uint8_t id = Decl->Prop->Id;
      bool take = false;
      if (id == cssprop::PaddingTop || id == cssprop::PaddingRight || id == cssprop::PaddingBottom ||
          id == cssprop::PaddingLeft) {
        take = !s->Present.test(id) && !paddingDeclared;
      } else {
        for (int side = 0; side < 4; ++side)
          if (id == kStyleOf[side][0] || id == cssprop::BorderTopWidth + side) take = sideFree[side];
      }
      // The last test stops a value from being added twice, as the second pass marks each one
      // present. With cellpadding 4 and a cell that declares only padding-left, three values are
      // added.
      return take && !s->Present.test(id);
    };
    // Counted first, so that the values grow once (growing them step by
    // step cost more than the rest of the cell's fix-ups together).
    std::bitset<256> counted;
    size_t extra = 0;
    for (int32_t i = 0; i < weights.Count(); ++i)
      if (const TCSSValue* decl = weights.GetValue(i); wanted(decl) && !counted.test(decl->Prop->Id))
        counted.set(decl->Prop->Id), ++extra;
    if (extra) s->Values.reserve(s->Values.size() + extra);
    bool added = false;
    for (int32_t i = 0; i < weights.Count(); ++i) {
      TCSSValue* decl = weights.GetValue(i);
      if (!wanted(decl)) continue;
      s->Values.push_back(decl);
      s->Present.set(decl->Prop->Id);
      added = true;
    }
    if (added) {
      // The base fix-up ran without these defaults, so the flags and the box sizes are brought up
      // to date before the borders are fitted.
      s->UpdateSummaryFlags();
      UpdateBoxMetrics();
    }
  }
  // Cells never float.
  s->Present.reset(cssprop::Float);
  // Restyled without a new layout, a collapsed cell keeps the halves.
  FitBordersToGrid();
}

// Gives the full widths, before any halving for collapsed borders, and all zeros when the cell has
// no style or bit 1 of SummaryFlags is clear.
TRectF TTableCell::DeclaredBorders() const {
  TBaseElementStyle* s = Style.get();
  if (!s || !(s->SummaryFlags & 1)) return {};
  const auto clean = [](float V) { return std::fabs(V) < 1e-6f ? 0.0f : V; };
  return {clean(s->GetBorderLeftWidth()), clean(s->GetBorderTopWidth()), clean(s->GetBorderRightWidth()),
          clean(s->GetBorderBottomWidth())};
}

bool TTableCell::HasCollapsedBorders() const {
  const TTableElement* table = GetTable();
  return table && table->CollapsedBorders && !HasFlag(nfVerticalWriting);
}

void TTableCell::FitBordersToGrid() {
  if (!HasCollapsedBorders()) return;
  // Halves the declared widths, not the current fields, so repeated calls do not shrink a border
  // further: 3px gives 1.5 each time.
  const TRectF b = DeclaredBorders();
  BorderLeft = b.Left / 2;
  BorderTop = b.Top / 2;
  BorderRight = b.Right / 2;
  BorderBottom = b.Bottom / 2;
}

TCSSStyleSheet* TTableElement::CellDefaults() {
  if (!CellSheet || CellSheetPadding != CellPadding || CellSheetBorder != BorderAttr) {
    // Cells styled before keep pointing into the old rules until they are
    // styled again: the table keeps them while it lives.
    if (CellSheet) RetiredCellSheets.push_back(std::move(CellSheet));
    CellSheet = BuildCellSheet(CellPadding, BorderAttr);
    CellSheetPadding = CellPadding;
    CellSheetBorder = BorderAttr;
  }
  return CellSheet.get();
}

THAlign TTableCell::GetDefaultTextAlign() {
  if (Tag == u"th") return THAlign::thCenter;
  return TElement::GetDefaultTextAlign();
}

uint32_t TTableCell::GetDefaultBorderColor() {
  // When the table declares a colour for all borders or for the top one, its top colour serves as
  // the default for every side of the cell.
  if (TTableElement* t = GetTable(); t && t->GetStyle()) {
    TBaseElementStyle* ts = t->GetStyle();
    if (ts->Present.test(cssprop::BorderColor) || ts->Present.test(cssprop::BorderTopColor))
      return ts->GetBorderSideColor(cssprop::BorderTop, cssprop::BorderTopColor, cssprop::BorderTopStyle);
  }
  return TElement::GetDefaultBorderColor();
}

bool TTableCell::IsShrinkToFit() {
  TTableElement* t = GetTable();
  if (!t || !Style) return false;
  TMeasure w;
  Style->GetWidthMeasure(w);
  // A cell with a fixed width does not shrink. One with an automatic width, or a percentage within
  // a containing block, follows the table.
  if (w.IsAuto() || (w.Unit == TMeasureUnit::muPercent && ContainingBlock)) return t->IsShrinkToFit();
  return false;
}

// ---- Registration -------------------------------------------------------------------

// What page scripts use of tables: the table's sort column (set: the body
// rows are sorted by it, as a click on a sort header does; -1 takes the
// markers away) and a cell's grid column, as the sort headers of report
// tables use them: this.upto('table').SortColumn := this.parent.Col.
static void PublishTableProperties() {
  HtPublishElementProperty({&TTableElement::ClassInfo(), "SortColumn",
                            [](TElement& e) -> int64_t { return static_cast<TTableElement&>(e).SortColumn; },
                            [](TElement& e, int64_t col) {
                              auto& t = static_cast<TTableElement&>(e);
                              // A column outside the grid is ignored without an error. Col below
                              // has no setter.
                              if (col >= -1 && col < t.ColCount) t.SetSortColumn(int32_t(col));
                            }});
  HtPublishElementProperty({&TTableCell::ClassInfo(), "Col",
                            [](TElement& e) -> int64_t { return static_cast<TTableCell&>(e).Column; }, nullptr});
}

void HtRegisterTableClasses() {
  RegisterElementClass(u"table", &TTableElement::ClassInfo());
  RegisterElementClass(u"tr", &TTableRow::ClassInfo());
  // Both cell tags share one class; code that must tell them apart looks at Tag, as the default
  // text alignment does.
  RegisterElementClass(u"td", &TTableCell::ClassInfo());
  RegisterElementClass(u"th", &TTableCell::ClassInfo());
  for (const char16_t* group : {u"thead", u"tbody", u"tfoot"}) RegisterElementClass(group, &TTableSection::ClassInfo());
  RegisterTableQuery();
  HtRegisterCellRelayout();
  HtRegisterFormClasses();
}

const THtUnit& HtTablesUnit() {
  static constexpr THtUnit unit{"tables", 6,
                                [](IHtHost&) {
                                  HtRegisterTableClasses();
                                  PublishTableProperties();
                                },
                                [] {
                                  HtUnpublishElementProperties(TTableElement::ClassInfo());
                                  HtUnpublishElementProperties(TTableCell::ClassInfo());
                                }};
  return unit;
}

}  // namespace ht
