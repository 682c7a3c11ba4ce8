// Number and date-time formatting by pattern, as report templates and
// scripts write them: "#,##0.00", "# ### ##0.##", "dd.mm.yyyy hh:nn".
//
// The separators and names come from a TFormatSettings record, never from the
// process locale, so the same pattern gives the same text on every machine.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/htutils_dates.h"

namespace ht {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongDateFormat = "dd mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string_view, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string_view, 12> LongMonthNames{"January", "February", "March",     "April",
                                                  "May",     "June",     "July",      "August",
                                                  "September", "October", "November", "December"};
  std::array<std::string_view, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string_view, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
};

// The fixed settings used where no others are given: "." decimal point, ","
// thousands separator, ISO dates, 24-hour times, English names.
const TFormatSettings& DefaultFormatSettings();

// Formats Value by a number pattern: up to three sections separated by ";"
// (positive, negative, exactly zero; an empty negative section means the
// positive one with a sign), "0" a digit always written, "#" a digit written when
// significant, the first "." the decimal separator, "," anywhere before it
// groups the integer digits by three, "E+"/"E-" (or "e") a scientific
// exponent with as many digits as "0"s follow, text in single or double
// quotes copied. Any other character is copied; one that stands between the
// integer digit placeholders (a space in "# ### ##0") is written only when a
// digit has been written before it, so it separates digits and never pads.
// The minus sign goes in front of the text. Values are taken to 15
// significant digits and rounded half away from zero. An empty pattern gives
// the shortest general form (up to 15 significant digits).
std::string FormatFloat(std::string_view Format, double Value,
                        const TFormatSettings& Settings = DefaultFormatSettings());

// Formats a date-time by a pattern: d dd ddd dddd (day, names), ddddd
// (short date), dddddd (long date), m mm mmm mmmm (month; "m"/"mm" right
// after an hour means minutes), yy yyyy, h hh, n nn, s ss, z zzz
// (milliseconds), t tt (short and long time), c (short date and long time,
// the time left out at midnight), am/pm a/p ampm (12-hour clock, marker
// written), "/" and ":" the settings' separators, quoted text copied, any
// other character copied. Letters are read ignoring case. An empty pattern
// is "c".
std::string FormatDateTime(std::string_view Format, TDateTime Value,
                           const TFormatSettings& Settings = DefaultFormatSettings());

// Splits a date-time into its parts (Gregorian calendar).
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Minute,
                    int& Second, int& MilliSecond);
// Day of the week, 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);
// The current local date and time.
TDateTime Now();

}  // namespace ht
