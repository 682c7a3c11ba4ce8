// The table button (insert a table by hovering a grid, shown in the
// document while hovered; or the properties of the selected table), merge
// cells and the vertical alignment buttons of cell selections.
#include <algorithm>
#include <string>

#include "base/htutils_colors.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_items1.h"
#include "editor/htmledit_para.h"
#include "editor/htmledit_util.h"
#include "tables/httables.h"

namespace ht {

namespace {

WString TbNumber(int32_t N) { return Utf8ToWide(std::to_string(N)); }
WString TbColor(uint32_t C) { return Utf8ToWide("#" + HTMLColortoHex(C)); }

// The grid table of the drop-down holding E (a cell of it), or null.
TElement* TbGridCell(TElement* E) {
  // Hovering can land on the cell's text, so text nodes are climbed first. The first real element
  // must itself be a td; a click on another element nested in a cell yields null.
  for (; E && E->IsTextNode(); E = E->GetParentElement()) {
  }
  if (!E || E->Tag != u"td") return nullptr;
  TElement* table = TElement::From(E->FindAncestor(u"table"));
  // Requiring the id main on the nearest table keeps cells of other tables in the drop-down from
  // counting as grid cells.
  return table && WStringView(table->GetId()) == u"main" ? E : nullptr;
}

// Row and column of a grid cell (0-based).
void TbCellPlace(TElement* Cell, int32_t& Row, int32_t& Col) {
  // Counts the td siblings before the cell and the tr siblings before its row, skipping text
  // nodes. The third cell of the second row gives Row 1 and Col 2.
  Row = Col = 0;
  for (TElement* c = Cell->PreviousSiblingElement(); c; c = c->PreviousSiblingElement())
    if (!c->IsTextNode() && c->Tag == u"td") ++Col;
  if (TElement* tr = Cell->GetParentElement())
    for (TElement* r = tr->PreviousSiblingElement(); r; r = r->PreviousSiblingElement())
      if (!r->IsTextNode() && r->Tag == u"tr") ++Row;
}

bool TbChecked(TElement* E) {
  TBaseElementStyle* s = E ? E->GetStyle() : nullptr;
  return s && s->PseudoClassState.Contains(TCSSPseudoClass::pcChecked);
}

// A null element or one without a style is ignored, so lookups by id can be passed in directly.
void TbSetChecked(TElement* E, bool On) {
  if (TBaseElementStyle* s = E ? E->GetStyle() : nullptr) s->SetPseudoClassState(TCSSPseudoClass::pcChecked, On);
}

// An integer attribute; Default when absent or not a number.
int32_t TbAttr(TElement* E, WStringView Name, int32_t Default) {
  const WString v(E->GetAttribute(Name));
  if (v.empty()) return Default;
  int32_t n = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    // Parsing stops at the first character that is not a digit: "50%" gives 50, while "abc" and
    // "-5" give Default because nothing was read before the stop.
    if (v[i] < u'0' || v[i] > u'9') return i == 0 ? Default : n;
    // The cap is applied after every digit, so the product stays near one million at most and
    // cannot overflow int32_t on a long digit string.
    n = std::min(n * 10 + (v[i] - u'0'), 100000);
  }
  return n;
}

// Walks up to the nearest element with an id, so a click on a label's text reaches the control
// around it. Body and html end the walk with null, even if they have an id.
TElement* TbIdElement(TElement* E) {
  for (; E; E = E->GetParentElement()) {
    if (E->IsTextNode()) continue;
    if (E->Tag == u"body" || E->Tag == u"html") return nullptr;
    if (!E->GetId().empty()) return E;
  }
  return nullptr;
}

}  // namespace

bool ContextAvailableInCells(THtmlEditorCore* Editor, bool Compact) {
  (void)Compact;
  return ContextCellSelection(Editor);
}

// ---- Merge and vertical alignment ------------------------------------------------------------

WString THtEditContextMergeCells::GetHTML() {
  Id = u"mergecells";
  return u"<div id=\"mergecells\" class=\"ecbutton fade\" title=\"" +
         Translate(ContextPanelText("hteditcontext.smergecells"), {}) +
         u"\"><span style=\"font-size: 18px; line-height: 16px; color: darkorange;\">&#9869;</span></div>";
}

void THtEditContextMergeCells::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  GetEditor().MergeCells();
}

WString THtEditContextCellAlign::GetHTML() {
  // The same code picks the icon here, is compared with the current alignment in UpdateState and
  // is cast to TVAlign in Click, so the three must keep agreeing with the enum's values.
  switch (Code()) {
    case 1: Id = u"aligntop"; return u"<div id=\"aligntop\" class=\"ecbutton fade\" style=\"color:#668\">&#9620;</div>";
    case 3:
      Id = u"alignmiddle";
      return u"<div id=\"alignmiddle\" class=\"ecbutton fade\" style=\"color:#668\">&#10134;</div>";
    default:
      Id = u"alignbottom";
      return u"<div id=\"alignbottom\" class=\"ecbutton fade\" style=\"color:#668\">&#9601;</div>";
  }
}

void THtEditContextCellAlign::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  // The button is lit when the cell alignment of the current text style has this button's code.
  SetActive(int32_t(GetEditor().GetTextStyle().CellVerticalAlign) == Code());
}

void THtEditContextCellAlign::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  GetEditor().GetTextStyle().SetVerticalAlign(TVAlign(Code()));
}

// ---- The table button ------------------------------------------------------------------------

WString THtEditContextAddTable::GetHTML() {
  Id = u"addtable";
  // The button reads "Table properties" for a selected table.
  UpdateState();
  // The values set from here on replace what UpdateState just read. Click runs UpdateState again
  // before the drop-down is used, so a selected table's own values come back then.
  SubPanelItemClass = &THtEditContextAddTableList::Class();
  SubPanelWidth = 600;
  TableWidth = 100;
  CellPadding = 2;
  const WString tip = Translate(ContextPanelText(Table ? "hteditcontext.stableprops" : "hteditcontext.sinserttable"), {});
  return u"<div id=\"addtable\" class=\"ecbutton down fade\" style=\"width:16px\" title=\"" + tip +
         u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" "
         u"d=\"M-0.5,3 h13 M-0.5,6 h13 M-0.5,9 h13 M-0.5,12 h12 M-0.5,15 h13 M0,3 v12 M4,3 v12 M8,3 v12 M12,3 v12\"/>"
         u"</svg></div>";
}

void THtEditContextAddTable::UpdateState() {
  // Outside a preview this refills Table and the property fields from the selected cells' table.
  // Table stays null without a document or a cell selection, and the fields then keep their last
  // values.
  THtEditContextLiveItem::UpdateState();
  // A preview table belongs to the drop-down until it closes.
  if (Inserted) return;
  Table = nullptr;
  THtDocument* doc = GetEditor().GetDocument();
  if (!doc || !ContextCellSelection(&GetEditor())) return;
  Table = doc->Selection.GetTable();
  if (!Table) return;
  // A border attribute that is present but empty or not numeric counts as 1, and a missing one as
  // 0. Padding and spacing fall back to 1 and 2, the usual HTML defaults.
  BorderWidth = TbAttr(Table, u"border", Table->HasAttribute(u"border") ? 1 : 0);
  CellPadding = TbAttr(Table, u"cellpadding", 1);
  CellSpacing = TbAttr(Table, u"cellspacing", 2);
  if (TBaseElementStyle* s = Table->GetStyle()) {
    BorderColor = s->GetBorderSideColor(cssprop::BorderTop, cssprop::BorderTopColor, cssprop::BorderTopStyle);
    // TableWidth packs three cases into one number: a positive value is a percentage, 0 is
    // automatic, and -1 is a width in another unit. So 66.5% becomes 67 and 300px becomes -1,
    // which ApplyProperties leaves as it is.
    TMeasure w;
    s->GetWidthMeasure(w);
    if (w.Unit == TMeasureUnit::muPercent)
      TableWidth = int32_t(RoundHalfAwayFromZero(w.Value));
    else if (!w.IsAuto() && w.Value != 0)
      TableWidth = -1;
    else
      TableWidth = 0;
  }
}

void THtEditContextAddTable::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  // The state is read before the base class handles the click, so the fields already describe the
  // selected table when RefreshChecked marks the matching controls.
  UpdateState();
  THtEditContextLiveItem::Click(Element, Button, Shift);
  if (IsSubPanelVisible()) RefreshChecked();
}

void THtEditContextAddTable::SaveState() {
  THtEditContextLiveItem::SaveState();
  // The table goes beside the block: the block's parent holds both.
  if (!SavedState) return;
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  // The state saved by the base class names its node by index, which is resolved here to find the
  // parent. If the node is missing, is the document itself or has no parent, the base state is
  // kept.
  TElement* node = doc ? editor.NodeIndexer.NodeAt(*doc, SavedState->NodeIndex) : nullptr;
  if (node && node != doc && node->GetParentElement())
    SavedState = std::make_unique<THtEditorState>(editor, node->GetParentElement());
}

void THtEditContextAddTable::HideSubPanel() {
  // Clearing both fields ends the preview's hold on Table, so the next UpdateState reads the
  // selection again instead of returning early.
  if (SavedState) {
    Table = nullptr;
    Inserted = false;
  }
  THtEditContextLiveItem::HideSubPanel();
}

bool THtEditContextAddTable::IsChoiceElement(TElement* Element) { return TbGridCell(Element) != nullptr; }

// Handles a hovered grid cell in three ways: it resizes a selected table, replaces the preview
// table with one of the new size, or, when there is no saved state, inserts a table as a finished
// undo step.
void THtEditContextAddTable::SubPanelElementEnter(TElement* Element) {
  TElement* cell = TbGridCell(Element);
  if (!cell) return;
  int32_t row = 0, col = 0;
  TbCellPlace(cell, row, col);
  // The hovered cell is the bottom right corner of the new table, so places counted from 0 become
  // sizes: row 1 and column 2 make 2 rows and 3 columns.
  const int32_t rows = row + 1, cols = col + 1;
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  if (!doc || !editor.CanEdit()) return;
  if (Table && !Inserted) {
    // Properties mode: the selected table takes the hovered size.
    if (auto* t = dynamic_cast<TTableElement*>(Table)) {
      t->SetRowCount(rows);
      t->SetColCount(cols);
      editor.DocumentChanged(true);
    }
    return;
  }
  // The former preview is rolled back before a new one is built; otherwise each hovered cell would
  // leave another table behind. Table is cleared because it points at the element of the undone
  // preview.
  if (Inserted && SavedState) {
    editor.GetUndoStack().RestoreState(*SavedState, false);
    Inserted = false;
    Changed = false;
    Table = nullptr;
  }
  // Caret and block are looked up only after the rollback, since restoring can change the elements
  // around the caret.
  TElement* caret = editor.GetCaretElement();
  TElement* block = editor.CaretBlock();
  // The table is put before the block in the block's parent, so the block must lie below the body
  // and must not be a cell: a table beside a td would sit directly in a row.
  if (!caret || !block || block == doc->Body || block == doc || IsCellElement(block)) return;
  // Rows and row groups are refused for the same reason, judged by their display style and not by
  // their tag.
  if (TBaseElementStyle* s = block->GetStyle();
      s && (s->Display == TDisplayStyle::dsTableRow || s->Display == TDisplayStyle::dsTableRowGroup))
    return;
  TElement* parent = block->GetParentElement();
  if (!parent || !editor.IsEditable(parent) || !editor.CanInsertTag(parent, u"table")) return;
  // A click inserts for good: one undo step over the block's parent.
  const bool commit = !SavedState;
  if (commit) editor.SaveUndoState(parent, THtUndoKind::ukGeneral);
  std::unique_ptr<TElement> made = doc->CreateElement(u"table");
  // The raw pointer is taken first because release empties made, and the table is still needed for
  // the steps below.
  TElement* table = made.get();
  parent->InsertBefore(block, made.release());
  WString cells;
  for (int32_t r = 0; r < rows; ++r) {
    cells += u"<tr>";
    // The non-breaking space gives each new cell a line of content, so that it does not collapse.
    for (int32_t c = 0; c < cols; ++c) cells += u"<td>&nbsp;</td>";
    cells += u"</tr>";
  }
  table->SetInnerHTML(cells);
  // This is only the starting style. ApplyProperties, called below, replaces the width and sets
  // the layout to auto for a positive TableWidth, and removes the width when it is 0.
  table->SetStyleAttr(u"width: 100%; table-layout: fixed");
  TElement* first = nullptr;
  // Walks in document order and stops at the first td or on leaving the table.
  for (TElement* e = table->NextElement(); e && e->IsDescendantOf(table); e = e->NextElement())
    if (!e->IsTextNode() && e->Tag == u"td") {
      first = e;
      break;
    }
  if (first) {
    // The block's text moves into the first cell in place of its blank.
    while (first->GetCount() > 0) first->RemoveChild(first->GetChildNodes(0));
    ForgetSubtreeLayout(block);
    // Paragraphs, list items and h1 to h5 are dissolved: their children move into the cell and the
    // emptied block is removed, so a p holding "abc" becomes a td holding "abc". Other blocks,
    // such as a div, move into the cell whole.
    const bool unwrap = block->Tag == u"p" || block->Tag == u"li" ||
                        (block->Tag.size() == 2 && block->Tag[0] == u'h' && block->Tag[1] >= u'1' && block->Tag[1] <= u'5');
    if (unwrap) {
      while (block->GetCount() > 0) first->Append(block->GetChildNodes(0));
      RemoveLaidOutChild(parent, block);
    } else {
      first->Append(block);
    }
  }
  Table = table;
  // Inserted is still false at this point, so without this flag ApplyProperties would open an undo
  // step of its own inside the insertion.
  Inserting = true;
  ApplyProperties();
  Inserting = false;
  editor.SetModified(true);
  editor.DocumentChanged(true);
  // A committed table is no longer tied to the drop-down. Table is dropped and Inserted stays
  // false, so a later hover does not roll it back.
  if (commit) {
    editor.FinishUndoStep();
    Table = nullptr;
    if (editor.AfterChange) editor.AfterChange();
    return;
  }
  // From here on the next hovered cell replaces this table, and UpdateState leaves Table alone.
  Inserted = true;
  Changed = true;
}

// Sorts a click into colour choices, grid cells, which go to the base class, and property
// controls. Colours and properties end in ApplyProperties, which writes the whole set of fields to
// the table.
void THtEditContextAddTable::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  if (!Element) return;
  TElement* e = TbIdElement(Element);
  const WStringView id = e ? WStringView(e->GetId()) : WStringView();
  if (id == u"c" || id == u"auto" || id == u"other") {
    if (id == u"auto") {
      BorderColor = 0xFF000000;
    } else if (id == u"c") {
      // The colour is taken from the clicked swatch's own background and made opaque, so
      // 0x00FF0000 becomes 0xFFFF0000.
      if (TBaseElementStyle* s = e->GetStyle()) BorderColor = s->GetBackgroundColor() | 0xFF000000;
    } else {
      // The dialog works on the colour without its alpha byte and changes c in place. With no
      // dialog, or when it returns false, nothing is changed or applied.
      uint32_t c = BorderColor & 0xFFFFFF;
      if (!ContextColorDialog() || !ContextColorDialog()(c)) return;
      BorderColor = c | 0xFF000000;
    }
    ApplyProperties();
    return;
  }
  // The grid test uses the clicked element and not e, because the walk up from a grid cell can end
  // at the grid table, which has an id of its own.
  if (!e || TbGridCell(Element)) {
    THtEditContextLiveItem::SubPanelClick(Element, Button, Shift);
    return;
  }
  // A checked control shows the value already in force, so applying it again would only add an
  // empty change.
  if (TbChecked(e)) return;
  // The attributes on the control carry the value to set: ww="75" makes TableWidth 75. Clamping
  // keeps them in range, so a control cannot produce the -1 of a width in another unit.
  if (e->HasAttribute(u"w")) BorderWidth = std::clamp(TbAttr(e, u"w", 0), 0, 100);
  if (e->HasAttribute(u"p")) CellPadding = std::clamp(TbAttr(e, u"p", 0), 0, 1000);
  if (e->HasAttribute(u"m")) CellSpacing = std::clamp(TbAttr(e, u"m", 0), 0, 1000);
  if (e->HasAttribute(u"ww")) TableWidth = std::clamp(TbAttr(e, u"ww", 0), 0, 100);
  // These two controls step up from the current value, from 2 to 4 for example, and stop at 1000.
  if (id == u"pp") CellPadding = std::min(CellPadding + 2, 1000);
  if (id == u"mp") CellSpacing = std::min(CellSpacing + 2, 1000);
  if (IsSubPanelVisible()) RefreshChecked();
  ApplyProperties();
}

void THtEditContextAddTable::RefreshChecked() {
  THtDocument* doc = SubPanel ? SubPanel->GetDocument() : nullptr;
  if (!doc) return;
  // A TableWidth of -1, or a percentage not offered here, leaves these four unchecked.
  TbSetChecked(doc->GetElementById(doc, u"w50"), TableWidth == 50);
  TbSetChecked(doc->GetElementById(doc, u"w75"), TableWidth == 75);
  TbSetChecked(doc->GetElementById(doc, u"w100"), TableWidth == 100);
  TbSetChecked(doc->GetElementById(doc, u"wauto"), TableWidth == 0);
  // Only direct children of the block are visited, and the first of w, p and m found on a child
  // decides which field it is compared with.
  if (TElement* block = doc->GetElementById(doc, u"tableborder"))
    for (TElement* e = block->GetChildElement(0); e; e = e->NextSiblingElement()) {
      if (e->IsTextNode()) continue;
      if (e->HasAttribute(u"w")) TbSetChecked(e, TbAttr(e, u"w", 0) == BorderWidth);
      else if (e->HasAttribute(u"p")) TbSetChecked(e, TbAttr(e, u"p", 0) == CellPadding);
      else if (e->HasAttribute(u"m")) TbSetChecked(e, TbAttr(e, u"m", 0) == CellSpacing);
    }
  doc->Refresh();
}

void THtEditContextAddTable::ApplyProperties() {
  if (!Table) return;
  THtmlEditorCore& editor = GetEditor();
  if (!editor.CanEdit() || !editor.IsEditable(Table)) return;
  // A preview table (or one being inserted) is part of that step; the
  // selected table's changes are steps of their own.
  const bool ownStep = !Inserted && !Inserting;
  bool pushed = false;
  const bool previewing = editor.Previewing;
  if (ownStep) {
    // Previewing is switched off so that this change is recorded as a step of its own; the former
    // value is put back at the end.
    editor.Previewing = false;
    pushed = editor.SaveUndoState(Table, THtUndoKind::ukGeneral);
  }
  // The width is kept both as an attribute and as inline style. Automatic width has to remove
  // both, as either one left behind would still size the table.
  if (TableWidth == 0) {
    RemoveElementAttribute(Table, u"width");
    RemoveInlineStyleProperty(Table, u"width");
  } else if (TableWidth > 0) {
    Table->SetAttribute(u"width", TbNumber(TableWidth) + u"%");
    MergeInlineStyle(Table, u"width: " + TbNumber(TableWidth) + u"%; table-layout:auto");
  }
  // Cell spacing has no effect in a collapsed border model, so a spacing other than 0 needs
  // separate borders.
  MergeInlineStyle(Table, CellSpacing != 0 ? u"border-collapse: separate" : u"border-collapse: collapse");
  Table->SetAttribute(u"cellspacing", TbNumber(CellSpacing));
  Table->SetAttribute(u"cellpadding", TbNumber(CellPadding));
  // For no border the inline border styles go too, since they would still draw a border after the
  // attribute is gone.
  if (BorderWidth != 0) {
    Table->SetAttribute(u"border", TbNumber(BorderWidth));
  } else {
    RemoveElementAttribute(Table, u"border");
    RemoveInlineStyleProperty(Table, u"border");
    RemoveInlineStyleProperty(Table, u"border-style");
    RemoveInlineStyleProperty(Table, u"border-width");
  }
  Table->SetAttribute(u"bordercolor", TbColor(BorderColor));
  MergeInlineStyle(Table, u"border-color: " + TbColor(BorderColor));
  editor.SetModified(true);
  editor.DocumentChanged(true);
  if (ownStep) {
    // The step is finished only if SaveUndoState reported that it had pushed one.
    if (pushed) editor.FinishUndoStep();
    editor.Previewing = previewing;
  }
}

}  // namespace ht
