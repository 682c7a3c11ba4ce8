// The equation editor: one MathML formula edited in place. The editing
// core (THtMathEditorCore) is plain C++ over a TMathDocument: keys, typed
// characters, the mouse, pasting MathML, the tool bar's templates and
// symbols, and an undo stack of the formula's XML, one entry per step.
// The Qt control (editor/qt/htmledit_equation_qt.h) paints it, shows the
// caret and feeds it events; the HTML editor opens it over a "math"
// element and writes the formula back when it closes.
//
// The tool bar is a docked context panel (THtMathToolBar) whose eleven
// buttons open drop-downs of MathML templates; the HTML editor's own
// "equation" button inserts whole sample formulas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"
#include "editor/htmledit_panel.h"
#include "editor/htmledit_panelitems.h"

namespace ht {

class THtCanvas;
class THtCanvasClass;
class THtNode;
class THtmlEditorCore;
class TMathDocument;
class TMathElement;

// One editing step: the formula's XML and the caret's absolute number (0:
// no caret).
struct THtMathUndoEntry {
  WString Source;
  int32_t CaretPosition = 0;
};

// Undo entries kept at most; the oldest go first.
constexpr size_t kMathUndoLimit = 1000;
// The tallest the equation editor's formula band grows, in device pixels.
constexpr int32_t kMathEditorHeight = 160;
// The smallest formula band, and the white kept above and below the
// formula's line inside it.
constexpr int32_t kMathEditorMinHeight = 48;
constexpr int32_t kMathEditorMargin = 12;
// The formula's colour and the background of the editor.
constexpr uint32_t kMathEditorTextColor = 0xFF303035;
constexpr uint32_t kMathEditorBackground = 0xFFFFFFFF;

class THtMathEditorCore {
 public:
  explicit THtMathEditorCore(THtmlEditorCore* AOwner = nullptr);
  ~THtMathEditorCore();
  THtMathEditorCore(const THtMathEditorCore&) = delete;
  THtMathEditorCore& operator=(const THtMathEditorCore&) = delete;

  THtmlEditorCore* Owner;  // the HTML editor; not owned, may be null
  // The fonts' canvas class (null: HtDefaultCanvasClass).
  const THtCanvasClass* CanvasClass = nullptr;
  std::unique_ptr<TMathDocument> Document;
  std::vector<THtMathUndoEntry> UndoStack;
  // The control's size and the height of its tool bar strip (device
  // pixels); the formula is centred above the strip.
  int32_t Width = 0, Height = kMathEditorHeight, ToolBarHeight = 0;
  // The height of the band that shows the formula (the tool bar strip
  // comes below it); the HTML editor fits it to the formula's line.
  int32_t FormulaHeight = kMathEditorHeight;

  // ---- What the control provides ----
  std::function<void()> OnInvalidate;
  std::function<void()> OnTakeFocus;
  // The caret moved: X, Y, H in control pixels.
  std::function<void(int32_t X, int32_t Y, int32_t H)> OnCaret;
  // The clipboard's "MathML" data; false when it holds none.
  std::function<bool(WString& Text)> GetClipboardMathML;

  // ---- The formula ----
  // MathML text (a whole "math" element) replaces the formula; written in
  // HTML (entities, unclosed tags), it is repaired first. Raises EHtXML
  // when it still cannot be read.
  void SetMathML(const WString& Text);
  const WString& GetMathML() const { return MathML; }
  // The formula's content without the outer "math" element.
  WString GetInnerXML() const;

  // ---- The caret ----
  void MoveCaretToStart();
  void Refresh();
  void ShowCaretAt(TMathElement* E, int32_t I);
  void UpdateCaret();
  void CaretUp();
  void CaretDown();
  // The caret's rectangle in control pixels (X, Y, 1 wide, its height).
  TRect GetCaretRect() const { return CaretRect; }

  // ---- Input ----
  // Editor key codes (THtEditorKey, letters as upper-case ASCII) and
  // HtShift bits; true when the key was used.
  bool KeyDown(int32_t Key, uint32_t Shift);
  // A typed character: Backspace (8) deletes back, other controls do
  // nothing, the rest is inserted.
  void KeyPress(char32_t Code);
  // Inserts a character: 133, 150, 151 and 160 are the ellipsis, en dash,
  // em dash and no-break space; other codes are Unicode.
  void InsertChar(char32_t Code);
  // Replaces the formula by the clipboard's MathML; false without one.
  bool PasteMathML();
  void MouseDown(int32_t X, int32_t Y);

  // ---- Undo ----
  void SaveUndo();
  void Undo();

  // ---- The tool bar ----
  // A template: the "math" element of a drop-down choice (HTML) is
  // repaired and inserted at the caret. False without a caret.
  bool InsertTemplate(THtNode& MathNode);
  bool InsertTemplateHTML(const WString& Html);
  // A symbol typed at the caret.
  bool InsertSymbol(const WString& Text);
  std::unique_ptr<THtEditContextPanel> ToolBar;
  // Makes the tool bar with its eleven buttons (ViewFactory: the control's).
  THtEditContextPanel& CreateToolBar(const THtContextViewFactory& Factory);

  // ---- Painting ----
  // The formula area: the control above the tool bar.
  TRectF FormulaRect() const;
  void Paint(THtCanvas& Canvas);

 private:
  void RestoreUndoEntry(const THtMathUndoEntry& Entry);
  void LayoutNew(TMathDocument& Doc, const THtCanvasClass* Class);
  const THtCanvasClass* GetCanvasClass() const;
  WString MathML;
  TRect CaretRect;
};

// ---- Tool bar items ----

// The tool bar panel of an equation editor.
class THtMathToolBar : public THtEditContextPanel {
 public:
  THtMathToolBar(THtMathEditorCore& AMathEditor);
  THtMathEditorCore& MathEditor;
};

// The equation editor of the panel an item belongs to (through its parent
// items); null outside an equation tool bar.
THtMathEditorCore* MathEditorOf(THtEditContextPanel* Panel);

// A tool bar button with a drop-down of templates.
class THtMathContextItem : public THtEditContextItem {
 public:
  using THtEditContextItem::THtEditContextItem;
  static bool Always(THtmlEditorCore*, bool) { return true; }
  const THtContextItemClass* ListClass = nullptr;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
};

// The button classes of the tool bar, in order.
std::span<const THtContextItemClass* const> MathToolBarItemClasses();

// The HTML editor's "equation" button: sample formulas inserted as a
// "math" element that the equation editor then opens.
class THtEditContextEquation : public THtEditContextItem {
 public:
  using THtEditContextItem::THtEditContextItem;
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  HT_CONTEXT_ITEM_CLASS(THtEditContextEquation, &Available)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
};

}  // namespace ht
