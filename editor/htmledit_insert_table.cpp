// Tables and cell selections: inserting a table at the caret, writing and
// deleting the cells of a cell selection, typing into selected cells, the
// text direction of the caret's block, and the word-completion step that
// follows a typed character.
#include <algorithm>
#include <vector>

#include "document/htmldraw_document.h"
#include "document/htservices.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// Bounds of one inserted table (hostile sizes are refused).
constexpr int32_t kInsMaxTableColumns = 1000;
constexpr int32_t kInsMaxTableRows = 10000;
constexpr int32_t kInsMaxTableCells = 100000;
// The paragraph text a completion service is given at most.
constexpr size_t kInsMaxCompletionContext = 4096;

bool InsIsCell(TElement* E) { return E && !E->IsTextNode() && (E->Tag == u"td" || E->Tag == u"th"); }

// The selected, editable cells of the selected table (cells of tables
// nested in it excluded), in document order.
std::vector<TElement*> InsSelectedCells(THtmlEditorCore& Editor, TDocSelection& Sel) {
  std::vector<TElement*> cells;
  if (Sel.IsEmpty() || !Sel.CellMode) return cells;
  TElement* scope = Sel.GetTable();
  if (!scope) scope = Sel.GetCommonAncestor();
  if (!scope) return cells;
  for (TElement* e = scope->NextElement(); e && e->IsDescendantOf(scope); e = e->NextElement())
    if (InsIsCell(e) && Sel.IsSelected(e) && Sel.IsCellOfSelectedTable(e) && Editor.IsEditable(e))
      cells.push_back(e);
  return cells;
}

bool InsHolds(TElement* Outer, TElement* E) { return Outer && E && (E == Outer || E->IsDescendantOf(Outer)); }

bool InsStartsWithNoCase(const WString& S, const WString& Prefix) {
  if (Prefix.size() > S.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    char16_t a = S[i], b = Prefix[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// ---- Table insertion -----------------------------------------------------------------------------

TElement* THtmlEditorCore::InsertTable(int32_t Columns, int32_t Rows, int32_t HeaderRows, const WString& CellHTML,
                                       const WString& TableAttributes) {
  if (!Document || GetReadOnly()) return nullptr;
  if (Columns < 1 || Rows < 0 || HeaderRows < 0 || Rows + HeaderRows < 1 || Columns > kInsMaxTableColumns ||
      Rows + HeaderRows > kInsMaxTableRows || int64_t(Columns) * (Rows + HeaderRows) > kInsMaxTableCells)
    return nullptr;
  if (!CaretElement) MoveCaretToDocumentEnd();
  if (!CanInsertAtCaret()) return nullptr;
  WString html = u"<table " + TableAttributes + u">\r\n";
  if (HeaderRows >= 1) {
    html += u"  <thead>\r\n";
    for (int32_t r = 0; r < HeaderRows; ++r) {
      html += u"    <tr>\r\n";
      for (int32_t c = 0; c < Columns; ++c) html += u"      <th>" + CellHTML + u"</th>\r\n";
      html += u"    </tr>\r\n";
    }
    html += u"</thead>";
  }
  for (int32_t r = 0; r < Rows; ++r) {
    html += u"  <tr>\r\n";
    for (int32_t c = 0; c < Columns; ++c) html += u"    <td>" + CellHTML + u"</td>\r\n";
    html += u"  </tr>\r\n";
  }
  html += u"</table>";
  // Inside a text the table goes after the caret's line: the caret goes to
  // the line's end first.
  if (TTextElement* t = CaretTextElement(); t && !t->IsLineBreak() && CaretIndex <= t->GetLastCaretIndex())
    MoveCaretToLineEnd();
  TElement* root = BlockInsertionRoot();
  TElement* block = CaretBlock();
  if (!root || !block || !CanInsertTag(root == block ? block : block->GetParentElement(), u"table")) return nullptr;
  const bool pushed = SaveUndoState(root, THtUndoKind::ukGeneral);
  // A holder takes the table's place first: the markup is read in the
  // context it ends up in, and then the holder gives way to its content.
  std::unique_ptr<TElement> h = Document->CreateElement(u"div");
  TElement* holder = h.get();
  if (!PlaceBlockAtCaret(holder, u"table")) {
    if (pushed) {
      // Text may have been split on the way: the state before comes back.
      Undo();
      RedoStack.Clear();
    }
    return nullptr;
  }
  h.release();
  holder->SetInnerHTML(html);
  TElement* table = nullptr;
  bool other = false;
  for (int32_t i = 0; i < holder->GetCount(); ++i) {
    TElement* c = holder->GetChildElement(i);
    if (!c) continue;
    if (!c->IsTextNode() && c->Tag == u"table" && !table) table = c;
    else if (!c->IsTextNode() || !c->Content.empty()) {
      bool blank = c->IsTextNode();
      for (char16_t ch : WStringView(c->Content)) blank = blank && (ch == u' ' || ch == u'\r' || ch == u'\n' || ch == u'\t');
      other = other || !blank;
    }
  }
  if (!table || other) {
    // The attribute or cell text made more than one table: refused.
    if (pushed) {
      Undo();
      RedoStack.Clear();
    } else {
      holder->GetParentElement()->RemoveChild(holder);
      DocumentChanged(true);
    }
    return nullptr;
  }
  holder->GetParentElement()->InsertBefore(holder, table);
  holder->GetParentElement()->RemoveChild(holder);
  RelayoutDocument();
  if (!NextStopAfterTable(table) && table->GetParentElement() == Document->Body) {
    // A table at the document's end gets a paragraph after it to type in.
    std::unique_ptr<TElement> p = Document->CreateElement(Utf8ToWide(DefaultParaTag));
    TElement* para = p.get();
    Document->Body->InsertAfter(table, p.release());
    std::unique_ptr<TTextElement> t = Document->CreateTextNode(u"");
    TTextElement* text = t.get();
    para->Append(t.release());
    text->SetTextKeepSpaces(WString(1, kNbsp));
    RelayoutDocument();
  }
  // The caret goes into the first cell.
  if (TElement* first = table->NextCaretElement(); first && first->IsDescendantOf(table)) SetCaretToStart(first);
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return table;
}

TElement* THtmlEditorCore::NextStopAfterTable(TElement* Table) {
  TElement* last = TElement::From(Table->GetLastLeaf());
  for (TElement* e = last ? last->NextCaretElement() : nullptr; e; e = e->NextCaretElement())
    if (!e->IsDescendantOf(Table)) return e;
  return nullptr;
}

// ---- Cell selections --------------------------------------------------------------------------------

void THtmlEditorCore::SetSelectedCellsHTML(const WString& HTML, bool SaveUndo) {
  if (!Document || GetReadOnly()) return;
  TDocSelection& sel = Document->Selection;
  std::vector<TElement*> cells = InsSelectedCells(*this, sel);
  std::erase_if(cells, [&](TElement* c) { return InsHolds(c, CaretElement); });
  if (cells.empty()) return;
  if (SaveUndo) {
    TElement* scope = sel.GetTable();
    SaveUndoState(scope ? scope : sel.GetCommonAncestor(), THtUndoKind::ukGeneral);
  }
  for (TElement* c : cells) {
    if (InsHolds(c, AnchorElement)) AnchorElement = nullptr;
    c->SetInnerHTML(HTML);
  }
  SetModified(true);
  DocumentChanged(true);
  if (SaveUndo) {
    FinishUndoStep();
    if (AfterChange) AfterChange();
  }
}

bool THtmlEditorCore::DeleteSelectedCells(bool SaveUndo, bool Refresh, bool& RangeSnapshotTaken) {
  RangeSnapshotTaken = false;
  TDocSelection& sel = Document->Selection;
  TElement* first = sel.GetFirstElement();
  if (!InsIsCell(first)) return false;
  TElement* table = TElement::From(first->FindAncestor(u"table"));
  bool whole = table && table->GetParentElement() && IsEditable(table) && sel.IsFullySelected(table);
  // A table holding a cell that may not be edited is emptied, not removed.
  for (TElement* e = table; whole && e && e->IsDescendantOf(table->GetParentElement()); e = e->NextElement()) {
    if (e != table && !e->IsDescendantOf(table)) break;
    if (InsIsCell(e) && !IsEditable(e)) whole = false;
  }
  if (whole) {
    // The whole table goes; a selection that runs on past it is deleted
    // from the table's end on as an ordinary range.
    TElement* last = sel.GetLastElement();
    const int32_t lastOffset = sel.GetLastOffset();
    const bool beyond = last && !InsHolds(table, last);
    TElement* parent = table->GetParentElement();
    TElement* root = beyond ? parent->GetCommonAncestor(last) : parent;
    if (!root || root->IsTextNode()) root = parent;
    if (SaveUndo) SaveUndoState(root, THtUndoKind::ukGeneral);
    RangeSnapshotTaken = SaveUndo;
    TElement* after = NextStopAfterTable(table);
    AnchorElement = nullptr;
    sel.Clear();
    RemoveBlockElement(table);
    if (beyond && after && after->OrderKey <= last->OrderKey) {
      RelayoutDocument();
      sel.SetStart(after, after->IsTextNode() ? std::max(1, after->GetFirstCaretIndex()) : 0);
      sel.SetEnd(last, lastOffset);
      if (!sel.IsEmpty()) return false;
    }
    sel.Clear();
    SetModified(true);
    if (Refresh) DocumentChanged(true);
    else RelayoutDocument();
    if (!CaretElement) {
      if (!Document->Body || !Document->Body->NextCaretElement()) AppendEmptyParagraph();
      MoveCaretToDocumentStart();
    }
    FinishUndoStep();
    if (AfterChange) AfterChange();
    return true;
  }
  // Part of a table: the selected cells are emptied, all of them (the
  // caret's cell too: the caret goes to the start of the first cell).
  std::vector<TElement*> cells = InsSelectedCells(*this, sel);
  if (cells.empty()) {
    sel.Clear();
    return true;
  }
  if (SaveUndo) SaveUndoState(table ? table : first->GetParentElement(), THtUndoKind::ukGeneral);
  AnchorElement = nullptr;
  for (TElement* c : cells)
    if (InsHolds(c, CaretElement)) CaretElement = nullptr;
  sel.Clear();
  for (TElement* c : cells) c->SetInnerHTML(u"&nbsp;");
  SetModified(true);
  if (Refresh) DocumentChanged(true);
  else RelayoutDocument();
  SetCaretToStart(first);
  if (CaretElement) SetCaret(CaretElement, CaretIndex, true, false);
  else MoveCaretToDocumentStart();
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return true;
}

void THtmlEditorCore::TypeIntoSelectedCells(char16_t Ch) {
  // Nothing is typed (nor copied into the cells) at a caret that may not
  // be edited.
  if (!CaretElement || !IsEditable(CaretElement) || CaretElement->FindAncestor(u"xtemplate")) return;
  TDocSelection& sel = Document->Selection;
  TElement* scope = sel.GetTable();
  if (!scope) scope = sel.GetCommonAncestor();
  if (scope && CaretElement && !InsHolds(scope, CaretElement)) scope = scope->GetCommonAncestor(CaretElement);
  if (!scope) return;
  // One undo step: the snapshot covers the caret's cell and the cells the
  // typed text is copied into; the typing inside pushes nothing.
  SaveUndoState(scope, THtUndoKind::ukGeneral);
  const bool previewing = Previewing;
  Previewing = true;
  TypingIntoCells = true;
  try {
    AddChar(Ch);
  } catch (...) {
    Previewing = previewing;
    TypingIntoCells = false;
    throw;
  }
  Previewing = previewing;
  TypingIntoCells = false;
  if (CaretElement && !sel.IsEmpty() && sel.CellMode) SetSelectedCellsHTML(CaretElement->GetOuterHTML(), false);
  FinishUndoStep();
}

// ---- Text direction ------------------------------------------------------------------------------

void THtmlEditorCore::SetBlockDirection(bool RightToLeft) {
  if (!Document || GetReadOnly() || !CaretElement || !IsEditable(CaretElement)) return;
  TElement* b = CaretBlock();
  if (b && b->Tag == u"li" && b->GetParentElement()) b = b->GetParentElement();
  else if (InsIsCell(b)) b = TElement::From(b->FindAncestor(u"table"));
  if (!b || b == Document->DocumentElement() || !IsEditable(b)) return;
  // The declarations other than direction stay; direction comes last.
  const WString old(b->GetStyleAttr());
  WString style;
  size_t at = 0;
  while (at <= old.size()) {
    size_t end = old.find(u';', at);
    if (end == WString::npos) end = old.size();
    WString decl = old.substr(at, end - at);
    const size_t a = decl.find_first_not_of(u" \t\r\n");
    const size_t z = decl.find_last_not_of(u" \t\r\n");
    decl = a == WString::npos ? WString() : decl.substr(a, z - a + 1);
    WString name = decl.substr(0, std::min(decl.find(u':'), decl.size()));
    while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
    if (!decl.empty() && name != u"direction") style += decl + u"; ";
    at = end + 1;
  }
  style += RightToLeft ? u"direction:rtl" : u"direction:ltr";
  if (style == old) return;
  SaveUndoState(b->GetParentElement() && b != Document->Body ? b->GetParentElement() : b, THtUndoKind::ukGeneral);
  b->SetStyleAttr(style);
  DocumentChanged(true);
  RecalcCaretPos();
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

// ---- Word completion ------------------------------------------------------------------------------

WString THtmlEditorCore::GetWordCompletion() const {
  if (!CompletionElement || CaretElement != CompletionElement || CaretIndex != CompletionIndex) return {};
  return WordCompletion;
}

void THtmlEditorCore::UpdateWordCompletion() {
  WordCompletion.clear();
  CompletionElement = nullptr;
  const std::shared_ptr<IHtWordCompletion> service = HtWordCompletion();
  if (!service) return;
  TTextElement* t = CaretTextElement();
  if (!t || t->IsLineBreak()) return;
  // Only at the end of what the block holds (blanks may follow).
  TElement* block = EditorBlockOf(t);
  if (!block || !IsAtBlockEnd(block)) return;
  const WString& s = t->Content;
  const size_t end = size_t(std::clamp(CaretIndex - 1, 0, int32_t(s.size())));
  size_t start = end;
  while (start > 0 && !IsEditorWordDelimiter(s[start - 1])) --start;
  const WString word = s.substr(start, end - start);
  if (word.empty()) return;
  // The block's text before the word: the texts before the caret's, then
  // the caret text up to the word.
  WString paragraph;
  for (TElement* e = block->NextElement(); e && e != t && e->IsDescendantOf(block); e = e->NextElement())
    if (e->IsTextNode()) paragraph += IsBreakNode(e) ? WString(u"\n") : WString(e->Content);
  paragraph += s.substr(0, start);
  if (paragraph.size() > kInsMaxCompletionContext) paragraph.erase(0, paragraph.size() - kInsMaxCompletionContext);
  WString answer;
  try {
    service->GetCompletion(paragraph, word, answer);
  } catch (const std::exception&) {
    // A failing service offers nothing; the typed character stays.
    return;
  }
  // The answer is the whole word or only its continuation.
  if (InsStartsWithNoCase(answer, word)) answer.erase(0, word.size());
  if (answer.empty()) return;
  WordCompletion = answer;
  CompletionElement = t;
  CompletionIndex = CaretIndex;
}

}  // namespace ht
