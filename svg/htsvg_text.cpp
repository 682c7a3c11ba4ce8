// SVG text: <text> and <tspan> runs placed by x, y, dx, dy and anchored by
// text-anchor per chunk (a chunk starts at every absolute x), drawn with the
// fill's colour.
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

// Characters given positions at most per list (longer lists are cut).
constexpr size_t kMaxGlyphPositions = 1u << 16;

// A list of lengths (x, y, dx, dy), each token with an optional unit.
std::vector<float> LengthList(WStringView Text, float FontSize) {
  std::vector<float> out;
  size_t i = 0;
  while (i < Text.size() && out.size() < kMaxGlyphPositions) {
    while (i < Text.size() && (IsSpace(Text[i]) || Text[i] == u',')) ++i;
    size_t j = i;
    while (j < Text.size() && !IsSpace(Text[j]) && Text[j] != u',') ++j;
    if (j == i) break;
    float v = 0;
    if (!SVGParseLength(Text.substr(i, j - i), 0, FontSize, v)) break;
    out.push_back(v);
    i = j;
  }
  return out;
}

// The position lists of one text or tspan, from the index of its first
// character on.
struct TPositionFrame {
  std::vector<float> Lists[4];  // x, y, dx, dy
  size_t Start = 0;
};

struct TTextLayout {
  const THtCanvasClass& CanvasClass;
  THtFontCollection* Fonts;
  std::vector<TTextRun> Runs;
  std::vector<std::unique_ptr<TSVGState>> States;
  std::vector<TPositionFrame> Frames;
  bool LastSpace = true;
  bool Preserve = false;
  float X = 0, Y = 0;
  size_t CharIndex = 0;
  bool Measured = true;  // the last run is measured

  void PushFrame(TElement& E, const TSVGState& S) {
    TPositionFrame f;
    f.Start = CharIndex;
    static constexpr const char16_t* kNames[] = {u"x", u"y", u"dx", u"dy"};
    for (int k = 0; k < 4; ++k) {
      const THtPooledString& t = E.GetAttribute(kNames[k]);
      if (!t.empty()) f.Lists[k] = LengthList(t, S.FontSize);
    }
    Frames.push_back(std::move(f));
  }

  // The value the innermost text or tspan gives character Index for list K.
  bool Lookup(int K, size_t Index, float& Out) const {
    for (auto f = Frames.rbegin(); f != Frames.rend(); ++f) {
      const std::vector<float>& l = f->Lists[K];
      if (Index >= f->Start && Index - f->Start < l.size()) {
        Out = l[Index - f->Start];
        return true;
      }
    }
    return false;
  }

  // Closes the run at the end of Runs: measured, the pen moved past it.
  void Finish() {
    if (Runs.empty() || Measured) return;
    Measured = true;
    TTextRun& r = Runs.back();
    if (r.Font) r.Width = CanvasClass.TextWidth(r.Text, *r.Font, HtDefaultTextStyle(), 1);
    if (!std::isfinite(r.Width)) r.Width = 0;
    X = r.X + r.Width;
  }

  void AddText(WStringView T, const TSVGState& S) {
    bool open = false;  // the last run takes further characters
    for (size_t i = 0; i < T.size(); ++i) {
      // A surrogate pair is one character.
      const size_t n = (i + 1 < T.size() && T[i] >= 0xD800 && T[i] < 0xDC00 && T[i + 1] >= 0xDC00 && T[i + 1] < 0xE000) ? 2 : 1;
      float v[4];
      bool has[4];
      for (int k = 0; k < 4; ++k) has[k] = Lookup(k, CharIndex, v[k]);
      ++CharIndex;
      if (!open || has[0] || has[1] || has[2] || has[3]) {
        Finish();
        TTextRun r;
        r.State = &S;
        r.Font = SVGTextFont(Fonts, S);
        r.Anchor = S.TextAnchor;
        r.NewChunk = Runs.empty() || has[0] || has[1];
        if (has[0]) X = v[0];
        if (has[1]) Y = v[1];
        if (has[2]) X += v[2];
        if (has[3]) Y += v[3];
        r.X = X;
        r.Y = Y;
        Runs.push_back(std::move(r));
        Measured = false;
        open = true;
      }
      Runs.back().Text.append(T.substr(i, n));
      Measured = false;
      i += n - 1;
    }
    Finish();
  }

  void Collect(TElement& E, const TSVGState& S, int32_t Depth) {
    if (Depth > kSVGMaxDepth) return;
    for (int32_t i = 0; i < E.GetCount(); ++i) {
      THtNode* n = E.GetChild(i);
      if (n->Tag.str().empty()) {
        const WString t = CollapseSpace(n->Content, LastSpace, Preserve);
        if (!t.empty()) AddText(t, S);
      } else if (auto* span = dynamic_cast<TSVGTextElement*>(n)) {
        auto state = std::make_unique<TSVGState>();
        SVGResolveState(*span, S, *state);
        if (!state->Displayed) continue;
        const TSVGState& ref = *state;
        States.push_back(std::move(state));
        PushFrame(*span, ref);
        Collect(*span, ref, Depth + 1);
        Frames.pop_back();
      }
    }
  }
};

// Where the alphabetic baseline lies below the y the text is placed at,
// for the dominant-baseline of S.
float BaselineShift(const TSVGState& S, const THtFont& F) {
  switch (S.DominantBaseline) {
    case 2: return (F.Ascent - F.Descent) / 2;  // central: the middle of the em box
    case 3: return F.SizePx * 0.25f;            // middle: half the x-height above the baseline
    case 4: return F.Ascent * 0.8f;             // hanging
    case 5: case 6: return F.Ascent;            // text-before-edge, text-top
    case 7: case 8: case 9: return -F.Descent;  // text-after-edge, text-bottom, ideographic
    case 10: return F.Ascent * 0.5f;            // mathematical
    default: return 0;
  }
}

// The runs of a text element, trimmed and anchored, and the box of them
// all (what a gradient fill spans).
struct TPlacedText {
  TTextLayout Layout;
  TRectF Whole{0, 0, 0, 0};
  // The box of a run's glyphs (from its ascent to its descent).
  static TRectF RunBox(const TTextRun& R) {
    const float base = R.Y + BaselineShift(*R.State, *R.Font);
    return {R.X, base - R.Font->Ascent, R.X + R.Width, base + R.Font->Descent};
  }
};

void PlaceText(TPlacedText& Out, TSVGBaseElement& E, const TSVGState& S) {
  TTextLayout& layout = Out.Layout;
  layout.PushFrame(E, S);
  layout.Collect(E, S, 0);
  auto& runs = layout.Runs;
  if (runs.empty()) return;
  // Trailing space of the whole text goes.
  while (!layout.Preserve && !runs.empty() && !runs.back().Text.empty() && runs.back().Text.back() == u' ') {
    runs.back().Text.pop_back();
    if (runs.back().Font)
      runs.back().Width = layout.CanvasClass.TextWidth(runs.back().Text, *runs.back().Font, HtDefaultTextStyle(), 1);
    if (!runs.back().Text.empty()) break;
    runs.pop_back();
  }
  // Anchoring per chunk.
  for (size_t i = 0; i < runs.size();) {
    size_t j = i + 1;
    while (j < runs.size() && !runs[j].NewChunk) ++j;
    float start = runs[i].X, end = runs[i].X + runs[i].Width;
    for (size_t k = i; k < j; ++k) start = std::min(start, runs[k].X), end = std::max(end, runs[k].X + runs[k].Width);
    const float shift = runs[i].Anchor == 1 ? start - end : runs[i].Anchor == 2 ? (start - end) / 2 : 0;
    for (size_t k = i; k < j; ++k) runs[k].X += shift;
    i = j;
  }
  bool first = true;
  for (const TTextRun& r : runs) {
    if (!r.Font) continue;
    const TRectF b = TPlacedText::RunBox(r);
    Out.Whole = first ? b
                      : TRectF{std::min(Out.Whole.Left, b.Left), std::min(Out.Whole.Top, b.Top),
                               std::max(Out.Whole.Right, b.Right), std::max(Out.Whole.Bottom, b.Bottom)};
    first = false;
  }
}

}  // namespace

THtFont* SVGTextFont(THtFontCollection* Fonts, const TSVGState& S) {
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

THtFont* TSVGPainter::GetFont(const TSVGState& S) { return SVGTextFont(Fonts, S); }

bool SVGTextHit(TSVGBaseElement& E, const TSVGState& S, float X, float Y, const THtCanvasClass& CanvasClass,
                THtFontCollection* Fonts) {
  if (!S.Visible) return false;
  TPlacedText placed{{CanvasClass, Fonts, {}, {}, {}, true, E.GetAttribute(u"xml:space") == u"preserve", 0, 0, 0, true}};
  PlaceText(placed, E, S);
  if (placed.Layout.Runs.empty()) return false;
  const TRectF& b = placed.Whole;
  return X >= b.Left && X < b.Right && Y >= b.Top && Y < b.Bottom;
}

void TSVGPainter::PaintText(TSVGBaseElement& E, const TSVGState& S, float Opacity) {
  TPlacedText placed{{CanvasClass, Fonts, {}, {}, {}, true, E.GetAttribute(u"xml:space") == u"preserve", 0, 0, 0, true}};
  PlaceText(placed, E, S);
  const auto& runs = placed.Layout.Runs;
  const TRectF& whole = placed.Whole;
  for (const TTextRun& r : runs) {
    if (!r.Font || r.Text.empty() || !r.State->Visible) continue;
    const TRectF box = TPlacedText::RunBox(r);
    THtBrush* brush = GetFillBrush(E, *r.State, whole, Opacity);
    THtPen* pen = GetStrokePen(*r.State, Opacity, box);
    if (!brush && !pen) continue;
    // Canvases that draw text in one colour take the fill's (a gradient's
    // middle stop); a text only stroked shows its outline.
    uint32_t color = 0;
    if (brush) {
      color = brush->GetColor();
      if (brush->BrushKind != THtBrush::kSolid && !brush->StopColors.empty())
        color = brush->StopColors[brush->StopColors.size() / 2];
    }
    THtTextStyle style;
    style.Init();
    style.Color = color;
    Canvas.DrawTextEx(r.Text, {box.Left, box.Top, box.Right + r.Font->SizePx, box.Bottom}, *r.Font, style, {}, brush,
                      pen, 1, -1);
    GradientBrush.reset();
  }
}

}  // namespace ht
