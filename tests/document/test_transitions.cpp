// Transitions started by a restyle: their start and end values, restarts
// from the value reached, delays, ends, and the main-thread stepping of the
// animation thread's ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "css/htmlani.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_global.h"
#include "document_test_util.h"

namespace ht {
namespace {

using doctest::NewDocument;

using DocumentTransitions = doctest::StyledDocumentTest;

// Three elements, each with its own transition: the div animates everything that changes, the p
// only width, the span only width after a 100ms delay. Linear timing keeps the expected numbers
// simple, since half the duration gives half the distance.
constexpr const char16_t* kTransitionPage =
    u"<style>.t{transition:all 100ms linear}"
    u".a{background-color:#ff0000;width:10px;opacity:1;transform:translateX(0)}"
    u".b{background-color:#0000ff;width:50px;opacity:0.5;transform:translateX(100px)}"
    u".w{transition:width 100ms linear} .w0{width:0} .w100{width:100px}"
    u".late{transition:width 100ms linear 100ms}</style>"
    u"<div class='t a'>x</div><p class=w>y</p><span class=late>z</span>";

TElement* Div(THtDocument& Doc) { return static_cast<TElement*>(Doc.FindElement(u"div")); }
TElement* Para(THtDocument& Doc) { return static_cast<TElement*>(Doc.FindElement(u"p")); }
TElement* Span(THtDocument& Doc) { return static_cast<TElement*>(Doc.FindElement(u"span")); }

// Replaces the whole class list, so callers repeat t, w or late to keep the transition rule in
// force. The restyle runs before returning, so any transition it starts can be checked at once.
void SetClasses(THtDocument& Doc, TElement* E, const WString& Classes) {
  E->SetClassAttr(Classes);
  E->InvalidateStyle(true);
  Doc.UpdateStyles();
}

// Null covers both a property without a transition and one whose transition has stopped; callers
// that dereference the result rely on it running.
TCSSTransition* Running(TElement* E, const char16_t* Name) {
  TCSSTransition* t = E->Style->FindTransition(Name);
  return t && t->Running ? t : nullptr;
}

TEST_F(DocumentTransitions, StartValuesOfAChangedClass) {
  auto doc = NewDocument();
  doc->Parse(kTransitionPage);
  TElement* d = Div(*doc);
  EXPECT_TRUE(doc->Transitions.empty());  // the first styling animates nothing
  SetClasses(*doc, Div(*doc), u"t b");
  // The element is listed once, although several of its properties changed.
  EXPECT_EQ(doc->StyleChangedElements, std::vector<TElement*>{d});

  TCSSTransition* bg = Running(d, u"background-color");
  ASSERT_NE(bg, nullptr);
  // The cast also checks the kind of animation: colours interpolate as TAnimatedColor, lengths,
  // opacity and transform parts as TAnimatedFloat.
  auto* colour = dynamic_cast<TAnimatedColor*>(bg->Animation);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->FromColor, 0xFFFF0000u);
  EXPECT_EQ(colour->ToColor, 0xFF0000FFu);

  struct Case {
    const char16_t* Name;
    float From, To;
  } cases[] = {
      {u"width", 10, 50},
      {u"opacity", 1, 0.5f},
      {u"transform.x", 0, 100},
  };
  // A transform is animated by component, each under its own name, so translateX(0) to
  // translateX(100px) shows up as transform.x from 0 to 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Name));
    TCSSTransition* t = Running(d, c.Name);
    ASSERT_NE(t, nullptr);
    auto* number = dynamic_cast<TAnimatedFloat*>(t->Animation);
    ASSERT_NE(number, nullptr);
    EXPECT_FLOAT_EQ(number->StartValue, c.From);
    EXPECT_FLOAT_EQ(number->EndValue, c.To);
  }
  // Only the translation of the transform changed.
  for (const char16_t* other : {u"transform.y", u"transform.sx", u"transform.r"})
    EXPECT_EQ(Running(d, other), nullptr) << WideToUtf8(other);
  // background-color, width, opacity and transform.x; an unchanged property must not add an entry.
  EXPECT_EQ(doc->Transitions.size(), 4u);

  // Halfway the width shows its animated value.
  doc->AnimationTick(50);
  TMeasure m;
  // 50 of 100ms is half of the way from 10 to 50: 10 + 40 * 0.5 = 30.
  d->Style->GetMeasure(cssprop::Width, m, nullptr, false, true);
  EXPECT_NEAR(m.ToPixels(), 30, 1);
}

TEST_F(DocumentTransitions, ColourToNoneFadesToTransparentWhite) {
  auto doc = NewDocument();
  doc->Parse(kTransitionPage);
  // Dropping class a leaves no background declared. The target then has alpha 0 in its top byte,
  // so the red fades out while it moves towards white.
  SetClasses(*doc, Div(*doc), u"t");
  auto* colour = dynamic_cast<TAnimatedColor*>(Running(Div(*doc), u"background-color")->Animation);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->FromColor, 0xFFFF0000u);
  EXPECT_EQ(colour->ToColor, 0x00FFFFFFu);
}

TEST_F(DocumentTransitions, ARestartContinuesFromTheValueReached) {
  auto doc = NewDocument();
  doc->Parse(kTransitionPage);
  // Sets a definite width of 0 first, so that the next change runs from 0 to 100.
  SetClasses(*doc, Para(*doc), u"w w0");
  SetClasses(*doc, Para(*doc), u"w w100");
  TElement* d = Para(*doc);
  ASSERT_NE(Running(d, u"width"), nullptr);
  doc->AnimationTick(50);
  // Copied before the next restyle, which replaces this animation; the new one must start from
  // this number, about 50, and not from the declared 100.
  const float reached = Running(d, u"width")->Number;
  EXPECT_NEAR(reached, 50, 1);
  SetClasses(*doc, Para(*doc), u"w w0");
  auto* back = dynamic_cast<TAnimatedFloat*>(Running(d, u"width")->Animation);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->StartValue, reached);
  EXPECT_FLOAT_EQ(back->EndValue, 0);
  EXPECT_EQ(doc->Transitions.size(), 1u);  // the first animation was replaced
}

TEST_F(DocumentTransitions, DelaysAndEnds) {
  auto doc = NewDocument();
  std::vector<TAbstractAnimation*> ended;
  // The pointers are only counted, never dereferenced, so it does not matter whether an ended
  // animation still exists.
  doc->OnAnimationEnd = [&](THtDocument*, TAbstractAnimation* A) { ended.push_back(A); };
  doc->Parse(kTransitionPage);
  SetClasses(*doc, Span(*doc), u"late w0");
  SetClasses(*doc, Span(*doc), u"late w100");
  TElement* d = Span(*doc);
  ASSERT_EQ(doc->Transitions.size(), 1u);
  // Cleared so that the check after the tick sees only what the tick itself set.
  doc->NeedRepaint = false;
  doc->AnimationTick(50);  // still waiting: unchanged, not ended
  EXPECT_EQ(doc->Transitions.size(), 1u);
  EXPECT_TRUE(ended.empty());
  EXPECT_FALSE(doc->NeedRepaint);
  EXPECT_FLOAT_EQ(Running(d, u"width")->Number, 0);
  // 150ms in total, less the 100ms delay, leaves 50 of 100ms: width 50.
  doc->AnimationTick(100);  // past the delay, half way
  EXPECT_NEAR(Running(d, u"width")->Number, 50, 1);
  EXPECT_TRUE(doc->NeedRepaint);
  EXPECT_TRUE(doc->NeedRelayout);  // width lays out again
  // This reaches 210ms, past the end at 200ms. The further tick must not report the end a second
  // time.
  doc->AnimationTick(60);
  doc->AnimationTick(10);
  EXPECT_TRUE(doc->Transitions.empty());
  EXPECT_EQ(ended.size(), 1u);
  EXPECT_EQ(Running(d, u"width"), nullptr);
  ASSERT_FALSE(doc->EventQueue.empty());
  // Besides calling OnAnimationEnd, the end queues an event for the page.
  EXPECT_EQ(doc->EventQueue.back().Name, "transitionend");
  // The declared value holds again.
  TMeasure m;
  d->Style->GetMeasure(cssprop::Width, m, nullptr, false, true);
  EXPECT_FLOAT_EQ(m.ToPixels(), 100);
}

TEST_F(DocumentTransitions, SwitchedOffOrDestroyedElements) {
  auto doc = NewDocument();
  doc->Parse(kTransitionPage);
  doc->TransitionsEnabled = false;
  SetClasses(*doc, Div(*doc), u"t b");
  EXPECT_TRUE(doc->Transitions.empty());
  doc->TransitionsEnabled = true;
  // The switched-off change had already applied b in full, so going back to a is a real change
  // that can animate.
  SetClasses(*doc, Div(*doc), u"t a");
  EXPECT_FALSE(doc->Transitions.empty());
  // An element that goes takes its animations with it.
  TElement* d = Div(*doc);
  // d is not used after this. Both lists are checked because a leftover entry would refer to an
  // element no longer in the document.
  d->Parent->RemoveChild(d);
  EXPECT_TRUE(doc->Transitions.empty());
  EXPECT_TRUE(doc->StyleChangedElements.empty());
}

TEST_F(DocumentTransitions, CancellingKeepsTheExceptedAnimation) {
  auto doc = NewDocument();
  doc->Parse(kTransitionPage);
  SetClasses(*doc, Div(*doc), u"t b");
  TElement* d = Div(*doc);
  TAbstractAnimation* keep = Running(d, u"width")->Animation;
  // More than one must be running, or cancelling all but one would prove nothing.
  ASSERT_GT(doc->Transitions.size(), 1u);
  doc->CancelTransitions(d, keep);
  ASSERT_EQ(doc->Transitions.size(), 1u);
  // Compares the pointer, so the same animation has to survive, not an equal one started afresh.
  EXPECT_EQ(doc->Transitions[0].get(), keep);
  EXPECT_EQ(Running(d, u"background-color"), nullptr);  // no longer running
  EXPECT_NE(Running(d, u"width"), nullptr);
  doc->ClearTransitions();
  EXPECT_EQ(Running(d, u"width"), nullptr);
}

TEST_F(DocumentTransitions, TextPaintsTheAnimatedColour) {
  auto doc = std::make_unique<THtDocument>(&THtCanvasClass::Base(), true);
  doc->Parse(u"<style>b{transition:color 100ms linear;color:#ff0000} b.blue{color:#0000ff}</style><b>x</b>");
  auto* b = static_cast<TElement*>(doc->FindElement(u"b"));
  auto* text = dynamic_cast<TTextElement*>(b->GetChildElement(0));
  ASSERT_NE(text, nullptr);
  SetClasses(*doc, b, u"blue");
  ASSERT_TRUE(doc->AnimationRegistered);
  // The font is updated before each read of Look, here for the starting colour and again after the
  // tick.
  text->UpdateFont(true, 1);
  const uint32_t start = text->Look().Color;
  // No restyle runs between ticks; painting reads the value reached.
  doc->AnimationTick(50);
  text->UpdateFont(true, 1);
  const uint32_t mid = text->Look().Color;
  EXPECT_GT(mid & 0xFF, start & 0xFF);  // more blue
  // Strictly below full blue, so the colour is still on its way and has not jumped to the declared
  // end value.
  EXPECT_LT(mid & 0xFF, 0xFFu);
  EXPECT_EQ(mid >> 24, 0xFFu);
}

TEST_F(DocumentTransitions, KeyframeStepsRestyleTheirElement) {
  auto doc = NewDocument();
  doc->Parse(u"<style>@keyframes pulse{from{opacity:0.2} 50%{opacity:0.6} to{opacity:1}}"
             u".k{animation:pulse 100ms linear}</style><i class=k>x</i>");
  auto* i = static_cast<TElement*>(doc->FindElement(u"i"));
  ASSERT_NE(i->Style->Animation, nullptr);
  // from and to are stored as 0 and 100 percent.
  EXPECT_EQ(i->Style->Animation->KeyPercents, (std::vector<int32_t>{0, 50, 100}));
  // Keyframe animations share the Transitions list and are told apart by ElementAnimation.
  ASSERT_EQ(doc->Transitions.size(), 1u);
  EXPECT_TRUE(doc->Transitions[0]->ElementAnimation);
  doc->NeedRestyle = false;
  int restyles = 0;
  // Seven ticks of 10ms reach 70 of 100ms: past the 50% keyframe, but short of the end.
  for (int ms = 0; ms < 70; ms += 10) {
    doc->AnimationTick(10);
    if (!doc->NeedRestyle) continue;
    // A tick that asks for a restyle must also have invalidated this element's style, or the
    // recalculation could pass it over.
    EXPECT_FALSE(i->GetStyleCalculated());
    doc->CalculateStyle(doc->StyleSheet.get());
    ++restyles;
  }
  EXPECT_GE(restyles, 1);
  // The current keyframe's declaration joined the style.
  EXPECT_TRUE(i->Style->Present.test(cssprop::Opacity));
  // Above the 0.2 of the first keyframe, so the animation has moved on from its start.
  EXPECT_GT(i->Style->GetOpacity(), 0.2f);
}

}  // namespace
}  // namespace ht
