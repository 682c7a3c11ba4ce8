// Line blocks: flags, chain links, logical axes, and the walks the caret and
// word selection make over hand-built chains.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"
#include "tests/render/stub_document.h"

namespace ht {
namespace {

// An element the caret stops at as a whole (like an image).
class TBoxElement : public TElement {
  // Add passes T::ClassInfo() to AddChild, so this class needs class information of its own. The
  // matching definition below names TElement as the base.
  HT_DECLARE_NODE_CLASS(TBoxElement)
 public:
  bool IsReplaced() override { return true; }
};
HT_DEFINE_NODE_CLASS(TBoxElement, TElement)

class TBlockDocument : public TStubDocument {
 public:
  // The root contains itself, so following ContainingBlock upwards from an element made by Add
  // meets no null pointer.
  TBlockDocument() { Root.ContainingBlock = &Root; }
  // The two setters only record what a selection call reports. A null element with offset 0 means
  // that end was not set.
  void SetSelectionStart(TElement* E, int32_t Offset) override {
    StartElement = E;
    StartOffset = Offset;
  }
  void SetSelectionEnd(TElement* E, int32_t Offset) override {
    EndElement = E;
    EndOffset = Offset;
  }
  TElement* StartElement = nullptr;
  TElement* EndElement = nullptr;
  int32_t StartOffset = 0, EndOffset = 0;
};

// No layout runs in these tests. Block makes a line block with chosen values and Chain links such
// blocks into a flow, so each test states exactly the chain it walks.
class LineBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    P = Add<TElement>(&Doc.Root, u"p");
    P->Style->Display = TDisplayStyle::dsBlock;
    // Some tests read P->Flow without calling Chain first, so the flow has to exist from the
    // start.
    P->EnsureFlow();
  }
  template <class T>
  T* Add(TElement* Parent, const char16_t* Tag, const char16_t* Text = u"", TElement* Container = nullptr) {
    auto* e = static_cast<T*>(Parent->AddChild(&T::ClassInfo()));
    e->SetTag(Tag);
    e->Content = Text;
    // Without an explicit Container the parent is also the containing block, which is what lets a
    // walk leave a nested flow towards the parent's.
    e->ContainingBlock = Container ? Container : Parent;
    e->Flags |= NodeFlagMask(nfVisible);
    return e;
  }
  TTextElement* Text(const char16_t* Content, TElement* Parent = nullptr) {
    TElement* p = Parent ? Parent : P;
    // A text placed under another text gets P as its containing block; under any other element it
    // gets that element.
    return Add<TTextElement>(p, u"", Content, p->IsTextNode() ? P : p);
  }
  // A block of E over characters [Start, Start + Len) with the given flags.
  static THtLineBlock* Block(TElement* E, int32_t Start, int32_t Len, uint32_t Flags, int32_t Line = 0,
                             float X = 0, float W = 0) {
    // Text positions count from 1, so Block(t, 1, 3) covers the whole of "foo". Blocks of boxes
    // use 0 for both start and length.
    THtLineBlock* b = E->LineBlocks.AddBlock(E);
    b->Start = Start;
    b->Len = Len;
    // AddBlock has already set flags from the element's style, so the given ones are added to them
    // and must not replace them.
    b->Flags |= Flags;
    b->LineIndex = Line;
    b->X = X;
    b->Width = W;
    return b;
  }
  // Links the blocks into Owner's flow, in order.
  static void Chain(TElement* Owner, std::initializer_list<THtLineBlock*> Blocks) {
    // The list must not be empty, because its first entry is read unconditionally at the end.
    TFlow& flow = Owner->EnsureFlow();
    THtLineBlock* last = nullptr;
    for (THtLineBlock* b : Blocks) {
      if (last) last->SetNext(b);
      // The back pointer to the flow belongs to the setup: the tests that free blocks expect the
      // flow's first and last block to follow.
      b->Flow = &flow;
      last = b;
    }
    flow.FirstBlock = *Blocks.begin();
    flow.LastBlock = last;
  }
  TBlockDocument Doc;
  TElement* P = nullptr;
};

TEST_F(LineBlockTest, FlagsOfNewBlocks) {
  using enum TDisplayStyle;
  using enum TElementPosition;
  struct Case {
    TDisplayStyle Display;
    TElementPosition Position;
    uint32_t Flags;
  } cases[] = {
      {dsInline, epStatic, 0},
      {dsInline, epRelative, 0},
      {dsInline, epAbsolute, lbOutOfFlow},
      {dsInlineBlock, epFixed, lbOutOfFlow},
      {dsBlock, epStatic, lbBlockLevel},
      {dsListItem, epStatic, lbBlockLevel},
      {dsFlex, epRunning, lbBlockLevel | lbOutOfFlow},
      {dsTable, epAbsolute, lbBlockLevel | lbOutOfFlow},
      {dsInlineTable, epStatic, 0},
  };
  // Each case takes a fresh element and sets its style before AddBlock, since the flags come from
  // the style at the moment the block is made. The flex case with epRunning shows that both bits
  // can be set together.
  for (const Case& c : cases) {
    TElement* e = Add<TElement>(P, u"span");
    e->Style->Display = c.Display;
    e->Style->Position = c.Position;
    EXPECT_EQ(e->LineBlocks.AddBlock(e)->Flags, c.Flags) << int(c.Display) << " " << int(c.Position);
  }
  // Text never carries box flags, whatever its parent's style says.
  P->Style->Position = epAbsolute;
  // A text shares its parent's style object. P is now an absolute block, which would give a box
  // both lbBlockLevel and lbOutOfFlow.
  TTextElement* t = Text(u"x");
  EXPECT_EQ(t->LineBlocks.AddBlock(t)->Flags, 0u);
}

TEST_F(LineBlockTest, LinksStaySymmetricAndRefuseSelf) {
  TTextElement* t = Text(u"abc");
  THtLineBlock* a = Block(t, 1, 1, lbText);
  THtLineBlock* b = Block(t, 2, 1, lbText);
  THtLineBlock* c = Block(t, 3, 1, lbText);
  a->SetNext(b);
  EXPECT_EQ(b->Previous, a);
  c->SetPrevious(b);
  EXPECT_EQ(b->Next, c);
  // Relinking a past b: b loses its back link, c gains a.
  a->SetNext(c);
  // Three links change in one call. a now points to c, c points back to a, and b loses its links
  // on both sides because its old neighbours have joined.
  EXPECT_EQ(c->Previous, a);
  EXPECT_EQ(b->Previous, nullptr);
  EXPECT_EQ(b->Next, nullptr);
  EXPECT_THROW(a->SetNext(a), EHtException);
  EXPECT_THROW(a->SetPrevious(a), EHtException);
  // The refused calls threw before touching anything, so the earlier link is intact.
  EXPECT_EQ(a->Next, c);
  // Unlink mends both neighbours.
  a->SetNext(b);
  // This rebuilds a, b, c from the chain a, c, so that Unlink has a neighbour to mend on either
  // side.
  b->SetNext(c);
  b->Unlink();
  EXPECT_EQ(a->Next, c);
  EXPECT_EQ(c->Previous, a);
  EXPECT_EQ(b->Next, nullptr);
  EXPECT_EQ(b->Previous, nullptr);
}

TEST_F(LineBlockTest, FreedBlocksLeaveTheChainAndTheFlowEnds) {
  TTextElement* first = Text(u"a");
  TTextElement* middle = Text(u"b");
  TTextElement* last = Text(u"c");
  THtLineBlock* a = Block(first, 1, 1, lbText);
  THtLineBlock* b = Block(middle, 1, 1, lbText);
  THtLineBlock* c = Block(last, 1, 1, lbText);
  Chain(P, {a, b, c});
  // Removing the text frees its block too, and the block takes itself out of the chain on the way.
  P->RemoveChild(middle);
  EXPECT_EQ(a->Next, c);
  EXPECT_EQ(c->Previous, a);
  P->RemoveChild(first);
  // Two blocks are gone by now, and the flow's start has moved to the remaining one. Removing that
  // one must leave both ends null, not pointing at freed memory.
  EXPECT_EQ(P->Flow->FirstBlock, c);
  P->RemoveChild(last);
  EXPECT_EQ(P->Flow->FirstBlock, nullptr);
  EXPECT_EQ(P->Flow->LastBlock, nullptr);
}

// The element's list keeps its blocks in one allocation while it can and
// turns into a list of pointers when a block goes in the middle, past the
// room or from outside; in every state the order is the one asked for,
// and a block freed from it (last, or all at once) leaves the chain.
TEST_F(LineBlockTest, ElementListOrderAndFreeingInEveryState) {
  enum class TWay { Packed, InsertedInTheMiddle, PastTheRoom, Adopted };
  for (const TWay way : {TWay::Packed, TWay::InsertedInTheMiddle, TWay::PastTheRoom, TWay::Adopted}) {
    SCOPED_TRACE(int(way));
    TTextElement* before = Text(u"x");
    TTextElement* t = Text(u"abcde");
    TTextElement* after = Text(u"y");
    THtLineBlocks& list = t->LineBlocks;
    // With room for three, the fourth block no longer fits. The other ways get room for five, so
    // they leave the packed state only through the insertion or the adopted block.
    list.reserve(way == TWay::PastTheRoom ? 3 : 5);
    std::vector<THtLineBlock*> made;
    for (int32_t i = 1; i <= 5; ++i) {
      // Leaves out the third block; it is inserted at index 2 after the loop, between blocks 2 and
      // 4.
      if (way == TWay::InsertedInTheMiddle && i == 3) continue;
      if (way == TWay::Adopted && i == 5) {
        // This block is allocated outside the list and handed over, so it cannot lie in the list's
        // single allocation.
        list.push_back(std::make_unique<THtLineBlock>(t));
        made.push_back(list.back().get());
      } else {
        made.push_back(list.AddBlock(t));
      }
      // Start records the intended place, 1 to 5, so the order can be checked apart from the
      // addresses.
      made.back()->Start = i;
    }
    if (way == TWay::InsertedInTheMiddle) {
      made.insert(made.begin() + 2, list.InsertBlock(2, t));
      made[2]->Start = 3;
    }
    EXPECT_EQ(list.IsPacked(), way == TWay::Packed);
    ASSERT_EQ(list.size(), 5u);
    size_t k = 0;
    for (const auto& b : list) {
      // The pointers were taken while the list was still growing. They must stay valid when it
      // changes to a list of pointers, because chain links hold such addresses.
      EXPECT_EQ(b.get(), made[k]);
      EXPECT_EQ(list.GetItem(int32_t(k))->Start, int32_t(k + 1));
      ++k;
    }
    EXPECT_EQ(k, 5u);
    EXPECT_EQ(list.front().get(), made.front());
    EXPECT_EQ(list.back().get(), made.back());
    if (way == TWay::Packed) {
      // Packed blocks lie side by side in memory, so each address is exactly one block after the
      // one before.
      for (size_t i = 1; i < made.size(); ++i) EXPECT_EQ(made[i], made[i - 1] + 1);
    }
    THtLineBlock* x = Block(before, 1, 1, lbText);
    THtLineBlock* y = Block(after, 1, 1, lbText);
    // Neighbours on both sides come from other texts, so the links that cross the borders of this
    // list are tested as well.
    Chain(P, {x, made[0], made[1], made[2], made[3], made[4], y});
    // The last block goes: its neighbours join.
    list.pop_back();
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(made[3]->Next, y);
    EXPECT_EQ(y->Previous, made[3]);
    // A block added after it takes its place at the end of the list.
    THtLineBlock* again = list.AddBlock(t);
    EXPECT_EQ(list.back().get(), again);
    // Adding to the element's list does not link the block into the chain; that is a separate
    // step.
    EXPECT_EQ(again->Next, nullptr);
    // All go: the chain closes over the gap, the list is empty and packs
    // again.
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.IsPacked());
    EXPECT_EQ(x->Next, y);
    EXPECT_EQ(y->Previous, x);
    // The flow began and ended with blocks of other elements, so clearing this list must not move
    // its ends.
    EXPECT_EQ(P->Flow->FirstBlock, x);
    EXPECT_EQ(P->Flow->LastBlock, y);
    // The three texts go so that the next way starts with a P without children.
    P->RemoveChild(before);
    P->RemoveChild(t);
    P->RemoveChild(after);
  }
}

TEST_F(LineBlockTest, LogicalAxesSwapInVerticalWriting) {
  TTextElement* t = Text(u"x");
  THtLineBlock* b = Block(t, 1, 1, lbText);
  b->X = 1, b->Y = 2, b->Width = 3, b->Height = 4;
  EXPECT_EQ(b->GetLeft(), 1);
  EXPECT_EQ(b->GetTop(), 2);
  EXPECT_EQ(b->GetWidth(), 3);
  EXPECT_EQ(b->GetHeight(), 4);
  // The flag sits on the element, not on the block. The same block answers differently from here
  // on, although its stored X, Y, Width and Height are unchanged.
  t->Flags |= NodeFlagMask(nfVerticalWriting);
  EXPECT_EQ(b->GetLeft(), 2);
  EXPECT_EQ(b->GetTop(), 1);
  EXPECT_EQ(b->GetWidth(), 4);
  EXPECT_EQ(b->GetHeight(), 3);
  // The setters swap axes like the getters: the logical width is stored in Height, the logical
  // left in Y and the logical height in Width. X keeps its 1 because SetTop is not called.
  b->SetWidth(10);
  b->SetLeft(20);
  b->SetHeight(30);
  EXPECT_EQ(b->Height, 10);
  EXPECT_EQ(b->Y, 20);
  EXPECT_EQ(b->Width, 30);
  EXPECT_EQ(b->X, 1);
  // The rectangle is logical too: left is Y at 20, right is 20 + 10 = 30, top is X at 1 and bottom
  // is 1 + 30 = 31.
  const TRectF r = b->GetRect();
  EXPECT_EQ(r.Left, 20);
  EXPECT_EQ(r.Right, 30);
  EXPECT_EQ(r.Top, 1);
  EXPECT_EQ(r.Bottom, 31);
}

TEST_F(LineBlockTest, CaretWalksSkipWhatTakesNoCaret) {
  TTextElement* start = Text(u"foo");
  TTextElement* skipped = Text(u" ");
  TTextElement* empty = Text(u"");
  auto* floating = Add<TBoxElement>(P, u"img");
  // As a replaced element this would be a caret stop; its absolute position is what rules it out.
  // The position is set before the block is made, so that the block gets its out-of-flow flag.
  floating->Style->Position = TElementPosition::epAbsolute;
  TTextElement* target = Text(u"bar");
  THtLineBlock* s = Block(start, 1, 3, lbText);
  THtLineBlock* k = Block(skipped, 1, 1, lbText | lbSkipped);
  THtLineBlock* e = Block(empty, 1, 0, lbText);
  THtLineBlock* f = Block(floating, 0, 0, 0);
  THtLineBlock* t = Block(target, 1, 3, lbText);
  Chain(P, {s, k, e, f, t});
  // Three blocks are passed in one step, each for its own reason: one is skipped, one has no
  // characters and one is out of flow.
  EXPECT_EQ(s->NextCaretBlock(), t);
  EXPECT_EQ(t->PreviousCaretBlock(), s);
  EXPECT_EQ(t->NextCaretBlock(), nullptr);
  EXPECT_EQ(s->PreviousCaretBlock(), nullptr);
}

TEST_F(LineBlockTest, NextAndPreviousEnterNestedFlows) {
  TTextElement* before = Text(u"a");
  auto* box = Add<TElement>(P, u"span");
  box->Style->Display = TDisplayStyle::dsInlineBlock;
  TTextElement* inner = Text(u"in", box);
  TTextElement* after = Text(u"b");
  THtLineBlock* a = Block(before, 1, 1, lbText);
  THtLineBlock* boxBlock = Block(box, 0, 0, lbInlineStart | lbInlineEnd);
  THtLineBlock* in = Block(inner, 1, 2, lbText);
  THtLineBlock* b = Block(after, 1, 1, lbText);
  Chain(P, {a, boxBlock, b});
  // The box gets a flow of its own. Its inner block has no direct link to a or b, so the walks
  // have to go in and out through the box.
  Chain(box, {in});
  EXPECT_EQ(boxBlock->NextBlock(), in);
  // The inner flow ends here, so the walk goes back out to the box's block and on to what follows
  // it.
  EXPECT_EQ(in->NextBlock(), b);
  EXPECT_EQ(b->PreviousBlock(), in);
  EXPECT_EQ(boxBlock->LastNestedBlock(), in);
  // The box is not replaced and offers no caret stop itself, so the caret goes straight to the
  // text inside it.
  EXPECT_EQ(a->NextCaretBlock(), in);
  EXPECT_EQ(b->PreviousCaretBlock(), in);
  EXPECT_TRUE(in->OnSameLine(a));
  EXPECT_TRUE(a->OnSameLine(in));
  // Inside two inline boxes of one line: the boxes' line decides.
  auto* other = Add<TElement>(P, u"span");
  other->Style->Display = TDisplayStyle::dsInlineBlock;
  THtLineBlock* otherBlock = Block(other, 0, 0, lbInlineStart | lbInlineEnd);
  THtLineBlock* deep = Block(Text(u"z", other), 1, 1, lbText, 3);
  EXPECT_TRUE(in->OnSameLine(deep));
  boxBlock->LineIndex = 1;
  EXPECT_FALSE(in->OnSameLine(a));
  EXPECT_FALSE(in->OnSameLine(deep));
  otherBlock->LineIndex = 1;
  EXPECT_TRUE(deep->OnSameLine(in));
}

TEST_F(LineBlockTest, LineStartEndAndText) {
  TTextElement* words = Text(u"Hello world");
  TTextElement* br = Add<TTextElement>(P, u"br", u"\n");
  br->Flags |= NodeFlagMask(nfLineBreak);
  TTextElement* next = Text(u"next");
  auto* image = Add<TBoxElement>(P, u"img");
  image->Style->Display = TDisplayStyle::dsInline;
  TTextElement* br2 = Add<TTextElement>(P, u"br", u"\n");
  br2->Flags |= NodeFlagMask(nfLineBreak);
  THtLineBlock* hello = Block(words, 1, 5, lbText, 0);
  // This is a collapsed space that is still shown, so the line's text keeps it between the two
  // words.
  THtLineBlock* space = Block(words, 6, 1, lbText | lbWhiteSpace | lbCollapsible | lbCollapsedSpace, 0);
  THtLineBlock* world = Block(words, 7, 5, lbText, 0);
  THtLineBlock* brBlock = Block(br, 1, 1, lbText | lbLineBreak, 0);
  THtLineBlock* nextBlock = Block(next, 1, 4, lbText, 1);
  THtLineBlock* imageBlock = Block(image, 0, 0, lbInlineStart | lbInlineEnd, 1);
  THtLineBlock* br2Block = Block(br2, 1, 1, lbText | lbLineBreak, 1);
  Chain(P, {hello, space, world, brBlock, nextBlock, imageBlock, br2Block});
  struct Case {
    THtLineBlock* From;
    THtLineBlock* Start;
    THtLineBlock* End;
    const char16_t* Text;
  } cases[] = {
      {hello, hello, world, u"Hello world"},
      {world, hello, world, u"Hello world"},
      {nextBlock, nextBlock, br2Block, u"next"},
      // The last caret block is no text: the line break ends the line.
      {imageBlock, nextBlock, br2Block, u"next"},
  };
  // The answer depends on the line, not on the block asked. On the first line the end is the last
  // word and not the break after it. On the second line the break is the end, and neither it nor
  // the image adds to the text.
  for (const Case& c : cases) {
    EXPECT_EQ(c.From->GetLineStart(), c.Start);
    EXPECT_EQ(c.From->GetLineEnd(), c.End);
    EXPECT_EQ(c.From->GetLineText(), c.Text);
  }
}

// The ends of a block's text with and without a folded space, and the
// folded space's width (the text's, for text; none for other elements).
TEST_F(LineBlockTest, TextEndsWithAndWithoutAFoldedSpace) {
  TTextElement* words = Text(u"Hello world");
  words->Runs.SpaceMeasure = 4.5f;
  THtLineBlock* hello = Block(words, 1, 5, lbText);
  // Text ends are exclusive: a start of 1 and a length of 5 give 6. GetEndIndex below is the index
  // of the last character, 5.
  EXPECT_EQ(hello->GetTextEnd(), 6);
  EXPECT_EQ(hello->GetTextEndWithSpace(), 6);
  EXPECT_FALSE(hello->HasSpaceAfter());
  EXPECT_EQ(hello->GetSpaceAfterWidth(), 0);
  hello->Flags |= lbSpaceAfter;
  EXPECT_TRUE(hello->IsWord());
  EXPECT_EQ(hello->GetTextEnd(), 6);
  // The folded space moves only this end, from 6 to 7. The length, the plain end and the block's
  // text stay those of "Hello".
  EXPECT_EQ(hello->GetTextEndWithSpace(), 7);
  EXPECT_EQ(hello->GetEndIndex(), 5);
  EXPECT_EQ(hello->GetSpaceAfterWidth(), 4.5f);
  EXPECT_EQ(hello->GetText(), u"Hello");
  auto* image = Add<TBoxElement>(P, u"img");
  THtLineBlock* box = Block(image, 0, 0, lbInlineStart | lbInlineEnd | lbSpaceAfter);
  EXPECT_EQ(box->GetSpaceAfterWidth(), 0);
}

// The text a text's blocks show and the visible offsets are the same
// whether a single space between words has a block of its own or is
// folded into the word before it.
TEST_F(LineBlockTest, AFoldedSpaceCountsLikeASpaceBlock) {
  const uint32_t space = lbText | lbWhiteSpace | lbCollapsible | lbCollapsedSpace;
  // Counting from 1, the spaces stand at 3, 6 and 7 and the last word at 8 and 9. The space at 7
  // is skipped, so nine characters show as eight.
  TTextElement* apart = Text(u"ab cd  ef");
  Block(apart, 1, 2, lbText);
  Block(apart, 3, 1, space);
  Block(apart, 4, 2, lbText);
  Block(apart, 6, 1, space);
  Block(apart, 7, 1, space | lbSkipped);
  Block(apart, 8, 2, lbText);
  TTextElement* folded = Text(u"ab cd  ef");
  // Only the single space at 3 is folded here, so the next block starts at 4. The double space
  // keeps its two blocks in both variants.
  Block(folded, 1, 2, lbText | lbSpaceAfter);
  Block(folded, 4, 2, lbText);
  Block(folded, 6, 1, space);
  Block(folded, 7, 1, space | lbSkipped);
  Block(folded, 8, 2, lbText);
  EXPECT_EQ(GetRenderedText(*apart), u"ab cd ef");
  EXPECT_EQ(GetRenderedText(*folded), u"ab cd ef");
  EXPECT_EQ(GetRenderedLength(*apart), 8);
  EXPECT_EQ(GetRenderedLength(*folded), 8);
  int32_t caretApart = 0, caretFolded = 0;
  for (const auto& b : apart->LineBlocks) caretApart += b->GetCaretLength();
  for (const auto& b : folded->LineBlocks) caretFolded += b->GetCaretLength();
  // The separate blocks add up as 2 + 1 + 2 + 1 + 0 + 2. In the folded text the first word counts
  // 3 and the rest 2 + 1 + 0 + 2.
  EXPECT_EQ(caretApart, 8);
  EXPECT_EQ(caretFolded, 8);
  // The text has nine characters; 10 also tests the position after the last one.
  for (int32_t i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TextIndexToVisibleOffset(*folded, i), TextIndexToVisibleOffset(*apart, i));
    EXPECT_EQ(VisibleOffsetToTextIndex(*folded, i), VisibleOffsetToTextIndex(*apart, i));
  }
  // The space itself: offset 3 is index 3, in the folded block.
  EXPECT_EQ(TextIndexToVisibleOffset(*folded, 3), 3);
  EXPECT_EQ(VisibleOffsetToTextIndex(*folded, 3), 3);
  EXPECT_EQ(VisibleOffsetToTextIndex(*folded, 6), 6);
  // The seventh visible character is the e at index 8, because index 7 is the skipped space.
  EXPECT_EQ(VisibleOffsetToTextIndex(*folded, 7), 8);
  // Words: a folded space ends the word of its block as a space block does.
  for (TTextElement* t : {apart, folded})
    for (size_t i = 1; i < t->LineBlocks.size(); ++i) t->LineBlocks[i - 1]->SetNext(t->LineBlocks[i].get());
  auto words = [](TTextElement* T) {
    std::vector<WString> out;
    // The range carries the search forward: each call passes the same first block and goes on from
    // the word found last.
    THtWordRange r;
    while (FindWordInChain(T->LineBlocks[0].get(), r, false)) out.push_back(GetWordRangeText(r));
    return out;
  };
  EXPECT_EQ(words(folded), (std::vector<WString>{u"ab", u"cd", u"ef"}));
  EXPECT_EQ(words(folded), words(apart));
  for (int32_t i = 1; i <= 9; ++i) EXPECT_EQ(GetWordAt(*folded, i), GetWordAt(*apart, i)) << i;
  EXPECT_EQ(GetWordAt(*folded, 2), u"ab");
  EXPECT_EQ(GetWordAt(*folded, 4), u"cd");
}

TEST_F(LineBlockTest, FindBlockAtX) {
  TTextElement* t = Text(u"one two");
  THtLineBlock* one = Block(t, 1, 3, lbText, 0, 10, 30);
  THtLineBlock* space = Block(t, 4, 1, lbText | lbWhiteSpace, 0, 40, 5);
  THtLineBlock* two = Block(t, 5, 3, lbText, 0, 45.5f, 30);
  Chain(P, {one, space, two});
  const struct {
    int32_t X;
    THtLineBlock* Block;
  } cases[] = {{0, one}, {10, one}, {25, one}, {42, space}, {46, two}, {76, two}, {500, two}};
  // The search starts from the middle block, so it has to look both ways along the line. Positions
  // before the first block or after the last go to the nearest end, as 0 does to one and 500 to
  // two.
  for (const auto& c : cases) EXPECT_EQ(space->FindBlockAtX(c.X), c.Block) << c.X;
}

TEST_F(LineBlockTest, WordRanges) {
  // "12ab<b>cd34</b> x": the start edge of b splits the word.
  TTextElement* lead = Text(u"12ab");
  auto* bold = Add<TElement>(P, u"b");
  TTextElement* inner = Text(u"cd34", bold);
  TTextElement* tail = Text(u" x");
  THtLineBlock* digits = Block(lead, 1, 2, lbText);
  THtLineBlock* ab = Block(lead, 3, 2, lbText);
  THtLineBlock* edge = Block(bold, 0, 0, lbInlineStart | lbNoBreakAfter);
  THtLineBlock* cd = Block(inner, 1, 2, lbText);
  THtLineBlock* n34 = Block(inner, 3, 2, lbText);
  THtLineBlock* end = Block(bold, 0, 0, lbInlineEnd);
  THtLineBlock* space = Block(tail, 1, 1, lbText | lbWhiteSpace | lbCollapsible);
  THtLineBlock* x = Block(tail, 2, 1, lbText);
  // The edges of the bold element stand in the chain as blocks without text, so a word that
  // crosses them spans three elements.
  Chain(P, {digits, ab, edge, cd, n34, end, space, x});
  struct Case {
    THtLineBlock* From;
    THtLineBlock* First;
    THtLineBlock* Last;
    const char16_t* Text;
  } cases[] = {
      {cd, ab, end, u"abcd34"},
      {ab, ab, end, u"abcd34"},
      {digits, digits, end, u"12abcd34"},
      {x, x, x, u"x"},
  };
  // The block asked decides where the range begins. From cd the walk back crosses the edge and
  // takes ab but leaves out the digits, while from digits the range runs forward over the whole
  // word. Last is the closing edge, which adds no text.
  for (const Case& c : cases) {
    THtWordRange range;
    ASSERT_TRUE(c.From->GetWordRange(range));
    EXPECT_EQ(range.First, c.First);
    EXPECT_EQ(range.Last, c.Last);
    EXPECT_EQ(GetWordRangeText(range), c.Text);
  }
  THtWordRange range;
  // Neither white space nor the edge of an inline box can be the start of a word.
  EXPECT_FALSE(space->GetWordRange(range));
  EXPECT_FALSE(edge->GetWordRange(range));
}

TEST_F(LineBlockTest, SelectWordStopsAtDelimiters) {
  TTextElement* t = Text(u"foo-bar baz");
  // The hyphenated text is one block, so the delimiter has to be found inside its characters: foo
  // is at 1 to 3, the hyphen at 4 and bar at 5 to 7.
  THtLineBlock* word = Block(t, 1, 7, lbText);
  THtLineBlock* space = Block(t, 8, 1, lbText | lbWhiteSpace | lbCollapsible);
  THtLineBlock* baz = Block(t, 9, 3, lbText);
  Chain(P, {word, space, baz});
  struct Case {
    THtLineBlock* Block;
    int32_t Index;
    int32_t Start, End;  // caret offsets; 0: left as it was
  } cases[] = {
      {word, 2, 1, 4},   // foo
      {word, 6, 5, 8},   // bar, its end found in the next block
      {word, 4, 5, 4},   // on the hyphen: nothing of it is selected
      {baz, 10, 9, 12},  // baz, its start found in the block before
      {space, 8, 0, 0},  // a blank selects nothing
      {space, 9, 9, 12},  // past the block: the next block's word
  };
  for (const Case& c : cases) {
    // The recorder is cleared for each case, because a call that selects nothing leaves the old
    // values in place.
    Doc.StartElement = Doc.EndElement = nullptr;
    Doc.StartOffset = Doc.EndOffset = 0;
    c.Block->SelectWord(c.Index, true, true);
    EXPECT_EQ(Doc.StartOffset, c.Start) << c.Index;
    EXPECT_EQ(Doc.EndOffset, c.End) << c.Index;
    EXPECT_EQ(Doc.StartElement, c.Start ? t : nullptr);
    EXPECT_EQ(Doc.EndElement, c.End ? t : nullptr);
  }
}

TEST_F(LineBlockTest, FlowFindsAndMovesTheChildrenOfALine) {
  auto box = [&](float Left, float Right, int32_t Line) {
    auto* e = Add<TBoxElement>(P, u"img");
    e->BoxRect = {Left, 0, Right, 10};
    return Block(e, 0, 0, lbInlineStart | lbInlineEnd, Line, Left, Right - Left);
  };
  THtLineBlock* a = box(0, 10, 0);
  THtLineBlock* b = box(20, 30, 0);
  THtLineBlock* positioned = box(10, 40, 0);
  // The position changes only after the block was made, so the block lacks the out-of-flow flag.
  // Leaving this child out therefore cannot rest on that flag.
  positioned->Element->Style->Position = TElementPosition::epAbsolute;
  TTextElement* t = Text(u"x");
  THtLineBlock* text = Block(t, 1, 1, lbText, 0, 45, 5);
  THtLineBlock* c = box(60, 70, 1);
  Chain(P, {a, b, positioned, text, c});
  TFlow& flow = *P->Flow;
  // A flow starts with one line, and this adds the second. Each line then needs its FirstBlock,
  // since Chain sets only the ends of the whole flow.
  flow.NewLine();
  flow.GetLine(0).FirstBlock = a;
  flow.GetLine(1).FirstBlock = c;
  // At 15 the boxes ending at 10 and starting at 20 are both 5 away, and the earlier wins; at 17
  // the distances are 7 and 3. The positioned box spans 10 to 40 and would otherwise hold both
  // points. At 20000 no child is near enough to be found.
  const struct {
    int32_t Line;
    float X;
    TElement* Child;
  } cases[] = {
      {0, 5, a->Element},  {0, 15, a->Element},  // a tie keeps the earlier child
      {0, 17, b->Element}, {0, 25, b->Element},  // never the positioned one
      {0, 200, t},  // the text's block is the nearest
      {0, 20000, nullptr}, {1, 0, c->Element},
  };
  for (const auto& k : cases) EXPECT_EQ(flow.FindChildAtX(k.Line, k.X), k.Child) << k.Line << " " << k.X;
  // The vertical distance comes before the horizontal one. Blocks and the boxes of their elements
  // move together, so a goes from 0 to 7 across and its bottom from 10 to 15, while the second
  // line stays.
  flow.MoveLine(0, 5, 7);
  EXPECT_EQ(a->X, 7);
  EXPECT_EQ(a->Y, 5);
  EXPECT_EQ(a->Element->BoxRect.Left, 7);
  EXPECT_EQ(a->Element->BoxRect.Bottom, 15);
  EXPECT_EQ(text->X, 52);
  EXPECT_EQ(c->X, 60);
  EXPECT_EQ(c->Element->BoxRect.Left, 60);
}

TEST_F(LineBlockTest, FlowLineLinksNameTheBoxesOfNeighbouringLines) {
  TFlowLineLinks links;
  // The root has no flow of its own, so there are no lines to describe.
  EXPECT_FALSE(Doc.Root.GetFlowLineLinks(links));
  auto* box = Add<TElement>(P, u"div");
  box->Style->Display = TDisplayStyle::dsBlock;
  THtLineBlock* boxBlock = Block(box, 0, 0, 0, 1);
  TTextElement* t = Text(u"x");
  THtLineBlock* text = Block(t, 1, 1, lbText, 2);
  TFlow& flow = *P->Flow;
  flow.GetLine(0).Height = 10;
  flow.NewLine();
  flow.GetCurrentLine().FirstBlock = boxBlock;
  // Marks the line as holding a block-level box, the one the links are expected to name for the
  // lines beside it.
  flow.GetCurrentLine().HoldsBlock = true;
  flow.GetCurrentLine().Height = 30;
  flow.NewLine();
  flow.GetCurrentLine().FirstBlock = text;
  flow.GetCurrentLine().Height = 20;
  flow.X = 12;
  ASSERT_TRUE(P->GetFlowLineLinks(links));
  EXPECT_EQ(links.LineIndex, 2);
  EXPECT_EQ(links.LineCount, 3);
  EXPECT_EQ(links.X, 12);
  // The bottom of the current line is the sum of the heights so far: 10 + 30 + 20.
  EXPECT_EQ(links.LineBottom, 60);
  EXPECT_EQ(links.PreviousBlock, box);
  EXPECT_EQ(links.NextBlock, nullptr);
  EXPECT_EQ(links.LastBlock, nullptr);
  flow.LineIndex = 0;
  ASSERT_TRUE(P->GetFlowLineLinks(links));
  EXPECT_EQ(links.PreviousBlock, nullptr);
  EXPECT_EQ(links.NextBlock, box);
}

}  // namespace
}  // namespace ht
