// The insertion and miscellaneous context items on the editor control
// under offscreen Qt: pictures of their drop-downs (emoji, columns,
// alignment) opened from the docked tool bar, the input dialog, the
// insert-image dialog's fields and close rule, the symbol dialog over a
// pinned font, and the paged PDF export of the print button.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <map>
#include <memory>
#include <string>

#include "document/htmldraw_global.h"
#include "editor/htmledit_charmap.h"
#include "editor/htmledit_items_misc.h"
#include "editor/qt/htmledit_dialogs_qt.h"
#include "editor/qt/htmledit_panelview_qt.h"
#include "editor/qt/htmleditor_qt.h"
#include "markup/htxml.h"
#include "tests/platform/image_compare.h"
#include "viewer/htfloatwindow.h"
#include "viewer/htmlpanel.h"

namespace ht::test {
namespace {

// Runs the context items and their dialogs on a real editor widget. Before each test the fixture
// builds a 600 by 200 editor holding one centred paragraph, then turns on a docked tool bar filled
// with ten items. Tests of the bar look up a button by id in the bar's own document and pass it to
// ElementClick, then find the opened drop-down through the item's SubPanel. Other tests build a
// dialog or call an export function directly. Qt delivers much of this work as events, so Settle
// runs between an action and the checks that depend on it.
class EditorItems : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The emoji pictures are program resources.
    HtEditorResourcesUnit().Initialize(HtHost());
  }
  void SetUp() override {
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(600, 200);
    Editor->move(100, 300);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Editor->LoadFromString(u"<html><body><p style=\"text-align:center\">Hello brave world</p></body></html>");
    // Set before the option below turns the bar on, so that the bar is filled from this list. The
    // order matters to DropDownStaysInsideItsWindow, which needs "align" far enough from the left
    // edge.
    Editor->OnCreateContextToolbar = [](THtmlEditor&, THtEditContextPanel& P) {
      P.AddItem(THtEditContextSmiles::Class())
          .AddItem(THtEditContextColumns::Class())
          .AddItem(THtEditContextAlign::Class())
          .AddItem(THtEditContextSpace::Class())
          .AddItem(THtEditContextFootnote::Class())
          .AddItem(THtEditContexFormatPainter::Class())
          .AddItem(THtEditContextSymbol::Class())
          .AddItem(THtEditContextAddImage::Class())
          .AddItem(THtEditContextCopy::Class())
          .AddItem(THtEditContextPrint::Class());
    };
    Editor->show();
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    Settle();
    Editor->Core().SetCaretTextOffset(3);
    // The new flag is added to the current options, so the editor's other settings stay as they
    // were.
    Editor->Core().SetOptions(Editor->Core().GetOptions() | EditorOption(THtEditorOption::eoContextToolbar));
    Editor->RefreshContextToolbar();
    Settle();
  }
  void TearDown() override {
    // The editor goes first, so that events posted while it is destroyed are handled here and not
    // during the next test.
    Editor.reset();
    Settle();
  }
  static void Settle() {
    // Handling one event can post another; the repeated rounds let such follow-up events run too.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  std::string Html() { return WideToUtf8(Editor->Document->Body->GetOuterHTML()); }
  // Opens the drop-down of the docked bar's item Id and returns its picture.
  QImage DropDown(const char16_t* Id) {
    THtEditContextPanel* bar = Editor->ContextToolbar();
    // The ASSERT macros return void and cannot be used in a function with a result, so each check
    // is an EXPECT followed by an early return of a null image.
    EXPECT_NE(bar, nullptr);
    if (!bar) return {};
    THtDocument* d = bar->GetDocument();
    TElement* button = d ? d->GetElementById(d, Id) : nullptr;
    EXPECT_NE(button, nullptr) << WideToUtf8(Id);
    if (!button) return {};
    bar->ElementClick(button, 1, 0);
    Settle();
    // The button is only an element of the bar's document; the drop-down belongs to the item with
    // the same id. An item that did not open is passed over, so the search ends in the failure
    // below the loop.
    for (int32_t i = 0; i < bar->GetCount(); ++i) {
      THtEditContextItem* item = bar->GetItem(i);
      if (item->Id != Id || !item->IsSubPanelVisible()) continue;
      THtFloatWindow* window = FloatWindowOf(item->SubPanel->GetView());
      EXPECT_NE(window, nullptr);
      if (!window) return {};
      // The pictures load on the main thread.
      for (int k = 0; k < 10; ++k) QTest::qWait(10);
      // The format is fixed because the one grab returns depends on the platform. The picture must
      // be taken before the second click closes the window.
      QImage image = window->Form()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      bar->ElementClick(button, 1, 0);  // closes it again
      Settle();
      return image;
    }
    ADD_FAILURE() << "no drop-down for " << WideToUtf8(Id);
    return {};
  }
  std::unique_ptr<THtmlEditor> Editor;
};

TEST_F(EditorItems, DropDownPictures) {
  // The body is kept as text to compare at the end. The undo check adds to that: it would also
  // catch an edit that was recorded but left the HTML the same.
  const std::string before = Html();
  ExpectGolden(DropDown(u"smiles"), "items_emoji.png");
  ExpectGolden(DropDown(u"columns"), "items_columns.png");
  ExpectGolden(DropDown(u"align"), "items_align.png");
  // Opening and closing the drop-downs changed nothing.
  EXPECT_EQ(Html(), before);
  EXPECT_FALSE(Editor->Core().CanUndo());
  EXPECT_NE(Editor->ContextToolbar()->GetShownHTML().find(u"id=\"copy\""), WString::npos);
  // The docked bar has no floating window of its own, so its widget is reached through
  // DockedPanelOf instead of FloatWindowOf.
  THtPanel* strip = DockedPanelOf(Editor->ContextToolbar()->GetView());
  ASSERT_NE(strip, nullptr);
  ExpectGolden(strip->grab().toImage().convertToFormat(QImage::Format_ARGB32), "items_toolbar.png");
}

TEST_F(EditorItems, InputDialogFieldsAndPasswords) {
  // The three prompts cover a plain field, a password field marked by a leading \x01, and a lone
  // \x01 that is no mark. The last argument is the edit width in quarters of a "W": with a "W" 16
  // pixels wide, 250 gives 250 * 16 / 4 = 1000 pixels.
  THtInputDialogQt dialog(nullptr, u"Edit link", {u"URL:", u"\x01Secret", u"\x01"}, {u"a", u"b", u"c"}, 250);
  ASSERT_EQ(dialog.Edits.size(), 3u);
  EXPECT_EQ(dialog.windowTitle(), "Edit link");
  EXPECT_EQ(dialog.Edits[0]->maxLength(), 255);
  EXPECT_EQ(dialog.Edits[0]->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(dialog.Edits[1]->echoMode(), QLineEdit::Password);
  // A one-character prompt below 32 is shown as it is.
  EXPECT_EQ(dialog.Edits[2]->echoMode(), QLineEdit::Normal);
  // The edit column is 250 dialog units of the font.
  EXPECT_GE(dialog.Edits[0]->minimumWidth(), MulDiv(250, QFontMetrics(dialog.font()).horizontalAdvance('W'), 4));
  dialog.Edits[0]->setText("x.org");
  // Values come back in the order of the prompts, and fields nobody touched keep their initial
  // text.
  EXPECT_EQ(dialog.GetValues(), (std::vector<WString>{u"x.org", u"b", u"c"}));
}

TEST_F(EditorItems, AddImageFormNeedsASourceToCloseWithOK) {
  THtAddImageForm form;
  THtAddImageFields f;
  f.Elements = {u"p", u"div", u"body"};
  form.Load(f);
  form.show();
  Settle();
  EXPECT_FALSE(form.ElementCombo->isVisible());
  form.AlignBackground->click();
  EXPECT_TRUE(form.ElementCombo->isVisible());
  EXPECT_EQ(form.ElementCombo->count(), 3);
  // Besides hiding the element list again, this choice stays in force to the end: it is the Align
  // value of 1 that Store gives back below.
  form.AlignLeft->click();
  EXPECT_FALSE(form.ElementCombo->isVisible());
  // Blanks do not count as a source. The file name is still empty as well, so OK has to leave the
  // form open.
  form.URLEdit->setText("  ");
  form.OKBtn->click();
  EXPECT_TRUE(form.isVisible());
  // The file chooser fills the file field; cancelling it changes nothing.
  form.ChooseFile = [](const QString& Start) { return Start.isEmpty() ? QString("/tmp/a.png") : QString(); };
  form.SelectFileBtn->click();
  EXPECT_EQ(form.FileNameEdit->text(), "/tmp/a.png");
  // The chooser is given the field's current text. On the first click that is empty and a path
  // comes back; now it is "/tmp/a.png", so the stub returns an empty string, as a cancelled
  // chooser would.
  form.SelectFileBtn->click();
  EXPECT_EQ(form.FileNameEdit->text(), "/tmp/a.png");
  form.WidthEdit->setValue(40);
  // One source is enough: the URL still holds only blanks, but the file name is now filled, so the
  // form closes.
  form.OKBtn->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  form.Store(f);
  EXPECT_EQ(f.FileName, "/tmp/a.png");
  EXPECT_EQ(f.Align, 1);
  EXPECT_EQ(f.Width, 40);
  // An embedded picture being edited: file and URL are off.
  THtAddImageFields e;
  e.Editing = true, e.FileEnabled = e.URLEnabled = false, e.Embed = true;
  THtAddImageForm edit;
  edit.Load(e);
  EXPECT_FALSE(edit.FileNameEdit->isEnabled());
  EXPECT_FALSE(edit.URLEdit->isEnabled());
  EXPECT_TRUE(edit.EmbedBox->isChecked());
  edit.CancelBtn->click();
  EXPECT_EQ(edit.result(), QDialog::Rejected);
}

TEST_F(EditorItems, DropDownStaysInsideItsWindow) {
  // A narrow window: the alignment drop-down (300 pixels) of the bar's
  // third button would run past its right edge; it moves left to end there.
  Editor->resize(340, 200);
  Settle();
  // The bar is refreshed after the resize, so the button position read below belongs to the narrow
  // window.
  Editor->RefreshContextToolbar();
  Settle();
  THtEditContextPanel* bar = Editor->ContextToolbar();
  ASSERT_NE(bar, nullptr);
  THtDocument* d = bar->GetDocument();
  TElement* button = d ? d->GetElementById(d, u"align") : nullptr;
  ASSERT_NE(button, nullptr);
  // Checks that the case is a real one: a 300 pixel drop-down starting right of 40 would end
  // beyond the window's 340 pixels.
  EXPECT_GT(button->BoxRect.Left, 40);
  bar->ElementClick(button, 1, 0);
  Settle();
  THtFloatWindow* window = nullptr;
  for (int32_t i = 0; i < bar->GetCount(); ++i)
    if (bar->GetItem(i)->Id == u"align" && bar->GetItem(i)->IsSubPanelVisible())
      window = FloatWindowOf(bar->GetItem(i)->SubPanel->GetView());
  ASSERT_NE(window, nullptr);
  const QRect form = window->Form()->geometry();
  const QRect frame = Editor->window()->geometry();
  // The drop-down must have been moved, not squeezed until it fitted.
  EXPECT_GE(form.width(), 250);
  // QRect::right() is left + width - 1 on both sides, so the two last pixel columns are compared.
  EXPECT_LE(form.right(), frame.right());
  EXPECT_GE(form.left(), frame.left());
  bar->ElementClick(button, 1, 0);
  Settle();
}

TEST_F(EditorItems, AddImageDialogTextsGoThroughThePanelsTranslation) {
  // Keys are the widget's name with "_caption" or "_hint", else the text
  // itself; a key without a value does not blank the text.
  const std::unique_ptr<THtXMLNode> table = THtXMLNode::CreateXML(
      u"<strings><s name=\"insert image\" value=\"Bild einf\u00FCgen\"/>"
      u"<s name=\"alignleft_caption\" value=\"Links\"/><s name=\"left\" value=\"Nicht dies\"/>"
      u"<s name=\"embed image into document\" value=\"Bild einbetten\"/>"
      u"<s name=\"embedbox_hint\" value=\"Speichert das Bild im Dokument\"/>"
      u"<s name=\"label3_caption\" value=\"Breite\"/><s name=\"or url\" value=\"oder Adresse\"/>"
      u"<s name=\"label4_caption\"/><s name=\"height\" value=\"H\u00F6he\"/>"
      u"<s name=\"set as background\" value=\"Als Hintergrund\"/><s name=\"cancel\" value=\"Abbrechen\"/>"
      u"<s name=\"...\" value=\"xxx\"/></strings>");
  THtEditContextPanel* bar = Editor->ContextToolbar();
  ASSERT_NE(bar, nullptr);
  bar->LanguageNode = table.get();
  std::map<std::string, std::string> texts;
  auto& hook = ContextDialogs().AddImage;
  // The hook is shared by the whole program and its replacement captures a local map by reference,
  // so the old one is put back right after the click.
  const auto saved = hook;
  hook = [&texts](THtAddImageFields& Fields) {
    THtAddImageForm form;
    // The form is filled but never shown or run, so its texts can be read without waiting for a
    // person.
    form.Load(Fields);
    texts["caption"] = form.windowTitle().toStdString();
    for (QWidget* w : form.findChildren<QWidget*>()) {
      // Push buttons, radio buttons and check boxes all derive from QAbstractButton; labels do not
      // and need a cast of their own.
      if (auto* b = qobject_cast<QAbstractButton*>(w)) texts[w->objectName().toStdString()] = b->text().toStdString();
      if (auto* l = qobject_cast<QLabel*>(w)) texts[w->objectName().toStdString()] = l->text().toStdString();
    }
    texts["EmbedBox_hint"] = form.EmbedBox->toolTip().toStdString();
    texts["AlignLeft_hint"] = form.AlignLeft->toolTip().toStdString();
    return false;
  };
  THtDocument* d = bar->GetDocument();
  ASSERT_NE(d, nullptr);
  bar->ElementClick(d->GetElementById(d, u"addimage"), 1, 0);
  hook = saved;
  // The bar outlives this test body, while the table is freed at its end; the raw pointer must be
  // cleared before that.
  bar->LanguageNode = nullptr;
  // AlignLeft shows that the widget key wins: "Links" from alignleft_caption, not "Nicht dies"
  // from "left". Label4 has a key without a value, so the text's own key "height" supplies the
  // word. Label1, AlignInline, AlignRight and OKBtn have no entry and keep their English text, and
  // "..." stays although the table has an entry for it.
  const std::map<std::string, std::string> expected{
      {"caption", "Bild einf\u00FCgen"},
      {"Label1", "File"},
      {"Label2", "oder Adresse"},
      {"Label3", "Breite"},
      {"Label4", "H\u00F6he"},
      {"AlignInline", "Inline"},
      {"AlignLeft", "Links"},
      {"AlignRight", "Right"},
      {"AlignBackground", "Als Hintergrund"},
      {"EmbedBox", "Bild einbetten"},
      {"EmbedBox_hint", "Speichert das Bild im Dokument"},
      {"AlignLeft_hint", ""},
      {"OKBtn", "OK"},
      {"CancelBtn", "Abbrechen"},
      {"SelectFileBtn", "..."}};
  for (const auto& [name, text] : expected) EXPECT_EQ(texts[name], text) << name;
}

// A picture inserted from a file shows at once in a document that has no
// folder of its own (a new one): the file the person chose is read; other
// files beside it are not.
TEST_F(EditorItems, PictureFromAChosenFileShowsInANewDocument) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(12, 8, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so it is filled before saving.
  picture.fill(Qt::red);
  const std::string file = (dir.path() + "/chosen.png").toStdString();
  ASSERT_TRUE(picture.save(QString::fromStdString(file)));
  // The same valid picture under another name: when loading it fails below, the reason cannot be
  // its content.
  ASSERT_TRUE(picture.save(dir.path() + "/other.png"));
  // With a folder of its own the document would no longer be the case under test, so both paths
  // must be empty first.
  ASSERT_TRUE(Editor->CurrentFile.empty());
  ASSERT_TRUE(Editor->Document->BasePath.empty());
  THtAddImageFields f;
  f.FileName = file;
  ASSERT_TRUE(THtEditContextAddImage::Apply(Editor->Core(), f));
  Settle();
  Editor->Core().DocumentChanged(true);
  TElement* img = nullptr;
  for (TElement* e = Editor->Document->NextElement(); e; e = e->NextElement())
    if (e->Tag == u"img") img = e;
  ASSERT_NE(img, nullptr);
  // Only the file name was set in the fields, so a width of 12 is the picture's own and shows that
  // it was really loaded.
  EXPECT_FLOAT_EQ(img->ContentWidth, 12);
  std::string bytes;
  EXPECT_TRUE(Editor->LoadImageBytes(Editor->Document.get(), "file://" + file, bytes));
  EXPECT_FALSE(Editor->LoadImageBytes(Editor->Document.get(), "file://" + (dir.path() + "/other.png").toStdString(),
                                      bytes));
}

TEST_F(EditorItems, SymbolDialogShowsThePinnedFontAndChoosesAGlyph) {
  // The system may substitute another family for a missing one; the glyph table would then differ,
  // so the test is skipped.
  if (THtCharMap::MatchedFamily("Liberation Sans") != "Liberation Sans") GTEST_SKIP() << "no Liberation Sans";
  THtCharMap map;
  THtCharMapDialog dialog(map);
  EXPECT_EQ(dialog.FontCombo->itemText(0), "Symbol");
  EXPECT_GE(dialog.width(), 900);
  dialog.FontCombo->setCurrentText("Liberation Sans");
  EXPECT_EQ(map.FontName, "Liberation Sans");
  // Taken after the font change, so that the elements searched belong to the table of the chosen
  // font.
  THtDocument* table = dialog.Panel->Document.get();
  ASSERT_NE(table, nullptr);
  TElement* euro = nullptr;
  TElement* cell = nullptr;
  for (TElement* e = table->NextElement(); e; e = e->NextElement()) {
    if (e->Tag == u"td" && !cell) cell = e;
    if (e->Tag == u"div" && e->GetAttribute(u"data-xhint") == u"\u20AC") euro = e;
  }
  ASSERT_NE(euro, nullptr);
  // The cell is clicked before the glyph: while nothing has been chosen yet, an empty SelectedChar
  // proves that a click beside the glyphs selects nothing.
  dialog.GlyphClicked(cell);
  EXPECT_TRUE(map.SelectedChar.empty());
  dialog.GlyphClicked(euro);
  EXPECT_EQ(map.SelectedChar, u"\u20AC");
  EXPECT_NE(dialog.PreviewPanel->GetHTML().find(u"font-family: 'Liberation Sans'"), WString::npos);
  // The character is written as a decimal reference: hexadecimal 20AC is 8192 + 172 = 8364.
  EXPECT_EQ(map.InsertionHTML(), u"<span style=\"font-family: 'Liberation Sans';\">&#8364;</span>");
}

TEST_F(EditorItems, PrintWithoutPreviewWritesPagedPDF) {
  Editor->LoadFromString(u"<html><body><h1>Title</h1><p>Some text to print.</p></body></html>");
  Settle();
  const std::string file = HT_OUTPUT_DIR "/items_print.pdf";
  // A file left by an earlier run would otherwise let the checks below pass without any export.
  QFile::remove(QString::fromStdString(file));
  ASSERT_TRUE(ExportDocumentPDF(*Editor->Document, file));
  QFile pdf(QString::fromStdString(file));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_TRUE(bytes.contains("/Type /Page"));
  // The edited document keeps its own layout.
  EXPECT_NE(Html().find("Some text to print."), std::string::npos);
  // A folder that is not there: nothing written, and the reason.
  QString error;
  EXPECT_FALSE(ExportDocumentPDF(*Editor->Document, "/nonexistent-dir/x.pdf", &error));
  EXPECT_FALSE(error.isEmpty());
}

// The print dialog's name without an extension still writes a ".pdf".
TEST_F(EditorItems, PrintedFileNameGetsThePdfExtension) {
  // Only a real extension in the last path part counts. "memo_print." gains just "pdf" after its
  // dot, the dot in "out.d" belongs to the folder, and the leading dot of ".hidden" starts the
  // name. An existing extension keeps its case, and an empty name stays empty instead of becoming
  // ".pdf".
  struct {
    const char *Typed, *Written;
  } const cases[] = {
      {"/tmp/memo_print", "/tmp/memo_print.pdf"},
      {"/tmp/memo_print.", "/tmp/memo_print.pdf"},
      {"/tmp/memo.pdf", "/tmp/memo.pdf"},
      {"/tmp/memo.PDF", "/tmp/memo.PDF"},
      {"/tmp/out.d/memo", "/tmp/out.d/memo.pdf"},
      {"/tmp/.hidden", "/tmp/.hidden.pdf"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PdfFileName(QString::fromUtf8(c.Typed)).toStdString(), c.Written) << c.Typed;
}

}  // namespace
}  // namespace ht::test
