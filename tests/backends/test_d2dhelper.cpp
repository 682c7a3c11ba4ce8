// The Direct2D device helper: devices and factories, the WARP fallback, a
// retry after a failed creation, and a DC render target bound to a DIB.
#include <gtest/gtest.h>

#include "backends/htcanvasgdip_bitmap.h"
#include "backends/htdirect2d.h"

namespace ht {
namespace {

// Swaps functions in the shared table of Direct3D and Direct2D entry points and checks how the
// device helper is built, rebuilt and used. SetUp copies the table; TearDown puts it back before
// freeing the helper, so nothing made through a replaced function reaches the next test. The
// helper is built on demand: a test frees it, changes the table, and its next GetD2DHelper call
// goes through the new entry. The tests of the matrix and colour records need no device and so do
// without the fixture.
class D2DHelper : public testing::Test {
 protected:
  void SetUp() override { saved_ = HtD2DEntryPoints(); }
  void TearDown() override {
    HtD2DEntryPoints() = saved_;
    HtFreeD2DHelper();
  }
  // A lambda converts to a plain function pointer only when it captures nothing, so it cannot
  // reach saved_. This static carries the real function to it.
  static THtD2DEntryPoints::TD3D11CreateDevice& RealCreate() {
    static THtD2DEntryPoints::TD3D11CreateDevice real = nullptr;
    return real;
  }
  THtD2DEntryPoints saved_;
};

TEST_F(D2DHelper, CreatesEveryDeviceAndFactory) {
  ASSERT_NE(HtD2DEntryPoints().D3D11CreateDevice, nullptr);
  THtD2DHelper& h = GetD2DHelper();
  EXPECT_EQ(&h, &GetD2DHelper());  // one helper per process
  EXPECT_TRUE(h.D3DDevice);
  EXPECT_TRUE(h.D3DContext);
  EXPECT_TRUE(h.Factory);
  EXPECT_TRUE(h.DXGIDevice);
  EXPECT_TRUE(h.Adapter);
  EXPECT_TRUE(h.DWriteFactory);
  EXPECT_EQ(GetDWriteFactory(), h.DWriteFactory.Get());
  EXPECT_NE(h.GetDXGIFactory(), nullptr);
  if (h.Factory1) {  // Direct2D 1.1: the factory is the 1.1 factory, with a device
    EXPECT_EQ(static_cast<ID2D1Factory*>(h.Factory1.Get()), h.Factory.Get());
    EXPECT_TRUE(h.D2DDevice);
    EXPECT_TRUE(h.DeviceContext);
  }
  // SUCCEEDED also accepts S_FALSE, which a thread with COM already running gets; that too must be
  // balanced by CoUninitialize.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  EXPECT_NE(h.GetWICFactory(), nullptr);
  HtFreeD2DHelper();  // releases the imaging factory before COM goes
  CoUninitialize();
}

TEST_F(D2DHelper, FallsBackToWarpWithoutAHardwareDevice) {
  RealCreate() = saved_.D3D11CreateDevice;
  HtD2DEntryPoints().D3D11CreateDevice = [](IDXGIAdapter* a, D3D_DRIVER_TYPE type, HMODULE m, UINT flags,
                                            const D3D_FEATURE_LEVEL* levels, UINT count, UINT sdk,
                                            ID3D11Device** device, D3D_FEATURE_LEVEL* level,
                                            ID3D11DeviceContext** context) -> HRESULT {
    // Only the hardware request fails. The WARP request goes on to the real function, so
    // DriverType tells which attempt made the device.
    if (type == D3D_DRIVER_TYPE_HARDWARE) return DXGI_ERROR_UNSUPPORTED;
    return RealCreate()(a, type, m, flags, levels, count, sdk, device, level, context);
  };
  HtFreeD2DHelper();
  try {
    THtD2DHelper& h = GetD2DHelper();
    EXPECT_EQ(h.DriverType, D3D_DRIVER_TYPE_WARP);
    EXPECT_TRUE(h.D3DDevice);
    EXPECT_TRUE(h.Factory);
  } catch (const EOleSysError& e) {
    // Wine has no WARP driver: the fallback ran and reported the failure.
    GTEST_SKIP() << "Wine gap: no WARP Direct3D device (" << e.what() << ")";
  }
}

TEST_F(D2DHelper, RetriesAfterAFailedCreation) {
  HtFreeD2DHelper();
  // Fails for every driver type, so the WARP fallback cannot rescue the creation and E_FAIL
  // reaches the caller.
  HtD2DEntryPoints().D3D11CreateDevice = [](IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*,
                                            UINT, UINT, ID3D11Device**, D3D_FEATURE_LEVEL*,
                                            ID3D11DeviceContext**) -> HRESULT { return E_FAIL; };
  try {
    GetD2DHelper();
    FAIL() << "no device, yet a helper";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode, E_FAIL);
  }
  HtD2DEntryPoints().D3D11CreateDevice = nullptr;  // a missing export fails the same way, never called
  EXPECT_THROW(GetD2DHelper(), EOleSysError);
  HtD2DEntryPoints() = saved_;
  // The two failures must leave nothing behind: with the table restored, the same call builds a
  // working helper.
  EXPECT_TRUE(GetD2DHelper().D3DDevice);
}

TEST_F(D2DHelper, DCRenderTargetDrawsIntoADib) {
  THtBitmapGP bitmap(16, 8, true);
  TComPtr<ID2D1DCRenderTarget> target = GetD2DHelper().CreateDCRenderTarget();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->GetAntialiasMode(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  EXPECT_EQ(target->GetTextAntialiasMode(), D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  const RECT all{0, 0, 16, 8};
  ASSERT_EQ(target->BindDC(bitmap.DC, &all), S_OK);
  target->BeginDraw();
  const D2D1_COLOR_F red = D2DColor(0x80FF0000);
  target->Clear(&red);  // replaces: half-transparent red, premultiplied
  TComPtr<ID2D1SolidColorBrush> brush;
  const D2D1_COLOR_F blue = D2DColor(0xFF0000FF);
  ASSERT_EQ(target->CreateSolidColorBrush(&blue, nullptr, brush.Put()), S_OK);
  // Right and bottom edges are exclusive: columns 8 to 15 and rows 0 to 3 turn blue, so row 4 of
  // column 15 keeps the red.
  const D2D1_RECT_F part = D2DRectF(8, 0, 16, 4);
  target->FillRectangle(&part, brush.Get());
  ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
  const THtPixels32 px = bitmap.Pixels();
  // Premultiplying scales red by alpha: 0xFF x 0x80 / 0xFF = 0x80, hence 0x80800000.
  EXPECT_EQ(px.Row(7)[0], 0x80800000u);
  EXPECT_EQ(px.Row(0)[15], 0xFF0000FFu);
  EXPECT_EQ(px.Row(4)[15], 0x80800000u);
}

TEST(D2DRecords, MatricesCombineInOrder) {
  const D2D1_MATRIX_3X2_F scale{{{2, 0, 0, 3, 0, 0}}};
  // The other order would scale the move as well, giving 20 and 60 in the last row.
  const D2D1_MATRIX_3X2_F m = D2DMultiply(scale, D2DTranslation(10, 20));  // scale, then move
  EXPECT_FLOAT_EQ(m._11, 2);
  EXPECT_FLOAT_EQ(m._22, 3);
  EXPECT_FLOAT_EQ(m._31, 10);
  EXPECT_FLOAT_EQ(m._32, 20);
  const D2D1_MATRIX_3X2_F r = D2DRotation(90, D2DPoint(0, 0));
  EXPECT_NEAR(r._11, 0, 1e-6);
  EXPECT_NEAR(r._12, 1, 1e-6);
  const D2D1_COLOR_F c = D2DColor(0x80FF0000);
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0);
  // The colour record is not premultiplied: red stays 1 beside an alpha of 128/255.
  EXPECT_NEAR(c.a, 128.0 / 255, 1e-6);
}

}  // namespace
}  // namespace ht
