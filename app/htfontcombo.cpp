// The editor combo boxes: binding, read-only state, the font list from
// fontconfig, following the caret's family and applying a chosen one.
#include "app/htfontcombo.h"

#include <QAbstractItemView>
#include <QColor>
#include <QFocusEvent>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "base/htutils_ascii.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit_charmap.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_undo.h"
#include "editor/qt/htmleditor_qt.h"
#include "markup/htmlpars_entities.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_elemstyle.h"
#include "viewer/htfloatwindow.h"

namespace ht {

namespace {

// The first family of a CSS font-family text, without quotes.
std::string FirstFamily(const std::string& List) {
  std::string f = List.substr(0, List.find(','));
  const auto blank = [](char c) { return c == ' ' || c == '"' || c == '\'' || c == '\t'; };
  while (!f.empty() && blank(f.back())) f.pop_back();
  size_t i = 0;
  while (i < f.size() && blank(f[i])) ++i;
  return f.substr(i);
}

}  // namespace

// ---- THtEditCombo -----------------------------------------------------------------------------

THtEditCombo::THtEditCombo(QWidget* Parent) : QComboBox(Parent) {
  // The list reports the item the mouse enters, once per item.
  view()->setMouseTracking(true);
  QObject::connect(view(), &QAbstractItemView::entered, this, [this](const QModelIndex& Index) {
    if (!Index.isValid() || Index.row() == LastHovered) return;
    LastHovered = Index.row();
    HoverItem(LastHovered);
  });
}

THtEditCombo::~THtEditCombo() {
  EndLivePreview();
  SetEditor(nullptr);
}

void THtEditCombo::SetEditor(THtmlEditor* Value) {
  if (Value == Editor) return;
  EndLivePreview();
  if (Editor) {
    Editor->Core().RemoveListener(this);
    QObject::disconnect(EditorGone);
  }
  Editor = Value;
  if (Editor) {
    Editor->Core().AddListener(this);
    EditorGone = QObject::connect(Editor, &QObject::destroyed, this, [this] {
      Editor = nullptr;
      PreviewState.reset();
    });
  }
}

void THtEditCombo::showPopup() {
  LastHovered = -1;
  QComboBox::showPopup();
}

void THtEditCombo::StartLivePreview() {
  if (!LivePreview || !Editor || PreviewState) return;
  THtmlEditorCore& core = Editor->Core();
  THtDocument* doc = core.GetDocument();
  if (!doc) return;
  PreviewState = std::make_unique<THtEditorState>(core, nullptr);
  PreviewModified = core.GetModified();
  doc->HideSelection = true;
  core.Previewing = true;
}

void THtEditCombo::EndLivePreview() {
  if (!LivePreview || !Editor || !PreviewState) return;
  THtmlEditorCore& core = Editor->Core();
  core.Previewing = false;
  if (THtDocument* doc = core.GetDocument()) doc->HideSelection = false;
  const std::unique_ptr<THtEditorState> state = std::move(PreviewState);
  core.GetUndoStack().RestoreState(*state, false);
  // Looking at families is no edit.
  if (!PreviewModified) core.SetModified(false);
  Editor->viewport()->update();
}

void THtEditCombo::focusOutEvent(QFocusEvent* Event) {
  // The open list takes the focus for a while: that is no leaving.
  if (Event->reason() != Qt::PopupFocusReason && !view()->isVisible()) EndLivePreview();
  QComboBox::focusOutEvent(Event);
}

void THtEditCombo::CaretMoved(THtmlEditorCore& Core) {
  const bool enabled = !Core.GetReadOnly();
  if (isEnabled() != enabled) setEnabled(enabled);
}

// ---- THtFontCombo -----------------------------------------------------------------------------

THtFontCombo::THtFontCombo(QWidget* Parent) : THtEditCombo(Parent) {
  setMaxVisibleItems(16);
  setEditable(false);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(16);
  setFocusPolicy(Qt::ClickFocus);
  QObject::connect(this, &QComboBox::activated, this, [this](int Index) { Chosen(Index); });
  FontHint = std::make_unique<THtBalloonHint>(this);
  FontHint->AlwaysBottom = true;
  // The list may also close without hidePopup (the window system closes
  // popups when the application loses the screen).
  view()->window()->installEventFilter(this);
}

bool THtFontCombo::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Hide && Dropped && Watched == view()->window()) {
    Dropped = false;
    HintShownIndex = -1;
    if (FontHint) FontHint->HideHint();
    EndLivePreview();
  }
  return THtEditCombo::eventFilter(Watched, Event);
}

THtFontCombo::~THtFontCombo() {
  // The preview ends while the list and the hint still exist.
  EndLivePreview();
}

void THtFontCombo::showPopup() {
  THtEditCombo::showPopup();
  Dropped = true;
  SampleText.clear();
  SampleSize = 12;
  if (Editor) {
    THtmlEditorCore& core = Editor->Core();
    if (THtDocument* doc = core.GetDocument()) SampleText = doc->GetSelectedText();
    if (SampleText.empty()) SampleText = core.GetWordAtCaret();
    if (SampleText.size() > 30) SampleText.resize(30);
    const float px = core.GetTextStyle().GetFontSizePixels();
    SampleSize = std::isfinite(px) && px < 10000 ? int(RoundEven(px)) : 12;
    if (SampleSize < 10) SampleSize = 12;
  }
  if (SampleText.size() < 2) SampleText = u"ABCDEFG abcdefg";
  // A new sample: the hint is built again.
  LastHintIndex = -1;
  HintShownIndex = -1;
  UpdateFontHint(0);
  StartLivePreview();
}

void THtFontCombo::hidePopup() {
  Dropped = false;
  HintShownIndex = -1;
  if (FontHint) FontHint->HideHint();
  THtEditCombo::hidePopup();
  EndLivePreview();
}

void THtFontCombo::UpdateFontHint(int Index) {
  if (!FontHint) return;
  if (!Dropped) {
    FontHint->HideHint();
    return;
  }
  if (Index == LastHintIndex || Index < 0 || Index >= count() || Index == Separator || !ShowFontHint) return;
  LastHintIndex = Index;
  WString family = itemText(Index).toStdU16String();
  std::erase(family, u'!');
  FontHint->HintHTML = u"<p style=\"font-family: Arial; color: gray; font-size: 18px; min-width: 300px;\">" +
                       HTMLEncode(family) + u"</p><hr style=\"border-color: silver\"><br><span style=\"font-size: " +
                       Utf8ToWide(std::to_string(SampleSize)) + u"px; font-family: '" + HTMLEncodeAttr(family) +
                       u"'\">" + HTMLEncode(SampleText) + u"</span>";
  FontHint->CreateDocument();
}

void THtFontCombo::ShowHintAt(int Index) {
  if (!FontHint || !FontHint->Document || Index != LastHintIndex || !view()->isVisible()) return;
  // Beside the open list, level with the item; on the list's left where
  // the screen has no room on its right.
  const QRect list = view()->window()->geometry();
  const QRect row = view()->visualRect(model()->index(Index, modelColumn()));
  const QPoint rowTop = view()->viewport()->mapToGlobal(row.topLeft());
  FontHint->ActivateHint(QPoint(list.right() + 5, rowTop.y()));
  QScreen* screen = QGuiApplication::screenAt(rowTop);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect r = FontHint->geometry();
  if (r.right() > area.right()) r.moveLeft(std::max(area.left(), list.left() - 5 - r.width()));
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.top() < area.top()) r.moveTop(area.top());
  FontHint->move(r.topLeft());
  HintShownIndex = Index;
}

void THtFontCombo::HoverItem(int Index) {
  if (Index < 0 || !(hasFocus() || view()->hasFocus())) return;
  // Handled once the list has finished with the mouse move.
  QMetaObject::invokeMethod(this, [this, Index] { PreviewItem(Index); }, Qt::QueuedConnection);
}

void THtFontCombo::PreviewItem(int Index) {
  if (!Dropped || Index < 0 || Index >= count()) return;
  if (FontHint && ShowFontHint && Index != HintShownIndex) {
    try {
      UpdateFontHint(Index);
      ShowHintAt(Index);
    } catch (const std::exception&) {
      // A hint that cannot be built is not shown.
    }
  }
  if (LivePreview && IsPreviewing() && Index != Separator && Editor) {
    THtmlEditorCore& core = Editor->Core();
    if (!core.CanEdit() || !core.GetCaretElement()) return;
    WString family = itemText(Index).toStdU16String();
    std::erase(family, u'!');
    try {
      core.GetTextStyle().SetFontName(family);
    } catch (const std::exception&) {
      // Nothing is previewed; closing the list restores the document.
    }
    Editor->viewport()->update();
  }
}

std::vector<std::string> THtFontCombo::InstalledFamilies() {
  std::vector<std::string> out = THtCharMap::InstalledFamilies();
  std::sort(out.begin(), out.end(), [](const std::string& A, const std::string& B) {
    const std::string a = AsciiLowerCopy(A), b = AsciiLowerCopy(B);
    return a != b ? a < b : A < B;
  });
  return out;
}

std::string THtFontCombo::DrawnFamily(TElement& Element, const std::string& Family) {
  // The Qt font the canvas draws the element's text with, else one of the
  // family: Qt resolves it through fontconfig as drawing does.
  QFont font(QString::fromStdString(Family));
  if (auto* style = dynamic_cast<TElementStyle*>(Element.GetStyle()))
    if (auto* drawn = dynamic_cast<THtFontLazarus*>(style->GetFont())) font = drawn->Font;
  return QFontInfo(font).family().toStdString();
}

void THtFontCombo::BuildFontList() {
  Updating = true;
  clear();
  const std::vector<std::string> installed = InstalledFamilies();
  // The installed family of that name (in its own spelling), or empty.
  const auto installedAs = [&installed](const std::string& Family) {
    const std::string key = AsciiLowerCopy(Family);
    for (const std::string& f : installed)
      if (AsciiLowerCopy(f) == key) return f;
    return std::string();
  };
  const auto add = [this](const std::string& Family, bool Favourite) {
    const QString name = QString::fromStdString(Family);
    addItem(name, Favourite ? "!" + name : name);
    QFont f(name);
    f.setPointSize(font().pointSize() > 0 ? font().pointSize() : 10);
    setItemData(count() - 1, f, Qt::FontRole);
    if (!Favourite) setItemData(count() - 1, QColor(0x80, 0x80, 0x80), Qt::ForegroundRole);
  };
  // Favourites that are not installed are not offered: their text would
  // be drawn in another family.
  for (const std::string& f : FavoriteFonts)
    if (const std::string name = installedAs(f); !name.empty() && findData(QString::fromStdString("!" + name)) < 0)
      add(name, true);
  Separator = count() > 0 ? count() : -1;
  if (Separator >= 0) insertSeparator(Separator);
  for (const std::string& f : installed) add(f, false);
  setCurrentIndex(-1);
  LastIndex = -1;
  Updating = false;
  if (Editor) CaretMoved(Editor->Core());
}

void THtFontCombo::Chosen(int Index) {
  if (Updating) return;
  if (Index == Separator || Index < 0) {
    setCurrentIndex(LastIndex);
    return;
  }
  FontName = itemText(Index).toStdString();
  LastIndex = Index;
  if (!Editor) return;
  EndLivePreview();
  THtmlEditorCore& core = Editor->Core();
  // The family goes through the editor's text style: the selection (else
  // the word at the caret) gets it, or typing continues with it.
  if (core.CanEdit() && core.GetCaretElement()) {
    core.GetTextStyle().SetFontName(Utf8ToWide(FontName));
    if (Editor->Core().GetDocument()) Editor->viewport()->update();
  }
  Editor->setFocus();
}

void THtFontCombo::CaretMoved(THtmlEditorCore& Core) {
  THtEditCombo::CaretMoved(Core);
  // A preview's caret moves leave the open list alone.
  if (hasFocus() || Updating || Dropped) return;
  TElement* caret = Core.GetCaretElement();
  TBaseElementStyle* style = caret ? caret->GetStyle() : nullptr;
  if (!style) return;
  std::string list;
  style->GetFontFamily(list);
  QString family = QString::fromStdString(FirstFamily(list));
  if (family.isEmpty()) return;
  // A family that is not installed is drawn in another one: that is shown.
  const auto find = [this](const QString& Family) {
    int i = findData("!" + Family);
    if (i < 0) i = findData(Family);
    if (i < 0) i = findText(Family, Qt::MatchFixedString);
    return i;
  };
  int i = find(family);
  if (i < 0) {
    TElement* owner = caret->IsTextNode() && caret->GetParentElement() ? caret->GetParentElement() : caret;
    family = QString::fromStdString(DrawnFamily(*owner, family.toStdString()));
    i = find(family);
  }
  if (family == currentText() && i == currentIndex()) return;
  Updating = true;
  setCurrentIndex(i);
  Updating = false;
  LastIndex = i;
}

}  // namespace ht
