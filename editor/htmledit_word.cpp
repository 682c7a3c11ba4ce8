// Word-end processing: what runs over the caret text when a space or
// Enter ends a word (and after every typed character for the
// auto-correction table): word correction through the spell checker, URL
// detection into links, capitalisation of a line's first word and of a
// sentence's first letter, and the auto-correction table, whose entries
// with a tag also turn typed markers into lists, quotations and rules.
#include <algorithm>

#include "base/htutils_case.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

constexpr char16_t kWordEndEnter = 13;

// The units that end the word the correction step looks at.
bool IsWordEndDelimiter(char16_t C) {
  switch (C) {
    case u'\t': case u'\n': case u'\r': case u' ': case kNbsp: case u'+': case u'-': case u',': case u'.':
    case u':': case u';': case u'/': case u'\\': case u'=': case u'[': case u']': case u'(': case u')':
    case u'!': case u'~': case u'`': case u'<': case u'>': case u'"': case u'\'': case u'|': case u'?':
    case u'\u2026': case u'*':
      return true;
    default:
      return false;
  }
}

bool WordEndIsSpace(char16_t C) { return C == u' ' || C == kNbsp; }

bool WordEndIsBlank(WStringView S) {
  return std::all_of(S.begin(), S.end(), [](char16_t c) { return WordEndIsSpace(c) || c == u'\t'; });
}

// The 0-based start of the word that ends before End (after the last unit
// before End that Stop accepts).
template <typename Stop>
size_t WordEndStart(const WString& Text, size_t End, Stop IsStop) {
  size_t s = std::min(End, Text.size());
  while (s > 0 && !IsStop(Text[s - 1])) --s;
  return s;
}

// The previous sibling element, past blank text.
TElement* WordEndPreviousSibling(TElement* E) {
  TElement* p = E->PreviousSiblingElement();
  while (p && p->IsTextNode() && !IsBreakNode(p) && WordEndIsBlank(WString(p->Content))) p = p->PreviousSiblingElement();
  return p && !p->IsTextNode() ? p : nullptr;
}

// Attribute text such as type="cite" onto E.
void WordEndSetAttributes(TElement* E, WStringView Text) {
  size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && WordEndIsSpace(Text[i])) ++i;
    const size_t nameStart = i;
    while (i < Text.size() && Text[i] != u'=' && !WordEndIsSpace(Text[i])) ++i;
    const WString name(Text.substr(nameStart, i - nameStart));
    WString value;
    if (i < Text.size() && Text[i] == u'=') {
      ++i;
      const char16_t q = i < Text.size() && (Text[i] == u'"' || Text[i] == u'\'') ? Text[i] : 0;
      if (q) ++i;
      const size_t valueStart = i;
      while (i < Text.size() && (q ? Text[i] != q : !WordEndIsSpace(Text[i]))) ++i;
      value = WString(Text.substr(valueStart, i - valueStart));
      if (q && i < Text.size()) ++i;
    }
    if (!name.empty()) E->SetAttributeValue(name, value);
  }
}

}  // namespace

// ---- The auto-correction table ----------------------------------------------------------

std::vector<THtmlEditorCore::THtAutoreplaceItem> THtmlEditorCore::StandardAutoReplace() {
  std::vector<THtAutoreplaceItem> items;
  auto add = [&items](WString Key, WString Replacement, WString Tag = {}, WString Attributes = {}) {
    const char16_t last = Key.back();
    items.push_back({last, std::move(Key), std::move(Replacement), std::move(Tag), std::move(Attributes)});
  };
  add(u"(c)", u"\u00A9");
  add(u"(r)", u"\u00AE");
  add(u"(tm)", u"\u2122");
  add(u"... ", u"\u2026");
  add(u"-- ", u"\u2014");
  add(u"html ", u"HTML ");
  add(u"* ", u" ", u"ul");
  add(u"1. ", u"\u00A0", u"ol");
  add(u"> ", u"  ", u"blockquote", u"type=\"cite\"");
  add(u"---\r", u"", u"hr");
  return items;
}

void THtmlEditorCore::AddAutoReplace(const WString& Key, const WString& Replacement, const WString& Tag,
                                     const WString& Attributes) {
  if (Key.empty()) return;
  for (auto it = AutoReplaceItems.rbegin(); it != AutoReplaceItems.rend(); ++it)
    if (it->Key == Key) {
      *it = {Key.back(), Key, Replacement, Tag, Attributes};
      return;
    }
  AutoReplaceItems.push_back({Key.back(), Key, Replacement, Tag, Attributes});
}

// ---- Word-end processing -------------------------------------------------------------------

int32_t THtmlEditorCore::FindSentenceStart(const WString& Text, int32_t Position) {
  const size_t end = size_t(std::clamp(Position - 1, 0, int32_t(Text.size())));
  const size_t stop = WStringView(Text).substr(0, end).rfind(u'.');
  if (stop == WStringView::npos) return !Text.empty() && WordEndIsSpace(Text[0]) ? 1 : -1;
  return stop + 1 < Text.size() && WordEndIsSpace(Text[stop + 1]) ? int32_t(stop) + 2 : -1;
}

bool THtmlEditorCore::AtLineStartOf(TTextElement* Text) const {
  if (!Text) return false;
  THtLineBlock* first = Text->GetFirstBlock();
  if (!first) {
    TElement* prev = Text->PreviousCaretElement();
    return !prev || EditorBlockOf(prev) != EditorBlockOf(Text) || IsBreakNode(prev);
  }
  // Nothing with width stands before the text on its line.
  for (THtLineBlock* b = first->Previous; b && b->LineIndex == first->LineIndex; b = b->Previous)
    if (b->Width > 0 && !(b->Flags & (lbSkipped | lbInlineStart | lbInlineEnd))) return false;
  return true;
}

bool THtmlEditorCore::ProcessWordEnd(char16_t Key, WString& Text, int32_t& Position, bool AtLineStart) {
  TTextElement* t = CaretTextElement();
  // A template field's text is the field's display, not typed text.
  if (!t || !Document || t->FindAncestor(u"xtemplate")) return false;
  bool result = false;
  // The word before the key: it ends before Position (the key's index when
  // typed, the caret index on Enter).
  const size_t wordEnd = size_t(std::clamp(Position - 1, 0, int32_t(Text.size())));
  // 1. Word correction.
  if (Key == u' ' && WordCorrection) {
    const size_t start = WordEndStart(Text, wordEnd, IsWordEndDelimiter);
    const WString word = Text.substr(start, wordEnd - start);
    WString replacement;
    if (!word.empty() && CorrectWord(t, word, replacement) && !replacement.empty() && replacement != word) {
      // The typed word and its space are what undo brings back.
      t->SetTextKeepSpaces(Text);
      const int32_t caret = CaretIndex;
      CaretIndex = Position + 1;
      SaveUndoState(t->GetParentElement(), THtUndoKind::ukWordEnd);
      CaretIndex = caret;
      Text = Text.substr(0, start) + replacement + Text.substr(wordEnd);
      Position = int32_t(start + replacement.size()) + 1;
      result = true;
    }
  }
  // 2. URL detection: the word becomes a link, and processing ends.
  if (Key == u' ' && HasOption(THtEditorOption::eoUrlDetection) && DetectUrl(t, Text, Position)) return true;
  const size_t at = size_t(std::clamp(Position - 1, 0, int32_t(Text.size())));
  // 3. The first word of a line starts with a capital.
  bool firstWord = false;
  if ((Key == u' ' || Key == kWordEndEnter) && AtLineStart && WordCorrection && !Text.empty()) {
    const size_t space = Text.find(u' '), nbsp = Text.find(kNbsp);
    firstWord = (space == WString::npos || space >= at) && (nbsp == WString::npos || nbsp >= at);
    const char16_t upper = HtWideUpperChar(Text[0]);
    if (firstWord && upper != Text[0]) {
      t->SetTextKeepSpaces(Text);
      const int32_t caret = CaretIndex;
      CaretIndex = Position + (Key == kWordEndEnter ? 0 : 1);
      SaveUndoState(t->GetParentElement(), THtUndoKind::ukGeneral);
      CaretIndex = caret;
      Text[0] = upper;
      result = true;
    }
  }
  // 4. A sentence starts with a capital.
  if ((Key == u' ' || Key == kWordEndEnter) && !firstWord) {
    const int32_t r = FindSentenceStart(Text, Position);
    if ((r > 1 || (r == 1 && AtLineStart)) && size_t(r) < at) {
      const char16_t upper = HtWideUpperChar(Text[size_t(r)]);
      if (upper != Text[size_t(r)]) {
        Text[size_t(r)] = upper;
        result = true;
      }
    }
  }
  // 5. The auto-correction table.
  if (ApplyAutoReplace(Key, Text, Position, AtLineStart)) result = true;
  return result;
}

bool THtmlEditorCore::DetectUrl(TTextElement* T, WString& Text, int32_t& Position) {
  const size_t end = size_t(std::clamp(Position - 1, 0, int32_t(Text.size())));
  const size_t start = WordEndStart(Text, end, WordEndIsSpace);
  const WString word = Text.substr(start, end - start);
  const bool url = word.starts_with(u"http://") || word.starts_with(u"https://") || word.starts_with(u"file://");
  TElement* parent = T->GetParentElement();
  if (!url || !parent || T->FindAncestor(u"a") || !CanInsertTag(parent, u"a")) return false;
  const WString left = Text.substr(0, start), right = Text.substr(end);
  std::unique_ptr<TElement> link = Document->CreateElement(u"a");
  TElement* a = link.get();
  a->SetAttributeValue(u"href", word);
  TTextElement* rest = nullptr;
  if (!left.empty()) {
    // A space before the link needs no protection unless the text is blank.
    if (WordEndIsBlank(left))
      T->SetTextKeepSpaces(left);
    else
      T->SetContent(left);
    parent->InsertAfter(T, link.release());
    if (!right.empty()) rest = InsertTextNode(nullptr, a, right);
  } else {
    parent->InsertBefore(T, link.release());
    if (!right.empty()) {
      T->SetTextKeepSpaces(right);
      rest = T;
    } else {
      parent->RemoveChild(T);
    }
  }
  a->Append(Document->CreateTextNode(word).release());
  if (!rest) rest = InsertTextNode(nullptr, a, WString(1, kNbsp));
  CaretElement = rest;
  CaretIndex = 1;
  Text = rest->Content;
  // The typed space is the first unit of the text after the link.
  Position = 1;
  WordEndChangedTree = true;
  if (OnURLDetected) OnURLDetected(a);
  Document->Invalidate(TInvalidateKind::ikRestyle);
  Host.Invalidate();
  return true;
}

bool THtmlEditorCore::ApplyAutoReplace(char16_t Key, WString& Text, int32_t& Position, bool AtLineStart) {
  TTextElement* t = CaretTextElement();
  // Typed keys stand in Text at Position; Enter does not.
  const bool keyInText = Key != kWordEndEnter;
  const size_t end = keyInText ? size_t(std::clamp(Position, 0, int32_t(Text.size())))
                               : size_t(std::clamp(Position - 1, 0, int32_t(Text.size())));
  for (const THtAutoreplaceItem& item : AutoReplaceItems) {
    if (item.LastChar != Key || item.Key.empty()) continue;
    const bool tagged = !item.Tag.empty();
    // Entries with a tag apply only to a line start's text, at its end.
    if (tagged && (!AtLineStart || Position < int32_t(Text.size()))) continue;
    const WString key = keyInText ? item.Key : item.Key.substr(0, item.Key.size() - 1);
    if (key.empty() || key.size() > end) continue;
    const size_t start = end - key.size();
    if (HtWideLower(WStringView(Text).substr(start, key.size())) != HtWideLower(key)) continue;
    if (tagged && !WordEndIsBlank(WStringView(Text).substr(0, start))) continue;
    // What was typed is what undo brings back.
    TElement* block = CaretBlock();
    TElement* node = tagged && block ? (block == Document->Body ? block : block->GetParentElement())
                                     : t->GetParentElement();
    t->SetTextKeepSpaces(Text);
    const int32_t caret = CaretIndex;
    CaretIndex = keyInText ? Position + 1 : Position;
    SaveUndoState(node, THtUndoKind::ukGeneral);
    CaretIndex = caret;
    Text = Text.substr(0, start) + item.Replacement + Text.substr(end);
    Position = int32_t(start + item.Replacement.size()) + (keyInText ? 0 : 1);
    if (tagged) {
      t->SetTextKeepSpaces(Text);
      if (item.Tag == u"ul" || item.Tag == u"ol")
        WordEndMakeList(item.Tag);
      else if (item.Tag == u"blockquote")
        WordEndQuote(item.Attributes);
      else if (item.Tag == u"hr")
        WordEndRule();
      WordEndChangedTree = true;
      // The spaces left behind hold the new block open: the caret stands
      // before them, so that typing replaces them.
      if (WordEndIsBlank(Text)) {
        Text = WString(1, kNbsp);
        Position = keyInText ? 0 : 1;
      }
    }
    return true;
  }
  return false;
}

// ---- Blocks made by the tag entries ---------------------------------------------------------

void THtmlEditorCore::WordEndMakeList(WStringView Tag) {
  TElement* block = CaretBlock();
  TElement* parent = block ? block->GetParentElement() : nullptr;
  if (!block || !parent || block == Document->Body || IsTablePartTag(block)) return;
  if (block->Tag == u"li") {
    // A list item goes one level deeper: into a new list at the end of the
    // item before it, or of a new item in its place.
    TElement* host = WordEndPreviousSibling(block);
    if (!host || host->Tag != u"li") {
      std::unique_ptr<TElement> item = Document->CreateElement(u"li");
      host = item.get();
      parent->InsertBefore(block, item.release());
    }
    MakeListItem(block, Tag, host);
    return;
  }
  if (!CanInsertTag(parent, Tag)) return;
  // A paragraph becomes the item; another block (a heading, pre) goes
  // into a new item whole. The list command joins a list of the same kind
  // beside it.
  const bool paragraph = block->Tag == u"p" || block->Tag == u"div" || block->Tag == Utf8ToWide(DefaultParaTag);
  if (!paragraph) {
    std::unique_ptr<TElement> item = Document->CreateElement(u"li");
    TElement* li = item.get();
    parent->InsertBefore(block, item.release());
    li->Append(block);
    block = li;
  }
  MakeListItem(block, Tag, nullptr);
}

void THtmlEditorCore::WordEndQuote(const WString& Attributes) {
  TElement* block = CaretBlock();
  TElement* parent = block ? block->GetParentElement() : nullptr;
  if (!block || !parent || block == Document->Body || IsTablePartTag(block) || block->Tag == u"li") return;
  TElement* quote = block;
  if (block->Tag != u"blockquote") {
    if (!CanInsertTag(parent, u"blockquote")) return;
    std::unique_ptr<TElement> q = Document->CreateElement(u"blockquote");
    quote = q.get();
    parent->InsertBefore(block, q.release());
    quote->Append(block);
  }
  if (!Attributes.empty()) WordEndSetAttributes(quote, Attributes);
}

void THtmlEditorCore::WordEndRule() {
  TElement* block = CaretBlock();
  if (!block) return;
  // The rule goes before the block, or before the text itself in the body.
  TElement* before = block == Document->Body || IsTablePartTag(block) ? CaretElement : block;
  TElement* parent = before ? before->GetParentElement() : nullptr;
  if (!parent || !CanInsertTag(parent, u"hr")) return;
  parent->InsertBefore(before, Document->CreateElement(u"hr").release());
  WordEndMadeBlock = true;
}

// ---- Where typing and Enter call it ---------------------------------------------------------

TTextElement* THtmlEditorCore::TypedWordEnd(TTextElement* Text, char16_t Ch, WString& Content, int32_t& Index) {
  WordEndChangedTree = false;
  int32_t position = Index - 1;
  if (!ProcessWordEnd(Ch, Content, position, AtLineStartOf(Text))) return Text;
  Index = position + 1;
  return CaretTextElement() ? CaretTextElement() : Text;
}

bool THtmlEditorCore::WordEndAtEnter() {
  WordEndChangedTree = WordEndMadeBlock = false;
  TTextElement* t = CaretTextElement();
  if (!t || t->IsLineBreak() || !IsEditable(t)) return false;
  WString text = EditingText(t);
  int32_t position = std::clamp(EditingIndex(t, CaretIndex), 1, int32_t(text.size()) + 1);
  if (!ProcessWordEnd(kWordEndEnter, text, position, AtLineStartOf(t))) return false;
  t = CaretTextElement();
  if (!t) return false;
  t->SetTextKeepSpaces(text);
  RelayoutDocument();
  SetCaret(t, std::clamp(position, 1, int32_t(t->Content.size()) + 1), true, false);
  if (WordEndMadeBlock) {
    DocumentChanged(true);
    FinishUndoStep();
  }
  return WordEndMadeBlock;
}

}  // namespace ht
