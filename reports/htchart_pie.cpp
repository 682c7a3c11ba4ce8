// Charts: pies and donuts seen from above at an angle: side walls, curved
// walls, tops with percentage labels, and the category legend.
#include <cmath>

#include "base/htutils_colors.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"

namespace ht {

using namespace chart;

namespace {

// Offset from the centre of the pie, with Y growing downwards as in SVG. The label code in pass 3
// later turns some of these into absolute positions.
struct TPiePoint {
  float X = 0, Y = 0;
};

constexpr double kPieRad = 3.14159265358979323846 / 180.0;

// Angle is in degrees and runs clockwise on screen: 0 gives (Rx, 0) at the right, 90 gives (0, Ry)
// at the bottom, which is the side nearest to the viewer.
TPiePoint PiePoint(float Angle, float Rx, float Ry) {
  return {float(Rx * std::cos(Angle * kPieRad)), float(Ry * std::sin(Angle * kPieRad))};
}

}  // namespace

// Paints in three passes, radial walls, curved walls and tops, so that nearer surfaces cover those
// behind them. Each pass starts again from the same base and recomputes the slices, so the three
// must walk the rows in the same order.
void THtChartTypePie::Draw(THtChartProcessor& P, THtXMLNode* Series, THtXMLNode* /*Rows*/, const WString& XField,
                           const WString& YField, const WString& /*StackField*/, THtSVGWriter& Writer,
                           TChartRect& ChartRect) {
  int64_t p3d = 30;
  if (!datapacket::TryInt(Attr(Series, u"percent3d"), p3d)) p3d = 30;
  // The lower bound keeps k3 at 0.01 or more, so the division by k3 below cannot hit zero.
  const int32_t pc = int32_t(std::clamp<int64_t>(p3d, -99, 1000));
  const int32_t donut = RoundI(ChartNumber(Attr(Series, u"donut")));
  const int32_t startAngle = RoundI(ChartNumber(Attr(Series, u"startangle")));
  const int32_t dir = AttrIs(Series, u"direction", u"ccw") ? -1 : 1;
  const bool labels = !AttrIs(Series, u"marks", u"false");
  const float L = ChartRect.Left, T = ChartRect.Top, R = ChartRect.Right, B = ChartRect.Bottom;
  const float W = R - L, H = B - T;
  const float k3 = 1 + float(pc) / 100;
  // The vertical radius is limited by both height and width, with a floor of 20. For a 600 by 400
  // area and percent3d 20, k3 is 1.2, the limits are 100 and 117, so ry is 100, rx 120 and the
  // wall depth d 12. The centre moves up by d to make room for the walls.
  const int32_t ry = std::min(std::max(RoundI(H * 0.25f), 20), std::max(RoundI((W - 180) / k3 / 3), 20));
  const int32_t rx = RoundI(k3 * float(ry));
  const int32_t d = RoundI(double(int64_t(pc) * rx) / 200);
  const float cx = float(RoundI((L + R) * 0.5f)), cy = float(RoundI((T + B) * 0.5f) - d);
  const int32_t iry = RoundI(double(rx) * donut / 100), irx = RoundI(k3 * float(iry));
  const float Rx = float(rx), Ry = float(ry), iRx = float(irx), iRy = float(iry), D = float(d);

  const int32_t n = P.RowCount();
  std::vector<double> values(static_cast<size_t>(n));
  double total = 0;
  for (int32_t i = 0; i < n; ++i) total += values[size_t(i)] = P.GetValue(i, YField);
  // Shares cannot be computed from a zero total, so nothing is written, not even the legend.
  if (total == 0) return;
  int32_t significant = 0;
  for (double v : values)
    if (v / total > 0.005) ++significant;
  // Slices of at most 0.5 percent are not drawn. If fewer than two remain, the pie is drawn as a
  // full ellipse, which needs its own paths because an SVG arc with equal end points draws
  // nothing.
  const bool single = significant < 2;
  // The start angle is expressed in units of the values: with total 200, 90 degrees is 50.
  // Counter-clockwise drawing starts one full turn higher, at 250, because the values are then
  // subtracted.
  const double base = double(startAngle) / 360 * total + (dir == -1 ? total : 0);

  struct TSlice {
    float Start, End, Mid;
    bool Large;
    TPiePoint O1, O2, I1, I2, M, L;
  };
  // Advances cum by the value, so it has to run once per row in a pass, including rows that are
  // then skipped; otherwise the following slices would shift.
  auto geometry = [&](double& cum, double value) {
    TSlice s{};
    s.Start = NearlyZero(total) ? 0 : float(cum / total * 360);
    cum += dir * value;
    s.End = NearlyZero(total) ? 0 : float(cum / total * 360);
    // Counting downwards yields the larger angle first. The exchange restores clockwise order, on
    // which the arc directions and the wall tests rely.
    if (dir == -1) std::swap(s.Start, s.End);
    if (!single && s.End < 0.01f) s.End = 360;
    s.Large = s.End - s.Start > 180;
    s.Mid = s.End > s.Start ? (s.Start + s.End) / 2 : (s.Start + s.End + 360) / 2;
    if (s.Mid > 360) s.Mid -= 360;
    s.O1 = PiePoint(s.Start, Rx, Ry);
    s.O2 = PiePoint(s.End, Rx, Ry);
    // Without a hole I1 and I2 keep their zero value, which is the centre, so the same path code
    // draws wedges and ring segments.
    if (donut >= 1) {
      s.I1 = PiePoint(s.Start, iRx, iRy);
      s.I2 = PiePoint(s.End, iRx, iRy);
    }
    s.M = PiePoint(s.Mid, Rx, Ry);
    // Labels keep the plain radius at the sides and move out to 1.3 times the radius at top and
    // bottom.
    const float k = float(1 + 0.3 * std::fabs(std::sin(s.Mid * kPieRad)));
    s.L = {float(k * Rx * std::cos(s.Mid * kPieRad)), float(k * Ry * std::sin(s.Mid * kPieRad))};
    return s;
  };
  std::vector<WString> list;
  auto flush = [&]() {
    for (const WString& t : list) Writer.Add(t).Add("\r\n");
    list.clear();
  };

  // Pass 1: radial side walls.
  double cum = base;
  for (int32_t i = 0; i < n; ++i) {
    const TSlice s = geometry(cum, values[size_t(i)]);
    if (!(values[size_t(i)] / total > 0.005)) continue;
    const uint32_t c = P.Color(i);
    THtSVGWriter g(1024);
    g.Add("<g class=\"sector-side\">");
    g.BeginPath(DarkenColor(c, 20), LightenColor(c, 10), 0);
    if (!single) {
      // Only walls facing the viewer are drawn: the start edge when it lies in the left half, the
      // end edge when it lies in the right half. The others would be hidden behind their own
      // slice.
      if (s.O1.X < 0)
        g.PathMoveTo(cx + s.O1.X, cy + s.O1.Y).PathLineTo(cx + s.I1.X, cy + s.I1.Y).PathVLineRel(D)
            .PathLineRel(s.O1.X - s.I1.X, s.O1.Y - s.I1.Y).PathClose();
      if (s.O2.X > 0)
        g.PathMoveTo(cx + s.I2.X, cy + s.I2.Y).PathLineTo(cx + s.O2.X, cy + s.O2.Y).PathVLineRel(D)
            .PathLineTo(cx + s.I2.X, cy + D + s.I2.Y).PathClose();
    }
    g.EndPath().Add("</g>");
    list.push_back(g.AsText());
  }
  flush();
  // Pass 2: curved walls, back to front.
  cum = base;
  for (int32_t i = 0; i < n; ++i) {
    const TSlice s = geometry(cum, values[size_t(i)]);
    if (!(values[size_t(i)] / total > 0.005)) continue;
    const uint32_t c = P.Color(i);
    THtSVGWriter g(1024);
    g.Add("<g>");
    g.BeginPath(DarkenColor(c, 20), LightenColor(c, 40), 0);
    if (donut > 0) {
      if (single) {
        g.PathMoveTo(cx + iRx, cy).PathArc(s.Large, true, iRx, iRy, 0, cx - iRx, cy).PathVLineRel(D);
        g.PathArc(s.Large, false, iRx, iRy, 0, cx + iRx, cy + D).PathMoveTo(cx + iRx, cy);
        g.PathArc(s.Large, false, iRx, iRy, 0, cx - iRx, cy).PathVLineRel(D);
        g.PathArc(s.Large, true, iRx, iRy, 0, cx + iRx, cy + D).PathClose();
      } else {
        g.PathMoveTo(cx + s.I1.X, cy + s.I1.Y).PathArc(s.Large, true, iRx, iRy, 0, cx + s.I2.X, cy + s.I2.Y);
        g.PathVLineRel(D).PathArc(s.Large, false, iRx, iRy, 0, cx + s.I1.X, cy + s.I1.Y + D).PathClose();
      }
    }
    if (single) {
      // From the right end clockwise to the left end this arc passes the bottom, so it covers the
      // front half. The top painted later hides the rear.
      g.PathMoveTo(cx + Rx, cy).PathArc(s.Large, true, Rx, Ry, 0, cx - Rx, cy).PathVLineRel(D);
      g.PathArc(s.Large, false, Rx, Ry, 0, cx + Rx, cy + D).PathClose();
    } else {
      g.PathMoveTo(cx + s.O1.X, cy + s.O1.Y).PathArc(s.Large, true, Rx, Ry, 0, cx + s.O2.X, cy + s.O2.Y);
      g.PathVLineRel(D).PathArc(s.Large, false, Rx, Ry, 0, cx + s.O1.X, cy + s.O1.Y + D).PathClose();
    }
    g.EndPath().Add("</g>");
    // Inserting at the front reverses the order, so the first row is painted last and lies over
    // the walls of later rows.
    list.insert(list.begin(), g.AsText());
  }
  flush();
  // Pass 3: tops and labels.
  cum = base;
  TPiePoint rawPrev{-1000, -1000}, prev{-1000, -1000};
  for (int32_t i = 0; i < n; ++i) {
    TSlice s = geometry(cum, values[size_t(i)]);
    const double value = values[size_t(i)];
    if (!(value / total > 0.005)) continue;
    const uint32_t c = P.Color(i);
    THtSVGWriter g(1024);
    g.Add("<g class=\"sector-top\">");
    g.BeginPath(c, LightenColor(c, 10), 0);
    if (single) {
      // The arc ends one unit above its start, since coinciding ends would make it vanish. The
      // hole below runs in the opposite direction, which cuts it out under the default SVG fill
      // rule.
      g.PathMoveTo(cx + Rx, cy).PathArc(s.Large, true, Rx, Ry, 0, cx + Rx, cy - 1);
      if (donut > 1) g.PathMoveTo(cx + iRx, cy - 1).PathArc(s.Large, false, iRx, iRy, 0, cx + iRx, cy);
    } else {
      g.PathMoveTo(cx + s.I1.X, cy + s.I1.Y).PathLineTo(cx + s.O1.X, cy + s.O1.Y);
      g.PathArc(s.Large, true, Rx, Ry, 0, cx + s.O2.X, cy + s.O2.Y).PathLineTo(cx + s.I2.X, cy + s.I2.Y);
      if (donut > 1) g.PathArc(s.Large, false, iRx, iRy, 0, cx + s.I1.X, cy + s.I1.Y);
    }
    g.PathClose().EndPath();
    if (labels) {
      const bool whole = NearlyEqual(value, total);
      TPiePoint m = s.M, l = s.L;
      if (whole) {
        m = {cx, cy - Ry - 5};
        l = {cx, cy - Ry - 0.5f * D - 5};
      } else {
        // Labels in the front half move down with the visible wall, by up to half its depth at the
        // rim: with D 20 the anchor at the very bottom moves by 10.
        if (m.Y > 0) {
          m.Y += m.Y / Ry * D * 0.5f;
          l.Y += l.Y / Ry * D * 0.5f;
        }
        m = {m.X + cx, m.Y + cy};
        l = {l.X + cx, l.Y + cy};
      }
      float dx = m.X > cx ? 20.0f : -20.0f;
      const TPiePoint raw = l;
      // Keeps neighbouring labels apart. The unshifted positions tell whether the labels run down
      // or up, and a label that comes too close is set 13 units further in that direction: after
      // one at 100, a label wanted at 105 goes to 113. The starting values of -1000 leave the
      // first drawn label in place.
      if (i > 0) {
        if (rawPrev.Y <= l.Y)
          l.Y = std::max(l.Y, prev.Y);
        else
          l.Y = std::min(l.Y, prev.Y);
        if (std::fabs(prev.Y - l.Y) < 13 && std::fabs(prev.X - l.X) < Ry) {
          const float diff = raw.Y - rawPrev.Y;
          l.Y = prev.Y + 13 * float((diff > 0) - (diff < 0));
        }
      }
      rawPrev = raw;
      prev = l;
      if (value != total) {
        g.BeginPath(0, LightenColor(c, 10), 0, {}, false, "fill=\"none\"");
        g.PathMoveTo(m.X, m.Y).PathLineTo(l.X, l.Y).PathLineTo(l.X + dx, l.Y).EndPath();
      }
      const double pct = NearlyZero(total) ? 0 : value * 100 / total;
      WString text = WString(TrimControls(WStringView(THtChartProcessor::FormatNumber(u"0.##", pct)))) + u"%";
      const WString category = P.GetText(i, XField);
      if (!category.empty()) text = WString(WStringView(category).substr(0, 50)) + u" - " + text;
      if (whole) {
        l.X = cx;
        dx = 0;
      }
      // Text on the left ends at the connector and text on the right starts there, so both grow
      // away from the pie.
      const WStringView anchor = whole ? WStringView(u"middle") : l.X < cx ? WStringView(u"end") : WStringView();
      g.Text(anchor, text, l.X + dx, l.Y + 5);
    }
    g.Add("</g>");
    list.push_back(g.AsText());
  }
  flush();
  if (!AttrIs(Series, u"legend", u"false")) Writer.Add(P.WriteLegend(Series, nullptr));
}

}  // namespace ht
