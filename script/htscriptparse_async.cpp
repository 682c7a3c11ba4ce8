// The console object, the worker pool of asynchronous calls and timers,
// and the specials that start and cancel them.
#include "script/htscriptparse_async.h"

#include <algorithm>
#include <deque>
#include <thread>

#include "base/htinit.h"
#include "script/htscriptparse_debug.h"
#include "script/htscriptparse_expr.h"

namespace ht {

// State shared by a script, its calls, the pool and the work queued on
// the main thread; Script is null once the script is gone.
struct TAsyncShared {
  // Guards the fields below. Add, Cancel and Shutdown call the pool's Remove while holding it, so
  // the order is M first, then the pool's m_; taking M with m_ held could deadlock.
  std::mutex M;
  std::condition_variable Idle;
  THtScriptParser* Script = nullptr;
  // A call stays listed from Add until Finish unlists it, Remove gets it back from the queue, or
  // Shutdown clears the list. Count therefore includes calls a worker is executing and calls
  // waiting for the main thread.
  std::vector<std::shared_ptr<THtAsync>> Calls;
  // Workers that hold a copy of Script. It is raised under the same lock that reads the pointer,
  // so Shutdown cannot miss a worker about to use the script.
  int32_t Running = 0;
};

namespace {

// ---------------------------------------------------------------------------
// Main-thread dispatch
// ---------------------------------------------------------------------------

struct TMainQueue {
  std::mutex M;
  TScriptDispatcher Dispatcher;
  std::deque<std::function<void()>> Work;
};

TMainQueue& MainQueue() {
  static TMainQueue q;
  return q;
}

// The dispatcher is copied and called without the lock, so it may itself come back to this queue.
// Work queued before a dispatcher was installed stays in the queue until PumpScriptMainQueue runs
// it.
void Dispatch(std::function<void()> Work) {
  TMainQueue& q = MainQueue();
  std::unique_lock lock(q.M);
  if (q.Dispatcher) {
    TScriptDispatcher d = q.Dispatcher;
    lock.unlock();
    d(std::move(Work));
    return;
  }
  q.Work.push_back(std::move(Work));
}

// ---------------------------------------------------------------------------
// The worker pool
// ---------------------------------------------------------------------------

class TScriptWorkPool {
 public:
  static TScriptWorkPool& Get() {
    // The main-thread queue is made first so that it outlives the workers.
    MainQueue();
    static TScriptWorkPool pool;
    return pool;
  }
  // Workers look at stop_ only between calls, so the join waits for a function in progress; calls
  // still queued are dropped without running.
  ~TScriptWorkPool() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Submit(std::shared_ptr<THtAsync> Call) {
    {
      std::lock_guard lock(m_);
      queue_.push_back(std::move(Call));
      // A thread is started only when no worker is waiting. With three busy workers a new call
      // starts the fourth; with four busy it stays queued until one returns to its loop.
      if (int32_t(workers_.size()) < HtScriptAsyncWorkers && idle_ == 0)
        workers_.emplace_back([this] { WorkerLoop(); });
    }
    // Woken workers work out the earliest due time anew, so one sleeping towards a distant timer
    // can take a call that is due at once.
    cv_.notify_all();
  }

  // Takes Call out of the queue; false when a worker already has it.
  bool Remove(const THtAsync* Call) {
    std::lock_guard lock(m_);
    auto found = std::find_if(queue_.begin(), queue_.end(), [Call](const auto& c) { return c.get() == Call; });
    if (found == queue_.end()) return false;
    queue_.erase(found);
    return true;
  }

 private:
  // Holds m_ except while waiting or executing. After each wait the loop starts over, because the
  // queue may have changed and the iterator may no longer be valid.
  void WorkerLoop() {
    std::unique_lock lock(m_);
    while (!stop_) {
      // The call that is due first.
      auto next = std::min_element(queue_.begin(), queue_.end(),
                                   [](const auto& a, const auto& b) { return a->DueMs < b->DueMs; });
      if (next == queue_.end()) {
        ++idle_;
        cv_.wait(lock);
        --idle_;
        continue;
      }
      const int64_t now = THtConsole::GetMilliseconds();
      // The call stays in the queue during the wait, so Remove can still take it out. Due at 1250
      // with the clock at 1000, it is waited for at most 250 ms.
      if ((*next)->DueMs > now) {
        ++idle_;
        cv_.wait_for(lock, std::chrono::milliseconds((*next)->DueMs - now));
        --idle_;
        continue;
      }
      // Taken out before the lock is released: no other worker can pick it, and from here on
      // Remove returns false for it.
      std::shared_ptr<THtAsync> call = std::move(*next);
      queue_.erase(next);
      lock.unlock();
      Execute(call);
      // This may be the last reference, so it is dropped before m_ is taken again and the call's
      // destructor does not run under the pool's lock.
      call.reset();
      lock.lock();
    }
  }

  // On a worker. Timers and main-thread calls run nothing here; for them the worker only waits for
  // the due time and passes them to Finish.
  static void Execute(const std::shared_ptr<THtAsync>& Call) {
    TAsyncShared& shared = *Call->Owner;
    THtScriptParser* script = nullptr;
    {
      std::lock_guard lock(shared.M);
      if (shared.Script) {
        script = shared.Script;
        ++shared.Running;
      }
    }
    // Cancelled is looked at once, before the start. A later cancel does not stop the function, it
    // only makes Finish drop the result.
    if (script && Call->AsyncFunction && !Call->Cancelled && !Call->OnMainThread) {
      // An exception leaving a thread's function would end the process, so it becomes a console
      // message instead.
      try {
        TScriptValue result;
        script->CallFunctionObject(*Call->AsyncFunction, Call->Params, result);
        Call->Result = std::move(result);
      } catch (const std::exception& e) {
        Call->Result = TScriptValue();
        ScriptConsoleOutput(*script, HtConsoleError, e.what());
      }
    }
    // Handed on even when cancelled or when the script is gone, so that Finish can unlist the
    // call. The lambda's copy keeps the call alive until then.
    Dispatch([Call] { Finish(Call); });
    // A script being destroyed waits until its calls are handed on.
    if (script) {
      std::lock_guard lock(shared.M);
      --shared.Running;
      shared.Idle.notify_all();
    }
  }

  // On the main thread: unlists the call and runs its after-function.
  static void Finish(const std::shared_ptr<THtAsync>& Call) {
    TAsyncShared& shared = *Call->Owner;
    THtScriptParser* script;
    {
      std::lock_guard lock(shared.M);
      // Unlisted before any script function runs, so an after-function that starts a timer on
      // itself does not find this call still pending.
      std::erase(shared.Calls, Call);
      script = shared.Script;
    }
    if (!script || Call->Cancelled) return;
    if (Call->OnMainThread && Call->AsyncFunction) {
      try {
        TScriptValue result;
        script->CallFunctionObject(*Call->AsyncFunction, Call->Params, result);
        Call->Result = std::move(result);
      } catch (const std::exception& e) {
        Call->Result = TScriptValue();
        ScriptConsoleOutput(*script, HtConsoleError, e.what());
      }
      if (Call->Cancelled) return;
    }
    if (!Call->AfterFunction) return;
    // A copy, since the result is appended for the after-function: Params 3 and 4 with Result 7
    // give the arguments 3, 4, 7. A timer has no result to append.
    std::vector<TScriptValue> args = Call->Params;
    if (Call->AsyncFunction) {
      // Without a result the after-function is not called.
      if (Call->Result.IsEmpty() || Call->Result.IsNull()) return;
      args.push_back(Call->Result);
    }
    try {
      TScriptValue ignored;
      script->CallFunctionObject(*Call->AfterFunction, args, ignored);
    } catch (const std::exception& e) {
      // Nothing above the main loop would catch it.
      ScriptConsoleOutput(*script, HtConsoleError, e.what());
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  // Kept in order of submission, not of due time. The search for the minimum returns the first of
  // equals, so calls due at the same millisecond are taken in the order they came.
  std::vector<std::shared_ptr<THtAsync>> queue_;
  std::vector<std::thread> workers_;
  // Workers waiting on cv_, including those that sleep until a timer is due.
  int32_t idle_ = 0;
  bool stop_ = false;
};

}  // namespace

void SetScriptDispatcher(TScriptDispatcher Dispatcher) {
  std::lock_guard lock(MainQueue().M);
  MainQueue().Dispatcher = std::move(Dispatcher);
}

// Each piece runs without the lock, so it may queue more, which this same call also runs: two
// queued pieces, one of which adds a third, return 3.
int32_t PumpScriptMainQueue() {
  int32_t n = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(MainQueue().M);
      if (MainQueue().Work.empty()) return n;
      work = std::move(MainQueue().Work.front());
      MainQueue().Work.pop_front();
    }
    work();
    ++n;
  }
}

// ---------------------------------------------------------------------------
// Calls of one script
// ---------------------------------------------------------------------------

const THtClassInfo& THtAsync::ClassInfo() {
  static const THtClassInfo info("THtAsync", &HtScriptRootClass());
  return info;
}

THtAsync::~THtAsync() { THtScriptObjects::Release(this); }

// The state is held by shared pointer because calls still on a worker or queued for the main
// thread may outlive this object.
THtAsyncCalls::THtAsyncCalls(THtScriptParser& Script) : shared_(std::make_shared<TAsyncShared>()) {
  shared_->Script = &Script;
}

THtAsyncCalls::~THtAsyncCalls() { Shutdown(); }

void THtAsyncCalls::Add(std::shared_ptr<THtAsync> Call) {
  // Owner and the Calls list refer to each other, a cycle that lasts until the call is unlisted.
  Call->Owner = shared_;
  // An asynchronous call is due at once whatever its TimeOut. For a timer at 5000 ms, a TimeOut of
  // 250 gives 5250 and one of -10 gives 5000.
  Call->DueMs = THtConsole::GetMilliseconds() + (Call->AsyncFunction ? 0 : std::max(Call->TimeOut, 0));
  {
    std::lock_guard lock(shared_->M);
    // A new call replaces the pending ones with the same after-function.
    for (auto it = shared_->Calls.begin(); it != shared_->Calls.end();) {
      THtAsync& old = **it;
      // Compared by pointer, whatever the kind of call: a timer also replaces a pending
      // asynchronous call with the same after-function.
      if (old.AfterFunction == Call->AfterFunction && !old.Cancelled) {
        old.Cancelled = true;
        // When a worker already has the old call it stays listed, marked as cancelled, and Finish
        // unlists it.
        if (TScriptWorkPool::Get().Remove(&old)) {
          it = shared_->Calls.erase(it);
          continue;
        }
      }
      ++it;
    }
    shared_->Calls.push_back(Call);
  }
  // Submitted only after it is listed, so that a fast worker's Finish finds it in the list to
  // remove.
  TScriptWorkPool::Get().Submit(std::move(Call));
}

// True means the call was listed, not that its function was stopped: one already started on a
// worker runs on and only its after-function is skipped.
bool THtAsyncCalls::Cancel(const THtAsync* Call) {
  std::lock_guard lock(shared_->M);
  auto found = std::find_if(shared_->Calls.begin(), shared_->Calls.end(), [Call](const auto& c) { return c.get() == Call; });
  if (found == shared_->Calls.end()) return false;
  (*found)->Cancelled = true;
  if (TScriptWorkPool::Get().Remove(Call)) shared_->Calls.erase(found);
  return true;
}

int32_t THtAsyncCalls::Count() const {
  std::lock_guard lock(shared_->M);
  return int32_t(shared_->Calls.size());
}

void THtAsyncCalls::Shutdown() {
  std::unique_lock lock(shared_->M);
  // Cleared before the wait, so that workers arriving later get no script and only those already
  // counted in Running remain.
  shared_->Script = nullptr;
  for (const auto& c : shared_->Calls) {
    c->Cancelled = true;
    TScriptWorkPool::Get().Remove(c.get());
  }
  shared_->Calls.clear();
  // The wait releases M, which the workers need to lower Running. A second Shutdown, as from the
  // destructor, finds an empty list and returns once Running is zero.
  shared_->Idle.wait(lock, [this] { return shared_->Running == 0; });
}

THtAsyncCalls& THtScriptParser::AsyncCalls() {
  // Made on first use, under the script's lock, so that threads arriving together share one
  // object.
  std::lock_guard lock(lock_);
  if (!async_) async_ = std::make_unique<THtAsyncCalls>(*this);
  return *async_;
}

void THtScriptParser::ShutdownAsync() {
  if (!async_) return;
  // Set before the wait: a compiled body checks it on every jump back, so a long loop on a worker
  // ends and Running can reach zero.
  Terminated = true;
  async_->Shutdown();
}

// ---------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------

void ScriptConsoleOutput(THtScriptParser& Script, int32_t Kind, const std::string& Text) {
  if (THtScriptDebugger* d = Script.ActiveDebugger()) d->ConsoleOutput(Script, Kind, Text);
}

const THtClassInfo& THtConsole::ClassInfo() {
  static const THtClassInfo info("THtConsole", &HtScriptRootClass());
  return info;
}

int64_t THtConsole::GetMilliseconds() { return HtHost().ClockNanoseconds() / 1'000'000; }

bool THtConsole::HandleMember(TScriptMemberAccess& A) {
  const std::string name = ScriptKey(A.Name);
  // A missing, empty or null argument gives an empty text.
  const auto text = [&A](size_t i) {
    if (i >= A.Args.size()) return std::string();
    const TScriptValue v = A.Args[i]->GetValue();
    return v.IsEmpty() || v.IsNull() ? std::string() : v.ToString();
  };
  const std::string last = A.Args.empty() ? std::string() : text(A.Args.size() - 1);
  static constexpr std::string_view levels[] = {"log", "info", "warn", "error"};
  // The kind is the position in levels plus one, so the order of the names matters. Only the last
  // argument is written: log(1, 2) writes 2.
  for (int32_t i = 0; i < 4; ++i)
    if (name == levels[i]) {
      ScriptConsoleOutput(*A.Parser, i + 1, last);
      return true;
    }
  if (name == "assert") {
    if (A.Args.empty()) return true;
    if (VarEquals(A.Args[0]->GetValue(), TScriptValue::Boolean(false))) {
      const std::string msg = text(1);
      ScriptConsoleOutput(*A.Parser, HtConsoleError, msg);
      A.Parser->RuntimeError("Assertion failed: " + msg);
    }
    return true;
  }
  if (name == "time") {
    // A label already running keeps its first start time. Without an argument the label is the
    // empty text.
    Timers.try_emplace(text(0), GetMilliseconds());
    return true;
  }
  if (name == "timeend") {
    // Started at 1500 and ended at 1740, the label load writes "load: 240ms". An unknown label
    // writes nothing.
    auto found = Timers.find(text(0));
    if (found != Timers.end()) {
      ScriptConsoleOutput(*A.Parser, HtConsoleInfo,
                          found->first + ": " + std::to_string(GetMilliseconds() - found->second) + "ms");
      Timers.erase(found);
    }
    return true;
  }
  return false;
}

void RegisterScriptConsole(THtScriptGlobal& Global) {
  TScriptClass* cls = Global.RegisterClass("Create()", [](TScriptNativeCall& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<THtConsole>()), THtConsole::ClassInfo());
  }, THtConsole::ClassInfo());
  cls->SetHandler([](TScriptMemberAccess& A) {
    auto* console = dynamic_cast<THtConsole*>(A.Self.Object);
    return console && !A.Writing && console->HandleMember(A);
  });
  Global.RegisterClass({}, {}, THtAsync::ClassInfo());
}

// ---------------------------------------------------------------------------
// Async, SetTimeout, ClearInterval
// ---------------------------------------------------------------------------

namespace {

TScriptFunc* FunctionArg(TScriptNativeCall& C, size_t I) {
  const TScriptValue v = C.Args[I]->GetValue();
  if (v.IsEmpty() || v.IsNull()) return nullptr;
  return VariantToObjectAs<TScriptFunc>(v, ScriptFuncClassInfo());
}

}  // namespace

void RegisterScriptAsyncSpecials(THtScriptGlobal& Global) {
  Global.RegisterSpecial("Async", "function Async(AsyncFunction, AfterFunction: procedure; [Params: array of variant])",
                         -1, 0, [](TScriptNativeCall& c) {
    if (c.ArgCount() < 2) c.Parser->RuntimeErrorFmt("Parameter count mismatch for function {}", "Async");
    auto call = std::make_shared<THtAsync>();
    call->AsyncFunction = FunctionArg(c, 0);
    call->AfterFunction = FunctionArg(c, 1);
    if (!call->AsyncFunction) c.Parser->RuntimeError("TScriptFunc expected");
    call->OnMainThread = !c.Parser->AsyncInWorkers;
    if (c.ArgCount() > 2) {
      // An array is spread into separate parameters, so [1, 2] gives two, while any other value, a
      // byte array included, is passed as one.
      const TScriptValue p = c.Args[size_t(c.ArgCount() - 1)]->GetValue();
      if (p.IsArray() && p.VarType() != varByteArray) call->Params = p.ArrayItems();
      else call->Params.push_back(p);
    }
    c.Parser->AsyncCalls().Add(std::move(call));
    c.Result = TScriptValue::Null();
  });
  Global.RegisterSpecial("SetTimeout", "function SetTimeout(AFunction: procedure; TimeOut: integer): THtAsync", -1,
                         varObject, [](TScriptNativeCall& c) {
    if (c.ArgCount() < 2) c.Parser->RuntimeErrorFmt("Parameter count mismatch for function {}", "SetTimeout");
    auto call = std::make_shared<THtAsync>();
    // Counted from the end: the time is the last argument and the function the one before it.
    call->AfterFunction = FunctionArg(c, size_t(c.ArgCount() - 2));
    call->TimeOut = c.Args[size_t(c.ArgCount() - 1)]->GetValue().ToInteger();
    // Made before Add, since the move leaves call empty.
    c.Result = ObjectToVariant(call.get(), THtAsync::ClassInfo());
    c.Parser->AsyncCalls().Add(std::move(call));
  });
  Global.RegisterSpecial("ClearInterval", "procedure ClearInterval(Async: THtAsync)", -1, 0,
                         [](TScriptNativeCall& c) {
    if (c.ArgCount() < 1) return;
    const TScriptValue v = c.Args[0]->GetValue();
    if (v.VarType() != varObject) return;
    TScriptObjectRef ref;
    // A call that has finished is gone from the handle table: nothing to do.
    if (!THtScriptObjects::Lookup(uint32_t(v.IntValue()), ref)) return;
    // Cancel searches only this script's own list, so a call belonging to another script is left
    // alone.
    if (auto* call = dynamic_cast<THtAsync*>(ref.Object)) c.Parser->AsyncCalls().Cancel(call);
  });
}

}  // namespace ht
