// Writers: HTML source, indented HTML, WriteText, GetPlainText and
// GetInnerText, and round trips through the tree builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/htutils_strings.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_tree.h"
#include "markup/htmlpars_writer.h"
#include "tests/markup/html_test_util.h"

namespace ht {
namespace {

using namespace test;

// Appends a child with Tag (tkName) or, for an empty tag, a text node.
THtNode* Add(THtNode* parent, std::u16string_view tag, std::u16string_view content = u"") {
  // Order matters for callers: a tag makes the node tkName here, so a test that wants a comment,
  // script or processing node sets NodeType after Add returns. With an empty tag, NodeType keeps
  // the value AddChild gave it. The child is returned so that calls nest: Add(Add(div, u"p"), u"",
  // u"hello") puts the text inside the new p.
  THtNode* c = parent->AddChild(&THtmlNode::ClassInfo());
  if (!tag.empty()) {
    c->SetTag(tag);
    c->NodeType = THtmlTokenKind::tkName;
  }
  c->Content = WString(content);
  return c;
}


// Starts at level 0 with a fresh block flag on each call, so one result cannot depend on the call
// before it. The indent is the number of spaces per level.
std::string Formatted(THtNode* n, int indent = 2) {
  TFastString out;
  bool block = false;
  Html(n)->WriteFormattedHTML(out, 0, block, indent);
  return WideToUtf8(out.AsText());
}

std::string Text(THtNode* n) {
  TFastString out;
  Html(n)->WriteText(out);
  return WideToUtf8(out.AsText());
}

std::string Plain(THtNode* n) { return WideToUtf8(Html(n)->GetPlainText()); }

// The nodes share one root but are written one at a time, so earlier siblings do not show up in a
// result. Several are written again after a change, to show what that change alone does.
TEST(HtmlWriter, NodesAndElements) {
  auto root = Element(u"");
  THtNode* text = Add(root.get(), u"", u"a<b");
  EXPECT_EQ(Outer(text), "a&lt;b");
  THtNode* comment = Add(root.get(), u"!", u"x");
  comment->NodeType = THtmlTokenKind::tkComment;
  EXPECT_EQ(Outer(comment), "<!--x-->");
  comment->CreateAttributes();  // an empty list left over from the parser
  EXPECT_EQ(Outer(comment), "<!--x-->");
  THtNode* pi = Add(root.get(), u"?", u"xml v=1");
  pi->NodeType = THtmlTokenKind::tkProcessing;
  EXPECT_EQ(Outer(pi), "<?xml v=1?>");
  THtNode* cdata = Add(root.get(), u"", u"a<b");
  cdata->NodeType = THtmlTokenKind::tkCData;
  EXPECT_EQ(Outer(cdata), "<![CDATA[a<b]]>");

  // An empty p still gets its end tag, while br closes itself. An attribute list that exists but
  // is empty must not leave a space inside the tag.
  EXPECT_EQ(Outer(Add(root.get(), u"p")), "<p></p>");
  THtNode* br = Add(root.get(), u"br");
  EXPECT_EQ(Outer(br), "<br/>");
  br->CreateAttributes();
  EXPECT_EQ(Outer(br), "<br/>");
  THtNode* input = Add(root.get(), u"input");
  // An attribute whose value equals its name shrinks to the bare name, and quotes inside a value
  // become &quot;.
  input->SetAttributeValue(u"checked", u"checked");
  input->SetAttributeValue(u"value", u"a \"b\"");
  EXPECT_EQ(Outer(input), "<input checked value=\"a &quot;b&quot;\"/>");
  // NodeType is still tkName here, so the unescaped "<" comes from the tag alone.
  THtNode* script = Add(root.get(), u"script", u"a<b");
  EXPECT_EQ(Outer(script), "<script>a<b</script>");
  script->SetAttributeValue(u"type", u"text/javascript");
  EXPECT_EQ(Outer(script), "<script type=\"text/javascript\">a<b</script>");
  // A script read case-sensitively keeps its tag's case; its NodeType still
  // makes its content raw.
  THtNode* upper = Add(root.get(), u"SCRIPT", u"a<b");
  upper->NodeType = THtmlTokenKind::tkScript;
  EXPECT_EQ(Outer(upper), "<SCRIPT>a<b</SCRIPT>");
  {
    TFastString out;
    bool block = false;
    Html(upper)->WriteFormattedHTML(out, 0, block, 2);
    EXPECT_EQ(WideToUtf8(out.AsText()), "\r\n<SCRIPT>\r\na<b\r\n</SCRIPT>");
  }
  // The tag xbody is written as body, in the start and end tags alike, with or without children.
  THtNode* xbody = Add(root.get(), u"xbody");
  EXPECT_EQ(Outer(xbody), "<body></body>");
  Add(xbody, u"", u"t");
  EXPECT_EQ(Outer(xbody), "<body>t</body>");
  THtNode* div = Add(root.get(), u"div");
  div->GetNodes();  // an empty child list
  EXPECT_EQ(Outer(div), "<div></div>");
  EXPECT_EQ(Inner(div), "");

  // A node with no tag, content or children writes nothing. With children it writes just those, so
  // Outer and Inner agree.
  auto empty = Element(u"");
  EXPECT_EQ(Outer(empty.get()), "");
  auto doc = Element(u"");
  Add(doc.get(), u"", u"x");
  Add(Add(doc.get(), u"b"), u"", u"y");
  EXPECT_EQ(Outer(doc.get()), "x<b>y</b>");
  EXPECT_EQ(Inner(doc.get()), "x<b>y</b>");
}

TEST(HtmlWriter, ContentTypeMeta) {
  auto head = Element(u"head");
  THtNode* meta = Add(head.get(), u"meta");
  meta->SetAttributeValue(u"http-equiv", u"CONTENT-TYPE");
  meta->SetAttributeValue(u"content", u"text/html; charset=windows-1252");
  meta->SetAttributeValue(u"id", u"m");
  TFastString out;
  // The charset has to be set before WriteHTML, because the content value is built from it during
  // the write. windows-1252 becomes utf-8, http-equiv gets a fixed spelling and the id is dropped.
  out.Charset = "utf-8";
  Html(meta)->WriteHTML(out);
  EXPECT_EQ(WideToUtf8(out.AsText()), "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>");
  // The same node through Outer ends at "text/html;" with no charset, neither the buffer's utf-8
  // nor the node's windows-1252.
  EXPECT_EQ(Outer(meta), "<meta http-equiv=\"Content-Type\" content=\"text/html;\"/>");
  // Without http-equiv the meta is written as it stands.
  THtNode* other = Add(head.get(), u"meta");
  other->SetAttributeValue(u"charset", u"utf-8");
  EXPECT_EQ(Outer(other), "<meta charset=\"utf-8\"/>");
}

TEST(HtmlWriter, RoundTrips) {
  // Well-formed pages in the writer's own form come back unchanged.
  const char* pages[] = {
      "<html><head><title>T &amp; U</title><meta charset=\"utf-8\"/>"
      "<style>body { margin: 0 }</style></head>"
      "<body class=\"main\"><h1 id=\"top\">Title</h1>\n<p>Some <b>bold</b> and <i>italic</i> text.<br/>"
      "Line two &lt;tag&gt;</p>\n<!-- note -->"
      "<ul><li><a href=\"/x?a=1&amp;b=2\" title=\"x\">x</a></li><li>y</li></ul>"
      "<table border=\"1\"><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td><td><img alt=\"\" src=\"i.png\"/></td></tr></tbody></table>"
      "<form action=\"f\"><input checked name=\"c\" type=\"checkbox\"/><textarea>t</textarea></form>"
      "<script>if (a < b) { c(); }</script></body></html>",
      "<div><p>&euro; \xc2\xa9 caf\xc3\xa9 &nbsp;x</p><pre>  a\n  b</pre></div>",
      "<dl><dt>a</dt><dd>b</dd></dl><table><tr><td><table><tr><td>n</td></tr></table></td></tr></table>",
  };
  for (const char* page : pages) {
    auto root = Build(page);
    EXPECT_EQ(Inner(root.get()), page);
    // The third page has two top-level elements, a dl and a table, so no single child's Outer
    // could equal the whole page.
    if (root->GetCount() == 1) {
      EXPECT_EQ(Outer(root->GetChild(0)), page);
    }
    // And what the writer wrote reads back to the same tree.
    auto again = Build(Inner(root.get()));
    EXPECT_EQ(Inner(again.get()), page);
  }
}

TEST(HtmlWriter, FormattedHTML) {
  auto root = Element(u"");
  THtNode* div = Add(root.get(), u"div");
  Add(Add(div, u"p"), u"", u"hello");
  EXPECT_EQ(Formatted(div), "\r\n<div>\r\n  <p>hello</p>\r\n</div>");

  auto page = Build(
      "<html><head><title>T</title><style>  p { }</style></head>"
      "<body>\n<h1>Head</h1>\n<p>Text with <b>bold</b> words</p><br><ul><li>one<li>two</ul>"
      "<!--c--><div class=x><p>a</p></div></body></html>");
  // The untagged root takes level 0 without printing a line, so html starts at level 1 with two
  // spaces. h1 holds just text and stays on one line; the p with a b inside is split. Style
  // content starts at column zero with its leading spaces removed.
  EXPECT_EQ(Formatted(page.get()),
            "\r\n  <html>"
            "\r\n    <head>"
            "\r\n      <title>T</title>"
            "\r\n      <style>\r\np { }\r\n      </style>"
            "\r\n    </head>"
            "\r\n    <body>"
            "\r\n      <h1>Head</h1>"
            "\r\n      <p>"
            "\r\n        Text with <b>bold</b> words"
            "\r\n      </p>"
            "\r\n      <br/>"
            "\r\n      <ul>"
            "\r\n        <li>one</li>"
            "\r\n        <li>two</li>"
            "\r\n      </ul>"
            "\r\n      <!--c-->\r\n"  // a comment after a block ends its line
            "\r\n      <div class=\"x\">"
            "\r\n        <p>a</p>"
            "\r\n      </div>"
            "\r\n    </body>"
            "\r\n  </html>");
  // A long text child breaks the one-line form.
  auto longp = Build("<div><p>" + std::string(70, 'x') + "</p></div>");
  // With indent 1, p sits one space in and its text two. The five letters of "hello" above stayed
  // on the tag's line; these 70 do not.
  EXPECT_EQ(Formatted(longp->GetChild(0), 1), "\r\n<div>\r\n <p>\r\n  " + std::string(70, 'x') + "\r\n </p>\r\n</div>");
}

TEST(HtmlWriter, WriteText) {
  auto root = Element(u"");
  THtNode* a = Add(root.get(), u"a");
  a->SetAttributeValue(u"href", u"h");
  Add(a, u"", u"site");
  EXPECT_EQ(Text(a), " h site");
  a->SetAttributeValue(u"title", u"t");
  // Each attribute value has a space on both sides, so " h " and " t " meet as two spaces.
  EXPECT_EQ(Text(a), " h  t site");

  auto page = Build(
      "<head><title>T</title></head><p>a<br>b</p><script>s()</script><!--c--><div>c<img src=i>d</div>"
      "<table><tr><td>1</td><td>2</td></tr></table>");
  // Title, script and comment text are left out and the img adds nothing, so c and d join. Each
  // cell ends its own line, and the table adds one more break after the last.
  EXPECT_EQ(Text(page.get()), "a\r\nb\r\ncd\r\n1\r\n2\r\n\r\n");
}

TEST(HtmlWriter, PlainText) {
  auto body = Element(u"body");
  Add(Add(body.get(), u"p"), u"", u"a");
  Add(Add(body.get(), u"p"), u"", u"b");
  // Paragraphs that touch run together, with one break at the end. In the page below, whitespace
  // between two paragraphs keeps them apart.
  EXPECT_EQ(Plain(body.get()), "ab\r\n");

  auto page = Build(
      "<html><head><title>T</title><style>p{}</style></head><body>\n"
      "<h1> Title </h1>\n<p> One <a href=x>link</a>.</p>\n<p>Two<br>lines</p>"
      "<noscript>enable</noscript><script>x()</script><!--c-->"
      "<table><tr><td>1</td><td>2</td></tr></table><div><p> in </p><p>div</p></div></body></html>");
  // Unlike WriteText, this keeps the title and puts a tab between cells. Style, script, noscript
  // and comment text is dropped.
  EXPECT_EQ(Plain(page.get()),
            "T\nTitle \nOne link.\r\n\nTwo\r\nlines\r\n1\t2\r\nin div\r\n");
  // A cell that is not the last element of its row ends with a tab; a row
  // trims its text.
  auto row = Build("<table><tr><td>1</td> <td>2</td></tr></table>");
  EXPECT_EQ(Plain(row->FindElement(u"td")), "1\t");
  // The space after the tab is the source whitespace between the two cells.
  EXPECT_EQ(Plain(row->FindElement(u"tr")), "1\t 2\r\n");
}

// A text node class with its own inner text, as the layout subsystem has.
class TTextLeaf : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TTextLeaf)
 public:
  WString GetInnerText() override { return Content; }
};
HT_DEFINE_NODE_CLASS(TTextLeaf, THtmlNode)

TEST(HtmlWriter, InnerText) {
  auto root = Element(u"div");
  root->AddChild(&TTextLeaf::ClassInfo())->Content = u"a";
  THtNode* b = Add(root.get(), u"b", u"own content is not part of it");
  b->AddChild(&TTextLeaf::ClassInfo())->Content = u"b";
  // The leaves under script and noscript return text of their own, so their absence from "ab"
  // shows that those subtrees are skipped.
  THtNode* script = Add(root.get(), u"script");
  script->NodeType = THtmlTokenKind::tkScript;
  script->AddChild(&TTextLeaf::ClassInfo())->Content = u"s";
  Add(Add(root.get(), u"noscript"), u"", u"n")->Parent->AddChild(&TTextLeaf::ClassInfo())->Content = u"n";
  EXPECT_EQ(WideToUtf8(Html(root.get())->GetInnerText()), "ab");
}

TEST(HtmlWriter, DeepTreesAreWrittenWithoutDeepRecursion) {
  // Deeper than any single parse builds (setters on deep nodes, programs).
  constexpr int kDepth = 100000;
  // Built with Add rather than Build, so the nesting is exactly kDepth. Even steps add div and odd
  // steps p, which makes the outermost element a div and the innermost, which holds the x, a p.
  auto root = Element(u"");
  THtNode* n = root.get();
  for (int i = 0; i < kDepth; ++i) n = Add(n, i % 2 ? u"p" : u"div");
  Add(n, u"", u"x");
  const std::string html = Inner(root.get());
  EXPECT_EQ(html.size(), size_t(kDepth / 2) * (std::string("<div><p></p></div>").size()) + 1);
  // The start tags fill 50000 * 8 = 400000 characters and the last of them is "<p>", so the match
  // begins at 399997.
  EXPECT_EQ(html.find("<p>x</p></div></p>"), size_t(kDepth / 2) * std::string("<div><p>").size() - 3);
  EXPECT_EQ(Text(root.get()).size(), size_t(kDepth) * 2 + 1);  // every p and div ends a line
  // The display and plain-text writers reach the innermost text as well.
  const std::string formatted = Formatted(root.get(), 0);
  // Each element has a two-character break before its start tag and another before its end tag,
  // except the innermost p, which stays on one line: hence the -2, and +1 for the x. Indent is 0
  // because at 2 the leading spaces alone would come to about 20 billion characters.
  EXPECT_EQ(formatted.size(), size_t(kDepth) * 2 * 2 + size_t(kDepth / 2) * std::string("<div><p></p></div>").size() - 2 + 1);
  EXPECT_NE(formatted.find("<p>x</p>\r\n</div>\r\n</p>"), std::string::npos);
  // 100000 nested blocks still give one line break, where WriteText gives one for each.
  EXPECT_EQ(Plain(root.get()), "x\r\n");
  auto leafRoot = Element(u"div");
  THtNode* m = leafRoot.get();
  for (int i = 0; i < kDepth; ++i) m = Add(m, u"span");
  m->AddChild(&TTextLeaf::ClassInfo())->Content = u"deep";
  EXPECT_EQ(WideToUtf8(Html(leafRoot.get())->GetInnerText()), "deep");
}

}  // namespace
}  // namespace ht
