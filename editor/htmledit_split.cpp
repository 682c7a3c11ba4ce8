// Enter and Shift+Enter: splitting the caret's block in two (the inline
// formatting around the split is re-created in the new block), leaving a
// list from its empty last item, line breaks, and the line break of
// preformatted text that keeps the line's indentation.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// A no-break space counts as blank here, so a text holding only the placeholder does too. An empty
// string, or a From at or past the end, gives true.
bool IsBlankText(const WString& S, size_t From = 0) {
  for (size_t i = From; i < S.size(); ++i)
    if (S[i] != u' ' && S[i] != u'\t' && S[i] != u'\n' && S[i] != u'\r' && S[i] != kNbsp) return false;
  return true;
}

// These are the inline format elements a split may re-create in the new block. A link is not among
// them, so code that follows a chain of these tags stops at an a element. Null gives false.
bool IsChainTag(TElement* E) {
  return E && !E->IsTextNode() &&
         (E->Tag == u"span" || E->Tag == u"font" || E->Tag == u"b" || E->Tag == u"i" || E->Tag == u"u" || E->Tag == u"s");
}

// Copies the tag and attributes only. The children stay with E, and the callers move over those
// that belong in the copy.
std::unique_ptr<TElement> CloneShallow(THtDocument& Doc, TElement* E) {
  std::unique_ptr<TElement> c = Doc.CreateElement(E->Tag);
  if (c) c->CopyAttributes(E);
  return c;
}

// Blank texts after E do not count, so the white space between the last item and the list's end
// tag does no harm. A line break after E does count as content.
bool IsLastElementOf(TElement* E) {
  for (THtNode* n = E->GetNextSibling(); n; n = n->GetNextSibling()) {
    TElement* e = TElement::From(n);
    if (e && !(e->IsTextNode() && !IsBreakNode(e) && IsBlankText(e->Content))) return false;
  }
  return true;
}

// The first content of Block is a line break, or it holds nothing but blanks.
bool IsEmptyItem(TElement* Block, TElement* Caret) {
  if (THtmlEditorCore::IsBlankContent(Block)) return true;
  // A break counts only when the caret is on it and it is the block's first element, directly
  // inside it and not within a format element.
  return IsBreakNode(Caret) && Caret->GetParentElement() == Block && TElement::From(Block->FirstElementChild()) == Caret;
}

}  // namespace

// A line break is a text node holding "\n" with the tag br and the break flag. Code here therefore
// asks IsLineBreak or IsBreakNode before treating a text node as ordinary text. The caller owns
// the result until it is inserted.
std::unique_ptr<TTextElement> MakeLineBreak(THtDocument& Doc) {
  std::unique_ptr<TTextElement> br = Doc.CreateTextNode(u"\n");
  br->SetTag(u"br");
  br->SetFlag(nfLineBreak, true);
  return br;
}

// True when nothing but blanks lies between the caret and the end of Block. The caret's own node
// is tested first, then the caret elements after it, until one falls outside Block.
bool THtmlEditorCore::IsAtBlockEnd(TElement* Block) const {
  if (!CaretElement || !Block) return false;
  if (TTextElement* t = CaretTextElement(); t && !t->IsLineBreak()) {
    // CaretIndex counts from 1, before the first character. In "ab " index 3 leaves only the blank
    // at offset 2, so the search goes on; index 2 leaves "b ", which is not the end. A placeholder
    // has nothing to pass.
    if (CaretIndex <= int32_t(t->Content.size()) && !IsPlaceholderText(t) &&
        !IsBlankText(t->Content, size_t(std::max(0, CaretIndex - 1))))
      return false;
  } else if (!IsBreakNode(CaretElement) && CaretIndex < 2) {
    // On an element that is neither text nor a break, an index below 2 means the caret is still
    // before it, so the element itself follows.
    return false;
  }
  for (TElement* n = CaretElement->NextCaretElement(); n; n = n->NextCaretElement()) {
    if (!InBlock(n, Block)) return true;
    if (n->IsTextNode() && !IsBreakNode(n) && IsBlankText(n->Content)) continue;
    return false;
  }
  return true;
}

// Inserts an empty block after the caret's block and returns it, or null when the parent cannot
// take the tag. It finds the place from CaretElement alone, moves no caret and saves no undo
// state; the caller fills the block.
TElement* THtmlEditorCore::AppendSiblingBlock() {
  if (!CaretElement || !Document) return nullptr;
  TElement* c = CaretElement;
  // The climb through inline boxes ends with p as the surrounding block and c as its child on the
  // caret's side. Both are possible places to insert after.
  TElement* p = c->GetParentElement();
  while (p && p != Document->Body && !IsBlockBox(p) && IsInlineBox(p)) c = p, p = p->GetParentElement();
  if (!p) return nullptr;
  WString tag = Utf8ToWide(DefaultParaTag);
  const WStringView pt = p->Tag;
  // Terms and descriptions alternate: Enter in a dt makes a dd, and in a dd a dt.
  if (pt == u"dt") tag = u"dd";
  else if (pt == u"dd") tag = u"dt";
  else if (pt == u"li") tag = u"li";
  else if (pt == u"blockquote") tag = u"blockquote";
  TBaseElementStyle* s = p->GetStyle();
  using enum TDisplayStyle;
  // Only a block or list item in normal flow gets a sibling. In the body, or in a box with another
  // display such as a table cell, the new block goes inside, right after c.
  const bool ordinary = p != Document->Body && p != Document->DocumentElement() && s &&
                        (s->Display == dsBlock || s->Display == dsListItem) && !p->IsOutOfFlow() &&
                        p->GetParentElement();
  TElement* ref = ordinary ? p : c;
  // An empty last item ends its list: a paragraph follows the list.
  if (tag != Utf8ToWide(DefaultParaTag) && ref->GetParentElement() && IsLastElementOf(ref) && IsBlankContent(ref) &&
      ref->GetParentElement()->GetParentElement()) {
    tag = Utf8ToWide(DefaultParaTag);
    ref = ref->GetParentElement();
  }
  TElement* parent = ref->GetParentElement();
  if (!parent || !CanInsertTag(parent, tag)) return nullptr;
  std::unique_ptr<TElement> b = Document->CreateElement(tag);
  if (!b) return nullptr;
  TElement* block = b.get();
  parent->InsertAfter(ref, b.release());
  SetModified(true);
  return block;
}

// Moves everything from Element on (or after it, with AfterElement) out of its nearest ancestor
// Tag into NewBlock. Tag may also be a list: OutdentBlock passes ul or ol with an item, and that
// item and the ones after it go to the second list. False means nothing was changed; a missing
// ancestor throws.
bool THtmlEditorCore::SplitBlock(WStringView Tag, TElement* Element, bool AfterElement, TElement*& NewBlock,
                                 TElement*& Block) {
  NewBlock = nullptr;
  Block = Element ? TElement::From(Element->FindAncestor(Tag)) : nullptr;
  if (!Block) throw EHtmlEditorException("Cannot split block - p element not found");
  TElement* end = nullptr;  // the inline run the split ends at (inside the body)
  if (Block->GetParentElement() && Block != Document->Body) {
    if (!CanInsertTag(Block->GetParentElement(), Tag)) return false;
    std::unique_ptr<TElement> b = Document->CreateElement(Tag);
    NewBlock = b.get();
    Block->GetParentElement()->InsertAfter(Block, b.release());
    if (Block->Attributes && Block->Attributes->Count() > 0) NewBlock->CopyAttributes(Block);
  } else {
    // The body cannot be doubled, so a paragraph is made inside it. With body content "ab", a bold
    // "c" and then a p, the run ends at the bold element: the paragraph goes after that, and the p
    // stays where it is.
    TElement* child = Element;
    while (child->GetParentElement() != Block) child = child->GetParentElement();
    while (child->NextSiblingElement() && (IsChainTag(child->NextSiblingElement()) || child->NextSiblingElement()->IsTextNode()))
      child = child->NextSiblingElement();
    if (!CanInsertTag(Block, Utf8ToWide(DefaultParaTag))) return false;
    std::unique_ptr<TElement> b = Document->CreateElement(Utf8ToWide(DefaultParaTag));
    NewBlock = b.get();
    Block->InsertAfter(child, b.release());
    end = NewBlock;
  }
  TElement* split = Element;
  if (AfterElement) {
    // The split point becomes the first element after Element's whole subtree. When that lies
    // outside Block there is nothing to move.
    split = TElement::From(Element->GetLastLeaf());
    split = split ? split->NextElement() : nullptr;
    while (split && split->IsDescendantOf(Element)) split = split->NextElement();
    if (split && !split->IsDescendantOf(Block)) split = nullptr;
  }
  // NewBlock stays empty in this case and the result is still true. Callers that need a place for
  // the caret run FillEmptyBlock afterwards.
  if (!split || split == NewBlock) return true;
  // When the split point is the first child of its parent, the whole parent moves. Otherwise an
  // empty format element would stay behind in the old block.
  while (split->GetParentElement() != Block && split->GetParentElement() &&
         split->GetParentElement()->GetChildElement(0) == split)
    split = split->GetParentElement();
  // The inline ancestors between the split point and Block, innermost first,
  // and their copies in the new block.
  std::vector<TElement*> chain;
  // For a b holding "x" and an i with "y" and "z", split at "z", the chain is i, b. The new block
  // gets a copy of b holding a copy of i, and "z" moves into the latter.
  for (TElement* a = split->GetParentElement(); a && a != Block; a = a->GetParentElement()) chain.push_back(a);
  std::vector<TElement*> copies(chain.size());
  TElement* dest = NewBlock;
  // Runs from the outermost ancestor inwards, so each copy is appended to the one made just before
  // it.
  for (size_t i = chain.size(); i-- > 0;) {
    std::unique_ptr<TElement> c = CloneShallow(*Document, chain[i]);
    copies[i] = c.get();
    dest->Append(c.release());
    dest = copies[i];
  }
  auto moveFrom = [&](THtNode* From, TElement* To) {
    for (THtNode* n = From; n && n != end;) {
      // Read before the move, because Append changes the siblings of n.
      THtNode* next = n->GetNextSibling();
      To->Append(n);
      n = next;
    }
  };
  moveFrom(split, dest);
  // What follows each ancestor goes into the copy of that ancestor's parent, and what follows the
  // outermost one straight into NewBlock. The order of the content is kept.
  for (size_t i = 0; i < chain.size(); ++i)
    moveFrom(chain[i]->GetNextSibling(), i + 1 < chain.size() ? copies[i + 1] : NewBlock);
  return true;
}

// A block (or the deepest last format element of it) without visible
// content gets the placeholder text.
void FillEmptyBlock(THtmlEditorCore& Editor, THtDocument& Doc, TElement* Block) {
  if (!Block || Editor.HasVisibleText(Block)) return;
  // A break, a replaced element or an earlier placeholder already gives the block content, so no
  // second placeholder is added.
  for (TElement* e = Block->NextElement(); e && e->IsDescendantOf(Block); e = e->NextElement())
    if (IsBreakNode(e) || (!e->IsTextNode() && e->IsReplaced()) || IsPlaceholderText(e)) return;
  TElement* at = Block;
  // Going down the last format elements and links puts the placeholder inside them, so text typed
  // there keeps the formatting.
  while (TElement* last = TElement::From(at->GetLastChild())) {
    if (!IsChainTag(last) && last->Tag != u"a") break;
    at = last;
  }
  std::unique_ptr<TTextElement> t = Doc.CreateTextNode(u"");
  TTextElement* text = t.get();
  at->Append(t.release());
  text->SetTextKeepSpaces(WString(1, kNbsp));
}

// Handles Enter in three ways: an empty last item leaves its container, a caret at the block's end
// gets a new block after it, and any other caret splits the block. Returns the block that now
// holds the caret, or null.
TElement* THtmlEditorCore::SplitBlockAtCaret(bool SaveUndo) {
  if (!CaretElement || !Document) return nullptr;
  TElement* b = EditorBlockOf(CaretElement);
  if (!b) return nullptr;
  const WStringView bt = b->Tag;
  // A paragraph, a heading or a list item split in two, or followed by a
  // new one, changes that block and adds one after it: the snapshot holds
  // the block alone (an empty last item, which leaves its list, takes
  // another one below). A quote may leave its parent.
  if (SaveUndo) {
    if (b->GetParentElement() && b != Document->Body && bt != u"blockquote")
      SaveUndoRange(b, b, THtUndoKind::ukGeneral);
    else
      SaveUndoState(b->GetParentElement() ? b->GetParentElement() : b, THtUndoKind::ukGeneral);
  }
  // Enter in an empty last item leaves the list (or goes one level out).
  if ((bt == u"li" || bt == u"dt" || bt == u"dd" || bt == u"blockquote") && IsEmptyItem(b, CaretElement) &&
      IsLastElementOf(b) && b->GetParentElement()) {
    TElement* container = b->GetParentElement();
    TElement* outer = container->GetParentElement();
    if (outer && outer->Tag == u"li" && outer->GetParentElement()) {
      // The snapshot taken above covers b alone, but the move changes the outer list, so it is
      // replaced by one of that list.
      if (SaveUndo && UndoStack.GetCount() > 0) UndoStack.DiscardTop();
      if (SaveUndo) SaveUndoState(outer->GetParentElement(), THtUndoKind::ukGeneral);
      if (!CanInsertTag(outer->GetParentElement(), bt)) return nullptr;
      // In a nested list the item itself moves, becoming the item after the one that held its
      // list. It was the last one, so no later items are left without it.
      outer->GetParentElement()->InsertAfter(outer, b);
      // A sub-list that held only this item would stay as an empty list, so it goes.
      if (!container->FirstElementChild() || IsBlankContent(container)) outer->RemoveChild(container);
      DocumentChanged(true);
      SetCaretToStart(b);
      RefreshCaret();
      return b;
    }
    // The new paragraph goes after the list: the snapshot covers both.
    if (SaveUndo && container->GetParentElement() && UndoStack.GetCount() > 0) {
      UndoStack.DiscardTop();
      SaveUndoState(container->GetParentElement(), THtUndoKind::ukGeneral);
    }
    // Must run while b is still in place with the caret in it: AppendSiblingBlock recognises the
    // same empty last item and puts a paragraph after the container.
    TElement* nb = AppendSiblingBlock();
    if (!nb) return nullptr;
    std::unique_ptr<TTextElement> t = Document->CreateTextNode(u"");
    TTextElement* text = t.get();
    nb->Append(t.release());
    text->SetTextKeepSpaces(WString(1, kNbsp));
    // The caret leaves b before b is removed, and is set again afterwards so that it ends in the
    // new text whatever the removal did to it.
    CaretElement = text, CaretIndex = 1;
    if (b->GetParentElement()) RemoveBlockElement(b);
    CaretElement = text, CaretIndex = 1;
    DocumentChanged(true);
    FinishUndoStep();
    return nb;
  }
  TElement* splitNode = nullptr;
  bool after = false;
  TTextElement* t = CaretTextElement();
  if (t && !t->IsLineBreak()) {
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    if (right && !IsBlankText(right->Content)) {
      splitNode = right;
    } else {
      // Only blanks follow the caret in this text, but the block may go on in another node, such
      // as a bold run or a picture. That node then starts the new block.
      TElement* next = (right ? right : t)->NextVisibleElement();
      while (next && next->IsTextNode() && !IsBreakNode(next) && IsBlankText(next->Content) && next->IsDescendantOf(b))
        next = next->NextVisibleElement();
      if (next && next->IsDescendantOf(b)) {
        splitNode = next;
      } else {
        // At the block's end: a new block after it.
        CaretElement = left ? left : right ? right : t;
        TElement* nb = AppendSiblingBlock();
        if (!nb) return nullptr;
        TElement* holder = nb;
        // The wrappers around the caret are rebuilt outermost first, and holder ends as the
        // innermost. Without this option the placeholder goes straight into nb.
        if (PreserveStyleOnNewBlock) {
          if (TElement* cb = EditorBlockOf(CaretElement); cb && cb->HasAttribute(u"style"))
            nb->SetAttributeValue(u"style", cb->GetAttribute(u"style"));
          std::vector<TElement*> chain;
          for (TElement* a = CaretElement->GetParentElement(); IsChainTag(a); a = a->GetParentElement()) chain.push_back(a);
          for (size_t i = chain.size(); i-- > 0;) {
            std::unique_ptr<TElement> c = CloneShallow(*Document, chain[i]);
            TElement* copy = c.get();
            holder->Append(c.release());
            holder = copy;
          }
        }
        std::unique_ptr<TTextElement> nt = Document->CreateTextNode(u"");
        TTextElement* text = nt.get();
        holder->Append(nt.release());
        text->SetTextKeepSpaces(WString(1, kNbsp));
        // A blank item further up the list is replaced by the new one, so repeated Enter does not
        // pile up empty items.
        if (bt == u"li" && IsBlankContent(b)) RemoveBlockElement(b);
        CaretElement = text, CaretIndex = 1;
        DocumentChanged(true);
        FinishUndoStep();
        return nb;
      }
    }
  } else {
    splitNode = CaretElement;
    // Index 2 or more is behind the element, which then stays in the old block. A line break moves
    // to the new block at any index.
    after = CaretIndex >= 2 && !IsBreakNode(CaretElement);
  }
  TElement *nb = nullptr, *block = nullptr;
  if (!SplitBlock(b->Tag, splitNode, after, nb, block) || !nb) {
    // SplitTextAt may already have cut the text in two, so the change is reported even though no
    // block was made.
    DocumentChanged(true);
    return nullptr;
  }
  // Either side can end up empty: a caret before the first character leaves nothing in the old
  // block.
  FillEmptyBlock(*this, *Document, block);
  FillEmptyBlock(*this, *Document, nb);
  CaretElement = nullptr;
  SetModified(true);
  DocumentChanged(true);
  SetCaretToStart(nb);
  RefreshCaret();
  FinishUndoStep();
  return nb;
}

// Splits the nearest li even when the caret sits in a paragraph inside it; SplitBlock then copies
// that paragraph into the new item. Unlike SplitBlockAtCaret it saves no undo state and has no
// rule for an empty last item.
TElement* THtmlEditorCore::SplitListItem() {
  TElement* li = CaretElement ? TElement::From(CaretElement->FindAncestor(u"li")) : nullptr;
  if (!li || !li->GetParentElement()) return nullptr;
  TElement* split = CaretElement;
  bool after = false;
  if (TTextElement* t = CaretTextElement(); t && !t->IsLineBreak()) {
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    split = right ? right : t;
    // With no text right of the caret, t stays in the old item and only what follows it moves.
    after = !right;
  } else {
    after = CaretIndex >= 2 && !IsBreakNode(CaretElement);
  }
  TElement *nb = nullptr, *block = nullptr;
  if (!SplitBlock(u"li", split, after, nb, block) || !nb) return nullptr;
  FillEmptyBlock(*this, *Document, block);
  FillEmptyBlock(*this, *Document, nb);
  CaretElement = nullptr;
  SetModified(true);
  DocumentChanged(true);
  SetCaretToStart(nb);
  RefreshCaret();
  return nb;
}

}  // namespace ht
