/*
 * Computes the in-between values of colour and number animations and forwards steps to an
 * element's keyframe animation. Start stores the range and shows a first value; later Step calls
 * count down the delay in StepTime, advance Elapsed and hand it to SetTime, which derives the
 * value and passes it to SetValue for the atomic target. Progress links this path to IsActive:
 * setting it to 1 ends the animation. Numbers also pass through the easing curves at the bottom.
 */
#include "css/htmlani.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "css/htmlcss_node.h"

namespace ht {

namespace {

// Single-precision "same value": within 1e-4 of the smaller magnitude, and
// at least within 1e-4.
bool SameSingle(float A, float B) {
  // The fixed floor keeps values near 0 comparable, where a purely relative margin would shrink to
  // nothing. For 0.99995 and 1 the margin is 1e-4 and the difference 5e-5, so they match.
  const float epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-4f, 1e-4f);
  return std::fabs(A - B) <= epsilon;
}

uint32_t Channel(uint32_t Colour, int Shift) { return (Colour >> Shift) & 0xFF; }

}  // namespace

// ---- Base items -------------------------------------------------------------

bool TAbstractAnimation::IsActive() { HtRaise<EAbstractError>("TAbstractAnimation.IsActive is abstract"); }

bool TAbstractAnimation::Step(int32_t) { HtRaise<EAbstractError>("TAbstractAnimation.Step is abstract"); }

void TAbstractAnimation::GetDescription(std::string& Text) { Text.clear(); }

bool TAnimatedProperty::IsActive() { return !SameSingle(Progress, 1); }

bool TAnimatedProperty::SetTime(int32_t) { HtRaise<EAbstractError>("TAnimatedProperty.SetTime is abstract"); }

bool TAnimatedProperty::StepTime(int32_t ElapsedMs, int32_t& Elapsed) {
  // With a delay of 30 and steps of 16 ms, the first step leaves 14 and reports no change; the
  // second reaches -2, so Elapsed becomes 2. A delay that lands on exactly 0 leaves Elapsed as it
  // was.
  if (Delay > 0) {
    Delay -= ElapsedMs;
    if (Delay > 0) return false;
    // Time beyond the delay already counts as running time.
    if (Delay < 0) {
      Elapsed = -Delay;
      Delay = 0;
    }
  } else {
    Elapsed += ElapsedMs;
  }
  return SetTime(Elapsed);
}

// ---- Colour -----------------------------------------------------------------

void TAnimatedColor::Start(uint32_t From, uint32_t To, int32_t ADuration, int32_t ADelay,
                           std::atomic<uint32_t>* ATarget) {
  FromColor = From;
  ToColor = To;
  CurrentColor = From;
  Duration = ADuration;
  Delay = ADelay;
  Target = ATarget;
  SetValue(From);
  Progress = 0;
  Elapsed = 0;
  if (Delay == 0) SetTime(10);  // the first tick's value shows at once
}

void TAnimatedColor::SetValue(uint32_t C) {
  if (Target) Target->store(C);
  CurrentColor = C;
}

bool TAnimatedColor::Step(int32_t ElapsedMs) {
  if (!IsActive()) return false;
  if (ElapsedMs > 0 && Duration / ElapsedMs == 0) {  // one step covers it all
    SetValue(ToColor);
    Progress = 1;
    return true;
  }
  return StepTime(ElapsedMs, Elapsed);
}

bool TAnimatedColor::SetTime(int32_t T) {
  if (T < Duration) Progress = std::min(float(T) / float(Duration), 1.0f);
  if (T >= Duration || SameSingle(Progress, 1)) {
    SetValue(ToColor);
    Progress = 1;
    return true;
  }
  const int32_t af = int32_t(Channel(FromColor, 24)), at = int32_t(Channel(ToColor, 24));
  const int32_t a = (af - MulDiv(af - at, T, Duration)) & 0xFF;
  uint32_t result = uint32_t(a) << 24;
  // a is the divisor that undoes the premultiplication, so 0 must stay out; at 0 or 1 the colour
  // channels are left 0. Fading from alpha 200 to 0 with a red of 255, the halfway point has a =
  // 100 and a premultiplied red of 100, which divides back to 255, so the red does not darken.
  if (a > 1) {
    for (const int shift : {16, 8, 0}) {
      const int32_t cf = MulDiv(int32_t(Channel(FromColor, shift)), af, 255);
      const int32_t ct = MulDiv(int32_t(Channel(ToColor, shift)), at, 255);
      // Rounding may overshoot the alpha by one; a channel saturates rather
      // than wrapping round to black.
      const int32_t c = std::clamp(MulDiv(cf - MulDiv(cf - ct, T, Duration), 255, a), 0, 255);
      result |= uint32_t(c) << shift;
    }
  }
  SetValue(result);
  return true;
}

// ---- Number -----------------------------------------------------------------

void TAnimatedFloat::Start(int32_t ADuration, int32_t ADelay, float AStartValue, float AEndValue,
                           std::atomic<float>* ATarget) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  Delay = ADelay;
  StartDelay = ADelay;
  Target = ATarget;
  if (std::fabs(AEndValue - AStartValue) < 1e-5f) {  // nothing to animate
    SetValue(AEndValue);
    Progress = 1;
    return;
  }
  Duration = ADuration;
  SetValue(AStartValue);
  Progress = 0;
  Elapsed = 0;
  if (Delay == 0) SetTime(0);
}

void TAnimatedFloat::SetValue(float X) {
  // Needs StartValue and EndValue, which is why Start assigns them before its first call. In a run
  // from 0 to 100, 99.6 is stored as 100.
  if (std::fabs(X - EndValue) < std::fabs(StartValue - EndValue) / 200) X = EndValue;
  if (Target) Target->store(X);
}

bool TAnimatedFloat::Step(int32_t ElapsedMs) {
  if (!IsActive()) return false;
  return StepTime(ElapsedMs, Elapsed);
}

bool TAnimatedFloat::SetTime(int32_t T) {
  // Tested first so that a Duration of 0 goes straight to the end value instead of reaching the
  // division.
  if (T >= Duration) {
    SetValue(EndValue);
    Progress = 1;
  } else {
    Progress = std::min(float(T) / float(Duration), 1.0f);
    SetValue(EaseRange(Timing, StartValue, EndValue, Progress * 100));
  }
  return true;
}

void TAnimatedFloat::GetDescription(std::string& Text) {
  Text = fmt::format("from {:.2f} to {:.2f}, time {}", StartValue, EndValue, Duration);
}

// ---- Keyframe animation of an element ---------------------------------------

TCSSAnimation* TAnimatedElement::Animation() const {
  return Element && Element->Style ? Element->Style->Animation.get() : nullptr;
}

bool TAnimatedElement::IsActive() {
  const TCSSAnimation* animation = Animation();
  return animation && animation->Running && animation->Iterations != 0;
}

bool TAnimatedElement::Step(int32_t ElapsedMs) {
  TCSSAnimation* animation = Animation();
  return animation ? animation->Step(ElapsedMs) : false;
}

// ---- Easing -----------------------------------------------------------------

float EaseValue(TCSSTiming Timing, float T, float B, float C, float D) {
  // The curves start at B for T = 0 and reach B + C at T = D, and D must not be 0. With B = 0, C =
  // 100 and a quarter of the time gone, tmEaseIn gives 6.25, tmEaseOut 43.75, tmEase 12.5 and the
  // linear default 25.
  float t;
  switch (Timing) {
    case TCSSTiming::tmEaseIn:
      t = T / D;
      return B + t * C * t;
    case TCSSTiming::tmEaseOut:
      t = T / D;
      return B + (-C * t) * (t - 2);
    case TCSSTiming::tmEase:
      // t runs from 0 to 2, so each branch covers one half of the time; the two meet at B + C / 2
      // where t is 1.
      t = T / (D * 0.5f);
      if (t < 1) return B + C * 0.5f * t * t;
      t = t - 1;
      return B + ((t - 2) * t - 1) * (-C * 0.5f);
    case TCSSTiming::tmEaseInOut:
      t = T / (D * 0.5f);
      if (t < 1) return B + C * 0.5f * t * t * t;
      t = t - 2;
      return B + (t * t * t + 2) * (C * 0.5f);
    default:
      return B + T * C / D;
  }
}

float EaseRange(TCSSTiming Timing, float StartValue, float EndValue, float Percent) {
  return EaseValue(Timing, Percent, StartValue, EndValue - StartValue, 100);
}

}  // namespace ht
