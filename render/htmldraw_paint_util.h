// Small helpers the box decoration painters share: paths of a canvas's
// path class, the engine's comparison of opacities with zero, corner radii
// in pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"

namespace ht::paint {

constexpr uint32_t kNoColour = 0x1FFFFFFF;  // the style engine's "none"

// The sides of a rectangle that stands for "no limit" in a visibility
// test: beyond any box a page lays out (a word of megabytes is some 10^8
// pixels wide). Tests round device coordinates into the integer range;
// a clip rectangle, whose size a canvas may take in integers, keeps to
// smaller bounds.
constexpr float kUnbounded = 1.0e9f;

// A new path of the canvas class's path class, non-zero winding.
inline std::unique_ptr<THtPath> NewPath(const THtCanvas& Canvas, uint8_t Flag) {
  std::unique_ptr<THtPath> path = Canvas.ClassType().PathClass().Create(Flag);
  path->SetWinding(true);
  return path;
}

// Displays whose background and borders are painted line by line.
inline bool PaintsPerLine(TDisplayStyle D) {
  return D == TDisplayStyle::dsInline || D == TDisplayStyle::dsInlineFlex || D == TDisplayStyle::dsNone;
}

// An opacity that counts as zero: at most 0.0001.
inline bool IsTransparentOpacity(float Opacity) { return Opacity <= 0.0001f; }

// A colour that paints nothing: the none marker or alpha 0.
inline bool IsInvisibleColour(uint32_t Colour) { return Colour == kNoColour || (Colour >> 24) == 0; }

// The style whose text shadow text at E shows: the nearest style from E up
// (E's own first) that has a text shadow and is not fully transparent;
// null when a style on the way has no text shadow at all. Within a
// TStyleLookupScope each style is asked once.
TBaseElementStyle* TextShadowSource(TElement* E);

// A length from hostile CSS (1e300px, calc overflow) as a usable number.
inline float Finite(float X) { return std::isfinite(X) ? X : 0.0f; }

// How far a box's Shadow, as PaintBoxShadow has the canvas draw it, paints
// beyond the border box on each side (see ShadowOutsets); nothing for an
// empty shadow. Every test of whether a box's shadow reaches an area asks
// this.
TRectF BoxShadowOutsets(TShadow& Shadow);

// The horizontal and vertical radius of each corner in pixels, in the order
// top-left, top-right, bottom-right, bottom-left.
struct TCornerRadii {
  float H[4]{}, V[4]{};
};
inline TCornerRadii CornerRadiiOf(TBaseElementStyle& S) {
  TCornerRadii r;
  TMeasure h, v;
  for (int i = 0; i < 4; ++i) {
    switch (i) {
      case 0: S.GetBorderTopLeftRadius(h, v); break;
      case 1: S.GetBorderTopRightRadius(h, v); break;
      case 2: S.GetBorderBottomRightRadius(h, v); break;
      default: S.GetBorderBottomLeftRadius(h, v); break;
    }
    r.H[i] = Finite(h.ToPixels());
    r.V[i] = Finite(v.ToPixels());
  }
  return r;
}

// The rectangle a stroke of Pen must follow to lie inside R: R itself for a
// back-end that aligns strokes inside (inset pens), else R shrunk by half
// the pen's width, so that borders and outlines never spill out of their
// box on back-ends that only centre strokes.
inline TRectF InsetStrokeRect(const THtPen& Pen, const TRectF& R) {
  if (Pen.GetInset()) return R;
  const float h = Pen.GetWidth() / 2;
  return {R.Left + h, R.Top + h, R.Right - h, R.Bottom - h};
}

// Whether the style gives any corner a radius.
inline bool HasCornerRadius(TBaseElementStyle& S) { return !S.IsBorderRadiusEqual(0, 0); }

}  // namespace ht::paint
