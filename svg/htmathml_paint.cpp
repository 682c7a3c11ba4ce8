// Painting of laid-out formulas: token text, boxes of empty rows and
// placeholders, fraction bars, radical signs, fences, accents and braces,
// and the menclose notations; and the document's layout and paint entries.
#include <algorithm>
#include <array>

#include "base/htutils_base.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_path.h"
#include "css/htmlcss_styleset.h"
#include "svg/htmathml.h"

namespace ht {

namespace {

// Rounds to a whole pixel, ties to even: 2.5 gives 2 and 3.5 gives 4.
float R(float V) { return float(RoundEven(V)); }

// Antialiasing off for the life of the guard (straight lines on pixels).
class TAliasOff {
 public:
  explicit TAliasOff(THtCanvas& C) : c_(C) { c_.SetAntialias(false); }
  // Antialiasing is switched on at the end whatever it was before, so the end of an inner guard
  // also ends the effect of an outer one on the same canvas.
  ~TAliasOff() { c_.SetAntialias(true); }
  TAliasOff(const TAliasOff&) = delete;
  TAliasOff& operator=(const TAliasOff&) = delete;

 private:
  THtCanvas& c_;
};

std::unique_ptr<THtPath> NewPath(THtCanvas& Canvas) { return Canvas.ClassType().PathClass().Create(0); }

// Points must hold at least one point, since the first is read without a check.
void StrokePoints(THtCanvas& Canvas, THtPen& Pen, std::span<const TPointF> Points) {
  std::unique_ptr<THtPath> path = NewPath(Canvas);
  path->MoveTo(Points[0].X, Points[0].Y);
  for (size_t i = 1; i < Points.size(); ++i) path->LineTo(Points[i].X, Points[i].Y);
  path->EndPath();
  Canvas.StrokePath(Pen, *path);
}

// Strings of quadratic curves: each a start point and (control, end) pairs.
void StrokeQuads(THtCanvas& Canvas, THtPen& Pen, std::span<const TPointF> First, std::span<const TPointF> Second) {
  std::unique_ptr<THtPath> path = NewPath(Canvas);
  // Second continues the same path without a new MoveTo, so it has to begin at the point where
  // First ends, as the halves of the braces do. It may be empty for a single curve string.
  path->MoveTo(First[0].X, First[0].Y);
  path->AddQuadBeziers(First);
  if (!Second.empty()) path->AddQuadBeziers(Second);
  path->EndPath();
  Canvas.StrokePath(Pen, *path);
}

// A null element gives an empty text, which matches none of the accent characters it is compared
// with.
WString TrimmedText(TMathElement* E) {
  WString s = E ? E->GetNodeText() : WString();
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= 0x20) ++a;
  while (b > a && s[b - 1] <= 0x20) --b;
  return s.substr(a, b - a);
}

}  // namespace

// ---- Shared steps ---------------------------------------------------------------

uint32_t TMathElement::DocumentColor() const {
  // A node without a document is painted in the default colour.
  const TMathDocument* d = GetDocument();
  return d ? d->Color : kMathDefaultColor;
}

std::unique_ptr<THtPen> TMathElement::MakePen(THtCanvas& Canvas, float PenWidth) const {
  return Canvas.ClassType().PenClass().Create(DocumentColor(), PenWidth);
}

// The point from which the children's boxes are measured. Context holds the parent's content
// origin: X 100 with a box at 10 and an LSpace of 6 gives 116. The vertical part has no such space
// to add.
TPointF TMathElement::ContentOrigin(const TMathPaintContext& Context) const {
  return {Context.X + BoxRect.Left + LSpace, Context.Y + BoxRect.Top};
}

void TMathElement::PaintChildren(const TMathPaintContext& Context) {
  const TPointF o = ContentOrigin(Context);
  const TMathPaintContext c{Context.Canvas, o.X, o.Y};
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TMathElement* e = MathChild(i)) e->Paint(c);
}

void TMathElement::Paint(const TMathPaintContext& Context) {
  // Font is null until a layout has reached this node, so a node that was not laid out is skipped
  // together with its children. The highlight comes first, or it would cover the content.
  if (!Font || !Context.Canvas) return;
  PaintHighlight(Context);
  PaintChildren(Context);
}

void TMathElement::PaintHighlight(const TMathPaintContext& Context) {
  const TMathDocument* d = GetDocument();
  // The document names at most one highlighted node. The area filled is the whole box, with the
  // space kept for fences on both sides, not just the content.
  if (!d || d->Highlight != this || !Context.Canvas) return;
  std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(Context.Canvas->ClassType().BrushClass(), kMathHighlightColor);
  Context.Canvas->FillRectF(*brush, {Context.X + BoxRect.Left, Context.Y + BoxRect.Top, Context.X + BoxRect.Right,
                                     Context.Y + BoxRect.Bottom});
}

void TMathElement::DrawHLine(const TMathPaintContext& Context, float X1, float Y, float X2, THtPen* Pen) {
  THtCanvas& c = *Context.Canvas;
  const TPointF o = ContentOrigin(Context);
  std::unique_ptr<THtPen> own;
  // Without a pen from the caller, own holds one in the document colour until the line is drawn.
  if (!Pen) {
    own = MakePen(c);
    Pen = own.get();
  }
  TAliasOff alias(c);
  // The height and both ends are snapped to pixels, since without antialiasing a position between
  // pixels could shift the line.
  const float y = MathSnapToPixel(o.Y + Y);
  c.DrawLine(*Pen, MathSnapToPixel(o.X + X1), y, MathSnapToPixel(o.X + X2), y);
}

void TMathElement::DrawLeftArrow(const TMathPaintContext& Context, bool Half, float X1, float Y, float X2) {
  THtCanvas& c = *Context.Canvas;
  const TPointF o = ContentOrigin(Context);
  // The tip is at the left end X1. The head goes back 3 units and spreads 1.5 units up and down; a
  // half arrow gets the upper stroke alone.
  const float u = EmUnit(), y = MathSnapToPixel(o.Y + Y), tip = o.X + X1;
  std::unique_ptr<THtPen> pen = MakePen(c);
  {
    // The guard lives in its own block, so that the flat shaft is drawn without antialiasing and
    // the oblique strokes of the head with it.
    TAliasOff alias(c);
    c.DrawLine(*pen, tip, y, MathSnapToPixel(o.X + X2), y);
  }
  c.DrawLine(*pen, tip, y, tip + 3 * u, MathSnapToPixel(o.Y + Y - 1.5f * u));
  if (!Half) c.DrawLine(*pen, tip, y, tip + 3 * u, MathSnapToPixel(o.Y + Y + 1.5f * u));
}

void TMathElement::DrawRightArrow(const TMathPaintContext& Context, bool Half, float X1, float Y, float X2) {
  THtCanvas& c = *Context.Canvas;
  const TPointF o = ContentOrigin(Context);
  // The mirror image of the left arrow: the tip is at X2, so the head's strokes run back to the
  // left.
  const float u = EmUnit(), y = MathSnapToPixel(o.Y + Y), tip = MathSnapToPixel(o.X + X2);
  std::unique_ptr<THtPen> pen = MakePen(c);
  {
    TAliasOff alias(c);
    c.DrawLine(*pen, o.X + X1, y, tip, y);
  }
  c.DrawLine(*pen, tip, y, tip - 3 * u, MathSnapToPixel(o.Y + Y - 1.5f * u));
  if (!Half) c.DrawLine(*pen, tip, y, tip - 3 * u, MathSnapToPixel(o.Y + Y + 1.5f * u));
}

void TMathElement::DrawBothArrow(const TMathPaintContext& Context, float X1, float Y, float X2) {
  // The two shafts cover the same line; what the second call adds is the head at the other end.
  DrawLeftArrow(Context, false, X1, Y, X2);
  DrawRightArrow(Context, false, X1, Y, X2);
}

void TMathElement::DrawTextIn(const TMathPaintContext& Context, WStringView Text, const TRectF& Rect, THtFont* AFont) {
  // The node's own font serves when the caller passes none. With neither font, or with no text,
  // nothing is drawn.
  THtFont* f = AFont ? AFont : Font;
  if (!f || Text.empty()) return;
  THtTextStyle style;
  style.Init();
  style.Color = DocumentColor();
  Context.Canvas->DrawText(Text, Rect, *f, style);
}

namespace {

// Draws a horizontal brace over the element's Width. MiddleY is the height of its level part
// within the box, and D gives the direction: 1 turns the ends down and the tip up, -1 the reverse.
void DrawBrace(TMathElement& E, const TMathPaintContext& Context, float MiddleY, float D, char16_t Brace) {
  THtCanvas& c = *Context.Canvas;
  const float u = E.EmUnit(), k = E.Width / 10;
  const float x0 = Context.X + E.BoxRect.Left + 2 * E.LSpace;
  const float y0 = Context.Y + E.BoxRect.Top + MiddleY;
  if (!E.Font) return;
  // While the whole element is no higher than one line of text, the character itself is drawn
  // instead of curves.
  if (E.Height <= E.Font->LineHeight) {
    const char16_t text[1] = {Brace};
    E.DrawTextIn(Context, WStringView(text, 1), {x0 - E.LSpace, y0, x0 - E.LSpace + 5 * k, y0 + E.Height});
    return;
  }
  std::unique_ptr<THtPen> pen = E.MakePen(c);
  // The left half, from the outer end to the tip, with k a tenth of the width. For Width 100, u =
  // 2 and D = 1 it starts at y0 + 6 and reaches the tip at x0 + 50, y0 - 2. The right half below
  // starts at this same tip.
  const std::array<TPointF, 5> a{{{x0, y0 + 3 * u * D},
                                  {x0, y0},
                                  {x0 + 3 * k, y0 + u * D},
                                  {x0 + 4 * k, y0 + u * D},
                                  {x0 + 5 * k, y0 - u * D}}};
  const std::array<TPointF, 5> b{{{x0 + 5 * k, y0 - u * D},
                                  {x0 + 5 * k, y0 + u * D},
                                  {x0 + 8 * k, y0 + u * D},
                                  {x0 + 10 * k, y0 + u * D},
                                  {x0 + 10 * k, y0 + 3 * u * D}}};
  StrokeQuads(c, *pen, a, b);
}

}  // namespace

void TMathElement::DrawUnderBrace(const TMathPaintContext& Context) {
  TMathElement* base = MathChild(0);
  // With D = -1 the ends reach 3 units up from the middle, so they touch the bottom of the base.
  DrawBrace(*this, Context, (base ? base->Height : 0) + 3 * EmUnit(), -1, 0x23DF);
}

void TMathElement::DrawOverBrace(const TMathPaintContext& Context) {
  TMathElement* script = MathChild(1);
  // The script's height is where the base begins, as the layout placed it. The ends reach 3 units
  // down from the middle, so they touch the top of the base.
  DrawBrace(*this, Context, (script ? script->Height : 0) - 3 * EmUnit(), 1, 0x23DE);
}

void TMathElement::DrawRadical(const TMathPaintContext& Context, float XOffset) {
  THtCanvas& c = *Context.Canvas;
  const TPointF o = ContentOrigin(Context);
  const float x0 = R(o.X + XOffset), y0 = R(o.Y), h = Height, u = EmUnit();
  // Moves a rounded height to the middle of its pixel row, so that the flat top line does not
  // straddle two rows.
  auto r = [](float v) { return R(v) + 0.5f; };
  // A short hook at mid-height, the stroke down to the bottom, the long stroke up, then the line
  // over the content. For h = 40, u = 1 and y0 = 0 the heights are 24.5, 20.5, 38.5, 0.5 and 0.5.
  // The layout leaves 2 at the top of the content for this line.
  const std::array<TPointF, 5> p{{{x0, r(y0 + 0.6f * h)},
                                  {x0 + 2, r(y0 + 0.5f * h)},
                                  {x0 + 5, r(y0 + h - 2 * u)},
                                  {x0 + 5 * u, r(y0)},
                                  {x0 + Width, r(y0)}}};
  std::unique_ptr<THtPen> pen = MakePen(c);
  StrokePoints(c, *pen, p);
}

// ---- Classes ----------------------------------------------------------------------

void TMathTextElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  PaintHighlight(Context);
  const WString text = GetText();
  // A token without text still shows its highlight, which is painted before this test.
  if (text.empty()) return;
  DrawTextIn(Context, text,
             {Context.X + BoxRect.Left + LSpace, Context.Y + BoxRect.Top, Context.X + BoxRect.Right + LSpace,
              Context.Y + BoxRect.Bottom});
}

void TMathMrowElement::PaintEmpty(const TMathPaintContext& Context) {
  THtCanvas& c = *Context.Canvas;
  TRectF r{Context.X + BoxRect.Left + LSpace, Context.Y + BoxRect.Top, Context.X + BoxRect.Right - RSpace,
           Context.Y + BoxRect.Bottom};
  const TMathDocument* d = GetDocument();
  if (!d || !d->Editing) {
    // Outside editing the box shrinks by a sixth of its width on each side, so an empty row 18
    // wide shows a box of 12. During editing the full area is framed.
    const float k = R((r.Right - r.Left) / 6);
    r = {r.Left + k, r.Top + k, r.Right - k, r.Bottom - k};
  }
  std::unique_ptr<THtPen> pen = MakePen(c);
  // Keeps the red, green and blue of the document colour and replaces its alpha: 0xFF102030
  // becomes 0xAA102030, two thirds opaque.
  pen->SetColor((DocumentColor() & 0x00FFFFFF) | 0xAA000000);
  pen->SetDashStyle(THtDashStyle::kDashDot);
  c.StrokeRect(*pen, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TMathMrowElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  if (GetCount() == 0)
    PaintEmpty(Context);
  else
    TMathElement::Paint(Context);
}

void TMathPlaceholderElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  THtCanvas& c = *Context.Canvas;
  // A placeholder has a colour of its own and does not follow the document's.
  std::unique_ptr<THtPen> pen = c.ClassType().PenClass().Create(kMathPlaceholderColor, 1);
  pen->SetDashStyle(THtDashStyle::kDashDot);
  const float l = Context.X + BoxRect.Left + LSpace, t = Context.Y + BoxRect.Top;
  c.StrokeRect(*pen, l, t, (Context.X + BoxRect.Right - RSpace) - l, Context.Y + BoxRect.Bottom - t);
}

void TMathFracElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  TMathElement::Paint(Context);
  THtCanvas& c = *Context.Canvas;
  float width = 1;
  if (const THtPooledString& t = GetAttribute(u"linethickness"); !t.empty()) {
    TCSSStyleSet set;
    // The thickness is read as a CSS width, so CSS length units work here as well. The clamp keeps
    // the pen between 0 and 1000 pixels; with an empty attribute it stays 1.
    set.SetValue("width", t);
    width = std::clamp(set.GetPixelValue("width"), 0.0f, 1000.0f);
  }
  std::unique_ptr<THtPen> pen = MakePen(c, width);
  const TPointF o = ContentOrigin(Context);
  if (GetAttribute(u"bevelled") == u"true") {
    // The slash rises from the bottom right of the numerator to the top, half a font size further
    // right, which is the gap Measure leaves before the denominator.
    const float x = o.X + (MathChild(0) ? MathChild(0)->TotalWidth() : 0);
    c.DrawLine(*pen, x, o.Y + Height, x + 0.5f * Font->SizePx, o.Y);
    return;
  }
  TAliasOff alias(c);
  // Measure puts Axis in the middle of the gap between numerator and denominator, so the bar needs
  // no calculation of its own.
  const float y = MathSnapToPixel(o.Y + Axis);
  c.DrawLine(*pen, o.X, y, o.X + Width, y);
}

void TMathSqrtElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  TMathElement::Paint(Context);
  DrawRadical(Context, 0);
}

void TMathRootElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  PaintHighlight(Context);
  TMathElement* base = MathChild(0);
  // The sign goes 7 units left of the base. Measure may have moved the base right for a wide
  // index: with u = 2 and the base at 18 the sign is shifted by 4. Without a base the shift is 0.
  DrawRadical(Context, (base ? base->BoxRect.Left : 7 * EmUnit()) - 7 * EmUnit());
  const TPointF o = ContentOrigin(Context);
  const TMathPaintContext c{Context.Canvas, o.X, o.Y};
  if (TMathElement* index = MathChild(1)) index->Paint(c);
  if (base) base->Paint(c);
}

void TMathFencedElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  TMathElement::Paint(Context);
  const THtPooledString& open = GetAttribute(u"open");
  const THtPooledString& close = GetAttribute(u"close");
  // The first code unit of the attribute is what gets drawn. An empty attribute falls back to a
  // parenthesis, matching the space Measure reserved.
  DrawFence(Context, open.empty() ? u'(' : open[0], true);
  DrawFence(Context, close.empty() ? u')' : close[0], false);
}

void TMathFencedElement::DrawFence(const TMathPaintContext& Context, char16_t F, bool Opening) {
  THtCanvas& c = *Context.Canvas;
  const TPointF o = ContentOrigin(Context);
  const float u = EmUnit(), h = Height, v = h / 10;
  // The fence stands one unit outside the content, on the left or on the right.
  const float x0 = Opening ? o.X - u : o.X + Width + u, y0 = o.Y;
  // Up to one line high, the fence is drawn as text in the node's font; above that it is built
  // from lines and curves that grow with the height.
  if (h <= Font->LineHeight) {
    const char16_t text[1] = {F};
    const TRectF r = Opening ? TRectF{Context.X + BoxRect.Left, y0, x0 + 2 * u, y0 + h}
                             : TRectF{x0 - u, y0, x0 + 5 * v, y0 + h};
    DrawTextIn(Context, WStringView(text, 1), r);
    return;
  }
  std::unique_ptr<THtPen> pen = MakePen(c);
  const float s = Opening ? -1 : 1;  // the side the fence bulges to
  switch (F) {
    case u'[':
    case u']': {
      TAliasOff alias(c);
      // Both brackets share this path, as s turns its corners 3 units to the left or to the right.
      const std::array<TPointF, 4> p{{{x0, y0}, {x0 + s * 3 * u, y0}, {x0 + s * 3 * u, y0 + h}, {x0, y0 + h}}};
      StrokePoints(c, *pen, p);
      break;
    }
    case u'|': {
      TAliasOff alias(c);
      const float x = Opening ? MathSnapToPixel(x0) : x0;
      c.DrawLine(*pen, x, y0, x, y0 + h);
      break;
    }
    case 0x2016: {
      TAliasOff alias(c);
      const float a = Opening ? MathSnapToPixel(x0) : x0;
      // The second bar lies 2 units further out than the first, away from the content.
      const float b = Opening ? MathSnapToPixel(x0 - 2 * u) : x0 + 2 * u;
      c.DrawLine(*pen, a, y0, a, y0 + h);
      c.DrawLine(*pen, b, y0, b, y0 + h);
      break;
    }
    case u'(':
    case u')': {
      // A quadratic curve reaches half as far as its control point. At height 100 the control
      // point is 20 out, so the parenthesis bulges 10; its depth follows the height, not the font
      // size.
      const std::array<TPointF, 3> p{{{x0, y0}, {x0 + s * 2 * v, y0 + h / 2}, {x0, y0 + h}}};
      StrokeQuads(c, *pen, p, {});
      break;
    }
    case u'{': {
      // The upper half, from the inner end to the point at half height; the lower half goes on
      // from there. The braces do not use s: each has its own points, with the middle turned left
      // here and right for the closing one.
      const std::array<TPointF, 5> a{{{x0, y0}, {x0 - 3 * u, y0}, {x0 - 2 * u, y0 + 3 * v}, {x0 - 2 * u, y0 + 4 * v},
                                      {x0 - 3 * u, y0 + 5 * v}}};
      const std::array<TPointF, 5> b{{{x0 - 3 * u, y0 + 5 * v}, {x0 - 2 * u, y0 + 5 * v}, {x0 - 2 * u, y0 + 8 * v},
                                      {x0 - 2 * u, y0 + 10 * v}, {x0, y0 + 10 * v}}};
      StrokeQuads(c, *pen, a, b);
      break;
    }
    case u'}': {
      const std::array<TPointF, 5> a{{{x0 - 3 * u, y0}, {x0, y0}, {x0 - u, y0 + 3 * v}, {x0 - u, y0 + 4 * v},
                                      {x0 + u, y0 + 5 * v}}};
      const std::array<TPointF, 5> b{{{x0 + u, y0 + 5 * v}, {x0 - u, y0 + 5 * v}, {x0 - u, y0 + 8 * v},
                                      {x0 - u, y0 + 10 * v}, {x0 - 3 * u, y0 + 10 * v}}};
      StrokeQuads(c, *pen, a, b);
      break;
    }
    default: break;  // other fences show only while they are one line high
  }
}

void TMathUnderElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  PaintHighlight(Context);
  const TPointF o = ContentOrigin(Context);
  const TMathPaintContext c{Context.Canvas, o.X, o.Y};
  TMathElement *base = MathChild(0), *script = MathChild(1);
  if (base) base->Paint(c);
  if (!script) return;
  const WString t = TrimmedText(script);
  const float yu = base ? base->Height : 0, u = EmUnit();
  // For these characters the script node is not painted. A line or brace over the full Width takes
  // its place, so it stretches with the base, which a character could not.
  if (t == u"-") {
    DrawHLine(Context, 0, yu + u, Width);
  } else if (t == u"\u033F") {
    DrawHLine(Context, 0, yu + u, Width);
    DrawHLine(Context, 0, yu + 2 * u, Width);
  } else if (t == u"\u23DF") {
    DrawUnderBrace(Context);
  } else {
    script->Paint(c);
  }
}

void TMathOverElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  PaintHighlight(Context);
  const TPointF o = ContentOrigin(Context);
  const TMathPaintContext c{Context.Canvas, o.X, o.Y};
  TMathElement *base = MathChild(0), *script = MathChild(1);
  if (base) base->Paint(c);
  if (!script) return;
  const WString t = TrimmedText(script);
  // The layout puts the base's top at the script's height, so sh - u is one unit above the base.
  // With sh = 6 and u = 1 a single line runs at 5 and the second of a double line at 4.
  const float sh = script->Height, u = EmUnit();
  if (t == u"-" || t == u"\u00AF") {
    DrawHLine(Context, 0, sh - u, Width);
  } else if (t == u"\u033F") {
    DrawHLine(Context, 0, sh - u, Width);
    DrawHLine(Context, 0, sh - 2 * u, Width);
  } else if (t == u"\u23DE") {
    DrawOverBrace(Context);
  } else if (t == u"\u2190") {
    DrawLeftArrow(Context, false, 0, sh - u, Width);
  } else if (t == u"\u2192") {
    DrawRightArrow(Context, false, 0, sh - u, Width);
  } else if (t == u"\u20D0") {
    DrawLeftArrow(Context, true, 0, sh - u, Width);
  } else if (t == u"\u20D1") {
    DrawRightArrow(Context, true, 0, sh - u, Width);
  } else if (t == u"\u20E1") {
    DrawBothArrow(Context, 0, sh - u, Width);
  } else {
    script->Paint(c);
  }
}

void TMathMEncloseElement::Paint(const TMathPaintContext& Context) {
  if (!Font || !Context.Canvas) return;
  // The content goes first, so that strikes are drawn over it.
  TMathMrowElement::Paint(Context);
  THtCanvas& c = *Context.Canvas;
  const TPointF o = ContentOrigin(Context);
  const float w = Width, h = Height, u = EmUnit();
  // The attribute is compared as a whole, so a value that lists several notations matches none of
  // them and leaves the plain content.
  const THtPooledString& notation = GetAttribute(u"notation");
  std::unique_ptr<THtPen> pen = MakePen(c);
  // Takes coordinates relative to the content origin; DrawHLine adds that origin itself and is
  // therefore called with the bare values.
  auto line = [&](float x1, float y1, float x2, float y2) { c.DrawLine(*pen, o.X + x1, o.Y + y1, o.X + x2, o.Y + y2); };
  if (notation == u"longdiv") {
    DrawHLine(Context, 0, 0, w);
  } else if (notation == u"actuarial") {
    DrawHLine(Context, 0, 0, w);
    line(w, 0, w, h);
  } else if (notation == u"box") {
    c.StrokeRect(*pen, o.X - 1, o.Y - 1, w + 1, h + 1);
  } else if (notation == u"roundedbox") {
    // This call takes the right and bottom edges, where the plain box and the ellipse take a width
    // and a height.
    c.StrokeRoundRect(*pen, {o.X - 1, o.Y - 1, o.X + w + 2, o.Y + h + 2}, 5 * u, 5 * u);
  } else if (notation == u"circle") {
    c.StrokeEllipse(*pen, o.X - 2, o.Y - 2, w + 2, h + 2);
  } else if (notation == u"left") {
    line(-1, 0, -1, h);
  } else if (notation == u"right") {
    line(w + 1, 0, w + 1, h);
  } else if (notation == u"top") {
    DrawHLine(Context, 0, -1, w);
  } else if (notation == u"bottom") {
    DrawHLine(Context, 0, h + 1, w);
  } else if (notation == u"updiagonalstrike") {
    line(0, h, w, 0);
  } else if (notation == u"downdiagonalstrike") {
    line(0, 0, w, h);
  } else if (notation == u"verticalstrike") {
    line(w / 2, 0, w / 2, h);
  } else if (notation == u"horizontalstrike") {
    line(0, h / 2, w, h / 2);
  } else if (notation == u"madruwb") {
    DrawHLine(Context, 0, h, w);
    line(w, -0.5f, w, h);
  } else if (notation == u"phasorangle") {
    // The base line starts 2 units left of the content, where the oblique stroke also starts
    // before it rises to the top.
    DrawHLine(Context, -2 * u, h, w);
    line(-2 * u, h, u, 0);
  }
}

// ---- The document -------------------------------------------------------------------

void TMathDocument::LayoutDocument(const THtCanvasClass* ACanvasClass, THtFontCollection* Fonts) {
  if (!ACanvasClass) return;
  // The fonts come from the caller, else from the canvas class, else from a collection the
  // document owns. That one is kept between layouts and made anew when the canvas class changes.
  if (!Fonts) Fonts = ACanvasClass->FontCollection();
  if (!Fonts) {
    if (!OwnFonts || OwnFonts->CanvasClass != ACanvasClass) {
      // The nodes refer to fonts of the old collection until they are laid
      // out again, which happens right below.
      OwnFonts = ACanvasClass->CreateFontCollection();
    }
    Fonts = OwnFonts.get();
  }
  // Kept for Relayout. LayoutFonts is a plain pointer, so a collection passed in by the caller
  // must still exist when Relayout is called.
  CanvasClass = ACanvasClass;
  LayoutFonts = Fonts;
  TMathLayoutContext c;
  c.CanvasClass = ACanvasClass;
  c.Fonts = Fonts;
  // The font size is held between 1 and 2048, so a FontSize of 0 is laid out at 1.
  c.Font = &Fonts->GetFont(MapMathFontFamily(kMathRootFamily), 0, float(std::clamp(FontSize, 1, 2048)));
  c.Color = kMathDefaultColor;
  Layout(c);
}

void TMathDocument::Relayout() {
  // Does nothing until LayoutDocument has run once with a canvas class.
  if (CanvasClass) LayoutDocument(CanvasClass, LayoutFonts);
}

void TMathDocument::PaintCentered(THtCanvas& Canvas, const TRectF& Rect) {
  PaintCanvas = &Canvas;
  const float bw = BoxRect.Right - BoxRect.Left, bh = BoxRect.Bottom - BoxRect.Top;
  // Clamped before the conversion, because a value outside the range of int32_t has no defined
  // result. The offset is a whole pixel: a formula 41 wide in a space of 100 starts at 29.5,
  // rounded to 30.
  auto offset = [](double V) { return int32_t(RoundEven(std::clamp(V, -1e9, 1e9))); };
  // A formula larger than Rect gets an offset before its edge and hangs over equally on both
  // sides; nothing is scaled or clipped here.
  OffsetX = offset(((Rect.Right - Rect.Left) - bw) * 0.5 + Rect.Left);
  OffsetY = offset(((Rect.Bottom - Rect.Top) - bh) * 0.5 + Rect.Top);
  Paint({&Canvas, float(OffsetX), float(OffsetY)});
}

}  // namespace ht
