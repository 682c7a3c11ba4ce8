/*
 * Implements a document tree whose nodes own their children through a list created on demand and
 * point back at their parent with a plain link. Insertions and moves therefore change two things,
 * the owning list and the parent link, while searches and walks only read them. Freeing and text
 * gathering recurse up to a per-thread depth limit and switch to loops below it. On top of the
 * plain node sit the HTML node's helpers, a registry that picks a node class for a tag name, and
 * the hook-up that recodes a tree when the parser changes its encoding.
 */
#include "markup/htmlpars_node.h"

#include <atomic>
#include <cassert>
#include <climits>
#include <utility>
#include <vector>

#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"

namespace ht {

namespace {

// Below this nesting, children are freed (and texts gathered) by plain
// recursion through the virtual operations; deeper subtrees are handled by
// loops so that no tree depth can exhaust the stack.
constexpr int kMaxRecursionDepth = 200;

// Nesting of node destructors and of GetText calls on this thread.
thread_local int tFreeDepth = 0;
thread_local int tTextDepth = 0;

// Runs F with S lower-cased in ASCII, without allocating for short names.
template <class F>
auto WithLowerAscii(WStringView s, F&& f) {
  // Up to 64 characters are lowered on the stack. The view handed to f ends with this call, so f
  // has to return a value and not the view itself.
  constexpr size_t kLocal = 64;
  if (s.size() <= kLocal) {
    WChar buf[kLocal];
    for (size_t i = 0; i < s.size(); ++i) buf[i] = AsciiLower(s[i]);
    return f(WStringView(buf, s.size()));
  }
  const WString lower = AsciiLowerCopy(s);
  return f(WStringView(lower));
}

// Next node in document order inside Top's subtree (Top excluded as a
// result), or null when the subtree is done.
const THtNode* NextInSubtree(const THtNode* n, const THtNode* top) {
  // Pre-order step: the first child if there is one, else the nearest following sibling found
  // while climbing. The climb stops at top before looking at its sibling, so the walk does not
  // leave the subtree.
  if (n->Nodes && n->Nodes->GetCount() > 0) return n->Nodes->GetNode(0);
  while (n != top) {
    if (n->NextSibling) return n->NextSibling;
    n = n->Parent;
    if (!n) return nullptr;
  }
  return nullptr;
}

// The strict integer conversion: optional leading blanks, a sign, decimal
// digits or "$"/"0x" followed by hexadecimal digits, and nothing after them;
// the value must fit 32 bits.
int32_t StrToIntStrict(WStringView s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == u' ') ++i;
  bool negative = false;
  // The sign comes before the base prefix, so "-$10" reads as base 16, value 16, result -16.
  if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  int base = 10;
  if (i < n && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Remembered so that a text without digits, such as "", "-" or "$", is refused after the loop.
  const size_t digitsStart = i;
  // 64 bits are enough because the range is tested after each digit: the largest value carried on
  // is 4294967295, and one more hexadecimal digit cannot overflow.
  int64_t value = 0;
  bool ok = true;
  for (; i < n; ++i) {
    const WChar c = s[i];
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else {
      ok = false;
      break;
    }
    value = value * base + d;
    // Hexadecimal texts may spell the full 32-bit pattern (as "$FFFFFFFF").
    if (value > (base == 16 ? int64_t(UINT32_MAX) : int64_t(INT32_MAX) + 1)) {
      // The decimal limit is one above INT32_MAX so that "-2147483648" gets through; the unsigned
      // "2147483648" is refused further down.
      ok = false;
      break;
    }
  }
  if (ok && i == digitsStart) ok = false;
  if (ok) {
    if (base == 16) {
      // The bits are taken as they are, so "$FFFFFFFF" gives -1. Negation is done unsigned, as
      // negating the pattern $80000000 as a signed value would overflow.
      int32_t v = int32_t(uint32_t(value));
      return negative ? int32_t(0u - uint32_t(v)) : v;
    }
    if (negative) return int32_t(-value);
    // Only 2147483648 without a minus sign fails this test, and it falls through to the error.
    if (value <= INT32_MAX) return int32_t(value);
  }
  HtRaise<EConvertError>("'{}' is not a valid integer value", WideToUtf8(s));
}

}  // namespace

// ---------------------------------------------------------------------------
// THtNode
// ---------------------------------------------------------------------------

const THtNodeClass& THtNode::ClassInfo() {
  // Built on the first call, so static initialisers in other places may ask for it in any order.
  static const THtNodeClass info("THtNode", nullptr, &HtFactory<THtNode, THtNode>);
  return info;
}

namespace {
// Constant-initialised, so a node destroyed or a hook set during static initialisation finds a
// valid value here.
constinit std::atomic<THtNodeReleaseHook> gNodeReleaseHook{nullptr};
}  // namespace

// The release store pairs with the acquire load in the destructor: a thread that sees the hook
// also sees what was written before it was set.
void HtSetNodeReleaseHook(THtNodeReleaseHook Hook) { gNodeReleaseHook.store(Hook, std::memory_order_release); }

THtNode::THtNode() = default;

THtNode::~THtNode() {
  // The hook runs while the children and attributes still exist, but the derived class's part of
  // the node is already destroyed.
  if (ScriptReferenced)
    if (THtNodeReleaseHook hook = gNodeReleaseHook.load(std::memory_order_acquire)) hook(this);
  if (Nodes && Nodes->GetCount() > 0) {
    if (tFreeDepth == 0) {
      // The outermost node freed: its subtree goes as a whole (see
      // THtPoolRelease).
      THtPoolRelease release;
      // Declared after release, so the depth is back to 0 before release ends, and both outlive
      // the freeing of the children.
      THtDepthGuard guard(tFreeDepth);
      // Reset here and not left to the member's own destructor, which runs after the guard is
      // gone: the nesting would then go uncounted and the recursion unlimited.
      Nodes.reset();
    } else if (tFreeDepth < kMaxRecursionDepth) {
      THtDepthGuard guard(tFreeDepth);
      Nodes.reset();
    } else {
      // Leaves an empty list behind, so destroying the member afterwards does not recurse.
      FreeDescendants();
    }
  }
}

// Frees the subtree below this node leaf by leaf: descend along last
// children, free the leaf reached, go back to its parent, repeat. Every
// node freed this way has no children left, so its destructor does not
// recurse, and nothing is allocated. The parent links of the nodes on the
// way are set while descending, so the climb never depends on them having
// been right.
void THtNode::FreeDescendants() {
  THtNode* n = this;
  for (;;) {
    THtNodeList* list = n->Nodes.get();
    if (list && list->GetCount() > 0) {
      THtNode* child = list->GetNode(list->GetCount() - 1);
      if (child) {
        child->Parent = n;
        n = child;
        continue;
      }
      list->Delete(list->GetCount() - 1);  // a null entry
      continue;
    }
    // Reached with an empty list only: for the starting node that means the whole subtree is gone.
    if (n == this) break;
    // Read before the deletion, since n no longer exists after it. The descent took the last
    // child, so n is the last entry of its parent's list and removing it shifts no others.
    THtNode* parent = n->Parent;
    parent->Nodes->Delete(parent->Nodes->GetCount() - 1);  // frees n
    n = parent;
  }
}

// A null class gives null. An empty tag leaves NodeType as the class created it, which is how a
// text node is made.
std::unique_ptr<THtNode> THtNode::CreateTag(const THtNodeClass* NodeClass, WStringView Tag) {
  if (!NodeClass) return nullptr;
  std::unique_ptr<THtNode> node = NodeClass->Create();
  node->SetTag(Tag);
  if (!Tag.empty()) node->NodeType = THtmlTokenKind::tkName;
  return node;
}

// The list is created on the first call, so a leaf carries none. Code that only reads tests Nodes
// or uses GetCount, which keeps a leaf without a list.
[[gnu::hot]] THtNodeList* THtNode::GetNodes() {
  if (!Nodes) Nodes = std::make_unique<THtNodeList>(true);
  return Nodes.get();
}

void THtNode::SetParent(THtNode* Node) { Parent = Node; }

void THtNode::SetContent(WStringView Text) { Content = Text; }

void THtNode::InvokeScript(const WString&) {}

int32_t THtNode::InvokeScriptWith(const WString&, THtNode*) { return 0; }

// Context, when given, decides, and is asked without a context of its own. Otherwise the question
// goes to the root, which has no parent and answers here with its own class, so the calls end.
const THtNodeClass* THtNode::GetNodeClass(WStringView Tag, THtNode* Context) {
  if (Context) return Context->GetNodeClass(Tag, nullptr);
  if (!Parent) return &ClassType();
  return GetRoot()->GetNodeClass(Tag, nullptr);
}

[[gnu::hot]] THtNode* THtNode::AddChild(const THtNodeClass* NodeClass) {
  if (!NodeClass) return nullptr;
  std::unique_ptr<THtNode> child = NodeClass->Create();
  THtNode* result = child.get();
  // The parent is set before the list receives the child. The raw result stays valid after the
  // move because the list then owns the same object.
  result->Parent = this;
  GetNodes()->Add(std::move(child));
  return result;
}

void THtNode::CreateAttributes() { Attributes = THtAttributes::Create(false); }

THtNode* THtNode::CreateChild(const THtNodeClass* NodeClass) {
  if (!NodeClass) return nullptr;
  std::unique_ptr<THtNode> child = NodeClass->Create();
  THtNode* result = child.get();
  result->SetParent(this);
  GetNodes()->Add(std::move(child));
  return result;
}

// Frees the child together with its subtree, so the caller's pointer is dead afterwards. Null, or
// a node that is not a direct child, raises. To keep a child alive, extract it from the list as
// AppendChild does.
void THtNode::RemoveChild(THtNode* Node) {
  // Searched from the end: removals mostly take the last children first.
  const int32_t index = Nodes && Node ? Nodes->LastIndexOf(Node) : -1;
  if (index < 0) HtRaise<EHtException>("Child node not found");
  Nodes->Delete(index);
}

IHtNodeList THtNode::QuerySelectorAll(std::string_view, bool) { return nullptr; }

WString THtNode::GetText() {
  WString out = Content;
  AppendChildText(out);
  return out;
}

// Appends the text of the children as GetText defines it. Nested calls go
// through the virtual GetText of each tagged child; far below the top (only
// reachable in trees built by program, as the parser limits nesting) the
// rest of the subtree is gathered by a loop with the plain node rule.
void THtNode::AppendChildText(WString& Out) {
  if (!Nodes) return;
  if (tTextDepth < kMaxRecursionDepth) {
    THtDepthGuard guard(tTextDepth);
    for (THtNode* child : *Nodes) {
      if (!child) continue;
      // An untagged child adds its own content only; its children, if it has some, are not
      // visited. The loop below keeps the same rule by pushing tagged nodes alone.
      if (child->Tag.empty())
        Out += child->Content;
      else
        Out += child->GetText();
    }
    return;
  }
  struct Frame {
    THtNodeList* list;
    int32_t next;
  };
  std::vector<Frame> stack{{Nodes.get(), 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.list->GetCount()) {
      stack.pop_back();
      continue;
    }
    // The index advances before a possible push_back, which may move the frames and leave f
    // dangling; f is not used after that.
    THtNode* child = f.list->GetNode(f.next++);
    if (!child) continue;
    Out += child->Content;
    if (!child->Tag.empty() && child->Nodes && child->Nodes->GetCount() > 0)
      stack.push_back({child->Nodes.get(), 0});
  }
}

bool THtNode::SetAttribute(WStringView Name, WStringView Value) {
  if (Attributes) return Attributes->ChangeValue(Name, Value);
  // No attribute set is made for an empty value, and the result tells that nothing changed.
  if (Value.empty()) return false;
  CreateAttributes();
  Attributes->Add(Name, Value);
  return true;
}

[[gnu::hot]] void THtNode::SetTag(WStringView S) {
  // Hashed in lower case, so "DIV" and "div" get the same TagHash. Tag and TagHash have to change
  // together, which is why a tag is set through here.
  const uint32_t hash = WithLowerAscii(S, [](WStringView lower) { return RSHash(lower); });
  Tag.Assign(S, hash);
  TagHash = hash;
}

int32_t THtNode::GetCount() const { return Nodes ? Nodes->GetCount() : 0; }

// Raises when the node has no list, where GetChildNodes returns null.
THtNode* THtNode::GetChild(int32_t Index) const {
  if (!Nodes) HtRaise<EListError>("List index out of bounds ({})", Index);
  return Nodes->GetNode(Index);
}

THtNode* THtNode::GetChildNodes(int32_t Index) const { return Nodes ? Nodes->GetNode(Index) : nullptr; }

THtNode* THtNode::GetRoot() const {
  const THtNode* n = this;
  while (n->Parent) n = n->Parent;
  return const_cast<THtNode*>(n);
}

THtNode* THtNode::GetPreviousSibling() const {
  if (!Parent || !Parent->Nodes) return nullptr;
  // Nodes link forwards only, so this searches the parent's list. Both "first child" (0) and "not
  // in the list" (-1) give null.
  const int32_t index = Parent->Nodes->IndexOf(this);
  return index > 0 ? Parent->Nodes->GetNode(index - 1) : nullptr;
}

// Unlike NextInSubtree, the climb goes on past this node up to the root, so repeated calls walk
// the rest of the document.
THtNode* THtNode::GetNextNode() const {
  if (GetCount() > 0) return Nodes->GetNode(0);
  for (const THtNode* n = this; n; n = n->Parent)
    if (n->NextSibling) return n->NextSibling;
  return nullptr;
}

THtNode* THtNode::GetLastChild() const {
  const int32_t count = GetCount();
  return count > 0 ? Nodes->GetNode(count - 1) : nullptr;
}

THtNode* THtNode::GetLastLeaf() const {
  const THtNode* n = this;
  while (THtNode* last = n->GetLastChild()) n = last;
  return const_cast<THtNode*>(n);
}

THtNode* THtNode::FirstElementChild() const {
  if (!Nodes) return nullptr;
  for (THtNode* child : *Nodes)
    if (child && !child->Tag.empty() && child->Tag != u"!") return child;
  return nullptr;
}

THtNode* THtNode::LastElementChild() const {
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    THtNode* child = Nodes->GetNode(i);
    if (child && !child->Tag.empty()) return child;
  }
  return nullptr;
}

// Counts text nodes too, unlike GetElementIndex: among the children text, b, text, i, the i has
// index 3 here and 1 there.
int32_t THtNode::GetIndex() const {
  if (!Parent || !Parent->Nodes) return -1;
  return Parent->Nodes->IndexOf(this);
}

int32_t THtNode::GetElementIndex() const {
  if (!Parent || !Parent->Nodes) return 0;
  int32_t result = 0;
  for (const THtNode* sibling : *Parent->Nodes) {
    if (sibling == this) break;
    if (sibling && !sibling->Tag.empty()) ++result;
  }
  return result;
}

int32_t THtNode::GetTypeIndex() const {
  if (!Parent || !Parent->Nodes) return 0;
  int32_t result = 0;
  // Among p, b, p the last p gets 1. For an untagged node the untagged siblings before it are
  // counted.
  for (const THtNode* sibling : *Parent->Nodes) {
    if (sibling == this) break;
    if (sibling && sibling->Tag == Tag) ++result;
  }
  return result;
}

int32_t THtNode::CountChildTags(WStringView Tag) const {
  if (!Nodes) return 0;
  int32_t result = 0;
  for (const THtNode* child : *Nodes)
    if (child && child->Tag == Tag) ++result;
  return result;
}

// A null Node counts as an ancestor of every node. A node is not its own descendant, so callers
// that must rule out the node itself test for equality as well.
bool THtNode::IsDescendantOf(const THtNode* Node) const {
  if (!Node) return true;
  for (const THtNode* p = Parent; p; p = p->Parent)
    if (p == Node) return true;
  return false;
}

THtNode* THtNode::FindAncestor(WStringView Tag) const {
  for (THtNode* p = Parent; p; p = p->Parent)
    if (p->Tag == Tag) return p;
  return nullptr;
}

// The nearest ancestor wins; the order of Tags does not matter.
THtNode* THtNode::FindAncestorIn(std::span<const WStringView> Tags) const {
  for (THtNode* p = Parent; p; p = p->Parent)
    for (WStringView tag : Tags)
      if (p->Tag == tag) return p;
  return nullptr;
}

// Follows a path such as "tr/td" downwards, taking the first matching child at each step without
// going back: if the first tr holds no td the result is null, even when a later tr has one.
THtNode* THtNode::FindChild(WStringView Path) const {
  const THtNode* node = this;
  for (;;) {
    const size_t slash = Path.find(u'/');
    const WStringView part = Path.substr(0, slash);
    THtNode* found = nullptr;
    if (node->Nodes) {
      for (THtNode* child : *node->Nodes) {
        if (child && child->Tag == part) {
          found = child;
          break;
        }
      }
    }
    if (!found || slash == WStringView::npos) return found;
    node = found;
    Path.remove_prefix(slash + 1);
  }
}

THtNode* THtNode::FindElement(WStringView Tag) const {
  for (const THtNode* n = NextInSubtree(this, this); n; n = NextInSubtree(n, this))
    if (n->Tag == Tag) return const_cast<THtNode*>(n);
  return nullptr;
}

// An empty Tag accepts any node. A node without attributes reads as having an empty value, so an
// empty Value matches it too.
THtNode* THtNode::FindByAttribute(WStringView Tag, WStringView Name, WStringView Value) const {
  for (const THtNode* n = NextInSubtree(this, this); n; n = NextInSubtree(n, this))
    if ((Tag.empty() || n->Tag == Tag) && n->GetAttribute(Name) == Value) return const_cast<THtNode*>(n);
  return nullptr;
}

THtNode* THtNode::FindChildByAttr(WStringView Name, WStringView Value) const {
  if (!Nodes) return nullptr;
  for (THtNode* child : *Nodes) {
    int index;
    // The attribute has to be present, so an empty Value matches only a child that carries the
    // name with an empty value.
    if (child && child->Attributes && child->Attributes->Find(Name, index) &&
        child->Attributes->GetValueByIndex(index) == Value)
      return child;
  }
  return nullptr;
}

void THtNode::AppendChild(THtNode* Node) {
  // Must precede the next test, as IsDescendantOf(nullptr) is true and would raise.
  if (!Node) return;
  if (Node == this || IsDescendantOf(Node))
    HtRaise<EHtException>("Cannot append a node to itself or to one of its descendants");
  // The node leaves the list that owns it; a node in no list is adopted.
  std::unique_ptr<THtNode> owned;
  // Extracting first also makes appending an existing child work: it leaves its old place and
  // becomes the last one.
  if (Node->Parent && Node->Parent->Nodes) owned = Node->Parent->Nodes->Extract(Node);
  if (!owned) owned.reset(Node);
  GetNodes()->Add(std::move(owned));
  Node->Parent = this;
}

void THtNode::AppendChild(std::unique_ptr<THtNode> Node) { AppendChild(Node.release()); }

void THtNode::MoveChildrenTo(THtNode* Target, int32_t Index) {
  if (!Target || Target == this || GetCount() == 0) return;
  THtNodeList* target = Target->GetNodes();
  // Checked before the children are taken out, so a bad index leaves both nodes as they were. -1
  // appends, and the current count is allowed as an insert position.
  if (Index < -1 || Index > target->GetCount()) HtRaise<EListError>("List index out of bounds ({})", Index);
  // A child that is Target or contains it stays: moving it into Target
  // would make the tree a cycle.
  std::vector<std::unique_ptr<THtNode>> children = Nodes->ExtractAll();
  std::vector<std::unique_ptr<THtNode>> moving;
  moving.reserve(children.size());
  for (std::unique_ptr<THtNode>& child : children) {
    if (child && (child.get() == Target || Target->IsDescendantOf(child.get())))
      Nodes->Add(std::move(child));
    else
      moving.push_back(std::move(child));
  }
  for (std::unique_ptr<THtNode>& child : moving) {
    // Kept because child is empty once moved into the list.
    THtNode* node = child.get();
    // Index advances with each insertion to keep the order: three children moved to index 2 land
    // at 2, 3 and 4.
    if (Index < 0)
      target->Add(std::move(child));
    else
      target->Insert(Index++, std::move(child));
    if (node) node->SetParent(Target);
  }
}

const THtPooledString& THtNode::GetAttribute(WStringView Name) const {
  // Static because a reference to it is returned.
  static const THtPooledString kEmpty;
  return Attributes ? Attributes->GetValue(Name) : kEmpty;
}

// Tells a missing attribute from an empty one, which GetAttribute cannot for a node without
// attributes.
bool THtNode::HasAttribute(WStringView Name) const { return Attributes && Attributes->IndexOf(Name) >= 0; }

bool THtNode::AttributeIs(WStringView Name, WStringView Value) const { return GetAttribute(Name) == Value; }

void THtNode::SetAttributeValue(WStringView Name, WStringView Value) {
  if (Attributes) {
    Attributes->SetValue(Name, Value);
  } else if (!Value.empty()) {
    CreateAttributes();
    Attributes->Add(Name, Value);
  }
}

// A node without attributes raises EConvertError here, since the empty text holds no digits; test
// with HasAttribute first where the attribute is optional.
int32_t THtNode::GetAttributeInt(WStringView Name) const { return StrToIntStrict(GetAttribute(Name)); }

void THtNode::SetAttributeInt(WStringView Name, int32_t N) {
  SetAttributeValue(Name, Utf8ToWide(fmt::format("{}", N)));
}

// Lays the other node's attributes over this one's: names both have take the other's value, and
// those found only here stay.
void THtNode::CopyAttributes(const THtNode* Other) {
  if (!Other || Other == this || !Other->Attributes) return;
  const THtAttributes& source = *Other->Attributes;
  for (int i = 0; i < source.Count(); ++i) SetAttributeValue(source.GetName(i), source.GetValueByIndex(i));
}

// ---------------------------------------------------------------------------
// THtmlNode
// ---------------------------------------------------------------------------

HT_DEFINE_NODE_CLASS(THtmlNode, THtNode)

void THtmlNode::ChildrenLoaded() {}

void THtmlNode::SetClassAttr(const WString& Value) {
  if (Value.empty()) {
    if (Attributes) Attributes->Remove(u"class");
  } else {
    SetAttribute(u"class", Value);
  }
}

void THtmlNode::SetStyleAttr(const WString& Value) { SetAttribute(u"style", Value); }

void THtmlNode::SetText(const WString& Text) {
  THtNode* keep = nullptr;
  // A leading text child is reused, so its node survives the change of text.
  if (GetCount() > 0 && Nodes->GetNode(0) && Nodes->GetNode(0)->Tag.empty()) keep = Nodes->GetNode(0);
  // Goes from the end, so the remaining indexes stay valid and RemoveChild, which searches
  // backwards, finds the node at once.
  for (int32_t i = GetCount() - 1; i >= (keep ? 1 : 0); --i) RemoveChild(Nodes->GetNode(i));
  if (!keep) keep = CreateChild(GetNodeClass(u"", nullptr));
  if (keep) keep->SetContent(Text);
}

bool THtmlNode::GetQuirksMode() { return true; }

// Empties this node into its parent but leaves the node itself in place. With two children and
// this node at index 2, Before puts them at 2 and 3 and pushes the node to 4; otherwise they go to
// 3 and 4.
void THtmlNode::MoveChildrenToParent(bool Before) {
  if (!Parent || GetCount() == 0) return;
  THtNodeList* siblings = Parent->GetNodes();
  int32_t index = siblings->IndexOf(this);
  int32_t position = index < 0 ? siblings->GetCount() : (Before ? index : index + 1);
  for (std::unique_ptr<THtNode>& child : Nodes->ExtractAll()) {
    if (child) child->SetParent(Parent);
    siblings->Insert(position++, std::move(child));
  }
}

void THtmlNode::TakeAttributes(THtmlParser& Parser) {
  // Ownership moves out of the parser. When it holds no attributes, those already on the node are
  // kept.
  if (Parser.Attributes) Attributes = std::move(Parser.Attributes);
}

void THtmlNode::AddStyle(const WString&) {}
void THtmlNode::AddClass(const WString&) {}
void THtmlNode::RemoveClass(const WString&) {}
bool THtmlNode::HasClass(WStringView) { return false; }

void THtmlNode::ToggleClass(const WString& Name) {
  if (HasClass(Name))
    RemoveClass(Name);
  else
    AddClass(Name);
}

// ---- Tree building and serialisation --------------------------------------
// ReadChildren, GetInsertionParent and the HTML setters are defined with the
// tree builder (htmlpars_tree.cpp), the writers in htmlpars_writer.cpp.

// ---------------------------------------------------------------------------
// TElementClasses
// ---------------------------------------------------------------------------

TElementClasses::TElementClasses() : THtObjectDictionary(127), FallbackClass(&THtmlNode::ClassInfo()) {}

// An empty tag means text. Other tags are looked up in lower case, matching RegisterClass, and an
// unregistered one gets DefaultClass if set, else FallbackClass, which starts as THtmlNode.
const THtNodeClass* TElementClasses::GetClass(WStringView Tag) const {
  if (Tag.empty()) return TextClass;
  const THtElementClassContainer* found = WithLowerAscii(Tag, [this](WStringView lower) {
    const int32_t slot = FindIndex(Hash(lower), lower);
    return slot >= 0 ? Table()[slot].Value : nullptr;
  });
  if (found) return found->ElementClass;
  return DefaultClass ? DefaultClass : FallbackClass;
}

void TElementClasses::RegisterClass(WStringView Name, const THtNodeClass* ElementClass) {
  AddObject(std::make_unique<THtElementClassContainer>(AsciiLowerCopy(Name), ElementClass));
}

// ---------------------------------------------------------------------------
// Reading into a tree
// ---------------------------------------------------------------------------

void RecodeNodeTree(THtNode* node, THtmlEncoding encoding, uint32_t codePage) {
  // An explicit stack: trees may be deep.
  std::vector<THtNode*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (!n->Content.empty()) n->Content = RecodeText(n->Content, encoding, codePage);
    if (THtAttributes* a = n->Attributes.get())
      for (int i = 0; i < a->Count(); ++i) a->SetValueByIndex(i, WStringView(RecodeText(a->GetValueByIndex(i), encoding, codePage)));
    // Pushed last to first, so the nodes are popped in document order.
    for (int32_t i = n->GetCount() - 1; i >= 0; --i) stack.push_back(n->GetChild(i));
  }
}

void SetParserRoot(THtmlParser& Parser, THtNode* Root, THtNode* Context) {
  Parser.RootNode = Root;
  Parser.ContextNode = Context;
  // The callback keeps a pointer to the parser, which must therefore stay at its address while
  // OnRecode may be called. RootNode is read at the time of the call, so a root replaced later is
  // the one recoded.
  THtmlParser* parser = &Parser;
  Parser.OnRecode = [parser](THtmlEncoding encoding, uint32_t codePage) {
    if (parser->RootNode) RecodeNodeTree(parser->RootNode, encoding, codePage);
  };
}

}  // namespace ht
