// The image loader thread and the animation thread with pictures: the loader
// only fetches and decodes; results, notifications and repaint requests
// reach the document on the main thread (here: this test's thread pumping
// the dispatcher). The animation thread measures time with an injected
// clock; transitions and animated pictures are stepped on the main thread.
// Also built with ThreadSanitizer (label "tsan").
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "css/htmlani.h"
#include "css/htmlcss_style.h"
#include "tests/document/document_test_util.h"

namespace ht {
namespace {

// A picture format of the tests: "IMG w h" (a still picture) or "ANIM n"
// (n frames of 100 ms, 8 x 8); anything else does not decode.
class TTestImage : public THtImage {
 public:
  static const THtImageClass ClassRef;
  const THtImageClass& ClassType() const override { return ClassRef; }
  void LoadFromBytes(std::span<const uint8_t> data, bool option) override {
    THtImage::LoadFromBytes(data, option);
    const std::string_view s(reinterpret_cast<const char*>(data.data()), data.size());
    int a = 0, b = 0;
    if (s.starts_with("IMG ")) {
      auto r = std::from_chars(s.data() + 4, s.data() + s.size(), a);
      std::from_chars(r.ptr + 1, s.data() + s.size(), b);
      Width = a, Height = b;
    } else if (s.starts_with("ANIM ")) {
      std::from_chars(s.data() + 5, s.data() + s.size(), a);
      FrameCount = a;
      Width = Height = 8;
    } else {
      return;
    }
    Loaded = true;
  }
  bool AdvanceFrame(uint32_t ElapsedMs) override {
    Time += ElapsedMs;
    const int32_t frame = int32_t(Time / 100) % FrameCount;
    if (frame == Frame) return false;
    Frame = frame;
    return true;
  }
  void TakeContent(THtImage& Other) override { THtImage::TakeContent(Other); }
  int64_t Time = 0;
  int32_t Frame = 0;
};
const THtImageClass TTestImage::ClassRef{"TTestImage", &THtImage::ClassRef, &HtFactory<THtImage, TTestImage>};

class TTestCanvasClass : public THtCanvasClass {
 public:
  TTestCanvasClass() : THtCanvasClass("TTestCanvas", &THtCanvasClass::Base()) {}
  const THtImageClass& ImageClass() const override { return TTestImage::ClassRef; }
};
const TTestCanvasClass& TestCanvasClass() {
  static const TTestCanvasClass cls;
  return cls;
}

// The host's clock, moved by the test only.
class TClockHost : public IHtHost {
 public:
  int64_t ClockNanoseconds() override { return Now.load(); }
  void Advance(int32_t Ms) { Now += int64_t(Ms) * 1000000; }
  std::atomic<int64_t> Now = 1000000000;
};
TClockHost& ClockHost() {
  static TClockHost host;
  return host;
}

class ImageThreads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(&ClockHost(), {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  void SetUp() override {
    HtSetMainThreadDispatcher([this](std::function<void()> Work) {
      std::lock_guard guard(lock_);
      queue_.push_back(std::move(Work));
    });
  }
  void TearDown() override {
    HtFreeImageLoader();
    HtFreeAnimationThread();
    Pump();  // work queued for stopped threads does nothing
    HtSetMainThreadDispatcher(nullptr);
  }
  int Pump() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard guard(lock_);
      work.swap(queue_);
    }
    for (auto& w : work) w();
    return int(work.size());
  }
  size_t Queued() {
    std::lock_guard guard(lock_);
    return queue_.size();
  }
  // Pumps until Done holds (at most 10 s).
  template <class F>
  bool PumpUntil(F&& Done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static std::unique_ptr<THtDocument> NewDoc() {
    auto doc = std::make_unique<THtDocument>(&TestCanvasClass());
    doc->BackgroundImageLoading = true;
    return doc;
  }

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
};

// A fetch that waits at a gate the test opens.
struct TGate {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Open = false;
  int Entered = 0;
  void Wait() {
    std::unique_lock lock(Lock);
    ++Entered;
    Changed.notify_all();
    Changed.wait(lock, [this] { return Open; });
  }
  void WaitEntered(int N) {
    std::unique_lock lock(Lock);
    Changed.wait(lock, [&] { return Entered >= N; });
  }
  void Release() {
    std::lock_guard lock(Lock);
    Open = true;
    Changed.notify_all();
  }
};

TEST_F(ImageThreads, ResultsReachTheMainThreadWithOneRepaintRequest) {
  auto doc = NewDoc();
  TGate gate;
  doc->OnGetImage = [&](THtDocument*, const std::string& URL, std::string& Bytes, TElement* Element) {
    EXPECT_EQ(Element, nullptr);
    gate.Wait();
    if (URL != "none.img") Bytes = "IMG 4 3";
    return true;
  };
  int repaints = 0, loaded = 0, failed = 0;
  doc->OnRepaintRequest = [&](THtDocument*) { ++repaints; };
  doc->OnAfterImageLoaded = [&](THtDocument*, THtImage*) { ++loaded; };
  doc->OnImageLoadFailed = [&](THtDocument*, THtImage*) { ++failed; };
  std::vector<THtImage*> images;
  for (const char16_t* url : {u"a.img", u"b.img", u"c.img", u"none.img"}) {
    THtImage* image = doc->GetImage(url, nullptr, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->State, THtImageState::isLoading);
    EXPECT_EQ(doc->GetImage(url, nullptr, false), image);  // the same empty image
    images.push_back(image);
  }
  EXPECT_FALSE(doc->AllImagesLoaded());
  gate.Release();
  // Every result waits for the main thread, behind one apply request.
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard guard(doc->ImageLoadLink->Lock);
    return doc->ImageLoadLink->Done.size() + size_t(loaded + failed) == 4;
  }));
  PumpUntil([&] { return loaded + failed == 4; });
  EXPECT_EQ(loaded, 3);
  EXPECT_EQ(failed, 1);
  EXPECT_LE(repaints, 4);
  EXPECT_GE(repaints, 1);
  EXPECT_EQ(images[0]->State, THtImageState::isLoaded);
  EXPECT_EQ(images[0]->Width, 4);
  EXPECT_EQ(images[3]->State, THtImageState::isFailed);
  EXPECT_TRUE(doc->AllImagesLoaded());
  EXPECT_TRUE(doc->NeedRepaint);
}

TEST_F(ImageThreads, CoalescedWhenTheMainThreadIsBusy) {
  auto doc = NewDoc();
  std::atomic<int> fetched = 0;
  doc->OnGetImage = [&](THtDocument*, const std::string&, std::string& Bytes, TElement*) {
    Bytes = "IMG 2 2";
    ++fetched;
    return true;
  };
  int repaints = 0;
  doc->OnRepaintRequest = [&](THtDocument*) { ++repaints; };
  for (int i = 0; i < 5; ++i) doc->GetImage(u"p" + Utf8ToWide(std::to_string(i)), nullptr, false);
  // The main thread pumps nothing until all five are done: one request.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard guard(doc->ImageLoadLink->Lock);
      if (doc->ImageLoadLink->Done.size() == 5) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Queued(), 1u);
  Pump();
  EXPECT_EQ(repaints, 1);
  EXPECT_TRUE(doc->AllImagesLoaded());
}

TEST_F(ImageThreads, CancellingADocumentLeavesTheOthers) {
  auto a = NewDoc(), b = NewDoc();
  TGate gate;
  auto fetch = [&](THtDocument*, const std::string&, std::string& Bytes, TElement*) {
    gate.Wait();
    Bytes = "IMG 1 1";
    return true;
  };
  a->OnGetImage = b->OnGetImage = fetch;
  int aLoaded = 0, bLoaded = 0;
  a->OnAfterImageLoaded = [&](THtDocument*, THtImage*) { ++aLoaded; };
  b->OnAfterImageLoaded = [&](THtDocument*, THtImage*) { ++bLoaded; };
  // The loader is held in a's first fetch; two more of a and one of b wait.
  THtImage* first = a->GetImage(u"1", nullptr, false);
  gate.WaitEntered(1);
  THtImage* second = a->GetImage(u"2", nullptr, false);
  THtImage* third = a->GetImage(u"3", nullptr, false);
  THtImage* other = b->GetImage(u"x", nullptr, false);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Release();
  });
  // Returns once the fetch in progress has finished.
  a->CancelImageLoads();
  opener.join();
  for (THtImage* image : {first, second, third}) EXPECT_EQ(image->State, THtImageState::isNone);
  ASSERT_TRUE(PumpUntil([&] { return bLoaded == 1; }));
  EXPECT_EQ(other->State, THtImageState::isLoaded);
  Pump();
  EXPECT_EQ(aLoaded, 0);
}

TEST_F(ImageThreads, DocumentDestroyedDuringItsFetch) {
  auto doc = NewDoc();
  TGate gate;
  std::atomic<bool> finished = false;
  doc->OnGetImage = [&](THtDocument*, const std::string&, std::string& Bytes, TElement*) {
    gate.Wait();
    Bytes = "IMG 1 1";
    finished = true;
    return true;
  };
  int loaded = 0;
  doc->OnAfterImageLoaded = [&](THtDocument*, THtImage*) { ++loaded; };
  doc->GetImage(u"slow.img", nullptr, false);
  gate.WaitEntered(1);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Release();
  });
  doc.reset();  // waits for the fetch; its result is dropped
  opener.join();
  EXPECT_TRUE(finished);
  Pump();
  EXPECT_EQ(loaded, 0);
}

// A 300 ms background-colour transition and an animated picture, stepped
// by the animation thread's ticks under the injected clock.
TEST_F(ImageThreads, TransitionAndAnimatedPictureFollowTheClock) {
  auto doc = std::make_unique<THtDocument>(&TestCanvasClass());
  doc->OnGetImage = [](THtDocument*, const std::string&, std::string& Bytes, TElement*) {
    Bytes = "ANIM 3";
    return true;
  };
  doc->Parse(u"<style>div{transition:background-color 300ms linear}.a{background-color:#000000}"
             u".b{background-color:#ffffff}</style><div class=a>x</div>");
  doc->UpdateStyles();
  auto* d = static_cast<TElement*>(doc->FindElement(u"div"));
  THtImage* picture = doc->GetImage(u"anim.img", nullptr, false);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->IsAnimated());
  // What painting an animated picture does.
  doc->SetFlag(nfAnimated, true);
  doc->RegisterAnimation();
  d->SetClassAttr(u"b");
  d->InvalidateStyle(true);
  doc->UpdateStyles();
  TCSSTransition* t = d->Style->FindTransition(u"background-color");
  ASSERT_TRUE(t && t->Running);
  auto* colour = dynamic_cast<TAnimatedColor*>(t->Animation);
  ASSERT_NE(colour, nullptr);
  auto* image = static_cast<TTestImage*>(picture);
  // Moves the clock by Ms and steps what the ticks gathered. A tick counts
  // at least one millisecond even when the clock stood still, so a tick that
  // falls between two readings here may add a millisecond or two.
  auto step = [&](int32_t Ms) {
    const int32_t before = doc->PendingTickMs;
    ClockHost().Advance(Ms);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (doc->PendingTickMs < before + Ms && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(doc->PendingTickMs, before + Ms);
    EXPECT_LE(doc->PendingTickMs, before + Ms + 3);
    doc->NeedRepaint = false;
    PumpUntil([&] { return doc->PendingTickMs == 0; });
  };
  step(150);
  EXPECT_NEAR(int(colour->CurrentColor & 0xFF), 0x80, 4);
  EXPECT_EQ(image->Frame, 1);
  EXPECT_TRUE(doc->NeedRepaint);
  step(100);
  EXPECT_NEAR(int(colour->CurrentColor & 0xFF), 0xD5, 4);
  EXPECT_EQ(image->Frame, 2);
  step(100);
  // The tick after the end reports it.
  step(10);
  EXPECT_FALSE(d->Style->FindTransition(u"background-color")->Running);
  EXPECT_EQ(image->Frame, 0);
  doc.reset();
}

}  // namespace
}  // namespace ht
