// SVG attribute values: lengths, number lists, transform lists, colours and
// paints, and the paint state of an element from its presentation
// attributes and its CSS declarations.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "base/htutils_ascii.h"
#include "base/htutils_base.h"
#include "base/htutils_colors.h"
#include "base/htutils_text.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_values.h"
#include "svg/htsvg.h"

namespace ht {

namespace {

// Turns SVG attribute text into numbers, matrices, colours and paints, and gathers them into one
// TSVGState per element. ReadNumber and SkipSeparators move a position through the text, and the
// length, list, transform and colour parsers are built on ReadNumber. SVGResolveState copies the
// parent's state, so a parent has to be resolved before its children; it then resets what does not
// inherit, takes over the computed style and passes attributes and then CSS declarations to
// ApplyProperty. SVGElementTransform stands apart and yields the element's own matrix.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Reads a number at Pos (sign, digits, fraction, exponent); false without one.
bool ReadNumber(WStringView T, size_t& Pos, double& Out) {
  // Works on a copy of Pos, so a failed read leaves both Pos and Out as they were.
  size_t i = Pos;
  std::string s;
  if (i < T.size() && (T[i] == u'+' || T[i] == u'-')) s += char(T[i++]);
  bool digits = false;
  while (i < T.size() && IsAsciiDigit(T[i])) s += char(T[i++]), digits = true;
  if (i < T.size() && T[i] == u'.') {
    s += '.';
    ++i;
    while (i < T.size() && IsAsciiDigit(T[i])) s += char(T[i++]), digits = true;
  }
  // A sign or a point alone is no number, while ".5" and "5." are.
  if (!digits) return false;
  if (i < T.size() && (T[i] == u'e' || T[i] == u'E')) {
    // The exponent counts only when a digit follows, so "2em" reads as 2 and leaves "em" for the
    // unit, while "1e3" reads as 1000.
    size_t j = i + 1;
    std::string e = "e";
    if (j < T.size() && (T[j] == u'+' || T[j] == u'-')) e += char(T[j++]);
    if (j < T.size() && IsAsciiDigit(T[j])) {
      while (j < T.size() && IsAsciiDigit(T[j])) e += char(T[j++]);
      s += e;
      i = j;
    }
  }
  Out = std::strtod(s.c_str(), nullptr);
  // A number too large for a double, such as "1e999", comes back as infinity and is turned into 0.
  if (!std::isfinite(Out)) Out = 0;
  Pos = i;
  return true;
}

// Passes at most one comma, so a doubled comma stops the caller's next ReadNumber and ends its
// list.
void SkipSeparators(WStringView T, size_t& Pos) {
  while (Pos < T.size() && IsBlank(T[Pos])) ++Pos;
  if (Pos < T.size() && T[Pos] == u',') ++Pos;
  while (Pos < T.size() && IsBlank(T[Pos])) ++Pos;
}

// A value that is not finite counts as 1, not as 0.
float Clamp01(float V) { return std::isfinite(V) ? std::clamp(V, 0.0f, 1.0f) : 1.0f; }

// The value text of a declaration: what follows "name:" without the
// closing ";" and "!important".
WString DeclarationValue(const TCSSValue& V) {
  WString t;
  V.GetAsText(t);
  // Splitting at the first colon keeps later ones, such as those inside a url(), in the value.
  const size_t colon = t.find(u':');
  if (colon == WString::npos) return {};
  WStringView v = WStringView(t).substr(colon + 1);
  // The priority is cut off before the trailing blanks are trimmed, so "fill: red !important;"
  // gives "red".
  if (const size_t bang = v.rfind(u"!important"); bang != WStringView::npos) v = v.substr(0, bang);
  while (!v.empty() && (v.back() == u';' || IsBlank(v.back()))) v.remove_suffix(1);
  return WString(TrimControls(v));
}

}  // namespace

// Reference is the length that 100% stands for and FontSize the base of em and ex. Out is written
// only on success. Unit names must be in lower case and follow the number directly: "10 px" fails.
bool SVGParseLength(WStringView Text, float Reference, float FontSize, float& Out) {
  const WStringView t = TrimControls(Text);
  size_t pos = 0;
  double v = 0;
  if (!ReadNumber(t, pos, v)) return false;
  const WStringView unit = t.substr(pos);
  double f = 1;
  // Absolute units go by 96 pixels to the inch, so "72pt" gives 96.
  if (unit.empty() || unit == u"px") f = 1;
  else if (unit == u"%") f = Reference / 100.0;
  else if (unit == u"pt") f = 96.0 / 72;
  else if (unit == u"pc") f = 16;
  else if (unit == u"in") f = 96;
  else if (unit == u"cm") f = 96 / 2.54;
  else if (unit == u"mm") f = 96 / 25.4;
  else if (unit == u"em") f = FontSize;
  else if (unit == u"ex") f = FontSize / 2;
  else return false;
  const double r = v * f;
  // The limit keeps the conversion to float in range.
  Out = std::isfinite(r) ? float(std::clamp(r, -1e9, 1e9)) : 0.0f;
  return true;
}

std::vector<float> SVGParseNumberList(WStringView Text, size_t MaxCount) {
  std::vector<float> out;
  size_t pos = 0;
  SkipSeparators(Text, pos);
  double v = 0;
  // Ends quietly at the first text that is no number and returns what was read so far, so callers
  // have to check the count. Numbers need no separator between them: "10-5" gives 10 and -5, and
  // "1.5.5" gives 1.5 and 0.5.
  while (out.size() < MaxCount && ReadNumber(Text, pos, v)) {
    out.push_back(float(std::clamp(v, -1e9, 1e9)));
    SkipSeparators(Text, pos);
  }
  return out;
}

bool SVGParseTransform(WStringView Text, THtCanvasState& Out) {
  // Out gets the product only after the whole list has been read, so a faulty item leaves the
  // reset matrix and not half a transform.
  Out.Reset();
  THtCanvasState m;
  size_t pos = 0;
  const WStringView t = Text;
  for (;;) {
    while (pos < t.size() && (IsBlank(t[pos]) || t[pos] == u',')) ++pos;
    if (pos >= t.size()) break;
    size_t nameStart = pos;
    while (pos < t.size() && IsAsciiLetter(t[pos])) ++pos;
    const WStringView name = t.substr(nameStart, pos - nameStart);
    while (pos < t.size() && IsBlank(t[pos])) ++pos;
    if (pos >= t.size() || t[pos] != u'(') return false;
    const size_t close = t.find(u')', pos);
    if (close == WStringView::npos) return false;
    const std::vector<float> a = SVGParseNumberList(t.substr(pos + 1, close - pos - 1), 6);
    pos = close + 1;
    THtCanvasState item;
    const size_t n = a.size();
    if (name == u"matrix" && n == 6) {
      item.Init(a[0], a[1], a[2], a[3], a[4], a[5]);
    } else if (name == u"translate" && (n == 1 || n == 2)) {
      // A single argument moves along x only; for scale below, a single argument serves both axes.
      item.Init(1, 0, 0, 1, a[0], n == 2 ? a[1] : 0);
    } else if (name == u"scale" && (n == 1 || n == 2)) {
      item.Init(a[0], 0, 0, n == 2 ? a[1] : a[0], 0, 0);
    } else if (name == u"rotate" && (n == 1 || n == 3)) {
      const double r = double(a[0]) * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
      item.Init(float(c), float(s), float(-s), float(c), 0, 0);
      if (n == 3) {
        // Moves the centre to the origin, turns, and moves back, so that the centre stays fixed:
        // rotate(90 10 20) leaves the point (10, 20) in place.
        THtCanvasState to = THtCanvasState::Make(1, 0, 0, 1, a[1], a[2]);
        to.Multiply(item);
        to.Multiply(THtCanvasState::Make(1, 0, 0, 1, -a[1], -a[2]));
        item = to;
      }
    } else if (name == u"skewX" && n == 1) {
      item.Init(1, 0, float(std::tan(double(a[0]) * std::numbers::pi / 180)), 1, 0, 0);
    } else if (name == u"skewY" && n == 1) {
      item.Init(1, float(std::tan(double(a[0]) * std::numbers::pi / 180)), 0, 1, 0, 0);
    } else {
      return false;
    }
    item.UpdateKind();
    // Items are multiplied in written order, so the last one acts on a point first: "translate(10)
    // scale(2)" takes x = 3 to 6 and then to 16.
    m.Multiply(item);
  }
  Out = m;
  return true;
}

// The result has alpha in its top byte, then red, green and blue. Out stays untouched on failure.
bool SVGParseColor(WStringView Text, uint32_t& Out) {
  const WStringView t = TrimControls(Text);
  if (t.empty()) return false;
  if (t == u"none") {
    // A marker value instead of a colour; SVGParsePaint compares with it to tell "none" from a
    // colour.
    Out = kSVGNoPaint;
    return true;
  }
  if (t.starts_with(u"rgb(") || t.starts_with(u"rgba(")) {
    // Channels may be percentages.
    const size_t open = t.find(u'(');
    WString inner(t.substr(open + 1));
    if (!inner.empty() && inner.back() == u')') inner.pop_back();
    std::vector<float> ch;
    size_t pos = 0;
    SkipSeparators(inner, pos);
    double v = 0;
    while (ch.size() < 4 && ReadNumber(inner, pos, v)) {
      if (pos < inner.size() && inner[pos] == u'%') {
        ++pos;
        // Colour channels run to 255 and alpha to 1, so the scale depends on how many channels
        // were read before: "50%" becomes 127.5 as red, rounded to 128 later, but 0.5 as alpha.
        v = ch.size() < 3 ? v * 255 / 100 : v / 100;
      }
      ch.push_back(float(v));
      while (pos < inner.size() && (IsBlank(inner[pos]) || inner[pos] == u',' || inner[pos] == u'/')) ++pos;
    }
    if (ch.size() < 3) return false;
    // Channels outside the range are clamped, not refused: 300 counts as 255.
    auto c8 = [](float x) { return uint32_t(std::clamp(RoundHalfAwayFromZero(x), 0, 255)); };
    const uint32_t a = ch.size() == 4 ? uint32_t(std::clamp(RoundHalfAwayFromZero(ch[3] * 255), 0, 255)) : 255;
    Out = (a << 24) | (c8(ch[0]) << 16) | (c8(ch[1]) << 8) | c8(ch[2]);
    return true;
  }
  const uint32_t c = StrToHTMLColor(WideToUtf8(t));
  if (c == HtColorInvalid) return false;
  Out = c == HtColorTransparent ? 0x00000000 : c;
  return true;
}

// Kind is 0 for no paint, 1 for a colour, 2 for a reference and 3 for the current colour. The
// failing paths return before Out is touched, so the caller keeps the paint it had.
bool SVGParsePaint(WStringView Text, TSVGPaint& Out) {
  const WStringView t = TrimControls(Text);
  if (t.starts_with(u"url(")) {
    const size_t close = t.find(u')');
    if (close == WStringView::npos) return false;
    WStringView ref = TrimControls(t.substr(4, close - 4));
    // Quotes and then the "#" are taken off, so url('#g1') and url(#g1) both give "g1".
    if (ref.size() >= 2 && (ref.front() == u'"' || ref.front() == u'\'')) ref = ref.substr(1, ref.size() - 2);
    if (ref.starts_with(u"#")) ref.remove_prefix(1);
    Out.Kind = 2;
    Out.Ref = WString(ref);
    Out.Fallback = 0;
    uint32_t fb = 0;
    // Text after the bracket is the colour to fall back on: "url(#g1) red" stores opaque red.
    // Fallback stays 0 when nothing readable or "none" follows.
    if (SVGParseColor(t.substr(close + 1), fb) && fb != kSVGNoPaint) Out.Fallback = fb;
    return true;
  }
  if (t == u"currentColor" || t == u"currentcolor") {
    // Only the kind is recorded; the colour itself is held apart, in the state's CurrentColor.
    Out.Kind = 3;
    return true;
  }
  uint32_t c = 0;
  if (!SVGParseColor(t, c)) return false;
  Out.Kind = c == kSVGNoPaint ? 0 : 1;
  Out.Color = c;
  Out.Ref.clear();
  return true;
}

// "40%" gives 0.4, "1.5" is held at 1, and text without a number gives 0.
float SVGStopOffset(WStringView Text) {
  const WStringView t = TrimControls(Text);
  size_t pos = 0;
  double v = 0;
  if (!ReadNumber(t, pos, v)) return 0;
  if (pos < t.size() && t[pos] == u'%') v /= 100;
  return Clamp01(float(v));
}

// ---- Paint state ------------------------------------------------------------------

namespace {

// One property given as text (attribute or declaration) applied to State.
void ApplyProperty(uint8_t Id, WStringView Value, TSVGState& S, const TSVGState& Parent) {
  const WStringView v = TrimControls(Value);
  if (v.empty()) return;
  // For fill and stroke the parent's paint has to be fetched again, because an attribute may
  // already have replaced the inherited one before a CSS declaration says "inherit".
  if (v == u"inherit") {
    switch (Id) {
      case 126: S.Fill = Parent.Fill; break;
      case 129: S.Stroke = Parent.Stroke; break;
      default: break;
    }
    return;
  }
  float f = 0;
  switch (Id) {
    case 124:  // clip-path
      if (v.starts_with(u"url(")) {
        TSVGPaint p;
        // Parsed into a temporary, as only the reference is wanted; text that fails to parse keeps
        // the earlier ClipRef.
        if (SVGParsePaint(v, p)) S.ClipRef = p.Ref;
      } else if (v == u"none") {
        S.ClipRef.clear();
      }
      break;
    case 126: SVGParsePaint(v, S.Fill); break;
    case 129: SVGParsePaint(v, S.Stroke); break;
    case 127:
      // A reference of 1 makes "0.5" and "50%" the same value.
      if (SVGParseLength(v, 1, 0, f)) S.FillOpacity = Clamp01(f);
      break;
    case 131:
      if (SVGParseLength(v, 1, 0, f)) S.StrokeOpacity = Clamp01(f);
      break;
    case 128: S.FillRule = v == u"evenodd" ? 1 : 0; break;
    case 130:
      // An em here means S.FontSize, which SVGResolveState sets before it applies any property.
      if (SVGParseLength(v, 100, S.FontSize, f)) S.StrokeWidth = std::max(f, 0.0f);
      break;
    case 132: SVGParseColor(v, S.StopColor); break;
    case 134:
      if (SVGParseLength(v, 1, 0, f)) S.StopOpacity = Clamp01(f);
      break;
    case 135:
      if (v == u"none") {
        S.DashArray.clear();
      } else {
        S.DashArray = SVGParseNumberList(v, kSVGMaxDashes);
        float sum = 0;
        bool bad = false;
        // The sum also covers a list without any number: it is empty, the sum is 0 and the line is
        // solid.
        for (float d : S.DashArray) bad |= d < 0, sum += d;
        // A pattern of odd length repeats twice; an all-zero or negative one
        // draws solid.
        if (bad || sum <= 0) S.DashArray.clear();
        else if (S.DashArray.size() % 2 == 1) S.DashArray.insert(S.DashArray.end(), S.DashArray.begin(), S.DashArray.end());
      }
      break;
    case 136:
      if (SVGParseLength(v, 100, S.FontSize, f)) S.DashOffset = f;
      break;
    // "miter" and unknown words share 0; the cap, rendering and anchor cases below fall back to 0
    // in the same way.
    case 137: S.LineJoin = v == u"bevel" ? 1 : v == u"round" ? 2 : 0; break;
    case 138: S.LineCap = v == u"square" ? 1 : v == u"round" ? 2 : 0; break;
    case 139: S.ShapeRendering = v == u"crispEdges" ? 1 : 0; break;
    case 140: S.TextAnchor = v == u"end" ? 1 : v == u"middle" ? 2 : 0; break;
    case 125: {
      // The index is the stored value ("central" is 2), so the order must agree with whatever
      // reads DominantBaseline. An unknown word keeps the value already there.
      static constexpr const char16_t* kBaselines[] = {u"auto",          u"alphabetic",       u"central",
                                                       u"middle",        u"hanging",          u"text-before-edge",
                                                       u"text-top",      u"text-after-edge",  u"text-bottom",
                                                       u"ideographic",   u"mathematical"};
      for (uint8_t i = 0; i < std::size(kBaselines); ++i)
        if (v == kBaselines[i]) S.DominantBaseline = i;
      break;
    }
    default: break;
  }
}

struct TAttrProp {
  const char16_t* Name;
  uint8_t Id;
};
// SVGResolveState walks this table for the attributes and again for the declarations, so a
// property without a row here is read from neither.
constexpr TAttrProp kAttrProps[] = {
    {u"clip-path", 124},        {u"fill", 126},           {u"fill-opacity", 127},    {u"fill-rule", 128},
    {u"stroke", 129},           {u"stroke-width", 130},   {u"stroke-opacity", 131},  {u"stop-color", 132},
    {u"stop-opacity", 134},     {u"stroke-dasharray", 135}, {u"stroke-dashoffset", 136},
    {u"stroke-linejoin", 137},  {u"stroke-linecap", 138}, {u"shape-rendering", 139}, {u"text-anchor", 140},
    {u"dominant-baseline", 125},
};

}  // namespace

// The result tells whether Out differs from the identity and needs to be applied.
bool SVGElementTransform(TElement& E, THtCanvasState& Out) {
  Out = THtCanvasState();
  TBaseElementStyle* style = E.GetStyle();
  // A CSS transform replaces the attribute; the two are not combined.
  if (style && style->HasTransform()) {
    // SVG boxes have no CSS size: percentages of the origin resolve to 0,
    // lengths are user units.
    if (!E.CalcTransform(0, 0)) {
      // A scale by 0 shows nothing: a matrix that collapses everything.
      Out = THtCanvasState::Make(0, 0, 0, 0, 0, 0);
      // True although nothing will show, so that the caller does apply the collapsing matrix.
      return true;
    }
    Out = E.GetTransform();
  } else {
    const THtPooledString& t = E.GetAttribute(u"transform");
    if (t.empty() || !SVGParseTransform(t, Out)) Out = THtCanvasState();
  }
  return Out.Kind != THtCanvasState::kIdentity;
}

void SVGResolveState(TElement& E, const TSVGState& Parent, TSVGState& Out) {
  // The copy is the inheritance: a field not reset or set below keeps the parent's value. A new
  // field that must not inherit needs a reset here.
  Out = Parent;
  Out.Opacity = 1;
  Out.Displayed = true;
  Out.ClipRef.clear();
  // Stops do not inherit their colour.
  Out.StopColor = 0xFF000000;
  Out.StopOpacity = 1;
  TBaseElementStyle* style = E.GetStyle();
  if (style) {
    // A font size of zero or less falls back to the parent's, and large ones stop at 10000.
    Out.FontSize = style->FontSize > 0 ? std::min(style->FontSize, 10000.0f) : Parent.FontSize;
    Out.CurrentColor = style->GetColor();
    Out.Opacity = Clamp01(style->GetOpacity());
    Out.Displayed = style->Display != TDisplayStyle::dsNone;
    // Visibility inherits in SVG (the engine's table does not inherit it).
    if (style->Present.test(cssprop::Visibility)) Out.Visible = style->Visibility == TCSSVisibility::cvVisible;
    Out.FontStyle = style->GetFontStylesWithoutLines() & 3;
    std::string family;
    style->GetFontFamily(family);
    if (!family.empty()) Out.FontFamily = Utf8ToWide(family);
  }
  // Attributes go first and declarations overwrite them: fill="red" with a CSS fill of blue ends
  // up blue.
  for (const TAttrProp& a : kAttrProps) {
    const THtPooledString& v = E.GetAttribute(a.Name);
    if (!v.empty()) ApplyProperty(a.Id, v, Out, Parent);
  }
  if (style) {
    for (const TAttrProp& a : kAttrProps)
      if (style->Present.test(a.Id))
        if (const TCSSValue* v = style->FindValue(a.Id)) ApplyProperty(a.Id, DeclarationValue(*v), Out, Parent);
  }
}

}  // namespace ht
