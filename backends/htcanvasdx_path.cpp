/*
 * Builds Direct2D path geometry figure by figure and records the same operations in a mirror path.
 * The public drawing methods feed both: a native helper writes to the open sink, then the mirror
 * gets the same call. A geometry can be written only once, so whatever reads it closes the sink
 * first, and from then on drawing calls add nothing to it. Clearing a non-empty path or
 * transforming one opens a new geometry; Transform fills it by replaying the mirror. The native
 * helpers must therefore never write to the mirror themselves.
 */
#include "backends/htcanvasdx_path.h"

#include <cmath>
#include <numbers>

#include "backends/htdirect2d.h"

namespace ht {

namespace {

D2D1_POINT_2F P(TPointF p) { return {p.X, p.Y}; }

// The point of the ellipse (centre C, radii RX, RY) on the ray at the
// geometric angle A (degrees).
TPointF EllipseRayPoint(TPointF c, float rx, float ry, double degrees) {
  // Uses the polar form of the ellipse, since a geometric angle is not the angle parameter of its
  // equation. With rx 4, ry 2 and 90 degrees, d is 4 and the point lies 4 * 2 / 4 = 2 below the
  // centre.
  const double a = degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(a), sn = std::sin(a);
  const double d = std::sqrt(double(ry) * ry * cs * cs + double(rx) * rx * sn * sn);
  // Both radii are zero here; the centre avoids a division by zero.
  if (d == 0) return c;
  return {float(c.X + rx * ry * cs / d), float(c.Y + rx * ry * sn / d)};
}

}  // namespace

const THtPathClass THtPathDX::ClassRef{"THtPathDX", &THtPath::ClassRef, &HtFactory<THtPath, THtPathDX, uint8_t>};
const THtBitmapClass THtBitmapDX::ClassRef{"THtBitmapDX", &THtBitmapGP::ClassRef,
                                           &HtFactory<THtBitmap, THtBitmapDX, int32_t, int32_t, bool>};

// The mirror exists from here on, and the other methods use it without a null check.
THtPathDX::THtPathDX(uint8_t flag) : THtPath(flag) {
  Open();
  SetMirror(std::make_unique<THtCustomPath>(flag));
}

THtPathDX::~THtPathDX() {
  // A sink left open is closed quietly; its geometry goes with the path.
  if (sink_) sink_->Close();
}

// Starts an empty geometry and resets the figure state to match. The members are replaced only
// after both Direct2D calls have been checked.
void THtPathDX::Open() {
  TComPtr<ID2D1PathGeometry> path;
  HtOleCheck(GetD2DHelper().Factory->CreatePathGeometry(path.Put()));
  TComPtr<ID2D1GeometrySink> sink;
  HtOleCheck(path->Open(sink.Put()));
  // A new sink uses the alternate rule, so only the non-zero rule has to be set, and it must be
  // set before any figure begins.
  if (Winding) sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  geometry_ = path;
  sink_ = sink;
  closed_ = false;
  empty_ = true;
  figureEnded_ = true;
  rectRule_ = false;
}

// Const because reading methods such as Geometry and Clone need it; the members it changes are
// mutable for that reason. Calling it again does nothing.
void THtPathDX::Close() const {
  if (closed_) return;
  // Direct2D fails to close a sink that still has a figure open.
  if (!figureEnded_ && sink_) sink_->EndFigure(D2D1_FIGURE_END_OPEN);
  figureEnded_ = true;
  if (sink_) {
    HRESULT hr = sink_->Close();
    sink_.Reset();
    // Marked closed before the result is checked, so a failed close is not tried a second time.
    closed_ = true;
    HtOleCheck(hr);
  }
  closed_ = true;
  // GetBounds calls Close again. That call returns at once because closed_ is already set; setting
  // it later would make the two call each other without end.
  GetBounds(bounds_, nullptr);
}

ID2D1Geometry* THtPathDX::Geometry() const {
  Close();
  return geometry_.Get();
}

// Call this before adding figures, as Direct2D takes a fill mode only before the first one. On a
// closed path only the stored value changes, and the geometry follows when it is next rebuilt.
void THtPathDX::SetWinding(bool value) {
  if (value == Winding) return;
  if (sink_) sink_->SetFillMode(value ? D2D1_FILL_MODE_WINDING : D2D1_FILL_MODE_ALTERNATE);
  Winding = value;
}

// The winding setting survives, since Open applies it to the new sink. A clone that shares the old
// geometry keeps its own reference and is not affected.
void THtPathDX::Clear() {
  if (empty_) return;
  Close();
  geometry_.Reset();
  Open();
  Mirror->Clear();
}

std::unique_ptr<THtPath> THtPathDX::Clone() const {
  Close();
  auto copy = std::make_unique<THtPathDX>(Flag);
  // The copy's own empty geometry is closed only to release its sink before the shared geometry
  // takes its place.
  copy->Close();
  copy->geometry_ = geometry_;
  copy->bounds_ = bounds_;
  copy->empty_ = empty_;
  copy->Winding = Winding;
  copy->Mirror->Assign(*Mirror);
  return copy;
}

// True means that p became the start of a new figure, so the caller must not add a line to p as
// well. False leaves the open figure as it was.
bool THtPathDX::BeginFigureIfNeeded(TPointF p) {
  if (!empty_ && !figureEnded_) return false;
  if (sink_) sink_->BeginFigure(P(p), D2D1_FIGURE_BEGIN_FILLED);
  empty_ = false;
  figureEnded_ = false;
  current_ = p;
  return true;
}

void THtPathDX::EndOpenFigure() {
  if (!figureEnded_ && !empty_ && sink_) sink_->EndFigure(D2D1_FIGURE_END_OPEN);
  figureEnded_ = true;
}

// With no figure open the point only starts one, so a first LineTo acts like a MoveTo.
void THtPathDX::NativeLineTo(TPointF p) {
  if (BeginFigureIfNeeded(p)) return;
  if (sink_) sink_->AddLine(P(p));
  current_ = p;
}

void THtPathDX::MoveTo(float x, float y) {
  EndOpenFigure();
  BeginFigureIfNeeded({x, y});
  Mirror->MoveTo(x, y);
}

void THtPathDX::LineTo(float x, float y) {
  NativeLineTo({x, y});
  Mirror->LineTo(x, y);
}

void THtPathDX::AddLine(float x1, float y1, float x2, float y2) {
  BeginFigureIfNeeded({x1, y1});
  NativeLineTo({x2, y2});
  Mirror->AddLine(x1, y1, x2, y2);
}

// Reads triples of two control points and an end point, each curve starting where the last one
// stopped. With no figure open, the first control point is also the start. Points left over are
// ignored: 7 points give two curves.
void THtPathDX::NativeBeziers(std::span<const TPointF> points) {
  if (points.size() < 3) return;
  BeginFigureIfNeeded(points[0]);
  for (size_t i = 0; i + 3 <= points.size(); i += 3) {
    D2D1_BEZIER_SEGMENT s{P(points[i]), P(points[i + 1]), P(points[i + 2])};
    if (sink_) sink_->AddBezier(&s);
    current_ = points[i + 2];
  }
}

void THtPathDX::AddBeziers(std::span<const TPointF> points) {
  NativeBeziers(points);
  Mirror->AddBeziers(points);
}

// Two points are a control and an end point continuing the open figure. From three on, the first
// is a start point: 5 points give two curves, and 4 give one with the last point ignored.
void THtPathDX::NativeQuadBeziers(std::span<const TPointF> points) {
  if (points.size() < 2) return;
  size_t i = 0;
  if (points.size() >= 3) {
    // The start point, then (control, end) pairs.
    if (!BeginFigureIfNeeded(points[0])) NativeLineTo(points[0]);
    i = 1;
  } else {
    BeginFigureIfNeeded(points[0]);
  }
  for (; i + 2 <= points.size(); i += 2) {
    D2D1_QUADRATIC_BEZIER_SEGMENT s{P(points[i]), P(points[i + 1])};
    if (sink_) sink_->AddQuadraticBezier(&s);
    current_ = points[i + 1];
  }
}

void THtPathDX::AddQuadBeziers(std::span<const TPointF> points) {
  NativeQuadBeziers(points);
  Mirror->AddQuadBeziers(points);
}

void THtPathDX::NativeArc(float x, float y, float w, float h, float startAngle, float sweepAngle) {
  if (w <= 0 || h <= 0) {
    NativeLineTo({x, y});
    return;
  }
  // The arc goes into the geometry as cubic curves (at most a quarter turn
  // each), the same curves the recorded path and the other back-ends use:
  // arcs of a whole turn or more stay whole, and renderers without native
  // arc segments draw them alike.
  double start = 0, sweep = 0;
  ArcParametricAngles(w, h, startAngle, sweepAngle, start, sweep);
  TPointFArray points;
  ArcToBeziers(points, x + w / 2, y + h / 2, w / 2, h / 2, start, sweep);
  // No curves came back, so the arc shrinks to its start point on the ellipse, which begins a
  // figure or ends a line.
  if (points.empty()) {
    const TPointF p = EllipseRayPoint({x + w / 2, y + h / 2}, w / 2, h / 2, startAngle);
    if (!BeginFigureIfNeeded(p)) NativeLineTo(p);
    return;
  }
  // An open figure is joined to the arc by a straight line. points[0] is the arc's start and the
  // rest are triples, so a single quarter turn has 4 points.
  if (!BeginFigureIfNeeded(points[0])) NativeLineTo(points[0]);
  NativeBeziers(std::span<const TPointF>(points).subspan(1));
}

void THtPathDX::AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle, float) {
  NativeArc(x, y, w, h, startAngle, sweepAngle);
  Mirror->AddArc(x, y, w, h, startAngle, sweepAngle, 1.0f);
}

void THtPathDX::NativeRect(float x, float y, float w, float h) {
  // The rule can change only while the path has no figure. rectRule_ remembers the switch because
  // Winding does not show it.
  if (empty_) {
    if (sink_) sink_->SetFillMode(D2D1_FILL_MODE_WINDING);
    rectRule_ = true;
  }
  BeginFigureIfNeeded({x, y});
  NativeLineTo({x + w, y});
  NativeLineTo({x + w, y + h});
  NativeLineTo({x, y + h});
  NativeLineTo({x, y});
  if (sink_) sink_->EndFigure(D2D1_FIGURE_END_CLOSED);
  figureEnded_ = true;
}

void THtPathDX::AddRect(float x, float y, float w, float h) {
  NativeRect(x, y, w, h);
  Mirror->AddRect(x, y, w, h);
}

void THtPathDX::NativeRoundRect(float x, float y, float w, float h, float rx, float ry) {
  // A radius cannot pass half the side: with w 10, an rx of 8 becomes 5.
  rx = std::min(std::fabs(rx), std::fabs(w) / 2);
  ry = std::min(std::fabs(ry), std::fabs(h) / 2);
  EndOpenFigure();
  if (rx <= 0 || ry <= 0) {
    NativeRect(x, y, w, h);
    return;
  }
  // Clockwise from the top edge: each corner a quarter of the ellipse of
  // size 2 RX x 2 RY in that corner, joined by the straight edges.
  BeginFigureIfNeeded({x + rx, y});
  // Angles grow clockwise from the right, so 270 to 360 is the top right corner. With x 0, w 10
  // and rx 2 its ellipse spans 6 to 10. Each following arc first draws the straight edge that
  // leads to it.
  NativeArc(x + w - 2 * rx, y, 2 * rx, 2 * ry, 270, 90);
  NativeArc(x + w - 2 * rx, y + h - 2 * ry, 2 * rx, 2 * ry, 0, 90);
  NativeArc(x, y + h - 2 * ry, 2 * rx, 2 * ry, 90, 90);
  NativeArc(x, y, 2 * rx, 2 * ry, 180, 90);
  if (sink_) sink_->EndFigure(D2D1_FIGURE_END_CLOSED);
  figureEnded_ = true;
}

void THtPathDX::AddRoundRect(float x, float y, float w, float h, float rx, float ry) {
  NativeRoundRect(x, y, w, h, rx, ry);
  Mirror->AddRoundRect(x, y, w, h, rx, ry);
}

void THtPathDX::CloseFigure() {
  if (!figureEnded_ && !empty_) {
    if (sink_) sink_->EndFigure(D2D1_FIGURE_END_CLOSED);
    figureEnded_ = true;
  }
  Mirror->CloseFigure();
}

// Replays through the public methods, so this path's mirror receives the figures as well as its
// geometry. A path without a recorded copy raises EInvalidCast.
void THtPathDX::AddPath(const THtPath& other) {
  const THtCustomPath* recorded = other.GetMirror();
  if (!recorded) HtRaise<EInvalidCast>("Invalid class typecast");
  // A copy: other may be this path.
  const std::vector<THtPathRec> segments = recorded->Segments();
  for (const THtPathRec& s : segments) {
    switch (s.Kind) {
      using enum THtPathSegmentKind;
      case kMove: MoveTo(s.X, s.Y); break;
      case kLine: LineTo(s.X, s.Y); break;
      case kCubic: AddBeziers(s.Points); break;
      case kArc:
        // An arc record packs its numbers as three points: position, size, then start and sweep
        // angle.
        AddArc(s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y, s.Points[2].X, s.Points[2].Y, 1.0f);
        break;
      case kStartFigure: StartFigure(); break;
      case kCloseFigure: CloseFigure(); break;
      case kEllipse: AddEllipse(s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y); break;
      case kQuadratic: AddQuadBeziers(s.Points); break;
      case kPolyline:
        for (size_t i = 0; i < s.Points.size(); ++i) {
          if (i == 0) MoveTo(s.Points[i].X, s.Points[i].Y);
          else LineTo(s.Points[i].X, s.Points[i].Y);
        }
        break;
    }
  }
}

void THtPathDX::NativeSegment(const THtPathRec& s) {
  switch (s.Kind) {
    using enum THtPathSegmentKind;
    case kMove:
      EndOpenFigure();
      BeginFigureIfNeeded({s.X, s.Y});
      break;
    case kLine: NativeLineTo({s.X, s.Y}); break;
    case kCubic: NativeBeziers(s.Points); break;
    case kArc:
      NativeArc(s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y, s.Points[2].X, s.Points[2].Y);
      break;
    case kStartFigure: break;
    case kCloseFigure:
      if (!figureEnded_ && !empty_) {
        if (sink_) sink_->EndFigure(D2D1_FIGURE_END_CLOSED);
        figureEnded_ = true;
      }
      break;
    case kEllipse: NativeArc(s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y, 0, 359.9f); break;
    case kQuadratic: NativeQuadBeziers(s.Points); break;
    case kPolyline:
      for (size_t i = 0; i < s.Points.size(); ++i) {
        if (i == 0) {
          EndOpenFigure();
          BeginFigureIfNeeded(s.Points[i]);
        } else {
          NativeLineTo(s.Points[i]);
        }
      }
      break;
  }
}

void THtPathDX::Transform(const THtCanvasState& matrix) {
  Mirror->Transform(matrix);
  // The native geometry cannot be changed once made: a new one is built
  // from the transformed figures, with the fill rule the old one had.
  const bool rectRule = rectRule_;
  Close();
  geometry_.Reset();
  Open();
  if (rectRule && !Winding) sink_->SetFillMode(D2D1_FILL_MODE_WINDING);
  rectRule_ = rectRule;
  // The native helpers are used here because the public methods would append to the very list
  // being read.
  for (const THtPathRec& s : Mirror->Segments()) NativeSegment(s);
  if (!Mirror->Segments().empty()) empty_ = false;
}

void THtPathDX::GetBounds(TRectF& r, const THtCanvasState* matrix) const {
  Close();
  if (Mirror->IsEmpty() || !geometry_) {
    r = {};
    return;
  }
  // The bounds are those of the outline without any pen width, in the coordinates that matrix maps
  // to; a null matrix keeps the path's own.
  D2D1_MATRIX_3X2_F m = D2DIdentity();
  if (matrix) m = {{{matrix->M11, matrix->M12, matrix->M21, matrix->M22, matrix->DX, matrix->DY}}};
  D2D1_RECT_F b;
  HtOleCheck(geometry_->GetBounds(&m, &b));
  r = {b.left, b.top, b.right, b.bottom};
}

}  // namespace ht
