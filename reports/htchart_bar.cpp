// Charts: horizontal bars ("bar") and columns ("vbar"): plain, grouped,
// stacked, side by side and box-plot series with their layout and axes.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/htutils_format.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"
#include "reports/htsql.h"

namespace ht {

using namespace chart;

// Draws one series of bars, columns or box plots into the SVG writer. The series attributes and
// the pixel geometry go into members first, because DrawBar, DrawBoxPlot and DrawErrorBar read
// them from there. The value extent must be complete before NiceScaleY turns it into an axis, and
// the axis before Scale. The series with index 0 fixes PlotRect and draws axes and category
// labels; later ones reuse that rectangle so that their bars line up. Stacked series walk
// categories and pile up their rows, other series walk the rows themselves.
void THtChartTypeBar::Draw(THtChartProcessor& P, THtXMLNode* Series, THtXMLNode* /*Rows*/, const WString& XField,
                           const WString& YField, const WString& StackField, THtSVGWriter& AWriter,
                           TChartRect& ChartRect) {
  Writer = &AWriter;
  Processor = &P;
  // Field names are put in upper case unless the rows are inline or the adapter keeps the case of
  // names; the id expression further down follows the same rule.
  const bool upper = !P.InlineRows && !(P.Adapter && P.Adapter->CaseSensitiveNames);
  auto field = [&](WStringView name) {
    const WString v = Attr(Series, name);
    return upper ? AsciiUpper(v) : v;
  };
  Q1 = field(u"q1");
  Q2 = field(u"q2");
  Q3 = field(u"q3");
  QMin = field(u"qmin");
  QMax = field(u"qmax");
  const WString zindex = Attr(Series, u"zindex");
  Style = zindex.empty() ? std::string() : "z-index: " + EncAttr(zindex) + ";";
  int64_t p3d = 15;
  // Missing or unreadable text means 15, which makes Depth 3.75 pixels; a written 0 gives flat
  // bars.
  Percent3D = datapacket::TryInt(Attr(Series, u"percent3d"), p3d) ? int32_t(std::clamp<int64_t>(p3d, -1000, 1000)) : 15;
  Depth = float(Percent3D) * 0.25f;
  Marks = AttrIs(Series, u"marks", u"true");
  Vertical = AttrIs(Series, u"type", u"vbar");
  BoxPlot = AttrIs(Series, u"boxplot", u"true");
  SideBySide = AttrIs(Series, u"sidebyside", u"true");
  Ratio = 1;

  const bool stacked = !StackField.empty();
  const bool star = StackField == u"*";
  TXValues xValues;
  if (stacked) {
    P.BuildStacks(xValues, Series, SideBySide);
    P.MakePalette(30);
  } else {
    P.MakePalette(10);
    for (int32_t i = 0; i < P.RowCount(); ++i) {
      // A box plot reaches from its lowest whisker to its highest, so the axis has to cover those
      // fields and not just the y field.
      if (BoxPlot) {
        P.MinY = std::min({P.MinY, P.GetValue(i, Q1), P.GetValue(i, QMin)});
        P.MaxY = std::max({P.MaxY, P.GetValue(i, Q3), P.GetValue(i, QMax)});
      } else if (!P.ErrorField.empty()) {
        const double v = P.GetValue(i, YField), e = P.GetValue(i, P.ErrorField);
        // An error bar is centred on its value: 10 with an error of 4 needs the axis to cover 8 to
        // 12.
        P.MinY = std::min(P.MinY, v - e / 2);
        P.MaxY = std::max(P.MaxY, v + e / 2);
      }
    }
  }
  const int32_t n = stacked && !star ? int32_t(xValues.size()) : P.RowCount();

  float left, top, right, bottom;
  const TChartRect& R = ChartRect;
  if (P.SeriesIndex == 0) {
    if (Vertical) {
      // Room for the value labels, at 7 pixels a character and no less than 50: a largest value of
      // nine characters takes 63.
      const int32_t vw = std::max<int32_t>(7 * int32_t(THtChartProcessor::FormatNumber(P.GetValueFormat(), P.MaxY).size()), 50);
      left = float(RoundI(float(vw) + R.Left + Depth));
      top = float(RoundI(R.Top) + 30);
      right = float(RoundI(R.Right) - 30);
      if (P.RightToLeft) {
        left = float(RoundI(R.Left) + 30);
        right = float(RoundI(R.Right) - 60);
      }
      const float c = n == 0 ? 1 : (right - left) / float(n);
      const int32_t lm = std::max(P.MaxXLabelWidth + 20, 80);
      // The narrower the slots, the more room is left below for the category labels. With labels
      // 100 pixels wide lm is 120, and slots of 40 pixels get a margin of 84.
      const int32_t margin = c >= 100 ? 50 : c >= 30 ? RoundI(float(lm) * 0.7f) : lm;
      bottom = float(RoundI(R.Bottom) - margin);
    } else {
      left = float(RoundI(float(std::max(P.MaxXLabelWidth + 20, 80)) + R.Left + Depth));
      top = float(RoundI(R.Top) + 40);
      right = float(RoundI(R.Right) - 50);
      bottom = float(RoundI(R.Bottom) - 20);
      if (P.RightToLeft) {
        left = R.Left + 30;
        right = R.Right - 120;
      }
    }
    P.PlotRect = {left, top, right, bottom};
  } else {
    left = P.PlotRect.Left;
    top = P.PlotRect.Top;
    right = P.PlotRect.Right;
    bottom = P.PlotRect.Bottom;
  }
  P.NiceScaleY(AxisMax, AxisMin, Step);
  const float range = AxisMax - AxisMin;
  // Pixels per unit of value: an axis of 0 to 50 over 200 pixels gives 4. An empty range gives 0
  // instead of a division by zero.
  Scale = range != 0 ? (Vertical ? bottom - top : right - left) / range : 0;
  CellWidth = n == 0 ? 1 : (Vertical ? right - left : bottom - top) / float(n);
  // Free space on each side of a bar. A cell of 60 with a Depth of 3.75 gives 12, which leaves 36
  // for the bar in BarWidth.
  Gap = float(RoundI(Ratio * CellWidth / 6 + 0.5f * Depth));
  if (P.SeriesIndex == 0)
    P.DrawAxes(Vertical, n, CellWidth, Ratio, Step, Scale, Depth, 0, 0, AxisMax, AxisMin,
               AttrIs(Series, u"x-type", u"number"), false, false, false, false, AWriter);
  const float baseX = P.RightToLeft ? right : left;
  const std::string labelAttrs = P.RightToLeft ? "x=\"" + FloatToStrDot(1, right + 10) + "\""
                                               : "text-anchor=\"end\" x=\"" + FloatToStrDot(1, left - 10) + "\"";
  // Thins out crowded labels: 100 slots in a chart 500 pixels wide give a step of 4. It is never
  // below 1.
  const int32_t labelStep = std::max(P.ChartWidth > 0 ? n * 20 / P.ChartWidth : 1, 1);
  // The edge where slot i begins. Columns running right to left count from the right: with a right
  // edge of 500 and cells of 40, slot 0 begins at 460. Horizontal bars go downwards in both
  // directions.
  auto slotOrigin = [&](int32_t i) {
    const float s = float(RoundI(float(i) * CellWidth * Ratio));
    if (Vertical) return P.RightToLeft ? right - s - float(RoundI(Ratio * CellWidth)) : left + s;
    return top + s;
  };
  const float span = Vertical ? right - left : bottom - top;
  WString mark;

  if (stacked) {
    const std::vector<WString>& stacks = P.StackValues->Items;
    const int32_t m = int32_t(stacks.size());
    const int32_t k = int32_t(xValues.size());
    float groupW = 0, stepW = 0;
    if (SideBySide) {
      // Whole pixels per bar if the span were shared by all of them: 500 pixels for 4 categories
      // of 3 stacks give 41, so stepW is about 13.7.
      groupW = float(RoundI(span) / std::max(k * m, 1));
      stepW = groupW / float(std::max(m, 1));
    }
    // The rows of each category, in row order.
    std::unordered_map<WString, std::vector<int32_t>> rowsOf;
    for (int32_t r = 0; r < P.RowCount(); ++r) rowsOf[P.GetText(r, XField)].push_back(r);
    const std::vector<int32_t> none;
    for (int32_t i = 0; i < k; ++i) {
      float pos = 0, neg = 0;
      double errSq = 0, posSum = 0, negSum = 0;
      float x = slotOrigin(i);
      // Gap is taken off because DrawBar adds it again; the bar really moves by half of groupW.
      if (SideBySide) x += groupW * 0.5f - Gap;
      auto found = rowsOf.find(xValues[size_t(i)].Key);
      const std::vector<int32_t>& rows = found == rowsOf.end() ? none : found->second;
      const bool reverse = !Vertical && SideBySide;
      for (int32_t jj = 0; jj < m; ++jj) {
        // Side by side in horizontal bars, the stacks are drawn from last to first, so the first
        // one ends up lowest in its group.
        const int32_t j = reverse ? m - 1 - jj : jj;
        const WString& sv = stacks[size_t(j)];
        // Skipping before x moves on closes the place of a hidden stack, while the others keep the
        // colours of their index j.
        if (!P.StackVisible(sv)) continue;
        for (int32_t r : rows) {
          double v;
          // With a star each stack value is itself the name of a field, so every row has a number
          // for every stack. Otherwise a row belongs only to the stack its StackField names.
          if (star) {
            v = P.GetValue(r, sv);
          } else {
            if (WStringView(P.Row(r)->GetAttribute(StackField)) != WStringView(sv)) continue;
            v = P.GetValue(r, YField);
          }
          if (!P.ErrorField.empty()) {
            const double e = P.GetValue(r, P.ErrorField);
            errSq += e * e;
          }
          AWriter.Add("\r\n");
          // Positive and negative values pile up apart from zero: of 5, -2 and 3, the 3 sits on
          // the 5 and the -2 goes the other way.
          const float off = v >= 0 ? pos : neg;
          if (Vertical)
            DrawBar(P.Color(j), P.Color2(j), x, bottom - 1 - float(RoundI(off)), 0, float(v), sv, sv, Marks && SideBySide);
          else
            DrawBar(P.Color(j), P.Color2(j), baseX + float(RoundI(off)), x, 0, float(v), sv, sv, Marks && SideBySide);
          if (!SideBySide) {
            const float d = star ? float(RoundI(v * Scale)) : float(v * Scale);
            float& o = v >= 0 ? pos : neg;
            // Right to left, the pile starts at the right edge and grows towards smaller x, hence
            // the sign.
            o += !Vertical && P.RightToLeft ? -d : d;
          }
          if (v >= 0)
            posSum += v;
          else
            negSum += v;
        }
        if (SideBySide) x += float(RoundI(Ratio * CellWidth / float(std::max(m, 1)))) - stepW;
      }
      // A pile is labelled with its totals, one for each sign; side by side, DrawBar has already
      // labelled the single bars.
      if (Marks && !SideBySide) {
        auto vtop = [&](double v) { return ValueToPixel(float(v)); };
        if (Vertical) {
          const float cx = x + Ratio * CellWidth * 0.5f;
          if (posSum > 0) P.ValueMark(u"middle", mark, cx, bottom - vtop(posSum) - 10, float(posSum)), AWriter.Add(mark);
          if (negSum < 0) P.ValueMark(u"middle", mark, cx, bottom - vtop(negSum) + 13, float(negSum)), AWriter.Add(mark);
        } else {
          const float y = float(RoundI(float(i) * CellWidth * Ratio)) + top + Ratio * CellWidth * 0.5f + 3;
          if (P.RightToLeft) {
            if (negSum < 0) P.ValueMark(u"start", mark, baseX - vtop(negSum) + 10, y, float(negSum)), AWriter.Add(mark);
            if (posSum > 0) P.ValueMark(u"end", mark, baseX - vtop(posSum) - 10, y, float(posSum)), AWriter.Add(mark);
          } else {
            if (negSum < 0) P.ValueMark(u"end", mark, vtop(negSum) + baseX - 5, y, float(negSum)), AWriter.Add(mark);
            if (posSum > 0) P.ValueMark(u"start", mark, vtop(posSum) + baseX + 10, y, float(posSum)), AWriter.Add(mark);
          }
        }
      }
      // The side by side loop has moved x, and the category label needs the slot's origin again.
      x = slotOrigin(i);
      if (!P.ErrorField.empty() && !SideBySide) {
        // Errors of a pile combine as the root of the sum of their squares: 3 and 4 make 5. The
        // bar is centred on the end of the positive pile.
        const float len = float(std::sqrt(errSq));
        if (Vertical)
          DrawErrorBar(x, bottom - 1 - ValueToPixel(0) - float(RoundI(pos)), len);
        else if (P.RightToLeft)
          DrawErrorBar(baseX - ValueToPixel(0) + float(RoundI(pos)), top + float(RoundI(float(i) * CellWidth * Ratio)), len);
        else
          DrawErrorBar(ValueToPixel(0) + baseX + float(RoundI(pos)), top + float(RoundI(float(i) * CellWidth * Ratio)), len);
      }
      if (P.SeriesIndex == 0)
        P.DrawXLabel(AWriter, Vertical, i, CellWidth, Ratio, Depth, x, labelStep, xValues[size_t(i)].Key, labelAttrs);
    }
  } else {
    const int32_t g = P.GroupCount();
    float groupW = 0, stepW = 0;
    if (g > 1) {
      groupW = float(RoundI(span) / std::max(P.RowCount() * g, 1));
      stepW = groupW / float(std::max(g, 1));
    }
    const WString idAttr = Attr(Series, u"id");
    const WString idExpr = upper && StartsWith(idAttr, u"=") ? AsciiUpper(idAttr) : idAttr;
    for (int32_t i = 0; i < P.RowCount(); ++i) {
      // With several groups a colour stands for the series, with one group each row has its own.
      const int32_t ci = g >= 2 ? P.SeriesIndex : i;
      const float v = float(P.GetValue(i, YField));
      const float origin = slotOrigin(i);
      float x = origin;
      // Moves each series along within the cell. With Ratio 1, cells of 90 and three series,
      // groupW is 30 and stepW 10, so neighbours are 20 pixels apart.
      if (g > 1) x += groupW * 0.5f - Gap + (Ratio * CellWidth / float(g) - stepW) * float(P.SeriesIndex);
      WString id;
      if (!idAttr.empty())
        id = StartsWith(idAttr, u"=") ? P.GetText(i, idExpr) : idAttr;
      else
        id = Attr(Series, u"y");
      if (BoxPlot)
        DrawBoxPlot(i, P.Color(ci), x, left, right, bottom - 1, id);
      else if (Vertical)
        DrawBar(P.Color(ci), P.Color2(ci), x, bottom - 1, 0, v, WString(), id, Marks);
      else
        DrawBar(P.Color(ci), P.Color2(ci), baseX, x, 0, v, WString(), id, Marks);
      if (!P.ErrorField.empty()) {
        const float e = float(P.GetValue(i, P.ErrorField));
        if (Vertical)
          DrawErrorBar(x, bottom - 1 - ValueToPixel(v), e);
        else if (P.RightToLeft)
          DrawErrorBar(baseX - ValueToPixel(v), x, e);
        else
          DrawErrorBar(ValueToPixel(v) + baseX, x, e);
      }
      if (P.SeriesIndex == 0)
        P.DrawXLabel(AWriter, Vertical, i, CellWidth, Ratio, Depth, origin, labelStep, P.GetText(i, XField), labelAttrs);
    }
  }
  // DrawBar collects the gradients while it draws. They can follow the bars, since SVG finds them
  // by id anywhere in the document.
  if (!Defs.empty()) AWriter.Add("\r\n<defs>").Add(Defs).Add("</defs>\r\n");
  if (stacked && !star && P.LegendVisible) AWriter.Add(P.WriteLegend(Series, &P.StackValues->Items));
}

}  // namespace ht
