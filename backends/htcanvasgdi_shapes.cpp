// THtCanvasGDI: lines, arcs, ellipses, rectangles, paths, solid and gradient
// fills, images, bitmaps and form-control faces.
#include "backends/htcanvasgdi.h"

#include <algorithm>
#include <cmath>

#include "backends/htwinerrors.h"

namespace ht {

using namespace Gdiplus::DllExports;

namespace {

// A COLORREF holds red in its lowest byte, so 0xFF112233 becomes 0x00332211. Alpha is dropped and
// has to be handled by the caller.
COLORREF ToColorRef(uint32_t argb) { return RGB(argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF); }
uint8_t AlphaOf(uint32_t argb) { return uint8_t(argb >> 24); }
int32_t R(float v) { return int32_t(RoundEven(double(v))); }

}  // namespace

// One GDI+ operation: a graphics on the canvas's device context inside a
// saved level. The device context's world transform is reset for GDI+ and
// handed to the graphics instead, so scroll, zoom and translation apply.
class TGDIPlusBracket {
 public:
  // The transform is read before it is reset, and the reset comes after SaveState so that the
  // RestoreState in the destructor can undo it. If GDI+ is unavailable, Graphics stays null;
  // callers test it and draw nothing, but the saved level is still closed.
  explicit TGDIPlusBracket(THtCanvasGDI& canvas) : canvas_(canvas) {
    XFORM world{};
    GetWorldTransform(canvas.DC, &world);
    canvas.SaveState();
    ModifyWorldTransform(canvas.DC, nullptr, MWT_IDENTITY);
    if (!HtGdiplusReady() || GdipCreateFromHDC(canvas.DC, &Graphics) != Gdiplus::Ok) {
      Graphics = nullptr;
      return;
    }
    GdipSetSmoothingMode(Graphics, canvas.Antialias ? Gdiplus::SmoothingModeAntiAlias : Gdiplus::SmoothingModeNone);
    // Whole coordinates then fall on pixel edges instead of pixel centres.
    GdipSetPixelOffsetMode(Graphics, Gdiplus::PixelOffsetModeHalf);
    Gdiplus::GpMatrix* m = nullptr;
    if (GdipCreateMatrix2(world.eM11, world.eM12, world.eM21, world.eM22, world.eDx, world.eDy, &m) == Gdiplus::Ok) {
      GdipSetWorldTransform(Graphics, m);
      GdipDeleteMatrix(m);
    }
  }
  // The graphics goes first, while its device context is still in the saved level. Brushes and
  // pens are members, so they are freed after this body has run, when no graphics uses them any
  // more.
  ~TGDIPlusBracket() {
    if (Graphics) GdipDeleteGraphics(Graphics);
    canvas_.RestoreState();
  }
  TGDIPlusBracket(const TGDIPlusBracket&) = delete;
  TGDIPlusBracket& operator=(const TGDIPlusBracket&) = delete;

  // A solid fill or pen of the colour; deleted with the bracket.
  Gdiplus::GpBrush* Solid(uint32_t color) {
    Gdiplus::GpSolidFill* b = nullptr;
    GdipCreateSolidFill(color, &b);
    return Keep(b);
  }
  // The width is in world units, so the pen scales with the transform given to the graphics.
  Gdiplus::GpPen* Pen(uint32_t color, float width) {
    Gdiplus::GpPen* p = nullptr;
    GdipCreatePen1(color, width, Gdiplus::UnitWorld, &p);
    pens_.emplace_back(p, &GdipDeletePen);
    return p;
  }
  // Takes ownership of the brush: the caller may use the returned pointer while the bracket lives,
  // but must not delete it.
  Gdiplus::GpBrush* Keep(Gdiplus::GpBrush* b) {
    brushes_.emplace_back(b, &GdipDeleteBrush);
    return b;
  }

  Gdiplus::GpGraphics* Graphics = nullptr;

 private:
  // GDI+ objects are freed by library functions and not by delete, so each pointer carries its own
  // deleter function.
  template <class T>
  using TOwned = std::unique_ptr<T, Gdiplus::GpStatus (*)(T*)>;
  THtCanvasGDI& canvas_;
  std::vector<TOwned<Gdiplus::GpBrush>> brushes_;
  std::vector<TOwned<Gdiplus::GpPen>> pens_;
};

// Sets up a fill without an outline. The colour is set on the stock DC brush, so no GDI object is
// created or has to be freed. For a gradient only the pen is changed.
void THtCanvasGDI::SelectDCBrush(const THtBrush& brush) {
  SelectObject(DC, GetStockObject(NULL_PEN));
  if (brush.BrushKind != THtBrushKind::kSolid) return;
  SetBkMode(DC, OPAQUE);
  SelectObject(DC, GetStockObject(DC_BRUSH));
  SetDCBrushColor(DC, ToColorRef(brush.GetColor()));
}

// Sets up an outline without a fill: with the null brush, Ellipse and RoundRect leave their
// interior alone. A pen without a handle is replaced by the stock DC pen, which is one pixel wide.
void THtCanvasGDI::SelectDCPen(const THtPen& pen) {
  SelectObject(DC, GetStockObject(NULL_BRUSH));
  const auto* gdiPen = dynamic_cast<const THtPenGDI*>(&pen);
  if (!gdiPen) {
    // A pen of another back-end: a GDI copy of its settings.
    if (!foreignPen_) foreignPen_ = std::make_unique<THtPenGDI>(pen.GetColor(), pen.GetWidth());
    foreignPen_->Assign(pen);
    foreignPen_->SetWidth(pen.GetWidth());
    gdiPen = foreignPen_.get();
  }
  if (gdiPen->Handle()) {
    SelectObject(DC, gdiPen->Handle());
  } else {
    SelectObject(DC, GetStockObject(DC_PEN));
    SetDCPenColor(DC, ToColorRef(pen.GetColor()));
  }
}

// Blends one pixel of Color stretched over Dest: with per-pixel alpha the
// pixel is premultiplied, otherwise it is opaque under a constant alpha.
void THtCanvasGDI::BlendPixel(uint32_t color, const TRect& dest, bool perPixelAlpha) {
  if (RectWidth(dest) <= 0 || RectHeight(dest) <= 0) return;
  THtBitmapGP pixel(1, 1, true);
  if (!pixel.DC) return;
  // For 0x80FF0000 the per-pixel form keeps the pixel's alpha of 128 and blends with a constant of
  // 255. The other form makes the pixel 0xFFFF0000 and blends with a constant of 128.
  const uint8_t a = AlphaOf(color);
  pixel.FillRect({0, 0, 1, 1}, perPixelAlpha ? color : (color | 0xFF000000u));
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(perPixelAlpha ? 255 : a), BYTE(perPixelAlpha ? AC_SRC_ALPHA : 0)};
  CheckGDI(GdiAlphaBlend(DC, dest.Left, dest.Top, RectWidth(dest), RectHeight(dest), pixel.DC, 0, 0, 1, 1, blend));
}

// Slanted lines go to GDI+ when it is enabled and the canvas is not paged. Translucent horizontal
// and vertical lines are blended as rectangles, because a GDI pen has no alpha. What remains is
// drawn with a GDI pen.
void THtCanvasGDI::DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) {
  if (!DC || AlphaOf(pen.GetColor()) == 0) return;
  const bool horizontal = y1 == y2, vertical = x1 == x2;
  if (!horizontal && !vertical && UseGDIPlus && !Paged) {
    TGDIPlusBracket gp(*this);
    if (gp.Graphics) GdipDrawLine(gp.Graphics, gp.Pen(pen.GetColor(), pen.GetWidth()), x1, y1, x2, y2);
    return;
  }
  if ((horizontal || vertical) && AlphaOf(pen.GetColor()) < 255) {
    // A translucent straight line is a blended band of the pen's width.
    const float half = pen.GetWidth() / 2;
    // The end points may come in either order; min and max keep the extent from going negative,
    // which BlendPixel would reject. A line from (50, 20) to (10, 20) with width 4 covers x 10 to
    // 50 and y 18 to 22.
    const TRect band = horizontal ? TRect{R(std::min(x1, x2)), R(y1 - half), R(std::max(x1, x2)), R(y1 + half)}
                                  : TRect{R(x1 - half), R(std::min(y1, y2)), R(x1 + half), R(std::max(y1, y2))};
    BlendPixel(pen.GetColor(), band, false);
    return;
  }
  SelectDCPen(pen);
  // Odd widths centre on pixel centres: the snapped coordinate is the pixel
  // row or column the line covers.
  const bool odd = (R(pen.GetWidth()) & 1) != 0 || pen.GetWidth() <= 1;
  auto along = [&](float v) { return SnapToDevicePixel(v); };
  auto across = [&](float v) { return odd ? SnapToDevicePixel(v) : SnapToDevicePixel(v + 0.5f); };
  if (horizontal) {
    MoveToEx(DC, along(x1), across(y1), nullptr);
    LineTo(DC, along(x2), across(y2));
  } else if (vertical) {
    MoveToEx(DC, across(x1), along(y1), nullptr);
    LineTo(DC, across(x2), along(y2));
  } else {
    MoveToEx(DC, RoundHalfAwayFromZero(x1), RoundHalfAwayFromZero(y1), nullptr);
    LineTo(DC, RoundHalfAwayFromZero(x2), RoundHalfAwayFromZero(y2));
  }
}

// Angles are in degrees and grow clockwise on screen, since y points down: 0 is the right end and
// 90 the bottom. Circles use AngleArc, other ellipses Arc.
void THtCanvasGDI::DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) {
  if (!DC) return;
  SelectDCPen(pen);
  const int cx = R(x + w / 2), cy = R(y + h / 2);
  // The tolerance grows with the size: 0.01 for a 100 by 100 box, and never less than 0.0001, so
  // float noise does not turn a circle into the ellipse case.
  const float tol = std::max(std::min(std::fabs(w), std::fabs(h)) * 0.0001f, 0.0001f);
  if (std::fabs(w - h) <= tol) {
    // AngleArc joins the current position to the arc: start there.
    const double a = startAngle * kPi / 180;
    MoveToEx(DC, cx + R(float(w / 2 * std::cos(a))), cy + R(float(w / 2 * std::sin(a))), nullptr);
    // AngleArc counts angles counterclockwise, hence both minus signs. The radius is unsigned, so
    // a negative one is raised to 0 before the cast, where it would become huge.
    CheckGDI(AngleArc(DC, cx, cy, DWORD(std::max(R(w / 2), 0)), -startAngle, -sweepAngle));
    return;
  }
  // Arc uses these points only for the direction of a ray from the centre, so they need not lie on
  // the ellipse. The larger side as radius keeps them far out, where rounding to whole pixels
  // turns the ray less.
  const float r = std::max(w, h);
  auto point = [&](float degrees, int& px, int& py) {
    const double a = degrees * kPi / 180;
    px = cx + R(float(r * std::cos(a)));
    py = cy + R(float(r * std::sin(a)));
  };
  int x1, y1, x2, y2;
  point(startAngle, x1, y1);
  point(startAngle + sweepAngle, x2, y2);
  SetArcDirection(DC, sweepAngle >= 0 ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE);
  Arc(DC, R(x), R(y), R(x + w), R(y + h), x1, y1, x2, y2);
  // The arc direction is state of the device context; it is left clockwise whatever the sweep was.
  SetArcDirection(DC, AD_CLOCKWISE);
}

void THtCanvasGDI::StrokeEllipse(THtPen& pen, float x, float y, float w, float h) {
  if (!DC) return;
  if (UseGDIPlus) {
    TGDIPlusBracket gp(*this);
    if (gp.Graphics) GdipDrawEllipse(gp.Graphics, gp.Pen(pen.GetColor(), pen.GetWidth()), x, y, w, h);
    return;
  }
  SelectDCPen(pen);
  const int l = R(x), t = R(y);
  // The size is rounded apart from the position, so equal ellipses keep equal sizes wherever they
  // stand. With x 10.4 and w 20.4 the right edge is 10 + 20 = 30, whereas rounding the sum 30.8
  // would give 31.
  Ellipse(DC, l, t, l + R(w), t + R(h));
}

void THtCanvasGDI::FillEllipse(THtBrush& brush, float x, float y, float w, float h) {
  if (!DC || w <= 0 || h <= 0) return;
  if (brush.BrushKind != THtBrushKind::kSolid) {
    // Gradients fill the ellipse as a path, with the gradient drawn.
    THtPathGDI path(0);
    path.AddEllipse(x, y, w, h);
    FillPath(brush, path);
    return;
  }
  if (AlphaOf(brush.GetColor()) == 0) return;
  if (UseGDIPlus) {
    TGDIPlusBracket gp(*this);
    if (gp.Graphics) GdipFillEllipse(gp.Graphics, gp.Solid(brush.GetColor()), x, y, w, h);
    return;
  }
  // Without GDI+ the ellipse is passed on as a path, so that FillPath can choose between an opaque
  // fill and a blend for a translucent colour.
  THtPathGDI path(0);
  path.AddEllipse(x, y, w, h);
  FillPath(brush, path);
}

// Keeps the border inside the rectangle. An opaque pen draws one closed polyline; a translucent
// one is built from blended bands. The square cap and mitre join are set on the caller's pen and
// remain there afterwards.
void THtCanvasGDI::StrokeRect(THtPen& pen, float x, float y, float w, float h) {
  if (!DC) return;
  pen.SetLineCap(THtLineCap::kCapSquare);
  pen.SetLineJoin(THtLineJoin::kJoinMiter);
  const uint32_t color = pen.GetColor();
  if (AlphaOf(color) == 255) {
    SelectDCPen(pen);
    const float half = pen.GetWidth() * 0.5f;
    // The line is moved in by half the pen width. For x 10, w 100 and a pen of 2 it runs at 11 and
    // 109, which covers 10 to 110. The fifth point repeats the first to close the frame.
    const POINT p[5] = {{SnapToDevicePixel(x + half), SnapToDevicePixel(y + half)},
                        {SnapToDevicePixel(x + w - half), SnapToDevicePixel(y + half)},
                        {SnapToDevicePixel(x + w - half), SnapToDevicePixel(y + h - half)},
                        {SnapToDevicePixel(x + half), SnapToDevicePixel(y + h - half)},
                        {SnapToDevicePixel(x + half), SnapToDevicePixel(y + half)}};
    Polyline(DC, p, 5);
    return;
  }
  if (AlphaOf(color) == 0) return;
  const int pw = R(pen.GetWidth());
  if (pw <= 0) return;
  // Four bands; the corners are the top and bottom bands' ends.
  BlendPixel(color, {R(x), R(y), R(x) + R(w), R(y) + pw}, false);
  // The side bands leave out the corners, which would otherwise be blended twice and look darker.
  // With a height of 10 and a pen of 2 they are 6 high; at a height of 4 the top and bottom bands
  // meet and no sides are needed.
  if (R(h) > 2 * pw) {
    BlendPixel(color, {R(x + w - pw), R(y) + pw, R(x + w - pw) + pw, R(y) + R(h) - pw}, false);
    BlendPixel(color, {R(x), R(y) + pw, R(x) + pw, R(y) + R(h) - pw}, false);
  }
  // When the height does not exceed the pen width, the top band already covers the rectangle.
  if (R(h) > pw) BlendPixel(color, {R(x), R(y + h - pw), R(x) + R(w), R(y + h - pw) + pw}, false);
}

void THtCanvasGDI::FillRect(THtBrush& brush, float x, float y, float w, float h) {
  // Written as a negated comparison so that a NaN size is rejected too.
  if (!DC || !(w > 0) || !(h > 0)) return;
  if (brush.BrushKind != THtBrushKind::kSolid) {
    THtPathGDI path(0);
    path.AddRect(x, y, w, h);
    FillPath(brush, path);
    return;
  }
  const uint32_t color = brush.GetColor();
  const uint8_t a = AlphaOf(color);
  if (a == 0) return;
  if (a == 255) {
    SelectDCBrush(brush);
    // Each edge is snapped by itself instead of adding a snapped width. Two rectangles that share
    // an edge coordinate therefore snap it to the same pixel, with neither a gap nor an overlap.
    const RECT r{SnapToDevicePixel(x), SnapToDevicePixel(y), SnapToDevicePixel(x + w), SnapToDevicePixel(y + h)};
    ::FillRect(DC, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    return;
  }
  if (!(w > 0.5f) || !(h > 0.5f)) return;
  const int l = SnapToDevicePixel(x), t = SnapToDevicePixel(y);
  BlendPixel(color, {l, t, SnapToDevicePixel(x + w), SnapToDevicePixel(y + h)}, true);
}

void THtCanvasGDI::FillRoundRect(THtBrush& brush, const TRectF& rect, float rx, float ry) {
  // One positive radius is enough to take the path route.
  if (rx <= 0 && ry <= 0) {
    FillRectF(brush, rect);
    return;
  }
  THtPathGDI path(0);
  path.AddRoundRectF(rect, rx, ry);
  FillPath(brush, path);
}

void THtCanvasGDI::StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) {
  if (!DC) return;
  const float half = pen.GetWidth() * 0.5f;
  if (!Paged && UseGDIPlus) {
    THtPathGDI path(0);
    path.AddRoundRectF({rect.Left + half, rect.Top + half, rect.Right - half, rect.Bottom - half}, rx, ry);
    StrokePath(pen, path);
    return;
  }
  SelectDCPen(pen);
  // The 0.01 pushes edges that lie halfway between pixels outwards. With a pen of 1, a left edge
  // of 10 gives 10.49 and rounds to 10, and a right edge of 50 gives 49.51 and rounds to 50.
  // RoundRect takes corner diameters, hence twice the radii.
  CheckGDI(RoundRect(DC, R(rect.Left + half - 0.01f), R(rect.Top + half - 0.01f), R(rect.Right - half + 0.01f),
                     R(rect.Bottom - half + 0.01f), R(2 * rx), R(2 * ry)));
}

void THtCanvasGDI::StrokePath(THtPen& pen, const THtPath& path) {
  if (!DC || AlphaOf(pen.GetColor()) == 0) return;
  // Owns the converted copy when the path comes from another back-end; p then points into it, so
  // it has to outlive all uses of p.
  std::unique_ptr<THtPathGDI> temp;
  const THtPathGDI* p = dynamic_cast<const THtPathGDI*>(&path);
  if (!p) {
    temp = std::make_unique<THtPathGDI>(path.Flag);
    if (path.GetMirror()) temp->AddPath(path);
    p = temp.get();
  }
  // GDI+ is used only where GDI falls short: for paths that need smoothing and for translucent
  // pens. Opaque paths that need no smoothing stay on GDI.
  if (!Paged && UseGDIPlus && (p->NeedsSmoothing() || AlphaOf(pen.GetColor()) < 255)) {
    TGDIPlusBracket gp(*this);
    Gdiplus::GpPath* native = p->CreateGdiplusPath();
    if (gp.Graphics && native) GdipDrawPath(gp.Graphics, gp.Pen(pen.GetColor(), pen.GetWidth()), native);
    // The native path can exist even when the graphics could not be created, so it is freed
    // independently of the drawing.
    if (native) GdipDeletePath(native);
    return;
  }
  SelectDCPen(pen);
  const THtGDIDevicePath d = p->DevicePath();
  if (d.Points.empty()) return;
  // The close flag is masked out before the comparison, so a closed segment of two points is also
  // drawn as a plain line.
  if (d.Points.size() == 2 && (d.Types[1] & ~PT_CLOSEFIGURE) == PT_LINETO) {
    MoveToEx(DC, d.Points[0].x, d.Points[0].y, nullptr);
    LineTo(DC, d.Points[1].x, d.Points[1].y);
    return;
  }
  CheckGDI(PolyDraw(DC, d.Points.data(), d.Types.data(), int(d.Points.size())));
}

namespace {

// Stop colours and positions for a GDI+ preset blend: first at 0, last at 1.
void PresetStops(const THtBrush& brush, bool reversed, std::vector<Gdiplus::ARGB>& colors, std::vector<float>& pos) {
  // The brush needs at least one stop, because front() and back() are read below; FillPath checks
  // this before calling.
  const size_t n = brush.StopColors.size();
  for (size_t k = 0; k < n; ++k) {
    const size_t i = reversed ? n - 1 - k : k;
    colors.push_back(brush.StopColors[i]);
    // The stops are walked backwards as well as mirrored, so positions stay in ascending order: 0,
    // 0.3, 1 becomes 0, 0.7, 1.
    pos.push_back(std::clamp(reversed ? 1 - brush.StopPositions[i] : brush.StopPositions[i], 0.0f, 1.0f));
  }
  // GDI+ requires a preset blend to begin at 0 and end at 1, so the outer colours are repeated
  // there: stops at 0.2 and 0.8 become 0, 0.2, 0.8, 1.
  if (pos.front() > 0) {
    pos.insert(pos.begin(), 0.0f);
    colors.insert(colors.begin(), colors.front());
  }
  if (pos.back() < 1) {
    pos.push_back(1.0f);
    colors.push_back(colors.back());
  }
}

}  // namespace

// Picks one of three routes: GDI+ for smoothing, radial gradients and translucent colours;
// FillPathGDI for opaque colours and linear gradients; and otherwise a single blended pixel
// clipped to the path. Paged canvases never take the GDI+ route.
void THtCanvasGDI::FillPath(THtBrush& brush, const THtPath& path) {
  if (!DC) return;
  std::unique_ptr<THtPathGDI> temp;
  const THtPathGDI* p = dynamic_cast<const THtPathGDI*>(&path);
  if (!p) {
    temp = std::make_unique<THtPathGDI>(path.Flag);
    temp->SetWinding(path.GetWinding());
    if (path.GetMirror()) temp->AddPath(path);
    p = temp.get();
  }
  const bool solid = brush.BrushKind == THtBrushKind::kSolid;
  if (solid && AlphaOf(brush.GetColor()) == 0) return;
  const bool gdiplus = !Paged && UseGDIPlus && (p->NeedsSmoothing() || brush.BrushKind == THtBrushKind::kRadial ||
                                               (solid && AlphaOf(brush.GetColor()) < 255));
  if (gdiplus) {
    TGDIPlusBracket gp(*this);
    Gdiplus::GpPath* native = p->CreateGdiplusPath();
    if (gp.Graphics && native) {
      if (solid) {
        GdipFillPath(gp.Graphics, gp.Solid(brush.GetColor()), native);
      } else if (!brush.StopColors.empty()) {
        std::vector<Gdiplus::ARGB> colors;
        std::vector<float> pos;
        if (brush.BrushKind == THtBrushKind::kLinear) {
          const TRectF b = p->GetBoundsRect();
          // GDI+ creates no gradient brush for a rectangle without width or height, so both are at
          // least 1.
          const Gdiplus::GpRectF r(b.Left, b.Top, std::max(RectFWidth(b), 1.0f), std::max(RectFHeight(b), 1.0f));
          Gdiplus::GpLineGradient* line = nullptr;
          // GDI+ measures from the x axis, clockwise, so an Angle of 180 becomes 90 and runs from
          // top to bottom. The two zero colours are placeholders that the preset blend replaces.
          GdipCreateLineBrushFromRectWithAngle(&r, 0, 0, brush.Angle - 90, FALSE, Gdiplus::WrapModeTile, &line);
          if (line) {
            gp.Keep(line);
            PresetStops(brush, false, colors, pos);
            GdipSetLinePresetBlend(line, colors.data(), pos.data(), INT(pos.size()));
            GdipFillPath(gp.Graphics, line, native);
          }
        } else {
          // The area outside the gradient's circle shows the last stop.
          GdipFillPath(gp.Graphics, gp.Solid(brush.StopColors.back()), native);
          const float cx = brush.RadialParams[2], cy = brush.RadialParams[3], radius = brush.RadialParams[6];
          Gdiplus::GpPath* circle = nullptr;
          GdipCreatePath(Gdiplus::FillModeAlternate, &circle);
          GdipAddPathEllipse(circle, cx - radius, cy - radius, 2 * radius, 2 * radius);
          // The circle is built in the brush's own coordinates; the matrix then moves and shapes
          // it before the gradient is made from it.
          if (brush.Matrix.Kind != THtCanvasState::kIdentity) {
            Gdiplus::GpMatrix* m = nullptr;
            const THtCanvasState& s = brush.Matrix;
            GdipCreateMatrix2(s.M11, s.M12, s.M21, s.M22, s.DX, s.DY, &m);
            GdipTransformPath(circle, m);
            GdipDeleteMatrix(m);
          }
          Gdiplus::GpPathGradient* radial = nullptr;
          GdipCreatePathGradientFromPath(circle, &radial);
          if (radial) {
            gp.Keep(radial);
            Gdiplus::GpPointF focus(brush.RadialParams[4], brush.RadialParams[5]);
            if (brush.Matrix.Kind == THtCanvasState::kIdentity) GdipSetPathGradientCenterPoint(radial, &focus);
            // The centre and outline colours, then the stops between them; a
            // path gradient runs from its outline (0) to its centre (1).
            Gdiplus::ARGB centre = brush.StopColors.front(), outline = brush.StopColors.back();
            // The call reads and writes this count, so it has to be a variable. A single colour
            // applies to the whole outline.
            INT one = 1;
            GdipSetPathGradientCenterColor(radial, centre);
            GdipSetPathGradientSurroundColorsWithCount(radial, &outline, &one);
            // Reversed because the stops run from the centre outwards: red at 0 and blue at 1
            // become blue at 0, the outline, and red at 1, the centre.
            PresetStops(brush, true, colors, pos);
            GdipSetPathGradientPresetBlend(radial, colors.data(), pos.data(), INT(pos.size()));
            // Outside its circle the gradient brush paints nothing.
            GdipFillPath(gp.Graphics, radial, native);
          }
          GdipDeletePath(circle);
        }
      }
    }
    if (native) GdipDeletePath(native);
    return;
  }
  SelectObject(DC, GetStockObject(NULL_PEN));
  const THtGDIDevicePath d = p->DevicePath();
  // Fewer than three points enclose no area.
  if (d.Points.size() < 3) return;
  if (brush.BrushKind == THtBrushKind::kLinear || (solid && AlphaOf(brush.GetColor()) == 255) ||
      GetDeviceCaps(DC, SHADEBLENDCAPS) < 1) {
    FillPathGDI(brush, *p);
    return;
  }
  // A translucent colour (or a radial gradient, by its last stop): one pixel
  // blended over the bounds inside the path.
  const uint32_t color = solid ? brush.GetColor() : (brush.StopColors.empty() ? 0 : brush.StopColors.back());
  if (AlphaOf(color) == 0) return;
  const TRectF b = p->GetBoundsRect();
  if (!(RectFWidth(b) > 0) || !(RectFHeight(b) > 0)) return;
  // The clip and the polygon fill mode set below must not outlast this fill; RestoreDC takes both
  // back.
  CheckGDI(SaveDC(DC));
  // Has to be set before SelectClipPath, which uses the current fill mode to decide what lies
  // inside the path. RGN_AND then keeps any clip that was already in force.
  SetPolyFillMode(DC, p->GetWinding() ? WINDING : ALTERNATE);
  p->ReplayInto(DC, true);
  SelectClipPath(DC, RGN_AND);
  // The two extra pixels at the right and bottom make up for rounding; the clip cuts off what lies
  // outside the path.
  BlendPixel(color, {R(b.Left), R(b.Top), R(b.Right) + 2, R(b.Bottom) + 2}, true);
  RestoreDC(DC, -1);
}

// Non-linear brushes fill the path directly. A linear gradient is drawn as rectangular bands, one
// for each pair of neighbouring stops, with the path as clip.
void THtCanvasGDI::FillPathGDI(const THtBrush& brush, const THtPathGDI& path) {
  if (brush.BrushKind != THtBrushKind::kLinear) {
    SelectDCBrush(brush);
    SetPolyFillMode(DC, path.GetWinding() ? WINDING : ALTERNATE);
    path.ReplayInto(DC, true);
    CheckGDI(::FillPath(DC));
    return;
  }
  if (brush.StopColors.empty()) return;
  const TRectF bf = path.GetBoundsRect();
  const int l = R(bf.Left), t = R(bf.Top), r = R(bf.Right) + 2, b = R(bf.Bottom) + 2;
  const int w = r - l, h = b - t;
  CheckGDI(SaveDC(DC));
  SelectObject(DC, GetStockObject(NULL_PEN));
  SetPolyFillMode(DC, path.GetWinding() ? WINDING : ALTERNATE);
  path.ReplayInto(DC, true);
  SelectClipPath(DC, RGN_AND);
  // The bands run the way the GDI+ route draws the gradient: along the axis
  // nearest to the direction of (angle - 90) degrees, reversed when that
  // direction points left or up.
  const double a = (brush.Angle - 90) * kPi / 180;
  // An Angle of 180 gives a = 90 degrees, so the bands run down and are not reversed. An Angle of
  // 270 gives 180 degrees, so they run along x and are reversed.
  const bool alongX = std::fabs(std::cos(a)) >= std::fabs(std::sin(a));
  const bool reversed = alongX ? std::cos(a) < 0 : std::sin(a) < 0;
  const size_t n = brush.StopColors.size();
  auto vertex = [](LONG x, LONG y, uint32_t c) {
    // TRIVERTEX channels have 16 bits, so the 8-bit value goes into the upper byte: 0xFF becomes
    // 0xFF00.
    return TRIVERTEX{x, y, COLOR16((c >> 16 & 0xFF) << 8), COLOR16((c >> 8 & 0xFF) << 8), COLOR16((c & 0xFF) << 8), 0};
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    float p0 = brush.StopPositions[i], p1 = brush.StopPositions[i + 1];
    uint32_t c0 = brush.StopColors[i], c1 = brush.StopColors[i + 1];
    // Mirroring alone would put the end before the start, so the pair is swapped too. Stops at 0.2
    // and 0.5 become a band from 0.5 to 0.8, with the colours exchanged to match.
    if (reversed) {
      std::swap(p0, p1);
      p0 = 1 - p0;
      p1 = 1 - p1;
      std::swap(c0, c1);
    }
    TRIVERTEX v[2];
    if (alongX) {
      // The two vertices are opposite corners of the band, which spans the full height. With w =
      // 200, a band from 0.5 to 0.8 covers x from l + 100 to l + 160.
      v[0] = vertex(l + R(w * p0), t, c0);
      v[1] = vertex(l + R(w * p1), b, c1);
    } else {
      v[0] = vertex(l, t + R(h * p0), c0);
      v[1] = vertex(r, t + R(h * p1), c1);
    }
    GRADIENT_RECT g{0, 1};
    GdiGradientFill(DC, v, 2, &g, 1, alongX ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
  }
  CheckGDI(RestoreDC(DC, -1));
}

}  // namespace ht
