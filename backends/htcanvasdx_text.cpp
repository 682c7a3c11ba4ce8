// Text of the Direct2D canvas: measuring, DrawText and DrawTextEx, text
// decorations and prepared text objects. Every call lays its text out with
// DirectWrite on one line (the document breaks lines itself), on a baseline
// snapped to device pixels.
#include "backends/htcanvasdx_text.h"

#include <algorithm>

#include "backends/htcanvasdx.h"
#include "backends/htdirect2d.h"
#include "base/htutils_colors.h"
#include "base/htutils_text.h"

namespace ht {

namespace {

// Turns strings into DirectWrite layouts and paints them on a Direct2D render target. Measuring,
// direct drawing and prepared objects share one path: LayoutText adjusts the characters and
// MakeTextLayout builds the layout. Unspaced text is then drawn by the render target itself;
// spaced text goes through a renderer kept in textRenderer_, whose spacing is set before Draw and
// reset after it. Strikethrough is set on the layout, but underlines are separate lines from
// DrawTextDecoration. These steps share brush_, so each sets its colour first, and the opacity
// must be back at 1 when a call ends.
constexpr float kUnbounded = 2147483648.0f;

// The text DirectWrite lays out: carriage returns measure as spaces; an
// italic Times face gets an opening curly quote for a straight one (its
// straight quote is drawn upright).
WString LayoutText(WStringView part, const THtFontDX& font, bool returnsAsSpaces) {
  // Each replacement below swaps one character for one, so positions in the layout stay the same
  // as in part.
  WString s(part);
  const bool quotes = (font.Style & THtFont::fsItalic) && font.IsTimes;
  for (WChar& c : s) {
    if (returnsAsSpaces && c == u'\r') c = u' ';
    if (quotes && c == u'"') c = u'\u201C';
  }
  return s;
}

// One line of text in the font's format: no wrapping, the baseline at the
// font's ascent, the font's typography over the whole text.
TComPtr<IDWriteTextLayout> MakeTextLayout(const WString& text, const THtFontDX& font, const THtTextStyle& style,
                                      float width, float height) {
  // The result is null when the font has no format or DirectWrite refuses the layout, so callers
  // test it before use.
  TComPtr<IDWriteTextLayout> layout;
  if (!font.TextFormat ||
      FAILED(GetDWriteFactory()->CreateTextLayout(HtWideChars(text), UINT32(text.size()), font.TextFormat.Get(), width,
                                                  height, layout.Put())))
    return nullptr;
  // Uniform spacing puts the baseline exactly Ascent below the top of the layout, whatever
  // fallback fonts the line uses. The drawing code relies on this when it places a layout at
  // baseline minus Ascent.
  layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 0, font.Ascent);
  layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  if (style.RightToLeft) layout->SetReadingDirection(DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  if (TComPtr<IDWriteTypography> typography = HtBuildTypography(font))
    layout->SetTypography(typography.Get(), {0, UINT32(text.size())});
  return layout;
}

// Turns a 1-based range into DirectWrite's 0-based one: start 3, length 4 becomes {2, 4}. A start
// of 0 or less counts as the first character without shortening the length, and a negative length
// becomes 0.
DWRITE_TEXT_RANGE LayoutRange(int32_t start, int32_t length) {
  return {UINT32(std::max(start - 1, 0)), UINT32(std::max(length, 0))};
}

D2D1_DRAW_TEXT_OPTIONS DrawTextOptions() {
  return HtIsWindows81OrLater() ? D2D1_DRAW_TEXT_OPTIONS(4) : D2D1_DRAW_TEXT_OPTIONS_NONE;  // colour fonts
}

// Gives null for a font of another back-end and for one without a text format; the callers then
// measure 0 or draw nothing.
THtFontDX* DrawableFont(THtFont& font) {
  auto* dx = dynamic_cast<THtFontDX*>(&font);
  return dx && dx->TextFormat ? dx : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------

float THtCanvasDXClass::TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale,
                                  int32_t start, int32_t count) const {
  (void)scale;
  // A count of -1 is let through to HtTextPart, while 0 and anything below -1 measure as 0.
  // Availability is tested before DirectWrite is asked for anything.
  if (count == 0 || count < -1 || !THtCanvasDX::IsAvailable()) return 0;
  const THtFontDX* dx = DrawableFont(font);
  const WStringView part = HtTextPart(text, start, count);
  if (!dx || part.empty()) return 0;
  // The box is practically endless and the style is the default one, so neither alignment nor
  // direction affects the width. The caller's letter spacing is added by hand below.
  TComPtr<IDWriteTextLayout> layout =
      MakeTextLayout(LayoutText(part, *dx, true), *dx, HtDefaultTextStyle(), kUnbounded, kUnbounded);
  if (!layout) return 0;
  DWRITE_TEXT_METRICS m{};
  layout->GetMetrics(&m);
  // Spacing counts once per character, the last one included: five characters 40 wide with a
  // spacing of 2 measure 40 + 5 * 2 = 50. Trailing spaces count as well.
  return m.widthIncludingTrailingWhitespace + float(part.size()) * style.LetterSpacing;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void THtCanvasDX::DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                           int32_t start, int32_t count) {
  DrawTextEx(text, rect, font, style, {}, nullptr, nullptr, start, count);
}

// Plain text goes straight to the render target; letter spacing and extra
// advances go through the custom renderer.
void THtCanvasDX::DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                             std::span<const float> advances, THtBrush*, THtPen*, int32_t start, int32_t count) {
  // Dropped before the early returns, so that a call that draws nothing does not leave the layout
  // of an earlier text behind.
  lastLayout_.Reset();
  THtFontDX* dx = DrawableFont(font);
  if (!renderTarget_ || !dx) return;
  const WStringView part = HtTextPart(text, start, count);
  // These tests come before brush_ is touched. From here to the end there is no return, so the
  // opacity set below is also put back.
  if (part.empty() || style.Opacity == 0) return;
  const bool spaced = style.LetterSpacing != 0 || !advances.empty();
  SetBrushColor(style.Color);
  if (style.Opacity != 1) brush_->SetOpacity(style.Opacity);
  // The baseline is snapped rather than the top of the box; the origin of the layout is worked
  // back from it.
  const float baseline = SnapCoord(1, rect.Top + dx->Ascent);
  bool drawn = true;
  // Blank text makes no layout, but drawn stays true, so underlined spaces still get their line.
  if (!BlankString(text)) {
    lastLayout_ = MakeTextLayout(LayoutText(part, *dx, false), *dx, style, rect.Right - rect.Left, rect.Bottom - rect.Top);
    drawn = bool(lastLayout_);
    if (drawn) {
      if (dx->Style & THtFont::fsStrikeOut) lastLayout_->SetStrikethrough(TRUE, {0, UINT32(part.size()) + 1});
      if (!spaced) {
        // The origin is the top of the layout, not its baseline: with a baseline of 32 and an
        // ascent of 12 the layout starts at 20, and its glyphs stand on 32 again.
        renderTarget_->DrawTextLayout(D2DPoint(SnapCoord(1, rect.Left - 0.5f), baseline - dx->Ascent),
                                      lastLayout_.Get(), brush_.Get(), DrawTextOptions());
      } else {
        // Made for the first spaced text and then kept. The cast below holds because textRenderer_
        // is given this same type here and in DrawTextObject.
        if (!textRenderer_) textRenderer_ = HtMakeCom<TDXCustomTextRenderer>();
        auto* renderer = static_cast<TDXCustomTextRenderer*>(textRenderer_.Get());
        renderer->LetterSpacing = style.LetterSpacing;
        // Copied as they come, and the renderer looks them up by 1-based position, so the caller's
        // entry 0 has to be a filler.
        renderer->ExtraAdvances.assign(advances.begin(), advances.end());
        lastLayout_->Draw(this, textRenderer_.Get(), SnapCoord(1, rect.Left), baseline - dx->Ascent);
        // DrawTextObject uses the same renderer and sets just its LetterSpacing; advances left
        // here would shift the glyphs of its text.
        renderer->ExtraAdvances.clear();
        renderer->LetterSpacing = 0;
      }
    }
  }
  // No layout, no underline either.
  if (drawn && (dx->Style & THtFont::fsUnderline))
    DrawTextDecoration(style, *dx, rect.Left, float(RoundEven(baseline + dx->UnderlineOffset)) + 0.5f, rect.Right);
  // Both drawing methods skip SetOpacity when the style's opacity is 1, so they count on finding
  // the brush at 1.
  if (style.Opacity != 1) brush_->SetOpacity(1);
}

// Makes a new stroke style at each call. If creation fails the result is null, which Direct2D
// draws as a solid line.
TComPtr<ID2D1StrokeStyle> THtCanvasDX::DecorationStrokeStyle(uint8_t kind) {
  D2D1_STROKE_STYLE_PROPERTIES p{};
  p.startCap = p.endCap = D2D1_CAP_STYLE_FLAT;
  p.dashCap = D2D1_CAP_STYLE_SQUARE;
  p.lineJoin = D2D1_LINE_JOIN_MITER;
  p.miterLimit = 0;
  p.dashOffset = 0.5f;
  p.dashStyle = kind == 2   ? D2D1_DASH_STYLE_DOT
                : kind == 3 ? D2D1_DASH_STYLE_DASH
                : kind == 4 ? D2D1_DASH_STYLE_DASH_DOT_DOT
                            : D2D1_DASH_STYLE_SOLID;
  TComPtr<ID2D1StrokeStyle> style;
  GetD2DHelper().Factory->CreateStrokeStyle(&p, nullptr, 0, style.Put());
  return style;
}

// A double underline is drawn as one solid line.
void THtCanvasDX::DrawTextDecoration(const THtTextStyle& style, const THtFontDX& font, float x1, float y, float x2) {
  if (!renderTarget_) return;
  const float thickness = float(font.UnderlineThickness);
  if (style.DecorationStyle == 4) {
    // The wave is drawn with a pen instead of brush_, so the opacity has to go into the pen's
    // colour. The straight line below gets it from brush_, where the callers have set it.
    THtPen& pen = GetPen(ApplyOpacity(style.DecorationColor, style.Opacity), thickness);
    DrawWavyLine(pen, x1, y, x2, y);
    return;
  }
  // This leaves the decoration's colour in brush_, so text drawn afterwards must set its own
  // colour again, as DrawTextObject does.
  SetBrushColor(style.DecorationColor);
  TComPtr<ID2D1StrokeStyle> stroke = DecorationStrokeStyle(style.DecorationStyle);
  renderTarget_->DrawLine(D2DPoint(x1, y), D2DPoint(x2, y), brush_.Get(), thickness, stroke.Get());
}

// ---------------------------------------------------------------------------
// Text objects
// ---------------------------------------------------------------------------

THtTextObjectDX::THtTextObjectDX(THtCanvasDX& canvas, THtFontDX& font, const THtTextStyle& style, const TRectF& rect)
    : Canvas(&canvas), Font(&font), Style(style), Rect(rect) {}

void THtTextObjectDX::SetColor(uint32_t color) { SetColor(color, 1, TextLength); }
// An underline added this way starts at 1 and has the full TextLength, which DrawTextObject
// recognises and draws across the whole rectangle.
void THtTextObjectDX::SetFontStyle(uint8_t style) { SetFontStyle(style, 1, TextLength, 0, 0); }

void THtTextObjectDX::SetTextAlign(uint8_t align) {
  if (Layout && align == 6) Layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_JUSTIFIED);
}

// The brush belongs to the canvas's render target: outside a pass there is
// none to make it with, and the range keeps its colour.
void THtTextObjectDX::SetColor(uint32_t color, int32_t start, int32_t length) {
  if (!Layout || !Canvas->RenderTarget()) return;
  // Direct2D paints a range whose drawing effect is a brush with that brush instead of the default
  // one. The layout holds its own reference, so the local pointer may go.
  TComPtr<ID2D1SolidColorBrush> brush;
  const D2D1_COLOR_F c = D2DColor(color);
  if (SUCCEEDED(Canvas->RenderTarget()->CreateSolidColorBrush(&c, nullptr, brush.Put())))
    Layout->SetDrawingEffect(brush.Get(), LayoutRange(start, length));
}

// Weight, slant and strikethrough go to the layout and replace what the range had. An underline is
// recorded in Underlines instead, for DrawTextObject to draw.
void THtTextObjectDX::SetFontStyle(uint8_t flags, int32_t start, int32_t length, int32_t value, uint8_t flag) {
  if (!Layout) return;
  const DWRITE_TEXT_RANGE range = LayoutRange(start, length);
  // When several weight flags are set, bold wins over lighter and lighter over light.
  Layout->SetFontWeight((flags & THtFont::fsBold)      ? DWRITE_FONT_WEIGHT_BOLD
                        : (flags & THtFont::fsLighter) ? DWRITE_FONT_WEIGHT_LIGHT
                        : (flags & THtFont::fsLight)   ? DWRITE_FONT_WEIGHT_EXTRA_LIGHT
                                                       : DWRITE_FONT_WEIGHT_NORMAL,
                        range);
  Layout->SetFontStyle((flags & THtFont::fsItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, range);
  Layout->SetStrikethrough((flags & THtFont::fsStrikeOut) ? TRUE : FALSE, range);
  if (!(flags & THtFont::fsUnderline)) return;
  // A range that starts where the last one ended, with the same value, extends it: {1, 5} followed
  // by start 6, length 3 becomes {1, 8}. The underline is then one line whose dashes run on
  // without a seam.
  if (!Underlines.empty() && Underlines.back().Start + Underlines.back().Length == start &&
      Underlines.back().Value == value)
    Underlines.back().Length += length;
  else
    Underlines.push_back({start, length, value, flag});
}

TRectF THtTextObjectDX::RangeBounds(int32_t start, int32_t length, TPointF origin) const {
  if (!Layout || length <= 0) return {};
  const DWRITE_TEXT_RANGE range = LayoutRange(start, length);
  UINT32 count = 0;
  // With no room for results this call fails by design and just reports how many boxes there are,
  // so its result is not tested; the second call fills them.
  Layout->HitTestTextRange(range.startPosition, range.length, origin.X, origin.Y, nullptr, 0, &count);
  std::vector<DWRITE_HIT_TEST_METRICS> metrics(count);
  if (count == 0 || FAILED(Layout->HitTestTextRange(range.startPosition, range.length, origin.X, origin.Y,
                                                    metrics.data(), count, &count)))
    return ClusterBounds(range, origin);
  // A range over several runs (mixed directions) gives several boxes: their union.
  TRectF r{metrics[0].left, metrics[0].top, metrics[0].left + metrics[0].width, metrics[0].top + metrics[0].height};
  // The second call wrote count again, so the loop is also held to the size of the vector.
  for (UINT32 i = 1; i < count && i < metrics.size(); ++i) {
    r.Left = std::min(r.Left, metrics[i].left);
    r.Top = std::min(r.Top, metrics[i].top);
    r.Right = std::max(r.Right, metrics[i].left + metrics[i].width);
    r.Bottom = std::max(r.Bottom, metrics[i].top + metrics[i].height);
  }
  return r;
}

// Some DirectWrite versions (Wine's) do not hit-test ranges: the clusters'
// advances, left to right, give the same box for one line of text.
TRectF THtTextObjectDX::ClusterBounds(DWRITE_TEXT_RANGE range, TPointF origin) const {
  UINT32 count = 0;
  Layout->GetClusterMetrics(nullptr, 0, &count);
  std::vector<DWRITE_CLUSTER_METRICS> clusters(count);
  if (count == 0 || FAILED(Layout->GetClusterMetrics(clusters.data(), count, &count))) return {};
  DWRITE_TEXT_METRICS text{};
  Layout->GetMetrics(&text);
  // text.left is where the line starts inside its layout box, which depends on alignment; the
  // clusters are then added up from there.
  float x = origin.X + text.left, left = 0, right = 0;
  bool inside = false;
  UINT32 position = 0;
  for (const DWRITE_CLUSTER_METRICS& c : clusters) {
    // Both ranges are half-open. For positions 2 to 4 (start 2, length 3), a cluster at 1 of
    // length 2 overlaps, since 1 < 5 and 3 > 2, while one at 5 does not. A cluster touched in part
    // counts with its full width.
    const bool overlaps = position < range.startPosition + range.length && position + c.length > range.startPosition;
    if (overlaps && !inside) left = x, inside = true;
    x += c.width;
    if (overlaps) right = x;
    position += c.length;
  }
  // A range wholly past the end of the text meets no cluster and gives an empty rectangle.
  if (!inside) return {};
  return {left, origin.Y + text.top, right, origin.Y + text.top + text.height};
}

std::unique_ptr<THtTextObject> THtCanvasDX::CreateTextObject(WStringView text, THtFont& font, const TRectF& rect,
                                                             const THtTextStyle& style) {
  auto* dx = dynamic_cast<THtFontDX*>(&font);
  if (!dx) return nullptr;
  // The object keeps plain pointers to the canvas and the font, so both must outlive it. A font
  // without a text format still gives an object, but one with no layout and a TextLength of 0.
  auto object = std::make_unique<THtTextObjectDX>(*this, *dx, style, rect);
  if (!text.empty() && dx->TextFormat) {
    object->Layout = MakeTextLayout(LayoutText(text, *dx, false), *dx, style, std::max(rect.Right - rect.Left, 0.0f),
                                std::max(rect.Bottom - rect.Top, 0.0f));
    object->TextLength = int32_t(text.size());
  }
  return object;
}

void THtCanvasDX::DrawTextObject(THtTextObject& textObject, TPointF position) {
  auto* object = dynamic_cast<THtTextObjectDX*>(&textObject);
  if (!object) return;
  const TRectF& r = object->Rect;
  // Only the size of the stored rectangle is used: 100 by 30 drawn at (10, 20) becomes {10, 20,
  // 110, 50}.
  DrawTextObject(*object, {position.X, position.Y, position.X + r.Right - r.Left, position.Y + r.Bottom - r.Top},
                 *object->Font);
}

// The rotation is applied before the underlines, so that they turn with
// their text.
void THtCanvasDX::DrawTextObject(THtTextObjectDX& object, const TRectF& rect, THtFontDX& font) {
  const THtTextStyle& style = object.Style;
  if (!renderTarget_ || style.Opacity == 0) return;
  if (style.Opacity != 1) brush_->SetOpacity(style.Opacity);
  D2D1_MATRIX_3X2_F saved;
  renderTarget_->GetTransform(&saved);
  // Values 1 to 3 share one clockwise turn about the top left corner, which by itself would leave
  // the line to the left of that corner, hence the added shift by the font size. The saved
  // transform stays in the product, so the page's scaling still applies.
  if (object.Rotation >= 1 && object.Rotation <= 4) {
    const D2D1_POINT_2F corner = D2DPoint(rect.Left, rect.Top);
    const D2D1_MATRIX_3X2_F turn =
        object.Rotation == 4
            ? D2DMultiply(D2DTranslation(rect.Left - rect.Right, font.SizePx), D2DRotation(-90, corner))
            : D2DMultiply(D2DTranslation(0, -font.SizePx), D2DRotation(90, corner));
    renderTarget_->SetTransform(D2DMultiply(turn, saved));
  }
  const float baseline = SnapSize(rect.Top + font.Ascent);
  const float left = SnapCoord(1, rect.Left);
  for (const THtTextObjectDX::TUnderline& u : object.Underlines) {
    float x = left, width = rect.Right - rect.Left;
    // An underline of the whole text spans the rectangle without measuring; a partial one asks
    // RangeBounds for its left and right edges.
    if (!(u.Start == 1 && u.Length == object.TextLength)) {
      const TRectF b = object.RangeBounds(u.Start, u.Length, {rect.Left, rect.Top});
      x = b.Left;
      width = b.Right - b.Left;
    }
    DrawTextDecoration(style, font, x, SnapCoord(1, baseline + font.UnderlineOffset + 0.5f), x + width);
  }
  if (IDWriteTextLayout* layout = object.Layout.Get()) {
    if (object.Ellipsis) {
      // Trimming acts when the line is wider than the layout's maximum width, so that width is set
      // to the rectangle drawn now, which may differ from the one the layout was made with.
      TComPtr<IDWriteInlineObject> sign;
      GetDWriteFactory()->CreateEllipsisTrimmingSign(font.TextFormat.Get(), sign.Put());
      const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
      layout->SetTrimming(&trimming, sign.Get());
      layout->SetMaxWidth(rect.Right - rect.Left);
    }
    const float top = baseline - font.Ascent;
    // The shadow is the same layout drawn first at an offset, so the text covers it.
    if (object.TextShadow) {
      SetBrushColor(object.ShadowColor);
      renderTarget_->DrawTextLayout(D2DPoint(left + object.ShadowX, top + object.ShadowY), layout, brush_.Get(),
                                    DrawTextOptions());
    }
    SetBrushColor(style.Color);
    if (style.LetterSpacing == 0) {
      renderTarget_->DrawTextLayout(D2DPoint(left, top), layout, brush_.Get(), DrawTextOptions());
    } else {
      if (!textRenderer_) textRenderer_ = HtMakeCom<TDXCustomTextRenderer>();
      auto* renderer = static_cast<TDXCustomTextRenderer*>(textRenderer_.Get());
      renderer->LetterSpacing = style.LetterSpacing;
      layout->Draw(this, textRenderer_.Get(), left, top);
      renderer->LetterSpacing = 0;
    }
  }
  renderTarget_->SetTransform(&saved);
  if (style.Opacity != 1) brush_->SetOpacity(1);
}

}  // namespace ht
