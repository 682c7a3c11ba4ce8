// The node classes of the library: nodes and their children, node lists,
// XML and HTML nodes, named indexed properties, and references to nodes
// that their tree has freed.
#include <gtest/gtest.h>

#include <memory>

#include "base/htinit.h"
#include "markup/htmlpars_nodelist.h"
#include "script/htscriptparse.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;

namespace {

// Runs short scripts against a small HTML tree and compares everything they print with an expected
// text. SetUp builds a fresh tree and a list of its three paragraphs for each test, and Run hands
// both to a new parser as "root" and "list". Errors end up in the same output string as printed
// text, so a test can expect either, or one after the other.
class LibraryNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    HtInitialize(nullptr, {&HtScriptUnit()});
    root_ = std::make_unique<THtmlNode>();
    root_->SetInnerHTML(u"<p id=\"b\">two</p><p id=\"a\">one</p><p id=\"c\">three</p>");
    list_ = THtNodeList::CreateResult();
    // Document order, so the ids read b, a, c; the expected texts below rely on this unsorted
    // order.
    for (int32_t i = 0; i < root_->Nodes->GetCount(); ++i) list_->Add(root_->Nodes->GetNode(i));
  }
  void TearDown() override {
    // The list goes before the tree whose nodes were added to it, and HtFinalize comes last, after
    // both are gone.
    THtScriptObjects::Release(list_.get());
    list_.reset();
    root_.reset();
    HtFinalize();
  }

  // Runs Text with "root" (the tree) and "list" (its three paragraphs); the
  // output, or "error: " and the message's first line.
  std::string Run(std::string_view Text, uint8_t Profile = HtProfileRestricted) {
    // Each call has its own parser, so script variables do not carry over, but changes to the tree
    // stay for later calls in the same test.
    THtScriptParser s(Utf8ToWide(Text));
    s.Profile = Profile;
    std::string out;
    RegisterCorpusLibrary(s, out);
    s.AddObject(u"root", root_.get(), root_->ClassType());
    s.AddObject(u"list", list_.get(), list_->ClassType());
    try {
      s.Run();
    } catch (const std::exception& e) {
      std::string m = e.what();
      // Drops the position, so expected texts need not change when a script's line layout does.
      if (size_t cut = m.find(" at line"); cut != std::string::npos) m.resize(cut);
      // Appended, not assigned: what the script printed before it failed stays in front of the
      // error.
      out += "error: " + m;
    }
    return out;
  }

  std::unique_ptr<THtmlNode> root_;
  IHtNodeList list_;
};

struct TNodeCase {
  const char* Text;
  const char* Expected;
};

}  // namespace

// In the second case Add('e/f') makes two levels and returns the inner one: 'g' is then read back
// through Nodes[2].Nodes[0], whose grandparent is x.
TEST_F(LibraryNodes, NamedIndexedPropertiesReadAndWrite) {
  const TNodeCase cases[] = {
      {"var l: TStringList; begin l := TStringList.Create; l.Add('a=1'); l.Values['b'] := '2';"
       " WriteLn(l.Values['a'], l.Values['b'], l.Names[1], l.Items[0], l[1]); l.Items[0] := 'x'; WriteLn(l.Text); end",
       "12ba=1b=2\nx\r\nb=2\r\n\n"},
      {"var x: THtXMLNode; begin x := THtXMLNode.Create('<r a=\"1\"><c/><d b=\"2\"/></r>');"
       " WriteLn(x['a'], x.Attr['a'], x.Nodes[1]['b']); x['a'] := '5'; x.Add('e/f')['g'] := 'h';"
       " WriteLn(x.Nodes[2].Nodes[0]['g'], x['a'], x.Nodes[2].Nodes[0].Parent.Parent = x); end",
       "112\nh5TRUE\n"},
      {"var x: THtXMLNode; begin x := THtXMLNode.Create('<r/>'); WriteLn(x.Nodes[3]); end",
       "error: List index out of bounds (3)"},
  };
  for (const TNodeCase& c : cases) EXPECT_EQ(Run(c.Text), c.Expected) << c.Text;
}

TEST_F(LibraryNodes, NodesListsAndInnerHtml) {
  // The cases share one tree and run in order; the fifth gives the first paragraph new content,
  // which later cases would see.
  const TNodeCase cases[] = {
      {"WriteLn(root.ChildNodes[1].GetAttribute('id'), ' ', root.ChildNodes[0].Parent = root, ' ', list.Count)",
       "a TRUE 3\n"},
      {"var n: THtNode; begin for n in root do Write(n.GetAttribute('id')); WriteLn(''); end", "bac\n"},
      {"var n: THtNode; begin for n in list do Write(n.GetAttribute('id')); WriteLn(''); end", "bac\n"},
      {"WriteLn(root.ChildNodes[3])", "error: List index out of bounds (3)"},
      {"var l: THtNodeList; begin l := root.ChildNodes[0].ToggleClass('k'); l.SetAttr('title', 't');"
       " l.attr['data-x'] := '1'; WriteLn(l.Count, ' ', l.attr['title'], l.attr['data-x'], ' ', list.attr['id']);"
       " l.HTML := '<i>z</i>'; WriteLn(l.HTML, ' ', list.First.Count); end",
       "1 t1 b,a,c\n<i>z</i> 1\n"},
      {"var h: THtmlNode; begin h := THtmlNode.Create; h.InnerHTML := '<b>x</b>';"
       " WriteLn(h.InnerHTML, ' ', h.ChildNodes[0].ChildNodes[0].Parent.Parent = h); end",
       "<b>x</b> TRUE\n"},
      {"var l: THtNodeList; begin l := THtNodeList.Create; WriteLn(l.Count, '[', l.HTML, ']'); end", "0[]\n"},
      {"WriteLn($('p', root).Count)", "0\n"},
  };
  for (const TNodeCase& c : cases) EXPECT_EQ(Run(c.Text), c.Expected) << c.Text;
}

// ById compares ascending and the false argument turns that round, so b, a, c becomes c, b, a. The
// output is read from root, not from the list, to show that the nodes themselves moved.
TEST_F(LibraryNodes, SortElementsByAScriptFunctionMovesTheNodesInTheDocument) {
  EXPECT_EQ(Run("function ById(a, b: THtNode): integer; begin Result := CompareText(a.GetAttribute('id'), "
                "b.GetAttribute('id')); end;\n"
                "begin list.SortElements(@ById, false); WriteLn(root.InnerHTML); end"),
            "<p id=\"c\">three</p><p id=\"b\">two</p><p id=\"a\">one</p>\n");
}

// Setting InnerHTML replaces the paragraph that n refers to. The first read prints b, the second
// must raise a script error.
TEST_F(LibraryNodes, ReferenceToAFreedNodeIsAnErrorNotAUseAfterFree) {
  EXPECT_EQ(Run("var n: THtNode; begin n := root.ChildNodes[0]; WriteLn(n.GetAttribute('id'));"
                " root.InnerHTML := '<i>new</i>'; WriteLn(n.GetAttribute('id')); end"),
            "b\nerror: Invalid object reference");
}

TEST_F(LibraryNodes, OnlyTrustedScriptsCreateScripts) {
  const char* text = "var s: THtScriptParser; begin s := THtScriptParser.Create('WriteLn(1)'); WriteLn(Assigned(s)); end";
  EXPECT_EQ(Run(text, HtProfileFull), "TRUE\n");
  // Run defaults to the restricted profile; only the presence of an error is checked, not its
  // wording.
  EXPECT_NE(Run(text).find("error: "), std::string::npos);
}
