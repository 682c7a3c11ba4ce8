// Shared helpers of the application tests: dialogs answered by the test, a
// window made for each test, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/hteditactions.h"
#include "app/htnavigator.h"
#include "app/unit1.h"
#include "document/htmldraw_document.h"
#include "editor/qt/htmleditor_qt.h"

namespace ht::test {

// Answers the file commands' questions as a test tells, and records them.
class TScriptedDialogs : public IHtAppDialogs {
 public:
  THtSaveAnswer SaveAnswer = THtSaveAnswer::saCancel;
  QString OpenName, SaveName;
  bool Overwrite = false;
  std::vector<std::string> Asked;  // "save-changes", "open", "save-as", "overwrite", "error: ..."

  THtSaveAnswer AskSaveChanges(QWidget*) override {
    Asked.push_back("save-changes");
    return SaveAnswer;
  }
  QString GetOpenFileName(QWidget*, const QString&) override {
    Asked.push_back("open");
    return OpenName;
  }
  QString GetSaveFileName(QWidget*, const QString& Current, const QString&) override {
    Asked.push_back("save-as " + Current.toStdString());
    return SaveName;
  }
  bool ConfirmOverwrite(QWidget*, const QString&) override {
    Asked.push_back("overwrite");
    return Overwrite;
  }
  void ShowError(QWidget*, const QString& Text) override { Asked.push_back("error: " + Text.toStdString()); }
  bool AskedFor(const std::string& Prefix) const {
    for (const std::string& a : Asked)
      if (a.starts_with(Prefix)) return true;
    return false;
  }
};

inline std::string ReadFile(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& Name, const std::string& Bytes) {
  std::ofstream f(Name, std::ios::binary | std::ios::trunc);
  f << Bytes;
}

// A main window over the start document (from the source tree) with the
// test's dialogs, shown and focused, pictures loaded in the foreground.
class TAppWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Form = std::make_unique<TForm1>(HT_APP_SOURCE_DIR "/css3selectors.htm");
    auto d = std::make_unique<TScriptedDialogs>();
    Dialogs = d.get();
    Form->SetDialogs(std::move(d));
    Form->Editor->BackgroundImageLoading = false;
    Form->resize(1000, 640);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    Form->Editor->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    Form.reset();
    QApplication::processEvents();
  }

  THtmlEditor& Editor() { return *Form->Editor; }
  THtmlEditorCore& Core() { return Form->Editor->Core(); }
  QAction& Action(THtAppAction A) { return *Form->Actions().Get(A); }
  // The file Name in the test's folder.
  std::string Path(const std::string& Name) const { return (Dir.path() + "/" + QString::fromStdString(Name)).toStdString(); }
  // Opens a small document written to the test's folder.
  void OpenHtml(const std::string& Body, const std::string& Name = "doc.htm") {
    WriteFile(Path(Name), "<html><head><title>T</title></head><body>" + Body + "</body></html>");
    ASSERT_TRUE(Form->OpenFile(Path(Name)));
    Editor().setFocus();
    QApplication::processEvents();
  }
  // The body's inner HTML.
  std::string BodyHtml() {
    THtDocument* d = Core().GetDocument();
    return d && d->Body ? WideToUtf8(d->Body->GetInnerHTML()) : std::string();
  }
  // Lets queued updates run.
  static void Pump() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  QTemporaryDir Dir;
  std::unique_ptr<TForm1> Form;
  TScriptedDialogs* Dialogs = nullptr;
};

}  // namespace ht::test
