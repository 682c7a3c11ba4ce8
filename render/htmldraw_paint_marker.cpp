// List markers: a 5 x 5 disc, circle or square, or the item's number (or
// ::marker text) ending at the marker's x, placed against the first line.
#include "render/htmldraw_paint_marker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_node.h"
#include "render/htmldraw_paint_util.h"

namespace ht {

namespace {

// The item's font from the document's font collection, or null.
THtFont* MarkerFont(THtFontCollection* Fonts, TElement& Item, TBaseElementStyle& S) {
  THtFontCollection* fonts = Fonts;
  if (!fonts) return nullptr;
  std::string family;
  S.GetFontFamily(family);
  // Line decorations are left out of the font styles, and the size includes the style's zoom.
  THtFont& font = fonts->GetFont(Utf8ToWide(family), S.GetFontStylesWithoutLines(), S.FontSize * S.Zoom);
  // The font belongs to the collection, so the scale is set on each request, before anything is
  // measured with it.
  font.SetScale(Item.GetPixelScale());
  return &font;
}

int64_t ListStart(TElement& Item) {
  auto* list = dynamic_cast<TStyledHTMLNode*>(Item.ContainingBlock);
  if (!list || list->GetAttribute(u"start").empty()) return 1;
  // The exception is caught here so that a malformed attribute does not abort the paint.
  try {
    return list->GetAttributeInt(u"start");
  } catch (const EHtException&) {
    return 1;  // a start that is not an integer counts as 1
  }
}

}  // namespace

WString HtListMarkerText(TElement& Item, TListStyleType Type, bool RightToLeft) {
  // The sum is made in 64 bits and clamped, because FormatCounter takes 32: a start of 2147483647
  // with one predecessor stays 2147483647. With start 5, the third item has two predecessors and
  // gets 7.
  const int64_t number = std::clamp<int64_t>(ListStart(Item) + Item.GetTypeIndex(), INT32_MIN, INT32_MAX);
  std::string text;
  Item.FormatCounter(Type, int32_t(number), text);
  const WString formatted = Utf8ToWide(text);
  return RightToLeft ? u"." + formatted : formatted + u".";
}

// Works out a marker position (dx, dy) first, then paints either a shape at it or text that ends
// at its x. Text sets its own vertical position from the baseline and ignores dy.
void HtPaintListMarker(TElement& Item, const TPaintContext& P, const THtMarkerLine* FirstLine) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = Item.GetStyle();
  if (!canvas || !s) return;
  const TListStyleType type = s->GetListStyleType();
  if (type == TListStyleType::lstNone) return;
  const float gap = s->GetListStylePosition() == TCSSListStylePosition::lspOutside ? 10.0f : 0.0f;
  const bool rtl = s->Direction == TCSSDirection::cdRTL;
  const float pad = rtl ? Item.PaddingRight : Item.PaddingLeft;
  TRectF c;
  Item.GetContentRect(c);
  // The box is widened to the left by gap and padding for the visibility test only; the gap is
  // taken back afterwards, so m.Left ends at the content edge less the padding.
  TRectF m{c.Left + P.OffsetX - gap - pad, c.Top + P.OffsetY, c.Right + P.OffsetX, c.Bottom + P.OffsetY};
  if (!canvas->IsRectVisible(m)) return;
  m.Left += gap;

  const uint32_t colour = s->GetColor();
  THtFont* font = MarkerFont(P.Fonts, Item, *s);
  // Without a font the shapes can still be painted from the style's size; text markers are given
  // up further down.
  const float size = font ? font->SizePx : s->FontSize;
  const float ascent = font ? font->Ascent : 0;
  float dx, dy;
  if (FirstLine) {
    const THtMarkerLine& l0 = *FirstLine;
    // The slack of the line over the font size, never negative: height 24 and size 16 give 8.
    dy = float(Trunc(std::max(l0.Height, size) - size));
    if (l0.HasText) {
      // The shape is centred at 0.7 of the way down to the baseline: text top 100 and baseline 15
      // give 110.5, so the shape spans 108 to 113.
      m.Top = l0.TextTop + 0.7f * l0.TextBaseline;
      dy = 0;
    } else {
      dy += ascent - ascent / 3;
    }
    // Below a size of 8 this replaces the dy of either case above.
    if (size < 8) dy = (l0.Height - 5) * 0.5f + 1;
    // Left to right, an outside marker at size 16 with no line offset gets 0 - 5 - 8 = -13. Right
    // to left, it goes 20 beyond the box's width.
    dx = rtl ? float(RoundEven(m.Right - m.Left)) + 20
             : l0.LeftOffset - float(int32_t(gap) / 2) - float(RoundEven(size * 0.5f));
  } else {
    // With no line to follow, the marker goes to half the height of the content box.
    dy = std::ceil(RectFHeight(m) / 2);
    dx = -10;
  }

  // 2.5 is half the shape's height, so dy names its centre, while dx names its left edge.
  const float x = m.Left + dx, y = m.Top + dy - 2.5f;
  // ::marker content replaces the shape as it replaces the number.
  if (Item.GeneratedText().empty()) {
    switch (type) {
      case TListStyleType::lstDisk: canvas->FillEllipse(canvas->GetSolidBrush(colour), x, y, 5, 5); return;
      case TListStyleType::lstCircle: canvas->StrokeEllipse(canvas->GetPen(colour, 1.0f), x, y, 5, 5); return;
      case TListStyleType::lstSquare: canvas->FillRect(canvas->GetSolidBrush(colour), x, y, 5, 5); return;
      default: break;
    }
  }
  if (!font) return;
  // Takes back the half font size subtracted for shapes: -13 becomes -5 at size 16.
  if (!rtl) dx += float(RoundEven(size * 0.5f));
  const WString text = Item.GeneratedText().empty() ? HtListMarkerText(Item, type, rtl) : Item.GeneratedText();
  THtTextStyle style;
  style.Init();
  style.Color = colour;
  style.WritingMode = uint8_t(s->GetWritingMode());
  m.Left += dx;
  // The text ends at the marker's x and grows to the left, so "9." and "10." line up at their full
  // stops.
  m.Right = m.Left;
  m.Left -= canvas->ClassType().TextWidth(text, *font, style, 1.0f);
  if (FirstLine && FirstLine->HasText) {
    // Lines up the baselines even when the marker's font differs from the text's; with equal
    // ascents the top is simply the text's top.
    m.Top = FirstLine->TextTop + FirstLine->TextAscent - ascent;
  } else if (FirstLine) {
    // With no text to align to, the baseline is taken at 0.8 of the line height.
    m.Top += 0.8f * FirstLine->Height - ascent;
  } else {
    m.Top += 0.8f * font->LineHeight - ascent;
  }
  canvas->DrawText(text, m, *font, style);
}

void TElement::PaintListMarker(const TPaintContext& P) {
  TFlow* flow = GetFlow();
  // A flow starts with one empty line; the item has lines once one holds a block.
  if (!flow || flow->Lines.empty() || !flow->Lines.front().FirstBlock) {
    HtPaintListMarker(*this, P, nullptr);
    return;
  }
  const THtLineInfo& l0 = flow->Lines.front();
  THtMarkerLine line;
  line.Height = l0.Height;
  line.LeftOffset = float(l0.LeftOffset);
  // The first text of the item, when it starts the item's content.
  TElement* text = NextCaretElement();
  // The next caret element may lie outside an item that has no text of its own, hence the
  // descendant test.
  THtLineBlock* block = text && text->IsTextNode() && text->IsDescendantOf(this) ? text->GetFirstBlock() : nullptr;
  if (block && text->GetStyle()) {
    line.HasText = true;
    line.TextTop = text->GetSurfaceTop() + block->Y;
    line.TextBaseline = block->Baseline;
    // The ascent comes from the text's own style, which may differ from the item's.
    const THtFont* font = MarkerFont(P.Fonts, *text, *text->GetStyle());
    line.TextAscent = font ? font->Ascent : 0;
  }
  HtPaintListMarker(*this, P, &line);
}

}  // namespace ht
