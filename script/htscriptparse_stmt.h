// Statements of the script language: a tree of statement objects built by a
// recursive-descent parser and run by walking it. Running returns a flow
// code instead of throwing for exit, break and continue. Two subclasses are
// inline expressions ("if" and "case" inside an expression) that compute a
// value instead.
//
// Locals of a script function belong to each activation: statements and
// expressions refer to a local by its function and index (TScriptVarRef),
// and the running activation of that function on the current thread holds
// the cell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/htscriptparse_expr.h"

namespace ht {

// The tokenizer stands on the reserved word R.
inline bool IsKeyword(const TScriptTokenizer& T, TReservedType R) {
  return !T.Eof && T.Token.Kind == TScriptTokenType::ttReserved && T.Token.Reserved == R;
}

// Parsing nests statements, inline statements, routines and brackets at most
// this deep (all kinds together); a deeper text, or one that would leave too
// little stack, is refused with "Nesting too deep: more than 256 levels of
// statements and brackets at line N", even while syntax errors are collected.
inline constexpr int32_t HtMaxScriptNesting = 256;

// One more level of nesting on this thread; raises when it is too deep.
void EnterScriptNesting(TScriptTokenizer& T);
void LeaveScriptNesting();

// Charges N bytes of parsed code to the script's memory account through
// Charge; beyond the account's limit the parse ends with "Memory limit
// exceeded at line N", even while syntax errors are collected.
void ChargeScriptCode(THtScriptParser& P, TScriptCodeCharge& Charge, int64_t N);

// What a statement is counted at in its script's memory account (the
// object and its share of its parent's list); a larger kind counts its
// size beyond it as well.
inline constexpr int64_t HtScriptStatementBytes = 112;

class TScriptNestingGuard {
 public:
  explicit TScriptNestingGuard(TScriptTokenizer& T) { EnterScriptNesting(T); }
  ~TScriptNestingGuard() { LeaveScriptNesting(); }
  TScriptNestingGuard(const TScriptNestingGuard&) = delete;
  TScriptNestingGuard& operator=(const TScriptNestingGuard&) = delete;
};

// Sets the nesting level back to what it was at construction (for brackets,
// which an expression opens and closes on its own).
class TScriptNestingMark {
 public:
  TScriptNestingMark();
  ~TScriptNestingMark();
  TScriptNestingMark(const TScriptNestingMark&) = delete;
  TScriptNestingMark& operator=(const TScriptNestingMark&) = delete;

 private:
  int32_t level_;
};

// The lowest address of this thread's stack (null where the platform does
// not tell), learnt on the first call.
inline thread_local const char* tScriptStackLow = nullptr;
inline thread_local bool tScriptStackKnown = false;
void LearnScriptStack();
// Bytes of stack left below the current frame on this thread (a large
// number where the platform does not tell).
inline size_t ScriptStackLeft() {
  if (!tScriptStackKnown) LearnScriptStack();
  const char here = 0;
  const char* at = &here;
  if (tScriptStackLow && at > tScriptStackLow) return size_t(at - tScriptStackLow);
  return SIZE_MAX;
}
// Stack a nested parse or call needs to be left at least.
inline constexpr size_t HtScriptStackReserve = size_t(256) * 1024;

// Calls of registered functions running on this thread now.
inline thread_local int32_t tScriptCallDepth = 0;

// One more call on this thread: "Nesting too deep" beyond HtMaxScriptDepth
// calls or when the thread's stack runs short.
class TScriptDepthGuard {
 public:
  explicit TScriptDepthGuard(THtScriptParser& P) {
    if (tScriptCallDepth >= HtMaxScriptDepth || ScriptStackLeft() < HtScriptStackReserve)
      P.RuntimeErrorFmt("Nesting too deep: more than {} levels of calls", HtMaxScriptDepth);
    ++tScriptCallDepth;
  }
  ~TScriptDepthGuard() { --tScriptCallDepth; }
  TScriptDepthGuard(const TScriptDepthGuard&) = delete;
  TScriptDepthGuard& operator=(const TScriptDepthGuard&) = delete;
};

// Flow codes.
inline constexpr uint8_t HtFlowNormal = 0;
inline constexpr uint8_t HtFlowExit = 1;
inline constexpr uint8_t HtFlowBreak = 2;
inline constexpr uint8_t HtFlowContinue = 3;
inline constexpr uint8_t HtFlowReraise = 4;

// A script object raised by "raise": carries the object, its message (the
// object's "Message" when it has one) and its class.
class EHtScriptRaised : public EHtScriptException {
 public:
  EHtScriptRaised(const std::string& Msg, TScriptObjectRef Obj)
      : EHtScriptException(Msg), Object(Obj), ObjectId(THtScriptObjects::Register(Obj.Object, *Obj.Class)) {}
  TScriptObjectRef Object;
  // The handle of Object: looked up again before use, since handlers may
  // have freed it.
  uint32_t ObjectId = 0;
};

// Frees the temporaries a statement made (THtScriptParser::AddTempObject)
// when it ends, also through an error.
class TScriptTempScope {
 public:
  explicit TScriptTempScope(THtScriptParser& P) : p_(P), mark_(P.TempObjectMark()) {}
  ~TScriptTempScope() { p_.FreeTempObjects(mark_); }
  TScriptTempScope(const TScriptTempScope&) = delete;
  TScriptTempScope& operator=(const TScriptTempScope&) = delete;

 private:
  THtScriptParser& p_;
  size_t mark_;
};

class TScriptStatement {
 public:
  TScriptStatement(uint8_t Kind, TScriptStatement* Parent, THtScriptParser& Parser)
      : Parser(&Parser), Parent(Parent), Kind(Kind) {
    ChargeScriptCode(Parser, Code, HtScriptStatementBytes);
  }
  virtual ~TScriptStatement();
  TScriptStatement(const TScriptStatement&) = delete;
  TScriptStatement& operator=(const TScriptStatement&) = delete;

  // Reads the statement from the current token.
  virtual void Parse() = 0;
  // Runs the statement; returns a flow code.
  virtual uint8_t Execute() { return HtFlowExit; }
  // Inline statements: computes the value into Dest.
  virtual void Evaluate(TExVariable& /*Dest*/) {}
  // Prepares the expressions and children and checks where "break" and
  // "continue" stand (a host operation; running does not need it).
  virtual void Prepare() {}
  // The statement as JavaScript text (UTF-8): Indent is the current
  // indentation, ResultName what an "exit" without a value returns.
  // Statements without a JavaScript form raise EHtScriptException.
  virtual std::string ToJS(const std::string& Indent, const std::string& ResultName) const;

  THtScriptParser* Parser;
  TScriptStatement* Parent;
  uint8_t Kind;  // 0 sequence/flow, 1 assignment, 2 if, 3 for, 4 while, 5 repeat, 6 case, 7 try, 8 raise
  // An assignment's operator: 0 ":=", 1 "+=", 2 "-=", 3 "*=", 4 "/=" (kept
  // here, where the statement has room).
  uint8_t Operation = 0;
  int32_t StartPos = 0;
  int32_t EndPos = 0;
  int32_t Line = 0;
  // This statement's bytes in the script's memory account.
  TScriptCodeCharge Code;

 protected:
  TScriptTokenizer& Tok() const { return *Parser->Tokenizer; }
  void MarkStart();
  // Compiles an expression at the current token.
  std::unique_ptr<TScriptExpression> ParseExpr();
  // Counts a step of the run budget.
  void Step() const;
};

class TScriptStatementSequence : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  std::vector<std::unique_ptr<TScriptStatement>> Statements;
};

class TAssignStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  // The rest of Execute once Value has been evaluated (EvaluateQuick's
  // kind, number and value).
  uint8_t Store(int32_t Kind, int32_t N, TScriptValue& V);
  // The target as an expression. A target that is one variable (of ":=")
  // is kept as its item alone; its expression is made when something needs
  // one (a value the statement does not store itself, JavaScript).
  TScriptExpression& TargetExpr() const;
  // The variable item of a target that is one variable (null otherwise).
  const TExItem* TargetVariable() const { return targetItem_.Kind == 7 ? &targetItem_ : nullptr; }
  std::unique_ptr<TScriptExpression> Value;

 private:
  // The variable of "v := v + ..." when it holds an 8-bit text and nothing
  // watches it (no hooks, no debugger, no end request); null otherwise.
  TExVariable* SelfAppendCell() const;
  mutable std::unique_ptr<TScriptExpression> target_;
  // Kind 7 when the target is one variable (and target_ is made on demand).
  TExItem targetItem_;
};

class TIfStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatement> ThenStatement, ElseStatement;
};

class TTernaryStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  void Evaluate(TExVariable& Dest) override;
  std::unique_ptr<TScriptExpression> Condition, ThenValue, ElseValue;
};

class TForStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  TScriptVarRef LoopVar, IndexVar;
  int32_t FromConst = 0;
  std::unique_ptr<TScriptExpression> FromExpr, ToExpr;
  bool IsIn = false;
  std::unique_ptr<TScriptStatement> Body;
  bool Downto = false;
  bool IsParallel = false;

 private:
  uint8_t ExecuteIn();
  // Runs the body once; true when the loop goes on (Flow holds the code).
  bool Pass(uint8_t& Flow);
};

class TWhileStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatement> Body;
};

class TRepeatStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatementSequence> Body;
};

class TCaseStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  struct TBranch {
    std::vector<std::unique_ptr<TScriptExpression>> Labels;
    std::unique_ptr<TScriptStatement> Statement;
  };
  std::unique_ptr<TScriptExpression> Selector;
  std::vector<TBranch> Branches;
  std::unique_ptr<TScriptStatement> ElseStatement;
};

class TExCaseStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  void Evaluate(TExVariable& Dest) override;
  struct TBranch {
    std::unique_ptr<TScriptExpression> Label, Value;
  };
  std::unique_ptr<TScriptExpression> Selector;
  std::vector<TBranch> Branches;
  std::unique_ptr<TScriptExpression> ElseValue;
};

class TFlowControlStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  uint8_t Flow = HtFlowExit;
  std::unique_ptr<TScriptExpression> Value;
  TScriptVarRef ResultVar;
};

class TRaiseStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  std::unique_ptr<TScriptExpression> Expression;
};

class TTryExceptStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  std::string ToJS(const std::string& Indent, const std::string& ResultName) const override;
  uint8_t Execute() override;
  void Prepare() override;
  bool IsFinally = false;
  std::unique_ptr<TScriptStatementSequence> TryBlock, Handler;
  TScriptVarRef ExceptVar;
  // The class named after "on": only its instances (and descendants) are
  // handled; null handles every exception.
  TScriptClass* OnClass = nullptr;
};

// The message of the exception being handled on this thread ("" outside
// an except part).
std::string CurrentExceptionMessage();

// The class of the exception objects scripts create and catch.
const THtClassInfo& ScriptExceptionClassInfo();
// The script class of the exception objects ("Exception", with Create(Msg)
// and the property Message) and the function ExceptionMessage; part of the
// core registration of the global script.
void RegisterScriptExceptions(THtScriptGlobal& Global);
// The object a caught error stands for: the raised object, or a new
// "Exception" (owned by Script) carrying the error's message.
TScriptObjectRef ScriptExceptionObject(THtScriptParser& Script, const std::exception& E);

// Raises Obj as a script exception (EHtScriptRaised).
[[noreturn]] void RaiseScriptObject(THtScriptParser& Script, TScriptObjectRef Obj);
// The text of a token for messages: words as written, marks as typed.
std::string ScriptTokenText(const TScriptToken& T);

// Parses a statement at the current token; null for an empty statement.
std::unique_ptr<TScriptStatement> ParseScriptStatement(THtScriptParser& Parser, TScriptStatement* Parent);

// The value V passed for a parameter of type T: a string given for a
// boolean, byte or word parameter counts by its first character; everything
// else converts by the declared type.
TScriptValue ConvertScriptArgument(const TScriptValue& V, TVarType T);

// Runs a script function's body with fresh locals for this activation
// (parameters from the caller's cells Args, converted, or their defaults;
// other locals from their defaults), writes var parameters back and leaves
// the result in Result.
void RunScriptBody(THtScriptParser& Parser, TScriptFunc& Func, std::span<TExVariable* const> Args,
                   TScriptValue& Result);
// The same with argument values instead of cells (no var parameters are
// written back).
void RunScriptBodyWithValues(THtScriptParser& Parser, TScriptFunc& Func, std::span<const TScriptValue> Args,
                             TScriptValue& Result);

}  // namespace ht
