// DOCX styles, properties, numbering, row spans and equations.
#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "convert/htdocx.h"
#include "convert/htdocx_util.h"
#include "markup/htmlpars_entities.h"
#include "markup/htxml.h"

namespace ht {

using namespace docx;

namespace {

// A toggle (w:b, w:i, ...) is off when its value says so.
bool ToggleOn(THtXMLNode* E) {
  // An empty value counts as on, so a bare toggle element takes effect; just these three spellings
  // switch it off.
  const WStringView v = Attr(E, u"w:val");
  return v != u"0" && v != u"none" && v != u"false";
}

// The containers whose children PropertiesToCSS reads. Both style walks use this to pass over a
// style's other children, such as w:name and w:basedOn.
bool IsPropertiesTag(WStringView Tag) {
  return Tag == u"w:pPr" || Tag == u"w:rPr" || Tag == u"w:tblPr" || Tag == u"w:tcPr" || Tag == u"w:trPr";
}

// The side a border or margin child stands for; empty for inside borders.
WStringView SideOf(WStringView Tag) {
  // w:start and w:end are mapped to fixed sides, whatever the direction of the text.
  if (Tag == u"w:top") return u"top";
  if (Tag == u"w:bottom") return u"bottom";
  if (Tag == u"w:left" || Tag == u"w:start") return u"left";
  if (Tag == u"w:right" || Tag == u"w:end") return u"right";
  return {};
}

}  // namespace

// Builds the style, colour and width of one border, shared by the per-side borders and the run
// border w:bdr. A line style that CSS output does not distinguish here, such as a double line,
// becomes solid.
WString TDOCXConverter::BorderValue(THtXMLNode* E) {
  const WStringView val = Attr(E, u"w:val");
  WString out = val == u"dashed" ? u"dashed" : val == u"dotted" ? u"dotted" : (val == u"nil" || val == u"none") ? u"none" : u"solid";
  const WStringView color = Attr(E, u"w:color");
  WString c = color == u"auto" || color.empty() ? WString(u"black") : ColorText(color);
  // A colour that ColorText cannot turn into CSS falls back to black. This also guarantees that c
  // is not empty when its first character is read below.
  if (c.empty()) c = u"black";
  // A colour of hexadecimal digits keeps its own case, as the document gives it.
  if (c[0] == u'#') c = u"#" + WString(color.substr(color[0] == u'#' ? 1 : 0));
  // w:sz counts eighths of a point, so 12 gives 1.5pt.
  out += u" " + c + u" " + Units(AttrInt(E, u"w:sz"), 8) + u"pt";
  return out;
}

WString TDOCXConverter::BordersToCSS(THtXMLNode* Element) {
  WString css;
  if (!Element || !Element->Nodes) return css;
  for (THtNode* c : *Element->Nodes) {
    const WStringView side = SideOf(TagOf(c));
    // Children without a side, such as the inside borders, are skipped. A top border of size 8
    // without a colour gives "border-top: solid black 1pt;".
    if (!side.empty()) css += u"border-" + WString(side) + u": " + BorderValue(static_cast<THtXMLNode*>(c)) + u";";
  }
  return css;
}

// Cell margins lie between a cell's border and its content, which is padding in CSS. The widths
// are twentieths of a point: 108 gives 5.4pt.
WString TDOCXConverter::MarginsToCSS(THtXMLNode* Element) {
  WString css;
  if (!Element || !Element->Nodes) return css;
  for (THtNode* c : *Element->Nodes) {
    const WStringView side = SideOf(TagOf(c));
    if (!side.empty()) css += u"padding-" + WString(side) + u": " + Units(AttrInt(c, u"w:w"), 20) + u"pt;";
  }
  return css;
}

// Works in two ways at once: what CSS can express is returned, and the rest goes into members such
// as StyleId, NumId, ColSpan, the merge flags and the table borders. These side effects happen on
// each call, even if the caller drops the returned text, so a caller that only wants the CSS of a
// style must save and restore StyleId. Nothing is reset here; a property that is absent leaves its
// member as it was.
WString TDOCXConverter::PropertiesToCSS(THtXMLNode* Element, bool IntoParts, bool CollectDefaults) {
  WString css;
  if (!Element || !Element->Nodes) return css;
  for (THtNode* node : *Element->Nodes) {
    if (!IsElement(node)) continue;
    auto* e = static_cast<THtXMLNode*>(node);
    const WStringView tag = TagOf(e);
    const WStringView val = Attr(e, u"w:val");
    if (tag == u"w:jc") {
      if (val == u"end" || val == u"right") css += u"text-align: right;";
      else if (val == u"center") css += u"text-align: center;";
      else if (val == u"both") css += u"text-align: justify;";
    } else if (tag == u"w:pBdr" || tag == u"w:tcBorders") {
      css += BordersToCSS(e);
    } else if (tag == u"w:tcMar") {
      css += MarginsToCSS(e);
    } else if (tag == u"w:tblCellMar") {
      // Kept apart from the returned CSS because it concerns the cells and not the element that
      // carries the property. The assignment replaces the whole earlier value, so a style's own
      // margins displace those of its base style instead of being merged with them.
      TableCellPadding = MarginsToCSS(e);
    } else if (tag == u"w:tblBorders") {
      TableBorders = BordersToCSS(e);
    } else if (tag == u"w:pStyle" || tag == u"w:rStyle" || tag == u"w:tblStyle" || tag == u"w:tcStyle") {
      // Only the reference is recorded here; the style it names is not looked up or applied.
      StyleId = WString(val);
    } else if (tag == u"w:textAlignment") {
      if (val == u"top") css += u"vertical-align: top;";
      else if (val == u"bottom") css += u"vertical-align: bottom;";
      else if (val == u"center") css += u"vertical-align: middle;";
    } else if (tag == u"w:ind") {
      // The strings stay empty for a missing attribute, so an absent indentation is not written as
      // 0 while an explicit 0 is.
      WString left, right, indent;
      if (e->HasAttribute(u"w:start")) left = Units(AttrInt(e, u"w:start"), 20);
      else if (e->HasAttribute(u"w:left")) left = Units(AttrInt(e, u"w:left"), 20);
      if (e->HasAttribute(u"w:end")) right = Units(AttrInt(e, u"w:end"), 20);
      else if (e->HasAttribute(u"w:right")) right = Units(AttrInt(e, u"w:right"), 20);
      // A hanging indent pulls the first line back, hence the minus sign: 360 gives -18pt. It
      // takes precedence over w:firstLine when both are present.
      if (e->HasAttribute(u"w:hanging")) indent = Units(-AttrInt(e, u"w:hanging"), 20);
      else if (e->HasAttribute(u"w:firstLine")) indent = Units(AttrInt(e, u"w:firstLine"), 20);
      if (!left.empty()) {
        const WString f = u" margin-left: " + left + u"pt;";
        // The fragment is assigned, not appended: with the base style applied first, the
        // indentation of the derived style replaces it.
        if (IntoParts) ParaMarginLeft = f; else css += f;
        if (CollectDefaults) DocParaDefaults += u" margin-left: " + left + u"pt;";
      }
      if (!right.empty()) {
        const WString f = u" margin-right: " + right + u"pt;";
        if (IntoParts) ParaMarginRight = f; else css += f;
      }
      if (!indent.empty()) {
        const WString f = u" text-indent: " + indent + u"pt;";
        if (IntoParts) ParaTextIndent = f; else css += f;
        if (CollectDefaults && e->HasAttribute(u"w:hanging")) DocParaDefaults += f;
      }
    } else if (tag == u"w:spacing") {
      if (e->HasAttribute(u"w:before")) {
        const WString v = Units(AttrInt(e, u"w:before"), 20) + u"pt;";
        css += u" margin-top: " + v;
        // WriteStyleSheet later searches DocParaDefaults for "margin-top" and "margin-bottom" to
        // see whether the document set them, so the property names must stay spelled this way.
        if (CollectDefaults) DocParaDefaults += u"margin-top: " + v;
      }
      if (e->HasAttribute(u"w:after")) {
        const WString v = Units(AttrInt(e, u"w:after"), 20) + u"pt;";
        css += u" margin-bottom: " + v;
        if (CollectDefaults) DocParaDefaults += u" margin-bottom: " + v;
      }
      if (e->HasAttribute(u"w:line")) {
        // The line value counts 240ths of a single line, and a single line is drawn as 1.2. For
        // example 360 gives (360 - 240 + 288) / 240 = 1.7.
        const int64_t line = AttrInt(e, u"w:line");
        if (line == 240) css += u"line-height: 1.2;";
        // (v - 240) / 240 + 1.2 in tenths: (v - 240) / 24 + 12.
        else css += u" line-height: " + Units(line - 240 + 288, 240) + u";";
      }
    } else if (tag == u"w:rFonts") {
      // The East Asian font follows the Latin one, so that ideographs and
      // kana are drawn in the font the document chose for them.
      const WString font = CssSafe(Attr(e, u"w:ascii"));
      const WString eastAsia = CssSafe(Attr(e, u"w:eastAsia"));
      WString list;
      if (!font.empty()) list = u"'" + font + u"'";
      // A font named for both scripts is listed once. Without a Latin font the list starts with
      // the East Asian one, so the separator depends on whether the list is empty.
      if (!eastAsia.empty() && eastAsia != font) list += (list.empty() ? u"'" : u", '") + eastAsia + u"'";
      if (!list.empty()) css += u" font-family: " + list + u";";
    } else if (tag == u"w:wordWrap") {
      if (val == u"off") css += u" white-space: nowrap;";
    } else if (tag == u"w:noWrap") {
      // The text direction is a sibling of w:noWrap, so it is looked up in the parent element.
      // Cells whose text runs from bottom to top keep normal wrapping.
      THtXMLNode* dir = Child(Element, u"w:textDirection");
      if (!dir || Attr(dir, u"w:val") != u"btLr") css += u" white-space: nowrap;";
    } else if (tag == u"w:b" || tag == u"w:i" || tag == u"w:u" || tag == u"w:strike" || tag == u"w:caps" ||
               tag == u"w:smallCaps" || tag == u"w:emboss" || tag == u"w:imprint") {
      if (!ToggleOn(e)) continue;
      if (tag == u"w:b") css += u"font-weight: bold;";
      else if (tag == u"w:i") css += u"font-style: italic;";
      else if (tag == u"w:u") css += u"text-decoration: underline;";
      else if (tag == u"w:strike") css += u"text-decoration: line-through;";
      else if (tag == u"w:caps") css += u" text-transform: uppercase;";
      else if (tag == u"w:smallCaps") css += u" text-transform: lowercase;";
      else if (tag == u"w:emboss") css += u"text-shadow: 1px 1px 2px white;";
      else css += u"text-shadow: -1px -1px 2px white;";
    } else if (tag == u"w:bdr") {
      css += u"border: " + BorderValue(e) + u";";
    } else if (tag == u"w:color") {
      // An unusable colour writes no rule at all, which leaves the inherited colour in force,
      // unlike a border, which falls back to black.
      const WString c = val == u"auto" ? WString(u"black") : ColorText(val);
      if (!c.empty()) css += u"color: " + c + u";";
    } else if (tag == u"w:shd" || tag == u"w:highlight") {
      const WStringView fill = tag == u"w:shd" ? Attr(e, u"w:fill") : val;
      if (fill == u"auto") css += u"background-color: inherit;";
      else if (!fill.empty() && !ColorText(fill).empty()) css += u"background-color: " + ColorText(fill) + u";";
    } else if (tag == u"w:rtl") {
      if (ToggleOn(e)) css += u"direction: rtl;";
    } else if (tag == u"w:bidi") {
      // A right-to-left paragraph; the paragraph writes it as its direction.
      ParaRtl = ToggleOn(e);
    } else if (tag == u"w:sz") {
      // The size is given in half points: 21 gives 10.5pt.
      css += u"font-size: " + Units(ParseInt(val), 2) + u"pt;";
    } else if (tag == u"w:vanish") {
      if (val != u"0") css += u"display: none;";
    } else if (tag == u"w:webHidden") {
      css += u"display: none;";
    } else if (tag == u"w:vertAlign") {
      if (val == u"subscript") css += u"vertical-align: sub;";
      else if (val == u"superscript") css += u"vertical-align: super;";
    } else if (tag == u"w:gridSpan") {
      // A span of 1 or less clears ColSpan, so no needless attribute value is left behind. Larger
      // values are capped at kMaxSpan: 5000 becomes 1000.
      const int64_t n = ParseInt(val);
      ColSpan = n > 1 ? W(std::to_string(std::min<int64_t>(n, kMaxSpan))) : WString();
    } else if (tag == u"w:vMerge") {
      // Any value other than "restart", an empty one included, continues the cell above.
      if (val == u"restart") VMergeRestart = true;
      else VMergeContinue = true;
    } else if (tag == u"w:numPr") {
      // The id and the level are taken up independently. An empty id keeps the NumId set earlier,
      // for instance by a base style, so a derived style can change the level alone; an id of 0
      // clears it.
      const WStringView id = Attr(Child(e, u"w:numId"), u"w:val");
      if (!id.empty() && id != u"0") NumId = WString(id);
      else if (id == u"0") NumId.clear();  // numbering switched off for this paragraph
      if (THtXMLNode* lvl = Child(e, u"w:ilvl")) NumLevel = WString(Attr(lvl, u"w:val"));
    } else if (tag == u"w:tblW" || tag == u"w:tcW") {
      const WStringView type = Attr(e, u"w:type");
      const int64_t w = AttrInt(e, u"w:w");
      // A cell width of 0 carries no usable width, and writing it would ask the browser to
      // collapse the column.
      if (tag == u"w:tcW" && w == 0) continue;
      // Percentages are stored in fiftieths, so 2500 gives 50%, and dxa widths in twentieths of a
      // point, so 2880 gives 144pt. Other types write no width.
      if (type == u"pct") css += u" width: " + Units(w, 50) + u"%;";
      else if (type == u"dxa") css += u" width: " + Units(w, 20) + u"pt;";
    } else if (tag == u"w:keepLines") {
      css += u" page-break-inside: avoid;";
    } else if (tag == u"w:pageBreakBefore") {
      if (val != u"0") css += u" page-break-before: always;";
    }
  }
  return css;
}

// Returns null for an empty or unknown id, which ApplyStyleChain takes as the end of the chain.
// StyleIndex must be filled before any style is applied or the style sheet is written.
THtXMLNode* TDOCXConverter::StyleById(WStringView Id) {
  if (Id.empty()) return nullptr;
  auto it = StyleIndex.find(WString(Id));
  return it == StyleIndex.end() ? nullptr : it->second;
}

// Takes up the side effects of a style and the styles it is based on: the
// chain is followed at most kMaxStyleChain links deep, so a cycle ends.
void TDOCXConverter::ApplyStyleChain(THtXMLNode* Style, int32_t Depth) {
  if (!Style || Depth >= kMaxStyleChain) return;
  // The base style goes first so that the members set by the derived style, applied afterwards,
  // win. A style based on itself is cut off at once; a longer cycle runs until the depth limit.
  if (THtXMLNode* based = Child(Style, u"w:basedOn")) {
    THtXMLNode* parent = StyleById(Attr(based, u"w:val"));
    if (parent != Style) ApplyStyleChain(parent, Depth + 1);
  }
  if (!Style->Nodes) return;
  // The returned CSS is dropped on purpose: the call is made for its side effects, such as
  // numbering, table borders and the paragraph's indentation fragments.
  for (THtNode* c : *Style->Nodes)
    if (IsPropertiesTag(TagOf(c))) PropertiesToCSS(static_cast<THtXMLNode*>(c), true);
}

// The properties inside a style can themselves name a style and overwrite StyleId. The saved value
// is put back so that the element keeps the style it asked for.
void TDOCXConverter::ApplyParagraphStyle(WStringView Id) {
  const WString keep = StyleId;
  ApplyStyleChain(StyleById(Id), 0);
  StyleId = keep;
}

// Leaves the style's borders and cell padding in TableBorders and TableCellPadding, and protects
// StyleId in the same way as ApplyParagraphStyle.
void TDOCXConverter::ApplyTableStyle(THtXMLNode* StyleNode) {
  const WString keep = StyleId;
  ApplyStyleChain(StyleNode, 0);
  StyleId = keep;
}

// Walks down from the root and handles w:docDefaults and w:style wherever they occur; other
// elements are just searched for them. The rules are appended to Output in document order, and
// base styles are found through StyleById, so a style may precede the one it is based on.
void TDOCXConverter::WriteStyleSheet(THtXMLNode* Root, int32_t Depth) {
  if (!Root || !Root->Nodes || Depth > kMaxDepth) return;
  for (THtNode* node : *Root->Nodes) {
    if (!IsElement(node)) continue;
    auto* e = static_cast<THtXMLNode*>(node);
    const WStringView tag = TagOf(e);
    if (tag == u"w:docDefaults") {
      WString css;
      // The properties sit one level down, inside these two wrappers. Passing true for
      // CollectDefaults fills DocParaDefaults along the way, so the loop must finish before the
      // .docpara rule is written.
      for (THtXMLNode* d : {Child(e, u"w:rPrDefault"), Child(e, u"w:pPrDefault")})
        if (d && d->Nodes)
          for (THtNode* p : *d->Nodes)
            if (IsPropertiesTag(TagOf(p))) css += PropertiesToCSS(static_cast<THtXMLNode*>(p), false, true);
      Output += u"\r\nhtml, body {\r\n" + css + u"\r\n}";
      // Browsers give paragraphs margins of their own, so a margin the document does not set has
      // to be written as 0.
      if (DocParaDefaults.find(u"margin-top") == WString::npos) DocParaDefaults += u"margin-top: 0;";
      if (DocParaDefaults.find(u"margin-bottom") == WString::npos) DocParaDefaults += u"margin-bottom: 0;";
      Output += u"\r\n.docpara {" + DocParaDefaults + u"}";
    } else if (tag == u"w:style") {
      const WString cls = u".s_" + ClassName(Attr(e, u"w:styleId"));
      const bool paragraph = Attr(e, u"w:type") == u"paragraph";
      const bool isDefault = Attr(e, u"w:default") == u"1";
      Output += u"\r\n" + cls;
      // The default paragraph style also applies to paragraphs that name no style, hence the extra
      // p selector.
      if (isDefault && paragraph) Output += u", p";
      if (isDefault && Attr(e, u"w:type") == u"table") DefaultTableStyle = e;
      Output += u" {\r\n";
      // The name is lowered, for ASCII letters only, so that "Heading 1" and "heading 1" pass the
      // same prefix test below.
      WString name(Attr(Child(e, u"w:name"), u"w:val"));
      for (WChar& c : name)
        if (c >= u'A' && c <= u'Z') c = WChar(c + 32);
      // Clears the browser's paragraph margins, except for headings and the default style. It must
      // come before the style's properties: within one block the later declaration wins, so a
      // spacing given by the style still takes effect.
      if (paragraph && !isDefault && name.rfind(u"heading", 0) != 0) Output += u"margin-top: 0; margin-bottom: 0;";
      const WString keep = StyleId;
      WString rules;
      THtXMLNode* based = StyleById(Attr(Child(e, u"w:basedOn"), u"w:val"));
      // The base style's declarations are written first and the style's own after them in the same
      // block, so its own win. A style based on itself is not written twice.
      for (THtXMLNode* s : {based != e ? based : nullptr, e}) {
        if (!s || !s->Nodes) continue;
        for (THtNode* p : *s->Nodes) {
          const WStringView ptag = TagOf(p);
          if (IsPropertiesTag(ptag)) {
            Output += PropertiesToCSS(static_cast<THtXMLNode*>(p), false);
          } else if (ptag == u"w:tblStylePr" && s == e) {
            // Only the first row and first column variants are turned into rules. They need
            // selectors of their own, so they are gathered in rules and written after the style's
            // block is closed.
            const WStringView type = Attr(p, u"w:type");
            if (type != u"firstRow" && type != u"firstCol") continue;
            WString inner;
            for (WStringView t : {u"w:pPr", u"w:rPr", u"w:tcPr", u"w:trPr"})
              if (THtXMLNode* x = Child(p, t)) inner += PropertiesToCSS(x, false);
            rules += cls + (type == u"firstRow" ? u" tr:first-child > td {" : u" td:first-child {") + inner + u"}\r\n";
          }
        }
      }
      // PropertiesToCSS may have changed StyleId while reading the style; the sheet must not leave
      // a style pending for the next element written.
      StyleId = keep;
      Output += u"\r\n}" + rules;
    } else {
      WriteStyleSheet(e, Depth + 1);
    }
  }
}

// Creates a numbering on first use and returns the same object afterwards, which is what lets a
// list continue counting across paragraphs. Returns null for an unknown id or once the limit is
// reached.
TDOCXNumbering* TDOCXConverter::NumberingFor(WStringView Id) {
  for (auto& n : Numberings)
    if (Attr(n->Num, u"w:numId") == Id) return n.get();
  // Checked after the search, so numberings already in use keep working when the limit is reached.
  if (Numberings.size() >= kMaxNumberings) return nullptr;
  THtXMLNode* root = NumberingPart.get();
  THtXMLNode* num = root ? root->ChildByAttribute("w:numId", Id) : nullptr;
  // The match was made on the attribute alone, so the element's name still has to be verified.
  if (num && TagOf(num) != u"w:num") num = nullptr;
  if (!num) return nullptr;
  const WStringView abstractId = Attr(Child(num, u"w:abstractNumId"), u"w:val");
  THtXMLNode* abstract = nullptr;
  for (THtNode* c : *root->Nodes)
    if (TagOf(c) == u"w:abstractNum" && Attr(c, u"w:abstractNumId") == abstractId) {
      abstract = static_cast<THtXMLNode*>(c);
      break;
    }
  // The position in the vector matters, because Advance passes counters on to later entries. The
  // entries are held by pointer, so the one returned stays valid when the vector grows. A missing
  // abstract numbering is accepted: all formats then stay None.
  Numberings.push_back(std::make_unique<TDOCXNumbering>(num, abstract, this));
  return Numberings.back().get();
}

TDOCXNumbering::TDOCXNumbering(THtXMLNode* ANum, THtXMLNode* AAbstractNum, TDOCXConverter* AOwner)
    : Num(ANum), AbstractNum(AAbstractNum), Owner(AOwner) {
  // The defaults for levels the document does not describe: no number in the marker, and counting
  // from 1.
  Formats.fill(TFormat::None);
  Starts.fill(1);
  auto startOf = [](THtXMLNode* Start) {
    // The limits keep the conversion to 32 bits lossless and turn a negative start into 0.
    return int32_t(std::clamp<int64_t>(AttrInt(Start, u"w:val"), 0, 1000000000));
  };
  // The level's own start first, then the numbering's override.
  for (auto [parent, tag, child] : {std::tuple{AbstractNum, u"w:lvl", u"w:start"},
                                    std::tuple{Num, u"w:lvlOverride", u"w:startOverride"}}) {
    if (!parent || !parent->Nodes) continue;
    for (THtNode* c : *parent->Nodes) {
      const int64_t level = AttrInt(c, u"w:ilvl");
      if (TagOf(c) != tag || level < 0 || level > kMaxLevel) continue;
      // The second pass overwrites the first: a level with w:start 3 and an override of 1 starts
      // at 1. An override without w:startOverride leaves the 3.
      if (THtXMLNode* start = Child(c, child)) Starts[size_t(level)] = startOf(start);
    }
  }
  if (!AbstractNum || !AbstractNum->Nodes) return;
  for (THtNode* c : *AbstractNum->Nodes) {
    if (TagOf(c) != u"w:lvl") continue;
    const int64_t level = AttrInt(c, u"w:ilvl");
    // The level is used as an array index, so anything outside 0 to kMaxLevel is ignored.
    if (level < 0 || level > kMaxLevel) continue;
    LevelProperties[size_t(level)] = Child(c, u"w:pPr");
    const WStringView f = Attr(Child(c, u"w:numFmt"), u"w:val");
    // A format not listed here stays None, and its level adds nothing to the marker.
    TFormat format = TFormat::None;
    if (f == u"bullet") format = TFormat::Bullet;
    else if (f == u"decimal") format = TFormat::Decimal;
    else if (f == u"lowerLetter") format = TFormat::LowerLetter;
    else if (f == u"upperLetter") format = TFormat::UpperLetter;
    else if (f == u"lowerRoman") format = TFormat::LowerRoman;
    else if (f == u"upperRoman") format = TFormat::UpperRoman;
    Formats[size_t(level)] = format;
  }
}

void TDOCXNumbering::Advance(int32_t Level) {
  if (Level < 0 || Level > kMaxLevel) return;
  const size_t l = size_t(Level);
  // The counter stops at the largest value instead of overflowing.
  if (Counters[l] < INT32_MAX) ++Counters[l];
  const auto f = uint8_t(Formats[l]);
  // The numbered formats lie between 4 and 10 in TFormat, so this test depends on the enum's
  // values. Bullets and None count only for themselves and leave deeper levels alone.
  if (f < 4 || f > 10) return;
  bool after = false;
  for (auto& n : Owner->Numberings) {
    after = after || n.get() == this;
    if (!after) continue;
    // Lets a numbering first used later carry on the count: if this one stands at 3, the next item
    // of a later one at this level has counter 4. Earlier numberings are not touched.
    n->Counters[l] = Counters[l];
    // Deeper levels begin anew under the new item: after 1.2. and then 2., the next sub-item is
    // 2.1. when both levels are decimal and start at 1.
    for (size_t d = l + 1; d < n->Counters.size(); ++d) n->Counters[d] = 0;
  }
}

namespace {

std::string Letters(int32_t n, char base) {
  // 1 → a, 26 → z, 27 → aa (the letter repeats, as word processors count).
  const int32_t repeat = (n - 1) / 26 + 1;
  // Expects n to be at least 1. For 28 the repeat is 2 and the letter index 1, giving "bb"; the
  // cap of 8 keeps a huge counter from producing a huge string.
  return std::string(size_t(std::min(repeat, 8)), char(base + (n - 1) % 26));
}

}  // namespace

// Joins the numbers of all levels from the outermost to Level. With decimal over lower letters,
// both starting at 1 and with counters 2 and 3, the result is "2.c. ".
WString TDOCXNumbering::Marker(int32_t Level) const {
  std::string m;
  for (int32_t l = 0; l <= Level && l <= kMaxLevel; ++l) {
    // A level that has not been advanced yet counts as its first item. A start of 5 and a counter
    // of 2 give 2 + 5 - 1 = 6; the sum is made in 64 bits because both parts can be large.
    const int32_t n = int32_t(std::min<int64_t>(int64_t(std::max(Counters[size_t(l)], 1)) + Starts[size_t(l)] - 1, INT32_MAX));
    // Letters and roman numerals have no 0.
    const int32_t positive = std::max(n, 1);
    switch (Formats[size_t(l)]) {
      // A bullet stands alone, so numbers gathered from outer levels are dropped. The character is
      // written as an HTML reference, so the marker must not be encoded again.
      case TFormat::Bullet: return W("&#9679; ");
      case TFormat::Decimal: m += std::to_string(n) + "."; break;
      case TFormat::LowerLetter: m += Letters(positive, 'a') + "."; break;
      case TFormat::UpperLetter: m += Letters(positive, 'A') + "."; break;
      case TFormat::LowerRoman: m += Roman(positive, false) + "."; break;
      case TFormat::UpperRoman: m += Roman(positive, true) + "."; break;
      case TFormat::None: break;
    }
  }
  return W(m + " ");
}

namespace {

int64_t GridSpanOf(THtNode* Cell) {
  // A missing, zero or negative span counts as one column, so every cell moves the column count
  // forward.
  const int64_t n = AttrInt(Child(Child(Cell, u"w:tcPr"), u"w:gridSpan"), u"w:val");
  return n > 0 ? n : 1;
}

// The cell of Row that starts at grid column Column, or null.
THtNode* CellAt(THtNode* Row, int64_t Column) {
  if (!Row->Nodes) return nullptr;
  int64_t col = 0;
  for (THtNode* c : *Row->Nodes) {
    if (TagOf(c) != u"w:tc") continue;
    if (col == Column) return c;
    col += GridSpanOf(c);
    // The column lies inside a wider cell that starts further left. With a first cell spanning two
    // columns, nothing starts at column 1, and the result is null.
    if (col > Column) return nullptr;
  }
  return nullptr;
}

}  // namespace

// Counts how many rows the cell covers by following the w:vMerge cells below it. The cell itself
// is not tested, so the caller has to pass the one that starts the merge.
int32_t TDOCXConverter::RowSpan(THtXMLNode* Cell) {
  THtNode* row = Cell->GetParent();
  if (!row || !row->Nodes) return 1;
  // Rows may divide the grid differently, so cells are matched by grid column and not by their
  // index in the row.
  int64_t column = 0;
  for (THtNode* c : *row->Nodes) {
    if (c == Cell) break;
    if (TagOf(c) == u"w:tc") column += GridSpanOf(c);
  }
  int32_t n = 1;
  for (THtNode* r = row->GetNextSibling(); r && n < kMaxSpan; r = r->GetNextSibling()) {
    if (TagOf(r) != u"w:tr") continue;
    THtNode* cell = CellAt(r, column);
    THtXMLNode* merge = cell ? Child(Child(cell, u"w:tcPr"), u"w:vMerge") : nullptr;
    // The span ends at the first row that has no cell starting at this column, an unmerged cell,
    // or a cell that starts a merge of its own. A start followed by two continuing cells gives 3.
    if (!merge || Attr(merge, u"w:val") == u"restart") break;
    ++n;
  }
  return n;
}

// Converts recursively. Elements without a counterpart in the table below write no tag of their
// own but still pass on their children, so wrappers such as m:r and m:e disappear: a superscript
// of x and 2 becomes msup holding one mi for each.
WString TDOCXConverter::OmmlToMathML(THtXMLNode* Element, int32_t Depth) {
  WString out;
  if (!Element || Depth > kMaxDepth) return out;
  const WStringView tag = TagOf(Element);
  if (tag == u"m:t") return u"<mi>" + HTMLEncode(Element->GetNodeText()) + u"</mi>";
  const char16_t* html = nullptr;
  if (tag == u"m:oMath") html = u"math";
  else if (tag == u"m:sSub") html = u"msub";
  else if (tag == u"m:sSup") html = u"msup";
  else if (tag == u"m:rad") html = u"msqrt";
  else if (tag == u"m:nary") html = u"mrow";
  else if (tag == u"m:m") html = u"mtable";
  else if (tag == u"m:mr") html = u"mtr";
  else if (tag == u"m:f") html = u"mfrac";
  if (html) out += u"<" + WString(html) + u">";
  if (tag == u"m:nary") {
    // The operator is stored in an attribute of the properties, not as text, so the walk over the
    // children would not find it.
    const WStringView chr = Attr(Child(Child(Element, u"m:naryPr"), u"m:chr"), u"m:val");
    if (!chr.empty()) out += u"<mo>" + HTMLEncode(chr) + u"</mo>";
  }
  // Property elements are left out, since the operator has already been written and run formatting
  // has no place in the equation. Below the depth limit a child yields an empty string, and the
  // tags opened around it are still closed.
  if (Element->Nodes)
    for (THtNode* c : *Element->Nodes)
      if (IsElement(c) && TagOf(c) != u"m:naryPr" && TagOf(c) != u"w:rPr")
        out += OmmlToMathML(static_cast<THtXMLNode*>(c), Depth + 1);
  if (html) out += u"</" + WString(html) + u">";
  return out;
}

}  // namespace ht
