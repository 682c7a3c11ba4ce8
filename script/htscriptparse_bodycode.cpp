// Compiling a script function's body to a flat list of operations, and the
// loop that runs it.
#include "script/htscriptparse_bodycode.h"

#include "script/htscriptparse_fastops.h"

namespace ht {

namespace {

enum : uint8_t {
  bJump,     // to Jump
  bGeneral,  // Stmt run as a tree
  bAssign,   // Stmt, an assignment: the short way stores into a local or a local array's element
  bCond,     // Expr: [a step,] then jump when it is JumpWhen
  bStep,     // a step (a repeat loop's pass)
  bForInit,  // Stmt's bounds into the counters; to Jump when the loop runs no pass
  bForTest,  // to Jump when the passes are done, else the loop variable and the pass's step
  bForNext,  // the loop variable and the counters on
  bEnd,      // the body's end (every list closes with one)
  bCallAssign,  // Stmt, an assignment of a value with calls to a local: its integer form run here
  // Common forms of bCond and bAssign with a code of their own, so that no
  // second dispatch on the form is needed (the general code of their
  // kind takes over whenever their short way does not apply):
  bCondCompare,  // bCond comparing local A with local B (RightLocal) or with the constant B
  bSetLocal,     // bAssign of local A to local Slot
  bSetAddSub,    // bAssign of local A plus or minus (Sub) local B (RightLocal) or the constant B to local Slot
};

// The comparison Code as bits: bit 0 its truth when the left side is less,
// bit 1 when equal, bit 2 when greater.
inline uint8_t CompareMask(uint8_t Code) {
  switch (Code) {
    case fEq: return 2;
    case fNe: return 5;
    case fGt: return 4;
    case fGe: return 6;
    case fLt: return 1;
    default: return 3;  // fLe
  }
}

class TBodyCompiler {
 public:
  TBodyCompiler(TScriptFunc& F, TScriptBodyCode& Code)
      : f_(F), code_(Code), count_(F.Locals ? F.Locals->Count() : 0) {}

  bool Statement(TScriptStatement* S) {
    if (!S) return true;
    if (auto* seq = dynamic_cast<TScriptStatementSequence*>(S)) {
      for (const auto& s : seq->Statements)
        if (!Statement(s.get())) return false;
      return true;
    }
    if (auto* a = dynamic_cast<TAssignStatement*>(S)) return Assign(*a);
    if (auto* s = dynamic_cast<TIfStatement*>(S)) return If(*s);
    if (auto* s = dynamic_cast<TWhileStatement*>(S)) return While(*s);
    if (auto* s = dynamic_cast<TRepeatStatement*>(S)) return Repeat(*s);
    if (auto* s = dynamic_cast<TForStatement*>(S)) return For(*s);
    if (auto* s = dynamic_cast<TFlowControlStatement*>(S); s && !s->Value && !loops_.empty()) {
      if (s->Flow == HtFlowBreak) {
        loops_.back().Breaks.push_back(Emit(bJump));
        return true;
      }
      if (s->Flow == HtFlowContinue) {
        loops_.back().Continues.push_back(Emit(bJump));
        return true;
      }
    }
    General(*S);
    return true;
  }

 private:
  struct TLoop {
    std::vector<int32_t> Breaks, Continues;
  };

  int32_t Here() const { return int32_t(code_.Ops.size()); }
  int32_t Emit(uint8_t Code, TScriptStatement* S = nullptr) {
    TBodyOp op;
    op.Code = Code;
    op.Stmt = S;
    code_.Ops.push_back(op);
    return Here() - 1;
  }
  TBodyOp& At(int32_t I) { return code_.Ops[size_t(I)]; }

  void General(TScriptStatement& S) {
    const int32_t i = Emit(bGeneral, &S);
    // Break and continue of a loop compiled here: resolved when it closes.
    if (!loops_.empty()) {
      loops_.back().Breaks.push_back(-1 - i);
      loops_.back().Continues.push_back(-1 - i);
    }
  }

  // Sets the jumps of the innermost loop: breaks to End, continues to Next.
  void CloseLoop(int32_t Next, int32_t End) {
    TLoop loop = std::move(loops_.back());
    loops_.pop_back();
    for (int32_t i : loop.Breaks) {
      if (i >= 0)
        At(i).Jump = End;
      else
        At(-1 - i).BreakTo = End;
    }
    for (int32_t i : loop.Continues) {
      if (i >= 0)
        At(i).Jump = Next;
      else
        At(-1 - i).ContinueTo = Next;
    }
  }

  void SetForm(TBodyOp& Op, TScriptExpression* E) {
    Op.Expr = E;
    if (E) Op.Pos = E->Pos;
    if (const std::vector<TFastOp>* ops = E ? E->PureFastForm(f_, count_) : nullptr) {
      Op.Ops = ops->data();
      Op.OpsEnd = ops->data() + ops->size();
      Op.Steps += E->FastSteps();
      const TFastOp* o = ops->data();
      if (ops->size() == 1) {
        Op.Shape = o->Code == fLocalLocal ? 1 : o->Code == fLocalInt ? 2 : o->Code == fLocal ? 3 : 0;
        Op.Sub = o->Sub;
        Op.A = o->A;
        Op.B = o->B;
        if (o->Code == fInt || o->Code == fBool) {
          Op.Shape = 4;
          Op.Sub = o->Code == fInt ? kFastInt : kFastBool;
        }
      } else if ((ops->size() == 3 || (ops->size() == 4 && o[3].Code == fNot)) && o[0].Code == fLocalRef &&
                 o[1].Code == fLocal && o[2].Code == fIndex) {
        Op.Shape = ops->size() == 3 ? 5 : 6;
        Op.A = o[0].A;
        Op.B = o[1].A;
      }
    }
  }

  bool Assign(TAssignStatement& S) {
    const int32_t i = Emit(bAssign, &S);
    if (!loops_.empty()) {
      loops_.back().Breaks.push_back(-1 - i);
      loops_.back().Continues.push_back(-1 - i);
    }
    TBodyOp& op = At(i);
    if (!S.Value || S.Operation != 0) return true;
    // A target kept as its variable item needs no expression here.
    TScriptExpression* const kept = S.TargetVariable() ? nullptr : &S.TargetExpr();
    const TExItem* const variable =
        kept ? (kept->IsVariableTarget() ? &kept->OutItems[0] : nullptr) : S.TargetVariable();
    if (variable) {
      const TExItem& item = *variable;
      if (item.LocalFunc() != &f_ || item.LocalIndex < 0 || item.LocalIndex >= count_) return true;
      SetForm(op, S.Value.get());
      if (!op.Ops) {
        // A value with calls of script functions: its integer form runs
        // here, the callees' compiled bodies entered directly.
        if (!S.Value->HasCallForm(f_, count_)) return true;
        op.Code = bCallAssign;
        op.Expr = S.Value.get();
        op.Steps = 1 + S.Value->FastSteps();
      }
      if (kept && !kept->Prepared) kept->Prepare();
      op.Slot = item.LocalIndex;
      op.Steps += op.Code == bAssign ? 1 : 0;
      if (op.Code == bAssign && op.Shape == 3) op.Code = bSetLocal;
      if (op.Code == bAssign && (op.Shape == 1 || op.Shape == 2) && (op.Sub == fAdd || op.Sub == fSub)) {
        op.Code = bSetAddSub;
        op.RightLocal = op.Shape == 1;
      }
      return true;
    }
    TScriptExpression& t = *kept;
    const std::vector<TFastOp>* target = t.PureFastForm(f_, count_);
    if (!target || target->size() < 2 || target->back().Code != fStoreIndex) return true;
    SetForm(op, S.Value.get());
    if (!op.Ops) return true;
    op.TargetOps = target->data();
    op.TargetOpsEnd = target->data() + target->size() - 1;
    if (target->size() == 3 && (*target)[0].Code == fLocalRef && (*target)[1].Code == fLocal) {
      op.IndexByLocal = true;
      op.TargetA = (*target)[0].A;
      op.TargetB = (*target)[1].A;
    }
    op.Steps += 1 + t.FastSteps();
    return true;
  }

  int32_t Cond(TScriptExpression* E, bool WithStep, bool JumpWhen) {
    const int32_t i = Emit(bCond);
    TBodyOp& op = At(i);
    op.WithStep = WithStep;
    op.JumpWhen = JumpWhen;
    if (WithStep) op.Steps = 1;
    SetForm(op, E);
    if ((op.Shape == 1 || op.Shape == 2) && op.Sub >= fEq && op.Sub <= fLe) {
      op.Code = bCondCompare;
      op.RightLocal = op.Shape == 1;
      op.Mask = CompareMask(op.Sub);
    }
    return i;
  }

  bool If(TIfStatement& S) {
    if (!S.Condition) {
      General(S);
      return true;
    }
    const int32_t c = Cond(S.Condition.get(), true, false);
    At(c).Stmt = &S;
    if (!Statement(S.ThenStatement.get())) return false;
    if (S.ElseStatement) {
      const int32_t j = Emit(bJump);
      At(c).Jump = Here();
      if (!Statement(S.ElseStatement.get())) return false;
      At(j).Jump = Here();
    } else {
      At(c).Jump = Here();
    }
    return true;
  }

  bool While(TWhileStatement& S) {
    if (!S.Condition) {
      General(S);
      return true;
    }
    const int32_t top = Here();
    const int32_t c = Cond(S.Condition.get(), true, false);
    At(c).Stmt = &S;
    loops_.emplace_back();
    if (!Statement(S.Body.get())) return false;
    At(Emit(bJump)).Jump = top;
    At(c).Jump = Here();
    CloseLoop(top, Here());
    return true;
  }

  bool Repeat(TRepeatStatement& S) {
    if (!S.Condition || !S.Body) {
      General(S);
      return true;
    }
    const int32_t top = Emit(bStep, &S);
    loops_.emplace_back();
    if (!Statement(S.Body.get())) return false;
    const int32_t next = Here();
    const int32_t c = Cond(S.Condition.get(), false, false);
    At(c).Stmt = &S;
    At(c).Jump = top;
    CloseLoop(next, Here());
    return true;
  }

  bool For(TForStatement& S) {
    if (S.IsIn || S.IsParallel || !S.LoopVar || !S.ToExpr || S.LoopVar.Func != &f_ || S.LoopVar.Index < 0 ||
        S.LoopVar.Index >= count_) {
      General(S);
      return true;
    }
    if (code_.Loops >= HtMaxBodyLoops) return false;
    const int32_t counter = code_.Loops++;
    const int32_t init = Emit(bForInit, &S);
    const int32_t test = Emit(bForTest, &S);
    for (int32_t i : {init, test}) {
      At(i).Counter = counter;
      At(i).Slot = S.LoopVar.Index;
      At(i).Downto = S.Downto;
    }
    loops_.emplace_back();
    if (!Statement(S.Body.get())) return false;
    const int32_t next = Emit(bForNext, &S);
    At(next).Counter = counter;
    At(next).Slot = S.LoopVar.Index;
    At(next).Downto = S.Downto;
    At(next).Jump = test;
    At(init).Jump = Here();
    At(test).Jump = Here();
    CloseLoop(next, Here());
    return true;
  }

  TScriptFunc& f_;
  TScriptBodyCode& code_;
  int32_t count_;
  std::vector<TLoop> loops_;
};

// The most steps the run may have counted after a piece the short way: the
// step limit, and the end of the current 256 steps when a time limit is
// checked at their end; -1 when the short way may not run at all (a
// debugger, a breakpoint, an end request, evaluations nested to the limit).
inline int64_t ShortWayHorizon(const THtScriptParser& P) {
  if (!P.RunsPlainly() || ScriptEvalDepth() >= HtMaxScriptDepth) return -1;
  int64_t h = INT64_MAX;
  if (P.StepLimit > 0) h = P.StepLimit;
  if (P.TimeLimitMs > 0) h = std::min(h, P.Steps | 255);
  return h;
}

// The value of Op's expression the short way into R; false when the tree
// must work it out.
[[gnu::always_inline]] inline bool ShortValue(const TBodyOp& Op, TExVariable* Cells, TFastEntry* St, TFastEntry& R) {
  switch (Op.Shape) {
    case 1: {
      const TScriptValue& v = Cells[Op.A].Value;
      const TScriptValue& w = Cells[Op.B].Value;
      if (v.VarType() == varInteger && w.VarType() == varInteger)
        return IntBinary(Op.Sub, int32_t(v.IntValue()), int32_t(w.IntValue()), R.I, R.Tag);
      TFastEntry l, r;
      return FastLoad(v, l, nullptr) && FastLoad(w, r, nullptr) && FloatBinary(Op.Sub, l, r, R);
    }
    case 2: {
      const TScriptValue& v = Cells[Op.A].Value;
      if (v.VarType() == varInteger) return IntBinary(Op.Sub, int32_t(v.IntValue()), Op.B, R.I, R.Tag);
      TFastEntry l, r{{Op.B}, kFastInt, nullptr};
      return FastLoad(v, l, nullptr) && FloatBinary(Op.Sub, l, r, R);
    }
    case 3: return FastLoad(Cells[Op.A].Value, R, nullptr);
    case 4:
      R.I = Op.A;
      R.Tag = Op.Sub;
      return true;
    case 5:
    case 6: {
      const TScriptValue& av = Cells[Op.A].Value;
      const TScriptValue& x = Cells[Op.B].Value;
      const TScriptArray* a = av.IsArray() ? av.ArrayItemsOrNull() : nullptr;
      if (!a || x.VarType() != varInteger || x.IntValue() < 0 || size_t(x.IntValue()) >= a->size()) return false;
      const TScriptValue& el = (*a)[size_t(x.IntValue())];
      if (el.VarType() == varBoolean) {
        R.I = (el.IntValue() != 0) != (Op.Shape == 6) ? 1 : 0;
        R.Tag = kFastBool;
        return true;
      }
      if (Op.Shape == 6) return false;
      if (el.VarType() == varDouble) {
        R.D = el.DoubleValue();
        R.Tag = kFastDouble;
        return true;
      }
      if (el.VarType() != varInteger) return false;
      R.I = int32_t(el.IntValue());
      R.Tag = kFastInt;
      return true;
    }
    default: {
      int32_t top = 0;
      if (!RunPureFastOps(Op.Ops, Op.OpsEnd, Cells, St, top)) return false;
      // Field by field: a copy of the whole entry would wait for the
      // stores that made it. A character is a text: the tree's.
      R.Tag = St[0].Tag;
      if (R.Tag == kFastChar) return false;
      if (R.Tag == kFastDouble)
        R.D = St[0].D;
      else
        R.I = St[0].I;
      return true;
    }
  }
}

// The element a target of Op stands for the short way: the array's cell
// and the index; false when the tree must work it out.
[[gnu::always_inline]] inline bool ShortElement(const TBodyOp& Op, TExVariable* Cells, TFastEntry* St,
                                                TExVariable*& Array, int32_t& Index) {
  if (Op.IndexByLocal) {
    const TScriptValue& v = Cells[Op.TargetB].Value;
    if (v.VarType() != varInteger) return false;
    Array = &Cells[Op.TargetA];
    Index = int32_t(v.IntValue());
    return true;
  }
  int32_t top = 0;
  if (!RunPureFastOps(Op.TargetOps, Op.TargetOpsEnd, Cells, St, top) || top != 2 || St[0].Tag != kFastRef ||
      St[1].Tag != kFastInt)
    return false;
  Array = St[0].Cell;
  Index = St[1].I;
  return true;
}

// An operation whose values are mostly of other kinds stops trying.
inline bool WorthTrying(const TBodyOp& Op) { return Op.Misses <= 64 || Op.Misses <= Op.Runs / 4; }

// The type a local must have (or none) to take R as it is.
inline TVarType FastType(const TFastEntry& R) {
  return R.Tag == kFastInt ? varInteger : R.Tag == kFastBool ? varBoolean : varDouble;
}

// R into V in place (an integer, a boolean or a float).
inline void FastStore(TScriptValue& V, const TFastEntry& R) {
  if (R.Tag == kFastInt)
    V.SetInteger(R.I);
  else if (R.Tag == kFastBool)
    V.SetBoolean(R.I != 0);
  else
    V.SetDouble(R.D);
}

// A statement's step, as the statement tree counts it.
inline void StatementStep(THtScriptParser& P) {
  P.CountStep();
  P.StatementStarted = true;
}

}  // namespace

bool FastLength(TFastEntry& L) {
  if (L.Tag != kFastRef || tScriptCallDepth >= HtMaxScriptDepth || ScriptStackLeft() < HtScriptStackReserve) return false;
  const TScriptValue& v = L.Cell->Value;
  size_t n;
  if (v.VarType() == varString || v.VarType() == varByteArray)
    n = v.StringValue().size();
  else if (const TScriptArray* a = v.IsArray() ? v.ArrayItemsOrNull() : nullptr)
    n = a->size();
  else
    return false;
  L.I = int32_t(n);
  L.Tag = kFastInt;
  L.Cell = nullptr;
  return true;
}

std::unique_ptr<TScriptBodyCode> TScriptBodyCode::Compile(TScriptFunc& Func) {
  if (!Func.Body) return nullptr;
  auto code = std::make_unique<TScriptBodyCode>();
  TBodyCompiler c(Func, *code);
  if (!c.Statement(Func.Body.get())) return nullptr;
  TBodyOp end;
  end.Code = bEnd;
  code->Ops.push_back(end);
  // A jump to the end is the end.
  for (TBodyOp& op : code->Ops)
    if (op.Code == bJump && code->Ops[size_t(op.Jump)].Code == bEnd) op.Code = bEnd;
  code->Ops.shrink_to_fit();
  return code;
}

uint8_t TScriptBodyCode::Run(THtScriptParser& P, TExVariable* Cells, int32_t Count) {
  int64_t counters[2 * HtMaxBodyLoops];
  // Evaluations nest no deeper while the body's own pieces run.
  const bool depthOk = ScriptEvalDepth() < HtMaxScriptDepth;
  TBodyOp* ops = Ops.data();
  TFastEntry st[kFastMaxDepth + 2];
  int64_t horizon = -1;
  // Looked at again after every piece the tree ran and on every jump back:
  // the tree ends every statement, loop and sequence on an end request.
#define HT_BODY_REFRESH()                             \
  do {                                                \
    if (P.Terminated) return HtFlowNormal;            \
    horizon = depthOk ? ShortWayHorizon(P) : -1;      \
  } while (false)
  HT_BODY_REFRESH();
  int32_t pc = 0;
  // Each operation ends by going straight to the next one's code: one
  // indirect jump per operation, which the processor predicts per place
  // (a computed goto under GCC and Clang, a switch in a loop elsewhere).
#if defined(__GNUC__)
  static void* const kCode[] = {&&L_bJump,    &&L_bGeneral, &&L_bAssign,  &&L_bCond, &&L_bStep,
                                    &&L_bForInit, &&L_bForTest, &&L_bForNext, &&L_bEnd, &&L_bCallAssign,
                                    &&L_bCondCompare, &&L_bSetLocal, &&L_bSetAddSub};
#define HT_CASE(X) L_##X:
#define HT_NEXT() goto* kCode[ops[pc].Code]
  HT_NEXT();
  {
    {
#else
#define HT_CASE(X) case X:
#define HT_NEXT() continue
  for (;;) {
    switch (ops[pc].Code) {
#endif
      HT_CASE(bJump) {
        const TBodyOp& op = ops[pc];
        if (op.Jump <= pc) HT_BODY_REFRESH();
        pc = op.Jump;
        HT_NEXT();
      }
      HT_CASE(bSetLocal) {
        TBodyOp& op = ops[pc];
        if (P.Steps + op.Steps <= horizon && WorthTrying(op)) {
          const TScriptValue& v = Cells[op.A].Value;
          TExVariable& c = Cells[op.Slot];
          const TVarType t = v.VarType();
          if ((t == varInteger || t == varBoolean || t == varDouble) && (c.VarType == 0 || c.VarType == t)) {
            ++op.Runs;
            P.Steps += op.Steps;
            P.StatementStarted = true;
            P.StepPos = op.Pos;
            if (t == varInteger)
              c.Value.SetInteger(int32_t(v.IntValue()));
            else if (t == varBoolean)
              c.Value.SetBoolean(v.IntValue() != 0);
            else
              c.Value.SetDouble(v.DoubleValue());
            ++pc;
            HT_NEXT();
          }
          ++op.Misses;
        }
        goto general;
      }
      HT_CASE(bSetAddSub) {
        TBodyOp& op = ops[pc];
        if (P.Steps + op.Steps <= horizon && WorthTrying(op)) {
          const TScriptValue& v = Cells[op.A].Value;
          const TScriptValue* w = op.RightLocal ? &Cells[op.B].Value : nullptr;
          TExVariable& c = Cells[op.Slot];
          if (v.VarType() == varInteger && (!w || w->VarType() == varInteger) &&
              (c.VarType == 0 || c.VarType == varInteger)) {
            const uint32_t a = uint32_t(v.IntValue()), b = w ? uint32_t(w->IntValue()) : uint32_t(op.B);
            ++op.Runs;
            P.Steps += op.Steps;
            P.StatementStarted = true;
            P.StepPos = op.Pos;
            c.Value.SetInteger(int32_t(op.Sub == fAdd ? a + b : a - b));
            ++pc;
            HT_NEXT();
          }
          // A float on either side: a float into a local of that type.
          TFastEntry l, r, x;
          if (FastLoad(v, l, nullptr) && (w ? FastLoad(*w, r, nullptr) : (r = {{op.B}, kFastInt, nullptr}, true)) &&
              (c.VarType == 0 || c.VarType == varDouble) && FloatBinary(op.Sub, l, r, x)) {
            ++op.Runs;
            P.Steps += op.Steps;
            P.StatementStarted = true;
            P.StepPos = op.Pos;
            c.Value.SetDouble(x.D);
            ++pc;
            HT_NEXT();
          }
          ++op.Misses;
        }
        goto general;
      }
      HT_CASE(bAssign) {
        TBodyOp& op = ops[pc];
        if (op.Ops && P.Steps + op.Steps <= horizon && WorthTrying(op)) {
          TFastEntry r;
          if (ShortValue(op, Cells, st, r)) {
            TExVariable* array;
            int32_t at;
            if (op.Slot >= 0) {
              TExVariable& c = Cells[op.Slot];
              if (c.VarType == 0 || c.VarType == FastType(r)) {
                ++op.Runs;
                P.Steps += op.Steps;
                P.StatementStarted = true;
                P.StepPos = op.Pos;
                FastStore(c.Value, r);
                ++pc;
                HT_NEXT();
              }
            } else if (ShortElement(op, Cells, st, array, at)) {
              TScriptValue& av = array->Value;
              // A global whose changes a hook is told of takes the tree.
              TScriptArray* own = av.IsArray() && !(array->SetHook && *array->SetHook) ? av.OwnArrayItems() : nullptr;
              if (own && at >= 0 && size_t(at) < own->size()) {
                ++op.Runs;
                P.Steps += op.Steps;
                P.StatementStarted = true;
                P.StepPos = op.Pos;
                // In place: an old number holds no store to drop, so
                // nothing but its kind and number is written.
                FastStore((*own)[size_t(at)], r);
                ++pc;
                HT_NEXT();
              }
            }
          }
          ++op.Misses;
        }
        goto general;
      }
      HT_CASE(bCallAssign) {
        TBodyOp& op = ops[pc];
        if (P.Steps + op.Steps <= horizon && WorthTrying(op)) {
          // The statement's step, then the value, then the store, as the
          // statement does them.
          ++op.Runs;
          ++P.Steps;
          P.StatementStarted = true;
          int32_t n = 0;
          {
            // The value ends here: a computed jump may not leave its scope.
            TScriptTempScope temps(P);
            TScriptValue v;
            const int32_t kind = op.Expr->EvaluateInFrame(Cells, Count, n, v);
            TExVariable& c = Cells[op.Slot];
            if (kind != 0 && (c.VarType == 0 || c.VarType == (kind == 1 ? varInteger : varBoolean))) {
              // What the statement does with a number for a local of its
              // kind.
              if (P.Terminated) return HtFlowNormal;
              P.StepCheck();
              if (kind == 1)
                c.Value.SetInteger(n);
              else
                c.Value.SetBoolean(n != 0);
            } else {
              // A float is a value the short way made too.
              if (kind == 0 && v.VarType() != varDouble) ++op.Misses;
              static_cast<TAssignStatement*>(op.Stmt)->Store(kind, n, v);
            }
          }
          ++pc;
          HT_BODY_REFRESH();
          HT_NEXT();
        }
        goto general;
      }
      HT_CASE(bGeneral) {
      general:
        const TBodyOp& op = ops[pc];
        const uint8_t flow = op.Stmt->Execute();
        if (flow == HtFlowNormal)
          ++pc;
        else if (flow == HtFlowBreak && op.BreakTo >= 0)
          pc = op.BreakTo;
        else if (flow == HtFlowContinue && op.ContinueTo >= 0)
          pc = op.ContinueTo;
        else
          return flow;
        HT_BODY_REFRESH();
        HT_NEXT();
      }
      HT_CASE(bCondCompare) {
        TBodyOp& op = ops[pc];
        if (P.Steps + op.Steps <= horizon && WorthTrying(op)) {
          const TScriptValue& v = Cells[op.A].Value;
          const TScriptValue* w = op.RightLocal ? &Cells[op.B].Value : nullptr;
          if (v.VarType() == varInteger && (!w || w->VarType() == varInteger)) {
            const int32_t a = int32_t(v.IntValue()), b = w ? int32_t(w->IntValue()) : op.B;
            const bool truth = (op.Mask >> ((a > b) - (a < b) + 1)) & 1;
            ++op.Runs;
            P.Steps += op.Steps;
            if (op.WithStep) P.StatementStarted = true;
            P.StepPos = op.Pos;
            // Each way its own dispatch, so that each sees one target.
            if (truth == op.JumpWhen) {
              pc = op.Jump;
              HT_NEXT();
            }
            ++pc;
            HT_NEXT();
          }
          // A float on either side.
          TFastEntry l, r, x;
          if (FastLoad(v, l, nullptr) && (w ? FastLoad(*w, r, nullptr) : (r = {{op.B}, kFastInt, nullptr}, true)) &&
              FloatBinary(op.Sub, l, r, x)) {
            ++op.Runs;
            P.Steps += op.Steps;
            if (op.WithStep) P.StatementStarted = true;
            P.StepPos = op.Pos;
            pc = (x.I != 0) == op.JumpWhen ? op.Jump : pc + 1;
            HT_NEXT();
          }
          ++op.Misses;
        }
        goto cond_tree;
      }
      HT_CASE(bCond) {
        TBodyOp& op = ops[pc];
        if (op.Ops && P.Steps + op.Steps <= horizon && WorthTrying(op)) {
          TFastEntry r;
          // A float as a condition takes the tree.
          if (ShortValue(op, Cells, st, r) && r.Tag != kFastDouble) {
            ++op.Runs;
            P.Steps += op.Steps;
            if (op.WithStep) P.StatementStarted = true;
            P.StepPos = op.Pos;
            pc = (r.I != 0) == op.JumpWhen ? op.Jump : pc + 1;
            HT_NEXT();
          }
          ++op.Misses;
        }
        goto cond_tree;
      }
      {
      cond_tree:
        const TBodyOp& op = ops[pc];
        if (op.WithStep) StatementStep(P);
        const bool truth = op.Expr->IsTrue();
        pc = truth == op.JumpWhen ? op.Jump : pc + 1;
        HT_BODY_REFRESH();
        HT_NEXT();
      }
      HT_CASE(bStep) {
        StatementStep(P);
        ++pc;
        HT_BODY_REFRESH();
        HT_NEXT();
      }
      HT_CASE(bForInit) {
        const TBodyOp& op = ops[pc];
        auto& s = static_cast<TForStatement&>(*op.Stmt);
        const int32_t from = s.FromExpr ? s.FromExpr->Evaluate().ToInteger() : s.FromConst;
        const int32_t to = s.ToExpr->Evaluate().ToInteger();
        int64_t* c = &counters[2 * op.Counter];
        if (op.Downto ? to > from : to < from) {
          pc = op.Jump;
        } else {
          if (!op.Downto) {
            Cells[op.Slot].Value = TScriptValue::Integer(from);
            c[0] = int64_t(to) - from + 1;
          } else {
            c[0] = from;
            c[1] = to;
          }
          ++pc;
        }
        HT_BODY_REFRESH();
        HT_NEXT();
      }
      HT_CASE(bForTest) {
        const TBodyOp& op = ops[pc];
        const int64_t* c = &counters[2 * op.Counter];
        if (op.Downto ? c[0] < c[1] : c[0] <= 0) {
          pc = op.Jump;
          HT_NEXT();
        }
        if (op.Downto) Cells[op.Slot].Value = TScriptValue::Integer(int32_t(c[0]));
        // The pass's step: the short way when no limit is within reach.
        if (P.Steps + 1 <= horizon) {
          ++P.Steps;
          P.StatementStarted = true;
        } else {
          StatementStep(P);
          HT_BODY_REFRESH();
        }
        ++pc;
        HT_NEXT();
      }
      HT_CASE(bForNext) {
        const TBodyOp& op = ops[pc];
        HT_BODY_REFRESH();
        if (!op.Downto) {
          // The loop variable counts on from whatever the body left in it.
          TScriptValue& x = Cells[op.Slot].Value;
          if (x.VarType() == varInteger)
            x.SetInteger(int32_t(uint32_t(x.IntValue()) + 1u));
          else
            x = TScriptValue::Integer(int32_t(uint32_t(x.ToInteger()) + 1u));
        }
        --counters[2 * op.Counter];
        pc = op.Jump;
        HT_NEXT();
      }
      HT_CASE(bEnd) { return HtFlowNormal; }
#if !defined(__GNUC__)
      default: return HtFlowNormal;
#endif
    }
  }
#undef HT_CASE
#undef HT_NEXT
#undef HT_BODY_REFRESH
  return HtFlowNormal;
}

}  // namespace ht
