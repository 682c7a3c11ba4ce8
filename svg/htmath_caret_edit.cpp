// Editing a formula at the caret: typing, MathML fragments, deleting
// forward and backward, and removing or replacing elements so that the
// caret never stays in a freed node and emptied slots keep an empty row.
#include <algorithm>

#include "base/htutils_base.h"
#include "svg/htmath_caret.h"
#include "svg/htmathml.h"

namespace ht {

// ---- New nodes ------------------------------------------------------------------------

std::unique_ptr<THtXMLNode> NewMathElement(WStringView Tag) {
  // A tag whose registered class is missing or is no formula class still gets a plain
  // TMathElement, so every node made here can be cast to TMathElement, as NewMathToken does.
  const THtNodeClass* cls = MathElementClasses().GetClass(Tag);
  if (!cls || !cls->InheritsFrom(&TMathElement::ClassInfo())) cls = &TMathElement::ClassInfo();
  std::unique_ptr<THtNode> n = THtNode::CreateTag(cls, Tag);
  return std::unique_ptr<THtXMLNode>(static_cast<THtXMLNode*>(n.release()));
}

void SetMathTokenText(TMathElement& Token, const WString& Text) {
  // Counting down keeps the indexes still to be visited valid while children are deleted. Only
  // children with an empty tag go; element children of the token stay.
  for (int32_t i = Token.GetCount() - 1; i >= 0; --i)
    if (Token.GetChild(i)->Tag.empty()) Token.DeleteNode(i);
  // The token's own Content is emptied too, so the new text is held by the text child alone and is
  // not kept twice.
  if (!Token.Content.empty()) Token.SetContent(WString());
  if (Text.empty()) return;
  std::unique_ptr<THtNode> text = THtNode::CreateTag(&TMathElement::ClassInfo(), u"");
  text->SetContent(Text);
  Token.InsertNode(0, std::unique_ptr<THtXMLNode>(static_cast<THtXMLNode*>(text.release())));
}

std::unique_ptr<THtXMLNode> NewMathToken(const WString& Text) {
  std::unique_ptr<THtXMLNode> token = NewMathElement(u"mi");
  SetMathTokenText(*static_cast<TMathElement*>(token.get()), Text);
  return token;
}

TMathElement* InsertMathNode(TMathElement& Parent, std::unique_ptr<THtXMLNode> Node, THtNode* Before) {
  // A Before that is null or belongs to another parent means appending, so a stale sibling cannot
  // give an index into the wrong child list.
  const int32_t index = Before && Before->Parent == &Parent ? Before->GetIndex() : Parent.GetCount();
  return TMathElement::From(Parent.InsertNode(index, std::move(Node)));
}

namespace {

bool IsTokenNode(const TMathElement* E) { return dynamic_cast<const TMathTextElement*>(E) != nullptr; }
bool InParentRow(const TMathElement* E) {
  TMathElement* p = MathParent(E);
  return p && p->IsRow();
}

void RelayoutOf(TMathDocument* D) {
  if (D) D->Relayout();
}

// The next element after E in document order outside E.
TMathElement* NextElementAfter(TMathElement* E) {
  // Climbs until some ancestor has a following sibling. From the last token of a numerator in its
  // own row, the row has no next element, so the climb finds the denominator.
  for (TMathElement* e = E; e; e = MathParent(e))
    if (TMathElement* next = MathNextElement(e)) return next;
  return nullptr;
}

int32_t DepthOf(const TMathElement* E) {
  int32_t depth = 0;
  for (const THtNode* n = E; n && n->Parent; n = n->Parent) ++depth;
  return depth;
}

// A new "mi" holding Text at Before in Parent (null: at the end), with the
// caret at its end.
void InsertTokenAt(TMathDocument* D, TMathElement& Parent, THtNode* Before, const WString& Text) {
  TMathElement* t = InsertMathNode(Parent, NewMathToken(Text), Before);
  if (D && t) {
    D->SetCaretElement(t);
    // Index length + 1 is the position after the last character: for "sin" it is 4.
    D->CaretIndex = t->GetCaretLength() + 1;
  }
}

}  // namespace

// ---- Typing ---------------------------------------------------------------------------------

void TMathElement::InsertText(const WString& Text, int32_t I) {
  if (Text.empty()) return;
  TMathDocument* doc = GetDocument();
  if (IsTokenNode(this)) {
    WString s = GetText();
    // Caret indexes count from 1 and string offsets from 0. Inserting "x" into "abc" at I = 3
    // gives at = 2 and the text "abxc"; the caret becomes 2 + 1 + 1 = 4, between "x" and "c". It
    // is also capped by GetCaretLength, which can be below the string's size because GetText drops
    // trailing blanks.
    const size_t at = size_t(std::clamp(I, 1, int32_t(s.size()) + 1) - 1);
    s.insert(at, Text);
    SetMathTokenText(*this, s);
    if (doc && doc->CaretElement == this)
      doc->CaretIndex = std::min(int32_t(at) + 1 + int32_t(Text.size()), GetCaretLength() + 1);
  } else if (IsMathMrowKind(this)) {
    // In a row, only index 1 puts the new token in front; an empty row or any other index appends
    // it.
    TMathElement* first = MathFirstElement(this);
    InsertTokenAt(doc, *this, I == 1 && first ? first : nullptr, Text);
  } else if (dynamic_cast<TMathMultiScriptsElement*>(this) && MathParent(this)) {
    // The text goes beside the multiscript as a sibling token, because a child added inside would
    // take one of its slots.
    TMathElement* p = MathParent(this);
    InsertTokenAt(doc, *p, I == 1 && MathFirstElement(this) ? static_cast<THtNode*>(this) : NextSibling, Text);
  } else if (InParentRow(this) && I == 1) {
    InsertTokenAt(doc, *MathParent(this), this, Text);
  } else if (TMathElement* first = MathFirstElement(this)) {
    // With no place of its own for text, the element hands the typing to its first child. The
    // caret has to move there first, since the nested call advances it only when it already sits
    // in the element being typed into.
    if (doc && doc->CaretElement == this) {
      doc->SetCaretElement(first);
      doc->CaretIndex = I;
    }
    first->InsertText(Text, I);
    // The nested call has done its own layout where it changed something.
    return;
  } else {
    return;
  }
  RelayoutOf(doc);
}

// ---- Fragments ------------------------------------------------------------------------------

void TMathElement::InsertFragment(const WString& Text, int32_t I) {
  if (Text.find(u'<') == WString::npos) {
    InsertText(Text, I);
    return;
  }
  TMathDocument* doc = GetDocument();
  // The fragment is read completely before the tree changes; its outer
  // element is dropped.
  std::unique_ptr<TMathDocument> outer = TMathDocument::CreateXML(Text);
  std::unique_ptr<THtNode> node;
  // A sole element child is inserted as it is; anything else, including no children at all, is
  // wrapped in a new "mrow". So an outer element holding one "mi" yields that "mi", and one
  // holding "mi" and "mo" yields a row of two.
  if (MathElementCount(outer.get()) == 1 && outer->GetCount() == 1) {
    node = outer->ExtractNode(MathFirstElement(outer.get()));
  } else {
    std::unique_ptr<THtXMLNode> row = NewMathElement(u"mrow");
    outer->MoveChildrenTo(row.get(), -1);
    node = std::move(row);
  }
  // The 1 counts the fragment's top node as a child of this element, the deepest place it can go.
  // At depth 198 a fragment with one level below its top gives 200 and passes; two levels raise.
  // The check stands before the first change to the tree.
  if (DepthOf(this) + 1 + MathTreeDepth(*node) > kMaxMathNesting)
    HtRaise<EHtXML>("MathML nesting deeper than {} levels", kMaxMathNesting);
  std::unique_ptr<THtXMLNode> owned(static_cast<THtXMLNode*>(node.release()));

  TMathElement* n = nullptr;
  TMathElement* parent = MathParent(this);
  static constexpr WStringView kEmptyRowTags[] = {u"mrow", u"math", u"menclose", u"mtd"};
  const bool emptyRow = IsMathMrowKind(this) && !MathFirstElement(this) &&
                        std::find(std::begin(kEmptyRowTags), std::end(kEmptyRowTags), WStringView(Tag)) !=
                            std::end(kEmptyRowTags);
  if (emptyRow) {
    // Merging avoids a row nested directly in a row; this element then counts as the inserted node
    // for the caret steps below.
    if (Tag == u"mrow" && owned->Tag == u"mrow") {
      // The empty row takes the fragment row's children and attributes.
      Attributes = std::move(owned->Attributes);
      owned->MoveChildrenTo(this, -1);
      n = this;
    } else {
      n = InsertMathNode(*this, std::move(owned), nullptr);
    }
  } else if (HasLeadingCaretStop() && I == 1) {
    // Rows take the fragment first; a script, fraction or multiscript keeps
    // its slots and the fragment goes before it.
    if (IsRow())
      n = InsertMathNode(*this, std::move(owned), MathFirstElement(this));
    else if (InParentRow(this))
      n = InsertMathNode(*parent, std::move(owned), this);
  } else if (HasTrailingCaretStop() && I == 2) {
    n = InsertMathNode(*this, std::move(owned), nullptr);
  } else if (InParentRow(this)) {
    // A token is never split by a fragment. In "abc", indexes 1 to 3 put it before the token and 4
    // puts it after.
    n = InsertMathNode(*parent, std::move(owned), I > GetCaretLength() ? NextSibling : this);
  }
  RelayoutOf(doc);
  // When no branch found a place, n is null, the fragment is freed with its owner and the caret
  // stays put.
  if (!n || !doc) return;
  // An empty row in the fragment is a slot waiting for input, so it gets the caret ahead of the
  // position after the fragment.
  if (doc->CaretToEmptyRow(n)) return;
  TMathElement* np = MathParent(n);
  if (n->HasTrailingCaretStop())
    doc->CaretToLastPosition(n);
  else if (np && np->IsRow() && MathNextElement(n))
    doc->CaretToElement(MathNextElement(n));
  else if (np && np->IsRow() && np->HasTrailingCaretStop()) {
    doc->SetCaretElement(np);
    doc->CaretIndex = 2;
  } else
    doc->CaretToLastPosition(n);
}

// ---- Deleting ---------------------------------------------------------------------------------

void TMathElement::DeleteForward(int32_t I) {
  TMathDocument* doc = GetDocument();
  if (!doc) return;
  if (IsTokenNode(this)) {
    WString s = GetText();
    // Deletes the character just after the caret, so the index stays as it is. A token emptied in
    // a row is removed; one that fills a slot, such as a numerator, is replaced by an empty row to
    // keep the parent's child count. At the token's end the next element deletes at its own start.
    if (I >= 1 && I <= int32_t(s.size())) {
      s.erase(size_t(I - 1), 1);
      SetMathTokenText(*this, s);
      if (!s.empty())
        RelayoutOf(doc);
      else if (InParentRow(this))
        doc->RemoveElement(this);
      else
        doc->ReplaceWithRow(this);
    } else if (TMathElement* next = NextElementAfter(this)) {
      next->DeleteForward(1);
    }
    return;
  }
  if (IsMathMrowKind(this) && I == 1 && HasLeadingCaretStop()) {
    doc->RemoveElement(MathFirstElement(this));
    return;
  }
  // Outside a row the element is a slot of its parent, and removing it would shift the other
  // slots.
  if (!InParentRow(this)) return;
  if (I == 1)
    doc->RemoveElement(this);
  else if (TMathElement* next = MathNextElement(this))
    doc->RemoveElement(next);
}

void TMathElement::DeleteBackward(int32_t I) {
  TMathDocument* doc = GetDocument();
  if (!doc) return;
  if (IsTokenNode(this)) {
    if (I <= 1) {
      // The previous position (empty tokens have nothing to delete and are
      // passed over) deletes backwards.
      TMathElement* e = this;
      int32_t j = 1;
      for (;;) {
        TMathElement* pe = nullptr;
        int32_t pj = j;
        e->PreviousCaretPosition(pe, pj);
        if (!pe) return;
        if (IsTokenNode(pe) && pj <= 1 && pe->GetCaretLength() == 0) {
          e = pe;
          j = pj;
          continue;
        }
        pe->DeleteBackward(pj);
        return;
      }
    }
    WString s = GetText();
    // In "abc" with I = 3, at is 2: "b" at offset 1 goes, "ac" stays and the caret becomes 2,
    // between the two.
    const int32_t at = std::min(I - 1, int32_t(s.size()));
    if (at < 1) return;
    s.erase(size_t(at - 1), 1);
    SetMathTokenText(*this, s);
    if (doc->CaretElement == this) doc->CaretIndex = at;
    if (!s.empty()) {
      RelayoutOf(doc);
    } else if (InParentRow(this)) {
      // prev and held must be read before RemoveElement, which frees this element and moves the
      // caret forward. Afterwards only locals are used, and the caret is taken back to the end of
      // prev, where deleting backward should leave it.
      TMathElement* prev = MathPreviousElement(this);
      const bool held = doc->CaretElement == this;
      doc->RemoveElement(this);
      if (prev && held) {
        if (prev->IsCaretTarget()) {
          doc->SetCaretElement(prev);
          doc->CaretIndex = prev->GetCaretLength() + 1;
        } else {
          doc->CaretToLastPosition(prev);
        }
      }
    } else {
      doc->ReplaceWithRow(this);
    }
    return;
  }
  if (IsMathMrowKind(this) && I == 2 && HasTrailingCaretStop()) {
    doc->RemoveElement(MathLastElement(this));
    if (TMathElement* last = MathLastElement(this))
      doc->CaretToLastPosition(last);
    else {
      doc->SetCaretElement(this);
      doc->CaretIndex = 1;
    }
    return;
  }
  if (I == 1 && HasLeadingCaretStop() && InParentRow(this))
    if (TMathElement* prev = MathPreviousElement(this)) doc->RemoveElement(prev);
}

// ---- Removing and replacing ---------------------------------------------------------------------

void TMathDocument::RemoveElement(TMathElement* E) {
  TMathElement* parent = MathParent(E);
  if (!E || E == this || !parent || E->GetRoot() != this) return;
  // The caret leaves E forward, else backward, else it is dropped.
  const bool held = MathInside(CaretElement, E);
  if (held) {
    // The caret steps with the tree still whole, because the walk starts from nodes inside E. If
    // no position lies ahead, the search backward starts again from the saved position, which is
    // still valid as nothing has been freed.
    TMathElement* savedElement = CaretElement;
    const int32_t savedIndex = CaretIndex;
    while (MathInside(CaretElement, E) && CaretNext()) {
    }
    if (MathInside(CaretElement, E)) {
      SetCaretElement(savedElement);
      CaretIndex = savedIndex;
      while (MathInside(CaretElement, E) && CaretPrevious()) {
      }
    }
    if (MathInside(CaretElement, E)) {
      SetCaretElement(nullptr);
      CaretIndex = 0;
    }
  }
  // Highlight may point into E even when the caret does not; setting the caret element again
  // derives it anew before E is freed.
  if (MathInside(Highlight, E)) SetCaretElement(CaretElement);
  // These facts depend on E's place among its siblings and are gone once it is deleted.
  const bool wasLast = parent->IsRow() && MathLastElement(parent) == E;
  TMathElement* next = MathNextElement(E);
  TMathElement* prev = MathPreviousElement(E);
  parent->DeleteNode(E->GetIndex());
  // A square root or fence keeps an empty row for its content.
  if (!IsMathMrowKind(parent) && parent->IsRow() && !MathFirstElement(parent)) {
    TMathElement* row = InsertMathNode(*parent, NewMathElement(u"mrow"), nullptr);
    if (held || !CaretElement) {
      SetCaretElement(row);
      CaretIndex = 1;
    }
  } else if (wasLast && parent->HasTrailingCaretStop()) {
    SetCaretElement(parent);
    CaretIndex = 2;
  } else if (!CaretElement) {
    // The caret had nowhere else to go: it stays where E was.
    if (parent->IsCaretTarget()) {
      SetCaretElement(parent);
      CaretIndex = 1;
    } else if (next) {
      CaretToElement(next);
    } else if (prev) {
      CaretToLastPosition(prev);
    }
  }
  KeepCaretOnAStop();
  Relayout();
}

void TMathDocument::KeepCaretOnAStop() {
  TMathElement* e = CaretElement;
  if (!e) return;
  if (e->IsCaretTarget()) {
    // A caret at index 5 in a token cut down to 3 characters goes to 4, its end.
    CaretIndex = std::clamp(CaretIndex, 1, e->GetCaretLength() + 1);
  } else if (CaretIndex == 2 && !e->HasTrailingCaretStop()) {
    // A stop that went away with the removal: the last position inside.
    CaretToLastPosition(e);
  } else if (CaretIndex != 2 && !e->HasLeadingCaretStop()) {
    CaretIndex = 1;
    CaretToElement(e);
  }
}

void TMathDocument::ReplaceWithRow(TMathElement* E) {
  TMathElement* parent = MathParent(E);
  if (!E || !parent || E->Tag == u"mrow" || E->GetRoot() != this) return;
  // The row goes in front of E before E is deleted, so it ends up at E's old index and the other
  // slots keep theirs. It also gives the caret a living node to move to before E is freed.
  TMathElement* row = InsertMathNode(*parent, NewMathElement(u"mrow"), E);
  if (MathInside(CaretElement, E)) {
    SetCaretElement(row);
    CaretIndex = 1;
  }
  if (MathInside(Highlight, E)) SetCaretElement(CaretElement);
  parent->DeleteNode(E->GetIndex());
  Relayout();
}

// ---- At the caret --------------------------------------------------------------------------------

void TMathDocument::InsertTextAtCaret(const WString& Text) {
  // Without a caret element, typing and both deletions do nothing.
  if (CaretElement) CaretElement->InsertText(Text, CaretIndex);
}

void TMathDocument::DeleteForwardAtCaret() {
  if (CaretElement) CaretElement->DeleteForward(CaretIndex);
}

void TMathDocument::DeleteBackwardAtCaret() {
  if (CaretElement) CaretElement->DeleteBackward(CaretIndex);
}

}  // namespace ht
