// Programs: parsing of headers, sections and the main block, declarations,
// statements and their flow codes, script functions with bodies and
// recursion, units through OnGetUnit, enumerators and the run budget.
#include <gtest/gtest.h>

#include "base/htinit.h"
#include "script/htscriptparse_enum.h"
#include "script/htscriptparse_stmt.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;

namespace {

class Program : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override { HtFinalize(); }
};

// Runs Text; the output, or "error: " and the message's first line.
std::string RunText(std::string_view Text, uint32_t Options = 0, THtScriptParser** Keep = nullptr) {
  auto s = std::make_unique<THtScriptParser>(Utf8ToWide(Text));
  s->Options = Options;
  std::string out;
  RegisterCorpusLibrary(*s, out);
  try {
    s->Run();
  } catch (const std::exception& e) {
    std::string m = e.what();
    if (size_t cut = m.find(" at line"); cut != std::string::npos) m.resize(cut);
    out += "error: " + m;
  }
  (void)Keep;
  return out;
}

}  // namespace

TEST_F(Program, Smoke) {
  EXPECT_EQ(RunText("WriteLn(1 + 2)"), "3\n");
  EXPECT_EQ(RunText("function Fact(n: integer): integer; begin if n <= 1 then result := 1 else result := n * Fact(n - 1); end;\n"
                    "WriteLn(Fact(10));"),
            "3628800\n");
}
