// The Qt dialogs of the file commands.
#include "app/htappdialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "viewer/htdialogkeyboard.h"

namespace ht {

THtSaveAnswer THtQtAppDialogs::AskSaveChanges(QWidget* Parent) {
  // The guard is a named local so that it lives until the method returns, which is after the modal
  // box has closed. An unnamed temporary would be gone before the box opened.
  const TGiveBackKeyboard keyboard(Parent);
  switch (QMessageBox::question(Parent, "Quillmark", "Save changes?",
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return THtSaveAnswer::saYes;
    case QMessageBox::No: return THtSaveAnswer::saNo;
    // Escape and the close button of the box arrive here too, because Qt reports them as the
    // Cancel button.
    default: return THtSaveAnswer::saCancel;
  }
}

QString THtQtAppDialogs::GetOpenFileName(QWidget* Parent, const QString& Filter) {
  const TGiveBackKeyboard keyboard(Parent);
  return QFileDialog::getOpenFileName(Parent, "Open", QString(), Filter);
}

QString THtQtAppDialogs::GetSaveFileName(QWidget* Parent, const QString& Current, const QString& Filter) {
  const TGiveBackKeyboard keyboard(Parent);
  QFileDialog dialog(Parent, "Save as", Current, Filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one, so "notes" is returned as "notes.htm";
  // "notes.html" stays as typed.
  dialog.setDefaultSuffix("htm");
  // The window asks before replacing a file, the same way for every dialog.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!Current.isEmpty()) dialog.selectFile(Current);
  // A cancelled dialog gives the empty string that callers take as "no name chosen"; the second
  // test keeps first() off an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

bool THtQtAppDialogs::ConfirmOverwrite(QWidget* Parent, const QString& FileName) {
  const TGiveBackKeyboard keyboard(Parent);
  // No is the default button, so pressing Enter without reading keeps the existing file.
  return QMessageBox::question(Parent, "Quillmark",
                               QString("%1 already exists.\nDo you want to replace it?")
                                   .arg(QDir::toNativeSeparators(FileName)),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void THtQtAppDialogs::ShowError(QWidget* Parent, const QString& Text) {
  const TGiveBackKeyboard keyboard(Parent);
  QMessageBox::warning(Parent, "Quillmark", Text);
}

}  // namespace ht
