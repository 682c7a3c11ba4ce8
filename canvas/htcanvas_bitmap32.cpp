/*
 * Fills, blurs and copies pixels of 32-bit bitmaps, and builds blurred box shadows from these
 * steps. DrawBitmapShadow blurs the corners in place and paints the straight edges from one
 * blurred line of colours, which costs far less than blurring the whole box. The shape must
 * already be drawn in the bitmap, since the corners blur the pixels they find. The helpers clip to
 * the bitmap and do nothing on an empty one.
 */
#include "canvas/htcanvas_bitmap32.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/htutils_binary.h"
#include "base/htutils_colors.h"

namespace ht {

uint32_t ColorToARGB(int32_t color) { return RGBToARGB(uint32_t(ResolveSysColor(color)) & 0xFFFFFF); }

// Scales each colour channel by alpha / 255 and keeps the alpha byte. 0x80FF0000 has alpha 128, so
// red becomes 255 * 128 / 255 = 128 and the result is 0x80800000.
uint32_t PremultiplyARGB(uint32_t color) {
  const int32_t a = int32_t(color >> 24);
  auto ch = [&](int shift) { return uint32_t(MulDiv(int32_t((color >> shift) & 0xFF), a, 255)) << shift; };
  return (color & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

// Takes a colour that is not yet premultiplied. Right and Bottom are excluded.
void FillPixelRect(const THtPixels32& px, uint32_t color, const TRect& rect) {
  if (px.Empty()) return;
  const int32_t l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
  const int32_t r = std::min(rect.Right, px.Width), b = std::min(rect.Bottom, px.Height);
  if (b < t || r <= l) return;
  const uint32_t c = PremultiplyARGB(color);
  for (int32_t y = t; y < b; ++y) FillDWords(c, px.Row(y) + l, r - l);
}

// Replaces the alpha byte alone; the colour channels are not rescaled to the new alpha.
void SetBitmapAlpha(const THtPixels32& px, uint8_t alpha) {
  if (px.Empty()) return;
  const uint32_t a = uint32_t(alpha) << 24;
  for (int32_t y = 0; y < px.Height; ++y) {
    uint32_t* row = px.Row(y);
    for (int32_t x = 0; x < px.Width; ++x) row[x] = (row[x] & 0xFFFFFF) | a;
  }
}

void SetBitmapAlphaExceptColor(const THtPixels32& px, uint8_t alpha, uint32_t key) {
  if (px.Empty()) return;
  const uint32_t a = uint32_t(alpha) << 24;
  // The key is compared by colour only, so its own alpha byte must not count.
  key &= 0xFFFFFF;
  for (int32_t y = 0; y < px.Height; ++y) {
    uint32_t* row = px.Row(y);
    for (int32_t x = 0; x < px.Width; ++x)
      if ((row[x] & 0xFFFFFF) != key) row[x] = (row[x] & 0xFFFFFF) | a;
  }
}

// Blurs in place, first along the rows and then down the columns of the result. Unlike in
// FillPixelRect, Right and Bottom are included here. Columns from skip.Left to skip.Right are left
// out of the second pass.
void BlurBitmapRect(const THtPixels32& px, const TGaussKernel& kernel, const TRect& rect, const TRect& skip) {
  if (px.Empty()) return;
  const int32_t l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
  const int32_t r = std::min(rect.Right, px.Width - 1), b = std::min(rect.Bottom, px.Height - 1);
  if (r - l < 1 || b - t < 1) return;
  // Sized for the longer side, so both passes can share it.
  std::vector<uint32_t> temp(size_t(std::max(px.Width, px.Height)));
  for (int32_t y = b; y >= t; --y) {
    uint32_t* row = px.Row(y);
    // A line of a single colour would blur to itself, so the work is saved.
    if (AnyDWordDiffers(row, row[0], px.Width))
      GaussBlurLine(row, px.Width - 1, kernel, temp.data(), l, r, skip.Right, skip.Left);
  }
  std::vector<uint32_t> column(size_t(px.Height));
  for (int32_t x = l; x <= r; ++x) {
    if (x >= skip.Left && x <= skip.Right) continue;
    for (int32_t y = t; y <= b; ++y) column[size_t(y)] = px.Row(y)[x];
    if (!AnyDWordDiffers(column.data() + t, column[size_t(t)], b - t + 1)) continue;
    GaussBlurLine(column.data(), px.Height - 1, kernel, temp.data(), t, b, skip.Bottom, skip.Top);
    for (int32_t y = t; y <= b; ++y) px.Row(y)[x] = column[size_t(y)];
  }
}

// Copies the same stretch of the profile into each row; the last row and column are included.
// Clipping on the left moves the start along: firstCol -3 with start 0 becomes column 0 with start
// 3.
void CopyProfileToRows(const THtPixels32& px, int32_t firstRow, int32_t lastRow, std::span<const uint32_t> profile,
                       int32_t firstCol, int32_t lastCol, int32_t start) {
  if (px.Empty()) return;
  if (firstCol < 0) {
    start -= firstCol;
    firstCol = 0;
  }
  lastCol = std::min(lastCol, px.Width - 1);
  // A negative start would read before the profile.
  if (start < 0) return;
  // Never past the end of the profile.
  lastCol = int32_t(std::min<int64_t>(lastCol, int64_t(firstCol) + int64_t(profile.size()) - start - 1));
  if (lastCol < firstCol || firstRow > px.Height - 1) return;
  const size_t n = size_t(lastCol - firstCol + 1);
  for (int32_t y = std::max(firstRow, 0); y <= std::min(lastRow, px.Height - 1); ++y)
    std::copy_n(profile.data() + start, n, px.Row(y) + firstCol);
}

// Fills each row with one colour, the profile running downwards. With firstRow -2 and start 0, row
// 0 takes profile entry 2.
void FillRowsFromProfile(const THtPixels32& px, int32_t firstCol, int32_t lastCol, int32_t firstRow,
                         int32_t lastRow, int32_t start, std::span<const uint32_t> profile) {
  if (px.Empty()) return;
  firstCol = std::max(firstCol, 0);
  lastCol = std::min(lastCol, px.Width - 1);
  if (firstRow < 0) {
    start -= firstRow;
    firstRow = 0;
  }
  if (lastCol < firstCol || firstRow >= px.Height || start < 0) return;
  lastRow = std::min(lastRow, px.Height - 1);
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    const int64_t i = int64_t(start) + (y - firstRow);
    if (i >= int64_t(profile.size())) break;
    FillDWords(profile[size_t(i)], px.Row(y) + firstCol, lastCol - firstCol + 1);
  }
}

// Copies rows in reverse order to start and below. With rect.Bottom 10 and start 20, row 9 goes to
// row 20 and row 8 to row 21.
void MirrorBitmapRows(const THtPixels32& px, const TRect& rect, int32_t start) {
  if (px.Empty()) return;
  const int32_t n = rect.Bottom - rect.Top;
  const int32_t l = std::max(rect.Left, 0), r = std::min(rect.Right, px.Width - 1);
  if (r <= l) return;
  for (int32_t j = 0; j < n && start + j <= px.Height - 1; ++j) {
    const int32_t to = start + j, from = rect.Bottom - 1 - j;
    // Rows outside the bitmap are passed over one by one, so the visible rest still lands in its
    // place.
    if (to < 0 || from < 0 || from >= px.Height) continue;
    std::copy(px.Row(from) + l, px.Row(from) + r, px.Row(to) + l);
  }
}

// The same reversal for columns: with rect.Right 10 and start 20, column 9 goes to column 20 and
// column 8 to column 21.
void MirrorBitmapColumns(const THtPixels32& px, const TRect& rect, int32_t start) {
  if (px.Empty()) return;
  const int32_t n = rect.Right - rect.Left;
  const int32_t end = std::min(start + n - 1, px.Width - 1);
  for (int32_t y = std::max(rect.Top, 0); y < std::min(rect.Bottom, px.Height); ++y) {
    uint32_t* row = px.Row(y);
    for (int32_t j = 0; j <= end - start; ++j) {
      const int32_t to = start + j, from = rect.Right - 1 - j;
      if (to >= 0 && from >= 0 && from < px.Width) row[to] = row[from];
    }
  }
}

namespace {
int32_t CeilInt(double v) { return int32_t(std::ceil(v)); }
float ClampBlur(float blur) { return std::min(blur, kMaxBitmapShadowBlur); }
int32_t ClampRadius(int32_t radius) { return std::clamp(radius, 0, kMaxBitmapShadowRadius); }
}  // namespace

// Derives the sizes DrawBitmapShadow works with; the clamps bound the length of the profile. Blur
// 5 and radius 3 give E = max(10, 6) = 10, Rh = max(5, 6) = 6, S = 12 and N = 48.
TBitmapShadowGeometry BitmapShadowGeometry(float blur, int32_t radius) {
  blur = ClampBlur(blur);
  radius = ClampRadius(radius);
  TBitmapShadowGeometry g;
  g.E = std::max(CeilInt(2.0 * blur), CeilInt(2.0 * radius));
  g.Rh = std::max(CeilInt(blur), 2 * radius);
  g.S = 2 * g.Rh;
  g.N = 8 * g.Rh;
  return g;
}

void DrawBitmapShadow(const THtPixels32& px, const TRect& rect, uint32_t color, float blur, int32_t radius,
                      bool mirror) {
  // Tested before the bitmap, so an empty bitmap raises an error only when there is a blur to
  // draw.
  if (!(blur >= 0.1f)) return;  // also NaN
  if (px.Empty()) HtRaise<EHtException>("Blur only works for 32-bit bitmaps");
  const TBitmapShadowGeometry g = BitmapShadowGeometry(blur, radius);
  blur = ClampBlur(blur);
  // The profile is copied into the bitmap as it is, so its colour must be premultiplied first.
  color = PremultiplyARGB(color);
  TGaussKernel kernel;
  InitGaussKernel(kernel, blur, 255.0f, 1.0f);

  // Shapes come from document geometry: keep the arithmetic below in range.
  constexpr int32_t kLimit = 1 << 28;
  const int32_t L = std::clamp(rect.Left, -kLimit, kLimit), T = std::clamp(rect.Top, -kLimit, kLimit);
  const int32_t R = std::clamp(rect.Right, -kLimit, kLimit), B = std::clamp(rect.Bottom, -kLimit, kLimit);
  const int32_t E = g.E, S = g.S, N = g.N, Rh = g.Rh;
  const TRect inner{L + E, T + E, R - E, B - E};
  // Too little is left between the corners for straight edges, so the whole box is blurred at
  // once. With E = 10, a box 21 wide has an inner width of 1 and comes here, while one 22 wide is
  // split. The skip of -1 matches no column.
  if (RectWidth(inner) <= 1 || RectHeight(inner) <= 1) {
    BlurBitmapRect(px, kernel, {L - E, T - E, R + E, B + E}, {-1, -1, -1, -1});
    return;
  }

  std::vector<uint32_t> profile(size_t(N) + 1, 0), temp(size_t(N) + 1);
  // A band of full colour with S clear entries before it. For S = 12 it fills entries 12 to 35 of
  // 49, and the blur then gives it a soft rising and a soft falling end.
  std::fill(profile.begin() + S, profile.begin() + 3 * S, color);
  GaussBlurLine(profile.data(), N, kernel, temp.data(), 0, N - 1, -1, -1);

  const TRect tl{L - E, T - E, L + E, T + E};
  BlurBitmapRect(px, kernel, tl, inner);
  // Copying replaces three blurs, but only if the top-left corner lies wholly in the bitmap, as
  // clipped pixels could not be copied. The caller must ask for it only when the corners mirror
  // each other.
  if (mirror && tl.Left >= 0 && tl.Top >= 0 && tl.Right <= px.Width - 1 && tl.Bottom <= px.Height - 1) {
    MirrorBitmapRows(px, tl, B - E - 1);
    MirrorBitmapColumns(px, tl, R - E - 1);
    // Uses the top-right corner made by the line above, so the order matters.
    MirrorBitmapRows(px, {R - E, T - E, R + E, T + E}, B - E - 1);
  } else {
    BlurBitmapRect(px, kernel, {L - E, B - E, L + E, B + E}, inner);
    BlurBitmapRect(px, kernel, {R - E, T - E, R + E, T + E}, inner);
    BlurBitmapRect(px, kernel, {R - E, B - E, R + E, B + E}, inner);
  }

  // Left edge: entry 0 lands on column L - S, which puts the start of the band, entry S, on column
  // L.
  CopyProfileToRows(px, T + E + 1, B - E - 1, profile, L - S, L + S - 1, 0);
  const int32_t row = T + E - 1;
  if (row >= 0 && row < px.Height && R - S - 1 > 0) {
    const int32_t count = std::min(px.Width - (R - S), 4 * Rh);
    if (count > 0) std::copy_n(profile.data() + 2 * S - 1, count, px.Row(row) + (R - S - 1));
  }
  // Right edge: entry 2S - 1 lands on column R - S - 1, so the last band entry, 3S - 1, falls on
  // column R - 1.
  CopyProfileToRows(px, T + E, B - E - 1, profile, R - S - 1, R + S - 1, 2 * S - 1);
  // The top and bottom edges use the same profile turned downwards: the band starts at row T and,
  // in the next call, ends at row B - 1.
  FillRowsFromProfile(px, L + E, R - E, T - S, T + S, 0, profile);
  FillRowsFromProfile(px, L + E, R - E, B - S - 1, B + S - 1, 2 * S - 1, profile);
}

}  // namespace ht
