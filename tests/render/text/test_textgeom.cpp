// Text geometry on measured text with line blocks placed by hand: caret
// points, the character index under an x, line rectangles, point tests and
// the lookups between character indexes and blocks, in horizontal, right-
// to-left and vertical writing. Widths come from the Qt canvas with the
// Liberation fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/htutils_strings.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"
#include "tests/render/space_folding.h"

namespace ht {
namespace {

class TextGeomTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // Parses Body, runs the horizontal pass over the paragraph's text and
  // returns the paragraph; its texts then hold measured blocks at x 0.
  TElement* Parse(const WString& Body) {
    Doc = std::make_unique<THtDocument>(HtDefaultCanvasClass());
    Doc->Parse(u"<html><body>" + Body + u"</body></html>");
    auto* p = static_cast<TElement*>(Doc->FindElement(u"p"));
    if (!p) return nullptr;
    p->EnsureFlow().Reset();
    for (THtNode* n = p->GetNextNode(); n && n->IsDescendantOf(p); n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n)) t->LayoutElement();
    p->Flow->Finish();
    return p;
  }
  static TTextElement* TextAt(TElement* P, int Nth) {
    for (THtNode* n = P->GetNextNode(); n && n->IsDescendantOf(P); n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n); t && !t->IsLineBreak() && Nth-- == 0) return t;
    return nullptr;
  }
  // Places the text's blocks left to right from x 0, starting a new line
  // at each block whose index is in Breaks; lines are LineHeight apart.
  void Place(TTextElement& T, const std::vector<int>& Breaks) {
    float x = 0;
    int line = 0;
    for (size_t i = 0; i < T.LineBlocks.size(); ++i) {
      THtLineBlock& b = *T.LineBlocks[i];
      if (std::find(Breaks.begin(), Breaks.end(), int(i)) != Breaks.end()) ++line, x = 0;
      b.Width = T.MeasureText(T.DisplayText, b.Start, b.Len);
      b.X = x, b.Y = float(line) * kLine, b.Height = kLine, b.LineIndex = line;
      x += b.Width;
    }
    T.SetFlag(nfPainted, true);
  }
  float W(TTextElement& T, const WString& Text) { return T.MeasureText(Text, 1, -1); }

  // Blocks are placed by hand and named by their index: every space keeps
  // a block of its own.
  const TSpaceFolding Keep{false};

  static constexpr float kLine = 20;
  std::unique_ptr<THtDocument> Doc;
};

// "Hello world" as blocks "Hello" (1..5), " " (6) on line 0, "world"
// (7..11) on line 1.
TEST_F(TextGeomTest, CaretPoints) {
  TElement* p = Parse(u"<p>Hello world</p>");
  ASSERT_NE(p, nullptr);
  TTextElement& t = *TextAt(p, 0);
  ASSERT_EQ(t.LineBlocks.size(), 3u);
  Place(t, {2});
  const float left = t.GetRealLeft(), top = t.GetRealTop();
  const float hello = W(t, u"Hello"), space = W(t, u" ");
  struct Case {
    int Index;
    bool Previous;
    float X, Y;  // relative to the text's real position
  } cases[] = {
      {1, false, 0, 0},
      {0, false, 0, 0},                      // before all: the first block's start
      {3, false, W(t, u"He"), 0},            // inside a block
      {6, false, hello, 0},                  // start of the space block
      {7, false, 0, kLine},                  // start of the second line
      {7, true, hello + space, 0},           // the end of the previous line
      {9, true, W(t, u"wo"), kLine},         // not at a block start: no effect
      {12, false, W(t, u"world"), kLine},    // after the last character
      {99, false, W(t, u"world"), kLine},    // clamped to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.Index << (c.Previous ? " prefer previous" : ""));
    TRectF r;
    t.GetCaretRect(c.Index, r, c.Previous);
    EXPECT_FLOAT_EQ(r.Left - left, c.X);
    EXPECT_FLOAT_EQ(r.Top - top, c.Y);
    EXPECT_EQ(r.Left, r.Right);
  }
  // A skipped block gives way to the block before it.
  t.LineBlocks[1]->Flags |= lbSkipped;
  TRectF r;
  t.GetCaretRect(6, r);
  EXPECT_FLOAT_EQ(r.Left - left, hello);

  // Right to left: the characters run from the right edge leftwards.
  THtLineBlock& world = *t.LineBlocks[2];
  world.RunKind = TRunKind::rkRightToLeft;
  const float right = world.Width;
  for (auto [index, x] : {std::pair{7, right}, {9, right - W(t, u"wo")}, {12, 0.0f}}) {
    SCOPED_TRACE(index);
    t.GetCaretRect(index, r);
    EXPECT_FLOAT_EQ(r.Left - left, x);
  }
}

TEST_F(TextGeomTest, CaretInVerticalWriting) {
  TElement* p = Parse(u"<p>Hello</p>");
  ASSERT_NE(p, nullptr);
  TTextElement& t = *TextAt(p, 0);
  t.SetFlag(nfVerticalWriting, true);
  // Physically the block is a column: the advance runs down its height.
  THtLineBlock& b = *t.LineBlocks[0];
  b.X = 5, b.Y = 7, b.Width = kLine, b.Height = W(t, u"Hello");
  TRectF r;
  t.GetCaretRect(3, r);
  EXPECT_FLOAT_EQ(r.Left - t.GetRealLeft(), 7 + W(t, u"He"));
  EXPECT_FLOAT_EQ(r.Top - t.GetRealTop(), 5);
  // The line rectangle is the physical column; a point in it hits.
  TRectF line;
  t.GetLineRect(0, line);
  EXPECT_FLOAT_EQ(line.Left, 5);
  EXPECT_FLOAT_EQ(line.Top, 7);
  EXPECT_FLOAT_EQ(line.Right, 5 + kLine);
  EXPECT_FLOAT_EQ(line.Bottom, 7 + W(t, u"Hello"));
  t.SetFlag(nfPainted, true);
  EXPECT_TRUE(t.IntersectsRect(false, false, 5 + kLine - 1, 7 + W(t, u"Hello") - 1, 0, 0));
  EXPECT_FALSE(t.IntersectsRect(false, false, 5 + kLine + 1, 8, 0, 0));
}

TEST_F(TextGeomTest, CharIndexAtX) {
  TElement* p = Parse(u"<p>Hello</p>");
  ASSERT_NE(p, nullptr);
  TTextElement& t = *TextAt(p, 0);
  Place(t, {});
  THtLineBlock* b = t.LineBlocks[0].get();
  b->X = 10;
  const float i = W(t, u"i"), he = W(t, u"He"), l = W(t, u"l"), hello = W(t, u"Hello");
  struct Case {
    float X;  // from the block's start edge
    int Index;
  } cases[] = {
      {-5, 1},
      {i / 2, 1},                  // within the first half character
      {he + 0.3f * l, 3},          // nearer the boundary before the l
      {he + 0.7f * l, 4},
      {hello - i / 3 + 0.01f, 6},  // within the last third of an i
      {hello + 50, 6},
  };
  const float origin = float(RoundEven(double(t.GetRealLeft()))) + 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.X);
    b->RunKind = TRunKind::rkLetters;
    EXPECT_EQ(t.GetCharIndexAtX(origin + c.X, b), c.Index);
    // Right to left the text starts at the right edge.
    b->RunKind = TRunKind::rkRightToLeft;
    EXPECT_EQ(t.GetCharIndexAtX(origin + hello - c.X, b), c.Index);
  }
  EXPECT_EQ(t.GetCharIndexAtX(0, nullptr), 0);
}

TEST_F(TextGeomTest, CharIndexNeverSplitsSurrogatePair) {
  // a, U+1F600 as a surrogate pair (indexes 2 and 3), b.
  TElement* p = Parse(u"<p>a\U0001F600b</p>");
  ASSERT_NE(p, nullptr);
  TTextElement& t = *TextAt(p, 0);
  ASSERT_EQ(t.DisplayText.size(), 4u);
  Place(t, {});
  THtLineBlock* b = t.LineBlocks[0].get();
  ASSERT_EQ(b->Len, 4);
  const float a = W(t, u"a"), pair = W(t, u"a\U0001F600");
  const float origin = float(RoundEven(double(t.GetRealLeft())));
  // Anywhere past the first half of the pair: after the pair.
  for (float f : {0.55f, 0.75f, 0.95f}) {
    SCOPED_TRACE(f);
    const int32_t index = t.GetCharIndexAtX(origin + a + f * (pair - a), b);
    EXPECT_EQ(index, 4);
  }
  EXPECT_EQ(t.GetCharIndexAtX(origin + a + 0.1f * (pair - a), b), 2);
}

TEST_F(TextGeomTest, LineRectsAndPointTests) {
  TElement* p = Parse(u"<p>Hello world</p>");
  ASSERT_NE(p, nullptr);
  TTextElement& t = *TextAt(p, 0);
  Place(t, {2});
  const float hello = W(t, u"Hello"), space = W(t, u" "), world = W(t, u"world");
  struct Rect {
    int Line;
    TRectF R;
  } rects[] = {
      {0, {0, 0, hello + space, kLine}},  // reaches over the space block
      {1, {0, kLine, world, 2 * kLine}},
      {2, {0, 0, 0, 0}},                  // a line the text does not reach
  };
  for (const Rect& c : rects) {
    SCOPED_TRACE(c.Line);
    TRectF r;
    t.GetLineRect(c.Line, r);
    EXPECT_FLOAT_EQ(r.Left, c.R.Left);
    EXPECT_FLOAT_EQ(r.Top, c.R.Top);
    EXPECT_FLOAT_EQ(r.Right, c.R.Right);
    EXPECT_FLOAT_EQ(r.Bottom, c.R.Bottom);
  }
  TRectF content;
  t.GetContentRect(content);
  EXPECT_FLOAT_EQ(content.Right, hello + space);

  // Points relative to an origin of (100, 200).
  struct Point {
    float X, Y;
    bool Inside;
  } points[] = {
      {1, 1, true},
      {hello + space - 0.01f, kLine - 0.01f, true},
      {hello + space, 1, false},        // on the right edge
      {world + 1, kLine + 1, false},    // right of the second line's text
      {1, -0.5f, false},                // above the first block
      {1, 2 * kLine, false},            // on the last block's bottom
      {1, kLine, true},                 // the top edge is inside
  };
  for (const Point& c : points) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(t.IntersectsRect(false, false, 100 + c.X, 200 + c.Y, 100, 200), c.Inside);
  }
  EXPECT_FALSE(t.IntersectsRect(false, true, 101, 201, 100, 200));
  t.SetFlag(nfPainted, false);
  EXPECT_FALSE(t.IntersectsRect(false, false, 101, 201, 100, 200));
}

TEST_F(TextGeomTest, IndexesAndBlocks) {
  TElement* p = Parse(u"<p>Hello world</p>");
  ASSERT_NE(p, nullptr);
  TTextElement& t = *TextAt(p, 0);
  Place(t, {2});
  EXPECT_EQ(t.GetFirstCaretIndex(), 1);
  EXPECT_EQ(t.GetLastCaretIndex(), 11);
  EXPECT_EQ(t.GetLastVisibleIndex(), 11);
  struct Case {
    int Index, Block;
  } cases[] = {{0, 0}, {1, 0}, {5, 0}, {6, 1}, {7, 2}, {40, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(t.GetBlockAt(c.Index), t.LineBlocks[size_t(c.Block)].get());
    EXPECT_EQ(t.GetBlockIndexAt(c.Index), c.Block);
  }
  // Skipped blocks: the index lookup steps back over them, and the last
  // visible block stops at the first.
  t.LineBlocks[1]->Flags |= lbSkipped;
  t.LineBlocks[2]->Flags |= lbSkipped;
  EXPECT_EQ(t.GetBlockIndexAt(8), 0);
  EXPECT_EQ(t.GetLastVisibleBlock(), t.LineBlocks[0].get());
  EXPECT_EQ(t.GetLastVisibleIndex(), 5);
  EXPECT_EQ(t.GetLastBlock(), t.LineBlocks[2].get());
  t.LineBlocks[0]->Flags |= lbSkipped;
  EXPECT_EQ(t.GetLastVisibleBlock(), t.LineBlocks[0].get());
  EXPECT_EQ(t.GetLastVisibleIndex(), 0);

  // Without blocks.
  t.LineBlocks.clear();
  EXPECT_EQ(t.GetLastCaretIndex(), 0);
  EXPECT_EQ(t.GetFirstCaretIndex(), 0);
  EXPECT_EQ(t.GetBlockAt(3), nullptr);
  EXPECT_EQ(t.GetBlockIndexAt(3), -1);
  EXPECT_EQ(t.GetLastBlock(), nullptr);
  EXPECT_EQ(t.GetLastVisibleBlock(), nullptr);
}

TEST_F(TextGeomTest, LineStartsAndTextOrder) {
  TElement* p = Parse(u"<p>one <b>two</b><br>three</p>");
  ASSERT_NE(p, nullptr);
  TTextElement* one = TextAt(p, 0);
  TTextElement* two = TextAt(p, 1);
  TTextElement* three = TextAt(p, 2);
  ASSERT_TRUE(one && two && three);
  for (const auto& b : three->LineBlocks) b->LineIndex = 1;
  EXPECT_TRUE(one->IsAtLineStart());     // first in its block
  EXPECT_FALSE(two->IsAtLineStart());    // after "one " on the same line
  EXPECT_TRUE(three->IsAtLineStart());   // after a line break
  EXPECT_EQ(one->NextTextElement(), two);
  // The element's last block is its last text's.
  auto* b = static_cast<TElement*>(Doc->FindElement(u"b"));
  EXPECT_EQ(b->GetLastBlock(), two->GetLastBlock());
  EXPECT_EQ(p->GetLastBlock(), three->GetLastBlock());
  EXPECT_EQ(p->GetLastVisibleBlock(), three->GetLastVisibleBlock());
}

TEST_F(TextGeomTest, CaretOfAnInlineBoxAndOfABlock) {
  TElement* p = Parse(u"<p>one <b>two</b></p>");
  ASSERT_NE(p, nullptr);
  auto* b = static_cast<TElement*>(Doc->FindElement(u"b"));
  b->ContainingBlock = p;  // as layout sets it
  b->BoxRect = {30, 4, 60, 24};
  p->Flow->Lines[size_t(b->GetFirstLine())].Top = 17;
  TRectF pc, r;
  p->GetContentRect(pc);
  const float lineTop = p->GetRealTop() + pc.Top + 17;
  // Before the box: its left edge; after it: one past its right edge; the
  // top of its line either way.
  b->GetCaretRect(1, r);
  EXPECT_FLOAT_EQ(r.Left, b->GetRealLeft() + 30);
  EXPECT_FLOAT_EQ(r.Top, lineTop);
  b->GetCaretRect(2, r);
  EXPECT_FLOAT_EQ(r.Left, b->GetRealLeft() + 61);
  EXPECT_FLOAT_EQ(r.Top, lineTop);
  // A block: its content corner.
  p->GetCaretRect(1, r);
  EXPECT_FLOAT_EQ(r.Left, p->GetRealLeft() + pc.Left);
  EXPECT_FLOAT_EQ(r.Top, p->GetRealTop() + pc.Top);
}

}  // namespace
}  // namespace ht
