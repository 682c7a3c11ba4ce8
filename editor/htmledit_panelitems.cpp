// The formatting items: their fragments, what a click does and when a
// button shows as active.
#include "editor/htmledit_panelitems.h"

#include "base/htutils_colors.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"

namespace ht {

namespace {

using TFormat = THtmlEditorCore::TTextFormat;

// Climbs from the caret element to the root, so a caret deep inside nested tags still counts: in
// sup > b > text the third step finds "sup". Without a caret element the loop does not run and the
// answer is false.
bool CaretInside(THtmlEditorCore& Editor, WStringView Tag) {
  for (TElement* a = Editor.GetCaretElement(); a; a = a->GetParentElement())
    if (a->Tag == Tag) return true;
  return false;
}

// Each "M x,y h n" in Lines draws one horizontal bar of n units starting at x,y, so the five bars
// imitate lines of text. QuotedStroke only chooses how the stroke attribute is written; the right
// button is the one that passes false.
WString AlignIcon(const char16_t* Id, const char16_t* Lines, bool QuotedStroke) {
  return WString(u"<div id=\"") + Id + u"\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" "
         u"height=\"14\"><path " + (QuotedStroke ? u"stroke=\"windowtext\"" : u"stroke=windowtext") + u" d=\"" +
         Lines + u"\"/></svg></div>";
}

}  // namespace

// Holds one handler for the whole program in a function-local static and returns it by reference,
// so it can be assigned from outside. It starts empty, and calling an empty std::function throws,
// so test it before the call.
std::function<bool(uint32_t& Color)>& ContextColorDialog() {
  static std::function<bool(uint32_t&)> dialog;
  return dialog;
}

// ---- Toggles ------------------------------------------------------------------------------

void THtEditContextToggle::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  // The mark is worked out again from the editor at every update and is not kept by the button, so
  // it follows the caret as well as clicks.
  SetActive(IsOn());
}

void THtEditContextToggle::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  // Changes the document only; the active mark is set in UpdateState, not here.
  Toggle();
}

WString THtEditContexBold::GetHTML() {
  // Has to stay the same as the id written in the fragment below, as in the other items.
  Id = u"bold";
  return u"<div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>";
}
bool THtEditContexBold::IsOn() const { return GetEditor().CurrentFormat().Bold; }
void THtEditContexBold::Toggle() { GetEditor().ToggleInlineFormat(&TFormat::Bold); }

WString THtEditContextItalic::GetHTML() {
  Id = u"italic";
  return u"<div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div>";
}
bool THtEditContextItalic::IsOn() const { return GetEditor().CurrentFormat().Italic; }
void THtEditContextItalic::Toggle() { GetEditor().ToggleInlineFormat(&TFormat::Italic); }

WString THtEditContextUnderline::GetHTML() {
  Id = u"underline";
  return u"<div id=\"underline\" class=\"ecbutton fade\"><u>U</u></div>";
}
bool THtEditContextUnderline::IsOn() const { return GetEditor().CurrentFormat().Underline; }
void THtEditContextUnderline::Toggle() { GetEditor().ToggleInlineFormat(&TFormat::Underline); }

WString THtEditContexStrike::GetHTML() {
  Id = u"strike";
  return u"<div id=\"strike\" class=\"ecbutton fade\"><s>S</s></div>";
}
bool THtEditContexStrike::IsOn() const { return GetEditor().CurrentFormat().Strike; }
void THtEditContexStrike::Toggle() { GetEditor().ToggleInlineFormat(&TFormat::Strike); }

WString THtEditContexSup::GetHTML() {
  Id = u"sup";
  return u"<div id=\"sup\" class=\"ecbutton fade\">x<sup><b>2</b></sup></div>";
}
// Superscript and subscript are recognised by an enclosing tag, unlike bold or italic, which read
// CurrentFormat.
bool THtEditContexSup::IsOn() const { return CaretInside(GetEditor(), u"sup"); }
// The superscript toggle removes a subscript first (ToggleInlineFormat
// takes the other of the pair off).
void THtEditContexSup::Toggle() { GetEditor().ToggleInlineFormat(&TFormat::Super); }

WString THtEditContexSub::GetHTML() {
  Id = u"sub";
  return u"<div id=\"sub\" class=\"ecbutton fade\">x<sub><b>2</b></sub></div>";
}
bool THtEditContexSub::IsOn() const { return CaretInside(GetEditor(), u"sub"); }
void THtEditContexSub::Toggle() { GetEditor().ToggleInlineFormat(&TFormat::Sub); }

// ---- Clear formatting ---------------------------------------------------------------------

bool THtEditContextClearFormat::Available(THtmlEditorCore* Editor, bool Compact) {
  // Offered only while something is selected. The base test runs first and may see a null Editor;
  // the second test then keeps HasSelection from being called on null.
  return THtEditContextHTMLItem::IsAvailable(Editor, Compact) && Editor && Editor->HasSelection();
}

WString THtEditContextClearFormat::GetHTML() {
  Id = u"clearformat";
  return u"<div id=\"clearformat\" style=\"width:16px\" class=\"ecbutton fade\" title=\"" +
         Translate(ContextPanelText("hteditcontext.sclearformatting"), {}) +
         u"\"><svg width=\"16\" height=\"16\"><path fill=\"#d04040\" d=\"M7,3 L12,8 L8,12 L3,7 z\"/>"
         u"<path fill=\"#a0a0a0\" d=\"M3,7 L8,12 L6,14 L3,14 L1,12 L1,9 z\"/>"
         u"<path stroke=\"#606060\" d=\"M6,14.5 h9\"/></svg></div>";
}

void THtEditContextClearFormat::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  GetEditor().ClearFormatting();
}

// ---- Alignment ----------------------------------------------------------------------------

bool THtEditContextAlignButton::AvailableFor(THtmlEditorCore* Editor, bool Compact, bool SideAlign) {
  // Without an editor the button counts as available; this must come before the tests that
  // dereference Editor.
  if (!Editor) return true;
  // SideAlign is true for left and right only. With the caret on a replaced element those two
  // disappear, while center and justify go on to the width test.
  if (SideAlign)
    if (TElement* c = Editor->GetCaretElement(); c && !c->IsTextNode() && c->IsReplaced()) return false;
  // Cross-multiplied to stay in integers. At 144 dpi the limit is 1500 pixels: 1500 * 96 = 144000
  // is not greater than 1000 * 144, but 1501 * 96 = 144096 is.
  if (Compact) return Editor->ClientWidth * 96 > 1000 * Editor->Host.GetDPI();
  return true;
}

WString THtEditContextAlignButton::GetHTML() {
  // The codes are not in visual order: 4 is right and 5 is center. Code 6, like any other value,
  // ends in the default branch as justify.
  switch (Code()) {
    case 3: Id = u"left"; return AlignIcon(u"left", u"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14", true);
    case 5: Id = u"center"; return AlignIcon(u"center", u"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14", true);
    case 4: Id = u"right"; return AlignIcon(u"right", u"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14", false);
    default: Id = u"justify"; return AlignIcon(u"justify", u"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14", true);
  }
}

void THtEditContextAlignButton::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  // The four codes differ, so at most one of the buttons is active at a time.
  SetActive(GetEditor().GetCaretAlign() == Code());
}

void THtEditContextAlignButton::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  GetEditor().SetAlign(Code());
}

// ---- Layout items -------------------------------------------------------------------------

WString THtEditContextSpace::GetHTML() {
  Id = u"spacer";
  return u"<div class=\"spacer\"> </div>";
}

WString THtEditContextLineBreak::GetHTML() {
  Id = u"break";
  return u"<br/>";
}

// ---- Colours ------------------------------------------------------------------------------

WString THtEditContextColor::GetHTML() { return GetColorPaletteHTML(); }

WString THtEditContextTextColor::GetHTML() {
  // Tells the drop-down which item class fills its sub-panel. It is assigned while the fragment is
  // built, so GetHTML has to run before the palette can open.
  SubPanelItemClass = &THtEditContextColor::Class();
  Id = u"textcolor";
  return u"<div id=\"textcolor\" class=\"ecbutton down fade\" style=\"position: relative\"><div id=\"textcolor-color\" "
         u"style=\"position:absolute; bottom: 2px; width: 50%;  height: 3px; background:red\"></div>A</div>";
}

WString THtEditContextBGColor::GetHTML() {
  SubPanelItemClass = &THtEditContextColor::Class();
  Id = u"bgcolor";
  return u"<div id=\"bgcolor\" class=\"ecbutton down fade\" title=\"" +
         Translate(ContextPanelText("hteditcontext.sbackground"), {}) +
         u"\" style=\"position: relative;width:16px\"><div id=\"bgcolor-color\" style=\"position:absolute; top: 25%; "
         u"width: 17px; height: 17px; left: 2px; border-radius: 50%; text-align: center; padding-left:1px;"
         u"background: infobk\">A</div>&nbsp;</div>";
}

void THtEditContextTextColor::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  THtDocument* doc = GetDocument();
  if (!doc) return;
  // The coloured bar is found by the id given in GetHTML; renaming one without the other would end
  // the update at the null test.
  TElement* bar = doc->GetElementById(doc, u"textcolor-color");
  if (!bar) return;
  // Replaces the red the fragment starts with by the editor's current colour.
  bar->AddInlineStyle("background: #" + HTMLColortoHex(GetEditor().CurrentColor()), true, 0);
  doc->NeedRepaint = true;
}

// Shared by hover preview and click. The virtual IsBackground decides whether text or background
// is coloured, so the background item needs no handlers of its own.
void THtEditContextTextColor::Apply(uint32_t Color) {
  GetEditor().SetTextColor(Utf8ToWide("#" + HTMLColortoHex(Color)), IsBackground());
}

// Every swatch of the palette carries the same id "c", so the id tells that it is a colour but not
// which one. The "auto" and "other" rows are no choices.
bool THtEditContextTextColor::IsChoiceElement(TElement* Element) {
  return Element && WStringView(Element->GetId()) == u"c";
}

void THtEditContextTextColor::SubPanelElementEnter(TElement* Element) {
  if (!IsChoiceElement(Element)) return;
  TBaseElementStyle* s = Element->GetStyle();
  if (!s) return;
  // Set before Apply, because the preview already edits the document through the same path as a
  // real click.
  Changed = true;
  Apply(s->GetBackgroundColor());
}

void THtEditContextTextColor::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  if (!Element) return;
  const WStringView id(Element->GetId());
  if (id == u"c") {
    TBaseElementStyle* s = Element->GetStyle();
    // The colour is read before HideSubPanel, since the clicked element belongs to the panel being
    // closed. An element without a style gives 0.
    const uint32_t color = s ? s->GetBackgroundColor() : 0;
    // The preview goes; the colour comes back as an ordinary edit.
    HideSubPanel();
    Apply(color);
  } else if (id == u"other") {
    HideSubPanel();
    uint32_t color = 0;
    // The first test guards against an unset handler. The handler writes its choice into color by
    // reference; if it returns false, nothing is applied.
    if (ContextColorDialog() && ContextColorDialog()(color)) Apply(color);
  }
  // Anything else ("Auto", a title row): the palette stays open.
}

}  // namespace ht
