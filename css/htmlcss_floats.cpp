#include "css/htmlcss_floats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/htutils_smallvec.h"
#include "css/htmlcss_node.h"

namespace ht {

// The fit search between the sides steps 1 px at a time and gives up at
// this step, 3000 px below where it started.
constexpr int32_t kLastSearchStep = 3001;

float TBlockSide::GetWidthAt(float Top, float Bottom) const {
  float width = 0;
  VisitOverlapping(Top, Bottom, [&](const TBlockSideRec& b) { width = std::max(width, b.Width); });
  return width;
}

TBlockSideWidest TBlockSide::GetWidestBand() const {
  if (!WidestKnown) {
    Widest = {};
    WidestIndex = 0;
    for (size_t i = 0; i < Bands.size(); ++i)
      if (Bands[i].Width >= Widest.Width) {
        Widest = {Bands[i].Width, Bands[i].Bottom};
        WidestIndex = i;
      }
    WidestKnown = true;
  }
  return Widest;
}

void TBlockSide::Clear() {
  Bands.clear();
  Owners.clear();
  Ordered = true;
  WidestKnown = false;
  Run = {};
}

void TBlockSide::Count(const TBlockSideRec& Band, int32_t Delta) {
  if (Band.Element == nullptr) return;
  auto it = Owners.try_emplace(Band.Element, 0).first;
  if ((it->second += Delta) <= 0) Owners.erase(it);
}

void TBlockSide::Changed(size_t From) {
  WidestKnown = false;
  Run.To = std::min(Run.To, From);
}

void TBlockSide::Widened(size_t I) {
  Run.To = std::min(Run.To, I);
  if (!WidestKnown) return;
  const TBlockSideRec& b = Bands[I];
  if (!std::isfinite(b.Width) || !std::isfinite(Widest.Width)) {
    WidestKnown = false;
  } else if (b.Width > Widest.Width || (b.Width == Widest.Width && I >= WidestIndex)) {
    Widest = {b.Width, b.Bottom};
    WidestIndex = I;
  }
}

void TBlockSide::InsertBand(TStyledHTMLNode* Element, float Width, float Bottom, float Top) {
  Top = std::max(Top, 0.0f);
  if (Width <= 0) return;
  const TBlockSideRec band{Top, Bottom, Width, Element};
  if (!(Top < Bottom)) Ordered = false;
  if (Ordered && NarrowerThanOverlapped(Width, Bottom, Top)) {
    MergeNarrower(band);
    return;
  }
  if (!Bands.empty() && Bands.front().Top >= Bottom) {
    Bands.insert(Bands.begin(), band);
    Count(band, 1);
    Changed(0);
    return;
  }
  size_t i = 0;
  if (Ordered) {
    // The bottoms ascend: the first band that ends below Top, by bisection.
    i = size_t(std::partition_point(Bands.begin(), Bands.end(), [Top](const TBlockSideRec& b) { return b.Bottom <= Top; }) -
               Bands.begin());
  } else {
    while (i < Bands.size() && Bands[i].Bottom <= Top) ++i;
  }
  if (i == Bands.size()) {
    Bands.push_back(band);
    Count(band, 1);
    Widened(i);
    return;
  }
  if (Bands[i].Top == Top && Bands[i].Bottom == Bottom) {
    const bool wider = !(Width <= Bands[i].Width);
    Bands[i].Width = std::max(Bands[i].Width, Width);
    if (wider) Widened(i);
    return;
  }
  Changed(i);
  if (Bands[i].Top >= Bottom) {
    Bands.insert(Bands.begin() + ptrdiff_t(i), band);
    Count(band, 1);
    return;
  }
  // Overlap: the part of band i above Top stays as it was.
  if (Bands[i].Top < Top) {
    TBlockSideRec upper = Bands[i];
    upper.Bottom = Top;
    Bands.insert(Bands.begin() + ptrdiff_t(i), upper);
    Count(upper, 1);
    ++i;
  }
  Bands[i].Top = Top;
  if (Bands[i].Bottom < Bottom) {
    Bands[i].Bottom = Bottom;
    Bands[i].Width = Width;
    auto first = Bands.begin() + ptrdiff_t(i + 1);
    auto last = first;
    while (last != Bands.end() && last->Bottom <= Bottom) ++last;
    for (auto b = first; b != last; ++b) Count(*b, -1);
    Bands.erase(first, last);
    // The first band kept below must not overlap the new one either.
    if (i + 1 < Bands.size() && Bands[i + 1].Top < Bottom) Bands[i + 1].Top = Bottom;
  } else if (Bands[i].Bottom > Bottom) {
    TBlockSideRec lower = Bands[i];
    lower.Top = Bottom;
    Bands.insert(Bands.begin() + ptrdiff_t(i + 1), lower);
    Count(lower, 1);
    Bands[i].Bottom = Bottom;
    Bands[i].Width = Width;
  } else {
    Bands[i].Width = Width;
  }
}

bool TBlockSide::NarrowerThanOverlapped(float Width, float Bottom, float Top) const {
  const auto first = std::partition_point(Bands.begin(), Bands.end(), [Top](const TBlockSideRec& b) { return b.Bottom <= Top; });
  for (auto b = first; b != Bands.end() && b->Top < Bottom; ++b)
    if (b->Width > Width) return true;
  return false;
}

void TBlockSide::MergeNarrower(const TBlockSideRec& Band) {
  // A float pulled back by a negative margin may end short of a float
  // beside which it stands: over their common height the side keeps the
  // wider of the two, and the new band fills only what was free.
  std::vector<TBlockSideRec> out;
  out.reserve(Bands.size() + 3);
  const auto fill = [&](float From, float To) {
    if (From < To) out.push_back({From, To, Band.Width, Band.Element});
  };
  float y = Band.Top;  // the part of the band not yet taken up
  for (const TBlockSideRec& b : Bands) {
    if (b.Bottom <= Band.Top || b.Top >= Band.Bottom) {
      if (b.Top >= Band.Bottom) fill(y, Band.Bottom), y = std::max(y, Band.Bottom);
      out.push_back(b);
      continue;
    }
    if (b.Top < Band.Top) out.push_back({b.Top, Band.Top, b.Width, b.Element});
    const float from = std::max(b.Top, Band.Top), to = std::min(b.Bottom, Band.Bottom);
    fill(y, from);
    out.push_back(b.Width >= Band.Width ? TBlockSideRec{from, to, b.Width, b.Element}
                                        : TBlockSideRec{from, to, Band.Width, Band.Element});
    y = to;
    if (b.Bottom > Band.Bottom) out.push_back({Band.Bottom, b.Bottom, b.Width, b.Element});
  }
  fill(y, Band.Bottom);
  Bands = std::move(out);
  Owners.clear();
  for (const TBlockSideRec& b : Bands) Count(b, 1);
  Changed(0);
}

void TBlockSide::CopyTranslated(const TBlockSide& Other, float Dy, float Dx) {
  Clear();
  for (const TBlockSideRec& b : Other.Bands) {
    const TBlockSideRec moved{std::max(0.0f, b.Top - Dy), b.Bottom - Dy, b.Width - Dx, b.Element};
    if (moved.Bottom > 0 && moved.Width > 0) {
      Bands.push_back(moved);
      Count(moved, 1);
      if (!(moved.Top < moved.Bottom)) Ordered = false;
    }
  }
}

namespace {

// One step of the fit search, at band B, the first not above Y: whether a
// box of Width x Height fits at Y beside Side, W then the width the side
// takes there (0 when B starts below the box).
bool FitsAtBand(const TBlockSide& Side, const TBlockSideRec& B, float& W, float ContainerWidth, float Height,
                float Y, float Width) {
  if (B.Top > Y + Height || (B.Top == Y + Height && Height > 0)) {
    W = 0;
    return true;
  }
  if (B.Bottom <= Y + Height && B.Width <= ContainerWidth - Width) {
    W = B.Width;
    return true;
  }
  W = Side.GetWidthAt(Y, Y + Height);
  return W <= ContainerWidth - Width;
}

}  // namespace

float TBlockSide::FindFit(TStyledHTMLNode* Element, float& W, float ContainerWidth, float Height, float Y,
                          float Width) const {
  W = 0;
  if (Bands.empty() || Y >= GetBottom()) return Y;
  if (Width >= ContainerWidth) return std::max(Y, GetBottom());
  // The search stops at a band of Element's own; only the plain walk
  // looks at every band for that.
  if (!Ordered || (Element && Owners.count(Element))) return FindFitByWalk(Element, W, ContainerWidth, Height, Y, Width);
  const bool sameBox = Run.Height == Height && Run.Width == Width && Run.ContainerWidth == ContainerWidth;
  // The bands that end at or above Y play no part.
  size_t j = size_t(std::partition_point(Bands.begin(), Bands.end(), [Y](const TBlockSideRec& b) { return b.Bottom <= Y; }) -
                    Bands.begin());
  for (bool first = true; j < Bands.size(); ++j, first = false) {
    // Past the first band Y is the bottom of the band before.
    if (!first && sameBox && j >= Run.From && j < Run.To) {
      j = Run.To - 1;
      Y = Bands[j].Bottom;
      continue;
    }
    const TBlockSideRec& b = Bands[j];
    if (FitsAtBand(*this, b, W, ContainerWidth, Height, Y, Width)) return Y;
    // A band that starts at Y and reaches past Y + Height is the only one
    // the width look-up saw, so the same box meets the same answer here
    // while the bands up to this one stay.
    if (!first && b.Top <= Y && b.Bottom >= Y + Height) {
      if (sameBox && j == Run.To && Run.From < Run.To)
        Run.To = j + 1;
      else if (!(sameBox && j >= Run.From && j < Run.To))
        Run = {Height, Width, ContainerWidth, j, j + 1};
    }
    Y = b.Bottom;
  }
  W = 0;
  return Y;
}

float TBlockSide::FindFitByWalk(TStyledHTMLNode* Element, float& W, float ContainerWidth, float Height, float Y,
                                float Width) const {
  for (const TBlockSideRec& b : Bands) {
    if (Element && b.Element == Element) return Y;
    if (b.Bottom <= Y) continue;
    if (FitsAtBand(*this, b, W, ContainerWidth, Height, Y, Width)) return Y;
    Y = b.Bottom;
  }
  W = 0;
  return Y;
}

TBlockFloats::TBlockFloats(TStyledHTMLNode* AOwner)
    : Owner(AOwner), Left(std::make_unique<TBlockSide>()), Right(std::make_unique<TBlockSide>()) {}

void TBlockFloats::Reset() {
  Left->Clear();
  Right->Clear();
  ContainerWidth = Owner ? float(RoundEven(Owner->ContentWidth)) : 0;
}

float TBlockFloats::GetAvailableWidth(float& LeftWidth, float& RightWidth, float Height, float Y) {
  LeftWidth = 0;
  RightWidth = 0;
  ContainerWidth = Owner ? Owner->ContentWidth : ContainerWidth;
  const bool hasBands = !Left->IsEmpty() || !Right->IsEmpty();
  if (!hasBands || (Y >= Left->GetBottom() && Y >= Right->GetBottom())) return ContainerWidth;
  LeftWidth = Left->GetWidthAt(Y, Y + Height);
  RightWidth = Right->GetWidthAt(Y, Y + Height);
  return std::max(0.0f, ContainerWidth - LeftWidth - RightWidth);
}

float TBlockFloats::FindFloatPosition(TStyledHTMLNode* Element, float& LeftWidth, bool ClearRight, bool ClearLeft,
                                      float& RightWidth, float Height, float Y, float Width) {
  LeftWidth = 0;
  RightWidth = 0;
  ContainerWidth = Owner ? Owner->ContentWidth : ContainerWidth;
  if (Left->IsEmpty() && Right->IsEmpty()) return Y;
  const float start = Y;
  const bool tooWide = ContainerWidth < Width;
  auto passLeft = [&] {
    if ((ClearLeft || tooWide) && Left->GetWidthAt(Y, Y + Height) > 0) Y = std::max(Y, Left->GetBottom());
  };
  passLeft();
  if ((ClearRight || tooWide) && Right->GetWidthAt(Y, Y + Height) > 0) {
    Y = std::max(Y, Right->GetBottom());
    passLeft();
  }
  if (tooWide || (ClearLeft && ClearRight)) return Y;
  if (Y >= Left->GetBottom() && Y >= Right->GetBottom()) return Y;
  if (ClearLeft || Left->IsEmpty() || Y >= Left->GetBottom())
    return Right->FindFit(Element, RightWidth, ContainerWidth, Height, Y, Width);
  if (!ClearRight && !Right->IsEmpty() && Y < Right->GetBottom()) {
    // Y is still where the search started (no side was cleared). Counted
    // steps: far down a page, where adding 1 no longer changes a float, or
    // at a position that is not a number, the search still ends after
    // 3000 px.
    constexpr int32_t kLastStep = kLastSearchStep;
    // The bands met at a step, with the y where each stops overlapping a
    // range further down (its Bottom - 1: until then it is met at every
    // step, its top inside the range or the range's top inside it).
    struct TMet {
      float Leaves;
      float Width;
      bool Left;
    };
    THtSmallVector<TMet, 16> met;
    THtSmallVector<std::pair<float, float>, 16> rest;  // widest left and right of met[i..]
    // Until the bands met at a step have left room enough for the box, the
    // steps meet those of them still there and maybe more, so the box fits
    // at none of them: those steps are passed over.
    const bool skip = Left->IsOrdered() && Right->IsOrdered() && std::isfinite(start) && std::isfinite(Height);
    for (int32_t step = 0;; ++step) {
      Y = start + float(step);
      met.clear();
      LeftWidth = RightWidth = 0;
      Left->VisitOverlapping(Y, Y + Height, [&](const TBlockSideRec& b) {
        LeftWidth = std::max(LeftWidth, b.Width);
        met.push_back({b.Bottom - 1, b.Width, true});
      });
      Right->VisitOverlapping(Y, Y + Height, [&](const TBlockSideRec& b) {
        RightWidth = std::max(RightWidth, b.Width);
        met.push_back({b.Bottom - 1, b.Width, false});
      });
      if (ContainerWidth >= Width + LeftWidth + RightWidth || step >= kLastStep) return Y;
      if (!skip) continue;
      // The first y where the bands still met leave room for the box; a
      // band is still met at y while y < Leaves. +inf when the box does
      // not fit even beside none.
      std::sort(met.begin(), met.end(), [](const TMet& A, const TMet& B) { return A.Leaves < B.Leaves; });
      rest.resize(met.size() + 1);
      rest[met.size()] = {0.0f, 0.0f};
      for (size_t i = met.size(); i-- > 0;) {
        rest[i] = rest[i + 1];
        float& w = met[i].Left ? rest[i].first : rest[i].second;
        w = std::max(w, met[i].Width);
      }
      float until = std::numeric_limits<float>::infinity();
      for (size_t i = 0; i < met.size();) {
        const float at = met[i].Leaves;
        while (i < met.size() && !(at < met[i].Leaves)) ++i;
        if (ContainerWidth >= Width + rest[i].first + rest[i].second) {
          until = at;
          break;
        }
      }
      if (!(until > Y)) continue;
      // The first step at or below until; start + step grows with step
      // (in steps of 1 or, far down, less), so the estimate is corrected
      // both ways.
      const double estimate = std::ceil(double(until) - double(start));
      int32_t next = estimate >= kLastStep ? kLastStep : std::max(step + 1, int32_t(estimate));
      while (next > step + 1 && start + float(next - 1) >= until) --next;
      while (next < kLastStep && start + float(next) < until) ++next;
      step = next - 1;
    }
  }
  return Left->FindFit(Element, LeftWidth, ContainerWidth, Height, Y, Width);
}

float TBlockFloats::FindFitBelow(TStyledHTMLNode* Element, float& LeftWidth, float& RightWidth, float Height,
                                 float Y, float Width) {
  // Each jump passes the end of a band, so the bands bound the jumps; the
  // cap only guards widths and heights that are not numbers.
  constexpr int32_t kMaxJumps = 4096;
  const float start = Y;
  for (int32_t jump = 0;; ++jump) {
    const float y = FindFloatPosition(Element, LeftWidth, false, false, RightWidth, Height, Y, Width);
    if (!(y > Y) || ContainerWidth >= Width + LeftWidth + RightWidth || jump >= kMaxJumps) return y;
    // The search gave up at y without room. Until one of the bands met at
    // y ends, every step meets them all and more: none has room.
    float end = std::numeric_limits<float>::infinity();
    const auto earliest = [&](const TBlockSideRec& b) { end = std::min(end, b.Bottom); };
    Left->VisitOverlapping(y, y + Height, earliest);
    Right->VisitOverlapping(y, y + Height, earliest);
    // A band without end has no room below it: the box stays where the
    // search started.
    if (!(end > y) || !std::isfinite(end)) return start;
    // Each search from y on gives up 3001 px lower until one reaches that
    // end: the search goes on from the last of them that does not.
    const double searches = std::floor((double(end) - 1 - double(y)) / kLastSearchStep);
    Y = searches >= 1 ? float(double(y) + kLastSearchStep * searches) : y;
  }
}

// ---- Bands that need box geometry -------------------------------------------

namespace {

// The containing block a band is handed up to: none for a formatting-
// context root, for the root and for a node that is its own block.
TStyledHTMLNode* PassUpTarget(TStyledHTMLNode* Owner) {
  if (!Owner || !Owner->StyledParent() || Owner->IsFormattingContextRoot()) return nullptr;
  TStyledHTMLNode* block = Owner->ContainingBlock;
  return block && block != Owner ? block : nullptr;
}

float PixelsOrZero(TMeasure& M) { return M.IsAuto() ? 0 : M.ToPixels(); }

}  // namespace

void TBlockFloats::AddFloat(TStyledHTMLNode* Element, bool Paged) {
  if (!Element || !Element->Style || !Owner) return;
  TRectF r = Element->BoxRect;
  if (r.Right - r.Left == 0 || r.Bottom - r.Top == 0) return;
  TBaseElementStyle& s = *Element->Style;
  if (Paged && s.Position == TElementPosition::epRelative) {
    TMeasure left, top;
    s.GetLeftMeasure(left);
    s.GetTopMeasure(top);
    const float dx = PixelsOrZero(left), dy = PixelsOrZero(top);
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  }
  const TFloat side = s.GetFloat();
  float leftWidth = 0, rightWidth = 0;
  if (side == TFloat::fLeft) {
    leftWidth = r.Right;
    Left->InsertBand(Element, leftWidth, r.Bottom, r.Top);
  } else if (side == TFloat::fRight) {
    // The owner's width as it is now, not the rounded container width.
    rightWidth = Owner->ContentWidth - r.Left;
    Right->InsertBand(Element, rightWidth, r.Bottom, r.Top);
  } else {
    return;
  }
  TStyledHTMLNode* block = PassUpTarget(Owner);
  if (!block) return;
  TRectF content;
  Owner->GetContentRect(content);
  if (leftWidth > 0) leftWidth += content.Left;
  if (rightWidth > 0) rightWidth += block->ContentWidth - content.Right;
  block->GetBlockFloats()->AddBand(Element, rightWidth, leftWidth, r.Bottom + content.Top, r.Top + content.Top);
}

void TBlockFloats::AddBand(TStyledHTMLNode* Element, float RightWidth, float LeftWidth, float Bottom, float Top) {
  // Up the chain of containing blocks iteratively: one band per level.
  for (TBlockFloats* floats = this; floats;) {
    if (LeftWidth > 0) floats->Left->InsertBand(Element, LeftWidth, Bottom, Top);
    if (RightWidth > 0) floats->Right->InsertBand(Element, RightWidth, Bottom, Top);
    TStyledHTMLNode* owner = floats->Owner;
    TStyledHTMLNode* block = PassUpTarget(owner);
    if (!block) return;
    TRectF content;
    owner->GetContentRect(content);
    Top += content.Top;
    Bottom += content.Top;
    if (LeftWidth > 0) LeftWidth += content.Left;
    if (RightWidth > 0) RightWidth += block->ContentWidth - content.Right;
    floats = block->GetBlockFloats();
  }
}

bool TBlockFloats::WouldInherit(TStyledHTMLNode* Owner) {
  TStyledHTMLNode* block = PassUpTarget(Owner);
  const TBlockFloats* found = block ? block->FindBlockFloats() : nullptr;
  if (!found) return false;
  // As CopyTranslated keeps them.
  const auto keeps = [](const TBlockSide& Side, float Dy, float Dx) {
    return std::any_of(Side.Bands.begin(), Side.Bands.end(),
                       [&](const TBlockSideRec& b) { return b.Bottom - Dy > 0 && b.Width - Dx > 0; });
  };
  if (keeps(*found->Left, Owner->BoxRect.Top + Owner->GetContentOffsetTop(),
            Owner->BoxRect.Left + Owner->GetContentOffsetLeft()))
    return true;
  TRectF content;
  Owner->GetContentRect(content);
  return keeps(*found->Right, content.Top, block->ContentWidth - content.Right);
}

void TBlockFloats::InheritFrom() {
  TStyledHTMLNode* block = PassUpTarget(Owner);
  const TBlockFloats* found = block ? block->FindBlockFloats() : nullptr;
  if (!found) return;
  const TBlockFloats& outer = *found;
  Left->CopyTranslated(*outer.Left, Owner->BoxRect.Top + Owner->GetContentOffsetTop(),
                       Owner->BoxRect.Left + Owner->GetContentOffsetLeft());
  TRectF content;
  Owner->GetContentRect(content);
  Right->CopyTranslated(*outer.Right, content.Top, block->ContentWidth - content.Right);
}

}  // namespace ht
