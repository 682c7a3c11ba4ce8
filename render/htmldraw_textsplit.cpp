// Splitting a text's line block where a line ends inside it: by characters
// for break-all, overflow-wrap and over-long words, or at a hyphenation
// point; and the words of a block of several words, measured and cut one
// by one.
#include <algorithm>
#include <vector>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_text.h"

namespace ht {

THtLineBlock* TTextElement::AddTailBlock(THtLineBlock* C, int32_t At, float Head, bool AtListEnd) {
  // The new block mostly goes right after the last one (the rest of a long
  // word split line by line), so the search for C runs from the back.
  size_t slot = LineBlocks.size();
  if (!AtListEnd)
    while (slot > 0 && LineBlocks[slot - 1].get() != C) --slot;
  THtLineBlock* nb = LineBlocks.InsertBlock(slot, this);
  nb->Start = At;
  nb->Len = C->GetTextEnd() - At;
  nb->RunKind = C->RunKind;
  nb->BidiLevel = C->BidiLevel;
  nb->Width = std::max(0.0f, C->Width - Head);
  nb->Flags = C->Flags;
  nb->Height = C->Height;
  nb->Baseline = C->Baseline;
  nb->VAlign = C->VAlign;
  nb->LineIndex = C->LineIndex;
  nb->X = C->X + Head;
  nb->Y = C->Y;
  THtLineBlock* after = C->Next;
  NoteLineChainChange();
  C->SetNext(nb);
  nb->SetNext(after);
  nb->Flow = C->Flow;
  if (C->Flow) C->Flow->ChainEdited = true;
  return nb;
}

THtLineBlock* TTextElement::SplitBlock(THtLineBlock* C, int32_t N) {
  if (!C || N <= 0 || N >= C->Len) return C;
  const float head = MeasureText(DisplayText, C->Start, N);
  THtLineBlock* nb = AddTailBlock(C, C->Start + N, head);
  C->Len = N;
  C->Width -= nb->Width;
  // A folded space follows the second part.
  C->Flags &= ~(lbSpaceAfter | lbSpaceHangs);
  return nb;
}

void TTextElement::GetBlockWords(const THtLineBlock& B, std::vector<TBlockWord>& Words) {
  Words.clear();
  if (!(B.Flags & lbWords) || B.Len <= 0) {
    Words.push_back({B.Start, B.Len, 0, B.GetTextWidth()});
    return;
  }
  // Measured as layout measured the runs of the words.
  const THtCanvasClass* cls = CanvasClass();
  const bool measures = Font && cls && Font->SizePx != 0;
  const float scale = measures ? MeasureScale() : 1, space = Runs.SpaceMeasure;
  const TTextLook look = measures ? Look() : TTextLook{};
  const int32_t end = B.GetTextEnd();
  float left = 0;
  for (int32_t at = B.Start; at < end;) {
    const int32_t e = B.GetWordEnd(at);
    const float w = measures ? cls->TextWidth(DisplayText, *Font, look, scale, at, e - at) : 0;
    Words.push_back({at, e - at, left, w});
    left += w + space;
    at = e + 1;
  }
}

float TTextElement::WidthBefore(const THtLineBlock& B, int32_t Index) {
  if (!(B.Flags & lbWords) || Index <= B.Start) return MeasureText(DisplayText, B.Start, Index - B.Start);
  std::vector<TBlockWord> words;
  GetBlockWords(B, words);
  for (const TBlockWord& w : words) {
    if (Index > w.Start + w.Len && &w != &words.back()) continue;
    if (Index >= w.Start + w.Len) return w.Left + w.Width;
    return w.Left + MeasureText(DisplayText, w.Start, Index - w.Start);
  }
  return 0;
}

THtLineBlock* TTextElement::CutWordsAt(THtLineBlock* C, int32_t At) {
  if (!C || !(C->Flags & lbWords) || At <= C->Start || At >= C->GetTextEnd() || C->GetWordStart(At) != At)
    return C;
  std::vector<TBlockWord> words;
  GetBlockWords(*C, words);
  float head = -1;
  for (const TBlockWord& w : words)
    if (w.Start == At) head = w.Left;
  if (head < 0) return C;
  THtLineBlock* nb = AddTailBlock(C, At, head);
  if (TFlow* f = C->Flow) {
    if (f->LastBlock == C) f->LastBlock = nb;
    f->ForgetContentBlock();
  }
  C->Len = At - 1 - C->Start;
  C->Width = head;
  C->Flags = (C->Flags & ~(lbNoBreakAfter | lbSpaceHangs)) | lbBreakAfter | lbSpaceAfter;
  return nb;
}

THtLineBlock* TTextElement::SplitBlockToFit(THtLineBlock* C, float W) {
  if (!C || C->Len <= 1 || C->GetTextWidth() < 8) return C;
  const int32_t len = C->Len;
  // An estimate from the average character width, corrected by measuring
  // prefixes no longer than about a line, so that splitting a long word
  // line by line stays linear in its length.
  int32_t n = std::clamp(int32_t(RoundEven(W / (C->GetTextWidth() / float(len)))), 1, len - 1);
  if (MeasureText(DisplayText, C->Start, n) > W) {
    n = FitText(C->Start, n - 1, W);
  } else {
    const int32_t limit = std::max(n, len - 2);
    const TTextLook look = Look();
    int32_t lo = n, step = 1;
    while (lo < limit) {
      const int32_t probe = std::min(limit, lo + step);
      if (MeasureText(DisplayText, C->Start, probe, look) > W) break;
      lo = probe;
      step *= 2;
    }
    n = lo < limit ? FitText(C->Start, std::min(limit, lo + step), W) : lo;
  }
  if (n <= 0) return C;
  return SplitBlock(C, n);
}

}  // namespace ht
