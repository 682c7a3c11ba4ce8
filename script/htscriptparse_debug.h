// The debugger hook: a front end outside the engine is told when scripts
// are parsed, run, call functions, raise errors and write to the console;
// it can pause a script, step through it, stop at breakpoints with pass
// counts and conditions, evaluate expressions in the running function's
// scope, and render variables as HTML through visualizers registered per
// class.
//
// Run states of a script (THtScriptParser::State): 0 running, 1 paused,
// 2 step over, 3 step into, 4 run to cursor, 5 pause request, 6 step out,
// 7 evaluating for the debugger. A script never pauses without a debugger
// that can resume it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "script/htscriptparse.h"

namespace ht {

inline constexpr uint8_t HtScriptStepOver = 2;
inline constexpr uint8_t HtScriptStepInto = 3;
inline constexpr uint8_t HtScriptRunToCursor = 4;
inline constexpr uint8_t HtScriptPauseRequest = 5;
inline constexpr uint8_t HtScriptStepOut = 6;

// Console output levels.
inline constexpr int32_t HtConsoleLog = 1;
inline constexpr int32_t HtConsoleInfo = 2;
inline constexpr int32_t HtConsoleWarn = 3;
inline constexpr int32_t HtConsoleError = 4;

// The hook a debugger front end derives from; every operation does
// nothing here. Calls come from the thread that runs the script.
class THtScriptDebugger : public THtObject {
 public:
  THtScriptDebugger() = default;
  ~THtScriptDebugger() override = default;

  virtual void AfterParse(THtScriptParser& /*Parser*/) {}
  virtual void ScriptDestroyed(THtScriptParser& /*Parser*/) {}
  virtual void BeforeRun(THtScriptParser& /*Parser*/) {}
  virtual void FunctionCalled(THtScriptParser& /*Parser*/, TScriptFunc& /*Func*/,
                              std::span<const TScriptValue> /*Args*/) {}
  virtual void AfterRun(THtScriptParser& /*Parser*/) {}
  virtual void Paused(THtScriptParser& /*Parser*/) {}
  virtual void Resumed(THtScriptParser& /*Parser*/) {}
  // An exception passes through an expression evaluation. Set
  // LastException to E's address to stop enclosing evaluations from
  // reporting it again.
  virtual void ExceptionRaised(THtScriptParser& /*Parser*/, const std::exception& /*E*/) {}
  // Called again and again on the main thread while the script is paused;
  // the front end resumes it with SetState(0) or a stepping state.
  virtual void ProcessPaused(THtScriptParser& /*Parser*/) {}
  virtual void ConsoleOutput(THtScriptParser& /*Parser*/, int32_t /*Kind*/, const std::string& /*Text*/) {}

  // The exception last reported (compared by address only).
  const void* LastException = nullptr;
};

// The process-wide debugger of scripts without one of their own; null
// until the host sets it. The host keeps ownership.
THtScriptDebugger*& DefaultScriptDebugger();

// Marks the calling thread as the program's main thread (the thread that
// may run ProcessPaused). The first thread that makes the global script
// is taken when no host said otherwise.
void SetScriptMainThread();
bool IsScriptMainThread();

// A breakpoint on one line of a unit (THtScriptUnit::Breakpoints, filed
// by 0-based line; call THtScriptParser::BreakpointsChanged afterwards).
class THtScriptBreakpoint : public THtObject {
 public:
  int32_t PassCount = 0;
  int32_t HitCount = 0;
  WString Condition;  // empty: none
};

// Adds a breakpoint to Unit at the 0-based Line and returns it.
THtScriptBreakpoint& AddScriptBreakpoint(THtScriptParser& Parser, THtScriptUnit& Unit, int32_t Line,
                                         int32_t PassCount = 0, WString Condition = {});

// Renders one variable as HTML.
class THtScriptDebuggerVisualizer : public THtObject {
 public:
  // "<b>" name "</b>: " and the value's text (cut to 200 characters),
  // both HTML-encoded.
  virtual void Visualize(TExVariable& Variable, WString& Html);
};

// "nil" for a variable without an object; otherwise Html stays as given.
class THtScriptDebuggerObjectVisualizer : public THtScriptDebuggerVisualizer {
 public:
  void Visualize(TExVariable& Variable, WString& Html) override;
};

// The first 21 lines of a string list, each after its index in blue.
class THtScriptDebuggerStringListVisualizer : public THtScriptDebuggerVisualizer {
 public:
  void Visualize(TExVariable& Variable, WString& Html) override;
};

// Registers Visualizer for the class ClassName (any case); a later
// registration of the same name replaces the earlier one.
void RegisterScriptVisualizer(std::string_view ClassName, std::unique_ptr<THtScriptDebuggerVisualizer> Visualizer);
// The visualizer registered for ClassName, or null. "TObject" and
// "TStringList" are there from the start.
THtScriptDebuggerVisualizer* FindScriptVisualizer(std::string_view ClassName);

}  // namespace ht
