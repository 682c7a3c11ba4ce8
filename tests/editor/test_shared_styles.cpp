// Sibling elements whose computed values come out the same keep one style
// object; an element whose state or declarations change gets its own, and
// the others keep reading what they read before (their inherited values
// walk up through the style's element, which must stay one of theirs).
#include <gtest/gtest.h>

#include <string>

#include "editor/htmledit_format.h"
#include "editor_test_util.h"

namespace ht::edittest {
namespace {

constexpr uint32_t kGreen = 0xFF008000u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class SharedStyleTest : public EditorTest {
 protected:
  // Five paragraphs under a green body; hovered paragraphs are blue, class
  // x red.
  void LoadParagraphs() {
    Editor.CreateDocument(nullptr);
    Doc = std::make_unique<THtDocument>(&TFixedCanvasClass::Get(), true);
    Host.Doc = Doc.get();
    Doc->Parse(
        u"<html><head><style>body{margin:0;font-size:16px;line-height:20px;color:green} p{margin:0}"
        u" p:hover{color:blue} .x{color:red}</style></head>"
        u"<body><p>one</p><p>two</p><p>three</p><p>four</p><p>five</p></body></html>");
    Doc->UpdateStyles();
    Doc->LayoutSize(400, 200);
    Editor.CreateDocument(Doc.get());
    LoadedHtml = Body();
  }
  TElement* P(int I) { return Doc->Body->GetChildElement(I); }
  TElement* TextOf(int I) { return P(I)->GetChildElement(0); }
  uint32_t Colour(int I) { return TextOf(I)->GetStyle()->GetColor(); }
  THAlign Align(int I) { return TextOf(I)->GetStyle()->GetTextAlignment(); }
  // Every paragraph's text reads its paragraph's style object, and a
  // shared style's element is one of the paragraphs.
  void ExpectConsistent() {
    for (int i = 0, n = Doc->Body->GetCount(); i < n; ++i) {
      EXPECT_EQ(TextOf(i)->GetStyle(), P(i)->Style.get()) << "paragraph " << i;
      EXPECT_EQ(P(i)->Style->Element->Parent, Doc->Body) << "paragraph " << i;
    }
  }
};

TEST_F(SharedStyleTest, SiblingsShareOneStyleUntilOneChanges) {
  LoadParagraphs();
  // The middle three are alike (the first and last differ in their
  // structural state).
  EXPECT_EQ(P(1)->Style.get(), P(2)->Style.get());
  EXPECT_EQ(P(2)->Style.get(), P(3)->Style.get());
  ExpectConsistent();

  // Hover on one paragraph's text changes that paragraph alone.
  TextOf(1)->DoMouseEnter();
  Doc->UpdateStyles();
  EXPECT_EQ(Colour(1), kBlue);
  EXPECT_EQ(Colour(2), kGreen);
  EXPECT_EQ(Colour(3), kGreen);
  TextOf(1)->DoMouseLeave();
  Doc->UpdateStyles();
  EXPECT_EQ(Colour(1), kGreen);
  ExpectConsistent();

  // A class change gives the paragraph its own style.
  P(3)->AddClass(u"x");
  Doc->UpdateStyles();
  EXPECT_EQ(Colour(3), kRed);
  EXPECT_EQ(Colour(2), kGreen);
  EXPECT_NE(P(3)->Style.get(), P(2)->Style.get());
  ExpectConsistent();

  // The formatting of one paragraph (a style attribute), undone and redone.
  Editor.SetCaret(TextOf(2), 1, true, false);
  Editor.GetTextStyle().SetAlign(THAlign::thCenter);
  EXPECT_EQ(Align(2), THAlign::thCenter);
  EXPECT_NE(Align(1), THAlign::thCenter);
  EXPECT_NE(P(2)->Style.get(), P(1)->Style.get());
  ExpectConsistent();
  Editor.Undo();
  for (int i = 0; i < 5; ++i) EXPECT_NE(Align(i), THAlign::thCenter) << "paragraph " << i;
  ExpectConsistent();
  Editor.Redo();
  EXPECT_EQ(Align(2), THAlign::thCenter);
  EXPECT_NE(Align(1), THAlign::thCenter);
  ExpectConsistent();
}

TEST_F(SharedStyleTest, RemovingTheStylesElementKeepsTheOthersReading) {
  LoadParagraphs();
  TBaseElementStyle* shared = P(2)->Style.get();
  ASSERT_EQ(P(1)->Style.get(), shared);
  ASSERT_EQ(P(3)->Style.get(), shared);
  // Take out the element the shared style refers to, with no restyle
  // after: the other users still inherit the body's colour through it.
  auto* owner = static_cast<TElement*>(shared->Element);
  Doc->Body->RemoveChild(owner);
  ASSERT_NE(shared->Element, nullptr);
  EXPECT_EQ(shared->Element->Parent, Doc->Body);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(Colour(i), kGreen) << "paragraph " << i;
  Doc->UpdateStyles();
  ExpectConsistent();
}

}  // namespace
}  // namespace ht::edittest
