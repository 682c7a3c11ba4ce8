// The small library the program tests and the corpus runner give scripts:
// console output (WriteLn/Write with any number of arguments, written the
// way Free Pascal writes them) and a few string and number functions.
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
  Script.RegisterFunction("IntToStr(Value: integer): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String(std::to_string(c.Args[0]->Value.ToInteger())); });
  Script.RegisterFunction("StrToInt(S: string): integer",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(c.Args[0]->Value.ToInteger()); });
  Script.RegisterFunction("Length(V: variant): integer", [](TScriptNativeCall& c) {
    const TScriptValue& v = c.Args[0]->Value;
    c.Result = TScriptValue::Integer(v.IsArray() && v.VarType() != varByteArray ? int32_t(v.ArrayItems().size())
                                                                                : int32_t(v.ToString().size()));
  });
  Script.RegisterFunction("UpperCase(S: string): string", [](TScriptNativeCall& c) {
    std::string s = c.Args[0]->Value.ToString();
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    c.Result = TScriptValue::String(std::move(s));
  });
  Script.RegisterFunction("Copy(S: string; Index: integer; Count: integer = 2147483647): string", [](TScriptNativeCall& c) {
    const std::string s = c.Args[0]->Value.ToString();
    int64_t from = std::max<int64_t>(c.Args[1]->Value.ToInteger(), 1) - 1;
    const int64_t count = std::max<int64_t>(c.Args[2]->Value.ToInteger(), 0);
    c.Result = TScriptValue::String(from >= int64_t(s.size()) ? std::string() : s.substr(size_t(from), size_t(count)));
  });
  Script.RegisterFunction("Inc(var X: integer; N: integer = 1)", [](TScriptNativeCall& c) {
    c.Args[0]->SetValue(TScriptValue::Integer(c.Args[0]->GetValue().ToInteger() + c.Args[1]->Value.ToInteger()));
  });
  Script.RegisterFunction("Dec(var X: integer; N: integer = 1)", [](TScriptNativeCall& c) {
    c.Args[0]->SetValue(TScriptValue::Integer(c.Args[0]->GetValue().ToInteger() - c.Args[1]->Value.ToInteger()));
  });
  Script.RegisterFunction("Ord(C: string): integer", [](TScriptNativeCall& c) {
    const std::string s = c.Args[0]->Value.ToString();
    c.Result = TScriptValue::Integer(s.empty() ? 0 : uint8_t(s[0]));
  });
  Script.RegisterFunction("Chr(Code: integer): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String(std::string(1, char(c.Args[0]->Value.ToInteger()))); });
  Script.RegisterFunction("Odd(Value: integer): boolean",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::Boolean((c.Args[0]->Value.ToInteger() & 1) != 0); });
  // Overloads chosen by the argument's type.
  Script.RegisterFunction("Describe(Value: integer): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String("integer " + CorpusText(c.Args[0]->Value)); });
  Script.RegisterFunction("Describe(Value: string): string",
                          [](TScriptNativeCall& c) { c.Result = TScriptValue::String("string " + CorpusText(c.Args[0]->Value)); });
}

}  // namespace ht
