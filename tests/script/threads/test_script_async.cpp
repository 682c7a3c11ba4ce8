// Console output, timers and asynchronous calls: a timer replaced by a
// second SetTimeout fires once, ClearInterval cancels, an asynchronous
// call's function runs on a worker and its after-function on the main
// thread (the test pumps the main-thread queue), and destroying a script
// cancels and waits for its calls. Waits are for conditions, with a
// generous limit only so that a fault cannot hang the suite.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/htinit.h"
#include "script/htscriptparse_async.h"
#include "script/htscriptparse_debug.h"

using namespace ht;
using namespace std::chrono_literals;

namespace {

class TConsoleCapture : public THtScriptDebugger {
 public:
  void ConsoleOutput(THtScriptParser&, int32_t Kind, const std::string& Text) override {
    std::lock_guard lock(m);
    Lines.push_back(std::to_string(Kind) + " " + Text);
  }
  std::mutex m;
  std::vector<std::string> Lines;
};

class ScriptAsync : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override {
    PumpScriptMainQueue();
    HtFinalize();
  }
};

// Pumps the main-thread queue until Done holds (or a long limit passes).
template <class F>
bool PumpUntil(F Done) {
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    PumpScriptMainQueue();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Records on which thread the script calls Tag(name).
struct TThreadLog {
  std::mutex m;
  std::vector<std::pair<std::string, std::thread::id>> Calls;
  void Register(THtScriptParser& S) {
    S.RegisterFunction("Tag(Name: string)", [this](TScriptNativeCall& c) {
      std::lock_guard lock(m);
      Calls.emplace_back(c.Args[0]->Value.ToString(), std::this_thread::get_id());
    });
  }
  size_t Count(const std::string& Name) {
    std::lock_guard lock(m);
    size_t n = 0;
    for (const auto& c : Calls) n += c.first == Name;
    return n;
  }
};

int32_t IntVar(THtScriptParser& S, const char16_t* Name) {
  std::lock_guard lock(S.Lock());
  return S.Variables->Find(Name, false)->GetValue().ToInteger();
}

}  // namespace

TEST_F(ScriptAsync, ConsoleLevelsAssertAndTimers) {
  TConsoleCapture capture;
  THtScriptParser s(u"console.log('a'); console.info('b', 'c'); console.warn(1); console.error('e');\n"
                    "console.assert(true, 'x'); console.time('t'); console.time('t'); console.timeend('t');\n"
                    "console.timeend('t'); console.timeend('unknown');\n"
                    "try console.assert(1 = 2, 'bad'); except console.log(ExceptionMessage()); end;");
  s.Debugger = &capture;
  s.Run();
  ASSERT_EQ(capture.Lines.size(), 7u);
  EXPECT_EQ(capture.Lines[0], "1 a");
  EXPECT_EQ(capture.Lines[1], "2 c");
  EXPECT_EQ(capture.Lines[2], "3 1");
  EXPECT_EQ(capture.Lines[3], "4 e");
  {
    const std::string& line = capture.Lines[4];
    const bool digits = line.size() > 7 && line.find_first_not_of("0123456789", 5) == line.size() - 2;
    EXPECT_TRUE(line.starts_with("2 t: ") && line.ends_with("ms") && digits) << line;
  }
  EXPECT_EQ(capture.Lines[5], "4 bad");
  EXPECT_TRUE(capture.Lines[6].starts_with("1 Assertion failed: bad")) << capture.Lines[6];
  // Without a debugger the text is dropped.
  THtScriptParser quiet(u"console.log('nobody hears this')");
  quiet.Run();
}

TEST_F(ScriptAsync, SecondSetTimeoutReplacesTheFirst) {
  TThreadLog log;
  THtScriptParser s(u"var n: integer;\nprocedure Tick; begin n := n + 1; Tag('tick'); end;\n"
                    "begin n := 0; SetTimeout(@Tick, 30); SetTimeout(@Tick, 30); end");
  log.Register(s);
  s.Run();
  ASSERT_TRUE(PumpUntil([&] { return s.AsyncCalls().Count() == 0; }));
  PumpScriptMainQueue();
  EXPECT_EQ(IntVar(s, u"n"), 1);
  ASSERT_EQ(log.Count("tick"), 1u);
  EXPECT_EQ(log.Calls[0].second, std::this_thread::get_id());
}

TEST_F(ScriptAsync, ClearIntervalCancelsAPendingTimerOnly) {
  THtScriptParser s(u"var n: integer; t, u: THtAsync;\nprocedure Tick; begin n := n + 1; end;\n"
                    "procedure Other; begin n := n + 10; end;\n"
                    "procedure Stop; begin ClearInterval(u); end;\n"
                    "begin n := 0; t := SetTimeout(@Tick, 60000); ClearInterval(t); u := SetTimeout(@Other, 1); end");
  s.Run();
  EXPECT_TRUE(PumpUntil([&] { return s.AsyncCalls().Count() == 0; }));
  EXPECT_EQ(IntVar(s, u"n"), 10);
  // The timer has fired: clearing it now does nothing.
  TScriptValue ignored;
  s.CallFunction("Stop", {}, ignored);
  EXPECT_EQ(IntVar(s, u"n"), 10);
}

TEST_F(ScriptAsync, AfterFunctionRunsOnTheMainThread) {
  TThreadLog log;
  THtScriptParser s(u"var r: integer;\n"
                    "function Work(a, b: integer): integer; begin Tag('work'); result := a * b; end;\n"
                    "procedure Quiet(a: integer); begin Tag('quiet'); end;\n"
                    "procedure Done(a, b, product: integer); begin Tag('done'); r := product; end;\n"
                    "procedure Never(a, x: integer); begin Tag('never'); end;\n"
                    "begin r := 0; Async(@Work, @Done, [6, 7]); Async(@Quiet, @Never, 1); end");
  log.Register(s);
  s.Run();
  ASSERT_TRUE(PumpUntil([&] { return s.AsyncCalls().Count() == 0; }));
  PumpScriptMainQueue();
  EXPECT_EQ(IntVar(s, u"r"), 42);
  EXPECT_EQ(log.Count("work"), 1u);
  EXPECT_EQ(log.Count("quiet"), 1u);
  // A procedure gives no result, so its after-function never runs.
  EXPECT_EQ(log.Count("never"), 0u);
  std::lock_guard lock(log.m);
  for (const auto& [name, id] : log.Calls) {
    if (name == "done") {
      EXPECT_EQ(id, std::this_thread::get_id());
    }
    if (name == "work") {
      EXPECT_NE(id, std::this_thread::get_id());
    }
  }
}

TEST_F(ScriptAsync, DestroyingAScriptCancelsAndJoinsItsCalls) {
  TThreadLog log;
  std::atomic<bool> started = false;
  auto s = std::make_unique<THtScriptParser>(
      u"function Spin(x: integer): integer; var i: integer; begin Started(); i := 0;"
      " while true do i := i + 1; result := i; end;\n"
      "procedure Done(x, r: integer); begin Tag('done'); end;\n"
      "procedure Late; begin Tag('late'); end;\n"
      "begin Async(@Spin, @Done, 1); SetTimeout(@Late, 60000); end");
  log.Register(*s);
  s->RegisterFunction("Started()", [&started](TScriptNativeCall&) { started = true; });
  s->Run();
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!started && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(started);
  s.reset();  // cancels the timer, stops the spinning call and waits for it
  PumpScriptMainQueue();
  EXPECT_EQ(log.Count("done"), 0u);
  EXPECT_EQ(log.Count("late"), 0u);
}
