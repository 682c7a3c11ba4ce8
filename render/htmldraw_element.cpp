// The element core: construction, destruction, the small accessors and the
// overrides through which the styled node asks the document.
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_layout_util.h"

#include <cmath>

#include "base/htutils_strings.h"
#include "base/htutils_text.h"
#include "canvas/htcanvas_contract.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TElement, TStyledHTMLNode)

namespace {

std::unique_ptr<TElementClasses>& Registry() {
  static std::unique_ptr<TElementClasses> registry;
  return registry;
}

}  // namespace

TElementClasses* HtElementClassRegistry() { return Registry().get(); }

void HtSetElementClassRegistry(std::unique_ptr<TElementClasses> Value) { Registry() = std::move(Value); }

TElement::TElement() : TElement(TNoOwnStyle{}) {
  // Descendants that bring their own style class create it again when they
  // first need it; every element but text has a style object from the start.
  CreateStyle();
}

TElement::TElement(TNoOwnStyle) { FamilyBits |= kFamilyElement; }

TElement::~TElement() {
  Flags |= NodeFlagMask(nfDying);
  if (Document && !Document->Destroying) Document->ElementDestroyed(this);
  LineBlocks.clear();
  if (rare_) rare_->TransformMatrix.reset();
  // Generated boxes go while their owner is whole: their clean-up walks up.
  if (TStyledRare* rare = StyledRare()) {
    std::unique_ptr<TStyledHTMLNode> before = std::move(rare->Before), after = std::move(rare->After);
    before.reset();
    after.reset();
  }
  FreeSubtree();
  FreeInlineStyleSheet();
  DropRetiredSheets();
  // What is left of the node is no element any more.
  FamilyBits &= uint8_t(~kFamilyElement);
}

void TElement::FreeSubtree() {
  // The children go while this element is still whole (their clean-up
  // walks up through their parents): leaves first, walking down along last
  // children and back up through the parent links, so each node's children
  // are gone before it. Nothing is allocated on the way (a subtree may go
  // because memory ran out) and nothing recurses deeply.
  THtNode* n = this;
  for (;;) {
    THtNodeList* list = n->Nodes.get();
    if (list && list->GetCount() > 0) {
      THtNode* child = list->GetNode(list->GetCount() - 1);
      if (child) {
        child->Parent = n;
        n = child;
      } else {
        list->Delete(list->GetCount() - 1);  // a null entry
      }
      continue;
    }
    if (n == this) break;
    THtNode* parent = n->Parent;
    parent->Nodes->Delete(parent->Nodes->GetCount() - 1);  // frees n
    n = parent;
  }
}

THtNodeList* TElement::GetNodes() { return THtNode::GetNodes(); }

const TBaseElementStyleClass& TElement::GetStyleClass() { return TElementStyle::ClassInfo(); }

// ---- Small operations -------------------------------------------------------

TElement* TElement::GetCommonAncestor(TElement* Other) {
  if (!Other) return nullptr;
  for (THtNode* p = Parent; p; p = p->Parent)
    if (Other->IsDescendantOf(p)) return dynamic_cast<TElement*>(p);
  return nullptr;
}

namespace {

// A sibling that carries content: an element, or a text with visible
// characters that is not a line break.
bool IsNonBlank(THtNode* n) {
  auto* e = dynamic_cast<TElement*>(n);
  if (!e) return false;
  if (!e->IsTextNode()) return true;
  if (e->HasFlag(nfLineBreak)) return false;
  return !BlankString(e->Content);
}

}  // namespace

TElement* TElement::NextNonBlankSibling() {
  for (THtNode* n = NextSibling; n; n = n->NextSibling)
    if (IsNonBlank(n)) return static_cast<TElement*>(n);
  return nullptr;
}

TElement* TElement::PreviousNonBlankSibling() {
  for (THtNode* n = GetPreviousSibling(); n; n = n->GetPreviousSibling())
    if (IsNonBlank(n)) return static_cast<TElement*>(n);
  return nullptr;
}

bool TElement::IsInFixedLayer() {
  auto isFixed = [](TStyledHTMLNode* n) {
    TBaseElementStyle* s = n->Style.get();
    return s && (s->Position == TElementPosition::epFixed || s->Position == TElementPosition::epRunning);
  };
  if (isFixed(this)) return true;
  if (!Document || !Document->HasFixedElements) return false;
  for (TStyledHTMLNode* cb = ContainingBlock; cb && cb->ContainingBlock != cb; cb = cb->ContainingBlock)
    if (isFixed(cb)) return true;
  return false;
}

int32_t TElement::NotifyParent(TElement* Sender, uint8_t Kind, int32_t Value) {
  if (TElement* p = GetParentElement()) return p->NotifyParent(Sender, Kind, Value);
  return Value;
}

void TElement::Hide() {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TElement* c = GetChildElement(i)) c->Hide();
}

void TElement::Restyle() {
  if (Document) CalculateStyle(Document->GetStyleSheet());
}

void TElement::SetPseudoClass(TCSSPseudoClass PseudoClass, bool On, bool Recursive) {
  if (TBaseElementStyle* s = MutableStyle()) s->SetPseudoClassState(PseudoClass, On);
  if (!Recursive) return;
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TElement* c = GetChildElement(i)) c->SetPseudoClass(PseudoClass, On, true);
}

void TElement::AddZLevel(int32_t Z) {
  std::vector<int32_t>& levels = Rare().ZLevels;
  auto it = std::lower_bound(levels.begin(), levels.end(), Z);
  if (it == levels.end() || *it != Z) levels.insert(it, Z);
}

const TElement::TRareParts& TElement::NoRareParts() {
  static const TRareParts none;
  return none;
}

bool TElement::IsDefaultState(const THtCanvasState& S) {
  const THtCanvasState d;
  return S.Kind == d.Kind && S.M11 == d.M11 && S.M12 == d.M12 && S.M21 == d.M21 && S.M22 == d.M22 && S.DX == d.DX &&
         S.DY == d.DY && !std::signbit(S.DX) && !std::signbit(S.DY) && !std::signbit(S.M12) && !std::signbit(S.M21);
}

TElement::TLayoutMemo& TElement::EnsureLayoutMemo() {
  TRareParts& rare = Rare();
  if (!rare.LayoutMemo) rare.LayoutMemo = std::make_unique<TLayoutMemo>();
  return *rare.LayoutMemo;
}

int32_t TElement::GetDocumentTextOffset() {
  if (!Document) return 0;
  // Through the document's index (rebuilt lazily after changes); an
  // element outside the walk from the document counts everything.
  TTextOffsetIndex& index = Document->TextOffsets;
  const int32_t i = index.IndexOf(this);
  return i >= 0 ? index.StartOf(i) : index.GetTotal();
}

int32_t TElement::GetDocumentIndex() {
  if (!Document) return 0;
  int32_t index = 0;
  for (THtNode* n = Document->DocumentElement()->GetNextNode(); n; n = n->GetNextNode()) {
    if (!n->Tag.empty()) ++index;
    if (n == this) break;
  }
  return index;
}

TPoint TElement::GetScreenPoint() {
  THtCanvas* canvas = Document ? Document->GetCanvas() : nullptr;
  if (!canvas) return {};
  TRectF line{};
  GetLineRect(0, line);
  const float zoom = canvas->Scene.Zoom;
  return {RoundCoordDouble((GetSurfaceLeft() + line.Left + Document->LayoutContext.ScrollX) * zoom),
          RoundCoordDouble((GetSurfaceTop() + line.Top + Document->LayoutContext.ScrollY) * zoom)};
}

bool TElement::IsRectVisible(const TRectF& Rect) {
  THtCanvas* canvas = Document ? Document->GetCanvas() : nullptr;
  return canvas && canvas->IsRectVisible(Rect);
}

float TElement::GetPixelScale() {
  THtCanvas* canvas = Document ? Document->GetCanvas() : nullptr;
  if (!canvas || canvas->DPI == 0) return TStyledHTMLNode::GetPixelScale();
  return canvas->Scene.Zoom * 96.0f / float(canvas->DPI);
}

THtLineBlock* TElement::GetFirstBlock() {
  if (!LineBlocks.empty()) return LineBlocks.front().get();
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TElement* c = GetChildElement(i))
      if (THtLineBlock* b = c->GetFirstBlock()) return b;
  return nullptr;
}


int32_t TElement::GetFirstLine() { return LineBlocks.empty() ? 0 : LineBlocks.front()->LineIndex; }

int32_t TElement::GetLastLine() {
  if (LineBlocks.empty()) return GetFirstLine();
  for (size_t i = LineBlocks.size() - 1; i >= 1; --i)
    if (!(LineBlocks[i]->Flags & lbSkipped)) return LineBlocks[i]->LineIndex;
  return LineBlocks.front()->LineIndex;
}

// ---- Overrides: what the styled node asks of the document ------------------

const THtNodeClass* TElement::GetNodeClass(WStringView Tag, THtNode*) {
  if (TElementClasses* r = HtElementClassRegistry()) return r->GetClass(Tag);
  return &TElement::ClassInfo();
}

void TElement::ChildrenLoaded() {
  TStyledHTMLNode::ChildrenLoaded();
  if (!Document) return;
  // The text of a style or script element is in place now.
  if (Tag == u"style") CollectStyleElement();
  if (Tag == u"script") CollectScriptElement();
  for (const TCSSClassRec& c : Classes) Document->AddUsedClassName(c.Name.Str());
}

void TElement::GetDefaultFontFamily(std::string& Name) {
  if (Document)
    Name = Document->DefaultFontFamily;
  else
    TStyledHTMLNode::GetDefaultFontFamily(Name);
}

THAlign TElement::GetDefaultTextAlign() {
  return Document ? Document->DefaultTextAlign : TStyledHTMLNode::GetDefaultTextAlign();
}

// Layouts that read the viewport's size are not kept (htmldraw_layout_keep.cpp).
const TRectF& TElement::GetViewportRect() {
  if (!Document) return TStyledHTMLNode::GetViewportRect();
  if (Document->LayoutContext.CountViewportReads) ++Document->LayoutContext.ViewportReads;
  return Document->LayoutContext.ViewportRect;
}

const float& TElement::GetRootWidthBase() {
  if (Document && Document->LayoutContext.CountViewportReads) ++Document->LayoutContext.ViewportReads;
  return GetLayoutContext().PageContentWidth;
}
const float& TElement::GetRootHeightBase() {
  if (Document && Document->LayoutContext.CountViewportReads) ++Document->LayoutContext.ViewportReads;
  return GetLayoutContext().PageContentHeight;
}

int32_t TElement::GetResizeWidth() {
  return Document && Document->ActiveElement == this ? int32_t(Document->ResizeWidth) : 0;
}

int32_t TElement::GetResizeHeight() {
  return Document && Document->ActiveElement == this ? int32_t(Document->ResizeHeight) : 0;
}

void TElement::SetResizeWidth(int32_t Value) {
  if (Document) Document->ResizeWidth = float(Value);
}

void TElement::SetResizeHeight(int32_t Value) {
  if (Document) Document->ResizeHeight = float(Value);
}

bool TElement::GetQuirksMode() { return Document ? Document->QuirksMode : true; }

}  // namespace ht
