#include <gtest/gtest.h>

#include "base/htutils_case.h"

namespace ht {
namespace {

TEST(CaseMapping, LowerAndUpperByScript) {
  const struct {
    char16_t upper, lower;
  } pairs[] = {
      {u'A', u'a'},         {u'\u00C9', u'\u00E9'}, {u'\u0178', u'\u00FF'}, {u'\u0100', u'\u0101'},
      {u'\u0139', u'\u013A'}, {u'\u0179', u'\u017A'}, {u'\u0391', u'\u03B1'}, {u'\u03A9', u'\u03C9'},
      {u'\u0410', u'\u0430'}, {u'\u0401', u'\u0451'}, {u'\u0462', u'\u0463'}, {u'\u04D0', u'\u04D1'},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(HtWideLowerChar(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(HtWideUpperChar(p.lower), p.upper) << int(p.lower);
  }
  // Lower-case only: accented Greek capitals, Armenian, full-width Latin,
  // Latin Extended Additional.
  EXPECT_EQ(HtWideLower(u"\u0386\u0388\u038C\u038F\u0531\uFF21\u1E00\u04C1"),
            u"\u03AC\u03AD\u03CC\u03CE\u0561\uFF41\u1E01\u04C2");
  // Letters without a partner in the table, and other scripts, stay.
  EXPECT_EQ(HtWideLower(u"\u0130\u0131\u00D7\u4E2D"), u"\u0130\u0131\u00D7\u4E2D");
  EXPECT_EQ(HtWideUpper(u"\u0131\u00F7\u00DF"), u"\u0131\u00F7\u00DF");
}

}  // namespace
}  // namespace ht
