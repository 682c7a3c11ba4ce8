// A laid-out and painted document on the recording canvas, driven by
// scripted mouse calls in host pixels; the events the drain hands out are
// recorded as "name:id" (id of the element, "?" without one). The body
// has no margin, so document and host pixels are the boxes' own.
#pragma once

#include <string>
#include <vector>

#include "paint_test_util.h"

namespace ht::mousetest {

class MouseTest : public painttest::PaintTest {
 protected:
  void Page(const std::u16string& Body, const std::u16string& Sheet = u"") {
    Load(Body, u"body{margin:0}" + Sheet);
    Events.clear();
    Doc->OnElementEvent = [this](const THtElementEvent& E) {
      const std::string id = E.Element ? WideToUtf8(E.Element->GetId()) : "";
      Events.push_back(E.Name + ":" + (id.empty() ? "?" : id));
    };
    PaintNow();
  }
  void PaintNow() { Doc->Paint(1, {0, 0, 800, 600}, 0, 0, 0, {0, 0, 800, 600}); }
  TElement* El(const char16_t* Id) { return doctest::ById(*Doc, Id); }
  std::string TargetId() {
    TElement* t = Doc->Mouse.Event.Target;
    return t ? WideToUtf8(t->GetId()) : "";
  }
  // The element under the point, as a move finds it.
  std::string HitAt(int32_t X, int32_t Y) {
    Doc->MouseMove(X, Y, 0);
    return TargetId();
  }
  void Press(int32_t X, int32_t Y, uint32_t Shift = HtShift::ssLeft) { Doc->MouseButton(X, Y, true, Shift); }
  void Release(int32_t X, int32_t Y, uint32_t Shift = HtShift::ssLeft) { Doc->MouseButton(X, Y, false, Shift); }
  void Click(int32_t X, int32_t Y) {
    Press(X, Y);
    Release(X, Y);
  }
  // The recorded events without the "mousemove" ones, and forgets them.
  std::vector<std::string> TakeEvents(bool WithMoves = false) {
    std::vector<std::string> out;
    for (std::string& e : Events)
      if (WithMoves || !e.starts_with("mousemove:")) out.push_back(e);
    Events.clear();
    return out;
  }
  bool Hovered(const char16_t* Id) {
    TElement* e = El(Id);
    return e && e->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcHover);
  }
  std::string StyleAttr(const char16_t* Id) { return WideToUtf8(WString(El(Id)->GetStyleAttr())); }

  std::vector<std::string> Events;
};

}  // namespace ht::mousetest
