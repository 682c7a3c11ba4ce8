// Linear and radial gradients: geometry over the filled element's box (or
// user space), gradientTransform, and the stops (own, or those of the
// gradient an href points to).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/htutils_base.h"
#include "base/htutils_colors.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_images.h"
#include "render/htmldraw_docbase.h"
#include "svg/htsvg_paint.h"

namespace ht {

float SVGGradientAngle(float X1, float Y1, float X2, float Y2) {
  if (Y1 == Y2) return X2 > X1 ? 90.0f : 270.0f;
  return float(std::atan2(double(X2) - X1, double(Y1) - Y2) * 180 / std::numbers::pi);
}

namespace {

bool IsGradient(const TElement& E) {
  const WString& t = E.Tag.str();
  return t == u"lineargradient" || t == u"radialgradient";
}

// A coordinate of a bounding-box gradient: a percentage as a fraction, a
// number as it is; Absent when not given.
float BoxCoordinate(const TElement& E, WStringView Name, float Absent) {
  const THtPooledString& t = E.GetAttribute(Name);
  if (t.empty()) return Absent;
  const WStringView v = WStringView(t);
  float out = Absent;
  if (!v.empty() && v.back() == u'%') {
    if (SVGParseLength(v.substr(0, v.size() - 1), 0, 0, out)) out /= 100;
    return out;
  }
  SVGParseLength(v, 0, 16, out);
  return out;
}

// The element whose stops a gradient uses: itself, or the gradient its
// href names (followed a bounded number of times) when it has none.
TElement* StopSource(TElement& Def) {
  TElement* e = &Def;
  for (int32_t i = 0; i < kSVGMaxDepth; ++i) {
    bool hasStops = false;
    for (int32_t k = 0; k < e->GetCount() && !hasStops; ++k) hasStops = e->GetChild(k)->Tag.str() == u"stop";
    if (hasStops) return e;
    WString href(e->GetAttribute(u"href"));
    if (href.empty()) href = WString(e->GetAttribute(u"xlink:href"));
    if (href.size() < 2 || href[0] != u'#') return e;
    TElement* next = TSVGPainter::FindById(*e, WStringView(href).substr(1));
    if (!next || next == e || !IsGradient(*next)) return e;
    e = next;
  }
  return e;
}

// The brush of a definition with an <image> child (a pattern of a
// picture): one copy of the picture covers the image element's rectangle,
// placed from the pattern's origin (x, y: fractions of the filled box unless
// patternUnits is userSpaceOnUse), and the copies repeat in both directions
// at that size. Null while the picture is not loaded.
std::unique_ptr<THtBrush> ImagePatternBrush(TElement& Def, TSVGImageElement& Image, const TRectF& Box,
                                            const THtCanvasClass& CanvasClass) {
  if (!Image.Document) return nullptr;
  const WString href = Image.GetHref();
  if (href.empty()) return nullptr;
  THtImage* picture = Image.Document->GetImage(href, &Image, false);
  if (!picture || !picture->GetLoaded() || picture->Width <= 0 || picture->Height <= 0) return nullptr;
  const float W = RectFWidth(Box), H = RectFHeight(Box);
  float x = SVGAttrLength(Image, u"x", W, 16, 0), y = SVGAttrLength(Image, u"y", H, 16, 0);
  float w = SVGAttrLength(Image, u"width", W, 16, -1), h = SVGAttrLength(Image, u"height", H, 16, -1);
  // A missing side keeps the picture's proportions.
  if (w < 0 && h < 0) w = float(picture->Width), h = float(picture->Height);
  else if (w < 0) w = h * float(picture->Width) / float(picture->Height);
  else if (h < 0) h = w * float(picture->Height) / float(picture->Width);
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return nullptr;
  if (Def.GetAttribute(u"patternunits") == u"userSpaceOnUse") {
    x += SVGAttrLength(Def, u"x", W, 16, 0);
    y += SVGAttrLength(Def, u"y", H, 16, 0);
  } else {
    x += Box.Left + W * BoxCoordinate(Def, u"x", 0);
    y += Box.Top + H * BoxCoordinate(Def, u"y", 0);
  }
  return THtBrush::NewImage(CanvasClass.BrushClass(), picture, {x, y, x + w, y + h});
}

}  // namespace

std::unique_ptr<THtBrush> SVGBuildGradientBrush(TElement& Def, const TRectF& Box, float Opacity,
                                                const THtCanvasClass& CanvasClass) {
  for (int32_t i = 0; i < Def.GetCount(); ++i)
    if (auto* image = dynamic_cast<TSVGImageElement*>(Def.GetChild(i)))
      return ImagePatternBrush(Def, *image, Box, CanvasClass);
  if (!IsGradient(Def)) return nullptr;
  // Stops.
  TElement* source = StopSource(Def);
  std::vector<float> positions;
  std::vector<uint32_t> colors;
  TSVGState base;
  float last = 0;
  for (int32_t i = 0; i < source->GetCount() && int32_t(positions.size()) < kSVGMaxStops; ++i) {
    auto* stop = TElement::From(source->GetChild(i));
    if (!stop || stop->Tag.str() != u"stop") continue;
    TSVGState s;
    SVGResolveState(*stop, base, s);
    // Offsets never go back.
    last = std::max(last, SVGStopOffset(stop->GetAttribute(u"offset")));
    positions.push_back(last);
    colors.push_back(ApplyOpacity(s.StopColor, s.StopOpacity * std::clamp(Opacity, 0.0f, 1.0f)));
  }
  if (positions.empty()) return nullptr;
  if (positions.front() > 0) {
    positions.insert(positions.begin(), 0);
    colors.insert(colors.begin(), colors.front());
  }
  const bool userSpace = Def.GetAttribute(u"gradientunits") == u"userSpaceOnUse";
  THtCanvasState transform;
  SVGParseTransform(Def.GetAttribute(u"gradienttransform"), transform);
  const float L = Box.Left, T = Box.Top, W = RectFWidth(Box), H = RectFHeight(Box);
  std::unique_ptr<THtBrush> brush;
  if (Def.Tag.str() == u"radialgradient") {
    auto coord = [&](WStringView Name, float Size, float Absent) {
      const THtPooledString& t = Def.GetAttribute(Name);
      if (t.empty()) return Absent;
      float v = Absent;
      if (WStringView(t).ends_with(u"%")) {
        SVGParseLength(t, Size, 16, v);
      } else if (SVGParseLength(t, 0, 16, v) && !userSpace) {
        v *= Size;  // a bounding-box fraction
      }
      return v;
    };
    const float cx = coord(u"cx", W, W / 2), cy = coord(u"cy", H, H / 2);
    const float r = coord(u"r", std::max(W, H), std::max(W, H) / 2);
    const float fx = coord(u"fx", W, cx), fy = coord(u"fy", H, cy);
    const float ox = userSpace ? 0 : L, oy = userSpace ? 0 : T;
    brush = THtBrush::NewRadial(CanvasClass.BrushClass(), transform, 0, 0, cx + ox, cy + oy, fx + ox, fy + oy,
                                std::max(r, 0.0f));
  } else {
    // Without coordinates the line runs from 0 % to 100 % across: the first
    // stop on the left.
    float x1 = BoxCoordinate(Def, u"x1", 0), y1 = BoxCoordinate(Def, u"y1", 0);
    float x2 = BoxCoordinate(Def, u"x2", userSpace ? 0 : 1), y2 = BoxCoordinate(Def, u"y2", 0);
    const float angle = SVGGradientAngle(x1, y1, x2, y2);
    if (x1 == x2 && y1 == y2) {
      x1 = L, y1 = T, x2 = Box.Right, y2 = Box.Bottom;
    } else if (!userSpace) {
      x1 = L + W * x1, x2 = L + W * x2, y1 = T + H * y1, y2 = T + H * y2;
    }
    // The back-end spreads the gradient over the rectangle in the angle's
    // direction: a horizontal or vertical line spans exactly its ends.
    TRectF span = Box;
    if (y1 == y2 && x1 != x2) span = {std::min(x1, x2), Box.Top, std::max(x1, x2), Box.Bottom};
    else if (x1 == x2 && y1 != y2) span = {Box.Left, std::min(y1, y2), Box.Right, std::max(y1, y2)};
    // The brush's angle runs the other way round from CSS's (0 top to
    // bottom, as backgrounds hand it over).
    brush = THtBrush::NewLinear(CanvasClass.BrushClass(), {x1, y1, x2, y2}, 180 - angle, span);
    brush->Matrix = transform;
  }
  brush->SetGradientStops(positions, colors);
  return brush;
}

}  // namespace ht
