/*
 * Loads the Direct3D, Direct2D and DirectWrite entry points at run time and builds one shared set
 * of devices and factories from them. The first GetD2DHelper call constructs the helper, whose
 * constructor runs CreateDevices; there each layer is made from the one before, from the Direct3D
 * device to the DXGI factory. CreateSwapChain runs CreateDevices again when the device is lost, so
 * device objects fetched earlier are outdated once it returns true.
 */
#include "backends/htdirect2d.h"

#include <memory>

namespace ht {

namespace {

template <class T>
T Resolve(const wchar_t* library, const char* name) {
  // The module is not released, so the address found stays valid. A missing library or export
  // gives null, which callers test before they call.
  HMODULE module = LoadLibraryW(library);
  if (!module) return nullptr;
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::unique_ptr<THtD2DHelper>& Singleton() {
  static std::unique_ptr<THtD2DHelper> helper;
  return helper;
}

// Failures, exceptions included, come back as an HRESULT, so CreateDevices can go on to its next
// driver type. Direct2D needs the BGRA flag to work on the device.
HRESULT CallCreateDevice(D3D_DRIVER_TYPE type, const D3D_FEATURE_LEVEL* levels, UINT count,
                         TComPtr<ID3D11Device>& device, TComPtr<ID3D11DeviceContext>& context) {
  auto create = HtD2DEntryPoints().D3D11CreateDevice;
  if (!create) return E_NOINTERFACE;
  try {
    return create(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, count, D3D11_SDK_VERSION,
                  device.Put(), nullptr, context.Put());
  } catch (...) {
    return HRESULT(0x80000000);
  }
}

// Device-lost codes that make swap-chain creation re-create the devices.
bool IsDeviceLost(HRESULT hr) {
  return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_HUNG || hr == DXGI_ERROR_DEVICE_RESET ||
         hr == HRESULT(0x887A0023);
}

}  // namespace

THtD2DEntryPoints& HtD2DEntryPoints() {
  // The lambda runs once. The table is returned by reference and read at each use, so an entry
  // replaced later counts from the next call.
  static THtD2DEntryPoints entries = [] {
    THtD2DEntryPoints e;
    e.D3D11CreateDevice = Resolve<THtD2DEntryPoints::TD3D11CreateDevice>(L"d3d11.dll", "D3D11CreateDevice");
    e.DWriteCreateFactory = Resolve<THtD2DEntryPoints::TDWriteCreateFactory>(L"DWrite.dll", "DWriteCreateFactory");
    e.D2D1CreateFactory = Resolve<THtD2DEntryPoints::TD2D1CreateFactory>(L"d2d1.dll", "D2D1CreateFactory");
    e.D2D1MakeRotateMatrix = Resolve<THtD2DEntryPoints::TD2D1MakeRotateMatrix>(L"d2d1.dll", "D2D1MakeRotateMatrix");
    return e;
  }();
  return entries;
}

THtD2DHelper::THtD2DHelper() { CreateDevices(); }

void THtD2DHelper::CreateDevices() {
  const THtD2DEntryPoints& entries = HtD2DEntryPoints();
  // Drivers may raise an overflow while a device is made.
  HtWithMaskedFPU(_EM_OVERFLOW, [&] {
    static constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                    D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                                    D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
                                                    D3D_FEATURE_LEVEL_9_1};
    D3DDevice.Reset();
    HRESULT hr = CallCreateDevice(D3D_DRIVER_TYPE_HARDWARE, kLevels, UINT(std::size(kLevels)), D3DDevice, D3DContext);
    DriverType = D3D_DRIVER_TYPE_HARDWARE;
    if (FAILED(hr)) {
      // A null level list means Direct3D's default one. Put releases whatever the hardware attempt
      // left. A failure here raises, and the control word is still restored.
      hr = CallCreateDevice(D3D_DRIVER_TYPE_WARP, nullptr, 0, D3DDevice, D3DContext);
      DriverType = D3D_DRIVER_TYPE_WARP;
      HtOleCheck(hr);
    }
  });

  // Kept across re-creation: Direct2D resources work only with the factory they came from, so a
  // new factory would orphan existing geometries.
  if (!Factory) {
    if (!entries.D2D1CreateFactory) HtRaiseOleError(E_NOINTERFACE);
    D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
    HRESULT hr = entries.D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), &options,
                                           Factory1.PutVoid());
    if (SUCCEEDED(hr)) {
      // Both pointers hold the same object, each with its own reference. A non-null Factory1 is
      // the later test for Direct2D 1.1.
      Factory = Factory1;
    } else {
      Factory1.Reset();
      HtOleCheck(entries.D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), &options,
                                           Factory.PutVoid()));
    }
  }

  TComPtr<ID3D11DeviceContext> context;
  if (FAILED(D3DContext.As(context))) throw ENotSupportedException("ID3D11DeviceContext not supported");
  if (FAILED(D3DDevice.As(DXGIDevice))) throw ENotSupportedException("IDXGIDevice not supported");

  // These belong to the previous Direct3D device. Dropping them first leaves null, not a stale
  // object, if the steps below fail. Such a failure does not raise, so users of DeviceContext must
  // test it.
  D2DDevice.Reset();
  DeviceContext.Reset();
  if (Factory1 && SUCCEEDED(Factory1->CreateDevice(DXGIDevice.Get(), D2DDevice.Put()))) {
    if (SUCCEEDED(D2DDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS,
                                                 DeviceContext.Put()))) {
      DeviceContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
      DeviceContext->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
    }
  }

  if (!DWriteFactory) {
    if (!entries.DWriteCreateFactory ||
        FAILED(entries.DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                           reinterpret_cast<IUnknown**>(DWriteFactory.Put()))))
      throw ENotSupportedException("IDWriteFactory not supported");
  }

  // A swap chain must come from the factory behind the device's own adapter, so the factory is
  // reached through the adapter and not created separately.
  HtOleCheck(DXGIDevice->GetAdapter(Adapter.Put()));
  DXGIFactory1.Reset();
  if (FAILED(Adapter->GetParent(__uuidof(IDXGIFactory2), DXGIFactory2.PutVoid())))
    HtOleCheck(Adapter->GetParent(__uuidof(IDXGIFactory1), DXGIFactory1.PutVoid()));
}

TComPtr<ID2D1DCRenderTarget> THtD2DHelper::CreateDCRenderTarget() {
  std::lock_guard guard(Lock);
  TComPtr<ID2D1DCRenderTarget> target;
  const D2D1_RENDER_TARGET_PROPERTIES props =
      D2DRenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT, D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_PREMULTIPLIED),
                                kHtD2DDpi, kHtD2DDpi, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT);
  // Built from the factory alone, so it works without a Direct2D device. The caller must bind a
  // device context with BindDC before drawing.
  HtOleCheck(Factory->CreateDCRenderTarget(&props, target.Put()));
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  return target;
}

IDXGIFactory1* THtD2DHelper::GetDXGIFactory() const {
  return DXGIFactory2 ? static_cast<IDXGIFactory1*>(DXGIFactory2.Get()) : DXGIFactory1.Get();
}

bool THtD2DHelper::CreateSwapChain(HWND window, int32_t width, int32_t height, TComPtr<IDXGISwapChain>& swapChain,
                                   TComPtr<IDXGISwapChain1>& swapChain1, bool transparent) {
  swapChain.Reset();
  swapChain1.Reset();
  // This chain ignores alpha, so a transparent window skips it. The flip model needs at least two
  // buffers and no multisampling, as set below.
  if (DXGIFactory2 && !transparent) {
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.Format = kHtD2DFormat;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Scaling = DXGI_SCALING_NONE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    // False says that the devices are unchanged, not that the call failed. The chain is in
    // swapChain1 here and in swapChain on the legacy route.
    if (SUCCEEDED(DXGIFactory2->CreateSwapChainForHwnd(D3DDevice.Get(), window, &desc, nullptr, nullptr,
                                                       swapChain1.Put())))
      return false;
    swapChain1.Reset();
  }
  auto legacy = [&](IDXGIFactory1* factory) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = UINT(width);
    desc.BufferDesc.Height = UINT(height);
    desc.BufferDesc.Format = kHtD2DFormat;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
    return factory->CreateSwapChain(D3DDevice.Get(), &desc, swapChain.Put());
  };
  IDXGIFactory1* factory = GetDXGIFactory();
  if (!factory) return false;
  HRESULT hr = legacy(factory);
  if (SUCCEEDED(hr)) return false;
  swapChain.Reset();
  // Other errors are not raised: both outputs are null and the devices stay as they were.
  if (!IsDeviceLost(hr)) return false;
  CreateDevices();
  // CreateDevices has replaced the old factory, so the pointer is fetched again; the lambda reads
  // D3DDevice when called and so uses the new device. The result is true even without a factory,
  // because the devices have changed.
  factory = GetDXGIFactory();
  if (!factory) return true;
  hr = legacy(factory);
  if (FAILED(hr)) {
    swapChain.Reset();
    HtRaiseOleError(hr);
  }
  return true;
}

bool THtD2DHelper::CreateTargetBitmap(ID2D1DeviceContext* context, IDXGISwapChain* swapChain,
                                      TComPtr<ID2D1Bitmap1>& bitmap) {
  bitmap.Reset();
  if (!context || !swapChain) return false;
  TComPtr<IDXGISurface> surface;
  if (FAILED(swapChain->GetBuffer(0, __uuidof(IDXGISurface), surface.PutVoid()))) return false;
  D2D1_BITMAP_PROPERTIES1 props{};
  props.pixelFormat = D2DPixelFormat(kHtD2DFormat, D2D1_ALPHA_MODE_IGNORE);
  props.dpiX = props.dpiY = kHtD2DDpi;
  // The back buffer was made for output only, so its bitmap can be a target but not a source for
  // drawing. At 96 DPI one unit is one pixel.
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
  return SUCCEEDED(context->CreateBitmapFromDxgiSurface(surface.Get(), &props, bitmap.Put()));
}

IWICImagingFactory* THtD2DHelper::GetWICFactory() {
  // Image loaders may ask from their own threads.
  std::lock_guard guard(Lock);
  // CoCreateInstance needs COM initialised on the calling thread. The caller gets a borrowed
  // pointer; the helper keeps the reference.
  if (!wicFactory_)
    HtOleCheck(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                __uuidof(IWICImagingFactory), wicFactory_.PutVoid()));
  return wicFactory_.Get();
}

THtD2DHelper& GetD2DHelper() {
  std::unique_ptr<THtD2DHelper>& helper = Singleton();
  if (!helper) helper = std::make_unique<THtD2DHelper>();
  return *helper;
}

IDWriteFactory* GetDWriteFactory() { return GetD2DHelper().DWriteFactory.Get(); }

// Pointers borrowed from the helper must not be used after this unless the holder added a
// reference. The next GetD2DHelper call builds a new helper.
void HtFreeD2DHelper() { Singleton().reset(); }

D2D1_RENDER_TARGET_PROPERTIES D2DRenderTargetProperties(D2D1_RENDER_TARGET_TYPE type, D2D1_PIXEL_FORMAT format,
                                                        float dpiX, float dpiY, D2D1_RENDER_TARGET_USAGE usage,
                                                        D2D1_FEATURE_LEVEL level) {
  D2D1_RENDER_TARGET_PROPERTIES p;
  p.type = type;
  p.pixelFormat = format;
  p.dpiX = dpiX;
  p.dpiY = dpiY;
  p.usage = usage;
  p.minLevel = level;
  return p;
}

// Points are row vectors, so a acts first. If a moves x by 10 and b doubles, _31 is 10 * 2 + 0 * 0
// + 0 = 20; x = 1 then gives 1 * 2 + 20 = 22, the same as (1 + 10) * 2.
D2D1_MATRIX_3X2_F D2DMultiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  D2D1_MATRIX_3X2_F r;
  r._11 = a._11 * b._11 + a._12 * b._21;
  r._12 = a._11 * b._12 + a._12 * b._22;
  r._21 = a._21 * b._11 + a._22 * b._21;
  r._22 = a._21 * b._12 + a._22 * b._22;
  r._31 = a._31 * b._11 + a._32 * b._21 + b._31;
  r._32 = a._31 * b._12 + a._32 * b._22 + b._32;
  return r;
}

D2D1_MATRIX_3X2_F D2DRotation(float degrees, D2D1_POINT_2F center) {
  D2D1_MATRIX_3X2_F m = D2DIdentity();
  if (auto rotate = HtD2DEntryPoints().D2D1MakeRotateMatrix) rotate(degrees, center, &m);
  return m;
}

}  // namespace ht
