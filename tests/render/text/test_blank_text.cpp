// Blank text between the blocks of markup (the line ends and indentation
// of a page's source): before a block-level box it lays out nothing, so a
// page of many paragraphs keeps no block for each, and the page looks as
// if the blanks were not there. Blanks before inline content, a float or
// the end of their block keep their usual layout.
#include <gtest/gtest.h>

#include <string>

#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

class BlankTextTest : public SelectionPageTest {
 protected:
  // The picture of Body; every blank text of a block's own content before
  // a block-level box has laid out nothing (no block, no caret stop).
  QImage PictureOf(const std::string& Body) {
    Load(Body);
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode()) {
      auto* t = dynamic_cast<TTextElement*>(n);
      if (!t || t->Content.find_first_not_of(u" \n\t") != WString::npos || t->Content.empty()) continue;
      TElement* next = t->NextSiblingElement();
      const bool beforeBlock = next && IsInFlowBlockBox(next) && t->GetParentElement() == t->ContainingBlock;
      if (!beforeBlock) continue;
      EXPECT_TRUE(t->LineBlocks.empty()) << Body;
      EXPECT_FALSE(t->IsCaretStop()) << Body;
    }
    return Picture;
  }
};

TEST_F(BlankTextTest, PagesLookAsWithoutTheBlanks) {
  struct Case {
    const char* WithBlanks;
    const char* Without;
  } cases[] = {
      {"<p>one</p>\n<p>two</p>\n", "<p>one</p><p>two</p>"},
      {"\n  <h2>Title</h2>\n  <p>one <b>bold</b></p>\n\n  <ul>\n    <li>item</li>\n  </ul>\n",
       "<h2>Title</h2><p>one <b>bold</b></p><ul><li>item</li></ul>"},
      {"<div>\n <div style='margin:10px'>a</div>\n <table><tr>\n<td>c</td>\n</tr></table>\n</div>",
       "<div><div style='margin:10px'>a</div><table><tr><td>c</td></tr></table></div>"},
      // After inline content the blank ends the line either way.
      {"<span>in</span>\n<p>two</p>", "<span>in</span><p>two</p>"},
      // Before inline content, a float or a positioned box: laid out as usual.
      {"<p>one</p>\n<span>in</span> \n<em>more</em>", "<p>one</p><span>in</span> <em>more</em>"},
      {"<p>one</p>\n<div style='float:left'>f</div>\n<p>two</p>", "<p>one</p><div style='float:left'>f</div><p>two</p>"},
  };
  for (const Case& c : cases) {
    const QImage with = PictureOf(c.WithBlanks);
    const QImage without = PictureOf(c.Without);
    EXPECT_TRUE(with == without) << c.WithBlanks;
  }
}

// A block that goes or comes beside a blank: the next layout gives the
// blank what its new neighbours ask for.
TEST_F(BlankTextTest, LaysOutAgainWhenItsNeighbourChanges) {
  Load("<div id='d'>x<p id='p'>two</p>\n<p id='q'>three</p></div>");
  TTextElement* blank = nullptr;
  for (THtNode* n = Doc->GetNextNode(); n && !blank; n = n->GetNextNode())
    if (auto* t = dynamic_cast<TTextElement*>(n); t && t->Content == u"\n") blank = t;
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(blank->LineBlocks.empty());
  // The block after it becomes inline: the blank is a space before it.
  Id(u"q")->SetAttribute(u"style", u"display:inline");
  Repaint();
  EXPECT_FALSE(blank->LineBlocks.empty());
  Id(u"q")->SetAttribute(u"style", u"");
  Repaint();
  EXPECT_TRUE(blank->LineBlocks.empty());
  EXPECT_FALSE(blank->IsCaretStop());
}

}  // namespace
}  // namespace ht
