// The document's running transitions and their steps, and the process-wide
// animation thread. The thread only measures time: each tick hands the
// elapsed milliseconds to the main thread, which steps the animations,
// restyles and repaints, so animation values never change under a restyle.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "render/htmldraw_elemstyle.h"

namespace ht {

namespace {

// Process-wide state behind one lock. HasDispatcher repeats whether Dispatcher is set, as an
// atomic, so that Animate can test it on every tick without taking Lock.
struct TThreadState {
  std::mutex Lock;
  std::unique_ptr<TAnimationThread> Thread;
  TMainThreadDispatcher Dispatcher;
  std::atomic<bool> HasDispatcher = false;
};

// The local static is built on first use, so callers do not depend on the initialization order of
// globals.
TThreadState& ThreadState() {
  static TThreadState state;
  return state;
}

}  // namespace

// ---- The thread ---------------------------------------------------------------

bool TAnimationThread::Animate(THtObject* Item, int32_t ElapsedMs, bool& Changed) {
  auto* doc = dynamic_cast<THtDocument*>(Item);
  if (!doc) return false;
  // Without a way to the main thread nothing can be stepped.
  if (!doc->AnimationsEnabled || !ThreadState().HasDispatcher) return true;
  // Ticks add up until StepAnimations takes them: two ticks of 16 ms before the main thread gets
  // there become one step of 32 ms.
  doc->PendingTickMs += ElapsedMs;
  Changed = true;
  return true;
}

void TAnimationThread::Repaint(THtObject* Item) {
  if (auto* doc = dynamic_cast<THtDocument*>(Item)) doc->StepAnimations();
}

TAnimationThread& GetAnimationThread() {
  TThreadState& state = ThreadState();
  std::lock_guard guard(state.Lock);
  if (!state.Thread) {
    // The dispatcher is looked up at each use, so a host may set it late.
    state.Thread = std::make_unique<TAnimationThread>([](std::function<void()> Work) {
      // The dispatcher is copied under the lock and called after its release. A dispatcher that
      // runs Work at once may reach HtAnimationThreadIfAny through StepAnimations, which takes the
      // same non-recursive mutex.
      TMainThreadDispatcher dispatcher;
      {
        std::lock_guard inner(ThreadState().Lock);
        dispatcher = ThreadState().Dispatcher;
      }
      if (!dispatcher) throw EHtException("No main-thread dispatcher for the animation thread");
      dispatcher(std::move(Work));
    });
    state.Thread->Start();
  }
  return *state.Thread;
}

TAnimationThread* HtAnimationThreadIfAny() {
  TThreadState& state = ThreadState();
  std::lock_guard guard(state.Lock);
  return state.Thread.get();
}

void HtSetMainThreadDispatcher(TMainThreadDispatcher Dispatcher) {
  TThreadState& state = ThreadState();
  std::lock_guard guard(state.Lock);
  state.Dispatcher = std::move(Dispatcher);
  state.HasDispatcher = bool(state.Dispatcher);
}

bool HtDispatchToMainThread(std::function<void()> Work) {
  TMainThreadDispatcher dispatcher;
  {
    std::lock_guard guard(ThreadState().Lock);
    dispatcher = ThreadState().Dispatcher;
  }
  // False means that Work was dropped without being run.
  if (!dispatcher) return false;
  dispatcher(std::move(Work));
  return true;
}

void HtFreeAnimationThread() {
  // Ownership moves out under the lock, so a later GetAnimationThread makes a new thread.
  // Destroying it under the lock could deadlock, since its dispatch function takes that lock too.
  std::unique_ptr<TAnimationThread> thread;
  {
    TThreadState& state = ThreadState();
    std::lock_guard guard(state.Lock);
    thread = std::move(state.Thread);
  }
  thread.reset();  // stops it, outside the lock
}

// ---- The document's list ------------------------------------------------------

void THtDocument::AddTransition(std::unique_ptr<TAbstractAnimation> Animation) {
  if (!Animation) return;
  {
    std::lock_guard guard(TransitionLock);
    Transitions.push_back(std::move(Animation));
  }
  // Called once TransitionLock is released, so the list's lock is not held while the thread
  // state's lock is taken.
  RegisterAnimation();
}

void THtDocument::RegisterAnimation() {
  // The exchange lets one caller through until StepAnimations clears the flag, so the document is
  // not added twice.
  if (AnimationRegistered.exchange(true)) return;
  GetAnimationThread().AddAnimation(this);
}

void THtDocument::RemoveTransition(TAbstractAnimation* Animation) {
  std::lock_guard guard(TransitionLock);
  // Only addresses are compared, so a pointer that is no longer in the list is never dereferenced.
  auto it = std::find_if(Transitions.begin(), Transitions.end(), [Animation](const auto& a) { return a.get() == Animation; });
  if (it == Transitions.end()) return;
  // Must come before the erase, which destroys the animation.
  HtEndTransitionOf(**it);
  Transitions.erase(it);
}

void THtDocument::CancelTransitions(TElement* Element, TAbstractAnimation* Except) {
  std::lock_guard guard(TransitionLock);
  // Runs backwards because an erase shifts only later items, already visited: removing index 1 of
  // 3 moves item 2 to 1, and the loop goes on at 0.
  for (size_t i = Transitions.size(); i-- > 0;) {
    TAbstractAnimation& a = *Transitions[i];
    if (&a == Except || a.Element != Element) continue;
    HtEndTransitionOf(a);
    Transitions.erase(Transitions.begin() + std::ptrdiff_t(i));
  }
}

void THtDocument::ClearTransitions() {
  std::lock_guard guard(TransitionLock);
  for (auto& a : Transitions) HtEndTransitionOf(*a);
  Transitions.clear();
}

// AnimationTick calls this with TransitionLock held and before the erase, so the handler still
// gets a live animation.
void THtDocument::TransitionEnded(TAbstractAnimation* Animation) {
  if (OnAnimationEnd) OnAnimationEnd(this, Animation);
  if (auto* element = dynamic_cast<TElement*>(Animation->Element))
    EventQueue.push_back({element, element, "transitionend"});
}

void THtDocument::AnimationTick(int32_t ElapsedMs) {
  // The caller has already taken the elapsed time, so for paged output it is discarded.
  if (LayoutContext.Paged) return;
  bool changed = false, needsLayout = false;
  std::lock_guard guard(TransitionLock);
  // Animated pictures the last paint showed move on to their next frames.
  if (HasFlag(nfAnimated) && Images)
    for (auto& [key, image] : Images->Items)
      if (image && image->IsAnimated() && image->AdvanceFrame(uint32_t(std::max(ElapsedMs, 0)))) changed = true;
  if (Transitions.empty()) {
    if (changed) NeedRepaint = true;
    return;
  }
  // The index advances only past animations that stay; after an erase the next one already sits at
  // i.
  for (size_t i = 0; i < Transitions.size();) {
    TAbstractAnimation& a = *Transitions[i];
    if (a.Step(ElapsedMs)) {
      changed = true;
      needsLayout = needsLayout || a.NeedsLayout;
      if (a.ElementAnimation) {
        // A keyframe step changes declarations: the element is styled again.
        if (auto* element = dynamic_cast<TElement*>(a.Element)) element->SetStyleCalculated(false);
        NeedRestyle = true;
      }
      ++i;
    } else if (a.IsActive()) {
      ++i;  // waiting out its delay
    } else {
      TransitionEnded(&a);
      needsLayout = needsLayout || a.NeedsLayout;
      HtEndTransitionOf(a);
      Transitions.erase(Transitions.begin() + std::ptrdiff_t(i));
      changed = true;
    }
  }
  if (changed) {
    NeedRepaint = true;
    if (needsLayout) {
      NeedRelayout = true;
      ++LayoutChanges;
    }
  }
}

void THtDocument::StepAnimations() {
  // Reads and zeroes in one operation, so a tick arriving meanwhile counts towards the next step.
  const int32_t elapsed = PendingTickMs.exchange(0);
  if (elapsed > 0) AnimationTick(elapsed);
  // Restyling comes before the frame callback, so the host is called with the new styles computed.
  if (NeedRestyle) CalculateStyle(StyleSheet.get());
  if ((NeedRepaint || NeedRelayout) && OnAnimationFrame) OnAnimationFrame(this);
  bool idle;
  {
    std::lock_guard guard(TransitionLock);
    idle = Transitions.empty() && !HasFlag(nfAnimated);
  }
  // Clearing the flag lets the next AddTransition register again. The lookup that may return null
  // is used so that no thread is started merely to remove a document from it.
  if (idle && AnimationRegistered.exchange(false))
    if (TAnimationThread* thread = HtAnimationThreadIfAny()) thread->RemoveAnimation(this);
}

}  // namespace ht
