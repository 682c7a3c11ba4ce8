// The keyboard after a dialog: when the dialog closes it goes back to the
// window the dialog was asked from, and to the control that had it there.
// A window manager does this by itself; on a bare X server (a kiosk, a
// remote session) nothing else would, and the window's shortcuts and
// typing would do nothing until a click.
#pragma once

#include <QPointer>
#include <QWidget>

namespace ht {

// Held across a modal dialog: notes the window of Parent (or the active
// window) and its focused control, and gives them the keyboard back when
// it goes out of scope.
class TGiveBackKeyboard {
 public:
  explicit TGiveBackKeyboard(QWidget* Parent) : Window(Parent ? Parent->window() : nullptr) {
    if (Window) Focus = Window->focusWidget();
  }
  ~TGiveBackKeyboard() {
    if (!Window || !Window->isVisible()) return;
    Window->raise();
    Window->activateWindow();
    if (Focus) Focus->setFocus(Qt::ActiveWindowFocusReason);
  }
  TGiveBackKeyboard(const TGiveBackKeyboard&) = delete;
  TGiveBackKeyboard& operator=(const TGiveBackKeyboard&) = delete;

 private:
  QPointer<QWidget> Window, Focus;
};

}  // namespace ht
