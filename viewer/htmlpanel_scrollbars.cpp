// The QScrollBar controls of a panel's overflow boxes (see
// htmlpanel_scrollbars.h).
#include "viewer/htmlpanel_scrollbars.h"

#include <QMetaObject>
#include <QRegion>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// Ties each scroll box to two child controls of the viewport, through a list that the panel holds.
// The document's OnCreateScrollBox callback makes a box, which enters itself in the list and takes
// itself out when destroyed. Placement goes through Deferred, which puts it off to a queued
// PlaceAll while the viewport paints; otherwise Place sets ranges first, then geometry, mask and
// visibility. Both position setters end in SyncControls, which blocks the change signal so that
// its own writes do not come back as ControlChanged.
int32_t DevicePx(float Css, float Zoom) { return int32_t(RoundEven(double(Css) * double(Zoom))); }

bool Clips(TElementOverflow O) { return O != TElementOverflow::eoVisible; }

// The element's padding box in document CSS pixels.
TRectF DocumentPaddingBox(TElement* E) {
  TRectF pad;
  E->GetPaddingBoxRect(pad);
  const float left = E->GetRealLeft(), top = E->GetRealTop();
  return {pad.Left + left, pad.Top + top, pad.Right + left, pad.Bottom + top};
}

// The parent owns the control, which stays hidden until Place shows it. NoFocus leaves the
// keyboard focus where it was when a bar is clicked, and without its own cursor the bar would take
// over the viewport's.
QScrollBar* MakeBarControl(QWidget* Parent, Qt::Orientation Orientation) {
  auto* bar = new QScrollBar(Orientation, Parent);
  bar->hide();
  bar->setFocusPolicy(Qt::NoFocus);
  bar->setCursor(Qt::ArrowCursor);
  return bar;
}

// A control's maximum is its last position, not the end of the content, so the page comes off: Max
// 500 with PageSize 200 gives 0 to 300, and content shorter than the page gives 0 to 0. Both
// setRange and setValue can change the value, which unblocked would run ControlChanged in the
// middle of placing.
void SetControlRange(QScrollBar* Bar, const THtScrollBarModel& Model, int32_t Position) {
  const QSignalBlocker block(Bar);
  Bar->setRange(0, std::max(0, Model.Max - Model.PageSize));
  Bar->setPageStep(std::max(1, Model.PageSize));
  Bar->setSingleStep(std::max(1, Model.SmallStep));
  Bar->setValue(Position);
}

}  // namespace

// ---- One scroll box ---------------------------------------------------------------

THtPanelScrollBox::THtPanelScrollBox(TElement* AElement, THtPanelScrollBoxes* AOwner, int32_t BarWidth)
    : TOverflowData(AElement, BarWidth), Owner(AOwner) {
  QWidget* host = AOwner->Panel->viewport();
  HBar = MakeBarControl(host, Qt::Horizontal);
  VBar = MakeBarControl(host, Qt::Vertical);
  // The box is no QObject, so the list serves as context: the connection ends with the list, but
  // the destructor must cut it when the box goes first.
  for (QScrollBar* bar : {HBar.data(), VBar.data()})
    QObject::connect(bar, &QAbstractSlider::valueChanged, AOwner, [this](int) { ControlChanged(); });
  AOwner->Boxes.push_back(this);
}

THtPanelScrollBox::~THtPanelScrollBox() {
  if (Owner) std::erase(Owner->Boxes, this);
  // The box may go while one of its controls reports a change (a "scroll"
  // handler that removes its element): the controls go later.
  for (QScrollBar* bar : {HBar.data(), VBar.data()}) {
    // The viewport owns the controls too and may already have deleted them, which leaves these
    // pointers null.
    if (!bar) continue;
    QObject::disconnect(bar, nullptr, Owner, nullptr);
    bar->hide();
    bar->deleteLater();
  }
}

void THtPanelScrollBox::UpdateScrollBars() {
  TOverflowData::UpdateScrollBars();
  if (Owner) Owner->RequestPlace(this);
}

void THtPanelScrollBox::SetScrollX(int32_t Value) {
  TOverflowData::SetScrollX(Value);
  SyncControls();
}

void THtPanelScrollBox::SetScrollY(int32_t Value) {
  TOverflowData::SetScrollY(Value);
  SyncControls();
}

void THtPanelScrollBox::SyncControls() {
  for (auto [bar, value] : {std::pair{HBar.data(), ScrollX}, std::pair{VBar.data(), ScrollY}}) {
    if (!bar || bar->value() == value) continue;
    const QSignalBlocker block(bar);
    bar->setValue(value);
  }
}

void THtPanelScrollBox::ControlChanged() {
  if (!HBar || !VBar || !Element) return;
  const int32_t oldX = ScrollX, oldY = ScrollY;
  SetScrollY(VBar->value());
  SetScrollX(HBar->value());
  // No movement means no repaint and no "scroll" event.
  if (ScrollX == oldX && ScrollY == oldY) return;
  if (Element->Document) Element->Document->Invalidate(TInvalidateKind::ikRepaint);
  // Last: the handler may remove the element and with it this box.
  Element->HandleEvent("scroll");
}

void THtPanelScrollBox::Place() {
  if (!Owner || !HBar || !VBar) return;
  THtPanel* panel = Owner->Panel;
  SetControlRange(HBar, HorzBar, ScrollX);
  SetControlRange(VBar, VertBar, ScrollY);
  const bool shown = Element && Element->Document && Element->IsVisible() && !Element->GetLayoutContext().Paged;
  if (!shown || !(VertBarNeeded || HorzBarNeeded)) {
    HBar->hide();
    VBar->hide();
    return;
  }
  const float z = panel->Document && panel->Document->Zoom > 0 ? panel->Document->Zoom : 1;
  const QPoint scroll(panel->ScrollPosX, panel->ScrollPosY);
  // Edges are rounded one by one and the scroll is taken off afterwards, so a box keeps its size
  // while scrolling. QRect's right and bottom are inclusive, hence the - 1: CSS 10 to 110 at zoom
  // 1.5 becomes 15 to 164, 150 pixels wide.
  auto device = [&](const TRectF& R) {
    return QRect(QPoint(DevicePx(R.Left, z), DevicePx(R.Top, z)),
                 QPoint(DevicePx(R.Right, z) - 1, DevicePx(R.Bottom, z) - 1))
        .translated(-scroll);
  };
  const QRect box = device(DocumentPaddingBox(Element));
  // The bars fill the strips that layout keeps for them, at the zoom.
  const int32_t w = std::max(1, DevicePx(float(VertBarWidth), z));
  // When both bars are needed each stops w short, leaving the corner free. With w 30 and a box
  // from 100 to 299 across, the vertical bar covers 270 to 299 and the horizontal one 100 to 269.
  const QRect vert(box.right() + 1 - w, box.top(), w, box.height() - (HorzBarNeeded ? w : 0));
  const QRect horz(box.left(), box.bottom() + 1 - w, box.width() - (VertBarNeeded ? w : 0), w);
  // Ancestors that clip their overflow clip the bars too.
  QRect clip(QPoint(-(1 << 28), -(1 << 28)), QPoint(1 << 28, 1 << 28));
  // Each axis narrows separately, so an ancestor that clips only across does not cut a bar's
  // height.
  for (TElement* a = Element->GetParentElement(); a; a = a->GetParentElement()) {
    TBaseElementStyle* s = a->GetStyle();
    if (!s || !(Clips(s->GetOverflowX()) || Clips(s->GetOverflowY()))) continue;
    const QRect r = device(DocumentPaddingBox(a));
    if (Clips(s->GetOverflowX())) clip.setLeft(std::max(clip.left(), r.left())), clip.setRight(std::min(clip.right(), r.right()));
    if (Clips(s->GetOverflowY())) clip.setTop(std::max(clip.top(), r.top())), clip.setBottom(std::min(clip.bottom(), r.bottom()));
  }
  auto put = [&](QScrollBar* Bar, bool Needed, const QRect& Where) {
    const QRect visible = Where.intersected(clip);
    if (!Needed || Where.isEmpty() || visible.isEmpty()) {
      Bar->hide();
      return;
    }
    if (Bar->geometry() != Where) Bar->setGeometry(Where);
    // A partly clipped bar keeps its full geometry, so its slider stays in proportion, and is cut
    // by a mask in its own coordinates: a bar from 100 to 299 down, clipped at 249, shows its rows
    // 0 to 149.
    if (visible != Where)
      Bar->setMask(QRegion(visible.translated(-Where.topLeft())));
    else if (!Bar->mask().isEmpty())
      Bar->clearMask();
    Bar->show();
  };
  put(VBar, VertBarNeeded, vert);
  put(HBar, HorzBarNeeded, horz);
}

// ---- The panel's list ------------------------------------------------------------

THtPanelScrollBoxes::THtPanelScrollBoxes(THtPanel* APanel) : QObject(APanel), Panel(APanel) {}

void THtPanelScrollBoxes::Attach(THtDocument& Document) {
  Document.OnCreateScrollBox = [this](TElement* Element) -> std::unique_ptr<TOverflowData> {
    // The strip layout keeps for a bar: the style's bar thickness in CSS
    // pixels.
    const int32_t extent = Panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Panel);
    // The style measures in device pixels: an extent of 30 at device scale 2 keeps a strip of 15.
    const int32_t width = std::max(1, int32_t(RoundEven(double(extent) / double(Panel->GetDeviceScale()))));
    return std::make_unique<THtPanelScrollBox>(Element, this, width);
  };
}

bool THtPanelScrollBoxes::Deferred() {
  QWidget* view = Panel->viewport();
  if (!view->testAttribute(Qt::WA_WState_InPaintEvent) && !view->paintingActive()) return false;
  if (!PlacePending) {
    PlacePending = true;
    // Requests during one paint share this call. The flag is tested again because a direct
    // PlaceAll may have done the work first.
    QMetaObject::invokeMethod(this, [this] { if (PlacePending) PlaceAll(); }, Qt::QueuedConnection);
  }
  return true;
}

void THtPanelScrollBoxes::PlaceAll() {
  if (Deferred()) return;
  PlacePending = false;
  for (THtPanelScrollBox* box : Boxes) box->Place();
}

void THtPanelScrollBoxes::RequestPlace(THtPanelScrollBox* Box) {
  // A deferred box needs no record of its own, since the queued PlaceAll goes through the whole
  // list.
  if (!Deferred()) Box->Place();
}

// ---- The panel's side -------------------------------------------------------------

void THtPanel::AttachScrollBoxes(THtDocument& Doc) {
  // Made once as a child of the panel and used again for later documents.
  if (!ScrollBoxList) ScrollBoxList = new THtPanelScrollBoxes(this);
  ScrollBoxList->Attach(Doc);
}

void THtPanel::PlaceScrollBoxes() {
  if (ScrollBoxList) ScrollBoxList->PlaceAll();
}

}  // namespace ht
