// Writer of SVG markup: the few elements the engine produces itself (line,
// circle, rectangle, text, path) and the commands of SVG path data. It
// remembers the last path command so that a run of equal commands is written
// with one letter, as path data allows.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/htutils_strings.h"

namespace ht {

// Numbers are written with TFastString::AddFloat ('.' separator, no exponent,
// no trailing zeros). Colours are ARGB values written as "#rrggbb" (or
// "#rrggbbaa" when not opaque); the colour 0 means no colour. Every operation
// appends and returns the writer, so calls chain. Any text other than path
// commands and AddNumber (Add, the elements, AddPaint) makes the next path
// command write its letter again.
class THtSVGWriter : public TFastString {
 public:
  explicit THtSVGWriter(int32_t MinChunk = 1024) : TFastString(MinChunk) {}

  // Appends text; the next path command is written with its letter.
  THtSVGWriter& Add(std::string_view S);
  THtSVGWriter& Add(const char* S) { return Add(std::string_view(S)); }
  THtSVGWriter& Add(WStringView S);
  // V with 3 decimals.
  THtSVGWriter& AddNumber(float V);
  // fill, stroke and stroke-width attributes, each only when not 0.
  THtSVGWriter& AddPaint(uint32_t Fill, uint32_t Stroke, float StrokeWidth);

  THtSVGWriter& Line(uint32_t Stroke, float X1, float Y1, float X2, float Y2, float StrokeWidth);
  THtSVGWriter& Circle(uint32_t Fill, uint32_t Stroke, float CX, float CY, float R, float StrokeWidth);
  THtSVGWriter& Rect(uint32_t Fill, uint32_t Stroke, float X, float Y, float W, float H, float StrokeWidth,
                     std::string_view Style = {}, float RX = 0, float RY = 0);
  // Text content is escaped for element content. Anchor, Style, Transform
  // and Extra are inserted as given: the caller passes attribute-ready text
  // (a quotation mark inside a value written as &quot;). The same holds for
  // the Style of Rect and BeginPath.
  THtSVGWriter& Text(WStringView Anchor, WStringView Text, float X, float Y, std::string_view Style = {},
                     std::string_view Transform = {}, std::string_view Extra = {});
  // Opens a path element up to the opening quote of its d attribute. Without
  // a fill colour the path gets fill="none" unless Extra holds a fill.
  THtSVGWriter& BeginPath(uint32_t Fill, uint32_t Stroke, float StrokeWidth, std::string_view Style = {},
                          bool CrispEdges = false, std::string_view Extra = {});
  THtSVGWriter& EndPath();

  // Path-data commands.
  THtSVGWriter& PathCommand(WChar C);
  THtSVGWriter& PathMoveTo(float X, float Y);      // 2 decimals
  THtSVGWriter& PathMoveRel(float DX, float DY);   // 4 decimals
  THtSVGWriter& PathLineTo(float X, float Y);      // 2 decimals
  // "l", or "v" / "h" when one difference is 0 (4 decimals).
  THtSVGWriter& PathLineRel(float DX, float DY);
  THtSVGWriter& PathHLineRel(float DX);
  THtSVGWriter& PathVLineRel(float DY);
  THtSVGWriter& PathArc(bool LargeArc, bool Sweep, float RX, float RY, float Rotation, float X, float Y);
  THtSVGWriter& PathClose();

  // The command letter a following equal command may leave out; 0 = none.
  WChar LastCmd() const { return lastCmd_; }

 private:
  THtSVGWriter& Color(uint32_t C);
  THtSVGWriter& Attr(std::string_view Name, float V);
  // Command C (M or L) with an absolute point, 2 decimals.
  THtSVGWriter& PathPoint(WChar C, float X, float Y);
  WChar lastCmd_ = 0;
};

}  // namespace ht
