// The chain of line blocks of a flow across tree changes between layouts:
// laid-out inline content moved to another block, detached, freed or laid
// out again with fewer blocks never leaves a flow pointing at freed blocks.
// The faults these catch are reads of freed memory (AddressSanitizer).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/htmldraw_document.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_text.h"
#include "tests/render/text/text_layout_fixture.h"

namespace ht {
namespace {

using BlockChainTest = TextLayoutTest;

TElement* ById(THtDocument& Doc, const char16_t* Id) {
  return static_cast<TElement*>(Doc.FindByAttribute(u"", u"id", Id));
}

// Every block of the flow's chain is one of its element's blocks, the links
// run both ways and the ends are the chain's ends.
void ExpectSoundChain(TElement* Block) {
  ASSERT_TRUE(Block->Flow);
  TFlow& flow = *Block->Flow;
  THtLineBlock* last = nullptr;
  int32_t count = 0;
  for (THtLineBlock* b = flow.FirstBlock; b; b = b->Next, ++count) {
    ASSERT_LT(count, 10000);
    EXPECT_EQ(b->Previous, last);
    EXPECT_EQ(b->Flow, &flow);
    ASSERT_TRUE(b->Element);
    bool owned = false;
    for (const auto& own : b->Element->LineBlocks) owned |= own.get() == b;
    EXPECT_TRUE(owned);
    last = b;
  }
  EXPECT_EQ(flow.LastBlock, last);
}

const char16_t* const kTwoBlocks =
    u"<div id=a>one <span id=s>two <b>three</b></span></div>"
    u"<div id=b>four <i id=i>five</i> six</div>";

// Laid-out inline content at the end of one block's chain (its last blocks)
// moves or leaves, is freed, and both blocks are laid out again.
TEST_F(BlockChainTest, MovedDetachedAndFreedContentLeavesTheOldFlow) {
  enum class TChange { MoveThenFree, MoveThenLayout, DetachThenFree, DetachLayoutThenFree, Free };
  for (const TChange change :
       {TChange::MoveThenFree, TChange::MoveThenLayout, TChange::DetachThenFree, TChange::DetachLayoutThenFree,
        TChange::Free}) {
    SCOPED_TRACE(int(change));
    Parse(kTwoBlocks);
    Doc->LayoutSize(400, 400);
    TElement* a = ById(*Doc, u"a");
    TElement* b = ById(*Doc, u"b");
    TElement* span = ById(*Doc, u"s");
    ASSERT_TRUE(a && b && span && a->Flow && a->Flow->LastBlock);
    // The span's end edge or its last text closes a's chain.
    ASSERT_TRUE(a->Flow->LastBlock->Element == span || a->Flow->LastBlock->Element->IsDescendantOf(span));
    switch (change) {
      case TChange::MoveThenFree:
        b->AppendChild(span);
        b->RemoveChild(span);
        break;
      case TChange::MoveThenLayout:
        b->AppendChild(span);
        Doc->LayoutSize(400, 400);
        ExpectSoundChain(b);
        b->RemoveChild(span);
        break;
      case TChange::DetachThenFree:
        a->GetNodes()->Extract(span).reset();
        break;
      case TChange::DetachLayoutThenFree: {
        std::unique_ptr<THtNode> kept = a->GetNodes()->Extract(span);
        Doc->LayoutSize(400, 400);
        ExpectSoundChain(a);
        kept.reset();
        break;
      }
      case TChange::Free:
        a->RemoveChild(span);
        break;
    }
    // Sound before the next layout too: the caret, hit testing and painting
    // read the chain in between.
    ExpectSoundChain(a);
    ExpectSoundChain(b);
    Doc->LayoutSize(400, 400);
    ExpectSoundChain(a);
    ExpectSoundChain(b);
  }
}

// A block's content freed whole: the block itself goes first, then its
// owner (the flow's owner dies with blocks of a moved element still in its
// chain).
TEST_F(BlockChainTest, FlowFreedWhileAMovedElementKeepsItsBlocks) {
  Parse(kTwoBlocks);
  Doc->LayoutSize(400, 400);
  TElement* a = ById(*Doc, u"a");
  TElement* span = ById(*Doc, u"s");
  ASSERT_TRUE(a && span);
  // The span is kept outside the tree; a (and its flow) is freed.
  std::unique_ptr<THtNode> kept = a->GetNodes()->Extract(span);
  a->GetParentElement()->RemoveChild(a);
  kept.reset();
  ExpectSoundChain(ById(*Doc, u"b"));
  Doc->LayoutSize(400, 400);
  ExpectSoundChain(ById(*Doc, u"b"));
}

// A text laid out again in the same pass with fewer blocks: the blocks left
// over from its first layout are still in the chain (one is its end).
TEST_F(BlockChainTest, TextLaidOutAgainWithFewerBlocks) {
  for (const char16_t* shorter : {u"", u"x", u"one two"}) {
    SCOPED_TRACE(testing::PrintToString(WString(shorter)));
    Parse(u"<p><b>bold</b> one two three four</p>");
    TTextElement* t = nullptr;
    for (THtNode* n = Owner->GetNextNode(); n && n->IsDescendantOf(Owner); n = n->GetNextNode())
      if (auto* text = dynamic_cast<TTextElement*>(n); text && text->GetParentElement() == Owner) t = text;
    ASSERT_TRUE(t);
    Layout();
    ASSERT_EQ(Flow().LastBlock->Element, t);
    t->SetContent(shorter);
    t->LayoutElement();
    ExpectSoundChain(Owner);
    Layout();
    ExpectSoundChain(Owner);
  }
}

// Text split over lines and then freed: the split-off blocks are in the
// chain too and leave it with the rest.
TEST_F(BlockChainTest, SplitBlocksLeaveWithTheirText) {
  Parse(u"<div id=a style='width:60px;word-break:break-all'>averyveryverylongwordthatsplits <span id=s>tail</span></div>");
  Owner = ById(*Doc, u"a");
  Doc->LayoutSize(400, 400);
  ExpectSoundChain(Owner);
  TElement* span = ById(*Doc, u"s");
  ASSERT_TRUE(span);
  Owner->RemoveChild(span);
  for (THtNode* n = Owner->GetNextNode(); n && n->IsDescendantOf(Owner); n = Owner->GetNextNode())
    Owner->RemoveChild(n);
  ExpectSoundChain(Owner);
  Doc->LayoutSize(400, 400);
  ExpectSoundChain(Owner);
}

// The blocks of each text lie in text order, the chain holds them in that
// order, and a paragraph laid out with its final text from the start gets
// the same blocks: after its text grew past the room of its blocks (the
// new ones added one by one), after words were split at line ends (blocks
// put in the middle of the list) and after it was laid out again at
// another width; also with transformed text (a display text of its own),
// in vertical writing and with kept white space.
TEST_F(BlockChainTest, BlocksAfterEditsAndSplitsMatchAFreshLayout) {
  struct Case {
    const char16_t* Style;
    const char16_t* Before;
    const char16_t* After;
  } cases[] = {
      {u"width:300px", u"one two", u"one two three four five six seven eight nine ten"},
      {u"width:300px", u"one two three four five six", u"one"},
      {u"width:40px;word-break:break-all", u"abcdefghij klmnopqrst uvwxyz", u"abcdefghij klmnopqrst uvwxyz and more"},
      {u"width:40px;word-break:break-all", u"abcdefghij klmnopqrst", u"ab"},
      {u"width:120px;text-align:justify", u"one two", u"one two three four five six seven eight nine ten"},
      {u"width:120px;direction:rtl", u"\u05D0\u05D1", u"\u05D0\u05D1\u05D2 \u05D3\u05D4 abc 12 \u05D5\u05D6\u05D7 de"},
      {u"width:120px;text-transform:uppercase", u"one two three four five", u"ab"},
      {u"width:120px;text-transform:uppercase", u"ab", u"one two three four five six"},
      {u"height:120px;writing-mode:vertical-rl", u"one", u"one two three four five six seven"},
      {u"height:120px;writing-mode:vertical-rl", u"one two three four five six seven", u"one"},
      {u"width:120px;white-space:pre-wrap", u"one  two", u"one  two   three\nfour five  six seven"},
      {u"width:120px;white-space:pre-wrap;text-align:justify", u"a\nb", u"one two three four five six seven\neight"},
  };
  const auto blocks = [](TElement* Div) {
    std::vector<std::vector<float>> out;
    for (THtNode* n = Div->GetNextNode(); n && n->IsDescendantOf(Div); n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n)) {
        int32_t next = 1;
        for (const auto& b : t->LineBlocks) {
          if (ht::IsSkipped(*b)) continue;
          // Text order, each block going on where the one before ended.
          EXPECT_GE(b->Start, next);
          next = b->Start + b->Len;
          out.push_back({float(b->Start), float(b->Len), b->X, b->Y, b->Width, b->Height, float(b->LineIndex)});
          // The character under the middle of the block.
          const TRectF r = b->GetRect();
          out.push_back({float(t->GetCharIndexAtX((r.Left + r.Right) / 2, b.get()))});
        }
        // The caret at every index.
        for (int32_t i = 1; i <= int32_t(t->Content.size()) + 1; ++i) {
          TRectF r{};
          t->GetCaretRect(i, r);
          out.push_back({r.Left, r.Top, r.Right, r.Bottom});
        }
      }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(WString(c.After)));
    const WString head = u"<div id=a style='" + WString(c.Style) + u"'><b>x</b> ";
    Parse(head + c.After + u"</div>");
    Owner = ById(*Doc, u"a");
    Doc->LayoutSize(400, 400);
    const auto fresh = blocks(Owner);
    Parse(head + c.Before + u"</div>");
    Owner = ById(*Doc, u"a");
    Doc->LayoutSize(400, 400);
    TTextElement* t = nullptr;
    for (THtNode* n = Owner->GetNextNode(); n && n->IsDescendantOf(Owner); n = n->GetNextNode())
      if (auto* text = dynamic_cast<TTextElement*>(n); text && text->GetParentElement() == Owner) t = text;
    ASSERT_TRUE(t);
    // The text after the bold one starts with the space between them.
    t->SetContent(u" " + WString(c.After));
    Doc->LayoutSize(400, 400);
    ExpectSoundChain(Owner);
    EXPECT_EQ(blocks(Owner), fresh);
    // The chain holds the text's blocks in the list's order.
    std::vector<THtLineBlock*> listed, chained;
    for (const auto& own : t->LineBlocks)
      if (own->Flow) listed.push_back(own.get());
    for (THtLineBlock* b = Owner->Flow->FirstBlock; b; b = b->Next)
      if (b->Element == t) chained.push_back(b);
    EXPECT_EQ(listed, chained);
    // Another width and back.
    Doc->LayoutSize(250, 400);
    ExpectSoundChain(Owner);
    Doc->LayoutSize(400, 400);
    EXPECT_EQ(blocks(Owner), fresh);
  }
}

}  // namespace
}  // namespace ht
