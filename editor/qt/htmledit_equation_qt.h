// THtMathEditor: the Qt control of the equation editor. It paints the
// formula of its core (THtMathEditorCore) centred on white above its tool
// bar strip, blinks a 1-pixel caret, and hands keys, typed text, clicks and
// the clipboard's MathML to the core. The HTML editor makes it over a
// "math" element and frees it when the core closes.
#pragma once

#include <QTimer>
#include <QWidget>

#include "editor/htmledit_equation.h"

namespace ht {

class THtMathEditor : public QWidget {
 public:
  THtMathEditor(THtMathEditorCore& ACore, QWidget* Parent);
  ~THtMathEditor() override;

  THtMathEditorCore& Core;
  // The tool bar strip's panel (made at the first paint).
  THtEditContextPanel* ToolBar() const { return Core.ToolBar.get(); }
  bool CaretShown() const { return CaretOn && hasFocus(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  // Tab and the arrows stay in the control.
  bool focusNextPrevChild(bool Next) override;

 private:
  void EnsureToolBar();
  // The tool bar strip along the bottom, the formula's band above it.
  void PlaceToolBar();
  QTimer Blink;
  bool CaretOn = true;
};

}  // namespace ht
