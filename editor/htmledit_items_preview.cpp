// The drop-downs whose hovered choice shows at once in the document: list
// style, font size, line spacing and letter case, and the indentation
// buttons beside them. The font family drop-down is in
// htmledit_items_preview_font.cpp.
#include <cstdio>
#include <string>

#include "base/htutils_text.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_items1.h"
#include "editor/htmledit_items_misc.h"
#include "editor/htmledit_util.h"

namespace ht {

namespace {

// The hovered or clicked element, or its nearest ancestor, carrying Attr
// with a value (a hover over the sample inside a choice reaches the choice).
WString PvChoiceValue(TElement* Element, WStringView Attr, TElement** Choice = nullptr) {
  for (TElement* e = Element; e; e = e->GetParentElement()) {
    if (e->IsTextNode()) continue;
    if (e->Tag == u"body" || e->Tag == u"html") break;
    if (e->HasAttribute(Attr)) {
      WString v(e->GetAttribute(Attr));
      // An attribute that is present but empty ends the search: no outer element is tried, and
      // Choice keeps the value it had.
      if (v.empty()) return {};
      if (Choice) *Choice = e;
      return v;
    }
  }
  return {};
}

// Asks for the repaint in two places, the document and the host that shows it. Without a document
// only the host is told.
void PvRepaint(THtmlEditorCore& Editor) {
  if (THtDocument* d = Editor.GetDocument()) d->Invalidate(TInvalidateKind::ikRepaint);
  Editor.Host.Invalidate();
}

// The attribute read as an integer (0 when it is none).
int32_t PvInt(const WString& Text) {
  // Digits are read up to the first other character, so "12pt" gives 12 and "x" gives 0. Leaving
  // the loop once v is above 100000 keeps the multiplication within int32_t: the largest result
  // possible is 1000009.
  int32_t v = 0;
  for (char16_t c : Text) {
    if (c < u'0' || c > u'9') break;
    v = v * 10 + (c - u'0');
    if (v > 100000) break;
  }
  return v;
}

// Does nothing while no hook is installed, so the callers below need no test of their own.
void PvFocusEditor(THtmlEditorCore& Editor) {
  if (ContextFocusEditor()) ContextFocusEditor()(Editor);
}

// "0.#" / "0.##" / "0.0#" style formatting with a dot.
WString PvFormat(double Value, int MinDecimals, int MaxDecimals) {
  char buf[48];
  // Prints with the largest number of decimals first and then cuts zeros down to the smallest.
  // With limits 0 and 2, 1.8 goes from "1.80" to "1.8"; with 1 and 2, 1 goes from "1.00" to "1.0".
  std::snprintf(buf, sizeof buf, "%.*f", MaxDecimals, Value);
  std::string s = buf;
  // Zeros are cut only behind a dot, so a whole number printed as "10" keeps its zero.
  if (s.find('.') != std::string::npos) {
    const size_t dot = s.find('.');
    while (s.size() > dot + 1 + size_t(MinDecimals) && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative value such as -0.04 at one decimal prints as "-0.0" and is cut to "-0", which
  // should not show a sign.
  if (s == "-0") s = "0";
  return Utf8ToWide(s);
}

const char16_t* kPvLineSpacingIcon =
    u"<svg width=\"10\" height=\"12\"><path stroke=\"windowtext\" fill=\"none\" "
    u"d=\"M0 5 l3 -3 l3 3 M3 2 v12 l-3 -3 M3 14 l3 -3\"/></svg>";

}  // namespace

// Returned by reference so that the application can assign its own function. The hook is empty
// until then and has to be tested before a call.
std::function<void(THtmlEditorCore& Editor)>& ContextFocusEditor() {
  static std::function<void(THtmlEditorCore&)> hook;
  return hook;
}

// The one input dialog of the context items (the Qt control installs it).
std::function<bool(const WString&, const WString&, WString&)>& ContextInputQuery() {
  return ContextDialogs().InputQuery;
}

// True only for a non-empty selection in cell mode. A null editor, or one without a document,
// gives false.
bool ContextCellSelection(THtmlEditorCore* Editor) {
  THtDocument* d = Editor ? Editor->GetDocument() : nullptr;
  return d && !d->Selection.IsEmpty() && d->Selection.CellMode;
}

// Adds one condition to the usual availability: the item is not offered while table cells are
// selected.
bool ContextAvailableOutsideCells(THtmlEditorCore* Editor, bool Compact) {
  return !ContextCellSelection(Editor) && THtEditContextHTMLItem::IsAvailable(Editor, Compact);
}

// ---- List style -----------------------------------------------------------------------------

WString THtEditContextListStyle::GetHTML() {
  // Id is the same text as the id of the div returned below, so the two have to change together.
  Id = u"list";
  SubPanelItemClass = &THtEditContextList::Class();
  SubPanelWidth = 300;
  // "%Y" marks the height of a dot. The lambda copies the template and fills the mark in, which
  // puts one bullet beside each of the three lines of the icon.
  const WString circle = u"<circle x=\"2\" y=\"%Y\" r=\"1.4\" fill=\"windowtext\"/>";
  auto dot = [&](const char16_t* Y) {
    WString c = circle;
    c.replace(c.find(u"%Y"), 2, Y);
    return c;
  };
  return u"<div id=\"list\" style=\"text-align:left;min-width:18px\" class=\"ecbutton down fade\" title=\"" +
         Translate(ContextPanelText("hteditcontext.sliststyle"), {}) +
         u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" "
         u"d=\"M6,3.5 h8 M6,9 h8 M6,14.5 h8\"/>" +
         dot(u"3") + dot(u"8.5") + dot(u"14") + u"</svg></div>";
}

// With the caret inside an ol or ul the snapshot covers the list's parent; elsewhere the inherited
// method chooses what to save. Without a caret SavedState is left as it was.
void THtEditContextListStyle::SaveState() {
  THtmlEditorCore& editor = GetEditor();
  TElement* caret = editor.GetCaretElement();
  if (!caret) return;
  if (TElement* list = TElement::From(caret->FindAncestorIn({u"ol", u"ul"}))) {
    // The list is replaced when its tag changes: its parent holds it.
    TElement* node = list->GetParentElement() ? list->GetParentElement() : list;
    SavedState = std::make_unique<THtEditorState>(editor, node);
    return;
  }
  THtEditContextLiveItem::SaveState();
}

void THtEditContextListStyle::SubPanelElementEnter(TElement* Element) {
  TElement* choice = nullptr;
  const WString type = PvChoiceValue(Element, u"listtype", &choice);
  if (type.empty()) return;
  Changed = true;
  // The sample inside the choice tells the kind of list: "decimal" is drawn with an ol, so an ol
  // is asked for, while "disc" has no ol child and gives a ul.
  GetEditor().SetListStyle(choice->FindChild(u"ol") ? u"ol" : u"ul", type);
  PvRepaint(GetEditor());
}

void THtEditContextListStyle::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // A click that hits no choice leaves the panel open and the document alone.
  if (PvChoiceValue(Element, u"listtype").empty()) return;
  HideSubPanel();
  SubPanelElementEnter(Element);
}

WString THtEditContextList::GetHTML() {
  // Tag decides more than the look of the sample, because SubPanelElementEnter looks for an ol
  // child to choose the list element. A new numbered type has to be entered here with ol.
  static constexpr struct {
    const char16_t* Type;
    const char16_t* Tag;
  } kTypes[] = {{u"none", u"ul"},        {u"circle", u"ul"},      {u"disc", u"ul"},
                {u"square", u"ul"},      {u"decimal", u"ol"},     {u"lower-alpha", u"ol"},
                {u"lower-roman", u"ol"}, {u"upper-alpha", u"ol"}, {u"upper-roman", u"ol"}};
  WString html;
  for (const auto& t : kTypes) {
    html += u"<div class=\"eclistbox fade\" style=\"min-width:60px\" listtype=\"";
    html += t.Type;
    html += u"\"><";
    html += t.Tag;
    html += u" style=\"list-style-type: ";
    html += t.Type;
    html += u"\">";
    for (int i = 0; i < 3; ++i) html += u"<li>- - -</li>";
    html += u"</";
    html += t.Tag;
    html += u"></div>";
  }
  return html;
}

// ---- Font size ------------------------------------------------------------------------------

WString THtEditContextFontSize::GetHTML() {
  Id = u"fontsize";
  SubPanelItemClass = &THtEditContextFontSizeList::Class();
  return u"<div id=\"fontsize\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 24px;\">"
         u"10</div>";
}

void THtEditContextFontSize::UpdateState() {
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = GetDocument();
  if (!doc) return;
  // Without a caret the button keeps the text it had. Otherwise one decimal is shown where it is
  // needed: 10.5 gives "10.5" and 12 gives "12".
  if (editor.GetCaretElement()) {
    const float pt = editor.GetTextStyle().GetFontSize(TMeasureUnit::muPt);
    GetElement()->SetInnerHTML(PvFormat(pt, 0, 1));
  }
  doc->NeedRepaint = true;
}

void THtEditContextFontSize::SubPanelElementEnter(TElement* Element) {
  const WString size = PvChoiceValue(Element, u"size");
  if (size.empty()) return;
  Changed = true;
  GetEditor().GetTextStyle().SetFontSize(TMeasureUnit::muPt, float(PvInt(size)));
}

void THtEditContextFontSize::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // The size is copied before the panel is hidden. Focus then goes back to the editor, the size is
  // set, and UpdateState shows the result on the button.
  const WString size = PvChoiceValue(Element, u"size");
  if (size.empty()) return;
  HideSubPanel();
  PvFocusEditor(GetEditor());
  GetEditor().GetTextStyle().SetFontSize(TMeasureUnit::muPt, float(PvInt(size)));
  UpdateState();
}

void THtEditContextFontSize::HideSubPanel() {
  // Noted before Typed is cleared. Digits typed but not confirmed still stand on the button, and
  // UpdateState has to replace them with the size in force.
  const bool typed = !Typed.empty();
  Typed.clear();
  THtEditContextLiveItem::HideSubPanel();
  if (typed && GetDocument()) UpdateState();
}

// Collects a size typed on the keyboard. True means the key was used up here, false that it was
// not. Typed holds the text so far: at most five characters, digits and a single dot.
bool THtEditContextFontSize::TypeKey(char16_t Ch) {
  // Character 1 is what Ctrl+A produces.
  if (Ch == 1) {
    // Select all, as in a text box: the next digit starts a new size.
    Typed.clear();
    return true;
  }
  if (Ch == 13) {
    if (Typed.empty()) return false;
    const double pt = iStrToFloat(WideToUtf8(Typed));
    // Cleared before HideSubPanel, which would otherwise see unconfirmed text and write the old
    // size to the button first.
    Typed.clear();
    // A size outside 1 to 1638 points is dropped and the button returns to the size in force:
    // "0.5" changes nothing, "12.5" goes on to be applied.
    if (pt < 1 || pt > 1638) {
      UpdateState();
      return true;
    }
    HideSubPanel();
    PvFocusEditor(GetEditor());
    GetEditor().GetTextStyle().SetFontSize(TMeasureUnit::muPt, float(pt));
    UpdateState();
    return true;
  }
  if (Ch == 8) {
    if (!Typed.empty()) Typed.pop_back();
  } else if ((Ch >= u'0' && Ch <= u'9') || ((Ch == u'.' || Ch == u',') && Typed.find(u'.') == WString::npos)) {
    // A sixth character is swallowed without effect.
    if (Typed.size() >= 5) return true;
    // A comma is stored as a dot, so "10,5" becomes "10.5". The search for a dot in the condition
    // above therefore refuses a second separator of either kind.
    Typed += Ch == u',' ? u'.' : Ch;
  } else {
    // Any other character is no part of a size; it does not reach the
    // document while the box has it either.
    return Ch >= 32;
  }
  if (THtDocument* doc = GetDocument()) {
    if (Typed.empty())
      UpdateState();
    else {
      // Typed can hold only digits and a dot, so it goes in as HTML without encoding.
      GetElement()->SetInnerHTML(Typed);
      doc->NeedRepaint = true;
    }
    if (IHtContextPanelView* view = Panel->GetView()) view->Repaint();
  }
  return true;
}

WString THtEditContextFontSizeList::GetHTML() {
  // Whole points only, since PvInt reads the size attribute up to the first character that is no
  // digit.
  static constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48};
  WString html = u"<style>div{max-width: 100px;}</style>";
  for (int s : kSizes) {
    const WString n = Utf8ToWide(std::to_string(s));
    html += u"<div class=\"ecitem fade\" style=\"font-size: " + n + u"pt\" size=\"" + n + u"\">" + n + u"</div>";
  }
  return html;
}

// ---- Line spacing ---------------------------------------------------------------------------

WString ContextLineHeightValue(const WString& Choice) {
  // Single spacing counts as a line height of 1.2, so the choice is multiplied: 1.5 gives "1.8"
  // and 1.15 gives "1.38". ContextLineSpacingText divides by the same factor, and both have to
  // keep it equal.
  WString v = PvFormat(iStrToFloat(WideToUtf8(Choice)) * 1.2, 0, 2);
  for (char16_t& c : v)
    if (c == u',') c = u'.';
  return v;
}

WString ContextLineSpacingText(TElement* Block) {
  TBaseElementStyle* s = Block ? Block->GetStyle() : nullptr;
  if (!s) return u"1.0";
  TMeasure m;
  s->GetLineHeightMeasure(m);
  // Turns the stored factor back into the choice: 1.38 shows as "1.15", and 1.2 as "1.0" because
  // one decimal is kept.
  if (m.Unit == TMeasureUnit::muNone && m.Value > 0) return PvFormat(m.Value / 1.2, 1, 2);
  // Percentages are shown without the 1.2 factor, so 150% reads "1.5". Any other unit falls
  // through to "1.0".
  if (m.Unit == TMeasureUnit::muPercent) return PvFormat(m.Value / 100.0, 1, 2);
  return u"1.0";
}

WString THtEditContextLineHeight::GetHTML() {
  Id = u"lineheight";
  SubPanelItemClass = &THtEditContextLineHeightList::Class();
  return u"<div id=\"lineheight\" class=\"ecbutton down fade\" title=\"" +
         Translate(ContextPanelText("hteditcontext.slinespacing"), {}) +
         u"\" style=\"min-width: 36px; padding-left: 3px;\">" + kPvLineSpacingIcon + u"1.0</div>";
}

void THtEditContextLineHeight::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  THtDocument* doc = GetDocument();
  TElement* caret = GetEditor().GetCaretElement();
  if (!doc || !caret) return;
  TElement* block = TElement::From(caret->GetBlockAncestor());
  if (!block) return;
  // SetInnerHTML replaces the whole content of the button, so the icon has to be written again
  // with the text.
  GetElement()->SetInnerHTML(kPvLineSpacingIcon + ContextLineSpacingText(block));
  doc->NeedRepaint = true;
}

void THtEditContextLineHeight::SubPanelElementEnter(TElement* Element) {
  const WString value = PvChoiceValue(Element, u"lineheight");
  if (value.empty()) return;
  Changed = true;
  GetEditor().SetLineHeight(ContextLineHeightValue(value));
  // The button follows each hover and shows the spacing being previewed.
  if (GetDocument()) UpdateState();
}

WString THtEditContextLineHeightList::GetHTML() {
  WString html = u"<style>div{max-width: 100px;font-family: 'Segoe UI'; font-size: 10pt;}</style>";
  // The same text is the visible label and the attribute value that SubPanelElementEnter reads
  // back.
  for (const char16_t* v : {u"1,0", u"1,15", u"1,5", u"2,0", u"2,5", u"3,0"})
    html += WString(u"<div class=\"ecitem fade\" id=\"lineheightitem\" style=\"padding: 5px 0px 5px 10px; \" "
                    u"lineheight=\"") + v + u"\">" + v + u"</div>";
  return html;
}

// ---- Letter case ----------------------------------------------------------------------------

WString THtEditContextTextCase::GetHTML() {
  Id = u"textcase";
  SubPanelItemClass = &THtEditContextTextCaseList::Class();
  return u"<div id=\"textcase\" class=\"ecbutton down fade\" title=\"" +
         Translate(ContextPanelText("hteditcontext.stextcase"), {}) +
         u"\" style=\"min-width: 18px; padding-left: 3px;\">Aa</div>";
}

void THtEditContextTextCase::SubPanelElementEnter(TElement* Element) {
  // The first choice has the code "0", which is not an empty text, so it is not mistaken for a
  // hover outside the choices.
  const WString code = PvChoiceValue(Element, u"textcase");
  if (code.empty()) return;
  THtmlEditorCore& editor = GetEditor();
  // A case change cannot go over another: every sample starts from the
  // text as it was when the drop-down opened.
  if (Changed && SavedState) editor.GetUndoStack().RestoreState(*SavedState, false);
  Changed = true;
  editor.ChangeCase(PvInt(code));
}

WString THtEditContextTextCaseList::GetHTML() {
  static constexpr struct {
    const char16_t* Code;
    const char16_t* Sample;
  } kCases[] = {{u"0", u"Aaaa aa aaa."}, {u"1", u"aaaa aa aaa."}, {u"2", u"AAAA AA AAA."}, {u"3", u"Aaaa Aa Aaa."}};
  WString html = u"<style>div{max-width: 100px; font-size: 10pt;}</style>";
  for (const auto& c : kCases)
    html += WString(u"<div class=\"ecitem fade\" id=\"textcaseitem\" style=\"padding: 5px 0px 5px 10px; "
                    u"font-family: 'Courier New' \" textcase=\"") + c.Code + u"\">" + c.Sample + u"</div>";
  return html;
}

// ---- Indentation ----------------------------------------------------------------------------

namespace {

// The svg element is left open on purpose: each of the two buttons adds its own arrow and the
// closing tag.
const char16_t* kPvIndentLines =
    u"<svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" "
    u"d=\"M0,3 h14 M6,6 h8 M6,9 h8 M6,12 h8 M0,15 h14\"/>";

}  // namespace

WString THtEditContextIncreaseIndent::GetHTML() {
  Id = u"increase-indent";
  return u"<div id=\"increase-indent\" title=\"" + Translate(ContextPanelText("hteditcontext.sincreaseindent"), {}) +
         u"\" class=\"ecbutton fade\">" + kPvIndentLines +
         u"<path fill=\"windowtext\" d=\"M0,4.5 l5,4 l-5,4z\"/></svg></div>";
}

void THtEditContextIncreaseIndent::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  // Acts directly on the click; there is no panel here and so no preview to take back.
  GetEditor().IncreaseIndent();
}

WString THtEditContextDecreaseIndent::GetHTML() {
  Id = u"decrease-indent";
  return u"<div id=\"decrease-indent\" class=\"ecbutton fade\" title=\"" +
         Translate(ContextPanelText("hteditcontext.sdecreaseindent"), {}) + u"\">" + kPvIndentLines +
         u"<path fill=\"windowtext\" d=\"M5,4.5 l-5,4 l5,4z\"/></svg></div>";
}

void THtEditContextDecreaseIndent::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  GetEditor().DecreaseIndent();
}

}  // namespace ht
