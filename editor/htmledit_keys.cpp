// The editor's keyboard: one shortcut table for key-down (navigation,
// symbols, formats, clipboard, zoom) and the character handler (Backspace,
// Tab, Enter and typed text). Key codes are platform-neutral (THtEditorKey,
// upper-case letters and digits as themselves); a window maps its keys on
// them. AltGr is not Ctrl+Alt: with AltGr held, the Ctrl and Alt it brings
// along match no shortcut, so the key types its character.
#include "editor/htmledit_keys.h"

#include <algorithm>
#include <iterator>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_mouse.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

using enum THtKeyAction;

// Modifier bits of a table row: what must be down (Need) and what must
// not (Forbid). Alt means Alt without AltGr.
constexpr uint8_t mShift = 1, mCtrl = 2, mAlt = 4;

// Turns key codes and typed characters into editor commands. KeyDown has FindKeyAction pick the
// first fitting row of the shortcut table, refuses actions that need editing when the document
// can't be edited, and runs the rest in one switch. CharKey does not use the table: it handles
// Backspace, Tab, Enter and printable characters by their codes. Both do nothing without a
// Document and hold a TLocalEdit while they work. They share the caret, the anchor and the
// document's selection, so the order in which these are cleared and used matters.
struct TKeyRow {
  int32_t Key;
  // Each Need bit must be down and no Forbid bit may be; a modifier in neither is ignored.
  // Ctrl+Shift+Left therefore still matches the Ctrl+Left row, and KeyDown looks at Shift itself.
  uint8_t Need, Forbid;
  // KeyActionNeedsEditing reads this from the first row with a given action, so rows that share an
  // action, such as the two for kaPaste, must agree.
  bool Editable;
  THtKeyAction Action;
};

// First matching row wins ("not the row above" is the order).
constexpr TKeyRow kKeyTable[] = {
    {ekSpace, mCtrl | mShift, 0, true, kaNoBreakSpace},
    {ekPageUp, 0, 0, false, kaPageUp},
    {ekPageDown, 0, 0, false, kaPageDown},
    {ekEnd, mCtrl, 0, false, kaDocumentEnd},
    {ekEnd, mAlt, mCtrl, false, kaRowEnd},
    {ekEnd, 0, 0, false, kaLineEnd},
    {ekHome, mCtrl, 0, false, kaDocumentStart},
    {ekHome, mAlt, mCtrl, false, kaRowStart},
    {ekHome, 0, 0, false, kaLineStart},
    {ekLeft, mCtrl, 0, false, kaPreviousWord},
    {ekLeft, 0, 0, false, kaLeft},
    {ekUp, mCtrl, 0, false, kaParagraphStart},
    {ekUp, 0, 0, false, kaLineUp},
    {ekRight, mCtrl, 0, false, kaNextWord},
    {ekRight, 0, 0, false, kaRight},
    {ekDown, mCtrl, 0, false, kaParagraphEnd},
    {ekDown, 0, 0, false, kaLineDown},
    {ekInsert, mCtrl, 0, false, kaCopy},
    {ekInsert, mShift, mCtrl, true, kaPaste},
    {ekDelete, mShift, 0, true, kaCut},
    {ekDelete, 0, 0, true, kaDelete},
    // Ctrl with the left Shift key: left to right; with the right one:
    // right to left.
    {ekShiftKey, mCtrl, 0, true, kaDirectionLtr},
    {ekRightShiftKey, mCtrl, 0, true, kaDirectionRtl},
    {'0', mCtrl, 0, false, kaZoomReset},
    {'1', mCtrl | mAlt, 0, true, kaHeading1},
    {'2', mCtrl | mAlt, 0, true, kaHeading2},
    {'3', mCtrl | mAlt, 0, true, kaHeading3},
    {'4', mCtrl | mAlt, 0, true, kaHeading4},
    {'5', mCtrl | mAlt, 0, true, kaHeading5},
    {'1', mCtrl, 0, true, kaLineHeight100},
    {'2', mCtrl, 0, true, kaLineHeight200},
    {'5', mCtrl, 0, true, kaLineHeight150},
    {'A', mCtrl | mShift, mAlt, true, kaTransformUpper},
    {'A', mCtrl, mAlt, false, kaSelectAll},
    {'B', mCtrl, mAlt, true, kaBold},
    {'C', mCtrl | mAlt, 0, true, kaCopyright},
    {'C', mCtrl, 0, false, kaCopy},
    {'E', mCtrl, mAlt, true, kaAlignCenter},
    {'I', mCtrl, mAlt, true, kaItalic},
    {'K', mCtrl | mShift, mAlt, true, kaTransformLower},
    {'L', mCtrl, mAlt, true, kaAlignLeft},
    {'M', mCtrl, mAlt, true, kaIndent},
    {'R', mCtrl | mAlt, 0, true, kaRegistered},
    {'R', mCtrl, 0, true, kaAlignRight},
    {'T', mCtrl | mAlt, 0, true, kaTrademark},
    {'U', mCtrl, mAlt, true, kaUnderline},
    {'V', mCtrl, mAlt, true, kaPaste},
    {'X', mCtrl, mAlt, true, kaCutSelection},
    {'Z', mCtrl, mAlt, true, kaUndo},
    {ekNumAdd, mCtrl, 0, false, kaZoomIn},
    {ekNumSubtract, mCtrl, mAlt | mShift, false, kaZoomOut},
    {ekNumSubtract, mCtrl | mAlt, 0, true, kaEmDash},
    {ekNumSubtract, mShift, 0, true, kaEnDash},
    {ekF7, mAlt, 0, false, kaSpellNext},
    {ekEquals, mCtrl | mShift, mAlt, true, kaSuperscript},
    {ekEquals, mCtrl, mAlt, true, kaSubscript},
    {ekMinus, mCtrl | mAlt, 0, true, kaEmDash},
    {ekMinus, mCtrl, 0, true, kaEnDash},
    {ekPeriod, mCtrl | mAlt, 0, true, kaEllipsis},
};

// Relies on the order of the enum: a new movement action has to stand between kaPageUp and
// kaLineDown, or KeyDown won't drop the anchor for it.
bool IsNavigation(THtKeyAction A) { return A >= kaPageUp && A <= kaLineDown; }

}  // namespace

// Reduces the modifiers to the table's bits and scans from the top. Ctrl+Alt+1 meets the heading
// row before the Ctrl+1 row, which would match as well, so the row with more modifiers must come
// first. AltGr+C leaves no bits, both C rows need Ctrl, and the result is kaNone.
THtKeyAction FindKeyAction(int32_t Key, uint32_t Shift, bool AltGr) {
  uint8_t mods = 0;
  if (Shift & HtShift::ssShift) mods |= mShift;
  // AltGr brings its own Ctrl and Alt along: they are not shortcuts.
  if (!AltGr) {
    if (Shift & HtShift::ssCtrl) mods |= mCtrl;
    if (Shift & HtShift::ssAlt) mods |= mAlt;
  }
  for (const TKeyRow& r : kKeyTable)
    if (r.Key == Key && (mods & r.Need) == r.Need && !(mods & r.Forbid)) return r.Action;
  return kaNone;
}

// An action without a row, kaNone among them, counts as not needing editing.
bool KeyActionNeedsEditing(THtKeyAction A) {
  for (const TKeyRow& r : kKeyTable)
    if (r.Action == A) return r.Editable;
  return false;
}

// The result tells the caller whether the key was taken. True does not mean that something
// changed: Delete without a selection or a caret also returns true.
bool THtmlEditorCore::KeyDown(int32_t Key, uint32_t Shift, bool AltGr) {
  if (!Document) return false;
  const TLocalEdit local(*this);
  const THtKeyAction a = FindKeyAction(Key, Shift, AltGr);
  const bool navKey = Key == ekLeft || Key == ekRight || Key == ekUp || Key == ekDown || Key == ekHome || Key == ekEnd;
  if (a == kaNone) return navKey;
  // A refused shortcut still counts as taken, since the action can't be kaNone here: Ctrl+B in a
  // read-only document does nothing and returns true.
  if (KeyActionNeedsEditing(a) && !CanEdit()) return navKey || a != kaNone;
  // Movement without Shift gives up the anchor; with Shift it stays, so that the move can extend
  // the selection from it. This must come before the caret moves below.
  if (IsNavigation(a) && !(Shift & HtShift::ssShift)) AnchorElement = nullptr;
  switch (a) {
    case kaPageUp: PageUp(); break;
    case kaPageDown: PageDown(); break;
    case kaDocumentEnd: MoveCaretToDocumentEnd(); break;
    case kaRowEnd: MoveCaretToRowEnd(); break;
    case kaLineEnd: MoveCaretToLineEnd(); break;
    case kaDocumentStart: MoveCaretToDocumentStart(); break;
    case kaRowStart: MoveCaretToRowStart(); break;
    case kaLineStart: MoveCaretToLineStart(); break;
    case kaPreviousWord: MoveCaretToPreviousWord(); break;
    case kaLeft: MoveCaretLeft(); break;
    case kaParagraphStart: MoveCaretToParagraphStart(); break;
    case kaLineUp: MoveCaretLineUp(); break;
    case kaNextWord: MoveCaretToNextWord(); break;
    case kaRight: MoveCaretRight(); break;
    case kaParagraphEnd: MoveCaretToParagraphEnd(); break;
    case kaLineDown: MoveCaretLineDown(); break;
    case kaNoBreakSpace:
      // Cleared on both sides of the insertion, so neither the new character nor the next command
      // starts from an old anchor.
      AnchorElement = nullptr;
      AddChar(kNbsp);
      AnchorElement = nullptr;
      break;
    case kaCopy: CopySelection(); break;
    case kaPaste: PasteText(); break;
    case kaCut: CutSelection(); break;
    case kaDelete:
      // A selection takes precedence; the character after the caret goes only when nothing is
      // selected.
      if (HasSelection())
        DeleteSelection(true, true, true);
      else if (CaretElement)
        DeleteForward(CaretElement, CaretIndex);
      break;
    case kaCutSelection:
      // Unlike kaCut, Ctrl+X with nothing selected returns false, leaving the key to the caller.
      if (!HasSelection()) return false;
      CutSelection();
      break;
    case kaZoomReset: SetZoom(100); break;
    case kaZoomIn: SetZoom(Zoom + 10); break;
    // The lower bound holds here as well as in SetZoom: from 15 the step gives 5, which becomes
    // 10.
    case kaZoomOut: SetZoom(std::max(Zoom - 10, 10)); break;
    case kaHeading1:
    case kaHeading2:
    case kaHeading3:
    case kaHeading4:
    // The five heading actions must stay adjacent and in order in the enum: kaHeading3 lies two
    // after kaHeading1, which gives level 3.
    case kaHeading5: SetHeading(int32_t(a) - int32_t(kaHeading1) + 1); break;
    case kaLineHeight100: SetLineHeight(u"100%"); break;
    case kaLineHeight200: SetLineHeight(u"200%"); break;
    case kaLineHeight150: SetLineHeight(u"150%"); break;
    case kaAlignCenter: SetParagraphAlign(u"center"); break;
    case kaAlignLeft: SetParagraphAlign(u"left"); break;
    case kaAlignRight: SetParagraphAlign(u"right"); break;
    case kaIndent:
      // The M row does not forbid Shift, so Ctrl+M and Ctrl+Shift+M arrive as the same action and
      // are told apart here.
      if (Shift & HtShift::ssShift)
        DecreaseIndent();
      else
        IncreaseIndent();
      break;
    case kaSelectAll:
      // The caret goes to the end with its updates locked, and the selection is made last, after
      // the move. The repaint is then asked for explicitly.
      LockCaretUpdates();
      MoveCaretToDocumentEnd();
      UnlockCaretUpdates();
      Document->Selection.SelectAll();
      Document->Invalidate(TInvalidateKind::ikRepaint);
      Host.Invalidate();
      break;
    case kaBold:
    case kaItalic:
    case kaUnderline:
    case kaSubscript:
    case kaSuperscript: FormatKeyAction(a); break;
    case kaCopyright: AddChar(u'\u00A9'); break;
    case kaRegistered: AddChar(u'\u00AE'); break;
    case kaTrademark: AddChar(u'\u2122'); break;
    case kaEnDash: AddChar(u'\u2013'); break;
    case kaEmDash: AddChar(u'\u2014'); break;
    case kaEllipsis: AddChar(u'\u2026'); break;
    case kaUndo: Undo(); break;
    case kaDirectionLtr: SetBlockDirection(false); break;
    case kaDirectionRtl: SetBlockDirection(true); break;
    case kaSpellNext: SpellNext(); break;
    // FormatKeyAction is tried first, and OnKeyAction hears only of what it declined. Of the
    // actions in the table, just kaTransformUpper and kaTransformLower have no case of their own.
    default:
      // Commands of other modules (indents, spelling); the text transforms
      // are character formats.
      if (!FormatKeyAction(a) && OnKeyAction) OnKeyAction(a);
      break;
  }
  return true;
}

// Without a caret the document start is used, and if that yields none either, the character is
// dropped. Each branch checks CanEdit for itself, because Tab between cells also works in a
// read-only document.
void THtmlEditorCore::CharKey(char16_t Ch, uint32_t Shift, bool AltGr) {
  if (!Document) return;
  const TLocalEdit local(*this);
  // Alt counts only without AltGr, whose characters must still be typed.
  const bool altFlag = (Shift & HtShift::ssAlt) && !AltGr;
  if (!CaretElement) MoveCaretToDocumentStart();
  if (!CaretElement) return;
  if (Ch == 8) {
    if (!CanEdit()) return;
    // A deletion within one block asked for its block's repaint; one that
    // laid the document out or left a repaint request asks for what it
    // changed.
    const int32_t layouts = LayoutCount;
    // Read before the deletion, which changes the answer; the repaint test below needs the earlier
    // state.
    const bool selection = HasSelection();
    if (selection)
      DeleteSelection(true, true, true);
    else
      Backspace();
    if (selection || LayoutCount != layouts || Document->NeedRepaint || Document->NeedRelayout) RepaintChanges();
    // The deletion may have left no caret element, hence the check before the caret is set again.
    if (CaretElement) SetCaret(CaretElement, CaretIndex, true, false);
  } else if (Ch == 9) {
    // Inside a cell Tab moves to a neighbouring cell and inserts nothing; going backwards drops
    // anchor and selection first.
    if (EditorCellOf(CaretElement)) {
      if (Shift & HtShift::ssShift) {
        AnchorElement = nullptr;
        Document->Selection.Clear();
        MoveCaretToPreviousCell();
      } else {
        MoveCaretToNextCell();
      }
    } else if (CanEdit() && IsEditable(CaretElement) && CaretElement->GetParentElement()) {
      // Tab spaces are an undoable change like any other.
      SaveUndoState(CaretElement->GetParentElement(), THtUndoKind::ukGeneral);
      // The max keeps a negative TabSpaces from turning into a huge size_t. A value of 4 inserts
      // four no-break spaces.
      InsertText(WString(size_t(std::max(0, TabSpaces)), kNbsp));
      DocumentChanged(true);
      FinishUndoStep();
    }
  } else if (Ch == 13) {
    // Ctrl+Enter inserts nothing, but the Ctrl that comes with AltGr is not counted.
    if ((Shift & HtShift::ssCtrl) && !AltGr) return;
    if (!CanEdit() || !IsEditable(CaretElement)) return;
    bool soft = Shift & HtShift::ssShift;
    // The option swaps the two keys: plain Enter then makes the soft break and Shift+Enter the
    // hard one.
    if (HasOption(THtEditorOption::eoEnterSoftBreak)) soft = !soft;
    // Selected cells are not deleted by Enter; their selection is only cleared below.
    if (HasSelection() && !Document->Selection.CellMode) DeleteSelection(true, true, true);
    if (!CaretElement) return;
    AnchorElement = nullptr;
    Document->Selection.Clear();
    // WordEndAtEnter is asked only for a hard break, and when it returns true no block is split
    // and no break inserted here.
    if (soft) {
      InsertLineBreak(nullptr, true, true);
    } else if (!WordEndAtEnter()) {
      // Headings, paragraphs, list items and the other tags listed are split, as is the default
      // paragraph tag; the rest get a break inside the block. Enter in a td therefore calls
      // InsertLineBreak, while in a p it calls SplitBlockAtCaret.
      TElement* b = CaretBlock();
      const WStringView t = b ? WStringView(b->Tag) : WStringView();
      if (t == u"h1" || t == u"h2" || t == u"h3" || t == u"h4" || t == u"h5" || t == u"h6" || t == u"dd" ||
          t == u"dt" || t == u"p" || t == u"li" || t == u"body" || t == u"blockquote" || t == Utf8ToWide(DefaultParaTag))
        SplitBlockAtCaret(true);
      else
        InsertLineBreak(nullptr, true, false);
    }
    AnchorElement = nullptr;
    Document->Selection.Clear();
  } else if (Ch >= 32 && Ch != 127) {
    // Control codes other than 8, 9 and 13 never get here, nor does 127. A character typed with
    // Alt alone is ignored.
    if (!CanEdit() || altFlag) return;
    if ((Shift & HtShift::ssShift) && HasSelection() && !Document->Selection.CellMode) {
      // A Shift-typed character replaces nothing: the selection is let go.
      Document->Selection.Clear();
      Document->Invalidate(TInvalidateKind::ikRepaint);
      Host.Invalidate();
    }
    AnchorElement = nullptr;
    AddChar(Ch);
  }
}

// ---- Small commands of the key table -------------------------------------------------------------

void THtmlEditorCore::SetZoom(int32_t Percent) {
  // The one place that holds the range for all callers: zooming in at 1000 asks for 1010 and stays
  // at 1000. OnZoom gets the limited value, even if it is unchanged.
  Zoom = std::clamp(Percent, 10, 1000);
  if (OnZoom) OnZoom(Zoom);
}

void THtmlEditorCore::CopySelection() { CopyToClipboard(); }

void THtmlEditorCore::PasteText() { Paste(); }

}  // namespace ht
