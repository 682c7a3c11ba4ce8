// Conversions of the engine's drawing values into Qt's, in device space.
#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPen>

#include "canvas/htcanvas_contract.h"

namespace ht {

// The recorded path mapped by M: points of moves and lines rounded to whole
// pixels, curves and arcs as curves mapped exactly; the fill rule from the
// path's Winding.
QPainterPath HtQtDevicePath(const THtCustomPath& path, const THtCanvasState& m);
// An arc of the ellipse in the box (X, Y, W, H), geometric angles in degrees,
// mapped by M; joined to the current point by a line when Connect.
void HtQtAppendArc(QPainterPath& out, const THtCanvasState& m, float x, float y, float w, float h, float startDegrees,
                   float sweepDegrees, bool connect);
QPen HtQtPen(const THtPen& pen);
// Solid colour or gradient; gradient geometry is in user space, so the brush
// carries M (and a radial brush's own matrix before it).
QBrush HtQtBrush(const THtBrush& brush, const THtCanvasState& m);

}  // namespace ht
