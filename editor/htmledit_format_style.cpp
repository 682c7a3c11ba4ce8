// The character format at the caret (THtEditorTextStyle): reading it from
// the caret element, its setters (each one undo step that formats the
// selection, else the word at the caret, else records the wish for the
// next typed text), the word at the caret, and the key table's format
// actions.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_util.h"
#include "markup/htmlpars_entities.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// Climbs to the nearest element with a block box, E itself included. When no ancestor is one, the
// topmost element comes back, so the result is null only for a null E.
TElement* FormatStyleBlock(TElement* E) {
  while (E && E->GetParentElement() && !IsBlockBox(E)) E = E->GetParentElement();
  return E;
}

// Reads the family from the computed style, so an inherited font counts too. Without an element or
// a style the name is empty, which in the record also stands for a selection with mixed fonts.
WString FontNameOf(TElement* E) {
  TBaseElementStyle* st = E ? E->GetStyle() : nullptr;
  if (!st) return {};
  std::string family;
  st->GetFontFamily(family);
  return Utf8ToWide(family);
}

// Folds only the letters A to Z by adding 32: "Arial" equals "ARIAL", while "É" and "é" stay
// different. Enough for comparing font family names without a locale.
bool SameTextIgnoringCase(WStringView A, WStringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char16_t a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

// A font family name fit for "font-family: '...'" inside an attribute.
WString CleanFontName(const WString& Name) {
  // Drops the characters that could end the quoted name, the declaration or the attribute, and
  // control characters below 0x20. The result can be empty, which SetFontName has to handle.
  WString s;
  for (char16_t c : Name)
    if (c != u'\'' && c != u'"' && c != u'\\' && c != u';' && c != u'<' && c != u'>' && c >= 0x20) s += c;
  return s;
}

// The encoding keeps quotes in the CSS from ending the double-quoted attribute. The string is
// handed to WrapSelection as the attributes of the new span.
WString StyleAttrText(const WString& Css) { return u"style=\"" + HTMLEncode(Css) + u"\""; }

// Looks at each inline level from the element (a text starts at its parent) up to, but not
// including, the block. So text in a bold inside a sub still counts as subscript, while the
// vertical alignment of a block such as a table cell is left out.
bool IsSubSup(TElement* E, TVAlign V) {
  for (TElement* a = E ? (E->IsTextNode() ? E->GetParentElement() : E) : nullptr; a && !IsBlockBox(a);
       a = a->GetParentElement())
    if (TBaseElementStyle* st = a->GetStyle(); st && st->GetVerticalAlign() == V) return true;
  return false;
}

}  // namespace

// ---- Reading -------------------------------------------------------------------------------------

void THtEditorTextStyle::ReadStyle(TElement* Element) {
  // With no element or no style the function returns right after this, and the other fields keep
  // the values of the last read.
  Pending = false;
  TBaseElementStyle* st = Element ? Element->GetStyle() : nullptr;
  if (!st) return;
  // The style packs the four flags in one byte: 1 bold, 2 italic, 4 underline, 8 strike-out. A
  // value of 5 means bold and underlined. MatchesElement decodes the same bits.
  const uint8_t bits = st->GetFontStyles();
  Bold = bits & 1, Italic = bits & 2, Underline = bits & 4, StrikeOut = bits & 8;
  Color = st->GetColor();
  BackgroundColor = 0;
  // The nearest background wins, from the inline elements outward. The block's own background is
  // tested before the loop stops at it, but nothing beyond the block is; 0 stands for none.
  // MatchesElement repeats this walk, so the two must change together.
  for (TElement* a = Element->IsTextNode() ? Element->GetParentElement() : Element; a; a = a->GetParentElement()) {
    TBaseElementStyle* s = a->GetStyle();
    if (s && s->HasBackgroundColor()) {
      BackgroundColor = s->GetBackgroundColor();
      break;
    }
    if (IsBlockBox(a)) break;
  }
  FontName = FontNameOf(Element);
  THtmlEditorCore* ed = Editor;
  THtDocument* doc = ed ? ed->GetDocument() : nullptr;
  // One text in another font empties the name, which tells the reader that the selection is mixed.
  // The walk runs in document order and stops after the last selected element; a cell selection is
  // not checked.
  if (doc && !doc->Selection.IsEmpty() && !doc->Selection.CellMode) {
    const TDocSelection& sel = doc->Selection;
    TElement* last = sel.GetLastElement();
    for (TElement* e = sel.GetFirstElement(); e; e = e->NextElement()) {
      if (e->IsTextNode() && !SameTextIgnoringCase(FontNameOf(e), FontName)) {
        FontName.clear();
        break;
      }
      if (e == last) break;
    }
  }
  st->GetFontSizeMeasure(FontSize);
  using enum TMeasureUnit;
  // Units outside this list, such as percent or rem, are replaced by the computed size in pixels.
  // The em and ex kept here have no fixed pixel value, so GetFontSizePixels answers them from
  // FontSizePx.
  const TMeasureUnit u = FontSize.Unit;
  if (u != muPX && u != muIN && u != muMM && u != muPt && u != muCM && u != muEM && u != muEX) {
    FontSize.Value = st->FontSize;
    FontSize.Unit = muPX;
  }
  // The measure was filled from this element's style. Clearing the pointers leaves the record with
  // plain value and unit, independent of that style.
  FontSize.Style = nullptr;
  FontSize.Base = nullptr;
  FontSize.Calc = nullptr;
  Subscript = IsSubSup(Element, TVAlign::vaSub);
  Superscript = IsSubSup(Element, TVAlign::vaSuper);
  TextTransform = st->GetTextTransform();
  TElement* block = FormatStyleBlock(Element->IsTextNode() ? Element->GetParentElement() : Element);
  Align = THAlign::thLeft;
  if (TBaseElementStyle* bs = block ? block->GetStyle() : nullptr) {
    THAlign a = bs->GetTextAlignment();
    const bool rtl = bs->GetDirection() == TCSSDirection::cdRTL;
    // Start and end are resolved to a physical side by the block's direction, so in right-to-left
    // text "start" is stored as right. The record then never holds start, end or inherit from this
    // step.
    if (a == THAlign::thStart || a == THAlign::thInherit) a = rtl ? THAlign::thRight : THAlign::thLeft;
    else if (a == THAlign::thEnd) a = rtl ? THAlign::thLeft : THAlign::thRight;
    Align = a;
  }
  // A floated replaced element, such as an image, reports the side it floats to in place of the
  // text alignment of its block.
  if (!Element->IsTextNode() && Element->IsReplaced()) {
    if (st->GetFloat() == TFloat::fLeft) Align = THAlign::thLeft;
    else if (st->GetFloat() == TFloat::fRight) Align = THAlign::thRight;
  }
  // The search takes whichever list is nearest, so for a bulleted list nested in a numbered one
  // only InUnorderedList is set. The two flags are never both true.
  TElement* list = TElement::From(Element->FindAncestorIn({u"ul", u"ol"}));
  InOrderedList = list && list->Tag == u"ol";
  InUnorderedList = list && list->Tag == u"ul";
  Indent.clear();
  // The indent is the left margin of the enclosing paragraph, or of the block when there is no
  // paragraph. An auto or zero margin leaves the text empty.
  TElement* para = TElement::From(Element->FindAncestor(u"p"));
  if (!para) para = block;
  if (TBaseElementStyle* ps = para ? para->GetStyle() : nullptr) {
    TMeasure m;
    ps->GetMarginLeftMeasure(m);
    if (!m.IsAuto() && m.Value != 0) Indent = Utf8ToWide(m.GetAsText());
  }
  CellVerticalAlign = TVAlign::vaTop;
  if (TElement* cell = TElement::From(Element->FindAncestorIn({u"td", u"th"})))
    if (TBaseElementStyle* cs = cell->GetStyle()) CellVerticalAlign = cs->GetVerticalAlign();
  // The border colour of the block (of the selection's common ancestor with
  // a selection): the first side of top, right, bottom that has a border
  // style, else the left side.
  BorderColor = 0;
  // The selection's common ancestor replaces the caret's block here, except when it is the
  // document itself.
  TElement* framed = block;
  if (doc && !doc->Selection.IsEmpty())
    if (TElement* c = doc->Selection.GetCommonAncestor(); c && c != doc) framed = c;
  if (TBaseElementStyle* bs = framed ? framed->GetStyle() : nullptr) {
    using namespace cssprop;
    if (bs->GetBorderTopStyle() != TLineStyle::lsNone)
      BorderColor = bs->GetBorderSideColor(BorderTop, BorderTopColor, BorderTopStyle);
    else if (bs->GetBorderRightStyle() != TLineStyle::lsNone)
      BorderColor = bs->GetBorderSideColor(BorderRight, BorderRightColor, BorderRightStyle);
    else if (bs->GetBorderBottomStyle() != TLineStyle::lsNone)
      BorderColor = bs->GetBorderSideColor(BorderBottom, BorderBottomColor, BorderBottomStyle);
    else
      BorderColor = bs->GetBorderSideColor(BorderLeft, BorderLeftColor, BorderLeftStyle);
  }
  FontSizePx = st->FontSize;
  Pending = false;
}

// Tells whether the element's computed format equals the record. Only character format is
// compared: alignment, lists, indent and borders play no part. An element without a style never
// matches.
bool THtEditorTextStyle::MatchesElement(TElement* Element) const {
  TBaseElementStyle* st = Element ? Element->GetStyle() : nullptr;
  if (!st) return false;
  const uint8_t bits = st->GetFontStyles();
  if (bool(bits & 1) != Bold || bool(bits & 2) != Italic || bool(bits & 4) != Underline || bool(bits & 8) != StrikeOut)
    return false;
  if (st->GetColor() != Color) return false;
  uint32_t bg = 0;
  for (TElement* a = Element->IsTextNode() ? Element->GetParentElement() : Element; a; a = a->GetParentElement()) {
    TBaseElementStyle* s = a->GetStyle();
    if (s && s->HasBackgroundColor()) {
      bg = s->GetBackgroundColor();
      break;
    }
    if (IsBlockBox(a)) break;
  }
  if (bg != BackgroundColor) return false;
  // Both sizes are rounded to whole pixels, so conversion noise does not count as a difference:
  // 11pt is 14.67 pixels and matches any computed size that also rounds to 15.
  if (RoundEven(st->FontSize) != RoundEven(GetFontSizePixels())) return false;
  if (IsSubSup(Element, TVAlign::vaSub) != Subscript || IsSubSup(Element, TVAlign::vaSuper) != Superscript) return false;
  if (st->GetTextTransform() != TextTransform) return false;
  return SameTextIgnoringCase(FontNameOf(Element), FontName);
}

// Converts the recorded size at 96 pixels per inch: 12pt gives 12 * 96 / 72 = 16. Units that
// depend on context fall to the default and use FontSizePx, the computed size stored by ReadStyle.
float THtEditorTextStyle::GetFontSizePixels() const {
  using enum TMeasureUnit;
  const float v = FontSize.Value;
  switch (FontSize.Unit) {
    case muPX: return v;
    case muIN: return v * 96;
    case muMM: return v * 96 / 25.4f;
    case muPt: return v * 96 / 72;
    case muCM: return v * 96 / 2.54f;
    case muPC: return v * 16;
    default: return FontSizePx;
  }
}

// Answers from the live caret element, not from the record, and throws when there is no caret
// element with a style. Callers must be ready for the exception.
float THtEditorTextStyle::GetFontSize(TMeasureUnit Unit) const {
  TElement* e = Editor ? Editor->GetCaretElement() : nullptr;
  TBaseElementStyle* st = e ? e->GetStyle() : nullptr;
  if (!st) throw EHtmlEditorException("Editor selection is empty");
  TMeasure m;
  st->GetFontSizeMeasure(m);
  // A size already declared in the wanted unit is returned as it stands, free of any rounding
  // through pixels.
  if (m.Unit == Unit) return m.Value;
  const float p = st->FontSize;
  constexpr float ppi = 96;
  TElement* owner = e->IsTextNode() ? e->GetParentElement() : e;
  TElement* parent = owner ? owner->GetParentElement() : nullptr;
  // Percent and em relate to the parent of the element that holds the text, not to the text's own
  // element. With 24 pixels in a parent of 16, percent gives 150 and em gives 1.5.
  const float parentPx = parent && parent->GetStyle() ? parent->GetStyle()->FontSize : 0;
  using enum TMeasureUnit;
  switch (Unit) {
    case muPercent: return parentPx > 0 ? float(RoundHalfAwayFromZero(p * 100 / parentPx)) : 0;
    case muIN: return p / ppi;
    case muMM: return p * 25.4f / ppi;
    case muPt: return p * 72 / ppi;
    case muCM: return p * 2.54f / ppi;
    case muPC: return p * 6 / ppi;
    case muEM: return parentPx > 0 ? p / parentPx : float(RoundEven(p));
    case muEX: return p / 11;
    case muREM: {
      THtDocument* doc = Editor->GetDocument();
      TElement* root = doc ? TElement::From(doc->FirstElementChild()) : nullptr;
      const float rootPx = root && root->GetStyle() ? root->GetStyle()->FontSize : 16;
      return float(RoundHalfAwayFromZero(p / (rootPx > 0 ? rootPx : 16)));
    }
    case muVW:
    case muVH: {
      THtDocument* doc = Editor->GetDocument();
      // Viewport units are whole percentages of the viewport: 16 pixels in a width of 800 give 2.
      // An unknown or zero size gives 0 and avoids the division.
      const int32_t size = doc ? (Unit == muVW ? doc->ViewportWidth : doc->ViewportHeight) : 0;
      return size > 0 ? float(RoundHalfAwayFromZero(p * 100 / float(size))) : 0;
    }
    default: return p;
  }
}

// Compares each selected text's computed pixel size with that of the first selected element. No
// selection counts as uniform. SetFontSize relies on this before it skips a size that the caret
// already has.
bool THtEditorTextStyle::HasUniformFontSize() const {
  THtDocument* doc = Editor ? Editor->GetDocument() : nullptr;
  if (!doc || doc->Selection.IsEmpty()) return true;
  const TDocSelection& sel = doc->Selection;
  TElement* first = sel.GetFirstElement();
  TElement* last = sel.GetLastElement();
  const float size = first && first->GetStyle() ? first->GetStyle()->FontSize : 0;
  for (TElement* e = first; e; e = e->NextElement()) {
    if (e->IsTextNode() && e->GetStyle() && e->GetStyle()->FontSize != size) return false;
    if (e == last) break;
  }
  return true;
}

// ---- The frame of a setter ---------------------------------------------------------------------

bool THtEditorTextStyle::BeginFormat(bool UseWord) {
  // Opens the frame around a change. On true, caret updates are locked, an undo snapshot is taken
  // and the range is saved, so the caller must finish with EndFormat. On false nothing stays open,
  // and the setter calls RecordPending instead.
  THtmlEditorCore* ed = Editor;
  TElement* caret = ed ? ed->GetCaretElement() : nullptr;
  THtDocument* doc = ed ? ed->GetDocument() : nullptr;
  if (!caret || !doc || !ed->CanEdit() || !ed->IsEditable(caret)) {
    if (UseWord) Pending = true;
    return false;
  }
  ed->LockCaretUpdates();
  TDocSelection& sel = doc->Selection;
  // Puts the start before the end, since the code after this takes the range in document order.
  if (sel.IsBackward()) sel.SwapEnds();
  // Must be noted before the word is selected below: EndFormat uses it to drop a selection that
  // was made only for this change.
  SelectionWasEmpty = sel.IsEmpty();
  const bool stop = caret->IsCaretStop();
  bool result = true;
  // With no selection the word at the caret is taken. If there is none, the selection stays empty
  // and the result turns false. A caret element that is no caret stop skips this and keeps the
  // result true, as the setters can style that element directly.
  if (UseWord && stop) {
    if (sel.IsEmpty()) ed->SelectWordAtCaret();
    result = !sel.IsEmpty();
  }
  // A caret stop that is not text has no word, so the element itself is selected, from offset 0 to
  // 1, and gets the format.
  if (!result && stop && !caret->IsTextNode()) {
    sel.SetStart(caret, 0);
    sel.SetEnd(caret, 1);
    result = true;
  }
  if (!result) {
    ed->UnlockCaretUpdates();
    if (UseWord) Pending = true;
    return false;
  }
  // The snapshot covers the block holding the change: taking a format off
  // dissolves inline elements up to there.
  TElement* node = caret;
  if (stop && !sel.IsEmpty()) node = sel.GetCommonAncestor();
  node = FormatStyleBlock(node);
  if (!node || node == doc) node = doc->Body;
  // For a caret element that is no caret stop, setters may write its own style attribute. That
  // element can be this very block, so the snapshot goes one level higher.
  if (node && node != doc && node->GetParentElement() && !stop) node = node->GetParentElement();
  ed->SaveUndoState(node, THtUndoKind::ukGeneral);
  sel.SaveRange();
  return true;
}

// Closes what BeginFormat opened. The selection is settled first and the caret refreshed while
// updates are still locked; then the undo step is finished, and AfterChange runs last, when the
// document and the record are consistent again.
void THtEditorTextStyle::EndFormat() {
  THtmlEditorCore* ed = Editor;
  THtDocument* doc = ed ? ed->GetDocument() : nullptr;
  if (!doc) return;
  if (SelectionWasEmpty) {
    doc->Selection.Clear();
    ed->AnchorElement = nullptr;
  } else {
    doc->Selection.RestoreRange();
  }
  ed->RefreshCaret();
  ed->UnlockCaretUpdates();
  ed->SetModified(true);
  ed->FinishUndoStep();
  doc->Invalidate(TInvalidateKind::ikRepaint);
  ed->RepaintChanges();
  // The record is read again from the formatted text at the next use.
  ed->TextStyleElement = nullptr;
  if (ed->AfterChange) ed->AfterChange();
}

void THtEditorTextStyle::NotifyChanged() {
  if (Editor) Editor->DoCaretMoved();
}

// ---- Setters ---------------------------------------------------------------------------------------

void THtEditorTextStyle::RecordPending(TFormatFlag Flag, bool Value, const WString& Css) {
  // Keeps a wish that has nothing to format yet. Flag names a boolean of the editing style, or is
  // null when the wish is only CSS.
  THtmlEditorCore* ed = Editor;
  if (!ed) return;
  // The editing style typing continues with gets the wish.
  if (ed->StyleElement != ed->CaretElement || ed->StyleIndex != ed->CaretIndex)
    ed->EditingStyle = THtmlEditorCore::FormatOf(ed->CaretElement);
  // Subscript and superscript exclude each other, so switching one on clears the other. Switching
  // one off leaves the other alone.
  if (Flag) ed->EditingStyle.*Flag = Value;
  if (Flag == &THtmlEditorCore::TTextFormat::Sub && Value) ed->EditingStyle.Super = false;
  if (Flag == &THtmlEditorCore::TTextFormat::Super && Value) ed->EditingStyle.Sub = false;
  if (!Css.empty()) {
    // Each new declaration replaces those of the same name and goes to the end: "color: red;
    // font-size: 12px" with "color: blue" keeps the font size and then has the blue colour.
    std::vector<TStyleDecl> decls = ParseStyleText(ed->EditingStyle.Css);
    for (TStyleDecl& d : ParseStyleText(Css)) {
      std::erase_if(decls, [&](const TStyleDecl& x) { return x.Name == d.Name; });
      decls.push_back(std::move(d));
    }
    ed->EditingStyle.Css = StyleDeclsText(decls);
  }
  // Ties both the editing style and this record to the current caret position. Without it the next
  // wish at the same place would start again from the caret element's format and lose this one.
  ed->StyleElement = ed->CaretElement;
  ed->StyleIndex = ed->CaretIndex;
  ed->TextStyleElement = ed->CaretElement;
  ed->TextStyleIndex = ed->CaretIndex;
  Pending = true;
  NotifyChanged();
}

// Common path of the four on/off formats. Selected text is wrapped in or freed from Tag; a caret
// element that is no caret stop gets the declaration On, or loses Property, in its own style
// attribute.
void THtEditorTextStyle::SetFlag(bool THtEditorTextStyle::*Field, TFormatFlag Flag,
                                 bool Value, WStringView Tag, WStringView On, WStringView Property) {
  if (this->*Field == Value) return;
  // Stored before the frame opens, so the record shows the new value also when it ends up as a
  // wish.
  this->*Field = Value;
  if (!BeginFormat(true)) {
    RecordPending(Flag, Value, {});
    return;
  }
  THtmlEditorCore* ed = Editor;
  TElement* caret = ed->GetCaretElement();
  if (caret->IsCaretStop()) {
    if (Value)
      ed->WrapSelection(Tag, {});
    else
      ed->UnwrapSelection(Tag, {});
  } else {
    if (Value)
      MergeInlineStyle(caret, On);
    else
      RemoveInlineStyleProperty(caret, Property);
    ed->DocumentChanged(true);
  }
  EndFormat();
}

void THtEditorTextStyle::SetBold(bool Value) {
  SetFlag(&THtEditorTextStyle::Bold, &THtmlEditorCore::TTextFormat::Bold, Value, u"b", u"font-weight: bold",
          u"font-weight");
}
void THtEditorTextStyle::SetItalic(bool Value) {
  SetFlag(&THtEditorTextStyle::Italic, &THtmlEditorCore::TTextFormat::Italic, Value, u"i", u"font-style: italic",
          u"font-style");
}
void THtEditorTextStyle::SetUnderline(bool Value) {
  SetFlag(&THtEditorTextStyle::Underline, &THtmlEditorCore::TTextFormat::Underline, Value, u"u",
          u"text-decoration: underline", u"text-decoration");
}
void THtEditorTextStyle::SetStrikeOut(bool Value) {
  SetFlag(&THtEditorTextStyle::StrikeOut, &THtmlEditorCore::TTextFormat::Strike, Value, u"s",
          u"text-decoration: line-through", u"text-decoration");
}

void THtEditorTextStyle::SetSubSup(bool Value, bool Sub) {
  bool& field = Sub ? Subscript : Superscript;
  if (field == Value) return;
  field = Value;
  // Mirrors the exclusion in RecordPending. Only switching on touches the other field.
  if (Value) (Sub ? Superscript : Subscript) = false;
  const WStringView tag = Sub ? u"sub" : u"sup";
  const WStringView other = Sub ? u"sup" : u"sub";
  if (!BeginFormat(true)) {
    RecordPending(Sub ? &THtmlEditorCore::TTextFormat::Sub : &THtmlEditorCore::TTextFormat::Super, Value, {});
    return;
  }
  THtmlEditorCore* ed = Editor;
  if (Value) {
    // The opposite element is taken off first, so the text does not end up in a sub nested in a
    // sup.
    ed->UnwrapSelection(other, {});
    ed->WrapSelection(tag, {});
  } else if (TElement* a = TElement::From(ed->GetCaretElement()->FindAncestor(tag)); a && a->GetParentElement()) {
    // The whole sub (sup) element goes: a span when it carries attributes.
    if (a->Attributes && a->Attributes->Count() > 0) {
      // Renaming keeps the attributes, such as a class or style, on the text; the style is then
      // invalidated because it was computed for the old tag.
      a->SetTag(u"span");
      a->InvalidateStyle(true);
    } else {
      // The children move out in front of the element one by one, each time the first, which
      // preserves their order. Only then is the empty element removed.
      TElement* parent = a->GetParentElement();
      while (a->GetCount() > 0) parent->InsertBefore(a, a->GetChild(0));
      parent->RemoveChild(a);
    }
    ed->DocumentChanged(true);
  } else {
    ed->UnwrapSelection(tag, {});
  }
  EndFormat();
}

void THtEditorTextStyle::SetSubscript(bool Value) { SetSubSup(Value, true); }
void THtEditorTextStyle::SetSuperscript(bool Value) { SetSubSup(Value, false); }

void THtEditorTextStyle::SetTextTransform(TCSSTextTransform Value) {
  if (TextTransform == Value) return;
  TextTransform = Value;
  using enum TCSSTextTransform;
  const WStringView name = Value == cttLowerCase   ? u"lower-case"
                           : Value == cttUpperCase ? u"upper-case"
                           : Value == cttCapitalize ? u"capitalize"
                                                    : u"none";
  const WString css = u"text-transform: " + WString(name);
  if (!BeginFormat(true)) {
    // The null flag marks a wish that consists of CSS alone, so no boolean of the editing style
    // changes.
    RecordPending(nullptr, false, css);
    return;
  }
  if (Value == cttNone)
    Editor->SetSelectionStyle(css);
  else
    Editor->WrapSelection(u"span", StyleAttrText(css));
  EndFormat();
}

void THtEditorTextStyle::SetFontName(const WString& Name) {
  const WString name = CleanFontName(Name);
  if (FontName == name) return;
  FontName = name;
  const WString css = u"font-family: '" + name + u"'";
  // The empty name is tested first, so BeginFormat does not run and no lock or undo step is left
  // open. An empty name changes the record only: it is neither applied nor kept as a wish.
  if (name.empty() || !BeginFormat(true)) {
    if (!name.empty()) RecordPending(nullptr, false, css);
    return;
  }
  THtmlEditorCore* ed = Editor;
  TElement* caret = ed->GetCaretElement();
  if (caret->IsCaretStop()) {
    ed->WrapSelection(u"span", StyleAttrText(css));
  } else {
    MergeInlineStyle(caret, css);
    ed->DocumentChanged(true);
  }
  EndFormat();
}

void THtEditorTextStyle::SetFontSize(TMeasureUnit Unit, float Value) {
  THtmlEditorCore* ed = Editor;
  TElement* caret = ed ? ed->GetCaretElement() : nullptr;
  if (caret && caret->GetStyle()) {
    TMeasure m;
    caret->GetStyle()->GetFontSizeMeasure(m);
    // Compares the declared unit and value, so 12pt is not skipped for a caret at 16px although
    // both are equally large. The uniformity test matters because the caret's text may have the
    // size while other selected text does not.
    if (m.Unit == Unit && m.Value == Value && HasUniformFontSize()) return;
  }
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
  // The limit of 10000 itself is accepted, in whatever unit.
  if (!(Value > 0) || Value > 10000) return;
  FontSize.Value = Value;
  FontSize.Unit = Unit;
  FontSize.Flags = {TMeasureFlag::mfNotAuto};
  // Has to follow the new value and unit, as the conversion reads them: 12pt stores 16 here.
  FontSizePx = GetFontSizePixels();
  const WString css = u"font-size: " + Utf8ToWide(FontSize.GetAsText());
  if (!BeginFormat(true)) {
    RecordPending(nullptr, false, css);
    return;
  }
  ed->SetSelectionStyle(css);
  EndFormat();
  NotifyChanged();
}

void THtEditorTextStyle::SetColor(uint32_t Value) {
  if (Color == Value) return;
  Color = Value;
  const WString css = u"color: " + Utf8ToWide(HTMLColortoStr(Value));
  if (!BeginFormat(true)) {
    RecordPending(nullptr, false, css);
    return;
  }
  THtmlEditorCore* ed = Editor;
  TElement* caret = ed->GetCaretElement();
  // An element that is no caret stop takes the colour in its own style attribute; otherwise the
  // selection, possibly just the word chosen by BeginFormat, is wrapped in a span.
  if (!caret->IsCaretStop()) {
    MergeInlineStyle(caret, css);
    ed->DocumentChanged(true);
  } else if (ed->HasSelection()) {
    ed->WrapSelection(u"span", StyleAttrText(css));
  }
  EndFormat();
}

void THtEditorTextStyle::SetBackgroundColor(uint32_t Value) {
  if (BackgroundColor == Value) return;
  BackgroundColor = Value;
  const WString css = u"background-color: " + Utf8ToWide(HTMLColortoStr(Value));
  THtmlEditorCore* ed = Editor;
  THtDocument* doc = ed ? ed->GetDocument() : nullptr;
  if (!BeginFormat(true)) {
    RecordPending(nullptr, false, css);
    return;
  }
  // The document can be used unchecked here, because BeginFormat returns false without one.
  // Selected table cells get the colour on the cells themselves, while a text selection gets it on
  // a span around the text.
  if (IsCellSelection(doc->Selection))
    ed->AddSelectedCellsStyle(css);
  else
    ed->WrapSelection(u"span", StyleAttrText(css));
  EndFormat();
}

}  // namespace ht
