// THtFloatWindow, THtFloatForm and THtBalloonHint over Qt tool windows.
#include "viewer/htfloatwindow.h"

#include <QGuiApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "base/htutils_colors.h"
#include "css/htmlcss_sheet.h"
#include "markup/htmlpars_nodelist.h"
#include "viewer/htmlpanel.h"

namespace ht {

namespace {

constexpr const char16_t* kFloatPanelStyles =
    u"body {font-family: 'Segoe UI'; font-size: 10pt; padding: 10px 10px; }  table {border-collapse: collapse}";
// The hint's own rule: margins around the text, no wrapping, and a box
// that shrinks to the text so that the window can be sized to it.
constexpr const char16_t* kHintStyles = u".hint {margin: 8px 8px; white-space: nowrap; display: inline-block}";

// A point in the gap between two monitors belongs to no screen, so the nearest one by
// straight-line distance is taken. With no screen at all, a fixed rectangle still gives
// UpdateBounds something to place against.
QRect ScreenRectAt(QPoint P) {
  QScreen* screen = QGuiApplication::screenAt(P);
  if (!screen) {
    // The nearest screen.
    int64_t best = -1;
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      // Zero while P lies within the screen's horizontal span. QRect::right() is the last pixel
      // inside, so a screen spanning 0 to 1919 and P.x() 2000 give 81.
      const int64_t dx = std::max({g.left() - P.x(), 0, P.x() - g.right()});
      const int64_t dy = std::max({g.top() - P.y(), 0, P.y() - g.bottom()});
      if (best < 0 || dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        screen = s;
      }
    }
  }
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// ---- THtFloatForm ---------------------------------------------------------------

THtFloatForm::THtFloatForm(QWidget* Owner, int32_t ExtraClassStyle)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowStaysOnTopHint |
                         ((ExtraClassStyle & THtFloatWindow::kDropShadowStyle) ? Qt::WindowType(0)
                                                                                 : Qt::NoDropShadowWindowHint)),
      ExtraClassStyle(ExtraClassStyle) {
  // Clicking the window never takes the focus from the editor.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

// Runs while the child panel still exists. A holder that deletes the form itself clears
// OnDestroyed first, so the callback reports only destruction from elsewhere.
THtFloatForm::~THtFloatForm() {
  if (OnDestroyed) OnDestroyed();
}

// ---- THtFloatWindow -------------------------------------------------------------

THtFloatWindow::THtFloatWindow(QWidget* Owner) : owner_(Owner) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) PixelsPerInch = int32_t(screen->logicalDotsPerInch());
  if (PixelsPerInch <= 0) PixelsPerInch = 96;
  // ShowTimerObj times both the delay before a fade-in and the delay before a hide; State tells
  // ShowTimer which one ended.
  ShowTimerObj.setInterval(50);
  FadeTimerObj.setInterval(10);
  AutoHideTimerObj.setInterval(300);
  SlideTimerObj.setInterval(10);
  connect(&ShowTimerObj, &QTimer::timeout, this, [this] { ShowTimer(); });
  connect(&FadeTimerObj, &QTimer::timeout, this, [this] { FadeTimer(); });
  connect(&AutoHideTimerObj, &QTimer::timeout, this, [this] { AutoHideTimer(); });
  connect(&SlideTimerObj, &QTimer::timeout, this, [this] { SlideTimer(); });
  // The origin is shared by all windows and set at the first call. Only differences between two
  // readings are used, so its value does not matter.
  Clock = [] {
    static const auto start = std::chrono::steady_clock::now();
    return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                       .count());
  };
  CursorPos = [] { return QCursor::pos(); };
}

// destroying_ makes Hide(true) stop the timers without touching the form's visibility. The form is
// then deleted with its callback cleared.
THtFloatWindow::~THtFloatWindow() {
  destroying_ = true;
  Hide(true);
  if (form_) {
    form_->OnDestroyed = nullptr;
    form_.reset();
  }
}

void THtFloatWindow::SetAutoSize(bool Value) { AutoSize = Value; }

// Rounds up before scaling so that a fraction of a CSS pixel is not cut off: 99.2 at 144 DPI
// becomes 100, then 150.
int32_t THtFloatWindow::ScalePixels(float Value) const {
  return MulDiv(int32_t(std::ceil(Value)), PixelsPerInch, 96);
}

// Each call builds a new form and panel, lays the content out and places it through UpdateBounds,
// and only then shows it. A call during a pending delayed show is dropped; in other states the
// previous window is hidden at once and replaced.
void THtFloatWindow::ShowHTML(int32_t X, int32_t Y, int32_t Width, int32_t Height, const WString& HTML,
                              THtDocument* SourceDocument, uint8_t Mode) {
  if (State == 1) return;  // a delayed show is pending
  // Hide(true) does not stop this timer, which may still be counting down the hide of the previous
  // window.
  ShowTimerObj.stop();
  if (State != 0) Hide(true);
  if (form_) {
    form_->OnDestroyed = nullptr;
    form_.reset();
  }
  panel_ = nullptr;
  form_ = std::make_unique<THtFloatForm>(owner_, DropShadow ? kDropShadowStyle : 0);
  // The form is also a Qt child of owner_, which deletes it when it goes first. Without this
  // handler the unique_ptr would delete it a second time.
  form_->OnDestroyed = [this] {
    // Destroyed from outside: forgotten, not freed again.
    (void)form_.release();
    panel_ = nullptr;
  };
  State = 1;
  form_->resize(2000, 2000);
  Alpha = 80;
  AnchorPoint = QPoint(X, Y);
  LayoutWidth = Width;
  FixedHeight = Height;

  panel_ = new THtPanel(form_.get());
  panel_->AllowFocus = AllowPanelFocus;
  panel_->OnUrlClick = [this](TElement* E) {
    if (OnUrlClick) OnUrlClick(E);
  };
  panel_->SetVerticalScrollBar(THtScrollbar::hsbAuto);
  panel_->SetHorizontalScrollBar(THtScrollbar::hsbAuto);
  panel_->setGeometry(form_->rect());
  // Set before SetHTML, so that pictures and URLs requested while the content loads already go
  // through the source document's handlers.
  if (SourceDocument) {
    panel_->OnGetImage = SourceDocument->OnGetImage;
    panel_->OnGetURL = SourceDocument->OnGetURL;
  }
  panel_->WebLoading = PanelWebLoading;
  panel_->BackgroundImageLoading = PanelBackgroundImageLoading;
  panel_->SetStyles(kFloatPanelStyles);
  panel_->SetHTML(HTML);
  panel_->SetPixelsPerInch(PixelsPerInch);

  // Has to come before the tests of Mode, because it may turn 3 into 2, and before PlaceForSlide,
  // which works from the target_ set here.
  UpdateBounds(Mode, false);
  BlurBehind = EnableBlurBehind(form_.get(), 0x01AAAAAA);
  if (panel_->Document) panel_->Document->BackgroundColor = LookupSystemColorName("window");

  if (Mode == 2 || Mode == 3) {
    form_->setWindowOpacity(1.0);
    Alpha = 255;
    slideMode_ = Mode;
    slideStart_ = Clock();
    State = 2;
    // Shrinks the form to its first strip before it is shown; otherwise the full window would
    // flash up ahead of the slide.
    PlaceForSlide();
    ShowForm();
    SlideTimerObj.start();
  } else if (Mode == 1) {
    ShowTimerObj.start();
  } else {
    State = 2;
    form_->setWindowOpacity(1.0);
    ShowForm();
  }
  if (panel_ && panel_->Document)
    panel_->Document->OnSizeChanged = [this](THtDocument*) { DocumentSizeChanged(); };
  AutoHideTimerObj.start();
}

void THtFloatWindow::ShowForm() {
  if (!form_) return;
  form_->show();
  form_->raise();
}

// Lays the document out, derives the window size from its extent and moves form and panel there.
// Mode is changed from 3 to 2 when the window has to go above the anchor.
void THtFloatWindow::UpdateBounds(uint8_t& Mode, bool KeepNearCursor) {
  if (!form_ || !panel_ || !panel_->Document) return;
  THtDocument& doc = *panel_->Document;
  // A size change reported during layout would otherwise come back here through
  // DocumentSizeChanged and recurse.
  doc.OnSizeChanged = nullptr;
  // The layout width is in CSS pixels; the document is laid out in the
  // window's device pixels.
  const int32_t layoutDevice = ScalePixels(float(LayoutWidth));
  doc.LayoutSize(layoutDevice, 1);
  if (FitToContent && AutoSize && doc.Body) {
    // The widest line of the content (its max-content width) with the
    // edges around it, in device pixels.
    TElement& body = *doc.Body;
    const double css = double(body.GetMaxContentWidth()) + body.GetHorzPadding() + body.GetHorzMarginBorder() +
                       doc.GetHorzPadding() + doc.GetHorzMarginBorder();
    // Rounded up so that the widest line still fits: 200.5 CSS pixels at 144 DPI are 300.75, laid
    // out at 301.
    const int32_t natural = int32_t(std::ceil(css * PixelsPerInch / 96.0));
    if (natural > 0 && natural < layoutDevice) doc.LayoutSize(natural, 1);
  }
  // While the geometry changes below, size changes reach only the panel; the handler that places
  // the window again returns at the end.
  doc.OnSizeChanged = [p = panel_](THtDocument*) { p->DoDocumentSizeChanged(); };

  int32_t x = AnchorPoint.x(), y = AnchorPoint.y();
  const QRect monitor = ScreenRectAt(AnchorPoint);
  const float cw = float(doc.ExtentWidth), ch = float(doc.ExtentHeight);
  int32_t w = AutoSize ? ScalePixels(cw) + 2 : ScalePixels(std::min(float(LayoutWidth), cw)) + 2;
  const int32_t h = AutoSize || FixedHeight < 1 ? ScalePixels(ch) + 2 : FixedHeight + 2;
  // Below the middle of the screen with no room underneath: above the point.
  if (y - monitor.top() > monitor.height() / 2 && y + h >= monitor.top() + monitor.height()) {
    // With a 1080 pixel high screen at 96 DPI, y 900 and h 300, y becomes 574 and the window ends
    // 26 pixels above the point. For taller content both this shift and H are capped from half the
    // screen, which keeps the same gap.
    y -= std::min(h + ScalePixels(26), monitor.height() / 2);
    if (Mode == 3) Mode = 2;
  }
  const int32_t H = std::min(ScalePixels(ch) + 2, monitor.height() / 2 - ScalePixels(26));
  // True only when the height was capped below the content, since an uncapped H is 2 pixels more
  // than the content.
  if (H < ScalePixels(ch)) w += 20;  // room for the vertical scroll bar
  // Keeps a window that changes size under the mouse close to it, so that AutoHideTimer does not
  // take the mouse for gone. With the cursor at x 500, a left edge at 510 moves to 490.
  if (KeepNearCursor) {
    const QPoint c = CursorPos();
    if (x + 10 > c.x()) x = c.x() - 10;
    if (x + w - 1 < c.x()) x = c.x() - w;
    if (y + 10 > c.y()) y = c.y() - 10;
    if (y + H - 10 < c.y()) y = c.y() - H + 10;
  }
  if (x + w > monitor.left() + monitor.width()) x = monitor.left() + monitor.width() - w;
  target_ = QRect(x, y, w, H);
  if (FitToContent) {
    // Bars the panel showed before it had its size would leave its view
    // too small for content that fits: they are worked out anew.
    panel_->horizontalScrollBar()->setRange(0, 0);
    panel_->verticalScrollBar()->setRange(0, 0);
  }
  form_->setGeometry(target_);
  panel_->setGeometry(0, 0, w, H);
  if (FitToContent && panel_->isVisible()) panel_->UpdateScrollBars();
  doc.OnSizeChanged = [this](THtDocument*) { DocumentSizeChanged(); };
}

// With AutoSize the whole window is fitted again, staying near the cursor if the mouse is there;
// otherwise the window keeps its bounds and only the panel reacts.
void THtFloatWindow::DocumentSizeChanged() {
  if (!panel_) return;
  if (AutoSize) {
    uint8_t mode = State;  // a copy: placing never changes the state
    UpdateBounds(mode, MouseInside(false));
  } else {
    panel_->DoDocumentSizeChanged();
  }
}

// Unless Exact, a border of 30 pixels around the form counts as inside. During a slide the form is
// only the strip shown so far.
bool THtFloatWindow::MouseInside(bool Exact) const {
  if (!form_) return false;
  QRect r = form_->geometry();
  if (!Exact) r.adjust(-30, -30, 30, 30);
  return r.contains(CursorPos());
}

// An immediate hide resets the state but keeps the form object until the next ShowHTML or the
// destructor. A delayed one is refused while the mouse is near or AutoHide is off, and otherwise
// leaves the hiding to ShowTimer.
void THtFloatWindow::Hide(bool Immediately) {
  if (Immediately) {
    AutoHideTimerObj.stop();
    SlideTimerObj.stop();
    FadeTimerObj.stop();
    slideMode_ = 0;
    if (form_ && !destroying_) form_->hide();
    panel_ = nullptr;
    State = 0;
    return;
  }
  if (MouseInside(false) || !AutoHide) return;
  if (State == 1 || State == 2) {
    State = 3;
    ShowTimerObj.start();
  }
}

// Stopped first because a QTimer repeats. In State 0, after an immediate hide, a late tick does
// nothing more.
void THtFloatWindow::ShowTimer() {
  ShowTimerObj.stop();
  if (State == 1 && form_) {
    State = 2;
    Alpha = 80;
    form_->setWindowOpacity(Alpha / 255.0);
    ShowForm();
    FadeTimerObj.start();
  } else if (State == 3) {
    Hide(true);
  }
}

void THtFloatWindow::FadeTimer() {
  // From 80 in steps of 15, full opacity is reached at the twelfth tick, about 120 ms.
  Alpha = std::min(Alpha + 15, 255);
  if (form_) form_->setWindowOpacity(Alpha / 255.0);
  if (Alpha >= 255) FadeTimerObj.stop();
}

void THtFloatWindow::AutoHideTimer() {
  if (!form_) {
    AutoHideTimerObj.stop();
    return;
  }
  const bool inside = MouseInside(false);
  // After the mouse leaves, the first tick outside only records it and the next one hides. A
  // running ShowTimerObj means a show or hide is already pending, which must not be disturbed.
  if (!inside && !MouseWasInside && !ShowTimerObj.isActive()) Hide(false);
  MouseWasInside = inside;
}

void THtFloatWindow::PlaceForSlide() {
  if (!form_ || !panel_) return;
  const int64_t elapsed = std::clamp<int64_t>(Clock() - slideStart_, 0, kSlideMs);
  const int32_t H = target_.height(), w = target_.width();
  // Half way through, at 50 of 100 ms, a 200 pixel high window shows 100. At least one pixel is
  // kept so that the form never has an empty size.
  const int32_t shown = std::max<int32_t>(1, int32_t(int64_t(H) * elapsed / kSlideMs));
  if (slideMode_ == 3) {
    // Downwards: the bottom of the content enters first at the top edge.
    form_->setGeometry(target_.x(), target_.y(), w, shown);
    panel_->move(0, shown - H);
  } else {
    // Upwards: the top of the content enters first at the bottom edge.
    form_->setGeometry(target_.x(), target_.y() + H - shown, w, shown);
    panel_->move(0, 0);
  }
}

void THtFloatWindow::SlideTimer() {
  if (!slideMode_) {
    SlideTimerObj.stop();
    return;
  }
  PlaceForSlide();
  if (Clock() - slideStart_ >= kSlideMs) {
    SlideTimerObj.stop();
    slideMode_ = 0;
    // The clock is read again after PlaceForSlide, which may have placed a slightly earlier step,
    // so the final bounds are set exactly.
    if (form_) form_->setGeometry(target_);
    if (panel_) panel_->move(0, 0);
  }
}

bool EnableBlurBehind(QWidget*, uint32_t) { return false; }

// ---- THtBalloonHint ---------------------------------------------------------------

THtBalloonHint::THtBalloonHint(QWidget* Parent)
    : QWidget(Parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  if (QScreen* screen = QGuiApplication::primaryScreen()) PixelsPerInch = int32_t(screen->logicalDotsPerInch());
  if (PixelsPerInch <= 0) PixelsPerInch = 96;
}

THtBalloonHint::~THtBalloonHint() = default;

// The document is rebuilt only when HintHTML differs from BuiltHTML; changing Styles or the
// handlers alone leaves an existing one as it was. The resolution is applied on every call.
void THtBalloonHint::CreateDocument() {
  if (HintHTML != BuiltHTML) Document.reset();
  if (!Document) {
    Document = std::make_unique<THtDocument>(HtDefaultCanvasClass(), true);
    THtDocument& d = *Document;
    d.TextColor = 0xAA000000;
    d.BackgroundColor = 0x00FFFFFF;
    d.DefaultFontSize = 12.0f;
    d.StyleSheet->AddCSS(WString(kHintStyles), -1);
    // Added after the hint's own rule, so that host rules of equal specificity override it.
    if (!Styles.empty()) d.StyleSheet->AddCSS(Styles, -1);
    d.OnRepaintRequest = [](THtDocument*) {};
    if (OnGetURL) d.OnGetURL = OnGetURL;
    if (OnGetImage) d.OnGetImage = OnGetImage;
    // HintHTML is inserted as markup, so plain text needs its special characters escaped
    // beforehand. The div is the box ActivateHint measures.
    d.Parse(u"<div class=\"hint\">" + HintHTML + u"</div>");
    d.UpdateStyles();
    BuiltHTML = HintHTML;
    d.Transparent = true;
  }
  Document->SetDPI(PixelsPerInch);
}

void THtBalloonHint::ActivateHint(QPoint ScreenPos) {
  CreateDocument();
  // Laid out wide first for the widest line, then at that width.
  Document->LayoutSize(4000, 1);
  // The hint box shrinks to its text (inline-block): the window is as wide
  // as that box and its margins.
  if (TElement* body = Document->Body) {
    float widest = 0;
    if (THtNodeList* nodes = body->GetNodes())
      for (int32_t i = 0; i < nodes->Count(); ++i)
        if (auto* e = dynamic_cast<TElement*>((*nodes)[i])) widest = std::max(widest, e->GetBoxWidth());
    // Box widths leave out the body's own edges, which the layout width has to include.
    widest += body->GetHorzMarginBorder() + body->GetHorzPadding();
    Document->LayoutSize(std::max(1, int32_t(std::ceil(widest))), 1);
  }
  const int32_t w = MulDiv(Document->ExtentWidth, PixelsPerInch, 96);
  const int32_t h = MulDiv(Document->ExtentHeight, PixelsPerInch, 96);
  setGeometry(ScreenPos.x(), ScreenPos.y(), std::max(w, 1), std::max(h, 1));
  show();
}

void THtBalloonHint::paintEvent(QPaintEvent* Event) {
  if (!Document) return;
  const QRect c = Event->rect();
  const TRect rect{0, 0, width(), height()};
  // QWidget inherits QPaintDevice as a second base, so the static_cast adjusts the pointer before
  // it becomes an integer. The clip's right and bottom are exclusive, while QRect's are the last
  // pixels inside, hence the + 1.
  Document->Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(this)), rect, 0, 0, 0,
                  TRect{c.left(), c.top(), c.right() + 1, c.bottom() + 1});
}

}  // namespace ht
