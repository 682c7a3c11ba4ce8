// The table button's drop-down: the 10 x 8 grid whose hovered corner gives
// the size of the table to insert, and the block of table properties
// (border width, width, cell padding and spacing, border colour).
#include <string>

#include "base/htutils_colors.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_items1.h"

namespace ht {

namespace {

// Builds the markup of a drop-down panel and reacts to the pointer moving over its cells. GetHTML
// writes a style sheet, an 8-row, 10-column grid when there is no table yet, and the property
// buttons from TlPropertiesBlock. ElementEnter later works on the document made from that markup
// and finds the grid and its title by the ids "main" and "title", so markup and lookups must
// change together. The hovered size is kept in no member here: it shows only in the title text and
// in the checked state of the cells.
WString TlNumber(int32_t N) { return Utf8ToWide(std::to_string(N)); }

// Each button carries its value in an attribute of its own (w, ww, p or m) next to its id.
// Positions are absolute within the outer div, which is why that div must stay position: relative.
WString TlPropertiesBlock(THtEditContextItem& Item) {
  WString html = u"<div id=\"tableborder\" style=\"position: relative; width: 190px; min-height: 186px\">";
  auto caption = [](const char16_t* Text, int32_t Top) {
    return WString(u"<div class=\"cap\" style=\"top: ") + TlNumber(Top) + u"px\">" + Text + u"</div>";
  };
  html += caption(u"Border", 0);
  // Six samples in two columns of three: w = 4 gives left 90 and top 18 + (4 % 3) * 18 = 36. Width
  // 0 would draw nothing, so a dotted silver line stands for it.
  for (int32_t w = 0; w <= 5; ++w) {
    const WString n = TlNumber(w);
    html += u"<div id=\"s" + n + u"\" class=\"lt\" ls=\"2\" w=\"" + n + u"\" style=\"left: " +
            TlNumber(w < 3 ? 0 : 90) + u"px; top: " + TlNumber(18 + (w % 3) * 18) + u"px\"><div style=\"border-bottom: " +
            (w == 0 ? WString(u"dotted silver 1px") : u"solid windowtext " + n + u"px") + u"\"></div></div>";
  }
  html += caption(u"Width", 74);
  static constexpr struct {
    const char16_t* Id;
    const char16_t* WW;
    const char16_t* Text;
  } kWidths[] = {{u"w50", u"50", u"50%"}, {u"w75", u"75", u"75%"}, {u"w100", u"100", u"100%"}, {u"wauto", u"0", u"Auto"}};
  int32_t left = 0;
  // Buttons 42 px wide in steps of 46 start at 0, 46, 92 and 138, so the last ends at 180, inside
  // the 190 px block.
  for (const auto& w : kWidths) {
    // The WStringView makes this a comparison of text; two plain pointers would be compared by
    // address. Only the "0" entry goes through Translate, as percentages read the same in any
    // language.
    html += WString(u"<div id=\"") + w.Id + u"\" class=\"w b\" ww=\"" + w.WW + u"\" style=\"left: " + TlNumber(left) +
            u"px; top: 92px\">" + (w.WW == WStringView(u"0") ? Item.Translate(u"Auto", {}) : WString(w.Text)) +
            u"</div>";
    left += 46;
  }
  html += caption(u"Padding", 118);
  const int32_t pads[] = {0, 2, 5, 8, 12};
  // The buttons all show the same letter, so the tooltip tells the value. The fifth starts at 4 *
  // 26 = 104, which leaves 130 for the "+2" button.
  for (int32_t i = 0; i < 5; ++i)
    html += u"<div id=\"m" + TlNumber(i + 1) + u"\" class=\"ma\" p=\"" + TlNumber(pads[i]) + u"\" style=\"left: " +
            TlNumber(i * 26) + u"px; top: 136px\" title=\"" + TlNumber(pads[i]) + u"px\">A</div>";
  html += u"<div id=\"pp\" class=\"ma\" style=\"left: 130px; top: 136px\">+2</div>";
  html += caption(u"Spacing", 162);
  const int32_t spacings[] = {0, 2, 4, 6, 8};
  for (int32_t i = 0; i < 5; ++i)
    html += WString(u"<div id=\"") + (i == 0 ? u"r1" : u"r2") + u"\" class=\"mx\" m=\"" + TlNumber(spacings[i]) +
            u"\" style=\"left: " + TlNumber(i * 26) + u"px; top: 180px; border-spacing: " + TlNumber(spacings[i]) +
            u"px\" title=\"" + TlNumber(spacings[i]) + u"px\">" + TlNumber(spacings[i]) + u"</div>";
  html += u"<div id=\"mp\" class=\"mx\" style=\"left: 130px; top: 180px\">+2</div>";
  html += u"<div style=\"position: absolute; left: 190px; top: 0px; width: 200px\"><%COLOR%></div></div>";
  // The marker was appended just above, so the search finds it; 9 is its length and must follow
  // any change to its text.
  const size_t at = html.find(u"<%COLOR%>");
  html.replace(at, 9, Item.GetColorPaletteHTML());
  return html;
}

}  // namespace

WString THtEditContextAddTableList::GetHTML() {
  // The cast gives null when the parent item is of another kind, and the panel is then built as
  // for a new table.
  auto* parent = dynamic_cast<THtEditContextAddTable*>(Panel->ParentItem);
  // Only the two ends of the gradient derive from this grey; its middle is the CSS system colour
  // btnface.
  const uint32_t face = 0xF0F0F0;
  const WString light = Utf8ToWide("#" + HTMLColortoHex(LightenColor(face, 10)));
  const WString dark = Utf8ToWide("#" + HTMLColortoHex(DarkenColor(face, 10)));
  const WString gradient = u"background: linear-gradient(to bottom, " + light + u", btnface 50%, " + dark + u");";
  WString html =
      u"<style>body {font-size: 12pt; min-height: 192px}"
      u"#main td {width: 12px; height: 14px; padding: 0; border: solid silver 1px; background: window}"
      u"#main td:hover, #main td:checked {border-color: orange}"
      u"#title {text-align: center; color: navy !important; font-family: Arial !important; font-size: 18px !important; "
      u"margin: 0 0 4px 0; padding: 0}"
      u".cap {position: absolute; left: 0; font-size: 13px; color: graytext}"
      u".lt {position: absolute; width: 60px; height: 10px; padding: 2px 4px; border: solid transparent 1px; " +
      gradient +
      u"}"
      u".lt div {height: 0; margin-top: 4px}"
      u".ma, .mx {position: absolute; width: 22px; height: 22px; line-height: 22px; font-size: 11px; text-align: "
      u"center; box-sizing: border-box; border: solid silver 1px; " + gradient +
      u"}"
      u".w {position: absolute; width: 42px; height: 20px; line-height: 20px; font-size: 11px; text-align: center; "
      u"box-sizing: border-box; border: solid silver 1px; " + gradient +
      u"}"
      u".lt:hover, .ma:hover, .mx:hover, .w:hover {background: #ffea70; border-color: darkorange}"
      u".lt:active, .ma:active, .mx:active, .w:active {background: #ffef90}"
      u".lt:checked, .ma:checked, .mx:checked, .w:checked {border-color: darkorange}"
      u"</style>";
  // With an existing table the grid is left out and the property block stands alone, without the
  // layout table around it.
  const bool insert = !(parent && parent->Table);
  if (insert) {
    html += u"<table><tr><td><div class=\"title\" id=\"title\">1 x 1</div><table id=\"main\" cellspacing=\"2\" "
            u"style=\"border-collapse: separate\">";
    for (int32_t r = 0; r < 8; ++r) {
      html += u"<tr>";
      // The ids restart at 1 in each row and so give only the column, which is why ElementEnter
      // counts siblings to find a position.
      for (int32_t c = 1; c <= 10; ++c) html += u"<td id=\"" + TlNumber(c) + u"\"></td>";
      html += u"</tr>";
    }
    html += u"</table></td><td style=\"padding: 5px; position: relative; vertical-align: top;\">";
  }
  html += TlPropertiesBlock(*this);
  if (insert) html += u"</td></tr></table>";
  return html;
}

void THtEditContextAddTableList::ElementEnter(TElement* Element) {
  TElement* cell = Element;
  while (cell && cell->IsTextNode()) cell = cell->GetParentElement();
  if (!cell || cell->Tag != u"td") return;
  TElement* grid = TElement::From(cell->FindAncestor(u"table"));
  // The layout cells around the grid are td elements too; the id check keeps them from changing
  // the size.
  if (!grid || WStringView(grid->GetId()) != u"main") return;
  THtDocument* doc = GetDocument();
  if (!doc) return;
  // Both counts start at zero: the fourth cell of the third row gives col = 3 and row = 2, and the
  // title reads "4 x 3".
  int32_t row = 0, col = 0;
  for (TElement* c = cell->PreviousSiblingElement(); c; c = c->PreviousSiblingElement())
    if (!c->IsTextNode() && c->Tag == u"td") ++col;
  if (TElement* tr = cell->GetParentElement())
    for (TElement* r = tr->PreviousSiblingElement(); r; r = r->PreviousSiblingElement())
      if (!r->IsTextNode() && r->Tag == u"tr") ++row;
  if (TElement* title = doc->GetElementById(doc, u"title"))
    title->SetInnerHTML(TlNumber(col + 1) + u" x " + TlNumber(row + 1));
  int32_t r = 0;
  for (TElement* e = grid->NextElement(); e && e->IsDescendantOf(grid); e = e->NextElement()) {
    if (e->IsTextNode() || e->Tag != u"tr") continue;
    int32_t c = 0;
    for (TElement* td = e->GetChildElement(0); td; td = td->NextSiblingElement()) {
      if (td->IsTextNode() || td->Tag != u"td") continue;
      // Cells outside the rectangle are set to false explicitly, which clears what a larger hover
      // left behind. With row = 2 and col = 3, 12 cells are checked and the other 68 cleared.
      if (TBaseElementStyle* s = td->GetStyle()) s->SetPseudoClassState(TCSSPseudoClass::pcChecked, r <= row && c <= col);
      ++c;
    }
    ++r;
  }
  doc->Refresh();
  if (IHtContextPanelView* v = Panel->GetView()) v->Repaint();
}

}  // namespace ht
