#include "base/htutils_format.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace ht {
namespace {

// Every row of the table the Free Pascal RTL wrote (see
// scripts/gen_format_patterns.sh) formats the same here.
TEST(FormatPatterns, MatchTheReferenceTable) {
  std::ifstream in(HT_TEST_DATA_DIR "/base/format_patterns.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string kind, pattern, value, expected;
    std::getline(s, kind, '\t');
    std::getline(s, pattern, '\t');
    std::getline(s, value, '\t');
    std::getline(s, expected);
    const double v = std::stod(value);
    const std::string got = kind == "float" ? FormatFloat(pattern, v) : FormatDateTime(pattern, v);
    EXPECT_EQ(got, expected) << kind << " [" << pattern << "] " << value;
    ++rows;
  }
  EXPECT_GT(rows, 300);
}

// Literal characters between the integer digits separate digits and never
// pad: the money pattern of the templates.
TEST(FormatFloat, LiteralsInsideDigitsOnlySeparate) {
  struct Case {
    const char* pattern;
    double value;
    const char* expected;
  } cases[] = {
      {"# ### ### ##0.##", 12.5, "12.5"},
      {"# ### ### ##0.##", 0, "0"},
      {"# ### ### ##0.##", 1234567.891, "1 234 567.89"},
      {"# ### ### ##0.##", -1234.5, "-1 234.5"},
      {"# ### ### ##0.##", 12345678901.5, "12 345 678 901.5"},
      {"# ### ### ##0.##", 1000, "1 000"},
      {"$# ##0", 5, "$5"},
      {"0-00", 7, "0-07"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

TEST(FormatFloat, SettingsAndSpecialValues) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), "1.234,50");
  EXPECT_EQ(FormatFloat("", 0.1), "0.1");
  EXPECT_EQ(FormatFloat("", 1e20), "1E20");
  EXPECT_EQ(FormatFloat("0", 1.0 / 0.0), "INF");
  EXPECT_EQ(FormatFloat("0.00", 1e300).size(), 304u);
}

TEST(FormatDateTime, BeforeTheEpochAndHostileValues) {
  // -1.25 is 29 December 1899, 06:00.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", 1e300), "1899-12-30");
  // The nested forms do not recurse without end when the settings name them.
  TFormatSettings fs;
  fs.ShortDateFormat = "ddddd";
  EXPECT_EQ(FormatDateTime("c", 45322, fs), "");
}

}  // namespace
}  // namespace ht
