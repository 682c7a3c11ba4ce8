// Script expressions: evaluations per second of a compiled numeric
// expression over variables, and of one calling a native function.
#include <benchmark/benchmark.h>

#include "base/htinit.h"
#include "script/htscriptparse_expr.h"

using namespace ht;

namespace {

// Each benchmark sets up a parser with empty text, gives it variables and perhaps a function,
// compiles one expression here and then times Evaluate alone. Compiling swaps in a tokenizer over
// the expression, links it back to the parser and moves it to the first token, which must happen
// before CompileFrom reads from it.
void Compile(THtScriptParser& s, TScriptExpression& e, std::u16string_view text) {
  s.Tokenizer = std::make_unique<TScriptTokenizer>(WString(text));
  s.Tokenizer->Parser = &s;
  s.Tokenizer->NextSignificant();
  e.CompileFrom(s);
}

void BM_NumericExpression(benchmark::State& state) {
  HtInitialize(nullptr, {&HtScriptUnit()});
  THtScriptParser s(u"");
  s.SetVariable(u"a", TScriptValue::Integer(7));
  s.SetVariable(u"b", TScriptValue::Integer(3));
  s.SetVariable(u"x", TScriptValue::Double(1.25));
  TScriptExpression e;
  // With these variables the value is 20 - 2 + 5 - 1 * 2 = 21; x makes it mix integers and floats.
  Compile(s, e, u"(a + b) * 2 - a div b + x * 4 - (a mod b) * (b - 1)");
  TScriptValue v;
  for (auto _ : state) {
    e.Evaluate(v);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumericExpression);

void BM_NativeCallExpression(benchmark::State& state) {
  HtInitialize(nullptr, {&HtScriptUnit()});
  THtScriptParser s(u"");
  s.RegisterFunction("Sq(X: integer): integer", [](TScriptNativeCall& c) {
    const int32_t x = c.Args[0]->Value.ToInteger();
    c.Result = TScriptValue::Integer(x * x);
  });
  s.SetVariable(u"a", TScriptValue::Integer(7));
  TScriptExpression e;
  // Two native calls per evaluation: 49 + 64 = 113 for a = 7.
  Compile(s, e, u"Sq(a) + Sq(a + 1)");
  TScriptValue v;
  for (auto _ : state) {
    e.Evaluate(v);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeCallExpression);

}  // namespace
