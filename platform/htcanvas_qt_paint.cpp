// How the Qt canvas turns the engine's paths, pens and brushes into Qt's:
// the one place that reads segment kinds, dash styles and brush kinds.
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "platform/htcanvas_qt.h"
#include "platform/htcanvas_qt_paint.h"

namespace ht {

namespace {

QPointF MapExact(const THtCanvasState& m, TPointF p) {
  const TPointF q = m.TransformPoint(p);
  return {q.X, q.Y};
}

QPointF MapRounded(const THtCanvasState& m, float x, float y) {
  const TPointF q = m.TransformPoint({x, y});
  return {double(RoundCoord(q.X)), double(RoundCoord(q.Y))};
}

QTransform ToQTransform(const THtCanvasState& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.DX, m.DY); }

}  // namespace

void HtQtAppendArc(QPainterPath& out, const THtCanvasState& m, float x, float y, float w, float h, float startDegrees,
                   float sweepDegrees, bool connect) {
  double start, sweep;
  ArcParametricAngles(w, h, startDegrees, sweepDegrees, start, sweep);
  TPointFArray pts;
  ArcToBeziers(pts, x + w / 2, y + h / 2, w / 2, h / 2, start, sweep);
  if (pts.empty()) return;
  if (connect) out.lineTo(MapExact(m, pts[0]));
  else out.moveTo(MapExact(m, pts[0]));
  for (size_t i = 1; i + 3 <= pts.size(); i += 3)
    out.cubicTo(MapExact(m, pts[i]), MapExact(m, pts[i + 1]), MapExact(m, pts[i + 2]));
}

QPainterPath HtQtDevicePath(const THtCustomPath& path, const THtCanvasState& m) {
  QPainterPath out;
  out.setFillRule(path.GetWinding() ? Qt::WindingFill : Qt::OddEvenFill);
  bool open = false;      // a figure is open: the next segment continues it
  TPointF last{0, 0};     // the current end point in user space
  TPointF figureStart{0, 0};
  auto startAt = [&](TPointF p, bool rounded) {
    out.moveTo(rounded ? MapRounded(m, p.X, p.Y) : MapExact(m, p));
    figureStart = p;
    open = true;
  };
  for (const THtPathRec& s : path.Segments()) {
    switch (s.Kind) {
      case THtPathRec::kMove:
        startAt({s.X, s.Y}, true);
        last = {s.X, s.Y};
        break;
      case THtPathRec::kLine:
        // After a closed figure a line starts the next figure at its point.
        if (!open) startAt({s.X, s.Y}, true);
        else out.lineTo(MapRounded(m, s.X, s.Y));
        last = {s.X, s.Y};
        break;
      case THtPathRec::kPolyline:
        for (size_t i = 0; i < s.Points.size(); ++i) {
          if (!open) startAt(s.Points[i], true);
          else out.lineTo(MapRounded(m, s.Points[i].X, s.Points[i].Y));
          last = s.Points[i];
        }
        break;
      case THtPathRec::kCubic:
        if (!open) startAt(last, false);
        for (size_t i = 0; i + 3 <= s.Points.size(); i += 3) {
          out.cubicTo(MapExact(m, s.Points[i]), MapExact(m, s.Points[i + 1]), MapExact(m, s.Points[i + 2]));
          last = s.Points[i + 2];
        }
        break;
      case THtPathRec::kQuadratic:
        if (!open) startAt(last, false);
        for (size_t i = 0; i + 2 <= s.Points.size(); i += 2) {
          out.quadTo(MapExact(m, s.Points[i]), MapExact(m, s.Points[i + 1]));
          last = s.Points[i + 1];
        }
        break;
      case THtPathRec::kArc: {
        if (s.Points.size() < 3) break;
        const TPointF box = s.Points[0], size = s.Points[1], angles = s.Points[2];
        const int before = out.elementCount();
        HtQtAppendArc(out, m, box.X, box.Y, size.X, size.Y, angles.X, angles.Y, open);
        if (out.elementCount() > before) {
          if (!open) figureStart = {0, 0};
          open = true;
          const QPointF end = out.currentPosition();
          THtCanvasState inverse = m;
          inverse.Invert();
          last = inverse.TransformPoint({float(end.x()), float(end.y())});
        }
        break;
      }
      case THtPathRec::kEllipse: {
        if (s.Points.size() < 2) break;
        HtQtAppendArc(out, m, s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y, 0, 360, false);
        out.closeSubpath();
        open = false;
        break;
      }
      case THtPathRec::kCloseFigure:
        if (open) out.closeSubpath();
        open = false;
        last = figureStart;
        break;
      case THtPathRec::kStartFigure:
        open = false;
        break;
      default:
        break;
    }
  }
  return out;
}

QPen HtQtPen(const THtPen& pen) {
  QPen q(QColor::fromRgba(pen.GetColor()));
  q.setWidthF(double(RoundEven(std::clamp(pen.GetWidth(), 0.0f, 1e6f))));
  switch (pen.GetDashStyle()) {
    case THtPen::kDashDash: q.setStyle(Qt::DashLine); break;
    case THtPen::kDashDot: q.setStyle(Qt::DotLine); break;
    case THtPen::kDashDashDot: q.setStyle(Qt::DashDotLine); break;
    case THtPen::kDashDashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    case THtPen::kDashCustom: {
      // Lengths in units of the width, as Qt reads them; an odd list repeats.
      QList<qreal> pattern;
      for (float d : pen.DashArray) pattern.append(std::isfinite(d) ? std::clamp(double(d), 0.01, 1e4) : 1.0);
      if (pattern.size() % 2 == 1) pattern.append(pattern);
      if (!pattern.isEmpty()) {
        q.setDashPattern(pattern);
        q.setDashOffset(std::isfinite(pen.GetDashOffset()) ? pen.GetDashOffset() : 0);
      }
      break;
    }
    default: q.setStyle(Qt::SolidLine); break;
  }
  switch (pen.GetLineJoin()) {
    case THtPen::kJoinBevel: q.setJoinStyle(Qt::BevelJoin); break;
    case THtPen::kJoinRound: q.setJoinStyle(Qt::RoundJoin); break;
    default: q.setJoinStyle(Qt::MiterJoin); break;
  }
  switch (pen.GetLineCap()) {
    case THtPen::kCapSquare: q.setCapStyle(Qt::SquareCap); break;
    case THtPen::kCapRound: q.setCapStyle(Qt::RoundCap); break;
    default: q.setCapStyle(Qt::FlatCap); break;
  }
  return q;
}

QBrush HtQtBrush(const THtBrush& brush, const THtCanvasState& m) {
  auto addStops = [&](QGradient& g) {
    g.setSpread(QGradient::PadSpread);
    for (size_t i = 0; i < brush.StopColors.size() && i < brush.StopPositions.size(); ++i) {
      const float pos = brush.StopPositions[i];
      g.setColorAt(std::isfinite(pos) ? std::clamp(double(pos), 0.0, 1.0) : 0.0,
                   QColor::fromRgba(brush.StopColors[i]));
    }
  };
  if (brush.BrushKind == THtBrush::kImage) {
    // The picture as a texture: one copy is scaled by the pattern
    // rectangle's width over the picture's (on both axes) and placed at the
    // rectangle's corner, the copies repeat from there; the brush matrix and
    // the canvas's apply on top. Without a decoded picture (or for an empty
    // rectangle) nothing is filled.
    const auto* image = dynamic_cast<const THtImageLazarus*>(brush.PatternImage);
    const TRectF& r = brush.PatternRect;
    if (!image || image->Picture.isNull()) return QBrush(Qt::NoBrush);
    const QImage& picture = image->Picture;
    const double scale = double(RectFWidth(r)) / picture.width();
    if (!(scale > 0) || !std::isfinite(scale)) return QBrush(Qt::NoBrush);
    QBrush b(picture);
    THtCanvasState t = m;
    t.Multiply(brush.Matrix);
    b.setTransform(QTransform::fromScale(scale, scale) *
                   QTransform::fromTranslate(r.Left, r.Top) * ToQTransform(t));
    return b;
  }
  if (brush.StopColors.empty() || brush.BrushKind == THtBrush::kSolid)
    return QBrush(QColor::fromRgba(brush.GetColor()));
  if (brush.BrushKind == THtBrush::kLinear) {
    // The gradient line runs through the box centre in the direction of the
    // angle (0 top to bottom, 90 left to right) and just reaches its corners.
    const TRectF& r = brush.GradientRect2;
    const double a = double(brush.Angle) * M_PI / 180.0, dx = std::sin(a), dy = std::cos(a);
    const double w = RectFWidth(r), h = RectFHeight(r);
    const double half = (std::fabs(w * dx) + std::fabs(h * dy)) / 2;
    const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
    QLinearGradient g(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half);
    addStops(g);
    QBrush b(g);
    b.setTransform(ToQTransform(m));
    return b;
  }
  const auto& p = brush.RadialParams;
  QRadialGradient g(QPointF(p[2], p[3]), std::max(double(p[6]), 0.0), QPointF(p[4], p[5]));
  addStops(g);
  QBrush b(g);
  THtCanvasState t = m;
  t.Multiply(brush.Matrix);
  b.setTransform(ToQTransform(t));
  return b;
}

}  // namespace ht
