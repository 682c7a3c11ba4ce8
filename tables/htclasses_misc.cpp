// Labels, field sets, frames, frame sets and comments, and the registration
// of the form family's tags.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "tables/htclasses.h"

namespace ht {

// Covers the elements around the form fields. A label looks up its target each time it is needed
// and passes presses, releases and hover on to it, so it keeps no link that could go stale. A
// field set cuts a gap into its border for the legend, frames and frame sets take over some
// attributes before the common handling sees them, and a comment is never displayed. The
// registration at the end ties tag names to classes, including those of the fields defined
// elsewhere.
HT_DEFINE_NODE_CLASS(THtLabelElement, TElement)
HT_DEFINE_NODE_CLASS(TFieldSetElement, TElement)
HT_DEFINE_NODE_CLASS(TFrameElement, TElement)
HT_DEFINE_NODE_CLASS(TFrameSetElement, TFrameElement)
HT_DEFINE_NODE_CLASS(THtCommentElement, TElement)

// ---- Label ------------------------------------------------------------------------

TElement* THtLabelElement::GetTarget() {
  auto* doc = static_cast<THtDocument*>(Document);
  const WStringView id = GetAttribute(u"for");
  // A for attribute decides alone: an id that matches nothing gives null and does not fall back to
  // an input inside the label.
  if (!id.empty()) return doc ? doc->GetElementById(doc, id) : nullptr;
  return From(FindElement(u"input"));
}

void THtLabelElement::DoMouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift) {
  TElement* target = GetTarget();
  TBaseElementStyle* ts = target && target != this ? target->GetStyle() : nullptr;
  if (ts) {
    const bool active = ts->PseudoClassState.Contains(TCSSPseudoClass::pcActive);
    // Passed on only when it would change the target's pressed state, so a press or release the
    // target has already taken does not reach it twice.
    if (Down != active) {
      TRectF line;
      target->GetLineRect(target->GetFirstLine(), line);
      // The label's own point may lie outside the target, so the corner of the target's first line
      // is sent instead.
      target->DoMouseButton(int32_t(RoundEven(target->GetRealLeft() + line.Left)),
                            int32_t(RoundEven(target->GetRealTop() + line.Top)), Down, Shift);
    }
  }
  TElement::DoMouseButton(X, Y, Down, Shift);
}

void THtLabelElement::HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) {
  TElement::HitTest(X, Y, Shift, NoCursor, Layer);
  PassHoverOn();
}

void THtLabelElement::DoMouseEnter() {
  TElement::DoMouseEnter();
  PassHoverOn();
}

void THtLabelElement::DoMouseLeave() {
  TElement::DoMouseLeave();
  PassHoverOn();
}

// Copies the label's hover state to its target. It must run after the base handler, which is where
// the label's own state is updated; a repaint is requested only when the target's state call
// returns true.
void THtLabelElement::PassHoverOn() {
  TBaseElementStyle* s = GetStyle();
  TElement* target = GetTarget();
  if (!s || !target || target == this || !target->GetStyle()) return;
  const bool hover = s->PseudoClassState.Contains(TCSSPseudoClass::pcHover);
  if (target->GetStyle()->SetPseudoClassState(TCSSPseudoClass::pcHover, hover) && Document)
    Document->Invalidate(TInvalidateKind::ikRepaint);
}

void THtLabelElement::InvalidateStyle(bool Deep) {
  TElement::InvalidateStyle(Deep);
  if (Document) Document->Invalidate(TInvalidateKind::ikRepaint);
}

// ---- Field set --------------------------------------------------------------------

TElement* TFieldSetElement::FindLegend() {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TElement* c = GetChildElement(i); c && c->Tag == u"legend") return c;
  return nullptr;
}

void TFieldSetElement::PaintBorders(const TPaintContext& P) {
  TElement* legend = FindLegend();
  THtCanvas* canvas = P.Canvas;
  // Without a displayed legend there is nothing to cut out, and the border is drawn whole.
  if (!legend || !canvas || !legend->GetStyle() || legend->GetStyle()->Display == TDisplayStyle::dsNone)
    return TElement::PaintBorders(P);
  TRectF r;
  GetBorderBoxRect(r);
  RectFOffset(r, P.OffsetX, P.OffsetY);
  // The legend's margin box on the canvas: its document position against
  // the field set's.
  const float dx = legend->GetRealLeft() - GetRealLeft();
  const float l1 = P.OffsetX + dx + legend->BoxRect.Left;
  const float l2 = l1 + legend->GetBoxWidth();
  // The gap reaches down to the legend's bottom, but at least through the top border: a legend 18
  // high over a border of 2 gives a gap of 18.
  const float bottom = r.Top + std::max(legend->GetBoxHeight(), BorderTop);
  std::unique_ptr<THtPath> path = canvas->ClassType().PathClass().Create(0);
  path->SetWinding(true);
  path->StartFigure();
  // Runs 100 outside the border box, with a notch from l1 to l2 down to bottom. For a box from 0,
  // 0 to 200, 100 and a legend from 12 to 72 that is 18 high, the border is cut between x 12 and
  // 72 above y 18 and kept everywhere else.
  const TPointF pts[] = {{r.Left - 100, r.Top - 100}, {l1, r.Top - 100},          {l1, bottom},
                         {l2, bottom},                {l2, r.Top - 100},          {r.Right + 100, r.Top - 100},
                         {r.Right + 100, r.Bottom + 100}, {r.Left - 100, r.Bottom + 100}};
  // Eight points give seven lines; CloseFigure adds the eighth, back to the start.
  for (size_t i = 0; i + 1 < std::size(pts); ++i) path->AddLine(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y);
  path->CloseFigure();
  THtCanvasStateGuard guard(*canvas);
  canvas->ClipPath(*path);
  TElement::PaintBorders(P);
}

// ---- Frames -------------------------------------------------------------------------

void TFrameElement::AttributeChanged(std::string_view Name, const WString& Value) {
  // Loads the content at once and returns, so TElement does not see this attribute.
  if (Name == "src") {
    SetContent(Value);
    return;
  }
  TElement::AttributeChanged(Name, Value);
}

void TFrameSetElement::AttributeChanged(std::string_view Name, const WString& Value) {
  if (Name != "rows" && Name != "cols") return TFrameElement::AttributeChanged(Name, Value);
  // Rows and cols share one list, so whichever is set last decides the direction and replaces the
  // lengths.
  IsRows = Name == "rows";
  RowColLengths.clear();
  size_t start = 0;
  while (start <= Value.size()) {
    size_t end = Value.find(u',', start);
    if (end == WString::npos) end = Value.size();
    WString part = Value.substr(start, end - start);
    while (!part.empty() && part.front() <= u' ') part.erase(part.begin());
    while (!part.empty() && part.back() <= u' ') part.pop_back();
    // Parts are trimmed and empty ones dropped: "50%, *" gives "50%" and "*", and "100,,200" gives
    // two entries. An empty value leaves the list empty.
    if (!part.empty()) RowColLengths.push_back(part);
    start = end + 1;
  }
}

// ---- Comment ------------------------------------------------------------------------

bool THtCommentElement::CalculateStyle(TCSSStyleSheet* Sheet) {
  const bool result = TElement::CalculateStyle(Sheet);
  // Set after the base calculation, so that no style rule can bring a comment into view.
  if (Style) Style->Display = TDisplayStyle::dsNone;
  return result;
}

// ---- Registration ---------------------------------------------------------------------

void HtRegisterFormClasses() {
  RegisterElementClass(u"frameset", &TFrameSetElement::ClassInfo());
  RegisterElementClass(u"frame", &TFrameElement::ClassInfo());
  RegisterElementClass(u"label", &THtLabelElement::ClassInfo());
  RegisterElementClass(u"!", &THtCommentElement::ClassInfo());
  RegisterElementClass(u"fieldset", &TFieldSetElement::ClassInfo());
  RegisterElementClass(u"input", &TInputElement::ClassInfo());
  RegisterElementClass(u"select", &TSelectElement::ClassInfo());
  RegisterElementClass(u"textarea", &TTextAreaElement::ClassInfo());
}

}  // namespace ht
