// The small formatting commands the context panels' buttons call: a
// format switched on or off through the caret's text style, text and
// background colours and the paragraph alignment, with the state the
// buttons show; and the text an input method commits. Each change is one
// undo step.
#include <algorithm>
#include <cstdio>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// The tags that give a format (the first is the one written).
bool GivesFormat(WStringView Tag, WStringView Format) {
  if (Tag == Format) return true;
  if (Format == u"b") return Tag == u"strong";
  if (Format == u"i") return Tag == u"em";
  if (Format == u"s") return Tag == u"strike" || Tag == u"del";
  return false;
}

}  // namespace

THtmlEditorCore::TTextFormat THtmlEditorCore::CurrentFormat() const {
  if (CaretElement && StyleElement == CaretElement && StyleIndex == CaretIndex) return EditingStyle;
  return FormatOf(CaretElement);
}

uint32_t THtmlEditorCore::CurrentColor() const {
  TElement* e = CaretElement && CaretElement->IsTextNode() ? CaretElement->GetParentElement() : CaretElement;
  TBaseElementStyle* s = e ? e->GetStyle() : nullptr;
  return s ? (s->GetColor() & 0xFFFFFF) : 0;
}

int32_t THtmlEditorCore::GetCaretAlign() const {
  TElement* b = CaretBlock();
  TBaseElementStyle* s = b ? b->GetStyle() : nullptr;
  if (!s) return 0;
  switch (s->GetTextAlignment()) {
    case THAlign::thLeft: case THAlign::thStart: return 3;
    case THAlign::thRight: case THAlign::thEnd: return 4;
    case THAlign::thCenter: case THAlign::thXCenter: return 5;
    case THAlign::thJustify: return 6;
    default: return 3;
  }
}

bool THtmlEditorCore::PanelWrapSelection(WStringView Tag, const WString& Style) {
  if (!Document || !CanEdit()) return false;
  TDocSelection& sel = Document->Selection;
  if (sel.IsEmpty()) return false;
  TElement* first = sel.GetFirstElement();
  TElement* last = sel.GetLastElement();
  const int32_t firstOffset = sel.GetFirstOffset(), lastOffset = sel.GetLastOffset();
  // The ranges: the selected part of every text from the first end to the last.
  struct TTextRange {
    TTextElement* Text;
    int32_t From, To;  // caret indexes, To exclusive
  };
  std::vector<TTextRange> ranges;
  for (TElement* e = first; e; e = e->NextElement()) {
    auto* t = dynamic_cast<TTextElement*>(e);
    if (t && !t->IsLineBreak() && !t->Content.empty() && IsEditable(t) && CanInsertTag(t->GetParentElement(), Tag)) {
      const int32_t from = e == first ? std::max(1, firstOffset) : 1;
      const int32_t to = e == last ? std::min(lastOffset, int32_t(t->Content.size()) + 1) : int32_t(t->Content.size()) + 1;
      if (to > from) ranges.push_back({t, from, to});
    }
    if (e == last) break;
  }
  if (ranges.empty()) return false;
  TElement* common = sel.GetCommonAncestor();
  if (TElement* p = common && common != Document && common != Document->Body ? common->GetParentElement() : nullptr)
    common = p;
  const int32_t caret = GetCaretTextOffset();
  sel.SaveRange();
  // A live preview records nothing (and keeps the redo steps).
  const bool pushed = SaveUndoState(common ? common : Document, THtUndoKind::ukGeneral, !Previewing);
  const int32_t lock = CaretLock;
  LockCaretUpdates();
  for (const TTextRange& range : ranges) {
    // Cut at the ends (spaces stay as they are: the ranges remain
    // neighbours within the line).
    auto cut = [this](TTextElement* T, int32_t Position) -> TTextElement* {
      const WString content = T->Content;
      T->SetContent(content.substr(0, size_t(Position - 1)));
      TTextElement* right = InsertTextNode(nullptr, T, {});
      if (right) right->SetContent(content.substr(size_t(Position - 1)));
      return right;
    };
    TTextElement* mid = range.Text;
    if (range.To <= int32_t(mid->Content.size())) cut(mid, range.To);
    if (range.From > 1)
      if (TTextElement* right = cut(mid, range.From)) mid = right;
    TElement* parent = mid->GetParentElement();
    if (!parent) continue;
    // Already inside such an element without a style of its own: nothing.
    bool has = false;
    if (Style.empty())
      for (TElement* a = parent; a && !has && !IsBlockBox(a); a = a->GetParentElement()) has = GivesFormat(a->Tag, Tag);
    if (has) continue;
    std::unique_ptr<TElement> w = Document->CreateElement(Tag);
    TElement* wrapper = w.get();
    if (!Style.empty()) wrapper->SetStyleAttr(Style);
    parent->InsertBefore(mid, w.release());
    wrapper->Append(mid);
  }
  SetModified(true);
  RelayoutDocument();
  sel.RestoreRange();
  SetCaretTextOffset(caret);
  CaretLock = lock;
  RecalcCaretPos();
  Document->Invalidate(TInvalidateKind::ikRepaint);
  Host.Invalidate();
  if (pushed) FinishUndoStep();
  if (AfterChange) AfterChange();
  return true;
}

void THtmlEditorCore::ToggleInlineFormat(bool TTextFormat::*Flag) {
  if (!Document || !CanEdit() || !CaretElement) return;
  // As its key does: the change stays within the snapshot's block.
  const TLocalEdit local(*this);
  THtEditorTextStyle& s = GetTextStyle();
  if (Flag == &TTextFormat::Bold)
    s.SetBold(!s.Bold);
  else if (Flag == &TTextFormat::Italic)
    s.SetItalic(!s.Italic);
  else if (Flag == &TTextFormat::Underline)
    s.SetUnderline(!s.Underline);
  else if (Flag == &TTextFormat::Strike)
    s.SetStrikeOut(!s.StrikeOut);
  else if (Flag == &TTextFormat::Sub)
    s.SetSubscript(!s.Subscript);
  else if (Flag == &TTextFormat::Super)
    s.SetSuperscript(!s.Superscript);
  DoCaretMoved();
}

void THtmlEditorCore::SetTextColor(const WString& Color, bool Background) {
  if (!HasSelection()) return;
  PanelWrapSelection(u"span", (Background ? WString(u"background-color: ") : WString(u"color: ")) + Color);
}

void THtmlEditorCore::SetAlign(int32_t Code) {
  const char16_t* value = nullptr;
  switch (Code) {
    case 3: value = u"left"; break;
    case 4: value = u"right"; break;
    case 5: value = u"center"; break;
    case 6: value = u"justify"; break;
    default: return;
  }
  SetBlockStyle("text-align", value);
  DoCaretMoved();
}

// ---- Input method -----------------------------------------------------------------------

void THtmlEditorCore::CommitInputText(const WString& Text) {
  PreeditText.clear();
  PreeditCursor = 0;
  if (!Document || Text.empty() || !CanEdit()) return;
  if (!CaretElement) MoveCaretToDocumentStart();
  if (!CaretElement || !IsEditable(CaretElement)) return;
  // One step for the whole text (and the selection it replaces): its own
  // undo step, never merged with the typing before it.
  TElement* node = HasSelection() ? Document->Selection.GetCommonAncestor() : CaretBlock();
  if (node && node != Document && node != Document->Body)
    if (TElement* p = node->GetParentElement()) node = p;
  SaveUndoState(node ? node : Document, THtUndoKind::ukGeneral);
  if (HasSelection()) DeleteSelection(true, false, false);
  InsertText(Text);
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

}  // namespace ht
