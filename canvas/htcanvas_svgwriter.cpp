/*
 * Appends SVG elements and path data to the text buffer inherited from TFastString. The path
 * methods go through PathCommand, which compares the new letter with lastCmd_ and leaves out a
 * repeated one. Code that writes markup or free text sets lastCmd_ to 0, since a letter left out
 * after such text would have no command to refer to. A path element is built in order: BeginPath,
 * then the path commands, then EndPath. Path data can also be written with no element around it,
 * as GetSVGPathData does.
 */
#include "canvas/htcanvas_svgwriter.h"

#include "base/htutils_colors.h"
#include "markup/htmlpars_entities.h"

namespace ht {

namespace {

constexpr char16_t Q = u'"';

// An attribute value of the caller's, inserted as given: callers hand in
// attribute-ready text (quotation marks and ampersands already escaped), as
// they do for Extra.
void AddAttrValue(TFastString& out, std::string_view value) { out.Add(Utf8ToWide(value)); }
void AddAttrValue(TFastString& out, WStringView value) { out.Add(value); }

}  // namespace

// The qualified call reaches the base class append; an unqualified one could pick this class's own
// overloads. Appends made directly through the base class leave lastCmd_ alone, so the element
// methods clear it themselves.
THtSVGWriter& THtSVGWriter::Add(std::string_view S) {
  TFastString::Add(Utf8ToWide(S));
  lastCmd_ = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::Add(WStringView S) {
  TFastString::Add(S);
  lastCmd_ = 0;
  return *this;
}

// Leaves lastCmd_ as it is, so a number written here can be an argument of the current path
// command.
THtSVGWriter& THtSVGWriter::AddNumber(float V) {
  AddFloat(3, V);
  return *this;
}

THtSVGWriter& THtSVGWriter::Color(uint32_t C) {
  TFastString::Add(HTMLColortoStr(C));
  return *this;
}

// Name brings its own leading space and equals sign: Attr(" r=", 2.5) appends r="2.5" after a
// space.
THtSVGWriter& THtSVGWriter::Attr(std::string_view Name, float V) {
  TFastString::Add(Name);
  AddChar(Q);
  AddNumber(V);
  AddChar(Q);
  return *this;
}

THtSVGWriter& THtSVGWriter::AddPaint(uint32_t Fill, uint32_t Stroke, float StrokeWidth) {
  lastCmd_ = 0;  // element text: the next path command writes its letter
  if (Fill != 0) {
    TFastString::Add(" fill=\"");
    Color(Fill).AddChar(Q);
  }
  if (Stroke != 0) {
    TFastString::Add(" stroke=\"");
    Color(Stroke).AddChar(Q);
  }
  // A width of 0 leaves the attribute out, so the inherited width or the SVG default of 1 applies;
  // it does not hide the stroke.
  if (StrokeWidth != 0) {
    TFastString::Add(" stroke-width=\"");
    AddFloat(2, StrokeWidth).AddChar(Q);
  }
  return *this;
}

THtSVGWriter& THtSVGWriter::Line(uint32_t Stroke, float X1, float Y1, float X2, float Y2, float StrokeWidth) {
  lastCmd_ = 0;  // element text: the next path command writes its letter
  TFastString::Add("<line");
  Attr(" x1=", X1).Attr(" y1=", Y1).Attr(" x2=", X2).Attr(" y2=", Y2);
  AddPaint(0, Stroke, StrokeWidth);
  TFastString::Add("/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Circle(uint32_t Fill, uint32_t Stroke, float CX, float CY, float R,
                                   float StrokeWidth) {
  lastCmd_ = 0;  // element text: the next path command writes its letter
  TFastString::Add("<circle");
  Attr(" r=", R).Attr(" cx=", CX).Attr(" cy=", CY);
  AddPaint(Fill, Stroke, StrokeWidth);
  TFastString::Add("/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Rect(uint32_t Fill, uint32_t Stroke, float X, float Y, float W, float H,
                                 float StrokeWidth, std::string_view Style, float RX, float RY) {
  lastCmd_ = 0;  // element text: the next path command writes its letter
  TFastString::Add("<rect");
  Attr(" x=", X).Attr(" y=", Y).Attr(" width=", W).Attr(" height=", H);
  // With just one radius written, SVG uses it for both axes: RX 5 and RY 0 give corners of 5 by 5.
  if (RX != 0) Attr(" rx=", RX);
  if (RY != 0) Attr(" ry=", RY);
  AddPaint(Fill, Stroke, StrokeWidth);
  if (!Style.empty()) {
    TFastString::Add(" style=\"");
    AddAttrValue(*this, Style);
    AddChar(Q);
  }
  TFastString::Add("/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Text(WStringView Anchor, WStringView Text, float X, float Y, std::string_view Style,
                                 std::string_view Transform, std::string_view Extra) {
  lastCmd_ = 0;  // element text: the next path command writes its letter
  TFastString::Add("<text x=\"");
  AddFloat(4, X).AddChar(u' ').AddChar(Q);
  TFastString::Add(" y=\"");
  AddFloat(4, Y).AddChar(u' ').AddChar(Q);
  if (!Anchor.empty()) {
    TFastString::Add(" text-anchor=\"");
    AddAttrValue(*this, Anchor);
    AddChar(Q);
  }
  if (!Style.empty()) {
    TFastString::Add(" style=\"");
    AddAttrValue(*this, Style);
    AddChar(Q);
  }
  if (!Transform.empty()) {
    TFastString::Add(" transform=\"");
    AddAttrValue(*this, Transform);
    AddChar(Q);
  }
  if (!Extra.empty()) {
    AddChar(u' ');
    TFastString::Add(Utf8ToWide(Extra));
  }
  AddChar(u'>');
  TFastString::Add(HTMLEncode(Text));
  TFastString::Add("</text>");
  return *this;
}

THtSVGWriter& THtSVGWriter::BeginPath(uint32_t Fill, uint32_t Stroke, float StrokeWidth, std::string_view Style,
                                      bool CrispEdges, std::string_view Extra) {
  TFastString::Add("<path ");
  if (Fill != 0) {
    TFastString::Add(" fill=\"");
    Color(Fill).AddChar(Q);
  } else if (Extra.find("fill=") == std::string_view::npos) {
    // SVG fills a path with black by default, hence the explicit none. The search keeps a fill in
    // Extra from becoming a second fill attribute, which XML forbids. A fill property inside Style
    // still wins over this attribute.
    TFastString::Add(" fill=\"none\"");
  }
  // Fill is passed as 0 because it has been dealt with above.
  AddPaint(0, Stroke, StrokeWidth);
  if (!Style.empty()) {
    TFastString::Add(" style=\"");
    AddAttrValue(*this, Style);
    AddChar(Q);
  }
  if (CrispEdges) TFastString::Add(" shape-rendering=\"crispEdges\"");
  AddChar(u' ');
  TFastString::Add(Utf8ToWide(Extra));
  TFastString::Add(" d=\"");
  lastCmd_ = 0;
  return *this;
}

// Closes the d attribute that BeginPath left open, so the two must be paired.
THtSVGWriter& THtSVGWriter::EndPath() {
  AddChar(Q);
  TFastString::Add("/>");
  lastCmd_ = 0;
  return *this;
}

// Two calls PathLineTo(1, 2) and PathLineTo(3, 4) give "L1 2 3 4": the second finds L in lastCmd_
// and adds just a space. A command that ended in a space needs no further one.
THtSVGWriter& THtSVGWriter::PathCommand(WChar C) {
  if (C != lastCmd_) {
    AddChar(C);
  } else {
    // A repeated command leaves its letter out; a space keeps the next
    // number apart from the last digit.
    WChar last = LastChar();
    if (last >= u'0' && last <= u'9') AddChar(u' ');
  }
  // So PathMoveTo followed by PathLineTo gives "M1 2 3 4", while a second PathMoveTo still writes
  // its M.
  lastCmd_ = (C == u'M') ? u'L' : C;  // after a move, further points are lines
  return *this;
}

// Ends without a space, unlike the other commands with numbers, and relies on PathCommand to part
// it from the next number.
THtSVGWriter& THtSVGWriter::PathPoint(WChar C, float X, float Y) {
  PathCommand(C);
  AddFloat(2, X).AddChar(u' ').AddFloat(2, Y);
  return *this;
}

THtSVGWriter& THtSVGWriter::PathMoveTo(float X, float Y) { return PathPoint(u'M', X, Y); }

THtSVGWriter& THtSVGWriter::PathMoveRel(float DX, float DY) {
  PathCommand(u'm');
  AddFloat(4, DX).AddChar(u' ').AddFloat(4, DY).AddChar(u' ');
  return *this;
}

THtSVGWriter& THtSVGWriter::PathLineTo(float X, float Y) { return PathPoint(u'L', X, Y); }

// The test is on the exact differences, before rounding: DX 0.00001 with DY 5 still takes the l
// form and prints as "l0 5 ". When both are 0 an h with 0 is written, so the segment is not
// dropped.
THtSVGWriter& THtSVGWriter::PathLineRel(float DX, float DY) {
  if (DY != 0 && DX != 0) {
    PathCommand(u'l');
    AddFloat(4, DX).AddChar(u' ').AddFloat(4, DY).AddChar(u' ');
  } else if (DY != 0) {
    PathVLineRel(DY);
  } else {
    PathHLineRel(DX);
  }
  return *this;
}

THtSVGWriter& THtSVGWriter::PathHLineRel(float DX) {
  PathCommand(u'h');
  AddFloat(4, DX).AddChar(u' ');
  return *this;
}

THtSVGWriter& THtSVGWriter::PathVLineRel(float DY) {
  PathCommand(u'v');
  AddFloat(4, DY).AddChar(u' ');
  return *this;
}

// X and Y are absolute, and the radii are written with the sign they come with; GetSVGPathData
// passes absolute values. A quarter turn of radius 5 ending at (10, 5) with Sweep set reads "A5 5
// 0 0 1 10 5 ".
THtSVGWriter& THtSVGWriter::PathArc(bool LargeArc, bool Sweep, float RX, float RY, float Rotation, float X,
                                    float Y) {
  PathCommand(u'A');
  AddFloat(4, RX).AddChar(u' ').AddFloat(4, RY).AddChar(u' ').AddFloat(4, Rotation).AddChar(u' ');
  AddCharPair(LargeArc ? u'1' : u'0', u' ');
  AddCharPair(Sweep ? u'1' : u'0', u' ');
  AddFloat(4, X).AddChar(u' ').AddFloat(4, Y).AddChar(u' ');
  return *this;
}

// A second close in a row appends nothing, as z has no numbers and its repeated letter is left
// out.
THtSVGWriter& THtSVGWriter::PathClose() {
  PathCommand(u'z');
  return *this;
}

}  // namespace ht
