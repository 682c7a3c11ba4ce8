// Line breaks: Shift+Enter, Enter in blocks that are not split (cells,
// divisions), Enter in preformatted text (a CR LF that keeps the line's
// indentation) and the paragraph made before a table at a cell's start.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// Inserts line breaks and, where a break would not do, a new paragraph, block or list item.
// InsertLineBreak either puts a break after a given element or works from the caret, trying the
// special cases in order: start of a table's first cell, list item, end of a block, preformatted
// text, then a plain break at the caret. PreservesWhiteSpace steers between these cases. The undo
// state has to be saved before the tree changes, and the caret must end on a node that is still in
// the tree.
bool PreservesWhiteSpace(TElement* E) {
  // The nearest element with a style decides and the search stops there; text nodes are skipped.
  // Without any styled ancestor the answer is false.
  for (TElement* a = E; a; a = a->GetParentElement())
    if (!a->IsTextNode() && a->GetStyle()) {
      const TWhiteSpace w = a->GetStyle()->WhiteSpace;
      return w == TWhiteSpace::wsPre || w == TWhiteSpace::wsPreWrap;
    }
  return false;
}

}  // namespace

// Returns the new break, or the paragraph made before a table. Null does not mean that nothing
// happened: splitting a list item, adding a block and breaking preformatted text also return null.
TElement* THtmlEditorCore::InsertLineBreak(TElement* Element, bool SaveUndo, bool Soft) {
  if (!Document) return nullptr;
  // With a given element the caret is not touched and the undo step is not finished here.
  if (Element) {
    TElement* parent = Element->GetParentElement();
    if (!parent) return nullptr;
    if (SaveUndo) SaveUndoState(parent, THtUndoKind::ukGeneral);
    std::unique_ptr<TTextElement> br = MakeLineBreak(*Document);
    // The plain pointer is taken before release() hands the node to the tree; the caller gets it
    // without owning it.
    TTextElement* b = br.get();
    parent->InsertAfter(Element, br.release());
    SetModified(true);
    DocumentChanged(true);
    return b;
  }
  if (!CaretElement) return nullptr;
  TElement* block = EditorBlockOf(CaretElement);
  if (!block) return nullptr;
  TTextElement* t = CaretTextElement();
  // A caret on a line break has no text to split, so it is left to the break branch near the end.
  if (t && t->IsLineBreak()) t = nullptr;
  const WStringView bt = block->Tag;
  // Enter at the very start of a table's first cell: a paragraph before it.
  if ((bt == u"td" || bt == u"th") && t && CaretIndex <= std::max(1, t->GetFirstCaretIndex()) &&
      t->IsAtLineStart()) {
    TElement* table = TElement::From(block->FindAncestor(u"table"));
    // Walks in document order to the table's first cell. If that is not the caret's block, or the
    // text is not the cell's first child, Enter is handled as usual.
    TElement* first = table;
    while (first && first != block && first->Tag != u"td" && first->Tag != u"th") first = first->NextElement();
    if (table && table->GetParentElement() && first == block && block->GetChildElement(0) == t) {
      // The paragraph becomes a sibling of the table, so the state saved is that of the table's
      // parent.
      if (SaveUndo) SaveUndoState(table->GetParentElement(), THtUndoKind::ukGeneral);
      std::unique_ptr<TElement> p = Document->CreateElement(Utf8ToWide(DefaultParaTag));
      TElement* para = p.get();
      table->GetParentElement()->InsertBefore(table, p.release());
      std::unique_ptr<TTextElement> nt = Document->CreateTextNode(u"");
      TTextElement* text = nt.get();
      para->Append(nt.release());
      text->SetTextKeepSpaces(WString(1, kNbsp));
      CaretElement = text, CaretIndex = 1;
      SetModified(true);
      DocumentChanged(true);
      FinishUndoStep();
      return para;
    }
  }
  if (SaveUndo) {
    // Cells, rows, tables and the body save themselves. Other blocks may gain a sibling, which
    // only their parent's state covers.
    const bool own = bt == u"td" || bt == u"th" || bt == u"tr" || bt == u"table" || block == Document->Body;
    SaveUndoState(own || !block->GetParentElement() ? block : block->GetParentElement(), THtUndoKind::ukGeneral);
  }
  if (bt == u"li" && !Soft) {
    SplitListItem();
    FinishUndoStep();
    return nullptr;
  }
  if (!Soft && IsAtBlockEnd(block) && !PreservesWhiteSpace(CaretElement)) {
    // In a cell the new line stays inside: a break followed by a no-break space for the caret to
    // stand at. Other blocks get a sibling block instead.
    if (bt == u"td" || bt == u"th") {
      std::unique_ptr<TTextElement> br = MakeLineBreak(*Document);
      TTextElement* b = br.get();
      CaretElement->GetParentElement()->InsertAfter(CaretElement, br.release());
      TTextElement* text = InsertTextNode(nullptr, b, WString(1, kNbsp));
      CaretElement = text, CaretIndex = 1;
      SetModified(true);
      DocumentChanged(true);
      FinishUndoStep();
      return b;
    }
    TElement* nb = AppendSiblingBlock();
    if (!nb) return nullptr;
    std::unique_ptr<TTextElement> nt = Document->CreateTextNode(u"");
    TTextElement* text = nt.get();
    nb->Append(nt.release());
    text->SetTextKeepSpaces(WString(1, kNbsp));
    CaretElement = text, CaretIndex = 1;
    SetModified(true);
    DocumentChanged(true);
    FinishUndoStep();
    return nullptr;
  }
  TElement* result = nullptr;
  // Caret positions count from 1, before the first character, so 2 or more means there is text on
  // the left to split off.
  if (t && CaretIndex >= 2) {
    if (PreservesWhiteSpace(t)) {
      // A new line with the current line's indentation.
      WString text = t->Content;
      const int32_t at = std::clamp(CaretIndex, 1, int32_t(text.size()) + 1);
      // Looks for the line feed from the character before the caret backwards; the line starts
      // just after it, or at 0 if there is none.
      size_t lineStart = text.rfind(u'\n', size_t(at - 1) == 0 ? 0 : size_t(at - 2));
      lineStart = lineStart == WString::npos || size_t(at - 1) == 0 ? 0 : lineStart + 1;
      WString insert = u"\r\n";
      // Copies only the indentation left of the caret. For two spaces and "ab" with the caret at
      // 5, the insert is CR LF and two spaces, and the caret moves to 5 + 4 = 9.
      for (size_t i = lineStart; i < size_t(at - 1) && (text[i] == u' ' || text[i] == kNbsp); ++i) insert += text[i];
      text.insert(size_t(at - 1), insert);
      int32_t index = at + int32_t(insert.size());
      // In that example the text is now 8 long and 9 lies beyond it, so a no-break space is added
      // to give the last line content.
      if (index > int32_t(text.size())) text += kNbsp;
      t->SetContent(text);
      t->DisplayText = text;
      SetModified(true);
      DocumentChanged(true);
      SetCaret(t, index, true, false);
      FinishUndoStep();
      return nullptr;
    }
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    std::unique_ptr<TTextElement> br = MakeLineBreak(*Document);
    TTextElement* b = br.get();
    result = b;
    if (!left) {
      right->GetParentElement()->InsertBefore(right, br.release());
    } else {
      TElement* ref = left;
      // At the very end of a link the break goes after the link, so the new line is not part of
      // it.
      if (!right)
        if (TElement* link = TElement::From(left->FindAncestor(u"a")); link && link->GetLastLeaf() == left) ref = link;
      ref->GetParentElement()->InsertAfter(ref, br.release());
    }
    TElement* target = right;
    // Nothing remains right of the caret: it goes to the text that follows in this block, or to a
    // new one-character text before other content.
    if (!target) {
      TElement* next = b->NextVisibleElement();
      if (next && next->IsTextNode() && !IsBreakNode(next) && InBlock(next, block)) {
        target = next;
      } else if (next && InBlock(next, block)) {
        TTextElement* text = InsertTextNode(nullptr, b, WString(1, PreserveStyleOnNewBlock ? u' ' : kNbsp));
        target = text;
      } else {
        // A trailing line break needs a second one to show an empty line.
        std::unique_ptr<TTextElement> br2 = MakeLineBreak(*Document);
        target = br2.get();
        b->GetParentElement()->InsertAfter(b, br2.release());
      }
    }
    CaretElement = target;
    CaretIndex = target->IsTextNode() && !IsBreakNode(target) ? 1 : 1;
  } else if (IsBreakNode(CaretElement)) {
    std::unique_ptr<TTextElement> br = MakeLineBreak(*Document);
    TTextElement* b = br.get();
    result = b;
    CaretElement->GetParentElement()->InsertAfter(CaretElement, br.release());
    CaretElement = b, CaretIndex = 1;
  } else {
    // The caret stands before the first character or on another element: the break goes in front,
    // and the caret keeps its node, now on the new line.
    std::unique_ptr<TTextElement> br = MakeLineBreak(*Document);
    TTextElement* b = br.get();
    result = b;
    CaretElement->GetParentElement()->InsertBefore(CaretElement, br.release());
  }
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
  return result;
}

}  // namespace ht
