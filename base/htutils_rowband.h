// A band of rows, Top to Bottom, that grows to hold every range added to
// it; unset (Set false) until the first.
#pragma once

#include <algorithm>

namespace ht {

struct TRowBand {
  float Top = 0, Bottom = 0;
  bool Set = false;
  void Add(float T, float B) {
    Top = Set ? std::min(Top, T) : T;
    Bottom = Set ? std::max(Bottom, B) : B;
    Set = true;
  }
};

}  // namespace ht
