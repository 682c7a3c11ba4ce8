// The main window of Quillmark (TForm1): the tool bar of editing actions,
// the editor in the centre, the tag navigator along the bottom edge and a
// status bar. The window also carries the file commands (new, open, save,
// save as) and the update pump that keeps the actions' checked and enabled
// states in step with the caret.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

#include "app/htappdialogs.h"
#include "editor/htmledit.h"

class QLabel;
class QToolBar;

namespace ht {

class THtAppActions;
class THtFontCombo;
class THtmlEditor;
class THtTagNavigator;

class TForm1 : public QMainWindow, public IHtEditorListener {
 public:
  // StartFile empty: the start document beside the executable.
  explicit TForm1(const std::string& StartFile = {}, QWidget* Parent = nullptr);
  ~TForm1() override;

  // The editor, the navigator and the font combo (children of the window).
  THtmlEditor* Editor = nullptr;
  THtTagNavigator* Navigator = nullptr;
  THtFontCombo* FontCombo = nullptr;
  QToolBar* ToolBar1 = nullptr;
  THtAppActions& Actions() { return *ActionSet; }

  // The start document "css3selectors.htm" in the executable's folder.
  static std::string StartDocumentPath();
  // The styles every document of the editor gets.
  static const char16_t* DefaultStyles();

  // ---- File commands (app/unit1_files.cpp) ----
  // The dialogs the commands ask (file names, "Save changes?", overwrite,
  // errors); tests put in their own answers.
  void SetDialogs(std::unique_ptr<IHtAppDialogs> Value) { Dialogs = std::move(Value); }
  IHtAppDialogs& GetDialogs() { return *Dialogs; }
  // An empty document (after "Save changes?" when modified); false when
  // the user cancelled.
  bool FileNew();
  // Asks for a file (after "Save changes?") and opens it.
  bool FileOpen();
  // Opens FileName as HTML, RTF or DOCX by its extension. A file that cannot
  // be read or converted leaves the current document and its file name as
  // they were and shows the error; false then.
  bool OpenFile(const std::string& FileName);
  // Saves under the current file name, else asks for one.
  bool FileSave();
  // Asks for a file name (confirming an overwrite) and saves under it.
  bool FileSaveAs();
  // Writes the document to FileName through the editor control (UTF-8 with
  // a byte order mark, through a temporary file that replaces it only when
  // complete; AfterSave fires); the file name becomes current and the
  // editor unmodified. False, with the error shown, when it fails: the old
  // file, the current name and the modified flag stay.
  bool SaveToFile(const std::string& FileName);

  // ---- The update pump ----
  // Every action's update now.
  void UpdateActions();
  // An update once the current event has been handled (several requests
  // make one update).
  void RequestUpdate();
  void CaretMoved(THtmlEditorCore& Core) override;

  void FindBtnClick();
  void ReplaceBtnClick();

 protected:
  // The editor placed in the window's centre.
  virtual THtmlEditor* CreateView();
  void FormCreate(const std::string& StartFile);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Closing the window asks "Save changes?" for a modified document, as New
  // and Open do; Cancel (or a failed save) keeps the window open.
  void closeEvent(QCloseEvent* Event) override;

 private:
  // "Save changes?" for a modified editor: true to go on (saved or not
  // wanted), false when cancelled or the save failed.
  bool CheckSaved();
  void UpdateTitle();
  void ShowStatus(const QString& Text);
  // The empty document of New (also shown when the start document is missing).
  void LoadEmptyDocument();
  // OpenFile without the message: false with Error set.
  bool LoadFile(const std::string& FileName, QString& Error);
  // After a new document was loaded: unmodified, no undo history, caret at
  // its start, title and actions updated.
  // Readies a loaded document for editing; false when it had no place for
  // the caret (nothing to edit), which then gets an empty paragraph.
  bool DocumentLoaded();

  std::unique_ptr<IHtAppDialogs> Dialogs;
  THtAppActions* ActionSet = nullptr;
  // The tool bar's Merge cells button (enabled while cells are selected).
  QAction* MergeCellsAction = nullptr;
  QLabel* LinkLabel = nullptr;
  // The name of the RTF or DOCX file the document was converted from
  // (shown in the title until the document is saved under a name).
  QString ConvertedName;
  QTimer IdleTimer;
  bool UpdateQueued = false;
};

}  // namespace ht
