// The equation editor's core: every template of the tool bar and of the
// equation list inserts and renders; keys, typed characters, undo step by
// step, pasting MathML; opening over a math element of the HTML editor and
// writing the formula back as one undo step.
#include <gtest/gtest.h>

#include "editor/htmledit_equation.h"
#include "editor/htmledit_equation_list.h"
#include "editor/htmledit_keys.h"
#include "markup/htmlpars_tree.h"
#include "render/htmldraw_mouse.h"
#include "svg/htmath_caret.h"
#include "svg/htmathml.h"
#include "tests/editor/editor_test_util.h"
#include "tests/svg/math_test_util.h"

namespace ht {
namespace {

using namespace HtShift;

std::unique_ptr<THtMathEditorCore> NewMathEditor(const WString& MathML) {
  auto e = std::make_unique<THtMathEditorCore>();
  e->CanvasClass = &test::MathTestCanvasClass();
  e->Width = 400;
  e->SetMathML(MathML);
  e->MoveCaretToStart();
  return e;
}

std::string Inner(THtMathEditorCore& E) { return WideToUtf8(E.GetInnerXML()); }

TEST(EquationTemplates, EveryTemplateInsertsAndRenders) {
  int boxes = 0;
  for (const THtMathChoiceList& list : MathChoiceLists()) {
    for (const auto& row : list.Rows) {
      for (const WString& box : row) {
        SCOPED_TRACE(std::string(list.ItemClass) + " " + WideToUtf8(box));
        ++boxes;
        auto root = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
        static_cast<THtmlNode*>(root.get())->ParseHTML(box);
        THtNode* div = root->FindByAttribute(u"div", u"id", u"math");
        ASSERT_TRUE(div);
        auto editor = NewMathEditor(u"<math></math>");
        ASSERT_TRUE(editor->Document->CaretElement);
        if (THtNode* math = div->FindChild(u"math")) {
          ASSERT_TRUE(editor->InsertTemplate(*math));
          EXPECT_GT(MathElementCount(editor->Document.get()), 0);
        } else {
          // The symbol list types its symbols.
          WString text = div->GetText();
          ASSERT_TRUE(editor->InsertSymbol(text));
          EXPECT_FALSE(editor->Document->GetInnerXML().empty());
        }
        EXPECT_EQ(editor->UndoStack.size(), 1u);
        ASSERT_TRUE(editor->Document->CaretElement);  // the caret is somewhere in the result
        EXPECT_GT(editor->Document->Width, 0);
        auto canvas = test::MathTestCanvasClass().Create();
        editor->Paint(*canvas);
        EXPECT_FALSE(static_cast<test::TMathTestCanvas*>(canvas.get())->Log.empty());
      }
    }
  }
  EXPECT_GT(boxes, 200);
  // Every button's drop-down has its list.
  for (const char* name : {"THtMathContextChar", "THtMathContextFrac", "THtMathContextIndex", "THtMathContextRoot",
                           "THtMathContextIntegral", "THtMathContextSum", "THtMathContextFenced", "THtMathContextFunc",
                           "THtMathContextDiacritic", "THtMathContextLim", "THtMathContextMatrix",
                           "THtEditContextEquation"})
    EXPECT_NE(MathChoiceListHTML(name).find(u"id=\"math\""), WString::npos) << name;
}

TEST(EquationTemplates, TheFractionPutsTheCaretInTheNumerator) {
  auto editor = NewMathEditor(u"<math><mrow/></math>");
  ASSERT_TRUE(editor->InsertTemplateHTML(u"<math><mfrac><mrow/><mrow/></mfrac></math>"));
  TMathElement* caret = editor->Document->CaretElement;
  ASSERT_TRUE(caret && caret->Parent);
  EXPECT_EQ(caret->Parent->Tag, u"mfrac");
  EXPECT_EQ(caret->GetIndex(), 0);
  // Down goes to the denominator; Down there does nothing.
  editor->KeyDown(ekDown, 0);
  EXPECT_EQ(editor->Document->CaretElement->GetIndex(), 1);
  editor->KeyDown(ekDown, 0);
  EXPECT_EQ(editor->Document->CaretElement->GetIndex(), 1);
  editor->KeyDown(ekUp, 0);
  EXPECT_EQ(editor->Document->CaretElement->GetIndex(), 0);
  // Templates with entities and a stray end tag insert as well.
  ASSERT_TRUE(editor->InsertTemplateHTML(u"<math><mrow><mi>&Delta;</mi></row></math>"));
  EXPECT_NE(editor->GetInnerXML().find(u"\u0394"), WString::npos);
}

TEST(EquationEditor, TypingAndUndoStepByStep) {
  auto editor = NewMathEditor(u"<math><mi>x</mi></math>");
  editor->KeyDown(ekEnd, 0);
  std::vector<std::string> states{Inner(*editor)};
  std::vector<int32_t> carets{editor->Document->CaretElement->GetCaretIndex(editor->Document->CaretIndex)};
  for (char32_t c : {U'a', U'b', U'\U0001D400'}) {
    editor->KeyPress(c);
    states.push_back(Inner(*editor));
    carets.push_back(editor->Document->CaretElement->GetCaretIndex(editor->Document->CaretIndex));
  }
  EXPECT_EQ(states.back(), "<mi>xab&#x01D400;</mi>");
  EXPECT_EQ(editor->UndoStack.size(), 3u);
  for (int step = 2; step >= 0; --step) {
    editor->KeyDown('Z', ssCtrl);
    EXPECT_EQ(Inner(*editor), states[size_t(step)]);
    ASSERT_TRUE(editor->Document->CaretElement);
    EXPECT_EQ(editor->Document->CaretElement->GetCaretIndex(editor->Document->CaretIndex), carets[size_t(step)]);
  }
  editor->KeyDown('Z', ssCtrl);  // nothing left
  EXPECT_EQ(Inner(*editor), "<mi>x</mi>");

  // The numeric codes of the ellipsis, the dashes and the no-break space.
  editor->KeyDown(ekEnd, 0);
  editor->KeyDown(ekMinus, ssCtrl);
  editor->KeyDown(ekMinus, ssCtrl | ssAlt);
  editor->KeyDown(ekPeriod, ssCtrl | ssAlt);
  editor->KeyDown(ekSpace, ssCtrl | ssShift);
  editor->KeyPress(13);  // controls do nothing
  EXPECT_EQ(editor->GetInnerXML(), u"<mi>x\u2013\u2014\u2026&#160;</mi>");
  // Backspace and Delete are steps too; copy and cut do nothing.
  editor->KeyPress(8);
  editor->KeyDown(ekHome, 0);
  editor->KeyDown(ekDelete, 0);
  EXPECT_EQ(editor->GetInnerXML(), u"<mi>\u2013\u2014\u2026</mi>");
  EXPECT_TRUE(editor->KeyDown('C', ssCtrl));
  EXPECT_TRUE(editor->KeyDown('X', ssCtrl));
  EXPECT_EQ(editor->GetInnerXML(), u"<mi>\u2013\u2014\u2026</mi>");
  // Left and Right are always used, even at the ends.
  EXPECT_TRUE(editor->KeyDown(ekLeft, 0));
  EXPECT_TRUE(editor->KeyDown(ekRight, 0));

  // The stack stays bounded.
  for (size_t i = 0; i < kMathUndoLimit + 5; ++i) editor->SaveUndo();
  EXPECT_EQ(editor->UndoStack.size(), kMathUndoLimit);
}

TEST(EquationEditor, PasteReplacesTheFormulaWithoutPrefixes) {
  auto editor = NewMathEditor(u"<math><mi>x</mi></math>");
  WString clip = u"<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mfrac><m:mi>p</m:mi><m:mi>q</m:mi></m:mfrac></m:math>";
  bool has = true;
  editor->GetClipboardMathML = [&](WString& Text) {
    Text = clip;
    return has;
  };
  EXPECT_TRUE(editor->KeyDown('V', ssCtrl));
  EXPECT_EQ(Inner(*editor), "<mfrac><mi>p</mi><mi>q</mi></mfrac>");
  EXPECT_EQ(editor->Document->CaretElement, nullptr);  // no caret until placed
  EXPECT_EQ(editor->UndoStack.size(), 1u);
  // Not well-formed, or no MathML on the clipboard: nothing changes.
  clip = u"<math><mi>x</mo></math>";
  editor->KeyDown(ekInsert, ssShift);
  has = false;
  editor->KeyDown('V', ssCtrl);
  EXPECT_EQ(Inner(*editor), "<mfrac><mi>p</mi><mi>q</mi></mfrac>");
  editor->KeyDown('Z', ssCtrl);
  EXPECT_EQ(Inner(*editor), "<mi>x</mi>");
}

TEST(EquationEditor, AClickPlacesTheCaret) {
  auto editor = NewMathEditor(u"<math><mi>ab</mi></math>");
  auto canvas = test::MathTestCanvasClass().Create();
  editor->Paint(*canvas);
  TMathElement* ab = test::FindMath(*editor->Document, u"mi");
  ASSERT_TRUE(ab);
  TRectF r;
  ab->GetCaretRect(3, r);
  editor->MouseDown(int32_t(r.Left) + editor->Document->OffsetX - 1, int32_t(r.Top) + editor->Document->OffsetY + 5);
  EXPECT_EQ(editor->Document->CaretIndex, 3);
  EXPECT_EQ(editor->GetCaretRect().Left, int32_t(r.Left) + editor->Document->OffsetX);
}

class EquationHtmlTest : public edittest::EditorTest {
 protected:
  static void SetUpTestSuite() {
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit(), &HtMathMLUnit()});
  }
};

TEST_F(EquationHtmlTest, ClosingWritesTheFormulaBackAsOneUndoStep) {
  Load("<p>a<math><mi>x</mi></math>b</p>");
  TElement* math = nullptr;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (e->Tag == u"math") math = e;
  ASSERT_TRUE(math);
  const std::string before = Body();
  THtMathEditorCore* opened = nullptr;
  TRect at;
  int closed = 0;
  Editor.OnOpenMathEditor = [&](THtMathEditorCore& E, const TRect& R) {
    opened = &E;
    at = R;
  };
  Editor.OnCloseMathEditor = [&] { ++closed; };
  ASSERT_TRUE(Editor.EditMath(math));
  ASSERT_EQ(opened, Editor.GetMathEditor());
  // A band over the formula's line, not a tall block over the page.
  const THtLineBlock* line = math->LineBlocks.front().get();
  EXPECT_LT(at.Bottom - at.Top, kMathEditorHeight);
  EXPECT_GE(at.Bottom - at.Top, kMathEditorMinHeight);
  EXPECT_GE(at.Top, 0);
  EXPECT_LE(at.Top, int32_t(line->GetRect().Top));
  EXPECT_GE(at.Bottom, int32_t(line->GetRect().Bottom));
  EXPECT_EQ(opened->FormulaHeight, at.Bottom - at.Top);
  opened->CanvasClass = &test::MathTestCanvasClass();
  opened->KeyDown(ekEnd, 0);
  opened->KeyPress(U'y');
  opened->KeyPress(U'<');
  Editor.CloseMathEditor();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Editor.GetMathEditor(), nullptr);
  EXPECT_NE(Body().find("<mi>xy&lt;</mi>"), std::string::npos) << Body();
  Editor.Undo();
  EXPECT_EQ(Body(), before);
  // A formula that is removed while open frees the editor.
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (e->Tag == u"math") math = e;
  ASSERT_TRUE(Editor.EditMath(math));
  math->GetParentElement()->SetInnerHTML(u"gone");
  EXPECT_EQ(Editor.GetMathEditor(), nullptr);
  EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace ht
