// Translation of script functions, statements and compiled expressions into
// JavaScript text.
#include "script/htscriptparse_js.h"

#include "base/htutils_format.h"
#include "script/htscriptparse_stmt.h"

namespace ht {

namespace {

// Ends the whole translation with an exception, so a construct without a JavaScript form never
// yields partial text. Msg is passed as an argument, not as the format, so braces in it stay
// plain.
[[noreturn]] void NoJS(const char* Msg) { HtRaise<EHtScriptException>("{}", Msg); }

// Changes A to Z only; the bytes of longer UTF-8 characters are all above 0x7F and pass unchanged.
// JavaScript tells case apart, so variables and parameters must all be lowered alike.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// "new" is a reserved word in JavaScript. FunctionToJS renames parameters by the same rule, and
// the two must agree or a body would refer to a name its header does not declare.
std::string VarName(const TExVariable* V) {
  std::string n = Lower(WideToUtf8(V ? V->Name : WString()));
  return n == "new" ? "xnew" : n;
}

// Infinities and NaN are written as JavaScript's own names, since no digit pattern can express
// them. The patterns used here have no thousands separator, so a comma in the result can only be a
// decimal sign.
std::string NumberText(double V, std::string_view Pattern) {
  if (!std::isfinite(V)) return V != V ? "NaN" : V > 0 ? "Infinity" : "-Infinity";
  std::string s = FormatFloat(Pattern, V);
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

// How tightly an operator binds in the script, the higher the tighter. "and" ranks with "*" and
// "or" with "+", unlike && and || in JavaScript, which is why Isolated exists beside it.
// Comparisons fall to 0.
int32_t Priority(TExOperation Op) {
  using enum TExOperation;
  switch (Op) {
    case eoNot: case eoAddress: case eoUnarMinus: return 3;
    case eoMul: case eoDiv: case eoDivInt: case eoMod: case eoAnd: case eoShl: case eoShr: return 2;
    case eoPlus: case eoMinus: case eoOr: case eoXor: return 1;
    default: return 0;
  }
}

// Operators whose JavaScript precedence differs from the script's: their
// results are parenthesised inside any other operator.
bool Isolated(TExOperation Op) {
  using enum TExOperation;
  return Op == eoShl || Op == eoShr || Op == eoXor || Op == eoAnd || Op == eoOr || Op == eoIn || Op == eoNotIn ||
         Op == eoIs || Priority(Op) == 0;
}

// A piece of translated text on the operand stack. An Atom can stand inside any operator as it is;
// otherwise Op is the outermost operator of Text, and Wrap decides from it whether parentheses are
// needed.
struct TInfixItem {
  TExOperation Op = TExOperation::eoNone;
  bool Atom = true;
  std::string Text;
};

// Adds parentheses where the text alone would group differently. In a - (b - c) the right operand
// has equal priority and is wrapped, while (a - b) - c needs none. An isolated operator may repeat
// on the left, so a chain of "and" reads a && b && c, but on the right it is wrapped.
std::string Wrap(const TInfixItem& Operand, TExOperation Op, bool Right) {
  if (Operand.Atom) return Operand.Text;
  const int32_t po = Priority(Operand.Op), p = Priority(Op);
  const bool wrap = po < p || (Right && po == p && Op != TExOperation::eoNot && Op != TExOperation::eoUnarMinus) ||
                    (Isolated(Operand.Op) && Operand.Op != Op) || (Right && Isolated(Operand.Op));
  return wrap ? "(" + Operand.Text + ")" : Operand.Text;
}

std::string Join(const std::vector<std::string>& Parts) {
  std::string out;
  for (size_t i = 0; i < Parts.size(); ++i) out += (i ? ", " : "") + Parts[i];
  return out;
}

}  // namespace

// Works byte by byte, and other UTF-8 sequences pass through whole. Both kinds of quotes are
// escaped, so the result fits between either; the callers here add single ones.
std::string JSEscape(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(S[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      // Only the backslash is added here; the slash itself follows in the next round. JavaScript
      // reads an escaped slash in a text as a plain slash, so the value stays the same.
      case '<':
        // "</script>" must not end an inline script element.
        out += i + 1 < S.size() && S[i + 1] == '/' ? "<\\" : "<";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // Two digits are needed, as JavaScript takes exactly two after \x: byte 1 followed by
          // the character 2 gives \x012, still two characters.
          out += fmt::format("\\x{:02X}", c);
        } else if (c == 0xE2 && i + 2 < S.size() && static_cast<unsigned char>(S[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(S[i + 2]) == 0xA8 || static_cast<unsigned char>(S[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end lines in older engines.
          out += static_cast<unsigned char>(S[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // Skips the second and third bytes of the sequence; the loop's own step passes the
          // first.
          i += 2;
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

// The items are in postfix order: operands push their text, operators and calls pop theirs and
// push the combined text, and the last one left is the result. For a + b * c the stack goes a, b,
// c, then "b * c", then the sum. A non-empty Extra becomes one more argument of the call that ends
// the expression.
std::string ExpressionToJS(const TScriptExpression& Expr, const std::string& Indent, const std::string& Extra) {
  using enum TExOperation;
  std::vector<TInfixItem> stack;
  const auto pop = [&stack]() {
    // Reached when an operator or call finds too few operands, and also for an expression without
    // items, through the final pop.
    if (stack.empty()) NoJS("Infix stack is empty");
    TInfixItem t = std::move(stack.back());
    stack.pop_back();
    return t;
  };
  const auto push = [&stack](std::string Text, TExOperation Op = eoNone, bool Atom = true) {
    stack.push_back({Op, Atom, std::move(Text)});
  };
  for (size_t n = 0; n < Expr.OutItems.size(); ++n) {
    const TExItem& item = Expr.OutItems[n];
    switch (item.Kind) {
      case 2: push(item.HasText ? "'" + JSEscape(item.Str->Text) + "'" : "''"); break;
      case 3: push(std::to_string(item.IntValue)); break;
      case 4: push(std::to_string(item.Int64Value)); break;
      case 5: push(NumberText(item.FloatValue, "0.########")); break;
      case 6: push(item.BoolValue ? "true" : "false"); break;
      case 7: push(VarName(item.Variable())); break;
      case 8: push(item.ClassRef ? item.ClassRef->Name : std::string()); break;
      case 9: {
        const TExCall& call = *item.Call;
        std::vector<std::string> args(size_t(std::max(call.ArgCount, 0)));
        // The last argument is on top of the stack, so the list is filled backwards: for f(a, b),
        // b comes off first and goes to index 1. A negative ArgCount gives an empty list.
        for (int32_t i = call.ArgCount - 1; i >= 0; --i) args[size_t(i)] = pop().Text;
        // Only the final item qualifies, so in a target such as o.Items(f(x)) the value goes to
        // Items and not to f.
        if (n + 1 == Expr.OutItems.size() && !Extra.empty()) args.push_back(Extra);
        std::string text;
        if (call.IsArrayLiteral || (call.Target && ScriptKey(call.Target->Name) == "_createarray")) {
          text = "[" + Join(args) + "]";
        } else if (call.CallKind == 3 && call.Name == "[") {
          // The object was pushed before the arguments, so it can be popped only after all of them
          // are off.
          const TInfixItem obj = pop();
          text = (obj.Atom ? obj.Text : "(" + obj.Text + ")") + "[" + Join(args) + "]";
        } else {
          // A call that carries its own name keeps it; otherwise the function record's name is
          // used. Unlike variables, the name keeps its case.
          const std::string name = call.Target && !call.HasName ? call.Target->Name : call.Name;
          text = name + "(" + Join(args) + ")";
          if (call.CallKind == 3) {
            const TInfixItem obj = pop();
            text = (obj.Atom ? obj.Text : "(" + obj.Text + ")") + "." + text;
          }
        }
        push(std::move(text));
        break;
      }
      case 11:
        if (!item.FuncRef) NoJS("Object is not supported in JS");
        // The function is written out in place as a function expression; its body comes back
        // through this translator for its own expressions.
        push(FunctionToJS(*item.FuncRef));
        break;
      // Pushed as an atom, which relies on the inline form bracketing itself, as TTernaryStatement
      // does. An inline case statement raises instead.
      case 12: push(item.Inline->ToJS(Indent, {})); break;
      case 1: {
        const TExOperation op = item.Op;
        if (op == eoRef) NoJS("Pointer reference is not supported in JS");
        if (op == eoAddress) NoJS("Object is not supported in JS");
        // The space before the minus keeps two signs apart: negating -x gives " - -x", where "--x"
        // would be a decrement.
        if (op == eoNot || op == eoUnarMinus) {
          const TInfixItem a = pop();
          push((op == eoNot ? "!" : " -") + Wrap(a, op, true), op, false);
          break;
        }
        // The right operand was pushed last and comes off first; swapping these two lines would
        // turn a - b into b - a.
        const TInfixItem r = pop();
        const TInfixItem l = pop();
        const std::string L = Wrap(l, op, false), R = Wrap(r, op, true);
        std::string text;
        switch (op) {
          case eoPlus: text = L + " + " + R; break;
          case eoMinus: text = L + " - " + R; break;
          case eoMul: text = L + " * " + R; break;
          case eoDiv: text = L + " / " + R; break;
          // The "|0" drops the fraction toward zero: 7 div 2 gives 3 and -7 div 2 gives -3. It
          // binds more loosely than most operators, hence the parentheses around the whole.
          case eoDivInt: text = "(" + L + " / " + R + "|0)"; break;
          case eoMod: text = L + "%" + R; break;
          case eoAnd: text = L + " && " + R; break;
          case eoOr: text = L + " || " + R; break;
          case eoXor: text = L + " ^ " + R; break;
          case eoShl: text = L + " << " + R; break;
          case eoShr: text = L + " >> " + R; break;
          case eoEq: text = L + " == " + R; break;
          case eoNotEQ: text = L + " != " + R; break;
          case eoAbove: text = L + " > " + R; break;
          case eoAboveEq: text = L + " >= " + R; break;
          case eoLess: text = L + " < " + R; break;
          case eoLessEq: text = L + " <= " + R; break;
          case eoIs: text = L + " instanceof " + R; break;
          case eoIn: text = L + " in " + R; break;
          case eoNotIn: text = "!(" + L + " in " + R + ")"; break;
          case eoRange: text = "[" + L + "-" + R + "]"; break;
          default: NoJS("Operator is not supported in JS");
        }
        // The three forms that bring their own brackets count as atoms. The others keep their
        // operator, so that a later Wrap can judge them.
        push(std::move(text), op, op == eoDivInt || op == eoNotIn || op == eoRange);
        break;
      }
      default: break;
    }
  }
  return pop().Text;
}

// BodyOnly leaves out just the header and the closing brace; the declarations of locals and the
// return of the result are still written.
std::string FunctionToJS(const TScriptFunc& Func, bool BodyOnly) {
  std::string out;
  const int32_t params = std::max(Func.ParamCount, 0);
  if (!BodyOnly) {
    out += "function " + (ScriptKey(Func.Name) == "anonymous" ? std::string() : Func.Name) + "(";
    for (int32_t i = 0; i < params; ++i) {
      std::string n = Lower(Func.Params[size_t(i)].Name);
      out += (i ? ", " : "") + (n == "new" ? std::string("xnew") : n);
    }
    out += "){\r\n  ";
  }
  // Locals holds the parameters first, so the variables to declare start at index params.
  for (int32_t i = params; Func.Locals && i < Func.Locals->Count(); ++i) {
    // The result variable gets its own declaration below. In a procedure, without a result type, a
    // local called "result" is an ordinary variable and is declared here.
    if (Func.ResultType && VarName(Func.Locals->GetItem(i)) == "result") continue;
    out += "var " + VarName(Func.Locals->GetItem(i));
    // LocalDefaults may be shorter than Locals. A missing default, or one that is neither a number
    // nor a text, leaves a plain "var x;".
    const TScriptValue d = size_t(i) < Func.LocalDefaults.size() ? Func.LocalDefaults[size_t(i)] : TScriptValue();
    const TVarType t = d.VarType();
    if (IsIntegerVarType(t)) out += " = " + std::to_string(d.ToInt64());
    else if (t == varSingle || t == varDouble || t == varCurrency) out += " = " + NumberText(d.ToDouble(), "0.######");
    else if (IsStringVarType(t)) out += " = '" + JSEscape(d.ToString()) + "'";
    out += ";\r\n  ";
  }
  if (Func.ResultType) out += "var result;\r\n  ";
  // The name passed down is what an exit without a value returns. It is empty for a procedure,
  // which makes such an exit a bare "return;".
  if (Func.Body) out += Func.Body->ToJS("  ", Func.ResultType ? "result" : "");
  if (Func.ResultType) out += "  return result;\r\n";
  if (!BodyOnly) out += "}";
  return out;
}

// ---------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------

std::string TScriptStatement::ToJS(const std::string&, const std::string&) const {
  // Reached by statement kinds that do not override it.
  NoJS("Statement cannot be translated into JavaScript");
}

// Indent is written after each line break but not before the first statement, so the caller must
// already have placed it. The last statement ends with a bare line break, leaving the closing
// brace's indent to the caller.
std::string TScriptStatementSequence::ToJS(const std::string& Indent, const std::string& ResultName) const {
  std::string out;
  for (size_t i = 0; i < Statements.size(); ++i) {
    out += Statements[i]->ToJS(Indent, ResultName);
    out += i + 1 < Statements.size() ? "\r\n" + Indent : "\r\n";
  }
  return out;
}

std::string TAssignStatement::ToJS(const std::string& Indent, const std::string&) const {
  const TScriptExpression& target = TargetExpr();
  // Without a value this is an expression run for its effect, such as a procedure call.
  if (!Value) return ExpressionToJS(target, Indent) + ";";
  const std::string value = ExpressionToJS(*Value, {});
  if (!target.OutItems.empty()) {
    const TExItem& last = target.OutItems.back();
    // The target is a member of an object, not an index. With arguments the value becomes the last
    // one: o.Cells(1) := v gives "o.Cells(1, v);". Without arguments it becomes a property
    // assignment.
    if (last.Kind == 9 && last.Call->CallKind == 3 && last.Call->Name != "[") {
      if (last.Call->ArgCount > 0) return ExpressionToJS(target, Indent, value) + ";";
      std::string t = ExpressionToJS(target, Indent);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      // The translator writes each member as a call, so "o.caption()" loses its last two
      // characters here and the statement becomes "o.caption = v;".
      if (t.size() >= 2 && t.ends_with("()")) t.resize(t.size() - 2);
      return t + " = " + value + ";";
    }
  }
  // Indexed by Operation; a value above 4 falls back to plain assignment.
  static constexpr const char* ops[] = {" = ", " += ", " -= ", " *= ", " /= "};
  return ExpressionToJS(target, Indent) + ops[Operation <= 4 ? Operation : 0] + value + ";";
}

// Both branches always get braces. The blocks inside end in "};", and without braces that
// semicolon would cut an inner "if" off from the "else" that follows.
std::string TIfStatement::ToJS(const std::string& Indent, const std::string& ResultName) const {
  const std::string inner = Indent + "  ";
  std::string out = "if (" + ExpressionToJS(*Condition, Indent) + ") { \r\n" + inner +
                    (ThenStatement ? ThenStatement->ToJS(inner, ResultName) : std::string()) + "\r\n" + Indent + "}";
  if (ElseStatement) out += " else {\r\n" + inner + ElseStatement->ToJS(inner, ResultName) + "\r\n" + Indent + "}";
  return out + ";";
}

// The outer parentheses let ExpressionToJS use the text as an operand without wrapping it again.
std::string TTernaryStatement::ToJS(const std::string& Indent, const std::string&) const {
  return "( " + ExpressionToJS(*Condition, Indent) + " ? " + ExpressionToJS(*ThenValue, Indent) + " : " +
         ExpressionToJS(*ElseValue, Indent) + ")";
}

std::string TForStatement::ToJS(const std::string& Indent, const std::string& ResultName) const {
  // FunctionToJS may have declared this variable already. Repeating "var" in one function is
  // allowed in JavaScript and names the same variable.
  const std::string name = VarName(LoopVar.Var);
  const std::string inner = Indent + "  ";
  std::string out = "for ";
  if (IsIn) {
    // Over the values, as the script's for-in loop runs.
    out += "(var " + name + " of " + ExpressionToJS(*FromExpr, Indent) + ") ";
  } else {
    // A constant start has no expression and is kept in FromConst: from 1 to n gives "i=1; i <=
    // n;i++".
    const std::string from = FromExpr ? ExpressionToJS(*FromExpr, Indent) : std::to_string(FromConst);
    out += "(var " + name + "=" + from + "; " + name + (Downto ? " >= " : " <= ") + ExpressionToJS(*ToExpr, Indent) +
           ";" + name + (Downto ? "--" : "++") + ")";
  }
  return out + "{\r\n" + inner + (Body ? Body->ToJS(inner, ResultName) : std::string()) + "\r\n" + Indent + "};";
}

std::string TWhileStatement::ToJS(const std::string& Indent, const std::string& ResultName) const {
  const std::string inner = Indent + "  ";
  return "while(" + ExpressionToJS(*Condition, Indent) + "){\r\n" + inner +
         (Body ? Body->ToJS(inner, ResultName) : std::string()) + "\r\n" + Indent + "};";
}

// The script loop ends when the condition becomes true, the JavaScript one when it becomes false.
// The inner parentheses make "!" cover the whole condition: until a > 5 gives while(!(a > 5)).
std::string TRepeatStatement::ToJS(const std::string& Indent, const std::string& ResultName) const {
  const std::string inner = Indent + "  ";
  return "do {\r\n" + inner + (Body ? Body->ToJS(inner, ResultName) : std::string()) + "\r\n" + Indent + "} while(!(" +
         ExpressionToJS(*Condition, Indent) + "));";
}

std::string TCaseStatement::ToJS(const std::string& Indent, const std::string& ResultName) const {
  std::string out = "switch (" + ExpressionToJS(*Selector, Indent) + "){\r\n" + Indent;
  for (const TBranch& b : Branches) {
    // Labels sharing a branch are stacked: 1, 2 gives "case 1:" and "case 2:" before one body,
    // which either value reaches.
    for (const auto& label : b.Labels) out += "  case " + ExpressionToJS(*label, Indent) + ":\r\n" + Indent;
    if (b.Statement) out += "    " + b.Statement->ToJS(Indent + "    ", ResultName);
    // Without the break, JavaScript would run on into the next branch.
    out += "\r\n" + Indent + "    break;\r\n" + Indent;
  }
  if (ElseStatement) out += "  default: " + ElseStatement->ToJS(Indent + "    ", ResultName) + "\r\n" + Indent;
  return out + "};";
}

// Ends the translation of the whole expression that contains it, since ExpressionToJS calls this
// for inline items.
std::string TExCaseStatement::ToJS(const std::string&, const std::string&) const {
  NoJS("Inline case statement cannot be translated into JavaScript");
}

// Any flow other than break and continue is a return. Its own value comes first, then the
// enclosing function's result variable, so each enclosing statement must hand ResultName on.
std::string TFlowControlStatement::ToJS(const std::string& Indent, const std::string& ResultName) const {
  if (Flow == HtFlowBreak) return "break;";
  if (Flow == HtFlowContinue) return "continue;";
  const std::string value = Value ? ExpressionToJS(*Value, Indent) : ResultName;
  return value.empty() ? "return;" : "return " + value + ";";
}

// A raise without an expression throws the caught error again, under the name "_e" that
// TTryExceptStatement gives a catch with no variable of its own.
std::string TRaiseStatement::ToJS(const std::string& Indent, const std::string&) const {
  return "throw " + (Expression ? ExpressionToJS(*Expression, Indent) : std::string("_e")) + ";";
}

// No line break is written before the closing braces, unlike in the loops, because a statement
// sequence already ends with one.
std::string TTryExceptStatement::ToJS(const std::string& Indent, const std::string& ResultName) const {
  const std::string inner = Indent + "  ";
  std::string out = "try {\r\n" + inner + (TryBlock ? TryBlock->ToJS(inner, ResultName) : std::string()) + Indent + "}";
  if (IsFinally)
    return out + " finally {\r\n" + inner + (Handler ? Handler->ToJS(inner, ResultName) : std::string()) + Indent + "}";
  const std::string var = ExceptVar.Var ? VarName(ExceptVar.Var) : std::string("_e");
  return out + " catch(" + var + "){\r\n" + inner + (Handler ? Handler->ToJS(inner, ResultName) : std::string()) + Indent +
         "}";
}

}  // namespace ht
