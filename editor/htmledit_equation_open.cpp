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
  // A band over the formula's line, as tall as the line and some white
  // (at most kMathEditorHeight), so that the page stays in sight around it.
  const THtLineBlock* b = MathElement->LineBlocks.empty() ? nullptr : MathElement->LineBlocks.front().get();
  const TRectF r = b ? b->GetRect() : MathElement->BoxRect;
  const int32_t lineTop = ToDevicePixels(r.Top - ScrollY());
  const int32_t lineBottom = ToDevicePixels(r.Bottom - ScrollY());
  const int32_t band =
      std::clamp(lineBottom - lineTop + 2 * kMathEditorMargin, kMathEditorMinHeight, kMathEditorHeight);
  int32_t top = (lineTop + lineBottom) / 2 - band / 2;
  top = std::max(std::min(top, Host.GetClientHeight() - band), 0);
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
  MathEditor->FormulaHeight = band;
  const TRect rect{0, top, std::max(1, ClientWidth), top + band};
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
