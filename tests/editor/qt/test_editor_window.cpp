// The editor control under offscreen Qt: a document with a blinking caret
// (pictures at both blink phases against golden images), the caret hidden
// when the focus leaves, and the navigation keys moving it (and Shift
// extending the selection) through real key events.
#include <QAction>
#include <QApplication>
#include <QStyleHints>
#include <QTest>

#include <memory>
#include <string>

#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"
#include "tests/platform/image_compare.h"

namespace ht::test {
namespace {

class EditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    // The tests tick the caret timer by hand: a flash time of a minute keeps
    // the real timer from ticking between two pictures on a loaded machine.
    FlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(120000);
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(320, 120);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Editor->LoadFromString(
        u"<html><body><p>Caret in a line</p><p>Second <b>bold</b> paragraph</p>"
        u"<p style=\"color: #2a4d8f\">Third one</p></body></html>");
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Settle();
    ASSERT_TRUE(Editor->hasFocus());
  }
  void TearDown() override {
    Editor.reset();
    QGuiApplication::styleHints()->setCursorFlashTime(FlashTime);
  }

  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  QImage Picture() { return Editor->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
  THtmlEditorCore& Core() { return Editor->Core(); }
  WString CaretText() {
    auto* text = Core().CaretTextElement();
    return text ? text->GetText() : WString();
  }
  int32_t CaretRectY() { return int32_t(Core().GetCaretPoint().Y); }
  // Sends Key (with Modifiers) as a key press and release.
  void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(Editor.get(), Key, Modifiers);
    Settle();
  }

  std::unique_ptr<THtmlEditor> Editor;
  int FlashTime = 0;
};

TEST_F(EditorWindow, CaretBlinksAtTheFlashTimeAndHidesWithoutFocus) {
  // Focus put the caret at the document's start and started the blink timer
  // at half the platform's flash time.
  EXPECT_EQ(CaretText(), u"Caret in a line");
  EXPECT_EQ(Core().GetCaretIndex(), 1);
  EXPECT_TRUE(Core().IsCaretShown());
  QTimer* timer = Editor->ActiveTimer(THtmlEditorCore::kCaretTimer);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), QGuiApplication::styleHints()->cursorFlashTime() / 2);

  const QImage on = Picture();
  ExpectGolden(on, "editor_caret_on.png");
  // One tick of the timer: the off phase.
  Core().TimerFired(THtmlEditorCore::kCaretTimer);
  Settle();
  EXPECT_FALSE(Core().IsCaretBlinkOn());
  const QImage off = Picture();
  ExpectGolden(off, "editor_caret_off.png");
  // The pictures differ only in the caret's one-pixel column.
  const TRect caret = Core().GetCaretDeviceRect();
  EXPECT_EQ(caret.Right - caret.Left, 1);
  int inside = 0, outside = 0;
  for (int y = 0; y < on.height(); ++y)
    for (int x = 0; x < on.width(); ++x)
      if (on.pixel(x, y) != off.pixel(x, y))
        ++((x == caret.Left && y >= caret.Top && y < caret.Bottom) ? inside : outside);
  EXPECT_GE(inside, 10);
  EXPECT_EQ(outside, 0);
  // The next tick shows it again.
  Core().TimerFired(THtmlEditorCore::kCaretTimer);
  Settle();
  ExpectSamePicture(Picture(), on, "editor_caret_on_again.png", 0);

  // Focus leaves: no caret in any phase, the timer stops.
  Editor->clearFocus();
  Settle();
  EXPECT_FALSE(Core().IsCaretShown());
  EXPECT_EQ(Editor->ActiveTimer(THtmlEditorCore::kCaretTimer), nullptr);
  ExpectSamePicture(Picture(), off, "editor_unfocused.png", 0);
  // Back: the caret shows where it was, blinking again.
  Editor->setFocus(Qt::OtherFocusReason);
  Settle();
  EXPECT_TRUE(Core().IsCaretShown());
  EXPECT_NE(Editor->ActiveTimer(THtmlEditorCore::kCaretTimer), nullptr);
  ExpectSamePicture(Picture(), on, "editor_refocused.png", 0);
}

TEST_F(EditorWindow, ArrowKeysMoveTheCaret) {
  const TRect start = Core().GetCaretDeviceRect();
  for (int i = 0; i < 3; ++i) Press(Qt::Key_Right);
  EXPECT_EQ(CaretText(), u"Caret in a line");
  EXPECT_EQ(Core().GetCaretIndex(), 4);
  const TRect moved = Core().GetCaretDeviceRect();
  EXPECT_GT(moved.Left, start.Left);
  EXPECT_EQ(moved.Top, start.Top);
  // The picture shows the caret at its new place (dark on white).
  const QImage picture = Picture();
  EXPECT_LT(qGray(picture.pixel(moved.Left, (moved.Top + moved.Bottom) / 2)), 100);

  Press(Qt::Key_Left);
  EXPECT_EQ(Core().GetCaretIndex(), 3);
  Press(Qt::Key_Down);
  EXPECT_GT(Core().GetCaretDeviceRect().Top, moved.Top);
  EXPECT_EQ(CaretText(), u"Second ");
  Press(Qt::Key_End);
  EXPECT_EQ(CaretText(), u" paragraph");
  EXPECT_EQ(Core().GetCaretIndex(), 11);
  Press(Qt::Key_Home);
  EXPECT_EQ(CaretText(), u"Second ");
  EXPECT_EQ(Core().GetCaretIndex(), 1);
  // Ctrl+Right: after the word and its space, before the bold word.
  Press(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(CaretText(), u"Second ");
  EXPECT_EQ(Core().GetCaretIndex(), 8);
  Press(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(CaretText(), u"Third one");
  EXPECT_EQ(Core().GetCaretIndex(), 10);
  const int32_t thirdTop = Core().GetCaretDeviceRect().Top;
  Press(Qt::Key_Up);
  EXPECT_LT(Core().GetCaretDeviceRect().Top, thirdTop);
  EXPECT_NE(CaretText(), u"Third one");
  Press(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(CaretText(), u"Caret in a line");
  EXPECT_EQ(Core().GetCaretIndex(), 1);
  EXPECT_FALSE(Core().HasSelection());
}

TEST_F(EditorWindow, KeyEventsTypeSplitAndDelete) {
  QTest::keyClicks(Editor.get(), "Hi ");
  Settle();
  EXPECT_EQ(CaretText(), u"Hi Caret in a line");
  Press(Qt::Key_Return);
  EXPECT_EQ(CaretText(), u"Caret in a line");
  Press(Qt::Key_Backspace);
  EXPECT_EQ(Core().GetCaretIndex(), 4);
  Press(Qt::Key_Delete);
  EXPECT_EQ(WideToUtf8(Core().GetDocument()->Body->GetInnerHTML()).substr(0, 22), "<p>Hi&nbsp;aret in a l");
  // Ctrl+Z takes the steps back one by one.
  for (int i = 0; i < 4; ++i) Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(WideToUtf8(Core().GetDocument()->Body->GetInnerHTML()).substr(0, 22), "<p>Caret in a line</p>");
}

// With only a Cyrillic or Greek layout, Ctrl with a letter means the Latin
// key at its place: the window's shortcut, else the editor's own; plain
// letters are typed as always.
TEST_F(EditorWindow, CtrlShortcutsFollowTheLatinKeyOnNonLatinLayouts) {
  QAction save(QString("Save"), Editor.get());
  save.setShortcut(QKeySequence("Ctrl+S"));
  save.setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Editor->addAction(&save);
  int saves = 0;
  QObject::connect(&save, &QAction::triggered, [&] { ++saves; });
  // X key codes of the US places: S 39, Z 52, A 38, B 56.
  auto send = [&](int Key, quint32 Code, const QString& Text, Qt::KeyboardModifiers Mods) {
    QKeyEvent press(QEvent::KeyPress, Key, Mods, Code, 0, 0, Text);
    QApplication::sendEvent(Editor.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Mods, Code, 0, 0, Text);
    QApplication::sendEvent(Editor.get(), &release);
    Settle();
  };
  send(0x42B, 39, QString::fromUtf8("\u044B"), Qt::NoModifier);  // ы typed
  EXPECT_EQ(CaretText(), u"\u044BCaret in a line");
  send(0x42B, 39, QString::fromUtf8("\u044B"), Qt::ControlModifier);  // Ctrl+ы: Save
  EXPECT_EQ(saves, 1);
  send(0x3A3, 39, QString::fromUtf8("\u03C3"), Qt::ControlModifier);  // Ctrl+σ (Greek): Save
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(CaretText(), u"\u044BCaret in a line");
  send(0x42F, 52, QString::fromUtf8("\u044F"), Qt::ControlModifier);  // Ctrl+я: Undo
  EXPECT_EQ(CaretText(), u"Caret in a line");
  send(0x424, 38, QString::fromUtf8("\u0444"), Qt::ControlModifier);  // Ctrl+ф: Select all
  EXPECT_TRUE(Core().HasSelection());
  EXPECT_EQ(WideToUtf8(Core().GetDocument()->Body->GetInnerHTML()).substr(0, 22), "<p>Caret in a line</p>");
  // A key that has a Latin letter of its own keeps it: Ctrl+ü is no Ctrl+[.
  send(Qt::Key_Udiaeresis, 34, QString::fromUtf8("\u00FC"), Qt::ControlModifier);
  EXPECT_EQ(saves, 2);
}

TEST_F(EditorWindow, ShiftWithArrowsExtendsTheSelection) {
  for (int i = 0; i < 5; ++i) Press(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Core().GetCaretIndex(), 6);
  ASSERT_TRUE(Core().HasSelection());
  EXPECT_EQ(Core().GetDocument()->GetSelectedText(), u"Caret");
  Press(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Core().GetDocument()->GetSelectedText(), u"Care");
  // A move without Shift drops it.
  Press(Qt::Key_Right);
  EXPECT_FALSE(Core().HasSelection());
  EXPECT_EQ(Core().GetAnchorElement(), nullptr);
}

TEST_F(EditorWindow, PageKeysMoveTheCaretAViewAwayAndShiftSelects) {
  std::u16string html = u"<html><body>";
  for (int i = 0; i < 40; ++i) html += u"<p>line" + Utf8ToWide(std::to_string(i)) + u"</p>";
  Editor->LoadFromString(html + u"</body></html>");
  Settle();
  // The caret keeps its place in the view (to the next line) while the
  // view moves a page.
  const int32_t caretY = CaretRectY();
  Press(Qt::Key_PageDown);
  const WString paged = CaretText();
  EXPECT_NE(paged, u"line0");
  EXPECT_GT(Editor->ScrollPosY, 0);
  EXPECT_GE(CaretRectY(), caretY);
  EXPECT_LT(CaretRectY(), caretY + 40);
  EXPECT_FALSE(Core().HasSelection());
  // With Shift the page moves select from where the caret stood.
  Press(Qt::Key_PageDown, Qt::ShiftModifier);
  ASSERT_TRUE(Core().HasSelection());
  const std::string selected = WideToUtf8(Core().GetDocument()->GetSelectedText());
  EXPECT_EQ(selected.substr(0, paged.size()), WideToUtf8(paged));
  EXPECT_NE(selected.find('\n'), std::string::npos);
  Press(Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(CaretText(), paged);
  EXPECT_FALSE(Core().HasSelection());
  Press(Qt::Key_PageUp);
  EXPECT_EQ(CaretText(), u"line0");
  EXPECT_EQ(Editor->ScrollPosY, 0);
}

TEST_F(EditorWindow, ANewDocumentGetsTheCaretAtItsStart) {
  Press(Qt::Key_Down);
  Press(Qt::Key_Right, Qt::ShiftModifier);
  // The old document goes while the core holds a caret and an anchor in it.
  Editor->LoadFromString(u"<html><body><p>Fresh</p></body></html>");
  Settle();
  EXPECT_EQ(CaretText(), u"Fresh");
  EXPECT_EQ(Core().GetCaretIndex(), 1);
  EXPECT_EQ(Core().GetAnchorElement(), nullptr);
  EXPECT_TRUE(Core().IsCaretShown());
  Press(Qt::Key_End);
  EXPECT_EQ(Core().GetCaretIndex(), 6);
}

}  // namespace
}  // namespace ht::test
