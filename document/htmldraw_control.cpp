// The "control" element and the control host's named kinds: a control is
// made only by a factory the host registered under the element's "type"
// (an allow-list), on the first layout outside paged output, placed at the
// element's content box after every layout and freed with the element.
#include <algorithm>

#include "base/htutils_ascii.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"

namespace ht {

// ---- Named kinds of the host ------------------------------------------------------

namespace {

std::string LowerName(const std::string& Name) {
  std::string s = Name;
  for (char& c : s) c = AsciiLower(c);
  return s;
}

}  // namespace

std::unique_ptr<THtPlatformControl> THtControlHost::CreateNamedControl(const std::string& Name, TElement* Element) {
  const auto it = Factories.find(LowerName(Name));
  if (it == Factories.end() || !it->second) return nullptr;
  return it->second(Element);
}

// Names are stored in ASCII lower case, so registering "Chart" and then "chart" replaces the first
// factory. A null factory removes the entry; a real one under an empty name is ignored.
void THtControlHost::RegisterFactory(const std::string& Name, TFactory Factory) {
  if (!Factory) {
    Factories.erase(LowerName(Name));
    return;
  }
  if (!Name.empty()) Factories[LowerName(Name)] = std::move(Factory);
}

bool THtControlHost::HasFactory(const std::string& Name) const { return Factories.count(LowerName(Name)) != 0; }

// ---- The control element ------------------------------------------------------------

TControlElement::TControlElement() = default;

// The flag goes up before the control is freed, so a layout reached during its teardown returns at
// once in LayoutElement and makes no new control.
TControlElement::~TControlElement() {
  SetFlag(nfDying, true);
  Control.reset();
}

void TControlElement::FixupStyle() {
  if (Style && Style->Display == TDisplayStyle::dsInline) Style->Display = TDisplayStyle::dsInlineBlock;
  TElement::FixupStyle();
}

void TControlElement::AttributeChanged(std::string_view Name, const WString& Value) {
  TElement::AttributeChanged(Name, Value);
  if (Name == "name") ControlName = WideToUtf8(Value);
}

// Leaves Control null when there is no host, no type or no factory for it, or in paged output;
// LayoutElement then tries again on the next pass.
void TControlElement::CreateControl() {
  auto* doc = static_cast<THtDocument*>(Document);
  if (Control || !doc || !doc->ControlHost || GetLayoutContext().Paged) return;
  const std::string kind = WideToUtf8(WString(GetAttribute(u"type")));
  if (kind.empty()) return;
  Control = doc->ControlHost->CreateNamedControl(kind, this);
  if (!Control) return;
  // Hidden until AfterLayout has given it a place.
  Control->SetVisible(false);
  if (doc->AfterControlCreated) doc->AfterControlCreated(this, Control.get());
}

void TControlElement::SyncFont() {
  TBaseElementStyle* s = GetStyle();
  if (!Control || !s) return;
  std::string family;
  s->GetFontFamily(family);
  Control->SetFont(family, s->FontSize * s->Zoom, 0);
  // A negative ControlHeight means not measured yet. The first natural height of zero or more is
  // kept, converted from host to document pixels: 30 at zoom 1.5 gives 20.
  if (ControlHeight < 0) {
    const float zoom = Document && Document->GetZoom() > 0 ? Document->GetZoom() : 1;
    const int32_t h = Control->GetNaturalHeight();
    if (h >= 0) ControlHeight = int32_t(RoundEven(float(h) / zoom));
  }
}

void TControlElement::LayoutElement() {
  if (HasFlag(nfDying)) return;
  if (!Control) {
    CreateControl();
    // Measures ControlHeight before the base layout runs, since GetIntrinsicSize reports it.
    SyncFont();
  }
  TElement::LayoutElement();
}

// The width comes from the control's present bounds, so 300 host pixels at zoom 1.5 give 200; a
// control without width gets 100. A height not yet measured counts as 0.
bool TControlElement::GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) {
  KeepRatio = false;
  Width = Height = 0;
  if (!Control) return false;
  const float zoom = Document && Document->GetZoom() > 0 ? Document->GetZoom() : 1;
  const TRect b = Control->GetBounds();
  Width = float(RoundEven(float(b.Right - b.Left) / zoom));
  Height = float(std::max(ControlHeight, 0));
  if (Width <= 0) Width = 100;
  return true;
}

void TControlElement::AfterLayout() {
  if (!Control) return;
  if (Document) Document->NoteControlPlacer(this);
  // LayoutElement sets the font only while there is no control, so later style or zoom changes
  // reach it here.
  SyncFont();
  TRectF content;
  GetContentRect(content);
  const float left = GetRealLeft(), top = GetRealTop();
  // The content rectangle is relative to the element: left 40 with content.Left 5 gives 45. Place
  // reads DocRect, so it is set first.
  Control->DocRect = {left + content.Left, top + content.Top, left + content.Right, top + content.Bottom};
  Control->Place();
  Control->SetVisible(IsVisible());
}

// The control is kept, and the next AfterLayout shows it again if the element is visible.
void TControlElement::Hide() {
  if (Control && Control->IsVisible()) Control->SetVisible(false);
}

}  // namespace ht
