// The context panels' translatable texts and the colour palette shared by
// the colour items.
#include <array>
#include <cstdio>

#include "editor/htmledit_panel.h"
#include "markup/htxml.h"

namespace ht {

namespace {

// Pairs each lookup key with its default English text. The array size is part of the type: a new
// row needs a higher count, and a count above the number of rows would leave empty entries at the
// end.
constexpr std::array<THtContextText, 29> kTexts{{
    {"hteditcontext.sbackground", u"Background"},
    {"hteditcontext.sliststyle", u"List style"},
    {"hteditcontext.sincreaseindent", u"Increase indent"},
    {"hteditcontext.sdecreaseindent", u"Decrease indent"},
    {"hteditcontext.sborderstyle", u"Border style"},
    {"hteditcontext.slinespacing", u"Line spacing"},
    {"hteditcontext.sclearformatting", u"Clear formatting"},
    {"hteditcontext.stableprops", u"Table properties"},
    {"hteditcontext.sinserttable", u"Insert table"},
    {"hteditcontext.stextstyle", u"Text style"},
    {"hteditcontext.sinsertemoji", u"Insert emoji"},
    {"hteditcontext.screatestyle", u"Create style"},
    {"hteditcontext.screatestylehint", u"Create style using current selection"},
    {"hteditcontext.senterstylename", u"Enter style name"},
    {"hteditcontext.smergecells", u"Merge Cells"},
    {"hteditcontext.sautocolor", u"Auto"},
    {"hteditcontext.sthemecolors", u"Theme colors"},
    {"hteditcontext.sstandartcolors", u"Standard colors"},
    {"hteditcontext.sothercolors", u"Other colors..."},
    {"hteditcontext.scolumns", u"Columns"},
    {"hteditcontext.stextcase", u"Text case"},
    {"hteditcontext.sfootnote", u"Insert footnote"},
    {"hteditcontext.sfootnotetext", u"Footnote text:"},
    {"hteditcontext.sformatpainter", u"Format painter"},
    {"hteditcontext.saddeditlink", u"Add or edit link"},
    {"hteditcontext.seditlink", u"Edit link"},
    {"hteditcontext.surl", u"URL:"},
    {"hteditcontext.stitle", u"Title:"},
    {"hteditcontext.starget", u"Target:"},
}};

// Theme rows (base colours, then tints and shades), then the standard row.
constexpr std::array<uint32_t, 70> kSwatches{{
    0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646,
    0xF2F2F2, 0x7F7F7F, 0xDDD9C3, 0xC6D9F0, 0xDBE5F1, 0xF2DCDB, 0xEBF1DD, 0xE5E0EC, 0xDBEEF3, 0xFDEADA,
    0xD8D8D8, 0x595959, 0xC4BD97, 0x8DB3E2, 0xB8CCE4, 0xE5B9B7, 0xD7E3BC, 0xCCC1D9, 0xB7DDE8, 0xFBD5B5,
    0xBFBFBF, 0x3F3F3F, 0x938953, 0x548DD4, 0x95B3D7, 0xD99694, 0xC3D69B, 0xB2A2C7, 0x92CDDC, 0xFAC08F,
    0xA5A5A5, 0x262626, 0x494429, 0x17365D, 0x366092, 0x953734, 0x76923C, 0x5F497A, 0x31859B, 0xE36C09,
    0x7F7F7F, 0x0C0C0C, 0x1D1B10, 0x0F243E, 0x244061, 0x632423, 0x4F6128, 0x3F3151, 0x205867, 0x974806,
    0xC00000, 0xFF0000, 0xFFC000, 0xFFFF00, 0x92D050, 0x00B050, 0x00B0F0, 0x0070C0, 0x002060, 0x7030C0,
}};

// The sizes fit ten swatches to a row: 12 px width, 2 px of borders and 4 px of side margins make
// 18 px each, and ten of them fill the 180 px maximum exactly. Widening a swatch would wrap the
// row.
constexpr const char16_t* kPaletteCSS =
    u"<style>.colors div {float: left; width: 12px; height: 12px; border: 1px solid transparent; margin: 0 2px}"
    u".colors div:hover {border-color: orange; box-shadow: 0 0 3px orange; position: relative; top: -1px}"
    u".colors2 {clear: both; margin-top: -1px}"
    u"div {max-width: 180px}"
    u".title {clear: both; font: 13px Arial; color: captiontext; padding: 1px 2px; margin: 4px 0}"
    u".auto {clear: both; font: 13px Arial; color: menutext; padding: 3px}"
    u".auto:hover {background: infobk}</style>";

// The mask keeps the value to six hex digits, which with the terminating zero fit the buffer of
// eight. Leading zeros are kept: 0x0070C0 becomes "0070C0". The id "c" is what the colour items
// look for on hover and click.
WString Swatch(uint32_t Color) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06X", unsigned(Color & 0xFFFFFF));
  return u"<div id=\"c\" style=\"background-color:#" + Utf8ToWide(hex) + u"\"></div>";
}

// The search goes on behind the inserted text, so a replacement that contains the marker itself is
// not expanded again and cannot loop. From must not be empty, as an empty pattern matches at every
// position.
void ReplaceAll(WString& S, WStringView From, const WString& To) {
  for (size_t at = S.find(From); at != WString::npos; at = S.find(From, at + To.size()))
    S.replace(at, From.size(), To);
}

}  // namespace

// The span points into the constant table, so it stays valid for the whole run.
std::span<const THtContextText> ContextPanelTexts() { return kTexts; }

// Searches the table from the start with an exact, case-sensitive comparison; an unknown name
// gives an empty string.
WString ContextPanelText(std::string_view Name) {
  for (const THtContextText& t : kTexts)
    if (Name == t.Name) return t.Default;
  return {};
}

// The key is the English text itself with A to Z lowered, so "List style" is looked up as "list
// style"; other letters stay as they are. Default is returned for a null node or a missing entry,
// but an entry that is found supplies its value attribute whatever that holds.
WString LookupTranslation(THtXMLNode* Node, const WString& Text, const WString& Default) {
  if (!Node) return Default;
  WString key = Text;
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  THtXMLNode* child = Node->ChildByAttribute("name", key);
  if (!child) return Default;
  return WString(child->GetAttribute(u"value"));
}

std::span<const uint32_t> ColorPaletteSwatches() { return kSwatches; }

// Builds the markup with markers in place of the labels and fills those in at the end. An empty
// Translate leaves the default English texts.
WString ColorPaletteHTML(const std::function<WString(const WString&)>& Translate) {
  WString html = kPaletteCSS;
  html += u"<div class=\"colors auto\" id=\"auto\"><div style=\"background-color:#000000;width:14px;height:14px;"
          u"margin-right:6px\"></div><%AUTO_COLOR%></div>";
  html += u"<div class=\"title\"></div>";
  // Six rows of ten cover indices 0 to 59; the last swatch of row 5 is 5 * 10 + 9 = 59. The
  // standard row below takes 60 to 69, so the table must keep its 70 entries in this order.
  for (size_t row = 0; row < 6; ++row) {
    html += u"<div class=\"colors colors2\">";
    for (size_t i = 0; i < 10; ++i) html += Swatch(kSwatches[row * 10 + i]);
    html += u"</div>";
  }
  html += u"<div class=\"title\"></div><div class=\"colors colors2\">";
  for (size_t i = 60; i < 70; ++i) html += Swatch(kSwatches[i]);
  html += u"</div><br><div class=\"auto colors\" id=\"other\"><%OTHER_COLORS%></div>";
  // Translate receives the default text, not the key name.
  auto tr = [&](std::string_view Name) {
    const WString text = ContextPanelText(Name);
    return Translate ? Translate(text) : text;
  };
  ReplaceAll(html, u"<%AUTO_COLOR%>", tr("hteditcontext.sautocolor"));
  ReplaceAll(html, u"<%THEME_COLORS%>", tr("hteditcontext.sthemecolors"));
  ReplaceAll(html, u"<%STANDART_COLORS%>", tr("hteditcontext.sstandartcolors"));
  ReplaceAll(html, u"<%OTHER_COLORS%>", tr("hteditcontext.sothercolors"));
  return html;
}

}  // namespace ht
