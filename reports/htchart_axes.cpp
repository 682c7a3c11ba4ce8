// Charts: the background of plotted charts (3D back wall, grid lines, value
// and numeric x marks, axis names), category labels and value labels.
#include <algorithm>
#include <cmath>

#include "base/htutils_format.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"

namespace ht {

using namespace chart;

namespace {

// One axis: its range, scale and direction.
struct TChartAxis {
  // Scale is pixels per unit of value, or pixels per power of ten when Log is set. With Reverse,
  // distances are measured from Max instead of Min.
  float Min = 0, Max = 0, Scale = 0;
  bool Reverse = false, Log = false;

  // Returns a distance from the axis origin, not a coordinate. The caller adds it to the left edge
  // or subtracts it from the bottom or right edge.
  int32_t ToPixel(float V) const {
    // The logarithm is taken of the distance from the end of the range, not of the value itself,
    // so a negative Min works. Distances below 1 count as 1, which keeps log10 defined. With Min 0
    // and Scale 50, the value 100 gives 2 * 50 + 1 = 101.
    if (Log)
      return RoundI(std::log10(std::max(1.0, double(Reverse ? Max - V : V - Min))) * Scale + 1);
    return RoundI(double(Reverse ? Max - V : V - Min) * Scale);
  }
};

// The step values of an axis (at most a bounded number: a hostile range
// with a tiny step would otherwise write millions of lines).
std::vector<float> AxisSteps(float Min, float Max, float Step, bool Log) {
  std::vector<float> r;
  constexpr int64_t kMaxSteps = 1000;
  // Written as a negated comparison so that a NaN step is refused too. An empty result means the
  // axis gets no lines and no marks.
  if (!(Step > 0) || !std::isfinite(Min) || !std::isfinite(Max)) return r;
  if (Log) {
    // The linear step count is reused as the number of logarithmic intervals. For 0 to 1000 with
    // step 250, n is 4 and q is 0.75, giving about 1, 5.6, 31.6, 178 and 1000. They are offsets
    // from Min, as in ToPixel, so the lines come out evenly spaced.
    const int64_t n = std::max<int64_t>(1, RoundEven(Max / Step) - RoundEven(Min / Step));
    if (n > kMaxSteps) return r;
    const double span = std::max(1.0, double(Max) - Min);
    const double q = std::log10(span) / double(n);
    for (int64_t i = 0; i <= n; ++i) r.push_back(float(std::pow(10.0, double(i) * q) + Min));
    return r;
  }
  // Steps are whole multiples of Step, computed from an index so that rounding errors do not add
  // up. A bound that is no multiple goes to the nearest one: Max 95 with step 20 ends at 100.
  const int64_t from = RoundEven(Min / Step), to = RoundEven(Max / Step);
  if (to - from > kMaxSteps) return r;
  for (int64_t i = from; i <= to; ++i) r.push_back(float(i) * Step);
  return r;
}

WString Fmt(const WString& Format, float V) { return THtChartProcessor::FormatNumber(Format, V); }

}  // namespace

// Horizontal means that x runs across and values run upwards; otherwise the two swap. Count
// matters only for category axes, XMin and XMax only for numeric ones. SVG paints in document
// order, so the wall must be written before the grid and the marks.
void THtChartProcessor::DrawAxes(bool Horizontal, int32_t Count, float XStep, float XScale, float YStep, float YScale,
                                 float Depth, float XMax, float XMin, float YMax, float YMin, bool NumericX,
                                 bool XReverse, bool YReverse, bool XLog, bool YLog, THtSVGWriter& Writer) {
  const float L = PlotRect.Left, T = PlotRect.Top, R = PlotRect.Right, B = PlotRect.Bottom;
  const TChartAxis y{YMin, YMax, YScale, YReverse, YLog};
  const TChartAxis x{XMin, XMax, XScale, XReverse, XLog};
  // Draws the left wall and the floor as one outline. For a plot from (50,10) to (250,110) with
  // Depth 10 it runs (49,10), (40,20), (40,120), (240,120), (250,110), (50,110), (50,10).
  if (!NearlyZero(Depth)) {
    Writer.BeginPath(0xFFE0E0E0, 0, 0);
    Writer.PathMoveTo(L - 1, T).PathLineTo(L - Depth, T + Depth).PathVLineRel(B - T).PathHLineRel(R - L);
    Writer.PathLineRel(Depth, -Depth).PathHLineRel(L - R).PathVLineRel(T - B).PathClose();
    Writer.EndPath();
  }
  // Computed once for both the grid lines and the value marks, so each label matches its line.
  const std::vector<float> ySteps = AxisSteps(YMin, YMax, YStep, YLog);
  Writer.BeginPath(0, GridColor, 0, {}, true);
  for (float v : ySteps) {
    if (Horizontal)
      Writer.PathMoveTo(L, float(RoundI(B - float(y.ToPixel(v)))) + 0.5f).PathHLineRel(R - L).PathClose();
    else
      Writer.PathMoveTo(float(RoundI(float(y.ToPixel(v)) + L)) + 0.5f, T).PathVLineRel(B - T).PathClose();
  }
  Writer.EndPath();
  const WString yColor = Definition->GetXPathValue("legend/@y-color");
  Writer.Add("\r\n<g id=\"ymarks\"");
  if (!yColor.empty()) Writer.Add(" fill=\"").Add(HTMLEncodeAttr(yColor)).Add("\"");
  Writer.Add(">");
  // Labels stand ten units outside the plot, on the right in a right-to-left chart. The numeric x
  // marks of a non-horizontal chart use the same position.
  const float x0 = RightToLeft ? R + 10 : L - 10;
  const WStringView anchor0 = RightToLeft ? WStringView() : WStringView(u"end");
  const std::string extra = Active ? "onclick=\"THtChartTransformer.ToggleMarks(this)\"" : "";
  for (float v : ySteps) {
    Writer.Add("\r\n");
    if (Horizontal)
      Writer.Text(anchor0, Fmt(GetYMarkFormat(), v), x0, B - float(y.ToPixel(v)) + 5, {}, {}, extra);
    else
      Writer.Text(u"middle", Fmt(GetYMarkFormat(), v), RightToLeft ? R - float(y.ToPixel(v)) : float(y.ToPixel(v)) + L,
                  T - 5, {}, {}, extra);
  }
  Writer.Add("\r\n</g>");
  Writer.Add("\r\n");
  Writer.BeginPath(0, GridColor, 0, {}, true, "class=\"xlines\"");
  if (NumericX) {
    for (float v : AxisSteps(XMin, XMax, XStep, XLog)) {
      if (Horizontal)
        Writer.PathMoveTo(float(RoundI(float(x.ToPixel(v)) + L + 0.5f)), T).PathVLineRel(B - T).PathClose();
      else
        Writer.PathMoveTo(L, float(RoundI(B + 0.5f - float(x.ToPixel(v))))).PathHLineRel(R - L).PathClose();
    }
  } else {
    // Count categories have Count + 1 borders, hence the inclusive bound: three categories 40
    // pixels wide give lines at 0, 40, 80 and 120.
    for (int32_t i = 0; i <= std::min(Count, 100000); ++i) {
      const float off = float(RoundI(float(i) * XStep * XScale));
      if (Horizontal)
        Writer.PathMoveTo(off + L + 0.5f, T).PathVLineRel(B - T).PathClose();
      else
        Writer.PathMoveTo(L, off + T + 0.5f).PathHLineRel(R - L).PathClose();
    }
  }
  Writer.EndPath();
  if (NumericX) {
    const WString xColor = Definition->GetXPathValue("legend/@x-color");
    Writer.Add("\r\n<g id=\"xmarks\"");
    if (!xColor.empty()) Writer.Add(" fill=\"").Add(HTMLEncodeAttr(xColor)).Add("\"");
    Writer.Add(">");
    for (float v : AxisSteps(XMin, XMax, XStep, XLog)) {
      Writer.Add("\r\n");
      if (Horizontal)
        Writer.Text(u"middle", Fmt(GetXMarkFormat(), v), RightToLeft ? R - float(x.ToPixel(v)) : float(x.ToPixel(v)) + L,
                    B + 12 + Depth);
      else
        Writer.Text(anchor0, Fmt(GetXMarkFormat(), v), x0, B - float(x.ToPixel(v)) + 5);
    }
    Writer.Add("\r\n</g>");
  }
  THtXMLNode* legend = Definition->FindNode(u"legend");
  // Only the axis names follow, and they are read from the legend node. Drawing that does not
  // depend on it belongs above this return.
  if (!legend) return;
  auto styleOf = [&](WStringView colorAttr) {
    const WString c = Attr(legend, colorAttr);
    return c.empty() ? std::string() : " fill:" + EncAttr(c);
  };
  const float midY = (B - T) * 0.5f + T;
  // The turn about (10, midY) moves the anchor from (0, midY) to (10, midY + 10), and the text
  // reads upwards.
  auto rotatedLeft = [&](const WString& text, const std::string& style) {
    Writer.Text(u"middle", text, 0, midY, style, "rotate(-90 10," + F(midY) + ")");
  };
  auto rotatedRight = [&](const WString& text, const std::string& style) {
    Writer.Text(u"middle", text, R + 3, midY, style, "rotate(90 " + F(R + 3 + 10) + "," + F(midY) + ")");
  };
  const WString xName = Attr(legend, u"x-name");
  if (!xName.empty()) {
    const std::string style = styleOf(u"x-color");
    if (Horizontal)
      Writer.Text(u"middle", xName, (R - L) * 0.5f + L, NumericX ? B + 32 : float(ChartHeight) - 16, style);
    else if (RightToLeft)
      rotatedLeft(xName, style);
    else
      rotatedRight(xName, style);
  }
  // Beside the plot, a name takes the side opposite the marks: right normally, left in a
  // right-to-left chart.
  const WString yName = Attr(legend, u"y-name");
  if (!yName.empty()) {
    const std::string style = styleOf(u"y-color");
    if (Horizontal && RightToLeft)
      rotatedLeft(yName, style);
    else if (Horizontal)
      rotatedRight(yName, style);
    else
      Writer.Text(u"middle", yName, (R - L) * 0.5f + L, float(ChartHeight) - 16, style);
  }
}

void THtChartProcessor::DrawXLabel(THtSVGWriter& Writer, bool Horizontal, int32_t Index, float Width, float Scale,
                                   float YOffset, float X, int32_t Every, const WString& Text,
                                   const std::string& Attributes) {
  // The same flag opens and closes the link, so the tags stay paired even when the label itself is
  // skipped.
  const bool link = Active && !StackField.empty();
  if (link) Writer.Add("<a onclick=\"THtChartTransformer.ToggleStack(this)\">");
  const float B = PlotRect.Bottom, T = PlotRect.Top;
  if (Horizontal) {
    const float a = Scale * Width;
    std::string transform;
    float shift = 0;
    WStringView anchor = u"middle";
    // Compares the room per category with the widest label. If that is 100, room below 70 turns
    // labels upright, 70 to under 100 slants them, and 100 or more leaves them level. Turned
    // labels are anchored at their end, so they finish at the axis.
    if (a < 0.7f * float(MaxXLabelWidth)) {
      transform = "rotate(-90, " + F(Width * 0.5f + X + 5) + "," + F(B + 11 + YOffset) + ")";
      shift = 12;
      anchor = u"end";
    } else if (a < float(MaxXLabelWidth)) {
      transform = "rotate(-45, " + F(Width * 0.5f + X + 8) + "," + F(B + 15 + YOffset) + ")";
      shift = 12;
      anchor = u"end";
    }
    // Every thins out crowded labels: 3 keeps indexes 0, 3 and 6. Zero or less writes none, and
    // the test before the modulo prevents a division by zero.
    if (Every > 0 && Index % Every == 0) Writer.Text(anchor, Text, Width * 0.5f + X + shift, B + 14 + YOffset, {}, transform);
  } else {
    // The label is data: written escaped.
    Writer.Add("<text " + Attributes + " y=\"" + FloatToStrDot(4, float(Index) * Width * Scale + T + Width * 0.5f + 5) +
               " \">");
    Writer.Add(HTMLEncode(Text)).Add("</text>");
  }
  if (link) Writer.Add("</a>");
}

// Uses a writer of its own and replaces S, so the caller decides where the label goes in the
// picture.
void THtChartProcessor::ValueMark(WStringView Anchor, WString& S, float X, float Y, float Value) {
  THtSVGWriter w;
  w.Text(Anchor, FormatNumber(GetValueFormat(), Value), X, Y, {}, {}, "class=\"valuemark\"");
  S = w.AsText();
}

}  // namespace ht
