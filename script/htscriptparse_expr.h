#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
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

// What a call item (kind 9) needs beyond the item: kept beside the items
// by the expression, so that an item stays small.
struct TExCall {
  TScriptFunc* Target = nullptr;          // filled at compile time or on first use
  TScriptClass* ClassRef = nullptr;       // a call on a class
  TScriptClass* HandlerClass = nullptr;   // cache
  const THtClassInfo* LastClass = nullptr;  // cache
  // A local of this function holding a function reference (the cell of its
  // running activation) instead of Variable.
  TScriptFunc* LocalFunc = nullptr;
  TExVariable* Variable = nullptr;
  int32_t LocalIndex = -1;
  int32_t ArgCount = 0;
  uint8_t CallKind = 0;                   // 0 function, 1 property, 3 method
  // With Target: whether Target's name has overloads to choose from (-1:
  // not looked up yet).
  int8_t Overloaded = -1;
  bool HasName = false;                   // Name holds the called name
  bool IsArrayLiteral = false;            // "[a, b]" at an operand place
  std::string Name;                       // as written
  // Kept after what every call reads:
  // A method found for LastClass whatever the argument types (one
  // overload to choose from) while the registries were at this
  // generation, kept in Target (0: Target was not found so).
  uint64_t TargetGeneration = 0;
  // A store into the call: the handler class of SetClass and the setter
  // found so (or null), while the registries are at SetGeneration.
  TScriptClass* SetHandlerClass = nullptr;
  TScriptFunc* SetTarget = nullptr;
  const THtClassInfo* SetClass = nullptr;
  uint64_t SetGeneration = 0;
};

// A text constant (kind 2): the text, and its value made on first use and
// shared after.
struct TExText {
  std::string Text;
  TScriptValue Constant;
  bool HasConstant = false;
};

// One postfix item: 16 bytes, trivially copied. What a kind needs beyond
// a number or one pointer (calls, texts, inline statements, function
// literals) the expression keeps beside its items.
struct TExItem {
  uint8_t Kind = 0;  // 0 nothing .. 12 inline statement
  union {
    TExOperation Op = TExOperation::eoNone;  // kind 1
    uint8_t BracketKind;                     // kind 10
  };
  union {
    bool HasText = false;  // kind 2: false stands for null
    bool BoolValue;        // kind 6
    bool IsLocal;          // kind 7: a local of Func, at LocalIndex
  };
  uint8_t Reserved = 0;
  union {
    int32_t IntValue = 0;  // kind 3
    int32_t LocalIndex;    // kind 7: -1 for a global
  };
  union {
    TExVariable* Global = nullptr;  // kind 7: a global variable
    TScriptFunc* Func;              // kind 7: the function of a local
    TExText* Str;                   // kind 2 with HasText
    int64_t Int64Value;             // kind 4
    double FloatValue;              // kind 5
    TScriptClass* ClassRef;         // kind 8
    TExCall* Call;                  // kind 9
    TScriptFunc* FuncRef;           // kind 11
    TScriptStatement* Inline;       // kind 12: inline if or case
  };

  // Kind 7: the function whose local the item reads (null: a global).
  TScriptFunc* LocalFunc() const { return Kind == 7 && IsLocal ? Func : nullptr; }
  // Kind 7: the global, or the local's cell outside any activation.
  TExVariable* Variable() const;
  // Kind 7: the cell read now (a local's in its running activation).
  TExVariable* Cell() const {
    if (!IsLocal) return Global;
    const TScriptFrame* f = CurrentScriptFrame();
    if (f && f->Func == Func && LocalIndex >= 0 && LocalIndex < f->Count) return &f->Cells[LocalIndex];
    return ResolveScriptLocal(Func, LocalIndex, Variable());
  }
};
static_assert(sizeof(TExItem) == 16);
static_assert(std::is_trivially_copyable_v<TExItem> && std::is_trivially_destructible_v<TExItem>);

// The postfix items of an expression: an array with its length and room
// (16 bytes where a std::vector takes 24; a program holds one per
// expression).
class TExItemList {
 public:
  TExItemList() = default;
  ~TExItemList() { Free(); }
  TExItemList(const TExItemList&) = delete;
  TExItemList& operator=(const TExItemList&) = delete;

  size_t size() const { return size_; }
  size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  TExItem& operator[](size_t I) { return data_[I]; }
  const TExItem& operator[](size_t I) const { return data_[I]; }
  TExItem& back() { return data_[size_ - 1]; }
  const TExItem& back() const { return data_[size_ - 1]; }
  TExItem* begin() { return data_; }
  TExItem* end() { return data_ + size_; }
  const TExItem* begin() const { return data_; }
  const TExItem* end() const { return data_ + size_; }
  TExItem& emplace_back(const TExItem& Item) {
    if (size_ == cap_) Grow(size_t(cap_) * 2);
    return *std::construct_at(data_ + size_++, Item);
  }
  void push_back(const TExItem& Item) { emplace_back(Item); }
  // Gives back the room beyond the items.
  void shrink_to_fit() {
    if (cap_ > size_) Grow(size_);
  }

 private:
  void Grow(size_t Room);
  void Free();
  TExItem* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t cap_ = 0;
};

// The cells of an expression's evaluation: Slots[i] is the cell of stack
// entry i, Temps[i] the temporary that entry i may use. A script lends one
// to each expression being evaluated (TakeValueStack).
struct TExStack {
  std::vector<TExVariable*> Slots;
  std::vector<std::unique_ptr<TExVariable>> Temps;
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

// One value of the integer form's stack: a number, integer or float (kind kFast... of
// htscriptparse_fastops.h), or the cell of an array local an index reads
// from; a local's value keeps its cell.
struct TFastEntry {
  union {
    int32_t I;
    double D;  // a float (kFastDouble)
  };
  uint8_t Tag;
  TExVariable* Cell;
};

// One operation of an expression's integer form: the postfix items of an
// expression whose operands are integers, floats and booleans (constants, locals of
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
  union {
    TExVariable* Cell = nullptr;  // a global variable's cell
    double F;                     // a float constant
  };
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

// The target being assigned on a thread and the value it stores
// (TScriptExpression::TAssigning).
struct TScriptAssigning {
  const TScriptExpression* Expr;
  const TScriptValue* Value;
};
inline thread_local TScriptAssigning tScriptAssigning{};

// A compiled expression: a flat postfix list run on a value stack.
class TScriptExpression {
 public:
  TScriptExpression();
  explicit TScriptExpression(const WString& Text);
  ~TScriptExpression();
  TScriptExpression(const TScriptExpression&) = delete;
  TScriptExpression& operator=(const TScriptExpression&) = delete;

  void Compile(const WString& Text);
  // Compiles at Parser's current token. Its bytes count in Owner (the
  // charge of the statement holding the expression) when given, else in
  // the expression's own.
  void CompileFrom(THtScriptParser& Parser, TScriptCodeCharge* Owner = nullptr);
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

  // What a target stores, set by its assignment while it evaluates (null:
  // an empty value). The value is the thread's, for this expression, until
  // another target's is set or this one is cleared.
  void SetAssignValue(const TScriptValue* V) {
    if (V)
      tScriptAssigning = {this, V};
    else if (tScriptAssigning.Expr == this)
      tScriptAssigning = {nullptr, nullptr};
  }
  const TScriptValue& Assigned() const {
    static const TScriptValue kNone;
    return tScriptAssigning.Expr == this && tScriptAssigning.Value ? *tScriptAssigning.Value : kNone;
  }
  // A target's value for the time of its evaluation: the value before
  // (another assignment's, evaluating the index of its target) comes back
  // after.
  class TAssigning {
   public:
    TAssigning(TScriptExpression& E, const TScriptValue& V) : saved_(tScriptAssigning) { tScriptAssigning = {&E, &V}; }
    ~TAssigning() { tScriptAssigning = saved_; }
    TAssigning(const TAssigning&) = delete;
    TAssigning& operator=(const TAssigning&) = delete;

   private:
    TScriptAssigning saved_;
  };
  // Items the integer form runs (the steps it counts); 0 without one.
  int32_t FastSteps() const { return extra_ && extra_->Fast ? extra_->Fast->Steps : 0; }
  // The parser the expression owns (Compile's, or one its maker gives it
  // before CompileFrom), kept beside the expression.
  std::unique_ptr<THtScriptParser>& OwnParser() { return Extra().OwnParser; }
  // The unit whose text the expression was compiled from (null: none).
  THtScriptUnit* Unit() const;
  // Makes the expression the target "Item" (a variable item) of Parser's
  // code in Unit at Line and Pos, as compiling it would have; its bytes
  // count in Owner.
  void SetVariableTarget(THtScriptParser& P, const TExItem& Item, int32_t Line, int32_t Pos, THtScriptUnit* Unit,
                         TScriptCodeCharge& Owner);

  // An expression is small (56 bytes): a program holds thousands of them.
  // What few expressions need (an own parser, texts and calls, the integer
  // form, a unit other than the main one) is kept beside it (TExtra), made
  // when first needed; the tokenizer and the operator stack only while it
  // compiles.
  TExItemList OutItems;
  THtScriptParser* Parser = nullptr;
  int32_t Line = 0;
  int32_t Pos = 0;
  bool Prepared : 1 = false;
  bool IsTarget : 1 = false;
  // An operand right after an operand ends the expression (the values of
  // an inline case follow each other without separators).
  bool EndsAtOperand : 1 = false;
  uint8_t AssignOp : 3 = 0;  // 0 ":=", 1 "+=", 2 "-=", 3 "*=", 4 "/="
  // The integer form: 0 not made yet, 1 made, 2 the expression has none,
  // 3 not made yet and the expression has run once.
  uint8_t FastState : 2 = 0;
  // Where the unit is: 0 none, 1 the parser's main unit, 2 in TExtra.
  uint8_t unitKind_ : 2 = 0;
  // The most values the items leave on the stack at once, once counted
  // (kNoDepth: not counted, or too many to keep here).
  static constexpr uint16_t kNoDepth = 0xFFFF;
  uint16_t stackDepth_ = kNoDepth;
  int32_t Top = 0;
  // The value stack while the expression is being evaluated (its script's,
  // lent for the outermost evaluation), null otherwise.
  TExStack* stack_ = nullptr;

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
  TExItem MakeCall();
  void AddText(std::string Text);
  void PushCall(bool IsMethod);
  void PushArrayLiteral();
  void CloseBracket(TScriptTokenType Cur);
  void AddVariable(const WString& Name);
  bool CompileInline();

  // Evaluation
  struct TFastState;
  // The integer form, made when the expression has one.
  struct TFastForm {
    std::vector<TFastOp> Ops;
    // The function whose locals the integer form reads (null: none).
    TScriptFunc* Func = nullptr;
    // Runs of the integer form and those handed to the general evaluation.
    int64_t Runs = 0, Misses = 0;
    // Items it runs (the steps it counts).
    int32_t Steps = 0;
    // Arguments of the calls the integer form makes.
    std::vector<TScriptValue> Args;
    // A call's result of another kind the integer form hands over (taken
    // by the general evaluation right after).
    TScriptValue Odd;
  };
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
    if (size_t(I) >= stack_->Temps.size() || !stack_->Temps[size_t(I)]) return GetTempSlot(I);
    TExVariable* t = stack_->Temps[size_t(I)].get();
    stack_->Slots[size_t(I)] = t;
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
  void CallByName(TExCall& Item, int32_t Base);
  void CallMethod(TExCall& Item, int32_t Base);
  void MakeArray(int32_t ArgCount, int32_t Base);
  void Store(TExItem& Item, int32_t Base);
  void StoreIntoCall(TExCall& Item, int32_t Base);
  // The method Name of ClassType or an ancestor for the top ArgCount
  // arguments; ByTypes (when given) tells whether their types chose it
  // among overloads (else any types would have found it).
  TScriptFunc* ResolveMethod(const THtClassInfo* ClassType, const std::string& Name, int32_t ArgCount,
                             bool ClassOnly, bool* ByTypes = nullptr) const;
  [[noreturn]] void Fail(const std::string& Msg) const;
  [[noreturn]] static void NoParser();

  // What the items need beside them (calls, texts, inline statements,
  // function literals), made with the first of them.
  struct TParts;
  TParts& Parts();
  // The operator stack and open calls while compiling (this thread's
  // innermost compilation).
  struct TCompiling;
  static thread_local TCompiling* comp_;
  static thread_local TScriptTokenizer* Tokenizer;
  // What few expressions need, beside the expression.
  struct TExtra {
    TExtra();
    ~TExtra();
    // First, so that it outlives the code it parsed.
    std::unique_ptr<THtScriptParser> OwnParser;
    THtScriptUnit* Unit = nullptr;
    std::unique_ptr<TParts> Parts;
    std::unique_ptr<TFastForm> Fast;
    // Bytes of an expression not counted by the statement holding it (its
    // own header and items when it stands alone, the integer form).
    TScriptCodeCharge Code;
  };
  std::unique_ptr<TExtra> extra_;
  TExtra& Extra();
};

static_assert(sizeof(TScriptExpression) <= 56);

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
