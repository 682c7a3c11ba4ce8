// SVG text: <text> and <tspan> runs placed by x, y, dx, dy and anchored by
// text-anchor per chunk (a chunk starts at every absolute x), drawn with the
// fill's colour; and <foreignobject>, whose HTML text is drawn wrapped in
// its box with the fonts and colours of the HTML elements.
#include <algorithm>
#include <cmath>

#include "base/htutils_base.h"
#include "base/htutils_colors.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_style.h"
#include "svg/htsvg_paint.h"

namespace ht {

namespace {

struct TTextRun {
  WString Text;
  const TSVGState* State = nullptr;
  THtFont* Font = nullptr;
  float X = 0, Y = 0, Width = 0;
  bool NewChunk = false;
  uint8_t Anchor = 0;
};

constexpr size_t kMaxParagraph = 1u << 16;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Collapses white space the SVG default way: newlines go, other blanks
// become one space; LastSpace carries across runs.
WString CollapseSpace(WStringView T, bool& LastSpace, bool Preserve = false) {
  WString out;
  out.reserve(T.size());
  for (char16_t c : T) {
    if (Preserve) {
      // xml:space="preserve": every blank and line break is one space.
      out += IsSpace(c) ? u' ' : c;
      LastSpace = IsSpace(c);
      continue;
    }
    if (c == u'\n' || c == u'\r') continue;
    if (IsSpace(c)) {
      if (LastSpace) continue;
      LastSpace = true;
      out += u' ';
    } else {
      LastSpace = false;
      out += c;
    }
  }
  return out;
}

struct TTextLayout {
  TSVGPainter& Painter;
  std::vector<TTextRun> Runs;
  std::vector<std::unique_ptr<TSVGState>> States;
  bool LastSpace = true;
  bool Preserve = false;
  float X = 0, Y = 0;
  bool PendingChunk = true;
  float PendingDX = 0, PendingDY = 0;

  void Collect(TElement& E, const TSVGState& S, int32_t Depth) {
    if (Depth > kSVGMaxDepth) return;
    for (int32_t i = 0; i < E.GetCount(); ++i) {
      THtNode* n = E.GetChild(i);
      if (n->Tag.str().empty()) {
        WString t = CollapseSpace(n->Content, LastSpace, Preserve);
        if (t.empty()) continue;
        TTextRun r;
        r.Text = std::move(t);
        r.State = &S;
        r.Font = Painter.GetFont(S);
        r.NewChunk = PendingChunk;
        r.Anchor = S.TextAnchor;
        X += PendingDX;
        Y += PendingDY;
        PendingDX = PendingDY = 0;
        r.X = X;
        r.Y = Y;
        if (r.Font) r.Width = Painter.CanvasClass.TextWidth(r.Text, *r.Font, HtDefaultTextStyle(), 1);
        if (!std::isfinite(r.Width)) r.Width = 0;
        X += r.Width;
        PendingChunk = false;
        Runs.push_back(std::move(r));
      } else if (auto* span = dynamic_cast<TSVGTextElement*>(n)) {
        auto state = std::make_unique<TSVGState>();
        SVGResolveState(*span, S, *state);
        if (!state->Displayed) continue;
        Position(*span, *state);
        const TSVGState& ref = *state;
        States.push_back(std::move(state));
        Collect(*span, ref, Depth + 1);
      }
    }
  }

  // The first of the x, y, dx, dy values of E move the pen.
  void Position(TElement& E, const TSVGState& S) {
    auto first = [&](WStringView Name, float& Out) {
      const THtPooledString& t = E.GetAttribute(Name);
      if (t.empty()) return false;
      const size_t end = WStringView(t).find_first_of(u" ,");
      return SVGParseLength(WStringView(t).substr(0, end), 0, S.FontSize, Out);
    };
    float v = 0;
    if (first(u"x", v)) X = v, PendingChunk = true;
    if (first(u"y", v)) Y = v;
    if (first(u"dx", v)) PendingDX += v;
    if (first(u"dy", v)) PendingDY += v;
  }
};

}  // namespace

THtFont* TSVGPainter::GetFont(const TSVGState& S) {
  if (!Fonts) return nullptr;
  WString family = S.FontFamily;
  if (const size_t comma = family.find(u','); comma != WString::npos) family.resize(comma);
  while (!family.empty() && (family.back() == u' ' || family.back() == u'\'' || family.back() == u'"')) family.pop_back();
  while (!family.empty() && (family.front() == u' ' || family.front() == u'\'' || family.front() == u'"')) family.erase(0, 1);
  if (family.empty() || family == u"serif") family = u"Times New Roman";
  else if (family == u"sans-serif") family = u"Arial";
  else if (family == u"monospace") family = u"Courier New";
  return &Fonts->GetFont(family, S.FontStyle, std::clamp(S.FontSize, 1.0f, 2048.0f));
}

void TSVGPainter::PaintText(TSVGBaseElement& E, const TSVGState& S, float Opacity) {
  TTextLayout layout{*this, {}, {}, true, E.GetAttribute(u"xml:space") == u"preserve", 0, 0, true, 0, 0};
  layout.Position(E, S);
  layout.Collect(E, S, 0);
  auto& runs = layout.Runs;
  if (runs.empty()) return;
  // Trailing space of the whole text goes.
  while (!layout.Preserve && !runs.empty() && !runs.back().Text.empty() && runs.back().Text.back() == u' ') {
    runs.back().Text.pop_back();
    if (runs.back().Font) runs.back().Width = CanvasClass.TextWidth(runs.back().Text, *runs.back().Font, HtDefaultTextStyle(), 1);
    if (!runs.back().Text.empty()) break;
    runs.pop_back();
  }
  // Anchoring per chunk.
  for (size_t i = 0; i < runs.size();) {
    size_t j = i + 1;
    while (j < runs.size() && !runs[j].NewChunk) ++j;
    const float start = runs[i].X, end = runs[j - 1].X + runs[j - 1].Width;
    const float shift = runs[i].Anchor == 1 ? start - end : runs[i].Anchor == 2 ? (start - end) / 2 : 0;
    for (size_t k = i; k < j; ++k) runs[k].X += shift;
    i = j;
  }
  for (const TTextRun& r : runs) {
    if (!r.Font || r.Text.empty() || !r.State->Visible) continue;
    const TRectF box{r.X, r.Y - r.Font->Ascent, r.X + r.Width, r.Y + r.Font->Descent};
    THtBrush* brush = GetFillBrush(E, *r.State, box, Opacity);
    if (!brush) continue;
    uint32_t color = brush->GetColor();
    if (brush->BrushKind != THtBrush::kSolid && !brush->StopColors.empty())
      color = brush->StopColors[brush->StopColors.size() / 2];
    THtTextStyle style;
    style.Init();
    style.Color = color;
    Canvas.DrawTextEx(r.Text, {box.Left, box.Top, box.Right + r.Font->SizePx, box.Bottom}, *r.Font, style, {}, brush,
                      nullptr, 1, -1);
    GradientBrush.reset();
  }
}

void TSVGPainter::PaintForeignObject(TSVGBaseElement& E, const TSVGState& S, float Opacity) {
  float x = SVGAttrLength(E, u"x", 0, S.FontSize, 0), y = SVGAttrLength(E, u"y", 0, S.FontSize, 0);
  const float w = SVGAttrLength(E, u"width", 0, S.FontSize, 0), h = SVGAttrLength(E, u"height", 0, S.FontSize, 0);
  if (!(w > 0) || !(h > 0) || !Fonts) return;
  Canvas.SaveState();
  Canvas.IntersectClipRect({x, y, x + w, y + h});
  float cursorY = y;
  // Each element holding text directly is one paragraph, wrapped at words.
  const THtNode* stop = SVGSubtreeEnd(E);
  for (THtNode* n = E.GetNextNode(); n && n != stop; n = n->GetNextNode()) {
    auto* el = TElement::From(n);
    if (!el || el->Tag.str().empty() || dynamic_cast<TSVGBaseElement*>(el)) continue;
    WString text;
    bool space = true;
    for (int32_t i = 0; i < el->GetCount(); ++i)
      if (el->GetChild(i)->Tag.str().empty()) text += CollapseSpace(el->GetChild(i)->Content, space);
    while (!text.empty() && text.back() == u' ') text.pop_back();
    if (text.empty()) continue;
    // Wrapping measures each line's words again: paragraphs are bounded.
    if (text.size() > kMaxParagraph) text.resize(kMaxParagraph);
    TBaseElementStyle* st = el->GetStyle();
    if (st && st->Display == TDisplayStyle::dsNone) continue;
    TSVGState fs = S;
    if (st) {
      fs.FontSize = st->FontSize > 0 ? std::min(st->FontSize, 2048.0f) : S.FontSize;
      fs.FontStyle = st->GetFontStylesWithoutLines() & 3;
      std::string family;
      st->GetFontFamily(family);
      fs.FontFamily = Utf8ToWide(family);
    }
    THtFont* font = GetFont(fs);
    const uint32_t color = ApplyOpacity(st ? st->GetColor() : 0xFF000000, Opacity);
    THtTextStyle style;
    style.Init();
    style.Color = color;
    const float lineHeight = font->LineHeight > 0 ? font->LineHeight : fs.FontSize * 1.2f;
    size_t pos = 0;
    while (pos < text.size() && cursorY < y + h) {
      // The longest run of words that fits (at least one word).
      size_t end = pos, best = WString::npos;
      while (end <= text.size()) {
        size_t next = text.find(u' ', end);
        if (next == WString::npos) next = text.size();
        const float width = CanvasClass.TextWidth(WStringView(text).substr(pos, next - pos), *font, style, 1);
        if (best != WString::npos && width > w) break;
        best = next;
        if (next >= text.size()) break;
        end = next + 1;
      }
      const WStringView line = WStringView(text).substr(pos, best - pos);
      Canvas.DrawText(line, {x, cursorY, x + w + fs.FontSize, cursorY + lineHeight}, *font, style);
      cursorY += lineHeight;
      pos = best + 1;
    }
  }
  Canvas.RestoreState();
}

}  // namespace ht
