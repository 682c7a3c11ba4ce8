// The canvas contract: THtCanvas is the abstract drawing surface through
// which the whole engine paints, and THtCanvasClass the descriptor of one
// back-end, holding its class-level functions (value classes, capability
// bits, installed fonts, text measuring and splitting without a canvas).
// Callers create every value object through the descriptor of the canvas
// they hold and never name a back-end.
//
// Operations the base leaves abstract raise EAbstractError; empty ones do
// nothing. The base behaviours built only on other operations (shapes on
// paths, form-control faces, the wavy underline, text with a shadow, images,
// tiling, clearing) live in htcanvas_derived.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/htutils_lists.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_images.h"
#include "canvas/htcanvas_path.h"
#include "canvas/htcanvas_text.h"
#include "canvas/htcanvas_types.h"

namespace ht {

class THtCanvas;

// Capability bits of a canvas class.
namespace HtCanvasCaps {
constexpr uint16_t kBackgroundBitmap = 0x001;  // documents may keep an off-screen background bitmap
constexpr uint16_t kDirtyRects = 0x002;        // repaints may be restricted to dirty rectangles
constexpr uint16_t kReserved = 0x004;          // tested by nothing
constexpr uint16_t kTextObjects = 0x008;       // prepared text objects; runs of a line painted at once
constexpr uint16_t kLineText = 0x010;          // runs without a text shadow painted one pass per line
constexpr uint16_t kScrollBuffer = 0x020;      // scrolling moves the back buffer, repaints the strips
constexpr uint16_t kDeferredImages = 0x040;    // images requested lazily, painted once decoded
constexpr uint16_t kSnapScroll = 0x100;        // scroll positions snapped to whole device pixels
}  // namespace HtCanvasCaps

// The installed font family names of a back-end, lower-cased.
using THtInstalledFonts = std::unordered_set<WString, THtWStringHash, std::equal_to<>>;

// The descriptor of a canvas back-end: its class-level functions. One
// instance per canvas class, kept for the whole process.
class THtCanvasClass : public THtClassInfo {
 public:
  using THtClassInfo::THtClassInfo;
  virtual ~THtCanvasClass() = default;

  // The descriptor of the base class.
  static const THtCanvasClass& Base();

  // The virtual constructor.
  virtual std::unique_ptr<THtCanvas> Create() const;

  virtual const THtBrushClass& BrushClass() const { return THtBrush::ClassRef; }
  virtual const THtPenClass& PenClass() const { return THtPen::ClassRef; }
  virtual const THtFontClass& FontClass() const { return THtFont::ClassRef; }
  virtual const THtImageClass& ImageClass() const { return THtImage::ClassRef; }
  virtual const THtPathClass& PathClass() const { return THtCustomPath::ClassRef; }
  virtual const THtPageClass& PageClass() const { return THtPage::ClassRef; }
  virtual const THtBitmapClass& BitmapClass() const { return THtBitmap::ClassRef; }
  // The class print documents are made on: this one in the base.
  virtual const THtCanvasClass& PrintCanvasClass() const { return *this; }
  // The back-end's shared collection; null in the base.
  virtual THtFontCollection* FontCollection() const { return nullptr; }
  virtual std::unique_ptr<THtFontCollection> CreateFontCollection() const;
  virtual uint16_t Capabilities() const { return 7; }

  // The back-end's process-wide set of installed family names (abstract).
  // FontExists fills and reads it under the font-name lock.
  virtual THtInstalledFonts& InstalledFonts() const;
  // Empty in the base; back-ends add the family name of every installed font.
  virtual void GetFontNames(std::vector<WString>& list) const { (void)list; }
  // The installed-font test: the exact family, or the family after style
  // suffixes such as " bold" are stripped.
  virtual bool FontExists(WStringView name) const;
  // The icon file bytes of an image-list entry; empty in the base.
  virtual std::vector<uint8_t> ImageListIconToBytes(const void* imageList, int32_t index) const {
    (void)imageList, (void)index;
    return {};
  }
  // Width of Count characters of Text from the 1-based Start (Count -1: to
  // the end), without a canvas (abstract).
  virtual float TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale,
                          int32_t start = 1, int32_t count = -1) const;
  virtual void SplitText(WStringView text, THtTextRuns& runs, const THtTextRunClass& runClass) const {
    HtSplitText(text, runs, runClass);
  }
  // Replaces a generic family ("sans-serif", any ASCII case) by the family
  // that stands for it; other names stay.
  virtual void MapGenericFontFamily(WString& name) const;

  // The process-wide document-format hook (null unless a host assigns one).
  static std::shared_ptr<IHtDocumentFormatQualifier> GetDocumentFormatQualifier() {
    return HtGetDocumentFormatQualifier();
  }
};

// Saves the canvas state and restores it on the way out, also when drawing
// raises.
class THtCanvasStateGuard {
 public:
  explicit THtCanvasStateGuard(THtCanvas& canvas);
  ~THtCanvasStateGuard();
  THtCanvasStateGuard(const THtCanvasStateGuard&) = delete;
  THtCanvasStateGuard& operator=(const THtCanvasStateGuard&) = delete;

 private:
  THtCanvas& canvas_;
};

// The back-end documents use when their creator names none; null until the
// application (or a test) sets it.
const THtCanvasClass* HtDefaultCanvasClass();
void HtSetDefaultCanvasClass(const THtCanvasClass* cls);

// The canvas unit for HtInitialize: start-up takes the hooks and the default
// back-end from a host that implements IHtCanvasHost (and leaves them alone
// otherwise); shut-down releases the hooks (HtFinalizeCanvasHooks) and
// forgets the default back-end.
const THtUnit& HtCanvasUnit();

// Prepared text layout of back-ends that support it; the base canvas makes none.
class THtTextObject {
 public:
  virtual ~THtTextObject() = default;
  virtual void SetColor(uint32_t color);       // abstract
  virtual void SetFontStyle(uint8_t style);    // abstract
  virtual void SetTextAlign(uint8_t align);    // abstract
};

// What a box shadow needs: copied whole by the shadow cache and by recorded drawings.
struct THtShadowParams {
  TRectF Rect;                // the box that casts the shadow, user space
  float Radius = 0;           // one corner radius; 0 or less: square corners
  uint8_t Kind = 0;           // non-zero: the shape is Rect with Radius (no path)
  float OffsetX = 0, OffsetY = 0;
  float Blur = 0;
  uint32_t Color = 0;
  uint32_t BackgroundColor = 0;  // with the element's opacity applied
  uint8_t Alpha = 255;           // strength x element opacity x 255
  bool Inset = false;
  bool OpaqueBackground = false;
};

// How far DrawShadow paints beyond the box of a shadow with these offsets
// and blur, on each side (Left, Top, Right, Bottom; none below 0): the
// values bounded as the painter bounds them, the blur reaching three times
// its value past the moved box, and a pixel more for the rounding of the
// bitmap's edges. An inset shadow, or one of values that are not finite,
// paints nothing outside the box. Whoever decides whether a box is painted
// from where it lies asks this, so that no pixel of its shadow is missed.
TRectF ShadowOutsets(float OffsetX, float OffsetY, float Blur, bool Inset);

// The blurred square of large shadows, kept by a canvas and reused while the
// shadow parameters stay the same.
class THtShadowCache {
 public:
  std::unique_ptr<THtBitmap> Bitmap;
  THtShadowParams Params;  // those the square was last drawn for
};

// The blurred bitmaps of the small shadows a canvas drew last, reused for
// a box of the same size, place within its pixel and shadow (a page of
// alike boxes blurs the shadow of one of them).
class THtSmallShadowCache {
 public:
  static constexpr size_t kEntries = 4;
  // Larger bitmaps are blurred each time rather than kept.
  static constexpr int64_t kMaxPixels = int64_t(1) << 18;
  struct TEntry {
    std::unique_ptr<THtBitmap> Bitmap;
    THtShadowParams Params;  // those it was drawn for
  };
  TEntry Entries[kEntries];
  size_t Next = 0;      // the entry the next new bitmap replaces
  int64_t Kept = 0;     // bitmaps blurred and kept so far
};

class TElementBackground;  // the parsed CSS background of an element

class THtCanvas {
 public:
  explicit THtCanvas(const THtCanvasClass& cls);
  THtCanvas(const THtCanvas&) = delete;
  THtCanvas& operator=(const THtCanvas&) = delete;
  virtual ~THtCanvas();

  const THtCanvasClass& ClassType() const { return *class_; }

  // --- virtual operations, in contract order ---------------------------------
  // Entry index (0-based) of Pages; raises EListError outside the range.
  virtual THtPage& GetPage(int32_t index);
  // Repeats DrawImage over Rect with the given steps from Origin. A step that
  // is not positive draws nothing; only tiles that can be visible in the
  // region being repainted are drawn.
  virtual void TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin,
                         bool repeatX, bool repeatY, float opacity, int32_t reserved);
  virtual void BeginDraw(THtCanvasScene& scene);
  virtual void ResetDrawClip() {}
  virtual void EndDraw() {}
  virtual void ReservedHook(intptr_t, intptr_t, intptr_t, intptr_t) {}
  virtual void SaveState();
  virtual void RestoreState();
  virtual void IntersectClipRect(const TRectF& rect) { (void)rect; }
  virtual void ClipPath(const THtPath& path) { (void)path; }
  // Replaces the clip by rect in device pixels.
  virtual void SetClipRect(const TRectF& rect) { (void)rect; }
  virtual void SetAntialias(bool value) { (void)value; }
  virtual void SetAlphaBlend(bool value) { (void)value; }
  virtual void StrokePath(THtPen& pen, const THtPath& path);   // abstract
  virtual void FillPath(THtBrush& brush, const THtPath& path); // abstract
  virtual bool PointInPath(const THtPath& path, float x, float y) {
    (void)path, (void)x, (void)y;
    return false;
  }
  virtual bool PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) {
    (void)path, (void)x, (void)y, (void)strokeWidth;
    return false;
  }
  virtual void DrawLine(THtPen& pen, float x1, float y1, float x2, float y2);
  virtual void DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle);
  virtual void FillEllipse(THtBrush& brush, float x, float y, float w, float h);
  virtual void StrokeEllipse(THtPen& pen, float x, float y, float w, float h);
  virtual void FillRect(THtBrush& brush, float x, float y, float w, float h);
  virtual void StrokeRect(THtPen& pen, float x, float y, float w, float h);
  virtual void StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry);
  virtual void FillRoundRect(THtBrush& brush, const TRectF& rect, float rx, float ry);
  // Form-control faces; the base ignores DPI.
  virtual void DrawCheckBox(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover, bool disabled);
  virtual void DrawRadioButton(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                               bool disabled);
  virtual void DrawButtonFace(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                              bool disabled);
  // A zig-zag along the horizontal line at y1 from x1 to x2 (y2 unused).
  virtual void DrawWavyLine(THtPen& pen, float x1, float y1, float x2, float y2);
  // Draws Count characters from the 1-based Start inside Rect (abstract).
  virtual void DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                        int32_t start = 1, int32_t count = -1);
  // DrawText; the per-character advances, fill brush and outline pen serve
  // back-ends that draw with them.
  virtual void DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                          std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                          int32_t count);
  virtual std::unique_ptr<THtTextObject> CreateTextObject(WStringView text, THtFont& font, const TRectF& rect,
                                                          const THtTextStyle& style) {
    (void)text, (void)font, (void)rect, (void)style;
    return nullptr;
  }
  virtual void DrawTextObject(THtTextObject& textObject, TPointF position) { (void)textObject, (void)position; }
  virtual void AddLink(const TRectF& rect, const std::string& url, uint8_t kind) { (void)rect, (void)url, (void)kind; }
  virtual void BeginLink(const std::string& href, WStringView title) { (void)href, (void)title; }
  virtual void EndLink() {}
  virtual void Scale(float sx, float sy);
  virtual void Translate(float dx, float dy);
  virtual void Rotate(float degrees);
  // combine false: the matrix becomes m; true: m is applied first, in user space.
  virtual void SetMatrix(const THtCanvasState& m, bool combine);
  // The box shadow of an element; a null path means the box of params with
  // its corner radius. Drawn into a bitmap of the class's BitmapClass through
  // a second canvas of the class, blurred with BlurRect and copied with
  // DrawBitmap; large shadows reuse one blurred square (ShadowCache). An
  // inset shadow is drawn inside the box, cast by the area around it.
  virtual void DrawShadow(const THtPath* path, const THtShadowParams& params);
  // The text at (DX, DY) in ShadowColor, then the text itself; Blur is for
  // back-ends that can blur.
  virtual void DrawTextWithShadow(WStringView text, const TRectF& rect, const THtTextStyle& style, THtFont& font,
                                  float dx, float dy, float blur, uint32_t shadowColor);
  virtual void BlurRect(const TRectF& rect, const THtPath* path, float radius) { (void)rect, (void)path, (void)radius; }
  // The base plays vector images only; back-ends draw bitmaps.
  virtual void DrawImage(THtImage& image, const TRectF& rect, float opacity);
  // Paints Image inside Rect as the CSS background Background places it
  // (repeat, cover and contain sizes, explicit sizes, position), through
  // DrawImage or TileImage.
  virtual void FillImage(const TRectF& rect, THtImage& image, float offsetX, float offsetY,
                         const TElementBackground& background, float opacity, int32_t reserved);
  virtual void DrawBitmap(THtBitmap& bitmap, const TRectF& dest, const TRect& source, float opacity) {
    (void)bitmap, (void)dest, (void)source, (void)opacity;
  }
  // The cached pen, reset to color, width, miter join, flat caps, solid.
  // It stays the canvas's; valid until the next GetPen.
  virtual THtPen& GetPen(uint32_t color, float width);
  // The cached solid brush; valid until the next GetSolidBrush.
  virtual THtBrush& GetSolidBrush(uint32_t color);
  virtual void SetColorMatrix(std::span<const float, 25> m);
  virtual void SetPageSize(int32_t dpi, float widthMM, float heightMM);
  virtual void FinishDocument() {}
  // orientation 0 portrait, 1 landscape, anything else as the canvas is.
  virtual void AddPage(uint8_t orientation);
  virtual bool Print(void* printDialog, WStringView title) {
    (void)printDialog, (void)title;
    return false;
  }
  // Creates (or truncates) the file and writes SaveToStream into it; raises
  // EInOutError when the file cannot be created.
  virtual void SaveToFile(const std::string& fileName);
  virtual void SaveToStream(TStream& stream) { (void)stream; }
  virtual float GetScaleFactor() const { return std::fabs(Matrix.M11) + std::fabs(Matrix.M12); }
  // The current matrix, to read or change in place.
  virtual THtCanvasState* GetState() { return &Matrix; }
  // Fills the area being repainted, whatever the current matrix.
  virtual void Clear(uint32_t color);
  virtual bool Present() { return false; }

  // --- non-virtual ------------------------------------------------------------
  bool IsRectVisible(const TRectF& rect) const;
  bool IntersectsUpdateRegion(const TRect& r) const;
  int32_t ZoomRound(float value) const;
  void FillRectF(THtBrush& brush, const TRectF& r) { FillRect(brush, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
  void StrokeRectF(THtPen& pen, const TRectF& r) { StrokeRect(pen, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
  int32_t GetPageCount() const { return int32_t(Pages.size()); }
  bool HasColorMatrix() const { return ColorMatrix != nullptr; }
  int32_t StateDepth() const { return StateTop + 1; }

  uint8_t Orientation = 2;  // imposition sheet: 0 portrait, 1 landscape, 2 none
  int32_t PagesDown = 1;
  int32_t PagesAcross = 1;
  float BitmapScale = 1;
  int32_t PageHeightPx = 0, PageWidthPx = 0;
  float PageWidthMM = 0, PageHeightMM = 0;
  int32_t DPI = 96;
  bool Paged = false;
  std::vector<std::unique_ptr<THtPage>> Pages;
  std::unique_ptr<std::array<float, 25>> ColorMatrix;
  THtCanvasState Matrix = ZeroState();  // user space to device space
  std::vector<THtCanvasState> StateStack;
  int32_t StateTop = -1;
  std::unique_ptr<THtObject> OwnedObject;  // a further object a back-end may give the canvas
  THtCanvasState DeviceMatrix = ZeroState();
  THtCanvasState SceneMatrix = ZeroState();
  THtCanvasScene Scene;
  std::unique_ptr<THtShadowCache> ShadowCache;  // null until the first large shadow
  std::unique_ptr<THtSmallShadowCache> SmallShadows;  // null until the first small shadow kept

 protected:
  // The inset form of DrawShadow, with bounded parameters.
  void DrawInsetShadow(const THtPath* path, const THtShadowParams& params);
  // A temporary path of the canvas class's path class.
  std::unique_ptr<THtPath> NewPath() const { return class_->PathClass().Create(0); }

 private:
  static THtCanvasState ZeroState() {
    THtCanvasState s;
    s.M11 = s.M22 = 0;
    return s;
  }
  void StoreMillimetres(float widthMM, float heightMM);

  const THtCanvasClass* class_;
  std::unique_ptr<THtPen> cachedPen_;
  std::unique_ptr<THtBrush> cachedBrush_;
};

}  // namespace ht
