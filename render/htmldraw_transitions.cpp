// CSS transitions started by a restyle: each property whose value changed
// gets an animation from its old value (or the value a running transition
// has reached) to the new one, handed to the document for the animation
// ticks. Colours, lengths, numbers and the components of transforms
// animate; other kinds change at once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "css/htmlani.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_decoration_util.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_text.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"

namespace ht {

namespace {

float BitsToFloat(uint32_t Bits) {
  float f;
  std::memcpy(&f, &Bits, sizeof f);
  return f;
}

constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

// The value snapshot's entry for a property id, or null.
const TCSSPropValueRec* CachedRec(const TBaseElementStyle& Style, uint8_t Id) {
  for (const TCSSPropValueRec& rec : Style.ValueCache)
    if (rec.Prop && rec.Prop->Id == Id) return &rec;
  return nullptr;
}

// An animation of Element for the transition T.
template <class TAnimation>
std::unique_ptr<TAnimation> NewAnimation(TElement* Element, TCSSTransition& T, bool NeedsLayout) {
  auto animation = std::make_unique<TAnimation>();
  animation->Element = Element;
  animation->Timing = T.Timing;
  animation->NeedsLayout = NeedsLayout;
  animation->Transition = &T;
  return animation;
}

// T runs Animation (started already) from now on; the document steps it.
void HandOver(TElement* Element, TCSSTransition& T, std::unique_ptr<TAbstractAnimation> Animation) {
  T.Running = true;
  T.Animation = Animation.get();
  Element->Document->AddTransition(std::move(Animation));
}

}  // namespace

void HtEndTransitionOf(TAbstractAnimation& Animation) {
  if (Animation.Transition && Animation.Transition->Animation == &Animation) {
    Animation.Transition->Running = false;
    Animation.Transition->Animation = nullptr;
  }
}

void TElement::StartStyleTransitions() {
  if (Document) {
    auto& changed = Document->StyleChangedElements;
    if (std::find(changed.begin(), changed.end(), this) == changed.end()) changed.push_back(this);
  }
  if (auto* style = dynamic_cast<TElementStyle*>(Style.get())) style->StartTransitions();
}

void TElement::UpdateKeyframeAnimation(TCSSStyleSheet* Sheet) {
  TBaseElementStyle& style = *Style;
  TCSSAnimation& animation = *style.Animation;
  if (animation.Iterations == 0) {
    style.Animation.reset();  // finished
    return;
  }
  if (animation.Name.empty() || !Sheet) return;
  const std::string name = WideToUtf8(animation.Name);
  if (animation.KeyPercents.empty()) {
    Sheet->GetKeyFrameSteps(name, animation.KeyPercents);
    if (animation.KeyPercents.empty()) return;
    StartKeyframeAnimation();
  }
  // Reading the step also tells the animation that its interval was seen.
  const int32_t step = animation.GetStepDuration();
  if (step <= 0) return;
  TCSSWeightList keyframe;
  Sheet->AddKeyFrameValues(name, step, keyframe);
  if (keyframe.Count() != 0) style.AssignValues(keyframe, true);
}

void TElement::StartKeyframeAnimation() {
  if (!Document) return;
  auto driver = std::make_unique<TAnimatedElement>();
  driver->Element = this;
  driver->ElementAnimation = true;  // each step restyles the element
  driver->NeedsLayout = true;
  Document->AddTransition(std::move(driver));
}

int32_t TElementStyle::TransitionDelayOf(const TCSSTransition& Transition) {
  if (Present.test(cssprop::TransitionDelay)) return GetTransitionDelay();
  return std::max(Transition.Delay, int32_t(0));
}

bool TElementStyle::StartTransitions() {
  TElement* element = OwnerElement();
  THtDocumentBase* doc = element ? element->Document : nullptr;
  if (!doc || doc->LayoutContext.Paged || !doc->TransitionsEnabled || Transitions.empty() || ValueCache.empty()) return false;
  TCSSTransition* all = nullptr;
  for (const auto& t : Transitions)
    if (!t->PropRec && t->Name == u"all") {
      all = t.get();
      break;
    }
  if (all) {
    // Snapshots: starting transitions files new list entries.
    const std::vector<TCSSValue*> values = Values;
    for (TCSSValue* decl : values)
      if (decl->Prop && decl->Prop->Id != cssprop::Unknown) StartPropertyTransition(*decl->Prop, *all);
    // Properties that lost their declaration return to their defaults.
    const std::vector<TCSSPropValueRec> cache = ValueCache;
    for (const TCSSPropValueRec& rec : cache)
      if (rec.Prop && rec.Prop->Id != cssprop::Unknown && !Present.test(rec.Prop->Id))
        StartPropertyTransition(*rec.Prop, *all);
    return false;
  }
  std::vector<TCSSTransition*> entries;
  for (const auto& t : Transitions)
    if (t->PropRec) entries.push_back(t.get());
  for (TCSSTransition* t : entries) {
    const TCSSPropRec& prop = *t->PropRec;
    if (prop.Members.empty()) {
      StartPropertyTransition(prop, *t);
    } else {
      for (const TCSSPropRec* member : prop.Members) StartPropertyTransition(*member, *t);
    }
  }
  return false;
}

void TElementStyle::StartPropertyTransition(const TCSSPropRec& Prop, TCSSTransition& Given) {
  if (Prop.Id == cssprop::Transform) {
    StartTransformTransition(Given);
    return;
  }
  const TCSSPropValueRec* cached = CachedRec(*this, Prop.Id);
  if (Prop.Id == cssprop::BackgroundImage) {
    // Another image (or none): the one shown now is kept to be faded out
    // under the new one, which fades in as the transition's value goes
    // from 0 to 1 (the background painter reads it).
    const TCSSValue* now = FindValue(cssprop::BackgroundImage);
    if (cached && (!now || now->GetCompoundKey() != cached->Number)) {
      TElementBackground& bg = GetBackground();
      bg.PreviousImage = bg.Image;
      StartNumberTransition(Prop.Name, Given, Prop, 0, 1);
    }
    return;
  }
  switch (Prop.Kind) {
    case TCSSPropKind::pkLength: {
      TMeasure m;
      GetMeasure(Prop.Id, m, GetPercentBase(Prop), false, false);
      const float now = m.ToPixels();
      const float old = cached ? BitsToFloat(cached->Number) : 0;
      if (now != old) StartNumberTransition(Prop.Name, Given, Prop, old, now);
      break;
    }
    case TCSSPropKind::pkColor: {
      uint32_t now = 0;
      if (!GetColorValue(Prop.Id, now, false, false)) now = 0;
      StartColorTransition(Given, Prop, cached ? cached->Number : 0, now);
      break;
    }
    case TCSSPropKind::pkNumber: {
      if (Prop.Id == cssprop::TransitionDelay) break;
      float now = Prop.Default;
      if (!GetNumber(Prop.Id, now, false, false)) now = Prop.Default;
      const float old = cached ? BitsToFloat(cached->Number) : Prop.Default;
      if (now != old) StartNumberTransition(Prop.Name, Given, Prop, old, now);
      break;
    }
    default: break;  // keywords, strings and other compound values change at once
  }
}

TCSSTransition& TElementStyle::TransitionFor(const WString& Name, TCSSTransition& Given, const TCSSPropRec& Prop) {
  if (Given.PropRec == &Prop && Given.Name == Name) return Given;
  if (TCSSTransition* filed = FindTransition(Name)) return *filed;
  auto copy = std::make_unique<TCSSTransition>();
  copy->Assign(Given);
  copy->PropRec = &Prop;
  copy->Name = Name;
  return FileTransition(*this, std::move(copy));
}

void TElementStyle::StartColorTransition(TCSSTransition& Given, const TCSSPropRec& Prop, uint32_t Old,
                                         uint32_t New) {
  if (Old == New) return;
  TElement* element = OwnerElement();
  TCSSTransition& t = TransitionFor(Prop.Name, Given, Prop);
  // A missing colour fades from or to transparent white, not black.
  uint32_t from = Old == 0 ? kTransparentWhite : Old;
  const uint32_t to = New == 0 ? kTransparentWhite : New;
  if (t.Running && t.Animation) {
    auto* running = dynamic_cast<TAnimatedColor*>(t.Animation);
    if (running && running->ToColor == to) return;  // already on its way there
    from = t.Colour;
    element->Document->RemoveTransition(t.Animation);
  }
  auto animation = NewAnimation<TAnimatedColor>(element, t, false);
  int32_t duration = t.Duration;
  if (Animation && Animation->Running) duration = Animation->StepDuration;
  const int32_t delay = TransitionDelayOf(t);
  t.Delay = delay;
  animation->Start(from, to, duration, delay, &t.Colour);
  HandOver(element, t, std::move(animation));
}

void TElementStyle::StartNumberTransition(const WString& Name, TCSSTransition& Given, const TCSSPropRec& Prop,
                                          float Old, float New) {
  TElement* element = OwnerElement();
  TCSSTransition& t = TransitionFor(Name, Given, Prop);
  float from = Old;
  if (t.Running && t.Animation) {
    // A restart continues from where the running one has got to.
    from = t.Number;
    element->Document->RemoveTransition(t.Animation);
  }
  auto animation = NewAnimation<TAnimatedFloat>(element, t, Prop.NeedsLayout);
  int32_t duration = t.Duration;
  if (Animation && Animation->Running) {
    duration = Animation->Duration;
    animation->KeyframeAnimation = Animation.get();
  }
  const int32_t delay = TransitionDelayOf(t);
  t.Delay = delay;
  animation->Start(duration, delay, from, New, &t.Number);
  HandOver(element, t, std::move(animation));
}

void TElementStyle::StartTransformTransition(TCSSTransition& Given) {
  const TCSSPropRec* prop = FindCSSProperty(u"transform");
  if (!prop) return;
  TTransform now, old;
  GetTransform(now, false);
  old.Style = this;
  if (const TCSSPropValueRec* cached = CachedRec(*this, cssprop::Transform); cached && cached->Declaration) {
    TCSSTokenSequence cursor(cached->Declaration->Tokens);
    old.SetFromTokens(cursor);
  }
  struct TComponent {
    const char16_t* Name;
    TMeasure* (TTransform::*Get)(bool);
    float Default;
  };
  static constexpr TComponent kComponents[] = {
      {u"transform.x", &TTransform::GetTranslateX, 0}, {u"transform.y", &TTransform::GetTranslateY, 0},
      {u"transform.sx", &TTransform::GetScaleX, 1},    {u"transform.sy", &TTransform::GetScaleY, 1},
      {u"transform.r", &TTransform::GetRotate, 0},     {u"transform.rx", &TTransform::GetRotateX, 0},
  };
  for (const TComponent& c : kComponents) {
    TMeasure* o = (old.*c.Get)(false);
    TMeasure* n = (now.*c.Get)(false);
    const float from = o ? o->ToPixels() : c.Default;
    const float to = n ? n->ToPixels() : c.Default;
    if (from != to) StartNumberTransition(c.Name, Given, *prop, from, to);
  }
}

}  // namespace ht
