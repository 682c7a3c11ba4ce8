// THtCanvasDX: the Direct2D implementation of the canvas contract. A pass
// binds a render target to the scene's target: a window (Target is an HWND;
// a swap chain and a device context of the helper's Direct2D device, kept
// across passes) or a GDI device context (Target is an HDC; a DC render
// target bound anew at every pass). Saved states, transforms and clips
// bridge the contract's one state stack to Direct2D's separate stacks of
// axis-aligned clips, layers and the world transform (htcanvasdx_state.cpp).
#pragma once

#include "backends/htwindows.h"


#include <cstdint>
#include <vector>

#include "backends/htcanvasdx_path.h"
#include "backends/htcomptr.h"
#include "canvas/htcanvas_contract.h"

namespace ht {

// One frame per outstanding SaveState of the pass: what the state pushed.
// The last box shadow drawn, as native bitmaps of the current binding: the
// whole shadow of a small box, or the corner tile and the two edge profiles
// of a large one. One entry; a new binding drops it.
class TDXBlurCache {
 public:
  // True when the entry was made for these values and its bitmaps exist;
  // otherwise the values become the new key (the caller rebuilds). Blur
  // and, for small boxes, the sizes match within 0.5.
  bool Matches(int32_t radius, uint32_t color, float height, float width, bool small, float blur, float offsetX = 0,
               float offsetY = 0, bool keepInterior = false);

  TComPtr<ID2D1BitmapBrush> RowBrush;
  TComPtr<ID2D1BitmapBrush> ColumnBrush;
  TComPtr<ID2D1Bitmap> ShadowBitmap;
  int32_t KeyRadius = 0;
  float KeyBlur = 0;
  uint32_t KeyColor = 0;
  bool KeySmall = false;
  float KeyWidth = 0, KeyHeight = 0;
  // Where the box is cut out of a small shadow depends on the offsets.
  float KeyOffsetX = 0, KeyOffsetY = 0;
  bool KeyKeepInterior = false;
};

class THtFontDX;
class THtTextObjectDX;

struct THtDXClipFrame {
  int32_t AxisClips = 0;
  int32_t MatrixChanges = 0;
  int32_t Layers = 0;
};

class THtCanvasDX : public THtCanvas {
 public:
  // Raises when the device helper cannot be made.
  THtCanvasDX();
  ~THtCanvasDX() override;

  // Whether Direct2D can be used: Direct3D 11 found and the devices made.
  // The test runs once per process.
  static bool IsAvailable();

  void BeginDraw(THtCanvasScene& scene) override;
  void EndDraw() override;
  void ResetDrawClip() override;
  void SaveState() override;
  void RestoreState() override;
  // An empty rectangle clips everything away; aliased edges.
  void IntersectClipRect(const TRectF& rect) override;
  // Rect as given, antialiased edges.
  void SetClipRect(const TRectF& rect) override;
  // Rectangles and shapes outside the update area clip with their bounds;
  // other shapes push a layer masked by the path's geometry.
  void ClipPath(const THtPath& path) override;
  void SetMatrix(const THtCanvasState& m, bool combine) override;
  void SetAntialias(bool value) override;
  void SetAlphaBlend(bool) override {}  // Direct2D always blends source-over
  // Fills with the native brush of Brush (solid, linear or radial gradient);
  // fully transparent solid fills are skipped.
  void FillPath(THtBrush& brush, const THtPath& path) override;
  void StrokePath(THtPen& pen, const THtPath& path) override;
  bool PointInPath(const THtPath& path, float x, float y) override;
  bool PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) override;
  // Shapes (htcanvasdx_shapes.cpp). Axis-aligned lines and rectangle
  // outlines are snapped to device pixels under scaling matrices.
  void DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) override;
  void DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) override;
  void FillEllipse(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeEllipse(THtPen& pen, float x, float y, float w, float h) override;
  void FillRect(THtBrush& brush, float x, float y, float w, float h) override;
  void StrokeRect(THtPen& pen, float x, float y, float w, float h) override;
  void StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) override;
  void FillRoundRect(THtBrush& brush, const TRectF& rect, float rx, float ry) override;
  // System faces drawn into a bitmap (htcanvasdx_images.cpp).
  void DrawCheckBox(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover, bool disabled) override;
  void DrawRadioButton(const TRectF& rect, int32_t dpi, bool checked, bool active, bool hover,
                       bool disabled) override;
  // Raster images of the image class; vector images play through the base.
  void DrawImage(THtImage& image, const TRectF& rect, float opacity) override;
  void TileImage(THtImage& image, const TRectF& rect, float stepX, float stepY, TPointF origin, bool repeatX,
                 bool repeatY, float opacity, int32_t reserved) override;
  // Box shadows blurred in software and kept in a one-entry cache
  // (htcanvasdx_shadow.cpp).
  void DrawShadow(const THtPath* path, const THtShadowParams& params) override;
  // Window mode: the Gaussian-blur effect over the painted pixels. A
  // device-context target has no device context to run effects: nothing
  // is blurred there.
  void BlurRect(const TRectF& rect, const THtPath* path, float radius) override;

  // Snapping of coordinates and widths to device pixels by the matrix.
  float SnapSize(float x) const;
  float SnapCoord(int32_t width, float x) const;
  float SnapWidth(float w) const;
  // The native brush of Brush; null for a kind without one. Gradient
  // brushes are made anew per call and held until the next.
  ID2D1Brush* NativeBrush(THtBrush& brush);
  // The image's Direct2D bitmap of at least about Width x Height pixels,
  // made for this binding; null when there is none.
  ID2D1Bitmap* PrepareImageBitmap(THtImage& image, int32_t width, int32_t height);
  // The pixels of a 32-bit platform bitmap as a Direct2D bitmap.
  TComPtr<ID2D1Bitmap> BitmapToD2DBitmap(const THtBitmapGP& bitmap);
  bool Antialias() const { return antialias_; }
  TDXBlurCache* BlurCache() const { return blurCache_.get(); }
  // Shadow tiles and whole shadow bitmaps built (a cache miss each).
  int32_t ShadowBuilds = 0;

  // A colour without alpha is made opaque; the target's pixels are replaced.
  void Clear(uint32_t color) override;
  // Always raises: print documents are made on PrintCanvasClass.
  bool Print(void* printDialog, WStringView title) override;
  float GetScaleFactor() const override { return Matrix.M11; }

  // The transform handed to Direct2D: the matrix, followed by the device
  // offset while it is in use.
  D2D1_MATRIX_3X2_F DeviceTransform(const THtCanvasState& m) const;
  // Gives the shared brush Color unless it has it already.
  void SetBrushColor(uint32_t color);

  ID2D1RenderTarget* RenderTarget() const { return renderTarget_.Get(); }

  // DirectWrite text (htcanvasdx_text.cpp): one layout per call, no
  // wrapping, on a pixel-snapped baseline; letter spacing and per-character
  // advances through the custom renderer; underlines drawn by the canvas.
  void DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style, int32_t start = 1,
                int32_t count = -1) override;
  void DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                  std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                  int32_t count) override;
  std::unique_ptr<THtTextObject> CreateTextObject(WStringView text, THtFont& font, const TRectF& rect,
                                                  const THtTextStyle& style) override;
  // At Position, in the object's rectangle size, with its font.
  void DrawTextObject(THtTextObject& textObject, TPointF position) override;
  void DrawTextObject(THtTextObjectDX& textObject, const TRectF& rect, THtFontDX& font);
  // A decoration line from (X1, Y) to (X2, Y) in the style's decoration
  // colour and kind (wavy through DrawWavyLine).
  void DrawTextDecoration(const THtTextStyle& style, const THtFontDX& font, float x1, float y, float x2);
  // Flat caps, dots for 2, dashes for 3, dash-dot-dot for 4, else solid.
  TComPtr<ID2D1StrokeStyle> DecorationStrokeStyle(uint8_t kind);
  ID2D1SolidColorBrush* TextBrush() const { return brush_.Get(); }
  // The layout of the last DrawText or DrawTextEx; null when it drew none.
  IDWriteTextLayout* LastLayout() const { return lastLayout_.Get(); }
  const std::vector<THtDXClipFrame>& ClipFrames() const { return clipFrames_; }
  bool DrawClipPushed() const { return drawClipPushed_; }
  bool OffsetInUse() const { return offsetInUse_; }
  uint64_t BindingStamp() const { return bindingStamp_; }
  // Native calls the tests count: SetTransform and SetAntialiasMode.
  int32_t TransformCalls = 0;
  int32_t AntialiasCalls = 0;
  int32_t LayersPushed = 0;

 private:
  void BindWindow(HWND window);
  void BindDC(HDC dc);
  void ApplyTransform();
  const THtPathDX& NativePath(const THtPath& path, std::unique_ptr<THtPathDX>& temp) const;
  ID2D1StrokeStyle* StrokeStyleFor(const THtPen& pen);
  // Calls Draw with the target antialiased (or not), then puts the mode back.
  template <class F>
  void WithAntialias(bool value, F&& draw) {
    const bool saved = antialias_;
    SetAntialias(value);
    draw();
    SetAntialias(saved);
  }
  void DrawBoxShadow(const TRectF& rect, const THtPath* path, const THtShadowParams& params);
  void DrawSmallBoxShadow(const THtPath* path, const THtShadowParams& params, const TRectF& rect);
  TComPtr<ID2D1Layer> PushShadowExclusionLayer(const TRectF& rect, const THtShadowParams& params, int32_t t);

  TComPtr<ID2D1RenderTarget> renderTarget_;
  TRect boundBounds_;
  HWND boundWindow_ = nullptr;
  TComPtr<ID2D1SolidColorBrush> brush_;
  uint64_t bindingStamp_ = 0;
  THtCanvasState deviceOffset_;
  bool offsetInUse_ = false;
  TComPtr<ID2D1DeviceContext> windowContext_;
  uint32_t brushColor_ = 0;
  TComPtr<ID2D1DCRenderTarget> dcTarget_;
  TComPtr<ID2D1Bitmap> previousFrame_;
  bool drawClipPushed_ = false;
  TComPtr<ID2D1StrokeStyle> defaultStroke_;
  TComPtr<ID2D1StrokeStyle> penStroke_;  // the last pen style that was not the default
  bool antialias_ = true;
  TComPtr<IDWriteTextRenderer> textRenderer_;  // made on the first spaced text
  TComPtr<IDWriteTextLayout> lastLayout_;
  TComPtr<IDXGISwapChain> swapChain_;
  TComPtr<IDXGISwapChain1> swapChain1_;
  bool presentPending_ = false;
  std::vector<THtDXClipFrame> clipFrames_;
  TComPtr<ID2D1Brush> nativeBrush_;  // the last gradient or pattern brush
  std::unique_ptr<TDXBlurCache> blurCache_;
};

// The descriptor of the Direct2D back-end.
class THtCanvasDXClass : public THtCanvasClass {
 public:
  THtCanvasDXClass() : THtCanvasClass("THtCanvasDX", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override;
  const THtPathClass& PathClass() const override { return THtPathDX::ClassRef; }
  const THtBitmapClass& BitmapClass() const override { return THtBitmapDX::ClassRef; }
  const THtImageClass& ImageClass() const override;
  // Fonts and web fonts (htdwfonts.cpp); measuring (htcanvasdx_text.cpp).
  const THtFontClass& FontClass() const override;
  THtFontCollection* FontCollection() const override;
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override;
  // 0 when Direct2D is not available or the range is empty.
  float TextWidth(WStringView text, THtFont& font, const THtTextStyle& style, float scale, int32_t start = 1,
                  int32_t count = -1) const override;
  // The recording canvas whose pages print through GDI (htcanvasdx_print.h).
  const THtCanvasClass& PrintCanvasClass() const override;
  uint16_t Capabilities() const override { return 0x3E; }
  THtInstalledFonts& InstalledFonts() const override;
  // The families of the system font collection, by their "en-us" names.
  void GetFontNames(std::vector<WString>& list) const override;
};
const THtCanvasDXClass& HtCanvasDXClass();

// Start-up of a program (not a library) that paints with Direct2D: when
// Direct2D is available, installs the Direct2D class as the default canvas
// class and initialises COM for the calling thread. Failures leave the
// default class as it was. Returns the availability.
bool HtInitDirect2D();

// Windows 8.1 or later (layer clips need no layer object there).
bool HtIsWindows81OrLater();

}  // namespace ht
