// The chain of line blocks of a flow across tree changes between layouts:
// laid-out inline content moved to another block, detached, freed or laid
// out again with fewer blocks never leaves a flow pointing at freed blocks.
// The faults these catch are reads of freed memory (AddressSanitizer).
#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
}  // namespace ht
