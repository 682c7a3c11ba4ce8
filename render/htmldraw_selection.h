// The document selection (TDocSelection): a text selection between two
// caret positions, each an element and a caret offset in it. In a text
// element an offset is a 1-based text index (k stands before character k,
// the text length + 1 after the last); in any other element 0 is before it
// and 1 after it. A document character position is the element's
// GetDocumentTextOffset plus the offset, counted over displayed characters
// for a text (TextIndexToVisibleOffset). Positions and order come from the
// document's text-offset index and the order keys, so the queries an editor
// makes on every keystroke cost O(log n) or O(1).
//
// A cell selection (CellMode) is a rectangle of table cells given by its
// two corner cells; what it needs of tables it asks through the registered
// table query (render/htmldraw_tablequery.h).
#pragma once

#include <cstdint>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"

namespace ht {

class TElement;
class THtDocumentBase;

// How selection handles are drawn; the platform's style is the Windows one.
#define HT_SELECT_HANDLE_STYLE(X) X(shPlatform) X(shWindows)
HT_DEFINE_ENUM(TSelectHandleStyle, uint8_t, HT_SELECT_HANDLE_STYLE)

class TDocSelection {
 public:
  explicit TDocSelection(THtDocumentBase* Doc) : Document(Doc) {}

  int32_t SavedStart = -1;  // document position of the first end at SaveRange; -1: empty
  int32_t SavedEnd = -1;
  bool SavedCellMode = false;
  TElement* StartElement = nullptr;  // the anchor; not owned
  TElement* EndElement = nullptr;    // the end the mouse moves; not owned
  THtDocumentBase* Document;
  int32_t StartOffset = 0, EndOffset = 0;
  bool CellMode = false;
  bool SameTable = false;
  // Where the touch handles of the two ends were painted (document px).
  TPointF StartHandle{}, EndHandle{};

  // ---- State ----
  void Clear();
  void SetStartElement(TElement* Element);
  void SetEndElement(TElement* Element);
  // An end with its offset; a cell selection keeps its cell offsets.
  void SetStart(TElement* Element, int32_t Offset) {
    SetStartElement(Element);
    if (!CellMode) StartOffset = Offset;
  }
  void SetEnd(TElement* Element, int32_t Offset) {
    SetEndElement(Element);
    if (!CellMode) EndOffset = Offset;
  }
  void SwapEnds();
  void SelectAll();
  void Normalize();
  void SaveRange();
  void RestoreRange();
  // The start (end) at the document character position A.
  void SetStartPos(int32_t A);
  void SetEndPos(int32_t A);
  // Replaces the selected text of a selection inside one text element.
  void ReplaceText(const WString& Text);
  // An element is being destroyed: an end on it would dangle, so the
  // selection is cleared (saved positions stay).
  void ElementDestroyed(TElement* Element);

  // ---- Queries ----
  bool IsEmpty() const;
  bool IsBackward() const;
  TElement* GetFirstElement() const { return IsBackward() ? EndElement : StartElement; }
  int32_t GetFirstOffset() const { return IsBackward() ? EndOffset : StartOffset; }
  TElement* GetLastElement() const { return IsBackward() ? StartElement : EndElement; }
  int32_t GetLastOffset() const { return IsBackward() ? StartOffset : EndOffset; }
  TElement* GetLastSelectedElement() const;
  // Document character positions of the first and the last end (0 when
  // empty).
  int32_t GetStartPos() const;
  int32_t GetEndPos() const;
  bool IsSelected(TElement* N) const;
  bool IsFullySelected(TElement* E) const;
  bool Intersects(TElement* E) const;
  bool IsAllSelected() const;
  // In cell mode: false only for cells of tables nested inside the
  // selected table.
  bool IsCellOfSelectedTable(TElement* Cell) const;
  // The table of a one-table cell selection, else null; its size in rows
  // and columns (0 outside such a selection).
  TElement* GetTable() const;
  int32_t GetRowCount() const;
  int32_t GetColCount() const;
  // The number of distinct font names (letter case aside) of the text nodes
  // from the first end to the last that have a font; 0 when empty.
  int32_t GetFontCount() const;
  // Whether the document point is on a painted handle; IsStart tells which.
  bool HandleAtPoint(int32_t X, int32_t Y, bool& IsStart) const;
  // The nearest td or th ancestor of the start when it is also the end's.
  TElement* GetCommonCell() const;
  // The nearest element holding both ends (inline wrappers with one child
  // and table rows are climbed over); the document when none. Raises on an
  // empty selection.
  TElement* GetCommonAncestor() const;

  // Document character position of a caret position.
  static int32_t PositionOf(TElement* Element, int32_t Offset);

 private:
  void UpdateCellMode();
  void Changed();
  // The grid rectangle of a one-table cell selection; false otherwise.
  struct TCellRect {
    TElement* Table;
    int32_t Row0, Row1, Col0, Col1;
  };
  bool GetCellRect(TCellRect& R) const;
  bool IsSelectedCell(TElement* N, const TCellRect& R) const;
};

}  // namespace ht
