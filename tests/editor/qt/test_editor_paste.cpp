// The editor control's clipboard and drops under offscreen Qt: copy then
// paste through the real clipboard, what a copy gives other programs, HTML
// dropped at a point with the drop marker shown while dragging, and dropped
// picture files embedded or linked.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>

#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"
#include "tests/platform/image_compare.h"

namespace ht::test {
namespace {

class EditorPaste : public testing::Test {
 protected:
  void SetUp() override {
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(320, 140);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; } p { margin: 0 0 6px 0 }");
    Editor->LoadFromString(u"<html><body><p>First line here</p><p>Second <b>bold</b> text</p></body></html>");
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Settle();
  }
  void TearDown() override { Editor.reset(); }
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  THtmlEditorCore& Core() { return Editor->Core(); }
  std::string Body() { return WideToUtf8(Editor->Document->Body->GetInnerHTML()); }
  // The view point of the caret index Index in the Nth paragraph's first text.
  QPoint PointAt(int Paragraph, int Index) {
    TElement* p = Editor->Document->Body->GetChildElement(Paragraph);
    TElement* t = p->GetChildElement(0);
    Core().SetCaret(t, Index, true, false);
    const TRect r = Core().GetCaretDeviceRect();
    return {r.Left, (r.Top + r.Bottom) / 2};
  }
  // A drag of Data entering the view and moving to At; the drop follows
  // when Drop is set. The drop's accepted action.
  Qt::DropAction Drag(QMimeData& Data, QPoint At, bool Drop) {
    QDragEnterEvent enter(At, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Editor->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(At, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Editor->viewport(), &move);
    Settle();
    if (!Drop) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(At), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Editor->viewport(), &drop);
    Settle();
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  std::unique_ptr<THtmlEditor> Editor;
};

TEST_F(EditorPaste, CopyThenPasteThroughTheClipboard) {
  // "Second bold" selected from the start of the second paragraph.
  TElement* p = Editor->Document->Body->GetChildElement(1);
  TElement* second = p->GetChildElement(0);
  TElement* bold = p->GetChildElement(1)->GetChildElement(0);
  // Selection ends are caret indexes in their elements.
  Editor->Document->Selection.SetStart(second, 1);
  Editor->Document->Selection.SetEnd(bold, 5);
  Core().CopyToClipboard();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasHtml());
  EXPECT_NE(data->html().indexOf(QStringLiteral("<b>bold</b>")), -1) << data->html().toStdString();
  EXPECT_EQ(data->text().toStdString(), "Second bold");

  Editor->Document->Selection.Clear();
  PointAt(0, 7);  // after "First "
  Core().Paste();
  // The space the split leaves at the end of "First " is kept as a no-break space.
  EXPECT_EQ(Body(), "<p>First&nbsp;Second <b>bold</b>line here</p><p>Second <b>bold</b> text</p>");
  Core().Undo();
  EXPECT_EQ(Body(), "<p>First line here</p><p>Second <b>bold</b> text</p>");
}

TEST_F(EditorPaste, CopiesAPictureAsPng) {
  QImage red(4, 3, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  Editor->LoadFromString(u"<html><body><p>a<img src=\"data:image/png;base64," +
                         Utf8ToWide(png.toBase64().toStdString()) + u"\">b</p></body></html>");
  Settle();
  TElement* img = Editor->Document->Body->GetChildElement(0)->GetChildElement(1);
  ASSERT_EQ(WStringView(img->Tag), u"img");
  Core().SetCaret(img, 1, true, false);
  Core().CopyToClipboard();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasFormat(QStringLiteral("image/png")));
  QImage back;
  ASSERT_TRUE(back.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
  EXPECT_EQ(back.size(), QSize(4, 3));
}

// What another program reads of a copy: a pasted picture with its bytes as
// a data: source, list items inside their list.
TEST_F(EditorPaste, CopiedHtmlCarriesPastedPicturesAndTheirLists) {
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(red);
  PointAt(0, 6);  // after "First"
  Core().Paste();
  ASSERT_NE(Body().find("<img"), std::string::npos) << Body();
  Editor->Document->Selection.SelectAll();
  Core().CopyToClipboard();
  const QString html = QGuiApplication::clipboard()->mimeData()->html();
  const qsizetype src = html.indexOf(QStringLiteral("src=\"data:image/"));
  ASSERT_NE(src, -1) << html.toStdString();
  const qsizetype comma = html.indexOf(u',', src), quote = html.indexOf(u'"', src + 5);
  QImage back;
  ASSERT_TRUE(back.loadFromData(QByteArray::fromBase64(html.mid(comma + 1, quote - comma - 1).toLatin1())));
  EXPECT_EQ(back.size(), QSize(4, 3));

  Editor->LoadFromString(u"<html><body><p>lead</p><ol><li>one</li><li>two</li><li>three</li></ol></body></html>");
  Settle();
  TElement* list = Editor->Document->Body->GetChildElement(1);
  Editor->Document->Selection.SetStart(list->GetChildElement(0)->GetChildElement(0), 2);
  Editor->Document->Selection.SetEnd(list->GetChildElement(1)->GetChildElement(0), 4);
  Core().CopyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->html().toStdString(), "<ol><li>ne</li><li>two</li></ol>");
}

TEST_F(EditorPaste, DropsHtmlAtThePointWithAMarkerWhileDragging) {
  QMimeData data;
  data.setHtml(QStringLiteral("<meta charset=\"utf-8\"><i>dropped</i><script>x()</script>"));
  const QPoint at = PointAt(1, 8);  // before "bold"
  Core().SetCaret(Editor->Document->Body->GetChildElement(0)->GetChildElement(0), 1, true, false);
  Drag(data, at, false);
  QWidget* marker = Editor->DropMarkerOverlay();
  ASSERT_NE(marker, nullptr);
  EXPECT_NEAR(marker->geometry().left(), at.x(), 1);
  Core().FocusLost();  // the blinking caret stays out of the picture
  Settle();
  ExpectGolden(Editor->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32), "editor_drop_marker.png");
  Core().FocusEntered();

  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Editor->viewport(), &drop);
  Settle();
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(Editor->DropMarkerOverlay(), nullptr);
  // The point is the start of "bold": the drop goes where typing there would.
  EXPECT_EQ(Body(), "<p>First line here</p><p>Second <b><i>dropped</i>bold</b> text</p>");
}

TEST_F(EditorPaste, DropsPictureFilesEmbeddedOrLinked) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QList<QUrl> urls;
  for (int i = 0; i < 3; ++i) {
    QImage img(2 + i, 2, QImage::Format_RGB32);
    img.fill(QColor(40 * i, 80, 160));
    const QString name = dir.filePath(QStringLiteral("pic %1.png").arg(i));
    ASSERT_TRUE(img.save(name, "PNG"));
    urls << QUrl::fromLocalFile(name);
    if (i == 0) {
      // A file that is no picture sits among them and is skipped.
      QFile text(dir.filePath(QStringLiteral("notes.txt")));
      ASSERT_TRUE(text.open(QIODevice::WriteOnly));
      text.write("text");
      text.close();
      urls << QUrl::fromLocalFile(text.fileName());
    }
  }
  QMimeData data;
  data.setUrls(urls);
  // Linked near the left edge: file URLs of the platform, aligned left.
  const QPoint left(4, PointAt(0, 1).y());
  EXPECT_EQ(Drag(data, left, true), Qt::CopyAction);
  std::string body = Body();
  const std::string first = QUrl::fromLocalFile(dir.filePath(QStringLiteral("pic 0.png"))).toString(QUrl::FullyEncoded).toStdString();
  EXPECT_NE(body.find("<img align=\"left\" src=\"" + first + "\"/>"), std::string::npos) << body;
  EXPECT_NE(body.find("pic%201.png"), std::string::npos) << body;
  EXPECT_NE(body.find("pic%202.png"), std::string::npos) << body;
  EXPECT_EQ(body.find("notes"), std::string::npos) << body;
  Core().Undo();
  EXPECT_EQ(Body(), "<p>First line here</p><p>Second <b>bold</b> text</p>");

  // Embedded: three data URLs in the list's order.
  Core().SetOptions(Core().GetOptions() | EditorOption(THtEditorOption::eoEmbedDroppedImages));
  EXPECT_EQ(Drag(data, PointAt(1, 1), true), Qt::CopyAction);
  body = Body();
  size_t count = 0;
  for (size_t p = body.find("data:image/bitmap;base64,"); p != std::string::npos; p = body.find("data:image/bitmap;base64,", p + 1))
    ++count;
  EXPECT_EQ(count, 3u) << body;
  EXPECT_EQ(body.find("file:"), std::string::npos) << body;

  // Nothing droppable: no copy effect is reported.
  QMimeData none;
  none.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
  QDropEvent drop(QPointF(PointAt(0, 1)), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Editor->viewport(), &drop);
  EXPECT_FALSE(drop.isAccepted());
}

}  // namespace
}  // namespace ht::test
