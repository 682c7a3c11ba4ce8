// The small library the program tests and the corpus runner give scripts:
// console output (WriteLn/Write with any number of arguments, written the
// way Free Pascal writes them), Chr and an overloaded Describe; the rest
// comes from the built-in library.
#pragma once

#include <string>

#include "script/htscriptparse.h"

namespace ht {

inline std::string CorpusText(const TScriptValue& V) {
  if (V.VarType() == varBoolean) return V.ToBoolean() ? "TRUE" : "FALSE";
  if (V.IsNull() || V.IsEmpty()) return "";
  return V.ToString();
}

// Registers the library in Script; what the script writes goes to Out.
inline void RegisterCorpusLibrary(THtScriptParser& Script, std::string& Out) {
  const auto variadic = [&Script](std::string_view Decl, TScriptNativeCode Code) {
    TScriptFunc* f = Script.RegisterFunction(Decl, std::move(Code));
    f->ParamCount = -1;
    f->RequiredCount = 0;
  };
  variadic("WriteLn()", [&Out](TScriptNativeCall& c) {
    for (TExVariable* a : c.Args) Out += CorpusText(a->GetValue());
    Out += '\n';
  });
  variadic("Write()", [&Out](TScriptNativeCall& c) {
    for (TExVariable* a : c.Args) Out += CorpusText(a->GetValue());
  });
  Script.RegisterFunction("Chr(Code: integer): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String(std::string(1, char(c.Args[0]->Value.ToInteger()))); });
  Script.RegisterFunction("VarIsNullText(V: variant): string", [](TScriptNativeCall& c) {
    c.Result = TScriptValue::String(c.Args[0]->Value.IsNull() ? "null" : "not null");
  });
  // Overloads chosen by the argument's type.
  Script.RegisterFunction("Describe(Value: integer): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String("integer " + CorpusText(c.Args[0]->Value)); });
  Script.RegisterFunction("Describe(Value: string): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String("string " + CorpusText(c.Args[0]->Value)); });
}

}  // namespace ht
