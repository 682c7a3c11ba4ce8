// Report charts: the "chart" element of report documents and the machinery
// that turns its definition into an inline SVG picture.
//
// A chart element carries its definition as markup (chart attributes, a
// series list, legend and colour settings) and its data (an sql child whose
// query runs through the report's adapter, or inline rowdata). When the
// report is written out the element replaces itself by the SVG, and an
// interactive chart (active="true") also by a gear menu and a hidden copy of
// its definition, from which THtChartTransformer rebuilds it in place.
//
// THtChartProcessor holds one build: definition, rows, sizes, ranges,
// palette and legend (htchart_processor.cpp, htchart_legend.cpp); Build
// writes the frame and hands each series to its chart type
// (htchart_frame.cpp); the types draw bars, pies, lines and maps
// (htchart_bar.cpp, htchart_pie.cpp, htchart_line.cpp, htchart_map.cpp) over
// the shared axes (htchart_axes.cpp); the menu and transformer live in
// htchart_menu.cpp.
//
// The definition is report text and trusted; everything taken from data
// (category texts, stack values, region ids, hints) is escaped for where it
// goes in the SVG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/htdictionary.h"
#include "base/htutils_base.h"
#include "canvas/htcanvas_svgwriter.h"
#include "markup/htmlpars_node.h"
#include "markup/htxml.h"

namespace ht {

class THtSQLAdapter;
class THtReportDocument;
class TExVariable;
class THtChartProcessor;

class TChartElement : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TChartElement)
 public:
  THtChartProcessor* Processor = nullptr;
  bool Generated = false;
  void WriteHTML(TFastString& Out) override;
  // Builds the SVG (and the menu of an interactive chart) and makes it the
  // element's own markup.
  virtual void GenerateContent();
};

// The inline rows of a chart (<rowdata>) as a report reads them: rows past
// those the chart draws go as soon as they are read, so that a report of a
// million rows does not hold their nodes only for the chart to leave them
// out. A row that goes is counted in LeftOut. Rows of a chart inside a data
// packet, which is written out as it is, all stay.
class TChartRowsElement : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TChartRowsElement)
 public:
  int32_t LeftOut = 0;
  THtNode* AddChild(const THtNodeClass* NodeClass) override;

 private:
  int32_t kept_ = 0;     // rows kept that count as rows
  int32_t checked_ = 0;  // children looked at
};

// Float rectangle: left, top, right, bottom.
struct TChartRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
};

#define HT_LEGEND_POSITIONS(X) X(lpNone, "none") X(lpLeft, "left") X(lpRight, "right") X(lpTop, "top") X(lpBottom, "bottom")
enum class TLegendPosition : uint8_t {
#define HT_X(v, s) v,
  HT_LEGEND_POSITIONS(HT_X)
#undef HT_X
      lpUnknown  // a position text that names none of the five
};

struct THtChartLegend {
  TLegendPosition Position = TLegendPosition::lpNone;
  THtXMLNode* Node = nullptr;
  TChartRect Rect;
  int32_t Columns = 0, Rows = 0, Count = 0, ItemWidth = 0, ItemHeight = 0;

  void Place(THtXMLNode* Definition, TChartRect& ChartRect, int32_t ACount, int32_t AItemWidth,
             int32_t AItemHeight, bool RightToLeft);
};

struct TXTotal {
  WString Name;
  double Minimum = 0, Maximum = 0, PositiveSum = 0, NegativeSum = 0, ErrorSquares = 0;
};
struct TStackTotal {
  WString Name;
  double Sum = 0;
};

// A category of BuildStacks: its text and the total of its values.
struct TXListValue {
  WString Key;
  double Value = 0;
};
using TXValues = std::vector<TXListValue>;

// The distinct stack values. Sorted (ignoring case, as the legend and the
// filter compare them) unless built from a "*" series or reordered.
struct TChartStackList {
  std::vector<WString> Items;
  bool Sorted = true;
  int32_t IndexOf(WStringView S) const;
  // Adds S unless present; keeps the order when Sorted.
  void Add(const WString& S);
  int32_t Count() const { return int32_t(Items.size()); }
};

class THtChartProcessor {
 public:
  THtChartProcessor();
  ~THtChartProcessor();
  THtChartProcessor(const THtChartProcessor&) = delete;
  THtChartProcessor& operator=(const THtChartProcessor&) = delete;

  std::unique_ptr<THtXMLNode> DataPacket;
  THtSQLAdapter* Adapter = nullptr;
  bool Stretch = false;
  int32_t StepWidth = 30;
  int32_t MinHeight = 100, MinWidth = 100;
  int32_t MaxXLabelWidth = 0;
  int32_t SeriesCount = 0;
  int32_t SeriesIndex = 0;
  int32_t LastId = 0;
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  bool XAxisMiddle = false;
  std::vector<TXTotal> XTotals;
  std::vector<TStackTotal> StackTotals;
  TChartRect ChartRect;
  bool InlineRows = false;
  WString ValueFormat, SeriesValueFormat, XMarkFormat, YMarkFormat, LegendValueFormat;
  THtXMLNode* CurrentRow = nullptr;
  WString XField, YField, StackField, HintField, ZField, ErrorField;
  std::vector<uint32_t> Colors, Colors2;
  THtNode* Element = nullptr;
  THtNode* Report = nullptr;
  // The run budget of the chart's expressions, taken from the report at
  // Load (that of document scripts outside a report); negative until then.
  int64_t ScriptStepLimit = -1, ScriptTimeLimitMs = -1;
  std::unique_ptr<THtXMLNode> Definition;
  THtXMLNode* Rows = nullptr;
  // Rows beyond kMaxRows are left out of the drawing; RowsLeftOut counts
  // them and the chart says so under its plot.
  static constexpr int32_t kMaxRows = 10000;
  int32_t RowsLeftOut = 0;
  THtXMLNode* SeriesList = nullptr;
  int32_t ChartWidth = 0, ChartHeight = 0;
  uint32_t GridColor = 0xFFE0E0EA;
  bool RightToLeft = false;
  THtChartLegend Legend;
  int32_t LegendValueWidth = 0;
  bool LegendVisible = false;
  std::unique_ptr<TChartStackList> StackValues;
  TChartRect PlotRect;
  bool Active = false;
  bool SideBySide = false;
  bool Has3D = false;
  std::unique_ptr<std::vector<WString>> StackFilter;  // sorted, upper-cased keys

  // ---- Definition and data (htchart_processor.cpp) ----
  void Load(THtNode* AElement, const WString& Text);
  void LoadData();
  // Keeps the first kMaxRows rows (a hostile data set would otherwise
  // write an SVG of unbounded size).
  void LimitRows();
  void GetVariable(TExVariable& Variable);
  double GetValue(int32_t RowIndex, const WString& Expr);
  void GetText(int32_t RowIndex, const WString& Expr, WString& Text);
  WString GetText(int32_t RowIndex, const WString& Expr) {
    WString t;
    GetText(RowIndex, Expr, t);
    return t;
  }
  void ReadSeriesFields(THtXMLNode* Series);
  void ReadValues(THtXMLNode* Series);
  void ReadXRange(const WString& Expr, double& AMinX, double& AMaxX);
  void BuildStacks(TXValues& XValues, THtXMLNode* Series, bool UpdateRange);
  void SortRows(const WString& OrderExpr);
  void SortStrings(std::vector<WString>& List, const WString& KeyExpression);
  void SortXValues(TXValues& List, const WString& KeyExpression);
  void SortByTotal(TXValues& XValues);
  void LimitCount(WString& AXField, WString& AYField, int32_t MaxCount, TXValues* XValues,
                  TChartStackList* AStackValues, const WString& AStackField, bool KeepRange);
  void NiceScaleY(float& AxisMax, float& AxisMin, float& Step);
  void NiceScaleX(float& AxisMax, float& AxisMin, float& Step);
  int32_t GroupCount() const;
  bool StackVisible(WStringView S) const;
  const WString& GetValueFormat() const;
  const WString& GetYMarkFormat() const;
  const WString& GetXMarkFormat() const;
  const WString& GetLegendValueFormat() const;
  int32_t RowCount() const { return Rows ? Rows->GetCount() : 0; }
  THtXMLNode* Row(int32_t I) const { return Rows->GetNode(I); }
  THtReportDocument* ReportDocument() const;
  // Value formatted with a number pattern.
  static WString FormatNumber(const WString& Format, double Value);

  // ---- Palette and legend (htchart_legend.cpp) ----
  void MakePalette(int32_t HueStep);
  uint32_t Color(int32_t Index) const;
  uint32_t Color2(int32_t Index) const;
  int32_t NextId() { return ++LastId; }
  int32_t MeasureLegend(THtXMLNode* Series, const std::vector<WString>* Names);
  void WriteLegend(THtXMLNode* Series, const std::vector<WString>* Names, WString& Text);
  WString WriteLegend(THtXMLNode* Series, const std::vector<WString>* Names) {
    WString t;
    WriteLegend(Series, Names, t);
    return t;
  }

  // ---- Frame (htchart_frame.cpp) ----
  WString Build();

  // ---- Axes (htchart_axes.cpp) ----
  void DrawAxes(bool Horizontal, int32_t Count, float XStep, float XScale, float YStep, float YScale, float Depth,
                float XMax, float XMin, float YMax, float YMin, bool NumericX, bool XReverse, bool YReverse,
                bool XLog, bool YLog, THtSVGWriter& Writer);
  void DrawXLabel(THtSVGWriter& Writer, bool Horizontal, int32_t Index, float Width, float Scale, float YOffset,
                  float X, int32_t Every, const WString& Text, const std::string& Attributes);
  void ValueMark(WStringView Anchor, WString& S, float X, float Y, float Value);

 private:
  std::unordered_map<const TExVariable*, bool> answered_;
  WString LegendItemText(THtXMLNode* SumsNode, const WString& Name) const;
  double ReadRowY(int32_t RowIndex, const WString& Expr);
};

// Two points on an ellipse around (0, 0), angles in degrees.
void EllipsePoints(float StartAngle, float EndAngle, float Rx, float Ry, float& X1, float& Y1, float& X2, float& Y2);

// ---- Chart types (htchart_frame.cpp: registry and base) ----

class THtChartType {
 public:
  THtChartType() = default;
  virtual ~THtChartType() = default;
  // The virtual constructor: a plain instance of the same class.
  virtual std::unique_ptr<THtChartType> Create() const = 0;
  // "Class" operations: called on a prototype instance.
  virtual bool HasLegend(THtChartProcessor& Processor) const;
  virtual void LayoutLegend(THtChartProcessor& Processor, THtXMLNode* Series) const;
  virtual void Draw(THtChartProcessor& Processor, THtXMLNode* Series, THtXMLNode* Rows, const WString& XField,
                    const WString& YField, const WString& StackField, THtSVGWriter& Writer, TChartRect& ChartRect);

  static void RegisterType(WStringView Name, std::unique_ptr<THtChartType> Prototype, WStringView Caption);
};

struct THtChartTypeContainer {
  WString Name;
  WString Caption;
  std::unique_ptr<THtChartType> TypeClass;
};

class THtChartTypeList
    : public THtObjectDictionary<THtChartTypeContainer, HtMemberKey<&THtChartTypeContainer::Name>> {
 public:
  THtChartTypeList()
      : THtObjectDictionary<THtChartTypeContainer, HtMemberKey<&THtChartTypeContainer::Name>>(8) {}
  void AddType(WStringView Key, std::unique_ptr<THtChartType> TypeClass, WStringView Caption);
  const THtChartType* FindType(WStringView Name) const;
  // The containers in the table's slot order (the menu's order).
  std::vector<const THtChartTypeContainer*> Enumerate() const;
};

// The process-wide registry; null until the first registration.
THtChartTypeList* ChartTypes();
void ClearChartTypes();
// Registers the ten standard types (pie, donut, bar, vbar, line, area,
// scatter, linescatter, bubble, map).
void RegisterStandardChartTypes();
// Registers the report tag "chart".
void RegisterChartTag();

class THtChartTypePie : public THtChartType {
 public:
  std::unique_ptr<THtChartType> Create() const override { return std::make_unique<THtChartTypePie>(); }
  bool HasLegend(THtChartProcessor&) const override { return true; }
  void Draw(THtChartProcessor& Processor, THtXMLNode* Series, THtXMLNode* Rows, const WString& XField,
            const WString& YField, const WString& StackField, THtSVGWriter& Writer, TChartRect& ChartRect) override;
};

class THtChartTypeBar : public THtChartType {
 public:
  std::unique_ptr<THtChartType> Create() const override { return std::make_unique<THtChartTypeBar>(); }
  void Draw(THtChartProcessor& Processor, THtXMLNode* Series, THtXMLNode* Rows, const WString& XField,
            const WString& YField, const WString& StackField, THtSVGWriter& Writer, TChartRect& ChartRect) override;
  virtual void DrawErrorBar(float P1, float P2, float Len);
  virtual void DrawBoxPlot(int32_t Row, uint32_t Colour, float X, float Left, float Right, float Baseline,
                           const WString& Id);
  virtual void DrawBar(uint32_t Colour, uint32_t Colour2, float X, float Y, float V1, float V2, const WString& Title,
                       const WString& Id, bool ShowMark);

  std::string Defs;
  WString Q1, Q2, Q3, QMin, QMax;
  std::string Style;
  float CellWidth = 0, Ratio = 1, Step = 0, Scale = 0, AxisMax = 0, AxisMin = 0, Depth = 0, Gap = 0;
  int32_t Percent3D = 15;
  bool Marks = false, Vertical = false, BoxPlot = false, SideBySide = false;
  THtSVGWriter* Writer = nullptr;
  THtChartProcessor* Processor = nullptr;

 private:
  float ValueToPixel(float V) const { return (V - AxisMin) * Scale; }
  float ScaleToPixel(float V) const { return V * Scale; }
  float BarWidth() const;
};

class THtChartTypeLine : public THtChartType {
 public:
  std::unique_ptr<THtChartType> Create() const override { return std::make_unique<THtChartTypeLine>(); }
  void Draw(THtChartProcessor& Processor, THtXMLNode* Series, THtXMLNode* Rows, const WString& XField,
            const WString& YField, const WString& StackField, THtSVGWriter& Writer, TChartRect& ChartRect) override;
  WString ZField;
};

class THtChartTypeMap : public THtChartType {
 public:
  std::unique_ptr<THtChartType> Create() const override { return std::make_unique<THtChartTypeMap>(); }
  bool HasLegend(THtChartProcessor&) const override { return true; }
  void LayoutLegend(THtChartProcessor& Processor, THtXMLNode* Series) const override;
  void Draw(THtChartProcessor& Processor, THtXMLNode* Series, THtXMLNode* Rows, const WString& XField,
            const WString& YField, const WString& StackField, THtSVGWriter& Writer, TChartRect& ChartRect) override;
};

// ---- Interactive charts (htchart_menu.cpp) ----

// The gear menu written before an interactive chart.
WString ChartMenuText();
// The definition embedded in the chart that Sender belongs to (null when
// Sender is outside an interactive chart); Svg receives the picture.
std::unique_ptr<THtXMLNode> FindChartDefinition(THtNode* Sender, THtNode*& Svg);

// The script class THtChartTransformer: each method finds the chart of the
// clicked node, changes its embedded definition and rebuilds it in place.
class THtChartTransformer : public THtObject {
 public:
  static const THtClassInfo& ClassInfo();

  static void Rebuild(THtNode* Svg, THtXMLNode* Definition);
  static void SetType(THtNode* Sender, const WString& ChartType);
  static void ToggleMarks(THtNode* Sender);
  static void Toggle3d(THtNode* Sender);
  static void ToggleSidebySide(THtNode* Sender);
  static void ToggleStack(THtNode* Sender);
  static void ToggleLegend(THtNode* Sender, const WString& AStackValue);
  static void Resize(THtNode* Sender);
  static void SetLegendPos(THtNode* Sender, const WString& APos);
};

// Registers THtChartTransformer with the global script.
void RegisterChartScriptClass();

}  // namespace ht
