// Tree building: implied end tags, reopened formatting elements, table
// repair, the nesting limit, the ChildrenLoaded hook and the HTML setters.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/htdictionary.h"
#include "base/htutils_pool.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tree.h"
#include "markup/htmlpars_writer.h"
#include "tests/markup/html_test_util.h"

namespace ht {
namespace {

using namespace test;

std::string Parsed(const std::string& source) { return Inner(Build(source).get()); }

// Deepest element (text nodes not counted) below N.
int MaxDepth(const THtNode* n) {
  // Iterative: the point of some trees here is their depth.
  int best = 0;
  std::vector<std::pair<const THtNode*, int>> stack{{n, 0}};
  while (!stack.empty()) {
    auto [node, d] = stack.back();
    stack.pop_back();
    if (!node->Tag.empty()) best = std::max(best, d);
    if (node->Nodes)
      for (const THtNode* c : *node->Nodes) stack.push_back({c, d + 1});
  }
  return best;
}

int CountTag(const THtNode* n, std::u16string_view tag) {
  int count = 0;
  std::vector<const THtNode*> stack{n};
  while (!stack.empty()) {
    const THtNode* node = stack.back();
    stack.pop_back();
    if (node->Tag == tag) ++count;
    if (node->Nodes)
      for (const THtNode* c : *node->Nodes) stack.push_back(c);
  }
  return count;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct TCase {
  const char* name;
  const char* input;
  const char* expected;  // inner HTML of the root
};

void RunCases(const std::vector<TCase>& cases) {
  for (const TCase& c : cases) EXPECT_EQ(Parsed(c.input), c.expected) << c.name << ": " << c.input;
}

TEST(HtmlTree, ImpliedEndTags) {
  RunCases({
      {"p closes p", "<p>a<p>b", "<p>a</p><p>b</p>"},
      {"block closes p", "<p>a<div>b</div>", "<p>a</p><div>b</div>"},
      {"heading closes p", "<p>a<h2>b</h2>c", "<p>a</p><h2>b</h2>c"},
      {"li closes li", "<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
      {"li in nested list", "<ul><li>a<ol><li>b<li>c</ol><li>d</ul>",
       "<ul><li>a<ol><li>b</li><li>c</li></ol></li><li>d</li></ul>"},
      {"dt and dd", "<dl><dt>a<dd>b<dt>c</dl>", "<dl><dt>a</dt><dd>b</dd><dt>c</dt></dl>"},
      {"dd of a list nested in a dd", "<dl><dt>o</dt><dd><div><dl><dt>a</dt><dd>b</dd></dl></div></dd></dl>",
       "<dl><dt>o</dt><dd><div><dl><dt>a</dt><dd>b</dd></dl></div></dd></dl>"},
      {"dd outside a list closes dd", "<dd>a<dd>b", "<dd>a</dd><dd>b</dd>"},
      {"a closes a", "<a href=1>x<a href=2>y", "<a href=\"1\">x</a><a href=\"2\">y</a>"},
      {"head closed by body content", "<head><title>t</title><div>",
       "<head><title>t</title></head><div></div>"},
      {"p inside a cell stays", "<p>a<table><tr><td><p>b</td></tr></table>",
       "<p>a<table><tr><td><p>b</p></td></tr></table></p>"},
      {"void elements go through no implied end", "<p>a<hr>b", "<p>a<hr/>b</p>"},
      {"br and self-closing", "<br><br/><div/>x", "<br/><br/><div></div>x"},
      {"end tag closes the elements inside", "<div><span>a</div>b", "<div><span>a</span></div>b"},
      {"span end tag does not cross a div", "<span><div>a</span>b</div>c", "<span><div>ab</div>c</span>"},
      {"stray end tags are ignored", "</p>x</em>y", "xy"},
      {"body end tag inside an element", "<div>a</body>b</div>", "<div>ab</div>"},
      {"body end tag read by the body", "<body>a</body>b", "<body>a</body>b"},
      {"p end tag does not cross a cell", "<p><table><tr><td>a</p>b</td></tr></table>",
       "<p><table><tr><td>ab</td></tr></table></p>"},
      {"unclosed elements end with the text", "<div><p><b>x", "<div><p><b>x</b></p></div>"},
      {"attributes are kept, sorted by name", "<a title=\"t\" HREF=h class=c>x</a>",
       "<a class=\"c\" href=\"h\" title=\"t\">x</a>"},
      {"text is stored as it arrives", "<p> a </p>\n<p>&lt;b&gt; &amp;</p>",
       "<p> a </p>\n<p>&lt;b&gt; &amp;</p>"},
  });
}

// An open p or a found several levels up, behind a table boundary, past an
// implied row and cell, or again after a child element was closed: each
// element's reading answers for its ancestors from its parent's reading,
// and must answer as a walk up the tree would.
TEST(HtmlTree, OpenPAndAFoundAcrossLevels) {
  RunCases({
      {"p several levels up", "<p><span><em>a<div>b</div>c</em></span>d",
       "<p><span><em>a</em></span></p><div>b</div>cd"},
      {"p behind a cell", "<p><table><tr><td><span>a<div>b</div></span></td></tr></table>c",
       "<p><table><tr><td><span>a<div>b</div></span></td></tr></table>c</p>"},
      {"p in a cell several levels up", "<p>a<table><tr><td><p>b<span><div>c</div></span></td></tr></table><div>d",
       "<p>a<table><tr><td><p>b<span></span></p><div>c</div></td></tr></table></p><div>d</div>"},
      {"p in an implied cell", "<p><table><p>a<div>b</div></table>c",
       "<p><table><tr><td><p>a</p><div>b</div></td></tr></table>c</p>"},
      {"p after a closed sibling", "<div><p>a<span>b</span><div>c</div><span>d<ul><li>e</ul></span>",
       "<div><p>a<span>b</span></p><div>c</div><span>d<ul><li>e</li></ul></span></div>"},
      {"p from a later sibling's child", "<p><span>a</span><span>b<h2>c</h2></span>",
       "<p><span>a</span><span>b</span></p><h2>c</h2>"},
      {"a several levels up", "<a href=1><span><b>x<a href=2>y</a>z</b></span>w",
       "<a href=\"1\"><span><b>x</b></span></a><a href=\"2\">y</a>zw"},
      {"a behind a cell", "<a href=1><table><tr><td><span><a href=2>x</a></span></td></tr></table>y<a href=3>z",
       "<a href=\"1\"><table><tr><td><span><a href=\"2\">x</a></span></td></tr></table>y</a><a href=\"3\">z</a>"},
  });
  // A fragment read into a p: the p it is read into is never closed, an
  // open p or a inside the fragment is.
  auto root = Build("<section><p>old</p></section>");
  Html(root->FindElement(u"p"))->SetInnerHTML(u"<span><div>a</div></span><p>b<div>c</div><a href=1><i><a href=2>d");
  EXPECT_EQ(Inner(root.get()),
            "<section><p><span><div>a</div></span><p>b</p><div>c</div><a href=\"1\"><i></i></a>"
            "<a href=\"2\">d</a></p></section>");
}

TEST(HtmlTree, ReopenedFormattingElements) {
  RunCases({
      {"i reopened after </b>", "<b>1<i>2</b>3</i>", "<b>1<i>2</i></b><i>3</i>"},
      {"nesting restored outermost first", "<p><b><i><u>1</p>2", "<p><b><i><u>1</u></i></b></p><b><i><u>2</u></i></b>"},
      {"reopened across blocks", "<p><b>1</p><p>2</b></p>", "<p><b>1</b></p><b><p>2</p></b>"},
      {"attributes are copied", "<div><font color=red>a</div>b",
       "<div><font color=\"red\">a</font></div><font color=\"red\">b</font>"},
      {"own end tag removes the entry", "<b>1<i>2</b></i>3", "<b>1<i>2</i></b>3"},
      {"implied close by a start tag reopens nothing", "<p><b>x<p>y", "<p><b>x</b></p><p>y</p>"},
      {"not found: nothing is reopened", "<b>1</div>2</b>", "<b>12</b>"},
      // Deliberately unlike browsers: a block inside b is not split.
      {"block in formatting element", "<b><p>x</b>y</p>", "<b><p>x</p></b>y"},
  });
}

TEST(HtmlTree, TableRepair) {
  RunCases({
      {"cell gets an implied row", "<table><td>x</td></table>", "<table><tr><td>x</td></tr></table>"},
      {"p gets an implied row and cell", "<table><p>x</table>", "<table><tr><td><p>x</p></td></tr></table>"},
      {"cell closes cell", "<table><td>a<td>b</table>", "<table><tr><td>a</td><td>b</td></tr></table>"},
      {"row closes row", "<table><tr><td>1<tr><td>2</table>",
       "<table><tr><td>1</td></tr><tr><td>2</td></tr></table>"},
      {"tbody rows", "<table><tbody><tr><td>1<tbody><tr><td>2</table>",
       "<table><tbody><tr><td>1</td></tr></tbody><tbody><tr><td>2</td></tr></tbody></table>"},
      {"block content goes into the last cell", "<table><tr><td>a</td><div>b</div></tr></table>",
       "<table><tr><td>a<div>b</div></td></tr></table>"},
      {"void element stays in the row", "<table><tr><td>a</td><input></tr></table>",
       "<table><tr><td>a</td><input/></tr></table>"},
      {"void element in a tbody is fostered before the table", "x<table><tbody><input><tr><td>a</td></tr></tbody></table>",
       "x<input/><table><tbody><tr><td>a</td></tr></tbody></table>"},
      {"nested tables", "<table><tr><td>a<table><td>b</table>c</td></tr></table>",
       "<table><tr><td>a<table><tr><td>b</td></tr></table>c</td></tr></table>"},
      {"table directly in a table closes it", "<table><table><tr><td>x</table>",
       "<table></table><table><tr><td>x</td></tr></table>"},
      {"other content in a row closes the table", "<table><tr><td>1</td><a>x</a></table>y",
       "<table><tr><td>1</td></tr></table><a>x</a>y"},
      {"end of table inside a cell's paragraph", "<table><tr><td><p>a</table>b",
       "<table><tr><td><p>a</p></td></tr></table>b"},
      // The implied cell of a paragraph is closed inside the table, not
      // above it (the rest of the text would be lost).
      {"cell after an implied cell", "<table><p>x<td>y</table>z",
       "<table><tr><td><p>x</p></td></tr><tr><td>y</td></tr></table>z"},
      {"cell end tag in an implied cell", "<div><table><p>x</td>y</table>z</div>w",
       "<div><table><tr><td><p>x</p></td></tr>y</table>z</div>w"},
      {"row after an implied cell stays in the table", "<table><p>x<tr><td>y</table>z",
       "<table><tr><td><p>x</p></td></tr><tr><td>y</td></tr></table>z"},
  });
}

TEST(HtmlTree, RawTextCommentsAndDeclarations) {
  RunCases({
      {"script content is raw", "<script>if (a<b && c>d) x();</script><p>y",
       "<script>if (a<b && c>d) x();</script><p>y</p>"},
      {"style content is raw", "<style type=\"text/css\">p > a {}</style>x",
       "<style type=\"text/css\">p > a {}</style>x"},
      {"comments", "<!--c--><p>a<!-- d -->b", "<!--c--><p>a<!-- d -->b</p>"},
      {"processing instruction", "<?xml version=\"1.0\"?><p>a", "<?xml version=\"1.0\"?><p>a</p>"},
      {"cdata", "<div><![CDATA[a<b]]></div>", "<div><![CDATA[a<b]]></div>"},
      {"doctype is left to the document", "<!DOCTYPE html><p>a", "<p>a</p>"},
  });
  auto root = Build("<script src=x>var a = '<p>';</script>");
  THtNode* script = root->GetChild(0);
  EXPECT_EQ(script->Tag, u"script");
  EXPECT_EQ(script->NodeType, THtmlTokenKind::tkScript);
  EXPECT_EQ(script->Content, u"var a = '<p>';");
  EXPECT_EQ(script->GetAttribute(u"src"), u"x");
  EXPECT_EQ(script->GetCount(), 0);

  auto comments = Build("<!--x-->");
  EXPECT_EQ(comments->GetChild(0)->Tag, u"!");
  EXPECT_EQ(comments->GetChild(0)->NodeType, THtmlTokenKind::tkComment);
}

TEST(HtmlTree, NodeKindsAndTags) {
  auto root = Build("<P Class=a>x<B>y</B></P>");
  THtNode* p = root->GetChild(0);
  EXPECT_EQ(p->Tag, u"p");
  EXPECT_EQ(p->NodeType, THtmlTokenKind::tkName);
  EXPECT_EQ(p->GetAttribute(u"class"), u"a");
  EXPECT_EQ(p->GetChild(0)->Tag, u"");
  EXPECT_EQ(p->GetChild(0)->NodeType, THtmlTokenKind::tkNone);
  EXPECT_EQ(p->GetChild(0)->Content, u"x");
  // Elements the builder implies or reopens never read a start tag.
  auto table = Build("<table><td>x</table><b>1<i>2</b>3");
  THtNode* row = table->GetChild(0)->GetChild(0);
  EXPECT_EQ(row->Tag, u"tr");
  EXPECT_EQ(row->NodeType, THtmlTokenKind::tkNone);
  EXPECT_EQ(row->GetChild(0)->NodeType, THtmlTokenKind::tkName);
  THtNode* reopened = table->GetChild(2);
  EXPECT_EQ(reopened->Tag, u"i");
  EXPECT_EQ(reopened->NodeType, THtmlTokenKind::tkNone);
}

// Elements named alike by a name of the page's own (none of the shared
// tag names) share one string: more names than the parser keeps at once,
// each spelled in both cases, each node keeps its name however the others
// go (removed, renamed, the parser gone first), and nothing is left once
// the tree goes.
TEST(HtmlTree, OwnTagNamesAreSharedAndOutliveOneAnother) {
  const int64_t live = THtPool::LiveBlocks();
  {
    std::string source;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("app:item-" + std::to_string(i));
    for (int round = 0; round < 3; ++round)
      for (const std::string& name : names) {
        std::string upper = name;
        if (round == 1)
          for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        source += "<" + upper + ">" + name + "</" + upper + ">";
      }
    // One name three times in a row.
    source += "<app:item-7>x</app:item-7><APP:Item-7>y</APP:Item-7><app:item-7/>";
    auto root = Build(source);
    ASSERT_EQ(root->GetCount(), 63);
    for (int i = 0; i < 63; ++i) {
      THtNode* n = root->GetChild(i);
      SCOPED_TRACE(i);
      EXPECT_EQ(U8(n->Tag), names[size_t(i < 60 ? i % 20 : 7)]);
      EXPECT_EQ(n->TagHash, RSHash(WStringView(n->Tag)));
      EXPECT_EQ(n->GetCount(), i < 62 ? 1 : 0);  // each end tag closed its element
      EXPECT_EQ(n->Tag.Info().Id, THtTagName().Info().Id);
    }
    THtNode* first = root->GetChild(60);
    THtNode* second = root->GetChild(61);
    THtNode* third = root->GetChild(62);
    EXPECT_EQ(first->Tag.data(), second->Tag.data());
    EXPECT_EQ(first->Tag.data(), third->Tag.data());
    EXPECT_NE(first->Tag.data(), root->GetChild(6)->Tag.data());
    // Renamed and removed nodes leave the others their names.
    second->SetTag(u"other");
    root->Nodes->Delete(60);
    root->Nodes->Delete(4);
    EXPECT_EQ(U8(second->Tag), "other");
    EXPECT_EQ(U8(third->Tag), names[7]);
    EXPECT_EQ(U8(root->GetChild(6)->Tag), names[7]);
    EXPECT_EQ(Outer(root->GetChild(58)), "<app:item-19>app:item-19</app:item-19>");
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// A template's names share a prefix and take turns ("app:include",
// "app:add_label", "app:form"): each name still keeps one string for all
// its elements, not a new one each time another name came in between.
TEST(HtmlTree, OwnTagNamesTakingTurnsKeepOneStringEach) {
  const int64_t live = THtPool::LiveBlocks();
  {
    const char* const names[] = {"app:include", "app:add_label", "app:form"};
    std::string source;
    for (int round = 0; round < 3; ++round)
      for (const char* name : names) source += std::string("<") + name + "></" + name + ">";
    auto root = Build(source);
    ASSERT_EQ(root->GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(U8(root->GetChild(i)->Tag), names[i % 3]);
      EXPECT_EQ(root->GetChild(i)->Tag.data(), root->GetChild(i % 3)->Tag.data());
    }
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

TEST(HtmlTree, NestingLimit) {
  // 300 start tags: 256 levels below the root, then every further div is
  // added to the grandparent of the div that met it.
  auto root = Build(Repeat("<div>", 300) + "x");
  EXPECT_EQ(MaxDepth(root.get()), 256);
  EXPECT_EQ(CountTag(root.get(), u"div"), 300);
  // The innermost text went where the last div was placed.
  EXPECT_EQ(WideToUtf8(Html(root.get())->GetPlainText()).find('x') != std::string::npos, true);

  auto many = Build(Repeat("<div>", 20000));
  EXPECT_EQ(MaxDepth(many.get()), 256);
  EXPECT_EQ(CountTag(many.get(), u"div"), 20000);
  // Serialising and freeing such a tree are bounded as well.
  const std::string html = Inner(many.get());
  EXPECT_EQ(html.size(), 20000u * std::string("<div></div>").size());

  // Text, void elements and the table fix-ups still go into the node at the
  // limit.
  auto deep = Build(Repeat("<div>", 256) + "a<br>b");
  EXPECT_EQ(MaxDepth(deep.get()), 257);
}

TEST(HtmlTree, NestingLimitWithTableRepairTerminates) {
  // At the limit the implied cell refuses the paragraph; the table must not
  // keep creating rows for it.
  for (const char* tail : {"<table><p>x", "<table><td>x", "<table><tbody><p>y", "<table><tr><div>z",
                           "<table><tr><td>a</td><p>b"}) {
    auto root = Build(Repeat("<div>", 300) + tail + Repeat("<span>", 10));
    EXPECT_LE(MaxDepth(root.get()), 259) << tail;
    EXPECT_LT(CountTag(root.get(), u"tr"), 4) << tail;
  }
}

// A node class that records its ChildrenLoaded calls; as the root's class it
// is the class of every node of the tree.
class TLoadLog : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TLoadLog)
 public:
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  void ChildrenLoaded() override {
    Log().push_back(Tag.empty() ? "(root)" : WideToUtf8(Tag) + (Content.empty() ? "" : ":" + WideToUtf8(Content)));
  }
};
HT_DEFINE_NODE_CLASS(TLoadLog, THtmlNode)

TEST(HtmlTree, ChildrenLoadedExits) {
  struct {
    const char* input;
    std::vector<std::string> expected;
  } cases[] = {
      // own end tag; end of the text
      {"<div>a</div>", {"div", "(root)"}},
      // a start tag's implied end skips the closed node
      {"<p>a<p>b</p>", {"p", "(root)"}},
      // void and self-closed elements: none
      {"<br><div/><img src=x>", {"(root)"}},
      // an end tag that matches an ancestor closes what it passes through
      {"<div><span><i>a</div>", {"i", "span", "div", "(root)"}},
      // ... and the reopened element is read like any other
      {"<div><span><i>a</div>b", {"i", "span", "div", "i", "(root)"}},
      // an implied row and cell of a table
      {"<table><td>x</table>", {"td", "tr", "table", "(root)"}},
  };
  for (auto& c : cases) {
    TLoadLog::Log().clear();
    auto root = NewRoot(TLoadLog::ClassInfo());
    Html(root.get())->ParseHTML(Utf8ToWide(c.input));
    EXPECT_EQ(TLoadLog::Log(), c.expected) << c.input;
  }
}

TEST(HtmlTree, InsertionParent) {
  auto root = Build("<table><tbody><tr><td><ul><li>x</li></ul></td></tr></tbody></table><dl><dd>y</dl>");
  THtNode* tbody = root->FindElement(u"tbody");
  THtNode* tr = root->FindElement(u"tr");
  THtNode* td = root->FindElement(u"td");
  THtNode* li = root->FindElement(u"li");
  THtNode* dd = root->FindElement(u"dd");
  THtmlNode* h = Html(li);
  EXPECT_EQ(h->GetInsertionParent(u"li", nullptr), li);
  EXPECT_EQ(h->GetInsertionParent(u"td", nullptr), td);
  EXPECT_EQ(h->GetInsertionParent(u"tr", nullptr), tr);
  EXPECT_EQ(h->GetInsertionParent(u"tbody", nullptr), tbody);
  EXPECT_EQ(h->GetInsertionParent(u"span", nullptr), nullptr);
  EXPECT_EQ(h->GetInsertionParent(u"li", li->Parent), li) << "Stop may match: the node below it closes";
  EXPECT_EQ(h->GetInsertionParent(u"li", li), nullptr) << "nothing above Stop is examined";
  EXPECT_EQ(Html(tr)->GetInsertionParent(u"a", nullptr), tr->Parent->Parent) << "closes the table";
  EXPECT_EQ(Html(tr)->GetInsertionParent(u"font", nullptr), nullptr);
  EXPECT_EQ(Html(dd)->GetInsertionParent(u"dt", nullptr), dd);
  EXPECT_EQ(Html(td)->GetInsertionParent(u"div", nullptr), nullptr) << "cells bound the p scope";
  THtNode* table = root->FindElement(u"table");
  EXPECT_EQ(Html(table)->GetInsertionParent(u"table", nullptr), table);
  EXPECT_EQ(Html(table)->GetInsertionParent(u"table", table), nullptr) << "Stop is never closed";
}

TEST(HtmlTree, Setters) {
  // ParseHTML on a parentless node makes it the body.
  auto body = NewRoot();
  Html(body.get())->ParseHTML(u"x");
  EXPECT_EQ(body->Tag, u"body");
  ASSERT_EQ(body->GetCount(), 1);
  EXPECT_EQ(body->GetChild(0)->Content, u"x");
  auto doc = NewRoot();
  Html(doc.get())->ParseHTML(u"<html><body>x</body></html>");
  EXPECT_EQ(doc->Tag, u"");

  auto root = Build("<div id=d><p>old</p></div>");
  THtmlNode* div = Html(root->GetChild(0));
  div->SetInnerHTML(u"<b>x</b>y<p>z");
  EXPECT_EQ(Inner(div), "<b>x</b>y<p>z</p>");
  EXPECT_EQ(div->GetChild(0)->Parent, div);
  div->SetInnerHTML(u"");
  EXPECT_EQ(div->GetCount(), 0);

  // AppendHTML returns the first new node; the new nodes come last.
  div->SetInnerHTML(u"a");
  THtNode* first = div->AppendHTML(u"<i>a</i>b");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Tag, u"i");
  EXPECT_EQ(Inner(div), "a<i>a</i>b");
  EXPECT_EQ(div->AppendHTML(u""), nullptr);

  // SetOuterHTML rebuilds the node itself, skipping a leading DOCTYPE.
  div->SetOuterHTML(u"<!DOCTYPE html>\n<section class=s>t<em>u</em></section><p>ignored");
  EXPECT_EQ(div->Tag, u"section");
  EXPECT_EQ(div->GetAttribute(u"class"), u"s");
  EXPECT_EQ(div->GetAttribute(u"id"), u"");
  EXPECT_EQ(WideToUtf8(div->GetOuterHTML()), "<section class=\"s\">t<em>u</em></section>");
  EXPECT_EQ(root->GetCount(), 1);

  // SetText keeps a leading text child and removes the rest.
  div->SetText(u"plain");
  EXPECT_EQ(Inner(div), "plain");
  div->SetInnerHTML(u"<b>x</b>y");
  div->SetText(u"z");
  EXPECT_EQ(Inner(div), "z");
  EXPECT_EQ(div->GetCount(), 1);
}

TEST(HtmlTree, SetInnerHTMLStaysInsideTheFragment) {
  // An end tag of an element outside the fragment must not end the reading
  // of the fragment (the rest of the text would be lost).
  auto root = Build("<table><tr><td>old</td></tr></table>");
  THtmlNode* td = Html(root->FindElement(u"td"));
  td->SetInnerHTML(u"x</td>y</tr>z");
  EXPECT_EQ(Inner(td), "xyz");
  // Nor does a void element directly in a table body leave it.
  auto doc = Build("<section><div>old</div><p>z</p></section>");
  THtmlNode* div = Html(doc->FindElement(u"div"));
  div->SetInnerHTML(u"<tbody><input></tbody>");
  Html(doc->FindElement(u"p"))->SetOuterHTML(u"<tbody><br></tbody>");
  EXPECT_EQ(Inner(doc.get()), "<section><div><tbody><input/></tbody></div><tbody><br/></tbody></section>");
  auto list = Build("<b><ul><li>old</ul></b>");
  THtmlNode* li = Html(list->FindElement(u"li"));
  li->SetInnerHTML(u"<i>a</b>b</i>");
  EXPECT_EQ(Inner(li), "<i>ab</i>");
}

TEST(HtmlTree, FillingSettersReadTheWholeText) {
  // An end tag or start tag that would close the node being filled (or the
  // wrapper standing for it) must not end the reading, and the wrapper's own
  // markup must not end up in the content.
  struct {
    const char* target;  // the filled node is the first element of this page
    char setter;         // 'i' SetInnerHTML, 'p' ParseHTML, 'a' AppendHTML
    const char* input;
    const char* expected;  // its inner HTML
  } cases[] = {
      {"<div>old</div>", 'i', "a</div>b", "ab"},
      {"<div>old</div>", 'i', "<span>a</div>b</span>c", "<span>a</span>bc"},
      {"<div>old</div>", 'p', "a</div>b", "ab"},
      {"<table><tr><td>old</td></tr></table>", 'p', "<tr><td>a</td></tr><table><tr><td>b</table>c",
       "<tr><td>a</td></tr><table><tr><td>b</td></tr></table>c"},
      {"<div>old</div>", 'i', "<script>x", "<script>x</script>"},
      {"<div>old</div>", 'i', "<style>p{}", "<style>p{}</style>"},
      {"<div>old</div>", 'i', "x<!--c", "x<!--c-->"},
      {"<div>old</div>", 'i', "<![CDATA[z", "<![CDATA[z]]>"},
      // Leading blanks and a byte-order mark are content like any other.
      {"<div>old</div>", 'i', " \n a", " \n a"},
      {"<div>old</div>", 'i', "\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a"},
      {"<div>old</div>", 'i', "\xC3\xAF\xC2\xBB\xC2\xBF<b>a</b>", "\xC3\xAF\xC2\xBB\xC2\xBF<b>a</b>"},
      // Items, rows and cells close against the node being filled.
      {"<ul><li>old</ul>", 'i', "<li>a<li>b</ul>c", "<li>a</li><li>b</li>c"},
      {"<ul><li>old</ul>", 'p', "<li>a<li>b", "<li>a</li><li>b</li>"},
      {"<dl><dt>old</dl>", 'i', "<dt>a<dd>b<dd>c", "<dt>a</dt><dd>b</dd><dd>c</dd>"},
      {"<table><tr><td>old</td></tr></table>", 'i', "<td>a<td>b", "<tr><td>a</td><td>b</td></tr>"},
      {"<table><tr><td>old</td></tr></table>", 'i', "<tr><td>a<tr><td>b",
       "<tr><td>a</td></tr><tr><td>b</td></tr>"},
      {"<ul><li>old</ul>", 'a', "<li>a<li>b", "<li>old</li><li>a</li><li>b</li>"},
  };
  for (const auto& c : cases) {
    auto page = Build(c.target);
    THtmlNode* node = Html(page->GetChild(0));
    if (c.setter == 'i')
      node->SetInnerHTML(Utf8ToWide(c.input));
    else if (c.setter == 'p')
      node->ParseHTML(Utf8ToWide(c.input));
    else
      node->AppendHTML(Utf8ToWide(c.input));
    EXPECT_EQ(Inner(node), c.expected) << c.setter << ": " << c.input;
  }
}

TEST(HtmlTree, SetOuterHTMLFirstEvent) {
  // The node becomes what its first event makes; text after a void element
  // is not its content, and nothing of the node's old self stays.
  struct {
    const char* target;  // first element of this page is rebuilt
    const char* input;
    const char* expected;  // the page's inner HTML afterwards
  } cases[] = {
      {"<p>old</p>", "<br>x", "<br/>"},
      {"<p>old</p>", "<input value=1>", "<input value=\"1\"/>"},
      {"<p>old</p>", "<script src=s>a<b</script>c", "<script src=\"s\">a<b</script>"},
      {"<p>old</p>", "<!--c-->", "<!--c-->"},
      {"<p>old</p>", "<?pi x?>", "<?pi x?>"},
      {"<p>old</p>", "a&lt;b", "a&lt;b"},
      {"<p>old</p>", "</p>\n<i>z</i>", "<i>z</i>"},
      {"<p>old</p>", "\n  <i>z</i>", "<i>z</i>"},
      {"<script>old</script>", "<em>x</em>", "<em>x</em>"},
  };
  for (const auto& c : cases) {
    auto page = Build(c.target);
    THtmlNode* node = Html(page->GetChild(0));
    node->SetOuterHTML(Utf8ToWide(c.input));
    EXPECT_EQ(Inner(page.get()), c.expected) << c.input;
    if (std::string(c.target) == "<script>old</script>") {
      EXPECT_EQ(node->Content, u"") << "the old script text is gone";
      EXPECT_EQ(WideToUtf8(node->GetPlainText()), "x");
    }
  }
}

TEST(HtmlTree, AttributesText) {
  auto root = Build("<p id=x>a</p>");
  THtNode* p = root->GetChild(0);
  SetAttributesText(*p, u"Class=\"c d\" title=t");  // unquoted last value
  EXPECT_EQ(p->GetAttribute(u"class"), u"c d");
  EXPECT_EQ(p->GetAttribute(u"title"), u"t");
  EXPECT_EQ(p->GetAttribute(u"id"), u"") << "the parsed list replaces the node's";
  SetAttributesText(*p, u"");
  EXPECT_EQ(p->GetAttribute(u"class"), u"c d") << "no list parsed: the node keeps its own";
  Html(p)->SetAttributesText(u"lang=en");
  EXPECT_EQ(WideToUtf8(Html(p)->GetOuterHTML()), "<p lang=\"en\">a</p>");
}

// Registry-driven classes: the root answers every tag from its registry.
class TRegistryRoot : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TRegistryRoot)
 public:
  static TElementClasses& Registry() {
    static TElementClasses classes;
    return classes;
  }
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override {
    if (Context) return Context->GetNodeClass(Tag, nullptr);
    return Registry().GetClass(Tag);
  }
};
HT_DEFINE_NODE_CLASS(TRegistryRoot, THtmlNode)

class TParagraph : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TParagraph)
};
HT_DEFINE_NODE_CLASS(TParagraph, THtmlNode)

TEST(HtmlTree, ClassesComeFromTheContextNode) {
  TElementClasses& reg = TRegistryRoot::Registry();
  reg.RegisterClass(u"p", &TParagraph::ClassInfo());
  reg.TextClass = &THtmlNode::ClassInfo();
  auto root = NewRoot(TRegistryRoot::ClassInfo());
  Html(root.get())->ParseHTML(u"<p>a</p><div>b<p>c</div>");
  EXPECT_EQ(&root->GetChild(0)->ClassType(), &TParagraph::ClassInfo());
  EXPECT_EQ(&root->GetChild(1)->ClassType(), &THtmlNode::ClassInfo());
  EXPECT_EQ(&root->GetChild(1)->GetChild(1)->ClassType(), &TParagraph::ClassInfo());
  // A class that is nothing drops the event: no text nodes without a text class.
  reg.TextClass = nullptr;
  Html(root.get())->ParseHTML(u"<p>a</p>b");
  EXPECT_EQ(Inner(root.get()), "<p></p>");
}

// A root whose registry may answer with classes that are not HTML nodes.
class TMixedRoot : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TMixedRoot)
 public:
  static TElementClasses& Registry() {
    static TElementClasses classes;
    return classes;
  }
  const THtNodeClass* GetNodeClass(WStringView Tag, THtNode* Context) override {
    if (Context) return Context->GetNodeClass(Tag, nullptr);
    return Registry().GetClass(Tag);
  }
};
HT_DEFINE_NODE_CLASS(TMixedRoot, THtmlNode)

TEST(HtmlTree, ChildrenOfOtherClassesReadNoEvents) {
  // Such a child takes its start tag and no content. The builder never hands
  // it a pending event (as an implied row or cell, a reopened element or the
  // cell re-entered by block content in a row): the event would come back
  // and create such children forever.
  TElementClasses& reg = TMixedRoot::Registry();
  reg.TextClass = &THtmlNode::ClassInfo();
  for (const char* tag : {"tr", "td", "i"}) reg.RegisterClass(Utf8ToWide(tag), &THtNode::ClassInfo());
  auto Read = [](const char* input) {
    auto root = NewRoot(TMixedRoot::ClassInfo());
    Html(root.get())->ParseHTML(Utf8ToWide(input));
    return Inner(root.get());
  };
  EXPECT_EQ(Read("<table><td>x</table>y"), "<table>x</table>y");
  EXPECT_EQ(Read("<table><p>x</table>y"), "<table>x</table>y");
  EXPECT_EQ(Read("<b>1<i>2</b>3"), "<b>1<i></i>2</b>3");
  reg.RegisterClass(u"tr", &THtmlNode::ClassInfo());
  EXPECT_EQ(Read("<table><tr><td>a</td><p>b</table>"), "<table><tr><td></td>a<p>b</p></tr></table>");
}

TEST(HtmlTree, HostileInputsStayBounded) {
  // Formatting elements closed and reopened many times.
  std::string s = Repeat("<div>", 100) + Repeat("<b><i><u>", 40);
  for (int i = 0; i < 200; ++i) s += "</div>x<div>";
  auto root = Build(s);
  EXPECT_LE(MaxDepth(root.get()), 258);
  // A long row with block content after many children.
  std::string row = "<table><tr>" + Repeat("<input>", 3000) + Repeat("<p>a</p>", 3000) + "</table>";
  auto table = Build(row);
  EXPECT_EQ(CountTag(table.get(), u"p"), 3000);
}

}  // namespace
}  // namespace ht
