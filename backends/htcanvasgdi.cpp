// THtCanvasGDI: the class, the painting pass, saved device-context levels,
// the world transform, clips, blurring and pixel snapping.
#include "backends/htcanvasgdi.h"

#include <algorithm>
#include <cmath>

#include "backends/htwinerrors.h"
#include "canvas/htcanvas_boxblur.h"

namespace ht {

// Runs a painting pass on a GDI device context: BeginDraw picks the back buffer or the scene's
// target, saves it, clips it to the dirty rectangles and sets the transform, and EndDraw undoes
// this. In between, each SaveState pushes a SaveDC level on clipSaveStack_, where 0 marks a level
// not saved yet. Matrix changes go to both the context's world transform and the base class.
// Outside a pass DC is null, and clipping, clearing and blurring do nothing. Failed GDI calls that
// matter go through CheckGDI, which raises the system's last error.
void CheckGDI(BOOL result) {
  if (!result) HtRaiseLastOSError();
}

bool HtGdiplusReady() {
  // A failed start is remembered like a successful one and is not tried again.
  static const bool ready = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // The token is never given back: GDI+ stays started until the process ends.
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return ready;
}

THtCanvasGDI::THtCanvasGDI() : THtCanvas(HtCanvasGDIClass()) {}

THtCanvasGDI::~THtCanvasGDI() = default;

namespace {

XFORM ToXForm(const THtCanvasState& m) { return {m.M11, m.M12, m.M21, m.M22, m.DX, m.DY}; }

}  // namespace

// Rounds on the device grid and returns to canvas units: with M11 = 2, 3.2 gives 2 * 2.7 = 5.4,
// rounded to 5, then 2.5, which rounds to 3. Under a mirrored or skewed matrix the value is just
// rounded.
int32_t THtCanvasGDI::SnapToDevicePixel(float v) const {
  double x = v;
  if (Matrix.M11 > 0 && Matrix.M12 == 0) x = RoundHalfAwayFromZero(double(Matrix.M11) * (x - 0.5)) / Matrix.M11;
  return int32_t(RoundHalfAwayFromZero(x));
}

// Adds half a device pixel to the snapped position before the last rounding. At scale 1, a value
// of 3 stays 3 in SnapToDevicePixel but becomes 3.5 here and so 4.
int32_t THtCanvasGDI::SnapToDevicePixelEnd(float v) const {
  double x = v;
  if (Matrix.M11 > 0 && Matrix.M12 == 0)
    x = RoundHalfAwayFromZero(double(Matrix.M11) * (x - 0.5)) / Matrix.M11 + 0.5 / Matrix.M11;
  return int32_t(RoundHalfAwayFromZero(x));
}

void THtCanvasGDI::BeginDraw(THtCanvasScene& scene) {
  THtCanvas::BeginDraw(scene);
  clipSaveStack_.clear();
  backBuffer_ = nullptr;
  if (Scene.BackBuffer) {
    backBuffer_ = dynamic_cast<THtBitmapGP*>(static_cast<THtBitmap*>(Scene.BackBuffer));
    if (!backBuffer_) HtRaise<EInvalidCast>("Invalid class typecast");
  }
  // Scrolling reuses the pixels already in the back buffer: a ScrollX of 10 moves them 10 to the
  // left, and the scene is told the same shift. This comes before the dirty rectangles are read.
  const int32_t dx = -int32_t(RoundEven(double(Scene.ScrollX))), dy = -int32_t(RoundEven(double(Scene.ScrollY)));
  if ((dx != 0 || dy != 0) && backBuffer_ && backBuffer_->DC) {
    const int32_t w = backBuffer_->GetWidth(), h = backBuffer_->GetHeight();
    BitBlt(backBuffer_->DC, dx, dy, w, h, backBuffer_->DC, 0, 0, SRCCOPY);
    Scene.ScrollBy(dx, dy, w, h, w * 4, nullptr, nullptr);
  }
  DC = backBuffer_ ? backBuffer_->DC : reinterpret_cast<HDC>(Scene.Target);
  if (!DC) return;
  // GDI accepts world transforms only in advanced mode, so this must come before the transform
  // calls below.
  if (GetGraphicsMode(DC) != GM_ADVANCED) CheckGDI(SetGraphicsMode(DC, GM_ADVANCED));
  drawSavedDC_ = SaveDC(DC);
  const std::vector<TRect>& dirty = Scene.GetDirtyRects();
  if (!dirty.empty()) {
    HRGN region = CreateRectRgn(dirty[0].Left, dirty[0].Top, dirty[0].Right, dirty[0].Bottom);
    for (size_t i = 1; i < dirty.size(); ++i) {
      HRGN part = CreateRectRgn(dirty[i].Left, dirty[i].Top, dirty[i].Right, dirty[i].Bottom);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    // The region is in device pixels and narrows the clip the context came with; without dirty
    // rectangles that clip stays. GDI copies the region, so it is deleted first and a raised error
    // does not leak it.
    const int result = ExtSelectClipRgn(DC, region, RGN_AND);
    DeleteObject(region);
    CheckGDI(result != ERROR);
  }
  SetArcDirection(DC, AD_CLOCKWISE);
  Antialias = true;
  XFORM world{};
  // Read before Translate and Scale, so that DeviceMatrix holds just the transform the context
  // came with. SetMatrix puts it back under each new matrix.
  GetWorldTransform(DC, &world);
  DeviceMatrix.Init(world.eM11, world.eM12, world.eM21, world.eM22, world.eDx, world.eDy);
  Translate(float(Scene.Bounds.Left) + Scene.OffsetX, float(Scene.Bounds.Top) + Scene.OffsetY);
  Scale(Scene.Zoom, Scene.Zoom);
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  oldPen_ = SelectObject(DC, GetStockObject(DC_PEN));
  oldBrush_ = SelectObject(DC, GetStockObject(DC_BRUSH));
}

void THtCanvasGDI::EndDraw() {
  if (!DC) return;
  // Levels a caller left saved are dropped with the pass's own level.
  RestoreDC(DC, drawSavedDC_);
  if (oldPen_) SelectObject(DC, oldPen_);
  if (oldBrush_) SelectObject(DC, oldBrush_);
  oldPen_ = oldBrush_ = nullptr;
  clipSaveStack_.clear();
  StateTop = -1;
  DC = nullptr;
  backBuffer_ = nullptr;
}

void THtCanvasGDI::SaveState() {
  THtCanvas::SaveState();
  clipSaveStack_.push_back(DC ? SaveDC(DC) : 0);
}

void THtCanvasGDI::RestoreState() {
  if (clipSaveStack_.empty()) throw EHtException("Restore from empty GDI state stack");
  const int32_t id = clipSaveStack_.back();
  // Restoring the level brings back the clip, transform and selected objects together. The entry
  // is popped afterwards, so it is still there if this raises.
  if (id != 0 && DC) CheckGDI(RestoreDC(DC, id));
  clipSaveStack_.pop_back();
  THtCanvas::RestoreState();
}

// A state saved while there was no context has level 0. Saving it just before the first clip
// change lets RestoreState undo that clip.
void THtCanvasGDI::EnsureClipLevel() {
  if (!clipSaveStack_.empty() && clipSaveStack_.back() == 0 && DC) clipSaveStack_.back() = SaveDC(DC);
}

void THtCanvasGDI::SetMatrix(const THtCanvasState& m, bool combine) {
  if (combine && m.Kind == THtCanvasState::kIdentity) return;
  if (DC) {
    const XFORM x = ToXForm(m);
    if (combine) CheckGDI(ModifyWorldTransform(DC, &x, MWT_LEFTMULTIPLY));
    else {
      // The pass's own device transform stays under the canvas matrix.
      const XFORM d = ToXForm(DeviceMatrix);
      // The canvas matrix applies first, then the device's: with a scale of 2 over a device shift
      // of 100, x = 10 lands at 120.
      XFORM out{};
      CombineTransform(&out, &x, &d);
      CheckGDI(SetWorldTransform(DC, &out));
    }
  }
  // The base class records the matrix last, so a GDI error leaves its copy unchanged.
  THtCanvas::SetMatrix(m, combine);
}

void THtCanvasGDI::IntersectClipRect(const TRectF& rect) {
  if (!DC) return;
  EnsureClipLevel();
  const int l = int(RoundEven(double(rect.Left))), t = int(RoundEven(double(rect.Top)));
  int r = int(RoundEven(double(rect.Right))), b = int(RoundEven(double(rect.Bottom)));
  // An empty or inverted rectangle clips everything away.
  if (r < l) r = l;
  if (b < t) b = t;
  // The call returns a kind of region, and an empty one is a valid result; only ERROR raises.
  CheckGDI(::IntersectClipRect(DC, l, t, r, b) != ERROR);
}

void THtCanvasGDI::SetClipRect(const TRectF& rect) {
  if (!DC) return;
  EnsureClipLevel();
  HRGN region = CreateRectRgn(int(RoundEven(double(rect.Left))), int(RoundEven(double(rect.Top))),
                              int(RoundEven(double(rect.Right))), int(RoundEven(double(rect.Bottom))));
  // This replaces the clip instead of narrowing it. Unlike IntersectClipRect, GDI takes the region
  // in device pixels, without the world transform.
  SelectClipRgn(DC, region);
  DeleteObject(region);
}

namespace {

// A path of this back-end for Path: Path itself, or a copy of its recorded figures.
const THtPathGDI& GDIPath(const THtPath& path, std::unique_ptr<THtPathGDI>& temp) {
  // The result may refer to the copy owned by temp, so the caller must keep temp alive while using
  // it.
  if (auto* p = dynamic_cast<const THtPathGDI*>(&path)) return *p;
  temp = std::make_unique<THtPathGDI>(path.Flag);
  temp->SetWinding(path.GetWinding());
  if (path.GetMirror()) temp->AddPath(path);
  return *temp;
}

}  // namespace

void THtCanvasGDI::ClipPath(const THtPath& path) {
  if (!DC) return;
  std::unique_ptr<THtPathGDI> temp;
  const THtPathGDI& p = GDIPath(path, temp);
  if (p.IsRectangle() && !p.HasCurves()) {
    IntersectClipRect(p.GetBoundsRect());
    return;
  }
  // A path with fewer than two points leaves the clip as it is.
  if (p.DevicePath().Points.size() < 2) return;
  EnsureClipLevel();
  SelectObject(DC, GetStockObject(NULL_PEN));
  SetPolyFillMode(DC, p.GetWinding() ? WINDING : ALTERNATE);
  // SelectClipPath needs a finished path in the context, hence the bracket, and builds its region
  // by the fill mode set above.
  p.ReplayInto(DC, true);
  CheckGDI(SelectClipPath(DC, RGN_AND));
}

bool THtCanvasGDI::PointInPath(const THtPath& path, float x, float y) {
  std::unique_ptr<THtPathGDI> temp;
  const THtPathGDI& p = GDIPath(path, temp);
  // The test needs no device context, so it also works outside a pass. An empty path has no region
  // and contains no point.
  HRGN region = p.CreateRegion();
  if (!region) return false;
  const bool inside = PtInRegion(region, int(RoundEven(double(x))), int(RoundEven(double(y))));
  DeleteObject(region);
  return inside;
}

void THtCanvasGDI::Clear(uint32_t color) {
  if (!DC) return;
  const int saved = SaveDC(DC);
  // Scene.Bounds is in device pixels, so the canvas matrix must not apply. The saved level brings
  // the matrix and brush colour back.
  ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
  SetDCBrushColor(DC, RGB(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF));
  const RECT all{Scene.Bounds.Left, Scene.Bounds.Top, Scene.Bounds.Right, Scene.Bounds.Bottom};
  ::FillRect(DC, &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  RestoreDC(DC, saved);
}

void THtCanvasGDI::BlurRect(const TRectF& rect, const THtPath* path, float radius) {
  if (!DC || !std::isfinite(radius)) return;
  const TRectF device = Matrix.TransformRect(rect);
  TRect r{int32_t(RoundEven(double(device.Left))), int32_t(RoundEven(double(device.Top))),
          int32_t(RoundEven(double(device.Right))), int32_t(RoundEven(double(device.Bottom)))};
  if (backBuffer_ && !path) {
    // The buffer's rows run bottom-up in memory.
    const int32_t h = backBuffer_->GetHeight();
    // In a buffer 100 high, rows 10 to 30 from the top become rows 70 to 90.
    const TRect flipped{r.Left, h - r.Bottom, r.Right, h - r.Top};
    BoxBlur(static_cast<uint8_t*>(backBuffer_->Bits), backBuffer_->GetWidth(), h, backBuffer_->GetWidth() * 4,
            flipped, int32_t(RoundEven(std::min(double(radius), double(kMaxBoxBlurRadius)))));
    return;
  }
  // Without a back buffer the area is copied out, blurred and put back, so
  // the work is not thrown away; with a path only the part inside the path
  // receives the blurred pixels.
  const int32_t w = RectWidth(r), h = RectHeight(r);
  if (w <= 0 || h <= 0) return;
  THtBitmapGP copy(w, h, true);
  if (!copy.DC) return;
  const int saved = SaveDC(DC);
  XFORM world{};
  GetWorldTransform(DC, &world);
  // The copy works in device pixels, so the transform is switched off here. It returns below just
  // for replaying the path; once selected, the clip stays in place when the transform is switched
  // off again.
  ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
  BitBlt(copy.DC, 0, 0, w, h, DC, r.Left, r.Top, SRCCOPY);
  BoxBlur(static_cast<uint8_t*>(copy.Bits), w, h, w * 4, {0, 0, w, h},
          int32_t(RoundEven(std::min(double(radius), double(kMaxBoxBlurRadius)))));
  if (path) {
    std::unique_ptr<THtPathGDI> temp;
    const THtPathGDI& p = GDIPath(*path, temp);
    SetWorldTransform(DC, &world);
    SelectObject(DC, GetStockObject(NULL_PEN));
    p.ReplayInto(DC, true);
    SelectClipPath(DC, RGN_AND);
    ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
  }
  BitBlt(DC, r.Left, r.Top, w, h, copy.DC, 0, 0, SRCCOPY);
  RestoreDC(DC, saved);
}

// ---------------------------------------------------------------------------
// The class descriptor
// ---------------------------------------------------------------------------

const THtCanvasGDIClass& HtCanvasGDIClass() {
  static const THtCanvasGDIClass cls;
  return cls;
}

const THtCanvasClass& THtCanvasGDIClass::PrintCanvasClass() const { return HtMetaCanvasGDIClass(); }

THtFontCollection* THtCanvasGDIClass::FontCollection() const {
  // Made on the first call and shared from then on, so callers must not delete it.
  // CreateFontCollection instead hands over a new collection each time.
  static THtFontCollectionGDI shared(*this, 1);
  return &shared;
}

std::unique_ptr<THtFontCollection> THtCanvasGDIClass::CreateFontCollection() const {
  return std::make_unique<THtFontCollectionGDI>(*this, 0);
}

THtInstalledFonts& THtCanvasGDIClass::InstalledFonts() const {
  static THtInstalledFonts fonts;
  return fonts;
}

}  // namespace ht
