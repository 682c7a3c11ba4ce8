// The file commands with their dialogs answered by the tests: New with
// "Save changes?", Save and Save As with the overwrite prompt and atomic
// writes, Open of HTML, RTF and DOCX files, refused and failing opens.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStatusBar>
#include <QTest>

#include "app_test_util.h"
#include "tests/platform/file_size_limit.h"
#include "editor/htmledit_items_misc.h"

namespace ht::test {
namespace {

class AppFiles : public TAppWindow {};

TEST_F(AppFiles, NewAsksToSaveChanges) {
  OpenHtml("<p>Hello</p>");
  QTest::keyClicks(&Editor(), "ab");
  ASSERT_TRUE(Core().GetModified());
  // Cancel: nothing happens.
  Dialogs->SaveAnswer = THtSaveAnswer::saCancel;
  Action(THtAppAction::acNew).trigger();
  EXPECT_EQ(Dialogs->Asked, std::vector<std::string>{"save-changes"});
  EXPECT_EQ(BodyHtml(), "<p>abHello</p>");
  EXPECT_EQ(Editor().CurrentFile, Path("doc.htm"));

  // Yes saves under the current name, then empties the document.
  Dialogs->SaveAnswer = THtSaveAnswer::saYes;
  Action(THtAppAction::acNew).trigger();
  EXPECT_NE(ReadFile(Path("doc.htm")).find("<p>abHello</p>"), std::string::npos);
  EXPECT_EQ(BodyHtml(), "<p>&nbsp;</p>");
  EXPECT_EQ(Editor().CurrentFile, "");
  EXPECT_EQ(Form->windowTitle().toStdString(), "Quillmark");
  // New is one undo step.
  Pump();
  EXPECT_TRUE(Action(THtAppAction::acUndo).isEnabled());
  Action(THtAppAction::acUndo).trigger();
  EXPECT_EQ(BodyHtml(), "<p>abHello</p>");

  // No: the typing is not saved.
  QTest::keyClicks(&Editor(), "cd");
  Dialogs->Asked.clear();
  Dialogs->SaveAnswer = THtSaveAnswer::saNo;
  Action(THtAppAction::acNew).trigger();
  EXPECT_EQ(Dialogs->Asked, std::vector<std::string>{"save-changes"});
  EXPECT_EQ(BodyHtml(), "<p>&nbsp;</p>");
  EXPECT_EQ(ReadFile(Path("doc.htm")).find("cd"), std::string::npos);
}

TEST_F(AppFiles, ClosingAsksToSaveChanges) {
  OpenHtml("<p>Hello</p>");
  // Unmodified: the window closes without a question.
  EXPECT_TRUE(Form->close());
  EXPECT_TRUE(Dialogs->Asked.empty());
  Form->show();
  QTest::keyClicks(&Editor(), "ab");
  // Cancel keeps the window and the edit.
  Dialogs->SaveAnswer = THtSaveAnswer::saCancel;
  EXPECT_FALSE(Form->close());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Dialogs->Asked, std::vector<std::string>{"save-changes"});
  EXPECT_EQ(BodyHtml(), "<p>abHello</p>");
  // Yes saves, then the window closes.
  Dialogs->SaveAnswer = THtSaveAnswer::saYes;
  EXPECT_TRUE(Form->close());
  EXPECT_NE(ReadFile(Path("doc.htm")).find("<p>abHello</p>"), std::string::npos);
}

// Replacing from the find dialog is an edit like typing: it marks the
// document modified and is one step of its own in the history.
TEST_F(AppFiles, ReplacingIsAnUndoableEdit) {
  OpenHtml("<p>cat cat dog</p>");
  QTest::keyClicks(&Editor(), "X");
  THtFindOptions options;
  EXPECT_EQ(Editor().ReplaceAll(u"cat", u"bird", options), 2);
  EXPECT_EQ(Editor().ReplaceAll(u"cow", u"bird", options), 0);
  EXPECT_EQ(BodyHtml(), "<p>Xbird bird dog</p>");
  Pump();
  Action(THtAppAction::acSave).trigger();
  EXPECT_NE(ReadFile(Path("doc.htm")).find("Xbird bird dog"), std::string::npos);
  EXPECT_FALSE(Core().GetModified());
  ASSERT_TRUE(Editor().FindNext(u"dog", options));
  Editor().ReplaceSelection(u"cow");
  EXPECT_TRUE(Core().GetModified());
  EXPECT_EQ(BodyHtml(), "<p>Xbird bird cow</p>");
  Core().Undo();
  EXPECT_EQ(BodyHtml(), "<p>Xbird bird dog</p>");
  Core().Undo();
  EXPECT_EQ(BodyHtml(), "<p>Xcat cat dog</p>");
  Core().Undo();
  EXPECT_EQ(BodyHtml(), "<p>cat cat dog</p>");
}

TEST_F(AppFiles, SaveAsAsksBeforeOverwriting) {
  OpenHtml("<p>Hello</p>");
  QTest::keyClicks(&Editor(), "ab");
  const std::string target = Path("other.htm");
  WriteFile(target, "keep me");
  Dialogs->SaveName = QString::fromStdString(target);

  // The dialog starts at the current file; No keeps the existing file.
  Dialogs->Overwrite = false;
  EXPECT_FALSE(Form->FileSaveAs());
  EXPECT_EQ(Dialogs->Asked, (std::vector<std::string>{"save-as " + Path("doc.htm"), "overwrite"}));
  EXPECT_EQ(ReadFile(target), "keep me");
  EXPECT_TRUE(Core().GetModified());

  // Yes replaces it; the file becomes current and the editor unmodified.
  Dialogs->Overwrite = true;
  Action(THtAppAction::acSaveAs).trigger();
  const std::string saved = ReadFile(target);
  EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBF")) << saved;
  EXPECT_NE(saved.find("<p>abHello</p>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<title>T</title>"), std::string::npos) << saved;
  EXPECT_EQ(Editor().CurrentFile, target);
  EXPECT_FALSE(Core().GetModified());
  Pump();
  EXPECT_FALSE(Action(THtAppAction::acSave).isEnabled());

  // The saved file opens again as it was.
  ASSERT_TRUE(Form->OpenFile(target));
  EXPECT_EQ(BodyHtml(), "<p>abHello</p>");

  // Save writes under the current name without asking.
  QTest::keyClicks(&Editor(), "x");
  Pump();
  ASSERT_TRUE(Action(THtAppAction::acSave).isEnabled());
  Dialogs->Asked.clear();
  Action(THtAppAction::acSave).trigger();
  EXPECT_TRUE(Dialogs->Asked.empty());
  EXPECT_NE(ReadFile(target).find("<p>xabHello</p>"), std::string::npos);
}

TEST_F(AppFiles, AFailedSaveKeepsTheFileAndTheModifiedState) {
  OpenHtml("<p>Hello</p>");
  QTest::keyClicks(&Editor(), "ab");
  // A folder that does not exist: the save fails with a message.
  EXPECT_FALSE(Form->SaveToFile(Path("missing/folder/doc.htm")));
  EXPECT_TRUE(Dialogs->AskedFor("error: Cannot save"));
  EXPECT_TRUE(Core().GetModified());
  EXPECT_EQ(Editor().CurrentFile, Path("doc.htm"));
  // The file on disk is whole until a save completes: no truncation.
  EXPECT_NE(ReadFile(Path("doc.htm")).find("<p>Hello</p>"), std::string::npos);
  // Save without a file name asks for one.
  Dialogs->SaveAnswer = THtSaveAnswer::saNo;
  ASSERT_TRUE(Form->FileNew());
  Dialogs->Asked.clear();
  Dialogs->SaveName.clear();
  EXPECT_FALSE(Form->FileSave());
  ASSERT_EQ(Dialogs->Asked.size(), 1u);
  EXPECT_EQ(Dialogs->Asked[0], "save-as ");
}

// Save and Save As write through the editor control: its AfterSave is told
// once a save is complete, and a write that fails part way (a file size
// limit stands for a full disk) leaves the file, the current name and the
// modified flag as they were, says so and tells nothing.
TEST_F(AppFiles, SaveTellsAfterSaveAndAFailedWriteKeepsTheFile) {
  OpenHtml("<p>Hello</p>");
  const std::string before = ReadFile(Path("doc.htm"));
  int saves = 0;
  bool modifiedWhenTold = true;
  Editor().AfterSave = [&] {
    ++saves;
    modifiedWhenTold = Core().GetModified();
  };
  QTest::keyClicks(&Editor(), "ab");
  Pump();
  ASSERT_TRUE(Action(THtAppAction::acSave).isEnabled());
  {
    TFileSizeLimit limit(16);
    Action(THtAppAction::acSave).trigger();
  }
  EXPECT_TRUE(Dialogs->AskedFor("error: Cannot save"));
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(ReadFile(Path("doc.htm")), before);
  EXPECT_TRUE(Core().GetModified());
  EXPECT_EQ(Editor().CurrentFile, Path("doc.htm"));

  Action(THtAppAction::acSave).trigger();
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(modifiedWhenTold);
  EXPECT_NE(ReadFile(Path("doc.htm")).find("<p>abHello</p>"), std::string::npos);
  const std::string target = Path("copy.htm");
  Dialogs->SaveName = QString::fromStdString(target);
  Action(THtAppAction::acSaveAs).trigger();
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(Editor().CurrentFile, target);
  EXPECT_TRUE(ReadFile(target).starts_with("\xEF\xBB\xBF"));
}

TEST_F(AppFiles, OpensHtmlRtfAndDocx) {
  struct TCase {
    const char* File;
    const char* Expected;  // text the opened document shows
  };
  const TCase cases[] = {
      {HT_TEST_DATA_DIR "/rtf/notes.rtf", "Collected notes"},
      {HT_TEST_DATA_DIR "/docx/notes.docx", "Meeting notes"},
      {HT_APP_SOURCE_DIR "/css3selectors.htm", "Quillmark"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    Dialogs->OpenName = c.File;
    Dialogs->Asked.clear();
    Action(THtAppAction::acOpen).trigger();
    EXPECT_EQ(Dialogs->Asked, std::vector<std::string>{"open"});
    const std::string text = WideToUtf8(Core().GetDocument()->Body->GetInnerText());
    EXPECT_NE(text.find(c.Expected), std::string::npos) << text.substr(0, 200);
    EXPECT_FALSE(Core().GetModified());
    EXPECT_FALSE(Core().CanUndo());
    ASSERT_NE(Core().GetCaretElement(), nullptr);
  }
  // A converted file is not written over: Save asks for a name.
  Dialogs->OpenName = HT_TEST_DATA_DIR "/rtf/notes.rtf";
  Action(THtAppAction::acOpen).trigger();
  EXPECT_EQ(Editor().CurrentFile, "");
  QTest::keyClicks(&Editor(), "x");
  Pump();
  Dialogs->Asked.clear();
  Dialogs->SaveName.clear();
  Action(THtAppAction::acSave).trigger();
  EXPECT_EQ(Dialogs->Asked, std::vector<std::string>{"save-as "});
  // The extension counts in any letter case.
  const std::string upper = Path("NOTES.RTF");
  ASSERT_TRUE(QFile::copy(HT_TEST_DATA_DIR "/rtf/notes.rtf", QString::fromStdString(upper)));
  Dialogs->SaveAnswer = THtSaveAnswer::saNo;
  EXPECT_TRUE(Form->OpenFile(upper));
  EXPECT_NE(WideToUtf8(Core().GetDocument()->Body->GetInnerText()).find("Collected notes"), std::string::npos);
}

// A picture inserted into a new document is saved relative to the folder
// the document is saved into, and the document reads its pictures from
// there afterwards; a save that fails leaves the picture's address as it
// was.
TEST_F(AppFiles, SaveAsWritesPicturesInTheFolderRelativeToIt) {
  ASSERT_TRUE(QDir(QString::fromStdString(Path(""))).mkpath("pics"));
  QImage picture(12, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const std::string file = Path("pics/logo.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(file)));
  ASSERT_TRUE(Form->FileNew());
  THtAddImageFields f;
  f.FileName = file;
  ASSERT_TRUE(THtEditContextAddImage::Apply(Core(), f));
  auto src = [&] {
    for (TElement* e = Core().GetDocument()->NextElement(); e; e = e->NextElement())
      if (e->Tag == u"img") return WideToUtf8(WString(e->GetAttribute(u"src")));
    return std::string();
  };
  const std::string absolute = src();
  EXPECT_EQ(absolute, "file://" + file);
  EXPECT_FALSE(Form->SaveToFile(Path("missing/folder/letter.htm")));
  EXPECT_EQ(src(), absolute);
  const std::string target = Path("letter.htm");
  Dialogs->SaveName = QString::fromStdString(target);
  Action(THtAppAction::acSaveAs).trigger();
  EXPECT_NE(ReadFile(target).find("<img src=\"pics/logo.png\""), std::string::npos) << ReadFile(target);
  EXPECT_EQ(src(), "pics/logo.png");
  EXPECT_EQ(WideToUtf8(Core().GetDocument()->BasePath), QFileInfo(QString::fromStdString(target)).absolutePath().toStdString());
  std::string bytes;
  EXPECT_TRUE(Editor().LoadImageBytes(Core().GetDocument(), "pics/logo.png", bytes));
}

// A converted Word document saved with Save As is one HTML document: its
// style sheet in the head, one body, and it opens again as it was.
TEST_F(AppFiles, AConvertedDocxSavesAsOneDocument) {
  ASSERT_TRUE(Form->OpenFile(HT_TEST_DATA_DIR "/docx/notes.docx"));
  const std::string text = WideToUtf8(Core().GetDocument()->Body->GetInnerText());
  const std::string target = Path("notes.htm");
  Dialogs->SaveName = QString::fromStdString(target);
  Action(THtAppAction::acSaveAs).trigger();
  const std::string saved = ReadFile(target);
  auto count = [&](const std::string& What) {
    size_t n = 0;
    for (size_t p = saved.find(What); p != std::string::npos; p = saved.find(What, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<body"), 1u) << saved.substr(0, 400);
  EXPECT_EQ(count("</body>"), 1u);
  EXPECT_EQ(count("<head>"), 1u) << saved.substr(0, 400);
  const size_t head = saved.find("<head>"), style = saved.find("<style"), headEnd = saved.find("</head>");
  EXPECT_LT(head, style);
  EXPECT_LT(style, headEnd);
  EXPECT_LT(headEnd, saved.find("<body"));
  ASSERT_TRUE(Form->OpenFile(target));
  EXPECT_EQ(WideToUtf8(Core().GetDocument()->Body->GetInnerText()), text);
}

TEST_F(AppFiles, RefusedAndFailingOpensLeaveTheDocument) {
  OpenHtml("<p>Hello</p>");
  QTest::keyClicks(&Editor(), "ab");
  WriteFile(Path("old.doc"), "<p>not HTML</p>");
  WriteFile(Path("notes.txt"), "text");
  WriteFile(Path("broken.docx"), "this is not a zip package");
  WriteFile(Path("broken.rtf"), "not rtf at all {");
  struct TCase {
    std::string File;
    const char* Message;
  };
  const TCase cases[] = {
      {Path("old.doc"), "error: Cannot open"},
      {Path("notes.txt"), "error: Cannot open"},
      {Path("absent.htm"), "error: Cannot open"},
      {Path("broken.docx"), "error: Cannot open"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    Dialogs->Asked.clear();
    EXPECT_FALSE(Form->OpenFile(c.File));
    EXPECT_TRUE(Dialogs->AskedFor(c.Message));
    EXPECT_EQ(BodyHtml(), "<p>abHello</p>");
    EXPECT_EQ(Editor().CurrentFile, Path("doc.htm"));
    EXPECT_TRUE(Core().GetModified());
  }
  // Open asks "Save changes?" first; Cancel opens nothing.
  Dialogs->Asked.clear();
  Dialogs->SaveAnswer = THtSaveAnswer::saCancel;
  Dialogs->OpenName = HT_TEST_DATA_DIR "/rtf/notes.rtf";
  Action(THtAppAction::acOpen).trigger();
  EXPECT_EQ(Dialogs->Asked, std::vector<std::string>{"save-changes"});
  EXPECT_EQ(BodyHtml(), "<p>abHello</p>");
}

// A file that gives nothing to edit (an empty HTML file, an RTF file
// whose text cannot be read) opens with an empty paragraph that takes
// typing, as New gives; a converted file says that no text came of it.
TEST_F(AppFiles, FilesWithNothingToEditOpenWithAParagraph) {
  WriteFile(Path("blank.htm"), "");
  WriteFile(Path("styled.htm"), "<html><head><title>Styled</title><style>p { color: red }</style></head><body></body></html>");
  WriteFile(Path("scan.rtf"), "{\\rtf1\\ansi{\\*\\generator Scanner 1.0;}{\\*\\picprop x}}");
  struct TCase {
    std::string File;
    const char* Status;
  } cases[] = {
      {Path("blank.htm"), ""},
      {Path("styled.htm"), ""},
      {Path("scan.rtf"), "No text could be read from "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(Form->OpenFile(c.File));
    Editor().setFocus();
    QApplication::processEvents();
    const std::string status = Form->statusBar()->currentMessage().toStdString();
    if (*c.Status) {
      EXPECT_EQ(status, c.Status + QDir::toNativeSeparators(QString::fromStdString(c.File)).toStdString() + ".");
    } else {
      EXPECT_EQ(status, "");
    }
    ASSERT_NE(Core().GetCaretElement(), nullptr);
    EXPECT_FALSE(Core().GetModified());
    QTest::keyClicks(&Editor(), "ab");
    // The paragraph follows what the file holds (an RTF part's empty frame).
    EXPECT_TRUE(BodyHtml().ends_with("<p>ab</p>")) << BodyHtml();
    EXPECT_EQ(Core().GetDocument()->Body->GetInnerText(), u"ab");
    EXPECT_TRUE(Core().GetModified());
    Core().SetModified(false);
  }
  // The head of the file stays: its title and its sheet.
  ASSERT_TRUE(Form->OpenFile(Path("styled.htm")));
  EXPECT_EQ(Form->windowTitle().toStdString(), "Styled - Quillmark");
  EXPECT_EQ(Editor().CurrentFile, Path("styled.htm"));
}

// A start document that cannot be read leaves an empty document, and the
// status line says why in whole sentences.
TEST_F(AppFiles, AMissingStartDocumentIsNamedInTheStatusLine) {
  TForm1 form(Path("absent.htm"));
  const QString status = form.statusBar()->currentMessage();
  EXPECT_TRUE(status.startsWith("Cannot open ")) << status.toStdString();
  EXPECT_TRUE(status.endsWith(". An empty document is shown instead.")) << status.toStdString();
  EXPECT_FALSE(status.contains(".. ")) << status.toStdString();
  ASSERT_NE(form.Editor->Core().GetCaretElement(), nullptr);
}

}  // namespace
}  // namespace ht::test
