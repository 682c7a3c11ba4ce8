// The smallest text edits at the caret: insertion into the caret's text
// and deletion of the character before the caret, each recorded for undo.
// Typing proper (auto-correction, links, new elements, track changes) is
// built on them by the typing commands.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"

namespace ht {

namespace {

// Whether T's blocks index its content as it stands and its white space
// collapses: then an edit works on what T shows.
bool EditsRenderedText(TTextElement* T) {
  if (!T || T->IsLineBreak() || T->LineBlocks.empty() || !(T->TextFlags & TTextElement::tfDisplayText) ||
      !T->TemplateText().empty())
    return false;
  const TBaseElementStyle* s = T->GetStyle();
  return !s || (s->WhiteSpace != TWhiteSpace::wsPre && s->WhiteSpace != TWhiteSpace::wsPreWrap);
}

// The text index after the last character T shows (a run of white space
// shown as one space counted whole).
int32_t ShownEnd(TTextElement* T) {
  const WStringView text = T->Content;
  for (size_t i = T->LineBlocks.size(); i-- > 0;) {
    const THtLineBlock& b = *T->LineBlocks[i];
    if (IsSkipped(b)) continue;
    if (!(b.Flags & lbCollapsedSpace)) return b.GetTextEndWithSpace();
    size_t e = size_t(std::max(b.Start - 1, 0));
    while (e < text.size() && IsCollapsibleWhiteSpace(text[e])) ++e;
    return int32_t(e) + 1;
  }
  return 1;
}

}  // namespace

bool IsCollapsibleWhiteSpace(char16_t C) { return C == u' ' || C == u'\n' || C == u'\r' || C == u'\t'; }

WString EditingText(TTextElement* T) {
  if (!T) return WString();
  return EditsRenderedText(T) ? GetRenderedText(*T) : WString(T->Content);
}

int32_t EditingIndex(TTextElement* T, int32_t Index) {
  return EditsRenderedText(T) ? TextIndexToVisibleOffset(*T, Index) : Index;
}

int32_t EditingTextIndex(TTextElement* T, int32_t Index) {
  if (!EditsRenderedText(T)) return Index;
  return Index > GetRenderedLength(*T) ? ShownEnd(T) : VisibleOffsetToTextIndex(*T, Index);
}

bool ShowsSourceSpace(TTextElement* T, int32_t Index) {
  if (!EditsRenderedText(T) || Index < 1 || Index > GetRenderedLength(*T)) return false;
  const WStringView text = T->Content;
  const size_t i = size_t(VisibleOffsetToTextIndex(*T, Index));
  if (i < 1 || i > text.size() || !IsCollapsibleWhiteSpace(text[i - 1])) return false;
  return text[i - 1] != u' ' || (i < text.size() && IsCollapsibleWhiteSpace(text[i]));
}

bool THtmlEditorCore::IsEditableElement(TElement* Element) const {
  if (!Document || !Element || GetReadOnly()) return false;
  for (TElement* e = Element; e; e = e->GetParentElement()) {
    if (e->IsTextNode()) continue;
    if (e->HasAttribute(u"disabled")) return false;
    if (e->HasAttribute(u"contenteditable")) {
      WString v(e->GetAttribute(u"contenteditable"));
      std::transform(v.begin(), v.end(), v.begin(), [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; });
      return v != u"false";
    }
  }
  return true;
}

bool THtmlEditorCore::InsertTextAtCaret(const WString& Text) {
  TTextElement* t = CaretTextElement();
  if (!t || t->IsLineBreak() || Text.empty() || !IsEditableElement(t)) return false;
  TElement* parent = t->GetParentElement();
  if (!parent) return false;
  // As a typed key: the text's block (a table cell: its row) is laid out
  // alone where it can be, and what the edit changed is repainted.
  const TLocalEdit local(*this);
  SaveUndoState(parent, THtUndoKind::ukTyping);
  const int32_t at = std::clamp(CaretIndex, 1, int32_t(t->Content.size()) + 1);
  WString content = t->Content;
  content.insert(size_t(at - 1), Text);
  t->SetTextKeepSpaces(content);
  RelayoutCaretBlock(t);
  SetCaret(t, at + int32_t(Text.size()), true, false);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return true;
}

bool THtmlEditorCore::DeleteCharBeforeCaret() {
  TTextElement* t = CaretTextElement();
  if (!t || t->IsLineBreak() || !IsEditableElement(t)) return false;
  const int32_t at = std::min(CaretIndex, int32_t(t->Content.size()) + 1);
  if (at <= std::max(1, t->GetFirstCaretIndex())) return false;
  TElement* parent = t->GetParentElement();
  if (!parent) return false;
  const WString& c = t->Content;
  // The character before the caret (of a letter with marks, the last mark).
  const int32_t n = std::max(1, BackspaceLength(c, at - 1));
  const TLocalEdit local(*this);
  SaveUndoState(parent, THtUndoKind::ukDeleting);
  WString content = c;
  content.erase(size_t(at - 1 - n), size_t(n));
  t->SetTextKeepSpaces(content);
  RelayoutCaretBlock(t);
  SetCaret(t, at - n, true, false);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return true;
}

}  // namespace ht
