// Tables: the table, row and cell elements (TTableElement, TTableRow,
// TTableCell), the grid of rows and columns the table builds from its
// subtree, the column widths (TTableColumns), the table's vertical layout
// and its painting. The classes reach documents through the tag registry:
// HtTablesUnit (or HtRegisterTableClasses) registers "table", "tr", "td",
// "th" and the row groups "thead", "tbody" and "tfoot".
//
// Ownership: the table owns its column measures; the row lists, row
// groups, caption and col elements are plain pointers into the element
// tree, which owns them. Rows and cells point back to their table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "base/htinit.h"
#include "render/htmldraw.h"

namespace ht {

class TTableElement;
class THtDocument;
class TTableRow;
class TTableCell;
class TTableSection;
class TRowSums;

// Limits of the grid.
inline constexpr int32_t kMaxTableColumns = 2048;  // ColCount stays below it
inline constexpr int32_t kMaxColSpan = 1024;

// Width classes of a column (TTableColumn::WidthClass) and the masks the
// distribution passes take.
inline constexpr uint8_t wcAuto = 1, wcPercent = 2, wcFixed = 4, wcEmpty = 8;
inline constexpr uint8_t kMaskAuto = 1, kMaskPercent = 2, kMaskAll = 7, kMaskEmpty = 8;

// Grid flags of a table.
inline constexpr uint8_t gfHasColSpan = 1, gfHasRowSpan = 2, gfGridDirty = 8;

// A column width: px, or a percentage of the table's ColPercentBase until
// the end of a distribution.
struct TColumnWidth {
  float Value = 0;
  bool Percent = false;
};

// What one grid column needs and gets.
struct TTableColumn {
  // Entry s - 1: over the cells that start in the column and span s
  // columns, the largest max-content, min-content and declared width.
  std::vector<float> SpanMax, SpanMin, SpanSpecified;
  uint8_t WidthClass = 0;
  float MinWidth = 0;
  float PrefWidth = 0;
  float SpecifiedPx = 0;
  bool IsPercent = false;
  bool AutoWidth = true;
  TColumnWidth Width;
  TElement* ColElement = nullptr;

  static float Entry(const std::vector<float>& V, int32_t Span) {
    return Span >= 1 && size_t(Span) <= V.size() ? V[size_t(Span - 1)] : 0;
  }
  static void Raise(std::vector<float>& V, int32_t Span, float Value);
  float GetMaxContribution(int32_t Span) const;
};

// The columns of one table and the width distribution over them.
class TTableColumns {
 public:
  explicit TTableColumns(TTableElement* Owner, int32_t Count) : Items(size_t(Count)), Table(Owner) {}
  int32_t PercentCount = 0;
  int32_t AutoCount = 0;
  float PercentSum = 0;
  std::vector<TTableColumn> Items;
  TTableElement* Table;

  int32_t Count() const { return int32_t(Items.size()); }
  // Width in px of column I (a percentage against the table's base).
  float Px(int32_t I) const;
  void SetPx(int32_t I, float Value) {
    Items[size_t(I)].Width = {Value, false};
    Offsets.clear();
  }
  // Column widths written into col elements (httables_resize.cpp).
  void ResizeColumn(int32_t Col, float W);
  void RewriteColElements();
  void UpdateColElements();
  // X with at most one decimal: 33.33 -> "33.3", 49.96 -> "50".
  static std::string FormatPercent(float X);
  // Running sums of GetWidth for the cell placement of a layout pass
  // (Offsets[i] = columns 0 .. i - 1), so that a cell's place costs
  // constant time; made by FreezeOffsets, dropped by any width change.
  std::vector<float> Offsets;
  void FreezeOffsets();
  // max(MinWidth, Px).
  float GetWidth(int32_t I) const;
  void Classify();
  bool AllSpecified() const;
  float GetMinTotal() const;
  float GetPreferredTotal() const;
  float GetMaxPercentRatio() const;
  void NormalizePercents();
  float SpanWidth(int32_t Col, int32_t Span) const;
  float ColumnOffset(int32_t Col, int32_t Span) const;
  float SumWidths() const;
  float SumRange(int32_t From, int32_t To) const;
  void InitWidths(uint8_t Mask);
  void SatisfySpanMinimum(int32_t Col, uint8_t Mask);
  void ResetToMinimum(uint8_t Mask);
  void SatisfyAllSpanMinimums();
  void ShrinkInOrder(float Amount);
  void ShrinkClass(uint8_t Mask, float Amount);
  void GrowClass(uint8_t Mask, bool NoSpreading, float Amount);

 private:
  bool InMask(int32_t I, uint8_t Mask) const { return (Items[size_t(I)].WidthClass & Mask) != 0; }
  bool IsAutoCol(int32_t I) const { return (Items[size_t(I)].WidthClass & wcAuto) != 0; }
  void Grow(int32_t I, float By) { SetPx(I, Px(I) + By); }
  void SpreadOverAuto(int32_t From, int32_t To, float Amount);
};

class TTableElement : public TElement {
  HT_DECLARE_NODE_CLASS(TTableElement)

 public:
  // Sets the bounds of the laid-out table to reach the editor's insert
  // marks where the document shows them, to its box otherwise.
  void FitBoundsToMarks();
  TTableElement();
  ~TTableElement() override;

  // ---- Grid ----
  int16_t SortColumn = -1;
  uint16_t ColCount = 0;
  bool SortAscending = false;
  bool SortApplied = false;
  bool CollapsedBorders = false;
  int32_t RowCount = 0;
  float ColPercentBase = 0;
  std::vector<TTableRow*> HeaderRows, BodyRows;
  uint8_t GridFlags = 0;
  bool GridBuilt = false;
  // The layout epoch of the pass that last built the grid for its layout.
  uint32_t GridEpoch = 0;
  std::unique_ptr<TTableColumns> Columns;
  std::vector<TElement*> ColElements;
  int32_t ColElementCount = 0;
  int32_t BorderAttr = 0;
  int32_t HSpacing = 2, VSpacing = 2;
  int32_t CellPadding = 1;
  TElement* THead = nullptr;
  TElement* TFoot = nullptr;
  std::vector<TElement*> RowGroups;
  TElement* Caption = nullptr;
  // The error of the last grid build that failed (the table is then laid
  // out empty); empty when the grid is whole.
  std::string GridError;

  // ---- Editor marks (-1 idle) ----
  int32_t RowMark = -1, ColMark = -1;

  // ---- Layout bookkeeping ----
  int32_t PageFirstBodyRow = 0, PageLastBodyRow = -1, PrevPageLastBodyRow = -1;
  int32_t PageFirstHeaderRow = 0, PageLastHeaderRow = 0, PrevPageLastHeaderRow = -1;
  bool HeaderPending = true;
  // While rows are stacked: the running sums of row heights plus spacing
  // (RowBottoms[i] = rows 0 .. i - 1), so that a spanning cell's height is
  // read in constant time. Empty otherwise.
  std::vector<float> RowBottoms;
  // Whether the table's style draws borders.
  bool HasTableBorders() const { return HasFlag(nfHasBorders) || (Style && (Style->SummaryFlags & 1)); }

  // Rebuilds row lists, row groups, caption, col elements and the implied
  // tbody, then places the cells. A failure leaves an empty grid and is
  // kept in GridError.
  void BuildGrid();
  // Row indexes, cell columns, ColCount and GridFlags. Raises "Too many
  // table columns" (the grid is then left empty by the callers).
  void PlaceCells();
  void SetGridColumnCount(int32_t Count);
  // A row that goes: out of the row lists, and the grid is rebuilt at the
  // next restyle.
  void ForgetRow(TTableRow* Row);
  TTableRow* GetRow(int32_t Index) const;
  TTableCell* GetCell(int32_t Col, int32_t Row) const;
  TTableCell* GetLastCell() const;
  TTableCell* GetHeaderCell(int32_t Col) const;
  int32_t HeaderCount() const { return int32_t(HeaderRows.size()); }

  // ---- Column widths ----
  void MeasureColumns();
  void ComputeColumnWidths(float Avail);
  bool IsFixedLayout();

  // ---- Vertical layout ----
  float GetRowsHeight(int32_t From, int32_t Count) const;
  // Where rows start inside the content box: after the spacing before the
  // first column (0 with collapsed borders).
  float RowInset() const { return CollapsedBorders ? 0 : float(HSpacing); }
  // With collapsed borders the grid lines at the table's edges run through
  // the middle of the table's borders: rows start half the left border to
  // the left of the content box and half the top border above it.
  float GridShiftX() const { return CollapsedBorders && HasTableBorders() ? BorderLeft / 2 : 0; }
  float GridShiftY() const { return CollapsedBorders && HasTableBorders() ? BorderTop / 2 : 0; }
  void DistributeRowSpanHeight(int32_t RowIndex);
  void GrowRows(int32_t From, int32_t To, float Extra);
  void ShrinkRows(int32_t From, int32_t To, float Excess);
  void UniteSectionBox(TElement* Group);
  // After an edit of Cell's content (httables_relayout.cpp): lays out the
  // cell again at its column's width, places its row again and, when the
  // row's height changed, moves the rows after it and takes the table's
  // height anew. False where the table is to be laid out whole: the column
  // widths may change, or the rows do not follow from their cells alone
  // (spanning cells, a caption, collapsed borders, a declared height,
  // fixed layout, a table inside a cell); the boxes of the row may then be
  // half placed.
  bool RelayoutCell(TTableCell& Cell);
  // Whether the measures of column Col (of single-column cells) are what
  // the cells give now.
  bool ColumnMeasureHolds(int32_t Col) const;

  // ---- Painting ----
  void PaintLayerRows(const TPaintContext& P);
  void PaintRowBackgrounds(int32_t From, int32_t To, const TPaintContext& P);
  // The editor's row or column insert mark (httables_marks.cpp); Rows is
  // the paint context of the rows (the table's content origin).
  void PaintInsertMarks(const TPaintContext& Rows);
  // The insert marks under the point (X, Y; the rows' content origin at
  // (OriginX, OriginY) in the same space) for the mark kinds Options
  // enables (bit 0 columns, bit 1 rows): a row boundary within reach of the
  // left edge, else a column boundary just above the first row. True when
  // a mark changed (httables_marks.cpp).
  bool FindInsertMarks(float X, float Y, float OriginX, float OriginY, uint8_t Options);

  // ---- Editing (httables_edit.cpp, httables_edit_spans.cpp) ----
  // Structural edits keep the element tree and the attributes ("colspan",
  // "rowspan", "width", "span") in step, so that the serialised HTML
  // carries them. Each edit checks its limits and the numbers it reads
  // before it changes anything: it either completes or leaves the table as
  // it was. Indexes are 0-based grid indexes.
  void SetColCount(int32_t Count);
  // Count 0 deletes every row; the table then asks to be removed (see
  // DeleteRow).
  void SetRowCount(int32_t Count);
  // Inserts a column before grid column Index (ColCount appends); answers
  // its col element. Raises "Too many table columns" at the limit.
  TElement* InsertColumn(int32_t Index, const WString& Content, const WString& Width);
  void DeleteColumn(int32_t Index);
  void InsertRow(int32_t Index, const WString& Content);
  // Deleting the last row leaves an empty table whose PendingRemoval is
  // set; RemoveIfEmpty (called by the code that asked for the edit, never
  // from inside the table's own operations) then removes it from its parent.
  void DeleteRow(int32_t Index);
  bool PendingRemoval = false;
  // Removes (and frees) a table whose last row was deleted; true when it
  // did. The table must not be used afterwards.
  static bool RemoveIfEmpty(TTableElement* Table);
  void MoveColumn(int32_t From, int32_t To);
  // The body cell covering Col: of the only body row, or of the last body
  // row that has one; null without.
  TTableCell* GetBodyCell(int32_t Col) const;
  // Removes width declarations from every cell.
  void ClearCellWidths();

  // ---- Sorting and grouping (httables_sort.cpp) ----
  // Sorting reorders the body rows of each row group (the footer's rows
  // stay), and the element tree with them.
  void SetSortColumn(int32_t Value) { SortByColumn(Value); }
  void SortByColumn(int32_t Col);
  // The position in BodyRows of the group row of Row (0 above the first).
  int32_t GroupIndexOf(const TTableRow* Row) const;
  void GroupByColumn(int32_t Col);
  // Inserts a group row labelled Text (as text) before body row Index.
  void AddGroupRow(int32_t Index, const WString& Text);
  void UngroupColumn(const WString& Field, int32_t TargetCol);

  // ---- Column resize (httables_resize.cpp) ----
  void CommitResize() override;

  // ---- Overrides ----
  void SetInnerHTML(const WString& HTML) override;
  void SetOuterHTML(const WString& HTML) override;
  void AttributeChanged(std::string_view Name, const WString& Value) override;
  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  // Places its cells on every pass.
  bool RestyleEveryPass() const override { return true; }
  void FinishLayout(float MaxWidth, float MinWidth) override;
  void LayoutElement() override;
  void DistributeWidth() override;
  void ResetLayout() override;
  bool LayoutVertical() override;
  void PaintElement(TFlow* F, const TPaintContext& P) override;
  void PaintBlock(TFlow* F, const TPaintContext& P) override;
  void PaintInline(TFlow* F, const TPaintContext& P) override;
  void PaintTable(TFlow* F, const TPaintContext& P) override;
  void PaintBackground(const TPaintContext& P) override;
  // While a document is edited, the pointer near a row or column boundary
  // sets the insert marks and makes the table the target of the click.
  void HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) override;
  void DoMouseLeave() override;

 private:
  void ClearGrid();
  void WrapRowsInGroup();
  // The universal rule of the cell defaults (cellpadding, border) for
  // the current attribute values.
 public:
  TCSSStyleSheet* CellDefaults();

 private:
  std::unique_ptr<TCSSStyleSheet> CellSheet;
  std::vector<std::unique_ptr<TCSSStyleSheet>> RetiredCellSheets;
  int32_t CellSheetPadding = -1, CellSheetBorder = -1;
  void AppendRow(std::vector<TTableRow*>& List, TElement* Row);
  void AddColElement(TElement* Col);
  void MeasureRowCells(TTableRow& Row, bool Fixed, bool WidthDeclared);
  // Paint context of the rows: the table's content origin.
  TPaintContext RowContext(const TPaintContext& P);
  void PaintGroupBorders(TElement* Group, const TPaintContext& P);
  // Row sums while the row spans are distributed (not owned).
  TRowSums* RowSums = nullptr;
};

class TTableRow : public TElement {
  HT_DECLARE_NODE_CLASS(TTableRow)

 public:
  TTableRow();
  // Takes the row out of its table's row lists (the grid is rebuilt).
  ~TTableRow() override;
  std::vector<float> SpanHeights;
  bool RowHeightFixed = false;
  bool RowHeightFlexible = false;
  // Set by grouping when the cells it hid in this row keep the styles they
  // had while shown (only their display was set to none); cleared when a
  // cell of the row is styled again. Ungrouping then shows them by giving
  // the display back, without styling them again.
  bool HiddenCellsStyled = false;
  int32_t RowIndex = 0;
  float RowTopBorder = 0, RowBottomBorder = 0;
  float RowMinHeight = 0;
  TTableElement* Table = nullptr;
  // Table when the row still lies in it (directly or in a row group).
  TTableElement* ValidTable() const {
    return Table && (Parent == Table || (Parent && Parent->Parent == Table)) ? Table : nullptr;
  }

  float GetSpanHeight(int32_t N) const;
  void SetSpanHeight(int32_t N, float H);
  int32_t GetSpanCount() const { return int32_t(SpanHeights.size()) + 1; }
  float GetRequiredHeight() const;
  void SetRowHeight(float H);
  // The cell covering Col, or null.
  TTableCell* GetCellAtColumn(int32_t Col) const;
  // Moves the cell covering From to the place of the cell covering To.
  void MoveCell(int32_t From, int32_t To);

  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  bool LayoutVertical() override;
  void PaintContent(TFlow* F, const TPaintContext& P) override;
  // In a row group, from the group's own origin (see TTableSection).
  float GetRealLeft() override;
  float GetRealTop() override;

  // ---- Mouse (httables_rowhit.cpp) ----
  // The bottom of the row's box extended down to the bottom of the last row
  // its cells span (layout coordinates, as BoxRect).
  float GetSpannedBottom() const;
  // Whether a press at (X, Y) (document px) may resize the row: false on
  // its bottom edge where a cell spanning into the next row covers it.
  bool CanResizeAt(float X, float Y);
  // No row-resize handle over a cell that spans the bottom edge.
  void HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) override;
  void BeginResize(bool Width, bool Height, float X, float Y) override;
  // The box reaches down over the spanned rows; unless ElementOnly, the
  // point must also lie in one of the row's cells.
  bool IntersectsRect(bool ElementOnly, bool ChildrenOnly, float X, float Y, float OX, float OY) override;
  bool IntersectsPaintRect(const TPaintContext& P) override;
};

// A row group (thead, tbody, tfoot, and the tbody a table makes for rows
// without one). Its box is the box of its rows; the rows keep their places
// in the table's content box, so the group maps them to its parent as they
// are.
class TTableSection : public TElement {
  HT_DECLARE_NODE_CLASS(TTableSection)

 public:
  void ContentToParent(float& X, float& Y) override {
    (void)X;
    (void)Y;
  }
};

class TTableCell : public TElement {
  HT_DECLARE_NODE_CLASS(TTableCell)

 public:
  TTableCell();
  // N as a cell; null for null or another node. An exact cell is told by
  // its class descriptor, cheaper than the dynamic_cast that others take.
  static TTableCell* From(THtNode* N) {
    if (!N) return nullptr;
    if (&N->ClassType() == &ClassInfo()) return static_cast<TTableCell*>(N);
    return dynamic_cast<TTableCell*>(N);
  }
  uint16_t Column = 0;
  uint16_t ColSpan = 1;
  // The "rowspan" attribute as read when it changed (1 when absent, not a
  // number or below 1); GetRowSpan clamps it to the rows there are.
  int32_t RowSpanAttr = 1;

  TTableElement* GetTable() const;
  int32_t GetRowIndex() const;
  int32_t GetRowSpan() const;
  TTableCell* NextSiblingCell() const;
  TTableCell* PreviousSiblingCell() const;
  TTableCell* GetNextCell() const;
  TTableCell* GetPreviousCell() const;

  // Merges the neighbouring cells into this one (larger span) or splits
  // cells off (smaller span); spans are clamped to the table.
  void SetColSpan(int32_t Span);
  void SetRowSpan(int32_t Span);
  // The width change of one cell's column while a resize runs.
  void ApplyColumnResize(int32_t W);
  void SetResizeWidth(int32_t W) override;
  void CommitResize() override;
  // A header cell dropped on another header cell of its table moves its
  // column; dropped on a group box it groups the table by its column.
  void DragDrop(int32_t X, int32_t Y) override;

  void AttributeChanged(std::string_view Name, const WString& Value) override;
  void FixupStyle() override;
  THAlign GetDefaultTextAlign() override;
  uint32_t GetDefaultBorderColor() override;
  bool IsShrinkToFit() override;
  int32_t GetTextLength() override { return 1; }
  bool KeepsLayoutAsCell() const override { return true; }
  void PaintBackground(const TPaintContext& P) override;
  void PaintBorders(const TPaintContext& P) override;

  // The border widths the cell's style declares (top, right, bottom, left),
  // whatever the table's border model.
  TRectF DeclaredBorders() const;
  // The declared widths where the fields may hold halves (collapsed
  // borders), else the fields themselves (no style look-ups).
  TRectF WholeBorders(bool Collapsed) const {
    return Collapsed ? DeclaredBorders() : TRectF{BorderLeft, BorderTop, BorderRight, BorderBottom};
  }
  // With collapsed borders a cell's box reaches from grid line to grid line
  // and holds half of each of its borders (the other half lies in the
  // neighbour); its border fields are set to those halves. Separated
  // borders: the declared widths.
  void FitBordersToGrid();
  bool HasCollapsedBorders() const;
};

// For every name whose property Source's inline style declares, that
// declaration is merged into Target's inline style (attribute rewritten).
void CopyInlineProperties(TElement* Source, TElement* Target, std::initializer_list<std::string_view> Names);

// A group tag dropped at the document point (X, Y): when it fell on a
// header cell, that cell's table is ungrouped by the tag's "field" and true
// is answered (the caller removes the tag).
bool DropTagOnHeader(TElement* Tag, int32_t X, int32_t Y);

// An integer attribute value as the table attributes read it (blanks
// around it allowed); false when it is no integer.
bool ParseTableInteger(WStringView Text, int64_t& Value);

// Whether D's tables show the editor's insert marks (their bounds reach
// them): D is edited and the editor asks for the marks.
bool HtShowsTableMarks(const THtDocument& D);
// The bounds of every laid-out table of D fitted to whether D shows the
// editor's insert marks (they are fitted by the layout too): for a
// document that starts or stops showing them without a new layout.
void HtFitTableBoundsToMarks(THtDocument& D);

// Installs the tables' cell layout after an edit (TTableElement::
// RelayoutCell) as the document's.
void HtRegisterCellRelayout();
// Registers the table classes in the document tag registry.
void HtRegisterTableClasses();
// Registers the tables' answers to the document selection's questions.
void RegisterTableQuery();
// The tables unit (order 6): registers the classes at start-up.
const THtUnit& HtTablesUnit();

}  // namespace ht
