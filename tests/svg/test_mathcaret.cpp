// The formula caret: targets and stops, walking forward and back, absolute
// caret numbers, hit testing and the caret rectangle, typing, fragments,
// deleting, and removals that never leave the caret in a freed node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg/htmath_caret.h"
#include "svg/htmathml.h"
#include "tests/svg/math_test_util.h"

namespace ht {
namespace {

using test::FindMath;
using test::LayoutMath;

// "tag:text@index" of a position ("-" without one).
std::string Pos(TMathElement* E, int32_t I) {
  if (!E) return "-";
  std::string s = WideToUtf8(E->Tag);
  if (WString t = E->GetText(); !t.empty()) s += ":" + WideToUtf8(t);
  return s + "@" + std::to_string(I);
}
std::string Caret(TMathDocument& D) { return Pos(D.CaretElement, D.CaretIndex); }
std::string Xml(TMathDocument& D) { return WideToUtf8(D.GetInnerXML()); }

TMathElement* Nth(TMathElement& Root, WStringView Tag, int N) {
  for (THtNode* n = &Root; n; n = n->GetNextNode())
    if (n->Tag == Tag && N-- == 0) return TMathElement::From(n);
  return nullptr;
}

TEST(MathCaret, TargetsAndStopsFollowTheElementKinds) {
  auto doc = LayoutMath(
      "<math><mrow/><mi>x</mi><ph/><msup><mi>a</mi><mn>2</mn></msup><mfrac><mi>p</mi><mi>q</mi></mfrac>"
      "<msqrt><mi>r</mi></msqrt><mfenced><mi>f</mi></mfenced><mrow><msub><mi>b</mi><mi>c</mi></msub></mrow>"
      "<mmultiscripts><mi>Y</mi></mmultiscripts><mtable><mtr><mtd/></mtr></mtable></math>");
  struct Case {
    TMathElement* E;
    bool Target, Leading, Trailing;
    int32_t Length;
  } cases[] = {
      {Nth(*doc, u"mrow", 0), true, false, false, 0},  {Nth(*doc, u"mi", 0), true, false, false, 1},
      {Nth(*doc, u"ph", 0), true, false, false, 1},    {Nth(*doc, u"msup", 0), false, true, false, 0},
      // The fraction follows an msup, which has no trailing stop.
      {Nth(*doc, u"mfrac", 0), false, true, false, 0}, {Nth(*doc, u"msqrt", 0), false, true, false, 0},
      {Nth(*doc, u"mfenced", 0), false, false, false, 0},
      // A row whose only child is an msub: stops at both ends.
      {Nth(*doc, u"mrow", 1), false, true, true, 0},
      // After a row with a trailing stop the multiscripts have no stop.
      {Nth(*doc, u"mmultiscripts", 0), false, false, false, 0},
      {Nth(*doc, u"mtable", 0), false, false, false, 0}, {Nth(*doc, u"mtd", 0), true, false, false, 0},
      {doc.get(), false, false, true, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.E);
    SCOPED_TRACE(WideToUtf8(c.E->Tag));
    EXPECT_EQ(c.E->IsCaretTarget(), c.Target);
    EXPECT_EQ(c.E->HasLeadingCaretStop(), c.Leading);
    EXPECT_EQ(c.E->HasTrailingCaretStop(), c.Trailing);
    EXPECT_EQ(c.E->GetCaretLength(), c.Length);
  }
  // A fraction after an element with a trailing stop has none.
  auto frac = LayoutMath("<math><mrow><msup><mi>a</mi><mi>b</mi></msup></mrow><mfrac><mi>p</mi><mi>q</mi></mfrac></math>");
  EXPECT_FALSE(FindMath(*frac, u"mfrac")->HasLeadingCaretStop());
}

TEST(MathCaret, NeighbouringTokensShareTheirBoundary) {
  auto doc = LayoutMath("<math><mi>ab</mi><mi>cd</mi></math>");
  TMathElement* ab = Nth(*doc, u"mi", 0);
  TMathElement* cd = Nth(*doc, u"mi", 1);
  TMathElement* e = nullptr;
  int32_t i = 3;
  ab->NextCaretPosition(e, i);
  EXPECT_EQ(Pos(e, i), "mi:cd@2");  // after the c, not before it
  i = 1;
  cd->PreviousCaretPosition(e, i);
  EXPECT_EQ(Pos(e, i), "mi:ab@2");  // before the b

  // The whole walk: start to end and back.
  std::vector<std::string> forward, back;
  doc->CaretToStart();
  do forward.push_back(Caret(*doc));
  while (doc->CaretNext());
  EXPECT_EQ(forward, (std::vector<std::string>{"mi:ab@1", "mi:ab@2", "mi:ab@3", "mi:cd@2", "mi:cd@3"}));
  doc->CaretToEnd();
  EXPECT_EQ(Caret(*doc), "mi:cd@3");
  do back.push_back(Caret(*doc));
  while (doc->CaretPrevious());
  EXPECT_EQ(back, (std::vector<std::string>{"mi:cd@3", "mi:cd@2", "mi:cd@1", "mi:ab@2", "mi:ab@1"}));
}

TEST(MathCaret, WalksEnterAndLeaveStructures) {
  auto doc = LayoutMath(
      "<math><mi>x</mi><msup><mi>a</mi><mn>2</mn></msup><mfrac><mrow/><mi>q</mi></mfrac>"
      "<mrow><msqrt><mi>r</mi></msqrt></mrow></math>");
  std::vector<std::string> forward;
  doc->CaretToStart();
  do forward.push_back(Caret(*doc));
  while (doc->CaretNext() && forward.size() < 50);
  EXPECT_EQ(forward, (std::vector<std::string>{"mi:x@1", "mi:x@2", "msup@1", "mi:a@1", "mi:a@2", "mn:2@1", "mn:2@2",
                                               "mfrac@1", "mrow@1", "mi:q@1", "mi:q@2", "mrow@1", "msqrt@1", "mi:r@1", "mi:r@2",
                                               "mrow@2", "math@2"}));
  std::vector<std::string> back;
  do back.push_back(Caret(*doc));
  while (doc->CaretPrevious() && back.size() < 50);
  EXPECT_EQ(back.front(), "math@2");
  EXPECT_EQ(back.back(), "mi:x@1");
  EXPECT_TRUE(std::find(back.begin(), back.end(), "msup@1") != back.end());
  EXPECT_TRUE(std::find(back.begin(), back.end(), "mn:2@2") != back.end());

  // Every position of the walk has its own absolute number, and the number
  // brings the caret back.
  std::vector<int32_t> numbers;
  doc->CaretToStart();
  do {
    const std::string here = Caret(*doc);
    const int32_t n = doc->CaretElement->GetCaretIndex(doc->CaretIndex);
    numbers.push_back(n);
    TMathElement* e = doc->CaretElement;
    const int32_t i = doc->CaretIndex;
    doc->SetCaretPosition(n);
    EXPECT_EQ(doc->CaretElement->GetCaretIndex(doc->CaretIndex), n) << here;
    doc->SetCaretElement(e);
    doc->CaretIndex = i;
  } while (doc->CaretNext());
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());

  // Walks past the root end without a position and leave the caret.
  doc->CaretToEnd();
  EXPECT_FALSE(doc->CaretNext());
  EXPECT_EQ(Caret(*doc), "math@2");
  TMathDocument empty;
  EXPECT_FALSE(empty.CaretNext());
  EXPECT_FALSE(empty.CaretPrevious());
}

TEST(MathCaret, LastPositionsAndHighlight) {
  auto doc = LayoutMath("<math><mi>x</mi><mfrac><mrow><mi>p</mi></mrow><mi>qq</mi></mfrac><mi>y</mi></math>");
  TMathElement* frac = FindMath(*doc, u"mfrac");
  TMathElement* e = nullptr;
  int32_t i = 0;
  frac->GetLastPosition(e, i);
  EXPECT_EQ(Pos(e, i), "mi:qq@3");
  doc->CaretToLastPosition(Nth(*doc, u"mi", 3));  // the last child: one more
  EXPECT_EQ(Caret(*doc), "mi:y@2");
  // The highlight climbs from a token to its row; a fraction part is an
  // argument and highlights itself.
  doc->SetCaretElement(Nth(*doc, u"mi", 1));
  EXPECT_EQ(doc->Highlight, Nth(*doc, u"mrow", 0));
  doc->SetCaretElement(Nth(*doc, u"mi", 2));
  EXPECT_EQ(doc->Highlight, Nth(*doc, u"mi", 2));
  doc->SetCaretElement(Nth(*doc, u"mi", 0));
  EXPECT_EQ(doc->Highlight, nullptr);  // the document is never highlighted
  EXPECT_EQ(Nth(*doc, u"mi", 2)->FindCaretTarget(), Nth(*doc, u"mi", 3));
  EXPECT_TRUE(doc->CaretToEmptyRow(doc.get()) == false);
}

TEST(MathCaret, HitTestAndCaretRectangle) {
  // Tokens of 20 px are 10 px a character in the test fonts.
  auto doc = LayoutMath("<math><mi>ab</mi><mrow/></math>");
  TMathElement* ab = Nth(*doc, u"mi", 0);
  TMathElement* row = Nth(*doc, u"mrow", 0);
  const float left = ab->BoxRect.Left + ab->LSpace;
  const float mid = (doc->BoxRect.Top + doc->BoxRect.Bottom) / 2;
  struct {
    float X;
    std::string Want;
  } cases[] = {{left + 2, "mi:ab@1"}, {left + 8, "mi:ab@2"}, {left + 16, "mi:ab@3"},
               {row->BoxRect.Left + 2, "mrow@1"}, {-50, "math@1"}, {5000, "math@2"}};
  for (const auto& c : cases) {
    TMathElement* e = nullptr;
    int32_t i = 0;
    doc->HitTest(e, i, c.X, mid);
    EXPECT_EQ(Pos(e, i), c.Want) << c.X;
  }
  TRectF r;
  ab->GetCaretRect(2, r);
  EXPECT_FLOAT_EQ(r.Left, left + 10);
  EXPECT_FLOAT_EQ(r.Right, left + 20);
  row->GetCaretRect(1, r);
  EXPECT_FLOAT_EQ(r.Left, row->BoxRect.Left + row->LSpace + row->Width / 2);
  EXPECT_FLOAT_EQ(r.Left, r.Right);
}

TEST(MathEdit, TypingGoesIntoTokensAndMakesNewOnes) {
  auto doc = LayoutMath("<math></math>");
  doc->CaretToStart();
  EXPECT_EQ(Caret(*doc), "math@1");
  doc->InsertTextAtCaret(u"x");
  EXPECT_EQ(Xml(*doc), "<mi>x</mi>");
  EXPECT_EQ(Caret(*doc), "mi:x@2");
  doc->CaretIndex = 1;
  doc->InsertTextAtCaret(u"\u03B1<");
  EXPECT_EQ(Xml(*doc), "<mi>\u03B1&lt;x</mi>");
  EXPECT_EQ(Caret(*doc), "mi:\u03B1<x@3");
  EXPECT_GT(doc->Width, 20);  // laid out again

  // At the leading stop of an msup in a row: a new mi before it.
  auto sup = LayoutMath("<math><mi>y</mi><msup><mi>a</mi><mn>2</mn></msup></math>");
  sup->SetCaretElement(FindMath(*sup, u"msup"));
  sup->CaretIndex = 1;
  sup->InsertTextAtCaret(u"z");
  EXPECT_EQ(Xml(*sup), "<mi>y</mi><mi>z</mi><msup><mi>a</mi><mn>2</mn></msup>");
  EXPECT_EQ(Caret(*sup), "mi:z@2");
  // A row with children at its trailing stop: a new last child.
  auto row = LayoutMath("<math><mrow><msqrt><mi>r</mi></msqrt></mrow></math>");
  row->SetCaretElement(FindMath(*row, u"mrow"));
  row->CaretIndex = 2;
  row->InsertTextAtCaret(u"k");
  EXPECT_EQ(Xml(*row), "<mrow><msqrt><mi>r</mi></msqrt><mi>k</mi></mrow>");
}

TEST(MathEdit, FragmentsInsertWithTheCaretInTheirFirstEmptyRow) {
  struct Case {
    const char* Formula;
    const char16_t* Fragment;
    const char* Xml;
    const char* Caret;
  } cases[] = {
      // The template of the fraction button: the caret in the numerator.
      {"<math><mrow/></math>", u"<math><mfrac><mrow/><mrow/></mfrac></math>", "<mrow><mfrac><mrow/><mrow/></mfrac></mrow>",
       "mrow@1"},
      // Two elements become an mrow holding both.
      {"<math></math>", u"<math><mi>a</mi><mo>+</mo></math>", "<mrow><mi>a</mi><mo>+</mo></mrow>", "math@2"},
      // A row into an empty row does not nest rows.
      {"<math><mrow/></math>", u"<math><mrow><mi>a</mi><mi>b</mi></mrow></math>", "<mrow><mi>a</mi><mi>b</mi></mrow>",
       "math@2"},
      // Without an outer element the fraction's tag is lost.
      {"<math><mrow/></math>", u"<mfrac><mrow/><mrow/></mfrac>", "<mrow><mrow/><mrow/></mrow>", "mrow@1"},
      // Into a row after a token: after it, the caret after the new token.
      {"<math><mi>x</mi><mi>y</mi></math>", u"<math><mn>2</mn></math>", "<mi>x</mi><mn>2</mn><mi>y</mi>", "mi:y@1"},
      // At a script's leading stop the fragment goes before the script.
      {"<math><msup><mi>a</mi><mi>b</mi></msup></math>", u"<math><mi>c</mi></math>",
       "<mi>c</mi><msup><mi>a</mi><mi>b</mi></msup>", "msup@1"},
      // Text without markup is typed.
      {"<math><mrow/></math>", u"q", "<mrow><mi>q</mi></mrow>", "mi:q@2"},
  };
  for (const Case& c : cases) {
    auto doc = LayoutMath(c.Formula);
    doc->CaretToStart();
    if (doc->CaretElement && doc->CaretElement->Tag == u"mi") doc->CaretIndex = 2;
    doc->CaretElement->InsertFragment(c.Fragment, doc->CaretIndex);
    EXPECT_EQ(Xml(*doc), c.Xml) << c.Formula;
    EXPECT_EQ(Caret(*doc), c.Caret) << c.Formula;
    if (std::string(c.Caret) == "mrow@1" && doc->CaretElement->Parent->Tag == u"mfrac") {
      EXPECT_EQ(doc->CaretElement->GetIndex(), 0);  // the numerator
    }
  }
  // Not well-formed: raised before anything changes.
  auto doc = LayoutMath("<math><mrow/></math>");
  doc->CaretToStart();
  EXPECT_THROW(doc->CaretElement->InsertFragment(u"<math><mi>x</mo></math>", 1), EHtXML);
  EXPECT_EQ(Xml(*doc), "<mrow/>");
  // Too deep for the formula: raised as well.
  WString deep = u"<math>";
  for (int i = 0; i < kMaxMathNesting - 2; ++i) deep += u"<mrow>";
  deep += u"<mi>z</mi>";
  for (int i = 0; i < kMaxMathNesting - 2; ++i) deep += u"</mrow>";
  deep += u"</math>";
  auto nested = LayoutMath("<math><mrow><mrow><mrow/></mrow></mrow></math>");
  ASSERT_TRUE(nested->CaretToEmptyRow(nested.get()));
  EXPECT_THROW(nested->CaretElement->InsertFragment(deep, 1), EHtXML);
}

TEST(MathEdit, DeletingKeepsSlotsAndTheCaret) {
  // The only character of a superscript: an empty row in the slot with the
  // caret in it.
  auto sup = LayoutMath("<math><msup><mi>a</mi><mn>2</mn></msup></math>");
  sup->SetCaretElement(FindMath(*sup, u"mn"));
  sup->CaretIndex = 2;
  sup->DeleteBackwardAtCaret();
  EXPECT_EQ(Xml(*sup), "<msup><mi>a</mi><mrow/></msup>");
  EXPECT_EQ(Caret(*sup), "mrow@1");

  // Backspace at the start of a token after an msup deletes from the
  // msup's last position.
  auto after = LayoutMath("<math><msup><mi>a</mi><mn>23</mn></msup><mi>y</mi></math>");
  after->SetCaretElement(FindMath(*after, u"mi") == nullptr ? nullptr : Nth(*after, u"mi", 1));
  after->CaretIndex = 1;
  after->DeleteBackwardAtCaret();
  EXPECT_EQ(Xml(*after), "<msup><mi>a</mi><mn>2</mn></msup><mi>y</mi>");

  // At the start of the first token of a row it climbs to the row's
  // previous position: the token before the row loses its last character.
  auto climb = LayoutMath("<math><mi>xy</mi><mrow><mi>a</mi><msup><mi>b</mi><mi>c</mi></msup></mrow></math>");
  climb->SetCaretElement(Nth(*climb, u"mi", 1));
  climb->CaretIndex = 1;
  climb->DeleteBackwardAtCaret();
  EXPECT_EQ(Xml(*climb), "<mi>x</mi><mrow><mi>a</mi><msup><mi>b</mi><mi>c</mi></msup></mrow>");

  // Delete at a token's end: the next token's first character.
  auto fwd = LayoutMath("<math><mi>ab</mi><mi>cd</mi></math>");
  fwd->SetCaretElement(Nth(*fwd, u"mi", 0));
  fwd->CaretIndex = 3;
  fwd->DeleteForwardAtCaret();
  EXPECT_EQ(Xml(*fwd), "<mi>ab</mi><mi>d</mi>");
  // Emptied tokens in a row are removed; the caret goes to the end of the
  // previous one.
  fwd->SetCaretElement(Nth(*fwd, u"mi", 1));
  fwd->CaretIndex = 2;
  fwd->DeleteBackwardAtCaret();
  EXPECT_EQ(Xml(*fwd), "<mi>ab</mi>");
  EXPECT_EQ(Caret(*fwd), "mi:ab@3");
  // The last token of the formula: the caret stays in the now empty
  // formula.
  fwd->DeleteBackwardAtCaret();
  fwd->DeleteBackwardAtCaret();
  EXPECT_EQ(Xml(*fwd), "");
  EXPECT_EQ(Caret(*fwd), "math@1");
  fwd->InsertTextAtCaret(u"n");
  EXPECT_EQ(Xml(*fwd), "<mi>n</mi>");

  // A row's trailing stop: Backspace removes its last child.
  auto row = LayoutMath("<math><mrow><mi>a</mi><msqrt><mi>r</mi></msqrt></mrow></math>");
  row->SetCaretElement(FindMath(*row, u"mrow"));
  row->CaretIndex = 2;
  row->DeleteBackwardAtCaret();
  EXPECT_EQ(Xml(*row), "<mrow><mi>a</mi></mrow>");
  EXPECT_EQ(Caret(*row), "mi:a@2");
  // A leading stop: Delete removes the element.
  auto frac = LayoutMath("<math><mi>a</mi><mfrac><mi>p</mi><mi>q</mi></mfrac></math>");
  frac->SetCaretElement(FindMath(*frac, u"mfrac"));
  frac->CaretIndex = 1;
  frac->DeleteForwardAtCaret();
  EXPECT_EQ(Xml(*frac), "<mi>a</mi>");
  ASSERT_TRUE(frac->CaretElement);
  EXPECT_EQ(frac->CaretElement->Tag, u"mi");
}

TEST(MathEdit, RemovalsAndReplacementsMoveTheCaretOut) {
  auto doc = LayoutMath("<math><mi>a</mi><mfrac><mi>p</mi><mi>q</mi></mfrac><mi>b</mi></math>");
  doc->SetCaretElement(Nth(*doc, u"mi", 2));  // q
  doc->CaretIndex = 1;
  doc->RemoveElement(FindMath(*doc, u"mfrac"));
  EXPECT_EQ(Xml(*doc), "<mi>a</mi><mi>b</mi>");
  EXPECT_EQ(Caret(*doc), "mi:b@1");  // moved forward out of it

  doc->SetCaretElement(Nth(*doc, u"mi", 1));
  doc->ReplaceWithRow(Nth(*doc, u"mi", 1));
  EXPECT_EQ(Xml(*doc), "<mi>a</mi><mrow/>");
  EXPECT_EQ(Caret(*doc), "mrow@1");
  doc->ReplaceWithRow(FindMath(*doc, u"mrow"));  // rows stay
  EXPECT_EQ(Xml(*doc), "<mi>a</mi><mrow/>");

  // A square root that loses its content keeps an empty row.
  auto root = LayoutMath("<math><msqrt><mi>r</mi></msqrt></math>");
  root->SetCaretElement(FindMath(*root, u"mi"));
  root->CaretIndex = 2;
  root->DeleteBackwardAtCaret();
  EXPECT_EQ(Xml(*root), "<msqrt><mrow/></msqrt>");
  EXPECT_EQ(Caret(*root), "mrow@1");
  // The document and foreign nodes are never removed.
  root->RemoveElement(root.get());
  auto other = LayoutMath("<math><mi>o</mi></math>");
  root->RemoveElement(FindMath(*other, u"mi"));
  EXPECT_EQ(Xml(*other), "<mi>o</mi>");
}

}  // namespace
}  // namespace ht
