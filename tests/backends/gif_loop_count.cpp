// The back-end suite is a host that links the GIF codec: the Direct2D image
// class reads a GIF's play count through it.
#include "backends/htimagedx.h"
#include "convert/htgif.h"

namespace ht {
namespace {

[[maybe_unused]] const bool kGifLoopCountReaderSet = [] {
  THtImageDX::GifLoopCountReader = [](std::span<const uint8_t> Data) {
    THtGifImage gif;
    gif.LoadFromBytes(Data.data(), Data.size());
    return gif.GetLoopCount();
  };
  return true;
}();

}  // namespace
}  // namespace ht
