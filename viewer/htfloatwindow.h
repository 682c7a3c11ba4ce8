// Small frameless windows that show HTML beside a point on the screen.
//
// THtFloatWindow owns one floating tool window (THtFloatForm holding a
// THtPanel) at a time: it places it beside a screen point within that
// point's screen, shows it at once, after a short delay with a fade, or
// sliding in, and hides it once the mouse has stayed away. The windows never
// take the focus. Timers are Qt timers whose handlers are public, and the
// slide reads Clock, so tests step them by hand. Placing windows needs a
// window system that lets clients place them (X11); Wayland ignores the
// position.
//
// THtBalloonHint renders a short HTML text in its own document for a hint
// window; its owner sizes and paints it.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "document/htmldraw_document.h"

namespace ht {

class THtPanel;

class THtFloatForm : public QWidget {
 public:
  // ExtraClassStyle 0x20000 asks for the system's drop shadow.
  THtFloatForm(QWidget* Owner, int32_t ExtraClassStyle);
  ~THtFloatForm() override;
  int32_t ExtraClassStyle = 0;
  std::function<void()> OnDestroyed;
};

class THtFloatWindow : public QObject {
 public:
  static constexpr int32_t kDropShadowStyle = 0x20000;
  static constexpr int32_t kSlideMs = 100;

  explicit THtFloatWindow(QWidget* Owner = nullptr);
  ~THtFloatWindow() override;

  std::function<void(TElement*)> OnUrlClick;
  bool PanelWebLoading = false;
  bool AutoSize = true;
  bool PanelBackgroundImageLoading = true;
  bool AllowPanelFocus = true;
  bool MouseWasInside = false;
  int32_t PixelsPerInch = 96;
  bool DropShadow = false;
  bool AutoHide = true;
  bool BlurBehind = false;
  // With AutoSize: content narrower than the layout width is laid out
  // again at its own width, and the window is that wide.
  bool FitToContent = false;
  // 0 hidden, 1 waiting to show, 2 shown, 3 waiting to hide.
  uint8_t State = 0;
  int32_t Alpha = 255;  // fade-in counter, 80 to 255
  QPoint AnchorPoint;
  int32_t LayoutWidth = 0, FixedHeight = 0;
  // Milliseconds of a monotonic clock (the slide) and the cursor's screen
  // position; tests replace both.
  std::function<int64_t()> Clock;
  std::function<QPoint()> CursorPos;

  THtFloatForm* Form() const { return form_.get(); }
  THtPanel* Panel() const { return panel_; }
  void SetAutoSize(bool Value);

  // Shows HTML beside the screen point (X, Y), laid out Width CSS pixels
  // wide. Mode: 0 at once, 1 after the show timer with a fade, 2 sliding
  // upwards, 3 sliding downwards (2 when the window goes above the point).
  void ShowHTML(int32_t X, int32_t Y, int32_t Width, int32_t Height, const WString& HTML,
                THtDocument* SourceDocument, uint8_t Mode);
  void Hide(bool Immediately);
  bool IsVisible() const { return State == 1 || State == 2; }
  int32_t GetAlpha() const { return 255; }
  void AfterShow() {}
  void UpdateBounds(uint8_t& Mode, bool KeepNearCursor);
  bool MouseInside(bool Exact) const;
  int32_t ScalePixels(float Value) const;

  // Timer handlers.
  void ShowTimer();
  void FadeTimer();
  void AutoHideTimer();
  void SlideTimer();
  bool SlideRunning() const { return slideMode_ != 0; }

  QTimer ShowTimerObj, FadeTimerObj, AutoHideTimerObj, SlideTimerObj;

 private:
  void DocumentSizeChanged();
  void ShowForm();
  void PlaceForSlide();

  QWidget* owner_;
  std::unique_ptr<THtFloatForm> form_;
  THtPanel* panel_ = nullptr;
  QRect target_;  // the form's final bounds
  uint8_t slideMode_ = 0;
  int64_t slideStart_ = 0;
  bool destroying_ = false;
};

// Blurred translucent backgrounds are not available on this platform: false.
bool EnableBlurBehind(QWidget* Window, uint32_t GradientColor);

class THtBalloonHint : public QWidget {
 public:
  explicit THtBalloonHint(QWidget* Parent = nullptr);
  ~THtBalloonHint() override;
  bool AlwaysBottom = false;  // kept for hosts; no operation reads it
  TGetImageEvent OnGetImage;
  TGetUrlEvent OnGetURL;
  WString Styles;    // extra style sheet text
  WString HintHTML;  // the text to show
  WString BuiltHTML;  // the text the current document was built from
  int32_t PixelsPerInch = 96;
  std::unique_ptr<THtDocument> Document;
  // Builds the document for HintHTML (again when it changed since), and
  // sets its resolution.
  void CreateDocument();
  // Lays the hint out, sizes the window to it and shows it without
  // activation with its top left at the screen point.
  void ActivateHint(QPoint ScreenPos);
  void HideHint() { hide(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

}  // namespace ht
