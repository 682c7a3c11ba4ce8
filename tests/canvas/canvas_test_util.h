// Helpers shared by the canvas tests.
#pragma once

#include <sstream>
#include <string>

#include "canvas/htcanvas_path.h"

namespace ht::test {

// The letter that Describe writes for a segment kind.
constexpr char SegmentLetter(THtPathSegmentKind kind) {
  switch (kind) {
    case THtPathSegmentKind::kMove: return 'M';
    case THtPathSegmentKind::kLine: return 'L';
    case THtPathSegmentKind::kCubic: return 'C';
    case THtPathSegmentKind::kArc: return 'A';
    case THtPathSegmentKind::kStartFigure: return 's';
    case THtPathSegmentKind::kCloseFigure: return 'Z';
    case THtPathSegmentKind::kEllipse: return 'E';
    case THtPathSegmentKind::kQuadratic: return 'Q';
    case THtPathSegmentKind::kPolyline: return 'P';
  }
  return '?';
}

// One letter per segment, then its numbers.
inline std::string Describe(const THtCustomPath& p) {
  std::ostringstream s;
  for (const THtPathRec& r : p.Segments()) {
    s << SegmentLetter(r.Kind);
    if (r.Kind <= THtPathRec::kLine) s << r.X << "," << r.Y;
    for (size_t i = 0; i < r.Points.size(); ++i) s << (i ? " " : "") << r.Points[i].X << "," << r.Points[i].Y;
    s << ";";
  }
  return s.str();
}

}  // namespace ht::test
