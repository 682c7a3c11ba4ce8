// Text painting: a text node's blocks with their font, colour, decorations
// and text shadow, and the merged runs that canvases laying out text
// themselves get: the alike text blocks of one line drawn as one string, so
// that kerning and shaping run across the break opportunities that cut a
// line into blocks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/htutils_colors.h"
#include "base/htutils_text.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_paint_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

constexpr uint8_t kDecorationBits = 4 | 8;  // underline, line-through

TRectF BlockRect(const THtLineBlock& B, float Dx, float Dy) {
  if (B.Element && B.Element->HasFlag(nfVerticalWriting))
    return {B.Y + Dx, B.X + Dy, B.Y + B.Height + Dx, B.X + B.Width + Dy};
  return {B.X + Dx, B.Y + Dy, B.X + B.Width + Dx, B.Y + B.Height + Dy};
}

// Text wrapped in the override's control and the pop that ends it.
WString Overridden(WChar Control, WStringView Text) {
  WString t;
  t.reserve(Text.size() + 2);
  t += Control;
  t += Text;
  t += WChar(0x202C);
  return t;
}

// Text that is only white space is neither drawn nor given a font, unless
// it is decorated or its spaces are kept.
bool SkipsBlankText(TTextElement& T, TBaseElementStyle& S) {
  if (S.GetFontStyles() & kDecorationBits) return false;
  if (S.WhiteSpace != TWhiteSpace::wsNormal && S.WhiteSpace != TWhiteSpace::wsNowrap) return false;
  return BlankString(T.DisplayText);
}

// The text shadow that Shadow gives, in px. Blur is clamped so that no
// style value makes the canvas allocate without bound.
struct TTextShadowPx {
  float OffsetX, OffsetY, Blur;
  uint32_t Colour;
};

TTextShadowPx TextShadowPx(TBaseElementStyle& Shadow) {
  TShadow sh;
  Shadow.GetTextShadow(sh);
  return {paint::Finite(sh.OffsetX.ToPixels()), paint::Finite(sh.OffsetY.ToPixels()),
          std::clamp(paint::Finite(sh.Blur.ToPixels()), 0.0f, 100.0f), sh.Colour};
}

void DrawShadowed(THtCanvas& Canvas, WStringView Text, const TRectF& R, TTextElement& T, const TTextLook& Look,
                  TBaseElementStyle& Shadow, int32_t Start, int32_t Len) {
  const TTextShadowPx sh = TextShadowPx(Shadow);
  const WStringView part = Text.substr(size_t(std::max(Start - 1, 0)), size_t(std::max(Len, 0)));
  Canvas.DrawTextWithShadow(part, R, Look, *T.Font, sh.OffsetX, sh.OffsetY, sh.Blur, sh.Colour);
}

// R with the text shadow that Shadow gives it: where the text may paint.
TRectF ShadowedRect(const TRectF& R, TBaseElementStyle& Shadow) {
  const TTextShadowPx sh = TextShadowPx(Shadow);
  return {std::min(R.Left, R.Left + sh.OffsetX - sh.Blur), std::min(R.Top, R.Top + sh.OffsetY - sh.Blur),
          std::max(R.Right, R.Right + sh.OffsetX + sh.Blur), std::max(R.Bottom, R.Bottom + sh.OffsetY + sh.Blur)};
}

// The red wavy line under a misspelled word, while the document checks
// spelling.
void PaintSpellMark(THtCanvas& Canvas, TTextElement& T, const THtLineBlock& B, const TRectF& R) {
  if (!(B.Flags & lbMisspelled) || !(B.Flags & lbText) || !T.Document || !T.Document->SpellChecking) return;
  TBaseElementStyle* s = T.GetStyle();
  if (!s || paint::IsTransparentOpacity(s->EffectiveOpacity) || R.Right <= R.Left) return;
  THtPen& pen = Canvas.GetPen(0xFFFF0000, 1.0f);
  pen.SetWidth(0.5f);
  const float y = float(RoundHalfAwayFromZero(double(R.Bottom))) - 0.5f;
  // Under the word only, not under a folded space after it.
  const float space = B.GetSpaceAfterWidth();
  Canvas.DrawWavyLine(pen, R.Left, y, space > 0 ? R.Left + B.Width - space : R.Right, y);
}

}  // namespace

TBaseElementStyle* TTextElement::GetTextShadowStyle() { return paint::TextShadowSource(GetParentElement()); }

void TTextElement::PaintElement(TFlow* F, const TPaintContext& P) {
  (void)F;
  SetFlag(nfPainted, true);
  TBaseElementStyle* s = GetStyle();
  THtCanvas* canvas = P.Canvas;
  if (LineBlocks.empty() || !s || !canvas || s->ZIndex != P.Layer ||
      paint::IsTransparentOpacity(s->EffectiveOpacity))
    return;
  // The node is culled by the union of its blocks before any font work.
  bool any = false;
  TRectF all{};
  for (const auto& b : LineBlocks) {
    if (b->Width <= 0) continue;
    const TRectF r = BlockRect(*b, P.OffsetX, P.OffsetY);
    all = any ? TRectF{std::min(all.Left, r.Left), std::min(all.Top, r.Top), std::max(all.Right, r.Right),
                       std::max(all.Bottom, r.Bottom)}
              : r;
    any = true;
  }
  if (!any || !canvas->IsRectVisible(all)) return;
  UpdateSelectionRange();
  if (TextFlags & tfSelected)
    for (const auto& b : LineBlocks)
      if (!(b->Flags & lbSkipped) && b->Width > 0) PaintSelectionHighlight(*canvas, *b, BlockRect(*b, P.OffsetX, P.OffsetY));
  if (SkipsBlankText(*this, *s)) return;
  UpdateFont(true, 1);
  for (const auto& b : LineBlocks)
    if (!(b->Flags & lbSkipped) && b->Width > 0) PaintTextBlock(*canvas, *b, BlockRect(*b, P.OffsetX, P.OffsetY));
}

void TTextElement::PaintLineBlock(TFlow* F, THtLineBlock* B, const TPaintContext& P) {
  (void)F;
  SetFlag(nfPainted, true);
  TBaseElementStyle* s = GetStyle();
  if (!B || !s || !P.Canvas || paint::IsTransparentOpacity(s->EffectiveOpacity)) return;
  UpdateSelectionRange();
  if (!(B->Flags & lbSkipped) && B->Width > 0) PaintSelectionHighlight(*P.Canvas, *B, BlockRect(*B, P.OffsetX, P.OffsetY));
  if (SkipsBlankText(*this, *s)) return;
  UpdateFont(true, 1);
  PaintTextBlock(*P.Canvas, *B, BlockRect(*B, P.OffsetX, P.OffsetY));
}

void TTextElement::PaintTextBlock(THtCanvas& Canvas, THtLineBlock& B, TRectF R) {
  TBaseElementStyle* s = GetStyle();
  THtCanvas* canvas = &Canvas;
  if (!s || !Font || paint::IsTransparentOpacity(s->EffectiveOpacity)) return;
  TBaseElementStyle* shadow = GetTextShadowStyle();
  if (!canvas->IsRectVisible(shadow ? ShadowedRect(R, *shadow) : R)) return;
  R.Right = std::ceil(R.Right);
  const bool decorated = s->GetFontStyles() & kDecorationBits;
  if (!decorated && BlankString(WStringView(DisplayText).substr(size_t(std::max(B.Start - 1, 0)),
                                                                size_t(std::max(B.Len, 0)))))
    return;
  TTextLook look = Look();
  look.Opacity = s->EffectiveOpacity;
  look.RightToLeft = B.RunKind == TRunKind::rkRightToLeft;
  const WChar forced = TFlow::DirectionOverride(*this);
  auto draw = [&](const TRectF& At, int32_t Start, int32_t Len) {
    if (forced) {
      const WString t = Overridden(forced, HtTextPart(DisplayText, Start, Len));
      if (shadow)
        DrawShadowed(*canvas, t, At, *this, look, *shadow, 1, int32_t(t.size()));
      else
        canvas->DrawText(t, At, *Font, look, 1, int32_t(t.size()));
      return;
    }
    if (shadow)
      DrawShadowed(*canvas, DisplayText, At, *this, look, *shadow, Start, Len);
    else
      canvas->DrawText(DisplayText, At, *Font, look, Start, Len);
  };
  if (B.Flags & lbWords) {
    // Word by word, each where a block of its own would lie, with the
    // space after it: the pixels of a block per word.
    std::vector<TBlockWord> words;
    GetBlockWords(B, words);
    for (const TBlockWord& w : words) {
      const float right = &w == &words.back() ? R.Right : std::ceil(R.Left + w.Left + w.Width + Runs.SpaceMeasure);
      draw({R.Left + w.Left, R.Top, right, R.Bottom}, w.Start, w.Len);
    }
  } else {
    draw(R, B.Start, B.Len);
  }
  PaintSpellMark(*canvas, *this, B, R);
}

void TTextElement::PaintSelectionHighlight(THtCanvas& Canvas, THtLineBlock& B, const TRectF& R) {
  if (!(TextFlags & tfSelected) || !Document || Document->HideSelection || B.Len <= 0) return;
  // In a cell selection the cells carry the highlight.
  if (const TDocSelection* sel = Document->GetSelection(); sel && sel->CellMode && sel->GetTable()) return;
  TBaseElementStyle* s = GetStyle();
  if (!s || paint::IsTransparentOpacity(s->EffectiveOpacity)) return;
  const auto [SelStart, SelEnd] = SelectionRange();
  // A folded space is highlighted with its word.
  const int32_t e = B.GetTextEndWithSpace();
  const bool overlap = (B.Start >= SelStart && B.Start <= SelEnd) || (SelStart >= B.Start && SelStart < e);
  if (!overlap || SelStart >= e || SelEnd < SelStart) return;
  const float width = R.Right - R.Left;
  // A highlight reaching the block's end goes 1 px further, unless the
  // next block of the line carries on with it: translucent pieces must not
  // overlap into darker seams.
  const THtLineBlock* next = B.Next;
  while (next && !(next->Flags & lbText) && (next->Flags & (lbInlineStart | lbInlineEnd)) && next->Width == 0)
    next = next->Next;
  bool continued = next && next->LineIndex == B.LineIndex && (next->Flags & lbText) && next->Len > 0 &&
                   !(next->Flags & lbSkipped);
  if (continued && next->Element == this) {
    continued = SelEnd >= next->Start;
  } else if (continued) {
    const TDocSelection* sel = Document->GetSelection();
    continued = sel && sel->IsSelected(next->Element) &&
                (sel->GetLastElement() != next->Element || sel->GetLastOffset() > next->Start);
  }
  float from = 0, to = 0;
  if (B.RunKind != TRunKind::rkRightToLeft) {
    from = SelStart > B.Start ? WidthBefore(B, SelStart) : 0;
    if (SelEnd >= e - 1)
      to = continued ? width : width + 1;
    else if (SelEnd == B.GetTextEnd() - 1)
      to = B.GetTextWidth() + 1;  // the word's end before a folded space: as a block's end
    else
      to = WidthBefore(B, SelEnd + 1);
    // Inside a block of several words, a selection that ends with a word or
    // with the space after it reaches 1 px further, as at a block's end.
    if ((B.Flags & lbWords) && SelEnd + 1 < B.GetTextEnd() && SelEnd >= B.Start &&
        (B.GetWordEnd(SelEnd + 1) == SelEnd + 1 || B.GetWordStart(SelEnd + 1) == SelEnd + 1))
      to += 1;
  } else {
    from = SelEnd < e - 1 ? MeasureText(DisplayText, SelEnd + 1, e - 1 - SelEnd) : 0;
    to = SelStart > B.Start ? MeasureText(DisplayText, SelStart, e - SelStart) : width;
  }
  if (to - from <= 1) return;
  float height = R.Bottom - R.Top;
  if (auto* cb = dynamic_cast<TElement*>(ContainingBlock); cb && cb->GetFlow() && B.LineIndex >= 0 &&
                                                         B.LineIndex < cb->GetFlow()->GetLineCount())
    height = cb->GetFlow()->GetLine(B.LineIndex).Height;
  const TRectF h{R.Left + from, R.Top, R.Left + to, R.Top + height};
  Canvas.FillRectF(Canvas.GetSolidBrush(StrToHTMLColor("highlight") & 0x40FFFFFF), h);
  Document->AddHighlightRect(h);
}

THtLineBlock* TElement::PaintMergedText(TTextWalk& W) {
  THtLineBlock* B = W.Block;
  auto* E = dynamic_cast<TTextElement*>(B ? B->Element : nullptr);
  THtCanvas* canvas = W.Pos.Canvas;
  TBaseElementStyle* es = E ? E->GetStyle() : nullptr;
  if (!E || !canvas || !es) return B;
  TFlow* flow = W.Flow;
  // The run's rectangle takes its top and bottom from B alone: a run whose
  // rows miss the update area is passed over before its text is gathered
  // (the walk goes on at the next block, as for any run not shown).
  if (!E->HasFlag(nfVerticalWriting)) {
    if (!canvas->IsRectVisible({-paint::kUnbounded, B->Y + flow->Y, paint::kUnbounded, B->Y + B->Height + flow->Y}))
      return B;
  }
  E->UpdateFont(true, 1);
  if (!E->Font) return B;
  // A folded space is drawn with its word, unless it hangs at the line's
  // end (as a hanging space block is not drawn).
  auto appendShown = [](WString& T, const THtLineBlock& K) {
    T += K.DisplayTextView();
    if (K.GetSpaceAfterWidth() > 0) T += u' ';
  };
  // Only what the update area shows (and a margin around it) is gathered: a
  // run of a very long line (a pre of megabytes) would otherwise copy and lay
  // out all of its text on every paint. The walk goes on at the next block
  // after one not shown. The margin keeps a run of an ordinary line whole, so
  // that its text is drawn on from its first word as before.
  constexpr float kShownMargin = 1024;
  auto shown = [&](const THtLineBlock& K) {
    TRectF r = BlockRect(K, flow->X, flow->Y);
    r.Left -= kShownMargin, r.Right += kShownMargin, r.Top -= kShownMargin, r.Bottom += kShownMargin;
    return canvas->IsRectVisible(r);
  };
  if (B->Width > 0 && !shown(*B)) return B;
  // A run of B alone is read in place, unless it needs a change: a word of
  // megabytes is not copied at every paint.
  WString text;
  bool alone = true;
  const auto gather = [&] {
    if (!alone) return;
    alone = false;
    appendShown(text, *B);
  };
  TRectF R = BlockRect(*B, 0, 0);
  THtLineBlock* cur = B;
  THtLineBlock* lastText = B;
  const bool shadowNone = es->IsTextShadowNone();
  // Word spacing in the run keeps its spaced blocks (and those with a
  // folded space) apart; it holds for this run only, so that what a run
  // merges does not depend on which runs were painted before it.
  uint32_t textFlags = W.TextFlags;
  const WChar forced = TFlow::DirectionOverride(*E);
  for (THtLineBlock* n = cur->Next; n; n = cur->Next) {
    if (!(n->Flags & (lbText | lbInlineStart | lbInlineEnd)) || !n->Element) break;
    const auto rtl = TRunKind::rkRightToLeft;
    if (n->RunKind != B->RunKind && (n->RunKind == rtl || B->RunKind == rtl)) break;
    // Text of another embedding level lies elsewhere on the line.
    if ((n->Flags & lbText) && n->BidiLevel != B->BidiLevel) break;
    if (n->LineIndex != B->LineIndex || n->VAlign != B->VAlign || (n->Flags & lbTab) || (B->Flags & lbTab) ||
        n == flow->ResumeBlock || ((n->Flags & lbText) && n->Width > 0 && !shown(*n)))
      break;
    TBaseElementStyle* ns = n->Element->GetStyle();
    if (!ns) break;
    if (n->Element != cur->Element &&
        (ns->IsTextShadowNone() != shadowNone || ns->ZIndex != es->ZIndex || ns->Visibility != es->Visibility ||
         ns->EffectiveOpacity != es->EffectiveOpacity))
      break;
    if (n->Flags & lbText) {
      if (ns->Present.test(cssprop::WordSpacing)) textFlags = 0x8003 | lbSpaceAfter | lbStretched;
      if (n->Element != cur->Element) {
        if ((n->Flags & textFlags) != 0x8000 || ns->FontSize != es->FontSize) break;
        std::string a, b;
        ns->GetFontFamily(a), es->GetFontFamily(b);
        if (a != b) break;
        // The canvas's text objects take one colour and font style for the
        // whole string, so a run ends where either changes.
        if (ns->GetFontStyles() != es->GetFontStyles() || ns->GetColor() != es->GetColor()) break;
        if (TFlow::DirectionOverride(*n->Element) != forced) break;
      }
      if ((lastText->Flags & textFlags) != 0x8000) break;
      if (!(n->Flags & lbSkipped) && n->Width > 0) {
        gather();
        appendShown(text, *n);
      }
    } else if (n->Width != 0) {
      break;  // an edge with margin, border or padding ends the run
    }
    if (!W.Merge && !(n->Flags & lbText)) break;
    // The box of an inline starting inside the run lies under its text.
    if (n->Flags & lbInlineStart) n->Element->PaintLineBlock(flow, n, W.Pos);
    cur = n;
    if (n->Flags & lbText) lastText = n;
  }
  if (alone) {
    const WStringView own = B->DisplayTextView();
    if (B->GetSpaceAfterWidth() > 0 || (cur->Flags & lbHyphen) ||
        std::any_of(own.begin(), own.end(), [](WChar C) { return C == u'\r' || C == u'\t'; }))
      gather();
  }
  for (WChar& c : text)
    if (c == u'\r' || c == u'\t') c = u' ';
  if (cur->Flags & lbHyphen) text += u'-';
  WString overridden;
  if (forced) overridden = Overridden(forced, alone ? B->DisplayTextView() : WStringView(text));
  const WStringView runText = forced ? WStringView(overridden) : alone ? B->DisplayTextView() : WStringView(text);
  lastText = cur;
  while ((lastText->Flags & 0xB100) != 0x8000 && lastText->Previous && lastText != B) lastText = lastText->Previous;
  R.Left = std::min(R.Left, lastText->X);
  R.Right = std::max(R.Right, lastText->X + lastText->Width);
  const TRectF placed{R.Left + flow->X, R.Top + flow->Y, R.Right + flow->X, R.Bottom + flow->Y};
  if (runText.empty() || !canvas->IsRectVisible(placed)) return B;
  // The highlight lies under the text, also under spaces that are not drawn.
  for (THtLineBlock* k = B;; k = k->Next) {
    if ((k->Flags & lbText) && !(k->Flags & lbSkipped) && k->Width > 0)
      if (auto* t = dynamic_cast<TTextElement*>(k->Element)) {
        t->UpdateSelectionRange();
        t->PaintSelectionHighlight(*canvas, *k, BlockRect(*k, flow->X, flow->Y));
      }
    if (k == lastText || !k->Next) break;
  }
  bool draw = !BlankString(runText) || (es->GetFontStyles() & kDecorationBits);
  TElement* lastElement = nullptr;
  for (THtLineBlock* k = B;; k = k->Next) {
    if ((k->Flags & lbText) && k->Element != lastElement) {
      lastElement = k->Element;
      lastElement->SetFlag(nfPainted, true);
      if (auto* t = dynamic_cast<TTextElement*>(lastElement)) {
        t->UpdateFont(true, 1);
        if (TBaseElementStyle* ts = t->GetStyle(); ts && (ts->GetFontStyles() & kDecorationBits)) draw = true;
      }
    }
    if (k == lastText || !k->Next) break;
  }
  if (!draw) return lastText;
  TTextLook look = E->Look();
  look.Opacity = es->EffectiveOpacity;
  bool drawn = false;
  if (W.Merge) {
    if (std::unique_ptr<THtTextObject> obj = canvas->CreateTextObject(runText, *E->Font, placed, look)) {
      canvas->DrawTextObject(*obj, {placed.Left, placed.Top});
      drawn = true;
    }
  }
  if (!drawn) {
    look.RightToLeft = B->RunKind == TRunKind::rkRightToLeft;
    if (TBaseElementStyle* shadow = shadowNone ? nullptr : E->GetTextShadowStyle())
      DrawShadowed(*canvas, runText, placed, *E, look, *shadow, 1, int32_t(runText.size()));
    else
      canvas->DrawText(runText, placed, *E->Font, look, 1, int32_t(runText.size()));
  }
  // The marks of misspelled words go over the run's text.
  for (THtLineBlock* k = B;; k = k->Next) {
    if ((k->Flags & lbMisspelled) && !(k->Flags & lbSkipped) && k->Width > 0)
      if (auto* t = dynamic_cast<TTextElement*>(k->Element))
        PaintSpellMark(*canvas, *t, *k, BlockRect(*k, flow->X, flow->Y));
    if (k == lastText || !k->Next) break;
  }
  return lastText;
}

}  // namespace ht
