// The tolerant HTML tree builder (THtmlNode::ReadChildren and the HTML
// setters).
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

#include "base/htutils_base.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tags.h"

namespace ht {

// Nested ReadChildren calls (THtmlParser::Depth) beyond which a start tag no
// longer opens a deeper element.
inline constexpr int32_t kHtmlMaxNestingDepth = 256;

// Reads the whole text of Parser into Node, the root of the text being
// parsed; the parser stands on Node's own start tag, or has its first event
// pushed back for Node to read as content. A stray end tag of the root's own
// name ("a</div>b" read into a div) ends its reading early, but what follows
// still belongs to the node, so reading resumes until the text ends. A
// reading that leaves its event pushed back (a start tag that closed the
// root) is not resumed.
void ReadAllChildren(THtmlNode& Node, THtmlParser& Parser);

// Parses Text as the attributes of a tag ("<x " + Text + "/>") and, when the
// parser delivers an attribute list, gives it to Node (replacing its own).
void SetAttributesText(THtNode& Node, WStringView Text);

}  // namespace ht
