// The state one border paint shares between its steps, and the pieces of
// border painting other painters reuse (tables and form controls paint
// borders of their own boxes with them).
#pragma once

#include <cstdint>
#include <memory>

#include "canvas/htcanvas_contract.h"
#include "render/htmldraw.h"

namespace ht {

// A border width as whole pixels: 0 stays 0, up to 0.5 (negative widths
// included) is 1, anything else is truncated (0.75 gives 0, 2.9 gives 2).
int32_t HtBorderPixelWidth(float Width);
// Solid, dotted and dashed set the pen's dash style; every other line style
// (double, groove, ridge, inset, outset, none, hidden) leaves it as it is.
void HtSetPenLineStyle(THtPen& Pen, TLineStyle Style);
// The rules between the columns of a multi-column box.
void HtPaintColumnRules(TElement& Element, const TPaintContext& P, THtCanvas& Canvas);

class TBorderPaintState {
 public:
  // The widest pen the canvases stroke (Qt's refuses wider ones): wider
  // borders and outlines are painted as filled shapes.
  static constexpr int32_t kMaxStrokeWidth = 32767;

  TBorderPaintState(TElement& AElement, const TPaintContext& APosition, THtCanvas& ACanvas);

  // Colour, pen and clamped corner radii of side S (0 top, 1 right,
  // 2 bottom, 3 left); false when the side is not painted (no colour).
  bool SetupBorderSide(int S);
  void PaintTopBorder();
  void PaintRightBorder();
  void PaintBottomBorder();
  void PaintLeftBorder();
  // The borders of an inline box spread over several lines.
  void PaintLineBorders();
  // Every side of positive width whose set-up succeeds, on a fresh shared path.
  void PaintSides();
  // A uniform border too wide for a pen: the ring between the border box
  // and the padding box as one filled shape, cut to what the view shows.
  void FillWideRing();
  // The area being repainted in user space, with a margin; false when the
  // canvas has none.
  bool VisibleArea(TRectF& Area) const;

  // The side's declared colour and its width as the box holds it.
  uint32_t SideColour(int S) const;
  float SideFloatWidth(int S) const;
  void SetWidths(float Top_, float Right_, float Bottom_, float Left_);

  TElement* Element;
  TPaintContext Position;
  THtCanvas* Canvas;
  TBaseElementStyle* Style;
  THtPen* Pen = nullptr;         // the canvas's cached pen
  std::unique_ptr<THtPath> Path;  // the shared side path; null outside PaintSides
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t WidthTop = 0, WidthRight = 0, WidthBottom = 0, WidthLeft = 0;
  int Side = 0;
  float Radius1H = 0, Radius1V = 0, Radius2H = 0, Radius2V = 0;
  float Diameter1H = 0, Diameter1V = 0, Diameter2H = 0, Diameter2V = 0;
  float HalfWidth = 0;
  bool Uniform = false;
  float Opacity = 1;     // the element's effective opacity
  uint32_t Colour = 0;  // the side's colour with the opacity applied

 private:
  void PaintSide(int S);
  // Square corners: a hairline from (X1, Y1) to (X2, Y2) or the trapezoid
  // of the four points; a rounded side: Sector clips the stroke.
  void DrawHairline(bool Antialias, float X1, float Y1, float X2, float Y2);
  void FillTrapezoid(const TPointF (&Points)[5]);
  bool SquareCorners() const { return Radius1H == 0 && Radius1V == 0 && Radius2H == 0 && Radius2V == 0; }
  // Clips to Sector, then strokes the rounded rectangle Equal when both
  // corners have the same horizontal radius, else the shared path.
  void StrokeRoundedSide(const THtPath& Sector, const TRectF& Equal);
};

}  // namespace ht
