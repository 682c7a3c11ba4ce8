// Script programs from any text: each input is parsed as a program (with
// units from a small host table, a cycle among them included) and run
// under a step budget, with errors collected as warnings or raised as the
// second bit of the mode byte says. Errors are expected; crashes, hangs,
// leaks, and call stacks or activations left behind are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/htinit.h"
#include "script/htscriptparse_stmt.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  HtInitialize(nullptr, {&HtScriptUnit()});
  THtScriptGlobal& g = GetGlobalScript();
  TScriptFunc* w = g.RegisterFunction("WriteLn()", [](TScriptNativeCall& c) {
    for (TExVariable* a : c.Args) (void)a->GetValue().ToString();
  });
  w->ParamCount = -1;
  g.RegisterFunction("IntToStr(Value: integer): string",
                     [](TScriptNativeCall& c) { c.Result = TScriptValue::String(std::to_string(c.Args[0]->Value.ToInteger())); });
  g.OnGetUnit = [](THtScriptParser&, const WString& Name, WString& Text) {
    const std::string n = WideToUtf8(Name);
    if (n == "A" || n == "a") Text = u"unit A; interface function F(x: integer): integer; implementation "
                                     u"function F(x: integer): integer; begin result := x + 1 end;";
    else if (n == "B" || n == "b") Text = u"unit B; uses C; const K = 3;";
    else if (n == "C" || n == "c") Text = u"unit C; uses B;";
    else return false;
    return true;
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > HT_FUZZ_MAX_INPUT) return 0;
  Setup();
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  THtScriptParser script(text);
  script.SetBudget(20000, 2000);
  script.CollectErrors = (mode & 2) != 0;
  try {
    script.Run();
  } catch (const std::exception&) {
  }
  if (!script.CallStackFuncs.empty() || CurrentScriptFrame() != nullptr) std::abort();
  if (script.MainBlock) {
    try {
      script.MainBlock->Prepare();
    } catch (const std::exception&) {
    }
  }
  return 0;
}
