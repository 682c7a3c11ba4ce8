// Small helpers of the DOCX converter over XML nodes and unit texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/htutils_base.h"
#include "markup/htxml.h"

namespace ht::docx {

// The node's tag ("w:p"); empty for text and other tagless nodes.
inline WStringView TagOf(const THtNode* Node) { return Node ? WStringView(Node->Tag.str()) : WStringView(); }
inline bool IsElement(const THtNode* Node) { return Node && !Node->Tag.str().empty(); }

// The value of attribute Name, empty when absent.
inline WStringView Attr(const THtNode* Node, WStringView Name) {
  if (!Node || !Node->Attributes) return {};
  return WStringView(Node->GetAttribute(Name));
}

// The first child element with Tag, or null.
THtXMLNode* Child(const THtNode* Node, WStringView Tag);
// The first element with Tag below Node, depth first, or null.
THtXMLNode* Descendant(const THtNode* Node, WStringView Tag);
// The first child element, or null.
THtXMLNode* FirstElement(const THtNode* Node);

// The attribute's integer value; 0 when it is not a number.
int64_t AttrInt(const THtNode* Node, WStringView Name);
int64_t ParseInt(WStringView Text);

// Value / Divisor with at most one decimal and "." ("10.5", "-7", "0").
WString Units(int64_t Value, int64_t Divisor);

// A colour attribute as "#rrggbb"; a name of letters as it stands in lower
// case; empty for anything else (so nothing unsafe reaches the CSS).
WString ColorText(WStringView Value);
// Text for inside a quoted CSS value: quotes, ";", "<", ">", "\", braces
// and control characters are dropped.
WString CssSafe(WStringView Value);
// A style id as a class name: characters other than letters, digits, "-"
// and non-ASCII become "_".
WString ClassName(WStringView Id);

// What reading an XML text into nodes would build, counted on the text
// itself without building anything: the nodes (elements, attributes,
// non-blank texts, comments, processing instructions, CDATA sections and
// declarations) and the deepest nesting of elements. Counting stops as soon
// as Nodes passes MaxNodes or Depth passes MaxDepth.
struct TXMLShape {
  size_t Nodes = 0;
  int32_t Depth = 0;
};
TXMLShape MeasureXML(std::string_view Text, size_t MaxNodes, int32_t MaxDepth);

// N as a roman numeral ("iv"); the decimal digits from 4000 on.
std::string Roman(int32_t n, bool upper);

inline WString W(std::string_view Ascii) { return WString(Ascii.begin(), Ascii.end()); }

}  // namespace ht::docx
