// Painting of laid-out formulas on a canvas that logs what is drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "svg/htmathml.h"
#include "tests/svg/math_test_util.h"

namespace ht {
namespace {

using test::LayoutMath;
using test::TMathTestCanvas;

// Paints a laid-out document on a canvas created for this call alone, so the returned log holds
// what this one paint drew, in drawing order. The log is copied out because the canvas dies on
// return. The cast relies on the test canvas class creating TMathTestCanvas objects. The tests
// compare the log exactly, search it through Has, or print it through Joined when a check fails.
std::vector<std::string> Paint(TMathDocument& Doc, TRectF Rect = {0, 0, 0, 0}) {
  std::unique_ptr<THtCanvas> canvas = test::MathTestCanvasClass().Create();
  auto* log = static_cast<TMathTestCanvas*>(canvas.get());
  // A right edge of 0 stands for "no rectangle given": the document then gets exactly its own
  // size, so centring has no free space to share out and coordinates start at 0,0.
  if (Rect.Right == 0) Rect = {0, 0, Doc.TotalWidth(), Doc.Height};
  Doc.PaintCentered(*canvas, Rect);
  return log->Log;
}

// Matches whole entries, so position, size and colour in the text must all agree.
bool Has(const std::vector<std::string>& Log, const std::string& Entry) {
  return std::find(Log.begin(), Log.end(), Entry) != Log.end();
}

std::string Joined(const std::vector<std::string>& Log) {
  std::string s;
  for (const std::string& l : Log) s += l + "\n";
  return s;
}

TEST(MathPaint, FractionBarLiesOnTheSnappedAxisWithoutAntialiasing) {
  auto doc = LayoutMath("<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>", 20);
  const std::vector<std::string> log = Paint(*doc);
  // Content origin x 1 (the fraction's left space); axis 2 + 24.
  const std::vector<std::string> bar{"aa off", "line FF505050 w1 1,26.5 13,26.5", "aa on"};
  // The search wants the three entries next to each other, so nothing else may be drawn while
  // antialiasing is off.
  EXPECT_NE(std::search(log.begin(), log.end(), bar.begin(), bar.end()), log.end()) << Joined(log);
  EXPECT_TRUE(Has(log, "text a at 2,0 size 20 FF505050")) << Joined(log);

  auto thin = LayoutMath("<math><mfrac linethickness=\"0pt\"><mi>a</mi><mi>b</mi></mfrac></math>", 20);
  // Zero thickness does not drop the bar: it is still logged at the same place, with width 0.
  EXPECT_TRUE(Has(Paint(*thin), "line FF505050 w0 1,26.5 13,26.5"));
  auto bevelled = LayoutMath("<math><mfrac bevelled=\"true\"><mi>a</mi><mi>b</mi></mfrac></math>", 20);
  EXPECT_TRUE(Has(Paint(*bevelled), "line FF505050 w1 13,34 23,0")) << Joined(Paint(*bevelled));
}

// At size 24 a sixth is 4, taken off each side: 24 - 2 * 4 = 16, starting at 4,4. Comparing the
// whole log also shows that nothing else is drawn.
TEST(MathPaint, EmptyRowsShrinkBySixthUnlessEditing) {
  auto doc = LayoutMath("<math></math>", 24);
  EXPECT_EQ(Paint(*doc), std::vector<std::string>{"rect AA505050 dash2 4,4 16x16"});
  // Set after layout, the flag changes the next paint without a new layout.
  doc->Editing = true;
  EXPECT_EQ(Paint(*doc), std::vector<std::string>{"rect AA505050 dash2 0,0 24x24"});
  auto ph = LayoutMath("<math><ph/></math>", 24);
  EXPECT_EQ(Paint(*ph), std::vector<std::string>{"rect FF908080 dash2 1,0 24x24"});
}

TEST(MathPaint, CentringRoundsHalfPixelsToEven) {
  auto doc = LayoutMath("<math><mi>x</mi></math>", 20);  // 12 x 24
  // Free width 25 - 12 = 13, half is 6.5, which goes to 6; rounding halves up would give 7.
  Paint(*doc, {0, 0, 25, 24});
  EXPECT_EQ(doc->OffsetX, 6);
  // Here half of 15 is 7.5, and the even neighbour is 8.
  Paint(*doc, {0, 0, 27, 24});
  EXPECT_EQ(doc->OffsetX, 8);
  // The width fits exactly, so X is the rectangle's left edge; the one spare pixel of height gives
  // 20.5, which goes to 20.
  Paint(*doc, {10, 20, 22, 45});
  EXPECT_EQ(doc->OffsetX, 10);
  EXPECT_EQ(doc->OffsetY, 20);
}

TEST(MathPaint, EncloseNotations) {
  // The enclosed token is 12 x 24 with its content at 0,0 (u = 2).
  const struct {
    // Put into the attribute as it stands. The last three cases draw nothing: an empty value, two
    // names in one value, and a name in another letter case.
    const char* Notation;
    std::vector<std::string> Lines;
  } cases[] = {
      {"longdiv", {"line FF505050 w1 0.5,0.5 12.5,0.5"}},
      {"actuarial", {"line FF505050 w1 0.5,0.5 12.5,0.5", "line FF505050 w1 12,0 12,24"}},
      {"box", {"rect FF505050 dash0 -1,-1 13x25"}},
      {"roundedbox", {"roundrect -1,-1 14,26 r10,10"}},
      {"circle", {"ellipse -2,-2 14x26"}},
      {"left", {"line FF505050 w1 -1,0 -1,24"}},
      {"right", {"line FF505050 w1 13,0 13,24"}},
      {"top", {"line FF505050 w1 0.5,-0.5 12.5,-0.5"}},
      {"bottom", {"line FF505050 w1 0.5,25.5 12.5,25.5"}},
      {"updiagonalstrike", {"line FF505050 w1 0,24 12,0"}},
      {"downdiagonalstrike", {"line FF505050 w1 0,0 12,24"}},
      {"verticalstrike", {"line FF505050 w1 6,0 6,24"}},
      {"horizontalstrike", {"line FF505050 w1 0,12 12,12"}},
      {"madruwb", {"line FF505050 w1 0.5,24.5 12.5,24.5", "line FF505050 w1 12,-0.5 12,24"}},
      {"phasorangle", {"line FF505050 w1 -3.5,24.5 12.5,24.5", "line FF505050 w1 -4,24 2,0"}},
      {"", {}},
      {"box circle", {}},
      {"Box", {}},
  };
  for (const auto& c : cases) {
    auto doc = LayoutMath(std::string("<math><menclose notation=\"") + c.Notation + "\"><mi>x</mi></menclose></math>", 20);
    std::vector<std::string> log = Paint(*doc);
    // Drops the token's own text and the antialiasing switches, leaving the notation's strokes to
    // be compared in order.
    std::erase_if(log, [](const std::string& l) { return l.starts_with("text") || l.starts_with("aa"); });
    EXPECT_EQ(log, c.Lines) << c.Notation;
  }
}

TEST(MathPaint, FencesAreTextWhileOneLineHighAndStrokesWhenTall) {
  auto shortFence = LayoutMath("<math><mfenced open=\"\u27E8\" close=\"]\"><mi>x</mi></mfenced></math>", 20);
  const std::vector<std::string> a = Paint(*shortFence);
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const std::string& l) { return l.starts_with("text \u27E8"); }));
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const std::string& l) { return l.starts_with("text ]"); }));

  // The fraction makes the content taller than one line, which moves the closing bracket from text
  // to a path.
  auto tall = LayoutMath("<math><mfenced open=\"\u27E8\" close=\"]\"><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>", 20);
  const std::vector<std::string> b = Paint(*tall);
  // No opening fence at all; the closing bracket is stroked.
  EXPECT_FALSE(std::any_of(b.begin(), b.end(), [](const std::string& l) { return l.find("\u27E8") != std::string::npos; }));
  EXPECT_TRUE(std::any_of(b.begin(), b.end(), [](const std::string& l) { return l.starts_with("path FF505050"); }))
      << Joined(b);
}

TEST(MathPaint, HighlightGoesUnderTheContentAndColourFollowsTheDocument) {
  auto doc = LayoutMath("<math><msqrt><mi>x</mi></msqrt></math>", 20);
  // Points at a node of the document's own tree, here the root element; like the colour, it is set
  // between layout and paint.
  doc->Highlight = doc->MathChild(0);
  doc->Color = 0xFF2050C0;
  const std::vector<std::string> log = Paint(*doc);
  // Stops the test before the indexing below could run past a shorter log.
  ASSERT_GE(log.size(), 3u);
  // The fill comes first, so it cannot cover the content, and it keeps its own colour whatever the
  // document's is.
  EXPECT_EQ(log[0], "fill FFEEEEFA 0,0 24x26");
  EXPECT_EQ(log[1], "text x at 12,2 size 20 FF2050C0");
  // The sign from x 1 (the left space): its lowest point at H - 2u = 22,
  // its top line at 0.5 across the width.
  EXPECT_EQ(log[2], "path FF2050C0 w1 1,0.5 23,22.5");
}

TEST(MathPaint, NothingBeforeLayout) {
  auto doc = TMathDocument::CreateXML(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
  // The rectangle is given explicitly because the document has no laid-out size for Paint to fall
  // back on.
  EXPECT_TRUE(Paint(*doc, {0, 0, 50, 50}).empty());
}

}  // namespace
}  // namespace ht
