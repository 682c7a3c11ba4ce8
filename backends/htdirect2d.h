// The Direct2D device helper: one process-wide THtD2DHelper owns every native
// factory and device of the Direct2D back-end (Direct3D 11 device and
// context, DXGI device, adapter and factory, Direct2D factory, device and
// device context, DirectWrite factory, imaging factory). Canvases, paths,
// fonts and images never create these themselves. Direct3D 11, DXGI,
// Direct2D and DirectWrite are reached through entry points loaded at run
// time; the program links none of them.
#pragma once

#include "backends/htwindows.h"


#include <cstdint>
#include <mutex>

#include "backends/htcomptr.h"
#include "backends/htwinerrors.h"

namespace ht {

// The native entry points, resolved once on first use (null when the library
// or export is missing). Tests may replace them to simulate failures.
struct THtD2DEntryPoints {
  using TD3D11CreateDevice = HRESULT(WINAPI*)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT,
                                              const D3D_FEATURE_LEVEL*, UINT, UINT, ID3D11Device**,
                                              D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);
  using TDWriteCreateFactory = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**);
  using TD2D1CreateFactory = HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*, void**);
  using TD2D1MakeRotateMatrix = void(WINAPI*)(FLOAT, D2D1_POINT_2F, D2D1_MATRIX_3X2_F*);

  TD3D11CreateDevice D3D11CreateDevice = nullptr;
  TDWriteCreateFactory DWriteCreateFactory = nullptr;
  TD2D1CreateFactory D2D1CreateFactory = nullptr;
  TD2D1MakeRotateMatrix D2D1MakeRotateMatrix = nullptr;
};
THtD2DEntryPoints& HtD2DEntryPoints();

// The pixel format of every target and bitmap: B8G8R8A8 at 96 DPI.
constexpr DXGI_FORMAT kHtD2DFormat = DXGI_FORMAT_B8G8R8A8_UNORM;
constexpr float kHtD2DDpi = 96.0f;

class THtD2DHelper {
 public:
  // Creates the devices; a failure raises (EOleSysError or
  // ENotSupportedException) and releases what was made.
  THtD2DHelper();
  THtD2DHelper(const THtD2DHelper&) = delete;
  THtD2DHelper& operator=(const THtD2DHelper&) = delete;
  ~THtD2DHelper() = default;

  // (Re)creates the device objects: a hardware Direct3D 11 device, else
  // WARP; the Direct2D factory (1.1 when there is one) and the DirectWrite
  // factory only once; the Direct2D device and device context when Direct2D
  // 1.1 exists; the adapter and DXGI factory of the device.
  void CreateDevices();
  // A render target that draws into a GDI device context (premultiplied
  // alpha, per-primitive antialiasing, grayscale text).
  TComPtr<ID2D1DCRenderTarget> CreateDCRenderTarget();
  // A swap chain for the window: flip model through DXGI factory 2 unless
  // Transparent, else a legacy sequential chain. True only when the devices
  // had to be re-created on the way. A chain that cannot be made leaves both
  // outputs null.
  bool CreateSwapChain(HWND window, int32_t width, int32_t height, TComPtr<IDXGISwapChain>& swapChain,
                       TComPtr<IDXGISwapChain1>& swapChain1, bool transparent);
  // The bitmap through which Context draws into buffer 0 of the chain.
  bool CreateTargetBitmap(ID2D1DeviceContext* context, IDXGISwapChain* swapChain, TComPtr<ID2D1Bitmap1>& bitmap);
  // Created on the first request.
  IWICImagingFactory* GetWICFactory();
  // DXGI factory 2 when there is one, else factory 1.
  IDXGIFactory1* GetDXGIFactory() const;

  TComPtr<ID3D11Device> D3DDevice;
  D3D_DRIVER_TYPE DriverType = D3D_DRIVER_TYPE_UNKNOWN;  // the type the device was made with
  TComPtr<ID3D11DeviceContext> D3DContext;
  TComPtr<ID2D1DeviceContext> DeviceContext;  // null without Direct2D 1.1
  TComPtr<ID2D1Device> D2DDevice;             // null without Direct2D 1.1
  TComPtr<ID2D1Factory> Factory;              // the 1.1 factory when there is one
  TComPtr<ID2D1Factory1> Factory1;            // null on Direct2D 1.0
  TComPtr<IDXGIDevice> DXGIDevice;
  TComPtr<IDWriteFactory> DWriteFactory;
  TComPtr<IDXGIAdapter> Adapter;
  TComPtr<IDXGIFactory1> DXGIFactory1;  // only when the adapter's parent has no version 2
  TComPtr<IDXGIFactory2> DXGIFactory2;
  std::mutex Lock;  // serialises the creation of device-context render targets and the imaging factory

 private:
  TComPtr<IWICImagingFactory> wicFactory_;
};

// The helper, created on the first call. A failed creation raises and leaves
// no helper, so a later call tries again.
THtD2DHelper& GetD2DHelper();
// The helper's DirectWrite factory (creating the helper when needed).
IDWriteFactory* GetDWriteFactory();
// Frees the helper (module shut-down; tests).
void HtFreeD2DHelper();

// Record builders.
inline D2D1_PIXEL_FORMAT D2DPixelFormat(DXGI_FORMAT format, D2D1_ALPHA_MODE alpha) { return {format, alpha}; }
D2D1_RENDER_TARGET_PROPERTIES D2DRenderTargetProperties(D2D1_RENDER_TARGET_TYPE type, D2D1_PIXEL_FORMAT format,
                                                        float dpiX, float dpiY, D2D1_RENDER_TARGET_USAGE usage,
                                                        D2D1_FEATURE_LEVEL level);
inline D2D1_SIZE_U D2DSizeU(uint32_t w, uint32_t h) { return {w, h}; }
inline D2D1_POINT_2F D2DPoint(float x, float y) { return {x, y}; }
inline D2D1_RECT_F D2DRectF(float l, float t, float r, float b) { return {l, t, r, b}; }
inline D2D1_RECT_U D2DRectU(uint32_t l, uint32_t t, uint32_t r, uint32_t b) { return {l, t, r, b}; }
inline D2D1_ROUNDED_RECT D2DRoundedRect(const D2D1_RECT_F& r, float rx, float ry) { return {r, rx, ry}; }
inline D2D1_MATRIX_3X2_F D2DIdentity() { return {{{1, 0, 0, 1, 0, 0}}}; }
inline D2D1_MATRIX_3X2_F D2DTranslation(float x, float y) { return {{{1, 0, 0, 1, x, y}}}; }
// a followed by b.
D2D1_MATRIX_3X2_F D2DMultiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b);
// Through D2D1MakeRotateMatrix; the identity when the entry point is missing.
D2D1_MATRIX_3X2_F D2DRotation(float degrees, D2D1_POINT_2F center);
// ARGB as four floats, alpha from the top byte.
inline D2D1_COLOR_F D2DColor(uint32_t argb) {
  return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
          float(argb >> 24) / 255.0f};
}

// Runs F with the floating-point exceptions in Mask masked and restores the
// control word afterwards, also when F raises. Drivers and Direct2D may
// raise floating-point exceptions that the host has unmasked.
template <class F>
auto HtWithMaskedFPU(unsigned mask, F&& f) {
  struct TRestore {
    unsigned saved;
    ~TRestore() { _controlfp(saved, _MCW_EM); }
  } restore{_controlfp(0, 0)};
  _controlfp(restore.saved | mask, _MCW_EM);
  return f();
}

}  // namespace ht
