// The node of every tree of the engine (THtNode), the base of every HTML
// element class (THtmlNode), and the registry that maps tag names to node
// classes (TElementClasses).
//
// Ownership: a node owns its child list (an owning THtNodeList, created on
// first use) and its attribute list (created on first use); the parent link
// is a plain back pointer. A root is owned by whoever created it, normally
// through the std::unique_ptr that CreateTag or a class's Create returns.
//
// Node classes: every class derived from THtNode declares its descriptor
// with HT_DECLARE_NODE_CLASS in the class body and defines it with
// HT_DEFINE_NODE_CLASS in one source file. A descriptor (THtNodeClass) is
// the class reference: registries map tag names to descriptors, Create()
// is the virtual constructor, and "exactly this class" is descriptor
// identity (&node->ClassType() == &THtmlNode::ClassInfo()).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/htdictionary.h"
#include "base/htutils_pooledstring.h"
#include "base/htutils_base.h"
#include "base/htutils_charset.h"
#include "base/htutils_colors.h"
#include "base/htutils_lists.h"
#include "base/htutils_pool.h"
#include "markup/htmlpars_attributes.h"
#include "markup/htmlpars_tagname.h"
#include "markup/htmlpars_tags.h"
#include "markup/htmlpars_tokenizer.h"

namespace ht {

class THtNode;
class THtNodeList;
class THtmlParser;
class TFastString;

// Class reference of node classes: the descriptor's Create() runs the
// class's default constructor (all fields empty).
using THtNodeClass = THtClassRef<THtNode>;

// Reference-counted handle to a node list handed out by queries; the last
// handle to go frees the list.
using IHtNodeList = std::shared_ptr<THtNodeList>;

// In the body of a node class: declares its descriptor.
#define HT_DECLARE_NODE_CLASS(Name)                 \
 public:                                            \
  static const ::ht::THtNodeClass& ClassInfo();     \
  const ::ht::THtNodeClass& ClassType() const override { return ClassInfo(); }

// In one source file: defines the descriptor of Name, derived from Parent.
#define HT_DEFINE_NODE_CLASS(Name, Parent)                                          \
  const ::ht::THtNodeClass& Name::ClassInfo() {                                     \
    static const ::ht::THtNodeClass info(#Name, &Parent::ClassInfo(),               \
                                         &::ht::HtFactory<::ht::THtNode, Name>);    \
    return info;                                                                    \
  }

// ---------------------------------------------------------------------------
// THtNode
// ---------------------------------------------------------------------------

// The function every node a script has seen calls from its destructor
// (the script engine installs it at start-up and removes it at shut-down).
using THtNodeReleaseHook = void (*)(const THtNode* Node);
void HtSetNodeReleaseHook(THtNodeReleaseHook Hook);

class THtNode : public THtObject {
 public:
  // Nodes of every class come from the small-block pool.
  HT_POOLED_CLASS
  THtNode();
  // Frees the child list (and with it every descendant) and the attribute
  // list. Deep trees are freed without deep recursion.
  ~THtNode() override;
  THtNode(const THtNode&) = delete;
  THtNode& operator=(const THtNode&) = delete;

  static const THtNodeClass& ClassInfo();
  virtual const THtNodeClass& ClassType() const { return ClassInfo(); }

  // Creates a node of NodeClass through its virtual constructor and gives it
  // Tag (SetTag); NodeType becomes tkName when Tag is not empty. Every
  // element made outside the parser is made this way. Null NodeClass: null.
  static std::unique_ptr<THtNode> CreateTag(const THtNodeClass* NodeClass, WStringView Tag);

  // ---- Fields ------------------------------------------------------------
  // Read them freely. Tag is written through SetTag (it keeps TagHash right),
  // Content through SetContent and Parent through SetParent, except where a
  // caller deliberately bypasses the virtual setter (AddChild, the tree
  // builders).

  // The element name exactly as set (the HTML parser delivers it
  // lower-cased; XML keeps case); empty for text nodes and CDATA sections.
  // Reads as a const WString& (see THtTagName).
  THtTagName Tag;
  // The children: an owning list that keeps their NextSibling links; null
  // until GetNodes creates it.
  std::unique_ptr<THtNodeList> Nodes;
  // The attributes; null until CreateAttributes (or a taking-over) makes it.
  std::unique_ptr<THtAttributes> Attributes;
  // The node's own text: the text of a text node, the raw content of a
  // script or style element, the body of a comment, processing instruction
  // or CDATA section. Reads and writes like a WString (see THtPooledString).
  THtPooledString Content;
  // The following node in the parent's child list (kept by that list); null
  // for the last child and for a node in no child list.
  THtNode* NextSibling = nullptr;
  // The parent, not owned.
  THtNode* Parent = nullptr;
  // RSHash of Tag with ASCII letters lower-cased; 0 until a tag is set.
  // (Kept beside NodeType, so that the two share one word of the node.)
  uint32_t TagHash = 0;
  // tkNone for a node created without a tag (text nodes), tkName for an
  // element, tkScript/tkStyle for script and style elements, tkComment
  // (tag "!"), tkProcessing (tag "?"), tkCData (empty tag).
  THtmlTokenKind NodeType = THtmlTokenKind::tkNone;
  // Bits that derived classes set in their constructors (and clear in their
  // destructors) to name the class family a node belongs to, so that tree
  // walks tell a node's family without a dynamic_cast. Their meaning belongs
  // to the classes that set them.
  uint8_t FamilyBits = 0;
  // Set once a script has been given a reference to the node: its
  // destructor then tells the release hook (HtSetNodeReleaseHook), so the
  // reference stops working instead of pointing at freed memory.
  bool ScriptReferenced = false;

  // ---- Virtual operations ------------------------------------------------

  // The child list, created (empty, owning) on first use.
  virtual THtNodeList* GetNodes();
  // Sets Parent to Node; overrides add bookkeeping. Does not move the node
  // between child lists.
  virtual void SetParent(THtNode* Node);
  // Sets Content to Text (which may be a view of Content itself); a text
  // node's class keeps its own bookkeeping beside it.
  virtual void SetContent(WStringView Text);
  // Script hooks: run the script function named Func with this node (and
  // Other). Nothing happens here and the comparison answers 0.
  virtual void InvokeScript(const WString& Func);
  virtual int32_t InvokeScriptWith(const WString& Func, THtNode* Other);
  // The class for a new child with Tag: Context's answer for (Tag, null)
  // when Context is given; else, without a parent, this node's own class;
  // else the root's answer. Descendants answer from their registry.
  virtual const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context);
  // Creates a node of NodeClass, sets its Parent field directly (no
  // SetParent), appends it to the child list and returns it. Null NodeClass
  // creates nothing and returns null.
  virtual THtNode* AddChild(const THtNodeClass* NodeClass);
  // Attributes becomes a new list that is not case-sensitive (replacing one that
  // exists); XML nodes create a case-sensitive one.
  virtual void CreateAttributes();
  // As AddChild, but the child is linked through SetParent.
  virtual THtNode* CreateChild(const THtNodeClass* NodeClass);
  // Takes Node out of the child list and frees it. Raises EHtException
  // "Child node not found" (tree unchanged) when Node is not a child.
  virtual void RemoveChild(THtNode* Node);
  // Selector query (8-bit selector list); null here, the styled node
  // implements it.
  virtual IHtNodeList QuerySelectorAll(std::string_view Selector, bool FirstOnly = false);
  // Content, then for each child in order its GetText when it has a tag or
  // its Content when it has none.
  virtual WString GetText();
  // With a list: THtAttributes::ChangeValue. Without one: an empty Value
  // does nothing and answers false; another creates the list, adds the pair
  // and answers true.
  virtual bool SetAttribute(WStringView Name, WStringView Value);

  // ---- Tags --------------------------------------------------------------

  // Tag becomes S unchanged, TagHash the RSHash of S with A-Z lower-cased.
  void SetTag(WStringView S);
  // As SetTag, with Hash the RSHash of S lower-cased, already known.
  void SetTag(WStringView S, uint32_t Hash) {
    Tag.Assign(S, Hash);
    TagHash = Hash;
  }
  // As SetTag, with Shared what THtTagName::FindShared(S, Hash) gave and
  // Recent the own name made last (THtTagName::AssignOwn).
  void SetTag(WStringView S, uint32_t Hash, const WString* Shared, THtTagName& Recent) {
    if (Shared)
      Tag.AssignShared(Shared);
    else
      Tag.AssignOwn(S, Hash, Recent);
    TagHash = Hash;
  }

  // ---- Children and navigation -------------------------------------------

  // Number of children; 0 (and no list is created) without a list.
  int32_t GetCount() const;
  // Child at Index (0-based); raises EListError when there is no list or
  // Index is out of range.
  THtNode* GetChild(int32_t Index) const;
  // As GetChild, but null when there is no list.
  THtNode* GetChildNodes(int32_t Index) const;
  THtNode* GetParent() const { return Parent; }
  // The topmost ancestor; the node itself without a parent.
  THtNode* GetRoot() const;
  THtNode* GetNextSibling() const { return NextSibling; }
  // From the parent's list; null for the first child or without a parent.
  THtNode* GetPreviousSibling() const;
  // Next node in document order: the first child, else the NextSibling of
  // the node or of its nearest ancestor that has one; null at the end.
  THtNode* GetNextNode() const;
  THtNode* GetLastChild() const;
  // The deepest last descendant; the node itself without children.
  THtNode* GetLastLeaf() const;
  // First child whose tag is neither empty nor "!".
  THtNode* FirstElementChild() const;
  // Last child whose tag is not empty.
  THtNode* LastElementChild() const;
  // 0-based position in the parent's list; -1 without a parent.
  int32_t GetIndex() const;
  // Number of preceding siblings with a non-empty tag.
  int32_t GetElementIndex() const;
  // Number of preceding siblings with the same tag.
  int32_t GetTypeIndex() const;
  // Number of children whose tag equals Tag.
  int32_t CountChildTags(WStringView Tag) const;
  // True when Node is the parent or a further ancestor; true for null.
  bool IsDescendantOf(const THtNode* Node) const;
  // Nearest proper ancestor with the tag (or one of the tags); null if none.
  bool HasAncestorTag(WStringView Tag) const { return FindAncestor(Tag) != nullptr; }
  THtNode* FindAncestor(WStringView Tag) const;
  THtNode* FindAncestorIn(std::span<const WStringView> Tags) const;
  THtNode* FindAncestorIn(std::initializer_list<WStringView> Tags) const {
    return FindAncestorIn(std::span<const WStringView>(Tags.begin(), Tags.size()));
  }
  // The first child whose tag equals Path. A Path with "/" names one level
  // per part ("table/tr"): the first child matching the first part is
  // searched for the rest; later children of that name are not tried.
  THtNode* FindChild(WStringView Path) const;
  // First descendant (depth-first, document order, the node excluded)
  // whose tag equals Tag.
  THtNode* FindElement(WStringView Tag) const;
  THtNode* FindDescendant(WStringView Tag) const { return FindElement(Tag); }
  // First descendant (depth-first, document order) whose tag is Tag (any
  // tag when Tag is empty) and whose attribute Name equals Value exactly.
  THtNode* FindByAttribute(WStringView Tag, WStringView Name, WStringView Value) const;
  // First child that has the attribute Name with exactly Value.
  THtNode* FindChildByAttr(WStringView Name, WStringView Value) const;
  // Appends an existing node to the child list and sets its Parent field.
  // A node still held by another parent's child list is taken out of it
  // first, so it is never owned twice; appending the node itself or one of
  // its ancestors raises EHtException.
  void AppendChild(THtNode* Node);
  void AppendChild(std::unique_ptr<THtNode> Node);
  // Moves every child except Target (and except a child that contains
  // Target) into Target's child list from Index on (-1: at the end), in
  // order, linking each through SetParent. The nodes are not freed. An
  // Index outside -1..Target's count raises EListError before anything moves.
  void MoveChildrenTo(THtNode* Target, int32_t Index);
  // Calls SetParent.
  void AssignParent(THtNode* Node) { SetParent(Node); }

  // ---- Path queries (the XPath subset, markup/htxml_xpath.h) --------------

  // The nodes Path selects, walked from this node (also for a path that
  // begins with "/"); FirstOnly stops at the first match. Context is the
  // node that "current" names (this node when null).
  IHtNodeList SelectNodes(WStringView Path, bool FirstOnly = false, THtNode* Context = nullptr);
  IHtNodeList SelectNodes(std::string_view Path, bool FirstOnly = false, THtNode* Context = nullptr);
  // The text Path selects; a path that begins with "/" starts at the root.
  // Empty when nothing matched.
  WString SelectValue(WStringView Path, THtNode* Context = nullptr);
  WString SelectValue(std::string_view Path, THtNode* Context = nullptr);

  // ---- Attributes --------------------------------------------------------

  // The value; empty when absent or without a list.
  const THtPooledString& GetAttribute(WStringView Name) const;
  bool HasAttribute(WStringView Name) const;
  // The value equals Value exactly; an absent attribute equals "".
  bool AttributeIs(WStringView Name, WStringView Value) const;
  // With a list: THtAttributes::SetValue; without one an empty Value does
  // nothing and another creates the list and adds the pair. Unlike
  // SetAttribute it runs no element bookkeeping.
  void SetAttributeValue(WStringView Name, WStringView Value);
  // The value as a decimal integer (leading blanks, a sign, "$" or "0x" hex
  // allowed); raises EConvertError "'%s' is not a valid integer value" for
  // an empty or non-numeric value.
  int32_t GetAttributeInt(WStringView Name) const;
  void SetAttributeInt(WStringView Name, int32_t N);
  // SetAttributeValue for each attribute of Other, in its order.
  void CopyAttributes(const THtNode* Other);
  const THtPooledString& GetId() const { return GetAttribute(u"id"); }
  void SetId(WStringView Value) { SetAttributeValue(u"id", Value); }
  const THtPooledString& GetStyleAttr() const { return GetAttribute(u"style"); }
  const THtPooledString& GetClassAttr() const { return GetAttribute(u"class"); }

 private:
  void FreeDescendants();
  void AppendChildText(WString& Out);
};

namespace htmltags {
// The classification of a node's tag, read beside the name it points at.
inline TTagInfo TagInfo(const THtNode& Node) { return Node.Tag.Info(); }
}  // namespace htmltags

// ---------------------------------------------------------------------------
// THtmlNode
// ---------------------------------------------------------------------------

// The HTML node, base of every HTML element class. The operations below
// that parse or serialise HTML belong to the tree builder and the writers
// (markup/htmlpars_tree.h, markup/htmlpars_writer.h). The class, style
// and quirks hooks have the plain behaviour of an unstyled node.
class THtmlNode : public THtNode {
  HT_DECLARE_NODE_CLASS(THtmlNode)

 public:
  // The FamilyBits bit of HTML nodes (of this class and every class derived
  // from it), set while the node is one.
  static constexpr uint8_t kFamilyHtml = 0x80;
  THtmlNode() { FamilyBits |= kFamilyHtml; }
  ~THtmlNode() override { FamilyBits &= uint8_t(~kFamilyHtml); }

  // Installs the function that turns a system-colour index into a colour
  // (null restores the default); colour texts naming system colours use it.
  static void SetSysColorCallback(TSysColorCallback Callback) { SetSysColorResolver(Callback); }

  // The tree builder: reads the parser's events into children. Returns null
  // when the node closed normally, or the open node that must be closed
  // together with everything inside it.
  virtual THtNode* ReadChildren(THtmlParser& Parser);
  // Called by ReadChildren after the children were read; does nothing here.
  virtual void ChildrenLoaded();
  virtual WString GetInnerHTML();
  virtual void SetInnerHTML(const WString& HTML);
  virtual WString GetOuterHTML();
  virtual void SetOuterHTML(const WString& HTML);
  // An empty Value removes the attribute "class"; another sets it with
  // SetAttribute.
  virtual void SetClassAttr(const WString& Value);
  // The open element that a start tag with Tag closes implicitly, or null.
  virtual THtNode* GetInsertionParent(WStringView Tag, THtNode* Stop);
  // As above, with Info what htmltags::TagInfo(Tag) gives, already known:
  // the tree builder resolves each start tag once and asks this form.
  virtual THtNode* GetInsertionParent(WStringView Tag, const htmltags::TTagInfo& Info, THtNode* Stop);
  // Sets the attribute "style" with SetAttribute, also for an empty Value.
  virtual void SetStyleAttr(const WString& Value);
  virtual WString GetPlainText();
  // Keeps one text child holding Text: a first child without a tag stays,
  // every other child is removed (last first); without one a text child of
  // the class for the empty tag is created.
  virtual void SetText(const WString& Text);
  virtual WString GetInnerText();
  // True here; elements and documents answer their document's flag.
  virtual bool GetQuirksMode();
  virtual void ParseHTML(const WString& HTML);
  virtual void WriteHTML(TFastString& Out);
  virtual void WriteText(TFastString& Out);
  virtual void WriteFormattedHTML(TFastString& Out, int32_t Level, bool& Block, int32_t IndentSize);
  // Takes over the attribute list that the parser collected (the parser's
  // field becomes null); without one the node keeps its own list.
  virtual void TakeAttributes(THtmlParser& Parser);
  // Moves the children, in order, into the parent's list at this node's
  // index (Before) or just after it, linking each through SetParent. Does
  // nothing without a parent.
  virtual void MoveChildrenToParent(bool Before);
  // Appends the nodes parsed from HTML; returns the first of them.
  virtual THtNode* AppendHTML(const WString& HTML);
  // Class and style hooks of the styled node: nothing happens here and
  // HasClass answers false.
  virtual void AddStyle(const WString& Declaration);
  virtual void AddClass(const WString& Name);
  virtual void RemoveClass(const WString& Name);
  virtual bool HasClass(WStringView Name);

  // RemoveClass when HasClass, else AddClass.
  void ToggleClass(const WString& Name);
  // Parses Text as the attributes of a tag; when it yields an attribute
  // list, the node takes it over (replacing its own).
  void SetAttributesText(WStringView Text);
};

// The node as an HTML node, or null (also for null): the answer of a
// dynamic cast, read from the node's family bits.
inline THtmlNode* AsHtmlNode(THtNode* node) {
  return node && (node->FamilyBits & THtmlNode::kFamilyHtml) ? static_cast<THtmlNode*>(node) : nullptr;
}

// ---------------------------------------------------------------------------
// Element-class registry
// ---------------------------------------------------------------------------

// One registered tag: Name is the lower-cased tag.
class THtElementClassContainer {
 public:
  THtElementClassContainer(WString AName, const THtNodeClass* AElementClass)
      : Name(std::move(AName)), ElementClass(AElementClass) {}

  WString Name;
  const THtNodeClass* ElementClass;
};

using THtElementClassKey = HtMemberKey<&THtElementClassContainer::Name>;

// The tag-name-to-class registry of one kind of document: an owning string
// dictionary of containers keyed by their Name (default string hash).
// Owners register with AddObject on a container whose Name is already
// lower-case; a second registration of a name replaces (and frees) the
// first.
class TElementClasses : public THtObjectDictionary<THtElementClassContainer, THtElementClassKey> {
 public:
  TElementClasses();

  // Empty Tag: TextClass. Otherwise the ASCII-lower-cased tag is looked up:
  // the registered class, else DefaultClass when set, else FallbackClass.
  const THtNodeClass* GetClass(WStringView Tag) const;
  // Convenience: registers ElementClass under Name lower-cased.
  void RegisterClass(WStringView Name, const THtNodeClass* ElementClass);

  // Class of tags registered nowhere, or null.
  const THtNodeClass* DefaultClass = nullptr;
  // Class of the empty tag (text nodes), or null.
  const THtNodeClass* TextClass = nullptr;
  // Used when DefaultClass is null; THtmlNode on creation.
  const THtNodeClass* FallbackClass;
};

// ---------------------------------------------------------------------------
// Reading into a tree
// ---------------------------------------------------------------------------

// RecodeText over a node's Content, the values of its attributes and,
// recursively, its children.
void RecodeNodeTree(THtNode* node, THtmlEncoding encoding, uint32_t codePage);

// Points Parser at the subtree it is read into: RootNode becomes Root,
// ContextNode Context, and a charset switch re-decodes the subtree of
// RootNode with RecodeNodeTree.
void SetParserRoot(THtmlParser& Parser, THtNode* Root, THtNode* Context);

}  // namespace ht
