// The form fields' common part: asking the host for a control, binding its
// focus, blur and mouse events, keeping its font and place in step with the
// element, and the plain face of a field without a control.
#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_style.h"
#include "tables/htclasses.h"

namespace ht {

// Joins an element of the document to a platform control that the document's host creates. Derived
// fields request the control during layout and bind its events; after layout its font, colours,
// rectangle and visibility are brought up to date. Focus travels the other way: the control
// reports enter and exit, and these set the pseudo-classes and raise the events. The element owns
// the control and unhooks it before releasing it. A field without a control paints its text
// itself.
HT_DEFINE_NODE_CLASS(TBaseInputElement, TElement)

TBaseInputElement::~TBaseInputElement() {
  // Set before the control goes: RequestControl refuses a dying element, so nothing called during
  // teardown can create a new control.
  SetFlag(nfDying, true);
  if (Control) {
    // The control's events no longer reach the element.
    Control->OnChange = nullptr;
    Control->OnEnter = nullptr;
    Control->OnExit = nullptr;
    Control->OnMouseMove = nullptr;
    Control.reset();
  }
}

// Null is a normal result, so callers must check it: without a document or host, in paged output
// or while dying, the field lives without a control. A new control stays hidden until it has been
// placed.
std::unique_ptr<THtPlatformControl> TBaseInputElement::RequestControl(THtControlKind Kind) {
  THtDocument* d = Doc();
  if (!d || !d->ControlHost || InPagedOutput() || HasFlag(nfDying)) return nullptr;
  std::unique_ptr<THtPlatformControl> c = d->ControlHost->CreateControl(Kind, this);
  if (c) c->SetVisible(false);
  return c;
}

void TBaseInputElement::BindControlEvents() {
  if (!Control) return;
  Control->OnEnter = [this] { SetFocusState(true); };
  Control->OnExit = [this] { SetFocusState(false); };
  Control->OnMouseMove = [this](int32_t X, int32_t Y, uint32_t Shift) {
    if (THtDocument* d = Doc()) {
      // X and Y count from the control's corner, so its bounds are added: with the control at 40,
      // 100 a move to 5, 3 is passed on as 45, 103.
      const TRect b = Control->GetBounds();
      d->MouseMove(b.Left + X, b.Top + Y, Shift);
    }
  };
}

void TBaseInputElement::SyncControlFont() {
  TBaseElementStyle* s = GetStyle();
  if (!Control || !s) return;
  std::string family;
  s->GetFontFamily(family);
  Control->SetFont(family, float(RoundEven(s->FontSize * s->Zoom)), s->GetColor());
  // The alpha byte is forced to full, so a half-transparent CSS colour reaches the control opaque.
  if (s->HasBackgroundColor()) Control->SetBackgroundColor(s->GetBackgroundColor() | 0xFF000000u);
}

// Shifts an inline-block box onto its line block; a block at X 30 and a box at 10 give a shift of
// 20. AfterLayout calls this before PlaceControl, so that the control follows the moved box.
void TBaseInputElement::SyncBoxToLine() {
  THtLineBlock* b = LineBlocks.empty() ? nullptr : LineBlocks.GetItem(0);
  TBaseElementStyle* s = GetStyle();
  if (!b || !s || s->Display != TDisplayStyle::dsInlineBlock) return;
  if (b->Y != BoxRect.Top || b->X != BoxRect.Left) OffsetBoxRect(b->X - BoxRect.Left, b->Y - BoxRect.Top);
}

void TBaseInputElement::PlaceControl() {
  if (!Control) return;
  if (Document) Document->NoteControlPlacer(this);
  LayoutZoom = Document && Document->GetZoom() > 0 ? Document->GetZoom() : 1;
  SyncControlFont();
  TRectF content;
  GetContentRect(content);
  const float left = GetRealLeft(), top = GetRealTop();
  // Document coordinates, which must be current before Place is called. Visibility is set last, so
  // that a hidden control first appears at its new place.
  Control->DocRect = {left + content.Left, top + content.Top, left + content.Right, top + content.Bottom};
  Control->Place();
  TBaseElementStyle* s = GetStyle();
  Control->SetVisible(IsVisible() && s && s->GetOpacity() != 0);
}

void TBaseInputElement::FixupStyle() {
  // SyncBoxToLine moves inline-block boxes only, so a plain inline field becomes one here.
  if (Style && Style->Display == TDisplayStyle::dsInline) Style->Display = TDisplayStyle::dsInlineBlock;
  TElement::FixupStyle();
}

bool TBaseInputElement::LayoutVertical() {
  const bool result = TElement::LayoutVertical();
  if (THtLineBlock* b = LineBlocks.empty() ? nullptr : LineBlocks.GetItem(0)) b->Baseline = FieldBaseline(b->Height);
  return result;
}

// Distance from the top of the margin box to the text's baseline. With border 1, padding 2,
// content height 20, line height 16 and ascent 12, 4 are free, so the result is 3 + 2 + 12 = 17.
// Without a style or fonts the bottom edge serves.
float TBaseInputElement::FieldBaseline(float Height) {
  TBaseElementStyle* s = GetStyle();
  THtFontCollection* fonts = Document ? Document->GetFontCollection() : nullptr;
  if (!s || !fonts) return Height;
  std::string family;
  s->GetFontFamily(family);
  THtFont& font = fonts->GetFont(Utf8ToWide(family), s->GetFontStylesWithoutLines(), s->FontSize * s->Zoom);
  font.SetScale(GetPixelScale());
  const float top = MarginTop + BorderTop + PaddingTop;
  // A single-line face centres its text; a taller one starts at the top.
  const float free = ContentHeight - font.LineHeight;
  return top + (free > font.LineHeight ? 1.0f : std::max(0.0f, float(RoundEven(free * 0.5f)))) + font.Ascent;
}

void TBaseInputElement::Hide() {
  if (Control && Control->IsVisible()) Control->SetVisible(false);
}

void TBaseInputElement::SetFocus() {
  if (Control) Control->SetFocus();
}

// Runs when the control reports the change, not when SetFocus asks for it. The event comes last,
// so handlers find the pseudo-classes already set.
void TBaseInputElement::SetFocusState(bool Focused) {
  if (TBaseElementStyle* s = GetStyle()) s->SetPseudoClassState(TCSSPseudoClass::pcFocus, Focused);
  for (TElement* p = GetParentElement(); p; p = p->GetParentElement())
    if (TBaseElementStyle* s = p->GetStyle()) s->SetPseudoClassState(TCSSPseudoClass::pcFocusWithin, Focused);
  if (THtDocument* d = Doc()) d->Repaint();
  RaiseEvent(Focused ? "focus" : "blur");
}

void TBaseInputElement::RaiseEvent(std::string_view Name) {
  FireEvent(Name, 0);
  if (THtDocument* d = Doc()) d->ProcessEvents();
}

void TBaseInputElement::PaintPlainFace(const TPaintContext& P, const WString& Text, bool Frame) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = GetStyle();
  if (!canvas || !s || !P.Fonts) return;
  TRectF r;
  GetContentRect(r);
  RectFOffset(r, P.OffsetX, P.OffsetY);
  if (!canvas->IsRectVisible(r)) return;
  if (Frame && !s->HasBorder() && !AttributeIs(u"border", u"0")) {
    TRectF f{r.Left - PaddingLeft, r.Top - PaddingTop, r.Right + PaddingRight, r.Bottom + PaddingBottom};
    // The half-pixel inset puts the one-pixel pen on whole pixels inside the padding box.
    canvas->StrokeRectF(canvas->GetPen(0xFF808080, 1), {f.Left + 0.5f, f.Top + 0.5f, f.Right - 0.5f, f.Bottom - 0.5f});
  }
  if (Text.empty()) return;
  std::string family;
  s->GetFontFamily(family);
  THtFont& font = P.Fonts->GetFont(Utf8ToWide(family), s->GetFontStylesWithoutLines(), s->FontSize * s->Zoom);
  font.SetScale(GetPixelScale());
  THtTextStyle style;
  style.Init();
  style.Color = GetDisabled() ? 0xFF808080u : (s->GetColor() | 0xFF000000u);
  style.RightToLeft = s->Direction == TCSSDirection::cdRTL;
  THtCanvasStateGuard guard(*canvas);
  canvas->IntersectClipRect(r);
  // One line per line of the text; a single line is centred vertically.
  const bool multiline = Text.find(u'\n') != WString::npos;
  const float h = r.Bottom - r.Top;
  float y = multiline ? r.Top + 1 : r.Top + std::max(0.0f, float(RoundEven((h - font.LineHeight) * 0.5f)));
  size_t start = 0;
  // Stops at the first line that would start below the box. Empty lines draw nothing but still
  // take up a line's height.
  while (start <= Text.size() && y < r.Bottom) {
    size_t end = Text.find(u'\n', start);
    if (end == WString::npos) end = Text.size();
    WStringView line(Text.data() + start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (!line.empty()) canvas->DrawText(line, {r.Left + 2, y, r.Right - 2, y + font.LineHeight}, font, style);
    y += font.LineHeight;
    start = end + 1;
  }
}

}  // namespace ht
