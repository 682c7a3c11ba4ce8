// What every paint operation of an element receives: the z level being
// painted and the offsets that turn the element's coordinates into canvas
// coordinates. The recursive paint pass hands it down the tree; a callee
// that changes it works on a copy.
#pragma once

#include <cstdint>

namespace ht {

struct TPaintPosition {
  // The z level being painted: an element paints its own box only in the
  // walk whose level equals its z-index.
  int32_t Layer = 0;
  // Added to an element's coordinates (relative to the content origin of its
  // containing block) to obtain canvas coordinates.
  float OffsetX = 0, OffsetY = 0;
  // The origin that absolutely positioned descendants take.
  float OriginX = 0, OriginY = 0;
};

}  // namespace ht
