// The base shadow painter: every back-end that provides bitmaps, BlurRect
// and DrawBitmap gets box shadows from it.
#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_boxblur.h"
#include "canvas/htcanvas_contract.h"

namespace ht {

namespace {

// Parameters with every size inside the bounds; false when a value is not
// finite (nothing is drawn then).
bool BoundShadowParams(THtShadowParams& p) {
  const float values[] = {p.Rect.Left, p.Rect.Top, p.Rect.Right, p.Rect.Bottom,
                          p.Radius,    p.OffsetX,  p.OffsetY,    p.Blur};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  p.Blur = std::clamp(p.Blur, 0.0f, kMaxShadowBlur);
  p.Radius = std::min(p.Radius, kMaxShadowRadius);
  p.OffsetX = std::clamp(p.OffsetX, -kMaxShadowOffset, kMaxShadowOffset);
  p.OffsetY = std::clamp(p.OffsetY, -kMaxShadowOffset, kMaxShadowOffset);
  return true;
}

int32_t RoundInt(float v) { return RoundCoord(v); }

// How far the blur of a shadow reaches past the moved box, in whole pixels.
int32_t BlurReach(float Blur) { return RoundInt(3 * Blur); }

// A canvas of the same class drawing into Bitmap for the length of a scope.
std::unique_ptr<THtCanvas> BindToBitmap(const THtCanvasClass& cls, THtBitmap& bitmap) {
  THtCanvasScene scene;
  scene.Init({0, 0, bitmap.GetWidth(), bitmap.GetHeight()}, bitmap.GetCanvas());
  scene.BackBuffer = &bitmap;
  std::unique_ptr<THtCanvas> c = cls.Create();
  c->BeginDraw(scene);
  return c;
}

void FillShape(THtCanvas& c, THtBrush& brush, const THtPath* path, const TRectF& rect, float radius) {
  if (path) c.FillPath(brush, *path);
  else if (radius > 0) c.FillRoundRect(brush, rect, radius, radius);
  else c.FillRectF(brush, rect);
}

bool SameSquare(const THtShadowParams& a, const THtShadowParams& b) {
  return a.Color == b.Color && HtFloatMatches(a.Radius, b.Radius) && HtFloatMatches(a.OffsetX, b.OffsetX) &&
         HtFloatMatches(a.OffsetY, b.OffsetY) && HtFloatMatches(a.Blur, b.Blur) &&
         a.OpaqueBackground == b.OpaqueBackground;
}

// The same bitmap for a small shadow: the same shape and shadow, and the
// box as large and at the same place within its pixel (which the bitmap's
// edges take in). The alpha is applied when the bitmap is drawn.
bool SameSmallShadow(const THtShadowParams& a, const THtShadowParams& b) {
  const auto fraction = [](float V) { return V - std::floor(V); };
  return a.Color == b.Color && a.Radius == b.Radius && a.OffsetX == b.OffsetX && a.OffsetY == b.OffsetY &&
         a.Blur == b.Blur && a.Kind == b.Kind &&
         (a.OpaqueBackground && (a.BackgroundColor >> 24) == 255) ==
             (b.OpaqueBackground && (b.BackgroundColor >> 24) == 255) &&
         RectFWidth(a.Rect) == RectFWidth(b.Rect) && RectFHeight(a.Rect) == RectFHeight(b.Rect) &&
         fraction(a.Rect.Left) == fraction(b.Rect.Left) && fraction(a.Rect.Top) == fraction(b.Rect.Top);
}

}  // namespace

TRectF ShadowOutsets(float OffsetX, float OffsetY, float Blur, bool Inset) {
  THtShadowParams p;
  p.OffsetX = OffsetX;
  p.OffsetY = OffsetY;
  p.Blur = Blur;
  if (Inset || !BoundShadowParams(p)) return {};
  const float e = float(BlurReach(p.Blur) + 1);
  return {std::max(0.0f, e - p.OffsetX), std::max(0.0f, e - p.OffsetY), std::max(0.0f, e + p.OffsetX),
          std::max(0.0f, e + p.OffsetY)};
}

// An inset shadow falls inside the box, cast by everything around the box
// moved by the offsets: a bitmap over the box and its margins is filled
// with the colour except for that moved box, blurred, and drawn clipped to
// the box. Boxes beyond the small-shadow bounds get no inset shadow, so that
// no style can make the bitmap grow without bound.
void THtCanvas::DrawInsetShadow(const THtPath* path, const THtShadowParams& p) {
  const int32_t m = BlurReach(p.Blur) + RoundInt(std::max(std::fabs(p.OffsetX), std::fabs(p.OffsetY))) + 1;
  const int32_t bw = RoundInt(RectFWidth(p.Rect)) + 2 * m, bh = RoundInt(RectFHeight(p.Rect)) + 2 * m;
  if (bw <= 2 * m || bh <= 2 * m || bw > kMaxSmallShadowSide || bh > kMaxSmallShadowSide) return;
  const TRectF r{p.Rect.Left - float(m), p.Rect.Top - float(m), p.Rect.Left - float(m) + float(bw),
                 p.Rect.Top - float(m) + float(bh)};
  std::unique_ptr<THtBitmap> b = ClassType().BitmapClass().Create(bw, bh, true);
  b->FillRect({0, 0, bw, bh}, 0);
  {
    std::unique_ptr<THtCanvas> c = BindToBitmap(ClassType(), *b);
    THtBrush& brush = c->GetSolidBrush(p.Color & 0xFEFFFFFF);
    c->SetAntialias(false);
    c->FillRectF(brush, {0, 0, float(bw), float(bh)});
    c->SetAlphaBlend(false);
    brush.SetColor(0x00FFFFFF);
    if (p.Radius > 0 || path) c->SetAntialias(true);
    c->Translate(-r.Left + p.OffsetX, -r.Top + p.OffsetY);
    FillShape(*c, brush, path, p.Rect, p.Radius);
    c->SetMatrix(THtCanvasState(), false);
    c->BlurRect({0, 0, float(bw), float(bh)}, nullptr, p.Blur * 0.5f);
    c->EndDraw();
  }
  SaveState();
  if (path) {
    ClipPath(*path);
  } else {
    std::unique_ptr<THtPath> box = NewPath();
    if (p.Radius > 0) box->AddRoundRect(p.Rect.Left, p.Rect.Top, RectFWidth(p.Rect), RectFHeight(p.Rect), p.Radius, p.Radius);
    else box->AddRectF(p.Rect);
    ClipPath(*box);
  }
  DrawBitmap(*b, r, {0, 0, bw, bh}, float(p.Alpha) / 255.0f);
  RestoreState();
}

void THtCanvas::DrawShadow(const THtPath* path, const THtShadowParams& original) {
  THtShadowParams p = original;
  if (!BoundShadowParams(p)) return;
  if (p.Inset) {
    DrawInsetShadow(path, p);
    return;
  }
  const int32_t e = BlurReach(p.Blur);
  const TRectF r{p.Rect.Left + p.OffsetX - e, p.Rect.Top + p.OffsetY - e, p.Rect.Right + p.OffsetX + e,
                 p.Rect.Bottom + p.OffsetY + e};
  const THtBitmapClass& bitmapClass = ClassType().BitmapClass();
  const int32_t bw = RoundInt(RectFWidth(r)), bh = RoundInt(RectFHeight(r));

  if (double(RectFWidth(p.Rect)) * double(RectFHeight(p.Rect)) < 40000 && bw <= kMaxSmallShadowSide &&
      bh <= kMaxSmallShadowSide) {
    if (bw < 1 || bh < 1) return;
    // A box shaped by a path is drawn each time; a rectangle's bitmap is
    // kept when small.
    const bool keep = !path && int64_t(bw) * bh <= THtSmallShadowCache::kMaxPixels;
    if (keep && SmallShadows)
      for (const THtSmallShadowCache::TEntry& k : SmallShadows->Entries)
        if (k.Bitmap && SameSmallShadow(k.Params, p)) {
          DrawBitmap(*k.Bitmap, r, {0, 0, bw, bh}, float(p.Alpha) / 255.0f);
          return;
        }
    std::unique_ptr<THtBitmap> b = bitmapClass.Create(bw, bh, true);
    b->FillRect({0, 0, bw, bh}, 0);
    {
      std::unique_ptr<THtCanvas> c = BindToBitmap(ClassType(), *b);
      c->SaveState();
      c->Translate(-r.Left + p.OffsetX, -r.Top + p.OffsetY);
      THtBrush& brush = c->GetSolidBrush(p.Color & 0xFEFFFFFF);
      c->SetAntialias(false);
      FillShape(*c, brush, path, p.Rect, p.Radius);
      c->RestoreState();
      c->BlurRect({0, 0, float(bw), float(bh)}, nullptr, p.Blur * 0.5f);
      if (!(p.OpaqueBackground && (p.BackgroundColor >> 24) == 255)) {
        c->Translate(-r.Left, -r.Top);
        c->SetAlphaBlend(false);
        brush.SetColor(0x00FFFFFF);
        if (p.Radius > 0) c->SetAntialias(true);
        FillShape(*c, brush, path, p.Rect, p.Radius);
      }
      c->EndDraw();
    }
    DrawBitmap(*b, r, {0, 0, bw, bh}, float(p.Alpha) / 255.0f);
    if (keep) {
      if (!SmallShadows) SmallShadows = std::make_unique<THtSmallShadowCache>();
      THtSmallShadowCache::TEntry& k = SmallShadows->Entries[SmallShadows->Next++ % THtSmallShadowCache::kEntries];
      k.Bitmap = std::move(b);
      k.Params = p;
      ++SmallShadows->Kept;
    }
    return;
  }

  // Large: one blurred square, stretched over the box in eight pieces. The
  // corner pieces are wider than the offset, so that the edge pieces reach
  // past the box however little the shadow is blurred.
  const int32_t m = RoundInt(std::max(std::fabs(p.OffsetX), std::fabs(p.OffsetY)));
  const int32_t s = 4 * e + RoundInt(2 * std::max(p.Radius, 0.0f)) + 15 + 2 * m;
  bool draw = false;
  if (!ShadowCache) {
    ShadowCache = std::make_unique<THtShadowCache>();
    ShadowCache->Bitmap = bitmapClass.Create(s, s, true);
    draw = true;
  } else {
    draw = !SameSquare(p, ShadowCache->Params);
  }
  THtBitmap& b = *ShadowCache->Bitmap;
  if (draw) {
    ShadowCache->Params = p;
    if (b.GetWidth() != s) b.SetSize(s, s);
    b.FillRect({0, 0, s, s}, 0);
    std::unique_ptr<THtCanvas> c = BindToBitmap(ClassType(), b);
    THtBrush& brush = c->GetSolidBrush(p.Color & 0xFEFFFFFF);
    c->SetAntialias(false);
    const float fe = float(e), fs = float(s);
    FillShape(*c, brush, nullptr, {fe, fe, fs - fe, fs - fe}, p.Radius);
    c->BlurRect({0, 0, fs, fs}, nullptr, p.Blur * 0.5f);
    if (!p.OpaqueBackground) {
      c->SetAlphaBlend(false);
      brush.SetColor(0x00FFFFFF);
      const float v = float(b.VerticalSign);
      FillShape(*c, brush, nullptr,
                {fe - p.OffsetX, fe - v * p.OffsetY, fs - fe - p.OffsetX, fs - fe - v * p.OffsetY}, p.Radius);
    }
    c->EndDraw();
  }

  const int32_t h = RoundInt(0.5f * float(s - 10));
  const int32_t oxi = RoundInt(p.OffsetX), oyi = RoundInt(p.OffsetY);
  int32_t hd = h, oxd = oxi, oyd = oyi;
  TRect d;
  const bool device = Matrix.Kind < THtCanvasState::kNegativeScale;
  if (device) {
    hd = RoundInt(Matrix.GetScaleX() * float(h));
    oxd = RoundInt(Matrix.GetScaleX() * p.OffsetX);
    oyd = RoundInt(Matrix.GetScaleY() * p.OffsetY);
    d = RectFToRect(Matrix.TransformRect(r));
    SaveState();
    SetMatrix(THtCanvasState(), false);
  } else {
    d = RectFToRect(r);
  }
  auto piece = [&](int64_t x, int64_t y, int64_t w, int64_t ht, const TRect& src) {
    const TRectF dest{float(x), float(y), float(x) + float(w), float(y) + float(ht)};
    if (IsRectVisible(dest)) DrawBitmap(b, dest, src, 1.0f);
  };
  const int64_t L = d.Left, T = d.Top, R = d.Right, B = d.Bottom;
  piece(L, T, hd, hd, {0, 0, h, h});
  piece(R - hd, T, hd, hd, {s - h, 0, s, h});
  piece(L, B - hd, hd, hd, {0, s - h, h, s});
  piece(R - hd, B - hd, hd, hd, {s - h, s - h, s, s});
  piece(L + hd, T, (R - L) - 2 * hd, hd - oyd, {h, 0, h + 1, h - oyi});
  piece(L + hd, B - hd - oyd, (R - L) - 2 * hd, hd + oyd, {h, s - h - oyi, h + 1, s});
  piece(L, T + hd, hd - oxd, (B - T) - 2 * hd, {0, h, h - oxi, h + 1});
  piece(R - hd - oxd, T + hd, hd + oxd, (B - T) - 2 * hd, {s - h - oxi, h, s, h + 1});
  if (device) RestoreState();
}

}  // namespace ht
