// Document operations for hosts: elements by id, line blocks, caret
// positions and elements under a point, the element at a character
// position, text search, words, and the selection as plain text.
#include <algorithm>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_findfold.h"
#include "render/htmldraw_pointsearch.h"
#include "render/htmldraw_textcontent.h"

namespace ht {

namespace {

using enum TDisplayStyle;

TDisplayStyle DisplayOf(TElement& E) { return E.GetStyle() ? E.GetStyle()->Display : dsInline; }

// The caret-stop block of Owner's flow nearest to the document point: on
// the line whose blocks span Y (else the nearest line), the block under X
// or the nearest one beside it.
THtLineBlock* FlowBlockNear(TElement& Owner, float X, float Y) {
  TFlow* flow = Owner.GetFlow();
  if (!flow) return nullptr;
  THtLineBlock* best = nullptr;
  float bestLine = 0, bestX = 0;
  for (THtLineBlock* b = flow->FirstBlock; b; b = b->Next) {
    if (!b->Element || !b->IsCaretStop() || (b->Flags & lbSkipped) || !b->Element->IsVisible()) continue;
    const TRectF r = b->GetRect();
    const float dy = Y < r.Top ? r.Top - Y : Y >= r.Bottom ? Y - r.Bottom : 0;
    const float dx = X < r.Left ? r.Left - X : X >= r.Right ? X - r.Right : 0;
    if (!best || dy < bestLine || (dy == bestLine && dx < bestX)) best = b, bestLine = dy, bestX = dx;
  }
  return best;
}

}  // namespace

// ---- Elements by id --------------------------------------------------------------

TElement* THtDocument::GetElementById(TElement* Start, WStringView Id) {
  for (TElement* e = (Start ? Start : this)->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && WStringView(e->GetId()) == Id) return e;
  return nullptr;
}

void THtDocument::GetElementsById(TElement* Start, WStringView Id, std::vector<TElement*>& List) {
  for (TElement* e = (Start ? Start : this)->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && WStringView(e->GetId()) == Id) List.push_back(e);
}

// ---- Point queries ----------------------------------------------------------------

THtLineBlock* THtDocument::LineBlockAtPoint(WStringView Tag, WStringView ClassName, float X, float Y) {
  return FindLineBlockAt(*this, LayoutContext, Tag, ClassName, X, Y);
}

void THtDocument::CaretPosAtPoint(float X, float Y, int32_t& Offset, TElement*& Element) {
  Element = nullptr;
  Offset = 0;
  THtLineBlock* block = LineBlockAtPoint(u"", u"", X, Y);
  TElement* owner = nullptr;
  // Off every line of a box (beside the body, in its margin, below the
  // last line, outside the window): the nearest place of the whole
  // document, its end below every line and its start above them.
  auto nearest = [&]() -> THtLineBlock* {
    const TNearestCaretBlock n = FindNearestCaretBlock(*this, X, Y);
    if (n.Side > 0) X = n.Block->GetRect().Right + 1;
    if (n.Side < 0) X = n.Block->GetRect().Left - 1;
    return n.Block;
  };
  if (block) {
    owner = block->Element;
  } else {
    // Not on a block: the block container under the point gives the
    // nearest block of its lines; else the nearest of the document.
    for (TElement* e = Body ? Body : this; e; e = e->NextElement())
      if (!e->IsTextNode() && e->GetFlow() && e->ContainsPoint(true, false, X, Y)) owner = e;
    block = owner && owner != Body ? FlowBlockNear(*owner, X, Y) : nullptr;
    if (!block) block = nearest();
    if (!block) block = GetFirstBlock();
    if (!block) return;
    owner = block->Element;
  }
  if (owner == this && Body) owner = Body;
  if (!block->IsCaretStop() && owner) {
    TElement* container = owner->GetFlow() ? owner : TElement::From(owner->ContainingBlock);
    THtLineBlock* b = container && container != Body ? FlowBlockNear(*container, X, Y) : nullptr;
    // The page's own boxes (the body reaching down the window, the root):
    // the nearest place of the document, not the first after their start.
    if (!b && (owner == Body || owner == this || owner->Tag == u"html")) b = nearest();
    if (b) block = b;
  }
  if (!block || !block->Element) return;
  TElement* e = block->Element;
  if (e->GetCount() == 0 && !e->IsTextNode()) {
    if (e->Tag == u"td" || e->Tag == u"th") return;
    if (block->IsCaretStop()) {
      Element = e;
      return;
    }
  }
  THtLineBlock* stop = block->IsCaretStop() ? block : block->NextCaretBlock();
  if (!stop || !stop->Element) return;
  Element = stop->Element;
  if (auto* t = dynamic_cast<TTextElement*>(Element); t && (stop->Flags & lbText))
    Offset = t->GetCharIndexAtX(UntransformedPoint(*t, {X, Y}).X, stop);
}

std::vector<TElement*> THtDocument::GetElementsAtPoint(int32_t ScreenX, int32_t ScreenY) {
  std::vector<TElement*> out;
  THtCanvas* canvas = GetCanvas();
  const float scale = canvas && canvas->Scene.Zoom > 0 ? canvas->Scene.Zoom : 1;
  const float x = RoundEven(float(ScreenX) / scale - LayoutContext.ScrollX);
  const float y = RoundEven(float(ScreenY) / scale - LayoutContext.ScrollY);
  struct THit {
    TElement* Element;
    int32_t Z;
    size_t Order;
  };
  std::vector<THit> hits;
  for (TElement* e = this; e; e = e->NextElement()) {
    if (e->IsTextNode() || e == this) continue;
    if (e->ContainsPoint(true, false, x, y)) hits.push_back({e, e->GetStyle() ? e->GetStyle()->ZIndex : 0, hits.size()});
  }
  // Highest level first; within a level, what paints later lies on top.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const THit& a, const THit& b) { return a.Z != b.Z ? a.Z > b.Z : a.Order > b.Order; });
  for (const THit& h : hits) {
    // Replaced content with elements of its own (an SVG picture) finds the
    // element under the point by its own hit test; that element and its
    // ancestors inside come first.
    TElement* e = h.Element;
    if (e->IsReplaced() && e->GetCount() > 0) {
      THtMouseEvent& event = Mouse.Event;
      TElement* const saved = event.Target;
      event.Target = nullptr;
      TPaintContext layer;
      layer.Layout = &LayoutContext;
      layer.Layer = h.Z;
      layer.OffsetX = e->GetRealLeft();
      layer.OffsetY = e->GetRealTop();
      e->HitTest(x, y, 0, true, layer);
      TElement* inner = event.Target;
      event.Target = saved;
      if (inner && inner != e && inner->IsDescendantOf(e))
        for (TElement* a = inner; a && a != e; a = a->GetParentElement())
          if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    }
    out.push_back(e);
  }
  return out;
}

// ---- Character positions and search ---------------------------------------------

TElement* THtDocument::ElementAtTextPos(TElement* Start, int32_t Position, bool Snap) {
  if (Position == -1 || !Start) return nullptr;
  TTextOffsetIndex& index = TextOffsets;
  const int32_t s = index.IndexOf(Start);
  if (s < 0) return nullptr;
  const int32_t a = index.StartOf(s) + Position;
  // The walk stops at the first element whose running sum lies beyond the
  // position, or reaches it on a text node.
  int32_t stop = index.FirstEndingAt(a, s, true);
  const int32_t reach = index.FirstEndingAt(a, s, false);
  if (reach >= 0 && index.EndOf(reach) == a) {
    const int32_t text = index.NextText(reach);
    if (text >= 0 && index.EndOf(text) == a && (stop < 0 || text < stop)) stop = text;
  }
  const int32_t candidateAt = index.PreviousText(stop < 0 ? index.Count() - 1 : stop);
  TElement* candidate = candidateAt >= s ? index.ElementAt(candidateAt) : nullptr;
  if (stop < 0) return candidate;
  TElement* result = index.ElementAt(stop);
  if (!result->IsCaretStop()) result = candidate;
  if (Snap && index.EndOf(stop) == a && result)
    if (TElement* next = result->NextCaretElement()) result = next;
  return result;
}

namespace {

// A whole-word match is bounded by a word delimiter (or, with WordChar,
// by a character that is no word character) or by the end of its text.
bool IsWholeWordAt(WStringView Hay, size_t Hit, size_t Len, THtFindWordChar WordChar) {
  auto bounds = [WordChar](WChar C) { return WordChar ? !WordChar(C) : IsWordDelimiter(C); };
  const bool before = Hit == 0 || bounds(Hay[Hit - 1]);
  const bool after = Hit + Len >= Hay.size() || bounds(Hay[Hit + Len]);
  return before && after;
}

}  // namespace

TElement* THtDocument::FindText(TElement* Start, WStringView Text, int32_t& Position, bool CaseSensitive,
                                bool Forward, bool WholeWord, int32_t* Length, THtFindWordChar WordChar) {
  const int32_t startPos = Position;
  Position = 0;
  if (Length) *Length = int32_t(Text.size());
  if (Text.empty() || !Start) return nullptr;
  if (!CaseSensitive) return FindFoldedText(Start, Text, Position, startPos, Forward, WholeWord, Length, WordChar);
  WString needle(Text);
  if (!Forward) std::reverse(needle.begin(), needle.end());
  // One pass over each text, whatever it repeats: a rejected whole-word
  // match does not start the search again.
  const THtTextSearch search(needle);
  for (TElement* e = Start; e; e = Forward ? e->NextElement() : e->PreviousElement()) {
    if (!e->IsTextNode() || e->HasFlag(nfLineBreak)) continue;
    WString hay(e->Content);
    if (!Forward) std::reverse(hay.begin(), hay.end());
    int32_t from = 1;
    if (e == Start) from = Forward ? startPos : int32_t(hay.size()) - startPos + 1;
    if (from < 1) from = 1;
    if (size_t(from - 1) > hay.size()) continue;
    // The reversed text has the same neighbours on swapped sides, so the
    // whole-word test reads it as it is.
    const size_t hit = search.Find(hay, size_t(from - 1), [&](size_t At) {
      return !WholeWord || IsWholeWordAt(hay, At, needle.size(), WordChar);
    });
    if (hit == WString::npos) continue;
    const int32_t h = int32_t(hit) + 1;
    Position = Forward ? h : int32_t(hay.size()) - h - int32_t(needle.size()) + 2;
    return e;
  }
  return nullptr;
}

// Without case, texts are compared folded: the match is looked for in the
// folding of each text and mapped back to the text's own characters, whose
// run may be longer or shorter than the searched text ("STRASSE" finds
// "straße").
TElement* THtDocument::FindFoldedText(TElement* Start, WStringView Text, int32_t& Position, int32_t StartPos,
                                      bool Forward, bool WholeWord, int32_t* Length, THtFindWordChar WordChar) {
  WString needle = HtSearchFold(Text);
  if (needle.empty()) return nullptr;
  const size_t m = needle.size();
  // Backward, the reversed pattern is looked for in the reversed folding:
  // its matches come last first.
  if (!Forward) std::reverse(needle.begin(), needle.end());
  const THtTextSearch search(needle);
  THtFoldedText hay;
  WString reversed;
  for (TElement* e = Start; e; e = Forward ? e->NextElement() : e->PreviousElement()) {
    if (!e->IsTextNode() || e->HasFlag(nfLineBreak)) continue;
    const WStringView source = e->Content;
    const int32_t size = int32_t(source.size());
    // Forward, matches start at or after StartPos (1-based); backward, they
    // end at or before it.
    int32_t low = 0, high = size;
    if (e == Start) {
      if (Forward) {
        low = std::max(StartPos, 1) - 1;
        if (low > size) continue;
      } else {
        if (StartPos < 0) continue;
        high = std::min(StartPos, size);
      }
    }
    hay.Assign(source);
    const WString& folded = hay.Text();
    int32_t first = 0, end = 0;
    auto accept = [&](size_t hit) {
      return hay.SourceRange(hit, m, first, end) && first >= low && end <= high &&
             (!WholeWord || IsWholeWordAt(source, size_t(first), size_t(end - first), WordChar));
    };
    bool found = false;
    if (Forward) {
      found = search.Find(folded, 0, accept) != WString::npos;
    } else {
      reversed.assign(folded.rbegin(), folded.rend());
      found = search.Find(reversed, 0, [&](size_t At) { return accept(folded.size() - At - m); }) != WString::npos;
    }
    if (!found) continue;
    Position = first + 1;
    if (Length) *Length = end - first;
    return e;
  }
  return nullptr;
}

bool THtDocument::FindWord(THtWordRange& Range, bool LettersOnly) {
  if (!Range.First) Range.Last = nullptr;
  auto textWord = [](THtLineBlock* k) {
    return (k->Flags & lbText) && !(k->Flags & (lbWhiteSpace | lbCollapsible | lbLineBreak | lbSkipped)) &&
           k->Element && k->Element->IsVisible();
  };
  auto startsWord = [&](THtLineBlock* k) { return textWord(k) && (!LettersOnly || k->StartsWithLetter()); };
  // After a word that ends inside a block of several words, the next one
  // may follow in the same block.
  THtLineBlock* b = nullptr;
  int32_t at = 0;
  if (Range.First && Range.Last && Range.End > 0)
    if ((at = Range.Last->FindWordStart(Range.End + 1, LettersOnly)) > 0) b = Range.Last;
  if (!b) {
    b = Range.First && Range.Last ? Range.Last->NextCaretBlock() : GetFirstBlock();
    for (; b; b = b->NextCaretBlock())
      if (textWord(b) && (at = b->FindWordStart(b->Start, LettersOnly)) > 0) break;
  }
  if (!b) return false;
  Range = THtWordRange{b, b, at > b->Start ? at : 0, 0};
  // A folded space ends the word of its block, and so does a space inside
  // a block of several words.
  if (const int32_t e = b->GetWordEnd(at); e < b->GetTextEnd()) {
    Range.End = e;
    return true;
  }
  constexpr uint32_t kEdges = lbInlineStart | lbInlineEnd;
  for (THtLineBlock* n = b->Next; n && !Range.Last->HasSpaceAfter(); n = n->Next) {
    const bool word = startsWord(n) || ((n->Flags & lbText) && !LettersOnly && n->IsWord());
    if (!word && !(n->Flags & kEdges)) break;
    Range.Last = n;
    if (const int32_t e = n->GetWordEnd(n->Start); e < n->GetTextEnd()) {
      Range.End = e;
      return true;
    }
  }
  while (Range.Last != Range.First && !(Range.Last->Flags & lbText)) Range.Last = Range.Last->Previous;
  return true;
}

bool THtDocument::FindFirstWord(THtWordRange& Range) {
  Range = THtWordRange{};
  return FindWord(Range, false);
}

WString THtDocument::GetSelectedText() {
  WString out;
  if (Selection.IsEmpty()) return out;
  TElement* last = Selection.GetLastElement();
  TElement* lastLeaf = TElement::From(last->GetLastLeaf());
  const int64_t endKey = lastLeaf ? std::max(lastLeaf->OrderKey, last->OrderKey) : last->OrderKey;
  bool pending = false;
  for (TElement* e = Selection.GetFirstElement(); e && e->OrderKey <= endKey; e = e->NextElement()) {
    auto* t = dynamic_cast<TTextElement*>(e);
    if (t && t->IsLineBreak()) {
      if (Selection.IsSelected(e)) {
        out += u"\r\n";
        pending = false;
      }
      continue;
    }
    if (t) {
      const WString text = t->GetSelectedText();
      // White space between blocks shows nothing and keeps the break.
      if (text.empty()) continue;
      if (pending && !out.empty()) out += u"\r\n";
      out += text;
      pending = false;
      continue;
    }
    if (!Selection.IsSelected(e)) continue;
    const TDisplayStyle d = DisplayOf(*e);
    if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsListItem || d == dsFlex)
      pending = true;
    else if (d == dsTableCell)
      out += u' ';
  }
  return out;
}

}  // namespace ht
