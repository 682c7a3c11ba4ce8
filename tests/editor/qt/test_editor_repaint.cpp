// The editor control's repaint after a key: an edit that stays within its
// paragraph repaints only that paragraph (the paint events the viewport
// gets cover a small region), and what is on screen afterwards is the same
// picture a full repaint gives; a shortcut edit that moves what follows
// repaints from its paragraph down.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"
#include "tests/platform/image_compare.h"

namespace ht::test {
namespace {

// Collects the regions of the paint events a widget receives.
class TPaintRecorder : public QObject {
 public:
  QRegion Painted;
  int Events = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      Painted += static_cast<QPaintEvent*>(Event)->region();
      ++Events;
    }
    return QObject::eventFilter(Watched, Event);
  }
};

class EditorRepaint : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // No blinking: the caret stays painted between the pictures compared.
    FlashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(420, 300);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Editor->LoadFromString(
        u"<html><body><p>First paragraph above</p><p>Typing <i>goes</i> into this line</p>"
        u"<p style=\"background: #e8eef8\">A paragraph below with a background</p><p>And one more</p></body></html>");
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    if (GetParam() != 100) Editor->SetScale(GetParam());
    Settle();
    ASSERT_TRUE(Editor->hasFocus());
    // The caret into the second paragraph, after "Typing ".
    QTest::keyClick(Editor.get(), Qt::Key_Down);
    for (int i = 0; i < 7; ++i) QTest::keyClick(Editor.get(), Qt::Key_Right);
    Settle();
    ASSERT_EQ(WideToUtf8(CaretText()), "Typing ");
    Editor->viewport()->installEventFilter(&Recorder);
  }
  void TearDown() override {
    Editor.reset();
    QApplication::setCursorFlashTime(FlashTime);
  }

  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  WString CaretText() {
    auto* text = Editor->Core().CaretTextElement();
    return text ? text->GetText() : WString();
  }
  // Sends Key (or Text) and returns the region the viewport repainted.
  QRegion Press(Qt::Key Key, const char* Text = nullptr) {
    Settle();
    Recorder.Painted = QRegion();
    if (Text)
      QTest::keyClicks(Editor.get(), Text);
    else
      QTest::keyClick(Editor.get(), Key);
    Settle();
    return Recorder.Painted;
  }
  // The viewport's pixels as the window shows them now (the backing store,
  // kept up to date by partial repaints).
  QImage Screen() {
    const QPoint at = Editor->viewport()->mapTo(Editor.get(), QPoint(0, 0));
    const QImage window = Editor->screen()->grabWindow(Editor->winId()).toImage();
    return window.copy(QRect(at, Editor->viewport()->size())).convertToFormat(QImage::Format_ARGB32);
  }
  // The viewport painted afresh, whole.
  QImage FullPaint() { return Editor->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
  // The paragraph holding the caret, in viewport pixels.
  QRect CaretBlockRect() {
    auto* block = dynamic_cast<TElement*>(Editor->Core().CaretTextElement()->ContainingBlock);
    if (!block) return {};
    const TRect r = Editor->Core().DocumentToDeviceRect(THtmlEditorCore::BlockPaintRect(block));
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top).adjusted(-2, -2, 2, 2);
  }

  std::unique_ptr<THtmlEditor> Editor;
  TPaintRecorder Recorder;
  int FlashTime = 0;
};

TEST_P(EditorRepaint, TypingRepaintsOnlyTheParagraphAndMatchesAFullPaint) {
  const QRect view = Editor->viewport()->rect();
  struct TCase {
    Qt::Key Key;
    const char* Text;
    const char* After;
  };
  const TCase cases[] = {{Qt::Key_unknown, "x", "Typing x"}, {Qt::Key_unknown, "yz", "Typing xyz"},
                         {Qt::Key_Backspace, nullptr, "Typing xy"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.After);
    const QRect block = CaretBlockRect();
    const QRegion painted = Press(c.Key, c.Text);
    EXPECT_EQ(WideToUtf8(CaretText()), c.After);
    ASSERT_FALSE(painted.isEmpty());
    // Only the paragraph (and the caret in it) was repainted.
    EXPECT_TRUE(block.contains(painted.boundingRect())) << "painted " << painted.boundingRect().x() << ","
                                                         << painted.boundingRect().y() << " "
                                                         << painted.boundingRect().width() << "x"
                                                         << painted.boundingRect().height();
    EXPECT_LT(painted.boundingRect().height(), view.height() / 2);
    const TRect caret = Editor->Core().GetCaretDeviceRect();
    EXPECT_TRUE(painted.contains(QPoint(caret.Left, (caret.Top + caret.Bottom) / 2)));
    // The off-screen buffer of the view is kept for the narrow repaint
    // (not made again at the repainted area's size).
    if (Editor->Document->DoubleBuffered) {
      ASSERT_TRUE(Editor->Document->BackBuffer);
      EXPECT_EQ(Editor->Document->BackBuffer->GetHeight(), view.height());
    }
    // The screen shows what a full repaint shows.
    ExpectSamePicture(Screen(), FullPaint(), "editor_typed_" + std::to_string(GetParam()) + ".png", 0);
  }
}

// The shortcut edits that lay out only the blocks they change (Enter
// splitting the paragraph, Ctrl+B on a word, undo and redo of both)
// repaint those blocks and, when they moved what follows, the view below
// them, never the paragraph above; the screen then shows what a full
// repaint shows. A paste (laid out whole, or not) must match as well, and
// so must Backspace joining two paragraphs and its undo (local too).
TEST_P(EditorRepaint, ShortcutEditsRepaintFromTheirParagraphDown) {
  auto* first = dynamic_cast<TElement*>(Editor->Core().CaretTextElement()->ContainingBlock)->PreviousElement();
  while (first && first->Tag != u"p") first = first->PreviousElement();
  ASSERT_TRUE(first);
  const TRect f = Editor->Core().DocumentToDeviceRect(THtmlEditorCore::BlockPaintRect(first));
  // The first paragraph's upper half (the band of a change below it may
  // take in its last pixels).
  const QRect above(0, 0, Editor->viewport()->width(), (f.Top + f.Bottom) / 2);
  const auto redo = [this] {
    const auto mark = Editor->MarkRepaint();
    Editor->Core().Redo();
    Editor->RepaintEdit(mark);
  };
  struct TCase {
    const char* Name;
    std::function<void()> Select;  // untimed preparation, repainted before
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    std::function<void()> Instead;  // a command in place of the key
    bool Local;
  };
  const TCase cases[] = {
      {"enter", nullptr, Qt::Key_Return, Qt::NoModifier, nullptr, true},
      {"undo enter", nullptr, Qt::Key_Z, Qt::ControlModifier, nullptr, true},
      {"redo enter", nullptr, Qt::Key_unknown, Qt::NoModifier, redo, true},
      {"undo enter again", nullptr, Qt::Key_Z, Qt::ControlModifier, nullptr, true},
      {"bold", [this] { Editor->Core().SelectWordAtCaret(); }, Qt::Key_B, Qt::ControlModifier, nullptr, true},
      {"undo bold", nullptr, Qt::Key_Z, Qt::ControlModifier, nullptr, true},
      {"redo bold", nullptr, Qt::Key_unknown, Qt::NoModifier, redo, true},
      {"paste", nullptr, Qt::Key_V, Qt::ControlModifier, nullptr, false},
      // Words pasted into the caret's paragraph (the next paint keeps the
      // paint caches of the rest of the document).
      {"paste words",
       [] {
         auto* words = new QMimeData;
         words->setHtml("a few <b>bold</b> words");
         words->setText("a few bold words");
         QGuiApplication::clipboard()->setMimeData(words);
       },
       Qt::Key_V, Qt::ControlModifier, nullptr, false},
      // Backspace at the start of the paragraph after the caret's joins it
      // to the caret's (both below the first paragraph).
      {"join",
       [this] {
         Editor->Core().MoveCaretLineDown();
         Editor->Core().MoveCaretToParagraphStart();
       },
       Qt::Key_Backspace, Qt::NoModifier, nullptr, true},
      {"undo join", nullptr, Qt::Key_Z, Qt::ControlModifier, nullptr, true},
  };
  auto* data = new QMimeData;
  data->setHtml("<p>A pasted paragraph</p>");
  data->setText("A pasted paragraph");
  QGuiApplication::clipboard()->setMimeData(data);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Select) {
      c.Select();
      Editor->viewport()->update();
      Settle();
    }
    const int32_t whole = Editor->Core().GetWholeLayoutCount();
    QRegion painted;
    if (c.Instead) {
      Settle();
      Recorder.Painted = QRegion();
      c.Instead();
      Settle();
      painted = Recorder.Painted;
    } else {
      Settle();
      Recorder.Painted = QRegion();
      QTest::keyClick(Editor.get(), c.Key, c.Modifiers);
      Settle();
      painted = Recorder.Painted;
    }
    ASSERT_FALSE(painted.isEmpty());
    // At 100 % the edits lay out their blocks alone; at another zoom the
    // document may be laid out whole (and repainted whole) first.
    const bool local = Editor->Core().GetWholeLayoutCount() == whole;
    if (c.Local && GetParam() == 100) {
      EXPECT_TRUE(local);
    }
    if (c.Local && local) {
      EXPECT_FALSE(painted.intersects(above)) << "painted from " << painted.boundingRect().y();
    }
    ExpectSamePicture(Screen(), FullPaint(), "editor_shortcut_" + std::to_string(GetParam()) + ".png", 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, EditorRepaint, testing::Values(100, 150));

}  // namespace
}  // namespace ht::test
