#include "canvas/htcanvas_boxblur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HT_HAVE_SSE_BLUR 1
#endif

#include "markup/htutils_binary.h"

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

inline uint8_t ScaleRound(int32_t sum, float scale) {
  // Extended precision: the product of the single-precision scale and the
  // exact sum, rounded to nearest with ties to even.
  return uint8_t(RoundEven(double(scale) * double(sum)));
}

// One line of N pixels (4 channels) read at In with a step of InStep bytes,
// written at Out with OutStep: out[x] = round(scale * sum of in[clamp(x+k)]).
void BlurLinePlain(const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep, int32_t n, int32_t r,
                   float scale) {
  int32_t sum[4];
  for (int c = 0; c < 4; ++c) {
    // The window of x = -1: r + 1 copies of the first pixel and pixels 0..r-1.
    int32_t s = (r + 1) * in[c];
    for (int32_t k = 0; k < r; ++k) s += in[ptrdiff_t(ClampIndex(k, n)) * inStep + c];
    sum[c] = s;
  }
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t* enter = in + ptrdiff_t(ClampIndex(x + r, n)) * inStep;
    const uint8_t* leave = in + ptrdiff_t(ClampIndex(x - r - 1, n)) * inStep;
    uint8_t* o = out + ptrdiff_t(x) * outStep;
    for (int c = 0; c < 4; ++c) {
      sum[c] += enter[c] - leave[c];
      o[c] = ScaleRound(sum[c], scale);
    }
  }
}

// Horizontal step into Temp (same stride and positions as the buffer), then
// the vertical step from Temp back into the buffer.
template <class LineFn>
void RunPass(uint8_t* bits, int32_t stride, const TBlurArea& a, uint8_t* temp, LineFn line) {
  const float scale = 1.0f / float(2 * a.Radius + 1);
  for (int32_t y = a.Top; y < a.Top + a.H; ++y) {
    const ptrdiff_t off = ptrdiff_t(y) * stride + ptrdiff_t(a.Left) * 4;
    line(bits + off, 4, temp + off, 4, a.W, a.Radius, scale);
  }
  for (int32_t x = a.Left; x < a.Left + a.W; ++x) {
    const ptrdiff_t off = ptrdiff_t(a.Top) * stride + ptrdiff_t(x) * 4;
    line(temp + off, stride, bits + off, stride, a.H, a.Radius, scale);
  }
}

#ifdef HT_HAVE_SSE_BLUR
// The same line with the four channels in one register: the sum is converted
// to single precision and multiplied there; the conversion back rounds to
// nearest with ties to even.
__attribute__((target("sse4.2"))) inline __m128i LoadPixel(const uint8_t* in, ptrdiff_t inStep, int32_t i,
                                                            int32_t n) {
  int32_t v;
  std::memcpy(&v, in + ptrdiff_t(ClampIndex(i, n)) * inStep, 4);
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

__attribute__((target("sse4.2"))) void BlurLineVector(const uint8_t* in, ptrdiff_t inStep, uint8_t* out,
                                                      ptrdiff_t outStep, int32_t n, int32_t r, float scale) {
  auto load = [&](int32_t i) __attribute__((target("sse4.2"))) { return LoadPixel(in, inStep, i, n); };
  __m128i sum = _mm_mullo_epi32(load(0), _mm_set1_epi32(r + 1));
  for (int32_t k = 0; k < r; ++k) sum = _mm_add_epi32(sum, load(k));
  const __m128 s = _mm_set1_ps(scale);
  for (int32_t x = 0; x < n; ++x) {
    sum = _mm_add_epi32(sum, _mm_sub_epi32(load(x + r), load(x - r - 1)));
    const __m128i v = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), s));
    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(v, v), v));
    std::memcpy(out + ptrdiff_t(x) * outStep, &packed, 4);
  }
}
#endif

std::vector<uint8_t> TempFor(int32_t stride, const TBlurArea& a) {
  return std::vector<uint8_t>(size_t(a.Top + a.H) * size_t(stride));
}

}  // namespace

void BoxBlurPassPlain(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                      int32_t radius) {
  const TBlurArea a = ClipBlurArea(width, height, rect, radius);
  if (a.Radius < 1) return;
  std::vector<uint8_t> temp = TempFor(stride, a);
  RunPass(bits, stride, a, temp.data(), BlurLinePlain);
}

bool BoxBlurPassVector(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                       int32_t radius) {
#ifdef HT_HAVE_SSE_BLUR
  if (!CPUSupportsSSE42()) return false;
  const TBlurArea a = ClipBlurArea(width, height, rect, radius);
  if (a.Radius < 1) return true;
  std::vector<uint8_t> temp = TempFor(stride, a);
  RunPass(bits, stride, a, temp.data(), BlurLineVector);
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
