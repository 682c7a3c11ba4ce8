#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"

using namespace ht;

namespace {

// An HTML node with simple stand-ins for the styled node's class and style
// hooks, the HTML setters and the script comparison.
class TListNode : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TListNode)

 public:
  bool HasClass(WStringView Name) override {
    const WString& c = GetClassAttr();
    return (u" " + c + u" ").find(u" " + WString(Name) + u" ") != WString::npos;
  }
  void AddClass(const WString& Name) override {
    if (HasClass(Name)) return;
    WString c = GetClassAttr();
    SetAttribute(u"class", c.empty() ? Name : c + u" " + Name);
  }
  void RemoveClass(const WString& Name) override {
    WString c = u" " + GetClassAttr() + u" ";
    const size_t at = c.find(u" " + Name + u" ");
    if (at == WString::npos) return;
    c.erase(at, Name.size() + 1);
    SetClassAttr(c.substr(1, c.size() > 1 ? c.size() - 2 : 0));
  }
  void AddStyle(const WString& Declaration) override { Styles.push_back(Declaration); }
  void SetInnerHTML(const WString& HTML) override {
    if (Nodes) Nodes->Clear();
    CreateChild(GetNodeClass(u"", nullptr))->SetContent(HTML);
  }
  WString GetInnerHTML() override {
    WString s;
    for (THtNode* n : *GetNodes()) s += n->Content;
    return s;
  }
  WString GetPlainText() override { return u"[" + GetText() + u"]"; }
  // Compares the integer attributes named Func; "fail" raises.
  int32_t InvokeScriptWith(const WString& Func, THtNode* Other) override {
    if (Func == u"fail") HtRaise<EHtScriptException>("comparison failed");
    return GetAttributeInt(Func) - Other->GetAttributeInt(Func);
  }
  std::vector<WString> Styles;
};

}  // namespace

HT_DEFINE_NODE_CLASS(TListNode, THtmlNode)

namespace {

const THtNodeClass* Cls() { return &TListNode::ClassInfo(); }

THtNode* AddElement(THtNode* parent, WStringView tag, const char16_t* attr = nullptr, const char16_t* value = nullptr) {
  THtNode* n = parent->AddChild(Cls());
  n->SetTag(tag);
  if (attr) n->SetAttributeValue(attr, value);
  return n;
}

std::string Names(const THtNodeList& list, WStringView attr = u"id") {
  std::string s;
  for (THtNode* n : list) {
    if (!s.empty()) s += ' ';
    s += n->Tag.empty() ? "#" + WideToUtf8(n->Content) : WideToUtf8(n->GetAttribute(attr));
  }
  return s;
}

// Every child list of the tree: Parent and NextSibling agree with the
// list's order.
void ExpectLinks(const THtNode* root) {
  for (const THtNode* n = root; n; n = n->GetNextNode()) {
    if (!n->Nodes) continue;
    const THtNodeList& list = *n->Nodes;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      const THtNode* child = list.GetNode(i);
      ASSERT_EQ(child->Parent, n);
      ASSERT_EQ(child->NextSibling, i + 1 < list.GetCount() ? list.GetNode(i + 1) : nullptr);
    }
  }
}

// A parent with children whose "id" is the letter and "n" the number given.
std::unique_ptr<THtNode> Row(std::initializer_list<std::pair<const char16_t*, const char16_t*>> items) {
  auto p = THtNode::CreateTag(Cls(), u"tr");
  for (auto& [id, n] : items) AddElement(p.get(), u"td", u"id", id)->SetAttributeValue(u"n", n);
  return p;
}

}  // namespace

THtNode* Push(THtNodeList& list) {
  list.Add(std::make_unique<TListNode>());
  return list.GetNode(list.GetCount() - 1);
}

// Appending links the siblings itself: past the slots kept in the list and
// across the array's growth, after a null item, and not at all on a list
// that cannot own the node.
TEST(NodeList, AppendLinksSiblings) {
  THtNodeList list(true);
  std::vector<THtNode*> nodes;
  for (int i = 0; i < 10; ++i) nodes.push_back(Push(list));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(nodes[size_t(i)]->NextSibling, i < 9 ? nodes[size_t(i) + 1] : nullptr);
  list.Add(std::unique_ptr<THtNode>());
  THtNode* last = Push(list);
  EXPECT_EQ(nodes.back()->NextSibling, nullptr);
  EXPECT_EQ(last->NextSibling, nullptr);
  EXPECT_EQ(list.GetCount(), 12);

  THtNodeList view(false);
  EXPECT_THROW(view.Add(std::make_unique<TListNode>()), EListError);
  EXPECT_EQ(view.GetCount(), 0);
}

TEST(NodeList, SiblingLinksFollowEveryChange) {
  THtNodeList list(true);
  THtNode* a = Push(list);
  THtNode* b = Push(list);
  THtNode* c = Push(list);
  EXPECT_EQ(a->NextSibling, b);
  EXPECT_EQ(b->NextSibling, c);
  EXPECT_EQ(c->NextSibling, nullptr);
  list.Delete(1);  // frees b
  EXPECT_EQ(a->NextSibling, c);
  list.Insert(0, std::make_unique<TListNode>());
  THtNode* d = list.GetNode(0);
  EXPECT_EQ(d->NextSibling, a);
  list.Insert(3, std::make_unique<TListNode>());
  THtNode* e = list.GetNode(3);
  EXPECT_EQ(c->NextSibling, e);
  list.Exchange(0, 3);  // e a c d
  EXPECT_EQ(e->NextSibling, a);
  EXPECT_EQ(c->NextSibling, d);
  EXPECT_EQ(d->NextSibling, nullptr);
  list.Move(0, 2);  // a c e d
  EXPECT_EQ(a->NextSibling, c);
  EXPECT_EQ(c->NextSibling, e);
  EXPECT_EQ(e->NextSibling, d);
  std::unique_ptr<THtNode> taken(list.Extract(c));
  EXPECT_EQ(taken->NextSibling, nullptr);
  EXPECT_EQ(a->NextSibling, e);
  EXPECT_EQ(list.Extract(c), nullptr);
  EXPECT_EQ(list.Remove(d), 2);
  EXPECT_EQ(e->NextSibling, nullptr);
  EXPECT_THROW(list.GetNode(2), EListError);
  // Changes made through the base class's interface are kept right too.
  THtObjectList& base = list;
  base.Insert(1, std::make_unique<TListNode>());
  THtNode* f = list.GetNode(1);
  EXPECT_EQ(a->NextSibling, f);
  EXPECT_EQ(f->NextSibling, e);
  base.Delete(1);
  EXPECT_EQ(a->NextSibling, e);
  base.Remove(a);
  EXPECT_EQ(list.GetNode(0), e);
}

// A node that, as it is freed, frees the first node of a list it names.
class TPruningNode : public THtmlNode {
 public:
  ~TPruningNode() override {
    if (List && List->GetCount() > 1) List->Delete(0);
  }
  THtNodeList* List = nullptr;
};

// A child list frees its nodes last first and reads each a few turns ahead
// of its destructor; nodes whose destructors free earlier nodes of the same
// list leave nothing read after it was freed (the sanitizer build would
// stop), nothing freed twice and nothing behind.
TEST(NodeList, FreeingSurvivesNodesThatFreeEarlierSiblings) {
  for (int count : {1, 3, 9, 40}) {
    auto root = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"div");
    THtNodeList* list = root->GetNodes();
    for (int i = 0; i < count; ++i) {
      if (i % 3 == 2) {
        auto pruner = std::make_unique<TPruningNode>();
        pruner->List = list;
        pruner->Parent = root.get();
        list->Add(std::move(pruner));
      } else {
        THtNode* text = root->AddChild(&THtmlNode::ClassInfo());
        text->Content = u"a text long enough to live apart from its node " + Utf8ToWide(std::to_string(i));
        if (i % 2) text->SetAttributeValue(u"title", u"a value long enough to live apart");
      }
    }
    const int64_t before = THtPool::LiveBlocks();
    root.reset();
    EXPECT_LT(THtPool::LiveBlocks(), before) << count;
  }
}

TEST(NodeList, NonOwningListsLeaveLinksAlone) {
  auto row = Row({{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
  IHtNodeList result = THtNodeList::CreateResult();
  result->Add(row->GetChild(2));
  result->Add(row->GetChild(0));
  result->Exchange(0, 1);
  result->Delete(0);
  result->RelinkSiblings();
  EXPECT_EQ(row->GetChild(0)->NextSibling, row->GetChild(1));
  EXPECT_EQ(row->GetChild(2)->NextSibling, nullptr);
  EXPECT_EQ(row->GetCount(), 3);  // nothing was freed
  ExpectLinks(row.get());
  // A query result borrows its nodes: it has none to hand over.
  EXPECT_THROW(result->Extract(row->GetChild(0)), EListError);
  EXPECT_THROW(result->ExtractAll(), EListError);
  EXPECT_EQ(result->Count(), 1);
}

TEST(NodeList, HandlesFreeQueryResultsOnly) {
  std::weak_ptr<THtNodeList> watch;
  {
    IHtNodeList result = THtNodeList::CreateResult();
    watch = result;
    EXPECT_TRUE(result->RefCounted());
    EXPECT_FALSE(result->OwnsObjects());
    IHtNodeList again = result->GetInterface();
    EXPECT_EQ(again.get(), result.get());
    EXPECT_EQ(result.use_count(), 2);
  }
  EXPECT_TRUE(watch.expired());

  THtNode parent;
  THtNodeList* children = parent.GetNodes();
  EXPECT_FALSE(children->RefCounted());
  {
    IHtNodeList handle = children->GetInterface();
    EXPECT_EQ(handle.get(), children);
    EXPECT_EQ(handle.use_count(), 0);
  }
  EXPECT_EQ(parent.GetNodes(), children);  // still alive
  EXPECT_EQ(&THtNodeList(false).ClassType(), &THtNodeList::ClassInfo());
  EXPECT_TRUE(THtNodeList::ClassInfo().InheritsFrom(&THtObjectList::ClassInfo()));
}

// Moves nodes between owning lists, removes, re-inserts, sorts and
// reorders at random, checking Parent and NextSibling over the whole tree
// after every step. The sanitizer build checks that no step frees a node
// that is still held or leaks one that is not.
TEST(NodeList, RandomTreeSurgeryKeepsInvariants) {
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
  auto root = THtNode::CreateTag(Cls(), u"root");
  std::vector<THtNode*> parents;
  for (int i = 0; i < 4; ++i) parents.push_back(AddElement(root.get(), u"p"));
  int alive = 4;
  for (int i = 0; i < 40; ++i, ++alive) AddElement(parents[size_t(i % 4)], u"n")->SetAttributeInt(u"k", pick(10));
  std::vector<std::unique_ptr<THtNode>> limbo;

  // Every node below the four parents, in document order.
  auto movable = [&] {
    std::vector<THtNode*> v;
    for (THtNode* p : parents)
      for (THtNode* n = p->GetNextNode(); n && n != p->NextSibling && n->Parent != root.get(); n = n->GetNextNode())
        v.push_back(n);
    return v;
  };
  auto subtreeSize = [](THtNode* n) {
    int size = 1;
    for (THtNode* w = n->GetCount() ? n->GetChild(0) : nullptr; w && w->IsDescendantOf(n); w = w->GetNextNode())
      ++size;
    return size;
  };

  for (int step = 0; step < 3000; ++step) {
    std::vector<THtNode*> nodes = movable();
    THtNode* parent = parents[size_t(pick(4))];
    THtNodeList* list = parent->GetNodes();
    const int op = pick(11);
    if (nodes.empty() && op < 7) continue;
    THtNode* node = nodes.empty() ? nullptr : nodes[size_t(pick(int(nodes.size())))];
    switch (op) {
      case 0: {  // take a node out of the tree
        std::unique_ptr<THtNode> extracted = node->Parent->Nodes->Extract(node);
        ASSERT_EQ(extracted.get(), node);
        node->Parent = nullptr;
        limbo.push_back(std::move(extracted));
        break;
      }
      case 1:  // free a subtree
        alive -= subtreeSize(node);
        node->Parent->RemoveChild(node);
        break;
      case 2: {  // move under another node (a parent or any node outside its subtree)
        THtNode* target = pick(2) ? parent : nodes[size_t(pick(int(nodes.size())))];
        if (target == node || target->IsDescendantOf(node)) {
          EXPECT_THROW(target->AppendChild(node), EHtException);
        } else {
          target->AppendChild(node);
        }
        break;
      }
      case 3: {  // move all children of a node elsewhere
        THtNode* target = parents[size_t(pick(4))];
        const int32_t index = pick(2) ? -1 : pick(target->GetCount() + 1);
        node->Parent->MoveChildrenTo(target, index);
        break;
      }
      case 4:
        if (list->GetCount() > 1) list->Exchange(pick(list->GetCount()), pick(list->GetCount()));
        break;
      case 5:
        if (list->GetCount() > 1) list->Move(pick(list->GetCount()), pick(list->GetCount()));
        break;
      case 6:
        if (list->GetCount() > 0) {
          const int32_t index = pick(list->GetCount());
          alive -= subtreeSize(list->GetNode(index));
          list->Delete(index);
        }
        break;
      case 7:  // put a node back
        if (!limbo.empty()) {
          std::unique_ptr<THtNode> back = std::move(limbo.back());
          limbo.pop_back();
          back->Parent = parent;
          list->Insert(pick(list->GetCount() + 1), std::move(back));
        }
        break;
      case 8:
        parent->CreateChild(Cls())->SetAttributeInt(u"k", pick(10));
        ++alive;
        break;
      case 9:
        list->SortByKeys(u"k", THtSortMode::smNumber, pick(2) == 0);
        break;
      default: {  // first / remove through a query result
        IHtNodeList result = THtNodeList::CreateResult();
        for (THtNode* n : nodes)
          if (pick(4) == 0) result->Add(n);
        if (pick(2)) {
          int removed = 0;
          for (THtNode* n : *result) {
            bool nested = false;
            for (THtNode* other : *result)
              if (other != n && n->IsDescendantOf(other)) nested = true;
            if (!nested) removed += subtreeSize(n);
          }
          alive -= removed;
          result->RemoveNodes();
          EXPECT_EQ(result->GetCount(), 0);
        } else {
          result->SortElements(u"k", pick(2) == 0);
        }
        break;
      }
    }
    ExpectLinks(root.get());
    if (HasFatalFailure()) return;
    int counted = 0;
    for (THtNode* n = root.get(); n; n = n->GetNextNode()) ++counted;
    for (auto& held : limbo) {
      EXPECT_EQ(held->NextSibling, nullptr);
      counted += subtreeSize(held.get());
    }
    ASSERT_EQ(counted, alive + 1) << "step " << step << " op " << op;
  }
}

TEST(NodeList, GetAttrJoinsValues) {
  struct Case {
    std::vector<const char16_t*> values;  // null: attribute absent
    std::string expected;
  } cases[] = {
      {{u"", u"a", u"", u"b"}, "a,,b"},
      {{nullptr, u"a", nullptr}, "a,"},
      {{u"x"}, "x"},
      {{}, ""},
      {{u"", u""}, ""},
      {{u"\u00fc", u"\u20ac"}, "\xc3\xbc,\xe2\x82\xac"},  // UTF-8, nothing lost
  };
  for (const Case& c : cases) {
    auto parent = THtNode::CreateTag(Cls(), u"div");
    THtNodeList result(false);
    for (const char16_t* v : c.values) {
      THtNode* n = AddElement(parent.get(), u"span");
      if (v) {  // present, possibly with an empty value
        n->SetAttribute(u"x", u"-");
        n->SetAttributeValue(u"x", v);
      }
      result.Add(n);
    }
    EXPECT_EQ(result.GetAttr(u"x"), c.expected);
  }
}

TEST(NodeList, SortByKeys) {
  struct Case {
    std::vector<std::pair<const char16_t*, const char16_t*>> rows;  // id, value of "v"
    const char16_t* keys;
    THtSortMode mode;
    bool ascending;
    std::string expected;
  } cases[] = {
      {{{u"a", u"10"}, {u"b", u"9"}, {u"c", u"100"}}, u"v", THtSortMode::smNumber, true, "b a c"},
      {{{u"a", u"10"}, {u"b", u"9"}, {u"c", u"100"}}, u"v", THtSortMode::smTextNoCase, true, "a c b"},
      {{{u"a", u"10"}, {u"b", u"9"}, {u"c", u"100"}}, u"v", THtSortMode::smNumber, false, "c a b"},
      {{{u"a", u"b"}, {u"b", u"B"}, {u"c", u"a"}}, u"v", THtSortMode::smText, true, "b c a"},
      {{{u"a", u"b"}, {u"b", u"_"}, {u"c", u"A"}}, u"v", THtSortMode::smTextNoCase, true, "c a b"},
      {{{u"a", u"2,5"}, {u"b", u"-1"}, {u"c", u"x"}}, u"v", THtSortMode::smNumber, true, "b c a"},  // "x" reads as 0
      {{{u"a", u"2021-03-01"}, {u"b", u"2020-12-31"}, {u"c", u"99.99.9999"}}, u"v", THtSortMode::smDate, true, "c b a"},
      {{{u"a", u"2"}, {u"b", u"1"}}, u"^v", THtSortMode::smNumber, false, "b a"},  // "^" with descending: ascending
      {{{u"a", u"2"}, {u"b", u"1"}}, u"", THtSortMode::smNumber, true, "a b"},     // no keys: nothing moves
  };
  for (const Case& c : cases) {
    auto parent = THtNode::CreateTag(Cls(), u"tr");
    for (auto& [id, v] : c.rows) AddElement(parent.get(), u"td", u"id", id)->SetAttributeValue(u"v", v);
    parent->Nodes->SortByKeys(c.keys, c.mode, c.ascending);
    EXPECT_EQ(Names(*parent->Nodes), c.expected) << WideToUtf8(c.keys) << " mode " << int(c.mode);
    ExpectLinks(parent.get());
  }
}

TEST(NodeList, SortByKeysWithSeveralKeys) {
  auto parent = THtNode::CreateTag(Cls(), u"tbody");
  const char16_t* rows[][3] = {{u"a", u"2020-01-02", u"x"}, {u"b", u"2021-05-05", u"z"},
                               {u"c", u"2020-01-02", u"w"}, {u"d", u"2021-05-05", u"y"},
                               {u"e", u"", u"v"}};
  for (auto& r : rows) {
    THtNode* n = AddElement(parent.get(), u"tr", u"id", r[0]);
    if (*r[1]) n->SetAttributeValue(u"date", r[1]);
    n->SetAttributeValue(u"name", r[2]);
  }
  IHtNodeList result = THtNodeList::CreateResult();
  for (THtNode* n : *parent->Nodes) result->Add(n);
  // The mode applies to every key: ISO dates sort right as text.
  result->SortByKeys(u"^date, name", THtSortMode::smText, true);
  EXPECT_EQ(Names(*result), "d b c a e");  // dates newest first, then names
  result->SortByKeys(u"date\r\nname", THtSortMode::smText, true);
  EXPECT_EQ(Names(*result), "e c a d b");
  EXPECT_EQ(Names(*parent->Nodes), "a b c d e");  // a result's order is its own
}

TEST(NodeList, SortElementsFollowsInTheDocument) {
  auto row = Row({{u"a", u"3"}, {u"b", u"1"}, {u"c", u"4"}, {u"d", u"1"}, {u"e", u"5"}});
  IHtNodeList result = THtNodeList::CreateResult();
  for (THtNode* n : *row->Nodes) result->Add(n);
  result->SortElements(u"n", true);
  EXPECT_EQ(Names(*result, u"n"), "1 1 3 4 5");
  EXPECT_EQ(Names(*row->Nodes, u"n"), "1 1 3 4 5");  // siblings swapped in place
  ExpectLinks(row.get());
  result->SortElements(u"n", false);
  EXPECT_EQ(Names(*result, u"n"), "5 4 3 1 1");
  EXPECT_EQ(Names(*row->Nodes, u"n"), "5 4 3 1 1");

  // Sorting a child list itself.
  row->Nodes->SortElements(u"n", true);
  EXPECT_EQ(Names(*row->Nodes, u"n"), "1 1 3 4 5");
  ExpectLinks(row.get());

  // A failing comparison leaves the list whole and linked.
  EXPECT_THROW(row->Nodes->SortElements(u"fail", true), EHtScriptException);
  EXPECT_EQ(row->GetCount(), 5);
  ExpectLinks(row.get());

  // The generic sort.
  row->Nodes->Sort([](THtNode* a, THtNode* b) { return CompareNamesIgnoreCase(b->GetId(), a->GetId()); });
  EXPECT_EQ(Names(*row->Nodes), "e d c b a");
  ExpectLinks(row.get());
}

TEST(NodeList, OperationsOnEveryNode) {
  auto row = Row({{u"a", u"1"}, {u"b", u"2"}});
  THtNode plain;  // not an HTML node: class and style hooks pass it over
  plain.Content = u"plain";
  IHtNodeList result = THtNodeList::CreateResult();
  for (THtNode* n : *row->Nodes) result->Add(n);
  result->Add(&plain);

  result->SetAttr(u"title", u"t");
  result->on(u"click", u"go()").AddClass(u"x").AddClass(u"y").RemoveClass(u"x").ToggleClass(u"z");
  for (THtNode* n : *row->Nodes) {
    EXPECT_EQ(n->GetAttribute(u"title"), u"t");
    EXPECT_EQ(n->GetAttribute(u"onclick"), u"go()");
    EXPECT_EQ(n->GetClassAttr(), u"y z");
  }
  EXPECT_EQ(plain.GetAttribute(u"onclick"), u"go()");
  EXPECT_FALSE(plain.HasAttribute(u"class"));
  result->ToggleClass(u"z");
  EXPECT_EQ(row->GetChild(0)->GetClassAttr(), u"y");

  result->SetCss(u"color", u"red");
  EXPECT_EQ(static_cast<TListNode*>(row->GetChild(1))->Styles, std::vector<WString>{u"color: red"});
  EXPECT_EQ(result->GetCss(u"color"), u"");

  result->SetHTML(u"<b>");
  EXPECT_EQ(result->GetHTML(), u"<b>");
  EXPECT_EQ(result->GetText(), u"[<b>][<b>]plain");
  EXPECT_EQ(plain.GetCount(), 0);

  result->First();
  EXPECT_EQ(result->GetCount(), 1);
  EXPECT_EQ(row->GetCount(), 2);  // a result frees nothing

  THtNodeList empty(false);
  EXPECT_EQ(empty.GetHTML(), u"");
  EXPECT_EQ(empty.GetText(), u"");
  empty.First().SortByKeys(u"x", THtSortMode::smText, true);
  empty.SortElements(u"n", true);
  empty.RemoveNodes();
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST(NodeList, SetHtmlDropsNodesInsideOtherNodes) {
  auto root = THtNode::CreateTag(Cls(), u"body");
  THtNode* outer = AddElement(root.get(), u"div", u"id", u"outer");
  THtNode* inner = AddElement(AddElement(outer, u"p"), u"div", u"id", u"inner");
  THtNode* other = AddElement(root.get(), u"div", u"id", u"other");
  IHtNodeList result = THtNodeList::CreateResult();
  result->Add(inner);  // before its ancestor: would be freed, then used
  result->Add(outer);
  result->Add(other);
  result->SetHTML(u"new");
  EXPECT_EQ(Names(*result), "outer other");
  EXPECT_EQ(outer->GetCount(), 1);
  EXPECT_EQ(outer->GetChild(0)->Content, u"new");
  EXPECT_EQ(other->GetChild(0)->Content, u"new");
}

TEST(NodeList, SetTextAddsTextNodes) {
  // A result switches over to the new text nodes.
  auto row = Row({{u"a", u"1"}, {u"b", u"2"}});
  IHtNodeList result = THtNodeList::CreateResult();
  for (THtNode* n : *row->Nodes) result->Add(n);
  AddElement(row->GetChild(0), u"i");
  result->SetText(u"t");
  ASSERT_EQ(result->GetCount(), 2);
  EXPECT_EQ(Names(*result), "#t #t");
  EXPECT_EQ(result->GetNode(0)->Parent, row->GetChild(0));
  EXPECT_EQ(row->GetChild(0)->GetCount(), 2);  // existing children stay
  ExpectLinks(row.get());

  // A child list keeps its own nodes: each still owns its new text child.
  row->Nodes->SetText(u"u");
  EXPECT_EQ(Names(*row->Nodes), "a b");
  EXPECT_EQ(row->GetChild(1)->GetLastChild()->Content, u"u");
  ExpectLinks(row.get());
}

TEST(NodeList, RemoveNodes) {
  auto root = THtNode::CreateTag(Cls(), u"body");
  THtNode* a = AddElement(root.get(), u"div", u"id", u"a");
  THtNode* aChild = AddElement(a, u"p", u"id", u"a1");
  THtNode* b = AddElement(root.get(), u"div", u"id", u"b");
  AddElement(root.get(), u"div", u"id", u"c");
  THtNode loose;  // not in any tree: only leaves the list
  IHtNodeList result = THtNodeList::CreateResult();
  for (THtNode* n : {aChild, a, b, a, &loose}) result->Add(n);
  result->RemoveNodes();
  EXPECT_EQ(result->GetCount(), 0);
  EXPECT_EQ(Names(*root->Nodes), "c");
  ExpectLinks(root.get());

  // A child list: its nodes are the parent's children, and all go.
  AddElement(root.get(), u"div", u"id", u"d");
  root->Nodes->RemoveNodes();
  EXPECT_EQ(root->GetCount(), 0);

  auto row = Row({{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
  row->Nodes->First();
  EXPECT_EQ(Names(*row->Nodes), "a");
  EXPECT_EQ(row->GetChild(0)->NextSibling, nullptr);
}

TEST(NodeList, CompareTexts) {
  struct Case {
    const char* a;
    const char* b;
    int number;
    int date;
  } cases[] = {
      {"10", "9", 1, 0},  {"9", "10", -1, 0},      {"1,5", "1.5", 0, 0},
      {"", "0", 0, 0},    {"abc", "0", 0, 0},      {"2020-01-01", "2019-12-31", 0, 1},
      {"", "01.01.2000", 0, -1}, {"31.02.2021", "", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareFloatText(c.a, c.b), c.number) << c.a << " " << c.b;
    EXPECT_EQ(CompareDateText(c.a, c.b), c.date) << c.a << " " << c.b;
  }
}
