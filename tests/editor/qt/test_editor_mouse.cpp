// The editor control's mouse, context panels and input method under
// offscreen Qt: clicks and drags through real mouse events, the floating
// selection tool bar above the release point (shown without taking the
// focus, its B button bolding the selection), the docked context tool bar
// rebuilt on caret moves but replaced only when its HTML changes (the end
// of a long document scrolls above it), input method commits and preedit
// overlays, and pictures of both tool bars.
#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

#include "editor/htmledit_panelitems.h"
#include "editor/qt/htmledit_panelview_qt.h"
#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"
#include "tests/platform/image_compare.h"
#include "viewer/htfloatwindow.h"

namespace ht::test {
namespace {

class EditorMouse : public testing::Test {
 protected:
  void SetUp() override {
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(420, 160);
    Editor->move(100, 300);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Editor->LoadFromString(
        u"<html><body><p>Hello brave world</p><p>Second <b>bold</b> line</p></body></html>");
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
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  QWidget* View() { return Editor->viewport(); }
  THtmlEditorCore& Core() { return Editor->Core(); }
  std::string Caret() {
    TElement* e = Core().GetCaretElement();
    if (!e) return "none";
    return WideToUtf8(WString(e->Content)) + ":" + std::to_string(Core().GetCaretIndex());
  }
  std::string Selected() { return WideToUtf8(Editor->Document->GetSelectedText()); }
  std::string Html() { return WideToUtf8(Editor->Document->Body->GetOuterHTML()); }
  // A mouse event with the buttons held (QTest's moves carry none).
  static void Send(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    QMouseEvent e(Type, QPointF(P), QPointF(W->mapToGlobal(P)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
    Settle();
  }
  void Drag(QPoint From, QPoint To) {
    Send(View(), QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    Send(View(), QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
    Send(View(), QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
    Send(View(), QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  }
  // The device rectangle of the element with Id in a panel's document.
  static QRect ElementRect(THtPanel* Panel, const char* Id) {
    THtDocument* d = Panel->Document.get();
    TElement* e = d ? d->GetElementById(d, Utf8ToWide(Id)) : nullptr;
    if (!e) return {};
    const float s = Panel->GetDeviceScale();
    const TRectF r = e->BoxRect;
    return QRect(int(r.Left * s), int(r.Top * s), int((r.Right - r.Left) * s), int((r.Bottom - r.Top) * s));
  }

  std::unique_ptr<THtmlEditor> Editor;
};

TEST_F(EditorMouse, ClicksDragsAndDoubleClicks) {
  // The first text starts at (8, 8); a click in it puts the caret there.
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(9, 16));
  Settle();
  EXPECT_EQ(Caret(), "Hello brave world:1");
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(400, 16));
  Settle();
  EXPECT_EQ(Caret(), "Hello brave world:18");
  EXPECT_FALSE(Core().HasSelection());

  Drag(QPoint(9, 16), QPoint(30, 36));
  EXPECT_TRUE(Core().HasSelection());
  EXPECT_EQ(Selected().substr(0, 7), "Hello b");
  EXPECT_EQ(Core().GetCaretElement(), Editor->Document->Selection.EndElement);
  EXPECT_EQ(Core().GetCaretIndex(), Editor->Document->Selection.EndOffset);
  EXPECT_TRUE(Editor->hasFocus());

  // What a window system sends for a double click: press, release, the
  // double-click press, release. The clicks come at one instant of the
  // editor's clock, however slowly a loaded machine delivers them.
  Core().MouseClock = [] { return int64_t(1000); };
  const QPoint word(60, 16);
  Send(View(), QEvent::MouseButtonPress, word, Qt::LeftButton, Qt::LeftButton);
  Send(View(), QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
  Send(View(), QEvent::MouseButtonDblClick, word, Qt::LeftButton, Qt::LeftButton);
  Send(View(), QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Selected(), "brave");
  // The third click of a triple click: the paragraph.
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(60, 16));
  Settle();
  EXPECT_EQ(Selected(), "Hello brave world");
  Core().MouseClock = nullptr;
}

TEST_F(EditorMouse, APageOpenedForEditingRunsNoScript) {
  // The viewer runs a page's scripts and handlers; a page opened for
  // editing is text: they stay as written and nothing runs.
  Editor->LoadFromString(
      u"<html><body><p id=\"p\" onclick=\"$(this).attr['title'] := 'clicked'\">Click me</p>"
      u"<script>$('#p').attr['data-ran'] := 'yes';</script></body></html>");
  Settle();
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(20, 16));
  Settle();
  TElement* p = Editor->Document->GetElementById(Editor->Document.get(), u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->HasAttribute(u"title"));
  EXPECT_FALSE(p->HasAttribute(u"data-ran"));
  EXPECT_NE(Html().find("onclick="), std::string::npos);
}

TEST_F(EditorMouse, SelectionToolbarFloatsAboveWithoutTakingTheFocusAndBolds) {
  Drag(QPoint(9, 16), QPoint(45, 16));
  const std::string selected = Selected();
  ASSERT_FALSE(selected.empty());
  THtEditContextPanel* bar = Editor->SelectionToolbar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsVisible());
  THtFloatWindow* window = FloatWindowOf(bar->GetView());
  ASSERT_NE(window, nullptr);
  // 10 px right of the release point; 80 px above it would be above the
  // view's top, so it shows 20 px below it.
  const QPoint release = View()->mapToGlobal(QPoint(45, 16));
  const QRect form = window->Form()->geometry();
  EXPECT_NEAR(form.top(), release.y() + 20, 2);
  EXPECT_NEAR(form.left(), release.x() + 10, 2);
  EXPECT_TRUE(window->Form()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window->Form()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(Editor->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), Editor.get());

  // Clicking B in the tool bar bolds the selection; the editor keeps the
  // focus and the button turns active.
  THtPanel* host = window->Panel();
  ASSERT_NE(host, nullptr);
  const QRect b = ElementRect(host, "bold");
  ASSERT_FALSE(b.isEmpty());
  QTest::mouseClick(host->viewport(), Qt::LeftButton, {}, b.center());
  Settle();
  EXPECT_NE(Html().find("<b>" + selected + "</b>"), std::string::npos) << Html();
  EXPECT_TRUE(Editor->hasFocus());
  TElement* bold = host->Document->GetElementById(host->Document.get(), u"bold");
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->HasClass(u"active"));

  // A plain click closes (and frees) the tool bar.
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(20, 40));
  Settle();
  EXPECT_EQ(Editor->SelectionToolbar(), nullptr);
}

TEST_F(EditorMouse, SelectionToolbarIsAsWideAsItsButtonsAndGoesWithItsSelection) {
  auto open = [this] {
    THtEditContextPanel* bar = Editor->SelectionToolbar();
    return bar && bar->IsVisible();
  };
  Drag(QPoint(9, 16), QPoint(45, 16));
  ASSERT_TRUE(open());
  THtFloatWindow* window = FloatWindowOf(Editor->SelectionToolbar()->GetView());
  ASSERT_NE(window, nullptr);
  // Its band ends at its last button.
  THtPanel* host = window->Panel();
  float right = 0;
  for (TElement* e = host->Document->NextElement(); e; e = e->NextElement())
    if (e->HasClass(u"ecbutton")) right = std::max(right, e->BoxRect.Right);
  ASSERT_GT(right, 0);
  EXPECT_LE(window->Form()->width(), int(right) + 12);
  // Extending the selection keeps it; deleting the selection takes it away.
  QTest::keyClick(Editor.get(), Qt::Key_Right, Qt::ShiftModifier);
  Settle();
  EXPECT_TRUE(open());
  QTest::keyClick(Editor.get(), Qt::Key_Delete);
  Settle();
  EXPECT_FALSE(Core().HasSelection());
  EXPECT_FALSE(open());
  // So does typing over a selection, and Escape.
  Drag(QPoint(9, 16), QPoint(45, 16));
  ASSERT_TRUE(open());
  QTest::keyClicks(Editor.get(), "x");
  Settle();
  EXPECT_FALSE(open());
  Drag(QPoint(9, 16), QPoint(45, 16));
  ASSERT_TRUE(open());
  QTest::keyClick(Editor.get(), Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(open());
  EXPECT_TRUE(Core().HasSelection());
}

TEST_F(EditorMouse, ImageToolbarStaysWhileItsPictureIsTheCaretObject) {
  Editor->LoadFromString(
      u"<html><body><p>Pic <img style=\"resize: both; width: 40px; height: 30px\"> after</p></body></html>");
  Settle();
  TElement* img = Editor->Document->NextElement();
  while (img && img->Tag != u"img") img = img->NextElement();
  ASSERT_NE(img, nullptr);
  const TRectF r = img->BoxRect;
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(int(r.Left + r.Right) / 2, int(r.Top + r.Bottom) / 2));
  Settle();
  ASSERT_EQ(Core().GetCaretElement(), img);
  THtEditContextPanel* bar = Editor->SelectionToolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsVisible());
  // The caret leaves the picture: the image tool bar goes.
  QTest::keyClick(Editor.get(), Qt::Key_End);
  Settle();
  EXPECT_FALSE(bar->IsVisible());
}

TEST_F(EditorMouse, ColourPreviewFromTheToolbarRollsBackWhenItCloses) {
  Drag(QPoint(9, 16), QPoint(45, 16));
  const std::string before = Html();
  const int32_t undos = Core().GetUndoStack().GetCount();
  THtEditContextPanel* bar = Editor->SelectionToolbar();
  ASSERT_NE(bar, nullptr);
  THtPanel* host = FloatWindowOf(bar->GetView())->Panel();
  QTest::mouseClick(host->viewport(), Qt::LeftButton, {}, ElementRect(host, "textcolor").center());
  Settle();
  THtEditContextItem* item = nullptr;
  for (int i = 0; i < bar->GetCount(); ++i)
    if (bar->GetItem(i)->Id == u"textcolor") item = bar->GetItem(i);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->IsSubPanelVisible());
  THtPanel* palette = FloatWindowOf(item->SubPanel->GetView())->Panel();
  ASSERT_NE(palette, nullptr);
  // Hovering a swatch previews it.
  TElement* red = nullptr;
  for (TElement* e = palette->Document->NextElement(); e; e = e->NextElement())
    if (WStringView(e->GetStyleAttr()) == u"background-color:#FF0000") red = e;
  ASSERT_NE(red, nullptr);
  item->SubPanel->ElementEnter(red);
  EXPECT_NE(Html().find("#ff0000"), std::string::npos);
  // The mouse goes back to the document: the panels close, the preview
  // rolls back with no undo entry.
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(20, 40));
  Settle();
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Core().GetUndoStack().GetCount(), undos);
  EXPECT_FALSE(Core().Previewing);
}

TEST_F(EditorMouse, InputMethodCommitAndPreedit) {
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(400, 16));
  Settle();
  const std::string before = Html();
  const QImage plain = View()->grab().toImage();
  // Preedit: drawn over the view, the document unchanged.
  {
    QInputMethodEvent e(QString::fromUtf16(u"\u304B\u306A"), {});
    QApplication::sendEvent(Editor.get(), &e);
    Settle();
  }
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(Core().PreeditText, u"\u304B\u306A");
  EXPECT_NE(View()->grab().toImage(), plain);
  // Commit: the text at the caret as one undo step; the overlay goes.
  {
    QInputMethodEvent e;
    e.setCommitString(QString::fromUtf16(u"\u4EEE\u540D"));
    QApplication::sendEvent(Editor.get(), &e);
    Settle();
  }
  EXPECT_TRUE(Core().PreeditText.empty());
  EXPECT_NE(Html().find("Hello brave world\u4EEE\u540D"), std::string::npos);
  EXPECT_EQ(Caret(), "Hello brave world\u4EEE\u540D:20");
  Core().Undo();
  EXPECT_EQ(Html(), before);
  // The queries: the caret rectangle and the caret text's font.
  const QRect r = Editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_FALSE(r.isEmpty());
  EXPECT_EQ(Editor->inputMethodQuery(Qt::ImFont).value<QFont>().pixelSize(), 16);
}

TEST_F(EditorMouse, DockedToolbarIsReplacedOnlyWhenItsHTMLChanges) {
  Editor->Core().SetOptions(Core().GetOptions() | EditorOption(THtEditorOption::eoContextToolbar));
  Editor->RefreshContextToolbar();
  Settle();
  THtEditContextPanel* bar = Editor->ContextToolbar();
  ASSERT_NE(bar, nullptr);
  THtPanel* strip = DockedPanelOf(bar->GetView());
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_FALSE(strip->hasFocus());
  EXPECT_EQ(strip->geometry().bottom(), View()->geometry().bottom());
  EXPECT_EQ(Editor->GetViewportHeight(), View()->height() - strip->height());
  // The default bar offers the insertions too: table, emoji, equation,
  // symbol and picture.
  for (const char16_t* id : {u"fontsize", u"addtable", u"smiles", u"equation", u"symbol", u"addimage"})
    EXPECT_NE(bar->GetShownHTML().find(u"id=\"" + WString(id) + u"\""), WString::npos) << WideToUtf8(id);
  THtDocument* shown = strip->Document.get();
  const int32_t builds = bar->GetBuildCount();
  // Caret moves rebuild the HTML; the same text keeps the document.
  QTest::keyClick(Editor.get(), Qt::Key_Right);
  QTest::keyClick(Editor.get(), Qt::Key_Down);
  Settle();
  EXPECT_GT(bar->GetBuildCount(), builds);
  EXPECT_EQ(strip->Document.get(), shown);
  // Into bold text: the B button turns active on the same document.
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(80, 36));
  Settle();
  TElement* b = strip->Document->GetElementById(strip->Document.get(), u"bold");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->HasClass(u"active"));
  // A selection brings "clear formatting": another text, a new document.
  Drag(QPoint(9, 16), QPoint(45, 16));
  EXPECT_NE(bar->GetShownHTML().find(u"clearformat"), WString::npos);
  // A click on the docked bar never moves the caret.
  const std::string caret = Caret();
  QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, QPoint(200, strip->height() / 2));
  Settle();
  EXPECT_EQ(Caret(), caret);
  EXPECT_TRUE(Editor->hasFocus());
}

TEST_F(EditorMouse, DocumentEndScrollsAboveTheDockedToolbar) {
  Editor->resize(800, 300);
  Settle();
  Editor->Core().SetOptions(Core().GetOptions() | EditorOption(THtEditorOption::eoContextToolbar));
  Editor->RefreshContextToolbar();
  Settle();
  THtPanel* strip = DockedPanelOf(Editor->ContextToolbar()->GetView());
  ASSERT_NE(strip, nullptr);
  ASSERT_GT(strip->height(), 0);
  // A document shorter than the view above the bar does not scroll.
  EXPECT_EQ(Editor->verticalScrollBar()->maximum(), 0);
  // A long one: the end of the document and what is typed there show above
  // the bar, also once scrolled as far as it goes.
  std::u16string body;
  for (int i = 1; i <= 30; ++i) body += u"<p>Line " + Utf8ToWide(std::to_string(i)) + u"</p>";
  Editor->LoadFromString(u"<html><body>" + body + u"</body></html>");
  Editor->setFocus(Qt::OtherFocusReason);
  Settle();
  const int32_t barTop = strip->geometry().top();
  ASSERT_EQ(strip->geometry().bottom(), View()->geometry().bottom());
  const auto caretBottom = [&] { return Editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().bottom(); };
  QTest::keyClick(Editor.get(), Qt::Key_End, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Caret(), "Line 30:8");
  EXPECT_LE(caretBottom(), barTop);
  QTest::keyClicks(Editor.get(), " and more");
  Settle();
  EXPECT_EQ(Caret(), "Line 30 and more:17");
  EXPECT_LE(caretBottom(), barTop);
  QScrollBar* bar = Editor->verticalScrollBar();
  bar->setValue(bar->maximum());
  Settle();
  const int32_t docBottom = int32_t(Editor->Document->ExtentHeight * Editor->Document->Zoom) - bar->value();
  EXPECT_LE(View()->geometry().top() + docBottom, barTop);
  EXPECT_GT(View()->geometry().top() + docBottom, barTop - 20);
}

TEST_F(EditorMouse, ToolbarPictures) {
  // The floating tool bar over a selection.
  Drag(QPoint(9, 16), QPoint(45, 16));
  THtEditContextPanel* bar = Editor->SelectionToolbar();
  ASSERT_NE(bar, nullptr);
  THtFloatWindow* window = FloatWindowOf(bar->GetView());
  ASSERT_NE(window, nullptr);
  Settle();
  ExpectGolden(window->Form()->grab().toImage().convertToFormat(QImage::Format_ARGB32), "selection_toolbar.png");
  // The docked bar of a wide editor (alignment buttons shown).
  Editor->HidePanels();
  Editor->resize(1100, 160);
  Settle();
  Editor->Core().SetOptions(Core().GetOptions() | EditorOption(THtEditorOption::eoContextToolbar));
  Editor->RefreshContextToolbar();
  Settle();
  THtPanel* strip = DockedPanelOf(Editor->ContextToolbar()->GetView());
  ASSERT_NE(strip, nullptr);
  TElement* left = strip->Document->GetElementById(strip->Document.get(), u"left");
  ASSERT_NE(left, nullptr);
  // The caret's paragraph is aligned left: that button shows as active.
  EXPECT_TRUE(left->HasClass(u"active"));
  ExpectGolden(strip->grab().toImage().convertToFormat(QImage::Format_ARGB32), "docked_toolbar.png");
}

}  // namespace
}  // namespace ht::test
