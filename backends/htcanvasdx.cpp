/*
 * Runs Direct2D drawing passes over a window's swap chain or a GDI device context, and gives out
 * the descriptor through which such canvases are created. BeginDraw chooses the binding, keeps it
 * when the same window comes back, and then sets up the clip, scroll and zoom; EndDraw unwinds
 * these, closes the Direct2D batch and presents the frame. The two communicate through
 * renderTarget_, which is null when nothing could be bound and then turns the rest of the pass
 * into a no-op. Availability is tested before a pass and its result is kept for the process.
 */
#include "backends/htcanvasdx.h"


#include <atomic>

#include "backends/htdirect2d.h"

namespace ht {

namespace {

// Attempted tells "not tested yet" from "tested and failed", so a failed test is not repeated.
struct TAvailability {
  bool Attempted = false;
  bool Available = false;
};

TAvailability& Availability() {
  static TAvailability a;
  return a;
}

// The version API can report an older Windows to a program whose manifest does not declare support
// for the newer one, so a negative answer is checked against the registry. A value that is missing
// or not a string counts as older.
bool ReadWindows81OrLater() {
  if (IsWindowsVersionOrGreater(6, 3, 0)) return true;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  wchar_t value[64] = {};
  // One character is held back from the size, so the zeroed buffer stays terminated even when the
  // registry string has no terminator: 64 characters of 2 bytes give a limit of 126 bytes.
  DWORD size = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  const bool read = RegQueryValueExW(key, L"CurrentVersion", nullptr, &type, reinterpret_cast<BYTE*>(value),
                                     &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  if (!read) return false;
  const std::wstring_view v(value);
  return v.starts_with(L"6.3") || v.starts_with(L"6.4") || v.starts_with(L"10.");
}

// Distinct for every binding of every canvas in the process, so that a
// bitmap made for one render target is never taken for another's.
uint64_t NextBindingStamp() {
  // The first stamp given out is 1, which leaves 0, the initial bindingStamp_, to mean a canvas
  // that was never bound.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

bool HtIsWindows81OrLater() {
  static const bool later = ReadWindows81OrLater();
  return later;
}

bool THtCanvasDX::IsAvailable() {
  TAvailability& a = Availability();
  if (a.Attempted) return a.Available;
  // Set before the test, so that the early return below also leaves a recorded false.
  a.Attempted = true;
  if (!IsWindowsVistaOrGreater() || !HtD2DEntryPoints().D3D11CreateDevice) return false;
  try {
    GetDWriteFactory();  // makes the helper and every device
    a.Available = true;
  } catch (const std::exception&) {
    a.Available = false;
  }
  return a.Available;
}

bool HtInitDirect2D() {
  if (!THtCanvasDX::IsAvailable()) return false;
  HtSetDefaultCanvasClass(&HtCanvasDXClass());
  CoInitialize(nullptr);
  return true;
}

THtCanvasDX::THtCanvasDX() : THtCanvas(HtCanvasDXClass()) {
  if (!IsWindowsVistaOrGreater()) throw ENotSupportedException("DirectX canvas is not supported on this OS");
  const D2D1_STROKE_STYLE_PROPERTIES props{D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                           D2D1_LINE_JOIN_MITER, 4.0f, D2D1_DASH_STYLE_SOLID, 0.0f};
  HtOleCheck(GetD2DHelper().Factory->CreateStrokeStyle(&props, nullptr, 0, defaultStroke_.Put()));
}

THtCanvasDX::~THtCanvasDX() = default;

// The offset is added to the translation after scaling, so it counts in device pixels. With M11 =
// 2, DX = 10 and an offset of -30, x = 5 lands at 5 * 2 + 10 - 30 = -10.
D2D1_MATRIX_3X2_F THtCanvasDX::DeviceTransform(const THtCanvasState& m) const {
  THtCanvasState t = m;
  if (offsetInUse_) {
    t.DX += deviceOffset_.DX;
    t.DY += deviceOffset_.DY;
  }
  return {{{t.M11, t.M12, t.M21, t.M22, t.DX, t.DY}}};
}

void THtCanvasDX::ApplyTransform() {
  if (!renderTarget_) return;
  const D2D1_MATRIX_3X2_F m = DeviceTransform(Matrix);
  renderTarget_->SetTransform(&m);
  ++TransformCalls;
}

void THtCanvasDX::SetBrushColor(uint32_t color) {
  // The native call is skipped for an unchanged colour, so brushColor_ must be reset whenever
  // brush_ is recreated, as BeginDraw does.
  if (!brush_ || color == brushColor_) return;
  const D2D1_COLOR_F c = D2DColor(color);
  brush_->SetColor(&c);
  brushColor_ = color;
}

void THtCanvasDX::BindWindow(HWND window) {
  THtD2DHelper& helper = GetD2DHelper();
  boundWindow_ = window;
  const int32_t w = RectWidth(Scene.Bounds), h = RectHeight(Scene.Bounds);
  if (!swapChain_ && !swapChain1_) helper.CreateSwapChain(window, w, h, swapChain_, swapChain1_, false);
  if (!windowContext_ && helper.D2DDevice) {
    HtOleCheck(helper.D2DDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS,
                                                     windowContext_.Put()));
    windowContext_->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    windowContext_->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
  }
  // Without a chain or a device context there is nothing to draw into: the
  // pass paints nothing.
  IDXGISwapChain* chain = swapChain1_ ? static_cast<IDXGISwapChain*>(swapChain1_.Get()) : swapChain_.Get();
  TComPtr<ID2D1Bitmap1> bitmap;
  // BeginDraw has cleared renderTarget_ before this call, so returning here leaves it null and the
  // pass stops there.
  if (!windowContext_ || !helper.CreateTargetBitmap(windowContext_.Get(), chain, bitmap)) return;
  windowContext_->SetTarget(bitmap.Get());
  bindingStamp_ = NextBindingStamp();
  blurCache_.reset();  // its bitmaps belong to the previous binding
  renderTarget_ = windowContext_;
  presentPending_ = true;
  // An empty list means no dirty clip in BeginDraw: a newly bound surface has to be painted whole.
  Scene.DirtyRects = std::make_shared<std::vector<TRect>>();
}

void THtCanvasDX::BindDC(HDC dc) {
  if (!dcTarget_) dcTarget_ = GetD2DHelper().CreateDCRenderTarget();
  bindingStamp_ = NextBindingStamp();
  blurCache_.reset();  // its bitmaps belong to the previous binding
  const RECT bounds{Scene.Bounds.Left, Scene.Bounds.Top, Scene.Bounds.Right, Scene.Bounds.Bottom};
  HtOleCheck(dcTarget_->BindDC(dc, &bounds));
  deviceOffset_.Reset();
  // Moves the update rectangle's corner to the origin of the target: Left = 40 and Top = 25 give
  // an offset of (-40, -25). For a corner at (0, 0) DeviceTransform leaves the offset out.
  deviceOffset_.Translate(-float(Scene.UpdateRect.Left), -float(Scene.UpdateRect.Top));
  offsetInUse_ = Scene.UpdateRect.Left != 0 || Scene.UpdateRect.Top != 0;
  renderTarget_ = dcTarget_;
}

void THtCanvasDX::BeginDraw(THtCanvasScene& scene) {
  if (!IsAvailable()) return;
  THtCanvas::BeginDraw(scene);
  HtIsWindows81OrLater();
  deviceOffset_.Reset();
  offsetInUse_ = false;
  clipFrames_.clear();
  drawClipPushed_ = false;

  HWND window = IsWindow(reinterpret_cast<HWND>(Scene.Target)) ? reinterpret_cast<HWND>(Scene.Target) : nullptr;
  bool newBinding = true;
  // EndDraw clears renderTarget_ when the target is lost, so the same window then goes through
  // BindWindow again.
  if (window && window == boundWindow_ && renderTarget_) {
    newBinding = false;
    if (RectWidth(Scene.Bounds) != RectWidth(boundBounds_) || RectHeight(Scene.Bounds) != RectHeight(boundBounds_)) {
      // The swap chain refuses to resize while its buffers are still referenced, so the context
      // lets go of its target bitmap first. The copy of the last frame goes too, since it has the
      // old size.
      previousFrame_.Reset();
      windowContext_->SetTarget(nullptr);
      const UINT w = UINT(RectWidth(Scene.Bounds)), h = UINT(RectHeight(Scene.Bounds));
      if (swapChain1_) HtOleCheck(swapChain1_->ResizeBuffers(0, w, h, kHtD2DFormat, 0));
      else if (swapChain_) HtOleCheck(swapChain_->ResizeBuffers(0, w, h, kHtD2DFormat, 0));
      IDXGISwapChain* chain = swapChain1_ ? static_cast<IDXGISwapChain*>(swapChain1_.Get()) : swapChain_.Get();
      TComPtr<ID2D1Bitmap1> bitmap;
      if (GetD2DHelper().CreateTargetBitmap(windowContext_.Get(), chain, bitmap)) windowContext_->SetTarget(bitmap.Get());
      presentPending_ = true;
      Scene.DirtyRects = std::make_shared<std::vector<TRect>>();
    }
  } else if (window) {
    renderTarget_.Reset();
    BindWindow(window);
  } else {
    BindDC(reinterpret_cast<HDC>(Scene.Target));
  }
  if (!renderTarget_) return;
  if (newBinding) {
    const D2D1_COLOR_F white = D2DColor(0xFFFFFFFF);
    // A brush belongs to the render target that made it, so each new binding needs its own, and
    // the cached colour starts again with it.
    HtOleCheck(renderTarget_->CreateSolidColorBrush(&white, nullptr, brush_.Put()));
    brushColor_ = 0xFFFFFFFF;
  }

  boundBounds_ = Scene.Bounds;
  renderTarget_->BeginDraw();
  const D2D1_MATRIX_3X2_F identity = D2DIdentity();
  renderTarget_->SetTransform(&identity);

  SaveState();
  // Clipped before the translation and zoom below, so dirty rectangles are in target coordinates,
  // not document ones. A swapChain1_ is painted whole, matching the whole-frame present in
  // EndDraw.
  if (!Scene.GetDirtyRects().empty() && !swapChain1_) {
    THtPathDX dirty(0);
    for (const TRect& r : Scene.GetDirtyRects()) dirty.AddRectF(RectToRectF(r));
    ClipPath(dirty);
  }
  drawClipPushed_ = true;
  // The scroll is multiplied by the zoom because the translation is set before the scale. With
  // Left = 10, ScrollX = -100 and Zoom = 1.5 the shift is -140, and document x = 100 lands at 150
  // - 140 = 10, the left edge.
  Translate(float(Scene.Bounds.Left) + Scene.ScrollX * Scene.Zoom, float(Scene.Bounds.Top) + Scene.ScrollY * Scene.Zoom);
  if (!HtFloatMatches(Scene.Zoom, 1)) Scale(Scene.Zoom, Scene.Zoom);
  // The device offset reaches Direct2D even when the translation above
  // was nothing (bounds at the origin, no scroll).
  ApplyTransform();
  antialias_ = false;
  SetAntialias(true);
}

void THtCanvasDX::EndDraw() {
  if (!renderTarget_) return;
  if (drawClipPushed_) {
    RestoreState();
    drawClipPushed_ = false;
  }
  // Whatever a caller left pushed is popped, so the target's stacks balance.
  while (!clipFrames_.empty()) RestoreState();
  // Floating-point exceptions are masked while Direct2D finishes the batch. Errors from earlier
  // drawing calls surface in this result, which is held until the pass state has been cleaned up.
  const HRESULT hr = HtWithMaskedFPU(_MCW_EM, [&] { return renderTarget_->EndDraw(nullptr, nullptr); });
  if (!swapChain1_ && swapChain_ && SUCCEEDED(hr)) {
    const UINT w = UINT(RectWidth(boundBounds_)), h = UINT(RectHeight(boundBounds_));
    if (!previousFrame_) {
      D2D1_BITMAP_PROPERTIES props{D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_IGNORE), kHtD2DDpi, kHtD2DDpi};
      HtOleCheck(renderTarget_->CreateBitmap(D2DSizeU(w, h), nullptr, 0, &props, previousFrame_.Put()));
    }
    const D2D1_POINT_2U origin{0, 0};
    const D2D1_RECT_U all = D2DRectU(0, 0, w, h);
    // Copied before Present, while the back buffer still holds the finished frame.
    HtOleCheck(previousFrame_->CopyFromRenderTarget(&origin, renderTarget_.Get(), &all));
  }
  if (swapChain1_) {
    DXGI_PRESENT_PARAMETERS params{};  // the whole frame
    HtOleCheck(swapChain1_->Present1(1, 0, &params));
  } else if (swapChain_) {
    HtOleCheck(swapChain_->Present(1, 0));
  }
  clipFrames_.clear();
  presentPending_ = false;
  // A lost target is not raised as an error; this frame is given up and the next pass binds again.
  if (hr == HRESULT(D2DERR_RECREATE_TARGET)) {
    renderTarget_.Reset();
    return;
  }
  HtOleCheck(hr);
}

void THtCanvasDX::ResetDrawClip() {
  if (!drawClipPushed_) return;
  // RestoreState also brings back the matrix from before the clip, so the current one is kept and
  // put back uncombined. The cleared flag stops EndDraw from restoring this state a second time.
  const THtCanvasState m = Matrix;
  RestoreState();
  drawClipPushed_ = false;
  SetMatrix(m, false);
}

void THtCanvasDX::Clear(uint32_t color) {
  if (!renderTarget_) return;
  // 0x00FF0000 becomes 0xFFFF0000, while a partial alpha such as 0x80FF0000 is kept.
  if ((color >> 24) == 0) color |= 0xFF000000;
  const D2D1_COLOR_F c = D2DColor(color);
  renderTarget_->Clear(&c);
}

bool THtCanvasDX::Print(void*, WStringView) {
  throw EHtException("Use HtDefaultCanvasClass.PrintCanvasClass for creating print documents");
}

// ---------------------------------------------------------------------------
// The class descriptor
// ---------------------------------------------------------------------------

std::unique_ptr<THtCanvas> THtCanvasDXClass::Create() const { return std::make_unique<THtCanvasDX>(); }

THtInstalledFonts& THtCanvasDXClass::InstalledFonts() const {
  static THtInstalledFonts fonts;
  return fonts;
}

void THtCanvasDXClass::GetFontNames(std::vector<WString>& list) const {
  // Fetched once and kept for the process, so fonts installed later do not appear in the list.
  // Names are appended; what the list already holds stays.
  static TComPtr<IDWriteFontCollection> system;
  if (!system) HtOleCheck(GetDWriteFactory()->GetSystemFontCollection(system.Put(), FALSE));
  const UINT32 count = system->GetFontFamilyCount();
  for (UINT32 i = 0; i < count; ++i) {
    TComPtr<IDWriteFontFamily> family;
    HtOleCheck(system->GetFontFamily(i, family.Put()));
    TComPtr<IDWriteLocalizedStrings> names;
    HtOleCheck(family->GetFamilyNames(names.Put()));
    UINT32 index = 0;
    BOOL exists = FALSE;
    HtOleCheck(names->FindLocaleName(L"en-us", &index, &exists));
    // A family without an "en-us" name is listed under its first name, as the index is not usable
    // when the lookup finds nothing.
    if (!exists) index = 0;
    UINT32 length = 0;
    HtOleCheck(names->GetStringLength(index, &length));
    // The reported length leaves out the terminator that GetString writes: "Arial" has length 5,
    // needs a buffer of 6, and is cut back to 5.
    std::wstring name(length + 1, L'\0');
    HtOleCheck(names->GetString(index, name.data(), length + 1));
    name.resize(length);
    list.emplace_back(name.begin(), name.end());
  }
}

const THtCanvasDXClass& HtCanvasDXClass() {
  static const THtCanvasDXClass cls;
  return cls;
}

}  // namespace ht
