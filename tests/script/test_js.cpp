// JavaScript translation: the translator's rules on small expressions and
// headers, and 20 script functions (tests/data/script/js/functions.pas)
// whose translations (functions.js) give in node the results the
// interpreter gives (expected.txt, written once by
// scripts/gen_script_js.sh). Where node is installed, the test also runs
// "node --check" and the calls on fresh translations.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/htinit.h"
#include "script/htscriptparse_js.h"
#include "script/htscriptparse_stmt.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;
namespace fs = std::filesystem;

namespace {

// The script unit is initialized before a test builds its first parser and finalized after it, so
// the tests share no library state.
class ScriptJS : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override { HtFinalize(); }
};

const fs::path& JsDir() {
  static const fs::path dir = fs::path(HT_TEST_DATA_DIR) / "script" / "js";
  return dir;
}

// Binary mode keeps the CR LF pairs that translations contain, since they are compared byte for
// byte. A file that can't be opened reads as an empty text.
std::string ReadText(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteText(const fs::path& P, const std::string& Text) {
  std::ofstream out(P, std::ios::binary | std::ios::trunc);
  out << Text;
}

// Empty lines are dropped, so blank lines in the calls file make no empty calls.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

// The translation of the function Name of a script made of Text.
std::string Translate(const std::string& Text, const std::string& Name) {
  THtScriptParser s(Utf8ToWide(Text));
  // Parsing is enough to find and translate a function; the script is not run. It stands outside
  // the try below, so a syntax error reaches the test as an exception and is not mistaken for a
  // refused translation.
  s.Parse();
  TScriptFunc* f = s.FindFunction(Name);
  if (!f) return "(no function)";
  try {
    return FunctionToJS(*f);
  } catch (const std::exception& e) {
    // A refusal comes back as text, so one table can hold translations and refusals side by side.
    return std::string("error: ") + e.what();
  }
}

// The body line of a one-statement function "result := Expr".
std::string ExprJS(const std::string& Decls, const std::string& Expr) {
  // The parameter New is there because it is a reserved word in JavaScript, which the translator
  // has to rename.
  const std::string js = Translate("function F(a, b, c: integer; New: integer): variant;\nvar " + Decls +
                                       "\nbegin result := " + Expr + "; end;",
                                   "F");
  if (js.starts_with("error: ")) return js;
  // The declaration "var result;" has no " = ", so the first match is the assignment. The 9 is the
  // length of "result = ", and the text runs to the semicolon before the line end; a second space
  // after the equals sign stays in the answer, as in " -a * 2".
  const size_t at = js.find("result = ");
  return at == std::string::npos ? js : js.substr(at + 9, js.find(";\r\n", at) - at - 9);
}

// The functions of functions.pas, in the order they are written.
std::vector<std::string> FunctionNames(const std::string& Source) {
  std::vector<std::string> names;
  const std::string_view head = "function ";
  for (const std::string& l : Lines(Source)) {
    // Just lines that begin with a lower-case "function " count, so an indented function is passed
    // over.
    if (!l.starts_with(head)) continue;
    size_t end = head.size();
    while (end < l.size() && (std::isalnum(static_cast<unsigned char>(l[end])) || l[end] == '_')) ++end;
    if (end > head.size()) names.push_back(l.substr(head.size(), end - head.size()));
  }
  return names;
}

// node's side: a few library functions the translations call, the
// translations, and one line per call (booleans written as the
// interpreter writes them).
std::string NodeHarness(const std::string& Functions, const std::vector<std::string>& Calls) {
  // Script strings count from 1 and JavaScript's from 0, hence i - 1: Copy('abcdef', 3) becomes
  // substr(2, 2147483647) and gives 'cdef'.
  std::string js =
      "function length(s){ return s.length; }\n"
      "function Copy(s, i, n){ if (n === undefined) n = 2147483647; return i < 1 ? '' : s.substr(i - 1, n); }\n"
      "function IntToStr(n){ return String(n); }\n"
      "function fmt(v){ return typeof v === 'boolean' ? (v ? 'TRUE' : 'FALSE') : String(v); }\n" +
      Functions + "\n";
  // The call is pasted in as it stands, so each line of calls.txt has to be valid both as a script
  // expression and as JavaScript.
  for (const std::string& c : Calls) js += "process.stdout.write(fmt(" + c + ") + '\\n');\n";
  return js;
}

bool HaveNode() { return std::system("node --version >/dev/null 2>&1") == 0; }

}  // namespace

TEST_F(ScriptJS, TranslatorRules) {
  // Inside an HTML page, "</script>" in a string would end the script element early, so "</" is
  // written as "<\/".
  const std::string header = Translate(
      "function Add(x, y: integer): integer;\nvar k: integer = 5; s: string = 'it''s </script>';\n"
      "begin result := x + y + k; end;",
      "Add");
  EXPECT_EQ(header,
            "function Add(x, y){\r\n  var k = 5;\r\n  var s = 'it\\'s <\\/script>';\r\n  var result;\r\n"
            "  result = x + y + k;\r\n  return result;\r\n}");
  // Several rows turn on differing precedence. In the script shl binds tighter than +, in
  // JavaScript << binds looser, so "a shl 2 + 1" needs parentheses of its own. The "|0" after a
  // division cuts the fraction off toward zero, as div does: -7 / 2 is -3.5 and becomes -3.
  const struct {
    const char* Expr;
    const char* JS;
  } cases[] = {
      {"(a + b) * c", "(a + b) * c"},
      {"a * b + c", "a * b + c"},
      {"a - (b - c)", "a - (b - c)"},
      {"a - b + c", "a - b + c"},
      {"not (a = b)", "!(a == b)"},
      {"(a < b) and (b < c)", "(a < b) && (b < c)"},
      {"a div b", "(a / b|0)"},
      {"a shl 2 + 1", "(a << 2) + 1"},
      {"a <> b", "a != b"},
      {"[a, b, 3]", "[a, b, 3]"},
      {"New + 1", "xnew + 1"},
      {"0.5 * a", "0.5 * a"},
      {"-a * 2", " -a * 2"},
      {"'q\"\\' + #13#10", "'q\\\"\\\\' + '\\r\\n'"},
      {"@a", "error: Object is not supported in JS"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExprJS("x: integer;", c.Expr), c.JS) << c.Expr;
  EXPECT_EQ(Translate("function G(n: integer): integer; begin result := case n of 1: 2; else 3 end; end;", "G"),
            "error: Inline case statement cannot be translated into JavaScript");
  EXPECT_EQ(JSEscape("a\\b\"c'd\te\bf</g"), "a\\\\b\\\"c\\'d\\te\\bf<\\/g");
}

TEST_F(ScriptJS, FunctionsGiveTheSameResultsInNode) {
  const std::string source = ReadText(JsDir() / "functions.pas");
  const std::vector<std::string> calls = Lines(ReadText(JsDir() / "calls.txt"));
  THtScriptParser s(Utf8ToWide(source));
  std::string ignored;
  // The functions may call library routines, so these are registered before the script runs. What
  // the script writes is of no interest here.
  RegisterCorpusLibrary(s, ignored);
  s.Run();
  std::string js;
  for (const std::string& name : FunctionNames(source)) {
    TScriptFunc* f = s.FindFunction(name);
    // Stops the test before the null pointer is dereferenced in the next line.
    ASSERT_NE(f, nullptr) << name;
    js += FunctionToJS(*f) + "\n\n";
  }
  // The translations as committed (HT_UPDATE_JS=1 rewrites them).
  if (std::getenv("HT_UPDATE_JS")) WriteText(JsDir() / "functions.js", js);
  // With HT_UPDATE_JS set the file has just been written from the same text, so this can fail just
  // in a normal run.
  EXPECT_EQ(js, ReadText(JsDir() / "functions.js"));

  // One line per call, in the order of the calls, to match the output of the harness line by line.
  std::string interpreted;
  for (const std::string& c : calls) {
    TScriptValue v;
    s.EvaluateText(Utf8ToWide(c), v);
    interpreted += CorpusText(v) + "\n";
  }

  std::string fromNode;
  if (HaveNode()) {
    const fs::path dir = fs::temp_directory_path() / "ht_script_js_check";
    // Clears what an interrupted run may have left, so an old out.txt can't be taken for fresh
    // output.
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteText(dir / "functions.js", js);
    // The harness carries its own copy of the translations; the separate functions.js lets "node
    // --check" judge them without the helpers.
    WriteText(dir / "harness.js", NodeHarness(js, calls));
    const std::string d = dir.string();
    EXPECT_EQ(std::system(("node --check '" + d + "/functions.js'").c_str()), 0);
    EXPECT_EQ(std::system(("node '" + d + "/harness.js' > '" + d + "/out.txt'").c_str()), 0);
    fromNode = ReadText(dir / "out.txt");
    fs::remove_all(dir);
    // node's results are the expected ones (scripts/gen_script_js.sh).
    if (std::getenv("HT_UPDATE_JS")) WriteText(JsDir() / "expected.txt", fromNode);
  }
  // Compared before the skip below, so a machine without node still checks the interpreter against
  // the stored results.
  EXPECT_EQ(interpreted, ReadText(JsDir() / "expected.txt"));
  if (fromNode.empty()) GTEST_SKIP() << "node is not installed: translations not run";
  EXPECT_EQ(fromNode, interpreted);
}
