// Layout of formulas: every node gets its metrics (Width, Height, Baseline,
// Axis, VAlign) and its box in its parent's content coordinates. Each
// element's Layout measures it; each Measure lays out the children it needs
// and places them.
#include <algorithm>

#include "base/htutils_base.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "svg/htmathml.h"

namespace ht {

namespace {

// A missing child counts as zero width, so the sums and maxima built from it need no null check of
// their own.
float TW(const TMathElement* E) { return E ? E->TotalWidth() : 0; }

// The script size: the context font's size x 0.72, never below the
// smallest script size; Rounded: ties to even.
float ScriptSize(const TMathLayoutContext& C, bool Rounded) {
  const float s = std::max(TMathElement::FontSize(C) * kMathScriptScale, kMathMinScriptFontSize);
  return Rounded ? float(RoundEven(s)) : s;
}

// Moves the box and keeps its size. The boxes of E's children are relative to E's content, so the
// whole subtree moves along and nothing below E has to be updated.
void MoveBox(TMathElement* E, float Left, float Top) {
  const float w = E->BoxRect.Right - E->BoxRect.Left, h = E->BoxRect.Bottom - E->BoxRect.Top;
  E->BoxRect = {Left, Top, Left + w, Top + h};
}

// Gives 0 for an empty text and for a node whose CanvasClass is still null; Layout sets that field
// before it calls Measure.
float TextWidth(const TMathElement& E, WStringView Text, THtFont& Font) {
  if (Text.empty() || !E.CanvasClass) return 0;
  return E.CanvasClass->TextWidth(Text, Font, HtDefaultTextStyle(), 1);
}

// The text of a script that decides how it is drawn: the node text without
// blanks around it.
WString ScriptText(TMathElement* E) {
  WString s = E->GetNodeText();
  // Code units up to 0x20 count as blanks, control characters included. For a text of blanks
  // alone, a runs up to b and the result is empty.
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= 0x20) ++a;
  while (b > a && s[b - 1] <= 0x20) --b;
  return s.substr(a, b - a);
}

}  // namespace

// ---- Shared steps ---------------------------------------------------------------

void TMathElement::Layout(const TMathLayoutContext& Context) {
  // Font and CanvasClass are stored first because the Measure methods read them. Measure gets a
  // copy of the context with X at 0, since children are placed relative to this node's own content
  // and the caller's X must not move. The box made at the end stands at left 0; the parent then
  // moves it to its real place with PlaceRow, MoveBox or AlignChild.
  Font = Context.Font;
  CanvasClass = Context.CanvasClass;
  TMathLayoutContext c = Context;
  c.X = 0;
  Measure(c);
  BoxRect = {0, Context.Y, TotalWidth(), Context.Y + Height};
}

// Turns a rectangle in this node's content coordinates into document coordinates by adding each
// node's offset on the way up. LSpace belongs to the offset because the content starts behind it:
// a left edge of 2 in a node at 10 with an LSpace of 3 becomes 15 in the parent's content.
void TMathElement::LocalToDocument(TRectF& R) {
  const float dx = BoxRect.Left + LSpace, dy = BoxRect.Top;
  R = {R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy};
  if (TMathElement* p = From(Parent)) p->LocalToDocument(R);
}

void TMathElement::Measure(TMathLayoutContext& Context) {
  const int32_t n = GetCount();
  MeasureRow(Context, 0, n - 1);
  PlaceRow(Context, 0, n - 1);
}

// Lays out the children First to Last and derives this node's metrics; PlaceRow needs the Baseline
// and Axis found here. d is the greatest depth below the baseline, g the greatest distance from
// axis down to baseline, r the greatest extent below the axis. Children with a VAlign other than 0
// count through their axis alone. An empty range gives zero metrics.
void TMathElement::MeasureRow(TMathLayoutContext& Context, int32_t First, int32_t Last) {
  Width = Height = Baseline = Axis = 0;
  float d = 0, g = 0, r = 0;
  for (int32_t i = First; i <= Last; ++i) {
    TMathElement* c = MathChild(i);
    if (!c) continue;
    // Cleared for every child of the row, so a caller that wants a row child marked as an argument
    // must set the flag after this call, as the fraction does with its numerator.
    c->IsArgument = false;
    c->Layout(Context);
    Width += c->TotalWidth();
    if (c->VAlign == 0) {
      Baseline = std::max(Baseline, c->Baseline);
      d = std::max(d, c->Height - c->Baseline);
      g = std::max(g, c->Baseline - c->Axis);
    }
    Axis = std::max(Axis, c->Axis);
    r = std::max(r, c->Height - c->Axis);
  }
  // No child brought a baseline, so the row itself is aligned by its axis in its parent.
  if (Baseline == 0) {
    VAlign = 3;
    Height = r + Axis;
    return;
  }
  VAlign = 0;
  // A tall child on the axis pushes the baseline down. Text with height 20, baseline 15, axis 10
  // beside a fraction with height 40, axis 20 gives g = 5, Axis = 20, r = 20. Baseline becomes 5 +
  // 20 = 25, d becomes 15 and Height 40; the text is then placed at 25 - 15 = 10 and the fraction
  // at 0.
  Baseline = std::max(Baseline, g + Axis);
  d = std::max(d, r - g);
  Height = std::max(r + Axis, d + Baseline);
}

// Uses the Baseline and Axis of a MeasureRow over the same children. Context.X is left at the
// right end of the row, which the multiscripts layout reads as its running width.
void TMathElement::PlaceRow(TMathLayoutContext& Context, int32_t First, int32_t Last) {
  for (int32_t i = First; i <= Last; ++i) {
    TMathElement* c = MathChild(i);
    if (!c) continue;
    const float w = c->TotalWidth();
    c->BoxRect = {Context.X, Context.Y, Context.X + w, Context.Y + c->Height};
    AlignChild(c, Baseline, Axis, w);
    Context.X += w;
  }
}

// Sets the child's top so that its baseline meets ABaseline when VAlign is 0, otherwise so that
// its axis meets AAxis. Horizontally it adds half the spare width to the present left edge, so
// that edge must be set beforehand, and passing the child's own total width keeps it.
void TMathElement::AlignChild(TMathElement* Child, float ABaseline, float AAxis, float AWidth) {
  if (!Child) return;
  const float top = Child->VAlign == 0 ? ABaseline - Child->Baseline : AAxis - Child->Axis;
  float left = Child->BoxRect.Left;
  if (AWidth > Child->TotalWidth()) left += (AWidth - Child->TotalWidth()) * 0.5f;
  MoveBox(Child, left, top);
}

// Grows this node until it holds all its children's boxes, with at least MinTop free at the top.
// With Height 20, one child at top -4 and another with bottom 25, t is 4 and b is 5: every child
// moves down 4 and Height becomes 29. Baseline and Axis move by t too, or the parent would align
// the node by the old position of its content.
void TMathElement::FitChildren(float MinTop) {
  float t = MinTop, b = 0;
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    TMathElement* c = MathChild(i);
    if (!c) continue;
    if (c->BoxRect.Top < 0) t = std::max(t, -c->BoxRect.Top);
    b = std::max(b, c->BoxRect.Bottom - Height);
  }
  if (t > 0) {
    Baseline += t;
    Axis += t;
    for (int32_t i = 0; i < n; ++i)
      if (TMathElement* c = MathChild(i)) MoveBox(c, c->BoxRect.Left, c->BoxRect.Top + t);
  }
  Height = t + Height + b;
}

// ---- Rows, tokens, placeholders, fences ---------------------------------------------

void TMathMrowElement::Measure(TMathLayoutContext& Context) {
  if (GetCount() > 0) {
    TMathElement::Measure(Context);
    return;
  }
  // An empty row takes a square of the font size, so that there is room for the box PaintEmpty
  // draws.
  Width = Height = Font ? Font->SizePx : 0;
  Baseline = Font ? Font->Ascent : 0;
  Axis = Height * 0.5f;
}

void TMathPlaceholderElement::Measure(TMathLayoutContext&) {
  Width = Height = Font ? Font->SizePx : 0;
  Baseline = Font ? Font->Ascent : 0;
  Axis = Height * 0.5f;
}

void TMathTextElement::Measure(TMathLayoutContext& Context) {
  WString family = Context.Font ? WString(Context.Font->Name) : WString(kMathRootFamily);
  // An identifier of one character is italic; a name of several ("sin",
  // "lim") stays upright.
  const WString text = GetText();
  // One character is one UTF-16 unit or two that begin with a high surrogate (0xD800 to 0xDBFF),
  // so a letter outside the basic plane is italic as well.
  const bool single = text.size() == 1 || (text.size() == 2 && (text[0] & 0xFC00) == 0xD800);
  // Bit 1 of the style stands for bold and bit 2 for italic, so bold-italic is 3. A mathvariant
  // that matches none of the names below keeps the style chosen here.
  uint8_t style = Tag == u"mi" && single ? 2 : 0;
  const THtPooledString& variant = GetAttribute(u"mathvariant");
  if (variant == u"normal")
    style = 0;
  else if (variant == u"bold")
    style = 1;
  else if (variant == u"bold-italic")
    style = 3;
  else if (variant == u"monospace")
    family = u"Courier New";
  int32_t size = int32_t(RoundEven(FontSize(Context)));
  // The reduction starts from the rounded size: 20 becomes 14.
  if (GetAttribute(u"mathsize") == u"small") size = int32_t(RoundEven(size * 0.7));
  // Replaces the context font that Layout stored, so the metrics below and the later painting use
  // the same font.
  Font = GetFont(Context, style, size, family);
  Width = TextWidth(*this, text, *Font);
  Height = Font->LineHeight;
  Baseline = Font->Ascent;
  Axis = Height * 0.5f;
}

void TMathFencedElement::Measure(TMathLayoutContext& Context) {
  const THtPooledString& open = GetAttribute(u"open");
  const THtPooledString& close = GetAttribute(u"close");
  // The fences stand in the space on either side of the content, which Layout includes through
  // TotalWidth. An empty attribute counts as a parenthesis, the same default Paint uses.
  LSpace = Font ? TextWidth(*this, open.empty() ? WStringView(u"(") : WStringView(open), *Font) : 0;
  RSpace = Font ? TextWidth(*this, close.empty() ? WStringView(u")") : WStringView(close), *Font) : 0;
  TMathElement::Measure(Context);
}

// ---- Scripts --------------------------------------------------------------------

namespace {

// Fewer children than a script element needs: the base measured as a row,
// a subscript of msubsup laid out, nothing placed.
void MeasureIncomplete(TMathElement& E, TMathLayoutContext& C) {
  if (E.GetCount() > 0) E.MeasureRow(C, 0, 0);
  if (TMathElement* c = E.MathChild(1)) c->Layout(C);
}

}  // namespace

void TMathSupElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext c = Context;
  c.X = 0;
  if (GetCount() < 2) {
    MeasureIncomplete(*this, c);
    return;
  }
  MeasureRow(c, 0, 0);
  PlaceRow(c, 0, 0);
  TMathElement* base = MathChild(0);
  TMathElement* script = MathChild(1);
  if (!script) return;
  // The script font is set after the base row is measured, because MeasureRow hands the font in c
  // to the base.
  c.Font = ScriptFont(Context, ScriptSize(Context, false));
  script->Layout(c);
  script->IsArgument = true;
  MoveBox(script, TW(base) - (base ? base->RSpace : 0), script->BoxRect.Top);
  Width += script->Width;
  // The script's baseline goes to 0.7 of the base's. With a base baseline of 20 that is 14; a
  // script baseline of 16 puts its top at -2, and FitChildren then moves both children down by 2.
  AlignChild(script, 0.7f * Baseline, 0.7f * Axis, TW(script));
  FitChildren(0);
}

void TMathSubElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext c = Context;
  c.X = 0;
  if (GetCount() < 2) {
    MeasureIncomplete(*this, c);
    return;
  }
  MeasureRow(c, 0, 0);
  PlaceRow(c, 0, 0);
  TMathElement* base = MathChild(0);
  TMathElement* script = MathChild(1);
  if (!script) return;
  c.Font = ScriptFont(Context, ScriptSize(Context, true));
  script->IsArgument = true;
  script->Layout(c);
  MoveBox(script, TW(base) - (base ? base->RSpace : 0), script->BoxRect.Top);
  Width += script->Width;
  // A factor above 1 puts the script's baseline below the base's: 20 gives 24. FitChildren adds to
  // Height whatever then hangs out at the bottom.
  AlignChild(script, 1.2f * Baseline, 1.2f * Axis, TW(script));
  FitChildren(0);
}

void TMathSubSupElement::Measure(TMathLayoutContext& Context) {
  if (Tag == u"munderover") {
    MeasureUnderOver(Context);
    return;
  }
  TMathLayoutContext c = Context;
  c.X = 0;
  TMathElement *sub = MathChild(1), *sup = MathChild(2);
  if (GetCount() < 3 || !sub || !sup) {
    MeasureIncomplete(*this, c);
    return;
  }
  MeasureRow(c, 0, 0);
  PlaceRow(c, 0, 0);
  const float base = TW(MathChild(0));
  c.Font = ScriptFont(Context, ScriptSize(Context, true));
  sub->IsArgument = sup->IsArgument = true;
  sub->Layout(c);
  MoveBox(sub, base, sub->BoxRect.Top);
  sup->Layout(c);
  MoveBox(sup, base, sup->BoxRect.Top);
  // Both scripts start at the right edge of the base, one above the other, so the wider one alone
  // decides the width.
  Width = base + std::max(TW(sub), TW(sup));
  AlignChild(sub, 1.4f * Baseline, 1.4f * Axis, TW(sub));
  AlignChild(sup, 0.3f * Baseline, 0.3f * Axis, TW(sup));
  FitChildren(0);
}

void TMathSubSupElement::MeasureUnderOver(TMathLayoutContext& Context) {
  TMathLayoutContext c = Context;
  c.X = 0;
  TMathElement *under = MathChild(1), *over = MathChild(2);
  if (GetCount() < 3 || !under || !over) {
    MeasureIncomplete(*this, c);
    return;
  }
  MeasureRow(c, 0, 0);
  PlaceRow(c, 0, 0);
  TMathElement* base = MathChild(0);
  c.Font = ScriptFont(Context, ScriptSize(Context, true));
  under->IsArgument = over->IsArgument = true;
  under->Layout(c);
  MoveBox(under, 0, under->BoxRect.Top);
  over->Layout(c);
  MoveBox(over, 0, over->BoxRect.Top);
  const float scripts = std::max(TW(under), TW(over));
  Width = std::max(TW(base), scripts);
  const float u = EmUnit();
  // Both alignment values are chosen so that the top comes out the same whatever the child's
  // VAlign: Height - u for the lower script and minus its own height for the upper one, which thus
  // ends at 0. FitChildren then brings the upper script back into the box.
  AlignChild(under, Height - u + under->Baseline, Height - u + under->Axis, Width);
  AlignChild(over, over->Baseline - over->Height, over->Axis - over->Height, Width);
  if (base && TW(base) < scripts) MoveBox(base, base->BoxRect.Left + (scripts - TW(base)) * 0.5f, base->BoxRect.Top);
  FitChildren(0);
}

// ---- Under and over -------------------------------------------------------------

namespace {

// Steps shared by munder and mover up to the script's height; false when
// there is no script (the base alone was measured).
bool MeasureBaseAndScript(TMathElement& E, TMathLayoutContext& Context, char16_t Brace, WStringView AccentAttr) {
  TMathLayoutContext c = Context;
  c.X = 0;
  const int32_t n = E.GetCount();
  if (n == 0) return false;
  TMathElement* script = E.MathChild(1);
  if (n == 1 || !script) {
    E.MeasureRow(c, 0, 0);
    return false;
  }
  E.MeasureRow(c, 0, 0);
  E.PlaceRow(c, 0, 0);
  c.Font = TMathElement::ScriptFont(Context, ScriptSize(Context, true));
  script->IsArgument = true;
  script->Layout(c);
  E.Width = std::max(TW(E.MathChild(0)), TW(script));
  const WString text = ScriptText(script);
  if (text == u"~" || text == u"-" || (text.size() == 1 && text[0] == Brace) || E.GetAttribute(AccentAttr) == u"true")
  {
    // An accent needs little height, so a script 18 high counts as 6. The box has to shrink as
    // well, because FitChildren goes by the boxes and MoveBox keeps their size.
    script->Height /= 3;
    // The box spans the height the layout goes on with.
    script->BoxRect.Bottom = script->BoxRect.Top + script->Height;
  }
  return true;
}

}  // namespace

void TMathUnderElement::Measure(TMathLayoutContext& Context) {
  if (!MeasureBaseAndScript(*this, Context, 0x23DF, u"accentunder")) return;
  TMathElement *base = MathChild(0), *script = MathChild(1);
  const float bh = base ? base->Height : 0;
  Height = bh + script->Height;
  Baseline = base ? base->Baseline : 0;
  Axis = base ? base->Axis : 0;
  AlignChild(base, Baseline, Axis, Width);
  // Places the script's top at the base's bottom for either kind of alignment. Baseline and Axis
  // stay those of the base, so the base keeps its line in the surrounding row.
  AlignChild(script, script->Baseline + bh, script->Axis + bh, Width);
  FitChildren(0);
}

void TMathOverElement::Measure(TMathLayoutContext& Context) {
  if (!MeasureBaseAndScript(*this, Context, 0x23DE, u"accent")) return;
  TMathElement *base = MathChild(0), *script = MathChild(1);
  Height = (base ? base->Height : 0) + script->Height;
  // The base starts below the script, so its baseline and axis move down by the script's height:
  // 15 under a script 6 high becomes 21.
  Baseline = (base ? base->Baseline : 0) + script->Height;
  Axis = (base ? base->Axis : 0) + script->Height;
  AlignChild(base, Baseline, Axis, Width);
  AlignChild(script, script->Baseline, script->Axis, Width);
  FitChildren(0);
}

// ---- Multiscripts ---------------------------------------------------------------

void TMathMultiScriptsElement::Measure(TMathLayoutContext& Context) {
  const int32_t n = GetCount();
  if (n <= 2) {
    for (int32_t i = 0; i < n; ++i)
      if (TMathElement* c = MathChild(i)) c->Layout(Context);
    return;
  }
  // p is the index of the first prescript, one past mprescripts. Without that element it is n + 1,
  // so the tests for p < n fail and the test for p > 3 holds.
  int32_t p = n + 1;
  for (int32_t i = 0; i < n; ++i)
    if (GetChild(i)->Tag == u"mprescripts") {
      p = i + 1;
      break;
    }
  TMathLayoutContext c = Context;
  c.X = 0;
  if (p < n) {
    if (TMathElement* m = MathChild(p - 1)) m->BoxRect = {};
    c.Font = ScriptFont(Context, ScriptSize(Context, true));
    for (int32_t k = p; k + 1 < n; k += 2) {
      TMathElement *sub = MathChild(k), *sup = MathChild(k + 1);
      if (sup) sup->Layout(c);
      if (sub) sub->Layout(c);
      // X first moves past the wider script of the pair, then both are set flush right against it.
      // Widths 8 and 12 starting at 0 give X = 12, with the subscript at 4 and the superscript at
      // 0. A last prescript without a partner is skipped.
      c.X += std::max(TW(sub), TW(sup));
      if (sub) MoveBox(sub, c.X - TW(sub), sub->BoxRect.Top);
      if (sup) MoveBox(sup, c.X - TW(sup), sup->BoxRect.Top);
    }
  }
  // The base returns to the full font and is placed from the X the prescripts reached. MeasureRow
  // sets Width to the base alone, so Width is taken from X afterwards.
  c.Font = Context.Font;
  MeasureRow(c, 0, 0);
  PlaceRow(c, 0, 0);
  Width = c.X;
  // The vertical places of the prescripts depend on the base's Baseline and Axis, which are known
  // just now; hence this second pass over the pairs.
  if (p < n)
    for (int32_t k = p; k + 1 < n; k += 2) {
      if (TMathElement* sup = MathChild(k + 1)) AlignChild(sup, 0.3f * Baseline, 0.3f * Axis, TW(sup));
      if (TMathElement* sub = MathChild(k)) AlignChild(sub, 1.4f * Baseline, 1.4f * Axis, TW(sub));
    }
  if (p > 3) {
    c.Font = ScriptFont(Context, ScriptSize(Context, true));
    TMathElement *sub = MathChild(1), *sup = MathChild(2);
    if (sub) {
      sub->Layout(c);
      MoveBox(sub, c.X, sub->BoxRect.Top);
      AlignChild(sub, 1.4f * Baseline, 1.4f * Axis, TW(sub));
    }
    if (sup) {
      sup->Layout(c);
      MoveBox(sup, c.X, sup->BoxRect.Top);
      AlignChild(sup, 0.3f * Baseline, 0.3f * Axis, TW(sup));
    }
    Width += std::max(TW(sub), TW(sup));
  }
  FitChildren(0);
}

// ---- Fractions and radicals -------------------------------------------------------

void TMathFracElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext c = Context;
  c.X = 0;
  if (GetCount() == 0) return;
  MeasureRow(c, 0, 0);
  TMathElement* num = MathChild(0);
  if (num) num->IsArgument = true;
  PlaceRow(c, 0, 0);
  // A fraction is aligned by its axis, where the bar is drawn, so that the bar meets the axis of
  // the row around it.
  VAlign = 3;
  TMathElement* den = MathChild(1);
  const float fs = Font ? Font->SizePx : 0;
  const float nh = num ? num->Height : 0;
  if (!den) {
    Baseline = 0;
    Axis = Height * 0.5f;
    return;
  }
  den->IsArgument = true;
  den->Layout(c);
  if (GetAttribute(u"bevelled") == u"true") {
    // The denominator stands half a font size to the right and ends at the bottom. With a size of
    // 16, a numerator 20 by 10 and a denominator 30 by 12, the result is 58 by 20 with the
    // denominator at 28, 8. Paint draws the slash in the gap of 8.
    Width = TW(num) + TW(den) + 0.5f * fs;
    Height = 0.5f * fs + std::max(nh, den->Height);
    MoveBox(den, TW(num) + 0.5f * fs, Height - den->Height);
    Axis = Height * 0.5f;
  } else {
    const float u = EmUnit();
    Width = std::max(TW(num), TW(den));
    // One unit is left free on each side of the bar. Heights 10 and 12 with u = 1 give Height 24,
    // the denominator at 12 and the Axis, and so the bar, at 11.
    Height = nh + den->Height + 2 * u;
    if (num) MoveBox(num, (Width - TW(num)) * 0.5f, 0);
    MoveBox(den, (Width - TW(den)) * 0.5f, nh + 2 * u);
    Axis = u + nh;
  }
  Baseline = 0;
}

void TMathSqrtElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext c = Context;
  const float fs = Font ? Font->SizePx : 0;
  // Keeps half a font size free on the left for the radical sign; Width grows by the same amount.
  // The 2 passed to FitChildren leaves room for the line above the content.
  c.X = 0.5f * fs;
  const int32_t n = GetCount();
  MeasureRow(c, 0, n - 1);
  PlaceRow(c, 0, n - 1);
  Width += 0.5f * fs;
  FitChildren(2);
}

void TMathRootElement::Measure(TMathLayoutContext& Context) {
  TMathLayoutContext c = Context;
  const float u = EmUnit();
  c.X = 7 * u;
  MeasureRow(c, 0, 0);
  PlaceRow(c, 0, 0);
  Width = 6 * u + Width;
  TMathElement* base = MathChild(0);
  if (TMathElement* index = MathChild(1)) {
    index->IsArgument = true;
    const float pt = Context.Font ? Context.Font->SizePt : 0;
    c.Font = ScriptFont(Context, std::max(float(RoundEven(0.71 * pt)), kMathMinScriptFontSize));
    c.X = 0;
    index->Layout(c);
    // The index has 4 units of room before the base. A wider one pushes the base right by the
    // excess: with u = 2 and an index 12 wide the excess is 4 and the base moves from 14 to 18.
    // Paint finds the place of the sign from that left edge.
    const float excess = TW(index) - 4 * u;
    if (excess > 0) {
      if (base) MoveBox(base, base->BoxRect.Left + excess, base->BoxRect.Top);
      Width += excess;
    }
    MoveBox(index, 0, index->BoxRect.Top);
    AlignChild(index, 0.5f * Baseline - u, 0.5f * Axis - u, TW(index));
  }
  FitChildren(2);
}

// ---- Tables -----------------------------------------------------------------------

void TMathTableElement::Measure(TMathLayoutContext& Context) {
  ColumnWidths.clear();
  const int32_t rows = GetCount();
  // Each cell is laid out once: the row takes the sum of its cells' widths
  // (laying the row out as a row and its cells again would double the work
  // at every level of nested tables).
  for (int32_t i = 0; i < rows; ++i) {
    TMathElement* row = MathChild(i);
    if (!row) continue;
    // Rows do not go through Layout here, so their font and canvas class are set by hand; without
    // a Font, Paint would skip the row and all its cells.
    row->Font = Context.Font;
    row->CanvasClass = Context.CanvasClass;
    row->Height = row->Width = row->Baseline = 0;
    for (int32_t j = 0, n = row->GetCount(); j < n; ++j) {
      TMathElement* cell = row->MathChild(j);
      if (!cell) continue;
      cell->Layout(Context);
      cell->IsArgument = true;
      if (size_t(j) >= ColumnWidths.size()) ColumnWidths.resize(size_t(j) + 1, 0);
      ColumnWidths[size_t(j)] = std::max(ColumnWidths[size_t(j)], TW(cell));
      row->Width += TW(cell);
      row->Height = std::max(row->Height, cell->Height);
    }
    row->VAlign = 3;
    row->Axis = row->Height * 0.5f;
  }
  // x holds the left edge of each column and, last, the table's width. Spacing 4 with columns of
  // 20 and 30 gives 4, 28 and 62. Columns are as many as the longest row has cells.
  std::vector<float> x(ColumnWidths.size() + 1, CellSpacing);
  for (size_t j = 0; j < ColumnWidths.size(); ++j) x[j + 1] = x[j] + ColumnWidths[j] + CellSpacing;
  Width = x.back();
  float y = 0;
  for (int32_t i = 0; i < rows; ++i) {
    TMathElement* row = MathChild(i);
    if (!row) continue;
    row->BoxRect = {0, y, x.back(), y + row->Height};
    for (int32_t j = 0, n = row->GetCount(); j < n; ++j) {
      TMathElement* cell = row->MathChild(j);
      if (!cell) continue;
      cell->BoxRect = {x[size_t(j)], 0, x[size_t(j)] + TW(cell), cell->Height};
      cell->VAlign = 3;
      cell->Axis = cell->Height * 0.5f;
      // Cells are centred in their column and, through the axis set just above, in the height of
      // their row: a cell 10 high in a row of 30 gets top 10.
      row->AlignChild(cell, row->Height * 0.5f, row->Height * 0.5f, ColumnWidths[size_t(j)]);
    }
    y += row->Height + CellSpacing;
  }
  VAlign = 3;
  Height = y;
  Axis = Height * 0.5f;
}

}  // namespace ht
