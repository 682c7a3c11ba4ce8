// The main window: the tool bar in its order, the editor with the start
// document, the navigator under it, the window's picture, and the program
// started from another working directory.
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>

#include "app/htfontcombo.h"
#include "app_test_util.h"
#include "document/htservices.h"
#include "tests/platform/image_compare.h"

namespace ht::test {
namespace {

class AppWindow : public TAppWindow {};

// A checker that knows every word.
class TAcceptAll : public IHtSpellChecker {
 public:
  bool CheckWord(const WString&, const WString&) override { return true; }
  void Suggest(const WString&, const WString&, std::vector<WString>&) override {}
  bool AutoCorrect(const WString&, WString&, const WString&) override { return false; }
  void AddWord(const WString&) override {}
};

TEST_F(AppWindow, SpellCheckingWhenACheckerIsInstalled) {
  // The test program starts no spell-checker unit: marks stay off.
  ASSERT_FALSE(HtSpellChecker());
  ASSERT_NE(Core().GetDocument(), nullptr);
  EXPECT_FALSE(Core().GetDocument()->SpellChecking);
  // With a checker in the slot (an installed dictionary) the window turns
  // them on, and a document opened later keeps them.
  HtSpellChecker() = std::make_shared<TAcceptAll>();
  auto form = std::make_unique<TForm1>(HT_APP_SOURCE_DIR "/css3selectors.htm");
  HtSpellChecker().reset();
  THtmlEditorCore& core = form->Editor->Core();
  ASSERT_NE(core.GetDocument(), nullptr);
  EXPECT_TRUE(core.GetDocument()->SpellChecking);
  WriteFile(Path("doc.htm"), "<html><body><p>Hello</p></body></html>");
  ASSERT_TRUE(form->OpenFile(Path("doc.htm")));
  EXPECT_TRUE(core.GetDocument()->SpellChecking);
}

TEST_F(AppWindow, ToolBarEditorAndNavigator) {
  // The buttons in the design's order (a separator for the side-by-side
  // pair ToolButton1/ToolButton2), then the font combo.
  std::vector<std::string> names;
  for (QAction* a : Form->ToolBar1->actions())
    names.push_back(a->isSeparator() ? "|" : a->objectName().toStdString());
  const std::vector<std::string> expected = {
      "NewBtn", "OpenBtn", "SaveBtn", "SaveAsBtn", "CopyBtn", "PasteBtn", "CutBtn", "PasteImageBtn", "UndoBtn",
      "RedoBtn", "FindBtn", "ReplaceBtn", "|", "BoldBtn", "ItalicBtn", "UnderlineBtn", "StrikeBtn", "|",
      "SubScriptBtn", "SuperScriptBtn", "|", "AlignLeftBtn", "AlignCenterBtn", "AlignRightBtn", "AlignFullBtn", "|",
      "DecreaseIndentBtn", "IncreaseIndentBtn", "AddUrlBtn", "AddCharBtn", "OrderedListBtn", "UnorderedList",
      "MergeCellsBtn", "|", ""};
  EXPECT_EQ(names, expected);
  for (QAction* a : Form->ToolBar1->actions())
    if (!a->isSeparator() && !a->objectName().isEmpty()) {
      EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    }

  // The editor holds the start document with the caret at its start.
  EXPECT_EQ(Form->windowTitle().toStdString(), "CSS3 selectors and friends - Quillmark");
  ASSERT_NE(Core().GetDocument(), nullptr);
  EXPECT_TRUE(Editor().hasFocus());
  ASSERT_NE(Core().GetCaretElement(), nullptr);
  const int32_t start = Core().GetCaretTextOffset();
  Core().MoveCaretToDocumentEnd();
  Core().MoveCaretToDocumentStart();
  EXPECT_EQ(Core().GetCaretTextOffset(), start);
  EXPECT_EQ(Editor().GetStyles(), WString(TForm1::DefaultStyles()));
  // Nothing changed yet: Save, Undo and Redo are off, New and Open on.
  EXPECT_FALSE(Action(THtAppAction::acSave).isEnabled());
  EXPECT_FALSE(Action(THtAppAction::acUndo).isEnabled());
  EXPECT_FALSE(Action(THtAppAction::acRedo).isEnabled());
  EXPECT_TRUE(Action(THtAppAction::acNew).isEnabled());
  EXPECT_TRUE(Action(THtAppAction::acOpen).isEnabled());
  // Every editing command is on in an editable document.
  for (THtAppAction a : {THtAppAction::acAddUrl, THtAppAction::acAddChar, THtAppAction::acBold})
    EXPECT_TRUE(Action(a).isEnabled()) << ActionRow(a).Button;

  // The navigator under the editor shows the caret's path: the start
  // document begins with the header's heading.
  THtTagNavigator& nav = *Form->Navigator;
  EXPECT_GT(nav.geometry().top(), Editor().geometry().top());
  EXPECT_EQ(nav.GetPathHTML(), "<a href=\"#\" id=1>header</a>-><a href=\"#\" id=0><b>h1</b></a>");

  // The font combo lists the installed families.
  THtFontCombo& fonts = *Form->FontCombo;
  const std::vector<std::string> installed = THtFontCombo::InstalledFamilies();
  EXPECT_NE(std::find(installed.begin(), installed.end(), "Liberation Sans"), installed.end());
  EXPECT_EQ(fonts.count(), fonts.SeparatorIndex() + 1 + int(installed.size()));
}

TEST_F(AppWindow, FontComboOffersInstalledFamiliesAndShowsTheOneDrawn) {
  THtFontCombo& fonts = *Form->FontCombo;
  const std::vector<std::string> installed = THtFontCombo::InstalledFamilies();
  // Favourites that are not installed are left out, the others come first
  // in their installed spelling, then a separator.
  fonts.FavoriteFonts = {"liberation serif", "No Such Family", "DejaVu Sans"};
  fonts.BuildFontList();
  EXPECT_EQ(fonts.SeparatorIndex(), 2);
  EXPECT_EQ(fonts.itemData(0).toString().toStdString(), "!Liberation Serif");
  EXPECT_EQ(fonts.itemData(0, Qt::FontRole).value<QFont>().family().toStdString(), "Liberation Serif");
  EXPECT_EQ(fonts.itemData(1).toString().toStdString(), "!DejaVu Sans");
  EXPECT_EQ(fonts.count(), 3 + int(installed.size()));
  fonts.FavoriteFonts = {"No Such Family"};
  fonts.BuildFontList();
  EXPECT_EQ(fonts.SeparatorIndex(), -1);
  EXPECT_EQ(fonts.count(), int(installed.size()));

  // The caret's family when it is installed; the family its text is drawn
  // in when it is not.
  OpenHtml("<p style=\"font-family: 'Liberation Serif'\">Serif</p><p style=\"font-family: 'No Such Family'\">Other</p>");
  Core().MoveCaretToDocumentStart();
  Pump();
  EXPECT_EQ(fonts.currentText().toStdString(), "Liberation Serif");
  Core().MoveCaretToDocumentEnd();
  Pump();
  const std::string drawn = fonts.currentText().toStdString();
  EXPECT_NE(drawn, "No Such Family");
  EXPECT_NE(std::find(installed.begin(), installed.end(), drawn), installed.end()) << drawn;
  TElement* text = Core().GetCaretElement();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(drawn, THtFontCombo::DrawnFamily(*text->GetParentElement(), "No Such Family"));
}

TEST_F(AppWindow, PictureOfTheWindow) {
  // Pictures in the foreground, so that the picture is complete.
  ASSERT_TRUE(Form->OpenFile(HT_APP_SOURCE_DIR "/css3selectors.htm"));
  Editor().setFocus();
  Pump();
  const QImage picture = Form->grab().toImage();
  ASSERT_EQ(picture.size(), QSize(1000, 640));
  // Each platform renders its own widgets' text: one picture for each.
  const std::string name = "app_window_" + QGuiApplication::platformName().toStdString() + ".png";
  ExpectGolden(picture, name);
}

TEST_F(AppWindow, StartsFromAnotherWorkingDirectory) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  QProcess p;
  p.setWorkingDirectory(elsewhere.path());
  p.start(HT_QUILLMARK, {"--first-paint-time"});
  ASSERT_TRUE(p.waitForFinished(120000)) << p.errorString().toStdString();
  const std::string out = p.readAllStandardOutput().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(out.starts_with("first-paint ")) << out;
  EXPECT_NE(out.find("CSS3 selectors and friends - Quillmark"), std::string::npos) << out;
}

}  // namespace
}  // namespace ht::test
