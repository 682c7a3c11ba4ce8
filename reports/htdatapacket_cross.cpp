// Data-packet cross tables: rows that agree on every key field merge into
// one row, and the values spread over them become generated columns "F<n>"
// (numbered by a range N-M, or by every combination of dimension values
// with multi-level captions).
#include <algorithm>
#include <functional>
#include <map>

#include "base/htutils_strings.h"
#include "markup/htmlpars_entities.h"
#include "reports/htdatapacket.h"
#include "reports/htdatapacket_impl.h"

namespace ht {

using namespace datapacket;

namespace {

// The value a source row gives its cell.
WString CrossCellValue(const THtNode* Row) {
  // Presence decides, not content: an empty VALUE attribute still wins over VALUE_.
  return Row->HasAttribute(u"VALUE") ? Attr(Row, u"VALUE") : Attr(Row, u"VALUE_");
}

// Pivot points into the Fields tree and is not owned here. It stays usable until the cross
// functions delete that field as their last step.
struct TCrossSetup {
  THtXMLNode* Pivot = nullptr;
  std::vector<WString> Keys;
};

// The first field named "*" becomes the pivot. Further "*" fields are neither pivot nor key, and a
// null Fields gives an empty setup, which callers detect by the null Pivot.
TCrossSetup FindPivotAndKeys(THtXMLNode* Fields) {
  TCrossSetup s;
  for (int32_t i = 0; Fields && i < Fields->GetCount(); ++i) {
    THtXMLNode* f = Fields->GetNode(i);
    if (AttrIs(f, u"name", u"*")) {
      if (!s.Pivot) s.Pivot = f;
    } else {
      s.Keys.push_back(Attr(f, u"name"));
    }
  }
  return s;
}

}  // namespace

// Chooses the mode by the first dash: "1-12" builds columns F1 to F12, while "Year,Month" is taken
// as a list of row attributes. A dimension name that contains a dash would therefore be parsed as
// a number and raise the conversion error.
void TDatapacketProcessor::Transform() {
  const WString transform = Attr(Metadata, u"transform");
  if (transform.empty()) return;
  const size_t dash = transform.find(u'-');
  if (dash != WString::npos) {
    const WString rest = transform.substr(dash + 1);
    const size_t next = rest.find(u'-');
    // Text after a second dash is ignored, so "1-12-x" still gives the range 1 to 12.
    CrossTabRange(StrToIntChecked(transform.substr(0, dash)),
                  StrToIntChecked(next == WString::npos ? rest : rest.substr(0, next)));
  } else {
    CrossTab(transform);
  }
}

namespace {

// Merges runs of rows with equal keys; ColumnOf gives a source row's column
// name suffix (empty: the row's value is dropped).
void MergeCrossRows(TDatapacketProcessor& P, const TCrossSetup& S,
                    const std::function<WString(THtXMLNode*)>& ColumnOf,
                    const std::function<WString(THtXMLNode*)>& ValueOf) {
  // The caller must have at least one row, because the key of row 0 is read before the loop. Only
  // neighbouring rows merge: equal keys separated by another key give separate result rows.
  TTotalList keys(&P);
  keys.Prepare(P.Fields, P.RowData, &S.Keys, P.Metadata);
  const int32_t n = P.RowCount();
  std::vector<bool> keep(static_cast<size_t>(n));
  int32_t start = 0;
  WString key = keys.GroupKey(0);
  for (int32_t i = 0; i < n; ++i) {
    WString k = keys.GroupKey(i);
    if (k != key) {
      start = i;
      key = std::move(k);
    }
    THtXMLNode* row = P.Row(i);
    const WString column = ColumnOf(row);
    // The value goes to the first row of the run, so (A,1,10), (A,2,20), (B,1,5) become A with
    // F1=10 and F2=20, and B with F1=5. If two rows of a run name the same column, the later one
    // wins.
    if (!column.empty()) P.Row(start)->SetAttributeValue(u"F" + column, ValueOf(row));
    // Merged rows are only marked here and removed after the loop, so the indices used for Row and
    // GroupKey stay valid.
    keep[size_t(i)] = i == start;
  }
  CompactRows(P.RowData, keep);
}

// The extra 1 reserves room for the FTOTAL column. Columns is tested against its own limit first,
// so the addition runs only on a small number.
void CheckCrossColumns(int32_t ExistingFields, int64_t Columns) {
  if (Columns > kCrossTabMaxColumns || ExistingFields + Columns + 1 > kDatapacketMaxFields)
    HtRaise<EHtReportException>("Cross table needs {} columns; at most {} fields are supported", Columns,
                                kDatapacketMaxFields);
}

}  // namespace

void TDatapacketProcessor::CrossTabRange(int64_t N, int64_t M) {
  if (RowCount() == 0) return;
  TCrossSetup s = FindPivotAndKeys(Fields);
  if (!s.Pivot) return;
  // A reversed range such as 5-3 yields zero columns: the values are dropped, but rows with equal
  // keys still merge.
  const int64_t columns = M >= N ? M - N + 1 : 0;
  CheckCrossColumns(FieldCount(), columns);
  const WString tmpl = Attr(s.Pivot, u"template");
  // Only column numbers of the range name a column: a FIELD value from the
  // data never becomes an attribute name of its own.
  MergeCrossRows(
      *this, s,
      [&](THtXMLNode* Row) {
        int64_t c = 0;
        // The number is written afresh from its parsed value, so "03" and "+3" both land in F3,
        // the name given to the generated field. An empty result drops the value, not the row's
        // place in its group.
        return TryInt(Row->GetAttribute(u"FIELD"), c) && c >= N && c <= M ? IntText(c) : WString();
      },
      [&](THtXMLNode* Row) {
        // Rendering escapes these values (unless the field is html), so
        // they stay as the data has them here.
        return ApplyFieldTemplate(tmpl, Row, WString(), CrossCellValue(Row), false);
      });
  // The generated fields are clones, so they inherit the pivot's other settings, such as its
  // format. A caption set on the pivot is kept; otherwise the number serves as caption.
  for (int64_t k = N; k <= M; ++k) {
    std::unique_ptr<THtXMLNode> copy = s.Pivot->Clone();
    copy->SetAttributeValue(u"name", u"F" + IntText(k));
    if (Attr(copy.get(), u"caption").empty()) copy->SetAttributeValue(u"caption", IntText(k));
    copy->SetAttributeValue(u"crossvalue", IntText(k));
    copy->SetAttributeValue(u"type", u"float");
    Fields->AppendNode(std::move(copy));
  }
  // This adds only the field that displays the total. The FTOTAL attribute itself is written to
  // the rows below in either case.
  if (!Attr(s.Pivot, u"total").empty()) {
    std::unique_ptr<THtXMLNode> copy = s.Pivot->Clone();
    THtXMLNode* first = Field(0);
    WString caption = Attr(first, u"total");
    if (caption.empty()) caption = Attr(first, u"Total");
    copy->SetAttributeValue(u"name", u"FTOTAL");
    copy->SetAttributeValue(u"caption", caption);
    copy->SetAttributeValue(u"class", u"total");
    copy->SetAttributeValue(u"type", u"float");
    Fields->AppendNode(std::move(copy));
  }
  for (int32_t i = 0; i < RowCount(); ++i) {
    THtXMLNode* row = Row(i);
    // Rows are renumbered after the merge so that the odd and even row classes, which are derived
    // from ROW, alternate without gaps.
    row->SetAttributeValue(u"ROW", IntText(i));
    double sum = 0;
    for (int64_t k = N; k <= M; ++k) sum += DatapacketNumber(row->GetAttribute(u"F" + IntText(k)));
    row->SetAttributeValue(u"FTOTAL", DefaultFloatText(sum));
  }
  // The pivot goes last, since the code above still clones it and reads its attributes.
  Fields->DeleteNode(s.Pivot->GetIndex());
}

void TDatapacketProcessor::CrossTab(const WString& Dims) {
  if (RowCount() == 0) return;
  TCrossSetup s = FindPivotAndKeys(Fields);
  // Merging joins only neighbouring rows, so they are sorted by the key fields first. With
  // groupsort "false" the incoming order stands, and the data must already be grouped. The sort
  // also takes place when there is no pivot.
  if (!AttrIs(Metadata, u"groupsort", u"false") && !s.Keys.empty()) {
    WString keys;
    for (const WString& k : s.Keys) keys += (keys.empty() ? u"" : u",") + k;
    RowData->SortNodes(keys, false, THtSortMode::smTextNoCase);
  }
  if (!s.Pivot) return;
  // The dimensions and their distinct values (ignoring case), sorted.
  std::vector<WString> dims;
  // Splits at commas and skips blank pieces, so "Year,,Month" gives two dimensions. The loop ends
  // because start moves past the end after the last piece.
  for (size_t start = 0; start <= Dims.size();) {
    size_t comma = Dims.find(u',', start);
    if (comma == WString::npos) comma = Dims.size();
    const WString d = Trimmed(WStringView(Dims).substr(start, comma - start));
    if (!d.empty()) dims.push_back(d);
    start = comma + 1;
  }
  if (dims.empty()) return;
  // The limit also keeps d within the fixed-size multipliers array below.
  if (dims.size() > size_t(kCrossTabMaxDimensions))
    HtRaise<EHtReportException>("Cross table has {} dimensions; at most {} are supported", dims.size(),
                                kCrossTabMaxDimensions);
  // The map orders values as upper-cased text, so "10" comes before "9". A later spelling of the
  // same value does not replace the first.
  std::vector<std::map<WString, WString>> values(dims.size());  // upper-cased -> first spelling
  for (int32_t i = 0; i < RowCount(); ++i)
    for (size_t d = 0; d < dims.size(); ++d) {
      const WString v = Attr(Row(i), dims[d]);
      values[d].emplace(UpperText(v), v);
    }
  std::vector<std::map<WString, int64_t>> index(dims.size());
  std::vector<std::vector<WString>> sorted(dims.size());
  for (size_t d = 0; d < dims.size(); ++d)
    for (const auto& [upper, v] : values[d]) {
      index[d][upper] = int64_t(sorted[d].size());
      sorted[d].push_back(v);
    }
  // Columns are numbered like digits of a mixed-base number, the last dimension changing fastest.
  // With 2 years and 3 months the multipliers are 3 and 1, so the second year and second month
  // give 1*3+1*1 = 4, column F4.
  std::array<int64_t, kCrossTabMaxDimensions> multipliers{};
  int64_t product = 1;
  for (size_t d = dims.size(); d-- > 0;) {
    multipliers[d] = product;
    product *= int64_t(sorted[d].size());
    // Checking after each multiplication stops the product at the limit before it could grow
    // towards an overflow.
    CheckCrossColumns(FieldCount(), product);
  }
  const WString tmpl = Attr(s.Pivot, u"template");
  const bool authorHtml = AttrIs(s.Pivot, u"html", u"true");
  // The template is applied during the merge, so it is cleared here before the pivot is cloned;
  // otherwise rendering would apply it again. Marking the field html keeps the finished text from
  // being escaped. Both original settings were read beforehand.
  if (!tmpl.empty()) {
    s.Pivot->SetAttributeValue(u"template", u"");
    s.Pivot->SetAttributeValue(u"html", u"true");
  }
  MergeCrossRows(
      *this, s,
      [&](THtXMLNode* Row) {
        int64_t c = 0;
        // Each lookup finds its entry, because the index was filled from these same rows. No row
        // is dropped in this mode.
        for (size_t d = 0; d < dims.size(); ++d) c += index[d][UpperText(Attr(Row, dims[d]))] * multipliers[d];
        return IntText(c);
      },
      [&](THtXMLNode* Row) {
        if (tmpl.empty()) return CrossCellValue(Row);
        // The template's output is written raw: the data in it is escaped
        // here unless the author marked the field html.
        WString v = CrossCellValue(Row);
        if (!authorHtml) v = HTMLEncode(v);
        return ApplyFieldTemplate(tmpl, Row, WString(), v, !authorHtml);
      });
  int64_t columnCount = 0;
  // Walks the dimensions recursively and adds a field for each combination, even one that no row
  // contains. Base carries the number built so far and must follow the same multipliers as the
  // merge above. Captions join the levels with a bar, such as "2023|Jan", which BuildHeader splits
  // into header rows.
  std::function<void(size_t, int64_t, const WString&)> generate = [&](size_t D, int64_t Base, const WString& Prefix) {
    for (size_t k = 0; k < sorted[D].size(); ++k) {
      const WString& v = sorted[D][k];
      const WString cap = Prefix.empty() ? v : Prefix + u"|" + v;
      if (D + 1 < dims.size()) {
        generate(D + 1, Base + int64_t(k) * multipliers[D], cap);
        continue;
      }
      std::unique_ptr<THtXMLNode> copy = s.Pivot->Clone();
      copy->SetAttributeValue(u"name", u"F" + IntText(Base + int64_t(k)));
      // Captions hold data values; header cells are read back as XML.
      if (Attr(copy.get(), u"caption").empty()) copy->SetAttributeValue(u"caption", cap.empty() ? WString(u" ") : XMLEncode(cap));
      copy->SetAttributeValue(u"crossvalue", cap);
      copy->SetAttributeValue(u"type", u"float");
      Fields->AppendNode(std::move(copy));
      columnCount = std::max(columnCount, Base + int64_t(k) + 1);
    }
  };
  generate(0, 0, WString());
  const WString totalColumn = Attr(s.Pivot, u"totalcolumn");
  if (!Attr(s.Pivot, u"total").empty() && totalColumn != u"false") {
    std::unique_ptr<THtXMLNode> copy = s.Pivot->Clone();
    copy->SetAttributeValue(u"name", u"FTOTAL");
    copy->SetAttributeValue(u"caption", Attr(Field(0), u"total"));
    copy->SetAttributeValue(u"class", u"total");
    copy->SetAttributeValue(u"type", u"float");
    Fields->AppendNode(std::move(copy));
  }
  for (int32_t i = 0; i < RowCount(); ++i) {
    THtXMLNode* row = Row(i);
    row->SetAttributeValue(u"ROW", IntText(i));
    double total = 0;
    for (int64_t c = 0; c < columnCount; ++c) {
      const double x = DatapacketNumber(row->GetAttribute(u"F" + IntText(c)));
      // Minimum and maximum start from the first column, not from 0, which would otherwise win
      // over all-positive or all-negative rows. For 5, 3, 8 the results are max 8, min 3 and, in
      // the other modes, the sum 16.
      if (totalColumn == u"max")
        total = c == 0 ? x : std::max(total, x);
      else if (totalColumn == u"min")
        total = c == 0 ? x : std::min(total, x);
      else
        total += x;
    }
    row->SetAttributeValue(u"FTOTAL", DefaultFloatText(total));
  }
  Fields->DeleteNode(s.Pivot->GetIndex());
}

}  // namespace ht
