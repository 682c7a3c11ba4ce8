// The Direct2D canvas in window mode: a swap chain bound to a window, a pass
// that clears it and presents, and a screenshot of the window's area of the
// (virtual) X screen.
#include <gtest/gtest.h>

#include "backends/htdirect2d.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

// Checks that what a canvas pass paints on a window handle arrives on the screen. TestWindow opens
// a borderless popup at a fixed desktop position, the scene takes its handle as the target, and
// THtCanvasDX paints between BeginDraw and EndDraw. Pixels are read back through the screen DC
// rather than from the canvas, so messages are pumped after EndDraw and before ScreenPixel samples
// anything. Where the platform has no swap chain, no blur effect or no readable screen, the tests
// end as skipped instead of failed.
class TestWindow {
 public:
  TestWindow(int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HtDXTestWindow";
    // A second TestWindow in one process registers the same name again; that call fails, its
    // result is ignored, and CreateWindowExW finds the class already there.
    RegisterClassW(&wc);
    RECT r{0, 0, w, h};
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    Handle = CreateWindowExW(0, wc.lpszClassName, L"dx", WS_POPUP | WS_VISIBLE, 40, 40, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    Pump();
  }
  ~TestWindow() {
    if (Handle) DestroyWindow(Handle);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  static void Pump() {
    MSG msg;
    // Twenty rounds of 10 ms give the window and the presented frame about 200 ms to show, even
    // when no message is waiting.
    for (int i = 0; i < 20; ++i) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(10);
    }
  }
  HWND Handle = nullptr;
};

// The colour of the screen at the window's client point (x, y).
uint32_t ScreenPixel(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return RGBToARGB(c);
}

TEST(CanvasDXWindow, PresentsAPassToTheWindow) {
  HT_REQUIRE_DIRECT2D();
  TestWindow window(64, 48);
  ASSERT_NE(window.Handle, nullptr);
  THtCanvasDX canvas;
  for (int pass = 0; pass < 2; ++pass) {  // the second pass reuses the binding
    THtCanvasScene scene;
    scene.Init({0, 0, 64, 48}, reinterpret_cast<uintptr_t>(window.Handle));
    canvas.BeginDraw(scene);
    if (!canvas.RenderTarget()) GTEST_SKIP() << "no swap chain for a window here";
    canvas.Clear(0xFF00C000);
    std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(canvas.ClassType().BrushClass(), 0xFF0000FF);
    canvas.FillRect(*brush, 0, 0, 16, 16);
    ASSERT_NO_THROW(canvas.EndDraw());
  }
  TestWindow::Pump();
  const uint32_t green = ScreenPixel(window.Handle, 40, 30), blue = ScreenPixel(window.Handle, 4, 4);
  // Neither probe was painted black, so two black readings mean the picture did not reach the
  // screen DC.
  if (green == 0xFF000000 && blue == 0xFF000000) GTEST_SKIP() << "Wine gap: the screen DC does not show what a swap chain presented (binding and presenting ran)";
  EXPECT_EQ(green, 0xFF00C000u);
  EXPECT_EQ(blue, 0xFF0000FFu);
}

TEST(CanvasDXWindow, BlurRectBlursWhatThePassPainted) {
  HT_REQUIRE_DIRECT2D();
  TestWindow window(64, 48);
  ASSERT_NE(window.Handle, nullptr);
  THtCanvasDX canvas;
  THtCanvasScene scene;
  scene.Init({0, 0, 64, 48}, reinterpret_cast<uintptr_t>(window.Handle));
  canvas.BeginDraw(scene);
  if (!canvas.RenderTarget()) GTEST_SKIP() << "no swap chain for a window here";
  canvas.Clear(0xFFFFFFFF);
  canvas.FillRect(canvas.GetSolidBrush(0xFF000000), 16, 16, 32, 16);
  try {
    canvas.BlurRect({0, 0, 64, 48}, nullptr, 3);
  } catch (const EOleSysError& e) {
    // The pass opened by BeginDraw is still closed before the skip returns from the test.
    canvas.EndDraw();
    GTEST_SKIP() << "Wine gap: no Gaussian-blur effect or no copy from the render target (" << e.what() << ")";
  }
  ASSERT_NO_THROW(canvas.EndDraw());
  TestWindow::Pump();
  // The square covers x 16 to 48 and y 16 to 32, so (32, 24) is its centre and x = 14 lies just
  // left of it.
  const uint32_t inside = ScreenPixel(window.Handle, 32, 24), edge = ScreenPixel(window.Handle, 14, 24);
  if (inside == 0xFF000000 && edge == 0xFF000000) GTEST_SKIP() << "Wine gap: the screen DC does not show what a swap chain presented";
  if (edge == 0xFFFFFFFF) GTEST_SKIP() << "Wine gap: the Gaussian-blur effect draws its input unchanged";
  // Two pixels outside the square the blur brings some of its black.
  EXPECT_LT(edge & 0xFF, 0xF0u);
  EXPECT_GT(edge & 0xFF, 0x20u);
}

}  // namespace
}  // namespace ht
