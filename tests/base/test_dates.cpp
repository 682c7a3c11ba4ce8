/*
 * Checks the encoding of dates as day numbers and the reading of date text by mask. A value counts
 * days from 30 December 1899 and holds the time of day as a fraction, so expected values are
 * written as a day number plus Time. Text is read with an explicit mask, with an empty mask that
 * lets the parser choose one, or with the "cisco" log form. The last test pins the wording of the
 * errors.
 */
#include <gtest/gtest.h>

#include "base/htutils_dates.h"

using namespace ht;

namespace {

// 17:05:00 is 61500 seconds, or about 0.7118 of a day. The divisor is a double, as integer
// division would give 0.
double Time(int h, int n, int s) { return (h * 3600 + n * 60 + s) / 86400.0; }

}  // namespace

TEST(DateTests, EncodeDate) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2023, 12, 24), 45284);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  EXPECT_EQ(EncodeDate(2024, 2, 29), EncodeDate(2024, 3, 1) - 1);
  // 2023 is not a leap year. Impossible dates raise and do not roll over into March.
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
}

TEST(DateTests, MasksRead) {
  // Before day 0 the fraction still counts forwards in time but is subtracted: 29.12.1899 is -1
  // and 06:00 is 0.25, giving -1.25.
  struct Case { const char* value; const char* mask; double expected; };
  const Case cases[] = {
      {"24.12.2023", "dd.mm.yyyy", 45284},
      {"24.12.59", "dd.mm.yy", 58433},  // 2059
      {"24.12.60", "dd.mm.yy", 22274},  // 1960
      {"24/12/2023", "dd.mm.yyyy", 45284},  // separators match any character
      {"03-Mar-2020", "dd-mmm-yyyy", 43893},
      {"03-mar-2020", "dd-mmm-yyyy", 43893},
      {"03 March 2020", "dd mmmm yyyy", 43893},
      {"3 September 2020", "d MMM yyyy", 44077},
      {"3 September 2020", "dd MMM yyyy", 44077},  // a two-letter day stops at the space
      {"03 September 2020", "dd MMM yyyy", 44077},
      {"3/4/2021", "dd.mm.yyyy", 44289},  // two-letter day and month read one digit each
      {"3.4.2021", "d.m.yyyy", 44289},
      {"24.12.23 ", "dd.mm.yyyy", 45284},  // three characters left: a two-digit year
      {"24.12.23.", "dd.mm.yyyy", 45284},
      {"23:59:59", "hh:nn:ss", Time(23, 59, 59)},
      {"01:30 pm", "hh:nn p", Time(13, 30, 0)},
      {"01:30 am", "hh:nn p", Time(1, 30, 0)},
      {"12:30 pm", "hh:nn p", Time(12, 30, 0)},
      {"9:05", "h:nn", Time(9, 5, 0)},
      {"24.12.2023 17:05", "dd.mm.yyyy hh:nn", 45284 + Time(17, 5, 0)},
      {"29.12.1899 06:00", "dd.mm.yyyy hh:nn", -1.25},  // the time counts forwards
      {"", "dd.mm.yyyy", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToDateFmt(c.value, c.mask), c.expected) << c.value << " / " << c.mask;
}

TEST(DateTests, AutomaticMask) {
  // Text that fits no automatic mask can give 0, which is also the value of 30.12.1899, so callers
  // cannot tell the two apart. Other text, such as "ab" in the Errors test, raises.
  struct Case { const char* value; double expected; };
  const Case cases[] = {
      {"2023-12-24", 45284},
      {"24-Dec-2023", 45284},
      {"24-Dec-23", 45284},
      {"24.12.2023", 45284},
      {"24.12.23", 45284},
      {"2023-12-24 17:05:09", 45284 + Time(17, 5, 9)},
      {"24-Dec-2023 17:05:09", 45284 + Time(17, 5, 9)},
      {"24.12.2023 17:05:09", 45284 + Time(17, 5, 9)},
      {"24.12.2023 7:05:09", 45284 + Time(7, 5, 9)},
      {"24.12.2023 17:05", 45284 + Time(17, 5, 0)},
      {"24.12.2023 7:05", 45284 + Time(7, 5, 0)},
      {"24.12.23 17:05", 45284 + Time(17, 5, 0)},
      {"24.12.23 7:05", 45284 + Time(7, 5, 0)},
      {"24.12.202", 0},          // no mask fits: 0 without an error
      {"24.12.2023 17:05x", 0},
      {"24.12.2023 17:05:09.5", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToDateFmt(c.value, ""), c.expected) << c.value;
}

TEST(DateTests, CiscoLogStamp) {
  // Day 44256 is 1 March 2021. The text up to "=*" is skipped, and the milliseconds are dropped.
  EXPECT_DOUBLE_EQ(StrToDateFmt("clock=*10:15:32.123 UTC Mon Mar 1 2021", "cisco"), 44256 + Time(10, 15, 32));
  EXPECT_DOUBLE_EQ(StrToDateFmt("10:15:32.123 UTC Fri Mar 12 2021", "cisco"), 44256 + 11 + Time(10, 15, 32));
  EXPECT_THROW(StrToDateFmt("x=*garbage", "cisco"), EConvertError);
}

TEST(DateTests, Errors) {
  // Two kinds of failure are told apart: text that does not fit the mask, and fields that read
  // well but form no real date. "24.12" belongs to the second kind, because its missing year reads
  // as 0. Month names accept "Mar" and "mar" but not "MAR".
  struct Case { const char* value; const char* mask; const char* message; };
  const Case cases[] = {
      {"03-MAR-2020", "dd-mmm-yyyy", "Date/time string '03-MAR-2020' does not match mask 'dd-mmm-yyyy'"},
      {"24:00:00", "hh:nn:ss", "Date/time string '24:00:00' does not match mask 'hh:nn:ss'"},
      {"12:60", "hh:nn", "Date/time string '12:60' does not match mask 'hh:nn'"},
      {"ab.12.2023", "dd.mm.yyyy", "Date/time string 'ab.12.2023' does not match mask 'dd.mm.yyyy'"},
      {"24.13.2023", "dd.mm.yyyy", "Date/time string '24.13.2023' does not match mask 'dd.mm.yyyy'"},
      {"-1.12.2023", "dd.mm.yyyy", "Date/time string '-1.12.2023' does not match mask 'dd.mm.yyyy'"},
      {"24.12.2", "dd.mm.yyyy", "Date/time string '24.12.2' does not match mask 'dd.mm.yyyy'"},
      {"ab", "", "Date/time string 'ab' does not match mask ''"},  // the mask as passed
      {"31.02.2021", "dd.mm.yyyy", "2021-2-31 is not a valid date specification"},
      {"24.12", "dd.mm.yyyy", "0-12-24 is not a valid date specification"},
  };
  for (const Case& c : cases) {
    try {
      StrToDateFmt(c.value, c.mask);
      // ADD_FAILURE records the failure and lets the remaining cases run, where FAIL would leave
      // the test.
      ADD_FAILURE() << "no exception for " << c.value;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}
