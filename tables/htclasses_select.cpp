// Select and text area elements: the option lists of a select, its
// drop-down or list control, its value and the "selected" attributes it
// writes back; the text area's editor, whose text is written back into the
// element so that saved HTML carries it.
#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_style.h"
#include "tables/htclasses.h"

namespace ht {

// Keeps option lists and editor text in step with the document tree. For a select, ChildrenLoaded
// gathers the options, FillControl hands them to a combo box or list box requested at layout, and
// ControlChanged carries the user's choice back into the selected attributes. A text area does the
// same with its child text and a memo control. The flags Filling and WritingBack mark changes the
// code makes itself, so that the change handlers ignore them. Without a control, both paint a
// plain face from what the tree holds.
HT_DEFINE_NODE_CLASS(TSelectElement, TBaseInputElement)
HT_DEFINE_NODE_CLASS(TTextAreaElement, TBaseInputElement)

namespace {

float ZoomOf(TElement& E) {
  // A missing document or a zoom of zero counts as 1, so callers can divide by the result.
  return E.Document && E.Document->GetZoom() > 0 ? E.Document->GetZoom() : 1;
}

float FontPx(TElement& E) {
  TBaseElementStyle* s = E.GetStyle();
  return s ? float(RoundEven(s->FontSize)) : 16.0f;
}

// The option's own content (without options nested in it) as HTML and as
// text.
WString OptionHTML(TElement& Option) {
  WString html;
  for (int32_t i = 0, n = Option.GetCount(); i < n; ++i)
    if (TElement* c = Option.GetChildElement(i); c && c->Tag != u"option") html += c->GetOuterHTML();
  return html;
}

// If the option "One" was left open and holds the next option "Two", its text is "One" and not
// "OneTwo".
WString OptionText(TElement& Option) {
  WString text;
  for (int32_t i = 0, n = Option.GetCount(); i < n; ++i)
    if (TElement* c = Option.GetChildElement(i); c && c->Tag != u"option") text += c->GetInnerText();
  return text;
}

}  // namespace

// ---- Options --------------------------------------------------------------------------

void TSelectElement::ChildrenLoaded() {
  TBaseInputElement::ChildrenLoaded();
  // Rebuilt from nothing, because this runs again after SetInnerHTML and possibly from
  // CalculateStyle. OptionValues, OptionTexts and Options must keep the same length and order: one
  // index serves all three and the control's items too.
  SelectedIndex = -1;
  OptionValues.clear();
  OptionTexts.clear();
  Options.clear();
  IsDropDown = GetAttribute(u"size").empty();
  Multiple = HasAttribute(u"multiple");
  // The options in document order; an option left open holds the next
  // one, so nested options count as options of their own.
  std::vector<TElement*> stack;
  // Pushed last to first, so that the first child comes off the stack first; the same holds for
  // the grandchildren below.
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (TElement* c = GetChildElement(i)) stack.push_back(c);
  while (!stack.empty()) {
    TElement* c = stack.back();
    stack.pop_back();
    if (c->IsTextNode()) continue;
    for (int32_t i = c->GetCount() - 1; i >= 0; --i)
      if (TElement* k = c->GetChildElement(i)) stack.push_back(k);
    // Other elements are searched but not collected, so options inside a grouping element are
    // found as well.
    if (c->Tag != u"option") continue;
    OptionValues.emplace_back(c->GetAttribute(u"value"));
    OptionTexts.push_back(OptionHTML(*c));
    Options.push_back(c);
    // A later selected option overrides an earlier one, so the last wins; with none the index
    // stays -1.
    if (c->HasAttribute(u"selected")) SelectedIndex = int32_t(Options.size()) - 1;
  }
  if (Control) FillControl();
}

void TSelectElement::SetInnerHTML(const WString& HTML) {
  TBaseInputElement::SetInnerHTML(HTML);
  // The new children must be gathered before they are measured, and measured before the layout
  // that uses their width.
  ChildrenLoaded();
  MeasureOptions();
  if (Document) Document->Invalidate(TInvalidateKind::ikLayout);
}

// Stores the widest option text, rounded up to whole pixels. Without a style, fonts or a canvas
// class it stays 0, and GetIntrinsicSize starts from its fixed allowance alone.
void TSelectElement::MeasureOptions() {
  NaturalWidth = 0;
  TBaseElementStyle* s = GetStyle();
  THtFontCollection* fonts = Document ? Document->GetFontCollection() : nullptr;
  const THtCanvasClass* cls = Document ? Document->GetCanvasClass() : nullptr;
  if (!s || !fonts || !cls) return;
  std::string family;
  s->GetFontFamily(family);
  THtFont& font = fonts->GetFont(Utf8ToWide(family), s->GetFontStylesWithoutLines(), s->FontSize * s->Zoom);
  font.SetScale(1);
  for (TElement* o : Options)
    NaturalWidth = std::max(NaturalWidth, int32_t(std::ceil(cls->TextWidth(OptionText(*o), font, HtDefaultTextStyle(), 1.0f))));
}

int32_t TSelectElement::ListRows() {
  int32_t n = 0;
  // Zero means there is no usable row count: the select is a drop-down, or its size is no positive
  // number. The cap of 1000 keeps a huge size from producing a huge box.
  if (IsDropDown || !HtParseFormInt(GetAttribute(u"size"), n) || n < 1) return 0;
  return std::min(n, 1000);
}

// ---- Value --------------------------------------------------------------------------

WString TSelectElement::GetValue() {
  const int32_t count = int32_t(OptionValues.size());
  auto valueAt = [&](int32_t i) -> WString {
    if (i < 0 || i >= count) return {};
    if (!OptionValues[size_t(i)].empty()) return OptionValues[size_t(i)];
    // An option with no value, or an empty one, answers with its text.
    return OptionText(*Options[size_t(i)]);
  };
  // A multiple list answers with its selected values joined by commas: the first and third of a, b
  // and c give "a,c".
  if (Control && !IsDropDown && Multiple) {
    WString out;
    for (int32_t i = 0; i < count; ++i)
      if (Control->IsItemSelected(i)) out += (out.empty() ? u"" : u",") + OptionValues[size_t(i)];
    return out;
  }
  // Without a control the selected attributes are the record of the choice, so they are read in
  // place of the items.
  if (!Control && Multiple) {
    WString out;
    for (int32_t i = 0; i < count; ++i)
      if (Options[size_t(i)]->HasAttribute(u"selected")) out += (out.empty() ? u"" : u",") + OptionValues[size_t(i)];
    return out;
  }
  return valueAt(Control ? Control->GetItemIndex() : SelectedIndex);
}

void TSelectElement::SetValue(const WString& Text) {
  // The first of several equal values is taken. A text that matches none gives -1, which clears
  // the selection.
  const auto it = std::find(OptionValues.begin(), OptionValues.end(), Text);
  SelectedIndex = it == OptionValues.end() ? -1 : int32_t(it - OptionValues.begin());
  if (Control) {
    // Keeps ControlChanged from taking this assignment for a choice made by the user.
    THtFlagScope guard(Filling);
    Control->SetItemIndex(SelectedIndex);
  }
  if (Document) Document->Invalidate(TInvalidateKind::ikRepaint);
}

WString TSelectElement::GetDisplayText() {
  const int32_t i = Control ? Control->GetItemIndex() : SelectedIndex;
  if (i < 0 || i >= int32_t(Options.size())) return {};
  return OptionText(*Options[size_t(i)]);
}

bool TSelectElement::GetDisabled() { return Control ? !Control->IsEnabled() : HasAttribute(u"disabled"); }

void TSelectElement::SetDisabled(bool Value) {
  if (Control) Control->SetEnabled(!Value);
}

// ---- Style and layout ----------------------------------------------------------------

bool TSelectElement::CalculateStyle(TCSSStyleSheet* Sheet) {
  const bool result = TBaseInputElement::CalculateStyle(Sheet);
  // Catches options that have not been gathered yet; it has to come before MeasureOptions, which
  // walks the gathered list.
  if (OptionValues.empty() && GetCount() > 0) ChildrenLoaded();
  MeasureOptions();
  if (Control) {
    TBaseElementStyle* s = GetStyle();
    // The control draws its own frame only if CSS gives no border and the border attribute is not
    // 0; otherwise there would be two frames, or an unwanted one.
    Control->SetFrame(!(s && s->HasBorder()) && !AttributeIs(u"border", u"0"));
    SyncControlFont();
  }
  return result;
}

void TSelectElement::FillControl() {
  if (!Control) return;
  // Setting items and selection may fire OnChange. Without the flag a half-filled control would be
  // read back and written over the selected attributes.
  THtFlagScope guard(Filling);
  if (IsDropDown) {
    // A drop-down shows the options' text (their markup stripped).
    std::vector<WString> labels;
    labels.reserve(Options.size());
    for (TElement* o : Options) labels.push_back(OptionText(*o));
    Control->SetItems(labels);
    Control->SetItemIndex(SelectedIndex);
  } else {
    Control->SetMultiSelect(Multiple);
    // A list box receives the options' markup, unlike the drop-down above, which gets bare text.
    Control->SetItems(OptionTexts);
    if (Multiple) {
      // SelectedIndex holds one option only, so a multiple selection is restored from the
      // attributes.
      for (size_t i = 0; i < Options.size(); ++i)
        if (Options[i]->HasAttribute(u"selected")) Control->SetItemSelected(int32_t(i), true);
    } else {
      Control->SetItemIndex(SelectedIndex);
    }
  }
}

void TSelectElement::ControlChanged() {
  if (Filling) return;
  SelectedIndex = Control ? Control->GetItemIndex() : SelectedIndex;
  // The choice is written into the options, so that saved HTML keeps it.
  for (size_t i = 0; i < Options.size(); ++i) {
    TElement* o = Options[i];
    // A drop-down or single list has one selected item, found by its index; a multiple list has to
    // be asked item by item.
    const bool selected =
        Control ? (IsDropDown || !Multiple ? int32_t(i) == SelectedIndex : Control->IsItemSelected(int32_t(i)))
                : int32_t(i) == SelectedIndex;
    // Only attributes that disagree with the choice are touched, so options that did not change
    // cause no attribute writes.
    if (selected && !o->AttributeIs(u"selected", u"true")) o->SetAttributeValue(u"selected", u"true");
    else if (!selected && o->HasAttribute(u"selected")) o->Attributes->Remove(u"selected");
  }
  InvalidateStyle(false);
  if (THtDocument* d = Doc()) d->Repaint();
  RaiseEvent("change");
}

void TSelectElement::LayoutElement() {
  if (HasFlag(nfDying)) return;
  IsDropDown = GetAttribute(u"size").empty();
  if (!Control) {
    Control = RequestControl(IsDropDown ? THtControlKind::ckComboBox : THtControlKind::ckListBox);
    if (Control) {
      SyncControlFont();
      // Filled before OnChange is bound, so the starting selection raises no change event.
      FillControl();
      Control->SetEnabled(!HasAttribute(u"disabled"));
      BindControlEvents();
      Control->OnChange = [this] { ControlChanged(); };
      if (THtDocument* d = Doc(); d && d->AfterControlCreated) d->AfterControlCreated(this, Control.get());
    }
  }
  TBaseInputElement::LayoutElement();
}

void TSelectElement::AfterLayout() {
  if (LineBlocks.empty()) return;
  SyncBoxToLine();
  PlaceControl();
}

bool TSelectElement::GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) {
  KeepRatio = false;
  TBaseElementStyle* s = GetStyle();
  if (!s) return false;
  // Room beside the text for the control's own parts: a widest option of 76 gives a width of 100.
  Width = float(NaturalWidth + 24);
  // A drop-down is at least as wide as its widget wants to be.
  if (Control && IsDropDown)
    Width = std::max(Width, float(RoundEven(float(Control->GetNaturalWidth()) / ZoomOf(*this))));
  const float font = FontPx(*this);
  if (const int32_t rows = ListRows(); rows > 0) {
    // Each row takes one and a quarter font sizes: 4 rows at 16 pixels give 80, plus 4 makes 84.
    Height = font * 1.25f * float(rows) + 4;
  } else if (Control) {
    // The natural height includes the zoom, which layout applies again, so it is divided out
    // first.
    Height = float(RoundEven(float(Control->GetNaturalHeight()) / ZoomOf(*this)));
  } else {
    Height = font + 8;
  }
  return true;
}

void TSelectElement::PaintContent(TFlow*, const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  if (!s || s->ZIndex != P.Layer || Control) return;
  // In paged output the choice appears as bare text, without frame or arrow.
  if (P.Layout->Paged) {
    PaintPlainFace(P, GetDisplayText(), false);
    return;
  }
  // Headless: the selected option of a drop-down, the first rows of a list.
  if (IsDropDown) {
    PaintPlainFace(P, GetDisplayText(), true);
    // The drop-down's arrow at the right end.
    TRectF r;
    GetContentRect(r);
    RectFOffset(r, P.OffsetX, P.OffsetY);
    // The arrow is 8 wide and 5 high. With the right edge at 100 its centre is 91, so it spans 87
    // to 95. A box of 24 or less is left without one.
    const float cx = r.Right - 9, cy = (r.Top + r.Bottom) * 0.5f;
    if (r.Right - r.Left > 24) {
      std::unique_ptr<THtPath> arrow = P.Canvas->ClassType().PathClass().Create(0);
      arrow->StartFigure();
      arrow->AddLine(cx - 4, cy - 2, cx + 4, cy - 2);
      arrow->AddLine(cx + 4, cy - 2, cx, cy + 3);
      arrow->CloseFigure();
      P.Canvas->FillPath(P.Canvas->GetSolidBrush(0xFF505050), *arrow);
    }
    return;
  }
  WString lines;
  // One option for each line; PaintPlainFace stops at the bottom edge, so a long list shows its
  // first rows only.
  for (size_t i = 0; i < Options.size(); ++i) lines += (i ? u"\n" : u"") + OptionText(*Options[i]);
  PaintPlainFace(P, lines, true);
}

// ---- Text area --------------------------------------------------------------------------

namespace {

// Reads direct text nodes only; text inside child elements is left out.
WString ChildText(TElement& E) {
  WString text;
  for (int32_t i = 0, n = E.GetCount(); i < n; ++i)
    if (TElement* c = E.GetChildElement(i); c && c->IsTextNode()) text += c->GetInnerText();
  return text;
}

}  // namespace

WString TTextAreaElement::GetValue() { return Control ? Control->GetText() : ChildText(*this); }

// Updates the control first and the tree second, each only if its text differs. The flag keeps
// MemoChanged silent, so a value set by code raises no change event.
void TTextAreaElement::SetValue(const WString& Text) {
  if (Control && Control->GetText() != Text) {
    THtFlagScope guard(WritingBack);
    Control->SetText(Text);
  }
  if (ChildText(*this) != Text) SetText(Text);
}

bool TTextAreaElement::GetDisabled() { return Control ? !Control->IsEnabled() : Disabled || HasAttribute(u"disabled"); }

void TTextAreaElement::SetDisabled(bool Value) {
  Disabled = Value;
  if (Control) Control->SetEnabled(!Value);
}

void TTextAreaElement::AttributeChanged(std::string_view Name, const WString& Value) {
  TBaseInputElement::AttributeChanged(Name, Value);
  if (Name == "disabled") SetDisabled(true);
}

void TTextAreaElement::MemoChanged() {
  // Without this test, text set by the code itself would be written back into the element and
  // reported as an edit.
  if (WritingBack || !Control) return;
  {
    // The edited text becomes the element's text.
    THtFlagScope guard(WritingBack);
    const WString text = Control->GetText();
    // The block ends before the event is raised, so the flag is already down when handlers run and
    // their own changes are not swallowed.
    if (ChildText(*this) != text) SetText(text);
  }
  if (THtDocument* d = Doc()) d->Repaint();
  RaiseEvent("change");
}

void TTextAreaElement::LayoutElement() {
  if (HasFlag(nfDying)) return;
  int32_t n = 0;
  // Zero stands for a missing, invalid or non-positive number and selects the defaults in
  // GetIntrinsicSize. The cap keeps the sizes within bounds.
  Cols = HtParseFormInt(GetAttribute(u"cols"), n) && n > 0 ? std::min(n, 10000) : 0;
  Rows = HtParseFormInt(GetAttribute(u"rows"), n) && n > 0 ? std::min(n, 10000) : 0;
  if (!Control) {
    Control = RequestControl(THtControlKind::ckMemo);
    if (Control) {
      SyncControlFont();
      TBaseElementStyle* s = GetStyle();
      Control->SetVerticalScrollBar(!(s && s->GetOverflowY() == TElementOverflow::eoHidden));
      if (AttributeIs(u"border", u"0")) Control->SetFrame(false);
      if (HasAttribute(u"readonly")) Control->SetReadOnly(true);
      {
        THtFlagScope guard(WritingBack);
        Control->SetText(ChildText(*this));
      }
      // Disabled counts if either the stored flag or the attribute says so, but only while there
      // is no control to ask. The new control is already in place here, so its own state is what
      // GetDisabled reads.
      Control->SetEnabled(!GetDisabled());
      BindControlEvents();
      Control->OnChange = [this] { MemoChanged(); };
      if (THtDocument* d = Doc(); d && d->AfterControlCreated) d->AfterControlCreated(this, Control.get());
    }
  }
  TBaseInputElement::LayoutElement();
}

void TTextAreaElement::AfterLayout() {
  if (LineBlocks.empty()) return;
  SyncBoxToLine();
  PlaceControl();
}

bool TTextAreaElement::GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) {
  KeepRatio = false;
  const float font = FontPx(*this);
  // A column counts as half a font size and a row as a whole one. At 16 pixels, 40 columns and 4
  // rows give 320 by 68, and the defaults of 20 and 2 give 160 by 36.
  Width = float(RoundEven(font * float(Cols > 0 ? Cols : 20) * 0.5f));
  Height = font * float(Rows > 0 ? Rows : 2) + 4;
  return true;
}

void TTextAreaElement::PaintContent(TFlow*, const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  if (!s || s->ZIndex != P.Layer || Control) return;
  PaintPlainFace(P, ChildText(*this), true);
}

}  // namespace ht
