// Spelling marks in the editor control under offscreen Qt: misspelled
// words of our own small dictionary get a red wavy line while spell
// checking is on (a golden picture), and none once it is off.
#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "document/htservices.h"
#include "editor/htspell.h"
#include "editor/qt/htmleditor_qt.h"
#include "tests/platform/image_compare.h"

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

}  // namespace
}  // namespace ht::test
