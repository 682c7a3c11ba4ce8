#include "css/htmlani_thread.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>
#include <limits>
#include <string>

#include "base/htinit.h"
#include "base/htutils_base.h"

namespace ht {

namespace {

constexpr int64_t kNanosecondsPerMs = 1'000'000;

// Whole milliseconds between two clock readings, whichever came first.
int32_t MsBetween(int64_t Now, int64_t Last) {
  const int64_t ms = (Now >= Last ? Now - Last : Last - Now) / kNanosecondsPerMs;
  return int32_t(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()));
}

void Report(std::string_view Message) {
  std::string line = "HtAnimationThread: ";
  line += Message;
  HtHost().DebugOutput(line);
}

}  // namespace

TBaseAnimationThread::TBaseAnimationThread(TMainThreadDispatcher Dispatcher)
    : dispatcher_(std::move(Dispatcher)), link_(std::make_shared<TRepaintLink>()) {
  link_->Owner = this;
}

TBaseAnimationThread::~TBaseAnimationThread() { Stop(); }

void TBaseAnimationThread::Start() {
  if (thread_.joinable() || terminated_) return;
  thread_ = std::thread([this] { Execute(); });
}

void TBaseAnimationThread::Terminate() {
  {
    std::lock_guard guard(sleepLock_);
    terminated_ = true;
  }
  wake_.notify_all();
}

void TBaseAnimationThread::Stop() {
  Terminate();
  if (thread_.joinable()) {
    // The thread cannot wait for itself; stopping from inside a tick is a
    // misuse that leaves it to end on its own.
    assert(thread_.get_id() != std::this_thread::get_id());
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  std::lock_guard guard(link_->Lock);
  link_->Owner = nullptr;
}

// ---- Registration -----------------------------------------------------------

void TBaseAnimationThread::AddAnimation(THtObject* Item) {
  std::lock_guard guard(itemLock_);
  std::erase(RemovalQueue, Item);  // a pending removal is cancelled
  if (std::find(ActiveItems.begin(), ActiveItems.end(), Item) == ActiveItems.end()) ActiveItems.push_back(Item);
}

void TBaseAnimationThread::RemoveAnimation(THtObject* Item) {
  std::lock_guard guard(itemLock_);
  RemovalQueue.push_back(Item);
}

void TBaseAnimationThread::AddTimer(TAnimationCallback Callback) {
  std::lock_guard guard(timerLock_);
  Timers.push_back(Callback);
}

void TBaseAnimationThread::RemoveTimer(TAnimationCallback Callback) {
  std::lock_guard guard(timerLock_);
  TimerRemovalQueue.push_back(Callback);
}

bool TBaseAnimationThread::Queued(THtObject* Item) const {
  return std::find(RemovalQueue.begin(), RemovalQueue.end(), Item) != RemovalQueue.end();
}

// ---- Abstract operations ----------------------------------------------------

bool TBaseAnimationThread::Animate(THtObject*, int32_t, bool&) {
  HtRaise<EAbstractError>("TBaseAnimationThread.Animate is abstract");
}

void TBaseAnimationThread::Repaint(THtObject*) { HtRaise<EAbstractError>("TBaseAnimationThread.Repaint is abstract"); }

// ---- The thread -------------------------------------------------------------

void TBaseAnimationThread::Execute() {
  int64_t last = HtHost().ClockNanoseconds();
  while (!terminated_) {
    try {
      Tick(HtHost().ClockNanoseconds(), last);
    } catch (const std::exception& e) {
      Report(e.what());
    } catch (...) {
      Report("unknown exception");
    }
    // A tick that failed sleeps too: an item that fails every time must not
    // turn the thread into a busy loop.
    Sleep(Interval);
  }
}

void TBaseAnimationThread::Tick(int64_t Now, int64_t& Last) {
  if (Paused) return;  // Last stays: the next tick reports the whole pause
  const int32_t elapsed = MsBetween(Now, Last);
  bool changed = false;
  StepItems(std::max(elapsed, int32_t(1)), changed);
  RunTimers(std::max(elapsed, int32_t(Interval)));
  Last = Now;
  if (changed) RequestRepaint();
}

void TBaseAnimationThread::StepItems(int32_t ElapsedMs, bool& Changed) {
  std::lock_guard guard(itemLock_);
  for (THtObject* item : RemovalQueue) std::erase(ActiveItems, item);
  RemovalQueue.clear();
  // By index: Animate may add items (at the end) or queue removals.
  for (size_t i = 0; i < ActiveItems.size();) {
    THtObject* item = ActiveItems[i];
    if (!Queued(item) && !Animate(item, ElapsedMs, Changed))
      ActiveItems.erase(ActiveItems.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
}

void TBaseAnimationThread::RunTimers(int32_t ElapsedMs) {
  std::vector<TAnimationCallback> timers;
  {
    std::lock_guard guard(timerLock_);
    for (const TAnimationCallback& queued : TimerRemovalQueue) {
      auto it = std::find(Timers.begin(), Timers.end(), queued);
      if (it != Timers.end()) Timers.erase(it);
    }
    TimerRemovalQueue.clear();
    timers = Timers;
  }
  // The callbacks run without the timer lock, so that one of them may take
  // the item lock (AddAnimation) while the main thread, repainting under the
  // item lock, adds a timer.
  for (const TAnimationCallback& timer : timers) {
    try {
      timer.Code(timer.Object, ElapsedMs);
    } catch (...) {
      // A failing callback is dropped; the others keep running.
      std::lock_guard guard(timerLock_);
      auto it = std::find(Timers.begin(), Timers.end(), timer);
      if (it != Timers.end()) Timers.erase(it);
    }
  }
}

void TBaseAnimationThread::Sleep(int32_t Ms) {
  std::unique_lock lock(sleepLock_);
  wake_.wait_for(lock, std::chrono::milliseconds(std::max(Ms, int32_t(0))), [this] { return terminated_.load(); });
}

// ---- Repaint ----------------------------------------------------------------

void TBaseAnimationThread::RequestRepaint() {
  if (!dispatcher_ || terminated_) return;
  if (link_->Pending.exchange(true)) return;  // the one queued covers this tick too
  std::shared_ptr<TRepaintLink> link = link_;
  try {
    dispatcher_([link] {
      std::lock_guard guard(link->Lock);
      link->Pending = false;
      if (link->Owner) link->Owner->DoRepaint();
    });
  } catch (...) {
    link_->Pending = false;
    throw;
  }
}

void TBaseAnimationThread::DoRepaint() {
  std::lock_guard guard(itemLock_);
  for (size_t i = 0; i < ActiveItems.size(); ++i) {
    if (terminated_) break;
    THtObject* item = ActiveItems[i];
    if (Queued(item)) continue;
    try {
      Repaint(item);
    } catch (...) {
      // A failing repaint leaves the other items to be painted.
    }
  }
}

}  // namespace ht
