// The file commands of the main window: New, Open (HTML, RTF and DOCX),
// Save and Save As. Nothing is lost: New and Open ask "Save changes?" for a
// modified document, a file that cannot be read or converted leaves the
// current document as it was, and a save writes a temporary file that
// replaces the target only when it is complete.
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

#include "app/unit1.h"
#include "base/htutils_ascii.h"
#include "convert/htdocx.h"
#include "convert/htrtf.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit_savepaths.h"
#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

constexpr char kOpenFilter[] = "HTML (*.htm *.html *.xhtml);;RTF (*.rtf);;MS Word .docx (*.docx);;All (*)";
constexpr char kSaveFilter[] = "HTML (*.htm *.html);;All (*)";

// The kinds of file Open reads, by extension.
#define HT_OPEN_KIND(X) X(okHtml) X(okRtf) X(okDocx) X(okUnknown)
HT_DEFINE_ENUM(TOpenKind, uint8_t, HT_OPEN_KIND)

TOpenKind OpenKindOf(const std::string& FileName) {
  const std::string ext = AsciiLowerCopy(QFileInfo(QString::fromStdString(FileName)).suffix().toStdString());
  if (ext == "htm" || ext == "html" || ext == "xhtml" || ext == "xht") return TOpenKind::okHtml;
  if (ext == "rtf") return TOpenKind::okRtf;
  if (ext == "docx") return TOpenKind::okDocx;
  return TOpenKind::okUnknown;
}

// Pictures of converted documents stay as they are.
void KeepPicture(THtObject*, std::string&, int32_t, int32_t, int32_t, std::string&) {}

}  // namespace

bool TForm1::CheckSaved() {
  if (!Editor->Core().GetModified()) return true;
  switch (Dialogs->AskSaveChanges(this)) {
    case THtSaveAnswer::saCancel: return false;
    case THtSaveAnswer::saNo: return true;
    case THtSaveAnswer::saYes: return FileSave() && !Editor->Core().GetModified();
  }
  return false;
}

void TForm1::closeEvent(QCloseEvent* Event) {
  if (CheckSaved()) {
    Event->accept();
  } else {
    Event->ignore();
    Editor->setFocus();
  }
}

void TForm1::LoadEmptyDocument() {
  const std::string tag = Editor->Core().DefaultParaTag;
  const std::string html = tag == "br" ? "&nbsp;" : "<" + tag + ">&nbsp;</" + tag + ">";
  Editor->CurrentFile.clear();
  ConvertedName.clear();
  Editor->SetHTML(Utf8ToWide(html));
}

bool TForm1::DocumentLoaded() {
  THtmlEditorCore& core = Editor->Core();
  // The history of another document does not apply to this one.
  core.GetUndoStack().Clear();
  core.GetRedoStack().Clear();
  if (THtDocument* d = core.GetDocument()) d->EnableSelection = true;
  core.MoveCaretToDocumentStart();
  // A document with no place for the caret (an empty file, a converted
  // file without text) gets the empty paragraph New gives, so that it can
  // be written in.
  const bool editable = core.GetCaretElement() != nullptr;
  if (!editable) {
    if (TTextElement* t = core.AppendEmptyParagraph()) {
      core.SetCaret(t, t->GetFirstCaretIndex(), true, false);
    } else {
      const std::string keptFile = Editor->CurrentFile;
      LoadEmptyDocument();
      Editor->CurrentFile = keptFile;
      core.MoveCaretToDocumentStart();
    }
  }
  core.SetModified(false);
  UpdateActions();
  return editable;
}

bool TForm1::FileNew() {
  if (!CheckSaved()) return false;
  THtmlEditorCore& core = Editor->Core();
  // New can be undone: the whole document is the snapshot.
  if (THtDocument* d = core.GetDocument()) core.SaveUndoState(d, THtUndoKind::ukGeneral);
  LoadEmptyDocument();
  core.DocumentChanged(true);
  Editor->setFocus();
  core.MoveCaretToDocumentStart();
  ShowStatus(QString());
  UpdateActions();
  return true;
}

bool TForm1::FileOpen() {
  if (!CheckSaved()) return false;
  const QString name = Dialogs->GetOpenFileName(this, kOpenFilter);
  if (name.isEmpty()) return false;
  return OpenFile(name.toStdString());
}

bool TForm1::OpenFile(const std::string& FileName) {
  QString error;
  if (LoadFile(FileName, error)) return true;
  Dialogs->ShowError(this, error);
  return false;
}

bool TForm1::LoadFile(const std::string& FileName, QString& Error) {
  const QString shown = QDir::toNativeSeparators(QString::fromStdString(FileName));
  const TOpenKind kind = OpenKindOf(FileName);
  if (kind == TOpenKind::okUnknown) {
    Error = QString("Cannot open %1: only HTML (.htm, .html, .xhtml), RTF (.rtf) and Word (.docx) documents can "
                    "be opened.")
                .arg(shown);
    return false;
  }
  const std::string keptFile = Editor->CurrentFile;
  try {
    if (kind == TOpenKind::okHtml) {
      // Reads the file before anything changes.
      Editor->LoadFromFile(FileName);
    } else {
      // Converted into memory first: a failure leaves the document alone.
      const std::string html = kind == TOpenKind::okRtf ? TRTFParser::FileToHtml(FileName, KeepPicture)
                                                        : TDOCXConverter::FileToHtml(FileName, KeepPicture);
      // A later save asks for a name instead of writing over the original.
      Editor->CurrentFile.clear();
      Editor->SetHTML(Utf8ToWide(html));
    }
  } catch (const std::exception& e) {
    Editor->CurrentFile = keptFile;
    Error = QString("Cannot open %1: %2").arg(shown, QString::fromUtf8(e.what()));
    return false;
  }
  ConvertedName = kind == TOpenKind::okHtml ? QString() : QFileInfo(QString::fromStdString(FileName)).fileName();
  const bool hadText = DocumentLoaded();
  // A converted file that gave nothing to edit says so; an empty HTML file
  // is simply empty.
  ShowStatus(hadText || kind == TOpenKind::okHtml ? QString()
                                                  : QString("No text could be read from %1.").arg(shown));
  return true;
}

bool TForm1::SaveToFile(const std::string& FileName) {
  const QString name = QString::fromStdString(FileName);
  const std::string folder = QFileInfo(name).absolutePath().toStdString();
  QString error;
  // Pictures in the file's folder are written relative to it.
  THtPicturePaths pictures;
  try {
    if (THtDocument* d = Editor->Core().GetDocument()) pictures.Rebase(*d, folder);
    // The control writes the file whole or not at all (a new file that
    // replaces the old one at the end), and tells AfterSave.
    Editor->SaveToFile(FileName);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!error.isEmpty()) {
    pictures.Restore();
    Dialogs->ShowError(this, QString("Cannot save %1: %2").arg(QDir::toNativeSeparators(name), error));
    return false;
  }
  Editor->CurrentFile = QFileInfo(name).absoluteFilePath().toStdString();
  // The saved document's names resolve in its folder from now on.
  Editor->SetDocumentBase(folder);
  if (pictures.Count() > 0) Editor->Core().DocumentChanged(true);
  Editor->Core().SetModified(false);
  UpdateActions();
  return true;
}

bool TForm1::FileSave() {
  if (Editor->CurrentFile.empty() || OpenKindOf(Editor->CurrentFile) != TOpenKind::okHtml ||
      Editor->CurrentFile.starts_with("http:") || Editor->CurrentFile.starts_with("https:"))
    return FileSaveAs();
  return SaveToFile(Editor->CurrentFile);
}

bool TForm1::FileSaveAs() {
  const QString name = Dialogs->GetSaveFileName(this, QString::fromStdString(Editor->CurrentFile), kSaveFilter);
  if (name.isEmpty()) return false;
  if (QFileInfo::exists(name) && !Dialogs->ConfirmOverwrite(this, name)) return false;
  return SaveToFile(name.toStdString());
}

}  // namespace ht
