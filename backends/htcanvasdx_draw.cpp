// THtCanvasDX: filling, stroking and hit-testing paths with the shared solid
// brush and the pen's stroke style.
#include "backends/htcanvasdx.h"

#include "backends/htdirect2d.h"

namespace ht {

// Returns the path itself when it is already native. Otherwise temp owns the rebuilt copy, so the
// caller must keep temp alive for as long as it uses the reference.
const THtPathDX& THtCanvasDX::NativePath(const THtPath& path, std::unique_ptr<THtPathDX>& temp) const {
  if (const auto* native = dynamic_cast<const THtPathDX*>(&path)) return *native;
  // A path of another class is rebuilt from its recorded figures.
  temp = std::make_unique<THtPathDX>(path.Flag);
  // The fill rule goes in first because Direct2D accepts SetFillMode only before a sink's first
  // figure.
  temp->SetWinding(path.GetWinding());
  temp->AddPath(path);
  return *temp;
}

// The canvas keeps ownership of the result: it is either the shared default stroke or penStroke_,
// which the next call with a non-default style replaces.
ID2D1StrokeStyle* THtCanvasDX::StrokeStyleFor(const THtPen& pen) {
  const THtDashStyle dash = pen.GetDashStyle();
  // Direct2D refuses a custom dash style without dashes, so an empty DashArray is drawn as a solid
  // line.
  const bool custom = dash == THtDashStyle::kDashCustom && !pen.DashArray.empty();
  if (pen.GetLineJoin() == THtLineJoin::kJoinMiter && pen.GetLineCap() == THtLineCap::kCapFlat &&
      (dash == THtDashStyle::kDashSolid || (dash == THtDashStyle::kDashCustom && !custom)))
    return defaultStroke_.Get();
  static constexpr D2D1_CAP_STYLE kCaps[] = {D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_ROUND,
                                             D2D1_CAP_STYLE_TRIANGLE};
  static constexpr D2D1_LINE_JOIN kJoins[] = {D2D1_LINE_JOIN_MITER, D2D1_LINE_JOIN_BEVEL, D2D1_LINE_JOIN_ROUND,
                                              D2D1_LINE_JOIN_MITER_OR_BEVEL};
  // The mask keeps the index within the four entries; both tables must follow the order of the
  // pen's enums.
  const D2D1_CAP_STYLE cap = kCaps[size_t(pen.GetLineCap()) & 3];
  // The cast needs the pen's dash values to equal Direct2D's. Dash lengths count in stroke widths:
  // a dash of 2 on a pen 3 wide is 6 long.
  D2D1_STROKE_STYLE_PROPERTIES props{cap, cap, cap, kJoins[size_t(pen.GetLineJoin()) & 3], 4.0f,
                                     custom ? D2D1_DASH_STYLE_CUSTOM : D2D1_DASH_STYLE(dash), pen.GetDashOffset()};
  if (dash == THtDashStyle::kDashCustom && !custom) props.dashStyle = D2D1_DASH_STYLE_SOLID;
  HtOleCheck(GetD2DHelper().Factory->CreateStrokeStyle(&props, custom ? pen.DashArray.data() : nullptr,
                                                       custom ? UINT32(pen.DashArray.size()) : 0, penStroke_.Put()));
  return penStroke_.Get();
}

void THtCanvasDX::StrokePath(THtPen& pen, const THtPath& path) {
  if (!renderTarget_) return;
  std::unique_ptr<THtPathDX> temp;
  const THtPathDX& native = NativePath(path, temp);
  if (native.IsEmpty()) return;
  SetBrushColor(pen.GetColor());
  renderTarget_->DrawGeometry(native.Geometry(), brush_.Get(), pen.GetWidth(), StrokeStyleFor(pen));
}

// The identity matrix means that x and y are in the path's own coordinates, without the canvas
// matrix. No render target is needed.
bool THtCanvasDX::PointInPath(const THtPath& path, float x, float y) {
  std::unique_ptr<THtPathDX> temp;
  const THtPathDX& native = NativePath(path, temp);
  if (native.IsEmpty()) return false;
  BOOL contains = FALSE;
  const D2D1_MATRIX_3X2_F identity = D2DIdentity();
  HtOleCheck(native.Geometry()->FillContainsPoint(D2DPoint(x, y), &identity, D2D1_DEFAULT_FLATTENING_TOLERANCE,
                                                  &contains));
  return contains != FALSE;
}

// Half the width counts on each side of the line, so with strokeWidth 4 a point 1.5 away is a hit.
// Caps and dashes of a pen play no part.
bool THtCanvasDX::PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) {
  std::unique_ptr<THtPathDX> temp;
  const THtPathDX& native = NativePath(path, temp);
  if (native.IsEmpty()) return false;
  BOOL contains = FALSE;
  const D2D1_MATRIX_3X2_F identity = D2DIdentity();
  HtOleCheck(native.Geometry()->StrokeContainsPoint(D2DPoint(x, y), strokeWidth, defaultStroke_.Get(), &identity,
                                                    D2D1_DEFAULT_FLATTENING_TOLERANCE, &contains));
  return contains != FALSE;
}

}  // namespace ht
