// Lists: blocks become items of a ul or ol list (joining a list of the same
// kind beside them), a list changes its kind and numbering style, and items
// become paragraphs again. Each command is one undo step.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_para.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// An element without a style fails the test, so the climb in ListBlockOf goes on to its parent.
// Only the display value counts here, not the tag.
bool IsDisplayBlockOrCell(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  return s && (s->Display == TDisplayStyle::dsBlock || s->Display == TDisplayStyle::dsTableCell ||
               s->Display == TDisplayStyle::dsListItem);
}

// The li holding N (N itself when it is one), or null.
TElement* ItemHolding(TElement* N) {
  if (!N) return nullptr;
  if (!N->IsTextNode() && N->Tag == u"li") return N;
  return TElement::From(N->FindAncestor(u"li"));
}

}  // namespace

// Two climbs, by tag and then by display, so an li, a p, a cell or the default paragraph tag wins
// over a nearer plain block. Text in a div inside an li gives the li, not the div; the div is the
// answer only when the first climb finds nothing.
TElement* THtmlEditorCore::ListBlockOf(TElement* Node) const {
  if (!Node || !Document) return nullptr;
  const WString para = Utf8ToWide(DefaultParaTag);
  TElement* start = Node->IsTextNode() || Node->IsCaretStop() ? Node->GetParentElement() : Node;
  for (TElement* a = start; a; a = a->GetParentElement())
    if (a->Tag == u"li" || a->Tag == u"p" || IsCellElement(a) || a->Tag == para) return a;
  for (TElement* a = start; a; a = a->GetParentElement())
    if (a == Document->Body || a == Document->DocumentElement() || IsDisplayBlockOrCell(a)) return a;
  return nullptr;
}

void THtmlEditorCore::SetListStyle(WStringView ListTag, const WString& StyleType) {
  if (!Document || !CaretElement || !CanEdit() || (ListTag != u"ul" && ListTag != u"ol")) return;
  TElement* list = TElement::From(CaretElement->FindAncestorIn({u"ul", u"ol"}));
  if (!list) {
    MakeList(ListTag, nullptr);
    return;
  }
  // The list's parent is the scope of the edit below, so a list without one is left alone.
  if (!IsEditable(list) || !list->GetParentElement()) return;
  if (!BeginBlockEdit({list->GetParentElement()})) return;
  // The later steps must use the element RetagElement returns, not the pointer passed in.
  list = RetagElement(list, ListTag);
  // The old numbering style goes first, so an empty StyleType leaves the list without one of its
  // own.
  ParaRemoveStyleProperty(list, u"list-style-type");
  if (!StyleType.empty()) ParaSetStyleProperty(list, u"list-style-type", StyleType);
  EndBlockEdit();
}

// Blocks are gathered and checked before the edit begins, so a call that finds nothing to convert
// returns without opening one.
void THtmlEditorCore::MakeList(WStringView ListTag, TElement* Parent) {
  if (!Document || !CaretElement || !CanEdit() || ListTag.empty()) return;
  std::vector<TElement*> blocks;
  const bool selection = HasSelection();
  for (TElement* b : SelectedBlocks([this](TElement* N) { return ListBlockOf(N); })) {
    if (b == Document->Body || b == Document->DocumentElement()) {
      // With a selection, reaching the body or the root ends the gathering. With a bare caret the
      // body is accepted, and the inline run at the caret becomes the item.
      if (selection) break;
    } else if (!IsEditable(b) || (b->Tag == u"li" && IsListElement(b->GetParentElement()) && !Parent)) {
      // Already an item of a list.
      continue;
    }
    // The list must be allowed where it would go.
    TElement* container = Parent ? Parent : IsCellElement(b) ? b : b->GetParentElement();
    if (b == Document->Body) container = b;
    if (!container || !CanInsertTag(container, ListTag)) continue;
    blocks.push_back(b);
  }
  if (blocks.empty()) return;
  std::vector<TElement*> scopes;
  // A cell is its own scope because the list goes inside it; other blocks name their parent, where
  // the list will stand beside or in place of them.
  for (TElement* b : blocks) scopes.push_back(IsCellElement(b) || !b->GetParentElement() ? b : b->GetParentElement());
  if (Parent) scopes.push_back(Parent);
  if (!BeginBlockEdit(scopes)) return;
  for (TElement* b : blocks) {
    if (b == Document->Body || b == Document->DocumentElement()) {
      // Text straight in the body: the inline run around the caret goes
      // into a new item.
      TElement* top = CaretElement;
      while (top->GetParentElement() && top->GetParentElement() != b) top = top->GetParentElement();
      if (top->GetParentElement() != b || !CanInsertTag(b, u"li")) continue;
      TElement* from = top;
      // The step reads from after the body has moved it, so the walk goes back one sibling at a
      // time. With p, text, b in the body and the caret in b, from ends on the text, and the item
      // then takes the text and b.
      for (TElement* p = TElement::From(from->GetPreviousSibling()); p && !IsBlockBox(p) && !IsBreakNode(p);
           p = TElement::From(from->GetPreviousSibling()))
        from = p;
      std::unique_ptr<TElement> li = Document->CreateElement(u"li");
      TElement* item = li.get();
      // The empty item goes in first to mark the place, before the run moves into it.
      b->InsertBefore(from, li.release());
      for (THtNode* n = from; n;) {
        TElement* e = TElement::From(n);
        if (e && (IsBlockBox(e) || IsBreakNode(e))) break;
        // Read before Append, which takes n out of this chain of siblings.
        THtNode* next = n->GetNextSibling();
        item->Append(n);
        n = next;
      }
      MakeListItem(item, ListTag, Parent);
    } else {
      MakeListItem(b, ListTag, Parent);
    }
  }
  EndBlockEdit();
}

// Returns the li, or null when the list is not allowed there. Without a Parent the item joins a
// list of the same kind before it, else one after it, else gets a new list.
TElement* THtmlEditorCore::MakeListItem(TElement* Block, WStringView ListTag, TElement* Parent) {
  if (!Block || !Document) return nullptr;
  TElement* container = Parent ? Parent : IsCellElement(Block) ? Block : Block->GetParentElement();
  // MakeList asked this too, but blocks converted since then have changed the tree.
  if (!container || !CanInsertTag(container, ListTag)) return nullptr;
  if (IsCellElement(Block)) {
    // A cell stays a cell: a new item takes its content.
    std::unique_ptr<TElement> li = Document->CreateElement(u"li");
    TElement* item = li.get();
    while (Block->GetCount() > 0) item->Append(Block->GetChild(0));
    // The item goes in only once the cell is empty; put in earlier, the loop would come to append
    // the item to itself.
    Block->Append(li.release());
    Block = item;
  }
  Block = RetagElement(Block, u"li");
  SetModified(true);
  if (!Parent) {
    // This also gathers neighbouring blocks: of three paragraphs in a row, the first makes a list
    // and the next two each find it just before them.
    if (TElement* prev = PreviousSiblingSkippingBlanks(Block); prev && prev->Tag == ListTag) {
      prev->Append(Block);
      // A list of the same kind right after it joins too.
      if (TElement* next = NextSiblingSkippingBlanks(prev); next && next->Tag == ListTag) JoinLists(prev, next);
      return Block;
    }
    if (TElement* next = NextSiblingSkippingBlanks(Block); next && next->Tag == ListTag) {
      next->Prepend(Block);
      if (TElement* prev = PreviousSiblingSkippingBlanks(next); prev && prev->Tag == ListTag) JoinLists(prev, next);
      return Block;
    }
  }
  // The list is placed after the block before the block moves in, so it ends up where the block
  // stood.
  std::unique_ptr<TElement> l = Document->CreateElement(ListTag);
  TElement* list = l.get();
  if (Parent)
    Parent->Append(l.release());
  else
    Block->GetParentElement()->InsertAfter(Block, l.release());
  list->Append(Block);
  return Block;
}

void THtmlEditorCore::JoinLists(TElement* First, TElement* Second) {
  // The items of the second list follow those of the first; the second
  // list's attributes go with it.
  while (Second->GetCount() > 0) First->Append(Second->GetChild(0));
  DissolveElement(Second);
}

void THtmlEditorCore::RemoveList() {
  if (!Document || !CaretElement || !CanEdit()) return;
  TElement *first = nullptr, *last = nullptr;
  if (!HasSelection()) {
    first = ItemHolding(CaretElement);
  } else {
    const TDocSelection& sel = Document->Selection;
    TElement* end = sel.GetLastElement();
    TElement* node = sel.GetFirstElement();
    // The walk below goes from caret stop to caret stop, so it has to begin on one.
    if (!node->IsCaretStop()) node = node->NextCaretElement();
    for (; node && (node->OrderKey <= end->OrderKey || node->IsDescendantOf(end)); node = node->NextCaretElement()) {
      if (node != sel.GetFirstElement() && !sel.IsSelected(node)) break;
      TElement* li = ItemHolding(node);
      if (!li) continue;
      if (!first) first = li;
      else if (li->GetParentElement() == first->GetParentElement()) last = li;
      else if (TElement* up = li; up->IsDescendantOf(first->GetParentElement())) {
        // An item of a nested list counts as the item of the list holding it.
        while (up && up->GetParentElement() != first->GetParentElement()) up = ItemHolding(up->GetParentElement());
        // With A and B in the outer list and B1 nested in B, a selection from A to B1 climbs from
        // B1 to B, and last becomes B.
        if (up) last = up;
      }
    }
  }
  if (!first) return;
  if (!last) last = first;
  TElement* list = first->GetParentElement();
  TElement* holder = list ? list->GetParentElement() : nullptr;
  if (!IsListElement(list) || !holder || !IsEditable(list)) return;
  if (!BeginBlockEdit({holder})) return;
  const WString para = Utf8ToWide(DefaultParaTag);
  TElement* firstChild = nullptr;
  TElement* lastChild = nullptr;
  // Text nodes between the items are passed over, so white space in the markup does not hide that
  // the whole list is selected.
  for (int32_t i = 0, n = list->GetCount(); i < n; ++i)
    if (TElement* c = list->GetChildElement(i); c && !c->IsTextNode()) {
      if (!firstChild) firstChild = c;
      lastChild = c;
    }
  if (first == firstChild && last == lastChild) {
    // The whole list goes.
    std::vector<TElement*> items;
    // Collected first, since converting an item changes the children being counted through.
    for (int32_t i = 0, n = list->GetCount(); i < n; ++i)
      if (TElement* c = list->GetChildElement(i); c && !c->IsTextNode() && c->Tag == u"li") items.push_back(c);
    for (TElement* li : items) ItemToParagraphs(li);
    DissolveElement(list);
  } else {
    // With B and C chosen from A, B, C, D, the list is split at B, then B and C move in front of
    // the second part as paragraphs, leaving A before them and D after.
    TElement *second = nullptr, *head = nullptr;
    if (!SplitBlock(list->Tag, first, false, second, head) || !second) {
      // The edit is already open, so this early return has to close it too.
      EndBlockEdit();
      return;
    }
    std::vector<TElement*> items;
    for (TElement* e = first; e; e = NextSiblingSkippingBlanks(e)) {
      if (!e->IsTextNode() && e->Tag == u"li") items.push_back(e);
      if (e == last) break;
    }
    for (TElement* li : items) {
      second->GetParentElement()->InsertBefore(second, li);
      ItemToParagraphs(li);
    }
    // A part is left empty when the chosen items reach that end of the list: choosing A empties
    // the first part, choosing D the second.
    for (TElement* part : {list, second})
      if (part->CountChildTags(u"li") == 0 && !HasVisibleText(part)) {
        // The caret must let go of the part before it is removed.
        ReleaseCaretFrom(part);
        RemoveLaidOutChild(part->GetParentElement(), part);
      }
    // A lone paragraph in a cell melts into it.
    if (IsCellElement(holder)) {
      TElement* only = nullptr;
      int32_t count = 0;
      for (int32_t i = 0, n = holder->GetCount(); i < n; ++i)
        if (TElement* c = holder->GetChildElement(i); c && !IsBlankTextNode(c)) ++count, only = c;
      if (count == 1 && only->Tag == u"p") DissolveElement(only);
    }
  }
  SetModified(true);
  EndBlockEdit();
}

}  // namespace ht
