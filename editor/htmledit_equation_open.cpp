// Opening the equation editor over a "math" element of the edited
// document, writing the formula back when it closes, and the double click
// that opens it.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_equation.h"
#include "svg/htmathml.h"

namespace ht {

bool THtmlEditorCore::EditMath(TElement* MathElement) {
  if (!MathElement || !Document || MathElement->Tag != u"math") return false;
  CloseMathEditor();
  // The element's bottom in control pixels, kept so that the editor fits.
  const THtLineBlock* b = MathElement->LineBlocks.empty() ? nullptr : MathElement->LineBlocks.front().get();
  const TRectF r = b ? b->GetRect() : MathElement->BoxRect;
  int32_t y = ToDevicePixels(r.Bottom - ScrollY());
  y = std::max(std::min(y, Host.GetClientHeight() - kMathEditorHeight), kMathEditorHeight / 2);
  auto editor = std::make_unique<THtMathEditorCore>(this);
  editor->CanvasClass = Document->CanvasClass;
  editor->Width = ClientWidth;
  try {
    editor->SetMathML(MathElement->GetOuterHTML());
  } catch (const EHtXML&) {
    return false;
  }
  EditedMath = MathElement;
  MathEditor = std::move(editor);
  const TRect rect{0, y - kMathEditorHeight / 2, std::max(1, ClientWidth), y + kMathEditorHeight / 2};
  if (OnOpenMathEditor) OnOpenMathEditor(*MathEditor, rect);
  if (MathEditor) MathEditor->MoveCaretToStart();
  return MathEditor != nullptr;
}

void THtmlEditorCore::CloseMathEditor() {
  if (OnHidePanels) OnHidePanels();
  if (!MathEditor) return;
  TElement* math = EditedMath;
  const WString xml = MathEditor->GetInnerXML();
  const bool changed = MathEditor->Document && !MathEditor->UndoStack.empty();
  DropMathEditor();
  if (!math || !changed || !CanEdit() || !Document) return;
  // One undo step of the HTML editor for the whole session.
  TElement* parent = math->GetParentElement();
  SaveUndoState(parent ? parent : math, THtUndoKind::ukGeneral);
  math->SetInnerHTML(xml);
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
}

void THtmlEditorCore::DropMathEditor() {
  if (!MathEditor) {
    EditedMath = nullptr;
    return;
  }
  EditedMath = nullptr;
  // The control goes before the core it shows.
  if (OnCloseMathEditor) OnCloseMathEditor();
  MathEditor.reset();
}

}  // namespace ht
