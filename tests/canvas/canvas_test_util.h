// Helpers shared by the canvas tests.
#pragma once

#include <sstream>
#include <string>

#include "canvas/htcanvas_path.h"

namespace ht::test {

// One letter per segment kind (M line C arc s Z E Q P), then its numbers.
inline std::string Describe(const THtCustomPath& p) {
  std::ostringstream s;
  for (const THtPathRec& r : p.Segments()) {
    s << "MLCAsZEQP"[r.Kind];
    if (r.Kind <= THtPathRec::kLine) s << r.X << "," << r.Y;
    for (size_t i = 0; i < r.Points.size(); ++i) s << (i ? " " : "") << r.Points[i].X << "," << r.Points[i].Y;
    s << ";";
  }
  return s.str();
}

}  // namespace ht::test
