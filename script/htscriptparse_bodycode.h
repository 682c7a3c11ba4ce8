// A script function's body compiled to a flat list of operations run by one
// loop over the cells of its activation: assignments, conditions, loops and
// jumps, with integer and boolean expressions over locals worked out in
// place. Each operation stands for one piece of the statement tree (a
// statement, a condition with its step, a loop's pass) and runs that piece
// through the tree whenever it cannot finish it the short way: a value of
// another kind, an error to raise, a budget limit within reach, a debugger
// that steps or stops, an end request. So results, errors with their lines,
// budgets and debugger stops are those of the statement tree.
#pragma once

#include <cstdint>
#include <vector>

#include "script/htscriptparse_stmt.h"

namespace ht {

struct TBodyOp {
  uint8_t Code = 0;
  // Conditions: count a step first; jump when the condition is JumpWhen.
  bool WithStep = false;
  bool JumpWhen = false;
  // Counting loops: downwards.
  bool Downto = false;
  int32_t Jump = -1;
  // General statements: where a break and a continue they return go (-1:
  // the flow leaves the body).
  int32_t BreakTo = -1, ContinueTo = -1;
  // The local an assignment or a counting loop sets.
  int32_t Slot = -1;
  // Counting loops: their pair of counters.
  int32_t Counter = -1;
  // Steps the short way counts (the statement's and the items').
  int32_t Steps = 0;
  // Where the expression starts (the step's place).
  int32_t Pos = 0;
  TScriptStatement* Stmt = nullptr;
  TScriptExpression* Expr = nullptr;
  // Integer forms of Expr and of an element target without its store.
  const TFastOp* Ops = nullptr;
  const TFastOp* OpsEnd = nullptr;
  const TFastOp* TargetOps = nullptr;
  const TFastOp* TargetOpsEnd = nullptr;
  // Common expressions worked out without the integer form's loop: 1 a
  // local and a local, 2 a local and a constant (operator Sub, locals or
  // constant in A and B), 3 a local (A), 4 a constant (A, of kind Sub), 5
  // an element of local A indexed by local B, 6 "not" of such an element;
  // an element target indexed by a local: the array's local in TargetA,
  // the index's in TargetB.
  uint8_t Shape = 0;
  uint8_t Sub = 0;
  bool IndexByLocal = false;
  // Common forms: the right operand is local B (else the constant B); the
  // truth of a comparison by its outcome (bit 0 less, 1 equal, 2 greater).
  bool RightLocal = false;
  uint8_t Mask = 0;
  int32_t A = 0, B = 0, TargetA = 0, TargetB = 0;
  // Runs of the short way and those left to the tree.
  int64_t Runs = 0, Misses = 0;
};

class TScriptBodyCode {
 public:
  // Compiles Func's body; null when it has none or its loops nest beyond
  // what the runner keeps counters for.
  static std::unique_ptr<TScriptBodyCode> Compile(TScriptFunc& Func);
  // Runs the body over Cells (the activation of Func the current frame
  // holds, Count of them); returns the flow code the statement tree would.
  uint8_t Run(THtScriptParser& Parser, TExVariable* Cells, int32_t Count);

  std::vector<TBodyOp> Ops;
  int32_t Loops = 0;
};

// Counting loops a compiled body may hold.
inline constexpr int32_t HtMaxBodyLoops = 16;

}  // namespace ht
