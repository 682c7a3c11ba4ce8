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
  // Solid brushes and pens; gradients and pen patterns beyond dashes come
  // with the shapes and brushes of the back-end.
  void FillPath(THtBrush& brush, const THtPath& path) override;
  void StrokePath(THtPen& pen, const THtPath& path) override;
  bool PointInPath(const THtPath& path, float x, float y) override;
  bool PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) override;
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
  TComPtr<IDXGISwapChain> swapChain_;
  TComPtr<IDXGISwapChain1> swapChain1_;
  bool presentPending_ = false;
  std::vector<THtDXClipFrame> clipFrames_;
};

// The descriptor of the Direct2D back-end.
class THtCanvasDXClass : public THtCanvasClass {
 public:
  THtCanvasDXClass() : THtCanvasClass("THtCanvasDX", &THtCanvasClass::Base()) {}
  std::unique_ptr<THtCanvas> Create() const override;
  const THtPathClass& PathClass() const override { return THtPathDX::ClassRef; }
  const THtBitmapClass& BitmapClass() const override { return THtBitmapDX::ClassRef; }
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
