// The border button and its editor drop-down: the sides, line style and
// width, padding, corner radius and colour of the current picture, table
// cell or block, written into its inline style at every click (one undo
// step each).
#include <algorithm>
#include <string>

#include "base/htutils_colors.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_items1.h"
#include "editor/htmledit_util.h"

namespace ht {

namespace {

// The position in this array is the side's bit number in Sides, so Sides 5 (bits 0 and 2) means
// top and bottom. The loops over four sides in this file rely on this order.
constexpr const char16_t* kBdSideNames[4] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};

WString BdNumber(int32_t N) { return Utf8ToWide(std::to_string(N)); }

WString BdColor(uint32_t C) { return Utf8ToWide("#" + HTMLColortoHex(C)); }

// The words carry their own spaces because they are joined straight to the property name and the
// colour. A style other than solid or dotted is written as dashed.
const char16_t* BdLineWord(TLineStyle S) {
  if (S == TLineStyle::lsSolid) return u" solid ";
  if (S == TLineStyle::lsDotted) return u" dotted ";
  return u" dashed ";
}

// Says whether an element can take the border as a block. Inline and inline-block elements are not
// in the list, so UpdateState looks for their block ancestor instead.
bool BdIsBlockDisplay(TElement* E) {
  TBaseElementStyle* s = E && !E->IsTextNode() ? E->GetStyle() : nullptr;
  if (!s) return false;
  using enum TDisplayStyle;
  const TDisplayStyle d = s->Display;
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

// The element with an id the click landed on (a click on the text of a
// sample reaches the sample).
TElement* BdIdElement(TElement* E) {
  for (; E; E = E->GetParentElement()) {
    if (E->IsTextNode()) continue;
    // Reaching the body means that the click hit the drop-down's background, which is no control.
    if (E->Tag == u"body" || E->Tag == u"html") return nullptr;
    if (!E->GetId().empty()) return E;
  }
  return nullptr;
}

int32_t BdAttrInt(TElement* E, WStringView Name) { return E->GetAttributeInt(Name); }

// E must not be null here, unlike in BdSetChecked, which ignores a null from a failed lookup by
// id.
bool BdChecked(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  return s && s->PseudoClassState.Contains(TCSSPseudoClass::pcChecked);
}

void BdSetChecked(TElement* E, bool On) {
  if (TBaseElementStyle* s = E ? E->GetStyle() : nullptr) s->SetPseudoClassState(TCSSPseudoClass::pcChecked, On);
}

}  // namespace

// ---- The button ---------------------------------------------------------------------------

WString THtEditContextBorder::BoxBorderText() const {
  // With no sides set the icon would be invisible, so it gets a dotted silver outline.
  if (Sides == 0) return u"border:dotted silver 1px;";
  WString out;
  // Only the sides that are set are written. The icon starts without a border, so the others need
  // no "none" as they do in BorderCSS.
  for (int i = 0; i < 4; ++i)
    if (Sides & (1u << i))
      out += WString(kBdSideNames[i]) + u": " + BdLineWord(LineStyle) + BdColor(Color) + u" " + BdNumber(BorderWidth) +
             u"px;";
  return out;
}

WString THtEditContextBorder::GetHTML() {
  Id = u"border";
  // The fields are refreshed first because BoxBorderText draws the icon from them.
  UpdateState();
  return u"<style>.box {display: inline-block; box-sizing:border-box;height:15px;width:15px;position: absolute;"
         u"top:5px;" + BoxBorderText() + u"}</style><div id=\"border\" title=\"" +
         Translate(ContextPanelText("hteditcontext.sborderstyle"), {}) +
         u"\" class=\"ecbutton fade down\" style=\"padding-right:14px; \"><div class=\"box\"></div>&nbsp;</div>";
}

// Picks the element that the border applies to, then reads its style into the fields that the
// icon, the drop-down and BorderCSS share. Target is null when nothing suitable is found, and
// Apply then does nothing.
void THtEditContextBorder::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  Target = nullptr;
  TElement* caret = editor.GetCaretElement();
  if (!doc || !caret) return;
  // With a selection, the common ancestor stands for the whole of it, unless that is the document
  // or body, which is too wide; the caret element is used then.
  TElement* candidate = caret;
  if (editor.HasSelection()) {
    TElement* common = doc->Selection.GetCommonAncestor();
    if (common && common != doc && common != doc->Body) candidate = common;
  }
  // A picture at the caret is the target itself. Otherwise a table cell around the candidate is
  // preferred to the block inside the cell.
  if (caret->Tag != u"img") {
    Target = TElement::From(candidate->FindAncestorIn({u"td", u"th"}));
    if (!Target && (candidate->Tag == u"td" || candidate->Tag == u"th")) Target = candidate;
  } else {
    Target = caret;
  }
  // Outside cells the candidate is taken if it is a block itself, else its nearest block ancestor.
  // A target that turns out to be the body or the document is refused below.
  if (!Target) Target = BdIsBlockDisplay(candidate) ? candidate : TElement::From(candidate->GetBlockAncestor());
  if (!Target || Target == doc->Body || Target == doc) {
    Target = nullptr;
    return;
  }
  // Defaults for a target without readable style. In Padding and Radius, -1 means that there is no
  // single known value, and BorderCSS then leaves that property out.
  BorderWidth = 1;
  LineStyle = TLineStyle::lsSolid;
  Padding = -1;
  Radius = -1;
  Color = 0xFF000000;
  TBaseElementStyle* s = Target->GetStyle();
  if (!s) return;
  TMeasure m[4];
  s->GetPaddingTopMeasure(m[0]);
  s->GetPaddingRightMeasure(m[1]);
  s->GetPaddingBottomMeasure(m[2]);
  s->GetPaddingLeftMeasure(m[3]);
  // Padding is taken only if the four sides agree after rounding to pixels: 5, 5, 5, 5 gives 5,
  // while 5, 5, 5, 8 leaves -1, so that uneven padding is not flattened by a change of border.
  int32_t lo = 1000, hi = 0;
  for (TMeasure& p : m) {
    const int32_t v = p.ToPixelsRounded();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (lo == hi) Padding = lo;
  Radius = std::max(Radius, s->GetMaxBorderRadius());
  if (!s->HasBorder()) {
    Sides = 0;
    return;
  }
  const float widths[4] = {s->GetBorderTopWidth(), s->GetBorderRightWidth(), s->GetBorderBottomWidth(),
                           s->GetBorderLeftWidth()};
  // The widest side stands for the whole border: widths 1, 3, 1, 1 give 3. Starting from 1 keeps a
  // hairline of 0.4 from rounding to 0.
  float most = 1;
  for (float w : widths) most = std::max(most, w);
  BorderWidth = int32_t(RoundHalfAwayFromZero(most));
  const TLineStyle styles[4] = {s->GetBorderTopStyle(), s->GetBorderRightStyle(), s->GetBorderBottomStyle(),
                                s->GetBorderLeftStyle()};
  using namespace cssprop;
  // These arrays follow the order of kBdSideNames, so one index addresses the same side in each of
  // them.
  const uint8_t shorthands[4] = {BorderTop, BorderRight, BorderBottom, BorderLeft};
  const uint8_t colors[4] = {BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor};
  const uint8_t lineStyles[4] = {BorderTopStyle, BorderRightStyle, BorderBottomStyle, BorderLeftStyle};
  // Line style and colour come from the first side that has a line, in the order top, right,
  // bottom, left. If the top has none and the right is dotted, the right side supplies both.
  for (int i = 0; i < 4; ++i)
    if (styles[i] != TLineStyle::lsNone) {
      LineStyle = styles[i];
      Color = s->GetBorderSideColor(shorthands[i], colors[i], lineStyles[i]);
      break;
    }
}

void THtEditContextBorder::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // The drop-down opens at the clicked element, or at the button's own element when the click
  // names none.
  ShowSubPanelAtElement(Element ? Element : GetElement(), &THtEditContextBorderPanel::Class(), 600);
}

// Builds the inline style from the fields. Sides that are not set are written as none, because
// leaving them out would keep an old border on the target when the style is merged.
WString THtEditContextBorder::BorderCSS() const {
  WString css;
  for (int i = 0; i < 4; ++i) {
    if (Sides & (1u << i))
      css += WString(kBdSideNames[i]) + u": " + BdLineWord(LineStyle) + BdColor(Color) + u" " + BdNumber(BorderWidth) +
             u"px;";
    else
      css += WString(kBdSideNames[i]) + u": none;";
  }
  if (Padding != -1) {
    const WString n = BdNumber(Padding);
    // Lists keep their left padding because their markers stand in it; dd is treated the same way.
    // Only the other three sides are set.
    if (Target && (Target->Tag == u"ol" || Target->Tag == u"ul" || Target->Tag == u"dd"))
      css += u"padding-top:" + n + u"px;padding-right:" + n + u"px;padding-bottom:" + n + u"px;";
    else
      css += u"padding: " + n + u"px " + n + u"px;";
  }
  // From 9 upwards the radius turns into 50%, which rounds the corners fully: 7 gives 7px, while
  // the last sample, 9, gives 50%.
  if (Radius != -1) css += Radius < 9 ? u"border-radius: " + BdNumber(Radius) + u"px;" : WString(u"border-radius: 50%;");
  return css;
}

void THtEditContextBorder::Apply() {
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  if (!Target || !doc || !editor.CanEdit()) return;
  const WString css = BorderCSS();
  // With cells selected, the style goes to the selected cells and the undo step has to cover their
  // common ancestor. Otherwise only Target changes, and saving Target is enough.
  if (!doc->Selection.IsEmpty() && doc->Selection.CellMode) {
    TElement* common = doc->Selection.GetCommonAncestor();
    if (!common || !editor.IsEditable(common)) return;
    editor.SaveUndoState(common, THtUndoKind::ukGeneral);
    editor.AddSelectedCellsStyle(css);
  } else {
    if (!editor.IsEditable(Target)) return;
    // The undo state is saved before the style is merged, so that it holds the old look.
    // FinishUndoStep closes the step after the change.
    editor.SaveUndoState(Target, THtUndoKind::ukGeneral);
    MergeInlineStyle(Target, css);
  }
  editor.SetModified(true);
  editor.DocumentChanged(true);
  editor.FinishUndoStep();
  editor.Host.Invalidate();
}

// ---- The drop-down --------------------------------------------------------------------------

WString THtEditContextBorderPanel::GetHTML() {
  // The drop-down works directly on the button's fields. The cast gives null for another kind of
  // parent item, which RefreshChecked and ClickElsewhere test for.
  Border = dynamic_cast<THtEditContextBorder*>(Panel->ParentItem);
  const uint32_t face = 0xF0F0F0;
  const WString light = BdColor(LightenColor(face, 10)), dark = BdColor(DarkenColor(face, 10));
  const WString gradient = u"background: linear-gradient(to bottom, " + light + u", btnface 50%, " + dark + u");";
  WString html =
      u"<style>body {min-height: 192px; font-size: 13px}"
      u".x {position: absolute; width: 20px; height: 20px; box-sizing: border-box; border: dotted silver 1px; " +
      gradient +
      u"}"
      u".lt {position: absolute; width: 60px; height: 10px; padding: 2px 4px; " + gradient +
      u"}"
      u".lt div {height: 0; margin-top: 4px}"
      u".ma {position: absolute; width: 22px; height: 22px; line-height: 22px; text-align: center; box-sizing: "
      u"border-box; border: solid silver 1px; " + gradient +
      u"}"
      u".x:hover, .lt:hover, .ma:hover {background: #ffea70; border: solid darkorange 1px}"
      u".x:active, .lt:active, .ma:active {background: #ffef90}"
      u".lt:checked, .ma:checked {border: solid darkorange 1px}"
      u"#top {border-top: solid silver 2px} #top:checked {border-top-color: darkorange}"
      u"#right {border-right: solid silver 2px} #right:checked {border-right-color: darkorange}"
      u"#bottom {border-bottom: solid silver 2px} #bottom:checked {border-bottom-color: darkorange}"
      u"#left {border-left: solid silver 2px} #left:checked {border-left-color: darkorange}"
      u"#all {border: solid silver 2px} #all:checked {border-color: darkorange}"
      u"#none:checked {border-color: darkorange}"
      u".cap {position: absolute; left: 8px; color: graytext}"
      u"</style>";
  // Sides: the two set boxes, then one box per side.
  html += u"<div class=\"cap\" style=\"top: 4px\">" + Translate(u"Borders", {}) + u"</div>";
  // The number in bs is read in two ways. With set="true" it is the whole mask, 15 for four sides
  // and 0 for none; without it, it is a bit number, so bottom with 2 stands for the mask 4.
  html += u"<div id=\"all\" class=\"x s\" bs=\"15\" set=\"true\" style=\"left: 8px; top: 24px\"></div>"
          u"<div id=\"none\" class=\"x s\" bs=\"0\" set=\"true\" style=\"left: 34px; top: 24px\"></div>"
          u"<div id=\"left\" class=\"x\" bs=\"3\" style=\"left: 70px; top: 24px\"></div>"
          u"<div id=\"top\" class=\"x\" bs=\"0\" style=\"left: 96px; top: 24px\"></div>"
          u"<div id=\"right\" class=\"x\" bs=\"1\" style=\"left: 122px; top: 24px\"></div>"
          u"<div id=\"bottom\" class=\"x\" bs=\"2\" style=\"left: 148px; top: 24px\"></div>";
  // Lines: five solid widths, dotted and dashed.
  const char16_t* ids[] = {u"s1", u"s2", u"s3", u"s4", u"s4"};
  // The samples carry their width in w and their line style in ls, which ClickElsewhere casts to
  // TLineStyle. They are stacked 18 pixels apart, from top 54 to 126.
  for (int i = 0; i < 5; ++i) {
    const WString w = BdNumber(i + 1);
    html += WString(u"<div id=\"") + ids[i] + u"\" class=\"lt\" ls=\"2\" w=\"" + w + u"\" style=\"left: 8px; top: " +
            BdNumber(54 + i * 18) + u"px\"><div style=\"border-bottom: solid windowtext " + w + u"px\"></div></div>";
  }
  html += u"<div id=\"d1\" class=\"lt\" ls=\"3\" w=\"1\" style=\"left: 86px; top: 54px\"><div style=\"border-bottom: "
          u"dotted windowtext 1px\"></div></div>"
          u"<div id=\"a1\" class=\"lt\" ls=\"4\" w=\"1\" style=\"left: 86px; top: 72px\"><div style=\"border-bottom: "
          u"dashed windowtext 1px\"></div></div>";
  // Padding and radius samples.
  const int32_t pads[] = {0, 2, 5, 8, 12}, radii[] = {0, 3, 5, 7, 9};
  // Each pass places a padding sample and a radius sample in one column, 26 pixels apart: 8, 34,
  // 60, 86 and 112. The two +2 buttons follow at 138.
  for (int i = 0; i < 5; ++i) {
    const WString left = BdNumber(8 + i * 26);
    html += u"<div id=\"m" + BdNumber(i + 1) + u"\" class=\"ma\" p=\"" + BdNumber(pads[i]) + u"\" style=\"left: " +
            left + u"px; top: 148px\" title=\"" + BdNumber(pads[i]) + u"px\">A</div>";
    html += u"<div id=\"r" + BdNumber(i + 1) + u"\" class=\"ma\" r=\"" + BdNumber(radii[i]) + u"\" style=\"left: " +
            left + u"px; top: 176px; border-radius: " + BdNumber(radii[i]) + u"px\">R</div>";
  }
  // These two have no p or r attribute; clicks recognise them by id, and RefreshChecked does not
  // mark them.
  html += u"<div id=\"mp\" class=\"ma\" style=\"left: 138px; top: 148px\">+2</div>"
          u"<div id=\"rp\" class=\"ma\" style=\"left: 138px; top: 176px\">+2</div>";
  html += u"<div style=\"position: absolute; left: 190px; top: 0px; width: 200px\">" + GetColorPaletteHTML() +
          u"</div>";
  return html;
}

void THtEditContextBorderPanel::RefreshChecked() {
  THtDocument* doc = GetDocument();
  if (!doc || !Border) return;
  // The masks here match 1 shifted by the bs number of the side boxes, and the ids must match
  // those written by GetHTML.
  static constexpr struct {
    const char16_t* Id;
    uint32_t Bit;
  } kSides[] = {{u"top", 1}, {u"right", 2}, {u"bottom", 4}, {u"left", 8}};
  for (const auto& s : kSides) BdSetChecked(doc->GetElementById(doc, s.Id), (Border->Sides & s.Bit) != 0);
  BdSetChecked(doc->GetElementById(doc, u"all"), Border->Sides == 15);
  BdSetChecked(doc->GetElementById(doc, u"none"), Border->Sides == 0);
  // The samples are direct children of the body, so one pass over its children reaches them
  // without entering the colour palette.
  if (doc->Body)
    for (TElement* e = doc->Body->GetChildElement(0); e; e = e->NextSiblingElement()) {
      if (e->IsTextNode()) continue;
      // Width and line style must both match, as the thinnest solid line, the dotted one and the
      // dashed one share the width 1.
      if (e->HasAttribute(u"w"))
        BdSetChecked(e, BdAttrInt(e, u"w") == Border->BorderWidth && BdAttrInt(e, u"ls") == int32_t(Border->LineStyle));
      else if (e->HasAttribute(u"p"))
        BdSetChecked(e, BdAttrInt(e, u"p") == Border->Padding);
      else if (e->HasAttribute(u"r"))
        BdSetChecked(e, BdAttrInt(e, u"r") == Border->Radius);
    }
  doc->Refresh();
}

void THtEditContextBorderPanel::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  RefreshChecked();
}

// Turns a click into a change of the button's fields, then marks the matching controls and has the
// button write the result to its target. Clicks that hit no element with an id are ignored.
void THtEditContextBorderPanel::ClickElsewhere(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  TElement* e = BdIdElement(Element);
  if (!e || !Border) return;
  const WStringView id(e->GetId());
  // A checked control already shows the current value, so a click on it does nothing, except on a
  // single side box, where it switches that side off.
  if (BdChecked(e)) {
    if (e->HasAttribute(u"bs") && !e->AttributeIs(u"set", u"true")) {
      // Clears one bit: bottom has bs 2, so Sides 15 becomes 11. The mask with 3 keeps the shift
      // within the four sides.
      Border->Sides &= ~(1u << (BdAttrInt(e, u"bs") & 3));
    } else {
      return;
    }
  } else {
    if (e->HasAttribute(u"bs")) {
      const int32_t bs = BdAttrInt(e, u"bs");
      // The all and none boxes replace the whole mask, while a single side is added to those
      // already set.
      if (e->AttributeIs(u"set", u"true"))
        Border->Sides = uint32_t(bs) & 15;
      else
        Border->Sides |= 1u << (bs & 3);
    }
    // A line sample has both w and ls, so one click sets the width and the style together.
    if (e->HasAttribute(u"w")) Border->BorderWidth = std::clamp(BdAttrInt(e, u"w"), 0, 100);
    // The clamp keeps the cast within the three line styles that the samples offer.
    if (e->HasAttribute(u"ls")) Border->LineStyle = TLineStyle(std::clamp(BdAttrInt(e, u"ls"), 2, 4));
    if (e->HasAttribute(u"p")) Border->Padding = BdAttrInt(e, u"p");
    if (e->HasAttribute(u"r")) Border->Radius = BdAttrInt(e, u"r");
    // An unknown value of -1 counts as 0, so the first click on +2 gives 2 and the next gives 4,
    // up to 1000.
    if (id == u"mp") Border->Padding = std::min(std::max(Border->Padding, 0) + 2, 1000);
    if (id == u"rp") Border->Radius = std::min(std::max(Border->Radius, 0) + 2, 1000);
    if (id == u"auto") {
      Border->Color = 0xFF000000;
    } else if (id == u"c") {
      if (TBaseElementStyle* s = e->GetStyle()) Border->Color = s->GetBackgroundColor() | 0xFF000000;
    } else if (id == u"other") {
      uint32_t c = Border->Color & 0xFFFFFF;
      // Without a dialog, or when it returns false, the method leaves before Apply, so no undo
      // step is made for a colour that was not chosen.
      if (!ContextColorDialog() || !ContextColorDialog()(c)) return;
      Border->ChosenColor = c;
      Border->Color = c | 0xFF000000;
    }
  }
  RefreshChecked();
  Border->Apply();
}

}  // namespace ht
