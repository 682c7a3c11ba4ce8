#include "base/htutils_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ht {

void InitGaussKernel(TGaussKernel& kernel, float deviation, float maxData, float granularity) {
  // Written so that NaN fails too.
  if (!(deviation > 0.1f && deviation < 1000.0f))
    HtRaise<EHtBlurException>("Gaussian blur deviation {} is outside the range 0.1 to 1000", deviation);

  constexpr int M = TGaussKernel::MaxTaps;
  auto& w = kernel.Weights;
  float sum = 0;
  for (int j = -M; j <= M; ++j) {
    float x = float(j) / deviation;
    w[size_t(j + M)] = std::exp(-(x * x) / 2.0f);
    sum += w[size_t(j + M)];
  }
  for (auto& v : w) v /= sum;

  // Cut the tails whose combined weight stays below half a unit of the data.
  float delta = granularity / (maxData * 2.0f);
  int size = M;
  float t = 0;
  while (t < delta && size > 1) {
    t += 2.0f * w[size_t(size + M)];
    --size;
  }
  kernel.Radius = size;

  float s = 0;
  for (int j = -size; j <= size; ++j) s += w[size_t(j + M)];
  int64_t intSum = 0;
  kernel.IntWeights.fill(0);
  for (int j = -size; j <= size; ++j) {
    int32_t iw = int32_t(std::ceil(double(w[size_t(j + M)]) * 16777215.0 / double(s)));
    kernel.IntWeights[size_t(j + M)] = iw;
    intSum += iw;
    w[size_t(j + M)] /= s;
  }
  // Rounding every weight up makes the sum reach 2^24, so a line of equal
  // bytes keeps its value; guard the (theoretical) case where no weight
  // needed rounding.
  if (intSum < (int64_t(1) << 24)) kernel.IntWeights[M] += int32_t((int64_t(1) << 24) - intSum);
}

namespace {

// The four bytes of a pixel are spread over two 64-bit accumulators, bytes
// 0 and 2 in one, 1 and 3 in the other, 32 bits apart: a lane sums at most
// 255 x (sum of the integer weights) < 2^32, so lanes never carry into each
// other and one multiply serves two channels.
struct Acc {
  uint64_t even = 0, odd = 0;

  void Add(uint32_t p, uint64_t weight) {
    even += ((uint64_t(p & 0x00FF0000u) << 16) | (p & 0xFFu)) * weight;
    odd += ((uint64_t(p & 0xFF000000u) << 8) | ((p >> 8) & 0xFFu)) * weight;
  }

  // Two pixels under one weight (the mirrored taps of a symmetric kernel):
  // their bytes are summed first, 9 bits each, so the lanes still hold the
  // same total.
  void AddPair(uint32_t p, uint32_t q, uint64_t weight) {
    uint32_t e = (p & 0x00FF00FFu) + (q & 0x00FF00FFu);
    uint32_t o = ((p >> 8) & 0x00FF00FFu) + ((q >> 8) & 0x00FF00FFu);
    even += ((uint64_t(e & 0xFFFF0000u) << 16) | (e & 0xFFFFu)) * weight;
    odd += ((uint64_t(o & 0xFFFF0000u) << 16) | (o & 0xFFFFu)) * weight;
  }

  uint32_t Pixel() const {
    return uint32_t((even >> 24) & 0xFF) | (uint32_t((odd >> 24) & 0xFF) << 8) |
           (uint32_t((even >> 56) & 0xFF) << 16) | (uint32_t((odd >> 56) & 0xFF) << 24);
  }
};

#if defined(__x86_64__)

inline bool HasSse41() {
  static const bool has = __builtin_cpu_supports("sse4.1");
  return has;
}

__attribute__((target("sse4.1"))) inline __m128i Bytes(uint32_t p) {
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(p)));
}

// Interior pixels From..To (all taps inside the line) under a symmetric
// kernel: the four bytes in four 32-bit lanes, one multiply per tap pair.
__attribute__((target("sse4.1"))) void BlurInteriorSse41(const uint32_t* pixels, uint32_t* temp,
                                                         const int32_t* w, int r, int64_t from,
                                                         int64_t to) {
  __m128i weights[TGaussKernel::MaxTaps + 1];
  for (int k = 0; k <= r; ++k) weights[k] = _mm_set1_epi32(w[k]);
  for (int64_t x = from; x <= to; ++x) {
    const uint32_t* p = pixels + x;
    __m128i acc = _mm_mullo_epi32(Bytes(p[0]), weights[0]);
    for (int k = 1; k <= r; ++k)
      acc = _mm_add_epi32(acc, _mm_mullo_epi32(_mm_add_epi32(Bytes(p[-k]), Bytes(p[k])), weights[k]));
    acc = _mm_srli_epi32(acc, 24);
    acc = _mm_packus_epi16(_mm_packus_epi32(acc, acc), acc);
    temp[x] = uint32_t(_mm_cvtsi128_si32(acc));
  }
}

#endif

}  // namespace

void GaussBlurLine(uint32_t* pixels, int32_t highIndex, const TGaussKernel& kernel, uint32_t* temp,
                   int32_t first, int32_t last, int32_t skipEnd, int32_t skipStart) {
  first = std::max(first, 0);
  last = std::min(last, highIndex);
  if (first > last || !pixels || !temp) return;
  const int r = std::clamp(kernel.Radius, 0, TGaussKernel::MaxTaps);
  const int32_t* w = kernel.IntWeights.data() + TGaussKernel::MaxTaps;  // w[-r..r]
  const bool hasSkip = skipEnd >= 0 && skipStart <= skipEnd;
  bool symmetric = true;  // always so for kernels of InitGaussKernel
  for (int k = 1; k <= r; ++k) symmetric = symmetric && w[k] == w[-k];

  // Taps x - r .. x + r lie inside First..Last from Lo to Hi (64-bit to stay
  // clear of overflow near the ends of the int range).
  const int64_t lo = int64_t(first) + r, hi = int64_t(last) - r;

  // One pixel with reads clamped to First..Last (the edges of the range).
  auto clampedPixel = [&](int64_t x) {
    Acc acc;
    for (int k = -r; k <= r; ++k) acc.Add(pixels[std::clamp<int64_t>(x + k, first, last)], uint32_t(w[k]));
    return acc.Pixel();
  };
  // Interior pixels A..B, where every tap lies inside First..Last.
  auto interior = [&](int64_t a, int64_t b) {
#if defined(__x86_64__)
    if (symmetric && HasSse41()) {
      BlurInteriorSse41(pixels, temp, w, r, a, b);
      return;
    }
#endif
    for (int64_t x = a; x <= b; ++x) {
      const uint32_t* p = pixels + x;
      Acc acc;
      if (symmetric) {
        acc.Add(p[0], uint32_t(w[0]));
        for (int k = 1; k <= r; ++k) acc.AddPair(p[-k], p[k], uint32_t(w[k]));
      } else {
        for (int k = -r; k <= r; ++k) acc.Add(p[k], uint32_t(w[k]));
      }
      temp[x] = acc.Pixel();
    }
  };
  // Left edge, middle without range tests, right edge.
  auto blurRange = [&](int64_t from, int64_t to) {
    int64_t a = std::max(from, lo), b = std::min(to, hi);
    if (a > b) {
      for (int64_t x = from; x <= to; ++x) temp[x] = clampedPixel(x);
      return;
    }
    for (int64_t x = from; x < a; ++x) temp[x] = clampedPixel(x);
    interior(a, b);
    for (int64_t x = b + 1; x <= to; ++x) temp[x] = clampedPixel(x);
  };
  auto copyBack = [&](int64_t from, int64_t to) {
    if (from <= to) std::memcpy(pixels + from, temp + from, size_t(to - from + 1) * sizeof(uint32_t));
  };

  if (!hasSkip || skipEnd < first || skipStart > last) {
    blurRange(first, last);
    copyBack(first, last);
  } else {
    // Everything is read before anything is written back, so the skipped
    // pixels feed their neighbours with their own values.
    const int64_t a = std::max(skipStart, first), b = std::min(skipEnd, last);
    blurRange(first, a - 1);
    blurRange(b + 1, last);
    copyBack(first, a - 1);
    copyBack(b + 1, last);
  }
}

}  // namespace ht
