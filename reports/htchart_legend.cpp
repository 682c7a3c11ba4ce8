// Charts: the palettes, legend measuring and placement, the legend's SVG
// with the clickable side buttons of interactive charts, and small helpers.
#include <algorithm>
#include <cmath>

#include "base/htutils_colors.h"
#include "base/htutils_format.h"
#include "canvas/htcanvas_contract.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"

namespace ht {

using namespace chart;

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

uint32_t ColorOfText(WStringView S) { return StrToHTMLColor(WideToUtf8(TrimControls(S))); }

// Callers add the step first and then call this. A hue past 360 goes back by 310 rather than 360,
// so the next lap starts 50 degrees further on, with a changed saturation: 380 becomes 70. With a
// zero or negative step nothing is wrapped.
void StepHue(THSVColor& HSV, int32_t HueStep, int32_t SatStep) {
  if (HSV.Hue > 360 && HueStep > 0) {
    HSV.Hue -= 310;
    HSV.Saturation += SatStep;
  }
}

// The alpha of the HSV conversion is dropped and replaced, so derived colours share the
// transparency of their palette's base. Alpha must be a plain byte value, not one already shifted.
uint32_t WithAlpha(const THSVColor& HSV, uint32_t Alpha) {
  return (HSVToHTMLColor(HSV) & 0x00FFFFFFu) | (Alpha << 24);
}

// The colour children of a colors element.
std::vector<WString> ColorTexts(THtXMLNode* Node) {
  std::vector<WString> r;
  // Text and comment nodes between the elements are skipped, so positions in the result count
  // colour elements, not child nodes.
  for (int32_t i = 0; i < Node->GetCount(); ++i)
    if (THtXMLNode* c = Node->GetNode(i); c && c->NodeType == THtmlTokenKind::tkName) r.push_back(c->GetNodeText());
  return r;
}

// Cuts at 50 UTF-16 units; shorter text comes back whole. Measuring and writing both cut this way,
// so the measured width fits what is drawn.
WString First50(WStringView S) { return WString(S.substr(0, 50)); }

// The series elements of the series list.
std::vector<THtXMLNode*> SeriesNodes(THtXMLNode* SeriesList) {
  std::vector<THtXMLNode*> r;
  // A missing list gives an empty vector, which WriteLegend checks before it indexes.
  if (!SeriesList) return r;
  for (int32_t i = 0; i < SeriesList->GetCount(); ++i) {
    THtXMLNode* c = SeriesList->GetNode(i);
    if (c && c->NodeType == THtmlTokenKind::tkName && AsciiEqualsIgnoreCase(WStringView(c->Tag), WStringView(u"s"))) r.push_back(c);
  }
  return r;
}

std::string Num4(float V) { return FloatToStrDot(4, V) + " "; }

}  // namespace

// Angles are in degrees and the points are relative to the ellipse's centre, so the caller adds
// the centre. The angle is the parameter of the ellipse, not the direction seen from the centre:
// 45 with radii 10 and 5 gives about (7.07, 3.54).
void EllipsePoints(float StartAngle, float EndAngle, float Rx, float Ry, float& X1, float& Y1, float& X2, float& Y2) {
  X1 = float(Rx * std::cos(StartAngle * kDegToRad));
  Y1 = float(Ry * std::sin(StartAngle * kDegToRad));
  X2 = float(Rx * std::cos(EndAngle * kDegToRad));
  Y2 = float(Ry * std::sin(EndAngle * kDegToRad));
}

// Builds both palettes from scratch. Listed colours come first, the rest are derived by turning
// the hue, and hue_step in the definition overrides the argument. Colors2 starts as a copy of
// Colors and departs from it when the definition has a colors2 element.
void THtChartProcessor::MakePalette(int32_t HueStep) {
  Colors.assign(50, 0);
  Colors2.assign(50, 0);
  uint32_t base = 0xFFE07070;
  int32_t satStep = 15;
  THtXMLNode* colors = Definition->FindNode(u"colors");
  std::vector<WString> texts;
  if (colors) {
    const WString start = Attr(colors, u"start");
    if (!start.empty()) base = ColorOfText(start);
    const WString hue = Attr(colors, u"hue_step");
    if (!hue.empty()) HueStep = int32_t(datapacket::StrToIntChecked(hue));
    const WString sat = Attr(colors, u"saturation_step");
    if (!sat.empty()) satStep = int32_t(datapacket::StrToIntChecked(sat));
    texts = ColorTexts(colors);
  }
  Colors[0] = Colors2[0] = base;
  // Derived colours take the alpha of the base colour, even when they are derived from a listed
  // one; listed colours are stored as parsed.
  const uint32_t alpha = base >> 24;
  THSVColor hsv = HTMLColorToHSV(base);
  const int32_t n = int32_t(std::min<size_t>(texts.size(), 1u << 16));
  int32_t start = 1;
  if (n >= 1) {
    if (size_t(n) > Colors.size()) {
      Colors.resize(size_t(n), 0);
      Colors2.resize(size_t(n), 0);
    }
    // Listed colours start at index 0, so the first of them replaces the base colour put there
    // above.
    for (int32_t j = 0; j < n; ++j) Colors[size_t(j)] = Colors2[size_t(j)] = ColorOfText(texts[size_t(j)]);
    start = n;
  }
  // The loop stops one short of the end. The last slot is a spare that PaletteEntry does not reach
  // when there is more than one entry.
  for (int32_t i = start; i < int32_t(Colors.size()) - 1; ++i) {
    if (n >= 1) {
      // The list is repeated with its hues turned once more per round. With 3 listed colours and a
      // step of 30, entry 7 is colour 1 turned by 2 * 30 = 60 degrees.
      hsv = HTMLColorToHSV(Colors[size_t(i % n)]);
      hsv.Hue += double(i / n) * HueStep;
    } else {
      // Here the hue builds up from entry to entry. From hue 0 with step 30, entry 12 has 360, and
      // entry 13 wraps from 390 to 80 with the saturation step added.
      hsv.Hue += HueStep;
    }
    StepHue(hsv, HueStep, satStep);
    Colors[size_t(i)] = Colors2[size_t(i)] = WithAlpha(hsv, alpha);
  }
  THtXMLNode* colors2 = Definition->FindNode(u"colors2");
  if (!colors2) return;
  const WString start2 = Attr(colors2, u"start");
  const uint32_t base2 = start2.empty() ? 0xFFE07070 : ColorOfText(start2);
  const WString hue2 = Attr(colors2, u"hue_step");
  // Without its own hue_step the second palette keeps the step in force for the first one, while
  // the saturation step falls back to 15.
  if (!hue2.empty()) HueStep = int32_t(datapacket::StrToIntChecked(hue2));
  const WString sat2 = Attr(colors2, u"saturation_step");
  satStep = sat2.empty() ? 15 : int32_t(datapacket::StrToIntChecked(sat2));
  Colors2[0] = base2;
  const uint32_t alpha2 = base2 >> 24;
  hsv = HTMLColorToHSV(base2);
  for (size_t i = 1; i < Colors2.size(); ++i) {
    hsv.Hue += HueStep;
    StepHue(hsv, HueStep, satStep);
    Colors2[i] = WithAlpha(hsv, alpha2);
  }
  // The listed colours are laid over the finished ramp. Unlike in the first palette, entries after
  // them are not derived from them.
  const std::vector<WString> texts2 = ColorTexts(colors2);
  const size_t m = std::min<size_t>(texts2.size(), 1u << 16);
  if (m > Colors2.size()) Colors2.resize(m, 0);
  for (size_t j = 0; j < m; ++j) Colors2[j] = ColorOfText(texts2[j]);
}

namespace {

// The index repeats with a period of one less than the size, and negative indexes count back from
// the end of that period: with 50 entries, 49 gives entry 0 and -1 gives entry 48. An empty
// palette gives 0, a single entry answers for every index.
uint32_t PaletteEntry(const std::vector<uint32_t>& P, int32_t Index) {
  if (P.empty()) return 0;
  if (P.size() == 1) return P[0];
  const int64_t m = int64_t(P.size()) - 1;
  int64_t i = int64_t(Index) % m;
  if (i < 0) i += m;
  return P[size_t(i)];
}

}  // namespace

uint32_t THtChartProcessor::Color(int32_t Index) const { return PaletteEntry(Colors, Index); }
uint32_t THtChartProcessor::Color2(int32_t Index) const { return PaletteEntry(Colors2, Index); }

// The name is shortened for display, but the sum is looked up under the full name. Without a node,
// or without showlegendsum, the result is the name alone.
WString THtChartProcessor::LegendItemText(THtXMLNode* SumsNode, const WString& Name) const {
  WString text = First50(Name);
  if (!SumsNode || !AttrIs(SumsNode, u"showlegendsum", u"true")) return text;
  const WString stackSum = StackField.empty() ? WString() : Attr(SumsNode, u"sumx-" + Name);
  if (!StackField.empty() && !stackSum.empty()) return text + u" / " + First50(stackSum);
  // Also reached when a stack has no sum of its own; the item then shows the sumx of the whole
  // node.
  const WString sum = Attr(SumsNode, u"sumx");
  if (!sum.empty()) text = First50(text) + u" / " + sum;
  return text;
}

// Returns the width of one legend column and, as a side effect, sets LegendValueWidth, which
// WriteLegend needs to place the values. Without Names there is one item per data row with a value
// beside it; with Names the items are the names and there is no value column.
int32_t THtChartProcessor::MeasureLegend(THtXMLNode* Series, const std::vector<WString>* Names) {
  if (AttrIs(Series, u"legend", u"false")) return 50;
  const THtCanvasClass* canvasClass = HtDefaultCanvasClass();
  if (!canvasClass) HtRaise<EHtException>("Default canvas class is not set");
  const WString size = Attr(Element, u"fontsize");
  const int32_t fontSize = size.empty() ? 13 : int32_t(datapacket::StrToIntChecked(size));
  std::unique_ptr<THtFontCollection> fonts = canvasClass->CreateFontCollection();
  // Liberation Sans: the metric-compatible stand-in for Arial, so widths are
  // the same on every machine.
  THtFont& regular = fonts->GetFont(u"Liberation Sans", 0, float(std::clamp(fontSize, 1, 1000)));
  const THtTextStyle& style = HtDefaultTextStyle();
  auto width = [&](WStringView text, THtFont& font) {
    return RoundI(canvasClass->TextWidth(text, font, style, 1));
  };
  LegendValueWidth = 0;
  int32_t w = 50;
  if (!Names) {
    for (int32_t i = 0; i < RowCount(); ++i) w = std::max(w, width(First50(GetText(i, XField)), regular));
    THtFont& bold = fonts->GetFont(u"Liberation Sans", THtFont::fsBold, float(std::clamp(fontSize, 1, 1000)));
    // The added fraction makes the sample use the format's decimals, so a whole maximum such as
    // 1200 is measured as 1200.1111. Bold is used because WriteLegend writes the values bold.
    LegendValueWidth = width(FormatNumber(GetLegendValueFormat(), MaxY + 0.1111), bold) + 30;
    w += LegendValueWidth;
  } else {
    for (const WString& name : *Names) w = std::max(w, width(LegendItemText(Series, name), regular));
  }
  // Room for the circle and the gaps around the text.
  return w + 25;
}

// Chooses the side, works out the grid and then takes the legend's space off ChartRect. It must
// run before the plot is laid out, and a second call on the same ChartRect takes the space off
// again.
void THtChartLegend::Place(THtXMLNode* Definition, TChartRect& ChartRect, int32_t ACount, int32_t AItemWidth,
                           int32_t AItemHeight, bool RightToLeft) {
  using enum TLegendPosition;
  Position = RightToLeft ? lpLeft : lpRight;
  Count = ACount;
  ItemWidth = AItemWidth;
  ItemHeight = AItemHeight;
  THtXMLNode* legend = Definition ? Definition->FindNode(u"legend") : nullptr;
  const WString position = legend ? Attr(legend, u"position") : WString();
  if (!position.empty()) {
    // A position that matches no known name stays lpUnknown; the switch below then returns and
    // leaves ChartRect whole.
    Position = lpUnknown;
#define HT_X(v, s) \
  if (AsciiEqualsIgnoreCase(WStringView(position), WStringView(u"" s))) Position = v;
    HT_LEGEND_POSITIONS(HT_X)
#undef HT_X
  }
  if (RightToLeft) {
    if (Position == lpLeft)
      Position = lpRight;
    else if (Position == lpRight)
      Position = lpLeft;
  }
  const float w = ChartRect.Width(), h = ChartRect.Height();
  // Both are divisors below, so zero sizes are raised to 1.
  const int32_t iw = std::max(ItemWidth, 1), ih = std::max(ItemHeight, 1);
  if (Position == lpTop || Position == lpBottom) {
    // Above or below the chart the width sets the grid: 600 pixels with items of 140 give 4
    // columns, and 10 items then need 3 rows.
    Columns = std::max(1, RoundI(w) / iw);
    Rows = (Count + Columns - 1) / Columns;
  } else {
    // At the sides the height sets it: 30 items of 20 pixels in a height of 400 give 2 columns and
    // 20 rows.
    Columns = h > 0 ? std::max<int32_t>(1, int32_t(Trunc(double(Count) * ih / h)) + 1) : 1;
    Rows = h > 0 ? std::min<int32_t>(Count, int32_t(Trunc(h / ih))) : 0;
  }
  switch (Position) {
    case lpLeft: Rect.Left = 5; break;
    case lpRight: Rect.Left = float(RoundI(w) - Columns * ItemWidth - 5); break;
    case lpTop: Rect.Top = 10; break;
    case lpBottom: Rect.Top = h - 10 - float(Rows * ItemHeight); break;
    default: return;
  }
  if (Position == lpLeft || Position == lpRight) {
    Rect.Right = Rect.Left + float(Columns * ItemWidth);
    Rect.Top = 10;
    Rect.Bottom = Rect.Top + float(Rows * ItemHeight);
  } else {
    Rect.Bottom = Rect.Top + float(Rows * ItemHeight);
    // A single row that is not full is centred by the items it has: 2 items of 140 in a width of
    // 600 start at 160.
    const int32_t k = std::min(Count, Columns);
    Rect.Left = (w - float(k * ItemWidth)) * 0.5f;
    Rect.Right = Rect.Left + float(k * ItemWidth);
  }
  switch (Position) {
    case lpLeft: ChartRect.Left += Rect.Width() + 5; break;
    case lpRight: ChartRect.Right -= Rect.Width(); break;
    case lpTop: ChartRect.Top += Rect.Height() + 10; break;
    default: ChartRect.Bottom -= Rect.Height() + 10; break;
  }
}

// Reads the grid from Legend and the value width from LegendValueWidth, so MeasureLegend and Place
// have to run first. A hidden legend leaves Text empty.
void THtChartProcessor::WriteLegend(THtXMLNode* Series, const std::vector<WString>* Names, WString& Text) {
  Text.clear();
  if (AttrIs(Series, u"legend", u"false")) return;
  THtSVGWriter w(4096);
  w.Add("<g class=\"chart-legend\">");
  const int32_t columns = std::max(Legend.Columns, 1);
  struct Origin {
    float cx, cy, textX, valueX;
  };
  // Items fill the grid row by row, 20 pixels apart. With 2 columns, item 5 stands in row 2,
  // column 1. Right to left, columns count from the right edge and the text ends at the circle
  // instead of starting there.
  auto origin = [&](int32_t i) {
    const float row = float((i / columns) * 20);
    const int32_t col = i % columns;
    Origin o;
    o.cy = Legend.Rect.Top + 16 + row;
    if (RightToLeft) {
      o.cx = Legend.Rect.Right - 10 - float(col * Legend.ItemWidth);
      o.textX = o.cx - 10;
      o.valueX = o.cx - float(Legend.ItemWidth) + float(LegendValueWidth);
    } else {
      o.cx = Legend.Rect.Left + 8 + float(col * Legend.ItemWidth);
      o.textX = o.cx + 8;
      o.valueX = o.cx + float(Legend.ItemWidth) - float(LegendValueWidth) + 20;
    }
    return o;
  };
  const WStringView anchor = RightToLeft ? WStringView(u"end") : WStringView();
  if (!Names) {
    for (int32_t i = 0; i < RowCount(); ++i) {
      const float v = float(GetValue(i, YField));
      const WString x = GetText(i, XField);
      const Origin o = origin(i);
      w.Add("<g class=\"chart-legend-item\" value=\"").Add(HTMLEncodeAttr(x)).Add("\">");
      w.Circle(Color(i), 0, o.cx, o.cy, 5, 0);
      w.Text(anchor, First50(x), o.textX, o.cy + 5);
      w.Text(anchor, WString(TrimControls(WStringView(FormatNumber(GetLegendValueFormat(), v)))), o.valueX,
             o.cy + 5, "font-weight: bold");
      w.Add("</g>");
    }
  } else {
    const std::vector<THtXMLNode*> series = SeriesNodes(SeriesList);
    float maxCY = 0;
    for (int32_t i = 0; i < int32_t(Names->size()); ++i) {
      const WString& name = (*Names)[size_t(i)];
      const Origin o = origin(i);
      w.Add("<g class=\"chart-legend-item\" value=\"").Add(HTMLEncodeAttr(name)).Add("\">");
      if (Active) {
        std::string style = "cursor: pointer;";
        // A hidden stack keeps its item, struck through and faded, so that it can still be
        // clicked.
        if (!StackVisible(name))
          style += "text-decoration: line-through; opacity: 0.5;";
        else if (StackFilter)
          style += "font-weight: bold;";
        WString literal = u"'";
        for (WChar c : name) {
          literal += c;
          if (c == u'\'') literal += c;
        }
        literal += u"'";
        w.Add("<a style=\"").Add(style).Add("\" onclick=\"");
        w.Add(HTMLEncodeAttr(u"THtChartTransformer.ToggleLegend(this," + literal + u")")).Add("\">");
      }
      THtXMLNode* sums = nullptr;
      // Stacks share the first series node, which holds their sums by name. Otherwise name i
      // belongs to series i, with the first series standing in when there are more names than
      // series.
      if (!series.empty()) sums = !StackField.empty() || size_t(i) >= series.size() ? series[0] : series[size_t(i)];
      w.Circle(Color(i), 0, o.cx, o.cy, 5, 0);
      w.Text(anchor, LegendItemText(sums, name), o.textX, o.cy + 5);
      maxCY = std::max(maxCY, o.cy);
      if (Active) w.Add("</a>");
      w.Add("</g>");
    }
    if (Active) {
      float x = Legend.Rect.Left;
      // The buttons go below the lowest item drawn, whatever number of rows Place reserved.
      const float y = maxCY + 30;
      w.Add("<a onclick=\"THtChartTransformer.Toggle3d(this)\" style=\"cursor: pointer\" class=\"sidebutton\">");
      w.Add("<text x=\"" + Num4(x) + "\" y=\"" + Num4(y) + "\" style=\"font-size: 16pt; color: silver\">");
      w.Add(Has3D ? "&#x25FB;" : "&#x2752;").Add("</text></a>");
      x += 23;
      if (!StackField.empty()) {
        w.Add("<a onclick=\"THtChartTransformer.ToggleSidebySide(this)\" style=\"cursor: pointer\" "
              "class=\"sidebutton\">");
        w.Add("<text x=\"" + Num4(x) + "\" y=\"" + Num4(y) + "\" style=\"font-size: 16pt; color: silver\">");
        w.Add(SideBySide ? "&#8721;" : "&#9776;").Add("</text></a>");
      }
    }
  }
  w.Add("</g>");
  Text = w.AsText();
}

}  // namespace ht
