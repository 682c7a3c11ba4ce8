// The outer structure of a script: header, uses clause and units, the
// const and var sections, the main block; variable look-up for the
// parsers; running, calling functions by name and the run budget.
#include <algorithm>
#include <chrono>

#include "script/htscriptparse_debug.h"
#include "script/htscriptparse_stmt.h"

namespace ht {

using enum TScriptTokenType;
using enum TReservedType;

namespace {

// Turns script text into declarations and a main block, then runs them. Run parses the main unit
// once; Parse reads the header and sections and calls LoadUnit for used units, which calls Parse
// again with the tokenizer swapped, so all units declare into the same parser object. RunText and
// CompileAnonymous also parse under a temporary tokenizer. Run, RunText and the two function calls
// hold one recursive lock and execute inside a TRunScope, followed by RunEnded. CallFunction needs
// an earlier successful parse, which parsed_ records.
WString LowerAscii(WStringView S) {
  WString out(S);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

// A steady clock does not jump when the system time is changed, so differences of two readings can
// be held against the time limit.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Compares addresses, not names, and gives -1 when V is not in the list.
int32_t IndexOf(TExVariables& List, TExVariable* V) {
  for (int32_t i = 0; i < List.Count(); ++i)
    if (List.GetItem(i) == V) return i;
  return -1;
}

// An empty result means there is no function, no local list or no such name; callers test it as a
// bool and go on to the next scope.
TScriptVarRef LocalRef(TScriptFunc* F, const WString& Name) {
  if (!F || !F->Locals) return {};
  TExVariable* v = F->Locals->Find(Name, false);
  if (!v) return {};
  return {v, F, IndexOf(*F->Locals, v)};
}

// Replaces the script's tokenizer while it lives.
class TTokenizerScope {
 public:
  // The old tokenizer is moved aside, not destroyed, so the reference T that an outer Parse holds
  // stays valid during the nested parse. The destructor puts it back on an exception as well.
  TTokenizerScope(THtScriptParser& Script, std::unique_ptr<TScriptTokenizer> T) : script_(Script) {
    saved_ = std::move(script_.Tokenizer);
    script_.Tokenizer = std::move(T);
  }
  ~TTokenizerScope() { script_.Tokenizer = std::move(saved_); }
  TTokenizerScope(const TTokenizerScope&) = delete;
  TTokenizerScope& operator=(const TTokenizerScope&) = delete;

 private:
  THtScriptParser& script_;
  std::unique_ptr<TScriptTokenizer> saved_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

TScriptVarRef THtScriptParser::FindVariableRef(const WString& Name, bool Declare, bool Force) {
  // The function being compiled first (an evaluated text's own result),
  // then the function it is evaluated in.
  if (TScriptVarRef r = LocalRef(CurrentFunc, Name)) return r;
  if (TScriptVarRef r = LocalRef(EvalFunc, Name)) return r;
  const bool required = (Options & HtScriptDeclarationsRequired) != 0;
  // A missing global is created on first use if Declare is set and either declarations are
  // optional or Force is set. Otherwise, with declarations required, the error below is reported;
  // should that call return, the variable is created after all so that the parser has one to work
  // with.
  TExVariable* v = Variables->Find(Name, Declare && (Force || !required));
  if (!v && Declare && required) {
    Tokenizer->SyntaxErrorFmt(-1, "Variable '{}' not declared", WideToUtf8(Name));
    v = Variables->Find(Name, true);  // the error was absorbed
  }
  // A null function with index -1 marks a global, in contrast to the function and list index that
  // LocalRef returns.
  return {v, nullptr, -1};
}

TScriptVarRef THtScriptParser::FindLoopVariable(const WString& Name, bool Create) {
  // Inside a function the order is local, then existing global, then a new local. A loop over an
  // undeclared i in a function therefore gets its own i and leaves the globals alone. Outside a
  // function the variable becomes a global, without the check for required declarations.
  if (CurrentFunc && CurrentFunc->Locals) {
    if (TScriptVarRef r = LocalRef(CurrentFunc, Name)) return r;
    if (TExVariable* g = Variables->Find(Name, false)) return {g, nullptr, -1};
    if (!Create) return {};
    TExVariable* v = CurrentFunc->Locals->Add(Name, 0);
    return {v, CurrentFunc, CurrentFunc->Locals->Count() - 1};
  }
  return {Variables->Find(Name, Create), nullptr, -1};
}

// ---------------------------------------------------------------------------
// Const and var sections
// ---------------------------------------------------------------------------

void THtScriptParser::ParseConstSection() {
  TScriptTokenizer& T = *Tokenizer;
  bool first = true;
  while (T.NextSignificant()) {
    // At least one constant must follow the keyword. After that, a token that is not a name ends
    // the section and stays current for Parse to examine.
    if (T.Token.Kind != ttVar) {
      if (first) T.SyntaxError("const name expected");
      return;
    }
    first = false;
    const WString name = T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText;
    if (!T.NextSignificant() || (T.Token.Kind != ttBool && T.Token.Kind != ttTypePref)) T.SyntaxError("= or : expected");
    // "name = value" goes to ConstList under the lower-case name. "name: type = value" takes the
    // other branch and becomes a global variable with a type and a starting value.
    if (T.Token.Kind == ttBool) {
      if (!T.NextSignificant()) T.SyntaxError("Not a value token");
      ConstList.Add(WideToUtf8(LowerAscii(name)), ParseConstValue(T.Token));
    } else {
      if (Variables->Find(name, false)) T.SyntaxErrorFmt(-1, "Variable {} already declared", WideToUtf8(name));
      if (!T.NextSignificant() || (T.Token.Kind != ttVar && T.Token.Kind != ttVarType)) T.SyntaxError("Type name expected");
      TScriptClass* cls = nullptr;
      const TVarType type = ParseTypeName(T, cls);
      TExVariable* v = Variables->Find(name, true);
      v->VarType = type;
      v->ScriptClass = cls;
      if (!T.NextSignificant() || T.Token.Kind != ttBool) T.SyntaxError("= expected");
      if (!T.NextSignificant()) T.SyntaxError("Not a value token");
      v->SetValue(ParseConstValue(T.Token));
    }
    // ParseConstValue is expected to stop on the last token of the value, so the next one has to
    // be the semicolon.
    if (!T.NextSignificant() || T.Token.Kind != ttDelimiter) T.SyntaxError("; expected");
  }
}

void THtScriptParser::ParseVarSection() {
  TScriptTokenizer& T = *Tokenizer;
  // Index of the first variable of the group still waiting for its type. In "a, b: integer; c:
  // string;" with 4 globals before it, first is 4 while a and b are read, then 6, so string
  // reaches c only.
  int32_t first = Variables->Count();
  while (T.NextSignificant()) {
    switch (T.Token.Kind) {
      case ttParamdiv:
        if (Variables->Count() == first) T.SyntaxError("Variable expected");
        break;
      case ttVar: {
        const WString name = T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText;
        if (Variables->Find(name, false)) T.SyntaxErrorFmt(-1, "Variable {} already declared", WideToUtf8(name));
        Variables->Declare(name);
        break;
      }
      case ttTypePref: {
        if (Variables->Count() == first) T.SyntaxError("Variable name expected");
        if (!T.NextSignificant() || (T.Token.Kind != ttVar && T.Token.Kind != ttVarType)) T.SyntaxError("Type name expected");
        TScriptClass* cls = nullptr;
        const TVarType type = ParseTypeName(T, cls);
        // An unknown class does not stop the parse. It gives a warning, and only when errors are
        // being collected; the variable stays an object without a script class.
        if (type == varObject && !cls && CollectErrors && T.ScriptUnit)
          T.ScriptUnit->AddWarning(fmt::format("Class {} not found", WideToUtf8(T.Token.RawText)), T.Token.Line, 1,
                                   T.Token.EndPos, T.Token.Pos);
        for (int32_t i = first; i < Variables->Count(); ++i) {
          TExVariable* v = Variables->GetItem(i);
          v->VarType = type;
          v->ScriptClass = cls;
          // Text variables start as an empty string of their own kind, so code that reads one
          // before assigning it does not meet an empty variant.
          if (type == varString) v->Value = TScriptValue::String({});
          if (type == varOleStr) v->Value = TScriptValue::Wide({});
        }
        // Steps past the type name to either "=" or the semicolon. An initial value goes to the
        // whole group: "a, b: integer = 5" sets both.
        T.NextSignificant();
        if (!T.Eof && T.Token.Kind == ttBool) {
          if (!T.NextSignificant()) T.SyntaxError("Not a value token");
          const TScriptValue value = ParseConstValue(T.Token);
          for (int32_t i = first; i < Variables->Count(); ++i) Variables->GetItem(i)->Value = value;
          T.NextSignificant();
        }
        // Starts the next group; the checks for a missing name compare against this count.
        first = Variables->Count();
        if (T.Eof || T.Token.Kind != ttDelimiter) T.SyntaxError("; expected");
        break;
      }
      // Another kind of token ends the section without being consumed, so the loop in Parse can
      // dispatch on it.
      default: return;
    }
  }
}

// ---------------------------------------------------------------------------
// Programs and units
// ---------------------------------------------------------------------------

void THtScriptParser::Parse() {
  if (!GlobalScript) GlobalScript = &GetGlobalScript();
  TScriptTokenizer& T = *Tokenizer;
  // The text being parsed (kept once, by its unit or its caller) counts
  // while its code is made.
  TScriptCodeCharge text;
  ChargeScriptCode(*this, text, int64_t(T.Scanner.Scanned().size() * sizeof(WChar)));
  // A text without significant tokens is valid and leaves MainBlock as it was.
  if (!T.NextSignificant()) return;
  if (IsKeyword(T, rtProgram) || IsKeyword(T, rtUnit)) {
    if (!T.NextSignificant()) return;
    const WString name = T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText;
    // The script's own text takes the header's name (a unit keeps the
    // name it was used by).
    if (!T.IsUnit) SetUnitName(WideToUtf8(name));
    T.NextSignificant();  // ";", not checked
    T.NextSignificant();
    if (IsKeyword(T, rtInterface)) {
      // Section is 1 after interface, 2 after implementation and 3 after initialization. The check
      // after the loop relies on 1 meaning that the interface part was never left.
      T.Section = 1;
      T.NextSignificant();
    }
    if (IsKeyword(T, rtUses)) {
      // Units are loaded while the clause is read, so their declarations exist before the sections
      // of this text are parsed.
      while (T.NextSignificant() && T.Token.Kind != ttDelimiter)
        if (T.Token.Kind == ttVar) LoadUnit(T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText);
      T.NextSignificant();
    }
  }
  while (!T.Eof && T.Token.Kind == ttReserved) {
    const TReservedType r = T.Token.Reserved;
    if (r == rtConst) {
      ParseConstSection();
    } else if (r == rtVar) {
      ParseVarSection();
    } else if (r == rtFunc || r == rtProc) {
      ParseRoutine(true, false);
    } else if (r == rtImplementation) {
      T.Section = 2;
      T.NextSignificant();
    } else if (r == rtInitialization) {
      T.Section = 3;
      T.NextSignificant();
      break;
    } else {
      // A reserved word that opens no declaration, such as the begin of the main block, is left
      // for the statement parser.
      break;
    }
  }
  if (T.Section == 1) {
    T.SyntaxErrorFmt(-1, "Unexpected token {}", T.Eof ? std::string() : ScriptTokenText(T.Token));
    return;
  }
  // Only the main text gets a main block; a unit has contributed its declarations by now.
  if (T.IsUnit) return;
  auto block = std::make_unique<TScriptStatementSequence>(0, nullptr, *this);
  // Assigned to MainBlock only after parsing has succeeded, so an exception leaves the member
  // unchanged.
  block->Parse();
  MainBlock = std::move(block);
  if (!T.Eof && T.NextSignificant()) {
    if (THtScriptUnit* unit = T.ScriptUnit)
      unit->AddWarning("Text after final end - ignored", T.Token.Line, 1, T.Token.EndPos, T.Token.Pos);
  }
}

void THtScriptParser::LoadUnit(const WString& Name) {
  const WString key = LowerAscii(Name);
  // Naming the main unit is ignored, because its text is the one already being parsed.
  if (key == LowerAscii(MainUnit->Name)) return;
  // loadingUnits_ is a stack of the lower-case names now being parsed. If unit A uses B and B uses
  // A, the second request for A finds it here and ends the recursion.
  if (std::find(loadingUnits_.begin(), loadingUnits_.end(), key) != loadingUnits_.end()) {
    Tokenizer->SyntaxErrorFmt(-1, "Circular unit reference: {}", WideToUtf8(Name));
    return;
  }
  auto found = Units.find(key);
  THtScriptUnit* unit = found != Units.end() ? found->second.get() : nullptr;
  // Several units may use the same one; it is parsed for the first of them only.
  if (unit && unit->Loaded) return;
  WString text;
  bool have = unit && !unit->Source.empty();
  // Text already stored in the unit comes first, then this script's OnGetUnit, then that of the
  // global script. The callbacks are not asked once a text has been found.
  if (have) text = std::move(unit->Source);
  if (!have && OnGetUnit) have = OnGetUnit(*this, Name, text);
  if (!have && GlobalScript && GlobalScript != this && GlobalScript->OnGetUnit)
    have = GlobalScript->OnGetUnit(*this, Name, text);
  if (!have) {
    Tokenizer->SyntaxErrorFmt(-1, "Unit {} not found", WideToUtf8(Name));
    return;
  }
  if (!unit) {
    auto u = std::make_unique<THtScriptUnit>();
    u->SetName(Name);
    unit = u.get();
    Units[key] = std::move(u);
  }
  // The tokenizer borrows this string, so the text has to be in its final place before the
  // tokenizer is made and must not change while it lives.
  unit->Source = std::move(text);
  auto t = std::make_unique<TScriptTokenizer>(TScriptTokenizer::TBorrowed{}, unit->Source);
  t->IsUnit = true;
  t->Parser = this;
  t->ScriptUnit = unit;
  loadingUnits_.push_back(key);
  // Declared before scope and therefore destroyed after it: the outer tokenizer returns first,
  // then the name leaves the stack. As a destructor it also runs when Parse throws.
  struct TDone {
    THtScriptParser& s;
    THtScriptUnit* u;
    ~TDone() {
      s.loadingUnits_.pop_back();
      u->Loaded = true;
    }
  } done{*this, unit};
  TTokenizerScope scope(*this, std::move(t));
  // Without a current function, names in the unit cannot resolve to locals of a function that is
  // being compiled. Both ways out restore it.
  TScriptFunc* const savedFunc = CurrentFunc;
  CurrentFunc = nullptr;
  try {
    Parse();
  } catch (...) {
    CurrentFunc = savedFunc;
    throw;
  }
  CurrentFunc = savedFunc;
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------

void THtScriptParser::ResetBudget() {
  Steps = 0;
  RunStartMs = NowMs();
}

void THtScriptParser::CheckBudget() {
  std::string msg;
  // A limit of 0 or less is off. The comparison is strict: with StepLimit 1000, a check at step
  // 1000 passes and one at 1001 raises.
  if (StepLimit > 0 && Steps > StepLimit) msg = "Step limit exceeded";
  else if (TimeLimitMs > 0 && NowMs() - RunStartMs > TimeLimitMs) msg = "Time limit exceeded";
  if (msg.empty()) return;
  RaiseLimit(msg);
}

void THtScriptParser::RaiseLimit(const std::string& Msg) {
  EHtScriptAbort e(Msg);
  FillError(e, Msg);
  throw e;
}

void THtScriptParser::Run() {
  // The mutex is recursive because running code can come back through CallFunction or
  // CallFunctionObject on the same thread.
  std::lock_guard<std::recursive_mutex> lock(lock_);
  TScriptMemoryScope memory(Memory.Get());
  // Later runs reuse the block. parsed_ covers a text that parsed but produced no main block,
  // which would otherwise be parsed on each run.
  if (!MainBlock && !parsed_) {
    // A fresh tokenizer over the text, so that a failed parse can be retried.
    TScriptTokenizerError onError = Tokenizer ? std::move(Tokenizer->OnError) : nullptr;
    Tokenizer.reset();
    auto t = std::make_unique<TScriptTokenizer>(TScriptTokenizer::TBorrowed{}, MainUnit->Source);
    t->Parser = this;
    t->OnError = std::move(onError);
    t->ScriptUnit = MainUnit;
    Tokenizer = std::move(t);
    Parse();
    // Reached only if Parse did not throw, so after a failure the next Run parses again.
    parsed_ = true;
    if (THtScriptDebugger* d = ActiveDebugger()) d->AfterParse(*this);
  }
  {
    // The inner braces end the run scope before RunEnded is called; RunText and CallFunctionObject
    // keep the same order.
    TRunScope running(*this);
    RunMainBlock();
  }
  RunEnded();
}

void THtScriptParser::RunMainBlock(bool NewBudget) {
  // Clears what an earlier run left behind, so an old stop request or error position does not
  // affect this one.
  Terminated = false;
  StepLine = -1;
  StepPos = -1;
  ErrorLine = 0;
  CallStackText.clear();
  ErrorSourceLine.clear();
  // With NewBudget false, the steps and time already spent keep counting against the limits.
  if (NewBudget) ResetBudget();
  if (THtScriptDebugger* d = ActiveDebugger()) d->BeforeRun(*this);
  if (MainBlock) MainBlock->Execute();
  Terminated = false;
  if (THtScriptDebugger* d = ActiveDebugger()) d->AfterRun(*this);
}

void THtScriptParser::RunText(const WString& Text, bool NewBudget) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Parsing a text drops the main block of the one before, which may be
  // running now (a script that made a script element, say): the caller
  // runs the text once the script is idle.
  if (runDepth_ > 0) RuntimeError("A script cannot run a new script text while it runs");
  TScriptMemoryScope memory(Memory.Get());
  if (!GlobalScript) GlobalScript = &GetGlobalScript();
  auto t = std::make_unique<TScriptTokenizer>(TScriptTokenizer::TBorrowed{}, Text);
  t->Parser = this;
  // Copied here, not moved as in Run, because the old tokenizer comes back when the scope ends and
  // still needs its handler.
  t->OnError = Tokenizer ? Tokenizer->OnError : nullptr;
  t->ScriptUnit = MainUnit;
  {
    // Text is borrowed, which holds because the tokenizer is gone at the end of these braces,
    // before the statements run.
    TTokenizerScope scope(*this, std::move(t));
    // Only this text's statements run; a text that fails to parse runs none.
    MainBlock.reset();
    Parse();
  }
  parsed_ = true;
  {
    TRunScope running(*this);
    RunMainBlock(NewBudget);
  }
  RunEnded();
}

void THtScriptParser::CallFunction(std::string_view Name, std::span<const TScriptValue> Args, TScriptValue& Result) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!parsed_) RuntimeError("Script is not parsed");
  TScriptFunc* f = ProcList.Find(Name);
  if (!f) {
    // An unknown name is not an error: the caller gets Null.
    Result = TScriptValue::Null();
    return;
  }
  CallFunctionObject(*f, Args, Result);
}

void THtScriptParser::CallFunctionObject(TScriptFunc& Func, std::span<const TScriptValue> Args, TScriptValue& Result) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  TScriptMemoryScope memory(Memory.Get());
  if (THtScriptDebugger* d = ActiveDebugger()) d->FunctionCalled(*this, Func, Args);
  ErrorLine = 0;
  CallStackText.clear();
  ErrorSourceLine.clear();
  // A call from the host starts a budget period; a call made while the
  // script runs (a sort's comparison, say) spends the running one's.
  if (runDepth_ == 0) ResetBudget();
  // cells owns one temporary variable per argument and ptrs is the view handed to the call.
  // Nothing is copied back into Args, so the caller sees only Result.
  std::vector<std::unique_ptr<TExVariable>> cells;
  std::vector<TExVariable*> ptrs;
  for (size_t i = 0; i < Args.size(); ++i) {
    auto c = std::make_unique<TExVariable>();
    c->IsTemp = true;
    c->Value = Args[i];
    // A plain number passed for an object parameter is taken as an id: 7 becomes a reference with
    // id 7. ParamCount may be negative, so it is raised to 0 before the unsigned comparison; the
    // second bound keeps the index inside the parameter limit.
    if (i < size_t(std::max(Func.ParamCount, 0)) && i < size_t(HtMaxScriptParams) &&
        Func.Params[i].VarType == varObject && Args[i].VarType() != varObject)
      c->Value = TScriptValue::ObjectId(uint32_t(Args[i].ToInteger()));
    ptrs.push_back(c.get());
    cells.push_back(std::move(c));
  }
  {
    TRunScope running(*this);
    CallScriptFunction(*this, Func, ptrs, {}, Result);
  }
  RunEnded();
}

std::unique_ptr<TScriptFunc> THtScriptParser::CompileAnonymous(const WString& Text, std::string_view ResultTypeName) {
  WString trimmed = LowerAscii(Text);
  // For blank text find_first_not_of returns npos, and min turns that into the full length, so the
  // copy becomes empty. The copy serves only the test below; the code compiled keeps its original
  // case.
  trimmed.erase(0, std::min(trimmed.find_first_not_of(u" \t\r\n"), trimmed.size()));
  WString code = Text;
  if (!(trimmed.starts_with(u"function") || trimmed.starts_with(u"procedure"))) {
    // Bare statements are wrapped in a nameless routine. "Result := 1;" with the result type
    // integer becomes "function(): integer;begin Result := 1; end;".
    code = ResultTypeName.empty() ? u"function();begin " + Text + u" end;"
                                  : u"function(): " + Utf8ToWide(ResultTypeName) + u";begin " + Text + u" end;";
  }
  auto t = std::make_unique<TScriptTokenizer>(code);
  t->Parser = this;
  TTokenizerScope scope(*this, std::move(t));
  Tokenizer->NextSignificant();
  std::unique_ptr<TScriptFunc> out;
  ParseRoutine(false, true, &out);
  return out;
}

}  // namespace ht
