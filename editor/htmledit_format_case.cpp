// Clearing the character formatting of a selection, and changing the case
// of its letters. Case changes use the full Unicode case mappings (ICU), so
// a letter may map to several ("ß" upper-cases to "SS").
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <set>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

constexpr WStringView kClearedTags[] = {u"b",      u"i",   u"u",   u"s",      u"span", u"font", u"small",
                                        u"ins",    u"del", u"strike", u"em", u"sub",  u"sup"};
constexpr WStringView kClearedProperties[] = {u"font-weight", u"font-size",  u"text-decoration",
                                              u"font-family", u"font-style", u"color"};

bool IsClearedTag(WStringView Tag) { return std::find(std::begin(kClearedTags), std::end(kClearedTags), Tag) != std::end(kClearedTags); }

TElement* FormatBlockOf(TElement* E) {
  while (E && E->GetParentElement() && !IsBlockBox(E)) E = E->GetParentElement();
  return E;
}

bool HasClearedProperty(TElement* E) {
  if (!E->HasAttribute(u"style")) return false;
  for (WStringView p : kClearedProperties)
    if (!InlineStyleValue(E, p).empty()) return true;
  return false;
}

// The selected part of each text from the selection's first to its last
// element: caret indexes First..Last (inclusive).
struct TSelectedText {
  TTextElement* Text;
  int32_t First, Last;
};

std::vector<TSelectedText> FormatSelectedTexts(const TDocSelection& Sel) {
  std::vector<TSelectedText> out;
  TElement* firstEl = Sel.GetFirstElement();
  TElement* lastEl = Sel.GetLastElement();
  for (TElement* e = firstEl; e; e = e->NextElement()) {
    if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->IsLineBreak() && !t->Content.empty()) {
      const int32_t first = std::max(1, t == firstEl ? Sel.GetFirstOffset() : 1);
      const int32_t last = std::min(int32_t(t->Content.size()), t == lastEl ? Sel.GetLastOffset() - 1 : int32_t(t->Content.size()));
      if (last >= first) out.push_back({t, first, last});
    }
    if (e == lastEl) break;
  }
  return out;
}

enum class TCaseMap { Lower, Upper, Title };

// The ICU locale of a language tag ("tr-TR" gives "tr_TR"): Turkish and
// Azeri map the dotted and dotless i in their own way, Lithuanian keeps
// the dot above an accented i.
std::string CaseLocaleOf(const WString& Language) {
  std::string locale;
  for (char16_t c : Language) {
    if (c > 0x7F || c == u'@' || c == u';') return {};
    locale += c == u'-' ? '_' : char(c);
  }
  return locale;
}

WString MapLetterCase(WStringView S, TCaseMap How, const std::string& Locale) {
  if (S.empty()) return {};
  WString out(S.size() * 3 + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    const auto* src = reinterpret_cast<const UChar*>(S.data());
    auto* dst = reinterpret_cast<UChar*>(out.data());
    const int32_t cap = int32_t(out.size()), len = int32_t(S.size());
    if (How == TCaseMap::Lower) {
      n = u_strToLower(dst, cap, src, len, Locale.c_str(), &err);
    } else if (How == TCaseMap::Upper) {
      n = u_strToUpper(dst, cap, src, len, Locale.c_str(), &err);
    } else {
      // The whole piece is one word: its first letter in title case, the
      // rest in lower case.
      UCaseMap* map = ucasemap_open(Locale.c_str(), U_TITLECASE_WHOLE_STRING, &err);
      if (U_SUCCESS(err)) n = ucasemap_toTitle(map, dst, cap, src, len, &err);
      ucasemap_close(map);
    }
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(size_t(n) + 1, u'\0');
      continue;
    }
    if (U_FAILURE(err)) return WString(S);
    out.resize(size_t(n));
    return out;
  }
  return WString(S);
}

bool IsCaseBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == 0xA0 || C == 0x85; }
bool EndsSentence(char16_t C) { return C == u'.' || C == u'!' || C == u'?'; }

}  // namespace

// ---- Clearing -------------------------------------------------------------------------------------

void THtmlEditorCore::ClearFormatting() {
  if (!Document || !CanEdit()) return;
  TDocSelection& sel = Document->Selection;
  if (sel.IsEmpty() || IsCellSelection(sel)) return;
  if (sel.IsBackward()) sel.SwapEnds();
  std::vector<TSelectedText> texts = FormatSelectedTexts(sel);
  std::erase_if(texts, [&](const TSelectedText& s) { return !IsEditable(s.Text) || s.Text->FindAncestor(u"xtemplate"); });
  // Nothing to clear: no undo step.
  bool any = false;
  for (const TSelectedText& s : texts)
    for (TElement* a = s.Text->GetParentElement(); a && !IsBlockBox(a) && !any; a = a->GetParentElement())
      any = IsClearedTag(a->Tag) || HasClearedProperty(a);
  if (texts.empty() || !any) return;
  TElement* common = sel.GetCommonAncestor();
  TElement* node = FormatBlockOf(common && common != Document ? common : texts.front().Text);
  SaveUndoState(node, THtUndoKind::ukGeneral);
  LockCaretUpdates();
  SaveCaretOffset();
  sel.SaveRange();
  std::vector<TElement*> selected;
  for (const TSelectedText& s : texts) {
    IsolateTextRange(s.Text, s.First, s.Last, nullptr, nullptr);
    selected.push_back(s.Text);
  }
  const std::set<TElement*> inSelection(selected.begin(), selected.end());
  for (TElement* e : selected) {
    // Every format element above the text goes; its unselected texts keep
    // the format in elements of their own.
    for (int guard = 0; guard < 256; ++guard) {
      TElement* found = nullptr;
      for (TElement* a = e->GetParentElement(); a && !IsBlockBox(a) && !found; a = a->GetParentElement())
        if (IsClearedTag(a->Tag)) found = a;
      if (!found) break;
      std::vector<TElement*> keep = selected;
      SplitOutOfFormat(e, found, &keep);
    }
    // Other inline elements lose the character properties when all their
    // text is selected (the style attribute is rewritten).
    for (TElement* a = e->GetParentElement(); a && !IsBlockBox(a); a = a->GetParentElement()) {
      if (!HasClearedProperty(a)) continue;
      bool all = true;
      TElement* end = TElement::From(a->GetLastLeaf());
      for (TElement* d = a->NextElement(); d && all; d = d->NextElement()) {
        if (d->IsTextNode() && !IsBreakNode(d) && !d->Content.empty() && !inSelection.contains(d)) all = false;
        if (d == end) break;
      }
      if (all)
        for (WStringView p : kClearedProperties) RemoveInlineStyleProperty(a, p);
    }
  }
  FinishFormat(true);
  UnlockCaretUpdates();
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

// ---- Case ---------------------------------------------------------------------------------------------

void THtmlEditorCore::ChangeCase(int32_t Mode) {
  if (!Document || !CanEdit() || Mode < 0 || Mode > 3) return;
  TDocSelection& sel = Document->Selection;
  if (sel.IsEmpty() || IsCellSelection(sel)) return;
  if (sel.IsBackward()) sel.SwapEnds();
  const std::vector<TSelectedText> texts = FormatSelectedTexts(sel);
  if (texts.empty()) return;
  TElement* common = sel.GetCommonAncestor();
  SaveUndoState(FormatBlockOf(common && common != Document ? common : texts.front().Text), THtUndoKind::ukGeneral);
  LockCaretUpdates();
  SaveCaretOffset();
  sel.SaveRange();
  const int32_t oldEnd = sel.SavedEnd;
  // The state before the selection: the character before it in its block
  // (none at the block's start or after a line break).
  char16_t prev = 0, lastMark = 0;
  {
    TTextElement* t = texts.front().Text;
    TElement* block = EditorBlockOf(t);
    WString before = t->Content.substr(0, size_t(texts.front().First - 1));
    for (TElement* e = t->PreviousElement(); e && e != block && before.find_first_not_of(u" \t\u00A0") == WString::npos;
         e = e->PreviousElement()) {
      if (IsBreakNode(e)) {
        if (before.empty()) before = u" ";
        break;
      }
      if (e->IsTextNode()) before = WString(e->Content) + before;
      else if (IsBlockBox(e)) break;
    }
    if (!before.empty()) prev = before.back();
    for (auto it = before.rbegin(); it != before.rend(); ++it)
      if (!IsCaseBlank(*it)) {
        lastMark = *it;
        break;
      }
  }
  int32_t delta = 0;
  TElement* block = nullptr;
  TElement* previousText = nullptr;
  for (const TSelectedText& s : texts) {
    if (!IsEditable(s.Text) || s.Text->FindAncestor(u"xtemplate")) continue;
    TElement* b = EditorBlockOf(s.Text);
    if (block && b != block) prev = lastMark = 0;
    if (previousText)
      for (TElement* e = previousText->NextElement(); e && e != s.Text; e = e->NextElement())
        if (IsBreakNode(e)) prev = u' ';
    block = b;
    previousText = s.Text;
    // Letters map in the language of their text (its "lang", inherited).
    const std::string locale = CaseLocaleOf(SpellLanguageOf(s.Text));
    WString content = s.Text->Content;
    const WString part = content.substr(size_t(s.First - 1), size_t(s.Last - s.First + 1));
    WString mapped;
    if (Mode == 1 || Mode == 2) {
      mapped = MapLetterCase(part, Mode == 2 ? TCaseMap::Upper : TCaseMap::Lower, locale);
    } else {
      // Pieces from one word start to the next: the first letter of a word
      // (title case) or of a sentence (sentence case) in title case, the
      // rest in lower case.
      size_t i = 0;
      while (i < part.size()) {
        const bool start = !IsCaseBlank(part[i]) && (prev == 0 || IsCaseBlank(prev));
        const bool sentence = start && (lastMark == 0 || EndsSentence(lastMark));
        size_t j = i + 1;
        char16_t p = part[i];
        char16_t mark = IsCaseBlank(p) ? lastMark : p;
        while (j < part.size() && !(!IsCaseBlank(part[j]) && IsCaseBlank(p))) {
          p = part[j];
          if (!IsCaseBlank(p)) mark = p;
          ++j;
        }
        const WStringView piece = WStringView(part).substr(i, j - i);
        mapped += MapLetterCase(piece, start && (Mode == 3 || sentence) ? TCaseMap::Title : TCaseMap::Lower, locale);
        prev = p;
        lastMark = mark;
        i = j;
      }
    }
    if (Mode == 1 || Mode == 2) {
      for (char16_t c : part) {
        prev = c;
        if (!IsCaseBlank(c)) lastMark = c;
      }
    }
    if (mapped == part) continue;
    delta += int32_t(mapped.size()) - int32_t(part.size());
    content.replace(size_t(s.First - 1), part.size(), mapped);
    s.Text->SetContent(content);
  }
  if (sel.SavedEnd >= 0) sel.SavedEnd = oldEnd + delta;
  if (SavedCaretOffset >= oldEnd) SavedCaretOffset += delta;
  FinishFormat(true);
  UnlockCaretUpdates();
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

}  // namespace ht
