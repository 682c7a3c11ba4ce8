// Bitmap streams as the document reads them (no file header): any bytes must
// load or fail cleanly, within the size bounds, and a loaded buffer must
// flip and crop inside its memory.
#include <cstddef>
#include <cstdint>

#include "canvas/htcanvas_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ht;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  TPointerStream stream(const_cast<uint8_t*>(data + 1), int64_t(size - 1));
  THtBitmapData b;
  if (!b.LoadFromBitmapStream(stream, nullptr, (options & 1) ? 24 : 8, (options & 2) != 0)) return 0;
  if (b.Data.size() != size_t(b.Stride) * size_t(b.Height)) __builtin_trap();
  b.FlipVertical();
  if (b.BitsPerPixel >= 8) b.Crop({options >> 4, options & 0x0C, b.Width - 1, b.Height + 5});
  return 0;
}
