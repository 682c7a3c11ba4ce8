// Charts: reading the definition and the rows, values of series fields,
// ranges, stacks, sorting, folding long tails and nice axis scales.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "base/htutils_case.h"
#include "base/htutils_colors.h"
#include "base/htutils_format.h"
#include "base/htutils_text.h"
#include "reports/htchart.h"
#include "reports/htchart_impl.h"
#include "reports/htreports.h"
#include "reports/htsql.h"
#include "script/htscriptparse.h"
#include "script/htscriptparse_expr.h"

namespace ht {

using namespace chart;

// ---------------------------------------------------------------------------
// Stack lists
// ---------------------------------------------------------------------------

int32_t TChartStackList::IndexOf(WStringView S) const {
  // The binary search is valid only while Items is ordered by CompareIgnoreCase. Code that sets
  // its own order has to clear Sorted first, as BuildStacks does.
  if (Sorted) {
    auto it = std::lower_bound(Items.begin(), Items.end(), S, [](const WString& a, WStringView b) {
      return CompareIgnoreCase(a, b) < 0;
    });
    if (it != Items.end() && CompareIgnoreCase(*it, S) == 0) return int32_t(it - Items.begin());
    return -1;
  }
  for (size_t i = 0; i < Items.size(); ++i)
    if (CompareIgnoreCase(Items[i], S) == 0) return int32_t(i);
  return -1;
}

// Names that differ only in case count as one, and the first spelling is kept. In sorted mode the
// insertion point found by the search preserves the order IndexOf depends on.
void TChartStackList::Add(const WString& S) {
  if (!Sorted) {
    if (IndexOf(S) < 0) Items.push_back(S);
    return;
  }
  auto it = std::lower_bound(Items.begin(), Items.end(), WStringView(S), [](const WString& a, WStringView b) {
    return CompareIgnoreCase(a, b) < 0;
  });
  if (it != Items.end() && CompareIgnoreCase(*it, S) == 0) return;
  Items.insert(it, S);
}

// ---------------------------------------------------------------------------
// Processor
// ---------------------------------------------------------------------------

THtChartProcessor::THtChartProcessor() = default;
THtChartProcessor::~THtChartProcessor() = default;

// The class info is checked before the cast, so the result is null when the definition does not
// stand in a report document. Callers use that to choose between report data and inline data.
THtReportDocument* THtChartProcessor::ReportDocument() const {
  return Report && Report->ClassType().InheritsFrom(&THtReportDocument::ClassInfo())
             ? static_cast<THtReportDocument*>(Report)
             : nullptr;
}

WString THtChartProcessor::FormatNumber(const WString& Format, double Value) {
  return Utf8ToWide(FormatFloat(WideToUtf8(Format), Value));
}

// Prepares everything the drawing code reads. The order matters: the script limits and the adapter
// must be set before LoadData, which may run a filter script and a query, and LimitRows needs the
// rows that LoadData found. AElement may be null and supplies the surroundings, while the content
// comes from Text.
void THtChartProcessor::Load(THtNode* AElement, const WString& Text) {
  // An Element set by the caller beforehand, as Rebuild does, is kept.
  if (!Element) Element = AElement;
  Report = AElement ? AElement->GetRoot() : nullptr;
  THtNode* sql = AElement ? AElement->FindChild(u"sql") : nullptr;
  const WString adapterType = sql ? Attr(sql, u"type") : WString();
  if (THtReportDocument* report = ReportDocument()) {
    ScriptStepLimit = report->ScriptStepLimit;
    ScriptTimeLimitMs = report->ScriptTimeLimitMs;
    Adapter = report->GetAdapter(adapterType);
    if (auto* xml = dynamic_cast<THtXMLAdapter*>(Adapter)) xml->Report = report;
  } else {
    Adapter = DefaultReportAdapter();
  }
  Active = AElement && AttrIs(AElement, u"active", u"true");
  // The processor works on its own tree, so removing rows or writing sums into series leaves the
  // caller's element untouched.
  Definition = THtXMLNode::CreateXML(Text);
  SeriesList = Definition->FindNode(u"series");
  Legend.Node = Definition->FindNode(u"legend");
  const WString grid = Attr(Definition.get(), u"gridcolor");
  GridColor = grid.empty() ? 0xFFE0E0EA : StrToHTMLColor(WideToUtf8(grid));
  RightToLeft = AttrIs(Definition.get(), u"direction", u"rtl");
  ValueFormat = Attr(Definition.get(), u"valueformat");
  if (ValueFormat.empty()) ValueFormat = u"#,0.##;-#,0.##";
  YMarkFormat = Attr(Definition.get(), u"ymarkformat");
  XMarkFormat = Attr(Definition.get(), u"xmarkformat");
  if (Legend.Node) LegendValueFormat = Attr(Legend.Node, u"valueformat");
  const WString filter = Attr(Definition.get(), u"stackfilter");
  if (!filter.empty()) {
    // The list exists only when there is a filter, and null means that everything is visible. The
    // names are folded and sorted because StackVisible looks them up with a binary search.
    StackFilter = std::make_unique<std::vector<WString>>();
    for (const WString& s : SplitText(filter, u"~#~")) StackFilter->push_back(FoldCase(s));
    std::sort(StackFilter->begin(), StackFilter->end());
  }
  LoadData();
  LimitRows();
}

// Caps the work for large data by keeping the first kMaxRows rows in their present order.
// RowsLeftOut holds the number dropped, or 0 if the data fits.
void THtChartProcessor::LimitRows() {
  RowsLeftOut = 0;
  if (RowCount() <= kMaxRows) return;
  RowsLeftOut = RowCount() - kMaxRows;
  std::vector<bool> keep(size_t(RowCount()), false);
  std::fill_n(keep.begin(), size_t(kMaxRows), true);
  CompactChartRows(Rows, keep);
}

namespace {

// The expression owns its parser, and the parser's callback refers to P, so the result must not
// outlive the processor. Unknown names are answered by P.GetVariable from CurrentRow, which the
// caller has to set before each Evaluate. Setup runs before compilation so that the objects it
// adds are known to the compiler.
std::unique_ptr<TScriptExpression> CompileChartExpression(const WString& Text, THtChartProcessor& P,
                                                          const std::function<void(THtScriptParser&)>& Setup = {}) {
  auto e = std::make_unique<TScriptExpression>();
  e->OwnParser() = std::make_unique<THtScriptParser>(Text);
  e->OwnParser()->OnGetVariable = [&P](TExVariable& V) { P.GetVariable(V); };
  BudgetReportScript(*e->OwnParser(), P.ScriptStepLimit, P.ScriptTimeLimitMs);
  if (Setup) Setup(*e->OwnParser());
  e->OwnParser()->Tokenizer->NextSignificant();
  e->CompileFrom(*e->OwnParser());
  return e;
}

// Booleans and strings are not numeric here. Callers that want to accept them handle them
// separately, while dates pass as numbers.
bool IsNumericType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varExtended:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Finds the rows, with rowdata inside the definition taking precedence over sql. Rows points
// either into Definition or into DataPacket, so both must live as long as the rows are used.
// Outside a report no query is run, and the rows come from the "rows" attribute.
void THtChartProcessor::LoadData() {
  Rows = Definition->FindNode(u"rowdata");
  if (Rows) {
    // Tells ReadSeriesFields to leave the field names in the case in which they were written.
    InlineRows = true;
    std::vector<bool> keep(size_t(Rows->GetCount()), true);
    for (int32_t i = 0; i < Rows->GetCount(); ++i)
      if (StartsWith(Attr(Rows->GetNode(i), u"class"), u"total")) keep[size_t(i)] = false;
    CompactChartRows(Rows, keep);
    return;
  }
  THtXMLNode* sql = Definition->FindNode(u"sql");
  if (sql) {
    THtReportDocument* report = ReportDocument();
    if (!report) {
      auto rows = THtXMLNode::CreateXML(Attr(sql, u"rows"));
      Rows = Definition->AppendNode(std::move(rows));
      return;
    }
    if (!Adapter) HtRaise<EHtReportException>("No SQL adapter available");
    // Run as written; values go in as bound ":name" parameters only.
    const WString text = sql->GetNodeText();
    THtSQLParams params;
    if (auto* xml = dynamic_cast<THtXMLAdapter*>(Adapter)) {
      xml->CurrentNode = nullptr;
    } else {
      // A value is looked up first through the report's callback, then in the context under the
      // name as written, then in upper case. A name found nowhere is still bound, to an empty
      // value, so that the query gets an entry for each parameter it mentions.
      std::vector<std::string> names;
      ExtractParamNames(text, names);
      for (const std::string& n : names) {
        const WString name = Utf8ToWide(n);
        if (report->GetParamValue)
          params.push_back({n, report->GetParamValue(nullptr, name)});
        else if (report->Context && report->Context->HasAttribute(name))
          params.push_back({n, WString(report->Context->GetAttribute(name))});
        else if (report->Context && report->Context->HasAttribute(HtWideUpper(name)))
          params.push_back({n, WString(report->Context->GetAttribute(HtWideUpper(name)))});
        else
          params.push_back({n, THtVariant()});
      }
    }
    DataPacket = Adapter->Query(text, params);
    if (!DataPacket) return;
    Rows = DataPacket->FindNode(u"ROWDATA");
  }
  const WString filter = sql ? Attr(sql, u"filter") : WString();
  if (!Rows || filter.empty()) return;
  THtReportDocument* report = ReportDocument();
  auto e = CompileChartExpression(filter, *this, [&](THtScriptParser& Parser) {
    Parser.AddObject(u"datapacket", Definition.get(), THtXMLNode::ClassInfo());
    Parser.AddObject(u"rowdata", Rows, THtXMLNode::ClassInfo());
    if (report) {
      Parser.AddObject(u"report", report, THtReportDocument::ClassInfo());
      Parser.AddObject(u"context", report->Context.get(), THtXMLNode::ClassInfo());
    }
  });
  // Rows are only marked while the script runs and removed together afterwards, so the indices
  // stay valid during the loop.
  std::vector<bool> keep(size_t(Rows->GetCount()), true);
  for (int32_t i = Rows->GetCount(); i-- > 0;) {
    CurrentRow = Rows->GetNode(i);
    const TScriptValue v = e->Evaluate();
    // Only a boolean false removes a row. A filter that yields a number or a text, even 0, keeps
    // it.
    keep[size_t(i)] = !(v.VarType() == varBoolean && !v.ToBoolean());
  }
  CurrentRow = nullptr;
  answered_.clear();
  CompactChartRows(Rows, keep);
}

// Supplies a variable from the attributes of CurrentRow. A variable that has a value from
// elsewhere, such as an object added by Setup, is left alone. One that was answered here before is
// read again, which is how one compiled expression can serve many rows.
void THtChartProcessor::GetVariable(TExVariable& Variable) {
  if (!Variable.Value.IsEmpty() && !answered_.contains(&Variable)) return;
  // The record is keyed by the address of the variable. It has to be cleared once an expression is
  // finished, because a later expression may place another variable at the same address.
  answered_[&Variable] = true;
  if (!CurrentRow || !CurrentRow->Attributes || CurrentRow->Attributes->Count() == 0) {
    Variable.Value = TScriptValue::Wide(WString());
    return;
  }
  // The upper case spelling is tried first and the lower case one serves as fallback, so the case
  // used in the script does not matter.
  const WString upper = HtWideUpper(Variable.Name);
  if (CurrentRow->HasAttribute(upper)) {
    Variable.Value = TScriptValue::Wide(Attr(CurrentRow, upper));
    return;
  }
  const WString lower = HtWideLower(Variable.Name);
  Variable.Value = TScriptValue::Wide(Attr(CurrentRow, lower));
}

// An expression starting with "=" is run as a script, anything else names an attribute: "AMOUNT"
// reads the attribute directly, "=AMOUNT" evaluates it. The script is compiled anew on each call,
// so loops over many rows do better to compile once, as BuildStacks does. CurrentRow is left on
// this row.
double THtChartProcessor::GetValue(int32_t RowIndex, const WString& Expr) {
  if (!Expr.empty() && Expr[0] == u'=') {
    auto e = CompileChartExpression(Expr.substr(1), *this);
    CurrentRow = Row(RowIndex);
    const TScriptValue v = e->Evaluate();
    answered_.clear();
    if (v.VarType() == varString || v.VarType() == varOleStr)
      return ChartNumber(v.ToWideString());
    return IsNumericType(v.VarType()) || v.VarType() == varBoolean ? v.ToDouble() : ChartNumber(v.ToWideString());
  }
  return ChartNumber(Attr(Row(RowIndex), Expr));
}

// Works like GetValue but keeps the result as text, without applying a number format.
void THtChartProcessor::GetText(int32_t RowIndex, const WString& Expr, WString& Text) {
  if (!Expr.empty() && Expr[0] == u'=') {
    auto e = CompileChartExpression(Expr.substr(1), *this);
    CurrentRow = Row(RowIndex);
    Text = e->Evaluate().ToWideString();
    answered_.clear();
    return;
  }
  Text = Attr(Row(RowIndex), Expr);
}

// Must run before the methods that use these fields, because they are members shared by the whole
// processor and overwritten for the next series.
void THtChartProcessor::ReadSeriesFields(THtXMLNode* Series) {
  XField = Attr(Series, u"x");
  YField = Attr(Series, u"y");
  ZField = Attr(Series, u"z");
  ErrorField = Attr(Series, u"error");
  StackField = Attr(Series, u"stack");
  HintField = Attr(Series, u"hint");
  SeriesValueFormat = Attr(Series, u"valueformat");
  // For query results the listed names are put in upper case, so "amount" finds AMOUNT. Inline
  // rows and adapters with case-sensitive names are exempt, and so are scripts, whose text must
  // not change.
  if (InlineRows || (Adapter && Adapter->CaseSensitiveNames)) return;
  for (WString* f : {&XField, &YField, &StackField, &HintField, &ZField})
    if (f->empty() || (*f)[0] != u'=') *f = AsciiUpper(*f);
}

// The y value of a row as ReadValues reads it: a script result counts as a
// number when its type is numeric, otherwise its text is parsed.
double THtChartProcessor::ReadRowY(int32_t RowIndex, const WString& Expr) { return GetValue(RowIndex, Expr); }

// Widens MinY and MaxY by one series and collects its totals per stack and per category. The
// totals are members and carry over between series, so a range is right only after every series
// has been read.
void THtChartProcessor::ReadValues(THtXMLNode* Series) {
  // A series with a stack attribute is not filtered by its name, because there the filter applies
  // to stack values instead.
  const bool visible = StackVisible(Attr(Series, u"name")) || Series->HasAttribute(u"stack");
  const bool showSum = AttrIs(Series, u"showlegendsum", u"true");
  const bool hasStack = !StackField.empty();
  SideBySide = AttrIs(Series, u"sidebyside", u"true");
  const bool boxplot = AttrIs(Series, u"boxplot", u"true");
  const WString q1 = Attr(Series, u"q1"), q3 = Attr(Series, u"q3"), qmin = Attr(Series, u"qmin"),
                qmax = Attr(Series, u"qmax");
  double sum = 0;
  std::unordered_map<WString, size_t> stackIndex, xIndex;
  // The lookup tables are rebuilt from the totals of earlier series, so equal names are added to
  // the existing entry and no long list has to be searched for each row.
  for (size_t i = 0; i < StackTotals.size(); ++i) stackIndex.emplace(StackTotals[i].Name, i);
  for (size_t i = 0; i < XTotals.size(); ++i) xIndex.emplace(XTotals[i].Name, i);
  for (int32_t r = 0; r < RowCount(); ++r) {
    CurrentRow = Row(r);
    // A hidden series is still read when its sum is wanted for the legend, but it does not affect
    // the range.
    if (!visible && !showSum) continue;
    const double y = ReadRowY(r, YField);
    WString xText;
    if (!XField.empty() && XField[0] == u'=') {
      auto e = CompileChartExpression(XField.substr(1), *this);
      CurrentRow = Row(r);
      const TScriptValue v = e->Evaluate();
      answered_.clear();
      xText = IsNumericType(v.VarType()) ? FormatNumber(GetValueFormat(), v.ToDouble()) : v.ToWideString();
    } else {
      xText = Attr(Row(r), XField);
    }
    // Estimates 7 units per character. The length is capped before multiplying, so even a huge
    // text stays within 32 bits: 7 times 1048576 is 7340032.
    MaxXLabelWidth = std::max<int32_t>(MaxXLabelWidth, int32_t(7 * std::min<size_t>(xText.size(), 1u << 20)));
    if (visible) {
      const double err = ErrorField.empty() ? 0 : GetValue(r, ErrorField);
      if (boxplot) {
        MinY = std::min(MinY, GetValue(r, q1));
        MaxY = std::max(MaxY, GetValue(r, q3));
        MinY = std::min(MinY, GetValue(r, qmin));
        MaxY = std::max(MaxY, GetValue(r, qmax));
      } else if (!hasStack) {
        if (!ErrorField.empty()) {
          // The error bar reaches half the error to either side: y 10 with error 4 covers 8 to 12.
          MinY = std::min(MinY, std::min(y, y - 0.5 * err));
          MaxY = std::max(MaxY, std::max(y, y + 0.5 * err));
        } else {
          MinY = std::min(MinY, y);
          MaxY = std::max(MaxY, y);
        }
      } else {
        const WString stack = Attr(Row(r), StackField);
        auto s = stackIndex.find(stack);
        if (s == stackIndex.end()) {
          stackIndex.emplace(stack, StackTotals.size());
          StackTotals.push_back({stack, y});
        } else {
          StackTotals[s->second].Sum += y;
        }
        auto x = xIndex.find(xText);
        if (x == xIndex.end()) {
          xIndex.emplace(xText, XTotals.size());
          TXTotal t;
          t.Name = xText;
          t.Minimum = t.Maximum = y;
          t.ErrorSquares = err * err;
          // Positive and negative values are summed separately, because they are stacked in
          // opposite directions from zero and must not cancel out.
          if (y > 0)
            t.PositiveSum = y;
          else
            t.NegativeSum = y;
          XTotals.push_back(t);
        } else {
          TXTotal& t = XTotals[x->second];
          if (y > 0) {
            t.Maximum = std::max(t.Maximum, y);
            t.PositiveSum += y;
          } else {
            t.Minimum = std::min(t.Minimum, y);
            t.NegativeSum += y;
          }
          t.ErrorSquares += err * err;
        }
      }
    }
    sum += y;
  }
  CurrentRow = nullptr;
  if (visible && hasStack) {
    for (const TXTotal& t : XTotals) {
      // Errors of stacked values combine as the root of the sum of their squares: 3 and 4 give 5,
      // of which half is drawn to each side.
      const double e = 0.5 * std::sqrt(std::fabs(t.ErrorSquares));
      // Side by side the largest single value counts, stacked the sum does. For 5, 3 and -2 in one
      // category the range is -2 to 5 side by side and -2 to 8 when stacked, without errors.
      if (SideBySide) {
        MinY = std::min(MinY, t.Minimum);
        MaxY = std::max(MaxY, t.Maximum);
      } else {
        MinY = std::min(MinY, std::min(t.NegativeSum, t.PositiveSum - e));
        MaxY = std::max(MaxY, t.PositiveSum + e);
      }
    }
  }
  // The sums are stored as attributes on the series. With stacks there is one per stack value,
  // named "sumx-" plus the value; otherwise there is a single "sumx".
  if (showSum) {
    if (hasStack) {
      for (const TStackTotal& t : StackTotals)
        Series->SetAttributeValue(u"sumx-" + t.Name, FormatNumber(GetLegendValueFormat(), t.Sum));
    } else {
      Series->SetAttributeValue(u"sumx", FormatNumber(GetLegendValueFormat(), sum));
    }
  }
}

// Only widens the range passed in, so the caller has to give starting values, and several series
// can share one range.
void THtChartProcessor::ReadXRange(const WString& Expr, double& AMinX, double& AMaxX) {
  for (int32_t r = 0; r < RowCount(); ++r) {
    const double v = GetValue(r, Expr);
    AMinX = std::min(AMinX, v);
    AMaxX = std::max(AMaxX, v);
  }
}

// Collects the distinct stacks and the categories in order of first appearance. With UpdateRange
// the single values widen the range and the category values stay 0; without it the values are
// added up per category. The earlier contents of XValues and StackValues are discarded.
void THtChartProcessor::BuildStacks(TXValues& XValues, THtXMLNode* Series, bool UpdateRange) {
  StackValues = std::make_unique<TChartStackList>();
  XValues.clear();
  const bool star = StackField == u"*";
  // With "*" the stacks are not values of a field: each child element of the series names one
  // column through its y attribute. Sorting is off to keep the order of the definition.
  if (star) {
    StackValues->Sorted = false;
    for (int32_t i = 0; i < Series->GetCount(); ++i)
      if (THtXMLNode* c = Series->GetNode(i); c && c->NodeType == THtmlTokenKind::tkName) StackValues->Items.push_back(Attr(c, u"y"));
  }
  std::unordered_map<WString, size_t> categories;
  std::unique_ptr<TScriptExpression> yExpr;
  // Compiled once for all rows, and GetVariable fetches fresh values as CurrentRow moves on.
  if (!YField.empty() && YField[0] == u'=') yExpr = CompileChartExpression(YField.substr(1), *this);
  for (int32_t i = 0; i < RowCount(); ++i) {
    THtXMLNode* row = Row(i);
    if (!star) StackValues->Add(Attr(row, StackField));
    const WString x = GetText(i, XField);
    auto it = categories.find(x);
    if (it == categories.end()) {
      it = categories.emplace(x, XValues.size()).first;
      XValues.push_back({x, 0});
    }
    auto take = [&](double v) {
      if (UpdateRange) {
        MinY = std::min(MinY, v);
        MaxY = std::max(MaxY, v);
      } else {
        XValues[it->second].Value += v;
      }
    };
    if (!star) {
      double v;
      if (yExpr) {
        CurrentRow = row;
        v = ChartNumber(yExpr->Evaluate().ToWideString());
      } else {
        v = ChartNumber(Attr(row, YField));
      }
      take(v);
    } else {
      for (const WString& s : StackValues->Items) take(ChartNumber(Attr(row, s)));
    }
  }
  CurrentRow = nullptr;
  answered_.clear();
  const WString stackOrder = Attr(Series, u"stackorder");
  if (!stackOrder.empty()) {
    // Sorted has to be cleared before applying a custom order, or IndexOf would run a binary
    // search over a list that is no longer alphabetical.
    StackValues->Sorted = false;
    SortStrings(StackValues->Items, stackOrder);
  }
  // Widens the range by the category sums. With UpdateRange these are 0, so the step then brings
  // zero into the range.
  for (const TXListValue& c : XValues) {
    MinY = std::min(MinY, c.Value);
    MaxY = std::max(MaxY, c.Value);
  }
  const WString xOrder = Attr(Series, u"x-order");
  if (!xOrder.empty()) SortXValues(XValues, xOrder);
}

namespace {

// The classic partitioning quicksort (middle pivot, exchange in place) over
// indices 0..n-1 with a key of each.
void QuickSortBy(std::vector<double>& Keys, const std::function<void(int32_t, int32_t)>& Exchange, int32_t L,
                 int32_t R, bool Descending) {
  // Sorts the keys and has Exchange repeat each swap on the real items, so both stay in step.
  // Equal keys may change their order. The left part is handled by recursion, the right part by
  // the loop.
  while (L < R) {
    int32_t i = L, j = R;
    // The pivot is copied by value because the swaps may move it. The strict comparisons stop at a
    // key equal to it, which keeps both indices within the range.
    const double p = Keys[size_t((L + R) >> 1)];
    do {
      if (Descending) {
        while (Keys[size_t(i)] > p) ++i;
        while (Keys[size_t(j)] < p) --j;
      } else {
        while (Keys[size_t(i)] < p) ++i;
        while (Keys[size_t(j)] > p) --j;
      }
      if (i <= j) {
        if (i != j) {
          std::swap(Keys[size_t(i)], Keys[size_t(j)]);
          Exchange(i, j);
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) QuickSortBy(Keys, Exchange, L, j, Descending);
    L = i;
  }
}

}  // namespace

// Evaluates the key expression for each string, given to the script as "value", and sorts
// ascending. Keys are taken as integers, so differences in the fraction do not separate two items.
void THtChartProcessor::SortStrings(std::vector<WString>& List, const WString& KeyExpression) {
  if (List.size() < 2) return;
  TScriptExpression e;
  e.Compile(KeyExpression);
  BudgetReportScript(*e.OwnParser(), ScriptStepLimit, ScriptTimeLimitMs);
  std::vector<double> keys;
  for (const WString& s : List) {
    e.SetVariable(u"value", TScriptValue::Wide(s));
    keys.push_back(double(e.Evaluate().ToInteger()));
  }
  QuickSortBy(keys, [&](int32_t a, int32_t b) { std::swap(List[size_t(a)], List[size_t(b)]); }, 0,
              int32_t(List.size()) - 1, false);
}

// Same procedure as SortStrings, but the script sees the category name. The sums move along
// because whole entries are swapped.
void THtChartProcessor::SortXValues(TXValues& List, const WString& KeyExpression) {
  if (List.size() < 2) return;
  TScriptExpression e;
  e.Compile(KeyExpression);
  BudgetReportScript(*e.OwnParser(), ScriptStepLimit, ScriptTimeLimitMs);
  std::vector<double> keys;
  for (const TXListValue& s : List) {
    e.SetVariable(u"value", TScriptValue::Wide(s.Key));
    keys.push_back(double(e.Evaluate().ToInteger()));
  }
  QuickSortBy(keys, [&](int32_t a, int32_t b) { std::swap(List[size_t(a)], List[size_t(b)]); }, 0,
              int32_t(List.size()) - 1, false);
}

// All keys are computed before the first exchange, since the expression reads the rows by
// position. Text results are parsed as numbers, so this is not an alphabetical sort.
void THtChartProcessor::SortRows(const WString& OrderExpr) {
  if (RowCount() < 2) return;
  auto e = CompileChartExpression(OrderExpr, *this);
  std::vector<double> keys;
  for (int32_t i = 0; i < RowCount(); ++i) {
    CurrentRow = Row(i);
    const TScriptValue v = e->Evaluate();
    keys.push_back(IsNumericType(v.VarType()) ? v.ToDouble() : ChartNumber(v.ToWideString()));
  }
  CurrentRow = nullptr;
  answered_.clear();
  THtNodeList& list = *Rows->Nodes;
  QuickSortBy(keys, [&](int32_t a, int32_t b) { list.Exchange(a, b); }, 0, RowCount() - 1, false);
  // The exchanges work on positions in the list, so the links between siblings are renewed once at
  // the end.
  list.RelinkSiblings();
}

void THtChartProcessor::SortByTotal(TXValues& XValues) {
  if (XValues.size() < 2) return;
  std::vector<double> keys;
  for (const TXListValue& v : XValues) keys.push_back(v.Value);
  QuickSortBy(keys, [&](int32_t a, int32_t b) { std::swap(XValues[size_t(a)], XValues[size_t(b)]); }, 0,
              int32_t(XValues.size()) - 1, true);
}

// Folds the tail of a long chart into one entry. Without XValues single rows are folded, with
// XValues whole categories, separately for each stack. AYField may come back changed, so the
// caller must go on with the returned name.
void THtChartProcessor::LimitCount(WString& AXField, WString& AYField, int32_t MaxCount, TXValues* XValues,
                                   TChartStackList* AStackValues, const WString& AStackField, bool KeepRange) {
  // A negative count keeps nothing but the folded row: never a position
  // before the first row.
  MaxCount = std::max(MaxCount, 0);
  if (MaxCount >= RowCount()) return;
  if (XValues && MaxCount >= int32_t(XValues->size())) return;
  if (!AYField.empty() && AYField[0] == u'=') {
    auto e = CompileChartExpression(AYField.substr(1), *this);
    for (int32_t i = 0; i < RowCount(); ++i) {
      CurrentRow = Row(i);
      const double v = ChartNumber(e->Evaluate().ToWideString());
      // The results of a script are stored in an attribute because the folded entry needs a place
      // for its sum, which no script could compute from a row.
      Row(i)->SetAttributeValue(u"_y_", Utf8ToWide(FloatToStrDot(9, v)));
    }
    CurrentRow = nullptr;
    answered_.clear();
    AYField = u"_y_";
  }
  if (!XValues) {
    std::vector<double> keys;
    for (int32_t i = 0; i < RowCount(); ++i) keys.push_back(ChartNumber(Attr(Row(i), AYField)));
    THtNodeList& list = *Rows->Nodes;
    // A stable order of equal keys keeps the output reproducible.
    std::vector<int32_t> order(static_cast<size_t>(RowCount()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] > keys[size_t(b)]; });
    std::vector<THtNode*> current, wanted;
    std::unordered_map<THtNode*, int32_t> where;
    for (int32_t i = 0; i < RowCount(); ++i) {
      current.push_back(list.GetNode(i));
      where[list.GetNode(i)] = i;
    }
    for (int32_t i : order) wanted.push_back(current[size_t(i)]);
    // Brings the wanted order about by exchanges in place. Each swap updates the position table,
    // so every row can be found again without searching.
    for (int32_t i = 0; i < int32_t(wanted.size()); ++i) {
      const int32_t at = where[wanted[size_t(i)]];
      if (at == i) continue;
      list.Exchange(i, at);
      std::swap(current[size_t(i)], current[size_t(at)]);
      where[current[size_t(i)]] = i;
      where[current[size_t(at)]] = at;
    }
    list.RelinkSiblings();
    double sum = 0;
    // Rows are now in descending order. With 10 rows and MaxCount 3, rows 0 to 2 stay, row 3
    // receives the sum of rows 3 to 9 and the label "...(7)", and the rest are deleted, from the
    // end so that the indices stay valid.
    for (int32_t i = MaxCount; i < RowCount(); ++i) sum += GetValue(i, AYField);
    const int32_t n = RowCount() - MaxCount;
    THtXMLNode* folded = Row(MaxCount);
    folded->SetAttributeValue(AYField, Utf8ToWide(FloatToStrDot(9, sum)));
    folded->SetAttributeValue(AXField, u"...(" + IntText(n) + u")");
    for (int32_t i = RowCount(); i-- > MaxCount + 1;) Rows->DeleteNode(i);
    return;
  }
  // Puts the largest categories first, so that those from position MaxCount on are the ones to
  // fold.
  SortByTotal(*XValues);
  const int32_t stacks = AStackValues ? AStackValues->Count() : 0;
  std::vector<double> sums(size_t(stacks), 0.0);
  const WString label = u"...(" + IntText(int32_t(XValues->size()) - MaxCount) + u")";
  std::unordered_map<WString, bool> folded;
  for (size_t i = size_t(MaxCount); i < XValues->size(); ++i) folded[(*XValues)[i].Key] = true;
  std::vector<bool> keep(size_t(RowCount()), true);
  for (int32_t r = RowCount(); r-- > 0;) {
    if (!folded.contains(GetText(r, AXField))) continue;
    const int32_t j = AStackValues ? AStackValues->IndexOf(Attr(Row(r), AStackField)) : -1;
    // Reached when a folded row has a stack value that is not in the list, and also when no list
    // was given. Its value could not be assigned to a stack, so drawing stops here.
    if (j < 0) HtRaise<EHtException>("Stack field value not found");
    sums[size_t(j)] += GetValue(r, AYField);
    keep[size_t(r)] = false;
  }
  CompactChartRows(Rows, keep);
  double total = 0;
  for (int32_t j = 0; j < stacks; ++j) {
    // A stack whose folded values add up to 0 gets no row.
    if (sums[size_t(j)] == 0) continue;
    THtXMLNode* row = Rows->AppendNode(THtXMLNode::CreateNode(u"R", nullptr, u""));
    row->SetAttributeValue(AXField, label);
    row->SetAttributeValue(AStackField, AStackValues->Items[size_t(j)]);
    row->SetAttributeValue(AYField, Utf8ToWide(FloatToStrDot(9, sums[size_t(j)])));
    MaxY = std::max(MaxY, sums[size_t(j)]);
    total += sums[size_t(j)];
  }
  // The folded stacks stand on top of each other, so their total can exceed the former maximum.
  // KeepRange skips this, while single folded sums still widen the range above.
  if (!KeepRange) MaxY = std::max(MaxY, total);
  // One entry remains for the folded categories: with 8 categories and MaxCount 5 there are 6, the
  // last one labelled "...(3)".
  XValues->resize(size_t(MaxCount) + 1);
  (*XValues)[size_t(MaxCount)].Key = label;
}

namespace {

// Aims at about six steps of one leading digit times a power of ten, then widens the axis to
// multiples of the step. For -3 to 47 the raw step 8.33 becomes 8 and the axis runs from -8 to 48.
void NiceScale(double& AMin, double& AMax, float& AxisMax, float& AxisMin, float& Step) {
  float lo = float(AMin), hi = float(AMax);
  // A range without extent would give a step of zero, so the maximum is raised by 1. The change is
  // passed back, so MaxY or MaxX changes too.
  if (NearlyEqual(lo, hi)) {
    hi = lo + 1;
    AMax = hi;
  }
  const float raw = std::fabs(hi - lo) / 6.0f;
  const float mag = std::pow(10.0f, std::floor(std::log10(raw)));
  Step = mag * float(Trunc(raw / mag + 0.5f));
  if (!(Step > 0) || !std::isfinite(Step)) Step = 1;
  AxisMin = std::floor(lo / Step) * Step;
  AxisMax = std::ceil(hi / Step) * Step;
}

}  // namespace

void THtChartProcessor::NiceScaleY(float& AxisMax, float& AxisMin, float& Step) {
  NiceScale(MinY, MaxY, AxisMax, AxisMin, Step);
}

void THtChartProcessor::NiceScaleX(float& AxisMax, float& AxisMin, float& Step) {
  NiceScale(MinX, MaxX, AxisMax, AxisMin, Step);
}

// When stretching with a filter, the number of names in the filter counts, not the number of
// series.
int32_t THtChartProcessor::GroupCount() const {
  return Stretch && StackFilter ? int32_t(StackFilter->size()) : SeriesCount;
}

// Relies on Load having folded and sorted the filter; S is folded here in the same way.
bool THtChartProcessor::StackVisible(WStringView S) const {
  if (!StackFilter) return true;
  return std::binary_search(StackFilter->begin(), StackFilter->end(), FoldCase(S));
}

const WString& THtChartProcessor::GetValueFormat() const {
  return SeriesValueFormat.empty() ? ValueFormat : SeriesValueFormat;
}
// Marks and legend fall back to the format of the chart, not to that of the series.
const WString& THtChartProcessor::GetYMarkFormat() const { return YMarkFormat.empty() ? ValueFormat : YMarkFormat; }
const WString& THtChartProcessor::GetXMarkFormat() const { return XMarkFormat.empty() ? ValueFormat : XMarkFormat; }
const WString& THtChartProcessor::GetLegendValueFormat() const {
  return LegendValueFormat.empty() ? ValueFormat : LegendValueFormat;
}

}  // namespace ht
