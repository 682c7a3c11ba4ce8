// The text element in layout: display text, runs, white space by the
// white-space mode, and the line blocks it appends to its containing
// block's flow.
#include "render/htmldraw_text.h"

#include <algorithm>
#include <cassert>

#include "base/htutils_case.h"
#include "base/htutils_strings.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_propids.h"
#include "css/htmlcss_style.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TTextElement, TElement)

namespace {

bool IsTemplateParent(THtNode* P) { return P && P->Tag == u"xtemplate"; }

float SpacingPixels(TBaseElementStyle* S, uint8_t Id) {
  TMeasure m;
  S->GetMeasure(Id, m, nullptr, true, true);
  return m.IsAuto() ? 0 : m.ToPixels();
}

// The letters that word-break: keep-all keeps together: ideographs, kana
// and Hangul (not their punctuation, where lines still break).
bool KeptTogether(WChar C) {
  return (C >= 0x3041 && C <= 0x30FA) || (C >= 0x30FC && C <= 0x30FF) || (C >= 0x3400 && C <= 0x4DBF) ||
         (C >= 0x4E00 && C <= 0x9FFF) || (C >= 0xF900 && C <= 0xFAFF) || (C >= 0xAC00 && C <= 0xD7AF) ||
         (C >= 0x1100 && C <= 0x11FF) || (C >= 0x3130 && C <= 0x318F) || (C >= 0xD800 && C <= 0xDFFF);
}

// Whether a line may break between the text before a text's first block
// (Before, the last block of the text before it in the same paragraph)
// and that block, for scripts written without spaces whose words an
// element boundary may cut (ภาษาไทย<b>เป็น</b>): the break finder is asked
// about the two texts as one.
bool BreaksAtTextJoin(const THtLineBlock* Before, WStringView After) {
  const THtLineBreakFinder finder = HtGetLineBreakFinder();
  if (!finder || !Before || After.empty() || !HtIsLineDictionaryChar(After.front())) return false;
  const auto* text = dynamic_cast<const TTextElement*>(Before->Element);
  if (!text || !Before->IsText() || (Before->Flags & (lbWhiteSpace | lbLineBreak)) || Before->Len <= 0) return false;
  const WStringView whole = text->DisplayText.view();
  const size_t end = std::min(whole.size(), size_t(Before->Start - 1 + Before->Len));
  if (end == 0 || !HtIsLineDictionaryChar(whole[end - 1])) return false;
  // Enough of either side for the dictionary to see the words around the
  // join; only the letters of those scripts.
  constexpr size_t kContext = 64;
  size_t from = end;
  while (from > 0 && end - from < kContext && HtIsLineDictionaryChar(whole[from - 1])) --from;
  size_t to = 0;
  while (to < After.size() && to < kContext && HtIsLineDictionaryChar(After[to])) ++to;
  WString joined(whole.substr(from, end - from));
  joined += After.substr(0, to);
  static thread_local std::vector<int32_t> breaks;
  breaks.clear();
  finder(joined, breaks);
  return std::find(breaks.begin(), breaks.end(), int32_t(end - from)) != breaks.end();
}

}  // namespace

void TTextElement::TakeAttributes(THtmlParser& Parser) {
  TElement::TakeAttributes(Parser);
  if (Tag == u"br") {
    Flags |= NodeFlagMask(nfLineBreak);
    Content.assign(1, u'\n');
  }
}

int32_t TTextElement::GetTextLength() { return IsLineBreak() ? 2 : int32_t(Content.size()); }

void TTextElement::SetParent(THtNode* Node) {
  TElement::SetParent(Node);
  // Text has no style of its own: it reads its parent's.
  TElement* parent = GetParentElement();
  SharedStyle = parent ? parent->GetStyle() : nullptr;
  if (TemplateText().empty() && IsTemplateParent(Node)) SetTemplateText(WString(Content.view()));
}

void TTextElement::SetContent(WStringView Text) {
  const int32_t before = GetTextLength();
  // Taken before Content changes: Text may be a view of it.
  if (IsTemplateParent(Parent)) SetTemplateText(WString(Text));
  // The display text stays as it was until it is built again.
  DisplayText.Freeze();
  TElement::SetContent(Text);
  if (Document) Document->TextOffsets.LengthChanged(this, GetTextLength() - before);
  TextFlags &= ~tfDisplayText;
}

bool TTextElement::CalculateStyle(TCSSStyleSheet*) {
  // The parent may have been restyled into a new style object, or the text
  // moved under another parent since.
  TElement* parent = GetParentElement();
  if (parent) SharedStyle = parent->GetStyle();
  // Text is shown where its parent is.
  SetFlag(nfVisible, parent && parent->HasFlag(nfVisible));
  // Inline ancestors hold no lines: the block that does is the containing one.
  TElement* cb = GetParentElement();
  while (cb && cb->GetStyle() && cb->GetStyle()->Display == TDisplayStyle::dsInline &&
         cb->GetStyle()->GetFloat() == TFloat::fNone && cb->GetParentElement())
    cb = cb->GetParentElement();
  if (cb) ContainingBlock = cb;
  if (!Tag.empty() && !IsLineBreak()) {
    Flags |= NodeFlagMask(nfLineBreak);
    Content.assign(1, u'\n');
    Empty = false;
    if (Document) ++Document->TextGeneration;
  }
  TextFlags |= tfStyleChanged;
  SetStyleCalculated(true);
  return false;
}

TTextLook TTextElement::Look() const {
  TTextLook look;
  look.Init();
  if (TBaseElementStyle* s = GetStyle()) {
    look.WordSpacing = SpacingPixels(s, cssprop::WordSpacing);
    look.LetterSpacing = SpacingPixels(s, cssprop::LetterSpacing);
    look.Color = s->GetColor();
    look.DecorationColor = s->GetTextDecorationColor();
    look.TextOverflow = uint8_t(s->GetTextOverflow());
    look.RightToLeft = s->Direction == TCSSDirection::cdRTL;
    look.DecorationStyle = uint8_t(s->GetTextDecorationStyle());
    look.WritingMode = uint8_t(s->GetWritingMode());
  }
  return look;
}

void TTextElement::ClearCache() {
  TElement::ClearCache();
  Font = nullptr;
}

// ---- Display text and runs ------------------------------------------------------

const THtCanvasClass* TTextElement::CanvasClass() {
  if (Document && Document->GetCanvasClass()) return Document->GetCanvasClass();
  return HtDefaultCanvasClass();
}

float TTextElement::MeasureScale() {
  THtCanvas* canvas = Document ? Document->GetCanvas() : nullptr;
  if (!canvas) return 1;
  const float dpi = canvas->DPI > 0 ? float(canvas->DPI) : 96.0f;
  const float scale = canvas->Scene.Zoom * dpi / 96.0f;
  return scale > 0 ? scale : 1;
}

namespace {

// A display text the transform leaves as it is (shared with the content,
// say) is not replaced.
void ApplyTextTransform(TBaseElementStyle* S, TDisplayText& Text) {
  if (!S) return;
  WString changed;
  switch (S->GetTextTransform()) {
    case TCSSTextTransform::cttLowerCase:
      changed = HtWideLower(Text.view());
      break;
    case TCSSTextTransform::cttUpperCase:
      changed = HtWideUpper(Text.view());
      break;
    default:
      return;
  }
  if (Text != WStringView(changed)) Text = changed;
}

}  // namespace

void TTextElement::ExpandTemplate() {
  if (TemplateText().empty() || !Document) return;
  WString value;
  if (!Document->GetParam(this, WideToUtf8(TemplateText()), value) || value == Content) return;
  const WString source = TemplateText();
  SetContent(value);
  SetTemplateText(source);
}

void TTextElement::BuildDisplayText() {
  // Templates were expanded by the layout that asks for this, once per pass.
  DisplayText.ShareContent(Content);
  ApplyTextTransform(GetStyle(), DisplayText);
  TextFlags |= tfDisplayText;
  BuildTextRuns();
  if (Font) MeasureRuns();
}

int32_t TTextRuns::StartOf(int32_t Index) const {
  int32_t start = 1, i = 0;
  for (uint32_t k = 0; k < records_; ++k) {
    const TTextRunInfo r = Record(int32_t(k));
    if (i == Index) return start;
    start += r.Len;
    ++i;
    if (r.RunFlags & kSpaceAfter) {
      if (i == Index) return start;
      start += 1;
      ++i;
    }
  }
  return start;
}

TTextRunInfo TTextRuns::operator[](int32_t Index) const {
  int32_t i = 0;
  for (uint32_t k = 0; k < records_; ++k) {
    const TTextRunInfo r = Record(int32_t(k));
    if (i == Index) {
      TTextRunInfo run = r;
      run.RunFlags = r.RunFlags & ~kSpaceAfter;
      return run;
    }
    ++i;
    if (r.RunFlags & kSpaceAfter) {
      if (i == Index) return Space();
      ++i;
    }
  }
  HtRaise<EHtException>("Text run index out of range");
}

void TTextRuns::SetMeasure(int32_t Index, float Width) {
  int32_t i = 0;
  for (uint32_t k = 0; k < records_; ++k) {
    if (i == Index) {
      SetRecordMeasure(int32_t(k), Width);
      return;
    }
    ++i;
    if (Record(int32_t(k)).RunFlags & kSpaceAfter) {
      if (i == Index) HtRaise<EHtException>("A space between words has the width of every such space");
      ++i;
    }
  }
  HtRaise<EHtException>("Text run index out of range");
}

const TTextRuns::TSlot* TTextRuns::FindWide(uint32_t Index) const {
  // The entries follow the records in the order of their indexes.
  const TSlot* first = items_.get() + records_;
  uint32_t lo = 0, hi = wide_;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (first[2 * mid].A < Index)
      lo = mid + 1;
    else
      hi = mid;
  }
  assert(lo < wide_ && first[2 * lo].A == Index);
  return first + 2 * lo;
}

void TTextRuns::Pack(const std::vector<TTextRunInfo>& Runs) {
  static_assert(UnpackFlags(PackFlags(kPackedFlags)) == kPackedFlags, "every packed flag reads back");
  static_assert(sizeof(TSlot) == 8, "a record takes 8 bytes");
  const auto fits = [](const TTextRunInfo& R) {
    return (uint32_t(R.RunFlags) & ~kPackedFlags) == 0 && uint8_t(R.RunKind) < 4 && R.Len >= 0 &&
           uint32_t(R.Len) <= kMaxPackedLen;
  };
  uint32_t wide = 0;
  for (const TTextRunInfo& r : Runs) wide += fits(r) ? 0 : 1;
  const size_t n = Runs.size();
  items_ = n ? std::make_unique<TSlot[]>(n + 2 * size_t(wide)) : nullptr;
  records_ = uint32_t(n);
  wide_ = wide;
  TSlot* entry = items_.get() + n;
  for (size_t i = 0; i < n; ++i) {
    const TTextRunInfo& r = Runs[i];
    TSlot& s = items_[i];
    s.A = std::bit_cast<uint32_t>(r.Measure[0]);
    if (fits(r)) {
      s.B = PackFlags(r.RunFlags) | (uint32_t(r.RunKind) << kKindShift) | (uint32_t(r.Len) << kLenShift);
    } else {
      s.B = kWide;
      entry[0] = {uint32_t(i), uint32_t(r.Len)};
      entry[1] = {uint32_t(r.RunFlags), uint32_t(r.RunKind)};
      entry += 2;
    }
  }
}

void TTextRuns::SetRecordFlags(int32_t Index, uint32_t Flags) {
  TSlot& s = items_[size_t(Index)];
  if (s.B & kWide) {
    FindWide(uint32_t(Index))[1].A = Flags;
  } else if ((Flags & ~kPackedFlags) == 0) {
    s.B = (s.B & ~0xFFu) | PackFlags(Flags);
  } else {
    // A flag the packing has no bit for: the record becomes wide.
    std::vector<TTextRunInfo> runs(records_);
    for (uint32_t i = 0; i < records_; ++i) runs[i] = Record(int32_t(i));
    runs[size_t(Index)].RunFlags = Flags;
    Pack(runs);
  }
}

void TTextRuns::Assign(const std::function<void(const TRunSink&)>& Split) {
  Clear();
  std::vector<TTextRunInfo> items;
  constexpr uint32_t blanks = THtTextRun::rfBlank | THtTextRun::rfBreakableBlank;
  // A single space between two runs that are not blank becomes a mark on
  // the record before it; whether it does is known at the run after it.
  bool afterWord = false, pending = false;
  float pendingMeasure = 0;
  int32_t next = 1, count = 0;
  auto record = [&](int32_t Len, float Measure, int32_t Flags, TRunKind Kind) {
    TTextRunInfo& r = items.emplace_back();
    r.Len = Len;
    r.Measure[0] = Measure;
    r.RunFlags = uint32_t(Flags) & (kSpaceAfter - 1);
    r.RunKind = Kind;
  };
  Split([&](const THtTextRun& run) {
    if (run.Start != next || run.Len <= 0) HtRaise<EHtException>("Text runs leave a gap");
    next += run.Len;
    ++count;
    const bool blank = uint32_t(run.RunFlags) & blanks;
    if (pending) {
      if (blank)
        record(1, pendingMeasure, int32_t(kSpaceFlags), TRunKind::rkSeparator);
      else
        items.back().RunFlags = items.back().RunFlags | kSpaceAfter;
      pending = false;
    }
    if (afterWord && run.Len == 1 && uint32_t(run.RunFlags) == kSpaceFlags && run.RunKind == TRunKind::rkSeparator) {
      pending = true;
      pendingMeasure = run.Measure[0];
    } else {
      record(run.Len, run.Measure[0], run.RunFlags, run.RunKind);
    }
    afterWord = !blank;
  });
  if (pending) items.back().RunFlags = items.back().RunFlags | kSpaceAfter;
  // The records grew as they came: they are packed into a block of their
  // size.
  Pack(items);
  count_ = count;
  SpaceMeasure = 0;
}

namespace {

// Where the piece of Text from At that is split at once ends: after about
// kSplitPiece units, after a space that a character other than a space
// follows. No run of the split crosses such a place and none is cut by
// what lies beyond it (a run of spaces ends there, and the run after it
// sees a space before it either way), so the runs of the pieces are those
// of the whole text; the canvas's run objects are made a piece at a time.
constexpr size_t kSplitPiece = 4096;
size_t SplitPieceEnd(WStringView Text, size_t At) {
  if (Text.size() - At <= kSplitPiece) return Text.size();
  for (size_t p = At + kSplitPiece; p < Text.size(); ++p)
    if (Text[p - 1] == u' ' && Text[p] != u' ') return p;
  return Text.size();
}

}  // namespace

void TTextElement::BuildTextRuns() {
  // The canvas splits into run objects of its own; only their values are
  // kept, and the objects go a piece of the text at a time.
  const THtCanvasClass* cls = CanvasClass();
  const WStringView text = DisplayText.view();
  Runs.Assign([&](const TTextRuns::TRunSink& Add) {
    THtTextRuns split;
    for (size_t at = 0; at < text.size();) {
      const size_t end = SplitPieceEnd(text, at);
      const WStringView piece = text.substr(at, end - at);
      if (cls)
        cls->SplitText(piece, split, THtTextRun::ClassRef);
      else
        HtSplitText(piece, split, THtTextRun::ClassRef);
      for (const auto& run : split) {
        run->Start += int32_t(at);
        Add(*run);
      }
      split.Clear();
      at = end;
    }
  });
  RunsScale = 0;
}

void TTextElement::MeasureRuns() {
  const float scale = MeasureScale();
  const THtCanvasClass* cls = CanvasClass();
  const TTextLook look = Look();
  int32_t start = 1;
  for (int32_t i = 0; i < Runs.RecordCount(); ++i) {
    const TTextRunInfo run = Runs.Record(i);
    const int32_t at = start;
    start += run.Len + ((run.RunFlags & TTextRuns::kSpaceAfter) ? 1 : 0);
    if (run.RunFlags & THtTextRun::rfBlank) continue;
    Runs.SetRecordMeasure(i, !Font || !cls || Font->SizePx == 0
                                 ? 0
                                 : cls->TextWidth(DisplayText, *Font, look, scale, at, run.Len));
  }
  RunsScale = scale;
}

// ---- Measuring --------------------------------------------------------------------

float TTextElement::MeasureText(WStringView Text, int32_t Start, int32_t Count) {
  return MeasureText(Text, Start, Count, Look());
}

float TTextElement::MeasureText(WStringView Text, int32_t Start, int32_t Count, const TTextLook& Look) {
  if (Text.empty() || Count == 0 || !Font || Font->SizePx == 0) return 0;
  const WStringView part = HtTextPart(Text, Start, Count);
  if (Font->Monospace && !HasCJKChars(part)) return float(part.size()) * Font->AverageCharWidth;
  const THtCanvasClass* cls = CanvasClass();
  return cls ? cls->TextWidth(Text, *Font, Look, MeasureScale(), Start, Count) : 0;
}

int32_t TTextElement::FitText(int32_t Start, int32_t Count, float Width) {
  const int32_t available = int32_t(DisplayText.size()) - (Start - 1);
  if (Start < 1 || available <= 0) return 0;
  Count = Count < 0 ? available : std::min(Count, available);
  // Prefix widths grow with the prefix: bisect for the longest that fits.
  const TTextLook look = Look();
  int32_t lo = 0, hi = Count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (MeasureText(DisplayText, Start, mid, look) <= Width)
      lo = mid;
    else
      hi = mid - 1;
  }
  // Never end between the halves of a surrogate pair.
  if (lo > 0 && lo < Count) {
    const WChar last = DisplayText[size_t(Start - 1 + lo - 1)];
    if (last >= 0xD800 && last <= 0xDBFF) --lo;
  }
  return lo;
}

float TTextElement::GetLineHeight() {
  const float fontHeight = Font ? Font->LineHeight : (GetStyle() ? GetStyle()->FontSize : 0);
  TBaseElementStyle* s = GetStyle();
  if (!s) return fontHeight;
  TMeasure m;
  s->GetLineHeightMeasure(m);
  if (m.Flags.Contains(TMeasureFlag::mfInitial) || m.Flags.Contains(TMeasureFlag::mfInherit)) return fontHeight;
  const float v = m.Unit == TMeasureUnit::muNone ? m.Value * fontHeight : float(m.ToPixelsRounded());
  return std::max(fontHeight, v);
}

// ---- Layout -------------------------------------------------------------------------

namespace {
bool foldSingleSpaces = true;
bool joinWords = true;
}  // namespace

bool FoldsSingleSpaces() { return foldSingleSpaces; }
void SetFoldsSingleSpaces(bool On) { foldSingleSpaces = On; }
bool JoinsWords() { return joinWords; }
void SetJoinsWords(bool On) { joinWords = On; }

void TTextElement::MeasureWhitespace(bool CountTabs, const TTextLook& Look) {
  TBaseElementStyle* s = GetStyle();
  const float space = Font && Font->SizePx != 0 ? Look.LetterSpacing + Font->SpaceWidth + Look.WordSpacing : 0;
  const float tab = Font && Font->SizePx != 0 ? kTabWidth : 0;
  const TWhiteSpace w = IsLineBreak() ? TWhiteSpace::wsPreLine : s ? s->WhiteSpace : TWhiteSpace::wsNormal;
  const bool keepAll = w == TWhiteSpace::wsPre || w == TWhiteSpace::wsPreWrap;
  // A space kept as a mark follows a run that is not blank and comes
  // before one that is not: it is always the first of its white space and
  // nothing collapses into it, so it takes the width of one space.
  Runs.SpaceMeasure = space;
  const int32_t n = Runs.RecordCount();
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t flags = Runs.Record(i).RunFlags;
    if (flags & lbSkipped) Runs.SetRecordFlags(i, flags & ~lbSkipped);
  }
  for (int32_t i = 0; i < n; ++i) {
    const TTextRunInfo run = Runs.Record(i);
    if (!(run.RunFlags & THtTextRun::rfBlank)) continue;
    const bool countedTab = CountTabs && (run.RunFlags & THtTextRun::rfTab);
    if (!(run.RunFlags & THtTextRun::rfBreakableBlank) || keepAll) {
      Runs.SetRecordMeasure(i, float(run.Len) * (countedTab ? tab : space));
      continue;
    }
    if (countedTab) {
      Runs.SetRecordMeasure(i, float(run.Len) * tab);
      continue;
    }
    Runs.SetRecordMeasure(i, space);
    // The rest of the white space collapses into this one. Under pre-line a
    // line feed is kept: it ends the line. A record with a mark is not
    // blank, so the spaces kept as marks are never reached.
    for (int32_t j = i + 1; j < n; ++j) {
      const TTextRunInfo next = Runs.Record(j);
      if (!(next.RunFlags & THtTextRun::rfBreakableBlank)) break;
      if (CountTabs && (next.RunFlags & THtTextRun::rfTab)) break;
      if (w == TWhiteSpace::wsPreLine && (next.RunFlags & THtTextRun::rfForcedBreak)) break;
      Runs.SetRecordMeasure(j, 0);
      Runs.SetRecordFlags(j, next.RunFlags | lbSkipped);
      i = j;
    }
  }
}

namespace {

bool IsCollapsibleBlank(WChar C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\f'; }

// White space that lays out nothing: alone between the rows and groups of
// a table (only cells hold text), or, in a block's own flow, just before a
// block-level box, where the flow would drop its space when that box
// comes (the line ends between paragraphs of markup: a page of many
// paragraphs would keep a block for each).
bool LaysOutNothing(TTextElement& T, TElement* ContainingBlock) {
  TElement* p = T.GetParentElement();
  TBaseElementStyle* ps = p ? p->GetStyle() : nullptr;
  if (!ps || T.IsLineBreak() || T.Content.empty()) return false;
  using enum TDisplayStyle;
  const TDisplayStyle d = ps->Display;
  const bool inTable = d == dsTable || d == dsInlineTable || d == dsTableRowGroup || d == dsTableRow;
  if (!inTable && (p != ContainingBlock || !IsInFlowBlockBox(T.NextSiblingElement()))) return false;
  const TBaseElementStyle* s = T.GetStyle();
  if (s && (s->WhiteSpace == TWhiteSpace::wsPre || s->WhiteSpace == TWhiteSpace::wsPreWrap)) return false;
  if (!inTable && s && s->WhiteSpace == TWhiteSpace::wsPreLine) return false;
  const WStringView c = T.Content;
  return std::all_of(c.begin(), c.end(), IsCollapsibleBlank);
}

}  // namespace

void TTextElement::LayoutElement() {
  ExpandTemplate();
  Empty = Content.empty();
  auto* cb = dynamic_cast<TElement*>(ContainingBlock);
  TFlow* flow = cb ? cb->GetFlow() : nullptr;
  if (flow && LaysOutNothing(*this, cb)) {
    // Its blocks of an earlier layout go (freeing one takes it out of its
    // flow): it neither shows nor takes the caret.
    while (LineBlocks.size() > 0) LineBlocks.pop_back();
    Empty = true;
    TextFlags |= tfLaidOutNothing;
    return;
  }
  TextFlags &= ~tfLaidOutNothing;
  if (flow) {
    // Built also for an emptied text, so that no stale run is laid out.
    if (!(TextFlags & tfDisplayText)) BuildDisplayText();
    Empty = DisplayText.empty();
    ApplyTextTransform(GetStyle(), DisplayText);
  }
  if (!flow) return;
  UpdateFont(false, MeasureScale());
  // Tabs count as tabs where the containing block declares tab stops.
  const bool countTabs = cb->GetStyle() && cb->GetStyle()->Present.test(cssprop::TabStops);
  const TTextLook look = Look();
  MeasureWhitespace(countTabs, look);
  AppendBlocks(*flow, countTabs, look);
  Empty = LineBlocks.empty();
}

void TTextElement::AppendBlocks(TFlow& Flow, bool CountTabs, const TTextLook& Look) {
  const bool isBreak = IsLineBreak();
  TBaseElementStyle* s = GetStyle();
  const TWhiteSpace w = isBreak ? TWhiteSpace::wsPreLine : s ? s->WhiteSpace : TWhiteSpace::wsNormal;
  TVAlign valign = TVAlign::vaBaseLine;
  if (TElement* p = GetParentElement(); p && p->GetStyle() && p->GetStyle()->Display == TDisplayStyle::dsInline)
    valign = p->GetStyle()->GetVerticalAlign();
  // The glyph box: the font's ascent and descent (its line gap is leading).
  const float height = Font ? Font->Ascent + Font->Descent : 0, ascent = Font ? Font->Ascent : 0;
  using enum TWhiteSpace;
  size_t used = 0;
  // A single space kept as a mark on the run before it folds into that
  // run's block where nothing could tell it from a space block: collapsible
  // white space in unjustified, horizontal left-to-right lines (a space's
  // direction and a justified space's width are the line's), after a word
  // of letters, in text whose words stay whole at line ends.
  // Under pre a line never breaks at a space: a space kept as a mark
  // folds all the same, and its block breaks no line (no break flags).
  bool folds = false;
  if (FoldsSingleSpaces() && !isBreak && (w == wsNormal || w == wsPreLine || w == wsPre)) {
    const TCSSWordBreak wb = s ? s->WordBreak : TCSSWordBreak::wbNormal;
    TBaseElementStyle* os = Flow.Owner ? Flow.Owner->GetStyle() : nullptr;
    folds = wb != TCSSWordBreak::wbBreakWord && wb != TCSSWordBreak::wbBreakAll && wb != TCSSWordBreak::wbHyphens &&
            !TFlow::DirectionOverride(*this) &&
            !(os && (os->Direction == TCSSDirection::cdRTL || TFlow::HasAutoDirection(Flow.Owner) ||
                     os->GetTextAlignment() == THAlign::thJustify ||
                     os->GetWritingMode() != TCSSWritingMode::wmHorizontalTB));
  }
  // A mark on the last record is a space at the text's end, before
  // whatever follows the text: it keeps its block.
  const int32_t records = Runs.RecordCount();
  auto foldsAfter = [&](int32_t I) {
    const TTextRunInfo& r = Runs.Record(I);
    return folds && I + 1 < records && (r.RunFlags & TTextRuns::kSpaceAfter) && r.RunKind == TRunKind::rkLetters;
  };
  // At most one block per run (words split at line ends add a few later),
  // a folded space none: room for them at once, side by side. Blocks cannot
  // move, and the flow may still name those of the last layout: a text
  // that outgrew its room (it was edited) keeps them and adds the new ones
  // one by one.
  // A word after a folded space joins the block of the words before it
  // when the line may break at that space like at any other: a word of
  // letters that allows a break before it.
  // Spacing between letters or words other than normal keeps a block per
  // word: a joined block is measured and drawn as one string, its spaces
  // plain single spaces.
  const bool joins = folds && JoinsWords() && Look.WordSpacing == 0 && Look.LetterSpacing == 0;
  auto joinsNext = [&](int32_t I) {
    if (!joins || !foldsAfter(I)) return false;
    const TTextRunInfo& r = Runs.Record(I + 1);
    return r.RunKind == TRunKind::rkLetters &&
           !(r.RunFlags & (lbWhiteSpace | lbCollapsible | lbLineBreak | lbNoBreakBefore | lbSkipped | lbTab));
  };
  // No line breaking cuts the words of a pre: joined, a line's words would
  // all be one block, which the readers that go word by word (caret, clicks,
  // selection, painting) would walk whole, and which painting would gather
  // whole around the shown part. They are joined in pieces instead, each
  // ending once it is wider than kPieceWidth or holds kPieceWords words:
  // Width and Words count the piece so far (from 0 at its first word).
  constexpr float kPieceWidth = 1024;
  constexpr int32_t kPieceWords = 128;
  const bool pieces = w == wsPre;
  auto joinsInPiece = [&](int32_t I, float& Width, int32_t& Words) {
    if (!joinsNext(I)) return false;
    if (!pieces) return true;
    Width += Runs.Record(I).Measure[0] + Runs.SpaceMeasure;
    return ++Words < kPieceWords && Width < kPieceWidth;
  };
  // Line breaking cuts a joined block wider than the line into a block per
  // line: room for those too (a rough count from the owner's width, when
  // known), so that the blocks stay side by side.
  // A block that starts a line (the flow's first, without an indent) is cut
  // once less than one that may start anywhere in a line.
  size_t needed = size_t(Runs.Count());
  if (folds) {
    const float line = Flow.Owner && !pieces ? Flow.Owner->ContentWidth : 0;
    bool startsLine = !Flow.LastBlock && Flow.TextIndent == 0;
    float run = 0, pieceWidth = 0;
    int32_t pieceWords = 0;
    for (int32_t i = 0; i < records; ++i) {
      const bool joinsOn = joinsInPiece(i, pieceWidth, pieceWords);
      if (!joinsOn) pieceWidth = 0, pieceWords = 0;
      if (foldsAfter(i)) needed -= joinsOn ? 2 : 1;
      if (!joins) continue;
      run += Runs.Record(i).Measure[0] + Runs.SpaceMeasure;
      if (!joinsOn) {
        if (line > 0 && run > line) needed += size_t(std::min(run / line, 1e6f)) + (startsLine ? 0 : 1);
        run = 0;
        startsLine = false;
      }
    }
  }
  if (LineBlocks.capacity() < needed) LineBlocks.reserve(needed);
  // The words of a joined block: its length, its width and what the
  // content widths need, and the break flags of its last word.
  struct TJoined {
    int32_t Len = 0;
    float Width = 0;
    uint32_t EndFlags = 0;
    TFlow::TBlockWords Words;
  };
  // Under word-break: keep-all the ideographs, kana and Hangul of a word
  // stay together as letters of other scripts do.
  const bool keepAll = s && s->WordBreak == TCSSWordBreak::wbKeepAll && w != wsPre && w != wsNowrap;
  // The text before this one in the paragraph: its last block, when only
  // inline edges stand between (the join of two texts in one word).
  // (Read before this text's blocks are used again: one may be that last
  // block of the chain when the text is laid out anew.)
  const THtLineBlock* before = Flow.LastBlock;
  while (before && ((before->Flags & lbOutOfFlow) || IsInlineEdge(before))) before = before->Previous;
  bool breaksAtJoin = !keepAll && w != wsPre && w != wsNowrap && !isBreak && before && before->Element != this &&
                      BreaksAtTextJoin(before, DisplayText.view());
  auto append = [&](const TTextRunInfo& run, int32_t runStart, bool spaceAfter, const TJoined* joined) {
    const uint32_t runFlags = uint32_t(run.RunFlags) & ~TTextRuns::kSpaceAfter;
    const bool lineBreakRun = runFlags & lbLineBreak;
    if ((runFlags & lbSkipped) && !(lineBreakRun && (w == wsPre || w == wsPreWrap))) return;
    THtLineBlock* b;
    if (used < LineBlocks.size()) {
      b = LineBlocks.GetItem(int32_t(used));
    } else {
      b = LineBlocks.AddBlock(this);
    }
    b->Flags = 0;
    b->Detach();
    b->Width = run.Measure[0];
    b->Start = runStart;
    b->RunKind = run.RunKind;
    b->Height = height;
    b->Baseline = ascent;
    b->VAlign = valign;
    b->LineIndex = 0;
    b->X = b->Y = 0;
    const uint32_t flags = (runFlags & ~lbSkipped) | lbText;
    const bool collapsible = runFlags & lbCollapsible;
    const bool countedTab = CountTabs && (runFlags & lbTab);
    b->Len = run.Len;
    if (isBreak) {
      b->Flags = flags | lbLineBreak;
      b->Width = 1;
      b->Len = 1;
    } else if (w == wsNowrap) {
      b->Flags = flags & ~(lbBreakBefore | lbBreakAfter | lbLineBreak);
      if (collapsible) {
        b->Len = 1;
        b->Flags |= lbCollapsedSpace;
      }
    } else if (w == wsPre) {
      b->Flags = flags & ~(lbBreakBefore | lbBreakAfter);
      if (lineBreakRun) b->Width = 0;
    } else if (w == wsPreWrap) {
      b->Flags = flags;
      if (lineBreakRun) b->Width = 1;
    } else {  // normal and pre-line; normal turns a line feed into a space
      b->Flags = w == wsNormal ? flags & ~lbLineBreak : flags;
      if (b->Flags & lbLineBreak) {
        // A line feed kept under pre-line is a break, not a space that a
        // space before it could swallow.
        b->Len = 1;
      } else if (collapsible && countedTab) {
        b->Flags |= lbCollapsedSpace;
      } else if (collapsible) {
        b->Len = 1;
        b->Flags = (b->Flags & ~lbTab) | lbCollapsedSpace;
      }
    }
    if (joined) {
      b->Len = joined->Len;
      b->Flags = (b->Flags & ~(lbBreakAfter | lbNoBreakAfter)) | joined->EndFlags | lbWords;
    }
    if (spaceAfter) {
      // The line may break after the space, never between it and the word.
      b->Flags = (b->Flags & ~lbNoBreakAfter) | lbBreakAfter | lbSpaceAfter;
      b->Width += Runs.SpaceMeasure;
    }
    if (w == wsPre) b->Flags &= ~(lbBreakBefore | lbBreakAfter);
    if (keepAll && !(b->Flags & (lbWhiteSpace | lbLineBreak)) && b->Len > 0) {
      const WStringView t = HtTextPart(DisplayText, b->Start, b->Len);
      if (!t.empty() && KeptTogether(t.front())) b->Flags &= ~lbBreakBefore;
      if (!t.empty() && KeptTogether(t.back()) && !spaceAfter) b->Flags &= ~lbBreakAfter;
    }
    if (breaksAtJoin) {
      breaksAtJoin = false;
      if (b->Start == 1) b->Flags |= lbBreakBefore;
    }
    // (summed word by word, each with the space after it, as line breaking
    // cuts it)
    if (joined) b->Width = joined->Width;
    // A dropped block is used again for the next run.
    if (Flow.AppendBlock(b, joined ? &joined->Words : nullptr)) ++used;
  };
  int32_t start = 1;
  for (int32_t i = 0; i < records; ++i) {
    const TTextRunInfo& record = Runs.Record(i);
    int32_t last = i, pieceWords = 0;
    float pieceWidth = 0;
    while (joinsInPiece(last, pieceWidth, pieceWords)) ++last;
    TJoined joined;
    if (last > i) {
      const float space = Runs.SpaceMeasure;
      joined.Words.First = record.Measure[0];
      joined.Words.Space = space;
      for (int32_t k = i; k <= last; ++k) {
        const TTextRunInfo& r = Runs.Record(k);
        const bool spaced = k < last || foldsAfter(k);
        joined.Len += r.Len + (k < last ? 1 : 0);
        joined.Width += spaced ? r.Measure[0] + space : r.Measure[0];
        if (k > i) joined.Words.Widest = std::max(joined.Words.Widest, r.Measure[0]);
      }
      joined.Words.Last = Runs.Record(last).Measure[0];
      joined.EndFlags = Runs.Record(last).RunFlags & (lbBreakAfter | lbNoBreakAfter);
    }
    const TTextRunInfo& end = Runs.Record(last);
    const bool fold = foldsAfter(last);
    append(record, start, fold, last > i ? &joined : nullptr);
    start += last > i ? joined.Len : record.Len;
    if (end.RunFlags & TTextRuns::kSpaceAfter) {
      if (!fold) append(Runs.Space(), start, false, nullptr);
      ++start;
    }
    i = last;
  }
  // Blocks left over from an earlier layout go. One may still be in a chain
  // (appended earlier in this pass, or dropped since): freeing it takes it
  // out of its flow.
  while (LineBlocks.size() > used) LineBlocks.pop_back();
}

}  // namespace ht
