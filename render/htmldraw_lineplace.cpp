// Line placement: once breaking has chosen a line's blocks, the line gets
// its direction, alignment, justification, tab and decimal-tab positions,
// float indents, its height and baseline from the vertical alignment of its
// blocks, and every block its position. Also the line metrics that breaking
// fills block by block.
#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_floats.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow_util.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_layout_util.h"

namespace ht {

float TLineMetrics::GetLineHeight() const {
  return std::max({MinHeight, MarginAscent + MarginDescent, GetLineAscentDescent() + ExtraAbove + ExtraBelow});
}

// What placement learns of a line while it walks its blocks.
struct TFlow::TPlaceState {
  THtLineBlock* First = nullptr;
  THtLineBlock* Last = nullptr;
  THtLineBlock* BlockBox = nullptr;  // the block-level box the line was made for
  bool Rtl = false;
  bool HasContent = false;
  bool HoldsAtomic = false;
  bool HoldsText = false;
  bool HoldsOwnText = false;  // text whose parent is the block itself
};

namespace {

using enum TDisplayStyle;
using enum TWhiteSpace;

float FontSizeOf(TElement* E) { return E && E->GetStyle() ? E->GetStyle()->FontSize : 0; }

// How far sub and super move text off the baseline, as browsers do: a third
// (super) or a fifth (sub) of the font size around the aligned box, plus a
// pixel.
float BaselineShift(TElement* E, TVAlign Align) {
  TElement* a = E && E->IsTextNode() ? E->GetParentElement() : E;
  while (a && a->GetStyle() && !a->GetStyle()->Present.test(cssprop::VerticalAlign) &&
         a->GetStyle()->Display == TDisplayStyle::dsInline && a->GetParentElement())
    a = a->GetParentElement();
  TElement* around = a ? a->GetParentElement() : nullptr;
  const float size = FontSizeOf(around ? around : a);
  return size / (Align == TVAlign::vaSuper ? 3.0f : 5.0f) + 1;
}

// line-height of an element's style: Factor > 0 for a unitless number,
// else Pixels; false when it is normal.
bool ReadLineHeight(TElement* E, float& Factor, float& Pixels) {
  TBaseElementStyle* s = E ? E->GetStyle() : nullptr;
  if (!s) return false;
  TMeasure m;
  s->GetLineHeightMeasure(m);
  if (m.Flags.Contains(TMeasureFlag::mfInitial) || m.IsAuto()) return false;
  Factor = m.Unit == TMeasureUnit::muNone ? m.Value : 0;
  Pixels = Factor > 0 ? 0 : m.ToPixels();
  return true;
}

// The height a text block's line-height asks for: normal is its font's
// ascent, descent and line gap.
float TextLineHeight(const THtLineBlock* B) {
  TElement* e = B->Element;
  float factor, px;
  if (ReadLineHeight(e, factor, px)) return factor > 0 ? FontSizeOf(e) * factor : px;
  const THtFont* font = e && e->IsTextNode() ? static_cast<TTextElement*>(e)->Font : nullptr;
  return font ? font->LineHeight : B->Height;
}

// The leading above a glyph box: half the room, rounded down to a whole
// pixel as browsers do (the rest goes below).
float LeadingAbove(float Leading) { return std::floor(Leading / 2); }

bool KeepsSpaces(TElement* E) {
  const TWhiteSpace w = WhiteSpaceOf(E);
  return w == wsNowrap || w == wsPre || w == wsPreWrap;
}

}  // namespace

bool TFlow::CountBlockMetrics(THtLineInfo& Line, THtLineBlock* B, TLineMetrics& Metrics) {
  TLineMetrics& m = Metrics;
  TElement* e = B->Element;
  const bool space = IsCollapsibleSpace(B);
  if ((space || IsInlineEdge(B)) && !B->IsBreak() && !(space && KeepsSpaces(e))) return false;
  m.MinAscentDescent = std::max(m.MinAscentDescent, B->Height);
  if (e && !e->IsTextNode()) m.MinHeight = std::max(m.MinHeight, e->GetBoxHeight());
  const float h = B->Height, b = B->Baseline;
  const bool inlineBox = IsInlineBoxKind(e);
  switch (B->VAlign) {
    case TVAlign::vaBaseLine: {
      // A text's glyph box gets the leading of its own line height.
      const float leading = B->IsText() ? TextLineHeight(B) - h : 0;
      const float above = leading > 0 ? LeadingAbove(leading) : 0, below = leading > 0 ? leading - above : 0;
      m.Ascent = std::max(m.Ascent, b + above);
      m.Descent = std::max(m.Descent, h - b + below);
      if (inlineBox) {
        m.MarginAscent = std::max(m.MarginAscent, b + e->MarginTop);
        m.MarginDescent = std::max(m.MarginDescent, h - b + e->MarginBottom);
      }
      break;
    }
    case TVAlign::vaSub:
    case TVAlign::vaSuper: {
      if (!B->IsText()) break;
      // The glyph box with its leading, moved off the baseline.
      const float leading = std::max(0.0f, TextLineHeight(B) - h), above = LeadingAbove(leading);
      const float shift = BaselineShift(e, B->VAlign) * (B->VAlign == TVAlign::vaSuper ? 1.0f : -1.0f);
      m.Ascent = std::max(m.Ascent, b + above + shift);
      m.Descent = std::max(m.Descent, h - b + leading - above - shift);
      break;
    }
    case TVAlign::vaTextTop:
      if (inlineBox) m.ExtraAbove = std::max(m.ExtraAbove, e->MarginTop);
      break;
    case TVAlign::vaBottom:
    case TVAlign::vaTextBottom:
      if (inlineBox) m.ExtraBelow = std::max(m.ExtraBelow, e->MarginBottom);
      break;
    default:
      break;
  }
  Line.Height = Metrics.GetLineAscentDescent();
  if (!B->IsText() && Owner && StartsOwnContext(Owner))
    ContentHeight = std::max(ContentHeight, Metrics.GetLineHeight());
  float factor, px;
  if (B->IsText() && ReadLineHeight(e, factor, px)) {
    const float l = factor > 0 ? FontSizeOf(e) * factor : px;
    if (l > 0) m.MinAscentDescent = std::max(m.MinAscentDescent, l);
  }
  return true;
}

namespace {

// Characters that justification spaces from their neighbours on both sides,
// as it does white space: ideographs, kana, the ideographic punctuation and
// the full-width forms.
bool IsJustifiedIdeograph(char32_t C) {
  return (C >= 0x2E80 && C <= 0x2FFF) || (C >= 0x3000 && C <= 0x30FF) || (C >= 0x31C0 && C <= 0x31FF) ||
         (C >= 0x3400 && C <= 0x4DBF) || (C >= 0x4E00 && C <= 0x9FFF) || (C >= 0xF900 && C <= 0xFAFF) ||
         (C >= 0xFE30 && C <= 0xFE4F) || (C >= 0xFF01 && C <= 0xFF60) || (C >= 0x20000 && C <= 0x3FFFF);
}

// The first (Last false) or last character of a text block.
char32_t BlockEndChar(const THtLineBlock& B, bool Last) {
  const WStringView t = B.DisplayTextView();
  if (t.empty()) return 0;
  if (!Last) {
    const char32_t c = t[0];
    if (c >= 0xD800 && c <= 0xDBFF && t.size() > 1 && t[1] >= 0xDC00 && t[1] <= 0xDFFF)
      return 0x10000 + ((c - 0xD800) << 10) + (char32_t(t[1]) - 0xDC00);
    return c;
  }
  const char32_t c = t.back();
  if (c >= 0xDC00 && c <= 0xDFFF && t.size() > 1 && t[t.size() - 2] >= 0xD800 && t[t.size() - 2] <= 0xDBFF)
    return 0x10000 + ((char32_t(t[t.size() - 2]) - 0xD800) << 10) + (c - 0xDC00);
  return c;
}

}  // namespace

bool TFlow::JustifyIdeographs(THtLineBlock* F, THtLineBlock* End, float Room) {
  // Every white space character is a place that takes an equal share of the
  // room, and so is the boundary on either side of an ideograph, except at
  // the line's start and end: a boundary between two ideographs, or beside
  // white space, counts once. A boundary's share widens the text block
  // before it.
  struct TShare {
    THtLineBlock* Block;
    float Count;
  };
  std::vector<TShare> shares;
  float count = 0;
  bool ideographs = false;
  bool afterGap = true;  // no room before the line's first character
  THtLineBlock* prevText = nullptr;
  for (THtLineBlock* b = F;; b = b->Next) {
    if (!(b->Flags & (lbSkipped | lbOutOfFlow | lbBlockLevel | lbInlineStart | lbInlineEnd))) {
      if (!b->IsText()) {
        afterGap = false;
        prevText = nullptr;
      } else if (b->Flags & lbWhiteSpace) {
        const float n = (b->Flags & lbCollapsedSpace) ? 1.0f : float(std::max(1, b->Len));
        shares.push_back({b, n});
        count += n;
        afterGap = true;
        prevText = nullptr;
      } else {
        if (!afterGap && prevText && IsJustifiedIdeograph(BlockEndChar(*b, false))) {
          shares.push_back({prevText, 1});
          count += 1;
          ideographs = true;
        }
        afterGap = IsJustifiedIdeograph(BlockEndChar(*b, true));
        if (afterGap) {
          shares.push_back({b, 1});
          count += 1;
          ideographs = true;
        }
        prevText = b;
      }
    }
    if (b == End) break;
  }
  // Nothing widens after the line's last character.
  if (afterGap && !shares.empty() && shares.back().Block == prevText) {
    count -= shares.back().Count;
    shares.pop_back();
  }
  if (!ideographs || shares.empty() || count <= 0) return false;
  const float each = Room / count;
  ChainEdited = true;
  for (const TShare& share : shares) {
    share.Block->Width += each * share.Count;
    if (!(share.Block->Flags & lbWhiteSpace)) share.Block->Flags |= lbStretched;
  }
  return true;
}

void TFlow::Justify(THtLineBlock* F, THtLineBlock* L, float StartX, int32_t A) {
  THtLineInfo& line = GetCurrentLine();
  const float height = line.Height;
  line.LeftOffset = RoundCoordDouble(Owner->GetLeftFloatWidth(Y, Y + height));
  line.RightIndent = RoundCoordDouble(Owner->GetRightFloatWidth(Y, Y + height));
  float s = 0, d = StartX;
  for (THtLineBlock* b = F;; b = b->Next) {
    if (!(b->Flags & (lbSkipped | lbOutOfFlow | lbBlockLevel))) {
      if (b->Flags & lbWhiteSpace) s += b->Width;
      d += b->Width;
    }
    if (b == L) break;
  }
  // Trailing white space and closing edges stretch nothing.
  THtLineBlock* end = L;
  for (; end && end != F; end = end->Previous) {
    if (end->Flags & (lbSkipped | lbOutOfFlow)) continue;
    if (end->Flags & lbWhiteSpace) {
      s -= end->Width;
      d -= end->Width;
    } else if (end->Flags & lbInlineEnd) {
      s -= end->Width;
      d -= end->Width;
    } else {
      break;
    }
  }
  float room = RoomBeside(A, line.LeftOffset, line.RightIndent) - d;
  if (LineIndex == 0) room -= float(TextIndent);
  if (!end) return;
  if (room > 0 && JustifyIdeographs(F, end, room)) return;
  const float factor = s > 0 ? (s + room) / s : 1;
  if (factor != 1) ChainEdited = true;
  for (THtLineBlock* b = F;; b = b->Next) {
    if ((b->Flags & lbWhiteSpace) && !(b->Flags & (lbOutOfFlow | lbSkipped))) b->Width *= factor;
    if (b == end) break;
  }
}

namespace {

// Each token of a declaration as its type and its text, so that a
// declaration can be told from another at the same address.
// The token types and texts of a declaration, hashed (FNV-1a over each
// token's type, its text and a separator); 0 for none.
uint64_t TokensHash(const TCSSValue* Decl) {
  if (!Decl) return 0;
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](uint32_t Unit) {
    h ^= Unit;
    h *= 1099511628211ull;
  };
  for (const TCSSToken& t : Decl->Tokens) {
    mix(uint32_t(t.TokenType) + 1);
    for (const WChar c : t.Text.View()) mix(uint32_t(c));
    mix(0x10000);
  }
  return h;
}

}  // namespace

const THtFont* TFlow::StrutFont() {
  TBaseElementStyle* s = Owner ? Owner->GetStyle() : nullptr;
  if (!s) return nullptr;
  const uint32_t epoch = Owner->GetLayoutContext().LayoutEpoch;
  const TCSSValue* family = s->FindValueInherited(cssprop::FontFamily, true);
  const uint8_t bits = s->GetFontStylesWithoutLines();
  const uint64_t tokens = TokensHash(family);
  TStyleReads::TStrutFont& strut = ReadsOf(*s).Strut;
  if (strut.Font && strut.Epoch == epoch && strut.Family == family && strut.Size == s->FontSize && strut.Bits == bits &&
      strut.FamilyTokens == tokens)
    return strut.Font;
  strut.Font = ElementFont(Owner);
  strut.Epoch = epoch;
  strut.Family = family;
  strut.FamilyTokens = tokens;
  strut.Size = s->FontSize;
  strut.Bits = bits;
  return strut.Font;
}

void TFlow::FinalizeLineMetrics(THtLineInfo& Line, TPlaceState& St, TLineMetrics& Metrics) {
  TLineMetrics& m = Metrics;
  float factor, px;
  // The strut: a line is at least as high as the block's own font at the
  // block's line height makes it. In quirks mode only the block's own text
  // brings it.
  const bool quirks = Owner->GetQuirksMode();
  if (quirks ? St.HoldsOwnText : (St.HoldsText || St.HoldsAtomic)) {
    if (const THtFont* font = StrutFont()) {
      const float glyphs = font->Ascent + font->Descent;
      float line = font->LineHeight;
      if (ReadLineHeight(Owner, factor, px)) line = factor > 0 ? FontSizeOf(Owner) * factor : px;
      const float leading = std::max(0.0f, line - glyphs), above = LeadingAbove(leading);
      m.Ascent = std::max(m.Ascent, font->Ascent + above);
      m.Descent = std::max(m.Descent, font->Descent + leading - above);
    }
  }
  if ((St.HoldsText || St.HoldsAtomic) && ReadLineHeight(Owner, factor, px)) {
    float tallest = 0;
    TElement* read = nullptr;
    for (THtLineBlock* b = St.First;; b = b->Next) {
      TElement* e = b->Element;
      if (!(b->Flags & lbOutOfFlow) && e) {
        if (e != read) {
          read = e;
          if (!ReadLineHeight(e, factor, px)) factor = px = 0;
        }
        const bool skipped = b->Flags & lbSkipped;
        float h = 0;
        if (!b->IsText() && (e->IsReplaced() || IsInlineBoxKind(e))) {
          h = b->Height;
        } else if (factor > 0) {
          if (b->IsText() && !skipped && (!IsCollapsibleSpace(b) || KeepsSpaces(e))) h = FontSizeOf(e) * factor;
        } else {
          h = px;
        }
        tallest = std::max(tallest, h);
      }
      if (b == St.Last) break;
    }
    m.MinAscentDescent = std::max(m.MinAscentDescent, tallest);
  }
  m.MinAscentDescent = std::max(m.MinAscentDescent, m.Ascent + m.Descent);
  // Half-leading: the room the strut adds is shared above and below.
  const float leading = m.MinAscentDescent - (m.Ascent + m.Descent);
  if (leading > 0) {
    const float above = LeadingAbove(leading);
    m.Ascent += above;
    m.Descent += leading - above;
  }
  m.ExtraAbove = std::max(m.ExtraAbove, m.MarginAscent - m.Ascent);
  m.ExtraBelow = std::max(m.ExtraBelow, m.MarginDescent - m.Descent);
  const float extra = m.MinHeight - (m.Ascent + m.Descent + m.ExtraAbove + m.ExtraBelow);
  if (extra > 0) {
    m.ExtraAbove += extra / 2;
    m.ExtraBelow += extra / 2;
  }
  Line.Height = m.Ascent + m.Descent;
  Line.Ascent = m.Ascent;
  Line.ExtraAbove = m.ExtraAbove;
  Line.ExtraBelow = m.ExtraBelow;
}

bool TFlow::PlaceLine(THtLineBlock* F, THtLineBlock* L, bool LastLine, float StartX, int32_t A,
                      TLineMetrics& Metrics) {
  DecimalTabPending = false;
  while (L != F && L && (L->Flags & lbSkipped)) L = L->Previous;
  TBaseElementStyle* os = Owner->GetStyle();
  THtLineInfo& line = GetCurrentLine();
  line.FirstBlock = F;
  line.HoldsBlock = false;
  line.Top = Y;
  TPlaceState st;
  st.First = F;
  st.Last = L;
  // The line runs in its paragraph's direction, whatever text it starts with.
  st.Rtl = RightToLeft;
  THAlign align = os ? os->GetTextAlignment() : THAlign::thLeft;
  // A paragraph that reads right to left by its text (dir="auto") starts at
  // the right unless an alignment is declared; one that reads left to right
  // by it inside a right-to-left element starts at the left.
  if (st.Rtl && os && os->Direction != TCSSDirection::cdRTL && align == THAlign::thLeft &&
      os->ResolveTextAlign(false) == TBaseElementStyle::kNoKeyword)
    align = THAlign::thRight;
  if (!st.Rtl && os && os->Direction == TCSSDirection::cdRTL && align == THAlign::thRight &&
      os->ResolveTextAlign(false) == TBaseElementStyle::kNoKeyword)
    align = THAlign::thLeft;
  if (align == THAlign::thInherit) align = THAlign::thStart;
  if (align == THAlign::thStart) align = st.Rtl ? THAlign::thRight : THAlign::thLeft;
  if (align == THAlign::thEnd) align = st.Rtl ? THAlign::thLeft : THAlign::thRight;
  if (align == THAlign::thJustify && LastLine) align = st.Rtl ? THAlign::thRight : THAlign::thLeft;
  line.Align = align;
  X = StartX;
  if (align == THAlign::thJustify) Justify(F, L, StartX, A);

  const bool tabs = TabStops || (os && os->Present.test(cssprop::TabInterval));
  float prevTabEnd = -1;
  // The texts decimal tabs moved back so that their decimal points stand
  // at the stops, and by how much: reordering by direction keeps the shifts.
  std::vector<std::pair<THtLineBlock*, float>> decimalShifts;
  for (THtLineBlock* g = F;; g = g->Next) {
    g->X = X;
    g->LineIndex = LineIndex;
    TElement* e = g->Element;
    if ((g->Flags & lbInlineStart) && !(g->Flags & lbInlineEnd) && e && e->LineBlocks.size() > 1)
      e->LineBlocks.GetItem(1)->LineIndex = LineIndex;
    if (g->Flags & lbSkipped) {
      // present but taking no room
    } else if (g->Flags & lbOutOfFlow) {
      if (!(g->Flags & lbPlaced) && e) {
        e->LayoutVertical();
        g->Flags |= lbPlaced;
      }
    } else {
      if (IsInFlowBlockLevel(g)) {
        line.FirstBlock = g;
        line.HoldsBlock = true;
        st.BlockBox = g;
      } else {
        if ((!IsCollapsibleSpace(g) && !(g->Flags & lbInlineEnd)) || g->IsBreak()) st.HasContent = true;
        if (!g->IsText() && e && (e->IsReplaced() || IsInlineBoxKind(e))) st.HoldsAtomic = true;
        if (g->IsText() && (!IsCollapsibleSpace(g) || WhiteSpaceOf(e) == wsPre || WhiteSpaceOf(e) == wsPreWrap)) {
          st.HoldsText = true;
          if (e && e->GetParentElement() == Owner) st.HoldsOwnText = true;
        }
      }
      X += st.Rtl ? -g->Width : g->Width;
      if ((g->Flags & lbTab) && tabs) {
        const float start = X - g->Width;
        if (prevTabEnd >= 0 && std::fabs(start - prevTabEnd) <= 1e-4f * std::max(1.0f, std::fabs(start))) X += 2;
        const float old = g->Width;
        X = NextTabStop(g, L, X - old);
        prevTabEnd = X;
        g->Width = X - g->X;
      } else if (DecimalTabPending && g->IsText()) {
        if (auto* t = dynamic_cast<TTextElement*>(e)) {
          const WString text = g->GetText();
          const size_t comma = text.rfind(u','), dot = text.rfind(u'.');
          size_t pos = WString::npos;
          if (comma != WString::npos) pos = comma;
          if (dot != WString::npos && (pos == WString::npos || dot > pos)) pos = dot;
          if (pos != WString::npos && t->Font) {
            const THtCanvasClass* cls = t->Document && t->Document->GetCanvasClass() ? t->Document->GetCanvasClass()
                                                                                    : HtDefaultCanvasClass();
            if (cls) {
              const float shift = cls->TextWidth(text, *t->Font, t->Look(), 1.0f, 1, int32_t(pos) + 1);
              g->X -= shift;
              decimalShifts.emplace_back(g, shift);
            }
          }
          DecimalTabPending = false;
        }
      }
    }
    if (g == L) break;
  }
  // Runs of other levels take their visual places.
  if (F != L && ReorderLine(F, L, StartX))
    for (const auto& [block, shift] : decimalShifts) block->X -= shift;
  for (THtLineBlock* b = L; b; b = b->Previous) {
    if (!(b->Flags & lbSkipped)) {
      if (!IsCollapsibleSpace(b) || b->IsBreak()) break;
      X += st.Rtl ? b->Width : -b->Width;
    }
    if (b == F) break;
  }
  X = std::fabs(X);
  // Stretched spaces can sum a hair past the width they fill; that must
  // not round up to a pixel more.
  line.ContentWidth = CeilCoord(X - 1e-3f);
  FinalizeLineMetrics(line, st, Metrics);

  bool result = false;
  if (st.BlockBox) {
    result = PlaceBlockBoxLine(line, st.BlockBox, A);
  } else {
    line.LeftOffset = RoundCoordDouble(Owner->GetLeftFloatWidth(Y, Y + line.Height - 0.1f));
    if (LineIndex == 0) line.LeftOffset = AddCoords(line.LeftOffset, TextIndent);
    line.RightIndent = RoundCoordDouble(Owner->GetRightFloatWidth(Y, Y + line.Height));
    UsedWidth = std::max(UsedWidth, line.ContentWidth);
    if (LineIndex == 0) UsedWidth = std::max(UsedWidth, AddCoords(line.ContentWidth, TextIndent));
  }
  float shift;
  switch (line.Align) {
    case THAlign::thRight:
      shift = RoomBeside(A, line.RightIndent, line.ContentWidth);
      break;
    case THAlign::thCenter:
    case THAlign::thXCenter:
      shift = float(line.LeftOffset) +
              std::max(0.0f, float(int64_t(A) - line.LeftOffset - line.RightIndent - line.ContentWidth) * 0.5f);
      break;
    default:
      shift = float(line.LeftOffset);
  }
  THtCanvas* canvas = Owner->Document ? Owner->Document->GetCanvas() : nullptr;
  if (!canvas || canvas->Scene.Zoom == 1) shift = RoundEven(shift);
  if (st.BlockBox) {
    THtLineBlock* g = st.BlockBox;
    g->X = st.Rtl ? shift + g->X + RoomBeside(A, line.RightIndent, 0) - g->Width : shift + g->X;
    if (g->Element) {
      g->Element->OffsetBoxRect(g->X - g->Element->BoxRect.Left, 0);
      TFlowLineLinks links;
      Owner->GetFlowLineLinks(links);
      g->Element->PositionElement(&links);
    }
  } else {
    line.Top += line.ExtraAbove;
    PositionLineBlocks(line, st, shift, Metrics);
  }
  line.LeftOffset = RoundCoordDouble(shift);
  if (st.HasContent || st.BlockBox) ContentHeight = std::max(ContentHeight, line.Top + line.Height + line.ExtraBelow);
  Y = line.Top;
  return result;
}

void TFlow::PositionLineBlocks(THtLineInfo& Line, TPlaceState& St, float Shift, TLineMetrics& Metrics) {
  const float top = Line.Top, ascent = Line.Ascent;
  const float ownerFont = FontSizeOf(Owner);
  TFlowLineLinks links;
  bool haveLinks = false;
  for (THtLineBlock* g = St.First;; g = g->Next) {
    TElement* e = g->Element;
    if (g->Flags & lbSkipped) {
      // takes no place
    } else if (g->Flags & lbOutOfFlow) {
      g->Y = top;
      TBaseElementStyle* s = e && !e->IsTextNode() ? e->GetStyle() : nullptr;
      if (s && s->Position == TElementPosition::epAbsolute) {
        if (g->Flags & lbBlockLevel) g->X = float(Line.LeftOffset);
        ToContainingBlock(e, g->X, g->Y);
      }
    } else {
      const float h = g->Height, b = g->Baseline;
      float y;
      switch (g->VAlign) {
        case TVAlign::vaTop:
          y = top - Line.ExtraAbove;
          break;
        case TVAlign::vaBottom:
          y = top + std::max(-Line.ExtraAbove, Line.ExtraBelow + Line.Height - h);
          break;
        case TVAlign::vaMiddle:
          y = top + std::max(0.0f, ascent - ownerFont / 3.5f - h * 0.5f);
          if (y + h > top + Line.Height) y = top + Line.Height - h;
          break;
        case TVAlign::vaSub:
          y = top + ascent - b + BaselineShift(e, TVAlign::vaSub);
          break;
        case TVAlign::vaSuper:
          y = top + ascent - b - BaselineShift(e, TVAlign::vaSuper);
          break;
        case TVAlign::vaTextTop:
          y = top + ascent - h;
          break;
        case TVAlign::vaTextBottom:
          y = top + ascent + Metrics.Descent - h;
          break;
        default:
          y = top + ascent - b;
          if (IsInlineBoxKind(e) && !g->IsText()) y -= e->MarginTop;
      }
      g->Y = y;
      const bool keepsX = !g->IsText() && e && !e->IsTextNode() && e->GetStyle() &&
                          (e->GetStyle()->GetFloat() != TFloat::fNone || e->GetStyle()->Display == dsBlock);
      if (!keepsX) g->X = St.Rtl ? Shift + g->X + X - g->Width : Shift + g->X;
      // An inline box was laid out at the line's top left while the line was
      // broken; it follows its line block to the aligned place.
      if (!keepsX && !g->IsText() && IsInlineBoxKind(e)) e->OffsetBoxRect(g->X - e->BoxRect.Left, g->Y - e->BoxRect.Top);
      if (g->Width >= 0) IncludeRect({g->X, g->Y, g->X + g->Width, g->Y + h});
    }
    if (!(g->Flags & lbSkipped) && e) {
      TBaseElementStyle* s = e->GetStyle();
      if (g->IsText() || IsInlineEdge(g)) {
        if (s && s->Position == TElementPosition::epRelative && s->Display == dsInline) {
          g->X += RelativeOffsetX(*s);
          g->Y += RelativeOffsetY(*s);
        }
      } else if (!e->IsTextNode() && !((g->Flags & lbOutOfFlow) && s && s->GetFloat() != TFloat::fNone)) {
        // A float was placed among its floats when breaking met it: placed
        // again, it would find its own band taken and move below itself.
        if (!haveLinks) haveLinks = Owner->GetFlowLineLinks(links);
        e->PositionElement(haveLinks ? &links : nullptr);
      }
    }
    if (g == St.Last) break;
  }
}

void TFlow::ToContainingBlock(TElement* E, float& PX, float& PY) {
  TStyledHTMLNode* cb = E->ContainingBlock;
  for (TElement* a = Owner; a && a != cb; a = a->GetParentElement()) {
    PX += a->BoxRect.Left + a->GetContentOffsetLeft();
    PY += a->BoxRect.Top + a->GetContentOffsetTop();
  }
}

bool TFlow::PlaceBlockBoxLine(THtLineInfo& Line, THtLineBlock* G, int32_t Available) {
  TElement* e = G->Element;
  if (!e) return false;
  TFlowLineLinks links;
  Owner->GetFlowLineLinks(links);
  // A box without a top margin still moves up to collapse with the empty
  // boxes above it.
  if (e->MarginTop >= 0) Y -= float(e->CollapseTopMargin(links, RoundCoordDouble(e->MarginTop)));
  TBlockFloats* floats = Owner->FindBlockFloats();
  TBaseElementStyle* s = e->GetStyle();
  float lw = 0, rw = 0;
  if (s && s->Clear && floats)
    Y = floats->FindFloatPosition(e, lw, s->Clear & 2, s->Clear & 1, rw, e->GetBoxHeight(), Y, 0);
  Line.Top = Y;
  Line.LeftOffset = Line.RightIndent = 0;
  bool besideFloats = false;
  if (StartsOwnContext(e)) {
    // Floats count beside a box whose content they cannot flow into.
    auto indents = [&] {
      const float h = std::max(e->GetBoxHeight(), Line.Height);
      Line.LeftOffset = RoundCoordDouble(Owner->GetLeftFloatWidth(Y, Y + h));
      Line.RightIndent = RoundCoordDouble(Owner->GetRightFloatWidth(Y, Y + h));
    };
    indents();
    besideFloats = Line.LeftOffset || Line.RightIndent;
    if (besideFloats && float(Available) <= float(int64_t(Line.LeftOffset) + Line.RightIndent) + X) {
      const float room = RoomBeside(Available, Line.LeftOffset, Line.RightIndent);
      if (e->GetMinWidth() < room) {
        const float cut = e->GetBoxWidth() - room;
        G->Width -= cut;
        X -= cut;
        e->BoxRect.Right -= cut;
        e->ContentWidth = std::max(0.0f, e->ContentWidth - cut);
      } else if (floats) {
        Y = floats->FindFloatPosition(e, lw, false, false, rw, e->GetBoxHeight(), Y, float(Line.ContentWidth));
        indents();
        Line.Top = std::max(Line.Top, Y);
      }
    }
  }
  UsedWidth = std::max(UsedWidth, CeilCoord(e->ContentWidth + e->GetHorzPadding() + e->GetHorzMarginBorder()));
  if (s) {
    TMeasure ml, mr;
    s->GetMarginLeftMeasure(ml);
    s->GetMarginRightMeasure(mr);
    if (ml.IsAuto() && mr.IsAuto() && (s->Present.test(cssprop::MarginLeft) || s->Present.test(cssprop::Margin)))
      Line.Align = THAlign::thCenter;
    else if (ml.IsAuto() && s->Present.test(cssprop::MarginLeft))
      Line.Align = THAlign::thRight;
    else if (s->Display == dsTable && (e->GetAttribute(u"align") == u"center" || s->GetTextAlignment() == THAlign::thXCenter))
      Line.Align = THAlign::thCenter;
    else if (Owner->GetStyle() && Owner->GetStyle()->Display != dsTableCell && Owner->GetAttribute(u"align").empty() &&
             Owner->Tag != u"center")
      Line.Align = THAlign::thLeft;
  }
  for (THtLineBlock* b = Line.FirstBlock; b && b->LineIndex == LineIndex; b = b->Next) {
    b->Y = Y;
    if (b == G) break;
  }
  e->OffsetBoxRect(G->X - e->BoxRect.Left, Y - e->BoxRect.Top);
  e->LayoutVertical();
  float used = e->ContentWidth + e->GetHorzPadding() + e->GetHorzMarginBorder();
  if (besideFloats) used += float(int64_t(Line.LeftOffset) + Line.RightIndent);
  UsedWidth = std::max(UsedWidth, CeilCoord(used));
  Line.Height = std::max(Line.Height, e->GetBoxHeight());
  G->Width = e->GetBoxWidth();
  G->Height = e->GetBoxHeight();
  Line.ContentWidth = CeilCoord(G->Width);
  return false;
}

}  // namespace ht
