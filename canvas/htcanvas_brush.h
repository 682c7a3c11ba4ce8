// Brushes (how an area is filled) and pens (how a line is stroked). The base
// classes hold every setting; a back-end derives its own classes, overrides
// the initialisers and setters to keep a native object in step, and reads the
// settings when it draws. Callers create them through a class reference, never
// by naming a back-end class.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "canvas/htcanvas_types.h"

namespace ht {

class THtBrush;
class THtImage;
class THtPen;

// Class references: a brush is created empty and then initialised by one of
// its virtual initialisers (CreateSolid, CreateLinear, CreateRadial); a pen is
// created from its colour and width.
using THtBrushClass = THtClassRef<THtBrush>;
using THtPenClass = THtClassRef<THtPen, uint32_t, float>;

// Values of THtBrush::BrushKind.
#define HT_BRUSH_KIND(X) X(kSolid) X(kLinear) X(kRadial) X(kImage)
HT_DEFINE_ENUM(THtBrushKind, uint8_t, HT_BRUSH_KIND)
#undef HT_BRUSH_KIND

// Line joins, caps and dash styles of a pen, with the ordinals of the common
// 2-D graphics enumerations.
#define HT_LINE_JOIN(X) X(kJoinMiter) X(kJoinBevel) X(kJoinRound) X(kJoinMiterClipped)
HT_DEFINE_ENUM(THtLineJoin, uint8_t, HT_LINE_JOIN)
#undef HT_LINE_JOIN
#define HT_LINE_CAP(X) X(kCapFlat) X(kCapSquare) X(kCapRound) X(kCapTriangle)
HT_DEFINE_ENUM(THtLineCap, uint8_t, HT_LINE_CAP)
#undef HT_LINE_CAP
#define HT_DASH_STYLE(X) X(kDashSolid) X(kDashDash) X(kDashDot) X(kDashDashDot) X(kDashDashDotDot) X(kDashCustom)
HT_DEFINE_ENUM(THtDashStyle, uint8_t, HT_DASH_STYLE)
#undef HT_DASH_STYLE

class THtBrush {
 public:
  using enum THtBrushKind;

  static const THtBrushClass ClassRef;
  virtual const THtBrushClass& ClassType() const { return ClassRef; }

  THtBrush() = default;
  THtBrush(const THtBrush&) = delete;
  THtBrush& operator=(const THtBrush&) = delete;
  virtual ~THtBrush() = default;

  virtual uint32_t GetColor() const { return Color; }
  virtual void SetColor(uint32_t value) { Color = value; }

  // Virtual initialisers, run on a freshly created brush of the class.
  virtual void CreateSolid(uint32_t color);
  // Angle: direction in degrees, 0 from top to bottom, 90 from left to right;
  // negative angles are raised by whole turns until they are not negative.
  // The two reserved arguments are not stored (callers pass 0).
  virtual void CreateLinear(const TRectF& rect1, int32_t reserved1, int32_t reserved2, float angle,
                            const TRectF& rect2);
  // The seven values go to RadialParams in this order.
  virtual void CreateRadial(const THtCanvasState& m, float p1, float p2, float centerX, float centerY,
                            float focusX, float focusY, float radius);
  // An image pattern: Image drawn into Rect and repeated from there in both
  // directions (in user space; the brush matrix applies on top). The image
  // is not owned: its owner keeps it alive while the brush is used.
  virtual void CreateImage(THtImage* image, const TRectF& rect);

  // Copies the stops; a list that does not end at 1.0 gets one more stop at
  // 1.0 with the last colour.
  virtual void SetGradientStops(std::span<const float> positions, std::span<const uint32_t> colors);
  virtual std::unique_ptr<THtBrush> Clone() const;

  // Creation through a class reference.
  static std::unique_ptr<THtBrush> NewSolid(const THtBrushClass& cls, uint32_t color);
  static std::unique_ptr<THtBrush> NewLinear(const THtBrushClass& cls, const TRectF& rect1, float angle,
                                             const TRectF& rect2);
  static std::unique_ptr<THtBrush> NewRadial(const THtBrushClass& cls, const THtCanvasState& m, float p1,
                                             float p2, float centerX, float centerY, float focusX,
                                             float focusY, float radius);
  static std::unique_ptr<THtBrush> NewImage(const THtBrushClass& cls, THtImage* image, const TRectF& rect);

  uint32_t Color = 0;
  THtBrushKind BrushKind = kSolid;
  // Two leading values that the back-ends do not read, centre X, centre Y,
  // focus X, focus Y, radius.
  std::array<float, 7> RadialParams{};
  THtCanvasState Matrix;  // brush transformation; identity for solid and linear brushes
  float Angle = 0;
  TRectF GradientRect1;
  TRectF GradientRect2;
  std::vector<uint32_t> StopColors;   // parallel to StopPositions
  std::vector<float> StopPositions;   // 0 .. 1
  // Image pattern: the picture (not owned) and the rectangle one copy of it
  // covers; tiles repeat at the rectangle's size.
  THtImage* PatternImage = nullptr;
  TRectF PatternRect;
};

class THtPen {
 public:
  using enum THtLineJoin;
  using enum THtLineCap;
  using enum THtDashStyle;

  static const THtPenClass ClassRef;
  virtual const THtPenClass& ClassType() const { return ClassRef; }

  // Colour and width; every other setting 0 (miter join, flat caps, solid, no dash array).
  THtPen(uint32_t color, float width) : Color(color), Width(width) {}
  THtPen(const THtPen&) = delete;
  THtPen& operator=(const THtPen&) = delete;
  virtual ~THtPen() = default;

  virtual uint32_t GetColor() const { return Color; }
  virtual float GetWidth() const { return Width; }
  // False in the base; a back-end that can align strokes inside the path returns its setting.
  virtual bool GetInset() const { return false; }
  virtual THtDashStyle GetDashStyle() const { return DashStyle; }
  virtual THtLineJoin GetLineJoin() const { return LineJoin; }
  virtual float GetDashOffset() const { return DashOffset; }
  virtual THtLineCap GetLineCap() const { return LineCap; }
  virtual void SetColor(uint32_t value) { Color = value; }
  virtual void SetWidth(float value) { Width = value; }
  virtual void SetInset(bool) {}
  virtual void SetDashStyle(THtDashStyle value) { DashStyle = value; }
  virtual void SetLineJoin(THtLineJoin value) { LineJoin = value; }
  virtual void SetDashOffset(float value) { DashOffset = value; }
  virtual void SetLineCap(THtLineCap value) { LineCap = value; }
  // Stores the pattern divided by the current width, so that it scales with
  // later width changes. A pen without a positive width stores it as given
  // (relative to a width of 1). An empty array clears the pattern.
  virtual void SetDashArray(std::span<const float> dashes);
  virtual std::unique_ptr<THtPen> Clone() const;
  virtual void Assign(const THtPen& source);

  THtLineJoin LineJoin = kJoinMiter;
  THtLineCap LineCap = kCapFlat;
  uint32_t Color = 0;
  float Width = 0;
  THtDashStyle DashStyle = kDashSolid;
  float DashOffset = 0;
  uint8_t Reserved = 0;            // copied with the pen; no drawing operation reads it
  std::vector<float> DashArray;    // in units of the width
};

}  // namespace ht
