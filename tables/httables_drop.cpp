// Dropping header cells and group tags. A header cell dropped on another
// header cell of its table moves its column there; dropped on a group box
// (a "div" of class "table-group-box" holding at most one child) it leaves
// a group tag there, a copy of the cell as a "div" of class "group-tag",
// and groups the table by its column. A group tag dropped back on a header
// cell ungroups the table and moves the column to that cell.
#include "document/htmldraw_document.h"
#include "render/htmldraw_lineblock.h"
#include "tables/httables_edit.h"

namespace ht {

using namespace tableedit;

namespace {

TElement* ElementAt(TElement& E, WStringView Tag, WStringView Class, int32_t X, int32_t Y) {
  if (!E.Document) return nullptr;
  THtLineBlock* b = E.Document->LineBlockAt(Tag, Class, float(X), float(Y));
  return b ? b->Element : nullptr;
}

// The cell an element under the mouse belongs to (itself or an ancestor).
TTableCell* CellOf(TElement* E) {
  for (; E; E = E->GetParentElement())
    if (auto* c = dynamic_cast<TTableCell*>(E)) return c;
  return nullptr;
}

}  // namespace

void TTableCell::DragDrop(int32_t X, int32_t Y) {
  const bool moved = HasFlag(nfDragging);
  TElement::DragDrop(X, Y);
  if (!moved || Tag != u"th" || !Document) return;
  TTableElement* table = GetTable();
  if (!table) return;
  if (TTableCell* other = CellOf(ElementAt(*this, u"th", u"", X, Y)); other && other->Tag == u"th") {
    if (other->GetTable() == table) {
      table->MoveColumn(Column, other->Column);
      return;
    }
  }
  TElement* box = ElementAt(*this, u"div", u"table-group-box", X, Y);
  while (box && !box->HasClass(u"table-group-box")) box = box->GetParentElement();
  if (!box || box->GetCount() > 1) return;
  // The group tag: the cell's attributes and content in a "div".
  std::unique_ptr<TElement> tag = NewElement(*box, u"div");
  TElement* d = PutLast(*box, std::move(tag));
  if (Attributes) d->CopyAttributes(this);
  d->SetClassAttr(u"group-tag");
  d->SetInnerHTML(GetInnerHTML());
  if (auto* a = TElement::From(d->FindChild(u"a"))) a->SetAttributeValue(u"onclick", u"");
  table->GroupByColumn(Column);
  if (auto* doc = dynamic_cast<THtDocument*>(Document)) doc->NeedRestyle = doc->NeedRelayout = true;
}

// ---- Group tags ---------------------------------------------------------------------

bool DropTagOnHeader(TElement* Tag, int32_t X, int32_t Y) {
  if (!Tag || !Tag->AttributeIs(u"class", u"group-tag")) return false;
  TTableCell* header = CellOf(ElementAt(*Tag, u"th", u"", X, Y));
  TTableElement* table = header ? header->GetTable() : nullptr;
  if (!table) return false;
  table->UngroupColumn(WString(Tag->GetAttribute(u"field")), header->Column);
  return true;
}

}  // namespace ht
