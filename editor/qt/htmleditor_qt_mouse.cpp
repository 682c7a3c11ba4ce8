// THtmlEditor: the mouse handed to the editing core (which calls the
// viewer's own handling for hovering, drags, resizes and the selection),
// the floating selection tool bar and the docked context tool bar, and the
// input method: a commit is inserted as one undo step, the preedit text is
// painted over the view at the caret and never written into the document.
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>

#include "css/htmlcss_style.h"
#include "editor/htmledit_equation.h"
#include "editor/htmledit_items1.h"
#include "editor/htmledit_items_misc.h"
#include "editor/htmledit_panelitems.h"
#include "editor/qt/htmledit_panelview_qt.h"
#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_mouse.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

int32_t ButtonNumber(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
  }
}

Qt::MouseButton QtButton(int32_t Button) {
  switch (Button) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    default: return Qt::NoButton;
  }
}

// Caret moves refresh the panels' button states and the docked bar.
class TPanelListener : public IHtEditorListener {
 public:
  explicit TPanelListener(THtmlEditor& AEditor) : Editor(AEditor) {}
  void CaretMoved(THtmlEditorCore& Core) override {
    if (THtEditContextPanel* bar = Editor.SelectionToolbar()) bar->UpdateStates();
    if (Core.HasOption(THtEditorOption::eoContextToolbar)) Editor.RefreshContextToolbar();
    Editor.FollowCaretWithPanels();
  }

 private:
  THtmlEditor& Editor;
};

}  // namespace

void THtmlEditor::WireMouseAndPanels() {
  THtmlEditorCore& core = *EditorCore;
  WireMathEditor();
  core.DoubleClickTime = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  core.ViewerMouse = [this](int32_t Kind, int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
    switch (Kind) {
      case 0: THtPanel::MouseDown(QtButton(Button), Shift, X, Y); break;
      case 1: THtPanel::MouseMove(Shift, X, Y); break;
      default: THtPanel::MouseUp(QtButton(Button), Shift & ~HtShift::ssDouble, X, Y); break;
    }
  };
  core.OnShowSelectionToolbar = [this](int32_t X, int32_t Y, float Scale, bool Image) {
    ShowSelectionToolbar(X, Y, Scale, Image);
  };
  core.OnShowSpellingPanel = [this](int32_t X, int32_t Y, float Scale) { ShowSpellingPanel(X, Y, Scale); };
  core.OnHidePanels = [this] { HidePanels(); };
  PanelListener = std::make_unique<TPanelListener>(*this);
  core.AddListener(PanelListener.get());
}

int32_t THtmlEditor::GetScreenPPI() const {
  const QScreen* s = screen();
  const int32_t ppi = s ? int32_t(s->logicalDotsPerInch()) : 96;
  return ppi > 0 ? ppi : 96;
}

// ---- Mouse ------------------------------------------------------------------------------

void THtmlEditor::MouseDown(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  MouseSelecting = Button == Qt::LeftButton;
  // The caret's Shift selection follows the keys held with the click.
  LastShift = Shift & (HtShift::ssShift | HtShift::ssAlt | HtShift::ssCtrl);
  EditorCore->ClientWidth = viewport()->width();
  const bool focused = hasFocus();
  EditorCore->MouseDown(ButtonNumber(Button), Shift, X, Y);
  // A click that brings the focus starts without a selection.
  if (!focused && Document && !(Shift & HtShift::ssShift) && Button != Qt::LeftButton) Document->Selection.Clear();
  viewport()->update();
}

void THtmlEditor::MouseMove(uint32_t Shift, int32_t X, int32_t Y) {
  if (SelToolbar && SelToolbar->IsVisible()) {
    const QPoint g = viewport()->mapToGlobal(QPoint(X, Y));
    SelToolbar->TrackMouse(g.x(), g.y(), float(GetScreenPPI()) / 96.0f);
  }
  if (Document) Document->Mouse.DefaultCursor = HtCursor::crIBeam;
  EditorCore->MouseMove(Shift, X, Y);
  // The drop marker of an element drag.
  UpdateDropMarker();
}

void THtmlEditor::MouseUp(Qt::MouseButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  EditorCore->ClientWidth = viewport()->width();
  EditorCore->MouseUp(ButtonNumber(Button), Shift, X, Y);
  MouseSelecting = false;
  UpdateDropMarker();
  viewport()->update();
}

// ---- Panels -------------------------------------------------------------------------------

std::unique_ptr<THtEditContextPanel> THtmlEditor::NewPanel() {
  auto panel = std::make_unique<THtEditContextPanel>(EditorCore.get(), nullptr);
  // Docked strips sit on the control over the view's bottom edge (a child
  // of the view would move with its blitted scrolling).
  panel->ViewFactory = MakeQtContextViewFactory(this, this);
  panel->Owner = static_cast<QWidget*>(this);
  panel->Scale = float(GetScreenPPI()) / 96.0f;
  return panel;
}

void THtmlEditor::HidePanels() {
  // Freed: a live preview rolls back with its item.
  SelToolbar.reset();
  SpellPanel.reset();
  if (DockedBar) DockedBar->HideSubPanels();
}

void THtmlEditor::FollowCaretWithPanels() {
  const bool toolbar = SelToolbar && SelToolbar->IsVisible(), spelling = SpellPanel && SpellPanel->IsVisible();
  if (PanelCheckPending || (!toolbar && !spelling)) return;
  // Checked after the event: an edit may pass through an empty selection
  // on its way, and a panel's own click may be what moved the caret.
  PanelCheckPending = true;
  QTimer::singleShot(0, this, [this] {
    PanelCheckPending = false;
    const THtmlEditorCore& core = *EditorCore;
    const TElement* caret = core.GetCaretElement();
    if (SelToolbar && SelToolbar->IsVisible() && !SelToolbar->HasOpenSubPanel()) {
      const bool keep = SelToolbarPicture ? caret == SelToolbarPicture : core.HasSelection();
      if (!keep) SelToolbar->Hide();
    }
    if (SpellPanel && SpellPanel->IsVisible() && (caret != SpellCaretElement || core.GetCaretIndex() != SpellCaretIndex))
      SpellPanel->Hide();
  });
}

void THtmlEditor::ShowSelectionToolbar(int32_t X, int32_t Y, float Scale, bool ImageVariant) {
  SelToolbar = NewPanel();
  SelToolbarPicture = ImageVariant ? EditorCore->GetCaretElement() : nullptr;
  THtEditContextPanel& p = *SelToolbar;
  p.Scale = Scale * float(GetScreenPPI()) / 96.0f;
  if (OnCreateSelectionToolbar) {
    OnCreateSelectionToolbar(*this, p);
  } else if (!ImageVariant) {
    // Formats, size and font, alignment, cell alignment, lists and
    // indentation, the block's style, then what can be inserted.
    p.AddItem(THtEditContexBold::Class())
        .AddItem(THtEditContextItalic::Class())
        .AddItem(THtEditContextUnderline::Class())
        .AddItem(THtEditContexStrike::Class())
        .AddItem(THtEditContextTextColor::Class())
        .AddItem(THtEditContextBGColor::Class())
        .AddItem(THtEditContextBorder::Class())
        .AddItem(THtEditContextTextCase::Class())
        .AddItem(THtEditContextClearFormat::Class())
        .AddItem(THtEditContexFormatPainter::Class())
        .AddItem(THtEditContextFontSize::Class())
        .AddItem(THtEditContextFont::Class())
        .AddItem(THtEditContextLineBreak::Class())
        .AddItem(THtEditContexAlignLeft::Class())
        .AddItem(THtEditContexAlignCenter::Class())
        .AddItem(THtEditContexAlignRight::Class())
        .AddItem(THtEditContexAlignFull::Class())
        .AddItem(THtEditContextSpace::Class())
        .AddItem(THtEditContexAlignTop::Class())
        .AddItem(THtEditContexAlignMiddle::Class())
        .AddItem(THtEditContexAlignBottom::Class())
        .AddItem(THtEditContextSpace::Class())
        .AddItem(THtEditContextListStyle::Class())
        .AddItem(THtEditContextDecreaseIndent::Class())
        .AddItem(THtEditContextIncreaseIndent::Class())
        .AddItem(THtEditContextSpace::Class())
        .AddItem(THtEditContextTextStyle::Class())
        .AddItem(THtEditContextLineHeight::Class())
        .AddItem(THtEditContextMergeCells::Class())
        .AddItem(THtEditContextColumns::Class())
        .AddItem(THtEditContextAddTable::Class())
        .AddItem(THtEditContextSmiles::Class())
        .AddItem(THtEditContextFootnote::Class())
        .AddItem(THtEditContextEquation::Class())
        .AddItem(THtEditContextLink::Class())
        .AddItem(THtEditContextImageAlignLeft::Class())
        .AddItem(THtEditContextImageAlignInline::Class())
        .AddItem(THtEditContextImageAlignRight::Class())
        .AddItem(THtEditContextImageAlignClear::Class());
  } else {
    // The picture's placement, border, copy, link and dialog.
    p.AddItem(THtEditContextImageAlignLeft::Class())
        .AddItem(THtEditContextImageAlignInline::Class())
        .AddItem(THtEditContextImageAlignRight::Class())
        .AddItem(THtEditContextImageAlignClear::Class())
        .AddItem(THtEditContextBorder::Class())
        .AddItem(THtEditContextCopy::Class())
        .AddItem(THtEditContextLink::Class())
        .AddItem(THtEditContextAddImage::Class());
  }
  // The picture items (alignment, border, copy, link) come with the image
  // items; an image tool bar without any is not shown.
  if (p.GetCount() == 0) {
    SelToolbar.reset();
    return;
  }
  if (OnBeforePopup) {
    OnBeforePopup();
    // The handler may have closed the panels.
    if (SelToolbar.get() != &p) return;
  }
  QWidget* owner = this;
  const int32_t ppi = GetScreenPPI();
  const QPoint g = viewport()->mapToGlobal(QPoint(X, Y));
  if (ImageVariant) {
    p.ShowAt(g.x(), g.y(), owner);
    p.FadeStart = 0;
    return;
  }
  // Above the selection; over the first lines, where it would be cut off
  // by the top of the view, below the release point instead.
  int32_t top = g.y() - int32_t(RoundEven(double(Scale) * 80.0 * ppi / 96.0));
  if (top < viewport()->mapToGlobal(QPoint(0, 0)).y()) top = g.y() + int32_t(RoundEven(double(Scale) * 20.0 * ppi / 96.0));
  p.ShowAt(g.x() + int32_t(RoundEven(10.0 * ppi / 96.0)), top, owner);
}

void THtmlEditor::ShowSpellingPanel(int32_t X, int32_t Y, float Scale) {
  // The suggestion items come with the spelling items; a host that has
  // them fills the panel through OnCreateSpellingPanel.
  SpellPanel.reset();
  SpellPanel = NewPanel();
  SpellPanel->Scale = Scale * float(GetScreenPPI()) / 96.0f;
  if (OnCreateSpellingPanel)
    OnCreateSpellingPanel(*this, *SpellPanel);
  else
    FillSpellingPanel(*EditorCore, *SpellPanel);
  if (SpellPanel->GetCount() == 0) {
    SpellPanel.reset();
    return;
  }
  if (OnBeforePopup) {
    const THtEditContextPanel* panel = SpellPanel.get();
    OnBeforePopup();
    if (SpellPanel.get() != panel) return;
  }
  const QPoint g = viewport()->mapToGlobal(QPoint(X, Y));
  SpellPanel->ShowAt(g.x(), g.y(), static_cast<QWidget*>(this));
  SpellCaretElement = EditorCore->GetCaretElement();
  SpellCaretIndex = EditorCore->GetCaretIndex();
}

void THtmlEditor::CreateContextToolbar() {
  if (DockedBar) return;
  DockedBar = NewPanel();
  THtEditContextPanel& p = *DockedBar;
  p.Compact = true;
  p.Width = 0;
  if (OnCreateContextToolbar) {
    OnCreateContextToolbar(*this, p);
  } else {
    // Formats, alignment (four buttons on a wide bar, one drop-down on a
    // narrow one), cell alignment, paragraphs, then what can be inserted.
    p.AddItem(THtEditContexBold::Class())
        .AddItem(THtEditContextItalic::Class())
        .AddItem(THtEditContextUnderline::Class())
        .AddItem(THtEditContexStrike::Class())
        .AddItem(THtEditContextFontSize::Class())
        .AddItem(THtEditContextFontFlex::Class())
        .AddItem(THtEditContexSup::Class())
        .AddItem(THtEditContexSub::Class())
        .AddItem(THtEditContextSpace::Class())
        .AddItem(THtEditContextTextColor::Class())
        .AddItem(THtEditContextBGColor::Class())
        .AddItem(THtEditContexAlignLeft::Class())
        .AddItem(THtEditContexAlignCenter::Class())
        .AddItem(THtEditContexAlignRight::Class())
        .AddItem(THtEditContexAlignFull::Class())
        .AddItem(THtEditContextAlign::Class())
        .AddItem(THtEditContexAlignTop::Class())
        .AddItem(THtEditContexAlignMiddle::Class())
        .AddItem(THtEditContexAlignBottom::Class())
        .AddItem(THtEditContextClearFormat::Class())
        .AddItem(THtEditContexFormatPainter::Class())
        .AddItem(THtEditContextListStyle::Class())
        .AddItem(THtEditContextDecreaseIndent::Class())
        .AddItem(THtEditContextIncreaseIndent::Class())
        .AddItem(THtEditContextLineHeight::Class())
        .AddItem(THtEditContextColumns::Class())
        .AddItem(THtEditContextAddTable::Class())
        .AddItem(THtEditContextSmiles::Class())
        .AddItem(THtEditContextEquation::Class())
        .AddItem(THtEditContextSymbol::Class())
        .AddItem(THtEditContextLink::Class())
        .AddItem(THtEditContextSpellNext::Class())
        .AddItem(THtEditContextPrint::Class())
        .AddItem(THtEditContextAddImage::Class());
  }
  EditorCore->ClientWidth = viewport()->width();
  p.EmbedIn();
  PlaceDockedBar();
}

void THtmlEditor::RefreshContextToolbar() {
  if (!EditorCore->HasOption(THtEditorOption::eoContextToolbar)) return;
  EditorCore->ClientWidth = viewport()->width();
  if (!DockedBar) {
    CreateContextToolbar();
  } else {
    DockedBar->EmbedIn();
    DockedBar->UpdateStates();
  }
  PlaceDockedBar();
}

void THtmlEditor::PlaceDockedBar() {
  THtPanel* strip = DockedBar ? DockedPanelOf(DockedBar->GetView()) : nullptr;
  if (!strip) {
    EditorCore->DockedToolbarHeight = 0;
    return;
  }
  // A bar that fits its height to its content takes its height once it is
  // laid out at the view's width, which may come after this placing.
  strip->installEventFilter(this);
  const int32_t h = strip->height();
  const QRect view = viewport()->geometry();
  strip->setGeometry(view.left(), std::max(view.top(), view.bottom() + 1 - h), view.width(), h);
  strip->raise();
  const int32_t shown = strip->isVisible() ? h : 0;
  if (EditorCore->DockedToolbarHeight == shown) return;
  // The document is laid out in the view above the bar; the bar's height
  // joins the scrolling range.
  EditorCore->DockedToolbarHeight = shown;
  AdjustDocumentSize(true);
}

bool THtmlEditor::eventFilter(QObject* Watched, QEvent* Event) {
  THtPanel* strip = DockedBar ? DockedPanelOf(DockedBar->GetView()) : nullptr;
  if (strip && Watched == strip && Event->type() == QEvent::Resize &&
      static_cast<QResizeEvent*>(Event)->size().height() != static_cast<QResizeEvent*>(Event)->oldSize().height()) {
    QPointer<THtmlEditor> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->RefreshContextToolbar();
    });
  }
  return THtPanel::eventFilter(Watched, Event);
}

int32_t THtmlEditor::GetViewportHeight() {
  THtPanel* strip = DockedBar ? DockedPanelOf(DockedBar->GetView()) : nullptr;
  const int32_t h = strip && strip->isVisible() ? strip->height() : 0;
  return std::max(0, viewport()->height() - h);
}

int32_t THtmlEditor::GetDocumentHeight() {
  // The document is at least as high as the view it is laid out in; only a
  // taller one (beyond a pixel the zoom may round up) needs the room.
  const int32_t h = THtPanel::GetDocumentHeight();
  const int32_t visible = GetViewportHeight(), bar = viewport()->height() - visible;
  return bar > 0 && h > visible + 1 ? h + bar : h;
}

void THtmlEditor::resizeEvent(QResizeEvent* Event) {
  THtPanel::resizeEvent(Event);
  EditorCore->ClientWidth = viewport()->width();
  EditorCore->RecalcCaretPos();
  RefreshContextToolbar();
}

// ---- Input method -------------------------------------------------------------------------

QFont THtmlEditor::CaretFont() const {
  QFont font = this->font();
  TElement* c = EditorCore->GetCaretElement();
  if (c && c->IsTextNode()) c = c->GetParentElement();
  TBaseElementStyle* s = c ? c->GetStyle() : nullptr;
  if (!s) return font;
  std::string family;
  s->GetFontFamily(family);
  if (!family.empty()) font.setFamily(QString::fromStdString(family));
  const float zoom = Document && Document->Zoom > 0 ? Document->Zoom : 1;
  if (s->FontSize > 0) font.setPixelSize(std::max(1, int(RoundEven(double(s->FontSize) * zoom))));
  return font;
}

void THtmlEditor::inputMethodEvent(QInputMethodEvent* Event) {
  THtmlEditorCore& core = *EditorCore;
  if (!Document || core.GetReadOnly()) {
    Event->ignore();
    return;
  }
  if (!Event->commitString().isEmpty()) core.CommitInputText(Event->commitString().toStdU16String());
  core.PreeditText = Event->preeditString().toStdU16String();
  core.PreeditCursor = int32_t(core.PreeditText.size());
  for (const QInputMethodEvent::Attribute& a : Event->attributes())
    if (a.type == QInputMethodEvent::Cursor) core.PreeditCursor = a.start;
  Event->accept();
  viewport()->update();
  QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void THtmlEditor::PaintDocument(const QRect& Clip) {
  THtPanel::PaintDocument(Clip);
  const WString& preedit = EditorCore->PreeditText;
  if (preedit.empty() || CaretRect.isNull()) return;
  // The text being composed, over the document at the caret: underlined on
  // the window's background, with its own cursor.
  QPainter painter(viewport());
  const QFont font = CaretFont();
  painter.setFont(font);
  const QString text = QString::fromStdU16String(preedit);
  const QFontMetrics metrics(font);
  const int w = metrics.horizontalAdvance(text);
  const QRect box(CaretRect.left(), CaretRect.top(), w + 2, std::max(CaretRect.height(), metrics.height()));
  painter.fillRect(box, palette().base());
  painter.setPen(palette().text().color());
  painter.drawText(box.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.drawLine(box.left(), box.bottom(), box.left() + w, box.bottom());
  const int cx = box.left() + 1 + metrics.horizontalAdvance(text.left(EditorCore->PreeditCursor));
  painter.drawLine(cx, box.top(), cx, box.bottom() - 1);
}

}  // namespace ht
