// The formula caret: which elements take the caret and where it stops,
// moving forward and back, absolute caret numbers, the highlight that
// follows the caret, hit testing and the caret rectangle.
#include <algorithm>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "svg/htmath_caret.h"
#include "svg/htmathml.h"

namespace ht {

// ---- Element children --------------------------------------------------------------

bool IsMathElementNode(const THtNode* N) {
  // The family bit stands in for a dynamic_cast: the helpers below static_cast to TMathElement on
  // the strength of this test and skip nodes that fail it.
  return N && !N->Tag.empty() && N->NodeType == THtmlTokenKind::tkName && (N->FamilyBits & TMathElement::kFamilyMath);
}

TMathElement* MathFirstElement(const TMathElement* E) {
  for (int32_t i = 0, n = E->GetCount(); i < n; ++i)
    if (THtNode* c = E->GetChild(i); IsMathElementNode(c)) return static_cast<TMathElement*>(c);
  return nullptr;
}

TMathElement* MathLastElement(const TMathElement* E) {
  for (int32_t i = E->GetCount() - 1; i >= 0; --i)
    if (THtNode* c = E->GetChild(i); IsMathElementNode(c)) return static_cast<TMathElement*>(c);
  return nullptr;
}

int32_t MathElementCount(const TMathElement* E) {
  int32_t count = 0;
  for (int32_t i = 0, n = E->GetCount(); i < n; ++i) count += IsMathElementNode(E->GetChild(i)) ? 1 : 0;
  return count;
}

TMathElement* MathNextElement(const TMathElement* E) {
  for (THtNode* n = E->NextSibling; n; n = n->NextSibling)
    if (IsMathElementNode(n)) return static_cast<TMathElement*>(n);
  return nullptr;
}

TMathElement* MathPreviousElement(const TMathElement* E) {
  if (!E->Parent) return nullptr;
  for (int32_t i = E->GetIndex() - 1; i >= 0; --i)
    if (THtNode* c = E->Parent->GetChild(i); IsMathElementNode(c)) return static_cast<TMathElement*>(c);
  return nullptr;
}

bool MathInside(const TMathElement* X, const TMathElement* E) {
  return X && E && (X == E || X->IsDescendantOf(E));
}

bool IsMathMrowKind(const TMathElement* E) { return dynamic_cast<const TMathMrowElement*>(E) != nullptr; }

namespace {

bool IsToken(const TMathElement* E) { return dynamic_cast<const TMathTextElement*>(E) != nullptr; }
bool IsPlaceholder(const TMathElement* E) { return dynamic_cast<const TMathPlaceholderElement*>(E) != nullptr; }
bool ParentIsRow(const TMathElement* E) {
  TMathElement* p = MathParent(E);
  return p && p->IsRow();
}

// The width of the first Count characters of a token's text in its font.
float PrefixWidth(const TMathElement& E, const WString& Text, int32_t Count) {
  // Clamping lets callers pass a position outside the text, such as the index one past the last
  // character in GetCaretRect.
  Count = std::clamp(Count, 0, int32_t(Text.size()));
  if (Count == 0 || !E.CanvasClass || !E.Font) return 0;
  return E.CanvasClass->TextWidth(WStringView(Text).substr(0, size_t(Count)), *E.Font, HtDefaultTextStyle(), 1);
}

}  // namespace

// ---- Targets and stops ---------------------------------------------------------------

bool TMathElement::IsCaretTarget() {
  if (IsToken(this) || IsPlaceholder(this)) return true;
  // An mrow takes the caret only while it has no element child; once it gets one, the caret goes
  // to the children or to the row's stops.
  return IsMathMrowKind(this) && !MathFirstElement(this);
}

bool TMathElement::HasLeadingCaretStop() {
  if (IsMathMrowKind(this)) {
    TMathElement* first = MathFirstElement(this);
    // A row needs a leading position of its own only where its first child is no target, for
    // example when it begins with a fraction.
    return first && !first->IsCaretTarget();
  }
  if (dynamic_cast<TMathSupElement*>(this) || dynamic_cast<TMathSubElement*>(this) ||
      dynamic_cast<TMathSqrtElement*>(this))
    return true;
  if (dynamic_cast<TMathFracElement*>(this)) {
    // A trailing stop of the previous sibling already marks the place before the fraction, so a
    // second one is avoided.
    TMathElement* prev = MathPreviousElement(this);
    return !prev || !prev->HasTrailingCaretStop();
  }
  if (dynamic_cast<TMathMultiScriptsElement*>(this)) {
    if (!ParentIsRow(this)) return false;
    TMathElement* prev = MathPreviousElement(this);
    return !prev || (!prev->IsCaretTarget() && !prev->HasTrailingCaretStop());
  }
  return false;
}

bool TMathElement::HasTrailingCaretStop() {
  if (!IsMathMrowKind(this)) return false;
  TMathElement* last = MathLastElement(this);
  return last && !last->IsCaretTarget();
}

// A target has positions 1 to length + 1: a token "ab" has 3, a placeholder 2, an empty row 1.
// Elements that are not targets use 1 for the leading and 2 for the trailing stop.
int32_t TMathElement::GetCaretLength() {
  if (IsToken(this)) return int32_t(std::min<size_t>(GetText().size(), INT32_MAX / 4));
  return IsPlaceholder(this) ? 1 : 0;
}

// ---- Walks ---------------------------------------------------------------------------------

void TMathElement::NextCaretPosition(TMathElement*& E, int32_t& I) {
  E = this;
  if (IsCaretTarget() && I <= GetCaretLength()) {
    ++I;
    return;
  }
  // On a trailing stop the children are already behind the caret, so the first pass must not
  // descend into them again.
  bool climb = I == 2 && HasTrailingCaretStop();
  TMathElement* rowParent = ParentIsRow(this) ? MathParent(this) : nullptr;
  for (;;) {
    TMathElement* first = climb ? nullptr : MathFirstElement(E);
    if (!first) {
      for (;;) {
        if (TMathElement* next = MathNextElement(E)) {
          E = next;
          break;
        }
        TMathElement* p = MathParent(E);
        if (!p) {
          E = nullptr;
          return;
        }
        E = p;
        if (p->HasTrailingCaretStop()) {
          I = 2;
          return;
        }
      }
    } else {
      E = first;
    }
    if (E->IsCaretTarget() || E->HasLeadingCaretStop()) {
      // Within one row, position 1 of the next target is the same place as the end of the current
      // one, so it is skipped: from the end of "ab" the caret goes to position 2 of "c".
      I = rowParent && MathParent(E) == rowParent && E->IsCaretTarget() ? 2 : 1;
      // A target without text has no second position.
      if (I > E->GetCaretLength() + 1) I = 1;
      return;
    }
    climb = false;
  }
}

void TMathElement::PreviousCaretPosition(TMathElement*& E, int32_t& I) {
  E = this;
  if (IsCaretTarget() && I > 1) {
    --I;
    return;
  }
  TMathElement* rowParent = ParentIsRow(this) ? MathParent(this) : nullptr;
  // From a trailing stop the walk enters this element's last child; from elsewhere it looks for a
  // previous sibling, here or at an ancestor.
  bool descend = I == 2 && HasTrailingCaretStop();
  TMathElement* c = nullptr;
  while (!c) {
    TMathElement* x = nullptr;
    if (descend) {
      x = MathLastElement(this);
    } else {
      while (!MathPreviousElement(E)) {
        TMathElement* p = MathParent(E);
        if (!p) {
          E = nullptr;
          return;
        }
        if (p->HasLeadingCaretStop()) {
          E = p;
          I = 1;
          return;
        }
        E = p;
      }
      x = MathPreviousElement(E);
    }
    // Down the chain of last children.
    while (x) {
      E = x;
      if (x->HasTrailingCaretStop()) {
        I = 2;
        return;
      }
      if (x->IsCaretTarget()) {
        c = x;
        break;
      }
      // If the chain ends without a stop or target, c stays null and the outer loop goes on
      // backwards from the deepest element reached.
      x = MathLastElement(x);
    }
    if (descend && c) {
      I = c->GetCaretLength() + 1;
      E = c;
      return;
    }
    descend = false;
  }
  E = c;
  // The mirror of the rule in NextCaretPosition: from "c" back into "ab" of the same row gives
  // position 2, not 3, as 3 is the place just left. The maximum keeps an empty row at 1.
  I = rowParent && MathParent(c) == rowParent ? std::max(1, c->GetCaretLength()) : c->GetCaretLength() + 1;
}

void TMathElement::GetLastPosition(TMathElement*& E, int32_t& I) {
  if (IsCaretTarget()) {
    E = this;
    I = std::max(1, GetCaretLength());
    return;
  }
  if (HasTrailingCaretStop()) {
    E = this;
    I = 2;
    return;
  }
  E = this;
  I = 1;
  TMathElement* e = this;
  int32_t i = 1;
  for (;;) {
    TMathElement* ne = nullptr;
    int32_t ni = i;
    e->NextCaretPosition(ne, ni);
    if (!ne || !MathInside(ne, this)) return;
    e = E = ne;
    i = I = ni;
  }
}

TMathElement* TMathElement::FindCaretTarget() {
  // The next element in document order: the first child, else the next
  // sibling of the element or of an ancestor.
  THtNode* n = GetNextNode();
  for (; n; n = n->GetNextNode()) {
    TMathElement* e = IsMathElementNode(n) ? static_cast<TMathElement*>(n) : nullptr;
    if (e && (e->IsCaretTarget() || e->HasLeadingCaretStop())) return e;
  }
  return nullptr;
}

bool TMathElement::IsHighlightStop() {
  TMathElement* p = MathParent(this);
  return IsRow() || IsArgument || HasLeadingCaretStop() || !p || !p->IsRow();
}

// ---- Absolute caret numbers ------------------------------------------------------------

namespace {

// Walks the formula in document order and counts positions as
// GetCaretIndex does. Visit(E, Kind, Count) is called on entering an element
// (Kind 0) and on leaving one with a trailing stop (Kind 1, Count after the
// stop); it returns true to stop the walk.
template <typename F>
void WalkPositions(TMathElement& Root, F&& Visit) {
  // The number of positions before the current element. For a row of the tokens "ab" and "c", "ab"
  // takes 1 to 3 and "c" 4 and 5; the shared place between them is counted twice, although
  // stepping skips one.
  int32_t count = 0;
  TMathElement* e = &Root;
  for (;;) {
    if (Visit(*e, 0, count)) return;
    if (e->IsCaretTarget())
      count += e->GetCaretLength() + 1;
    else if (e->HasLeadingCaretStop())
      count += 1;
    if (!e->IsCaretTarget()) {
      if (TMathElement* first = MathFirstElement(e)) {
        e = first;
        continue;
      }
    }
    // Leave e and its ancestors until one has a next sibling.
    for (;;) {
      if (e != &Root && !e->IsCaretTarget() && e->HasTrailingCaretStop()) {
        count += 1;
        if (Visit(*e, 1, count)) return;
      }
      if (e == &Root) {
        if (e->HasTrailingCaretStop() && !e->IsCaretTarget()) {
          count += 1;
          Visit(*e, 1, count);
        }
        return;
      }
      if (TMathElement* next = MathNextElement(e)) {
        e = next;
        break;
      }
      e = MathParent(e);
      if (!e) return;
    }
  }
}

}  // namespace

int32_t TMathElement::GetCaretIndex(int32_t I) {
  TMathElement* root = this;
  while (TMathElement* p = MathParent(root)) root = p;
  int32_t result = 0;
  WalkPositions(*root, [&](TMathElement& E, int Kind, int32_t Count) {
    if (&E != this) return false;
    if (Kind == 0 && (E.IsCaretTarget() || I == 1)) {
      result = Count + I;
      return true;
    }
    if (Kind == 1) {
      result = Count;
      return true;
    }
    return false;
  });
  return result;
}

void TMathDocument::SetCaretPosition(int32_t N) {
  TMathElement* found = nullptr;
  int32_t index = 1;
  WalkPositions(*this, [&](TMathElement& E, int Kind, int32_t Count) {
    if (Kind == 1) {
      if (Count != N) return false;
      found = &E;
      index = 2;
      return true;
    }
    if (E.IsCaretTarget()) {
      // In a row of "ab" and "c", N = 4 fails for "ab" (1 to 3) and matches "c" with Count 3,
      // giving index 1.
      if (N < Count + 1 || N > Count + E.GetCaretLength() + 1) return false;
      found = &E;
      index = N - Count;
      return true;
    }
    if (E.HasLeadingCaretStop() && N == Count + 1) {
      found = &E;
      index = 1;
      return true;
    }
    return false;
  });
  if (!found) {
    CaretToStart();
    return;
  }
  SetCaretElement(found);
  CaretIndex = index;
}

// ---- The document's caret -----------------------------------------------------------------

void TMathDocument::SetCaretElement(TMathElement* E) {
  // CaretIndex is left alone, so callers set it afterwards. E may be null, which clears the
  // highlight too.
  CaretElement = E;
  Highlight = E;
  // The highlight moves up at most two parents, so a plain token directly in a row highlights that
  // row.
  for (int step = 0; step < 2 && Highlight; ++step) {
    if (Highlight->IsRow() || !MathParent(Highlight) || Highlight->IsArgument || Highlight->HasLeadingCaretStop()) break;
    Highlight = MathParent(Highlight);
  }
  if (Highlight == this) Highlight = nullptr;
}

bool TMathDocument::CaretNext() {
  if (!CaretElement) return false;
  TMathElement* e = nullptr;
  // The walk works on copies, so at the end of the formula the caret stays as it was.
  int32_t i = CaretIndex;
  CaretElement->NextCaretPosition(e, i);
  if (!e) return false;
  SetCaretElement(e);
  CaretIndex = i;
  return true;
}

bool TMathDocument::CaretPrevious() {
  if (!CaretElement) return false;
  TMathElement* e = nullptr;
  int32_t i = CaretIndex;
  CaretElement->PreviousCaretPosition(e, i);
  if (!e) return false;
  SetCaretElement(e);
  CaretIndex = i;
  return true;
}

void TMathDocument::CaretToStart() {
  // An empty root row has no next position, so without this test the walk below would leave no
  // caret element.
  if (HasLeadingCaretStop() || IsCaretTarget()) {
    SetCaretElement(this);
    CaretIndex = 1;
    return;
  }
  TMathElement* e = nullptr;
  int32_t i = 1;
  NextCaretPosition(e, i);
  SetCaretElement(e);
  CaretIndex = e ? i : 0;
}

void TMathDocument::CaretToEnd() {
  if (HasTrailingCaretStop()) {
    SetCaretElement(this);
    CaretIndex = 2;
    return;
  }
  if (IsCaretTarget()) {
    SetCaretElement(this);
    CaretIndex = 1;
    return;
  }
  TMathElement* e = nullptr;
  int32_t i = 2;
  PreviousCaretPosition(e, i);
  if (!e) {
    // A formula whose last child is a target: the end of that target.
    if (TMathElement* last = MathLastElement(this)) e = last, i = last->GetCaretLength() + 1;
  }
  SetCaretElement(e);
  CaretIndex = e ? i : 0;
}

void TMathDocument::CaretToLastPosition(TMathElement* E) {
  if (!E) return;
  TMathElement* e = nullptr;
  int32_t i = 1;
  E->GetLastPosition(e, i);
  // The last child of its parent has no following sibling to hold its end, so "ab" gets position 3
  // there and 2 elsewhere.
  if (E->IsCaretTarget() && MathParent(E) && MathLastElement(MathParent(E)) == E) i = E->GetCaretLength() + 1;
  SetCaretElement(e);
  CaretIndex = i;
}

void TMathDocument::CaretToElement(TMathElement* E) {
  if (!E) return;
  if (E->IsCaretTarget() || E->HasLeadingCaretStop()) {
    SetCaretElement(E);
    CaretIndex = 1;
    return;
  }
  TMathElement* e = nullptr;
  int32_t i = CaretIndex;
  E->NextCaretPosition(e, i);
  if (!e) return;
  SetCaretElement(e);
  CaretIndex = i;
}

bool TMathDocument::CaretToEmptyRow(TMathElement* E) {
  if (!E) return false;
  for (THtNode* n = E; n && (n == E || n->IsDescendantOf(E)); n = n->GetNextNode()) {
    if (IsMathElementNode(n) && n->Tag == u"mrow" && !MathFirstElement(static_cast<TMathElement*>(n))) {
      SetCaretElement(static_cast<TMathElement*>(n));
      CaretIndex = 1;
      return true;
    }
  }
  return false;
}

// ---- Hit testing and the caret rectangle ------------------------------------------------------

void TMathElement::HitTest(TMathElement*& E, int32_t& I, float X, float Y) {
  const bool inside = X >= BoxRect.Left && X <= BoxRect.Right && Y >= BoxRect.Top && Y <= BoxRect.Bottom;
  // Children's boxes are relative to this content origin: with Left 10 and LSpace 2, X = 15
  // becomes x = 3.
  const float x = X - BoxRect.Left - LSpace, y = Y - BoxRect.Top;
  if (IsToken(this)) {
    // E must be null on entry: a miss leaves it so, and the parent's loop then tries the next
    // child.
    if (!inside) return;
    E = this;
    I = 1;
    const WString text = GetText();
    // The caret passes a character slightly before its right edge: with a character 10 wide and an
    // "i" 4 wide, x = 9 gives position 2 and x = 7 position 1.
    const float half = 0.5f * PrefixWidth(*this, WString(u"i"), 1);
    const int32_t len = GetCaretLength();
    while (I <= len && x > PrefixWidth(*this, text, I) - half) ++I;
    return;
  }
  if (inside) {
    for (int32_t k = GetCount() - 1; k >= 0 && !E; --k)
      if (IsMathElementNode(GetChild(k))) static_cast<TMathElement*>(GetChild(k))->HitTest(E, I, x, y);
    if (E) return;
    E = this;
    I = 1;
    // No child was hit, so the caret goes to the end of the last child lying wholly left of the
    // point at its height; without one it stays on this element at 1.
    for (int32_t k = GetCount() - 1; k >= 0; --k) {
      if (!IsMathElementNode(GetChild(k))) continue;
      auto* c = static_cast<TMathElement*>(GetChild(k));
      if (c->BoxRect.Right < x && y >= c->BoxRect.Top && y <= c->BoxRect.Bottom) {
        E = c;
        if (c->GetCaretLength() > 0) {
          I = c->GetCaretLength() + 1;
        } else {
          I = 2;
          if (!c->HasTrailingCaretStop()) c->GetLastPosition(E, I);
        }
        return;
      }
    }
    return;
  }
  // Outside its box an element with a parent leaves E alone; the root takes the hit itself.
  if (!Parent) {
    E = this;
    I = X < BoxRect.Left ? 1 : 2;
  }
}

void TMathElement::GetCaretRect(int32_t I, TRectF& R) {
  if (IsToken(this)) {
    const WString text = GetText();
    // Spans character I; for "ab" at position 3 both edges are clamped to the text width and the
    // rectangle has no width.
    R = {PrefixWidth(*this, text, I - 1), 0, PrefixWidth(*this, text, I), Height};
  } else if (IsCaretTarget()) {
    R = {Width / 2, 0, Width / 2, Height};
  } else if (IsRow()) {
    const float x = I == 1 ? 0 : Width;
    R = {x, 0, x, Height};
  } else {
    R = {0, 0, Width, Height};
  }
  LocalToDocument(R);
}

}  // namespace ht
