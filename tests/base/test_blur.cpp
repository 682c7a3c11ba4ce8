/*
 * Checks the Gaussian kernel builder and the one-line blur. Kernel builds a kernel for a
 * deviation, Blur runs the library's line pass on its own copy of the pixels, and ReferenceBlur
 * computes the same pass by brute force, so the two can be compared bit for bit. Further tests pin
 * the kernel's radius and weight total, the accepted deviations, and the results for uniform
 * lines, one-pixel ranges and skipped ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/htutils_blur.h"

using namespace ht;

namespace {

TGaussKernel Kernel(float deviation) {
  TGaussKernel k;
  InitGaussKernel(k, deviation, 255.0f, 1.0f);
  return k;
}

// The line pass written directly from its definition: every byte of every
// pixel summed over all taps, reads clamped to First..Last.
std::vector<uint32_t> ReferenceBlur(std::vector<uint32_t> px, const TGaussKernel& k, int first,
                                    int last, int skipEnd, int skipStart) {
  // Taps are clamped to this range and not to the whole line: with 20..70, pixel 20 reads itself
  // for each tap to its left.
  first = std::max(first, 0);
  last = std::min(last, int(px.size()) - 1);
  // Starting from a copy keeps pixels outside the range or inside the skip unchanged. Sums read px
  // and not out, so a blurred pixel does not feed the next one.
  std::vector<uint32_t> out = px;
  for (int x = first; x <= last; ++x) {
    // A negative skipEnd means no skip. Both ends are inclusive, and skipped pixels are still read
    // as neighbours.
    if (skipEnd >= 0 && x >= skipStart && x <= skipEnd) continue;
    uint32_t result = 0;
    for (int byte = 0; byte < 4; ++byte) {
      uint32_t sum = 0;
      for (int t = -k.Radius; t <= k.Radius; ++t) {
        int i = std::clamp(x + t, first, last);
        sum += uint32_t(k.IntWeight(t)) * ((px[size_t(i)] >> (8 * byte)) & 0xFF);
      }
      result |= (sum >> 24) << (8 * byte);
    }
    out[size_t(x)] = result;
  }
  return out;
}

std::vector<uint32_t> Blur(std::vector<uint32_t> px, const TGaussKernel& k, int first, int last,
                           int skipEnd = -1, int skipStart = -1) {
  std::vector<uint32_t> temp(px.size());
  // The third-to-last range arguments are indexes, as is the second argument, hence size minus
  // one.
  GaussBlurLine(px.data(), int32_t(px.size()) - 1, k, temp.data(), first, last, skipEnd, skipStart);
  return px;
}

}  // namespace

TEST(GaussKernel, RadiusAndWeightsByDeviation) {
  struct Case { float deviation; int radius; };
  const Case cases[] = {{0.5f, 1}, {1, 2}, {2, 5}, {5, 14}, {10, 28}, {12, 29}, {50, 29}, {999, 29}};
  for (const auto& c : cases) {
    TGaussKernel k = Kernel(c.deviation);
    EXPECT_EQ(k.Radius, c.radius) << c.deviation;

    int64_t intSum = 0;
    double sum = 0;
    for (int j = -k.Radius; j <= k.Radius; ++j) {
      intSum += k.IntWeight(j);
      sum += k.Weight(j);
      EXPECT_EQ(k.IntWeight(j), k.IntWeight(-j));
      if (j > 0) {
        EXPECT_LE(k.IntWeight(j), k.IntWeight(j - 1));
      }
    }
    for (int j = k.Radius + 1; j <= TGaussKernel::MaxTaps; ++j) EXPECT_EQ(k.IntWeight(j), 0);
    // Slightly above 2^24, so a line of equal bytes keeps its value.
    EXPECT_GE(intSum, 16777216) << c.deviation;
    // Below 2^24 a byte of 255 would come out as 254 after the shift by 24. At this upper limit
    // 255 * 16777249 = 4278198495 still fits in 32 bits.
    EXPECT_LE(intSum, 16777249) << c.deviation;
    EXPECT_NEAR(sum, 1.0, 1e-5) << c.deviation;
  }
}

TEST(GaussKernel, DeviationOutsideTheRangeRaises) {
  TGaussKernel k;
  // Both limits, 0.1 and 1000, are themselves refused. NaN compares false with either limit, so it
  // needs a check that fails on it.
  for (float d : {0.1f, 0.0f, -3.0f, 1000.0f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()})
    EXPECT_THROW(InitGaussKernel(k, d, 255, 1), EHtBlurException) << d;
  EXPECT_NO_THROW(InitGaussKernel(k, 0.11f, 255, 1));
  EXPECT_NO_THROW(InitGaussKernel(k, 999.9f, 255, 1));
}

TEST(GaussBlurLine, MatchesDefinition) {
  std::mt19937 rng(7);
  std::vector<uint32_t> line(100);
  for (auto& p : line) p = rng();
  // skipEnd comes before skipStart, as in GaussBlurLine: {3, 0, 99, 20, 10} skips 10..20.
  struct Case { float deviation; int first, last, skipEnd, skipStart; };
  const Case cases[] = {
      {1, 0, 99, -1, -1},   {5, 0, 99, -1, -1},    {10, 20, 70, -1, -1},  // ranges wider than the kernel
      {12, 40, 50, -1, -1}, {2, -10, 200, -1, -1},                         // narrower; clamped to the line
      {3, 0, 99, 20, 10},   {3, 5, 60, 8, 0},      {3, 5, 60, 90, 55},    // skips inside and at the edges
      {3, 0, 99, 5, 5},     {12, 30, 30, -1, -1},  {12, 60, 50, -1, -1},  // one pixel; empty range
  };
  for (const auto& c : cases) {
    TGaussKernel k = Kernel(c.deviation);
    EXPECT_EQ(Blur(line, k, c.first, c.last, c.skipEnd, c.skipStart),
              ReferenceBlur(line, k, c.first, c.last, c.skipEnd, c.skipStart))
        << c.deviation << " " << c.first << ".." << c.last << " skip " << c.skipStart << ".." << c.skipEnd;
  }
  // A lopsided kernel (same total) takes the general path.
  TGaussKernel k = Kernel(3);
  // Index MaxTaps is the centre tap, so this moves weight from tap -1 to tap +1.
  k.IntWeights[TGaussKernel::MaxTaps - 1] -= 100000;
  k.IntWeights[TGaussKernel::MaxTaps + 1] += 100000;
  EXPECT_EQ(Blur(line, k, 0, 99), ReferenceBlur(line, k, 0, 99, -1, -1));
}

TEST(GaussBlurLine, KeepsUniformLinesSinglePixelsAndSkippedRanges) {
  for (float d : {0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 12.0f}) {
    TGaussKernel k = Kernel(d);
    for (uint32_t v : {0u, 0xFFFFFFFFu, 0x80FF017Fu}) {
      std::vector<uint32_t> line(64, v);
      EXPECT_EQ(Blur(line, k, 0, 63), line) << d << " " << v;
    }
  }
  TGaussKernel k = Kernel(3);
  std::vector<uint32_t> line(100, 0);
  line[50] = 0xFFFFFFFF;
  EXPECT_EQ(Blur(line, k, 50, 50)[50], 0xFFFFFFFFu);  // every tap reads the pixel itself

  // A bright block at 10..20 left untouched; its neighbours take its light.
  std::vector<uint32_t> block(100, 0);
  for (int i = 10; i <= 20; ++i) block[size_t(i)] = 0xFF00FF00;
  auto out = Blur(block, k, 0, 99, 20, 10);
  for (int i = 10; i <= 20; ++i) EXPECT_EQ(out[size_t(i)], 0xFF00FF00u) << i;
  EXPECT_NE(out[9], 0u);
  EXPECT_NE(out[21], 0u);
  // Pixels 9 and 21 lie at mirrored places beside the block, so symmetric weights must give them
  // equal light.
  EXPECT_EQ(out[9], out[21]);
  EXPECT_EQ(out[9] & 0x00FF00FFu, 0u);  // bytes that were 0 everywhere stay 0
}
