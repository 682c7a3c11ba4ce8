// Routines written in scripts: declarations with bodies, local variables,
// forward and external declarations, function literals; and running a
// script function's body in an activation of its own.
#include "script/htscriptparse_bodycode.h"
#include "script/htscriptparse_fastops.h"

namespace ht {

using enum TScriptTokenType;
using enum TReservedType;

namespace {

// Tells whether the token is one of the four words ParseRoutine steps over between a routine's
// header and its body. Any other token, and the end of the text, ends that skipping.
bool IsDirective(const TScriptTokenizer& T) {
  if (T.Eof) return false;
  if (T.Token.Kind == ttReserved)
    return T.Token.Reserved == rtOverload || T.Token.Reserved == rtVirtual || T.Token.Reserved == rtStatic ||
           T.Token.Reserved == rtOverride;
  return false;
}

// The function whose body is being parsed, restored on the way out.
class TCurrentFuncScope {
 public:
  // Keeps the function that was current before, so a function literal parsed inside another
  // routine's body hands that routine back. The destructor also runs when a syntax error leaves
  // the body early.
  TCurrentFuncScope(THtScriptParser& P, TScriptFunc* F) : p_(P), saved_(P.CurrentFunc) { P.CurrentFunc = F; }
  ~TCurrentFuncScope() { p_.CurrentFunc = saved_; }
  TCurrentFuncScope(const TCurrentFuncScope&) = delete;
  TCurrentFuncScope& operator=(const TCurrentFuncScope&) = delete;

 private:
  THtScriptParser& p_;
  TScriptFunc* saved_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Activations
// ---------------------------------------------------------------------------

TExVariable* ResolveOuterScriptLocal(const TScriptFunc* Func, int32_t Index, TExVariable* Template) {
  // Frames are searched from the innermost outwards, so under recursion the most recent activation
  // of Func answers. With no activation running, or an index outside its cells, the caller gets
  // Template instead.
  for (TScriptFrame* f = CurrentScriptFrame(); f; f = f->Prev)
    if (f->Func == Func) return Index >= 0 && Index < f->Count ? &f->Cells[Index] : Template;
  return Template;
}

namespace {

// The typed zero for a parameter that got an empty or null value. RunBody reads an empty return as
// "no zero for this type" and then leaves the value as it came.
TScriptValue ZeroOf(TVarType T) {
  switch (T) {
    case varInteger: return TScriptValue::Integer(0);
    case varSingle: return TScriptValue::Single(0);
    case varDouble: return TScriptValue::Double(0);
    case varDate: return TScriptValue::Date(0);
    case varOleStr: return TScriptValue::Wide({});
    case varString: return TScriptValue::String({});
    default: return {};
  }
}

// What a local or the result cell holds when it has no declared default. Unlike ZeroOf it works by
// groups: whole-number types start as a varShortInt 0, the float types as a single 0, both text
// types as a String, and the rest as Null.
TScriptValue StartValue(TVarType T) {
  switch (T) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord: return TScriptValue::OfInt(varShortInt, 0);
    case varSingle:
    case varDouble:
    case varExtended: return TScriptValue::Single(0);
    case varOleStr:
    case varString: return TScriptValue::String({});
    default: return TScriptValue::Null();
  }
}

// Makes an activation visible while its body runs: the frame goes on the chain that
// ResolveOuterScriptLocal walks, and function and line go on the call stack. Everything is undone
// in the destructor, so an exception from the body unwinds it too. The chain holds the address of
// frame_, which is why the object can't be copied.
class TFrameScope {
 public:
  [[gnu::always_inline]] TFrameScope(THtScriptParser& P, TScriptFunc& F, TExVariable* Cells, int32_t Count) : p_(P) {
    // Prev is read here, before the next line makes this frame the current one; the other way
    // round the frame would link to itself.
    frame_ = {&F, Cells, Count, CurrentScriptFrame()};
    CurrentScriptFrame() = &frame_;
    P.CallStackFuncs.push_back(&F);
    // The line is noted on entry, before the body runs. Functions and lines are pushed and popped
    // in pairs, so equal indexes belong to the same call.
    P.CallStackLines.push_back(P.CurrentLine());
  }
  [[gnu::always_inline]] ~TFrameScope() {
    CurrentScriptFrame() = frame_.Prev;
    p_.CallStackFuncs.pop_back();
    p_.CallStackLines.pop_back();
  }
  TFrameScope(const TFrameScope&) = delete;
  TFrameScope& operator=(const TFrameScope&) = delete;

 private:
  THtScriptParser& p_;
  TScriptFrame frame_;
};

}  // namespace

namespace {

// The cells of one activation: a spare set of the function's, else a new
// one named after its locals; handed back cleared when the call ends.
class TFrameCells {
 public:
  // A spare set fits only when it was made for the same number of cells. It is moved out of the
  // list, so a recursive call of the same function can't get the cells its caller is still using.
  [[gnu::always_inline]] TFrameCells(TScriptFunc& F, int32_t N) : f_(F), n_(N) {
    if (F.SpareFrameSize == N && !F.SpareFrames.empty()) [[likely]] {
      cells_ = std::move(F.SpareFrames.back());
      F.SpareFrames.pop_back();
    } else {
      Make();
    }
  }
  [[gnu::always_inline]] ~TFrameCells() {
    // Every value is set again before the cells are used again: only
    // texts and arrays are let go (the memory budget counts them).
    for (int32_t i = 0; i < n_; ++i)
      if (cells_[size_t(i)].Value.HoldsStore()) cells_[size_t(i)].Value.Clear();
    // Within the capacity the list already has, push_back allocates nothing and so can't throw
    // from this destructor. When the list has to grow, or was kept for another cell count,
    // GiveBack does the work. At most 32 sets are kept for a function.
    if (f_.SpareFrameSize == n_ && f_.SpareFrames.size() < std::min<size_t>(32, f_.SpareFrames.capacity())) [[likely]]
      f_.SpareFrames.push_back(std::move(cells_));
    else
      GiveBack();
  }
  TFrameCells(const TFrameCells&) = delete;
  TFrameCells& operator=(const TFrameCells&) = delete;
  TExVariable* Get() const { return cells_.get(); }

 private:
  void Make() {
    // Declarations are complete once the script is parsed: a spare set
    // keeps the types its cells were made with.
    cells_ = std::make_unique<TExVariable[]>(size_t(n_));
    // Only the description of each local is copied, not its value. Whoever takes the frame has to
    // set every cell before the body runs, as RunBody and CallCompiledBody do.
    for (int32_t i = 0; i < n_; ++i) {
      const TExVariable* t = f_.Locals->GetItem(i);
      TExVariable& c = cells_[size_t(i)];
      c.Name = t->Name;
      c.Key = t->Key;
      c.Hash = t->Hash;
      c.VarType = t->VarType;
      c.ScriptClass = t->ScriptClass;
    }
  }
  void GiveBack() {
    // Spares made for another number of locals are of no use to later calls, so they are dropped
    // before the list is marked with the new size.
    if (f_.SpareFrameSize != n_) {
      f_.SpareFrames.clear();
      f_.SpareFrameSize = n_;
    }
    if (f_.SpareFrames.size() < 32) {
      // This runs inside a destructor, so a failed allocation must not get out. The set then
      // simply stays in cells_ and is freed with this object.
      try {
        f_.SpareFrames.push_back(std::move(cells_));
      } catch (...) {
      }
    }
  }

  TScriptFunc& f_;
  int32_t n_;
  std::unique_ptr<TExVariable[]> cells_;
};

}  // namespace

namespace {

// The body run with the locals' cells of a new activation; ArgOf(i) gives
// the value passed for parameter i (i below ArgCount).
template <class TArgOf>
void RunBody(THtScriptParser& Parser, TScriptFunc& Func, size_t ArgCount, TArgOf&& ArgOf, TScriptValue& Result,
             std::span<TExVariable* const> VarArgs) {
  if (!Func.Body) Parser.RuntimeErrorFmt("Function {} has no body", Func.Name);
  const int32_t n = Func.Locals ? Func.Locals->Count() : 0;
  TFrameCells frame(Func, n);
  TExVariable* cells = frame.Get();
  // What the locals other than parameters start with, worked out once.
  if (Func.LocalStarts.size() != size_t(n)) {
    // Slots of parameters stay empty here, since those cells are filled from the arguments. The
    // result cell and the declared locals take their default, or StartValue when the default is
    // missing, empty or null.
    std::vector<TScriptValue> starts(static_cast<size_t>(n));
    for (int32_t i = std::min(Func.ParamCount, n); i < n; ++i)
      starts[size_t(i)] = size_t(i) < Func.LocalDefaults.size() && !Func.LocalDefaults[size_t(i)].IsEmpty() &&
                                  !Func.LocalDefaults[size_t(i)].IsNull()
                              ? Func.LocalDefaults[size_t(i)]
                              : StartValue(TVarType(Func.Locals->GetItem(i)->VarType));
    Func.LocalStarts = std::move(starts);
  }
  // The cells follow the order ParseRoutine gave the locals: parameters, then the result if there
  // is one, then the var section. For F(a, b) with a result and one local c, cells 0 and 1 are a
  // and b, 2 is the result and 3 is c.
  for (int32_t i = 0; i < n; ++i) {
    TExVariable& c = cells[size_t(i)];
    if (i < Func.ParamCount && i < HtMaxScriptParams) {
      const TScriptParam& p = Func.Params[size_t(i)];
      TScriptValue v;
      if (size_t(i) < ArgCount) {
        const TScriptValue& a = ArgOf(size_t(i));
        // A value of the parameter's own type is taken as it is.
        if (!p.IsVar && a.VarType() == p.VarType && !a.IsEmpty() && !a.IsNull()) {
          c.Value = a;
          continue;
        }
        v = p.IsVar || a.VarType() == p.VarType ? a : ConvertScriptArgument(a, p.VarType);
      } else {
        // An omitted argument takes the declared default. If that is empty, the check below turns
        // it into the typed zero, so an omitted integer without a default arrives as 0.
        v = p.Default;
      }
      const TVarType want = p.VarType;
      if (v.IsEmpty() || v.IsNull()) {
        // A type that ZeroOf doesn't know keeps the empty or null value, so such a parameter can
        // still be seen as not given.
        if (TScriptValue z = ZeroOf(want); !z.IsEmpty()) v = z;
      } else if (v.VarType() != want && (want == varInteger || want == varSingle || want == varDouble ||
                                         want == varDate || want == varOleStr || want == varString)) {
        // Catches what is still of another type, such as a default or the value of a var
        // parameter, which skipped ConvertScriptArgument above. Only the six types listed are
        // forced; a parameter of another type keeps the value as it is.
        v = v.AsType(want);
      }
      c.Value = std::move(v);
    } else {
      c.Value = Func.LocalStarts[size_t(i)];
    }
  }
  {
    TFrameScope scope(Parser, Func, cells, n);
    Parser.CountStep();
    if (!Func.CompileTried) {
      // Set before compiling, so a body that can't be compiled is tried once and from then on runs
      // as the tree.
      Func.CompileTried = true;
      Func.Compiled = TScriptBodyCode::Compile(Func);
      // Works out whether CallCompiledBody may be used: the body is compiled and each parameter is
      // an integer or boolean passed by value. BooleanParams gets bit i for a boolean parameter i,
      // so for (a: integer; b: boolean) it is 2. The loop stops after the first parameter that
      // doesn't qualify.
      bool numbers = Func.Compiled && Func.ParamCount <= n && Func.LocalStarts.size() == size_t(n);
      Func.BooleanParams = 0;
      for (int32_t i = 0; i < Func.ParamCount && numbers; ++i) {
        const TVarType t = Func.Params[size_t(i)].VarType;
        numbers = !Func.Params[size_t(i)].IsVar && (t == varInteger || t == varBoolean);
        if (t == varBoolean) Func.BooleanParams |= 1u << i;
      }
      // CallCompiledBody takes the number of cells from here instead of asking Locals again.
      Func.DirectLocals = n;
      Func.DirectReady = numbers;
    }
    // A body entered on an end request runs as the tree (which does next
    // to nothing then).
    if (Func.Compiled && !Parser.Terminated)
      Func.Compiled->Run(Parser, cells, n);
    else
      Func.Body->Execute();
  }
  // Var parameters are copied in and copied back: the caller's variable keeps its old value while
  // the body runs and changes only here, after a normal end. An exception skips this step. Callers
  // that pass plain values give an empty VarArgs, and nothing is written back.
  for (int32_t i = 0; i < Func.ParamCount && i < n && size_t(i) < VarArgs.size(); ++i)
    if (Func.Params[size_t(i)].IsVar) VarArgs[size_t(i)]->SetValue(cells[size_t(i)].Value);
  // The result cell comes right after the parameters, so its index is ParamCount. It is moved out
  // now because the frame's destructor clears texts and arrays. A procedure leaves Result
  // untouched.
  if (Func.ResultType && Func.ParamCount < n) Result = std::move(cells[size_t(Func.ParamCount)].Value);
}

}  // namespace

// For arguments given as cells: each one is made to hold its value before it is read, and the same
// cells are passed as VarArgs so that var parameters can be written back.
void RunScriptBody(THtScriptParser& Parser, TScriptFunc& Func, std::span<TExVariable* const> Args,
                   TScriptValue& Result) {
  RunBody(
      Parser, Func, Args.size(),
      [&](size_t i) -> const TScriptValue& {
        TExVariable* a = Args[i];
        a->EnsureValue();
        return a->Value;
      },
      Result, Args);
}

// For arguments given as plain values, with the call counted by the depth guard. There are no
// cells to write to, so what the body stores in a var parameter is lost when it returns.
void CallScriptBody(THtScriptParser& Parser, TScriptFunc& Func, std::span<const TScriptValue> Args,
                    TScriptValue& Result) {
  TScriptDepthGuard guard(Parser);
  RunBody(
      Parser, Func, Args.size(), [&](size_t i) -> const TScriptValue& { return Args[i]; }, Result, {});
}

// The short way into a compiled body, without conversions, defaults or var parameters. It relies
// on an earlier RunBody having set DirectReady, which also means that Compiled, DirectLocals and
// LocalStarts are filled. Args must hold one entry for each parameter.
void CallCompiledBody(THtScriptParser& Parser, TScriptFunc& Func, const TFastEntry* Args, TScriptValue& Result) {
  TScriptDepthGuard guard(Parser);
  const int32_t n = Func.DirectLocals;
  TFrameCells frame(Func, n);
  TExVariable* cells = frame.Get();
  // What RunBody gives a parameter passed a value of its own kind, and
  // every other local.
  const int32_t params = Func.ParamCount;
  for (int32_t i = 0; i < params; ++i) {
    if (Args[i].Tag == kFastInt)
      cells[i].Value.SetInteger(Args[i].I);
    else
      cells[i].Value.SetBoolean(Args[i].I != 0);
  }
  for (int32_t i = params; i < n; ++i) cells[i].Value = Func.LocalStarts[size_t(i)];
  {
    TFrameScope scope(Parser, Func, cells, n);
    Parser.CountStep();
    // As in RunBody, once an end has been requested the tree is run instead of the compiled code.
    if (!Parser.Terminated)
      Func.Compiled->Run(Parser, cells, n);
    else
      Func.Body->Execute();
  }
  if (Func.ResultType && params < n) Result = std::move(cells[size_t(params)].Value);
}

// Does the same as CallScriptBody but takes no depth guard of its own.
void RunScriptBodyWithValues(THtScriptParser& Parser, TScriptFunc& Func, std::span<const TScriptValue> Args,
                             TScriptValue& Result) {
  RunBody(
      Parser, Func, Args.size(), [&](size_t i) -> const TScriptValue& { return Args[i]; }, Result, {});
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------

void THtScriptParser::ParseLocalVarSection(TScriptFunc& F) {
  TScriptTokenizer& T = *Tokenizer;
  TExVariables& locals = *F.Locals;
  // Index of the first name still waiting for its type. Parameters and result are in the list
  // already: in a function with one parameter, "var a, b: integer" puts a at 2 and b at 3, and
  // first is 2 until the type has been read.
  int32_t first = locals.Count();
  while (T.NextSignificant()) {
    if (T.Token.Kind == ttParamdiv) continue;
    if (T.Token.Kind == ttVar) {
      // The name goes in with type 0; the loop over the group below sets the real type. The
      // spelling as written is preferred, so messages can show it.
      locals.Add(T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText, 0);
      continue;
    }
    // Any other token ends the section without being consumed; ParseRoutine then checks that it is
    // "begin".
    if (T.Token.Kind != ttTypePref) break;
    if (!T.NextSignificant() || (T.Token.Kind != ttVar && T.Token.Kind != ttVarType)) T.SyntaxError("Type name expected");
    TScriptClass* cls = nullptr;
    const TVarType type = ParseTypeName(T, cls);
    if (type == varObject && !cls && CollectErrors && T.ScriptUnit)
      T.ScriptUnit->AddWarning(fmt::format("Class {} not found", WideToUtf8(T.Token.RawText)), T.Token.Line, 1,
                               T.Token.EndPos, T.Token.Pos);
    for (int32_t i = first; i < locals.Count(); ++i) {
      TExVariable* v = locals.GetItem(i);
      v->VarType = type;
      v->ScriptClass = cls;
      if (type == varString) v->Value = TScriptValue::String({});
      if (type == varOleStr) v->Value = TScriptValue::Wide({});
    }
    T.NextSignificant();
    if (!T.Eof && T.Token.Kind == ttBool) {
      if (!T.NextSignificant()) T.SyntaxError("Not a value token");
      const TScriptValue value = ParseConstValue(T.Token);
      // LocalDefaults shares its indexes with the locals, so the slots of parameters and result
      // exist too but stay empty. One default serves every name of the group.
      if (F.LocalDefaults.size() < size_t(locals.Count())) F.LocalDefaults.resize(size_t(locals.Count()));
      for (int32_t i = first; i < locals.Count(); ++i) F.LocalDefaults[size_t(i)] = value;
      T.NextSignificant();
    }
    first = locals.Count();
    if (T.Eof || T.Token.Kind != ttDelimiter) T.SyntaxError("; expected");
  }
  // Names without a default get an empty entry, which RunBody takes as the sign to use StartValue.
  if (F.LocalDefaults.size() < size_t(locals.Count())) F.LocalDefaults.resize(size_t(locals.Count()));
}

TScriptFunc* THtScriptParser::ParseRoutine(bool Register, bool Anonymous, std::unique_ptr<TScriptFunc>* AnonymousOut) {
  TScriptTokenizer& T = *Tokenizer;
  TScriptNestingGuard nesting(T);
  // Read before the header is parsed, because it decides later whether a body belongs here: in
  // section 1 a routine ends after its header, and in section 2 it may complete an interface
  // record.
  const uint8_t section = T.Section;
  const int32_t keywordPos = T.Token.Pos;
  const std::string comment =
      !Anonymous && T.PrevToken.Kind == ttComment ? WideToUtf8(T.PrevToken.Text) : std::string();
  std::unique_ptr<TScriptFunc> parsed = ParseRoutineHeader(T, Register && !Anonymous, Anonymous, false);
  parsed->Kind = 0;
  if (Anonymous) parsed->SetName("anonymous");
  if (parsed->Declaration.empty()) parsed->Declaration = parsed->ResultType ? "function " : "procedure ";

  // In an implementation part the interface's record takes the body (and
  // keeps its own parameters).
  TScriptFunc* f = nullptr;
  // A record qualifies only while it has no body and is of Kind 0, so one that is already complete
  // is not filled again. The loop doesn't stop at a match, so the last one in the bucket is used.
  if (!Anonymous)
    if (const THtProcBucket* b = ProcList.Bucket(parsed->Key))
      for (const auto& item : b->Items)
        if (((section == 2 && item->IsInterface) || item->IsForward) && !item->Body && item->Kind == 0) f = item.get();
  std::unique_ptr<TScriptFunc> owned;
  if (!f) {
    f = parsed.get();
    owned = std::move(parsed);
  }
  if (f->Comment.empty()) f->Comment = comment;
  // From here ProcList owns the record and owned is empty. The raw pointer f is what the rest of
  // the method works with, whoever the owner is.
  if (Register && !Anonymous && owned) {
    f = ProcList.Add(std::move(owned));
  }
  // Settles who owns the record on each way out. A function literal goes to the caller through
  // AnonymousOut, and a record that wasn't registered goes to the parser's owned objects. If it
  // was registered or found in ProcList, owned is empty and nothing moves.
  const auto finish = [&]() -> TScriptFunc* {
    if (Anonymous && AnonymousOut) *AnonymousOut = std::move(owned);
    else if (owned) return static_cast<TScriptFunc*>(AddOwnedObject(std::move(owned)));
    return f;
  };

  while (IsDirective(T)) {
    T.NextSignificant();
    if (!T.Eof && T.Token.Kind == ttDelimiter) T.NextSignificant();
  }
  // "forward" arrives as an ordinary name, so it is compared by text. The flag lets a later
  // routine of the same name find this record and give it its body.
  if (!T.Eof && T.Token.Kind == ttVar && T.Token.Text == u"forward") {
    f->IsForward = true;
    T.NextSignificant();
    if (!T.Eof && T.Token.Kind == ttDelimiter) T.NextSignificant();
    return finish();
  }
  if (section == 1 && !IsKeyword(T, rtExternal)) return finish();
  if (T.Eof || T.Token.Kind != ttReserved) T.SyntaxError("begin or external expected");

  // An external routine gets Kind 1 and no Locals or Body. The form is external 'dll'; or external
  // 'dll' name 'function';.
  if (IsKeyword(T, rtExternal)) {
    f->Kind = 1;
    if (!T.NextSignificant() || T.Token.Kind != ttStr) T.SyntaxError("DLL name expected");
    f->DllName = WideToUtf8(T.Token.Text);
    if (!T.NextSignificant() || (T.Token.Kind != ttDelimiter && T.Token.Kind != ttVar)) T.SyntaxError("; expected");
    if (T.Token.Kind == ttVar) {
      if (T.Token.Text != u"name") T.SyntaxError("'name' expected");
      if (!T.NextSignificant() || T.Token.Kind != ttStr) T.SyntaxError("DLL function name expected");
      // Only Name changes. Key stays as it was filed, so scripts go on calling the routine by its
      // declared name.
      f->Name = WideToUtf8(T.Token.Text);
      if (!T.NextSignificant() || T.Token.Kind != ttDelimiter) T.SyntaxError("; expected");
    }
    T.NextSignificant();
    return finish();
  }

  // The header as written goes into the declaration text.
  if (T.ScriptUnit && keywordPos >= 1 && T.Token.Pos > keywordPos) {
    // Positions count from 1, hence the minus 1. In "procedure P; begin" the keyword is at 1 and
    // "begin" at 14, so 13 characters are taken and the trailing blank is trimmed, leaving
    // "procedure P;".
    const WString& src = T.ScriptUnit->Source;
    const size_t from = size_t(keywordPos - 1);
    if (from < src.size()) {
      WString header = src.substr(from, size_t(T.Token.Pos - keywordPos));
      while (!header.empty() && (header.back() == u' ' || header.back() == u'\r' || header.back() == u'\n'))
        header.pop_back();
      f->Declaration = WideToUtf8(header);
    }
  }
  // The order of adding is a contract with RunBody and CallCompiledBody: parameters first, then
  // "result" for a function, then the var section. They find the result at index ParamCount.
  f->Locals = std::make_unique<TExVariables>();
  for (int32_t i = 0; i < f->ParamCount; ++i) {
    const TScriptParam& p = f->Params[size_t(i)];
    f->Locals->Add(Utf8ToWide(p.Name), p.VarType)->ScriptClass = p.ScriptClass;
  }
  if (f->ResultType) f->Locals->Add(u"result", f->ResultType)->ScriptClass = f->ResultClass;
  if (IsKeyword(T, rtVar)) ParseLocalVarSection(*f);
  if (!IsKeyword(T, rtBegin)) T.SyntaxError("begin or external expected");
  T.NextSignificant();
  {
    TCurrentFuncScope scope(*this, f);
    // The body is attached only after it has parsed completely, so a syntax error leaves the
    // record without one.
    auto body = std::make_unique<TScriptStatementSequence>(0, nullptr, *this);
    body->Parse();
    f->Body = std::move(body);
  }
  if (!IsKeyword(T, rtEnd)) T.SyntaxErrorFmt(-1, "end expected but '{}' found", T.Eof ? "" : ScriptTokenText(T.Token));
  // A function literal stops on its "end", because what follows belongs to the expression around
  // it. A named routine also consumes the semicolon.
  if (!Anonymous) {
    if (!T.NextSignificant() || T.Token.Kind != ttDelimiter) T.SyntaxError("; expected");
    T.NextSignificant();
  }
  // Forward, external and interface-only declarations have returned before this point, so they are
  // not in Functions.
  if (!Anonymous) Functions.push_back(f);
  return finish();
}

}  // namespace ht
