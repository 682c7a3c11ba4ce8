// Exception objects of scripts: the class "Exception" (Create(Msg) and the
// property Message), raising an object, the object a caught error stands
// for, and the function ExceptionMessage.
#include "script/htscriptparse_stmt.h"

namespace ht {

namespace {

class TScriptExceptionObject : public THtObject {
 public:
  std::string Message;
};

// Checks the type before Message is touched: a call without an object, or with one of another
// type, ends in a script error.
TScriptExceptionObject& SelfOf(TScriptNativeCall& C) {
  auto* e = dynamic_cast<TScriptExceptionObject*>(C.Self.Object);
  if (!e) C.Parser->RuntimeError("Object instance expected");
  return *e;
}

}  // namespace

// The one static instance stands for the class wherever its address is stored, so callers must
// keep the reference and not copy it.
const THtClassInfo& ScriptExceptionClassInfo() {
  static const THtClassInfo info("Exception", &HtScriptRootClass());
  return info;
}

void RegisterScriptExceptions(THtScriptGlobal& Global) {
  TScriptClass* cls = Global.RegisterClass("Create(Msg: string)", [](TScriptNativeCall& c) {
    auto e = std::make_unique<TScriptExceptionObject>();
    e->Message = c.Args[0]->Value.ToString();
    // The parser takes over the new object; the script gets only a reference to it.
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::move(e)), ScriptExceptionClassInfo());
  }, ScriptExceptionClassInfo());
  cls->AddProperty("Message", "string", [](TScriptNativeCall& c) { c.Result = TScriptValue::String(SelfOf(c).Message); },
                   [](TScriptNativeCall& c) { SelfOf(c).Message = c.Args[0]->Value.ToString(); });
  Global.RegisterFunction("ExceptionMessage(): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String(CurrentExceptionMessage()); });
}

// An object of another class can be raised too and then gives its class name as the message, so
// Obj.Class must be set.
void RaiseScriptObject(THtScriptParser& Script, TScriptObjectRef Obj) {
  std::string msg;
  if (const auto* e = dynamic_cast<const TScriptExceptionObject*>(Obj.Object)) msg = e->Message;
  else msg = std::string(Obj.Class->ClassName());
  EHtScriptRaised e(msg, Obj);
  e.Parser = &Script;
  e.Line = Script.CurrentLine();
  e.Position = Script.CurrentPos();
  throw e;
}

// Gives back the very object that was raised while it still lives. Any other error gets a new
// exception object with the error's text, owned by Script.
TScriptObjectRef ScriptExceptionObject(THtScriptParser& Script, const std::exception& E) {
  if (const auto* r = dynamic_cast<const EHtScriptRaised*>(&E)) {
    // The lookup goes by id because a pointer to a freed object could not be tested.
    TScriptObjectRef live;
    // The raised object may have been freed meanwhile.
    if (THtScriptObjects::Lookup(r->ObjectId, live)) return live;
  }
  auto obj = std::make_unique<TScriptExceptionObject>();
  obj->Message = E.what();
  THtObject* o = Script.AddOwnedObject(std::move(obj));
  return {o, &ScriptExceptionClassInfo()};
}

}  // namespace ht
