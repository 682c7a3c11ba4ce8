#include "canvas/htcanvas_path.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

namespace ht {

namespace {

// Equal by default tolerance: |a - b| <= max(min(|a|, |b|) * 1e-4, 1e-4).
bool SameValueDefault(float a, float b) { return HtFloatMatches(a, b); }
bool SamePointDefault(const TPointF& a, float x, float y) {
  return SameValueDefault(a.X, x) && SameValueDefault(a.Y, y);
}
bool Within(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
bool SamePointWithin(const TPointF& a, const TPointF& b, float tolerance) {
  return Within(a.X, b.X, tolerance) && Within(a.Y, b.Y, tolerance);
}

// Non-finite numbers never enter a path: a builder call that passes one is
// ignored as a whole.
bool AllFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
bool AllFinite(std::span<const TPointF> points) {
  for (const TPointF& p : points)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  return true;
}

double NormaliseAngle(double a) {
  // Whole turns off first for large angles: subtracting one turn at a time
  // would take for ever (or never end, where a turn is below the spacing of
  // the numbers). An infinite angle becomes NaN.
  if (!(std::fabs(a) <= 8 * kTwoPi)) a = std::fmod(a, kTwoPi);
  while (a < 0) a += kTwoPi;
  while (a > kTwoPi) a -= kTwoPi;
  return a;
}

// Cuts a sweep (radians) beyond two full turns down to one or two turns plus
// the remainder: the same end point, the same parity of whole turns (so an
// even-odd fill covers the same area), and a bounded number of curves.
double BoundSweep(double sweep) {
  if (!(std::fabs(sweep) > 2 * kTwoPi)) return sweep;
  const double magnitude = std::fabs(sweep);
  const double rest = std::fmod(magnitude, kTwoPi);
  // The whole turns that fmod took off (counted from the same remainder).
  const double whole = std::nearbyint((magnitude - rest) / kTwoPi);
  const double turns = std::fmod(whole, 2.0) == 0 ? 2 : 1;
  return std::copysign(turns * kTwoPi + rest, sweep);
}

}  // namespace

// ---------------------------------------------------------------------------
// Ellipse geometry
// ---------------------------------------------------------------------------

// tan(result) = (ry / rx) * tan(angle), in the quadrant of angle. Written with
// sine and cosine so that angles on the vertical axis (where the tangent is
// infinite) keep their quadrant.
double HtEllipseAngle(double angle, double rx, double ry) {
  if (rx == ry && rx != 0) return NormaliseAngle(angle);  // a circle: the angles agree
  if (rx == 0 || ry == 0 || !std::isfinite(rx / ry)) return NormaliseAngle(angle);
  return NormaliseAngle(std::atan2(std::sin(angle), (rx / ry) * std::cos(angle)));
}

double EllipseParamAngle(double angle, double w, double h) {
  if (w == h && w != 0) return NormaliseAngle(angle);
  if (w == 0 || h == 0 || !std::isfinite(h / w)) return NormaliseAngle(angle);
  return NormaliseAngle(std::atan2(std::sin(angle), (h / w) * std::cos(angle)));
}

TPointF EllipsePoint(const TPointF& center, double angleDegrees, double rx, double ry) {
  double a = angleDegrees * kPi / 180.0;
  return {float(center.X + rx * std::cos(a)), float(center.Y + ry * std::sin(a))};
}

void ArcToBeziers(TPointFArray& points, float cx, float cy, float rx, float ry, double start, double sweep) {
  if (sweep == 0 || !std::isfinite(sweep) || !std::isfinite(start)) return;
  sweep = BoundSweep(sweep);
  const int n = int(std::ceil(std::fabs(sweep) / (kPi / 2)));
  const double d = sweep / n;
  const double c = std::cos(d / 2), s = std::sin(d / 2);
  // Control points at 4/3 tan(d/4) along the tangents of the end points.
  const double k = 4.0 / 3.0 * std::tan(d / 4);
  const double tx[4] = {c, c + k * s, c + k * s, c};
  const double ty[4] = {-s, -s + k * c, s - k * c, s};
  points.resize(size_t(3 * n + 1));
  for (int i = 0; i < n; ++i) {
    // The template turned to the middle of curve i, scaled and moved.
    const double alpha = start + i * d + d / 2;
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    for (int j = i == 0 ? 0 : 1; j <= 3; ++j)
      points[size_t(3 * i + j)] = {float(cx + rx * (ca * tx[j] - sa * ty[j])),
                                   float(cy + ry * (sa * tx[j] + ca * ty[j]))};
  }
}

void ArcParametricAngles(float w, float h, float startDegrees, float sweepDegrees, double& start,
                         double& sweep) {
  const double g0 = double(startDegrees) * kPi / 180.0;
  const double g = BoundSweep(double(sweepDegrees) * kPi / 180.0);
  start = EllipseParamAngle(g0, w, h);
  if (!std::isfinite(g) || !std::isfinite(start)) {
    sweep = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const double end = EllipseParamAngle(g0 + g, w, h);
  // Geometric and parametric angles of a point differ by less than a quarter
  // turn, so the parametric sweep lies within half a turn of the geometric
  // one: take the whole-turn correction that comes closest to it.
  double dt = end - start;
  dt += kTwoPi * double(RoundEven((g - dt) / kTwoPi));
  sweep = dt;
}

// ---------------------------------------------------------------------------
// THtPath
// ---------------------------------------------------------------------------

constinit const THtPathClass THtPath::ClassRef{"THtPath", nullptr, &HtFactory<THtPath, THtPath, uint8_t>};

void THtPath::SetMirror(std::unique_ptr<THtCustomPath> mirror) {
  ownedMirror_ = std::move(mirror);
  Mirror = ownedMirror_.get();
}

void THtPath::Clear() { HtRaiseAbstract(); }
std::unique_ptr<THtPath> THtPath::Clone() const { HtRaiseAbstract(); }
void THtPath::AddArc(float, float, float, float, float, float, float) { HtRaiseAbstract(); }
void THtPath::AddPath(const THtPath&) { HtRaiseAbstract(); }
void THtPath::GetBounds(TRectF&, const THtCanvasState*) const { HtRaiseAbstract(); }
void THtPath::Transform(const THtCanvasState&) { HtRaiseAbstract(); }
void THtPath::MoveTo(float, float) { HtRaiseAbstract(); }
void THtPath::LineTo(float, float) { HtRaiseAbstract(); }

void THtPath::AddLine(float x1, float y1, float x2, float y2) {
  if (!AllFinite({x1, y1, x2, y2})) return;
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void THtPath::AddRect(float x, float y, float w, float h) {
  if (!AllFinite({x, y, w, h})) return;
  AddLine(x, y, x + w, y);
  LineTo(x + w, y + h);
  LineTo(x, y + h);
  LineTo(x, y);
}

void THtPath::AddRoundRect(float x, float y, float w, float h, float rx, float ry) {
  // Only the corner boxes are limited to the rectangle; the straight edges
  // use the radii as given.
  if (!AllFinite({x, y, w, h, rx, ry})) return;
  float dx = 2 * rx > w ? w : 2 * rx;
  float dy = 2 * ry > h ? h : 2 * ry;
  float l = x, t = y, r = x + w, b = y + h;
  AddLine(l + rx, t, r - rx, t);
  AddArc(r - dx, t, dx, dy, 270, 90, 1.0f);
  LineTo(r, b - ry);
  AddArc(r - dx, b - dy, dx, dy, 360, 90, 1.0f);
  LineTo(l + rx, b);
  AddArc(l, b - dy, dx, dy, 90, 90, 1.0f);
  LineTo(l, t + ry);
  AddArc(l, t, dx, dy, 180, 90, 1.0f);
}

void THtPath::AddQuadBeziers(std::span<const TPointF> points) {
  const size_t n = points.size();
  if (n < 2 || !AllFinite(points)) return;
  auto cubic = [](const TPointF& s, const TPointF& c, const TPointF& e, TPointF* out) {
    out[0] = {(2 * c.X + s.X) / 3, (2 * c.Y + s.Y) / 3};
    out[1] = {(2 * c.X + e.X) / 3, (2 * c.Y + e.Y) / 3};
    out[2] = e;
  };
  if (n == 2) {
    // The curve starts at the current end point, which only the mirror knows.
    TPointF s;
    if (Mirror) Mirror->GetLastPoint(s);
    TPointF triple[3];
    cubic(s, points[0], points[1], triple);
    AddBeziers(triple);
    return;
  }
  const size_t k = (n - 3) / 2 + 1;
  LineTo(points[0].X, points[0].Y);
  TPointFArray out(3 * k);
  for (size_t j = 0; j < k; ++j) cubic(points[2 * j], points[2 * j + 1], points[2 * j + 2], &out[3 * j]);
  AddBeziers(out);
}

WString THtPath::GetSVGPathData() const {
  if (Mirror && Mirror != this) return Mirror->GetSVGPathData();
  return WString();
}

// ---------------------------------------------------------------------------
// THtCustomPath
// ---------------------------------------------------------------------------

constinit const THtPathClass THtCustomPath::ClassRef{"THtCustomPath", &THtPath::ClassRef,
                                                     &HtFactory<THtPath, THtCustomPath, uint8_t>};

void THtCustomPath::Clear() { std::vector<THtPathRec>().swap(segments_); }

std::unique_ptr<THtPath> THtCustomPath::Clone() const {
  // A copy keeps the fill rule along with the segments (its flag is 0).
  std::unique_ptr<THtPath> p = ClassType().Create(0);
  auto* custom = dynamic_cast<THtCustomPath*>(p.get());
  assert(custom);
  if (custom) custom->Assign(*this);
  p->SetWinding(GetWinding());
  return p;
}

void THtCustomPath::Assign(const THtCustomPath& other) {
  if (&other != this) segments_ = other.segments_;
}

void THtCustomPath::AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle, float) {
  if (!AllFinite({x, y, w, h, startAngle, sweepAngle})) return;
  THtPathRec& s = AddSegment();
  s.Kind = THtPathRec::kArc;
  s.Points = {{x, y}, {w, h}, {startAngle, sweepAngle}};
}

void THtCustomPath::AddEllipse(float x, float y, float w, float h) {
  if (!AllFinite({x, y, w, h})) return;
  THtPathRec& s = AddSegment();
  s.Kind = THtPathRec::kEllipse;
  s.Points = {{x, y}, {w, h}};
}

void THtCustomPath::AddRect(float x, float y, float w, float h) {
  // No exact reserve here: it would defeat the vector's geometric growth and
  // make a path of many rectangles quadratic to build.
  if (!AllFinite({x, y, w, h})) return;
  auto point = [&](THtPathSegmentKind kind, float px, float py) {
    THtPathRec& s = AddSegment();
    s.Kind = kind;
    s.X = px;
    s.Y = py;
  };
  point(THtPathRec::kMove, x, y);
  point(THtPathRec::kLine, x + w, y);
  point(THtPathRec::kLine, x + w, y + h);
  point(THtPathRec::kLine, x, y + h);
  AddSegment().Kind = THtPathRec::kCloseFigure;
}

bool THtCustomPath::ClosedAtEnd() const {
  for (size_t i = segments_.size(); i-- > 0;) {
    if (segments_[i].Kind == THtPathRec::kStartFigure) continue;
    return segments_[i].Kind == THtPathRec::kCloseFigure;
  }
  return false;
}

void THtCustomPath::MoveTo(float x, float y) {
  if (!AllFinite({x, y})) return;
  if (!segments_.empty()) {
    THtPathRec& last = segments_.back();
    if (last.Kind == THtPathRec::kMove) {
      last.X = x;
      last.Y = y;
      return;
    }
    // After a closed figure (start-figure marks aside) the move is kept even
    // to the figure's last point: the next figure must start there.
    if (!ClosedAtEnd()) {
      TPointF p = last.Kind == THtPathRec::kLine ? TPointF{last.X, last.Y} : GetLastPoint();
      if (SamePointDefault(p, x, y)) return;  // already there
    }
  }
  THtPathRec& s = AddSegment();
  s.Kind = THtPathRec::kMove;
  s.X = x;
  s.Y = y;
}

void THtCustomPath::LineTo(float x, float y) {
  if (!AllFinite({x, y})) return;
  const size_t n = segments_.size();
  if (n > 1 && segments_[n - 1].Kind == THtPathRec::kLine &&
      (segments_[n - 2].Kind == THtPathRec::kMove || segments_[n - 2].Kind == THtPathRec::kLine)) {
    THtPathRec& last = segments_[n - 1];
    const THtPathRec& before = segments_[n - 2];
    const float tol = Tolerance;
    if (Within(last.X, x, tol) && Within(last.Y, y, tol)) return;
    // A straight run along one axis is merged into the last line, but only
    // while it keeps its direction: a line that turns back along the same
    // axis is kept, or the part it retraces would be lost to the stroke.
    auto sameDirection = [](float q, float p, float v) { return (p - q) * (v - p) >= 0; };
    if (Within(last.X, before.X, tol) && Within(last.X, x, tol) && sameDirection(before.Y, last.Y, y)) {
      last.Y = y;
      return;
    }
    if (Within(last.Y, before.Y, tol) && Within(last.Y, y, tol) && sameDirection(before.X, last.X, x)) {
      last.X = x;
      return;
    }
  } else if (ClosedAtEnd()) {
    // After a close, a line starts the next figure at its end point, even
    // where the closed figure ended, so that the lines after it count from there.
    THtPathRec& s = AddSegment();
    s.Kind = THtPathRec::kMove;
    s.X = x;
    s.Y = y;
    return;
  } else if (SamePointWithin(GetLastPoint(), {x, y}, Tolerance)) {
    return;
  }
  THtPathRec& s = AddSegment();
  s.Kind = THtPathRec::kLine;
  s.X = x;
  s.Y = y;
}

void THtCustomPath::AddBeziers(std::span<const TPointF> points) {
  if (points.size() < 3 || !AllFinite(points.first(points.size() - points.size() % 3))) return;
  TPointF s = GetLastPoint();
  for (size_t i = 0; i + 3 <= points.size(); i += 3) {
    const TPointF& c1 = points[i];
    const TPointF& c2 = points[i + 1];
    const TPointF& e = points[i + 2];
    // A curve that never leaves its start point is nothing; a closed loop
    // (end at the start, control points elsewhere) is a visible curve.
    if (SamePointWithin(e, s, Tolerance) && SamePointWithin(c1, s, Tolerance) &&
        SamePointWithin(c2, s, Tolerance)) {
      LineTo(e.X, e.Y);
    } else {
      THtPathRec& seg = AddSegment();
      seg.Kind = THtPathRec::kCubic;
      seg.Points = {c1, c2, e};
    }
    s = e;
  }
}

void THtCustomPath::AddPath(const THtPath& other) {
  const auto* o = dynamic_cast<const THtCustomPath*>(&other);
  if (!o) HtRaise<EInvalidCast>("Invalid class typecast");
  if (o == this) {
    std::vector<THtPathRec> copy = segments_;
    segments_.insert(segments_.end(), copy.begin(), copy.end());
  } else {
    segments_.insert(segments_.end(), o->segments_.begin(), o->segments_.end());
  }
}

namespace {

// The current end point after the given segments; false when there is none.
bool LastPointOf(const std::vector<THtPathRec>& segs, TPointF& p) {
  for (size_t i = segs.size(); i-- > 0;) {
    const THtPathRec& s = segs[i];
    switch (s.Kind) {
      case THtPathRec::kStartFigure:
      case THtPathRec::kCloseFigure:
        continue;
      case THtPathRec::kMove:
      case THtPathRec::kLine:
        p = {s.X, s.Y};
        return true;
      case THtPathRec::kArc: {
        if (s.Points.size() < 3) break;
        const TPointF& box = s.Points[0];
        const TPointF& size = s.Points[1];
        const TPointF& ang = s.Points[2];
        TPointF center{box.X + size.X / 2, box.Y + size.Y / 2};
        double a = EllipseParamAngle((double(ang.X) + ang.Y) * kPi / 180.0, size.X, size.Y);
        p = EllipsePoint(center, a * 180.0 / kPi, size.X / 2.0, size.Y / 2.0);
        return true;
      }
      case THtPathRec::kEllipse:
        // A whole ellipse starts and ends at angle 0.
        if (s.Points.size() < 2) break;
        p = {s.Points[0].X + s.Points[1].X, s.Points[0].Y + s.Points[1].Y / 2};
        return true;
      default:  // cubic, quadratic, polyline
        if (s.Points.empty()) break;
        p = s.Points.back();
        return true;
    }
    break;
  }
  p = {0, 0};
  return false;
}

}  // namespace

void THtCustomPath::GetLastPoint(TPointF& p) const { LastPointOf(segments_, p); }

bool THtCustomPath::HasCurves() const {
  for (const THtPathRec& s : segments_)
    if (s.Kind == THtPathRec::kCubic || s.Kind == THtPathRec::kArc || s.Kind == THtPathRec::kEllipse ||
        s.Kind == THtPathRec::kQuadratic)
      return true;
  return false;
}

void THtCustomPath::GetBounds(TRectF& r, const THtCanvasState* matrix) const {
  if (segments_.empty()) {
    r = {0, 0, 0, 0};
    return;
  }
  // Every coordinate a float can hold widens the rectangle; an edge that no
  // point reached becomes 0.
  constexpr float kStart = std::numeric_limits<float>::infinity();
  r = {kStart, kStart, -kStart, -kStart};
  auto widen = [&](float x, float y) {
    r.Left = std::min(r.Left, x);
    r.Top = std::min(r.Top, y);
    r.Right = std::max(r.Right, x);
    r.Bottom = std::max(r.Bottom, y);
  };
  for (const THtPathRec& s : segments_) {
    switch (s.Kind) {
      case THtPathRec::kMove:
      case THtPathRec::kLine:
        widen(s.X, s.Y);
        break;
      case THtPathRec::kArc:
      case THtPathRec::kEllipse:
        if (s.Points.size() >= 2) {
          widen(s.Points[0].X, s.Points[0].Y);
          widen(s.Points[0].X + s.Points[1].X, s.Points[0].Y + s.Points[1].Y);
        }
        break;
      case THtPathRec::kStartFigure:
      case THtPathRec::kCloseFigure:
        break;
      default:
        for (const TPointF& p : s.Points) widen(p.X, p.Y);
    }
  }
  if (r.Left == kStart) r.Left = 0;
  if (r.Top == kStart) r.Top = 0;
  if (r.Right == -kStart) r.Right = 0;
  if (r.Bottom == -kStart) r.Bottom = 0;
  if (matrix) {
    TRectF q;
    matrix->TransformRect(r, q);
    r = q;
  }
}

void THtCustomPath::Transform(const THtCanvasState& matrix) {
  std::vector<THtPathRec> out;
  out.reserve(segments_.size());
  auto map = [&](TPointF p) { return matrix.TransformPoint(p); };
  // Appends the cubic approximation of an arc as plain triples, after joining
  // it to the current end point (or starting a figure at it when there is
  // none), so that every reader of cubic segments takes it right.
  auto appendCurves = [&](const TPointFArray& pts, bool closeAfter) {
    if (pts.empty()) return;
    TPointF start = map(pts[0]);
    TPointF last;
    bool hasPoint = LastPointOf(out, last);
    for (size_t k = out.size(); hasPoint && k-- > 0;) {
      if (out[k].Kind == THtPathRec::kStartFigure) continue;
      if (out[k].Kind == THtPathRec::kCloseFigure) hasPoint = false;  // the next figure starts here
      break;
    }
    if (!hasPoint || closeAfter || !SamePointWithin(last, start, Tolerance)) {
      THtPathRec& j = out.emplace_back();
      j.Kind = (!hasPoint || closeAfter) ? THtPathRec::kMove : THtPathRec::kLine;
      j.X = start.X;
      j.Y = start.Y;
    }
    if (pts.size() < 4) return;
    THtPathRec& c = out.emplace_back();
    c.Kind = THtPathRec::kCubic;
    c.Points.resize(pts.size() - 1);
    for (size_t i = 1; i < pts.size(); ++i) c.Points[i - 1] = map(pts[i]);
    if (closeAfter) out.emplace_back().Kind = THtPathRec::kCloseFigure;
  };
  for (THtPathRec& s : segments_) {
    switch (s.Kind) {
      case THtPathRec::kMove:
      case THtPathRec::kLine: {
        TPointF p = map({s.X, s.Y});
        s.X = p.X;
        s.Y = p.Y;
        out.push_back(std::move(s));
        break;
      }
      case THtPathRec::kArc: {
        if (s.Points.size() < 3) break;
        const TPointF box = s.Points[0], size = s.Points[1], ang = s.Points[2];
        double start, sweep;
        ArcParametricAngles(size.X, size.Y, ang.X, ang.Y, start, sweep);
        TPointFArray pts;
        ArcToBeziers(pts, box.X + size.X / 2, box.Y + size.Y / 2, size.X / 2, size.Y / 2, start, sweep);
        if (pts.empty()) {
          // No sweep: only the join to the start point remains.
          TPointF p = EllipsePoint({box.X + size.X / 2, box.Y + size.Y / 2},
                                   start * 180.0 / kPi, size.X / 2.0, size.Y / 2.0);
          pts = {p};
        }
        appendCurves(pts, false);
        break;
      }
      case THtPathRec::kEllipse: {
        if (s.Points.size() < 2) break;
        if (matrix.Kind <= THtCanvasState::kTranslation) {
          s.Points[0] = map(s.Points[0]);
          out.push_back(std::move(s));
          break;
        }
        // A scale or rotation changes the ellipse's shape or axes: it becomes
        // a closed figure of curves.
        const TPointF box = s.Points[0], size = s.Points[1];
        TPointFArray pts;
        ArcToBeziers(pts, box.X + size.X / 2, box.Y + size.Y / 2, size.X / 2, size.Y / 2, 0, kTwoPi);
        appendCurves(pts, true);
        break;
      }
      case THtPathRec::kStartFigure:
      case THtPathRec::kCloseFigure:
        out.push_back(std::move(s));
        break;
      default:
        for (TPointF& p : s.Points) p = map(p);
        out.push_back(std::move(s));
    }
  }
  segments_ = std::move(out);
}

bool THtCustomPath::IsRectangle() const {
  const size_t n = segments_.size();
  if (n > 7) return false;
  // One figure: optional start-figure marks, a move, three or four lines
  // along alternating axes, then optional close- and start-figure marks.
  size_t i = 0;
  while (i < n && segments_[i].Kind == THtPathRec::kStartFigure) ++i;
  if (i >= n || segments_[i].Kind != THtPathRec::kMove) return false;
  TPointF pts[5];
  int count = 0;
  pts[count++] = {segments_[i].X, segments_[i].Y};
  for (++i; i < n && segments_[i].Kind == THtPathRec::kLine; ++i) {
    if (count == 5) return false;
    pts[count++] = {segments_[i].X, segments_[i].Y};
  }
  for (; i < n; ++i)
    if (segments_[i].Kind != THtPathRec::kCloseFigure && segments_[i].Kind != THtPathRec::kStartFigure)
      return false;
  const int lines = count - 1;
  if (lines != 3 && lines != 4) return false;
  auto horizontal = [](const TPointF& a, const TPointF& b) {
    return SameValueDefault(a.Y, b.Y) && !SameValueDefault(a.X, b.X);
  };
  auto vertical = [](const TPointF& a, const TPointF& b) {
    return SameValueDefault(a.X, b.X) && !SameValueDefault(a.Y, b.Y);
  };
  // The closing edge (implied for three lines) completes the cycle of edges.
  TPointF cycle[5];
  for (int k = 0; k < count; ++k) cycle[k] = pts[k];
  int edges = lines;
  if (lines == 3) {
    cycle[4] = pts[0];
    edges = 4;
  } else if (!SamePointDefault(pts[4], pts[0].X, pts[0].Y)) {
    return false;
  }
  const bool firstHorizontal = horizontal(cycle[0], cycle[1]);
  for (int k = 0; k < edges; ++k) {
    bool wantHorizontal = (k % 2 == 0) == firstHorizontal;
    if (wantHorizontal ? !horizontal(cycle[k], cycle[k + 1]) : !vertical(cycle[k], cycle[k + 1]))
      return false;
  }
  return true;
}

}  // namespace ht
