// THtCanvasGP: the class, the painting pass, saved graphics states, the
// world transform, clips, compositing, clearing, blurring and presenting.
#include "backends/htcanvasgdip.h"

#include <wincodec.h>

#include <algorithm>
#include <cmath>

#include "backends/htcanvasgdip_util.h"
#include "backends/htcomptr.h"
#include "backends/htwinerrors.h"
#include "canvas/htcanvas_boxblur.h"

namespace ht {

using namespace gp;

// Runs a painting pass on a GDI+ graphics bound to a device context. BeginDraw chooses the back
// buffer or the target, clips it to the dirty rectangles and creates the graphics; EndDraw deletes
// that graphics and restores the context. In between, matrix and saved states are kept twice, in
// the base canvas and in GDI+, and each change must reach both. Present then scales the back
// buffer if asked and copies it to the target. The functions at the end supply the shared class
// descriptor and its font collections.
THtCanvasGP::THtCanvasGP() : THtCanvas(HtCanvasGPClass()) {}

THtCanvasGP::~THtCanvasGP() {
  if (graphics_) GdipDeleteGraphics(graphics_);
  if (matrix_) GdipDeleteMatrix(matrix_);
}

// Rounds in device pixels and converts back: at scale 1.5, 3.3 becomes 4.95, then 5, then 3.333.
// M11 alone is used, without the translation; with a zero or negative M11, or a nonzero M12, the
// value is returned unchanged.
float THtCanvasGP::SnapCoordGP(float v) const {
  if (Matrix.M11 > 0 && Matrix.M12 == 0) return float(RoundHalfAwayFromZero(double(Matrix.M11) * v) / Matrix.M11);
  return v;
}

float THtCanvasGP::SnapCoordGPEnd(bool half, float v) const {
  const bool scaleOnly = Matrix.M12 == 0 && Matrix.M21 == 0;
  if (!scaleOnly || Matrix.M11 == 0 || !(Matrix.M11 < 9)) return v;
  const double m = Matrix.M11;
  // Lands on a pixel centre: at scale 2, 3.3 gives 2 * 2.8 = 5.6, rounded to 6, and 3 + 0.25 =
  // 3.25 is 6.5 device pixels. Without half, the same value becomes 3.5, a pixel edge.
  if (half) return float(RoundHalfAwayFromZero(m * (double(v) - 0.5)) / m + 0.5 / m);
  return float(RoundHalfAwayFromZero(m * v) / m);
}

// A nonzero width covers at least one pixel. The 0.25 taken off delays rounding up: at scale 1,
// 1.7 becomes 1 and 1.8 becomes 2.
float THtCanvasGP::SnapWidthGP(float w) const {
  if (w == 0) return 0;
  if (Matrix.M11 > 0 && Matrix.M12 == 0)
    return float(std::max(double(RoundHalfAwayFromZero(double(w) * Matrix.M11 - 0.25)), 1.0) / Matrix.M11);
  return w;
}

void THtCanvasGP::BeginDraw(THtCanvasScene& scene) {
  THtCanvas::BeginDraw(scene);
  stateStack_.clear();
  backBuffer_ = nullptr;
  if (Scene.BackBuffer) {
    backBuffer_ = dynamic_cast<THtBitmapGP*>(static_cast<THtBitmap*>(Scene.BackBuffer));
    if (!backBuffer_) HtRaise<EInvalidCast>("Invalid class typecast");
  }
  // Back-buffer scrolling: the kept pixels move, the uncovered strips become dirty.
  const int32_t dx = -int32_t(RoundEven(double(Scene.ScrollX))), dy = -int32_t(RoundEven(double(Scene.ScrollY)));
  if ((dx != 0 || dy != 0) && backBuffer_ && backBuffer_->DC) {
    const int32_t w = backBuffer_->GetWidth(), h = backBuffer_->GetHeight();
    BitBlt(backBuffer_->DC, dx, dy, w, h, backBuffer_->DC, 0, 0, SRCCOPY);
    Scene.ScrollBy(dx, dy, w, h, w * 4, nullptr, nullptr);
  }
  DC = backBuffer_ ? backBuffer_->DC : reinterpret_cast<HDC>(Scene.Target);
  if (!DC) throw EHtException("No canvas handle provided");
  if (!HtGdiplusReady()) throw EHtException("GDI+ is not available");
  // Saves the context before the clip changes; EndDraw returns to this state.
  savedDC_ = SaveDC(DC);
  const std::vector<TRect>& dirty = Scene.GetDirtyRects();
  // Without dirty rectangles no clip is added and the pass may paint everywhere.
  if (!dirty.empty()) {
    HRGN region = CreateRectRgn(dirty[0].Left, dirty[0].Top, dirty[0].Right, dirty[0].Bottom);
    for (size_t i = 1; i < dirty.size(); ++i) {
      HRGN part = CreateRectRgn(dirty[i].Left, dirty[i].Top, dirty[i].Right, dirty[i].Bottom);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    // RGN_AND narrows a clip the context already has instead of replacing it. GDI copies the
    // region, so it can be deleted at once.
    ExtSelectClipRgn(DC, region, RGN_AND);
    DeleteObject(region);
  }
  // Drops a graphics left by a pass that did not reach EndDraw.
  if (graphics_) GdipDeleteGraphics(graphics_);
  graphics_ = nullptr;
  if (GdipCreateFromHDC(DC, &graphics_) != Gdiplus::Ok) {
    graphics_ = nullptr;
    RestoreDC(DC, savedDC_);
    // With DC null, a later EndDraw does not restore the context a second time.
    DC = nullptr;
    throw EHtException("No canvas handle provided");
  }
  GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeAntiAlias);
  GdipSetTextRenderingHint(graphics_, Gdiplus::TextRenderingHintClearTypeGridFit);
  // Integer coordinates lie on pixel edges, as in the other back-ends.
  GdipSetPixelOffsetMode(graphics_, Gdiplus::PixelOffsetModeHalf);
  // Created once and reused by later passes. It has to exist before the transforms below, since
  // SetMatrix skips GDI+ without it.
  if (!matrix_) GdipCreateMatrix(&matrix_);
  Translate(float(Scene.Bounds.Left) + Scene.OffsetX, float(Scene.Bounds.Top) + Scene.OffsetY);
  if (!HtFloatMatches(Scene.Zoom, 1)) Scale(Scene.Zoom, Scene.Zoom);
}

void THtCanvasGP::EndDraw() {
  // The graphics is deleted while the context it was made on is still in the state of this pass.
  if (graphics_) GdipDeleteGraphics(graphics_);
  graphics_ = nullptr;
  THtCanvas::EndDraw();
  if (DC) RestoreDC(DC, savedDC_);
  DC = nullptr;
  // States saved but not restored in this pass do not carry over into the next.
  stateStack_.clear();
  StateTop = -1;
}

void THtCanvasGP::SetMatrix(const THtCanvasState& m, bool combine) {
  // The base works out the combined matrix first; GDI+ then receives the complete result, so
  // nothing is multiplied twice.
  THtCanvas::SetMatrix(m, combine);
  if (!graphics_ || !matrix_) return;
  GdipSetMatrixElements(matrix_, Matrix.M11, Matrix.M12, Matrix.M21, Matrix.M22, Matrix.DX, Matrix.DY);
  GdipSetWorldTransform(graphics_, matrix_);
}

void THtCanvasGP::SaveState() {
  THtCanvas::SaveState();
  Gdiplus::GraphicsState state = 0;
  if (graphics_) GdipSaveGraphics(graphics_, &state);
  // Pushed even without a graphics, as 0, so that this stack stays as deep as the number of
  // SaveState calls.
  stateStack_.push_back(state);
}

void THtCanvasGP::RestoreState() {
  // Tested before anything changes, so a surplus call leaves both stacks as they were.
  if (stateStack_.empty()) throw EHtException("Restore from empty GDI+ state stack");
  if (graphics_) GdipRestoreGraphics(graphics_, stateStack_.back());
  stateStack_.pop_back();
  THtCanvas::RestoreState();
}

void THtCanvasGP::IntersectClipRect(const TRectF& r) {
  if (graphics_) GdipSetClipRect(graphics_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, Gdiplus::CombineModeIntersect);
}

// Replaces the graphics' clip, where IntersectClipRect can only narrow it; RestoreState brings
// back the clip that was saved.
void THtCanvasGP::SetClipRect(const TRectF& r) {
  if (graphics_) GdipSetClipRect(graphics_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, Gdiplus::CombineModeReplace);
}

void THtCanvasGP::ClipPath(const THtPath& path) {
  if (!graphics_) return;
  TRectF bounds;
  path.GetBounds(bounds, nullptr);
  const auto* custom = dynamic_cast<const THtCustomPath*>(&path);
  // A plain rectangle needs no region; its bounds describe it fully.
  if (custom && custom->IsRectangle() && !custom->HasCurves()) {
    IntersectClipRect(bounds);
    return;
  }
  // A path outside the visible area leaves the clip as it is.
  if (!IsRectVisible(bounds)) return;
  TPath p = MakePath(path);
  Gdiplus::GpRegion* region = nullptr;
  if (!p || GdipCreateRegionPath(p.get(), &region) != Gdiplus::Ok) return;
  // GDI+ copies the region into the clip, so it is deleted right after. If the region could not be
  // made, the clip stays as it was.
  GdipSetClipRegion(graphics_, region, Gdiplus::CombineModeIntersect);
  GdipDeleteRegion(region);
}

void THtCanvasGP::SetAntialias(bool value) {
  if (graphics_) GdipSetSmoothingMode(graphics_, value ? Gdiplus::SmoothingModeAntiAlias : Gdiplus::SmoothingModeNone);
}

void THtCanvasGP::SetAlphaBlend(bool value) {
  // Source copy overwrites the destination including its alpha; source over blends with it.
  if (graphics_)
    GdipSetCompositingMode(graphics_, value ? Gdiplus::CompositingModeSourceOver : Gdiplus::CompositingModeSourceCopy);
}

void THtCanvasGP::SetColorMatrix(std::span<const float, 25> m) { THtCanvas::SetColorMatrix(m); }

bool THtCanvasGP::PointInPath(const THtPath& path, float x, float y) {
  if (!HtGdiplusReady()) return false;
  TPath p = MakePath(path);
  Gdiplus::GpRegion* region = nullptr;
  if (!p || GdipCreateRegionPath(p.get(), &region) != Gdiplus::Ok) return false;
  BOOL inside = FALSE;
  // No graphics is passed, so the point is tested in the path's own coordinates, and the test also
  // works outside a painting pass.
  GdipIsVisibleRegionPoint(region, x, y, nullptr, &inside);
  GdipDeleteRegion(region);
  return inside != FALSE;
}

void THtCanvasGP::Clear(uint32_t color) {
  // The buffer is filled directly, in its own pixels, so the canvas matrix plays no part. Only the
  // dirty rectangles are filled, or the scene bounds when there are none.
  if (backBuffer_) {
    const std::vector<TRect>& dirty = Scene.GetDirtyRects();
    if (dirty.empty()) backBuffer_->FillRect(Scene.Bounds, color);
    for (const TRect& r : dirty) backBuffer_->FillRect(r, color);
    return;
  }
  if (graphics_) GdipGraphicsClear(graphics_, color);
}

void THtCanvasGP::BlurRect(const TRectF& rect, const THtPath* path, float radius) {
  // NaN or infinity has no valid conversion to the integer radius below.
  if (!DC || !std::isfinite(radius)) return;
  const TRectF device = Matrix.TransformRect(rect);
  const TRect r{int32_t(RoundEven(double(device.Left))), int32_t(RoundEven(double(device.Top))),
                int32_t(RoundEven(double(device.Right))), int32_t(RoundEven(double(device.Bottom)))};
  // The radius counts device pixels as given; unlike the rectangle, it is not scaled by the
  // matrix.
  const int32_t blur = int32_t(RoundEven(std::min(double(radius), double(kMaxBoxBlurRadius))));
  if (backBuffer_ && !path) {
    // The buffer's rows run bottom-up in memory.
    const int32_t h = backBuffer_->GetHeight();
    // Top and bottom are mirrored: in a buffer 100 rows high, rows 10 to 30 from the top lie at 70
    // to 90 in memory.
    BoxBlur(static_cast<uint8_t*>(backBuffer_->Bits), backBuffer_->GetWidth(), h, backBuffer_->GetWidth() * 4,
            {r.Left, h - r.Bottom, r.Right, h - r.Top}, blur);
    return;
  }
  const int32_t w = RectWidth(r), h = RectHeight(r);
  if (w <= 0 || h <= 0) return;
  THtBitmapGP copy(w, h, true);
  if (!copy.DC) return;
  // GDI+ has drawn into the device context already; BitBlt reads it.
  GdipFlush(graphics_, Gdiplus::FlushIntentionSync);
  BitBlt(copy.DC, 0, 0, w, h, DC, r.Left, r.Top, SRCCOPY);
  BoxBlur(static_cast<uint8_t*>(copy.Bits), w, h, w * 4, {0, 0, w, h}, blur);
  if (path) {
    // Outside the shape the copy becomes transparent, so only the inside is blurred.
    TPath p = MakePath(*path);
    const TMatrix toDevice = MakeMatrix(Matrix);
    GdipTransformPath(p.get(), toDevice.get());
    GdipSetPathFillMode(p.get(), Gdiplus::FillModeAlternate);
    // In alternate mode an area covered twice counts as outside. Adding the surrounding rectangle
    // therefore inverts the shape, and the fill reaches only what lies around it.
    GdipAddPathRectangle(p.get(), float(r.Left), float(r.Top), float(w), float(h));
    Gdiplus::GpGraphics* g = nullptr;
    if (GdipCreateFromHDC(copy.DC, &g) == Gdiplus::Ok) {
      // Shifts device coordinates so that the rectangle's corner falls on the copy's origin.
      GdipTranslateWorldTransform(g, -float(r.Left), -float(r.Top), Gdiplus::MatrixOrderPrepend);
      // Blending a colour of alpha 0 would change nothing; source copy writes the transparency
      // itself.
      GdipSetCompositingMode(g, Gdiplus::CompositingModeSourceCopy);
      TBrush clear = SolidBrush(0x00FFFFFF);
      GdipFillPath(g, clear.get(), p.get());
      GdipDeleteGraphics(g);
    }
  }
  // Drawn back through GDI+ so that the graphics' clip applies.
  Gdiplus::GpBitmap* bmp = nullptr;
  // The top row is last in memory, so GDI+ starts there and steps backwards: for 100 by 50 pixels,
  // at byte 19600 with a stride of -400. The bitmap uses copy's memory and must be disposed of
  // while copy exists.
  if (GdipCreateBitmapFromScan0(w, h, -w * 4, PixelFormat32bppPARGB,
                                static_cast<BYTE*>(copy.Bits) + size_t(w) * 4 * size_t(h - 1), &bmp) == Gdiplus::Ok) {
    Gdiplus::GraphicsState s = 0;
    GdipSaveGraphics(graphics_, &s);
    // The rectangle is already in device pixels, so the canvas matrix must not act on it again.
    GdipResetWorldTransform(graphics_);
    // With a path, blending lets the transparent surroundings keep what is on the canvas; without
    // one, the blurred pixels replace it.
    GdipSetCompositingMode(graphics_, path ? Gdiplus::CompositingModeSourceOver : Gdiplus::CompositingModeSourceCopy);
    GdipDrawImageRectI(graphics_, bmp, r.Left, r.Top, w, h);
    GdipRestoreGraphics(graphics_, s);
    GdipDisposeImage(bmp);
  }
}

namespace {

// Bitmap's pixels scaled by the imaging component to Dest (image rows, top
// first) within the bitmap; the parts of Dest outside the bitmap are cut.
void ScaleBitmapInPlace(THtBitmapGP& bitmap, const TRectF& dest) {
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  const int32_t sw = int32_t(RoundEven(double(dest.Right - dest.Left))),
                sh = int32_t(RoundEven(double(dest.Bottom - dest.Top)));
  if (!bitmap.Bits || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || sw > THtImage::kMaxDecodedSide ||
      sh > THtImage::kMaxDecodedSide)
    return;
  TComPtr<IWICImagingFactory> wic;
  // Needs COM initialised on this thread. On this failure, as on those below, the function returns
  // with the bitmap unchanged.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              wic.PutVoid())))
    return;
  // Image rows, top first, so the scaled picture reads in the same order.
  std::vector<uint32_t> source(size_t(w) * h);
  const THtPixels32 px = bitmap.Pixels();
  for (int32_t y = 0; y < h; ++y) std::copy_n(px.Row(y), w, source.data() + size_t(y) * w);
  TComPtr<IWICBitmap> wicBitmap;
  if (FAILED(wic->CreateBitmapFromMemory(UINT(w), UINT(h), GUID_WICPixelFormat32bppPBGRA, UINT(w) * 4,
                                         UINT(source.size() * 4), reinterpret_cast<BYTE*>(source.data()),
                                         wicBitmap.Put())))
    return;
  TComPtr<IWICBitmapScaler> scaler;
  if (FAILED(wic->CreateBitmapScaler(scaler.Put())) ||
      FAILED(scaler->Initialize(wicBitmap.Get(), UINT(sw), UINT(sh), WICBitmapInterpolationModeLinear)))
    return;
  const int32_t left = int32_t(RoundEven(double(dest.Left))), top = int32_t(RoundEven(double(dest.Top)));
  const int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int32_t x1 = std::min(left + sw, w), y1 = std::min(top + sh, h);
  if (x1 <= x0 || y1 <= y0) return;
  // The visible part in coordinates of the scaled picture: for a bitmap 800 wide and a Dest 1000
  // wide starting at -100, x0 is 0 and x1 is 800, so 800 columns are read from column 100.
  const WICRect part{x0 - left, y0 - top, x1 - x0, y1 - y0};
  std::vector<uint32_t> scaled(size_t(part.Width) * part.Height);
  if (FAILED(scaler->CopyPixels(&part, UINT(part.Width) * 4, UINT(scaled.size() * 4),
                                reinterpret_cast<BYTE*>(scaled.data()))))
    return;
  // Writing starts once all scaled pixels have been fetched; bitmap pixels outside Dest keep their
  // old content.
  for (int32_t y = y0; y < y1; ++y)
    std::copy_n(scaled.data() + size_t(y - y0) * part.Width, part.Width, px.Row(y) + x0);
}

}  // namespace

bool THtCanvasGP::Present() {
  const TRect& b = Scene.Bounds;
  return Present(TRectF{float(b.Left), float(b.Top), float(b.Right), float(b.Bottom)});
}

bool THtCanvasGP::Present(const TRectF& dest) {
  // EndDraw leaves backBuffer_ set, so presenting works after the pass; otherwise the scene's
  // buffer is taken if it has the right type.
  auto* buffer = backBuffer_ ? backBuffer_ : dynamic_cast<THtBitmapGP*>(static_cast<THtBitmap*>(Scene.BackBuffer));
  if (!buffer) return false;
  const TRect& b = Scene.Bounds;
  buffer->SetSize(RectWidth(b), RectHeight(b));
  // Dest is measured within the buffer, so a position of 0, 0 and the size of the bounds mean that
  // no scaling is needed.
  const bool same = HtFloatMatches(dest.Left, 0) && HtFloatMatches(dest.Top, 0) &&
                    HtFloatMatches(dest.Right - dest.Left, float(RectWidth(b))) &&
                    HtFloatMatches(dest.Bottom - dest.Top, float(RectHeight(b)));
  if (!same) ScaleBitmapInPlace(*buffer, dest);
  HDC target = reinterpret_cast<HDC>(Scene.Target);
  // Without a separate target the picture simply stays in the buffer, and the call still succeeds.
  if (target && target != buffer->DC)
    buffer->DrawToRect(target, TRectF{float(b.Left), float(b.Top), float(b.Right), float(b.Bottom)}, false, 255);
  return true;
}

// ---------------------------------------------------------------------------
// The class descriptor
// ---------------------------------------------------------------------------

const THtCanvasGPClass& HtCanvasGPClass() {
  static const THtCanvasGPClass cls;
  return cls;
}

bool HtInitGDIPlus() {
  // A default that is already set ends the test before GDI+ is asked for. A second call therefore
  // returns false, even if the first one succeeded.
  if (HtDefaultCanvasClass() || !HtGdiplusReady()) return false;
  HtSetDefaultCanvasClass(&HtCanvasGPClass());
  return true;
}

const THtCanvasClass& THtCanvasGPClass::PrintCanvasClass() const { return HtMetaCanvasGPClass(); }

THtFontCollection* THtCanvasGPClass::FontCollection() const {
  // Built on first use and shared for the rest of the program; CreateFontCollection instead
  // returns a new collection that its caller owns.
  static THtGPFontCollection shared(*this, 1);
  return &shared;
}

std::unique_ptr<THtFontCollection> THtCanvasGPClass::CreateFontCollection() const {
  return std::make_unique<THtGPFontCollection>(*this, 0);
}

THtInstalledFonts& THtCanvasGPClass::InstalledFonts() const {
  static THtInstalledFonts fonts;
  return fonts;
}

}  // namespace ht
