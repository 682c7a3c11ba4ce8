// THtmlAnalyzer: parsing and classifying an HTML fragment before it is
// inserted at the caret.
#include "editor/htmledit_fragment.h"

#include <algorithm>
#include <array>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

namespace {

bool FragmentTagIn(WStringView Tag, std::initializer_list<WStringView> Tags) {
  return std::find(Tags.begin(), Tags.end(), Tag) != Tags.end();
}

// Text nodes are told by their empty tag. A null node gives false, so callers need no check of
// their own.
bool IsFragmentText(const THtNode* N) { return N && WStringView(N->Tag).empty(); }

bool IsBlankFragmentText(WStringView S) {
  // An empty string counts as blank. A no-break space does not, unlike in WrapListItems, so
  // Normalize keeps it.
  return std::all_of(S.begin(), S.end(), [](char16_t C) { return C <= u' '; });
}

// The next node of a walk inside Root (null past its end); Skip passes
// over N's own subtree.
THtNode* NextInFragment(THtNode* N, const THtNode* Root, bool Skip) {
  if (!Skip && N->GetCount() > 0) return N->GetChild(0);
  // Climbs until an ancestor has a next sibling. Reaching Root ends the walk before Root's own
  // siblings are looked at, so it cannot leave the fragment.
  for (THtNode* n = N; n && n != Root; n = n->Parent)
    if (n->NextSibling) return n->NextSibling;
  return nullptr;
}

}  // namespace

THtmlAnalyzer::THtmlAnalyzer(const WString& Text) : Root(THtNode::CreateTag(&THtmlNode::ClassInfo(), u"")) {
  Node()->ParseHTML(Text);
  Normalize();
}

// The parameter hides the member in the initialiser, while the body works on the member. Root must
// not be null; InsertFragmentTree turns a null tree away first.
THtmlAnalyzer::THtmlAnalyzer(std::unique_ptr<THtNode> Root) : Root(std::move(Root)) { Normalize(); }

void THtmlAnalyzer::Release() {
  // Only the children go. The root node and its tag stay, so a pointer from Node() can still be
  // used, but pointers to the children cannot.
  if (Root->GetCount() > 0) Root->GetNodes()->Clear();
}

// Leaves the root with the tag of a lone element child or with no tag at all. The queries below
// rely on this: a tag on the root means that the root itself is the content.
void THtmlAnalyzer::Normalize() {
  THtmlNode* root = Node();
  // Blank text after the last block of a run of blocks goes.
  if (root->GetCount() > 1 && IsBlockTag(root->GetChild(0)->Tag))
    while (root->GetCount() > 1) {
      THtNode* last = root->GetLastChild();
      if (!IsFragmentText(last) || !IsBlankFragmentText(last->Content)) break;
      root->GetNodes()->Remove(last);
    }
  // A single element child becomes the root itself.
  THtNode* only = root->GetCount() == 1 ? root->GetChild(0) : nullptr;
  if (only && !IsFragmentText(only) && WStringView(only->Tag) != u"!" && &only->ClassType() == &root->ClassType()) {
    // The copy is still needed after the child it came from has been removed.
    const WString tag(only->Tag);
    root->Attributes.reset();
    root->CopyAttributes(only);
    root->SetTag(tag);
    // The child stands at 0, so its children go in behind it from 1 and keep their order when it
    // is removed. For a lone b holding "x", the root becomes b with the text "x".
    only->MoveChildrenTo(root, 1);
    root->GetNodes()->Remove(only);
    if (tag == u"body") root->SetTag(u"");
  } else {
    root->SetTag(u"");
  }
}

THtmlAnalyzer::~THtmlAnalyzer() = default;

THtmlNode* THtmlAnalyzer::Node() const { return AsHtmlNode(Root.get()); }

bool THtmlAnalyzer::IsBlockTag(WStringView Tag) {
  // The size must match the list. With a tag taken out and 36 left standing, the last entry would
  // be an empty view, and text nodes would pass as blocks.
  static constexpr std::array<WStringView, 36> kBlocks = {
      u"div", u"p",     u"li",     u"ul",         u"ol",       u"html",     u"address", u"blockquote", u"body",
      u"dd",  u"dl",    u"dt",     u"fieldset",   u"form",     u"frame",    u"frameset", u"h1",        u"h2",
      u"h3",  u"h4",    u"h5",     u"h6",         u"noframes", u"center",   u"dir",     u"hr",         u"menu",
      u"pre", u"td",    u"th",     u"tr",         u"table",    u"thead",    u"tbody",   u"tfoot",      u"caption"};
  return std::find(kBlocks.begin(), kBlocks.end(), Tag) != kBlocks.end();
}

// N's own tag is not tested. A block at any depth counts: a p inside a b inside N gives true.
bool THtmlAnalyzer::ContainsBlock(THtNode* N) {
  THtNode* first = nullptr;
  for (int32_t i = 0; i < N->GetCount() && !first; ++i) {
    THtNode* c = N->GetChild(i);
    if (!IsFragmentText(c) && WStringView(c->Tag) != u"!") first = c;
  }
  for (THtNode* n = first; n; n = NextInFragment(n, N, false))
    if (IsBlockTag(n->Tag)) return true;
  return false;
}

bool THtmlAnalyzer::IsOrContainsBlock(THtNode* N) { return IsBlockTag(N->Tag) || ContainsBlock(N); }

bool THtmlAnalyzer::IsSingleBlock() const {
  const WStringView tag = Root->Tag;
  // A lone block child counts even under a tagged root: a div holding just a p gives true through
  // the p.
  if (Root->GetCount() == 1 && IsBlockTag(Root->GetChild(0)->Tag)) return true;
  return tag != u"body" && IsBlockTag(tag);
}

bool THtmlAnalyzer::HasBlocks() const {
  const WStringView tag = Root->Tag;
  return ContainsBlock(Root.get()) || (tag != u"body" && IsBlockTag(tag));
}

bool THtmlAnalyzer::IsTextOnly() const {
  const WStringView tag = Root->Tag;
  // An inline root such as b is not text only, though all its children may be text. An untagged
  // root without children is.
  if (!tag.empty() && tag != u"body") return false;
  for (int32_t i = 0; i < Root->GetCount(); ++i)
    if (!IsFragmentText(Root->GetChild(i))) return false;
  return true;
}

THtNode* THtmlAnalyzer::FirstNode() const {
  const WStringView tag = Root->Tag;
  if ((!tag.empty() && tag != u"body") || Root->GetCount() == 0) return Root.get();
  return Root->GetChild(0);
}

WString THtmlAnalyzer::GetLeadingText() const {
  const WStringView tag = Root->Tag;
  WString s;
  // The text of a single block belongs to that block and is not handed out. Otherwise the children
  // "a", p, "c" give "a" here and "c" from GetTrailingText. For a text-only root both would return
  // the whole text, so InsertFragment tests IsTextOnly first.
  if (Root->GetCount() == 0 || (!tag.empty() && tag != u"body" && IsSingleBlock())) return s;
  for (int32_t i = 0; i < Root->GetCount() && IsFragmentText(Root->GetChild(i)); ++i) s += Root->GetChild(i)->Content;
  return s;
}

WString THtmlAnalyzer::GetTrailingText() const {
  const WStringView tag = Root->Tag;
  WString s;
  if (Root->GetCount() == 0 || (!tag.empty() && tag != u"body" && IsSingleBlock())) return s;
  int32_t i = Root->GetCount();
  while (i > 0 && IsFragmentText(Root->GetChild(i - 1))) --i;
  for (; i < Root->GetCount(); ++i) s += Root->GetChild(i)->Content;
  return s;
}

void THtmlAnalyzer::UnwrapRootList() {
  if (!FragmentTagIn(Root->Tag, {u"ul", u"ol"})) return;
  Root->Attributes.reset();
  Root->SetTag(u"");
}

void THtmlAnalyzer::DeleteLeadingText() {
  while (Root->GetCount() > 0 && IsFragmentText(Root->GetChild(0))) Root->GetNodes()->Delete(0);
}

void THtmlAnalyzer::DeleteTrailingText() {
  while (Root->GetCount() > 0 && IsFragmentText(Root->GetLastChild())) Root->GetNodes()->Delete(Root->GetCount() - 1);
}

// The children li, blank, li, p, li become ul, p, ul, with the blank inside the first ul. Blank
// text before the first item of a run stays in the root.
void THtmlAnalyzer::WrapListItems() {
  // The items of a root that is a list stand in their list already.
  if (FragmentTagIn(Root->Tag, {u"ul", u"ol"})) return;
  THtNode* list = nullptr;
  for (int32_t i = 0; i < Root->GetCount();) {
    THtNode* c = Root->GetChild(i);
    const bool item = WStringView(c->Tag) == u"li";
    const bool blank = IsFragmentText(c) && std::all_of(c->Content.begin(), c->Content.end(), [](char16_t C) {
                         return C == u'\t' || C == u'\n' || C == u'\r' || C == u' ' || C == u'\u00A0';
                       });
    if (item || (list && blank)) {
      if (!list) {
        std::unique_ptr<THtNode> ul = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"ul");
        list = ul.get();
        Root->GetNodes()->Insert(i, std::move(ul));
        list->SetParent(Root.get());
        // The new list took the item's index and pushed the item to i + 1, so i follows it.
        ++i;
      }
      std::unique_ptr<THtNode> moved = Root->GetNodes()->Extract(c);
      if (!moved) moved.reset(c);
      list->AppendChild(std::move(moved));
      continue;  // the next child now stands at i
    }
    // Any other child ends the run, so a later item starts a new list.
    list = nullptr;
    ++i;
  }
  // A blank text that ended a list run belongs after it.
  for (int32_t i = 0; i < Root->GetCount(); ++i) {
    THtNode* l = Root->GetChild(i);
    if (WStringView(l->Tag) != u"ul") continue;
    // The first child is never taken, so a list that has children is not emptied here. Lists that
    // came with the fragment are treated the same way.
    while (l->GetCount() > 0 && IsFragmentText(l->GetLastChild()) && l->GetLastChild() != l->GetChild(0)) {
      std::unique_ptr<THtNode> t = l->GetNodes()->Extract(l->GetLastChild());
      if (!t) break;
      THtNode* raw = t.get();
      // Texts are taken from the end and each goes in directly behind the list, which keeps their
      // order.
      Root->GetNodes()->Insert(i + 1, std::move(t));
      raw->SetParent(Root.get());
    }
  }
}

// The nearest block around the caret decides. Only a paragraph, heading or list item can give
// true: for a div, say, neither flag below is set and the walk ends in false.
bool THtmlAnalyzer::NeedsBlockSplit(THtNode* CaretNode) const {
  THtNode* target = CaretNode;
  while (target && !IsBlockTag(target->Tag)) target = target->Parent;
  if (!target) return false;
  const WStringView t = target->Tag;
  if (FragmentTagIn(t, {u"html", u"body", u"td", u"th", u"table", u"dl", u"dd", u"blockquote", u"ul", u"ol"})) return false;
  const bool paraLike = FragmentTagIn(t, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p"});
  const bool item = t == u"li";
  THtNode* start = FirstNode();
  for (THtNode* n = start; n;) {
    const WStringView tag = n->Tag;
    if ((paraLike || item) && FragmentTagIn(tag, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p", u"li", u"table"})) return true;
    // A paragraph or heading holds no block of any kind: a div around
    // paragraphs (as mail programs copy a message), pre, hr or address
    // split it like a list does, or the result would not survive saving.
    if (paraLike && IsBlockTag(tag) && !FragmentTagIn(tag, {u"html", u"body"})) return true;
    // A block that passed the tests goes in whole, so its inside is not examined. With the caret
    // in a li, a div around a p needs no split, but a bare p does.
    const bool skip = IsBlockTag(tag);
    if (n == start && n == Root.get()) {
      if (skip) break;
      n = n->GetCount() > 0 ? n->GetChild(0) : nullptr;
      continue;
    }
    n = NextInFragment(n, Root.get(), skip);
  }
  return false;
}

void THtmlAnalyzer::RemoveRedundantFormatting(THtNode* CaretNode) {
  // A root that is itself such an element gives just its content.
  const WStringView own = Root->Tag;
  if (CaretNode && FragmentTagIn(own, {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"}) &&
      (!Root->Attributes || Root->Attributes->Count() == 0) && CaretNode->FindAncestor(own))
    Root->SetTag(u"");
  // The scan starts again after each unwrapping, because the children moved up may be redundant
  // too, as with an i inside a b. Each round removes one element, so it ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = 0; i < Root->GetCount(); ++i) {
      THtNode* c = Root->GetChild(i);
      const WStringView tag = c->Tag;
      if (!FragmentTagIn(tag, {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"})) continue;
      // An element with attributes may carry more than its tag, so it stays.
      if (c->Attributes && c->Attributes->Count() > 0) continue;
      if (!CaretNode || !CaretNode->FindAncestor(tag)) continue;
      Unwrap(c);
      changed = true;
      break;
    }
  }
}

WString THtmlAnalyzer::PlainText() const {
  WString s;
  // Reads the direct children only, which is the whole text just when IsTextOnly holds.
  for (int32_t i = 0; i < Root->GetCount(); ++i) s += Root->GetChild(i)->Content;
  return s;
}

void THtmlAnalyzer::Unwrap(THtNode* Child) {
  const int32_t index = Root->GetNodes()->IndexOf(Child);
  if (index < 0) return;
  // The children go in at Child's own index and may shift it, so Child is then removed by pointer,
  // not by index.
  Child->MoveChildrenTo(Root.get(), index);
  Root->GetNodes()->Remove(Child);
}

}  // namespace ht
