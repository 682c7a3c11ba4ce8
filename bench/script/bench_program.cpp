// Script programs: calls per second of a recursive script function (each
// call runs in an activation of its own) and loop passes per second of a
// counting loop with an assignment in its body.
#include <benchmark/benchmark.h>

#include "base/htinit.h"
#include "script/htscriptparse_stmt.h"

using namespace ht;

namespace {

// Calls made by Fib(n) written as two recursive calls: 2 * Fib(n + 1) - 1.
int64_t FibCalls(int32_t n) {
  int64_t a = 0, b = 1;
  for (int32_t i = 0; i < n + 1; ++i) {
    const int64_t t = a + b;
    a = b;
    b = t;
  }
  return 2 * a - 1;
}

void BM_RecursiveFunction(benchmark::State& state) {
  HtInitialize(nullptr, {&HtScriptUnit()});
  THtScriptParser s(u"function Fib(n: integer): integer;\n"
                    u"begin\n"
                    u"  if n < 2 then result := n else result := Fib(n - 1) + Fib(n - 2);\n"
                    u"end;\n");
  s.Run();
  const int32_t n = 15;
  const TScriptValue args[] = {TScriptValue::Integer(n)};
  TScriptValue v;
  for (auto _ : state) {
    s.CallFunction("fib", args, v);
    benchmark::DoNotOptimize(v);
  }
  if (v.ToInteger() != 610) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * FibCalls(n));
  state.SetLabel("calls");
}
BENCHMARK(BM_RecursiveFunction);

void BM_CountingLoop(benchmark::State& state) {
  HtInitialize(nullptr, {&HtScriptUnit()});
  THtScriptParser s(u"function Sum(n: integer): integer;\n"
                    u"var i: integer;\n"
                    u"begin\n"
                    u"  result := 0;\n"
                    u"  for i := 1 to n do result := result + i;\n"
                    u"end;\n");
  s.Run();
  const TScriptValue args[] = {TScriptValue::Integer(1000)};
  TScriptValue v;
  for (auto _ : state) {
    s.CallFunction("sum", args, v);
    benchmark::DoNotOptimize(v);
  }
  if (v.ToInteger() != 500500) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetLabel("loop passes");
}
BENCHMARK(BM_CountingLoop);

}  // namespace
