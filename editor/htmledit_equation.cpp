// The equation editor's core: the formula, its caret, keys, typed
// characters, the mouse, pasting MathML and undo.
#include "editor/htmledit_equation.h"

#include <algorithm>

#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "editor/htmledit_keys.h"
#include "markup/htxml.h"
#include "render/htmldraw_mouse.h"
#include "svg/htmath_caret.h"
#include "svg/htmathml.h"

namespace ht {

THtMathEditorCore::THtMathEditorCore(THtmlEditorCore* AOwner) : Owner(AOwner) {}

THtMathEditorCore::~THtMathEditorCore() {
  // The tool bar's items refer to this editor: they go first.
  ToolBar.reset();
}

const THtCanvasClass* THtMathEditorCore::GetCanvasClass() const {
  return CanvasClass ? CanvasClass : HtDefaultCanvasClass();
}

// With a null class the layout is skipped and the document stays as parsed.
void THtMathEditorCore::LayoutNew(TMathDocument& Doc, const THtCanvasClass* Class) {
  if (Class) Doc.LayoutDocument(Class);
}

void THtMathEditorCore::SetMathML(const WString& Text) {
  // HTML sources (entities, unclosed tags) are settled the way the math
  // element's own source is.
  std::unique_ptr<TMathDocument> doc = TMathDocument::CreateFromHTML(Text);
  doc->Editing = true;
  // The new document is built and laid out in a local first. If the text cannot be read, the
  // exception leaves before any member changes and the old formula stays.
  LayoutNew(*doc, GetCanvasClass());
  // Keeps the text as it was passed in, before any repair; the repaired tree is in Document.
  MathML = Text;
  Document = std::move(doc);
  CaretRect = {};
  if (OnInvalidate) OnInvalidate();
}

WString THtMathEditorCore::GetInnerXML() const { return Document ? Document->GetInnerXML() : WString(); }

// ---- The caret -------------------------------------------------------------------------

TRectF THtMathEditorCore::FormulaRect() const {
  // The band starts at the control's top left, and the strip's height comes off the bottom: Height
  // 160 with a strip of 40 leaves 120. A strip taller than the control gives height 0, not a
  // negative one.
  return {0, 0, float(std::max(0, Width)), float(std::max(0, Height - ToolBarHeight))};
}

void THtMathEditorCore::MoveCaretToStart() {
  if (!Document) return;
  Document->CaretToStart();
  Refresh();
}

// Without a caret element this does nothing, not even a repaint, because ShowCaretAt returns on
// null.
void THtMathEditorCore::Refresh() {
  if (Document) ShowCaretAt(Document->CaretElement, Document->CaretIndex);
}

void THtMathEditorCore::UpdateCaret() {
  if (!Document || !Document->CaretElement) return;
  // The formula's place as painting centres it.
  const TRectF area = FormulaRect();
  const float bw = Document->BoxRect.Right - Document->BoxRect.Left;
  const float bh = Document->BoxRect.Bottom - Document->BoxRect.Top;
  // The clamp keeps the cast to int32_t defined for extreme sizes.
  auto offset = [](double V) { return int32_t(RoundEven(std::clamp(V, -1e9, 1e9))); };
  // Half the spare room goes on each side: a formula 80 wide in an area of 200 gets offset 60. One
  // 300 wide gets -50 and overhangs both edges equally. MouseDown subtracts these offsets again.
  Document->OffsetX = offset(((area.Right - area.Left) - bw) * 0.5 + area.Left);
  Document->OffsetY = offset(((area.Bottom - area.Top) - bh) * 0.5 + area.Top);
  TRectF r;
  Document->CaretElement->GetCaretRect(Document->CaretIndex, r);
  // This tighter limit also keeps y + h below from overflowing.
  auto at = [](double V) { return int32_t(RoundEven(std::clamp(V, -1e6, 1e6))); };
  const int32_t x = at(r.Left + Document->OffsetX), y = at(r.Top + Document->OffsetY);
  const int32_t h = at(r.Bottom - r.Top);
  Document->CaretX = x;
  Document->CaretY = y;
  Document->CaretHeight = h;
  CaretRect = {x, y, x + 1, y + h};
  if (OnCaret) OnCaret(x, y, h);
}

void THtMathEditorCore::ShowCaretAt(TMathElement* E, int32_t I) {
  if (!E || !Document) return;
  Document->SetCaretElement(E);
  Document->CaretIndex = I;
  // This may move the caret off the requested place, so the code below reads the position back
  // from Document instead of using E and I.
  Document->KeepCaretOnAStop();
  UpdateCaret();
  // The editor's highlight: up to two levels to the first stop.
  TMathElement* h = Document->CaretElement;
  for (int step = 0; step < 2 && h && MathParent(h) && !h->IsHighlightStop(); ++step) h = MathParent(h);
  // The climb can end at the document itself; that counts as no highlight.
  Document->Highlight = h == Document.get() ? nullptr : h;
  if (OnInvalidate) OnInvalidate();
}

namespace {

// The parent that takes part in Up and Down, and the caret's child of it.
TMathElement* VerticalParent(TMathElement* Caret, TMathElement*& Child) {
  // A caret inside a row stands for the whole row: for an mi in an mrow in an mfrac, Child becomes
  // the mrow and the mfrac is returned. One mrow is skipped at most, so a row nested in another
  // row yields null.
  Child = Caret;
  if (TMathElement* p = MathParent(Caret); p && p->Tag == u"mrow") Child = p;
  TMathElement* parent = MathParent(Child);
  if (parent && (parent->Tag == u"mfrac" || parent->Tag == u"msubsup")) return parent;
  return nullptr;
}

}  // namespace

void THtMathEditorCore::CaretUp() {
  if (!Document || !Document->CaretElement) return;
  TMathElement* child = nullptr;
  TMathElement* parent = VerticalParent(Document->CaretElement, child);
  // Child 1 is the lower part in both cases: the denominator of an mfrac, the subscript of an
  // msubsup. Up from elsewhere, such as the msubsup's base, does nothing.
  if (!parent || child != parent->MathChild(1)) return;
  // An mfrac has its numerator at 0; an msubsup has its base at 0 and its superscript at 2.
  TMathElement* top = parent->MathChild(parent->Tag == u"mfrac" ? 0 : 2);
  if (!top) return;
  Document->CaretToElement(top);
  Refresh();
}

void THtMathEditorCore::CaretDown() {
  if (!Document || !Document->CaretElement) return;
  TMathElement* child = nullptr;
  TMathElement* parent = VerticalParent(Document->CaretElement, child);
  // The mirror of CaretUp: the caret has to be in the numerator or the superscript, and it goes to
  // child 1.
  if (!parent || child != parent->MathChild(parent->Tag == u"mfrac" ? 0 : 2)) return;
  TMathElement* bottom = parent->MathChild(1);
  if (!bottom) return;
  Document->CaretToElement(bottom);
  Refresh();
}

// ---- Input ----------------------------------------------------------------------------

bool THtMathEditorCore::KeyDown(int32_t Key, uint32_t Shift) {
  using namespace HtShift;
  const bool ctrl = Shift & ssCtrl, alt = Shift & ssAlt, shift = Shift & ssShift;
  if (!Document) return false;
  switch (Key) {
    case ekSpace:
      // A plain space is reported as unused here; KeyPress accepts it as a typed character.
      if (!(ctrl && shift)) return false;
      InsertChar(160);
      return true;
    case ekEnd:
      Document->CaretToEnd();
      Refresh();
      return true;
    case ekHome:
      MoveCaretToStart();
      return true;
    case ekLeft:
      // The key counts as used even when the caret cannot move further.
      if (Document->CaretPrevious()) ShowCaretAt(Document->CaretElement, Document->CaretIndex);
      return true;
    case ekRight:
      if (Document->CaretNext()) ShowCaretAt(Document->CaretElement, Document->CaretIndex);
      return true;
    case ekUp:
      CaretUp();
      return true;
    case ekDown:
      CaretDown();
      return true;
    case ekInsert:
      if (shift && !ctrl) PasteMathML();
      return true;
    case ekDelete:
      if (!Document->CaretElement) return true;
      // The snapshot has to be taken before the deletion, since an undo entry holds the state to
      // return to.
      SaveUndo();
      Document->DeleteForwardAtCaret();
      Refresh();
      return true;
    case 'C':
    case 'X':
      return ctrl;  // no copy, no cut
    case 'V':
      // With Alt held as well, the key is left unused, since Ctrl+Alt can be a keyboard layout's
      // way of typing a character.
      if (!ctrl || alt) return false;
      PasteMathML();
      return true;
    case 'Z':
      if (!ctrl || alt) return false;
      Undo();
      return true;
    case ekMinus:
    case ekNumSubtract:
      if (!ctrl) return false;
      InsertChar(alt ? 151 : 150);
      return true;
    case ekPeriod:
      if (!(ctrl && alt)) return false;
      InsertChar(133);
      return true;
    default:
      return false;
  }
}

void THtMathEditorCore::KeyPress(char32_t Code) {
  if (!Document) return;
  if (Code == 8) {
    if (!Document->CaretElement) return;
    SaveUndo();
    Document->DeleteBackwardAtCaret();
    Refresh();
    return;
  }
  // Drops the remaining control codes, such as Tab, Enter and the code 26 that Ctrl+Z can produce.
  if (Code < 32 || Code == 127) return;
  InsertChar(Code);
}

void THtMathEditorCore::InsertChar(char32_t Code) {
  if (!Document || !Document->CaretElement) return;
  // The first three codes are control characters in Unicode, so they are mapped to the punctuation
  // they mean here. This holds for typed characters as well as for the shortcuts in KeyDown.
  switch (Code) {
    case 133: Code = 0x2026; break;
    case 150: Code = 0x2013; break;
    case 151: Code = 0x2014; break;
    case 160: Code = 0x00A0; break;
    default: break;
  }
  // Lone surrogates and values past the Unicode range are refused before SaveUndo, so they leave
  // no undo entry.
  if (Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return;
  WString text;
  // Splits the code into a UTF-16 pair: 0x1D465 less 0x10000 is 0xD465, whose upper bits 0x35 give
  // 0xD835 and whose lower ten bits 0x65 give 0xDC65.
  if (Code >= 0x10000) {
    text += char16_t(0xD800 + ((Code - 0x10000) >> 10));
    text += char16_t(0xDC00 + ((Code - 0x10000) & 0x3FF));
  } else {
    text += char16_t(Code);
  }
  SaveUndo();
  Document->InsertTextAtCaret(text);
  Refresh();
}

bool THtMathEditorCore::PasteMathML() {
  WString text;
  if (!Document || !GetClipboardMathML || !GetClipboardMathML(text)) return false;
  std::unique_ptr<TMathDocument> doc;
  try {
    std::unique_ptr<THtXMLNode> node = THtXMLNode::CreateXML(std::move(text));
    // The outer element keeps its tag; the tags inside lose their prefixes.
    node->RemoveNamespacePrefixes();
    doc = TMathDocument::CreateXML(node->GetXML());
  } catch (const EHtXML&) {
    // Not MathML that can be read: the formula stays as it is.
    return false;
  }
  // Taken once the new text has been read, so a failed paste adds no entry, and before Document is
  // replaced, so the entry holds the old formula.
  SaveUndo();
  LayoutNew(*doc, GetCanvasClass());
  Document = std::move(doc);
  CaretRect = {};
  if (OnInvalidate) OnInvalidate();
  return true;
}

void THtMathEditorCore::MouseDown(int32_t X, int32_t Y) {
  // Focus is taken and open drop-downs close even when there is no formula.
  if (OnTakeFocus) OnTakeFocus();
  if (ToolBar) ToolBar->HideSubPanels();
  if (!Document) return;
  TMathElement* e = nullptr;
  int32_t i = 1;
  // Turns control pixels into formula coordinates with the offsets from UpdateCaret: a click at 75
  // with OffsetX 60 tests 15.
  Document->HitTest(e, i, float(X - Document->OffsetX), float(Y - Document->OffsetY));
  // An element that offers no place for the caret is exchanged for a target found from it. If none
  // is found, the caret stays where it was.
  if (e && !e->IsCaretTarget() && !e->HasLeadingCaretStop() && !e->HasTrailingCaretStop()) {
    e = e->FindCaretTarget();
    i = 1;
  }
  if (e) ShowCaretAt(e, i);
  if (OnInvalidate) OnInvalidate();
}

// ---- Undo ------------------------------------------------------------------------------

void THtMathEditorCore::SaveUndo() {
  if (!Document) return;
  THtMathUndoEntry entry;
  entry.Source = Document->GetXML();
  // The caret is stored as a number because undo parses the XML into new elements, and a pointer
  // to an old one would dangle.
  entry.CaretPosition = Document->CaretElement ? Document->CaretElement->GetCaretIndex(Document->CaretIndex) : 0;
  // Dropping the oldest entry before the push keeps the stack at kMathUndoLimit or fewer.
  if (UndoStack.size() >= kMathUndoLimit) UndoStack.erase(UndoStack.begin());
  UndoStack.push_back(std::move(entry));
}

void THtMathEditorCore::Undo() {
  if (UndoStack.empty()) return;
  // The entry leaves the stack before it is restored, and the state being undone is not saved, so
  // there is no redo.
  THtMathUndoEntry entry = std::move(UndoStack.back());
  UndoStack.pop_back();
  RestoreUndoEntry(entry);
}

void THtMathEditorCore::RestoreUndoEntry(const THtMathUndoEntry& Entry) {
  std::unique_ptr<TMathDocument> doc = TMathDocument::CreateXML(Entry.Source);
  const THtCanvasClass* cls = Document && Document->CanvasClass ? Document->CanvasClass : GetCanvasClass();
  // Canvas class and font size are taken over from the current document while it still exists, and
  // before the layout that depends on them.
  if (Document) doc->FontSize = Document->FontSize;
  LayoutNew(*doc, cls);
  if (Entry.CaretPosition > 0) doc->SetCaretPosition(Entry.CaretPosition);
  Document = std::move(doc);
  CaretRect = {};
  Refresh();
  // Needed for an entry without a caret, where Refresh returns without repainting.
  if (OnInvalidate) OnInvalidate();
}

// ---- Painting ----------------------------------------------------------------------------

void THtMathEditorCore::Paint(THtCanvas& Canvas) {
  if (!Document) return;
  const TRectF r = FormulaRect();
  Canvas.SaveState();
  Canvas.IntersectClipRect(r);
  std::unique_ptr<THtBrush> white = THtBrush::NewSolid(Canvas.ClassType().BrushClass(), kMathEditorBackground);
  Canvas.FillRect(*white, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  // Set at each paint because paste and undo replace the document.
  Document->Color = kMathEditorTextColor;
  Document->PaintCentered(Canvas, r);
  Canvas.RestoreState();
  // Brings offsets and caret in line with the current control size. UpdateCaret does not call
  // OnInvalidate; Refresh would, and so would request another paint from within each paint.
  UpdateCaret();
}

}  // namespace ht
