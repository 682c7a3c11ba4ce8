// Programs: parsing of headers, sections and the main block, declarations,
// statements and their flow codes, script functions with bodies and
// recursion, units through OnGetUnit, enumerators and the run budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/htinit.h"
#include "script/htscriptparse_enum.h"
#include "script/htscriptparse_stmt.h"
#include "tests/heap_peak.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;

namespace {

class Program : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override { HtFinalize(); }
};

// Runs Text, with the external functions Allow names allowed; the output,
// or "error: " and the message's first line.
std::string RunText(std::string_view Text, uint32_t Options = 0, std::vector<std::string> Allow = {}) {
  auto s = std::make_unique<THtScriptParser>(Utf8ToWide(Text));
  s->Options = Options;
  s->ExternalAllowList = std::move(Allow);
  std::string out;
  RegisterCorpusLibrary(*s, out);
  try {
    s->Run();
  } catch (const std::exception& e) {
    std::string m = e.what();
    if (size_t cut = m.find(" at line"); cut != std::string::npos) m.resize(cut);
    out += "error: " + m;
  }
  return out;
}

TEST_F(Program, Smoke) {
  EXPECT_EQ(RunText("WriteLn(1 + 2)"), "3\n");
  EXPECT_EQ(RunText("function Fact(n: integer): integer; begin if n <= 1 then result := 1 else result := n * Fact(n - 1); end;\n"
                    "WriteLn(Fact(10));"),
            "3628800\n");
}

struct TCase {
  const char* Text;
  const char* Expected;
};

void RunTable(std::initializer_list<TCase> Cases, uint32_t Options = 0) {
  for (const TCase& c : Cases) EXPECT_EQ(RunText(c.Text, Options), c.Expected) << c.Text;
}

TEST_F(Program, MainBlockAndTrailingText) {
  RunTable({
      {"", ""},
      {"WriteLn('a'); WriteLn('b')", "a\nb\n"},
      {"begin WriteLn('x') end", "x\n"},
      // A final "end." closes a statement; the "." is no statement.
      {"begin WriteLn('x') end.", "error: Unexpected token ."},
      {"program P; begin WriteLn('y') end.", "error: Unexpected token ."},
      {"uses A; WriteLn(1)", "error: Unexpected token uses"},
      {";;", ""},
      {"if true then else WriteLn('no'); WriteLn('done')", "done\n"},
  });
  // One "end" more than opened: the statements before it run, the rest is
  // ignored with a warning.
  THtScriptParser s(u"WriteLn(1); end; WriteLn(2)");
  std::string out;
  RegisterCorpusLibrary(s, out);
  s.Run();
  EXPECT_EQ(out, "1\n");
  ASSERT_EQ(s.MainUnit->Warnings.size(), 1u);
  EXPECT_EQ(s.MainUnit->Warnings[0]->Message, "Text after final end - ignored");
  EXPECT_EQ(s.MainUnit->Warnings[0]->Kind, 1);
}

TEST_F(Program, StatementsAndFlow) {
  RunTable({
      // The loop variable after the loop.
      {"for i := 1 to 3 do ; WriteLn(i)", "4\n"},
      {"for i := 3 downto 1 do ; WriteLn(i)", "1\n"},
      {"i := 7; for i := 5 to 1 do WriteLn('no'); WriteLn(i)", "7\n"},
      {"for i := 1 to 10 do if i = 4 then break; WriteLn(i)", "4\n"},
      {"n := 0; for i := 1 to 5 do begin if Odd(i) then continue; n := n + i end; WriteLn(n)", "6\n"},
      // Assigning the loop variable shifts later passes, not their number.
      {"n := 0; for i := 1 to 3 do begin i := i + 10; n := n + 1 end; WriteLn(n, ' ', i)", "3 34\n"},
      {"for s in 'abc' index k do Write(s, k, ' '); WriteLn('')", "a1 b2 c3 \n"},
      {"for v in [10, 20] index k do Write(v, ':', k, ' '); WriteLn('')", "10:0 20:1 \n"},
      {"for v in 5 do WriteLn(v)", "error: No enumerator found for simple type 3"},
      {"i := 0; while i < 3 do i := i + 1; WriteLn(i)", "3\n"},
      {"i := 0; repeat i := i + 1 until true; WriteLn(i)", "1\n"},
      {"case 3 of 1, 3: WriteLn('odd'); 2: WriteLn('two') end", "odd\n"},
      {"case 5 of 1: WriteLn('one') end; WriteLn('none')", "none\n"},
      {"case 5 of 1: WriteLn('one'); else WriteLn('else'); end", "else\n"},
      {"case 5 of 1: WriteLn('one') else WriteLn('else') end", "else\n"},
      // Labels are expressions evaluated at run time.
      {"a := 4; case 8 of a * 2: WriteLn('twice') end", "twice\n"},
      {"if 1 > 2 then WriteLn('a'); else WriteLn('b')", "error: Unexpected token else"},
      {"x := if 2 > 1 then 'yes' else 'no'; WriteLn(x)", "yes\n"},
      {"x := case 2 of 1: 'one' 2: 'two' else 'many' end; WriteLn(x)", "two\n"},
      // An inline case without a match and without else leaves the target.
      {"x := 'keep'; x := case 9 of 1: 'one' end; WriteLn(x)", "keep\n"},
      {"x := 1; x += 4; x *= 3; WriteLn(x)", "15\n"},
      // "parallel" loops run their body (one pass after the other).
      {"parallel for i := 1 to 3 do Write(i); WriteLn('')", "123\n"},
  });
}

TEST_F(Program, PrepareChecksBreakPlacement) {
  THtScriptParser s(u"while false do break; if true then continue");
  s.Run();
  EXPECT_THROW(s.MainBlock->Prepare(), EHtScriptException);
  s.CollectErrors = true;
  s.MainBlock->Prepare();
  ASSERT_EQ(s.MainUnit->Warnings.size(), 1u);
  EXPECT_EQ(s.MainUnit->Warnings[0]->Message, "BREAK/CONTINUE should be used inside loop only");
}

TEST_F(Program, TryAndRaise) {
  RunTable({
      {"try raise Exception.Create('boom') except WriteLn('caught ', ExceptionMessage()) end", "caught boom\n"},
      {"try raise Exception.Create('boom') except on E: Exception do WriteLn(E.Message) end", "boom\n"},
      {"try try raise Exception.Create('in') finally WriteLn('fin') end except WriteLn('out') end", "fin\nout\n"},
      // A bare raise in an except part raises the handled exception again.
      {"try try raise Exception.Create('again') except raise end except WriteLn(ExceptionMessage()) end",
       "again\n"},
      {"raise Exception.Create('lost'); WriteLn('no')", "error: lost"},
      {"procedure P(); begin try exit finally WriteLn('fin') end; WriteLn('after') end; P(); WriteLn('done')",
       "fin\ndone\n"},
      // "continue" in an except part ends the except part only.
      {"for i := 1 to 2 do begin try raise Exception.Create('x') except continue end; WriteLn('after ', i) end",
       "after 1\nafter 2\n"},
      {"for i := 1 to 3 do try if i = 2 then break finally Write(i) end; WriteLn('')", "12\n"},
      // Run-time errors reach handlers too.
      {"try x := NoSuchFunction(1) except WriteLn('handled') end", "handled\n"},
      {"raise 5", "error: Invalid object reference"},
      {"raise 'text'", "error: Object instance expected"},
  });
}

TEST_F(Program, ExceptionClassesFilterHandlers) {
  struct EMine : THtObject {};
  static const THtClassInfo mine("EMine", &ScriptExceptionClassInfo());
  THtScriptGlobal& g = GetGlobalScript();
  g.RegisterClass("Create()", [](TScriptNativeCall& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<EMine>()), mine);
  }, mine);
  RunTable({
      {"try raise EMine.Create() except on E: EMine do WriteLn('mine') end", "mine\n"},
      {"try raise EMine.Create() except on E: Exception do WriteLn('any') end", "any\n"},
      {"try try raise Exception.Create('plain') except on E: EMine do WriteLn('mine') end except WriteLn('outer') end",
       "outer\n"},
  });
}

TEST_F(Program, Declarations) {
  RunTable({
      {"const A = 5; B = A; WriteLn(A + B)", "10\n"},
      {"const A = Nope;", "error: const name expected"},
      {"const Big = 4294967296; Max = 4294967295; Int = 2147483647; WriteLn(Big, ' ', Max, ' ', Int)",
       "4294967296 4294967295 2147483647\n"},
      // Typed constants are variables of their type: values narrow.
      {"const B: byte = 300; W: word = 65537; S: string = 12; WriteLn(B, ' ', W, ' ', S + 'x')", "44 1 12x\n"},
      {"const T: integer = 1; var T: integer;", "error: Variable T already declared"},
      {"var a, b: integer = 3; var s: string; WriteLn(a + b, '[', s, ']')", "6[]\n"},
      {"var a: integer begin", "error: ; expected"},
      {"var , a: integer;", "error: Variable expected"},
      {"var : integer;", "error: Variable name expected"},
      {"function F(a, b: integer; c: integer = 10): integer; begin result := a + b + c end; WriteLn(F(1, 2), ' ', F(1, 2, 3))",
       "13 6\n"},
      {"function F(a; b: string): string; begin result := a + b end; WriteLn(F(1, 2))", "12\n"},
      {"procedure P(var x: integer); begin x := x * 2 end; v := 21; P(v); WriteLn(v)", "42\n"},
      {"procedure P(var x: integer); begin x := x * 2 end; P(5); WriteLn('ok')", "ok\n"},
      {"function Length(s: string): integer; begin end;", "error: Duplicate function declaration: Length "},
      {"function F(a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a14,a15,a16,a17,a18,a19,a20,a21,a22,a23,a24,a25,a26,"
       "a27,a28,a29,a30,a31: integer): integer; begin end;",
       "error: Too many parameters"},
      {"function F(n: integer): integer; var k: integer = 3; begin k := k + n; result := k end; WriteLn(F(1), F(1))",
       "44\n"},
      {"WriteLn(Describe(1), ', ', Describe('a'))", "integer 1, string a\n"},
      {"f := function(x: integer): integer begin result := x * 3 end; WriteLn(f(4))", "12\n"},
      {"function Twice(x: integer): integer; begin result := x * 2 end; g := @Twice; WriteLn(g(5))", "10\n"},
      {"function F(): integer; begin exit(7); result := 1 end; WriteLn(F())", "7\n"},
      {"exit(3)", "error: No Result variable found for exit()"},
  });
  // With declarations required.
  RunTable({
      {"for var i := 1 to 2 do ; WriteLn(i)", "3\n"},
      {"for i := 1 to 2 do ;", "error: Variable 'i' not declared"},
      {"x := 1", "error: Variable 'x' not declared"},
  }, HtScriptDeclarationsRequired);
}

TEST_F(Program, RecursionKeepsLocalsPerActivation) {
  RunTable({
      {"function Fib(n: integer): integer; var a, b: integer; begin if n < 2 then exit(n); a := Fib(n - 1); "
       "b := Fib(n - 2); result := a + b end; WriteLn(Fib(20))",
       "6765\n"},
      {"procedure Down(n: integer); begin if n > 0 then Down(n - 1); Write(n) end; Down(4); WriteLn('')", "01234\n"},
      {"function R(n: integer): integer; begin result := R(n + 1) end; R(0)",
       "error: Nesting too deep: more than 200 levels of calls"},
  });
}

std::string Repeat(std::string_view Part, int N) {
  std::string out;
  for (int i = 0; i < N; ++i) out += Part;
  return out;
}

// Statements, inline statements and brackets nest at most 256 levels; deeper
// texts end with a clear error instead of exhausting the stack, also while
// syntax errors are collected.
TEST_F(Program, NestingIsBoundedWhileParsing) {
  const std::string tooDeep = "error: Nesting too deep: more than 256 levels of statements and brackets";
  const std::string deepest = "x := " + Repeat("(", 255) + "7" + Repeat(")", 255) + "; WriteLn(x)";
  const struct {
    std::string Text;
    std::string Expected;
  } cases[] = {
      {Repeat("begin ", 50000) + Repeat("end ", 50000), tooDeep},
      {Repeat("if true then ", 50000) + "WriteLn(1)", tooDeep},
      {Repeat("while false do ", 300) + ";", tooDeep},
      {"x := " + Repeat("(", 100000) + "1" + Repeat(")", 100000), tooDeep},
      {"x := " + Repeat("[", 100000), tooDeep},
      {"x := " + Repeat("if true then ", 300) + "1", tooDeep},
      {"x := " + Repeat("function(): integer begin result := ", 300), tooDeep},
      {"x := " + Repeat("(", 256) + "7" + Repeat(")", 256), tooDeep},
      {deepest, "7\n"},
      {Repeat("begin ", 250) + "WriteLn(2)" + Repeat(" end", 250), "2\n"},
      // The levels of one text do not carry over to the next statement.
      {deepest + "; " + deepest, "7\n7\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunText(c.Text), c.Expected) << c.Text.substr(0, 60);

  THtScriptParser collect(Utf8ToWide(Repeat("begin ", 1000)));
  collect.CollectErrors = true;
  try {
    collect.Parse();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(std::string(e.what()), tooDeep.substr(7) + " at line 1");
  }
}

TEST_F(Program, ErrorsCarryTheCallStack) {
  THtScriptParser s(u"function C(): integer; begin result := NoSuch(1) end;\n"
                    u"function B(): integer; begin result := C() end;\n"
                    u"function A(): integer; begin result := B() end;\n"
                    u"A();");
  try {
    s.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.CallStack, u"Program.A [3]\r\nProgram.B [2]\r\nProgram.C [1]\r\n");
  }
  EXPECT_TRUE(s.CallStackFuncs.empty());
}

TEST_F(Program, Units) {
  auto s = std::make_unique<THtScriptParser>(u"program Main; uses Maths, Texts; WriteLn(Twice(4), ' ', Greeting);");
  std::string out;
  RegisterCorpusLibrary(*s, out);
  int asked = 0;
  s->OnGetUnit = [&asked](THtScriptParser&, const WString& name, WString& text) {
    ++asked;
    if (name == u"Maths") text = u"unit Maths; interface function Twice(x: integer): integer; implementation "
                                u"function Twice(x: integer): integer; begin result := x * 2 end;";
    else if (name == u"Texts") text = u"unit Texts; uses Maths, Main; const Greeting = 'hi';";
    else return false;
    return true;
  };
  s->Run();
  EXPECT_EQ(out, "8 hi\n");
  EXPECT_EQ(asked, 2);  // Maths once, Main (the script itself) never

  RunTable({{"program P; uses Missing; WriteLn(1)", "error: Unit Missing not found"}});

  THtScriptParser cyc(u"program P; uses A;");
  cyc.OnGetUnit = [](THtScriptParser&, const WString& name, WString& text) {
    text = name == u"A" ? u"unit A; uses B;" : u"unit B; uses A;";
    return true;
  };
  try {
    cyc.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_NE(std::string(e.what()).find("Circular unit reference: A"), std::string::npos) << e.what();
  }

  THtScriptParser noImpl(u"program P; uses A;");
  noImpl.OnGetUnit = [](THtScriptParser&, const WString&, WString& text) {
    text = u"unit A; interface function F(): integer; begin";
    return true;
  };
  EXPECT_THROW(noImpl.Run(), EHtScriptException);
}

// External functions of a shared library (built with the tests) run when
// the host allows "library:function", with the declared argument and result
// codes; everything else ends in a clear error.
TEST_F(Program, ExternalFunctionsTheHostAllows) {
  const std::string lib = HT_SCRIPT_EXTLIB;
  const auto run = [&lib](const std::string& Decl, const std::string& Body, std::vector<std::string> Allow) {
    for (std::string& a : Allow) a = (a.starts_with('/') ? "" : lib + ":") + a;
    return RunText(Decl + "\n" + Body, 0, std::move(Allow));
  };
  const std::string ext = " external '" + lib + "'";
  const std::string decls =
      "function ext_add(a, b: integer): integer;" + ext + ";\n"
      "function Neg(a: word): word;" + ext + " name 'ext_neg16';\n"
      "function ext_len(s: pchar): integer;" + ext + ";\n"
      "function ext_odd(a: integer): boolean;" + ext + ";\n"
      "function ext_byte(b: byte): integer;" + ext + ";\n"
      "function ext_sum5(a: integer; b: smallint; c: integer; d: byte; e: pchar): integer;" + ext + ";\n"
      "procedure ext_touch();" + ext + ";\n"
      "function ext_touched(): integer;" + ext + ";";
  // The list names the library's entry points.
  const std::vector<std::string> all = {"ext_add", "ext_neg16", "ext_len", "ext_odd", "ext_byte", "ext_sum5",
                                        "ext_touch", "ext_touched"};
  EXPECT_EQ(run(decls,
                "WriteLn(ext_add(2, 40), ' ', Neg(5), ' ', ext_len('h\u00e9llo'), ' ', ext_len(''), ' ', ext_odd(3), ' ',"
                " ext_odd(4), ' ', ext_byte(200), ' ', ext_sum5(1, 2, 3, 4, 'ab'));"
                " ext_touch(); ext_touch(); WriteLn(ext_touched())",
                all),
            "42 -5 6 0 1 0 200 12\n2\n");
  // Off unless listed, function by function.
  EXPECT_EQ(run(decls, "WriteLn(ext_add(1, 2))", {}), "error: External functions are disabled");
  EXPECT_EQ(run(decls, "WriteLn(ext_len('x'))", {"ext_add"}), "error: External functions are disabled");
  const struct {
    std::string Decl;
    std::string Allow;
    std::string Expected;
  } errors[] = {
      {"function F(a: integer): integer; external '/nonexistent/libnone.so';", "/nonexistent/libnone.so:f",
       "error: Can't load library '/nonexistent/libnone.so'"},
      {"function NoSuch(a: integer): integer;" + ext + ";", "nosuch",
       "error: Function 'nosuch' not found in module '" + lib + "'"},
      {"function Lower(a: integer): integer;" + ext + " name 'EXT_ADD';", "EXT_ADD",
       "error: Function 'lower' not found in module '" + lib + "'"},
      {"function ext_add(a: double): integer;" + ext + ";", "ext_add",
       "error: Incorrect external function parameter type"},
      {"function ext_add(a: integer): string;" + ext + ";", "ext_add",
       "error: Incorrect external function result type"},
  };
  for (const auto& e : errors) {
    const std::string name = e.Decl.substr(9, e.Decl.find('(') - 9);
    EXPECT_EQ(run(e.Decl, "WriteLn(" + name + "(1))", {e.Allow}), e.Expected) << e.Decl;
  }
}

TEST_F(Program, Enumerators) {
  RunTable({
      {"l := TStringList.Create(); l.Add('a'); l.Add('b'); for s in l index i do Write(i, s, ' '); WriteLn(l.Count)",
       "0a 1b 2\n"},
      {"l := TStringList.Create(); for s in l do WriteLn('never'); WriteLn('empty')", "empty\n"},
      // Deleting the current item skips the next one.
      {"l := TStringList.Create(); l.Add('a'); l.Add('b'); l.Add('c'); for s in l index i do begin Write(s); "
       "if i = 0 then l.Delete(0) end; WriteLn('')",
       "ac\n"},
      {"l := TList.Create(); l.Add(TStringList.Create()); for o in l do WriteLn(o is TStringList)", "TRUE\n"},
      {"e := Exception.Create('x'); for o in e do ;", "error: No enumerator found for class Exception"},
      // Methods and property accessors need an object: the class name alone is refused.
      {"WriteLn(TStringList.Count)", "error: Method Count of class TStringList needs an object"},
      {"TStringList.Add('x')", "error: Method Add of class TStringList needs an object"},
  });
}

TEST_F(Program, BudgetEndsRunawayScripts) {
  for (const char* text : {"while true do ;", "repeat until false", "procedure P(); begin P() end; P()",
                           "while true do try x := 1 except end"}) {
    THtScriptParser s(Utf8ToWide(text));
    s.SetBudget(10000, 0);
    try {
      s.Run();
      ADD_FAILURE() << text;
    } catch (const EHtScriptException& e) {
      const std::string m = e.what();
      EXPECT_TRUE(m.starts_with("Step limit exceeded") || m.starts_with("Nesting too deep")) << text << ": " << m;
    }
  }
  THtScriptParser timed(u"while true do ;");
  timed.SetBudget(0, 50);
  EXPECT_THROW(timed.Run(), EHtScriptAbort);
}

// Appending to the text a variable holds grows it in place: the bytes
// copied stay in proportion to the text built, however many appends.
TEST_F(Program, AppendsToAVariableCopyLinearly) {
  for (const char* text : {"s := ''; for i := 1 to n do s := s + IntToStr(i) + ',';",
                           "function F(n: integer): string; var i: integer; begin result := ''; "
                           "for i := 1 to n do result := result + 'ab'; end; s := F(n);",
                           "s := ''; i := 0; while i < n do begin s += 'xyz'; i := i + 1; end;"}) {
    for (int32_t n : {1000, 20000}) {
      THtScriptParser s(Utf8ToWide(text));
      s.SetVariable(u"n", TScriptValue::Integer(n));
      s.Run();
      TScriptValue v;
      s.Variables->Find(u"s", false)->GetValue(v);
      const int64_t length = int64_t(v.StringValue().size());
      ASSERT_GE(length, 2 * n) << text;
      EXPECT_LT(s.Memory->CopiedBytes.load(), 6 * length) << text << " n=" << n;
      EXPECT_LT(s.Memory->Allocations.load(), 2 * n + 100) << text << " n=" << n;
    }
  }
}

// "s := s + ..." appends to the variable's own text when no other value
// shares it: a text shared with another variable stays as it was, the
// variable read again (or by a function called) in the same value sees its
// old text, a value that ends up no text, an error or the step limit part
// way through leave the variable its old text, as the same value assigned
// to another variable does.
TEST_F(Program, SelfAppendsKeepTheirMeaning) {
  // Each statement runs more than once: the first run prepares it.
  RunTable({
      {"s := 'abcdefghij'; for k := 1 to 3 do begin t := s; s := s + 'x' + 'y'; end; WriteLn(t, ' ', s)",
       "abcdefghijxyxy abcdefghijxyxyxy\n"},
      {"s := ''; for i := 1 to 20 do s := s + 'abc';\n"
       "for k := 1 to 2 do begin t := s; s := s + 'zz' + 'q'; end;\n"
       "WriteLn(Length(t), ' ', Copy(t, 58, 6), ' ', Copy(s, 58, 9))",
       "63 abczzq abczzqzzq\n"},
      {"s := 'abcdefghijk'; for k := 1 to 2 do s := s + '-' + s; WriteLn(s)",
       "abcdefghijk-abcdefghijk-abcdefghijk-abcdefghijk\n"},
      {"s := 'ab'; for k := 1 to 2 do s := s + '-' + s + s; WriteLn(s)", "ab-abab-ab-ababab-abab\n"},
      {"s := 'abcdefghi'; for k := 1 to 2 do s := s + s + 'x'; WriteLn(s)",
       "abcdefghiabcdefghixabcdefghiabcdefghixx\n"},
      {"function F(): string; begin result := '<' + s + '>'; end;\n"
       "s := 'abcdefghijk'; for k := 1 to 2 do s := s + '-' + F(); WriteLn(s)",
       "abcdefghijk-<abcdefghijk>-<abcdefghijk-<abcdefghijk>>\n"},
      {"function Boom(k: integer): string; begin if k = 2 then raise Exception.Create('boom'); result := '!'; end;\n"
       "s := 'abcdefghijk'; for k := 1 to 2 do try s := s + 'x' + Boom(k) except end; WriteLn(s)",
       "abcdefghijkx!\n"},
      {"for k := 1 to 2 do begin s := '123456789'; r := s + '1' + 5; s := s + '1' + 5; end; WriteLn(r = s, ' ', s + 1)",
       "TRUE 1234567897\n"},
      {"function F(n: integer): string; var i: integer; begin result := ''; "
       "for i := 1 to n do result := result + IntToStr(i) + ','; end; WriteLn(F(12))",
       "1,2,3,4,5,6,7,8,9,10,11,12,\n"},
      // Texts in variables compare byte by byte.
      {"a := 'abc'; b := 'abd'; c := 'ab'; d := 'ab' + #200; e := 'abcdefghijkl'; f := Copy(e, 1, 3);\n"
       "WriteLn(a < b, a = f, a <> f, c < a, a > c, d > a, a >= f, b <= a, e > a)",
       "TRUETRUEFALSETRUETRUETRUETRUEFALSETRUE\n"},
  });
  // The step limit reached at each item of the appending statement: the
  // variable holds whole appends only, and the run stops at the limit.
  for (int64_t limit = 300; limit < 330; ++limit) {
    THtScriptParser s(u"s := 'abcdefghij'; while true do s := s + 'ab' + 'c';");
    s.SetBudget(limit, 0);
    EXPECT_THROW(s.Run(), EHtScriptAbort);
    EXPECT_EQ(s.Steps, limit + 1);
    TScriptValue v;
    s.Variables->Find(u"s", false)->GetValue(v);
    const std::string text = v.ToString();
    ASSERT_GE(text.size(), 13u) << limit;
    EXPECT_EQ((text.size() - 10) % 3, 0u) << limit;
    EXPECT_EQ(text.substr(text.size() - 3), "abc") << limit;
  }
  // The memory limit reached by an append: the error as before, the
  // variable keeps its last text.
  THtScriptParser m(u"s := 'abcdefghij'; while true do s := s + 'abcdefghij' + 'x';");
  m.SetBudget(0, 0, 1'000'000);
  EXPECT_THROW(m.Run(), EHtScriptAbort);
  TScriptValue v;
  m.Variables->Find(u"s", false)->GetValue(v);
  EXPECT_EQ((v.StringValue().size() - 10) % 11, 0u);
  EXPECT_GT(v.StringValue().size(), 100'000u);
}

// Short texts (numbers written out, characters, words) are held in their
// values: a loop that makes and compares them makes no stores, and they
// read, compare and join as any text does.
TEST_F(Program, ShortTextsMakeNoStores) {
  THtScriptParser s(u"c := 0; for i := 1 to 2000 do begin t := IntToStr(i mod 997); u := t + 'x';\n"
                    u"if (t[1] = u[1]) and (Copy(u, Length(u), 1) = 'x') then c := c + Length(u); end;\n"
                    u"w := 'abcdefgh' + 'i'; v := 'abcdefgh'; v[8] := 'z';");
  s.Run();
  const auto value = [&s](const char16_t* Name) { return s.Variables->Find(Name, false)->GetValue(); };
  EXPECT_EQ(value(u"c").ToInteger(), 7768);
  EXPECT_EQ(value(u"w").ToString(), "abcdefghi");
  EXPECT_EQ(value(u"v").ToString(), "abcdefgz");
  // The nine-letter text is the only one that needed a store.
  EXPECT_LE(s.Memory->Allocations.load(), 2);
}

// Texts that share a store stay apart: only the value that ends where the
// store ends grows into it; the others copy.
TEST_F(Program, SharedTextsKeepTheirValues) {
  RunTable({
      {"s := 'ab'; t := s; s := s + 'c'; t := t + 'd'; WriteLn(s, ' ', t)", "abc abd\n"},
      {"s := 'ab'; s := s + 'c'; t := s; s := s + 'x'; t := t + 'y'; u := t + 'z'; WriteLn(s, t, u)",
       "abcxabcyabcyz\n"},
      {"s := 'a'; for i := 1 to 3 do s := s + s; WriteLn(s, Length(s))", "aaaaaaaa8\n"},
      {"a := ['p', 'q']; s := a[0] + 'r'; b := a; b[0] := 'z'; WriteLn(a[0], b[0], s)", "pzpr\n"},
      {"s := 'ab'; t := s + ''; s[1] := 'x'; WriteLn(s, t)", "xbab\n"},
  });
}

// The texts and arrays a script holds are bounded: beyond the budget's bytes
// the run ends with a clear error that no handler catches.
TEST_F(Program, MemoryLimitEndsTheRun) {
  for (const char* text : {"s := 'x'; while true do s := s + s;",
                           "s := 'x'; try while true do s := s + s + 'y' except WriteLn('caught') end;",
                           "var a: array of integer; begin SetLength(a, 10000000) end",
                           "var a: array of string; begin t := ''; for j := 1 to 100 do t := t + '0123456789'; "
                           "for i := 0 to 100000 do begin SetLength(a, i + 1); a[i] := t + IntToStr(i) end end",
                           "function F(s: string): string; begin result := F(s + s) end; F('ab');"}) {
    THtScriptParser s(Utf8ToWide(text));
    s.SetBudget(0, 0, 1'000'000);
    try {
      s.Run();
      ADD_FAILURE() << text;
    } catch (const EHtScriptException& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("Memory limit exceeded at line")) << text << ": " << e.what();
    }
    EXPECT_LE(s.Memory->Bytes.load(), 1'000'000) << text;
  }
}

// Parsed code counts in the same budget: a program whose statements or
// expression items would take more than the budget ends its parse with the
// budget's error, having made no more than about the budget's bytes.
TEST_F(Program, ParsedCodeCountsInTheMemoryBudget) {
  const auto repeat = [](std::string_view Head, std::string_view Part, std::string_view Tail, int32_t N) {
    std::string s(Head);
    for (int32_t i = 0; i < N; ++i) s += Part;
    return s + std::string(Tail);
  };
  const std::string programs[] = {
      repeat("x := 0;\n", "x := x + 1;\n", "", 20000),
      repeat("x := 0", " + 1", ";", 100000),
      repeat("function F(a: integer): integer; begin result := a", " - a", " end; F(1);", 100000),
      repeat("s := '", "0123456789", "';", 300000),
  };
  for (const std::string& text : programs) {
    THtScriptParser s(Utf8ToWide(text));
    s.SetBudget(0, 0, 1'000'000);
    if (test::THeapPeak::Available()) test::THeapPeak::Start();
    std::string error;
    try {
      s.Run();
    } catch (const EHtScriptException& e) {
      error = e.what();
    }
    const int64_t peak = test::THeapPeak::Stop();
    EXPECT_TRUE(error.starts_with("Memory limit exceeded at line")) << text.substr(0, 40) << ": " << error;
    EXPECT_LE(s.Memory->Bytes.load(), 1'000'000) << text.substr(0, 40);
    if (test::THeapPeak::Available()) {
      EXPECT_LT(peak, 8'000'000) << text.substr(0, 40);
    }
  }
  // A program within the budget runs, its code counted while it lives.
  THtScriptParser s(Utf8ToWide(repeat("x := 0;\n", "x := x + 1;\n", "", 200)));
  s.SetBudget(0, 0, 1'000'000);
  s.Run();
  EXPECT_GT(s.Memory->Bytes.load(), 200 * HtScriptStatementBytes);
}

// Parsed code is small: the bytes a program of N statements "x := x + 1;"
// holds once parsed and run, per statement (the difference between two
// sizes, so that what every script holds cancels out), its text included;
// and the script's memory budget counts most of them.
TEST_F(Program, ParsedCodeTakesLittlePerStatement) {
  if (!test::THeapPeak::Available()) GTEST_SKIP() << "heap not counted in this build";
  struct TSize {
    int64_t Live, Peak, Charged;
  };
  const auto measure = [](int32_t N) {
    std::string text = "x := 0;\n";
    for (int32_t i = 0; i < N; ++i) text += "x := x + 1;\n";
    WString source = Utf8ToWide(text);
    test::THeapPeak::Start();
    TSize size{};
    {
      THtScriptParser s(std::move(source));
      s.Run();
      EXPECT_EQ(s.Variables->Find(u"x", false)->GetValue().ToInteger(), N);
      size.Live = test::THeapPeak::Live();
      size.Charged = s.Memory->Bytes.load();
    }
    size.Peak = test::THeapPeak::Stop();
    return size;
  };
  const TSize small = measure(1000), large = measure(21000);
  const int64_t live = (large.Live - small.Live) / 20000, peak = (large.Peak - small.Peak) / 20000,
                charged = (large.Charged - small.Charged) / 20000;
  EXPECT_LT(live, 700);
  EXPECT_LT(peak, 700);
  EXPECT_GE(charged * 10, live * 8);
}

// A parsed statement is small: per statement of a long program, its
// script's memory account counts at most Bytes, and (where the heap is
// counted) so much is in use once it has run and at most so much at the
// peak. A target that is one variable is kept as its item, not as an
// expression of its own; an expression is a small header and 16-byte items.
TEST_F(Program, ParsedStatementsStayWithinABytesBudget) {
  struct TCase {
    std::string Statement;
    int64_t Bytes;
  };
  const TCase cases[] = {
      {"x := x + 1;\n", 256},
      // An operator's target stays an expression.
      {"x += 1;\n", 320},
      {"if x >= 0 then x := x + 1;\n", 512},
  };
  for (const TCase& c : cases) {
    const auto measure = [&c](int32_t N, int64_t& Charged, int64_t& Live, int64_t& Peak) {
      std::string text = "x := 0;\n";
      for (int32_t i = 0; i < N; ++i) text += c.Statement;
      WString source = Utf8ToWide(text);
      if (test::THeapPeak::Available()) test::THeapPeak::Start();
      {
        THtScriptParser s(std::move(source));
        s.Run();
        EXPECT_EQ(s.Variables->Find(u"x", false)->GetValue().ToInteger(), N) << c.Statement;
        Charged = s.Memory->Bytes.load();
        Live = test::THeapPeak::Live();
      }
      Peak = test::THeapPeak::Stop();
    };
    int64_t charged[2], live[2], peak[2];
    measure(1000, charged[0], live[0], peak[0]);
    measure(21000, charged[1], live[1], peak[1]);
    EXPECT_LE((charged[1] - charged[0]) / 20000, c.Bytes) << c.Statement;
    if (test::THeapPeak::Available()) {
      EXPECT_LE((live[1] - live[0]) / 20000, c.Bytes) << c.Statement;
      EXPECT_LE((peak[1] - peak[0]) / 20000, c.Bytes + c.Bytes / 4) << c.Statement;
    }
  }
}

// A long expression compiles and runs: 1 + 1 + ... with 200,000 terms takes
// little more than its items (16 bytes each) at its peak, and its value is
// right.
TEST_F(Program, LongExpressionRunsWithinAByteBudget) {
  if (!test::THeapPeak::Available()) GTEST_SKIP() << "heap not counted in this build";
  constexpr int32_t kTerms = 200000;
  std::string text = "x := 1";
  for (int32_t i = 1; i < kTerms; ++i) text += " + 1";
  text += ";";
  WString source = Utf8ToWide(text);
  test::THeapPeak::Start();
  int64_t value = 0;
  {
    THtScriptParser s(std::move(source));
    s.Run();
    value = s.Variables->Find(u"x", false)->GetValue().ToInteger();
  }
  const int64_t peak = test::THeapPeak::Stop();
  EXPECT_EQ(value, kTerms);
  EXPECT_LT(peak, int64_t(kTerms) * 250);
}

// A text literal or an identifier too large for the budget is refused with
// the budget's error before the script has taken several times its text;
// within the budget they run, their text not copied over and over.
TEST_F(Program, LargeWordsAndLiteralsTakeLittleBeyondTheirText) {
  if (!test::THeapPeak::Available()) GTEST_SKIP() << "heap not counted in this build";
  constexpr size_t kChars = 2'000'000;
  struct TCase {
    std::string Text;
    int64_t Budget;
    bool Runs;
  };
  const TCase cases[] = {
      {"s := '" + std::string(kChars, 'x') + "';", 64'000'000, true},
      {"s := '" + std::string(kChars, 'x') + "';", 3'000'000, false},
      {std::string(kChars, 'x') + " := 1;", 64'000'000, true},
      {std::string(kChars, 'x') + " := 1;", 3'000'000, false},
  };
  for (const TCase& c : cases) {
    WString source = Utf8ToWide(c.Text);
    test::THeapPeak::Start();
    std::string error;
    {
      THtScriptParser s(std::move(source));
      s.SetBudget(0, 0, c.Budget);
      try {
        s.Run();
      } catch (const EHtScriptException& e) {
        error = e.what();
      }
    }
    const int64_t peak = test::THeapPeak::Stop();
    if (c.Runs)
      EXPECT_EQ(error, "") << c.Text.substr(0, 10);
    else
      EXPECT_TRUE(error.starts_with("Memory limit exceeded at line 1")) << c.Text.substr(0, 10) << ": " << error;
    // The text as UTF-16 is 2 bytes a character; a word is kept as written
    // and lower-cased while it is read, and so is a variable's name.
    EXPECT_LT(peak, int64_t(kChars) * (c.Text[0] == 's' ? 8 : 12)) << c.Text.substr(0, 10) << " " << c.Budget;
  }
}

// Evaluating a long expression needs room for the deepest stack its items
// build, not one temporary per item: 1.5 + 1.5 + ... never holds more than
// two values.
TEST_F(Program, LongExpressionEvaluatesInLittleMemory) {
  if (!test::THeapPeak::Available()) GTEST_SKIP() << "heap not counted in this build";
  for (const int32_t n : {2000, 20000}) {
    std::string text = "1.5";
    for (int32_t i = 1; i < n; ++i) text += " + 1.5";
    TScriptExpression e(Utf8ToWide(text));
    test::THeapPeak::Start();
    const TScriptValue v = e.Evaluate();
    const int64_t peak = test::THeapPeak::Stop();
    EXPECT_EQ(v.ToDouble(), 1.5 * n);
    EXPECT_LT(peak, 16'000) << n;
  }
}

}  // namespace

// Functions whose expressions compute with integers and booleans: values of
// other kinds, errors and the limits give what they give everywhere else.
TEST_F(Program, IntegerExpressionsKeepTheRules) {
  RunTable({
      // 32-bit wrapping; div and mod by -1 and by 0.
      {"function F(a: integer): integer; begin result := a * 65536 * 65536 + a * 2147483647 end; WriteLn(F(3))",
       "2147483645\n"},
      {"function F(a, b: integer): integer; begin WriteLn(a div b); WriteLn(a mod b); result := 0 end; "
       "F(-2147483647 - 1, -1)",
       "2147483648\n0\n"},
      {"function G(n: integer): integer; begin WriteLn('g'); result := n end;\n"
       "function F(n: integer): integer; begin result := G(n) + n div (n - n) end; F(4)",
       "g\nerror: Division by zero"},
      // An integer local never set, a result never set, a parameter of
      // another type, a result of another type.
      {"function F(): integer; var x: integer; begin result := x + 1 end; WriteLn(F())", "1\n"},
      {"function Z(n: integer): integer; begin end;\n"
       "function F(n: integer): integer; begin result := n * 10 + Z(n) + n end; WriteLn(F(4))",
       "44\n"},
      {"function L(s: string): integer; begin result := Length(s) end;\n"
       "function F(n: integer): integer; begin result := L(n) + n end; WriteLn(F(12345))",
       "12350\n"},
      {"function H(n: integer): double; begin result := n / 4 end;\n"
       "function F(n: integer): integer; begin result := n + H(n) end; WriteLn(F(2)); WriteLn(F(3))",
       "2\n4\n"},
      {"function B(n: integer): boolean; begin result := n > 2 end;\n"
       "function F(n: integer): boolean; begin result := B(n) and not B(n - 2) xor (n = 3) end; "
       "WriteLn(F(3)); WriteLn(F(4))",
       "FALSE\nTRUE\n"},
      // Array elements of every kind; stores out of bounds.
      {"function F(): integer; var a: array of integer; i: integer; begin SetLength(a, 4); a[0] := 5; "
       "a[1] := 'x'; a[2] := true; result := a[0] + a[3]; WriteLn(a[1] + 'y'); WriteLn(not a[2]) end; "
       "WriteLn(F())",
       "xy\nFALSE\n5\n"},
      {"function F(): integer; var a: array of boolean; i: integer; begin SetLength(a, 2); i := 2; a[i] := true; "
       "result := 1 end; F()",
       "error: Array index out of bounds"},
      {"function F(): integer; var a: array of boolean; i: integer; begin SetLength(a, 2); i := -1; "
       "if a[i] then result := 1 end; F()",
       "error: Array index out of bounds"},
      // An array shared with another variable is copied when one changes.
      {"function F(): integer; var a, b: array of integer; begin SetLength(a, 2); a[0] := 1; b := a; a[0] := 2; "
       "result := a[0] * 10 + b[0] end; WriteLn(F())",
       "21\n"},
  });
}

// Recursion through integer expressions is bounded like any other, and the
// step budget counts their items.
TEST_F(Program, IntegerRecursionStaysWithinTheLimits) {
  RunTable({
      {"var d: integer; function R(n: integer): integer; begin d := n; result := R(n + 1) + 1 end;\n"
       "try R(0) except WriteLn(d) end",
       "198\n"},
      {"function Fib(n: integer): integer; begin if n < 2 then result := n else result := Fib(n - 1) + Fib(n - 2) "
       "end; WriteLn(Fib(18))",
       "2584\n"},
  });
  for (const int64_t limit : {1000, 1001, 1013}) {
    THtScriptParser s(u"function Fib(n: integer): integer; begin if n < 2 then result := n else "
                      u"result := Fib(n - 1) + Fib(n - 2) end; Fib(30)");
    s.SetBudget(limit, 0);
    EXPECT_THROW(s.Run(), EHtScriptAbort);
    EXPECT_EQ(s.Steps, limit + 1);
  }
}

namespace {

// Native calls take their argument cells from a pool reused from call to
// call: each call still sees its own arguments, named after its own
// parameters (an error names them), nested calls keep theirs apart, and no
// text outlives the call in the memory account.
TEST_F(Program, NativeCallsKeepTheirArgumentsApart) {
  const auto natives = [](THtScriptParser& s) {
    s.RegisterFunction("NeedA(Target: TObject): integer", [](TScriptNativeCall& c) {
      c.Args[0]->AsObject();
      c.Result = TScriptValue::Integer(1);
    });
    s.RegisterFunction("NeedB(Other: TObject; Count: integer = 3): integer", [](TScriptNativeCall& c) {
      c.Args[0]->AsObject();
      c.Result = TScriptValue::Integer(c.Args[1]->Value.ToInteger());
    });
    // Calls back into the script, which calls natives, then reads its own
    // arguments again.
    s.RegisterFunction("Outer(A: string; B: integer): string", [](TScriptNativeCall& c) {
      const TScriptValue args[] = {TScriptValue::Integer(c.Args[1]->Value.ToInteger() + 1)};
      TScriptValue inner;
      c.Parser->CallFunction("inner", args, inner);
      c.Result = TScriptValue::String(c.Args[0]->Value.ToString() + "/" + c.Args[1]->Value.ToString() + "/" +
                                      inner.ToString());
    });
  };
  struct TCall {
    const char* Text;
    const char* Expected;
  };
  const TCall calls[] = {
      {"try NeedA(nil) except WriteLn(ExceptionMessage()) end; try NeedB(nil) except WriteLn(ExceptionMessage()) end;"
       " try NeedA(nil) except WriteLn(ExceptionMessage()) end;",
       "Object Target is null\nObject Other is null\nObject Target is null\n"},
      {"function Outer2(n: integer): string; begin if n > 3 then result := '' else result := '[' + Outer('o' + IntToStr(n), n) + ']'; end;\n"
       "function Inner(n: integer): string; begin result := IntToStr(n) + Copy('xyz', n, 1) + Outer2(n); end;\n"
       "WriteLn(Outer('top', 1));",
       "top/1/2y[o2/2/3z[o3/3/4]]\n"},
  };
  for (const TCall& c : calls) {
    THtScriptParser p(Utf8ToWide(c.Text));
    std::string text;
    RegisterCorpusLibrary(p, text);
    natives(p);
    try {
      p.Run();
    } catch (const std::exception& e) {
      text += std::string("error: ") + e.what();
    }
    EXPECT_EQ(text, c.Expected) << c.Text;
  }
}

}  // namespace
