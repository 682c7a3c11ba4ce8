#include "canvas/htcanvas_boxblur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HT_HAVE_SSE_BLUR 1
#endif

#include "base/htutils_binary.h"

namespace ht {

namespace {

// The clipped rectangle and the radius a pass works with; Radius < 1 means
// the pass does nothing.
struct TBlurArea {
  int32_t Left = 0, Top = 0, W = 0, H = 0, Radius = 0;
};

TBlurArea ClipBlurArea(int32_t width, int32_t height, const TRect& rect, int32_t radius) {
  TBlurArea a;
  const int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
  const int32_t right = std::min(rect.Right, width), bottom = std::min(rect.Bottom, height);
  a.Left = left;
  a.Top = top;
  a.W = right - left;
  a.H = bottom - top;
  int32_t r = std::min(radius, kMaxBoxBlurRadius);
  r = std::min(r, a.W / 2 - 1);
  r = std::min(r, a.H / 2 - 1);
  a.Radius = (a.W > 0 && a.H > 0) ? r : 0;
  return a;
}

// The index of the window edge pixel, clamped to the segment 0..n-1.
inline int32_t ClampIndex(int32_t i, int32_t n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Sums are at most 255 x (2r + 1), so the product stays far inside the
// range: round to nearest with ties to even without the saturating helper.
inline uint8_t ScaleRound(int32_t sum, float scale) {
  // Extended precision: the product of the single-precision scale and the
  // exact sum.
  return uint8_t(std::nearbyint(double(scale) * double(sum)));
}

// The horizontal step of one row of N pixels (4 channels):
// out[x] = round(scale * sum of in[clamp(x + k)]), k = -r..r, kept as a
// running sum over the window.
void BlurRowPlain(const uint8_t* in, uint8_t* out, int32_t n, int32_t r, float scale) {
  int32_t sum[4];
  for (int c = 0; c < 4; ++c) {
    // The window of x = -1: r + 1 copies of the first pixel and pixels 0..r-1.
    int32_t s = (r + 1) * in[c];
    for (int32_t k = 0; k < r; ++k) s += in[ClampIndex(k, n) * 4 + c];
    sum[c] = s;
  }
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t* enter = in + ClampIndex(x + r, n) * 4;
    const uint8_t* leave = in + ClampIndex(x - r - 1, n) * 4;
    for (int c = 0; c < 4; ++c) {
      sum[c] += enter[c] - leave[c];
      out[x * 4 + c] = ScaleRound(sum[c], scale);
    }
  }
}

// The vertical step, row by row with one running sum per column channel, so
// memory is read in order: Row(i) is the clipped row i of the source.
template <class RowFn>
void BlurColumnsPlain(RowFn row, uint8_t* const* outRows, int32_t w, int32_t h, int32_t r, float scale,
                      std::vector<int32_t>& sums) {
  const int32_t n = w * 4;
  sums.assign(size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) sums[size_t(i)] = (r + 1) * row(0)[i];
  for (int32_t k = 0; k < r; ++k) {
    const uint8_t* p = row(ClampIndex(k, h));
    for (int32_t i = 0; i < n; ++i) sums[size_t(i)] += p[i];
  }
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* enter = row(ClampIndex(y + r, h));
    const uint8_t* leave = row(ClampIndex(y - r - 1, h));
    uint8_t* out = outRows[y];
    for (int32_t i = 0; i < n; ++i) {
      sums[size_t(i)] += enter[i] - leave[i];
      out[i] = ScaleRound(sums[size_t(i)], scale);
    }
  }
}

#ifdef HT_HAVE_SSE_BLUR
// The same steps with the four channels of a pixel in one register: the sum
// is converted to single precision and multiplied there; the conversion back
// rounds to nearest with ties to even.
__attribute__((target("sse4.2"))) inline __m128i LoadPixel(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

__attribute__((target("sse4.2"))) inline void StorePixel(uint8_t* p, __m128i sum, __m128 scale) {
  const __m128i v = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale));
  const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(v, v), v));
  std::memcpy(p, &packed, 4);
}

__attribute__((target("sse4.2"))) void BlurRowVector(const uint8_t* in, uint8_t* out, int32_t n, int32_t r,
                                                     float scale) {
  __m128i sum = _mm_mullo_epi32(LoadPixel(in), _mm_set1_epi32(r + 1));
  for (int32_t k = 0; k < r; ++k) sum = _mm_add_epi32(sum, LoadPixel(in + ClampIndex(k, n) * 4));
  const __m128 s = _mm_set1_ps(scale);
  for (int32_t x = 0; x < n; ++x) {
    sum = _mm_add_epi32(sum, _mm_sub_epi32(LoadPixel(in + ClampIndex(x + r, n) * 4),
                                           LoadPixel(in + ClampIndex(x - r - 1, n) * 4)));
    StorePixel(out + x * 4, sum, s);
  }
}

template <class RowFn>
__attribute__((target("sse4.2"))) void BlurColumnsVector(RowFn row, uint8_t* const* outRows, int32_t w, int32_t h,
                                                         int32_t r, float scale, std::vector<int32_t>& sums) {
  sums.assign(size_t(w) * 4, 0);
  auto sumAt = [&sums](int32_t x) { return reinterpret_cast<__m128i*>(sums.data() + size_t(x) * 4); };
  const __m128i first = _mm_set1_epi32(r + 1);
  for (int32_t x = 0; x < w; ++x) _mm_storeu_si128(sumAt(x), _mm_mullo_epi32(LoadPixel(row(0) + x * 4), first));
  for (int32_t k = 0; k < r; ++k) {
    const uint8_t* p = row(ClampIndex(k, h));
    for (int32_t x = 0; x < w; ++x)
      _mm_storeu_si128(sumAt(x), _mm_add_epi32(_mm_loadu_si128(sumAt(x)), LoadPixel(p + x * 4)));
  }
  const __m128 s = _mm_set1_ps(scale);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* enter = row(ClampIndex(y + r, h));
    const uint8_t* leave = row(ClampIndex(y - r - 1, h));
    uint8_t* out = outRows[y];
    for (int32_t x = 0; x < w; ++x) {
      const __m128i sum = _mm_add_epi32(_mm_loadu_si128(sumAt(x)),
                                        _mm_sub_epi32(LoadPixel(enter + x * 4), LoadPixel(leave + x * 4)));
      _mm_storeu_si128(sumAt(x), sum);
      StorePixel(out + x * 4, sum, s);
    }
  }
}
#endif

// One pass over the clipped area: each row into Temp (the clipped rows, w
// pixels each), then the columns from Temp back into the buffer.
template <class RowStep, class ColumnStep>
void RunPass(uint8_t* bits, int32_t stride, const TBlurArea& a, std::vector<uint8_t>& temp, RowStep rowStep,
             ColumnStep columnStep) {
  const float scale = 1.0f / float(2 * a.Radius + 1);
  const size_t rowBytes = size_t(a.W) * 4;
  temp.resize(rowBytes * size_t(a.H));
  std::vector<uint8_t*> outRows(size_t(a.H));
  for (int32_t y = 0; y < a.H; ++y) {
    outRows[size_t(y)] = bits + ptrdiff_t(a.Top + y) * stride + ptrdiff_t(a.Left) * 4;
    rowStep(outRows[size_t(y)], temp.data() + rowBytes * size_t(y), a.W, a.Radius, scale);
  }
  const uint8_t* t = temp.data();
  columnStep([t, rowBytes](int32_t i) { return t + rowBytes * size_t(i); }, outRows.data(), a.W, a.H, a.Radius,
             scale);
}

}  // namespace

void BoxBlurPassPlain(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                      int32_t radius) {
  const TBlurArea a = ClipBlurArea(width, height, rect, radius);
  if (a.Radius < 1) return;
  std::vector<uint8_t> temp;
  std::vector<int32_t> sums;
  RunPass(bits, stride, a, temp, BlurRowPlain, [&](auto row, uint8_t* const* out, int32_t w, int32_t h, int32_t r,
                                                   float scale) { BlurColumnsPlain(row, out, w, h, r, scale, sums); });
}

bool BoxBlurPassVector(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                       int32_t radius) {
#ifdef HT_HAVE_SSE_BLUR
  if (!CPUSupportsSSE42()) return false;
  const TBlurArea a = ClipBlurArea(width, height, rect, radius);
  if (a.Radius < 1) return true;
  std::vector<uint8_t> temp;
  std::vector<int32_t> sums;
  RunPass(bits, stride, a, temp, BlurRowVector, [&](auto row, uint8_t* const* out, int32_t w, int32_t h, int32_t r,
                                                    float scale) { BlurColumnsVector(row, out, w, h, r, scale, sums); });
  return true;
#else
  (void)bits, (void)width, (void)height, (void)stride, (void)rect, (void)radius;
  return false;
#endif
}

void BoxBlurPass(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                 int32_t radius) {
  if (!BoxBlurPassVector(bits, width, height, stride, rect, radius))
    BoxBlurPassPlain(bits, width, height, stride, rect, radius);
}

void BoxBlur(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect, int32_t radius) {
  if (!bits || width <= 0 || height <= 0 || stride < width * 4) return;
  BoxBlurPass(bits, width, height, stride, rect, radius);
  BoxBlurPass(bits, width, height, stride, rect, radius);
}

THtShadowParams MakeShadowParams(const THtShadowParams& params, const TRectF& rect, uint8_t kind, uint32_t color,
                                 float radius, float offsetX, float offsetY, float blur, uint8_t flag1,
                                 uint8_t flag2) {
  THtShadowParams p = params;
  p.Rect = rect;
  p.Radius = radius;
  p.Kind = kind;
  p.OffsetX = offsetX;
  p.OffsetY = offsetY;
  p.Blur = blur;
  p.Color = color;
  p.Alpha = flag1;
  p.Inset = flag2 != 0;
  return p;
}

}  // namespace ht
