// Separable Gaussian blur of 32-bit pixel lines: the kernel and one line
// pass. Bitmap blurs and shadows run the pass over rows and then columns.
#pragma once

#include <array>
#include <cstdint>

#include "base/htutils_base.h"

namespace ht {

// A deviation outside the supported range.
HT_DECLARE_EXCEPTION(EHtBlurException, EHtException)

// A normalised Gaussian kernel of up to 61 taps (-30..30).
struct TGaussKernel {
  static constexpr int MaxTaps = 30;

  // Taps used on each side of the centre, 1..29 for kernels made by
  // InitGaussKernel (the outermost pair is always cut).
  int32_t Radius = 0;
  // Index j + MaxTaps holds tap j. Weights sum to 1 over -Radius..Radius.
  std::array<float, 2 * MaxTaps + 1> Weights{};
  // Weight x (2^24 - 1) rounded up; only -Radius..Radius are set.
  std::array<int32_t, 2 * MaxTaps + 1> IntWeights{};

  float Weight(int j) const { return Weights[size_t(j + MaxTaps)]; }
  int32_t IntWeight(int j) const { return IntWeights[size_t(j + MaxTaps)]; }
};

// Fills kernel for deviation (pixels), trimmed to the radius whose tails
// together stay below half a unit of granularity / maxData (callers pass
// maxData 255 and granularity 1). deviation must lie strictly between 0.1
// and 1000 (callers clamp CSS values); otherwise raises EHtBlurException.
void InitGaussKernel(TGaussKernel& kernel, float deviation, float maxData, float granularity);

// Blurs Pixels[First..Last] in place with Kernel (made by InitGaussKernel);
// indexes are 0-based. Pixel bytes are blurred alike (order not
// interpreted). Reads beyond the range repeat its end pixels: pixels outside
// First..Last are neither read nor written. HighIndex is the last valid
// index of the line; the range is clamped to 0..HighIndex and an empty range
// does nothing. Indexes SkipStart..SkipEnd keep their values but still feed
// their neighbours; SkipEnd < 0 means nothing is skipped. Temp is a work line
// of at least HighIndex + 1 pixels. Lines may be blurred on separate threads
// with one kernel, each with its own Temp.
void GaussBlurLine(uint32_t* pixels, int32_t highIndex, const TGaussKernel& kernel, uint32_t* temp,
                   int32_t first, int32_t last, int32_t skipEnd, int32_t skipStart);

}  // namespace ht
