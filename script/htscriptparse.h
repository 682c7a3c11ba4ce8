// The script object: a script's text, its tokenizer, its registries of
// functions, classes and constants, its global variables, units, run state
// and call stack; the process-wide global script whose registries and
// variables every script sees; and the engine's boundary towards hosts
// (create, set variables and objects, register native functions and
// classes). Running comes with the expression and statement engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/htinit.h"
#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "script/htscriptparse_func.h"
#include "script/htscriptparse_objects.h"
#include "script/htscriptparse_registry.h"
#include "script/htscriptparse_tokenizer.h"
#include "script/htscriptparse_value.h"
#include "script/htscriptparse_vars.h"

namespace ht {

class THtScriptGlobal;
class THtScriptDebugger;
class TScriptStatement;
class THtConsole;
class THtAsyncCalls;
class THtScriptBreakpoint;
struct TExStack;

// A run limit was reached (steps, time, termination): the run ends; script
// exception handlers never catch it.
class EHtScriptAbort : public EHtScriptException {
 public:
  using EHtScriptException::EHtScriptException;
};

// The budget hosts give scripts that come with documents: loops and
// recursion end with "Step limit exceeded" or "Time limit exceeded".
inline constexpr int64_t HtDocumentScriptStepLimit = 50'000'000;
inline constexpr int64_t HtDocumentScriptTimeLimitMs = 5'000;
// The bytes of texts and arrays a script may hold at once before "Memory
// limit exceeded" ends the run; every script starts with it.
inline constexpr int64_t HtDocumentScriptMemoryLimit = 256'000'000;
// A page's scripts get less: this much, plus so many bytes per character of
// the page's text and per node its text made, so that a small page cannot
// make much while a large page may still rebuild itself (setting inner HTML
// counts up to two nodes per tag).
inline constexpr int64_t HtPageScriptMemoryBase = 40'000'000;
inline constexpr int64_t HtPageScriptMemoryPerChar = 10;
inline constexpr int64_t HtPageScriptMemoryPerNode = 1024;

// Where the code being run stands: the expression being evaluated sets it.
struct TScriptSourceSpot {
  int32_t Line = -1;  // 0-based
  int32_t Pos = -1;   // pos1
  THtScriptUnit* Unit = nullptr;
};

// Option bits of a script.
inline constexpr uint32_t HtScriptDeclarationsRequired = 1;
// The script owns every object a constructor returns, also a component
// that has an owner.
inline constexpr uint32_t HtScriptOwnsAllCreated = 2;

// Run states.
inline constexpr uint8_t HtScriptRunning = 0;
inline constexpr uint8_t HtScriptPaused = 1;
inline constexpr uint8_t HtScriptEvaluating = 7;

class THtScriptParser : public THtObject {
 public:
  // A new script over Source. Copies the global script's variables (when
  // it exists and is not this one) and publishes itself as "scripter".
  explicit THtScriptParser(WString Source);
  ~THtScriptParser() override;
  THtScriptParser(const THtScriptParser&) = delete;
  THtScriptParser& operator=(const THtScriptParser&) = delete;

  static const THtClassInfo& ClassInfo();

  // Raises "Script is paused and cannot be destroyed" while paused; owners
  // call it before freeing a script (HtFreeScript does both).
  void CheckCanDestroy() const;

  // --- host interface ---------------------------------------------------
  // Finds or makes the variable Name and stores V (converted to its type).
  void SetVariable(WStringView Name, const TScriptValue& V);
  // SetVariable with the reference of Obj; a non-nil object's class is
  // registered (without constructor) when no script class of that name is
  // known, and the variable gets type 22 and that class.
  void AddObject(WStringView Name, THtObject* Obj, const THtClassInfo& Class);
  void SetUnitName(std::string_view Name);
  // A native function from its declaration text; with Register it is filed
  // in ProcList (a name already known to this or the global script is
  // "Duplicate function declaration: %s "), otherwise the script keeps it
  // among its owned objects. Errors read "Error registering function %s: %s".
  TScriptFunc* RegisterFunction(std::string_view Declaration, TScriptNativeCode Code,
                                TScriptObjectRef DefaultSelf = {}, const THtClassInfo* BoundSelf = nullptr,
                                bool Register = true, uint8_t MethodFlags = 0, bool IsMethod = false);
  // The script class of ClassType (made, with its ancestors, when missing);
  // a constructor when CtorDeclaration is given, e.g. "Create(Owner: TObject)".
  TScriptClass* RegisterClass(std::string_view CtorDeclaration, TScriptNativeCode CtorCode,
                              const THtClassInfo& ClassType);
  void RegisterConst(std::string_view Name, const TScriptValue& V) { ConstList.Add(Name, V); }
  // A special function (its code gets the caller's value-stack cells):
  // Name as registered, Help the text shown for it, ArgCount -1 for any
  // number, ResultType its result code (0 for a procedure).
  TScriptFunc* RegisterSpecial(std::string_view Name, std::string_view Help, int32_t ArgCount, TVarType ResultType,
                               TScriptNativeCode Code);

  // --- library profile ----------------------------------------------------
  // The part of the global library this script may call: HtProfileRestricted
  // (the default, for scripts that come with documents) or HtProfileFull
  // (scripts the host trusts).
  uint8_t Profile = HtProfileRestricted;
  uint8_t ProfileBit() const { return Profile == HtProfileFull ? HtProfileFull : HtProfileRestricted; }
  // Profiles stamped on the functions this script registers from now on.
  uint8_t RegisterProfiles = HtProfileAll;
  // The first overload of Name in this script's ProcList.
  TScriptFunc* FindFunction(std::string_view Name) const { return ProcList.Find(Name); }

  // --- parsing and running (htscriptparse_program.cpp) ------------------
  // Parses the text of Tokenizer into the script (its own text or a unit).
  void Parse();
  // Parses the script when not yet parsed, then runs its main block.
  void Run();
  // Parses Text into the script, so that its routines, constants and
  // variables join those parsed before, then runs Text's own statements
  // (a document's script elements, one after the other, as one program).
  // NewBudget false goes on with the budget period of the run before (the
  // run that asked for this text). Text is refused with a script error
  // while the script runs: it would replace the code being run.
  void RunText(const WString& Text, bool NewBudget = true);
  // Calls into the script (runs, function calls) under way now; 0 when the
  // script is idle.
  int32_t RunDepth() const { return runDepth_; }
  // Called each time the outermost call into the script returns without an
  // error (the script is idle again).
  std::function<void()> OnRunEnd;
  // Makes sure the unit Name has been parsed into the script. Units come
  // only from OnGetUnit (this script's, then the global script's); a unit
  // that is being parsed when it is used again is the error
  // "Circular unit reference: %s".
  void LoadUnit(const WString& Name);
  // Calls the first overload of Name in ProcList ("Script is not parsed"
  // before a parse); Result is null when there is no such function.
  void CallFunction(std::string_view Name, std::span<const TScriptValue> Args, TScriptValue& Result);
  void CallFunctionObject(TScriptFunc& Func, std::span<const TScriptValue> Args, TScriptValue& Result);
  // Builds a function from Text ("function ..." as it is, else wrapped in
  // "function(): ResultTypeName;begin ... end;"); with Own the script keeps
  // it, otherwise the caller does.
  std::unique_ptr<TScriptFunc> CompileAnonymous(const WString& Text, std::string_view ResultTypeName);
  // Sets the run budget: at most Steps statements and expression items and
  // Milliseconds of wall time per run, and at most Bytes of texts and
  // arrays held at once (0: no limit).
  void SetBudget(int64_t Steps, int64_t Milliseconds, int64_t Bytes = HtDocumentScriptMemoryLimit) {
    StepLimit = Steps;
    TimeLimitMs = Milliseconds;
    Memory->Limit = Bytes;
  }
  // Counts one step of the budget.
  void CountStep() {
    ++Steps;
    if ((StepLimit > 0 && Steps > StepLimit) || (TimeLimitMs > 0 && (Steps & 255) == 0) || Terminated) CheckBudget();
  }
  // Starts a new budget period (Run and the host's calls do it).
  void ResetBudget();
  // Ends the run with Msg as a run limit (EHtScriptAbort, with the place).
  [[noreturn]] void RaiseLimit(const std::string& Msg);

  // --- declarations (htscriptparse_program.cpp, htscriptparse_routine.cpp)
  void ParseConstSection();
  void ParseVarSection();
  // A routine from "function"/"procedure" on: a script function with a
  // body, a forward declaration or an external binding; Anonymous for a
  // function literal inside an expression (the caller owns it; "end" stays
  // current). Register files it in ProcList.
  TScriptFunc* ParseRoutine(bool Register, bool Anonymous, std::unique_ptr<TScriptFunc>* AnonymousOut = nullptr);
  // A variable by name: the locals of EvalFunc, then of CurrentFunc, then
  // the globals (made when Declare and (Force or declarations are not
  // required); "Variable '%s' not declared" when required and missing).
  TScriptVarRef FindVariableRef(const WString& Name, bool Declare, bool Force);
  TExVariable* FindVariable(const WString& Name, bool Declare, bool Force) { return FindVariableRef(Name, Declare, Force).Var; }
  // The variable of a for loop: inside a function its locals (made there
  // when Create), else the globals (made when Create).
  TScriptVarRef FindLoopVariable(const WString& Name, bool Create);
  // The type name at the current token ("array of" read on).
  TVarType ReadTypeName(TScriptClass*& Cls) { return ParseTypeName(*Tokenizer, Cls); }
  // True when an enumerator over Obj yields a value equal to Value.
  bool ObjectContains(const TScriptValue& Value, TScriptObjectRef Obj);

  // --- lookups ----------------------------------------------------------
  TScriptFunc* FindFunctionGlobal(std::string_view Name) const;
  TScriptClass* FindClassByName(std::string_view Name) const;
  TScriptClass* FindClassByType(const THtClassInfo* ClassType) const;
  // The nearest class of the chain with an instance handler, else the
  // global script's ObjectClass.
  TScriptClass* FindHandlerClass(const THtClassInfo* ClassType) const;
  const THtClassInfo* FindEnumeratorClass(const THtClassInfo* ClassType) const;
  // A method of ClassType or an ancestor (global registrations only); "["
  // and "[__set" name the default indexed property's getter and setter.
  // Kind := 3 when found.
  TScriptFunc* FindMethod(const THtClassInfo* ClassType, std::string_view Name, int32_t& Kind,
                          std::span<const TVarType> ArgTypes = {}) const;
  THtClassProperty* FindProperty(const THtClassInfo* ClassType, std::string_view Name) const;

  // --- run state and errors ----------------------------------------------
  THtObject* AddOwnedObject(std::unique_ptr<THtObject> Obj);
  // Takes Obj out of OwnedObjects without freeing it (its handle stays).
  std::unique_ptr<THtObject> ExtractOwnedObject(THtObject* Obj);
  int32_t CurrentLine() const { return CurrentSpot ? CurrentSpot->Line : -1; }
  int32_t CurrentPos() const { return CurrentSpot ? CurrentSpot->Pos : -1; }
  THtScriptUnit* CurrentUnit() const { return CurrentSpot && CurrentSpot->Unit ? CurrentSpot->Unit : MainUnit; }
  // Stores S and returns the previous state; entering the paused state
  // tells the debugger Paused, leaving it Resumed.
  uint8_t SetState(uint8_t S);
  // The debugger this script reports to: its own, else the process default.
  THtScriptDebugger* ActiveDebugger() const;
  // Called by every expression evaluation before it runs: stepping,
  // breakpoints and waiting while paused.
  void StepCheck() {
    if (State != HtScriptRunning || hasBreakpoints_.load(std::memory_order_relaxed)) DoStepCheck();
  }
  // Neither a debugger state, a breakpoint nor an end request: a step needs
  // no check beyond the budget.
  bool RunsPlainly() const {
    return State == HtScriptRunning && !hasBreakpoints_.load(std::memory_order_relaxed) && !Terminated;
  }
  bool BreakpointHit(THtScriptBreakpoint& Bp);
  // Evaluates Text in the scope of the running function (a variable of
  // that name gives its value, otherwise the text is compiled as an
  // anonymous function returning it) without stepping, breakpoints or
  // exception reports.
  void Evaluate(const WString& Text, TScriptValue& V);
  // The same evaluation in the current state (the Eval function).
  void EvaluateText(const WString& Text, TScriptValue& V);
  // Tells the debugger about an exception passing through an evaluation
  // (once per exception, not while evaluating for it) and waits when the
  // debugger paused the script in its hook.
  void ReportException(const std::exception& E);
  // Set when a statement starts; the step check takes it as an arrival.
  bool StatementStarted = false;
  // Tells the step check that a unit of this script has breakpoints.
  void BreakpointsChanged();

  // A value stack for an expression's evaluation (one of those given back,
  // else a new one), and giving it back.
  TExStack* TakeValueStack();
  void GiveValueStack(TExStack* Stack) { freeStacks_.push_back(Stack); }

  // --- temporaries of statements ---------------------------------------
  // Objects a statement makes for its own use ($() query results), owned by
  // the script like the others: each statement frees those made while it
  // ran when it ends, except the ones it stored (in a variable, an array,
  // a function's result). Owned is the object in OwnedObjects, Seen the
  // one script values refer to.
  size_t TempObjectMark() const { return tempObjects_.size(); }
  void AddTempObject(THtObject* Owned, const THtObject* Seen) { tempObjects_.push_back({Owned, Seen}); }
  // The statement stored V: an object of it made as a temporary is kept.
  void KeepStoredObject(const TScriptValue& V) {
    if (!tempObjects_.empty() && V.VarType() == varObject) KeepTempObject(V);
  }
  // Frees the temporaries made since Mark.
  void FreeTempObjects(size_t Mark) {
    if (tempObjects_.size() > Mark) DoFreeTempObjects(Mark);
  }
  // The nodes the script made (in its document by setting inner HTML, or
  // on their own), in bytes of its memory account.
  TScriptCodeCharge NodeCharge;

  // --- console and asynchronous calls (htscriptparse_async.cpp) ----------
  // The console object published as "console".
  THtConsole* Console() const { return console_; }
  // The pending asynchronous calls and timers of this script.
  THtAsyncCalls& AsyncCalls();
  // Cancels the pending calls and waits for the running ones (the
  // destructor does it first).
  void ShutdownAsync();
  // Whether Async runs its function on a worker thread (the default). A
  // script whose objects the main thread uses without the script's lock (a
  // document's, whose tree the viewer lays out and paints) clears it: its
  // asynchronous functions then run on the main thread, as their
  // after-functions do, once the script is idle.
  bool AsyncInWorkers = true;
  // Serialises parsing, running and calls into this script between the
  // main thread and the workers of its asynchronous calls.
  std::recursive_mutex& Lock() { return lock_; }
  // Raises EHtScriptException: Msg + " at line %d %s" (0-based line, CR LF
  // and the call stack), with Line, Position, SourceLine and CallStack set.
  [[noreturn]] void RuntimeError(const std::string& Msg);
  template <class... Args>
  [[noreturn]] void RuntimeErrorFmt(fmt::format_string<Args...> Fmt, Args&&... args) {
    RuntimeError(fmt::format(Fmt, std::forward<Args>(args)...));
  }
  // Writes the active calls, outermost first ("Unit.Name [line]" + CR LF
  // each), unless already written for this error.
  void BuildCallStack();
  // The value of a constant token (ttVar names a constant, "nil" or "null").
  TScriptValue ParseConstValue(const TScriptToken& Token);
  // Parses a native declaration text into a record (not filed).
  std::unique_ptr<TScriptFunc> ParseNativeDeclaration(std::string_view Declaration, TScriptNativeCode Code,
                                                      uint8_t MethodFlags, bool IsMethod, bool Register = false);

  // --- fields -----------------------------------------------------------
  THtScriptDebugger* Debugger = nullptr;  // null: the process default
  std::unique_ptr<TScriptTokenizer> Tokenizer;
  THtProcList ProcList;
  THtClassList ClassList;
  THtConstList ConstList;
  TScriptVariableEvent OnGetVariable;
  TScriptVariableEvent OnSetVariable;
  THtScriptGlobal* GlobalScript = nullptr;
  uint32_t Options = 0;
  // Asked for the text of a used unit: (script, unit name, text) -> found.
  std::function<bool(THtScriptParser&, const WString&, WString&)> OnGetUnit;
  std::vector<TScriptFunc*> Functions;  // not owned
  TScriptFunc* CurrentFunc = nullptr;
  TScriptFunc* EvalFunc = nullptr;
  int32_t StepLine = -1, StepPos = -1, RunToLine = -1, StepDepth = 0;
  THtScriptUnit* RunToUnit = nullptr;
  THtScriptUnit* StepUnit = nullptr;
  std::atomic<bool> Terminated{false};
  // Items an evaluation may run before "Step limit exceeded"; 0: no limit.
  int64_t StepLimit = 0;
  int64_t Steps = 0;
  // Wall-time limit of a run in milliseconds; 0: none.
  int64_t TimeLimitMs = 0;
  int64_t RunStartMs = 0;
  // The texts and arrays made while this script runs are charged here.
  TScriptMemoryRef Memory;
  std::unique_ptr<TScriptStatement> MainBlock;
  // Library and function names external routines may come from ("lib:func");
  // empty: external routines are disabled.
  std::vector<std::string> ExternalAllowList;
  std::unordered_map<WString, std::unique_ptr<THtScriptUnit>> Units;
  std::string ScriptName;
  // The script's text is its main unit's Source.
  std::unique_ptr<TExVariables> Variables;
  int32_t ErrorLine = 0;
  WString ErrorSourceLine;
  std::vector<TScriptFunc*> CallStackFuncs;
  std::vector<int32_t> CallStackLines;
  std::string CallStackText;
  std::atomic<uint8_t> State{HtScriptRunning};
  const TScriptSourceSpot* CurrentSpot = nullptr;
  THtScriptUnit* MainUnit = nullptr;
  bool CollectErrors = false;

 protected:
  // The global script is made without a global script of its own.
  struct TGlobalTag {};
  THtScriptParser(WString Source, TGlobalTag);
  // Units being parsed now (cycle detection).
  std::vector<WString> loadingUnits_;
  bool parsed_ = false;

 private:
  void Construct(WString Source);
  bool TokenizerError(TScriptTokenizer& T, const std::string& Msg);
  void CheckBudget();
  void FillError(EHtScriptException& E, const std::string& Msg);
  void ParseLocalVarSection(TScriptFunc& F);
  std::unique_ptr<TScriptFunc> ParseRoutineHeader(TScriptTokenizer& T, bool Register, bool Anonymous = false,
                                                  bool Native = true);
  TVarType ParseTypeName(TScriptTokenizer& T, TScriptClass*& Cls);
  void RegisterConstructor(TScriptClass& Cls, std::string_view CtorDeclaration, TScriptNativeCode CtorCode,
                           const THtClassInfo& ClassType);

  void DoStepCheck();
  void WaitWhilePaused();
  void KeepTempObject(const TScriptValue& V);
  void DoFreeTempObjects(size_t Mark);
  struct TTempObject {
    THtObject* Owned;
    const THtObject* Seen;
  };
  std::vector<TTempObject> tempObjects_;
  // Runs MainBlock, with a new budget period when NewBudget.
  void RunMainBlock(bool NewBudget = true);
  // Counts a call into the script while it lives.
  struct TRunScope {
    explicit TRunScope(THtScriptParser& P) : p(P) { ++p.runDepth_; }
    ~TRunScope() { --p.runDepth_; }
    THtScriptParser& p;
  };
  // Tells OnRunEnd when no call into the script is left.
  void RunEnded() {
    if (runDepth_ == 0 && OnRunEnd) OnRunEnd();
  }
  int32_t runDepth_ = 0;

  // The value stacks made for evaluations, and those not in use.
  std::vector<std::unique_ptr<TExStack>> valueStacks_;
  std::vector<TExStack*> freeStacks_;
  // Objects the script created; their handles are released before they go.
  std::vector<std::unique_ptr<THtObject>> ownedObjects_;
  std::recursive_mutex lock_;
  std::unique_ptr<THtAsyncCalls> async_;
  THtConsole* console_ = nullptr;  // owned through ownedObjects_
  std::atomic<bool> hasBreakpoints_{false};
};

// The process-wide script that carries the built-in library.
class THtScriptGlobal : public THtScriptParser {
 public:
  THtScriptGlobal();
  ~THtScriptGlobal() override;

  // The script class of the root class, the fallback for member access.
  TScriptClass* ObjectClass = nullptr;
  // The method "free()" of that class.
  TScriptFunc* FreeMethod = nullptr;

  // Sets the registry capacities, points GlobalScript at itself and calls
  // the registration groups in their order.
  void RegisterLibrary();

  virtual void RegisterCore();
  virtual void RegisterExtension1() {}
  virtual void RegisterSpecials();
  virtual void RegisterHtUnits();
  virtual void RegisterMathUnit();
  virtual void RegisterSystemUnit();
  virtual void RegisterSysUtilsUnit();
  virtual void RegisterClassesUnit();
  virtual void RegisterExtension2() {}
  virtual void RegisterContnrsUnit();
  virtual void RegisterDateUtilsUnit();
};

// Gives the script classes of element classes the integer properties their
// libraries published (document/htmldraw_published.h); a property a class
// already has is kept. Called when the global library is made and when the
// script unit starts.
void HtRegisterPublishedElementProperties(THtScriptGlobal& Global);

// Registers into the global script's library for trusted host scripts only
// (HtProfileFull): a native function from its declaration text, or a class
// with its constructor. Other modules use these from their start-up, e.g.
// HtRegisterTrustedFunction("RunReport(Name: string): string", Code).
TScriptFunc* HtRegisterTrustedFunction(std::string_view Declaration, TScriptNativeCode Code);
TScriptClass* HtRegisterTrustedClass(std::string_view CtorDeclaration, TScriptNativeCode CtorCode,
                                     const THtClassInfo& ClassType);
// Runs Register with the global script stamping Profiles on everything it
// registers (functions, methods, constructors).
void HtRegisterWithProfiles(uint8_t Profiles, const std::function<void(THtScriptGlobal&)>& Register);

// The descriptor of the root class as scripts see it ("TObject").
const THtClassInfo& HtScriptRootClass();

// The global script, made (and its library registered) on first use. Its
// first use comes from the main thread.
THtScriptGlobal& GetGlobalScript();
// True once the global script exists.
bool HasGlobalScript();

// Frees Script after checking that it may go (the paused error otherwise,
// leaving it alive).
void HtFreeScript(std::unique_ptr<THtScriptParser>& Script);

// The script engine's part of start-up and shut-down (order 9): builds the
// keyword table; frees the global script at the end.
const THtUnit& HtScriptUnit();

}  // namespace ht
