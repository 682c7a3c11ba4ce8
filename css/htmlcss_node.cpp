#include "css/htmlcss_node.h"
#include "css/htmlcss_sheet.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TStyledHTMLNode, THtmlNode)

TStyledHTMLNode::TStyledHTMLNode() { FamilyBits |= kFamilyStyled; }

TStyledHTMLNode::~TStyledHTMLNode() {
  TStyledHTMLNode::FreeInlineStyleSheet();
  ReleaseStyle();
  FamilyBits &= uint8_t(~kFamilyStyled);
}

namespace {

// The first answer of Take over the children of Owner, nearest to Child
// (one of them) first: a few after it, then one before and one after in
// turn, going outwards; every child when Child was taken out of the list.
// The users of a shared style lie close together: a walk to the end of a
// long list and on from its start for each style handed over made
// restyling a page of many paragraphs quadratic.
template <class F>
TStyledHTMLNode* NearestChild(THtNode& Owner, THtNode& Child, F&& Take) {
  const THtNodeList* list = Owner.Nodes.get();
  if (!list || list->GetCount() == 0) return nullptr;
  constexpr int32_t kAhead = 32;
  THtNode* n = Child.NextSibling;
  for (int32_t k = 0; n && k < kAhead; ++k, n = n->NextSibling)
    if (TStyledHTMLNode* found = Take(n)) return found;
  const int32_t count = list->GetCount(), at = list->LastIndexOf(&Child);
  if (at < 0) {
    for (int32_t i = 0; i < count; ++i)
      if (TStyledHTMLNode* found = Take(list->GetNode(i))) return found;
    return nullptr;
  }
  for (int32_t back = at - 1, ahead = at + kAhead + 1; back >= 0 || ahead < count; --back, ++ahead) {
    if (back >= 0)
      if (TStyledHTMLNode* found = Take(list->GetNode(back))) return found;
    if (ahead < count)
      if (TStyledHTMLNode* found = Take(list->GetNode(ahead))) return found;
  }
  return nullptr;
}

}  // namespace

void TStyledHTMLNode::ReleaseStyle() {
  TBaseElementStyle* s = Style.get();
  if (s && s->SharedUsers && s->Element == this) {
    // The users are siblings, or cousins whose parents are siblings with
    // the same computed values (see TElement::ShareStyleWith): the nearest
    // sibling that uses it takes over, else the nearest user among the
    // children of the parent's siblings.
    const auto user = [s, this](THtNode* N) -> TStyledHTMLNode* {
      TStyledHTMLNode* c = From(N);
      return c && c != this && c->Style.get() == s ? c : nullptr;
    };
    TStyledHTMLNode* next = Parent ? NearestChild(*Parent, *this, user) : nullptr;
    if (THtNode* grand = Parent ? Parent->Parent : nullptr; !next && grand)
      next = NearestChild(*grand, *Parent, [&](THtNode* Uncle) -> TStyledHTMLNode* {
        if (Uncle == Parent || !Uncle->Nodes) return nullptr;
        for (THtNode* c = Uncle->Nodes->GetCount() ? Uncle->GetChildNodes(0) : nullptr; c; c = c->NextSibling)
          if (TStyledHTMLNode* found = user(c)) return found;
        return nullptr;
      });
    s->Element = next;
  }
  Style.reset();
}

void TStyledHTMLNode::LeaveSharedStyle() {
  if (!Style.Shared()) return;
  std::unique_ptr<TBaseElementStyle> own = GetStyleClass().Create();
  own->CopyValuesFrom(*Style);
  ReleaseStyle();
  Style = std::move(own);
  Style->Element = this;
  StyleReplaced();
}

void TStyledHTMLNode::StyleReplaced() {}

TStyledHTMLNode* TStyledHTMLNode::StyledParent() const { return From(Parent); }

const TStyledHTMLNode::TStyledRare& TStyledHTMLNode::NoStyledRare() {
  static const TStyledRare none;
  return none;
}

const TRectF& TStyledHTMLNode::GetViewportRect() { return BoxRect; }

const float& TStyledHTMLNode::GetRootWidthBase() {
  HtRaise<EAbstractError>("TStyledHTMLNode.GetRootWidthBase is abstract");
}

const float& TStyledHTMLNode::GetRootHeightBase() {
  HtRaise<EAbstractError>("TStyledHTMLNode.GetRootHeightBase is abstract");
}

int32_t TStyledHTMLNode::GetResizeWidth() { return 0; }
int32_t TStyledHTMLNode::GetResizeHeight() { return 0; }
void TStyledHTMLNode::SetResizeWidth(int32_t) {}
void TStyledHTMLNode::SetResizeHeight(int32_t) {}

void TStyledHTMLNode::CreateStyle() {
  ReleaseStyle();
  Style = GetStyleClass().Create();
  Style->Element = this;
}

const TBaseElementStyleClass& TStyledHTMLNode::GetStyleClass() {
  HtRaise<EAbstractError>("TStyledHTMLNode.GetStyleClass is abstract");
}

float TStyledHTMLNode::GetRealLeft() { return 0; }
float TStyledHTMLNode::GetRealTop() { return 0; }
float TStyledHTMLNode::GetSurfaceLeft() { return 0; }
float TStyledHTMLNode::GetSurfaceTop() { return 0; }

void TStyledHTMLNode::UpdateFontSize() {}

void TStyledHTMLNode::ResetStyle() {
  if (Style) Style->Reset();
}

void TStyledHTMLNode::EvaluateContent(const WString& Text, WString& Result) { Result = Text; }

void TStyledHTMLNode::FreeInlineStyleSheet() {
  // A shared inline sheet belongs to the cache that shares it.
  if (TCSSStyleSheet* sheet = GetInlineSheet(); sheet && sheet->ShareCount == 0)
    std::default_delete<TCSSStyleSheet>()(sheet);
  SetInlineSheet(nullptr);
  Flags &= ~NodeFlagMask(nfInlineSheetReady);
}

void TStyledHTMLNode::ReleaseSharedSheet(TCSSStyleSheet* Sheet) { --Sheet->ShareCount; }

TStyledHTMLNode* TStyledHTMLNode::GetHtmlElement() {
  TStyledHTMLNode* top = this;
  for (TStyledHTMLNode* p = StyledParent(); p; p = p->StyledParent()) {
    if (p->Tag == u"html") return p;
    top = p;
  }
  return top;
}

void TStyledHTMLNode::GetDefaultFontFamily(std::string& Name) { Name = "Arial"; }
float TStyledHTMLNode::GetDefaultFontSize() {
  TStyledHTMLNode* top = this;
  while (TStyledHTMLNode* p = top->StyledParent()) top = p;
  return top == this ? 16.0f : top->GetDefaultFontSize();
}
THAlign TStyledHTMLNode::GetDefaultTextAlign() { return THAlign::thStart; }
uint32_t TStyledHTMLNode::GetDefaultBorderColor() { return 0xFF808080u; }
uint32_t TStyledHTMLNode::GetDefaultTextColor() { return 0xFF000000u; }
void TStyledHTMLNode::UpdatePseudoElementFlags() {}
float TStyledHTMLNode::GetPixelScale() { return 1.0f; }
int32_t TStyledHTMLNode::GetVertScrollBarWidth() { return 0; }
int32_t TStyledHTMLNode::GetHorzScrollBarHeight() { return 0; }
float TStyledHTMLNode::GetMinContentWidth() { return 0; }
float TStyledHTMLNode::GetMaxContentWidth() { return 0; }

void TStyledHTMLNode::InvalidateStyle(bool) { Flags &= ~NodeFlagMask(nfStyleCalculated); }

void TStyledHTMLNode::GetLineRect(int32_t, TRectF& Rect) {
  Rect = {BoxRect.Left + MarginLeft, BoxRect.Top + MarginTop, BoxRect.Right - MarginRight,
          BoxRect.Bottom - MarginBottom};
}

void TStyledHTMLNode::GetContentRect(TRectF& Rect) {
  const float padStart = PadStart();
  const float padEnd = PadEnd();
  Rect = {BoxRect.Left + MarginLeft + BorderLeft + padStart, BoxRect.Top + MarginTop + BorderTop + PaddingTop,
          BoxRect.Right - float(GetVertScrollBarWidth()) - MarginRight - padEnd - BorderRight,
          BoxRect.Bottom - float(GetHorzScrollBarHeight()) - MarginBottom - BorderBottom - PaddingBottom};
}

int32_t TStyledHTMLNode::GetFirstLine() { return 0; }
int32_t TStyledHTMLNode::GetLastLine() { return 0; }
bool TStyledHTMLNode::IsVisible() { return HasFlag(nfVisible); }
bool TStyledHTMLNode::IsTextNode() { return false; }
bool TStyledHTMLNode::IsReplaced() { return false; }

void* TStyledHTMLNode::GetImage() { return nullptr; }

}  // namespace ht
