// The editor combo boxes: binding, read-only state, the font list from
// fontconfig, following the caret's family and applying a chosen one.
#include "app/htfontcombo.h"

#include <QColor>
#include <QFont>
#include <QFontInfo>

#include <algorithm>

#include "base/htutils_ascii.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit_charmap.h"
#include "editor/qt/htmleditor_qt.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_elemstyle.h"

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

THtEditCombo::THtEditCombo(QWidget* Parent) : QComboBox(Parent) {}

THtEditCombo::~THtEditCombo() { SetEditor(nullptr); }

void THtEditCombo::SetEditor(THtmlEditor* Value) {
  if (Value == Editor) return;
  if (Editor) {
    Editor->Core().RemoveListener(this);
    QObject::disconnect(EditorGone);
  }
  Editor = Value;
  if (Editor) {
    Editor->Core().AddListener(this);
    EditorGone = QObject::connect(Editor, &QObject::destroyed, this, [this] { Editor = nullptr; });
  }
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
  if (hasFocus() || Updating) return;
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
