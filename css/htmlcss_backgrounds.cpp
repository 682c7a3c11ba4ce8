// The parsed background of a computed style: image reference, linear and
// radial gradients with their colour stops, position, size, origin and
// attachment, read from the background shorthand and background-image.
#include <algorithm>
#include <optional>

#include "base/htutils_colors.h"
#include "base/htutils_text.h"
#include "base/htutils_url.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;
using enum TMeasureFlag;

// The type is checked before the text, so a string or function token spelled like Word does not
// match.
bool IsIdent(const TCSSToken& T, std::string_view Word) {
  return T.TokenType == ctIdent && CSSTextIsIgnoreCase(T.Text, Word);
}

// From a function token to its closing parenthesis (or the end).
void SkipFunction(TCSSTokenSequence& Cursor) {
  int depth = 0;
  while (Cursor.Advance(1)) {
    const TCSSTokenType type = Cursor.Current->TokenType;
    if (type == ctOpenPar || type == ctFunction) {
      if (type == ctOpenPar || depth > 0) ++depth;
    } else if (type == ctClosePar && --depth <= 0) {
      // Stops on the closing parenthesis itself, because the loop in SetFromTokens steps past it
      // with its own Advance.
      return;
    }
  }
}

// Replaces the whole flag set, so an auto flag left by Init is gone afterwards. Style and Base are
// not touched, which means M must already be bound to its owner.
void SetPercent(TMeasure& M, float Percent) {
  M.Value = Percent;
  M.Unit = TMeasureUnit::muPercent;
  M.Flags = {mfNotAuto};
  if (Percent == 0) M.Flags.Include(mfZero);
}

// Style and Base are saved and put back around the read, so M stays bound to its element and
// reference length whatever SetFromTokens does to the two pointers.
void ReadMeasureKeepOwner(TMeasure& M, const TCSSTokenSequence& Cursor) {
  TBaseElementStyle* owner = M.Style;
  const float* base = M.Base;
  M.SetFromTokens(Cursor);
  M.Style = owner;
  M.Base = base;
}

// A colour stop list up to the closing parenthesis; false when a stop
// colour could not be read (which ends the whole value).
bool ReadStops(TGradient& G, TCSSTokenSequence& Cursor, TBaseElementStyle* Owner) {
  bool ok = true;
  // Commas match neither branch and are simply stepped over. A percentage or length belongs to the
  // stop before it, so one that comes before the first colour is dropped.
  for (; !Cursor.AtEnd; Cursor.Advance(1)) {
    const TCSSToken& t = *Cursor.Current;
    if (t.TokenType == ctClosePar) break;
    if (t.TokenType == ctIdent || t.TokenType == ctHash || t.TokenType == ctFunction) {
      uint32_t colour = 0;
      if (!Cursor.ReadColor(colour)) {
        // Breaking here still runs the spreading below, so the stops read before the bad colour
        // keep usable positions.
        ok = false;
        break;
      }
      TGradientStop& stop = G.Stops.emplace_back();
      stop.Position.Init(Owner);
      stop.Colour = colour;
    } else if ((t.TokenType == ctPercentage || t.TokenType == ctDimension) && !G.Stops.empty()) {
      ReadMeasureKeepOwner(G.Stops.back().Position, Cursor);
    }
  }
  // Stops without a position are spread evenly; a single one sits at the
  // start rather than dividing by zero.
  const size_t n = G.Stops.size();
  // A stop's place comes from its index among all stops, placed ones included. Three stops give a
  // step of 100 / 2 = 50, so "red, blue 20%, green" ends up at 0, 20 and 100.
  for (size_t i = 0; i < n; ++i)
    if (G.Stops[i].Position.IsAuto()) SetPercent(G.Stops[i].Position, n > 1 ? 100.0f / float(n - 1) * float(i) : 0);
  return ok;
}

// The word is looked up with the "gs" prefix, so "left" finds gsLeft. An empty result tells
// ParseLinear that the token is not a side and may be an angle or the first stop.
std::optional<TGradientDirection> DirectionOf(const TCSSToken& T) {
  TGradientDirection d{};
  if (T.TokenType == ctIdent && TryStrToEnumPrefixed("gs", T.Text, d)) return d;
  return std::nullopt;
}

// Values other than the four sides come back unchanged. ParseLinear flips each side word before
// Combine, so a corner is built from sides that are already flipped.
TGradientDirection Opposite(TGradientDirection D) {
  using enum TGradientDirection;
  switch (D) {
    case gsTop: return gsBottom;
    case gsBottom: return gsTop;
    case gsLeft: return gsRight;
    case gsRight: return gsLeft;
    default: return D;
  }
}

// The order of the two sides does not matter: left with top and top with left both give gsTopLeft.
// A pair that forms no corner, such as top with bottom, falls back to A.
TGradientDirection Combine(TGradientDirection A, TGradientDirection B) {
  using enum TGradientDirection;
  const bool top = A == gsTop || B == gsTop, bottom = A == gsBottom || B == gsBottom;
  const bool left = A == gsLeft || B == gsLeft, right = A == gsRight || B == gsRight;
  if (top && left) return gsTopLeft;
  if (top && right) return gsTopRight;
  if (bottom && left) return gsBottomLeft;
  if (bottom && right) return gsBottomRight;
  return A;
}

}  // namespace

// Degrees run clockwise from 0 at the top, with the left half negative, so left is -90 rather than
// 270. Corners are fixed at odd multiples of 45 whatever the shape of the box. The last return
// covers a value outside the enum.
float GradientDirectionAngle(TGradientDirection Direction) {
  switch (Direction) {
    case TGradientDirection::gsTop: return 0;
    case TGradientDirection::gsLeft: return -90;
    case TGradientDirection::gsRight: return 90;
    case TGradientDirection::gsBottom: return 180;
    case TGradientDirection::gsTopLeft: return -45;
    case TGradientDirection::gsTopRight: return 45;
    case TGradientDirection::gsBottomLeft: return -135;
    case TGradientDirection::gsBottomRight: return 135;
  }
  return 180;
}

namespace {
// Expects the cursor on the function token. The defaults are set before anything is read, so a
// value that breaks off early returns true and leaves a top-to-bottom gradient without stops.
// False comes only from ReadStops, for an unreadable colour.
bool ParseLinear(TGradient& G, TCSSTokenSequence& Cursor, TBaseElementStyle* Owner) {
  G.GradientKind = 0;
  G.Angle = 180;
  G.Direction = TGradientDirection::gsBottom;
  G.Stops.clear();
  // Two steps pass the function name and its opening parenthesis, which is a token of its own.
  if (!Cursor.Advance(2)) return true;
  const bool to = IsIdent(*Cursor.Current, "to");
  if (to && !Cursor.Advance(1)) return true;
  if (auto d = DirectionOf(*Cursor.Current)) {
    // The form without "to" names the side the gradient starts from.
    G.Direction = to ? *d : Opposite(*d);
    G.Angle = GradientDirectionAngle(G.Direction);
    if (!Cursor.Advance(1)) return true;
    if (auto d2 = DirectionOf(*Cursor.Current)) {
      // "to left top" combines gsLeft and gsTop into gsTopLeft, -45 degrees. Without "to" both
      // words are flipped first, so "left top" becomes gsBottomRight, 135 degrees.
      G.Direction = Combine(G.Direction, to ? *d2 : Opposite(*d2));
      G.Angle = GradientDirectionAngle(G.Direction);
      if (!Cursor.Advance(1)) return true;
    }
  } else if (Cursor.Current->TokenType == ctDimension && Cursor.Current->Unit == TMeasureUnit::muDeg) {
    // An explicit angle changes Angle alone and Direction stays gsBottom, so Angle is the field to
    // trust for the slope.
    G.Angle = Cursor.Current->Number;
    if (!Cursor.Advance(1)) return true;
  }
  return ReadStops(G, Cursor, Owner);
}

// Shape and size are optional: a list that starts with a colour starts
// with its first stop.
bool StartsColourStop(const TCSSToken& T) {
  switch (T.TokenType) {
    case ctHash: return true;
    case ctFunction: return StrStartsWith(T.Text, u"rgb");
    case ctIdent: {
      bool system = false;
      // "at" is ruled out before the colour lookup because it introduces the centre. Shape and
      // size words are told from stops by having no colour value.
      return !IsIdent(T, "at") && StrToHTMLColorEx(WideToUtf8(T.Text), system) != HtColorInvalid;
    }
    default: return false;
  }
}

bool ParseRadial(TGradient& G, TCSSTokenSequence& Cursor, TBaseElementStyle* Owner) {
  G.GradientKind = 1;
  G.Stops.clear();
  if (!Cursor.Advance(2)) return true;
  G.CenterX.Init(Owner);
  G.CenterY.Init(Owner);
  // The centre is the middle of the box unless "at" gives another one. Both values are set before
  // the scan, so either can be left unwritten.
  SetPercent(G.CenterX, 50);
  SetPercent(G.CenterY, 50);
  while (!Cursor.AtEnd && Cursor.Current->TokenType != ctComma && Cursor.Current->TokenType != ctClosePar &&
         !StartsColourStop(*Cursor.Current)) {
    if (IsIdent(*Cursor.Current, "at") && Cursor.Advance(1)) {
      ReadMeasureKeepOwner(G.CenterX, Cursor);
      if (!Cursor.Advance(1)) break;
      // With a single coordinate, as in "at 20%, red", the comma ends the scan here. CenterX is
      // then 20% and CenterY keeps its 50%.
      if (Cursor.Current->TokenType == ctComma) break;
      ReadMeasureKeepOwner(G.CenterY, Cursor);
    }
    Cursor.Advance(1);
  }
  return ReadStops(G, Cursor, Owner);
}
}  // namespace

// These entry points work without a style, so the measures get a null owner. They also drop the
// result, so the caller is not told about an unreadable stop colour.
void ParseLinearGradient(TGradient& Gradient, TCSSTokenSequence& Cursor) { ParseLinear(Gradient, Cursor, nullptr); }
void ParseRadialGradient(TGradient& Gradient, TCSSTokenSequence& Cursor) { ParseRadial(Gradient, Cursor, nullptr); }

void TElementBackground::SetFromTokens(TCSSTokenSequence& Cursor) {
  // A first token that starts with a hyphen leaves the background exactly as it was, since the
  // stops are cleared only after this test.
  if (!Cursor.Current || StrStartsWith(Cursor.Current->Text, u"-")) return;
  Gradient.Stops.clear();
  // The owner is the style that GetBackground stored in PositionX, and the gradient measures are
  // bound to the same one.
  TBaseElementStyle* owner = PositionX.Style;
  int32_t h = -1, v = -1;  // token indexes of the position values
  for (; !Cursor.AtEnd; Cursor.Advance(1)) {
    const TCSSToken& t = *Cursor.Current;
    switch (t.TokenType) {
      case ctIdent: {
        TBackgroundRepeat repeat{};
        TBackgroundOrigin origin{};
        TBackgroundAttachment attachment{};
        if (CSSTextIsIgnoreCase(t.Text, "none")) {
          ImageURL.clear();
          return;
        }
        if (CSSTextIsIgnoreCase(t.Text, "cover")) {
          SizeKind = TBackgroundSize::bsCover;
        } else if (CSSTextIsIgnoreCase(t.Text, "contain")) {
          SizeKind = TBackgroundSize::bsContain;
        } else if (TryStrToEnumPrefixed("br", t.Text, repeat)) {
          // The painter reads the repeat from the style.
        } else if (TryStrToEnumPrefixed("bo", t.Text, origin)) {
          Origin = origin;
        } else if (TryStrToEnumPrefixed("ba", t.Text, attachment)) {
          Attachment = attachment;
        } else if (CSSTextIsIgnoreCase(t.Text, "left") || CSSTextIsIgnoreCase(t.Text, "right")) {
          h = Cursor.Index;
        } else if (CSSTextIsIgnoreCase(t.Text, "top") || CSSTextIsIgnoreCase(t.Text, "bottom") ||
                   CSSTextIsIgnoreCase(t.Text, "middle")) {
          v = Cursor.Index;
        } else if (CSSTextIsIgnoreCase(t.Text, "center")) {
          (h < 0 ? h : v) = Cursor.Index;
        }
        break;
      }
      // The first length is horizontal and the next one vertical, so "10px 20px" fills h and then
      // v. A side word may have taken h already, in which case the length goes to v.
      case ctNumber: case ctPercentage: case ctDimension:
        (h < 0 ? h : v) = Cursor.Index;
        break;
      case ctURI:
        // A data: address carries its content inline and is kept as written, while other addresses
        // go through HtDecodeUrlAddress.
        ImageURL = StrStartsWith(t.Text, u"data:") ? t.Text : HtDecodeUrlAddress(WideToUtf8(t.Text));
        break;
      case ctFunction:
        if (CSSTextIsIgnoreCase(t.Text, "linear-gradient")) {
          // Moving on by Count puts the cursor at the end, so an unreadable stop colour ends the
          // whole value. Positions noted before it are still applied below.
          if (!ParseLinear(Gradient, Cursor, owner)) Cursor.Advance(Cursor.Count);
        } else if (CSSTextIsIgnoreCase(t.Text, "radial-gradient")) {
          if (!ParseRadial(Gradient, Cursor, owner)) Cursor.Advance(Cursor.Count);
        } else if (StrStartsWith(t.Text, u"rgb")) {
          uint32_t colour = 0;
          // The colour is dropped here. Reading it moves the cursor over the arguments, which
          // would otherwise be taken for positions.
          Cursor.ReadColor(colour);
        } else {
          SkipFunction(Cursor);
        }
        break;
      default: break;
    }
    if (Cursor.AtEnd) break;
  }
  // Runs after the scan because the role of a token can depend on those that follow it. An index
  // of -1 leaves the measure as it was.
  auto place = [&](int32_t Index, TMeasure& M) {
    if (Index < 0) return;
    TCSSTokens& tokens = *Cursor.Tokens;
    const TCSSToken& t = tokens[size_t(Index)];
    if (t.TokenType == ctNumber) {
      // A bare number becomes whole pixels, with ties going to the even value, so 2.5 gives 2. The
      // clamp keeps the value inside int32_t before the cast.
      M.SetIntPixels(int32_t(RoundEven(std::clamp(double(t.Number), -1e9, 1e9))));
      M.SetAuto(false);
      return;
    }
    if (IsIdent(t, "middle")) {
      // "middle" is read as "center" through a one-token copy, so the stored tokens of the
      // declaration stay unchanged.
      TCSSTokens centre(1, t);
      static constexpr WStringView kCenter = u"center";  // a literal: a view suffices
      centre[0].Text.SetView(kCenter.data(), kCenter.size());
      ReadMeasureKeepOwner(M, TCSSTokenSequence(centre));
      return;
    }
    TCSSTokenSequence at(tokens);
    at.Advance(Index);
    ReadMeasureKeepOwner(M, at);
  };
  place(h, PositionX);
  place(v, PositionY);
}

void TElementBackground::Clear() {
  ImageURL.clear();
  LoadedURL.clear();
  Gradient.Stops.clear();
}

// LoadedURL is left out, so the target keeps its own record of it.
void TElementBackground::Assign(const TElementBackground& Other) {
  ImageURL = Other.ImageURL;
  Gradient.GradientKind = Other.Gradient.GradientKind;
  Gradient.CenterX.Assign(Other.Gradient.CenterX);
  Gradient.CenterY.Assign(Other.Gradient.CenterY);
  Gradient.Direction = Other.Gradient.Direction;
  Gradient.Angle = Other.Gradient.Angle;
  Gradient.Stops = Other.Gradient.Stops;
  Origin = Other.Origin;
  Attachment = Other.Attachment;
  SizeWidth.Assign(Other.SizeWidth);
  SizeHeight.Assign(Other.SizeHeight);
  PositionX.Assign(Other.PositionX);
  PositionY.Assign(Other.PositionY);
  Repeat = Other.Repeat;
  SizeKind = Other.SizeKind;
  BaseURL = Other.BaseURL;
}

// Created on first use and kept, so later calls return the same object. The measures must be bound
// here because SetFromTokens takes its owner from PositionX.
TElementBackground& TBaseElementStyle::GetBackground() {
  if (Background) return *Background;
  Background = std::make_unique<TElementBackground>();
  TElementBackground& bg = *Background;
  for (TMeasure* m : {&bg.SizeWidth, &bg.SizeHeight, &bg.PositionX, &bg.PositionY}) m->Init(this);
  bg.Gradient.CenterX.Init(this);
  bg.Gradient.CenterY.Init(this);
  if (Element) {
    // Base points at the live content size of the node, so percentages follow later layout. It is
    // set only if Element is known when the background is created.
    bg.SizeWidth.Base = bg.PositionX.Base = &Element->ContentWidth;
    bg.SizeHeight.Base = bg.PositionY.Base = &Element->ContentHeight;
  }
  return bg;
}

}  // namespace ht
