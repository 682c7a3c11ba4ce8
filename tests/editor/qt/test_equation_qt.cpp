// The equation editor under offscreen Qt: a double click on a formula opens
// it, the fraction template puts the caret in the numerator, typing and
// Ctrl+Z step back, Ctrl+V replaces the formula by the clipboard's MathML,
// closing writes the formula back as one undo step, and the HTML editor's
// "equation" button inserts a formula and opens the editor on it. Pictures
// of the editor and of every template drop-down against golden images.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <string>

#include "editor/htmledit_equation.h"
#include "editor/qt/htmledit_equation_qt.h"
#include "editor/qt/htmledit_panelview_qt.h"
#include "editor/qt/htmleditor_qt.h"
#include "svg/htmathml.h"
#include "tests/platform/image_compare.h"
#include "viewer/htfloatwindow.h"

namespace ht::test {
namespace {

class EquationEditor : public testing::Test {
 protected:
  void SetUp() override {
    Editor = std::make_unique<THtmlEditor>();
    Editor->SetPixelsPerInch(96);
    Editor->resize(480, 320);
    Editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Editor->LoadFromString(
        u"<html><body><p>Area <math><mi>A</mi><mo>=</mo><mi>&#960;</mi><msup><mi>r</mi><mn>2</mn></msup></math> of "
        u"a circle</p><p>Second paragraph</p></body></html>");
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    Editor->activateWindow();
    Editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Settle();
  }
  void TearDown() override { Editor.reset(); }

  void Settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
  }
  THtmlEditorCore& Core() { return Editor->Core(); }
  TElement* Math() {
    for (TElement* e = Core().GetDocument()->NextElement(); e; e = e->NextElement())
      if (e->Tag == u"math") return e;
    return nullptr;
  }
  std::string Body() { return WideToUtf8(Core().GetDocument()->Body->GetInnerHTML()); }
  // Opens the equation editor with a double click on the formula.
  THtMathEditor* OpenByDoubleClick() {
    TElement* math = Math();
    if (!math) return nullptr;
    const TRectF r = math->LineBlocks.empty() ? math->BoxRect : math->LineBlocks.front()->GetRect();
    const QPoint at(int(r.Left + (r.Right - r.Left) / 2), int(r.Top + (r.Bottom - r.Top) / 2));
    QTest::mouseDClick(Editor->viewport(), Qt::LeftButton, {}, at);
    Settle();
    return Editor->MathEditorControl();
  }
  std::string Formula(THtMathEditor& W) { return WideToUtf8(W.Core.GetInnerXML()); }
  // The first choice box of Item's drop-down, opened by a click on the
  // button.
  TElement* OpenList(THtMathEditor& W, const char16_t* Id, THtEditContextItem*& Item) {
    THtEditContextPanel* bar = W.ToolBar();
    Item = nullptr;
    if (!bar) return nullptr;
    for (int i = 0; i < bar->GetCount(); ++i)
      if (bar->GetItem(i)->Id == Id) Item = bar->GetItem(i);
    if (!Item) return nullptr;
    THtDocument* doc = bar->GetDocument();
    bar->ElementClick(doc->GetElementById(doc, Id), 1, 0);
    Settle();
    if (!Item->SubPanel || !Item->SubPanel->GetDocument()) return nullptr;
    THtDocument* list = Item->SubPanel->GetDocument();
    return list->GetElementById(list, u"math");
  }

  std::unique_ptr<THtmlEditor> Editor;
};

TEST_F(EquationEditor, DoubleClickTemplatesTypingUndoPasteAndClose) {
  const std::string before = Body();
  THtMathEditor* w = OpenByDoubleClick();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->hasFocus());
  // A band over the formula's line; the tool bar docks at the bottom of
  // the page, below the band.
  EXPECT_EQ(w->height(), w->Core.FormulaHeight);
  EXPECT_LT(w->Core.FormulaHeight, kMathEditorHeight);
  EXPECT_EQ(w->width(), Editor->viewport()->width());
  ASSERT_NE(w->ToolBar(), nullptr);  // made at the first paint
  THtPanel* strip = DockedPanelOf(w->ToolBar()->GetView());
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->parentWidget(), Editor.get());
  EXPECT_EQ(strip->geometry().bottom() + 1, Editor->height());
  EXPECT_LE(w->mapTo(Editor.get(), QPoint(0, w->height())).y(), strip->geometry().top());
  EXPECT_EQ(Formula(*w), "<mi>A</mi><mo>=</mo><mi>\u03C0</mi><msup><mi>r</mi><mn>2</mn></msup>");

  // End, then the fraction template: the caret lands in its numerator.
  QTest::keyClick(w, Qt::Key_End);
  THtEditContextItem* frac = nullptr;
  TElement* choice = OpenList(*w, u"mfrac", frac);
  ASSERT_NE(choice, nullptr);
  frac->SubPanel->ElementClick(choice, 1, 0);
  Settle();
  TMathElement* caret = w->Core.Document->CaretElement;
  ASSERT_TRUE(caret && caret->Parent);
  EXPECT_EQ(caret->Parent->Tag, u"mfrac");
  EXPECT_EQ(caret->GetIndex(), 0);
  EXPECT_FALSE(frac->IsSubPanelVisible());
  EXPECT_TRUE(w->hasFocus());

  // Typing, each character its own step; Ctrl+Z steps back.
  const std::string withFraction = Formula(*w);
  QTest::keyClicks(w, "ab");
  Settle();
  EXPECT_NE(Formula(*w).find("<mfrac><mrow><mi>ab</mi></mrow><mrow/></mfrac>"), std::string::npos) << Formula(*w);
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(Formula(*w).find("<mfrac><mrow><mi>a</mi></mrow><mrow/></mfrac>"), std::string::npos) << Formula(*w);
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Formula(*w), withFraction);
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(w->Core.Document->CaretElement->GetIndex(), 1);  // the denominator
  QTest::keyClicks(w, "c");
  // Left and Right keep the focus.
  QTest::keyClick(w, Qt::Key_Left);
  QTest::keyClick(w, Qt::Key_Right);
  EXPECT_TRUE(w->hasFocus());

  // Pasting MathML replaces the whole formula.
  auto* mime = new QMimeData;
  mime->setData("application/mathml+xml", "<math><msqrt><mi>z</mi></msqrt></math>");
  QApplication::clipboard()->setMimeData(mime);
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Formula(*w), "<msqrt><mi>z</mi></msqrt>");
  QTest::keyClick(w, Qt::Key_Home);
  QTest::keyClicks(w, "k");

  // Closing writes the formula back as one undo step of the HTML editor.
  Core().CloseMathEditor();
  Settle();
  EXPECT_EQ(Editor->MathEditorControl(), nullptr);
  EXPECT_NE(Body().find("<math><mi>k</mi><msqrt><mi>z</mi></msqrt></math>"), std::string::npos) << Body();
  Core().Undo();
  EXPECT_EQ(Body(), before);
}

TEST_F(EquationEditor, TheEquationButtonInsertsAFormulaAndOpensTheEditor) {
  Editor->OnCreateContextToolbar = [](THtmlEditor&, THtEditContextPanel& P) {
    P.AddItem(THtEditContexBold::Class()).AddItem(THtEditContextEquation::Class());
  };
  Core().SetOptions(Core().GetOptions() | EditorOption(THtEditorOption::eoContextToolbar));
  // The caret in the second paragraph.
  QTest::mouseClick(Editor->viewport(), Qt::LeftButton, {}, QPoint(60, 58));
  Settle();
  Editor->RefreshContextToolbar();
  Settle();
  THtEditContextPanel* bar = Editor->ContextToolbar();
  ASSERT_NE(bar, nullptr);
  THtDocument* doc = bar->GetDocument();
  TElement* button = doc->GetElementById(doc, u"equation");
  ASSERT_NE(button, nullptr) << WideToUtf8(bar->GetShownHTML());
  bar->ElementClick(button, 1, 0);
  Settle();
  THtEditContextItem* item = nullptr;
  for (int i = 0; i < bar->GetCount(); ++i)
    if (bar->GetItem(i)->Id == u"equation") item = bar->GetItem(i);
  ASSERT_TRUE(item && item->SubPanel);
  THtDocument* list = item->SubPanel->GetDocument();
  ASSERT_NE(list, nullptr);
  // The fourth sample: the area of a circle.
  std::vector<TElement*> boxes;
  for (TElement* e = list->NextElement(); e; e = e->NextElement())
    if (e->GetId() == u"math") boxes.push_back(e);
  ASSERT_EQ(boxes.size(), 5u);
  const int mathBefore = [&] {
    int n = 0;
    for (TElement* e = Core().GetDocument()->NextElement(); e; e = e->NextElement()) n += e->Tag == u"math";
    return n;
  }();
  item->SubPanel->ElementClick(boxes[3], 1, 0);
  Settle();
  int mathAfter = 0;
  for (TElement* e = Core().GetDocument()->NextElement(); e; e = e->NextElement()) mathAfter += e->Tag == u"math";
  EXPECT_EQ(mathAfter, mathBefore + 1);
  THtMathEditor* w = Editor->MathEditorControl();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Formula(*w), "<mi>A</mi><mo>=</mo><mi>\u03C0</mi><msup><mrow><mi>r</mi></mrow><mrow><mn>2</mn></mrow></msup>");
  EXPECT_TRUE(w->hasFocus());
  // The button is not offered with the caret on a formula.
  EXPECT_FALSE(THtEditContextEquation::Available(&Core(), true) && Core().GetCaretElement() &&
               Core().GetCaretElement()->IsReplaced());
}

TEST_F(EquationEditor, Pictures) {
  THtMathEditor* w = OpenByDoubleClick();
  ASSERT_NE(w, nullptr);
  Settle();
  w->Core.Document->CaretToStart();
  w->Core.Refresh();
  Settle();
  // The band over the page and the tool bar docked below it.
  ExpectGolden(Editor->grab().toImage().convertToFormat(QImage::Format_ARGB32), "equation_editor.png");
  for (const char16_t* id : {u"char", u"mfrac", u"mindex", u"mroot", u"mintegral", u"msum", u"mfenced", u"mfunc",
                             u"diacritic", u"lim", u"matrix"}) {
    SCOPED_TRACE(WideToUtf8(id));
    THtEditContextItem* item = nullptr;
    ASSERT_NE(OpenList(*w, id, item), nullptr);
    THtFloatWindow* window = FloatWindowOf(item->SubPanel->GetView());
    ASSERT_NE(window, nullptr);
    Settle();
    ExpectGolden(window->Form()->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                 "equation_list_" + WideToUtf8(id) + ".png");
    item->HideSubPanel();
    Settle();
  }
}

}  // namespace
}  // namespace ht::test
