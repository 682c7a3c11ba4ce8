// Small tests on blocks and elements that line breaking and line placement
// share (private to the render library).
#pragma once

#include "css/htmlcss_style.h"
#include "render/htmldraw.h"

namespace ht {

// The margins of the run of empty blocks at the end of the lines a flow has
// placed, as line breaking goes: each line is taken in once, so a run of
// empty blocks collapses in time linear in its length. A record lives
// while its flow breaks its lines (the lines it took in are then final:
// breaking starts again from the first line with a record of its own);
// records of the flows being broken nest as the breaking does.
class TEmptyBlockRun {
 public:
  explicit TEmptyBlockRun(TFlow& AFlow);
  ~TEmptyBlockRun();
  TEmptyBlockRun(const TEmptyBlockRun&) = delete;
  TEmptyBlockRun& operator=(const TEmptyBlockRun&) = delete;
  // The record of Flow, null when it is not breaking its lines.
  static TEmptyBlockRun* Of(const TFlow& Flow);

  // Takes in the lines of Owner's flow up to the current one (exclusive).
  void TakeIn(TElement& Owner);
  // The line of the block with content just above the run, -1 when the
  // lines above are not all block boxes of Owner down to one with content.
  int32_t BaseLine = -1;
  // Whether at least one empty block lies between BaseLine and the current line.
  bool Crossed = false;
  // The largest positive and the most negative of the run's margins.
  float Most = 0, Least = 0;

 private:
  TFlow& Flow;
  TEmptyBlockRun* Outer;
  int32_t Taken = 0;  // lines [0, Taken) are taken in
};

// The white-space mode of an element's style (text reads its parent's).
inline TWhiteSpace WhiteSpaceOf(TElement* E) {
  TBaseElementStyle* s = E ? E->GetStyle() : nullptr;
  return s ? s->WhiteSpace : TWhiteSpace::wsNormal;
}

inline TCSSWordBreak WordBreakOf(TElement* E) {
  TBaseElementStyle* s = E ? E->GetStyle() : nullptr;
  return s ? s->WordBreak : TCSSWordBreak::wbNormal;
}

// Breakable white space of a text (a space, tab or line feed run).
inline bool IsCollapsibleSpace(const THtLineBlock* B) {
  return (B->Flags & lbText) && (B->Flags & (lbCollapsible | lbCollapsedSpace));
}

// A box laid out as one piece on a line whose margins count in the line.
inline bool IsInlineBoxKind(TElement* E) {
  if (!E || E->IsTextNode() || !E->GetStyle()) return false;
  const TDisplayStyle d = E->GetStyle()->Display;
  return d == TDisplayStyle::dsInlineBlock || d == TDisplayStyle::dsInlineFlex || d == TDisplayStyle::dsInlineTable;
}

// Elements whose content makes a formatting context of its own, so that
// floats outside it do not reach into it.
inline bool StartsOwnContext(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  if (!E->GetParentElement() || !s) return true;
  using enum TDisplayStyle;
  const TDisplayStyle d = s->Display;
  if (d == dsInlineBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsFlex || d == dsInlineFlex ||
      d == dsInlineTable)
    return true;
  using enum TElementPosition;
  if (s->Position == epAbsolute || s->Position == epFixed || s->Position == epRunning) return true;
  if (s->GetFloat() != TFloat::fNone) return true;
  if (s->GetOverflowX() != TElementOverflow::eoVisible || s->GetOverflowY() != TElementOverflow::eoVisible)
    return true;
  return E->IsDocumentBody();
}

class THtFont;

// The font an element's own style names, from the document's collection at
// the computed size times the zoom (as its text gets it); null without a
// style or a collection (htmldraw_textfont.cpp).
THtFont* ElementFont(TElement* E);

}  // namespace ht
