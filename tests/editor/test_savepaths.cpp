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

using PicturePathsTest = EditorTest;

TEST_F(PicturePathsTest, SavingRewritesPicturesAndAFailedSaveRestoresThem) {
  Load("<p>a<img src=\"file:///home/ann/letters/logo.png\"><img src=\"https://example.com/x.png\"></p>"
       "<table background=\"file:///home/ann/letters/paper.png\"><tr><td>x</td></tr></table>");
  const std::string before = Body();
  THtPicturePaths paths;
  paths.Rebase(*Doc, "/home/ann/letters");
  EXPECT_EQ(paths.Count(), 2u);
  const std::string after = Body();
  EXPECT_NE(after.find("<img src=\"logo.png\"/>"), std::string::npos) << after;
  EXPECT_NE(after.find("<img src=\"https://example.com/x.png\"/>"), std::string::npos) << after;
  EXPECT_NE(after.find("background=\"paper.png\""), std::string::npos) << after;
  paths.Restore();
  EXPECT_EQ(Body(), before);
}

}  // namespace
}  // namespace ht::edittest
