// Paths and pens of the GDI canvas: recorded figures turned into GDI device
// paths, regions and GDI+ paths; pen settings turned into geometric pens.
#include "backends/htcanvasgdi.h"

#include <algorithm>
#include <cmath>

#include "backends/htwinerrors.h"

namespace ht {

using namespace Gdiplus::DllExports;

// Turns recorded path segments into move, line and cubic points, then into what each consumer
// needs: integer points for a GDI device path or region, or unrounded points for a GDI+ path.
// HtFlattenPath is the common first step, and it runs anew on each conversion, as no result is
// cached. Pens work the other way: each setter stores its value in the base class and then
// rebuilds the GDI handle, which the pen object owns.
const THtPathClass THtPathGDI::ClassRef{"THtPathGDI", &THtCustomPath::ClassRef,
                                        &HtFactory<THtPath, THtPathGDI, uint8_t>};
const THtPenClass THtPenGDI::ClassRef{"THtPenGDI", &THtPen::ClassRef,
                                      &HtFactory<THtPen, THtPenGDI, uint32_t, float>};

namespace {

// Appends points and their GDI types in step, so both arrays keep the same length. Between calls
// it remembers the figure's start, the current point and whether a figure is open; drawing with
// none open first emits a move to the current point.
class TFlattener {
 public:
  explicit TFlattener(THtGDIFigures& out) : out_(out) {}

  void Move(TPointF p) {
    out_.Points.push_back(p);
    out_.Types.push_back(PT_MOVETO);
    start_ = current_ = p;
    open_ = true;
  }
  void Line(TPointF p) {
    if (!open_) Move(current_);
    out_.Points.push_back(p);
    out_.Types.push_back(PT_LINETO);
    current_ = p;
  }
  // Triples (control 1, control 2, end) from the current point.
  void Cubics(std::span<const TPointF> points) {
    if (!open_) Move(current_);
    // Points left over after the last full triple are ignored, since PolyDraw needs Bezier points
    // in threes.
    for (size_t i = 0; i + 3 <= points.size(); i += 3) {
      for (size_t k = 0; k < 3; ++k) {
        out_.Points.push_back(points[i + k]);
        out_.Types.push_back(PT_BEZIERTO);
      }
      current_ = points[i + 2];
    }
  }
  void Arc(float x, float y, float w, float h, float startAngle, float sweepAngle) {
    // An ellipse without area has no arc to follow, so the arc shrinks to a line to its corner.
    if (w <= 0 || h <= 0) {
      Line({x, y});
      return;
    }
    double start = 0, sweep = 0;
    ArcParametricAngles(w, h, startAngle, sweepAngle, start, sweep);
    TPointFArray points;
    ArcToBeziers(points, x + w / 2, y + h / 2, w / 2, h / 2, start, sweep);
    if (points.empty()) return;
    // The first point is the arc's start: it is joined by a line to an open figure or begins a new
    // one. The rest are Bezier triples.
    if (open_) Line(points[0]);
    else Move(points[0]);
    Cubics(std::span<const TPointF>(points).subspan(1));
  }
  void Quadratics(std::span<const TPointF> points) {
    for (size_t i = 0; i + 2 <= points.size(); i += 2) {
      const TPointF s = current_, c = points[i], e = points[i + 1];
      // Raises a quadratic to the identical cubic, with controls two thirds of the way from each
      // end to c. From (0,0) over (3,6) to (6,0) they are (2,4) and (4,4). Cubics moves current_,
      // so the next pair starts at this end.
      const TPointF triple[3] = {{(2 * c.X + s.X) / 3, (2 * c.Y + s.Y) / 3}, {(2 * c.X + e.X) / 3, (2 * c.Y + e.Y) / 3}, e};
      Cubics(triple);
    }
  }
  // Closing flags the last point instead of adding one. The current point returns to the figure's
  // start, so a line that follows begins a new figure there.
  void Close() {
    if (open_ && !out_.Types.empty()) out_.Types.back() |= PT_CLOSEFIGURE;
    open_ = false;
    current_ = start_;
  }
  // Keeps the current point, so the next line starts an unconnected figure from where this one
  // stopped.
  void EndFigure() { open_ = false; }

 private:
  THtGDIFigures& out_;
  TPointF start_{}, current_{};
  bool open_ = false;
};

bool IsAxisAligned(TPointF a, TPointF b) {
  auto same = [](float u, float v) {
    // The tolerance grows with the coordinate: 1000 and 1000.05 count as equal, as 0.1 is allowed
    // there, while near zero the limit is 0.0001.
    return std::fabs(u - v) <= std::max(std::min(std::fabs(u), std::fabs(v)) * 0.0001f, 0.0001f);
  };
  return same(a.X, b.X) || same(a.Y, b.Y);
}

}  // namespace

void HtFlattenPath(const THtCustomPath& path, THtGDIFigures& out) {
  TFlattener f(out);
  for (const THtPathRec& s : path.Segments()) {
    switch (s.Kind) {
      using enum THtPathSegmentKind;
      case kMove: f.Move({s.X, s.Y}); break;
      case kLine: f.Line({s.X, s.Y}); break;
      case kCubic: f.Cubics(s.Points); break;
      // An arc is packed into three points: corner, size, then start and sweep angle.
      case kArc: f.Arc(s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y, s.Points[2].X, s.Points[2].Y); break;
      case kStartFigure: f.EndFigure(); break;
      case kCloseFigure: f.Close(); break;
      case kEllipse: {
        // A whole turn as its own closed figure.
        const float w = s.Points[1].X, h = s.Points[1].Y;
        TPointFArray points;
        if (w > 0 && h > 0) ArcToBeziers(points, s.Points[0].X + w / 2, s.Points[0].Y + h / 2, w / 2, h / 2, 0, kTwoPi);
        // An ellipse without area adds nothing and leaves the current figure open.
        if (points.empty()) break;
        f.EndFigure();
        f.Move(points[0]);
        f.Cubics(std::span<const TPointF>(points).subspan(1));
        f.Close();
        break;
      }
      case kQuadratic: f.Quadratics(s.Points); break;
      case kPolyline:
        for (size_t i = 0; i < s.Points.size(); ++i) {
          // A polyline begins with its own move, so it is never joined to the figure before it.
          if (i == 0) f.Move(s.Points[0]);
          else f.Line(s.Points[i]);
        }
        break;
    }
  }
}

std::unique_ptr<THtPath> THtPathGDI::Clone() const {
  auto copy = std::make_unique<THtPathGDI>(Flag);
  copy->Assign(*this);
  copy->SetWinding(GetWinding());
  return copy;
}

// GDI paths take whole coordinates, so each point is rounded here; the types keep matching the
// points by index.
THtGDIDevicePath THtPathGDI::DevicePath() const {
  THtGDIFigures figures;
  HtFlattenPath(*this, figures);
  THtGDIDevicePath d;
  d.Points.reserve(figures.Points.size());
  for (const TPointF& p : figures.Points)
    d.Points.push_back({RoundHalfAwayFromZero(p.X), RoundHalfAwayFromZero(p.Y)});
  d.Types = std::move(figures.Types);
  return d;
}

// True when the path has curves or a drawn line that is neither horizontal nor vertical. Moves are
// skipped, because the jump to a new figure is not drawn.
bool THtPathGDI::NeedsSmoothing() const {
  if (HasCurves()) return true;
  THtGDIFigures figures;
  HtFlattenPath(*this, figures);
  for (size_t i = 1; i < figures.Points.size(); ++i)
    if ((figures.Types[i] & ~PT_CLOSEFIGURE) == PT_LINETO && !IsAxisAligned(figures.Points[i - 1], figures.Points[i]))
      return true;
  return false;
}

// Pass withBracket false when the caller has already opened a path on dc and wants to add to it.
// An empty path returns before BeginPath and leaves the path in dc as it was.
void THtPathGDI::ReplayInto(HDC dc, bool withBracket) const {
  const THtGDIDevicePath d = DevicePath();
  if (d.Points.empty()) return;
  if (withBracket) CheckGDI(::BeginPath(dc));
  CheckGDI(PolyDraw(dc, d.Points.data(), d.Types.data(), int(d.Points.size())));
  if (withBracket) CheckGDI(::EndPath(dc));
}

// The caller owns the returned region and must delete it. Null means an empty path or a GDI
// failure.
HRGN THtPathGDI::CreateRegion() const {
  if (IsEmpty()) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  // PathToRegion fills by the mode set in the device context, so it has to be set before the
  // conversion.
  SetPolyFillMode(dc, GetWinding() ? WINDING : ALTERNATE);
  HRGN region = nullptr;
  try {
    ReplayInto(dc, true);
    region = PathToRegion(dc);
  } catch (const EOSError&) {
    region = nullptr;
  }
  DeleteDC(dc);
  return region;
}

// The caller owns the result and frees it with GdipDeletePath; it is null when GDI+ cannot create
// the path.
Gdiplus::GpPath* THtPathGDI::CreateGdiplusPath() const {
  THtGDIFigures figures;
  HtFlattenPath(*this, figures);
  std::vector<Gdiplus::PointF> points;
  std::vector<BYTE> types;
  points.reserve(figures.Points.size());
  types.reserve(figures.Types.size());
  for (size_t i = 0; i < figures.Points.size(); ++i) {
    points.emplace_back(figures.Points[i].X, figures.Points[i].Y);
    const BYTE t = figures.Types[i];
    // GDI and GDI+ number the point types differently: a closing Bezier point is 4 | 1 in GDI and
    // 3 | 0x80 in GDI+.
    BYTE g = (t & ~PT_CLOSEFIGURE) == PT_MOVETO ? Gdiplus::PathPointTypeStart
             : (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO ? Gdiplus::PathPointTypeBezier
                                                    : Gdiplus::PathPointTypeLine;
    if (t & PT_CLOSEFIGURE) g |= Gdiplus::PathPointTypeCloseSubpath;
    types.push_back(g);
  }
  Gdiplus::GpPath* path = nullptr;
  const Gdiplus::GpFillMode mode = GetWinding() ? Gdiplus::FillModeWinding : Gdiplus::FillModeAlternate;
  if (points.empty()) GdipCreatePath(mode, &path);
  else GdipCreatePath2(points.data(), types.data(), INT(points.size()), mode, &path);
  return path;
}

// ---------------------------------------------------------------------------
// Pens
// ---------------------------------------------------------------------------

THtPenGDI::THtPenGDI(uint32_t color, float width) : THtPen(color, width) { Rebuild(); }

THtPenGDI::~THtPenGDI() {
  if (pen_) DeleteObject(pen_);
}

// The base setter has to run first, because Rebuild reads the stored fields. A handle fetched
// earlier is deleted by the rebuild and must not be used again.
void THtPenGDI::SetColor(uint32_t value) {
  THtPen::SetColor(value);
  Rebuild();
}
void THtPenGDI::SetWidth(float value) {
  THtPen::SetWidth(value);
  Rebuild();
}
void THtPenGDI::SetDashStyle(THtDashStyle value) {
  THtPen::SetDashStyle(value);
  Rebuild();
}
void THtPenGDI::SetLineJoin(THtLineJoin value) {
  THtPen::SetLineJoin(value);
  Rebuild();
}
void THtPenGDI::SetDashOffset(float value) {
  THtPen::SetDashOffset(value);
  Rebuild();
}
void THtPenGDI::SetLineCap(THtLineCap value) {
  THtPen::SetLineCap(value);
  Rebuild();
}

void THtPenGDI::Rebuild() {
  if (pen_) DeleteObject(pen_);
  pen_ = nullptr;
  // A plain solid pen up to one unit wide gets no geometric pen, so pen_ stays null and code using
  // it must expect that.
  if (DashStyle == kDashSolid && LineJoin == kJoinMiter && LineCap == kCapFlat && Width <= 1) return;
  // Dashes are lengths in units of the width, as the other canvases draw
  // them (dash 4 and gap 2, dot 1 and gap 2, their mixes, or the pen's own list).
  std::vector<float> pattern;
  switch (DashStyle) {
    case kDashDash: pattern = {4, 2}; break;
    case kDashDot: pattern = {1, 2}; break;
    case kDashDashDot: pattern = {4, 2, 1, 2}; break;
    case kDashDashDotDot: pattern = {4, 2, 1, 2, 1, 2}; break;
    case kDashCustom:
      for (float d : DashArray) pattern.push_back(std::isfinite(d) ? std::clamp(d, 0.01f, 1e4f) : 1.0f);
      if (pattern.size() % 2 == 1) pattern.insert(pattern.end(), pattern.begin(), pattern.end());
      // ExtCreatePen accepts at most 16 style entries. The limit is even, so the cut falls between
      // a gap and the next dash.
      pattern.resize(std::min<size_t>(pattern.size(), 16));
      break;
    default: break;
  }
  const int64_t width = std::clamp<int64_t>(RoundEven(double(Width)), 1, 1 << 20);
  std::vector<DWORD> dashes;
  // Width 3 with the pattern 4, 2, 1, 2 gives 12, 6, 3, 6. Entries that round to zero become 1.
  for (float d : pattern) dashes.push_back(DWORD(std::max<int64_t>(RoundEven(double(d) * double(width)), 1)));
  // An empty custom list also ends up as a solid line.
  DWORD style = PS_GEOMETRIC | (dashes.empty() ? PS_SOLID : PS_USERSTYLE);
  switch (LineCap) {
    case kCapSquare: style |= PS_ENDCAP_SQUARE; break;
    case kCapRound: style |= PS_ENDCAP_ROUND; break;
    default: style |= PS_ENDCAP_FLAT; break;
  }
  switch (LineJoin) {
    case kJoinBevel: style |= PS_JOIN_BEVEL; break;
    case kJoinRound: style |= PS_JOIN_ROUND; break;
    default: style |= PS_JOIN_MITER; break;
  }
  // The colour holds red in bits 16 to 23 and blue lowest, while a COLORREF has red lowest:
  // 0xFF336699 becomes 0x00996633. The top byte is dropped, as GDI pens have no alpha.
  LOGBRUSH brush{BS_SOLID, RGB(Color >> 16 & 0xFF, Color >> 8 & 0xFF, Color & 0xFF), 0};
  pen_ = ExtCreatePen(style, DWORD(width), &brush, DWORD(dashes.size()), dashes.empty() ? nullptr : dashes.data());
}

}  // namespace ht
