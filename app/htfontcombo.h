// Combo boxes that follow an editor's caret. THtEditCombo binds to an
// editor as its listener and is disabled while the editor is read-only;
// THtFontCombo lists the installed font families (read through fontconfig),
// the installed favourites first, a separator, then every family, each
// drawn in its own face, shows the family the caret's text is drawn in and
// applies a chosen family. While its list is open, the family under the
// mouse is shown in a balloon hint with a larger sample of the editor's
// text, and, with LivePreview on, applied to that text until the list
// closes.
#pragma once

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

#include "editor/htmledit.h"

class QFocusEvent;

namespace ht {

class THtBalloonHint;
class THtEditorState;
class THtmlEditor;

class THtEditCombo : public QComboBox, public IHtEditorListener {
 public:
  explicit THtEditCombo(QWidget* Parent = nullptr);
  ~THtEditCombo() override;

  THtmlEditor* GetEditor() const { return Editor; }
  void SetEditor(THtmlEditor* Value);
  void CaretMoved(THtmlEditorCore& Core) override;
  // The list item the mouse moved onto while the list is open (called once
  // per item entered).
  virtual void HoverItem(int Index) { (void)Index; }
  // Ends a running preview: the document is put back exactly as it was
  // when the list opened, without an undo step.
  void EndLivePreview();
  bool IsPreviewing() const { return PreviewState != nullptr; }

  // Changes made while the list is open are previews, rolled back when it
  // closes.
  bool LivePreview = false;

  void showPopup() override;

 protected:
  // Starts a preview (a snapshot of the whole document; no undo steps
  // while it runs) unless one runs or LivePreview is off.
  void StartLivePreview();
  void focusOutEvent(QFocusEvent* Event) override;
  THtmlEditor* Editor = nullptr;
  int LastHovered = -1;

 private:
  QMetaObject::Connection EditorGone;
  std::unique_ptr<THtEditorState> PreviewState;
  bool PreviewModified = false;
};

class THtFontCombo : public THtEditCombo {
 public:
  explicit THtFontCombo(QWidget* Parent = nullptr);
  ~THtFontCombo() override;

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

  // The balloon hint over the open list: the family's name and the sample
  // in that family.
  bool ShowFontHint = true;
  THtBalloonHint* GetFontHint() const { return FontHint.get(); }
  // Prepares the hint for item Index (hides it while the list is closed).
  void UpdateFontHint(int Index);
  // Posts PreviewItem for the item under the mouse.
  void HoverItem(int Index) override;
  // The hovered item: its hint is shown beside the list and, in a live
  // preview, its family applied to the editor's text.
  void PreviewItem(int Index);
  bool IsDropped() const { return Dropped; }
  // The sample of this opening of the list and its size in pixels.
  const WString& GetSampleText() const { return SampleText; }
  int GetSampleSize() const { return SampleSize; }

  void showPopup() override;
  void hidePopup() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Chosen(int Index);
  void ShowHintAt(int Index);
  int Separator = -1;
  int LastIndex = -1;
  bool Updating = false;
  std::unique_ptr<THtBalloonHint> FontHint;
  bool Dropped = false;
  int LastHintIndex = -1;
  int HintShownIndex = -1;
  WString SampleText;
  int SampleSize = 12;
};

}  // namespace ht
