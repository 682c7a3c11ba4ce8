// The SVG unit (CSS properties and tag registration), the element classes'
// small operations and the <svg> root's attributes, intrinsic size and
// viewport matrix.
#include <algorithm>
#include <cmath>

#include "base/htutils_base.h"
#include "base/htutils_ascii.h"
#include "base/htutils_text.h"
#include "base/htutils_url.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "svg/htsvg.h"

namespace ht {

// Connects SVG tags to their element classes and supplies what those classes need besides drawing:
// attribute intake, reference lookup and the sizing of the root. StartSVG adds the CSS properties
// and then the tags. Attributes arrive through AttributeChanged, where the ones shared with the
// CSS box model become presentational style, while the root keeps its viewBox and aspect settings
// in Viewport. GetIntrinsicSize combines Viewport with the computed style to propose a size, and
// SVGViewportMatrix later maps the same Viewport onto the content box that layout settled on.
HT_DEFINE_NODE_CLASS(TSVGBaseElement, TElement)
HT_DEFINE_NODE_CLASS(TSVGElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGGElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGDefsElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGClipPathElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGAElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGPathElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGPolyLineElement, TSVGPathElement)
HT_DEFINE_NODE_CLASS(TSVGRectElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGEllipseElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGCircleElement, TSVGEllipseElement)
HT_DEFINE_NODE_CLASS(TSVGLineElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGTextElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGImageElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGUseElement, TSVGBaseElement)
HT_DEFINE_NODE_CLASS(TSVGForeignObject, TSVGBaseElement)

namespace {

void RegisterSVGProperties() {
  using enum TCSSPropKind;
  struct TProp {
    const char16_t* Name;
    // These ids are the numbers that ApplyProperty switches on and that kAttrProps repeats for the
    // attributes, so an id changed here must be changed in both of those places too.
    uint8_t Id;
    TCSSPropKind Kind;
  };
  // Values are read back as declaration text by the painter, so token lists
  // and keywords keep their tokens as written.
  static constexpr TProp kProps[] = {
      {u"clip-path", 124, pkCompound},        {u"dominant-baseline", 125, pkCompound},
      {u"fill", 126, pkCompound},             {u"fill-opacity", 127, pkNumber},
      {u"fill-rule", 128, pkCompound},        {u"stroke", 129, pkCompound},
      {u"stroke-width", 130, pkCompound},     {u"stroke-opacity", 131, pkNumber},
      {u"stop-color", 132, pkCompound},       {u"stop-opacity", 134, pkNumber},
      {u"stroke-dasharray", 135, pkCompound}, {u"stroke-dashoffset", 136, pkCompound},
      {u"stroke-linejoin", 137, pkCompound},  {u"stroke-linecap", 138, pkCompound},
      {u"shape-rendering", 139, pkCompound},  {u"text-anchor", 140, pkCompound},
  };
  // Without a property table there is nothing to add to. The lookup in the loop leaves a name that
  // is already registered as it is.
  if (!CSSProperties()) return;
  for (const TProp& p : kProps)
    if (!FindCSSProperty(p.Name))
      RegisterCSSProperty(p.Name, p.Id, p.Kind, false, TCSSPercentBase::pbOwnWidth, p.Kind == pkNumber ? 1 : 0, false);
}

void StartSVG(IHtHost&) {
  RegisterSVGProperties();
  struct TEntry {
    const char16_t* Tag;
    const THtNodeClass* Class;
  };
  // Tags are in lower case, "foreignobject" and "clippath" included. Several tags share one class,
  // as "polygon" and "polyline" do, so such a class has to look at the tag where they differ. "a"
  // is absent because TSVGBaseElement::GetNodeClass picks its class.
  const TEntry entries[] = {
      {u"svg", &TSVGElement::ClassInfo()},
      {u"g", &TSVGGElement::ClassInfo()},
      {u"rect", &TSVGRectElement::ClassInfo()},
      {u"line", &TSVGLineElement::ClassInfo()},
      {u"path", &TSVGPathElement::ClassInfo()},
      {u"polygon", &TSVGPolyLineElement::ClassInfo()},
      {u"polyline", &TSVGPolyLineElement::ClassInfo()},
      {u"ellipse", &TSVGEllipseElement::ClassInfo()},
      {u"circle", &TSVGCircleElement::ClassInfo()},
      {u"text", &TSVGTextElement::ClassInfo()},
      {u"tspan", &TSVGTextElement::ClassInfo()},
      {u"image", &TSVGImageElement::ClassInfo()},
      {u"stop", &TSVGBaseElement::ClassInfo()},
      {u"use", &TSVGUseElement::ClassInfo()},
      {u"foreignobject", &TSVGForeignObject::ClassInfo()},
      {u"radialgradient", &TSVGDefsElement::ClassInfo()},
      {u"lineargradient", &TSVGDefsElement::ClassInfo()},
      {u"defs", &TSVGDefsElement::ClassInfo()},
      {u"clippath", &TSVGClipPathElement::ClassInfo()},
      // A symbol shows only through a use, a pattern only through a fill.
      {u"symbol", &TSVGDefsElement::ClassInfo()},
      {u"pattern", &TSVGDefsElement::ClassInfo()},
  };
  for (const TEntry& e : entries) RegisterElementClass(e.Tag, e.Class);
}

}  // namespace

const THtUnit& HtSVGUnit() {
  // Static storage keeps the returned reference valid after the call.
  static constexpr THtUnit unit{"htsvg", 8, &StartSVG, nullptr};
  return unit;
}

// ---- Base element ---------------------------------------------------------------

const THtNodeClass* TSVGBaseElement::GetNodeClass(WStringView Tag, THtNode* Context) {
  // Answered before TElement is asked, so that a link created through an SVG element gets the SVG
  // class.
  if (Tag == u"a") return &TSVGAElement::ClassInfo();
  return TElement::GetNodeClass(Tag, Context);
}

void TSVGBaseElement::AttributeChanged(std::string_view Name, const WString& Value) {
  // The properties of the CSS box model that SVG shares go through the
  // cascade; the paint properties are read by the painter from the
  // attributes (CSS declarations override them there).
  if (Name == "display" || Name == "opacity" || Name == "visibility" || Name == "font-size" ||
      Name == "font-weight" || Name == "font-style" || Name == "color") {
    std::string v = WideToUtf8(Value);
    // CSS needs a unit where SVG allows a bare number: "12" becomes "12px", while "1.5em" ends in
    // a letter and passes unchanged.
    if (Name == "font-size" && !v.empty() && (IsAsciiDigit(v.back()) || v.back() == '.')) v += "px";
    SetPresentationalStyle(Name, v);
  } else if (Name == "font-family") {
    SetPresentationalStyle(Name, "'" + WideToUtf8(Value) + "'");
  }
}

// The search starts at the parent, so a nested root gets the root around it and an outermost one
// gets null.
TSVGElement* TSVGBaseElement::GetSVGRoot() const {
  for (THtNode* p = Parent; p; p = p->Parent)
    if (auto* root = dynamic_cast<TSVGElement*>(p)) return root;
  return nullptr;
}

// Null means that the element has no outline of its own, so callers must test the result.
std::unique_ptr<THtPath> TSVGBaseElement::BuildPath(const THtCanvasClass&, const TSVGState&) { return nullptr; }

WString TSVGImageElement::GetHref() const {
  WString href(GetAttribute(u"href"));
  if (href.empty()) href = WString(GetAttribute(u"xlink:href"));
  if (href.empty()) href = WString(GetAttribute(u"src"));
  // A data URL holds its content in the text itself and is returned as written, without the
  // address decoding below.
  if (href.starts_with(u"data:")) return href;
  return HtDecodeUrlAddress(WideToUtf8(href));
}

TSVGBaseElement* TSVGUseElement::ResolveTarget() const {
  WString href(GetAttribute(u"href"));
  if (href.empty()) href = WString(GetAttribute(u"xlink:href"));
  // Only references of the form "#id" are followed; a lone "#" is too short to name anything.
  if (href.size() < 2 || href[0] != u'#') return nullptr;
  const WStringView id = WStringView(href).substr(1);
  // Null for a use outside any root; top then stays null too, the loop below does not run and the
  // result is null.
  TSVGElement* root = GetSVGRoot();
  // The whole document is searched: definitions may sit in another <svg>.
  THtNode* top = root;
  while (top && top->Parent) top = top->Parent;
  for (THtNode* n = top ? top->GetNextNode() : nullptr; n; n = n->GetNextNode()) {
    // The first node with the id decides: if it is not an SVG element the result is null, and
    // later nodes with the same id are not tried.
    if (WStringView(n->GetId()) != id) continue;
    auto* e = dynamic_cast<TSVGBaseElement*>(n);
    if (!e) return nullptr;
    // A use inside its own target would paint itself without end.
    for (const THtNode* p = this; p; p = p->Parent)
      if (p == e) return nullptr;
    return e;
  }
  return nullptr;
}

// ---- Root -----------------------------------------------------------------------

bool TSVGElement::IsNested() const { return dynamic_cast<TSVGBaseElement*>(Parent) != nullptr; }

void TSVGElement::AttributeChanged(std::string_view Name, const WString& Value) {
  if (Name == "viewbox") {
    const std::vector<float> v = SVGParseNumberList(Value, 4);
    // Accepted only with four numbers and no negative size. The rectangle is stored as edges: "10
    // 20 100 50" gives left 10, top 20, right 110, bottom 70. A zero width or height passes here,
    // so code that divides by the size has to test for it.
    Viewport.HasViewBox = v.size() == 4 && v[2] >= 0 && v[3] >= 0;
    if (Viewport.HasViewBox) Viewport.ViewBox = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
    InvalidateStyle(true);
    return;
  }
  if (Name == "preserveaspectratio") {
    SVGParseAspectRatio(Value, Viewport);
    return;
  }
  if (Name == "width" || Name == "height") {
    // A bare number is a length in pixels.
    std::string v = WideToUtf8(Value);
    float px = 0;
    // The parse serves only as a test that the text is a length; px is thrown away, so the
    // reference 0 and the font size 16 have no effect. "100" becomes "100px" and "50%" stays as it
    // is.
    if (!v.empty() && SVGParseLength(Value, 0, 16, px) && (IsAsciiDigit(v.back()) || v.back() == '.')) v += "px";
    SetPresentationalStyle(Name, v);
    return;
  }
  TSVGBaseElement::AttributeChanged(Name, Value);
}

void SVGParseAspectRatio(WStringView Text, TSVGViewport& V) {
  const WString t = WString(TrimControls(Text));
  // Aspect is 0 to fit inside the box, 1 to cover it and 2 to stretch each axis by itself. Both
  // fields are reset first, so unknown text ends as centred fitting (Align 5).
  V.Aspect = 0;
  V.Align = 5;
  if (t.find(u"none") != WString::npos) {
    V.Aspect = 2;
    return;
  }
  if (t.ends_with(u"slice")) V.Aspect = 1;
  static constexpr const char16_t* kAligns[] = {u"xMinYMin", u"xMidYMin", u"xMaxYMin", u"xMinYMid", u"xMidYMid",
                                                u"xMaxYMid", u"xMinYMax", u"xMidYMax", u"xMaxYMax"};
  // Align is the table index plus 1, row by row, and SVGViewportMatrix takes it apart again, so
  // the order of kAligns must stay. "xMaxYMin slice" matches index 2 and gives Align 3 with Aspect
  // 1.
  for (uint8_t i = 0; i < 9; ++i)
    if (t.starts_with(kAligns[i])) V.Align = uint8_t(i + 1);
}

bool TSVGElement::GetIntrinsicSize(float& AWidth, float& AHeight, bool& KeepRatio) {
  KeepRatio = false;
  TBaseElementStyle* s = GetStyle();
  TMeasure w, h;
  float wpx = 0, hpx = 0;
  bool wSet = false, hSet = false;
  if (s) {
    s->GetWidthMeasure(w);
    s->GetHeightMeasure(h);
    wSet = !w.IsAuto();
    hSet = !h.IsAuto();
    if (wSet) wpx = w.ToPixels();
    if (hSet) hpx = h.ToPixels();
  }
  // NaN and infinity become 0 and the rest is held between 0 and 1e6, which keeps the rounding
  // below in range.
  auto finite = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1e6f) : 0.0f; };
  wpx = finite(wpx);
  hpx = finite(hpx);
  const float vw = RectFWidth(Viewport.ViewBox), vh = RectFHeight(Viewport.ViewBox);
  ScaleX = ScaleY = 1;
  // Without a viewBox there is no ratio to keep: a missing side takes the CSS default of 300 by
  // 150 and both scales stay 1.
  if (!Viewport.HasViewBox) {
    AWidth = wSet ? float(RoundEven(wpx)) : 300;
    AHeight = hSet ? float(RoundEven(hpx)) : 150;
    return true;
  }
  // Provisional values: a side that is not set has 0 pixels and so a scale of 0, which the
  // branches below replace.
  ScaleX = vw > 0 ? wpx / vw : 1;
  ScaleY = vh > 0 ? hpx / vh : 1;
  // The set side gives the scale for both. With a viewBox of 200 by 100 and a height of 50, ScaleY
  // is 0.5 and the width becomes 100.
  if (!wSet && hSet) {
    ScaleX = ScaleY;
    AWidth = float(RoundEven(finite(float(vw * ScaleX))));
    AHeight = float(RoundEven(hpx));
    KeepRatio = true;
  } else if (wSet && !hSet) {
    ScaleY = ScaleX;
    AHeight = float(RoundEven(finite(float(vh * ScaleY))));
    AWidth = float(RoundEven(wpx));
    KeepRatio = true;
  } else if (!wSet && !hSet) {
    // Only a ratio: as wide as the containing block, as high as the ratio
    // makes it (the viewBox numbers when there is no such width).
    const float room = ContainingBlock && ContainingBlock != this ? finite(ContainingBlock->ContentWidth) : 0;
    // With 600 pixels of room and a viewBox of 200 by 100 the scale is 3 and the size 600 by 300.
    if (room > 0 && vw > 0 && vh > 0) {
      ScaleX = ScaleY = room / vw;
      AWidth = room;
      AHeight = finite(vh * ScaleY);
    } else {
      AWidth = float(RoundEven(finite(vw)));
      AHeight = float(RoundEven(finite(vh)));
      ScaleX = ScaleY = 1;
    }
    KeepRatio = true;
  } else {
    AWidth = float(RoundEven(wpx));
    AHeight = float(RoundEven(hpx));
  }
  // Matters only when both sides are set, as the other branches leave equal scales. A 200 by 200
  // box with a 100 by 50 viewBox has scales 2 and 4: fitting takes 2, covering takes 4, and Aspect
  // 2 keeps both.
  if (Viewport.Aspect == 0) ScaleX = ScaleY = std::min(ScaleX, ScaleY);
  else if (Viewport.Aspect == 1) ScaleX = ScaleY = std::max(ScaleX, ScaleY);
  return true;
}

THtCanvasState SVGViewportMatrix(const TSVGViewport& V, float BoxWidth, float BoxHeight) {
  THtCanvasState m;
  if (!V.HasViewBox) return m;
  const double vw = RectFWidth(V.ViewBox), vh = RectFHeight(V.ViewBox);
  // An empty viewBox would divide by zero below, so the matrix is returned as constructed.
  if (vw <= 0 || vh <= 0) return m;
  double sx = BoxWidth / vw, sy = BoxHeight / vh;
  if (V.Aspect == 0) sx = sy = std::min(sx, sy);
  else if (V.Aspect == 1) sx = sy = std::max(sx, sy);
  double ox = 0, oy = 0;
  if (V.Aspect != 2) {
    const int col = (V.Align - 1) % 3, row = (V.Align - 1) / 3;
    // The free space is what the scaled viewBox leaves over; when covering it is zero or negative
    // and moves the content past the left or top edge. A 300 by 100 box with a 100 by 100 viewBox,
    // fitted, has scale 1 and freeX 200; Align 5 is column 1, so ox is 100.
    const double freeX = BoxWidth - vw * sx, freeY = BoxHeight - vh * sy;
    ox = freeX * col / 2;
    oy = freeY * row / 2;
  }
  // Subtracting the scaled origin puts the viewBox's top left corner at (ox, oy).
  m.Init(float(sx), 0, 0, float(sy), float(ox - V.ViewBox.Left * sx), float(oy - V.ViewBox.Top * sy));
  return m;
}

// Reads the content size, so the result is meaningful only after layout.
THtCanvasState TSVGElement::GetUserToBox() const {
  return SVGViewportMatrix(Viewport, ContentWidth, ContentHeight);
}

}  // namespace ht
