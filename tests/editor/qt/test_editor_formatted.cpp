// A document formatted through the editor's commands under offscreen Qt:
// character formats over selected words, a centred paragraph, a heading
// and a list, compared with a golden picture.
#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "editor/htmledit_format.h"
#include "editor/qt/htmleditor_qt.h"
#include "render/htmldraw_text.h"
#include "tests/platform/image_compare.h"

namespace ht::test {
namespace {

// Selects Word in the first text that holds it (caret at its end).
void SelectWord(THtmlEditorCore& Core, const WString& Word) {
  THtDocument* doc = Core.GetDocument();
  for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
    if (!e->IsTextNode()) continue;
    auto* t = static_cast<TTextElement*>(e);
    const size_t at = t->Content.find(Word);
    if (at == WString::npos) continue;
    const int32_t from = int32_t(at) + 1, to = int32_t(at + Word.size()) + 1;
    Core.SetCaret(t, to, true, false);
    doc->Selection.SetStart(t, from);
    doc->Selection.SetEnd(t, to);
    return;
  }
  ADD_FAILURE() << "no text holds the word";
}

TEST(EditorFormatting, FormattedDocumentMatchesItsPicture) {
  auto editor = std::make_unique<THtmlEditor>();
  editor->SetPixelsPerInch(96);
  editor->resize(420, 230);
  editor->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
  // No caret: the picture does not depend on the blink phase.
  editor->Core().SetOptions(kDefaultEditorOptions & ~EditorOption(THtEditorOption::eoCaretVisible));
  editor->LoadFromString(
      u"<html><body><p>Title line</p><p>Plain bold italic under red big marked</p>"
      u"<p>A centred paragraph</p><p>first item</p><p>second item</p></body></html>");
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  THtmlEditorCore& core = editor->Core();

  SelectWord(core, u"bold");
  core.GetTextStyle().SetBold(true);
  SelectWord(core, u"italic");
  core.GetTextStyle().SetItalic(true);
  SelectWord(core, u"under");
  core.GetTextStyle().SetUnderline(true);
  SelectWord(core, u"red");
  core.GetTextStyle().SetColor(0xFFC00000);
  SelectWord(core, u"big");
  core.GetTextStyle().SetFontSize(TMeasureUnit::muPt, 18);
  SelectWord(core, u"marked");
  core.GetTextStyle().SetBackgroundColor(0xFFFFFF00);
  SelectWord(core, u"Title");
  core.SetHeading(2);
  SelectWord(core, u"centred");
  core.SetParagraphAlign(u"center");
  SelectWord(core, u"first");
  core.MakeList(u"ul", nullptr);
  SelectWord(core, u"second");
  core.MakeList(u"ul", nullptr);
  core.GetDocument()->Selection.Clear();

  const std::string html = WideToUtf8(core.GetDocument()->Body->GetInnerHTML());
  EXPECT_NE(html.find("<h2>Title line</h2>"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>bold</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<ul><li>first item</li><li>second item</li></ul>"), std::string::npos) << html;
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QImage shown = editor->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ExpectGolden(shown, "editor_formatted.png");
  // Every step was one undo entry: undoing them all gives the start back.
  while (core.CanUndo()) core.Undo();
  EXPECT_EQ(WideToUtf8(core.GetDocument()->Body->GetInnerHTML()),
            "<p>Title line</p><p>Plain bold italic under red big marked</p><p>A centred paragraph</p>"
            "<p>first item</p><p>second item</p>");
}

}  // namespace
}  // namespace ht::test
