// The character format around the caret: the text style read again after
// a caret move, the word at the caret, alignment of the caret's block or
// image, and the key table's format actions.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// Reads the format and the word at the caret and applies the formats that belong to the caret's
// place. GetTextStyle rereads its record when the caret has moved, and the key actions toggle
// against that record. The word search runs on through neighbouring texts of one block, so a word
// partly inside an inline element is found whole, for reading or for selecting. SetAlign and
// SetVerticalAlign take an undo snapshot before they write to the image, table, cells or block.
bool IsWordBlank(char16_t C) { return C == u' ' || C == u'\t' || C == kNbsp; }

// The text before (after) From that a word may run on into: a text of the
// same block with nothing but inline elements between.
TTextElement* WordNeighbourText(TElement* From, bool Forward) {
  TElement* block = EditorBlockOf(From);
  for (TElement* e = Forward ? From->NextElement() : From->PreviousElement(); e;
       e = Forward ? e->NextElement() : e->PreviousElement()) {
    if (e->IsTextNode()) {
      auto* t = static_cast<TTextElement*>(e);
      if (t->IsLineBreak() || EditorBlockOf(t) != block) return nullptr;
      // Empty texts are passed over, so a returned text has at least one character. FormatWordAt
      // relies on that when it calls back() and front().
      if (!t->Content.empty()) return t;
    } else if (e == block || IsBlockBox(e) || e->IsCaretStop()) {
      return nullptr;
    }
  }
  return nullptr;
}

// Indexes count from 1. For "wo" followed by "rd" in an inline element, Start is the first text
// with StartIndex 1 and End the second with EndIndex 3.
struct TWordRange {
  TTextElement *Start = nullptr, *End = nullptr;
  int32_t StartIndex = 0, EndIndex = 0;  // caret indexes; End stands after the word
};

// The word around caret index I of Text (none before a blank).
bool FormatWordAt(TTextElement* Text, int32_t I, TWordRange& R) {
  if (!Text || Text->IsLineBreak()) return false;
  if (I > int32_t(Text->Content.size())) {
    // Past the text: the word of the text that follows on the same line.
    Text = WordNeighbourText(Text, true);
    if (!Text) return false;
    I = 1;
  }
  I = std::max(I, 1);
  const WString& c = Text->Content;
  if (IsWordBlank(c[size_t(I - 1)]) || IsEditorWordDelimiter(c[size_t(I - 1)])) return false;
  // Leftwards to a delimiter, into earlier texts while the word goes on.
  TTextElement* s = Text;
  int32_t si = I;
  for (int guard = 0; guard < 4096; ++guard) {
    while (si > 1 && !IsEditorWordDelimiter(s->Content[size_t(si - 2)])) --si;
    // Above 1, a delimiter stopped the search inside this text. At 1 the start was reached, and
    // the word may go on in the text before.
    if (si > 1) break;
    TTextElement* prev = WordNeighbourText(s, false);
    if (!prev || IsEditorWordDelimiter(prev->Content.back())) break;
    s = prev;
    // One past the end of prev, so the next round tests its last character first.
    si = int32_t(prev->Content.size()) + 1;
  }
  TTextElement* e = Text;
  int32_t ei = I;
  for (int guard = 0; guard < 4096; ++guard) {
    const int32_t len = int32_t(e->Content.size());
    while (ei <= len && !IsEditorWordDelimiter(e->Content[size_t(ei - 1)])) ++ei;
    if (ei <= len) break;
    TTextElement* next = WordNeighbourText(e, true);
    if (!next || IsEditorWordDelimiter(next->Content.front())) break;
    e = next;
    ei = 1;
  }
  if (s == e && si >= ei) return false;
  R = {s, e, si, ei};
  return true;
}

}  // namespace

THtEditorTextStyle& THtmlEditorCore::GetTextStyle() {
  // An unmoved caret does not cause a reread, so code that changes the format there sets
  // TextStyleElement to null to force one. Pending style changes are computed first, because
  // ReadStyle takes the computed style.
  if (CaretElement && (TextStyleElement != CaretElement || TextStyleIndex != CaretIndex)) {
    if (Document && Document->NeedRestyle) Document->UpdateStyles();
    TextStyle.ReadStyle(CaretElement);
    CaretElementStyle = TextStyle;
    TextStyleElement = CaretElement;
    TextStyleIndex = CaretIndex;
  }
  return TextStyle;
}

WString THtmlEditorCore::GetWordAtCaret() {
  TWordRange r;
  if (!FormatWordAt(CaretTextElement(), CaretIndex, r)) return {};
  WString w;
  for (TElement* n = r.Start; n; n = n->NextElement()) {
    if (n->IsTextNode()) {
      const WString& c = n->Content;
      const int32_t from = n == r.Start ? r.StartIndex : 1;
      // An exclusive end: the last text stops at EndIndex, the ones before it run through their
      // last character.
      const int32_t to = n == r.End ? r.EndIndex : int32_t(c.size()) + 1;
      if (to > from) w += c.substr(size_t(from - 1), size_t(to - from));
    }
    if (n == r.End) break;
  }
  return w;
}

bool THtmlEditorCore::SelectWordAtCaret() {
  TWordRange r;
  if (!Document || !FormatWordAt(CaretTextElement(), CaretIndex, r)) return false;
  Document->Selection.SetStart(r.Start, r.StartIndex);
  Document->Selection.SetEnd(r.End, r.EndIndex);
  return !Document->Selection.IsEmpty();
}

// ---- Alignment ------------------------------------------------------------------------------------

void THtEditorTextStyle::SetAlign(THAlign Value) {
  THtmlEditorCore* ed = Editor;
  THtDocument* doc = ed ? ed->GetDocument() : nullptr;
  TElement* caret = ed ? ed->GetCaretElement() : nullptr;
  if (!doc || !caret || !ed->CanEdit() || !ed->IsEditable(caret)) return;
  using enum THAlign;
  const WStringView text = Value == thRight ? u"right" : Value == thCenter ? u"center" : Value == thJustify ? u"justify" : u"left";
  if (caret->Tag == u"img" && caret->GetParentElement()) {
    // An image floats instead of aligning its paragraph.
    ed->SaveUndoState(caret->GetParentElement(), THtUndoKind::ukGeneral);
    if (caret->Attributes) caret->Attributes->Remove(u"align");
    // Left and right set both the float and the align attribute; center and justify leave the
    // image with neither.
    if (Value == thLeft || Value == thRight) {
      MergeInlineStyle(caret, Value == thLeft ? u"float: left;" : u"float: right;");
      caret->SetAttributeValue(u"align", text);
    } else {
      RemoveInlineStyleProperty(caret, u"float");
    }
    caret->InvalidateStyle(true);
    ed->DocumentChanged(true);
    ed->FinishUndoStep();
    Align = Value;
    ed->TextStyleElement = nullptr;
    return;
  }
  if (doc->Selection.CellMode) {
    TElement* common = doc->Selection.GetCommonAncestor();
    ed->SaveUndoState(common && common != doc ? common : doc->Body, THtUndoKind::ukGeneral);
    TElement* table = doc->Selection.GetTable();
    const TDocSelection& sel = doc->Selection;
    // The whole table counts as selected when the ends are its corner cells, for 3 rows and 2
    // columns (0, 0) and (2, 1). The table then gets the align attribute; otherwise the selected
    // cells get text-align.
    const bool whole = table && sel.GetRowCount() > 0 &&
                       sel.GetFirstElement() == EditorCellAt(table, 0, 0) &&
                       sel.GetLastElement() == EditorCellAt(table, sel.GetRowCount() - 1, sel.GetColCount() - 1);
    if (whole) {
      table->SetAttribute(u"align", text);
      ed->SetModified(true);
      ed->DocumentChanged(true);
    } else {
      ed->AddSelectedCellsStyle(u"text-align: " + WString(text));
    }
    ed->FinishUndoStep();
    return;
  }
  // An equal value ends the call just when the record was read for this element, since a record of
  // another element says nothing about this block.
  if (Value == Align && ed->TextStyleElement == caret) return;
  TElement* block = ed->CaretBlock();
  if (!block || block == doc->Body || !block->GetParentElement()) return;
  Align = Value;
  ed->SaveUndoState(block->GetParentElement(), THtUndoKind::ukGeneral);
  // Caret and selection are saved before the style changes and brought back after the relayout,
  // the selection first and then the caret under a second lock.
  ed->SaveCaretOffset();
  doc->Selection.SaveRange();
  ed->LockCaretUpdates();
  MergeInlineStyle(block, u"text-align: " + WString(text));
  ed->SetModified(true);
  ed->RelayoutDocument();
  ed->UnlockCaretUpdates();
  doc->Selection.RestoreRange();
  ed->LockCaretUpdates();
  ed->RestoreSavedCaret();
  ed->RefreshCaret();
  ed->UnlockCaretUpdates();
  ed->RepaintChanges();
  ed->FinishUndoStep();
}

void THtEditorTextStyle::SetVerticalAlign(TVAlign Value) {
  THtmlEditorCore* ed = Editor;
  TElement* caret = ed ? ed->GetCaretElement() : nullptr;
  TElement* cell = caret ? EditorCellOf(caret) : nullptr;
  // Outside a table cell there is nothing to align, so the call ends before an undo snapshot is
  // taken.
  if (!cell || !cell->GetParentElement() || !ed->CanEdit() || !ed->IsEditable(cell)) return;
  using enum TVAlign;
  const WStringView text = Value == vaTop ? u"top" : Value == vaBottom ? u"bottom" : Value == vaMiddle ? u"middle" : u"baseline";
  ed->SaveUndoState(cell->GetParentElement(), THtUndoKind::ukGeneral);
  MergeInlineStyle(cell, u"vertical-align: " + WString(text));
  CellVerticalAlign = Value;
  ed->SetModified(true);
  ed->DocumentChanged(true);
  ed->FinishUndoStep();
}

// ---- Keys -------------------------------------------------------------------------------------------

bool THtmlEditorCore::FormatKeyAction(THtKeyAction Action) {
  using enum THtKeyAction;
  // The result says whether the key belongs to this group, not whether anything changed: without a
  // document or caret a format key still returns true.
  const bool mine = Action == kaBold || Action == kaItalic || Action == kaUnderline || Action == kaSubscript ||
                    Action == kaSuperscript || Action == kaTransformUpper || Action == kaTransformLower;
  if (!mine || !Document || !CaretElement) return mine;
  // Going through GetTextStyle makes the toggles negate the format at the present caret: in bold
  // text Bold is true, so SetBold gets false.
  THtEditorTextStyle& s = GetTextStyle();
  switch (Action) {
    case kaBold: s.SetBold(!s.Bold); return true;
    case kaItalic: s.SetItalic(!s.Italic); return true;
    case kaUnderline: s.SetUnderline(!s.Underline); return true;
    case kaSubscript: s.SetSubscript(!s.Subscript); return true;
    case kaSuperscript: s.SetSuperscript(!s.Superscript); return true;
    case kaTransformUpper: s.SetTextTransform(TCSSTextTransform::cttUpperCase); return true;
    case kaTransformLower: s.SetTextTransform(TCSSTextTransform::cttLowerCase); return true;
    default: return false;
  }
}

}  // namespace ht
