#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "script/htscriptparse.h"

namespace ht {

#define HT_EX_OPERATION(X)                                                                                        \
  X(eoNone) X(eoPlus) X(eoMinus) X(eoMul) X(eoDiv) X(eoDivInt) X(eoMod) X(eoAnd) X(eoOr) X(eoXor) X(eoShl)      \
  X(eoShr) X(eoEq) X(eoNotEQ) X(eoAbove) X(eoAboveEq) X(eoLess) X(eoLessEq) X(eoIndex) X(eoIs) X(eoIn)          \
  X(eoNotIn) X(eoRange) X(eoNot) X(eoRef) X(eoAddress) X(eoUnarMinus)
HT_DEFINE_ENUM(TExOperation, uint8_t, HT_EX_OPERATION)
#undef HT_EX_OPERATION

// Binding strength of each operator; higher binds tighter.
int32_t ExOperationPriority(TExOperation Op);
// The operator as written ("+", "div", "not in", ...).
std::string_view ExOperationText(TExOperation Op);

// One postfix item (the small fields first, so that they pack).
struct TExItem {
  uint8_t Kind = 0;                       // 0 nothing .. 12 inline statement
  uint8_t BracketKind = 0;                // kind 10
  bool HasName = false;                   // kind 9: Name holds the called name
  bool IsArrayLiteral = false;            // kind 9: "[a, b]" at an operand place
  bool HasText = false;                   // kind 2: false stands for null
  TExOperation Op = TExOperation::eoNone; // kind 1
  bool BoolValue = false;                 // kind 6
  uint8_t CallKind = 0;                   // kind 9: 0 function, 1 property, 3 method
  // Kind 9 with Target: whether Target's name has overloads to choose
  // from (-1: not looked up yet).
  int8_t Overloaded = -1;
  bool HasConstant = false;               // kind 2: Constant is made
  int32_t Pos = 0, EndPos = 0;
  int32_t IntValue = 0;                   // kind 3
  int32_t ArgCount = 0;                   // kind 9
  // Kinds 7 and 9: a local of this function (the cell of its running
  // activation) instead of Variable / a global variable.
  int32_t LocalIndex = -1;
  TScriptFunc* LocalFunc = nullptr;
  TExVariable* Variable = nullptr;        // kind 7
  TScriptClass* ClassRef = nullptr;       // kinds 8, 9
  TScriptClass* HandlerClass = nullptr;   // kind 9: cache
  const THtClassInfo* LastClass = nullptr;  // kind 9: cache
  TScriptFunc* Target = nullptr;          // kind 9
  TScriptFunc* FuncRef = nullptr;         // kind 11
  int64_t Int64Value = 0;                 // kind 4
  double FloatValue = 0;                  // kind 5
  std::string Name;                       // kind 9, as written
  std::string Text;                       // kind 2
  std::shared_ptr<TScriptStatement> Inline;  // kind 12: inline if or case
  std::shared_ptr<TScriptFunc> OwnedFunc;    // kind 11: a function literal
  // Kind 2: the text as a value, made on first use and shared after.
  TScriptValue Constant;
};

// Calls a registered function with the given argument cells: checks the
// argument count, converts arguments to the declared types, fills defaults,
// passes var parameters by reference, guards the call depth.
void CallScriptFunction(THtScriptParser& Parser, TScriptFunc& Func, std::span<TExVariable* const> Args,
                        TScriptObjectRef Self, TScriptValue& Result);

// Calls a script function's body with argument values (a function without
// var parameters, called with all its parameters): the depth guard of
// CallScriptFunction, then the body.
void CallScriptBody(THtScriptParser& Parser, TScriptFunc& Func, std::span<const TScriptValue> Args,
                    TScriptValue& Result);

// One value of the integer form's stack: a number (kind kFast... of
// htscriptparse_fastops.h), or the cell of an array local an index reads
// from; a local's value keeps its cell.
struct TFastEntry {
  int32_t I;
  uint8_t Tag;
  TExVariable* Cell;
};

// One operation of an expression's integer form: the postfix items of an
// expression whose operands are integers and booleans (constants, locals of
// one function, global variables, elements of a local or global array,
// results of script functions)
// run on a stack of plain numbers, without cells. Item is the postfix item
// the operation stands for: when a value turns out to be of another kind,
// or an operation would raise, the general evaluation takes over from that
// item with what the stack holds.
struct TFastOp {
  uint8_t Code = 0;
  uint8_t Sub = 0;  // the operator of a combined operation
  int32_t Item = 0;
  int32_t A = 0;  // constant, local index or argument count
  int32_t B = 0;  // second local index or constant of a combined operation
  TScriptFunc* Func = nullptr;
  TExVariable* Cell = nullptr;  // a global variable's cell
};

// Deepest nesting of evaluations and calls on one thread.
inline constexpr int32_t HtMaxScriptDepth = 200;

// Evaluations running on this thread now (each counts towards
// HtMaxScriptDepth).
inline thread_local int32_t tScriptEvalDepth = 0;
inline int32_t ScriptEvalDepth() { return tScriptEvalDepth; }

class TScriptExpression;

// An assignment "v := v + ..." to a variable whose 8-bit text no other
// value shares, while its value is evaluated: at the first '+' the text is
// taken out of the variable into the stack's temporary and the joins
// append to it in place. Before any item other than a constant, another
// variable or a further join of texts, and on an error, the variable gets
// its text back (the taken text's first Length bytes).
struct TScriptSelfAppend {
  const TScriptExpression* Expr = nullptr;
  TExVariable* Cell = nullptr;
  // The temporary holding the taken text (null: not taken, or given back).
  TExVariable* Temp = nullptr;
  uint32_t Length = 0;
  bool Done = false;  // taken once already
  void GiveBack(const TScriptValue& From) {
    Cell->Value = From.TextPrefix(Length);
    Temp = nullptr;
  }
};
inline thread_local TScriptSelfAppend* tScriptSelfAppend = nullptr;

// A compiled expression: a flat postfix list run on a value stack.
class TScriptExpression {
 public:
  TScriptExpression() = default;
  explicit TScriptExpression(const WString& Text) { Compile(Text); }
  ~TScriptExpression();
  TScriptExpression(const TScriptExpression&) = delete;
  TScriptExpression& operator=(const TScriptExpression&) = delete;

  void Compile(const WString& Text);
  void CompileFrom(THtScriptParser& Parser);
  // Bytes of this expression counted in its script's memory account.
  int64_t CodeBytes() const { return code_.Bytes(); }
  void Prepare();
  void Evaluate(TScriptValue& Result);
  // Evaluates; an integer or boolean result may come back as a plain
  // number: 1 an integer in N, 2 a boolean in N (0 or 1), 0 the value is in
  // Result (or, for a target, the value has been stored).
  int32_t EvaluateQuick(int32_t& N, TScriptValue& Result);
  // The integer form when it reads only constants, globals and locals of
  // Func (below LocalCount) and makes no calls; a target's form ends with its
  // store. Made on the first request; null when there is none.
  const std::vector<TFastOp>* PureFastForm(const TScriptFunc& Func, int32_t LocalCount);
  // Whether the integer form reads only constants, globals and locals of
  // Func (below LocalCount) and calls script functions.
  bool HasCallForm(const TScriptFunc& Func, int32_t LocalCount);
  // EvaluateQuick for an expression HasCallForm holds for, run by a
  // compiled body of Func over its activation's Cells (Count of them) when
  // the body has made sure the integer form may run: plain running, the
  // evaluation depth below its limit, no step budget check within its
  // steps.
  int32_t EvaluateInFrame(TExVariable* Cells, int32_t Count, int32_t& N, TScriptValue& Result);
  // The value as a condition (the variant layer's boolean).
  bool IsTrue() {
    int32_t n;
    TScriptValue v;
    const int32_t kind = EvaluateQuick(n, v);
    return kind != 0 ? n != 0 : v.VarType() == varBoolean ? v.IntValue() != 0 : v.ToBoolean();
  }
  TScriptValue Evaluate() {
    TScriptValue v;
    Evaluate(v);
    return v;
  }

  THtScriptParser& GetParser() const {
    if (!Parser) NoParser();
    return *Parser;
  }
  void SetVariable(WStringView Name, const TScriptValue& V);
  bool IsEmpty() const { return OutItems.empty(); }
  bool IsSimple() const { return OutItems.size() == 1 && OutItems[0].Kind >= 2 && OutItems[0].Kind <= 6; }
  // A target that is one variable (a global or a local).
  bool IsVariableTarget() const { return IsTarget && OutItems.size() == 1 && OutItems[0].Kind == 7; }
  const TExItem& LastItem() const;
  // The postfix list as text, items separated by one blank ("1 2 3 * +").
  std::string Dump() const;

  std::vector<TExItem> OutItems;
  std::vector<TExItem> OpStack;
  std::vector<int32_t> OpenCalls;
  THtScriptParser* Parser = nullptr;
  std::unique_ptr<THtScriptParser> OwnParser;
  TScriptTokenizer* Tokenizer = nullptr;
  bool Prepared = false;
  std::vector<TExVariable*> Slots;
  std::vector<std::unique_ptr<TExVariable>> Temps;
  int32_t Top = 0;
  TScriptValue AssignValue;
  bool IsTarget = false;
  // An operand right after an operand ends the expression (the values of
  // an inline case follow each other without separators).
  bool EndsAtOperand = false;
  uint8_t AssignOp = 0;  // 0 ":=", 1 "+=", 2 "-=", 3 "*=", 4 "/="
  // The integer form: 0 not made yet, 1 made, 2 the expression has none.
  uint8_t FastState = 0;
  std::vector<TFastOp> FastOps;
  // The function whose locals the integer form reads (null: none).
  TScriptFunc* FastFunc = nullptr;
  // Runs of the integer form and those handed to the general evaluation.
  int64_t FastRuns = 0, FastMisses = 0;
  // Items the integer form runs (the steps it counts).
  int32_t FastSteps = 0;
  // Arguments of the calls the integer form makes.
  std::vector<TScriptValue> FastArgs;
  // A call's result of another kind the integer form hands over (taken
  // by the general evaluation right after).
  TScriptValue FastOdd;
  int32_t Line = 0;
  int32_t Pos = 0;
  int32_t EndPos = 0;
  THtScriptUnit* ScriptUnit = nullptr;

 private:
  // Compilation
  TExItem& AddItem(uint8_t Kind);
  // Counts the items' room (and, with Texts, their texts) made since the
  // last count in the script's memory account.
  void ChargeItems(bool Texts = false);
  TExItem MakeItem(uint8_t Kind) const;
  void PushOperator(uint8_t Kind, uint8_t BracketKind);
  void PopToOutput();
  void PopUntil(uint8_t Kind);
  void PopByPriority(int32_t P);
  TExItem MakeOperator();
  void AddConstant(const TScriptValue& V);
  void PushCall(bool IsMethod);
  void PushArrayLiteral();
  void CloseBracket(TScriptTokenType Cur);
  void AddVariable(const WString& Name);
  bool CompileInline();

  // Evaluation
  struct TFastState;
  void Run(TScriptValue& Result, TFastState* Resume = nullptr);
  bool CompileFast();
  // 0: done; 1: the general evaluation goes on from State; 2: not taken.
  int32_t RunFast(TFastState& State);
  // Its operations over an activation's cells, its steps counted.
  int32_t RunFastOps(TExVariable* Cells, int32_t Count, TFastState& State);
  // The general evaluation, going on from where the integer form stopped
  // when Resume is not null.
  int32_t EvaluateGeneral(TScriptValue& Result, TFastState* Resume);
  void FastCall(TScriptFunc& Func, std::span<const TScriptValue> Args, TScriptValue& Result);
  // The same for a callee TakesNumbers accepts, its arguments taken from
  // the integer form's stack.
  void DirectCall(TScriptFunc& Func, const TFastEntry* Args, TScriptValue& Result);
  TExVariable* GetTempSlot(int32_t I);
  // The temporary of slot I put in the slot; Run makes those of the
  // deepest stack the items can build first.
  TExVariable* TempAt(int32_t I) {
    if (size_t(I) >= Temps.size() || !Temps[size_t(I)]) return GetTempSlot(I);
    TExVariable* t = Temps[size_t(I)].get();
    Slots[size_t(I)] = t;
    return t;
  }
  TExVariable* MakeTemp(int32_t I);
  // The most values the items leave on the stack at once (at least; a
  // deeper stack grows as it is reached).
  int32_t StackDepth();
  void Need(int32_t Count, int32_t Base) const;
  void ApplyOperator(TExOperation Op, int32_t Base);
  void CallFunctionItem(TScriptFunc& Func, int32_t ArgCount, int32_t Base, TScriptObjectRef Self = {},
                        int8_t* Overloaded = nullptr);
  // Both operands 32-bit integers: the operators that need no conversion
  // and raise nothing; false leaves the work to ApplyOperator.
  bool ApplyIntegerOperator(TExOperation Op);
  void CallByName(TExItem& Item, int32_t Base);
  void CallMethod(TExItem& Item, int32_t Base);
  void MakeArray(int32_t ArgCount, int32_t Base);
  void Store(TExItem& Item, int32_t Base);
  void StoreIntoCall(TExItem& Item, int32_t Base);
  TScriptFunc* ResolveMethod(const THtClassInfo* ClassType, const std::string& Name, int32_t ArgCount,
                             bool ClassOnly) const;
  [[noreturn]] void Fail(const std::string& Msg) const;
  [[noreturn]] static void NoParser();

  TScriptSourceSpot spot_;
  TScriptCodeCharge code_;
  size_t chargedItems_ = 0;
  int32_t stackDepth_ = -1;
};

// Class of function references ("@name") in the handle table.
const THtClassInfo& ScriptFuncClassInfo();

// The function an event property is set to: null, nil and 0 clear the
// event (nullptr); a function reference gives its function; any other value
// is the error "TScriptFunc expected". Hosts bind events through a setter
// registered for the event property and later call the function with
// CallScriptFunction.
TScriptFunc* EventHandlerOf(const TScriptValue& V);

// Membership of V in a list of values and ranges.
bool VarIn(const TScriptValue& V, const TScriptValue& List);

// Operations of the value layer.
TScriptValue VarBinary(TExOperation Op, const TScriptValue& A, const TScriptValue& B);
int32_t VarCompare(const TScriptValue& A, const TScriptValue& B);
bool VarEquals(const TScriptValue& A, const TScriptValue& B);
TScriptValue VarNegate(const TScriptValue& A);
TScriptValue VarNot(const TScriptValue& A);

}  // namespace ht
