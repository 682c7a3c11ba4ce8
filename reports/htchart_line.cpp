// Charts: lines, areas, scatter plots, joined points and bubbles over a
// category or numeric x axis.
#include <cmath>

#include "base/htutils_colors.h"
#include "base/htutils_format.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"

namespace ht {

using namespace chart;

namespace {

// Value to pixel offset of one axis of a line chart.
struct TLineAxis {
  // Scale is pixels per unit, or pixels per power of ten when Log is set; Draw computes it to
  // match.
  float Min = 0, Max = 0, Scale = 0;
  bool Reverse = false, Log = false;
  int32_t Offset(double V) const {
    // Distances below 1 are raised to 1, which keeps the logarithm from going negative: such
    // values all land at offset 1. With Min 0 and Scale 100, the value 1000 gives 301.
    if (Log) return RoundI(std::log10(std::max(Reverse ? Max - V : V - Min, 1.0)) * Scale + 1);
    // Reverse measures from the other end: on an axis from 0 to 50 with Scale 4, the value 20
    // gives 80, or 120 reversed.
    return RoundI((Reverse ? Max - V : V - Min) * Scale);
  }
};

// The trailing space separates the numbers in path data, so calls can simply be joined.
std::string Pt(float A) { return FloatToStrDot(2, A) + " "; }

std::string Rgba(uint32_t C, double A) {
  std::string a = FormatFloat("0.##", A);
  // A decimal comma would read as a further argument of rgba().
  for (char& ch : a)
    if (ch == ',') ch = '.';
  return "rgba(" + std::to_string((C >> 16) & 0xFF) + "," + std::to_string((C >> 8) & 0xFF) + "," +
         std::to_string(C & 0xFF) + "," + a + ")";
}

}  // namespace

// Draws one series per call. The call with SeriesIndex 0 also sets PlotRect and draws the axes,
// and the later ones reuse that rectangle, so it has to come first. With a StackField, one call
// draws every visible stack and its legend.
void THtChartTypeLine::Draw(THtChartProcessor& P, THtXMLNode* Series, THtXMLNode* /*Rows*/, const WString& XField,
                            const WString& YField, const WString& StackField, THtSVGWriter& Writer,
                            TChartRect& ChartRect) {
  ZField = P.ZField;
  const WString type = Attr(Series, u"type");
  const bool scatter = type == u"scatter", bubble = type == u"bubble", area = type == u"area",
             lineScatter = type == u"linescatter", dots = AttrIs(Series, u"linedots", u"true");
  const bool numeric = AttrIs(Series, u"x-type", u"number");
  const bool xReverse = AttrIs(Series, u"x-reverse", u"true"), yReverse = AttrIs(Series, u"y-reverse", u"true");
  const bool xLog = AttrIs(Series, u"x-log", u"true"), yLog = AttrIs(Series, u"y-log", u"true");
  const WString p3dText = Attr(Series, u"percent3d");
  const double percent3d = p3dText.empty() ? 15 : ChartNumber(p3dText);
  const float depth = float(percent3d * 0.25);
  const bool stacked = !StackField.empty();
  TXValues xValues;
  int32_t n = P.RowCount();
  if (stacked) {
    P.BuildStacks(xValues, Series, false);
    P.MakePalette(30);
    // Slots are now counted by x value instead of by row, as several rows can share one x.
    n = int32_t(xValues.size());
  }
  const TChartRect& R = ChartRect;
  if (P.SeriesIndex == 0) {
    // The 60 pixels are on the side with the value labels and the 80 below leave room for the x
    // labels. Right to left, the labels move to the right and the side margins swap.
    P.PlotRect = {R.Left + 60, R.Top + 30, R.Right - 30, R.Bottom - 80};
    if (P.RightToLeft) {
      P.PlotRect.Left = R.Left + 30;
      P.PlotRect.Right = R.Right - 60;
    }
  }
  const float left = P.PlotRect.Left, top = P.PlotRect.Top, right = P.PlotRect.Right, bottom = P.PlotRect.Bottom;
  float axisMax, axisMin, step;
  P.NiceScaleY(axisMax, axisMin, step);
  // Must agree with TLineAxis::Offset: on a logarithmic axis the range counts powers of ten. An
  // axis from 0 to 1000 over 300 pixels gets a scale of 100. An empty range gives scale 0 instead
  // of a division by zero.
  const float yRange = yLog ? std::log10(axisMax - axisMin) : axisMax - axisMin;
  const TLineAxis ya{axisMin, axisMax, yRange != 0 ? (bottom - top) / yRange : 0, yReverse, yLog};
  // Areas are filled down to zero, or to the nearest end of the axis when zero is outside it: an
  // axis from 10 to 50 has base 10.
  const double base = axisMax < 0 ? axisMax : axisMin > 0 ? axisMin : 0;
  float slot, xScale = 1, half;
  float xMax = 0, xMin = 0, xStep = 0;
  TLineAxis xa;
  if (numeric) {
    P.NiceScaleX(xMax, xMin, xStep);
    slot = xStep;
    const float xRange = xLog ? std::log10(xMax - xMin) : xMax - xMin;
    xScale = xRange != 0 ? (right - left) / xRange : 0;
    // Numeric points stand exactly at their x; category points stand in the middle of their slot.
    // Six categories over 600 pixels have slots of 100 and a half of 50.
    half = 0;
    xa = {xMin, xMax, xScale, xReverse, xLog};
  } else {
    slot = n == 0 ? 1 : (right - left) / float(n);
    half = float(RoundI(xScale * slot * 0.5f));
  }
  // Allows a label about 20 pixels: 100 values on a chart 500 wide give a step of 4.
  const int32_t labelStep = std::max(P.ChartWidth > 0 ? n * 20 / P.ChartWidth : 1, 1);
  // The axes go straight to Writer while the points are buffered in body, so the points are
  // painted over them.
  if (P.SeriesIndex == 0)
    P.DrawAxes(true, n, slot, xScale, step, ya.Scale, depth, xMax, xMin, axisMax, axisMin, numeric, xReverse,
               yReverse, xLog, yLog, Writer);
  const std::string labelAttrs = P.RightToLeft ? "x=\"" + FloatToStrDot(1, right + 10) + "\""
                                               : "text-anchor=\"end\" x=\"" + FloatToStrDot(1, left - 10) + "\"";
  double maxZ = 0;
  if (bubble)
    for (int32_t i = 0; i < P.RowCount(); ++i) maxZ = std::max(maxZ, P.GetValue(i, ZField));
  // The root makes a bubble's area, not its radius, follow the value, and the largest gets radius
  // 30. With a maximum of 100, k is 3 and a value of 25 gets radius 15.
  const double k = maxZ <= 0.01 ? 0 : 30 / std::sqrt(maxZ);

  std::string path, areaStart, defs;
  int32_t lastX = 0, lastY = 0;
  THtSVGWriter body(4096);
  // Plain lines and areas are gathered into one path and written after the loop; the other kinds
  // write a titled group for each point as it comes.
  const bool pathVariant = !scatter && !bubble && !lineScatter && !dots && P.GroupCount() > 0;
  const float baseline = bottom - float(ya.Offset(base));
  // Adds one point in the style of the series. It carries state between calls: lastX and lastY
  // hold the previous point in whole pixels, and lastX at 0 means that none has been drawn yet.
  auto point = [&](uint32_t c, int32_t row, float x, double v) {
    const uint32_t light = LightenColor(c, 30);
    const WString label = !P.HintField.empty() ? P.GetText(row, P.HintField) : THtChartProcessor::FormatNumber(P.GetValueFormat(), v);
    const float px = x + half, py = baseline - float(ya.Offset(v) - ya.Offset(base));
    if (pathVariant) {
      if (lastX == 0) {
        if (area) {
          // The area's start on the baseline is kept apart from its points, because the same
          // points are used again, without the baseline, for the outline.
          areaStart = "M" + Pt(px) + Pt(baseline);
          path = Pt(px) + Pt(py);
        } else {
          path = "M" + Pt(px) + Pt(py);
        }
      } else if (!(px == float(lastX) && py == float(lastY))) {
        path += " " + Pt(px) + " " + Pt(py);
      }
    } else if (bubble) {
      body.Add("<g title=\"").Add(HTMLEncodeAttr(label)).Add("\">");
      const float r = float(std::sqrt(std::max(0.0, P.GetValue(row, ZField))) * k);
      if (percent3d == 0) {
        body.Circle(light, c, px, py, r, 0);
      } else {
        // Each bubble has its own gradient, and the id from NextId ties the fill to it.
        const std::string id = std::to_string(P.NextId());
        defs += "<radialGradient id=\"bb" + id + "\" cx=\"50%\" cy=\"50%\" r=\"80%\" fx=\"20%\" fy=\"20%\">";
        defs += "<stop stop-color=\"" + Rgba(LightenColor(c, 50), 0.16) + "\" offset=\"0\"/>";
        defs += "<stop stop-color=\"" + Rgba(c, 0.64) + "\" offset=\"0.5\"/>";
        defs += "<stop stop-color=\"" + Rgba(c, 0.64) + "\" offset=\"1\"/></radialGradient>\r\n";
        body.Add("<circle r=\"").AddNumber(r).Add("\" cx=\"").AddNumber(px).Add("\" cy=\"").AddNumber(py).Add("\"");
        body.Add(" fill=\"url(#bb" + id + ")\" ").Add(" stroke=\"" + HTMLColortoStr(c) + "\"").Add("/>");
      }
      body.Add("</g>");
    } else {
      body.Add("<g title=\"").Add(HTMLEncodeAttr(label)).Add("\">");
      if (lastX != 0 && !scatter) body.Line(c, float(lastX), float(lastY), px, py, 0);
      if (scatter || dots || lineScatter) body.Circle(light, c, px, py, 3, 0);
      body.Add("</g>");
    }
    lastX = RoundI(px);
    lastY = RoundI(py);
  };
  // Right to left, the whole slot is taken off, so adding half still reaches its middle. In a plot
  // from 60 to 660 with slots of 100, the first slot starts at 560 and its point stands at 610.
  auto place = [&](float x) { return P.RightToLeft ? right - x - float(RoundI(xScale * slot)) : left + x; };
  if (!stacked) {
    for (int32_t i = 0; i < P.RowCount(); ++i) {
      const double v = P.GetValue(i, YField);
      float x;
      if (numeric) {
        // A row without the x attribute has no place on a numeric axis. Fields that start with "="
        // name no attribute, so this test does not apply to them.
        if (!StartsWith(XField, u"=") && !P.Row(i)->HasAttribute(XField)) continue;
        x = float(xa.Offset(P.GetValue(i, XField)));
      } else {
        x = float(RoundI(float(i) * slot * xScale));
      }
      x = place(x);
      const uint32_t c = P.SeriesCount == 1 ? P.Color(i) : P.Color(P.SeriesIndex);
      body.Add("\r\n");
      point(c, i, x, v);
      if (P.SeriesIndex == 0 && !numeric)
        P.DrawXLabel(body, true, i, slot, xScale, depth, x, labelStep, P.GetText(i, XField), labelAttrs);
    }
    if (!path.empty()) {
      const uint32_t c1 = P.Color(P.SeriesIndex), c2 = P.Color2(P.SeriesIndex);
      std::string fill;
      // The two colours differ when colors2 gives this index another colour; the area is then
      // filled with a vertical gradient.
      if (c1 != c2) {
        const std::string id = std::to_string(P.NextId());
        defs += "<linearGradient id=\"lb" + id + "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
        defs += "<stop stop-color=\"" + HTMLColortoStr(c1) + "\" offset=\"0\"/>";
        defs += "<stop stop-color=\"" + HTMLColortoStr(c2) + "\" offset=\"1\"/>";
        defs += "</linearGradient>\r\n";
        fill = "fill=\"url(#lb" + id + ")\"";
      } else {
        fill = c1 == 0 ? "fill=\"none\"" : "fill=\"" + HTMLColortoStr(c1) + "\"";
      }
      // Two paths: a translucent fill closed along the baseline, then a stroke through the points
      // alone, so the sides and the bottom have no outline.
      if (area) {
        body.BeginPath(0, 0, 0, {}, true, "fill-opacity=\"0.7\" " + fill);
        body.Add(areaStart + path + "L" + Pt(float(lastX)) + Pt(baseline) + "z").EndPath();
        body.BeginPath(0, c1, 0, {}, true).Add("M" + path).EndPath();
      } else {
        body.BeginPath(0, c1, 0).Add(path).EndPath();
      }
    }
  } else {
    const std::vector<WString>& stacks = P.StackValues->Items;
    std::unordered_map<WString, std::vector<int32_t>> rowsOf;
    // Rows are indexed by x once, so that the stacks below need not search all rows for each x
    // value. Rows with the same x keep their order.
    for (int32_t r = 0; r < P.RowCount(); ++r) rowsOf[P.GetText(r, XField)].push_back(r);
    const WString xColor = P.Definition->GetXPathValue("legend/@x-color");
    for (size_t j = 0; j < stacks.size(); ++j) {
      if (!P.StackVisible(stacks[j])) continue;
      body.Add("<g id=\"xmarks\"");
      if (!xColor.empty()) body.Add(" fill=\"").Add(HTMLEncodeAttr(xColor)).Add("\"");
      body.Add(">");
      // Going through xValues rather than the rows gives every stack's line the same x order.
      for (int32_t kx = 0; kx < int32_t(xValues.size()); ++kx) {
        const float x = place(numeric ? float(xa.Offset(ChartNumber(xValues[size_t(kx)].Key)))
                                      : float(RoundI(float(kx) * slot * xScale)));
        if (j == 0)
          P.DrawXLabel(body, true, kx, slot, xScale, depth, x, labelStep, xValues[size_t(kx)].Key, labelAttrs);
        auto found = rowsOf.find(xValues[size_t(kx)].Key);
        if (found == rowsOf.end()) continue;
        for (int32_t r : found->second) {
          if (WStringView(P.Row(r)->GetAttribute(StackField)) != WStringView(stacks[j])) continue;
          body.Add("\r\n");
          point(P.Color(int32_t(j)), r, x, P.GetValue(r, YField));
        }
      }
      body.Add("</g>");
      if (!path.empty()) {
        if (area) {
          body.BeginPath(P.Color(int32_t(j)), P.Color(P.SeriesIndex), 0, {}, true, "fill-opacity=\"0.7\"");
          body.Add(areaStart + path + "L" + Pt(float(lastX)) + Pt(baseline) + "z").EndPath();
        } else {
          body.BeginPath(0, P.Color(int32_t(j)), 0).Add(path).EndPath();
        }
      }
      // Without this reset the next stack would continue the line of this one.
      path.clear();
      lastX = 0;
    }
  }
  if (stacked && P.LegendVisible) Writer.Add(P.WriteLegend(Series, &P.StackValues->Items));
  Writer.Add("<g>");
  // The gradients are known only once all points are drawn, yet they are written ahead of the
  // body; this is why both are buffered.
  if (!defs.empty()) Writer.Add("\r\n<defs>").Add(defs).Add("</defs>\r\n");
  Writer.Add(body.AsText()).Add("</g>");
}

}  // namespace ht
