// Sibling elements whose computed values come out the same keep one style
// object, and so do cousins whose parents' values are alike (the bold runs
// of a page of paragraphs); an element whose state or declarations change
// gets its own, and the others keep reading what they read before (their
// inherited values walk up through the style's element, which must stay
// one of theirs).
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

// Paragraphs with a bold run each under a green body; class x is red, and
// a paragraph of class s casts a text shadow.
class CousinStyleTest : public EditorTest {
 protected:
  void LoadRuns(const std::string& Body) {
    Load("<style>body{color:green} .x{color:red} .s{text-shadow:1px 1px blue} b:hover{color:blue}</style>" + Body);
  }
  // Paragraph I (the sheet stands before them).
  TElement* P(int I) {
    for (int i = 0, n = Doc->Body->GetCount(); i < n; ++i)
      if (TElement* c = Doc->Body->GetChildElement(i); c && c->Tag == u"p" && I-- == 0) return c;
    return nullptr;
  }
  int Paragraphs() {
    int n = 0;
    while (P(n)) ++n;
    return n;
  }
  // The bold element of paragraph I.
  TElement* B(int I) {
    for (int i = 0, n = P(I)->GetCount(); i < n; ++i)
      if (TElement* c = P(I)->GetChildElement(i); c && c->Tag == u"b") return c;
    return nullptr;
  }
  uint32_t Colour(int I) { return B(I)->GetChildElement(0)->GetStyle()->GetColor(); }
  // A shared style names one of its users, whose parent is a paragraph
  // of the body.
  void ExpectOwnerIsAUser(TBaseElementStyle* S) {
    ASSERT_NE(S->Element, nullptr);
    EXPECT_EQ(static_cast<TElement*>(S->Element)->Style.get(), S);
    ASSERT_NE(S->Element->Parent, nullptr);
    EXPECT_EQ(S->Element->Parent->Parent, Doc->Body);
  }
};

TEST_F(CousinStyleTest, AlikeElementsOfAlikeParentsShareOneStyle) {
  // (The first and last paragraphs differ in their structural state.)
  LoadRuns("<p>first</p><p>a <b>one</b> z</p><p>b</p><p>c <b>two</b></p><p class=x>d <b>three</b></p>"
           "<p>e <b>four</b></p><p class=s>f <b>five</b></p><p>last</p>");
  for (int i = 1; i < 3; ++i) ASSERT_EQ(P(i)->Style.get(), P(i + 1)->Style.get()) << "paragraph " << i;
  TBaseElementStyle* shared = B(1)->Style.get();
  // The runs of the plain paragraphs, however far apart.
  EXPECT_EQ(B(3)->Style.get(), shared);
  EXPECT_EQ(B(5)->Style.get(), shared);
  // Not those whose paragraph differs: its colour or its shadow.
  EXPECT_NE(B(4)->Style.get(), shared);
  EXPECT_EQ(Colour(4), 0xFFFF0000u);
  EXPECT_NE(B(6)->Style.get(), shared);
  ExpectOwnerIsAUser(shared);

  // A paragraph that changes takes its run out of the shared style.
  P(3)->AddClass(u"x");
  Doc->UpdateStyles();
  EXPECT_EQ(Colour(3), 0xFFFF0000u);
  EXPECT_EQ(Colour(5), 0xFF008000u);
  EXPECT_NE(B(3)->Style.get(), B(5)->Style.get());
  ExpectOwnerIsAUser(shared);
  // And so does a run whose own state changes.
  B(5)->GetChildElement(0)->DoMouseEnter();
  Doc->UpdateStyles();
  EXPECT_EQ(Colour(5), 0xFF0000FFu);
  EXPECT_EQ(Colour(1), 0xFF008000u);
  EXPECT_NE(B(5)->Style.get(), B(1)->Style.get());
}

TEST_F(CousinStyleTest, BlocksAnUndoBringsBackShareWithTheirSiblings) {
  LoadRuns("<p>first</p><p>a <b>one</b></p><p>b</p><p>c <b>two</b> <b>three</b></p><p>last</p>");
  ASSERT_EQ(P(2)->Style.get(), P(1)->Style.get());
  Editor.SetCaret(P(2)->GetChildElement(0), 1, true, false);
  Editor.SetHeading(2);
  ASSERT_NE(Body().find("<h2>b</h2>"), std::string::npos) << Body();
  // The restored paragraph is restyled on its own, and shares again.
  Editor.Undo();
  ASSERT_NE(Body().find("<p>b</p>"), std::string::npos) << Body();
  EXPECT_EQ(P(2)->Style.get(), P(1)->Style.get());
  EXPECT_EQ(P(3)->Style.get(), P(1)->Style.get());
  ExpectOwnerIsAUser(B(1)->Style.get());
}

TEST_F(CousinStyleTest, RemovingTheOwnersParagraphHandsTheStyleToACousin) {
  LoadRuns("<p>first</p><p>a <b>one</b></p><p>b</p><p>c <b>two</b></p><p>d</p><p>e <b>three</b></p><p>last</p>");
  TBaseElementStyle* shared = B(3)->Style.get();
  ASSERT_EQ(B(1)->Style.get(), shared);
  ASSERT_EQ(B(5)->Style.get(), shared);
  // Take out each paragraph whose run the style names, with no restyle
  // after: the runs left still read the body's colour through it.
  for (int left = 2; left > 0; --left) {
    auto* owner = static_cast<TElement*>(shared->Element);
    ASSERT_NE(owner, nullptr);
    Doc->Body->RemoveChild(owner->Parent);
    ExpectOwnerIsAUser(shared);
    for (int i = 0, n = Paragraphs(); i < n; ++i)
      if (B(i)) {
        EXPECT_EQ(Colour(i), 0xFF008000u) << "paragraph " << i;
      }
  }
  Doc->UpdateStyles();
  for (int i = 0, n = Paragraphs(); i < n; ++i)
    if (B(i)) {
      EXPECT_EQ(Colour(i), 0xFF008000u) << "paragraph " << i;
    }
}

// Runs far apart on a long page: the style is handed to the nearest user,
// looked for on both sides and beyond the first siblings after the owner's
// paragraph.
TEST_F(CousinStyleTest, FarApartRunsHandTheStyleOn) {
  std::string body = "<p>first</p>";
  for (int i = 1; i < 100; ++i) body += i % 40 == 10 ? "<p>r <b>run</b></p>" : "<p>plain</p>";
  LoadRuns(body + "<p>last</p>");
  TBaseElementStyle* shared = B(10)->Style.get();
  ASSERT_EQ(B(50)->Style.get(), shared);
  ASSERT_EQ(B(90)->Style.get(), shared);
  // Each owner in turn gets a state of its own.
  for (int left = 2; left > 0; --left) {
    auto* owner = static_cast<TElement*>(shared->Element);
    ASSERT_NE(owner, nullptr);
    owner->GetChildElement(0)->DoMouseEnter();
    Doc->UpdateStyles();
    ASSERT_NE(owner->Style.get(), shared);
    ExpectOwnerIsAUser(shared);
    for (int i : {10, 50, 90})
      EXPECT_EQ(Colour(i), B(i)->Style.get() == shared ? 0xFF008000u : 0xFF0000FFu) << "paragraph " << i;
  }
}

}  // namespace
}  // namespace ht::edittest
