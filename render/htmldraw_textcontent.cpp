// Text content of elements and text nodes: rendered text, visible offsets,
// words and paragraphs, the selected text of a text node, its HTML and the
// editor's content setter that keeps typed spaces.
#include "render/htmldraw_textcontent.h"

#include <algorithm>
#include <cstdint>

#include "base/htutils_text.h"
#include "css/htmlcss_style.h"
#include "markup/htmlpars_entities.h"
#include "render/htmldraw.h"
#include "render/htmldraw_selection.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// Displayed characters a block counts for, a folded space included.
int32_t VisibleCount(const THtLineBlock& B) {
  if (IsSkipped(B)) return 0;
  if (B.Element && !B.Element->IsTextNode() && B.Element->IsReplaced()) return 1;
  return B.GetTextEndWithSpace() - B.Start;
}


TWhiteSpace WhiteSpaceOf(TElement& E) {
  TBaseElementStyle* s = E.GetStyle();
  return s ? s->WhiteSpace : TWhiteSpace::wsNormal;
}

// The element's text the blocks index: the display text of a text node.
WStringView IndexedText(TElement& E) {
  if (auto* t = dynamic_cast<TTextElement*>(&E); t && (t->TextFlags & TTextElement::tfDisplayText))
    return t->DisplayText;
  return E.Content;
}

constexpr uint32_t kEdges = lbInlineStart | lbInlineEnd;

}  // namespace

// ---- Rendered text and visible offsets ----------------------------------------------

int32_t GetRenderedLength(TElement& E) {
  int32_t n = 0;
  for (const auto& b : E.LineBlocks)
    if (!IsSkipped(*b)) n += b->GetTextEndWithSpace() - b->Start;
  return n;
}

WString GetRenderedText(TElement& E) {
  WString out;
  const WStringView src = E.Content;
  size_t from = 0, to = 0;  // pending piece [from, to) of the source
  for (const auto& b : E.LineBlocks) {
    if (IsSkipped(*b) || b->Len <= 0) continue;
    const size_t s = size_t(std::max(b->Start - 1, 0));
    if (s >= src.size()) continue;
    if (b->Flags & lbCollapsedSpace) {
      // A run of collapsed white space shows as one space, whatever its
      // first character (a line feed, a tab).
      out.append(src.substr(from, to - from));
      out += u' ';
      from = to = 0;
      continue;
    }
    // A folded space is the single space that follows the block's text.
    const size_t e = std::min(src.size(), size_t(b->GetTextEndWithSpace() - 1));
    if (to == s && to > from) {
      to = e;  // adjacent blocks are copied as one piece
      continue;
    }
    out.append(src.substr(from, to - from));
    from = s, to = e;
  }
  out.append(src.substr(from, to - from));
  return out;
}

int32_t TextIndexToVisibleOffset(TElement& E, int32_t Index) {
  if (E.LineBlocks.empty()) return 0;
  int32_t before = 0;
  for (const auto& b : E.LineBlocks) {
    // An index among spaces that collapsing dropped (before the block's
    // start) stands at the block's first displayed character.
    if (!IsSkipped(*b) && b->GetTextEndWithSpace() > Index) return std::max(before + 1, Index - b->Start + 1 + before);
    before += VisibleCount(*b);
  }
  return before + 1;
}

int32_t VisibleOffsetToTextIndex(TElement& E, int32_t Offset) {
  int32_t before = 0, index = -1;
  for (const auto& b : E.LineBlocks) {
    const int32_t count = VisibleCount(*b);
    if (count > 0 && before + count >= Offset) {
      index = Offset + b->Start - before - 1;
      break;
    }
    before += count;
  }
  if (index < 0) return E.GetLastVisibleIndex() + 1;
  // A caret never stands between the halves of a surrogate pair.
  const WStringView text = IndexedText(E);
  if (index >= 2 && size_t(index) <= text.size() && IsLowSurrogate(text[size_t(index) - 1]) &&
      IsHighSurrogate(text[size_t(index) - 2]))
    --index;
  return index;
}

// ---- Words and paragraphs ------------------------------------------------------------

void SelectWordAt(TElement& E, int32_t Index) {
  const int32_t last = E.IsTextNode() ? E.GetLastCaretIndex() : 0;
  const int32_t c = std::min(std::max(E.GetFirstCaretIndex(), Index), std::max(last, E.GetFirstCaretIndex()));
  if (c <= 0) return;
  if (THtLineBlock* b = E.GetBlockAt(Index)) b->SelectWord(c, true, true);
}

bool SelectParagraph(TElement& E) {
  // h6 counts like the other headings.
  static constexpr WStringView kTags[] = {u"td", u"th", u"p", u"li", u"h1", u"h2", u"h3", u"h4",
                                          u"h5", u"h6", u"pre", u"dd", u"dt", u"blockquote"};
  auto listed = [](THtNode* n) {
    return std::any_of(std::begin(kTags), std::end(kTags), [n](WStringView t) { return n->Tag == t; });
  };
  TElement* p = &E;
  while (p && !listed(p)) p = p->GetParentElement();
  if (!p || !E.Document) return false;
  TElement* first = p->IsCaretStop() ? p : p->NextCaretElement();
  if (!first || !first->IsDescendantOf(p)) return false;
  TElement* last = first;
  for (TElement* n = first->NextCaretElement(); n && n->IsDescendantOf(p); n = n->NextCaretElement()) last = n;
  E.Document->SetSelectionStart(first, 1);
  E.Document->SetSelectionEnd(last, last->IsTextNode() ? last->GetLastCaretIndex() + 1 : 1);
  return true;
}

WString GetWordAt(TElement& E, int32_t Index) {
  THtLineBlock* b = E.GetBlockAt(Index);
  THtWordRange r;
  // A folded space is no word, as a space block is none, and neither is a
  // space inside a block of several words.
  if (!b || (b->HasSpaceAfter() && Index >= b->GetTextEnd())) return WString();
  if (Index < b->GetTextEnd() && b->GetWordEnd(Index) == Index && b->GetWordStart(Index) < Index) return WString();
  if (!b->GetWordRange(r, Index)) return WString();
  return GetWordRangeText(r);
}

bool FindWordInChain(THtLineBlock* First, THtWordRange& R, bool LettersOnly) {
  // After a word that ends inside a block of several words, the next one
  // may follow in the same block.
  THtLineBlock* b = R.First && R.Last ? R.Last : First;
  int32_t from = R.First && R.Last ? (R.End > 0 ? R.End + 1 : INT32_MAX) : 0;
  int32_t at = 0;
  for (; b; b = b->Next, from = 0)
    if (b->IsWord() && from != INT32_MAX && (at = b->FindWordStart(from, LettersOnly)) > 0) break;
  if (!b) return false;
  R = THtWordRange{b, b, at > b->Start ? at : 0, 0};
  // A folded space ends the word of its block, and so does a space inside
  // a block of several words.
  if (const int32_t e = b->GetWordEnd(at); e < b->GetTextEnd()) {
    R.End = e;
    return true;
  }
  for (THtLineBlock* n = b->Next; n && !R.Last->HasSpaceAfter() && (n->IsWord() || (n->Flags & kEdges)); n = n->Next) {
    R.Last = n;
    if (const int32_t e = n->GetWordEnd(n->Start); e < n->GetTextEnd()) {
      R.End = e;
      return true;
    }
  }
  while (R.Last != R.First && (R.Last->Flags & kEdges) && !(R.Last->Flags & lbText)) R.Last = R.Last->Previous;
  return true;
}

bool FindNextWord(TElement& E, THtWordRange& R, bool LettersOnly) {
  TFlow* flow = E.GetFlow();
  if (!flow) return false;
  return FindWordInChain(flow->FirstBlock, R, LettersOnly);
}

bool FindFirstWord(TElement& E, THtWordRange& R) {
  R = THtWordRange{};
  return FindNextWord(E, R, true);
}

void CheckSpelling(TElement& E) {
  E.SetFlag(nfSpellChecked, true);
  THtDocumentBase* doc = E.Document;
  if (!doc || !doc->SpellChecking || !doc->OnSpellCheck) return;
  TFlow* flow = E.GetFlow();
  if (!flow) return;
  THtWordRange r;
  while (FindWordInChain(flow->FirstBlock, r, true)) {
    const WString word = GetWordRangeText(r);
    if (word.empty()) continue;
    const bool correct = doc->OnSpellCheck(r.First->Element, word);
    // A misspelled word in a block of several words gets blocks of its own,
    // which carry the mark.
    if (!correct && r.Start > 0)
      if (auto* t = dynamic_cast<TTextElement*>(r.First->Element))
        if (THtLineBlock* w = t->CutWordsAt(r.First, r.Start); w != r.First) {
          if (r.Last == r.First) r.Last = w;
          r.First = w;
          r.Start = 0;
        }
    if (!correct && r.End > 0)
      if (auto* t = dynamic_cast<TTextElement*>(r.Last->Element))
        if (t->CutWordsAt(r.Last, r.End + 1) != r.Last) r.End = 0;
    for (THtLineBlock* b = r.First;; b = b->Next) {
      if (b->Flags & lbText) b->Flags = correct ? (b->Flags & ~lbMisspelled) : (b->Flags | lbMisspelled);
      if (b == r.Last || !b->Next) break;
    }
  }
}

// ---- The text node --------------------------------------------------------------------

WString TTextElement::GetPlainText() {
  if (IsLineBreak()) return u"\r\n";
  WString text;
  if (!TemplateText().empty())
    text = TemplateText();
  else if ((TextFlags & tfDisplayText) && !LineBlocks.empty())
    text = GetRenderedText(*this);
  else
    text = Content;
  if (WhiteSpaceOf(*this) == TWhiteSpace::wsNormal) {
    ReplaceChar(text, u'\r', u' ');
    ReplaceChar(text, u'\n', u' ');
  }
  return text;
}

WString TTextElement::GetInnerText() {
  if (IsLineBreak()) return u"\r\n";
  // Before layout there are no blocks to render: the source text.
  return (TextFlags & tfDisplayText) ? GetRenderedText(*this) : Content;
}

void TTextElement::WriteHTML(TFastString& Out) {
  if (!TemplateText().empty())
    Out.Add(HTMLEncode(TemplateText()));
  else
    TElement::WriteHTML(Out);
}

void TTextElement::UpdateSelectionRange() {
  TDocSelection* sel = Document ? Document->GetSelection() : nullptr;
  if (sel && sel->IsSelected(this))
    TextFlags |= tfSelected;
  else
    TextFlags &= ~tfSelected;
}

TTextElement::TSelRange TTextElement::SelectionRange() const {
  TDocSelection* sel = Document ? Document->GetSelection() : nullptr;
  if (!(TextFlags & tfSelected) || !sel) return {};
  TSelRange r{1, int32_t(DisplayText.size())};
  if (!sel->IsBackward()) {
    if (sel->StartElement == this) r.Start = sel->StartOffset;
    if (sel->EndElement == this) r.End = sel->EndOffset - 1;
  } else {
    if (sel->StartElement == this) r.End = sel->StartOffset - 1;
    if (sel->EndElement == this) r.Start = sel->EndOffset;
  }
  return r;
}

WString TTextElement::SelectedRange(bool Source) {
  UpdateSelectionRange();
  if (!(TextFlags & tfSelected)) return WString();
  TDocSelection* sel = Document->GetSelection();
  if (sel->IsFullySelected(this)) return Source ? Content : GetRenderedText(*this);
  const WStringView text = Source || DisplayText.size() != Content.size() ? WStringView(Content) : WStringView(DisplayText);
  const TSelRange range = SelectionRange();
  const int32_t from = std::max(range.Start, 1), to = std::min(range.End, int32_t(text.size()));
  if (from > to) return WString();
  if (Source || LineBlocks.empty()) return WString(text.substr(size_t(from - 1), size_t(to - from + 1)));
  // The displayed characters of the range: spaces that white-space
  // collapsing dropped are not copied.
  WString out;
  for (const auto& b : LineBlocks) {
    if (IsSkipped(*b) || b->Len <= 0) continue;
    const int32_t s = std::max(b->Start, from), e = std::min(b->GetTextEndWithSpace() - 1, to);
    if (s <= e) out.append(text.substr(size_t(s - 1), size_t(e - s + 1)));
  }
  return out;
}

WString TTextElement::GetSelectedText() {
  WString text = SelectedRange(false);
  ReplaceChar(text, u'\u00A0', u' ');
  if (WhiteSpaceOf(*this) == TWhiteSpace::wsNormal) {
    ReplaceChar(text, u'\r', u' ');
    ReplaceChar(text, u'\n', u' ');
  }
  return text;
}

WString TTextElement::GetSelectedSourceText() { return SelectedRange(true); }

// ---- Content that keeps the spaces typed ---------------------------------------------

namespace {

// Whether no content precedes (follows) the block in its chain before a
// block-level box or the chain's end: inline edges, collapsible spaces and
// skipped blocks are stepped over.
bool AtChainEdge(THtLineBlock* B, bool Forward) {
  for (THtLineBlock* k = B ? (Forward ? B->Next : B->Previous) : nullptr; k; k = Forward ? k->Next : k->Previous) {
    if ((k->Flags & kEdges) && !(k->Flags & lbText)) continue;
    if (k->Flags & (lbCollapsible | lbSkipped)) continue;
    return k->Flags & lbBlockLevel;
  }
  return true;
}

}  // namespace

void TTextElement::SetTextKeepSpaces(const WString& Text) {
  WString t = Text;
  const TWhiteSpace w = WhiteSpaceOf(*this);
  if (w != TWhiteSpace::wsPre && w != TWhiteSpace::wsPreWrap && !t.empty()) {
    const bool atStart = LineBlocks.empty() || AtChainEdge(LineBlocks.front().get(), false);
    const bool atEnd = LineBlocks.empty() || AtChainEdge(LineBlocks.back().get(), true);
    if (t.front() == u' ' && (atStart || IsAtLineStart())) t.front() = u'\u00A0';
    if (t.back() == u' ' && atEnd) t.back() = u'\u00A0';
    auto isSpace = [](WChar c) { return c == u' ' || c == u'\u00A0'; };
    for (size_t i = 1; i + 1 < t.size(); ++i)
      if (t[i] == u'\u00A0' && !isSpace(t[i - 1]) && !isSpace(t[i + 1])) t[i] = u' ';
    while (t.find(u"  ") != WString::npos) t = ReplaceStr(t, u"  ", u"\u00A0 ");
  }
  SetContent(t);
  DisplayText = t;
  // The offset index follows the new length itself (SetContent): only
  // layout and paint are due.
  if (Document) {
    Document->Invalidate(TInvalidateKind::ikLayout);
    Document->Invalidate(TInvalidateKind::ikRepaint);
  }
  if (auto* cb = dynamic_cast<TElement*>(ContainingBlock)) cb->SetFlag(nfSpellChecked, false);
  if (TElement* p = GetParentElement()) p->NotifyParent(this, 0, 0);
}

}  // namespace ht
