#include "css/htmlcss_style.h"

#include <tuple>

#include "css/htmlcss_node.h"
#include "css/htmlcss_props.h"

namespace ht {

const TBaseElementStyleClass& TBaseElementStyle::ClassInfo() {
  static const TBaseElementStyleClass info("TBaseElementStyle", nullptr,
                                           &HtFactory<TBaseElementStyle, TBaseElementStyle>);
  return info;
}

TBaseElementStyle::TBaseElementStyle() = default;
TBaseElementStyle::~TBaseElementStyle() = default;

namespace {

// A declaration whose value may read the box of the element that uses it,
// run per element or keep per-element state: a percentage anywhere, or a
// property of backgrounds, generated content, counters, transforms,
// transitions and animations.
bool ReadsItsElement(const TCSSValue& V) {
  if (V.Measure.Unit == TMeasureUnit::muPercent) return true;
  for (const TCSSToken& t : V.Tokens)
    if (t.TokenType == TCSSTokenType::ctPercentage) return true;
  const WStringView name = V.Prop ? WStringView(V.Prop->Name) : V.Name.View();
  for (WStringView prefix : {WStringView(u"background"), WStringView(u"counter"), WStringView(u"content"),
                             WStringView(u"transform"), WStringView(u"perspective"), WStringView(u"transition"),
                             WStringView(u"animation"), WStringView(u"list-style"), WStringView(u"will-change")})
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}

}  // namespace

bool TBaseElementStyle::IsShareable() const {
  if (Background || !Transitions.empty() || Animation || !ValueCache.empty() || PercentFlags || AnonymousTable)
    return false;
  if ((Display != TDisplayStyle::dsBlock && Display != TDisplayStyle::dsInline) ||
      Position != TElementPosition::epStatic || GetFloat() != TFloat::fNone)
    return false;
  for (const TCSSValue* v : Values)
    if (!v || ReadsItsElement(*v)) return false;
  return true;
}

// Found by the tuple comparison below (it looks in this namespace).
static bool operator==(const TBaseElementStyle::TLineHeightAbove& A, const TBaseElementStyle::TLineHeightAbove& B) {
  return A.Known == B.Known && A.Kind == B.Kind && A.HasUnit == B.HasUnit && A.Value == B.Value && A.Unit == B.Unit &&
         A.Flags == B.Flags;
}

namespace {

// The computed values, state and inherited knowledge that sibling elements
// sharing one style have alike: what comparing and copying a style cover.
template <class TStyle>
auto SharedFields(TStyle& S) {
  return std::tie(S.Values, S.Present, S.FontSize, S.SummaryFlags, S.PercentFlags, S.Display, S.Position, S.ZIndex,
                  S.Clear, S.AnonymousTable, S.FontBits, S.Zoom, S.WhiteSpace, S.WordBreak, S.WordWrap,
                  S.Direction, S.EffectiveOpacity, S.Visibility, S.AboveKnown, S.AlignAbove, S.KeywordsAbove,
                  S.PresentAbove, S.LineHeightAbove, S.PseudoClassState);
}

}  // namespace

bool TBaseElementStyle::HoldsSameValuesAs(const TBaseElementStyle& O) const {
  return &ClassType() == &O.ClassType() && SharedFields(*this) == SharedFields(O);
}

void TBaseElementStyle::CopyValuesFrom(const TBaseElementStyle& O) {
  SharedFields(*this) = SharedFields(O);
  SlotsFor = 0;
  Slots.reset();
  RebuildSlots();
}

TBaseElementStyle* TBaseElementStyle::ParentStyle() const {
  TStyledHTMLNode* parent = Element ? Element->StyledParent() : nullptr;
  return parent ? parent->Style.get() : nullptr;
}

void TBaseElementStyle::ResolveVariable(TCSSTokenSequence&) {}

void TBaseElementStyle::InheritFrom(TBaseElementStyle& Parent) {
  if (Parent.Zoom != 1.0f) Zoom = Parent.Zoom;
  const bool quirksTable = Element && Element->Tag == u"table" && Element->GetQuirksMode();
  if (!quirksTable) {
    WhiteSpace = Parent.WhiteSpace;
    WordBreak = Parent.WordBreak;
    WordWrap = Parent.WordWrap;
    FontBits = Parent.FontBits;
  }
  Direction = Parent.Direction;
  // Read once here (see AboveKnown).
  AboveKnown = &Parent == ParentStyle();
  if (AboveKnown) {
    AlignAbove = {Parent.ResolveTextAlign(false), Parent.ResolveTextAlign(true)};
    for (size_t i = 0; i < kHandedDown.size(); ++i) KeywordsAbove[i] = Parent.ResolveInheritedKeyword(kHandedDown[i]);
    PresentAbove.reset();
    for (const TBaseElementStyle* s = &Parent; s; s = s->ParentStyle()) {
      PresentAbove |= s->Present;
      if (s->AboveKnown) {
        PresentAbove |= s->PresentAbove;
        break;
      }
    }
    LineHeightAbove = LineHeightFrom(Parent);
  }
}

void TBaseElementStyle::Reset() {
  if (Background) {
    Background->ImageURL.clear();
    Background->LoadedURL.clear();
    Background->Gradient.Stops.clear();
  }
  if (Animation) Animation->Running = false;
  Display = TDisplayStyle::dsInline;
  Position = TElementPosition::epStatic;
  ZIndex = 0;
  Clear = 0;
  FontBits = 0;
  WhiteSpace = TWhiteSpace::wsNormal;
  WordBreak = TCSSWordBreak::wbNormal;
  WordWrap = TCSSWordWrap::wwNormal;
  Direction = TCSSDirection::cdLTR;
  EffectiveOpacity = 0;
  Visibility = TCSSVisibility::cvVisible;
  Zoom = 1.0f;
  AboveKnown = false;
}

void TBaseElementStyle::GetFontSizeMeasure(TMeasure& M) {
  M.Init(this);
  M.Flags = {TMeasureFlag::mfInitial};
  TBaseElementStyle* parent = ParentStyle();
  // A size read from a declaration refers to the parent's computed size.
  auto ownAsRead = [&] {
    // em and % refer to the parent's size; rem to the root's, found from
    // this element (the parent may be the root itself).
    M.Style = parent && M.Unit != TMeasureUnit::muREM ? parent : this;
    M.Base = parent ? &parent->FontSize : &FontSize;
    // The root's own size in rem refers to the document's default size
    // (there is no root size above it yet).
    if (M.Unit == TMeasureUnit::muREM && !M.Calc && Element && Element->GetHtmlElement() == Element) {
      M.Value *= Element->GetDefaultFontSize();
      M.Unit = TMeasureUnit::muPX;
    }
  };
  if (Present.test(cssprop::FontSize) || Present.test(cssprop::Font)) {
    for (TCSSValue* decl : Values) {
      const uint8_t id = decl->Prop ? decl->Prop->Id : 0;
      if (id == cssprop::Font) {
        TCSSTokenSequence cursor(decl->Tokens);
        for (; cursor.Current; cursor.Advance(1)) {
          const TCSSTokenType type = cursor.Current->TokenType;
          if (type == TCSSTokenType::ctSlash) break;
          if (type != TCSSTokenType::ctNumber && type != TCSSTokenType::ctPercentage &&
              type != TCSSTokenType::ctDimension)
            continue;
          M.SetFromTokens(cursor);
          ownAsRead();
          return;
        }
      } else if (id == cssprop::FontSize) {
        if (decl->IsInherit && parent) {
          parent->GetFontSizeMeasure(M);
          return;
        }
        M.Assign(decl->Measure);
        ownAsRead();
        return;
      }
    }
  }
  M.Flags = {TMeasureFlag::mfNotAuto};
  M.Value = parent ? parent->FontSize : FontSize;
  M.Unit = TMeasureUnit::muPX;
  M.Style = this;
}

}  // namespace ht
