// The CSS side of transitions and keyframe animations: the transition list a
// transition declaration leaves on a computed style and the keyframe
// animation of an element, read from their shorthands.
#include <algorithm>
#include <atomic>

#include "base/htutils_text.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;

// A null token, a token that is no identifier and an unknown keyword all fail and leave Timing as
// it was, so callers preset their default and ignore the result.
bool ReadTiming(const TCSSToken* Token, TCSSTiming& Timing) {
  int ordinal = 0;
  if (!Token || Token->TokenType != ctIdent ||
      !TryStrToEnumPrefixed("tm", Token->Text, CSSKeywordType<TCSSTiming>()->ValueNames, ordinal))
    return false;
  Timing = TCSSTiming(ordinal);
  return true;
}

// Skips to the first dimension; identifiers that are no timing keyword on
// the way become Name. False when the tokens run out.
bool SkipToDuration(TCSSTokenSequence& Cursor, WString& Name) {
  // Stops on the dimension without consuming it, since both callers read the duration from
  // Cursor.Current next. Of several plain identifiers the last one wins; with none, Name keeps the
  // caller's preset.
  for (; Cursor.Current; Cursor.Advance(1)) {
    const TCSSToken& t = *Cursor.Current;
    if (t.TokenType == ctDimension) return true;
    TCSSTiming timing;
    if (t.TokenType == ctIdent && !ReadTiming(&t, timing)) Name = t.Text;
  }
  return false;
}

// Caps a time at 100 seconds: 200s is 200000 ms and becomes 100000. There is no lower bound, so a
// negative time passes through.
int32_t LimitedDuration(const TCSSToken& Token) { return std::min(CSSTimeToMs(Token), int32_t(100000)); }

// Folds ASCII letters only. When one name is a prefix of the other the shorter sorts first, so
// background comes before background-color. Transitions are both filed and searched by this order,
// so the two must keep using the same comparison.
int CompareNamesFolded(WStringView A, WStringView B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const WChar a = AsciiLower(A[i]), b = AsciiLower(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

}  // namespace

// A dimension passes whatever its unit, so ApplyValue can use this check before reading a time as
// well as a plain number.
bool IsCSSLengthToken(const TCSSToken& Token) {
  return Token.TokenType == ctNumber || Token.TokenType == ctPercentage || Token.TokenType == ctDimension;
}

int32_t CSSTimeToMs(const TCSSToken& Token) {
  // Seconds are scaled and any other unit counts as milliseconds, so 1.5s gives 1500. The clamp
  // keeps the value inside int32_t, where an out-of-range conversion would be undefined.
  const double ms = Token.Unit == TMeasureUnit::muS ? double(Token.Number) * 1000 : double(Token.Number);
  return int32_t(RoundEven(std::clamp(ms, -2e9, 2e9)));
}

namespace {
std::atomic<int32_t> LiveTransitions{0};
}  // namespace

TCSSTransition::TCSSTransition() { LiveTransitions.fetch_add(1, std::memory_order_relaxed); }
TCSSTransition::~TCSSTransition() { LiveTransitions.fetch_sub(1, std::memory_order_relaxed); }
int32_t TCSSTransition::LiveCount() { return LiveTransitions.load(std::memory_order_relaxed); }

// Name is not copied, so a transition already filed can take over these values without losing its
// sorted place.
void TCSSTransition::Assign(const TCSSTransition& Other) {
  Duration = Other.Duration;
  Delay = Other.Delay;
  Timing = Other.Timing;
  PropRec = Other.PropRec;
}

TCSSAnimation& TBaseElementStyle::GetAnimation() {
  if (!Animation) Animation = std::make_unique<TCSSAnimation>();
  return *Animation;
}

// Binary search, valid only while Transitions stays sorted by folded name. Returns null when
// nothing matches; the list keeps ownership of the result.
TCSSTransition* TBaseElementStyle::FindTransition(WStringView Name) const {
  auto it = std::lower_bound(Transitions.begin(), Transitions.end(), Name,
                             [](const auto& t, WStringView n) { return CompareNamesFolded(t->Name, n) < 0; });
  return it != Transitions.end() && CompareNamesFolded((*it)->Name, Name) == 0 ? it->get() : nullptr;
}

TCSSTransition& FileTransition(TBaseElementStyle& Style, std::unique_ptr<TCSSTransition> T) {
  auto& list = Style.Transitions;
  // Finds the insertion point that keeps the list sorted for FindTransition. Duplicates are not
  // checked here; ParseTransitions does that before filing.
  auto it = std::lower_bound(list.begin(), list.end(), T->Name,
                             [](const auto& t, const WString& n) { return CompareNamesFolded(t->Name, n) < 0; });
  return **list.insert(it, std::move(T));
}

void ParseTransitions(TBaseElementStyle& Style, TCSSTokenSequence& Cursor) {
  for (;;) {
    WString name = u"all";
    TCSSTiming timing = TCSSTiming::tmEase;
    // Stays -1 when no delay is written, which keeps that case apart from an explicit 0s.
    int32_t delay = -1;
    if (!SkipToDuration(Cursor, name)) return;
    const int32_t duration = LimitedDuration(*Cursor.Current);
    if (Cursor.Advance(1) && ReadTiming(Cursor.Current, timing)) Cursor.Advance(1);
    // The first time was the duration, so a second one is the delay: in "opacity 1s ease 2s" the
    // duration is 1000 and the delay 2000.
    if (Cursor.Current && Cursor.Current->TokenType == ctDimension) {
      delay = CSSTimeToMs(*Cursor.Current);
      Cursor.Advance(1);
    }
    const bool background = CSSTextIsIgnoreCase(name, "background");
    const WString filed = background ? WString(u"background-color") : name;
    // The first entry for a property wins. After "background 1s, background-color 2s" the colour
    // keeps 1000 ms, because the second entry finds it already filed.
    if (!Style.FindTransition(name) && !Style.FindTransition(filed)) {
      auto make = [&](WString Name, const TCSSPropRec* Prop) {
        auto t = std::make_unique<TCSSTransition>();
        t->Name = std::move(Name);
        t->Duration = duration;
        t->Delay = delay;
        t->Timing = timing;
        t->PropRec = Prop;
        FileTransition(Style, std::move(t));
      };
      make(filed, FindCSSProperty(filed));
      if (background && !Style.FindTransition(u"background-image")) make(u"background-image", nullptr);
    }
    // Anything but a comma ends the list; the entries filed so far stay.
    if (!Cursor.Current || Cursor.Current->TokenType != ctComma) return;
    Cursor.Advance(1);
  }
}

void ParseAnimation(TBaseElementStyle& Style, TCSSTokenSequence& Cursor) {
  WString name;
  TCSSTiming timing = TCSSTiming::tmEase;
  int32_t delay = 0;
  if (!SkipToDuration(Cursor, name)) return;
  const int32_t duration = LimitedDuration(*Cursor.Current);
  if (Cursor.Advance(1) && ReadTiming(Cursor.Current, timing)) Cursor.Advance(1);
  const bool infinite = Cursor.Current && CSSTextIsIgnoreCase(Cursor.Current->Text, "infinite");
  if (Cursor.Current && Cursor.Current->TokenType == ctDimension) delay = CSSTimeToMs(*Cursor.Current);
  // An animation the style already has keeps its values, and the shorthand then only sets it
  // running.
  if (!Style.Animation) {
    TCSSAnimation& a = Style.GetAnimation();
    a.Name = name;
    a.Duration = duration;
    a.Delay = delay;
    a.Timing = timing;
    // TCSSAnimation::Step counts down positive values only, so -1 never reaches zero and the
    // passes repeat without end.
    a.Iterations = infinite ? -1 : 1;
  }
  Style.Animation->Running = true;
}

}  // namespace ht
