// The inline formatting engine: wrapping selected characters in inline
// elements, merging CSS declarations into inline styles, and taking a
// format off part of a selection again. The caret and the selection are
// kept across the rebuild as document text positions (text offsets do not
// change when text is wrapped or split).
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_para.h"
#include "editor/htmledit_util.h"
#include "markup/htmlpars_attributes.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// Puts character formats on a selection and takes them off by rebuilding the element tree around
// the selected texts. WrapSelection, SetSelectionStyle and UnwrapSelection share one course: save
// the caret as a text offset, turn the selection forwards and save its range, list the elements in
// it, change the tree, and let FinishFormat lay out again and bring range and caret back.
// Selections of table cells take another path that edits the style attributes of the cells. Style
// text is parsed into a list, changed there and written back whole.
bool IsStyleSpace(char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; }

WStringView TrimStyle(WStringView S) {
  while (!S.empty() && IsStyleSpace(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsStyleSpace(S.back())) S.remove_suffix(1);
  return S;
}

bool SameStyleName(WStringView A, WStringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char16_t a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The text and non-text caret stops from First to Last (inclusive) in
// document order; line breaks are left out.
std::vector<TElement*> FormatStopsBetween(TElement* First, TElement* Last) {
  std::vector<TElement*> out;
  for (TElement* e = First; e; e = e->NextElement()) {
    if (auto* t = dynamic_cast<TTextElement*>(e)) {
      if (!t->IsLineBreak()) out.push_back(e);
    } else if (e != First && e->IsCaretStop()) {
      out.push_back(e);
    } else if (e == First && !e->IsTextNode() && e->IsCaretStop()) {
      out.push_back(e);
    }
    if (e == Last) break;
  }
  return out;
}

}  // namespace

// ---- Tags and inline style texts ------------------------------------------------------------

WStringView SameFormatTag(WStringView Tag) {
  if (Tag == u"em" || Tag == u"cite") return u"i";
  if (Tag == u"strong") return u"b";
  if (Tag == u"strike" || Tag == u"del") return u"s";
  if (Tag == u"ins") return u"u";
  return Tag;
}

// UnwrapSelection compares this text with a span's whole style attribute, so it has to keep the
// spelling StyleDeclsText produces: name, colon, one space, value.
WStringView StyleEquivalent(WStringView Tag) {
  if (Tag == u"b") return u"font-weight: bold";
  if (Tag == u"i") return u"font-style: italic";
  if (Tag == u"u") return u"text-decoration: underline";
  return {};
}

// Splits at semicolons, then at the first colon of each part. "color: red; background: url(a;b)"
// gives two declarations, because the second semicolon is inside parentheses. Parts without a
// colon or a name are dropped, an empty value is kept, and a quote left open takes in the rest of
// the text.
std::vector<TStyleDecl> ParseStyleText(WStringView Text) {
  std::vector<TStyleDecl> out;
  size_t i = 0;
  while (i < Text.size()) {
    // One declaration: up to a semicolon outside quotes and parentheses.
    size_t j = i;
    char16_t quote = 0;
    int depth = 0;
    for (; j < Text.size(); ++j) {
      const char16_t c = Text[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'(') {
        ++depth;
      } else if (c == u')') {
        if (depth > 0) --depth;
      } else if (c == u';' && depth == 0) {
        break;
      }
    }
    const WStringView decl = Text.substr(i, j - i);
    i = j + 1;
    const size_t colon = decl.find(u':');
    if (colon == WStringView::npos) continue;
    const WStringView name = TrimStyle(decl.substr(0, colon));
    const WStringView value = TrimStyle(decl.substr(colon + 1));
    if (name.empty()) continue;
    out.push_back({WString(name), WString(value)});
  }
  return out;
}

WString StyleDeclsText(const std::vector<TStyleDecl>& Decls) {
  WString s;
  for (const TStyleDecl& d : Decls) {
    if (!s.empty()) s += u"; ";
    s += d.Name + u": " + d.Value;
  }
  return s;
}

namespace {

// An empty list takes the attribute off instead of leaving an empty one, since comparisons by
// AttributeText could tell the two apart. An element that had no style attribute is then not
// restyled either.
void WriteInlineStyle(TElement* Element, const std::vector<TStyleDecl>& Decls) {
  if (Decls.empty()) {
    if (!Element->HasAttribute(u"style")) return;
    Element->SetStyleAttr(u"");
    if (Element->Attributes) Element->Attributes->Remove(u"style");
  } else {
    Element->SetStyleAttr(StyleDeclsText(Decls));
  }
  Element->InvalidateStyle(true);
}

}  // namespace

// A property already there keeps its place and spelling, a new one goes to the end: "color: red;
// margin: 0" merged with "Color: blue; width: 5px" becomes "color: blue; margin: 0; width: 5px".
void MergeInlineStyle(TElement* Element, WStringView Css) {
  if (!Element || Element->IsTextNode()) return;
  std::vector<TStyleDecl> decls = ParseStyleText(Element->GetStyleAttr());
  for (TStyleDecl& add : ParseStyleText(Css)) {
    auto it = std::find_if(decls.begin(), decls.end(), [&](const TStyleDecl& d) { return SameStyleName(d.Name, add.Name); });
    if (it != decls.end())
      it->Value = add.Value;
    else
      decls.push_back(std::move(add));
  }
  WriteInlineStyle(Element, decls);
}

bool RemoveInlineStyleProperty(TElement* Element, WStringView Property) {
  if (!Element || Element->IsTextNode() || !Element->HasAttribute(u"style")) return false;
  std::vector<TStyleDecl> decls = ParseStyleText(Element->GetStyleAttr());
  const size_t before = decls.size();
  // Repeated declarations of the property go together. If the count stays the same, nothing is
  // written and no restyle is caused.
  std::erase_if(decls, [&](const TStyleDecl& d) { return SameStyleName(d.Name, Property); });
  if (decls.size() == before) return false;
  WriteInlineStyle(Element, decls);
  return true;
}

WString InlineStyleValue(TElement* Element, WStringView Property) {
  if (!Element || Element->IsTextNode()) return {};
  for (const TStyleDecl& d : ParseStyleText(Element->GetStyleAttr()))
    if (SameStyleName(d.Name, Property)) return d.Value;
  return {};
}

WString AttributeText(TElement* Element) {
  if (!Element || !Element->Attributes || Element->Attributes->Count() == 0) return {};
  return Element->Attributes->GetHTML();
}

// ---- Wrapping ----------------------------------------------------------------------------------

TElement* THtmlEditorCore::WrapElement(TElement* Element, WStringView Tag, WStringView Attributes) {
  TElement* parent = Element ? Element->GetParentElement() : nullptr;
  if (!parent || !Document || !CanInsertTag(parent, Tag)) return nullptr;
  std::unique_ptr<TElement> w = Document->CreateElement(Tag);
  TElement* wrapper = w.get();
  // Element is still the reference point here, so the wrapper goes in beside it before Append
  // moves Element inside. The other way round, its place among the siblings would be lost.
  parent->InsertAfter(Element, w.release());
  wrapper->Append(Element);
  if (!Attributes.empty()) wrapper->SetAttributesText(Attributes);
  return wrapper;
}

// First and Last count from 1 and are both inclusive. For "abcdef" with First 3 and Last 4, the
// new texts are "ab" and "ef" and Text keeps "cd". Before and After receive the new texts, or null
// where nothing was cut off.
void THtmlEditorCore::IsolateTextRange(TTextElement* Text, int32_t First, int32_t Last, TTextElement** Before,
                                       TTextElement** After) {
  if (Before) *Before = nullptr;
  if (After) *After = nullptr;
  const WString content = Text->Content;
  const int32_t len = int32_t(content.size());
  // Last may be First - 1, which stands for an empty range. First is clamped first, so that the
  // lower bound of the second clamp cannot pass its upper one, as std::clamp requires.
  First = std::clamp(First, 1, len + 1);
  Last = std::clamp(Last, First - 1, len);
  if (First <= 1 && Last >= len) return;
  TElement* parent = Text->GetParentElement();
  if (!parent) return;
  // The text keeps its own node (the caret and the selection may name it);
  // the head and the tail become new texts around it.
  auto make = [&](const WString& S) {
    std::unique_ptr<TTextElement> n = Document->CreateTextNode(u"");
    n->SetContent(S);
    return n;
  };
  if (First > 1) {
    std::unique_ptr<TTextElement> head = make(content.substr(0, size_t(First - 1)));
    if (Before) *Before = head.get();
    parent->InsertBefore(Text, head.release());
  }
  if (Last < len) {
    std::unique_ptr<TTextElement> tail = make(content.substr(size_t(Last)));
    if (After) *After = tail.get();
    parent->InsertAfter(Text, tail.release());
  }
  Text->SetContent(content.substr(size_t(First - 1), size_t(Last - First + 1)));
}

// Mind the argument order: Last comes before First. The result is the tail when one was cut off
// behind the range, otherwise Text itself, also when nothing was wrapped.
TElement* THtmlEditorCore::WrapTextRange(TTextElement* Text, WStringView Tag, int32_t Last, int32_t First,
                                         WStringView Value, WStringView Property, WStringView Attributes) {
  if (!Text || !Document || !Text->GetParentElement()) return Text;
  const int32_t len = int32_t(Text->Content.size());
  if (len == 0) return Text;
  // The caret index of the text's start is looked for only when the range
  // starts inside it (a whole text selected is the common case).
  bool whole = Last >= len && (First <= 1 || First <= Text->GetFirstCaretIndex());
  // Without a Property, an inline ancestor with the same tag and attribute text is enough to skip
  // the wrap, even if it holds more than this text. The climb ends at the first block.
  if (Property.empty()) {
    // Already so formatted: nothing to do.
    for (TElement* a = Text->GetParentElement(); a && IsInlineBox(a) && !IsBlockBox(a); a = a->GetParentElement())
      if (a->Tag == Tag && AttributeText(a) == Attributes) return Text;
  } else if (whole) {
    // A wrapper holding only this text that sets the property already
    // gets the new value.
    for (TElement* a = Text->GetParentElement(); a && IsInlineBox(a) && !IsBlockBox(a) && a->GetCount() == 1;
         a = a->GetParentElement())
      if (a->Tag == Tag && !InlineStyleValue(a, Property).empty()) {
        MergeInlineStyle(a, WString(Property) + u": " + WString(Value));
        return Text;
      }
  }
  TElement* target = Text;
  // A text directly in an xtemplate is not cut: the whole xtemplate goes into the wrapper,
  // whatever range was asked for.
  if (TElement* p = Text->GetParentElement(); p->Tag == u"xtemplate") {
    target = p;
    whole = true;
  }
  TElement* parent = target->GetParentElement();
  // Tested before the cut, so a parent that refuses Tag leaves the text in one piece.
  if (!parent || !CanInsertTag(parent, Tag)) return Text;
  TTextElement* after = nullptr;
  if (!whole) IsolateTextRange(Text, First, Last, nullptr, &after);
  std::unique_ptr<TElement> w = Document->CreateElement(Tag);
  TElement* wrapper = w.get();
  if (!Attributes.empty()) wrapper->SetAttributesText(Attributes);
  parent->InsertBefore(target, w.release());
  wrapper->Append(target);
  return after ? after : Text;
}

// ---- The common ending, the saved caret ---------------------------------------------------------

void THtmlEditorCore::RestoreSavedCaret() {
  // A saved offset is used once. It is reset to -1 before the caret is set, so a further call does
  // nothing until a caret is saved again.
  if (SavedCaretOffset == -1) return;
  const int32_t offset = SavedCaretOffset;
  SavedCaretOffset = -1;
  SetCaretTextOffset(offset);
}

// Range and caret come back after the relayout, in that order and with caret updates locked;
// painting waits until the lock is released.
void THtmlEditorCore::FinishFormat(bool SelectionSaved) {
  SetModified(true);
  LockCaretUpdates();
  try {
    RelayoutDocument();
    if (SelectionSaved) Document->Selection.RestoreRange();
    RestoreSavedCaret();
    if (CaretElement) RefreshCaret();
  } catch (...) {
    // The lock is given back on failure too, or caret updates would stay blocked after the
    // exception.
    UnlockCaretUpdates();
    throw;
  }
  UnlockCaretUpdates();
  Document->Invalidate(TInvalidateKind::ikRepaint);
  RepaintChanges();
}

// ---- The selection -------------------------------------------------------------------------------

void THtmlEditorCore::WrapSelection(WStringView Tag, WStringView Attributes) {
  if (!Document) return;
  TDocSelection& sel = Document->Selection;
  if (IsCellSelection(sel)) {
    // Cells take formats as CSS, so just the tags that have declarations for them count here. Any
    // other tag, sub for example, changes nothing in a cell selection.
    if (Tag == u"span" || Tag == u"font" || Tag == u"b" || Tag == u"i" || Tag == u"u" || Tag == u"s") {
      WString css;
      if (!Attributes.empty()) {
        const std::unique_ptr<TElement> probe = Document->CreateElement(u"span");
        probe->SetAttributesText(Attributes);
        for (const TStyleDecl& d : ParseStyleText(probe->GetStyleAttr())) css += d.Name + u": " + d.Value + u";";
      }
      if (Tag == u"b") css += u"font-weight: bold;";
      if (Tag == u"u") css += u"text-decoration: underline;";
      if (Tag == u"i") css += u"font-style: italic;";
      if (Tag == u"s") css += u"text-decoration: line-through;";
      AddSelectedCellsStyle(css);
    }
    return;
  }
  SaveCaretOffset();
  if (sel.IsEmpty()) {
    // Nothing will be formatted, so the saved offset is dropped. Left in place, it would move the
    // caret at some later RestoreSavedCaret.
    SavedCaretOffset = -1;
    return;
  }
  if (sel.IsBackward()) sel.SwapEnds();
  sel.SaveRange();
  // The property of a style attribute in Attributes (read once).
  WString property, value;
  if (!Attributes.empty()) {
    const std::unique_ptr<TElement> probe = Document->CreateElement(u"span");
    probe->SetAttributesText(Attributes);
    const std::vector<TStyleDecl> decls = ParseStyleText(probe->GetStyleAttr());
    // The first declaration becomes the property that WrapTextRange may update in place: a style
    // of "color: red" gives color and red. New wrappers still get the complete Attributes.
    if (!decls.empty()) property = decls.front().Name, value = decls.front().Value;
  }
  TElement* firstEl = sel.GetFirstElement();
  TElement* lastEl = sel.GetLastElement();
  const int32_t firstOff = sel.GetFirstOffset(), lastOff = sel.GetLastOffset();
  for (TElement* stop : FormatStopsBetween(firstEl, lastEl)) {
    if (!IsEditable(stop)) continue;
    if (auto* t = dynamic_cast<TTextElement*>(stop)) {
      const int32_t first = stop == firstEl ? firstOff : 1;
      // An offset stands before a character, while WrapTextRange wants the last character
      // included, hence the - 1. In "abcd", offsets 2 and 4 select characters 2 to 3, "bc". An
      // empty text between the ends gives last 0 and is skipped.
      const int32_t last = stop == lastEl ? lastOff - 1 : int32_t(t->Content.size());
      if (last >= first) WrapTextRange(t, Tag, last, first, value, property, Attributes);
    } else {
      // A stop without text has offset 0 before it and 1 after it. As the first element it is
      // selected if the selection starts at 0, as the last if the selection reaches 1.
      const bool in = (stop != firstEl || firstOff == 0) && (stop != lastEl || lastOff >= 1);
      if (in) WrapElement(stop, Tag, Attributes);
    }
  }
  FinishFormat(true);
}

void THtmlEditorCore::SetSelectionStyle(WStringView Css) {
  if (!Document) return;
  TDocSelection& sel = Document->Selection;
  if (IsCellSelection(sel)) {
    AddSelectedCellsStyle(Css);
    return;
  }
  // Such a caret element takes the declarations itself, before the selection is even looked at,
  // and FinishFormat is not run for it.
  if (CaretElement && !CaretElement->IsCaretStop()) {
    MergeInlineStyle(CaretElement, Css);
    return;
  }
  if (sel.IsEmpty()) return;
  const std::vector<TStyleDecl> decls = ParseStyleText(Css);
  if (decls.empty()) return;
  SaveCaretOffset();
  if (sel.IsBackward()) sel.SwapEnds();
  sel.SaveRange();
  const WString css = StyleDeclsText(decls);
  const WString attrs = u"style=\"" + css + u"\"";
  TElement* firstEl = sel.GetFirstElement();
  TElement* lastEl = sel.GetLastElement();
  const int32_t firstOff = sel.GetFirstOffset(), lastOff = sel.GetLastOffset();
  for (TElement* stop : FormatStopsBetween(firstEl, lastEl)) {
    if (!IsEditable(stop)) continue;
    if (auto* t = dynamic_cast<TTextElement*>(stop)) {
      const int32_t first = stop == firstEl ? firstOff : 1;
      const int32_t last = stop == lastEl ? lastOff - 1 : int32_t(t->Content.size());
      if (last < first || t->Content.empty()) continue;
      const bool whole = first <= std::max(1, t->GetFirstCaretIndex()) && last >= int32_t(t->Content.size());
      // A span that holds only this text takes the declarations itself
      // (every property, not just the first).
      TElement* own = nullptr;
      // The climb stops at the first parent with more than one child, because a span shared with
      // other content would pass the declarations on to that content as well.
      if (whole)
        for (TElement* a = t->GetParentElement(); a && IsInlineBox(a) && !IsBlockBox(a) && a->GetCount() == 1;
             a = a->GetParentElement())
          if (a->Tag == u"span") {
            own = a;
            break;
          }
      if (own)
        MergeInlineStyle(own, css);
      else
        WrapTextRange(t, u"span", last, first, {}, {}, attrs);
    } else {
      const bool in = (stop != firstEl || firstOff == 0) && (stop != lastEl || lastOff >= 1);
      if (in) WrapElement(stop, u"span", attrs);
    }
  }
  FinishFormat(true);
}

// ---- Taking a format off -----------------------------------------------------------------------

void THtmlEditorCore::SplitOutOfFormat(TElement* Keep, TElement* Wrapper, std::vector<TElement*>* Pending) {
  // Frees Keep from Wrapper while the other texts keep the format. A b around the texts "one",
  // "two" and "three" with "two" as Keep ends as a b around "one", a bare "two" and a b around
  // "three".
  TElement* parent = Wrapper ? Wrapper->GetParentElement() : nullptr;
  if (!parent) return;
  const WString tag = Wrapper->Tag;
  const WString attrs = AttributeText(Wrapper);
  // The wrapper stops counting as the format while its other texts get it
  // back one by one.
  Wrapper->SetTag(u"-");
  std::vector<TTextElement*> texts;
  TElement* end = TElement::From(Wrapper->GetLastLeaf());
  for (TElement* e = Wrapper->NextElement(); e; e = e->NextElement()) {
    if (e != Keep)
      if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->IsLineBreak()) texts.push_back(t);
    if (e == end) break;
  }
  for (TTextElement* t : texts) {
    if (Pending) {
      // A text waiting in Pending is to lose the format as well, so it is not wrapped again.
      // Striking it from the list tells UnwrapSelection that it has been dealt with.
      auto it = std::find(Pending->begin(), Pending->end(), t);
      if (it != Pending->end()) {
        Pending->erase(it);
        continue;
      }
    }
    if (!t->Content.empty()) WrapTextRange(t, tag, int32_t(t->Content.size()), 1, {}, {}, attrs);
  }
  // The wrapper dissolves: its children take its place.
  while (Wrapper->GetCount() > 0) parent->InsertBefore(Wrapper, Wrapper->GetChild(0));
  if (StyleElement == Wrapper) StyleElement = nullptr;
  parent->RemoveChild(Wrapper);
}

// Acts on the nearest matching inline ancestor and stops there. Tags match by format, so b also
// finds strong, but the attribute text has to be equal.
void THtmlEditorCore::RemoveAncestorFormat(TElement* Element, WStringView Tag, WStringView Attributes) {
  if (!Element) return;
  const WStringView same = SameFormatTag(Tag);
  for (TElement* a = Element->GetParentElement(); a && IsInlineBox(a) && !IsBlockBox(a); a = a->GetParentElement())
    if (SameFormatTag(a->Tag) == same && AttributeText(a) == Attributes) {
      SplitOutOfFormat(Element, a, nullptr);
      return;
    }
}

void THtmlEditorCore::UnwrapSelection(WStringView Tag, WStringView Attributes) {
  if (!Document) return;
  TDocSelection& sel = Document->Selection;
  if (sel.IsEmpty()) return;
  if (IsCellSelection(sel)) {
    if (Tag == u"b") RemoveSelectedCellsStyle(u"font-weight");
    else if (Tag == u"i") RemoveSelectedCellsStyle(u"font-style");
    else if (Tag == u"u" || Tag == u"s") RemoveSelectedCellsStyle(u"text-decoration");
    return;
  }
  SaveCaretOffset();
  if (sel.IsBackward()) sel.SwapEnds();
  sel.SaveRange();
  TElement* firstEl = sel.GetFirstElement();
  TElement* lastEl = sel.GetLastElement();
  const int32_t firstOff = sel.GetFirstOffset(), lastOff = sel.GetLastOffset();
  const WStringView same = SameFormatTag(Tag);
  const WStringView equivalent = StyleEquivalent(same);
  // Selected parts are cut out of their texts first, so that only they
  // lose the format; the parts before and after keep theirs.
  std::vector<TElement*> pending;
  for (TElement* e : FormatStopsBetween(firstEl, lastEl)) {
    auto* t = dynamic_cast<TTextElement*>(e);
    if (!t || t->Content.empty() || !IsEditable(t) || t->FindAncestor(u"xtemplate")) continue;
    const int32_t first = t == firstEl ? firstOff : 1;
    const int32_t last = t == lastEl ? lastOff - 1 : int32_t(t->Content.size());
    if (last < first) continue;
    pending.push_back(t);
  }
  for (TElement* e : pending) {
    auto* t = static_cast<TTextElement*>(e);
    const int32_t first = t == firstEl ? firstOff : 1;
    const int32_t last = t == lastEl ? lastOff - 1 : int32_t(t->Content.size());
    // The selected part stays in the same node, so the pointers in pending and the comparisons
    // with firstEl and lastEl remain valid: "abcd" with offsets 2 and 4 leaves "bc" in t.
    IsolateTextRange(t, first, last, nullptr, nullptr);
  }
  while (!pending.empty()) {
    auto* t = static_cast<TTextElement*>(pending.front());
    // Taken off before the split, which may strike further texts of the same wrapper from the
    // list. The loop therefore tests for empty and keeps no index.
    pending.erase(pending.begin());
    TElement* found = nullptr;
    for (TElement* a = t->GetParentElement(); a && IsInlineBox(a) && !IsBlockBox(a) && !found;
         a = a->GetParentElement()) {
      // A span counts as well if its style attribute is exactly the equivalent, "font-weight:
      // bold" for b. With a further declaration it is not taken, since dissolving it would lose
      // that declaration.
      if (SameFormatTag(a->Tag) == same && AttributeText(a) == Attributes) found = a;
      else if (!equivalent.empty() && a->Tag == u"span" && WStringView(a->GetStyleAttr()) == equivalent)
        found = a;
    }
    if (found) {
      SplitOutOfFormat(t, found, &pending);
      continue;
    }
    // The format comes from a style rule or an outer block: it is
    // overridden for the selected part, when the text has it at all.
    const TBaseElementStyle* st = t->GetStyle();
    // A text without a computed style counts as having no format. The bits tested below are 1 for
    // b, 2 for i, 4 for u and 8 for s.
    const uint8_t bits = st ? st->GetFontStyles() : 0;
    const WChar* property = nullptr;
    const WChar* value = nullptr;
    if (same == u"b" && (bits & 1)) property = u"font-weight", value = u"normal";
    else if (same == u"i" && (bits & 2)) property = u"font-style", value = u"normal";
    else if (same == u"u" && (bits & 4)) property = u"text-decoration", value = u"none";
    else if (same == u"s" && (bits & 8)) property = u"text-decoration", value = u"none";
    if (!property) continue;
    // By now t holds just the selected characters, so the range is the whole text. Passing the
    // property lets WrapTextRange change a span around this text alone instead of adding one:
    // "font-weight: bold; color: red" becomes "font-weight: normal; color: red".
    WrapTextRange(t, u"span", int32_t(t->Content.size()), 1, value, property,
                  u"style=\"" + WString(property) + u": " + WString(value) + u"\"");
  }
  FinishFormat(true);
}

// ---- Cell selections ------------------------------------------------------------------------------

bool IsCellSelection(const TDocSelection& Sel) {
  return Sel.CellMode && IsCellElement(Sel.StartElement) && IsCellElement(Sel.EndElement);
}

void THtmlEditorCore::AddSelectedCellsStyle(WStringView Css) {
  if (!Document) return;
  TDocSelection& sel = Document->Selection;
  TElement* first = sel.GetFirstElement();
  TElement* last = sel.GetLastElement();
  if (!first || !last) return;
  // The ends may lie inside their cells: the walk takes in the cells.
  if (TElement* c = EditorCellOf(first)) first = c;
  if (TElement* c = EditorCellOf(last)) last = c;
  // The walk runs to the last leaf inside the last cell and so passes through the content of the
  // cells too. The tests in the loop pick out the td and th elements that belong to the selection.
  TElement* end = TElement::From(last->GetLastLeaf());
  for (TElement* e = first; e; e = e->NextElement()) {
    if ((e->Tag == u"td" || e->Tag == u"th") && sel.IsSelected(e) && sel.IsCellOfSelectedTable(e) && IsEditable(e))
      MergeInlineStyle(e, Css);
    if (e == end) break;
  }
  SetModified(true);
  DocumentChanged(true);
}

void THtmlEditorCore::RemoveSelectedCellsStyle(WStringView Property) {
  if (!Document) return;
  TDocSelection& sel = Document->Selection;
  TElement* first = sel.GetFirstElement();
  TElement* last = sel.GetLastElement();
  if (!first || !last) return;
  // The ends may lie inside their cells: the walk takes in the cells.
  if (TElement* c = EditorCellOf(first)) first = c;
  if (TElement* c = EditorCellOf(last)) last = c;
  TElement* end = TElement::From(last->GetLastLeaf());
  // Cells without the property stay as they are, since RemoveInlineStyleProperty writes nothing
  // for them.
  for (TElement* e = first; e; e = e->NextElement()) {
    if ((e->Tag == u"td" || e->Tag == u"th") && sel.IsSelected(e) && sel.IsCellOfSelectedTable(e))
      RemoveInlineStyleProperty(e, Property);
    if (e == end) break;
  }
  SetModified(true);
  DocumentChanged(true);
}

}  // namespace ht
