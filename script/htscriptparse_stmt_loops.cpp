// Statements: counting and for-in loops, "case" and "try".
#include <vector>

#include "script/htscriptparse_enum.h"
#include "script/htscriptparse_stmt.h"

namespace ht {

using enum TScriptTokenType;
using enum TReservedType;

namespace {

// A loop absorbs break and continue. Other flows, such as HtFlowExit or HtFlowReraise, go on to
// the enclosing statement.
uint8_t LoopResult(uint8_t Flow) { return Flow == HtFlowBreak || Flow == HtFlowContinue ? HtFlowNormal : Flow; }

// The messages of the exceptions being handled on this thread, innermost last.
std::vector<std::string>& HandledMessages() {
  // Handlers can nest, so this is a stack, and each thread has its own.
  thread_local std::vector<std::string> messages;
  return messages;
}

// Ties one stack entry to the lifetime of a handler run, so the entry is popped even when the
// handler throws. A copy would pop twice, hence the deleted copy operations.
class THandledScope {
 public:
  explicit THandledScope(std::string Msg) { HandledMessages().push_back(std::move(Msg)); }
  ~THandledScope() { HandledMessages().pop_back(); }
  THandledScope(const THandledScope&) = delete;
  THandledScope& operator=(const THandledScope&) = delete;
};

}  // namespace

// Returns a copy of the innermost message, or an empty string when no except handler is running on
// this thread.
std::string CurrentExceptionMessage() {
  const auto& m = HandledMessages();
  return m.empty() ? std::string() : m.back();
}

// ---------------------------------------------------------------------------
// For
// ---------------------------------------------------------------------------

void TForStatement::Parse() {
  // SyntaxError returns instead of throwing when the tokenizer's OnError takes the error. Parsing
  // then goes on with whatever was found, which is why LoopVar is tested again below.
  MarkStart();
  TScriptTokenizer& T = Tok();
  if (IsKeyword(T, rtParallel)) {
    IsParallel = true;
    T.NextSignificant();
  }
  T.NextSignificant();  // "for"
  bool declare = false;
  if (IsKeyword(T, rtVar)) {
    declare = true;
    T.NextSignificant();
  }
  if (T.Eof || T.Token.Kind != ttVar) T.SyntaxError("Variable expected");
  // RawText has the name as it was written, while Text is in lower case.
  const WString name = T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText;
  const int32_t namePos = T.Token.Pos;
  const bool required = (Parser->Options & HtScriptDeclarationsRequired) != 0;
  LoopVar = Parser->FindLoopVariable(name, declare || !required);
  if (!LoopVar) T.SyntaxErrorFmt(namePos, "Variable '{}' not declared", WideToUtf8(name));
  T.NextSignificant();
  if (declare && !T.Eof && T.Token.Kind == ttTypePref) {
    T.NextSignificant();
    TScriptClass* cls = nullptr;
    if (LoopVar) LoopVar.Var->VarType = Parser->ReadTypeName(cls);
    T.NextSignificant();
  }
  if (!T.Eof && T.Token.Kind == ttAssign) {
    // A variable declared in a counting loop becomes an integer here, whatever type was read
    // above.
    if (declare && LoopVar) LoopVar.Var->VarType = varInteger;
    T.NextSignificant();
    FromExpr = ParseExpr();
    if (FromExpr->IsEmpty()) T.SyntaxError("Expression expected");
    // A simple start value is computed once, at parse time. A null FromExpr then tells Execute to
    // use FromConst: "for i := 1 to n" keeps 1 and no expression. The end value stays an
    // expression.
    if (FromExpr->IsSimple()) {
      FromConst = FromExpr->Evaluate().ToInteger();
      FromExpr.reset();
    }
    if (!IsKeyword(T, rtTo) && !IsKeyword(T, rtDownto)) T.SyntaxError("to expected");
    Downto = IsKeyword(T, rtDownto);
    T.NextSignificant();
    ToExpr = ParseExpr();
    if (ToExpr->IsEmpty()) T.SyntaxError("Expression expected");
  } else if (!T.Eof && T.Token.Kind == ttOperation && T.Token.Text == u"in") {
    IsIn = true;
    T.NextSignificant();
    FromExpr = ParseExpr();
    if (FromExpr->IsEmpty()) T.SyntaxError("Expression expected");
    // "index" is not in the keyword table, so it arrives as a plain identifier and has a meaning
    // only at this place.
    if (!T.Eof && T.Token.Kind == ttVar && T.Token.Text == u"index") {
      if (!T.NextSignificant() || T.Token.Kind != ttVar) T.SyntaxError("Variable expected");
      IndexVar = Parser->FindLoopVariable(T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText, true);
      if (IndexVar) IndexVar.Var->VarType = varInteger;
      T.NextSignificant();
    }
  } else {
    T.SyntaxError(":= expected.");
  }
  if (!IsKeyword(T, rtDo)) T.SyntaxError("do expected");
  T.NextSignificant();
  Body = ParseScriptStatement(*Parser, this);
}

// Runs the body once and tells whether the loop may go on. Flow keeps the body's result for
// LoopResult. A terminated parser stops the loop even when the flow is normal.
bool TForStatement::Pass(uint8_t& Flow) {
  Step();
  Flow = Body ? Body->Execute() : HtFlowNormal;
  return (Flow == HtFlowNormal || Flow == HtFlowContinue) && !Parser->Terminated;
}

uint8_t TForStatement::Execute() {
  // A loop whose parse failed with errors collected as warnings does nothing.
  if (!LoopVar || (IsIn ? !FromExpr : !ToExpr)) return HtFlowNormal;
  if (IsIn) return ExecuteIn();
  // Both bounds are evaluated once, start before end, so a body that changes what they depend on
  // does not move them.
  const int32_t from = FromExpr ? FromExpr->Evaluate().ToInteger() : FromConst;
  const int32_t to = ToExpr->Evaluate().ToInteger();
  TExVariable* v = LoopVar.Resolve();
  uint8_t flow = HtFlowNormal;
  if (!v) return flow;
  if (!Downto) {
    // An empty range such as 5 to 3 returns before the loop variable is written.
    if (to < from) return flow;
    v->Value = TScriptValue::Integer(from);
    // The number of passes is fixed here: 1 to 3 gives n = 3, whatever the body does to the
    // variable. The count is 64-bit because the full int32 range has 2^32 values. When all passes
    // are done the variable is one past the last value, here 4; after a break it stays as the body
    // left it.
    for (int64_t n = int64_t(to) - from + 1; n > 0; --n) {
      if (!Pass(flow)) break;
      // The loop variable counts on from whatever the body left in it.
      v = LoopVar.Resolve();
      TScriptValue& x = v->Value;
      // An integer is stepped in place; a value of another type left by the body is converted
      // first. The addition is unsigned, so 2147483647 wraps to -2147483648 without signed
      // overflow.
      if (x.VarType() == varInteger)
        x.SetInteger(int32_t(uint32_t(x.IntValue()) + 1u));
      else
        x = TScriptValue::Integer(int32_t(uint32_t(x.ToInteger()) + 1u));
    }
  } else {
    if (to > from) return flow;
    // Unlike the upward loop, the variable is rewritten from i before each pass, so changes made
    // by the body are lost. After 3 downto 1 it stays at 1 unless the body changed it. The 64-bit
    // i can drop below the lowest int32, so a loop down to that value ends.
    for (int64_t i = from; i >= to; --i) {
      v = LoopVar.Resolve();
      v->Value = TScriptValue::Integer(int32_t(i));
      if (!Pass(flow)) break;
    }
  }
  return LoopResult(flow);
}

// Evaluates the collection once and walks it by its type. The optional index starts at 0 for
// arrays and objects and at 1 for strings.
uint8_t TForStatement::ExecuteIn() {
  TScriptValue coll;
  FromExpr->Evaluate(coll);
  uint8_t flow = HtFlowNormal;
  const auto setIndex = [this](int64_t i) {
    if (TExVariable* iv = IndexVar.Resolve()) iv->Value = TScriptValue::Integer(int32_t(i));
  };
  if (coll.IsArray()) {
    if (coll.VarType() == varByteArray) {
      const std::string bytes(coll.StringValue());
      for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps bytes above 127 positive: 0xFF gives 255, also where char is signed.
        LoopVar.Resolve()->Value = TScriptValue::OfInt(varByte, uint8_t(bytes[i]));
        setIndex(int64_t(i));
        if (!Pass(flow)) break;
      }
    } else {
      // coll keeps its store: a body that changes the array changes a copy.
      const TScriptArray& items = coll.ArrayItems();
      for (size_t i = 0; i < items.size(); ++i) {
        LoopVar.Resolve()->Value = items[i];
        setIndex(int64_t(i));
        if (!Pass(flow)) break;
      }
    }
    return LoopResult(flow);
  }
  if (coll.VarType() == varObject) {
    const TScriptObjectRef ref = VariantToObject(coll);
    std::unique_ptr<THtScriptEnumerator> e = CreateScriptEnumerator(*Parser, ref);
    // MoveNext comes before each GetCurrent, the first included, so an empty collection runs no
    // pass.
    for (int64_t i = 0; e->MoveNext(); ++i) {
      LoopVar.Resolve()->Value = e->GetCurrent();
      setIndex(i);
      if (!Pass(flow)) break;
    }
    return LoopResult(flow);
  }
  if (coll.VarType() == varString || coll.VarType() == varOleStr) {
    const std::string s = coll.ToString();
    for (size_t i = 0; i < s.size(); ++i) {
      LoopVar.Resolve()->Value = TScriptValue::String(std::string(1, s[i]));
      // String positions count from 1: "abc" gives "a" with index 1 and "c" with index 3.
      setIndex(int64_t(i) + 1);
      if (!Pass(flow)) break;
    }
    return LoopResult(flow);
  }
  Parser->RuntimeErrorFmt("No enumerator found for simple type {}", int32_t(coll.VarType()));
}

void TForStatement::Prepare() {
  if (Body) Body->Prepare();
}

// ---------------------------------------------------------------------------
// Case
// ---------------------------------------------------------------------------

void TCaseStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  Selector = ParseExpr();
  if (!IsKeyword(T, rtOf)) T.SyntaxError("of expected");
  T.NextSignificant();
  while (!T.Eof) {
    // Remembered so that a round that consumed nothing can be noticed below. Without that check,
    // an error taken by OnError could leave the loop on the same token forever.
    const int32_t before = T.Token.Pos;
    if (IsKeyword(T, rtElse)) {
      T.NextSignificant();
      // Reading goes on after the else branch, up to "end".
      ElseStatement = ParseScriptStatement(*Parser, this);
      if (!T.Eof && T.Token.Kind == ttDelimiter) T.NextSignificant();
    } else if (T.Token.Kind != ttReserved) {
      TBranch b;
      // Collects labels up to the colon: "1, 2: Foo" gives one branch with two labels.
      for (;;) {
        auto label = ParseExpr();
        if (label->IsEmpty()) T.SyntaxError("Expression expected");
        b.Labels.push_back(std::move(label));
        if (!T.Eof && T.Token.Kind == ttParamdiv) {
          T.NextSignificant();
          continue;
        }
        if (T.Eof || T.Token.Kind != ttTypePref) T.SyntaxError(": expected");
        break;
      }
      T.NextSignificant();
      b.Statement = ParseScriptStatement(*Parser, this);
      Branches.push_back(std::move(b));
      if (!T.Eof && T.Token.Kind == ttDelimiter) T.NextSignificant();
    } else if (!IsKeyword(T, rtEnd)) {
      // A branch cannot begin with a keyword.
      T.SyntaxErrorFmt(-1, "Unexpected token {}", ScriptTokenText(T.Token));
      T.NextSignificant();
    }
    if (IsKeyword(T, rtEnd)) break;
    if (!T.Eof && T.Token.Pos == before) T.NextSignificant();
  }
  if (!IsKeyword(T, rtEnd)) T.SyntaxError("end expected but '' found");
  T.NextSignificant();
}

// The selector is evaluated once, the labels in source order on each run until one matches. With
// duplicate labels the first wins, and later ones are not evaluated. The branch's flow is returned
// unchanged, so a break inside a case reaches the enclosing loop.
uint8_t TCaseStatement::Execute() {
  Step();
  TScriptValue sel;
  Selector->Evaluate(sel);
  for (const TBranch& b : Branches)
    for (const auto& label : b.Labels) {
      TScriptValue l;
      label->Evaluate(l);
      if (VarEquals(sel, l)) return b.Statement ? b.Statement->Execute() : HtFlowNormal;
    }
  return ElseStatement ? ElseStatement->Execute() : HtFlowNormal;
}

void TCaseStatement::Prepare() {
  for (const TBranch& b : Branches)
    if (b.Statement) b.Statement->Prepare();
  if (ElseStatement) ElseStatement->Prepare();
}

// ---------------------------------------------------------------------------
// Try
// ---------------------------------------------------------------------------

void TTryExceptStatement::Parse() {
  MarkStart();
  TScriptTokenizer& T = Tok();
  T.NextSignificant();
  TryBlock = std::make_unique<TScriptStatementSequence>(0, this, *Parser);
  TryBlock->Parse();
  if (!IsKeyword(T, rtExcept) && !IsKeyword(T, rtFinally)) T.SyntaxError("except of finally expected");
  IsFinally = IsKeyword(T, rtFinally);
  T.NextSignificant();
  // Reads "on E: TSomeClass do". Without it OnClass stays null and the handler takes errors of any
  // class, run-time limits excepted.
  if (!IsFinally && IsKeyword(T, rtOn)) {
    if (!T.NextSignificant() || T.Token.Kind != ttVar) T.SyntaxError("Variable expected");
    ExceptVar = Parser->FindVariableRef(T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText, true, true);
    if (!T.NextSignificant() || T.Token.Kind != ttTypePref) T.SyntaxError(": expected");
    if (!T.NextSignificant() || (T.Token.Kind != ttVar && T.Token.Kind != ttVarType)) T.SyntaxError("Type name expected");
    OnClass = Parser->FindClassByName(WideToUtf8(T.Token.Text));
    if (!OnClass) T.SyntaxErrorFmt(-1, "Class {} not found", ScriptTokenText(T.Token));
    if (ExceptVar) {
      ExceptVar.Var->VarType = varObject;
      ExceptVar.Var->ScriptClass = OnClass;
    }
    if (!T.NextSignificant() || !IsKeyword(T, rtDo)) T.SyntaxError("do expected");
    T.NextSignificant();
  }
  Handler = std::make_unique<TScriptStatementSequence>(0, this, *Parser);
  Handler->Parse();
  if (!IsKeyword(T, rtEnd)) T.SyntaxErrorFmt(-1, "end expected but '{}' found", T.Eof ? "" : ScriptTokenText(T.Token));
  T.NextSignificant();
}

namespace {

// Run-time limits end the run: no handler catches them.
bool IsAbort(const std::exception& E) {
  return dynamic_cast<const EHtScriptAbort*>(&E) != nullptr || dynamic_cast<const EScriptMemoryLimit*>(&E) != nullptr;
}

// An exception raised by the script has the class of its own object. Any other C++ exception
// counts as the general script exception class, so an "on" clause can be matched against it too.
const THtClassInfo* RaisedClass(const std::exception& E) {
  if (const auto* r = dynamic_cast<const EHtScriptRaised*>(&E)) return r->Object.Class;
  return &ScriptExceptionClassInfo();
}

std::string RaisedMessage(const std::exception& E) { return E.what(); }

}  // namespace

uint8_t TTryExceptStatement::Execute() {
  if (IsFinally) {
    uint8_t flow;
    try {
      flow = TryBlock->Execute();
    } catch (const std::exception& e) {
      if (!IsAbort(e)) Parser->BuildCallStack();
      // The handler's flow is dropped here: an exit inside "finally" does not cancel the
      // exception, which is thrown on. This path is taken for run-time limits as well.
      Handler->Execute();
      throw;
    }
    const uint8_t hf = Handler->Execute();
    // The handler's flow counts only if the try block ended normally. If the block did an exit and
    // the handler a break, the result is the exit.
    if (flow == HtFlowNormal && (hf == HtFlowExit || hf == HtFlowBreak || hf == HtFlowReraise)) flow = hf;
    return flow;
  }
  try {
    return TryBlock->Execute();
  } catch (const std::exception& e) {
    if (IsAbort(e)) throw;
    // A class mismatch passes the exception on before any error state is touched, so an outer
    // handler finds it unchanged.
    if (OnClass && OnClass->ClassType && !RaisedClass(e)->InheritsFrom(OnClass->ClassType)) throw;
    // Only the first handler to see the error sets the line. After a re-raise it is no longer 0,
    // so outer handlers keep the original place.
    if (Parser->ErrorLine == 0) Parser->ErrorLine = Parser->CurrentLine();
    Parser->BuildCallStack();
    if (TExVariable* v = ExceptVar.Resolve()) {
      const TScriptObjectRef obj = ScriptExceptionObject(*Parser, e);
      v->Value = ObjectToVariant(obj.Object, *obj.Class);
    }
    uint8_t hf;
    {
      // The message is visible to CurrentExceptionMessage only while the handler runs. Leaving the
      // scope brings back the message of an enclosing handler, if there is one.
      THandledScope scope(RaisedMessage(e));
      hf = Handler->Execute();
    }
    // Throws the original exception again, with the recorded line and call stack still in place
    // for the outer handlers.
    if (hf == HtFlowReraise) throw;
    // The error is handled: the next one reports its own place.
    Parser->ErrorLine = 0;
    Parser->CallStackText.clear();
    Parser->ErrorSourceLine.clear();
    return hf == HtFlowExit || hf == HtFlowBreak ? hf : HtFlowNormal;
  }
}

void TTryExceptStatement::Prepare() {
  TryBlock->Prepare();
  Handler->Prepare();
}

}  // namespace ht
