// Floating and docked views of the context panels on Qt.
#include "editor/qt/htmledit_panelview_qt.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "document/htmldraw_document.h"
#include "render/htmldraw_mouse.h"
#include "viewer/htfloatwindow.h"
#include "viewer/htmlpanel.h"

namespace ht {

namespace {

int32_t PanelButtonNumber(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
  }
}

// The panel's events from a viewer control; Alive ends them once the view
// is gone (a window freed later may still deliver one).
void WirePanel(THtPanel& Host, THtEditContextPanel& Panel, const std::shared_ptr<bool>& Alive) {
  std::weak_ptr<bool> alive = Alive;
  THtEditContextPanel* panel = &Panel;
  Host.OnElementClickEx = [alive, panel](TElement* E, Qt::MouseButton Button, uint32_t Shift) {
    if (!alive.expired()) panel->ElementClick(E, PanelButtonNumber(Button), Shift);
  };
  Host.OnElementEnter = [alive, panel](TElement* E) {
    if (!alive.expired()) panel->ElementEnter(E);
  };
  Host.OnElementExit = [alive, panel](TElement* E) {
    if (!alive.expired()) panel->ElementExit(E);
  };
}

// Some window systems (the offscreen one among them) activate every window
// they show. The panel's window hands the activation straight back to the
// window that had it, so that the focus stays in the editor.
class TGiveBackActivation : public QObject {
 public:
  TGiveBackActivation(QObject* Parent, QWidget* Focus) : QObject(Parent), FocusWidget(Focus) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::WindowActivate && FocusWidget) {
      FocusWidget->window()->activateWindow();
      FocusWidget->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QPointer<QWidget> FocusWidget;
};

class TFloatingView : public IHtContextPanelView {
 public:
  TFloatingView(THtEditContextPanel& APanel, QWidget* AOwner) : Panel(APanel), Owner(AOwner) {}
  ~TFloatingView() override { Release(); }

  void ShowAt(int32_t X, int32_t Y, const WString& Html, int32_t Width, int32_t Ppi) override {
    Release();
    Window = new THtFloatWindow(static_cast<QWidget*>(Panel.Owner ? Panel.Owner : Owner));
    Window->DropShadow = Panel.DropShadow;
    Window->AllowPanelFocus = false;  // the editor keeps the keyboard focus
    Window->AutoHide = false;         // only the panel hides it
    Window->PixelsPerInch = Ppi;
    Window->SetAutoSize(Width != 0);
    // A tool bar or list as wide as its items, not a band of the whole
    // width beside them; drop-downs keep the width their items ask for.
    Window->FitToContent = !Panel.ParentItem;
    QWidget* focus = QApplication::focusWidget();
    Window->ShowHTML(DropDownLeft(X, Width, Ppi), Y, Width, 0, Html, nullptr, 0);
    if (THtFloatForm* form = Window->Form(); form && focus)
      form->installEventFilter(new TGiveBackActivation(form, focus));
    if (THtPanel* host = Window->Panel()) {
      host->setFocusPolicy(Qt::NoFocus);
      host->viewport()->setFocusPolicy(Qt::NoFocus);
      WirePanel(*host, Panel, Alive);
    }
  }
  void Embed(const WString& Html) override { ShowAt(0, 0, Html, 0, 96); }
  // A drop-down (a table picker by a bar's right end) that would run past
  // the right edge of its window starts further left, to end at that edge.
  int32_t DropDownLeft(int32_t X, int32_t Width, int32_t Ppi) const {
    auto* owner = static_cast<QWidget*>(Panel.Owner ? Panel.Owner : Owner);
    if (!owner || !Panel.ParentItem || Width <= 0) return X;
    const QRect frame = owner->window()->geometry();
    const int32_t w = int32_t(RoundEven(double(Width) * Ppi / 96.0)) + 2;
    if (X + w - 1 <= frame.right()) return X;
    return std::max(frame.left(), frame.right() - w + 1);
  }
  void Hide() override { Release(); }
  bool IsVisible() const override { return Window && Window->IsVisible(); }
  THtDocument* GetDocument() const override {
    THtPanel* p = Window ? Window->Panel() : nullptr;
    return p ? p->Document.get() : nullptr;
  }
  TPoint ToScreen(TPoint P) const override {
    THtPanel* p = Window ? Window->Panel() : nullptr;
    if (!p) return P;
    const QPoint g = p->viewport()->mapToGlobal(QPoint(P.X, P.Y));
    return {g.x(), g.y()};
  }
  TRect ScreenRect() const override {
    THtFloatForm* f = Window ? Window->Form() : nullptr;
    if (!f || !f->isVisible()) return {};
    const QRect g = f->geometry();
    return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  }
  void SetOpacity(int32_t Alpha) override {
    if (THtFloatForm* f = Window ? Window->Form() : nullptr) f->setWindowOpacity(std::clamp(Alpha, 0, 255) / 255.0);
  }
  void Repaint() override {
    if (THtPanel* p = Window ? Window->Panel() : nullptr) p->InvalidatePanel();
  }
  void SetHeight(int32_t Height) override {
    if (THtFloatForm* f = Window ? Window->Form() : nullptr) f->resize(f->width(), std::max(1, Height));
  }
  THtFloatWindow* GetWindow() const { return Window; }

 private:
  // Hidden at once and freed once the events in progress are over (the
  // panel may hide from inside its own click).
  void Release() {
    if (!Window) return;
    Alive = std::make_shared<bool>(true);
    Window->Hide(true);
    Window->deleteLater();
    Window = nullptr;
  }
  THtEditContextPanel& Panel;
  QWidget* Owner;
  QPointer<THtFloatWindow> Window;
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

class TDockedView : public IHtContextPanelView {
 public:
  TDockedView(THtEditContextPanel& APanel, QWidget* AHost) : Panel(APanel), Host(AHost) {}
  ~TDockedView() override {
    Alive.reset();
    if (Strip) Strip->deleteLater();
  }

  void ShowAt(int32_t, int32_t, const WString& Html, int32_t, int32_t) override { Embed(Html); }
  void Embed(const WString& Html) override {
    if (!Strip) {
      Strip = new THtPanel(Host);
      Strip->hide();
      Strip->AllowFocus = false;
      Strip->setFocusPolicy(Qt::NoFocus);
      Strip->viewport()->setFocusPolicy(Qt::NoFocus);
      Strip->SkipKeyHandling = true;
      Strip->TouchScroll = false;
      Strip->SetVerticalScrollBar(THtScrollbar::hsbNone);
      Strip->SetHorizontalScrollBar(THtScrollbar::hsbNone);
      WirePanel(*Strip, Panel, Alive);
    }
    Strip->setGeometry(0, Host->height() - Strip->height(), Host->width(), std::max(1, Strip->height()));
    Strip->SetHTML(Html);
    if (Strip->Document) Strip->Document->OnSizeChanged = nullptr;
    Strip->SetAutoHeight(true);
    Place();
    Strip->show();
  }
  void Hide() override {
    if (Strip) Strip->hide();
  }
  bool IsVisible() const override { return Strip && Strip->isVisible(); }
  THtDocument* GetDocument() const override { return Strip ? Strip->Document.get() : nullptr; }
  TPoint ToScreen(TPoint P) const override {
    if (!Strip) return P;
    const QPoint g = Strip->viewport()->mapToGlobal(QPoint(P.X, P.Y));
    return {g.x(), g.y()};
  }
  TRect ScreenRect() const override {
    if (!IsVisible()) return {};
    const QPoint g = Strip->mapToGlobal(QPoint(0, 0));
    return {g.x(), g.y(), g.x() + Strip->width(), g.y() + Strip->height()};
  }
  void Repaint() override {
    if (Strip) Strip->InvalidatePanel();
  }
  // Keeps the strip along the host's bottom edge.
  void Place() {
    if (!Strip) return;
    const int32_t h = Strip->height();
    Strip->setGeometry(0, std::max(0, Host->height() - h), Host->width(), h);
    Strip->raise();
  }
  THtPanel* GetStrip() const { return Strip; }

 private:
  THtEditContextPanel& Panel;
  QWidget* Host;
  QPointer<THtPanel> Strip;
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

}  // namespace

THtContextViewFactory MakeQtContextViewFactory(QWidget* Owner, QWidget* DockHost) {
  QPointer<QWidget> owner(Owner), dockHost(DockHost);
  return [owner, dockHost](THtEditContextPanel& Panel, bool Docked) -> std::unique_ptr<IHtContextPanelView> {
    if (Docked && dockHost) return std::make_unique<TDockedView>(Panel, dockHost.data());
    return std::make_unique<TFloatingView>(Panel, owner.data());
  };
}

THtPanel* DockedPanelOf(IHtContextPanelView* View) {
  auto* d = dynamic_cast<TDockedView*>(View);
  return d ? d->GetStrip() : nullptr;
}

THtFloatWindow* FloatWindowOf(IHtContextPanelView* View) {
  auto* f = dynamic_cast<TFloatingView*>(View);
  return f ? f->GetWindow() : nullptr;
}

}  // namespace ht
