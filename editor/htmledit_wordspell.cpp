// The editor's spelling hooks: the word check the document's spell marks
// ask, the word correction of word-end processing, the search for the next
// misspelled word, and the hooks the editor puts on its document (spell
// check and template field text).
#include <algorithm>

#include "document/htmldraw_document.h"
#include "document/htservices.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"

namespace ht {

namespace {

// Units a checked word does not begin or end with (quotes, brackets,
// punctuation).
bool SpellIsWordEdge(char16_t C) {
  switch (C) {
    case u'\t': case u'\n': case u'\r': case u' ': case u'\u00A0': case u'+': case u'-': case u',': case u'.':
    case u':': case u';': case u'/': case u'\\': case u'=': case u'[': case u']': case u'(': case u')':
    case u'!': case u'~': case u'`': case u'<': case u'>': case u'"': case u'\'': case u'|': case u'?':
    case u'\u2026': case u'*': case u'\u2018': case u'\u2019': case u'\u201C': case u'\u201D':
      return true;
    default:
      return false;
  }
}

// A block that carries on the misspelled word of the blocks before it
// (punctuation glued to it, or its part after an inline edge).
bool ContinuesMisspelledWord(const THtLineBlock* B) {
  const THtLineBlock* p = B->Previous;
  while (p && !(p->Flags & lbText) && (p->Flags & (lbInlineStart | lbInlineEnd)) && p->Width == 0) p = p->Previous;
  return p && (p->Flags & lbMisspelled) && (p->Flags & lbText) && p->LineIndex == B->LineIndex;
}

WString SpellTrimWord(const WString& Word) {
  size_t s = 0, e = Word.size();
  while (s < e && SpellIsWordEdge(Word[s])) ++s;
  while (e > s && SpellIsWordEdge(Word[e - 1])) --e;
  return Word.substr(s, e - s);
}

// Code and labels are no words of a language: text in pre, code, kbd,
// samp and var, and words with a digit ("c1", "2nd") are not checked.
bool SpellSkipsWord(TElement* Element, const WString& Word) {
  if (std::any_of(Word.begin(), Word.end(), [](char16_t C) { return C >= u'0' && C <= u'9'; })) return true;
  for (TElement* e = Element; e; e = e->GetParentElement()) {
    const WStringView tag(e->Tag);
    if (tag == u"pre" || tag == u"code" || tag == u"kbd" || tag == u"samp" || tag == u"var") return true;
  }
  return false;
}

}  // namespace

WString SpellLanguageOf(TElement* E) {
  for (THtNode* n = E; n; n = n->Parent)
    if (const WStringView lang = n->GetAttribute(u"lang"); !lang.empty()) return WString(lang);
  return {};
}

bool THtmlEditorCore::SpellCheckWord(TElement* Element, const WString& Word) {
  const WString word = SpellTrimWord(Word);
  if (Host.IsDesigning() || word.size() < 2 || SpellSkipsWord(Element, word)) return true;
  if (OnSpellCheck) return OnSpellCheck(Element, word);
  if (const auto& checker = HtSpellChecker()) return checker->CheckWord(word, SpellLanguageOf(Element));
  return true;
}

bool THtmlEditorCore::CorrectWord(TElement* Element, const WString& Word, WString& NewWord) {
  if (OnWordCorrection) return OnWordCorrection(Element, Word, NewWord);
  if (const auto& checker = HtSpellChecker()) return checker->AutoCorrect(Word, NewWord, SpellLanguageOf(Element));
  return false;
}

void THtmlEditorCore::SetSpellChecking(bool Value) {
  SpellChecking = Value;
  if (!Document) return;
  Document->SpellChecking = Value;
  // Every flow is checked again at its next paint.
  for (TElement* e = Document; e; e = e->NextElement()) e->SetFlag(nfSpellChecked, false);
  Document->Invalidate(TInvalidateKind::ikRepaint);
  Host.Invalidate();
}

void THtmlEditorCore::KeepRestoredWord() {
  TTextElement* t = CaretTextElement();
  const auto& checker = HtSpellChecker();
  if (!t || !checker || t->IsLineBreak()) return;
  // The word around the unit two before the caret (the caret stands after
  // the restored word's space).
  const WString& text = t->Content;
  const int32_t at = CaretIndex - 3;
  if (at < 0 || at >= int32_t(text.size()) || SpellIsWordEdge(text[size_t(at)])) return;
  size_t s = size_t(at), e = size_t(at) + 1;
  while (s > 0 && !SpellIsWordEdge(text[s - 1])) --s;
  while (e < text.size() && !SpellIsWordEdge(text[e])) ++e;
  checker->AddWord(text.substr(s, e - s));
}

bool THtmlEditorCore::SpellNext() {
  if (!Document) return false;
  if (!CaretElement) MoveCaretToDocumentStart();
  if (!CaretElement) return false;
  TElement* start = CaretElement;
  const int32_t from = CaretInText() ? CaretIndex : 0;
  // A word selected by the last search is passed over, so that the search
  // moves on.
  const bool passSelected = HasSelection();
  for (TElement* e = start; e; e = e->NextElement()) {
    auto* t = dynamic_cast<TTextElement*>(e);
    if (!t || t->IsLineBreak() || t->LineBlocks.empty()) continue;
    if (auto* cb = dynamic_cast<TElement*>(t->ContainingBlock); cb && !cb->HasFlag(nfSpellChecked))
      CheckSpelling(*cb);
    for (const auto& b : t->LineBlocks) {
      if (!(b->Flags & lbMisspelled) || (b->Flags & lbSkipped) || ContinuesMisspelledWord(b.get())) continue;
      // In the caret's text only words after the caret count.
      if (t == start && (b->GetTextEnd() <= from || (passSelected && b->Start <= from))) continue;
      AnchorElement = nullptr;
      Document->Selection.Clear();
      SetCaret(t, b->Start, true, false);
      SelectWordAt(*t, b->Start);
      Document->Invalidate(TInvalidateKind::ikRepaint);
      // The word is brought to the middle of the view.
      const float half = float(ToDocumentPixels(float(Host.GetClientHeight()))) / 2;
      const TPointF p = CaretPoint;
      Host.ScrollRectIntoView({p.X, p.Y + CaretHeight / 2 - half, p.X + 1, p.Y + CaretHeight / 2 + half});
      Host.Invalidate();
      if (OnMisspellingSelected) OnMisspellingSelected();
      return true;
    }
  }
  return false;
}

// ---- The hooks on the document ---------------------------------------------------------------

void THtmlEditorCore::AttachWordHooks() {
  if (!Document) return;
  Document->SpellChecking = SpellChecking;
  Document->OnSpellCheck = [this](TElement* E, const WString& Word) { return SpellCheckWord(E, Word); };
  // Template fields: the host's answer first, else the variable's text.
  PreviousGetParam = Document->OnGetParam;
  Document->OnGetParam = [this](TElement* E, const std::string& Param) {
    WString r = PreviousGetParam ? PreviousGetParam(E, Param) : WString();
    return r.empty() ? TemplateFieldText(Utf8ToWide(Param)) : r;
  };
}

void THtmlEditorCore::DetachWordHooks() {
  if (!Document) return;
  Document->OnSpellCheck = nullptr;
  Document->OnGetParam = std::move(PreviousGetParam);
  PreviousGetParam = nullptr;
}

}  // namespace ht
