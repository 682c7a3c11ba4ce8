// The scroll bars of a panel's overflow boxes: every element whose overflow
// is scroll or auto gets a scroll box whose two scroll-bar models (render/)
// are backed by real QScrollBar children of the panel's viewport. Layout
// fills the models in and the panel moves the controls over the box's
// right and bottom padding edges, in device pixels, after every layout,
// scroll and zoom. The position travels both ways: moving a control
// scrolls the box (and runs its "scroll" handler), while scrolling the box
// by the wheel or a script moves the control without a change signal.
#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollBar>

#include <cstdint>
#include <vector>

#include "render/htmldraw_overflow.h"

namespace ht {

class THtDocument;
class THtPanel;
class THtPanelScrollBoxes;

class THtPanelScrollBox : public TOverflowData {
 public:
  THtPanelScrollBox(TElement* AElement, THtPanelScrollBoxes* AOwner, int32_t BarWidth);
  ~THtPanelScrollBox() override;

  void UpdateScrollBars() override;
  void SetScrollX(int32_t Value) override;
  void SetScrollY(int32_t Value) override;
  // Gives the controls the models' ranges and positions and moves them to
  // the box's place in the viewport (hidden when not needed, when the box
  // is not shown, in paged mode, or clipped away by an ancestor).
  void Place();
  QScrollBar* HorzControl() const { return HBar; }
  QScrollBar* VertControl() const { return VBar; }

 private:
  // A control moved by the user (or by Qt's own key and wheel handling).
  void ControlChanged();
  void SyncControls();

  QPointer<THtPanelScrollBoxes> Owner;
  QPointer<QScrollBar> HBar, VBar;
};

// The panel's scroll boxes: a child object of the panel that outlives its
// documents (the panel destroys the document first).
class THtPanelScrollBoxes : public QObject {
 public:
  explicit THtPanelScrollBoxes(THtPanel* APanel);
  // Makes the document create its scroll boxes here.
  void Attach(THtDocument& Document);
  // Places the boxes (or one box) now, or after the running paint pass: a
  // layout inside the pass must not move child widgets while the viewport
  // paints.
  void PlaceAll();
  void RequestPlace(THtPanelScrollBox* Box);

  THtPanel* const Panel;
  std::vector<THtPanelScrollBox*> Boxes;  // not owned: the elements own them

 private:
  // True (with a placement queued) while the viewport paints.
  bool Deferred();
  bool PlacePending = false;
};

}  // namespace ht
