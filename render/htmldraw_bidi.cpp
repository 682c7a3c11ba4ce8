// Bidirectional text: the embedding levels of a flow's blocks from the
// Unicode bidirectional algorithm (ICU's ubidi) over the text of each
// paragraph, resolved once before lines are broken, and the visual order
// of each line's blocks by those levels once the line is placed.
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

#include "css/htmlcss_propids.h"
#include "render/htmldraw.h"
#include "render/htmldraw_flow.h"
#include "render/htmldraw_lineblock.h"

namespace ht {

namespace {

constexpr WChar kObject = 0xFFFC;     // an atomic inline: a neutral
constexpr WChar kParagraph = 0x2029;  // a block-level box ends a paragraph
constexpr WChar kIsolateLtr = 0x2066, kIsolateRtl = 0x2067, kIsolateFirstStrong = 0x2068, kPopIsolate = 0x2069;
constexpr WChar kOverrideLtr = 0x202D, kOverrideRtl = 0x202E, kPopFormatting = 0x202C;

bool EqualsAscii(WStringView A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    WChar c = A[i];
    if (c >= u'A' && c <= u'Z') c = WChar(c + 32);
    if (c != B[i]) return false;
  }
  return true;
}

// The control an inline element's start edge opens in its paragraph's
// text, 0 for none: a dir attribute isolates the element's content at that
// direction, bdi isolates it by its first strong character, bdo overrides
// its characters' own directions.
WChar OpeningControl(const TElement* E, WChar& Closing) {
  if (!E) return 0;
  const WStringView dir = E->GetAttribute(u"dir");
  const bool rtl = EqualsAscii(dir, u"rtl"), ltr = EqualsAscii(dir, u"ltr");
  if (WStringView(E->Tag) == u"bdo" && (rtl || ltr)) {
    Closing = kPopFormatting;
    return rtl ? kOverrideRtl : kOverrideLtr;
  }
  Closing = kPopIsolate;
  if (rtl) return kIsolateRtl;
  if (ltr) return kIsolateLtr;
  if (EqualsAscii(dir, u"auto") || WStringView(E->Tag) == u"bdi") return kIsolateFirstStrong;
  return 0;
}

// Whether a style sheet gives E a direction of its own.
bool DeclaresDirection(const TElement* E) {
  const TBaseElementStyle* s = E->GetStyle();
  return s && s->Present.test(cssprop::Direction);
}

// The ancestor whose dir="auto" sets E's direction: the nearest element
// around E with a dir attribute, when that says "auto"; null when E has a
// direction of its own (dir, or the direction property declared on it or
// on an element between) or none around it is auto.
const TElement* AutoDirectionAncestor(const TElement* E) {
  if (!E || !E->GetAttribute(u"dir").empty() || DeclaresDirection(E)) return nullptr;
  for (const TElement* a = E->GetParentElement(); a; a = a->GetParentElement()) {
    const WStringView dir = a->GetAttribute(u"dir");
    if (!dir.empty()) return EqualsAscii(dir, u"auto") ? a : nullptr;
    if (DeclaresDirection(a)) return nullptr;
  }
  return nullptr;
}

// Whether E's text reads right to left by its first strong character, as
// dir="auto" reads it: the text of E's descendants in document order,
// past those with a dir of their own and bdi, script, style and textarea
// elements. Left to right without a strong character.
bool FirstStrongIsRtl(const TElement& E) {
  THtNode* stop = E.GetLastLeaf()->GetNextNode();
  THtNode* n = E.GetCount() > 0 ? E.GetChild(0) : nullptr;
  while (n && n != stop) {
    auto* e = dynamic_cast<TElement*>(n);
    if (e && e->IsTextNode()) {
      const WStringView t = e->Content;
      for (size_t i = 0; i < t.size();) {
        UChar32 c;
        U16_NEXT(t.data(), i, t.size(), c);
        const UCharDirection d = u_charDirection(c);
        if (d == U_LEFT_TO_RIGHT) return false;
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
      }
    } else if (e && (!e->GetAttribute(u"dir").empty() || EqualsAscii(WStringView(e->Tag), u"bdi") ||
                     EqualsAscii(WStringView(e->Tag), u"script") || EqualsAscii(WStringView(e->Tag), u"style") ||
                     EqualsAscii(WStringView(e->Tag), u"textarea"))) {
      n = n->GetLastLeaf()->GetNextNode();
      continue;
    }
    n = n->GetNextNode();
  }
  return false;
}

}  // namespace

bool TFlow::HasAutoDirection(const TElement* Owner) {
  return Owner && (EqualsAscii(WStringView(Owner->GetAttribute(u"dir")), u"auto") || AutoDirectionAncestor(Owner));
}

WChar TFlow::DirectionOverride(const TElement& Text) {
  for (const TElement* e = Text.GetParentElement(); e; e = e->GetParentElement()) {
    const WStringView dir = e->GetAttribute(u"dir");
    if (EqualsAscii(WStringView(e->Tag), u"bdo")) {
      if (EqualsAscii(dir, u"rtl")) return kOverrideRtl;
      if (EqualsAscii(dir, u"ltr")) return kOverrideLtr;
    }
    if (!dir.empty() || EqualsAscii(WStringView(e->Tag), u"bdi")) return 0;
    const TBaseElementStyle* s = e->GetStyle();
    if (!s || s->Display != TDisplayStyle::dsInline) return 0;
  }
  return 0;
}

bool TFlow::BaseRightToLeft(TElement* Owner, const THtLineBlock* Chain) {
  if (!Owner) return false;
  // A block inside a dir="auto" element takes that element's direction,
  // which its first strong character chooses.
  if (const TElement* a = AutoDirectionAncestor(Owner)) return FirstStrongIsRtl(*a);
  if (!HasAutoDirection(Owner)) {
    TBaseElementStyle* s = Owner->GetStyle();
    return s && s->Direction == TCSSDirection::cdRTL;
  }
  for (const THtLineBlock* b = Chain; b; b = b->Next) {
    if (!b->IsText() || (b->Flags & lbSkipped)) continue;
    const WStringView t = b->DisplayTextView();
    for (size_t i = 0; i < t.size();) {
      UChar32 c;
      U16_NEXT(t.data(), i, t.size(), c);
      const UCharDirection d = u_charDirection(c);
      if (d == U_LEFT_TO_RIGHT) return false;
      if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
  }
  return false;
}

void TFlow::ResolveBidi() {
  const UBiDiLevel base = RightToLeft ? 1 : 0;
  // The paragraphs' text, and where each block's first character lies in
  // it (-1 for a block that adds none).
  WString text;
  std::vector<THtLineBlock*> blocks;
  std::vector<int32_t> at;
  std::vector<std::pair<const TElement*, WChar>> open;  // elements whose control awaits its end edge
  for (THtLineBlock* b = StartBlock; b; b = b->Next) {
    blocks.push_back(b);
    at.push_back(-1);
    const size_t before = text.size();
    if (b->Flags & (lbSkipped | lbOutOfFlow)) {
      // takes no place in the text
    } else if (IsInFlowBlockLevel(b)) {
      text += kParagraph;
    } else if (b->IsText()) {
      if (b->IsBreak())
        text += u'\n';
      else if (b->Flags & lbTab)
        text += u'\t';
      else if (b->Flags & lbWhiteSpace)
        text += u' ';  // a collapsed line feed is a space, not a paragraph's end
      else
        text += b->DisplayTextView();
      if (b->Flags & lbSpaceAfter) text += u' ';
    } else if (IsInlineEdge(b)) {
      WChar closing = 0;
      if (b->Flags & lbInlineStart) {
        if (const WChar c = OpeningControl(b->Element, closing)) {
          text += c;
          open.emplace_back(b->Element, closing);
        }
      } else if (!open.empty() && open.back().first == b->Element) {
        text += open.back().second;
        open.pop_back();
      }
      continue;  // an edge takes the level of what it stands beside (below)
    } else {
      text += kObject;
    }
    if (text.size() > before) at.back() = int32_t(before);
  }
  const int32_t n = int32_t(blocks.size());
  std::vector<UBiDiLevel> levels(static_cast<size_t>(n), base);
  if (!text.empty()) {
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(text.size()), 0, &err);
    if (U_SUCCESS(err))
      ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), base, nullptr, &err);
    const UBiDiLevel* resolved = U_SUCCESS(err) ? ubidi_getLevels(bidi, &err) : nullptr;
    if (resolved && U_SUCCESS(err))
      for (int32_t i = 0; i < n; ++i)
        if (at[size_t(i)] >= 0) levels[size_t(i)] = resolved[at[size_t(i)]];
    if (bidi) ubidi_close(bidi);
  }
  // A block without characters: an inline's start edge takes the level of
  // the text after it, its end edge that of the text before it, so that
  // the edges stay beside what the inline holds; a skipped or out-of-flow
  // block takes the level of the text before it.
  std::vector<UBiDiLevel> before(static_cast<size_t>(n), base), after(static_cast<size_t>(n), base);
  for (int32_t i = 0, last = -1; i < n; ++i) {
    before[size_t(i)] = last >= 0 ? levels[size_t(last)] : base;
    if (at[size_t(i)] >= 0 && !(blocks[size_t(i)]->Flags & lbBlockLevel)) last = i;
    if (IsInFlowBlockLevel(blocks[size_t(i)])) last = -1;
  }
  for (int32_t i = n - 1, next = -1; i >= 0; --i) {
    after[size_t(i)] = next >= 0 ? levels[size_t(next)] : base;
    if (at[size_t(i)] >= 0 && !(blocks[size_t(i)]->Flags & lbBlockLevel)) next = i;
    if (IsInFlowBlockLevel(blocks[size_t(i)])) next = -1;
  }
  for (int32_t i = 0; i < n; ++i) {
    THtLineBlock* b = blocks[size_t(i)];
    if (at[size_t(i)] < 0)
      levels[size_t(i)] = (b->Flags & lbInlineStart) && IsInlineEdge(b) ? after[size_t(i)] : before[size_t(i)];
    b->BidiLevel = levels[size_t(i)];
    b->RunKind = (b->BidiLevel & 1) ? TRunKind::rkRightToLeft : TRunKind::rkLetters;
  }
  ChainEdited = true;
}

bool TFlow::ReorderLine(THtLineBlock* F, THtLineBlock* L, float StartX) {
  const UBiDiLevel base = RightToLeft ? 1 : 0;
  std::vector<THtLineBlock*> line;
  std::vector<UBiDiLevel> levels;
  bool mixed = false;
  for (THtLineBlock* b = F; b; b = b->Next) {
    line.push_back(b);
    levels.push_back(b->BidiLevel);
    mixed = mixed || b->BidiLevel != base;
    if (b == L) break;
  }
  if (!mixed) return false;
  // White space at the line's end goes to the paragraph's level, at the
  // line's end side (the edges and empty blocks among it stay with what
  // they stand beside).
  for (size_t i = line.size(); i-- > 0;) {
    const THtLineBlock* b = line[i];
    if ((b->Flags & (lbSkipped | lbOutOfFlow)) || IsInlineEdge(b)) continue;
    if (!b->IsText() || !(b->Flags & lbWhiteSpace)) break;
    levels[i] = base;
  }
  if (std::all_of(levels.begin(), levels.end(), [base](UBiDiLevel l) { return l == base; })) return false;
  const int32_t n = int32_t(line.size());
  std::vector<int32_t> visual(static_cast<size_t>(n));  // visual position -> logical index
  ubidi_reorderVisual(levels.data(), n, visual.data());
  // From the line's start side: the left end of a left-to-right line, the
  // right end of a right-to-left one, where x counts leftwards.
  float x = StartX;
  for (int32_t k = 0; k < n; ++k) {
    THtLineBlock* b = line[size_t(visual[size_t(RightToLeft ? n - 1 - k : k)])];
    b->X = x;
    if (!(b->Flags & (lbSkipped | lbOutOfFlow))) x += RightToLeft ? -b->Width : b->Width;
  }
  return true;
}

}  // namespace ht
