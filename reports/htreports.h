// Report documents: an HTML text with a "report-objects" block that declares
// the report's data, template placeholders filled from that data, and the
// custom elements "barcode" and "qrcode" (plus those other report modules
// register) that write generated SVG in place of themselves.
//
// THtReportDocument runs such a text and returns plain HTML:
//   1. the objects of the report-objects block load their data (queries
//      through adapters, values of script expressions, scripts), which
//      becomes report variables and attributes of the context node;
//   2. the template engine expands the whole text over that data;
//   3. the result is parsed with the report-only tag registry, the
//      report-objects block is removed, and the tree is written out, each
//      custom element writing its own picture.
//
// Report text, expressions and scripts are trusted code; data from queries
// and parameters is not (see the template engine): it is escaped where it
// is written, never pasted into SQL text and never expanded again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "markup/htmlpars_node.h"
#include "markup/htxml.h"
#include "reports/htsql.h"

namespace ht {

class THtTemplate;
class TExVariable;
class THtScriptParser;

// ---------------------------------------------------------------------------
// Report tags
// ---------------------------------------------------------------------------

// The tag registry of report documents (tags lower-cased; THtmlNode for the
// rest). Filled by RegisterReportTag during start-up.
TElementClasses& ReportTags();
// Adds Name (lower-cased) -> ElementClass; "*" makes it the default class.
void RegisterReportTag(WStringView Name, const THtNodeClass* ElementClass);
void ClearReportTags();

// The style sheet that a report shows by writing the context attribute
// "defaultstyle" raw inside its own style element.
WString& DefaultReportStyle();
WString StandardReportStyle();
// Adapter for objects without "type" when a report has no Adapter; set by
// the host only (null by default, not owned).
THtSQLAdapter*& DefaultReportAdapter();

// The "qrcode" element: writes the SVG picture of its code.
class TQRCodeElement : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TQRCodeElement)
 public:
  void WriteHTML(TFastString& Out) override;
};

// The "barcode" element: writes the SVG picture of its code, or the error
// message in place of the symbol when the symbology cannot encode it.
class TBarcodeElement : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TBarcodeElement)
 public:
  void WriteHTML(TFastString& Out) override;
};

// ---------------------------------------------------------------------------
// THtReportDocument
// ---------------------------------------------------------------------------

// An object handed to object scripts and value expressions by name.
struct THtReportScriptObject {
  WString Name;
  THtObject* Object = nullptr;
  const THtClassInfo* Class = nullptr;
};

class THtReportDocument : public THtmlNode, public IHtXMLDataSource {
  HT_DECLARE_NODE_CLASS(THtReportDocument)

 public:
  THtReportDocument();
  ~THtReportDocument() override;

  static std::unique_ptr<THtReportDocument> CreateFromText(const WString& Text);

  // When set, data-packet tables take their query parameter values from it.
  WString (*GetParamValue)(void* Processor, const WString& Name) = nullptr;
  // The report source text.
  WString Text;
  // Object scripts run as units named ReportName + "." + object name.
  std::string ReportName;
  // The value hook of every template the report creates.
  std::function<bool(THtTemplate& Sender, const std::string& Name, WString& Value)> OnGetValue;
  // What the report owns: adapters made by type, packets and XML objects.
  std::vector<std::unique_ptr<THtSQLAdapter>> OwnedAdapters;
  std::vector<std::unique_ptr<THtNode>> Objects;
  // Offered to object scripts and value expressions; filled by the host.
  std::vector<THtReportScriptObject> ScriptObjects;
  // The report's variables, sorted by name (compared ignoring case).
  std::vector<std::pair<WString, THtXMLNode*>> Variables;
  // Used by objects without "type" (not owned).
  THtSQLAdapter* Adapter = nullptr;
  // Report parameters and computed values live in its attributes.
  std::unique_ptr<THtXMLNode> Context;
  int32_t MaxCount = 0;
  // The run budget of every script and expression the report runs (object
  // scripts and values, data-packet and chart scripts, filters, computed
  // fields): by default that of document scripts; a host may raise it
  // (0: no limit).
  int64_t ScriptStepLimit;
  int64_t ScriptTimeLimitMs;
  bool TemplateMode = false;
  bool ScriptTags = false;

  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override;
  // Stores the text; nothing is parsed.
  void ParseHTML(const WString& HTML) override { SetText(HTML); }
  void SetText(const WString& AText) override { Text = AText; }
  // Writes the children only (the document has no element of its own).
  void WriteHTML(TFastString& Out) override;

  // Runs the report and returns the HTML text.
  WString Run();
  // Replaces or adds the variable Name (ignoring case); with FreeAfterUse
  // the report also takes V over (V must then come from new).
  void RegisterVariable(const WString& Name, THtXMLNode* V, bool FreeAfterUse = false);
  void RegisterVariable(const WString& Name, std::unique_ptr<THtXMLNode> V);
  THtXMLNode* GetVariable(WStringView Name) const;
  // Merges parameters (XML text) into the context: it takes the root's
  // name, attributes and children. Empty text changes nothing.
  void SetParams(const WString& ParamsXML);

  WString ExpandTemplate(const WString& AText);
  void LoadObjects();
  void RequestData(THtTemplate& Template, const std::string& Request);
  void ResolveVariable(TExVariable& Variable);
  // The adapter for a type name: a new adapter of the registered class
  // (owned by the report), null when none is registered; for an empty name
  // Adapter, else DefaultReportAdapter().
  THtSQLAdapter* GetAdapter(const WString& TypeName);

  // IHtXMLDataSource
  THtXMLNode* FindVariable(WStringView Name) override { return GetVariable(Name); }
  THtXMLNode* ContextNode() override { return Context.get(); }

 private:
  void LoadObject(THtNode& Object);
  void RunObjectScript(THtNode& Object, THtNode& Script);
  THtSQLParams QueryParams(THtSQLAdapter& A, const WString& SQL, THtXMLNode* Source);
  THtNode* FindObjectsBlock() const;

  // The unexpanded report parsed for its report-objects block; kept while
  // the report runs, for objects loaded lazily by the templates.
  std::unique_ptr<THtNode> objectsTree_;
};

// Gives Script the budget of Report (of document scripts when Report is null)
// and starts its budget period.
void BudgetReportScript(THtScriptParser& Script, const THtReportDocument* Report);
// The same with the budget given (negative values: that of document scripts).
void BudgetReportScript(THtScriptParser& Script, int64_t StepLimit, int64_t TimeLimitMs);

// The report Report run with the parameters Params (XML text; empty for
// none): what the script function "runhtreport" does.
WString RunHtReport(const WString& Report, const WString& Params);

// Registers the report tags "barcode" and "qrcode".
void RegisterStandardReportTags();
// Registers "runhtreport" and the script class THtReportDocument in the
// global script (see htreports_script.cpp for who may call them).
void RegisterReportScriptFunctions();

}  // namespace ht
