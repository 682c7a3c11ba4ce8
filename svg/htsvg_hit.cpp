// Hit testing of SVG content in user space: lines within a tolerance band,
// filled shapes inside their path, stroked ones on the stroke.
#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_path.h"
#include "svg/htsvg_paint.h"

namespace ht {

namespace {

bool HasPaint(const TSVGPaint& P) { return P.Kind == 2 || P.Kind == 3 || (P.Kind == 1 && P.Color != kSVGNoPaint && P.Color != 0); }

// A line hits within tolerance T: its bounding box, grown by one pixel on
// both sides at a time until it is at least T wide and high, must hold the
// point; a line that is long in both directions must also pass within T.
bool HitLine(float X1, float Y1, float X2, float Y2, float T, float X, float Y) {
  float l = std::min(X1, X2), r = std::max(X1, X2), t = std::min(Y1, Y2), b = std::max(Y1, Y2);
  const float w0 = r - l, h0 = b - t;
  for (int i = 0; r - l < T && i < 100000; ++i) l -= 1, r += 1;
  for (int i = 0; b - t < T && i < 100000; ++i) t -= 1, b += 1;
  if (X < l || X > r || Y < t || Y > b) return false;
  if (T < w0 && T < h0) {
    const double dx = double(X2) - X1, dy = double(Y2) - Y1, len = std::hypot(dx, dy);
    if (len <= 0) return true;
    const double dist = std::fabs(dy * (X - X1) - dx * (Y - Y1)) / len;
    return dist < T;
  }
  return true;
}

}  // namespace

bool SVGHitTestElement(TSVGBaseElement& E, const TSVGState& S, float X, float Y, THtCanvas* Canvas,
                       const THtCanvasClass& CanvasClass) {
  if (!S.Displayed || !S.Visible) return false;
  const bool stroked = HasPaint(S.Stroke) && S.StrokeWidth > 0;
  if (auto* line = dynamic_cast<TSVGLineElement*>(&E)) {
    const float fs = S.FontSize;
    const float t = std::max(stroked ? S.StrokeWidth : 0.0f, 4.0f);
    return HitLine(SVGAttrLength(*line, u"x1", 0, fs, 0), SVGAttrLength(*line, u"y1", 0, fs, 0),
                   SVGAttrLength(*line, u"x2", 0, fs, 0), SVGAttrLength(*line, u"y2", 0, fs, 0), t, X, Y);
  }
  std::unique_ptr<THtPath> path = E.BuildPath(CanvasClass, S);
  if (!path || path->IsEmpty()) return false;
  const TRectF box = path->GetBoundsRect();
  const float half = stroked ? S.StrokeWidth / 2 : 0;
  if (X < box.Left - half || X > box.Right + half || Y < box.Top - half || Y > box.Bottom + half) return false;
  if (HasPaint(S.Fill)) {
    path->SetWinding(S.FillRule == 0);
    return Canvas ? Canvas->PointInPath(*path, X, Y) : true;
  }
  if (!stroked) return false;
  if (Canvas) return Canvas->PointOnStroke(*path, X, Y, std::max(S.StrokeWidth, 2.0f));
  // Without a canvas: on the band along the bounding box.
  return X < box.Left + half || X > box.Right - half || Y < box.Top + half || Y > box.Bottom - half;
}

namespace {

TSVGBaseElement* HitChildren(TElement& Parent, const TSVGState& S, float X, float Y, THtCanvas* Canvas,
                             const THtCanvasClass& CanvasClass, int32_t Depth) {
  if (Depth > kSVGMaxDepth) return nullptr;
  for (int32_t i = Parent.GetCount() - 1; i >= 0; --i) {
    auto* e = dynamic_cast<TSVGBaseElement*>(Parent.GetChild(i));
    if (!e || dynamic_cast<TSVGDefsElement*>(e) || dynamic_cast<TSVGClipPathElement*>(e)) continue;
    TSVGState s;
    SVGResolveState(*e, S, s);
    if (!s.Displayed) continue;
    TPointF p{X, Y};
    THtCanvasState m;
    if (SVGParseTransform(e->GetAttribute(u"transform"), m) && m.Kind != THtCanvasState::kIdentity) {
      if (!m.Invert()) continue;
      p = m.TransformPoint(p);
    }
    if (dynamic_cast<TSVGGElement*>(e) || dynamic_cast<TSVGAElement*>(e)) {
      if (TSVGBaseElement* hit = HitChildren(*e, s, p.X, p.Y, Canvas, CanvasClass, Depth + 1)) return hit;
      continue;
    }
    if (dynamic_cast<TSVGTextElement*>(e) || dynamic_cast<TSVGImageElement*>(e) || dynamic_cast<TSVGForeignObject*>(e))
      continue;
    if (SVGHitTestElement(*e, s, p.X, p.Y, Canvas, CanvasClass)) return e;
  }
  return nullptr;
}

}  // namespace

TSVGBaseElement* TSVGElement::HitTestUser(float X, float Y, THtCanvas* Canvas) {
  const THtCanvasClass* cls = Canvas ? &Canvas->ClassType() : (Document ? Document->GetCanvasClass() : nullptr);
  if (!cls) cls = &THtCanvasClass::Base();
  TSVGState s;
  SVGResolveState(*this, TSVGState(), s);
  return HitChildren(*this, s, X, Y, Canvas, *cls, 0);
}

}  // namespace ht
