// Compiled function bodies: every program gives the same output, result,
// error (message and line) and step count as its statement tree, and a step
// budget ends it at the same step whatever the limit.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "base/htinit.h"
#include "script/htscriptparse_bodycode.h"
#include "script/htscriptparse_debug.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;

namespace {

class CompiledBody : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override { HtFinalize(); }
};

struct TOutcome {
  std::string Text;  // output, then the result or the error
  int64_t Steps = 0;
  int64_t ShortRuns = 0;  // operations a compiled body finished the short way
  int64_t Misses = 0;     // operations a compiled body tried and left to the tree
};

// Declares the functions of Program, then calls F(Arg) with the step limit
// Limit (0: none); Tree leaves every body to its statement tree.
TOutcome Call(const char* Program, int32_t Arg, bool Tree, int64_t Limit) {
  THtScriptParser s(Utf8ToWide(Program));
  TOutcome o;
  RegisterCorpusLibrary(s, o.Text);
  try {
    s.Run();
  } catch (const std::exception& e) {
    ADD_FAILURE() << Program << ": " << e.what();
    return o;
  }
  for (TScriptFunc* f : s.Functions) f->CompileTried = Tree;
  s.SetBudget(Limit, 0);
  const TScriptValue args[] = {TScriptValue::Integer(Arg)};
  try {
    TScriptValue r;
    s.CallFunction("F", args, r);
    o.Text += "= " + CorpusText(r);
  } catch (const std::exception& e) {
    o.Text += std::string("error: ") + e.what() + " line " + std::to_string(s.ErrorLine);
  }
  o.Steps = s.Steps;
  if (Limit == 0) {
    EXPECT_EQ(s.FindFunction("f")->Compiled == nullptr, Tree);
  }
  for (TScriptFunc* f : s.Functions)
    if (f->Compiled)
      for (const TBodyOp& op : f->Compiled->Ops) {
        o.ShortRuns += op.Runs;
        o.Misses += op.Misses;
      }
  return o;
}

struct TProgram {
  const char* Text;
  int32_t Arg;
  const char* Expected;  // the output and result, up to the error's line
};

const char* const kFloatSort =
    "function F(n: integer): string; var a: array of double; i, j, x: integer; t, s: double; begin\n"
    "SetLength(a, n); x := 7; for i := 0 to n - 1 do begin x := (x * 1103 + 12345) mod 65536; a[i] := x * 0.001 - 20; end;\n"
    "for i := n - 1 downto 1 do for j := 0 to i - 1 do\n"
    "if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t; end;\n"
    "s := 0; for i := 0 to n - 1 do s := s + a[i] * (i + 1) / n;\n"
    "result := FloatToStr(a[0]) + ' ' + FloatToStr(a[n - 1]) + ' ' + FloatToStr(s); end;";

// Characters of 8-bit texts read by an index, compared with each other and
// with texts of one byte, both ways and by every comparison (bytes beyond
// ASCII included); characters kept in locals, joined, passed and indexed
// out of range; a wide text indexed.
const char* const kCharacters =
    "function P(x: string): boolean; begin result := x = 'b'; end;\n"
    "function F(n: integer): string; var s, x, acc: string; i, j, c: integer; w: hstring; begin\n"
    "c := 0; acc := ''; s := 'abZ' + IntToStr(n) + '\xC3\xA9" "ba'; w := 'xyz';\n"
    "for i := 1 to Length(s) do for j := 1 to Length(s) do begin\n"
    "if s[i] = s[j] then c := c + 1; if s[i] <> s[j] then c := c + 2; if s[i] < s[j] then c := c + 4;\n"
    "if s[i] >= s[j] then c := c + 8; if s[i] > 'a' then c := c + 16; if 'b' <= s[j] then c := c + 32;\n"
    "if (s[i] = 'b') and (j > i) then c := c + 64; if s[i] + s[j] = 'ab' then c := c + 128; end;\n"
    "for i := 1 to Length(s) do begin x := s[i]; if P(s[i]) then acc := acc + x + s[i];\n"
    "if s[i] = x then c := c + 1; if w[i mod 3 + 1] = 'y' then c := c + 1000; end;\n"
    "for i := 1 to n do if s[i] = 'Z' then acc := acc + s[i - 1];\n"
    "result := acc + ' ' + IntToStr(c); end;";

const TProgram kPrograms[] = {
    {"function F(n: integer): integer; var i, r: integer; begin r := 0;\n"
     "for i := 1 to n do r := (r + i*3 + i mod 7) mod 1000003; result := r; end;",
     50, "= 3973"},
    {"function F(n: integer): integer; var a: array of boolean; i, j, c: integer; begin\n"
     "SetLength(a, n + 1); for i := 0 to n do a[i] := false; c := 0;\n"
     "for i := 2 to n do if not a[i] then begin c := c + 1; j := i + i;\n"
     "while j <= n do begin a[j] := true; j := j + i; end; end; result := c; end;",
     60, "= 17"},
    {"function F(n: integer): integer; var i, x, steps: integer; begin steps := 0;\n"
     "for i := 1 to n do begin x := i; while x <> 1 do begin\n"
     "if x mod 2 = 0 then x := x div 2 else x := 3 * x + 1; steps := steps + 1; end; end;\n"
     "result := steps; end;",
     12, "= 90"},
    {"function Fib(n: integer): integer; begin if n < 2 then result := n else result := Fib(n - 1) + Fib(n - 2) end;\n"
     "function F(n: integer): integer; begin result := Fib(n) end;",
     9, "= 34"},
    // Elements read by a local index, with and without "not", of both
    // kinds and of neither.
    {"function F(n: integer): integer; var a: array of integer; b: array of boolean; i, k: integer; begin\n"
     "SetLength(a, n); SetLength(b, n); k := 0; for i := 0 to n - 1 do begin a[i] := i * 3; b[i] := i mod 3 = 0; end;\n"
     "a[1] := true; b[4] := 7; a[5] := 2.5;\n"
     "for i := 0 to n - 1 do begin if not b[i] then k := k + 1; if b[i] then k := k + a[i];\n"
     "if not a[i] then k := k + 1000; end; result := k; end;",
     7, "= 6043"},
    // Repeat with break and continue; a downward loop whose body moves its
    // variable; a loop that runs no pass.
    {"function F(n: integer): integer; var i, k: integer; begin k := 0; i := 0;\n"
     "repeat i := i + 1; if i mod 3 = 0 then continue; if i > n then break; k := k + i; until i >= 2 * n;\n"
     "for i := n downto 1 do begin k := k + i; i := i - 1; end;\n"
     "for i := 5 to 4 do k := 0; result := k * 100 + i; end;",
     10, "= 9200"},
    {"function F(n: integer): integer; var i: integer; begin result := 0;\n"
     "for i := 1 to n do begin result := result + i; i := i + 2; WriteLn(i); end; end;",
     8, "3\n6\n9\n12\n15\n18\n21\n24\n= 92"},
    // A variant local that changes kind midway; a boolean into an integer
    // local; integers that wrap.
    {"function F(n: integer): string; var i: integer; v: variant; b: integer; begin v := 0;\n"
     "for i := 1 to n do begin if i = 3 then v := 'x' + IntToStr(v);\n"
     "if i >= 3 then v := v + IntToStr(i) else v := v + i; end;\n"
     "b := n > 2; result := v + '/' + IntToStr(b) + '/' + IntToStr(n * 1000000 * 1000); end;",
     5, "= x3345/"},
    // Break and continue out of statements the tree runs (case, try).
    {"function F(n: integer): integer; var i, k: integer; begin k := 0; i := 0;\n"
     "while i < n do begin i := i + 1; case i of 2: continue; 7: break; end;\n"
     "try if i = 5 then break; k := k + i; finally k := k + 100; end; end; result := k * 10 + i; end;",
     9, "= 4085"},
    // Exit with a value from inside loops; exit without one.
    {"function G(n: integer): integer; var i: integer; begin for i := 1 to n do while true do\n"
     "if i = 4 then exit(i * 11) else break; result := -1; end;\n"
     "function H(n: integer): integer; begin result := n; if n > 0 then exit; result := 0; end;\n"
     "function F(n: integer): integer; begin result := G(n) + H(n) + G(2); end;",
     6, "= 49"},
    // Errors: division by zero and an index out of bounds inside loops.
    {"function F(n: integer): integer; var i, r: integer; begin r := 0;\n"
     "for i := n downto 0 do\n"
     "r := r + 100 div i; result := r; end;",
     4, "error: Division by zero line 2"},
    {"function F(n: integer): integer; var a: array of integer; i: integer; begin SetLength(a, n);\n"
     "i := 0; while true do begin\n"
     "a[i] := i * i; i := i + 1; end; end;",
     5, "error: Array index out of bounds at line 2"},
    // Comparisons of every kind, of two locals and of a local and a
    // constant, both ways; a variant that stops being an integer midway.
    {"function F(n: integer): integer; var i, k, m: integer; v: variant; begin k := 0; m := 3; v := 0;\n"
     "for i := 0 to n do begin if i = m then k := k + 1; if i <> 3 then k := k + 2; if i > m then k := k + 4;\n"
     "if i >= 3 then k := k + 8; if i < m then k := k + 16; if i <= 3 then k := k + 32; if m = i then k := k + 64;\n"
     "if i <> m then k := k + 128; if v < 2 then k := k + 256; if i = 4 then v := 2.5; v := i; end; result := k; end;",
     6, "= 1833"},
    // Values with calls into locals of each kind: integer and boolean
    // parameters, a boolean result, a variant local, a result never set
    // (no integer), a boolean passed for an integer parameter, a callee
    // with a text local.
    {"function G(a: integer; b: boolean): integer; var s: string; begin s := IntToStr(a) + 'x';\n"
     "if b then result := a * 2 else result := Length(s); end;\n"
     "function B(a: integer): boolean; begin result := a mod 2 = 0; end;\n"
     "function Z(a: integer): integer; begin if a > 3 then result := a; end;\n"
     "function I(a: integer): integer; begin result := a + 1; end;\n"
     "function F(n: integer): integer; var i, k: integer; t: boolean; v: variant; begin k := 0; t := false;\n"
     "for i := 1 to n do begin k := k + G(i, i mod 3 = 0) + G(i + 1, t); t := B(i) and B(k);\n"
     "v := G(i, true) + 1; k := k + v + Z(i) + I(t); end; result := k; end;",
     6, "= 111"},
    // An error inside a callee reached the direct way; calls nested
    // beyond the limit.
    {"function D(a: integer): integer; begin result := 100 div a; end;\n"
     "function F(n: integer): integer; var i, k: integer; begin k := 0; for i := n downto 0 do\n"
     "k := k + D(i) * 2; result := k; end;",
     4, "error: Division by zero line 2"},
    {"function R(n: integer): integer; begin if n = 0 then result := 0 else\n"
     "result := R(n - 1) + 1; end;\n"
     "function F(n: integer): integer; begin result := R(n) + R(n * 10); end;",
     40, "error: Nesting too deep: more than 200 levels of calls"},
    // A global counted along; a function called as a statement.
    {"var g: integer;\nprocedure P(k: integer); begin g := g + k; end;\n"
     "function F(n: integer): integer; var i: integer; begin g := 0; for i := 1 to n do P(i); result := g; end;",
     6, "= 21"},
    // Floats: a bubble sort of an array of floats, a weighted sum mixing
    // integers and floats with "/".
    {kFloatSort, 24, "= -17.214 44.674 377.548416666667"},
    {kCharacters, 7, "= bbbbb 6028"},
    {kCharacters, 20, "error: String index out of range at line 9"},
    // Locals of both kinds and a variant, float constants, negation,
    // division of integers, a float divided by 0.0, NaN compared.
    {"function F(n: integer): string; var i, k, c: integer; x, y, z: double; v: variant; begin\n"
     "x := 0.5; y := 0; k := 3; c := 0; z := 0.5;\n"
     "for i := 1 to n do begin x := x * 1.5 + k; y := y - x / i; v := k / 2 + v; if x > y then c := c + 1;\n"
     "z := z + x; z := z - k; z := x - z; if z > 2 then c := c + 3000;\n"
     "if y <= -x then c := c + 10; if x = 2.75 then c := c + 100; x := -x; y := y + 0.25; end;\n"
     "v := x / y; y := y / 0.0; x := y - y; if x = 1 then c := c + 1000; if x < 1 then c := c + 2000;\n"
     "result := FloatToStr(v) + ' ' + FloatToStr(y) + ' ' + FloatToStr(z) + ' ' + IntToStr(c); end;",
     9, "= 9.69809723840543 -Inf 2.5 16055"},
};

TEST_F(CompiledBody, ProgramsGiveWhatTheirStatementTreeGives) {
  for (const TProgram& p : kPrograms) {
    const TOutcome compiled = Call(p.Text, p.Arg, false, 0);
    const TOutcome tree = Call(p.Text, p.Arg, true, 0);
    EXPECT_TRUE(compiled.Text.starts_with(p.Expected)) << p.Text << "\n" << compiled.Text;
    EXPECT_EQ(compiled.Text, tree.Text) << p.Text;
    EXPECT_EQ(compiled.Steps, tree.Steps) << p.Text;
    EXPECT_GT(compiled.ShortRuns, 0) << p.Text;
  }
}

// Characters of a text compared in a loop take the short way: a body
// that reads the digits of numbers leaves no comparison to the tree.
TEST_F(CompiledBody, CharacterComparisonsTakeTheShortWay) {
  const char* const palindromes =
      "function F(n: integer): integer; var i, j, k, c: integer; s: string; same: boolean; begin c := 0;\n"
      "for i := 1 to n do begin s := IntToStr(i); same := true; j := 1; k := Length(s);\n"
      "while same and (j < k) do begin if s[j] <> s[k] then same := false; j := j + 1; k := k - 1; end;\n"
      "if same then c := c + 1; end; result := c; end;";
  const TOutcome compiled = Call(palindromes, 2000, false, 0);
  EXPECT_EQ(compiled.Text, "= 118");
  EXPECT_EQ(compiled.Text, Call(palindromes, 2000, true, 0).Text);
  EXPECT_GT(compiled.ShortRuns, 2000 * 4);
  EXPECT_EQ(compiled.Misses, 0);
}

// Global variables in the integer form and in compiled bodies: every
// program gives the same output, result, error and steps as when every
// global is read through a hook (the general way), whatever the step limit.
TOutcome CallWithHooks(const char* Program, int32_t Arg, bool Hooks, int64_t Limit) {
  THtScriptParser s(Utf8ToWide(Program));
  TOutcome o;
  RegisterCorpusLibrary(s, o.Text);
  if (Hooks) {
    s.OnGetVariable = [](TExVariable&) {};
    s.OnSetVariable = [](TExVariable&) {};
  }
  try {
    s.Run();
  } catch (const std::exception& e) {
    ADD_FAILURE() << Program << ": " << e.what();
    return o;
  }
  s.SetBudget(Limit, 0);
  const TScriptValue args[] = {TScriptValue::Integer(Arg)};
  try {
    TScriptValue r;
    s.CallFunction("F", args, r);
    o.Text += "= " + CorpusText(r);
  } catch (const std::exception& e) {
    o.Text += std::string("error: ") + e.what() + " line " + std::to_string(s.ErrorLine);
  }
  o.Steps = s.Steps;
  for (TScriptFunc* f : s.Functions)
    if (f->Compiled)
      for (const TBodyOp& op : f->Compiled->Ops) {
        o.ShortRuns += op.Runs;
        o.Misses += op.Misses;
      }
  return o;
}

const TProgram kGlobalPrograms[] = {
    // A tree in global arrays, built and summed by recursive functions.
    {"var L, R, V: array of integer; C: integer;\n"
     "function Build(d: integer): integer; var n: integer; begin n := C; C := C + 1; V[n] := n mod 5;\n"
     "if d = 0 then begin L[n] := -1; R[n] := -1; end else begin L[n] := Build(d - 1); R[n] := Build(d - 1); end;\n"
     "result := n; end;\n"
     "function Walk(n: integer): integer; begin if n < 0 then result := 0 else result := V[n] + Walk(L[n]) + Walk(R[n]); end;\n"
     "function F(n: integer): integer; begin SetLength(L, 2 shl n); SetLength(R, 2 shl n); SetLength(V, 2 shl n);\n"
     "C := 0; result := Walk(Build(n)) * 1000 + C; end;",
     4, "= 60031"},
    // A global changed by a callee between two reads of one expression, and
    // read again after the call.
    {"var G: integer;\nfunction Bump(): integer; begin G := G + 10; result := 1; end;\n"
     "function F(n: integer): integer; begin G := n; result := G + Bump() + G; WriteLn(G); end;",
     1, "11\n= 23"},
    // Globals that change kind, a global of no value (counts as 0), an index out of bounds
    // and a division by zero through globals.
    {"var G, H: variant;\nfunction F(n: integer): integer; var i, k: integer; begin G := 0; k := 0;\n"
     "for i := 1 to n do begin if i = 3 then G := 'x'; if i = 4 then G := 2.5; if i = 5 then G := 7;\n"
     "k := k + Length(IntToStr(i)) + i * 2; if i <> 3 then k := k + G * 2; WriteLn(G); end;\n"
     "result := k + H; end;",
     6, "0\n0\nx\n2.5\n7\n7\n= 81"},
    {"var A: array of integer; D: integer;\nfunction F(n: integer): integer; var i: integer; begin SetLength(A, n); D := n + 10;\n"
     "for i := 0 to n do begin A[i] := 100 div D; D := D - 1; end; result := A[0]; end;",
     5, "error: Array index out of bounds"},
    {"var A: array of integer; D: integer;\nfunction F(n: integer): integer; var i: integer; begin SetLength(A, n + 2); D := n;\n"
     "for i := 0 to n do begin A[i] := 100 div D; D := D - 1; end; result := A[0]; end;",
     5, "error: Division by zero"},
    // A global array copied into another global: changing one leaves the
    // other; booleans in a global array read in conditions.
    {"var A, B: array of integer; S: array of boolean;\n"
     "function F(n: integer): integer; var i, k: integer; begin SetLength(A, n); SetLength(S, n); k := 0;\n"
     "for i := 0 to n - 1 do begin A[i] := i; S[i] := i mod 2 = 0; end; B := A;\n"
     "for i := 0 to n - 1 do begin A[i] := A[i] * 10; if S[i] then k := k + B[i]; if not S[i] then k := k + A[i]; end;\n"
     "result := k * 1000 + B[n - 1]; end;",
     6, "= 96005"},
};

TEST_F(CompiledBody, GlobalsGiveWhatTheGeneralWayGives) {
  for (const TProgram& p : kGlobalPrograms) {
    const TOutcome fast = CallWithHooks(p.Text, p.Arg, false, 0);
    const TOutcome general = CallWithHooks(p.Text, p.Arg, true, 0);
    EXPECT_TRUE(fast.Text.starts_with(p.Expected)) << p.Text << "\n" << fast.Text;
    EXPECT_EQ(fast.Text, general.Text) << p.Text;
    EXPECT_EQ(fast.Steps, general.Steps) << p.Text;
    for (int64_t limit = 1; limit <= fast.Steps + 1; limit += 1 + fast.Steps / 150) {
      const TOutcome a = CallWithHooks(p.Text, p.Arg, false, limit);
      const TOutcome b = CallWithHooks(p.Text, p.Arg, true, limit);
      ASSERT_EQ(a.Text, b.Text) << p.Text << "\nlimit " << limit;
      ASSERT_EQ(a.Steps, b.Steps) << p.Text << "\nlimit " << limit;
    }
  }
  // Reads of global arrays run the short way in a compiled body, unless a
  // hook asks for their values.
  const TProgram& last = kGlobalPrograms[std::size(kGlobalPrograms) - 1];
  EXPECT_GT(CallWithHooks(last.Text, last.Arg, false, 0).ShortRuns,
            CallWithHooks(last.Text, last.Arg, true, 0).ShortRuns);
}

// A float loop runs on the short way: every comparison of the sort's
// elements and every step of its weighted sum, not only the integer steps
// around them.
TEST_F(CompiledBody, FloatLoopsRunTheShortWay) {
  const int32_t n = 40;
  const TOutcome compiled = Call(kFloatSort, n, false, 0);
  const TOutcome tree = Call(kFloatSort, n, true, 0);
  EXPECT_EQ(compiled.Text, tree.Text);
  EXPECT_EQ(compiled.Steps, tree.Steps);
  // n*(n-1)/2 comparisons, n elements made and summed.
  EXPECT_GE(compiled.ShortRuns, n * (n - 1) / 2 + 2 * n);
}

// One operation on two values, worked out by a compiled body, by the
// expression's own number form (the body left to its statement tree, the
// function called a second time) and by the general evaluation (a
// breakpoint on a line never reached keeps every short way off): the same
// kind and the same bits, or the same error.
TEST_F(CompiledBody, FloatOperationsGiveTheGeneralResultBitForBit) {
  enum { kBody, kForm, kGeneral };
  struct TRun {
    std::string Text;
    int64_t ShortRuns = 0;
  };
  const auto run = [](const std::string& Op, const TScriptValue& X, const TScriptValue& Y, int Way) {
    // F: local op local; G: local op constant, then its result op
    // constant; each into a local of the result's type.
    const bool arith = Op == "+" || Op == "-" || Op == "*" || Op == "/";
    const std::string type = arith ? "double" : "boolean";
    const std::string program = "function F(x, y: variant): variant; var v: " + type + "; begin v := x " + Op +
                                " y; result := v; end;\n"
                                "function G(x, y: variant): variant; var v: " + type + "; begin v := (x " + Op +
                                " 3) " + (arith ? Op + " 2" : "= true") + "; result := v; end;\n";
    THtScriptParser s(Utf8ToWide(program));
    s.Run();
    if (Way == kGeneral) AddScriptBreakpoint(s, *s.MainUnit, 1000);
    if (Way == kForm)
      for (TScriptFunc* f : s.Functions) f->CompileTried = true;
    const auto describe = [](const TScriptValue& V) {
      if (V.VarType() == varDouble)
        return "double " + std::to_string(std::bit_cast<uint64_t>(V.DoubleValue()));
      return std::to_string(int(V.VarType())) + " " + std::to_string(V.IntValue());
    };
    TRun out;
    const TScriptValue args[] = {X, Y};
    for (const char* name : {"F", "G"}) {
      try {
        TScriptValue r;
        s.CallFunction(name, args, r);
        if (Way == kForm) s.CallFunction(name, args, r);
        out.Text += describe(r) + "; ";
      } catch (const std::exception& e) {
        out.Text += std::string("error: ") + e.what() + "; ";
      }
    }
    for (TScriptFunc* f : s.Functions)
      if (f->Compiled)
        for (const TBodyOp& op : f->Compiled->Ops) out.ShortRuns += op.Runs;
    return out;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const auto D = [](double V) { return TScriptValue::Double(V); };
  const auto I = [](int32_t V) { return TScriptValue::Integer(V); };
  struct TCase {
    TScriptValue X, Y;
    bool Short;  // the compiled body finishes F the short way
  };
  const TCase cases[] = {
      {D(1.5), D(2.25), true},
      {D(1.5), I(2), true},  // mixed: the integer taken as a float
      {I(7), D(0.1), true},
      {I(2147483647), D(1.0), true},
      {D(1e308), D(10), true},  // overflow to infinity
      {D(1.0), D(0.0), true},   // a float divisor of 0: infinity
      {D(-1.0), D(-0.0), true},
      {D(0.0), D(0.0), true},  // NaN
      {D(nan), D(1.0), true},  // NaN compares equal to everything
      {D(nan), D(nan), true},
      {D(inf), D(inf), true},
      {D(-inf), I(0), true},
      {I(7), I(0), false},            // "/" of integers by 0 raises
      {I(-2147483647 - 1), I(-1), false},
      {TScriptValue::Boolean(true), D(1.0), false},  // a boolean and a float: the general rules
      {TScriptValue::String("2.5"), D(1.0), false},
  };
  for (const char* op : {"+", "-", "*", "/", "=", "<>", "<", "<=", ">", ">="}) {
    for (const TCase& c : cases) {
      const TRun general = run(op, c.X, c.Y, kGeneral);
      const TRun body = run(op, c.X, c.Y, kBody);
      const TRun form = run(op, c.X, c.Y, kForm);
      const std::string what = std::string(op) + " on " + c.X.ToString() + ", " + c.Y.ToString();
      EXPECT_EQ(body.Text, general.Text) << what;
      EXPECT_EQ(form.Text, general.Text) << what;
      EXPECT_EQ(general.ShortRuns, 0) << what;
      // Integer "/" by a number other than 0 is a float the short way too.
      const bool intDiv = std::string(op) == "/" && c.X.VarType() == varInteger && c.Y.VarType() == varInteger;
      if (c.Short || (intDiv && c.Y.IntValue() != 0)) {
        EXPECT_GT(body.ShortRuns, 0) << what;
      }
    }
  }
}

// Characters of texts compared, joined and kept, in a compiled body and in
// the integer form, give what the general way gives: texts of every pair
// of bytes (beyond ASCII, of two cases, equal), a wide text, a number and
// an index out of range.
TEST_F(CompiledBody, CharacterOperationsGiveTheGeneralResult) {
  enum { kBody, kForm, kGeneral };
  struct TRun {
    std::string Text;
    int64_t ShortRuns = 0;
  };
  const auto run = [](const std::string& Op, const TScriptValue& X, const TScriptValue& Y, int Way) {
    // F: a character op a character; G: each op a text of one byte, both
    // ways; H: a character op a character as a condition; K: a character
    // kept in a local, then joined.
    const std::string program =
        "function F(x, y: variant; i: integer): variant; var v: variant; begin v := x[i] " + Op +
        " y[i]; result := v; end;\n"
        "function G(x, y: variant; i: integer): variant; var v: variant; begin v := (x[i] " + Op + " 'b') = ('b' " +
        Op + " y[i]); result := v; end;\n"
        "function H(x, y: variant; i: integer): variant; var v: variant; begin if x[i] " + Op +
        " y[i] then v := 1 else v := 2; result := v; end;\n"
        "function K(x, y: variant; i: integer): variant; var v: variant; begin v := x[i]; result := v + y[i]; end;\n";
    THtScriptParser s(Utf8ToWide(program));
    s.Run();
    if (Way == kGeneral) AddScriptBreakpoint(s, *s.MainUnit, 1000);
    if (Way == kForm)
      for (TScriptFunc* f : s.Functions) f->CompileTried = true;
    TRun out;
    for (const int32_t i : {1, 2}) {
      const TScriptValue args[] = {X, Y, TScriptValue::Integer(i)};
      for (const char* name : {"F", "G", "H", "K"}) {
        try {
          TScriptValue r;
          s.CallFunction(name, args, r);
          if (Way == kForm) s.CallFunction(name, args, r);
          out.Text += std::to_string(int(r.VarType())) + " " + r.ToString() + "; ";
        } catch (const std::exception& e) {
          out.Text += std::string("error: ") + e.what() + "; ";
        }
      }
    }
    for (TScriptFunc* f : s.Functions)
      if (f->Compiled)
        for (const TBodyOp& op : f->Compiled->Ops) out.ShortRuns += op.Runs;
    return out;
  };
  const auto T = [](std::string_view V) { return TScriptValue::String(V); };
  const TScriptValue cases[][2] = {
      {T("ab"), T("ba")},        {T("aa"), T("aa")},           {T("Ab"), T("ab")},
      {T("\xC3\xA9"), T("a\xC3")}, {T("b\x7F"), T("\x80" "b")},     {T("a"), T("ab")},
      {TScriptValue::Wide(u"ab"), T("ab")}, {TScriptValue::Integer(12), T("12")},
  };
  for (const char* op : {"=", "<>", "<", "<=", ">", ">=", "+"}) {
    for (const auto& c : cases) {
      const TRun general = run(op, c[0], c[1], kGeneral);
      const TRun body = run(op, c[0], c[1], kBody);
      const TRun form = run(op, c[0], c[1], kForm);
      const std::string what = std::string(op) + " on " + c[0].ToString() + ", " + c[1].ToString();
      EXPECT_EQ(body.Text, general.Text) << what;
      EXPECT_EQ(form.Text, general.Text) << what;
      EXPECT_EQ(general.ShortRuns, 0) << what;
      if (std::string(op) != "+" && c[0].VarType() == varString && c[1].VarType() == varString) {
        EXPECT_GT(body.ShortRuns, 0) << what;
      }
    }
  }
}

// Length of a variable in a compiled body and in the integer form gives
// what the general way gives: of texts, arrays, bytes, a wide text and a
// number, of locals, a global, a variant parameter and a var parameter.
TEST_F(CompiledBody, LengthOfAVariableGivesTheGeneralResult) {
  enum { kBody, kForm, kGeneral };
  const char* const program =
      "var G: string;\n"
      "procedure Grow(var t: string; n: integer); var i: integer; begin\n"
      "for i := 1 to n do if Length(t) < 6 then t := t + 'x'; end;\n"
      "function F(x: variant; n: integer): variant; var i, c: integer; a: array of integer; b: TBytes; s: string;\n"
      "w: hstring; begin c := 0; SetLength(a, n); s := x; G := x; b := StringtoBytes(s); w := s;\n"
      "for i := 1 to n do begin c := c + Length(x) + Length(a) * 10 + Length(G) * 100 + Length(b) * 1000;\n"
      "if Length(s) > i then c := c + 10000; if Length(w) = i then c := c + 100000; end;\n"
      "Grow(s, n); result := IntToStr(c) + ' ' + s + ' ' + IntToStr(Length(s)); end;\n";
  const auto run = [&](const TScriptValue& X, int Way, int64_t* ShortRuns) {
    THtScriptParser s(Utf8ToWide(program));
    s.Run();
    if (Way == kGeneral) AddScriptBreakpoint(s, *s.MainUnit, 1000);
    if (Way == kForm)
      for (TScriptFunc* f : s.Functions) f->CompileTried = true;
    const TScriptValue args[] = {X, TScriptValue::Integer(4)};
    std::string text;
    try {
      TScriptValue r;
      s.CallFunction("F", args, r);
      if (Way == kForm) s.CallFunction("F", args, r);
      text = r.ToString() + " steps " + std::to_string(s.Steps);
    } catch (const std::exception& e) {
      text = std::string("error: ") + e.what();
    }
    if (ShortRuns)
      for (TScriptFunc* f : s.Functions)
        if (f->Compiled)
          for (const TBodyOp& op : f->Compiled->Ops) *ShortRuns += op.Runs;
    return text;
  };
  const TScriptValue cases[] = {TScriptValue::String("abc"), TScriptValue::String(""),
                                TScriptValue::String("h\xC3\xA9llo"), TScriptValue::Wide(u"h\u00e9llo"),
                                TScriptValue::Integer(12345), TScriptValue::Double(2.5)};
  for (const TScriptValue& x : cases) {
    int64_t shortRuns = 0, generalRuns = 0;
    const std::string general = run(x, kGeneral, &generalRuns);
    EXPECT_EQ(run(x, kBody, &shortRuns), general) << x.ToString();
    EXPECT_EQ(run(x, kForm, nullptr), general) << x.ToString();
    EXPECT_EQ(generalRuns, 0);
    EXPECT_GT(shortRuns, 0);
  }
  EXPECT_EQ(run(TScriptValue::String("abc"), kBody, nullptr).substr(0, 15), "133372 abcxxx 6");
}

// Every limit up to the whole run's steps ends both at the same place.
TEST_F(CompiledBody, StepLimitsEndTheRunAtTheSameStep) {
  for (const TProgram& p : kPrograms) {
    const int64_t total = Call(p.Text, p.Arg, true, 0).Steps;
    ASSERT_GT(total, 10) << p.Text;
    std::vector<int64_t> limits;
    for (int64_t l = 1; l <= std::min<int64_t>(total, 400); ++l) limits.push_back(l);
    for (int64_t l = 401; l <= total + 1; l += 1 + total / 97) limits.push_back(l);
    for (const int64_t limit : limits) {
      const TOutcome compiled = Call(p.Text, p.Arg, false, limit);
      const TOutcome tree = Call(p.Text, p.Arg, true, limit);
      ASSERT_EQ(compiled.Text, tree.Text) << p.Text << "\nlimit " << limit;
      ASSERT_EQ(compiled.Steps, tree.Steps) << p.Text << "\nlimit " << limit;
    }
  }
}

}  // namespace
