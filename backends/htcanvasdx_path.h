// Paths and bitmaps of the Direct2D back-end. THtPathDX builds a native
// path geometry while it keeps a recorded copy of every figure (its mirror,
// a THtCustomPath) for path data, emptiness tests and copies; the canvas
// draws, fills, clips and hit-tests with the native geometry. THtBitmapDX is
// the DIB bitmap under the Direct2D class list.
#pragma once

#include "backends/htwindows.h"


#include "backends/htcanvasgdip_bitmap.h"
#include "backends/htcomptr.h"
#include "canvas/htcanvas_path.h"

namespace ht {

class THtPathDX : public THtPath {
 public:
  static const THtPathClass ClassRef;
  const THtPathClass& ClassType() const override { return ClassRef; }

  // A new path geometry from the helper's factory, open for figures.
  explicit THtPathDX(uint8_t flag);
  ~THtPathDX() override;

  // Non-zero for true, alternate for false; the sink's fill mode follows.
  void SetWinding(bool value) override;
  // Ends an open figure (open) and closes the sink; later calls change nothing.
  void EndPath() override { Close(); }
  void Clear() override;
  // A closed copy sharing this path's (closed, unchanging) geometry.
  std::unique_ptr<THtPath> Clone() const override;
  void CloseFigure() override;
  void AddLine(float x1, float y1, float x2, float y2) override;
  // A non-positive W or H adds a line to (X, Y). After a closed figure the
  // arc begins a new figure, as the other operations do.
  void AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle, float reserved) override;
  // The first rectangle of an empty path switches the geometry to the
  // non-zero rule (GetWinding still answers the value last set).
  void AddRect(float x, float y, float w, float h) override;
  // A figure of lines and quarter arcs beside the path's other figures.
  void AddRoundRect(float x, float y, float w, float h, float rx, float ry) override;
  void AddBeziers(std::span<const TPointF> points) override;
  void AddQuadBeziers(std::span<const TPointF> points) override;
  // Replays the other path's recorded segments through this path.
  void AddPath(const THtPath& other) override;
  // Closes the path; (0, 0, 0, 0) for an empty one.
  void GetBounds(TRectF& r, const THtCanvasState* matrix) const override;
  // Transforms the recorded figures and rebuilds the geometry from them, so
  // the path draws where its path data says.
  void Transform(const THtCanvasState& matrix) override;
  void MoveTo(float x, float y) override;
  void LineTo(float x, float y) override;
  bool IsEmpty() const override { return empty_; }

  // The native geometry, closed first.
  ID2D1Geometry* Geometry() const;
  // The bounds taken when the path was closed.
  const TRectF& Bounds() const {
    Close();
    return bounds_;
  }
  // The recorded copy.
  const THtCustomPath& Recorded() const { return *Mirror; }

 private:
  void Open();
  void Close() const;
  // Begins a figure at P when none is open; true when it did.
  bool BeginFigureIfNeeded(TPointF p);
  void EndOpenFigure();
  void NativeLineTo(TPointF p);
  void NativeArc(float x, float y, float w, float h, float startAngle, float sweepAngle);
  void NativeBeziers(std::span<const TPointF> points);
  void NativeQuadBeziers(std::span<const TPointF> points);
  void NativeRect(float x, float y, float w, float h);
  void NativeRoundRect(float x, float y, float w, float h, float rx, float ry);
  // Adds one recorded segment to the native geometry only.
  void NativeSegment(const THtPathRec& s);

  mutable TComPtr<ID2D1Geometry> geometry_;
  mutable TComPtr<ID2D1GeometrySink> sink_;
  bool empty_ = true;
  mutable bool closed_ = false;
  mutable bool figureEnded_ = true;
  bool rectRule_ = false;  // AddRect switched the geometry to the non-zero rule
  TPointF current_{};      // end point of the open figure
  mutable TRectF bounds_{};
};

class THtBitmapDX : public THtBitmapGP {
 public:
  static const THtBitmapClass ClassRef;
  const THtBitmapClass& ClassType() const override { return ClassRef; }
  using THtBitmapGP::THtBitmapGP;
};

}  // namespace ht
