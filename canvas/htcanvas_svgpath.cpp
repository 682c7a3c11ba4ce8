#include "canvas/htcanvas_svgpath.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "base/htutils_parser.h"
#include "canvas/htcanvas_svgwriter.h"

namespace ht {

namespace {

struct TPointD {
  double X = 0, Y = 0;
};

TPointF ToF(const TPointD& p) { return {float(p.X), float(p.Y)}; }
TPointD ToD(const TPointF& p) { return {p.X, p.Y}; }

// Whether a float holds V as a finite number (false for NaN and infinities).
bool FitsFloat(double v) { return std::fabs(v) <= FLT_MAX; }
bool FitsFloat(const TPointD& p) { return FitsFloat(p.X) && FitsFloat(p.Y); }

// Radii so large that the chord is less than this part of them (measured as
// the SVG notes' lambda, chord over radii squared) are scaled down to it: the
// centre and angles of a larger ellipse no longer fit the floats of a path,
// and the arc is then a straight line to within a hair's breadth anyway.
constexpr double kMinArcLambda = 1.0 / (4096.0 * 4096.0);

}  // namespace

// ---------------------------------------------------------------------------
// Elliptical arcs
// ---------------------------------------------------------------------------

bool SVGArcToCenter(double x1, double y1, double x2, double y2, double rx, double ry, double rotation,
                    bool largeArc, bool sweep, THtSVGArcCenter& out, const THtPath* path, bool geometric) {
  if (x1 == x2 && y1 == y2) return false;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) return false;
  const double phi = rotation * kPi / 180.0;
  const double cosPhi = rotation == 0 ? 1.0 : std::cos(phi), sinPhi = rotation == 0 ? 0.0 : std::sin(phi);
  const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  const double x1p = cosPhi * dx + sinPhi * dy;
  const double y1p = -sinPhi * dx + cosPhi * dy;
  double rx2 = rx * rx, ry2 = ry * ry;
  const double x1p2 = x1p * x1p, y1p2 = y1p * y1p;
  // Radii too small for the chord are scaled up until the arc just fits.
  // (In double precision even tiny radii need no special case.) Radii far
  // too large for it are scaled down the same way.
  const double lambda = x1p2 / rx2 + y1p2 / ry2;
  if (!std::isfinite(lambda)) return false;
  if (lambda > 1 || lambda < kMinArcLambda) {
    const double s = lambda > 1 ? std::sqrt(lambda) : std::sqrt(lambda / kMinArcLambda);
    rx *= s;
    ry *= s;
    rx2 = rx * rx;
    ry2 = ry * ry;
  }
  const double sign = (largeArc == sweep) ? -1.0 : 1.0;
  const double q = (rx2 * ry2 - rx2 * y1p2 - ry2 * x1p2) / (rx2 * y1p2 + ry2 * x1p2);
  const double coef = q > 0 ? sign * std::sqrt(q) : 0.0;
  const double cxp = coef * rx * y1p / ry;
  const double cyp = -coef * ry * x1p / rx;
  out.CX = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
  out.CY = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
  out.RX = rx;
  out.RY = ry;
  const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
  const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
  const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
  double theta1 = std::acos(std::clamp(ux / lu, -1.0, 1.0));
  if (uy < 0) theta1 = -theta1;
  if (theta1 < 0) theta1 += kTwoPi;
  double delta = std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0));
  if (ux * vy - uy * vx < 0) delta = -delta;
  // The unit vectors give the sweep between the two end points; the flag
  // chooses the direction.
  if (!sweep && delta > 0) delta -= kTwoPi;
  if (sweep && delta < 0) delta += kTwoPi;
  out.Theta1 = theta1;
  out.DeltaTheta = delta;
  out.StartAngle = out.SweepAngle = 0;
  const bool finite = std::isfinite(out.CX) && std::isfinite(out.CY) && std::isfinite(out.RX) &&
                      std::isfinite(out.RY) && std::isfinite(delta) && std::isfinite(theta1);
  if (!geometric || !finite) return finite;
  auto toGeometric = [&](double t) { return path ? path->EllipseAngle(t, rx, ry) : HtEllipseAngle(t, rx, ry); };
  const double start = toGeometric(theta1);
  double sweepAngle = toGeometric(theta1 + delta) - start;
  if (!sweep && sweepAngle > 0) sweepAngle -= kTwoPi;
  if (sweep && sweepAngle < 0) sweepAngle += kTwoPi;
  out.StartAngle = start * 180.0 / kPi;
  out.SweepAngle = sweepAngle * 180.0 / kPi;
  return std::isfinite(out.StartAngle) && std::isfinite(out.SweepAngle);
}

// ---------------------------------------------------------------------------
// Reading path data
// ---------------------------------------------------------------------------

void THtPath::ParseSVGPath(WStringView data) {
  TStringParser sc{WString(data)};
  WChar cmd = 0, lcmd = 0;
  TPointD cur;
  TPointF figStart;
  bool figureOpen = false;
  // After a close, the next drawing command starts its figure at the closed
  // figure's start point (where the current point went back to).
  bool afterClose = false;
  TPointFArray pending;
  // A number that no float holds is malformed data: reading stops, and the
  // path keeps what was added before it.
  bool malformed = false;
  auto take = [&](const TPointD& p, TPointF& out) {
    if (!FitsFloat(p)) return !(malformed = true);
    out = ToF(p);
    return true;
  };
  TPointF lastCtrl;
  TPointF runStart;
  TPointF firstQuadCtrl;

  auto isCubic = [](WChar c) { return c == u'C' || c == u'c' || c == u'S' || c == u's'; };
  auto isQuad = [](WChar c) { return c == u'Q' || c == u'q' || c == u'T' || c == u't'; };
  auto flush = [&] {
    if (isCubic(cmd)) {
      AddBeziers(pending);
    } else if (isQuad(cmd)) {
      const size_t pairs = pending.size() / 2;
      if (pairs == 1) {
        AddQuadBeziers(std::span<const TPointF>(pending.data(), 2));
      } else if (pairs > 1) {
        TPointFArray run;
        run.reserve(2 * pairs + 1);
        run.push_back(runStart);
        run.insert(run.end(), pending.begin(), pending.begin() + std::ptrdiff_t(2 * pairs));
        AddQuadBeziers(run);
      }
    } else {
      return;
    }
    if (pending.size() >= 2) {
      lastCtrl = pending[pending.size() - 2];
      cur = ToD(pending.back());
    }
    pending.clear();
  };
  auto reflect = [&](const TPointF& ctrl) { return TPointD{2 * cur.X - ctrl.X, 2 * cur.Y - ctrl.Y}; };
  auto curF = [&] { return ToF(cur); };

  while (true) {
    sc.SkipBlanks();
    if (sc.Eof()) break;
    const WChar c = sc.CurrentChar();
    const bool letter = IsAsciiLetter(c);
    if (!letter && c != u'-' && c != u'.' && !IsAsciiDigit(c)) {
      sc.NextChar();  // a stray character
      continue;
    }
    const WChar* before = sc.CurrentPtr();
    if (letter) {
      flush();
      const WChar prev = cmd;
      cmd = c;
      lcmd = AsciiLower(c);
      TPointF first;
      if (lcmd == u's') {
        if (!take(isCubic(prev) ? reflect(lastCtrl) : cur, first)) break;
        pending.push_back(first);
      }
      if (lcmd == u't') {
        if (!take(isQuad(prev) ? reflect(lastCtrl) : cur, firstQuadCtrl)) break;
        runStart = curF();
      }
      if (lcmd == u'q') runStart = curF();
      sc.NextChar();
      sc.SkipBlanks();
    } else if (lcmd == u'z') {
      // Z takes no numbers: one that follows it is skipped.
      sc.ReadNumber();
      if (sc.CurrentPtr() == before) sc.NextChar();
      continue;
    }
    double n = lcmd != u'z' ? sc.ReadNumber() : 0;
    const bool relative = IsAsciiLower(cmd);
    auto readPoint = [&](double x) {
      TPointD p{x, sc.ReadNumber()};
      if (relative) {
        p.X += cur.X;
        p.Y += cur.Y;
      }
      return p;
    };
    if (afterClose && std::u16string_view(u"lhvcsqta").find(lcmd) != std::u16string_view::npos) {
      MoveTo(float(cur.X), float(cur.Y));
      figStart = curF();
      figureOpen = true;
      afterClose = false;
    }
    switch (cmd) {
      case u'M':
      case u'm': {
        const TPointD p = readPoint(n);
        if (!FitsFloat(p)) {
          malformed = true;
          break;
        }
        cur = p;
        cmd = cmd == u'M' ? u'L' : u'l';
        lcmd = u'l';
        MoveTo(float(cur.X), float(cur.Y));
        figStart = curF();
        afterClose = false;
        break;
      }
      case u'L':
      case u'l':
      case u'H':
      case u'h':
      case u'V':
      case u'v': {
        TPointD p = cur;
        if (lcmd == u'l')
          p = readPoint(n);
        else if (lcmd == u'h')
          p.X = relative ? p.X + n : n;
        else
          p.Y = relative ? p.Y + n : n;
        if (!FitsFloat(p)) {
          malformed = true;
          break;
        }
        cur = p;
        LineTo(float(cur.X), float(cur.Y));
        break;
      }
      case u'C':
      case u'c': {
        TPointF p;
        if (!take(readPoint(n), p)) break;
        pending.push_back(p);
        if (!figureOpen) figStart = p;
        if (cmd == u'c' && pending.size() % 3 == 0) cur = ToD(p);
        break;
      }
      case u'S':
      case u's': {
        TPointF p;
        if (pending.size() % 3 == 0 && pending.size() >= 2) {
          if (!take(reflect(pending[pending.size() - 2]), p)) break;
          pending.push_back(p);
        }
        if (!take(readPoint(n), p)) break;
        pending.push_back(p);
        if (!figureOpen) figStart = p;
        if (pending.size() % 3 == 0) cur = ToD(p);
        break;
      }
      case u'Q':
      case u'q': {
        TPointF p;
        if (!take(readPoint(n), p)) break;
        pending.push_back(p);
        if (cmd == u'q' && pending.size() % 2 == 0) cur = ToD(p);
        break;
      }
      case u'T':
      case u't': {
        TPointF ctrl = firstQuadCtrl, e;
        if (pending.size() >= 2 && !take(reflect(pending[pending.size() - 2]), ctrl)) break;
        if (!take(readPoint(n), e)) break;
        pending.push_back(ctrl);
        pending.push_back(e);
        cur = ToD(e);
        if (!figureOpen) figStart = e;
        break;
      }
      case u'A':
      case u'a': {
        const double rx = n;
        const double ry = sc.ReadNumber();
        const double rotation = sc.ReadNumber();
        const bool largeArc = sc.ReadDigit() == 1;
        const bool sweep = sc.ReadDigit() == 1;
        const double x = sc.ReadNumber();
        TPointD p2 = readPoint(x);
        if (!FitsFloat(p2) || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rotation)) {
          malformed = true;
          break;
        }
        const TPointD p1 = cur;
        if (!(p1.X == p2.X && p1.Y == p2.Y)) {
          THtSVGArcCenter a;
          if (rx == 0 || ry == 0) {
            LineTo(float(p2.X), float(p2.Y));
          } else if (SVGArcToCenter(p1.X, p1.Y, p2.X, p2.Y, rx, ry, rotation, largeArc, sweep, a, this,
                                    rotation == 0)) {
            if (rotation == 0) {
              // A box beyond the floats is an uncomputable centre: nothing
              // is added.
              if (FitsFloat(a.CX - a.RX) && FitsFloat(a.CY - a.RY) && FitsFloat(2 * a.RX) && FitsFloat(2 * a.RY))
                AddArc(float(a.CX - a.RX), float(a.CY - a.RY), float(2 * a.RX), float(2 * a.RY),
                       float(a.StartAngle), float(a.SweepAngle), 1.0f);
            } else {
              // A rotated ellipse has no arc primitive: curves on the
              // unrotated ellipse, turned about the centre, from the current
              // point on.
              TPointFArray pts;
              ArcToBeziers(pts, 0, 0, float(a.RX), float(a.RY), a.Theta1, a.DeltaTheta);
              const double phi = rotation * kPi / 180.0;
              const double cs = std::cos(phi), sn = std::sin(phi);
              bool fits = true;
              for (TPointF& p : pts) {
                const TPointD q{a.CX + cs * p.X - sn * p.Y, a.CY + sn * p.X + cs * p.Y};
                fits = fits && FitsFloat(q);
                p = fits ? ToF(q) : TPointF{};
              }
              if (fits && pts.size() > 1) AddBeziers(std::span<const TPointF>(pts).subspan(1));
            }
          }
        }
        cur = p2;
        if (!figureOpen) figStart = curF();
        break;
      }
      case u'Z':
      case u'z':
        if (figureOpen) {
          CloseFigure();
          cur = ToD(figStart);
          figureOpen = false;
          afterClose = true;
        }
        continue;
      default: {
        const char ch = char(cmd);
        throw EHtException(std::string("Unknown path command ") + (ch ? std::string(1, ch) : std::string()));
      }
    }
    if (malformed) break;
    figureOpen = true;
    if (!letter && sc.CurrentPtr() == before) sc.NextChar();  // never stall
  }
  flush();
}

void THtCustomPath::ParseSVGPath(WStringView data) {
  // Icon-like path data averages well over eight characters per segment.
  // The storage grows at least geometrically, so that a path filled by many
  // calls is not copied again on each one.
  const size_t want = segments_.size() + data.size() / 8;
  if (want > segments_.capacity()) segments_.reserve(std::max(want, 2 * segments_.capacity()));
  THtPath::ParseSVGPath(data);
}

// ---------------------------------------------------------------------------
// Writing path data
// ---------------------------------------------------------------------------

namespace {

// The value a reader gets back from TFastString::AddFloat(decimals, v).
double WrittenValue(int decimals, double v) {
  if (!std::isfinite(v)) return 0;
  if (!(std::fabs(v) < 4.5e15)) return v;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double r = double(RoundEven(v));
  if (decimals == 0 || std::fabs(v - r) * scale < 0.5) return r;
  const double scaled = v * scale;
  if (!(std::fabs(scaled) < 4.5e15)) return v;
  return double(RoundEven(scaled)) / scale;
}

}  // namespace

WString THtCustomPath::GetSVGPathData() const {
  if (segments_.empty()) return WString();
  THtSVGWriter w(4096);
  TPointF movePoint{0, 0};
  // What a reader of the text has as its current point and as the start of
  // its figure. Relative numbers count from these (not from the exact
  // points), so rounding never accumulates along a path.
  TPointD cur, figStart;
  bool written = false;
  // A close ends the figure: a following arc starts a figure of its own (as
  // Transform takes it), so it is joined to nothing.
  bool afterClose = false;
  auto isRelativeBase = [](const THtPathRec* s) {
    return s && (s->Kind == THtPathRec::kMove || s->Kind == THtPathRec::kLine || s->Kind == THtPathRec::kCubic);
  };
  auto moveTo = [&](TPointF p) {
    movePoint = p;
    w.PathMoveTo(p.X, p.Y);
    cur = figStart = {WrittenValue(2, p.X), WrittenValue(2, p.Y)};
  };
  auto lineTo = [&](TPointF p) {
    w.PathLineTo(p.X, p.Y);
    cur = {WrittenValue(2, p.X), WrittenValue(2, p.Y)};
  };
  auto lineRel = [&](TPointF p) {
    // The writer takes 32-bit numbers: the reader gets what they print as.
    const float dx = float(WrittenValue(4, p.X - cur.X)), dy = float(WrittenValue(4, p.Y - cur.Y));
    w.PathLineRel(dx, dy);
    cur.X += WrittenValue(4, dx);
    cur.Y += WrittenValue(4, dy);
  };
  auto arcTo = [&](TPointF p, float rx, float ry, bool large, bool sweep) {
    w.PathArc(large, sweep, std::fabs(rx), std::fabs(ry), 0, p.X, p.Y);
    cur = {WrittenValue(4, p.X), WrittenValue(4, p.Y)};
  };
  const THtPathRec* prev = nullptr;
  const size_t count = segments_.size();
  for (size_t i = 0; i < count; ++i) {
    const THtPathRec& s = segments_[i];
    switch (s.Kind) {
      case THtPathRec::kMove:
        moveTo({s.X, s.Y});
        break;
      case THtPathRec::kLine:
        if (HtFloatMatches(s.X, movePoint.X) && HtFloatMatches(s.Y, movePoint.Y) &&
            (i + 1 == count || segments_[i + 1].Kind == THtPathRec::kCloseFigure)) {
          // The line back to the start is the close that follows (or ends the path).
          if (i + 1 == count) {
            w.PathClose();
            cur = figStart;
          }
        } else if (isRelativeBase(prev)) {
          lineRel({s.X, s.Y});
        } else {
          lineTo({s.X, s.Y});
        }
        break;
      case THtPathRec::kCubic: {
        const size_t triples = s.Points.size() / 3;
        if (triples == 0) break;
        if (isRelativeBase(prev)) {
          w.PathCommand(u'c');
          for (size_t t = 0; t < triples; ++t) {
            for (size_t j = 0; j < 3; ++j) {
              const TPointF& p = s.Points[3 * t + j];
              w.AddFloat(3, p.X - cur.X).AddChar(u' ').AddFloat(3, p.Y - cur.Y).AddChar(u',');
            }
            const TPointF& e = s.Points[3 * t + 2];
            cur.X += WrittenValue(3, e.X - cur.X);
            cur.Y += WrittenValue(3, e.Y - cur.Y);
          }
          w.RemoveLast(1);
        } else {
          w.PathCommand(u'C');
          const size_t n = triples * 3;
          for (size_t j = 0; j < n; ++j) {
            const TPointF& p = s.Points[j];
            w.AddFloat(3, p.X).AddChar(u' ').AddFloat(3, p.Y).AddChar(j + 1 < n ? u',' : u' ');
          }
          cur = {WrittenValue(3, s.Points[n - 1].X), WrittenValue(3, s.Points[n - 1].Y)};
        }
        break;
      }
      case THtPathRec::kArc: {
        if (s.Points.size() < 3) break;
        const TPointF box = s.Points[0], size = s.Points[1];
        const float start = s.Points[2].X;
        const float sweep = s.Points[2].Y;
        const TPointF center{box.X + size.X / 2, box.Y + size.Y / 2};
        auto pointAt = [&](double degrees) {
          double t = EllipseParamAngle(degrees * kPi / 180.0, size.X, size.Y);
          return EllipsePoint(center, t * 180.0 / kPi, size.X / 2.0, size.Y / 2.0);
        };
        const TPointF p0 = pointAt(start);
        if (written && !afterClose)
          lineTo(p0);
        else
          moveTo(p0);
        // A whole turn has equal end points, which an arc command cannot
        // express: each is written as two half turns, then the rest of the
        // sweep. Beyond two turns, one or two are written, keeping the parity
        // of the turns (the even-odd fill) as the curves of Transform do.
        const double magnitude = std::fabs(double(sweep));
        const double rest = std::copysign(std::fmod(magnitude, 360.0), double(sweep));
        double turns = std::isfinite(magnitude) ? std::nearbyint((magnitude - std::fabs(rest)) / 360) : 0;
        if (turns > 2) turns = std::fmod(turns, 2.0) == 0 ? 2 : 1;
        const double half = sweep > 0 ? 180 : -180;
        for (int t = 0; t < int(turns); ++t) {
          arcTo(pointAt(double(start) + half), size.X / 2, size.Y / 2, false, sweep > 0);
          arcTo(p0, size.X / 2, size.Y / 2, false, sweep > 0);
        }
        if (turns == 0 || std::fabs(rest) > 1e-4)
          arcTo(pointAt(double(start) + rest), size.X / 2, size.Y / 2, std::fabs(rest) > 180, sweep >= 0);
        break;
      }
      case THtPathRec::kCloseFigure:
        w.PathClose();
        cur = figStart;
        break;
      case THtPathRec::kEllipse: {
        if (s.Points.size() < 2) break;
        // A figure of its own: two half arcs from angle 0 round to angle 0.
        const TPointF box = s.Points[0], size = s.Points[1];
        const TPointF p0{box.X + size.X, box.Y + size.Y / 2}, p1{box.X, box.Y + size.Y / 2};
        moveTo(p0);
        arcTo(p1, size.X / 2, size.Y / 2, false, true);
        arcTo(p0, size.X / 2, size.Y / 2, false, true);
        w.PathClose();
        cur = figStart;
        break;
      }
      case THtPathRec::kQuadratic: {
        const size_t n = s.Points.size() / 2 * 2;
        if (n == 0) break;
        w.PathCommand(u'Q');
        for (size_t j = 0; j < n; ++j)
          w.AddFloat(4, s.Points[j].X).AddChar(u' ').AddFloat(4, s.Points[j].Y).AddChar(u' ');
        cur = {WrittenValue(4, s.Points[n - 1].X), WrittenValue(4, s.Points[n - 1].Y)};
        break;
      }
      case THtPathRec::kPolyline:
        if (s.Points.empty()) break;
        lineTo(s.Points[0]);
        for (size_t j = 1; j < s.Points.size(); ++j) lineRel(s.Points[j]);
        break;
      default:  // start figure
        break;
    }
    if (w.GetLength() > 0) written = true;
    if (s.Kind != THtPathRec::kStartFigure) afterClose = s.Kind == THtPathRec::kCloseFigure;
    prev = &s;
  }
  return w.AsText();
}

}  // namespace ht
