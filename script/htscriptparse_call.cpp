// Calls of registered functions: argument checks and conversions, defaults,
// var parameters, the depth guard and the external-routine gate.
#include "script/htscriptparse_expr.h"
#include "script/htscriptparse_external.h"
#include "script/htscriptparse_stmt.h"

namespace ht {

TScriptValue ConvertScriptArgument(const TScriptValue& V, TVarType T) {
  if (T == 0 || T == varVariant || T == varMissing || T == varObject || (T & varArray) != 0 || T > varString)
    return V;
  if (IsStringVarType(V.VarType()) && (T == varBoolean || T == varByte || T == varWord)) {
    const WString w = V.ToWideString();
    const char16_t c = w.empty() ? 0 : w[0];
    if (T == varBoolean) return TScriptValue::Boolean(c == u't' || c == u'T' || c == u'y' || c == u'Y' || c == u'1');
    return TScriptValue::OfInt(T, T == varByte ? c & 0xFF : c);
  }
  if (V.VarType() == T || V.IsNull() || V.IsEmpty()) return V;
  return V.AsType(T);
}

void CallScriptFunction(THtScriptParser& Parser, TScriptFunc& Func, std::span<TExVariable* const> Args,
                        TScriptObjectRef Self, TScriptValue& Result) {
  const int32_t argc = int32_t(Args.size());
  // A script function takes the defaults of parameters a caller leaves out
  // (a host call, a timer, an event handler, a sort callback); a native one
  // needs its required arguments.
  const bool scriptBody = Func.Kind == 0 && !Func.IsSpecial;
  if (Func.ParamCount >= 0 && ((!scriptBody && argc < Func.RequiredCount) || argc > Func.ParamCount))
    Parser.RuntimeErrorFmt("Parameter count mismatch for function {}. Expected {} found {}\r\n{}", Func.Name,
                           Func.ParamCount, argc, Func.Declaration);
  if (!Func.DllName.empty()) {
    const std::string entry = ScriptKey(Func.DllName) + ":" + ScriptKey(Func.Name);
    bool allowed = false;
    for (const std::string& a : Parser.ExternalAllowList) allowed = allowed || ScriptKey(a) == entry;
    if (!allowed) Parser.RuntimeError("External functions are disabled");
    // Loaded on the first allowed call; the record keeps the library.
    if (!Func.Code) Func.Code = BindExternalFunction(Parser, Func);
  }
  if (Func.Kind != 0 && !Func.Code) Parser.RuntimeErrorFmt("Function {} has no body", Func.Name);
  if ((Func.Profiles & Parser.ProfileBit()) == 0)
    Parser.RuntimeErrorFmt("Function {} is not available to this script", Func.Name);
  TScriptDepthGuard guard(Parser);
  if (Func.IsSpecial) {
    TScriptNativeCall call;
    call.Parser = &Parser;
    call.Func = &Func;
    call.Self = Self;
    call.Args = Args;
    Func.Code(call);
    Result = std::move(call.Result);
    return;
  }
  // A script body reads the caller's cells and converts what it takes.
  if (Func.Kind == 0) {
    RunScriptBody(Parser, Func, Args, Result);
    return;
  }

  // Cells for a native call: var parameters are the caller's cells, every other
  // parameter a converted copy, missing ones their defaults.
  const int32_t total = std::max(argc, Func.ParamCount);
  std::vector<TExVariable> copies(size_t(std::max(total, 0)));
  std::vector<TExVariable*> cells(size_t(std::max(total, 0)));
  for (int32_t i = 0; i < total; ++i) {
    const TScriptParam* p = i < HtMaxScriptParams && i < Func.ParamCount ? &Func.Params[size_t(i)] : nullptr;
    TExVariable& copy = copies[size_t(i)];
    copy.IsTemp = true;
    if (i < argc) {
      TExVariable* arg = Args[size_t(i)];
      if (p && p->IsVar) {
        cells[size_t(i)] = arg;
        continue;
      }
      arg->EnsureValue();
      copy.Value = ConvertScriptArgument(arg->GetValue(), p ? p->VarType : TVarType(0));
    } else {
      copy.Value = p->Default;
    }
    if (p) copy.Name = Utf8ToWide(p->Name);
    cells[size_t(i)] = &copy;
  }
  TScriptNativeCall call;
  call.Parser = &Parser;
  call.Func = &Func;
  call.Self = Self ? Self : Func.DefaultSelf;
  call.BoundSelf = Func.BoundSelf;
  call.Args = std::span<TExVariable* const>(cells.data(), cells.size());
  Func.Code(call);
  Result = std::move(call.Result);
}

}  // namespace ht
