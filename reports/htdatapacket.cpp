// Data-packet tables: the element, reading the definition, fetching and
// preparing the rows, field values and attribute expressions.
#include "reports/htdatapacket.h"

#include <charconv>

#include "base/htutils_strings.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_writer.h"
#include "reports/htdatapacket_impl.h"
#include "reports/htreports.h"
#include "reports/htsql.h"
#include "reports/httemplates.h"
#include "script/htscriptparse.h"
#include "script/htscriptparse_expr.h"

namespace ht {

using namespace datapacket;

HT_DEFINE_NODE_CLASS(TDatapacketElement, THtmlNode)

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

double DatapacketNumber(WStringView S) {
  const WStringView t = TrimControls(S);
  if (t.empty() || t.size() > 64) return 0;
  std::string a;
  a.reserve(t.size());
  for (WChar c : t) {
    // Past this test every character is ASCII, so narrowing it to char loses nothing.
    if (c > 127) return 0;
    a.push_back(c == u',' ? '.' : char(c));
  }
  double v = 0;
  // std::from_chars does not accept a leading plus sign, so it is skipped here. A lone "+" leaves
  // an empty range, which is an error and gives 0.
  const char* begin = a.data() + (a[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, a.data() + a.size(), v);
  // The end must be reached as well: "12abc" parses as 12 but is refused because text is left
  // over.
  if (ec != std::errc() || end != a.data() + a.size()) return 0;
  return v;
}

WString DefaultFloatText(double X) { return Utf8ToWide(FormatFloat("", X)); }

// ---------------------------------------------------------------------------
// TDatapacketElement
// ---------------------------------------------------------------------------

void TDatapacketElement::WriteHTML(TFastString& Out) {
  if (Generated || (Parent && Parent->HasAncestorTag(u"datapacket")) ||
      (Parent && AsciiEqualsIgnoreCase(WStringView(Parent->Tag), WStringView(u"datapacket")))) {
    THtmlNode::WriteHTML(Out);
    return;
  }
  // Set before generating, so a WriteHTML call on this element during generation writes it as it
  // stands instead of generating again.
  Generated = true;
  if (Tag == u"datapacket") GenerateContent();
  if (!Nodes) return;
  for (THtNode* child : *Nodes)
    if (child) WriteNodeHTML(*child, Out);
}

void TDatapacketElement::GenerateContent() {
  // Repeats the nesting test of WriteHTML for code that calls this virtual method directly.
  for (THtNode* p = Parent; p; p = p->GetParent())
    if (AsciiEqualsIgnoreCase(WStringView(p->Tag), WStringView(u"DATAPACKET"))) return;
  TDatapacketProcessor processor;
  Generated = true;
  // The definition text must be taken before SetTag clears the tag below, since the processor
  // parses the element as it was written.
  const WString text = GetOuterHTML();
  processor.LoadDefinition(this, text);
  SetTag(WStringView());
  const WString html = processor.Render();
  SetOuterHTML(u"<container>" + html + u"</container>");
}

void RegisterDatapacketTag() { RegisterReportTag(u"datapacket", &TDatapacketElement::ClassInfo()); }

// ---------------------------------------------------------------------------
// TDatapacketProcessor: definition
// ---------------------------------------------------------------------------

TDatapacketProcessor::TDatapacketProcessor() = default;

TDatapacketProcessor::~TDatapacketProcessor() {
  // Templates and totals refer to rows; they go before the rows.
  TotalList.reset();
  // Each detail holds a raw Master pointer to this object, so the details are destroyed while its
  // rows still exist.
  Details.clear();
  OwnedRowData.reset();
}

// Zero before a definition is loaded. Field does not test for null or range, so callers stay below
// this count.
int32_t TDatapacketProcessor::FieldCount() const { return Fields ? Fields->GetCount() : 0; }
THtXMLNode* TDatapacketProcessor::Field(int32_t I) const { return Fields->GetNode(I); }
// Zero also when there is no row data at all, which is a valid state after FetchData. Row relies
// on this count in the same way as Field.
int32_t TDatapacketProcessor::RowCount() const { return RowData ? RowData->GetCount() : 0; }
THtXMLNode* TDatapacketProcessor::Row(int32_t I) const { return RowData->GetNode(I); }

// The class test makes the cast valid. Null means the element is not under a report document; the
// processor then uses the default adapter and does without context, report variables and the
// report's row limit.
THtReportDocument* TDatapacketProcessor::ReportDocument() const {
  return Report && Report->ClassType().InheritsFrom(&THtReportDocument::ClassInfo())
             ? static_cast<THtReportDocument*>(Report)
             : nullptr;
}

// OwnedDefinition owns the parsed tree, and Definition, Metadata, Fields and inline RowData point
// into it, so they are valid just as long as it is. Details are loaded recursively with the same
// Element and therefore share the same Report.
void TDatapacketProcessor::LoadDefinition(THtNode* Element, const WString& Text) {
  Report = Element ? Element->GetRoot() : nullptr;
  OwnedDefinition = THtXMLNode::CreateXML(Text);
  Definition = OwnedDefinition.get();
  Metadata = Definition->FindNode(u"metadata");
  if (!Metadata) HtRaise<EHtReportException>("METADATA not found in datapacket");
  Fields = Metadata->FindNode(u"fields");
  if (!Fields) Fields = Metadata->Add(u"fields");
  // Other children are removed so that a child index is also a field index. Going backwards keeps
  // the indexes still to be visited unchanged by a deletion.
  for (int32_t i = Fields->GetCount(); i-- > 0;) {
    THtNode* child = Fields->GetChildNodes(i);
    if (!child || child->Tag != u"field") Fields->DeleteNode(i);
  }
  // RowSpans has a fixed size of kDatapacketMaxFields, so a longer field list must stop here.
  if (Fields->GetCount() > kDatapacketMaxFields)
    HtRaise<EHtReportException>("Too many fields in datapacket ({}, at most {})", Fields->GetCount(),
                                kDatapacketMaxFields);
  Minimize = AttrIs(Definition, u"minimize", u"true");
  RowData = Definition->FindNode(u"rowdata");
  const WString group = Attr(Metadata, u"group");
  // Splits at commas and drops empty parts: "A,,B" gives A and B. GroupFields stays null when
  // there is no group attribute.
  if (!group.empty()) {
    GroupFields = std::make_unique<std::vector<WString>>();
    size_t start = 0;
    while (start <= group.size()) {
      size_t comma = group.find(u',', start);
      if (comma == WString::npos) comma = group.size();
      if (comma > start) GroupFields->push_back(group.substr(start, comma - start));
      start = comma + 1;
    }
  }
  THtXMLNode* sql = Metadata->FindNode(u"sql");
  const WString type = sql ? Attr(sql, u"type") : WString();
  if (THtReportDocument* report = ReportDocument())
    Adapter = report->GetAdapter(type);
  else
    Adapter = DefaultReportAdapter();
  if (auto* xml = dynamic_cast<THtXMLAdapter*>(Adapter)) xml->Report = ReportDocument();
  // A detail takes its query parameters from Master->CurrentRow, which is not a rendered row yet
  // while definitions load, so its fetch is left for later.
  if (!Master) FetchData();
  for (int32_t i = 0; i < Definition->GetCount(); ++i) {
    THtXMLNode* child = Definition->GetNode(i);
    if (!child || child->Tag != u"detail") continue;
    auto detail = std::make_unique<TDatapacketProcessor>();
    // Master must be set before LoadDefinition, which would otherwise fetch the detail's rows at
    // once.
    detail->Master = this;
    TDatapacketProcessor* d = detail.get();
    Details.push_back(std::move(detail));
    // The detail parses its own copy of the XML, so changes to its fields do not reach this
    // definition's tree.
    d->LoadDefinition(Element, child->GetXML());
  }
  // A table with details has no default header section and no enclosing table tag; body and footer
  // are put out bare.
  if (Details.empty())
    TableTemplate = MakeTemplate(Definition->FindNode(u"template-table"),
                                 u"<thead>{{{header}}}</thead>\r\n<tbody>{{{body}}}</tbody>\r\n<tfoot>{{{footer}}}</tfoot>",
                                 u"<table {{{attributes}}}>", u"</table>");
  else
    TableTemplate = MakeTemplate(Definition->FindNode(u"template-table"), u"{{{body}}}{{{footer}}}", u"", u"");
}

// ---------------------------------------------------------------------------
// Variables and expressions
// ---------------------------------------------------------------------------

void TDatapacketProcessor::GetVariable(TExVariable& Variable) {
  // A value that did not come from this handler belongs to the script and is left alone. Variables
  // in answered_ are filled again on each read, which lets one compiled expression serve many
  // rows.
  if (!Variable.Value.IsEmpty() && !answered_.contains(&Variable)) return;
  answered_.insert(&Variable);
  const WString& name = Variable.Name;
  if (ExprRow && ExprRow->Attributes && ExprRow->Attributes->Count() > 0) {
    const WString upper = UpperText(name);
    if (ExprRow->HasAttribute(upper)) {
      Variable.Value = TScriptValue::Wide(Attr(ExprRow, upper));
      return;
    }
    const WString lower = HtWideLower(name);
    if (ExprRow->HasAttribute(lower)) {
      Variable.Value = TScriptValue::Wide(Attr(ExprRow, lower));
      return;
    }
  } else {
    // Without a row, or with one that has no attributes, even the built-in names give empty text.
    Variable.Value = TScriptValue::Wide(WString());
    return;
  }
  THtReportDocument* report = ReportDocument();
  if (AsciiEqualsIgnoreCase(WStringView(name), WStringView(u"rownum"))) {
    // Counts from zero. During filtering it is the number of rows kept so far.
    Variable.Value = TScriptValue::Integer(RowIndex);
  } else if (AsciiEqualsIgnoreCase(WStringView(name), WStringView(u"context")) && report) {
    Variable.AssignObject(report->Context.get(), THtXMLNode::ClassInfo());
  } else if (AsciiEqualsIgnoreCase(WStringView(name), WStringView(u"masterdata"))) {
    if (Master && Master->CurrentRow)
      Variable.AssignObject(Master->CurrentRow, THtXMLNode::ClassInfo());
    else
      Variable.Value = TScriptValue();
  } else if (AsciiEqualsIgnoreCase(WStringView(name), WStringView(u"currentrow"))) {
    Variable.AssignObject(ExprRow, THtXMLNode::ClassInfo());
  } else if (AsciiEqualsIgnoreCase(WStringView(name), WStringView(u"field"))) {
    Variable.Value = TScriptValue::Wide(CurrentField ? Attr(CurrentField, u"name") : WString());
  } else {
    Variable.Value = TScriptValue::Wide(WString());
  }
}

// The objects are registered as they are at the time of the call, so RowData and
// Master->CurrentRow must be settled first.
void TDatapacketProcessor::AddStandardVariables(THtScriptParser& Parser) {
  Parser.AddObject(u"datapacket", Definition, THtXMLNode::ClassInfo());
  Parser.AddObject(u"rowdata", RowData, THtXMLNode::ClassInfo());
  Parser.AddObject(u"fields", Fields, THtXMLNode::ClassInfo());
  if (THtReportDocument* report = ReportDocument()) {
    Parser.AddObject(u"report", report, THtReportDocument::ClassInfo());
    Parser.AddObject(u"context", report->Context.get(), THtXMLNode::ClassInfo());
  }
  if (Master) Parser.AddObject(u"masterdata", Master->CurrentRow, THtXMLNode::ClassInfo());
}

namespace {

// An expression compiled over its own parser with the processor's variable
// handler (and, when Totals is set, the function "totals").
std::unique_ptr<TScriptExpression> CompileExpression(const WString& Text, TDatapacketProcessor& P,
                                                     const std::function<void(THtScriptParser&)>& Setup) {
  // The handler keeps a reference to P, so the expression must not outlive the processor. Handler,
  // run budget and Setup are in place before the first token is read, since compiling starts from
  // that token.
  auto e = std::make_unique<TScriptExpression>();
  e->OwnParser() = std::make_unique<THtScriptParser>(Text);
  e->OwnParser()->OnGetVariable = [&P](TExVariable& V) { P.GetVariable(V); };
  BudgetReportScript(*e->OwnParser(), P.ReportDocument());
  if (Setup) Setup(*e->OwnParser());
  e->OwnParser()->Tokenizer->NextSignificant();
  e->CompileFrom(*e->OwnParser());
  return e;
}

}  // namespace

WString TDatapacketProcessor::Evaluate(const WString& Text, THtNode* ARow) {
  if (Text.empty() || Text[0] != u'=') return Text;
  // answered_ holds addresses of variables. They are dropped here in case an earlier evaluation
  // threw, and again before this expression is destroyed, because a new variable could reuse an
  // old address and be taken for an answered one.
  answered_.clear();
  auto e = CompileExpression(Text.substr(1), *this, [this](THtScriptParser& Parser) { RegisterTotals(Parser); });
  // ARow must be an XML node or null, as the cast is unchecked. ExprRow keeps pointing to it after
  // the return.
  ExprRow = static_cast<THtXMLNode*>(ARow);
  const WString result = e->Evaluate().ToWideString();
  answered_.clear();
  return result;
}

// A path wins over the name, and the exact name wins over its lower-case form. An attribute that
// is present but empty counts as found. Needs BuildFieldInfo; an index outside FieldInfo gives
// empty text.
WString TDatapacketProcessor::GetFieldValue(THtNode* ARow, int32_t I) const {
  if (!ARow || I < 0 || size_t(I) >= FieldInfo.size()) return {};
  const TDatapacketFieldInfo& info = FieldInfo[size_t(I)];
  if (!info.Path.empty()) return ARow->SelectValue(WStringView(info.Path));
  if (ARow->HasAttribute(info.Name)) return Attr(ARow, info.Name);
  const WString lower = HtWideLower(info.Name);
  return Attr(ARow, lower);
}

void TDatapacketProcessor::BuildFieldInfo() {
  FieldInfo.clear();
  for (int32_t i = 0; i < FieldCount(); ++i) {
    THtXMLNode* f = Field(i);
    TDatapacketFieldInfo info;
    info.Name = Attr(f, u"name");
    info.Path = Attr(f, u"path");
    const WString precision = Attr(f, u"precision");
    info.HasPrecision = !precision.empty();
    int64_t p = 0;
    // Clamped to 0..15: "20" gives 15 and "-1" gives 0. Text that is not a number leaves 0, though
    // HasPrecision is still true.
    if (TryInt(precision, p)) info.Precision = int32_t(std::clamp<int64_t>(p, 0, 15));
    FieldInfo.push_back(std::move(info));
  }
}

// Compiles each field's value attribute once, then runs it over all rows. The whole attribute is
// the expression, without the leading "=" that Evaluate looks for.
void TDatapacketProcessor::ComputeFields() {
  std::vector<std::pair<WString, std::unique_ptr<TScriptExpression>>> computed;
  for (int32_t i = 0; i < FieldCount(); ++i) {
    const WString value = Attr(Field(i), u"value");
    if (!value.empty()) computed.emplace_back(Attr(Field(i), u"name"), CompileExpression(value, *this, nullptr));
  }
  if (computed.empty()) return;
  for (int32_t r = 0; r < RowCount(); ++r) {
    ExprRow = Row(r);
    RowIndex = r;
    // Results are written to the row in field order, so an expression can use a field computed
    // before it: GROSS can read NET if NET comes first.
    for (auto& [name, e] : computed) {
      try {
        ExprRow->SetAttributeValue(name, e->Evaluate().ToWideString());
      } catch (const EHtScriptAbort&) {
        throw;  // a run limit ends the report
      } catch (const std::exception& ex) {
        // The cell reports the error (rendered marked, never as a value, and
        // left out of the totals).
        ExprRow->SetAttributeValue(name, u"");
        ExprRow->SetAttributeValue(name + u"_ERROR", Utf8ToWide(ex.what()));
        ExprRow->SetAttributeValue(name + u"_CLASS", u"error");
      }
    }
  }
  // The compiled expressions end with this function, so their variable addresses must not stay in
  // the set.
  answered_.clear();
}

// Cuts rows from the end and appends one row that stands for them, with sums for fields marked
// total="sum". With 25 plain rows and a MaxCount of 10, 15 are deleted and the new eleventh row
// starts with "...(15)". Rows already within the limit are left unchanged. FieldInfo must be built
// first, as it supplies the attribute names.
void TDatapacketProcessor::LimitRows(int32_t MaxCount) {
  const int32_t n = std::max(MaxCount, 0);
  if (n >= RowCount()) return;
  std::vector<double> sums(static_cast<size_t>(FieldCount()), 0.0);
  std::vector<bool> summed(static_cast<size_t>(FieldCount()));
  for (int32_t f = 0; f < FieldCount(); ++f) summed[size_t(f)] = AttrIs(Field(f), u"total", u"sum");
  int32_t removed = RowCount() - n;
  for (int32_t i = RowCount() - 1; i >= 0 && RowCount() > n; --i) {
    THtXMLNode* r = Row(i);
    if (AttrIs(r, u"type", u"total")) {
      --removed;
      continue;
    }
    for (int32_t f = 0; f < FieldCount(); ++f)
      if (summed[size_t(f)] && size_t(f) < FieldInfo.size())
        sums[size_t(f)] += DatapacketNumber(Attr(r, FieldInfo[size_t(f)].Name));
    RowData->DeleteNode(i);
  }
  if (FieldInfo.empty()) return;
  THtXMLNode* more = RowData->AppendNode(THtXMLNode::CreateNode(u"R", nullptr, u""));
  more->SetAttributeValue(FieldInfo[0].Name, u"...(" + IntText(removed) + u")");
  // Starts at 1 because the first field holds the "...(n)" text, so a sum of that field is not
  // shown.
  for (int32_t f = 1; f < FieldCount(); ++f)
    if (summed[size_t(f)]) more->SetAttributeValue(FieldInfo[size_t(f)].Name, DefaultFloatText(sums[size_t(f)]));
}

// ---------------------------------------------------------------------------
// FetchData
// ---------------------------------------------------------------------------

void TDatapacketProcessor::FetchData() {
  OwnedRowData.reset();
  RowData = Definition->FindNode(u"rowdata");
  if (!RowData && !Adapter) HtRaise<EHtReportException>("No SQL adapter available");
  THtReportDocument* report = ReportDocument();
  THtXMLNode* sql = Metadata->FindNode(u"sql");
  // Query rows replace inline rows when the result has a ROWDATA node; otherwise the inline rows
  // stay in use.
  if (sql && Adapter) {
    // The query runs as written: values reach the database only as bound
    // ":name" parameters (the adapter refuses a text with a placeholder).
    const WString text = sql->GetNodeText();
    THtSQLParams params;
    if (auto* xml = dynamic_cast<THtXMLAdapter*>(Adapter)) {
      // The XML adapter gets no parameter list; it is given the master's current row as its node
      // instead, renewed on each fetch.
      xml->CurrentNode = Master ? Master->CurrentRow : nullptr;
    } else {
      std::vector<std::string> names;
      ExtractParamNames(text, names);
      for (const std::string& n : names) {
        const WString name = Utf8ToWide(n);
        WString value;
        // In a detail the master row comes first, and an empty value there falls back to the
        // report context. At the top level a GetParamValue callback, when set, replaces the
        // context lookup entirely.
        if (Master) {
          value = Attr(Master->CurrentRow, UpperText(name));
          if (value.empty() && report) value = Attr(report->Context.get(), name);
        } else if (report && report->GetParamValue) {
          value = report->GetParamValue(this, name);
        } else if (report) {
          value = report->Context->HasAttribute(name) ? Attr(report->Context.get(), name)
                                                      : Attr(report->Context.get(), UpperText(name));
        }
        params.push_back({n, value});
      }
    }
    // The adapter is not owned here, so the limit is put back to 0 after the query, also when it
    // throws, and cannot carry over to another query.
    Adapter->MaxCount = report ? report->MaxCount : 0;
    std::unique_ptr<THtXMLNode> packet;
    try {
      packet = Adapter->Query(text, params);
    } catch (...) {
      Adapter->MaxCount = 0;
      throw;
    }
    Adapter->MaxCount = 0;
    if (packet) {
      if (THtXMLNode* rows = packet->FindNode(u"ROWDATA")) {
        // The rows are moved out of the packet, which is destroyed at the end of this block.
        OwnedRowData.reset(static_cast<THtXMLNode*>(packet->ExtractNode(rows).release()));
        RowData = OwnedRowData.get();
      }
      if (THtXMLNode* pf = packet->FindNode(u"METADATA/FIELDS")) {
        for (int32_t i = 0; i < pf->GetCount(); ++i) {
          THtXMLNode* from = pf->GetNode(i);
          if (!from || from->Tag != u"FIELD") continue;
          // The result's metadata fills gaps in declared fields and never overrides the
          // definition. Result columns that the definition does not declare are skipped.
          THtXMLNode* to = Fields->ChildByAttribute("name", Attr(from, u"name"));
          if (!to) continue;
          if (Attr(to, u"type").empty()) to->SetAttributeValue(u"type", Attr(from, u"type"));
          // Captions come from the database: escaped, since header cells are
          // read back as XML.
          if (Attr(to, u"caption").empty()) to->SetAttributeValue(u"caption", XMLEncode(Attr(from, u"caption")));
          // Read after the type was filled in, so a float type that came from the database also
          // gets the alignment and format defaults.
          const bool isFloat = Attr(to, u"type") == u"float";
          if (Attr(to, u"align").empty() && isFloat) to->SetAttributeValue(u"align", u"right");
          if (Attr(to, u"format").empty() && isFloat) to->SetAttributeValue(u"format", u"#,0.##;-#,0.##");
        }
      }
    }
  }
  const WString filter = sql ? Attr(sql, u"filter") : WString();
  if (!filter.empty() && RowData) {
    auto e = CompileExpression(filter, *this, [this](THtScriptParser& Parser) { AddStandardVariables(Parser); });
    std::vector<bool> keep(static_cast<size_t>(RowCount()));
    int32_t kept = 0;
    for (int32_t i = 0; i < RowCount(); ++i) {
      ExprRow = Row(i);
      RowIndex = kept;  // the row's index once the rows before it are filtered
      TScriptValue v = e->Evaluate();
      // A row is dropped only on a boolean false. A filter that yields a number or text keeps the
      // row, even for 0 or empty text.
      keep[size_t(i)] = !(v.VarType() == varBoolean && !v.ToBoolean());
      kept += keep[size_t(i)] ? 1 : 0;
    }
    // Cleared before CompactRows so that ExprRow cannot point to a removed row.
    ExprRow = nullptr;
    CompactRows(RowData, keep);
    answered_.clear();
  }
  std::unique_ptr<THtScriptParser> script;
  // Runs on the filtered rows, before computed fields, so the expressions see what the script
  // changed. The parser is kept until the end for "aftertotals" and is released on the error paths
  // as well.
  if (THtXMLNode* s = Metadata->FindNode(u"script")) {
    script = std::make_unique<THtScriptParser>(s->GetNodeText());
    BudgetReportScript(*script, report);
    if (report) {
      for (const auto& [name, node] : report->Variables)
        if (node) script->AddObject(name, node, THtXMLNode::ClassInfo());
      for (const THtReportScriptObject& entry : report->ScriptObjects)
        if (entry.Object && entry.Class) script->AddObject(entry.Name, entry.Object, *entry.Class);
    }
    AddStandardVariables(*script);
    try {
      script->Run();
    } catch (...) {
      HtFreeScript(script);
      throw;
    }
  }
  // Template mode skips computed fields, transform and totals, but still sorts and limits the
  // rows.
  const bool templateMode = report && report->TemplateMode;
  if (!templateMode) {
    ComputeFields();
    Transform();
  }
  const WString order = sql ? Attr(sql, u"order") : WString();
  if (!order.empty() && RowCount() > 0) {
    WString key = order;
    // The "^" marks are removed just for finding the field; SortNodes gets the order text
    // unchanged. For "^PRICE" the type of PRICE selects the mode. A key that matches no field,
    // such as a list of two names, sorts as text.
    std::erase(key, u'^');
    THtXMLNode* f = Fields->ChildByAttribute("name", key);
    const WString type = f ? HtWideLower(Attr(f, u"type")) : WString();
    THtSortMode mode = THtSortMode::smText;
    if (type == u"float") mode = THtSortMode::smNumber;
    if (type == u"date" || type == u"datetime") mode = THtSortMode::smDate;
    RowData->SortNodes(order, false, mode);
  }
  // Must follow Transform, which works on the table's columns, and precede LimitRows, which reads
  // FieldInfo.
  BuildFieldInfo();
  const WString maxcount = sql ? Attr(sql, u"maxcount") : WString();
  // A limit of the definition itself, apart from the report's MaxCount given to the adapter. The
  // clamp keeps the value within int32_t and turns a negative one into 0.
  if (!maxcount.empty() && RowData) LimitRows(int32_t(std::clamp<int64_t>(StrToIntChecked(maxcount), 0, INT32_MAX)));
  if (!templateMode) BuildTotals();
  if (script) {
    try {
      // The function is optional. It is called on the same parser that ran the script, once the
      // rows are final.
      if (script->FindFunction("aftertotals")) {
        TScriptValue ignored;
        script->CallFunction("aftertotals", {}, ignored);
      }
    } catch (...) {
      HtFreeScript(script);
      throw;
    }
    HtFreeScript(script);
  }
}

}  // namespace ht
