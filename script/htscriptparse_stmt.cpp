// Statements: the statement dispatcher, sequences, assignments, "if",
// "while", "repeat", flow control, "raise" and the inline "if" and "case".
#include "script/htscriptparse_stmt.h"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace ht {

// ---------------------------------------------------------------------------
// Nesting limit
// ---------------------------------------------------------------------------

namespace {

// Levels open on this thread. The count is per thread because the stack it protects is too, and a
// parse started inside another one on the same thread goes on from the outer one's count.
thread_local int32_t tNesting = 0;

}  // namespace

// The known flag is set even when the platform query fails, so ScriptStackLeft asks once per
// thread. After a failure the low address stays null and SIZE_MAX is reported, which leaves the
// level count as the working limit.
void LearnScriptStack() {
#if defined(__linux__)
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) tScriptStackLow = static_cast<const char*>(addr);
    pthread_attr_destroy(&attr);
  }
#endif
  tScriptStackKnown = true;
}

namespace {

// Raises Raise's syntax error past the tokenizer's error handler (a handler
// that lets parsing go on would only let it take more), which is put back
// afterwards.
template <class F>
void RaiseAlways(TScriptTokenizer& T, F&& Raise) {
  // The handler is moved out and then cleared explicitly, since a moved-from object need not be
  // empty.
  TScriptTokenizerError absorb = std::move(T.OnError);
  T.OnError = nullptr;
  // Restoring in a destructor matters because Raise is expected to leave by an exception, which
  // skips any statement placed after the call.
  struct TRestore {
    TScriptTokenizer& T;
    TScriptTokenizerError& Saved;
    ~TRestore() { T.OnError = std::move(Saved); }
  } restore{T, absorb};
  Raise();
}

}  // namespace

// The check comes before the increment, so a refused level is not counted. That fits
// TScriptNestingGuard, whose destructor does not run when its constructor throws. With the count
// at 255 the call succeeds and makes it 256; the next call raises.
void EnterScriptNesting(TScriptTokenizer& T) {
  if (tNesting >= HtMaxScriptNesting || ScriptStackLeft() < HtScriptStackReserve) {
    RaiseAlways(T, [&] {
      T.SyntaxErrorFmt(-1, "Nesting too deep: more than {} levels of statements and brackets", HtMaxScriptNesting);
    });
  }
  ++tNesting;
}

void LeaveScriptNesting() { --tNesting; }

// Turns the account's limit error into a syntax error, which carries the position in the text.
// Without a tokenizer there is no position to report, so the original exception goes on unchanged.
void ChargeScriptCode(THtScriptParser& P, TScriptCodeCharge& Charge, int64_t N) {
  try {
    Charge.Add(P.Memory.Get(), N);
  } catch (const EScriptMemoryLimit& e) {
    if (!P.Tokenizer) throw;
    TScriptTokenizer& T = *P.Tokenizer;
    RaiseAlways(T, [&] { T.SyntaxError(e.what()); });
  }
}

// Saving the level and writing it back, instead of counting brackets down, also drops the levels
// of brackets that an error left open.
TScriptNestingMark::TScriptNestingMark() : level_(tNesting) {}
TScriptNestingMark::~TScriptNestingMark() { tNesting = level_; }

using enum TScriptTokenType;
using enum TReservedType;

namespace {

// Tells where a sequence stops without taking the word. Whoever opened the block checks that it is
// the right one: in "repeat x; end" the sequence stops at "end", and TRepeatStatement::Parse then
// reports the missing "until".
bool IsBlockEnd(const TScriptTokenizer& T) {
  return IsKeyword(T, rtEnd) || IsKeyword(T, rtExcept) || IsKeyword(T, rtFinally) || IsKeyword(T, rtUntil);
}

}  // namespace

// The text of a token for messages: words as written, marks as typed.
std::string ScriptTokenText(const TScriptToken& T) {
  switch (T.Kind) {
    case ttMethod: return ".";
    case ttDelimiter: return ";";
    case ttParamdiv: return ",";
    case ttTypePref: return ":";
    case ttRange: return "..";
    case ttAddress: return "@";
    case ttAssign: return WideToUtf8(T.Text) + ":=";
    case ttStr: return "'" + WideToUtf8(T.Text) + "'";
    case ttInt: return std::to_string(T.IntValue);
    case ttNum: return FloatToScriptString(double(T.FloatValue));
    case ttVar:
    case ttFunc:
    case ttReserved:
    case ttVarType: return WideToUtf8(T.RawText.empty() ? T.Text : T.RawText);
    default: return WideToUtf8(T.Text);
  }
}

TScriptStatement::~TScriptStatement() = default;

// Has to run before Parse takes a token, because it records the token the tokenizer stands on now.
// TAssignStatement::Parse later compares these values with the target expression's own position.
void TScriptStatement::MarkStart() {
  StartPos = Tok().Token.Pos;
  Line = Tok().Token.Line;
}

// The result is not null even when no expression stands here; callers test IsEmpty for that. The
// expression's bytes are charged to this statement's Code.
std::unique_ptr<TScriptExpression> TScriptStatement::ParseExpr() {
  auto e = std::make_unique<TScriptExpression>();
  e->CompileFrom(*Parser, &Code);
  return e;
}

void TScriptStatement::Step() const {
  Parser->CountStep();
  Parser->StatementStarted = true;
}

// ---------------------------------------------------------------------------
// Dispatcher
// ---------------------------------------------------------------------------

namespace {

template <class T>
std::unique_ptr<TScriptStatement> Make(uint8_t Kind, THtScriptParser& P, TScriptStatement* Parent) {
  auto s = std::make_unique<T>(Kind, Parent, P);
  // The base constructor has already charged HtScriptStatementBytes, so just the excess is added,
  // and before the children are read. A type of 120 bytes counts 120 + 32 - 112 = 40 more; one of
  // 80 bytes or less adds nothing.
  if constexpr (sizeof(T) + 32 > HtScriptStatementBytes)
    ChargeScriptCode(P, s->Code, int64_t(sizeof(T) + 32 - HtScriptStatementBytes));
  s->Parse();
  return s;
}

// While errors are collected the report returns, so the token is stepped over here to keep the
// parse moving. The null result lets the dispatcher return it as "no statement".
std::unique_ptr<TScriptStatement> Unexpected(TScriptTokenizer& T) {
  T.SyntaxErrorFmt(-1, "Unexpected token {}", ScriptTokenText(T.Token));
  T.NextSignificant();
  return nullptr;
}

}  // namespace

// Null does not mean failure: an empty statement, a const section and a token reported by
// Unexpected give it too. A ";" is left for the caller. The guard holds one nesting level until
// the statement and its children are read.
std::unique_ptr<TScriptStatement> ParseScriptStatement(THtScriptParser& P, TScriptStatement* Parent) {
  TScriptTokenizer& T = *P.Tokenizer;
  if (T.Eof) return nullptr;
  TScriptNestingGuard nesting(T);
  // This refers to the tokenizer's current token, not to a copy, so its contents change as soon as
  // a branch calls NextSignificant.
  const TScriptToken& tok = T.Token;
  switch (tok.Kind) {
    case ttReserved:
      switch (tok.Reserved) {
        case rtBegin: {
          T.NextSignificant();
          auto s = std::make_unique<TScriptStatementSequence>(0, Parent, P);
          s->Parse();
          // A block may also have stopped at "until", "except", "finally" or the end of the text.
          // When errors are collected, parsing goes on past that token as if it had been "end".
          if (!IsKeyword(T, rtEnd)) T.SyntaxErrorFmt(-1, "end expected but '{}' found", T.Eof ? "" : ScriptTokenText(T.Token));
          T.NextSignificant();
          return s;
        }
        case rtCase: return Make<TCaseStatement>(6, P, Parent);
        case rtConst: P.ParseConstSection(); return nullptr;
        case rtBreak:
        case rtContinue:
        case rtExit: return Make<TFlowControlStatement>(0, P, Parent);
        // The word stays unread, so in "begin if c then end" the "if" gets no then part and the
        // enclosing block still finds its "end".
        case rtEnd: return nullptr;
        case rtFor:
        case rtParallel: return Make<TForStatement>(3, P, Parent);
        case rtIf: return Make<TIfStatement>(2, P, Parent);
        case rtTry: return Make<TTryExceptStatement>(7, P, Parent);
        case rtRaise: return Make<TRaiseStatement>(8, P, Parent);
        case rtFunc:
        case rtProc: return Make<TAssignStatement>(1, P, Parent);
        case rtWhile: return Make<TWhileStatement>(4, P, Parent);
        case rtRepeat: return Make<TRepeatStatement>(5, P, Parent);
        default: return Unexpected(T);
      }
    case ttDelimiter: return nullptr;
    case ttVar:
    case ttFunc: return Make<TAssignStatement>(1, P, Parent);
    default: return Unexpected(T);
  }
}

// ---------------------------------------------------------------------------
// Sequence
// ---------------------------------------------------------------------------

void TScriptStatementSequence::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  while (!T.Eof) {
    // An empty sequence ("begin end", "repeat until", "try except").
    if (IsBlockEnd(T)) break;
    // The position before the statement shows afterwards whether anything was read; without that
    // test a token nobody takes would keep this loop running forever.
    const int32_t before = T.Token.Pos;
    const bool wasEof = T.Eof;
    if (auto s = ParseScriptStatement(*Parser, this)) Statements.push_back(std::move(s));
    if (T.Eof) break;
    bool moved = T.Token.Pos != before || T.Eof != wasEof;
    // A missing delimiter is no error here, since an "if" takes its own ";" and a block may be
    // followed directly by another statement. An assignment checks for its delimiter itself.
    if (T.Token.Kind == ttDelimiter || T.Token.Kind == ttComment || T.Token.Kind == ttSpace) {
      T.NextSignificant();
      moved = true;
    }
    if (IsBlockEnd(T)) break;
    // A token no statement takes (possible only while errors are collected)
    // is stepped over so that parsing always ends.
    if (!moved) Unexpected(T);
  }
  EndPos = T.Token.Pos - 1;
}

// Any code other than normal ends the sequence and goes up unchanged, until a loop absorbs break
// and continue. A terminated run returns the normal code, so callers that would go on have to test
// Terminated themselves.
uint8_t TScriptStatementSequence::Execute() {
  for (const auto& s : Statements) {
    const uint8_t flow = s->Execute();
    if (flow != HtFlowNormal) return flow;
    if (Parser->Terminated) return HtFlowNormal;
  }
  return HtFlowNormal;
}

void TScriptStatementSequence::Prepare() {
  for (const auto& s : Statements) s->Prepare();
}

// ---------------------------------------------------------------------------
// Assignment
// ---------------------------------------------------------------------------

void TAssignStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  // The target's share of the charge must be measured before the value is parsed, as both go into
  // the same Code. If the total goes from 112 to 200, 88 bytes are credited back once the target
  // is kept as an item.
  const int64_t before = Code.Bytes();
  target_ = ParseExpr();
  const int64_t targetBytes = Code.Bytes() - before;
  // Without an assignment operator the statement is a bare expression, such as a call. Value stays
  // null, and Execute evaluates the target for its effect.
  if (T.Eof || T.Token.Kind != ttAssign) return;
  // This refers to the current token's text, so the operator has to be decoded before
  // NextSignificant replaces it. An empty text gives 0, plain ":=", and a leading '*' gives 3.
  const WString& op = T.Token.Text;
  Operation = op.empty() ? 0 : op[0] == u'+' ? 1 : op[0] == u'-' ? 2 : op[0] == u'*' ? 3 : op[0] == u'/' ? 4 : 0;
  T.NextSignificant();
  Value = ParseExpr();
  if (Value->IsEmpty()) T.SyntaxError("Expression expected");
  // Any reserved word may follow the value, because "else", "end" or "until" can close the
  // surrounding statement without a ";".
  if (!T.Eof && T.Token.Kind != ttReserved && T.Token.Kind != ttDelimiter && T.Token.Kind != ttComment &&
      T.Token.Kind != ttSpace)
    T.SyntaxErrorFmt(-1, "; expected but {} found", ScriptTokenText(T.Token));
  target_->IsTarget = true;
  // A target that is one variable is kept as its item: the expression
  // would be made again from it, at the statement's start.
  if (Operation == 0 && target_->IsVariableTarget() && !Value->IsEmpty() && target_->Line == Line &&
      target_->Pos == StartPos && target_->Unit() == Value->Unit()) {
    // The item is copied out before the reset destroys the expression that owns it.
    targetItem_ = target_->OutItems[0];
    target_.reset();
    Code.Credit(targetBytes);
  }
}

TScriptExpression& TAssignStatement::TargetExpr() const {
  if (!target_) {
    auto e = std::make_unique<TScriptExpression>();
    // Its bytes count with the statement's, as they did when it was parsed
    // (the statement is not changed otherwise).
    e->SetVariableTarget(*Parser, targetItem_, Line, StartPos, Value ? Value->Unit() : nullptr,
                         const_cast<TScriptCodeCharge&>(Code));
    // The expression is kept only after it has been built, so a memory limit raised while charging
    // leaves target_ null and a later call starts again. targetItem_ stays set, so the direct
    // store paths still apply afterwards.
    target_ = std::move(e);
  }
  return *target_;
}

namespace {

// The variable item of a target the statement stores into itself: one kept
// as its item, or a prepared expression of one variable.
const TExItem* StoredVariable(const TExItem* Kept, const TScriptExpression* Target) {
  if (Kept) return Kept;
  return Target && Target->IsVariableTarget() && Target->Prepared ? &Target->OutItems[0] : nullptr;
}

}  // namespace

uint8_t TAssignStatement::Execute() {
  // Declared before the value, so it is destroyed after it: temporaries are freed when the store
  // is over and v is gone.
  TScriptTempScope temps(*Parser);
  Step();
  TScriptValue v;
  if (!Value) {
    TargetExpr().Evaluate(v);
    return HtFlowNormal;
  }
  int32_t n = 0;
  if (TExVariable* cell = SelfAppendCell()) {
    // "v := v + ...": the evaluation may take v's text and append to it in
    // place; it goes back to v on an error or when the store does not
    // happen here.
    TScriptSelfAppend append;
    append.Expr = Value.get();
    append.Cell = cell;
    // Evaluating the value may call a script function whose own assignment sets this pointer. Each
    // level therefore saves the outer one and puts it back on both the normal and the error path.
    TScriptSelfAppend* const outer = tScriptSelfAppend;
    tScriptSelfAppend = &append;
    int32_t kind;
    try {
      kind = Value->EvaluateQuick(n, v);
    } catch (...) {
      tScriptSelfAppend = outer;
      if (append.Temp) append.GiveBack(append.Temp->Value);
      throw;
    }
    tScriptSelfAppend = outer;
    // A set Temp means the evaluation took the text out of the cell, so from here on each path
    // must either store the result or put the old text back.
    if (append.Temp) {
      append.Temp = nullptr;
      if (kind != 0 || v.VarType() != varString || !Parser->RunsPlainly()) {
        // The old text is the first Length characters of the result: "abc" extended by "de" gives
        // "abcde", and a length of 3 restores "abc". The cell is made whole before Store, which
        // may end without storing.
        cell->Value = v.TextPrefix(append.Length);
        return Store(kind, n, v);
      }
      // What Store does for a plain variable of the value's kind.
      try {
        Parser->StepCheck();
      } catch (...) {
        cell->Value = v.TextPrefix(append.Length);
        throw;
      }
      cell->Value = std::move(v);
      return HtFlowNormal;
    }
    return Store(kind, n, v);
  }
  const int32_t kind = Value->EvaluateQuick(n, v);
  return Store(kind, n, v);
}

TExVariable* TAssignStatement::SelfAppendCell() const {
  const TExItem* const target = StoredVariable(TargetVariable(), target_.get());
  // "v := v + x" needs at least three items: two operands and the operator. Since the first item
  // must be the target, "v := x + v" takes the ordinary path.
  if (Operation != 0 || !target || Value->OutItems.size() < 3) return nullptr;
  const TExItem& t = *target;
  const TExItem& first = Value->OutItems[0];
  if (first.Kind != 7 || t.Kind != 7 || !t.Variable() || first.Variable() != t.Variable() ||
      first.LocalFunc() != t.LocalFunc() || first.LocalIndex != t.LocalIndex || !Parser->RunsPlainly())
    return nullptr;
  // The cell must already hold a string and be declared as string or without a type. Hooks rule it
  // out because they could see the variable while its text is taken away.
  TExVariable* cell = t.Cell();
  if (!cell || cell->IsTemp || (cell->SetHook && *cell->SetHook) || (cell->GetHook && *cell->GetHook) ||
      (cell->VarType != 0 && cell->VarType != varString) || cell->Value.VarType() != varString)
    return nullptr;
  return cell;
}

uint8_t TAssignStatement::Store(int32_t kind, int32_t n, TScriptValue& v) {
  Parser->KeepStoredObject(v);
  // A kind other than 0 means the result is in n and v has not been filled: 1 is an integer,
  // anything else a boolean.
  if (kind != 0) {
    // An integer or boolean into a local or variable of its type (or of
    // none) is stored here.
    const TVarType type = kind == 1 ? varInteger : varBoolean;
    if (const TExItem* target = StoredVariable(TargetVariable(), target_.get()); Operation == 0 && target) {
      TExVariable* cell = target->Cell();
      if (cell && !cell->IsTemp && !(cell->SetHook && *cell->SetHook) &&
          (cell->VarType == 0 || cell->VarType == type)) {
        // Both checks come before the write, so a run that is ended here leaves the variable with
        // its old value.
        if (Parser->Terminated) return HtFlowNormal;
        Parser->StepCheck();
        if (kind == 1)
          cell->Value.SetInteger(n);
        else
          cell->Value.SetBoolean(n != 0);
        return HtFlowNormal;
      }
    }
    // The direct store did not apply, for example for a compound operator or a hooked variable, so
    // the number is put into v for the general paths below.
    if (kind == 1)
      v.SetInteger(n);
    else
      v.SetBoolean(n != 0);
  }
  // An inline case without a matching label leaves the target unchanged.
  if (v.IsEmpty() && Value->OutItems.size() == 1 && Value->OutItems[0].Kind == 12) return HtFlowNormal;
  // A plain variable that keeps the value as it is: stored here, without
  // evaluating the target.
  if (const TExItem* target = StoredVariable(TargetVariable(), target_.get()); Operation == 0 && target) {
    // The declared type must equal the value's type, since this path moves the value without
    // converting it. Other cases go through the target expression.
    TExVariable* cell = target->Cell();
    if (cell && !cell->IsTemp && !(cell->SetHook && *cell->SetHook) &&
        (cell->VarType == 0 || cell->VarType == v.VarType())) {
      if (Parser->Terminated) return HtFlowNormal;
      Parser->StepCheck();
      cell->Value = std::move(v);
      return HtFlowNormal;
    }
  }
  const int32_t stepPos = Parser->StepPos;
  TScriptExpression& target = TargetExpr();
  // Hands v to the target for the length of this scope, so evaluating the target performs the
  // assignment; the value that evaluation yields is dropped.
  const TScriptExpression::TAssigning assigning(target, v);
  target.AssignOp = Operation;
  TScriptValue dummy;
  target.Evaluate(dummy);
  Parser->StepPos = stepPos;
  return HtFlowNormal;
}

// ---------------------------------------------------------------------------
// If and inline if
// ---------------------------------------------------------------------------

void TIfStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  Condition = ParseExpr();
  if (!IsKeyword(T, rtThen)) T.SyntaxError("then expected");
  T.NextSignificant();
  // An empty then part: "if c then else ...".
  if (!IsKeyword(T, rtElse)) ThenStatement = ParseScriptStatement(*Parser, this);
  if (T.Eof) return;
  // A ";" after the then part ends the whole statement, so an "else" following it does not belong
  // to this "if".
  if (T.Token.Kind == ttDelimiter) {
    T.NextSignificant();
    return;
  }
  // In "if a then if b then x else y" the inner "if" is parsed first and takes the "else", so it
  // binds to the nearest "if".
  if (IsKeyword(T, rtElse)) {
    T.NextSignificant();
    ElseStatement = ParseScriptStatement(*Parser, this);
    if (!T.Eof && T.Token.Kind == ttDelimiter) T.NextSignificant();
  }
}

uint8_t TIfStatement::Execute() {
  if (Parser->Terminated) return HtFlowNormal;
  Step();
  TScriptStatement* branch = Condition->IsTrue() ? ThenStatement.get() : ElseStatement.get();
  return branch ? branch->Execute() : HtFlowNormal;
}

void TIfStatement::Prepare() {
  if (ThenStatement) ThenStatement->Prepare();
  if (ElseStatement) ElseStatement->Prepare();
}

void TTernaryStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  Condition = ParseExpr();
  if (!IsKeyword(T, rtThen)) T.SyntaxError("then expected");
  T.NextSignificant();
  ThenValue = ParseExpr();
  if (!IsKeyword(T, rtElse)) T.SyntaxError("else expected");
  T.NextSignificant();
  ElseValue = ParseExpr();
}

// Just the chosen branch is evaluated, so the other one's calls and errors do not occur.
void TTernaryStatement::Evaluate(TExVariable& Dest) {
  TScriptValue c;
  Condition->Evaluate(c);
  TScriptValue v;
  (c.ToBoolean() ? ThenValue : ElseValue)->Evaluate(v);
  Dest.SetValue(v);
}

// ---------------------------------------------------------------------------
// While and repeat
// ---------------------------------------------------------------------------

void TWhileStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  Condition = ParseExpr();
  if (!IsKeyword(T, rtDo)) T.SyntaxError("do expected");
  T.NextSignificant();
  Body = ParseScriptStatement(*Parser, this);
}

uint8_t TWhileStatement::Execute() {
  uint8_t flow = HtFlowNormal;
  for (;;) {
    // Counted on each pass, before the condition, so that even a loop with an empty body uses up
    // the run budget.
    Step();
    if (!Condition->IsTrue()) break;
    flow = Body ? Body->Execute() : HtFlowNormal;
    if ((flow != HtFlowNormal && flow != HtFlowContinue) || Parser->Terminated) break;
  }
  // The code of the last pass survives a false condition: if that pass ended with "continue", flow
  // still holds it here. Break and continue end at this loop, while exit and reraise go on to the
  // caller.
  return flow == HtFlowBreak || flow == HtFlowContinue ? HtFlowNormal : flow;
}

void TWhileStatement::Prepare() {
  if (Body) Body->Prepare();
}

void TRepeatStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  // A sequence, so several statements need no "begin". It is created here whatever follows, which
  // is why Execute and Prepare use Body without a null test.
  Body = std::make_unique<TScriptStatementSequence>(0, this, *Parser);
  Body->Parse();
  if (!IsKeyword(T, rtUntil)) T.SyntaxError("until expected");
  T.NextSignificant();
  Condition = ParseExpr();
}

uint8_t TRepeatStatement::Execute() {
  uint8_t flow = HtFlowNormal;
  for (;;) {
    Step();
    flow = Body->Execute();
    // "continue" does not leave the loop but goes on to the "until" condition, so a true condition
    // still ends it after such a pass.
    if ((flow != HtFlowNormal && flow != HtFlowContinue) || Parser->Terminated) break;
    if (Condition->IsTrue()) break;
  }
  return flow == HtFlowBreak || flow == HtFlowContinue ? HtFlowNormal : flow;
}

void TRepeatStatement::Prepare() { Body->Prepare(); }

// ---------------------------------------------------------------------------
// Flow control and raise
// ---------------------------------------------------------------------------

void TFlowControlStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  switch (T.Token.Reserved) {
    case rtBreak: Flow = HtFlowBreak; break;
    case rtContinue: Flow = HtFlowContinue; break;
    case rtExit: Flow = HtFlowExit; break;
    default: T.SyntaxError("break/continue/exit expected");
  }
  const bool isExit = Flow == HtFlowExit;
  T.NextSignificant();
  if (isExit && !T.Eof && T.Token.Kind == ttBracket) {
    Value = ParseExpr();
    // The variable is looked up while parsing, but a missing one is not reported until the exit
    // runs.
    ResultVar = Parser->FindVariableRef(u"result", false, false);
  }
  EndPos = T.Token.Pos - 1;
}

uint8_t TFlowControlStatement::Execute() {
  if (Value) {
    // Resolved on each run, because a local's cell belongs to the current activation. "exit(5)"
    // stores 5 there first and then returns the exit code.
    TExVariable* r = ResultVar.Resolve();
    if (!r) Parser->RuntimeError("No Result variable found for exit()");
    TScriptValue v;
    Value->Evaluate(v);
    r->SetValue(v);
  }
  return Flow;
}

// Looks for a loop among the ancestors by their Kind: 3, 4 and 5 are the loops. For a "break" in
// an "if" inside a "while", the walk passes kind 2 and stops at 4. This relies on each statement
// being given its true parent.
void TFlowControlStatement::Prepare() {
  if (Flow == HtFlowExit) return;
  for (TScriptStatement* p = Parent; p; p = p->Parent)
    if (p->Kind == 3 || p->Kind == 4 || p->Kind == 5) return;
  const std::string msg = "BREAK/CONTINUE should be used inside loop only";
  if (Parser->CollectErrors) {
    Parser->CurrentUnit()->AddWarning(msg, Line, 0, EndPos, StartPos);
    return;
  }
  HtRaise<EHtScriptException>("{}", msg);
}

void TRaiseStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  Expression = ParseExpr();
}

uint8_t TRaiseStatement::Execute() {
  // A bare "raise" has no object of its own; its code passes up through sequences and loops, which
  // stop for it without absorbing it.
  if (Expression->IsEmpty()) return HtFlowReraise;
  TScriptValue v;
  Expression->Evaluate(v);
  RaiseScriptObject(*Parser, VariantToObject(v));
}

// ---------------------------------------------------------------------------
// Inline case
// ---------------------------------------------------------------------------

void TExCaseStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  Selector = ParseExpr();
  if (!IsKeyword(T, rtOf)) T.SyntaxError("of expected");
  T.NextSignificant();
  // Reads one branch value and the optional ";" after it. EndsAtOperand has to be set before
  // CompileFrom, which does the reading.
  const auto value = [this, &T]() {
    auto e = std::make_unique<TScriptExpression>();
    e->EndsAtOperand = true;
    e->CompileFrom(*Parser, &Code);
    if (e->IsEmpty()) T.SyntaxError("Expression expected");
    if (!T.Eof && T.Token.Kind == ttDelimiter) T.NextSignificant();
    return e;
  };
  while (!T.Eof && !IsKeyword(T, rtEnd)) {
    // The loop goes on after "else", so further labels are still accepted, and a second "else"
    // replaces the first one's value.
    if (IsKeyword(T, rtElse)) {
      T.NextSignificant();
      ElseValue = value();
      continue;
    }
    TBranch b;
    b.Label = ParseExpr();
    if (b.Label->IsEmpty()) T.SyntaxError("Expression expected");
    if (T.Eof || T.Token.Kind != ttTypePref) T.SyntaxError(": expected");
    T.NextSignificant();
    b.Value = value();
    Branches.push_back(std::move(b));
  }
  if (T.Eof) T.SyntaxError("end expected but '' found");
  // "end" is taken by the expression compiler, which reads on after it.
}

// The selector is evaluated once, and labels in order up to the first match, so of two equal
// labels the earlier wins. With no match and no else value Dest is left untouched, the case
// TAssignStatement::Store checks for to keep the target unchanged.
void TExCaseStatement::Evaluate(TExVariable& Dest) {
  TScriptValue sel;
  Selector->Evaluate(sel);
  for (const TBranch& b : Branches) {
    TScriptValue l;
    b.Label->Evaluate(l);
    if (VarEquals(sel, l)) {
      TScriptValue v;
      b.Value->Evaluate(v);
      Dest.SetValue(v);
      return;
    }
  }
  if (ElseValue) {
    TScriptValue v;
    ElseValue->Evaluate(v);
    Dest.SetValue(v);
  }
}

}  // namespace ht
