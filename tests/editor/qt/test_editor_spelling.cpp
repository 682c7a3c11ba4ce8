// Spelling in the editor control under offscreen Qt: misspelled words of
// our own small dictionary get a red wavy line while spell checking is on
// (a golden picture), and none once it is off; the suggestion panel opens
// under a flagged word when a click is let go there, as wide as its
// suggestions, and closes on Escape, on typing and when the caret leaves.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

#include "document/htservices.h"
#include "editor/htspell.h"
#include "editor/qt/htmledit_panelview_qt.h"
#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"
#include "tests/platform/image_compare.h"
#include "viewer/htfloatwindow.h"

namespace ht::test {
namespace {

// Strongly red pixels (the marks; the text is black).
int RedPixels(const QImage& I, int Top, int Bottom) {
  int n = 0;
  for (int y = std::max(0, Top); y < std::min(I.height(), Bottom); ++y)
    for (int x = 0; x < I.width(); ++x) {
      const QRgb p = I.pixel(x, y);
      if (qRed(p) > 180 && qGreen(p) < 140 && qBlue(p) < 140) ++n;
    }
  return n;
}

TEST(EditorSpelling, MarksMisspelledWordsWhileSpellCheckingIsOn) {
  const std::string dir = std::string(HT_TEST_DATA_DIR) + "/spell/";
  HtSpellChecker() = std::make_shared<THtHunspellChecker>(
      std::vector<THtSpellDictionary>{{u"en-XT", dir + "test.aff", dir + "test.dic"}});
  auto editor = std::make_unique<THtmlEditor>();
  editor->SetPixelsPerInch(96);
  editor->resize(360, 100);
  editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
  editor->Core().SetSpellChecking(true);
  // No caret: the picture does not depend on the blink phase.
  editor->Core().SetOptions(kDefaultEditorOptions & ~EditorOption(THtEditorOption::eoCaretVisible));
  editor->LoadFromString(
      u"<html><body><p>The quick brwon fox jumps</p><p>over the <b>lazzy</b> dog.</p>"
      u"<p>NASA iPhone 1234 hello</p></body></html>");
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QImage marked = editor->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ExpectGolden(marked, "editor_spelling_marks.png");
  // Marks under the first two lines' misspelled words, none under the third
  // line (capitals, an inner capital, a number and a right word).
  EXPECT_GT(RedPixels(marked, 0, 42), 10);
  EXPECT_GT(RedPixels(marked, 42, 76), 10);
  EXPECT_EQ(RedPixels(marked, 76, marked.height()), 0);

  editor->Core().SetSpellChecking(false);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QImage plain = editor->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(RedPixels(plain, 0, plain.height()), 0);
  editor.reset();
  HtSpellChecker().reset();
}

class SpellingPanel : public testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = std::string(HT_TEST_DATA_DIR) + "/spell/";
    HtSpellChecker() = std::make_shared<THtHunspellChecker>(
        std::vector<THtSpellDictionary>{{u"en-XT", dir + "test.aff", dir + "test.dic"}});
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(420, 160);
    Editor->move(100, 300);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Editor->Core().SetSpellChecking(true);
    Editor->LoadFromString(u"<html><body><p>The quick brwon fox</p><p>over the lazy dog</p></body></html>");
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Settle();
  }
  void TearDown() override {
    Editor.reset();
    Settle();
    HtSpellChecker().reset();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // A press and a release of Button at P of the view.
  void Click(QPoint P, Qt::MouseButton Button) {
    QWidget* view = Editor->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(P), QPointF(view->mapToGlobal(P)), Button, Button,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(P), QPointF(view->mapToGlobal(P)), Button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    Settle();
  }
  void Press(Qt::Key Key) {
    QTest::keyClick(Editor.get(), Key);
    Settle();
  }
  bool PanelOpen() const {
    THtEditContextPanel* p = Editor->SpellingPanel();
    return p && p->IsVisible();
  }
  // The screen rectangle of the word's line (the first text of the caret's
  // paragraph).
  QRect WordLine() const {
    TElement* caret = Editor->Core().GetCaretElement();
    const TRectF r = caret && !caret->LineBlocks.empty() ? caret->LineBlocks.front()->GetRect() : TRectF{};
    return QRect(Editor->viewport()->mapToGlobal(QPoint(int(r.Left), int(r.Top))),
                 Editor->viewport()->mapToGlobal(QPoint(int(r.Right), int(r.Bottom))));
  }

  std::unique_ptr<THtmlEditor> Editor;
  // In "brwon", and in "fox".
  const QPoint Flagged{100, 16}, Correct{150, 16};
};

TEST_F(SpellingPanel, OpensUnderTheFlaggedWordOnAReleaseAndClosesOnEscapeTypingAndLeaving) {
  // A left click let go in the flagged word: the suggestions under it, the
  // window no wider than the suggestions.
  Click(Flagged, Qt::LeftButton);
  ASSERT_TRUE(PanelOpen());
  THtFloatWindow* window = FloatWindowOf(Editor->SpellingPanel()->GetView());
  ASSERT_NE(window, nullptr);
  const QRect form = window->Form()->geometry();
  EXPECT_GE(form.top(), WordLine().bottom());
  EXPECT_LT(form.width(), 220);
  // Laid out at that width, without scroll bars.
  THtPanel* host = window->Panel();
  EXPECT_FALSE(host->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(host->verticalScrollBar()->isVisible());
  EXPECT_NE(host->Document->GetElementById(host->Document.get(), u"brown"), nullptr);
  EXPECT_TRUE(Editor->hasFocus());

  Press(Qt::Key_Escape);
  EXPECT_FALSE(PanelOpen());
  // A right click with the caret in the word opens it again.
  Click(Flagged, Qt::RightButton);
  EXPECT_TRUE(PanelOpen());
  // Typing closes it, and so does a caret move by a key.
  QTest::keyClicks(Editor.get(), "x");
  Settle();
  EXPECT_FALSE(PanelOpen());
  Click(Flagged, Qt::LeftButton);
  ASSERT_TRUE(PanelOpen());
  Press(Qt::Key_Right);
  EXPECT_FALSE(PanelOpen());
  // A caret moved away by the program (the navigator, an action).
  Click(Flagged, Qt::LeftButton);
  ASSERT_TRUE(PanelOpen());
  Editor->Core().MoveCaretToDocumentEnd();
  Settle();
  EXPECT_FALSE(PanelOpen());
  // A click in a right word opens nothing.
  Click(Correct, Qt::LeftButton);
  EXPECT_FALSE(PanelOpen());
}

// The list offers no item that reads as the flagged word itself: the item
// that adds the word to the dictionary says so.
TEST_F(SpellingPanel, TheFlaggedWordIsOfferedOnlyToBeAdded) {
  Click(Flagged, Qt::LeftButton);
  ASSERT_TRUE(PanelOpen());
  THtFloatWindow* window = FloatWindowOf(Editor->SpellingPanel()->GetView());
  ASSERT_NE(window, nullptr);
  THtPanel* host = window->Panel();
  TElement* add = host->Document->GetElementById(host->Document.get(), u"brwon");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->GetInnerText(), u"Add \u201Cbrwon\u201D");
  const WString text = host->Document->Body->GetInnerText();
  EXPECT_NE(text.find(u"brown"), WString::npos);
  size_t n = 0;
  for (size_t at = text.find(u"brwon"); at != WString::npos; at = text.find(u"brwon", at + 1)) ++n;
  EXPECT_EQ(n, 1u);
}

}  // namespace
}  // namespace ht::test
