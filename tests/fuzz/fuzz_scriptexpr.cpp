// Script expressions from any text: each expression of the input is
// compiled and evaluated under a step limit, with a native function and a
// registered class to call. Errors are expected; crashes, hangs, leaks and
// a value stack left above its base are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/htinit.h"
#include "script/htscriptparse_expr.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

class TFuzzThing : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TFuzzThing", nullptr);
    return info;
  }
  int32_t Value = 0;
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  HtInitialize(nullptr, {&HtScriptUnit()});
  THtScriptGlobal& g = GetGlobalScript();
  TScriptClass* cls = g.RegisterClass("Create(Start: integer)", [](TScriptNativeCall& c) {
    auto obj = std::make_unique<TFuzzThing>();
    obj->Value = c.Args[0]->Value.ToInteger();
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::move(obj)), TFuzzThing::ClassInfo());
  }, TFuzzThing::ClassInfo());
  // Reached through the class name ("TFuzzThing.Value") the accessors get
  // no object; like any host native they must refuse that.
  auto thing = [](TScriptNativeCall& c) {
    if (!c.Self.Object) throw EHtScriptException("Object is nul");
    return static_cast<TFuzzThing*>(c.Self.Object);
  };
  cls->AddProperty("Value", "integer",
                   [thing](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(thing(c)->Value); },
                   [thing](TScriptNativeCall& c) { thing(c)->Value = c.Args[0]->Value.ToInteger(); });
  // Copy and the other string functions come from the script library.
  g.RegisterFunction("Twice(var X: integer)", [](TScriptNativeCall& c) {
    c.Args[0]->SetValue(TScriptValue::Integer(int32_t(uint32_t(c.Args[0]->Value.ToInteger()) * 2u)));
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > HT_FUZZ_MAX_INPUT) return 0;
  Setup();
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);
  THtScriptParser script(text);
  script.StepLimit = 20000;
  script.CollectErrors = false;
  TScriptTokenizer& t = *script.Tokenizer;
  try {
    t.NextSignificant();
  } catch (const std::exception&) {
    return 0;
  }
  for (int round = 0; round < 200 && !t.Eof; ++round) {
    TScriptExpression e;
    try {
      e.CompileFrom(script);
      (void)e.Evaluate();
    } catch (const std::exception&) {
    }
    if (e.Top != 0) std::abort();
    try {
      t.NextSignificant();
    } catch (const std::exception&) {
      break;
    }
  }
  return 0;
}
