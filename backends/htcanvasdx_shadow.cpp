// THtCanvasDX: box shadows. The blurred pixels are made once on the CPU and
// kept as native bitmaps in a one-entry cache: a small box gets one bitmap
// of its whole shadow; a large box is drawn from a corner tile and two edge
// profiles, mirrored into place, so its cost does not grow with the box.
#include <algorithm>
#include <cmath>

#include "backends/htcanvasdx.h"
#include "backends/htdirect2d.h"
#include "canvas/htcanvas_boxblur.h"

namespace ht {

// A miss stores the new key at once, so the caller must then rebuild. If it gives up after
// resetting the bitmaps, the next call misses again because nothing is built. A hit leaves the key
// alone, so small differences cannot add up. Note that height comes before width.
bool TDXBlurCache::Matches(int32_t radius, uint32_t color, float height, float width, bool small, float blur,
                           float offsetX, float offsetY, bool keepInterior) {
  const bool built = small ? bool(ShadowBitmap) : (RowBrush && ColumnBrush && ShadowBitmap);
  // A stored blur of 10 still serves 10.4 but not 10.6. A large box stops here: its pieces do not
  // depend on its size or offsets.
  bool same = built && radius == KeyRadius && std::fabs(blur - KeyBlur) <= 0.5f && color == KeyColor &&
              small == KeySmall;
  // A small box's bitmap holds the whole shadow with the hole already cut, so size, offsets and
  // the choice to keep the interior all count.
  if (same && small)
    same = std::fabs(width - KeyWidth) <= 0.5f && std::fabs(height - KeyHeight) <= 0.5f && offsetX == KeyOffsetX &&
           offsetY == KeyOffsetY && keepInterior == KeyKeepInterior;
  if (same) return true;
  KeyRadius = radius;
  KeyBlur = blur;
  KeyColor = color;
  KeySmall = small;
  KeyWidth = width;
  KeyHeight = height;
  KeyOffsetX = offsetX;
  KeyOffsetY = offsetY;
  KeyKeepInterior = keepInterior;
  return false;
}

namespace {

int32_t CeilI(double v) { return int32_t(std::ceil(v)); }

// Parameters inside the bounds documents may ask for; false when a value is
// not finite.
bool BoundParams(THtShadowParams& p) {
  // Checked before clamping, because std::clamp lets NaN through and a later conversion to an
  // integer would be undefined.
  const float values[] = {p.Rect.Left, p.Rect.Top, p.Rect.Right, p.Rect.Bottom, p.Radius, p.OffsetX, p.OffsetY, p.Blur};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  p.Blur = std::clamp(p.Blur, 0.0f, kMaxShadowBlur);
  p.Radius = std::clamp(p.Radius, 0.0f, kMaxShadowRadius);
  p.OffsetX = std::clamp(p.OffsetX, -kMaxShadowOffset, kMaxShadowOffset);
  p.OffsetY = std::clamp(p.OffsetY, -kMaxShadowOffset, kMaxShadowOffset);
  return true;
}

// The shadow is not cut out under a box whose background covers it.
bool KeepsInterior(const THtShadowParams& p) { return p.OpaqueBackground && (p.BackgroundColor >> 24) == 255; }

// The Gaussian of a CSS blur radius b: deviation b / 2. False below 0.1
// (a hard-edged shadow).
bool ShadowKernel(float blur, TGaussKernel& kernel) {
  const float deviation = blur / 2;
  // For example, a blur of 0.2 has deviation 0.1 and is left unblurred, while 1 gives 0.5 and is
  // blurred.
  if (!(deviation > 0.1f)) return false;
  InitGaussKernel(kernel, deviation, 255.0f, 1.0f);
  return true;
}

// A factor of -1 mirrors along that axis; the shadow pieces are turned into place this way.
D2D1_MATRIX_3X2_F Scaling(float sx, float sy) { return {{{sx, 0, 0, sy, 0, 0}}}; }

// A software render target drawing into Bitmap's device context; null when
// none can be made.
TComPtr<ID2D1DCRenderTarget> SoftwareTarget(THtBitmapGP& bitmap) {
  // The bitmap must outlive the target, which draws straight into its device context. The caller
  // does its own BeginDraw and EndDraw, and must flush GDI before it reads the pixels.
  THtD2DHelper& helper = GetD2DHelper();
  TComPtr<ID2D1DCRenderTarget> target;
  {
    // The lock covers only the use of the shared factory; binding concerns this target alone.
    std::lock_guard guard(helper.Lock);
    const D2D1_RENDER_TARGET_PROPERTIES props =
        D2DRenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_PREMULTIPLIED),
                                  0, 0, D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE, D2D1_FEATURE_LEVEL_DEFAULT);
    if (FAILED(helper.Factory->CreateDCRenderTarget(&props, target.Put()))) return {};
  }
  const RECT all{0, 0, bitmap.Width, bitmap.Height};
  HtOleCheck(target->BindDC(bitmap.DC, &all));
  return target;
}

// Makes the pixels inside the rounded rectangle R fully transparent.
void CutRoundedHole(const THtPixels32& px, const TRectF& r, float radius) {
  // The radius is held to half the shorter side so that opposite corners cannot overlap.
  const float rad = std::min({radius, RectFWidth(r) / 2, RectFHeight(r) / 2});
  // A pixel belongs to the hole when its centre does. A top of 2.5 starts at row 2, whose centre
  // is 2.5, and 2.6 starts at row 3. The limits keep the loop within the bitmap.
  const int32_t top = std::max(CeilI(r.Top - 0.5), 0), bottom = std::min(CeilI(r.Bottom - 0.5), px.Height);
  for (int32_t y = top; y < bottom; ++y) {
    const float cy = float(y) + 0.5f;
    float inset = 0;
    // The distance of the row's centre into the band of a rounded corner, or 0 between the bands.
    const float dy = cy < r.Top + rad ? r.Top + rad - cy : cy > r.Bottom - rad ? cy - (r.Bottom - rad) : 0;
    // The circle's equation gives how far the corner pulls the row in: radius 10 and dy 6 give 10
    // - 8 = 2 on each side. The maximum keeps rounding from putting a negative number under the
    // root.
    if (dy > 0) inset = rad - std::sqrt(std::max(rad * rad - dy * dy, 0.0f));
    const int32_t left = std::max(CeilI(r.Left + inset - 0.5), 0);
    const int32_t right = std::min(CeilI(r.Right - inset - 0.5), px.Width);
    if (right > left) std::fill(px.Row(y) + left, px.Row(y) + right, 0u);
  }
}

}  // namespace

// Checks and bounds a copy of the parameters, skips shadows that cannot reach the area being
// redrawn, and passes the shifted box on. Inset shadows are not drawn here.
void THtCanvasDX::DrawShadow(const THtPath* path, const THtShadowParams& original) {
  THtShadowParams p = original;
  if (!renderTarget_ || !BoundParams(p) || p.Kind == 0 || p.Inset) return;
  const int32_t e = RoundCoord(2 * p.Blur);
  const TRect box{RoundCoord(p.Rect.Left + p.OffsetX), RoundCoord(p.Rect.Top + p.OffsetY),
                  RoundCoord(p.Rect.Right + p.OffsetX), RoundCoord(p.Rect.Bottom + p.OffsetY)};
  // The update rectangle is in device coordinates; the inverse matrix brings it to those of the
  // box.
  THtCanvasState inverse = Matrix;
  inverse.Invert();
  const TRect visible = RectFToRect(inverse.TransformRect(RectToRectF(Scene.UpdateRect)));
  // The overlap of box and visible area, grown by e. With a box of 0 to 100 and blur 10, e is 20:
  // an area starting at 130 leaves 110 to 120 and is drawn, while one starting at 150 gives a
  // negative width and is skipped.
  const TRect clipped{std::max(box.Left, visible.Left) - e, std::max(box.Top, visible.Top) - e,
                      std::min(box.Right, visible.Right) + e, std::min(box.Bottom, visible.Bottom) + e};
  if (RectWidth(clipped) < 1 || RectHeight(clipped) < 1) return;
  // The drawing methods below use the cache without a null check, so it must exist before they are
  // called.
  if (!blurCache_) blurCache_ = std::make_unique<TDXBlurCache>();
  const TRectF shadow{p.Rect.Left + p.OffsetX, p.Rect.Top + p.OffsetY, p.Rect.Right + p.OffsetX,
                      p.Rect.Bottom + p.OffsetY};
  DrawBoxShadow(shadow, path, p);
}

void THtCanvasDX::DrawBoxShadow(const TRectF& rect, const THtPath* path, const THtShadowParams& p) {
  const float r = p.Radius, b = p.Blur;
  const int32_t rc = CeilI(r);
  // The tile must hold the fading edge and the rounded corner. Blur 10 and radius 8 give E =
  // max(25, 16) = 25 and, without offsets, T = 25, Q = 6 and S = 50.
  const int32_t E = std::max(CeilI(2.5 * b), 2 * rc);
  const int32_t T = std::max({3, CeilI(p.OffsetX), E});
  const int32_t Q = T / 4, S = 2 * T;
  const int32_t W = RoundCoord(RectFWidth(rect)), H = RoundCoord(RectFHeight(rect));
  // Below 10000 square units one bitmap is used, as for 100 x 99. The 64-bit product cannot
  // overflow for large boxes.
  if (int64_t(W) * H < 10000) {
    DrawSmallBoxShadow(path, p, rect);
    return;
  }
  const float opacity = float(p.Alpha) / 255.0f;
  const bool keep = KeepsInterior(p);
  TComPtr<ID2D1Layer> layer;
  if (!keep) layer = PushShadowExclusionLayer(rect, p, T);
  // Pops the layer on every way out, including the early return below. It is declared after layer,
  // so it runs before the layer itself is released.
  struct TPopLayer {
    ID2D1RenderTarget* target;
    bool pushed;
    ~TPopLayer() {
      if (pushed) target->PopLayer();
    }
  } pop{renderTarget_.Get(), bool(layer)};

  TDXBlurCache& cache = *blurCache_;
  // On a miss all three native pieces are dropped and rebuilt together; they must come from the
  // same tile to join without a visible step.
  if (!cache.Matches(rc, p.Color, float(H), float(W), false, b)) {
    cache.RowBrush.Reset();
    cache.ColumnBrush.Reset();
    cache.ShadowBitmap.Reset();
    THtBitmapGP tile(S, S, true);
    tile.FillRect({0, 0, S, S}, 0);
    TComPtr<ID2D1DCRenderTarget> soft = SoftwareTarget(tile);
    if (!soft) return;
    soft->BeginDraw();
    const D2D1_COLOR_F clear{0, 0, 0, 0};
    soft->Clear(&clear);
    TComPtr<ID2D1SolidColorBrush> brush;
    // Drawn fully opaque here; the colour's alpha is applied to the finished pixels further down.
    const D2D1_COLOR_F c = D2DColor(p.Color | 0xFF000000u);
    HtOleCheck(soft->CreateSolidColorBrush(&c, nullptr, brush.Put()));
    soft->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
    // The shape's top-right corner sits at (T, T); it runs on to the left
    // and down beyond the tile.
    if (r >= 1) {
      // The shape runs five tile sizes past the edges, so its other three corners stay out of the
      // tile and only the top right one is seen.
      const D2D1_ROUNDED_RECT rr = D2DRoundedRect(D2DRectF(-5.0f * S, float(T), float(T), 5.0f * S), r, r);
      soft->FillRoundedRectangle(&rr, brush.Get());
    } else {
      const D2D1_RECT_F rf = D2DRectF(0, float(T), float(T), float(S));
      soft->FillRectangle(&rf, brush.Get());
    }
    // Both calls are needed before the pixels are read: EndDraw finishes Direct2D's work and
    // GdiFlush finishes GDI's.
    HtOleCheck(soft->EndDraw(nullptr, nullptr));
    GdiFlush();
    const THtPixels32 px = tile.Pixels();
    // The colour's own alpha scales the whole shadow.
    const uint32_t alpha = p.Color >> 24;
    // All four bytes are scaled, alpha too, because the pixels are premultiplied. Adding 127
    // rounds the division: 255 with alpha 128 gives 128.
    if (alpha != 255)
      for (int32_t y = 0; y < S; ++y)
        for (int32_t x = 0; x < S; ++x) {
          uint32_t& v = px.Row(y)[x];
          uint32_t out = 0;
          for (int sh = 0; sh < 32; sh += 8) out |= ((((v >> sh) & 0xFF) * alpha + 127) / 255) << sh;
          v = out;
        }
    TGaussKernel kernel;
    if (ShadowKernel(b, kernel)) BlurBitmapRect(px, kernel, {0, 0, S - 1, S - 1}, {0, 0, -1, -1});
    // Counts shadows built, not shadows drawn, so a cache hit leaves it unchanged.
    ++ShadowBuilds;

    // The corner: columns Q.. of rows ..S - Q of the tile.
    const int32_t cw = S - Q;
    THtBitmapGP corner(cw, cw, true);
    for (int32_t y = 0; y < cw; ++y) std::copy_n(px.Row(y) + Q, cw, corner.Pixels().Row(y));
    cache.ShadowBitmap = BitmapToD2DBitmap(corner);
    // The edge profile: the row below the corner, and the same profile
    // reversed as a column (outside at its top, inside at its bottom).
    const uint32_t* profile = px.Row(S - 1 - Q);
    std::vector<uint32_t> row(profile, profile + S), column(row.rbegin(), row.rend());
    const D2D1_BITMAP_PROPERTIES bp{D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_PREMULTIPLIED), kHtD2DDpi, kHtD2DDpi};
    TComPtr<ID2D1Bitmap> rowBitmap, columnBitmap;
    HtOleCheck(renderTarget_->CreateBitmap(D2DSizeU(UINT32(S), 1), row.data(), UINT32(S) * 4, &bp, rowBitmap.Put()));
    HtOleCheck(renderTarget_->CreateBitmap(D2DSizeU(1, UINT32(S)), column.data(), 4, &bp, columnBitmap.Put()));
    // Clamping holds the end colours across the edge, while mirroring repeats the single pixel
    // along it, so one row serves a box of any height.
    const D2D1_BITMAP_BRUSH_PROPERTIES rowProps{D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_MIRROR,
                                                D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
    const D2D1_BITMAP_BRUSH_PROPERTIES columnProps{D2D1_EXTEND_MODE_MIRROR, D2D1_EXTEND_MODE_CLAMP,
                                                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
    const D2D1_BRUSH_PROPERTIES identity{1.0f, D2DIdentity()};
    HtOleCheck(renderTarget_->CreateBitmapBrush(rowBitmap.Get(), &rowProps, &identity, cache.RowBrush.Put()));
    HtOleCheck(renderTarget_->CreateBitmapBrush(columnBitmap.Get(), &columnProps, &identity, cache.ColumnBrush.Put()));
  }

  const float Sp = float(S - Q), Tf = float(T), Qf = float(Q);
  const float L = rect.Left, Tp = rect.Top, R = rect.Right, Bm = rect.Bottom;
  D2D1_MATRIX_3X2_F K;
  // Each piece is placed by its own transform in front of K, and K is set again at the end so that
  // later drawing is not displaced.
  renderTarget_->GetTransform(&K);
  // The pieces touch along straight lines; smoothed borders would blend there and show as seams.
  WithAntialias(false, [&] {
    // The middle: where it shows beside the box, or under a box that keeps it.
    if (keep || std::fabs(p.OffsetX) > Tf || std::fabs(p.OffsetY) > Tf) {
      SetBrushColor(p.Color);
      // The shadow's own opacity goes on top of the colour's alpha. It must return to 1, as the
      // shared brush is used for other drawing.
      brush_->SetOpacity(opacity);
      const D2D1_RECT_F mid = D2DRectF(L + Tf - Qf - 1, Tp + Tf - Qf - 1, R - Tf + Qf + 1, Bm - Tf + Qf + 1);
      renderTarget_->FillRectangle(&mid, brush_.Get());
      brush_->SetOpacity(1.0f);
    }
    cache.RowBrush->SetOpacity(opacity);
    cache.ColumnBrush->SetOpacity(opacity);
    // The local matrix applies first and the canvas transform second, so area is given in the
    // brush's own coordinates and starts at the profile's first pixel.
    auto fill = [&](const D2D1_MATRIX_3X2_F& local, D2D1_RECT_F area, ID2D1Brush* brush) {
      const D2D1_MATRIX_3X2_F m = D2DMultiply(local, K);
      renderTarget_->SetTransform(&m);
      renderTarget_->FillRectangle(&area, brush);
    };
    // What is left between two corner tiles. With a height of 200, T = 25 and Q = 6, the side
    // edges are 162 long. At zero or less the corners already meet and no edge is drawn.
    const float edgeH = (Bm - Tp) - 2 * Tf + 2 * Qf, edgeW = (R - L) - 2 * Tf + 2 * Qf;
    if (edgeH > 0) {
      // The shift puts profile entry T exactly on R, the right side of the box.
      fill(D2DTranslation(R - Tf, Tp + Tf - Qf), D2DRectF(0, 0, Sp, edgeH), cache.RowBrush.Get());
      // Mirrored, a local x lands at L + T - x, so entry T falls on the left side and the fade
      // runs outwards.
      fill(D2DMultiply(Scaling(-1, 1), D2DTranslation(L + Tf, Tp + Tf - Qf)), D2DRectF(0, 0, Sp, edgeH),
           cache.RowBrush.Get());
    }
    if (edgeW > 0) {
      fill(D2DTranslation(L + Tf - Qf, Tp - Tf), D2DRectF(0, 0, edgeW, Sp), cache.ColumnBrush.Get());
      // The same for the bottom: a local y lands at Bm + T - y, which puts entry T on the bottom
      // side.
      fill(D2DMultiply(Scaling(1, -1), D2DTranslation(L + Tf - Qf, Bm + Tf)), D2DRectF(0, 0, edgeW, Sp),
           cache.ColumnBrush.Get());
    }
    ID2D1Bitmap* corner = cache.ShadowBitmap.Get();
    auto draw = [&](const D2D1_MATRIX_3X2_F& m, D2D1_RECT_F dest) {
      renderTarget_->SetTransform(&m);
      renderTarget_->DrawBitmap(corner, &dest, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    };
    // The corner tile is drawn as it is at the top right; its column T - Q falls on R and its row
    // T on the top side.
    draw(K, D2DRectF(R - Tf + Qf, Tp - Tf, R - Tf + Qf + Sp, Tp - Tf + Sp));
    // Top left: the tile is flipped around x = L - T, and the target range -Sp to 0 then covers L
    // - T to L - T + Sp.
    const D2D1_MATRIX_3X2_F c1 = D2DMultiply(D2DMultiply(Scaling(-1, 1), D2DTranslation(L - Tf, Tp - Tf)), K);
    draw(c1, D2DRectF(-Sp, 0, 0, Sp));
    // Bottom left: a vertical flip placed in front of c1, so it works in c1's already mirrored
    // coordinates.
    const D2D1_MATRIX_3X2_F c2 = D2DMultiply(D2DMultiply(Scaling(1, -1), D2DTranslation(0, (Bm - Tp) + Qf)), c1);
    draw(c2, D2DRectF(-Sp, -Sp, 0, 0));
    // Bottom right: flipping c2 sideways cancels c1's mirroring. The three matrices build on each
    // other, so changing one moves all that follow.
    const D2D1_MATRIX_3X2_F c3 = D2DMultiply(D2DMultiply(Scaling(-1, 1), D2DTranslation(-float(W) - Qf, 0)), c2);
    draw(c3, D2DRectF(0, -Sp, Sp, 0));
    renderTarget_->SetTransform(&K);
  });
}

TComPtr<ID2D1Layer> THtCanvasDX::PushShadowExclusionLayer(const TRectF& rect, const THtShadowParams& p, int32_t t) {
  const float T = float(t);
  THtPathDX mask(0);
  // Under the alternate rule a point inside both outlines is crossed twice and masked out, which
  // leaves only the ring around the element box.
  mask.SetWinding(false);
  mask.MoveTo(rect.Left - T, rect.Top - T);
  mask.LineTo(rect.Right + T, rect.Top - T);
  mask.LineTo(rect.Right + T, rect.Bottom + T);
  mask.LineTo(rect.Left - T, rect.Bottom + T);
  mask.CloseFigure();
  // The element box, the other way round and inset by half a pixel.
  const TRectF B{rect.Left - p.OffsetX + 0.5f, rect.Top - p.OffsetY + 0.5f, rect.Right - p.OffsetX - 0.5f,
                 rect.Bottom - p.OffsetY - 0.5f};
  const float r = std::min({p.Radius, RectFWidth(B) / 2, RectFHeight(B) / 2});
  if (r < 1) {
    mask.MoveTo(B.Left, B.Top);
    mask.LineTo(B.Left, B.Bottom);
    mask.LineTo(B.Right, B.Bottom);
    mask.LineTo(B.Right, B.Top);
  } else {
    const float d = 2 * r;
    mask.MoveTo(B.Left + r, B.Top);
    // Each arc turns back by 90 degrees, here from the top (270) to the left (180), which matches
    // the path's run down the left side.
    mask.AddArc(B.Left, B.Top, d, d, 270, -90, 0);
    mask.LineTo(B.Left, B.Bottom - r);
    mask.AddArc(B.Left, B.Bottom - d, d, d, 180, -90, 0);
    mask.LineTo(B.Right - r, B.Bottom);
    mask.AddArc(B.Right - d, B.Bottom - d, d, d, 90, -90, 0);
    mask.LineTo(B.Right, B.Top + r);
    mask.AddArc(B.Right - d, B.Top, d, d, 0, -90, 0);
  }
  mask.CloseFigure();
  mask.EndPath();
  TComPtr<ID2D1Layer> layer;
  HtOleCheck(renderTarget_->CreateLayer(nullptr, layer.Put()));
  D2D1_LAYER_PARAMETERS params{};
  // Limits the layer to the shadow's reach, which spares Direct2D an intermediate surface of
  // unlimited extent.
  params.contentBounds = D2DRectF(rect.Left - T, rect.Top - T, rect.Right + T, rect.Bottom + T);
  params.geometricMask = mask.Geometry();
  params.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
  params.maskTransform = D2DIdentity();
  params.opacity = 1.0f;
  // The caller must pop this layer and hold the returned reference until it has done so.
  renderTarget_->PushLayer(&params, layer.Get());
  ++LayersPushed;
  return layer;
}

void THtCanvasDX::DrawSmallBoxShadow(const THtPath* path, const THtShadowParams& p, const TRectF& rect) {
  // The margin the blur needs on each side: blur 4 gives 10, so a 50 x 20 box gets a bitmap of 70
  // x 40.
  const int32_t e2 = CeilI(2.5 * p.Blur);
  const float width = RectFWidth(rect), height = RectFHeight(rect);
  const int32_t bw = RoundCoord(width + 2.0f * e2), bh = RoundCoord(height + 2.0f * e2);
  // Bounds the memory and the blurring time; a shadow beyond the limit is not drawn.
  if (bw < 1 || bh < 1 || bw > kMaxSmallShadowSide || bh > kMaxSmallShadowSide) return;
  const bool keep = KeepsInterior(p);
  TDXBlurCache& cache = *blurCache_;
  // A path shadow depends on the path: it is never taken from the cache.
  if (path || !cache.Matches(RoundCoord(p.Radius), p.Color, height, width, true, p.Blur, p.OffsetX, p.OffsetY, keep)) {
    cache.ShadowBitmap.Reset();
    if (path) cache.KeySmall = false;  // the next box shadow rebuilds
    THtBitmapGP bitmap(bw, bh, true);
    bitmap.FillRect({0, 0, bw, bh}, 0);
    // If no target can be made, the cache stays without a bitmap and a later call tries again.
    TComPtr<ID2D1DCRenderTarget> soft = SoftwareTarget(bitmap);
    if (!soft) return;
    soft->BeginDraw();
    const D2D1_COLOR_F clear{0, 0, 0, 0};
    soft->Clear(&clear);
    TComPtr<ID2D1SolidColorBrush> brush;
    const D2D1_COLOR_F c = D2DColor(p.Color);
    HtOleCheck(soft->CreateSolidColorBrush(&c, nullptr, brush.Put()));
    soft->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
    if (path) {
      std::unique_ptr<THtPathDX> temp;
      const THtPathDX& native = NativePath(*path, temp);
      // The path lies where the element is, not where the shadow falls. Adding the offset back
      // puts the element's left edge at e2, just inside the margin.
      const D2D1_MATRIX_3X2_F m = D2DTranslation(float(e2) - rect.Left + p.OffsetX, float(e2) - rect.Top + p.OffsetY);
      soft->SetTransform(&m);
      if (!native.IsEmpty()) soft->FillGeometry(native.Geometry(), brush.Get(), nullptr);
    } else {
      // rect already includes the offsets, so its corner goes straight to (e2, e2).
      const D2D1_MATRIX_3X2_F m = D2DTranslation(float(e2) - rect.Left, float(e2) - rect.Top);
      soft->SetTransform(&m);
      const D2D1_RECT_F rf = D2DRectF(rect.Left, rect.Top, rect.Right, rect.Bottom);
      if (p.Radius >= 1) {
        const D2D1_ROUNDED_RECT rr = D2DRoundedRect(rf, p.Radius, p.Radius);
        soft->FillRoundedRectangle(&rr, brush.Get());
      } else {
        soft->FillRectangle(&rf, brush.Get());
      }
    }
    HtOleCheck(soft->EndDraw(nullptr, nullptr));
    GdiFlush();
    const THtPixels32 px = bitmap.Pixels();
    TGaussKernel kernel;
    // The hole is cut only after blurring; cut earlier, the blur would spread shadow back into it.
    if (ShadowKernel(p.Blur, kernel)) BlurBitmapRect(px, kernel, {0, 0, bw - 1, bh - 1}, {0, 0, -1, -1});
    if (!keep) {
      // The element box, where the shadow must not show.
      const TRectF hole{float(e2) - p.OffsetX, float(e2) - p.OffsetY, float(e2) - p.OffsetX + width,
                        float(e2) - p.OffsetY + height};
      if (path) {
        // The path's own shape is cleared: drawn opaque into a mask of the
        // same size, whose painted pixels clear the shadow's.
        THtBitmapGP maskBitmap(bw, bh, true);
        maskBitmap.FillRect({0, 0, bw, bh}, 0);
        TComPtr<ID2D1DCRenderTarget> cut = SoftwareTarget(maskBitmap);
        if (cut) {
          cut->BeginDraw();
          cut->Clear(&clear);
          TComPtr<ID2D1SolidColorBrush> black;
          const D2D1_COLOR_F opaque{0, 0, 0, 1};
          HtOleCheck(cut->CreateSolidColorBrush(&opaque, nullptr, black.Put()));
          cut->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
          std::unique_ptr<THtPathDX> temp;
          const THtPathDX& native = NativePath(*path, temp);
          // Without the offset added back, the path lands on the same place as hole, not on the
          // shadow.
          const D2D1_MATRIX_3X2_F m = D2DTranslation(float(e2) - rect.Left, float(e2) - rect.Top);
          cut->SetTransform(&m);
          if (!native.IsEmpty()) cut->FillGeometry(native.Geometry(), black.Get(), nullptr);
          HtOleCheck(cut->EndDraw(nullptr, nullptr));
          GdiFlush();
          const THtPixels32 mpx = maskBitmap.Pixels();
          // Edges in the mask are not smoothed, so a pixel is either cleared completely or kept as
          // it is.
          for (int32_t y = 0; y < bh; ++y)
            for (int32_t x = 0; x < bw; ++x)
              if (mpx.Row(y)[x] >> 24) px.Row(y)[x] = 0;
        }
      } else {
        CutRoundedHole(px, hole, p.Radius > 1 ? p.Radius : 0);
      }
    }
    ++ShadowBuilds;
    cache.ShadowBitmap = BitmapToD2DBitmap(bitmap);
  }
  if (!cache.ShadowBitmap) return;
  const D2D1_SIZE_U size = cache.ShadowBitmap->GetPixelSize();
  // The bitmap is drawn at one pixel per unit and starts one margin outside the shadow's box.
  // Alpha is applied only here, so a change of it alone needs no rebuild.
  const float x = rect.Left - float(e2), y = rect.Top - float(e2);
  const D2D1_RECT_F dest = D2DRectF(x, y, x + float(size.width), y + float(size.height));
  renderTarget_->DrawBitmap(cache.ShadowBitmap.Get(), &dest, float(p.Alpha) / 255.0f,
                            D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

namespace {
// The Gaussian-blur effect's class and property indexes.
constexpr GUID kGaussianBlurEffect{0x1feb6d69, 0x2fe6, 0x4ac9, {0x8c, 0x58, 0x1d, 0x7f, 0x93, 0xe7, 0xa6, 0xa5}};
constexpr UINT32 kBlurDeviation = 0, kBlurOptimization = 1, kBlurBorderMode = 2;
}  // namespace

// Blurs what has already been drawn under rect: the pixels are copied, run through the effect and
// drawn back in place. Content must therefore be on the target before this call.
void THtCanvasDX::BlurRect(const TRectF& rect, const THtPath*, float radius) {
  if (!renderTarget_ || !(radius > 0) || !std::isfinite(radius)) return;
  // Effects run on the device context of window mode only.
  if (renderTarget_.Get() != static_cast<ID2D1RenderTarget*>(windowContext_.Get()) || !windowContext_) return;
  // Copying works on device pixels, so the rectangle is transformed first and the later steps stay
  // in device coordinates.
  const TRectF device = Matrix.TransformRect(rect);
  const int32_t w = CeilI(RectFWidth(device)), h = CeilI(RectFHeight(device));
  if (w <= 0 || h <= 0 || w > THtImage::kMaxDecodedSide || h > THtImage::kMaxDecodedSide) return;
  TComPtr<ID2D1Bitmap> copy;
  // The copy's alpha is ignored, so the backdrop is blurred as opaque colour.
  const D2D1_BITMAP_PROPERTIES props{D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_IGNORE), kHtD2DDpi, kHtD2DDpi};
  HtOleCheck(renderTarget_->CreateBitmap(D2DSizeU(UINT32(w), UINT32(h)), nullptr, 0, &props, copy.Put()));
  const TRect src = RectFToRect(device);
  const D2D1_POINT_2U origin{0, 0};
  // Negative edges are raised to 0 before the cast; as unsigned numbers they would become huge.
  const D2D1_RECT_U from = D2DRectU(UINT32(std::max(src.Left, 0)), UINT32(std::max(src.Top, 0)),
                                    UINT32(std::max(src.Right, 0)), UINT32(std::max(src.Bottom, 0)));
  HtOleCheck(copy->CopyFromRenderTarget(&origin, renderTarget_.Get(), &from));
  TComPtr<ID2D1Effect> effect;
  HtOleCheck(windowContext_->CreateEffect(kGaussianBlurEffect, effect.Put()));
  // The hard border keeps the blurred picture opaque up to its edges instead of letting it fade
  // into transparency.
  const D2D1_BORDER_MODE border = D2D1_BORDER_MODE_HARD;
  const UINT32 speed = 0;  // optimised for speed
  effect->SetInput(0, copy.Get(), TRUE);
  // The radius is passed as the deviation itself, unlike a shadow's blur, which is halved first.
  effect->SetValue(kBlurDeviation, D2D1_PROPERTY_TYPE_FLOAT, reinterpret_cast<const BYTE*>(&radius), sizeof radius);
  effect->SetValue(kBlurOptimization, D2D1_PROPERTY_TYPE_ENUM, reinterpret_cast<const BYTE*>(&speed), sizeof speed);
  effect->SetValue(kBlurBorderMode, D2D1_PROPERTY_TYPE_ENUM, reinterpret_cast<const BYTE*>(&border), sizeof border);
  TComPtr<ID2D1Image> output;
  effect->GetOutput(output.Put());
  const D2D1_MATRIX_3X2_F identity = D2DIdentity();
  // at and clip are already in device coordinates, so the canvas transform must not apply a second
  // time.
  windowContext_->SetTransform(&identity);
  const D2D1_RECT_F clip = D2DRectF(device.Left, device.Top, device.Right, device.Bottom);
  windowContext_->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
  // Runs on every way out: it removes the clip and sets the canvas matrix again, which the
  // identity above had replaced.
  struct TPop {
    THtCanvasDX* canvas;
    ID2D1DeviceContext* context;
    ~TPop() {
      context->PopAxisAlignedClip();
      canvas->SetMatrix(canvas->Matrix, false);
    }
  } pop{this, windowContext_.Get()};
  const D2D1_POINT_2F at{float(src.Left), float(src.Top)};
  windowContext_->DrawImage(output.Get(), &at, nullptr, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                            D2D1_COMPOSITE_MODE_SOURCE_OVER);
}

}  // namespace ht
