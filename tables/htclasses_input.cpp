// The input element: kinds by "type", the checked state and radio groups,
// the hosted edit of text-like fields, sizes, faces and mouse handling.
#include <algorithm>
#include <cmath>

#include "base/htutils_ascii.h"
#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_style.h"
#include "tables/htclasses.h"

namespace ht {

// Serves four kinds of field with one class: kind 1 is a check box, 2 a radio button, 3 a button
// and 0 an edit for text. The kind comes from the type attribute, is read at the first style
// calculation and again at each attribute change, and steers sizes, painting and mouse handling.
// Kind 0 alone asks for a platform control, at layout; the others are drawn on the canvas. Typed
// text flows into the value attribute and assigned values flow into the control, with the flag
// SettingValue keeping the two directions from calling each other in circles.
HT_DEFINE_NODE_CLASS(TInputElement, TBaseInputElement)

namespace {

// Letter case is ignored on both sides. The length test comes first and keeps the index inside B.
bool EqualsAscii(WStringView A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != char16_t(AsciiLower(B[i]))) return false;
  return true;
}

// Null without a style or a font collection, so callers test the result. The font comes from the
// collection and is set to the element's pixel scale before anyone measures with it.
THtFont* InputFont(TElement& E, THtFontCollection* Fonts) {
  TBaseElementStyle* s = E.GetStyle();
  if (!s || !Fonts) return nullptr;
  std::string family;
  s->GetFontFamily(family);
  THtFont& font = Fonts->GetFont(Utf8ToWide(family), s->GetFontStylesWithoutLines(), s->FontSize * s->Zoom);
  font.SetScale(E.GetPixelScale());
  return &font;
}

}  // namespace

// Accepts blanks around an optional sign and decimal digits, and nothing else. Value is written on
// success only, so a caller's default survives a failure. " 12 " gives 12 and "-5" gives -5, while
// "", "+" and "12px" fail.
bool HtParseFormInt(WStringView Text, int32_t& Value) {
  size_t i = 0, n = Text.size();
  while (i < n && (Text[i] == u' ' || Text[i] == u'\t')) ++i;
  while (n > i && (Text[n - 1] == u' ' || Text[n - 1] == u'\t')) --n;
  bool negative = false;
  if (i < n && (Text[i] == u'-' || Text[i] == u'+')) negative = Text[i++] == u'-';
  if (i == n) return false;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    v = v * 10 + (Text[i] - u'0');
    // Tested after each digit, so the 64-bit sum cannot overflow however long the text is.
    // 2147483647 passes and 2147483648 fails; the sign is applied later, so -2147483648 fails too.
    if (v > INT32_MAX) return false;
  }
  Value = int32_t(negative ? -v : v);
  return true;
}

uint8_t TInputElement::KindOfType(WStringView Type) {
  if (EqualsAscii(Type, "check") || EqualsAscii(Type, "checkbox")) return 1;
  if (EqualsAscii(Type, "radio")) return 2;
  if (EqualsAscii(Type, "button") || EqualsAscii(Type, "submit") || EqualsAscii(Type, "reset") ||
      EqualsAscii(Type, "color"))
    return 3;
  // A missing or unknown type ends here as well, so such a field is edited as text.
  return 0;
}

// ---- Value, disabled and checked --------------------------------------------------

WString TInputElement::GetValue() {
  // While a control exists its text is the value, even if the attribute has not caught up.
  if (Control) return Control->GetText();
  if (InputKind == 1 || InputKind == 2) return IsChecked() ? u"true" : u"false";
  return WString(GetAttribute(u"value"));
}

// SetText can fire OnChange, and SetAttribute can lead to AttributeChanged, which calls back here.
// The flag ends that second call at once and keeps EditChanged from writing the attribute; the
// comparisons save writes that would change nothing.
void TInputElement::SetValue(const WString& Text) {
  if (SettingValue) return;
  THtFlagScope guard(SettingValue);
  if (Control && Control->GetText() != Text) Control->SetText(Text);
  if (GetAttribute(u"value") != Text) SetAttribute(u"value", Text);
  if (Document) Document->Invalidate(TInvalidateKind::ikRepaint);
}

bool TInputElement::GetDisabled() {
  // Only a text field with a control asks the control; the drawn kinds have the stored flag as
  // their whole state.
  if (InputKind != 0 || !Control) return Disabled;
  return !Control->IsEnabled();
}

void TInputElement::SetDisabled(bool Value) {
  Disabled = Value;
  if (InputKind == 0 && Control) Control->SetEnabled(!Value);
  if (THtDocument* d = Doc()) d->Repaint();
}

// Keeps the flag, the attribute and the pseudo-class in step, then clears the rest of a radio
// button's group. Each cleared button passes through this same method with false, which skips the
// group walk, and so raises its own change event before this button raises its own.
void TInputElement::SetChecked(bool Checked) {
  SetFlag(nfChecked, Checked);
  if (Checked) {
    if (!AttributeIs(u"checked", u"true")) SetAttributeValue(u"checked", u"true");
  } else if (HasAttribute(u"checked")) {
    Attributes->Remove(u"checked");
  }
  if (TBaseElementStyle* s = GetStyle()) s->SetPseudoClassState(TCSSPseudoClass::pcChecked, Checked);
  // A radio button's group: every input of the document with the same
  // name. The names are compared as they stand, so that no character of a
  // name (quotes included) changes which elements belong to the group.
  if (Checked && InputKind == 2 && Document) {
    const WString name(GetAttribute(u"name"));
    // An explicit stack walks the whole tree from the document element. Children are pushed last
    // to first, so they come off in document order.
    std::vector<TElement*> stack{Document->DocumentElement()};
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      for (int32_t i = e->GetCount() - 1; i >= 0; --i)
        if (TElement* c = e->GetChildElement(i); c && !c->IsTextNode()) stack.push_back(c);
      auto* other = dynamic_cast<TInputElement*>(e);
      if (other && other != this && other->IsChecked() && other->GetAttribute(u"name") == name)
        other->SetChecked(false);
    }
  }
  InvalidateStyle(false);
  if (Document) {
    Document->Invalidate(TInvalidateKind::ikRestyle);
    Document->Invalidate(TInvalidateKind::ikRepaint);
  }
  RaiseEvent("change");
}

// The value attribute wins. Submit and reset fall back to a fixed word, while the other button
// types without a value get an empty label.
WString TInputElement::ButtonLabel() {
  WString label(GetAttribute(u"value"));
  if (label.empty()) {
    const WStringView type = GetAttribute(u"type");
    if (EqualsAscii(type, "submit")) label = u"Submit";
    else if (EqualsAscii(type, "reset")) label = u"Reset";
  }
  return label;
}

// ---- Attributes and style -----------------------------------------------------------

void TInputElement::AttributeChanged(std::string_view Name, const WString& Value) {
  TBaseInputElement::AttributeChanged(Name, Value);
  // Worked out again for whichever attribute changed, since it may have been the type. The checked
  // branch then turns any kind but radio into a check box.
  InputKind = KindOfType(GetAttribute(u"type"));
  if (Name == "checked") {
    if (InputKind != 2) InputKind = 1;
    SetFlag(nfChecked, true);
    if (TBaseElementStyle* s = GetStyle()) s->SetPseudoClassState(TCSSPseudoClass::pcChecked, true);
  } else if (Name == "disabled") {
    SetDisabled(true);
  } else if (Name == "size") {
    int32_t n = 0;
    // A size of 20 becomes a width of 20em. Zero, negative numbers and text that is no number
    // leave the width alone.
    if (HtParseFormInt(Value, n) && n > 0) AddPresentationalStyle("width: " + std::to_string(n) + "em");
  } else if (Name == "value") {
    SetValue(Value);
  } else if (Name == "maxlength" && Control) {
    int32_t n = 0;
    Control->SetMaxLength(HtParseFormInt(Value, n) ? n : 0);
  }
}

bool TInputElement::CalculateStyle(TCSSStyleSheet* Sheet) {
  // The flag makes this a one-time step; without it each recalculation would add the width style
  // again.
  if (!AttributesRead) {
    // First style: the attributes the parser set.
    AttributesRead = true;
    InputKind = KindOfType(GetAttribute(u"type"));
    if (HasAttribute(u"checked")) {
      if (InputKind != 2) InputKind = 1;
      SetFlag(nfChecked, true);
    }
    if (HasAttribute(u"disabled")) Disabled = true;
    int32_t n = 0;
    if (HtParseFormInt(GetAttribute(u"size"), n) && n > 0)
      AddPresentationalStyle("width: " + std::to_string(n) + "em");
  }
  const bool result = TBaseInputElement::CalculateStyle(Sheet);
  if (TBaseElementStyle* s = GetStyle()) {
    s->SetPseudoClassState(TCSSPseudoClass::pcChecked, IsChecked());
    if (InputKind == 0) {
      // Only an empty required field is invalid; a text field that is not required counts as valid
      // whatever it holds.
      const bool invalid = HasAttribute(u"required") && GetValue().empty();
      s->SetPseudoClassState(TCSSPseudoClass::pcInvalid, invalid);
      s->SetPseudoClassState(TCSSPseudoClass::pcValid, !invalid);
    }
  }
  SyncControlFont();
  return result;
}

void TInputElement::InvalidateStyle(bool Deep) {
  TBaseInputElement::InvalidateStyle(Deep);
  if (InputKind != 0 && Document) Document->Invalidate(TInvalidateKind::ikRepaint);
}

// ---- Layout -----------------------------------------------------------------------

void TInputElement::CreateEdit() {
  Control = RequestControl(THtControlKind::ckEdit);
  if (!Control) return;
  SyncControlFont();
  const WStringView type = GetAttribute(u"type");
  Control->SetPassword(EqualsAscii(type, "password"));
  // A maximum length that is no integer is ignored (no limit).
  int32_t n = 0;
  if (HtParseFormInt(GetAttribute(u"maxlength"), n) && n > 0) Control->SetMaxLength(n);
  if (AttributeIs(u"border", u"0")) Control->SetFrame(false);
  if (HasAttribute(u"readonly")) Control->SetReadOnly(true);
  if (HasAttribute(u"placeholder")) Control->SetPlaceholder(WString(GetAttribute(u"placeholder")));
  // The text is set before OnChange is bound, so the starting value raises no change event.
  Control->SetText(WString(GetAttribute(u"value")));
  Control->SetEnabled(!Disabled);
  BindControlEvents();
  Control->OnChange = [this] { EditChanged(); };
  // Called last, so the hook receives a control that is already filled and bound.
  if (THtDocument* d = Doc(); d && d->AfterControlCreated) d->AfterControlCreated(this, Control.get());
}

void TInputElement::EditChanged() {
  // The typed text becomes the "value" attribute, so that the document is
  // saved and exported with it.
  if (!SettingValue) {
    // With the flag held, a write to the attribute that comes back to SetValue ends there, and the
    // control is not handed its own text again. If the flag was already set, SetValue caused the
    // change and writes the attribute itself.
    THtFlagScope guard(SettingValue);
    const WString text = Control ? Control->GetText() : WString();
    if (GetAttribute(u"value") != text) SetAttribute(u"value", text);
  }
  InvalidateStyle(false);
  if (THtDocument* d = Doc()) d->Repaint();
  RaiseEvent("change");
}

void TInputElement::LayoutElement() {
  if (HasFlag(nfDying)) return;
  // Tried at each layout until a control exists. In a document without a host none ever comes, and
  // the field stays with its painted face.
  if (InputKind == 0 && !Control) CreateEdit();
  TBaseInputElement::LayoutElement();
}

float TInputElement::FieldBaseline(float Height) {
  // A box or circle has no line of text to align, so nine tenths of its height serve: 14 high puts
  // the baseline 12.6 below the top margin.
  if (InputKind == 1 || InputKind == 2) return MarginTop + 0.9f * ContentHeight;
  return TBaseInputElement::FieldBaseline(Height);
}

void TInputElement::AfterLayout() {
  if (LineBlocks.empty()) return;
  SyncBoxToLine();
  PlaceControl();
}

bool TInputElement::GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) {
  TBaseElementStyle* s = GetStyle();
  KeepRatio = false;
  if (!s) return false;
  const float fontPx = float(RoundEven(s->FontSize));
  if (InputKind == 1 || InputKind == 2) {
    // round(zoom x 14) CSS pixels; layout applies the zoom to intrinsic
    // sizes, so the size is given before it.
    const float zoom = s->Zoom > 0 ? s->Zoom : 1;
    // At zoom 1.1, 15.4 rounds to 15 and the size given is 15 / 1.1, about 13.64. Zoomed by layout
    // that is 15 again, so the box ends on whole pixels.
    Width = Height = float(RoundEven(zoom * 14)) / zoom;
    KeepRatio = true;
    return true;
  }
  if (InputKind == 3) {
    THtFont* font = InputFont(*this, Document ? Document->GetFontCollection() : nullptr);
    const WString label = ButtonLabel();
    float w = 0;
    if (font && Document && Document->GetCanvasClass())
      w = Document->GetCanvasClass()->TextWidth(label, *font, HtDefaultTextStyle(), 1.0f);
    // The label is measured in the scaled font, so the scale is divided out again: 60 at scale 1.5
    // gives 40, plus 16 for the sides makes 56. The floor of 0.01 prevents a division by zero.
    Width = float(RoundEven(w / std::max(0.01f, GetPixelScale()))) + 16;
    Height = fontPx + 4 + 4;
    return true;
  }
  Width = 150;
  const float zoom = Document && Document->GetZoom() > 0 ? Document->GetZoom() : 1;
  // The control's natural height includes the zoom, which is divided out: 33 at zoom 1.5 gives 22.
  // Without a control a 16 pixel font gives the same 22.
  Height = Control ? float(RoundEven(float(Control->GetNaturalHeight()) / zoom)) : fontPx + 6;
  if (s->HasBorder()) Height += 4;
  return true;
}

// ---- Painting -----------------------------------------------------------------------

void TInputElement::PaintBackground(const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  if (!s) return;
  // A radio button whose appearance is no longer radio is treated as an ordinary box: it gets its
  // CSS background here, and PaintContent leaves it to TElement.
  const bool radioLike = InputKind == 2 && s->GetAppearance() != TCSSAppearance::caRadio;
  if (InputKind == 3 || radioLike || (InputKind == 0 && s->HasBackgroundColor())) TElement::PaintBackground(P);
}

void TInputElement::PaintContent(TFlow* F, const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  THtCanvas* canvas = P.Canvas;
  if (!s || !canvas) return;
  if (InputKind == 2 && s->GetAppearance() != TCSSAppearance::caRadio) return TElement::PaintContent(F, P);
  // Draws only in the pass for its own z-index, so that it is stacked correctly and not painted in
  // other layers.
  if (s->ZIndex != P.Layer) return;
  TRectF r;
  GetContentRect(r);
  RectFOffset(r, P.OffsetX, P.OffsetY);
  const int32_t dpi = Doc() ? Doc()->DPI : 96;
  const bool hover = s->PseudoClassState.Contains(TCSSPseudoClass::pcHover);
  const bool active = s->PseudoClassState.Contains(TCSSPseudoClass::pcActive);
  if (InputKind == 1 || InputKind == 2) {
    if (s->GetOpacity() == 0) return;
    if (InputKind == 1)
      canvas->DrawCheckBox(r, dpi, IsChecked(), active, hover, GetDisabled());
    else
      canvas->DrawRadioButton(r, dpi, IsChecked(), active, hover, GetDisabled());
    return;
  }
  if (InputKind == 3) {
    if (s->GetOpacity() == 0) return;
    TRectF face{r.Left - PaddingLeft, r.Top - PaddingTop, r.Right + PaddingRight, r.Bottom + PaddingBottom};
    // A CSS border or background replaces the platform's button face; with either one only the
    // label is drawn here.
    if (!s->HasBorder() && !s->HasBackgroundColor()) canvas->DrawButtonFace(face, dpi, false, active, hover, GetDisabled());
    THtFont* font = InputFont(*this, P.Fonts);
    if (!font) return;
    const WString label = ButtonLabel();
    THtTextStyle style;
    style.Init();
    style.Color = GetDisabled() ? 0xFF808080u : (s->GetColor() | 0xFF000000u);
    style.RightToLeft = s->Direction == TCSSDirection::cdRTL;
    const float w = canvas->ClassType().TextWidth(label, *font, style, 1.0f);
    // Centres the label by moving its left edge: 60 wide in a box of 100 starts 20 from the left.
    // A label wider than the box starts left of it and overhangs both sides.
    const TRectF t{r.Left + (r.Right - r.Left - w) * 0.5f,
                   r.Top + float(RoundEven((r.Bottom - r.Top - font->LineHeight) * 0.5f)), r.Right, r.Bottom};
    canvas->DrawText(label, t, *font, style);
    return;
  }
  // The control shows its own text, so nothing is drawn on the canvas for it.
  if (Control) {
    if (!Control->IsVisible() && IsVisible()) Control->SetVisible(true);
    return;
  }
  // No control (headless or paged): the value as text in a plain frame.
  WString text = GetValue();
  // One bullet for each character, so the painted face shows the length of the password and not
  // its text.
  if (EqualsAscii(GetAttribute(u"type"), "password")) text.assign(text.size(), u'\x2022');
  PaintPlainFace(P, text, true);
}

// ---- Mouse ---------------------------------------------------------------------------

void TInputElement::DoMouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift) {
  TBaseInputElement::DoMouseButton(X, Y, Down, Shift);
  if (HasAttribute(u"readonly") || HasFlag(nfDying)) return;
  // The state changes on release, not on press. A check box toggles, but a radio button can only
  // be switched on by a click; it goes off when another of its group is checked.
  if ((InputKind == 1 || InputKind == 2) && !Down && !GetDisabled()) {
    if (InputKind == 1)
      SetChecked(!IsChecked());
    else if (!IsChecked())
      SetChecked(true);
    return;
  }
  if (!Down && Control) Control->SetFocus();
}

}  // namespace ht
