// Charts: the chart element, the SVG frame (reading pass, sizes, palette and
// legend room, drawing pass) and the chart type registry with its base class.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/htutils_colors.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"
#include "reports/htreports.h"

namespace ht {

using namespace chart;

// Replaces a chart element by its SVG picture the first time it is written as HTML, and keeps the
// registry of chart types. WriteHTML calls GenerateContent, which trims the rows, loads a
// processor from the element's markup and puts the result of Build in the element's place. Build
// goes through the series twice: first to collect extents, label widths and sizes, then to draw,
// because the first series drawn already needs the extent of all. Each series is drawn by a new
// object created from the prototype registered for its type. The row element takes part earlier,
// dropping surplus rows while they are being read.
HT_DEFINE_NODE_CLASS(TChartElement, THtmlNode)
HT_DEFINE_NODE_CLASS(TChartRowsElement, THtmlNode)

namespace {

// Whether Row counts as a row of a chart's data: an element that is no
// "total" row (those are never drawn).
bool IsChartRow(const THtNode* Row) {
  // The class is tested by its beginning, so "totals" or "total-row" is left out as well.
  return Row && Row->NodeType == THtmlTokenKind::tkName && !StartsWith(Attr(Row, u"class"), u"total");
}

// Whether Rows belongs to a chart that draws them (one inside a data
// packet is written out as it is).
bool RowsOfADrawnChart(const THtNode& Rows) {
  const THtNode* chart = Rows.GetParent();
  if (!chart || !chart->ClassType().InheritsFrom(&TChartElement::ClassInfo())) return false;
  // The search starts above the chart and goes up to the root, so a data packet at any distance
  // counts.
  for (const THtNode* p = chart->GetParent(); p; p = p->GetParent())
    if (AsciiEqualsIgnoreCase(WStringView(p->Tag), WStringView(u"DATAPACKET"))) return false;
  return true;
}

// The series elements of a series list, in document order.
std::vector<THtXMLNode*> ChartSeries(THtXMLNode* SeriesList) {
  std::vector<THtXMLNode*> r;
  if (!SeriesList) return r;
  for (int32_t i = 0; i < SeriesList->GetCount(); ++i) {
    THtXMLNode* c = SeriesList->GetNode(i);
    if (c && c->NodeType == THtmlTokenKind::tkName && AsciiEqualsIgnoreCase(WStringView(c->Tag), WStringView(u"s"))) r.push_back(c);
  }
  return r;
}

// A whole number, or Default when the text is not one.
int32_t IntOr(WStringView Text, int32_t Default) {
  int64_t v = 0;
  if (!datapacket::TryInt(Text, v)) return Default;
  // Numbers too large for 32 bits stop at the limit instead of wrapping: 5000000000 becomes
  // INT32_MAX.
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Takes the rows of Chart's inline data that the chart would not draw (those
// past its first THtChartProcessor::kMaxRows, "total" rows aside) out of
// the report before the chart reads its definition from its markup: a
// million rows would otherwise be copied as text and read into nodes once
// more only to be left out. The number of rows taken out that would have
// counted as rows.
int32_t DropRowsNotDrawn(THtNode& Chart) {
  THtNode* rows = Chart.FindChild(u"rowdata");
  if (!rows) return 0;
  const auto isRow = IsChartRow;
  const int32_t count = rows->GetCount();
  int32_t drawn = 0, cut = count;
  for (int32_t i = 0; i < count; ++i) {
    if (!isRow(rows->GetChild(i))) continue;
    // Tested before counting, so cut is the index of the first row too many. If the limit is not
    // passed, cut stays at count and nothing is removed.
    if (drawn == THtChartProcessor::kMaxRows) {
      cut = i;
      break;
    }
    ++drawn;
  }
  // From the end, so that no row moves.
  int32_t dropped = 0;
  while (rows->GetCount() > cut) {
    THtNode* row = rows->GetChild(rows->GetCount() - 1);
    // Text and "total" rows behind the cut go too, but are not counted.
    if (isRow(row)) ++dropped;
    rows->RemoveChild(row);
  }
  // Rows that AddChild removed during reading are added, so the note in the picture gives the full
  // number.
  if (rows->ClassType().InheritsFrom(&TChartRowsElement::ClassInfo()))
    dropped += static_cast<TChartRowsElement*>(rows)->LeftOut;
  return dropped;
}

// Drawing sizes beyond this are refused as hostile (a picture of 2^31 pixels
// a side would never be drawn anyway).
constexpr int64_t kMaxChartSide = 1000000;

// Only the upper side is limited to a drawable size; negative sizes pass and are raised by the
// minimum width or height in Build.
int32_t ClampSide(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, kMaxChartSide)); }

}  // namespace

// ---------------------------------------------------------------------------
// The element
// ---------------------------------------------------------------------------

void TChartElement::WriteHTML(TFastString& Out) {
  if (!Generated) {
    // Set before the content is made, so that a WriteHTML reached from inside GenerateContent
    // would not start it a second time.
    Generated = true;
    if (AsciiEqualsIgnoreCase(WStringView(Tag), WStringView(u"chart"))) GenerateContent();
  }
  THtmlNode::WriteHTML(Out);
}

void TChartElement::GenerateContent() {
  // A chart inside a data packet is data to be passed on and keeps its markup.
  for (THtNode* p = Parent; p; p = p->GetParent())
    if (AsciiEqualsIgnoreCase(WStringView(p->Tag), WStringView(u"DATAPACKET"))) return;
  THtNode* sql = FindChild(u"sql");
  // With neither a query nor inline rows there is nothing to draw, and the element is written as
  // it stands.
  if (!sql && !FindChild(u"rowdata")) return;
  auto processor = std::make_unique<THtChartProcessor>();
  Processor = processor.get();
  // Processor points to an object owned by this function. The guard clears it on every way out,
  // exceptions included, and, being declared later, does so before the object is destroyed.
  struct Reset {
    TChartElement* E;
    ~Reset() { E->Processor = nullptr; }
  } reset{this};
  processor->Element = this;
  const int32_t notDrawn = DropRowsNotDrawn(*this);
  processor->Load(this, GetOuterHTML());
  // Added and not assigned, so that a count already made by Load is kept.
  processor->RowsLeftOut += notDrawn;
  const bool interactive = AttrIs(this, u"active", u"true");
  WString definitionText;
  if (interactive) {
    if (sql && processor->Rows) {
      // The definition of an active chart has to carry its data along, so the loaded rows go into
      // an attribute of the query element and its former children are removed.
      sql->SetAttributeValue(u"rows", processor->Rows->GetXML());
      while (sql->GetCount() > 0) sql->RemoveChild(sql->GetChild(sql->GetCount() - 1));
    }
    SetTag(u"xchart");
    // Taken while the element still holds its definition; further down the picture takes its
    // place.
    definitionText = GetOuterHTML();
  }
  SetTag(WStringView());
  WString svg = processor->Build();
  if (interactive) {
    // The last closing tag is the one of the outer picture. The definition goes just before it,
    // inside a comment so that a browser does not show it.
    const size_t at = svg.rfind(u"</svg>");
    if (at != WString::npos)
      svg.insert(at, u"<xchart><!--" + CommentSafe(definitionText) + u"--></xchart>");
    svg = u"<div class=\"chart\"> " + ChartMenuText() + svg + u"</div>";
  }
  SetOuterHTML(svg);
  // The svg node can be looked up only now, after SetOuterHTML has put the picture into the tree.
  if (interactive)
    if (THtNode* picture = FindChild(u"svg")) picture->SetAttributeValue(u"onresize", u"THtChartTransformer.Resize(this)");
}

// Applies the row limit while the markup is being read, so that surplus rows do not pile up in
// memory. The newest child is still being filled and is judged at the next call; if no call
// follows, DropRowsNotDrawn catches it.
THtNode* TChartRowsElement::AddChild(const THtNodeClass* NodeClass) {
  // The children read since the last call are complete now: a row past
  // those drawn goes (it is the last one, or followed by text only).
  while (checked_ < GetCount()) {
    THtNode* child = GetChild(checked_);
    if (!IsChartRow(child)) {
      // Text and "total" rows stay and do not use up the limit.
      ++checked_;
    } else if (kept_ < THtChartProcessor::kMaxRows || !RowsOfADrawnChart(*this)) {
      ++kept_;
      ++checked_;
    } else {
      // checked_ stays where it is, since the next child moves into the freed index. The walk up
      // to the ancestors is made only for rows past the limit, as the count is tested first.
      RemoveChild(child);
      ++LeftOut;
    }
  }
  return THtmlNode::AddChild(NodeClass);
}

void RegisterChartTag() {
  RegisterReportTag(u"chart", &TChartElement::ClassInfo());
  RegisterReportTag(u"rowdata", &TChartRowsElement::ClassInfo());
}

// ---------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------

WString THtChartProcessor::Build() {
  THtXMLNode* def = Definition.get();
  const WString chartWidth = Attr(def, u"chartwidth");
  const WString width = Attr(def, u"width");
  // An automatic width depends on the number of rows and series and is worked out after the
  // reading pass.
  const bool autoWidth = width == u"auto";
  if (!chartWidth.empty())
    ChartWidth = ClampSide(datapacket::StrToIntChecked(chartWidth));
  else if (!autoWidth)
    ChartWidth = ClampSide(datapacket::StrToIntChecked(width));
  Stretch = AttrIs(def, u"stretch", u"true");
  XAxisMiddle = AttrIs(def, u"xaxis-align", u"middle");
  SeriesCount = 0;
  SeriesIndex = 0;
  // The extents start inside out, so that the first value read replaces both ends.
  MinX = MinY = DBL_MAX;
  MaxX = MaxY = -DBL_MAX;
  MaxXLabelWidth = 0;

  const std::vector<THtXMLNode*> series = ChartSeries(SeriesList);
  std::vector<WString> names;
  THtXMLNode* current = nullptr;
  for (THtXMLNode* s : series) {
    current = s;
    ++SeriesCount;
    names.push_back(Attr(s, u"name"));
    ReadSeriesFields(s);
    if (Rows) {
      for (int32_t r = 0; r < RowCount(); ++r)
        MaxXLabelWidth = std::max<int32_t>(MaxXLabelWidth, 7 * int32_t(std::min<size_t>(GetText(r, XField).size(), 50)));
      ReadValues(s);
    }
    const WString miny = Attr(s, u"miny"), maxy = Attr(s, u"maxy"), minx = Attr(s, u"minx"), maxx = Attr(s, u"maxx");
    // The limits from the markup can only widen the extent: a miny of 5 does not cut off a value
    // of 2.
    if (!miny.empty()) MinY = std::min(MinY, ChartNumber(miny));
    if (!maxy.empty()) MaxY = std::max(MaxY, ChartNumber(maxy));
    if (Rows) ReadXRange(XField, MinX, MaxX);
    if (!minx.empty()) MinX = std::min(MinX, ChartNumber(minx));
    if (!maxx.empty()) MaxX = std::max(MaxX, ChartNumber(maxx));
    const WString type = Attr(s, u"type");
    // Bars start at zero, so zero has to be in the range: 20 to 80 becomes 0 to 80. Without rows
    // the inside-out starting values are brought to 0 in the same way.
    if (type == u"bar" || type == u"vbar" || RowCount() == 0) {
      for (double* v : {&MinX, &MinY}) *v = std::min(double(float(*v)), 0.0);
      for (double* v : {&MaxX, &MaxY}) *v = std::max(double(float(*v)), 0.0);
    }
    if (AttrIs(s, u"sidebyside", u"true")) SideBySide = true;
    const WString p3d = Attr(s, u"percent3d");
    if (!p3d.empty() && p3d != u"0") Has3D = true;
  }
  // An axis in the middle needs equal room on both sides: -30 to 20 becomes -30 to 30.
  if (XAxisMiddle) {
    MaxY = std::max(MaxY, std::fabs(MinY));
    MinY = -MaxY;
  }
  StepWidth = IntOr(Attr(def, u"stepwidth"), 30);
  MinHeight = IntOr(Attr(def, u"minheight"), 100);
  MinWidth = IntOr(Attr(def, u"minwidth"), 100);
  const int64_t slots = Stretch ? GroupCount() : SeriesCount;
  // Forty rows of two series at a step of 30 give 2400 pixels. The product is made in 64 bits and
  // clamped, so large counts do not overflow.
  if (autoWidth) ChartWidth = ClampSide(int64_t(RowCount()) * slots * StepWidth);
  ChartWidth = std::max(MinWidth, ChartWidth);
  // Written back because the svg tag below copies its width from the definition.
  if (autoWidth) def->SetAttributeValue(u"width", IntText(ChartWidth));
  if (Attr(def, u"height") == u"auto" && Rows) {
    ChartHeight = ClampSide(int64_t(RowCount()) * slots * StepWidth);
  } else {
    const WString h = Attr(def, u"chartheight");
    ChartHeight = IntOr(h.empty() ? Attr(def, u"height") : h, 0);
  }
  // The upper limit comes last, as the minimum is read from the markup too and may be larger.
  ChartHeight = std::min<int32_t>(std::max(MinHeight, ChartHeight), int32_t(kMaxChartSide));
  ChartWidth = std::min<int32_t>(ChartWidth, int32_t(kMaxChartSide));

  THtSVGWriter writer(4096);
  writer.Add("<svg width=\"").Add(HTMLEncodeAttr(Attr(def, u"width"))).Add("\"");
  writer.Add(" height=\"").Add(HTMLEncodeAttr(Attr(def, u"height"))).Add("\"");
  const WString id = Attr(def, u"id");
  if (!id.empty()) writer.Add(" id=\"").Add(HTMLEncodeAttr(id)).Add("\"");
  if (SeriesCount > 0) writer.Add(" class=\"").Add(HTMLEncodeAttr(Attr(current, u"type"))).Add("\"");
  const WString viewBox = Attr(def, u"viewbox");
  writer.Add(" viewBox=\"");
  if (!viewBox.empty())
    writer.Add(HTMLEncodeAttr(viewBox));
  else
    writer.Add("0 0 " + std::to_string(ChartWidth) + " " + std::to_string(ChartHeight));
  writer.Add("\"");
  const WString style = Attr(def, u"style");
  if (!style.empty()) writer.Add(" style=\"").Add(HTMLEncodeAttr(style)).Add("\"");
  writer.Add(">");
  ChartRect = {0, 0, float(ChartWidth), float(ChartHeight)};

  // Several series always get a legend with their names; for a single one the type decides. Either
  // way it is placed before drawing, as the series lay out their plots from ChartRect.
  if (SeriesCount > 1) {
    MakePalette(30);
    LegendVisible = true;
    const int32_t w = MeasureLegend(series[0], &names);
    Legend.Place(def, ChartRect, SeriesCount, w, 20, RightToLeft);
  } else if (SeriesCount == 1) {
    MakePalette(10);
    if (const THtChartType* type = ChartTypes() ? ChartTypes()->FindType(Attr(current, u"type")) : nullptr) {
      LegendVisible = AttrIs(current, u"legend", u"true") || type->HasLegend(*this);
      if (LegendVisible) type->LayoutLegend(*this, current);
    }
  }

  int32_t drawn = 0;
  if (Rows) {
    for (THtXMLNode* s : series) {
      current = s;
      // A hidden series takes no index, so the first one really drawn has index 0 and, for bars,
      // draws the axes. One with a stack attribute goes on, as its stacks are hidden one by one.
      if (!StackVisible(Attr(s, u"name")) && !s->HasAttribute(u"stack")) continue;
      // Needed again because the reading pass left the fields of the last series behind.
      ReadSeriesFields(s);
      const WString color = Attr(s, u"color"), color2 = Attr(s, u"color2");
      // A colour of the series' own replaces the palette entry at its index; an index beyond the
      // palette is ignored.
      if (!color.empty() && SeriesIndex >= 0 && size_t(SeriesIndex) < Colors.size())
        Colors[size_t(SeriesIndex)] = StrToHTMLColor(W8(color));
      if (!color2.empty() && SeriesIndex >= 0 && size_t(SeriesIndex) < Colors2.size())
        Colors2[size_t(SeriesIndex)] = StrToHTMLColor(W8(color2));
      const THtChartType* type = ChartTypes() ? ChartTypes()->FindType(Attr(s, u"type")) : nullptr;
      if (!type) continue;
      const WString order = Attr(s, u"order");
      // Sorting comes before the limit, so that maxcount works on the sorted rows.
      if (!order.empty()) SortRows(order);
      const WString maxCount = Attr(s, u"maxcount");
      if (!maxCount.empty())
        LimitCount(XField, YField, int32_t(datapacket::StrToIntChecked(maxCount)), nullptr, nullptr, WString(), false);
      // Drawing keeps its state in members, so each series gets a fresh object and the registered
      // prototype stays as it was.
      std::unique_ptr<THtChartType> instance = type->Create();
      instance->Draw(*this, s, Rows, XField, YField, StackField, writer, ChartRect);
      ++drawn;
      // A star series draws all its fields in one go and ends the loop; series after it are not
      // drawn.
      if (StackField == u"*") break;
      ++SeriesIndex;
    }
  }
  if (drawn > 0 && LegendVisible && SeriesCount > 1) {
    writer.Add("\r\n");
    writer.Add(WriteLegend(current, &names));
  }
  if (RowsLeftOut > 0) {
    // The total is the rows kept plus those left out. The line of text stays at y 12 or lower even
    // in a very flat chart.
    const int32_t total = kMaxRows + RowsLeftOut;
    writer.Add("<text class=\"rows-left-out\" x=\"4\" y=\"" + std::to_string(std::max(ChartHeight - 4, 12)) +
               "\" style=\"font-size: 8pt; fill: gray\">Only the first " + std::to_string(kMaxRows) + " of " +
               std::to_string(total) + " rows are drawn</text>");
  }
  writer.Add("</svg>");
  return writer.AsText();
}

// ---------------------------------------------------------------------------
// Chart types: registry and base class
// ---------------------------------------------------------------------------

namespace {

std::unique_ptr<THtChartTypeList>& ChartTypeSlot() {
  // Created on first use, so types can be registered during static initialisation in any order.
  static std::unique_ptr<THtChartTypeList> list;
  return list;
}

}  // namespace

// Null until the first type is registered and again after ClearChartTypes, which is why Build
// checks it.
THtChartTypeList* ChartTypes() { return ChartTypeSlot().get(); }
void ClearChartTypes() { ChartTypeSlot().reset(); }

void THtChartTypeList::AddType(WStringView Key, std::unique_ptr<THtChartType> TypeClass, WStringView Caption) {
  auto c = std::make_unique<THtChartTypeContainer>();
  c->Name = WString(Key);
  c->Caption = Caption.empty() ? WString(Key) : WString(Caption);
  c->TypeClass = std::move(TypeClass);
  // Copied first, because c gives up the container in the call below.
  const WString key = c->Name;
  Add(key, std::move(c));
}

const THtChartType* THtChartTypeList::FindType(WStringView Name) const {
  const int32_t slot = FindIndex(Hash(Name), Name);
  if (slot < 0) return nullptr;
  // The list keeps ownership; the pointer is good only as long as the entry is.
  return Table()[slot].Value->TypeClass.get();
}

std::vector<const THtChartTypeContainer*> THtChartTypeList::Enumerate() const {
  std::vector<const THtChartTypeContainer*> r;
  auto t = Table();
  for (int32_t i = 0; i < Capacity(); ++i)
    if (t[i].Key != i && t[i].Value) r.push_back(t[i].Value);
  return r;
}

void THtChartType::RegisterType(WStringView Name, std::unique_ptr<THtChartType> Prototype, WStringView Caption) {
  if (!ChartTypeSlot()) ChartTypeSlot() = std::make_unique<THtChartTypeList>();
  // Names are stored in lower case. An empty caption falls back to that stored name in AddType.
  ChartTypeSlot()->AddType(HtWideLower(Name), std::move(Prototype), Caption);
}

bool THtChartType::HasLegend(THtChartProcessor& Processor) const { return !Processor.StackField.empty(); }

void THtChartType::LayoutLegend(THtChartProcessor& Processor, THtXMLNode* Series) const {
  THtChartProcessor& p = Processor;
  if (!p.StackField.empty()) {
    TXValues xValues;
    // Only the stack values are wanted here, for the legend; the categories are thrown away.
    p.BuildStacks(xValues, Series, false);
    const int32_t w = p.MeasureLegend(Series, &p.StackValues->Items);
    p.Legend.Place(p.Definition.get(), p.ChartRect, std::max(p.StackValues->Count(), p.SeriesCount), w, 20,
                   p.RightToLeft);
  } else if (p.Rows) {
    // Without stacks the legend has one entry for each row.
    const int32_t w = p.MeasureLegend(Series, nullptr);
    p.Legend.Place(p.Definition.get(), p.ChartRect, p.RowCount(), w, 20, p.RightToLeft);
  }
}

void THtChartType::Draw(THtChartProcessor&, THtXMLNode*, THtXMLNode*, const WString&, const WString&, const WString&,
                        THtSVGWriter&, TChartRect&) {
  // A type that does not override Draw fails here, when a series is drawn and not when it is
  // registered.
  HtRaiseAbstract();
}

void RegisterStandardChartTypes() {
  // Several names share a class but have a prototype each; the bar class, for one, reads the type
  // attribute again in Draw to tell "vbar" from "bar".
  THtChartType::RegisterType(u"pie", std::make_unique<THtChartTypePie>(), u"Pie");
  THtChartType::RegisterType(u"donut", std::make_unique<THtChartTypePie>(), u"Donut");
  THtChartType::RegisterType(u"bar", std::make_unique<THtChartTypeBar>(), u"Bar");
  THtChartType::RegisterType(u"vbar", std::make_unique<THtChartTypeBar>(), u"Vertical bar");
  THtChartType::RegisterType(u"line", std::make_unique<THtChartTypeLine>(), u"Line");
  THtChartType::RegisterType(u"area", std::make_unique<THtChartTypeLine>(), u"Area");
  THtChartType::RegisterType(u"scatter", std::make_unique<THtChartTypeLine>(), u"Scatter");
  THtChartType::RegisterType(u"linescatter", std::make_unique<THtChartTypeLine>(), u"Line scatter");
  THtChartType::RegisterType(u"bubble", std::make_unique<THtChartTypeLine>(), u"Bubble");
  THtChartType::RegisterType(u"map", std::make_unique<THtChartTypeMap>(), u"Map");
}

}  // namespace ht
