// The console object of scripts and their asynchronous calls and timers.
//
// Asynchronous calls run on a small process-wide pool of worker threads
// (never one thread per call). A call's function runs on a worker under
// the script's lock; its after-function, and a timer's function, run on
// the main thread through the script dispatcher. Destroying a script
// cancels its pending calls and waits for the ones still running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "script/htscriptparse.h"

namespace ht {

// Runs Work later on the main thread; may be called from any thread and
// must not wait for Work.
using TScriptDispatcher = std::function<void(std::function<void()> Work)>;
// Installs the host's dispatcher (a queued call in a program). Without
// one, work waits in a process-wide queue that PumpScriptMainQueue runs.
void SetScriptDispatcher(TScriptDispatcher Dispatcher);
// Runs the work queued so far on the calling thread; returns how many ran.
int32_t PumpScriptMainQueue();

// Writes Text to the console of Script: its debugger's, else the process
// default debugger's ConsoleOutput; dropped without either.
void ScriptConsoleOutput(THtScriptParser& Script, int32_t Kind, const std::string& Text);

class THtConsole : public THtObject {
 public:
  static const THtClassInfo& ClassInfo();
  // Milliseconds of the host's monotonic clock.
  static int64_t GetMilliseconds();
  // log, info, warn, error, assert, time and timeend (any letter case);
  // false for other names.
  bool HandleMember(TScriptMemberAccess& Access);

  // Running timers by label, with their start in milliseconds.
  std::map<std::string, int64_t> Timers;
};

struct TAsyncShared;

// One asynchronous call, or a timer when it has no asynchronous function.
class THtAsync : public THtObject {
 public:
  static const THtClassInfo& ClassInfo();
  ~THtAsync() override;

  TScriptFunc* AsyncFunction = nullptr;  // not owned; null for a timer
  TScriptFunc* AfterFunction = nullptr;  // not owned
  std::vector<TScriptValue> Params;
  int32_t TimeOut = 0;
  std::atomic<bool> Cancelled{false};
  // The asynchronous function runs on the main thread, before the
  // after-function (the script's AsyncInWorkers is off).
  bool OnMainThread = false;
  TScriptValue Result;
  // When a worker may take it (milliseconds of the host's clock).
  int64_t DueMs = 0;
  std::shared_ptr<TAsyncShared> Owner;
};

// The pending calls of one script.
class THtAsyncCalls {
 public:
  explicit THtAsyncCalls(THtScriptParser& Script);
  ~THtAsyncCalls();
  // Lists Call (cancelling pending calls with the same after-function)
  // and hands it to the pool.
  void Add(std::shared_ptr<THtAsync> Call);
  // Cancels Call when it is pending; false when it is not listed.
  bool Cancel(const THtAsync* Call);
  int32_t Count() const;
  // Cancels every pending call and waits for those running.
  void Shutdown();

 private:
  std::shared_ptr<TAsyncShared> shared_;
};

// Workers of the pool (at most this many threads for all scripts).
inline constexpr int32_t HtScriptAsyncWorkers = 4;

// The console class, its member handler, and the specials Async,
// SetTimeout and ClearInterval (part of the global script's library).
void RegisterScriptConsole(THtScriptGlobal& Global);
void RegisterScriptAsyncSpecials(THtScriptGlobal& Global);

}  // namespace ht
