/*
 * Checks the XML node tree by parsing short sources, writing the tree back out and comparing the
 * text, and by looking directly at nodes, links and error messages. Parse turns UTF-8 source into
 * an owned root, XML turns a node back into UTF-8, and ErrorOf turns an exception into its
 * message, so most cases reduce to comparing two strings. The tests cover escaping first, then
 * reading and writing, errors and depth limits, and finally editing, sorting, copying and derived
 * node classes. Each test builds its own trees, so no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/htutils_strings.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"

using namespace ht;

namespace {

// The caller owns the root, and raw pointers taken from the tree are valid only while that root
// lives. A parse error leaves as an exception, so no partial tree is returned here.
std::unique_ptr<THtXMLNode> Parse(std::string_view xml) { return THtXMLNode::CreateXML(Utf8ToWide(xml)); }

std::string XML(const THtXMLNode& n) { return WideToUtf8(n.GetXML()); }

// E is named by the caller and F is deduced. Only E and classes derived from it are caught;
// another exception type escapes and fails the test, so a call also checks which kind of error was
// raised.
template <class E, class F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

// ---------------------------------------------------------------------------
// XMLEncode
// ---------------------------------------------------------------------------

TEST(XMLEncode, EscapesOnlyWhatXMLNeeds) {
  struct Case {
    std::u16string in;
    std::u16string out;
  };
  const Case cases[] = {
      {u"", u""},
      {u"plain 'ASCII' \"text\"", u"plain 'ASCII' \"text\""},  // quotes stay
      {u"a < b & c", u"a &lt; b &amp; c"},
      {u"x>y", u"x&gt;y"},
      {u"a\u00A0b", u"a&#160;b"},
      {std::u16string(u"\u0000\u0007\u0008\u0009", 4), u"&#0;&#7;&#8;\u0009"},
      {u"\U0001F600!", u"&#x01F600;!"},
      {u"\U0010FFFF", u"&#x10FFFF;"},
      {u"\u00E9\u4E2D", u"\u00E9\u4E2D"},
      {std::u16string(u"a\xD800", 2), std::u16string(u"a\xD800", 2)},  // a lone surrogate is copied
      {std::u16string(u"\xDC00\xD800z", 3), std::u16string(u"\xDC00\xD800z", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XMLEncode(c.in), c.out) << WideToUtf8(c.in);
    // The appending form must give the same text as the one that returns a string.
    TFastString b;
    XMLEncodeTo(b, c.in);
    EXPECT_EQ(b.AsText(), c.out);
  }
}

TEST(XMLEncode, WrongExtraLengthStillGivesTheRightText) {
  // The true growth is 38 units: 3 for each of the six angle brackets, 4 for each of the three
  // ampersands, and 8 for the surrogate pair that becomes ten characters. The hints 1 and 1000 are
  // thus too small and too large, and neither may cut or pad the result.
  const std::u16string in = u"<<<&&&>>>\U0001F600";
  const std::u16string expected = u"&lt;&lt;&lt;&amp;&amp;&amp;&gt;&gt;&gt;&#x01F600;";
  EXPECT_EQ(XMLEncode(in, 1), expected);
  EXPECT_EQ(XMLEncode(in, 1000), expected);
  EXPECT_EQ(XMLEncode(u"a<b", 0), u"a<b");  // 0 says nothing to escape
}

// ---------------------------------------------------------------------------
// Reading and writing
// ---------------------------------------------------------------------------

TEST(XMLNode, RoundTrips) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Instructions ahead of the root are written back, each followed by CR LF, while a comment or
  // DOCTYPE there is dropped. Inside the root all of these are kept as children. Source without a
  // root element gives a node that writes as an empty string.
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<r a=\"1\"/>", "<?xml version=\"1.0\"?>\r\n<r a=\"1\"/>"},
      {"<?xml version=\"1.0\"?><?style x?><!-- c --><r/>", "<?xml version=\"1.0\"?>\r\n<?style x?>\r\n<r/>"},
      {"<r>\n  <a>x</a>\n  <b/>\n</r>", "<r><a>x</a><b/></r>"},  // layout blanks are dropped
      {"<r xml:space=\"preserve\">\n  <a>x</a> <b/>\n</r>", "<r xml:space=\"preserve\">\n  <a>x</a> <b/>\n</r>"},
      {"<r> <a xml:space=\"preserve\"> </a> </r>", "<r><a xml:space=\"preserve\"> </a></r>"},
      {"<r>  x  </r>", "<r>  x  </r>"},
      {"<r>lead<b>bold</b>tail</r>", "<r>lead<b>bold</b>tail</r>"},
      {"<r>a &lt; b &amp;&amp; c &gt; d</r>", "<r>a &lt; b &amp;&amp; c &gt; d</r>"},
      {"<r>&#160;&#x1F600;</r>", "<r>&#160;&#x01F600;</r>"},
      {"<r><!--c--><?pi x?><![CDATA[<raw> & ]]></r>", "<r><!--c--><?pi x?><![CDATA[<raw> & ]]></r>"},
      {"<r><!x y>t<!\n></r>", "<r><!x y>t<!\n></r>"},  // declarations stay declarations, blank ones too
      {"<r></r>", "<r/>"},
      {"<r/>", "<r/>"},
      {"<Root><Item ID=\"1\" id=\"2\"/></Root>", "<Root><Item ID=\"1\" id=\"2\"/></Root>"},
      {"<r b=\"2\" a=\"&lt;&quot;&amp;\"/>", "<r a=\"&lt;&quot;&amp;\" b=\"2\"/>"},  // sorted by name
      {"<r><a>1</a><a>2</a></r>", "<r><a>1</a><a>2</a></r>"},
      {"<r><a>unclosed", "<r><a>unclosed</a></r>"},  // the end of the text closes everything
      {"just text", ""},
      {"", ""},
      {"<!DOCTYPE r><r/>", "<r/>"},
      {"<r><!DOCTYPE x><a/></r>", "<r><!DOCTYPE x><a/></r>"},  // stays a declaration, not text
      {"<r/><second/>", "<r/>"},  // reading stops after the root
  };
  for (const Case& c : cases) {
    auto node = Parse(c.in);
    EXPECT_EQ(XML(*node), c.out) << c.in;
  }
}

TEST(XMLNode, ReadsStructure) {
  auto r = Parse(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>lead<b id=\"1\">bold</b>tail<!--note--><![CDATA[cd]]>"
      "<?pi body?></r>");
  ASSERT_EQ(r->ProcessingInstructions.size(), 1u);
  EXPECT_EQ(r->ProcessingInstructions[0], "xml version=\"1.0\" encoding=\"utf-8\"");
  EXPECT_EQ(r->Tag, u"r");
  EXPECT_EQ(r->NodeType, THtmlTokenKind::tkName);
  EXPECT_EQ(r->Content, u"lead");  // the first text, before any child, is the own content
  // Stops the test here on a wrong count, since the indexed checks below would otherwise raise an
  // exception.
  ASSERT_EQ(r->GetCount(), 5);
  EXPECT_EQ(r->GetNode(0)->Tag, u"b");
  EXPECT_EQ(r->GetNode(0)->GetAttribute(u"id"), u"1");
  EXPECT_EQ(r->GetNode(1)->Tag, u"");  // a later text is a text child
  EXPECT_EQ(r->GetNode(1)->Content, u"tail");
  EXPECT_EQ(r->GetNode(2)->NodeType, THtmlTokenKind::tkComment);
  EXPECT_EQ(r->GetNode(2)->Content, u"note");
  EXPECT_EQ(r->GetNode(3)->NodeType, THtmlTokenKind::tkCData);
  EXPECT_EQ(r->GetNode(4)->NodeType, THtmlTokenKind::tkProcessing);
  EXPECT_EQ(r->GetNode(4)->Content, u"pi body");
  for (int i = 0; i < r->GetCount(); ++i) {
    EXPECT_EQ(r->GetNode(i)->Parent, r.get());
    // A class is identified by the address of its class info, so the pointers are compared.
    EXPECT_EQ(&r->GetNode(i)->ClassType(), &THtXMLNode::ClassInfo());
  }
  // The text of b, "bold", is missing as well: nested elements are not descended into, only the
  // own content and the text and CDATA children are joined.
  EXPECT_EQ(r->GetNodeText(), u"leadtailcd");  // comments and processing instructions are no text
  EXPECT_EQ(r->GetInnerXML(), u"lead<b id=\"1\">bold</b>tail<!--note--><![CDATA[cd]]><?pi body?>");
  EXPECT_EQ(r->GetNode(1)->GetInnerXML(), u"");  // a text node

  auto p = Parse("<r xml:space=\"preserve\"> <a/></r>");
  EXPECT_TRUE(p->PreserveSpace);
  // The flag marks the element that carries the attribute; the child does not get it set.
  EXPECT_FALSE(p->GetNode(0)->PreserveSpace);
  EXPECT_EQ(p->Content, u" ");
}

TEST(XMLNode, NamesAreCaseSensitive) {
  auto r = Parse("<Data><Row ID=\"upper\" id=\"lower\"/><row/></Data>");
  EXPECT_EQ(r->Tag, u"Data");
  // "Data" and "data" share a hash, so an equal hash does not prove equal names. Lookups must
  // still compare the names themselves, as the failed search for "ROW" below shows.
  EXPECT_EQ(r->TagHash, RSHash(u"data"));  // the hash still folds case
  THtXMLNode* row = r->FindNode(u"Row");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetAttribute(u"ID"), u"upper");
  EXPECT_EQ(row->GetAttribute(u"id"), u"lower");
  EXPECT_EQ(row->Attributes->Count(), 2);
  EXPECT_EQ(r->FindNode(u"row"), r->GetNode(1));
  EXPECT_EQ(r->FindNode(u"ROW"), nullptr);
  EXPECT_EQ(r->ChildByAttribute("id", u"lower"), row);
  EXPECT_EQ(r->ChildByAttribute("Id", u"lower"), nullptr);
  // Attributes made through the node are case-sensitive as well.
  r->SetAttributeValue(u"A", u"1");
  r->SetAttributeValue(u"a", u"2");
  EXPECT_EQ(XML(*r), "<Data A=\"1\" a=\"2\"><Row ID=\"upper\" id=\"lower\"/><row/></Data>");
}

TEST(XMLNode, SwitchesToUTF8OnADeclarationInsideTheTree) {
  // Text read byte by byte ("\xC3\xA9" is the UTF-8 of U+00E9) is decoded
  // again once a declaration names UTF-8.
  const std::u16string text = u"<r><?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00C3\u00A9</a></r>";
  // The wide text goes in directly, because Parse would decode UTF-8 first. The units C3 and A9
  // stand for two bytes, and decoding them as UTF-8 gives U+00E9.
  auto r = THtXMLNode::CreateXML(text);
  EXPECT_EQ(r->FindNode(u"a")->Content, u"\u00E9");
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

TEST(XMLNode, ErrorTexts) {
  struct Case {
    const char* in;
    const char* error;
  };
  // The position is one-based and lies just past the ">" of the wrong closing tag. "<a></b>" has 7
  // characters, so it reports 8. The last row fails on letter case alone.
  const Case cases[] = {
      {"<a></b>", "Tag order error: /a expected, /b found at position 8"},
      {"<a><b></a>", "Tag order error: /b expected, /a found at position 11"},
      {"  <x>\n<y>text</Y></x>", "Tag order error: /y expected, /Y found at position 18"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf<EHtXML>([&] { Parse(c.in); }), c.error) << c.in;

  auto r = Parse("<r><a/><b/></r>");
  EXPECT_EQ(ErrorOf<EHtXML>([&] { r->GetNode(2); }), "Node index 2 out of range");
  EXPECT_EQ(ErrorOf<EHtXML>([&] { r->GetNode(-1); }), "Node index -1 out of range");
  EXPECT_EQ(ErrorOf<EHtXML>([&] { r->DeleteNode(5); }), "Node index 5 out of range");
  EXPECT_EQ(ErrorOf<EHtXML>([&] { r->InsertNode(3, std::make_unique<THtXMLNode>()); }), "Node index 3 out of range");
  // A node without children has to report the bad index too, rather than reach into a child list
  // that was never made.
  THtXMLNode empty;
  EXPECT_EQ(ErrorOf<EHtXML>([&] { empty.GetNode(0); }), "Node index 0 out of range");

  // The strict parser's errors pass through unchanged.
  EXPECT_NE(ErrorOf<EHtmlParserException>([] { Parse("<r a=b/>"); }), "no error");
  EXPECT_NE(ErrorOf<EHtmlParserException>([] { Parse("<r><1/></r>"); }), "no error");
}

TEST(XMLNode, KeepsWhatWasReadBeforeAnError) {
  THtXMLNode n;
  // LoadXML fills an existing node, so what was read can still be inspected after the throw. The
  // unclosed b is already attached, which makes two children.
  EXPECT_THROW(n.LoadXML(u"<r x=\"1\"><a>one</a><b></c></r>"), EHtXML);
  EXPECT_EQ(n.Tag, u"r");
  EXPECT_EQ(n.GetAttribute(u"x"), u"1");
  ASSERT_EQ(n.GetCount(), 2);
  EXPECT_EQ(n.GetNode(0)->Content, u"one");
}

// Reading is bounded by a nesting limit; writing, copying and freeing work
// without recursion, so deep trees built by program are fine too.
TEST(XMLNode, DeepInput) {
  std::u16string deep;
  for (int i = 0; i < 100000; ++i) deep += u"<a>";
  // Level 4097 is the first one refused: 4097 tags of 3 characters end at 12291, and the one-based
  // position after them is 12292.
  EXPECT_EQ(ErrorOf<EHtXML>([&] { THtXMLNode::CreateXML(deep); }),
            "XML nesting deeper than 4096 levels at position 12292");

  std::u16string limit;
  for (int i = 0; i < kMaxXMLNesting; ++i) limit += u"<a>";
  auto ok = THtXMLNode::CreateXML(limit);
  // Exactly the limit is accepted. Each of the 4095 outer elements costs 7 characters and the
  // innermost "<a/>" costs 4, 28669 in all.
  EXPECT_EQ(ok->GetXML().size(), size_t(kMaxXMLNesting - 1) * 7 + 4);  // "<a>" ... "<a/>" ... "</a>"

  THtXMLNode root;
  root.SetTag(u"r");
  THtXMLNode* n = &root;
  // Add returns the new child, so every step goes one level deeper.
  for (int i = 0; i < 100000; ++i) n = n->Add("a");
  n->Content = u"x";
  n->SetAttributeValue(u"k", u"v");
  const WString xml = root.GetXML();
  // The 3 and the 4 are the tags of r, the 6 is the attribute with its leading blank, and the 1 is
  // the content "x".
  EXPECT_EQ(xml.size(), 3 + 100000 * 7 + 6 + 1 + 4);  // the innermost carries k="v"
  auto copy = root.Clone();
  EXPECT_EQ(copy->GetXML(), xml);
  THtXMLNode assigned;
  assigned.Assign(root);
  EXPECT_EQ(assigned.GetXML(), xml);
  root.RemoveNamespacePrefixes();
  // Only the innermost element has k, so the search has to reach the bottom of the tree to find
  // "x".
  EXPECT_EQ(root.GetXPathValue("//a[@k]"), u"x");
}

// ---------------------------------------------------------------------------
// Building, copying
// ---------------------------------------------------------------------------

TEST(XMLNode, AddBuildsPaths) {
  THtXMLNode root;
  root.SetTag(u"r");
  // Creates one element per path step and returns the last.
  THtXMLNode* c = root.Add("a/b/c");
  EXPECT_EQ(c->Tag, u"c");
  EXPECT_EQ(c->NodeType, THtmlTokenKind::tkName);
  EXPECT_EQ(c->Parent->Parent->Parent, &root);
  root.Add("a")->SetAttributeValue(u"n", u"2");  // existing children are not reused
  c->Content = u"x & y";
  EXPECT_EQ(XML(root), "<r><a><b><c>x &amp; y</c></b></a><a n=\"2\"/></r>");
  EXPECT_EQ(root.FindNode(u"a/b/c"), c);

  // The new node gets its Parent link but is not in the child list; the caller owns it until
  // InsertNode takes it over.
  auto made = THtXMLNode::CreateNode(u"m", &root, u"text");
  EXPECT_EQ(made->Parent, &root);
  EXPECT_EQ(root.GetCount(), 2);  // not added
  THtXMLNode* m = root.InsertNode(0, std::move(made));
  EXPECT_EQ(root.GetNode(0), m);
  EXPECT_EQ(root.GetNode(0)->NextSibling, root.GetNode(1));
  // Extracting hands ownership back and clears Parent. The variable must stay alive, because m is
  // used until the end of the test.
  std::unique_ptr<THtNode> taken = root.ExtractNode(m);
  EXPECT_EQ(taken.get(), m);
  EXPECT_EQ(m->Parent, nullptr);
  EXPECT_EQ(root.ExtractNode(m), nullptr);
  root.DeleteNode(1);
  EXPECT_EQ(XML(root), "<r><a><b><c>x &amp; y</c></b></a></r>");
  // Writes the link alone: the child count below stays 1.
  THtXMLNode::SetParentField(m, &root);
  EXPECT_EQ(m->Parent, &root);
  EXPECT_EQ(root.GetCount(), 1);
}

TEST(XMLNode, NodeTextAndNamespaces) {
  auto r = Parse("<x:r><x:a>one<y:b/>two</x:a><c/></x:r>");
  THtXMLNode* a = r->GetNode(0);
  EXPECT_EQ(a->GetNodeText(), u"onetwo");
  // Replaces the own content only; the later text child "two" stays, as the output below shows.
  a->SetNodeText(u"ONE");
  EXPECT_EQ(a->Content, u"ONE");
  auto e = Parse("<r><b/>tail</r>");
  e->SetNodeText(u"T");  // empty own content: the first text child takes it
  EXPECT_EQ(XML(*e), "<r><b/>T</r>");
  r->RemoveNamespacePrefixes();
  EXPECT_EQ(XML(*r), "<x:r><a>ONE<b/>two</a><c/></x:r>");  // the node itself keeps its prefix
  EXPECT_EQ(r->GetXPathValue("a/b/.."), u"ONEtwo");
}

TEST(XMLNode, SortNodes) {
  auto r = Parse("<r><i k=\"b\" n=\"10\"/><i k=\"a\" n=\"9\"/><i k=\"c\" n=\"1\"/></r>");
  r->SortNodes(u"k", false);
  EXPECT_EQ(XML(*r), "<r><i k=\"a\" n=\"9\"/><i k=\"b\" n=\"10\"/><i k=\"c\" n=\"1\"/></r>");
  // Descending by value gives 10, 9, 1. Compared as text, "9" would come first.
  r->SortNodes(u"n", true, THtSortMode::smNumber);
  EXPECT_EQ(XML(*r), "<r><i k=\"b\" n=\"10\"/><i k=\"a\" n=\"9\"/><i k=\"c\" n=\"1\"/></r>");
  // Sorting must also relink the siblings, not just reorder the list.
  EXPECT_EQ(r->GetNode(0)->NextSibling, r->GetNode(1));
  THtXMLNode empty;
  empty.SortNodes(u"k", false);
  // Sorting a childless node must not create a list.
  EXPECT_EQ(empty.Nodes, nullptr);
}

TEST(XMLNode, CloneCopiesEverything) {
  auto r = Parse("<r A=\"1\" a=\"2\" xml:space=\"preserve\"> <b>t</b><!--c--><?p q?><![CDATA[d]]>tail</r>");
  const std::string before = XML(*r);
  auto c = r->Clone();
  EXPECT_EQ(XML(*c), before);  // comments, processing instructions and CDATA stay what they are
  EXPECT_TRUE(c->PreserveSpace);
  // Without this, "A" and "a" could not be kept apart in the copy.
  EXPECT_TRUE(c->Attributes->IsCaseSensitive());
  EXPECT_EQ(c->GetNode(1)->NodeType, THtmlTokenKind::tkComment);
  EXPECT_EQ(c->GetNode(0)->Parent, c.get());
  EXPECT_EQ(c->Parent, nullptr);
  // Independent of the original.
  c->GetNode(0)->Content = u"changed";
  c->SetAttributeValue(u"A", u"x");
  EXPECT_EQ(XML(*r), before);
  // The instruction inside the root is a child node, not an entry in this list.
  EXPECT_TRUE(c->ProcessingInstructions.empty());
}

TEST(XMLNode, Assign) {
  auto src = Parse("<src k=\"v\">lead<a x=\"1\">t</a><!--c-->tail</src>");
  THtXMLNode dst;
  // Gives the target old attributes and children, so that leftovers would show in the output.
  dst.LoadXML(u"<old o=\"1\"><gone/></old>");
  dst.Assign(*src);
  // Text children and comments survive the copy; the own content comes along.
  EXPECT_EQ(XML(dst), "<src k=\"v\">lead<a x=\"1\">t</a><!--c-->tail</src>");
  EXPECT_EQ(dst.GetNode(0)->Parent, &dst);
  EXPECT_EQ(XML(*src), XML(dst));

  // From itself, and from a node inside itself.
  dst.Assign(dst);
  EXPECT_EQ(XML(dst), XML(*src));
  // The source belongs to the children being replaced, so it must be read before they are freed.
  // The target takes over its tag, attributes and content.
  dst.Assign(*dst.GetNode(0));
  EXPECT_EQ(XML(dst), "<a x=\"1\">t</a>");

  // AssignAttributes replaces only when the source has attributes.
  auto plain = Parse("<p/>");
  dst.AssignAttributes(*plain);
  EXPECT_EQ(dst.GetAttribute(u"x"), u"1");
  dst.AssignAttributes(*src);
  // The old x is gone, so the attributes are replaced and not merged; the tag and content stay.
  EXPECT_EQ(XML(dst), "<a k=\"v\">t</a>");
  dst.AssignAttributes(dst);
  EXPECT_EQ(XML(dst), "<a k=\"v\">t</a>");
}

// Assign keeps each child's class; Clone makes plain XML nodes.
namespace {
class TMathNode : public THtXMLNode {
  HT_DECLARE_NODE_CLASS(TMathNode)

 public:
  // Decides the class of child nodes. Ignoring the name and giving this same class makes the whole
  // tree below such a root TMathNode.
  const THtNodeClass* GetNodeClass(WStringView, THtNode*) override { return &TMathNode::ClassInfo(); }
};
HT_DEFINE_NODE_CLASS(TMathNode, THtXMLNode)
}  // namespace

TEST(XMLNode, DerivedClasses) {
  // The second argument sets the class of the root only; its children get theirs through
  // GetNodeClass.
  auto m = THtXMLNode::CreateXML(u"<math><mi>x</mi><mo>+</mo></math>", &TMathNode::ClassInfo());
  EXPECT_EQ(&m->ClassType(), &TMathNode::ClassInfo());
  EXPECT_EQ(&m->GetNode(0)->ClassType(), &TMathNode::ClassInfo());
  THtXMLNode target;
  // The target is a plain node, so the child class checked next can only have come from the
  // source.
  target.Assign(*m);
  EXPECT_EQ(&target.GetNode(1)->ClassType(), &TMathNode::ClassInfo());
  EXPECT_EQ(&m->Clone()->GetNode(1)->ClassType(), &THtXMLNode::ClassInfo());
  EXPECT_EQ(&m->Add("mn")->ClassType(), &TMathNode::ClassInfo());
}
