// Writers of a node tree: HTML source (THtmlNode::WriteHTML, GetOuterHTML,
// GetInnerHTML), indented HTML for display (WriteFormattedHTML) and plain
// text (WriteText, GetPlainText, GetInnerText). Each writer handles the node
// it is called on and calls the same virtual operation on every child, so an
// element class writes itself by overriding the operation.
//
// The functions below apply the writers to any node: an HTML node through
// its virtual operation, any other node (an XML node in an HTML tree) with
// the plain HTML node's algorithm.
#pragma once

#include <cstdint>

#include "base/htutils_base.h"
#include "markup/htmlpars_node.h"

namespace ht {

class TFastString;

// Chunk size of the builders behind GetOuterHTML and GetInnerHTML.
inline constexpr int32_t kHtmlWriterChunk = 65500;

void WriteNodeHTML(THtNode& Node, TFastString& Out);
// The start tag the plain HTML writer puts before the children of Node;
// empty when no children follow it (an empty, void, raw or markup node, a
// text). A node class that writes itself may write another tag.
WString GetNodeStartTag(THtNode& Node);
void WriteNodeFormattedHTML(THtNode& Node, TFastString& Out, int32_t Level, bool& Block, int32_t IndentSize);
void WriteNodeText(THtNode& Node, TFastString& Out);
WString GetNodePlainText(THtNode& Node);

}  // namespace ht
