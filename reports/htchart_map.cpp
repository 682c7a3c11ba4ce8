// Charts: maps coloured by value (choropleth) with a legend of ten classes.
#include <cmath>

#include "base/htutils_colors.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"

namespace ht {

using namespace chart;

namespace {

// The legend's range texts of a map series.
std::vector<WString> MapRanges(THtChartProcessor& P, THtXMLNode* Series, float& AxisMin, float& Span, float& Width,
                               bool& Log) {
  float axisMax, step;
  P.NiceScaleY(axisMax, AxisMin, step);
  Log = AttrIs(Series, u"logarithmic", u"true");
  Span = Log ? std::log10(axisMax - AxisMin) : axisMax - AxisMin;
  Width = Span / 10;
  std::vector<WString> r;
  // No usable range, such as equal ends or a logarithmic span of 1 (logarithm 0), gives no
  // classes; this also keeps the loop below from standing still.
  if (!(Width > 0) || !std::isfinite(Width)) return r;
  float a = 0;
  for (int32_t k = 0; a < Span && k < 100; ++k, a += Width) {
    const float b = a + Width;
    // On a logarithmic scale the steps are exponents: a span of 3 has a width of 0.3, and the
    // first class runs from 1 to about 2.
    const double lo = Log ? std::pow(10.0, double(a)) : a, hi = Log ? std::pow(10.0, double(b)) : b;
    r.push_back(THtChartProcessor::FormatNumber(u"#,0.##;-#,0.##", lo) + u" - " +
                THtChartProcessor::FormatNumber(u"#,0.##;-#,0.##", hi));
  }
  return r;
}

// Id as a CSS identifier: characters outside [A-Za-z0-9_-] (and a leading
// digit) are written as hexadecimal escapes, so data cannot leave the rule.
std::string CssIdent(WStringView Id) {
  std::string r;
  for (size_t i = 0; i < Id.size(); ++i) {
    const WChar c = Id[i];
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'-' ||
                       (c >= u'0' && c <= u'9' && i > 0) || c >= 0x80;
    if (plain && !(c >= 0xD800 && c <= 0xDFFF)) {
      r += WideToUtf8(WStringView(&Id[i], 1));
    } else {
      char buf[16];
      // The space ends the escape, so a following hexadecimal digit is not read as part of it:
      // "7a" becomes "\37 a".
      std::snprintf(buf, sizeof buf, "\\%x ", unsigned(c));
      r += buf;
    }
  }
  return r;
}

}  // namespace

// Measures the same range texts that Draw writes later, then lets Place take their space off
// P.ChartRect. The item height of 20 equals the row distance in WriteLegend.
void THtChartTypeMap::LayoutLegend(THtChartProcessor& P, THtXMLNode* Series) const {
  float axisMin, span, width;
  bool log;
  const std::vector<WString> ranges = MapRanges(P, Series, axisMin, span, width, log);
  P.Legend.Count = int32_t(ranges.size());
  const int32_t w = P.MeasureLegend(Series, &ranges);
  P.Legend.Place(P.Definition.get(), P.ChartRect, int32_t(ranges.size()), w, 20, P.RightToLeft);
}

void THtChartTypeMap::Draw(THtChartProcessor& P, THtXMLNode* Series, THtXMLNode* /*Rows*/, const WString& XField,
                           const WString& YField, const WString& /*StackField*/, THtSVGWriter& Writer,
                           TChartRect& /*ChartRect*/) {
  THtXMLNode* map = Series->FindNode(u"map");
  if (!map) return;
  // Legend circles and regions take their colours from this palette by class number, which is what
  // links them.
  P.MakePalette(10);
  float axisMin, span, width;
  bool log;
  const std::vector<WString> ranges = MapRanges(P, Series, axisMin, span, width, log);
  std::string rules;
  const bool byId = AsciiEqualsIgnoreCase(WStringView(XField), WStringView(u"id"));
  const WString attrName = HtWideLower(XField);
  for (int32_t i = 0; i < P.RowCount(); ++i) {
    const double v = P.GetValue(i, YField);
    int32_t c = 0;
    if (!log) {
      // Counts whole class widths above the axis minimum: with minimum 0 and width 10, the value
      // 37 is in class 3. The clamp keeps extreme values within the integer.
      c = width > 0 ? int32_t(std::clamp<int64_t>(Trunc((v - axisMin) / width), -1000000, 1000000)) : 0;
    } else {
      const double q = std::log10(v - axisMin) / span * 10;
      // A value at or below the minimum has no finite logarithm and goes to class 0.
      c = std::isfinite(q) && q > 0 ? int32_t(std::min<int64_t>(RoundEven(q), 1000000)) : 0;
    }
    const WString x = P.GetText(i, XField);
    THtNode* region = map->FindByAttribute(WStringView(), attrName, x);
    // When x is not the id itself, the region is found by the attribute named like the field, and
    // its id is used for the rule.
    const WString id = byId ? x : region ? Attr(region, u"id") : WString();
    if (!id.empty()) rules += "#" + CssIdent(id) + " {fill: #" + HTMLColortoHex(P.Color(c)) + "}\r\n";
    // Hints are appended, so several rows for one region add up in its title.
    if (!P.HintField.empty() && region)
      region->SetAttributeValue(u"title", Attr(region, u"title") + P.GetText(i, P.HintField));
  }
  Writer.Add("<g>").Add(P.WriteLegend(Series, &ranges)).Add("</g>");
  // This renames the node in the series' own tree, so that the map is written as an SVG group.
  map->SetTag(u"g");
  Writer.Add(map->GetXML()).Add("<style>").Add(rules).Add("</style>");
}

}  // namespace ht
