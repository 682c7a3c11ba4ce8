#include <gtest/gtest.h>

#include <string>

#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"
#include "markup/htxml_xpath.h"

using namespace ht;

namespace {

// A data packet: rows of cells with attributes, a list, links, mixed text.
constexpr char16_t kPacket[] =
    u"<DATAPACKET>\n"
    u"  <table id=\"t\">\n"
    u"    <tr><td class=\"x\">1</td><td class=\"x\" hidden=\"\">2</td><td>3</td></tr>\n"
    u"    <tr><td class=\"x\" span=\"3\">4</td><td span=\"abc\">5</td></tr>\n"
    u"  </table>\n"
    u"  <ul><li>a</li><li>b</li><p>p</p></ul>\n"
    u"  <links><a href=\"h1\">first</a><a>none</a><a href=\"h3\">third</a></links>\n"
    u"  <para>lead<b>bold</b>tail<!--note--></para>\n"
    u"  <nest><td>outer<td>inner</td></td></nest>\n"
    u"</DATAPACKET>";

class XPathTest : public ::testing::Test {
 protected:
  XPathTest() : root(THtXMLNode::CreateXML(kPacket)) {}

  // The GetText of each selected node, joined with "|".
  std::string List(const std::string& path, THtNode* from = nullptr, THtNode* context = nullptr) {
    IHtNodeList list = (from ? from : root.get())->SelectNodes(path, false, context);
    std::string out;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      if (i) out += '|';
      out += WideToUtf8(list->GetNode(i)->GetText());
    }
    return out;
  }
  std::string Value(const std::string& path, THtNode* from = nullptr, THtNode* context = nullptr) {
    return WideToUtf8((from ? from : root.get())->SelectValue(path, context));
  }
  THtNode* Node(const char16_t* path) { return root->FindChild(path); }

  std::unique_ptr<THtXMLNode> root;
};

TEST_F(XPathTest, ListQueries) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"table/tr/td", "1|2|3|4|5"},  // every cell of every row, in document order
      {"table//td", "1|2|3|4|5"},
      {"//td", "1|2|3|4|5|outerinner|inner"},  // any depth, nested matches too
      {"nest//td", "outerinner|inner"},
      {"./table/tr/td", "1|2|3|4|5"},
      {"links/a[@href]", "first|third"},
      {"links/a/@href", "first|third"},  // an attribute step lists its owners
      {"ul/li[0]", "a"},                 // [0] is the first element child
      {"ul/li[1]", "b"},
      {"ul/p[2]", "p"},
      {"ul/li[last()]", ""},  // the last element child is a p
      {"ul/p[LAST()]", "p"},
      {"table/tr/td[1]", "2|5"},
      {"table/tr/td[@class=\"x\" and not @hidden]", "1|4"},
      {"table/tr/td[@class='x' or @span]", "1|2|4|5"},
      {"table/tr/td[not @class]", "3|5"},
      {"table/tr/td[@class != \"x\"]", "3|5"},
      {"table/tr/td[@span > 2]", "4"},  // integers; "abc" compares false
      {"table/tr/td[@span >= 3]", "4"},
      {"table/tr/td[@span < 4]", "4"},
      {"table/tr/td[@span <= 2]", ""},
      {"table/tr/td[3 = @span]", "4"},
      {"table/tr/td[@span = '3']", "4"},
      {"table/tr/td[@span > -1]", "4"},
      {"table/tr/td[@hidden=\"\"]", "2"},  // an empty right side tests existence
      {"table/tr/td[text()]", "1|2|3|4|5"},
      {"table/tr/td[\"lit\"]", "1|2|3|4|5"},  // a non-empty literal holds
      {"table/tr/td[\"\"]", ""},
      {"table/tr[td/@span]", "45"},      // a path operand tests existence
      {"table/tr[td = \"1\"]", "123"},   // a path operand's value is its first match
      {"table/tr[td = '4' or td = '1']", "123|45"},
      {"para/text()", "tail"},  // the comment is no text node
      {"para/*", "bold|tail|note"},
      {"ul/*[0]", "a"},
      {"table/tr/td/..", "123|45"},  // each row once
      {"", ""},
      {"nosuch", ""},
      {"TABLE/tr/td", ""},  // names are case-sensitive
      {"links/a[@HREF]", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.path), c.expected) << c.path;
}

TEST_F(XPathTest, ValueQueries) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"links/a", "first"},         // the first match within one parent
      {"links/a/@href", "h3"},      // each later branch replaces the answer
      {"links/a[@href]/@href", "h3"},
      {"links/a[1]/@href", ""},     // present but without the attribute
      {"table/tr/td", "4"},         // the first cell of the last row
      {"//td", "inner"},            // a deeper match replaces its ancestor's
      {"table/@id", "t"},
      {"@id", ""},                  // the root has no id
      {"table/tr[1]/td[1]", "5"},
      {"para", "leadboldtailnote"},
      {"", ""},
      {"nosuch", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.path), c.expected) << c.path;
}

TEST_F(XPathTest, ParentCurrentAndAbsolutePaths) {
  THtNode* cell = Node(u"table/tr/td");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(Value("..", cell), "123");
  EXPECT_EQ(Value("../../tr/td", cell), "4");
  EXPECT_EQ(Value("current", cell, Node(u"ul")), "abp");
  EXPECT_EQ(Value("current", cell), "1");  // the node itself without a context
  EXPECT_EQ(Value("@class", cell), "x");
  // A value query that begins with "/" starts at the root; a list query
  // starts at the node.
  EXPECT_EQ(Value("/links/a", cell), "first");
  EXPECT_EQ(List("/links/a", cell), "");
  EXPECT_EQ(List("//td", Node(u"table/tr")), "1|2|3");
  // "current" inside a predicate names the context node.
  EXPECT_EQ(List("table/tr/td[@span = current/@span]", nullptr, cell), "1|2|3");
  THtNode* spanCell = root->FindByAttribute(u"td", u"span", u"3");
  EXPECT_EQ(List("table/tr/td[@span = current/@span]", nullptr, spanCell), "4");
  EXPECT_EQ(List("..", root.get()), "");  // no parent
}

TEST_F(XPathTest, FirstOnlyStopsAtTheFirstMatch) {
  IHtNodeList list = SelectNodes(root.get(), "//td", true);
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetNode(0)->GetText(), u"1");
  EXPECT_FALSE(list->OwnsObjects());
  EXPECT_EQ(SelectNodes(root.get(), "table/tr/td[@span]/@span", true)->GetCount(), 1);
}

TEST_F(XPathTest, ParsedSteps) {
  TXPathProcessor p(u"/./a//b[@x=\"a/b[c]\" and not @y]/@z/*/../current/text()");
  EXPECT_TRUE(p.Absolute);
  ASSERT_EQ(p.Steps.size(), 7u);
  EXPECT_EQ(p.Steps[0].Name, u"a");
  EXPECT_TRUE(p.Steps[1].Descendants);
  EXPECT_EQ(p.Steps[1].Name, u"b");  // the slash inside the quoted literal does not end the step
  ASSERT_EQ(p.Steps[1].Conditions.size(), 2u);
  const TXCondition& c0 = p.Steps[1].Conditions[0];
  EXPECT_TRUE(c0.LeftIsAttribute);
  EXPECT_EQ(c0.Left, u"x");
  EXPECT_TRUE(c0.RightIsLiteral);
  EXPECT_EQ(c0.Right, u"a/b[c]");
  EXPECT_EQ(p.Steps[1].Conditions[1].Join, TXPathJoin::xjAndNot);
  EXPECT_EQ(p.Steps[2].Kind, TXPathStepKind::xkAttribute);
  EXPECT_EQ(p.Steps[2].Name, u"z");
  EXPECT_EQ(p.Steps[3].Kind, TXPathStepKind::xkAny);
  EXPECT_EQ(p.Steps[4].Kind, TXPathStepKind::xkParent);
  EXPECT_EQ(p.Steps[5].Kind, TXPathStepKind::xkCurrent);
  EXPECT_EQ(p.Steps[6].Kind, TXPathStepKind::xkChild);
  EXPECT_EQ(p.Steps[6].Name, u"");
  EXPECT_EQ(p.Steps[5].Next, &p.Steps[6]);
  EXPECT_EQ(p.Steps[6].Next, nullptr);
}

// Text that does not parse into the expected parts matches nothing, and
// nothing raises.
TEST_F(XPathTest, MalformedExpressionsMatchNothing) {
  const char* paths[] = {"[", "]]]", "td[", "table/tr/td[!]", "table/tr/td[@a!b]", "table/tr/td[=]",
                         "a[\"unterminated]", "//", "///", "table/tr/td[99999999999]", "@", "*[last(]"};
  for (const char* path : paths) {
    EXPECT_NO_THROW(List(path)) << path;
    EXPECT_NO_THROW(Value(path)) << path;
  }
  EXPECT_EQ(List("table/tr/td[!]"), "");
  EXPECT_EQ(List("table/tr/td[99999999999]"), "");
  // Predicates nested beyond the limit are not parsed and match nothing.
  std::string deep = "table";
  for (int i = 0; i < 200; ++i) deep += "[tr";
  deep += std::string(200, ']');
  EXPECT_EQ(List(deep), "");
  EXPECT_EQ(SelectNodes(root.get(), "table[tr[td[@span]]]")->GetCount(), 1);
  EXPECT_EQ(SelectNodes(root.get(), "table[tr[td[@nope]]]")->GetCount(), 0);
}

// The "//" walk keeps its own stack: 100,000 nested nodes do not reach the
// call stack.
TEST(XPathDeep, DescendantSearchOverDeepTree) {
  THtXMLNode root;
  THtXMLNode* n = &root;
  constexpr int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) n = n->Add("a");
  n->Add("b")->Content = u"leaf";
  EXPECT_EQ(SelectNodes(&root, "//a")->GetCount(), kDepth);
  EXPECT_EQ(SelectNodes(&root, "//b")->GetCount(), 1);
  EXPECT_EQ(SelectValue(&root, "//b"), u"leaf");
  // Only the last match's text is gathered, not that of every nested match.
  EXPECT_EQ(SelectValue(&root, "//a"), u"leaf");
  EXPECT_EQ(SelectValue(&root, "//a/.."), u"leaf");
  EXPECT_EQ(SelectNodes(&root, "//a[b]")->GetCount(), 1);
  EXPECT_EQ(SelectNodes(&root, "//a[0]/..", true)->GetCount(), 1);
}

}  // namespace
