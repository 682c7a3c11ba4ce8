// The questions the application's file commands ask the user: file names,
// "Save changes?", the overwrite prompt and error messages. The window asks
// through this interface so that tests can answer in place of the user;
// THtQtAppDialogs shows the Qt dialogs.
#pragma once

#include <QString>

#include <cstdint>

#include "base/htutils_base.h"

class QWidget;

namespace ht {

// The answer to "Save changes?".
#define HT_SAVE_ANSWER(X) X(saYes) X(saNo) X(saCancel)
HT_DEFINE_ENUM(THtSaveAnswer, uint8_t, HT_SAVE_ANSWER)

class IHtAppDialogs {
 public:
  virtual ~IHtAppDialogs() = default;
  // "Save changes?" with Yes, No and Cancel.
  virtual THtSaveAnswer AskSaveChanges(QWidget* Parent) = 0;
  // The file to open (empty: cancelled).
  virtual QString GetOpenFileName(QWidget* Parent, const QString& Filter) = 0;
  // The name to save under, starting at Current (empty: cancelled).
  virtual QString GetSaveFileName(QWidget* Parent, const QString& Current, const QString& Filter) = 0;
  // FileName exists: may it be replaced?
  virtual bool ConfirmOverwrite(QWidget* Parent, const QString& FileName) = 0;
  virtual void ShowError(QWidget* Parent, const QString& Text) = 0;
};

// The Qt dialogs (QFileDialog, QMessageBox).
class THtQtAppDialogs : public IHtAppDialogs {
 public:
  THtSaveAnswer AskSaveChanges(QWidget* Parent) override;
  QString GetOpenFileName(QWidget* Parent, const QString& Filter) override;
  QString GetSaveFileName(QWidget* Parent, const QString& Current, const QString& Filter) override;
  bool ConfirmOverwrite(QWidget* Parent, const QString& FileName) override;
  void ShowError(QWidget* Parent, const QString& Text) override;
};

}  // namespace ht
