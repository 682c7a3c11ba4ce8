// The viewer's control host: form-field controls as Qt widgets on the
// panel's viewport (see htmlpanel_controls.h).
#include "viewer/htmlpanel_controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// The length is passed explicitly in both directions, so a zero character inside the text does not
// cut it short.
QString ToQ(const WString& S) { return QString::fromUtf16(S.data(), qsizetype(S.size())); }
WString FromQ(const QString& S) { return WString(reinterpret_cast<const char16_t*>(S.utf16()), size_t(S.size())); }

// Control geometry, font pixel size and picture height all use this one rounding, so they agree at
// fractional zooms.
int32_t RoundToPx(double V) { return int32_t(RoundEven(V)); }

// Keys and mouse buttons share one bit mask. Of the buttons only left and right are passed on; a
// middle button leaves no bit.
uint32_t QtShiftState(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
  uint32_t s = 0;
  if (M & Qt::ShiftModifier) s |= HtShift::ssShift;
  if (M & Qt::ControlModifier) s |= HtShift::ssCtrl;
  if (M & Qt::AltModifier) s |= HtShift::ssAlt;
  if (B & Qt::LeftButton) s |= HtShift::ssLeft;
  if (B & Qt::RightButton) s |= HtShift::ssRight;
  return s;
}

}  // namespace

// One control: its widget, the document whose coordinates it follows, and
// the font it was given in CSS pixels (applied again when the zoom changes).
class THtQtControl : public QObject, public THtPlatformControl {
 public:
  // The control enters itself in the host's list here and leaves it in the destructor, so the list
  // holds live controls only. A scroll area gets its mouse events on its viewport, hence the
  // second filter there.
  THtQtControl(THtQtControlHost* Host, THtDocument* Doc, QWidget* W) : Host(Host), Doc(Doc), Widget(W) {
    Host->Controls.push_back(this);
    W->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(W)) area->viewport()->installEventFilter(this);
    W->setMouseTracking(true);
    W->setFocusPolicy(Qt::StrongFocus);
  }
  // Either side may have gone first: Host is null once the host is destroyed, and Widget is null
  // once Qt deleted it with its parent. The filter comes off before the delete so that events sent
  // while the widget dies, such as a focus loss, no longer reach this half-destroyed object.
  ~THtQtControl() override {
    if (Host) {
      auto& list = Host->Controls;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (Widget) {
      Widget->removeEventFilter(this);
      delete Widget.data();
    }
  }

  // Falls back to 1 without a document or with a zoom of zero or less, so callers can divide by
  // the result.
  float Zoom() const { return Doc && Doc->Zoom > 0 ? Doc->Zoom : 1; }

  // Turns DocRect, in document units, into widget geometry on the viewport.
  void Place() override {
    if (!Widget || !Doc) return;
    const float z = Zoom();
    // A zoom change is noticed here. ApplyFont stores the new zoom, so the font is set once per
    // change and not on each scroll.
    if (z != FontZoom) ApplyFont();
    const float sx = Doc->LayoutContext.ScrollX, sy = Doc->LayoutContext.ScrollY;
    // The scroll is added before scaling, so it is in document units too. With Left 10, ScrollX -4
    // and zoom 1.5, x becomes (10 - 4) * 1.5 = 9.
    const int32_t x = RoundToPx((DocRect.Left + sx) * z), y = RoundToPx((DocRect.Top + sy) * z);
    // The size comes from the unscrolled difference of the edges, not from the rounded position,
    // so scrolling cannot make it flicker by a pixel. It is never below 1.
    const int32_t w = std::max(1, RoundToPx((DocRect.Right - DocRect.Left) * z));
    const int32_t h = std::max(1, RoundToPx((DocRect.Bottom - DocRect.Top) * z));
    const QRect g = Widget->geometry();
    // A control less than two pixels off stays where it is.
    if (std::abs(g.x() - x) > 1 || std::abs(g.y() - y) > 1 || std::abs(g.width() - w) > 1 ||
        std::abs(g.height() - h) > 1)
      Widget->setGeometry(x, y, w, h);
  }
  // Right and bottom are exclusive: x 10 and width 100 give 110, where QRect::right() would give
  // 109.
  TRect GetBounds() const override {
    if (!Widget) return {};
    const QRect g = Widget->geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  }
  int32_t GetNaturalWidth() const override { return Widget ? Widget->sizeHint().width() : 0; }
  int32_t GetNaturalHeight() const override { return Widget ? Widget->sizeHint().height() : 0; }
  // Asks for the widget's own hidden flag, so a shown control counts as visible even while the
  // panel around it is not on screen.
  bool IsVisible() const override { return Widget && !Widget->isHidden(); }
  void SetVisible(bool V) override {
    // Hidden equal to V means the state differs from the wanted one; otherwise nothing is called.
    if (Widget && Widget->isHidden() == V) Widget->setVisible(V);
  }
  bool IsEnabled() const override { return !Widget || Widget->isEnabled(); }
  void SetEnabled(bool V) override {
    if (Widget) Widget->setEnabled(V);
  }
  void SetFocus() override {
    if (Widget) Widget->setFocus(Qt::OtherFocusReason);
  }
  bool HasFocus() const override { return Widget && Widget->hasFocus(); }
  // PixelSize is in CSS pixels, before zoom. The zoom takes part in the comparison because an
  // unchanged font must still be set again when the zoom has changed.
  void SetFont(const std::string& Family, float PixelSize, uint32_t Color) override {
    if (Family == FontFamily && PixelSize == FontPx && Color == FontColor && FontZoom == Zoom()) return;
    FontFamily = Family;
    FontPx = PixelSize;
    FontColor = Color;
    ApplyFont();
  }
  // Background starts at 0, so a first call with 0 (fully transparent) leaves the widget's own
  // palette as it is.
  void SetBackgroundColor(uint32_t C) override {
    if (!Widget || C == Background) return;
    Background = C;
    QPalette p = Widget->palette();
    p.setColor(QPalette::Base, QColor::fromRgba(C));
    Widget->setPalette(p);
  }

  // Not owned; the host's destructor sets it to null in controls that outlive it.
  THtQtControlHost* Host;
  // Not owned. Place and Zoom read through it, so the document must stay alive while the control
  // is in use.
  THtDocument* Doc;
  // The viewport is the widget's parent and may delete it first; the pointer then turns null,
  // which is why the methods test it.
  QPointer<QWidget> Widget;

 protected:
  // Called at the end of ApplyFont, for controls that keep something derived from the font, as the
  // list box does with its pictures.
  virtual void FontApplied() {}

  // Only observes: it returns false throughout, so the widget still handles each event itself.
  // Focus counts only on the widget, not on a scroll area's viewport.
  bool eventFilter(QObject* Object, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::FocusIn:
        if (Object == Widget && OnEnter) OnEnter();
        break;
      case QEvent::FocusOut:
        if (Object == Widget && OnExit) OnExit();
        break;
      case QEvent::MouseMove:
        if (OnMouseMove) {
          auto* m = static_cast<QMouseEvent*>(Event);
          // The event may come from the viewport, which lies inside the frame. With a frame of 1
          // pixel, its point (0, 0) is reported as (1, 1) of the widget.
          const QPoint p = static_cast<QWidget*>(Object)->mapTo(Widget, m->position().toPoint());
          OnMouseMove(p.x(), p.y(), QtShiftState(m->modifiers(), m->buttons()));
        }
        break;
      default:
        break;
    }
    return false;
  }

  void ApplyFont() {
    // Stored before the early return; otherwise Place would see a changed zoom again on each call
    // while no font is set.
    FontZoom = Zoom();
    if (!Widget || FontPx <= 0) return;
    QFont f = Widget->font();
    if (!FontFamily.empty()) f.setFamily(QString::fromStdString(FontFamily));
    // 16 CSS pixels at zoom 1.25 give 20. Qt takes only pixel sizes above zero, hence the lower
    // bound.
    f.setPixelSize(std::max(1, RoundToPx(FontPx * FontZoom)));
    Widget->setFont(f);
    // A colour with zero alpha keeps the palette's text colour. Any other is made opaque:
    // 0x80112233 is set as 0xFF112233.
    if (FontColor >> 24) {
      QPalette p = Widget->palette();
      p.setColor(QPalette::Text, QColor::fromRgba(FontColor | 0xFF000000u));
      p.setColor(QPalette::ButtonText, QColor::fromRgba(FontColor | 0xFF000000u));
      Widget->setPalette(p);
    }
    FontApplied();
  }

  std::string FontFamily;
  float FontPx = 0, FontZoom = 0;
  uint32_t FontColor = 0, Background = 0;
};

namespace {

// ---- Edit -----------------------------------------------------------------------------

class TQtEdit : public THtQtControl {
 public:
  TQtEdit(THtQtControlHost* H, THtDocument* D, QLineEdit* E) : THtQtControl(H, D, E), Edit(E) {
    // Qt sends textChanged for changes made by code too, so a SetText that alters the text also
    // ends in OnChange.
    QObject::connect(E, &QLineEdit::textChanged, this, [this] {
      if (OnChange) OnChange();
    });
  }
  WString GetText() const override { return Edit ? FromQ(Edit->text()) : WString(); }
  void SetText(const WString& T) override {
    // Setting the same text again would move the cursor and drop the undo history, so equal text
    // is skipped.
    if (Edit && Edit->text() != ToQ(T)) Edit->setText(ToQ(T));
  }
  void SetPassword(bool P) override {
    if (Edit) Edit->setEchoMode(P ? QLineEdit::Password : QLineEdit::Normal);
  }
  void SetMaxLength(int32_t N) override {
    // Zero or a negative N means no limit of its own; 32767 is QLineEdit's default.
    if (Edit) Edit->setMaxLength(N > 0 ? N : 32767);
  }
  void SetReadOnly(bool R) override {
    if (Edit) Edit->setReadOnly(R);
  }
  void SetPlaceholder(const WString& T) override {
    if (Edit) Edit->setPlaceholderText(ToQ(T));
  }
  void SetFrame(bool F) override {
    if (Edit) Edit->setFrame(F);
  }
  QPointer<QLineEdit> Edit;
};

// ---- Memo -----------------------------------------------------------------------------

class TQtMemo : public THtQtControl {
 public:
  TQtMemo(THtQtControlHost* H, THtDocument* D, QPlainTextEdit* E) : THtQtControl(H, D, E), Memo(E) {
    // Tab moves on to the next field instead of typing a tab character.
    E->setTabChangesFocus(true);
    QObject::connect(E, &QPlainTextEdit::textChanged, this, [this] {
      if (OnChange) OnChange();
    });
  }
  WString GetText() const override { return Memo ? FromQ(Memo->toPlainText()) : WString(); }
  void SetText(const WString& T) override {
    // As in the edit, equal text is skipped because setPlainText resets the cursor and the undo
    // history.
    if (Memo && Memo->toPlainText() != ToQ(T)) Memo->setPlainText(ToQ(T));
  }
  void SetReadOnly(bool R) override {
    if (Memo) Memo->setReadOnly(R);
  }
  void SetVerticalScrollBar(bool On) override {
    if (Memo) Memo->setVerticalScrollBarPolicy(On ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  }
  void SetFrame(bool F) override {
    if (Memo) Memo->setFrameShape(F ? QFrame::StyledPanel : QFrame::NoFrame);
  }
  QPointer<QPlainTextEdit> Memo;
};

// ---- Drop-down ------------------------------------------------------------------------

class TQtCombo : public THtQtControl {
 public:
  TQtCombo(THtQtControlHost* H, THtDocument* D, QComboBox* C) : THtQtControl(H, D, C), Combo(C) {
    C->setEditable(false);
    C->setMaxVisibleItems(20);
    QObject::connect(C, &QComboBox::currentIndexChanged, this, [this] {
      if (OnChange) OnChange();
    });
  }
  WString GetText() const override { return Combo ? FromQ(Combo->currentText()) : WString(); }
  // Filling an empty combo box makes Qt select its first item, so the index is put back to -1 and
  // the caller chooses with SetItemIndex. These index changes emit signals, so OnChange may run
  // during the call.
  void SetItems(const std::vector<WString>& Items) override {
    if (!Combo) return;
    QStringList list;
    for (const WString& s : Items) list << ToQ(s);
    Combo->clear();
    Combo->addItems(list);
    Combo->setCurrentIndex(-1);
  }
  int32_t GetItemIndex() const override { return Combo ? Combo->currentIndex() : -1; }
  void SetItemIndex(int32_t I) override {
    if (Combo && Combo->currentIndex() != I) Combo->setCurrentIndex(I);
  }
  void SetFrame(bool F) override {
    if (Combo) Combo->setFrame(F);
  }
  QPointer<QComboBox> Combo;
};

// ---- List box of rendered options --------------------------------------------------------

// Each option's HTML as a small document, laid out and painted into a
// picture once per item, width and zoom; measuring and painting reuse it.
struct TOptionPicture {
  QImage Image;
  float Zoom = 0;
  int32_t Width = 0;
};

// Measuring and painting ask for the picture by row and width, so a row is as high as the picture
// drawn in it.
class TOptionDelegate : public QStyledItemDelegate {
 public:
  TOptionDelegate(QObject* Parent, std::vector<TOptionPicture>* Cache, std::function<const TOptionPicture&(int, int)> Get)
      : QStyledItemDelegate(Parent), Cache(Cache), Get(std::move(Get)) {}
  QSize sizeHint(const QStyleOptionViewItem& O, const QModelIndex& I) const override {
    const TOptionPicture& p = Get(I.row(), O.rect.width());
    return {p.Image.width(), p.Image.height()};
  }
  void paint(QPainter* Painter, const QStyleOptionViewItem& O, const QModelIndex& I) const override {
    const bool selected = O.state & QStyle::State_Selected;
    // Painted first: the pictures have a transparent ground, so the highlight shows through behind
    // the option.
    if (selected) Painter->fillRect(O.rect, O.palette.highlight());
    const TOptionPicture& p = Get(I.row(), O.rect.width());
    Painter->drawImage(O.rect.topLeft(), p.Image);
  }
  std::vector<TOptionPicture>* Cache;
  // The reference it returns points into the list's Pictures, which SetItems replaces, so it must
  // not be kept.
  std::function<const TOptionPicture&(int, int)> Get;
};

class TQtList : public THtQtControl {
 public:
  TQtList(THtQtControlHost* H, THtDocument* D, QListView* L) : THtQtControl(H, D, L), List(L) {
    // Must come before selectionModel() is used below, since setModel gives the view a new
    // selection model.
    L->setModel(&Model);
    // Options are rendered HTML and may differ in height, so each row is measured.
    L->setUniformItemSizes(false);
    L->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    L->setItemDelegate(new TOptionDelegate(L, &Pictures, [this](int Row, int Width) -> const TOptionPicture& {
      return Picture(Row, Width);
    }));
    L->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(L->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
      if (OnChange) OnChange();
    });
  }
  // Html, Pictures and the model's rows share one index. The first two are filled before rows are
  // added, because the view may ask for a row's size as soon as it exists.
  void SetItems(const std::vector<WString>& Items) override {
    Html = Items;
    Pictures.assign(Items.size(), TOptionPicture{});
    Model.clear();
    for (const WString& s : Items) Model.appendRow(new QStandardItem(ToQ(s)));
  }
  // Gives the topmost selected row, as selectedRows() promises no order: with rows 4 and 1
  // selected the result is 1. Without a selection it is -1.
  int32_t GetItemIndex() const override {
    if (!List) return -1;
    const QModelIndexList rows = List->selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    int32_t best = rows.front().row();
    for (const QModelIndex& i : rows) best = std::min(best, int32_t(i.row()));
    return best;
  }
  void SetItemIndex(int32_t I) override {
    if (!List) return;
    // An index out of range, such as -1, means no selection.
    if (I < 0 || I >= Model.rowCount()) {
      List->selectionModel()->clearSelection();
      return;
    }
    // ClearAndSelect drops the other rows in a multiple-selection list too; SetItemSelected
    // changes one row and leaves the rest.
    List->selectionModel()->select(Model.index(I, 0), QItemSelectionModel::ClearAndSelect);
  }
  void SetMultiSelect(bool M) override {
    if (List) List->setSelectionMode(M ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  }
  bool IsItemSelected(int32_t I) const override {
    return List && I >= 0 && I < Model.rowCount() && List->selectionModel()->isSelected(Model.index(I, 0));
  }
  void SetItemSelected(int32_t I, bool S) override {
    if (!List || I < 0 || I >= Model.rowCount()) return;
    List->selectionModel()->select(Model.index(I, 0), S ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  }
  void SetFrame(bool F) override {
    if (List) List->setFrameShape(F ? QFrame::StyledPanel : QFrame::NoFrame);
  }
  int32_t GetNaturalHeight() const override { return List ? List->sizeHint().height() : 0; }

  // Builds (or reuses) the picture of option Row at Width device pixels.
  const TOptionPicture& Picture(int Row, int Width) {
    // A row outside the list gets this shared empty picture, which measures 0 by 0 and draws
    // nothing.
    static const TOptionPicture none;
    if (Row < 0 || size_t(Row) >= Pictures.size()) return none;
    TOptionPicture& p = Pictures[size_t(Row)];
    const float z = Zoom();
    // The clamped width is also the one compared and stored, so widths 5 and 10 both reuse the
    // picture made for 16.
    const int32_t width = std::max(16, Width);
    if (p.Zoom == z && p.Width == width && !p.Image.isNull()) return p;
    ++Renders;
    // Stored before rendering, so that a failed option is cached as well: its blank picture is not
    // null and is not tried again on each paint.
    p.Zoom = z;
    p.Width = width;
    THtDocument d(HtDefaultCanvasClass());
    d.Transparent = true;
    if (!FontFamily.empty()) d.DefaultFontFamily = FontFamily;
    d.DefaultFontSize = FontPx > 0 ? FontPx : 16;
    d.Zoom = z;
    try {
      d.Parse(u"<body style=\"margin:0;padding:1px 2px\">" + Html[size_t(Row)] + u"</body>");
      // Rounded up so the layout is not narrower than the picture: 200 pixels at zoom 1.5 are
      // 133.3 units, laid out as 134. The height of 1 is only nominal; the real one is read from
      // ExtentHeight afterwards.
      d.LayoutSize(int32_t(std::ceil(float(width) / z)), 1);
      const int32_t h = std::max(1, RoundToPx(float(d.ExtentHeight) * z));
      p.Image = QImage(width, h, QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds uninitialised pixels, and the document paints no background of its own.
      p.Image.fill(Qt::transparent);
      // The canvas handle is a QPaintDevice pointer passed as an integer, so the image is
      // converted to that base class before the cast.
      d.Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&p.Image)), {0, 0, width, h}, 0, 0, 0,
              {0, 0, width, h});
    } catch (const std::exception&) {
      // An option that cannot be rendered shows empty.
      p.Image = QImage(width, std::max(1, RoundToPx(double(FontPx) * z * 1.2)), QImage::Format_ARGB32_Premultiplied);
      p.Image.fill(Qt::transparent);
    }
    return p;
  }

  QPointer<QListView> List;
  QStandardItemModel Model;
  std::vector<WString> Html;
  std::vector<TOptionPicture> Pictures;
  int32_t Renders = 0;

 protected:
  void FontApplied() override {
    // Pictures of another zoom or font are made again on demand.
    for (TOptionPicture& p : Pictures) p.Image = QImage();
    // Row heights can change with the font, so the view has to measure its rows again.
    if (List) List->doItemsLayout();
  }
};

}  // namespace

// ---- Host ---------------------------------------------------------------------------------

THtQtControlHost::~THtQtControlHost() {
  // Controls that outlive the host keep no pointer to it.
  for (THtQtControl* c : Controls) c->Host = nullptr;
}

// Returns null without a panel or element, for a document that is not a THtDocument, and for other
// kinds. The caller owns the control, and the control deletes its widget unless the viewport has
// done so already.
std::unique_ptr<THtPlatformControl> THtQtControlHost::CreateControl(THtControlKind Kind, TElement* Element) {
  if (!Panel || !Element) return nullptr;
  auto* doc = dynamic_cast<THtDocument*>(Element->Document);
  if (!doc) return nullptr;
  QWidget* parent = Panel->viewport();
  switch (Kind) {
    case THtControlKind::ckEdit: {
      auto* w = new QLineEdit(parent);
      // Hidden explicitly, here and in the other cases, so that showing the panel does not reveal
      // a control that has not been placed; SetVisible(true) shows it.
      w->hide();
      return std::make_unique<TQtEdit>(this, doc, w);
    }
    case THtControlKind::ckMemo: {
      auto* w = new QPlainTextEdit(parent);
      w->hide();
      return std::make_unique<TQtMemo>(this, doc, w);
    }
    case THtControlKind::ckComboBox: {
      auto* w = new QComboBox(parent);
      w->hide();
      return std::make_unique<TQtCombo>(this, doc, w);
    }
    case THtControlKind::ckListBox: {
      auto* w = new QListView(parent);
      w->hide();
      return std::make_unique<TQtList>(this, doc, w);
    }
    default:
      return nullptr;
  }
}

// Walks the live list directly, so nothing that Place sets off may create or destroy a control.
void THtQtControlHost::PlaceAll() {
  for (THtQtControl* c : Controls) c->Place();
}

// Also null for a control of another class and for one whose widget Qt has already deleted.
QWidget* THtQtControlHost::WidgetOf(THtPlatformControl* Control) {
  auto* c = dynamic_cast<THtQtControl*>(Control);
  return c ? c->Widget.data() : nullptr;
}

}  // namespace ht
