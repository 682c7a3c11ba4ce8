// The function record of the script engine: a script function (its body
// comes with the statement parser) or a native function of the host,
// registered from a declaration text such as
// "Copy(s: string; Index: integer; Count: integer = 2147483647): string".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "script/htscriptparse_objects.h"
#include "script/htscriptparse_value.h"
#include "script/htscriptparse_vars.h"

namespace ht {

class THtScriptParser;
class THtScriptUnit;
class TScriptClass;
class TScriptFunc;
class TScriptStatement;
class TScriptBodyCode;

// What native code receives: the script, the record called, the object
// (a method's Self, else the record's DefaultSelf), the class a
// constructor or class method is bound to, and the argument cells in
// parameter order (a var parameter's cell receives what the code writes
// into it). The code leaves its result in Result.
struct TScriptNativeCall {
  THtScriptParser* Parser = nullptr;
  TScriptFunc* Func = nullptr;
  TScriptObjectRef Self;
  const THtClassInfo* BoundSelf = nullptr;
  std::span<TExVariable* const> Args;
  TScriptValue Result;

  int32_t ArgCount() const { return int32_t(Args.size()); }
};

// A native function or method: a C++ callable.
using TScriptNativeCode = std::function<void(TScriptNativeCall&)>;

// Library profiles: the bits of TScriptFunc::Profiles saying which scripts
// may call a library function. Trusted host scripts run with the full
// library; scripts that come with documents (reports, event handlers) get
// the restricted one, without file system, process, network or
// script-creating functions.
inline constexpr uint8_t HtProfileRestricted = 1;
inline constexpr uint8_t HtProfileFull = 2;
inline constexpr uint8_t HtProfileAll = HtProfileRestricted | HtProfileFull;

// Greatest number of parameters of a function.
inline constexpr int32_t HtMaxScriptParams = 30;

struct TScriptParam {
  TVarType VarType = 0;
  TScriptClass* ScriptClass = nullptr;
  std::string Name;  // as written
  bool IsVar = false;
  TScriptValue Default;
};

class TScriptFunc : public THtObject {
 public:
  explicit TScriptFunc(uint8_t Kind = 0);
  ~TScriptFunc() override;

  // Name as written and the lower-case key the registries file it under.
  void SetName(std::string_view NewName);

  // 0 script function with a body; 1 native or external function.
  uint8_t Kind = 0;
  TScriptNativeCode Code;
  // The object passed as Self when a call has none.
  TScriptObjectRef DefaultSelf;
  std::string Key;
  std::string Name;
  std::string DllName;
  int32_t Depth = 0;
  std::unique_ptr<TExVariables> Locals;
  std::vector<TScriptValue> LocalDefaults;
  // The start values of the locals (made on the first call).
  std::vector<TScriptValue> LocalStarts;
  // Fixed first argument of constructors and class methods: their class.
  const THtClassInfo* BoundSelf = nullptr;
  THtScriptParser* Parser = nullptr;
  // Not 0: a returned object is given to the calling script to own.
  uint8_t MethodFlags = 0;
  // Text shown in messages: "function Name(...): type" and the like.
  std::string Declaration;
  std::string Comment;
  THtScriptUnit* ScriptUnit = nullptr;
  int32_t StartLine = 0;
  int32_t DeclLine = 0;
  bool IsInterface = false;
  // Declared "forward": a later declaration of the name gives the body.
  bool IsForward = false;
  bool IsConstructor = false;
  bool FreesSelf = false;
  bool IsMethod = false;
  // A special function: its code receives the caller's value-stack cells
  // themselves (variables or temporaries) instead of converted copies.
  bool IsSpecial = false;
  // The profiles whose scripts may call it (HtProfile... bits).
  uint8_t Profiles = HtProfileAll;
  // -1: any number (special functions).
  int32_t ParamCount = 0;
  int32_t RequiredCount = 0;
  TVarType ResultType = 0;
  TScriptClass* ResultClass = nullptr;
  std::array<TScriptParam, HtMaxScriptParams> Params;
  // The body of a script function (a statement sequence), owned.
  std::unique_ptr<TScriptStatement> Body;
  // Cells of finished activations (named, their texts and arrays let go),
  // taken again by the next calls instead of making new ones;
  // SpareFrameSize cells each.
  std::vector<std::unique_ptr<TExVariable[]>> SpareFrames;
  int32_t SpareFrameSize = -1;
  // The body as operations over an activation's cells, made on the first
  // call (CompileTried); null when the body runs as its statement tree.
  std::unique_ptr<TScriptBodyCode> Compiled;
  bool CompileTried = false;
  // The body is compiled, its locals' start values made and every
  // parameter an integer or a boolean (bit i of BooleanParams set for a
  // boolean): calls from integer forms may enter the compiled body
  // directly (DirectLocals cells).
  bool DirectReady = false;
  uint32_t BooleanParams = 0;
  int32_t DirectLocals = 0;
};

// The cells of one running call of a script function.
struct TScriptFrame {
  TScriptFunc* Func = nullptr;
  TExVariable* Cells = nullptr;
  int32_t Count = 0;
  TScriptFrame* Prev = nullptr;
};
// The innermost running activation on this thread, or null.
inline thread_local TScriptFrame* tCurrentScriptFrame = nullptr;
inline TScriptFrame*& CurrentScriptFrame() { return tCurrentScriptFrame; }
// The cell of local Index of Func in its innermost activation on this
// thread; Template (the function's own record cell) when none runs.
TExVariable* ResolveOuterScriptLocal(const TScriptFunc* Func, int32_t Index, TExVariable* Template);
inline TExVariable* ResolveScriptLocal(const TScriptFunc* Func, int32_t Index, TExVariable* Template) {
  const TScriptFrame* f = CurrentScriptFrame();
  if (f && f->Func == Func) return Index >= 0 && Index < f->Count ? &f->Cells[Index] : Template;
  return ResolveOuterScriptLocal(Func, Index, Template);
}

// A variable named at parse time: a global cell, or a local of a function.
struct TScriptVarRef {
  TExVariable* Var = nullptr;  // the global cell or the local's template
  TScriptFunc* Func = nullptr;
  int32_t Index = -1;
  explicit operator bool() const { return Var != nullptr; }
  TExVariable* Resolve() const { return Func ? ResolveScriptLocal(Func, Index, Var) : Var; }
};

}  // namespace ht
