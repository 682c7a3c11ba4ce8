// The small formatting commands the context panels' buttons call: a
// format switched on or off over the selection (or in the editing style at
// the caret), text and background colours, clearing of formats and the
// paragraph alignment, with the state the buttons show; and the text an
// input method commits. Each change is one undo step.
#include <algorithm>
#include <cstdio>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

const char16_t* TagOfFormat(bool THtmlEditorCore::TTextFormat::*Flag) {
  using F = THtmlEditorCore::TTextFormat;
  if (Flag == &F::Bold) return u"b";
  if (Flag == &F::Italic) return u"i";
  if (Flag == &F::Underline) return u"u";
  if (Flag == &F::Strike) return u"s";
  if (Flag == &F::Sub) return u"sub";
  return u"sup";
}

// The tags that give a format (the first is the one written).
bool GivesFormat(WStringView Tag, WStringView Format) {
  if (Tag == Format) return true;
  if (Format == u"b") return Tag == u"strong";
  if (Format == u"i") return Tag == u"em";
  if (Format == u"s") return Tag == u"strike" || Tag == u"del";
  return false;
}

bool IsClearableTag(WStringView Tag) {
  static constexpr const char16_t* kTags[] = {u"b", u"strong", u"i", u"em", u"u", u"s", u"strike",
                                              u"sub", u"sup", u"font", u"span", u"big", u"small"};
  for (const char16_t* t : kTags)
    if (Tag == t) return true;
  return false;
}

// Whether the text of E lies wholly inside the selection.
bool CoveredBySelection(const TDocSelection& Sel, TElement* E) {
  TTextElement *first = nullptr, *last = nullptr;
  THtNode* end = E->GetLastLeaf();
  for (TElement* e = E; e; e = e->NextElement()) {
    if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->IsLineBreak()) {
      if (!first) first = t;
      last = t;
    }
    if (e == end) break;
  }
  if (!first) return false;
  return TDocSelection::PositionOf(first, 1) >= Sel.GetStartPos() &&
         TDocSelection::PositionOf(last, int32_t(last->Content.size()) + 1) <= Sel.GetEndPos();
}

// Replaces E by its children.
void Unwrap(TElement* E) {
  TElement* parent = E->GetParentElement();
  if (!parent) return;
  while (E->GetCount() > 0) parent->InsertBefore(E, E->GetChild(0));
  parent->RemoveChild(E);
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

bool THtmlEditorCore::WrapSelection(WStringView Tag, const WString& Style) {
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
  if (!Document || !CanEdit()) return;
  if (!HasSelection()) {
    // With nothing selected the format goes on with typing.
    ToggleEditingFormat(Flag);
    DoCaretMoved();
    return;
  }
  const WStringView tag = TagOfFormat(Flag);
  TDocSelection& sel = Document->Selection;
  // On when the start of the selection has the format: off (the wrapping
  // elements that lie wholly inside the selection are removed).
  if (FormatOf(sel.GetFirstElement()).*Flag) {
    std::vector<TElement*> wrappers;
    TElement* last = sel.GetLastElement();
    for (TElement* e = sel.GetFirstElement(); e; e = e->NextElement()) {
      for (TElement* a = e->GetParentElement(); a && !IsBlockBox(a); a = a->GetParentElement())
        if (GivesFormat(a->Tag, tag) && std::find(wrappers.begin(), wrappers.end(), a) == wrappers.end() &&
            CoveredBySelection(sel, a))
          wrappers.push_back(a);
      if (e == last) break;
    }
    if (wrappers.empty()) return;
    TElement* common = sel.GetCommonAncestor();
    if (TElement* p = common && common != Document ? common->GetParentElement() : nullptr) common = p;
    const int32_t caret = GetCaretTextOffset();
    sel.SaveRange();
    const bool pushed = SaveUndoState(common ? common : Document, THtUndoKind::ukGeneral, !Previewing);
    const int32_t lock = CaretLock;
    LockCaretUpdates();
    for (TElement* w : wrappers) Unwrap(w);
    SetModified(true);
    RelayoutDocument();
    sel.RestoreRange();
    SetCaretTextOffset(caret);
    CaretLock = lock;
    RecalcCaretPos();
    Host.Invalidate();
    if (pushed) FinishUndoStep();
    return;
  }
  if (Flag == &TTextFormat::Sub || Flag == &TTextFormat::Super) {
    // The other of the pair goes first.
    const bool TTextFormat::*other = Flag == &TTextFormat::Sub ? &TTextFormat::Super : &TTextFormat::Sub;
    if (FormatOf(sel.GetFirstElement()).*other) ToggleInlineFormat(const_cast<bool TTextFormat::*>(other));
  }
  WrapSelection(tag, {});
}

void THtmlEditorCore::SetTextColor(const WString& Color, bool Background) {
  if (!HasSelection()) return;
  WrapSelection(u"span", (Background ? WString(u"background-color: ") : WString(u"color: ")) + Color);
}

void THtmlEditorCore::ClearFormatting() {
  if (!Document || !CanEdit() || !HasSelection()) return;
  TDocSelection& sel = Document->Selection;
  std::vector<TElement*> wrappers;
  TElement* last = sel.GetLastElement();
  for (TElement* e = sel.GetFirstElement(); e; e = e->NextElement()) {
    for (TElement* a = e->GetParentElement(); a && !IsBlockBox(a); a = a->GetParentElement())
      if (IsClearableTag(a->Tag) && std::find(wrappers.begin(), wrappers.end(), a) == wrappers.end() &&
          CoveredBySelection(sel, a) && IsEditable(a))
        wrappers.push_back(a);
    if (e == last) break;
  }
  if (wrappers.empty()) return;
  TElement* common = sel.GetCommonAncestor();
  if (TElement* p = common && common != Document ? common->GetParentElement() : nullptr) common = p;
  const int32_t caret = GetCaretTextOffset();
  sel.SaveRange();
  const bool pushed = SaveUndoState(common ? common : Document, THtUndoKind::ukGeneral, !Previewing);
  const int32_t lock = CaretLock;
  LockCaretUpdates();
  // Inner wrappers first, so that an outer one still holds them.
  for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) Unwrap(*it);
  SetModified(true);
  RelayoutDocument();
  sel.RestoreRange();
  SetCaretTextOffset(caret);
  CaretLock = lock;
  RecalcCaretPos();
  Host.Invalidate();
  if (pushed) FinishUndoStep();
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
