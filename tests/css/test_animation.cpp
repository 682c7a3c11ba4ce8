// Animated values, easing and keyframe timing, stepped by hand.
#include <gtest/gtest.h>

#include <atomic>

#include "css/htmlani.h"
#include "css/htmlcss_node.h"

namespace ht {
namespace {

using enum TCSSTiming;

TEST(Easing, NumberAnimationAtSampleTimes) {
  struct Row {
    TCSSTiming timing;
    float quarter, half, threeQuarters;
  };
  const Row rows[] = {
      {tmLinear, 25, 50, 75},       {tmEaseIn, 6.25f, 25, 56.25f}, {tmEaseOut, 43.75f, 75, 93.75f},
      {tmEase, 12.5f, 50, 87.5f},   {tmEaseInOut, 6.25f, 50, 93.75f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(HtEnumName(row.timing)));
    EXPECT_FLOAT_EQ(EaseRange(row.timing, 0, 100, 25), row.quarter);
    EXPECT_FLOAT_EQ(EaseRange(row.timing, 0, 100, 75), row.threeQuarters);
    // The same through an animation stepped to half its duration.
    std::atomic<float> target = -1;
    TAnimatedFloat a;
    a.Timing = row.timing;
    a.Start(1000, 0, 0, 100, &target);
    EXPECT_EQ(target, 0);
    EXPECT_TRUE(a.Step(500));
    EXPECT_FLOAT_EQ(target, row.half);
    EXPECT_TRUE(a.IsActive());
  }
  EXPECT_FLOAT_EQ(EaseRange(tmEaseIn, 200, 100, 50), 175);  // a falling range
}

TEST(AnimatedFloat, SnapsToTheEndAndStops) {
  std::atomic<float> target = 0;
  TAnimatedFloat a;
  a.Timing = tmLinear;
  a.Start(1000, 0, 0, 100, &target);
  a.Step(996);  // 99.6 is within 1/200 of the range of 100
  EXPECT_EQ(target, 100.0f);
  EXPECT_TRUE(a.IsActive());
  EXPECT_TRUE(a.Step(10));
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(a.Step(10));

  std::string text;
  a.GetDescription(text);
  EXPECT_EQ(text, "from 0.00 to 100.00, time 1000");
}

TEST(AnimatedFloat, EqualEndsAreInactiveAtOnce) {
  std::atomic<float> target = 0;
  TAnimatedFloat a;
  a.Start(1000, 0, 5, 5.000001f, &target);
  EXPECT_EQ(target, 5.000001f);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(a.Step(10));
  TAnimatedFloat untargeted;  // no target: nothing is written anywhere
  untargeted.Start(100, 0, 0, 1, nullptr);
  EXPECT_TRUE(untargeted.Step(200));
}

TEST(AnimatedFloat, DelayCountsDownAndOvershootRuns) {
  std::atomic<float> target = 0;
  TAnimatedFloat a;
  a.Timing = tmLinear;
  a.Start(100, 100, 0, 100, &target);
  EXPECT_EQ(a.StartDelay, 100);
  EXPECT_FALSE(a.Step(60));  // 40 ms of delay left
  EXPECT_EQ(target, 0);
  EXPECT_TRUE(a.Step(70));  // 30 ms past the delay
  EXPECT_FLOAT_EQ(target, 30);

  TAnimatedFloat exact;
  exact.Timing = tmLinear;
  exact.Start(100, 100, 0, 100, &target);
  EXPECT_TRUE(exact.Step(100));  // the delay ends exactly: time 0
  EXPECT_EQ(target, 0);
  exact.Step(20);
  EXPECT_FLOAT_EQ(target, 20);
}

TEST(AnimatedColor, InterpolatesPremultipliedInTime) {
  struct Row {
    uint32_t from, to;
    int32_t duration, at;
    uint32_t expected;
  };
  const Row rows[] = {
      {0xFF000000, 0x00FFFFFF, 200, 100, 0x7F000000},  // black fading out stays black
      {0xFFFF0000, 0xFF0000FF, 200, 100, 0xFF7F0080},  // opaque: plain channels
      {0x02FFFFFF, 0x00FFFFFF, 200, 100, 0x01000000},  // alpha 1: channels are 0
      {0x80FF0000, 0xFFFF0000, 100, 50, 0xC0FF0000},   // colour kept while alpha rises
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    std::atomic<uint32_t> target = 0;
    TAnimatedColor a;
    a.Timing = tmEaseIn;  // not applied to colours
    a.Start(row.from, row.to, row.duration, 0, &target);
    EXPECT_TRUE(a.Step(row.at));
    EXPECT_EQ(target, row.expected);
    EXPECT_EQ(a.CurrentColor, row.expected);
  }
}

TEST(AnimatedColor, StartShowsTenMsAndLongStepsEnd) {
  std::atomic<uint32_t> target = 0;
  TAnimatedColor a;
  a.Start(0xFF000000, 0x00FFFFFF, 200, 0, &target);
  EXPECT_EQ(target, 0xF2000000u);  // 255 - 255 * 10 / 200 rounded
  EXPECT_TRUE(a.IsActive());
  EXPECT_TRUE(a.Step(250));  // longer than the whole animation
  EXPECT_EQ(target, 0x00FFFFFFu);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(a.Step(10));

  TAnimatedColor delayed;
  delayed.Start(0xFF000000, 0xFF0000FF, 200, 100, &target);
  EXPECT_EQ(target, 0xFF000000u);  // no early value while a delay runs
  EXPECT_FALSE(delayed.Step(50));
  EXPECT_TRUE(delayed.Step(150));  // 100 ms into the animation
  EXPECT_EQ(target, 0xFF000080u);
}

// ---- Keyframe timing ----------------------------------------------------------

std::unique_ptr<TCSSAnimation> MakeAnimation(TCSSAnimationSteps Keys, int32_t Duration, int32_t Iterations) {
  auto a = std::make_unique<TCSSAnimation>();
  a->KeyPercents = std::move(Keys);
  a->Duration = Duration;
  a->Iterations = Iterations;
  a->Running = true;
  return a;
}

TEST(KeyframeAnimation, DelayThenFullStep) {
  TCSSAnimation a;
  a.KeyPercents = {0, 100};
  a.Duration = 1000;
  a.Delay = 100;
  EXPECT_FALSE(a.Step(60));
  EXPECT_EQ(a.Elapsed, 0);
  a.Step(60);  // the delay runs out: the whole 60 ms count
  EXPECT_EQ(a.Elapsed, 60);
  EXPECT_FLOAT_EQ(a.GetProgress(), 6);
}

TEST(KeyframeAnimation, IntervalsAdvanceOnceTaken) {
  TCSSAnimation a;
  a.KeyPercents = {0, 50, 100};
  a.Duration = 1000;
  a.Iterations = 2;
  EXPECT_EQ(a.GetStepDuration(), 0);  // before the first pass
  EXPECT_EQ(a.StepDuration, 500);

  // Step by Ms, optionally read the interval; what Step returns, the
  // interval index and StepDuration afterwards.
  struct Row {
    int64_t ms;
    bool changed;
    bool take;
    int32_t index, stepDuration;
  };
  const Row rows[] = {
      {100, false, true, 0, 0},     // elapsed 100: before the first interval
      {100, true, true, 1, 500},    // 10 %: into 0..50
      {400, false, false, 1, 500},  // 50 %: still there
      {100, true, false, 2, 500},   // 60 %: on to 50..100, since 0..50 was read
      {400, true, false, 2, 500},   // 110 %: the pass ends; the unread interval stays
      {10, true, true, 2, 500},     // a new pass starts at 9 ms
      {10, true, false, 1, 500},    // now the first interval again
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ms);
    EXPECT_EQ(a.Step(row.ms), row.changed);
    if (row.take) {
      EXPECT_EQ(a.GetStepDuration(), row.index);
    }
    EXPECT_EQ(a.CurrentIndex, row.index);
    EXPECT_EQ(a.StepDuration, row.stepDuration);
  }
  EXPECT_EQ(a.Iterations, 1);
  a.Step(2000);
  EXPECT_EQ(a.Iterations, 0);
  EXPECT_EQ(a.Elapsed, -1);
  EXPECT_EQ(a.GetProgress(), -1);
}

TEST(KeyframeAnimation, DegenerateRules) {
  const auto singleOwner = MakeAnimation({0}, 1000, 1);
  TCSSAnimation& single = *singleOwner;
  EXPECT_FALSE(single.Step(10));  // one key: nothing to step
  EXPECT_EQ(single.GetStepDuration(), 0);
  EXPECT_EQ(single.StepDuration, 1000);

  // Without a "to" key the last part of a pass lies beyond every key.
  const auto openOwner = MakeAnimation({0, 50}, 1000, -1);
  TCSSAnimation& open = *openOwner;
  open.Step(100);
  open.GetStepDuration();
  open.Step(700);
  EXPECT_EQ(open.GetStepDuration(), 1);
  open.Step(10);  // 80 %
  EXPECT_EQ(open.GetStepDuration(), 2);
  EXPECT_EQ(open.StepDuration, 0);
  for (int i = 0; i < 10; ++i) open.Step(400);
  EXPECT_EQ(open.Iterations, -1);  // infinite
}

TEST(AnimatedElement, DrivesTheStyleAnimation) {
  TStyledHTMLNode node;
  TAnimatedElement item;
  item.Element = &node;
  EXPECT_FALSE(item.IsActive());  // no style
  EXPECT_FALSE(item.Step(10));
  node.Style = std::make_unique<TBaseElementStyle>();
  node.Style->Animation = std::make_unique<TCSSAnimation>();
  TCSSAnimation& a = *node.Style->Animation;
  a.KeyPercents = {0, 100};
  a.Duration = 100;
  EXPECT_FALSE(item.IsActive());  // not running
  a.Running = true;
  EXPECT_TRUE(item.IsActive());
  item.Step(50);
  EXPECT_EQ(a.Elapsed, 50);
  item.Step(60);  // the only pass ends
  EXPECT_FALSE(item.IsActive());

  TAbstractAnimation base;
  EXPECT_THROW(base.IsActive(), EAbstractError);
  std::string text = "x";
  base.GetDescription(text);
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace ht
