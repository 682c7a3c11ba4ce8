// The report-objects block: queries through adapters, values of script
// expressions, object scripts and required parameters.
#include "base/htutils_case.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_tree.h"
#include "reports/htreports.h"
#include "reports/httemplates.h"
#include "script/htscriptparse.h"
#include "script/htscriptparse_expr.h"

namespace ht {

namespace {

// Depth-first search in document order, with Root itself tested first. Children are pushed last to
// first so that the first child is popped next. The explicit stack keeps deeply nested markup from
// using up the call stack. The tag must match exactly, including case.
THtNode* FindFirstTag(THtNode* Root, WStringView Tag) {
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* node = stack.back();
    stack.pop_back();
    if (node->Tag == Tag) return node;
    if (!node->Nodes) continue;
    for (int32_t i = node->GetCount(); i-- > 0;)
      if (THtNode* child = node->GetChildNodes(i)) stack.push_back(child);
  }
  return nullptr;
}

WString AsciiUpperText(WStringView S) {
  WString r(S);
  for (WChar& c : r) c = AsciiUpper(c);
  return r;
}

// A value of Source's attribute Name, else of its upper-cased name.
WString ParamValue(const THtNode* Source, const WString& Name) {
  if (!Source) return {};
  if (Source->HasAttribute(Name)) return Source->GetAttribute(Name);
  return Source->GetAttribute(AsciiUpperText(Name));
}

THtXMLNode* FindRowData(THtNode* Packet) {
  THtNode* node = FindFirstTag(Packet, u"ROWDATA");
  return node ? dynamic_cast<THtXMLNode*>(node) : nullptr;
}

}  // namespace

// The result points into objectsTree_ and dies with it, so it must not be kept across a
// LoadObjects call.
THtNode* THtReportDocument::FindObjectsBlock() const {
  return objectsTree_ ? FindFirstTag(objectsTree_.get(), u"report-objects") : nullptr;
}

// Without a type name the report's own adapter is used, else the default one, which may be null. A
// named type gets a new instance on each call; OwnedAdapters keeps it, and the caller only borrows
// the pointer. An unknown name gives null, which the callers turn into an exception.
THtSQLAdapter* THtReportDocument::GetAdapter(const WString& TypeName) {
  if (TypeName.empty()) return Adapter ? Adapter : DefaultReportAdapter();
  const THtSQLAdapterClass* cls = FindAdapterClass(WideToUtf8(TypeName));
  if (!cls) return nullptr;
  OwnedAdapters.push_back(cls->Create());
  return OwnedAdapters.back().get();
}

THtSQLParams THtReportDocument::QueryParams(THtSQLAdapter& A, const WString& SQL, THtXMLNode* Source) {
  THtSQLParams params;
  // An XML adapter gets the report and the source node themselves instead of bound values, so its
  // parameter list stays empty.
  if (auto* xml = dynamic_cast<THtXMLAdapter*>(&A)) {
    xml->Report = this;
    xml->CurrentNode = Source;
    return params;
  }
  std::vector<std::string> names;
  ExtractParamNames(SQL, names);
  for (const std::string& name : names) {
    bool seen = false;
    // A name used several times is bound once, in order of first appearance. ExtractParamNames
    // lower-cases names, so ":ID" and ":id" count as the same one.
    for (const THtSQLParam& p : params) seen = seen || p.Name == name;
    if (!seen) params.push_back({name, ParamValue(Source, Utf8ToWide(name))});
  }
  return params;
}

namespace {

// Whether Text may hold a block of report objects: whether it names
// "report-objects" anywhere, in any case.
bool NamesObjectsBlock(WStringView Text) {
  constexpr WStringView kName = u"report-objects";
  // Looks for the hyphen and compares around it: 6 characters stand before it and 8 from it on. In
  // "<report-objects>" the hyphen is at 7, 7 + 8 = 15 fits the length of 16, and the 14 characters
  // from 1 match.
  for (size_t at = Text.find(u'-'); at != WStringView::npos; at = Text.find(u'-', at + 1))
    if (at >= 6 && at + 8 <= Text.size() && AsciiEqualsIgnoreCase(Text.substr(at - 6, kName.size()), kName))
      return true;
  return false;
}

}  // namespace

void THtReportDocument::LoadObjects() {
  // Dropped before the early return, so that a text without a block does not keep the objects of
  // an earlier load.
  objectsTree_.reset();
  // A report without a block of objects is not read into a tree of its
  // own only to find none: that tree held every node of the report (a
  // million rows of a chart) beside the one the report is written from.
  if (!NamesObjectsBlock(Text)) return;
  objectsTree_ = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"div");
  auto* root = static_cast<THtmlNode*>(objectsTree_.get());
  THtmlParser parser(Text, false);
  parser.NoCharset = true;
  SetParserRoot(parser, root, root);
  ReadAllChildren(*root, parser);
  THtNode* block = FindObjectsBlock();
  if (!block || !block->Nodes) return;
  const bool silentBlock = block->GetAttribute(u"silent") == u"true";
  // Objects load in document order, so one can use the variables and context values set by those
  // before it.
  for (int32_t i = 0; i < block->GetCount(); ++i) {
    THtNode* object = block->GetChildNodes(i);
    if (!object || object->Tag != u"object") continue;
    try {
      LoadObject(*object);
    } catch (const EHtException&) {
      // "silent" on the block covers all its objects, on an object just that one. The loop then
      // goes on with the next object, while anything the failed one had already registered
      // remains. Exceptions that are not an EHtException pass through even when silent.
      if (!silentBlock && object->GetAttribute(u"silent") != u"true") throw;
    }
  }
}

void THtReportDocument::LoadObject(THtNode& Object) {
  const WString name = Object.GetAttribute(u"name");
  const WString required = Object.GetAttribute(u"requires");
  // "requires" is expanded as a template, and a blank result means the parameters are missing.
  // This is tested first, so neither query nor script runs without them.
  if (!required.empty() && BlankString(ExpandTemplate(required))) {
    const WString& message = Object.GetAttribute(u"requires-message");
    if (!message.empty()) HtRaise<EHtReportException>("{}", WideToUtf8(message));
    HtRaise<EHtReportException>("Report requires {} parameters", WideToUtf8(required));
  }
  // The query text is used as written: values reach the database only as
  // bound parameters, never pasted into the text (the adapter refuses a
  // text that still holds a placeholder).
  const WString sql = Object.GetAttribute(u"sql");
  if (!sql.empty()) {
    const WString& type = Object.GetAttribute(u"type");
    THtSQLAdapter* adapter = GetAdapter(type);
    if (!adapter) HtRaise<EHtReportException>("No SQL adapter found for type {}", WideToUtf8(type));
    const THtSQLParams params = QueryParams(*adapter, sql, Context.get());
    std::unique_ptr<THtXMLNode> packet = adapter->Query(sql, params);
    THtXMLNode* rows = packet ? FindRowData(packet.get()) : nullptr;
    THtNode* first = rows && rows->GetCount() > 0 ? rows->GetChildNodes(0) : nullptr;
    // With no rows nothing is registered under the name by the query.
    if (first) {
      const THtAttributes* attrs = first->Attributes.get();
      // DataSetToPacket writes ROW as the first attribute, so a single row with just ROW and XML
      // comes from a query whose one filled column is named XML. That column's text is parsed and
      // becomes the variable, in place of the packet.
      if (rows->GetCount() == 1 && attrs && attrs->Count() == 2 && attrs->GetName(1) == u"XML") {
        RegisterVariable(name, THtXMLNode::CreateXML(attrs->GetValueByIndex(1)));
      } else {
        // The first row's attributes also go onto the packet's top node, so single-row results can
        // be read there without walking down to the row. This has to happen before the packet is
        // moved away.
        if (THtNode* dp = FindFirstTag(packet.get(), u"DATAPACKET")) static_cast<THtXMLNode*>(dp)->AssignAttributes(*first);
        RegisterVariable(name, std::move(packet));
      }
    }
  }
  const WString value = Object.GetAttribute(u"value");
  if (!value.empty()) {
    // Unlike a query result, the value becomes an attribute of the context. Later objects can
    // therefore use it as a query parameter, since LoadObject binds from Context. The variable
    // handler must be set before Evaluate, which calls on it for names.
    TScriptExpression expression(value);
    BudgetReportScript(*expression.OwnParser(), this);
    expression.OwnParser()->OnGetVariable = [this](TExVariable& V) { ResolveVariable(V); };
    // The result is data: it is stored as it is and never expanded again.
    Context->SetAttributeValue(name, expression.Evaluate().ToWideString());
  }
  for (int32_t i = 0; Object.Nodes && i < Object.GetCount(); ++i) {
    THtNode* child = Object.GetChildNodes(i);
    if (child && child->Tag == u"script") {
      // Without a query the script gets an empty node under the object's name to fill. With one,
      // it works on the query's result.
      if (sql.empty()) RegisterVariable(name, THtXMLNode::CreateXML(u"<Object/>"));
      RunObjectScript(Object, *child);
      // Only the first script child of an object is run.
      break;
    }
  }
}

void THtReportDocument::RunObjectScript(THtNode& Object, THtNode& Script) {
  auto script = std::make_unique<THtScriptParser>(WString(Script.Content));
  script->SetUnitName(ReportName + "." + WideToUtf8(Object.GetAttribute(u"name")));
  BudgetReportScript(*script, this);
  // All objects are made known before Run. Null entries are skipped, so a script does not see
  // their names.
  for (const auto& [name, node] : Variables)
    if (node) script->AddObject(name, node, THtXMLNode::ClassInfo());
  for (const THtReportScriptObject& entry : ScriptObjects)
    if (entry.Object && entry.Class) script->AddObject(entry.Name, entry.Object, *entry.Class);
  script->AddObject(u"report", this, THtReportDocument::ClassInfo());
  script->AddObject(u"context", Context.get(), THtXMLNode::ClassInfo());
  try {
    script->Run();
  } catch (...) {
    // The script is released on both paths, here before the exception goes on to LoadObject, which
    // may silence it.
    HtFreeScript(script);
    throw;
  }
  HtFreeScript(script);
}

// The first match wins: a value already set, a registered variable, a script object, then a
// context attribute. For "Total" the attribute "TOTAL" is tried before "total".
void THtReportDocument::ResolveVariable(TExVariable& Variable) {
  if (!Variable.Value.IsEmpty()) return;
  const WString name = HtWideLower(Variable.Name);
  if (THtXMLNode* node = GetVariable(name)) {
    Variable.AssignObject(node, THtXMLNode::ClassInfo());
    return;
  }
  for (const THtReportScriptObject& entry : ScriptObjects)
    if (entry.Object && entry.Class && HtWideLower(entry.Name) == name) {
      Variable.AssignObject(entry.Object, *entry.Class);
      return;
    }
  const WString upper = HtWideUpper(name);
  Variable.Value =
      TScriptValue::Wide(Context->HasAttribute(upper) ? WString(Context->GetAttribute(upper)) : WString(Context->GetAttribute(name)));
}

void THtReportDocument::RequestData(THtTemplate& Template, const std::string& Request) {
  // Cuts the request at the first parenthesis: "orders(5)" asks for "orders". Without one, find
  // gives npos and the whole text is the name.
  const std::string nameText = Request.substr(0, Request.find('('));
  const WString name = Utf8ToWide(nameText);
  THtNode* block = FindObjectsBlock();
  if (!block) return;
  THtNode* object = nullptr;
  for (int32_t i = 0; block->Nodes && i < block->GetCount() && !object; ++i) {
    THtNode* child = block->GetChildNodes(i);
    if (child && child->GetAttribute(u"name") == name) object = child;
  }
  if (!object) return;
  const WString sql = object->GetAttribute(u"sql");
  if (sql.empty()) return;
  const WString& type = object->GetAttribute(u"type");
  THtSQLAdapter* adapter = GetAdapter(type);
  if (!adapter) HtRaise<EHtReportException>("No SQL adapter found for type {}", WideToUtf8(type));
  // Parameters come from the node the template is working on, so a nested query can depend on the
  // row being written. The report's context serves when there is no such node.
  THtXMLNode* current = Template.Context.Node ? Template.Context.Node : Context.get();
  const THtSQLParams params = QueryParams(*adapter, sql, current);
  std::unique_ptr<THtXMLNode> packet = adapter->Query(sql, params);
  THtXMLNode* rows = packet ? FindRowData(packet.get()) : nullptr;
  // Without rows the template's variable is left as it was.
  if (!rows || rows->GetCount() == 0) return;
  if (THtNode* dp = FindFirstTag(packet.get(), u"DATAPACKET"))
    static_cast<THtXMLNode*>(dp)->AssignAttributes(*rows->GetChildNodes(0));
  // The template gets a plain pointer while Objects takes ownership. Moving the unique_ptr does
  // not move the node, so the pointer holds as long as Objects keeps the packet.
  Template.SetVariable(name, packet.get());
  Objects.push_back(std::move(packet));
}

}  // namespace ht
