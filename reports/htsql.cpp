// The data-adapter base: data sets to data packets, query parameters and the
// adapter registry.
#include "reports/htsql.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/htutils_base64.h"
#include "base/htutils_format.h"
#include "base/htutils_text.h"

namespace ht {

// The type name written to a packet's FIELD node. Several types share one name, so a reader of the
// packet cannot tell an auto-increment column from a plain integer. Types not listed count as
// "string".
std::string_view FieldTypeName(THtFieldType type) {
  using enum THtFieldType;
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return "integer";
    case ftBoolean:
      return "boolean";
    case ftFloat: case ftCurrency:
      return "float";
    case ftDate:
      return "date";
    case ftTime:
      return "time";
    case ftDateTime: case ftTimeStamp:
      return "datetime";
    case ftBytes: case ftBlob: case ftGraphic: case ftOraBlob:
      return "blob";
    default:
      return "string";
  }
}

// The whole text must be a number in the 32-bit range. For "12a" stoll stops after 2 of 3
// characters, and 3000000000 is above INT32_MAX, so both reach the raise below. The exceptions of
// stoll itself are swallowed to end in that same error.
int32_t THtDataSet::AsInteger(int32_t field) const {
  const std::string text = WideToUtf8(AsText(field));
  try {
    size_t used = 0;
    const long long v = std::stoll(text, &used);
    if (used == text.size() && v >= INT32_MIN && v <= INT32_MAX) return int32_t(v);
  } catch (const std::exception&) {
  }
  HtRaise<EConvertError>("'{}' is not a valid integer value", text);
}

TDateTime THtDataSet::AsDateTime(int32_t field) const {
  const std::string text = WideToUtf8(TrimControls(AsText(field)));
  return StrToDateFmt(text, "");
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------

void ExtractParamNames(WStringView text, std::vector<std::string>& list) {
  constexpr std::u16string_view kDelimiters = u" ,.+-*/<>=?()[]\r\n";
  WString token;
  // Ends the current token and keeps it if it starts with a colon. From "where id=:ID and d>':x'"
  // only "id" is listed: the equals sign and the space cut out ":ID", while ":x" lies in a
  // literal. Repeated names are listed again, and QueryParams drops them.
  auto flush = [&] {
    WStringView t = TrimControls(token);
    if (!t.empty() && t[0] == ':') {
      t = TrimControls(t.substr(1));
      if (!t.empty()) {
        std::string name = WideToUtf8(t);
        for (char& c : name)
          if (c >= 'A' && c <= 'Z') c = char(c + 32);
        list.push_back(std::move(name));
      }
    }
    token.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const WChar c = text[i];
    if (c == '\'' || c == '"') {  // a literal: no parameters inside
      flush();
      const size_t close = text.find(c, i + 1);
      // An unclosed literal runs to the end of the text. A doubled quote, as in 'it''s', simply
      // reads as two literals side by side.
      i = close == WStringView::npos ? text.size() : close;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      flush();
      const size_t end = text.find(u'\n', i);
      i = end == WStringView::npos ? text.size() : end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      flush();
      const size_t end = text.find(u"*/", i + 2);
      i = end == WStringView::npos ? text.size() : end + 1;
    } else if (kDelimiters.find(c) != std::u16string_view::npos) {
      // A single "-" or "/" ends up here, because they are delimiters too. The comment tests must
      // therefore come before this one.
      flush();
    } else {
      token += c;
    }
  }
  // Catches a parameter that ends the text with no delimiter after it.
  flush();
}

// ---------------------------------------------------------------------------
// THtSQLAdapter
// ---------------------------------------------------------------------------

const THtSQLAdapterClass& THtSQLAdapter::ClassInfo() {
  static const THtSQLAdapterClass info("THtSQLAdapter", nullptr, nullptr);
  return info;
}

THtSQLAdapter::THtSQLAdapter() {
  // The default handler writes binary columns as Base64 and can be replaced. It captures this, so
  // it is valid only while the adapter lives at the same address.
  OnFieldToText = [this](THtDataSet& ds, int32_t field, WString& text) { FieldToText(ds, field, text); };
}

THtSQLAdapter::~THtSQLAdapter() = default;

void THtSQLAdapter::FieldToText(THtDataSet& ds, int32_t field, WString& text) {
  text = Utf8ToWide(Base64Encode(ds.AsBytes(field)));
}

std::unique_ptr<THtDataSet> THtSQLAdapter::OpenDataSet(WStringView, const THtSQLParams&,
                                                       std::unique_ptr<THtDataSet>) {
  HtRaise<EAbstractError>("Abstract error: {}.OpenDataSet", ClassType().ClassName());
}

// Taking the pointer by value is enough to free the data set, which is destroyed with the
// parameter.
void THtSQLAdapter::FreeDataSet(std::unique_ptr<THtDataSet>) {}

// Query and QueryValue both call this before OpenDataSet sees the text.
void THtSQLAdapter::CheckQueryText(WStringView sql) {
  if (sql.find(u"{{") != WStringView::npos)
    HtRaise<EHtReportException>("Template placeholders are not allowed in query text; use :name parameters");
}

std::unique_ptr<THtXMLNode> THtSQLAdapter::Query(WStringView sql, const THtSQLParams& params) {
  CheckQueryText(sql);
  // The previous data set is handed over, so an adapter can reuse it, and the new one stays in
  // DataSet until the next query. If OpenDataSet raises, DataSet is left empty.
  DataSet = OpenDataSet(sql, params, std::move(DataSet));
  // Null means there was no open result set, and AfterQuery is then not called. An open set
  // without rows still gives a packet, with an empty ROWDATA.
  if (!DataSet || !DataSet->Active()) return nullptr;
  std::unique_ptr<THtXMLNode> packet = DataSetToPacket(*DataSet, MaxCount);
  AfterQuery();
  return packet;
}

WString THtSQLAdapter::QueryValue(WStringView sql, const THtSQLParams& params) {
  CheckQueryText(sql);
  // Passes no old data set, so the one held by Query is left untouched.
  std::unique_ptr<THtDataSet> ds = OpenDataSet(sql, params, nullptr);
  WString result;
  // The first column of the first row. No row, no column and an empty value all give the same
  // empty text.
  if (ds && ds->Active() && !ds->Eof() && ds->FieldCount() > 0) result = ds->AsText(0);
  if (ds) FreeDataSet(std::move(ds));
  return result;
}

void THtSQLAdapter::NotifyRowsAdded() {
  const int32_t n = RowData ? RowData->GetCount() : 0;
  // Reports the new rows as an inclusive range: with 10 notified and 25 present it passes 10 and
  // 24, then remembers 25.
  if (OnRowsAdded) OnRowsAdded(*this, RowData, RowsNotified, n - 1, 0);
  RowsNotified = n;
}

namespace {

// The text a column's value is written with.
WString ValueText(THtSQLAdapter& adapter, THtDataSet& ds, int32_t field, THtFieldType type) {
  using enum THtFieldType;
  if (ds.IsNull(field)) return {};
  switch (type) {
    case ftInteger:
      return Utf8ToWide(std::to_string(ds.AsInteger(field)));
    case ftFloat:
    case ftCurrency: {
      WString text = ds.AsText(field);
      // A decimal comma becomes a point, "1,5" to "1.5", so packets do not depend on the locale.
      ReplaceChar(text, u',', u'.');
      return text;
    }
    case ftDate: {
      const TDateTime v = ds.AsDateTime(field);
      // A zero date counts as no value and gives an empty text.
      return v == 0 ? WString() : Utf8ToWide(FormatDateTime("yyyy-mm-dd", v));
    }
    case ftDateTime: {
      const TDateTime v = ds.AsDateTime(field);
      if (v == 0) return {};
      // Values below 10000 are written as a time alone, so 0.5 gives noon in the long time format.
      // From 10000 on, date and time are both written.
      if (v < 10000) return Utf8ToWide(FormatDateTime(DefaultFormatSettings().LongTimeFormat, v));
      return Utf8ToWide(FormatDateTime("yyyy-mm-dd hh:nn:ss", v));
    }
    case ftBytes:
    case ftBlob:
    case ftGraphic:
    case ftOraBlob: {
      WString text;
      // With the handler cleared, binary columns come out empty.
      if (adapter.OnFieldToText) adapter.OnFieldToText(ds, field, text);
      return text;
    }
    default:
      return ds.AsText(field);
  }
}

}  // namespace

// Builds a DATAPACKET node holding METADATA with one FIELD for each column and ROWDATA with one R
// for each row. The caller owns the packet. RowData only points into it, and is set before the
// rows are read because the progress callbacks use it.
std::unique_ptr<THtXMLNode> THtSQLAdapter::DataSetToPacket(THtDataSet& ds, int32_t maxCount) {
  // A step of 0 would notify before any row exists, as 0 - 0 >= 0. With 1 it happens before each
  // row from the second on.
  if (ProgressStep == 0) ProgressStep = 1;
  const int32_t fieldCount = ds.FieldCount();
  if (fieldCount > 256) HtRaise<ETooManyFields>("Too many fields in dataset");
  std::unique_ptr<THtXMLNode> packet = THtXMLNode::CreateXML(u"<DATAPACKET><METADATA/></DATAPACKET>");
  THtXMLNode* metadata = packet->FindNode(u"METADATA");
  RowData = packet->AppendNode(THtXMLNode::CreateNode(u"ROWDATA", nullptr, u""));
  THtXMLNode* fields = metadata->AppendNode(THtXMLNode::CreateNode(u"FIELDS", nullptr, u""));

  // A negative field count would turn into a huge size_t, so it is raised to 0 first.
  std::vector<THtFieldType> types(size_t(std::max(fieldCount, 0)));
  std::vector<WString> names(types.size());
  // A column named like an earlier one (or "ROW") replaces that value, so a
  // row never holds one attribute twice.
  std::vector<bool> repeated(types.size());
  for (int32_t f = 0; f < fieldCount; ++f) {
    types[size_t(f)] = ds.FieldType(f);
    names[size_t(f)] = ds.FieldName(f);
    // For the columns id, name, id only the third is marked. Just the marked ones go through
    // SetValue below, the others through Add.
    repeated[size_t(f)] = names[size_t(f)] == u"ROW" ||
                          std::find(names.begin(), names.begin() + f, names[size_t(f)]) != names.begin() + f;
    THtXMLNode* field = fields->AppendNode(THtXMLNode::CreateNode(u"FIELD", nullptr, u""));
    field->SetAttributeValue(u"name", names[size_t(f)]);
    WString caption = ds.DisplayLabel(f);
    if (caption.empty()) caption = names[size_t(f)];
    field->SetAttributeValue(u"caption", caption);
    field->SetAttributeValue(u"type", Utf8ToWide(FieldTypeName(types[size_t(f)])));
  }

  int32_t counter = 0, lastNotified = 0;
  if (!ds.Bof()) ds.First();
  // A maxCount of 0 or less means no limit.
  while (!ds.Eof() && (maxCount <= 0 || counter < maxCount)) {
    // With a step of 100 this runs when counter is 100, 200 and so on, before the next row is
    // appended, so the callbacks see only finished rows.
    if (counter - lastNotified >= ProgressStep) {
      if (OnRowsAdded && NotifyThread) NotifyThread([this] { NotifyRowsAdded(); });
      if (OnRow) OnRow(RowData, *this);
      lastNotified = counter;
    }
    THtXMLNode* row = RowData->AppendNode(THtXMLNode::CreateNode(u"R", nullptr, u""));
    row->CreateAttributes();
    row->Attributes->Reserve(fieldCount + 1);
    // ROW is the zero-based row number and must stay the first attribute: LoadObject expects the
    // XML column right after it. It is also the extra one in the Reserve above.
    row->Attributes->Add(u"ROW", Utf8ToWide(std::to_string(counter)));
    for (int32_t f = 0; f < fieldCount; ++f) {
      const WString text = ValueText(*this, ds, f, types[size_t(f)]);
      // Empty values, nulls included, leave no attribute unless IncludeEmptyValues is set. If a
      // repeated column is empty, the earlier column's value therefore stays.
      if (text.empty() && !IncludeEmptyValues) continue;
      if (repeated[size_t(f)])
        row->Attributes->SetValue(names[size_t(f)], text);
      else
        row->Attributes->Add(names[size_t(f)], text);
    }
    ds.Next();
    ++counter;
  }
  return packet;
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

namespace {

// Maps lower-cased names to class records it does not own, so a registered record must live as
// long as its entry.
struct TAdapterRegistry {
  std::mutex lock;
  std::map<std::string, const THtSQLAdapterClass*, std::less<>> classes;
};

TAdapterRegistry& Registry() {
  static TAdapterRegistry registry;
  return registry;
}

// Changes A to Z only, so names with other letters still match by their exact bytes.
std::string LowerAscii(std::string_view s) {
  std::string k(s);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return k;
}

}  // namespace

void RegisterAdapterClass(std::string_view name, const THtSQLAdapterClass* adapterClass) {
  TAdapterRegistry& r = Registry();
  std::lock_guard guard(r.lock);
  // Registering a name again replaces its class.
  r.classes[LowerAscii(name)] = adapterClass;
}

const THtSQLAdapterClass* FindAdapterClass(std::string_view name) {
  TAdapterRegistry& r = Registry();
  // The lock covers the lookup only. The returned pointer is used after it is released.
  std::lock_guard guard(r.lock);
  auto it = r.classes.find(LowerAscii(name));
  return it == r.classes.end() ? nullptr : it->second;
}

void RegisterStandardAdapters() {
  RegisterAdapterClass("directory", &THtDirectoryAdapter::ClassInfo());
  RegisterAdapterClass("xml", &THtXMLAdapter::ClassInfo());
  // "json" and "xml" are served by the same adapter class.
  RegisterAdapterClass("json", &THtXMLAdapter::ClassInfo());
  RegisterAdapterClass("sqlite", &THtSQLiteAdapter::ClassInfo());
}

void ClearAdapterClasses() {
  TAdapterRegistry& r = Registry();
  std::lock_guard guard(r.lock);
  // Only the entries go. Adapters already created stay with their owners.
  r.classes.clear();
}

}  // namespace ht
