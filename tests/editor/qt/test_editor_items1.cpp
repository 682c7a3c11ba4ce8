// Pictures of the drop-downs of the live-preview, table, border and text
// style items under offscreen Qt: each opened from a floating panel of the
// editor control, the hovered choice previewed in the editor, and the
// preview gone again when the drop-down closes.
#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "editor/htmledit_items1.h"
#include "editor/qt/htmledit_panelview_qt.h"
#include "editor/qt/htmleditor_qt.h"
#include "tests/platform/image_compare.h"
#include "viewer/htfloatwindow.h"

namespace ht::test {
namespace {

// Drives single context items against a live editor and checks both the document's HTML and a
// picture of the open drop-down. Each test selects some text, keeps the HTML as a baseline, and
// has Open put one item in a fresh floating panel and click it. Choices are then made by calling
// the sub-panel's ElementEnter or ElementClick directly, so no mouse position is involved. The
// picture must be taken before HideSubPanel, while the drop-down's window is still up. Because
// every block ends by checking the HTML against the baseline, the next one can start from the same
// document.
class EditorPreviewItems : public testing::Test {
 protected:
  void SetUp() override {
    Editor = std::make_unique<THtmlEditor>();
    // Fixed resolution, size and font keep the layout the same from run to run, which the golden
    // pictures depend on.
    Editor->SetPixelsPerInch(96);
    Editor->resize(420, 200);
    Editor->move(100, 300);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Editor->LoadFromString(
        u"<html><body><p>Hello brave world</p><ul><li>First item</li><li>Second item</li></ul></body></html>");
    Editor->show();
    // A fatal failure here keeps the test body from running at all.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    Settle();
  }
  // The panel goes first because it was built on the editor's core and widget. The style book is
  // reached through a global accessor, so it is reset to keep one test from affecting the next.
  void TearDown() override {
    Bar.reset();
    Editor.reset();
    DefaultStyleBook().Reset();
    Settle();
  }
  // Handling one event can post others, so a single pass may leave work pending.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  THtmlEditorCore& Core() { return Editor->Core(); }
  std::string Html() { return WideToUtf8(Editor->Document->Body->GetOuterHTML()); }
  // A floating panel of one item beside the editor; its drop-down opened.
  THtEditContextItem* Open(const THtContextItemClass& Class) {
    // This replaces the panel of an earlier call, so an item returned by that call must not be
    // used any more.
    Bar = std::make_unique<THtEditContextPanel>(&Core(), nullptr);
    Bar->ViewFactory = MakeQtContextViewFactory(Editor.get(), Editor.get());
    Bar->Owner = static_cast<QWidget*>(Editor.get());
    Bar->AddItem(Class);
    const QPoint at = Editor->mapToGlobal(QPoint(10, 10));
    Bar->ShowAt(at.x(), at.y(), Editor.get());
    Settle();
    THtEditContextItem* item = Bar->GetItem(0);
    THtDocument* d = Bar->GetDocument();
    Bar->ElementClick(d->GetElementById(d, item->Id), 1, 0);
    Settle();
    // A non-fatal check, since the ASSERT macros need a function returning void; the caller gets
    // the item even when this fails.
    EXPECT_TRUE(item->IsSubPanelVisible());
    return item;
  }
  // Gives a null image when the sub-panel has no floating window or the window has no form.
  static QImage Picture(THtEditContextItem* Item) {
    THtFloatWindow* w = FloatWindowOf(Item->SubPanel->GetView());
    return w && w->Form() ? w->Form()->grab().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
  }
  // Returns the first match in document order, or null when no element carries exactly this value.
  static TElement* WithAttr(THtDocument* D, const char16_t* Attr, const char16_t* Value) {
    for (TElement* e = D->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && WStringView(e->GetAttribute(Attr)) == Value) return e;
    return nullptr;
  }
  // The caret into the Nth text of the editor at Index, Count characters
  // selected before it.
  void SelectIn(int Nth, int32_t From, int32_t To) {
    // Nth counts from 0 and drops only at texts that are neither empty nor a lone newline, as the
    // decrement comes last in the condition. Offsets are 1-based with To exclusive: SelectIn(0, 1,
    // 6) selects "Hello".
    TElement* t = nullptr;
    for (TElement* e = Editor->Document->NextElement(); e; e = e->NextElement())
      if (e->IsTextNode() && !e->Content.empty() && e->Content != u"\n" && Nth-- == 0) {
        t = e;
        break;
      }
    // On failure this leaves only the helper; the calling test carries on.
    ASSERT_NE(t, nullptr);
    // The caret sits at To, so it coincides with the selection's end, as it does after a forward
    // drag.
    Core().SetCaret(t, To, true, false);
    Editor->Document->Selection.SetStart(t, From);
    Editor->Document->Selection.SetEnd(t, To);
  }

  std::unique_ptr<THtmlEditor> Editor;
  std::unique_ptr<THtEditContextPanel> Bar;
};

TEST_F(EditorPreviewItems, PreviewDropDowns) {
  SelectIn(0, 1, 6);
  const std::string before = Html();
  struct {
    const THtContextItemClass& Class;
    const char* Golden;
    const char16_t* Attr;
    const char16_t* Value;
  } cases[] = {{THtEditContextFontSize::Class(), "items_fontsize.png", u"size", u"18"},
               {THtEditContextFont::Class(), "items_font.png", u"name", u"Verdana"},
               {THtEditContextLineHeight::Class(), "items_lineheight.png", u"lineheight", u"2,0"},
               {THtEditContextTextCase::Class(), "items_textcase.png", u"textcase", u"2"}};
  for (auto& c : cases) {
    THtEditContextItem* item = Open(c.Class);
    THtDocument* d = item->SubPanel->GetDocument();
    ASSERT_NE(d, nullptr);
    TElement* choice = WithAttr(d, c.Attr, c.Value);
    ASSERT_NE(choice, nullptr) << c.Golden;
    // Entering the choice without clicking it only previews it, so closing the drop-down must
    // bring the old HTML back.
    item->SubPanel->ElementEnter(choice);
    Settle();
    EXPECT_NE(Html(), before) << c.Golden;
    ExpectGolden(Picture(item), c.Golden);
    item->HideSubPanel();
    Settle();
    EXPECT_EQ(Html(), before) << c.Golden;
  }
  {
    THtEditContextItem* item = Open(THtEditContextTextStyle::Class());
    item->SubPanel->ElementEnter(WithAttr(item->SubPanel->GetDocument(), u"name", u"Header 2"));
    Settle();
    EXPECT_NE(Html().find("<h2>"), std::string::npos) << Html();
    ExpectGolden(Picture(item), "items_textstyle.png");
    item->HideSubPanel();
    EXPECT_EQ(Html(), before);
  }
}

TEST_F(EditorPreviewItems, ListTableBorderAndStyleDropDowns) {
  // Selects "Fi" in the first list item, so the list style has a list to act on.
  SelectIn(1, 1, 3);
  const std::string before = Html();
  {
    THtEditContextItem* item = Open(THtEditContextListStyle::Class());
    item->SubPanel->ElementEnter(WithAttr(item->SubPanel->GetDocument(), u"listtype", u"upper-roman"));
    Settle();
    EXPECT_NE(Html().find("upper-roman"), std::string::npos);
    ExpectGolden(Picture(item), "items_liststyle.png");
    item->HideSubPanel();
    EXPECT_EQ(Html(), before);
  }
  {
    THtEditContextItem* item = Open(THtEditContextAddTable::Class());
    THtDocument* d = item->SubPanel->GetDocument();
    // Row 3, column 4 of the grid.
    TElement* cell = nullptr;
    // The counter moves only on rows inside the table with id "main", so it reads 0, 1, 2 and
    // stops at the third; child 3 is then the fourth cell. The title gives columns first, hence "4
    // x 3".
    int row = 0;
    for (TElement* e = d->NextElement(); e && !cell; e = e->NextElement())
      if (!e->IsTextNode() && e->Tag == u"tr" && e->FindAncestor(u"table") &&
          WStringView(TElement::From(e->FindAncestor(u"table"))->GetId()) == u"main" && row++ == 2)
        cell = TElement::From(e->GetChildNodes(3));
    ASSERT_NE(cell, nullptr);
    item->SubPanel->ElementEnter(cell);
    Settle();
    EXPECT_NE(Html().find("<table"), std::string::npos);
    EXPECT_EQ(WideToUtf8(d->GetElementById(d, u"title")->GetInnerText()), "4 x 3");
    ExpectGolden(Picture(item), "items_table.png");
    item->HideSubPanel();
    EXPECT_EQ(Html(), before);
  }
  {
    THtEditContextItem* item = Open(THtEditContextBorder::Class());
    THtDocument* d = item->SubPanel->GetDocument();
    // These are clicks, not hovers, so the border is applied for good and outlasts the drop-down.
    // Each click leaves its own undo step, which is why two Undo calls are needed to get back to
    // the baseline.
    item->SubPanel->ElementClick(d->GetElementById(d, u"all"), 1, 0);
    item->SubPanel->ElementClick(d->GetElementById(d, u"s2"), 1, 0);
    Settle();
    EXPECT_NE(Html().find("border-top: solid #000000 2px"), std::string::npos) << Html();
    ExpectGolden(Picture(item), "items_border.png");
    item->HideSubPanel();
    Core().Undo();
    Core().Undo();
    EXPECT_EQ(Html(), before);
  }
}

}  // namespace
}  // namespace ht::test
