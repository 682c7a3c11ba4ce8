// What the document selection needs to know about tables. Table elements
// live in a higher library than the selection, so the selection asks
// through this interface; the tables library registers its implementation
// at start-up (SetTableQuery). Without one, no element is a table cell and
// every selection is a text selection.
#pragma once

#include <cstdint>

namespace ht {

class TElement;

struct TTableCellInfo {
  TElement* Table = nullptr;  // the cell's table
  int32_t Row = 0;            // row index in the table's grid
  int32_t Column = 0;
  int32_t ColSpan = 1;
  int32_t RowSpan = 1;
};

class TTableQuery {
 public:
  virtual ~TTableQuery() = default;
  // Whether E is a table cell element (of a table, or not yet placed).
  virtual bool IsCell(const TElement* E) const = 0;
  // Whether E is a table element.
  virtual bool IsTable(const TElement* E) const = 0;
  // The grid place of a cell; false when E is no cell of a table.
  virtual bool GetCellInfo(const TElement* E, TTableCellInfo& Info) const = 0;
  // The table and row index of a row; false when E is no row of a table.
  virtual bool GetRowInfo(const TElement* E, TElement*& Table, int32_t& RowIndex) const = 0;
  // The grid size of a table.
  virtual void GetTableSize(const TElement* Table, int32_t& Rows, int32_t& Cols) const = 0;
  // The next (previous) cell in grid order, or null.
  virtual TElement* GetNextCell(const TElement* Cell) const = 0;
  virtual TElement* GetPreviousCell(const TElement* Cell) const = 0;
  // The table's last cell, or null.
  virtual TElement* GetLastCell(const TElement* Table) const = 0;
  // A group tag (class "group-tag") dropped at the document point: true
  // when it fell on a table's header cell and ungrouped that table.
  virtual bool DropGroupTag(TElement*, int32_t, int32_t) const { return false; }
};

// The registered table query, or null.
const TTableQuery* GetTableQuery();
// Registers the table query (not owned; it must outlive its use).
void SetTableQuery(const TTableQuery* Query);

}  // namespace ht
