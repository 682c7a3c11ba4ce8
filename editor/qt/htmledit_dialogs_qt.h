// The Qt windows of the context items' dialogs: the input dialog (one
// labelled edit per prompt, laid out in dialog units of its font), the
// insert-image dialog, the symbol dialog (the glyph table of a family in a
// viewer panel with a large preview) and the paged PDF export of the print
// button. InstallContextDialogs plugs them into the items' hooks.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "editor/htmledit_charmap.h"
#include "editor/htmledit_items_misc.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace ht {

class THtPanel;
class THtDocument;
class THtEditContextPanel;

class THtInputDialogQt : public QDialog {
 public:
  // Width: the edit column in dialog units (a quarter of the width of "W").
  // A prompt that starts with a character below 32 and has more than one
  // character asks for a password (shown from its second character).
  THtInputDialogQt(QWidget* Parent, const WString& Caption, const std::vector<WString>& Prompts,
                   const std::vector<WString>& Values, int32_t Width);
  std::vector<WString> GetValues() const;
  std::vector<QLineEdit*> Edits;
};

// Runs the input dialog modally; on OK Values gets the entered texts.
bool InputDialog(const WString& Caption, const std::vector<WString>& Prompts, std::vector<WString>& Values,
                 int32_t Width);

// Puts the texts of Form's radio buttons, check boxes, tab pages, push
// buttons and labels through Panel's translation. A text is looked up
// first by the widget's object name with "_caption" (for the hint, the
// tool tip, "_hint") and otherwise as it stands; empty texts stay empty.
// Push buttons and labels have no hint translated.
void TranslateForm(THtEditContextPanel& Panel, QWidget& Form);

class THtAddImageForm : public QDialog {
 public:
  explicit THtAddImageForm(QWidget* Parent = nullptr);
  // Fills the fields; with a panel in Fields the form's texts are
  // translated through it.
  void Load(const THtAddImageFields& Fields);
  void Store(THtAddImageFields& Fields) const;
  // OK needs a file name or an address; the dialog stays open without.
  void done(int Result) override;

  QLabel *Label1, *Label2, *Label3, *Label4;
  QLineEdit* FileNameEdit;
  QToolButton* SelectFileBtn;
  QLineEdit* URLEdit;
  QRadioButton *AlignInline, *AlignLeft, *AlignRight, *AlignBackground;
  QComboBox* ElementCombo;
  QCheckBox* EmbedBox;
  QSpinBox *WidthEdit, *HeightEdit;
  QPushButton *OKBtn, *CancelBtn;
  // The file chooser (the platform's open-file dialog unless replaced):
  // the chosen file, empty when cancelled.
  std::function<QString(const QString& Start)> ChooseFile;

 private:
  void AlignClicked();
  void SelectFileClicked();
};

class THtCharMapDialog : public QDialog {
 public:
  THtCharMapDialog(THtCharMap& Map, QWidget* Parent = nullptr);
  // Shows the table of the combo's family.
  void FontChanged();
  void GlyphClicked(TElement* Element);
  THtCharMap& Map;
  QComboBox* FontCombo;
  THtPanel* Panel;
  THtPanel* PreviewPanel;
  QPushButton *OKBtn, *CancelBtn;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
};

// Runs the symbol dialog; true when OK closed it after a glyph was clicked.
bool RunCharMap(THtCharMap& Map);

// The page margins of a printed document whose page sets none: 10 mm on
// every side.
inline constexpr char16_t kDefaultPrintMargins[] = u"@page { margin: 10mm }";
// Copy (made empty, on Document's canvas class) becomes the document to
// print of Document: the same text with the host's styles and the default
// page margins (kDefaultPrintMargins) under the page's own.
void MakePrintCopy(THtDocument& Document, THtDocument& Copy);
// Writes Document's pages as a PDF file (a print copy, see MakePrintCopy);
// false when it cannot be written, with the reason in Error (nothing is
// written then).
bool ExportDocumentPDF(THtDocument& Document, const std::string& FileName, QString* Error = nullptr);
// The name a PDF is written under: FileName, with ".pdf" added when its
// last part has no extension ("memo_print" gives "memo_print.pdf").
QString PdfFileName(const QString& FileName);

// Fills the unset hooks of ContextDialogs with these windows.
void InstallContextDialogs();

}  // namespace ht
