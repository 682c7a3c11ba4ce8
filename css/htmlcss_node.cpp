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

void TStyledHTMLNode::ReleaseStyle() {
  TBaseElementStyle* s = Style.get();
  if (s && s->SharedUsers && s->Element == this) {
    // The users are siblings, or cousins whose parents are siblings with
    // the same computed values (see TElement::ShareStyleWith): the next
    // user among the following siblings takes over, else the first in the
    // parent's list (this node was taken out of it), else the first found
    // among the children of the parent's siblings, those after the parent
    // first.
    const auto userIn = [s, this](THtNode* First) -> TStyledHTMLNode* {
      for (THtNode* n = First; n; n = n->NextSibling)
        if (TStyledHTMLNode* c = From(n); c && c != this && c->Style.get() == s) return c;
      return nullptr;
    };
    const auto firstChild = [](THtNode* N) { return N->Nodes && N->Nodes->GetCount() ? N->GetChildNodes(0) : nullptr; };
    TStyledHTMLNode* next = userIn(NextSibling);
    if (!next && Parent) next = userIn(firstChild(Parent));
    if (THtNode* grand = Parent ? Parent->Parent : nullptr; !next && grand) {
      for (THtNode* n = Parent->NextSibling; n && !next; n = n->NextSibling) next = userIn(firstChild(n));
      for (THtNode* n = firstChild(grand); n && !next; n = n->NextSibling)
        if (n != Parent) next = userIn(firstChild(n));
    }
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
