// Expression evaluation: runs the postfix list on a value stack of cells.
#include "script/htscriptparse_expr.h"

#include <algorithm>

#include "script/htscriptparse_fastops.h"
#include "script/htscriptparse_stmt.h"

namespace ht {

using enum TExOperation;

namespace {

// The address of this one object is the mark of a class reference: Run pushes kind 8 items under
// it, and eoIs compares the right operand's class pointer with it. A second instance would break
// that comparison.
const THtClassInfo& ScriptClassClassInfo() {
  static const THtClassInfo info("TScriptClass", nullptr);
  return info;
}

bool IsIntCode(TVarType t) { return t == varInteger; }

// Texts in arithmetic count as numbers (integers when they read as one).
TScriptValue NumberOfText(const TScriptValue& V) {
  try {
    return TScriptValue::Int64(V.ToInt64()).AsType(varInt64);
  } catch (const EHtException&) {
    return TScriptValue::Double(V.ToDouble());
  }
}

// Gives a 64-bit result the smaller type it fits: 5 becomes an Integer, 3000000000 a varLongWord,
// and 5000000000 or -3000000000 stay as they are. Values of any other type pass through untouched.
TScriptValue Narrow(TScriptValue r) {
  if (r.VarType() == varInt64) {
    const int64_t x = r.IntValue();
    if (x >= INT32_MIN && x <= INT32_MAX) return TScriptValue::Integer(int32_t(x));
    if (x >= 2147483648LL && x <= 4294967294LL) return TScriptValue::OfInt(varLongWord, x);
  }
  return r;
}

// Tries the common operand pairs first, then turns texts into numbers where the operator calls for
// it, and leaves the rest to VarBinary. The order of the branches matters: each later one relies
// on the earlier ones having taken their cases.
TScriptValue Arith(TExOperation Op, const TScriptValue& L, const TScriptValue& R) {
  const TVarType lt = L.VarType(), rt = R.VarType();
  const bool date = lt == varDate || rt == varDate;
  TScriptValue r;
  if ((Op == eoPlus || Op == eoMinus || Op == eoMul) && IsIntCode(lt) && IsIntCode(rt)) {
    // Computed unsigned so that overflow wraps instead of being undefined: 2147483647 + 1 gives
    // -2147483648. Nothing is widened to 64 bits on this path.
    const uint32_t a = uint32_t(L.IntValue()), b = uint32_t(R.IntValue());
    return TScriptValue::Integer(int32_t(Op == eoPlus ? a + b : Op == eoMinus ? a - b : a * b));
  }
  if ((Op == eoPlus || Op == eoMinus || Op == eoMul || Op == eoDiv) && lt == varDouble && rt == varDouble) {
    const double a = L.DoubleValue(), b = R.DoubleValue();
    r = TScriptValue::Double(Op == eoPlus ? a + b : Op == eoMinus ? a - b : Op == eoMul ? a * b : a / b);
  } else if (Op == eoPlus && lt == varLongWord &&
             (rt == varInteger || rt == varWord || rt == varLongWord || rt == varByte || rt == varSmallint)) {
    // The sum is taken in 64 bits and stays a varLongWord while it fits: 4294967295 + 1 is
    // 4294967296 and goes to Int64, as does 5 + -10, which is below zero. This holds only with the
    // varLongWord on the left.
    const int64_t s = L.IntValue() + R.IntValue();
    r = s >= 0 && s <= 4294967295LL ? TScriptValue::OfInt(varLongWord, s) : TScriptValue::Int64(s);
  } else if (Op == eoPlus && lt == varString && rt == varString) {
    r = TScriptValue::Concat(L, R.StringValue());
  } else if (lt == varString && Op != eoPlus) {
    // With any operator but plus a text on the left counts as a number: "7" - 2 subtracts 2 from
    // 7. The right side is converted only when it is a text too.
    r = Narrow(VarBinary(Op, NumberOfText(L), IsStringVarType(rt) ? NumberOfText(R) : R));
  } else if (lt == varString && rt != varOleStr && !IsStringVarType(rt) && rt != varBoolean && rt != varObject) {
    // Only plus gets here, since the branch above took the other operators. A text plus a number
    // adds, so "5" + 3 is 8, while texts, booleans and objects on the right are left to VarBinary.
    r = Narrow(VarBinary(Op, NumberOfText(L), R));
  } else if (IsStringVarType(rt) && Op != eoPlus) {
    r = Narrow(VarBinary(Op, L, NumberOfText(R)));
  } else {
    r = Narrow(VarBinary(Op, L, R));
  }
  // A date plus or minus anything is a date again, whatever type the calculation gave: a date + 1
  // is the next day as a date, and the difference of two dates also carries the date type.
  if (date && (Op == eoPlus || Op == eoMinus)) {
    if (r.VarType() != varDate) r = TScriptValue::Date(r.ToDouble());
  }
  return r;
}

// Combines a local or constant operand with the operator after it: fewer
// operations to dispatch. A combined operation stands for its first item,
// so a hand-over from it starts there with the stack as it was.
std::vector<TFastOp> CombineFastOps(const std::vector<TFastOp>& Ops) {
  // Looks at up to three neighbours: "x + 1" is fLocal, fInt, fAdd and becomes one fLocalInt with
  // A the local, B = 1 and Sub = fAdd. In "(x + 1) * 2" the remaining fInt, fMul pair becomes an
  // fTopInt, which works on the value already on the stack.
  std::vector<TFastOp> out;
  out.reserve(Ops.size());
  for (size_t i = 0; i < Ops.size(); ++i) {
    const TFastOp& a = Ops[i];
    const TFastOp* b = i + 1 < Ops.size() ? &Ops[i + 1] : nullptr;
    const TFastOp* c = i + 2 < Ops.size() ? &Ops[i + 2] : nullptr;
    if (a.Code == fLocal && b && c && IsIntBinary(c->Code) && (b->Code == fInt || b->Code == fLocal)) {
      // A constant divisor of 0 or -1 stays uncombined, so the separate fDivInt or fMod hands the
      // division to the general evaluation. Only the local is written out here; the constant and
      // the operator follow in the next rounds, where the pair test below refuses them as well.
      if (b->Code == fInt && (c->Code == fDivInt || c->Code == fMod) && (b->A == 0 || b->A == -1)) {
        out.push_back(a);
        continue;
      }
      TFastOp op = a;
      op.Code = b->Code == fInt ? fLocalInt : fLocalLocal;
      op.Sub = c->Code;
      op.B = b->A;
      out.push_back(op);
      // Skips the two operations taken in; the loop's own increment steps over the first.
      i += 2;
      continue;
    }
    if (a.Code == fInt && b && IsIntBinary(b->Code) &&
        !((b->Code == fDivInt || b->Code == fMod) && (a.A == 0 || a.A == -1))) {
      TFastOp op = a;
      op.Code = fTopInt;
      op.Sub = b->Code;
      op.B = a.A;
      out.push_back(op);
      ++i;
      continue;
    }
    out.push_back(a);
  }
  return out;
}

// The integer form's code for an operator. fNop stands for "none": for shifts, ranges, "is" and
// "in" it makes CompileFast give up the whole expression.
uint8_t FastCodeOf(TExOperation Op) {
  switch (Op) {
    case eoPlus: return fAdd;
    case eoMinus: return fSub;
    case eoMul: return fMul;
    case eoDiv: return fDiv;
    case eoDivInt: return fDivInt;
    case eoMod: return fMod;
    case eoEq: return fEq;
    case eoNotEQ: return fNe;
    case eoAbove: return fGt;
    case eoAboveEq: return fGe;
    case eoLess: return fLt;
    case eoLessEq: return fLe;
    case eoAnd: return fAnd;
    case eoOr: return fOr;
    case eoXor: return fXor;
    case eoNot: return fNot;
    case eoUnarMinus: return fNeg;
    default: return fNop;
  }
}

// A script function the integer form calls itself: a body, value
// parameters only, all of them passed, a result, no overloads to choose from.
bool FastCallable(const TScriptFunc& F, int32_t ArgCount) {
  // The count is compared before the parameters are read, so the loop below stays within Params.
  // It also turns away a call that leaves parameters out, and one with more arguments than the
  // form has room for.
  if (F.Kind != 0 || F.IsSpecial || F.IsMethod || !F.DllName.empty() || F.ResultType == 0 ||
      F.ParamCount != ArgCount || ArgCount > kFastMaxArgs)
    return false;
  for (int32_t i = 0; i < ArgCount; ++i)
    if (F.Params[size_t(i)].IsVar) return false;
  // When the name has several entries the choice between them belongs to the general call. A
  // function without a parser has no list to ask and passes this test.
  if (F.Parser)
    if (const THtProcBucket* b = F.Parser->ProcList.Bucket(F.Key); b && b->Items.size() > 1) return false;
  return true;
}

// A text constant of one byte: a character in the integer form.
bool IsCharConstant(const TExItem& Item) { return Item.Kind == 2 && Item.HasText && Item.Str->Text.size() == 1; }

// The text a character of the integer form stands for.
TScriptValue CharText(int32_t C) {
  // Characters travel through the integer form as byte values 0 to 255, as CompileFast stores
  // them; the cast back to one byte gives the same character again.
  const char c = char(uint8_t(C));
  return TScriptValue::String(std::string_view(&c, 1));
}

// A call of the built-in Length (no overloads, open to every profile)
// with one argument: the integer form reads the argument's cell when it is
// a variable (fLength).
bool IsLengthOfVariable(const TExItem& Item) {
  // Tests the call alone, not its argument: CompileFast checks that the argument comes from a
  // plain local or global. The bucket must hold exactly one entry, so a script function that
  // shares the name "length" turns the short way off.
  if (Item.Kind != 9) return false;
  const TExCall& c = *Item.Call;
  if (c.CallKind != 0 || c.IsArrayLiteral || c.ArgCount != 1 || !c.Target) return false;
  const TScriptFunc& f = *c.Target;
  if (!f.IsSpecial || f.Key != "length" || f.Profiles != HtProfileAll || !f.Parser) return false;
  const THtProcBucket* b = f.Parser->ProcList.Bucket(f.Key);
  return b && b->Items.size() == 1;
}

// One index on one object, as in a[i]. Two values are on the stack for it, the array and then the
// index; an access with more indexes does not match and has no integer form.
bool IsIndexItem(const TExItem& Item) {
  if (Item.Kind != 9) return false;
  const TExCall& c = *Item.Call;
  return c.CallKind == 3 && c.ArgCount == 1 && !c.ClassRef && c.Name == "[";
}

// Runs Body with Spot as the script's current place and its memory
// counted. An error leaves through Unwind with its line noted: a memory
// limit is raised as a run limit, which no handler catches, any other error
// reported and passed on.
template <class Body, class Unwind>
void RunAtSpot(THtScriptParser& p, const TScriptSourceSpot& Spot, Body&& body, Unwind&& unwind) {
  // CurrentSpot points at the caller's Spot, which lives on its stack, so each way out must put
  // the old pointer back. Leaving it would have later errors read a place that is gone.
  const TScriptSourceSpot* oldSpot = p.CurrentSpot;
  p.CurrentSpot = &Spot;
  TScriptMemoryScope memory(p.Memory.Get());
  try {
    body();
  } catch (const EScriptMemoryLimit& e) {
    unwind();
    // The line is set only while none is noted, so the innermost failing place wins and the outer
    // expressions the error passes through do not overwrite it. The same holds for the other
    // handlers.
    if (p.ErrorLine == 0) p.ErrorLine = Spot.Line;
    try {
      p.RaiseLimit(e.what());  // at this place: its message names the line
    } catch (...) {
      // Put back only after RaiseLimit has built its message, which needs this place to be the
      // current one.
      p.CurrentSpot = oldSpot;
      throw;
    }
  } catch (const std::exception& e) {
    // The stack is unwound first, so nothing that runs while the error is being reported finds
    // half-finished entries. The report comes before CurrentSpot goes back for the same reason as
    // above.
    unwind();
    if (p.ErrorLine == 0) p.ErrorLine = Spot.Line;
    p.ReportException(e);
    p.CurrentSpot = oldSpot;
    throw;
  } catch (...) {
    // What is not a std::exception is unwound and passed on without a report.
    unwind();
    if (p.ErrorLine == 0) p.ErrorLine = Spot.Line;
    p.CurrentSpot = oldSpot;
    throw;
  }
  p.CurrentSpot = oldSpot;
}

}  // namespace

// Marks a value as a reference to a script function: Run pushes kind 11 items under this class,
// and EventHandlerOf asks for it when it turns a value back into the function.
const THtClassInfo& ScriptFuncClassInfo() {
  static const THtClassInfo info("TScriptFunc", nullptr);
  return info;
}

TScriptFunc* EventHandlerOf(const TScriptValue& V) {
  // Null, empty, a numeric zero and an object reference of zero all mean "no handler" and give
  // nullptr. Any other value that is not an object raises the error below.
  if (V.IsNull() || V.IsEmpty() || (V.VarType() != varObject && V.ToInt64() == 0) ||
      (V.VarType() == varObject && V.IntValue() == 0))
    return nullptr;
  // Numbers never stand for functions here, whatever the handle table holds.
  if (V.VarType() != varObject) HtRaise<EHtScriptException>("{} expected", ScriptFuncClassInfo().ClassName());
  return VariantToObjectAs<TScriptFunc>(V, ScriptFuncClassInfo());
}

// What the integer form hands to the general evaluation: the items before
// Item are done, Stack holds their values.
struct TScriptExpression::TFastState {
  // A local's value keeps the cell it was read from (the general
  // evaluation gets the cell).
  using TEntry = TFastEntry;
  // Has no bounds check when it is filled: CompileFast refuses an expression that needs more than
  // kFastMaxDepth entries, and combining operations only lowers the need.
  TEntry Stack[kFastMaxDepth];
  // Top and Item are set only by a hand-over; after a full run the result is Stack[0] and both are
  // undefined. Item indexes OutItems, not the operations, because one combined operation may stand
  // for several items.
  int32_t Top;
  int32_t Item;
};

// Counts the evaluations nested in one another on this thread's call chain, so that script
// recursion ends in a script error before the native stack runs out. The test comes before the
// increment: a constructor that raises runs no destructor, and the count stays right.
class TEvalDepthGuard {
 public:
  explicit TEvalDepthGuard(THtScriptParser& P) {
    if (tScriptEvalDepth >= HtMaxScriptDepth)
      P.RuntimeErrorFmt("Nesting too deep: more than {} levels of calls", HtMaxScriptDepth);
    ++tScriptEvalDepth;
  }
  ~TEvalDepthGuard() { --tScriptEvalDepth; }
};

void TScriptExpression::Fail(const std::string& Msg) const { GetParser().RuntimeError(Msg); }

// Sets a variable that exists and ignores an unknown name. The small integer types are widened to
// Integer, since the quick paths for integers test for varInteger exactly.
void TScriptExpression::SetVariable(WStringView Name, const TScriptValue& V) {
  TExVariable* v = GetParser().Variables->Find(Name, false);
  if (!v) return;
  const TVarType t = V.VarType();
  v->SetValue(t == varSmallint || t == varByte || t == varWord ? TScriptValue::Integer(V.ToInteger()) : V);
}

TExVariable* TScriptExpression::GetTempSlot(int32_t I) {
  if (size_t(I) < stack_->Temps.size() && size_t(I) < stack_->Slots.size() && stack_->Temps[size_t(I)]) {
    TExVariable* t = stack_->Temps[size_t(I)].get();
    stack_->Slots[size_t(I)] = t;
    return t;
  }
  if (size_t(I) >= stack_->Temps.size()) stack_->Temps.resize(size_t(I) + 1);
  if (size_t(I) >= stack_->Slots.size()) stack_->Slots.resize(size_t(I) + 1, nullptr);
  auto& t = stack_->Temps[size_t(I)];
  if (!t) {
    t = std::make_unique<TExVariable>();
    t->IsTemp = true;
  }
  stack_->Slots[size_t(I)] = t.get();
  return t.get();
}

// Walks the items without running them to find the greatest number of values held at once. For "a
// + f(b, c)" the depth goes 1, 2, 3, then 2 after the call and 1 after the plus, so 3 is returned.
// Run sizes its stack from this.
int32_t TScriptExpression::StackDepth() {
  if (stackDepth_ != kNoDepth) return stackDepth_;
  int32_t depth = 0, most = 0;
  for (const TExItem& item : OutItems) {
    switch (item.Kind) {
      case 0: break;
      case 1:
        if (item.Op != eoNot && item.Op != eoRef && item.Op != eoAddress && item.Op != eoUnarMinus) --depth;
        break;
      // A call takes its arguments (a method also its object) and leaves
      // its result.
      case 9: depth += 1 - std::max(item.Call->ArgCount, 0); break;
      default: ++depth;
    }
    // Items that do not add up are reported when they run; here the depth just must not go below
    // zero.
    depth = std::max(depth, 0);
    most = std::max(most, depth);
  }
  // The field has 16 bits and kNoDepth means "not worked out yet", so a depth that does not fit
  // below it is found anew at each call.
  if (most < kNoDepth) stackDepth_ = uint16_t(most);
  return most;
}

TExVariable* TScriptExpression::MakeTemp(int32_t I) {
  TExVariable* cell = stack_->Slots[size_t(I)];
  if (cell && cell->IsTemp && size_t(I) < stack_->Temps.size() && stack_->Temps[size_t(I)].get() == cell) return cell;
  TExVariable* t = GetTempSlot(I);
  t->Value = cell ? cell->GetValue() : TScriptValue();
  return t;
}

// Entries below Base belong to an outer evaluation of the same expression, so they do not count as
// operands here.
void TScriptExpression::Need(int32_t Count, int32_t Base) const {
  if (Top - Count < Base) Fail("Error in expression");
}

// EvaluateQuick may leave a number or a truth value in n without touching Result; this puts it
// there. With kind 0 the result, if there is one, is in Result already.
void TScriptExpression::Evaluate(TScriptValue& Result) {
  int32_t n;
  const int32_t kind = EvaluateQuick(n, Result);
  if (kind == 1)
    Result.SetInteger(n);
  else if (kind == 2)
    Result.SetBoolean(n != 0);
}

// Returns 1 for an integer in N, 2 for a boolean in N, and 0 when Result has the value or there is
// none. Callers that want a number or a condition are spared a script value this way.
int32_t TScriptExpression::EvaluateQuick(int32_t& N, TScriptValue& Result) {
  THtScriptParser& p = GetParser();
  if (!Prepared) Prepare();
  // A terminated script evaluates nothing: Result keeps what it held before the call.
  if (p.Terminated) return 0;
  TFastState fast;
  TFastState* resume = nullptr;
  // FastState goes from 0 (not run yet) to 3 (run once) to 1 (has an integer form) or 2 (has none,
  // or has given it up). The first run therefore takes the general way and the second one
  // compiles.
  if (FastState != 2) {
    // Code run once (a program's straight-line statements) keeps no
    // integer form: it is made when the expression runs again.
    if (FastState == 3)
      FastState = CompileFast() ? 1 : 2;
    else if (FastState == 0)
      FastState = 3;
    if (FastState == 1) {
      // 0 means done, 1 stopped part way with the state in fast, 2 not started. After 1 the
      // general evaluation goes on from the item where it stopped, so nothing with an effect runs
      // twice; after 2 it begins at the first item.
      const int32_t r = RunFast(fast);
      if (r == 0) {
        // A target's last operation stores the value and leaves no result, so Stack[0] must not be
        // read.
        if (IsTarget) return 0;
        if (fast.Stack[0].Tag == kFastDouble) {
          Result.SetDouble(fast.Stack[0].D);
          return 0;
        }
        if (fast.Stack[0].Tag == kFastChar) {
          Result = CharText(fast.Stack[0].I);
          return 0;
        }
        N = fast.Stack[0].I;
        return fast.Stack[0].Tag == kFastInt ? 1 : 2;
      }
      if (r == 1) resume = &fast;
    }
  }
  return EvaluateGeneral(Result, resume);
}

// Runs the integer form on cells the caller supplies instead of looking up the current frame. It
// skips what EvaluateQuick and RunFast test: the form must exist, the cells must be those of its
// function, and the step limit, the time limit and stepping are the caller's concern.
int32_t TScriptExpression::EvaluateInFrame(TExVariable* Cells, int32_t Count, int32_t& N, TScriptValue& Result) {
  THtScriptParser& p = *Parser;
  TFastState fast;
  ++extra_->Fast->Runs;
  // Counted in full beforehand, as RunFast does; a hand-over gives back the part that was not run.
  p.Steps += extra_->Fast->Steps;
  p.StepPos = Pos;
  if (RunFastOps(Cells, Count, fast) == 0) {
    if (fast.Stack[0].Tag == kFastDouble) {
      Result.SetDouble(fast.Stack[0].D);
      return 0;
    }
    if (fast.Stack[0].Tag == kFastChar) {
      Result = CharText(fast.Stack[0].I);
      return 0;
    }
    N = fast.Stack[0].I;
    return fast.Stack[0].Tag == kFastInt ? 1 : 2;
  }
  return EvaluateGeneral(Result, &fast);
}

// Evaluates with script values, from the start or from where the integer form stopped. It sets up
// what Run needs (depth count, value stack, current place) and clears up after it, whether Run
// returns or raises.
int32_t TScriptExpression::EvaluateGeneral(TScriptValue& Result, TFastState* resume) {
  THtScriptParser& p = *Parser;
  TEvalDepthGuard guard(p);
  // The value stack comes from the script for the outermost evaluation of
  // this expression and goes back after it (a recursive evaluation of the
  // same expression goes on above it).
  struct TStackUse {
    TScriptExpression& E;
    THtScriptParser& P;
    bool Own;
    // Only the evaluation that finds stack_ empty takes a stack and later returns it. A nested one
    // must leave it in place, as the outer one still has entries there.
    TStackUse(TScriptExpression& E, THtScriptParser& P) : E(E), P(P), Own(!E.stack_) {
      if (Own) E.stack_ = P.TakeValueStack();
    }
    ~TStackUse() {
      if (!Own) return;
      P.GiveValueStack(E.stack_);
      E.stack_ = nullptr;
    }
  } use(*this, p);
  // The entries of this evaluation start where an outer one of the same expression has got to.
  const int32_t base = Top;
  // Clears the positions from base upwards, since they may point at the cells of variables that
  // end before the stack is used again. The temporaries themselves stay for reuse.
  auto unwind = [&] {
    for (size_t i = size_t(base); i < stack_->Slots.size(); ++i) stack_->Slots[i] = nullptr;
    Top = base;
  };
  TScriptSourceSpot spot{Line, Pos, Unit()};
  RunAtSpot(
      p, spot,
      [&] {
        // Done inside RunAtSpot so that an error from the check carries this expression's line.
        p.StepCheck();
        p.StepPos = Pos;
        Run(Result, resume);
      },
      [&] {
        // A taken text goes back before the error is reported.
        if (TScriptSelfAppend* a = tScriptSelfAppend; a && a->Expr == this && a->Temp) a->GiveBack(a->Temp->Value);
        unwind();
      });
  // Runs before use goes out of scope, so the stack is handed back with no pointers in its slots.
  unwind();
  return 0;
}

// Works through the items from left to right: values and variables are pushed, operators and calls
// replace their operands by a result. One entry must be left at the end, except for a target,
// where Store takes over.
void TScriptExpression::Run(TScriptValue& Result, TFastState* Resume) {
  THtScriptParser& p = *Parser;
  const int32_t base = Top;
  // The positions and their temporaries are made before the loop. The temporaries are held by
  // unique_ptr, so a cell keeps its address even when a nested evaluation makes the vectors grow.
  const size_t need = size_t(base) + size_t(std::max(StackDepth(), Resume ? Resume->Top : 0)) + 2;
  if (stack_->Slots.size() < need) stack_->Slots.resize(need, nullptr);
  if (stack_->Temps.size() < need) {
    const size_t had = stack_->Temps.size();
    stack_->Temps.resize(need);
    for (size_t i = had; i < need; ++i) {
      stack_->Temps[i] = std::make_unique<TExVariable>();
      stack_->Temps[i]->IsTemp = true;
    }
  }
  if (IsTarget && OutItems.empty()) Fail("Variable or property expected");
  // A target's last item says where to store; it is left out of the loop and given to Store below.
  const size_t last = IsTarget ? OutItems.size() - 1 : OutItems.size();
  size_t from = 0;
  if (Resume) {
    // The integer form stopped before item Resume->Item: its stack becomes
    // the value stack (locals as their cells, numbers as temporaries).
    for (int32_t i = 0; i < Resume->Top; ++i) {
      // A cell goes before the number read from it. An entry without a cell or a known tag is the
      // result of the call that caused the hand-over; there is one at most, since the integer form
      // stops at once on such a result.
      const auto& e = Resume->Stack[i];
      const int32_t at = base + i;
      if (e.Cell)
        stack_->Slots[size_t(at)] = e.Cell;
      else if (e.Tag == kFastInt)
        TempAt(at)->Value.SetInteger(e.I);
      else if (e.Tag == kFastBool)
        TempAt(at)->Value.SetBoolean(e.I != 0);
      else if (e.Tag == kFastDouble)
        TempAt(at)->Value.SetDouble(e.D);
      else if (e.Tag == kFastChar)
        TempAt(at)->Value = CharText(e.I);
      else
        TempAt(at)->Value = std::move(extra_->Fast->Odd);
    }
    // The hand-over took the steps of the remaining items off the count, so CountStep below counts
    // them again one by one without counting any twice.
    Top = base + Resume->Top;
    from = size_t(Resume->Item);
  }
  // Describes a "v := v + ..." under way. It concerns one expression, so any other, such as one
  // evaluated inside a called function, ignores it.
  TScriptSelfAppend* append = tScriptSelfAppend;
  if (append && append->Expr != this) append = nullptr;
  for (size_t n = from; n < last; ++n) {
    TExItem& item = OutItems[n];
    p.CountStep();
    // While the variable's text is taken out of its cell, only pushes and further joins may run.
    // Anything else, a call above all, could read the variable, so the text goes back first.
    if (append && append->Temp && !(item.Kind >= 2 && item.Kind <= 7) && !(item.Kind == 1 && item.Op == eoPlus))
      append->GiveBack(append->Temp->Value);
    switch (item.Kind) {
      case 0: break;
      case 1: ApplyOperator(item.Op, base); break;
      case 2:
        if (!item.HasText) {
          TempAt(Top++)->Value = TScriptValue::Null();
          break;
        }
        // The value is made at the first push and kept with the item, so later runs do not build
        // it from the text again.
        if (!item.Str->HasConstant) {
          item.Str->Constant = TScriptValue::String(item.Str->Text);
          item.Str->HasConstant = true;
        }
        TempAt(Top++)->Value = item.Str->Constant;
        break;
      case 3: TempAt(Top++)->Value.SetInteger(item.IntValue); break;
      // Picks the type by size: 7 becomes an Integer, 3000000000 a varLongWord, 5000000000 an
      // Int64.
      case 4: {
        const int64_t x = item.Int64Value;
        GetTempSlot(Top++)->Value = x >= INT32_MIN && x <= INT32_MAX ? TScriptValue::Integer(int32_t(x))
                                    : x >= 2147483648LL && x <= 4294967295LL ? TScriptValue::OfInt(varLongWord, x)
                                                                             : TScriptValue::Int64(x);
        break;
      }
      case 5: GetTempSlot(Top++)->Value = TScriptValue::Double(item.FloatValue); break;
      case 6: TempAt(Top++)->Value.SetBoolean(item.BoolValue); break;
      case 7:
        if (size_t(Top) >= stack_->Slots.size()) stack_->Slots.resize(size_t(Top) + 1, nullptr);
        // The position shows the variable itself, not a copy. In "x + f()" a change f makes to x
        // is therefore seen by the plus, which reads the cell only when it runs.
        stack_->Slots[size_t(Top++)] = item.Cell();
        // In "s := s + 'a' + s" the first plus takes the text out of s. The second s would then
        // show an empty cell, so the text is put back as soon as that variable is pushed.
        if (append && append->Temp && stack_->Slots[size_t(Top - 1)] == append->Cell) append->GiveBack(append->Temp->Value);
        break;
      case 8: GetTempSlot(Top++)->AssignObject(item.ClassRef, ScriptClassClassInfo()); break;
      case 9: {
        TExCall& call = *item.Call;
        if (call.CallKind != 0)
          CallMethod(call, base);
        else if (call.IsArrayLiteral)
          MakeArray(call.ArgCount, base);
        else if (call.Target)
          CallFunctionItem(*call.Target, call.ArgCount, base, {}, &call.Overloaded);
        else
          CallByName(call, base);
        break;
      }
      case 11: GetTempSlot(Top++)->AssignObject(item.FuncRef, ScriptFuncClassInfo()); break;
      case 12: {
        // Top has moved on before the inner expression runs, so its result has a place of its own.
        // The value is emptied first because the cell may hold one from an earlier use, and
        // Evaluate can return without setting any.
        TExVariable* dest = GetTempSlot(Top++);
        dest->Value = TScriptValue();
        item.Inline->Evaluate(*dest);
        break;
      }
      default: Fail("Error in expression");
    }
  }
  if (IsTarget) {
    Store(OutItems.back(), base);
    return;
  }
  // More or fewer than one entry above base means that the operators and operands did not match.
  if (Top != base + 1) Fail("Error in expression");
  TExVariable* cell = stack_->Slots[size_t(base)];
  // A position without a cell gives an empty result, not an error.
  if (!cell) {
    Result = TScriptValue();
    return;
  }
  cell->EnsureValue();
  // Only a variable counts as uninitialized. An empty temporary, such as the result of a call that
  // returned nothing, passes.
  if (!cell->IsTemp && cell->Value.IsEmpty()) Fail(fmt::format("Variable {} is not initialized", WideToUtf8(cell->Name)));
  // A temporary's value is taken, a variable's copied.
  if (cell->IsTemp)
    Result = std::move(cell->Value);
  else
    cell->GetValue(Result);
}

// The short way for two Integer cells. It returns false with the stack unchanged when it does not
// apply, and ApplyOperator then goes on as if it had not been tried.
bool TScriptExpression::ApplyIntegerOperator(TExOperation Op) {
  TExVariable* lc = stack_->Slots[size_t(Top - 2)];
  TExVariable* rc = stack_->Slots[size_t(Top - 1)];
  if (!lc || !rc) return false;
  // Cells whose value a hook supplies take the general way.
  const auto plain = [](const TExVariable* c) { return c->IsTemp || !c->GetHook || !*c->GetHook; };
  if (lc->Value.VarType() != varInteger || rc->Value.VarType() != varInteger || !plain(lc) || !plain(rc))
    return false;
  // Both numbers are copied out before the result cell is fetched, as that replaces the left
  // operand's position.
  const int32_t a = int32_t(lc->Value.IntValue()), b = int32_t(rc->Value.IntValue());
  int32_t n = 0;
  bool isInt = true;
  switch (Op) {
    case eoPlus: n = int32_t(uint32_t(a) + uint32_t(b)); break;
    case eoMinus: n = int32_t(uint32_t(a) - uint32_t(b)); break;
    case eoMul: n = int32_t(uint32_t(a) * uint32_t(b)); break;
    case eoDivInt:
      // Division by zero and by -1 are left to the general rules: INT32_MIN div -1 has no 32-bit
      // result and would be undefined here.
      if (b == 0 || b == -1) return false;
      n = a / b;
      break;
    case eoMod:
      if (b == 0 || b == -1) return false;
      n = a % b;
      break;
    case eoEq: n = a == b, isInt = false; break;
    case eoNotEQ: n = a != b, isInt = false; break;
    case eoAbove: n = a > b, isInt = false; break;
    case eoAboveEq: n = a >= b, isInt = false; break;
    case eoLess: n = a < b, isInt = false; break;
    case eoLessEq: n = a <= b, isInt = false; break;
    default: return false;
  }
  // Written to the position's own temporary, so in "x + 1" the cell of x keeps its value.
  TScriptValue& r = TempAt(Top - 2)->Value;
  if (isInt)
    r.SetInteger(n);
  else
    r.SetBoolean(n != 0);
  --Top;
  return true;
}

// Applies Op to the top one or two entries and leaves the result in place of the first. It tries
// integers first, then joining and comparing 8-bit texts straight from their cells, and last the
// general rules, which copy values and call hooks.
void TScriptExpression::ApplyOperator(TExOperation Op, int32_t Base) {
  if (Top - 2 >= Base && Op != eoNot && Op != eoRef && Op != eoAddress && Op != eoUnarMinus && ApplyIntegerOperator(Op))
    return;
  const bool unary = Op == eoNot || Op == eoRef || Op == eoAddress || Op == eoUnarMinus;
  if (unary) {
    Need(1, Base);
    // The operand stays as it is, so the entry still shows the variable's own cell and not a copy
    // of its value.
    if (Op == eoRef || Op == eoAddress) return;
    // A copy is negated, not the variable: "-x" must not change x.
    TExVariable* cell = MakeTemp(Top - 1);
    cell->EnsureValue();
    TScriptValue& v = cell->Value;
    if (Op == eoNot)
      v = VarNot(v);
    else
      v = v.VarType() == varString ? TScriptValue::Double(-NumberOfText(v).ToDouble()) : VarNegate(v);
    return;
  }
  Need(2, Base);
  TExVariable* rc = stack_->Slots[size_t(Top - 1)];
  if (Op == eoPlus && rc) {
    // Two 8-bit texts whose cells no hook supplies: joined straight from
    // the cells, without copying either value first (a text that ends its
    // store grows in place).
    TExVariable* l = stack_->Slots[size_t(Top - 2)];
    const auto plain = [](const TExVariable* c) { return c->IsTemp || !c->GetHook || !*c->GetHook; };
    if (l && l->Value.VarType() == varString && rc->Value.VarType() == varString && plain(l) && plain(rc)) {
      // The stack's own temporary appends in place (when it alone holds
      // its text); so does "v := v + ..." once the variable's text is
      // taken.
      TScriptSelfAppend* a = tScriptSelfAppend;
      // The text may be taken only when the variable is the first operand of the whole expression,
      // nobody else holds its text, and the right side is not the same cell. Done limits this to
      // once per assignment. A long text then grows in place instead of being copied at every
      // append.
      if (a && a->Expr == this && !a->Done && l == a->Cell && rc != l && Top - 2 == Base && l->Value.SoleHolder()) {
        TExVariable* t = TempAt(Top - 2);
        // Notes how long the variable's own text was before anything is appended; it has to be
        // read before the move empties the cell.
        a->Length = uint32_t(l->Value.StringValue().size());
        t->Value = std::move(l->Value);
        a->Temp = t;
        a->Done = true;
        l = t;
      }
      // The left operand is this position's own temporary, so its text can grow where it is. A
      // variable's text must stay unchanged, so the other branch joins into a new value.
      if (l->IsTemp && size_t(Top - 2) < stack_->Temps.size() && stack_->Temps[size_t(Top - 2)].get() == l) {
        l->Value.AppendText(rc->Value.StringValue());
      } else {
        TScriptValue joined = TScriptValue::Concat(l->Value, rc->Value.StringValue());
        TempAt(Top - 2)->Value = std::move(joined);
      }
      --Top;
      return;
    }
  }
  if (rc && (Op == eoEq || Op == eoNotEQ || Op == eoLess || Op == eoLessEq || Op == eoAbove || Op == eoAboveEq)) {
    // Two 8-bit texts whose cells no hook supplies: compared byte by byte
    // straight from the cells, as the value layer compares them.
    TExVariable* l = stack_->Slots[size_t(Top - 2)];
    const auto plain = [](const TExVariable* c) { return c->IsTemp || !c->GetHook || !*c->GetHook; };
    if (l && l->Value.VarType() == varString && rc->Value.VarType() == varString && plain(l) && plain(rc)) {
      // Compares bytes, so case counts and "Z" comes before "a" (90 and 97); a text comes before
      // any longer one that begins with it.
      const int c = l->Value.StringValue().compare(rc->Value.StringValue());
      const bool truth = Op == eoEq      ? c == 0
                         : Op == eoNotEQ ? c != 0
                         : Op == eoLess  ? c < 0
                         : Op == eoLessEq ? c <= 0
                         : Op == eoAbove  ? c > 0
                                          : c >= 0;
      TempAt(Top - 2)->Value.SetBoolean(truth);
      --Top;
      return;
    }
  }
  // The general path below may run hooks or raise, so a text still taken goes back to its variable
  // before either operand is read.
  if (TScriptSelfAppend* a = tScriptSelfAppend; a && a->Expr == this && a->Temp) a->GiveBack(a->Temp->Value);
  TExVariable* lc = MakeTemp(Top - 2);
  if (!rc) Fail("Error in expression");
  rc->EnsureValue();
  lc->EnsureValue();
  // A copy, since left is overwritten below. For a variable GetValue is asked, so a hook can
  // supply the value.
  const TScriptValue right = rc->IsTemp ? rc->Value : rc->GetValue();
  TScriptValue& left = lc->Value;
  switch (Op) {
    case eoPlus:
    case eoMinus:
    case eoMul:
    case eoDiv:
    case eoDivInt:
    case eoMod:
    case eoShl:
    case eoShr:
    case eoAnd:
    case eoXor: left = Arith(Op, left, right); break;
    // A boolean on the left makes this a logical "or", with any other type it is an operation on
    // the values. Both sides have been evaluated by now; only the conversion of the right one is
    // skipped when the left is true.
    case eoOr:
      if (left.VarType() == varBoolean)
        left = TScriptValue::Boolean(left.ToBoolean() || right.ToBoolean());
      else
        left = Narrow(VarBinary(eoOr, left, right));
      break;
    case eoEq:
    case eoNotEQ: {
      bool eq;
      // Objects are equal when the low 32 bits of their references are, also against a plain
      // number such as 0. Null equals no value that is not null.
      if (left.VarType() == varObject || right.VarType() == varObject)
        eq = uint32_t(left.IntValue()) == uint32_t(right.IntValue());
      else if (left.IsNull() != right.IsNull())
        eq = false;
      else
        eq = VarEquals(left, right);
      left = TScriptValue::Boolean(Op == eoEq ? eq : !eq);
      break;
    }
    case eoAbove: left = TScriptValue::Boolean(VarCompare(left, right) > 0); break;
    case eoAboveEq: left = TScriptValue::Boolean(VarCompare(left, right) >= 0); break;
    case eoLess: left = TScriptValue::Boolean(VarCompare(left, right) < 0); break;
    case eoLessEq: left = TScriptValue::Boolean(VarCompare(left, right) <= 0); break;
    case eoIndex: break;
    case eoIs:
      if (right.VarType() == varObject) {
        const TScriptObjectRef r = VariantToObject(right);
        if (r.Class != &ScriptClassClassInfo()) break;
        const auto* cls = static_cast<TScriptClass*>(r.Object);
        // An unassigned object is of no class. The root class matches every object whose class is
        // known, without a look at its ancestors.
        bool is = false;
        if (left.VarType() == varObject && IsAssignedObject(left)) {
          const TScriptObjectRef l = VariantToObject(left);
          is = l.Class && cls->ClassType &&
               (cls->ClassType == &HtScriptRootClass() || l.Class->InheritsFrom(cls->ClassType));
        }
        left = TScriptValue::Boolean(is);
      } else if (right.VarType() == varInteger) {
        // An integer on the right is read as a type code and compared with the type of the left
        // value.
        left = TScriptValue::Boolean(left.VarType() == right.IntValue());
      }
      break;
    case eoIn:
    case eoNotIn: {
      // An object on the right is searched through its enumerator.
      const bool in = right.VarType() == varObject ? Parser->ObjectContains(left, VariantToObject(right))
                                                   : VarIn(left, right);
      left = TScriptValue::Boolean(Op == eoIn ? in : !in);
      break;
    }
    case eoRange: {
      // Two texts of one character span character codes: 'a'..'z' is 97 to 122, and '1'..'5' is 49
      // to 53. In all other cases both ends are read as integers, so '10'..'20' is 10 to 20.
      int32_t lo, hi;
      const WString lw = IsStringVarType(left.VarType()) ? left.ToWideString() : WString();
      const WString rw = IsStringVarType(right.VarType()) ? right.ToWideString() : WString();
      if (lw.size() == 1 && rw.size() == 1) {
        lo = lw[0];
        hi = rw[0];
      } else {
        lo = left.ToInteger();
        hi = right.ToInteger();
      }
      left = TScriptValue::Range(lo, hi);
      break;
    }
    default: Fail("Error in expression");
  }
  --Top;
}

// ---------------------------------------------------------------------------
// The integer form
// ---------------------------------------------------------------------------

bool TScriptExpression::HasCallForm(const TScriptFunc& Func, int32_t LocalCount) {
  // Tells whether the expression has an integer form that contains a script call and can run on
  // LocalCount cells of Func. Prepares and compiles at once if need be, without waiting for a
  // second run.
  if (!Parser || OutItems.empty() || IsTarget) return false;
  if (!Prepared) Prepare();
  if (FastState == 0 || FastState == 3) FastState = CompileFast() ? 1 : 2;
  // A form without a function uses no locals and suits any caller; one with locals is tied to the
  // function they belong to.
  if (FastState != 1 || (extra_->Fast->Func && extra_->Fast->Func != &Func)) return false;
  bool calls = false;
  for (const TFastOp& op : extra_->Fast->Ops) {
    calls = calls || op.Code == fCall;
    const bool local = op.Code == fLocal || op.Code == fLocalRef || op.Code == fLocalInt || op.Code == fLocalLocal;
    if (local && (op.A < 0 || op.A >= LocalCount)) return false;
    // B is a cell index only in fLocalLocal. In fLocalInt it is the constant, so no range applies
    // to it.
    if (op.Code == fLocalLocal && (op.B < 0 || op.B >= LocalCount)) return false;
  }
  return calls;
}

// Translates the items into the integer form, keeping track of what would be on the stack at each
// point. One item without a counterpart makes the whole expression fail. What types the variables
// hold is not known yet; that is tested at run time.
bool TScriptExpression::CompileFast() {
  if (!Parser || OutItems.empty() || OutItems.size() > kFastMaxItems) return false;
  // The form is kept only when the expression has one (and so is the part
  // made for it).
  const bool hadExtra = extra_ != nullptr;
  TExtra& extra = Extra();
  std::unique_ptr<TFastForm>& fast_ = extra.Fast;
  fast_ = std::make_unique<TFastForm>();
  // Each early return below drops the half-made form, and the extra part too if it was created for
  // it. Only the last lines set Keep.
  struct TDrop {
    TScriptExpression& E;
    bool HadExtra;
    bool Keep = false;
    ~TDrop() {
      if (Keep) return;
      E.extra_->Fast.reset();
      if (!HadExtra) E.extra_.reset();
    }
  } drop{*this, hadExtra};
  const size_t last = IsTarget ? OutItems.size() - 1 : OutItems.size();
  std::vector<TFastOp> ops;
  // Leads back from a stack entry to its operation, so that an index or a Length can still change
  // how its operand is loaded.
  std::vector<size_t> from;  // the operation that made each stack entry
  TScriptFunc* func = nullptr;
  const auto pop = [&](size_t N) {
    if (from.size() < N) return false;
    from.resize(from.size() - N);
    return true;
  };
  for (size_t n = 0; n < last; ++n) {
    const TExItem& item = OutItems[n];
    TFastOp op;
    op.Item = int32_t(n);
    switch (item.Kind) {
      case 0: op.Code = fNop; break;
      case 3:
        op.Code = fInt;
        op.A = item.IntValue;
        break;
      case 4:
        // Entries hold 32 bits, so a larger constant such as 3000000000 rules the form out.
        if (item.Int64Value < INT32_MIN || item.Int64Value > INT32_MAX) return false;
        op.Code = fInt;
        op.A = int32_t(item.Int64Value);
        break;
      case 5:
        op.Code = fDouble;
        op.F = item.FloatValue;
        break;
      case 2:
        if (!IsCharConstant(item)) return false;
        op.Code = fChar;
        op.A = int32_t(uint8_t(item.Str->Text[0]));
        break;
      case 6:
        op.Code = fBool;
        op.A = item.BoolValue ? 1 : 0;
        break;
      case 7:
        if (!item.LocalFunc()) {
          // A global variable: its cell is read where the item stands.
          TExVariable* global = item.Variable();
          if (!global || global->IsTemp) return false;
          op.Code = fGlobal;
          // The form keeps a pointer to the cell, so the variable has to live as long as the form
          // is used.
          op.Cell = global;
          break;
        }
        // RunFast looks up one frame, so all locals must belong to one function.
        if (item.LocalIndex < 0 || (func && func != item.LocalFunc())) return false;
        func = item.LocalFunc();
        op.Code = fLocal;
        op.A = item.LocalIndex;
        break;
      case 1:
        op.Code = FastCodeOf(item.Op);
        if (op.Code == fNop || !pop(op.Code == fNot || op.Code == fNeg ? 1 : 2)) return false;
        break;
      case 9:
        if (IsIndexItem(item)) {
          if (from.size() < 2) return false;
          // The array must come straight from a variable. Its load is turned into a reference,
          // which pushes the cell and not the value. In a[i][j] the second index finds the
          // operation of the first, not a variable, and the form is refused.
          TFastOp& array = ops[from[from.size() - 2]];
          if (array.Code != fLocal && array.Code != fGlobal) return false;
          array.Code = array.Code == fLocal ? fLocalRef : fGlobalRef;
          op.Code = fIndex;
          pop(2);
        } else if (IsLengthOfVariable(item)) {
          // Length of a local or global: the variable's cell is read.
          if (from.empty()) return false;
          TFastOp& v = ops[from.back()];
          if (v.Code != fLocal && v.Code != fGlobal) return false;
          // Must happen before CombineFastOps runs: a reference is not one of the loads it merges.
          v.Code = v.Code == fLocal ? fLocalRef : fGlobalRef;
          op.Code = fLength;
          pop(1);
        } else if (const TExCall& c = *item.Call; c.CallKind == 0 && !c.IsArrayLiteral && c.Target &&
                                                  FastCallable(*c.Target, c.ArgCount)) {
          if (!pop(size_t(c.ArgCount))) return false;
          op.Code = fCall;
          op.A = c.ArgCount;
          op.Func = c.Target;
          // One buffer serves every call of the expression, so it is as long as the longest
          // argument list.
          if (fast_->Args.size() < size_t(c.ArgCount)) fast_->Args.resize(size_t(c.ArgCount));
        } else {
          return false;
        }
        break;
      default: return false;
    }
    // The operands were popped above, so each operation but fNop adds exactly one entry, its
    // result.
    if (op.Code != fNop) {
      from.push_back(ops.size());
      if (from.size() > kFastMaxDepth) return false;
    }
    ops.push_back(op);
  }
  if (IsTarget) {
    // An element of a local or global array: a[i] := value.
    if (!IsIndexItem(OutItems.back()) || from.size() != 2) return false;
    TFastOp& array = ops[from[0]];
    if (array.Code != fLocal && array.Code != fGlobal) return false;
    array.Code = array.Code == fLocal ? fLocalRef : fGlobalRef;
    TFastOp op;
    op.Code = fStoreIndex;
    op.Item = int32_t(last);
    ops.push_back(op);
  } else if (from.size() != 1 || ops[from[0]].Code == fLocalRef || ops[from[0]].Code == fGlobalRef) {
    return false;
  }
  // Combined only now, because the entries in from are indexes into the uncombined list.
  fast_->Ops = CombineFastOps(ops);
  fast_->Func = func;
  // The form is code too: it counts in the script's budget.
  ChargeScriptCode(*Parser, extra.Code, int64_t(sizeof(TFastForm) + fast_->Ops.capacity() * sizeof(TFastOp)));
  // Counts items, not operations, so combining does not change what a script uses of its budget. A
  // target's store item is not included.
  fast_->Steps = int32_t(last);
  drop.Keep = true;
  return true;
}

const std::vector<TFastOp>* TScriptExpression::PureFastForm(const TScriptFunc& Func, int32_t LocalCount) {
  // The items are looked through first, so an expression with other calls or kinds is turned away
  // before it is prepared or compiled.
  if (!Parser || OutItems.empty()) return nullptr;
  // Only constants, locals, operators and indexes: nothing to look up.
  for (const TExItem& item : OutItems)
    if (item.Kind == 9 ? !IsIndexItem(item) && !IsLengthOfVariable(item)
                       : (item.Kind == 2 && !IsCharConstant(item)) || item.Kind > 7)
      return nullptr;
  if (!Prepared) Prepare();
  if (FastState == 0 || FastState == 3) FastState = CompileFast() ? 1 : 2;
  if (FastState != 1 || (extra_->Fast->Func && extra_->Fast->Func != &Func)) return nullptr;
  for (const TFastOp& op : extra_->Fast->Ops) {
    // A store may stand only at the end, and a call rules the form out.
    if (op.Code == fCall || (op.Code == fStoreIndex && &op != &extra_->Fast->Ops.back())) return nullptr;
    const bool local = op.Code == fLocal || op.Code == fLocalRef || op.Code == fLocalInt || op.Code == fLocalLocal;
    if (local && (op.A < 0 || op.A >= LocalCount)) return nullptr;
    if (op.Code == fLocalLocal && (op.B < 0 || op.B >= LocalCount)) return nullptr;
  }
  // The list belongs to this expression; the caller may read it but must not use it after the
  // expression is gone.
  return &extra_->Fast->Ops;
}

// Calls Func with the stack entries as they are, without making script values of them;
// TakesNumbers has to have agreed first. Nothing is unwound on an error, since the integer form's
// stack is a local of the evaluation and goes with it.
[[gnu::always_inline]] inline void TScriptExpression::DirectCall(TScriptFunc& Func, const TFastEntry* Args, TScriptValue& Result) {
  THtScriptParser& p = *Parser;
  TEvalDepthGuard guard(p);
  // Errors pass as they pass through Evaluate.
  TScriptSourceSpot spot{Line, Pos, Unit()};
  RunAtSpot(p, spot, [&] { CallCompiledBody(p, Func, Args, Result); }, [] {});
}

// Decides whether the integer form may run now, and runs it. Returns 2 with nothing counted or
// changed when it may not, otherwise what RunFastOps returns.
int32_t TScriptExpression::RunFast(TFastState& St) {
  THtScriptParser& p = *Parser;
  // Stepping, breakpoints and the budget checks that fall within this
  // evaluation take the general way, which stops at the exact item.
  // The nesting limit counts evaluations: the general way raises it.
  if (!p.RunsPlainly() || (IsTarget && AssignOp != 0) || tScriptEvalDepth >= HtMaxScriptDepth) return 2;
  const int64_t steps = p.Steps, k = extra_->Fast->Steps;
  // With 995 steps done and a limit of 1000, 5 more fit and 6 do not. The time is looked at every
  // 256 steps: going from 250 to 260 crosses such a boundary (0 and 1 after the shift), so the
  // general way takes that evaluation.
  if ((p.StepLimit > 0 && steps + k > p.StepLimit) || (p.TimeLimitMs > 0 && ((steps + k) >> 8) != (steps >> 8)))
    return 2;
  TExVariable* cells = nullptr;
  int32_t count = 0;
  if (extra_->Fast->Func) {
    const TScriptFrame* f = CurrentScriptFrame();
    // Local indexes mean something only in a frame of the function they were compiled for.
    if (!f || f->Func != extra_->Fast->Func) return 2;
    cells = f->Cells;
    count = f->Count;
  }
  // An expression whose values are mostly of other kinds stops trying.
  if (extra_->Fast->Misses > 64 && extra_->Fast->Misses > extra_->Fast->Runs / 4) {
    FastState = 2;
    return 2;
  }
  ++extra_->Fast->Runs;
  // Everything is counted ahead, so the loop need not count. A hand-over gives back what was not
  // done, and a call sets aside the steps after it.
  p.Steps = steps + k;
  p.StepPos = Pos;
  return RunFastOps(cells, count, St);
}

// Runs the operations on the entries in St. Returns 0 when done, with the result in Stack[0], or 1
// with Top and Item set for the general evaluation. An operation must therefore do all its tests
// before it changes an operand or has an effect: after a hand-over its item runs again from the
// stack as it was.
int32_t TScriptExpression::RunFastOps(TExVariable* cells, int32_t count, TFastState& St) {
  THtScriptParser& p = *Parser;
  const int64_t k = extra_->Fast->Steps;
  TFastState::TEntry* e = St.Stack;
  int32_t top = 0;
  int32_t at = 0;

// Two integers are worked out directly, two characters by CharCompare, and any other pair by
// FloatBinary, with a hand-over when that declines. The left entry is copied first because the
// result goes into the same place.
#define HT_FAST_INT2(CODE, VALUE, TAG)                                                     \
  case CODE: {                                                                             \
    if (e[top - 2].Tag != kFastInt || e[top - 1].Tag != kFastInt) {                       \
      if (e[top - 2].Tag == kFastChar && e[top - 1].Tag == kFastChar) {                    \
        if (!CharCompare(CODE, e[top - 2].I, e[top - 1].I, e[top - 2].I, e[top - 2].Tag))  \
          goto handover;                                                                   \
        --top;                                                                             \
        break;                                                                             \
      }                                                                                    \
      const TFastEntry l = e[top - 2];                                                     \
      if (!FloatBinary(CODE, l, e[top - 1], e[top - 2])) goto handover;                    \
      --top;                                                                               \
      break;                                                                               \
    }                                                                                      \
    const int32_t a = e[top - 2].I, b = e[top - 1].I;                                      \
    e[top - 2] = {{VALUE}, TAG, nullptr};                                                    \
    --top;                                                                                 \
    break;                                                                                 \
  }
// Both sides must be booleans; numbers go to the general way.
#define HT_FAST_BOOL2(CODE, VALUE)                                                         \
  case CODE: {                                                                             \
    if (e[top - 2].Tag != kFastBool || e[top - 1].Tag != kFastBool) goto handover;         \
    const bool a = e[top - 2].I != 0, b = e[top - 1].I != 0;                               \
    e[top - 2] = {{(VALUE) ? 1 : 0}, kFastBool, nullptr};                                    \
    --top;                                                                                 \
    break;                                                                                 \
  }

  for (const TFastOp& op : extra_->Fast->Ops) {
    at = op.Item;
    switch (op.Code) {
      case fNop: break;
      case fInt: e[top++] = {{op.A}, kFastInt, nullptr}; break;
      case fBool: e[top++] = {{op.A}, kFastBool, nullptr}; break;
      case fDouble:
        e[top].D = op.F;
        e[top].Tag = kFastDouble;
        e[top++].Cell = nullptr;
        break;
      case fChar: e[top++] = {{op.A}, kFastChar, nullptr}; break;
      case fLocal: {
        if (op.A >= count) goto handover;
        TExVariable* c = &cells[op.A];
        // The cell is kept with the value, so a hand-over can pass on the variable itself and a
        // later call can have the value read again.
        if (!FastLoad(c->Value, e[top], c)) goto handover;
        ++top;
        break;
      }
      case fLocalInt: {
        if (op.A >= count) goto handover;
        const TScriptValue& v = cells[op.A].Value;
        // The result goes into the free entry above the stack, so a failed operation leaves the
        // entries in use as they were.
        TFastState::TEntry& x = e[top];
        if (v.VarType() == varInteger) {
          if (!IntBinary(op.Sub, int32_t(v.IntValue()), op.B, x.I, x.Tag)) goto handover;
        } else {
          TFastEntry l, r{{op.B}, kFastInt, nullptr};
          if (!FastLoad(v, l, nullptr) || !FloatBinary(op.Sub, l, r, x)) goto handover;
        }
        // The result is no longer the variable's value. With a cell still set, a hand-over would
        // push the variable in its place and a later call would read it again.
        x.Cell = nullptr;
        ++top;
        break;
      }
      case fLocalLocal: {
        if (op.A >= count || op.B >= count) goto handover;
        const TScriptValue& v = cells[op.A].Value;
        const TScriptValue& w = cells[op.B].Value;
        TFastState::TEntry& x = e[top];
        if (v.VarType() == varInteger && w.VarType() == varInteger) {
          if (!IntBinary(op.Sub, int32_t(v.IntValue()), int32_t(w.IntValue()), x.I, x.Tag)) goto handover;
        } else {
          TFastEntry l, r;
          if (!FastLoad(v, l, nullptr) || !FastLoad(w, r, nullptr) || !FloatBinary(op.Sub, l, r, x)) goto handover;
        }
        x.Cell = nullptr;
        ++top;
        break;
      }
      case fTopInt: {
        TFastState::TEntry& x = e[top - 1];
        if (x.Tag == kFastInt) {
          // x is still the left operand, so the result is made aside and put in only when the
          // operation succeeded.
          int32_t r;
          uint8_t tag;
          if (!IntBinary(op.Sub, x.I, op.B, r, tag)) goto handover;
          x = {{r}, tag, nullptr};
        } else {
          const TFastEntry l = x, r{{op.B}, kFastInt, nullptr};
          if (!FloatBinary(op.Sub, l, r, x)) goto handover;
        }
        break;
      }
      case fLocalRef:
        if (op.A >= count) goto handover;
        // Loads no value; the array or text is reached through the cell when the index, Length or
        // store runs.
        e[top++] = {{0}, kFastRef, &cells[op.A]};
        break;
      case fGlobal: {
        TExVariable* c = op.Cell;
        // With a hook the stored value may not be the current one, so such a variable is left to
        // the general way.
        if (HookedCell(c) || !FastLoad(c->Value, e[top], c)) goto handover;
        ++top;
        break;
      }
      case fGlobalRef:
        if (HookedCell(op.Cell)) goto handover;
        e[top++] = {{0}, kFastRef, op.Cell};
        break;
      HT_FAST_INT2(fAdd, int32_t(uint32_t(a) + uint32_t(b)), kFastInt)
      HT_FAST_INT2(fSub, int32_t(uint32_t(a) - uint32_t(b)), kFastInt)
      HT_FAST_INT2(fMul, int32_t(uint32_t(a) * uint32_t(b)), kFastInt)
      case fDivInt:
      case fMod: {
        // Division by zero raises and INT32_MIN div -1 leaves the 32 bits:
        // the general way has the rules for both.
        if (e[top - 2].Tag != kFastInt || e[top - 1].Tag != kFastInt || e[top - 1].I == 0 || e[top - 1].I == -1)
          goto handover;
        const int32_t a = e[top - 2].I, b = e[top - 1].I;
        e[top - 2] = {{op.Code == fDivInt ? a / b : a % b}, kFastInt, nullptr};
        --top;
        break;
      }
      HT_FAST_INT2(fEq, a == b, kFastBool)
      HT_FAST_INT2(fNe, a != b, kFastBool)
      HT_FAST_INT2(fGt, a > b, kFastBool)
      HT_FAST_INT2(fGe, a >= b, kFastBool)
      HT_FAST_INT2(fLt, a < b, kFastBool)
      HT_FAST_INT2(fLe, a <= b, kFastBool)
      HT_FAST_BOOL2(fAnd, a && b)
      HT_FAST_BOOL2(fOr, a || b)
      HT_FAST_BOOL2(fXor, a != b)
      case fNot:
        if (e[top - 1].Tag != kFastBool) goto handover;
        e[top - 1] = {{e[top - 1].I != 0 ? 0 : 1}, kFastBool, nullptr};
        break;
      case fNeg:
        if (e[top - 1].Tag == kFastDouble) {
          e[top - 1].D = -e[top - 1].D;
          e[top - 1].Cell = nullptr;
          break;
        }
        if (e[top - 1].Tag != kFastInt) goto handover;
        // Subtracted unsigned, so negating INT32_MIN wraps to itself instead of being undefined.
        e[top - 1] = {{int32_t(0u - uint32_t(e[top - 1].I))}, kFastInt, nullptr};
        break;
      case fDiv: {
        // The "/" operator goes through FloatBinary even for two integers; the copy keeps the left
        // operand while its place receives the result.
        const TFastEntry l = e[top - 2];
        if (!FloatBinary(fDiv, l, e[top - 1], e[top - 2])) goto handover;
        --top;
        break;
      }
      case fIndex:
        if (!FastIndex(e[top - 2], e[top - 1])) goto handover;
        --top;
        break;
      case fLength:
        if (!FastLength(e[top - 1])) goto handover;
        break;
      case fStoreIndex: {
        const TFastState::TEntry& l = e[top - 2];
        const TFastState::TEntry& r = e[top - 1];
        if (l.Tag != kFastRef || r.Tag != kFastInt) goto handover;
        TScriptValue& av = l.Cell->Value;
        const TScriptArray* items = av.IsArray() ? av.ArrayItemsOrNull() : nullptr;
        // Indexes run from 0 to size - 1. Anything else, and a value that is no array, goes to
        // Store, which has the rules for it.
        if (!items || r.I < 0 || size_t(r.I) >= items->size()) goto handover;
        if (TScriptArray* own = av.OwnArrayItems()) {
          (*own)[size_t(r.I)] = Assigned();
        } else {
          // A shared array is copied for this cell: charged to the script.
          TScriptMemoryScope memory(p.Memory.Get());
          av.MutableArrayItems()[size_t(r.I)] = Assigned();
        }
        // Told after the element has changed, so the hook sees the new contents.
        if (l.Cell->SetHook && *l.Cell->SetHook) l.Cell->NotifyChanged();
        return 0;
      }
      case fCall: {
        TScriptFunc& f = *op.Func;
        const int32_t argc = op.A;
        if (!f.Body || (f.Profiles & p.ProfileBit()) == 0) goto handover;
        // The items after the call count after it, as the general way
        // counts them: a limit the callee reaches ends the run in the callee.
        const int64_t rest = k - (op.Item + 1);
        TScriptValue r;
        if (TakesNumbers(f, &e[top - argc])) {
          p.Steps -= rest;
          DirectCall(f, &e[top - argc], r);
        } else {
        // The callee takes the arguments into its cells before its body
        // runs, so a call of this expression from there may use the same
        // buffer again.
        TScriptValue* args = extra_->Fast->Args.data();
        // A character or another kind of entry has no place here and hands over. That is still
        // possible because the call has not begun and the step count is untouched.
        for (int32_t i = 0; i < argc; ++i) {
          const TFastState::TEntry& a = e[top - argc + i];
          if (a.Tag == kFastInt)
            args[i].SetInteger(a.I);
          else if (a.Tag == kFastBool)
            args[i].SetBoolean(a.I != 0);
          else if (a.Tag == kFastDouble)
            args[i].SetDouble(a.D);
          else
            goto handover;
        }
        // Taken off only now that all arguments are accepted: the hand-over above gives back steps
        // itself and would do so twice.
        p.Steps -= rest;
        FastCall(f, std::span<const TScriptValue>(args, size_t(argc)), r);
        }
        top -= argc;
        // Locals read before the call are read again after it.
        bool odd = false;
        // In "x + f(1)" f may have changed x, and the general evaluation would see the new value.
        // A variable whose type has changed no longer fits its entry, so the evaluation is handed
        // over and the cell passed on.
        for (int32_t i = 0; i < top; ++i) {
          TFastState::TEntry& x = e[i];
          if (!x.Cell || x.Tag == kFastRef) continue;
          const TScriptValue& v = x.Cell->Value;
          if (v.VarType() == varInteger && x.Tag == kFastInt)
            x.I = int32_t(v.IntValue());
          else if (v.VarType() == varBoolean && x.Tag == kFastBool)
            x.I = v.IntValue() != 0 ? 1 : 0;
          else if (v.VarType() == varDouble && x.Tag == kFastDouble)
            x.D = v.DoubleValue();
          else
            odd = true;
        }
        TFastState::TEntry& res = e[top++];
        res.Cell = nullptr;
        if (r.VarType() == varInteger) {
          res.I = int32_t(r.IntValue());
          res.Tag = kFastInt;
        } else if (r.VarType() == varBoolean) {
          res.I = r.IntValue() != 0 ? 1 : 0;
          res.Tag = kFastBool;
        } else if (r.VarType() == varDouble) {
          res.D = r.DoubleValue();
          res.Tag = kFastDouble;
        } else {
          res.Tag = kFastOdd;
          // An entry cannot hold a text or an object, so such a result waits in the form until Run
          // moves it to the value stack.
          extra_->Fast->Odd = std::move(r);
          odd = true;
        }
        p.Steps += rest;
        // The rest must fit the budget as it stands after the call, else the
        // general way counts it item by item.
        if (rest > 0 && ((p.StepLimit > 0 && p.Steps > p.StepLimit) ||
                         (p.TimeLimitMs > 0 && (p.Steps >> 8) != ((p.Steps - rest) >> 8)) || !p.RunsPlainly()))
          odd = true;
        if (odd) {
          // The call is done and its result is on the stack, so the general evaluation starts at
          // the next item. Starting at the call would run it twice.
          at = op.Item + 1;
          goto handover;
        }
        break;
      }
      default: goto handover;
    }
  }
#undef HT_FAST_INT2
#undef HT_FAST_BOOL2
  return 0;

handover:
  // Counts towards the limit in RunFast that gives the form up.
  ++extra_->Fast->Misses;
  St.Top = top;
  St.Item = at;
  // With 5 steps counted and a stop at item 2, items 0 and 1 stay counted and 3 steps go back, for
  // Run to count again.
  p.Steps -= k - at;
  return 1;
}

// Calls Func with script values, for arguments or functions DirectCall does not take. The call
// counts as one level of nesting, and errors inside it carry this expression's line, as if it had
// gone through the general evaluation.
void TScriptExpression::FastCall(TScriptFunc& Func, std::span<const TScriptValue> Args, TScriptValue& Result) {
  THtScriptParser& p = *Parser;
  TEvalDepthGuard guard(p);
  // Errors pass as they pass through Evaluate.
  TScriptSourceSpot spot{Line, Pos, Unit()};
  RunAtSpot(p, spot, [&] { CallScriptBody(p, Func, Args, Result); }, [] {});
}

}  // namespace ht
