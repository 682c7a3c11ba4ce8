// Charts: the glyphs of bar series: one bar (with its 3D faces, gradient and
// value label), an error bar and a box-and-whisker plot.
#include <cmath>

#include "base/htutils_colors.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"

namespace ht {

using namespace chart;

namespace {
// Writes the marks of a bar series as SVG paths: bars with their 3D faces and labels, error bars,
// and boxes with whiskers. All of it relies on the members that Draw of the same class sets
// beforehand, such as Scale, CellWidth, Gap, Depth and Style. Columns grow towards smaller y,
// horizontal bars to the right, or to the left from the right edge in right-to-left charts, so
// most shapes exist in up to three variants. Gradients are not written with the bar but collected
// in Defs, which Draw puts out at the end.
constexpr uint32_t kWhiskerGrey = 0xFFAAAAAA;
}

float THtChartTypeBar::BarWidth() const {
  // The cell without its two gaps, shared by one more than the number of bars so that some space
  // is left between them: a cell of 90, a gap of 15 and two series give 60 / 3 = 20. Stacks piled
  // on each other keep the full width.
  float w = Ratio * CellWidth - 2 * Gap;
  if (Processor->StackValues && SideBySide)
    w /= float(Processor->StackValues->Count() + 1);
  else if (!Processor->StackValues && Processor->GroupCount() > 1)
    w /= float(Processor->GroupCount() + 1);
  return w;
}

void THtChartTypeBar::DrawErrorBar(float P1, float P2, float Len) {
  // No error, no mark; this also keeps rounding noise from leaving a flat stroke.
  if (std::fabs(Len) <= 0.0001f) return;
  const float w = BarWidth();
  THtSVGWriter& W = *Writer;
  W.BeginPath(0, kWhiskerGrey, 0, Style);
  if (Vertical) {
    // Cap, stem and cap in one path, with half of Len on each side of P2. After the first cap the
    // pen goes back by half the width, so that the stem starts in the middle.
    W.PathMoveTo(P1 + Gap, P2 - ScaleToPixel(Len * 0.5f)).PathHLineRel(w).PathMoveRel(-w / 2, 0);
    W.PathVLineRel(ScaleToPixel(Len)).PathMoveRel(-w / 2, 0).PathHLineRel(w);
  } else {
    // Gap and Depth are added as in DrawBar, which puts the mark on the same band as the front of
    // its bar.
    W.PathMoveTo(P1 - ScaleToPixel(Len * 0.5f), P2 + Gap + Depth).PathVLineRel(w).PathMoveRel(0, -w / 2);
    W.PathHLineRel(ScaleToPixel(Len)).PathMoveRel(0, -w / 2).PathVLineRel(w);
  }
  W.EndPath();
}

void THtChartTypeBar::DrawBoxPlot(int32_t Row, uint32_t Colour, float X, float Left, float Right, float Baseline,
                                  const WString& Id) {
  THtChartProcessor& P = *Processor;
  THtSVGWriter& W = *Writer;
  const float q1 = float(P.GetValue(Row, Q1)), q2 = float(P.GetValue(Row, Q2)), q3 = float(P.GetValue(Row, Q3)),
              qmin = float(P.GetValue(Row, QMin)), qmax = float(P.GetValue(Row, QMax));
  // A box takes half the cell, shared as in BarWidth when there are several series: a cell of 120
  // and two series give 60 / 3 = 20.
  float bw = Ratio * CellWidth * 0.5f;
  const int32_t n = P.GroupCount();
  if (n > 1) bw /= float(n + 1);
  const float bh = ScaleToPixel(q3 - q1);
  // Half a box width from the slot's edge centres a single box: in a cell of 120 it covers 30 to
  // 90. With several series Draw has taken Gap off X, and it is added back here.
  float x0 = float(RoundI(bw * 0.5f + X));
  if (n > 1) x0 += Gap;
  const float m = x0 + bw * 0.5f;
  W.Add("<g shape-rendering=\"crispEdges\" ");
  if (!Style.empty()) W.Add("style=\"" + Style + "\"");
  if (!Id.empty()) W.Add(" id=\"").Add(HTMLEncodeAttr(Id)).Add("\"");
  W.Add(">");
  auto path = [&]() -> THtSVGWriter& { return W.BeginPath(0, kWhiskerGrey, 0, Style); };
  if (Vertical) {
    const float yq3 = float(RoundI(Baseline - ValueToPixel(q3)));
    W.Rect(Colour, kWhiskerGrey, x0, yq3, bw, bh, 0, Style);
    // The upper whisker starts at the top of the box, the lower one at yq3 + bh, its bottom; each
    // ends in a cap as wide as the box.
    path().PathMoveTo(m, yq3).PathVLineRel(-ScaleToPixel(qmax - q3)).PathMoveRel(-bw / 2, 0).PathHLineRel(bw).EndPath();
    path().PathMoveTo(m, yq3 + bh).PathVLineRel(ScaleToPixel(q1 - qmin)).PathMoveRel(-bw / 2, 0).PathHLineRel(bw).EndPath();
    path().PathMoveTo(x0, Baseline - ValueToPixel(q2)).PathHLineRel(bw - 1).EndPath();
  } else if (!P.RightToLeft) {
    const float xq1 = ValueToPixel(q1) + Left;
    W.Rect(Colour, kWhiskerGrey, xq1, x0, bh, bw, 0, Style);
    path().PathMoveTo(ValueToPixel(q3) + Left, m).PathHLineRel(ScaleToPixel(qmax - q3)).PathMoveRel(0, -bw / 2)
        .PathVLineRel(bw).EndPath();
    path().PathMoveTo(xq1, m).PathHLineRel(-ScaleToPixel(q1 - qmin)).PathMoveRel(0, -bw / 2).PathVLineRel(bw).EndPath();
    path().PathMoveTo(ValueToPixel(q2) + Left, x0).PathVLineRel(bw - 1).EndPath();
  } else {
    // Values grow to the left here, so the box begins at q3 and its right edge, xq3 + bh, is q1.
    // The whiskers change sides accordingly.
    const float xq3 = Right - ScaleToPixel(q3);
    W.Rect(Colour, kWhiskerGrey, xq3, x0, bh, bw, 0, Style);
    path().PathMoveTo(xq3, m).PathHLineRel(-ScaleToPixel(qmax - q3)).PathMoveRel(0, -bw / 2).PathVLineRel(bw).EndPath();
    path().PathMoveTo(xq3 + bh, m).PathHLineRel(ScaleToPixel(q1 - qmin)).PathMoveRel(0, -bw / 2).PathVLineRel(bw)
        .EndPath();
    path().PathMoveTo(xq3 + ScaleToPixel(q3 - q2), x0).PathVLineRel(bw - 1).EndPath();
  }
  W.Add("</g>");
}

void THtChartTypeBar::DrawBar(uint32_t Colour, uint32_t Colour2, float X, float Y, float V1, float V2,
                              const WString& Title, const WString& Id, bool ShowMark) {
  THtChartProcessor& P = *Processor;
  THtSVGWriter& W = *Writer;
  WString label = THtChartProcessor::FormatNumber(P.GetValueFormat(), V2);
  // Keeps the value with its sign, since V1 and V2 may be swapped next: with V1 at 0, a value of
  // -5 leaves V1 = -5 and V2 = 0. Below, V1 is always the smaller one.
  const float markValue = V2;
  if (V1 > V2) std::swap(V1, V2);
  if (Vertical)
    Y += Depth;
  else if (P.RightToLeft && markValue < 0)
    X += Depth;
  else
    X -= Depth;
  // Lengths come from the rounded ends: 0 to 25 at a Scale of 4 gives a = 0 and b = 100, and a
  // column is drawn upwards by a - b = -100.
  const float a = float(RoundI(V1 * Scale)), b = float(RoundI(V2 * Scale));
  const float pa = ValueToPixel(V1), pb = ValueToPixel(V2);
  const float w = BarWidth();
  if (!Title.empty()) label = Title + u": " + label;
  W.Add("<g shape-rendering=\"crispEdges\" title=\"").Add(HTMLEncodeAttr(label)).Add("\" ");
  if (!Style.empty()) W.Add("style=\"" + Style + "\"");
  if (!Id.empty()) W.Add(" id=\"").Add(HTMLEncodeAttr(Id)).Add("\"");
  std::string fill;
  if (Vertical && Colour2 != Colour) {
    // Each gradient needs an id of its own, as the fill refers to it by name.
    const std::string id = std::to_string(P.NextId());
    Defs += "<linearGradient id=\"lb" + id + "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
    // The first stop is at the top. For negative columns the colours change places, so that Colour
    // is at the value's end in both cases.
    Defs += "<stop stop-color=\"" + HTMLColortoStr(V1 < 0 ? Colour2 : Colour) + "\" offset=\"0\"/>";
    Defs += "<stop stop-color=\"" + HTMLColortoStr(V1 < 0 ? Colour : Colour2) + "\" offset=\"1\"/>";
    Defs += "</linearGradient>\r\n";
    fill = "fill=\"url(#lb" + id + ")\"";
  } else {
    // A colour of 0 means an outline without fill.
    fill = Colour == 0 ? "fill=\"none\"" : "fill=\"" + HTMLColortoStr(Colour) + "\"";
  }
  W.Add(">");
  // The fill is handed over as attribute text, since it can name a gradient instead of a colour.
  W.BeginPath(0, Colour, 0, {}, false, "class=\"bar-face\" " + fill);
  if (Vertical)
    W.PathMoveTo(X + Gap, Y - pa).PathVLineRel(a - b).PathHLineRel(w).PathVLineRel(b - a).PathClose();
  else if (P.RightToLeft)
    W.PathMoveTo(X - pa, Y + Gap + Depth).PathHLineRel(a - b).PathVLineRel(w).PathHLineRel(b - a).PathClose();
  else
    W.PathMoveTo(X + pa, Y + Gap + Depth).PathHLineRel(b - a).PathVLineRel(w).PathHLineRel(a - b).PathClose();
  W.EndPath();
  // A negative percentage still shifts the front face but draws no slanted faces.
  if (Percent3D > 0) {
    const float d = Depth;
    const uint32_t light = LightenColor(Colour, 20), dark = DarkenColor(Colour, 15);
    if (Vertical) {
      W.BeginPath(light, Colour, 0, {}, false, "class=\"bar-end\"");
      // The lighter face lies on top of the column, at its larger value, and runs back to the
      // upper right by d.
      W.PathMoveTo(X + Gap, Y - pb - 0.5f).PathLineRel(d, -d).PathHLineRel(w - 0.5f).PathLineRel(-d, d).EndPath();
      W.BeginPath(dark, Colour, 0, {}, false, "class=\"bar-side\"");
      // The darker face runs down the right side over the whole height of the bar.
      W.PathMoveTo(X + Gap + w, Y - pb).PathLineRel(d, -d).PathVLineRel(b - a - 0.5f).PathLineRel(-d, d).PathClose();
      W.EndPath();
    } else {
      W.BeginPath(light, Colour, 0, {}, false, "class=\"bar-side\"");
      if (P.RightToLeft)
        W.PathMoveTo(X - pa, Y + Gap + d).PathLineRel(-d, -d).PathHLineRel(a - b).PathLineRel(d, d).PathClose();
      else
        W.PathMoveTo(X + pa, Y + Gap + d).PathLineRel(d, -d).PathHLineRel(b - a).PathLineRel(-d, d).PathClose();
      W.EndPath();
      W.BeginPath(dark, Colour, 0, {}, false, "class=\"bar-end\"");
      if (P.RightToLeft)
        W.PathMoveTo(X - pb - d, Y + Gap).PathVLineRel(w).PathLineRel(d, d).PathVLineRel(-w).PathClose();
      else
        W.PathMoveTo(X + pb + d, Y + Gap).PathVLineRel(w).PathLineRel(-d, d).PathVLineRel(-w).PathClose();
      W.EndPath();
    }
  }
  // The label stands outside the bar, past the end that the value points to. Right to left, the
  // text anchors are mirrored so that the text runs away from the bar.
  if (ShowMark) {
    WString mark;
    const float half = X + Gap + w / 2, mid = Y + Gap + w / 2 + 3;
    if (Vertical) {
      if (markValue < 0)
        P.ValueMark(u"middle", mark, half, Y - pa + 13, markValue);
      else
        P.ValueMark(u"middle", mark, half, Y - pb - 10, markValue);
    } else if (P.RightToLeft) {
      if (markValue < 0)
        P.ValueMark(u"start", mark, X - pa + 8, mid, markValue);
      else
        P.ValueMark(u"end", mark, X - pb - 8, mid, markValue);
    } else {
      if (markValue < 0)
        P.ValueMark(u"end", mark, X + pa - 8, mid, markValue);
      else
        P.ValueMark(u"start", mark, X + pb + 8, mid, markValue);
    }
    W.Add(mark);
  }
  W.Add("</g>");
}

}  // namespace ht
