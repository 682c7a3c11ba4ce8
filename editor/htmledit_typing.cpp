// Typing: one character into the document at the caret (AddChar), a run
// of text (InsertText), and the primitives other edits share: cutting a
// text element in two, new text elements, inserted-change spans, the
// editing style and the relayout after a keystroke.
#include <algorithm>
#include <ctime>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "markup/htmlpars_entities.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// The no-break space alone that holds an empty block or a new table cell
// open: what is typed or inserted replaces it, wherever the caret stands.
bool IsLonePlaceholder(const THtmlEditorCore& Editor, TTextElement* T, const WString& Text) {
  if (!T || Text != WString(1, kNbsp)) return false;
  if (Editor.IsEmptyParagraph(T)) return true;
  TElement* cell = T->GetParentElement();
  return cell && cell->GetCount() == 1 && (cell->Tag == u"td" || cell->Tag == u"th");
}

bool HasClassUp(TElement* N, WStringView Class) {
  for (TElement* e = N; e; e = e->GetParentElement())
    if (!e->IsTextNode() && e->HasClass(Class)) return true;
  return false;
}

// Sets a half of a split text through the editing setter; a space at its
// start (KeepStart) or end (KeepEnd) stays the collapsible space it was.
void SetSplitText(TTextElement* T, const WString& Text, bool KeepStart, bool KeepEnd) {
  T->SetTextKeepSpaces(Text);
  if (!KeepStart && !KeepEnd) return;
  WString text = T->Content;
  if (KeepStart && !text.empty() && text.front() == kNbsp) text.front() = u' ';
  if (KeepEnd && !text.empty() && text.back() == kNbsp) text.back() = u' ';
  if (text == WStringView(T->Content)) return;
  T->SetContent(text);
  T->DisplayText = text;
}

}  // namespace

// ---- Tests and small primitives -----------------------------------------------------

bool THtmlEditorCore::IsInAddedChange(TElement* N) { return HasClassUp(N, u"_added"); }
bool THtmlEditorCore::IsInDeletedChange(TElement* N) { return HasClassUp(N, u"_deleted"); }

bool THtmlEditorCore::IsEditable(TElement* E) const { return IsEditableElement(E) && !IsInDeletedChange(E); }

bool THtmlEditorCore::IsNotTablePart(TElement* E) { return !IsTablePartTag(E); }

bool THtmlEditorCore::CanInsertTag(TElement* Parent, WStringView Tag) const {
  if (!Parent) return false;
  return !ContentModel || ContentModel(Parent, Tag);
}

WString THtmlEditorCore::ChangeTitle() const {
  std::string when;
  if (ChangeTimeText) {
    when = ChangeTimeText();
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    if (std::strftime(buf, sizeof buf, "%x %X", &local) > 0) when = buf;
  }
  return u"<b>" + HTMLEncode(Utf8ToWide(Author)) + u"</b> " + HTMLEncode(Utf8ToWide(when));
}

void THtmlEditorCore::MarkAdded(TElement* Node) {
  if (!TrackChanges || !Node || IsInAddedChange(Node)) return;
  TElement* parent = Node->GetParentElement();
  if (!parent) return;
  std::unique_ptr<TElement> span = Document->CreateElement(u"span");
  TElement* s = span.get();
  parent->InsertBefore(Node, span.release());
  s->Append(Node);
  s->SetClassAttr(u"_added");
  s->SetAttributeValue(u"title", ChangeTitle());
}

TTextElement* THtmlEditorCore::InsertTextNode(TElement* Before, TElement* After, const WString& Text) {
  TElement* ref = Before ? Before : After;
  TElement* parent = ref ? ref->GetParentElement() : nullptr;
  if (!parent || !Document) return nullptr;
  std::unique_ptr<TTextElement> node = Document->CreateTextNode(u"");
  TTextElement* t = node.get();
  if (Before)
    parent->InsertBefore(Before, node.release());
  else
    parent->InsertAfter(After, node.release());
  if (!Text.empty()) t->SetTextKeepSpaces(Text);
  return t;
}

void THtmlEditorCore::SplitTextAt(TTextElement* Text, int32_t Position, TTextElement*& Left, TTextElement*& Right) {
  Left = Right = nullptr;
  if (!Text) return;
  // Both halves are cut from the text as it shows: white space of the
  // source stays collapsible in them.
  const WString content = EditingText(Text);
  const int32_t first = EditingIndex(Text, std::max(1, Text->GetFirstCaretIndex()));
  const int32_t at = EditingIndex(Text, Position);
  if (at <= std::max(1, first)) {
    Right = Text;
    return;
  }
  if (at > int32_t(content.size())) {
    Left = Text;
    return;
  }
  const WString head = content.substr(0, size_t(at - 1));
  WString rest = content.substr(size_t(at - 1));
  // A space at the cut that shows white space of the source stays
  // collapsible on its side: it shows between that half and what comes
  // next to it, and nothing at a line's start or end. Another space
  // starting the rest is kept as a no-break space.
  const bool sourceEnd = head.back() == u' ' && ShowsSourceSpace(Text, at - 1);
  const bool sourceStart = rest.front() == u' ' && ShowsSourceSpace(Text, at);
  if (rest.front() == u' ' && !sourceStart) rest.front() = kNbsp;
  SetSplitText(Text, head, false, sourceEnd);
  Left = Text;
  Right = InsertTextNode(nullptr, Text, u"");
  if (Right) SetSplitText(Right, rest, sourceStart, false);
  SetModified(true);
}

void THtmlEditorCore::DocumentChanged(bool Repaint) {
  if (!Document) return;
  RelayoutDocument();
  if (Repaint) RepaintChanges();
  if (CaretElement) RefreshCaret();
}

// ---- The editing style ----------------------------------------------------------------

THtmlEditorCore::TTextFormat THtmlEditorCore::FormatOf(TElement* E) {
  TTextFormat f;
  for (TElement* a = E ? E->GetParentElement() : nullptr; a; a = a->GetParentElement()) {
    const WStringView t = a->Tag;
    if (t == u"b" || t == u"strong") f.Bold = true;
    else if (t == u"i" || t == u"em") f.Italic = true;
    else if (t == u"u") f.Underline = true;
    else if (t == u"s" || t == u"strike" || t == u"del") f.Strike = true;
    else if (t == u"sub") f.Sub = true;
    else if (t == u"sup") f.Super = true;
  }
  return f;
}

void THtmlEditorCore::ToggleEditingFormat(bool TTextFormat::*Flag) {
  if (StyleElement != CaretElement || StyleIndex != CaretIndex) EditingStyle = FormatOf(CaretElement);
  EditingStyle.*Flag = !(EditingStyle.*Flag);
  if (Flag == &TTextFormat::Sub && EditingStyle.Sub) EditingStyle.Super = false;
  if (Flag == &TTextFormat::Super && EditingStyle.Super) EditingStyle.Sub = false;
  StyleElement = CaretElement;
  StyleIndex = CaretIndex;
}

void THtmlEditorCore::ApplyCaretStyle(TTextElement* NewText) {
  const TTextFormat have = FormatOf(NewText);
  // Formats switched off leave the new text (the text around keeps them);
  // formats switched on are wrapped around it, innermost last.
  const std::pair<bool TTextFormat::*, const char16_t*> wraps[] = {
      {&TTextFormat::Bold, u"b"}, {&TTextFormat::Italic, u"i"}, {&TTextFormat::Underline, u"u"},
      {&TTextFormat::Strike, u"s"}, {&TTextFormat::Sub, u"sub"}, {&TTextFormat::Super, u"sup"}};
  for (const auto& [flag, tag] : wraps)
    if (!(EditingStyle.*flag) && have.*flag) RemoveAncestorFormat(NewText, tag, {});
  if (!EditingStyle.Css.empty() && !NewText->Content.empty())
    WrapTextRange(NewText, u"span", int32_t(NewText->Content.size()), 1, {}, {},
                  u"style=\"" + HTMLEncode(EditingStyle.Css) + u"\"");
  for (const auto& [flag, tag] : wraps) {
    if (!(EditingStyle.*flag) || have.*flag) continue;
    TElement* parent = NewText->GetParentElement();
    if (!parent || !CanInsertTag(parent, tag)) continue;
    std::unique_ptr<TElement> w = Document->CreateElement(tag);
    TElement* wrapper = w.get();
    parent->InsertBefore(NewText, w.release());
    wrapper->Append(NewText);
  }
}

// ---- AddChar ----------------------------------------------------------------------------

void THtmlEditorCore::TypeIntoNewText(char16_t Ch, TElement* Before, TElement* After) {
  TElement* c = CaretElement;
  TTextElement* t = CaretTextElement();
  TElement* ref = Before ? Before : After ? After : c;
  TElement* parent = ref ? ref->GetParentElement() : nullptr;
  if (!parent) return;
  // A format switched off takes the new text out of a format element
  // above: the snapshot then covers the whole block.
  TElement* snap = parent;
  const TTextFormat around = FormatOf(ref);
  if ((around.Bold && !EditingStyle.Bold) || (around.Italic && !EditingStyle.Italic) ||
      (around.Underline && !EditingStyle.Underline) || (around.Strike && !EditingStyle.Strike) ||
      (around.Sub && !EditingStyle.Sub) || (around.Super && !EditingStyle.Super))
    if (TElement* b = EditorBlockOf(ref); b && b->GetParentElement()) snap = b;
  const bool pushed = SaveUndoState(snap, THtUndoKind::ukGeneral);
  TTextElement* n = nullptr;
  TTextElement* placeholder = nullptr;
  if (Before || After) {
    n = InsertTextNode(Before, After, u"");
  } else if (IsBreakNode(c) || CaretIndex < 2 || (t && CaretIndex <= t->GetFirstCaretIndex())) {
    n = InsertTextNode(c, nullptr, u"");
    // The empty paragraph's placeholder gives way to the typed text.
    if (t && t->Content == WString(1, kNbsp) && parent->GetCount() == 2) {
      TElement* block = EditorBlockOf(t);
      bool small = true;
      for (TElement* a = parent; a && a != block && small; a = a->GetParentElement()) small = a->GetCount() <= 2;
      if (small) placeholder = t;
    }
  } else if (t && CaretIndex <= int32_t(t->Content.size())) {
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    n = InsertTextNode(nullptr, left ? left : t, u"");
  } else {
    n = InsertTextNode(nullptr, c, u"");
  }
  if (!n) return;
  CaretElement = n;
  CaretIndex = 1;
  if (placeholder) parent->RemoveChild(placeholder);
  MarkAdded(n);
  if (pushed) UndoStack.RetagTop(THtUndoKind::ukTyping, n);
  WString text;
  if (PendingHigh) text += PendingHigh;
  text += Ch;
  PendingHigh = 0;
  n->SetTextKeepSpaces(text);
  ApplyCaretStyle(n);
  RelayoutDocument();
  FinishTyping(n, 1 + int32_t(text.size()));
}

void THtmlEditorCore::FinishTyping(TTextElement* Text, int32_t NewIndex) {
  SetModified(true);
  LockCaretUpdates();
  RelayoutCaretBlock(Text);
  UnlockCaretUpdates();
  // Shift held for a capital or a punctuation mark selects nothing: the
  // caret moves over the new character without extending a selection. No
  // anchor is kept either (a relayout that places the caret again while
  // Shift is still down would select from it); a Shift selection started
  // next takes the caret, after the new character, as its anchor.
  TypingCaretMove = true;
  try {
    SetCaret(Text, NewIndex, true, false);
  } catch (...) {
    TypingCaretMove = false;
    throw;
  }
  TypingCaretMove = false;
  AnchorElement = nullptr;
  StyleElement = nullptr;
  EditingStyle = FormatOf(Text);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  UpdateWordCompletion();
}

void THtmlEditorCore::AddChar(char16_t Ch) {
  if (!Document || GetReadOnly()) return;
  try {
    if (!CaretElement) MoveCaretToDocumentEnd();
    if (!CaretElement) return;
    if (Ch >= 0xD800 && Ch <= 0xDBFF) {
      PendingHigh = Ch;
      return;
    }
    if (!IsEditable(CaretElement)) {
      TTextElement* t = CaretTextElement();
      TElement* span = nullptr;
      for (TElement* a = CaretElement; a && !span; a = a->GetParentElement())
        if (!a->IsTextNode() && a->HasClass(u"_deleted")) span = a;
      const bool atStart = t && CaretIndex <= std::max(1, t->GetFirstCaretIndex()) && span &&
                           span != Document->Body && t->GetParentElement() &&
                           t->GetParentElement()->GetChildElement(0) == t && IsEditableElement(CaretElement);
      if (!atStart) {
        PendingHigh = 0;
        return;
      }
      // Typing at a deleted change's start goes in front of it: at the end
      // of the text before it in the same block, else into a new text.
      TElement* prev = CaretElement->PreviousCaretElement();
      if (prev && prev->IsTextNode() && !IsBreakNode(prev) && IsEditable(prev) &&
          EditorBlockOf(prev) == EditorBlockOf(CaretElement) && !prev->IsDescendantOf(span)) {
        CaretElement = prev;
        CaretIndex = int32_t(prev->Content.size()) + 1;
      } else {
        TypeIntoNewText(Ch, span, nullptr);
        return;
      }
    }
    if (CaretElement->FindAncestor(u"xtemplate") && !LeaveTemplateField()) {
      // Template fields show values; their content takes no typing.
      PendingHigh = 0;
      return;
    }
    if (HasSelection() && Document->Selection.CellMode && !TypingIntoCells) {
      // Typed into every selected cell.
      TypeIntoSelectedCells(Ch);
      return;
    }
    if (HasSelection() && !Document->Selection.CellMode) {
      DeleteSelection(false, true, true);
      if (!CaretElement) MoveCaretToDocumentStart();
      if (!CaretElement) return;
    }
    if (PendingHigh && OnSurrogatePair && OnSurrogatePair(PendingHigh, Ch)) {
      PendingHigh = 0;
      return;
    }
    if (StyleElement != CaretElement || StyleIndex != CaretIndex) EditingStyle = FormatOf(CaretElement);
    TTextElement* t = CaretTextElement();
    // At the end of a link typing continues after it.
    if (t && !t->IsLineBreak() && CaretIndex > int32_t(t->Content.size()))
      if (auto* link = TElement::From(t->FindAncestor(u"a")); link && link->GetLastLeaf() == t && link->GetParentElement()) {
        // The text after the link takes the typing only when it starts on
        // a later line: beside the link the typed text is a text of its
        // own, so that a format given to it next acts on it alone.
        auto* next = dynamic_cast<TTextElement*>(link->NextSiblingElement());
        const bool laterLine = next && !t->LineBlocks.empty() && !next->LineBlocks.empty() &&
                               !next->LineBlocks[0]->OnSameLine(t->LineBlocks.back().get());
        if (next && laterLine && !next->IsLineBreak() && IsEditable(next) && !next->Content.empty() &&
            EditorBlockOf(next) == EditorBlockOf(t) && (!TrackChanges || IsInAddedChange(next)) &&
            FormatOf(next) == EditingStyle) {
          CaretElement = next;
          CaretIndex = 1;
          t = next;
        } else {
          TypeIntoNewText(Ch, nullptr, link);
          return;
        }
      }
    if (!t || t->IsLineBreak() || !(FormatOf(t) == EditingStyle) || (TrackChanges && !IsInAddedChange(t))) {
      TypeIntoNewText(Ch, nullptr, nullptr);
      return;
    }
    SaveTypingUndoState(t);
    // The character goes into the text as it shows: white space of the
    // source stays collapsible.
    WString text = EditingText(t);
    const int32_t caret = EditingIndex(t, CaretIndex);
    WString insert;
    if (PendingHigh) insert += PendingHigh;
    insert += Ch;
    PendingHigh = 0;
    int32_t index = 0;
    if (text == WString(1, kNbsp) && Ch != u' ' &&
        (caret <= EditingIndex(t, std::max(1, t->GetFirstCaretIndex())) || IsLonePlaceholder(*this, t, text))) {
      // The empty paragraph's placeholder is replaced, with the caret
      // before it or after it.
      text = insert;
      index = 1 + int32_t(insert.size());
    } else {
      int32_t at = std::clamp(caret, 1, int32_t(text.size()) + 1);
      if (Ch != u' ' && t->FindAncestor(u"pre")) {
        // A new line of preformatted text holds a no-break space alone:
        // the typed character takes its place.
        const auto lineEdge = [&text](int32_t I) {
          return I < 0 || I >= int32_t(text.size()) || text[size_t(I)] == u'\n' || text[size_t(I)] == u'\r';
        };
        for (const int32_t i : {at - 1, at - 2})
          if (i >= 0 && i < int32_t(text.size()) && text[size_t(i)] == kNbsp && lineEdge(i - 1) && lineEdge(i + 1)) {
            text.erase(size_t(i), 1);
            if (i < at - 1) --at;
            break;
          }
      }
      const bool punct = insert.size() == 1 && (Ch == u'!' || Ch == u',' || Ch == u'.');
      if (punct && at >= 2 && (text[size_t(at - 2)] == u' ' || text[size_t(at - 2)] == kNbsp)) {
        // "word ," becomes "word,": the space before the mark goes.
        text[size_t(at - 2)] = Ch;
        index = at;
      } else {
        text.insert(size_t(at - 1), insert);
        index = at + int32_t(insert.size());
      }
    }
    t = TypedWordEnd(t, Ch, text, index);
    t->SetTextKeepSpaces(text);
    if (WordEndChangedTree) RelayoutDocument();
    FinishTyping(t, std::max(1, index));
  } catch (const std::exception& e) {
    throw EHtmlEditorException(std::string("AddChar: ") + e.what());
  }
}

void THtmlEditorCore::InsertText(const WString& Text) {
  TElement* c = CaretElement;
  if (!c || Text.empty() || c->FindAncestor(u"xtemplate") || !IsEditable(c)) return;
  TTextElement* t = CaretTextElement();
  if (t && !t->IsLineBreak() && CaretIndex >= std::max(1, t->GetFirstCaretIndex()) &&
      CaretIndex <= int32_t(t->Content.size()) + 1 && (!TrackChanges || IsInAddedChange(t))) {
    WString text = EditingText(t);
    int32_t at = std::clamp(EditingIndex(t, CaretIndex), 1, int32_t(text.size()) + 1);
    if (IsLonePlaceholder(*this, t, text)) {
      // Tab spaces in an empty item take the place of its placeholder.
      text.clear();
      at = 1;
    }
    text.insert(size_t(at - 1), Text);
    t->SetTextKeepSpaces(text);
    RelayoutCaretBlock(t);
    SetCaret(t, at + int32_t(Text.size()), true, false);
  } else {
    TTextElement* n = nullptr;
    if (t && !t->IsLineBreak() && CaretIndex > 1 && CaretIndex <= int32_t(t->Content.size())) {
      TTextElement *left = nullptr, *right = nullptr;
      SplitTextAt(t, CaretIndex, left, right);
      n = InsertTextNode(nullptr, left ? left : t, Text);
    } else if (IsBreakNode(c) || CaretIndex < 2 || (t && CaretIndex <= t->GetFirstCaretIndex())) {
      n = InsertTextNode(c, nullptr, Text);
    } else {
      n = InsertTextNode(nullptr, c, Text);
    }
    if (!n) return;
    MarkAdded(n);
    RelayoutDocument();
    SetCaret(n, int32_t(n->Content.size()) + 1, true, false);
  }
  SetModified(true);
  Host.Invalidate();
}

// ---- Relayout of the caret's block ---------------------------------------------------------

void THtmlEditorCore::RelayoutCaretBlock(TElement* Element) {
  if (!Document || !Element) return;
  // The block whose flow holds the element's lines is laid out again
  // alone when the document can (what follows moves when its height
  // changed); the whole document otherwise.
  auto* block = dynamic_cast<TElement*>(Element->ContainingBlock);
  // The old lines may reach further than the new ones: both are repainted.
  const TRectF before = block ? BlockPaintRect(block) : TRectF{};
  float shift = 0;
  if (!block || !Document->RelayoutBlock(block, &shift)) {
    // The block may be laid out already at its new height: the rest of the
    // document follows from a whole layout.
    if (LocalEditDepth > 0) EditScope = Document;
    RelayoutDocument();
    Host.Invalidate();
    return;
  }
  ++LocalLayoutCount;
  const TRectF after = BlockPaintRect(block);
  // The host is told the block's rectangle: the document's general repaint
  // request (which the caret placement turns into a full repaint) is met.
  Document->NeedRepaint = false;
  // A block that grew or shrank moved everything after it: the view is
  // repainted from the block down, across its whole width.
  constexpr float kFar = 1e7f;
  if (shift != 0) {
    Host.InvalidateRect(DocumentToDeviceRect({-kFar, std::min(before.Top, after.Top), kFar, kFar}));
    return;
  }
  Host.InvalidateRect(DocumentToDeviceRect({std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                                            std::max(before.Right, after.Right),
                                            std::max(before.Bottom, after.Bottom)}));
}

TRectF THtmlEditorCore::BlockPaintRect(TElement* Block) {
  const float x = Block->GetRealLeft(), y = Block->GetRealTop();
  const TRectF& box = Block->BoxRect;
  TRectF r{x + box.Left, y + box.Top, x + box.Right, y + box.Bottom};
  if (const TFlow* f = Block->GetFlow(); f && f->Bounds.Right > f->Bounds.Left) {
    // The flow's extent is relative to the box, like the paint pass's test.
    const TRectF& b = f->Bounds;
    r = {std::min(r.Left, x + box.Left + b.Left), std::min(r.Top, y + box.Top + b.Top),
         std::max(r.Right, x + box.Left + b.Right), std::max(r.Bottom, y + box.Top + b.Bottom)};
  }
  constexpr float kRoom = 4;
  return {r.Left - kRoom, r.Top - kRoom, r.Right + kRoom, r.Bottom + kRoom};
}

}  // namespace ht
