// Helpers the table editing, sorting and grouping files share: making
// elements of the document's classes, inserting them without leaks when an
// insertion fails, and the document passes after an edit.
#pragma once

#include <memory>
#include <vector>

#include "markup/htmlpars_nodelist.h"
#include "tables/httables.h"

namespace ht::tableedit {

// The no-break space new cells hold.
inline const WString& NoBreakSpace() {
  static const WString text(1, char16_t(0xA0));
  return text;
}

// A new element of the class the document registers for Tag, not inserted.
std::unique_ptr<TElement> NewElement(TElement& Near, WStringView Tag);

// Inserts Node after Ref in Parent (first child when Ref is null), before
// Ref, or as the last child; the parent owns it then. Answers the node.
TElement* PutAfter(TElement& Parent, THtNode* Ref, std::unique_ptr<TElement> Node);
TElement* PutBefore(TElement& Parent, THtNode* Ref, std::unique_ptr<TElement> Node);
TElement* PutLast(TElement& Parent, std::unique_ptr<TElement> Node);

// A new cell with Tag and, when given, a text child holding Text.
std::unique_ptr<TElement> NewCell(TElement& Near, WStringView Tag, const WString* Text);

// The cell covering Col in grid row Row, also one that starts in an
// earlier row and spans into it; null when none.
TTableCell* CoveringCell(const TTableElement& Table, int32_t Col, int32_t Row);

// The cell's own row's children that are cells, in order.
inline bool IsCell(THtNode* N) { return dynamic_cast<TTableCell*>(N) != nullptr; }

// The grid again from the tree, then the document's renumbering, restyle
// and (for a document already laid out, when Layout) layout. GridByRestyle:
// the grid is built once, by the table's restyle after its rows (for edits
// whose row lists are already right, so that the rows' restyle needs no
// fresh grid); building it before as well would place every cell twice.
// KeysCurrent: the edit gave every new element its order key, so the
// document needs no renumbering.
void Refresh(TTableElement& Table, bool Layout, bool GridByRestyle = false, bool KeysCurrent = false);

// Sets or removes the "colspan" ("rowspan") attribute for Span.
void WriteColSpan(TTableCell& Cell, int32_t Span, bool RemoveAtOne);
void WriteRowSpan(TTableCell& Cell, int32_t Span, bool RemoveAtOne);

// Whether the element has a style attribute or inline declarations.
bool HasInlineStyle(TElement& E);

// The walks over every row's cells (placing, sort keys) wait on memory
// far more than they compute: before row I is read, the rows after it are
// asked for in steps, each a level deeper than the last could reach (the
// row, its child list, the list's items, the cells, the cells' styles), so
// that the cache lines of several rows arrive together.
inline void PrefetchRowsAhead(const std::vector<TTableRow*>& Rows, size_t I) {
  const auto line = [](const void* P) {
    __builtin_prefetch(P);
    __builtin_prefetch(static_cast<const char*>(P) + 64);
  };
  const auto row = [&](size_t K) -> const TTableRow* { return K < Rows.size() ? Rows[K] : nullptr; };
  if (const TTableRow* r = row(I + 8)) line(r);
  if (const TTableRow* r = row(I + 6); r && r->Nodes) line(r->Nodes.get());
  if (const TTableRow* r = row(I + 4); r && r->Nodes) __builtin_prefetch(r->Nodes->THtObjectList::begin());
  if (const TTableRow* r = row(I + 2); r && r->Nodes)
    for (THtNode* c : *r->Nodes) line(c);
  if (const TTableRow* r = row(I + 1); r && r->Nodes)
    for (THtNode* c : *r->Nodes)
      if (const TElement* e = TElement::From(c)) __builtin_prefetch(e->GetStyle());
}

}  // namespace ht::tableedit
