// Small fixture pages through the whole pipeline (parse, style, layout, the
// document's paint pass) on the Qt canvas with the Liberation fonts,
// compared with golden pictures; and pairs of pages that draw the same
// shapes in different ways and must give the same pixels.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// Renders small HTML bodies to pictures and checks them in two ways: each named fixture against a
// stored golden picture, and each pair of differently written pages against each other. The body
// fragments are wrapped into full pages by one shared helper, so all of them start from the same
// margin, font and text colour. The parameterized suite gets its cases from a table; the pair test
// derives from the same fixture class and so repeats its library set-up and tear-down. Both depend
// on that set-up having run before a page is rendered.
constexpr int kWidth = 400, kHeight = 240;

const char* const kPageStart =
    "<html><head><style>body{margin:8px;font:16px 'Liberation Sans';color:#202020}"
    ".b{position:absolute;width:110px;height:60px}</style></head><body>";

// Absolute boxes are placed in a positioned box of the page.
std::string Page(const std::string& Body) {
  // The 224 px height is the 240 px view less the body's 8 px margin at top and bottom. The inner
  // parentheses make the first addition one of a literal and a std::string; without them two char
  // pointers would be added, which does not compile.
  return kPageStart + ("<div style='position:relative;height:224px'>" + Body) + "</div></body></html>";
}

// Boxes of class "b" with the given styles, three to a row, 130 x 80 px
// apart.
std::string Grid(std::initializer_list<const char*> Styles) {
  std::string out;
  int i = 0;
  for (const char* style : Styles) {
    // Box 4, counted from 0, gets left 6 + 130 * 1 = 136 and top 6 + 80 * 1 = 86. The caller's
    // style comes last, so it can override the position given here as well as the size from class
    // b. It is put inside a single-quoted attribute and must not contain a single quote itself.
    out += "<div class=b style='left:" + std::to_string(6 + 130 * (i % 3)) + "px;top:" +
           std::to_string(6 + 80 * (i / 3)) + "px;" + style + "'></div>";
    // Counts empty styles too, so "" holds a place in the grid without painting a box: three of
    // them push the boxes that follow into the second row.
    ++i;
  }
  return out;
}

// One golden case. Name becomes part of the golden file's name and is also the test's name suffix,
// so it must be unique and made of letters, digits and underscores.
struct TFixture {
  const char* Name;
  std::string Body;
};
// GoogleTest finds this overload through the namespace of TFixture and prints the short name for a
// parameter; otherwise it would fall back to dumping the object's bytes.
void PrintTo(const TFixture& F, std::ostream* Out) { *Out << F.Name; }

// The table is a local static, built on the first call. GoogleTest asks for it while registering
// tests, before SetUpTestSuite runs, so entries may hold only plain text and nothing that needs
// the library initialized. Bordered boxes shrink their content size to keep the outer 110 x 60 px:
// a 2 px border goes with 106 x 56.
const std::vector<TFixture>& Fixtures() {
  static const std::vector<TFixture> fixtures = {
      {"backgrounds",
       Grid({"background:#4a90d9", "background:#ddd url(checker.png)",
             "background:linear-gradient(to right,#f00,#ff0,#0a0)", "background:radial-gradient(#ff0,#f00,#400)",
             "background:rgba(220,40,40,.6);border-radius:18px",
             "background:#eee url(checker.png) no-repeat center center;border-radius:24px 0"})},
      {"borders",
       Grid({"border:2px solid #000;width:106px;height:56px",
             "border-style:solid;border-width:8px 2px 12px 4px;border-color:#d02020 #20a020 #2040d0 #d0a020;"
             "width:104px;height:40px",
             "border:5px solid #6040a0;border-radius:16px;width:100px;height:50px",
             "border:3px dashed #205080;width:104px;height:54px",
             "border:4px double #804000;border-radius:30px 0;width:102px;height:52px"}) +
           "<p style='position:absolute;left:6px;top:166px;width:360px;margin:0;line-height:24px'>Text with "
           "<span style='border:2px solid #c00;background:#fee'>an inline box that wraps over two lines of the "
           "paragraph</span> here.</p>"},
      {"shadows_outlines",
       Grid({"background:#fff;box-shadow:4px 4px 8px #000", "background:#fff;box-shadow:inset 4px 4px 6px #00a",
             "background:#fff;box-shadow:0 0 10px #c00;border-radius:14px",
             "background:#eee;outline:solid #d02020 2px;outline-offset:4px",
             "background:#eee;outline:dashed #2040d0 3px", "background:#eee;outline:dotted #080 4px;border-radius:12px"})},
      {"list_markers",
       "<ul style='position:absolute;left:0;top:0;width:150px;margin:0'><li>disc</li>"
       "<li style='list-style-type:circle'>circle</li><li style='list-style-type:square'>square</li></ul>"
       "<ol start=7 style='position:absolute;left:150px;top:0;width:100px;margin:0'><li>seven</li>"
       "<li>eight</li></ol>"
       "<ol style='list-style-type:upper-roman;position:absolute;left:260px;top:0;width:100px;margin:0'>"
       "<li>i</li><li>ii</li><li>iii</li><li>iv</li></ol>"},
      {"opacity_layers",
       "<div style='position:absolute;left:10px;top:10px;width:120px;height:90px;background:#f00;z-index:3'></div>"
       "<div style='position:absolute;left:60px;top:40px;width:120px;height:90px;background:#00f;z-index:1'></div>"
       "<div style='position:absolute;left:110px;top:70px;width:120px;height:90px;background:#0a0;z-index:2;"
       "opacity:.5'></div>"
       "<div style='position:absolute;left:250px;top:20px;width:120px;height:120px;background:#000;opacity:.3'>"
       "<div style='margin:20px;height:60px;background:#ff0'></div></div>"},
      {"overflow_transforms",
       "<div class=b style='left:6px;top:6px;overflow:hidden;background:#eee'>"
       "<div style='width:200px;height:200px;background:linear-gradient(#f80,#08f);margin:20px'></div></div>"
       "<div class=b style='left:136px;top:6px;overflow:hidden;border-radius:30px;background:#eee'>"
       "<div style='height:200px;background:#a0a'></div></div>"
       "<div class=b style='left:266px;top:6px;overflow-x:hidden;background:#eee'><div style='width:300px;"
       "height:30px;background:#0a0'></div></div>" +
           Grid({"", "", "", "transform:translate(20px,10px) scale(.8);background:#c84",
                 "transform:translate(-10px,-20px);background:#48c;border:3px solid #036;width:104px;height:54px"})},
      {"text",
       "<p style='margin:0 0 6px'>Plain text <b>bold</b> <i>italic</i> "
       "<span style='color:#c00'>red</span> <u>under</u> <s>struck</s></p>"
       "<p style='margin:0 0 6px;text-decoration:underline line-through;color:#006'>Under and through</p>"
       "<p style='margin:0 0 6px;font:24px \"Liberation Serif\";text-shadow:2px 2px 2px #888'>Shadowed serif</p>"
       "<p style='margin:0 0 6px;font:14px \"Liberation Mono\"'>Mono runs: one two three four</p>"
       "<p style='margin:0;width:380px;text-align:justify'>Merged runs of one line are painted at once where the "
       "canvas can, and a justified paragraph spreads its words over the width of the line.</p>"},
  };
  return fixtures;
}

class PageGolden : public ::testing::TestWithParam<TFixture> {
 protected:
  // Runs once per suite, not per test, so the pages of a suite share one initialized library.
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    // Set after HtFinalize so that this class is the default left in place for whichever suite
    // runs next in the process.
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_P(PageGolden, MatchesGoldenPicture) {
  // The fixture "borders" is compared under the name page_borders.png, so renaming a fixture also
  // means renaming its golden picture.
  const std::string name = std::string("page_") + GetParam().Name + ".png";
  const QImage actual = test::RenderPage(Page(GetParam().Body), kWidth, kHeight);
  test::ExpectGolden(actual, name);
}

// The lambda ends test names with the fixture's name instead of an index, which keeps filters
// valid when entries are reordered.
INSTANTIATE_TEST_SUITE_P(Fixtures, PageGolden, ::testing::ValuesIn(Fixtures()),
                         [](const ::testing::TestParamInfo<TFixture>& Info) { return std::string(Info.param.Name); });

// Two pages that must paint the same pixels.
struct TReferencePair {
  const char* Name;
  // Body fragments, not whole pages: both go through Page, so they share the same origin and
  // inherited styles.
  std::string Test, Reference;
};

// A separate suite name for a plain TEST_F on the parameterized fixture. No parameter is set here,
// so GetParam must not be called.
class PageReference : public PageGolden {};

TEST_F(PageReference, PairsPaintAlike) {
  // Each pair has to work out to the same geometry. In the first, a 100 x 60 px box with 10 px
  // borders covers 120 x 80 px, which is the size of the reference's outer background; its white
  // inner box stands for the page showing through.
  const TReferencePair pairs[] = {
      {"border_vs_backgrounds", "<div style='width:100px;height:60px;border:10px solid #c02020'></div>",
       "<div style='width:120px;height:80px;background:#c02020'><div style='position:relative;left:10px;top:10px;"
       "width:100px;height:60px;background:#fff'></div></div>"},
      {"opacity_vs_translucent_colour", "<div style='width:100px;height:60px;background:#f00;opacity:.5'></div>",
       "<div style='width:100px;height:60px;background:rgba(255,0,0,.5)'></div>"},
      {"overflow_clip_vs_smaller_box",
       "<div style='width:100px;height:60px;overflow:hidden'><div style='width:300px;height:300px;"
       "background:#08c'></div></div>",
       "<div style='width:100px;height:60px;background:#08c'></div>"},
      {"z_index_vs_document_order",
       "<div style='position:relative'><div style='position:absolute;z-index:2;width:80px;height:50px;"
       "background:#0a0'></div><div style='position:absolute;z-index:1;left:40px;top:20px;width:80px;height:50px;"
       "background:#a00'></div></div>",
       "<div style='position:relative'><div style='position:absolute;left:40px;top:20px;width:80px;height:50px;"
       "background:#a00'></div><div style='position:absolute;width:80px;height:50px;background:#0a0'></div></div>"},
      {"translate_vs_relative_offset",
       "<div style='width:80px;height:50px;background:#84c;transform:translate(30px,20px)'></div>",
       "<div style='width:80px;height:50px;background:#84c;position:relative;left:30px;top:20px'></div>"},
  };
  for (const TReferencePair& p : pairs) {
    SCOPED_TRACE(p.Name);
    // A 200 x 120 px view is enough: with the 8 px margin the largest shape ends at 128 x 88. A
    // new pair has to fit as well, since whatever lies outside the view is not compared.
    const QImage reference = test::RenderPage(Page(p.Reference), 200, 120);
    // Saved before the comparison and whatever its result, so the reference can be looked at
    // beside the test picture.
    reference.save(QString(HT_OUTPUT_DIR "/reference_") + p.Name + "_ref.png");
    test::ExpectSamePicture(test::RenderPage(Page(p.Test), 200, 120), reference,
                            std::string("reference_") + p.Name + "_test.png", 2);
  }
}

}  // namespace
}  // namespace ht
