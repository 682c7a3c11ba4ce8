// Animated values: the items the animation thread steps. A number or colour
// animation writes its current value into a target (the Number or Colour of
// a running transition); an element item drives the element's keyframe
// animation. The easing curves of transition timing functions live here too.
//
// Layout creates the items when a transition starts; the animation thread
// steps them and drops them when they report inactive. Targets are atomics
// because layout and painting read them on the main thread meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "css/htmlcss_style.h"

namespace ht {

class TStyledHTMLNode;

class TAbstractAnimation : public THtObject {
 public:
  TStyledHTMLNode* Element = nullptr;  // the animated element
  bool NeedsLayout = false;            // the property needs a new layout
  bool ElementAnimation = false;       // drives a keyframe animation, not one value
  TCSSTiming Timing = TCSSTiming::tmEase;
  TCSSTransition* Transition = nullptr;           // whose value is animated
  TCSSAnimation* KeyframeAnimation = nullptr;     // when this is a step of one

  // Abstract here (raise EAbstractError).
  virtual bool IsActive();
  // Advances by ElapsedMs (at least 1); true when the value changed.
  virtual bool Step(int32_t ElapsedMs);
  // Text for diagnostics; empty here.
  virtual void GetDescription(std::string& Text);
};

class TAnimatedProperty : public TAbstractAnimation {
 public:
  int32_t Duration = 0;    // ms
  int32_t Delay = 0;       // ms, counts down
  int32_t StartDelay = 0;  // ms, the delay given to Start
  float Progress = 0;      // 0 to 1

  // Progress has not reached 1.
  bool IsActive() override;
  // Shows the value at T ms into the animation; abstract here.
  virtual bool SetTime(int32_t T);

 protected:
  // The shared stepping: delay countdown, then SetTime(Elapsed).
  bool StepTime(int32_t ElapsedMs, int32_t& Elapsed);
};

// Interpolates a colour linearly in time on alpha-premultiplied channels
// (the timing function is not applied).
class TAnimatedColor : public TAnimatedProperty {
 public:
  uint32_t FromColor = 0, ToColor = 0;
  std::atomic<uint32_t>* Target = nullptr;
  int32_t Elapsed = 0;  // ms
  uint32_t CurrentColor = 0;

  void Start(uint32_t From, uint32_t To, int32_t ADuration, int32_t ADelay, std::atomic<uint32_t>* ATarget);
  void SetValue(uint32_t C);
  bool Step(int32_t ElapsedMs) override;
  bool SetTime(int32_t T) override;
};

class TAnimatedFloat : public TAnimatedProperty {
 public:
  float StartValue = 0, EndValue = 0;
  int32_t Elapsed = 0;  // ms
  std::atomic<float>* Target = nullptr;  // may be null

  void Start(int32_t ADuration, int32_t ADelay, float AStartValue, float AEndValue, std::atomic<float>* ATarget);
  // Values within 1/200 of the range from the end snap to the end.
  void SetValue(float X);
  bool Step(int32_t ElapsedMs) override;
  // "from %f to %f, time %d" with the start, end and duration.
  void GetDescription(std::string& Text) override;
  bool SetTime(int32_t T) override;
};

// Drives the keyframe animation of Element's style.
class TAnimatedElement : public TAbstractAnimation {
 public:
  // The style has a keyframe animation that runs with passes left.
  bool IsActive() override;
  bool Step(int32_t ElapsedMs) override;

 private:
  TCSSAnimation* Animation() const;
};

// Value of the easing curve Timing at time T of duration D, from B changing
// by C.
float EaseValue(TCSSTiming Timing, float T, float B, float C, float D);
// The eased value Percent (0 to 100) of the way from StartValue to EndValue.
float EaseRange(TCSSTiming Timing, float StartValue, float EndValue, float Percent);

}  // namespace ht
