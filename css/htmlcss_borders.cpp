// Border, outline, column-rule and corner-radius readers of the computed
// style. Each side is resolved from its longhands, its side shorthand, the
// property-wide shorthands and "border", whichever comes first in priority
// order.
#include <algorithm>
#include <initializer_list>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_decoration_util.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;

// The property ids of one side, so that one routine can serve all four sides by index.
struct TSideIds {
  uint8_t Shorthand, Style, Width, Colour;
};
// The order top, right, bottom, left is shared with BoxIndex, CellBorder and the side numbers
// passed to GetBorderSideStyle. Reordering one of them without the others would mix up sides.
constexpr TSideIds kSides[4] = {
    {cssprop::BorderTop, cssprop::BorderTopStyle, cssprop::BorderTopWidth, cssprop::BorderTopColor},
    {cssprop::BorderRight, cssprop::BorderRightStyle, cssprop::BorderRightWidth, cssprop::BorderRightColor},
    {cssprop::BorderBottom, cssprop::BorderBottomStyle, cssprop::BorderBottomWidth, cssprop::BorderBottomColor},
    {cssprop::BorderLeft, cssprop::BorderLeftStyle, cssprop::BorderLeftWidth, cssprop::BorderLeftColor}};

// Which written value of a four-value box shorthand a side takes.
size_t BoxIndex(size_t Count, int Side) {
  // Missing values are taken from the opposite side, or from the first value. With "1px 2px 3px"
  // the left side takes index 1, 2px. The result is below Count as long as Count is at least 1,
  // which the caller ensures by testing for empty tokens.
  switch (Side) {
    case 1: return Count >= 2 ? 1 : 0;
    case 2: return Count >= 3 ? 2 : 0;
    case 3: return Count >= 4 ? 3 : (Count >= 2 ? 1 : 0);
    default: return 0;
  }
}

bool IsNoLine(TLineStyle S) { return S == TLineStyle::lsNone || S == TLineStyle::lsHidden; }

// Takes the widths stored in the node, not the declared ones. The mask keeps the index inside the
// array.
float CellBorder(const TBaseElementStyle& S, int Side) {
  if (!S.Element) return 0;
  const TStyledHTMLNode& e = *S.Element;
  const float w[4] = {e.BorderTop, e.BorderRight, e.BorderBottom, e.BorderLeft};
  return w[Side & 3];
}

// Reads a width keyword or length of a border-like shorthand into M; true
// when the token decided (Stop then says whether the scan ends).
bool ReadLineWidthToken(TCSSTokenSequence& Cursor, TMeasure& M, bool& Stop) {
  const TCSSToken& t = *Cursor.Current;
  Stop = false;
  if (t.TokenType == ctIdent) {
    if (CSSTextIsIgnoreCase(t.Text, "none")) {
      // Auto leaves the fallback to the caller: GetOutlineWidth turns it into 0, SideWidth into 3
      // pixels once the line style is known to be visible.
      M.SetAuto(true);
      M.Value = 0;
      Stop = true;
      return true;
    }
    const float px = CSSTextIsIgnoreCase(t.Text, "thin")     ? 1
                     : CSSTextIsIgnoreCase(t.Text, "medium") ? 3
                     : CSSTextIsIgnoreCase(t.Text, "thick")  ? 5
                                                             : -1;
    // A word that is no width, such as "solid" or "red", is left undecided so that the scan can
    // move on to the next token.
    if (px < 0) return false;
    M.SetPixels(px);
    M.SetAuto(false);
    return true;
  }
  if (t.TokenType == ctNumber || t.TokenType == ctDimension) {
    // Style and Base are kept across the read so that M still resolves against the element and
    // length the caller bound it to.
    TBaseElementStyle* owner = M.Style;
    const float* base = M.Base;
    M.SetFromTokens(Cursor);
    M.Style = owner;
    M.Base = base;
    return true;
  }
  return false;
}

// Scans a border-like shorthand for its width; M is left as it is when the
// value names none.
void ScanLineWidth(TCSSValue& Decl, TMeasure& M) {
  // The scan does not end at the first width, so a later one replaces an earlier one; only "none"
  // stops it. In "2px solid red" the first token sets M and the other two are passed over.
  for (TCSSTokenSequence c(Decl.Tokens); !c.AtEnd; c.Advance(1)) {
    bool stop = false;
    if (ReadLineWidthToken(c, M, stop) && stop) return;
  }
}

// Scans a border-like shorthand for its colour: true when one was found.
bool ScanLineColor(TCSSValue& Decl, uint32_t& Colour) {
  for (TCSSTokenSequence c(Decl.Tokens); !c.AtEnd; c.Advance(1)) {
    const TCSSToken& t = *c.Current;
    if (t.TokenType == ctHash || t.TokenType == ctFunction) {
      // A hash or function token settles the search at once, whatever ReadColor makes of it.
      c.ReadColor(Colour);
      return true;
    }
    // Line style words are left out first, so "solid" is never tried as a colour name.
    if (t.TokenType == ctIdent && !LineStyleOf(t.Text)) {
      // Read from 0, so that a word that names no colour ("thick") does not
      // end the scan with the colour it started from.
      uint32_t colour = 0;
      c.ReadColor(colour);
      // A word that reads as 0 counts as no colour, and Colour keeps the value the caller put in.
      if (colour != 0) {
        Colour = colour;
        return true;
      }
    }
  }
  return false;
}

// The colour Decl gives a line, starting from the element's default border
// colour: a colour property (Plain) by its first token, a shorthand by the
// colour among its values.
uint32_t DeclaredLineColour(TBaseElementStyle& S, TCSSValue* Decl, bool Plain) {
  // The default is set first, so a missing or empty declaration, or a shorthand without a colour,
  // still yields a usable colour. Without an element it is 0.
  uint32_t colour = S.Element ? S.Element->GetDefaultBorderColor() : 0;
  if (!Decl || Decl->Tokens.empty()) return colour;
  if (Plain) {
    TCSSTokenSequence c(Decl->Tokens);
    c.ReadColor(colour);
  } else {
    ScanLineColor(*Decl, colour);
  }
  return colour;
}

}  // namespace

// ---- Side styles ---------------------------------------------------------------

TLineStyle TBaseElementStyle::GetBorderSideStyle(uint8_t SideShorthand, uint8_t StyleLonghand, int SideIndex) {
  // With nothing declared, a table cell whose node already has a border width on this side counts
  // as solid. Other elements have no line.
  if (!Present.test(cssprop::Border) && !Present.test(cssprop::BorderStyle) && !Present.test(StyleLonghand) &&
      !Present.test(SideShorthand))
    return Display == TDisplayStyle::dsTableCell && CellBorder(*this, SideIndex) != 0 ? TLineStyle::lsSolid
                                                                                        : TLineStyle::lsNone;
  TCSSValue* decl = FirstDeclOf(*this, {StyleLonghand, cssprop::BorderStyle, cssprop::Border, SideShorthand});
  if (!decl || decl->Tokens.empty()) return TLineStyle::lsNone;
  // The id of the declaration that was picked decides how it is read: a longhand by its first
  // token, border-style by the value for this side, and the two shorthands by searching their
  // words.
  const uint8_t id = decl->Prop->Id;
  if (id == StyleLonghand) return LineStyleOf(decl->Tokens[0].Text).value_or(TLineStyle::lsNone);
  if (id == cssprop::BorderStyle) {
    // For "solid dashed" the left side, index 3, finds two values and takes index 1, dashed. The
    // empty case was ruled out above, so the index is in range.
    const TCSSToken& t = decl->Tokens[BoxIndex(decl->Tokens.size(), SideIndex)];
    return t.TokenType == ctIdent ? LineStyleOf(t.Text).value_or(TLineStyle::lsNone) : TLineStyle::lsNone;
  }
  // Shorthand values may come in any order, so the first word that names a line style wins.
  for (const TCSSToken& t : decl->Tokens)
    if (t.TokenType == ctIdent)
      if (auto s = LineStyleOf(t.Text)) return *s;
  return TLineStyle::lsNone;
}

TLineStyle TBaseElementStyle::GetBorderTopStyle() {
  return GetBorderSideStyle(cssprop::BorderTop, cssprop::BorderTopStyle, 0);
}
TLineStyle TBaseElementStyle::GetBorderRightStyle() {
  return GetBorderSideStyle(cssprop::BorderRight, cssprop::BorderRightStyle, 1);
}
TLineStyle TBaseElementStyle::GetBorderBottomStyle() {
  return GetBorderSideStyle(cssprop::BorderBottom, cssprop::BorderBottomStyle, 2);
}
TLineStyle TBaseElementStyle::GetBorderLeftStyle() {
  return GetBorderSideStyle(cssprop::BorderLeft, cssprop::BorderLeftStyle, 3);
}

// ---- Side widths ---------------------------------------------------------------

void TBaseElementStyle::GetBorderSideWidthMeasure(uint8_t SideShorthand, uint8_t WidthLonghand, TMeasure& M) {
  // M comes back auto when no width is found, and the callers rely on that to apply the 3 pixel
  // default. They need no Init of their own.
  M.Init(this);
  if (!Present.test(cssprop::Border) && !Present.test(cssprop::BorderWidth) && !Present.test(WidthLonghand) &&
      !Present.test(SideShorthand))
    return;
  // A running animation wins over the declared value, with border-width asked before the width of
  // the single side.
  if (GetAnimatedMeasure(cssprop::BorderWidth, M) || GetAnimatedMeasure(WidthLonghand, M)) return;
  TCSSValue* decl = FirstDeclOf(*this, {cssprop::BorderWidth, WidthLonghand, cssprop::Border, SideShorthand});
  if (!decl) return;
  const uint8_t id = decl->Prop->Id;
  if (id == cssprop::BorderWidth || id == WidthLonghand) {
    // A width property was already parsed into Measure, whereas a shorthand has to be searched
    // token by token.
    M.Assign(decl->Measure);
    return;
  }
  ScanLineWidth(*decl, M);
}

namespace {
// The style has the last word over the width. "border-width: 5px" without a line style gives 0,
// while "border-top: solid" without a width gives 3 pixels.
void SideWidthMeasure(TBaseElementStyle& S, int Side, TMeasure& M) {
  const TSideIds& ids = kSides[Side];
  S.GetBorderSideWidthMeasure(ids.Shorthand, ids.Width, M);
  if (IsNoLine(S.GetBorderSideStyle(ids.Shorthand, ids.Style, Side)))
    M.SetPixels(0), M.SetAuto(false);
  else if (M.IsAuto())
    M.SetPixels(3), M.SetAuto(false);
}

// The number form of SideWidthMeasure, with cheap tests first. A cell that is solid only through
// its node's stored width has no declared style source, so it leaves at the second test with 0.
float SideWidth(TBaseElementStyle& S, int Side) {
  const TSideIds& ids = kSides[Side];
  if (!(S.SummaryFlags & 1)) return 0;
  if (!S.Present.test(cssprop::Border) && !S.Present.test(cssprop::BorderStyle) && !S.Present.test(ids.Style) &&
      !S.Present.test(ids.Shorthand))
    return 0;
  if (IsNoLine(S.GetBorderSideStyle(ids.Shorthand, ids.Style, Side))) return 0;
  TMeasure m;
  S.GetBorderSideWidthMeasure(ids.Shorthand, ids.Width, m);
  return m.IsAuto() ? 3 : m.ToPixels();
}
}  // namespace

void TBaseElementStyle::GetBorderTopWidthMeasure(TMeasure& M) { SideWidthMeasure(*this, 0, M); }
void TBaseElementStyle::GetBorderRightWidthMeasure(TMeasure& M) { SideWidthMeasure(*this, 1, M); }
void TBaseElementStyle::GetBorderBottomWidthMeasure(TMeasure& M) { SideWidthMeasure(*this, 2, M); }
void TBaseElementStyle::GetBorderLeftWidthMeasure(TMeasure& M) { SideWidthMeasure(*this, 3, M); }
float TBaseElementStyle::GetBorderTopWidth() { return SideWidth(*this, 0); }
float TBaseElementStyle::GetBorderRightWidth() { return SideWidth(*this, 1); }
float TBaseElementStyle::GetBorderBottomWidth() { return SideWidth(*this, 2); }
float TBaseElementStyle::GetBorderLeftWidth() { return SideWidth(*this, 3); }

// ---- Colours ---------------------------------------------------------------------

uint32_t TBaseElementStyle::GetBorderSideColor(uint8_t SideShorthand, uint8_t ColourLonghand, uint8_t StyleLonghand) {
  const bool cell = Display == TDisplayStyle::dsTableCell;
  // A table cell goes on even with nothing declared for it, so that it can receive the element's
  // default border colour. Other elements get 0 here.
  if (!Present.test(cssprop::BorderColor) && !Present.test(ColourLonghand) && !Present.test(SideShorthand) &&
      !Present.test(StyleLonghand) && !cell)
    return 0;
  uint32_t colour = 0;
  if (GetAnimatedColor(cssprop::BorderColor, colour) || GetAnimatedColor(ColourLonghand, colour)) return colour;
  TCSSValue* decl = FirstDeclOf(*this, {cssprop::BorderColor, ColourLonghand, cssprop::Border, SideShorthand});
  // Tells DeclaredLineColour whether the value is a colour property, read from its first token, or
  // a shorthand, whose colour may stand anywhere.
  const bool plain = decl && (decl->Prop->Id == cssprop::BorderColor || decl->Prop->Id == ColourLonghand);
  return DeclaredLineColour(*this, decl, plain);
}

bool TBaseElementStyle::HasBorder() {
  if (!(SummaryFlags & 1)) return false;
  // A top-left radius answers true even when no side has a line.
  if (Present.test(cssprop::BorderTopLeftRadius)) return true;
  for (int i = 0; i < 4; ++i)
    if (GetBorderSideStyle(kSides[i].Shorthand, kSides[i].Style, i) != TLineStyle::lsNone) return true;
  return false;
}

// An element without the border bit counts as uniform. Styles are compared first, then widths, and
// colours only if some colour property is present, so the costlier reads are often skipped.
bool TBaseElementStyle::HasUniformBorder() {
  if (!(SummaryFlags & 1)) return true;
  const TLineStyle s = GetBorderTopStyle();
  if (GetBorderRightStyle() != s || GetBorderBottomStyle() != s || GetBorderLeftStyle() != s) return false;
  const float w = GetBorderTopWidth();
  if (GetBorderRightWidth() != w || GetBorderBottomWidth() != w || GetBorderLeftWidth() != w) return false;
  if (!Present.test(cssprop::BorderColor) && !Present.test(cssprop::BorderTopColor) &&
      !Present.test(cssprop::BorderRightColor) && !Present.test(cssprop::BorderBottomColor) &&
      !Present.test(cssprop::BorderLeftColor))
    return true;
  uint32_t c[4];
  for (int i = 0; i < 4; ++i) c[i] = GetBorderSideColor(kSides[i].Shorthand, kSides[i].Colour, kSides[i].Style);
  // Three comparisons are enough: the two pairs are equal inside and their first members are
  // equal, so all four are.
  return c[0] == c[1] && c[2] == c[3] && c[0] == c[2];
}

// ---- Outline and column rule -------------------------------------------------

uint32_t TBaseElementStyle::GetOutlineColor() {
  // An animated colour is asked for before the presence test, so it applies even when no outline
  // property was declared.
  uint32_t colour = 0;
  if (GetAnimatedColor(cssprop::OutlineColor, colour)) return colour;
  // An outline without a colour takes the current colour.
  if (!Present.test(cssprop::OutlineColor) && !Present.test(cssprop::Outline)) return GetColor();
  TCSSValue* decl = FirstDeclOf(*this, {cssprop::OutlineColor, cssprop::Outline});
  return DeclaredLineColour(*this, decl, decl && decl->Prop->Id == cssprop::OutlineColor);
}

float TBaseElementStyle::GetOutlineWidth() {
  if (!Present.test(cssprop::Outline) && !Present.test(cssprop::OutlineWidth)) return 0;
  TMeasure m;
  m.Init(this);
  if (GetAnimatedMeasure(cssprop::OutlineWidth, m)) return m.ToPixels();
  TCSSValue* decl = FirstDeclOf(*this, {cssprop::OutlineWidth, cssprop::Outline});
  if (!decl || decl->Tokens.empty()) return 0;
  // The line width words (thin 1, medium 3, thick 5 px) as for borders, in
  // the longhand as in the shorthand.
  const TCSSToken& first = decl->Tokens[0];
  // A length in the longhand was already parsed into Measure. A word such as "thin" goes through
  // the same scan as the shorthand, which gives it 1 pixel.
  if (decl->Prop->Id == cssprop::OutlineWidth && first.TokenType != ctIdent) {
    m.Assign(decl->Measure);
  } else {
    ScanLineWidth(*decl, m);
  }
  // An outline that names no width has none, unlike a border, which falls back to 3 pixels.
  // "outline: solid red" therefore gives 0.
  return m.IsAuto() ? 0 : m.ToPixels();
}

void TBaseElementStyle::GetColumnRule(TColumnRule& R) {
  // R is fully reset before the lookup, so a caller may reuse one. Without a column-rule it gets
  // an unset width, colour 0 and no line.
  R.Width.Init(this);
  R.Width.Base = Element ? &Element->ContentWidth : nullptr;
  R.Colour = 0;
  R.Style = TLineStyle::lsNone;
  TCSSValue* decl = Present.test(cssprop::ColumnRule) ? FindValue(cssprop::ColumnRule) : nullptr;
  if (!decl) return;
  for (TCSSTokenSequence c(decl->Tokens); !c.AtEnd; c.Advance(1)) {
    const TCSSToken& t = *c.Current;
    if (t.TokenType == ctComma) break;
    const bool lengthWord = t.TokenType == ctIdent &&
                            (CSSTextIsIgnoreCase(t.Text, "thin") || CSSTextIsIgnoreCase(t.Text, "thick"));
    // Style and width words must be tested before the colour branch, because that one accepts any
    // remaining word.
    if (t.TokenType == ctIdent && LineStyleOf(t.Text)) {
      R.Style = *LineStyleOf(t.Text);
    } else if (lengthWord || IsCSSLengthToken(t)) {
      // Base is saved across the read so that the width stays tied to the content width chosen
      // above. Style needs no saving, since it is set to this style anyway.
      const float* base = R.Width.Base;
      R.Width.SetFromTokens(c);
      R.Width.Style = this;
      R.Width.Base = base;
    } else if (t.TokenType == ctIdent || t.TokenType == ctHash || t.TokenType == ctFunction) {
      c.ReadColor(R.Colour);
    }
  }
}

// ---- Corner radii ------------------------------------------------------------------

// Corner: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
void TBaseElementStyle::GetCornerRadii(int Corner, uint8_t Longhand, TMeasure& H, TMeasure& V, const float* BaseH,
                                       const float* BaseV) {
  // Both radii start as a definite 0 rather than auto, so the early returns below mean a square
  // corner.
  for (TMeasure* m : {&H, &V}) {
    m->Init(this);
    m->SetPixels(0);
    m->SetAuto(false);
  }
  // Each radius has its own reference length, because a percentage may count against the width for
  // H and the height for V.
  H.Base = BaseH;
  V.Base = BaseV;
  if (!Present.test(Longhand) && !Present.test(cssprop::BorderRadius)) return;
  if (GetAnimatedMeasure(cssprop::BorderRadius, H) || GetAnimatedMeasure(Longhand, H)) {
    // An animation supplies one value for both directions. V gets its own base back after the
    // copy, or a percentage could resolve against the horizontal length.
    V.Assign(H);
    V.Base = BaseV;
    return;
  }
  TCSSValue* decl = FirstDeclOf(*this, {Longhand, cssprop::BorderRadius});
  if (!decl || decl->Tokens.empty()) return;
  TCSSTokens& tokens = decl->Tokens;
  // The values before a slash, by token index.
  std::vector<size_t> before;
  size_t i = 0;
  // A slash can arrive as its own token type or as a delimiter with that text, so both are tested
  // here and again below.
  for (; i < tokens.size() && tokens[i].TokenType != ctSlash &&
         !(tokens[i].TokenType == ctDelimiter && tokens[i].Text == u"/");
       ++i)
    before.push_back(i);
  // A value that begins with the slash has no horizontal part, and both radii stay 0.
  if (before.empty()) return;
  size_t pick = 0;
  if (decl->Prop->Id == cssprop::BorderRadius) {
    const size_t n = before.size();
    // Corners share values as box sides do. With "10px 20px" the top-left and bottom-right take
    // 10px and the other two take 20px. A longhand skips this and uses its first value.
    switch (Corner) {
      case 1: pick = n >= 2 ? 1 : 0; break;
      case 2: pick = n >= 3 ? 2 : 0; break;
      case 3: pick = n >= 4 ? 3 : (n >= 2 ? 1 : 0); break;
      default: break;
    }
  }
  const size_t at = before[pick];
  TCSSTokenSequence c(tokens);
  c.Advance(int32_t(at));
  H.SetFromTokens(c);
  H.Style = this;
  H.Base = BaseH;
  // The vertical radius is the value after a slash that directly follows.
  const bool slash = at + 2 < tokens.size() && (tokens[at + 1].TokenType == ctSlash ||
                                                (tokens[at + 1].TokenType == ctDelimiter && tokens[at + 1].Text == u"/"));
  if (slash) {
    // From the horizontal value, one step reaches the slash and a second the vertical value. "10px
    // / 20px" gives H 10px and V 20px.
    c.Advance(2);
    V.SetFromTokens(c);
    V.Style = this;
  } else {
    V.Assign(H);
  }
  // Set last because both branches may have changed it.
  V.Base = BaseV;
}

namespace {
// Points at the node's field instead of copying it, so a percentage radius follows later size
// changes. Without an element there is no reference length.
const float* OwnBase(TBaseElementStyle& S, bool Height) {
  return S.Element ? (Height ? &S.Element->ContentHeight : &S.Element->ContentWidth) : nullptr;
}
}  // namespace

void TBaseElementStyle::GetBorderTopLeftRadius(TMeasure& H, TMeasure& V) {
  GetCornerRadii(0, cssprop::BorderTopLeftRadius, H, V, OwnBase(*this, false), OwnBase(*this, true));
}
void TBaseElementStyle::GetBorderTopRightRadius(TMeasure& H, TMeasure& V) {
  GetCornerRadii(1, cssprop::BorderTopRightRadius, H, V, OwnBase(*this, false), OwnBase(*this, true));
}
void TBaseElementStyle::GetBorderBottomRightRadius(TMeasure& H, TMeasure& V) {
  GetCornerRadii(2, cssprop::BorderBottomRightRadius, H, V, OwnBase(*this, false), OwnBase(*this, true));
}
void TBaseElementStyle::GetBorderBottomLeftRadius(TMeasure& H, TMeasure& V) {
  GetCornerRadii(3, cssprop::BorderBottomLeftRadius, H, V, OwnBase(*this, false), OwnBase(*this, true));
}

// The top-left corner measured with one base for both directions, the larger content side. On a
// box of 200 by 100, 50% gives 100 for H and V alike, where GetBorderTopLeftRadius gives 100 and
// 50.
void TBaseElementStyle::GetCornerRadius(TMeasure& H, TMeasure& V) {
  const float* base = nullptr;
  if (Element) base = Element->ContentWidth >= Element->ContentHeight ? &Element->ContentWidth : &Element->ContentHeight;
  GetCornerRadii(0, cssprop::BorderTopLeftRadius, H, V, base, base);
}

namespace {
// Lets the readers below skip four corner lookups for the common element without a radius.
bool HasRadius(const TBaseElementStyle& S) {
  for (uint8_t id : {cssprop::BorderRadius, cssprop::BorderTopLeftRadius, cssprop::BorderTopRightRadius,
                     cssprop::BorderBottomRightRadius, cssprop::BorderBottomLeftRadius})
    if (S.Present.test(id)) return true;
  return false;
}

// Calls Visit clockwise from the top-left. The same two measures are reused, which works because
// GetCornerRadii resets them; a visitor must not keep references to them.
template <class F>
void EachCorner(TBaseElementStyle& S, F&& Visit) {
  TMeasure h, v;
  S.GetBorderTopLeftRadius(h, v);
  Visit(h, v);
  S.GetBorderTopRightRadius(h, v);
  Visit(h, v);
  S.GetBorderBottomRightRadius(h, v);
  Visit(h, v);
  S.GetBorderBottomLeftRadius(h, v);
  Visit(h, v);
}
}  // namespace

// The two maxima are independent and may come from different corners. Corners of 10px / 4px and
// 2px / 8px give H 10 and V 8.
void TBaseElementStyle::GetMaxBorderRadii(float& H, float& V) {
  H = V = 0;
  if (!HasRadius(*this)) return;
  EachCorner(*this, [&](TMeasure& h, TMeasure& v) {
    H = std::max(H, h.ToPixels());
    V = std::max(V, v.ToPixels());
  });
}

int32_t TBaseElementStyle::GetMaxBorderRadius() {
  float h = 0, v = 0;
  GetMaxBorderRadii(h, v);
  // The clamp keeps the value inside int32_t before the cast. Halves round away from zero, so 2.5
  // gives 3.
  return int32_t(RoundHalfAwayFromZero(std::clamp(double(std::max(h, v)), -1e9, 1e9)));
}

// Without a radius the corners are square, so only 0 and 0 match. Otherwise H and V must fit every
// corner after rounding to whole pixels.
bool TBaseElementStyle::IsBorderRadiusEqual(int32_t H, int32_t V) {
  if (!HasRadius(*this)) return H == 0 && V == 0;
  bool equal = true;
  EachCorner(*this, [&](TMeasure& h, TMeasure& v) {
    equal = equal && h.ToPixelsRounded() == H && v.ToPixelsRounded() == V;
  });
  return equal;
}

}  // namespace ht
