// The report document: tag registry, default style, running a report text.
#include <algorithm>

#include "base/htutils_case.h"
#include "base/htutils_strings.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tree.h"
#include "markup/htmlpars_writer.h"
#include "reports/htdatapacket.h"
#include "reports/httemplates.h"
#include "reports/htreports.h"
#include "script/htscriptparse.h"

namespace ht {

HT_DEFINE_NODE_CLASS(THtReportDocument, THtmlNode)

namespace {

// Compares unit by unit after upper-casing, so names that differ in length never match.
bool SameTextIgnoringCase(WStringView A, WStringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (HtWideUpperChar(A[i]) != HtWideUpperChar(B[i])) return false;
  return true;
}

// Orders by upper-cased units, and a prefix comes before the longer name: "Ab" sorts before "abc".
// It returns 0 exactly when SameTextIgnoringCase is true, and RegisterVariable depends on the two
// agreeing.
int CompareIgnoringCase(WStringView A, WStringView B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const WChar a = HtWideUpperChar(A[i]), b = HtWideUpperChar(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Registries
// ---------------------------------------------------------------------------

TElementClasses& ReportTags() {
  // A local static is built on first use, so registrations from other modules during start-up work
  // in whatever order they run.
  static TElementClasses tags;
  return tags;
}

void RegisterReportTag(WStringView Name, const THtNodeClass* ElementClass) {
  TElementClasses& tags = ReportTags();
  // Set here rather than once at start, so that the registry also works again after
  // ClearReportTags.
  if (!tags.TextClass) tags.TextClass = &THtmlNode::ClassInfo();
  if (Name == u"*") tags.DefaultClass = ElementClass;
  tags.RegisterClass(Name, ElementClass);
}

// Afterwards the tags must be registered again before a report is parsed. Registering one tag
// brings TextClass back, but DefaultClass stays null until "*" is registered.
void ClearReportTags() {
  TElementClasses& tags = ReportTags();
  tags.Clear(16);
  tags.DefaultClass = nullptr;
  tags.TextClass = nullptr;
}

// Must run before a report with these elements is parsed, because GetNodeClass gives an
// unregistered tag no picture-writing class.
void RegisterStandardReportTags() {
  RegisterReportTag(u"barcode", &TBarcodeElement::ClassInfo());
  RegisterReportTag(u"qrcode", &TQRCodeElement::ClassInfo());
  RegisterDatapacketTag();
}

// The pieces join into one string, so each starts with a space to keep neighbouring rules apart.
// The doubled backslashes leave a single one for CSS, which reads \25BC as a character code.
WString StandardReportStyle() {
  return u"body {background: white} @page {margin: 5mm 5mm}\r\n"
         u" .page, .pagecount {display: inline} .page:before {content: counter(page)}"
         u" .pagecount:before {content: counter(pagecount)}\r\n"
         u" .float {text-align: right} .integer {text-align: center}\r\n"
         u" .date {text-align: center} table {border-collapse: collapse}\r\n"
         u" .sort-up:after {content: \" \\25BC\"; text-decoration: none}"
         u" .sort-down:after {content: \" \\25B2\"; text-decoration: none}\r\n"
         u" th a {color: inherit; text-decoration: none} th a:hover {text-decoration: underline}\r\n"
         u" .pageheader {position: running(heading); text-align: center;}\r\n"
         u" .pagefooter {position: running(footer); text-align: center;}\r\n"
         u" .group-tag {display: inline-block; background: #8a8; border: solid white 1px; border-radius: 3px;"
         u" box-shadow: 3 3 3 #444; draggable: true; color: white; margin: 1 4; padding: 2 4;}\r\n"
         u" .group-tag a {color: inherit; text-decoration: none}\r\n"
         u" pagebreak {display: block; page-break-after: always}\r\n"
         u" .chartmenubutton {color: gray; position: absolute; margin-left: 5px; margin-top: 10px; display: none;}\r\n"
         u" .chartmenu {visibility: hidden; position: absolute; opacity: 0;  transition: all 0.3s ease;  top: 30px;"
         u" width: 100px; border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa}\r\n"
         u" .chartsubmenu {display: none;  position: absolute; color: gray; left: 80px; width: 150px;"
         u" border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa}\r\n"
         u" .chartmenu-item {padding: 3px 3px} .chartmenu-item:hover .chartsubmenu {display: block;  opacity: 0.95;"
         u" top: 0px}\r\n"
         u" .chartmenu-item:hover {background: highlight; color: white;} .chart:hover .chartmenubutton"
         u" {display: block}\r\n"
         u" .chartmenubutton:hover .chartmenu {visibility: visible; opacity: 0.95; top: 20px}"
         u" .sidebutton {display: none} svg:hover .sidebutton {display: inline}"
         u" .valuemark {font-size: 9px; color: navy}";
}

// Each document reads this in its constructor, so a host that wants another style must assign it
// before creating the document.
WString& DefaultReportStyle() {
  static WString style = StandardReportStyle();
  return style;
}

THtSQLAdapter*& DefaultReportAdapter() {
  static THtSQLAdapter* adapter = nullptr;
  return adapter;
}

// ---------------------------------------------------------------------------
// THtReportDocument
// ---------------------------------------------------------------------------

THtReportDocument::THtReportDocument()
    : Context(THtXMLNode::CreateXML(u"<C/>")),
      ScriptStepLimit(HtDocumentScriptStepLimit),
      ScriptTimeLimitMs(HtDocumentScriptTimeLimitMs) {
  Context->SetAttributeValue(u"defaultstyle", DefaultReportStyle());
}

// Nodes is inherited, so without this line it would be destroyed only after the members of this
// class, among them Objects, which owns variables.
THtReportDocument::~THtReportDocument() {
  // The tree goes first: its elements may still point at variables.
  Nodes.reset();
}

std::unique_ptr<THtReportDocument> THtReportDocument::CreateFromText(const WString& AText) {
  auto doc = std::make_unique<THtReportDocument>();
  doc->SetText(AText);
  return doc;
}

// An element given as context decides for itself; the report registry applies only to the document
// or when there is no context.
const THtNodeClass* THtReportDocument::GetNodeClass(WStringView Tag, THtNode* AContext) {
  if (AContext && AContext != this) return AContext->GetNodeClass(Tag, nullptr);
  const TElementClasses& tags = ReportTags();
  const THtNodeClass* cls = tags.GetClass(Tag);
  // An unregistered tag becomes a plain THtmlNode instead of the registry's fallback class.
  if (!cls || cls == tags.FallbackClass) return &THtmlNode::ClassInfo();
  return cls;
}

void THtReportDocument::WriteHTML(TFastString& Out) {
  if (!Nodes) return;
  for (THtNode* child : *Nodes)
    if (child) WriteNodeHTML(*child, Out);
}

// The result still belongs to the report or to whoever registered it. Null means that the name is
// unknown or was registered with null.
THtXMLNode* THtReportDocument::GetVariable(WStringView Name) const {
  for (const auto& [name, node] : Variables)
    if (SameTextIgnoringCase(name, Name)) return node;
  return nullptr;
}

void THtReportDocument::RegisterVariable(const WString& Name, THtXMLNode* V, bool FreeAfterUse) {
  // A replaced node stays in Objects, so pointers taken earlier remain usable while the report
  // keeps it. The same node must not be handed over twice, since it would then be deleted twice.
  if (FreeAfterUse && V) Objects.emplace_back(V);
  for (auto& entry : Variables)
    if (SameTextIgnoringCase(entry.first, Name)) {
      // Only the node changes; the entry keeps its first spelling and its place, so the order
      // holds.
      entry.second = V;
      return;
    }
  // Reached only for a new name. Inserting at the lower bound keeps the list sorted: "City" goes
  // between "area" and "DATE".
  auto at = std::lower_bound(Variables.begin(), Variables.end(), Name,
                             [](const auto& e, const WString& n) { return CompareIgnoringCase(e.first, n) < 0; });
  Variables.emplace(at, Name, V);
}

void THtReportDocument::RegisterVariable(const WString& Name, std::unique_ptr<THtXMLNode> V) {
  RegisterVariable(Name, V.release(), true);
}

// Call it before Run, because loading the objects and expanding the template both work with the
// context.
void THtReportDocument::SetParams(const WString& ParamsXML) {
  if (ParamsXML.empty()) return;
  std::unique_ptr<THtXMLNode> params = THtXMLNode::CreateXML(ParamsXML);
  Context->Assign(*params);
}

// The template receives plain pointers to the variables and the context, so both must stay alive
// until Render returns.
WString THtReportDocument::ExpandTemplate(const WString& AText) {
  THtTemplate t(AText, ScriptTags);
  for (const auto& [name, node] : Variables) t.SetVariable(name, node);
  // Variables registered while Render runs are not covered by the loop above, so the request
  // handler is given the template itself.
  t.OnDataRequest = [this](THtTemplate& Sender, const std::string& Request) { RequestData(Sender, Request); };
  t.SetVariable(u".", Context.get());
  if (OnGetValue) t.OnGetValue = OnGetValue;
  return t.Render();
}

WString THtReportDocument::Run() {
  // Drops the objects tree on every way out of Run, also when a script, query or template raises.
  struct TObjectsTreeReset {
    std::unique_ptr<THtNode>& Tree;
    ~TObjectsTreeReset() { Tree.reset(); }
  } reset{objectsTree_};
  // Loading comes first because ExpandTemplate hands over the variables that exist at that moment.
  LoadObjects();
  WString expanded = ExpandTemplate(Text);

  // Without this a second Run would add its nodes to those of the first.
  if (Nodes) Nodes->Clear();
  THtmlParser parser(std::move(expanded), false);
  SetParserRoot(parser, this, this);
  parser.NoCharset = true;
  parser.Encoding = THtmlEncoding::heUTF16;
  // Leading comments are dropped and declarations (the document type) set
  // aside; the tree builder reads the rest.
  WString declarations;
  bool content = false;
  // Reads up to the first real content. A leading <!DOCTYPE html> is rebuilt from its text into
  // declarations, while blank text and comments around it are skipped.
  while (parser.Next()) {
    if (parser.EventKind == THtmlTokenKind::tkDeclaration) {
      declarations.append(u"<!").append(parser.Text).append(u">\r\n");
    } else if (parser.EventKind == THtmlTokenKind::tkComment ||
               (parser.EventKind == THtmlTokenKind::tkText && BlankString(parser.Text))) {
      continue;
    } else {
      content = true;
      break;
    }
  }
  if (content) {
    // The loop has already taken the first content token. Pushing it back lets the tree builder
    // see it; otherwise the first element would be lost.
    parser.Pushback = true;
    ReadAllChildren(*this, parser);
  }
  // The report-objects block never reaches the output.
  std::vector<THtNode*> stack{this};
  // Searches depth-first with its own stack, so deep nesting does not use up the call stack. The
  // search ends at the first block found, and the removed node is not touched again.
  while (!stack.empty()) {
    THtNode* node = stack.back();
    stack.pop_back();
    if (node != this && node->Tag == u"report-objects") {
      node->Parent->RemoveChild(node);
      break;
    }
    if (!node->Nodes) continue;
    // Children are pushed last to first, so they are popped in document order.
    for (int32_t i = node->GetCount(); i-- > 0;)
      if (THtNode* child = node->GetChildNodes(i)) stack.push_back(child);
  }
  // The declarations never became nodes, so they are put in front of the written tree here. A
  // report without content returns them alone.
  return declarations + GetOuterHTML();
}

// Without a report both limits are passed as -1, which the other overload replaces with the
// document defaults.
void BudgetReportScript(THtScriptParser& Script, const THtReportDocument* Report) {
  if (Report)
    BudgetReportScript(Script, Report->ScriptStepLimit, Report->ScriptTimeLimitMs);
  else
    BudgetReportScript(Script, -1, -1);
}

void BudgetReportScript(THtScriptParser& Script, int64_t StepLimit, int64_t TimeLimitMs) {
  // Only negative values are replaced. 0 passes through as "no limit", so -1 and 0 must not be
  // confused.
  Script.SetBudget(StepLimit < 0 ? HtDocumentScriptStepLimit : StepLimit,
                   TimeLimitMs < 0 ? HtDocumentScriptTimeLimitMs : TimeLimitMs);
  Script.ResetBudget();
}

// Each call uses a document of its own, so variables and context do not carry over between runs.
// It sets no adapter and no value hook, and the script limits are the defaults.
WString RunHtReport(const WString& Report, const WString& Params) {
  std::unique_ptr<THtReportDocument> doc = THtReportDocument::CreateFromText(Report);
  doc->SetParams(Params);
  return doc->Run();
}

}  // namespace ht
