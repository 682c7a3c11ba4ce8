// The context items' dialogs on Qt Widgets, built in code: the input
// dialog, the insert-image dialog, the symbol dialog and the PDF export.
#include "editor/qt/htmledit_dialogs_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "base/htutils_stream.h"
#include "canvas/htcanvas_metacanvas.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit_panel.h"
#include "viewer/htdialogkeyboard.h"
#include "viewer/htmlpanel.h"

namespace ht {

namespace {

// The document's strings are UTF-16, as Qt's are, so the text is copied unit by unit and nothing
// is lost.
QString Q(const WString& S) { return QString::fromStdU16String(S); }

// Turns dialog units into pixels so that sizes follow the font. Callers use 4 units to a character
// width and 8 to a font height: with a width of 12 pixels, 8 units give 8 * 12 / 4 = 24.
int32_t DialogUnits(int32_t Units, int32_t Base, int32_t Per) { return int32_t(MulDiv(Units, Base, Per)); }

}  // namespace

// ---- Input dialog ---------------------------------------------------------------------------

THtInputDialogQt::THtInputDialogQt(QWidget* Parent, const WString& Caption, const std::vector<WString>& Prompts,
                                   const std::vector<WString>& Values, int32_t Width)
    : QDialog(Parent) {
  setWindowTitle(Q(Caption));
  const QFontMetrics fm(font());
  const int32_t cw = fm.horizontalAdvance(QLatin1Char('W'));
  const int32_t ch = fm.height();
  const int32_t margin = DialogUnits(8, cw, 4);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(margin, DialogUnits(8, ch, 8), margin, 13);
  grid->setVerticalSpacing(5);
  for (size_t i = 0; i < Prompts.size(); ++i) {
    WString prompt = Prompts[i];
    // A first unit below 32 marks a password prompt. It is removed from the label, and the edit
    // hides what is typed. At least two units are required, so a prompt made of the mark alone is
    // not left empty.
    const bool password = prompt.size() >= 2 && prompt[0] < 32;
    if (password) prompt.erase(0, 1);
    auto* label = new QLabel(Q(prompt), this);
    label->setWordWrap(true);
    auto* edit = new QLineEdit(this);
    // Set before the text, so an initial value longer than 255 characters is cut as well.
    edit->setMaxLength(255);
    if (password) edit->setEchoMode(QLineEdit::Password);
    // Values may be shorter than Prompts; the remaining edits start empty.
    edit->setText(i < Values.size() ? Q(Values[i]) : QString());
    edit->selectAll();
    // The edit column is Width dialog units wide.
    edit->setMinimumWidth(DialogUnits(Width, cw, 4));
    // Lets an "&" in the prompt work as a shortcut: with "&Name", Alt+N moves the focus to this
    // edit.
    label->setBuddy(edit);
    grid->addWidget(label, int(i), 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(edit, int(i), 1);
    // Kept in the order of the prompts, because GetValues and InputDialog match results to values
    // by index alone. The dialog owns the edits as their parent.
    Edits.push_back(edit);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  for (QAbstractButton* b : buttons->buttons()) b->setMinimumSize(DialogUnits(50, cw, 4), DialogUnits(14, ch, 8));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The prompts fill rows 0 to n - 1, row n is a gap of 10 pixels, and the buttons take row n + 1
  // across both columns.
  grid->addItem(new QSpacerItem(0, 10), int(Prompts.size()), 0);
  grid->addWidget(buttons, int(Prompts.size()) + 1, 0, 1, 2);
  setLayout(grid);
}

std::vector<WString> THtInputDialogQt::GetValues() const {
  std::vector<WString> out;
  for (QLineEdit* e : Edits) out.push_back(e->text().toStdU16String());
  return out;
}

bool InputDialog(const WString& Caption, const std::vector<WString>& Prompts, std::vector<WString>& Values,
                 int32_t Width) {
  // Declared before the dialog and so destroyed after it: the guard covers the dialog's whole
  // life.
  const TGiveBackKeyboard keyboard(QApplication::activeWindow());
  THtInputDialogQt dialog(QApplication::activeWindow(), Caption, Prompts, Values, Width);
  // On cancel Values is left as the caller passed it.
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::vector<WString> got = dialog.GetValues();
  // Values keeps its size. With more prompts than values, the answers to the extra prompts are not
  // returned.
  for (size_t i = 0; i < got.size() && i < Values.size(); ++i) Values[i] = got[i];
  return true;
}

// ---- Form translation -----------------------------------------------------------------------

namespace {

// Text through Panel's translation: by Name + Suffix when the table has
// that key, else as it stands.
QString TranslatedText(THtEditContextPanel& Panel, const QString& Name, const char16_t* Suffix,
                       const QString& Text) {
  if (!Name.isEmpty()) {
    const WString key = Name.toStdU16String() + Suffix;
    const WString t = Panel.Translate(key);
    // Getting the key itself back means that the table has no such entry; only then, or when the
    // entry is empty, is the visible text translated instead. For a button named "OKBtn" the key
    // tried first is "OKBtn_caption".
    if (t != key && !t.empty()) return Q(t);
  }
  // An empty text, such as a tooltip that was not set, is not looked up.
  return Text.isEmpty() ? Text : Q(Panel.Translate(Text.toStdU16String()));
}

}  // namespace

// Visits the widgets below Form at every depth, but not Form itself, so the window title stays as
// the caller set it. Types not handled here, such as line edits and combo boxes, keep their
// contents, which are data and not captions.
void TranslateForm(THtEditContextPanel& Panel, QWidget& Form) {
  const auto caption = [&Panel](const QString& Name, const QString& Text) {
    return TranslatedText(Panel, Name, u"_caption", Text);
  };
  const auto hint = [&Panel](const QString& Name, const QString& Text) {
    return TranslatedText(Panel, Name, u"_hint", Text);
  };
  for (QWidget* w : Form.findChildren<QWidget*>()) {
    const QString name = w->objectName();
    // Radio buttons and check boxes share the base class QAbstractButton, which makes the cast
    // below valid. They get a caption and a tooltip, push buttons only a caption.
    if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
      auto* b = static_cast<QAbstractButton*>(w);
      b->setText(caption(name, b->text()));
      b->setToolTip(hint(name, b->toolTip()));
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      b->setText(caption(name, b->text()));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(caption(name, l->text()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        // The key comes from the page widget's object name, since a tab itself has none.
        const QString page = tabs->widget(i)->objectName();
        tabs->setTabText(i, caption(page, tabs->tabText(i)));
        tabs->setTabToolTip(i, hint(page, tabs->tabToolTip(i)));
      }
    }
  }
}

// ---- Insert image ---------------------------------------------------------------------------

THtAddImageForm::THtAddImageForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Insert image"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(24, 16, 12, 8);
  Label1 = new QLabel(QStringLiteral("File"), this);
  top->addWidget(Label1);
  auto* fileRow = new QHBoxLayout;
  fileRow->setSpacing(0);
  FileNameEdit = new QLineEdit(this);
  FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
  SelectFileBtn = new QToolButton(this);
  SelectFileBtn->setObjectName(QStringLiteral("SelectFileBtn"));
  SelectFileBtn->setText(QStringLiteral("..."));
  fileRow->addWidget(FileNameEdit);
  fileRow->addWidget(SelectFileBtn);
  top->addLayout(fileRow);
  top->addSpacing(12);
  Label2 = new QLabel(QStringLiteral("or URL"), this);
  top->addWidget(Label2);
  URLEdit = new QLineEdit(this);
  URLEdit->setObjectName(QStringLiteral("URLEdit"));
  top->addWidget(URLEdit);
  top->addSpacing(16);
  auto* middle = new QHBoxLayout;
  auto* group = new QGroupBox(QStringLiteral("Align"), this);
  group->setObjectName(QStringLiteral("RadioGroup1"));
  group->setMinimumWidth(209);
  auto* radios = new QVBoxLayout(group);
  AlignInline = new QRadioButton(QStringLiteral("Inline"), group);
  AlignLeft = new QRadioButton(QStringLiteral("Left"), group);
  AlignRight = new QRadioButton(QStringLiteral("Right"), group);
  AlignBackground = new QRadioButton(QStringLiteral("Set as background"), group);
  ElementCombo = new QComboBox(group);
  ElementCombo->setObjectName(QStringLiteral("ElementCombo"));
  // Only of use when the image becomes a background; AlignClicked shows it then.
  ElementCombo->setVisible(false);
  for (QRadioButton* r : {AlignInline, AlignLeft, AlignRight, AlignBackground}) {
    radios->addWidget(r);
    // The clicked signal comes from the user's clicks, not from setChecked. Load therefore calls
    // AlignClicked itself after it has set a button.
    connect(r, &QRadioButton::clicked, this, [this] { AlignClicked(); });
  }
  // The four buttons share one parent, so Qt keeps exactly one of them checked once this one is;
  // Store relies on that.
  AlignInline->setChecked(true);
  radios->addWidget(ElementCombo);
  middle->addWidget(group);
  auto* sizes = new QGridLayout;
  EmbedBox = new QCheckBox(QStringLiteral("Embed image into document"), this);
  sizes->addWidget(EmbedBox, 0, 0, 1, 2);
  WidthEdit = new QSpinBox(this);
  HeightEdit = new QSpinBox(this);
  for (QSpinBox* s : {WidthEdit, HeightEdit}) {
    // A QSpinBox ends at 99 by default, and Load's setValue would cut a width of 800 down to that.
    // The range has to be set before values arrive.
    s->setRange(0, 100000);
    s->setMinimumWidth(97);
  }
  Label3 = new QLabel(QStringLiteral("Width"), this);
  Label4 = new QLabel(QStringLiteral("Height"), this);
  sizes->addWidget(Label3, 1, 0);
  sizes->addWidget(WidthEdit, 1, 1);
  sizes->addWidget(Label4, 2, 0);
  sizes->addWidget(HeightEdit, 2, 1);
  sizes->setRowStretch(3, 1);
  middle->addSpacing(40);
  middle->addLayout(sizes);
  middle->addStretch(1);
  top->addLayout(middle);
  auto* buttons = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  // Enter in one of the edits presses OK; done then decides whether the form may close.
  OKBtn->setDefault(true);
  for (QPushButton* b : {OKBtn, CancelBtn}) b->setMinimumSize(75, 25);
  // The names are the keys of the form's translations.
  const std::pair<QWidget*, const char*> names[] = {
      {Label1, "Label1"},       {Label2, "Label2"},         {Label3, "Label3"},
      {Label4, "Label4"},       {AlignInline, "AlignInline"}, {AlignLeft, "AlignLeft"},
      {AlignRight, "AlignRight"}, {AlignBackground, "AlignBackground"}, {EmbedBox, "EmbedBox"},
      {WidthEdit, "WidthEdit"}, {HeightEdit, "HeightEdit"}, {OKBtn, "OKBtn"},
      {CancelBtn, "CancelBtn"}};
  // TranslateForm builds its keys from these names, so renaming one here cuts the widget off from
  // its translations.
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addSpacing(20);
  buttons->addWidget(CancelBtn);
  top->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(SelectFileBtn, &QToolButton::clicked, this, [this] { SelectFileClicked(); });
  // Held in a replaceable function, so that SelectFileClicked can run with another chooser than
  // the system dialog. It is given the current file name as the starting place.
  ChooseFile = [this](const QString& Start) {
    return QFileDialog::getOpenFileName(this, windowTitle(), Start,
                                        QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.gif);;All files (*)"));
  };
  resize(548, 317);
}

// Derives the visibility from the button's state and not from the click, so it gives the right
// result both after a click and when Load calls it.
void THtAddImageForm::AlignClicked() { ElementCombo->setVisible(AlignBackground->isChecked()); }

void THtAddImageForm::SelectFileClicked() {
  const QString file = ChooseFile ? ChooseFile(FileNameEdit->text()) : QString();
  // Cancelling the chooser gives an empty name, and the file entered before stays.
  if (!file.isEmpty()) FileNameEdit->setText(file);
}

// Both accept and reject end in done, so this one override guards the ways to close the form. OK
// is ignored while the file and the URL are both blank; Cancel goes through.
void THtAddImageForm::done(int Result) {
  auto blank = [](const QString& S) {
    for (QChar c : S)
      if (c.unicode() >= 33) return false;
    return true;
  };
  if (Result == QDialog::Accepted && blank(FileNameEdit->text()) && blank(URLEdit->text())) return;
  QDialog::done(Result);
}

// Fills the form before it is shown; Store is the counterpart that reads it after OK. The two must
// agree on the numbering of Align: 0 inline, 1 left, 2 right, 3 background.
void THtAddImageForm::Load(const THtAddImageFields& F) {
  if (!F.Caption.empty()) setWindowTitle(Q(F.Caption));
  FileNameEdit->setText(QString::fromStdString(F.FileName));
  URLEdit->setText(QString::fromStdString(F.URL));
  FileNameEdit->setEnabled(F.FileEnabled);
  SelectFileBtn->setEnabled(F.FileEnabled);
  URLEdit->setEnabled(F.URLEnabled);
  EmbedBox->setChecked(F.Embed);
  QRadioButton* radio[4] = {AlignInline, AlignLeft, AlignRight, AlignBackground};
  // An Align out of range is brought to the nearest end, so 7 selects the background button and
  // the array is not overrun.
  radio[std::clamp(F.Align, 0, 3)]->setChecked(true);
  // Comes after the check above, so an image being edited can still show the background choice as
  // checked, but it cannot be picked anew.
  AlignBackground->setEnabled(!F.Editing);
  WidthEdit->setValue(F.Width);
  HeightEdit->setValue(F.Height);
  ElementCombo->clear();
  for (const WString& e : F.Elements) ElementCombo->addItem(Q(e));
  // With an empty list there is no valid index, and std::clamp would get an upper bound of -1,
  // below its lower one. The test on count keeps that from happening.
  if (ElementCombo->count()) ElementCombo->setCurrentIndex(std::clamp(F.ElementIndex, 0, ElementCombo->count() - 1));
  // Brings the element list in line with the button just set, as setChecked does not send the
  // signal that would do it.
  AlignClicked();
  if (F.Panel) TranslateForm(*F.Panel, *this);
}

void THtAddImageForm::Store(THtAddImageFields& F) const {
  F.FileName = FileNameEdit->text().toStdString();
  F.URL = URLEdit->text().toStdString();
  F.Embed = EmbedBox->isChecked();
  // Inline is the result when none of the other three is checked.
  F.Align = AlignLeft->isChecked() ? 1 : AlignRight->isChecked() ? 2 : AlignBackground->isChecked() ? 3 : 0;
  F.Width = WidthEdit->value();
  F.Height = HeightEdit->value();
  // An empty combo box reports -1, which is stored as 0.
  F.ElementIndex = std::max(0, ElementCombo->currentIndex());
}

// ---- Symbol dialog --------------------------------------------------------------------------

THtCharMapDialog::THtCharMapDialog(THtCharMap& AMap, QWidget* Parent) : QDialog(Parent), Map(AMap) {
  setWindowTitle(QStringLiteral("Symbol"));
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  // Sizes are written for 96 dots per inch and scaled to the screen: at 144 the factor is 1.5, and
  // the font list's 350 becomes 525.
  const double s = double(logicalDpiX()) / 96.0;
  auto scaled = [s](double V) { return int(RoundEven(V * s)); };
  const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1600, 1200);
  // Half the screen, but at least 900 by 700: a screen of 2560 by 1440 gives 1280 by 720, while
  // the fallback of 1600 by 1200 gives 900 by 700.
  resize(std::max(900, int(RoundEven(screen.width() / 2.0))), std::max(700, int(RoundEven(screen.height() / 2.0))));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* topBar = new QHBoxLayout;
  topBar->setContentsMargins(14, 10, 14, 6);
  FontCombo = new QComboBox(this);
  FontCombo->setMinimumWidth(scaled(350));
  // "Symbol" first, whether or not it is installed, then the families.
  FontCombo->addItem(QStringLiteral("Symbol"));
  for (const std::string& family : THtCharMap::InstalledFamilies()) FontCombo->addItem(QString::fromStdString(family));
  FontCombo->setCurrentIndex(0);
  topBar->addWidget(FontCombo);
  topBar->addStretch(1);
  layout->addLayout(topBar);
  Panel = new THtPanel(this);
  Panel->SetVerticalScrollBar(THtScrollbar::hsbAlways);
  Panel->SetStyles(Utf8ToWide(THtCharMap::TableStyles()));
  Panel->OnElementClick = [this](TElement* E) { GlyphClicked(E); };
  layout->addWidget(Panel, 1);
  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(60);
  PreviewPanel = new THtPanel(bottom);
  PreviewPanel->SetStyles(Utf8ToWide(THtCharMap::PreviewStyles()));
  // The preview is in no layout, so it is placed by hand here and moved by resizeEvent. Both use
  // the same formula for the left edge and must be changed together.
  PreviewPanel->setGeometry(width() / 2 - 25, scaled(5), scaled(52), scaled(50));
  OKBtn = new QPushButton(QStringLiteral("OK"), bottom);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), bottom);
  // Push buttons in a QDialog react to Enter by default. Switching this off for both keeps Enter
  // from closing the dialog by way of one of them.
  OKBtn->setAutoDefault(false);
  CancelBtn->setAutoDefault(false);
  auto* row = new QHBoxLayout(bottom);
  row->addStretch(1);
  row->addWidget(OKBtn);
  row->addSpacing(scaled(10));
  row->addWidget(CancelBtn);
  row->addSpacing(scaled(25));
  layout->addWidget(bottom);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Builds the first table directly, because the signal is connected only on the next line, after
  // the list has been filled. Connected earlier, it would rebuild the table while families are
  // being added.
  FontChanged();
  connect(FontCombo, &QComboBox::currentIndexChanged, this, [this] { FontChanged(); });
}

void THtCharMapDialog::FontChanged() {
  // Replaces the whole table with the one for the chosen family. The preview and the choice held
  // in Map are not touched here.
  Panel->SetHTML(Map.BuildCharTable(FontCombo->currentText().toStdString()));
}

void THtCharMapDialog::GlyphClicked(TElement* Element) {
  // Map decides whether the clicked element is a glyph and holds the result; clicks it turns down
  // leave the preview as it was.
  if (Map.GlyphClick(Element)) PreviewPanel->SetHTML(Map.PreviewHTML);
}

void THtCharMapDialog::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // Only the left edge follows the width: at 1000 pixels it is 1000 / 2 - 25 = 475. The height
  // within the bottom bar stays.
  PreviewPanel->move(width() / 2 - 25, PreviewPanel->y());
}

bool RunCharMap(THtCharMap& Map) {
  const TGiveBackKeyboard keyboard(QApplication::activeWindow());
  THtCharMapDialog dialog(Map, QApplication::activeWindow());
  // OK without a chosen character counts as cancel, so a caller that gets true can rely on
  // SelectedChar not being empty.
  return dialog.exec() == QDialog::Accepted && !Map.SelectedChar.empty();
}

// ---- PDF export -----------------------------------------------------------------------------

void MakePrintCopy(THtDocument& Document, THtDocument& Copy) {
  // Everything the copy takes over is set before Parse at the end, so it is in place when the
  // content is read.
  Copy.BasePath = Document.BasePath;
  // The default page margins, under every sheet: a page's own @page rule
  // (or the host's) sets others.
  Copy.StyleSheet->AddCSS(WString(kDefaultPrintMargins), -1);
  // The look the view gives the document (its default font and body
  // margin) comes before the document's own sheets, as on screen.
  Copy.HostStyles = Document.HostStyles;
  if (!Copy.HostStyles.empty()) Copy.StyleSheet->AddCSS(Copy.HostStyles, -1);
  // The copy is built from the document's current HTML, so it holds the edits made so far and
  // shares no elements with the original.
  Copy.Parse(Document.GetOuterHTML());
}

// Adds ".pdf" only to a name without an extension: "memo" becomes "memo.pdf", while "memo.txt"
// stays as typed. An empty name is returned unchanged.
QString PdfFileName(const QString& FileName) {
  // Only the last path part counts: "out.d/memo" has no extension.
  const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
  // The dot must stand at least one character after the slash and have something behind it. In
  // "/tmp/.notes" the slash is at 4 and the dot at 5, so the name counts as having no extension
  // and becomes "/tmp/.notes.pdf". Without a slash the position is -1, and the same test works for
  // a bare name.
  if (FileName.isEmpty() || (dot > slash + 1 && dot + 1 < FileName.size())) return FileName;
  // A name ending in a dot takes the extension after it.
  return FileName.endsWith(QLatin1Char('.')) ? FileName + QStringLiteral("pdf") : FileName + QStringLiteral(".pdf");
}

bool ExportDocumentPDF(THtDocument& Document, const std::string& FileName, QString* Error) {
  // Error may be null when the caller does not want the reason.
  const auto fail = [Error](const QString& Why) {
    if (Error) *Error = Why;
    return false;
  };
  // A copy is paged: the edited document keeps its screen layout.
  THtDocument copy(Document.CanvasClass, true);
  MakePrintCopy(Document, copy);
  THtMetaCanvas recorder;
  // Stops before the file is opened, so a document without pages leaves no trace on disk.
  if (copy.RecordPages(recorder) <= 0) return fail(QStringLiteral("The document has no pages."));
  TMemoryStream stream;
  // The PDF is completed in memory first, so its size is known and can be compared with what was
  // written.
  recorder.SaveToStream(stream);
  // Written whole or not at all: a file that was there stays as it was.
  QSaveFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  const qint64 size = qint64(stream.GetSize());
  // QSaveFile writes to a temporary file, and commit renames it over the target. On a short write
  // commit is not reached, and the destructor discards the temporary file.
  if (file.write(static_cast<const char*>(stream.Memory()), size) != size || !file.commit())
    return fail(file.errorString());
  return true;
}

// Fills only the entries that are still empty: dialogs a host installed before stay in force, and
// a second call changes nothing.
void InstallContextDialogs() {
  THtContextDialogs& d = ContextDialogs();
  if (!d.InputDialog) d.InputDialog = &InputDialog;
  if (!d.InputQuery)
    d.InputQuery = [](const WString& Caption, const WString& Prompt, WString& Value) {
      // Wraps the single value for the general dialog. Value is written only after OK, so it keeps
      // its text on cancel.
      std::vector<WString> values{Value};
      if (!InputDialog(Caption, {Prompt}, values, 250)) return false;
      Value = values[0];
      return true;
    };
  if (!d.CharMap) d.CharMap = &RunCharMap;
  if (!d.AddImage)
    d.AddImage = [](THtAddImageFields& Fields) {
      const TGiveBackKeyboard keyboard(QApplication::activeWindow());
      THtAddImageForm form(QApplication::activeWindow());
      // Fields carries the data both ways: Load shows it, and Store writes it back only when the
      // form was accepted.
      form.Load(Fields);
      if (form.exec() != QDialog::Accepted) return false;
      form.Store(Fields);
      return true;
    };
  if (!d.ExportPDF)
    d.ExportPDF = [](THtDocument* Document) {
      if (!Document) return;
      QString file;
      {
        // The inner block ends the guard's life as soon as the file dialog is closed, before the
        // export runs and before the warning below creates its own.
        const TGiveBackKeyboard keyboard(QApplication::activeWindow());
        file = QFileDialog::getSaveFileName(QApplication::activeWindow(), QStringLiteral("Print"), QString(),
                                            QStringLiteral("PDF (*.pdf)"));
      }
      if (file.isEmpty()) return;
      // The completed name serves for both the export and the message, so the warning names the
      // file that was really tried.
      const QString name = PdfFileName(file);
      QString error;
      if (ExportDocumentPDF(*Document, name.toStdString(), &error)) return;
      // As a failed save does: what was not written, and why.
      if (!error.endsWith(QLatin1Char('.'))) error += QLatin1Char('.');
      const TGiveBackKeyboard keyboard(QApplication::activeWindow());
      QMessageBox::warning(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                           QStringLiteral("Cannot print to %1: %2 Nothing was written.")
                               .arg(QDir::toNativeSeparators(name), error));
    };
}

}  // namespace ht
