// What scripts reach of reports: the function "runhtreport", the class
// THtReportDocument, and the attribute access of XML nodes that object
// scripts use to fill their objects.
//
// Running a report runs its queries, expressions and scripts, which are
// trusted code; so "runhtreport" and the report class belong to the full
// library profile, the one the host gives the scripts it trusts. Scripts that
// come with documents get the restricted profile and never see them; the
// calls check the profile again in case a script's profile was lowered.
#include "reports/htreports.h"
#include "script/htscriptparse.h"

namespace ht {

namespace {

bool IsTrustedScript(const THtScriptParser& Script) { return Script.ProfileBit() == HtProfileFull; }

void RunHtReportNative(TScriptNativeCall& C) {
  if (!C.Parser || !IsTrustedScript(*C.Parser))
    HtRaise<EHtScriptException>("runhtreport is not available to document scripts");
  C.Result = TScriptValue::Wide(RunHtReport(C.Args[0]->Value.ToWideString(), C.Args[1]->Value.ToWideString()));
}

template <class T>
T* SelfAs(TScriptNativeCall& C) {
  return dynamic_cast<T*>(C.Self.Object);
}

void RegisterXMLNodeMethods(THtScriptGlobal& G) {
  TScriptClass* cls = G.FindClassByType(&THtXMLNode::ClassInfo());
  if (!cls) cls = G.RegisterClass({}, {}, THtXMLNode::ClassInfo());
  int32_t kind = 0;
  if (!G.FindMethod(&THtXMLNode::ClassInfo(), "GetAttribute", kind)) {
    cls->AddMethod("GetAttribute(const Name: string): string", [](TScriptNativeCall& C) {
      THtXMLNode* node = SelfAs<THtXMLNode>(C);
      C.Result = TScriptValue::Wide(node ? WString(node->GetAttribute(C.Args[0]->Value.ToWideString())) : WString());
    });
  }
  if (!G.FindMethod(&THtXMLNode::ClassInfo(), "SetAttribute", kind)) {
    cls->AddMethod("SetAttribute(const Name: string; const Value: string)", [](TScriptNativeCall& C) {
      if (THtXMLNode* node = SelfAs<THtXMLNode>(C))
        node->SetAttributeValue(C.Args[0]->Value.ToWideString(), C.Args[1]->Value.ToWideString());
    });
  }
}

void RegisterReportClass(THtScriptGlobal& G) {
  if (G.FindClassByType(&THtReportDocument::ClassInfo())) return;
  TScriptClass* cls = HtRegisterTrustedClass(
      "Create()",
      [](TScriptNativeCall& C) {
        if (!C.Parser || !IsTrustedScript(*C.Parser))
          HtRaise<EHtScriptException>("THtReportDocument is not available to document scripts");
        std::unique_ptr<THtObject> doc = std::make_unique<THtReportDocument>();
        C.Result = ObjectToVariant(C.Parser->AddOwnedObject(std::move(doc)), THtReportDocument::ClassInfo());
      },
      THtReportDocument::ClassInfo());
  cls->AddMethod("RegisterVariable(const Name: string; const V: THtXMLNode; FreeAfterUse: boolean = false)",
                 [](TScriptNativeCall& C) {
                   auto* doc = SelfAs<THtReportDocument>(C);
                   if (!doc) return;
                   TScriptObjectRef ref = VariantToObjectOrNil(C.Args[1]->Value);
                   auto* node = dynamic_cast<THtXMLNode*>(ref.Object);
                   // The script keeps what it created: a report never frees
                   // an object the script owns.
                   doc->RegisterVariable(C.Args[0]->Value.ToWideString(), node, false);
                 });
}

}  // namespace

void RegisterReportScriptFunctions() {
  THtScriptGlobal& g = GetGlobalScript();
  if (!g.FindFunction("runhtreport"))
    HtRegisterTrustedFunction("runhtreport(Report, Params: string): string", &RunHtReportNative);
  RegisterXMLNodeMethods(g);
  RegisterReportClass(g);
}

}  // namespace ht
