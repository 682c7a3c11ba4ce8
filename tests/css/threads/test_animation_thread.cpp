// The animation thread with a manual main-thread pump, a capturable debug
// sink and, where exact times matter, a clock the test moves by hand. Waits
// are for events, never for amounts of time.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/htinit.h"
#include "css/htmlani.h"
#include "css/htmlani_thread.h"

namespace ht {
namespace {

using namespace std::chrono_literals;

// Runs the animation thread against test doubles and judges it by an ordered log. A test adds
// items to a TTestThread, starts it and waits on a condition variable until the expected steps or
// ticks are logged. Repaints travel through the dispatcher into TPump and run only when the test
// calls RunAll, on the test's own thread. The log, the queue and the debug lines are shared
// between threads, each behind its own mutex. Items are passed as raw pointers, so they are
// declared before the thread and outlive it.
class TTestHost : public IHtHost {
 public:
  // Atomic, as is Now, because the test changes them while the animation thread may be reading the
  // clock.
  std::atomic<bool> FakeClock = false;
  std::atomic<int64_t> Now = 1'000'000'000;

  int64_t ClockNanoseconds() override { return FakeClock ? Now.load() : IHtHost::ClockNanoseconds(); }
  void DebugOutput(std::string_view Text) override {
    std::lock_guard guard(lock_);
    lines_.emplace_back(Text);
  }
  // Hands out a copy made under the lock, so the caller can read it while the thread goes on
  // writing.
  std::vector<std::string> Lines() {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// The main thread's queue, run by hand.
class TPump {
 public:
  TMainThreadDispatcher Dispatcher() {
    // Captures this, so the pump must outlive every thread holding the dispatcher; as a fixture
    // member it outlives the threads local to a test.
    return [this](std::function<void()> Work) {
      std::lock_guard guard(lock_);
      queue_.push_back(std::move(Work));
    };
  }
  size_t Pending() {
    std::lock_guard guard(lock_);
    return queue_.size();
  }
  void RunAll() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard guard(lock_);
      // The queue is emptied under the lock but its work runs without it, so work that dispatches
      // more does not deadlock. Such additions wait for the next RunAll.
      work.swap(queue_);
    }
    for (auto& w : work) w();
  }

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
};

// What Animate does for a TItem: Keep steps quietly, Changed asks for a repaint at each step, Drop
// reports a change and leaves after one step, Throw fails on the first two steps and then behaves
// like Keep.
enum class TBehaviour { Keep, Changed, Drop, Throw };

struct TItem : THtObject {
  explicit TItem(std::string AName, TBehaviour ABehaviour = TBehaviour::Keep) : Name(std::move(AName)), Behaviour(ABehaviour) {}
  std::string Name;
  TBehaviour Behaviour;
};

// Logs every step ("A 10"), tick end (the timer: "tick 10") and repaint
// ("paint A") in order; TAbstractAnimation items are stepped for real.
class TTestThread : public TBaseAnimationThread {
 public:
  explicit TTestThread(TMainThreadDispatcher D) : TBaseAnimationThread(std::move(D)) {
    AddTimer(TAnimationCallback::Of<&TTestThread::OnTick>(this));
  }
  // Stops here rather than leaving it to the base destructor: the running thread calls Animate and
  // uses lock_ and log_, which are gone once this class is destroyed.
  ~TTestThread() override { Stop(); }

  std::vector<std::string> Log() {
    std::lock_guard guard(lock_);
    return log_;
  }
  // Waits (up to a generous bound, so a stuck thread fails instead of
  // hanging) until Count entries starting with Prefix were logged after
  // entry From; true when they were.
  bool WaitFor(const std::string& Prefix, size_t Count = 1, size_t From = 0) {
    std::unique_lock lock(lock_);
    // The condition is tested with lock_ held, also before the first wait, so entries logged
    // earlier count and CountLocked must not lock again.
    return changed_.wait_for(lock, 20s, [&] { return CountLocked(Prefix, From) >= Count; });
  }
  size_t Size() {
    std::lock_guard guard(lock_);
    return log_.size();
  }
  std::thread::id PaintThread;
  std::atomic<int> ThrowCount = 0;

 protected:
  bool Animate(THtObject* Item, int32_t ElapsedMs, bool& Changed) override {
    if (auto* animation = dynamic_cast<TAbstractAnimation*>(Item)) {
      // Step stands left of the || so that it runs even when Changed is already true.
      Changed = animation->Step(ElapsedMs) || Changed;
      Add("value " + std::to_string(ElapsedMs));
      return animation->IsActive();
    }
    // Whatever is not a TAbstractAnimation is taken to be a TItem without a check, so tests may
    // add only these two kinds.
    auto* item = static_cast<TItem*>(Item);
    // Logged before the behaviour is applied, so a step that throws still counts in WaitFor.
    Add(item->Name + " " + std::to_string(ElapsedMs));
    switch (item->Behaviour) {
      case TBehaviour::Keep:
        return true;
      case TBehaviour::Changed:
        Changed = true;
        return true;
      case TBehaviour::Drop:
        Changed = true;
        return false;
      case TBehaviour::Throw:
        if (++ThrowCount == 1) throw std::runtime_error("bad step");
        // An int is no std::exception, so this exercises the handler for unknown exceptions.
        if (ThrowCount == 2) throw 42;
        return true;
    }
    return true;
  }
  void Repaint(THtObject* Item) override {
    PaintThread = std::this_thread::get_id();
    auto* item = dynamic_cast<TItem*>(Item);
    Add("paint " + (item ? item->Name : std::string("value")));
  }

 private:
  void OnTick(int32_t ElapsedMs) { Add("tick " + std::to_string(ElapsedMs)); }
  void Add(std::string Entry) {
    {
      std::lock_guard guard(lock_);
      log_.push_back(std::move(Entry));
    }
    // Notifies after releasing the lock, so a woken waiter need not block on it at once.
    changed_.notify_all();
  }
  size_t CountLocked(const std::string& Prefix, size_t From) const {
    size_t n = 0;
    // rfind at position 0 is a starts-with test, and its result adds 0 or 1: "tick" counts "tick
    // 10" but not "paint A".
    for (size_t i = From; i < log_.size(); ++i) n += log_[i].rfind(Prefix, 0) == 0;
    return n;
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> log_;
};

// For "tick 10" the last space is at 4, so the text from 5 on gives 10. An entry without a number
// at its end, such as "paint A", makes stoi throw.
int32_t NumberAfter(const std::string& Entry) { return std::stoi(Entry.substr(Entry.rfind(' ') + 1)); }

class AnimationThread : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(&host); }
  void TearDown() override { HtFinalize(); }
  TTestHost host;
  TPump pump;
};

TEST_F(AnimationThread, StepsAboutEveryIntervalAndPaintsOnTheMainThread) {
  TItem a("A", TBehaviour::Changed);
  TTestThread thread(pump.Dispatcher());
  thread.AddAnimation(&a);
  thread.AddAnimation(&a);  // a duplicate is ignored
  thread.Start();
  ASSERT_TRUE(thread.WaitFor("tick", 6));
  const std::vector<std::string> log = thread.Log();
  // Each tick steps A once, then runs the timer; ticks after the first are
  // at least one interval apart.
  size_t ticks = 0;
  // Entries come in pairs of step and tick, with no paints between them because the pump has not
  // run yet. The bound i + 1 skips a last step whose tick is not logged.
  for (size_t i = 0; i + 1 < log.size() && ticks < 6; i += 2, ++ticks) {
    ASSERT_EQ(log[i].substr(0, 2), "A ") << i;
    ASSERT_EQ(log[i + 1].substr(0, 5), "tick ") << i;
    EXPECT_GE(NumberAfter(log[i]), ticks == 0 ? 1 : 10);
    EXPECT_GE(NumberAfter(log[i + 1]), 10);  // timers get at least the interval
  }
  ASSERT_GE(pump.Pending(), 1u);
  EXPECT_EQ(pump.Pending(), 1u);  // one repaint pending at a time
  pump.RunAll();
  ASSERT_TRUE(thread.WaitFor("paint A"));
  EXPECT_EQ(thread.PaintThread, std::this_thread::get_id());
}

TEST_F(AnimationThread, FakeClockGivesExactTimesAndPausesReportTheWholePause) {
  // Set before Start, so the thread never sees the real clock.
  host.FakeClock = true;
  TItem a("A");
  TTestThread thread(pump.Dispatcher());
  thread.AddAnimation(&a);
  thread.Start();
  // Steps go on although the clock stands still: no time passes, yet the item is told 1 ms and the
  // timer 10 ms, their minimums.
  ASSERT_TRUE(thread.WaitFor("A", 3));
  thread.Paused = true;
  host.Now += 500'000'000;
  // Taken before the pause ends, so the long step cannot slip in ahead of the mark. The clock
  // moved 500,000,000 ns, hence "A 500".
  const size_t mark = thread.Size();
  thread.Paused = false;
  ASSERT_TRUE(thread.WaitFor("A 500", 1, mark));
  for (const std::string& entry : thread.Log()) {
    if (entry.rfind("A ", 0) == 0) {
      EXPECT_TRUE(entry == "A 1" || entry == "A 500") << entry;
    }
    if (entry.rfind("tick ", 0) == 0) {
      EXPECT_TRUE(entry == "tick 10" || entry == "tick 500") << entry;
    }
  }
}

TEST_F(AnimationThread, RemovalsAreHonouredAtTheNextTick) {
  TItem keep("K"), removed("R"), readded("B", TBehaviour::Changed), dropped("D", TBehaviour::Drop);
  TTestThread thread(pump.Dispatcher());
  for (TItem* item : {&keep, &removed, &readded, &dropped}) thread.AddAnimation(item);
  thread.Start();
  ASSERT_TRUE(thread.WaitFor("R"));
  thread.RemoveAnimation(&removed);
  thread.RemoveAnimation(&readded);
  thread.AddAnimation(&readded);  // cancels its removal
  const size_t mark = thread.Size();
  // Three further steps of K prove that ticks went by after the removal, so the absence of R means
  // something.
  ASSERT_TRUE(thread.WaitFor("K", 3, mark));
  ASSERT_TRUE(thread.WaitFor("B", 3, mark));
  pump.RunAll();
  ASSERT_TRUE(thread.WaitFor("paint"));
  thread.Stop();
  const std::vector<std::string> log = thread.Log();
  int dropSteps = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (i >= mark) {
      EXPECT_NE(log[i].substr(0, 2), "R ") << "stepped after its removal";
    }
    // D returned false from its first step, so it is stepped once; it is not painted either,
    // although it reported a change.
    dropSteps += log[i].rfind("D ", 0) == 0;
    EXPECT_NE(log[i], "paint D");
    EXPECT_NE(log[i], "paint R");
  }
  EXPECT_EQ(dropSteps, 1);
}

TEST_F(AnimationThread, FailuresAreReportedAndTheThreadGoesOn) {
  struct TFailing {
    int calls = 0;
    void Fire(int32_t) {
      ++calls;
      throw std::runtime_error("timer");
    }
  } failing;
  TItem thrower("X", TBehaviour::Throw);
  TTestThread thread(pump.Dispatcher());
  thread.AddTimer(TAnimationCallback::Of<&TFailing::Fire>(&failing));
  thread.AddAnimation(&thrower);
  thread.Start();
  // Two failing steps and two good ones make four entries.
  ASSERT_TRUE(thread.WaitFor("X", 4));  // stepped again after both failures
  ASSERT_TRUE(thread.WaitFor("tick", 2));
  thread.Stop();
  // A plain int written by the animation thread, so it is read only after Stop.
  EXPECT_EQ(failing.calls, 1);  // dropped after it failed
  const std::vector<std::string> lines = host.Lines();
  // Only the item's two exceptions reach the sink; the timer's adds no line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "HtAnimationThread: bad step");
  EXPECT_EQ(lines[1], "HtAnimationThread: unknown exception");
}

TEST_F(AnimationThread, ShutdownWithARepaintPendingDoesNothingLater) {
  TItem a("A", TBehaviour::Changed);
  // Held by pointer so that the thread can be destroyed while the pump still holds its repaint.
  auto thread = std::make_unique<TTestThread>(pump.Dispatcher());
  thread->AddAnimation(&a);
  thread->Start();
  ASSERT_TRUE(thread->WaitFor("tick", 2));  // the first tick's repaint is queued by then
  ASSERT_EQ(pump.Pending(), 1u);
  thread.reset();
  pump.RunAll();  // the queued repaint finds the thread gone
  EXPECT_EQ(pump.Pending(), 0u);
}

TEST_F(AnimationThread, TransitionValuesAreWrittenWhileTheMainThreadReads) {
  TCSSTransition transition;
  TAnimatedFloat value;
  value.Timing = TCSSTiming::tmLinear;
  // The animation writes through this pointer from its thread, so transition is declared first and
  // outlives both.
  value.Start(100, 0, 0, 50, &transition.Number);
  TAnimatedColor colour;
  colour.Start(0xFF000000, 0xFFFFFFFF, 100, 0, &transition.Colour);
  TTestThread thread(pump.Dispatcher());
  thread.AddAnimation(&value);
  thread.AddAnimation(&colour);
  thread.Start();
  // The values only grow until they reach their ends.
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  float last = 0;
  // Polls instead of using WaitFor, so that reads overlap the writes. The exact comparison
  // requires the last step to land on the end values themselves.
  while (transition.Number != 50.0f || transition.Colour != 0xFFFFFFFFu) {
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
    const float now = transition.Number;
    EXPECT_GE(now, last);
    last = now;
    // Keeps running queued repaints, as a main thread would during the animation.
    pump.RunAll();
    std::this_thread::yield();
  }
  thread.Stop();
  EXPECT_FALSE(value.IsActive());
  EXPECT_FALSE(colour.IsActive());
}

}  // namespace
}  // namespace ht
