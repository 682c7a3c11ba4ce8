// The XML node: a node read and written with XML rules (case-sensitive
// names and attributes, xml:space, kept processing instructions, compact
// output). Report templates, data packets, MathML formulas, editor fragments
// and data adapters are built from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

class TFastString;
class THtmlParser;

// Elements nest at most this deep in XML text; deeper input raises EHtXML
// instead of exhausting the stack.
constexpr int32_t kMaxXMLNesting = 4096;

// Escapes text for XML element content: U+0000-U+0008 as "&#n;", "&" "<" ">"
// as entities, U+00A0 as "&#160;", and each surrogate pair as "&#x" and six
// upper-case hexadecimal digits (U+1F600 gives "&#x01F600;"); everything else,
// quotes included, is copied. ExtraLength is the number of characters the
// escapes add, or -1 to measure it first; a text that needs no escape is
// returned unchanged. (An ExtraLength that is wrong costs a reallocation,
// never an overrun.) A surrogate that is not part of a pair is copied as it
// is.
WString XMLEncode(WStringView S, int32_t ExtraLength = -1);
// Appends XMLEncode(S) to Out without building the escaped string.
void XMLEncodeTo(TFastString& Out, WStringView S);

class THtXMLNode : public THtNode {
  HT_DECLARE_NODE_CLASS(THtXMLNode)

 public:
  THtXMLNode() = default;
  ~THtXMLNode() override;

  // ---- Creation ----------------------------------------------------------

  // The virtual constructor from XML text: a node of NodeClass (which must
  // descend from THtXMLNode; null means THtXMLNode) filled by LoadXML. Raises
  // what LoadXML raises; the node is then lost.
  static std::unique_ptr<THtXMLNode> CreateXML(WString XML, const THtNodeClass* NodeClass = nullptr);
  // A node with Tag (through SetTag; NodeType tkName when Tag is not
  // empty), Content and Parent; it is not added to Parent's children.
  static std::unique_ptr<THtXMLNode> CreateNode(WStringView Tag, THtNode* Parent, WStringView Content);

  // Reads XML text into this node, which becomes the first element of the
  // text; the processing instructions before that element are kept. The
  // node is emptied first. Text without any element leaves it empty. On an
  // error the node keeps what was read before it; the errors are the tag
  // order and nesting errors of ReadXML and those of the strict parser.
  // The parser reads XML in place: hand it over (std::move) to spare a copy.
  virtual void LoadXML(WString XML);
  // Builds the node and its subtree from the parser's events, the parser
  // standing on the node's start tag. Raises EHtXML "Tag order error: /%s
  // expected, /%s found at position %d" (1-based position after the wrong
  // end tag) and, below kMaxXMLNesting levels, "XML nesting deeper than %d
  // levels at position %d".
  virtual void ReadXML(THtmlParser& Parser);

  // ---- Fields ------------------------------------------------------------

  // The texts of the processing instructions (between "<?" and "?>") met
  // before the root element when the node was read from XML text (UTF-8).
  std::vector<std::string> ProcessingInstructions;
  // The element carries xml:space="preserve".
  bool PreserveSpace = false;

  // ---- Overrides ---------------------------------------------------------

  // Every child is a THtXMLNode.
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override;
  // Attribute names are case-sensitive.
  void CreateAttributes() override;

  // ---- Children ----------------------------------------------------------

  // Adds a child named Name (NodeType tkName) of the class GetNodeClass
  // gives; a Name with "/" adds one new node per part, each inside the one
  // before ("a/b" adds a and b inside it). Existing children are not reused.
  // Returns the deepest new node.
  THtXMLNode* Add(std::string_view Name);
  THtXMLNode* Add(WStringView Name);
  // Appends Node to the children and sets its Parent. Returns Node.
  THtXMLNode* AppendNode(std::unique_ptr<THtXMLNode> Node);
  // Inserts Node before the child at Index (0-based, 0..count) and sets its
  // Parent. Returns Node. Raises EHtXML "Node index %d out of range".
  THtXMLNode* InsertNode(int32_t Index, std::unique_ptr<THtXMLNode> Node);
  // Deletes and frees the child at Index (0-based). Raises EHtXML "Node
  // index %d out of range".
  void DeleteNode(int32_t Index);
  // Takes Node out of the children without freeing it and clears its
  // Parent; null when Node is not a child.
  std::unique_ptr<THtNode> ExtractNode(THtNode* Node);
  // The child at Index (0-based). Raises EHtXML "Node index %d out of range"
  // at or beyond the child count. Null for a child that is not an XML node.
  THtXMLNode* GetNode(int32_t Index) const;
  // A child by tag, or a path a/b/c descending level by level (FindChild).
  THtXMLNode* FindNode(WStringView Path) const;
  // The first direct child that has the attribute Name with exactly Value.
  THtXMLNode* ChildByAttribute(std::string_view Name, WStringView Value) const;
  THtNode* ParentNode() const { return Parent; }
  // Sets Node's Parent without touching any child list.
  static void SetParentField(THtNode* Node, THtNode* Value) { Node->Parent = Value; }

  // ---- Text --------------------------------------------------------------

  // Content followed by the Content of every direct text child, in order.
  WString GetNodeText() const;
  // A text node: its Content. An element with empty Content and children:
  // the Content of its first text child (its own when it has none).
  // Otherwise its own Content.
  void SetNodeText(const WString& Text);
  // The text that XPath selects from this node (SelectValue).
  WString GetXPathValue(std::string_view XPath);

  // ---- XML out -----------------------------------------------------------

  // Each kept processing instruction as "<?" text "?>" CR LF, then
  // WriteXML.
  WString GetXML() const;
  // Empty for a text node; otherwise the node's own Content unchanged (not
  // escaped) followed by WriteXML of every child.
  WString GetInnerXML() const;
  // Compact XML without indentation or line breaks: comments, processing
  // instructions, CDATA sections and declarations by NodeType; a node without tag writes
  // its escaped Content (blank Content is dropped when the node has
  // children) and then its children; an element writes its tag and
  // attributes and either "/>" (no children, no Content) or its Content,
  // children and end tag.
  void WriteXML(TFastString& Builder) const;

  // ---- Copies ------------------------------------------------------------

  // A new THtXMLNode tree with the same Tag, Content, NodeType, attributes
  // and PreserveSpace, and clones of all children (all THtXMLNode).
  std::unique_ptr<THtXMLNode> Clone() const;
  // Makes this node a copy of Source: children and attributes are replaced
  // by copies of Source's (each copied child of its own class), and Tag,
  // Content, NodeType and PreserveSpace are taken over. Safe when Source is
  // this node or lies inside it.
  void Assign(const THtXMLNode& Source);
  // When Source has at least one attribute: the own attributes are replaced
  // by copies of Source's. Otherwise nothing changes.
  void AssignAttributes(const THtNode& Source);

  // ---- Other -------------------------------------------------------------

  // Every descendant (not the node itself) whose tag contains ':' keeps the
  // part after the first ':'.
  void RemoveNamespacePrefixes();
  // Sorts the children by attribute values (THtNodeList::SortByKeys with
  // Mode); nothing without children.
  void SortNodes(WStringView Keys, bool Descending, THtSortMode Mode = THtSortMode::smText);

 private:
  void Clear();
  void ReadStartTag(THtmlParser& Parser);
  THtXMLNode* ReadEvent(THtmlParser& Parser);
};

}  // namespace ht
