// Picture addresses of a document saved into a folder: relative to the
// folder for pictures in it or below it, absolute file addresses for other
// local pictures, everything else as written.
#include "editor/htmledit_savepaths.h"
#include "tests/editor/editor_test_util.h"

namespace ht::edittest {
namespace {

TEST(PicturePaths, RebasedAddresses) {
  struct {
    const char *Source, *Old, *New, *Result;
  } cases[] = {
      // Chosen in a new document, saved beside the picture or above it.
      {"file:///home/ann/letters/logo.png", "", "/home/ann/letters", "logo.png"},
      {"file:///home/ann/letters/img/logo.png", "", "/home/ann/letters", "img/logo.png"},
      {"file:///home/ann/My%20Pictures/a+b.png", "", "/home/ann", "My%20Pictures/a%2Bb.png"},
      {"file:///home/ann/letters/logo.png?x#y", "", "/home/ann/letters/", "logo.png"},
      // Elsewhere: an absolute file address.
      {"file:///home/ann/logo.png", "", "/home/ann/letters", "file:///home/ann/logo.png"},
      {"/home/ann/logo.png", "/home/ann/letters", "/tmp", "file:///home/ann/logo.png"},
      // Relative to the old folder: moved along when the document moves.
      {"img/logo.png", "/home/ann/letters", "/home/ann", "letters/img/logo.png"},
      {"img/logo.png", "/home/ann/letters", "/tmp/out", "file:///home/ann/letters/img/logo.png"},
      {"/home/ann/letters/logo.png", "/home/ann/letters", "/home/ann/letters", "logo.png"},
      // A relative name that still reads the same file stays as written.
      {"../shared/logo.png", "/home/ann/letters", "/home/ann/letters", "../shared/logo.png"},
      {"./img/My%20logo.png", "/home/ann/letters", "/home/ann/letters", "./img/My%20logo.png"},
      // No local file, or no folder to resolve a name against.
      {"img/logo.png", "", "/home/ann", "img/logo.png"},
      {"https://example.com/logo.png", "/home/ann", "/home/ann", "https://example.com/logo.png"},
      {"data:image/png;base64,AAAA", "/home/ann", "/home/ann", "data:image/png;base64,AAAA"},
      {"//server/share/logo.png", "/home/ann", "/home/ann", "//server/share/logo.png"},
      {"img/logo.png", "http://example.com/docs/", "/home/ann", "img/logo.png"},
      {"file:///home/ann/logo.png", "", "", "file:///home/ann/logo.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(THtPicturePaths::Rebased(c.Source, c.Old, c.New), c.Result)
        << c.Source << " from " << c.Old << " to " << c.New;
}

// The url() of CSS text (a style attribute, a style element) is rebased
// in place; the rest of the text stays as written.
TEST(PicturePaths, RebasedCss) {
  struct {
    const char16_t *Css, *Result;
  } cases[] = {
      {u"background-image:url(bg.png)", u"background-image:url(file:///home/ann/letters/bg.png)"},
      {u"background: URL( 'a b.png' ) no-repeat; color: red",
       u"background: URL( 'file:///home/ann/letters/a%20b.png' ) no-repeat; color: red"},
      {u"div { background: url(\"img/x.png\") } p { list-style-image: url(../dot.gif) }",
       u"div { background: url(\"file:///home/ann/letters/img/x.png\") } p { list-style-image: "
       u"url(file:///home/ann/dot.gif) }"},
      // Not local, not a url() function, escaped or not closed: as written.
      {u"background: url(https://example.com/x.png), url(data:image/png;base64,AAAA)",
       u"background: url(https://example.com/x.png), url(data:image/png;base64,AAAA)"},
      {u"--myurl(bg.png); content: 'url(bg.png'", u"--myurl(bg.png); content: 'url(bg.png'"},
      {u"background: url(a\\ b.png)", u"background: url(a\\ b.png)"},
      {u"background: url(bg.png", u"background: url(bg.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WideToUtf8(THtPicturePaths::RebasedCss(c.Css, "/home/ann/letters", "/tmp/out")), WideToUtf8(c.Result))
        << WideToUtf8(c.Css);
}

using PicturePathsTest = EditorTest;

TEST_F(PicturePathsTest, SavingRewritesPicturesAndAFailedSaveRestoresThem) {
  Load("<style>p { background: url('file:///home/ann/letters/dots.png') }</style>"
       "<p>a<img src=\"file:///home/ann/letters/logo.png\"><img src=\"https://example.com/x.png\"></p>"
       "<table background=\"file:///home/ann/letters/paper.png\"><tr><td>x</td></tr></table>"
       "<div style=\"background-image: url(file:///home/ann/letters/bg.png); color: red\">y</div>");
  const std::string before = Body();
  THtPicturePaths paths;
  paths.Rebase(*Doc, "/home/ann/letters");
  EXPECT_EQ(paths.Count(), 4u);
  const std::string after = Body();
  EXPECT_NE(after.find("url('dots.png')"), std::string::npos) << after;
  EXPECT_NE(after.find("background-image: url(bg.png); color: red"), std::string::npos) << after;
  EXPECT_NE(after.find("<img src=\"logo.png\"/>"), std::string::npos) << after;
  EXPECT_NE(after.find("<img src=\"https://example.com/x.png\"/>"), std::string::npos) << after;
  EXPECT_NE(after.find("background=\"paper.png\""), std::string::npos) << after;
  paths.Restore();
  EXPECT_EQ(Body(), before);
}

}  // namespace
}  // namespace ht::edittest
