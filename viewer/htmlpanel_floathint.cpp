// THtPanel hovering: an element's "title" becomes the panel's tool tip, and
// an element's "floathint" HTML is shown in the panel's floating window
// beside the mouse while the mouse is over the element. The window hides
// once the element is left and the mouse has moved away from the window
// (the user may move into it, e.g. to click a link in it).
#include <QGuiApplication>

#include "viewer/htfloatwindow.h"
#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// Width in CSS pixels at which floating hints are laid out.
constexpr int32_t kFloatHintWidth = 200;

bool LeftButtonDown() { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }

}  // namespace

void THtPanel::DoElementEnter(TElement* Element) {
  if (OnElementEnter) OnElementEnter(Element);
  const WStringView title(Element->GetAttribute(u"title"));
  if (!title.empty() && !LeftButtonDown()) {
    HintText = QString::fromStdU16String(WString(title));
    FloatHintElement = Element;
    return;
  }
  if (Element->GetAttribute(u"floathint").empty() || LeftButtonDown() || !FloatHint) return;
  if (!FloatHint->IsVisible() || FloatHintElement != Element) {
    const QPoint cursor = FloatHint->CursorPos();
    ShowFloatHint(cursor.x(), cursor.y(), 0, Element);
  }
}

void THtPanel::DoElementExit(TElement* Element) {
  if (OnElementExit) OnElementExit(Element);
  if (!Element->GetAttribute(u"title").empty()) HintText = toolTip();
  if (FloatHintElement != Element) return;
  if (FloatHint && FloatHint->IsVisible()) FloatHint->Hide(false);
  FloatHintElement = nullptr;
}

void THtPanel::ShowFloatHint(int32_t X, int32_t Y, uint8_t Mode, TElement* Element) {
  if (!FloatHint || !Element) return;
  FloatHintElement = Element;
  // The floating document takes its URL and picture callbacks from the
  // element's document (a frame's own document inside a frame).
  THtDocument* source = dynamic_cast<THtDocument*>(Element->Document);
  if (!source) source = Document.get();
  const WString html(WStringView(Element->GetAttribute(u"floathint")));
  FloatHint->ShowHTML(X, Y, kFloatHintWidth, kFloatHintWidth, html, source, Mode);
}

void THtPanel::HideUnownedFloatHint() {
  if (!FloatHintElement && FloatHint && FloatHint->IsVisible()) FloatHint->Hide(false);
}

}  // namespace ht
