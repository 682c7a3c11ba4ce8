// The animation thread and the main thread: the thread only measures time;
// the document's animations are stepped, restyled and repainted on the main
// thread, so a restyle never meets a half-stepped value. Also built with
// ThreadSanitizer (label "tsan").
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "css/htmlani.h"
#include "css/htmlcss_style.h"
#include "tests/document/document_test_util.h"

namespace ht {
namespace {

using doctest::NewDocument;
using DocumentAnimationThread = doctest::StyledDocumentTest;

constexpr const char16_t* kStepsPage =
    u"<style>.w{transition:width 100ms linear} .w0{width:0} .w100{width:100px}</style><p class='w w0'>y</p>";

TCSSTransition* RunningTransition(TElement* E, const char16_t* Name) {
  TCSSTransition* t = E->Style->FindTransition(Name);
  return t && t->Running ? t : nullptr;
}

// The animation thread steps nothing itself: its ticks reach the document
// on the main thread (here: this test's thread pumping the dispatcher).
TEST_F(DocumentAnimationThread, TicksAreSteppedOnTheMainThread) {
  std::mutex lock;
  std::deque<std::function<void()>> queue;
  HtSetMainThreadDispatcher([&](std::function<void()> Work) {
    std::lock_guard guard(lock);
    queue.push_back(std::move(Work));
  });
  auto doc = NewDocument();
  int frames = 0;
  doc->OnAnimationFrame = [&](THtDocument*) { ++frames; };
  doc->Parse(kStepsPage);
  auto* d = static_cast<TElement*>(doc->FindElement(u"p"));
  d->SetClassAttr(u"w w100");
  d->InvalidateStyle(true);
  doc->UpdateStyles();
  EXPECT_TRUE(doc->AnimationRegistered);
  const float start = RunningTransition(d, u"width")->Number;
  // Switched off, the document stays registered and gathers no time.
  // (A tick already under way when the switch flips may still count.)
  doc->AnimationsEnabled = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int32_t gathered = doc->PendingTickMs;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(doc->PendingTickMs, gathered);
  EXPECT_TRUE(doc->AnimationRegistered);
  doc->AnimationsEnabled = true;
  auto pump = [&] {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard guard(lock);
      work.swap(queue);
    }
    for (auto& w : work) w();
    return !work.empty();
  };
  // Wait for ticks to gather; the value stays until the main thread steps.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (doc->PendingTickMs < 30 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FLOAT_EQ(RunningTransition(d, u"width")->Number, start);
  bool pumped = false;
  while (!pumped && std::chrono::steady_clock::now() < until) {
    pumped = pump();
    if (!pumped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(pumped);
  ASSERT_NE(RunningTransition(d, u"width"), nullptr);
  EXPECT_GT(RunningTransition(d, u"width")->Number, start);
  EXPECT_GE(frames, 1);
  // Once everything has ended the document leaves the thread.
  while (doc->AnimationRegistered && std::chrono::steady_clock::now() < until) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(doc->AnimationRegistered);
  EXPECT_TRUE(doc->Transitions.empty());
  doc.reset();
  HtFreeAnimationThread();
  pump();  // work queued for the stopped thread does nothing
  HtSetMainThreadDispatcher(nullptr);
}

}  // namespace
}  // namespace ht
