// Timing of an element's keyframe animation: which keyframe interval a pass
// is in, how long that interval lasts, and the passes left.
#include <algorithm>
#include <limits>

#include "css/htmlcss_style.h"

namespace ht {

namespace {

int32_t Saturate(int64_t X) {
  return int32_t(std::clamp<int64_t>(X, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Duration share of the interval that ends at KeyPercents[Index].
int32_t IntervalMs(const TCSSAnimationSteps& Keys, int32_t Index, int32_t Duration) {
  return int32_t(int64_t(Keys[Index] - Keys[Index - 1]) * Duration / 100);
}

}  // namespace

float TCSSAnimation::GetProgress() const {
  const int32_t elapsed = Elapsed;
  if (elapsed < 0) return -1;
  if (Duration == 0) return 0;
  return float(elapsed) * 100 / float(Duration);
}

int32_t TCSSAnimation::GetStepDuration() {
  const int32_t count = int32_t(KeyPercents.size());
  if (Elapsed == 0) {
    StepDuration = count < 2 ? Duration : IntervalMs(KeyPercents, 1, Duration);
    return 0;
  }
  const int32_t index = CurrentIndex;
  StepTaken = true;
  // Past the last key (a rule without a "to" key) there is no interval left.
  StepDuration = index <= 0 || index >= count ? 0 : IntervalMs(KeyPercents, index, Duration);
  return index;
}

bool TCSSAnimation::Step(int64_t ElapsedMs) {
  const int32_t count = int32_t(KeyPercents.size());
  if (Duration == 0 || count < 2) return false;
  if (Delay > 0) {
    Delay = Saturate(Delay - ElapsedMs);
    if (Delay > 0) return false;  // once it runs out this call goes on with the whole step
  }
  if (Elapsed > 0) {
    const float progress = GetProgress();
    int32_t next = 1;
    while (next < count && progress > float(KeyPercents[next])) ++next;
    NextIndex = next;
  }
  const int32_t next = NextIndex;
  bool changed = (next <= count && next != CurrentIndex) || Elapsed < 0;
  if (next <= count && StepTaken && next != CurrentIndex) {
    CurrentIndex = next;
    StepTaken = false;
  }
  Elapsed = std::max(Saturate(Elapsed + ElapsedMs), int32_t(1));
  if (Elapsed > Duration) {  // the pass is over
    if (Iterations > 0) --Iterations;
    Elapsed = -1;
    if (Iterations != 0) changed = true;
    NextIndex = 0;
    if (StepTaken && CurrentIndex != 0) {
      CurrentIndex = 0;
      StepTaken = false;
    }
  }
  if (CurrentIndex != NextIndex && Iterations != 0) changed = true;
  return changed;
}

}  // namespace ht
