// The context panel framework: the panel's HTML from its items, showing it
// through its view, routing the view's events to the items, sub-panels,
// live previews and the mouse-distance fade. The headless view (no
// factory) keeps the document alone.
#include "editor/htmledit_panel.h"

#include <algorithm>
#include <cstdio>

#include "base/htutils_codepage.h"
#include "document/htmldraw_document.h"
#include "document/htresource.h"
#include "editor/htmledit.h"

namespace ht {

namespace {

// A document laid out without a window (no factory given).
class THeadlessPanelView : public IHtContextPanelView {
 public:
  // The canvas class is passed on to every document that Build makes; EnsureView gives null here
  // when there is no editor document.
  explicit THeadlessPanelView(const THtCanvasClass* Class) : CanvasClass(Class) {}
  void ShowAt(int32_t X, int32_t Y, const WString& Html, int32_t Width, int32_t Ppi) override {
    // A width of 0, which asks for the natural width, becomes 600 here, because the headless
    // layout needs a definite width.
    Build(Html, Width > 0 ? Width : 600, Ppi);
    Origin = {X, Y};
    Visible = true;
  }
  void Embed(const WString& Html) override {
    Build(Html, 600, 96);
    Visible = true;
  }
  void Hide() override { Visible = false; }
  bool IsVisible() const override { return Visible; }
  THtDocument* GetDocument() const override { return Document.get(); }
  TPoint ToScreen(TPoint P) const override { return {Origin.X + P.X, Origin.Y + P.Y}; }
  TRect ScreenRect() const override {
    if (!Visible || !Document) return {};
    // The size is the laid-out extent of the document, not the width asked for, so TrackMouse
    // measures its distance from the content itself.
    return {Origin.X, Origin.Y, Origin.X + Document->ExtentWidth, Origin.Y + Document->ExtentHeight};
  }
  void Repaint() override {}

 private:
  void Build(const WString& Html, int32_t Width, int32_t Ppi) {
    // Each call replaces the whole document, so element pointers taken from the earlier one must
    // not be kept across a ShowAt or Embed.
    Document = std::make_unique<THtDocument>(CanvasClass);
    Document->SetDPI(Ppi);
    Document->Parse(Html);
    Document->UpdateStyles();
    Document->LayoutSize(Width, 400);
  }
  const THtCanvasClass* CanvasClass;
  std::unique_ptr<THtDocument> Document;
  TPoint Origin{};
  bool Visible = false;
};

// Separators and line breaks are told apart by the class name alone; renaming such a class turns
// off the rules in AddItem without any compile error.
bool IsSpacerClass(const THtContextItemClass& C) { return std::string_view(C.Name) == "THtEditContextSpace"; }
bool IsBreakClass(const THtContextItemClass& C) { return std::string_view(C.Name) == "THtEditContextLineBreak"; }

}  // namespace

const char16_t* ContextPanelBaseCSS() {
  // The text starts inside the body rule that BuildHTML has opened, and its first brace closes
  // that rule. It is therefore no style sheet by itself, and text put between the two must be
  // declarations of body.
  return u" font-family: Calibri; font-size: 10pt; position: relative;}"
         u".ecbutton {display: inline-block; width: 13px; height: 16px; position: relative; vertical-align: baseline;"
         u" text-align: center; padding: 4px}"
         u".fade {transition: background-color 0.1s ease}"
         u".ecitem {padding: 2px; margin: 0px 2px; min-height: 10px}"
         u".ecbutton:hover, .ecitem:hover {background-color: menubar}"
         u".ecbutton.active {color: hotlight !important}"
         u".ecbutton.active path {stroke: hotlight !important}"
         u".ecbutton:active {left: 1px; top: 1px}"
         u".spacer {display: inline-block; vertical-align: bottom; position: relative; width: 2px; height: 16px;"
         u" margin-left: 2px}"
         u".down {padding-right: 11px}"
         u".down:after {content: ''; position: absolute; display: block; right: 2px; width: 8px; height: 10px;"
         u" top: 70%; background: url(\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' "
         u"width='8' height='4'><path d='M0,0 L8,0 L4,4 z' fill='windowtext'/></svg>\") no-repeat}"
         u".fa:before {position: absolute; top: 3px}"
         u"i.fa {position: absolute}"
         u".eclistbox {display: inline-block; border: solid btnface 1px; padding: 2px 4px 2px 2px; margin: 2px 4px}"
         u".eclistbox ul, .eclistbox ol {padding-left: 26px}"
         u".eclistbox:hover {background-color: btnface}"
         u".eclistbox.active {background: btnhighlight}"
         u".spacer:before {content: ''; display: block; position: absolute; border-left: solid btnface 1px;"
         u" opacity: 0.5; height: 12px; top: 5px}"
         u"svg {fill: none; position: relative; top: 0px}"
         u".caption {padding: 2px 4px; font-weight: bold}";
}

// ---- Panel ------------------------------------------------------------------------------

THtEditContextPanel::THtEditContextPanel(THtmlEditorCore* AEditor, THtEditContextItem* AParentItem)
    : Editor(AEditor), ParentItem(AParentItem) {
  // Screen pixels per CSS pixel: 144 dpi gives 1.5. Without an editor the default of 1 stays.
  if (Editor) Scale = float(Editor->Host.GetDPI()) / 96.0f;
  if (ParentItem) {
    // A sub-panel copies these two values once, when it is made; a later change to the parent's
    // does not reach it. It gets no language node, because Translate asks the parent panel.
    Zoom = ParentItem->Panel->Zoom;
    ViewFactory = ParentItem->Panel->ViewFactory;
  } else {
    LanguageNode = TSysTranslate::GetLanguageNode(GetDefaultCodePage());
  }
}

THtEditContextPanel::~THtEditContextPanel() {
  // Items (and their sub-panels, live items rolling back) before the view.
  Items.clear();
  View.reset();
}

THtEditContextPanel& THtEditContextPanel::AddItem(const THtContextItemClass& Class) {
  // Classes are compared by address, so GetClass must return the same object that was passed to
  // AddItem, not a copy of it.
  const THtContextItemClass* last = Items.empty() ? nullptr : &Items.back()->GetClass();
  if (last == &Class) return *this;
  if ((IsSpacerClass(Class) || IsBreakClass(Class)) && Items.empty()) return *this;
  if (IsSpacerClass(Class) && last && IsBreakClass(*last)) return *this;
  Items.push_back(Class.Create(*this));
  return *this;
}

// Takes ownership and sets the item's panel to this one, whichever panel it was constructed with.
// None of AddItem's rules on neighbours apply here, and a null item is ignored.
THtEditContextPanel& THtEditContextPanel::AddItemObject(std::unique_ptr<THtEditContextItem> Item) {
  if (Item) {
    Item->Panel = this;
    Items.push_back(std::move(Item));
  }
  return *this;
}

WString THtEditContextPanel::BuildHTML(const WString& ExtraCSS) {
  WString html;
  html.reserve(16000);
  html += u"<style>body {background: none; color:";
  html += u"windowtext";
  html += u"; margin: 0; padding: 0;";
  html += ContextPanelBaseCSS();
  html += ExtraCSS;
  html += u"</style>";
  if (!Caption.empty()) html += u"<div class=\"caption\">" + Caption + u"</div>";
  const THtContextItemClass* lastWritten = nullptr;
  for (const auto& item : Items) {
    const THtContextItemClass& c = item->GetClass();
    if (!c.IsAvailable(Editor, Compact)) continue;
    // The comparison is with the last item written, not the last in the list. For separator,
    // button, separator with the button unavailable, the second separator is dropped too, which
    // AddItem could not foresee.
    if (&c == lastWritten) continue;
    html += item->GetHTML();
    lastWritten = &c;
  }
  // Counts every build, including one whose text EmbedIn then finds unchanged and does not show.
  ++BuildCount;
  return html;
}

void THtEditContextPanel::EnsureView(bool Docked) {
  // The view is made once and kept through Hide, so Docked matters only on the first show. A
  // factory that returns null leads to the headless view below.
  if (View) return;
  if (ViewFactory) View = ViewFactory(*this, Docked);
  if (!View) {
    THtDocument* doc = Editor ? Editor->GetDocument() : nullptr;
    View = std::make_unique<THeadlessPanelView>(doc ? doc->CanvasClass : nullptr);
  }
}

void THtEditContextPanel::ShowAt(int32_t X, int32_t Y, void* AOwner) {
  AutoHide = true;
  // A null owner leaves the earlier one in place, so a panel can be shown again without naming its
  // control.
  if (AOwner) Owner = AOwner;
  EnsureView(false);
  // With Zoom 1 and Scale 1.5 this is 144, and a Width of 600 is passed to the view as 900. A
  // Width of 0 is passed as 0 and keeps its meaning of natural width.
  const int32_t ppi = int32_t(RoundEven(96.0 * double(Zoom) * double(Scale)));
  ShownHTML = BuildHTML({});
  View->ShowAt(X, Y, ShownHTML, Width != 0 ? int32_t(RoundEven(double(Width) * ppi / 96.0)) : 0, ppi);
  View->SetOpacity(ParentItem ? SubPanelOpacity : 255);
  // Starting values for TrackMouse: until the mouse has been nearer than 30 pixels, its approach
  // is followed from there, and fading counts from a distance of 1.
  FadeStart = 1;
  NearestDistance = 30;
  // Must follow the view's ShowAt, because UpdateStates returns at once while the panel is hidden
  // or has no document.
  UpdateStates();
}

void THtEditContextPanel::EmbedIn() {
  EnsureView(true);
  // Replaced only when the items give another text.
  WString html = BuildHTML({});
  // A hidden view gets the same text again, since only a visible one can be left alone. On this
  // early return the item states are not refreshed either.
  if (html == ShownHTML && View->IsVisible()) return;
  ShownHTML = std::move(html);
  View->Embed(ShownHTML);
  UpdateStates();
}

void THtEditContextPanel::Hide() {
  // Drop-downs close first, so that a live item rolls its preview back through its own
  // HideSubPanel. Nested drop-downs follow, as each sub-panel's Hide comes through here again.
  HideSubPanels();
  if (View) View->Hide();
}

void THtEditContextPanel::HideSubPanels() {
  for (const auto& item : Items)
    if (item->SubPanel) item->HideSubPanel();
}

bool THtEditContextPanel::IsVisible() const { return View && View->IsVisible(); }

bool THtEditContextPanel::HasOpenSubPanel() const {
  return std::any_of(Items.begin(), Items.end(), [](const auto& i) { return i->IsSubPanelVisible(); });
}

// Only the first item with an open drop-down is asked. False means that nobody took the key, and
// the caller may pass it on.
bool THtEditContextPanel::TypeKey(char16_t Ch) {
  for (const auto& item : Items)
    if (item->IsSubPanelVisible()) return item->TypeKey(Ch);
  return false;
}

void THtEditContextPanel::UpdateStates() {
  if (!IsVisible() || !GetDocument()) return;
  for (const auto& item : Items)
    if (item->GetClass().IsAvailable(Editor, Compact)) item->UpdateState();
  THtDocument* doc = GetDocument();
  // Items switch classes such as "active" in UpdateState, so styles are recomputed after the loop
  // and before the repaint.
  doc->UpdateStyles();
  doc->NeedRepaint = true;
  View->Repaint();
}

void THtEditContextPanel::TrackMouse(int32_t X, int32_t Y, float AScale) {
  // An open drop-down holds its parent panel in place: the mouse may be far from the parent while
  // it is over the drop-down. Panels shown only by EmbedIn do not get AutoHide set there.
  if (!IsVisible() || HasOpenSubPanel() || !AutoHide) return;
  const TRect r = View->ScreenRect();
  const int32_t dx = X < r.Left ? r.Left - X : X > r.Right ? X - r.Right : 0;
  const int32_t dy = Y < r.Top ? r.Top - Y : Y > r.Bottom ? Y - r.Bottom : 0;
  // The larger of the two axis distances counts, not the diagonal: 10 pixels to the side and 30
  // below gives 30. Inside the rectangle it is 0.
  const int32_t d = std::max(dx, dy);
  // Zero marks a restart, set by HideSubPanel when a drop-down closes. Fading then counts from
  // where the mouse is now, so the panel does not vanish at once.
  if (FadeStart == 0) FadeStart = d;
  // While the mouse keeps coming closer than ever before, the opacity is left as it is.
  if (d < NearestDistance) {
    NearestDistance = d;
    return;
  }
  FadeStart = std::min(FadeStart, d);
  const double s = AScale > 0 ? AScale : 1;
  // At scale 1 each pixel beyond FadeStart takes 4 from the opacity. With FadeStart 1, a distance
  // of 25 gives 255 - 96 = 159, and at 65 the result is below 0, is clamped to 0 and hides the
  // panel.
  const int32_t alpha = std::clamp(255 - int32_t(RoundEven(double(d - FadeStart) * 4 / s)), 0, 255);
  View->SetOpacity(alpha);
  // Hidden once faded out.
  if (alpha == 0) Hide();
}

TPoint THtEditContextPanel::DocumentToScreen(TPointF P) {
  const TPoint scaled{int32_t(RoundEven(double(P.X) * Scale)), int32_t(RoundEven(double(P.Y) * Scale))};
  // The callback receives the point already scaled and takes precedence over the view. With
  // neither, the scaled point itself is returned.
  if (OnDocToScreen) return OnDocToScreen(*this, scaled);
  return View ? View->ToScreen(scaled) : scaled;
}

WString THtEditContextPanel::Translate(const WString& Text) {
  if (ParentItem) return ParentItem->Panel->Translate(Text);
  // The text serves as its own default, so a missing entry gives the key back;
  // THtEditContextItem::Translate relies on that to detect it.
  if (LanguageNode) return LookupTranslation(LanguageNode, Text, Text);
  return Text;
}

// Only the id of the clicked element itself is compared, not those of its ancestors. A match ends
// the routing; otherwise every item hears ClickElsewhere and the owning item of a drop-down gets
// SubPanelClick, which is how a choice reaches a live item.
void THtEditContextPanel::ElementClick(TElement* Element, int32_t Button, uint32_t Shift) {
  if (!Element) return;
  const WString id(Element->GetId());
  if (!id.empty())
    for (size_t i = 0; i < Items.size(); ++i) {
      THtEditContextItem* item = Items[i].get();
      if (item->Id != id) continue;
      // Other drop-downs are closed before the item acts, so a running preview is rolled back
      // first and cannot mix with the edit this click makes.
      for (const auto& other : Items)
        if (other.get() != item && other->SubPanel) other->HideSubPanel();
      item->Click(Element, Button, Shift);
      UpdateStates();
      return;
    }
  // Indexing stays valid if a handler adds items to this panel, where an iterator into the vector
  // could be left dangling.
  for (size_t i = 0; i < Items.size(); ++i) Items[i]->ClickElsewhere(Element, Button, Shift);
  if (ParentItem) ParentItem->SubPanelClick(Element, Button, Shift);
}

void THtEditContextPanel::ElementEnter(TElement* Element) {
  for (size_t i = 0; i < Items.size(); ++i) Items[i]->ElementEnter(Element);
  if (ParentItem) ParentItem->SubPanelElementEnter(Element);
}

void THtEditContextPanel::ElementExit(TElement* Element) {
  for (size_t i = 0; i < Items.size(); ++i) Items[i]->ElementExit(Element);
  if (ParentItem) ParentItem->SubPanelElementExit(Element);
}

// ---- Items ------------------------------------------------------------------------------

THtEditContextItem::~THtEditContextItem() = default;

WString THtEditContextItem::Translate(const WString& Key, const WString& Default) {
  WString t = Panel->Translate(Key);
  // A result equal to the key counts as untranslated. If Default is empty as well, the key itself
  // is returned.
  if (t == Key && !Default.empty()) return Default;
  return t;
}

void THtEditContextItem::UpdateState() {
  // Passes the refresh on to the item's drop-down; an override that leaves this out also stops the
  // updates of the items inside it.
  if (SubPanel) SubPanel->UpdateStates();
}

void THtEditContextItem::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
}

void THtEditContextItem::ClickElsewhere(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
}

void THtEditContextItem::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
}

// Searches the whole panel document in order on each call. It raises both when no document exists
// yet and when the id is absent, so call it only for items that were written into the shown HTML.
TElement* THtEditContextItem::GetElement() const {
  THtDocument* doc = GetDocument();
  if (doc)
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && WStringView(e->GetId()) == WStringView(Id)) return e;
  char message[160];
  std::snprintf(message, sizeof message, "Element not found for context item %s", WideToUtf8(Id).c_str());
  throw EHtmlEditorException(message);
}

void THtEditContextItem::SetActive(bool Flag) {
  TElement* e = GetElement();
  if (Flag == e->HasClass(u"active")) return;
  if (Flag)
    e->AddClass(u"active");
  else
    e->RemoveClass(u"active");
}

int32_t THtEditContextItem::Scaled(float Value) const {
  return int32_t(RoundEven(double(Value) * double(Panel->Scale)));
}

void THtEditContextItem::MakeSubPanel(const THtContextItemClass* ItemClass, int32_t Width) {
  // The first call decides the content and width; later arguments are ignored while the sub-panel
  // exists, and closing it only hides it.
  if (SubPanel) return;
  SubPanel = std::make_unique<THtEditContextPanel>(Panel->Editor, this);
  if (ItemClass) SubPanel->AddItem(*ItemClass);
  SubPanel->Width = Width;
}

void THtEditContextItem::ShowSubPanel(TPoint Pos, const THtContextItemClass* ItemClass, int32_t Width) {
  MakeSubPanel(ItemClass, Width);
  // Works as a toggle: a second call while the drop-down is open closes it. HideSubPanel is
  // virtual, so for a live item this also rolls the preview back.
  if (SubPanel->IsVisible()) {
    HideSubPanel();
    return;
  }
  SubPanel->ShowAt(Pos.X - Scaled(4), Pos.Y - Scaled(3), Panel->Owner);
}

void THtEditContextItem::ShowSubPanelAtElement(TElement* Element, const THtContextItemClass* ItemClass,
                                               int32_t Width) {
  MakeSubPanel(ItemClass, Width);
  if (SubPanel->IsVisible()) {
    HideSubPanel();
    return;
  }
  const TRectF box = Element->BoxRect;
  const TPoint p = Panel->DocumentToScreen({box.Left, box.Top});
  // Places the drop-down under the element, shifted slightly left and up. At scale 2, an element
  // 20 high whose top left is at (200, 100) gives x = 200 - 8 = 192 and y = 100 + 40 - 6 = 134.
  SubPanel->ShowAt(p.X - Scaled(4), p.Y + Scaled(box.Bottom - box.Top) - Scaled(3), Panel->Owner);
}

void THtEditContextItem::HideSubPanel() {
  if (SubPanel) SubPanel->Hide();
  // Tells TrackMouse to take a new starting distance for the panel that holds this item.
  Panel->FadeStart = 0;
}

WString THtEditContextItem::GetColorPaletteHTML() {
  return ColorPaletteHTML([this](const WString& T) { return Translate(T, {}); });
}

bool THtEditContextHTMLItem::IsAvailable(THtmlEditorCore* Editor, bool Compact) {
  (void)Compact;
  // With a selection the item is offered even if the caret is at a picture, and without an editor
  // nothing rules it out.
  if (!Editor || Editor->HasSelection()) return true;
  TElement* c = Editor->GetCaretElement();
  return !(c && (c->Tag == u"img" || c->Tag == u"image" || c->Tag == u"svg"));
}

// ---- Live items -------------------------------------------------------------------------

THtEditContextLiveItem::~THtEditContextLiveItem() {
  // A preview still running when the panel goes is rolled back.
  if (SavedState && Panel->Editor) HideSubPanel();
}

void THtEditContextLiveItem::StartPreview() {
  THtmlEditorCore& editor = GetEditor();
  // The snapshot has to come before anything a hovered choice may change, since it is what
  // HideSubPanel restores.
  SaveState();
  Changed = false;
  if (THtDocument* doc = editor.GetDocument()) doc->HideSelection = true;
  // While this is set, PanelWrapSelection asks for no undo record, so hovering over choices leaves
  // the undo list alone.
  editor.Previewing = true;
  editor.Host.Invalidate();
}

void THtEditContextLiveItem::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // Made first so that its visibility can be tested; the same call inside ShowSubPanelAtElement
  // then does nothing.
  MakeSubPanel(SubPanelItemClass, SubPanelWidth);
  if (SubPanel->IsVisible()) {
    HideSubPanel();
    return;
  }
  StartPreview();
  ShowSubPanelAtElement(Element ? Element : GetElement(), SubPanelItemClass, SubPanelWidth);
}

void THtEditContextLiveItem::ShowSubPanel(TPoint Pos, const THtContextItemClass* ItemClass, int32_t Width) {
  MakeSubPanel(ItemClass, Width);
  // Only an opening call starts a preview. If the drop-down is already open, the base method
  // closes it through HideSubPanel, and a new snapshot here would replace the one needed for the
  // rollback.
  if (!SubPanel->IsVisible()) StartPreview();
  THtEditContextItem::ShowSubPanel(Pos, ItemClass, Width);
}

void THtEditContextLiveItem::HideSubPanel() {
  THtmlEditorCore& editor = GetEditor();
  if (THtDocument* doc = editor.GetDocument()) doc->HideSelection = false;
  // Cleared even if no snapshot is held, so closing an already closed drop-down is harmless to the
  // editor's state.
  editor.Previewing = false;
  if (SavedState) {
    // Moved out before the restore, so a nested call finds no snapshot and cannot restore twice.
    // The restore depends on Changed: a derived item must set it whenever its preview alters the
    // document.
    std::unique_ptr<THtEditorState> state = std::move(SavedState);
    // Exactly as before the drop-down opened, without an undo entry.
    if (Changed) editor.GetUndoStack().RestoreState(*state, false);
    Changed = false;
    editor.Host.Invalidate();
  }
  THtEditContextItem::HideSubPanel();
}

void THtEditContextLiveItem::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  if (!IsChoiceElement(Element)) return;
  // The order matters: this rolls the preview back and ends Previewing, so the same
  // SubPanelElementEnter that served the hover now applies the choice as a recorded edit.
  HideSubPanel();
  SubPanelElementEnter(Element);
}

void THtEditContextLiveItem::SaveState() {
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  TElement* caretBlock = nullptr;
  if (TElement* c = editor.GetCaretElement()) caretBlock = TElement::From(c->GetBlockAncestor());
  // Without a selection the snapshot covers the caret's block; it is null when there is no caret
  // element.
  TElement* node = caretBlock;
  if (doc && editor.HasSelection()) {
    // The selection's common ancestor when the caret's block lies in it.
    TElement* common = doc->Selection.GetCommonAncestor();
    // For a selection over two paragraphs of one div, the common ancestor is the div, and the step
    // below widens the snapshot to the div's parent. If the caret's block is not inside the common
    // ancestor, the block stays the starting point.
    if (caretBlock && (caretBlock == common || caretBlock->IsDescendantOf(common))) node = common;
    // Wrapping splits texts: their parent is taken so that it holds them.
    if (node && node != doc && node->GetParentElement()) node = node->GetParentElement();
  }
  SavedState = std::make_unique<THtEditorState>(editor, node);
}

// An element without an id, such as a caption or the space between choices, is no choice, and
// clicking it leaves the drop-down open.
bool THtEditContextLiveItem::IsChoiceElement(TElement* Element) { return Element && !Element->GetId().empty(); }

}  // namespace ht
