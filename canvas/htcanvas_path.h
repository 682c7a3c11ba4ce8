// Vector paths: the back-end-neutral path contract (THtPath), the ellipse
// geometry shared by paths, path-data output and back-ends, and the recorded
// path (THtCustomPath) that keeps what is added as a readable segment list.
//
// Angles given to path operations are in degrees, from the positive x axis
// towards the positive y axis (clockwise on a y-down device). They are
// geometric angles: the point of an arc at angle A is where the ray from the
// centre at angle A meets the ellipse. A positive sweep runs towards larger
// angles. Parametric angles (t of (cx + rx cos t, cy + ry sin t)) occur only in
// the geometry helpers, in radians unless stated.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "canvas/htcanvas_types.h"

namespace ht {

// Angles in the path code are in radians inside and degrees at the interface.
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * std::numbers::pi;

// The cast a path operation needs did not hold (AddPath with a path that is
// not a recorded one).
HT_DECLARE_EXCEPTION(EInvalidCast, EHtException)

using TPointFArray = std::vector<TPointF>;

class THtPath;
class THtCustomPath;

// Class reference of a path class; the argument is the path's Flag.
using THtPathClass = THtClassRef<THtPath, uint8_t>;

// ---------------------------------------------------------------------------
// Ellipse geometry
// ---------------------------------------------------------------------------

// Parametric angle (radians) to the geometric one, in [0, 2*pi].
double HtEllipseAngle(double angle, double rx, double ry);
// Geometric angle (radians) to the parametric one, in [0, 2*pi]; w and h are
// the box size or the radii (only their ratio counts). Undoes HtEllipseAngle.
// A degenerate ellipse (w or h zero) keeps the angle (normalised).
double EllipseParamAngle(double angle, double w, double h);
// The point at the parametric angle (degrees).
TPointF EllipsePoint(const TPointF& center, double angleDegrees, double rx, double ry);
// Cubic approximation of an elliptic arc: start and sweep are parametric,
// in radians. points receives the start point followed by one triple
// (control 1, control 2, end) per quarter turn or part of one. sweep 0 or not
// finite leaves points unchanged. Sweeps beyond two full turns are cut to one
// or two turns (keeping the parity of the whole turns) plus the remainder, so
// the end point and the even-odd fill are kept and the size is bounded.
void ArcToBeziers(TPointFArray& points, float cx, float cy, float rx, float ry, double start, double sweep);

// The parametric start and sweep (radians) of an arc given by geometric
// angles in degrees on the ellipse of box size W x H: the same start and end
// points that GetLastPoint and the path-data output give.
void ArcParametricAngles(float w, float h, float startDegrees, float sweepDegrees, double& start,
                         double& sweep);

// ---------------------------------------------------------------------------
// THtPath: the contract every back-end path keeps.
// ---------------------------------------------------------------------------

class THtPath {
 public:
  static const THtPathClass ClassRef;
  virtual const THtPathClass& ClassType() const { return ClassRef; }

  explicit THtPath(uint8_t flag) : Flag(flag) {}
  THtPath(const THtPath&) = delete;
  THtPath& operator=(const THtPath&) = delete;
  virtual ~THtPath() = default;

  virtual bool GetWinding() const { return Winding; }
  virtual void SetWinding(bool value) { Winding = value; }
  // Parametric to geometric angle, in radians (HtEllipseAngle by default).
  virtual double EllipseAngle(double angle, double rx, double ry) const {
    return HtEllipseAngle(angle, rx, ry);
  }

  virtual void BeginPath() {}
  virtual void EndPath() {}
  virtual void Clear();                              // abstract
  virtual std::unique_ptr<THtPath> Clone() const;    // abstract
  virtual void StartFigure() {}
  virtual void CloseFigure() {}
  virtual void AddLine(float x1, float y1, float x2, float y2);
  // The ellipse inscribed in the box (X, Y, W, H) from StartAngle over
  // SweepAngle (degrees), joined to the current end point by a straight line
  // when it does not start there. Reserved (callers pass 1.0) is only forwarded.
  virtual void AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle,
                      float reserved);               // abstract
  virtual void AddRect(float x, float y, float w, float h);
  virtual void AddRoundRect(float x, float y, float w, float h, float rx, float ry);
  // Triples (control 1, control 2, end), each curve starting at the end of
  // the previous one; points after the last complete triple are ignored.
  virtual void AddBeziers(std::span<const TPointF> points) { (void)points; }
  // Two points: one quadratic curve from the current end point. Three or more:
  // the start point, then (control, end) pairs.
  virtual void AddQuadBeziers(std::span<const TPointF> points);
  virtual void AddPath(const THtPath& other);        // abstract
  // The bounds of everything added, mapped through matrix when given.
  virtual void GetBounds(TRectF& r, const THtCanvasState* matrix) const;  // abstract
  virtual void Transform(const THtCanvasState& matrix);                   // abstract
  virtual void MoveTo(float x, float y);             // abstract
  virtual void LineTo(float x, float y);             // abstract
  virtual void AddEllipse(float x, float y, float w, float h) { AddArc(x, y, w, h, 0, 359.9f, 1.0f); }
  // Appends the path described by SVG path data. Raises EHtException
  // "Unknown path command X" on an unknown command letter or a number before
  // the first command; what was added before stays.
  virtual void ParseSVGPath(WStringView data);
  virtual bool IsEmpty() const { return false; }
  // The path as SVG path data: the mirror's text, empty without a mirror.
  virtual WString GetSVGPathData() const;

  void AddRectF(const TRectF& r) { AddRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
  void AddRoundRectF(const TRectF& r, float rx, float ry) {
    AddRoundRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, rx, ry);
  }
  TRectF GetBoundsRect(const THtCanvasState* matrix = nullptr) const {
    TRectF r;
    GetBounds(r, matrix);
    return r;
  }

  // A back-end whose native path cannot be read back keeps a recorded copy;
  // the path owns it. A recorded path is its own mirror.
  void SetMirror(std::unique_ptr<THtCustomPath> mirror);
  THtCustomPath* GetMirror() const { return Mirror; }

  const uint8_t Flag;     // kept unchanged; recorded drawings store it with the path
  bool Winding = false;   // fill rule: true = non-zero, false = even-odd

 protected:
  THtCustomPath* Mirror = nullptr;

 private:
  std::unique_ptr<THtCustomPath> ownedMirror_;
};

// ---------------------------------------------------------------------------
// THtCustomPath: records segments.
// ---------------------------------------------------------------------------

// The point list of a segment: most segments hold three points or fewer, so
// those are kept inside the record; longer lists go to the heap.
class THtPointList {
 public:
  THtPointList() = default;
  THtPointList(std::initializer_list<TPointF> points) { assign(points.begin(), points.end()); }
  THtPointList(const THtPointList& other) { assign(other.begin(), other.end()); }
  THtPointList(THtPointList&& other) noexcept { *this = std::move(other); }
  THtPointList& operator=(const THtPointList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  THtPointList& operator=(THtPointList&& other) noexcept {
    if (this == &other) return *this;
    heap_ = std::move(other.heap_);
    capacity_ = other.capacity_;
    size_ = other.size_;
    if (!heap_) std::copy(other.inline_, other.inline_ + size_, inline_);
    other.capacity_ = kInline;
    other.size_ = 0;
    return *this;
  }
  THtPointList& operator=(std::initializer_list<TPointF> points) {
    assign(points.begin(), points.end());
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TPointF* data() { return heap_ ? heap_.get() : inline_; }
  const TPointF* data() const { return heap_ ? heap_.get() : inline_; }
  TPointF* begin() { return data(); }
  TPointF* end() { return data() + size_; }
  const TPointF* begin() const { return data(); }
  const TPointF* end() const { return data() + size_; }
  TPointF& operator[](size_t i) { return data()[i]; }
  const TPointF& operator[](size_t i) const { return data()[i]; }
  TPointF& back() { return data()[size_ - 1]; }
  const TPointF& back() const { return data()[size_ - 1]; }
  operator std::span<const TPointF>() const { return {data(), size_}; }

  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n <= capacity_) return;
    auto grown = std::make_unique<TPointF[]>(n);
    std::copy(begin(), end(), grown.get());
    heap_ = std::move(grown);
    capacity_ = uint32_t(n);
  }
  void resize(size_t n) {
    reserve(n);
    if (n > size_) std::fill(data() + size_, data() + n, TPointF{});
    size_ = uint32_t(n);
  }
  void push_back(const TPointF& p) {
    if (size_ == capacity_) reserve(size_t(capacity_) * 2);
    data()[size_++] = p;
  }
  template <class It>
  void assign(It first, It last) {
    const size_t n = size_t(std::distance(first, last));
    size_ = 0;
    reserve(n);
    std::copy(first, last, data());
    size_ = uint32_t(n);
  }

 private:
  static constexpr uint32_t kInline = 3;
  TPointF inline_[kInline];
  std::unique_ptr<TPointF[]> heap_;
  uint32_t capacity_ = kInline;
  uint32_t size_ = 0;
};

// Kinds of recorded path segments, with the data each one uses.
#define HT_PATH_SEGMENT_KIND(X)                                                    \
  X(kMove)          /* X, Y */                                                     \
  X(kLine)          /* X, Y */                                                     \
  X(kCubic)         /* Points: triples (control 1, control 2, end) */              \
  X(kArc)           /* Points: (X, Y), (W, H), (StartAngle, SweepAngle) */         \
  X(kStartFigure)                                                                  \
  X(kCloseFigure)                                                                  \
  X(kEllipse)       /* Points: (X, Y), (W, H) */                                   \
  X(kQuadratic)     /* Points: (control, end) pairs */                             \
  X(kPolyline)      /* Points: first point, then each next point */
HT_DEFINE_ENUM(THtPathSegmentKind, uint8_t, HT_PATH_SEGMENT_KIND)
#undef HT_PATH_SEGMENT_KIND

struct THtPathRec {
  using enum THtPathSegmentKind;

  THtPathSegmentKind Kind = kMove;
  float X = 0, Y = 0;
  THtPointList Points;
};

class THtCustomPath : public THtPath {
 public:
  static const THtPathClass ClassRef;
  const THtPathClass& ClassType() const override { return ClassRef; }

  explicit THtCustomPath(uint8_t flag = 0) : THtPath(flag) { Mirror = this; }

  void Clear() override;
  std::unique_ptr<THtPath> Clone() const override;
  void StartFigure() override { AddSegment().Kind = THtPathRec::kStartFigure; }
  void CloseFigure() override { AddSegment().Kind = THtPathRec::kCloseFigure; }
  void AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle,
              float reserved) override;
  // A closed figure of five segments: move, three lines, close.
  void AddRect(float x, float y, float w, float h) override;
  void AddBeziers(std::span<const TPointF> points) override;
  void AddPath(const THtPath& other) override;
  void GetBounds(TRectF& r, const THtCanvasState* matrix) const override;
  void Transform(const THtCanvasState& matrix) override;
  void MoveTo(float x, float y) override;
  void LineTo(float x, float y) override;
  void AddEllipse(float x, float y, float w, float h) override;
  bool IsEmpty() const override { return segments_.empty(); }
  // As the base, with room reserved for the segments the text is likely to give.
  void ParseSVGPath(WStringView data) override;
  WString GetSVGPathData() const override;

  int32_t Count() const { return int32_t(segments_.size()); }
  // Appends a zeroed segment and returns it.
  THtPathRec& AddSegment() { return segments_.emplace_back(); }
  // No range check: callers stay below Count.
  THtPathRec& GetSegment(int32_t index) { return segments_[size_t(index)]; }
  const THtPathRec& GetSegment(int32_t index) const { return segments_[size_t(index)]; }
  const std::vector<THtPathRec>& Segments() const { return segments_; }
  // True when a segment is cubic, arc, ellipse or quadratic.
  bool HasCurves() const;
  // True for a figure of three or four axis-aligned lines (at most 7 segments),
  // which clip operations can replace by a plain rectangle.
  bool IsRectangle() const;
  // The current end point; (0, 0) for a path without points.
  void GetLastPoint(TPointF& p) const;
  TPointF GetLastPoint() const {
    TPointF p;
    GetLastPoint(p);
    return p;
  }
  // Replaces the segments by a copy of Other's (Flag and Winding unchanged).
  void Assign(const THtCustomPath& other);

  float Tolerance = 1e-6f;  // coordinate tolerance of the merging rules

 private:
  // The last segment, start-figure marks aside, closes a figure.
  bool ClosedAtEnd() const;
  std::vector<THtPathRec> segments_;
};

}  // namespace ht
