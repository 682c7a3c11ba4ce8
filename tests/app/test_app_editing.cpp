// Editing in the main window through real key events and clicks: the
// character-format buttons follow the caret, Undo and Redo enable and
// disable, the link and symbol buttons run their dialogs, the navigator
// shows the caret's path and selects an element when one of its links is
// clicked, and the font list shows the hovered family in its hint and on
// the text until it closes.
#include <QAbstractItemView>
#include <QClipboard>
#include <QTest>
#include <QToolBar>

#include "app/htfontcombo.h"
#include "app_test_util.h"
#include "editor/htmledit_charmap.h"
#include "editor/htmledit_items_misc.h"
#include "viewer/htfloatwindow.h"

namespace ht::test {
namespace {

class AppEditing : public TAppWindow {
 protected:
  // Dialog answers a test put in go with it (the next editor installs the
  // real dialogs again).
  void TearDown() override {
    ContextDialogs() = {};
    TAppWindow::TearDown();
  }
};

TEST_F(AppEditing, BoldButtonFollowsTheCaret) {
  OpenHtml("<p>Hello</p>");
  QAction& bold = Action(THtAppAction::acBold);
  QTest::keyClick(&Editor(), Qt::Key_End);
  QTest::keyClicks(&Editor(), " word");
  Pump();
  EXPECT_FALSE(bold.isChecked());
  // Ctrl+B switches bold on at the caret: the button shows it at once.
  QTest::keyClick(&Editor(), Qt::Key_B, Qt::ControlModifier);
  Pump();
  EXPECT_TRUE(bold.isChecked());
  QTest::keyClicks(&Editor(), "bold");
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>Hello word<b>bold</b></p>");
  EXPECT_TRUE(bold.isChecked());
  // Into the plain text and back into the bold one.
  QTest::keyClick(&Editor(), Qt::Key_Home);
  Pump();
  EXPECT_FALSE(bold.isChecked());
  QTest::keyClick(&Editor(), Qt::Key_End);
  Pump();
  EXPECT_TRUE(bold.isChecked());
  // The button turns bold off again for what is typed next.
  bold.trigger();
  Pump();
  EXPECT_FALSE(bold.isChecked());
  // The other format buttons and the alignment follow the caret too.
  EXPECT_FALSE(Action(THtAppAction::acItalic).isChecked());
  EXPECT_TRUE(Action(THtAppAction::acAlignLeft).isChecked());
  Action(THtAppAction::acAlignCenter).trigger();
  Pump();
  EXPECT_TRUE(Action(THtAppAction::acAlignCenter).isChecked());
  EXPECT_FALSE(Action(THtAppAction::acAlignLeft).isChecked());
  EXPECT_EQ(BodyHtml(), "<p style=\"text-align: center\">Hello word<b>bold</b></p>");
}

TEST_F(AppEditing, FormatButtonsFormatTheSelection) {
  OpenHtml("<p>Hello world</p>");
  QAction& bold = Action(THtAppAction::acBold);
  QAction& italic = Action(THtAppAction::acItalic);
  // Select "world".
  for (int i = 0; i < 6; ++i) QTest::keyClick(&Editor(), Qt::Key_Right);
  QTest::keyClick(&Editor(), Qt::Key_End, Qt::ShiftModifier);
  Pump();
  EXPECT_FALSE(bold.isChecked());
  bold.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>Hello <b>world</b></p>");
  EXPECT_TRUE(bold.isChecked());
  italic.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>Hello <b><i>world</i></b></p>");
  EXPECT_TRUE(italic.isChecked());
  // Undone in one step; then the whole line gets bold (the engine leaves
  // the two bold runs side by side).
  Action(THtAppAction::acUndo).trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>Hello <b>world</b></p>");
  QTest::keyClick(&Editor(), Qt::Key_End);
  QTest::keyClick(&Editor(), Qt::Key_Home, Qt::ShiftModifier);
  Pump();
  EXPECT_FALSE(bold.isChecked());
  bold.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p><b>Hello </b><b>world</b></p>");
  EXPECT_TRUE(bold.isChecked());
}

TEST_F(AppEditing, ListAndIndentButtons) {
  OpenHtml("<p>One</p><p>Two</p>");
  QAction& bullets = Action(THtAppAction::acUnorderedList);
  QAction& numbers = Action(THtAppAction::acOrderedList);
  ASSERT_TRUE(bullets.isEnabled());
  QTest::keyClick(&Editor(), Qt::Key_Right);
  bullets.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<ul><li>One</li></ul><p>Two</p>");
  EXPECT_TRUE(bullets.isChecked());
  EXPECT_FALSE(numbers.isChecked());
  // The other list button retags the list, its own one takes the item out.
  numbers.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<ol><li>One</li></ol><p>Two</p>");
  EXPECT_TRUE(numbers.isChecked());
  numbers.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>One</p><p>Two</p>");
  EXPECT_FALSE(numbers.isChecked());
  // Indent and outdent the paragraph.
  Action(THtAppAction::acIncreaseIndent).trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<blockquote style=\"margin-right:0px\">One</blockquote><p>Two</p>");
  Action(THtAppAction::acDecreaseIndent).trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>One</p><p>Two</p>");
}

TEST_F(AppEditing, MergeCellsButtonNeedsSelectedCells) {
  OpenHtml("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
  QAction* merge = Form->ToolBar1->findChild<QAction*>("MergeCellsBtn");
  ASSERT_NE(merge, nullptr);
  Pump();
  EXPECT_FALSE(merge->isEnabled());
  std::vector<TElement*> texts;
  for (TElement* e = Core().GetDocument()->Body; e; e = e->NextElement())
    if (e->IsTextNode()) texts.push_back(e);
  ASSERT_EQ(texts.size(), 4u);
  // "a" to "b": a cell selection of the first row.
  TDocSelection& sel = Core().GetDocument()->Selection;
  sel.SetStart(texts[0], 1);
  sel.SetEnd(texts[1], 2);
  ASSERT_TRUE(sel.CellMode);
  Form->RequestUpdate();
  Pump();
  ASSERT_TRUE(merge->isEnabled());
  merge->trigger();
  Pump();
  EXPECT_EQ(WideToUtf8(WString(texts[0]->GetParentElement()->GetAttribute(u"colspan"))), "2");
  Action(THtAppAction::acUndo).trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>");
}

TEST_F(AppEditing, UndoAndRedoButtonsEnableAndDisable) {
  OpenHtml("<p>Hello</p>");
  QAction& undo = Action(THtAppAction::acUndo);
  QAction& redo = Action(THtAppAction::acRedo);
  QAction& save = Action(THtAppAction::acSave);
  Pump();
  EXPECT_FALSE(undo.isEnabled());
  EXPECT_FALSE(redo.isEnabled());
  EXPECT_FALSE(save.isEnabled());
  QTest::keyClicks(&Editor(), "ab");
  Pump();
  EXPECT_TRUE(undo.isEnabled());
  EXPECT_FALSE(redo.isEnabled());
  EXPECT_TRUE(save.isEnabled());
  // Ctrl+Z is the Undo action's shortcut while the editor has the focus.
  QTest::keyClick(&Editor(), Qt::Key_Z, Qt::ControlModifier);
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>Hello</p>");
  EXPECT_FALSE(undo.isEnabled());
  EXPECT_TRUE(redo.isEnabled());
  QTest::keyClick(&Editor(), Qt::Key_Y, Qt::ControlModifier);
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>abHello</p>");
  EXPECT_TRUE(undo.isEnabled());
  EXPECT_FALSE(redo.isEnabled());
  // The buttons do the same.
  undo.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>Hello</p>");
  EXPECT_TRUE(redo.isEnabled());
  redo.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>abHello</p>");
}

TEST_F(AppEditing, CopyAndCutNeedASelection) {
  OpenHtml("<p>Hello</p>");
  QAction& copy = Action(THtAppAction::acCopy);
  QAction& cut = Action(THtAppAction::acCut);
  Pump();
  EXPECT_FALSE(copy.isEnabled());
  EXPECT_FALSE(cut.isEnabled());
  QTest::keyClick(&Editor(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&Editor(), Qt::Key_Right, Qt::ShiftModifier);
  Pump();
  EXPECT_TRUE(copy.isEnabled());
  EXPECT_TRUE(cut.isEnabled());
  cut.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>llo</p>");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "He");
  EXPECT_FALSE(cut.isEnabled());
  Action(THtAppAction::acPaste).trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p>Hello</p>");
}

TEST_F(AppEditing, AddLinkAndInsertSymbolButtons) {
  OpenHtml("<p>Hello world</p>");
  std::vector<THtAppAction> reported;
  Form->Actions().OnAfterAction = [&](THtAppAction A) { reported.push_back(A); };
  // The link dialog's answers, and what it was shown.
  struct TAsked {
    WString Caption;
    std::vector<WString> Prompts, Values;
    int32_t Width = 0;
  } asked;
  std::vector<WString> answer;
  bool ok = true;
  ContextDialogs().InputDialog = [&](const WString& Caption, const std::vector<WString>& Prompts,
                                     std::vector<WString>& Values, int32_t Width) {
    asked = {Caption, Prompts, Values, Width};
    if (ok) Values = answer;
    return ok;
  };
  QAction& link = Action(THtAppAction::acAddUrl);
  QAction& symbol = Action(THtAppAction::acAddChar);
  Pump();
  ASSERT_TRUE(link.isEnabled());
  ASSERT_TRUE(symbol.isEnabled());
  // "Hello" selected: it becomes the link, its address as typed.
  for (int i = 0; i < 5; ++i) QTest::keyClick(&Editor(), Qt::Key_Right, Qt::ShiftModifier);
  answer = {u"page2.html", u"", u""};
  link.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p><a href=\"page2.html\">Hello</a> world</p>");
  EXPECT_EQ(asked.Caption, u"Add URL");
  EXPECT_EQ(asked.Prompts, (std::vector<WString>{u"URL:", u"Title:", u"Target:"}));
  EXPECT_EQ(asked.Values, std::vector<WString>(3));
  EXPECT_EQ(asked.Width, 300);
  EXPECT_EQ(reported, std::vector<THtAppAction>{THtAppAction::acAddUrl});
  // With the caret in the link the dialog edits it.
  QTest::keyClick(&Editor(), Qt::Key_Home);
  QTest::keyClick(&Editor(), Qt::Key_Right);
  answer = {u"../b/page3.html#x", u"T", u""};
  link.trigger();
  Pump();
  EXPECT_EQ(asked.Caption, u"Edit URL");
  EXPECT_EQ(asked.Values, (std::vector<WString>{u"page2.html", u"", u""}));
  // An empty target is written as none.
  EXPECT_EQ(BodyHtml(), "<p><a href=\"../b/page3.html#x\" title=\"T\">Hello</a> world</p>");
  // Cancelled: nothing changes, nothing is reported.
  ok = false;
  link.trigger();
  Pump();
  EXPECT_EQ(reported.size(), 2u);

  // The symbol dialog: the chosen glyph in its family at the caret.
  QTest::keyClick(&Editor(), Qt::Key_End);
  bool chosen = false;
  ContextDialogs().CharMap = [&](THtCharMap& Map) {
    Map.FontName = "Liberation Serif";
    Map.SelectedChar = u"\u2211";
    return chosen;
  };
  symbol.trigger();
  Pump();
  EXPECT_EQ(reported.size(), 2u);
  chosen = true;
  symbol.trigger();
  Pump();
  EXPECT_EQ(BodyHtml(), "<p><a href=\"../b/page3.html#x\" title=\"T\">Hello</a> world"
                        "<span style=\"font-family: 'Liberation Serif';\">&Sum;</span></p>");
  EXPECT_EQ(reported.back(), THtAppAction::acAddChar);
}

TEST_F(AppEditing, NavigatorShowsThePathAndSelectsOnClick) {
  OpenHtml("<p>One <b>two</b> three</p>");
  THtTagNavigator& nav = *Form->Navigator;
  // Into "two": the path is p, then b (bold, last).
  for (int i = 0; i < 5; ++i) QTest::keyClick(&Editor(), Qt::Key_Right);
  Pump();
  ASSERT_NE(Core().GetCaretElement(), nullptr);
  ASSERT_EQ(WideToUtf8(WStringView(Core().GetCaretElement()->GetParentElement()->Tag)), "b");
  EXPECT_EQ(nav.GetPathHTML(), "<a href=\"#\" id=1>p</a>-><a href=\"#\" id=0><b>b</b></a>");
  ASSERT_NE(nav.Document, nullptr);
  EXPECT_EQ(WideToUtf8(nav.Document->Body->GetInnerText()), "p->b");

  // A click on the "p" link puts the caret on the paragraph and outlines it.
  TElement* link = nullptr;
  for (TElement* e = nav.Document->NextElement(); e; e = e->NextElement())
    if (e->Tag == u"a" && WStringView(e->GetAttribute(u"id")) == u"1") link = e;
  ASSERT_NE(link, nullptr);
  // The link's letter: the caret rectangle before it, a little inside.
  TElement* letter = TElement::From(link->GetChild(0));
  ASSERT_NE(letter, nullptr);
  TRectF r{};
  letter->GetCaretRect(1, r, false);
  const float zoom = nav.Document->Zoom > 0 ? nav.Document->Zoom : 1;
  const QPoint at(int((r.Left + 3) * zoom), int((r.Top + 6) * zoom));
  QTest::mouseMove(nav.viewport(), at);
  QTest::mouseClick(nav.viewport(), Qt::LeftButton, {}, at);
  Pump();
  TElement* p = nullptr;
  for (TElement* e = Core().GetDocument()->NextElement(); e && !p; e = e->NextElement())
    if (e->Tag == u"p") p = e;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Core().GetCaretElement(), p);
  EXPECT_EQ(nav.GetSelectedElement(), p);
  EXPECT_TRUE(p->HasFlag(nfEditFrame));
  EXPECT_EQ(Core().GetDocument()->Mouse.HighlightColor, StrToHTMLColor(nav.SelectionColor));
  // The path stays while the caret is on the chosen element; the link
  // clicked is marked.
  EXPECT_EQ(nav.GetPathHTML(), "<a href=\"#\" id=1>p</a>-><a href=\"#\" id=0><b>b</b></a>");
  EXPECT_NE(WideToUtf8(WStringView(link->GetAttribute(u"style"))).find("background: yellow;"), std::string::npos);
  // The editor kept the focus.
  EXPECT_TRUE(Editor().hasFocus());

  // Leaving the element builds the path again.
  QTest::keyClick(&Editor(), Qt::Key_Home, Qt::ControlModifier);
  Pump();
  EXPECT_EQ(nav.GetPathHTML(), "<a href=\"#\" id=0><b>p</b></a>");
}

TEST_F(AppEditing, FontComboFollowsAndAppliesTheFamily) {
  THtFontCombo& fonts = *Form->FontCombo;
  fonts.FavoriteFonts = {"Liberation Sans"};
  fonts.BuildFontList();
  OpenHtml("<p style=\"font-family: 'Liberation Serif'\">Serif</p><p>Sans</p>");
  QTest::keyClick(&Editor(), Qt::Key_Right);
  Pump();
  EXPECT_EQ(fonts.currentText().toStdString(), "Liberation Serif");
  // The body's family (the editor's styles) is not installed: the family
  // its text is drawn in.
  QTest::keyClick(&Editor(), Qt::Key_Down);
  Pump();
  TElement* sans = Core().GetCaretElement();
  ASSERT_NE(sans, nullptr);
  EXPECT_NE(fonts.currentText().toStdString(), "Tahoma");
  EXPECT_EQ(fonts.currentText().toStdString(), THtFontCombo::DrawnFamily(*sans->GetParentElement(), "Tahoma"));
  // Choosing the separator keeps the previous family.
  const int before = fonts.currentIndex();
  emit fonts.activated(fonts.SeparatorIndex());
  EXPECT_EQ(fonts.currentIndex(), before);
  // Choosing a family applies it to the word at the caret.
  const int mono = fonts.findText("Liberation Mono");
  ASSERT_GE(mono, 0);
  fonts.setCurrentIndex(mono);
  emit fonts.activated(mono);
  Pump();
  EXPECT_EQ(BodyHtml(),
            "<p style=\"font-family: 'Liberation Serif'\">Serif</p><p><span style=\"font-family: 'Liberation Mono'\">Sans</span></p>");
  EXPECT_TRUE(Editor().hasFocus());
  // A read-only editor disables the combo and the editing buttons at the
  // next caret move.
  Core().SetReadOnly(true);
  QTest::keyClick(&Editor(), Qt::Key_Up);
  Pump();
  EXPECT_FALSE(fonts.isEnabled());
  EXPECT_FALSE(Action(THtAppAction::acBold).isEnabled());
  EXPECT_TRUE(Action(THtAppAction::acOpen).isEnabled());
}

TEST_F(AppEditing, FontListHintAndLivePreviewOfTheHoveredFamily) {
  THtFontCombo& fonts = *Form->FontCombo;
  fonts.FavoriteFonts = {"Liberation Sans"};
  fonts.BuildFontList();
  fonts.LivePreview = true;
  OpenHtml("<p style=\"font-size: 20px\">Hello <b>world</b></p><p>x</p>");
  QTest::keyClick(&Editor(), Qt::Key_Right);
  Pump();
  const std::string before = BodyHtml();
  const int mono = fonts.findText("Liberation Mono");
  const int serif = fonts.findText("Liberation Serif");
  ASSERT_GE(mono, 0);
  ASSERT_GE(serif, 0);
  THtBalloonHint& hint = *fonts.GetFontHint();
  const auto hintFor = [](const std::string& Family, const std::string& Sample, int Size) {
    return "<p style=\"font-family: Arial; color: gray; font-size: 18px; min-width: 300px;\">" + Family +
           "</p><hr style=\"border-color: silver\"><br><span style=\"font-size: " + std::to_string(Size) +
           "px; font-family: '" + Family + "'\">" + Sample + "</span>";
  };

  // Opening the list: the sample is the word at the caret in the caret's
  // size, the hint is ready for the first item, a preview runs.
  fonts.showPopup();
  Pump();
  ASSERT_TRUE(fonts.IsDropped());
  EXPECT_EQ(WideToUtf8(fonts.GetSampleText()), "Hello");
  EXPECT_EQ(fonts.GetSampleSize(), 20);
  EXPECT_EQ(WideToUtf8(hint.HintHTML), hintFor("Liberation Sans", "Hello", 20));
  ASSERT_NE(hint.Document, nullptr);
  EXPECT_TRUE(fonts.IsPreviewing());
  EXPECT_TRUE(Core().Previewing);

  // The mouse on an item of the list: its hint beside the list, its family
  // on the word, no undo step. The separator previews nothing.
  fonts.view()->scrollTo(fonts.model()->index(mono, 0));
  Pump();
  QTest::mouseMove(fonts.view()->viewport(), fonts.view()->visualRect(fonts.model()->index(mono, 0)).center());
  Pump();
  EXPECT_EQ(WideToUtf8(hint.HintHTML), hintFor("Liberation Mono", "Hello", 20));
  EXPECT_TRUE(hint.isVisible());
  EXPECT_GE(hint.geometry().left(), fonts.view()->window()->geometry().right());
  EXPECT_EQ(BodyHtml(),
            "<p style=\"font-size: 20px\"><span style=\"font-family: 'Liberation Mono'\">Hello</span> "
            "<b>world</b></p><p>x</p>");
  fonts.PreviewItem(fonts.SeparatorIndex());
  fonts.PreviewItem(serif);
  Pump();
  EXPECT_NE(BodyHtml().find("Liberation Serif"), std::string::npos);
  EXPECT_EQ(WideToUtf8(hint.HintHTML), hintFor("Liberation Serif", "Hello", 20));
  EXPECT_FALSE(Core().CanUndo());

  // Closing the list without a choice: the document exactly as before.
  fonts.hidePopup();
  Pump();
  EXPECT_FALSE(fonts.IsDropped());
  EXPECT_FALSE(hint.isVisible());
  EXPECT_FALSE(fonts.IsPreviewing());
  EXPECT_FALSE(Core().Previewing);
  EXPECT_FALSE(Core().GetDocument()->HideSelection);
  EXPECT_EQ(BodyHtml(), before);
  EXPECT_FALSE(Core().CanUndo());
  EXPECT_FALSE(Core().GetModified());

  // The list closed by the window system ends the preview too.
  fonts.showPopup();
  Pump();
  fonts.PreviewItem(serif);
  Pump();
  EXPECT_NE(BodyHtml(), before);
  fonts.view()->window()->hide();
  Pump();
  EXPECT_FALSE(fonts.IsPreviewing());
  EXPECT_EQ(BodyHtml(), before);

  // Choosing the previewed family applies it as one undo step. A selection
  // is the sample (its first 30 characters).
  QTest::keyClick(&Editor(), Qt::Key_End, Qt::ShiftModifier);
  Pump();
  fonts.showPopup();
  Pump();
  EXPECT_EQ(WideToUtf8(fonts.GetSampleText()), "ello world");
  fonts.PreviewItem(mono);
  Pump();
  fonts.hidePopup();
  fonts.setCurrentIndex(mono);
  emit fonts.activated(mono);
  Pump();
  EXPECT_EQ(BodyHtml(),
            "<p style=\"font-size: 20px\">H<span style=\"font-family: 'Liberation Mono'\">ello </span><b><span "
            "style=\"font-family: 'Liberation Mono'\">world</span></b></p><p>x</p>");
  ASSERT_TRUE(Core().CanUndo());
  Core().Undo();
  Pump();
  EXPECT_EQ(BodyHtml(), before);
  EXPECT_FALSE(Core().CanUndo());
}

}  // namespace
}  // namespace ht::test
