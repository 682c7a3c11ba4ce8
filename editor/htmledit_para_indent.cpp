// Indenting and outdenting: a paragraph becomes a blockquote (another
// block is wrapped in one), a list item moves into a sub-list of the item
// before it; outdenting takes one level back. Indenting a selection is all
// or nothing: when one of its blocks cannot be indented, none is.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_para.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

constexpr WStringView kIndentStyle = u"margin-right:0px";

bool IsDisplayBlock(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  return s && (s->Display == TDisplayStyle::dsBlock || s->Display == TDisplayStyle::dsListItem);
}

// Where indenting the item Item of the list List takes it: an earlier item
// of List that is not itself being indented (the item becomes the first of
// a new sub-list at its end), or a list nested in an item of List (the
// item goes to its end). Null when the item has nothing before it.
TElement* IndentTargetOf(TElement* Item, TElement* List, const std::vector<TElement*>& Indented) {
  for (TElement* e = Item->PreviousElement(); e && e != List && e->IsDescendantOf(List); e = e->PreviousElement()) {
    if (e->IsTextNode()) continue;
    if (e->Tag == u"li" && e->GetParentElement() == List &&
        std::find(Indented.begin(), Indented.end(), e) == Indented.end())
      return e;
    if (IsListElement(e) && e->GetParentElement() && e->GetParentElement()->GetParentElement() == List) return e;
  }
  return nullptr;
}

TElement* ItemOf(TElement* Block) {
  return Block->Tag == u"li" ? Block : TElement::From(Block->FindAncestor(u"li"));
}

}  // namespace

TElement* THtmlEditorCore::GetIndentBlock(TElement* Node) const {
  if (!Node || !Document) return nullptr;
  TElement* start = Node->IsTextNode() || Node->IsCaretStop() ? Node->GetParentElement() : Node;
  const WString para = Utf8ToWide(DefaultParaTag);
  for (TElement* a = start; a; a = a->GetParentElement())
    if (a->Tag == u"li" || a->Tag == u"p" || a->Tag == para) return a;
  for (TElement* a = start; a; a = a->GetParentElement()) {
    // A table cell ends the search: its table is not indented from inside.
    if (a == Document->Body || a == Document->DocumentElement() || IsCellElement(a)) return nullptr;
    if (IsDisplayBlock(a)) return a;
  }
  return nullptr;
}

void THtmlEditorCore::IncreaseIndent() {
  if (!Document || !CaretElement || !CanEdit()) return;
  const std::vector<TElement*> blocks = SelectedBlocks([this](TElement* N) { return GetIndentBlock(N); });
  // The plan, checked whole before anything changes.
  struct TStep {
    TElement* Block;
    TElement* List;  // null: not in a list
  };
  std::vector<TStep> steps;
  std::vector<TElement*> items, scopes;
  const WString para = Utf8ToWide(DefaultParaTag);
  for (TElement* b : blocks) {
    if (!IsEditable(b)) return;
    TElement* list = TElement::From(b->FindAncestorIn({u"ul", u"ol"}));
    if (list) {
      TElement* item = ItemOf(b);
      if (!item || !item->IsDescendantOf(list)) continue;  // text straight in a list: passed over
      list = item->GetParentElement();
      if (!IsListElement(list) || std::find(items.begin(), items.end(), item) != items.end()) continue;
      items.push_back(item);
      steps.push_back({item, list});
      scopes.push_back(list);
    } else {
      TElement* parent = b->GetParentElement();
      if (!parent || !CanInsertTag(parent, u"blockquote")) return;
      steps.push_back({b, nullptr});
      scopes.push_back(parent);
    }
  }
  for (const TStep& s : steps)
    if (s.List && !IndentTargetOf(s.Block, s.List, items)) return;
  if (steps.empty() || !BeginBlockEdit(scopes)) return;
  for (const TStep& s : steps) {
    if (s.List) {
      TElement* target = IndentTargetOf(s.Block, s.List, items);
      if (!target) continue;
      if (target->Tag == u"li")
        MakeListItem(s.Block, s.List->Tag, target);
      else if (CanInsertTag(target, s.Block->Tag))
        target->Append(s.Block);
    } else if (s.Block->Tag == u"p" || s.Block->Tag == para) {
      TElement* q = RetagElement(s.Block, u"blockquote");
      ParaSetStyleProperty(q, u"margin-right", u"0px", kIndentStyle);
    } else {
      std::unique_ptr<TElement> w = Document->CreateElement(u"blockquote");
      TElement* quote = w.get();
      s.Block->GetParentElement()->InsertBefore(s.Block, w.release());
      quote->SetStyleAttr(WString(kIndentStyle));
      quote->Append(s.Block);
      SetModified(true);
    }
  }
  EndBlockEdit();
}

void THtmlEditorCore::DecreaseIndent() {
  if (!Document || !CaretElement || !CanEdit()) return;
  const std::vector<TElement*> blocks = SelectedBlocks(
      [](TElement* N) { return TElement::From(N->FindAncestorIn({u"li", u"blockquote"})); });
  std::vector<TElement*> todo, scopes;
  for (TElement* b : blocks) {
    TElement* parent = b->GetParentElement();
    if (!parent || !IsEditable(b)) continue;
    TElement* scope = parent;
    if (b->Tag == u"li") {
      // The item may go after the item that holds its list.
      if (TElement* up = TElement::From(parent->FindAncestor(u"li"))) scope = up->GetParentElement();
      else if (parent->GetParentElement()) scope = parent->GetParentElement();
    } else if (parent->Tag == u"blockquote" && parent->GetParentElement()) {
      scope = parent->GetParentElement();
    }
    if (!scope) continue;
    todo.push_back(b);
    scopes.push_back(scope);
  }
  if (todo.empty() || !BeginBlockEdit(scopes)) return;
  for (auto it = todo.rbegin(); it != todo.rend(); ++it) OutdentBlock(*it);
  EndBlockEdit();
}

void THtmlEditorCore::OutdentBlock(TElement* Element) {
  if (!Element || !Document || !Element->GetParentElement()) return;
  const WString para = Utf8ToWide(DefaultParaTag);
  TElement* parent = Element->GetParentElement();
  if (Element->Tag != u"blockquote") {
    TElement* list = parent;
    if (!IsListElement(list)) return;
    TElement* outer = TElement::From(list->FindAncestor(u"li"));
    TElement* listParent = list->GetParentElement();
    if (!listParent) return;
    int32_t items = 0;
    TElement* lastItem = nullptr;
    for (int32_t i = 0, n = list->GetCount(); i < n; ++i)
      if (TElement* c = list->GetChildElement(i); c && !c->IsTextNode() && c->Tag == u"li") ++items, lastItem = c;
    TElement* moved = Element;
    if (items <= 1 || lastItem == Element) {
      if (outer) {
        outer->GetParentElement()->InsertAfter(outer, Element);
      } else if (items <= 1) {
        listParent->InsertBefore(list, Element);
        moved = ItemToParagraphs(Element);
      } else {
        listParent->InsertAfter(list, Element);
        moved = ItemToParagraphs(Element);
      }
    } else {
      TElement *second = nullptr, *first = nullptr;
      if (!SplitBlock(list->Tag, Element, false, second, first) || !second) return;
      if (outer) {
        outer->GetParentElement()->InsertAfter(outer, Element);
        // The items that followed become its sub-list.
        Element->Append(second);
      } else {
        second->GetParentElement()->InsertBefore(second, Element);
        moved = ItemToParagraphs(Element);
      }
    }
    // The list the item left goes when it holds no item any more (the
    // first item of a split leaves an empty first part).
    if (list->CountChildTags(u"li") == 0 && !HasVisibleText(list) && list->GetParentElement()) {
      ReleaseCaretFrom(list);
      RemoveLaidOutChild(list->GetParentElement(), list);
    }
    // A paragraph left alone in a cell melts into the cell.
    if (moved && moved->Tag == para && IsCellElement(moved->GetParentElement()) &&
        !PreviousSiblingSkippingBlanks(moved) && !NextSiblingSkippingBlanks(moved))
      DissolveElement(moved);
    SetModified(true);
    return;
  }
  // A blockquote.
  TElement* grand = parent->GetParentElement();
  if (parent->Tag == u"blockquote" && grand && PreviousSiblingSkippingBlanks(Element) == nullptr &&
      NextSiblingSkippingBlanks(Element) == nullptr) {
    // The only content of an outer quote: the outer one goes.
    DissolveElement(parent);
  } else if (!HasBlockChild(Element) && CanInsertTag(parent, para)) {
    // A quoted paragraph becomes a paragraph again.
    TElement* p = RetagElement(Element, para);
    ParaRemoveStyleProperty(p, u"margin-right");
  } else {
    DissolveElement(Element);
  }
  SetModified(true);
}

void THtmlEditorCore::DissolveElement(TElement* Element) {
  TElement* parent = Element ? Element->GetParentElement() : nullptr;
  if (!parent) return;
  if (CaretElement == Element) MoveCaretOutOf(Element, true);
  if (AnchorElement == Element) AnchorElement = nullptr;
  if (HighlightedBlock == Element) HighlightedBlock = nullptr;
  Element->MoveChildrenToParent(true);
  RemoveLaidOutChild(parent, Element);
  SetModified(true);
}

TElement* THtmlEditorCore::ItemToParagraphs(TElement* Item) {
  const WString para = Utf8ToWide(DefaultParaTag);
  if (!HasBlockChild(Item)) return RetagElement(Item, para);
  // Blocks inside the item (a sub-list) stay blocks beside the paragraphs
  // its inline runs become: a paragraph never holds a block.
  TElement* parent = Item->GetParentElement();
  TElement* firstMade = nullptr;
  TElement* run = nullptr;
  bool attrsGiven = false;
  while (Item->GetCount() > 0) {
    THtNode* node = Item->GetChild(0);
    TElement* c = TElement::From(node);
    const bool block = c && !c->IsTextNode() && (IsBlockBox(c) || IsListElement(c) || c->Tag == u"p" ||
                                                 c->Tag == u"div" || c->Tag == u"table" || c->Tag == u"blockquote");
    if (block) {
      parent->InsertBefore(Item, node);
      run = nullptr;
    } else if (!run && c && IsBlankTextNode(c)) {
      RemoveLaidOutChild(Item, node);
      continue;
    } else {
      if (!run) {
        std::unique_ptr<TElement> p = Document->CreateElement(para);
        run = p.get();
        parent->InsertBefore(Item, p.release());
        if (!attrsGiven && Item->Attributes && Item->Attributes->Count() > 0) run->CopyAttributes(Item);
        attrsGiven = true;
      }
      run->Append(node);
    }
    if (!firstMade) firstMade = block ? c : run;
  }
  if (CaretElement == Item) CaretElement = nullptr;
  RemoveLaidOutChild(parent, Item);
  SetModified(true);
  return firstMade;
}

}  // namespace ht
