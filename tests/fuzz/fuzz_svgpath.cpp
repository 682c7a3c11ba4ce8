// SVG path data: read, write, read the written text again; transform the
// path and write it once more. Malformed data may raise the reader's own
// error, but the text the writer produces must always read back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "canvas/htcanvas_path.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THtCustomPath path;
  try {
    path.ParseSVGPath(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
  } catch (const EHtException&) {
    // Unknown command: the path keeps what was read before it.
  }
  const WString written = path.GetSVGPathData();
  THtCustomPath again;
  again.ParseSVGPath(written);  // must not raise

  TRectF bounds;
  path.GetBounds(bounds, nullptr);
  (void)path.IsRectangle();
  THtCanvasState m;
  m.InitRotation(size % 2 ? 30.0f : 90.0f);
  m.Scale(1.5f, 0.5f);
  path.Transform(m);
  THtCustomPath transformed;
  transformed.ParseSVGPath(path.GetSVGPathData());
  return 0;
}
