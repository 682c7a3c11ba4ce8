// Text geometry, caret positions and hit testing: where a text node lies
// (through its line blocks), the caret point for a character index, the
// character index under an x position, and the lookups between character
// indexes and line blocks that caret movement, selection and the editor
// use. Also the element-level answers of those lookups.
#include <algorithm>
#include <cmath>
#include <vector>

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

using enum TDisplayStyle;

bool IsRightToLeft(const THtLineBlock& B) { return B.RunKind == TRunKind::rkRightToLeft; }

// The block's rectangle in its containing block's content coordinates.
// The fields are physical already (the logical accessors swap them in
// vertical writing), so a vertical block is its column as it stands.
TRectF ContentRectOf(const THtLineBlock& B) { return {B.X, B.Y, B.X + B.Width, B.Y + B.Height}; }

// Left and top inclusive, right and bottom exclusive.
bool RectContains(const TRectF& R, float X, float Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

TRectF PointRect(float X, float Y) { return {X, Y, X, Y}; }

}  // namespace

// ---- Element lookups ------------------------------------------------------------

void TElement::GetCaretRect(int32_t Index, TRectF& R, bool PreferPrevious) {
  (void)PreferPrevious;
  TRectF content;
  GetContentRect(content);
  R = PointRect(GetRealLeft() + content.Left, GetRealTop() + content.Top);
  const TDisplayStyle display = Style ? Style->Display : dsBlock;
  if (display != dsInline && display != dsInlineBlock && display != dsInlineFlex &&
      display != dsInlineTable)
    return;
  TRectF line;
  GetLineRect(0, line);
  R.Left = R.Right = GetRealLeft() + (Index < 2 ? line.Left : line.Right + 1);
  auto* block = dynamic_cast<TElement*>(ContainingBlock);
  if (!block || block == this) return;
  const TFlow* flow = block->GetFlow();
  const int32_t first = GetFirstLine();
  TRectF blockContent;
  block->GetContentRect(blockContent);
  const float blockTop = block->GetRealTop() + blockContent.Top;
  if (flow && first >= 0 && first < flow->GetLineCount())
    R.Top = R.Bottom = blockTop + flow->Lines[size_t(first)].Top;
  else
    R.Top = R.Bottom = blockTop + content.Top;
}

THtLineBlock* TElement::GetLastBlock() {
  for (TElement* e = dynamic_cast<TElement*>(GetLastLeaf()); e && e != this && e->IsDescendantOf(this);
       e = e->PreviousElement())
    if (e->IsTextNode()) return e->GetLastBlock();
  return GetFirstBlock();
}

THtLineBlock* TElement::GetLastVisibleBlock() {
  for (TElement* e = dynamic_cast<TElement*>(GetLastLeaf()); e && e != this && e->IsDescendantOf(this);
       e = e->PreviousElement())
    if (e->IsTextNode()) return e->GetLastVisibleBlock();
  return GetFirstBlock();
}

int32_t TElement::GetFirstCaretIndex() { return LineBlocks.empty() ? 0 : LineBlocks.front()->Start; }

int32_t TElement::GetLastVisibleIndex() {
  for (size_t i = LineBlocks.size(); i-- > 0;)
    if (!IsSkipped(*LineBlocks[i])) return LineBlocks[i]->GetEndIndex();
  return 0;
}

THtLineBlock* TElement::GetBlockAt(int32_t Index) {
  const int32_t i = GetBlockIndexAt(Index);
  return i < 0 ? nullptr : LineBlocks.GetItem(i);
}

int32_t TElement::GetBlockIndexAt(int32_t Index) {
  if (LineBlocks.empty()) return -1;
  int32_t i = 0;
  for (int32_t k = int32_t(LineBlocks.size()) - 1; k >= 0; --k)
    if (LineBlocks.GetItem(k)->Start <= Index) {
      i = k;
      break;
    }
  while (i > 0 && IsSkipped(*LineBlocks.GetItem(i))) --i;
  return i;
}

bool TElement::IsAtLineStart() {
  TElement* p = PreviousElement();
  while (p && !(p->IsVisible() && (p->IsTextNode() || !p->Style || p->Style->Display != dsInline)))
    p = p->PreviousElement();
  if (!p || p->ContainingBlock != ContainingBlock || p->HasFlag(nfLineBreak)) return true;
  return p->GetLastLine() < GetFirstLine();
}

TElement* TElement::NextTextElement() const {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->IsTextNode() && e->IsVisible()) return e;
  return nullptr;
}

// ---- Text positions ----------------------------------------------------------------

float TTextElement::GetRealLeft() {
  auto* p = dynamic_cast<TElement*>(Parent);
  if (!p) return 0;
  return p->GetRealLeft() + p->BoxRect.Left + p->GetContentOffsetLeft();
}

float TTextElement::GetRealTop() {
  float top = 0;
  if (ContainingBlock && ContainingBlock != this) {
    TStyledHTMLNode& cb = *ContainingBlock;
    top = cb.GetRealTop() + cb.BoxRect.Top + cb.GetContentOffsetTop();
    if (cb.Style && cb.Style->Display == dsTableCell) top += cb.VertContentOffset;
  }
  if (auto* p = dynamic_cast<TElement*>(Parent); p && p->HasFlag(nfHasScrollBox)) top -= p->TElement::GetScrollTop();
  return top;
}

float TTextElement::GetSurfaceLeft() {
  auto* p = dynamic_cast<TElement*>(Parent);
  return p ? p->GetSurfaceLeft() + p->GetContentOffsetLeft() : 0;
}

float TTextElement::GetSurfaceTop() {
  auto* p = dynamic_cast<TElement*>(Parent);
  if (!p) return 0;
  TRectF content;
  p->GetContentRect(content);
  return p->GetSurfaceTop() + content.Top + p->VertContentOffset;
}

// ---- Text rectangles and point tests -----------------------------------------------

void TTextElement::GetLineRect(int32_t LineIndex, TRectF& Rect) {
  Rect = {};
  const int32_t line = LineIndex + GetFirstLine();
  for (size_t i = 0; i < LineBlocks.size(); ++i) {
    const THtLineBlock& b = *LineBlocks[i];
    if (b.LineIndex < line) continue;
    Rect = ContentRectOf(b);
    for (size_t k = i + 1; k < LineBlocks.size() && LineBlocks[k]->LineIndex == b.LineIndex; ++k)
      Rect.Right = std::max(Rect.Right, ContentRectOf(*LineBlocks[k]).Right);
    return;
  }
}

void TTextElement::GetContentRect(TRectF& Rect) { GetLineRect(0, Rect); }

bool TTextElement::IsVisible() {
  auto* p = dynamic_cast<TElement*>(Parent);
  if (!p || !p->HasFlag(nfVisible) || (TextFlags & tfLaidOutNothing)) return false;
  return !(LineBlocks.size() == 1 && IsSkipped(*LineBlocks.front()));
}

bool TTextElement::IntersectsRect(bool ElementOnly, bool ChildrenOnly, float X, float Y, float OX, float OY) {
  (void)ElementOnly;
  if (ChildrenOnly || LineBlocks.empty() || !HasFlag(nfPainted)) return false;
  if (TBaseElementStyle* s = GetStyle(); s && s->Display == dsNone) return false;
  const float x = X - OX, y = Y - OY;
  if (y < ContentRectOf(*LineBlocks.front()).Top || y >= ContentRectOf(*LineBlocks.back()).Bottom) return false;
  for (const auto& b : LineBlocks)
    if (RectContains(ContentRectOf(*b), x, y)) return true;
  return false;
}

// ---- Blocks and caret indexes ------------------------------------------------------

THtLineBlock* TTextElement::GetFirstBlock() {
  return LineBlocks.empty() ? TElement::GetFirstBlock() : LineBlocks.front().get();
}

THtLineBlock* TTextElement::GetLastBlock() { return LineBlocks.empty() ? nullptr : LineBlocks.back().get(); }

THtLineBlock* TTextElement::GetLastVisibleBlock() {
  if (LineBlocks.empty()) return nullptr;
  size_t i = LineBlocks.size() - 1;
  while (i > 0 && IsSkipped(*LineBlocks[i])) --i;
  return LineBlocks[i].get();
}

int32_t TTextElement::GetLastCaretIndex() {
  if (LineBlocks.empty()) return 0;
  return std::min(LineBlocks.back()->GetEndIndex(), int32_t(Content.size()));
}

void TTextElement::GetCaretRect(int32_t Index, TRectF& R, bool PreferPrevious) {
  if (Empty || DisplayText.empty() || LineBlocks.empty()) {
    R = PointRect(GetRealLeft() + BoxRect.Left, GetRealTop() + BoxRect.Top);
    return;
  }
  const int32_t b = std::min(std::max(LineBlocks.front()->Start, Index), int32_t(DisplayText.size()) + 1);
  int32_t k = -1;
  for (int32_t i = int32_t(LineBlocks.size()) - 1; i >= 0 && k < 0; --i)
    if (LineBlocks.GetItem(i)->Start <= b) k = i;
  if (k < 0) {
    // Unreachable while blocks are in text order; the content corner then.
    TRectF content;
    GetContentRect(content);
    R = PointRect(GetRealLeft() + content.Left, GetRealTop() + content.Top);
    return;
  }
  while (k > 0 && IsSkipped(*LineBlocks.GetItem(k))) --k;
  const THtLineBlock& K = *LineBlocks.GetItem(k);
  // Width of the characters of Block from its start up to (not including) b.
  auto widthBefore = [&](const THtLineBlock& Block) { return WidthBefore(Block, b); };
  if (k > 0 && b == K.Start && PreferPrevious && K.Len > 0) {
    const THtLineBlock& Q = *LineBlocks.GetItem(k - 1);
    const TRectF q = Q.GetRect();
    // A collapsed trailing space (negative width) ends where it starts.
    const float x = b < Q.Start + Q.Len ? q.Left + widthBefore(Q) : Q.Width < 0 ? q.Left : q.Right;
    R = PointRect(x, q.Top);
    return;
  }
  const TRectF r = K.GetRect();
  float x;
  if (b < K.Start + K.Len) {
    const float w = widthBefore(K);
    x = IsRightToLeft(K) ? r.Right - w : r.Left + w;
  } else if (b == K.GetTextEnd() && K.HasSpaceAfter()) {
    // Before a folded space: the end of the word (and of the block when
    // the space hangs).
    x = r.Left + K.GetTextWidth();
  } else {
    x = IsRightToLeft(K) ? r.Left : r.Right;
  }
  R = PointRect(x, r.Top);
}

int32_t TTextElement::GetCharIndexAtX(float X, THtLineBlock* Block) {
  if (!Block) return 0;
  const THtLineBlock& B = *Block;
  const bool rtl = IsRightToLeft(B);
  int32_t start = B.Start, end = B.Start + B.Len;
  if (B.Len <= 0) return start;
  const float d = X - float(RoundEven(double(GetRealLeft())));
  const float a = MeasureText(u"i", 1, 1);
  // A folded space after the word: the nearer of its edges.
  float left = B.GetLeft(), width = B.GetTextWidth(), space = B.GetSpaceAfterWidth();
  if (B.Flags & lbWords) {
    // In a block of several words, the word under x (with the space after
    // it) is read as a block of its own would be.
    std::vector<TBlockWord> words;
    GetBlockWords(B, words);
    const float blockLeft = left;
    for (const TBlockWord& w : words) {
      const bool last = &w == &words.back();
      start = w.Start;
      end = w.Start + w.Len;
      left = blockLeft + w.Left;
      width = w.Width;
      space = last ? B.GetSpaceAfterWidth() : Runs.SpaceMeasure;
      if (last || d <= std::ceil(left + width + space)) break;
    }
  }
  if (space > 0 && d >= left + width) return d < left + width + space / 2 ? end : end + 1;
  if (d <= left + a / 2) return rtl ? end : start;
  if (d >= left + width - a / 3) return rtl ? start : end;
  const float t = rtl ? left + width - d : d - left;
  const int32_t size = int32_t(DisplayText.size());
  const TTextLook look = Look();
  auto charWidth = [&](int32_t Pos1) {
    return Pos1 >= 1 && Pos1 <= size ? MeasureText(DisplayText, Pos1, 1, look) : 0.0f;
  };
  int32_t lo = start, hi = end - 1;
  float g = 0;
  for (;;) {
    const int32_t mid = (lo + hi) / 2;
    g = MeasureText(DisplayText, start, mid - start, look);
    if (hi - lo < 2) break;
    if (g > t)
      hi = mid;
    else
      lo = mid;
  }
  // To the nearer of the boundaries around x: the caret moves to the
  // neighbouring index once x is past the middle of the character between.
  if (g > t) {
    if (std::fabs(g - t) >= std::fabs(g - charWidth(lo - 1) - t)) --lo;
  } else if (std::fabs(g - t) >= std::fabs(g + charWidth(lo) - t)) {
    ++lo;
  }
  if (lo <= 1) return lo;
  const WChar before = lo - 1 <= size ? DisplayText[size_t(lo - 2)] : 0;
  if ((before >= 0xD800 && before <= 0xDBFF) || (before >= 0x064B && before <= 0x0653)) return lo + 1;
  return lo;
}

}  // namespace ht
