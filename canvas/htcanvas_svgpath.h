// SVG path data, the one textual form of a vector path: the conversion of an
// SVG elliptical arc to its centre form. Reading and writing path data are
// THtPath::ParseSVGPath and THtPath::GetSVGPathData.
#pragma once

#include "canvas/htcanvas_path.h"

namespace ht {

// Centre form of an SVG elliptical arc.
struct THtSVGArcCenter {
  double CX = 0, CY = 0;      // centre
  double RX = 0, RY = 0;      // radii, scaled up when too small for the chord
  double Theta1 = 0;          // parametric start angle, radians, in [0, 2*pi)
  double DeltaTheta = 0;      // parametric sweep, radians, in (-2*pi, 2*pi)
  double StartAngle = 0;      // geometric start angle, degrees
  double SweepAngle = 0;      // geometric sweep, degrees, signed by the sweep flag
};

// Converts the arc from P1 to P2 (radii RX, RY, rotation in degrees, the two
// flags) following the SVG implementation notes. The geometric angles come
// from Path's EllipseAngle (the default helper when Path is null); without
// Geometric they are left 0 (callers that only draw curves skip them). False when
// the arc has no centre form: equal end points, a zero radius, or numbers
// that give no finite centre or angles.
bool SVGArcToCenter(double x1, double y1, double x2, double y2, double rx, double ry, double rotation,
                    bool largeArc, bool sweep, THtSVGArcCenter& out, const THtPath* path = nullptr,
                    bool geometric = true);

}  // namespace ht
