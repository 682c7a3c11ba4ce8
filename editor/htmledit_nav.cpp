// Caret navigation by characters, words and lines over the line blocks of
// the laid-out document. Every move ends with SetCaret.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_wordbreak.h"

namespace ht {

namespace {

// The caret index "before" a block's content: its first character, or
// before the box of a non-text caret stop.
int32_t BlockStart(const THtLineBlock& B) { return B.IsText() && !B.IsBreak() ? B.Start : 1; }

}  // namespace

bool IsEditorWordDelimiter(char16_t C) {
  // (with the ideographic comma and full stop, the Arabic comma and
  // question mark)
  static constexpr char16_t kDelimiters[] = u"\t\n\r \u00A0+-,.:;/\\=[]()!~`<>\"'|?\u0085*<>\u3001\u3002\u060C\u061F";
  return C != 0 && std::char_traits<char16_t>::find(kDelimiters, std::size(kDelimiters) - 1, C) != nullptr;
}

THtLineBlock* THtmlEditorCore::CaretLineBlock(bool AtLineEndAware) const {
  if (!CaretElement) return nullptr;
  auto* t = dynamic_cast<TTextElement*>(CaretElement);
  if (!t || t->LineBlocks.empty()) return CaretElement->GetFirstBlock();
  const int32_t i = t->GetBlockIndexAt(CaretIndex);
  if (i < 0) return CaretElement->GetFirstBlock();
  THtLineBlock* b = t->LineBlocks.GetItem(i);
  if (AtLineEndAware && AtLineEnd && i > 0 && CaretIndex == b->Start) return t->LineBlocks.GetItem(i - 1);
  return b;
}

char16_t THtmlEditorCore::CharAtCaret() const {
  auto* t = CaretTextElement();
  if (!t) return 0;
  if (t->IsLineBreak()) return 10;
  if (CaretIndex > t->GetLastCaretIndex()) {
    THtLineBlock* p = CaretLineBlock(false);
    if (THtLineBlock* q = p ? p->NextCaretBlock() : nullptr; q && q->IsText()) {
      const WString s = q->GetDisplayText();
      return s.empty() ? u' ' : s[0];
    }
  }
  const WStringView text = t->DisplayText.empty() ? t->Content.view() : t->DisplayText.view();
  if (CaretIndex >= 1 && size_t(CaretIndex) <= text.size()) return text[size_t(CaretIndex) - 1];
  return CaretIndex > 0 ? u' ' : 0;
}

bool THtmlEditorCore::IsEmptyParagraph(TElement* Element) const {
  if (!Element || !Element->IsTextNode()) return false;
  using enum TDisplayStyle;
  TElement* a = Element->GetParentElement();
  for (; a; a = a->GetParentElement()) {
    TBaseElementStyle* s = a->GetStyle();
    if (!s) continue;
    const TDisplayStyle d = s->Display;
    if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex)
      break;
  }
  if (!a) return false;
  // The text up to the first line break, trimmed: one no-break space.
  WString text;
  for (TElement* e = a->NextElement(); e && e->IsDescendantOf(a); e = e->NextElement()) {
    if (!e->IsTextNode()) continue;
    if (e->HasFlag(nfLineBreak)) break;
    for (char16_t c : e->Content)
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') text += c;
    if (text.size() > 1) return false;
  }
  return text == u"\u00A0";
}

// ---- Characters -----------------------------------------------------------------------

bool THtmlEditorCore::MoveCaretRight() {
  THtLineBlock* p = CaretLineBlock(false);
  if (!p) {
    MoveCaretToDocumentStart();
    return false;
  }
  THtLineBlock* q = p->NextCaretBlock();
  TElement* target = CaretElement;
  int32_t index = CaretIndex;
  if (p->IsBreak()) {
    if (!q) return false;
    target = q->Element, index = BlockStart(*q);
  } else if (p->IsText()) {
    const bool empty = IsEmptyParagraph(CaretElement);
    const WString& text = CaretElement->Content;
    // The block's last character: a folded space after its word.
    const int32_t last = p->GetTextEndWithSpace() - 1;
    if (CaretIndex < last && !empty) {
      // Over one user-perceived character (a letter with its marks, a
      // surrogate pair, an emoji sequence).
      index = CaretIndex >= 1 ? std::min(NextClusterBoundary(text, CaretIndex - 1) + 1, last + 1) : CaretIndex + 1;
    } else if (q && q->Element == CaretElement) {
      index = q->Start;
    } else if (CaretIndex > last || empty) {
      if (q && q->IsBreak() && q->OnSameLine(p)) q = q->NextCaretBlock();
      if (!q) {
        // At the end of the last cell of a table that ends the document:
        // a text after the table takes the caret.
        TElement* cell = EditorCellOf(CaretElement);
        if (cell && CaretIndex > last) {
          TTableCellInfo info;
          if (const TTableQuery* tq = GetTableQuery(); tq && tq->GetCellInfo(cell, info) && info.Table) {
            AddTextAfterTable(info.Table);
            return false;
          }
        }
        return false;
      }
      target = q->Element;
      index = q->OnSameLine(p) && !q->IsBreak() ? BlockStart(*q) + 1 : BlockStart(*q);
    } else {
      index = CaretIndex + 1;
    }
  } else {
    if (CaretIndex > 1) {
      if (!q) return false;
      target = q->Element, index = BlockStart(*q) + (q->IsBreak() ? 0 : 1);
    } else if (q && q->InSameContainer(p)) {
      target = q->Element, index = BlockStart(*q);
    } else {
      index = 2;
    }
  }
  SetCaret(target, index, true, false);
  return true;
}

bool THtmlEditorCore::MoveCaretLeft() {
  THtLineBlock* p = CaretLineBlock(false);
  if (!p) {
    MoveCaretToDocumentStart();
    return false;
  }
  auto* t = CaretTextElement();
  // The caret index before the last character of a block (before the box
  // on the same line, after it on the line above).
  auto lastIndex = [](const THtLineBlock& B, bool SameLine) {
    if (B.IsBreak()) return 1;
    if (!B.IsText()) return SameLine ? 1 : 2;
    // Before the block's last user-perceived character.
    const int32_t end = B.GetTextEndWithSpace() - 1;
    return std::max(B.Start, PreviousClusterBoundary(B.Element->Content, end) + 1);
  };
  TElement* target = CaretElement;
  int32_t index = CaretIndex;
  if (!p->IsText() || p->IsBreak() || (t && t->LineBlocks.empty()) || (t && CaretIndex <= t->GetFirstCaretIndex())) {
    if (p->IsText() || CaretIndex < 2) {
      THtLineBlock* p2 = p->PreviousCaretBlock();
      if (!p2) return false;
      if (p2->IsBreak())
        if (THtLineBlock* pp = p2->PreviousCaretBlock(); pp && pp->IsText() && !pp->IsBreak() && pp->OnSameLine(p2))
          p2 = pp;
      target = p2->Element;
      const bool same = p2->OnSameLine(p);
      if (same || IsEmptyParagraph(p2->Element) || !p2->IsText() || p2->IsBreak())
        index = lastIndex(*p2, same);
      else
        index = p2->GetTextEndWithSpace();
    } else {
      index = 1;
    }
  } else if (p->Start < CaretIndex) {
    index = std::max(p->Start, PreviousClusterBoundary(CaretElement->Content, CaretIndex - 1) + 1);
  } else {
    THtLineBlock* p2 = p->PreviousCaretBlock();
    if (!p2) return true;
    target = p2->Element;
    index = lastIndex(*p2, p2->OnSameLine(p));
  }
  SetCaret(target, index, true, false);
  return true;
}

// ---- Words ------------------------------------------------------------------------------

namespace {

// Whether a caret before character Index (1-based) of T stands where the
// dictionary ends a word of text written without spaces.
bool AtDictionaryWordEnd(TTextElement* T, int32_t Index) {
  if (!T || T->IsLineBreak()) return false;
  const WStringView text = T->DisplayText.empty() ? T->Content.view() : T->DisplayText.view();
  return HtIsDictionaryWordBoundary(text, Index - 1);
}

}  // namespace

void THtmlEditorCore::MoveCaretToNextWord() {
  THtLineBlock* start = CaretLineBlock(false);
  if (!start) {
    MoveCaretToDocumentStart();
    return;
  }
  LockCaretUpdates();
  try {
    bool ok = MoveCaretRight();
    while (ok) {
      const char16_t c = CharAtCaret();
      if (c == 0 || IsEditorWordDelimiter(c) || AtDictionaryWordEnd(CaretTextElement(), CaretIndex)) break;
      THtLineBlock* b = CaretLineBlock(false);
      if (!b || !b->OnSameLine(start)) break;
      ok = MoveCaretRight();
    }
    while (ok && IsEditorWordDelimiter(CharAtCaret())) ok = MoveCaretRight();
  } catch (...) {
    UnlockCaretUpdates();
    throw;
  }
  UnlockCaretUpdates();
  SetCaret(CaretElement, CaretIndex, true, false);
}

void THtmlEditorCore::MoveCaretToPreviousWord() {
  LockCaretUpdates();
  try {
    bool ok = MoveCaretLeft();
    THtLineBlock* start = ok ? CaretLineBlock(true) : nullptr;
    while (ok) {
      const char16_t c = CharAtCaret();
      if (c != 0 && !IsEditorWordDelimiter(c)) break;
      ok = MoveCaretLeft();
    }
    while (ok && start) {
      if (IsEditorWordDelimiter(CharAtCaret())) {
        MoveCaretRight();
        break;
      }
      if (AtDictionaryWordEnd(CaretTextElement(), CaretIndex)) break;
      THtLineBlock* b = CaretLineBlock(true);
      if (!b || !b->OnSameLine(start)) {
        MoveCaretRight();
        break;
      }
      ok = MoveCaretLeft();
    }
  } catch (...) {
    UnlockCaretUpdates();
    throw;
  }
  UnlockCaretUpdates();
  if (CaretElement) SetCaret(CaretElement, CaretIndex, true, false);
}

// ---- Lines ------------------------------------------------------------------------------

void THtmlEditorCore::MoveCaretToLineStart() {
  Host.ScrollToLeft();
  THtLineBlock* b = CaretLineBlock(true);
  if (!b) return;
  THtLineBlock* s = b->GetLineStart();
  SetCaret(s->Element, BlockStart(*s), true, false);
}

void THtmlEditorCore::MoveCaretToLineEnd() {
  THtLineBlock* c = CaretLineBlock(true);
  if (!c) return;
  THtLineBlock* b = c->GetLineEnd();
  if (b->IsBreak()) {
    SetCaret(b->Element, 1, true, false);
  } else if (b->IsText()) {
    const int32_t index = b->GetTextEndWithSpace() - (IsEmptyParagraph(b->Element) ? 1 : 0);
    SetCaret(b->Element, index, true, true);
  } else if (b->NextCaretBlock()) {
    SetCaret(b->Element, 2, true, false);
  } else {
    // Nothing follows the box: a text after it takes the caret.
    auto node = Document->CreateTextNode(u"\u00A0");
    TTextElement* t = node.get();
    SaveUndoState(b->Element->GetParentElement(), THtUndoKind::ukGeneral);
    b->Element->GetParentElement()->InsertAfter(b->Element, node.release());
    RelayoutDocument();
    SetModified(true);
    SetCaret(t, std::max(1, t->GetFirstCaretIndex()), true, false);
  }
}

void THtmlEditorCore::SetCaretAtBlockX(TElement* Element, THtLineBlock* Block, bool UpdateColumn, float X) {
  if (!Element || !Block) return;
  int32_t index = 1;
  bool atEnd = false;
  if (auto* t = dynamic_cast<TTextElement*>(Element); t && !t->IsLineBreak()) {
    if (IsEmptyParagraph(t)) {
      index = t->GetFirstCaretIndex();
    } else if (Block->Width <= 0 && Block->Len > 0) {
      // A collapsed space at a line end: before it, or after it at the end
      // of the line.
      const bool after = X >= Block->GetRect().Left;
      index = after ? Block->Start + Block->Len : Block->Start;
      atEnd = after;
    } else if ((Block->Flags & lbSpaceHangs) && X >= Block->GetRect().Right) {
      // Past a word whose folded space hangs at the line end: after the
      // space, at the end of the line.
      index = Block->GetTextEndWithSpace();
      atEnd = true;
    } else {
      // At the end of the word under X (in a block of several words, before
      // the space after it), as at the end of a block.
      index = t->GetCharIndexAtX(X, Block);
      atEnd = index >= Block->GetWordEnd(index);
    }
  } else if (!Element->IsTextNode()) {
    index = X >= Block->GetRect().Right ? 2 : 1;
  }
  SetCaret(Element, index, UpdateColumn, atEnd);
}

void THtmlEditorCore::ResetCaretColumn() { CaretColumn = ScrollX() + CaretPoint.X; }

}  // namespace ht
