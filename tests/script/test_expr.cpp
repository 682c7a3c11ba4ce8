// Expressions: compilation to postfix, evaluation with the operator rules,
// calls of natives and methods, stores, and the errors of both phases.
#include <gtest/gtest.h>

#include "base/htinit.h"
#include "script/htscriptparse_expr.h"

using namespace ht;

namespace {

// Compiles short expressions and compares their postfix form or their value with the text in a
// table. Values are written as the variant type number, a colon and the text, so an integer 7 and
// a floating point 7 do not match. Exceptions become text as well, cut before the position, which
// lets failing and working expressions share a table. The rows of an evaluation table run in order
// on one parser, so a variable changed by one row is seen by the next.
std::string Describe(const TScriptValue& v) {
  if (v.IsNull()) return "null";
  return std::to_string(v.VarType()) + ":" + v.ToString();
}

std::string Eval(THtScriptParser& s, std::string_view text) {
  auto t = std::make_unique<TScriptTokenizer>(Utf8ToWide(text));
  t->Parser = &s;
  t->ScriptUnit = s.MainUnit;
  // The parser gets the new tokenizer and t keeps the old one. Both ways out swap back; otherwise
  // the parser would be left with the tokenizer of this text.
  std::swap(s.Tokenizer, t);
  TScriptExpression e;
  try {
    // CompileFrom starts at the current token, so the first one has to be read beforehand.
    s.Tokenizer->NextSignificant();
    e.CompileFrom(s);
    std::string r = Describe(e.Evaluate());
    std::swap(s.Tokenizer, t);
    return r;
  } catch (const std::exception& ex) {
    std::swap(s.Tokenizer, t);
    std::string m = ex.what();
    // Without " at line" in the message, find returns npos and substr keeps the whole text.
    return "error: " + m.substr(0, m.find(" at line"));
  }
}

// Compiles without a parser, so names such as a or x need not exist: they are looked up on
// evaluation, not here.
std::string DumpOf(std::string_view text) {
  try {
    TScriptExpression e(Utf8ToWide(text));
    return e.Dump();
  } catch (const std::exception& ex) {
    std::string m = ex.what();
    return "error: " + m.substr(0, m.find(" at line"));
  }
}

class ScriptExpr : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
};

TEST_F(ScriptExpr, CompilesToPostfix) {
  // The number after a slash counts the arguments without the object: a.b.c(1, 2) gives .b/0 and
  // .c/2. As in Pascal, "and" binds tighter than "=", so b and c are joined first in a = b and c =
  // d. A closing bracket that was never opened ends the expression, as in "x )", while a second
  // operand is an error.
  const struct {
    const char* text;
    const char* dump;
  } cases[] = {
      {"1 + 2 * 3", "1 2 3 * +"},
      {"(1 + 2) * 3", "1 2 + 3 *"},
      {"a - b - c", "a b - c -"},
      {"a = b and c = d", "a b c and = d ="},
      {"-x * y", "x neg y *"},
      {"a * -b", "a b neg *"},
      {"a < -b", "a b neg <"},
      {"+5", "5"},
      {"x not in [1, 2]", "x 1 2 []/2 not in"},
      {"[1, 2, 3]", "1 2 3 []/3"},
      {"a[2]", "a 2 .[/1"},
      {"a.b.c(1, 2)", "a .b/0 1 2 .c/2"},
      {"x is integer", "x 3 is"},
      {"'a'..'f'", "'a' 'f' .."},
      {"2147483647", "2147483647"},
      {"1.5", "1.5"},
      {"not a or b", "a not b or"},
      {"x )", "x"},
      {"a b", "error: Operation expected but b found"},
      {"a[1, 2]", "error: Multidimension arrays are not supported"},
      {"(1 + 2", "error: ) expected"},
      {"(1 + 2]", "error: ) expected"},
      {"[1 + 2)", "error: ] expected"},
      {"a.(1)", "error: Method name expected"},
  };
  for (const auto& c : cases) EXPECT_EQ(DumpOf(c.text), c.dump) << c.text;
  // A 64-bit literal item for 2147483647 and above.
  TScriptExpression big(u"2147483647");
  EXPECT_EQ(big.OutItems[0].Kind, 4);
  TScriptExpression small(u"2147483646");
  EXPECT_EQ(small.OutItems[0].Kind, 3);
}

TEST_F(ScriptExpr, EvaluatesOperators) {
  THtScriptParser s(u"");
  s.SetVariable(u"i", TScriptValue::Integer(5));
  // The same number as the literal 2147483647, but unsigned: adding 1 gives 2147483648 here, where
  // the literal wraps to -2147483648.
  s.SetVariable(u"lw", TScriptValue::OfInt(varLongWord, 2147483647));
  // A string that holds a number: t / 4 and -t convert it, yet t itself must still read as the
  // string 10 afterwards.
  s.SetVariable(u"t", TScriptValue::String("10"));
  // Null equals no number, so n = 0 is False and n <> 0 is True; a name that was never set, such
  // as fresh, is an error instead.
  s.SetVariable(u"n", TScriptValue::Null());
  s.SetVariable(u"d", TScriptValue::Date(45000));
  // Integer results wrap at 32 bits: -2147483647 - 2 gives 2147483647 and 65536 * 65536 gives 0.
  // "not" on an integer flips its bits, so not not 1 goes through -2 back to 1. Strings are
  // indexed from 1 and arrays from 0: t[2] is 0, the second character of 10, and [10, 20, 30][1]
  // is 20.
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"1 + 2 * 3", "3:7"},
      {"'3' + 4", "3:7"},
      {"'3' + '4'", "256:34"},
      {"2147483647 + 1", "3:-2147483648"},
      {"lw + 1", "19:2147483648"},
      {"4294967295", "19:4294967295"},
      {"4294967296", "20:4294967296"},
      {"-2147483647 - 2", "3:2147483647"},
      {"65536 * 65536", "3:0"},
      {"t / 4", "5:2.5"},
      {"t", "256:10"},
      {"1.5 + 2", "5:3.5"},
      {"7 / 2", "5:3.5"},
      {"7 div 2", "3:3"},
      {"-7 mod 3", "3:-1"},
      {"1 shl 4", "3:16"},
      {"6 and 3", "3:2"},
      {"6 xor 3", "3:5"},
      {"true and not false", "11:True"},
      {"false or 1", "11:True"},
      {"1 < 2", "11:True"},
      {"'b' > 'a'", "11:True"},
      {"i = 5", "11:True"},
      {"n = 0", "11:False"},
      {"n <> 0", "11:True"},
      {"'c' in ['a'..'f']", "11:True"},
      {"5 in [1, 3..6]", "11:True"},
      {"2 in [1, 3..6]", "11:False"},
      {"2 not in [1, 3..6]", "11:True"},
      {"i is integer", "11:True"},
      {"t is integer", "11:False"},
      {"[10, 20, 30][1]", "3:20"},
      {"-t", "5:-10"},
      {"d + 1", "7:2023-03-16"},
      {"1 + d", "7:2023-03-16"},
      {"(i + 1) * 2", "3:12"},
      {"1 2", "error: Operation expected but 2 found"},
      {"* 3", "error: Error in expression"},
      {"not not 1", "3:1"},
      {"- -1", "3:1"},
      {"1 +", "error: Error in expression"},
      {"i.Foo", "error: Object instance expected. Method: Foo"},
      {"t[2]", "256:0"},
      {"t[3]", "error: String index out of range"},
      {"[1, 2][5]", "error: Array index out of bounds"},
      {"fresh", "error: Variable fresh is not initialized"},
      {"1 div 0", "error: Division by zero"},
      {"Nowhere(1)", "error: Function Nowhere not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.text), c.result) << c.text;
  // Operands keep their values; the stack is back at its base after errors.
  EXPECT_EQ(Eval(s, "t"), "256:10");
}

TEST_F(ScriptExpr, NativeCallsWithDefaultsVarParametersAndOverloads) {
  THtScriptParser s(u"");
  s.RegisterFunction("Cut(S: string; Index: integer = 1; Count: integer = 2147483647): string",
                     [](TScriptNativeCall& c) {
                       const std::string str = c.Args[0]->Value.ToString();
                       // An index below 1 counts as 1 and a negative count as 0.
                       const int64_t from = std::max<int64_t>(c.Args[1]->Value.ToInt64(), 1);
                       const int64_t count = std::max<int64_t>(c.Args[2]->Value.ToInt64(), 0);
                       // The test on from is needed because substr throws when the start lies past
                       // the end. For Cut('hello', 2) it takes everything from offset 1, which is
                       // ello.
                       c.Result = TScriptValue::String(
                           from > int64_t(str.size()) ? "" : str.substr(size_t(from - 1), size_t(count)));
                     });
  // X is a var parameter, so SetValue reaches the caller's n: 41 becomes 42, then 50 with By = 8.
  // The order of the rows matters.
  s.RegisterFunction("Bump(var X: integer; By: integer = 1)", [](TScriptNativeCall& c) {
    c.Args[0]->SetValue(TScriptValue::Integer(c.Args[0]->Value.ToInteger() + c.Args[1]->Value.ToInteger()));
  });
  s.RegisterFunction("Twice(S: string): string",
                     [](TScriptNativeCall& c) { c.Result = TScriptValue::String(c.Args[0]->Value.ToString() + c.Args[0]->Value.ToString()); });
  s.RegisterFunction("Twice(I: integer): integer",
                     [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(c.Args[0]->Value.ToInteger() * 2); });
  // A one-character string passed for a byte arrives as its character code, 65 for A.
  s.RegisterFunction("Code(B: byte): integer",
                     [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(c.Args[0]->Value.ToInteger()); });
  // Overloads need different parameter types; a second function with the same signature is
  // refused.
  EXPECT_THROW(s.RegisterFunction("Twice(I: integer): integer", {}), EHtScriptException);
  s.SetVariable(u"n", TScriptValue::Integer(41));
  // The mismatch text counts the parameters with defaults too: Cut() reports 3 expected, although
  // one argument is enough.
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"Cut('hello', 2, 3)", "256:ell"},
      {"Cut('hello', 2)", "256:ello"},
      {"Cut('hello')", "256:hello"},
      {"copy('hello', '4')", "256:lo"},
      {"Bump(n)", "3:42"},
      {"n", "3:42"},
      {"Bump(n, 8)", "3:50"},
      {"Twice('ab')", "256:abab"},
      {"Twice(21)", "3:42"},
      {"Code('A')", "3:65"},
      {"Cut()", "error: Parameter count mismatch for function Cut. Expected 3 found 0\r\n"
                 "function Cut(S: string; Index: integer = 1; Count: integer = 2147483647): string"},
      {"Cut('a', 1, 2, 3)", "error: Parameter count mismatch for function Cut. Expected 3 found 4\r\n"
                             "function Cut(S: string; Index: integer = 1; Count: integer = 2147483647): string"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.text), c.result) << c.text;

  // A function reference held by a variable is callable by the variable's name.
  TScriptExpression ref;
  s.Tokenizer = std::make_unique<TScriptTokenizer>(u"@Cut");
  s.Tokenizer->Parser = &s;
  s.Tokenizer->NextSignificant();
  ref.CompileFrom(s);
  ASSERT_EQ(ref.OutItems.size(), 1u);
  // The @ yields one item that refers to the function without calling it, so the value can be
  // stored in f and called later with Cut's defaults still in force.
  EXPECT_EQ(ref.OutItems[0].Kind, 11);
  s.SetVariable(u"f", ref.Evaluate());
  EXPECT_EQ(Eval(s, "f('abc', 2)"), "256:bc");

  // External routines are refused unless the host allows them.
  TScriptFunc* ext = s.RegisterFunction("MessageBeep(Kind: integer)", [](TScriptNativeCall&) {});
  // A DLL name makes the function external. The refusal comes although a native handler is
  // registered.
  ext->DllName = "user32";
  EXPECT_EQ(Eval(s, "MessageBeep(0)"), "error: External functions are disabled");
}

TEST_F(ScriptExpr, DepthLimitEndsRunawayRecursion) {
  THtScriptParser s(u"");
  THtScriptParser* sp = &s;
  // Calls itself through the evaluator: evaluating "Again(1) + 1" enters this handler again, with
  // no end of its own.
  s.RegisterFunction("Again(n: integer): integer", [sp](TScriptNativeCall& c) {
    TScriptExpression e;
    e.Parser = sp;
    auto t = std::make_unique<TScriptTokenizer>(u"Again(1) + 1");
    t->Parser = sp;
    t->NextSignificant();
    std::swap(sp->Tokenizer, t);
    e.CompileFrom(*sp);
    // The old tokenizer returns before Evaluate, which works from the compiled items; so no level
    // goes deeper with a borrowed tokenizer in place.
    std::swap(sp->Tokenizer, t);
    c.Result = e.Evaluate();
  });
  EXPECT_EQ(Eval(s, "Again(1)"), "error: Nesting too deep: more than 200 levels of calls");
  // After the error has unwound the nested calls, the parser must still evaluate normally.
  EXPECT_EQ(Eval(s, "1 + 1"), "3:2");
}

}  // namespace
