// The animation thread base: a background thread that ticks every Interval
// ms, lets a subclass advance each registered item by the real time since the
// previous tick, calls registered periodic callbacks, and asks for a repaint
// of the items after a tick that changed something.
//
// Repaints never run on this thread: they are handed to the main-thread
// dispatcher given at construction (a queued call in the program, a manual
// pump in tests), which runs them later on the main thread; at most one is
// pending at a time. Time comes from HtHost().ClockNanoseconds(), failures of
// a tick go to HtHost().DebugOutput().
//
// Items may be added and removed from any thread, also from inside Animate,
// Repaint or a timer callback; removals are queued and carried out at the
// next tick, so an item never disappears from under the stepping loop, and a
// queued item is neither stepped nor repainted again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/htutils_lists.h"

namespace ht {

// Runs Work later on the main thread. It may be called from any thread and
// must not wait for Work to finish.
using TMainThreadDispatcher = std::function<void(std::function<void()> Work)>;

// A periodic callback: a function and the object it is called for. Two
// callbacks are the same when both the function and the object are.
struct TAnimationCallback {
  void (*Code)(void* Object, int32_t ElapsedMs) = nullptr;
  void* Object = nullptr;

  // The callback that calls (Obj->*Method)(ElapsedMs).
  template <auto Method, class T>
  static TAnimationCallback Of(T* Obj) {
    return {[](void* O, int32_t Ms) { (static_cast<T*>(O)->*Method)(Ms); }, Obj};
  }
  bool operator==(const TAnimationCallback&) const = default;
};

class TBaseAnimationThread {
 public:
  // Sets up the lists; the thread does not run until Start. Without a
  // dispatcher, repaint requests are dropped (nothing is on screen).
  explicit TBaseAnimationThread(TMainThreadDispatcher Dispatcher = {});
  // Stops the thread. A subclass must call Stop in its own destructor, since
  // the thread calls its virtual operations.
  virtual ~TBaseAnimationThread();
  TBaseAnimationThread(const TBaseAnimationThread&) = delete;
  TBaseAnimationThread& operator=(const TBaseAnimationThread&) = delete;

  // Starts ticking (once; later calls do nothing).
  void Start();
  // Asks the thread to end after the current tick; returns at once.
  void Terminate();
  // Terminates, waits for the thread to end and turns repaints still queued
  // on the main thread into no-ops. Call it holding no lock that Animate,
  // Repaint or a timer callback takes, and not from those operations.
  void Stop();
  bool Terminated() const { return terminated_.load(); }

  void AddAnimation(THtObject* Item);
  void RemoveAnimation(THtObject* Item);
  void AddTimer(TAnimationCallback Callback);
  void RemoveTimer(TAnimationCallback Callback);

  // Repaints every item not queued for removal; runs on the main thread.
  void DoRepaint();

  std::atomic<int32_t> Interval = 10;  // ms between ticks
  std::atomic<bool> Paused = false;    // ticks only sleep while set

 protected:
  // Advances Item by ElapsedMs; sets Changed when it needs a repaint; false
  // drops it. Runs on this thread with the item lock held. Abstract here.
  virtual bool Animate(THtObject* Item, int32_t ElapsedMs, bool& Changed);
  // Brings Item on screen; runs on the main thread. Abstract here.
  virtual void Repaint(THtObject* Item);
  // The thread body: ticks until terminated.
  virtual void Execute();

 private:
  // Shared with the repaints queued on the main thread, which outlive us.
  struct TRepaintLink {
    std::mutex Lock;
    TBaseAnimationThread* Owner = nullptr;  // null once stopped
    std::atomic<bool> Pending = false;
  };

  // One tick: step the items, run the timers, ask for a repaint.
  void Tick(int64_t Now, int64_t& Last);
  void StepItems(int32_t ElapsedMs, bool& Changed);
  void RunTimers(int32_t ElapsedMs);
  void RequestRepaint();
  bool Queued(THtObject* Item) const;
  void Sleep(int32_t Ms);

  TMainThreadDispatcher dispatcher_;
  std::shared_ptr<TRepaintLink> link_;
  std::thread thread_;
  std::atomic<bool> terminated_ = false;
  std::mutex sleepLock_;
  std::condition_variable wake_;

  // The item lock guards ActiveItems and RemovalQueue; the timer lock guards
  // Timers and TimerRemovalQueue. The thread never holds both.
  std::recursive_mutex itemLock_;
  std::vector<THtObject*> RemovalQueue;
  std::vector<THtObject*> ActiveItems;
  std::recursive_mutex timerLock_;
  std::vector<TAnimationCallback> TimerRemovalQueue;
  std::vector<TAnimationCallback> Timers;
};

}  // namespace ht
