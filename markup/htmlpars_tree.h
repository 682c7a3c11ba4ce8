// The tolerant HTML tree builder (THtmlNode::ReadChildren and the HTML
// setters) and the tag tables it shares with the writers.
//
// The builder reads the events of a THtmlParser into child nodes and repairs
// malformed HTML with a small fixed set of rules, not with the algorithm of
// the HTML standard:
//   - implied end tags: a start tag closes the open element it cannot live
//     in (p before a block, li before li, dt/dd, a before a, the head before
//     body content, rows and cells);
//   - formatting elements (b, i, a, ...) closed implicitly by an end tag are
//     reopened, outermost first, before the next content;
//   - table repair: a cell directly in a table gets an implied row, a p an
//     implied row and cell, block content in a row goes into its last cell,
//     and void elements directly in a tbody are placed before the table;
//   - a nesting limit (kHtmlMaxNestingDepth): beyond it a start tag closes
//     the current element and its parent, so the tree grows no deeper.
// Malformed HTML never raises; stray end tags are ignored and open elements
// are closed at the end of the text.
//
// The setters (SetInnerHTML, ParseHTML, AppendHTML) read the whole text into
// the node they fill: no tag of the text closes that node or anything above
// it, and list items, rows and cells close against it as they would inside
// it ("<td>a<td>b" set into a row gives two cells).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_parser.h"
#include "markup/htutils_base.h"

namespace ht {

// Nested ReadChildren calls (THtmlParser::Depth) beyond which a start tag no
// longer opens a deeper element.
inline constexpr int32_t kHtmlMaxNestingDepth = 256;

// Membership of a tag in the name tables of the builder and the writers.
// Tags compare exactly (the parser delivers lower-cased names).
enum THtmlTagFlag : uint32_t {
  htfVoid = 1u << 0,            // never has children: br img link col hr frame input meta wbr
  htfFormatting = 1u << 1,      // reopened after an implied close: a b big code em font i ...
  htfClosesP = 1u << 2,         // a start tag that closes an open p
  htfHeadContent = 1u << 3,     // allowed in an open head
  htfRowContent = 1u << 4,      // allowed directly in an open tr
  htfFormatBlock = 1u << 5,     // block element of the indenting writer
  htfTextBreak = 1u << 6,       // WriteText ends it with a line break
  htfPlainBlock = 1u << 7,      // block element of GetPlainText
};

// The flags of a tag name, or of a node's tag (looked up by its TagHash).
uint32_t HtmlTagFlags(WStringView Tag);
uint32_t HtmlTagFlags(const THtNode& Node);

inline bool IsHtmlVoidElement(WStringView Tag) { return (HtmlTagFlags(Tag) & htfVoid) != 0; }
inline bool IsHtmlFormattingElement(WStringView Tag) { return (HtmlTagFlags(Tag) & htfFormatting) != 0; }

// Tag classification shared by the builder and the writers.
namespace htmltags {

enum TTagId : uint8_t {
  tiOther,  // none of the names below (never a member of a set)
  tiA, tiBody, tiBr, tiDd, tiDiv, tiDl, tiDt, tiHead, tiHtml, tiImg, tiLi, tiMeta, tiNoscript,
  tiOl, tiP, tiScript, tiSpan, tiStyle, tiTable, tiTbody, tiTd, tiText, tiTfoot, tiTh, tiThead,
  tiTr, tiUl, tiXbody,
};

using TTagSet = uint64_t;

constexpr TTagSet TagSet(std::initializer_list<TTagId> ids) {
  TTagSet s = 0;
  for (TTagId id : ids) s |= TTagSet(1) << id;
  return s;
}
constexpr bool InSet(TTagId id, TTagSet set) { return id != tiOther && ((set >> id) & 1) != 0; }

struct TTagInfo {
  TTagId Id = tiOther;
  uint32_t Flags = 0;
};

TTagInfo TagInfo(WStringView Tag);
TTagInfo TagInfo(const THtNode& Node);

}  // namespace htmltags

// Parses Text as the attributes of a tag ("<x " + Text + "/>") and, when the
// parser delivers an attribute list, gives it to Node (replacing its own).
void SetAttributesText(THtNode& Node, WStringView Text);

}  // namespace ht
