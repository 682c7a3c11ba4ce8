// Expression compilation: an operator-precedence pass over the tokens that
// builds a flat postfix item list.
#include "script/htscriptparse_expr.h"

#include <memory>
#include <stdexcept>

#include "script/htscriptparse_stmt.h"

namespace ht {

using enum TScriptTokenType;
using enum TExOperation;

namespace {

// Indexed by the numeric value of TExOperation, as is kOpText, so both tables must follow the
// order of the enum. A higher number binds tighter. "and" stands at 2 beside "*" while comparisons
// stand at 0, so "a = 1 and b = 2" groups as (a = (1 and b)) = 2 unless the script adds brackets.
constexpr int32_t kPriority[28] = {0, 1, 1, 2, 2, 2, 2, 2, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 3, 0};

constexpr std::string_view kOpText[] = {"",   "+",  "-",  "*",  "/",   "div",   "mod",    "and", "or", "xor",
                                        "shl", "shr", "=",  "<>", ">",   ">=",    "<",      "<=",  "[]", "is",
                                        "in", "not in", "..", "not", "^", "@", "neg"};

// Tokens that are a whole operand by themselves. CompileFrom uses this to notice two operands with
// no operator between them.
bool IsOperand(TScriptTokenType k) { return k == ttVar || k == ttStr || k == ttNum || k == ttInt || k == ttBoolValue; }

std::string TokenAsWritten(const TScriptToken& t) {
  if (t.Kind == ttInt) return std::to_string(t.IntValue);
  if (t.Kind == ttNum) return FloatToScriptString(double(t.FloatValue));
  if (t.Kind == ttStr) return "'" + WideToUtf8(t.Text) + "'";
  return WideToUtf8(t.RawText.empty() ? t.Text : t.RawText);
}

}  // namespace

int32_t ExOperationPriority(TExOperation Op) { return kPriority[size_t(Op)]; }
std::string_view ExOperationText(TExOperation Op) { return kOpText[size_t(Op)]; }

// Owns what the items point to. Items hold raw pointers, and since each object is allocated on its
// own, those pointers stay valid when these vectors grow.
struct TScriptExpression::TParts {
  std::vector<std::unique_ptr<TExCall>> Calls;
  std::vector<std::unique_ptr<TExText>> Texts;
  std::vector<std::unique_ptr<TScriptStatement>> Inlines;
  std::vector<std::unique_ptr<TScriptFunc>> Funcs;
};

// The working state of one CompileFrom call. An expression inside another one has its own, and
// comp_ points to the innermost.
struct TScriptExpression::TCompiling {
  std::vector<TExItem> OpStack;
  // Positions in OpStack of the calls whose arguments are still being read, innermost last. They
  // are indexes because OpStack may move its items as it grows.
  std::vector<int32_t> OpenCalls;
  // Where the expression's bytes count, and the item room counted so far.
  TScriptCodeCharge* Charge = nullptr;
  size_t ChargedItems = 0;
};

thread_local TScriptExpression::TCompiling* TScriptExpression::comp_ = nullptr;
thread_local TScriptTokenizer* TScriptExpression::Tokenizer = nullptr;

// Moves the items to a block with space for Room of them, at least the present count and at least
// one. The old block is released only after the copy, and without running destructors, so TExItem
// must stay trivially destructible. The limit comes from cap_, which has 32 bits.
void TExItemList::Grow(size_t Room) {
  if (Room < size_) Room = size_;
  if (Room == 0) Room = 1;
  if (Room > UINT32_MAX) throw std::length_error("expression too long");
  std::allocator<TExItem> a;
  TExItem* data = a.allocate(Room);
  if (size_) std::uninitialized_copy_n(data_, size_, data);
  Free();
  data_ = data;
  cap_ = uint32_t(Room);
}

// The block must be returned with the capacity it was allocated with, so cap_ is cleared last.
// size_ is left alone, because Grow frees the old block while its items live on in the new one.
void TExItemList::Free() {
  if (data_) std::allocator<TExItem>().deallocate(data_, cap_);
  data_ = nullptr;
  cap_ = 0;
}

// A local is found by its index in the function's present Locals at each use, not through a stored
// cell. The result is null when the function has no Locals or the index is out of range.
TExVariable* TExItem::Variable() const {
  if (!IsLocal) return Global;
  return Func && Func->Locals && LocalIndex >= 0 && LocalIndex < Func->Locals->Count() ? Func->Locals->GetItem(LocalIndex)
                                                                                       : nullptr;
}

TScriptExpression::TExtra::TExtra() = default;
TScriptExpression::TExtra::~TExtra() = default;

TScriptExpression::TScriptExpression() = default;
TScriptExpression::TScriptExpression(const WString& Text) { Compile(Text); }
TScriptExpression::~TScriptExpression() { SetAssignValue(nullptr); }

// Made on first need, so that an expression without calls, texts or a unit of its own carries only
// an empty pointer.
TScriptExpression::TExtra& TScriptExpression::Extra() {
  if (!extra_) extra_ = std::make_unique<TExtra>();
  return *extra_;
}

TScriptExpression::TParts& TScriptExpression::Parts() {
  TExtra& x = Extra();
  if (!x.Parts) {
    x.Parts = std::make_unique<TParts>();
    // Counted only during compilation, when comp_ names the account to charge.
    if (Parser && comp_) ChargeScriptCode(*Parser, *comp_->Charge, int64_t(sizeof(TParts)));
  }
  return *x.Parts;
}

// Kind 1 reads the unit from the parser, so the common link to the main unit needs no TExtra; kind
// 2 keeps the pointer there; 0 means no unit.
THtScriptUnit* TScriptExpression::Unit() const {
  switch (unitKind_) {
    case 1: return Parser ? Parser->MainUnit : nullptr;
    case 2: return extra_ ? extra_->Unit : nullptr;
    default: return nullptr;
  }
}

// Builds an assignment target of one ready item without compiling. No TCompiling exists here, so
// AddItem cannot be used, and the size of the expression and its item is charged directly.
void TScriptExpression::SetVariableTarget(THtScriptParser& P, const TExItem& Item, int32_t AtLine, int32_t AtPos,
                                          THtScriptUnit* InUnit, TScriptCodeCharge& Owner) {
  Parser = &P;
  Line = AtLine;
  Pos = AtPos;
  IsTarget = true;
  OutItems.push_back(Item);
  if (InUnit == P.MainUnit) {
    unitKind_ = 1;
  } else if (InUnit) {
    unitKind_ = 2;
    Extra().Unit = InUnit;
  }
  ChargeScriptCode(P, Owner, int64_t(sizeof(TScriptExpression) + sizeof(TExItem)));
}

void TScriptExpression::NoParser() { HtRaise<EHtScriptException>("Parser not created or assigned to expression"); }

// Compiles a text on its own. The parser made for it is kept in TExtra because the expression goes
// on pointing to it. The first token is read here, since CompileFrom expects to start on it.
void TScriptExpression::Compile(const WString& Text) {
  TExtra& x = Extra();
  x.OwnParser = std::make_unique<THtScriptParser>(Text);
  x.OwnParser->Tokenizer->NextSignificant();
  CompileFrom(*x.OwnParser);
}

// The kinds used here: 0 nothing, 1 operator, 2 text or nil, 3 integer, 4 64-bit integer, 5 float,
// 6 boolean, 7 variable, 8 class, 9 call, 10 open bracket, 11 function reference, 12 inline if or
// case. Kind 10 lives only on the operator stack.
TExItem TScriptExpression::MakeItem(uint8_t Kind) const {
  TExItem item;
  item.Kind = Kind;
  return item;
}

// The reference holds only until the next item is added, as the list may move. Room is charged
// when the capacity changes, not for each item.
TExItem& TScriptExpression::AddItem(uint8_t Kind) {
  TExItem& item = OutItems.emplace_back(MakeItem(Kind));
  if (OutItems.capacity() != comp_->ChargedItems) ChargeItems();
  return item;
}

// Charges only the room gained since the last time: growth from 8 to 16 items counts 8. Texts adds
// the whole lists of texts and calls, so it may be set only once for an expression, at the end of
// compiling.
void TScriptExpression::ChargeItems(bool Texts) {
  if (!Parser) return;
  int64_t n = 0;
  if (OutItems.capacity() > comp_->ChargedItems) {
    n += int64_t((OutItems.capacity() - comp_->ChargedItems) * sizeof(TExItem));
    comp_->ChargedItems = OutItems.capacity();
  }
  if (Texts && extra_ && extra_->Parts) {
    const TParts& parts = *extra_->Parts;
    // Texts beyond what fits in the string itself, and the records.
    for (const auto& t : parts.Texts) n += int64_t(sizeof(TExText) + (t->Text.size() > 15 ? t->Text.capacity() : 0));
    for (const auto& c : parts.Calls) n += int64_t(sizeof(TExCall) + (c->Name.size() > 15 ? c->Name.capacity() : 0));
    n += int64_t((parts.Texts.capacity() + parts.Calls.capacity() + parts.Inlines.capacity() + parts.Funcs.capacity()) *
                 sizeof(void*));
  }
  ChargeScriptCode(*Parser, *comp_->Charge, n);
}

void TScriptExpression::PushOperator(uint8_t Kind, uint8_t BracketKind) {
  TExItem item = MakeItem(Kind);
  item.BracketKind = BracketKind;
  comp_->OpStack.push_back(std::move(item));
}

void TScriptExpression::PopToOutput() {
  OutItems.push_back(std::move(comp_->OpStack.back()));
  comp_->OpStack.pop_back();
  if (OutItems.capacity() != comp_->ChargedItems) ChargeItems();
}

// Leaves the item of the wanted kind on the stack; when there is none, the whole stack goes to the
// output.
void TScriptExpression::PopUntil(uint8_t Kind) {
  while (!comp_->OpStack.empty() && comp_->OpStack.back().Kind != Kind) PopToOutput();
}

// Moves out the operators that must run before one of priority P. Equal priority is moved too,
// which groups to the left: "a - b - c" becomes a b - c -. In "a + b * c" the "*" has 2 against 1
// for "+", so "+" stays and waits. Calls and brackets count as -1 and stop the loop.
void TScriptExpression::PopByPriority(int32_t P) {
  while (!comp_->OpStack.empty()) {
    const TExItem& top = comp_->OpStack.back();
    int32_t priority = 0;
    if (top.Kind == 1)
      priority = ExOperationPriority(top.Op);
    else if (top.Kind == 9 || top.Kind == 10)
      priority = -1;
    else
      Tokenizer->SyntaxError("Invalid item in expression stack");
    if (P > priority) return;
    PopToOutput();
  }
}

// Reads only the characters that tell operators of one token kind apart: the second for "is" and
// "in", the third for "shl" and "shr". A minus is always binary here; CompileFrom turns it into
// the prefix form.
TExItem TScriptExpression::MakeOperator() {
  TExItem item = MakeItem(1);
  const WString& t = Tokenizer->Token.Text;
  // Gives 0 past the end, so that a lone "<" falls through to eoLess without a length check.
  const auto at = [&t](size_t i) { return i < t.size() ? t[i] : u'\0'; };
  switch (Tokenizer->Token.Kind) {
    case ttOperation:
      switch (at(0)) {
        case u'*': item.Op = eoMul; break;
        case u'+': item.Op = eoPlus; break;
        case u'-': item.Op = eoMinus; break;
        case u'/': item.Op = eoDiv; break;
        case u'd': item.Op = eoDivInt; break;
        case u'i': item.Op = at(1) == u's' ? eoIs : eoIn; break;
        case u'm': item.Op = eoMod; break;
        case u's': item.Op = at(2) == u'l' ? eoShl : eoShr; break;
        case u'x': item.Op = eoXor; break;
        default: break;
      }
      break;
    case ttRange: item.Op = eoRange; break;
    case ttBool:
      if (at(0) == u'<') item.Op = at(1) == u'>' ? eoNotEQ : at(1) == u'=' ? eoLessEq : eoLess;
      else if (at(0) == u'=') item.Op = eoEq;
      else if (at(0) == u'>') item.Op = at(1) == u'=' ? eoAboveEq : eoAbove;
      break;
    case ttBoolOp:
      if (at(0) == u'a') item.Op = eoAnd;
      else if (at(0) == u'n') item.Op = eoNot;
      else if (at(0) == u'o') item.Op = eoOr;
      break;
    default: break;
  }
  if (item.Op == eoNone) Tokenizer->SyntaxErrorFmt(-1, "Unknown Operation {}", WideToUtf8(t));
  return item;
}

// Writes the value of a named constant straight into the item list, so the expression does not
// refer to the constant afterwards. Types with no item kind of their own are refused.
void TScriptExpression::AddConstant(const TScriptValue& V) {
  const TVarType t = V.VarType();
  if (IsEmptyOrNull(V) && t != varObject) {
    AddItem(2);
  } else if (t == varLongWord || t == varInt64) {
    // An unsigned 32-bit value such as 4294967295 does not fit IntValue, so it is stored with the
    // 64-bit ones.
    AddItem(4).Int64Value = V.IntValue();
  } else if (t == varInteger || (t >= varShortInt && t <= varWord)) {
    AddItem(3).IntValue = V.ToInteger();
  } else if (t >= varSingle && t <= varDate) {
    AddItem(5).FloatValue = V.ToDouble();
  } else if (t == varOleStr || t == varString) {
    AddText(V.ToString());
  } else if (t == varBoolean) {
    AddItem(6).BoolValue = V.ToBoolean();
  } else if (t == varObject && !IsAssignedObject(V) && V.IntValue() == 0) {
    AddItem(3).IntValue = 0;
  } else {
    Tokenizer->SyntaxError("Incorrect const type");
  }
}

// Items may be copied freely: the copies share the one TExCall owned by Parts, so a change of
// ArgCount shows through each of them.
TExItem TScriptExpression::MakeCall() {
  TExItem item = MakeItem(9);
  auto& calls = Parts().Calls;
  calls.push_back(std::make_unique<TExCall>());
  item.Call = calls.back().get();
  return item;
}

void TScriptExpression::AddText(std::string Text) {
  TExItem& item = AddItem(2);
  auto& texts = Parts().Texts;
  texts.push_back(std::make_unique<TExText>());
  texts.back()->Text = std::move(Text);
  item.HasText = true;
  item.Str = texts.back().get();
}

// The call goes on the operator stack and reaches the output only after its arguments, so "f(a,
// b)" becomes a b f/2.
void TScriptExpression::PushCall(bool IsMethod) {
  TExItem item = MakeCall();
  TExCall& call = *item.Call;
  const TScriptToken& tok = Tokenizer->Token;
  if (IsMethod) {
    call.CallKind = 3;
    call.HasName = true;
    call.Name = tok.Kind == ttSquare ? "[" : WideToUtf8(tok.RawText.empty() ? tok.Text : tok.RawText);
    if (!OutItems.empty() && OutItems.back().Kind == 8) {
      call.ClassRef = OutItems.back().ClassRef;
      // The class moves into the call, and its item is blanked rather than removed. For
      // "Exception.Create('x')" no object cell is then expected under the arguments.
      OutItems.back().Kind = 0;
    }
  } else {
    const std::string key = WideToUtf8(tok.Text);
    call.Target = Parser->FindFunctionGlobal(key);
    if (!call.Target) {
      // The name is kept when no function is known yet: Prepare looks again later, and CallByName
      // works from the same name.
      call.HasName = true;
      call.Name = WideToUtf8(tok.RawText.empty() ? tok.Text : tok.RawText);
      // A local holding a function reference is called through its cell.
      const WString name = Utf8ToWide(call.Name);
      for (TScriptFunc* f : {Parser->CurrentFunc, Parser->EvalFunc})
        if (f && f->Locals && call.LocalIndex < 0)
          if (TExVariable* v = f->Locals->Find(name, false))
            for (int32_t i = 0; i < f->Locals->Count(); ++i)
              if (f->Locals->GetItem(i) == v) {
                call.LocalFunc = f;
                call.LocalIndex = i;
                call.Variable = v;
              }
    }
  }
  comp_->OpStack.push_back(item);
  // Stored as a position: with three items on the stack the call is at 2.
  comp_->OpenCalls.push_back(int32_t(comp_->OpStack.size()) - 1);
}

// Prefers a registered "_createarray" and marks the item as a literal only when there is none. The
// elements are then counted like the arguments of a call.
void TScriptExpression::PushArrayLiteral() {
  TExItem item = MakeCall();
  item.Call->Target = Parser->FindFunctionGlobal("_createarray");
  item.Call->IsArrayLiteral = !item.Call->Target;
  comp_->OpStack.push_back(item);
  comp_->OpenCalls.push_back(int32_t(comp_->OpStack.size()) - 1);
}

void TScriptExpression::AddVariable(const WString& Name) {
  // A variable made here keeps its name twice (as written and as its key).
  if (Name.size() > 15) ChargeScriptCode(*Parser, *comp_->Charge, int64_t(Name.size() * sizeof(WChar) * 2));
  const TScriptVarRef r = Parser->FindVariableRef(Name, true, false);
  if (!r) Tokenizer->SyntaxErrorFmt(-1, "Variable '{}' not declared", WideToUtf8(Name));
  TExItem& item = AddItem(7);
  // For a local only the function and index are stored, for TExItem::Variable to resolve later;
  // for other variables the cell itself is.
  if (r.Func) {
    item.IsLocal = true;
    item.Func = r.Func;
    item.LocalIndex = r.Index;
  } else {
    item.Global = r.Var;
    item.LocalIndex = -1;
  }
}

// Compiles an if, case or routine that stands as an operand. Returns true when the current token
// is still the last one of that construct, so that the caller has to step over it.
bool TScriptExpression::CompileInline() {
  // The inline code can hold expressions that come back here, so each level counts against the
  // nesting limit.
  TScriptNestingGuard nesting(*Tokenizer);
  const TReservedType r = Tokenizer->Token.Reserved;
  TExItem item = MakeItem(0);
  TParts& parts = Parts();
  if (r == TReservedType::rtIf || r == TReservedType::rtCase) {
    std::unique_ptr<TScriptStatement> s;
    if (r == TReservedType::rtIf)
      s = std::make_unique<TTernaryStatement>(2, nullptr, *Parser);
    else
      s = std::make_unique<TExCaseStatement>(6, nullptr, *Parser);
    TScriptStatement* stmt = s.get();
    parts.Inlines.push_back(std::move(s));
    stmt->Parse();
    item.Kind = 12;
    item.Inline = stmt;
    OutItems.push_back(item);
    if (OutItems.capacity() != comp_->ChargedItems) ChargeItems();
    // An inline case ends at its "end", which the caller steps over; an
    // inline if has already read the token after it.
    return r == TReservedType::rtCase;
  }
  std::unique_ptr<TScriptFunc> f;
  Parser->ParseRoutine(false, true, &f);
  item.Kind = 11;
  item.FuncRef = f.get();
  parts.Funcs.push_back(std::move(f));
  OutItems.push_back(item);
  if (OutItems.capacity() != comp_->ChargedItems) ChargeItems();
  return true;
}

// Moves the operators inside the bracket to the output, then the call the bracket belongs to, if
// one lies directly under it. The caller must have an open bracket, or there would be no item to
// look at.
void TScriptExpression::CloseBracket(TScriptTokenType Cur) {
  PopUntil(10);
  const TExItem& br = comp_->OpStack.back();
  if (Cur == ttCloseBr && br.BracketKind == uint8_t(ttSquare)) Tokenizer->SyntaxError("] expected");
  if (Cur == ttCloseSquare && br.BracketKind == uint8_t(ttBracket)) Tokenizer->SyntaxError(") expected");
  comp_->OpStack.pop_back();
  // No call directly underneath means plain grouping, as in "(a + b) * c", and nothing more is
  // due.
  if (comp_->OpStack.empty() || comp_->OpStack.back().Kind != 9) return;
  TExCall& call = *comp_->OpStack.back().Call;
  if (TScriptFunc* f = call.Target; f && f->ParamCount >= 0 && call.CallKind == 0 && !call.IsArrayLiteral &&
                                    f->Name != "_createarray") {
    bool fits = call.ArgCount >= f->RequiredCount && call.ArgCount <= f->ParamCount;
    // The count is right if any overload of the name accepts it. With one taking 1 to 2 arguments
    // and another exactly 3, a call with 3 passes.
    if (const THtProcBucket* b = f->Parser ? f->Parser->ProcList.Bucket(f->Key) : nullptr; b && !fits)
      for (const auto& o : b->Items) fits = fits || (call.ArgCount >= o->RequiredCount && call.ArgCount <= o->ParamCount);
    if (!fits)
      Tokenizer->SyntaxErrorFmt(-1, "Parameter count mismatch for function {}. Expected {} found {}\r\n{}", f->Name,
                                f->ParamCount, call.ArgCount, f->Declaration);
  }
  PopToOutput();
  if (!comp_->OpenCalls.empty()) comp_->OpenCalls.pop_back();
}

// Starts on the first token of the expression and stops on the token that ends it, which is left
// for the caller. Operands go straight to the output; operators, calls and open brackets wait on
// OpStack. "a + f(b, 2) * 3" becomes a b 2 f/2 3 * +.
void TScriptExpression::CompileFrom(THtScriptParser& P, TScriptCodeCharge* Owner) {
  TCompiling compiling;
  compiling.Charge = Owner;
  // Puts back the outer compilation's state on every way out, exceptions included, so that an
  // inline routine or if does not disturb the expression around it.
  struct TDone {
    TCompiling* Comp;
    TScriptTokenizer* Tok;
    ~TDone() {
      comp_ = Comp;
      Tokenizer = Tok;
    }
  } done{comp_, Tokenizer};
  comp_ = &compiling;
  Tokenizer = P.Tokenizer.get();
  Parser = &P;
  if (!compiling.Charge) compiling.Charge = &Extra().Code;
  // The header counts once, with its own part when it has one.
  ChargeScriptCode(P, *compiling.Charge,
                   int64_t(sizeof(TScriptExpression)) + (Owner ? 0 : int64_t(sizeof(TExtra))));
  Line = Tokenizer->Line;
  Pos = Tokenizer->Token.Pos;
  THtScriptUnit* const ScriptUnit = Tokenizer->ScriptUnit;
  if (!ScriptUnit) {
    unitKind_ = 0;
  } else if (ScriptUnit == P.MainUnit) {
    unitKind_ = 1;
  } else {
    unitKind_ = 2;
    Extra().Unit = ScriptUnit;
  }
  if (ScriptUnit) {
    auto& lines = ScriptUnit->CodeLines;
    if (Line >= 0 && size_t(Line) >= lines.size()) lines.resize(size_t(Line) + 100, 0);
    if (Line >= 0) lines[size_t(Line)] = 1;
  }
  // ttSpace stands for nothing before, which counts as a place for an operand: a minus here is a
  // prefix.
  TScriptTokenType prev = ttSpace;
  // True from the start of a call until the first token inside its brackets. That token sets
  // ArgCount to 1 and each comma adds one, so f() stays at 0 and f(a, b) reaches 2.
  bool argPending = false;
  // Each open bracket is a level of nesting until it closes.
  const TScriptNestingMark nesting;
  int32_t openBrackets = 0;
  const auto openCall = [this]() -> TExCall* {
    return comp_->OpenCalls.empty() ? nullptr : comp_->OpStack[size_t(comp_->OpenCalls.back())].Call;
  };
  bool ended = false;
  while (!ended && !Tokenizer->Eof) {
    TScriptToken& tok = Tokenizer->Token;
    TScriptTokenType cur = tok.Kind;
    if (prev == ttCloseBr &&
        !(cur == ttReserved || cur == ttDelimiter || cur == ttParamdiv || cur == ttOperation || cur == ttBool ||
          cur == ttBoolOp || cur == ttCloseBr || cur == ttSquare || cur == ttCloseSquare || cur == ttRef ||
          cur == ttMethod || cur == ttRange))
      Tokenizer->SyntaxError("; expected");
    // "for x in list index i": the index clause ends the collection.
    if (cur == ttVar && tok.Text == u"index" && (IsOperand(prev) || prev == ttCloseBr || prev == ttCloseSquare)) break;
    // With EndsAtOperand set, a second operand in a row ends the expression here, where the next
    // check would report an error.
    if (EndsAtOperand && IsOperand(prev) && (IsOperand(cur) || cur == ttFunc)) break;
    if (IsOperand(prev) && (IsOperand(cur) || cur == ttFunc) && tok.Text != u"index")
      Tokenizer->SyntaxErrorFmt(-1, "Operation expected but {} found",
                                TokenAsWritten(tok));
    if (prev == ttBool && cur == ttBool) Tokenizer->TokenError("Expression expected");
    if ((IsOperand(prev) || prev == ttVarType || prev == ttTypePref || prev == ttMethod) &&
        (IsOperand(cur) || cur == ttVarType))
      break;
    // A member name without brackets is a complete call with no arguments. In "obj.Count + 1" it
    // must go to the output before "+" is handled, or it would wait on the stack as if its
    // arguments were still to come.
    if (prev == ttMethod && cur != ttBracket && cur != ttSquare) {
      PopToOutput();
      if (!comp_->OpenCalls.empty()) comp_->OpenCalls.pop_back();
    }
    if (argPending && (prev == ttBracket || prev == ttSquare) && cur != ttBracket && cur != ttCloseBr &&
        cur != ttCloseSquare)
      if (TExCall* c = openCall()) c->ArgCount = 1;
    // A further bracket keeps the mark, so in "f((a))" the count is set when a is reached.
    if (cur != ttBracket && cur != ttSquare) argPending = false;

    switch (cur) {
      case ttReserved:
        if ((tok.Reserved == TReservedType::rtIf || tok.Reserved == TReservedType::rtCase ||
             tok.Reserved == TReservedType::rtFunc || tok.Reserved == TReservedType::rtProc) &&
            (prev == ttSpace || prev == ttParamdiv || prev == ttOperation || prev == ttBool || prev == ttBoolOp ||
             prev == ttBracket || prev == ttSquare || prev == ttRange)) {
          if (CompileInline()) {
            // The inline code counts as an operand, so an operator or an end has to follow.
            prev = ttVar;
            Tokenizer->NextSignificant();
          } else {
            prev = ttVar;
          }
          continue;
        }
        if (tok.Reserved == TReservedType::rtFor || tok.Reserved == TReservedType::rtTry ||
            tok.Reserved == TReservedType::rtWhile || tok.Reserved == TReservedType::rtRepeat)
          Tokenizer->SyntaxError("; expected");
        ended = true;
        break;
      case ttDelimiter:
      case ttAssign:
      case ttTypePref: ended = true; break;
      case ttParamdiv: {
        if (OutItems.empty()) {
          ended = true;
          break;
        }
        // Finishes the argument before the comma and leaves the bracket for the next one. Without
        // an open bracket this empties the stack, and the comma then ends the expression.
        PopUntil(10);
        TExCall* c = openCall();
        if (!c || comp_->OpStack.empty()) {
          ended = true;
          break;
        }
        if (c->CallKind == 3 && c->Name == "[") Tokenizer->SyntaxError("Multidimension arrays are not supported");
        ++c->ArgCount;
        break;
      }
      case ttOperation:
      case ttRange:
      case ttBool:
      case ttBoolOp: {
        TExItem item = MakeOperator();
        const bool atOperandPlace = prev == ttParamdiv || prev == ttOperation || prev == ttBool || prev == ttBoolOp ||
                                    prev == ttBracket || prev == ttSquare || prev == ttSpace || prev == ttRange;
        // "x not in s" first pushes "not" as a prefix operator; it is taken off again here and
        // both words become one binary operator.
        if (item.Op == eoIn && prev == ttBoolOp && !comp_->OpStack.empty() && comp_->OpStack.back().Kind == 1 &&
            comp_->OpStack.back().Op == eoNot) {
          comp_->OpStack.pop_back();
          item.Op = eoNotIn;
        } else if (item.Op == eoMinus && atOperandPlace) {
          item.Op = eoUnarMinus;
        } else if (item.Op == eoPlus && atOperandPlace) {
          // A plus sign before an operand is dropped. prev stays as it was, so a minus after it is
          // still seen as a prefix.
          Tokenizer->NextSignificant();
          continue;
        }
        // Prefix operators wait for their operand; binary ones pop what binds tighter.
        if (item.Op != eoNot && item.Op != eoUnarMinus) PopByPriority(ExOperationPriority(item.Op));
        comp_->OpStack.push_back(item);
        break;
      }
      case ttVar: {
        const std::string key = WideToUtf8(tok.Text);
        TScriptValue c;
        THtScriptParser* g = P.GlobalScript;
        // Names are tried as a constant first, the script's before the global one, then as a
        // class, then after "@" as a function, and last as a variable. So a constant hides a
        // variable of the same name.
        if (P.ConstList.Find(key, c) || (g && g->ConstList.Find(key, c))) {
          AddConstant(c);
        } else if (TScriptClass* cls = P.FindClassByName(key)) {
          AddItem(8).ClassRef = cls;
        } else if (TScriptFunc* f = !comp_->OpStack.empty() && comp_->OpStack.back().Kind == 1 && comp_->OpStack.back().Op == eoAddress
                                        ? P.FindFunctionGlobal(key)
                                        : nullptr) {
          // The "@" is used up by the reference; before any other name it stays on the stack as an
          // operator.
          comp_->OpStack.pop_back();
          AddItem(11).FuncRef = f;
        } else {
          AddVariable(tok.RawText.empty() ? tok.Text : tok.RawText);
        }
        break;
      }
      case ttStr: AddText(WideToUtf8(tok.Text)); break;
      case ttNum: AddItem(5).FloatValue = double(tok.FloatValue); break;
      case ttInt:
        // Both limits are exclusive: 2147483646 is the largest number stored as a plain integer,
        // and 2147483647 already goes to the 64-bit kind.
        if (tok.IntValue > -2147483647 && tok.IntValue < 2147483647)
          AddItem(3).IntValue = int32_t(tok.IntValue);
        else
          AddItem(4).Int64Value = tok.IntValue;
        break;
      case ttBracket:
      case ttSquare:
        // "[" right after ".name" opens the member's own arguments: a
        // named indexed property such as list.Values['key'].
        if (cur == ttSquare && prev != ttMethod) {
          // After a value "[" is an index; anywhere else it starts an array literal.
          if (prev == ttVar || prev == ttCloseBr || prev == ttCloseSquare)
            PushCall(true);
          else
            PushArrayLiteral();
          argPending = true;
        }
        EnterScriptNesting(*Tokenizer);
        ++openBrackets;
        PushOperator(10, uint8_t(cur));
        break;
      case ttCloseBr:
      case ttCloseSquare: {
        // A closing bracket that was not opened here belongs to the text around the expression.
        if (openBrackets == 0) {
          ended = true;
          break;
        }
        CloseBracket(cur);
        --openBrackets;
        LeaveScriptNesting();
        break;
      }
      case ttFunc:
        PushCall(false);
        argPending = true;
        break;
      case ttRef: {
        // This operator follows its operand, which is complete in the output by now, so it is
        // added there at once without waiting on the stack.
        const TExItem& last = LastItem();
        if (last.Kind != 7 && last.Kind != 9) Tokenizer->SyntaxError("Variable expected");
        AddItem(1).Op = eoRef;
        break;
      }
      case ttAddress: {
        TExItem item = MakeItem(1);
        item.Op = eoAddress;
        comp_->OpStack.push_back(std::move(item));
        break;
      }
      case ttBoolValue: AddItem(6).BoolValue = tok.Text == u"true"; break;
      case ttVarType:
        // A type name followed by a bracket is compiled as a call; alone it becomes the number of
        // its type.
        if (Tokenizer->Scanner.CurrentChar() == u'(') {
          PushCall(false);
          argPending = true;
          cur = ttFunc;
        } else {
          AddItem(3).IntValue = TypeNameToVarType(tok.Text);
        }
        break;
      case ttMethod: {
        if (!Tokenizer->NextSignificant() || (Tokenizer->Token.Kind != ttVar && Tokenizer->Token.Kind != ttFunc &&
                                              Tokenizer->Token.Kind != ttVarType))
          Tokenizer->SyntaxError("Method name expected");
        PushCall(true);
        cur = Tokenizer->Token.Kind == ttFunc ? ttBracket : ttMethod;
        argPending = true;
        break;
      }
      default: break;
    }
    if (ended) break;
    prev = cur;
    Tokenizer->NextSignificant();
  }
  // The same as in the loop for a member name without brackets, here when it is the last thing in
  // the expression.
  if (prev == ttMethod && !comp_->OpStack.empty() && comp_->OpStack.back().Kind == 9) {
    PopToOutput();
    if (!comp_->OpenCalls.empty()) comp_->OpenCalls.pop_back();
  }
  while (!comp_->OpStack.empty()) {
    if (comp_->OpStack.back().Kind == 10) Tokenizer->SyntaxError(") expected");
    PopToOutput();
  }
  // A short list gives back the room its growth left over (a long one
  // would need both copies at once for it).
  if (OutItems.size() <= 1024 && OutItems.capacity() > OutItems.size()) {
    const size_t room = OutItems.capacity();
    OutItems.shrink_to_fit();
    // Credits only room that was charged before: a list of 5 items cut down from 16 gives back 11.
    if (comp_->ChargedItems == room) {
      comp_->Charge->Credit(int64_t((room - OutItems.capacity()) * sizeof(TExItem)));
      comp_->ChargedItems = OutItems.capacity();
    }
  }
  // The part beside the expression, when compiling made one.
  if (Owner && extra_) ChargeScriptCode(P, *Owner, int64_t(sizeof(TExtra)));
  // Runs after the last text and call have been made, since it counts their lists in full.
  ChargeItems(true);
}

// Inside a compilation an error is reported through the active tokenizer, otherwise through the
// parser's own; with neither an exception is raised directly.
const TExItem& TScriptExpression::LastItem() const {
  if (OutItems.empty()) {
    TScriptTokenizer* t = comp_ ? Tokenizer : Parser ? Parser->Tokenizer.get() : nullptr;
    if (!t) HtRaise<EHtScriptException>("Item index out of range");
    t->SyntaxError("Item index out of range");
    // The error was collected as a warning: an item of no kind stands in.
    static const TExItem none{};
    return none;
  }
  return OutItems.back();
}

// Binds calls whose name was unknown when they were compiled, such as functions registered since
// then. For "free" it presets the global free method, which CallMethod keeps across classes. An
// empty expression stays unprepared.
void TScriptExpression::Prepare() {
  for (TExItem& item : OutItems) {
    if (item.Kind != 9) continue;
    TExCall& call = *item.Call;
    if (call.CallKind == 0 && !call.Target && call.HasName && !call.IsArrayLiteral)
      call.Target = Parser->FindFunctionGlobal(ScriptKey(call.Name));
    else if (call.CallKind == 3 && !call.Target && ScriptKey(call.Name) == "free" && Parser->GlobalScript)
      call.Target = Parser->GlobalScript->FreeMethod;
  }
  Prepared = !OutItems.empty();
}

// Writes the items in postfix order, each call with its argument count: "x + f(1)" gives "x 1 f/1
// +". Items blanked by PushCall are left out, and their class name appears in front of the call
// instead.
std::string TScriptExpression::Dump() const {
  std::string out;
  for (const TExItem& i : OutItems) {
    std::string s;
    switch (i.Kind) {
      case 0: continue;
      case 1: s = ExOperationText(i.Op); break;
      case 2: s = i.HasText ? "'" + i.Str->Text + "'" : "nil"; break;
      case 3: s = std::to_string(i.IntValue); break;
      case 4: s = std::to_string(i.Int64Value); break;
      case 5: s = FloatToScriptString(i.FloatValue); break;
      case 6: s = i.BoolValue ? "true" : "false"; break;
      case 7: s = WideToUtf8(i.Variable()->Name); break;
      case 8: s = i.ClassRef->Name; break;
      case 9: {
        const TExCall& c = *i.Call;
        if (c.IsArrayLiteral || (c.Target && c.Target->Name == "_createarray"))
          s = "[]";
        else
          s = (c.CallKind == 3 ? "." : "") + (c.HasName ? c.Name : c.Target->Name);
        if (c.ClassRef) s = c.ClassRef->Name + s;
        s += "/" + std::to_string(c.ArgCount);
        break;
      }
      case 11: s = "@" + i.FuncRef->Name; break;
      default: s = "?"; break;
    }
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

}  // namespace ht
