// The main window of Quillmark (TForm1): a tool bar, the document view in
// the centre and a status bar. The view is a viewer control for now; the
// editor control (a THtPanel too) takes its place through CreateView.
#pragma once

#include <QMainWindow>

#include <string>

#include "viewer/htmlpanel.h"

class QLabel;

namespace ht {

class TForm1 : public QMainWindow {
 public:
  // StartFile empty: the start document beside the executable.
  explicit TForm1(const std::string& StartFile = {}, QWidget* Parent = nullptr);

  // The control that shows the document.
  THtPanel* Editor = nullptr;

  // The start document "css3selectors.htm" in the executable's folder.
  static std::string StartDocumentPath();
  // Opens FileName in the view; a file that cannot be read leaves a page
  // saying so (the window stays usable).
  void OpenFile(const std::string& FileName);
  void FindBtnClick();
  void ReplaceBtnClick();

 protected:
  // The control placed in the window's centre.
  virtual THtPanel* CreateView();
  void FormCreate(const std::string& StartFile);

 private:
  void OpenBtnClick();
  QLabel* LinkLabel = nullptr;
};

}  // namespace ht
