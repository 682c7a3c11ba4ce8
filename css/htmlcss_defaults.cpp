// The built-in style sheets and the engine's start and end.
#include "css/htmlcss_defaults.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>

#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_style.h"

namespace ht {

namespace {

// Two CSS texts are parsed into sheets that live in function-local static slots: the user-agent
// sheet on first request, the table sheet during InitializeHtmlCss. Parsing depends on the
// property table, so InitializeHtmlCss registers the properties before it builds a sheet, and
// FinalizeHtmlCss empties the slots and the extension registry before it frees that table.
// Extensions add their own sheets to a document's sheet through MergeUsed when one of their names
// is used. The remaining functions are independent lookups that turn attribute text or a parsed
// token into a size, an alignment or a float side, or hand out constant tables.
constexpr std::string_view kUserAgentCSS = R"css(:link{color: blue; text-decoration: underline; cursor: pointer}
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, datapacket, article, aside, details, figcaption, footer, header, main, nav, section, summary{display: block}
li{display: list-item; min-height: 1em}
body{line-height: normal; contenteditable: true}
head, style, datalist, meta, link{display: none}
table{display: table; text-indent: 0; border-spacing: 2px; box-sizing: border-box;}
tr{display: table-row; padding: 0px!important}
thead{display: table-row-group}
tbody{display: table-row-group}
tfoot{display: table-row-group}
col{display: table-column}
colgroup{display: table-column-group}
td, th{display: table-cell; background-color: inherit}
caption{display: block; text-align: center}
th{font-weight: bold;}
_body{margin: 8px}
h1{font-size: 2em; margin-top: .67em; margin-bottom: .67em}
h2{font-size: 1.5em; margin: .75em 0}
h3{font-size: 1.17em; margin: .83em 0}
h4, p, blockquote, ul, fieldset, form, ol, dl, dir, menu{margin-top: 1em; margin-bottom: 1em;}
blockquote{padding-left: 40px; margin-right: 40px;}
blockquote[type=cite]{padding-left: 16px; padding-right: 16px; border-left: solid blue thin; margin-left: 0; margin-right: 0;}
h5{font-size: .83em; margin: 1.5em 0}
h6{font-size: .75em; margin: 1.67em 0}
h1, h2, h3, h4, h5, h6, b, strong{font-weight: bold}
i, cite, em, var, address{font-style: italic}
pre, tt, code, kbd, samp{font-family: monospace}
pre{white-space: pre}
textarea, input, select{display: inline; margin: 0 2 0 2; box-sizing: border-box}
input[type=submit]{padding: 3px 3px;}
input[type=hidden]{display: none}
input[type=radio]{appearance: radio}
big{font-size: 1.17em}
small, sub, sup{font-size: .83em}
sub{vertical-align: sub}
sup{vertical-align: super}
thead, tbody, tfoot,table{vertical-align: middle}
td, th, tr{vertical-align: inherit}
s, strike, del{text-decoration: line-through}
hr{border-top: 1px solid gray; border-bottom: 0.5px solid silver; margin-top: 8px; margin-bottom: 8px;}
ol, ul, dir, menu, dd{padding-left: 40px}
ol{list-style-type: decimal}
ol ul, ul ol, ul ul, ol ol{margin-top: 0; margin-bottom: 0}
ul{list-style-type: disk}
ul ul{list-style-type: circle}
ul ul ul{list-style-type: square}
ol[type=a]{list-style-type: lower-alpha}
ol[type=A]{list-style-type: upper-alpha}
ol[type=i]{list-style-type: lower-roman}
ol[type=I]{list-style-type: upper-roman}
u, ins{text-decoration: underline}
option{display: none}
center{text-align: center}
img, image, iframe, svg{display: inline-block}
fieldset{margin: 10px 2px 5px 2px; padding: 0.55em 0.625em 0.75em; border: solid #aaa 1px; position: relative;}
legend{display: inline-block; position: absolute; left: 20px; top: 0px; transform: translate(0, -60%)}
legend[align='right']{left: auto; right: 20px;}
control, video{display: inline-block}
xbody{display: block;}
foreignobject{display: block; white-space: normal; position: absolute;}
desc, title{display: none}
table[align=left]{float: left}
table[align=right]{float: right}
img[align=left]{float: left}
img[align=right]{float: right}
nobr{white-space: nowrap}
mark{background: yellow; color: black}
button{display: inline-block; background: linear-gradient(to bottom, btnhighlight, btnface); color: btntext; border-radius: 2px; padding: 3px 6px 3px 6px; margin: 0px 5px; border: solid btnshadow 1px;}
button:hover{opacity: 0.7; background: linear-gradient(to bottom, btnhighlight, btnhighlight 10%, highlight 60%, btnhighlight 100%);}
button:active{background: highlight}
button[disabled]{background: #eee; color: gray;pointer-events: none}
metadata{display: none}
xtemplate{word-break: break-all;}
table[border]{border-color: #808080;}
table[border=0]{border: none}
svg{fill-opacity: 1; stroke-opacity: 1; fill: black}
g, rect, line, path, polygon, polyline, ellipse, circle, text, tspan, image{transform-origin: 0, 0}
.footnote{font-size: 9pt; margin-left: 0.5em;}
.footnote:before{counter-increment: footnote; content: counters(footnote, ' '); display: none}
.footnote:after{display: inline-block; content: counters(footnote, ' '); vertical-align: super; cursor: pointer; padding: 2px; border-radius: 2px}
.footnote:after:hover{background-color: lightblue}
abbr[title], acronym[title]{text-decoration: underline; text-decoration-style: dotted;}
summary:before{content:\25B8;}
details:checked summary:before{content: \25BE;}
)css";

// The user-agent sheet gives p a 1em margin above and below; the first two rules remove the outer
// margins of paragraphs directly inside a cell. A lone p in a cell matches both rules and loses
// both margins.
constexpr std::string_view kTableDefaultsCSS = R"css(td > p:first-child, th > p:first-child{margin-top: 0px}
td > p:last-child, th > p:last-child{margin-bottom: 0px}
table{padding:0 !important; text-align: start; line-height: normal; font-size: 16px; font-weight: normal;}
body > p:first-child{margin-top: 0px}
)css";

// Returned by reference so that callers can fill or reset the slot itself. It holds null until a
// sheet is built.
std::unique_ptr<TCSSStyleSheet>& DefaultSheetSlot() {
  static std::unique_ptr<TCSSStyleSheet> sheet;
  return sheet;
}

std::unique_ptr<TCSSStyleSheet>& TableSheetSlot() {
  static std::unique_ptr<TCSSStyleSheet> sheet;
  return sheet;
}

std::unique_ptr<TCSSStyleSheet> BuildSheet(std::string_view Text, int32_t Counter) {
  auto sheet = std::make_unique<TCSSStyleSheet>();
  // Set before AddCSS, because the rules are numbered on from this counter: 0 makes the first
  // rule's order 1, and 100 makes it 101.
  sheet->OrderCounter = Counter;
  sheet->AddCSS(Utf8ToWide(Text), 0);
  return sheet;
}

// The decimal integer that is the whole of Text (a sign allowed).
bool ReadInteger(std::string_view Text, int64_t& Value) {
  // std::from_chars accepts a leading minus but not a plus, so the plus is taken off first.
  if (!Text.empty() && Text[0] == '+') Text.remove_prefix(1);
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // Requiring the parse to end at the end of Text rejects "3x", and the error code rejects
  // overflow. Value is meaningful only when this returns true.
  return error == std::errc() && end == Text.data() + Text.size() && !Text.empty();
}

}  // namespace

std::string_view UserAgentCSSText() { return kUserAgentCSS; }
std::string_view TableDefaultsCSSText() { return kTableDefaultsCSS; }

// The slot keeps ownership. The pointer dies when InitializeHtmlCss or FinalizeHtmlCss resets the
// slot, so fetch it again after either call.
TCSSStyleSheet* GetDefaultStyleSheet() {
  std::unique_ptr<TCSSStyleSheet>& sheet = DefaultSheetSlot();
  if (!sheet) sheet = BuildSheet(kUserAgentCSS, 0);
  return sheet.get();
}

// Unlike GetDefaultStyleSheet this never builds the sheet, so callers must be ready for null.
TCSSStyleSheet* TableDefaultsSheet() { return TableSheetSlot().get(); }

// The registry owns its extensions; FinalizeHtmlCss destroys them.
std::vector<std::unique_ptr<TCSSExtension>>& CSSExtensions() {
  static std::vector<std::unique_ptr<TCSSExtension>> registry;
  return registry;
}

// Walks the registry in order, so sheets are merged in the order their extensions stand there. An
// extension without a sheet is skipped.
void TCSSExtension::MergeUsed(const std::unordered_set<std::string>& Used, TCSSStyleSheet& Sheet) {
  for (const auto& extension : CSSExtensions()) {
    if (!extension->Sheet) continue;
    for (const std::string& name : extension->Names)
      if (Used.count(name)) {
        Sheet.Merge(*extension->Sheet);
        // One used name is enough; without the break, an extension with two used names would be
        // merged twice.
        break;
      }
  }
}

void InitializeHtmlCss() {
  RegisterCSSProperties();
  // A user-agent sheet asked for before the property table existed knows
  // none of its properties: it is built again on first use.
  DefaultSheetSlot().reset();
  // Assigning to the slot frees an earlier table sheet, so a repeated start leaves just one.
  TableSheetSlot() = BuildSheet(kTableDefaultsCSS, 100);
}

// Declarations hold pointers to their property records, so everything that owns a sheet goes
// before the property table does.
void FinalizeHtmlCss() {
  DefaultSheetSlot().reset();
  TableSheetSlot().reset();
  CSSExtensions().clear();
  FreeCSSProperties();
}

const THtUnit& HtCssUnit() {
  // The unit is static, so the returned reference stays valid for the whole run. The lambda only
  // adapts the signature, since InitializeHtmlCss needs no host.
  static constexpr THtUnit unit{"css", 2, [](IHtHost&) { InitializeHtmlCss(); }, &FinalizeHtmlCss};
  return unit;
}

// Text ending in "t" is read as a number with a two-letter unit, and that number is returned
// unscaled. Other text is an HTML size step, looked up in a table from 1 to 7.
int32_t HTMLFontSizeToPixels(std::string_view Text) {
  int64_t n = 0;
  // The length check keeps the subtraction of 2 below from wrapping around on a single "t".
  if (Text.size() > 1 && Text.back() == 't') {
    const std::string_view number = Text.substr(0, Text.size() - 2);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    // A bare "pt" leaves no digits, and "1.5pt" stops at the point; both give 10.
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) return 10;
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  }
  if (!ReadInteger(Text, n)) return 10;
  // A plus sign counts from the base size 3: "+1" becomes 4, which is 18 px.
  if (Text[0] == '+') n += 3;
  if (n < 1) return 10;
  // Numbers beyond the table are taken as pixels, so "20" gives 20.
  if (n > 7) return int32_t(std::min<int64_t>(n, INT32_MAX));
  static constexpr int32_t kSizes[] = {10, 13, 16, 18, 24, 32, 48};
  // Here n is between 1 and 7, so the index stays within 0 to 6; "3" reads kSizes[2], which is 16.
  return kSizes[n - 1];
}

TFloat TBaseElementStyle::GetFloat() const {
  const TCSSValue* value = FindValue(cssprop::Float);
  // The token's code is used directly as the enum value, so fFootNote must remain the highest
  // TFloat value accepted here. A missing value, an empty token list or a larger code gives fNone.
  if (!value || value->Tokens.empty() || value->Tokens[0].Code > uint32_t(TFloat::fFootNote)) return TFloat::fNone;
  return TFloat(value->Tokens[0].Code);
}

THAlign AlignFromLetter(std::string_view Text) {
  // Must precede the switch, which reads the first character.
  if (Text.empty()) return THAlign::thLeft;
  switch (AsciiLower(Text[0])) {
    case 'c': return THAlign::thCenter;
    case 'j': return THAlign::thJustify;
    case 'r': return THAlign::thRight;
    case 'x': return THAlign::thXCenter;
    default: return THAlign::thLeft;
  }
}

std::span<const TPageSize> PageSizes() {
  // Millimetres in portrait orientation, width before height. Static storage keeps the returned
  // span valid after the call.
  static constexpr TPageSize kSizes[] = {
      {"A5", 148, 210}, {"A4", 210, 297},     {"A3", 297, 420},    {"A2", 420, 594},     {"B5", 176, 250},
      {"B4", 250, 353}, {"letter", 216, 279}, {"legal", 216, 356}, {"ledger", 279, 432}, {"9x11", 229, 279},
      {"10x11", 254, 279}, {"folio", 216, 330}, {"executive", 184, 267}};
  return kSizes;
}

std::span<const std::string_view> RomanSymbols() {
  // In ascending value, with the subtractive pairs in their places, so a greedy walk from the end
  // writes 14 as X, then IV. Code that pairs these symbols with values by index depends on this
  // order.
  static constexpr std::string_view kSymbols[] = {"I", "IV", "V", "IX", "X", "XL", "L",
                                                  "XC", "C", "CD", "D", "CM", "M"};
  return kSymbols;
}

}  // namespace ht
