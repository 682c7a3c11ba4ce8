// Value types that travel with every drawing call: the affine matrix of the
// canvas, the description of one repaint, the text options and the two
// process-wide service hooks of the canvas layer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/htinit.h"
#include "base/htutils_base.h"
#include "base/htutils_geometry.h"

namespace ht {

// Approximate float equality of the canvas layer: |a - b| <= e with
// e = max(min(|a|, |b|) * 1e-4, 1e-4). Comparing with 0 or 1 therefore uses 1e-4.
inline bool HtFloatMatches(float a, float b) {
  float e = std::min(std::fabs(a), std::fabs(b)) * 1e-4f;
  if (e < 1e-4f) e = 1e-4f;
  return std::fabs(a - b) <= e;
}

// ---------------------------------------------------------------------------
// THtCanvasState: 2-D affine matrix with row vectors. A point (X, Y) maps to
// (X*M11 + Y*M21 + DX, X*M12 + Y*M22 + DY). Kind classifies the matrix so that
// operations can take short cuts; every operation that changes the numbers
// keeps it consistent.
// ---------------------------------------------------------------------------

// Values of THtCanvasState::Kind, in the order of their ordinals.
#define HT_MATRIX_KIND(X)                                               \
  X(kIdentity)                                                          \
  X(kTranslation)    /* translation only */                             \
  X(kScale)          /* positive scale factors (and translation) */     \
  X(kNegativeScale)  /* axis-aligned with a negative factor */          \
  X(kGeneral)        /* rotation or shear */
HT_DEFINE_ENUM(THtMatrixKind, uint8_t, HT_MATRIX_KIND)
#undef HT_MATRIX_KIND

struct THtCanvasState {
  using enum THtMatrixKind;

  float M11 = 1, M12 = 0;
  float M21 = 0, M22 = 1;
  float DX = 0, DY = 0;
  THtMatrixKind Kind = kIdentity;

  static THtCanvasState Make(float m11, float m12, float m21, float m22, float dx, float dy) {
    THtCanvasState s;
    s.Init(m11, m12, m21, m22, dx, dy);
    return s;
  }

  void Init(float m11, float m12, float m21, float m22, float dx, float dy);
  void Reset();
  void UpdateKind();
  // A translation applied after the matrix, in device space.
  void Translate(float x, float y);
  // A scale applied after the matrix.
  void Scale(float sx, float sy);
  void InitRotation(float degrees);
  // Appends a rotation: the matrix followed by InitRotation(degrees).
  void Rotate(float degrees);
  // The matrix becomes other followed by the matrix (other is applied first).
  void Multiply(const THtCanvasState& other);
  // Replaces the matrix by its adjugate; Kind is left unchanged.
  void Adjugate();
  // Replaces the matrix by its inverse. A matrix that cannot be inverted
  // (absolute determinant below 1e-4) becomes the identity and the result is false.
  bool Invert();
  void TransformPoint(const TPointF& p, TPointF& q) const;
  TPointF TransformPoint(const TPointF& p) const {
    TPointF q;
    TransformPoint(p, q);
    return q;
  }
  // The bounding box of r mapped by the matrix.
  void TransformRect(const TRectF& r, TRectF& q) const;
  TRectF TransformRect(const TRectF& r) const {
    TRectF q;
    TransformRect(r, q);
    return q;
  }
  float GetScaleX() const { return std::fabs(M11) + std::fabs(M12); }
  float GetScaleY() const { return std::fabs(M21) + std::fabs(M22); }
};

// An object wrapping one matrix, for code that needs an object.
class THtCustomMatrix {
 public:
  THtCustomMatrix() = default;
  THtCustomMatrix(float m11, float m12, float m21, float m22, float dx, float dy) {
    State.Init(m11, m12, m21, m22, dx, dy);
  }
  virtual ~THtCustomMatrix() = default;

  void Reset() { State.Reset(); }
  void Scale(float sx, float sy) { State.Scale(sx, sy); }
  void Translate(float x, float y) { State.Translate(x, y); }
  void TransformPoint(const TPointF& p, TPointF& q) const { State.TransformPoint(p, q); }
  std::unique_ptr<THtCustomMatrix> Clone() const { return std::make_unique<THtCustomMatrix>(*this); }

  THtCanvasState State;
};

// ---------------------------------------------------------------------------
// THtCanvasScene: what a painter hands to a paint pass. Copies of a scene
// share one dirty-rectangle list (Init gives the scene a fresh one).
// ---------------------------------------------------------------------------

struct THtCanvasScene {
  uintptr_t Target = 0;  // the host's drawing target (device context or window handle)
  int32_t Reserved = 0;
  TRect Bounds;          // area of the target being painted, device pixels
  TRect UpdateRect;      // area to repaint
  // Dirty rectangles; empty means the whole UpdateRect is dirty.
  std::shared_ptr<std::vector<TRect>> DirtyRects = std::make_shared<std::vector<TRect>>();
  float OffsetX = 0, OffsetY = 0;
  float Zoom = 1;
  float ScrollX = 0, ScrollY = 0;
  void* BackBuffer = nullptr;  // off-screen buffer of a back-end; not owned
  uint8_t TargetOption = 0;

  void Init(const TRect& bounds, uintptr_t target);
  void AddDirtyRect(const TRect& r);
  // Every dirty rectangle grows outwards by its own amount per edge, staying inside Bounds.
  void OffsetDirtyRects(int32_t growLeft, int32_t growTop, int32_t growRight, int32_t growBottom);
  // Adjusts the byte offsets of a back-buffer move by (dx, dy) pixels (4 bytes
  // per pixel, rows Stride bytes apart, negative Stride = bottom-up) and marks
  // the uncovered strips dirty. The offsets may be null.
  void ScrollBy(int32_t dx, int32_t dy, int32_t width, int32_t height, int32_t stride,
                int32_t* sourceOffset, int32_t* destOffset);

  const std::vector<TRect>& GetDirtyRects() const {
    static const std::vector<TRect> none;
    return DirtyRects ? *DirtyRects : none;
  }

 private:
  // The list, created again when a moved-from scene is reused.
  std::vector<TRect>& Dirty() {
    if (!DirtyRects) DirtyRects = std::make_shared<std::vector<TRect>>();
    return *DirtyRects;
  }
};

// ---------------------------------------------------------------------------
// THtTextStyle: per-run text options for drawing and measuring text.
// ---------------------------------------------------------------------------

struct THtTextStyle {
  float WordSpacing = 0;    // extra space per word separator, CSS px
  float LetterSpacing = 0;  // extra space per character, CSS px
  float Opacity = 0;        // 1.0 after Init; text of opacity 0 is not drawn
  WString Text;             // reserved; no drawing or measuring operation reads it
  uint8_t TextOverflow = 0; // 1 = clip with an ellipsis
  bool RightToLeft = false;
  uint32_t Color = 0;       // ARGB; alpha 0 = invisible
  int32_t Reserved = 0;
  uint32_t DecorationColor = 0;
  uint8_t DecorationStyle = 0;
  uint8_t WritingMode = 0;

  // Zeroes every field (the string becomes empty), then Opacity becomes 1.
  void Init();
};

// The process-wide default text style, all fields zero (never Init-ed); passed
// where no style applies, for example to measure text.
const THtTextStyle& HtDefaultTextStyle();

// ---------------------------------------------------------------------------
// Service hooks. Both start empty; the engine never assigns them, a host may.
// ---------------------------------------------------------------------------

// Decodes encoded images into pixel buffers and encodes them again.
class THtBitmapData;
class IHtImageConverter {
 public:
  virtual ~IHtImageConverter() = default;
  // Encoded BMP, JPEG, PNG or GIF bytes into 32-bit bitmap data (blue,
  // green, red, alpha; top-down rows); false when they do not decode.
  virtual bool DecodeImage(std::span<const uint8_t> Bytes, THtBitmapData& Data) {
    (void)Bytes, (void)Data;
    return false;
  }
  // The PNG bytes of Data; empty when it cannot be encoded.
  virtual std::vector<uint8_t> EncodePNG(const THtBitmapData& Data) {
    (void)Data;
    return {};
  }
};

// Names web fonts and takes fonts given as data URLs for a document format.
class IHtDocumentFormatQualifier {
 public:
  virtual ~IHtDocumentFormatQualifier() = default;
};

class THtDocumentConverter {
 public:
  // The registered image converter, null when none is registered.
  static std::shared_ptr<IHtImageConverter> GetImageConverter();
  static void SetImageConverter(std::shared_ptr<IHtImageConverter> converter);
};

// The document-format hook (null unless a host assigns one).
std::shared_ptr<IHtDocumentFormatQualifier> HtGetDocumentFormatQualifier();
void HtSetDocumentFormatQualifier(std::shared_ptr<IHtDocumentFormatQualifier> qualifier);

// Releases both hooks; called when the canvas layer shuts down.
void HtFinalizeCanvasHooks();

class THtCanvasClass;

// The canvas's part of the host interface: a host that implements it next to
// IHtHost gives the hooks and the default back-end at start-up (see
// HtCanvasUnit in canvas/htcanvas_contract.h).
class IHtCanvasHost {
 public:
  virtual ~IHtCanvasHost() = default;
  virtual std::shared_ptr<IHtImageConverter> ImageConverter() { return nullptr; }
  virtual std::shared_ptr<IHtDocumentFormatQualifier> DocumentFormatQualifier() { return nullptr; }
  virtual const THtCanvasClass* DefaultCanvasClass() { return nullptr; }
};

}  // namespace ht
