// The float bands of a block formatting context. Floating boxes are
// recorded per side as horizontal strips of the owner in which that side is
// taken up to a given width; line breaking asks for the free width of a
// line, float placement for the first position where a box fits. The layout
// subsystem adds the operations that need box geometry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/htutils_lists.h"

namespace ht {

class TStyledHTMLNode;

// One band of a side: y grows downwards, coordinates are the owner's
// content coordinates, Width the distance from the owner's content edge on
// that side.
struct TBlockSideRec {
  float Top = 0;
  float Bottom = 0;
  float Width = 0;
  TStyledHTMLNode* Element = nullptr;  // the float that made it; null for split parts
};

struct TBlockSideWidest {
  float Width = 0;
  float Bottom = 0;
};

// One side of a formatting context: bands sorted by top, not overlapping.
class TBlockSide : public THtObject {
 public:
  // Read freely; changed only through the members below, which keep the
  // look-up aids in step.
  std::vector<TBlockSideRec> Bands;

  void Clear();
  bool IsEmpty() const { return Bands.empty(); }
  // Bottom of the last band, 0 when empty.
  float GetBottom() const { return Bands.empty() ? 0 : Bands.back().Bottom; }
  // The largest width among the bands overlapping [Top, Bottom): a band
  // overlaps when its top lies in [Top, Bottom - 1) or Top lies in
  // [band top, band bottom - 1), so ranges touching within one pixel do
  // not; 0 when none does.
  float GetWidthAt(float Top, float Bottom) const;
  // Calls Visit for each band that overlaps [Top, Bottom) as GetWidthAt
  // counts it; while IsOrdered() that is every band that does.
  template <class TVisit>
  void VisitOverlapping(float Top, float Bottom, TVisit&& Visit) const;
  // Every band has Top < Bottom (none is empty or not a number).
  bool IsOrdered() const { return Ordered; }
  // The widest band (the last among equals) and its bottom; {0, 0} when empty.
  TBlockSideWidest GetWidestBand() const;
  // Records a float band, splitting and merging the bands it overlaps.
  void InsertBand(TStyledHTMLNode* Element, float Width, float Bottom, float Top);
  // Replaces the bands by Other's moved up by Dy and narrowed by Dx; bands
  // that end above 0 or lose their width are dropped.
  void CopyTranslated(const TBlockSide& Other, float Dy, float Dx);
  // The first y at or below Y where a box of Width and Height fits beside
  // this side; W receives the side's width there.
  float FindFit(TStyledHTMLNode* Element, float& W, float ContainerWidth, float Height, float Y, float Width) const;

 private:
  // Look-up aids. Floats placed one after another all start their search
  // high up, so without them each one would walk every band above its own
  // row again and scan every band for the widest.
  //
  // Bands per float that made them (null parts not counted).
  std::unordered_map<const TStyledHTMLNode*, int32_t> Owners;
  // Every band has Top < Bottom (no NaN), so the bottoms ascend with the
  // tops and the bands above a position are found by bisection.
  bool Ordered = true;
  // The widest band and its index, when known.
  mutable TBlockSideWidest Widest;
  mutable size_t WidestIndex = 0;
  mutable bool WidestKnown = false;
  // Steps of the fit search known to go on past their band: for each band
  // index in [From, To), a box of Height and Width in ContainerWidth
  // starting at the bottom of the band before does not fit there, and that
  // answer reads no band after it. Bands before To have not changed since.
  struct TFitRun {
    float Height = 0, Width = 0, ContainerWidth = 0;
    size_t From = 0, To = 0;
  };
  mutable TFitRun Run;

  void Count(const TBlockSideRec& Band, int32_t Delta);
  // Bands from index From on changed (inserted, removed or altered).
  void Changed(size_t From);
  // Band I grew wider or was appended, nothing else changed.
  void Widened(size_t I);
  // Whether a band of Width over [Top, Bottom) is narrower than a band it
  // overlaps, and the insertion for that case (bands ordered).
  bool NarrowerThanOverlapped(float Width, float Bottom, float Top) const;
  void MergeNarrower(const TBlockSideRec& Band);
  float FindFitByWalk(TStyledHTMLNode* Element, float& W, float ContainerWidth, float Height, float Y,
                      float Width) const;
};

template <class TVisit>
void TBlockSide::VisitOverlapping(float Top, float Bottom, TVisit&& Visit) const {
  const auto overlaps = [&](const TBlockSideRec& b) {
    return (b.Top >= Top && b.Top < Bottom - 1) || (Top >= b.Top && Top < b.Bottom - 1);
  };
  // Bands are sorted by top and do not overlap: from the first band at or
  // below Top on, the candidates end once a band starts past both ends;
  // above it, the bands end in turn higher, so the walk up stops at the
  // first that ends at or above Top.
  const auto first = std::lower_bound(Bands.begin(), Bands.end(), Top,
                                      [](const TBlockSideRec& b, float T) { return b.Top < T; });
  for (auto b = first; b != Bands.end() && (b->Top < Bottom - 1 || b->Top <= Top); ++b)
    if (overlaps(*b)) Visit(*b);
  for (auto b = first; b != Bands.begin();) {
    --b;
    if (overlaps(*b)) Visit(*b);
    if (b->Bottom <= Top) break;
  }
}

// The floats of the block formatting context Owner establishes; owns both
// sides.
class TBlockFloats : public THtObject {
 public:
  explicit TBlockFloats(TStyledHTMLNode* AOwner = nullptr);

  TStyledHTMLNode* Owner = nullptr;
  std::unique_ptr<TBlockSide> Left;
  std::unique_ptr<TBlockSide> Right;
  float ContainerWidth = 0;  // px

  // Clears both sides; the container width becomes the owner's content
  // width rounded to whole pixels.
  void Reset();
  // Free width of a line of Height at Y beside the floats; Left and Right
  // receive the sides' widths there.
  float GetAvailableWidth(float& LeftWidth, float& RightWidth, float Height, float Y);
  // The first y at or below Y where a box of Width and Height fits between
  // the floats (cleared sides are passed completely); LeftWidth and
  // RightWidth receive the sides' widths there. The step-wise search gives
  // up 3000 px below Y and answers where it stopped.
  float FindFloatPosition(TStyledHTMLNode* Element, float& LeftWidth, bool ClearRight, bool ClearLeft,
                          float& RightWidth, float Height, float Y, float Width);
  // Where a search that starts again from each give-up of FindFloatPosition
  // ends (as the line breaker searches for a line that fits nowhere near):
  // the first y of the 1 px steps from Y where the box fits, found by
  // jumping to the end of a band that leaves no room instead of searching
  // 3000 px at a time. A box that fits nowhere (a width that is not a
  // number) ends after a bounded number of jumps where the last search
  // stopped; one beside a band without end stays at Y.
  float FindFitBelow(TStyledHTMLNode* Element, float& LeftWidth, float& RightWidth, float Height, float Y,
                     float Width);

  // Records the margin box of a floating Element (a child in the owner's
  // content coordinates) as a band of its side; with Paged a relatively
  // positioned float counts at its shifted place. Unless the owner starts
  // a formatting context of its own, the band is also handed up to its
  // containing block, so that later lines there flow around it.
  void AddFloat(TStyledHTMLNode* Element, bool Paged);
  // Adds the bands a float made inside a descendant (widths already in this
  // owner's coordinates; a width of 0 or less adds nothing on that side),
  // and hands them further up like AddFloat.
  void AddBand(TStyledHTMLNode* Element, float RightWidth, float LeftWidth, float Bottom, float Top);
  // An owner that does not start a formatting context sees the floats of
  // its containing block: their bands, moved into the owner's content
  // coordinates.
  void InheritFrom();
  // Whether InheritFrom would give Owner any band: a box below every float
  // of its containing block (most boxes of a long page with a float near
  // its top) needs no record of its own, which reads the same as an empty
  // one.
  static bool WouldInherit(TStyledHTMLNode* Owner);
};

}  // namespace ht
