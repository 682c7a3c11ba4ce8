// Tree editing with document-order keys, the overrides that keep the
// document informed of tree changes, and navigation with caret stops.
#include <cmath>
#include <cstddef>

#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_values.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"

namespace ht {

namespace {

constexpr int64_t kKeyStep = 10000;

TElement* AsElement(THtNode* n) { return dynamic_cast<TElement*>(n); }

// Rounded midpoint of two keys, computed without overflow.
int64_t MidKey(int64_t a, int64_t b) { return RoundEven((static_cast<long double>(a) + b) / 2); }

}  // namespace

// ---- Order keys ---------------------------------------------------------------

void TElement::AssignOrderKeys() {
  if (!Document) return;
  // Iterative so that deep trees do not exhaust the stack.
  THtDocumentBase* doc = Document;
  // Where an element keeps its key, counted from its node.
  const std::ptrdiff_t keyAt =
      reinterpret_cast<const char*>(&OrderKey) - reinterpret_cast<const char*>(static_cast<const THtNode*>(this));
  THtNode* last = GetLastLeaf();
  for (THtNode* n = this; n; n = n->GetNextNode()) {
    // The walk waits on memory more than it computes: the children's
    // objects are asked for together before they are reached (a prefetch
    // reads nothing, so a child that is no element costs nothing more).
    if (n->Nodes)
      for (THtNode* child : *n->Nodes) {
        __builtin_prefetch(child);
        __builtin_prefetch(reinterpret_cast<const char*>(child) + keyAt, 1);
      }
    if (auto* e = From(n)) e->OrderKey = int64_t(doc->NextNodeNumber()) * kKeyStep;
    if (n == last) break;
  }
}

void TElement::PlaceOrderKeys(TElement* First, TElement* Last) {
  TElement* Node = First;
  TElement* prev = Node->PreviousElement();
  const int64_t low = prev ? prev->OrderKey : Node->OrderKey - 2 * kKeyStep;
  // The nodes that need new keys: First to Last and their subtrees, then
  // as many following nodes as it takes to find room between low and the
  // next key.
  THtNode* last = Last->GetLastLeaf();
  std::vector<TElement*> range;
  for (THtNode* n = Node; n; n = n->GetNextNode()) {
    if (auto* e = AsElement(n)) range.push_back(e);
    if (n == last) break;
  }
  TElement* next = AsElement(last->GetNextNode());
  if (range.size() == 1) {
    if (!next) {
      Node->OrderKey = low + kKeyStep;
      return;
    }
    const int64_t mid = MidKey(low, next->OrderKey);
    if (mid > low && mid < next->OrderKey) {
      Node->OrderKey = mid;
      return;
    }
  }
  // No room: widen the range over the following nodes until their span
  // leaves several free keys per node, then spread the keys evenly.
  while (next && next->OrderKey - low < int64_t(range.size() + 1) * 16) {
    range.push_back(next);
    next = next->NextElement();
  }
  if (!next) {
    for (size_t i = 0; i < range.size(); ++i) range[i]->OrderKey = low + int64_t(i + 1) * kKeyStep;
    return;
  }
  const long double step = static_cast<long double>(next->OrderKey - low) / (range.size() + 1);
  for (size_t i = 0; i < range.size(); ++i) range[i]->OrderKey = low + int64_t(std::floor(step * (i + 1)));
}

// ---- Tree edits -------------------------------------------------------------

std::unique_ptr<THtNode> TElement::Detach(THtNode* Node) {
  THtNode* old = Node->Parent;
  if (!old || !old->Nodes) return nullptr;
  std::unique_ptr<THtNode> owned = old->Nodes->Extract(Node);
  if (auto* e = AsElement(Node))
    e->SetParentElement(nullptr);
  else
    Node->Parent = nullptr;
  return owned;
}

void TElement::AdoptChild(THtNode* Node) {
  auto* e = AsElement(Node);
  if (!e) {
    Node->SetParent(this);
    return;
  }
  if (e->IsTextNode()) e->SharedStyle = GetStyle();
  e->SetParentElement(this);
  PlaceOrderKey(e);
  e->UpdateContainingBlock();
  if (Document) Document->Invalidate(TInvalidateKind::ikTreeOrder);
}

namespace {

// A node may not be put inside itself.
void CheckInsertable(THtNode* Target, THtNode* Node) {
  if (!Node) HtRaise<EHtException>("Cannot insert a null node");
  if (Node == Target || Target->IsDescendantOf(Node)) HtRaise<EHtException>("Cannot insert a node into itself");
}

}  // namespace

THtNode* TElement::InsertAfter(THtNode* Ref, THtNode* Node) {
  CheckInsertable(this, Node);
  int32_t index = 0;
  if (Ref) {
    index = Nodes && Ref->Parent == this ? Nodes->LastIndexOf(Ref) : -1;
    if (index < 0 || Ref == Node) HtRaise<EHtException>("Element not found");
  }
  std::unique_ptr<THtNode> owned = Detach(Node);
  if (Ref) index = Nodes->LastIndexOf(Ref) + 1;
  if (owned)
    GetNodes()->Insert(index, std::move(owned));
  else
    GetNodes()->Insert(index, Node);
  AdoptChild(Node);
  return Node;
}

THtNode* TElement::InsertBefore(THtNode* Ref, THtNode* Node) {
  CheckInsertable(this, Node);
  if (!Ref || !Nodes || Ref->Parent != this || Nodes->LastIndexOf(Ref) < 0 || Ref == Node)
    HtRaise<EHtException>("Element not found");
  std::unique_ptr<THtNode> owned = Detach(Node);
  const int32_t index = Nodes->LastIndexOf(Ref);
  if (owned)
    Nodes->Insert(index, std::move(owned));
  else
    Nodes->Insert(index, Node);
  AdoptChild(Node);
  return Node;
}

void TElement::UnwrapChild(TElement* Child) {
  if (!Child || Child->Parent != this || !Nodes || Child->GetCount() == 0) return;
  std::vector<std::unique_ptr<THtNode>> moved = Child->Nodes->ExtractAll();
  std::vector<std::unique_ptr<THtNode>> own = Nodes->ExtractAll();
  std::vector<THtNode*> placed;
  placed.reserve(moved.size());
  for (std::unique_ptr<THtNode>& n : own) {
    if (n.get() == Child)
      for (std::unique_ptr<THtNode>& m : moved) {
        placed.push_back(m.get());
        Nodes->Add(std::move(m));
      }
    Nodes->Add(std::move(n));
  }
  TElement *first = nullptr, *last = nullptr;
  for (THtNode* n : placed) {
    auto* e = AsElement(n);
    if (!e) {
      n->SetParent(this);
      continue;
    }
    // Every child of Child moves, in order: siblings that share a style
    // object stay siblings, and keep sharing it until they are restyled.
    if (e->IsTextNode()) e->SharedStyle = GetStyle();
    if (e->Style.Shared())
      e->MoveWithSiblings(this);
    else
      e->SetParentElement(this);
    e->UpdateContainingBlock();
    if (!first) first = e;
    last = e;
  }
  if (first) PlaceOrderKeys(first, last);
  if (Document) Document->Invalidate(TInvalidateKind::ikTreeOrder);
}

THtNode* TElement::Append(THtNode* Node) {
  CheckInsertable(this, Node);
  std::unique_ptr<THtNode> owned = Detach(Node);
  if (owned)
    GetNodes()->Add(std::move(owned));
  else
    GetNodes()->Add(Node);
  AdoptChild(Node);
  return Node;
}

THtNode* TElement::AddChild(const THtNodeClass* NodeClass) {
  THtNode* child = TStyledHTMLNode::AddChild(NodeClass);
  if (auto* e = AsElement(child)) {
    e->Document = Document;
    if (Document) e->OrderKey = int64_t(Document->NextNodeNumber()) * kKeyStep;
    if (!e->Style || e->IsTextNode())
      e->SharedStyle = GetStyle();
    else if (GetStyleCalculated() && GetStyle())
      e->Style->InheritFrom(*GetStyle());
  }
  return child;
}

THtNode* TElement::CreateChild(const THtNodeClass* NodeClass) {
  THtNode* child = TStyledHTMLNode::CreateChild(NodeClass);
  if (auto* e = AsElement(child)) {
    if (Document) e->OrderKey = int64_t(Document->NextNodeNumber()) * kKeyStep;
    if (GetStyleCalculated()) e->UpdateContainingBlock();
    if (!e->Style || e->IsTextNode())
      e->SharedStyle = GetStyle();
    else if (GetStyleCalculated() && GetStyle())
      e->Style->InheritFrom(*GetStyle());
  }
  return child;
}

// ---- Overrides that keep the document informed ----------------------------

void TElement::SetParent(THtNode* Node) {
  // Users of a shared style are siblings: one that moves takes a copy.
  if (Node != Parent) LeaveSharedStyle();
  MoveWithSiblings(Node);
}

void TElement::MoveWithSiblings(THtNode* NewParent) {
  TStyledHTMLNode::SetParent(NewParent);
  if (auto* p = AsElement(NewParent)) Document = p->Document;
  InvalidateStyle(true);
}

void TElement::InvalidateStyle(bool Force) {
  Flags &= ~NodeFlagMask(nfStyleCalculated);
  MarkAncestorsForRestyle();  // the sibling cleared below has the same ancestors
  if (!Document || !(Document->Active || Force)) return;
  Document->Invalidate(TInvalidateKind::ikRestyle);
  if (Parent)
    if (auto* next = AsElement(NextSibling)) next->Flags &= ~NodeFlagMask(nfStyleCalculated);
}

void TElement::SetInnerHTML(const WString& HTML) {
  Flags &= ~NodeFlagMask(nfInlineSheetReady);
  TStyledHTMLNode::SetInnerHTML(HTML);
  Restyle();
  if (Document) Document->Invalidate(TInvalidateKind::ikTree);
}

void TElement::SetOuterHTML(const WString& HTML) {
  Flags &= ~NodeFlagMask(nfInlineSheetReady);
  LeaveSharedStyle();
  if (Style) {
    Style->ClearValues();
    Style->ValueCache.clear();
  }
  TStyledHTMLNode::SetOuterHTML(HTML);
  InvalidateStyle(true);
  if (Document) Document->Invalidate(TInvalidateKind::ikTree);
}

void TElement::SetText(const WString& Text) {
  TStyledHTMLNode::SetText(Text);
  if (Document) Document->Invalidate(TInvalidateKind::ikContent);
}

THtNode* TElement::AppendHTML(const WString& HTML) {
  THtNode* first = TStyledHTMLNode::AppendHTML(HTML);
  if (Document) Document->UpdateStyles();
  return first;
}

void TElement::SetStyleAttr(const WString& Value) {
  TStyledHTMLNode::SetStyleAttr(Value);
  Flags &= ~NodeFlagMask(nfInlineSheetReady);
}

// ---- Navigation --------------------------------------------------------------

TElement* TElement::PreviousElement() const {
  if (!Parent) return nullptr;
  if (THtNode* prev = GetPreviousSibling()) return AsElement(prev->GetLastLeaf());
  return AsElement(Parent);
}

TElement* TElement::NextVisibleElement() const {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->IsVisible()) return e;
  return nullptr;
}

namespace {

bool IsOutOfFlowBox(TElement& e) {
  TBaseElementStyle* s = e.GetStyle();
  if (!s) return false;
  using enum TElementPosition;
  if (s->Position == epAbsolute || s->Position == epFixed || s->Position == epRunning) return true;
  return s->GetFloat() != TFloat::fNone;
}

TDisplayStyle DisplayOf(TElement& e) {
  TBaseElementStyle* s = e.GetStyle();
  return s ? s->Display : TDisplayStyle::dsInline;
}

// The display the caret walks see. An inline table that no table element
// stands behind lays out as an inline block (the anonymous table around its
// content); for the caret it stays the inline table it was declared.
TDisplayStyle CaretDisplayOf(TElement& e) {
  const TDisplayStyle d = DisplayOf(e);
  if (d != TDisplayStyle::dsInlineBlock || e.HasFlag(nfCellAsInlineBlock)) return d;
  const TCSSValue* decl = e.GetStyle()->FindValue(cssprop::Display);
  if (decl && !decl->Tokens.empty() && decl->Tokens[0].Code == uint32_t(TDisplayStyle::dsInlineTable))
    return TDisplayStyle::dsInlineTable;
  return d;
}

// The tests a caret stop passes; Previous leaves empty inline tables out.
bool AcceptsCaret(TElement& c, bool Previous) {
  using enum TDisplayStyle;
  if (!c.IsVisible() || IsOutOfFlowBox(c)) return false;
  if (!c.GetFirstBlock() || c.HasFlag(nfDying)) return false;
  if (c.IsTextNode()) return !c.Content.empty();
  const TDisplayStyle d = CaretDisplayOf(c);
  if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsListItem || d == dsFlex)
    return false;
  if (c.GetCount() != 0) return false;
  return d == dsInlineBlock || d == dsInlineFlex || (!Previous && d == dsInlineTable);
}

}  // namespace

bool TElement::IsCaretStop() {
  using enum TDisplayStyle;
  if (IsTextNode()) return IsVisible();
  if (!IsVisible() || IsOutOfFlowBox(*this)) return false;
  const TDisplayStyle d = DisplayOf(*this);
  return IsReplaced() && (d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable);
}

TElement* TElement::NextCaretElement() const {
  for (TElement* c = NextElement(); c; c = c->NextElement())
    if (AcceptsCaret(*c, false)) return c;
  return nullptr;
}

TElement* TElement::PreviousCaretElement() const {
  for (TElement* c = PreviousElement(); c; c = c->PreviousElement())
    if (AcceptsCaret(*c, true)) return c;
  return nullptr;
}

}  // namespace ht
