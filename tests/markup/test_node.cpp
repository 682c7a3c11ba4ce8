/*
 * Exercises the markup tree's nodes: tags, attributes, integer parsing, searches, walks, text
 * gathering, moving and removing children, and the choice of a class for a new child. Small node
 * classes declared here make registry answers and virtual calls visible, while helpers build trees
 * in which parents own their children and the tests hold plain pointers. Many tests share a
 * fixture tree that is rebuilt for each of them, so one may change it freely. After structural
 * changes the tests look at Parent, NextSibling and list order together, because all three must
 * agree. A pointer into a subtree must not be followed once that subtree's owner has freed it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"

using namespace ht;

namespace {

// A node class of its own, to tell registry answers and virtual
// constructors apart and to count the virtual parent links.
class TCountingNode : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TCountingNode)

 public:
  // Counts the call before passing it on, so a test can tell a parent set through this virtual
  // method from one written straight into the field.
  void SetParent(THtNode* Node) override {
    ++SetParentCalls;
    THtmlNode::SetParent(Node);
  }
  int SetParentCalls = 0;
};

// Adds nothing to THtmlNode but a class info of its own, which makes the registry's answer for "P"
// distinguishable from the default class.
class TParagraphNode : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TParagraphNode)
};

// The same idea for the empty tag: its class info shows that the answer came from the registry's
// TextClass.
class TTextNode : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TTextNode)
};

// A root that answers child classes from its own registry.
class TNodeRegistryRoot : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TNodeRegistryRoot)

 public:
  // A given context wins over this root's registry. It is asked with a null context in turn, so
  // the question is handed on once and does not loop even if the context is this very node.
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override {
    if (Context) return Context->GetNodeClass(Tag, nullptr);
    return Registry().GetClass(Tag);
  }
  // One registry serves every root of this class. The first call fills it; registering "P" raises
  // the count to 1, so later calls skip the block and do not register again.
  static TElementClasses& Registry() {
    static TElementClasses registry;
    if (registry.Count() == 0) {
      registry.RegisterClass(u"P", &TParagraphNode::ClassInfo());
      registry.TextClass = &TTextNode::ClassInfo();
    }
    return registry;
  }
};

}  // namespace

HT_DEFINE_NODE_CLASS(TCountingNode, THtmlNode)
HT_DEFINE_NODE_CLASS(TParagraphNode, THtmlNode)
HT_DEFINE_NODE_CLASS(TTextNode, THtmlNode)
HT_DEFINE_NODE_CLASS(TNodeRegistryRoot, THtmlNode)

namespace {

const THtNodeClass* Html() { return &THtmlNode::ClassInfo(); }

// Appends an element and returns a plain pointer. The parent's child list owns the node, so the
// pointer is good only as long as that list keeps it.
THtNode* El(THtNode* parent, WStringView tag) {
  THtNode* n = parent->AddChild(Html());
  n->SetTag(tag);
  n->NodeType = THtmlTokenKind::tkName;
  return n;
}

// Appends a node whose tag stays empty; the empty tag is what marks it as text in the searches,
// counts and GetText checks below.
THtNode* Txt(THtNode* parent, const WString& text) {
  THtNode* n = parent->AddChild(Html());
  n->SetContent(text);
  return n;
}

// Turns a node sequence into one comparable string: tags as they are, tagless nodes as "#" plus
// their content, null as "null". An element "title" followed by its text "t" gives "title #t".
std::string Tags(const std::vector<THtNode*>& nodes) {
  std::string s;
  for (THtNode* n : nodes) {
    if (!s.empty()) s += ' ';
    s += n ? (n->Tag.empty() ? "#" + WideToUtf8(n->Content) : WideToUtf8(n->Tag)) : "null";
  }
  return s;
}

// html
//   head > title > "t"
//   body
//     div id=a
//       p > "x"
//       p class=c > "y"
//     "z"
//     !  (a comment)
//     div id=b > span
class NodeTree : public ::testing::Test {
 protected:
  // Builds the tree drawn above, top down, since each helper call needs an existing parent.
  // GoogleTest makes a new fixture object for each test, so changes made by one are not seen by
  // the next.
  void SetUp() override {
    root = THtNode::CreateTag(Html(), u"html");
    head = El(root.get(), u"head");
    title = El(head, u"title");
    Txt(title, u"t");
    body = El(root.get(), u"body");
    divA = El(body, u"div");
    divA->SetAttributeValue(u"id", u"a");
    p1 = El(divA, u"p");
    Txt(p1, u"x");
    p2 = El(divA, u"p");
    p2->SetAttributeValue(u"class", u"c");
    y = Txt(p2, u"y");
    z = Txt(body, u"z");
    comment = El(body, u"!");
    comment->Content = u"note";
    divB = El(body, u"div");
    divB->SetAttributeValue(u"id", u"b");
    span = El(divB, u"span");
  }
  // Owns the whole tree; the pointers below only borrow from it.
  std::unique_ptr<THtNode> root;
  THtNode *head, *title, *body, *divA, *p1, *p2, *y, *z, *comment, *divB, *span;
};

}  // namespace

TEST(Node, SetTagKeepsCaseAndHashesLowerCase) {
  struct Case {
    const char16_t* tag;
    const char16_t* lower;
  } cases[] = {{u"DIV", u"div"}, {u"div", u"div"}, {u"svg:Rect", u"svg:rect"}, {u"", u""}};
  // The tag is kept exactly as given while the hash is taken from the lower-case form, prefix
  // included: "svg:Rect" hashes like "svg:rect". Tags differing only in case thus share a hash.
  for (const Case& c : cases) {
    THtNode n;
    n.SetTag(c.tag);
    EXPECT_EQ(n.Tag, c.tag);
    EXPECT_EQ(n.TagHash, RSHash(WStringView(c.lower)));
  }
  // Longer than the short-name buffer.
  WString longTag(100, u'A');
  THtNode n;
  n.SetTag(longTag);
  EXPECT_EQ(n.TagHash, RSHash(WString(100, u'a')));
}

// A node's tag is classified by reading beside the shared name it points
// at: every shared name must give what the tag table gives for it, and a
// name of the node's own, a case the table does not know, and the empty
// name none.
TEST(Node, TagClassificationMatchesTheTagTable) {
  // The expected answer comes from the lookup by string, the tested one from the overload that
  // takes a node. HtmlTagFlags must agree with both.
  for (size_t i = 0; i < THtTagName::SharedCount(); ++i) {
    const WString& name = THtTagName::SharedName(i);
    THtNode n;
    n.SetTag(name);
    const htmltags::TTagInfo want = htmltags::TagInfo(WStringView(name));
    EXPECT_EQ(htmltags::TagInfo(n).Id, want.Id) << "tag #" << i;
    EXPECT_EQ(htmltags::TagInfo(n).Flags, want.Flags) << "tag #" << i;
    EXPECT_EQ(HtmlTagFlags(n), want.Flags) << "tag #" << i;
  }
  EXPECT_EQ(htmltags::TagInfo(*std::make_unique<THtNode>()).Flags, 0u);
  // Classification respects case although TagHash does not: "TD" gives tiOther and no flags, while
  // "td" further down gives tiTd.
  for (const char16_t* tag : {u"", u"x-custom", u"TD", u"Br"}) {
    THtNode n;
    n.SetTag(tag);
    EXPECT_EQ(htmltags::TagInfo(n).Id, htmltags::tiOther) << "tag " << WideToUtf8(tag);
    EXPECT_EQ(HtmlTagFlags(n), 0u) << "tag " << WideToUtf8(tag);
  }
  THtNode td;
  td.SetTag(u"td");
  EXPECT_EQ(htmltags::TagInfo(td).Id, htmltags::tiTd);
  EXPECT_TRUE(HtmlTagFlags(td) & htfRowContent);
}

// The class info passed in decides the C++ type of the new node, which the dynamic_cast confirms.
// A null class info yields a null pointer, not an exception.
TEST(Node, CreateTagAndVirtualConstructor) {
  auto p = THtNode::CreateTag(&TParagraphNode::ClassInfo(), u"p");
  EXPECT_EQ(&p->ClassType(), &TParagraphNode::ClassInfo());
  EXPECT_EQ(p->NodeType, THtmlTokenKind::tkName);
  EXPECT_NE(dynamic_cast<TParagraphNode*>(p.get()), nullptr);
  // An empty tag makes a text node: its type is tkNone, not tkName, and its hash is 0.
  auto text = THtNode::CreateTag(Html(), u"");
  EXPECT_EQ(text->NodeType, THtmlTokenKind::tkNone);
  EXPECT_EQ(text->TagHash, 0u);
  EXPECT_EQ(THtNode::CreateTag(nullptr, u"p"), nullptr);
  EXPECT_TRUE(TParagraphNode::ClassInfo().InheritsFrom(&THtNode::ClassInfo()));
  EXPECT_FALSE(THtmlNode::ClassInfo().InheritsFrom(&TParagraphNode::ClassInfo()));
}

// Reading from a bare node must not allocate. The null checks on Nodes and Attributes come before
// GetNodes, because that call creates the child list. Note the two ways to miss: GetChildNodes(0)
// returns null, GetChild(0) throws.
TEST(Node, ChildListAndAttributesAreCreatedOnDemand) {
  THtNode n;
  EXPECT_EQ(n.GetCount(), 0);
  EXPECT_EQ(n.Nodes, nullptr);
  EXPECT_EQ(n.GetChildNodes(0), nullptr);
  EXPECT_THROW(n.GetChild(0), EListError);
  EXPECT_EQ(n.GetLastChild(), nullptr);
  EXPECT_EQ(n.GetLastLeaf(), &n);
  EXPECT_EQ(n.GetAttribute(u"x"), u"");
  EXPECT_EQ(n.Attributes, nullptr);
  ASSERT_NE(n.GetNodes(), nullptr);
  EXPECT_EQ(n.GetNodes()->GetCount(), 0);
  EXPECT_TRUE(n.GetNodes()->OwnsObjects());
}

// Following GetNextNode from the root visits a parent before its children and ends with null after
// the last leaf. From y, p2 has no next sibling, so the walk climbs on to divA, whose next sibling
// is z.
TEST_F(NodeTree, DocumentOrderWalk) {
  std::vector<THtNode*> walk;
  for (THtNode* n = root.get(); n; n = n->GetNextNode()) walk.push_back(n);
  EXPECT_EQ(Tags(walk), "html head title #t body div p #x p #y #z ! div span");
  EXPECT_EQ(root->GetLastLeaf(), span);
  EXPECT_EQ(span->GetNextNode(), nullptr);
  EXPECT_EQ(y->GetNextNode(), z);  // climbs two levels
  EXPECT_EQ(body->GetLastChild(), divB);
  EXPECT_EQ(divA->GetLastLeaf(), y);
}

TEST_F(NodeTree, SiblingsIndexesAndAncestors) {
  EXPECT_EQ(head->GetNextSibling(), body);
  EXPECT_EQ(body->GetNextSibling(), nullptr);
  EXPECT_EQ(body->GetPreviousSibling(), head);
  EXPECT_EQ(head->GetPreviousSibling(), nullptr);
  EXPECT_EQ(root->GetPreviousSibling(), nullptr);

  // The children of body are divA 0, z 1, comment 2 and divB 3. Without the text, divB is element
  // 2; among the div tags alone it is number 1. A root has no position, hence -1.
  EXPECT_EQ(divB->GetIndex(), 3);
  EXPECT_EQ(root->GetIndex(), -1);
  EXPECT_EQ(divB->GetElementIndex(), 2);  // div, then the comment counts; the text does not
  EXPECT_EQ(divB->GetTypeIndex(), 1);
  EXPECT_EQ(p2->GetTypeIndex(), 1);
  // Text nodes form a type of their own, the empty tag; z is the only one in body, so its type
  // index is 0 and the count for an empty tag is 1.
  EXPECT_EQ(z->GetTypeIndex(), 0);
  EXPECT_EQ(body->CountChildTags(u"div"), 2);
  EXPECT_EQ(body->CountChildTags(u""), 1);

  EXPECT_EQ(body->FirstElementChild(), divA);
  EXPECT_EQ(body->LastElementChild(), divB);
  // Added only now, since another child would upset the index and last-element checks above.
  THtNode* last = El(body, u"!");
  EXPECT_EQ(body->LastElementChild(), last);  // a comment counts as last element
  // The search for the first element passes over comments as well as text, unlike the one for the
  // last element, so a node holding just those two has no first element.
  THtNode lone;
  Txt(&lone, u"only text");
  El(&lone, u"!");
  EXPECT_EQ(lone.FirstElementChild(), nullptr);

  // Null counts as an ancestor of every node, but a node is not its own descendant.
  EXPECT_TRUE(y->IsDescendantOf(nullptr));
  EXPECT_TRUE(y->IsDescendantOf(root.get()));
  EXPECT_TRUE(y->IsDescendantOf(p2));
  EXPECT_FALSE(y->IsDescendantOf(y));
  EXPECT_FALSE(y->IsDescendantOf(divB));
  EXPECT_EQ(y->GetRoot(), root.get());
  EXPECT_EQ(root->GetRoot(), root.get());

  EXPECT_EQ(y->FindAncestor(u"div"), divA);
  EXPECT_EQ(divA->FindAncestor(u"div"), nullptr);  // proper ancestors only
  EXPECT_TRUE(y->HasAncestorTag(u"body"));
  EXPECT_FALSE(y->HasAncestorTag(u"span"));
  // The nearest ancestor wins, whatever the order of the names: p2 is closer to y than body,
  // although "body" stands before "p" in the list.
  EXPECT_EQ(y->FindAncestorIn({u"table", u"body", u"p"}), p2);
  EXPECT_EQ(span->FindAncestorIn({u"head", u"html"}), root.get());
}

// Each path part picks the first child with that tag and the search goes on from there, without
// trying a later sibling when the rest of the path fails.
TEST_F(NodeTree, FindChildPaths) {
  THtNode* later = El(root.get(), u"body");  // a second body holding a "table"
  El(later, u"table");
  struct Case {
    const char16_t* path;
    THtNode* expected;
  } cases[] = {
      {u"body", body},
      {u"body/div", divA},
      {u"body/div/p", p1},
      {u"head/title", title},
      {u"body/table", nullptr},  // the first body has none; the later one is not tried
      {u"body/div/span", nullptr},
      {u"head/", nullptr},  // an empty part names a text child: the head has none
      {u"head/title/", title->GetChild(0)},
      {u"nothing/p", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(root->FindChild(c.path), c.expected) << WideToUtf8(c.path);
}

TEST_F(NodeTree, DescendantSearches) {
  EXPECT_EQ(root->FindElement(u"p"), p1);
  EXPECT_EQ(root->FindDescendant(u"span"), span);
  EXPECT_EQ(divA->FindElement(u"div"), nullptr);  // the node itself is excluded
  EXPECT_EQ(divA->FindElement(u"span"), nullptr);  // the search stays inside the subtree
  EXPECT_EQ(root->FindByAttribute(u"div", u"id", u"b"), divB);
  // An empty tag here means any tag, unlike in CountChildTags, where it selects text nodes.
  EXPECT_EQ(root->FindByAttribute(u"", u"class", u"c"), p2);
  EXPECT_EQ(root->FindByAttribute(u"div", u"class", u"c"), nullptr);
  EXPECT_EQ(body->FindChildByAttr(u"id", u"b"), divB);
  // z and comment have no id at all; a missing attribute must not pass for an empty one in this
  // search.
  EXPECT_EQ(body->FindChildByAttr(u"id", u""), nullptr);  // must have the attribute
  EXPECT_EQ(divA->FindChildByAttr(u"class", u"c"), p2);
}

TEST(Node, AttributeOperations) {
  THtNode n;
  // A missing attribute compares equal to the empty string, so HasAttribute is needed to tell
  // absent from empty.
  EXPECT_TRUE(n.AttributeIs(u"x", u""));
  EXPECT_FALSE(n.HasAttribute(u"x"));
  EXPECT_FALSE(n.SetAttribute(u"x", u""));  // no list, nothing to store
  n.SetAttributeValue(u"x", u"");
  EXPECT_EQ(n.Attributes, nullptr);

  // The result says whether anything changed: a first value gives true, the same value again
  // false, a different one true. "Href" and "href" are one entry.
  EXPECT_TRUE(n.SetAttribute(u"Href", u"a"));
  EXPECT_EQ(n.GetAttribute(u"href"), u"a");  // HTML lists ignore case
  EXPECT_FALSE(n.SetAttribute(u"href", u"a"));
  EXPECT_TRUE(n.SetAttribute(u"href", u"b"));
  EXPECT_TRUE(n.AttributeIs(u"HREF", u"b"));
  EXPECT_FALSE(n.AttributeIs(u"x", u"b"));
  n.SetAttributeValue(u"empty", u"");  // with a list an empty value is stored
  EXPECT_TRUE(n.HasAttribute(u"empty"));

  n.SetId(u"main");
  EXPECT_EQ(n.GetId(), u"main");
  n.SetAttributeValue(u"style", u"color: red");
  n.SetAttributeValue(u"class", u"a b");
  EXPECT_EQ(n.GetStyleAttr(), u"color: red");
  EXPECT_EQ(n.GetClassAttr(), u"a b");

  THtNode copy;
  copy.SetAttributeValue(u"id", u"old");
  // Copying replaces the target's list and does not merge into it: the old id is gone and both
  // counts agree. The two calls after the checks pass the node itself and null, which must both
  // return without an exception.
  copy.CopyAttributes(&n);
  EXPECT_EQ(copy.GetId(), u"main");
  EXPECT_EQ(copy.GetAttribute(u"href"), u"b");
  EXPECT_EQ(copy.Attributes->Count(), n.Attributes->Count());
  copy.CopyAttributes(&copy);
  copy.CopyAttributes(nullptr);
}

TEST(Node, IntegerAttributes) {
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {u"42", true, 42},          {u"-17", true, -17},        {u"+5", true, 5},
      {u"  7", true, 7},          {u"$1F", true, 31},         {u"0x10", true, 16},
      {u"2147483647", true, INT32_MAX}, {u"-2147483648", true, INT32_MIN},
      {u"", false, 0},            {u"abc", false, 0},         {u"12px", false, 0},
      {u"7 ", false, 0},          {u"2147483648", false, 0},  {u"-", false, 0},
      {u"1.5", false, 0},         {u"0x", false, 0},
  };
  // Leading blanks, a sign and the hex prefixes "$" and "0x" are accepted, trailing blanks and
  // units are not. The limits are those of int32_t: 2147483647 passes, 2147483648 fails. For the
  // empty text nothing is stored on the fresh node, so that row also covers a missing attribute.
  for (const Case& c : cases) {
    THtNode n;
    n.SetAttributeValue(u"n", c.text);
    if (c.ok) {
      EXPECT_EQ(n.GetAttributeInt(u"n"), c.value) << WideToUtf8(c.text);
    } else {
      try {
        n.GetAttributeInt(u"n");
        ADD_FAILURE() << "no error for " << WideToUtf8(c.text);
      } catch (const EConvertError& e) {
        // The message quotes the text as it was given, for example '12px' is not a valid integer
        // value.
        EXPECT_EQ(std::string(e.what()), "'" + WideToUtf8(c.text) + "' is not a valid integer value");
      }
    }
  }
  THtNode n;
  n.SetAttributeInt(u"span", -3);
  EXPECT_EQ(n.GetAttribute(u"span"), u"-3");
  EXPECT_EQ(n.GetAttributeInt(u"span"), -3);
}

TEST_F(NodeTree, GetTextGathersContents) {
  // A tagless child gives its Content only; a tagged child its whole text.
  THtNode* odd = Txt(body, u"[");
  Txt(odd, u"hidden");  // below a text node: not part of the text
  comment->Content = u"!";
  // Pieces come in document order: x and y from the paragraphs, z, the comment's "!", then "[".
  // The empty divB and span add nothing, and from the root the title's "t" comes first.
  EXPECT_EQ(body->GetText(), u"xyz![");
  EXPECT_EQ(root->GetText(), u"txyz![");
  EXPECT_EQ(y->GetText(), u"y");
}

TEST(Node, ChildCreationAndRemoval) {
  TCountingNode parent;
  // The cast is sound because the class info passed in makes AddChild create exactly this type.
  auto* added = static_cast<TCountingNode*>(parent.AddChild(&TCountingNode::ClassInfo()));
  auto* created = static_cast<TCountingNode*>(parent.CreateChild(&TCountingNode::ClassInfo()));
  EXPECT_EQ(added->Parent, &parent);
  EXPECT_EQ(added->SetParentCalls, 0);  // AddChild sets the field directly
  EXPECT_EQ(created->Parent, &parent);
  // CreateChild goes through the virtual SetParent, so a class that overrides it is told about its
  // parent here but not with AddChild.
  EXPECT_EQ(created->SetParentCalls, 1);
  EXPECT_EQ(added->NextSibling, created);
  EXPECT_EQ(parent.AddChild(nullptr), nullptr);
  EXPECT_EQ(parent.CreateChild(nullptr), nullptr);
  EXPECT_EQ(parent.GetCount(), 2);

  // A node that is not in the list, a null pointer and a parent that never had a list all raise
  // the same exception type, and a failed call leaves the count unchanged.
  THtNode stranger;
  try {
    parent.RemoveChild(&stranger);
    ADD_FAILURE();
  } catch (const EHtException& e) {
    EXPECT_STREQ(e.what(), "Child node not found");
  }
  EXPECT_THROW(parent.RemoveChild(nullptr), EHtException);
  EXPECT_EQ(parent.GetCount(), 2);
  parent.RemoveChild(added);  // freed: the sanitizer build checks that nothing keeps it
  EXPECT_EQ(parent.GetCount(), 1);
  EXPECT_EQ(parent.GetChild(0), created);
  EXPECT_THROW(parent.RemoveChild(added), EHtException);
  THtNode empty;
  EXPECT_THROW(empty.RemoveChild(created), EHtException);
}

// The overload taking a plain pointer moves a node already in a tree: p1 leaves divA and lands
// behind span, and the sibling links on both sides are mended.
TEST_F(NodeTree, AppendChildMovesAndRejectsCycles) {
  // A node still owned by another parent leaves that parent's list.
  divB->AppendChild(p1);
  EXPECT_EQ(p1->Parent, divB);
  EXPECT_EQ(divA->GetCount(), 1);
  EXPECT_EQ(divA->GetChild(0), p2);
  EXPECT_EQ(span->NextSibling, p1);
  EXPECT_EQ(p1->NextSibling, nullptr);
  EXPECT_EQ(p2->NextSibling, nullptr);

  // body is an ancestor of span, so attaching it there would close a loop, as would attaching span
  // to itself. The refusal must come before anything is detached, which the two checks below
  // confirm.
  EXPECT_THROW(span->AppendChild(body), EHtException);
  EXPECT_THROW(span->AppendChild(span), EHtException);
  EXPECT_EQ(span->GetCount(), 0);
  EXPECT_EQ(body->Parent, root.get());

  auto fresh = THtNode::CreateTag(Html(), u"em");
  // Taken before the move, because the unique_ptr is empty once span owns the node.
  THtNode* em = fresh.get();
  span->AppendChild(std::move(fresh));
  EXPECT_EQ(em->Parent, span);
  EXPECT_EQ(span->GetChild(0), em);
}

TEST_F(NodeTree, MoveChildrenTo) {
  // Every child of body but the target (and the child that holds it) moves.
  body->MoveChildrenTo(span, -1);
  EXPECT_EQ(body->GetCount(), 1);
  EXPECT_EQ(body->GetChild(0), divB);  // holds the target: stays
  // The moved nodes keep their order, and the last of them, comment, must no longer point at divB,
  // its former neighbour.
  std::vector<THtNode*> moved;
  for (THtNode* n : *span->Nodes) moved.push_back(n);
  EXPECT_EQ(Tags(moved), "div #z !");
  for (THtNode* n : moved) EXPECT_EQ(n->Parent, span);
  EXPECT_EQ(divA->NextSibling, z);
  EXPECT_EQ(comment->NextSibling, nullptr);
  EXPECT_EQ(divB->NextSibling, nullptr);

  // Into the middle of a list; a bad index moves nothing.
  TCountingNode target;
  El(&target, u"first");
  El(&target, u"last");
  // The target has two children, so 3 lies past the end, and the exception must come before divA
  // gives up a child.
  EXPECT_THROW(divA->MoveChildrenTo(&target, 3), EListError);
  EXPECT_EQ(divA->GetCount(), 2);
  // Index 1 puts both paragraphs between "first" and "last". The links must hold at the seam too,
  // so p2 points at "last", which is kids[3]. From here on target owns p1 and p2 and frees them
  // when the test ends.
  divA->MoveChildrenTo(&target, 1);
  std::vector<THtNode*> kids;
  for (THtNode* n : *target.Nodes) kids.push_back(n);
  EXPECT_EQ(Tags(kids), "first p p last");
  EXPECT_EQ(p1->NextSibling, p2);
  EXPECT_EQ(p2->NextSibling, kids[3]);
  EXPECT_EQ(divA->GetCount(), 0);
  EXPECT_EQ(p1->Parent, &target);
}

TEST(ElementClasses, GetClass) {
  TElementClasses registry;
  // With no TextClass set the empty tag has no class at all, whereas an unknown tag falls back to
  // THtmlNode until DefaultClass is changed.
  EXPECT_EQ(registry.GetClass(u""), nullptr);
  EXPECT_EQ(registry.GetClass(u"div"), &THtmlNode::ClassInfo());
  registry.RegisterClass(u"p", &TParagraphNode::ClassInfo());
  registry.AddObject(std::make_unique<THtElementClassContainer>(u"b", &TCountingNode::ClassInfo()));
  EXPECT_EQ(registry.GetClass(u"P"), &TParagraphNode::ClassInfo());
  EXPECT_EQ(registry.GetClass(u"p"), &TParagraphNode::ClassInfo());
  EXPECT_EQ(registry.GetClass(u"b"), &TCountingNode::ClassInfo());
  // Eighty letters P must not be taken for the registered "p"; such a long name gets the default
  // class.
  EXPECT_EQ(registry.GetClass(WString(80, u'P')), &THtmlNode::ClassInfo());
  registry.DefaultClass = &TCountingNode::ClassInfo();
  EXPECT_EQ(registry.GetClass(u"unknown"), &TCountingNode::ClassInfo());
  registry.TextClass = &TTextNode::ClassInfo();
  EXPECT_EQ(registry.GetClass(u""), &TTextNode::ClassInfo());
  // A second registration replaces the first.
  registry.RegisterClass(u"P", &TTextNode::ClassInfo());
  EXPECT_EQ(registry.GetClass(u"p"), &TTextNode::ClassInfo());
  // Only "p" and "b" count; the default class, the text class and the repeated registration add no
  // entry.
  EXPECT_EQ(registry.Count(), 2);
}

TEST(ElementClasses, GetNodeClass) {
  // A plain tree: every node answers the root's class.
  auto root = THtNode::CreateTag(Html(), u"body");
  THtNode* div = El(root.get(), u"div");
  for (const char16_t* tag : {u"p", u"", u"x-custom"}) {
    EXPECT_EQ(root->GetNodeClass(tag, nullptr), &THtmlNode::ClassInfo());
    EXPECT_EQ(div->GetNodeClass(tag, nullptr), &THtmlNode::ClassInfo());
  }
  // A root with a registry answers for its whole tree and as a context.
  TNodeRegistryRoot doc;
  // A new child's class is asked of the tree first and then passed to AddChild. The child and
  // grandchild do not know the registry themselves; their questions are answered by the root.
  THtNode* child = doc.AddChild(doc.GetNodeClass(u"P", nullptr));
  EXPECT_EQ(&child->ClassType(), &TParagraphNode::ClassInfo());
  THtNode* grandchild = child->AddChild(child->GetNodeClass(u"", nullptr));
  EXPECT_EQ(&grandchild->ClassType(), &TTextNode::ClassInfo());
  EXPECT_EQ(child->GetNodeClass(u"span", nullptr), &THtmlNode::ClassInfo());
  // root has no registry, but with doc as context it answers as doc would; the same question
  // without a context gave THtmlNode above.
  EXPECT_EQ(root->GetNodeClass(u"p", &doc), &TParagraphNode::ClassInfo());
  // A node without parent answers its own class.
  TParagraphNode lone;
  EXPECT_EQ(lone.GetNodeClass(u"div", nullptr), &TParagraphNode::ClassInfo());
}

TEST(HtmlNode, SetTextKeepsOneTextChild) {
  THtmlNode n;
  n.SetText(u"a");
  ASSERT_EQ(n.GetCount(), 1);
  THtNode* text = n.GetChild(0);
  EXPECT_EQ(text->Content, u"a");
  EXPECT_TRUE(text->Tag.empty());
  El(&n, u"b");
  Txt(&n, u"c");
  // The element b and the second text c are dropped, while the first text node is reused with new
  // content. Comparing the pointer shows it is the same object, not a fresh one.
  n.SetText(u"new");
  ASSERT_EQ(n.GetCount(), 1);
  EXPECT_EQ(n.GetChild(0), text);  // the first text child stays
  EXPECT_EQ(text->Content, u"new");
  EXPECT_EQ(text->NextSibling, nullptr);

  // Without a text child to reuse, the element is removed and a new tagless node takes its place.
  THtmlNode m;
  El(&m, u"b");
  m.SetText(u"x");
  ASSERT_EQ(m.GetCount(), 1);
  EXPECT_TRUE(m.GetChild(0)->Tag.empty());
  EXPECT_EQ(m.GetText(), u"x");
}

TEST(HtmlNode, ClassStyleAndHooks) {
  THtmlNode n;
  n.SetClassAttr(u"");  // nothing to remove
  n.SetClassAttr(u"a");
  EXPECT_EQ(n.GetClassAttr(), u"a");
  // Class and style treat the empty string differently: an empty class removes the attribute, an
  // empty style stays as an attribute with an empty value.
  n.SetClassAttr(u"");
  EXPECT_FALSE(n.HasAttribute(u"class"));
  n.SetStyleAttr(u"color: red");
  n.SetStyleAttr(u"");
  EXPECT_TRUE(n.HasAttribute(u"style"));
  EXPECT_EQ(n.GetStyleAttr(), u"");
  EXPECT_TRUE(n.GetQuirksMode());
  // Adding a class and then toggling it must end with the class absent.
  n.AddClass(u"a");
  n.ToggleClass(u"a");
  EXPECT_FALSE(n.HasClass(u"a"));
}

TEST(HtmlNode, TakeAttributes) {
  THtmlParser parser(u"<a HREF=x title='y'><b>");
  ASSERT_TRUE(parser.Next());
  THtmlNode node;
  node.SetAttributeValue(u"old", u"1");
  // The parser's attribute list passes to the node, which is why parser.Attributes is null
  // afterwards. It replaces the node's former list, so "old" disappears.
  node.TakeAttributes(parser);
  EXPECT_EQ(parser.Attributes, nullptr);
  EXPECT_EQ(node.GetAttribute(u"href"), u"x");
  EXPECT_EQ(node.GetAttribute(u"title"), u"y");
  EXPECT_FALSE(node.HasAttribute(u"old"));
  ASSERT_TRUE(parser.Next());  // <b>: no attributes, the node keeps its list
  node.TakeAttributes(parser);
  EXPECT_EQ(node.GetAttribute(u"href"), u"x");
}

TEST(HtmlNode, MoveChildrenToParent) {
  for (bool before : {true, false}) {
    THtmlNode root;
    El(&root, u"a");
    auto* wrapper = static_cast<THtmlNode*>(El(&root, u"w"));
    El(&root, u"z");
    El(wrapper, u"b");
    El(wrapper, u"c");
    // The children move next to the wrapper in its parent, ahead of it or right behind it, and
    // keep their order. The wrapper itself stays in place, empty.
    wrapper->MoveChildrenToParent(before);
    std::vector<THtNode*> kids;
    for (THtNode* n : *root.Nodes) kids.push_back(n);
    EXPECT_EQ(Tags(kids), before ? "a b c w z" : "a w b c z");
    // Walks the whole list because several links change at once: the neighbour before the
    // insertion point, the moved children and the wrapper.
    for (size_t i = 0; i < kids.size(); ++i) {
      EXPECT_EQ(kids[i]->Parent, &root);
      EXPECT_EQ(kids[i]->NextSibling, i + 1 < kids.size() ? kids[i + 1] : nullptr);
    }
    EXPECT_EQ(wrapper->GetCount(), 0);
  }
  // With no parent there is nowhere to move the children, so the call leaves them where they are.
  THtmlNode orphan;
  El(&orphan, u"kept");
  orphan.MoveChildrenToParent(true);
  EXPECT_EQ(orphan.GetCount(), 1);
}

// A chain of 100000 nested nodes, where one call per level could exhaust the stack; walks,
// searches, text gathering and freeing must all manage with loops.
TEST(Node, DeepChainWalksAndFreesWithoutRecursion) {
  constexpr int kDepth = 100000;
  auto root = THtNode::CreateTag(Html(), u"root");
  THtNode* n = root.get();
  for (int i = 0; i < kDepth; ++i) {
    n = El(n, i == kDepth - 1 ? u"bottom" : u"d");
    // Each node below the root carries one letter, so the gathered text must be exactly kDepth
    // characters long. The root has no content, yet it is visited by the walk, hence kDepth + 1
    // there.
    n->Content = u"c";
  }
  THtNode* bottom = n;
  EXPECT_EQ(root->GetLastLeaf(), bottom);
  EXPECT_EQ(root->FindElement(u"bottom"), bottom);
  // No node has an id, so this search has to run through the entire chain before it gives up.
  EXPECT_EQ(root->FindByAttribute(u"", u"id", u"none"), nullptr);
  EXPECT_EQ(bottom->GetRoot(), root.get());
  EXPECT_TRUE(bottom->IsDescendantOf(root.get()));
  EXPECT_EQ(bottom->FindAncestor(u"root"), root.get());
  int count = 0;
  for (THtNode* w = root.get(); w; w = w->GetNextNode()) ++count;
  EXPECT_EQ(count, kDepth + 1);
  EXPECT_EQ(root->GetText(), WString(kDepth, u'c'));
  // Freed on leaving the scope; the same for a subtree freed by its parent.
  THtNode* middle = root->GetChild(0)->GetChild(0);
  // Frees nearly the whole chain in one call. bottom and n point into that part, so neither may be
  // used after this; only the root and its one child remain.
  middle->Parent->RemoveChild(middle);
  EXPECT_EQ(root->GetLastLeaf(), root->GetChild(0));
}
