// THtPanel: painting, scrolling with the area's scroll bars, the smooth
// scroll and zoom animations, zoom and the layout at the viewport's size.
#include <QMetaObject>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "viewer/htmlpanel.h"
#include "viewer/htmlpanel_controls.h"

namespace ht {

namespace {

int32_t RoundPx(double V) { return int32_t(RoundEven(V)); }

}  // namespace

// ---- Painting ----------------------------------------------------------------------

void THtPanel::InvalidatePanel() {
  // Drops the painted caches as well, for changes of content or zoom. ScrollBy does not come
  // through here, since a scroll can be painted from the caches.
  if (Document) Document->CacheValid = false;
  viewport()->update();
}

void THtPanel::SyncDocumentScroll() {
  if (!Document) return;
  const float z = Document->Zoom > 0 ? Document->Zoom : 1;
  // The panel keeps its position in device pixels, the document in CSS pixels: 300 at zoom 1.5 is
  // handed over as 200. Call this after every change of ScrollPosX or ScrollPosY, before the
  // document works with positions.
  Document->SetScrollLeft(float(ScrollPosX) / z);
  Document->SetScrollTop(float(ScrollPosY) / z);
}

void THtPanel::paintEvent(QPaintEvent* Event) {
  if (!Document) {
    QAbstractScrollArea::paintEvent(Event);
    return;
  }
  PaintDocument(Event->rect());
}

void THtPanel::PaintDocument(const QRect& Clip) {
  THtDocument& d = *Document;
  // The document may be in the middle of a load or layout, so its tree is left alone.
  if (d.Busy) return;
  const QRect client = viewport()->rect();
  // A clip outside the view is skipped, but one with no width and no height passes and stands for
  // the whole view.
  if (!Clip.intersects(client) && !(Clip.width() <= 0 && Clip.height() <= 0)) return;
  PendingScroll = {};
  const float z = d.Zoom > 0 ? d.Zoom : 1;
  const TRect rect{0, 0, client.width(), client.height()};
  const QRect c = Clip.intersected(client);
  // QRect::right() and bottom() name the last pixel inside, TRect the edge after it: a clip 100
  // wide at 0 has right() 99 and becomes 0 to 100.
  const TRect clip = c.isEmpty() ? rect : TRect{c.left(), c.top(), c.right() + 1, c.bottom() + 1};
  QPaintDevice* device = viewport();
  // The host window is the viewport widget itself (asking Qt for a native
  // handle would make the viewport a native window).
  d.Paint(reinterpret_cast<uintptr_t>(device), rect, Transparent ? 0 : reinterpret_cast<uintptr_t>(viewport()),
          -float(ScrollPosX) / z, -float(ScrollPosY) / z, clip);
  // A layout during the pass may have changed the extent and moved,
  // shown or hidden the overflow boxes (placed after the pass).
  if (d.NeedRepaint) viewport()->update();
  PlaceScrollBoxes();
  // A copy runs: the handler may replace or clear itself.
  if (AfterPaint) {
    const auto handler = AfterPaint;
    handler(this);
  }
}

// ---- Scrolling --------------------------------------------------------------------

float THtPanel::SnapToDevice(float Value) const {
  if (!Document || !(Document->CanvasClass->Capabilities() & HtCanvasCaps::kSnapScroll)) return Value;
  const float z = Document->Zoom > 0 ? Document->Zoom : 1;
  // Rounds to a whole CSS pixel and goes back to device pixels: at zoom 4 a value of 101 is 25.25,
  // becomes 25 and returns as 100.
  return float(RoundEven(double(Value / z))) * z;
}

// Moves the page by a distance in device pixels: it limits the new position, tells the document,
// shifts or repaints the view, places the widgets and then reports the move. UpdateBars is false
// for callers that deal with the bars' ranges themselves.
void THtPanel::ScrollBy(bool UpdateBars, float DX, float DY) {
  const QSize client = viewport()->size();
  // A page that fits the view goes back to 0 whatever distance was asked for. With ScaleFromCenter
  // neither this nor the limits below apply, so positions may be negative or past the end.
  if (!ScaleFromCenter) {
    if (GetDocumentHeight() <= client.height()) DY = -float(ScrollPosY);
    if (GetDocumentWidth() <= client.width()) DX = -float(ScrollPosX);
  }
  if (DX == 0 && DY == 0) return;
  int32_t newX = RoundPx(SnapToDevice(float(ScrollPosX) + DX));
  int32_t newY = RoundPx(SnapToDevice(float(ScrollPosY) + DY));
  if (!ScaleFromCenter) {
    // A page of 1000 in a view of 600 ends at 400. For a shorter page the inner limit is negative,
    // and the outer max turns it into 0.
    newY = std::max(0, std::min(newY, GetDocumentHeight() - client.height()));
    newX = std::max(0, std::min(newX, GetDocumentWidth() - client.width()));
  }
  // The distance really moved, which may be smaller than the one asked for. The pixels must be
  // shifted by this one.
  const int32_t dx = newX - ScrollPosX, dy = newY - ScrollPosY;
  ScrollPosX = newX;
  ScrollPosY = newY;
  // The tree is unchanged: the paint caches stay (the pass paints the
  // scrolled view from them).
  SyncDocumentScroll();
  // If a layout, restyle or repaint is due, the pixels on screen are out of date and must not be
  // moved along.
  const bool pending = !Document || Document->NeedRelayout || Document->NeedRepaint || Document->NeedRestyle;
  const bool buffered = Document && (Document->CanvasClass->Capabilities() & HtCanvasCaps::kScrollBuffer);
  if (dx != 0 || dy != 0) {
    // Adds up until the next paint, which shows the new position and sets it to zero.
    PendingScroll += QPoint(dx, dy);
    // Small scrolls move the viewport's pixels and repaint only the strip
    // they uncover; anything else repaints the whole view.
    if (std::abs(dy) < client.height() && std::abs(dx) < client.width() && !pending && !buffered &&
        !(Document && Document->HasFixedBackground))
      viewport()->scroll(-dx, -dy);
    else
      viewport()->update();
    // The form fields' widgets follow the page.
    if (ControlHost) ControlHost->PlaceAll();
  }
  if (dx != 0 || dy != 0) PlaceScrollBoxes();
  if (UpdateBars) UpdateScrollBars();
  else {
    // The bars show the position even when their ranges stay.
    SyncingBars = true;
    verticalScrollBar()->setValue(ScrollPosY);
    horizontalScrollBar()->setValue(ScrollPosX);
    SyncingBars = false;
  }
  // A call that was limited to no movement updates the bars but reports no scroll.
  if (dx == 0 && dy == 0) return;
  if (OnScroll) {
    // Called through a copy, as the handler may replace OnScroll. It may also clear the document,
    // hence the test after it.
    const auto handler = OnScroll;
    handler(this);
  }
  if (Document) Document->HandleEvent("scroll");
}

void THtPanel::UpdateScrollBars() {
  if (!Document) return;
  const QSize client = viewport()->size();
  const int32_t h = GetDocumentHeight(), w = GetDocumentWidth();
  // Passing false keeps ScrollBy from calling this method again.
  if (h <= client.height() && ScrollPosY != 0 && !ScaleFromCenter) ScrollBy(false, 0, -float(ScrollPosY));
  if (w <= client.width() && ScrollPosX != 0 && !ScaleFromCenter) ScrollBy(false, -float(ScrollPosX), 0);
  SyncingBars = true;
  QScrollBar* v = verticalScrollBar();
  // The range also takes in a position past the end, which ScaleFromCenter allows, so the bar does
  // not cut it: page 1000, view 600 and position 450 give 0 to 450 instead of 0 to 400.
  v->setRange(0, std::max({0, h - client.height(), ScrollPosY}));
  v->setPageStep(std::max(1, client.height()));
  v->setSingleStep(5);
  v->setValue(ScrollPosY);
  QScrollBar* hb = horizontalScrollBar();
  hb->setRange(0, std::max({0, w - client.width(), ScrollPosX}));
  hb->setPageStep(std::max(1, client.width()));
  hb->setSingleStep(5);
  hb->setValue(ScrollPosX);
  SyncingBars = false;
  PlaceScrollBoxes();
}

void THtPanel::OnBarAction(Qt::Orientation Orientation, int Action) {
  if (!Document) return;
  QScrollBar* bar = Orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  // A vertical page step glides; everything else moves at once (through
  // scrollContentsBy when the value changes).
  if (Orientation == Qt::Vertical &&
      (Action == QAbstractSlider::SliderPageStepAdd || Action == QAbstractSlider::SliderPageStepSub)) {
    // When Qt announces the action, the slider position has already moved but the value has not.
    // The new position is taken as the target and the slider put back, so the bar does not jump
    // ahead of the glide.
    const int32_t target = bar->sliderPosition();
    bar->setSliderPosition(bar->value());
    SmoothScrollTo(ScrollPosX, target);
  }
}

void THtPanel::scrollContentsBy(int, int) {
  // Setting a bar's value calls this method at once. SyncingBars marks the changes the panel makes
  // itself, which would otherwise scroll a second time.
  if (SyncingBars || !Document) return;
  const int32_t x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
  // Moving a bar by hand ends a glide; its next step would pull the page back toward the old
  // target.
  if (ScrollAnimating) EndScrollAnimation();
  ScrollBy(false, float(x - ScrollPosX), float(y - ScrollPosY));
}

void THtPanel::StartTimer() {
  if (AnimationTimer.isActive()) return;
  // Set only when the timer starts, so the idle time before it does not count as part of the
  // animation.
  LastTick = Clock();
  AnimationTimer.start();
}

void THtPanel::StopTimerWhenIdle() {
  // Scrolling and zooming share the one timer, so it stops only when neither runs.
  if (!ScrollAnimating && !ZoomAnimating) AnimationTimer.stop();
}

void THtPanel::AnimationTick() {
  const int64_t now = Clock();
  // A clock that went back counts as 0 ms, and a long pause as one second at most.
  const int32_t ms = int32_t(std::clamp<int64_t>(now - LastTick, 0, 1000));
  LastTick = now;
  // A zoom waits while a scroll runs: ZoomStep is not called, so the zoom's own time stands still
  // and it goes on from there later.
  if (ScrollAnimating)
    ScrollStep(ms);
  else if (ZoomAnimating)
    ZoomStep(ms);
  StopTimerWhenIdle();
}

void THtPanel::SmoothScrollTo(int32_t X, int32_t Y) {
  const QSize client = viewport()->size();
  auto axis = [&](int32_t Want, int32_t Pos, int32_t Extent, int32_t Client, int& Target, int& Start) {
    int32_t target = std::max(0, std::min(Want, Extent - Client));
    // With ScaleFromCenter the page may stand at a negative position. From there the wanted value
    // is taken as it is, limited only at the far end: position -80, wanted -40 goes to -40, not to
    // 0.
    if (ScaleFromCenter && Pos < 0) target = Want;
    if (Pos < 0) target = std::min(target, std::max(0, Extent - Client));
    // Equal start and target tell ScrollStep that this axis has nothing to do.
    if (target == Pos) {
      Start = Target = Pos;
      return;
    }
    // Asking for the same target again leaves a running glide alone. A new target starts the time
    // from zero at the position reached so far.
    if (!ScrollAnimating || target != Target) {
      Start = Pos;
      Target = target;
      ScrollElapsed = {};
      if (!ScrollAnimating) BeginScrollAnimation();
      StartTimer();
    }
  };
  axis(Y, ScrollPosY, GetDocumentHeight(), client.height(), ScrollTarget.ry(), ScrollStart.ry());
  axis(X, ScrollPosX, GetDocumentWidth(), client.width(), ScrollTarget.rx(), ScrollStart.rx());
  if (!ScrollAnimating) EndScrollAnimation();
}

void THtPanel::ScrollStep(int32_t Ms) {
  // x holds the time since the start, y the time of the last step taken; ZoomElapsed is used the
  // same way. A tick with no time passed does nothing.
  ScrollElapsed.rx() += Ms;
  const int32_t acc = ScrollElapsed.x();
  if (acc - ScrollElapsed.y() <= 0) return;
  ScrollElapsed.ry() = acc;
  const float t = float(std::min(acc, 200));
  int32_t dy = 0, dx = 0;
  if (ScrollTarget.y() != ScrollStart.y()) {
    // Each position is worked out from the start and the whole distance, not from the last step,
    // so rounding errors do not add up over the 200 ms.
    int32_t y = RoundPx(EaseValue(TCSSTiming::tmEaseOut, t, float(ScrollStart.y()),
                                float(ScrollTarget.y() - ScrollStart.y()), 200));
    // Easing out creeps over the last pixels, so less than 3 from the target counts as arrived and
    // the step goes straight there.
    if (std::abs(y - ScrollTarget.y()) < 3) {
      y = ScrollTarget.y();
      EndScrollAnimation();
    }
    dy = y - ScrollPosY;
  }
  if (ScrollTarget.x() != ScrollStart.x()) {
    int32_t x = RoundPx(EaseValue(TCSSTiming::tmEaseOut, t, float(ScrollStart.x()),
                                float(ScrollTarget.x() - ScrollStart.x()), 200));
    if (std::abs(x - ScrollTarget.x()) < 2) {
      x = ScrollTarget.x();
      // Arriving sideways ends the glide only if there is no vertical way to go.
      if (ScrollTarget.y() == ScrollStart.y()) EndScrollAnimation();
    }
    dx = x - ScrollPosX;
  }
  // After the whole duration nothing is left to animate.
  if (acc >= 200) EndScrollAnimation();
  ScrollBy(true, float(dx), float(dy));
  StopTimerWhenIdle();
}

// ---- Scrolling elements into view ------------------------------------------------------

TRectF THtPanel::ElementRect(TElement* Element) {
  // For text the parent's box is used, as ScrollSelectionIntoView counts on.
  TElement* e = Element->IsTextNode() && Element->GetParentElement() ? Element->GetParentElement() : Element;
  const float left = e->GetRealLeft(), top = e->GetRealTop();
  const TRectF& b = e->BoxRect;
  // The box without its margins, in the document's CSS pixels: a box from 0 to 200 with margins of
  // 10, lying at 50, gives 60 to 240.
  return {b.Left + e->MarginLeft + left, b.Top + e->MarginTop + top, b.Right - e->MarginRight + left,
          b.Bottom - e->MarginBottom + top};
}

void THtPanel::ScrollIntoView(TElement* Element) {
  if (!Document || !Element) return;
  SyncDocumentScroll();
  const float z = Document->Zoom;
  const TRectF r = ElementRect(Element);
  const float offY = float(Document->GetRoundScrollY()), offX = float(Document->GetRoundScrollX());
  const QSize client = viewport()->size();
  // A strip over the view's bottom edge (the editor's docked bar) hides
  // what lies under it.
  const int32_t visible = GetViewportHeight();
  // The offsets turn document positions into view positions. Offset -200 and top 150 lie 50 above
  // the view, which at zoom 2 scrolls back by 100. If both edges stick out, the top one wins.
  if (offY + r.Top < 0)
    ScrollVertically(RoundPx((offY + r.Top) * z));
  else if ((offY + r.Bottom) * z > float(visible))
    ScrollBy(true, 0, float(RoundPx((offY + r.Bottom) * z) - visible));
  if (offX + r.Left < 0)
    ScrollHorizontally(RoundPx((offX + r.Left) * z));
  else if ((offX + r.Right) * z > float(client.width()))
    ScrollBy(true, float(RoundPx((offX + r.Right) * z) - client.width()), 0);
}

void THtPanel::ScrollRectIntoView(const TRectF& R) {
  if (!Document) return;
  SyncDocumentScroll();
  const float z = Document->Zoom;
  const float offY = float(Document->GetRoundScrollY()), offX = float(Document->GetRoundScrollX());
  const QSize client = viewport()->size();
  const int32_t visible = GetViewportHeight();
  if (offY + R.Top < 0)
    ScrollVertically(RoundPx((offY + R.Top) * z));
  else if (offY + R.Bottom > float(visible) / z)
    ScrollBy(true, 0, float(RoundPx((offY + R.Bottom) * z) - visible));
  if (offX + R.Left < 0)
    ScrollHorizontally(RoundPx((offX + R.Left) * z));
  else if (offX + R.Right > float(client.width()) / z)
    ScrollBy(true, float(RoundPx((offX + R.Right) * z) - client.width()), 0);
}

void THtPanel::ScrollToElement(TElement* Element) {
  if (!Document || !Element) return;
  SyncDocumentScroll();
  const TRectF r = ElementRect(Element);
  const float offY = float(Document->GetRoundScrollY());
  // Leaves 10 CSS pixels free above the element. Near the end of the page ScrollBy stops earlier,
  // and the element stays lower in the view.
  ScrollBy(true, 0, float(RoundPx((offY + r.Top - 10) * Document->Zoom)));
}

void THtPanel::ScrollSelectionIntoView() {
  if (!Document || Document->Selection.IsEmpty()) return;
  TDocSelection& s = Document->Selection;
  TElement* first = s.GetFirstElement();
  TElement* last = s.GetLastElement();
  // The boxes of the two ends (their parents' for text): enough to bring
  // the match into the view.
  const TRectF a = ElementRect(first), b = ElementRect(last);
  TRectF r{a.Left, a.Top, std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = a.Right;
  ScrollRectIntoView(r);
}

void THtPanel::ScrollToSelection() {
  if (!Document || Document->Selection.IsEmpty()) return;
  TDocSelection& s = Document->Selection;
  const TRectF a = ElementRect(s.GetFirstElement()), b = ElementRect(s.GetLastElement());
  const float top = std::min(a.Top, b.Top), bottom = std::max(a.Bottom, b.Bottom);
  // Puts the middle of the selection in the middle of the panel: from 400 to 500 at zoom 1 in a
  // panel 600 high, the target is 450 - 300 = 150. SmoothScrollTo keeps it inside the page.
  SmoothScrollTo(0, RoundPx((top + (bottom - top) * 0.5f) * Document->Zoom - float(height()) * 0.5f));
}

void THtPanel::BeginRedrawLock() {
  // Locks nest: only the outermost pair switches the updates off and on.
  if (RedrawLockCount++ == 0) setUpdatesEnabled(false);
}

void THtPanel::EndRedrawLock() {
  // An end without a begin is ignored, so the count cannot fall below zero.
  if (RedrawLockCount == 0) return;
  if (--RedrawLockCount == 0) {
    setUpdatesEnabled(true);
    InvalidatePanel();
  }
}

// ---- Zoom and size -------------------------------------------------------------------

int32_t THtPanel::GetScale() const {
  if (!Document) return 100;
  // The percentage leaves the screen's resolution out: zoom 1.25 at 120 dots per inch is 100
  // percent. ApplyScale does the reverse.
  return RoundPx(double(Document->Zoom) * 100.0 * 96.0 / double(PixelsPerInch));
}

void THtPanel::SetScale(int32_t Value) {
  const QSize client = viewport()->size();
  ApplyScale(Value, ScaleFromCenter ? QPoint(client.width() / 2, client.height() / 2) : QPoint());
}

void THtPanel::ApplyScale(int32_t Scale, QPoint Anchor) {
  if (!Document) return;
  const double z = double(Scale) / 100.0 * double(PixelsPerInch) / 96.0;
  const double old = Document->Zoom > 0 ? Document->Zoom : 1;
  // Compared as float because Zoom is stored so: 1.1 as a double differs from the stored 1.1 and
  // would look like a change each time.
  if (float(z) == float(old)) return;
  const QSize client = viewport()->size();
  const double fx = client.width() > 0 ? double(Anchor.x()) / client.width() : 0;
  const double fy = client.height() > 0 ? double(Anchor.y()) / client.height() : 0;
  if (ScaleFromCenter) {
    const double a = double(GetViewportHeightCss()) * old * fy;
    // Keeps the page's point under the anchor where it is. Position 100 and anchor 300 at zoom 1
    // mean page point 400; at zoom 2 it lies at 800, so the position becomes 800 - 300 = 500.
    ScrollPosY = RoundPx((ScrollPosY + a) * z / old - a);
    if (!Document->AdaptiveZoom) {
      const double b = client.width() * fx;
      ScrollPosX = RoundPx((ScrollPosX + b) * z / old - b);
    }
  } else {
    // Without ScaleFromCenter the anchor is not used and the view's top left corner stays on its
    // point: 200 at zoom 1 becomes 300 at zoom 1.5.
    ScrollPosX = std::max(0, RoundPx(ScrollPosX * z / old));
    ScrollPosY = std::max(0, RoundPx(ScrollPosY * z / old));
  }
  Document->Zoom = float(z);
  // The Qt canvas lays text out per zoom: the layout follows it.
  if (Document->AdaptiveZoom || !(Document->CanvasClass->Capabilities() & HtCanvasCaps::kDirtyRects))
    Document->NeedRelayout = true;
  // Forced, since the view's size has not changed and the call would otherwise return early. It
  // must follow the new Zoom and precede the bars, whose ranges come from the new extent.
  AdjustDocumentSize(true);
  UpdateScrollBars();
  PendingScroll = {};
  SyncDocumentScroll();
  InvalidatePanel();
}

void THtPanel::SmoothZoomTo(int32_t Scale) {
  // A new target starts from the scale reached so far; the same target again does not restart a
  // running zoom.
  if (!ZoomAnimating || Scale != ZoomTarget) {
    ZoomTarget = Scale;
    ZoomStart = GetScale();
    // The last step counts as taken at -100, so the first tick passes the test in ZoomStep even if
    // no time has gone by.
    ZoomElapsed = {0, -100};
  }
  if (GetScale() != Scale && !ZoomAnimating) {
    ZoomAnimating = true;
    StartTimer();
  }
}

void THtPanel::ZoomStep(int32_t Ms) {
  ZoomElapsed.rx() += Ms;
  if (!ZoomAnimating) return;
  const int32_t acc = ZoomElapsed.x();
  if (acc - ZoomElapsed.y() <= 0) return;
  // Runs evenly over 100 ms: from 100 to 120 percent the scale is 110 after 50 ms.
  const int32_t s = RoundPx(EaseValue(TCSSTiming::tmLinear, float(std::min(acc, 100)), float(ZoomStart),
                                    float(ZoomTarget - ZoomStart), 100));
  if (std::abs(s - ZoomTarget) < 2) {
    ZoomAnimating = false;
    StopTimerWhenIdle();
  }
  ZoomElapsed.ry() = acc;
  ApplyScale(s, ZoomAnchor);
}

void THtPanel::SetPixelsPerInch(int32_t Value) {
  if (Value <= 0) return;
  if (!Document) {
    PixelsPerInch = Value;
    return;
  }
  // The percentage stays; the zoom follows the new resolution.
  const int32_t scale = GetScale();
  // Changed only after GetScale has used the old value: zoom 1 at 96 is 100 percent, but read with
  // 192 it would come out as 50.
  PixelsPerInch = Value;
  Document->SetDPI(Value);
  SetScale(scale);
}

int32_t THtPanel::GetDocumentWidth() {
  if (!Document) return 0;
  return RoundPx(double(Document->Zoom) * Document->ExtentWidth);
}

int32_t THtPanel::GetDocumentHeight() {
  if (!Document) return 0;
  return RoundPx(double(Document->Zoom) * Document->ExtentHeight);
}

int32_t THtPanel::GetViewportHeightCss() const {
  const float z = Document && Document->Zoom > 0 ? Document->Zoom : 1;
  return RoundPx(viewport()->height() / z);
}

QSize THtPanel::LayoutViewSize() const {
  // A size given for a panel not yet on screen counts only until it is shown; resizeEvent then
  // clears it.
  if (UnshownViewSize.isValid() && !isVisible()) return UnshownViewSize;
  return viewport()->size();
}

void THtPanel::AdjustDocumentSize(bool Force) {
  // Laying out can show or hide a bar, which resizes the viewport and leads back here through
  // resizeEvent; SizeAdjusting ends that inner call.
  if (!Document || SizeAdjusting || Document->Busy || Document->LayoutRunning) return;
  const QSize client = LayoutViewSize();
  if (!Force && client == LastClientSize) return;
  const bool unshown = client != viewport()->size();
  SizeAdjusting = true;
  if (AutoHeight) {
    AdjustAutoHeight();
    UpdateScrollBars();
    SizeAdjusting = false;
    return;
  }
  // The callback is taken out while the layouts below run, so they do not report size changes
  // half-way, and it is put back at the end.
  auto sizeChanged = std::move(Document->OnSizeChanged);
  Document->OnSizeChanged = nullptr;
  SyncDocumentScroll();
  // For a size not on screen the strip over the bottom edge is taken off as well: with 800 wanted,
  // a viewport of 480 and 440 of it usable, the layout gets 760.
  const int32_t height = unshown ? client.height() - (viewport()->height() - GetViewportHeight()) : GetViewportHeight();
  Document->DoLayout(TRect{0, 0, std::max(1, client.width()), std::max(1, height)});
  UpdateScrollBars();
  // A scroll bar that appeared or went changes the width once more.
  if (!unshown && viewport()->width() != client.width()) {
    // If a bar takes 15 pixels, the width of 800 becomes 785 and the page is laid out again. This
    // happens once only, so a bar that comes and goes with the width cannot cause an endless loop.
    Document->DoLayout(TRect{0, 0, std::max(1, viewport()->width()), std::max(1, GetViewportHeight())});
    UpdateScrollBars();
  }
  Document->OnSizeChanged = std::move(sizeChanged);
  // Takes the viewport's size after the bars have settled, so a later resize event with the same
  // size does no second layout.
  LastClientSize = viewport()->size();
  SizeAdjusting = false;
}

void THtPanel::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  // Must come before AdjustDocumentSize, which would otherwise still see the size set for the
  // hidden panel.
  if (isVisible()) UnshownViewSize = QSize();
  AdjustDocumentSize();
  InvalidatePanel();
}

void THtPanel::DoDocumentSizeChanged() {
  // Read before the bars are updated: if one appears or goes, the width differs afterwards and the
  // page is marked for a new layout instead of being laid out inside this call.
  const int32_t w = viewport()->width();
  UpdateScrollBars();
  if (Document && viewport()->width() != w) Document->NeedRelayout = true;
  // The height follows after the running pass (the layout may run inside a
  // paint).
  if (AutoHeight && Document && !SizeAdjusting)
    QMetaObject::invokeMethod(this, [this] { AdjustDocumentSize(true); }, Qt::QueuedConnection);
}

}  // namespace ht
