// THtMathEditor: the Qt control of the equation editor, a band over the
// formula's line. It paints the formula of its core (THtMathEditorCore)
// centred on white (its tool bar strip docks at the bottom of the HTML
// editor), blinks a 1-pixel caret, and hands keys, typed text, clicks and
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
  // The formula's band over its line; the tool bar strip along the bottom
  // of the HTML editor's page.
  void PlaceToolBar();
  QTimer Blink;
  bool CaretOn = true;
};

}  // namespace ht
