// Combo boxes that follow an editor's caret. THtEditCombo binds to an
// editor as its listener and is disabled while the editor is read-only;
// THtFontCombo lists the installed font families (read through fontconfig),
// the installed favourites first, a separator, then every family, each
// drawn in its own face, shows the family the caret's text is drawn in and
// applies a chosen family.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

#include "editor/htmledit.h"

namespace ht {

class THtmlEditor;

class THtEditCombo : public QComboBox, public IHtEditorListener {
 public:
  explicit THtEditCombo(QWidget* Parent = nullptr);
  ~THtEditCombo() override;

  THtmlEditor* GetEditor() const { return Editor; }
  void SetEditor(THtmlEditor* Value);
  void CaretMoved(THtmlEditorCore& Core) override;

 protected:
  THtmlEditor* Editor = nullptr;

 private:
  QMetaObject::Connection EditorGone;
};

class THtFontCombo : public THtEditCombo {
 public:
  explicit THtFontCombo(QWidget* Parent = nullptr);

  // The family chosen last.
  std::string FontName;
  // Listed first, each marked in the item data with "!" before its name.
  std::vector<std::string> FavoriteFonts{"Arial", "Calibri", "Courier New", "Segoe UI", "Tahoma",
                                         "Times New Roman", "Verdana"};
  // Fills the list: the favourites, a separator, the installed families.
  void BuildFontList();
  // The installed families as fontconfig lists them, sorted, without
  // duplicates.
  static std::vector<std::string> InstalledFamilies();
  // The index of the separator item (-1: no favourite is installed).
  int SeparatorIndex() const { return Separator; }
  // The family the text of Element is drawn in when Family is asked for
  // (another one when Family is not installed).
  static std::string DrawnFamily(TElement& Element, const std::string& Family);

  void CaretMoved(THtmlEditorCore& Core) override;

 private:
  void Chosen(int Index);
  int Separator = -1;
  int LastIndex = -1;
  bool Updating = false;
};

}  // namespace ht
