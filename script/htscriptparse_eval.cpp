// Expression evaluation: runs the postfix list on a value stack of cells.
#include "script/htscriptparse_expr.h"

#include "script/htscriptparse_stmt.h"

namespace ht {

using enum TExOperation;

namespace {

const THtClassInfo& ScriptClassClassInfo() {
  static const THtClassInfo info("TScriptClass", nullptr);
  return info;
}

thread_local int32_t tEvalDepth = 0;

bool IsIntCode(TVarType t) { return t == varInteger; }

// Texts in arithmetic count as numbers (integers when they read as one).
TScriptValue NumberOfText(const TScriptValue& V) {
  try {
    return TScriptValue::Int64(V.ToInt64()).AsType(varInt64);
  } catch (const EHtException&) {
    return TScriptValue::Double(V.ToDouble());
  }
}

TScriptValue Narrow(TScriptValue r) {
  if (r.VarType() == varInt64) {
    const int64_t x = r.IntValue();
    if (x >= INT32_MIN && x <= INT32_MAX) return TScriptValue::Integer(int32_t(x));
    if (x >= 2147483648LL && x <= 4294967294LL) return TScriptValue::OfInt(varLongWord, x);
  }
  return r;
}

TScriptValue Arith(TExOperation Op, const TScriptValue& L, const TScriptValue& R) {
  const TVarType lt = L.VarType(), rt = R.VarType();
  const bool date = lt == varDate || rt == varDate;
  TScriptValue r;
  if ((Op == eoPlus || Op == eoMinus || Op == eoMul) && IsIntCode(lt) && IsIntCode(rt)) {
    const uint32_t a = uint32_t(L.IntValue()), b = uint32_t(R.IntValue());
    return TScriptValue::Integer(int32_t(Op == eoPlus ? a + b : Op == eoMinus ? a - b : a * b));
  }
  if ((Op == eoPlus || Op == eoMinus || Op == eoMul || Op == eoDiv) && lt == varDouble && rt == varDouble) {
    const double a = L.DoubleValue(), b = R.DoubleValue();
    r = TScriptValue::Double(Op == eoPlus ? a + b : Op == eoMinus ? a - b : Op == eoMul ? a * b : a / b);
  } else if (Op == eoPlus && lt == varLongWord &&
             (rt == varInteger || rt == varWord || rt == varLongWord || rt == varByte || rt == varSmallint)) {
    const int64_t s = L.IntValue() + R.IntValue();
    r = s >= 0 && s <= 4294967295LL ? TScriptValue::OfInt(varLongWord, s) : TScriptValue::Int64(s);
  } else if (Op == eoPlus && lt == varString && rt == varString) {
    r = TScriptValue::Concat(L, R.StringValue());
  } else if (lt == varString && Op != eoPlus) {
    r = Narrow(VarBinary(Op, NumberOfText(L), IsStringVarType(rt) ? NumberOfText(R) : R));
  } else if (lt == varString && rt != varOleStr && !IsStringVarType(rt) && rt != varBoolean && rt != varObject) {
    r = Narrow(VarBinary(Op, NumberOfText(L), R));
  } else if (IsStringVarType(rt) && Op != eoPlus) {
    r = Narrow(VarBinary(Op, L, NumberOfText(R)));
  } else {
    r = Narrow(VarBinary(Op, L, R));
  }
  if (date && (Op == eoPlus || Op == eoMinus)) {
    if (r.VarType() != varDate) r = TScriptValue::Date(r.ToDouble());
  }
  return r;
}

}  // namespace

const THtClassInfo& ScriptFuncClassInfo() {
  static const THtClassInfo info("TScriptFunc", nullptr);
  return info;
}

TScriptFunc* EventHandlerOf(const TScriptValue& V) {
  if (V.IsNull() || V.IsEmpty() || (V.VarType() != varObject && V.ToInt64() == 0) ||
      (V.VarType() == varObject && V.IntValue() == 0))
    return nullptr;
  // Numbers never stand for functions here, whatever the handle table holds.
  if (V.VarType() != varObject) HtRaise<EHtScriptException>("{} expected", ScriptFuncClassInfo().ClassName());
  return VariantToObjectAs<TScriptFunc>(V, ScriptFuncClassInfo());
}

class TEvalDepthGuard {
 public:
  explicit TEvalDepthGuard(THtScriptParser& P) {
    if (tEvalDepth >= HtMaxScriptDepth)
      P.RuntimeErrorFmt("Nesting too deep: more than {} levels of calls", HtMaxScriptDepth);
    ++tEvalDepth;
  }
  ~TEvalDepthGuard() { --tEvalDepth; }
};

void TScriptExpression::Fail(const std::string& Msg) const { GetParser().RuntimeError(Msg); }

void TScriptExpression::SetVariable(WStringView Name, const TScriptValue& V) {
  TExVariable* v = GetParser().Variables->Find(Name, false);
  if (!v) return;
  const TVarType t = V.VarType();
  v->SetValue(t == varSmallint || t == varByte || t == varWord ? TScriptValue::Integer(V.ToInteger()) : V);
}

TExVariable* TScriptExpression::GetTempSlot(int32_t I) {
  if (size_t(I) < Temps.size() && size_t(I) < Slots.size() && Temps[size_t(I)]) {
    TExVariable* t = Temps[size_t(I)].get();
    Slots[size_t(I)] = t;
    return t;
  }
  if (size_t(I) >= Temps.size()) Temps.resize(size_t(I) + 1);
  if (size_t(I) >= Slots.size()) Slots.resize(size_t(I) + 1, nullptr);
  auto& t = Temps[size_t(I)];
  if (!t) {
    t = std::make_unique<TExVariable>();
    t->IsTemp = true;
  }
  Slots[size_t(I)] = t.get();
  return t.get();
}

TExVariable* TScriptExpression::MakeTemp(int32_t I) {
  TExVariable* cell = Slots[size_t(I)];
  if (cell && cell->IsTemp && size_t(I) < Temps.size() && Temps[size_t(I)].get() == cell) return cell;
  TExVariable* t = GetTempSlot(I);
  t->Value = cell ? cell->GetValue() : TScriptValue();
  return t;
}

void TScriptExpression::Need(int32_t Count, int32_t Base) const {
  if (Top - Count < Base) Fail("Error in expression");
}

void TScriptExpression::Evaluate(TScriptValue& Result) {
  THtScriptParser& p = GetParser();
  if (!Prepared) Prepare();
  if (p.Terminated) return;
  TEvalDepthGuard guard(p);
  const int32_t base = Top;
  const TScriptSourceSpot* oldSpot = p.CurrentSpot;
  spot_.Line = Line;
  spot_.Pos = Pos;
  spot_.Unit = ScriptUnit;
  p.CurrentSpot = &spot_;
  TScriptMemoryScope memory(p.Memory.Get());
  try {
    p.StepCheck();
    p.StepPos = Pos;
    Run(Result);
  } catch (const EScriptMemoryLimit& e) {
    // A run limit like the step limit: no handler catches it.
    for (size_t i = size_t(base); i < Slots.size(); ++i) Slots[i] = nullptr;
    Top = base;
    if (p.ErrorLine == 0) p.ErrorLine = Line;
    try {
      p.RaiseLimit(e.what());
    } catch (...) {
      p.CurrentSpot = oldSpot;
      throw;
    }
  } catch (const std::exception& e) {
    for (size_t i = size_t(base); i < Slots.size(); ++i) Slots[i] = nullptr;
    Top = base;
    if (p.ErrorLine == 0) p.ErrorLine = Line;
    p.ReportException(e);
    p.CurrentSpot = oldSpot;
    throw;
  } catch (...) {
    for (size_t i = size_t(base); i < Slots.size(); ++i) Slots[i] = nullptr;
    Top = base;
    if (p.ErrorLine == 0) p.ErrorLine = Line;
    p.CurrentSpot = oldSpot;
    throw;
  }
  for (size_t i = size_t(base); i < Slots.size(); ++i) Slots[i] = nullptr;
  Top = base;
  p.CurrentSpot = oldSpot;
}

void TScriptExpression::Run(TScriptValue& Result) {
  THtScriptParser& p = *Parser;
  const int32_t base = Top;
  const size_t need = size_t(base) + OutItems.size() + 2;
  if (Slots.size() < need) Slots.resize(need, nullptr);
  if (Temps.size() < need) {
    const size_t had = Temps.size();
    Temps.resize(need);
    for (size_t i = had; i < need; ++i) {
      Temps[i] = std::make_unique<TExVariable>();
      Temps[i]->IsTemp = true;
    }
  }
  const size_t last = IsTarget ? OutItems.size() - 1 : OutItems.size();
  if (IsTarget && OutItems.empty()) Fail("Variable or property expected");
  for (size_t n = 0; n < last; ++n) {
    TExItem& item = OutItems[n];
    p.CountStep();
    switch (item.Kind) {
      case 0: break;
      case 1: ApplyOperator(item.Op, base); break;
      case 2:
        if (!item.HasConstant) {
          item.Constant = item.HasText ? TScriptValue::String(item.Text) : TScriptValue::Null();
          item.HasConstant = true;
        }
        TempAt(Top++)->Value = item.Constant;
        break;
      case 3: TempAt(Top++)->Value.SetInteger(item.IntValue); break;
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
        if (size_t(Top) >= Slots.size()) Slots.resize(size_t(Top) + 1, nullptr);
        Slots[size_t(Top++)] = item.LocalFunc ? ResolveScriptLocal(item.LocalFunc, item.LocalIndex, item.Variable)
                                              : item.Variable;
        break;
      case 8: GetTempSlot(Top++)->AssignObject(item.ClassRef, ScriptClassClassInfo()); break;
      case 9:
        if (item.CallKind != 0)
          CallMethod(item, base);
        else if (item.IsArrayLiteral)
          MakeArray(item.ArgCount, base);
        else if (item.Target)
          CallFunctionItem(*item.Target, item.ArgCount, base, {}, &item.Overloaded);
        else
          CallByName(item, base);
        break;
      case 11: GetTempSlot(Top++)->AssignObject(item.FuncRef, ScriptFuncClassInfo()); break;
      case 12: {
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
  if (Top != base + 1) Fail("Error in expression");
  TExVariable* cell = Slots[size_t(base)];
  if (!cell) {
    Result = TScriptValue();
    return;
  }
  cell->EnsureValue();
  if (!cell->IsTemp && cell->Value.IsEmpty()) Fail(fmt::format("Variable {} is not initialized", WideToUtf8(cell->Name)));
  // A temporary's value is taken, a variable's copied.
  if (cell->IsTemp)
    Result = std::move(cell->Value);
  else
    cell->GetValue(Result);
}

bool TScriptExpression::ApplyIntegerOperator(TExOperation Op) {
  TExVariable* lc = Slots[size_t(Top - 2)];
  TExVariable* rc = Slots[size_t(Top - 1)];
  if (!lc || !rc) return false;
  // Cells whose value a hook supplies take the general way.
  const auto plain = [](const TExVariable* c) { return c->IsTemp || !c->GetHook || !*c->GetHook; };
  if (lc->Value.VarType() != varInteger || rc->Value.VarType() != varInteger || !plain(lc) || !plain(rc))
    return false;
  const int32_t a = int32_t(lc->Value.IntValue()), b = int32_t(rc->Value.IntValue());
  int32_t n = 0;
  bool isInt = true;
  switch (Op) {
    case eoPlus: n = int32_t(uint32_t(a) + uint32_t(b)); break;
    case eoMinus: n = int32_t(uint32_t(a) - uint32_t(b)); break;
    case eoMul: n = int32_t(uint32_t(a) * uint32_t(b)); break;
    case eoDivInt:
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
  TScriptValue& r = TempAt(Top - 2)->Value;
  if (isInt)
    r.SetInteger(n);
  else
    r.SetBoolean(n != 0);
  --Top;
  return true;
}

void TScriptExpression::ApplyOperator(TExOperation Op, int32_t Base) {
  if (Top - 2 >= Base && Op != eoNot && Op != eoRef && Op != eoAddress && Op != eoUnarMinus && ApplyIntegerOperator(Op))
    return;
  const bool unary = Op == eoNot || Op == eoRef || Op == eoAddress || Op == eoUnarMinus;
  if (unary) {
    Need(1, Base);
    if (Op == eoRef || Op == eoAddress) return;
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
  TExVariable* rc = Slots[size_t(Top - 1)];
  TExVariable* lc = MakeTemp(Top - 2);
  if (!rc) Fail("Error in expression");
  rc->EnsureValue();
  lc->EnsureValue();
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
    case eoOr:
      if (left.VarType() == varBoolean)
        left = TScriptValue::Boolean(left.ToBoolean() || right.ToBoolean());
      else
        left = Narrow(VarBinary(eoOr, left, right));
      break;
    case eoEq:
    case eoNotEQ: {
      bool eq;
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
        bool is = false;
        if (left.VarType() == varObject && IsAssignedObject(left)) {
          const TScriptObjectRef l = VariantToObject(left);
          is = l.Class && cls->ClassType &&
               (cls->ClassType == &HtScriptRootClass() || l.Class->InheritsFrom(cls->ClassType));
        }
        left = TScriptValue::Boolean(is);
      } else if (right.VarType() == varInteger) {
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

}  // namespace ht
