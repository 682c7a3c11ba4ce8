// Data-packet tables: running totals, the total rows inserted after groups
// and at the end, the script function "totals", and group rows.
#include <cmath>

#include "base/htutils_format.h"
#include "base/htutils_strings.h"
#include "markup/htmlpars_entities.h"
#include "reports/htdatapacket.h"
#include "reports/htdatapacket_impl.h"
#include "reports/httemplates.h"
#include "script/htscriptparse.h"
#include "script/htscriptparse_func.h"

namespace ht {

using namespace datapacket;

namespace {

// The long time format of time totals (fixed, locale-independent).
constexpr std::string_view kTotalTimeFormat = "h:nn:ss";

// Allows up to Precision decimals and drops trailing zeros: 2 gives "0.##". A negative precision
// counts as 0 and gives "0.".
std::string PrecisionPattern(int32_t Precision) { return "0." + std::string(size_t(std::max(Precision, 0)), '#'); }

// Returns the time as a fraction of a day, the unit in which times are summed and later handed to
// FormatDateTime: "1:30" is 5400 seconds, so 0.0625. Two parts are hours and minutes, a third adds
// seconds. A text without a colon, or a part that is negative or no integer, raises EConvertError.
double TotalTimeOfText(WStringView S) {
  int64_t parts[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (count < 3) {
    size_t end = S.find(u':', i);
    if (end == WStringView::npos) end = S.size();
    if (!TryInt(S.substr(i, end - i), parts[count]) || parts[count] < 0) HtRaise<EConvertError>("Invalid time");
    ++count;
    if (end == S.size()) break;
    i = end + 1;
  }
  if (count < 2) HtRaise<EConvertError>("Invalid time");
  return double(parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
}

// The same name serves as the field attribute that asks for a total and as the class of the
// inserted row: "total", "total2", "total3".
WString TotalName(int32_t Level) { return Level == 1 ? WString(u"total") : u"total" + IntText(Level); }

}  // namespace

const THtClassInfo& TTotalList::ClassInfo() {
  static const THtClassInfo info("TTotalList", &HtScriptRootClass());
  return info;
}

// Resets the state for one run. The node pointers are kept, not owned, so fields, rows and
// metadata must outlive the list's use of them. Both record lists get one entry per field, in
// field order, which is why a field index can address them directly.
void TTotalList::Prepare(THtXMLNode* AFields, THtXMLNode* ARows, const std::vector<WString>* AGroupFields,
                         THtXMLNode* AMetadata) {
  HasTotals = false;
  const int32_t count = AFields ? AFields->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    THtXMLNode* f = AFields->GetNode(i);
    if (!Attr(f, u"total").empty() || StartsWith(f->GetAttribute(u"action"), u"%")) HasTotals = true;
  }
  // A null pointer means an ungrouped table. An empty list still counts as grouped, but its key is
  // then the same for each row, so no group break occurs.
  HasGroups = AGroupFields != nullptr;
  GroupFields = AGroupFields ? *AGroupFields : std::vector<WString>();
  Fields = AFields;
  Rows = ARows;
  Metadata = AMetadata;
  First = true;
  GroupRecs = TTotalRecs(size_t(count));
  AllRecs = TTotalRecs(size_t(count));
  CurrentIsAll = false;
  GroupCount = AllCount = 0;
}

// Joins the row's group values with "|": the values North and 2 give "North|2". An index outside
// the rows gives an empty key.
WString TTotalList::GroupKey(int32_t Index) const {
  if (!Rows || Index < 0 || Index >= Rows->GetCount()) return {};
  THtXMLNode* row = Rows->GetNode(Index);
  WString key;
  for (size_t i = 0; i < GroupFields.size(); ++i) {
    if (i > 0) key += u'|';
    key += Attr(row, GroupFields[i]);
  }
  return key;
}

// Starts a new group while AllRecs and AllCount run on, so the totals over the whole table survive
// each group break.
void TTotalList::ResetGroup() {
  GroupRecs = TTotalRecs(AllRecs.size());
  First = true;
  GroupCount = 0;
}

// Adds one row to the group records and to the overall records in a single pass. Rows must be set,
// and Index must be valid, because neither is checked here.
void TTotalList::Accumulate(int32_t Index) {
  THtXMLNode* row = Rows->GetNode(Index);
  for (size_t f = 0; f < GroupRecs.size(); ++f) {
    const WString v = Trimmed(Processor->GetFieldValue(row, int32_t(f)));
    // Distinct values are collected before the text check, so text columns can be counted too.
    // Upper-casing makes "Paris" and "PARIS" one value.
    if (!v.empty()) AllRecs[f].Distinct.insert(UpperText(v));
    TTotalRec& g = GroupRecs[f];
    // Once a value of a field proves to be text, the field is left out of the sums until the next
    // group gets fresh records.
    if (g.IsText || v.empty()) continue;
    try {
      double x = 0, xr = 0;
      if (v.find(u':') == WString::npos) {
        const WChar c = v[0];
        if (!(c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))) {
          g.IsText = true;
          continue;
        }
        x = xr = DatapacketNumber(v);
        const TDatapacketFieldInfo& info = Processor->FieldInfo[f];
        // Two sums are kept: x is the exact value, xr the value as shown with the field's
        // precision. With precision 2, three rows of 0.333 give a Sum of 0.999 and a RoundedSum of
        // 0.99; InsertTotalRows reconciles the two.
        if (info.HasPrecision) xr = DatapacketNumber(Utf8ToWide(FormatFloat(PrecisionPattern(info.Precision), x)));
      } else {
        // "12:34:56" has exactly 8 characters, so a longer value with a colon, such as a date with
        // a time, is treated as text.
        if (v.size() > 8 || !(v[0] >= u'0' && v[0] <= u'9')) {
          g.IsText = true;
          continue;
        }
        x = xr = TotalTimeOfText(v);
        g.IsTime = true;
      }
      if (x > g.Max || First) g.Max = x;
      if (x < g.Min || First) g.Min = x;
      g.RoundedSum += xr;
      g.Sum += x;
      TTotalRec& a = AllRecs[f];
      if (x > a.Max || AllCount == 0) a.Max = x;
      if (x < a.Min || AllCount == 0) a.Min = x;
      a.RoundedSum += xr;
      a.Sum += x;
    } catch (const EHtException&) {
      // Conversion comes before the sums are touched, so a value that fails to convert adds
      // nothing and only marks the field as text.
      g.IsText = true;
    }
  }
  ++GroupCount;
  ++AllCount;
  First = false;
}

// The kinds must match those in InsertTotalRows, so that scripts and total rows agree. An unknown
// kind or a field index out of range gives 0.
long double TTotalList::GetTotal(int32_t FieldIndex, const WString& Kind) const {
  const TTotalRecs& recs = CurrentRecs();
  if (FieldIndex < 0 || size_t(FieldIndex) >= recs.size()) return 0;
  const TTotalRec& r = recs[size_t(FieldIndex)];
  if (Kind == u"sum") return r.Sum;
  if (Kind == u"max") return r.Max;
  if (Kind == u"min") return r.Min;
  // The divisor is the number of accumulated rows, including those where this field is empty: 10,
  // empty and 20 average to 10.
  if (Kind == u"avg") return GroupCount > 0 ? r.Sum / GroupCount : 0;
  if (Kind == u"count(*)") return GroupCount;
  // Distinct values exist only in AllRecs, so this count covers the whole table so far, even
  // inside a group.
  if (Kind == u"count(distinct)") return static_cast<long double>(AllRecs[size_t(FieldIndex)].Distinct.size());
  return 0;
}

// Inserts one row per total level at Index and returns how many were inserted, which the caller
// needs to step over them. KindAttr names a field attribute that takes precedence over the level's
// own; RowType, when not empty, becomes the row's type.
int32_t TTotalList::InsertTotalRows(int32_t Index, const WString& KindAttr, const WString& RowType) {
  TTotalRecs& recs = CurrentRecs();
  const int32_t fieldCount = Fields ? Fields->GetCount() : 0;
  // Rounding is settled only when the totals go at the very end of the table.
  if (Index == Rows->GetCount()) {
    for (int32_t f = 0; f < fieldCount && size_t(f) < recs.size(); ++f) {
      THtXMLNode* field = Fields->GetNode(f);
      const TDatapacketFieldInfo& info = Processor->FieldInfo[size_t(f)];
      if (AttrIs(field, u"visible", u"false") || !info.HasPrecision) continue;
      const std::string p = PrecisionPattern(info.Precision);
      TTotalRec& r = recs[size_t(f)];
      if (AttrIs(field, u"correctsum", u"1")) {
        // Both sums are compared as integers in units of 1/10000, which avoids floating-point
        // noise. For three rows of 0.333 with precision 2, a is 10000 and b is 9900.
        const int64_t a = RoundEven(DatapacketNumber(Utf8ToWide(FormatFloat(p, double(r.Sum)))) * 10000);
        const int64_t b = RoundEven(DatapacketNumber(Utf8ToWide(FormatFloat(p, double(r.RoundedSum)))) * 10000);
        if (a == b) continue;
        // The difference goes into the last row with a nonzero value. In the example that row
        // becomes (3330 + 100) / 10000 = 0.343, shown as 0.34, so 0.33 + 0.33 + 0.34 matches the
        // total of 1.
        for (int32_t i = Rows->GetCount(); i-- > 0;) {
          THtXMLNode* row = Rows->GetNode(i);
          const double value = DatapacketNumber(Trimmed(Processor->GetFieldValue(row, f)));
          if (value == 0) continue;
          row->SetAttributeValue(info.Name, Utf8ToWide(FormatFloat(p, (value * 10000 + double(a - b)) / 10000)));
          break;
        }
      } else {
        // Without the correction the total is made to equal the sum of the values as shown, 0.99
        // in the example.
        r.Sum = r.RoundedSum;
      }
    }
  }
  int32_t level = 1;
  for (;; ++level) {
    const WString name = TotalName(level);
    bool any = false;
    for (int32_t f = 0; f < fieldCount && !any; ++f) any = !Attr(Fields->GetNode(f), name).empty();
    // Levels must be numbered without gaps: the first level that no field asks for ends the loop,
    // so "total3" has no effect without "total2".
    if (!any) break;
    auto row = THtXMLNode::CreateXML(level == 1 ? WString(u"<R class=\"total\"/>") : u"<R class=\"total" + IntText(level) + u"\"/>");
    if (!RowType.empty()) row->SetAttributeValue(u"type", RowType);
    for (int32_t f = 0; f < fieldCount && size_t(f) < recs.size(); ++f) {
      THtXMLNode* field = Fields->GetNode(f);
      WString kind = KindAttr.empty() ? WString() : Attr(field, KindAttr);
      if (kind.empty()) kind = Attr(field, name);
      if (kind.empty()) continue;
      const TTotalRec& r = recs[size_t(f)];
      long double number = 0;
      bool isNumber = true;
      if (kind == u"sum") number = r.Sum;
      else if (kind == u"max") number = r.Max;
      else if (kind == u"min") number = r.Min;
      else if (kind == u"avg") number = GroupCount < 1 ? 0 : r.Sum / GroupCount;
      else if (kind == u"count(*)") number = GroupCount;
      else if (kind == u"count(distinct)") number = static_cast<long double>(AllRecs[size_t(f)].Distinct.size());
      else if (kind[0] == u'=') number = 0;
      else isNumber = false;
      // A kind that is no known function is written literally, so total="Subtotal" puts that label
      // into the cell.
      WString text = kind;
      if (isNumber)
        text = Utf8ToWide(r.IsTime ? FormatDateTime(kTotalTimeFormat, double(number)) : FormatFloat("0.####", double(number)));
      row->SetAttributeValue(Processor->FieldInfo[size_t(f)].Name, text);
    }
    Rows->InsertNode(Index, std::move(row));
    // The next level goes below this one, and the rows after it keep their order.
    ++Index;
  }
  return level - 1;
}

// Walks the rows once, accumulating and inserting at the same time. Rows must already be sorted by
// the group fields, since a group ends wherever the key changes.
void TTotalList::Compute(THtXMLNode* AFields, THtXMLNode* ARows, const std::vector<WString>* AGroupFields,
                         THtXMLNode* AMetadata) {
  if (!ARows) return;
  Prepare(AFields, ARows, AGroupFields, AMetadata);
  if (!HasTotals) return;
  const WString totalTypes = Attr(Metadata, u"totaltypes");
  WString key;
  for (int32_t i = 0; i < Rows->GetCount();) {
    if (HasGroups && GroupKey(i) != key) {
      key = GroupKey(i);
      if (i > 0) {
        // The totals of the finished group go before row i, and i then moves past them to the same
        // data row. In A, A, B with one level, the total lands at 2 and B is read at 3.
        i += InsertTotalRows(i, WString(), u"group_totals");
        ResetGroup();
      }
    }
    THtXMLNode* row = Rows->GetNode(i);
    const WString type = Attr(row, u"TYPE");
    if (!((!totalTypes.empty() && type != totalTypes) || type == u"group")) Accumulate(i);
    ++i;
  }
  if (!AttrIs(Metadata, u"totals", u"false")) {
    if (HasGroups) {
      InsertTotalRows(Rows->GetCount(), WString(), u"group_totals");
      ResetGroup();
    } else {
      InsertTotalRows(Rows->GetCount(), WString(), WString());
    }
  }
  if (AttrIs(Metadata, u"alltotals", u"true")) {
    CurrentIsAll = true;
    // Averages divide by GroupCount, which by now covers at most the last group, so the overall
    // row needs the overall count.
    GroupCount = AllCount;
    InsertTotalRows(Rows->GetCount(), u"total_all", WString());
    if (Rows->GetCount() > 0) Rows->GetNode(Rows->GetCount() - 1)->SetAttributeValue(u"class", u"total_all");
  }
}

// ---------------------------------------------------------------------------
// The processor's side
// ---------------------------------------------------------------------------

void TDatapacketProcessor::BuildTotals() {
  TotalList = std::make_unique<TTotalList>(this);
  TotalList->Compute(Fields, RowData, GroupFields.get(), Metadata);
}

// Call it after BuildTotals, since the parser is given the list's raw pointer. The function
// captures this processor, which must therefore outlive the parser's use of it. An unknown field
// gives 0.
void TDatapacketProcessor::RegisterTotals(THtScriptParser& Parser) {
  Parser.AddObject(u"totals", TotalList.get(), TTotalList::ClassInfo());
  Parser.RegisterFunction("totals(field, kind: string): extended", [this](TScriptNativeCall& C) {
    long double result = 0;
    if (Fields && TotalList) {
      // Only the argument is upper-cased, so a field is found when its name attribute is in upper
      // case.
      const WString name = UpperText(C.Args[0]->Value.ToWideString());
      for (int32_t i = 0; i < FieldCount(); ++i)
        if (Attr(Field(i), u"name") == name) {
          result = TotalList->GetTotal(i, C.Args[1]->Value.ToWideString());
          break;
        }
    }
    C.Result = TScriptValue::Extended(result);
  });
}

// Renders a row of merged cells. GroupFields must not be null here. GroupNode is kept between
// calls and receives the group values of the rendered row.
WString TDatapacketProcessor::RenderGroupRow(THtXMLNode* ARow) {
  if (!GroupNode) GroupNode = THtXMLNode::CreateXML(u"<R/>");
  WString cells;
  const int32_t count = FieldCount();
  int32_t i = 0;
  while (i < count) {
    THtXMLNode* f = Field(i);
    if (AttrIs(f, u"visible", u"false")) {
      ++i;
      continue;
    }
    const WString v = GetFieldValue(ARow, i);
    WString attrs;
    const WString align = Attr(f, u"align");
    if (!align.empty()) attrs = u" align=\"" + align + u"\"";
    // A cell stretches up to the next group field, whose names are compared ignoring case. With
    // REGION and SALES as group fields among REGION, CITY, SALES, QTY, two cells result, each with
    // colspan 2.
    int32_t j = i + 1;
    while (j < count) {
      const WString name = Attr(Field(j), u"name");
      bool isGroup = false;
      for (const WString& g : *GroupFields) isGroup = isGroup || HtWideUpper(g) == HtWideUpper(name);
      if (isGroup) break;
      ++j;
    }
    if (j > i + 1) attrs += u" colspan=\"" + IntText(j - i) + u"\"";
    WString tmpl = Attr(f, u"group_template");
    if (tmpl.empty()) tmpl = Attr(f, u"template");
    // The value is row data: escaped unless the field is marked html.
    const WString shown = AttrIs(f, u"html", u"true") ? v : HTMLEncode(v);
    cells += RenderCell(f, tmpl, shown, Attr(f, u"name"), ARow, WString(), attrs);
    for (const WString& g : *GroupFields) GroupNode->SetAttributeValue(g, Attr(ARow, g));
    i = j;
  }
  return WrapRow(cells, ARow, WString(), u"class=\"group\"", WString(), true, false);
}

}  // namespace ht
