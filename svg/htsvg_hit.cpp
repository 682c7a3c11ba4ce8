// Hit testing of SVG content in user space: lines within a tolerance band,
// filled shapes inside their path, stroked ones on the stroke.
#include <algorithm>
#include <cmath>
#include <string>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_path.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw_mouse.h"
#include "render/htmldraw_paint_types.h"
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

// What a hit walk needs besides the point.
struct THitContext {
  THtCanvas* Canvas;
  const THtCanvasClass& CanvasClass;
  THtFontCollection* Fonts;
};

TSVGBaseElement* HitChildren(TElement& Parent, const TSVGState& S, float X, float Y, const THitContext& C,
                             int32_t Depth, TPointF& Local) {
  if (Depth > kSVGMaxDepth) return nullptr;
  for (int32_t i = Parent.GetCount() - 1; i >= 0; --i) {
    auto* e = dynamic_cast<TSVGBaseElement*>(Parent.GetChild(i));
    if (!e || dynamic_cast<TSVGDefsElement*>(e) || dynamic_cast<TSVGClipPathElement*>(e)) continue;
    TSVGState s;
    SVGResolveState(*e, S, s);
    if (!s.Displayed) continue;
    TPointF p{X, Y};
    THtCanvasState m;
    if (SVGElementTransform(*e, m)) {
      if (!m.Invert()) continue;
      p = m.TransformPoint(p);
    }
    if (dynamic_cast<TSVGGElement*>(e) || dynamic_cast<TSVGAElement*>(e)) {
      if (TSVGBaseElement* hit = HitChildren(*e, s, p.X, p.Y, C, Depth + 1, Local)) return hit;
      continue;
    }
    if (dynamic_cast<TSVGImageElement*>(e) || dynamic_cast<TSVGForeignObject*>(e)) {
      // Pictures and foreign objects hit inside their box.
      const float fs = s.FontSize;
      const float x = SVGAttrLength(*e, u"x", 0, fs, 0), y = SVGAttrLength(*e, u"y", 0, fs, 0);
      const float w = SVGAttrLength(*e, u"width", 0, fs, 0), h = SVGAttrLength(*e, u"height", 0, fs, 0);
      if (s.Visible && p.X >= x && p.X < x + w && p.Y >= y && p.Y < y + h) {
        Local = {p.X - x, p.Y - y};
        return e;
      }
      continue;
    }
    if (dynamic_cast<TSVGTextElement*>(e)) {
      // Text hits on its glyphs, wherever its spans place them.
      if (SVGTextHit(*e, s, p.X, p.Y, C.CanvasClass, C.Fonts)) {
        Local = p;
        return e;
      }
      continue;
    }
    if (SVGHitTestElement(*e, s, p.X, p.Y, C.Canvas, C.CanvasClass)) {
      Local = p;
      return e;
    }
  }
  return nullptr;
}

}  // namespace

TSVGBaseElement* TSVGElement::HitTestUser(float X, float Y, THtCanvas* Canvas, TPointF* Local) {
  const THtCanvasClass* cls = Canvas ? &Canvas->ClassType() : (Document ? Document->GetCanvasClass() : nullptr);
  if (!cls) cls = &THtCanvasClass::Base();
  // The state the painter starts from: the root's font size from its style.
  TSVGState base;
  if (TBaseElementStyle* style = GetStyle()) base.FontSize = style->FontSize > 0 ? std::min(style->FontSize, 10000.0f) : 16;
  TSVGState s;
  SVGResolveState(*this, base, s);
  TPointF local{X, Y};
  const THitContext context{Canvas, *cls, Document ? Document->GetFontCollection() : nullptr};
  TSVGBaseElement* hit = HitChildren(*this, s, X, Y, context, 0, local);
  if (Local) *Local = local;
  return hit;
}

void TSVGElement::HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) {
  TElement::HitTest(X, Y, Shift, NoCursor, Layer);
  if (!Document || Document->Mouse.Event.Target != this) return;
  // The point in the content box, as the paint pass maps it, then in user
  // space.
  TPaintContext P = Layer;
  GetPaintOrigin(P);
  TPointF pt{X, Y};
  InvertTransformPoint(pt);
  TRectF content;
  GetContentRect(content);
  THtCanvasState m = GetUserToBox();
  if (!m.Invert()) return;
  const TPointF user = m.TransformPoint({pt.X - P.OffsetX - content.Left, pt.Y - P.OffsetY - content.Top});
  TPointF local;
  TSVGBaseElement* hit = HitTestUser(user.X, user.Y, Document->GetCanvas(), &local);
  if (!hit) return;
  THtMouseState& M = Document->Mouse;
  M.Event.Target = hit;
  if (auto* foreign = dynamic_cast<TSVGForeignObject*>(hit); foreign && foreign->GetFlow()) {
    // Inside a foreign object the HTML element under the point is the
    // target, found as the paint pass placed the object's block (at the
    // origin of the local point).
    TPaintContext C = Layer;
    C.OffsetX = C.OffsetY = 0;
    foreign->ContentToParent(C.OffsetX, C.OffsetY);
    M.Event.Target = nullptr;
    foreign->HitTestChildren(local.X, local.Y, Shift, true, C);
    if (!M.Event.Target) M.Event.Target = foreign;
  }
}

void TSVGElement::CommitResize() {
  // The attributes first: their presentational sizes must not override the
  // inline style the inherited commit writes.
  if (const int32_t w = GetResizeWidth(); w > 0) SetAttribute(u"width", Utf8ToWide(std::to_string(w)));
  if (const int32_t h = GetResizeHeight(); h > 0) SetAttribute(u"height", Utf8ToWide(std::to_string(h)));
  TSVGBaseElement::CommitResize();
}

}  // namespace ht
