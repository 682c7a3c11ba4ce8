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

namespace {

// The argument cells of native calls, kept per thread and per nesting
// level: a call takes the cells of its level, named after its parameters,
// and hands them back with their texts and arrays let go, so that a call
// makes no cells and converts a name only when it differs from the one
// the cell has.
struct TNativeCellPool {
  std::vector<std::unique_ptr<TExVariable[]>> Frames;
  std::vector<int32_t> Sizes;
  size_t Depth = 0;
};

TNativeCellPool& NativeCellPool() {
  thread_local TNativeCellPool pool;
  return pool;
}

// Whether the UTF-16 Name spells the UTF-8 Text (ASCII compared in place,
// anything else converted).
bool SameName(const WString& Name, const std::string& Text) {
  if (Name.size() != Text.size()) {
    // An ASCII text has as many units as bytes.
    for (const char c : Text)
      if (static_cast<unsigned char>(c) >= 0x80) return Name == Utf8ToWide(Text);
    return false;
  }
  for (size_t i = 0; i < Text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c >= 0x80) return Name == Utf8ToWide(Text);
    if (Name[i] != char16_t(c)) return false;
  }
  return true;
}

// Name becomes the UTF-8 Text, in its own room when Text is ASCII.
void AssignName(WString& Name, const std::string& Text) {
  for (const char c : Text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      Name = Utf8ToWide(Text);
      return;
    }
  Name.assign(Text.begin(), Text.end());
}

class TNativeArgCells {
 public:
  TNativeArgCells(const TScriptFunc& F, int32_t N) : pool_(NativeCellPool()), n_(N) {
    const size_t d = pool_.Depth;
    if (d >= pool_.Frames.size()) {
      pool_.Frames.emplace_back();
      pool_.Sizes.push_back(0);
    }
    if (pool_.Sizes[d] < N) {
      const int32_t size = std::max(N, 4);
      auto cells = std::make_unique<TExVariable[]>(size_t(size));
      for (int32_t i = 0; i < size; ++i) cells[size_t(i)].IsTemp = true;
      pool_.Frames[d] = std::move(cells);
      pool_.Sizes[d] = size;
    }
    cells_ = pool_.Frames[d].get();
    for (int32_t i = 0; i < N; ++i) {
      WString& name = cells_[i].Name;
      if (i < HtMaxScriptParams && i < F.ParamCount) {
        const std::string& want = F.Params[size_t(i)].Name;
        if (!SameName(name, want)) AssignName(name, want);
      } else if (!name.empty()) {
        name.clear();
      }
    }
    ++pool_.Depth;
  }
  ~TNativeArgCells() {
    for (int32_t i = 0; i < n_; ++i) cells_[i].Value.Clear();
    --pool_.Depth;
  }
  TNativeArgCells(const TNativeArgCells&) = delete;
  TNativeArgCells& operator=(const TNativeArgCells&) = delete;
  TExVariable* Cells() const { return cells_; }

 private:
  TNativeCellPool& pool_;
  int32_t n_;
  TExVariable* cells_ = nullptr;
};

}  // namespace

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
  TNativeArgCells frame(Func, std::max(total, 0));
  TExVariable* small[8];
  std::vector<TExVariable*> large;
  TExVariable** cells = small;
  if (total > 8) {
    large.resize(size_t(total));
    cells = large.data();
  }
  for (int32_t i = 0; i < total; ++i) {
    const TScriptParam* p = i < HtMaxScriptParams && i < Func.ParamCount ? &Func.Params[size_t(i)] : nullptr;
    TExVariable& copy = frame.Cells()[i];
    if (i < argc) {
      TExVariable* arg = Args[size_t(i)];
      if (p && p->IsVar) {
        cells[i] = arg;
        continue;
      }
      arg->EnsureValue();
      const TVarType type = p ? p->VarType : TVarType(0);
      if (!arg->IsTemp && arg->GetHook && *arg->GetHook)
        copy.Value = ConvertScriptArgument(arg->GetValue(), type);
      else if (type == arg->Value.VarType())
        copy.Value = arg->Value;
      else
        copy.Value = ConvertScriptArgument(arg->Value, type);
    } else {
      copy.Value = p->Default;
    }
    cells[i] = &copy;
  }
  TScriptNativeCall call;
  call.Parser = &Parser;
  call.Func = &Func;
  call.Self = Self ? Self : Func.DefaultSelf;
  call.BoundSelf = Func.BoundSelf;
  call.Args = std::span<TExVariable* const>(cells, size_t(std::max(total, 0)));
  Func.Code(call);
  Result = std::move(call.Result);
}

}  // namespace ht
