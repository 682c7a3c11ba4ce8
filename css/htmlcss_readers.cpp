// Typed readers of the computed style: keywords with their defaults, numbers,
// lengths with their percentage bases, alignments and colours. Every reader
// goes through the constant-time lookups of the store.
#include <algorithm>
#include <cstdlib>

#include "base/htutils_text.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;

// A missing or empty declaration yields CSSValueUnknown, so callers need no null check and only
// test the code against the range they accept.
uint32_t FirstCode(const TCSSValue* Decl) { return Decl && !Decl->Tokens.empty() ? Decl->Tokens[0].Code : CSSValueUnknown; }

template <class E>
constexpr uint32_t CountOf() {
  return uint32_t(CSSKeywordType<E>()->ValueNames.size());
}

// Either the tag or the computed display makes a table; a null node is none.
bool IsTable(const TStyledHTMLNode* Node) {
  return Node && (CSSTextIsIgnoreCase(Node->Tag, "table") ||
                  (Node->Style && Node->Style->Display == TDisplayStyle::dsTable));
}

}  // namespace

// Reads this style's own declaration only. With a Count of 4 the codes 0 to 3 are returned and
// anything from 4 up gives Default, so the readers' casts stay within the enumeration.
uint32_t TBaseElementStyle::KeywordOf(uint8_t Id, uint32_t Default, uint32_t Count) const {
  if (!Present.test(Id)) return Default;
  const uint32_t code = FirstCode(FindValue(Id));
  return code < Count ? code : Default;
}

namespace {
// The slot of Id in kHandedDown; -1 for another property.
constexpr int HandedDownSlot(uint8_t Id) {
  for (size_t i = 0; i < TBaseElementStyle::kHandedDown.size(); ++i)
    if (TBaseElementStyle::kHandedDown[i] == Id) return int(i);
  return -1;
}
}  // namespace

// Climbs to the nearest style that declares Id with something other than inherit. Such a
// declaration ends the search even when its keyword is unknown: the result is then kNoKeyword, not
// an ancestor's value. Properties outside kHandedDown have no stored answer and are followed up to
// the root.
uint8_t TBaseElementStyle::ResolveInheritedKeyword(uint8_t Id) const {
  const int slot = HandedDownSlot(Id);
  for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (s->Present.test(Id)) {
      const uint32_t code = FirstCode(s->FindValue(Id));
      // The range is tested before narrowing to eight bits; a code of 256 would otherwise turn
      // into 0, the first keyword.
      if (code != CSSValueInherit) return code < kNoKeyword ? uint8_t(code) : kNoKeyword;
    }
    // KeywordsAbove describes the styles above s, so it may be used only after the declaration of
    // s itself was found absent or inherit.
    if (slot >= 0 && s->AboveKnown) return s->KeywordsAbove[size_t(slot)];
  }
  return kNoKeyword;
}

uint32_t TBaseElementStyle::InheritedKeywordOf(uint8_t Id, uint32_t Default, uint32_t Count) {
  // Every code of a keyword table is below kNoKeyword.
  const uint8_t code = ResolveInheritedKeyword(Id);
  return code < Count ? code : Default;
}

// Id is looked up in cssprop and Default in Type, and the valid range comes from the type's own
// name table, so a value added there is accepted without a change here.
#define HT_KEYWORD_READER(Name, Type, Id, Default) \
  Type TBaseElementStyle::Name() { return Type(KeywordOf(cssprop::Id, uint32_t(Type::Default), CountOf<Type>())); }
// Same parameters, but a style without a declaration takes the value from its ancestors before
// Default applies.
#define HT_INHERITED_READER(Name, Type, Id, Default) \
  Type TBaseElementStyle::Name() {                   \
    return Type(InheritedKeywordOf(cssprop::Id, uint32_t(Type::Default), CountOf<Type>())); }

// The choice of macro decides whether a property inherits. GetAlignSelf does not climb:
// undeclared, it reports aiInherit and leaves it to the caller to act on that.
HT_KEYWORD_READER(GetAppearance, TCSSAppearance, Appearance, caNone)
HT_KEYWORD_READER(GetResize, TElementResize, Resize, erNone)
HT_KEYWORD_READER(GetTableLayout, TCSSTableLayout, TableLayout, tlAuto)
HT_KEYWORD_READER(GetTextOverflow, TCSSTextOverflow, TextOverflow, toClip)
HT_KEYWORD_READER(GetTextDecorationStyle, TCSSTextDecorationStyle, TextDecorationStyle, tsSolid)
HT_KEYWORD_READER(GetFlexDirection, TCSSFlexDirection, FlexDirection, fdRow)
HT_KEYWORD_READER(GetJustifyContent, TCSSJustifyContent, JustifyContent, jcFlexStart)
HT_KEYWORD_READER(GetAlignItems, TCSSAlignItems, AlignItems, aiNormal)
HT_KEYWORD_READER(GetAlignSelf, TCSSAlignItems, AlignSelf, aiInherit)
HT_KEYWORD_READER(GetFlexWrap, TCSSFlexWrap, FlexWrap, fwNowrap)
HT_KEYWORD_READER(GetDraggable, TCSSDraggable, Draggable, dgFalse)
HT_KEYWORD_READER(GetPageBreakBefore, TCSSPageBreak, PageBreakBefore, pbAuto)
HT_KEYWORD_READER(GetPageBreakAfter, TCSSPageBreak, PageBreakAfter, pbAuto)
HT_KEYWORD_READER(GetBackgroundRepeat, TBackgroundRepeat, BackgroundRepeat, brRepeat)
HT_KEYWORD_READER(GetBackgroundOrigin, TBackgroundOrigin, BackgroundOrigin, boPaddingBox)
HT_KEYWORD_READER(GetBackgroundAttachment, TBackgroundAttachment, BackgroundAttachment, baScroll)
HT_INHERITED_READER(GetWritingMode, TCSSWritingMode, WritingMode, wmHorizontalTB)
HT_INHERITED_READER(GetBorderCollapse, TBorderCollapse, BorderCollapse, bcSeparate)
HT_INHERITED_READER(GetDirection, TCSSDirection, Direction, cdLTR)
HT_INHERITED_READER(GetCursor, TCSSCursor, Cursor, ecAuto)
HT_INHERITED_READER(GetTextTransform, TCSSTextTransform, TextTransform, cttNone)
HT_INHERITED_READER(GetPageBreakInside, TCSSPageBreak, PageBreakInside, pbAuto)
HT_INHERITED_READER(GetListStyleType, TListStyleType, ListStyleType, lstDisk)
HT_INHERITED_READER(GetListStylePosition, TCSSListStylePosition, ListStylePosition, lspOutside)
#undef HT_KEYWORD_READER
#undef HT_INHERITED_READER

TBoxSizing TBaseElementStyle::GetBoxSizing() {
  if (!Present.test(cssprop::BoxSizing)) return TBoxSizing::bsContentbox;
  const uint32_t code = FirstCode(FindValue(cssprop::BoxSizing));
  // Only an explicit inherit asks the parent, one level per call. A parent without a declaration
  // ends the chain with content-box, as does the root.
  if (code == CSSValueInherit) {
    TBaseElementStyle* parent = ParentStyle();
    return parent ? parent->GetBoxSizing() : TBoxSizing::bsContentbox;
  }
  return code < CountOf<TBoxSizing>() ? TBoxSizing(code) : TBoxSizing::bsContentbox;
}

namespace {
// The longhand and the overflow shorthand compete by position: the first of either in Values
// decides, so the result relies on the order of that list.
TElementOverflow ReadOverflow(const TBaseElementStyle& S, uint8_t Longhand) {
  if (!S.Present.test(Longhand) && !S.Present.test(cssprop::Overflow)) return TElementOverflow::eoVisible;
  for (const TCSSValue* decl : S.Values) {
    const uint8_t id = decl->Prop ? decl->Prop->Id : 0;
    if (id != Longhand && id != cssprop::Overflow) continue;
    // The shorthand has no keyword table of its own: its text is matched.
    int ordinal = 0;
    // The prefix joins the CSS word to the value name: "visible" is matched as eoVisible.
    if (!decl->Tokens.empty() &&
        TryStrToEnumPrefixed("eo", decl->Tokens[0].Text, CSSKeywordType<TElementOverflow>()->ValueNames, ordinal))
      return TElementOverflow(ordinal);
    // An unmatched word ends the search as visible; later declarations are not tried.
    return TElementOverflow::eoVisible;
  }
  return TElementOverflow::eoVisible;
}
}  // namespace

TElementOverflow TBaseElementStyle::GetOverflowX() { return ReadOverflow(*this, cssprop::OverflowX); }
TElementOverflow TBaseElementStyle::GetOverflowY() { return ReadOverflow(*this, cssprop::OverflowY); }

int32_t TBaseElementStyle::GetColumnCount() {
  float n;
  // Clamping comes first because converting a float beyond the int32_t range is undefined; 1e9
  // still fits.
  return GetNumber(cssprop::ColumnCount, n, false, false) ? int32_t(RoundEven(std::clamp(n, -1e9f, 1e9f))) : 1;
}

float TBaseElementStyle::GetFlexGrow() {
  float n;
  return GetNumber(cssprop::FlexGrow, n, false, false) ? n : 0;
}

// Undeclared, the factor is 1, so items may shrink, whereas GetFlexGrow falls back to 0.
float TBaseElementStyle::GetFlexShrink() {
  float n;
  return GetNumber(cssprop::FlexShrink, n, false, false) ? n : 1;
}

float TBaseElementStyle::GetOpacity() {
  float n;
  // A running animation goes before the declaration and also works when opacity is not declared
  // here.
  if (GetAnimatedNumber(cssprop::Opacity, n)) return n;
  return GetNumber(cssprop::Opacity, n, false, false) ? n : 1;
}

WString TBaseElementStyle::GetRunningName() {
  const TCSSValue* decl = Present.test(cssprop::Position) ? FindValue(cssprop::Position) : nullptr;
  // The name is the third token of the position declaration; a plain keyword has fewer tokens and
  // gives an empty string.
  return decl && decl->Tokens.size() > 2 ? decl->Tokens[2].Text.Str() : WString();
}

// Packs the page choice into one number: 0 for none, undeclared or unreadable text, 1 for the
// first page, fixed negative codes for the other words, otherwise the number itself. Further
// tokens after the number flip its sign: "3" alone gives 3, followed by another token -3.
int32_t TBaseElementStyle::GetPageSelector() {
  const TCSSValue* decl = Present.test(cssprop::Page) ? FindValue(cssprop::Page) : nullptr;
  if (!decl || decl->Tokens.empty()) return 0;
  const WStringView text = decl->Tokens[0].Text;
  if (CSSTextIsIgnoreCase(text, "none")) return 0;
  if (CSSTextIsIgnoreCase(text, "first")) return 1;
  if (CSSTextIsIgnoreCase(text, "last")) return -9991;
  if (CSSTextIsIgnoreCase(text, "last-")) return -9994;
  if (CSSTextIsIgnoreCase(text, "odd")) return -9992;
  if (CSSTextIsIgnoreCase(text, "even")) return -9993;
  const std::string utf8 = WideToUtf8(text);
  char* end = nullptr;
  const long n = std::strtol(utf8.c_str(), &end, 10);
  // Trailing characters, as in "3a", make the text invalid. The lower bound is -INT32_MAX rather
  // than INT32_MIN so that the negation below cannot overflow.
  if (utf8.empty() || *end != 0 || n > INT32_MAX || n < -INT32_MAX) return 0;
  return decl->Tokens.size() == 1 ? int32_t(n) : -int32_t(n);
}

int32_t TBaseElementStyle::GetTransitionDelay() {
  const TCSSValue* decl = Present.test(cssprop::TransitionDelay) ? FindValue(cssprop::TransitionDelay) : nullptr;
  // Only the first token counts, so a list of delays yields its first entry; a token that is no
  // number with a unit gives 0.
  return decl && !decl->Tokens.empty() && IsCSSLengthToken(decl->Tokens[0]) ? CSSTimeToMs(decl->Tokens[0]) : 0;
}

// The nearest style declaring the property decides, and only the word "false" forbids editing. Any
// other value, an empty declaration or none at all allows it.
bool TBaseElementStyle::AllowsEditing() {
  for (TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (s->Present.test(cssprop::ContentEditable)) {
      const TCSSValue* decl = s->FindValue(cssprop::ContentEditable);
      return !(decl && !decl->Tokens.empty() && CSSTextIsIgnoreCase(decl->Tokens[0].Text, "false"));
    }
    if (s->NoneAbove(cssprop::ContentEditable)) break;
  }
  return true;
}

// Finds the nearest usable text-align, or kNoKeyword. PassedTable says whether the climb has
// already left a table, beyond which thXCenter no longer counts.
uint8_t TBaseElementStyle::ResolveTextAlign(bool PassedTable) const {
  const uint32_t count = CountOf<THAlign>();
  for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (s->Present.test(cssprop::TextAlign)) {
      const uint32_t code = FirstCode(s->FindValue(cssprop::TextAlign));
      const bool ignored = code >= count || code == uint32_t(THAlign::thInherit) ||
                           (code == uint32_t(THAlign::thXCenter) && PassedTable);
      if (!ignored) return uint8_t(code);
    }
    // Set only after the style's own value was read, so thXCenter declared on the table itself
    // still reaches its contents, while one declared above the table does not.
    if (IsTable(s->Element)) PassedTable = true;
    // What the ancestors set was read when this style inherited.
    if (s->AboveKnown) return s->AlignAbove[PassedTable ? 1 : 0];
  }
  return kNoKeyword;
}

// Turns the resolved alignment into a physical one. With nothing declared and a default of thLeft,
// align becomes thStart, which ends as thLeft in a left-to-right block and thRight in a
// right-to-left one. A centred default passes through both branches unchanged.
THAlign TBaseElementStyle::GetTextAlignment() {
  const uint8_t code = ResolveTextAlign(false);
  const bool found = code != kNoKeyword;
  THAlign align = found ? THAlign(code) : THAlign::thInherit;
  const THAlign fallback = Element ? Element->GetDefaultTextAlign() : THAlign::thStart;
  // The plain default is the start edge, the right one in a right-to-left
  // block; a default of its own (a header cell's centre) stands.
  if (!found) align = fallback == THAlign::thLeft ? THAlign::thStart : fallback;
  if (Direction == TCSSDirection::cdRTL) {
    if (align == THAlign::thStart)
      align = THAlign::thRight;
    else if (align == THAlign::thEnd)
      align = fallback;
  } else {
    if (align == THAlign::thStart)
      align = fallback;
    else if (align == THAlign::thEnd)
      align = THAlign::thRight;
  }
  // The fallback may itself be a logical edge: without an Element it is thStart, which the
  // left-to-right branch puts back into align. These lines make sure no caller sees thStart or
  // thEnd.
  if (align == THAlign::thStart) return THAlign::thLeft;
  if (align == THAlign::thEnd) return THAlign::thRight;
  return align;
}

TVAlign TBaseElementStyle::GetVerticalAlign() {
  const uint32_t count = CountOf<TVAlign>();
  if (Present.test(cssprop::VerticalAlign)) {
    uint32_t code = FirstCode(FindValue(cssprop::VerticalAlign));
    // Follows a chain of inherit upwards. Every level has to declare the property; the first that
    // does not, or the root, gives the baseline.
    for (TBaseElementStyle* s = this; code == CSSValueInherit;) {
      s = s->ParentStyle();
      if (!s || !s->Present.test(cssprop::VerticalAlign)) return TVAlign::vaBaseLine;
      code = FirstCode(s->FindValue(cssprop::VerticalAlign));
    }
    return code < count ? TVAlign(code) : TVAlign::vaBaseLine;
  }
  // Sub and super carry through the inline ancestors; none of them
  // declares an alignment when no style above does.
  if (NoneAbove(cssprop::VerticalAlign)) return TVAlign::vaBaseLine;
  // An undeclared text run inside a sub element thus still reads vaSub. The nearest declaring
  // inline ancestor decides, any value but sub and super counts as baseline, and the first
  // ancestor that is not inline ends the search.
  for (TBaseElementStyle* s = ParentStyle(); s && s->Display == TDisplayStyle::dsInline; s = s->ParentStyle()) {
    if (s->Present.test(cssprop::VerticalAlign)) {
      const uint32_t code = FirstCode(s->FindValue(cssprop::VerticalAlign));
      return code == uint32_t(TVAlign::vaSub) || code == uint32_t(TVAlign::vaSuper) ? TVAlign(code)
                                                                                     : TVAlign::vaBaseLine;
    }
    if (s->NoneAbove(cssprop::VerticalAlign)) break;
  }
  return TVAlign::vaBaseLine;
}

// ---- Colours ----------------------------------------------------------------

bool TBaseElementStyle::GetColorValue(uint8_t Id, uint32_t& Colour, bool Walk, bool UseAnimation) {
  // Without Walk the property must be declared here; false comes back even for Color, before its
  // default below is reached.
  if (!Walk && !Present.test(Id)) return false;
  // A style above may run a transition of the colour without declaring it
  // (its declaration just went): then every level is asked.
  const bool untransitioned = !UseAnimation || TCSSTransition::LiveCount() == 0;
  for (TBaseElementStyle* s = this; s;) {
    // Asked before the declaration at each level, so a running transition hides the value it is
    // moving to.
    if (UseAnimation && s->GetAnimatedColor(Id, Colour)) return true;
    if (s->Present.test(Id)) {
      TCSSValue* decl = s->FindValue(Id);
      if (decl && decl->IsInherit) {
        // An explicit inherit turns the climb on for properties that are otherwise read from this
        // style only, and it stays on for the levels above.
        Walk = true;
        s = s->ParentStyle();
        continue;
      }
      if (decl && !decl->Tokens.empty()) {
        const TCSSToken& first = decl->Tokens[0];
        if (first.TokenType == ctFunction && CSSTextIsIgnoreCase(first.Text, "var")) {
          // The declaration stays as written; the resolution works on a copy.
          TCSSTokens tokens = decl->Tokens;
          TCSSTokenSequence cursor(tokens);
          ResolveVariable(cursor);
          uint32_t colour = 0;
          if (cursor.ReadColor(colour)) {
            Colour = colour;
            return true;
          }
          // A variable that gives no colour ends the search without trying ancestors: Color then
          // takes the element's default, other properties report false.
          break;
        }
        Colour = first.Code;
        return true;
      }
    }
    // NoneAbove knows about declarations only, so it may cut the climb short only while no
    // transition can supply a colour.
    if (!Walk || (untransitioned && s->NoneAbove(Id))) break;
    s = s->ParentStyle();
  }
  // Color always ends with a value when Walk is set, which is why GetColor can ignore the result.
  if (Id == cssprop::Color) {
    Colour = Element ? Element->GetDefaultTextColor() : 0xFF000000u;
    return true;
  }
  return false;
}

uint32_t TBaseElementStyle::GetColor() {
  uint32_t colour = 0;
  GetColorValue(cssprop::Color, colour, true, true);
  return colour;
}

uint32_t TBaseElementStyle::GetTextDecorationColor() {
  uint32_t colour = 0;
  // Not taken from ancestors: without a colour of its own the decoration follows the text colour,
  // including a running transition of it.
  return GetColorValue(cssprop::TextDecorationColor, colour, false, true) ? colour : GetColor();
}

uint32_t TBaseElementStyle::GetBackgroundColor() {
  uint32_t colour = 0;
  // With this bit clear the lookup is skipped, so 0 stands both for that case and for a search
  // that found nothing.
  if (!(SummaryFlags & 8)) return 0;
  return GetColorValue(cssprop::BackgroundColor, colour, false, true) ? colour : 0;
}

bool TBaseElementStyle::HasBackgroundColor() {
  // The bit has to be tested here as well: GetBackgroundColor returns 0 when it is clear, and 0
  // differs from the constant, so the comparison alone would report a background.
  return (SummaryFlags & 8) && GetBackgroundColor() != 0x1FFFFFFFu;
}

}  // namespace ht
