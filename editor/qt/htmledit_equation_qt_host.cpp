// The HTML editor control's side of the equation editor: the control is
// made over the formula when the core opens the editor and freed before
// the core lets go of it.
#include "editor/qt/htmledit_equation_qt.h"
#include "editor/qt/htmleditor_qt.h"

namespace ht {

THtMathEditor* THtmlEditor::MathEditorControl() const { return MathEditorWidget.data(); }

void THtmlEditor::WireMathEditor() {
  THtmlEditorCore& core = *EditorCore;
  core.OnOpenMathEditor = [this](THtMathEditorCore& Editor, const TRect& R) {
    delete MathEditorWidget.data();
    auto* w = new THtMathEditor(Editor, viewport());
    MathEditorWidget = w;
    w->setGeometry(R.Left, R.Top, std::max(1, R.Right - R.Left), std::max(1, R.Bottom - R.Top));
    Editor.Width = w->width();
    Editor.Height = w->height();
    w->show();
    w->raise();
    w->setFocus(Qt::OtherFocusReason);
  };
  core.OnCloseMathEditor = [this] {
    THtMathEditor* w = MathEditorWidget.data();
    MathEditorWidget = nullptr;
    const bool hadFocus = w && w->hasFocus();
    delete w;
    if (hadFocus) setFocus(Qt::OtherFocusReason);
  };
}

}  // namespace ht
