// The debugger hook: breakpoints with pass counts and conditions, stepping
// over, into and out, run to cursor, pause requests, exception reports and
// evaluation during a pause. A front end of the test answers each pause
// with the next command of its list.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/htinit.h"
#include "script/htscriptparse_debug.h"
#include "script/htscriptparse_expr.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;

namespace {

// Runs a short script under a front end that keeps a log of what the debugger reports and answers
// pauses from a prepared list of commands. A test attaches the front end to the parser, adds
// breakpoints or asks for a pause, calls Run and then compares the log with the lines and values
// it expects. Commands work by changing the parser's state; the step helpers first note in the
// parser where the step began. When the list is used up, the script is resumed.
class TTestFrontEnd : public THtScriptDebugger {
 public:
  using TCommand = std::function<void(THtScriptParser&)>;
  std::vector<TCommand> Commands;
  std::vector<int32_t> PausedLines;
  std::vector<std::string> Values;  // of Watch at each pause
  std::string Watch;
  std::vector<std::string> Exceptions;
  bool PauseOnException = false;
  uint8_t StateAfterParse = HtScriptRunning;

  void AfterParse(THtScriptParser& P) override { P.SetState(StateAfterParse); }
  void Paused(THtScriptParser& P) override {
    PausedLines.push_back(P.CurrentLine());
    // With no Watch nothing is evaluated and Values stays empty; otherwise Values[n] belongs to
    // PausedLines[n].
    if (!Watch.empty()) {
      TScriptValue v;
      P.Evaluate(Utf8ToWide(Watch), v);
      Values.push_back(v.ToString());
    }
  }
  void ProcessPaused(THtScriptParser& P) override {
    // The index moves only while a command is left, so a breakpoint that stops eight times needs
    // no eight entries: an empty list lets the script run on.
    if (next_ < Commands.size()) Commands[next_++](P);
    else P.SetState(HtScriptRunning);
  }
  void ExceptionRaised(THtScriptParser& P, const std::exception& E) override {
    Exceptions.push_back(E.what());
    LastException = &E;
    if (PauseOnException) P.SetState(HtScriptPaused);
  }

 private:
  size_t next_ = 0;
};

class Debugger : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override { HtFinalize(); }
};

void Resume(THtScriptParser& P) { P.SetState(HtScriptRunning); }

// Notes the call depth besides the position, since a line such as 7 calls Twice and the step must
// tell the lines of the called function from those of the current one.
void StepOver(THtScriptParser& P) {
  P.StepLine = P.CurrentLine();
  P.StepPos = P.CurrentPos() + 1;
  P.StepDepth = int32_t(P.CallStackFuncs.size());
  P.SetState(HtScriptStepOver);
}

void StepInto(THtScriptParser& P) {
  P.StepLine = P.CurrentLine();
  P.StepPos = P.CurrentPos() + 1;
  P.StepUnit = P.CurrentUnit();
  P.SetState(HtScriptStepInto);
}

void StepOut(THtScriptParser& P) {
  P.StepDepth = int32_t(P.CallStackFuncs.size());
  P.SetState(HtScriptStepOut);
}

// Lines count from 0, as breakpoints and PausedLines do. Before the loop a goes 1, 2, 3; the loop
// adds 55, so it ends at 58.
constexpr std::string_view kProgram =
    "function Twice(x: integer): integer;\n"  // 0
    "begin\n"                                   // 1
    "  result := x * 2;\n"                      // 2
    "end;\n"                                    // 3
    "var a, i: integer;\n"                      // 4
    "begin\n"                                   // 5
    "  a := 1;\n"                               // 6
    "  a := Twice(a);\n"                        // 7
    "  a := a + 1;\n"                           // 8
    "  for i := 1 to 10 do\n"                   // 9
    "    a := a + i;\n"                         // 10
    "end";

}  // namespace

TEST_F(Debugger, BreakpointPassCountAndCondition) {
  TTestFrontEnd fe;
  THtScriptParser s(Utf8ToWide(kProgram));
  fe.Watch = "i";
  s.Debugger = &fe;
  THtScriptBreakpoint& bp = AddScriptBreakpoint(s, *s.MainUnit, 10, 3);
  s.Run();
  // Stops on the third arrival and every one after it; the hit count goes on.
  ASSERT_EQ(fe.PausedLines.size(), 8u);
  EXPECT_EQ(fe.Values.front(), "3");
  EXPECT_EQ(bp.HitCount, 10);

  TTestFrontEnd fe2;
  THtScriptParser c(Utf8ToWide(kProgram));
  fe2.Watch = "a";
  c.Debugger = &fe2;
  // With a pass count of 0 the condition alone decides: i = 6 to 10 gives five pauses.
  AddScriptBreakpoint(c, *c.MainUnit, 10, 0, u"i > 5");
  c.Run();
  EXPECT_EQ(fe2.PausedLines, std::vector<int32_t>(5, 10));
  // a = 3 + 1 + 2 + 3 + 4 + 5 when i first exceeds 5.
  EXPECT_EQ(fe2.Values.front(), "18");
}

TEST_F(Debugger, ConditionSeesTheLocalsOfTheRunningFunction) {
  TTestFrontEnd fe;
  THtScriptParser s(Utf8ToWide(kProgram));
  fe.Watch = "x";
  s.Debugger = &fe;
  // x exists only inside Twice, so both the condition and the watch must be evaluated in the
  // called function's scope.
  AddScriptBreakpoint(s, *s.MainUnit, 2, 0, u"x = 1");
  s.Run();
  EXPECT_EQ(fe.PausedLines, std::vector<int32_t>{2});
  EXPECT_EQ(fe.Values, std::vector<std::string>{"1"});
}

TEST_F(Debugger, SteppingRunToAndPause) {
  TTestFrontEnd fe;
  THtScriptParser s(Utf8ToWide(kProgram));
  s.Debugger = &fe;
  AddScriptBreakpoint(s, *s.MainUnit, 6);
  // Command n answers pause n, so its effect shows in PausedLines[n + 1].
  fe.Commands = {StepOver, StepInto, StepOut, StepOver,
                 [](THtScriptParser& p) {
                   p.RunToLine = 10;
                   p.RunToUnit = p.MainUnit;
                   p.SetState(HtScriptRunToCursor);
                 },
                 Resume};
  s.Run();
  // 6 -> over -> 7 -> into -> 2 (inside Twice) -> out -> back in the main
  // block -> over -> the next line -> run to 10.
  ASSERT_GE(fe.PausedLines.size(), 6u);
  EXPECT_EQ(fe.PausedLines[0], 6);
  EXPECT_EQ(fe.PausedLines[1], 7);
  EXPECT_EQ(fe.PausedLines[2], 2);
  EXPECT_TRUE(fe.PausedLines[3] == 7 || fe.PausedLines[3] == 8) << fe.PausedLines[3];
  EXPECT_GT(fe.PausedLines[4], fe.PausedLines[3]);
  EXPECT_EQ(fe.PausedLines[5], 10);

  // A pause request stops at the next expression.
  TTestFrontEnd fe2;
  THtScriptParser p(Utf8ToWide(kProgram));
  p.Debugger = &fe2;
  fe2.StateAfterParse = HtScriptPauseRequest;
  p.Run();
  EXPECT_EQ(fe2.PausedLines, std::vector<int32_t>{6});
}

TEST_F(Debugger, ExceptionsAreReportedOnceAndEvaluationIsQuiet) {
  TTestFrontEnd fe;
  THtScriptParser s(u"function F(x: integer): integer; begin result := StrToInt('q' + IntToStr(x)); end;\n"
                    "var r: integer;\nbegin\n  try\n    r := F(1);\n  except\n    r := -1;\n  end;\nend");
  fe.PauseOnException = true;
  fe.Commands = {[](THtScriptParser& p) {
    // Evaluating for the front end neither stops nor reports.
    TScriptValue v;
    EXPECT_THROW(p.Evaluate(u"StrToInt('y')", v), std::exception);
    // x is still 1 here, so the pause comes before F's scope is left.
    p.Evaluate(u"x * 10", v);
    EXPECT_EQ(v.ToInteger(), 10);
    p.SetState(HtScriptRunning);
  }};
  s.Debugger = &fe;
  s.Run();
  // One report, although the exception passes from F to the caller's try and the evaluation above
  // raised another.
  EXPECT_EQ(fe.Exceptions.size(), 1u);
  EXPECT_EQ(fe.PausedLines, std::vector<int32_t>{0});
  EXPECT_EQ(s.Variables->Find(u"r", false)->GetValue().ToInteger(), -1);
}

TEST_F(Debugger, NeverPausesWithoutADebugger) {
  THtScriptParser s(Utf8ToWide(kProgram));
  AddScriptBreakpoint(s, *s.MainUnit, 10);
  // Both a breakpoint and a pending request are set; with no front end to resume the script, a
  // pause could never end.
  s.SetState(HtScriptPauseRequest);
  s.Run();
  EXPECT_EQ(s.Variables->Find(u"a", false)->GetValue().ToInteger(), 3 + 55);
  EXPECT_NE(s.State, HtScriptPaused);
}
