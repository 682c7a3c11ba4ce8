// Deleting: Backspace, Delete (DeleteForward, which joins blocks at a block
// end) and the deletion of the selection. Every change is preceded by an
// undo snapshot of a node that contains everything it touches and that
// survives the edit, and the caret leaves whatever is removed first.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"

namespace ht {

namespace {

// Inline elements that only format or link what they hold.
bool IsShellElement(TElement* E) {
  if (!E || E->IsTextNode() || E->IsReplaced() || IsBlockBox(E) || !IsInlineBox(E)) return false;
  if (IsFormatOrLink(E)) return true;
  static constexpr std::u16string_view kPhrase[] = {u"em",  u"strong", u"sub",  u"sup",  u"strike", u"small",
                                                    u"big", u"mark",   u"code", u"del",  u"ins",    u"tt"};
  const WStringView tag = E->Tag;
  return std::find(std::begin(kPhrase), std::end(kPhrase), tag) != std::end(kPhrase);
}

// A shell that holds nothing: empty texts and shells that hold nothing
// (a control, a picture, a line break or a field keeps it).
bool HoldsNothing(TElement* E) {
  for (int32_t i = 0, n = E->GetCount(); i < n; ++i) {
    TElement* c = E->GetChildElement(i);
    if (!c) continue;
    if (c->IsTextNode() ? IsBreakNode(c) || !c->Content.empty() : !IsShellElement(c) || !HoldsNothing(c)) return false;
  }
  return true;
}

bool IsListTag(TElement* E) { return E && !E->IsTextNode() && (E->Tag == u"ul" || E->Tag == u"ol"); }

// The next node after N (not inside it) in document order, any kind.
THtNode* NextNodeAfter(THtNode* N) {
  for (THtNode* n = N; n; n = n->GetParent())
    if (n->GetNextSibling()) return n->GetNextSibling();
  return nullptr;
}

// The topmost ancestor of E below Block (E itself when its parent is Block).
TElement* TopBelow(TElement* E, TElement* Block) {
  TElement* e = E;
  while (e && e->GetParentElement() && e->GetParentElement() != Block) e = e->GetParentElement();
  return e;
}

TElement* CommonAncestor(TElement* A, TElement* B) {
  TElement* c = A ? A->GetCommonAncestor(B) : nullptr;
  while (c && c->IsTextNode()) c = c->GetParentElement();
  return c;
}

// Block is joined to the end of a text: the white space of the source it
// starts with, which showed nothing at the block's start, would show as a
// space after that text. Texts before its first character that show
// nothing go, and the first that shows something becomes what it shows.
void TrimJoinedStart(TElement* Block) {
  for (TElement* e = Block->NextElement(); e && e->IsDescendantOf(Block);) {
    auto* t = dynamic_cast<TTextElement*>(e);
    if (!t) {
      if (e->IsReplaced() || IsBlockBox(e)) return;
      e = e->NextElement();
      continue;
    }
    if (t->IsLineBreak()) return;
    e = t->NextElement();
    if (GetRenderedLength(*t) == 0 &&
        std::all_of(t->Content.begin(), t->Content.end(), [](char16_t c) { return IsCollapsibleWhiteSpace(c); })) {
      t->GetParentElement()->RemoveChild(t);
      continue;
    }
    if (const WString shown = EditingText(t); !shown.empty() && shown != WStringView(t->Content))
      t->SetTextKeepSpaces(shown);
    return;
  }
}

}  // namespace

// ---- Delete ---------------------------------------------------------------------------------

void THtmlEditorCore::DeleteForward(TElement* Element, int32_t Position) {
  if (!Element || !Document || GetReadOnly() || !Element->GetParentElement()) return;
  auto* t = dynamic_cast<TTextElement*>(Element);
  if (!IsEditable(Element)) {
    // Past the end of a deleted change the deletion reaches on.
    if (!IsInDeletedChange(Element) || !IsEditableElement(Element) || !t || Position <= int32_t(t->Content.size()))
      return;
    TElement* next = Element->NextCaretElement();
    if (!next || IsInDeletedChange(next)) return;
    DeleteAtTextEnd(t);
    return;
  }
  // A footnote goes whole.
  {
    TElement* parent = Element->GetParentElement();
    TElement* grand = parent->GetParentElement();
    TElement* note = parent->HasClass(u"footnote") ? parent : grand && grand->HasClass(u"footnote") ? grand : nullptr;
    if (note && note->GetParentElement()) {
      RemoveElement(note, true, false);
      return;
    }
  }
  if (TElement* field = TElement::From(Element->FindAncestor(u"xtemplate"))) {
    if (Position != 1 || !field->GetParentElement()) return;
    if (TrackChanges) {
      SaveUndoState(field->GetParentElement(), THtUndoKind::ukGeneral);
      MarkDeleted(field);
      DocumentChanged(true);
    } else {
      RemoveElement(field, true, false);
    }
    return;
  }
  if (t && !t->IsLineBreak()) {
    TElement* block = EditorBlockOf(t);
    // A placeholder paragraph followed by more goes away whole.
    if (IsPlaceholderText(t) && block && IsBlankContent(block) && !IsTablePartTag(block) && block != Document->Body) {
      TElement* next = t->NextCaretElement();
      if (next && !InBlock(next, block) && IsEditable(next) && !EditorCellOf(next) == !EditorCellOf(t)) {
        RemoveElement(block, true, false);
        if (CaretElement) SetCaret(CaretElement, CaretIndex, true, false);
        if (AfterChange) AfterChange();
        return;
      }
    }
    // The character goes from the text as it shows: a run of white space
    // of the source goes as the one space it shows as, and the rest of the
    // source's white space stays collapsible.
    const WString shown = EditingText(t);
    const int32_t len = int32_t(shown.size());
    const int32_t at = Position >= 1 ? EditingIndex(t, Position) : Position;
    if (at >= 1 && at <= len) {
      const WString& c = shown;
      // One user-perceived character: a letter with its marks, a surrogate
      // pair, an emoji sequence, a CR LF pair.
      const int32_t n = DeletingBackward && BackwardUnits > 0 ? std::min(BackwardUnits, len - at + 1)
                                                              : NextClusterBoundary(c, at - 1) - (at - 1);
      if (TrackChanges && !IsInAddedChange(t)) {
        SaveUndoState(t->GetParentElement(), THtUndoKind::ukGeneral);
        CaretElement = t, CaretIndex = Position;
        // Backspace leaves the caret before what it marked: in the text
        // before it, or in the last text shown before it in the block.
        const bool atStart = at <= EditingIndex(t, std::max(1, t->GetFirstCaretIndex()));
        TElement* before = nullptr;
        if (DeletingBackward && atStart)
          for (TElement* e = t->PreviousCaretElement(); e && !IsBreakNode(e) && EditorBlockOf(e) == block;
               e = e->PreviousCaretElement())
            if (IsEditable(e)) {
              before = e;
              break;
            }
        const int32_t to = EditingTextIndex(t, at + n);
        if (!JoinDeletedChange(t, Position, to)) MarkTextRangeDeleted(t, Position, to);
        if (DeletingBackward && !atStart) CaretElement = t, CaretIndex = int32_t(t->Content.size()) + 1;
        else if (before) CaretElement = before, CaretIndex = before->IsTextNode() ? int32_t(before->Content.size()) + 1 : 2;
        DocumentChanged(true);
        if (AfterChange) AfterChange();
        return;
      }
      WString text = c;
      text.erase(size_t(at - 1), size_t(n));
      if (text.empty() && !HasOtherContent(t)) text = WString(1, kNbsp);
      if (text.empty()) {
        // The emptied text goes; the caret moves to a neighbour.
        TElement* top = t;
        while (top->GetParentElement() && top->GetParentElement() != block && top->GetParentElement()->GetCount() == 1 &&
               IsShellElement(top->GetParentElement()))
          top = top->GetParentElement();
        SaveUndoState(top->GetParentElement(), THtUndoKind::ukDeleting);
        CaretElement = t;
        MoveCaretBackOutOf(top);
        top->GetParentElement()->RemoveChild(top);
        SetModified(true);
        DocumentChanged(true);
      } else {
        SaveUndoState(t->GetParentElement(), THtUndoKind::ukDeleting);
        t->SetTextKeepSpaces(text);
        SetModified(true);
        RelayoutCaretBlock(t);
        if (CaretElement == t || !CaretElement) SetCaret(t, at, true, false);
      }
      FinishUndoStep();
      if (AfterChange) AfterChange();
      return;
    }
    if (at > len) DeleteAtTextEnd(t);
    return;
  }
  // A line break, or a box with the caret before it, is removed.
  if (Position >= 2 && !IsBreakNode(Element)) return;
  RemoveElement(Element, true, true);
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

bool THtmlEditorCore::InBlock(TElement* E, TElement* Block) { return E && Block && (E == Block || E->IsDescendantOf(Block)); }

bool THtmlEditorCore::HasOtherContent(TElement* Text) {
  TElement* block = EditorBlockOf(Text);
  if (!block) return false;
  for (TElement* e = block->NextElement(); e && e->IsDescendantOf(block); e = e->NextElement())
    if (e != Text && ((e->IsTextNode() && !e->Content.empty()) || (!e->IsTextNode() && e->IsReplaced()))) return true;
  return false;
}

bool THtmlEditorCore::DeleteAtTextEnd(TTextElement* Text) {
  TElement* cell = TElement::From(Text->FindAncestorIn({u"td", u"th", u"tr", u"table"}));
  TElement* block = EditorBlockOf(Text);
  THtNode* node = NextNodeAfter(Text);
  while (node) {
    TElement* e = TElement::From(node);
    if (!e) {
      node = NextNodeAfter(node);
      continue;
    }
    // Deletion never crosses a cell.
    if (cell && !e->IsDescendantOf(cell)) return false;
    if (!e->IsTextNode() && e->HasClass(u"footnote")) {
      RemoveElement(e, true, false);
      return true;
    }
    if (IsBreakNode(e)) {
      SaveUndoState(e->GetParentElement(), THtUndoKind::ukGeneral);
      if (!Document->Selection.IsEmpty() && Document->Selection.Intersects(e)) Document->Selection.Clear();
      e->GetParentElement()->RemoveChild(e);
      DocumentChanged(true);
      FinishUndoStep();
      if (AfterChange) AfterChange();
      return true;
    }
    if (e->IsTextNode() && GetRenderedLength(*e) == 0) {
      // Renders nothing (white space between blocks): passed over.
      node = NextNodeAfter(e);
      continue;
    }
    if (!e->IsTextNode() && !IsInlineBox(e)) {
      if (IsTablePartTag(e) || e->Tag == u"table" || e->Tag == u"hr" || e->IsReplaced()) {
        if (e->Tag != u"hr") return false;
        RemoveElement(e, true, false);
        return true;
      }
      // The block to join: the innermost first block of e.
      TElement* merge = e;
      for (;;) {
        TElement* first = nullptr;
        for (int32_t i = 0, n = merge->GetCount(); i < n && !first; ++i) {
          TElement* c = merge->GetChildElement(i);
          if (c && !(c->IsTextNode() && IsBlankContentText(c))) first = c;
        }
        // A block that starts with a table stays: the table would land in
        // the text's block.
        if (first && (IsTablePartTag(first) || first->Tag == u"table")) return false;
        if (!first || !IsBlockBox(first)) break;
        if (IsListTag(merge) && first->Tag != u"li") break;
        merge = first;
      }
      if (IsTablePartTag(merge) || merge->Tag == u"table" || (IsListTag(merge) && merge->GetCount() > 0)) return false;
      TElement* container = merge->GetParentElement();
      TElement* root = CommonAncestor(Text, container);
      if (!root || !block) return false;
      // The join changes the children of root from the one holding the
      // text to the one holding the block joined (and those between, which
      // render nothing): those alone are kept for undo and laid out again,
      // as for a selection deleted across the two blocks.
      // (The common ancestor of a text and a block that holds it is that
      // block.)
      TElement* common = container && Text->IsDescendantOf(container) ? container : root;
      TElement* firstChild = TopBelow(Text, common);
      TElement* lastChild = TopBelow(merge, common);
      if (!TrackChanges && firstChild && lastChild && firstChild != lastChild &&
          firstChild->GetParentElement() == common && lastChild->GetParentElement() == common &&
          (common == Document->Body || common->IsDescendantOf(Document->Body)) &&
          firstChild->GetIndex() < lastChild->GetIndex())
        SaveUndoRange(firstChild, lastChild, THtUndoKind::ukGeneral);
      else
        SaveUndoState(root, THtUndoKind::ukGeneral);
      TElement* top = Text;
      while (top->GetParentElement() && top->GetParentElement() != block && top->GetParentElement()->GetCount() == 1 &&
             IsFormatOrLink(top->GetParentElement()))
        top = top->GetParentElement();
      const int32_t caretIndex = CaretElement == Text ? EditingIndex(Text, CaretIndex) : -1;
      // The two ends meet as they show: the white space of the source
      // after the text and before the block's content showed nothing.
      if (const WString shown = EditingText(Text); !shown.empty() && shown != WStringView(Text->Content))
        Text->SetTextKeepSpaces(shown);
      TrimJoinedStart(merge);
      MergeBlockInto(merge, top->GetParentElement(), false, top);
      // Containers the join emptied go too.
      while (container && container != root && container != Document->Body && container->GetParentElement() &&
             IsBlankContent(container) && container->GetCount() == 0) {
        TElement* up = container->GetParentElement();
        up->RemoveChild(container);
        container = up;
      }
      if (caretIndex >= 0 && Text->GetParentElement()) CaretElement = Text, CaretIndex = caretIndex;
      DocumentChanged(true);
      FinishUndoStep();
      if (AfterChange) AfterChange();
      return true;
    }
    if (!e->IsTextNode() && IsEmptyInline(e) && !e->IsReplaced()) {
      SaveUndoState(e->GetParentElement(), THtUndoKind::ukGeneral);
      THtNode* after = NextNodeAfter(e);
      e->GetParentElement()->RemoveChild(e);
      node = after;
      continue;
    }
    // Text or inline content: its first character goes when it is in the
    // caret's block; else the next line is pulled up.
    TElement* stop = Text->NextCaretElement();
    // Nor is a cell's content taken out of its table.
    if (stop && EditorCellOf(stop) && EditorCellOf(stop) != EditorCellOf(Text)) return false;
    if (stop && InBlock(stop, block)) {
      if (IsBreakNode(stop)) {
        RemoveElement(stop, true, true);
        return true;
      }
      DeleteForward(stop, stop->IsTextNode() ? std::max(1, stop->GetFirstCaretIndex()) : 1);
      return true;
    }
    if (!stop || !block) return false;
    PullNextLineUp(stop);
    return true;
  }
  return false;
}

bool THtmlEditorCore::IsBlankContentText(TElement* E) {
  return E->IsTextNode() && !IsBreakNode(E) &&
         std::all_of(E->Content.begin(), E->Content.end(), [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; });
}

void THtmlEditorCore::PullNextLineUp(TElement* Next) {
  TElement* block = EditorBlockOf(CaretElement);
  if (!block || !CaretElement) return;
  TElement* root = CommonAncestor(block, Next);
  if (!root) return;
  SaveUndoState(root, THtUndoKind::ukGeneral);
  TElement* run = Next;
  if (TElement* p = Next->GetParentElement(); p && IsInlineBox(p) && !CaretElement->IsDescendantOf(p) && !IsBlockBox(p))
    run = p;
  TElement* insertion = TopBelow(CaretElement, block);
  TElement* container = run->GetParentElement();
  while (run && !IsBlockBox(run)) {
    TElement* following = run->NextSiblingElement();
    insertion->GetParentElement()->InsertAfter(insertion, run);
    insertion = run;
    run = following;
  }
  if (container && container != Document->Body && container->GetParentElement() && IsBlankContent(container) &&
      !InBlock(CaretElement, container))
    RemoveElement(container, false, true);
  DocumentChanged(true);
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

// ---- Backspace ------------------------------------------------------------------------------

void THtmlEditorCore::Backspace() {
  if (!Document || !CaretElement || GetReadOnly()) return;
  if (HasSelection() && !Document->Selection.CellMode) {
    DeleteSelection(true, true, true);
    return;
  }
  // The step's undo puts the caret back where it stood before the key,
  // though the deletion is made from the place the caret moved back to.
  const THtEditorState* top = UndoStack.GetCount() > 0 ? &UndoStack.GetState(UndoStack.GetCount() - 1) : nullptr;
  const int32_t offset = GetCaretTextOffset();
  TTextElement* caretText = CaretTextElement();
  const bool atStart = caretText && caretText->GetFirstCaretIndex() >= CaretIndex;
  DeletingBackward = true;
  BackwardUnits = 0;
  try {
    DeleteBackward();
  } catch (...) {
    DeletingBackward = false;
    throw;
  }
  DeletingBackward = false;
  UndoStack.SetCaretAfter(top, offset, atStart);
}

void THtmlEditorCore::DeleteBackward() {
  TTextElement* t = CaretTextElement();
  // The unit before the caret as the text shows: after a run of white
  // space of the source, the one space it shows as.
  if (t && !t->IsLineBreak() && CaretIndex > std::max(1, t->GetFirstCaretIndex()) && IsEditable(t) &&
      !t->FindAncestor(u"xtemplate") && EditingIndex(t, CaretIndex) > 1) {
    if (CaretIndex == 2 && IsPlaceholderText(t)) {
      SetCaret(t, 1, true, false);
      return;
    }
    const WString c = EditingText(t);
    const int32_t at = std::min(EditingIndex(t, CaretIndex), int32_t(c.size()) + 1);
    // The character before the caret; of a letter with combining marks
    // only the last mark.
    const int32_t n = std::max(1, BackspaceLength(c, at - 1));
    BackwardUnits = n;
    CaretIndex = EditingTextIndex(t, at - n);
    DeleteForward(t, CaretIndex);
    return;
  }
  if (t || (CaretElement && CaretIndex < 2)) {
    // At the start of a text: what lies before decides.
    TElement* e = CaretElement->PreviousElement();
    while (e && CaretElement->IsDescendantOf(e)) e = e->PreviousElement();
    while (e && !e->IsTextNode() && !IsBlockBox(e) && !e->IsReplaced()) e = e->PreviousElement();
    if (!e) return;
    if (TElement* cell = EditorCellOf(CaretElement); cell && !InBlock(e, cell)) return;
    TElement* list = e->GetParentElement();
    if (e->Tag == u"li" && list && TElement::From(list->FirstElementChild()) == e && list->GetParentElement() &&
        IsBlankContent(e)) {
      // An empty first item before the caret goes.
      RemoveElement(e, true, false);
      return;
    }
    if (e->Tag == u"hr") {
      RemoveElement(e, true, false);
      return;
    }
  }
  TElement* from = CaretElement;
  const int32_t fromIndex = CaretIndex;
  TElement* fromBlock = EditorBlockOf(from);
  LockCaretUpdates();
  const bool moved = MoveCaretLeft();
  UnlockCaretUpdates();
  if (!moved || !CaretElement) return;
  // An empty paragraph before the caret's goes whole.
  TElement* prevBlock = EditorBlockOf(CaretElement);
  if (IsPlaceholderText(CaretElement) && prevBlock && prevBlock != fromBlock && IsBlankContent(prevBlock) &&
      prevBlock != Document->Body && !IsTablePartTag(prevBlock) && !InBlock(from, prevBlock)) {
    CaretElement = from, CaretIndex = fromIndex;
    RemoveElement(prevBlock, true, false);
    return;
  }
  DeleteForward(CaretElement, CaretIndex);
}

// ---- The selection ------------------------------------------------------------------------------

void THtmlEditorCore::DeleteSelection(bool RemoveEmptied, bool SaveUndo, bool Refresh) {
  if (!Document || GetReadOnly()) return;
  TDocSelection& sel = Document->Selection;
  if (sel.IsEmpty()) return;
  if (sel.IsBackward()) sel.SwapEnds();
  if (sel.IsAllSelected() && Document->Body) {
    TElement* body = Document->Body;
    if (SaveUndo) SaveUndoState(body, THtUndoKind::ukGeneral);
    CaretElement = AnchorElement = nullptr;
    sel.Clear();
    if (TrackChanges) {
      std::unique_ptr<TElement> s = Document->CreateElement(u"span");
      TElement* span = s.get();
      body->Prepend(s.release());
      while (body->GetCount() > 1) span->Append(body->GetChild(1));
      span->SetClassAttr(u"_deleted");
      span->SetAttributeValue(u"title", ChangeTitle());
    } else {
      body->SetInnerHTML(u"<" + Utf8ToWide(DefaultParaTag) + u">&nbsp;</" + Utf8ToWide(DefaultParaTag) + u">");
    }
    DocumentChanged(true);
    MoveCaretToDocumentStart();
    FinishUndoStep();
    if (AfterChange) AfterChange();
    return;
  }
  sel.Normalize();
  if (sel.IsEmpty()) return;
  // A cell selection empties its cells or removes its whole table.
  bool snapshotTaken = false;
  if (sel.CellMode && DeleteSelectedCells(SaveUndo, Refresh, snapshotTaken)) return;
  if (sel.IsEmpty()) return;
  TElement* s = sel.GetFirstElement();
  TElement* l = sel.GetLastElement();
  if (!s || !l) return;
  TElement* root = CommonAncestor(s, l);
  if (!root) return;
  // The join of two blocks touches the blocks' common ancestor.
  if (TElement* r2 = CommonAncestor(EditorBlockOf(s), EditorBlockOf(l)); r2 && r2->IsDescendantOf(root)) root = r2;
  if (TElement* r2 = CommonAncestor(root, EditorBlockOf(s)); r2) root = r2;
  // Across blocks, the deletion changes the children of the blocks'
  // common ancestor from the one holding its first end to the one holding
  // its last, when it starts in a text (that text stays, or another caret
  // stop beside it): those alone are kept for undo and walked for emptied
  // format elements.
  TElement* scope = Document->Body;
  int32_t first = 0, tail = 0;
  auto* startText = dynamic_cast<TTextElement*>(s);
  TElement* sb = EditorBlockOf(s);
  TElement* lb = EditorBlockOf(l);
  TElement* common = sb && lb && sb != lb ? CommonAncestor(sb, lb) : nullptr;
  if (common && (common == Document->Body || common->IsDescendantOf(Document->Body)) && startText &&
      !startText->IsLineBreak() && s->IsDescendantOf(common) && l->IsDescendantOf(common) && !TrackChanges) {
    TElement* cs = s;
    while (cs->GetParentElement() != common) cs = cs->GetParentElement();
    TElement* cl = l;
    while (cl->GetParentElement() != common) cl = cl->GetParentElement();
    if (cs != cl && cs->GetIndex() < cl->GetIndex()) {
      if (SaveUndo && !snapshotTaken) SaveUndoRange(cs, cl, THtUndoKind::ukGeneral);
      snapshotTaken = true;
      scope = common;
      first = cs->GetIndex();
      tail = common->GetCount() - 1 - cl->GetIndex();
    }
  }
  if (SaveUndo && !snapshotTaken) SaveUndoState(root, THtUndoKind::ukGeneral);
  AnchorElement = nullptr;
  const std::vector<const TElement*> empty = EmptyInlinesUnder(scope, first, tail);
  DeleteSelectedRange(RemoveEmptied);
  // No format or link element the deletion emptied stays behind.
  DropEmptiedInlines(scope, empty, first, tail);
  if (Refresh) {
    DocumentChanged(true);
    if (!CaretElement) {
      if (!Document->Body || !Document->Body->NextCaretElement()) AppendEmptyParagraph();
      MoveCaretToDocumentStart();
    }
  }
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

}  // namespace ht

namespace ht {

bool THtmlEditorCore::DeleteSelectedRange(bool RemoveEmptied) {
  TDocSelection& sel = Document->Selection;
  TElement* s = sel.GetFirstElement();
  TElement* l = sel.GetLastElement();
  const int32_t so = sel.GetFirstOffset(), lo = sel.GetLastOffset();
  sel.Clear();
  CaretElement = nullptr;
  auto* st = dynamic_cast<TTextElement*>(s);
  auto* lt = dynamic_cast<TTextElement*>(l);
  if (st && st->IsLineBreak()) st = nullptr;
  if (lt && lt->IsLineBreak()) lt = nullptr;
  if (s == l) {
    if (!IsEditable(s) || s->FindAncestor(u"xtemplate")) return false;
    if (!st) {
      if (so == 0 && lo >= 1 && s->GetParentElement()) s->GetParentElement()->RemoveChild(s);
      return true;
    }
    const int32_t len = int32_t(st->Content.size());
    const int32_t from = std::clamp(so, 1, len + 1), to = std::clamp(lo, from, len + 1);
    if (TrackChanges && !IsInAddedChange(st)) {
      CaretElement = st, CaretIndex = from;
      MarkTextRangeDeleted(st, from, to);
      return true;
    }
    // Cut from the text as it shows: white space of the source stays
    // collapsible.
    WString text = EditingText(st);
    const int32_t shownFrom = std::clamp(EditingIndex(st, from), 1, int32_t(text.size()) + 1);
    const int32_t shownTo = std::clamp(EditingIndex(st, to), shownFrom, int32_t(text.size()) + 1);
    text.erase(size_t(shownFrom - 1), size_t(shownTo - shownFrom));
    CaretElement = st, CaretIndex = shownFrom;
    if (text.empty() && RemoveEmptied && HasOtherContent(st)) {
      RemoveTextNode(st);
      return true;
    }
    if (text.empty()) text = WString(1, kNbsp), CaretIndex = 1;
    st->SetTextKeepSpaces(text);
    return true;
  }
  // The nodes between the ends: whole subtrees go, except those holding
  // the last end and the parts of tables, which are entered.
  std::vector<THtNode*> doomed;
  std::vector<TTextElement*> cellTexts;
  THtNode* node = NextNodeAfter(s);
  while (node && node != l) {
    TElement* e = TElement::From(node);
    if (e && l->IsDescendantOf(e)) {
      node = e->GetChild(0);
      continue;
    }
    if (e && (IsTablePartTag(e) || e->Tag == u"table")) {
      node = e->GetCount() > 0 ? e->GetChild(0) : NextNodeAfter(e);
      continue;
    }
    TElement* parent = e ? e->GetParentElement() : nullptr;
    if (e && e->IsTextNode() && parent && (parent->Tag == u"td" || parent->Tag == u"th") && parent->GetCount() == 1) {
      cellTexts.push_back(static_cast<TTextElement*>(e));
    } else if (!e || IsEditable(e) || !e->IsTextNode()) {
      doomed.push_back(node);
    }
    node = NextNodeAfter(node);
  }
  if (TrackChanges) {
    for (THtNode* d : doomed)
      if (TElement* e = TElement::From(d); e && !IsInDeletedChange(e)) MarkDeleted(e);
    if (lt && lo > 1) MarkTextRangeDeleted(lt, 1, lo);
    if (st && so <= int32_t(st->Content.size())) MarkTextRangeDeleted(st, so, int32_t(st->Content.size()) + 1);
    if (!CaretElement && st) CaretElement = st, CaretIndex = int32_t(st->Content.size()) + 1;
    return true;
  }
  for (THtNode* d : doomed)
    if (d->GetParent()) d->GetParent()->RemoveChild(d);
  for (TTextElement* c : cellTexts) c->SetTextKeepSpaces(WString(1, kNbsp));
  if (st) {
    const WString text = EditingText(st);
    st->SetTextKeepSpaces(text.substr(0, size_t(std::clamp(EditingIndex(st, so) - 1, 0, int32_t(text.size())))));
  } else if (so == 0 && s->GetParentElement() && !l->IsDescendantOf(s)) {
    s->GetParentElement()->RemoveChild(s);
    s = nullptr;
  }
  if (lt) {
    const WString text = EditingText(lt);
    lt->SetTextKeepSpaces(text.substr(size_t(std::clamp(EditingIndex(lt, lo) - 1, 0, int32_t(text.size())))));
  } else if (lo >= 1 && l->GetParentElement() && (!s || !s->IsDescendantOf(l))) {
    l->GetParentElement()->RemoveChild(l);
    l = nullptr;
  }
  if (st) CaretElement = st, CaretIndex = int32_t(st->Content.size()) + 1;
  else if (lt) CaretElement = lt, CaretIndex = 1;
  // The last end's block joins the first's.
  TElement* sb = st ? EditorBlockOf(st) : nullptr;
  TElement* lb = lt ? EditorBlockOf(lt) : nullptr;
  if (sb && lb && sb != lb && !IsTablePartTag(sb) && !IsTablePartTag(lb) && !InBlock(sb, lb) && !InBlock(lb, sb)) {
    // The join drops the empty formatting that starts the last end's block:
    // a last end left empty (or a placeholder) among it is forgotten here.
    for (int32_t i = 0; i < lb->GetCount(); ++i) {
      TElement* c = lb->GetChildElement(i);
      if (!c || !IsEmptyFormatChain(c)) break;
      if (c == lt || lt->IsDescendantOf(c)) {
        lt = nullptr;
        break;
      }
    }
    TElement* top = st;
    while (top->GetParentElement() && top->GetParentElement() != sb && top->GetParentElement()->GetCount() == 1 &&
           IsFormatOrLink(top->GetParentElement()))
      top = top->GetParentElement();
    TElement* container = lb->GetParentElement();
    MergeBlockInto(lb, top->GetParentElement(), false, top);
    while (container && container != Document->Body && container->GetParentElement() && container->GetCount() == 0) {
      TElement* up = container->GetParentElement();
      up->RemoveChild(container);
      container = up;
    }
  }
  // Emptied ends.
  for (TTextElement* t : {lt, st}) {
    if (!t || !t->GetParentElement() || !t->Content.empty()) continue;
    if (HasOtherContent(t)) {
      if (CaretElement == t) MoveCaretOutOf(t, true);
      t->GetParentElement()->RemoveChild(t);
    } else {
      t->SetTextKeepSpaces(WString(1, kNbsp));
      if (CaretElement == t) CaretIndex = 1;
    }
  }
  return true;
}

// ---- What a deletion leaves ------------------------------------------------------------------


bool THtmlEditorCore::MoveCaretBackOutOf(TElement* Node) {
  if (!CaretElement || !Node || !(CaretElement == Node || CaretElement->IsDescendantOf(Node))) return false;
  TElement* block = EditorBlockOf(Node);
  for (TElement* e = Node->PreviousCaretElement(); e; e = e->PreviousCaretElement()) {
    if (e == Node || e->IsDescendantOf(Node)) continue;
    if (IsBreakNode(e) || EditorBlockOf(e) != block) break;
    CaretElement = e;
    CaretIndex = e->IsTextNode() ? int32_t(e->Content.size()) + 1 : 2;
    AtLineEnd = false;
    return true;
  }
  return MoveCaretOutOf(Node, true);
}

namespace {

// Calls Visit for every element in the subtrees of the children First to
// the child count less Tail of Root, in document order.
template <class F>
void ForEachUnder(TElement* Root, int32_t First, int32_t Tail, F&& Visit) {
  if (!Root) return;
  for (int32_t i = std::max(First, 0), n = Root->GetCount(); i < n - Tail; ++i) {
    TElement* c = Root->GetChildElement(i);
    for (TElement* e = c; e && (e == c || e->IsDescendantOf(c)); e = e->NextElement()) Visit(e);
  }
}

}  // namespace

std::vector<const TElement*> THtmlEditorCore::EmptyInlinesUnder(TElement* Root, int32_t First, int32_t Tail) {
  std::vector<const TElement*> out;
  ForEachUnder(Root, First, Tail, [&](TElement* e) {
    if (IsShellElement(e) && HoldsNothing(e)) out.push_back(e);
  });
  std::sort(out.begin(), out.end(), std::less<const TElement*>());
  return out;
}

void THtmlEditorCore::DropEmptiedInlines(TElement* Root, const std::vector<const TElement*>& Kept, int32_t First,
                                         int32_t Tail) {
  if (!Root) return;
  // Innermost first, so that a shell holding only shells goes too. The
  // pointers of Kept are compared, never followed: some were freed.
  auto kept = [&](const TElement* E) { return std::binary_search(Kept.begin(), Kept.end(), E, std::less<const TElement*>()); };
  std::vector<TElement*> found;
  ForEachUnder(Root, First, Tail, [&](TElement* e) {
    if (IsShellElement(e)) found.push_back(e);
  });
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    TElement* e = *it;
    if (kept(e) || !HoldsNothing(e)) continue;
    bool holdsKept = false;
    for (TElement* d = e->NextElement(); d && d->IsDescendantOf(e) && !holdsKept; d = d->NextElement())
      holdsKept = kept(d);
    if (holdsKept) continue;
    MoveCaretBackOutOf(e);
    if (!Document->Selection.IsEmpty() && Document->Selection.Intersects(e)) Document->Selection.Clear();
    e->GetParentElement()->RemoveChild(e);
    SetModified(true);
  }
}

bool THtmlEditorCore::JoinDeletedChange(TTextElement* Text, int32_t From, int32_t To) {
  auto deleted = [](THtNode* N) {
    TElement* e = TElement::From(N);
    return e && !e->IsTextNode() && e->HasClass(u"_deleted") ? e : nullptr;
  };
  const WString shown = EditingText(Text);
  const int32_t len = int32_t(shown.size());
  const int32_t first = EditingIndex(Text, std::max(1, Text->GetFirstCaretIndex()));
  const int32_t from = std::clamp(EditingIndex(Text, From), 1, len + 1), to = std::clamp(EditingIndex(Text, To), from, len + 1);
  if (from >= to) return false;
  TTextElement* into = nullptr;
  bool append = false;
  if (from <= first)
    if (TElement* span = deleted(Text->GetPreviousSibling()))
      if (auto* leaf = dynamic_cast<TTextElement*>(TElement::From(span->GetLastLeaf())); leaf && !leaf->IsLineBreak())
        into = leaf, append = true;
  if (!into && to > len)
    if (TElement* span = deleted(Text->GetNextSibling()))
      if (auto* leaf = dynamic_cast<TTextElement*>(span->GetChildElement(0)); leaf && !leaf->IsLineBreak())
        into = leaf;
  if (!into) return false;
  const WString cut = shown.substr(size_t(from - 1), size_t(to - from));
  into->SetTextKeepSpaces(append ? EditingText(into) + cut : cut + EditingText(into));
  WString rest = shown;
  rest.erase(size_t(from - 1), size_t(to - from));
  if (rest.empty()) {
    if (CaretElement == Text) MoveCaretOutOf(Text, true);
    Text->GetParentElement()->RemoveChild(Text);
  } else {
    Text->SetTextKeepSpaces(rest);
    if (CaretElement == Text) CaretIndex = append ? 1 : int32_t(Text->Content.size()) + 1;
  }
  SetModified(true);
  return true;
}

}  // namespace ht
