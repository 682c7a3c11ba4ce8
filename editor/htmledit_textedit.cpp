// The smallest text edits at the caret: insertion into the caret's text
// and deletion of the character before the caret, each recorded for undo.
// Typing proper (auto-correction, links, new elements, track changes) is
// built on them by the typing commands.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "render/htmldraw_text.h"

namespace ht {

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
  SaveUndoState(parent, THtUndoKind::ukTyping);
  const int32_t at = std::clamp(CaretIndex, 1, int32_t(t->Content.size()) + 1);
  WString content = t->Content;
  content.insert(size_t(at - 1), Text);
  t->SetTextKeepSpaces(content);
  RelayoutDocument();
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
  // A surrogate pair goes whole.
  const int32_t n = at >= 3 && c[size_t(at) - 2] >= 0xDC00 && c[size_t(at) - 2] <= 0xDFFF &&
                            c[size_t(at) - 3] >= 0xD800 && c[size_t(at) - 3] <= 0xDBFF
                        ? 2
                        : 1;
  SaveUndoState(parent, THtUndoKind::ukDeleting);
  WString content = c;
  content.erase(size_t(at - 1 - n), size_t(n));
  t->SetTextKeepSpaces(content);
  RelayoutDocument();
  SetCaret(t, at - n, true, false);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return true;
}

}  // namespace ht
